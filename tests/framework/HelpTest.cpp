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
