// Windowed controls that change parents keep their windows; Showing follows the parent chain
// with CM_SHOWINGCHANGED; CM_VISIBLECHANGED; OnContextPopup comes before the context menu.
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace showing_test {

// Counts the notifications a panel receives.
class TCountingPanel : public TPanel
{
public:
    using TPanel::TPanel;
    // Entries keep the order in which the messages arrive, so a test can compare the whole
    // sequence.
    std::vector<std::string> Seen;

protected:
    void WndProc(TMessage& Message) override
    {
        // Showing() is read before the inherited handler runs, so the entry records the state the
        // control already has when the message reaches it.
        if (Message.Msg == CM_SHOWINGCHANGED)
            Seen.push_back(Showing() ? "showing" : "hidden");
        if (Message.Msg == CM_VISIBLECHANGED)
            Seen.push_back(Message.WParam ? "visible" : "invisible");
        TPanel::WndProc(Message);
    }
};

TEST(Reparenting, ControlKeepsItsWindowAndItsChildrenTheirs)
{
    std::unique_ptr<TPanel> a = std::make_unique<TPanel>(nullptr), b = std::make_unique<TPanel>(nullptr);
    for (TPanel* p : {a.get(), b.get()}) {
        p->SetParent(harness::HostForm());
        p->SetBounds(p == a.get() ? 0 : 200, 0, 180, 150);
    }
    // It has no owner, so the test deletes it by hand. The inner panel is owned by it and goes
    // with it.
    auto* moving = new TPanel(nullptr);
    auto* inner = new TPanel(moving);
    inner->SetParent(moving);
    moving->SetParent(a.get());
    // The handles are taken before the first move, so that a window created anew would show up as
    // a different value.
    HWND wnd = moving->Handle(), innerWnd = inner->Handle();
    ASSERT_TRUE(IsWindow(wnd));

    moving->SetParent(b.get());
    EXPECT_EQ(moving->Handle(), wnd);
    EXPECT_EQ(inner->Handle(), innerWnd);
    EXPECT_EQ(GetParent(wnd), b->Handle());
    EXPECT_EQ(GetParent(innerWnd), wnd);

    // Without a parent the window waits, hidden from the screen, and comes back.
    moving->SetParent(nullptr);
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_FALSE(moving->Showing());
    moving->SetParent(a.get());
    EXPECT_EQ(moving->Handle(), wnd);
    EXPECT_EQ(GetParent(wnd), a->Handle());
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_TRUE(moving->Showing());

    // A control that is freed loses its window.
    delete moving;
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(IsWindow(innerWnd));
}

TEST(Reparenting, ShowingFollowsTheParentChain)
{
    std::unique_ptr<TPanel> outer = std::make_unique<TPanel>(nullptr);
    outer->SetParent(harness::HostForm());
    outer->SetBounds(0, 0, 200, 150);
    auto* panel = new TCountingPanel(outer.get());
    panel->SetParent(outer.get());
    panel->HandleNeeded();
    EXPECT_TRUE(panel->Showing());
    // Whatever creating the window reported is dropped, so the list starts with the first Hide().
    panel->Seen.clear();

    outer->Hide();
    EXPECT_FALSE(panel->Showing());
    // Visible is the panel's own setting, which a hidden parent leaves alone.
    EXPECT_TRUE(panel->Visible());
    outer->Show();
    EXPECT_TRUE(panel->Showing());
    panel->Hide();
    panel->Show();
    // Hiding and showing the outer panel adds just "hidden" and "showing". The panel's own Hide()
    // adds "invisible" before "hidden", and its Show() adds "visible" before "showing".
    EXPECT_EQ(panel->Seen, (std::vector<std::string>{"hidden", "showing", "invisible", "hidden", "visible", "showing"}));
}

TEST(Reparenting, ContextPopupComesBeforeTheMenuAndCanTakeItsPlace)
{
    std::unique_ptr<TPanel> panel = std::make_unique<TPanel>(nullptr);
    panel->SetParent(harness::HostForm());
    panel->SetBounds(0, 0, 200, 150);
    auto* menu = new TPopupMenu(panel.get());
    auto* item = new TMenuItem(menu);
    item->SetCaption("item");
    menu->Items()->Add(item);
    panel->SetPopupMenu(menu);
    HWND wnd = panel->Handle();
    harness::Pump();

    std::vector<POINT> asked;
    // The handler reads this by reference, so the same handler first takes the menu's place and
    // later declines.
    bool handle = true;
    panel->SetOnContextPopup([&](TObject*, POINT At, bool& Handled) {
        asked.push_back(At);
        Handled = handle;
    });
    POINT at{30, 20};
    // WM_CONTEXTMENU carries screen coordinates, while the handler must get client ones: (30, 20)
    // goes out converted and has to come back as (30, 20).
    ClientToScreen(wnd, &at);
    EXPECT_FALSE(harness::OpensMenu([&] { SendMessageA(wnd, WM_CONTEXTMENU, (WPARAM)wnd, MAKELPARAM(at.x, at.y)); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 30);
    EXPECT_EQ(asked[0].y, 20);

    handle = false;
    // Windows sends -1 as the position when the menu is asked for from the keyboard. It is no
    // point on the screen and must reach the handler unconverted.
    EXPECT_TRUE(harness::OpensMenu([&] { SendMessageA(wnd, WM_CONTEXTMENU, (WPARAM)wnd, -1); }));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].x, -1) << "from the keyboard";
}

} // namespace showing_test
