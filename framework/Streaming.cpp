#include "framework/Streaming.h"

#include "framework/SysUtils.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace {

const char Signature[4] = {'L', 'V', 'C', 'S'};
const unsigned char FormatVersion = 1;
// Objects within objects within collections: far more than any setting needs, far less
// than the stack holds.
const int MaxNesting = 32;

enum TValueTag : unsigned char {
    vaEnd = 0,
    vaInt = 1,
    vaFalse = 2,
    vaTrue = 3,
    vaIdent = 4,
    vaSet = 5,
    vaString = 6,
    vaObject = 7,
    vaStrings = 8,
    vaCollection = 9,
};

// ---------------------------------------------------------------------------------------------
// Writing

class TFormWriter
{
public:
    std::string Out;

    void Byte(unsigned char B) { Out.push_back(static_cast<char>(B)); }
    void U32(uint32_t V)
    {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<unsigned char>(V >> (8 * i)));
    }
    void I64(int64_t V)
    {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<unsigned char>(static_cast<uint64_t>(V) >> (8 * i)));
    }
    void Str(const std::string& S)
    {
        U32(static_cast<uint32_t>(S.size()));
        Out += S;
    }

    void Properties(TPersistent* Obj)
    {
        // Objects that lead back to one already being written are not written again.
        if (!FPath.insert(Obj).second) {
            Byte(vaEnd);
            return;
        }
        for (const TPropInfo& p : Obj->PublishedProperties())
            Property(Obj, p);
        Byte(vaEnd);
        FPath.erase(Obj);
    }

private:
    void Head(unsigned char Tag, const TPropInfo& P)
    {
        Byte(Tag);
        Str(P.Name);
    }

    [[noreturn]] static void Error(TPersistent* Obj, const TPropInfo& P, const std::string& What)
    {
        throw EWriteError("Cannot write the property " + Obj->ClassName() + "." + P.Name + ": " + What);
    }

    void Property(TPersistent* Obj, const TPropInfo& P)
    {
        if (P.ReadOnly())
            return;
        if (P.Kind == tkString) {
            std::string value = P.GetStr(Obj);
            if (P.StrDefault && value == *P.StrDefault)
                return;
            Head(vaString, P);
            Str(value);
            return;
        }
        if (P.Kind == tkClass) {
            ObjectProperty(Obj, P);
            return;
        }
        int64_t value = P.GetOrd(Obj);
        if (P.OrdDefault && value == *P.OrdDefault)
            return;
        switch (P.Kind) {
        case tkInteger: {
            std::string ident;
            if (P.ToIdent && P.ToIdent(value, ident)) {
                Head(vaIdent, P);
                Str(ident);
            } else {
                Head(vaInt, P);
                I64(value);
            }
            break;
        }
        case tkBoolean:
            Head(value ? vaTrue : vaFalse, P);
            break;
        case tkEnumeration:
            if (value < 0 || value >= static_cast<int64_t>(P.Identifiers.size()))
                Error(Obj, P, "no identifier for " + IntToStr(static_cast<int>(value)));
            Head(vaIdent, P);
            Str(P.Identifiers[static_cast<size_t>(value)]);
            break;
        case tkSet: {
            uint64_t bits = static_cast<uint64_t>(value);
            size_t n = P.Identifiers.size();
            if (n < 64 && (bits >> n) != 0)
                Error(Obj, P, "an element without identifier");
            std::vector<const std::string*> names;
            for (size_t i = 0; i < n; ++i)
                if (bits & (uint64_t(1) << i))
                    names.push_back(&P.Identifiers[i]);
            Head(vaSet, P);
            U32(static_cast<uint32_t>(names.size()));
            for (const std::string* name : names)
                Str(*name);
            break;
        }
        default:
            break;
        }
    }

    void ObjectProperty(TPersistent* Obj, const TPropInfo& P)
    {
        TPersistent* value = P.GetObj(Obj);
        if (!value || FPath.count(value))
            return;
        if (auto* lines = dynamic_cast<TStrings*>(value)) {
            if (lines->Count() == 0)
                return;
            Head(vaStrings, P);
            U32(static_cast<uint32_t>(lines->Count()));
            for (int i = 0; i < lines->Count(); ++i)
                Str(lines->Strings(i));
            return;
        }
        if (auto* collection = dynamic_cast<TCollection*>(value)) {
            if (collection->Count() == 0)
                return;
            Head(vaCollection, P);
            U32(static_cast<uint32_t>(collection->Count()));
            for (int i = 0; i < collection->Count(); ++i)
                Properties(collection->Items(i));
            return;
        }
        size_t mark = Out.size();
        Head(vaObject, P);
        size_t start = Out.size();
        Properties(value);
        if (Out.size() == start + 1)
            Out.resize(mark);
    }

    std::unordered_set<TPersistent*> FPath;
};

