// Dragging dockable windows with real input: into another dock, by outline, with Ctrl, Esc,
// pushing along an over-full row, the no-drop cursor, new rows, the catching zone of a dock and
// a dock that refuses; and resizing a floating form by its edges.
#include "DockFixtures.h"

#include "ui/toolbar/TbrCommon.h"

#include "framework/ExtCtrls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace drag_test {

using harness::InputScript;

// A shown form 500 x 400 with a top and a bottom dock; windows 60 x 24 go into the top dock.
struct TTwoDocks
{
    TTwoDocks()
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(60, 60, 400, 300);
        Form->SetClientWidth(500);
        Form->SetClientHeight(400);
        Top = new TTbrDock(Form.get());
        Top->SetPosition(dpTop);
        Top->SetParent(Form.get());
        Bottom = new TTbrDock(Form.get());
        Bottom->SetPosition(dpBottom);
        Bottom->SetParent(Form.get());
        Bottom->SetFixAlign(true); // a line of 1 while empty, so that it has a place
        Form->Show();
        SetForegroundWindow(Form->Handle());
        harness::Settle(Form->Handle());
    }
    TTbrToolWindow* Add(TTbrDock* Dock, int ClientW = 60, int Pos = -1, int Row = 0)
    {
        auto* tool = new TTbrToolWindow(Form.get());
        tool->SetClientAreaSize(ClientW, 24);
        tool->SetDockRow(Row);
        tool->SetDockPos(Pos);
        tool->SetParent(Dock);
        harness::Pump();
        return tool;
    }
    static RECT ScreenRect(TWinControl* C)
    {
        RECT r;
        GetWindowRect(C->Handle(), &r);
        return r;
    }
    // A point on the drag handle of a docked window.
    static POINT Handle(TTbrCustomDockableWindow* W)
    {
        RECT r = ScreenRect(W);
        return {r.left + 4, (r.top + r.bottom) / 2};
    }
    std::unique_ptr<TForm> Form;
    TTbrDock* Top;
    TTbrDock* Bottom;
};

// Outlines seen through the observer.
std::vector<RECT> DragSeenOutlines;
void DragRecordOutline(const RECT* NewRect, const RECT*)
{
    if (NewRect)
        DragSeenOutlines.push_back(*NewRect);
}

struct TOutlineWatch
{
    TOutlineWatch()
    {
        DragSeenOutlines.clear();
        SetDragOutlineObserver(DragRecordOutline);
    }
    ~TOutlineWatch() { SetDragOutlineObserver(nullptr); }
};

bool DragNothingHeld()
{
    RECT clip;
    GetClipCursor(&clip);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The desktop can be locked again only when nobody holds it.
    bool unlocked = LockWindowUpdate(GetDesktopWindow()) != FALSE;
    if (unlocked)
        LockWindowUpdate(nullptr);
    return GetCapture() == nullptr && EqualRect(&clip, &screen) && unlocked;
}

TEST(TbrDrag, SmoothIntoAnotherDockKeepsTheHandle)
{
    TTwoDocks d;
    auto* tool = d.Add(d.Top);
    HWND wnd = tool->Handle();
    POINT from = TTwoDocks::Handle(tool);
    RECT bottom = TTwoDocks::ScreenRect(d.Bottom);
    bool movedWhileHeld = false;
    InputScript s;
    s.MoveTo(from).Press().MoveTo(from.x + 40, from.y + 10).MoveTo(from.x + 60, bottom.top - 5);
    s.WaitFor([&] { return tool->CurrentDock() == d.Bottom; }).Call([&] {
        movedWhileHeld = GetCapture() == wnd && tool->Docked();
    });
    s.Release();
    ASSERT_TRUE(s.Run());
    EXPECT_TRUE(movedWhileHeld) << "smooth: docked while the button is held";
    EXPECT_EQ(tool->CurrentDock(), d.Bottom);
    EXPECT_EQ(tool->Handle(), wnd);
    EXPECT_EQ(tool->LastDock(), d.Bottom);
    EXPECT_EQ(d.Top->VisibleBarCount(), 0);
    EXPECT_TRUE(DragNothingHeld());
    EXPECT_EQ(tool->FloatingForm(), nullptr);
}

