// A label whose caption takes the active theme's text colour of a toolbar item
// (GetLabelTextColor), drawn over its parent's background (Transparent from the start). With
// ThmColorCaption off it draws as the framework's label does. Disabled, the caption is
// embossed: the theme's disabled colour one pixel down and right, clBtnShadow in place.
#pragma once

#include "framework/StdCtrls.h"

class TThmTovikLabel : public TLabel
{
public:
    explicit TThmTovikLabel(TComponent* AOwner);
    std::string ClassName() const override { return "TThmTovikLabel"; }
    const TPropList& PublishedProperties() const override;

    bool ThmColorCaption() const { return FThmColorCaption; }
    void SetThmColorCaption(bool Value);

protected:
    // Called with the rectangle about to be drawn into, the canvas's font set; nothing here.
    virtual void BeforeDrawText(RECT& Rect) {}
    void DoDrawText(RECT& Rect, UINT Flags) override;

private:
    bool FThmColorCaption = true;
};