// ---------------------------------------------------------------------------------------------
// Reading: the whole form is parsed into values first, checked against the bytes left and the
// descriptions of the objects it will go into; only then are the values set.

struct TStoredValue
{
    const TPropInfo* Prop = nullptr;
    unsigned char Tag = vaEnd;
    int64_t Ord = 0;
    std::string Str;
    std::vector<std::string> Lines;
    std::vector<TStoredValue> Props;
    std::vector<std::vector<TStoredValue>> Items;
};

using TStoredList = std::vector<TStoredValue>;

[[noreturn]] void ReadError(const std::string& What)
{
    throw EReadError("Invalid component stream: " + What);
}

class TFormParser
{
public:
    TFormParser(TStream* AStream) : FStream(AStream)
    {
        int64_t size = FStream->Size(), position = FStream->Position();
        FLeft = size > position ? size - position : 0;
    }

    unsigned char Byte()
    {
        unsigned char b;
        Bytes(&b, 1, "a value");
        return b;
    }
    uint32_t U32(const char* What)
    {
        unsigned char b[4];
        Bytes(b, 4, What);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int64_t I64()
    {
        unsigned char b[8];
        Bytes(b, 8, "an integer");
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[i];
        return static_cast<int64_t>(v);
    }
    std::string Str(const char* What)
    {
        uint32_t n = U32(What);
        if (n > FLeft)
            ReadError(std::string("the length of ") + What + " (" + IntToStr(static_cast<int>(n & 0x7FFFFFFF)) +
                      ") reaches beyond the end of the stream");
        std::string s(n, '\0');
        Bytes(s.data(), n, What);
        return s;
    }
    // A count of entries, each at least MinBytes long.
    uint32_t Count(const char* What, uint32_t MinBytes)
    {
        uint32_t n = U32(What);
        if (uint64_t(n) * MinBytes > FLeft)
            ReadError(std::string("the count of ") + What + " reaches beyond the end of the stream");
        return n;
    }
    void Bytes(void* Buffer, uint32_t Count, const char* What)
    {
        if (Count > FLeft)
            ReadError(std::string("the stream ends inside ") + What);
        FStream->ReadBuffer(Buffer, Count);
        FLeft -= Count;
    }

    TStoredList Properties(TPersistent* Shape, int Depth)
    {
        if (Depth > MaxNesting)
            ReadError("objects nested too deeply");
        TStoredList list;
        for (;;) {
            unsigned char tag = Byte();
            if (tag == vaEnd)
                return list;
            std::string name = Str("a property name");
            const TPropInfo* prop = FindPropInfo(Shape, name);
            if (!prop)
                ReadError("unknown property " + Shape->ClassName() + "." + name);
            if (prop->ReadOnly())
                ReadError("the property " + Shape->ClassName() + "." + name + " is read-only");
            list.push_back(Value(Shape, *prop, tag, Depth));
        }
    }

private:
    [[noreturn]] static void KindError(TPersistent* Shape, const TPropInfo& P)
    {
        ReadError("the stored value does not fit the property " + Shape->ClassName() + "." + P.Name);
    }

    static int64_t IdentIndex(TPersistent* Shape, const TPropInfo& P, const std::string& Ident)
    {
        for (size_t i = 0; i < P.Identifiers.size(); ++i)
            if (SameText(P.Identifiers[i], Ident))
                return static_cast<int64_t>(i);
        ReadError("unknown value " + Ident + " of the property " + Shape->ClassName() + "." + P.Name);
    }

    TStoredValue Value(TPersistent* Shape, const TPropInfo& P, unsigned char Tag, int Depth)
    {
        TStoredValue v;
        v.Prop = &P;
        v.Tag = Tag;
        switch (P.Kind) {
        case tkInteger:
            if (Tag == vaInt) {
                v.Ord = I64();
            } else if (Tag == vaIdent && P.FromIdent) {
                std::string ident = Str("a value name");
                if (!P.FromIdent(ident, v.Ord))
                    ReadError("unknown value " + ident + " of the property " + Shape->ClassName() + "." + P.Name);
            } else {
                KindError(Shape, P);
            }
            if (v.Ord < P.MinValue || v.Ord > P.MaxValue)
                ReadError("the value of the property " + Shape->ClassName() + "." + P.Name + " is out of range");
            break;
        case tkBoolean:
            if (Tag != vaFalse && Tag != vaTrue)
                KindError(Shape, P);
            v.Ord = Tag == vaTrue;
            break;
        case tkEnumeration:
            if (Tag != vaIdent)
                KindError(Shape, P);
            v.Ord = IdentIndex(Shape, P, Str("a value name"));
            break;
        case tkSet: {
            if (Tag != vaSet || P.Identifiers.size() > 64)
                KindError(Shape, P);
            uint32_t n = Count("set elements", 4);
            uint64_t bits = 0;
            for (uint32_t i = 0; i < n; ++i)
                bits |= uint64_t(1) << IdentIndex(Shape, P, Str("a set element"));
            v.Ord = static_cast<int64_t>(bits);
            break;
        }
        case tkString:
            if (Tag != vaString)
                KindError(Shape, P);
            v.Str = Str("a string");
            break;
        case tkClass:
            ObjectValue(Shape, P, v, Depth);
            break;
        }
        return v;
    }

    void ObjectValue(TPersistent* Shape, const TPropInfo& P, TStoredValue& V, int Depth)
    {
        TPersistent* target = P.GetObj(Shape);
        switch (V.Tag) {
        case vaStrings: {
            if (!dynamic_cast<TStrings*>(target) && !P.SetObj)
                KindError(Shape, P);
            uint32_t n = Count("lines", 4);
            V.Lines.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                V.Lines.push_back(Str("a line"));
            break;
        }
        case vaCollection: {
            auto* collection = dynamic_cast<TCollection*>(target);
            if (!collection)
                KindError(Shape, P);
            uint32_t n = Count("collection items", 1);
            // The items to come are checked against an item made for the purpose.
            std::unique_ptr<TCollectionItem> probe(collection->NewItem());
            for (uint32_t i = 0; i < n; ++i)
                V.Items.push_back(Properties(probe.get(), Depth + 1));
            break;
        }
        case vaObject:
            if (!target || dynamic_cast<TStrings*>(target) || dynamic_cast<TCollection*>(target))
                KindError(Shape, P);
            V.Props = Properties(target, Depth + 1);
            break;
        default:
            KindError(Shape, P);
        }
    }

    TStream* FStream;
    uint64_t FLeft;
};

// Ends a collection's update on every path; a failure of the end itself is passed on only
// when nothing else is.
class TCollectionUpdate
{
public:
    explicit TCollectionUpdate(TCollection* C) : FCollection(C), FErrors(std::uncaught_exceptions())
    {
        FCollection->BeginUpdate();
    }
    TCollectionUpdate(const TCollectionUpdate&) = delete;
    TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;
    ~TCollectionUpdate() noexcept(false)
    {
        if (std::uncaught_exceptions() == FErrors) {
            FCollection->EndUpdate();
            return;
        }
        try {
            FCollection->EndUpdate();
        } catch (...) {
        }
    }

private:
    TCollection* FCollection;
    int FErrors;
};

void Apply(TPersistent* Obj, const TStoredList& List)
{
    for (const TStoredValue& v : List) {
        const TPropInfo& p = *v.Prop;
        switch (p.Kind) {
        case tkString:
            p.SetStr(Obj, v.Str);
            break;
        case tkClass: {
            TPersistent* target = p.GetObj(Obj);
            if (v.Tag == vaStrings) {
                TStringList lines;
                for (const std::string& line : v.Lines)
                    lines.Add(line);
                if (p.SetObj)
                    p.SetObj(Obj, &lines);
                else
                    target->Assign(&lines);
            } else if (v.Tag == vaCollection) {
                auto* collection = static_cast<TCollection*>(target);
                TCollectionUpdate update(collection);
                collection->Clear();
                for (const TStoredList& item : v.Items) {
                    TCollectionItem* added = collection->Add();
                    // An Add that makes items of another class than the collection's factory.
                    for (const TStoredValue& iv : item)
                        if (FindPropInfo(added, iv.Prop->Name) != iv.Prop)
                            ReadError("unknown property " + added->ClassName() + "." + iv.Prop->Name);
                    Apply(added, item);
                }
            } else {
                Apply(target, v.Props);
            }
            break;
        }
        default:
            p.SetOrd(Obj, v.Ord);
            break;
        }
    }
}

} // namespace

void WriteComponent(TStream* Stream, TComponent* Component)
{
    TFormWriter w;
    w.Out.append(Signature, sizeof Signature);
    w.Byte(FormatVersion);
    w.Str(Component->ClassName());
    w.Str(Component->Name());
    w.Properties(Component);
    Stream->WriteBuffer(w.Out.data(), w.Out.size());
}

void ReadComponent(TStream* Stream, TComponent* Component)
{
    TFormParser r(Stream);
    char signature[sizeof Signature];
    r.Bytes(signature, sizeof signature, "the signature");
    if (std::string(signature, sizeof signature) != std::string(Signature, sizeof Signature))
        ReadError("no component signature");
    unsigned char version = r.Byte();
    if (version != FormatVersion)
        ReadError("unknown format version " + IntToStr(version));
    std::string className = r.Str("the class name");
    if (className != Component->ClassName())
        ReadError("the stream holds a " + className + ", not a " + Component->ClassName());
    r.Str("the component name");
    TStoredList values = r.Properties(Component, 0);

    Component->BeginLoading();
    try {
        Apply(Component, values);
    } catch (...) {
        Component->TComponent::Loaded();
        throw;
    }
    Component->Loaded();
}
