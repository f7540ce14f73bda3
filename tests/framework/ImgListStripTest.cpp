// An image list takes a strip: one image per image width, left to right, the mask colour left
// transparent; Add still takes one image from the same bitmap.
#include "framework/ImgList.h"

#include <gtest/gtest.h>

#include <vector>

namespace imgliststrip {

// A Width x 16 strip on clFuchsia whose image i has one pixel of Marks[i] at (i + 1, i + 2)
// and one of black in its bottom-right corner.
const TColor Marks[] = {clRed, clLime, clBlue};

void PaintStrip(TBitmap& Strip, int Width)
{
    Strip.SetSize(Width, 16);
    TCanvas* canvas = Strip.Canvas();
    canvas->Brush()->SetColor(clFuchsia);
    canvas->FillRect(RECT{0, 0, Width, 16});
    for (int i = 0; i * 16 < Width && i < 3; ++i) {
        canvas->SetPixel(i * 16 + i + 1, i + 2, Marks[i]);
        if (i * 16 + 15 < Width)
            canvas->SetPixel(i * 16 + 15, 15, clBlack);
    }
}

TEST(ImgListStrip, OneImagePerWidthLeftToRightWithTheMaskTransparent)
{
    TBitmap strip;
    PaintStrip(strip, 48);
    TImageList list(nullptr); // 16 x 16
    int changes = 0;
    TChangeLink link;
    link.SetOnChange([&](TObject*) { ++changes; });
    list.RegisterChanges(&link);
    EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(changes, 1); // one change for the whole strip
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                TColor expected = clNone;
                if (x == i + 1 && y == i + 2)
                    expected = Marks[i];
                else if (x == 15 && y == 15)
                    expected = clBlack;
                ASSERT_EQ(list.Pixel(i, x, y), expected) << i << ": " << x << "," << y;
            }

    // Add of the same bitmap: one image, the strip's first, after those before.
    EXPECT_EQ(list.Add(&strip, clFuchsia), 3);
    ASSERT_EQ(list.Count(), 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(list.Pixel(3, x, y), list.Pixel(0, x, y)) << x << "," << y;

    // A strip's images follow those before; a remainder narrower than an image is left out, a
    // bitmap narrower than one image gives one, as Add.
    struct Case
    {
        int Width;
        int Images;
    } cases[] = {{40, 2}, {16, 1}, {10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        PaintStrip(strip, c.Width);
        const int before = list.Count();
        EXPECT_EQ(list.AddMasked(&strip, clFuchsia), before);
        EXPECT_EQ(list.Count(), before + c.Images);
        EXPECT_EQ(list.Pixel(before + c.Images - 1, c.Images, c.Images + 1), Marks[c.Images - 1]);
        EXPECT_EQ(list.Pixel(before, 0, 0), clNone);
    }
    EXPECT_THROW(list.AddMasked(nullptr, clFuchsia), EInvalidOperation);
}

} // namespace imgliststrip
