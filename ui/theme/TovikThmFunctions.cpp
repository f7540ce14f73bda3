/*
 * Draws the edit frames through the active theme and applies them to a control's window border.
 * PaintTovikEditBorder obtains the window DC, clips it to the border, lays the parent's background
 * and then calls one of the two painters it was given. Both painters describe the edit's state
 * through MakeEditItemInfo before asking the theme to draw.
 */
#include "ui/theme/TovikThmFunctions.h"

#include "framework/Controls.h"
#include "framework/Graphics.h"
#include "ui/theme/Thm.h"

namespace TovikThmFunctions {

void MakeEditItemInfo(bool Enabled, bool Pushed, bool Hot, bool Checked, TThemeItemInfo& ItemInfo)
{
    ItemInfo = TThemeItemInfo{};
    ItemInfo.ViewKind = 0x1201;
    ItemInfo.Options = 0x21;
    ItemInfo.Enabled = Enabled;
    ItemInfo.Pushed = Pushed && Hot;
    ItemInfo.Hover = Hot ? hvHot : hvNone;
    ItemInfo.Checked = Checked;
}

void PaintHotEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool ClipInner)
{
    HDC dc = Canvas->Handle();
    if (ClipInner) {
        RECT inner = Rect;
        InflateRect(&inner, Hot ? -1 : -2, Hot ? -1 : -2);
        ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    }
    // Restores on every way out, exceptions included. Selecting a null region drops the whole
    // clip, a caller's own too; PaintTovikEditBorder passes ClipInner false and so keeps its
    // border clip.
    struct ResetClip
    {
        HDC DC;
        bool Active;
        ~ResetClip()
        {
            if (Active)
                SelectClipRgn(DC, nullptr);
        }
    } reset{dc, ClipInner};
    TThemeItemInfo item;
    MakeEditItemInfo(Enabled, false, Hot, false, item);
    ActiveTheme()->DrawEditFrame(Canvas, Rect, item, TThemeEditInfo{});
}

void PaintNormalEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool Pushed, int ButtonWidth)
{
    TThemeItemInfo item;
    MakeEditItemInfo(Enabled, Pushed, Hot, false, item);
    item.ViewKind = 0;
    TThemeEditInfo edit{};
    if (ButtonWidth > 0) {
        edit.RightButtonWidth = ButtonWidth;
        edit.RightButton.Kind = ebDropDown;
        // Disabled outranks pushed, and pushed outranks hot. Pushed counts here even without Hot,
        // unlike in item.Pushed.
        edit.RightButton.State = !Enabled ? ebsDisabled : Pushed ? ebsPushed : Hot ? ebsHot : 0;
    }
    RECT inner = Rect;
    InflateRect(&inner, -2, -2);
    TThmTheme* theme = ActiveTheme();
    if (theme->GetBooleanMetric(5))
        theme->PaintBackground(Canvas, inner, inner, inner, theme->ViewColorOf(0x1001), false, 0x1001);
    else
        theme->PaintDockBackground(Canvas, inner, inner, 1);
    theme->DrawEditFrame(Canvas, Rect, item, edit);
}

} // namespace TovikThmFunctions

void PaintTovikEditBorder(TWinControl* Control, bool Hot, TPaintHotEditFrame PaintHot,
                          TPaintNormalEditFrame PaintNormal)
{
    HWND wnd = Control->Handle();
    // The whole window's DC, frame included.
    struct TFrameDC
    {
        HWND Wnd;
        HDC DC;
        ~TFrameDC()
        {
            if (DC)
                ReleaseDC(Wnd, DC);
        }
        HDC Get() const { return DC; }
    } dc{wnd, GetWindowDC(wnd)};
    if (!dc.Get())
        return;
    RECT window;
    GetWindowRect(wnd, &window);
    // A window DC has its origin at the window's corner: a window at (300,200)-(400,220) becomes
    // (0,0)-(100,20).
    OffsetRect(&window, -window.left, -window.top);
    TCanvas canvas;
    canvas.SetHandle(dc.Get());
    // Declared after dc, so it is destroyed first: the canvas lets go of the handle before the DC
    // is released.
    struct Detach
    {
        TCanvas& Canvas;
        ~Detach() { Canvas.SetHandle(nullptr); }
    } detach{canvas};
    // Must precede all painting, since PaintNormalEditFrame also fills the inside. For a 100 by 20
    // window, (2,2)-(98,18) is left out and the client area stays as painted.
    ExcludeClipRect(dc.Get(), 2, 2, window.right - 2, window.bottom - 2);
    PaintParentBackground(Control, dc.Get(), window);
    if (Control->Enabled() && (Hot || Control->Focused()))
        PaintHot(&canvas, window, Control->Enabled(), true, false);
    else
        PaintNormal(&canvas, window, Control->Enabled(), false, false, 0);
}
