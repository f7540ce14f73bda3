#include "ui/theme/TovikThmMemo.h"

#include "ui/theme/Thm.h"
#include "ui/theme/TovikThmFunctions.h"

TThmTovikMemo::TThmTovikMemo(TComponent* AOwner) : TMemo(AOwner)
{
    AddControlListener(this);
}

TThmTovikMemo::~TThmTovikMemo()
{
    RemoveControlListener(this);
}

const TPropList& TThmTovikMemo::PublishedProperties() const
{
    using C = TThmTovikMemo;
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        BoolProp<C>("Enabled", &C::Enabled, &C::SetEnabled, true),
        ObjectProp<C>("Font", &C::Font, &C::SetFont),
        BoolProp<C>("HotTrack", &C::HotTrack, &C::SetHotTrack, true),
        BoolProp<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false),
        EnumProp<C>("ScrollBars", &C::ScrollBars, &C::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                    ssNone),
        StringProp<C>("Text", &C::Text, &C::SetText),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
        BoolProp<C>("WordWrap", &C::WordWrap, &C::SetWordWrap, true),
    });
    return List;
}

void TThmTovikMemo::Redraw()
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void TThmTovikMemo::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TMemo::WndProc(Message);
        return;
    }
    TMemo::WndProc(Message);
    switch (Message.Msg) {
    case WM_PAINT:
        PaintTovikEditBorder(this, FHot, TovikThmFunctions::PaintHotEditFrame, TovikThmFunctions::PaintNormalEditFrame);
        break;
    case WM_CONTROLTHEMENOTIFY:
        if (Message.WParam == tcAfterChange)
            Redraw();
        break;
    case CM_ENTER:
    case CM_EXIT: Redraw(); break;
    case CM_MOUSEENTER:
        if (!FHot) {
            FHot = true;
            Redraw();
        }
        break;
    case CM_MOUSELEAVE:
        if (FHot) {
            FHot = false;
            Redraw();
        }
        break;
    default: break;
    }
}
