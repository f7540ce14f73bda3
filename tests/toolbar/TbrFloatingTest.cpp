// The floating form: its name, styles and size, its frame and caption on the screen, its hit
// tests, the close button pressed by real input, Esc and WM_CLOSE handed to the form, and a
// click that does not take the activation; and the places a window goes through.
#include "DockFixtures.h"

#include "ui/toolbar/TbrCommon.h"

#include "framework/ExtCtrls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <thread>
#include <set>

namespace floating_test {

using dock_fixtures::TDockForm;
using harness::Rgb;

// A tool window 80 x 40 in a top dock of a shown form, floated at (300, 250).
struct TFloating
{
    // With Float false the window stays docked, for a test that begins in the dock. The size is
    // set before floating because the form takes its client area from the window: 80 x 40 here
    // gives a client area of 80 x 40.
    explicit TFloating(bool Float = true)
    {
        Tool = Dock.Add<TTbrToolWindow>();
        Tool->SetText("Tools");
        Tool->SetClientAreaSize(80, 40);
        SetForegroundWindow(Dock.Form->Handle());
        harness::Pump();
        if (Float)
            FloatAt(300, 250);
    }
    // The position goes in before the state, so that the form appears at X, Y when it is made. It
    // needs the window to have its form already, which the constructor sees to by adding it to the
    // dock first.
    void FloatAt(int X, int Y)
    {
        Tool->SetFloatingPosition({X, Y});
        Tool->SetFloatingState(true);
        harness::Settle(FormWnd());
    }
    // Looked up at each call, since docking frees the floating form and a later float may bring
    // another. Null while the window is docked. It reads Tool, so it must not be called once a
    // test has deleted the window.
    HWND FormWnd() { return Tool->FloatingForm() ? Tool->FloatingForm()->Handle() : nullptr; }
    // In screen coordinates, frame and caption included. Without a floating form GetWindowRect
    // fails and the zeroed rectangle comes back.
    RECT FormRect()
    {
        RECT r{};
        GetWindowRect(FormWnd(), &r);
        return r;
    }
    // Declared before Tool and so built first: the constructor's body already finds the form and
    // its dock.
    TDockForm Dock{dpTop, 400, 300};
    TTbrToolWindow* Tool;
};

// Packs a screen point as WM_NCHITTEST carries it, x in the low word and y in the high word. Each
// keeps 16 bits, so a coordinate left of or above the primary screen survives as a signed short.
LPARAM FloatingScreenParam(POINT P)
{
    return MAKELPARAM(P.x, P.y);
}

TEST(TbrFloating, FormNameStylesAndSize)
{
    TFloating f;
    // Kept for the last check of the test: floating, a new frame style and a new owner must all
    // leave the tool window's handle as it was.
    HWND tool = f.Tool->Handle();
    TTbrFloatingWindowParent* form = f.Tool->FloatingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(f.Tool->Floating());
    EXPECT_FALSE(f.Tool->Docked());
    EXPECT_EQ(f.Tool->Parent(), form);
    EXPECT_EQ(ToolbarParentForm(f.Tool), f.Dock.Form.get()) << "the floating form's form";
    const std::string name = form->Name();
    // 23 characters of prefix and 8 of number make 31.
    ASSERT_EQ(name.size(), 31u) << name;
    EXPECT_EQ(name.substr(0, 23), "NBFloatingWindowParent_");
    // The number is in lower-case hexadecimal. The casts keep the character functions defined
    // should a char be negative.
    for (char c : name.substr(23))
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c))) << name;
    // Both forms exist at this moment, so equal names would mean that two living forms share a
    // number.
    TTbrFloatingWindowParent other(nullptr);
    EXPECT_NE(other.Name(), name) << "a number of its own";

    HWND wnd = form->Handle();
    LONG style = GetWindowLongA(wnd, GWL_STYLE), ex = GetWindowLongA(wnd, GWL_EXSTYLE);
    // WS_CAPTION is WS_BORDER with WS_DLGFRAME, so the mask also demands that WS_DLGFRAME and
    // WS_SYSMENU are off: the form has no system caption, and its small one has to be painted by
    // its own code.
    EXPECT_EQ(style & (WS_POPUP | WS_BORDER | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU),
              WS_POPUP | WS_BORDER | WS_THICKFRAME);
    // WS_EX_WINDOWEDGE is left out of the comparison because Windows sets it by itself for a
    // sizing frame. Any other extra bit, WS_EX_TOPMOST among them, fails the check.
    EXPECT_EQ(ex & ~WS_EX_WINDOWEDGE, WS_EX_TOOLWINDOW);
    // Neither redraw style is set, so a change of size does not invalidate the whole client area.
    EXPECT_EQ(GetClassLongA(wnd, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), 0u);
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), f.Dock.Form->Handle());
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(harness::WindowText(wnd), "Tools");

    // The client area is the window's, with the border and the small caption around it.
    RECT client, window;
    GetClientRect(wnd, &client);
    GetWindowRect(wnd, &window);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 40);
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    // The frame counts twice and the caption once. With a frame of 4 and a caption of 16, for
    // example, the window is 88 x 64 around the client area of 80 x 40.
    EXPECT_EQ(window.right - window.left, 80 + 2 * fx);
    EXPECT_EQ(window.bottom - window.top, 40 + 2 * fy + GetSystemMetrics(SM_CYSMCAPTION));
    EXPECT_EQ(window.left, 300);
    // Left and Top are relative to the form's client area, which begins below the caption; the
    // place on the screen belongs to the form.
    EXPECT_EQ(f.Tool->Left(), 0);
    EXPECT_EQ(f.Tool->Top(), 0);

    // A new size of the window goes to the form; the text to its caption.
    f.Tool->SetClientAreaSize(120, 50);
    // Read without pumping first: the form has to follow within the call itself.
    GetClientRect(wnd, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 50);
    EXPECT_EQ(f.Tool->Left(), 0);
    f.Tool->SetText("Others");
    EXPECT_EQ(harness::WindowText(wnd), "Others");

    // Not resizable: a fixed frame.
    f.Tool->SetResizable(false);
    // Asked of the same wnd as before, so the style has to change in place. A form made again
    // would leave this handle dead.
    EXPECT_EQ(GetWindowLongA(wnd, GWL_STYLE) & WS_THICKFRAME, 0);
    GetClientRect(wnd, &client);
    GetWindowRect(wnd, &window);
    // Width alone is compared, since the height also holds the caption.
    EXPECT_EQ(window.right - window.left - client.right, 2 * GetSystemMetrics(SM_CXFIXEDFRAME));

    // On top of all forms: owned by the application window.
    f.Tool->SetFloatingMode(fmOnTopOfAllForms);
    // The owner too is exchanged on the living window, without making it again.
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), Application->Handle());
    EXPECT_EQ(f.Tool->Handle(), tool) << "one window handle throughout";
}

