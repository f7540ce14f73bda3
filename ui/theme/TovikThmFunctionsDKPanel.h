// The edit-frame painters as the themed edit calls them; they paint as those of
// TovikThmFunctions do (see there).
#pragma once

#include "ui/theme/ThmThemes.h"

#include <windows.h>

class TCanvas;

namespace TovikThmFunctionsDKPanel {

void MakeEditItemInfo(bool Enabled, bool Pushed, bool Hot, bool Checked, TThemeItemInfo& ItemInfo);
void PaintHotEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool ClipInner);
void PaintNormalEditFrame(TCanvas* Canvas, const RECT& Rect, bool Enabled, bool Hot, bool Pushed, int ButtonWidth);

} // namespace TovikThmFunctionsDKPanel
