// A memo whose two-pixel border is painted through the active theme as the themed edit's is
// (the painters of TovikThmFunctions). Its hot state follows the mouse only, whether enabled or
// not, and ends as soon as the mouse leaves; focus changes only redraw it.
#pragma once

#include "framework/StdCtrls.h"
#include "ui/theme/TovikThmFunctions.h"

class TThmTovikMemo : public TThmTovikFramed<TMemo>
{
public:
    explicit TThmTovikMemo(TComponent* AOwner);
    std::string ClassName() const override { return "TThmTovikMemo"; }
    const TPropList& PublishedProperties() const override;

protected:
    void HotEvent(UINT Msg) override;
};
