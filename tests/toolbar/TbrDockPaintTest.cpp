// What a dock and its docked windows draw: grip bars, the close button's cross, the bound
// lines, rows, WM_PRINT against the screen, a background running on across dock and windows,
// and no GDI objects left behind by arranging and frame painting.
#include "DockFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dock_paint_test {

using dock_fixtures::TDockForm;
using dock_fixtures::TStripes;
using harness::Rgb;

// Pixels pass through the same conversion as the system colours they are compared with, so plain
// equality is enough.
uint32_t PixelAt(const TBitmap& B, int X, int Y)
{
    return Rgb(B.Pixel(X, Y));
}

// A picture's pixel for a colour of ours (a COLORREF and a TColor share their layout).
uint32_t AsRgb(COLORREF C)
{
    // The top byte carries no colour and would upset the comparison with a picture's pixel.
    return C & 0xFFFFFF;
}

// A dock 300 wide with a line on each side, holding a single grip and a double grip on row 0 and a
// window with a close button on row 1. The tests share this picture and its coordinates.
struct TRow
{
    TRow()
    {
        Dock.Dock->SetBoundLines(blTop | blBottom | blLeft | blRight);
        Dock.Dock->BeginArrangeUpdate();
        for (int i = 0; i < 3; ++i) {
            auto* tool = new TTbrToolWindow(Dock.Form.get());
            Tools[i] = tool;
            tool->SetParent(Dock.Dock);
            tool->SetClientAreaSize(60, 30);
        }
        Tools[0]->SetDragHandleStyle(dhSingle);
        Tools[1]->SetDragHandleStyle(dhDouble);
        Tools[2]->SetCloseButtonWhenDocked(true);
        Tools[2]->SetDockRow(1);
        Dock.Dock->EndArrangeUpdate();
        // The tests read pixels as soon as the constructor returns, so outstanding painting has to
        // be dealt with here.
        harness::Settle(Dock.Form->Handle());
        harness::Pump();
    }
    // Initialised before the constructor's body runs, which already needs the form and the dock.
    // The form owns the three windows, so nothing here frees them.
    TDockForm Dock{dpTop, 300, 200};
    TTbrToolWindow* Tools[3];
};

