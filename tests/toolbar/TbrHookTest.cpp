// The per-thread window hooks: reference counts, dispatch of real messages on real windows,
// callbacks that change the registrations while they are called, other threads, and the
// library's start and stop.
#include "ui/toolbar/TbrHook.h"
#include "ui/toolbar/ToolbarStartup.h"

#include "WindowHarness.h"

#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Each of these kinds needs WH_CALLWNDPROC or WH_CBT and none needs WH_GETMESSAGE, so a
// registration for Docking counts as {1, 1, 0}: kinds that share a hook add one to it, not one
// each.
constexpr THookKinds Docking = HookKind(hkActivate) | HookKind(hkActivateApp) | HookKind(hkPosChanged) |
                               HookKind(hkDestroying);
constexpr THookKinds All = Docking | HookKind(hkMessageFetched);

// Only the addresses matter. They tell the users of a callback apart, and the values are not read
// here.
int UserA, UserB, UserC;

// One callback as it arrived. The structures behind LParam belong to the message under way, so
// they are copied here and can still be checked after the dispatch has returned.
struct Call
{
    int Who;
    THookKind Kind;
    HWND Wnd;
    WPARAM WParam;
    LPARAM LParam;
    MSG Fetched;     // hkMessageFetched: the MSG as the callback read it
    WINDOWPOS Pos;   // hkPosChanged: the WINDOWPOS as the callback read it
};

std::vector<Call> Calls;
HWND Watched = nullptr; // calls about other windows (the host form's) are not kept

// Keeps a call if it concerns the watched window. For hkMessageFetched the Wnd argument is null
// and the window stands in the MSG, so that kind is filtered by the copied hwnd instead.
void NoteHookCall(int Who, THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    Call call{Who, Kind, Wnd, WParam, LParam, {}, {}};
    if (Kind == hkMessageFetched) {
        call.Fetched = *reinterpret_cast<const MSG*>(LParam);
        if (call.Fetched.hwnd != Watched)
            return;
    } else if (Wnd != Watched)
        return;
    if (Kind == hkPosChanged)
        call.Pos = *reinterpret_cast<const WINDOWPOS*>(LParam);
    Calls.push_back(call);
}

// Each number makes a function with an address of its own, so Record<1> and Record<2> register as
// different callbacks and their calls can be told apart by Who.
template <int Who>
void Record(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    NoteHookCall(Who, Kind, Wnd, WParam, LParam);
}

// Adds 1 for each matching call, so a callback that was wrongly run twice for one message shows as
// 2 and not merely as "called".
int CallsOf(int Who, THookKind Kind)
{
    int n = 0;
    for (const Call& c : Calls)
        n += c.Who == Who && c.Kind == Kind;
    return n;
}

// Counts the activations that reach the window procedure itself. The tests compare it with the
// hook calls to see that the hooks watch a message without taking it away.
int WindowActivations = 0;

LRESULT CALLBACK HookTestWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_ACTIVATE) {
        ++WindowActivations;
        return 0;
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

// With a parent this makes a visible child at 0, 0; with null it makes a popup that is not shown,
// as the worker thread uses. The class is registered in the initializer of a static, which runs
// once even if two threads come here together; a second registration of the same name would fail.
HWND NewWindow(HWND Parent)
{
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HookTestWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TbrHookTest";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "TbrHookTest", "", Parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, 0, 0, 40, 30, Parent,
                           nullptr, nullptr, nullptr);
}

// Checks the count and the installed flag of each of the three hooks, so a hook left installed
// with a count of 0 is noticed too.
bool NoHooks(const THookState& S)
{
    for (int h = 0; h < 3; ++h)
        if (S.Counts[h] != 0 || S.Installed[h])
            return false;
    return true;
}

