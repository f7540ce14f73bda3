// Popup windows: placement (on records, without a window), popups at the screen's edges and
// taller than the work area, opening, the window events, and deleting an item whose submenu
// is open.
#include "TbrViewHost.h"
#include "TempParameter.h"

#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

namespace tbrpopup_test {

using harness::Rgb;
using tbrtest::TempParameter;
using tbrview::OpenAt;
using tbrview::PopupWindowCount;
using tbrview::TViewHost;

// Checks popups in two ways. The placement table feeds records straight to PlacePopup, while the
// other tests open real windows and compare their rectangles, pixels, events and counts. Those
// tests share one path: build items, lay out a host or call OpenAt, select a viewer, then call
// ShowChildPopup, which opens the popup of the selected viewer, so selection has to come first. A
// submenu is reached through OpenViewerView or OpenViewerWindow of the view above it. Popups are
// closed by HideChildPopups or by the end of the scope that holds them, and several tests then
// count what is left.
enum TParentKind { pkNone, pkHorizontal, pkVertical };

TEST(TbrPopupPlace, Table)
{
    // Two laid-out bars serve as parents, since the expected placement differs between a
    // horizontal and a vertical one.
    TViewHost horizontal(true, tbvoHorizontal), vertical(true, tbvoVertical);
    horizontal.ShowLaidOut();
    vertical.ShowLaidOut();
    const RECT screen{0, 0, 1024, 738};
    struct Case
    {
        const char* Name;
        TParentKind Parent;
        bool Submenu;
        TTbrPopupAlignment Alignment;
        // Goes in as the side the parent submenu opened to and comes out as the side chosen here.
        bool Opposite;
        // An Item of zero size, such as {400, 100, 400, 100}, stands for a point rather than an
        // item.
        RECT Monitor, Item;
        int X, Y, W, H; // the start
        int ExpectX, ExpectY;
        bool ExpectOpposite;
        TAnimationDirection Dir;
    };
    // Rows hold the start and the result. "submenu opens left": 197 + 150 = 347 passes the
    // monitor's right edge at 300, so X becomes 197 - 150 = 47 and Opposite turns true. "and
    // returns right": keeping left would give 97 - 150 = -53, off the monitor, so X stays 97 and
    // Opposite is cleared. "drop-down above": 572 + 200 = 772 passes 600, so Y is the item's top
    // less the height, 550 - 200 = 350. "drop-down beside its item": 700 rows fit neither below
    // nor above, so X is the item's right edge, 60, and Y is 738 - 700 = 38.
    const Case cases[] = {
        {"submenu fits", pkNone, true, tbpaLeft, false, screen, {100, 100, 200, 120}, 197, 97, 150, 200, 197, 97, false, adRight},
        {"submenu opens left", pkNone, true, tbpaLeft, false, {0, 0, 300, 738}, {100, 100, 200, 120}, 197, 97, 150, 200, 47, 97, true, adLeft},
        {"its submenu keeps left", pkNone, true, tbpaLeft, true, screen, {50, 150, 197, 170}, 194, 147, 150, 200, 44, 147, true, adLeft},
        {"and returns right", pkNone, true, tbpaLeft, true, screen, {5, 150, 100, 170}, 97, 147, 150, 200, 97, 147, false, adRight},
        {"drop-down below", pkHorizontal, false, tbpaLeft, false, screen, {10, 500, 60, 522}, 10, 522, 150, 200, 10, 522, false, adDown},
        {"drop-down above", pkHorizontal, false, tbpaLeft, false, {0, 0, 1024, 600}, {10, 550, 60, 572}, 10, 572, 150, 200, 10, 350, false, adUp},
        {"drop-down shifted left", pkHorizontal, false, tbpaLeft, false, screen, {980, 500, 1020, 522}, 980, 522, 150, 200, 874, 522, false, adDown},
        {"drop-down beside its item", pkHorizontal, false, tbpaLeft, false, screen, {10, 500, 60, 522}, 10, 522, 150, 700, 60, 38, false, adRight},
        {"vertical bar, left", pkVertical, false, tbpaLeft, false, screen, {500, 100, 530, 122}, 350, 100, 150, 200, 350, 100, false, adLeft},
        {"vertical bar, right", pkVertical, false, tbpaLeft, false, screen, {0, 100, 30, 122}, -150, 100, 150, 200, 30, 100, false, adRight},
        {"point, left", pkNone, false, tbpaLeft, false, screen, {400, 100, 400, 100}, 400, 100, 150, 200, 400, 100, false, adDown | adRight},
        {"point, right", pkNone, false, tbpaRight, false, screen, {400, 100, 400, 100}, 250, 100, 150, 200, 250, 100, false, adDown | adLeft},
        {"point, centre", pkNone, false, tbpaCenter, false, screen, {400, 100, 400, 100}, 325, 100, 150, 200, 325, 100, false, adDown},
        {"monitor on the left", pkNone, false, tbpaLeft, false, {-1280, 0, 0, 1024}, {-100, 500, -100, 500}, -100, 500, 150, 200, -250, 500, false, adDown | adLeft},
        {"work area above a task bar", pkNone, false, tbpaLeft, false, {0, 0, 1024, 700}, {100, 650, 100, 650}, 100, 650, 150, 200, 100, 450, false, adUp | adRight},
    };
    TTbrCustomItem item(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTbrPopupPositionRec rec;
        rec.PositionAsSubmenu = c.Submenu;
        rec.Alignment = c.Alignment;
        rec.Opposite = c.Opposite;
        rec.MonitorRect = c.Monitor;
        rec.ParentItemRect = c.Item;
        rec.X = c.X;
        rec.Y = c.Y;
        rec.W = c.W;
        rec.H = c.H;
        // Submenus and point popups both run with a null parent; only PositionAsSubmenu tells them
        // apart.
        TTbrView* parent = c.Parent == pkHorizontal ? horizontal.View : c.Parent == pkVertical ? vertical.View : nullptr;
        // The record is input and output at once: the start position is overwritten with the final
        // one.
        item.PlacePopup(parent, nullptr, rec);
        EXPECT_EQ(rec.X, c.ExpectX);
        EXPECT_EQ(rec.Y, c.ExpectY);
        EXPECT_EQ(rec.Opposite, c.ExpectOpposite);
        // A direction can be two flags joined, such as adDown | adLeft, so the values are compared
        // as integers.
        EXPECT_EQ(int(rec.AnimDir), int(c.Dir));
    }
}

// A menu bar with one item in the bottom-right corner of the work area (on a form of its own
// there): its drop-down and the submenu of the drop-down's last item.
struct TCornerMenu
{
    // The items come first and the layout second, because the host's width and height are needed
    // to push it into the corner of the form.
    TCornerMenu()
    {
        bar = host.Add("ファイル(&F)", nullptr, DefaultItemStyle | isHasSubmenu);
        for (const char* caption : {"開く(&O)", "保存(&S)", "印刷(&P)"})
            host.Add(caption, bar);
        recent = host.Add("最近使ったファイル(&R)", bar, DefaultItemStyle | isHasSubmenu);
        for (const char* caption : {"比較結果1.txt", "比較結果2.txt"})
            host.Add(caption, recent);
        // Adds the modal bit to the state by hand and keeps the bits already there.
        host.View->SetState(host.View->State() | vsModal);
        host.ShowLaidOut();
        RECT work = MonitorRectOfPoint(POINT{0, 0}, true);
        // A form of 300 by 150 whose right and bottom edges lie on those of the work area, which
        // leaves no room below or to the right.
        form->SetBounds(work.right - 300, work.bottom - 150, 300, 150);
        form->Show();
        harness::Settle(form->Handle());
        host.SetParent(form.get());
        RECT client;
        GetClientRect(form->Handle(), &client);
        host.SetBounds(client.right - host.Width(), client.bottom - host.Height(), host.Width(), host.Height());
        harness::Pump();
    }
    // The body runs before the members are destroyed, so the popups are closed and the host is
    // back on the shared form while both forms still exist.
    ~TCornerMenu()
    {
        host.View->HideChildPopups();
        host.SetParent(harness::HostForm());
    }
    // Not part of the constructor, because ASSERT_TRUE returns from the function it stands in and
    // so needs one returning void.
    void Open()
    {
        host.View->SelectViewer(host.ViewerOf(bar));
        ASSERT_TRUE(host.View->ShowChildPopup(false));
        // The drop-down's view can be asked for only after its popup has opened.
        TTbrView* drop = host.View->OpenViewerView();
        drop->SelectViewer(drop->Find(recent));
        ASSERT_TRUE(drop->ShowChildPopup(false));
        harness::Pump();
    }
    // Declared before host and therefore destroyed after it.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TViewHost host;
    TTbrCustomItem* bar;
    TTbrCustomItem* recent;
};

RECT ScreenRect(HWND Wnd)
{
    RECT r;
    GetWindowRect(Wnd, &r);
    return r;
}

TEST(TbrPopupScreen, AtTheCornerOfTheWorkArea)
{
    for (BOOL flat : {TRUE, FALSE}) {
        SCOPED_TRACE(flat ? "flat" : "raised");
        // Set before the menu is built and, being declared first, ended only after the menu has
        // closed its popups.
        TempParameter flatMenus(SPI_GETFLATMENU, SPI_SETFLATMENU, flat);
        TCornerMenu menu;
        menu.Open();
        TTbrPopupWindow* drop = menu.host.View->OpenViewerWindow();
        TTbrPopupWindow* sub = drop->View()->OpenViewerWindow();
        ASSERT_NE(sub, nullptr);
        RECT item = menu.host.ViewerOf(menu.bar)->BoundsRect();
        // A RECT is passed as two points; the null target window turns client coordinates into
        // screen ones, to match GetWindowRect.
        MapWindowPoints(menu.host.Handle(), nullptr, reinterpret_cast<POINT*>(&item), 2);
        RECT dropRect = ScreenRect(drop->Handle()), subRect = ScreenRect(sub->Handle());
        RECT work = MonitorRectOfRect(item, true);
        EXPECT_LE(dropRect.bottom, item.top) << "above the item";
        EXPECT_LT(subRect.left, dropRect.left) << "the submenu on the left";
        for (const RECT& r : {dropRect, subRect}) {
            EXPECT_GE(r.left, work.left);
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.right, work.right);
            EXPECT_LE(r.bottom, work.bottom);
        }
        RECT all;
        UnionRect(&all, &dropRect, &subRect);
        // The shot has to cover the item as well as both popups, as its pixels are read further
        // down.
        UnionRect(&all, &all, &item);
        harness::Pump();
        auto shot = harness::CaptureScreen(all);
        ASSERT_TRUE(shot);
        harness::SavePng(*shot, flat ? "corner-flat.png" : "corner-raised.png");
        // Takes screen coordinates and subtracts the corner of the shot, so the checks below can
        // use window rectangles directly.
        auto at = [&](int X, int Y) { return Rgb(shot->Pixel(X - all.left, Y - all.top)); };
        // The frame: flat menus draw a shadow line; raised ones the light edge top-left.
        if (flat) {
            // Right and bottom of a RECT lie just outside it, so the last pixel of the frame is at
            // minus one.
            EXPECT_EQ(at(dropRect.left, dropRect.top), Rgb(clBtnShadow));
            EXPECT_EQ(at(dropRect.right - 1, dropRect.bottom - 1), Rgb(clBtnShadow));
            EXPECT_EQ(at(dropRect.left + 1, dropRect.top + 1), Rgb(clMenu));
        } else {
            // The raised frame is two pixels wide: the light edge is one pixel in and the menu's
            // face starts at two.
            EXPECT_EQ(at(dropRect.left + 1, dropRect.top + 1), Rgb(clBtnHighlight));
            EXPECT_EQ(at(dropRect.right - 2, dropRect.bottom - 2), Rgb(clBtnShadow));
            EXPECT_EQ(at(dropRect.left + 2, dropRect.top + 2), Rgb(clBtnFace));
        }
        // The parent item is not covered: its pixels are the bar's.
        auto bar = harness::CaptureClient(menu.host.Handle());
        RECT own = menu.host.ViewerOf(menu.bar)->BoundsRect();
        // Matches are counted and compared once, so a covered item gives one failure and not one
        // per pixel.
        int same = 0, all_ = 0;
        for (int y = own.top; y < own.bottom; ++y)
            for (int x = own.left; x < own.right; ++x, ++all_)
                same += at(item.left + x - own.left, item.top + y - own.top) == Rgb(bar->Pixel(x, y));
        EXPECT_EQ(same, all_);
    }
}

