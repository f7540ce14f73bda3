// Times the themed layer against the system's own share of the same work, in one run:
//   gradient      10 000 GradientFillRects of 200 x 24 on the ramp road (the system's
//                 GradientFill turned off), against GradientFill of msimg32 on the same
//                 rectangles and colours;
//   gradient_lines the same with the ramp's lines painted one GDI call each, for comparison;
//   theme_switch  WM_THEMECHANGED sent 200 times to the manager's window (environment update,
//                 visual-style handles closed and opened, broadcast to 20 listeners), against
//                 200 times LoadLibrary of "uxtheme.dll", OpenThemeData and CloseThemeData of the
//                 ten classes on one window, and FreeLibrary.
// Each row prints both times (medians of five rounds taken by turns), their ratio, and the GDI
// object count before and after.
//
//   theme_bench
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"

#include "BenchClock.h"
#include "WindowHarness.h"

#include <windows.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct Row
{
    const char* Name;
    double Ours, Peer;
    int GdiBefore, GdiAfter;
};

// Ours and the peer by turns, five rounds each on a shared machine; the medians.
constexpr int kRounds = 5;
void TimeBoth(Row& R, const std::function<void()>& Ours, const std::function<void()>& Peer)
{
    std::vector<double> ours, peer;
    for (int i = 0; i < kRounds; ++i)
        for (auto [fn, times] : {std::pair{&Ours, &ours}, std::pair{&Peer, &peer}}) {
            const double start = Seconds();
            (*fn)();
            times->push_back(Seconds() - start);
        }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    R.Ours = ours[kRounds / 2];
    R.Peer = peer[kRounds / 2];
}

// Rectangles across a 400 x 240 bitmap and four colour pairs, as a theme paints captions.
constexpr int kFills = 10000;
RECT FillRect(int I)
{
    const int x = (I * 37) % 200, y = (I * 13) % 216;
    return RECT{x, y, x + 200, y + 24};
}
const TColor kPairs[4][2] = {{0xF0D0B0, 0x905030}, {0xFFFFFF, 0xC0C0C0}, {0x3060C0, 0x102040}, {0x80FF80, 0x008000}};

Row Gradient(const char* Name, TGradientRoad Road)
{
    TBitmap target(400, 240);
    HDC dc = target.Canvas()->Handle();
    Row row{Name, 0, 0, harness::GdiObjectCount(), 0};
    TimeBoth(row, [&] {
        SetGradientRoad(Road);
        for (int i = 0; i < kFills; ++i)
            GradientFillRect(dc, FillRect(i), kPairs[i % 4][0], kPairs[i % 4][1], i % 2);
        SetGradientRoad(TGradientRoad::System);
    }, [&] {
        for (int i = 0; i < kFills; ++i) {
            const RECT r = FillRect(i);
            const TColor a = kPairs[i % 4][0], b = kPairs[i % 4][1];
            TRIVERTEX v[2] = {{r.left, r.top, static_cast<COLOR16>((a & 0xFF) << 8), static_cast<COLOR16>(a & 0xFF00),
                               static_cast<COLOR16>((a >> 8) & 0xFF00), 0},
                              {r.right, r.bottom, static_cast<COLOR16>((b & 0xFF) << 8),
                               static_cast<COLOR16>(b & 0xFF00), static_cast<COLOR16>((b >> 8) & 0xFF00), 0}};
            GRADIENT_RECT g{0, 1};
            GradientFill(dc, v, 2, &g, 1, i % 2 ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        }
    });
    row.GdiAfter = harness::GdiObjectCount();
    return row;
}

class Listener : public TThemeListener
{
public:
    void Dispatch(TMessage& Message) override { Heard += Message.Msg == WM_THEMENOTIFY; }
    int Heard = 0;
};

constexpr int kSwitches = 200;

Row ThemeSwitch()
{
    Listener listeners[20];
    for (Listener& l : listeners)
        AddThemeListener(&l);
    Row row{"theme_switch", 0, 0, harness::GdiObjectCount(), 0};
    HWND wnd = ThemeManager->Handle();
    using TOpen = decltype(&::OpenThemeData);
    using TClose = decltype(&::CloseThemeData);
    TimeBoth(row, [&] {
        for (int i = 0; i < kSwitches; ++i)
            SendMessageA(wnd, WM_THEMECHANGED, 0, 0);
    }, [&] {
        for (int i = 0; i < kSwitches; ++i) {
            HMODULE lib = LoadLibraryA("uxtheme.dll");
            auto open = reinterpret_cast<TOpen>(reinterpret_cast<void*>(GetProcAddress(lib, "OpenThemeData")));
            auto close = reinterpret_cast<TClose>(reinterpret_cast<void*>(GetProcAddress(lib, "CloseThemeData")));
            HTHEME handles[vsClassCount];
            for (int c = 0; c < vsClassCount; ++c)
                handles[c] = open(wnd, VisualStyleClassNames[c]);
            for (HTHEME h : handles)
                if (h)
                    close(h);
            FreeLibrary(lib);
        }
    });
    row.GdiAfter = harness::GdiObjectCount();
    for (Listener& l : listeners) {
        if (l.Heard != 3 * kSwitches * kRounds)
            std::fprintf(stderr, "theme_bench: a listener heard %d notifications\n", l.Heard);
        RemoveThemeListener(&l);
    }
    return row;
}

} // namespace

int main()
{
    StartThemedLayer();
    // One of each first: libraries loaded, caches warm.
    GradientFillRect(TBitmap(8, 8).Canvas()->Handle(), RECT{0, 0, 8, 8}, clWhite, clBlack, 0);
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
    const Row rows[] = {Gradient("gradient", TGradientRoad::Ramp), Gradient("gradient_lines", TGradientRoad::RampLines),
                        ThemeSwitch()};
    std::printf("visual styles active: %s\n", ThemeEnvironment().VisualStylesActive ? "yes" : "no");
    std::printf("%-14s %10s %10s %8s %10s %9s\n", "row", "ours_ms", "peer_ms", "ratio", "gdi_before", "gdi_after");
    for (const Row& r : rows)
        std::printf("%-14s %10.1f %10.1f %8.2f %10d %9d\n", r.Name, r.Ours * 1000, r.Peer * 1000, r.Ours / r.Peer,
                    r.GdiBefore, r.GdiAfter);
    StopThemedLayer();
    return 0;
}