TEST(TbrFloating, CaptionInTheActiveAndInactiveColours)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    BOOL gradient = FALSE;
    SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    // Without gradients the end colours expected below would not be painted, so the test stops
    // here.
    ASSERT_TRUE(gradient) << "this Wine answers gradient captions";
    const int bx = GetSystemMetrics(SM_CXFRAME), by = GetSystemMetrics(SM_CYFRAME);
    const int cap = GetSystemMetrics(SM_CYSMCAPTION);
    RECT window;
    GetWindowRect(wnd, &window);
    const int width = window.right - window.left;
    struct Case
    {
        const char* Name;
        bool Inactive;
        int Start, End;
    };
    // System colour indexes, not colours: GetSysColor resolves them at the comparison, so the test
    // holds under any colour scheme.
    const Case cases[] = {{"active", false, COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION},
                          {"inactive", true, COLOR_INACTIVECAPTION, COLOR_GRADIENTINACTIVECAPTION}};
    // Placed at (600, 500), clear of the small floating form at (300, 250).
    TForm other(nullptr);
    other.SetBounds(600, 500, 200, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Another form of the program active: the caption of a window of the first one is not.
        HWND active = c.Inactive ? other.Handle() : f.Dock.Form->Handle();
        // Shown in the second case only, so the active case runs with a single form on the screen.
        if (c.Inactive)
            other.Show();
        SetForegroundWindow(active);
        SetActiveWindow(active);
        // Activation may come late through messages, hence the wait. The pump after it lets the
        // caption be painted in its new colours before the capture.
        ASSERT_TRUE(harness::WaitUntil([&] { return GetActiveWindow() == active; }, 3000));
        harness::Pump();
        EXPECT_EQ(f.Tool->CaptionInactive(), c.Inactive);
        EXPECT_TRUE(IsWindowVisible(wnd));
        auto shot = harness::CaptureWindow(wnd);
        harness::SavePng(*shot, std::string("floating-caption-") + c.Name + ".png");
        // The first column inside the frame, where the gradient has not yet moved away from its
        // start colour. The mask drops the byte of a system colour that holds no channel.
        EXPECT_EQ(Rgb(shot->Pixel(bx, by + 2)), GetSysColor(c.Start) & 0xFFFFFF) << "the gradient's start";
        // Two pixels in from the right frame, on the caption's top row: beside the close button
        // the ground is the plain end colour.
        EXPECT_EQ(Rgb(shot->Pixel(width - bx - 2, by)), GetSysColor(c.End) & 0xFFFFFF) << "around the close button";
        EXPECT_EQ(Rgb(shot->Pixel(1, 1)), Rgb(clBtnHighlight)) << "the raised edge";
        // The last of the caption's rows is in the face colour, so the coloured bar is one row
        // lower than the metric. With a frame of 4 and a caption of 16 this is row 19.
        EXPECT_EQ(Rgb(shot->Pixel(bx + 4, by + cap - 1)), Rgb(clBtnFace)) << "the line under the caption";
        EXPECT_EQ(Rgb(shot->Pixel(2, 8)), Rgb(clBtnFace)) << "the ring inside the edge";
    }
}