TEST(TbrPopupScreen, TallerThanTheWorkArea)
{
    TTbrCustomItem root(nullptr);
    std::vector<TTbrCustomItem*> items;
    for (int i = 0; i < 80; ++i) {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption("項目" + std::to_string(i));
        root.Add(item);
        items.push_back(item);
    }
    RECT work = MonitorRectOfPoint(POINT{100, 0}, true);
    auto popup = OpenAt(&root, POINT{100, work.top});
    TTbrView* view = popup->View();
    RECT r = ScreenRect(popup->Handle());
    EXPECT_EQ(r.bottom - r.top, work.bottom - work.top) << "the max height and its borders";
    EXPECT_FALSE(view->CanScrollUp());
    ASSERT_TRUE(view->CanScrollDown());
    auto client = harness::CaptureClient(popup->Handle());
    harness::SavePng(*client, "tall-popup.png");
    const int w = client->Width(), h = client->Height(), cx = w / 2;
    // The down triangle in the bottom strip: its widest row one pixel above the strip's centre.
    const int cy = h - 19 + 19 / 2;
    EXPECT_EQ(Rgb(client->Pixel(cx, cy - 2)), Rgb(clMenuText));
    EXPECT_EQ(Rgb(client->Pixel(cx - 3, cy - 2)), Rgb(clMenuText));
    EXPECT_EQ(Rgb(client->Pixel(cx, cy)), Rgb(clMenuText));
    // Two rows below the row where cx - 3 is still coloured, even cx - 2 is not: the triangle
    // narrows downwards.
    EXPECT_NE(Rgb(client->Pixel(cx - 2, cy)), Rgb(clMenuText)) << "two pixels at the tip";

    // Scrolling down brings the next hidden item to the strip's edge and shows the top strip.
    int next = 0;
    while (!view->Viewers(next)->OffEdge())
        ++next;
    view->ScrollPopup(true);
    // The bottom strip is still shown and takes 19 pixels, so the item ends above it.
    EXPECT_EQ(view->Viewers(next)->BoundsRect().bottom, view->MaxHeight() - 19);
    EXPECT_TRUE(view->Viewers(next)->Show());
    EXPECT_TRUE(view->CanScrollUp());
    // The last item brought into view.
    view->SelectViewer(view->Viewers(79));
    view->BringSelectionIntoView();
    EXPECT_TRUE(view->Viewers(79)->Show());
    EXPECT_FALSE(view->CanScrollDown());
    // At the end of the list the bottom strip is gone and the last item reaches the full height,
    // without the 19 pixels taken off.
    EXPECT_EQ(view->Viewers(79)->BoundsRect().bottom, view->MaxHeight());

    // The cursor resting in the bottom strip scrolls every 100 ms to the end.
    view->SetScrollOffset(0);
    // The offset alone does not move the viewers; the layout is run again to apply it.
    view->LayOutViewers();
    // Eight pixels above the window's bottom edge, which is inside the strip.
    POINT strip{r.left + 20, r.bottom - 3 - 5};
    harness::MoveCursor(strip.x, strip.y);
    view->UpdateSelection(&strip, true);
    // Bit 3 is the scroll timer here: set while the cursor rests in the strip and expected to be
    // clear after the end is reached.
    EXPECT_TRUE(view->ActiveTimers() & (1 << 3));
    const int offset = view->ScrollOffset();
    // 250 ms spans two periods of 100 ms, yet the check asks only for some movement, so a late
    // tick does no harm.
    tbrview::PumpMenuTimers(250);
    EXPECT_GT(view->ScrollOffset(), offset);
    EXPECT_TRUE(harness::WaitUntil(
        [&] {
            tbrview::PumpMenuTimers(100);
            return !view->CanScrollDown();
        },
        20000));
    // One more period has to pass, since the timer can still be active when the last item comes
    // into view.
    tbrview::PumpMenuTimers(150);
    EXPECT_FALSE(view->ActiveTimers() & (1 << 3)) << "stopped at the end";
}

