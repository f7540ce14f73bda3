/*
 * A themed memo that gives the shared framed base the painters of TovikThmFunctions and keeps its
 * own hot rules. Messages reach HotEvent from the base's WndProc, which later paints the border
 * from the hot flag and the focus.
 */
#include "ui/theme/TovikThmMemo.h"

TThmTovikMemo::TThmTovikMemo(TComponent* AOwner)
    : TThmTovikFramed<TMemo>(AOwner, TovikThmFunctions::PaintHotEditFrame, TovikThmFunctions::PaintNormalEditFrame)
{
}

const TPropList& TThmTovikMemo::PublishedProperties() const
{
    using C = TThmTovikMemo;
    // Built once on the first call and shared by all instances; it extends the list of
    // TPersistent.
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

void TThmTovikMemo::HotEvent(UINT Msg)
{
    switch (Msg) {
    case CM_ENTER:
    // The flag stays as it is, but the border depends on focus too, so it has to be painted anew.
    case CM_EXIT: Redraw(); break;
    case CM_MOUSEENTER:
        if (!Hot())
            SetHot(true);
        break;
    case CM_MOUSELEAVE:
        if (Hot())
            SetHot(false);
        break;
    default: break;
    }
}
