/*
 * Drives the application's message queue, timers, exception routing and initialization steps
 * through the Windows message system. The tests post messages or arm timers, pump the queue on
 * their own thread, then compare what the callbacks recorded. They share the one global
 * Application, so a test that replaces its OnException saves the old handler and puts it back. An
 * exception thrown in a callback is followed to OnException or, when that handler throws too, to a
 * message box, which a helper thread must answer because the box holds up the pumping thread.
 */
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Pumps the queue until Done() or the round limit; never measures time.
template <typename Pred>
void PumpUntil(Pred Done, int Rounds = 300)
{
    // Done is asked before each round, so a condition already met pumps nothing. Running out of
    // rounds is silent: callers must check their condition again afterwards.
    for (int i = 0; i < Rounds && !Done(); ++i) {
        Application->ProcessMessages();
        // The pause lets timers fall due; without it all 300 rounds could pass before a 1 ms timer
        // fires.
        Sleep(5);
    }
}

// Sets Application's OnException for one test and restores the old handler afterwards.
class TExceptionCatcher
{
public:
    TExceptionCatcher() : FSaved(Application->OnException())
    {
        // The handler holds this, so it must not stay installed longer than the catcher lives; the
        // destructor takes it out. Nested catchers have to end in reverse order, or an outer one's
        // handler would come back after its end.
        Application->SetOnException([this](TObject* sender, const Exception& e) {
            Messages.push_back(e.ClassName() + ": " + e.Message());
            Senders.push_back(sender);
        });
    }
    ~TExceptionCatcher() { Application->SetOnException(FSaved); }
    std::vector<std::string> Messages;
    std::vector<TObject*> Senders;

private:
    TExceptionEvent FSaved;
};

} // namespace

TEST(Application, ProcessMessagesDispatchesPostedMessage)
{
    std::vector<UINT> seen;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER + 5)
            seen.push_back(static_cast<UINT>(m.WParam));
    });
    // Posting only queues: the window sees nothing until the pump runs. One ProcessMessages call
    // has to deliver both, in posting order.
    PostMessageA(wnd, WM_USER + 5, 11, 0);
    PostMessageA(wnd, WM_USER + 5, 12, 0);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<UINT>{11, 12}));
    DeallocateHWnd(wnd);
}

TEST(Application, ExceptionInWindowMethodReachesOnException)
{
    TExceptionCatcher catcher;
    HWND wnd = AllocateHWnd([](TMessage& m) {
        if (m.Msg == WM_USER + 6)
            throw EConvertError("bad value");
    });
    PostMessageA(wnd, WM_USER + 6, 0, 0);
    EXPECT_NO_THROW(Application->ProcessMessages());
    EXPECT_EQ(catcher.Messages, (std::vector<std::string>{"EConvertError: bad value"}));
    DeallocateHWnd(wnd);
}

TEST(Timer, ExceptionInTickReachesOnException)
{
    TExceptionCatcher catcher;
    TTimer timer(nullptr);
    timer.SetInterval(1);
    timer.SetOnTimer([&](TObject*) {
        // Stopping the timer before the throw keeps a second tick from adding another message; the
        // test expects exactly one.
        timer.SetEnabled(false);
        throw EListError("tick failed");
    });
    EXPECT_NO_THROW(PumpUntil([&] { return !catcher.Messages.empty(); }));
    // ASSERT ends the test here if nothing arrived, since Senders[0] would then read an empty
    // vector.
    ASSERT_EQ(catcher.Messages, (std::vector<std::string>{"EListError: tick failed"}));
    EXPECT_EQ(catcher.Senders[0], &timer);
}

TEST(Timer, FreedInsideItsOwnTickTicksNoMore)
{
    TExceptionCatcher catcher;
    int ticks = 0;
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(1);
    timer->SetOnTimer([&](TObject* sender) {
        // Counting comes before the delete, so the handler does nothing more once its timer is
        // gone.
        ++ticks;
        delete static_cast<TTimer*>(sender);
    });
    PumpUntil([&] { return ticks > 0; });
    ASSERT_EQ(ticks, 1);
    // A second timer that keeps ticking proves the queue is still being pumped.
    int others = 0;
    TTimer witness(nullptr);
    witness.SetInterval(1);
    witness.SetOnTimer([&](TObject*) { ++others; });
    PumpUntil([&] { return others >= 3; });
    EXPECT_GE(others, 3);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(catcher.Messages.empty());
}

