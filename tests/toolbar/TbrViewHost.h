// A small control that shows a view, for the view tests: no control of the programs shows
// one. It owns a root item and a view of the root's children, erases in clBtnFace, paints with
// PaintViewers and takes its size from the view's AutoSize. Its view counts its layouts. It
// answers WM_GETOBJECT through the view, as a window that shows one must.
#pragma once

#include "WindowHarness.h"
#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/Handles.h"
#include "ui/toolbar/TbrItem.h"

#include <memory>
#include <string>
#include <vector>

namespace tbrview {

class THostView;

class TViewHost : public TCustomControl
{
public:
    // A toolbar view, or a popup view (menu lines) when IsToolbar is false.
    explicit TViewHost(bool IsToolbar = true, TTbrViewOrientation Orientation = tbvoHorizontal, int WrapOffset = 0);
    ~TViewHost() override;
    std::string ClassName() const override { return "TViewHost"; }

    TTbrCustomItem* Root;
    TTbrView* View;
    // LayOutViewers calls so far.
    int Layouts() const;

    // A named child of Root (or of Parent) with a caption.
    TTbrCustomItem* Add(const std::string& Caption, TTbrCustomItem* Parent = nullptr, TTbrItemStyle Style = 0);
    TTbrItemViewer* ViewerOf(TTbrCustomItem* Item) const { return View->Find(Item); }
    // Lays the view out and shows the host at the host form's top left.
    void ShowLaidOut();

protected:
    // Accessibility clients ask the window that shows the view, which passes the question on.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_GETOBJECT && View && View->AnswerGetObject(Message))
            return;
        TCustomControl::WndProc(Message);
    }
    void Paint() override
    {
        RECT client = ClientRect();
        TGdiObject brush(CreateSolidBrush(ColorToColorRef(clBtnFace)));
        FillRect(Canvas()->Handle(), &client, static_cast<HBRUSH>(brush.Get()));
        View->PaintViewers(Canvas());
    }
};

class THostView : public TTbrView
{
public:
    THostView(TViewHost* Host, TTbrCustomItem* Root, bool IsToolbar)
        : TTbrView(nullptr, nullptr, Root, Host, IsToolbar, false), FHost(Host)
    {
    }
    void AutoSize(int AWidth, int AHeight) override { FHost->SetBounds(FHost->Left(), FHost->Top(), AWidth, AHeight); }
    void LayOutViewers() override
    {
        ++Layouts;
        TTbrView::LayOutViewers();
    }
    SIZE NewSize() const { return FNewSize; }
    int Layouts = 0;

private:
    TViewHost* FHost;
};

inline TViewHost::TViewHost(bool IsToolbar, TTbrViewOrientation Orientation, int WrapOffset)
    : TCustomControl(nullptr), Root(new TTbrCustomItem(nullptr)), View(nullptr)
{
    SetColor(clBtnFace);
    SetBounds(0, 0, 50, 30);
    SetParent(harness::HostForm());
    View = new THostView(this, Root, IsToolbar);
    View->SetOrientation(Orientation);
    View->SetWrapOffset(WrapOffset);
}

inline TViewHost::~TViewHost()
{
    delete View;
    delete Root;
}

inline int TViewHost::Layouts() const
{
    return static_cast<THostView*>(View)->Layouts;
}

inline TTbrCustomItem* TViewHost::Add(const std::string& Caption, TTbrCustomItem* Parent, TTbrItemStyle Style)
{
    auto* item = new TTbrCustomItem(nullptr);
    item->SetCaption(Caption);
    if (Style)
        item->SetItemStyle(Style);
    (Parent ? Parent : Root)->Add(item);
    return item;
}

inline void TViewHost::ShowLaidOut()
{
    View->EnsurePositions();
    HandleNeeded();
    harness::Pump();
}

// The metrics of the view's font, as the layout measures with it.
inline TEXTMETRICA ViewMetrics(TTbrView* View)
{
    TWindowDC screen(nullptr);
    TSelectObject select(screen.Get(), View->ViewFont());
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen.Get(), &metrics);
    return metrics;
}

// Width of Text in the view's font (accelerator marks taken out).
inline int ViewTextWidth(TTbrView* View, const std::string& Text)
{
    TWindowDC screen(nullptr);
    TSelectObject select(screen.Get(), View->ViewFont());
    std::string plain;
    for (size_t i = 0; i < Text.size(); ++i)
        if (Text[i] != '&' || (i + 1 < Text.size() && Text[i + 1] == '&' && (++i, true)))
            plain += Text[i];
    SIZE size{};
    GetTextExtentPoint32A(screen.Get(), plain.data(), static_cast<int>(plain.size()), &size);
    return plain.empty() ? 0 : size.cx;
}

// A 16 x 16 image list with one image: a red 6 x 6 square in the middle of a transparent field.
inline std::unique_ptr<TImageList> RedSquareImages()
{
    auto images = std::make_unique<TImageList>(nullptr);
    std::vector<std::string> rows(16, std::string(16, '.'));
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 11; ++x)
            rows[y][x] = 'r';
    images->AddPattern(rows, {{'r', static_cast<TColor>(0x0000FF)}});
    return images;
}

// The first pixel of Color in Bitmap's rectangle R, reading rows; (-1, -1) when none.
inline POINT FirstPixelOf(const TBitmap& Bitmap, const RECT& R, TColor Color)
{
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            if (harness::Rgb(Bitmap.Pixel(x, y)) == harness::Rgb(Color))
                return POINT{x, y};
    return POINT{-1, -1};
}


// A popup of Item's children opened at a screen point, without a parent view (a context menu).
inline std::unique_ptr<TTbrPopupWindow> OpenAt(TTbrCustomItem* Item, POINT P, bool SelectFirst = false,
                                               TTbrPopupAlignment Alignment = tbpaLeft)
{
    std::unique_ptr<TTbrPopupWindow> window(Item->OpenPopup(nullptr, nullptr, Alignment, P, SelectFirst, false, false));
    harness::Pump();
    return window;
}

// The popup windows of this thread that exist (shown or not).
inline int PopupWindowCount()
{
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Wnd, LPARAM Data) {
            if (harness::ClassName(Wnd) == "TTbrPopupWindow")
                ++*reinterpret_cast<int*>(Data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Pumps for Ms milliseconds, handing the popups' menu timers (WM_TIMER 9000..9003) to their
// views as the menu loop does.
inline void PumpMenuTimers(int Ms)
{
    const DWORD end = GetTickCount() + Ms;
    while (static_cast<LONG>(GetTickCount() - end) < 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.wParam >= 9000 && msg.wParam <= 9003)
                if (auto* popup = dynamic_cast<TTbrPopupWindow*>(TWinControl::FindControl(msg.hwnd))) {
                    popup->View()->TimerExpired(static_cast<int>(msg.wParam - 9000));
                    continue;
                }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

// The centre of a viewer on the screen.
inline POINT ScreenCentre(TTbrItemViewer* Viewer)
{
    const RECT& b = Viewer->BoundsRect();
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(Viewer->View()->Window()->Handle(), &p);
    return p;
}

} // namespace tbrview