TEST(TbrFloating, HitTestsOfCaptionCloseButtonEdgesAndCorners)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    RECT w = f.FormRect();
    const int bx = GetSystemMetrics(SM_CXFRAME), by = GetSystemMetrics(SM_CYFRAME);
    const int cap = GetSystemMetrics(SM_CYSMCAPTION);
    // How far a corner reaches along a side. With a caption of 16 and a frame of 4 it is 19:
    // offset 18 along the top must still be the corner, and offset 24 (corner + 5) must be the
    // plain edge.
    const int corner = cap + std::max(bx, by) - 1;
    struct Case
    {
        const char* Name;
        int X, Y; // from the window's top left; negative: from its right or bottom
        // WithoutCorners is the answer once corner sizing is off. The left and right edges then
        // win over the top and bottom: (0, 0) becomes HTLEFT, while a point further along the top
        // becomes HTTOP.
        LRESULT Code, WithoutCorners;
    };
    const Case cases[] = {
        {"caption", bx + 5, by + 3, HTFLOATINGCAPTION, HTFLOATINGCAPTION},
        {"close button", -(bx + 3), by + 3, HTCLOSEBUTTON, HTCLOSEBUTTON},
        {"client", bx + 10, by + cap + 10, HTCLIENT, HTCLIENT},
        {"left edge", 0, corner + 5, HTLEFT, HTLEFT},
        {"right edge", -1, corner + 5, HTRIGHT, HTRIGHT},
        {"top edge", corner + 5, 0, HTTOP, HTTOP},
        {"bottom edge", corner + 5, -1, HTBOTTOM, HTBOTTOM},
        {"top left", 0, 0, HTTOPLEFT, HTLEFT},
        {"top left, along the top", corner - 1, 0, HTTOPLEFT, HTTOP},
        {"top right", -1, 0, HTTOPRIGHT, HTRIGHT},
        {"bottom left", 0, -1, HTBOTTOMLEFT, HTLEFT},
        {"bottom right", -1, -1, HTBOTTOMRIGHT, HTRIGHT},
        {"bottom right, up the side", -1, -corner, HTBOTTOMRIGHT, HTRIGHT},
    };
    auto at = [&](const Case& c) {
        // The rectangle's right and bottom are exclusive, so -1 is the last pixel inside the
        // window.
        POINT p{c.X >= 0 ? w.left + c.X : w.right + c.X, c.Y >= 0 ? w.top + c.Y : w.bottom + c.Y};
        // Sent straight to the form, so the answer does not depend on where the cursor is.
        return SendMessageA(wnd, WM_NCHITTEST, 0, FloatingScreenParam(p));
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c), c.Code) << c.Name;
    // 0x2 turns corner sizing off. The same points are asked again and must fall to an edge; the
    // caption, button and client area answer as before.
    f.Tool->SetResizeOptions(0x2);
    for (const Case& c : cases)
        EXPECT_EQ(at(c), c.WithoutCorners) << c.Name << ", without corner sizing";
    f.Tool->SetResizable(false);
    // The single cases below are picked by index, 3 for the left edge and 1 for the close button,
    // so the order of the table matters.
    EXPECT_EQ(at(cases[3]), HTNOWHERE) << "no sizing border";
    f.Tool->SetCloseButton(false);
    EXPECT_EQ(at(cases[1]), HTFLOATINGCAPTION) << "no close button";
}

