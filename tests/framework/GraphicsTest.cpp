/*
 * Draws on in-memory bitmaps and reads single pixels back, so the results of pens, brushes, fonts
 * and clipping can be checked without a window. Other tests cover colour conversion, when a font
 * keeps its handle or raises its change event, and a bitmap load that fails. The PNG helpers of
 * the window harness are tested here too, with known checksums.
 */
#include "framework/Graphics.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

TEST(Graphics, ColorToRgbResolvesSystemColours)
{
    struct Case
    {
        TColor color;
        TColor rgb;
    } cases[] = {
        {clRed, 0x0000FF},
        {0x123456, 0x123456},
        {clWindow, static_cast<TColor>(GetSysColor(COLOR_WINDOW))},
        {clBtnFace, static_cast<TColor>(GetSysColor(COLOR_BTNFACE))},
        {clHighlight, static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    // The high byte 0xFF marks a system colour and the low byte is its index, here COLOR_WINDOW,
    // 5. Plain colours hold red in the lowest byte.
    EXPECT_EQ(static_cast<uint32_t>(clWindow), 0xFF000005u);
}

TEST(Graphics, FontCachesHandleAndAnnouncesChanges)
{
    TFont font;
    EXPECT_EQ(font.Charset(), SHIFTJIS_CHARSET);
    int changes = 0;
    font.SetOnChange([&](TObject*) { ++changes; });
    HFONT first = font.Handle();
    EXPECT_EQ(font.Handle(), first);
    font.SetSize(10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(font.Size(), 10);
    // A negative height measures the characters without the internal leading. At 96 pixels per
    // inch, 10 points give -13.
    EXPECT_EQ(font.Height(), -MulDiv(10, TFont::ScreenPixelsPerInch(), 72));
    font.SetSize(10); // unchanged: no event
    EXPECT_EQ(changes, 1);

    TFont other;
    other.SetName("FixedSys");
    other.SetStyle(fsBold);
    font.Assign(&other);
    // Name, style and height all differ, yet Assign announces them as a single change.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(font.Name(), "FixedSys");
    EXPECT_EQ(font.Style(), static_cast<TFontStyles>(fsBold));
    EXPECT_EQ(font.Height(), other.Height());
}

TEST(Graphics, BitmapCanvasDrawsAndRestoresTheDc)
{
    TBitmap bitmap(40, 20);
    TCanvas* canvas = bitmap.Canvas();
    HDC dc = canvas->Handle();
    // Noted before any drawing, to compare with what the DC holds once the canvas lets go of it.
    HGDIOBJ originalFont = GetCurrentObject(dc, OBJ_FONT);
    HGDIOBJ originalBrush = GetCurrentObject(dc, OBJ_BRUSH);

    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect(Rect(0, 0, 40, 20));
    canvas->Pen()->SetColor(clRed);
    canvas->MoveTo(5, 0);
    canvas->LineTo(5, 20);
    canvas->Brush()->SetColor(clLime); // changes the selected brush's handle
    canvas->FillRect(Rect(30, 0, 40, 20));
    canvas->TextOut(10, 2, "x");
    EXPECT_EQ(bitmap.Pixel(0, 0), clBlue);
    EXPECT_EQ(bitmap.Pixel(5, 10), clRed);
    EXPECT_EQ(bitmap.Pixel(35, 10), clLime);

    // Detaching must select the original objects again, because GDI objects should not be deleted
    // while a DC still has them selected.
    canvas->SetHandle(nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), originalFont);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), originalBrush);
}

