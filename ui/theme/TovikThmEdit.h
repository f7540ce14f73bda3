// A single-line edit whose two-pixel border is painted through the active theme: highlighted
// while hot or focused, at rest otherwise (PaintTovikEditBorder with the painters of
// TovikThmFunctionsDKPanel). Focus and mouse make it hot only while enabled; the focus leaving
// ends hot, and so does the mouse leaving unless the edit holds the capture (a selection being
// dragged out of it). It listens to the theme and redraws after a change (code 3).
#pragma once

#include "framework/StdCtrls.h"

class TThmTovikEdit : public TEdit
{
public:
    explicit TThmTovikEdit(TComponent* AOwner);
    ~TThmTovikEdit() override;
    std::string ClassName() const override { return "TThmTovikEdit"; }
    const TPropList& PublishedProperties() const override;

    // Stored only; the painting does not read it.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool Hot() const { return FHot; }

    void WndProc(TMessage& Message) override;

private:
    // The whole window invalidated and erased, when it exists.
    void Redraw();
    void SetHot(bool Value);

    bool FHotTrack = true;
    bool FHot = false;
};
