// Drag frames, the WM_PRINT answer, the non-client clip and the message-queue routines.
#include "ui/toolbar/TbrCommon.h"

#include "WindowHarness.h"

#include "framework/Controls.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the whole pixel buffer, so two bitmaps of one size compare with a plain == and a single
// differing pixel fails the test.
std::vector<uint32_t> PixelsOf(const TBitmap& Bitmap)
{
    // GDI may batch drawing calls, so the batch is flushed before the bits are read directly;
    // otherwise the copy could miss the latest drawing.
    GdiFlush();
    return std::vector<uint32_t>(Bitmap.Bits(), Bitmap.Bits() + Bitmap.Width() * Bitmap.Height());
}

// A white page.
struct Page
{
    Page(int Width, int Height) : Bitmap(Width, Height), DC(Bitmap.Canvas()->Handle())
    {
        RECT all{0, 0, Width, Height};
        FillRect(DC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The result is in COLORREF order, red in the low byte: pure red reads as 0x0000FF and white
    // as 0xFFFFFF.
    uint32_t At(int X, int Y) const { return harness::Rgb(Bitmap.Pixel(X, Y)); }
    // Has to stay declared before DC: members are initialised in declaration order, and DC is
    // taken from this bitmap's canvas.
    TBitmap Bitmap;
    HDC DC;
};

// The ring lies inside R, S.cx wide at the sides and S.cy at top and bottom. Right and bottom are
// exclusive, as in GDI: for {5, 5, 45, 35} and 2 by 2 the hole spans x 7 to 42 and y 7 to 32, so
// columns 43 and 44 still belong to the ring.
bool InRing(int X, int Y, const RECT& R, SIZE S)
{
    bool inside = X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
    bool hole = X >= R.left + S.cx && X < R.right - S.cx && Y >= R.top + S.cy && Y < R.bottom - S.cy;
    return inside && !hole;
}

// A white page with only R's ring inverted in Color's complement.
std::vector<uint32_t> OnlyRing(const RECT& R, SIZE S, COLORREF Color)
{
    // Builds the expected picture pixel by pixel, without the frame routines under test. Color is
    // what the ring must read as afterwards, not the brush that is XORed in. The page has to match
    // the 80 by 60 pages of the tests, since whole buffers are compared.
    Page page(80, 60);
    TGdiObject brush(CreateSolidBrush(Color));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (InRing(x, y, R, S)) {
                // FillRect leaves out the right and bottom edges, so this rectangle covers exactly
                // one pixel.
                RECT pixel{x, y, x + 1, y + 1};
                FillRect(page.DC, &pixel, static_cast<HBRUSH>(brush.Get()));
            }
    return PixelsOf(page.Bitmap);
}

// The steps share one page, each starting from the frame the previous one left. XorFrameRect takes
// the new rectangle, the old one, the old brush, the new brush, the old size and the new size; a
// null rectangle leaves that half out.
TEST(TbrFrames, XorFramesDrawEraseAndMove)
{
    const RECT a{5, 5, 45, 35}, b{20, 15, 70, 55};
    const SIZE thin{2, 2}, thick{4, 3};
    TGdiObject red(CreateSolidBrush(RGB(255, 0, 0))), blue(CreateSolidBrush(RGB(0, 0, 255)));
    auto brush = [](const TGdiObject& B) { return static_cast<HBRUSH>(B.Get()); };
    Page blank(80, 60);
    // White XOR red gives cyan; white XOR blue gives yellow.
    const COLORREF cyan = RGB(0, 255, 255), yellow = RGB(255, 255, 0);

    Page page(80, 60);
    XorFrameRect(page.DC, &a, nullptr, nullptr, brush(red), SIZE{}, thin);
    EXPECT_EQ(PixelsOf(page.Bitmap), OnlyRing(a, thin, cyan)) << "one ring, only the ring";
    // XOR undoes itself: white 0xFFFFFF with red gives cyan, and cyan with red gives white again.
    XorFrameRect(page.DC, &a, nullptr, nullptr, brush(red), SIZE{}, thin);
    EXPECT_EQ(PixelsOf(page.Bitmap), PixelsOf(blank.Bitmap)) << "drawn twice, gone";

    XorFrameRect(page.DC, &a, nullptr, nullptr, brush(red), SIZE{}, thin);
    // With a null old brush the frame at a is erased with the new brush, which works because a was
    // drawn in red too. The two rings cross, so a wrong old size would leave traces of a.
    XorFrameRect(page.DC, &b, &a, nullptr, brush(red), thin, thick);
    EXPECT_EQ(PixelsOf(page.Bitmap), OnlyRing(b, thick, cyan)) << "moved with one brush";

    // Erasing b needs the brush and size it was drawn with, red and 4 by 3; the new ring then goes
    // onto clean white, and blue turns it yellow.
    XorFrameRect(page.DC, &a, &b, brush(red), brush(blue), thick, thin);
    EXPECT_EQ(PixelsOf(page.Bitmap), OnlyRing(a, thin, yellow)) << "moved to another brush";
    XorFrameRect(page.DC, nullptr, &a, brush(blue), brush(blue), thin, SIZE{});
    EXPECT_EQ(PixelsOf(page.Bitmap), PixelsOf(blank.Bitmap)) << "taken away";
}

TEST(TbrFrames, HalftoneFrameInvertsEveryOtherPixelOfTheRing)
{
    const RECT r{4, 4, 60, 50};
    const SIZE size{3, 3};
    Page page(80, 60);
    // The sizes come in the other order here than in XorFrameRect: the new one first, then the old
    // one.
    XorHalftoneFrameRect(page.DC, &r, nullptr, size, SIZE{});
    int inverted = 0, ring = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            bool in = InRing(x, y, r, size);
            ring += in;
            if (page.At(x, y) != 0xFFFFFF) {
                ++inverted;
                EXPECT_TRUE(in) << x << "," << y;
                EXPECT_EQ(page.At(x, y), 0u); // white inverted
            }
        }
    // The ring has 56 * 46 - 50 * 40 = 576 pixels, so 288 must be inverted. The sides of both
    // rectangles are even, so a checkerboard gives half whichever pixel it starts on.
    EXPECT_EQ(inverted * 2, ring);
    // Erasing succeeds only if the pattern falls on the same pixels as when it was drawn; a shift
    // by one would invert the other half instead.
    XorHalftoneFrameRect(page.DC, nullptr, &r, SIZE{}, size);
    Page blank(80, 60);
    EXPECT_EQ(PixelsOf(page.Bitmap), PixelsOf(blank.Bitmap));
}

// --- A window that draws its own frame and answers WM_PRINT with the library ---

constexpr int Border = 4;

// Handed to the window as its creation parameter and kept there as a bare pointer, so it must
// outlive the window.
struct Colors
{
    COLORREF Frame, Back, Mark;
};

// Expects a DC whose origin is the window's corner, not the client's. WM_NCPAINT calls it directly
// and WM_PRINT passes it on as a callback, so the screen and the print get the same frame.
void PaintFrame(HWND Wnd, HDC DC, void*)
{
    auto* colors = reinterpret_cast<Colors*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    RECT window;
    GetWindowRect(Wnd, &window);
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    TGdiObject brush(CreateSolidBrush(colors->Frame));
    // FrameRect draws a line one pixel wide, so four nested rectangles make up the border. For a
    // 200 by 140 window the rectangle ends at {4, 4, 196, 136}, which is the client area.
    for (int i = 0; i < Border; ++i) {
        FrameRect(DC, &all, static_cast<HBRUSH>(brush.Get()));
        InflateRect(&all, -1, -1);
    }
}

// Works in client coordinates and is shared by WM_PAINT and WM_PRINTCLIENT, so both draw the same
// mark.
void PaintClient(HWND Wnd, HDC DC)
{
    auto* colors = reinterpret_cast<Colors*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    TGdiObject brush(CreateSolidBrush(colors->Mark));
    RECT mark{3, 3, 13, 9};
    FillRect(DC, &mark, static_cast<HBRUSH>(brush.Get()));
}

LRESULT CALLBACK FramedWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_NCCREATE:
        // Stored this early because the paint handlers read the pointer without checking it. The
        // break leads on to DefWindowProcA, whose answer lets the creation continue.
        SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
        break;
    case WM_NCCALCSIZE:
        // The first rectangle either way: the window's, to become the client's.
        InflateRect(reinterpret_cast<RECT*>(LParam), -Border, -Border);
        return 0;
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(Wnd);
        // A window DC is not limited to the part that needs painting, so the clip is set from the
        // region in WParam before the frame is drawn.
        ClipToNCUpdateRegion(Wnd, dc, reinterpret_cast<HRGN>(WParam));
        PaintFrame(Wnd, dc, nullptr);
        ReleaseDC(Wnd, dc);
        return 0;
    }
    case WM_ERASEBKGND: {
        auto* colors = reinterpret_cast<Colors*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
        RECT client;
        GetClientRect(Wnd, &client);
        TGdiObject brush(CreateSolidBrush(colors->Back));
        FillRect(reinterpret_cast<HDC>(WParam), &client, static_cast<HBRUSH>(brush.Get()));
        // Nonzero tells the system that the background is done; 0 would leave it marked for
        // erasing in the following BeginPaint.
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Wnd, &ps);
        PaintClient(Wnd, dc);
        EndPaint(Wnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Draws into the DC it is given, without BeginPaint, which would return a DC for the
        // screen.
        PaintClient(Wnd, reinterpret_cast<HDC>(WParam));
        return 0;
    case WM_PRINT: {
        // The routine writes its answer into the message record, and that becomes the return value
        // of the window procedure.
        TMessage message{Msg, WParam, LParam, 0};
        AnswerPrintMessage(Wnd, message, PaintFrame, nullptr);
        return message.Result;
    }
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

const char* FramedClass()
{
    // The static initialiser runs on the first call only, so the class is registered once however
    // many windows are made; registering the same name again would fail.
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FramedWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.lpszClassName = "TbrFramedTest";
        RegisterClassA(&wc);
        return "TbrFramedTest";
    }();
    return name;
}

