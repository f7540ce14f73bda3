// A progress gauge that paints itself: a horizontal bar filled in ForeColor up to Progress
// between MinValue and MaxValue, with the percentage in the middle when ShowText is set.
#pragma once

#include "framework/Controls.h"

class TGauge : public TCustomControl
{
public:
    explicit TGauge(TComponent* AOwner);
    std::string ClassName() const override { return "TGauge"; }

    int MinValue() const { return FMinValue; }
    void SetMinValue(int Value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int Value);
    // Kept between MinValue and MaxValue.
    int Progress() const { return FProgress; }
    void SetProgress(int Value);
    void AddProgress(int Value) { SetProgress(FProgress + Value); }
    // 0 to 100.
    int PercentDone() const;
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);

protected:
    void Paint() override;

private:
    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
    bool FShowText = true;
};
