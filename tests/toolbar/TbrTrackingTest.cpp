// Tracking in popup menus: keys on a chain opened from a popup root, accelerators, the mouse on
// menu lines, and the open and close timers.
#include "TbrViewHost.h"

#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

namespace tbrtracking_test {

using tbrview::OpenAt;
using tbrview::PopupWindowCount;
using tbrview::TViewHost;

// A context menu: 新規, 開く, 最近 (a submenu of two), a disabled 印刷, ヘルプ (help context 77).
struct TMenu
{
    // The items on root become viewers 0 to 4 in the order they are added here: recent is 2 and
    // the disabled print is 3. The tests rely on these indices, so a new line shifts them. The two
    // children of recent appear only in its submenu.
    TMenu()
    {
        add("新規(&N)");
        open = add("開く(&O)");
        recent = add("最近(&R)", &root, DefaultItemStyle | isHasSubmenu);
        // The context is set on the submenu's owner and not on the items inside it, so F1 pressed
        // in the submenu has to climb one level to find 77.
        recent->SetHelpContext(77);
        first = add("一.txt", recent);
        add("二.txt", recent);
        print = add("印刷(&P)");
        print->SetEnabled(false);
        add("ヘルプ(&H)");
        // Opened after root is filled, so that the popup shows all five lines.
        popup = OpenAt(&root, POINT{300, 200});
        view = popup->View();
    }
    TTbrCustomItem* add(const char* Caption, TTbrCustomItem* Parent = nullptr, TTbrItemStyle Style = DefaultItemStyle)
    {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption(Caption);
        item->SetItemStyle(Style);
        (Parent ? Parent : &root)->Add(item);
        return item;
    }
    TTbrItemViewer* selected(TTbrView* View) const { return View->Selected(); }
    // Key is a local copy that ViewKeyDown can change: a return of 0 means the key was handled,
    // and the unchanged key code means it was not.
    WORD press(TTbrView* View, WORD Key, TShiftState Shift = 0)
    {
        View->ViewKeyDown(Key, Shift);
        return Key;
    }
    // Declared before popup, and members are destroyed in reverse order, so the popup closes while
    // the items it shows still exist.
    TTbrCustomItem root{nullptr};
    TTbrCustomItem *open, *recent, *first, *print;
    std::unique_ptr<TTbrPopupWindow> popup;
    // Belongs to popup and must not be used once popup is reset.
    TTbrView* view;
};

TEST(TbrTrackingKeys, MovingOpeningAndClosing)
{
    TMenu m;
    TTbrView* v = m.view;
    // Nothing is selected yet, so the first TAB lands on viewer 0 and does not step past it.
    EXPECT_EQ(m.press(v, VK_TAB), 0);
    EXPECT_EQ(v->Selected(), v->Viewers(0));
    m.press(v, VK_TAB, ssShift);
    EXPECT_EQ(v->Selected(), v->Viewers(4)) << "Shift+TAB wraps to the last";
    m.press(v, VK_TAB);
    EXPECT_EQ(v->Selected(), v->Viewers(0)) << "TAB wraps to the first";
    m.press(v, VK_END);
    EXPECT_EQ(v->Selected(), v->Viewers(4));
    m.press(v, VK_HOME);
    EXPECT_EQ(v->Selected(), v->Viewers(0));
    // From viewer 0 two steps lead to viewer 2, which is recent. The UP and DOWN that follow end
    // there again, as RIGHT needs the submenu's line selected.
    m.press(v, VK_DOWN);
    m.press(v, VK_DOWN);
    EXPECT_EQ(v->Selected()->Item(), m.recent);
    m.press(v, VK_UP);
    EXPECT_EQ(v->Selected()->Item(), m.open);
    m.press(v, VK_DOWN);

    // RIGHT opens the submenu with its first item selected; LEFT closes it again.
    EXPECT_EQ(m.press(v, VK_RIGHT), 0);
    TTbrView* sub = v->OpenViewerView();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Selected()->Item(), m.first);
    EXPECT_EQ(m.press(sub, VK_LEFT), 0);
    EXPECT_EQ(v->OpenViewerView(), nullptr);
    // The submenu's window is really gone and not just hidden, since hidden windows count too. The
    // old sub is therefore stale and is fetched again after the next RIGHT.
    EXPECT_EQ(PopupWindowCount(), 1);
    // LEFT in the root popup: nothing to go back to, and the key stays unhandled.
    EXPECT_EQ(m.press(v, VK_LEFT), VK_LEFT);
    EXPECT_FALSE(v->ModalEndPending());

