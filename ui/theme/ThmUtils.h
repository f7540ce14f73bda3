// Drawing helpers of the themed layer: colour arithmetic, GDI wrappers that take the
// framework's colours (system colours and clNone included), gradients, glyphs and the image
// variants a theme paints disabled, hot and shadowed items with; plus the layer's shared work
// objects.
//
// Every GDI object a routine makes for one call is deleted, and every object it selects
// deselected, before it returns, whatever path it leaves by. The New... routines hand their
// object to the caller, who deletes it.
//
// Gradients take GradientFill of "msimg32.dll" when it is bound; otherwise (or when a test
// turns it off) the colours of a gradient come from a small cache of ramps: 16 slots, looked up
// from the last slot down by length, first and last colour, and replaced round-robin. A ramp
// is painted as its one-pixel lines inside the clip box; they go to the DC as blocks of pixels,
// one call for many lines, since a GDI call per line costs forty times GradientFill under Wine.
//
// The image variants copy the destination area into both image work bitmaps, draw the image
// into the second, take every pixel that differs as a pixel of the image, compute the result
// into the first and copy that back. The work bitmaps grow to the area processed, so no image
// size walks past them.
#pragma once

#include "framework/Graphics.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class TImageList;

// ---- Colour arithmetic ----------------------------------------------------------------------

// Per channel (W x C1 + (255 - W) x C2) / 256, system colours resolved; W from 0 to 255.
TColor Blend(TColor C1, TColor C2, int W);
// Adds Amount (may be negative) to each channel, clamped to 0-255.
TColor Lighten(TColor Color, int Amount);
// The colour the screen shows nearest to Blend(C1, C2, W).
TColor NearestBlend(TColor C1, TColor C2, int W);
// Red x 76 + green x 150 + blue x 30 below Threshold x 256.
bool ColorIsDark(TColor Color, int Threshold);
// Exchanges the first and third bytes.
TColor SwapRedBlue(TColor Color);

// ---- GDI wrappers -----------------------------------------------------------------------

// A solid one-pixel pen, or the null pen for clNone. The caller deletes it.
HPEN NewColorPen(TColor Color);
// A solid brush, or a hollow one for clNone. The caller deletes it.
HBRUSH NewColorBrush(TColor Color);
// Fills Rect; clNone paints nothing and answers false.
bool FillRectColor(HDC DC, const RECT& Rect, TColor Color);
// A one-pixel frame inside Rect; clNone paints nothing and answers false. With Adjust the
// rectangle shrinks by one pixel on every side, also for clNone.
bool FrameRectColor(HDC DC, RECT& Rect, TColor Color, bool Adjust);
void DrawColorLine(HDC DC, int X1, int Y1, int X2, int Y2, TColor Color);
// Points[0] to Points[LastIndex].
void DrawColorPolyline(HDC DC, const POINT* Points, int LastIndex, TColor Color);
// Nothing when both colours are clNone.
void DrawColorPolygon(HDC DC, const POINT* Points, int LastIndex, TColor OutlineColor, TColor FillColor);
// An 8 x 8 checker brush: C1 where x + y (from the brush origin) is even, C2 elsewhere. The
// caller deletes it.
HBRUSH NewDitherBrush(TColor C1, TColor C2);
void FillDithered(HDC DC, const RECT& Rect, TColor C1, TColor C2);
// Top and left lines in TopLeftColor, right and bottom in BottomRightColor, drawn round Rect
// with its right and bottom first taken one pixel in. Afterwards the rectangle has also lost
// its top and left pixel with Adjust, and keeps only that first step without.
void Paint3DFrame(HDC DC, RECT& Rect, TColor TopLeftColor, TColor BottomRightColor, bool Adjust);
// Paints the set bits of an 8 x 8 monochrome pattern (eight 16-bit rows; bit 7 of a row's low
// byte is its leftmost pixel) in Color, Width x Height pixels centred in Rect.
void PaintGlyph(HDC DC, const RECT& Rect, int Width, TColor Color, const uint16_t (&Pattern)[8], int Height);
// From C1 to C2 across Rect: Direction 0 left to right, 1 top to bottom. Nothing when Rect is
// not visible.
void GradientFillRect(HDC DC, const RECT& Rect, TColor C1, TColor C2, int Direction);

// ---- Gradient ramps ---------------------------------------------------------------------

struct TGradientRamp
{
    TColor C1 = 0, C2 = 0;      // the colours it was made from (RGB)
    std::vector<TColor> Colors; // empty: the slot was never filled
};
constexpr int kRampSlots = 16;
// The ramp of Length colours from C1 to C2 (Length above 0), from the cache or built into the
// slot the cursor names.
const TGradientRamp& GradientRamp(int Length, TColor C1, TColor C2);
const TGradientRamp& RampSlot(int Index);
int RampCursor();
// The road GradientFillRect takes: the system's GradientFill where msimg32 gave it (the
// default), else the ramp road; tests and benchmarks force the ramp road, and compare its
// blocks with the same lines painted one GDI call each (RampLines).
enum class TGradientRoad
{
    System,
    Ramp,
    RampLines
};
void SetGradientRoad(TGradientRoad Road);
bool GradientFillBound();

// ---- Images -----------------------------------------------------------------------------

// Without Contrast an ordinary draw; with it, an image pixel brighter than $FD00 (red x 76 +
// green x 150 + blue x 29) becomes black, one darker than 25600 white, and every image pixel
// is then lightened by 32.
void DrawImageContrast(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, bool Contrast, int Index);
// Each image pixel becomes ((255 - Alpha) x Color + Alpha x pixel) / 256 per channel.
void DrawImageBlended(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, int Alpha, TColor Color,
                      int Index);
// Each image pixel of luminance L = (byte 2 x 29 + byte 1 x 150 + byte 0 x 76) div 256 scales
// the destination under it by E / 256, E = L div 3 + 170, L div 8 + 224 or L div 20 + 243
// for variants 0, 1 and 2.
void DrawImageShadowed(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, int Variant, int Index);

// ---- Work objects and the object cache ----------------------------------------------------

// Frees and makes again the work bitmaps and the small-caption font (environment changes).
void RecreateWorkObjects();
// The 8 x 8 bitmap whose canvas measures text and finds nearest colours.
TBitmap* SmallWorkBitmap();
// The small-caption font of the non-client metrics; nullptr when the system did not give them.
HFONT SmallCaptionFont();

// GDI objects kept under two keys; nothing fills the cache yet.
struct TObjectCacheEntry
{
    int Key1 = -1;
    int Key2 = -1;
    HGDIOBJ Handles[8] = {};
};
constexpr int kObjectCacheSize = 16;
TObjectCacheEntry& ObjectCacheEntry(int Index);
// Deletes every handle of the cache and resets the keys to -1.
void ClearObjectCache();

// The unit's start and exit, run by the layer's start-up (ThmStartup.h) only: GradientFill
// bound, work objects made, cache cleared; and the reverse.
void StartThmUtils();
void StopThmUtils();