// R holds edges, while CreateWindowExA wants a width and a height. For a child, R is relative to
// the parent's client area.
HWND Framed(DWORD Style, DWORD ExStyle, const RECT& R, HWND Parent, Colors* C)
{
    return CreateWindowExA(ExStyle, FramedClass(), "", Style, R.left, R.top, R.right - R.left, R.bottom - R.top,
                           Parent, nullptr, GetModuleHandleA(nullptr), C);
}

// Sets up overlaps with a known winner: two children that share {60, 40, 80, 60} in the client
// area of Top, and an owned window over the lower right corner of Top. The colour sets are
// members, so they are still alive when the destructor body destroys the windows using them.
struct FramedFamily
{
    Colors outer{RGB(200, 0, 0), RGB(250, 240, 200), RGB(0, 120, 0)};
    Colors first{RGB(0, 0, 200), RGB(200, 230, 250), RGB(120, 0, 120)};
    Colors second{RGB(0, 150, 150), RGB(255, 255, 255), RGB(0, 0, 0)};
    Colors owned{RGB(90, 90, 0), RGB(230, 200, 250), RGB(250, 120, 0)};
    HWND Top, Owned;

    FramedFamily()
    {
        // Topmost keeps ordinary windows from covering it while the screen is captured, and
        // WS_CLIPCHILDREN keeps its background from being painted over the children.
        Top = Framed(WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOPMOST, RECT{500, 300, 700, 440}, nullptr, &outer);
        // WS_CLIPSIBLINGS keeps the lower child from painting into the area where the other one
        // covers it.
        const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
        Framed(child | WS_VISIBLE, 0, RECT{10, 10, 80, 60}, Top, &first);
        HWND over = Framed(child | WS_VISIBLE, 0, RECT{60, 40, 150, 120}, Top, &second);
        SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); // over the first
        Framed(child, 0, RECT{100, 5, 190, 30}, Top, &first); // hidden: not printed
        ShowWindow(Top, SW_SHOWNOACTIVATE);
        harness::Settle(Top);
        // Shown after its owner, so that the screen stacks it above.
        Owned = Framed(WS_POPUP, WS_EX_TOPMOST, RECT{640, 380, 760, 470}, Top, &owned);
        ShowWindow(Owned, SW_SHOWNOACTIVATE);
        harness::Settle(Owned);
    }
    ~FramedFamily()
    {
        // The owned window goes first: destroying Top would destroy it as well and leave this
        // handle invalid. The children go with Top.
        DestroyWindow(Owned);
        DestroyWindow(Top);
    }
};

