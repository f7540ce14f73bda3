/*
 * Paints themed colours, lines, gradients, glyphs and images through GDI, around one state object
 * that holds the reusable bitmaps, the ramp cache and the bound gradient function. StartThmUtils
 * fills that state and StopThmUtils empties it; outside that span glyphs are not painted and
 * gradients fall back to ramps. Colours arrive with red in the low byte and are swapped to the
 * bitmaps' order when they become pixels. The shared state has no lock, so one thread at a time
 * may use it.
 */
#include "ui/theme/ThmUtils.h"

#include "framework/Handles.h"
#include "framework/ImgList.h"
#include "framework/System.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

using TGradientFill = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// The members release what they hold by themselves, except for the raw handles in Cache, which
// have to go through ClearObjectCache.
struct TUtilsState
{
    TModuleHandle Msimg32;
    TGradientFill GradientFill = nullptr;
    TGradientRoad GradientRoad = TGradientRoad::System;
    std::vector<uint32_t> RampBlock; // one band of a gradient's pixels
    std::unique_ptr<TBitmap> ImageWork[2];
    TGdiObject Monochrome;
    std::unique_ptr<TBitmap> Small;
    TGdiObject SmallCaptionFont;
    std::array<TGradientRamp, kRampSlots> Ramps;
    int RampCursor = 0;
    std::array<TObjectCacheEntry, kObjectCacheSize> Cache;
};

TUtilsState& State()
{
    static TUtilsState state;
    return state;
}

uint32_t Rgb(TColor Color)
{
    // System colours are looked up first; the mask then drops the top byte so that channel
    // arithmetic sees plain 0x00BBGGRR.
    return static_cast<uint32_t>(ColorToRGB(Color)) & 0xFFFFFFu;
}

int Red(uint32_t C) { return C & 0xFF; }
int Green(uint32_t C) { return (C >> 8) & 0xFF; }
int Blue(uint32_t C) { return (C >> 16) & 0xFF; }

TColor MakeColor(int R, int G, int B)
{
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}

int Clamp(int V)
{
    return std::clamp(V, 0, 255);
}

// Division rounding towards minus infinity: with the half divisor added in front it rounds to
// the nearest value in both directions, so that a falling ramp ends on its last colour as a
// rising one does.
int FloorDiv(int A, int B)
{
    // C++ truncates towards zero, so -764 / 3 gives -254; with a remainder and differing signs the
    // result steps down to -255.
    int q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}

