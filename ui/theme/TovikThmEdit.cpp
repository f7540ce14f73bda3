/*
 * A themed edit that hands its painters to the shared framed base and decides when it is hot. The
 * base calls HotEvent after the inherited handling, and SetHot stores the flag and invalidates the
 * window, so the new border appears with the next paint.
 */
#include "ui/theme/TovikThmEdit.h"

#include "ui/theme/TovikThmFunctionsDKPanel.h"

TThmTovikEdit::TThmTovikEdit(TComponent* AOwner)
    : TThmTovikFramed<TEdit>(AOwner, TovikThmFunctionsDKPanel::PaintHotEditFrame,
                             TovikThmFunctionsDKPanel::PaintNormalEditFrame)
{
}

const TPropList& TThmTovikEdit::PublishedProperties() const
{
    using C = TThmTovikEdit;
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        BoolProp<C>("Enabled", &C::Enabled, &C::SetEnabled, true),
        ObjectProp<C>("Font", &C::Font, &C::SetFont),
        BoolProp<C>("HotTrack", &C::HotTrack, &C::SetHotTrack, true),
        IntegerProp<C>("MaxLength", &C::MaxLength, &C::SetMaxLength, 0),
        BoolProp<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false),
        StringProp<C>("Text", &C::Text, &C::SetText),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
    });
    return List;
}

void TThmTovikEdit::HotEvent(UINT Msg)
{
    switch (Msg) {
    case CM_ENTER:
    case CM_MOUSEENTER:
        // An edit already hot through focus is not redrawn again when the mouse enters.
        if (Enabled() && !Hot())
            SetHot(true);
        break;
    case CM_EXIT: SetHot(false); break;
    case CM_MOUSELEAVE:
        // A leave ignored during capture keeps the flag set until CM_EXIT or a later leave without
        // capture.
        if (!MouseCapture())
            SetHot(false);
        break;
    default: break;
    }
}