TEST(TbrFloating, CloseButtonByRealInput)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    RECT w = f.FormRect();
    POINT close = dock_fixtures::FloatingClosePoint(f.Tool);
    // Still inside the floating form but away from the button: leaving the button is enough to
    // release it, leaving the window is not needed.
    POINT outside{w.left + 20, w.bottom - 10};
    int closed = 0;
    f.Tool->SetOnClose([&](TObject*) { ++closed; });
    TTbrFloatingWindowParent* form = f.Tool->FloatingForm();
    bool sawPushed = false, sawReleasedOutside = false;
    uint32_t pushedEdge = 0;
    {
        harness::InputScript s;
        // The wait comes before the look at the capture, because the press is handled by a loop
        // that runs while the script goes on.
        s.MoveTo(close).Press().WaitFor([&] { return form->CloseButtonPushed(); }).Call([&] {
            sawPushed = GetCapture() == wnd;
            // Pushed, the button's top left edge is the shadow's colour.
            // No pumping here: the script's next step would run inside the pump, its move
            // never reaching the button's loop.
            RECT b = form->CloseButtonRect();
            RECT w;
            GetWindowRect(wnd, &w);
            auto shot = harness::CaptureScreen(w);
            harness::SavePng(*shot, "floating-close-pushed.png");
            // The button's rectangle is relative to the whole window, as the capture is, so its
            // coordinates serve as pixel positions. Two rows down lies on the left edge, past the
            // corner itself.
            pushedEdge = Rgb(shot->Pixel(b.left, b.top + 2));
        });
        s.MoveTo(outside).WaitFor([&] { return !form->CloseButtonPushed(); }).Call([&] {
            // Set while the button is still held: reaching this step means that the cursor moving
            // out has already raised the button.
            sawReleasedOutside = true;
        });
        s.Release();
        EXPECT_TRUE(s.Run());
    }
    EXPECT_TRUE(sawPushed) << "pushed while pressed, with the capture";
    const uint32_t raised = Rgb(clBtnHighlight);
    // Only a difference from the raised colour is asked for, which is enough to tell the two
    // states apart.
    EXPECT_NE(pushedEdge, raised) << "drawn pushed";
    {
        RECT b = form->CloseButtonRect();
        auto shot = harness::CaptureWindow(wnd);
        EXPECT_EQ(Rgb(shot->Pixel(b.left, b.top + 2)), raised) << "drawn raised again";
    }
    EXPECT_TRUE(sawReleasedOutside) << "not pushed outside";
    EXPECT_EQ(closed, 0) << "released outside";
    EXPECT_TRUE(f.Tool->Visible());
    Sleep(GetDoubleClickTime() + 50); // a press, not a double click
    {
        harness::InputScript s;
        // Released without leaving the button, so this press counts: OnClose is told once and the
        // window hides.
        s.MoveTo(close).Press().WaitFor([&] { return form->CloseButtonPushed(); }).Release();
        EXPECT_TRUE(s.Run());
    }
    EXPECT_EQ(closed, 1) << "released inside";
    EXPECT_FALSE(f.Tool->Visible());
    EXPECT_FALSE(IsWindowVisible(wnd)) << "the form goes with its window";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(TbrFloating, EscAndCloseGoToTheForm)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    SetFocus(f.Tool->Handle());
    // The key message is sent directly, and 1 means that it was handled. The focus was put on the
    // tool window first, so that its move to the form can be seen.
    EXPECT_EQ(SendMessageA(wnd, CM_DIALOGKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(GetFocus(), f.Dock.Form->Handle()) << "Esc focuses the form";
    {
        harness::HeldKeys shift{VK_SHIFT};
        // 0 leaves the key to others. The Shift key is held for the length of this block.
        EXPECT_EQ(SendMessageA(wnd, CM_DIALOGKEY, VK_ESCAPE, 0), 0) << "not with Shift";
    }
    int asked = 0;
    f.Dock.Form->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        ++asked;
        // Refusing keeps the form alive for the checks that follow.
        CanClose = false;
    });
    SendMessageA(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1) << "the form is asked to close";
    // The default handling of WM_CLOSE would have destroyed the floating form's window.
    EXPECT_TRUE(IsWindow(wnd));
}