TEST(Timer, DisabledTimerDoesNotTick)
{
    int disabledTicks = 0, enabledTicks = 0;
    // Declared after the counters, the owner is destroyed before the variables that the tick
    // handlers write to.
    TComponent owner(nullptr);
    auto* disabled = new TTimer(&owner);
    disabled->SetInterval(1);
    disabled->SetEnabled(false);
    disabled->SetOnTimer([&](TObject*) { ++disabledTicks; });
    auto* enabled = new TTimer(&owner);
    enabled->SetInterval(1);
    enabled->SetOnTimer([&](TObject*) { ++enabledTicks; });
    // The enabled timer serves as the clock: with the same interval, its three ticks show that the
    // disabled one had time to tick as well.
    PumpUntil([&] { return enabledTicks >= 3; });
    EXPECT_GE(enabledTicks, 3);
    EXPECT_EQ(disabledTicks, 0);

    // Disabling a running timer stops it.
    enabled->SetEnabled(false);
    // A tick queued before the timer was disabled may still be waiting; pumping it out first makes
    // the count taken next final.
    Application->ProcessMessages();
    int before = enabledTicks;
    disabled->SetEnabled(true);
    PumpUntil([&] { return disabledTicks >= 2; });
    EXPECT_GE(disabledTicks, 2);
    EXPECT_EQ(enabledTicks, before);
}

namespace {

// Answers, from another thread, every message box that the test's thread shows, and keeps
// the texts the boxes showed.
class TMessageBoxAnswerer
{
public:
    // Create the answerer on the thread that will show the boxes, because only that thread's
    // windows are searched.
    TMessageBoxAnswerer() : FOwner(GetCurrentThreadId()), FThread([this] { Run(); }) {}
    ~TMessageBoxAnswerer()
    {
        // The flag must be set before the join, or Run would loop on and the join would never
        // return.
        FStop = true;
        FThread.join();
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FTexts;
    }

private:
    void Run()
    {
        while (!FStop) {
            EnumThreadWindows(FOwner, Visit, reinterpret_cast<LPARAM>(this));
            Sleep(10);
        }
    }
    static BOOL CALLBACK Visit(HWND Wnd, LPARAM Self)
    {
        auto* self = reinterpret_cast<TMessageBoxAnswerer*>(Self);
        char cls[16] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        // "#32770" is the system's window class for dialogs, message boxes included. FAnswered
        // keeps a box from being recorded again on the next round while its answer is still
        // queued; only the helper thread uses that set, so it needs no lock.
        if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(Wnd) || self->FAnswered.count(Wnd))
            return TRUE;
        std::string text;
        EnumChildWindows(Wnd, CollectStatic, reinterpret_cast<LPARAM>(&text));
        {
            std::lock_guard<std::mutex> guard(self->FLock);
            self->FTexts.push_back(text);
        }
        self->FAnswered.insert(Wnd);
        // The text is stored before this answer closes the box. Posting, unlike sending, does not
        // make the helper wait for the other thread.
        PostMessageA(Wnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    static BOOL CALLBACK CollectStatic(HWND Wnd, LPARAM Text)
    {
        char cls[16] = {}, buffer[512] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        // A box's icon is a Static too, but has no text, so its length of 0 leaves it out.
        if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(Wnd, buffer, sizeof buffer) > 0)
            *reinterpret_cast<std::string*>(Text) += buffer;
        return TRUE;
    }

    DWORD FOwner;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::vector<std::string> FTexts;
    std::set<HWND> FAnswered;
    // Members are built in declaration order, so the thread must stay last: Run uses all the
    // others as soon as it starts.
    std::thread FThread;
};

const UINT WM_THROW = WM_USER + 7;

class TThrowingForm : public TForm
{
public:
    using TForm::TForm;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_THROW)
            throw EConvertError("bad value");
        TForm::WndProc(Message);
    }
};

