/*
 * Checks the theme layer's drawing helpers by painting into off-screen bitmaps and comparing
 * pixels with values worked out here by separate arithmetic, or with small pictures made of
 * letters. The gradient tests choose a road with SetGradientRoad before they paint, and some read
 * the ramp cache, whose slots and cursor are state shared by the gradient calls. The image tests
 * go through ImageScene, which builds an image and a destination, records the destination, and
 * checks it after one draw. The last tests count GDI objects and look at the object cache and work
 * objects, whose handles outlive a single call.
 */
#include "ui/theme/ThmUtils.h"

#include "framework/ImgList.h"
#include "framework/System.h"

#include "ThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using ThmUtils = ThemedLayer;

// A TColor keeps red in the low byte: 0x123456 has red 0x56, green 0x34 and blue 0x12. A system
// colour has to be resolved first, since its constant carries an index and not channels.
int R(TColor C) { return C & 0xFF; }
int G(TColor C) { return (C >> 8) & 0xFF; }
int B(TColor C) { return (C >> 16) & 0xFF; }
TColor Rgb3(int r, int g, int b) { return r | (g << 8) | (b << 16); }
TColor Sys(int Index) { return static_cast<TColor>(GetSysColor(Index)); }

TEST_F(ThmUtils, ColourArithmetic)
{
    struct Case
    {
        const char* What;
        // Got is computed while the table is built. Blend takes (a x first + (255 - a) x second) /
        // 256 per channel, cut down. At 255, white gives 255 x 255 / 256 = 254, or 0xFE, so even
        // the full weight loses one step. At 128, red 255 becomes 127, and blue 255 x 127 / 256
        // becomes 126.
        TColor Got, Expected;
    } cases[] = {
        {"Blend white over black at 255", Blend(clWhite, clBlack, 255), 0xFEFEFE},
        {"Blend at 0 is the second scaled by 255/256", Blend(0x123456, 0x80C0FF, 0), 0x7FBFFE},
        {"Blend halves", Blend(0x0000FF, 0xFF0000, 128), Rgb3(255 * 128 / 256, 0, 255 * 127 / 256)},
        {"Blend resolves system colours", Blend(clBtnFace, clHighlight, 100),
         Blend(Sys(COLOR_BTNFACE), Sys(COLOR_HIGHLIGHT), 100)},
        {"Lighten clamps at 255", Lighten(0x10F020, 32), 0x30FF40},
        {"Lighten clamps at 0", Lighten(0x10F020, -32), 0x00D000},
        {"Lighten resolves system colours", Lighten(clBtnShadow, 5), Lighten(Sys(COLOR_BTNSHADOW), 5)},
        {"SwapRedBlue", SwapRedBlue(0x123456), 0x563412},
        {"NearestBlend on a true-colour bitmap is the blend", NearestBlend(clWhite, 0x204060, 77),
         Blend(clWhite, 0x204060, 77)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Got, c.Expected) << c.What;

    // Grey g has luminance g x 256: dark exactly below the threshold.
    EXPECT_FALSE(ColorIsDark(0x646464, 100));
    // Grey 0x63 is 99, so its luminance 99 x 256 lies below 100 x 256, while 0x64 is exactly 100
    // and no longer dark. By the same rule not even black is dark at a threshold of 0.
    EXPECT_TRUE(ColorIsDark(0x636363, 100));
    EXPECT_TRUE(ColorIsDark(clBlack, 1));
    EXPECT_FALSE(ColorIsDark(clBlack, 0));

    EXPECT_THROW(Blend(clWhite, clBlack, 256), EAssertionFailed);
    EXPECT_THROW(Blend(clWhite, clBlack, -1), EAssertionFailed);
}

// Per channel C1 + round(i x (C2 - C1) / (L - 1)), halves up; the midpoint for one colour.
TEST_F(ThmUtils, GradientRamps)
{
    struct Case
    {
        const char* What;
        int Length;
        TColor C1, C2;
        // In the case with channels apart, the middle red is 127.5 and rounds up to 128. Green
        // falls from 255 by 127.5 and also gives 128, since a half goes up whichever way the
        // channel runs. Blue is 10.5 and gives 11.
        std::vector<TColor> Expected;
    } cases[] = {
        {"length 1 is the midpoint", 1, 0x000000, 0xFEFCFA, {0x7F7E7D}},
        {"rising", 5, 0x646464, 0xC8C8C8, {0x646464, 0x7D7D7D, 0x969696, 0xAFAFAF, 0xC8C8C8}},
        {"falling ends on its last colour", 5, 0xC8C8C8, 0x646464,
         {0xC8C8C8, 0xAFAFAF, 0x969696, 0x7D7D7D, 0x646464}},
        {"channels apart", 3, Rgb3(0, 255, 10), Rgb3(255, 0, 11), {Rgb3(0, 255, 10), Rgb3(128, 128, 11), Rgb3(255, 0, 11)}},
        {"system colours resolved", 2, clBtnFace, clWindow, {Sys(COLOR_BTNFACE), Sys(COLOR_WINDOW)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradientRamp(c.Length, c.C1, c.C2).Colors, c.Expected) << c.What;
    EXPECT_THROW(GradientRamp(0, clBlack, clWhite), EAssertionFailed);
}

TEST_F(ThmUtils, RampCacheIsFoundAgainAndReplacedRoundRobin)
{
    ASSERT_EQ(RampCursor(), 0);
    // Length n lands in slot n - 1, so the loop fills the cache exactly once and the cursor wraps
    // back to 0.
    for (int length = 1; length <= kRampSlots; ++length)
        GradientRamp(length, clBlack, clWhite);
    EXPECT_EQ(RampCursor(), 0);
    // Found again by length and both colours: no slot is taken.
    const TGradientRamp* again = &GradientRamp(5, clBlack, clWhite);
    // Comparing addresses shows that the cached ramp itself came back, as a reference into slot 4
    // and not as an equal copy. Such a reference shows other colours once its slot is reused, as
    // happens to slot 0 next.
    EXPECT_EQ(again, &RampSlot(4));
    EXPECT_EQ(RampCursor(), 0);
    GradientRamp(5, clBlack, clRed); // other last colour: a new ramp
    EXPECT_EQ(RampSlot(0).Colors.size(), 5u);
    EXPECT_EQ(RampSlot(0).Colors.back(), clRed);
    EXPECT_EQ(RampCursor(), 1);
    GradientRamp(1, clWhite, clBlack); // length 1 from other colours than slot 0 had
    // The midpoint 127.5 is cut to 127, or 0x7F, for a ramp of one colour, while a step inside a
    // longer ramp would round up to 128.
    EXPECT_EQ(RampSlot(1).Colors, std::vector<TColor>{0x7F7F7F});
}

const char* RoadName(TGradientRoad Road)
{
    return Road == TGradientRoad::System ? "GradientFill" : Road == TGradientRoad::Ramp ? "ramp" : "ramp lines";
}

// The system's GradientFill and the ramp road, across and down.
TEST_F(ThmUtils, GradientFillRectRoads)
{
    ASSERT_TRUE(GradientFillBound());
    const TColor c1 = Rgb3(200, 10, 30), c2 = Rgb3(20, 250, 130);
    for (TGradientRoad road : {TGradientRoad::System, TGradientRoad::Ramp, TGradientRoad::RampLines})
        for (int direction : {0, 1}) {
            SCOPED_TRACE(std::string(RoadName(road)) + (direction ? " down" : " across"));
            SetGradientRoad(road);
            auto bitmap = FilledBitmap(40, 30, clWhite);
            const RECT r{2, 3, 38, 27};
            GradientFillRect(bitmap->Canvas()->Handle(), r, c1, c2, direction);
            EXPECT_EQ(bitmap->Pixel(r.left, r.top), c1);
            EXPECT_EQ(bitmap->Pixel(1, 3), clWhite);
            EXPECT_EQ(bitmap->Pixel(38, 27), clWhite);
            // The system interpolates by its own arithmetic, so its pixels are not held to the
            // ramp; for this road the first pixel and two pixels outside the rectangle are
            // checked.
            if (road == TGradientRoad::System)
                continue;
            const int length = direction == 0 ? r.right - r.left : r.bottom - r.top;
            const std::vector<TColor> ramp = GradientRamp(length, c1, c2).Colors;
            EXPECT_EQ(ramp.back(), c2);
            for (int i = 0; i < length; ++i) {
                const int x = direction == 0 ? r.left + i : 20, y = direction == 0 ? 15 : r.top + i;
                ASSERT_EQ(bitmap->Pixel(x, y), ramp[i]) << i;
            }
            EXPECT_EQ(bitmap->Pixel(r.right - 1, r.bottom - 1), c2);
        }
}

TEST_F(ThmUtils, RampGradientPaintsOnlyInsideTheClip)
{
    for (TGradientRoad road : {TGradientRoad::Ramp, TGradientRoad::RampLines}) {
        SCOPED_TRACE(RoadName(road));
        SetGradientRoad(road);
        auto bitmap = FilledBitmap(50, 20, clWhite);
        TCanvas* canvas = bitmap->Canvas();
        canvas->SetClipRect(RECT{10, 4, 30, 12});
        // The gradient spans 50 columns although 20 are visible. Clipping must not move its
        // colours: column 10 shows ramp[10], not the first colour.
        GradientFillRect(canvas->Handle(), RECT{0, 0, 50, 20}, clBlack, clBlue, 0);
        // Entirely outside the clip: not visible, no ramp made.
        const int cursor = RampCursor();
        // A length and colours not yet in the cache would take a slot, so an unmoved cursor shows
        // that the call returned before making a ramp.
        GradientFillRect(canvas->Handle(), RECT{35, 0, 50, 20}, clRed, clGreen, 0);
        EXPECT_EQ(RampCursor(), cursor);
        canvas->ResetClip();
        const std::vector<TColor> ramp = GradientRamp(50, clBlack, clBlue).Colors;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x) {
                const bool inside = x >= 10 && x < 30 && y >= 4 && y < 12;
                ASSERT_EQ(bitmap->Pixel(x, y), inside ? ramp[x] : clWhite) << x << "," << y;
            }
    }
}

// The ramp road's blocks paint exactly the lines it would paint one call each: across and
// down, taller than a band, cut by the bitmap's edge and by clip regions of any shape.
TEST_F(ThmUtils, RampBlocksPaintTheRampsLines)
{
    struct Case
    {
        const char* What;
        RECT Rect;
        int Direction;
        // Makes a new region that the caller deletes, or returns null for no clip. The lambdas
        // below capture nothing, which is what lets them convert to this plain function pointer.
        HRGN (*Clip)();
    } cases[] = {
        {"across", {3, 2, 117, 90}, 0, [] { return HRGN(nullptr); }},
        {"down, taller than a band", {0, 0, 120, 100}, 1, [] { return HRGN(nullptr); }},
        {"past the edges", {-20, -30, 150, 140}, 1, [] { return HRGN(nullptr); }},
        {"ellipse clip across", {5, 5, 115, 95}, 0, [] { return CreateEllipticRgn(10, 8, 100, 90); }},
        {"ellipse clip down", {5, 5, 115, 95}, 1, [] { return CreateEllipticRgn(10, 8, 100, 90); }},
        {"two boxes", {0, 0, 120, 100}, 0,
         [] {
             HRGN r = CreateRectRgn(0, 0, 30, 40);
             HRGN other = CreateRectRgn(60, 50, 110, 99);
             CombineRgn(r, r, other, RGN_OR);
             DeleteObject(other);
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TBitmap> painted[2];
        for (int i = 0; i < 2; ++i) {
            SetGradientRoad(i == 0 ? TGradientRoad::Ramp : TGradientRoad::RampLines);
            painted[i] = FilledBitmap(120, 100, 0x445566);
            HDC dc = painted[i]->Canvas()->Handle();
            if (HRGN clip = c.Clip()) {
                SelectClipRgn(dc, clip);
                DeleteObject(clip);
            }
            GradientFillRect(dc, c.Rect, 0x20E0F0, clHighlight, c.Direction);
            SelectClipRgn(dc, nullptr);
        }
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(painted[0]->Pixel(x, y), painted[1]->Pixel(x, y)) << x << "," << y;
        // (70, 60) lies inside all six shapes, for the two boxes inside the second one. Without
        // this check two untouched bitmaps would count as equal.
        EXPECT_NE(painted[0]->Pixel(70, 60), 0x445566); // something was painted
    }
}

TEST_F(ThmUtils, FillAndFrame)
{
    auto bitmap = FilledBitmap(6, 6, clWhite);
    HDC dc = bitmap->Canvas()->Handle();
    EXPECT_FALSE(FillRectColor(dc, RECT{0, 0, 6, 6}, clNone));
    EXPECT_EQ(Picture(*bitmap, {{'.', clWhite}}), std::vector<std::string>(6, "......"));
    EXPECT_TRUE(FillRectColor(dc, RECT{1, 1, 3, 3}, clHighlight));
    EXPECT_EQ(bitmap->Pixel(2, 2), Sys(COLOR_HIGHLIGHT));

    RECT r{0, 0, 6, 6};
    // The last argument moves the rectangle in by one on all sides, and does so even when clNone
    // keeps the frame from being drawn. A caller can therefore go on with the inner rectangle in
    // both cases.
    EXPECT_FALSE(FrameRectColor(dc, r, clNone, true));
    EXPECT_EQ(Edges(r), Edges({1, 1, 5, 5}));
    EXPECT_TRUE(FrameRectColor(dc, r, clRed, false));
    EXPECT_EQ(Edges(r), Edges({1, 1, 5, 5}));
    EXPECT_EQ(Picture(*bitmap, {{'.', clWhite}, {'r', clRed}, {'h', clHighlight}}),
              (std::vector<std::string>{"......", ".rrrr.", ".rh.r.", ".r..r.", ".rrrr.", "......"}));

    auto dither = FilledBitmap(4, 3, clWhite);
    // The first colour falls where x + y is even and the second where it is odd, so neighbouring
    // rows are shifted by one.
    FillDithered(dither->Canvas()->Handle(), RECT{0, 0, 4, 3}, clRed, clBtnShadow);
    EXPECT_EQ(Picture(*dither, {{'r', clRed}, {'s', clBtnShadow}}),
              (std::vector<std::string>{"rsrs", "srsr", "rsrs"}));

    auto lines = FilledBitmap(6, 5, clWhite);
    HDC ldc = lines->Canvas()->Handle();
    DrawColorLine(ldc, 0, 0, 6, 0, clRed);
    const POINT poly[] = {{0, 2}, {3, 2}, {3, 5}};
    // The number passed is the index of the last point, not the count: 2 for the three points here
    // and 3 for the four below.
    DrawColorPolyline(ldc, poly, 2, clBlue);
    const POINT triangle[] = {{4, 1}, {5, 1}, {5, 4}, {4, 4}};
    DrawColorPolygon(ldc, triangle, 3, clNone, clNone); // nothing
    DrawColorPolygon(ldc, triangle, 3, clGreen, clNone);
    EXPECT_EQ(Picture(*lines, {{'.', clWhite}, {'r', clRed}, {'b', clBlue}, {'g', clGreen}}),
              (std::vector<std::string>{"rrrrrr", "....gg", "bbbbgg", "...bgg", "...bgg"}));
}

TEST_F(ThmUtils, Paint3DFrame)
{
    for (bool adjust : {false, true}) {
        auto bitmap = FilledBitmap(8, 8, clWhite);
        RECT r{1, 1, 7, 7};
        // Red takes the top and left edges, blue the right and bottom ones, and blue owns both
        // shared corners, (6, 1) and (1, 6).
        Paint3DFrame(bitmap->Canvas()->Handle(), r, clRed, clBlue, adjust);
        EXPECT_EQ(Picture(*bitmap, {{'.', clWhite}, {'r', clRed}, {'b', clBlue}}),
                  (std::vector<std::string>{"........", ".rrrrrb.", ".r....b.", ".r....b.", ".r....b.", ".r....b.",
                                            ".bbbbbb.", "........"}))
            << adjust;
        // The rectangle changes in both modes. From {1, 1, 7, 7} just the right and bottom sides
        // move in by one when adjust is false, and all four sides when it is true. A caller that
        // needs the old rectangle has to keep a copy.
        EXPECT_EQ(Edges(r), Edges(adjust ? RECT{2, 2, 6, 6} : RECT{1, 1, 6, 6})) << adjust;
    }
}

TEST_F(ThmUtils, PaintGlyphPaintsTheSetBitsCentredAndRestoresTheDC)
{
    // Bit 7 of a row's low byte is its leftmost pixel; bits beyond the width are not painted.
    const char* rows[8] = {"x...x.xx", ".x.x....", "..x.....", ".x.x...x", "xxxxxxxx", "........", "........",
                           "........"};
    // Row 0, "x...x.xx", becomes 0x80 + 0x08 + 0x02 + 0x01 = 0x8B. The glyph is drawn 5 wide and 4
    // high, so the last two bits of that row and the whole fifth row must not appear.
    uint16_t pattern[8] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == 'x')
                pattern[y] |= static_cast<uint16_t>(0x80 >> x);
    auto bitmap = FilledBitmap(12, 10, clWhite);
    HDC dc = bitmap->Canvas()->Handle();
    SetTextColor(dc, 0x123456);
    SetBkColor(dc, 0x654321);
    PaintGlyph(dc, RECT{0, 0, 12, 10}, 5, clHighlight, pattern, 4);
    EXPECT_EQ(GetTextColor(dc), 0x123456u);
    EXPECT_EQ(GetBkColor(dc), 0x654321u);
    // Placed at ((0 + 12 - 5 + 1) div 2, (0 + 10 - 4 + 1) div 2) = (4, 3).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const int gx = x - 4, gy = y - 3;
            const bool set = gx >= 0 && gx < 5 && gy >= 0 && gy < 4 && rows[gy][gx] == 'x';
            EXPECT_EQ(bitmap->Pixel(x, y), set ? Sys(COLOR_HIGHLIGHT) : clWhite) << x << "," << y;
        }
}

// ---- Image variants ------------------------------------------------------------------------

// An image list of one Size x Size image with many colours, every seventh pixel transparent,
// and a destination with a colour per pixel.
struct ImageScene
{
    // Before is taken last, when Dest has its colours. Check uses it as the picture under the
    // image, so one scene serves one draw.
    explicit ImageScene(int Size) : Images(nullptr)
    {
        Images.SetSize(Size, Size);
        TBitmap image(Size, Size);
        const TColor mask = 0x010203;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                TColor c = (x * Size + y) % 7 == 0 ? mask : Rgb3((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 3) % 256);
                // The two fixed colours are set after the mask so that they win: at size 16, 3 x
                // 16 + 1 = 49 is a multiple of 7, and the white pixel would otherwise be
                // transparent.
                if (x == 3 && y == 1)
                    c = clWhite; // bright: black under contrast
                if (x == 4 && y == 1)
                    c = clBlack; // dark: white under contrast
                image.Canvas()->SetPixel(x, y, c);
            }
        Images.Add(&image, mask);
        Dest = std::make_unique<TBitmap>(Size + 10, Size + 10);
        for (int y = 0; y < Dest->Height(); ++y)
            for (int x = 0; x < Dest->Width(); ++x)
                Dest->Canvas()->SetPixel(x, y, Rgb3((x * 13) % 256, (y * 29) % 256, (x + y) % 256));
        Before = Snapshot();
    }
    std::vector<TColor> Snapshot() const
    {
        std::vector<TColor> p;
        for (int y = 0; y < Dest->Height(); ++y)
            for (int x = 0; x < Dest->Width(); ++x)
                p.push_back(Dest->Pixel(x, y));
        return p;
    }
    // Every pixel against Expected(image colour, destination colour) inside the processed
    // area where the image has a pixel that differs from the destination, unchanged elsewhere.
    void Check(const RECT& Rect, const std::function<TColor(TColor, TColor)>& Expected) const
    {
        // The processed area is the smaller of image and rectangle in each direction, counted from
        // the rectangle's top left corner. A 16 pixel image in an 8 by 13 rectangle is checked on
        // 8 columns and 13 rows.
        const int w = std::min<int>(Images.Width(), Rect.right - Rect.left);
        const int h = std::min<int>(Images.Height(), Rect.bottom - Rect.top);
        for (int y = 0; y < Dest->Height(); ++y)
            for (int x = 0; x < Dest->Width(); ++x) {
                const TColor under = Before[static_cast<size_t>(y) * Dest->Width() + x];
                const int ix = x - Rect.left, iy = y - Rect.top;
                TColor expected = under;
                if (ix >= 0 && iy >= 0 && ix < w && iy < h) {
                    const TColor image = Images.Pixel(0, ix, iy);
                    // clNone stands for a transparent image pixel. A pixel equal to the one under
                    // it is treated the same way, so even the contrast and shadow variants leave
                    // it as it was.
                    if (image != clNone && image != under)
                        expected = Expected(image, under);
                }
                ASSERT_EQ(Dest->Pixel(x, y), expected) << x << "," << y;
            }
    }
    TImageList Images;
    std::unique_ptr<TBitmap> Dest;
    std::vector<TColor> Before;
};

TEST_F(ThmUtils, ImageVariantsPerPixel)
{
    const auto contrast = [](TColor image, TColor) {
        // White sums to 255 x 255 = 65025, above 0xFD00 = 64768, and turns black, which the
        // lightening by 32 makes 0x202020. Black sums to 0, below 25600, and turns white, where
        // the lightening is clamped.
        const int l = R(image) * 76 + G(image) * 150 + B(image) * 29;
        return Lighten(l > 0xFD00 ? clBlack : l < 25600 ? clWhite : image, 32);
    };
    const auto blended = [](int alpha, TColor colour) {
        return [alpha, colour](TColor image, TColor) {
            // Alpha is the image's share out of 255, and the division by 256 is cut down. At 0 the
            // image gives just its shape: wherever it has a pixel, red 0xF0 of 0x3080F0 becomes
            // 240 x 255 / 256 = 239.
            return Rgb3(((255 - alpha) * R(colour) + alpha * R(image)) / 256,
                        ((255 - alpha) * G(colour) + alpha * G(image)) / 256,
                        ((255 - alpha) * B(colour) + alpha * B(image)) / 256);
        };
    };
    const auto shadowed = [](int variant) {
        return [variant](TColor image, TColor under) {
            // Bytes 2, 1, 0 of the pixel are red, green, blue.
            const int l = (R(image) * 29 + G(image) * 150 + B(image) * 76) / 256;
            // The image's brightness l sets how much of the destination remains, e out of 256.
            // Black leaves 170, 224 or 243 by variant; white has l = 254 and leaves 254, 255 or
            // 255. Dark image pixels thus cast the strongest shadow, and a higher variant a
            // fainter one.
            const int e = variant == 0 ? l / 3 + 170 : variant == 1 ? l / 8 + 224 : l / 20 + 243;
            return Rgb3(R(under) * e / 256, G(under) * e / 256, B(under) * e / 256);
        };
    };
    struct Case
    {
        const char* What;
        std::function<void(TCanvas*, const RECT&, TImageList*)> Draw;
        std::function<TColor(TColor, TColor)> Expected;
    } cases[] = {
        {"plain", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageContrast(c, r, l, false, 0); },
         [](TColor image, TColor) { return image; }},
        {"contrast", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageContrast(c, r, l, true, 0); }, contrast},
        {"blended", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageBlended(c, r, l, 178, clWindow, 0); },
         blended(178, Sys(COLOR_WINDOW))},
        {"blended 0", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageBlended(c, r, l, 0, 0x3080F0, 0); },
         blended(0, 0x3080F0)},
        {"shadow 0", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageShadowed(c, r, l, 0, 0); }, shadowed(0)},
        {"shadow 1", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageShadowed(c, r, l, 1, 0); }, shadowed(1)},
        {"shadow 2", [](TCanvas* c, const RECT& r, TImageList* l) { DrawImageShadowed(c, r, l, 2, 0); }, shadowed(2)},
    };
    for (int size : {16, 48})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + " " + std::to_string(size));
            // The whole image, and a rectangle smaller than it: only that much is processed.
            for (const RECT r : {RECT{3, 4, 3 + size + 2, 4 + size + 1}, RECT{5, 2, 5 + size / 2, 2 + size - 3}}) {
                if (r.right - r.left < size && std::string(c.What) == "plain")
                    continue; // an ordinary draw is not cut to the rectangle
                ImageScene scene(size);
                c.Draw(scene.Dest->Canvas(), r, &scene.Images);
                scene.Check(r, c.Expected);
            }
        }
    ImageScene scene(16);
    EXPECT_THROW(DrawImageShadowed(scene.Dest->Canvas(), RECT{0, 0, 16, 16}, &scene.Images, 3, 0), EAssertionFailed);
}