TEST(TbrFloating, AClickActivatesTheFormNotTheFloatingForm)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    auto* panel = new TPanel(f.Dock.Form.get());
    panel->SetParent(f.Tool);
    // The panel covers the whole client area of 80 x 40, so the click at (20, 20) lands on a child
    // of the tool window, and the activation is decided from there.
    panel->SetBounds(0, 0, 80, 40);
    harness::Pump();
    TForm other(nullptr);
    other.SetBounds(600, 500, 200, 150);
    other.Show();
    SetForegroundWindow(other.Handle());
    // Another form has to be active first, or the click would have nothing to change.
    ASSERT_TRUE(harness::WaitUntil([&] { return GetActiveWindow() == other.Handle(); }, 3000));
    ASSERT_TRUE(IsWindowVisible(wnd));
    std::set<HWND> activated;
    RECT r;
    GetWindowRect(panel->Handle(), &r);
    harness::InputScript s;
    s.MoveTo(r.left + 20, r.top + 20).Click().WaitFor([&] { return GetActiveWindow() == f.Dock.Form->Handle(); });
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(GetActiveWindow(), f.Dock.Form->Handle()) << "the form is activated";
    EXPECT_NE(GetActiveWindow(), wnd);
    EXPECT_FALSE(f.Tool->CaptionInactive());
}

