// Persistent objects, components with ownership, lists, streams and string lists.
// Each class describes its published properties (PublishedProperties), which TypInfo.h walks
// and Streaming.h stores.
#pragma once

#include "framework/System.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

struct TPropInfo;
using TPropList = std::vector<TPropInfo>;
class TFiler;

class TPersistent : public TObject
{
public:
    std::string ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; classes that know Source override it, others
    // fall back to Source->AssignTo(this), which fails with "Cannot assign".
    virtual void Assign(TPersistent* Source);
    // The object this one belongs to (a collection's item answers its collection), or nullptr.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // The published properties: the base class's, then the class's own in declaration order.
    // A class without published properties of its own inherits its base's list.
    virtual const TPropList& PublishedProperties() const;
    // Stored values beyond the published properties: each is named to Filer through
    // DefineProperty (framework/Streaming.h).
    virtual void DefineProperties(TFiler* Filer) {}

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// ---------------------------------------------------------------------------------------------
// Published-property descriptions
//
// A class describes its published properties once, in a static list built from its base's:
//
//   const TPropList& TFont::PublishedProperties() const
//   {
//       static const TPropList List = InheritProperties(TGraphicsObject::PublishedProperties(), {
//           IntegerProp<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, SHIFTJIS_CHARSET),
//           IntegerProp<TFont>("Color", &TFont::Color, &TFont::SetColor),
//           StringProp<TFont>("Name", &TFont::Name, &TFont::SetName),
//           EnumProp<TFont>("Pitch", &TFont::Pitch, &TFont::SetPitch,
//                           {"fpDefault", "fpVariable", "fpFixed"}, fpDefault),
//           SetProp<TFont>("Style", &TFont::Style, &TFont::SetStyle,
//                          {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, 0),
//       });
//       return List;
//   }
//
// Getters and setters are member functions or callables taking the object (T&), so a
// property may be computed; nullptr as the setter makes it read-only (never stored). The
// last argument, when given, is the stream default: a value equal to it is not stored. An
// object property (ObjectProp) answers an owned TPersistent (stored as its own properties),
// a TStrings (stored as its lines) or a TCollection (stored as its items); its setter, when
// given, receives a loaded string list to assign.

enum TTypeKind { tkInteger, tkBoolean, tkEnumeration, tkSet, tkString, tkClass, tkWString, tkWChar };
// A set of kinds: bit (1 << kind).
using TTypeKinds = unsigned;
constexpr TTypeKinds KindSet(TTypeKind Kind) { return 1u << Kind; }
constexpr TTypeKinds tkAny = 0xFF;

struct TPropInfo
{
    std::string Name;
    TTypeKind Kind = tkInteger;
    // Integer, Boolean (0/1), enumeration (the ordinal), set (bit i = Identifiers[i]) and
    // wide character (its code).
    std::function<int64_t(TPersistent*)> GetOrd;
    std::function<void(TPersistent*, int64_t)> SetOrd;
    std::function<std::string(TPersistent*)> GetStr;
    std::function<void(TPersistent*, const std::string&)> SetStr;
    std::function<std::wstring(TPersistent*)> GetWStr;
    std::function<void(TPersistent*, const std::wstring&)> SetWStr;
    std::function<TPersistent*(TPersistent*)> GetObj;
    std::function<void(TPersistent*, TPersistent*)> SetObj;
    // The names of an enumeration's values or a set's elements.
    std::vector<std::string> Identifiers;
    // The range of an integer property's value type.
    int64_t MinValue = INT64_MIN;
    int64_t MaxValue = INT64_MAX;
    std::optional<int64_t> OrdDefault;
    std::optional<std::string> StrDefault;
    std::optional<std::wstring> WStrDefault;
    // When given and false, the value is not stored (it follows something else).
    std::function<bool(TPersistent*)> Stored;
    // An integer with names (a cursor, say) is stored by name when ToIdent knows the value.
    std::function<bool(int64_t Value, std::string& Ident)> ToIdent;
    std::function<bool(const std::string& Ident, int64_t& Value)> FromIdent;

