// The deferred click queue of a thread: a hidden window, a list of slots and the count of the
// thread's items and viewers. Message $500 carries the slot's index; the slot is emptied when
// its message arrives, and only then, so an index is never given out twice while a message
// for it is queued. A target freed meanwhile leaves its slot "gone": not clicked, not reused.
#include "ui/toolbar/TbrItem.h"

#include "framework/Messages.h"
#include "framework/System.h"

#include <type_traits>
#include <vector>

namespace {

struct TDeferredSlot
{
    TTbrDeferredClickTarget* Target = nullptr;
    bool Gone = false;

    bool Empty() const { return !Target && !Gone; }
};

struct TThreadClicks
{
    HWND Wnd;
    std::vector<TDeferredSlot>* Slots; // owned
    int Users;
};

// Trivially destructible: this toolchain releases a thread's thread_local storage before the
// destructors registered for it run (see TbrHook). The window and list go with the thread's
// last item or at the library's stop.
thread_local TThreadClicks Clicks;
static_assert(std::is_trivially_destructible_v<TThreadClicks>);

void DeferredClickMessage(TMessage& Message)
{
    if (Message.Msg != WM_TBR_DEFERREDCLICK) {
        Message.Result = DefWindowProcA(Clicks.Wnd, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    std::vector<TDeferredSlot>* slots = Clicks.Slots;
    if (!slots || Message.LParam < 0 || Message.LParam >= static_cast<LPARAM>(slots->size()))
        return;
    TDeferredSlot slot = (*slots)[Message.LParam];
    (*slots)[Message.LParam] = TDeferredSlot();
    while (!slots->empty() && slots->back().Empty())
        slots->pop_back();
    if (slot.Gone || !slot.Target)
        return;
    // The target may free the thread's last items, and with them this window and the list:
    // nothing of either is touched after the call.
    try {
        slot.Target->DeferredClick(Message.WParam);
    } catch (...) {
        ApplicationHandleCurrentException(nullptr);
    }
}

} // namespace

void PostDeferredClick(TTbrDeferredClickTarget* Target, WPARAM WParam)
{
    if (!Target)
        return;
    if (!Clicks.Wnd)
        Clicks.Wnd = AllocateHWnd(DeferredClickMessage);
    if (!Clicks.Slots)
        Clicks.Slots = new std::vector<TDeferredSlot>();
    std::vector<TDeferredSlot>& slots = *Clicks.Slots;
    size_t index = 0;
    while (index < slots.size() && !slots[index].Empty())
        ++index;
    if (index == slots.size())
        slots.emplace_back();
    slots[index].Target = Target;
    if (!PostMessageA(Clicks.Wnd, WM_TBR_DEFERREDCLICK, WParam, static_cast<LPARAM>(index))) {
        slots[index] = TDeferredSlot();
        RaiseLastOSError();
    }
}

void CancelDeferredClicks(TTbrDeferredClickTarget* Target)
{
    if (!Clicks.Slots || !Target)
        return;
    for (TDeferredSlot& slot : *Clicks.Slots)
        if (slot.Target == Target) {
            slot.Target = nullptr;
            slot.Gone = true;
        }
}

void AddDeferredClickUser()
{
    ++Clicks.Users;
}

void ReleaseDeferredClickUser()
{
    if (Clicks.Users > 0 && --Clicks.Users == 0)
        FreeDeferredClicks();
}

void FreeDeferredClicks()
{
    HWND wnd = Clicks.Wnd;
    std::vector<TDeferredSlot>* slots = Clicks.Slots;
    Clicks.Wnd = nullptr;
    Clicks.Slots = nullptr;
    delete slots;
    DeallocateHWnd(wnd);
}

HWND DeferredClickWindow()
{
    return Clicks.Wnd;
}

int DeferredClickSlotCount()
{
    return Clicks.Slots ? static_cast<int>(Clicks.Slots->size()) : 0;
}