TEST(TbrFloating, PlacesKeepOneHandleAndDoubleClicksGoBothWays)
{
    // Starts docked, since the first step is a double click on the drag handle.
    TFloating f(false);
    auto* first = f.Dock.Add<TTbrToolWindow>();
    first->SetClientAreaSize(30, 20);
    first->SetDockPos(0);
    HWND tool = f.Tool->Handle();
    // Behind the other window, which is at 0. Docking at position 0 further down is then a real
    // change of order.
    f.Tool->SetDockPos(100);
    f.Dock.Dock->ArrangeDockedWindows();
    f.Tool->SetFloatingPosition({250, 220});

    // Docked: a double click floats it.
    f.Tool->Perform(WM_NCLBUTTONDBLCLK, HTDRAGHANDLE, 0);
    ASSERT_TRUE(f.Tool->Floating());
    harness::Settle(f.FormWnd());
    EXPECT_EQ(f.Tool->Handle(), tool);
    EXPECT_EQ(f.Tool->LastDock(), f.Dock.Dock);
    // Floating: a double click on the caption docks it into its last dock.
    RECT w = f.FormRect();
    // Here the message goes to the floating form, not to the tool window, because the caption
    // belongs to the form.
    SendMessageA(f.FormWnd(), WM_NCLBUTTONDBLCLK, HTFLOATINGCAPTION, MAKELPARAM(w.left + 10, w.top + 8));
    EXPECT_TRUE(f.Tool->Docked());
    EXPECT_EQ(f.Tool->CurrentDock(), f.Dock.Dock);
    EXPECT_EQ(f.Tool->FloatingForm(), nullptr) << "the form left behind is freed";
    EXPECT_EQ(f.Tool->Handle(), tool);

    // Without a last dock, into the default dock before every other window of row 0.
    f.Tool->SetFloatingState(true);
    // Done after floating, which has just remembered the dock as the last one. Turning the option
    // off forgets it, and the double click then falls back to the default dock.
    f.Tool->SetUseLastDock(false);
    EXPECT_EQ(f.Tool->LastDock(), nullptr);
    f.Tool->SetDefaultDock(f.Dock.Dock);
    f.Tool->BarDoubleClick();
    ASSERT_TRUE(f.Tool->Docked());
    EXPECT_EQ(f.Tool->EffectiveRow(), 0);
    EXPECT_EQ(f.Tool->EffectivePos(), 0);
    EXPECT_GT(first->EffectivePos(), 0) << "the other window follows it";
    EXPECT_EQ(f.Tool->Handle(), tool);

    // Without DblClickUndock a docked window stays.
    f.Tool->SetDblClickUndock(false);
    f.Tool->BarDoubleClick();
    EXPECT_TRUE(f.Tool->Docked());
    // Back on the form as a plain child.
    f.Tool->SetFloatingState(true);
    // Leaving the floating state directly does not look for a dock, unlike the double click.
    f.Tool->SetFloatingState(false);
    EXPECT_EQ(f.Tool->Parent(), f.Dock.Form.get());
    EXPECT_FALSE(f.Tool->Floating());
    EXPECT_EQ(f.Tool->Handle(), tool);
}