    bool ReadOnly() const
    {
        return Kind == tkClass ? !GetObj : Kind == tkString ? !SetStr : Kind == tkWString ? !SetWStr : !SetOrd;
    }
};

// The base's list followed by Own.
TPropList InheritProperties(const TPropList& Base, std::initializer_list<TPropInfo> Own);
// Nullptr when Obj describes no property of that name (compared without case).
const TPropInfo* FindPropInfo(const TPersistent* Obj, const std::string& Name);

namespace PropDetail {
template <class T, class G, class S>
TPropInfo Ordinal(std::string Name, TTypeKind Kind, G Get, S Set, std::optional<int64_t> Default)
{
    using V = std::decay_t<std::invoke_result_t<G, T&>>;
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = Kind;
    p.GetOrd = [Get](TPersistent* Obj) { return static_cast<int64_t>(std::invoke(Get, static_cast<T&>(*Obj))); };
    if constexpr (!std::is_null_pointer_v<S>)
        p.SetOrd = [Set](TPersistent* Obj, int64_t Value) { std::invoke(Set, static_cast<T&>(*Obj), static_cast<V>(Value)); };
    p.OrdDefault = Default;
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool> && sizeof(V) < sizeof(int64_t)) {
        p.MinValue = std::numeric_limits<V>::min();
        p.MaxValue = std::numeric_limits<V>::max();
    }
    return p;
}
} // namespace PropDetail

template <class T, class G, class S>
TPropInfo IntegerProp(std::string Name, G Get, S Set, std::optional<int64_t> Default = std::nullopt)
{
    return PropDetail::Ordinal<T>(std::move(Name), tkInteger, Get, Set, Default);
}

// An integer stored by name where ToIdent names the value.
template <class T, class G, class S>
TPropInfo NamedIntegerProp(std::string Name, G Get, S Set,
                           std::function<bool(int64_t, std::string&)> ToIdent,
                           std::function<bool(const std::string&, int64_t&)> FromIdent,
                           std::optional<int64_t> Default = std::nullopt)
{
    TPropInfo p = PropDetail::Ordinal<T>(std::move(Name), tkInteger, Get, Set, Default);
    p.ToIdent = std::move(ToIdent);
    p.FromIdent = std::move(FromIdent);
    return p;
}

template <class T, class G, class S>
TPropInfo BoolProp(std::string Name, G Get, S Set, std::optional<bool> Default = std::nullopt)
{
    return PropDetail::Ordinal<T>(std::move(Name), tkBoolean, Get, Set,
                                  Default ? std::optional<int64_t>(*Default ? 1 : 0) : std::nullopt);
}

template <class T, class G, class S>
TPropInfo EnumProp(std::string Name, G Get, S Set, std::vector<std::string> Identifiers,
                   std::optional<int64_t> Default = std::nullopt)
{
    TPropInfo p = PropDetail::Ordinal<T>(std::move(Name), tkEnumeration, Get, Set, Default);
    p.Identifiers = std::move(Identifiers);
    return p;
}

template <class T, class G, class S>
TPropInfo SetProp(std::string Name, G Get, S Set, std::vector<std::string> Identifiers,
                  std::optional<int64_t> Default = std::nullopt)
{
    TPropInfo p = PropDetail::Ordinal<T>(std::move(Name), tkSet, Get, Set, Default);
    p.Identifiers = std::move(Identifiers);
    return p;
}

template <class T, class G, class S>
TPropInfo StringProp(std::string Name, G Get, S Set, std::optional<std::string> Default = std::nullopt)
{
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkString;
    p.GetStr = [Get](TPersistent* Obj) { return std::string(std::invoke(Get, static_cast<T&>(*Obj))); };
    if constexpr (!std::is_null_pointer_v<S>)
        p.SetStr = [Set](TPersistent* Obj, const std::string& Value) { std::invoke(Set, static_cast<T&>(*Obj), Value); };
    p.StrDefault = std::move(Default);
    return p;
}

template <class T, class G, class S>
TPropInfo WideStringProp(std::string Name, G Get, S Set, std::optional<std::wstring> Default = std::nullopt)
{
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkWString;
    p.GetWStr = [Get](TPersistent* Obj) { return std::wstring(std::invoke(Get, static_cast<T&>(*Obj))); };
    if constexpr (!std::is_null_pointer_v<S>)
        p.SetWStr = [Set](TPersistent* Obj, const std::wstring& Value) { std::invoke(Set, static_cast<T&>(*Obj), Value); };
    p.WStrDefault = std::move(Default);
    return p;
}

