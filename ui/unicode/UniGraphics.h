// Extents of wide text, for drawing that measures what the canvas's ANSI operations cannot
// hold.
#pragma once

#include "framework/Graphics.h"

#include <windows.h>

#include <string>

// GetTextExtentPoint32W of Text in DC's font; (0, 0) for an empty text.
SIZE WideTextExtent(HDC DC, const std::wstring& Text);
// The same in the canvas's font, its handle made first.
SIZE WideCanvasTextExtent(TCanvas* Canvas, const std::wstring& Text);
int WideCanvasTextWidth(TCanvas* Canvas, const std::wstring& Text);
