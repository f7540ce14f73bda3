#include "framework/ExtCtrls.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace helptest {

struct HelpCall
{
    WORD Command;
    ULONG_PTR Data;
    bool operator==(const HelpCall&) const = default;
};

struct HelpGuard
{
    ~HelpGuard() { Application->SetOnHelp(nullptr); }
};

// Without a handler a request ends quietly (there is no help file); with one, the handler sees
// each command as asked and its answer is the request's.
TEST(ApplicationHelp, RequestsReachOnHelpOnly)
{
    HelpGuard guard;
    EXPECT_FALSE(Application->HelpContext(12));
    EXPECT_FALSE(Application->HelpCommand(HELP_CONTEXTPOPUP, 12));

    std::vector<HelpCall> heard;
    bool take = true;
    Application->SetOnHelp([&](WORD Command, ULONG_PTR Data, bool&) {
        heard.push_back({Command, Data});
        return take;
    });
    EXPECT_TRUE(Application->HelpContext(12));
    EXPECT_TRUE(Application->HelpCommand(HELP_CONTEXTPOPUP, 34));
    take = false;
    EXPECT_FALSE(Application->HelpContext(56));
    EXPECT_EQ(heard, (std::vector<HelpCall>{{HELP_CONTEXT, 12}, {HELP_CONTEXTPOPUP, 34}, {HELP_CONTEXT, 56}}));
}

// The help button is the caption's only with a system menu, and comes and goes with the set.
TEST(FormBorderIcons, HelpButtonFollowsTheSet)
{
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 120);
    form.SetBorderIcons(biSystemMenu | biHelp);
    form.Show();
    EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    form.SetBorderIcons(biSystemMenu);
    EXPECT_FALSE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    form.SetBorderIcons(biHelp);
    EXPECT_FALSE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
}

// The active form follows the active window, and is none when a window not of a form is active.
TEST(ScreenActiveForm, FollowsTheActiveWindow)
{
    TForm first(nullptr), second(nullptr);
    first.SetBounds(10, 10, 200, 120);
    second.SetBounds(260, 10, 200, 120);
    first.Show();
    second.Show();
    SetActiveWindow(first.Handle());
    EXPECT_EQ(Screen->ActiveForm(), &first);
    SetActiveWindow(second.Handle());
    EXPECT_EQ(Screen->ActiveForm(), &second);
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 300, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    SetActiveWindow(plain);
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    DestroyWindow(plain);
}

} // namespace helptest

namespace hinttest {

// The tip of the control under a point: shown in a plain hint window in the info colours with the
// short hint (a trail byte "|" is no separator), hidden over a control without one and by
// CancelHint.
TEST(ApplicationHint, ActivateHintShowsTheShortHintOfTheControlUnderThePoint)
{
    TForm form(nullptr);
    form.SetBounds(40, 40, 300, 200);
    auto* tipped = new TPanel(&form);
    tipped->SetBounds(10, 10, 100, 60);
    tipped->SetParent(&form);
    tipped->SetHint("\x83\x7C\x83\x41|long"); // ポア
    tipped->SetShowHint(true);
    auto* plain = new TPanel(&form);
    plain->SetBounds(150, 10, 100, 60);
    plain->SetParent(&form);
    plain->SetHint("no tip");
    form.Show();
    harness::Settle(form.Handle());

    auto screenOf = [](TWinControl* C) {
        POINT p{20, 20};
        ClientToScreen(C->Handle(), &p);
        return p;
    };
    Application->ActivateHint(screenOf(tipped));
    HWND hint = Application->HintWindow();
    ASSERT_NE(hint, nullptr);
    char text[64];
    GetWindowTextA(hint, text, sizeof text);
    EXPECT_STREQ(text, "\x83\x7C\x83\x41");
    harness::Settle(hint);
    RECT r;
    GetWindowRect(hint, &r);
    auto shot = harness::CaptureScreen(r);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Pixel(r.right - r.left - 3, 2), harness::Rgb(clInfoBk));

    Application->ActivateHint(screenOf(plain));
    EXPECT_EQ(Application->HintWindow(), nullptr);
    Application->ActivateHint(screenOf(tipped));
    EXPECT_NE(Application->HintWindow(), nullptr);
    Application->CancelHint();
    EXPECT_EQ(Application->HintWindow(), nullptr);
}

} // namespace hinttest