// A way for an exception to reach the application from a callback of the system.
struct TBoundaryCase
{
    const char* Name;
    // Makes something whose callback throws EConvertError("bad value") once the queue is
    // pumped; the returned object is freed after the pump.
    std::function<std::shared_ptr<void>()> Arm;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TBoundaryCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

const TBoundaryCase kBoundaryCases[] = {
    {"UtilityWindow",
     [] {
         HWND wnd = AllocateHWnd([](TMessage& m) {
             if (m.Msg == WM_THROW)
                 throw EConvertError("bad value");
         });
         PostMessageA(wnd, WM_THROW, 0, 0);
         // A window handle is not a heap object, so it needs its own deleter. In the other cases
         // the pointer converted to void keeps the deleter of its real type.
         return std::shared_ptr<void>(wnd, [](HWND w) { DeallocateHWnd(w); });
     }},
    {"ControlWindow",
     [] {
         auto form = std::make_shared<TThrowingForm>(nullptr);
         PostMessageA(form->Handle(), WM_THROW, 0, 0);
         return std::shared_ptr<void>(form);
     }},
    {"Timer",
     [] {
         auto timer = std::make_shared<TTimer>(nullptr);
         timer->SetInterval(1);
         timer->SetOnTimer([](TObject* sender) {
             // Disabled first, so that one arming gives one exception.
             static_cast<TTimer*>(sender)->SetEnabled(false);
             throw EConvertError("bad value");
         });
         return std::shared_ptr<void>(timer);
     }},
};

class ThrowingExceptionHandler : public testing::TestWithParam<TBoundaryCase>
{
};

} // namespace

// The handler of last resort fails too: its failure is shown, and nothing crosses the system's
// callback into the pump (where it would end the program).
TEST_P(ThrowingExceptionHandler, IsReportedAndStaysInsideTheCallback)
{
    TExceptionEvent saved = Application->OnException();
    std::vector<std::string> seen;
    Application->SetOnException([&](TObject*, const Exception& e) {
        seen.push_back(e.Message());
        throw EListError("handler failed");
    });
    // Has to run before the pump starts: the box appears inside ProcessMessages, which cannot
    // return until somebody answers.
    TMessageBoxAnswerer answerer;
    {
        std::shared_ptr<void> armed = GetParam().Arm();
        // Both conditions are needed, because the handler fills seen before its own failure is
        // shown in a box.
        EXPECT_NO_THROW(PumpUntil([&] { return !seen.empty() && !answerer.Texts().empty(); }));
    }
    Application->SetOnException(saved);
    EXPECT_EQ(seen, (std::vector<std::string>{"bad value"}));
    // The box shows the handler's exception, not the first one, and adds a full stop: "handler
    // failed" becomes "handler failed."
    EXPECT_EQ(answerer.Texts(), (std::vector<std::string>{"handler failed."}));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ThrowingExceptionHandler, testing::ValuesIn(kBoundaryCases),
                         [](const testing::TestParamInfo<TBoundaryCase>& Info) { return Info.param.Name; });

// The silent abort unwinds to the boundary like any exception, and nobody is shown it: neither
// OnException nor the message box of an application without one.
TEST(Application, AbortIsNeverShown)
{
    int calls = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER + 9) {
            ++calls;
            Abort();
        }
    });
    {
        TExceptionCatcher catcher;
        PostMessageA(wnd, WM_USER + 9, 0, 0);
        EXPECT_NO_THROW(Application->ProcessMessages());
        EXPECT_TRUE(catcher.Messages.empty());
    }
    TExceptionEvent saved = Application->OnException();
    Application->SetOnException(nullptr);
    // Should a box appear after all, it is answered and recorded, so the test fails instead of
    // hanging.
    TMessageBoxAnswerer answerer;
    PostMessageA(wnd, WM_USER + 9, 0, 0);
    EXPECT_NO_THROW(Application->ProcessMessages());
    Application->SetOnException(saved);
    EXPECT_TRUE(answerer.Texts().empty());
    // Two calls prove that both aborts really were raised; otherwise the empty lists would mean
    // nothing.
    EXPECT_EQ(calls, 2);
    DeallocateHWnd(wnd);
    try {
        Abort();
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "EAbort");
    }
}

// The steps units add before the program initializes: each runs once, in the order added,
// also one that a step adds, and one added after an Initialize runs at the next.
TEST(Application, InitializeRunsEachAddedStepOnceInOrder)
{
    std::vector<std::string> ran;
    Application->AddInitializationStep([&] { ran.push_back("first"); });
    // This step adds another while Initialize is running the steps, so the list may grow during
    // the run and the newcomer still belongs to the same Initialize.
    Application->AddInitializationStep([&] {
        ran.push_back("second");
        Application->AddInitializationStep([&] { ran.push_back("added by second"); });
    });
    Application->Initialize();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "added by second"}));

    Application->Initialize();
    EXPECT_EQ(ran.size(), 3u);

    Application->AddInitializationStep([&] { ran.push_back("late"); });
    Application->Initialize();
    Application->Initialize();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "added by second", "late"}));
}