TEST(TbrPrint, PrintedWindowEqualsTheScreen)
{
    FramedFamily family;
    RECT window;
    GetWindowRect(family.Top, &window);
    auto screen = harness::CaptureWindow(family.Top);
    // As large as the whole window, frame included. The part of the owned window that reaches
    // beyond Top, 60 pixels to the right and 30 down, falls outside the bitmap.
    TBitmap printed(window.right - window.left, window.bottom - window.top);
    LRESULT result = SendMessageA(family.Top, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                                  PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED);
    EXPECT_EQ(result, 1);
    harness::SavePng(*screen, "print-screen.png");
    harness::SavePng(printed, "print-answer.png");
    EXPECT_EQ(PixelsOf(printed), PixelsOf(*screen));

    // Probes: the frame, the second child over the first, the owned window over the corner.
    EXPECT_EQ(harness::Rgb(printed.Pixel(1, 1)), harness::Rgb(TColor(family.outer.Frame)));
    // The second child starts at client (60, 40), so this is one pixel inside its frame, at window
    // (65, 45). The first child covers that point too, so the colour proves the stacking order.
    EXPECT_EQ(harness::Rgb(printed.Pixel(Border + 61, Border + 41)), harness::Rgb(TColor(family.second.Frame)));
    // The owned window's corner: 640 - 500 = 140 and 380 - 300 = 80.
    EXPECT_EQ(harness::Rgb(printed.Pixel(140, 80)), harness::Rgb(TColor(family.owned.Frame)));
}