    // ESC goes back one level; F1 finds the nearest help context up the chain.
    m.press(v, VK_RIGHT);
    sub = v->OpenViewerView();
    ASSERT_NE(sub, nullptr);
    // The key goes to the submenu's view, but the resulting action is read from the root popup's
    // view.
    m.press(sub, VK_F1);
    EXPECT_EQ(v->DoneActionData().Kind, tbdaHelpContext);
    EXPECT_EQ(v->DoneActionData().Value, 77);
    EXPECT_EQ(m.press(sub, VK_ESCAPE), 0);
    EXPECT_EQ(v->OpenViewerView(), nullptr);
}

TEST(TbrTrackingKeys, EscapeAndEnterEndTheLoop)
{
    {
        // Each key gets a menu of its own, so the action left by the first cannot pass for the
        // result of the second.
        TMenu m;
        m.press(m.view, VK_ESCAPE);
        EXPECT_EQ(m.view->DoneActionData().Kind, tbdaCancel);
    }
    {
        TMenu m;
        m.view->SelectViewer(m.view->Find(m.open));
        m.press(m.view, VK_RETURN);
        EXPECT_EQ(m.view->DoneActionData().Kind, tbdaClickItem);
        EXPECT_EQ(m.view->DoneActionData().ClickItem, m.open);
        EXPECT_EQ(m.view->DoneActionData().Value, 1) << "from a popup";
    }
}