TEST(TbrFloating, KeepOnScreen)
{
    TFloating f;
    RECT work = MonitorRectOfRect(f.FormRect(), true);
    RECT w = f.FormRect();
    // Measured, so the expected places hold on any screen. With a work area of 1024 and a width of
    // 88, a window put at 1029 comes back to 936.
    const int W = w.right - w.left, H = w.bottom - w.top;
    struct Case
    {
        const char* Name;
        int X, Y;
        // When true, a window of which some part can still be seen is left alone. With the same
        // work area, 1014 leaves 10 pixels in view: it stays there when true and goes to 936 when
        // false.
        bool OnlyIfFullyOff;
        int ExpectX, ExpectY;
    };
    const Case cases[] = {
        {"off the right", work.right + 5, 100, true, work.right - W, 100},
        {"off the bottom", 100, work.bottom + 5, true, 100, work.bottom - H},
        {"off the left", work.left - W - 5, 100, true, work.left, 100},
        {"off the top", 100, work.top - H - 5, true, 100, work.top},
        {"partly off: left alone", work.right - 10, 100, true, work.right - 10, 100},
        {"partly off: moved in", work.right - 10, 100, false, work.right - W, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        f.Tool->SetFloatingPosition({c.X, c.Y});
        f.Tool->KeepOnScreen(c.OnlyIfFullyOff);
        POINT p = f.Tool->FloatingPosition();
        EXPECT_EQ(p.x, c.ExpectX);
        EXPECT_EQ(p.y, c.ExpectY);
    }
    // Larger than the work area: the top left stays in view.
    f.Tool->SetClientAreaSize(work.right - work.left + 50, work.bottom - work.top + 50);
    f.Tool->SetFloatingPosition({work.left - 3000, work.top - 3000});
    f.Tool->KeepOnScreen(true);
    POINT p = f.Tool->FloatingPosition();
    // The window cannot fit, so the left and top limits count for more than the right and bottom
    // ones, and the caption can be reached.
    EXPECT_EQ(p.x, work.left);
    EXPECT_EQ(p.y, work.top);
}

// A top-level window of another thread, active until the test ends it.
struct TOtherThreadWindow
{
    // The thread starts in the body, when the members are already initialized, so its write to Wnd
    // cannot be overwritten. The constructor then waits up to 3 seconds for the window, since
    // ThreadId is taken from it.
    TOtherThreadWindow()
    {
        Thread = std::thread([this] {
            HWND wnd = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 600, 200, 150,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            Wnd = wnd;
            SetForegroundWindow(wnd);
            SetActiveWindow(wnd);
            MSG msg;
            // WM_QUIT gives 0 and an error gives -1; both end the loop.
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            // A window can be destroyed by its own thread only, so this stands here and not in the
            // destructor.
            DestroyWindow(wnd);
        });
        harness::WaitUntil([this] { return Wnd.load() != nullptr; }, 3000);
        ThreadId = GetWindowThreadProcessId(Wnd, nullptr);
    }
    ~TOtherThreadWindow()
    {
        // The quit message has to come before the join, or the join would wait for a loop that
        // does not end.
        PostThreadMessageA(ThreadId, WM_QUIT, 0, 0);
        Thread.join();
    }
    void Activate() { PostMessageA(Wnd, WM_APP, 0, 0), SetForegroundWindow(Wnd); }
    std::thread Thread;
    std::atomic<HWND> Wnd{nullptr};
    DWORD ThreadId = 0;
};

TEST(TbrFloating, HidesWhileTheProgramIsInactive)
{
    TFloating f;
    HWND wnd = f.FormWnd();
    ASSERT_TRUE(IsWindowVisible(wnd));
    {
        TOtherThreadWindow other;
        // Only the thread's own active window counts: another thread's is enough to hide.
        EXPECT_TRUE(harness::WaitUntil(
            [&] {
                // The condition pumps this thread's messages itself, as hiding the form depends on
                // their being handled.
                harness::Pump();
                return !IsWindowVisible(wnd);
            },
            3000))
            << "hidden while another thread's window is active";
        // GetActiveWindow answers for the calling thread, so it is null while the other thread's
        // window is active.
        EXPECT_EQ(GetActiveWindow(), nullptr);
        SetForegroundWindow(f.Dock.Form->Handle());
        EXPECT_TRUE(harness::WaitUntil(
            [&] {
                harness::Pump();
                return IsWindowVisible(wnd) != FALSE;
            },
            3000))
            << "back on activation";
        // Without HideWhenInactive it stays.
        f.Tool->SetHideWhenInactive(false);
        SetForegroundWindow(other.Wnd);
        harness::WaitUntil(
            [&] {
                harness::Pump();
                return GetActiveWindow() == nullptr;
            },
            3000);
        // The wait above has let this thread lose its active window, the same state that hid the
        // form earlier.
        EXPECT_TRUE(IsWindowVisible(wnd));
    }
}

TEST(TbrFloating, MinimizingTheFormHidesItsFloatingWindows)
{
    for (TTbrFloatingMode mode : {fmOnTopOfParentForm, fmOnTopOfAllForms}) {
        SCOPED_TRACE(mode == fmOnTopOfParentForm ? "on top of the form" : "on top of all forms");
        TFloating f;
        // Minimizing may also take the activation away. With this off, the form can be hidden by
        // the minimizing alone.
        f.Tool->SetHideWhenInactive(false);
        f.Tool->SetFloatingMode(mode);
        HWND wnd = f.FormWnd();
        ASSERT_TRUE(IsWindowVisible(wnd));
        ShowWindow(f.Dock.Form->Handle(), SW_MINIMIZE);
        harness::WaitUntil([&] { return IsIconic(f.Dock.Form->Handle()) != FALSE; }, 3000);
        harness::Pump();
        // Windows hides the windows owned by a minimized one. In the other mode the application
        // window is the owner, so the floating form stays in view.
        EXPECT_EQ(IsWindowVisible(wnd) != FALSE, mode == fmOnTopOfAllForms);
        ShowWindow(f.Dock.Form->Handle(), SW_RESTORE);
        harness::WaitUntil([&] { return !IsIconic(f.Dock.Form->Handle()); }, 3000);
        // Shown again from the form's restore, which a loaded machine may deliver late.
        EXPECT_TRUE(harness::WaitUntil([&] { return IsWindowVisible(wnd) != FALSE; }, 3000)) << "back with the form";
        harness::Settle(f.Dock.Form->Handle());
    }
}

TEST(TbrFloating, OutlivesTheWindowOfItsForm)
{
    TFloating f;
    f.Tool->SetHideWhenInactive(false);
    HWND wnd = f.FormWnd();
    // The form's window goes (as when it is made again): Windows would take the floating form
    // with it, as a window it owns.
    f.Dock.Form->DestroyHandle();
    EXPECT_TRUE(IsWindow(wnd));
    // Handing the form to the application window is what saves it; the handle stays the same, so
    // the tool window inside keeps its parent window.
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), Application->Handle());
    EXPECT_EQ(f.Tool->FloatingForm()->Handle(), wnd);
}