TEST(TbrDockPaint, GripsCloseCrossBoundLinesAndRows)
{
    TRow row;
    const uint32_t light = Rgb(clBtnHighlight), shadow = Rgb(clBtnShadow), face = Rgb(clBtnFace), text = Rgb(clBtnText);
    // If the two colours were equal, the grip checks could not tell one edge from the other.
    ASSERT_NE(light, shadow);
    std::vector<std::unique_ptr<TBitmap>> shots;
    for (auto* tool : row.Tools) {
        shots.push_back(harness::CaptureWindow(tool->Handle()));
        harness::SavePng(*shots.back(), "docked-" + std::to_string(shots.size()) + ".png");
    }
    const int mid = 17; // across, inside every grip bar

    // The single grip: one bar from 2 + 1, a pixel shorter at each end.
    const TBitmap& single = *shots[0];
    // One bar is three pixels wide: highlight at 3, face at 4, shadow at 5. Along the thickness
    // the frame leaves 2 to 31, and a pixel less at each end makes it 3 to 30.
    EXPECT_EQ(PixelAt(single, 3, mid), light);
    EXPECT_EQ(PixelAt(single, 4, mid), face);
    EXPECT_EQ(PixelAt(single, 5, mid), shadow);
    EXPECT_EQ(PixelAt(single, 6, mid), face) << "past the bar";
    EXPECT_EQ(PixelAt(single, 4, 2), face) << "the single bar starts a pixel later";
    EXPECT_EQ(PixelAt(single, 4, 3), light);
    EXPECT_EQ(PixelAt(single, 3, 30), light) << "the far end's highlight pixel";
    EXPECT_EQ(PixelAt(single, 4, 30), shadow);
    EXPECT_EQ(row.Tools[0]->ClientWidth(), 60);
    EXPECT_EQ(row.Tools[0]->Width(), 60 + 4 + 6);

    // The double grip: two bars from 2 + 2.
    const TBitmap& twice = *shots[1];
    // The two bars stand side by side without a gap, at 4 to 6 and 7 to 9. This is why the handle
    // takes 9 pixels and not 6, and the window is 73 wide.
    for (int x : {4, 7})
        EXPECT_EQ(PixelAt(twice, x, mid), light) << x;
    for (int x : {6, 9})
        EXPECT_EQ(PixelAt(twice, x, mid), shadow) << x;
    EXPECT_EQ(PixelAt(twice, 5, 2), light) << "the double bars run the whole thickness";
    EXPECT_EQ(row.Tools[1]->Width(), 60 + 4 + 9);

    // The close button: the cross at (3, 2) + 2, its bar from 2 + 5 below it.
    const TBitmap& closing = *shots[2];
    const int cx = 5, cy = 4;
    // One byte for each line, with the highest bit as the leftmost pixel.
    const unsigned char cross[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};
    // Checked both ways: a set bit must have the text colour and a clear bit must not, so a
    // shifted or thickened cross fails as well.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(closing, cx + x, cy + y) == text, (cross[y] & (0x80 >> x)) != 0) << x << "," << y;
    EXPECT_EQ(PixelAt(closing, 7, 24), light);
    EXPECT_EQ(PixelAt(closing, 9, 24), shadow);
    // The handle grows to 14 to hold the button, so the window is 78 wide.
    EXPECT_EQ(row.Tools[2]->Width(), 60 + 4 + 14);

    // Rows: 30 + 4 thick, under the top bound line.
    EXPECT_EQ(row.Tools[0]->Top(), 0);
    EXPECT_EQ(row.Tools[1]->Top(), 0);
    EXPECT_EQ(row.Tools[1]->Left(), 70);
    EXPECT_EQ(row.Tools[2]->Top(), 34);
    // Two lines of one pixel and two rows of 34 make 70.
    EXPECT_EQ(row.Dock.Dock->Height(), 2 + 68);

    auto dockShot = harness::CaptureWindow(row.Dock.Dock->Handle());
    harness::SavePng(*dockShot, "dock.png");
    int w = dockShot->Width(), h = dockShot->Height();
    // Shadow at the top and left and highlight at the bottom and right make the dock look sunken.
    EXPECT_EQ(PixelAt(*dockShot, w / 2, 0), shadow);
    EXPECT_EQ(PixelAt(*dockShot, 0, h / 2), shadow);
    EXPECT_EQ(PixelAt(*dockShot, w / 2, h - 1), light);
    EXPECT_EQ(PixelAt(*dockShot, w - 1, h / 2), light);
    // At half the height, 35, the picture shows row 1, where the one window ends at 78; 280 is
    // therefore bare dock.
    EXPECT_EQ(PixelAt(*dockShot, w - 20, h / 2), face) << "the dock's colour past the windows";
}

// Each window is drawn into a bitmap through WM_PRINT and compared pixel by pixel with a capture
// of the screen, frame included. A part drawn in normal painting but forgotten in the print path
// shows up as a difference.
TEST(TbrDockPaint, PrintOfADockedWindowIsWhatTheScreenShows)
{
    TRow row;
    for (auto* tool : row.Tools) {
        HWND wnd = tool->Handle();
        auto screen = harness::CaptureWindow(wnd);
        // Sized to the whole window, because the print covers the frame too.
        TBitmap printed(screen->Width(), screen->Height());
        SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        // GDI may hold drawing calls back in a batch, so they are flushed before the bitmap's
        // pixels are read.
        GdiFlush();
        // Differences are counted, so a bad picture gives one failure and not thousands.
        int differ = 0;
        for (int y = 0; y < screen->Height(); ++y)
            for (int x = 0; x < screen->Width(); ++x)
                differ += PixelAt(*screen, x, y) != PixelAt(printed, x, y);
        EXPECT_EQ(differ, 0) << tool->DragHandleStyle();
    }
}