TEST(TbrPopupOpen, OnPopupOfTheLinkThenOfTheItem)
{
    TViewHost host;
    TTbrCustomItem* menu = host.Add("表示(&V)", nullptr, DefaultItemStyle | isHasSubmenu);
    TTbrCustomItem source(nullptr);
    host.Add("一行", &source);
    menu->SetLinkSubitems(&source);
    // Both handlers append to one list, so it records the order of the calls as well as their
    // arguments.
    std::vector<std::pair<TTbrCustomItem*, bool>> heard;
    source.SetOnPopup([&](TTbrCustomItem* Sender, bool FromLink) { heard.emplace_back(Sender, FromLink); });
    menu->SetOnPopup([&](TTbrCustomItem* Sender, bool FromLink) { heard.emplace_back(Sender, FromLink); });
    host.ShowLaidOut();
    host.View->SelectViewer(host.ViewerOf(menu));
    ASSERT_TRUE(host.View->ShowChildPopup(false));
    // The handler of the linked item runs first, but its Sender is menu and not source; FromLink
    // is what tells the two calls apart.
    EXPECT_EQ(heard, (std::vector<std::pair<TTbrCustomItem*, bool>>{{menu, true}, {menu, false}}));
    // The single viewer comes from source, as menu has no items of its own.
    EXPECT_EQ(host.View->OpenViewerView()->ViewerCount(), 1);
    host.View->HideChildPopups();
    EXPECT_EQ(PopupWindowCount(), 0);

    // An OnPopup that throws leaves no window and no open viewer.
    menu->SetOnPopup([](TTbrCustomItem*, bool) { throw Exception("no"); });
    // The exception must reach the caller, and the half-opened popup has to be undone on the way
    // out.
    EXPECT_THROW(host.View->ShowChildPopup(false), Exception);
    EXPECT_EQ(PopupWindowCount(), 0);
    EXPECT_EQ(host.View->OpenViewer(), nullptr);
    EXPECT_EQ(host.View->OpenViewerWindow(), nullptr);
}

