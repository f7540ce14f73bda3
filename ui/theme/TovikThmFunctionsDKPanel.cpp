/*
 * Forwards each call with unchanged arguments to the function of the same name in
 * TovikThmFunctions, so a change to the drawing there shows here too, while these remain separate
 * functions to pass as painters.
 */
#include "ui/theme/TovikThmFunctionsDKPanel.h"

#include "ui/theme/TovikThmFunctions.h"

namespace TovikThmFunctionsDKPanel {

void MakeEditItemInfo(bool Enabled, bool Pushed, bool Hot, bool Checked, TThemeItemInfo& ItemInfo)
{
    TovikThmFunctions::MakeEditItemInfo(Enabled, Pushed, Hot, Checked, ItemInfo);
}

void PaintHotEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool ClipInner)
{
    TovikThmFunctions::PaintHotEditFrame(Canvas, Rect, Enabled, Hot, ClipInner);
}

void PaintNormalEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool Pushed, int ButtonWidth)
{
    TovikThmFunctions::PaintNormalEditFrame(Canvas, Rect, Enabled, Hot, Pushed, ButtonWidth);
}

} // namespace TovikThmFunctionsDKPanel