TEST(TbrTrackingAccel, Table)
{
    struct Case
    {
        const char* Name;
        std::vector<const char*> Captions;
        std::vector<bool> Enabled;
        // The index of the viewer the search continues from, or -1 to start at the top. In "two,
        // the second" it is 0, so &Format is passed over and &Find at 1 is found.
        int Start;
        char Key;
        bool RequirePrimary;
        // An index, or -1 for no match; IsOnly is then not checked.
        int Found;
        bool IsOnly;
    };
    // The disabled row still expects index 1: the search reports a disabled match and leaves it to
    // the caller to ignore it. In the last row the key is only the lead byte of 表 in Shift_JIS,
    // and half a character must not match.
    const Case cases[] = {
        {"the only one", {"&File", "Edit"}, {true, true}, -1, 'F', false, 0, true},
        {"two, the first", {"&Format", "&Find"}, {true, true}, -1, 'f', false, 0, false},
        {"two, the second", {"&Format", "&Find"}, {true, true}, 0, 'f', false, 1, false},
        {"first character", {"Options", "&Help"}, {true, true}, -1, 'o', false, 0, true},
        {"first character, primary asked", {"Options", "&Help"}, {true, true}, -1, 'o', true, -1, false},
        {"never a space", {" Space", "&Help"}, {true, true}, -1, ' ', false, -1, false},
        {"a disabled match", {"&Go", "&Tools"}, {true, false}, -1, 't', false, 1, true},
        {"case ignored", {"&x-ray", "&Help"}, {true, true}, -1, 'X', false, 0, true},
        {"double-byte first character", {"表示", "&Help"}, {true, true}, -1, '\x95', false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewHost host(false);
        // Captions and Enabled are read in parallel, so a row must give both the same length.
        for (size_t i = 0; i < c.Captions.size(); ++i)
            host.Add(c.Captions[i])->SetEnabled(c.Enabled[i]);
        // Starts as the opposite of the expected answer, so a call that never writes it fails the
        // row.
        bool only = !c.IsOnly;
        TTbrItemViewer* start = c.Start < 0 ? nullptr : host.View->Viewers(c.Start);
        TTbrItemViewer* found = host.View->NextViewerByAccel(start, c.Key, c.RequirePrimary, only);
        EXPECT_EQ(found, c.Found < 0 ? nullptr : host.View->Viewers(c.Found));
        if (found)
            EXPECT_EQ(only, c.IsOnly);
    }
    // FirstSelectableViewer skips isSkipWhenFirst, and takes the first found when all are.
    TViewHost host(false);
    TTbrCustomItem* a = host.Add("A", nullptr, DefaultItemStyle | isSkipWhenFirst);
    TTbrCustomItem* b = host.Add("B");
    EXPECT_EQ(host.View->FirstSelectableViewer()->Item(), b);
    b->SetItemStyle(DefaultItemStyle | isSkipWhenFirst);
    EXPECT_EQ(host.View->FirstSelectableViewer()->Item(), a);
}

TEST(TbrTrackingMouse, MenuLines)
{
    TMenu m;
    TTbrView* v = m.view;
    // The real cursor and the point passed in are kept the same, so the view gets one answer
    // whichever of them it consults.
    auto hover = [&](TTbrItemViewer* Viewer) {
        POINT p = tbrview::ScreenCentre(Viewer);
        harness::MoveCursor(p.x, p.y);
        v->UpdateSelection(&p, true);
        return p;
    };
    // A press on a line does nothing; the release is the click.
    TTbrItemViewer* open = v->Find(m.open);
    hover(open);
    ASSERT_EQ(v->Selected(), open);
    EXPECT_TRUE(v->MouseOverSelected());
    bool onMenu = false;
    open->ViewerMouseDown(ssLeft, 5, 5, onMenu);
    EXPECT_FALSE(v->ModalEndPending());
    open->ViewerMouseUp(5, 5, onMenu);
    EXPECT_EQ(v->DoneActionData().Kind, tbdaClickItem);
    EXPECT_EQ(v->DoneActionData().ClickItem, m.open);
}

TEST(TbrTrackingMouse, DisabledLineAndSplitPart)
{
    TMenu m;
    TTbrView* v = m.view;
    TTbrItemViewer* print = v->Find(m.print);
    POINT p = tbrview::ScreenCentre(print);
    harness::MoveCursor(p.x, p.y);
    v->UpdateSelection(&p, true);
    bool onMenu = false;
    // The mouse points are relative to the viewer and not to the screen, unlike p above.
    print->ViewerMouseDown(ssLeft, 5, 5, onMenu);
    print->ViewerMouseUp(5, 5, onMenu);
    EXPECT_FALSE(v->ModalEndPending()) << "a disabled line is ignored";

    // A split item: its drop-down part opens the popup.
    m.recent->SetItemStyle(DefaultItemStyle | isHasSubmenu | isSplitButton);
    TTbrItemViewer* split = v->Find(m.recent);
    v->SelectViewer(split);
    const int width = split->BoundsRect().right - split->BoundsRect().left;
    // Three pixels inside the right edge, which lies in the drop-down part. Here the press alone
    // opens the popup, while a plain line waits for the release.
    split->ViewerMouseDown(ssLeft, width - 3, 5, onMenu);
    EXPECT_NE(v->OpenViewerView(), nullptr);
}

TEST(TbrTrackingTimers, OpenAndCloseAfterTheDelay)
{
    // Asked for and not fixed, so the waits below follow the delay in use. With 400 ms the checks
    // come after about 200 and 550 ms; the extra 150 leaves room for a late timer.
    const int delay = MenuShowDelayMs();
    TMenu m;
    TTbrView* v = m.view;
    auto hover = [&](TTbrCustomItem* Item) {
        POINT p = tbrview::ScreenCentre(v->Find(Item));
        harness::MoveCursor(p.x, p.y);
        v->UpdateSelection(&p, true);
    };
    hover(m.recent);
    // ActiveTimers is a set of bits: 1 is the timer that opens a submenu, 2 the one that closes
    // it.
    EXPECT_TRUE(v->ActiveTimers() & 1);
    tbrview::PumpMenuTimers(delay / 2);
    EXPECT_EQ(v->OpenViewerView(), nullptr) << "not before the delay";
    tbrview::PumpMenuTimers(delay / 2 + 150);
    EXPECT_NE(v->OpenViewerView(), nullptr) << "after it";

    // Leaving the line starts the close timer, and the submenu stays until it runs out, so a short
    // slip of the mouse does not close it.
    hover(m.open);
    EXPECT_TRUE(v->ActiveTimers() & 2);
    EXPECT_NE(v->OpenViewerView(), nullptr) << "not at once";
    tbrview::PumpMenuTimers(delay / 2);
    EXPECT_NE(v->OpenViewerView(), nullptr);
    tbrview::PumpMenuTimers(delay / 2 + 150);
    EXPECT_EQ(v->OpenViewerView(), nullptr) << "closed after the delay";
}

TEST(TbrTrackingTimers, NothingOutlivesTheWindow)
{
    for (bool destroyFromOutside : {false, true}) {
        SCOPED_TRACE(destroyFromOutside);
        TMenu m;
        TTbrView* v = m.view;
        POINT p = tbrview::ScreenCentre(v->Find(m.recent));
        harness::MoveCursor(p.x, p.y);
        v->UpdateSelection(&p, true);
        // Without a running timer at this point the rest of the test would prove nothing.
        ASSERT_TRUE(v->ActiveTimers() & 1);
        if (destroyFromOutside) {
            // Only the window goes; the popup object and its view live on until m ends, so v can
            // still be asked about its timers. After the reset in the other branch v is dangling
            // and must not be touched.
            DestroyWindow(m.popup->Handle());
            EXPECT_EQ(v->ActiveTimers(), 0);
        } else
            m.popup.reset();
        // Pumps past the delay, so a timer left running would have expired before the windows are
        // counted.
        tbrview::PumpMenuTimers(MenuShowDelayMs() + 150);
        EXPECT_EQ(PopupWindowCount(), 0);
    }
}

} // namespace tbrtracking_test
