// Docks on forms of their own, a dockable window of fixed content for the layout, and a
// striped background painter whose stripes follow the x coordinate it is aligned to.
#pragma once

#include "ui/toolbar/TbrDock.h"
#include "ui/toolbar/TbrToolWindow.h"

#include "WindowHarness.h"

#include "framework/Forms.h"
#include "framework/Handles.h"

#include <memory>
#include <vector>

namespace dock_fixtures {

// Content of a fixed size; while the dock shrinks it along its row, its content is the length
// it was given less its frame.
class TTestBar : public TTbrCustomDockableWindow
{
public:
    TTestBar(TComponent* Owner, int W, int H, TTbrShrinkMode Mode = smNone, int MinAlong = 0)
        : TTbrCustomDockableWindow(Owner), FW(W), FH(H), FMode(Mode), FMinAlong(MinAlong)
    {
    }
    void ComputeArrangement(bool, TBarPlacement, SIZE& Size, TTbrDock* NewDock, bool) override
    {
        BaseSizeOf(Size);
        if (NewDock && CurrentSize() > 0) {
            SIZE nc{};
            GetDockedNCAreaSize(nc);
            if (NewDock->Vertical())
                Size.cy = CurrentSize() - nc.cy;
            else
                Size.cx = CurrentSize() - nc.cx;
        }
        ++Computed;
    }
    void BaseSizeOf(SIZE& Size) override
    {
        bool vertical = CurrentDock() && CurrentDock()->Vertical();
        Size = vertical ? SIZE{FH, FW} : SIZE{FW, FH};
    }
    void MinimumShrinkSize(SIZE& Size) override
    {
        if (FMinAlong <= 0)
            return;
        if (CurrentDock() && CurrentDock()->Vertical())
            Size.cy = FMinAlong;
        else
            Size.cx = FMinAlong;
    }
    TTbrShrinkMode ShrinkModeOf() override { return FMode; }
    int Computed = 0;

private:
    int FW, FH;
    TTbrShrinkMode FMode;
    int FMinAlong;
};

// Vertical stripes 3 pixels wide, alternating two colours from DrawRect's left edge.
class TStripes : public TTbrBasicBackground
{
public:
    static constexpr COLORREF A = RGB(200, 40, 40), B = RGB(40, 40, 200);
    using TTbrBasicBackground::TTbrBasicBackground;
    void PaintBackground(HDC DC, const RECT& DrawRect) override
    {
        RECT box;
        GetClipBox(DC, &box);
        TGdiObject a(CreateSolidBrush(A)), b(CreateSolidBrush(B));
        for (int x = box.left; x < box.right; ++x) {
            int n = x - DrawRect.left;
            RECT column{x, box.top, x + 1, box.bottom};
            FillRect(DC, &column, static_cast<HBRUSH>(((n % 6 + 6) % 6 < 3 ? a : b).Get()));
        }
    }
    // The colour at x of the parent's client area.
    static COLORREF At(int X) { return (X % 6 + 6) % 6 < 3 ? A : B; }
    HPALETTE BackgroundPalette() override { return nullptr; }
    void AddChangeListener(TObject* Listener, TNotifyEvent Handler) override { Listeners.push_back({Listener, Handler}); }
    void SystemColorsChanged() override { ++ColorChanges; }
    void RemoveChangeListener(TObject* Listener) override
    {
        std::erase_if(Listeners, [&](const auto& L) { return L.first == Listener; });
    }
    bool HasBackground() override { return true; }
    std::vector<std::pair<TObject*, TNotifyEvent>> Listeners;
    int ColorChanges = 0;
};

// Screen points on the form of a floating window: its caption near the left, its close button.
inline POINT FloatingCaptionPoint(TTbrCustomDockableWindow* Window)
{
    RECT r;
    GetWindowRect(Window->FloatingForm()->Handle(), &r);
    return {r.left + 12, r.top + GetSystemMetrics(SM_CYFRAME) + 5};
}

inline POINT FloatingClosePoint(TTbrCustomDockableWindow* Window)
{
    RECT r;
    GetWindowRect(Window->FloatingForm()->Handle(), &r);
    const int cap = GetSystemMetrics(SM_CYSMCAPTION);
    return {r.right - GetSystemMetrics(SM_CXFRAME) - cap / 2, r.top + GetSystemMetrics(SM_CYFRAME) + cap / 2};
}

// A shown form of its own with one dock.
struct TDockForm
{
    explicit TDockForm(TTbrDockPosition Position = dpTop, int ClientW = 250, int ClientH = 200)
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(40, 40, 400, 300);
        Form->SetClientWidth(ClientW);
        Form->SetClientHeight(ClientH);
        Dock = new TTbrDock(Form.get());
        Dock->SetPosition(Position);
        Dock->SetParent(Form.get());
        Form->Show();
        harness::Settle(Form->Handle());
    }
    template <typename T = TTestBar, typename... A>
    T* Add(A... Args)
    {
        auto* bar = new T(Form.get(), Args...);
        bar->SetParent(Dock);
        return bar;
    }
    std::unique_ptr<TForm> Form;
    TTbrDock* Dock;
};

} // namespace dock_fixtures