TEST(TbrDockPaint, BackgroundRunsOnAcrossDockAndWindows)
{
    TRow row;
    // Declared after the row, so it is destroyed first; the dock has to let go of it before the
    // test ends.
    TStripes stripes(nullptr);
    row.Dock.Dock->SetBackground(&stripes);
    // The dock listens once for itself and its windows.
    EXPECT_EQ(stripes.Listeners.size(), 1u);
    harness::Pump();
    HWND form = row.Dock.Form->Handle();
    // The frame flag is needed for the grips' background, and the update flag makes the painting
    // happen before the call returns.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    auto shot = harness::CaptureClient(form);
    harness::SavePng(*shot, "background.png");

    // Rectangles are brought into the form's client coordinates, those of the picture. A RECT is
    // mapped as two points.
    auto clientIn = [&](HWND Wnd) {
        RECT r;
        GetClientRect(Wnd, &r);
        MapWindowPoints(Wnd, form, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    auto windowIn = [&](HWND Wnd) {
        RECT r;
        GetWindowRect(Wnd, &r);
        MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT dock = clientIn(row.Dock.Dock->Handle());
    int checked = 0, wrong = 0;
    // One line through each row: 10 lies in the first, 0 to 33, and 45 in the second, 34 to 67.
    for (int y : {dock.top + 10, dock.top + 45}) {
        for (int x = dock.left; x < dock.right; ++x) {
            POINT p{x, y};
            bool inFrame = false;
            for (auto* tool : row.Tools) {
                RECT w = windowIn(tool->Handle()), c = clientIn(tool->Handle());
                // A point in the window but outside its client lies on the frame, where grips and
                // the cross cover the pattern, so it is passed over.
                if (PtInRect(&w, p) && !PtInRect(&c, p))
                    inFrame = true;
            }
            if (inFrame)
                continue;
            ++checked;
            wrong += PixelAt(*shot, x, y) != AsRgb(TStripes::At(x));
        }
    }
    // Guards against a pass with nothing compared. Two lines of 298 pixels less 23 and 18 of frame
    // leave 555.
    EXPECT_GT(checked, 400);
    EXPECT_EQ(wrong, 0);

    // Between the grips the window's frame shows the pattern too.
    RECT first = windowIn(row.Tools[0]->Handle());
    // The single grip ends at 5, so 7 is bare frame.
    EXPECT_EQ(PixelAt(*shot, first.left + 7, first.top + 17), AsRgb(TStripes::At(first.left + 7)));

    SendMessageA(row.Dock.Dock->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(stripes.ColorChanges, 1);
    // Detaching must take the dock off the background's list of listeners.
    row.Dock.Dock->SetBackground(nullptr);
    EXPECT_TRUE(stripes.Listeners.empty());
}

// Counts the process's GDI objects around many arrangements, repaints and button presses. A brush,
// region or device context lost in one round would add up over hundreds of them.
TEST(TbrDockPaint, ArrangingAndFramePaintingLeaveNoGdiObjects)
{
    TDockForm f(dpTop, 400, 200);
    TStripes stripes(nullptr);
    std::vector<TTbrToolWindow*> tools;
    for (int i = 0; i < 6; ++i) {
        auto* tool = new TTbrToolWindow(f.Form.get());
        tool->SetParent(f.Dock);
        tool->SetClientAreaSize(40 + 10 * i, 24);
        // The last window alone gets a button. The loops below leave its row alone, and it is kept
        // for the presses at the end.
        tool->SetCloseButtonWhenDocked(i == 5);
        tools.push_back(tool);
    }
    HWND dock = f.Dock->Handle();
    auto repaint = [&] { RedrawWindow(dock, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW); };
    // One round first: the system keeps device contexts for windows it has painted.
    for (int i = 0; i < 4; ++i) {
        tools[i]->SetDockRow(i % 2);
        repaint();
    }
    harness::Pump();
    // Taken with no background set, the state the test returns to before it counts again.
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 500; ++i) {
        // The first half paints the plain face colour and the second half the background, so both
        // ways of painting are counted.
        if (i == 250)
            f.Dock->SetBackground(&stripes);
        // Five is odd, so a window gets the other row each time its turn comes: the first has row
        // 0 at 0, row 1 at 5 and row 0 at 10. Each round is thus a real change and not a call
        // without effect.
        tools[i % 5]->SetDockRow(i % 2);
        repaint();
    }
    f.Dock->SetBackground(nullptr);

    HWND wnd = tools[5]->Handle();
    RECT window;
    GetWindowRect(wnd, &window);
    // Both forms are needed: non-client messages carry screen coordinates, client mouse messages
    // carry client ones.
    POINT close{window.left + 8, window.top + 7}, clientClose = close;
    ScreenToClient(wnd, &clientClose);
    SendMessageA(wnd, WM_NCMOUSEMOVE, 2001, MAKELPARAM(close.x, close.y));
    for (int i = 0; i < 250; ++i) {
        // Pushed while the press is inside, released outside: painted twice, not closed.
        PostMessageA(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(clientClose.x, clientClose.y));
        PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
        // The press is followed to its end inside this call, so the move and the release have to
        // be in the queue before it is sent.
        SendMessageA(wnd, WM_NCLBUTTONDOWN, 2001, MAKELPARAM(close.x, close.y));
    }
    EXPECT_TRUE(tools[5]->Visible());
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

} // namespace dock_paint_test
