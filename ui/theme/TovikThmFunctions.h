// The edit-frame painters of the themed edit and memo, and the border painting the two share.
//
// The same pair of painters stands in TovikThmFunctionsDKPanel: the edit paints through that
// unit's, the memo through this one's, so a theme of either kind of host can replace one pair
// without touching the other.
//
// The border is the outer two pixels of the window (the system edit's client edge): after the
// window painted its client area, the window DC is clipped to the border, the parent's
// background laid under it and the frame drawn through the active theme.
#pragma once

#include "framework/Controls.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"

#include <windows.h>

class TCanvas;
class TWinControl;

namespace TovikThmFunctions {

// A zero-filled item of view kind $1201 (toolbar edit) with options $21: Pushed counts only
// while Hot, Hover is hvHot when Hot.
void MakeEditItemInfo(bool Enabled, bool Pushed, bool Hot, bool Checked, TThemeItemInfo& ItemInfo);
// The theme's frame of a highlighted edit. With ClipInner the part inside the frame (Rect
// shrunk by 1 when Hot, else by 2) is left out while it paints, and the canvas has no clip
// region afterwards.
void PaintHotEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool ClipInner);
// The frame of an edit at rest: the inside (Rect shrunk by 2) painted as the view's background
// (with visual styles) or as the dock's, then the theme's frame of view kind 0; ButtonWidth
// above 0 adds a drop-down button at the right.
void PaintNormalEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool Pushed, int ButtonWidth);

} // namespace TovikThmFunctions

using TPaintHotEditFrame = void (*)(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool ClipInner);
using TPaintNormalEditFrame = void (*)(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool Pushed,
                                       int ButtonWidth);

// The two-pixel border of Control's window painted over what the window painted: the hot frame
// when Enabled and (Hot or focused), else the normal frame.
void PaintTovikEditBorder(TWinControl* Control, bool Hot, TPaintHotEditFrame PaintHot,
                          TPaintNormalEditFrame PaintNormal);

// What the themed edit and memo share over their framework class: HotTrack, the hot flag, the
// theme listener (redrawn after a change, code 3), Redraw, and the border painted after the
// window's own painting through the pair of painters given. The hot rules are the class's own:
// HotEvent gets CM_ENTER, CM_EXIT, CM_MOUSEENTER and CM_MOUSELEAVE after the inherited handling.
template <class Base>
class TThmTovikFramed : public Base
{
public:
    TThmTovikFramed(TComponent* AOwner, TPaintHotEditFrame PaintHot, TPaintNormalEditFrame PaintNormal)
        : Base(AOwner), FPaintHot(PaintHot), FPaintNormal(PaintNormal)
    {
        AddControlListener(this);
    }
    ~TThmTovikFramed() override { RemoveControlListener(this); }

    // Stored only; the painting does not read it.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool Hot() const { return FHot; }

    void WndProc(TMessage& Message) override
    {
        Base::WndProc(Message);
        if (this->IsDestroying())
            return;
        switch (Message.Msg) {
        case WM_PAINT: PaintTovikEditBorder(this, FHot, FPaintHot, FPaintNormal); break;
        case WM_CONTROLTHEMENOTIFY:
            if (Message.WParam == tcAfterChange)
                Redraw();
            break;
        case CM_ENTER:
        case CM_EXIT:
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE: HotEvent(Message.Msg); break;
        default: break;
        }
    }

protected:
    virtual void HotEvent(UINT Msg) = 0;
    void SetHot(bool Value)
    {
        FHot = Value;
        Redraw();
    }
    // The whole window invalidated and erased, when it exists.
    void Redraw()
    {
        if (this->HandleAllocated())
            RedrawWindow(this->Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
    }

private:
    TPaintHotEditFrame FPaintHot;
    TPaintNormalEditFrame FPaintNormal;
    bool FHotTrack = true;
    bool FHot = false;
};
