#include "framework/ExtCtrls.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

namespace {

// Pumps the queue until Done() or the round limit; never measures time.
template <typename Pred>
void PumpUntil(Pred Done, int Rounds = 300)
{
    for (int i = 0; i < Rounds && !Done(); ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
}

// Sets Application's OnException for one test and restores the old handler afterwards.
class TExceptionCatcher
{
public:
    TExceptionCatcher() : FSaved(Application->OnException())
    {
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
        timer.SetEnabled(false);
        throw EListError("tick failed");
    });
    EXPECT_NO_THROW(PumpUntil([&] { return !catcher.Messages.empty(); }));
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
    TComponent owner(nullptr);
    auto* disabled = new TTimer(&owner);
    disabled->SetInterval(1);
    disabled->SetEnabled(false);
    disabled->SetOnTimer([&](TObject*) { ++disabledTicks; });
    auto* enabled = new TTimer(&owner);
    enabled->SetInterval(1);
    enabled->SetOnTimer([&](TObject*) { ++enabledTicks; });
    PumpUntil([&] { return enabledTicks >= 3; });
    EXPECT_GE(enabledTicks, 3);
    EXPECT_EQ(disabledTicks, 0);

    // Disabling a running timer stops it.
    enabled->SetEnabled(false);
    Application->ProcessMessages();
    int before = enabledTicks;
    disabled->SetEnabled(true);
    PumpUntil([&] { return disabledTicks >= 2; });
    EXPECT_GE(disabledTicks, 2);
    EXPECT_EQ(enabledTicks, before);
}
