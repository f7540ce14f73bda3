// The events of the accessibility interface. The entry point is looked up once: the result is
// stored before the bound flag is set by an atomic exchange, so two threads that race both
// store the same value and a reader that sees the flag sees the value.
#include "ui/toolbar/TbrAcc.h"

#include <atomic>

namespace {

using TNotifyWinEvent = void(WINAPI*)(DWORD, HWND, LONG, LONG);

std::atomic<TNotifyWinEvent> GNotifyWinEvent{nullptr};
std::atomic<bool> GBound{false};

} // namespace

void AccNotifyWinEvent(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId)
{
    if (!GBound.load()) {
        HMODULE user = GetModuleHandleA("user32.dll");
        GNotifyWinEvent.store(
            user ? reinterpret_cast<TNotifyWinEvent>(reinterpret_cast<void*>(GetProcAddress(user, "NotifyWinEvent")))
                 : nullptr);
        GBound.exchange(true);
    }
    if (TNotifyWinEvent notify = GNotifyWinEvent.load())
        notify(Event, Wnd, ObjectId, ChildId);
}