// A wchar_t property.
template <class T, class G, class S>
TPropInfo WideCharProp(std::string Name, G Get, S Set, std::optional<wchar_t> Default = std::nullopt)
{
    return PropDetail::Ordinal<T>(std::move(Name), tkWChar, Get, Set,
                                  Default ? std::optional<int64_t>(*Default) : std::nullopt);
}

// Get answers the owned object (a pointer to a TPersistent or a descendant).
template <class T, class G, class S = std::nullptr_t>
TPropInfo ObjectProp(std::string Name, G Get, S Set = nullptr)
{
    using V = std::decay_t<std::invoke_result_t<G, T&>>;
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkClass;
    p.GetObj = [Get](TPersistent* Obj) -> TPersistent* { return std::invoke(Get, static_cast<T&>(*Obj)); };
    if constexpr (!std::is_null_pointer_v<S>)
        p.SetObj = [Set](TPersistent* Obj, TPersistent* Value) {
            auto* value = dynamic_cast<V>(Value);
            if (!value && Value)
                throw EConvertError("Invalid value for a property of " + Obj->ClassName());
            std::invoke(Set, static_cast<T&>(*Obj), value);
        };
    return p;
}

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
};
using TComponentState = unsigned;

// A component is owned by another component, which frees it when it is freed itself.
// Components that asked for free notification hear of each other's destruction.
class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;
    TComponent* FindComponent(const std::string& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, the last created first.
    void DestroyComponents();

    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks the start of reading the component's stored properties; Loaded ends it.
    void BeginLoading() { FComponentState |= csLoading | csReading; }
    virtual void Loaded();
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    // AComponent's destruction will be reported to this component's Notification.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState = 0;
};

// ---------------------------------------------------------------------------------------------
// Lists

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// EListError "List index out of bounds (n)", for every indexed list.
[[noreturn]] void ListIndexError(int Index);

// A list of untyped pointers. Descendants learn of every item that enters or leaves the
// list through Notify, after the list itself is already consistent.
class TList : public TObject
{
public:
    TList() = default;
    ~TList() override;
    std::string ClassName() const override { return "TList"; }

    int Count() const { return static_cast<int>(FList.size()); }
    void SetCount(int NewCount);
    int Capacity() const { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int NewCapacity);
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void* operator[](int Index) const { return Items(Index); }

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Returns the index the item had, or -1.
    int Remove(void* Item);
    // Takes the item out without a lnDeleted notification; returns it, or nullptr.
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Stable: items that compare equal keep their order.
    void Sort(const TListSortCompare& Compare);
    virtual void Clear();

protected:
    virtual void Notify(void* Ptr, TListNotification Action) {}
    [[noreturn]] static void Error(const char* Msg, int Data);

private:
    void CheckIndex(int Index) const;
    std::vector<void*> FList;
};

// ---------------------------------------------------------------------------------------------
// Collections

class TCollection;

// An item of a collection, which owns it; freeing an item takes it out of its collection.
class TCollectionItem : public TPersistent
{
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;
    std::string ClassName() const override { return "TCollectionItem"; }

    TCollection* Collection() const { return FCollection; }
    // The position in the collection, -1 outside one.
    int Index() const;
    TPersistent* GetOwner() const override;

protected:
    // Reports a change of this item (or of all items) to the collection, unless it is updating.
    virtual void Changed(bool AllItems = false);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
};

using TCollectionItemFactory = std::function<TCollectionItem*()>;

// Items made by the collection's factory and owned by it. Every change ends in Update:
// Update(item) for a change of one item, Update(nullptr) for a change of the list, and only
// when no update is open (the outermost EndUpdate reports the batch).
class TCollection : public TPersistent
{
public:
    explicit TCollection(TCollectionItemFactory AFactory) : FFactory(std::move(AFactory)) {}
    ~TCollection() override;
    std::string ClassName() const override { return "TCollection"; }

