/*
 * Routes the caption either to the inherited label drawing or to a themed path, where one routine
 * both measures and paints. It also lists the published properties, and changing the switch
 * between the two paths repaints at once.
 */
#include "ui/theme/ThmTovikLabel.h"

#include "ui/theme/Thm.h"

TThmTovikLabel::TThmTovikLabel(TComponent* AOwner) : TLabel(AOwner)
{
    SetTransparent(true);
}

const TPropList& TThmTovikLabel::PublishedProperties() const
{
    using C = TThmTovikLabel;
    // Built once, starting from TPersistent's properties and not TLabel's, so a label property is
    // published just when it is named here.
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        EnumProp<C>("Alignment", &C::Alignment, &C::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"},
                    taLeftJustify),
        BoolProp<C>("AutoSize", &C::AutoSize, &C::SetAutoSize, true),
        StringProp<C>("Caption", &C::Caption, &C::SetCaption),
        BoolProp<C>("Enabled", &C::Enabled, &C::SetEnabled, true),
        ObjectProp<C>("Font", &C::Font, &C::SetFont),
        BoolProp<C>("ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar, true),
        BoolProp<C>("ThmColorCaption", &C::ThmColorCaption, &C::SetThmColorCaption),
        BoolProp<C>("Transparent", &C::Transparent, &C::SetTransparent, true),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
        BoolProp<C>("WordWrap", &C::WordWrap, &C::SetWordWrap, false),
    });
    return List;
}

void TThmTovikLabel::SetThmColorCaption(bool Value)
{
    FThmColorCaption = Value;
    Invalidate();
}

void TThmTovikLabel::DoDrawText(RECT& Rect, UINT Flags)
{
    if (!FThmColorCaption) {
        TLabel::DoDrawText(Rect, Flags);
        return;
    }
    std::string text = Caption();
    // Measuring an empty caption would give no line height, so a space is added; a lone "&" is an
    // accelerator mark that shows nothing and needs the same.
    if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&")))
        text += ' ';
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    Flags = DrawTextBiDiModeFlags(Flags);
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    BeforeDrawText(Rect);
    if (Enabled()) {
        canvas->Font()->SetColor(GetLabelTextColor(true, false));
        canvas->DrawTextEx(text, Rect, Flags);
        return;
    }
    // The lower-right copy goes first so that the one in place covers it where they overlap; the
    // second offset also hands Rect back unshifted.
    OffsetRect(&Rect, 1, 1);
    canvas->Font()->SetColor(GetLabelTextColor(false, false));
    canvas->DrawTextEx(text, Rect, Flags);
    OffsetRect(&Rect, -1, -1);
    canvas->Font()->SetColor(clBtnShadow);
    canvas->DrawTextEx(text, Rect, Flags);
}
