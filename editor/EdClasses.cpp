#include "editor/EdClasses.h"

void TNotifyPersistent::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

void TNotifyPersistent::BeginUpdate()
{
    ++FUpdateCount;
}

void TNotifyPersistent::EndUpdate()
{
    // A stray call must not drive the count below 0: every later change would be silent.
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    Changed();
}

void TNotifyPersistent::ChildChanged(TObject* Sender)
{
    if (Sender != this)
        Changed();
}

int TMethodList::Add(THandlerKey Key, TNotifyEvent Method)
{
    FItems.emplace_back(Key, std::move(Method));
    return Count() - 1;
}

int TMethodList::Remove(THandlerKey Key)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[i].first == Key) {
            FItems.erase(FItems.begin() + i);
            return i;
        }
    return -1;
}

void TNotifyEventList::Changed()
{
    if (UpdateCount() != 0)
        return;
    std::vector<TNotifyEvent> snapshot;
    snapshot.reserve(FMethods.Count());
    for (int i = 0; i < FMethods.Count(); ++i)
        snapshot.push_back(FMethods.Items(i));
    for (auto& handler : snapshot)
        if (handler)
            handler(FOwner);
}