TEST(TbrDrag, ByOutlineMovesAtTheRelease)
{
    TTwoDocks d;
    auto* tool = d.Add(d.Top);
    tool->SetSmoothDrag(false);
    POINT from = TTwoDocks::Handle(tool);
    RECT bottom = TTwoDocks::ScreenRect(d.Bottom);
    TOutlineWatch watch;
    bool stayedDuringDrag = false;
    uint32_t before = 0, during = 0;
    RECT seen{};
    InputScript s;
    s.MoveTo(from).Press().MoveTo(from.x + 40, from.y + 10).MoveTo(from.x + 60, bottom.top - 5);
    s.WaitFor([&] { return !DragSeenOutlines.empty() && DragSeenOutlines.back().top > bottom.top - 30; });
    s.Call([&] {
        stayedDuringDrag = tool->CurrentDock() == d.Top;
        seen = DragSeenOutlines.back();
        // Whether the XOR outline reaches what the capture sees.
        auto shot = harness::CaptureScreen(seen);
        if (shot) {
            harness::SavePng(*shot, "drag-outline.png");
            during = harness::Rgb(shot->Pixel(0, 0));
        }
    });
    s.Release();
    ASSERT_TRUE(s.Run());
    auto after = harness::CaptureScreen(seen);
    if (after)
        before = harness::Rgb(after->Pixel(0, 0));
    EXPECT_TRUE(stayedDuringDrag) << "the window waits for the release";
    EXPECT_EQ(tool->CurrentDock(), d.Bottom);
    // The outline had the window's docked size, under the cursor as it was grabbed.
    EXPECT_EQ(seen.right - seen.left, tool->Width());
    EXPECT_EQ(seen.bottom - seen.top, tool->Height());
    EXPECT_TRUE(DragNothingHeld());
    // The XOR outline reaches the screen as the capture sees it, and goes at the end.
    EXPECT_NE(during, before);
}

TEST(TbrDrag, CtrlKeepsTheWindowFloatingOverADock)
{
    TTwoDocks d;
    auto* tool = d.Add(d.Top);
    tool->SetFloatingPosition({200, 300});
    tool->SetFloatingState(true);
    harness::Settle(tool->FloatingForm()->Handle());
    POINT caption = dock_fixtures::FloatingCaptionPoint(tool);
    RECT top = TTwoDocks::ScreenRect(d.Top);
    bool floatingWithCtrl = false;
    InputScript s;
    s.MoveTo(caption).Press().KeyDown(VK_CONTROL).MoveTo(caption.x + 10, caption.y - 20);
    s.MoveTo(top.left + 80, top.top + 5).Call([&] { floatingWithCtrl = tool->Floating(); });
    // Ctrl released without a move: docked at once.
    s.KeyUp(VK_CONTROL).WaitFor([&] { return tool->Docked(); });
    // And pressed again: floating at once.
    s.KeyDown(VK_CONTROL).WaitFor([&] { return tool->Floating(); }).KeyUp(VK_CONTROL);
    s.WaitFor([&] { return tool->Docked(); }).Release();
    ASSERT_TRUE(s.Run());
    EXPECT_TRUE(floatingWithCtrl);
    EXPECT_EQ(tool->CurrentDock(), d.Top);
    EXPECT_TRUE(DragNothingHeld());
}

TEST(TbrDrag, EscLeavesSmoothWhereMovedAndOutlineWhereStarted)
{
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "outline");
        TTwoDocks d;
        auto* tool = d.Add(d.Top);
        tool->SetSmoothDrag(smooth);
        POINT from = TTwoDocks::Handle(tool);
        RECT bottom = TTwoDocks::ScreenRect(d.Bottom);
        InputScript s;
        s.MoveTo(from).Press().MoveTo(from.x + 30, from.y + 20).MoveTo(from.x + 60, bottom.top - 5);
        s.Key(VK_ESCAPE).WaitFor([&] { return GetCapture() == nullptr; }).Release();
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(tool->CurrentDock(), smooth ? d.Bottom : d.Top);
        EXPECT_TRUE(DragNothingHeld());
    }
}

