// Times a dock of twelve windows against Wine's own rebar with twelve bands, in one run:
//   resize  the form resized through the same 200 widths from 300 to 1 200 pixels, each resize
//           timed until the repaint is done (the dock wraps and shrinks its rows; the rebar,
//           RBS_VARHEIGHT | RBS_BANDBORDERS, wraps its bands), per resize;
//   hooks   100 000 messages sent and 100 000 posted and dispatched to a window of the thread
//           while twelve dockable windows hold the thread's hooks, against the same with none
//           (no peer has per-thread hooks: the floor is our own).
// Each row prints both times (medians of five rounds taken by turns), their ratio, and the GDI
// object count before and after.
//
//   dock_bench
#include "ui/toolbar/TbrDock.h"

#include "BenchClock.h"
#include "BenchRows.h"
#include "WindowHarness.h"

#include "framework/Forms.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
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
    HWND rebar = CreateWindowExA(0, REBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                     RBS_VARHEIGHT | RBS_BANDBORDERS | CCS_NODIVIDER,
                                 0, 0, 1200, 30, peer->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < kBars; ++i) {
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, BarWidth(i), kBarHeight, rebar,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        REBARBANDINFOA band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE;
        band.fStyle = RBBS_CHILDEDGE;
        band.hwndChild = child;
        band.cxMinChild = i % 4 == 1 ? BarWidth(i) / 3 : BarWidth(i);
        band.cyMinChild = kBarHeight;
        band.cx = BarWidth(i) + 10;
        SendMessageA(rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    }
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

BenchRow Hooks()
{
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    auto form = std::make_unique<TForm>(nullptr);
    BenchRow row{"hooks", 0, 0, harness::GdiObjectCount(), 0};
    std::vector<double> with, without;
    for (int r = 0; r < kRounds + 1; ++r) {
        std::vector<std::unique_ptr<TBenchBar>> bars;
        for (int i = 0; i < kBars; ++i)
            bars.push_back(std::make_unique<TBenchBar>(nullptr, 40, 20, false));
        double w = MessageRound(target);
        bars.clear();
        double n = MessageRound(target);
        if (r > 0) { // the first round warms up
            with.push_back(w);
            without.push_back(n);
        }
    }
    DestroyWindow(target);
    row.GdiAfter = harness::GdiObjectCount();
    row.Ours = MedianOf(with);
    row.Peer = MedianOf(without);
    return row;
}

} // namespace

int main()
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);
    PrintBenchRows({Resize(), Hooks()});
    return 0;
}