    // A factory that makes items of class T.
    template <class T> static TCollectionItemFactory ItemsOf()
    {
        return [] { return static_cast<TCollectionItem*>(new T); };
    }

    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    // Makes an item of the collection's class outside any collection (to learn its properties).
    TCollectionItem* NewItem() const { return FFactory(); }
    virtual TCollectionItem* Add();
    void Delete(int Index);
    void Clear();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Inside one update: clears, then adds and assigns an item for each of Source's.
    void Assign(TPersistent* Source) override;

protected:
    // Update(nullptr) unless an update is open.
    void Changed();
    virtual void Update(TCollectionItem* Item) {}

private:
    friend class TCollectionItem;
    void RemoveItem(TCollectionItem* Item);

    TCollectionItemFactory FFactory;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    bool FDestroying = false;
};

// ---------------------------------------------------------------------------------------------
// Streams

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

class TStream : public TObject
{
public:
    std::string ClassName() const override { return "TStream"; }

    // Read and Write move up to Count bytes and return how many they moved.
    virtual int Read(void* Buffer, int Count) = 0;
    virtual int Write(const void* Buffer, int Count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    // All or nothing: a short read raises EReadError, a write that moves nothing EWriteError
    // (with WriteErrorText).
    void ReadBuffer(void* Buffer, size_t Count);
    void WriteBuffer(const void* Buffer, size_t Count);
    // Copies Count bytes from Source's position; Count 0 copies all of Source from its start.
    int64_t CopyFrom(TStream* Source, int64_t Count);

protected:
    // Why the last Write moved nothing.
    virtual std::string WriteErrorText() const;
};

// A stream over a Win32 file handle that someone else owns.
class THandleStream : public TStream
{
public:
    explicit THandleStream(HANDLE AHandle) : FHandle(AHandle) {}
    std::string ClassName() const override { return "THandleStream"; }

    HANDLE Handle() const { return FHandle; }
    // The system's code for the last failed Write, 0 while none failed.
    DWORD LastWriteError() const { return FWriteError; }
    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

protected:
    std::string WriteErrorText() const override;

    HANDLE FHandle;
    DWORD FWriteError = 0; // the system's code for the last failed Write
};

// File open modes: one access mode, optionally or-ed with one share mode. fmCreate creates
// the file anew (replacing an existing one) and opens it for reading and writing.
enum : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// Owns the handle of the file it opened. A failed open raises EFOpenError, a failed
// create EFCreateError, a failed write EWriteError, each naming the file with the system's
// reason.
class TFileStream : public THandleStream
{
public:
    TFileStream(const std::string& AFileName, unsigned Mode);
    ~TFileStream() override;
    std::string ClassName() const override { return "TFileStream"; }

    const std::string& FileName() const { return FFileName; }
    int Write(const void* Buffer, int Count) override;
    // Closes the file now, raising EWriteError when the system could not finish it.
    void Close();

protected:
    std::string WriteErrorText() const override;

private:
    std::string FFileName;
};

// Test seam: a function asked before every write of a file stream; a nonzero system error
// code it returns fails that write as the system would (a full disk: ERROR_DISK_FULL).
using TFileWriteFault = std::function<DWORD(const std::string& FileName, int Count)>;
void SetFileWriteFault(TFileWriteFault Fault);

// Writes a file whole or not at all: Write fills a new file beside FileName, which replaces
// FileName only once it is complete, so that a failure (a full disk) leaves FileName as it
// was and no partial file. Errors name FileName with the system's reason.
void SaveFileWhole(const std::string& FileName, const std::function<void(TStream& Stream)>& Write);

// A stream over a growable block of memory.
class TMemoryStream : public TStream
{
public:
    std::string ClassName() const override { return "TMemoryStream"; }

    void* Memory() { return FData.data(); }
    const void* Memory() const { return FData.data(); }
    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    void Clear();
    // Replace the content by the whole of Stream (from its start) or of the file.
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

private:
    std::vector<unsigned char> FData;
    int64_t FPosition = 0;
};

// A stream whose content is a byte string.
class TStringStream : public TStream
{
public:
    explicit TStringStream(std::string AString = std::string()) : FDataString(std::move(AString)) {}
    std::string ClassName() const override { return "TStringStream"; }