TEST(TbrDrag, PushingAlongAnOverFullRowAfterTenPixels)
{
    struct Case
    {
        const char* Name;
        int Travel;
        bool OverFull, Pushes;
    };
    const Case cases[] = {
        {"over-full, 8 pixels", 8, true, false},
        {"over-full, 30 pixels", 30, true, true},
        {"fits, 30 pixels", 30, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoDocks d;
        d.Top->SetLimitToOneRow(true);
        // 500 pixels of dock: three windows of 190 (200 with the frame) do not fit.
        int w = c.OverFull ? 190 : 100;
        d.Add(d.Top, w, 0);
        auto* middle = d.Add(d.Top, w, 200);
        auto* right = d.Add(d.Top, w, 400);
        int rightBefore = right->Left();
        POINT from = TTwoDocks::Handle(middle);
        bool sizing = false, keepOrder = false;
        InputScript s;
        s.MoveTo(from).Press().MoveTo(from.x + c.Travel / 2, from.y).MoveTo(from.x + c.Travel, from.y);
        s.Call([&] {
            sizing = GetCursor() == LoadCursorA(nullptr, IDC_SIZEWE);
            keepOrder = middle->FDragKeepOrder;
        });
        s.Release();
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(keepOrder, c.Pushes);
        EXPECT_EQ(sizing, c.Pushes) << "the sizing cursor";
        EXPECT_EQ(middle->CurrentDock(), d.Top);
        EXPECT_EQ(middle->EffectiveRow(), 0);
        if (c.Pushes)
            EXPECT_EQ(right->Left(), rightBefore) << "the window to the right stays";
        EXPECT_TRUE(DragNothingHeld());
    }
}

TEST(TbrDrag, CannotFloatShowsNoDropAndDropsNowhere)
{
    TTwoDocks d;
    auto* tool = d.Add(d.Top);
    tool->SetDockMode(dmCannotFloat);
    POINT from = TTwoDocks::Handle(tool);
    bool noDrop = false;
    InputScript s;
    s.MoveTo(from).Press().MoveTo(from.x + 20, from.y + 100).MoveTo(from.x + 40, from.y + 150);
    s.Call([&] { noDrop = GetCursor() == LoadCursorA(nullptr, IDC_NO); }).Release();
    ASSERT_TRUE(s.Run());
    EXPECT_TRUE(noDrop);
    EXPECT_EQ(tool->CurrentDock(), d.Top);
    EXPECT_FALSE(tool->Floating());
    EXPECT_TRUE(DragNothingHeld());
}

TEST(TbrDrag, UpperQuarterOfARowStartsANewRowAbove)
{
    TTwoDocks d;
    auto* first = d.Add(d.Top, 60, 0);
    auto* mover = d.Add(d.Top, 60, 300);
    mover->SetParent(d.Bottom);
    harness::Pump();
    RECT row = TTwoDocks::ScreenRect(first);
    POINT from = TTwoDocks::Handle(mover);
    // The grab point is in the middle across: the outline's centre follows the cursor.
    InputScript s;
    s.MoveTo(from).Press().MoveTo(from.x + 50, row.top + 40).MoveTo(row.left + 150, row.top + 2);
    s.Release();
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(mover->CurrentDock(), d.Top);
    EXPECT_EQ(mover->EffectiveRow(), 0);
    EXPECT_EQ(first->EffectiveRow(), 1) << "the old row moves down";
    EXPECT_TRUE(DragNothingHeld());
}

TEST(TbrDrag, ADockCatchesTheWindowBeyondItsEdgeUnlessItRefuses)
{
    struct Case
    {
        const char* Name;
        int Above; // the cursor's distance above the dock
        bool Refuse, Docks;
    };
    // Grabbed near its top, the window is caught far above the dock (25 pixels less what the
    // grab point gives) and only a little below it.
    const Case cases[] = {
        {"15 above", 15, false, true},
        {"30 above", 30, false, false},
        {"15 above, refused", 15, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoDocks d;
        d.Add(d.Top, 60, 0);
        auto* tool = d.Add(d.Top);
        tool->SetFloatingPosition({200, 300});
        tool->SetFloatingState(true);
        harness::Settle(tool->FloatingForm()->Handle());
        int asked = 0;
        d.Top->SetOnRequestDock([&](TObject*, TTbrCustomDockableWindow* Bar, bool& Accept) {
            ++asked;
            EXPECT_EQ(Bar, tool);
            Accept = !c.Refuse;
        });
        POINT caption = dock_fixtures::FloatingCaptionPoint(tool);
        RECT top = TTwoDocks::ScreenRect(d.Top);
        InputScript s;
        s.MoveTo(caption).Press().MoveTo(caption.x + 5, caption.y - 30).MoveTo(top.left + 150, top.top - c.Above);
        s.Release();
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(asked > 0, c.Docks || c.Refuse) << "asked only inside the zone";
        EXPECT_EQ(tool->Docked(), c.Docks);
        EXPECT_EQ(tool->Floating(), !c.Docks);
        EXPECT_TRUE(DragNothingHeld());
    }
}

// A floating tool window of 80 x 40 (at least 32 x 32, at most 150 wide) at (300, 250).
struct TFloatingTool
{
    TFloatingTool()
    {
        Tool = d.Add(d.Top, 80);
        Tool->SetClientAreaSize(80, 40);
        Tool->SetMaxClientWidth(150);
        Tool->SetFloatingPosition({300, 250});
        Tool->SetFloatingState(true);
        harness::Settle(FormWnd());
    }
    HWND FormWnd() { return Tool->FloatingForm()->Handle(); }
    RECT Form() { return TTwoDocks::ScreenRect(Tool->FloatingForm()); }
    SIZE Client()
    {
        RECT r;
        GetClientRect(FormWnd(), &r);
        return {r.right, r.bottom};
    }
    TTwoDocks d;
    TTbrToolWindow* Tool;
};

TEST(TbrDrag, ResizingByAnEdgeAndACornerWithinTheLimits)
{
    struct Case
    {
        const char* Name;
        bool Smooth;
        int X, Y;   // the press, from the form's right and bottom (negative: from its left)
        int DX, DY; // the travel
        int W, H;   // the client afterwards
    };
    const Case cases[] = {
        {"right edge, smooth", true, 1, 30, 40, 0, 120, 40},
        {"right edge, past the maximum", true, 1, 30, 200, 0, 150, 40},
        {"bottom right, down to the minimum", true, 1, 1, -100, -100, 32, 32},
        {"left edge, by outline", false, -1, 30, -30, 0, 110, 40},
        {"bottom edge, by outline", false, 40, 1, 0, 25, 80, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFloatingTool f;
        f.Tool->SetSmoothDrag(c.Smooth);
        RECT r = f.Form();
        POINT at{c.X > 0 ? r.right - c.X : r.left - c.X - 1, c.Y > 0 ? r.bottom - c.Y : r.top - c.Y - 1};
        if (c.Y == 30)
            at.y = r.top + c.Y;
        if (c.X == 40)
            at.x = r.left + c.X;
        SIZE during{};
        bool sizing = false;
        InputScript s;
        s.MoveTo(at).Press().MoveTo(at.x + c.DX / 2, at.y + c.DY / 2).MoveTo(at.x + c.DX, at.y + c.DY);
        s.Call([&] {
            during = f.Client();
            sizing = GetCapture() == f.FormWnd();
        });
        s.Release();
        ASSERT_TRUE(s.Run());
        EXPECT_TRUE(sizing) << "the form holds the capture while sizing";
        if (c.Smooth) {
            EXPECT_EQ(during.cx, c.W) << "applied at once";
            EXPECT_EQ(during.cy, c.H);
        } else {
            EXPECT_EQ(during.cx, 80) << "the outline only";
            EXPECT_EQ(during.cy, 40);
        }
        SIZE after = f.Client();
        EXPECT_EQ(after.cx, c.W);
        EXPECT_EQ(after.cy, c.H);
        EXPECT_EQ(f.Tool->ClientAreaWidth(), c.W) << "the window takes the form's client size";
        EXPECT_EQ(f.Tool->BarWidth(), c.W);
        EXPECT_TRUE(DragNothingHeld()) << "capture, cursor clip and desktop lock given back";
    }
}

// A step of a script frees the window in the middle of a loop (its form's release, a timer):
// the loop ends touching nothing of it and gives everything back.
TEST(TbrDrag, WindowFreedInsideEachLoop)
{
    struct Case
    {
        const char* Name;
        bool Floating, Smooth;
        int Where; // 0 the handle or caption, 1 the right border, 2 the close button
    };
    const Case cases[] = {
        {"smooth drag", false, true, 0},   {"outline drag", false, false, 0}, {"floating drag", true, true, 0},
        {"smooth resize", true, true, 1},  {"outline resize", true, false, 1}, {"close button", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoDocks d;
        auto* tool = d.Add(d.Top, 80);
        tool->SetSmoothDrag(c.Smooth);
        POINT at = TTwoDocks::Handle(tool);
        if (c.Floating) {
            tool->SetFloatingPosition({300, 250});
            tool->SetFloatingState(true);
            harness::Settle(tool->FloatingForm()->Handle());
            RECT r = TTwoDocks::ScreenRect(tool->FloatingForm());
            at = c.Where == 0   ? dock_fixtures::FloatingCaptionPoint(tool)
                 : c.Where == 1 ? POINT{r.right - 1, r.top + 35}
                                : dock_fixtures::FloatingClosePoint(tool);
        }
        bool looping = false;
        InputScript s;
        s.MoveTo(at).Press().MoveTo(at.x + 1, at.y + 1).MoveTo(at.x + 20, at.y + 15);
        s.Call([&] {
            looping = GetCapture() != nullptr;
            delete tool;
        });
        s.WaitFor([] { return GetCapture() == nullptr; }).Release();
        ASSERT_TRUE(s.Run());
        EXPECT_TRUE(looping);
        harness::Pump();
        EXPECT_TRUE(DragNothingHeld());
    }
}

// The button press loop itself: once the component it works for is freed by a dispatched
// message, its state callback hears nothing more, and the press does not count.
TEST(TbrDrag, ButtonPressTellsNothingAfterItsOwnerIsFreed)
{
    TTwoDocks d;
    auto* panel = new TPanel(d.Form.get());
    panel->SetParent(d.Form.get());
    panel->SetBounds(100, 150, 120, 60);
    harness::Pump();
    RECT r = TTwoDocks::ScreenRect(panel);
    bool freed = false, released = true;
    int afterFree = 0, calls = 0;
    InputScript s;
    // Pressed, the loop starts as a press handler would start it.
    s.MoveTo(r.left + 30, r.top + 10).Press().Call([&] {
        released = TrackButtonPress(
            panel->Handle(), r,
            [&](bool) {
                ++calls;
                if (freed)
                    ++afterFree;
            },
            panel);
    });
    s.MoveTo(r.left + 31, r.top + 11).Call([&] {
        freed = true;
        delete panel;
    });
    s.Release();
    ASSERT_TRUE(s.Run());
    EXPECT_GT(calls, 0);
    EXPECT_EQ(afterFree, 0);
    EXPECT_FALSE(released);
    EXPECT_TRUE(DragNothingHeld());
}

TEST(TbrDrag, GdiObjectsAfterManyDragsAndResizes)
{
    TTwoDocks d;
    auto* outline = d.Add(d.Top, 60, 0);
    outline->SetSmoothDrag(false);
    auto* smooth = d.Add(d.Top, 60, 200);
    TFloatingTool f;
    harness::Pump();
    const int before = harness::GdiObjectCount();
    auto drag = [&](TTbrToolWindow* Tool, TTbrDock* To) {
        POINT from = TTwoDocks::Handle(Tool);
        RECT to = TTwoDocks::ScreenRect(To);
        InputScript s;
        s.MoveTo(from).Press().MoveTo(from.x + 30, (from.y + to.top) / 2).MoveTo(to.left + 250, to.top + 4).Release();
        return s.Run();
    };
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(drag(outline, i % 2 ? d.Top : d.Bottom)) << i;
        ASSERT_TRUE(drag(smooth, i % 2 ? d.Top : d.Bottom)) << i;
        RECT r = f.Form();
        POINT edge{r.right - 1, r.top + 30};
        InputScript s;
        s.MoveTo(edge).Press().MoveTo(edge.x + (i % 2 ? -20 : 20), edge.y).Release();
        ASSERT_TRUE(s.Run()) << i;
    }
    EXPECT_EQ(smooth->CurrentDock(), d.Top) << "it went back and forth";
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

} // namespace drag_test
