// Times a dock of twelve windows against Wine's own rebar with twelve bands, in one run:
//   resize  the form resized through the same 200 widths from 300 to 1 200 pixels, each resize
//           timed until the repaint is done (the dock wraps and shrinks its rows; the rebar,
//           RBS_VARHEIGHT | RBS_BANDBORDERS, wraps its bands), per resize;
//   drag    a smooth drag of one window along an over-full row of twelve (pushing its
//           neighbours), 200 mouse moves (SetCursorPos, then a posted WM_MOUSEMOVE for the drag
//           loop), against the rebar's band dragged with RB_BEGINDRAG, 200 RB_DRAGMOVE (each
//           followed by UpdateWindow) and RB_ENDDRAG over the same distances, per move;
//   hooks   100 000 messages sent and 100 000 posted and dispatched to a window of the thread
//           with twelve docked windows, against the same with none (no peer has per-thread
//           hooks: the floor is our own);
//   hooks_float  the same with twelve floating windows, which hold the thread's hooks.
// Each row prints both times (medians of five rounds taken by turns), their ratio, and the GDI
// object count before and after.
//
//   dock_bench [resize] [drag] [hooks] [hooks_float]   (the rows to run; all without)
#include "ui/toolbar/TbrDock.h"

#include "BenchClock.h"
#include "BenchRows.h"
#include "WindowHarness.h"

#include "framework/Forms.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fixed content; a shrinking one gives up length down to a third of it.
class TBenchBar : public TTbrCustomDockableWindow
{
public:
    TBenchBar(TComponent* Owner, int W, int H, bool Shrinks)
        : TTbrCustomDockableWindow(Owner), FW(W), FH(H), FShrinks(Shrinks)
    {
    }
    void ComputeArrangement(bool, TBarPlacement, SIZE& Size, TTbrDock* NewDock, bool) override
    {
        BaseSizeOf(Size);
        if (NewDock && CurrentSize() > 0) {
            SIZE nc{};
            GetDockedNCAreaSize(nc);
            Size.cx = CurrentSize() - nc.cx;
        }
    }
    void BaseSizeOf(SIZE& Size) override { Size = {FW, FH}; }
    void MinimumShrinkSize(SIZE& Size) override
    {
        if (FShrinks)
            Size.cx = FW / 3;
    }
    TTbrShrinkMode ShrinkModeOf() override { return FShrinks ? smShrink : smNone; }

private:
    int FW, FH;
    bool FShrinks;
};

constexpr int kBars = 12;
int BarWidth(int I)
{
    return 40 + (I * 53) % 121; // 40 .. 160
}
constexpr int kBarHeight = 22;

constexpr int kRounds = 5;
constexpr int kWidths = 200;
int WidthAt(int I)
{
    return 300 + (I * 900) / (kWidths - 1);
}

// A rebar with a band per window size; a band that Shrinks may give up two thirds of its child.
HWND MakeRebar(HWND Parent, int Width, DWORD Style, bool (*Shrinks)(int Band))
{
    HWND rebar = CreateWindowExA(0, REBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                     RBS_BANDBORDERS | CCS_NODIVIDER | Style,
                                 0, 0, Width, 30, Parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < kBars; ++i) {
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, BarWidth(i), kBarHeight, rebar,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        REBARBANDINFOA band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE;
        band.fStyle = RBBS_CHILDEDGE;
        band.hwndChild = child;
        band.cxMinChild = Shrinks(i) ? BarWidth(i) / 3 : BarWidth(i);
        band.cyMinChild = kBarHeight;
        band.cx = BarWidth(i) + 10;
        SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    }
    return rebar;
}