TEST(Graphics, FixedAdvanceGivesDoubleByteCharactersTwoColumns)
{
    TBitmap bitmap(80, 20);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName("ＭＳ ゴシック");
    canvas->Font()->SetHeight(-16);
    canvas->SetCharAdvance(10);
    // One column for each byte: 1 + 2 + 1 columns of 10 pixels make 40. The literal is split
    // before "b" because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(canvas->TextWidth("a\x88\xEA" "b"), 40);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 80, 20));
    canvas->Font()->SetColor(clBlack);
    // "a", 一 (two columns), "b": the "b" must start at column 3, x = 30.
    canvas->TextOut(0, 0, "a\x88\xEA" "b");
    // True if any pixel in columns x1 to x2 - 1 is not white.
    auto inkIn = [&](int x1, int x2) {
        for (int x = x1; x < x2; ++x)
            for (int y = 0; y < 20; ++y)
                if (bitmap.Pixel(x, y) != clWhite)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(10, 30)); // the kanji's horizontal stroke
    EXPECT_TRUE(inkIn(30, 40));
    // Starts at 42 instead of 40, which leaves the last glyph two pixels of overhang.
    EXPECT_FALSE(inkIn(42, 80));
}

TEST(Graphics, ClipRectLimitsDrawing)
{
    TBitmap bitmap(20, 20);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 20, 20));
    canvas->SetClipRect(Rect(10, 0, 20, 20));
    canvas->Brush()->SetColor(clBlack);
    // Covers the whole bitmap again, but only x 10 and above may turn black.
    canvas->FillRect(Rect(0, 0, 20, 20));
    canvas->ResetClip();
    EXPECT_EQ(bitmap.Pixel(5, 5), clWhite);
    EXPECT_EQ(bitmap.Pixel(15, 5), clBlack);
}

TEST(Graphics, PngWriterChecksums)
{
    const std::string digits = "123456789";
    // The usual check value of CRC-32 for this digit string.
    EXPECT_EQ(harness::Crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
    const std::string word = "Wikipedia";
    EXPECT_EQ(harness::Adler32(reinterpret_cast<const uint8_t*>(word.data()), word.size()), 0x11E60398u);

    // A stored deflate block holds at most 65535 bytes, while these pixels need 300 * 300 * 3 =
    // 270000. Stored data is not compressed, so the file must be larger than that.
    TBitmap bitmap(300, 300); // more than one stored block
    std::vector<uint8_t> png = harness::EncodePng(bitmap);
    ASSERT_GT(png.size(), 300u * 300u * 3u);
    EXPECT_EQ(png[1], 'P');
    // The last chunk is empty and ends with its four-byte type and a four-byte CRC, so the type
    // sits 8 to 4 bytes before the end.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

// A colour is the DC's text colour, not part of the font: changing it, or assigning a font of
// the same face, keeps the handle; a canvas still draws in the new colour.
TEST(Graphics, FontColourKeepsTheHandle)
{
    TFont font;
    HFONT handle = font.Handle();
    font.SetColor(clRed);
    EXPECT_EQ(font.Handle(), handle);
    TFont blue;
    blue.SetColor(clBlue);
    font.Assign(&blue);
    EXPECT_EQ(font.Handle(), handle);
    EXPECT_EQ(font.Color(), clBlue);
    // A new height does change the font itself, so the handle may differ now and only has to be
    // valid.
    blue.SetHeight(font.Height() - 4);
    font.Assign(&blue);
    EXPECT_NE(font.Handle(), nullptr);
    TBitmap bitmap(40, 20);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(RECT{0, 0, 40, 20});
    c->Font()->SetColor(clBlack);
    c->TextOut(0, 0, "W");
    c->Font()->SetColor(clRed); // after the font was selected
    c->Brush()->SetStyle(bsClear);
    c->TextOut(20, 0, "W");
    bool red = false;
    // Looks for a pixel with strong red and little green instead of pure clRed, since smoothed
    // glyph edges blend with the white. White and black both fail the test.
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            red |= (bitmap.Pixel(x, y) & 0xFF) > 0x80 && ((bitmap.Pixel(x, y) >> 8) & 0xFF) < 0x60;
    EXPECT_TRUE(red);
}

TEST(Bitmap, ALoadFromAMissingResourceLeavesTheBitmap)
{
    TBitmap bitmap(3, 2);
    // The failed load reports false and must keep the old size, so it may not release the bitmap
    // before the resource is found.
    EXPECT_FALSE(bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), "NO SUCH BITMAP"));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
}