    const std::string& DataString() const { return FDataString; }
    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
    void SetSize(int64_t NewSize) override;
    // Reads up to Count bytes (all that is left when Count is negative).
    std::string ReadString(int Count);
    void WriteString(const std::string& AString);

private:
    std::string FDataString;
    int64_t FPosition = 0;
};

// ---------------------------------------------------------------------------------------------
// String lists

// The abstract string list. Descendants supply storage through Get, GetCount, Insert,
// Delete and Clear, and may keep objects (GetObject/PutObject) and react to updates
// (SetUpdateState, called by the outermost BeginUpdate and EndUpdate).
class TStrings : public TPersistent
{
public:
    std::string ClassName() const override { return "TStrings"; }

    int Count() const { return GetCount(); }
    std::string Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const std::string& S) { Put(Index, S); }
    std::string operator[](int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
    int Capacity() const { return GetCapacity(); }
    virtual void SetCapacity(int NewCapacity) {}

    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    void Append(const std::string& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    virtual void Insert(int Index, const std::string& S) = 0;
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);

    virtual int IndexOf(const std::string& S) const;
    virtual int IndexOfName(const std::string& Name) const;
    int IndexOfObject(TObject* AObject) const;
    // Same strings in the same order, compared byte for byte.
    bool Equals(TStrings* Strings) const;

    // "Name=Value" items: Names(i) is the part before the first '=' ("" without one).
    std::string Names(int Index) const;
    std::string Values(const std::string& Name) const;
    // An empty Value removes the item.
    void SetValues(const std::string& Name, const std::string& Value);

    // Every item followed by CR LF.
    std::string Text() const { return GetTextStr(); }
    // Lines end at CR LF, CR or LF; a NUL byte ends the text; a final line break adds
    // no empty line.
    void SetText(const std::string& Value) { SetTextStr(Value); }
    // Items separated by commas; items with blanks, commas or quotes are double-quoted.
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);

    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();

    // Raw bytes: Text is written as it is and the file's bytes become Text.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStream(TStream* Stream);

protected:
    virtual std::string Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Put(int Index, const std::string& S);
    virtual TObject* GetObject(int Index) const { return nullptr; }
    virtual void PutObject(int Index, TObject* AObject) {}
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetUpdateState(bool Updating) {}
    virtual std::string GetTextStr() const;
    virtual void SetTextStr(const std::string& Value);
    // The order and equality of items; case-insensitive through the system locale here.
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    int UpdateCount() const { return FUpdateCount; }
    [[noreturn]] void Error(const char* Msg, int Data) const;

private:
    int FUpdateCount = 0;
};

// Holds an update of a string list open for a scope. Ending the update announces the change,
// whose handlers may fail: that error comes out of the scope, unless the scope is already
// left by another one.
class TStringsUpdate
{
public:
    explicit TStringsUpdate(TStrings* Strings) : FStrings(Strings), FErrors(std::uncaught_exceptions())
    {
        FStrings->BeginUpdate();
    }
    TStringsUpdate(const TStringsUpdate&) = delete;
    TStringsUpdate& operator=(const TStringsUpdate&) = delete;
    ~TStringsUpdate() noexcept(false)
    {
        if (std::uncaught_exceptions() == FErrors) {
            FStrings->EndUpdate();
            return;
        }
        try {
            FStrings->EndUpdate();
        } catch (...) {
        }
    }

private:
    TStrings* FStrings;
    int FErrors;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

// A string list that keeps an object with every string and can keep itself sorted.
// OnChanging comes before a change and OnChange after it; inside BeginUpdate/EndUpdate
// OnChanging comes once, before the first change, and OnChange once, when the outermost
// update ends, and neither comes when nothing changed.
class TStringList : public TStrings
{
public:
    TStringList() = default;
    ~TStringList() override;
    std::string ClassName() const override { return "TStringList"; }

    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    void SetCapacity(int NewCapacity) override;
    int IndexOf(const std::string& S) const override;
    // Binary search of a sorted list; Index is the first match or the insertion point.
    virtual bool Find(const std::string& S, int& Index) const;
    // Stable sorts.
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    // Applies to sorted lists only.
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& S1, const std::string& S2) const override;
    virtual void Changed();
    virtual void Changing();
    virtual void InsertItem(int Index, const std::string& S, TObject* AObject);

private:
    struct TStringItem
    {
        std::string FString;
        TObject* FObject;
    };
    void CheckIndex(int Index) const;

    std::vector<TStringItem> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FChangingSent = false;
    bool FChangedInUpdate = false;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};