void Repaint(HWND Wnd)
{
    RedrawWindow(Wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

double ResizeRound(TForm* Form, HWND Rebar)
{
    HWND wnd = Form->Handle();
    const double start = Seconds();
    for (int i = 0; i < kWidths; ++i) {
        Form->SetBounds(Form->Left(), Form->Top(), WidthAt(i % 2 ? kWidths - 1 - i / 2 : i / 2), 400);
        if (Rebar)
            SendMessageA(Rebar, WM_SIZE, 0, 0);
        Repaint(wnd);
    }
    return (Seconds() - start) / kWidths;
}

BenchRow Resize()
{
    auto ours = std::make_unique<TForm>(nullptr);
    ours->SetBounds(20, 20, 1200, 400);
    auto* dock = new TTbrDock(ours.get());
    dock->SetParent(ours.get());
    dock->BeginArrangeUpdate();
    for (int i = 0; i < kBars; ++i) {
        auto* bar = new TBenchBar(ours.get(), BarWidth(i), kBarHeight, i % 4 == 1);
        bar->SetParent(dock);
    }
    dock->EndArrangeUpdate();
    ours->Show();

    auto peer = std::make_unique<TForm>(nullptr);
    peer->SetBounds(40, 40, 1200, 400);
    peer->Show();
    HWND rebar = MakeRebar(peer->Handle(), 1200, RBS_VARHEIGHT, [](int I) { return I % 4 == 1; });
    harness::Settle(ours->Handle());
    harness::Settle(peer->Handle());
    harness::Pump();
    ResizeRound(ours.get(), nullptr);
    ResizeRound(peer.get(), rebar);

    BenchRow row{"resize", 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> o, p;
    for (int r = 0; r < kRounds; ++r) {
        o.push_back(ResizeRound(ours.get(), nullptr));
        p.push_back(ResizeRound(peer.get(), rebar));
    }
    harness::Pump();
    row.GdiAfter = harness::GdiObjectCount();
    row.Ours = MedianOf(o);
    row.Peer = MedianOf(p);
    if (dock->Height() <= kBarHeight)
        std::fprintf(stderr, "dock_bench: the dock never wrapped (height %d)\n", dock->Height());
    return row;
}

// The same twelve windows in one row of a dock too short for them, and the same bands.
constexpr int kMoves = 200;
int MoveX(int Start, int I)
{
    // 100 pixels towards the row's start by steps of 1 (the windows there give way), and back.
    return I < kMoves / 2 ? Start - I : Start - kMoves + I;
}

struct TDragDriver
{
    // Each step places the cursor and posts the move the drag loop reads, then the next step;
    // after the last, the release.
    TDragDriver(HWND Bar, POINT Start) : FBar(Bar), FStart(Start)
    {
        FWnd = AllocateHWnd([this](TMessage& M) {
            if (M.Msg != WM_APP) {
                M.Result = DefWindowProcA(FWnd, M.Msg, M.WParam, M.LParam);
                return;
            }
            if (FStep == 0)
                FBegin = Seconds();
            if (FStep == kMoves / 2) {
                RECT r;
                GetWindowRect(FBar, &r);
                FMidLeft = r.left;
            }
            if (FStep < kMoves) {
                POINT p{MoveX(FStart.x, FStep + 1), FStart.y};
                SetCursorPos(p.x, p.y);
                ScreenToClient(FBar, &p);
                PostMessageA(FBar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                ++FStep;
                PostMessageA(FWnd, WM_APP, 0, 0);
            } else {
                FEnd = Seconds();
                PostMessageA(FBar, WM_LBUTTONUP, 0, 0);
            }
        });
    }
    ~TDragDriver() { DeallocateHWnd(FWnd); }
    HWND FWnd, FBar;
    POINT FStart;
    int FStep = 0;
    LONG FMidLeft = 0; // where the window stood halfway
    double FBegin = 0, FEnd = 0;
};

double OurDragRound(TBenchBar* Bar, LONG* MidLeft = nullptr)
{
    RECT r;
    GetWindowRect(Bar->Handle(), &r);
    POINT start{r.left + 4, (r.top + r.bottom) / 2};
    SetCursorPos(start.x, start.y);
    TDragDriver driver(Bar->Handle(), start);
    PostMessageA(driver.FWnd, WM_APP, 0, 0);
    Bar->StartDragMove(2, (r.bottom - r.top) / 2);
    if (MidLeft)
        *MidLeft = driver.FMidLeft;
    return (driver.FEnd - driver.FBegin) / kMoves;
}

// The rebar's own band drag, by the mouse messages it answers (its RB_DRAGMOVE does nothing
// under this Wine): pressed on the band's gripper, 200 moves with the button held, each followed
// by UpdateWindow, and the release.
double PeerDragRound(HWND Rebar, POINT Start)
{
    const double start = Seconds();
    SendMessageA(Rebar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Start.x, Start.y));
    for (int i = 0; i < kMoves; ++i) {
        SendMessageA(Rebar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(MoveX(Start.x, i + 1), Start.y));
        UpdateWindow(Rebar);
    }
    SendMessageA(Rebar, WM_LBUTTONUP, 0, MAKELPARAM(Start.x, Start.y));
    return (Seconds() - start) / kMoves;
}

// The driver alone: the same cursor moves and posted messages, to a window that does nothing,
// through a plain loop. SetCursorPos is a round trip to the X server under Wine.
double DriverRound(POINT Start)
{
    HWND sink = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    TDragDriver driver(sink, Start);
    PostMessageA(driver.FWnd, WM_APP, 0, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        bool end = msg.hwnd == sink && msg.message == WM_LBUTTONUP;
        DispatchMessageA(&msg);
        if (end)
            break;
    }
    DestroyWindow(sink);
    return (driver.FEnd - driver.FBegin) / kMoves;
}

std::vector<BenchRow> Drag()
{
    // 700 pixels of dock for twelve windows of 40 to 160 (about 1 300 with their frames), each
    // able to shrink to a third: the row is over-full, and the dragged window moves along it by
    // shrinking the windows before it.
    auto ours = std::make_unique<TForm>(nullptr);
    ours->SetBounds(20, 20, 700, 200);
    auto* dock = new TTbrDock(ours.get());
    dock->SetLimitToOneRow(true);
    dock->SetParent(ours.get());
    dock->BeginArrangeUpdate();
    std::vector<TBenchBar*> bars;
    for (int i = 0; i < kBars; ++i) {
        auto* bar = new TBenchBar(ours.get(), BarWidth(i), kBarHeight, true);
        bar->SetDockPos(i * 100);
        bar->SetParent(dock);
        bars.push_back(bar);
    }
    dock->EndArrangeUpdate();
    ours->Show();

    auto peer = std::make_unique<TForm>(nullptr);
    peer->SetBounds(40, 300, 700, 200);
    peer->Show();
    HWND rebar = MakeRebar(peer->Handle(), 700, 0, [](int) { return true; });
    harness::Settle(ours->Handle());
    harness::Settle(peer->Handle());
    harness::Pump();
    TBenchBar* dragged = bars[kBars / 2];
    RECT band{};
    SendMessageA(rebar, RB_GETRECT, kBars / 2, reinterpret_cast<LPARAM>(&band));
    POINT peerStart{band.left + 2, (band.top + band.bottom) / 2};
    RECT ourStart;
    GetWindowRect(dragged->Handle(), &ourStart);
    LONG ourMid = 0;
    OurDragRound(dragged, &ourMid);
    PeerDragRound(rebar, peerStart);
    DriverRound({300, 100});
    // Both really move: halfway out, each has gone along its row.
    {
        RECT moved{};
        SendMessageA(rebar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(peerStart.x, peerStart.y));
        SendMessageA(rebar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(peerStart.x - 60, peerStart.y));
        SendMessageA(rebar, RB_GETRECT, kBars / 2, reinterpret_cast<LPARAM>(&moved));
        SendMessageA(rebar, WM_LBUTTONUP, 0, MAKELPARAM(peerStart.x - 60, peerStart.y));
        SendMessageA(rebar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(moved.left + 2, peerStart.y));
        SendMessageA(rebar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(peerStart.x, peerStart.y));
        SendMessageA(rebar, WM_LBUTTONUP, 0, MAKELPARAM(peerStart.x, peerStart.y));
        if (moved.left == band.left)
            std::fprintf(stderr, "dock_bench: the rebar's band did not move\n");
        std::fprintf(stderr, "dock_bench: halfway, the dragged window went from %ld to %ld, the band from %ld to %ld\n",
                     ourStart.left, ourMid, band.left, moved.left);
    }

    BenchRow raw{"drag_raw", 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> o, p, n;
    for (int r = 0; r < kRounds; ++r) {
        o.push_back(OurDragRound(dragged));
        p.push_back(PeerDragRound(rebar, peerStart));
        n.push_back(o.back() - DriverRound({300, 100}));
    }
    harness::Pump();
    raw.GdiAfter = harness::GdiObjectCount();
    raw.Ours = MedianOf(o);
    raw.Peer = MedianOf(p);
    BenchRow net = raw;
    net.Name = "drag";
    net.Ours = MedianOf(n);
    return {net, raw};
}

constexpr int kMessages = 100000;
double MessageRound(HWND Wnd)
{
    const double start = Seconds();
    for (int i = 0; i < kMessages; ++i)
        SendMessageA(Wnd, WM_APP, i, 0);
    MSG msg;
    for (int i = 0; i < kMessages; ++i) {
        PostMessageA(Wnd, WM_APP, i, 0);
        if (PeekMessageA(&msg, Wnd, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    return Seconds() - start;
}

// Twelve windows docked (Floating false) or floating in their forms, made anew each round.
BenchRow Hooks(bool Floating)
{
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(20, 20, 600, 200);
    auto* dock = new TTbrDock(form.get());
    dock->SetParent(form.get());
    form->Show();
    harness::Settle(form->Handle());
    BenchRow row{Floating ? "hooks_float" : "hooks", 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> with, without;
    for (int r = 0; r < kRounds + 1; ++r) {
        std::vector<std::unique_ptr<TBenchBar>> bars;
        for (int i = 0; i < kBars; ++i) {
            bars.push_back(std::make_unique<TBenchBar>(nullptr, 40, 20, false));
            bars.back()->SetParent(dock);
            if (Floating) {
                bars.back()->SetFloatingPosition({100 + 20 * i, 300});
                bars.back()->SetFloatingState(true);
            }
        }
        harness::Pump();
        double w = MessageRound(target);
        bars.clear();
        harness::Pump();
        double n = MessageRound(target);
        if (r > 0) { // the first round warms up
            with.push_back(w);
            without.push_back(n);
        }
    }
    DestroyWindow(target);
    form.reset();
    harness::Pump();
    row.GdiAfter = harness::GdiObjectCount();
    row.Ours = MedianOf(with);
    row.Peer = MedianOf(without);
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);
    // The rows named on the command line, else all.
    auto wanted = [&](const char* Name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], Name) == 0)
                return true;
        return false;
    };
    std::vector<BenchRow> rows;
    if (wanted("resize"))
        rows.push_back(Resize());
    if (wanted("drag"))
        for (const BenchRow& r : Drag())
            rows.push_back(r);
    if (wanted("hooks"))
        rows.push_back(Hooks(false));
    if (wanted("hooks_float"))
        rows.push_back(Hooks(true));
    PrintBenchRows(rows);
    return 0;
}