TEST(TbrFloating, TopmostFollowsEnabledOnTopOfAllForms)
{
    TFloating f;
    f.Tool->SetHideWhenInactive(false);
    HWND wnd = f.FormWnd();
    // Reads the style at each call, so one lambda serves after every change below.
    auto topmost = [&] { return (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    EXPECT_FALSE(topmost()) << "owned by a form that is not topmost";
    f.Tool->SetFloatingMode(fmOnTopOfAllForms);
    EXPECT_TRUE(topmost());
    f.Tool->SetEnabled(false);
    // Being on top of all forms is not enough: a disabled window gives the topmost place up and
    // takes it again when enabled.
    EXPECT_FALSE(topmost());
    f.Tool->SetEnabled(true);
    EXPECT_TRUE(topmost());
    f.Tool->SetFloatingMode(fmOnTopOfParentForm);
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), f.Dock.Form->Handle());
    // Going back to the form as owner must not make the form itself topmost either.
    EXPECT_FALSE(GetWindowLongA(f.Dock.Form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(topmost());
}

TEST(TbrFloating, FreedWhileFloatingThenActivations)
{
    TFloating f;
    auto* second = f.Dock.Add<TTbrToolWindow>();
    second->SetFloatingPosition({500, 250});
    second->SetFloatingState(true);
    // Deleted while its form is on the screen. Tool dangles from here on, so the rest uses second
    // and the dock's form.
    delete f.Tool;
    TForm other(nullptr);
    other.SetBounds(600, 500, 200, 150);
    other.Show();
    // Alternates between the forms, so that the activation changes hands again and again. Whatever
    // still pointed to the freed window would be used while the captions are brought up to date.
    for (HWND w : {other.Handle(), f.Dock.Form->Handle(), other.Handle()}) {
        SetForegroundWindow(w);
        harness::WaitUntil([&] { return GetActiveWindow() == w; }, 3000);
        harness::Pump();
    }
    EXPECT_TRUE(second->Floating());
    // An inactive caption is allowed unless the window's own form is the active one.
    EXPECT_FALSE(second->CaptionInactive() && GetActiveWindow() == f.Dock.Form->Handle());
    delete second;
    // One more activation with no floating window left, to show that the second one was forgotten
    // as well.
    SetForegroundWindow(f.Dock.Form->Handle());
    harness::Pump();
}

} // namespace floating_test
