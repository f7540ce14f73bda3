/*
 * Measures wide text: the canvas routines pass the canvas's handle to WideTextExtent, which makes
 * no system call for an empty text.
 */
#include "ui/unicode/UniGraphics.h"

SIZE WideTextExtent(HDC DC, const std::wstring& Text)
{
    SIZE size{0, 0};
    if (!Text.empty())
        GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &size);
    return size;
}

SIZE WideCanvasTextExtent(TCanvas* Canvas, const std::wstring& Text)
{
    return WideTextExtent(Canvas->ToolHandle(), Text);
}

int WideCanvasTextWidth(TCanvas* Canvas, const std::wstring& Text)
{
    return WideCanvasTextExtent(Canvas, Text).cx;
}
