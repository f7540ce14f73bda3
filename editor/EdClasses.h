// Change notification for the editor's option objects: a persistent object with one change
// event and an update count, a collection that reports its items' changes, and a notifier
// that calls many handlers. Also the setting components that store themselves in an ini file
// or read themselves from the registry.
#pragma once

#include "framework/Classes.h"

#include <memory>

#include <utility>
#include <vector>

class TNotifyPersistent : public TPersistent
{
public:
    std::string ClassName() const override { return "TNotifyPersistent"; }

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    int UpdateCount() const { return FUpdateCount; }

    // OnChange(this) unless an update is open.
    virtual void Changed();
    virtual void BeginUpdate();
    // Closes one level and reports the batch; does nothing when no update is open.
    virtual void EndUpdate();
    // The handler owners wire to their children's OnChange.
    virtual void ChildChanged(TObject* Sender);

private:
    TNotifyEvent FOnChange;
    int FUpdateCount = 0;
};

// Our events are std::functions, which cannot be compared: each handler is stored with the
// key of its subscriber, and removing goes by that key.
using THandlerKey = const void*;

class TMethodList : public TObject
{
public:
    std::string ClassName() const override { return "TMethodList"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Appends the handler; returns its index.
    virtual int Add(THandlerKey Key, TNotifyEvent Method);
    // Removes the most recently added handler of Key; returns its index, or -1.
    virtual int Remove(THandlerKey Key);
    virtual void Clear() { FItems.clear(); }
    const TNotifyEvent& Items(int Index) const { return FItems.at(Index).second; }

private:
    std::vector<std::pair<THandlerKey, TNotifyEvent>> FItems;
};

class TNotifyEventList : public TNotifyPersistent
{
public:
    explicit TNotifyEventList(TObject* AOwner) : FOwner(AOwner) {}
    std::string ClassName() const override { return "TNotifyEventList"; }

    TObject* Owner() const { return FOwner; }
    // Calls every handler in the order of adding, with the owner as sender. The handlers
    // called are those present when the call began, so a handler may add or remove some.
    void Changed() override;
    virtual void AddHandler(THandlerKey Key, TNotifyEvent Method) { FMethods.Add(Key, std::move(Method)); }
    virtual void RemoveHandler(THandlerKey Key) { FMethods.Remove(Key); }
    int HandlerCount() const { return FMethods.Count(); }

private:
    TMethodList FMethods;
    TObject* FOwner;
};

// A collection that reports every change of its items, and of its list, through one event.
class TNotifyCollection : public TCollection
{
public:
    TNotifyCollection(TPersistent* AOwner, TCollectionItemFactory AFactory)
        : TCollection(std::move(AFactory)), FOwner(AOwner)
    {
    }
    std::string ClassName() const override { return "TNotifyCollection"; }

    TPersistent* GetOwner() const override { return FOwner; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // The handler items wire their children's OnChange to: the collection's Changed, unless
    // Sender is the collection itself.
    virtual void ChildChanged(TObject* Sender);

protected:
    void Update(TCollectionItem* Item) override;

private:
    TPersistent* FOwner;
    TNotifyEvent FOnChange;
};

// A component that stores its published properties in an ini file (as hexadecimal lines of
// its streamed form) and reads them back from there or from a binary registry value.
//
// Its descendants build themselves through virtual hooks, which C++ cannot call from a
// constructor: make them with CreateStoreComponent, which runs AfterConstruction once the
// object is complete.
class TStoreComponent : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TStoreComponent"; }

    // Runs the construction hooks; called once, by CreateStoreComponent.
    virtual void AfterConstruction() {}

    // Reading errors of a stored form (damaged, or of another class) reach the caller.
    virtual void ReadIni(const std::string& FileName, const std::string& Section, const std::string& Name);
    virtual void WriteIni(const std::string& FileName, const std::string& Section, const std::string& Name);
    virtual void ReadReg(const std::string& KeyPath, const std::string& SubKey, const std::string& ValueName);

protected:
    // Loads Stream, from its start, into this component; an empty stream changes nothing.
    void LoadFromStoredStream(TMemoryStream& Stream);
};

// A new T (a TStoreComponent) with its construction hooks run.
template <class T, class... Args>
T* CreateStoreComponent(TComponent* AOwner, Args&&... args)
{
    std::unique_ptr<T> component(new T(AOwner, std::forward<Args>(args)...));
    component->AfterConstruction();
    return component.release();
}

// A setting component that applies to the files of the extensions it lists.
class TFileExtComponent : public TStoreComponent
{
public:
    using TStoreComponent::TStoreComponent;
    ~TFileExtComponent() override;
    std::string ClassName() const override { return "TFileExtComponent"; }
    const TPropList& PublishedProperties() const override;

    // FileExtList := CreateFileExtList, then InitFileExtList.
    void AfterConstruction() override;

    TStringList* FileExtList() const { return FFileExtList; }
    // Copies the given list's contents.
    virtual void SetFileExtList(TStrings* Value);
    // False for an empty list, else whether the sorted list finds Ext (ignoring case).
    virtual bool HasFileExt(const std::string& Ext) const;

protected:
    // A sorted list that ignores duplicates.
    virtual TStringList* CreateFileExtList();
    // Descendants fill the list here.
    virtual void InitFileExtList() {}

private:
    TStringList* FFileExtList = nullptr;
};
