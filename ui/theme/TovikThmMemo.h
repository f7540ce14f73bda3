// A memo whose two-pixel border is painted through the active theme as the themed edit's is
// (PaintTovikEditBorder with the painters of TovikThmFunctions). Its hot state follows the
// mouse only, whether enabled or not, and ends as soon as the mouse leaves; focus changes only
// redraw it. It listens to the theme and redraws after a change (code 3).
#pragma once

#include "framework/StdCtrls.h"

class TThmTovikMemo : public TMemo
{
public:
    explicit TThmTovikMemo(TComponent* AOwner);
    ~TThmTovikMemo() override;
    std::string ClassName() const override { return "TThmTovikMemo"; }
    const TPropList& PublishedProperties() const override;

    // Stored only; the painting does not read it.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool Hot() const { return FHot; }

    void WndProc(TMessage& Message) override;

private:
    void Redraw();

    bool FHotTrack = true;
    bool FHot = false;
};