// ---- GDI objects ------------------------------------------------------------------------

TEST_F(ThmUtils, RoutinesLeaveNoGdiObjects)
{
    ImageScene scene(16);
    auto bitmap = FilledBitmap(64, 40, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    HDC dc = canvas->Handle();
    const TColor colours[] = {clNone, clBtnFace, 0x336699, clHighlight, clBlack};
    const uint16_t glyph[8] = {0x18, 0x3C, 0x7E, 0xFF, 0, 0, 0, 0};
    const POINT points[] = {{1, 1}, {20, 3}, {12, 30}, {2, 18}};
    const std::function<void(int)> routines[] = {
        [&](int i) { NearestBlend(colours[i % 5], colours[(i + 1) % 5] == clNone ? clRed : clBlue, i % 256); },
        [&](int i) { FillRectColor(dc, RECT{i % 9, 2, 30, 20}, colours[i % 5]); },
        [&](int i) {
            RECT r{1, 1, 40, 30};
            FrameRectColor(dc, r, colours[i % 5], i % 2 == 0);
        },
        [&](int i) { DrawColorLine(dc, 0, i % 40, 63, 39 - i % 40, colours[i % 5]); },
        [&](int i) { DrawColorPolyline(dc, points, 3, colours[i % 5]); },
        [&](int i) { DrawColorPolygon(dc, points, 3, colours[i % 5], colours[(i + 2) % 5]); },
        [&](int i) { FillDithered(dc, RECT{0, 0, 30, 30}, colours[(i + 1) % 5], colours[(i + 3) % 5]); },
        [&](int i) {
            RECT r{2, 2, 30 + i % 7, 30};
            Paint3DFrame(dc, r, colours[i % 5], colours[(i + 1) % 5], i % 2 == 0);
        },
        [&](int i) { PaintGlyph(dc, RECT{0, 0, 20 + i % 5, 20}, 8, colours[i % 5], glyph, 4); },
        [&](int i) {
            SetGradientRoad(static_cast<TGradientRoad>(i % 3));
            // Index 0 is replaced by 1, so the gradient is never given clNone as its first colour:
            // at i = 4, (4 + 1) % 5 is 0 and clBtnFace is used.
            GradientFillRect(dc, RECT{0, 0, 20 + i % 40, 24}, colours[(i + 1) % 5 == 0 ? 1 : (i + 1) % 5],
                             0x00FF00, i % 3 == 0);
        },
        [&](int i) { DrawImageContrast(canvas, RECT{i % 10, 0, 30, 30}, &scene.Images, i % 2 == 0, 0); },
        [&](int i) { DrawImageBlended(canvas, RECT{0, i % 10, 30, 30}, &scene.Images, i % 256, colours[1 + i % 4], 0); },
        [&](int i) { DrawImageShadowed(canvas, RECT{i % 20, 1, 60, 40}, &scene.Images, i % 3, 0); },
        [&](int i) { DeleteObject(NewColorPen(colours[i % 5])); },
        [&](int i) { DeleteObject(NewColorBrush(colours[i % 5])); },
        [&](int i) { DeleteObject(NewDitherBrush(colours[(i + 1) % 5], colours[(i + 2) % 5])); },
        [&](int) { RecreateWorkObjects(); },
        [&](int) { ClearObjectCache(); },
    };
    // Warms up the routines so that what they create once and keep exists before the first count.
    // The list ends with ClearObjectCache here and in the measured loop, so both counts are taken
    // with the object cache just emptied.
    for (const auto& routine : routines)
        for (int i = 0; i < 10; ++i)
            routine(i);
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 500; ++i)
        for (const auto& routine : routines)
            routine(i);
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

TEST_F(ThmUtils, ClearObjectCacheDeletesWhatTheCacheHolds)
{
    HBRUSH brush = CreateSolidBrush(0x123456);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // The entry takes over both handles, and nothing else in the test deletes them. The null
    // between them must be passed over so that the pen after it is still reached.
    ObjectCacheEntry(3) = {7, 8, {brush, nullptr, pen}};
    ClearObjectCache();
    // GetObjectType returns 0 for a handle that no longer names an object, which shows real
    // deletion and not just a cleared entry.
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
    for (int i = 0; i < kObjectCacheSize; ++i) {
        const TObjectCacheEntry& e = ObjectCacheEntry(i);
        EXPECT_EQ(e.Key1, -1);
        EXPECT_EQ(e.Key2, -1);
        EXPECT_TRUE(std::all_of(std::begin(e.Handles), std::end(e.Handles), [](HGDIOBJ h) { return !h; }));
    }
}

TEST_F(ThmUtils, WorkObjects)
{
    ASSERT_NE(SmallWorkBitmap(), nullptr);
    EXPECT_EQ(SmallWorkBitmap()->Width(), 8);
    EXPECT_EQ(SmallWorkBitmap()->Height(), 8);
    // The small-caption font of the system's non-client metrics (the structure without its
    // last field).
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
    LOGFONTA font{};
    ASSERT_TRUE(GetObjectA(SmallCaptionFont(), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, metrics.lfSmCaptionFont.lfFaceName);
    EXPECT_EQ(font.lfHeight, metrics.lfSmCaptionFont.lfHeight);
    // RecreateWorkObjects deletes the current font and makes another, so a handle taken from
    // SmallCaptionFont is dead after that call and has to be asked for again.
    HFONT old = SmallCaptionFont();
    RecreateWorkObjects();
    EXPECT_EQ(GetObjectType(old), 0u);
    EXPECT_NE(SmallCaptionFont(), nullptr);
}

} // namespace