TEST(TbrPrint, CheckVisibleOnAHiddenWindowDrawsNothing)
{
    Colors colors{RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};
    HWND hidden = Framed(WS_POPUP, 0, RECT{0, 0, 50, 40}, nullptr, &colors);
    Page page(50, 40);
    auto before = PixelsOf(page.Bitmap);
    LRESULT result = SendMessageA(hidden, WM_PRINT, reinterpret_cast<WPARAM>(page.DC),
                                  PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    // The message counts as answered even though nothing was drawn.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(PixelsOf(page.Bitmap), before);
    // Without the check the same window prints.
    SendMessageA(hidden, WM_PRINT, reinterpret_cast<WPARAM>(page.DC), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_NE(PixelsOf(page.Bitmap), before);
    DestroyWindow(hidden);
}

TEST(TbrPrint, NonClientClipFollowsTheUpdateRegion)
{
    Colors colors{RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};
    HWND wnd = Framed(WS_POPUP, 0, RECT{100, 80, 180, 140}, nullptr, &colors);
    // Deleted at once to get a handle that no longer names a region, for the case where selecting
    // it fails.
    HRGN deleted = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(deleted);
    struct Case
    {
        const char* Name;
        // WM_NCPAINT passes the value 1 instead of a region handle when the whole window needs
        // painting.
        HRGN Region;
        bool Clipped;
        RECT Box; // window coordinates
    } cases[] = {
        {"whole window", reinterpret_cast<HRGN>(1), false, {}},
        {"update region", CreateRectRgn(102, 83, 112, 93), true, {2, 3, 12, 13}},
        {"region that fails to select", deleted, true, {0, 0, 80, 60}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new page for each case, so that no clip is carried over from the one before.
        Page page(80, 60);
        ClipToNCUpdateRegion(wnd, page.DC, c.Region);
        // GetClipRgn copies into a region that must already exist. It returns 1 when the DC has a
        // clip and 0 when it has none.
        TGdiObject clip(CreateRectRgn(0, 0, 0, 0));
        int has = GetClipRgn(page.DC, static_cast<HRGN>(clip.Get()));
        EXPECT_EQ(has == 1, c.Clipped);
        if (c.Clipped) {
            RECT box;
            GetRgnBox(static_cast<HRGN>(clip.Get()), &box);
            EXPECT_TRUE(EqualRect(&box, &c.Box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
        }
        // The region still belongs to the caller after the call. The value 1 is no handle, and the
        // deleted region is already gone.
        if (c.Region != deleted && reinterpret_cast<uintptr_t>(c.Region) > 1)
            DeleteObject(c.Region);
    }
    DestroyWindow(wnd);
}

TEST(TbrPrint, RoutinesHoldNoObjects)
{
    FramedFamily family;
    TBitmap printed(200, 140);
    HDC dc = printed.Canvas()->Handle();
    const RECT a{5, 5, 45, 35}, b{20, 15, 70, 55};
    TGdiObject red(CreateSolidBrush(RGB(255, 0, 0))), blue(CreateSolidBrush(RGB(0, 0, 255)));
    // In screen coordinates: the top left 20 by 20 pixels of the family's window.
    HRGN region = CreateRectRgn(500, 300, 520, 320);
    auto round = [&] {
        SendMessageA(family.Top, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND |
                                                                            PRF_CHILDREN | PRF_OWNED);
        XorFrameRect(dc, &b, &a, static_cast<HBRUSH>(red.Get()), static_cast<HBRUSH>(blue.Get()), SIZE{2, 2}, SIZE{3, 3});
        XorFrameRect(dc, &a, &b, nullptr, static_cast<HBRUSH>(red.Get()), SIZE{2, 2}, SIZE{3, 3});
        XorHalftoneFrameRect(dc, &a, &b, SIZE{2, 2}, SIZE{3, 3});
        TGdiObject halftone = NewHalftoneBrush();
        // Saving and restoring takes the clip off again; otherwise the next round would draw into
        // those 20 by 20 pixels only.
        int saved = SaveDC(dc);
        ClipToNCUpdateRegion(family.Top, dc, region);
        RestoreDC(dc, saved);
    };
    // One round before counting, so that objects created on first use and then kept are part of
    // the baseline.
    round();
    int objects = harness::GdiObjectCount();
    // A routine that loses a single object per round would be 1000 over the baseline, well clear
    // of chance.
    for (int i = 0; i < 1000; ++i)
        round();
    EXPECT_EQ(harness::GdiObjectCount(), objects);
    DeleteObject(region);
}

// A control of the library's kind: its own WndProc answers WM_PRINTCLIENT with the routine.
class PrintedControl : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    int Answers = 0;

protected:
    void Paint() override
    {
        // The origin is left changed, so the test can tell whether the answering routine puts the
        // caller's DC back.
        SetWindowOrgEx(Canvas()->Handle(), -1, -1, nullptr); // moves what follows by (1, 1)
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(RECT{2, 2, 12, 8});
    }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_PRINTCLIENT) {
            ++Answers;
            AnswerPrintClientMessage(this, Message);
            // Returns without the inherited handler, so what appears on the page comes from the
            // routine alone.
            return;
        }
        TCustomControl::WndProc(Message);
    }
};

TEST(TbrPrint, PrintClientPaintsThroughTheControlAndRestoresTheDC)
{
    auto* control = new PrintedControl(nullptr);
    std::unique_ptr<PrintedControl> owner(control);
    control->SetParent(harness::HostForm());
    control->SetBounds(10, 10, 40, 30);
    harness::Pump();
    Page page(40, 30);
    SetWindowOrgEx(page.DC, 0, 0, nullptr);
    SendMessageA(control->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(page.DC), PRF_CLIENT);
    EXPECT_EQ(control->Answers, 1);
    // The paint fills from (2, 2), and the moved origin puts that corner at (3, 3). Were the move
    // lost, (2, 2) would be red as well.
    EXPECT_EQ(page.At(3, 3), 0x0000FFu) << "painted, origin moved by the paint";
    EXPECT_EQ(page.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(page.At(20, 20), 0xFFFFFFu);
    POINT origin;
    GetWindowOrgEx(page.DC, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

// --- Message queue ---

void DrainQueue()
{
    // Dispatched, so that a window left invalid by an earlier test is painted and its WM_PAINT
    // stops coming back.
    MSG msg;
    // A window that never validates itself would produce WM_PAINT forever, so the number of turns
    // is bounded.
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&msg);
}

TEST(TbrQueue, DiscardStopsAtAQuitAndPostsItAgain)
{
    DrainQueue();
    DWORD thread = GetCurrentThreadId();
    PostThreadMessageA(thread, WM_CHAR, 'a', 0);
    // Posted as an ordinary message, so it keeps its place between the two characters;
    // PostQuitMessage would let the posted messages go first.
    PostThreadMessageA(thread, WM_QUIT, 7, 0);
    PostThreadMessageA(thread, WM_CHAR, 'b', 0);
    // The range includes WM_QUIT. The walk removes 'a', meets the quit and stops, so 'b' survives,
    // and the quit posted again now stands behind it.
    DiscardMessages(WM_NULL, WM_CHAR);

    std::vector<std::pair<UINT, WPARAM>> left;
    MSG msg;
    // The quit ends the walk, as a message loop would end there.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        left.push_back({msg.message, msg.wParam});
        if (msg.message == WM_QUIT)
            break;
    }
    std::vector<std::pair<UINT, WPARAM>> expected{{WM_CHAR, 'b'}, {WM_QUIT, 7}};
    EXPECT_EQ(left, expected);
}

struct Painted
{
    int Paints = 0;
};

// Reads the counter without a null check, so the pointer has to be set before the first WM_PAINT
// is dispatched.
LRESULT CALLBACK CountingWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_PAINT) {
        ++reinterpret_cast<Painted*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA))->Paints;
        PAINTSTRUCT ps;
        // BeginPaint validates the window. Without it WM_PAINT would keep coming back and the
        // count would mean nothing.
        BeginPaint(Wnd, &ps);
        EndPaint(Wnd, &ps);
        return 0;
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

TEST(TbrQueue, PumpPaintsOnlyAndPassesAQuitOn)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TbrCountingTest";
    RegisterClassA(&wc);
    Painted painted;
    HWND wnd = CreateWindowExA(0, "TbrCountingTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                               harness::HostForm()->Handle(), nullptr, nullptr, nullptr);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&painted));
    harness::Pump();
    DrainQueue();
    // The paints caused by creating the window are over by now, so the count covers just the
    // invalidation that follows.
    painted.Paints = 0;

    InvalidateRect(wnd, nullptr, FALSE);
    // Waits in the queue ahead of the paint; a pump that took everything would remove it.
    PostMessageA(wnd, WM_APP, 1, 0);
    PumpPaintMessages();
    EXPECT_EQ(painted.Paints, 1);
    EXPECT_FALSE(GetUpdateRect(wnd, nullptr, FALSE));
    MSG msg;
    // Also takes the message out, so that the quit is the next one found below.
    ASSERT_TRUE(PeekMessageA(&msg, wnd, WM_APP, WM_APP, PM_REMOVE)) << "posted messages stay";

    InvalidateRect(wnd, nullptr, FALSE);
    PostQuitMessage(7);
    // PeekMessage hands out WM_QUIT whatever message filter is given, so even a pump for paints
    // meets it and has to post it again with its exit code.
    PumpPaintMessages();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(wnd);
    harness::Pump();
}

} // namespace
