// Change notification for the editor's option objects: a persistent object with one change
// event and an update count, and a notifier that calls many handlers.
#pragma once

#include "framework/Classes.h"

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