class TbrHooks : public testing::Test
{
protected:
    void SetUp() override
    {
        // The count tests expect absolute numbers, so a registration left over from an earlier
        // test would falsify them. If this fails, the test body is skipped, but TearDown still
        // runs, then with a null Window.
        ASSERT_TRUE(NoHooks(ThreadHookState()));
        Calls.clear();
        WindowActivations = 0;
        Window = NewWindow(harness::HostForm()->Handle());
        Watched = Window;
    }
    void TearDown() override
    {
        // Some tests end with their registrations in place and rely on this call. It comes before
        // DestroyWindow so that destroying the window no longer reaches a callback.
        RemoveThreadHooks(); // whatever a failed test left
        DestroyWindow(Window);
        Watched = nullptr;
    }
    // Sends instead of posting: WH_CALLWNDPROC sees sent messages, and on the window's own thread
    // the send returns after hooks and window procedure have run, so Calls can be checked straight
    // away.
    void Activate(WPARAM W = WA_ACTIVE, LPARAM L = 0) { SendMessageA(Window, WM_ACTIVATE, W, L); }

    HWND Window = nullptr;
};

TEST_F(TbrHooks, CountsFollowTheRegistrations)
{
    // One registration or removal and the counts expected right after it. Kinds is not used for a
    // removal, which names the user and the callback alone.
    struct Step
    {
        bool Register;
        void* User;
        THookCallback Callback;
        THookKinds Kinds;
        int Counts[3]; // WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE afterwards
    };
    // Each case ends with all counts at 0, so the next one starts clean. In the last case
    // hkDestroying gives {0, 1, 0}, hkMessageFetched adds the third hook and hkPosChanged the
    // first, {1, 1, 1}; taking back Record<1> then drops only WH_CBT, {1, 0, 1}.
    struct Case
    {
        const char* Name;
        std::vector<Step> Steps;
    } cases[] = {
        {"the same pair twice counts once",
         {{true, &UserA, Record<1>, Docking, {1, 1, 0}},
          {true, &UserA, Record<1>, Docking, {1, 1, 0}},
          {false, &UserA, Record<1>, 0, {0, 0, 0}}}},
        {"two users share an entry",
         {{true, &UserA, Record<1>, Docking, {1, 1, 0}},
          {true, &UserB, Record<1>, Docking, {2, 2, 0}},
          {false, &UserA, Record<1>, 0, {1, 1, 0}},
          {false, &UserB, Record<1>, 0, {0, 0, 0}}}},
        {"an unknown user changes nothing",
         {{true, &UserA, Record<1>, Docking, {1, 1, 0}},
          {false, &UserB, Record<1>, 0, {1, 1, 0}},
          {false, &UserA, Record<2>, 0, {1, 1, 0}},
          {false, &UserA, Record<1>, 0, {0, 0, 0}},
          {false, &UserA, Record<1>, 0, {0, 0, 0}}}},
        {"callbacks with different kinds",
         {{true, &UserA, Record<1>, HookKind(hkDestroying), {0, 1, 0}},
          {true, &UserA, Record<2>, HookKind(hkMessageFetched), {0, 1, 1}},
          {true, &UserB, Record<3>, HookKind(hkPosChanged), {1, 1, 1}},
          {false, &UserA, Record<1>, 0, {1, 0, 1}},
          {false, &UserB, Record<3>, 0, {0, 0, 1}},
          {false, &UserA, Record<2>, 0, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            const Step& s = c.Steps[i];
            SCOPED_TRACE(i);
            if (s.Register)
                RegisterHookCallback(s.User, s.Callback, s.Kinds);
            else
                UnregisterHookCallback(s.User, s.Callback);
            // The state is read after every step and not just at the end, because a hook has to be
            // installed with its first use and removed with its last: Installed must equal a count
            // above 0 each time.
            THookState state = ThreadHookState();
            for (int h = 0; h < 3; ++h) {
                EXPECT_EQ(state.Counts[h], s.Counts[h]) << "hook " << h;
                EXPECT_EQ(state.Installed[h], s.Counts[h] > 0) << "hook " << h;
            }
        }
    }
}

TEST_F(TbrHooks, SentMessagesReachTheCallbackWhole)
{
    RegisterHookCallback(&UserA, Record<1>, Docking);
    // Above 4 GB: a handle or pointer cut to 32 bits would arrive broken.
    const WPARAM w = 0x123456789ull;
    const LPARAM l = static_cast<LPARAM>(0x7000000000042ll);
    // Cut to 32 bits, w would arrive as 0x23456789 and l as 0x42. The made-up values do no harm in
    // the window, since its procedure answers WM_ACTIVATE without reading them.
    Activate(w, l);
    ASSERT_EQ(CallsOf(1, hkActivate), 1);
    EXPECT_EQ(Calls[0].WParam, w);
    EXPECT_EQ(Calls[0].LParam, l);
    EXPECT_EQ(WindowActivations, 1);

    Calls.clear();
    // The window was created at 0, 0, so this is a real move. SWP_NOSIZE makes the two zeros for
    // the size count for nothing, and SWP_NOACTIVATE keeps activation out of it.
    SetWindowPos(Window, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(CallsOf(1, hkPosChanged), 1);
    EXPECT_EQ(Calls[0].Pos.hwnd, Window);
    EXPECT_EQ(Calls[0].Pos.x, 7);
    EXPECT_EQ(Calls[0].Pos.y, 9);

    HWND doomed = NewWindow(Window);
    // The new handle must be watched before the window is destroyed, because the callback runs
    // inside DestroyWindow. The filter goes back to the fixture's window straight afterwards.
    Watched = doomed;
    Calls.clear();
    DestroyWindow(doomed);
    Watched = Window;
    ASSERT_EQ(CallsOf(1, hkDestroying), 1);
    EXPECT_EQ(Calls[0].Wnd, doomed);
    // For hkDestroying the handle comes as Wnd, and both parameters are expected to be zero.
    EXPECT_EQ(Calls[0].WParam, 0u);
    EXPECT_EQ(Calls[0].LParam, 0);
    UnregisterHookCallback(&UserA, Record<1>);
}

TEST_F(TbrHooks, FetchedMessageIsReadable)
{
    RegisterHookCallback(&UserA, Record<1>, HookKind(hkMessageFetched));
    PostMessageA(Window, WM_APP + 5, 11, 22);
    MSG msg;
    // The same number as lower and upper bound lets no other posted message through. The hook runs
    // inside GetMessageA, before it returns; a result of 0 would mean WM_QUIT and -1 an error, so
    // both fail here.
    ASSERT_GT(GetMessageA(&msg, Window, WM_APP + 5, WM_APP + 5), 0);
    ASSERT_EQ(CallsOf(1, hkMessageFetched), 1);
    const Call& call = Calls[0];
    EXPECT_EQ(call.Wnd, nullptr);
    EXPECT_EQ(call.WParam, WPARAM(PM_REMOVE));
    EXPECT_EQ(call.Fetched.message, UINT(WM_APP + 5));
    EXPECT_EQ(call.Fetched.wParam, 11u);
    EXPECT_EQ(call.Fetched.lParam, 22);
    UnregisterHookCallback(&UserA, Record<1>);
}

TEST_F(TbrHooks, KindsOutsideTheEntrysSetAreNotCalled)
{
    // The entry keeps the kinds of its first registration; a later user's kinds only count
    // hooks.
    RegisterHookCallback(&UserA, Record<1>, HookKind(hkDestroying));
    // This raises the count of WH_CALLWNDPROC and so installs the hook, yet the entry of Record<1>
    // still holds hkDestroying alone. Record<2>, with an entry of its own for hkActivate, shows
    // that the hook really ran.
    RegisterHookCallback(&UserB, Record<1>, HookKind(hkActivate));
    RegisterHookCallback(&UserA, Record<2>, HookKind(hkActivate));
    EXPECT_TRUE(ThreadHookState().Installed[0]);
    Activate();
    SetWindowPos(Window, nullptr, 3, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(CallsOf(1, hkActivate), 0);
    EXPECT_EQ(CallsOf(2, hkActivate), 1);
    EXPECT_EQ(CallsOf(2, hkPosChanged), 0);
}

void Throwing(THookKind, HWND, WPARAM, LPARAM)
{
    throw std::runtime_error("from a callback");
}

TEST_F(TbrHooks, ThrowingCallbackLeavesTheNextCalled)
{
    // The exception has to end within the dispatch: Activate returns normally, the other callback
    // is still called, and the window still gets its message.
    RegisterHookCallback(&UserA, Throwing, Docking);
    RegisterHookCallback(&UserA, Record<2>, Docking);
    Activate();
    EXPECT_EQ(CallsOf(2, hkActivate), 1);
    EXPECT_EQ(WindowActivations, 1);
}

// Blocks the size of a hook entry or list, filled with addresses that crash when read as
// either: memory freed under a running dispatch is handed out again at once, so a dispatch
// that went on reading it would crash.
using TReused = std::array<uintptr_t, 3>;
// On x64 the upper bits of an address, from 47 to 63, must all be equal. Here they are not, so
// reading through this value is an access violation and cannot happen to hit mapped memory.
constexpr uintptr_t Wild = 0x7EAD000000000001; // no address at all
std::vector<std::unique_ptr<TReused>> Reused;

// Takes back the thread's last registrations, its own and the one after it, and then
// allocates as a program would.
void Leaving(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    NoteHookCall(10, Kind, Wnd, WParam, LParam);
    if (Kind == hkActivate && Wnd == Watched) {
        // With the other user gone first, the second call takes back the thread's last
        // registration, while the dispatch that called this function is still running.
        UnregisterHookCallback(&UserB, Record<2>);
        UnregisterHookCallback(&UserA, Leaving);
        // The test's reserve sets the number of blocks, 16. Filling up to the capacity never makes
        // the vector itself grow, so each allocation made here is a block of the wanted size.
        while (Reused.size() < Reused.capacity())
            Reused.push_back(std::make_unique<TReused>(TReused{Wild, Wild + 0x200, Wild}));
    }
}

// Counts the access violations of the process while it lives, also those that the system
// swallows around a hook procedure (which then ends where it was, unnoticed).
class FaultWatch
{
public:
    // The 1 puts the handler at the front of the chain, so it sees a fault before any frame can
    // swallow it. The count is static and starts again at 0 here, so only one watch can be in use
    // at a time.
    FaultWatch() : FHandler(AddVectoredExceptionHandler(1, Seen)) { Faults = 0; }
    ~FaultWatch() { RemoveVectoredExceptionHandler(FHandler); }
    FaultWatch(const FaultWatch&) = delete;
    FaultWatch& operator=(const FaultWatch&) = delete;
    static inline int Faults = 0;

private:
    static LONG CALLBACK Seen(EXCEPTION_POINTERS* Info)
    {
        if (Info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
            ++Faults;
        // Just counts: the search for a handler goes on as if this one were not there.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* FHandler;
};

TEST_F(TbrHooks, CallbackTakesBackTheLastRegistrations)
{
    Reused.reserve(16);
    RegisterHookCallback(&UserA, Leaving, Docking);
    RegisterHookCallback(&UserB, Record<2>, Docking);
    {
        // The inner scope ends the watch right after the dispatch, while the blocks in Reused
        // still occupy the memory they were given.
        FaultWatch watch;
        Activate();
        EXPECT_EQ(FaultWatch::Faults, 0);
    }
    Reused.clear();
    EXPECT_EQ(CallsOf(10, hkActivate), 1);
    // Leaving was registered first and is expected to be called first; by the time the walk gets
    // to Record<2>, that entry no longer has a user.
    EXPECT_EQ(CallsOf(2, hkActivate), 0) << "its last user had left";
    EXPECT_TRUE(NoHooks(ThreadHookState()));

    // A fresh start works.
    RegisterHookCallback(&UserB, Record<2>, Docking);
    Activate();
    EXPECT_EQ(CallsOf(2, hkActivate), 1);
    UnregisterHookCallback(&UserB, Record<2>);
}

// Registers a new callback while the entries are walked.
void Joining(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam)
{
    NoteHookCall(11, Kind, Wnd, WParam, LParam);
    // Runs at each activation, so from the second one on it repeats a pair that is already
    // registered, which must not count again.
    if (Kind == hkActivate && Wnd == Watched)
        RegisterHookCallback(&UserC, Record<4>, HookKind(hkActivate));
}

TEST_F(TbrHooks, CallbackRegistersANewOne)
{
    // Four entries fill the list's first room, so the fifth moves it.
    RegisterHookCallback(&UserA, Joining, Docking);
    RegisterHookCallback(&UserA, Record<1>, Docking);
    RegisterHookCallback(&UserA, Record<2>, Docking);
    RegisterHookCallback(&UserA, Record<3>, Docking);
    {
        FaultWatch watch;
        Activate();
        EXPECT_EQ(FaultWatch::Faults, 0);
    }
    EXPECT_EQ(CallsOf(11, hkActivate), 1);
    for (int who : {1, 2, 3})
        EXPECT_EQ(CallsOf(who, hkActivate), 1) << who;
    EXPECT_EQ(CallsOf(4, hkActivate), 1) << "the new one gets the message under way";
    // The four entries made by the test and the one added during the dispatch each use
    // WH_CALLWNDPROC once.
    EXPECT_EQ(ThreadHookState().Counts[0], 5);

    Calls.clear();
    Activate();
    EXPECT_EQ(CallsOf(4, hkActivate), 1) << "and the next";
    EXPECT_EQ(ThreadHookState().Counts[0], 5) << "registered once";
}

TEST_F(TbrHooks, AnotherThreadHasHooksOfItsOwn)
{
    RegisterHookCallback(&UserA, Record<1>, Docking);
    const THookState mainBefore = ThreadHookState();
    THookState inWorker{}, afterWorker{}, mainSeenByWorker{};
    // Static, because the callback is a lambda without captures and cannot reach the locals of the
    // test. They are set again below, since statics keep their values if the test is repeated in
    // one run.
    static HWND destroyedOnWorker;
    static DWORD calledOn;
    destroyedOnWorker = nullptr;
    calledOn = 0;
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        // Read before the worker registers anything: the main thread has a registration at this
        // moment, and the worker must still see zeros.
        mainSeenByWorker = ThreadHookState();
        THookCallback onWorker = [](THookKind Kind, HWND Wnd, WPARAM, LPARAM) {
            if (Kind == hkDestroying && Wnd == destroyedOnWorker)
                calledOn = GetCurrentThreadId();
        };
        RegisterHookCallback(&UserA, onWorker, Docking);
        inWorker = ThreadHookState();
        // The handle is stored before DestroyWindow runs, as the callback compares against it. The
        // worker makes the window itself because a window can be destroyed only by the thread that
        // created it.
        destroyedOnWorker = NewWindow(nullptr);
        DestroyWindow(destroyedOnWorker);
        UnregisterHookCallback(&UserA, onWorker);
        afterWorker = ThreadHookState();
    });
    // After the join the worker's results can be read without a lock, and the expectations run on
    // the main thread.
    worker.join();

    EXPECT_TRUE(NoHooks(mainSeenByWorker)) << "the main thread's hooks are not the worker's";
    EXPECT_EQ(inWorker.Counts[0], 1);
    EXPECT_EQ(inWorker.Counts[1], 1);
    EXPECT_TRUE(inWorker.Installed[0] && inWorker.Installed[1]);
    EXPECT_EQ(calledOn, workerId);
    EXPECT_TRUE(NoHooks(afterWorker));
    THookState mainAfter = ThreadHookState();
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(mainAfter.Counts[h], mainBefore.Counts[h]);
        EXPECT_EQ(mainAfter.Installed[h], mainBefore.Installed[h]);
    }
    UnregisterHookCallback(&UserA, Record<1>);
}

TEST_F(TbrHooks, StopRemovesEveryHookAndStartComesBack)
{
    RegisterHookCallback(&UserA, Record<1>, All);
    // Starts are counted. The test program holds one, this makes 2, the first stop leaves 1 and
    // changes nothing, and the second reaches 0 and removes the hooks.
    StartToolbarLibrary();
    StopToolbarLibrary(); // not the last stop: everything stays
    EXPECT_TRUE(ThreadHookState().Installed[2]);

    StopToolbarLibrary(); // the test program's own start ends here
    EXPECT_TRUE(NoHooks(ThreadHookState()));
    Activate();
    EXPECT_EQ(CallsOf(1, hkActivate), 0);

    // Gives the test program back the start that was ended above, so the library runs for the
    // tests that follow. The counts of 1 below show that nothing of the earlier registration was
    // left.
    StartToolbarLibrary();
    RegisterHookCallback(&UserA, Record<1>, All);
    THookState state = ThreadHookState();
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(state.Counts[h], 1);
        EXPECT_TRUE(state.Installed[h]);
    }
    Activate();
    EXPECT_EQ(CallsOf(1, hkActivate), 1);
    UnregisterHookCallback(&UserA, Record<1>);
}

} // namespace
