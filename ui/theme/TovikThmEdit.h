// A single-line edit whose two-pixel border is painted through the active theme: highlighted
// while hot or focused, at rest otherwise (the painters of TovikThmFunctionsDKPanel). Focus and
// mouse make it hot only while enabled; the focus leaving ends hot, and so does the mouse
// leaving unless the edit holds the capture (a selection being dragged out of it).
#pragma once

#include "framework/StdCtrls.h"
#include "ui/theme/TovikThmFunctions.h"

class TThmTovikEdit : public TThmTovikFramed<TEdit>
{
public:
    explicit TThmTovikEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TThmTovikEdit"; }
    const TPropList& PublishedProperties() const override;

protected:
    void HotEvent(UINT Msg) override;
};