TEST(TbrPopupEvents, StartEndAndFocus)
{
    TTbrCustomItem root(nullptr);
    TTbrCustomItem* sub = nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption("行" + std::to_string(i));
        root.Add(item);
        if (i == 1) {
            item->SetItemStyle(DefaultItemStyle | isHasSubmenu);
            item->Add(new TTbrCustomItem(nullptr));
            sub = item;
        }
    }
    // The hook takes a range of event numbers, so events between the two ends arrive too and are
    // filtered by kind below.
    harness::WinEventRecorder recorder(EVENT_SYSTEM_MENUPOPUPSTART, EVENT_OBJECT_FOCUS);
    // Kept outside the blocks because the handles are compared after their windows are gone.
    HWND rootWnd, subWnd;
    {
        auto popup = OpenAt(&root, POINT{200, 200});
        TTbrView* view = popup->View();
        rootWnd = popup->Handle();
        view->SelectViewer(view->Find(sub));
        ASSERT_TRUE(view->ShowChildPopup(false));
        subWnd = view->OpenViewerWindow()->Handle();
        // Take hands over what has been heard so far, so the next call returns only the events of
        // the selection.
        recorder.Take();
        // Selecting the third accessible item.
        view->SelectViewer(view->Viewers(2));
        auto events = recorder.Take();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Kind, DWORD(EVENT_OBJECT_FOCUS));
        EXPECT_EQ(events.back().Wnd, rootWnd);
        // Child numbers start at 1, as 0 means the window itself: index 2 is child 3.
        EXPECT_EQ(events.back().Child, 3);
        // Not while a done action is set.
        view->EndModal();
        view->SelectViewer(view->Viewers(3));
        for (const auto& e : recorder.Take())
            EXPECT_NE(e.Kind, DWORD(EVENT_OBJECT_FOCUS));
    }
    // Drops the closing events of the first popup, so that only the second opening and closing are
    // compared.
    recorder.Take();
    {
        auto popup = OpenAt(&root, POINT{200, 200});
        rootWnd = popup->Handle();
        popup->View()->SelectViewer(popup->View()->Find(sub));
        ASSERT_TRUE(popup->View()->ShowChildPopup(false));
        subWnd = popup->View()->OpenViewerWindow()->Handle();
    }
    std::vector<std::pair<DWORD, HWND>> popups;
    for (const auto& e : recorder.Take())
        if (e.Kind == EVENT_SYSTEM_MENUPOPUPSTART || e.Kind == EVENT_SYSTEM_MENUPOPUPEND)
            popups.emplace_back(e.Kind, e.Wnd);
    // The events nest: the submenu opens last and must end before the popup it came from.
    EXPECT_EQ(popups, (std::vector<std::pair<DWORD, HWND>>{{EVENT_SYSTEM_MENUPOPUPSTART, rootWnd},
                                                           {EVENT_SYSTEM_MENUPOPUPSTART, subWnd},
                                                           {EVENT_SYSTEM_MENUPOPUPEND, subWnd},
                                                           {EVENT_SYSTEM_MENUPOPUPEND, rootWnd}}));
}

