/*
 * Keeps a number inside a range and draws it as a bar. The range and progress setters hold
 * FMinValue <= FProgress <= FMaxValue and, like the colour and text setters, ask for a repaint
 * with Invalidate instead of drawing. Paint then works out the bar and the percentage from the
 * current fields.
 */
#include "framework/Gauges.h"

#include <algorithm>
#include <cstdio>

TGauge::TGauge(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 100, 100);
    SetDoubleBuffered(true);
}

void TGauge::SetMinValue(int Value)
{
    if (Value == FMinValue)
        return;
    FMinValue = Value;
    // A minimum above the maximum takes the maximum along: on 0 to 100, SetMinValue(120) leaves
    // 120 to 120 with progress 120.
    FMaxValue = std::max(FMaxValue, Value);
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Invalidate();
}

void TGauge::SetMaxValue(int Value)
{
    if (Value == FMaxValue)
        return;
    FMaxValue = Value;
    FMinValue = std::min(FMinValue, Value);
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Invalidate();
}

void TGauge::SetProgress(int Value)
{
    Value = std::clamp(Value, FMinValue, FMaxValue);
    if (Value == FProgress)
        return;
    FProgress = Value;
    Invalidate();
}

int TGauge::PercentDone() const
{
    int range = FMaxValue - FMinValue;
    if (range <= 0)
        return 0;
    // Widened first so that the product with 100 does not overflow; the division drops the
    // fraction, so 2 of 3 gives 66.
    return static_cast<int>((static_cast<long long>(FProgress - FMinValue) * 100) / range);
}

void TGauge::SetForeColor(TColor Value)
{
    FForeColor = Value;
    Invalidate();
}

void TGauge::SetBackColor(TColor Value)
{
    FBackColor = Value;
    Invalidate();
}

void TGauge::SetShowText(bool Value)
{
    FShowText = Value;
    Invalidate();
}

void TGauge::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(r);
    InflateRect(&r, -1, -1);
    int range = FMaxValue - FMinValue;
    // With a client width of 100 the frame leaves 98 pixels, and 50 of 100 fills 49.
    int filled = range > 0 ? static_cast<int>(static_cast<long long>(r.right - r.left) * (FProgress - FMinValue) / range) : 0;
    RECT done{r.left, r.top, r.left + filled, r.bottom};
    RECT rest{r.left + filled, r.top, r.right, r.bottom};
    canvas->Brush()->SetColor(FForeColor);
    canvas->FillRect(done);
    canvas->Brush()->SetColor(FBackColor);
    canvas->FillRect(rest);
    if (!FShowText)
        return;
    char text[16];
    snprintf(text, sizeof text, "%d%%", PercentDone());
    canvas->Font()->Assign(Font());
    // With a clear brush TextRect leaves the bar visible behind the percentage.
    canvas->Brush()->SetStyle(bsClear);
    SIZE size = canvas->TextExtent(text);
    canvas->TextRect(r, (r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2, text);
    canvas->Brush()->SetStyle(bsSolid);
}
