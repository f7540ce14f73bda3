#include "ui/theme/TovikThmEdit.h"

#include "ui/theme/Thm.h"
#include "ui/theme/TovikThmFunctions.h"
#include "ui/theme/TovikThmFunctionsDKPanel.h"

TThmTovikEdit::TThmTovikEdit(TComponent* AOwner) : TEdit(AOwner)
{
    AddControlListener(this);
}

TThmTovikEdit::~TThmTovikEdit()
{
    RemoveControlListener(this);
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

void TThmTovikEdit::Redraw()
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void TThmTovikEdit::SetHot(bool Value)
{
    FHot = Value;
    Redraw();
}

void TThmTovikEdit::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TEdit::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT:
        TEdit::WndProc(Message);
        PaintTovikEditBorder(this, FHot, TovikThmFunctionsDKPanel::PaintHotEditFrame,
                             TovikThmFunctionsDKPanel::PaintNormalEditFrame);
        return;
    case WM_CONTROLTHEMENOTIFY:
        TEdit::WndProc(Message);
        if (Message.WParam == tcAfterChange)
            Redraw();
        return;
    case CM_ENTER:
    case CM_MOUSEENTER:
        TEdit::WndProc(Message);
        if (Enabled() && !FHot)
            SetHot(true);
        return;
    case CM_EXIT:
        TEdit::WndProc(Message);
        SetHot(false);
        return;
    case CM_MOUSELEAVE:
        TEdit::WndProc(Message);
        if (!MouseCapture())
            SetHot(false);
        return;
    default: TEdit::WndProc(Message); return;
    }
}