TEST(TbrPopupDelete, ItemWhoseSubmenuIsOpen)
{
    TViewHost host;
    TTbrCustomItem* file = host.Add("ファイル(&F)", nullptr, DefaultItemStyle | isHasSubmenu);
    TTbrCustomItem* recent = host.Add("最近使ったファイル", file, DefaultItemStyle | isHasSubmenu);
    host.Add("一.txt", recent);
    host.Add("終了(&X)", file);
    host.View->SetState(host.View->State() | vsModal);
    host.ShowLaidOut();
    host.View->SelectViewer(host.ViewerOf(file));
    ASSERT_TRUE(host.View->ShowChildPopup(false));
    TTbrView* drop = host.View->OpenViewerView();
    drop->SelectViewer(drop->Find(recent));
    ASSERT_TRUE(drop->ShowChildPopup(false));
    EXPECT_EQ(PopupWindowCount(), 2);
    // The list is rebuilt while its submenu is open: the item leaves its parent.
    file->Remove(recent);
    EXPECT_EQ(drop->OpenViewer(), nullptr);
    // Only the submenu closes; the drop-down that listed the item stays open.
    EXPECT_EQ(PopupWindowCount(), 1);
    // Selecting and painting after the removal make both views use their viewers again, which
    // would bring out a pointer left to the removed one.
    drop->SelectViewer(drop->Viewers(0));
    host.View->HideChildPopups();
    harness::PrintClient(host.Handle());
    EXPECT_EQ(PopupWindowCount(), 0);
    delete recent;
}

TEST(TbrPopupGdi, OpenedAndClosedLeaveNothing)
{
    TTbrCustomItem root(nullptr);
    for (int i = 0; i < 60; ++i) {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption("行(&" + std::to_string(i % 10) + ")");
        // Every third item is checked, so check marks are drawn as well as captions.
        item->SetChecked(i % 3 == 0);
        root.Add(item);
    }
    // The result is not kept, so this popup closes at once. Objects created once on first use are
    // then already in the count taken next.
    OpenAt(&root, POINT{50, 50});
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 200; ++i) {
        // Alternates raised and flat menus, so both kinds of frame go through the loop.
        TempParameter flat(SPI_GETFLATMENU, SPI_SETFLATMENU, i % 2);
        auto popup = OpenAt(&root, POINT{50 + i % 7, 50});
        // Paints at once; otherwise the popup could close before drawing anything.
        UpdateWindow(popup->Handle());
    }
    harness::Pump();
    // Exact equality works because a single object lost per opening would add 200.
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

} // namespace tbrpopup_test