// A memory DC deleted with the scope.
class TMemoryDC
{
public:
    TMemoryDC() : FDC(CreateCompatibleDC(nullptr))
    {
        if (!FDC)
            throw EOutOfResources("Cannot create device context");
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    ~TMemoryDC() { DeleteDC(FDC); }
    HDC Get() const { return FDC; }

private:
    HDC FDC;
};

// A brush of the colour for one call: the system's own brush for system colours (never
// deleted), a solid brush of ours otherwise.
class TColorBrush
{
public:
    explicit TColorBrush(TColor Color)
    {
        // Negative values are system colours with their index in the low byte. Both users of the
        // class turn clNone away beforehand.
        if (Color < 0)
            FBrush = GetSysColorBrush(Color & 0xFF);
        else
            FOwned.Reset(FBrush = NewColorBrush(Color));
    }
    HBRUSH Get() const { return FBrush; }

private:
    HBRUSH FBrush = nullptr;
    TGdiObject FOwned;
};

// Makes the bitmap on demand and grows each side separately, never shrinking it: 32 x 32 asked for
// 48 x 16 becomes 48 x 32. It can be wider than the area in use, so rows have to be stepped by its
// own Width.
TBitmap& ImageWork(int Index, int Width, int Height)
{
    std::unique_ptr<TBitmap>& b = State().ImageWork[Index];
    if (!b)
        b = std::make_unique<TBitmap>();
    if (b->Width() < Width || b->Height() < Height)
        b->SetSize(std::max(b->Width(), Width), std::max(b->Height(), Height));
    return *b;
}

// The frame shared by the image variants: Pixel(image pixel, destination pixel) gives the
// result of every pixel that drawing the image changed, in the bitmaps' 0x00RRGGBB layout.
template <typename F>
void ProcessImage(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, int Index, F Pixel)
{
    if (!Canvas || !ImageList)
        return;
    const int w = std::min<int>(ImageList->Width(), Rect.right - Rect.left);
    const int h = std::min<int>(ImageList->Height(), Rect.bottom - Rect.top);
    if (w <= 0 || h <= 0)
        return;
    HDC dest = Canvas->Handle();
    if (!dest)
        return;
    TBitmap& under = ImageWork(0, w, h);
    TBitmap& drawn = ImageWork(1, w, h);
    // Both bitmaps need the same background, or leftovers of an earlier image would pass for
    // pixels of this one.
    BitBlt(under.Canvas()->Handle(), 0, 0, w, h, dest, Rect.left, Rect.top, SRCCOPY);
    BitBlt(drawn.Canvas()->Handle(), 0, 0, w, h, dest, Rect.left, Rect.top, SRCCOPY);
    ImageList->Draw(drawn.Canvas(), 0, 0, Index, true);
    // GDI may hold calls back in a batch; they have to be finished before the pixels are read
    // through Bits.
    GdiFlush();
    uint32_t* u = under.Bits();
    const uint32_t* d = drawn.Bits();
    for (int y = 0; y < h; ++y) {
        uint32_t* urow = u + static_cast<size_t>(y) * under.Width();
        const uint32_t* drow = d + static_cast<size_t>(y) * drawn.Width();
        // The top byte is no part of the colour and is left out of the comparison. Overwriting the
        // background in place works because each result depends on its own pixel alone.
        for (int x = 0; x < w; ++x)
            if ((drow[x] & 0xFFFFFF) != (urow[x] & 0xFFFFFF))
                urow[x] = Pixel(drow[x] & 0xFFFFFF, urow[x] & 0xFFFFFF);
    }
    BitBlt(dest, Rect.left, Rect.top, w, h, under.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// The bitmaps' pixels hold red in byte 2 and blue in byte 0.
uint32_t PixelFromColor(TColor C)
{
    // Exchanging the outer bytes is its own inverse, which is why ColorFromPixel calls it too: red
    // 0x0000FF becomes 0xFF0000 and back.
    uint32_t v = static_cast<uint32_t>(C);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
TColor ColorFromPixel(uint32_t P)
{
    return static_cast<TColor>(PixelFromColor(static_cast<TColor>(P)));
}

void MakeWorkObjects()
{
    TUtilsState& s = State();
    s.ImageWork[0] = std::make_unique<TBitmap>(32, 32);
    s.ImageWork[1] = std::make_unique<TBitmap>(32, 32);
    s.Monochrome.Reset(CreateBitmap(8, 8, 1, 1, nullptr));
    s.Small = std::make_unique<TBitmap>(8, 8);
    // The structure as systems before the padded border width know it: every system takes it.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    // When the metrics cannot be read, the font stays unset and SmallCaptionFont answers nullptr.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        s.SmallCaptionFont.Reset(CreateFontIndirectA(&metrics.lfSmCaptionFont));
}

void FreeWorkObjects()
{
    TUtilsState& s = State();
    s.SmallCaptionFont.Reset();
    s.Small.reset();
    s.Monochrome.Reset();
    s.ImageWork[1].reset();
    s.ImageWork[0].reset();
}

} // namespace

// ---- Colour arithmetic ----------------------------------------------------------------------

TColor Blend(TColor C1, TColor C2, int W)
{
    Assert(W >= 0 && W < 256, "Blend weight out of range");
    const uint32_t a = Rgb(C1), b = Rgb(C2), w = static_cast<uint32_t>(W), v = w ^ 0xFF;
    // Red and blue are weighted together in one word: each sum is at most 255 x 255 = 65025, which
    // fits 16 bits, so red cannot carry into blue. The masks keep the high byte of each sum, and
    // the final shift is the division by 256. With W = 128 (v = 127), 200 and 100 give (25600 +
    // 12700) / 256 = 149.
    const uint32_t redBlue = (w * (a & 0xFF00FF) + v * (b & 0xFF00FF)) & 0xFF00FF00u;
    const uint32_t green = ((a & 0xFF00) * w + (b & 0xFF00) * v) & 0xFF0000u;
    return static_cast<TColor>((redBlue | green) >> 8);
}

TColor Lighten(TColor Color, int Amount)
{
    const uint32_t c = Rgb(Color);
    return MakeColor(Clamp(Red(c) + Amount), Clamp(Green(c) + Amount), Clamp(Blue(c) + Amount));
}

TColor NearestBlend(TColor C1, TColor C2, int W)
{
    const TColor blend = Blend(C1, C2, W);
    // Without the work bitmap there is no DC to ask, and the plain blend is the answer, as when
    // GetNearestColor fails.
    HDC dc = SmallWorkBitmap() ? SmallWorkBitmap()->Canvas()->Handle() : nullptr;
    if (!dc)
        return blend;
    const COLORREF nearest = GetNearestColor(dc, static_cast<COLORREF>(blend));
    return nearest == CLR_INVALID ? blend : static_cast<TColor>(nearest);
}

bool ColorIsDark(TColor Color, int Threshold)
{
    const uint32_t c = Rgb(Color);
    // The weights add up to 256, so Threshold compares directly with a grey level: at 128, grey
    // 127 is dark and grey 128 is not.
    return Red(c) * 76 + Green(c) * 150 + Blue(c) * 30 < Threshold * 256;
}

TColor SwapRedBlue(TColor Color)
{
    const uint32_t v = static_cast<uint32_t>(Color);
    return static_cast<TColor>((v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF));
}

// ---- GDI wrappers -----------------------------------------------------------------------

HPEN NewColorPen(TColor Color)
{
    if (Color == clNone)
        return CreatePen(PS_NULL, 1, 0);
    return CreatePen(PS_SOLID, 1, Rgb(Color));
}

HBRUSH NewColorBrush(TColor Color)
{
    if (Color == clNone) {
        LOGBRUSH hollow{BS_HOLLOW, 0, 0};
        return CreateBrushIndirect(&hollow);
    }
    return CreateSolidBrush(Rgb(Color));
}

bool FillRectColor(HDC DC, const RECT& Rect, TColor Color)
{
    if (Color == clNone)
        return false;
    TColorBrush brush(Color);
    ::FillRect(DC, &Rect, brush.Get());
    return true;
}

bool FrameRectColor(HDC DC, RECT& Rect, TColor Color, bool Adjust)
{
    bool painted = false;
    if (Color != clNone) {
        TColorBrush brush(Color);
        ::FrameRect(DC, &Rect, brush.Get());
        painted = true;
    }
    if (Adjust)
        InflateRect(&Rect, -1, -1);
    return painted;
}

void DrawColorLine(HDC DC, int X1, int Y1, int X2, int Y2, TColor Color)
{
    // The order of declarations matters here and in the routines below: the selection is undone
    // before the pen is deleted, since GDI does not delete an object still selected.
    TGdiObject pen(NewColorPen(Color));
    TSelectObject selected(DC, pen.Get());
    MoveToEx(DC, X1, Y1, nullptr);
    // LineTo stops short of its end point, so pixel (X2, Y2) is not painted.
    LineTo(DC, X2, Y2);
}

void DrawColorPolyline(HDC DC, const POINT* Points, int LastIndex, TColor Color)
{
    if (!Points || LastIndex < 1)
        return;
    TGdiObject pen(NewColorPen(Color));
    TSelectObject selected(DC, pen.Get());
    Polyline(DC, Points, LastIndex + 1);
}

void DrawColorPolygon(HDC DC, const POINT* Points, int LastIndex, TColor OutlineColor, TColor FillColor)
{
    if ((OutlineColor == clNone && FillColor == clNone) || !Points || LastIndex < 1)
        return;
    // With one colour clNone, the null pen or hollow brush leaves just the outline or just the
    // filling.
    TGdiObject pen(NewColorPen(OutlineColor));
    TGdiObject brush(NewColorBrush(FillColor));
    TSelectObject selectedPen(DC, pen.Get());
    TSelectObject selectedBrush(DC, brush.Get());
    Polygon(DC, Points, LastIndex + 1);
}

HBRUSH NewDitherBrush(TColor C1, TColor C2)
{
    // A packed 8 x 8 32-bit DIB: the brush keeps its own copy of the pattern, so it paints the
    // same colours whatever the DC's text and background colours are.
    struct
    {
        BITMAPINFOHEADER Header;
        uint32_t Pixels[64];
    } dib{};
    dib.Header.biSize = sizeof(BITMAPINFOHEADER);
    dib.Header.biWidth = 8;
    dib.Header.biHeight = -8;
    dib.Header.biPlanes = 1;
    dib.Header.biBitCount = 32;
    dib.Header.biCompression = BI_RGB;
    const uint32_t a = PixelFromColor(Rgb(C1)), b = PixelFromColor(Rgb(C2));
    // The even side lets the checker run on across tiles: row 0 ends with C2 and the next tile
    // begins with C1.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dib.Pixels[y * 8 + x] = (x + y) % 2 == 0 ? a : b;
    return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

void FillDithered(HDC DC, const RECT& Rect, TColor C1, TColor C2)
{
    TGdiObject brush(NewDitherBrush(C1, C2));
    ::FillRect(DC, &Rect, static_cast<HBRUSH>(brush.Get()));
}

void Paint3DFrame(HDC DC, RECT& Rect, TColor TopLeftColor, TColor BottomRightColor, bool Adjust)
{
    // Polylines leave out their last pixel. For 0, 0, 10, 10 right and bottom become 9: the first
    // line climbs from (0, 9) and stops at x = 8 on the top row; the second starts at the corner
    // (9, 0) and aims at x = -1 so that it still covers x = 0. The bottom-left corner thus ends in
    // BottomRightColor.
    --Rect.right;
    --Rect.bottom;
    const POINT topLeft[] = {{Rect.left, Rect.bottom}, {Rect.left, Rect.top}, {Rect.right, Rect.top}};
    const POINT bottomRight[] = {{Rect.right, Rect.top}, {Rect.right, Rect.bottom}, {Rect.left - 1, Rect.bottom}};
    DrawColorPolyline(DC, topLeft, 2, TopLeftColor);
    DrawColorPolyline(DC, bottomRight, 2, BottomRightColor);
    if (Adjust) {
        ++Rect.left;
        ++Rect.top;
    }
}

void PaintGlyph(HDC DC, const RECT& Rect, int Width, TColor Color, const uint16_t (&Pattern)[8], int Height)
{
    HGDIOBJ mono = State().Monochrome.Get();
    if (!mono)
        return;
    // Pattern is a reference to the whole array, so sizeof gives 16 bytes: two per row, as rows of
    // a device bitmap are padded to 16 bits.
    SetBitmapBits(static_cast<HBITMAP>(mono), sizeof Pattern, Pattern);
    TMemoryDC source;
    // A bitmap can be in one DC at a time, so the shared one has to be deselected again when the
    // scope ends.
    TSelectObject selectedBitmap(source.Get(), mono);
    TGdiObject brush(NewColorBrush(Color));
    TSelectObject selectedBrush(DC, brush.Get());
    // Monochrome to colour: set bits take the background colour (white), clear ones the text
    // colour (black); $E20746 then puts the brush where the source is white.
    const COLORREF oldText = SetTextColor(DC, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(DC, RGB(255, 255, 255));
    TScopeExit restore([&] {
        SetTextColor(DC, oldText);
        SetBkColor(DC, oldBack);
    });
    // The + 1 puts an odd spare pixel before the glyph: 8 wide in 0 to 15 starts at (15 - 8 + 1) /
    // 2 = 4, with 3 left after it.
    BitBlt(DC, (Rect.left + Rect.right - Width + 1) / 2, (Rect.top + Rect.bottom - Height + 1) / 2, Width,
           Height, source.Get(), 0, 0, 0x00E20746);
}

namespace {

// The ramp's lines inside Area, one opaque ExtTextOut each: it paints with the background
// colour and makes no object.
void PaintRampLines(HDC DC, const RECT& Area, const TGradientRamp& Ramp, int Origin, bool Horizontal)
{
    const COLORREF oldBack = GetBkColor(DC);
    TScopeExit restore([&] { SetBkColor(DC, oldBack); });
    const int first = Horizontal ? Area.left : Area.top, last = Horizontal ? Area.right : Area.bottom;
    for (int p = first; p < last; ++p) {
        const RECT line = Horizontal ? RECT{p, Area.top, p + 1, Area.bottom} : RECT{Area.left, p, Area.right, p + 1};
        // Origin is the gradient's own start, not the clipped area's: with Origin 100 and an area
        // from 130, the first line takes colour 30.
        SetBkColor(DC, static_cast<COLORREF>(Ramp.Colors[p - Origin]));
        ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
    }
}

// The same lines as pixels blitted a band of rows at a time: one call in place of one per
// line. Across, every row of a band is the same, so the band is built once.
void PaintRampBlock(HDC DC, const RECT& Area, const TGradientRamp& Ramp, int Origin, bool Horizontal)
{
    constexpr int kBandRows = 32;
    const int w = Area.right - Area.left, h = Area.bottom - Area.top;
    const int band = std::min<int>(h, kBandRows);
    std::vector<uint32_t>& pixels = State().RampBlock;
    // The buffer is kept between calls and enlarged when too small. Rows lie w pixels apart, since
    // 32-bit rows need no padding.
    if (pixels.size() < static_cast<size_t>(w) * band)
        pixels.resize(static_cast<size_t>(w) * band);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bool built = false;
    for (int top = Area.top; top < Area.bottom; top += band) {
        const int rows = std::min<int>(band, Area.bottom - top);
        // Going down, each band has its own colours and is rebuilt. Going across, a height of 70
        // sends the same pixels as 32, 32 and 6 rows.
        if (!Horizontal || !built) {
            for (int r = 0; r < rows; ++r) {
                uint32_t* row = pixels.data() + static_cast<size_t>(r) * w;
                if (Horizontal)
                    for (int x = 0; x < w; ++x)
                        row[x] = PixelFromColor(Ramp.Colors[Area.left + x - Origin]);
                else
                    std::fill(row, row + w, PixelFromColor(Ramp.Colors[top + r - Origin]));
            }
            built = true;
        }
        info.bmiHeader.biHeight = -rows; // top-down
        StretchDIBits(DC, Area.left, top, w, rows, 0, 0, w, rows, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
}

} // namespace

void GradientFillRect(HDC DC, const RECT& Rect, TColor C1, TColor C2, int Direction)
{
    if (!RectVisible(DC, &Rect))
        return;
    TUtilsState& s = State();
    const uint32_t a = Rgb(C1), b = Rgb(C2);
    // Without a bound GradientFill the System road falls through to the ramp, painted in blocks.
    if (s.GradientFill && s.GradientRoad == TGradientRoad::System) {
        // Channels are 16 bits wide here, so a byte moves to the high half: 0xFF becomes 0xFF00.
        TRIVERTEX v[2] = {
            {Rect.left, Rect.top, static_cast<COLOR16>(Red(a) << 8), static_cast<COLOR16>(Green(a) << 8),
             static_cast<COLOR16>(Blue(a) << 8), 0},
            {Rect.right, Rect.bottom, static_cast<COLOR16>(Red(b) << 8), static_cast<COLOR16>(Green(b) << 8),
             static_cast<COLOR16>(Blue(b) << 8), 0}};
        GRADIENT_RECT r{0, 1};
        s.GradientFill(DC, v, 2, &r, 1, Direction == 0 ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
        return;
    }
    const bool horizontal = Direction == 0;
    const int length = horizontal ? Rect.right - Rect.left : Rect.bottom - Rect.top;
    if (length <= 0)
        return;
    // Only the lines inside the clip box are painted.
    RECT clip, area;
    if (GetClipBox(DC, &clip) == ERROR || !IntersectRect(&area, &Rect, &clip))
        return;
    // The ramp spans the whole rectangle, not the visible part, so a partial repaint gets the same
    // colours as a full one.
    const TGradientRamp& ramp = GradientRamp(length, static_cast<TColor>(a), static_cast<TColor>(b));
    const int origin = horizontal ? Rect.left : Rect.top;
    if (s.GradientRoad == TGradientRoad::RampLines)
        PaintRampLines(DC, area, ramp, origin, horizontal);
    else
        PaintRampBlock(DC, area, ramp, origin, horizontal);
}

// ---- Gradient ramps ---------------------------------------------------------------------

const TGradientRamp& GradientRamp(int Length, TColor C1, TColor C2)
{
    Assert(Length > 0, "Gradient length must be above 0");
    TUtilsState& s = State();
    // The keys are resolved colours, so after a system colour changes the lookup misses instead of
    // answering the old ramp.
    const TColor first = ColorToRGB(C1), last = ColorToRGB(C2);
    for (int i = kRampSlots - 1; i >= 0; --i) {
        const TGradientRamp& r = s.Ramps[i];
        if (static_cast<int>(r.Colors.size()) == Length && r.C1 == first && r.C2 == last)
            return r;
    }
    // A miss overwrites the slot under the cursor, which wraps from 15 to 0. References from
    // earlier calls show other colours once their slot is reused, so they should not be kept.
    TGradientRamp& r = s.Ramps[s.RampCursor];
    s.RampCursor = (s.RampCursor + 1) % kRampSlots;
    r.C1 = first;
    r.C2 = last;
    r.Colors.resize(static_cast<size_t>(Length));
    const uint32_t a = static_cast<uint32_t>(first), b = static_cast<uint32_t>(last);
    // A single colour takes the middle of the two; the general formula would divide by n = 0.
    if (Length == 1) {
        r.Colors[0] = MakeColor((Red(a) + Red(b)) / 2, (Green(a) + Green(b)) / 2, (Blue(a) + Blue(b)) / 2);
        return r;
    }
    const int n = Length - 1;
    for (int i = 0; i < Length; ++i) {
        // Adding n / 2 rounds to the nearest value. From 255 to 0 with Length 4, n is 3 and i = 1,
        // 2, 3 give -254, -509 and -764, floored to -85, -170 and -255: the channel runs 255, 170,
        // 85, 0.
        auto channel = [&](int c1, int c2) { return c1 + FloorDiv(n / 2 + i * (c2 - c1), n); };
        r.Colors[static_cast<size_t>(i)] =
            MakeColor(channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
    }
    return r;
}

const TGradientRamp& RampSlot(int Index)
{
    return State().Ramps.at(static_cast<size_t>(Index));
}

int RampCursor()
{
    return State().RampCursor;
}

void SetGradientRoad(TGradientRoad Road)
{
    State().GradientRoad = Road;
}

bool GradientFillBound()
{
    return State().GradientFill != nullptr;
}

// ---- Images -----------------------------------------------------------------------------

void DrawImageContrast(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, bool Contrast, int Index)
{
    if (!Contrast) {
        // This draw starts at Rect's top left and does not cut the image to Rect, as the contrast
        // path does.
        if (Canvas && ImageList)
            ImageList->Draw(Canvas, Rect.left, Rect.top, Index, true);
        return;
    }
    ProcessImage(Canvas, Rect, ImageList, Index, [](uint32_t image, uint32_t) {
        TColor c = ColorFromPixel(image);
        // The weights add up to 255. Grey 254 gives 64770, above 0xFD00 (64768), and ends as black
        // lightened to 32; grey 100 gives 25500 and ends as white, held at 255 by the clamp; grey
        // 101 becomes 133.
        const int luminance = Red(c) * 76 + Green(c) * 150 + Blue(c) * 29;
        if (luminance > 0xFD00)
            c = clBlack;
        else if (luminance < 25600)
            c = clWhite;
        return PixelFromColor(Lighten(c, 32));
    });
}

void DrawImageBlended(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, int Alpha, TColor Color,
                      int Index)
{
    // With the colour in pixel layout, each shift below reads the same channel from both values.
    const uint32_t back = PixelFromColor(Rgb(Color));
    ProcessImage(Canvas, Rect, ImageList, Index, [Alpha, back](uint32_t image, uint32_t) {
        uint32_t result = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int p = (image >> shift) & 0xFF, c = (back >> shift) & 0xFF;
            result |= static_cast<uint32_t>((((255 - Alpha) * c + Alpha * p) / 256) & 0xFF) << shift;
        }
        return result;
    });
}

void DrawImageShadowed(TCanvas* Canvas, const RECT& Rect, TImageList* ImageList, int Variant, int Index)
{
    Assert(Variant >= 0 && Variant <= 2, "Shadow variant out of range");
    ProcessImage(Canvas, Rect, ImageList, Index, [Variant](uint32_t image, uint32_t under) {
        const int l = (((image >> 16) & 0xFF) * 29 + ((image >> 8) & 0xFF) * 150 + (image & 0xFF) * 76) / 256;
        // E stays within 170-254, 224-255 and 243-255 for the three variants, so the destination
        // can darken but not lighten. A black image pixel in variant 0 takes a channel of 255 to
        // 255 x 170 / 256 = 169.
        const int e = Variant == 0 ? l / 3 + 170 : Variant == 1 ? l / 8 + 224 : l / 20 + 243;
        uint32_t result = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            result |= static_cast<uint32_t>((((under >> shift) & 0xFF) * e / 256) & 0xFF) << shift;
        return result;
    });
}

// ---- Work objects and the object cache ----------------------------------------------------

void RecreateWorkObjects()
{
    // Results taken earlier from SmallWorkBitmap and SmallCaptionFont are invalid after this and
    // have to be fetched again. Ramps and the object cache are left alone.
    FreeWorkObjects();
    MakeWorkObjects();
}

TBitmap* SmallWorkBitmap()
{
    return State().Small.get();
}

HFONT SmallCaptionFont()
{
    return static_cast<HFONT>(State().SmallCaptionFont.Get());
}

TObjectCacheEntry& ObjectCacheEntry(int Index)
{
    // Handles stored through this reference belong to the cache, which deletes them in
    // ClearObjectCache. An index outside 0 to 15 throws.
    return State().Cache.at(static_cast<size_t>(Index));
}

void ClearObjectCache()
{
    for (TObjectCacheEntry& e : State().Cache) {
        e.Key1 = e.Key2 = -1;
        for (HGDIOBJ& h : e.Handles)
            if (h) {
                DeleteObject(h);
                // Cleared so that a later call does not delete the same handle again.
                h = nullptr;
            }
    }
}

void StartThmUtils()
{
    TUtilsState& s = State();
    s.Msimg32.Reset(LoadLibraryA("msimg32.dll"));
    // If the library or its function cannot be had, GradientFill stays nullptr and gradients take
    // the ramp road.
    if (s.Msimg32)
        s.GradientFill = reinterpret_cast<TGradientFill>(
            reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(s.Msimg32.Get()), "GradientFill")));
    s.GradientRoad = TGradientRoad::System;
    MakeWorkObjects();
    ClearObjectCache();
}

void StopThmUtils()
{
    TUtilsState& s = State();
    ClearObjectCache();
    FreeWorkObjects();
    // The pointer leads into the library, so it is cleared before the library is released.
    s.GradientFill = nullptr;
    s.Msimg32.Reset();
    s.Ramps = {};
    s.RampCursor = 0;
    s.RampBlock = {};
}
