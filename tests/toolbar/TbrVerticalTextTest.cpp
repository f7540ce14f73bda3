// Vertical text: the turned font, the ellipsis, the accelerator's underline and what a draw
// leaves in the DC and the process.
#include "ui/toolbar/TbrCommon.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr COLORREF Ink = RGB(0, 0, 0);

// A white bitmap with black text in Face (-Height pixels).
struct VerticalPage
{
    VerticalPage(int Width, int HeightPx, const char* Face, int FontHeight = -16)
        : Bitmap(Width, HeightPx), Font(CreateFontA(FontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, Face))
    {
        DC = Bitmap.Canvas()->Handle();
        RECT all{0, 0, Width, HeightPx};
        FillRect(DC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(DC, Font.Get());
        SetTextColor(DC, Ink);
        SetBkMode(DC, TRANSPARENT);
    }
    ~VerticalPage() { SelectObject(DC, GetStockObject(SYSTEM_FONT)); }
    bool IsInk(int X, int Y) const { return harness::Rgb(Bitmap.Pixel(X, Y)) != 0xFFFFFF; }
    bool SameAs(const VerticalPage& Other) const
    {
        GdiFlush();
        return std::memcmp(Bitmap.Bits(), Other.Bitmap.Bits(), sizeof(uint32_t) * Bitmap.Width() * Bitmap.Height()) == 0;
    }
    // Width of Text along the turned font's line.
    int VerticalWidth(const std::string& Text)
    {
        TGdiObject vertical = NewVerticalFont(DC);
        TSelectObject select(DC, vertical.Get());
        return TextWidthOf(DC, Text, false);
    }

    TBitmap Bitmap;
    TGdiObject Font;
    HDC DC;
};

std::string FaceOf(HFONT Font, LOGFONTA* Log = nullptr)
{
    LOGFONTA font{};
    GetObjectA(Font, sizeof font, &font);
    if (Log)
        *Log = font;
    return font.lfFaceName;
}

TEST(TbrVerticalFont, TurnsTheFontAndPicksItsVerticalFace)
{
    struct Case
    {
        const char* Face;
        int Height;
        const char* Expected;
    } cases[] = {
        {"IPAゴシック", -16, "@IPAゴシック"},
        {"ＭＳ ゴシック", -16, "ＭＳ ゴシック"}, // no vertical twin here
        {"MS Sans Serif", -13, "Arial"},
        {"microsoft sans serif", 15, "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Face);
        VerticalPage page(10, 10, c.Face, c.Height);
        TEXTMETRICA metrics;
        GetTextMetricsA(page.DC, &metrics);
        TGdiObject font = NewVerticalFont(page.DC);
        ASSERT_TRUE(font);
        LOGFONTA made;
        EXPECT_EQ(FaceOf(static_cast<HFONT>(font.Get()), &made), c.Expected);
        EXPECT_EQ(made.lfEscapement, 2700);
        EXPECT_EQ(made.lfOrientation, 2700);
        EXPECT_EQ(made.lfOutPrecision, OUT_TT_ONLY_PRECIS);
        if (std::strcmp(c.Expected, "Arial") == 0)
            EXPECT_EQ(made.lfHeight, c.Height > 0 ? metrics.tmHeight : metrics.tmInternalLeading - metrics.tmHeight);
        else
            EXPECT_EQ(made.lfHeight, c.Height);
    }
}

// S drawn with Format into a Width x Height rectangle at (10, 10), on a page of its own.
std::unique_ptr<VerticalPage> Drawn(const std::string& S, int Height, UINT Format, int Width = 24)
{
    auto page = std::make_unique<VerticalPage>(60, 200, "IPAゴシック");
    RECT rect{10, 10, 10 + Width, 10 + Height};
    DrawVerticalText(page->DC, S, rect, Format);
    return page;
}

TEST(TbrVerticalText, EllipsisCutsWholeCharactersAndDropsALostAccelerator)
{
    VerticalPage probe(10, 10, "IPAゴシック");
    struct Case
    {
        const char* Caption;
        int Height;               // of the rectangle
        const char* Expected;     // drawn as it stands
    } cases[] = {
        // A rectangle lower than 3 pixels keeps the first character.
        {"表示設定", 2, "表..."},
        {"&File menu", 2, "&F..."}, // the accelerator stays underlined
        // Room for two characters and the dots: never a half character.
        {"表示設定", probe.VerticalWidth("表示...") + 1, "表示..."},
        {"表示設定", probe.VerticalWidth("表示...") - 1, "表..."},
        // The accelerator (V) is cut away, so no underline is drawn.
        {"表示設定(&V)", probe.VerticalWidth("表示設...") + 1, "表示設..."},
        // Everything fits: nothing is cut.
        {"表示", 150, "表示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Caption << " in " << c.Height);
        auto drawn = Drawn(c.Caption, c.Height, DT_END_ELLIPSIS | DT_NOCLIP);
        auto expected = Drawn(c.Expected, c.Height, DT_NOCLIP);
        EXPECT_TRUE(drawn->SameAs(*expected));
    }
}

TEST(TbrVerticalText, PictureShowsTurnedTextWithTheAcceleratorUnderlined)
{
    struct Case
    {
        const char* Caption;
        const char* Before; // the text before the accelerator
        const char* Accel;  // the accelerator's character
        const char* File;
    } cases[] = {
        {"&表示(V)", "", "表", "vertical-text.png"},
        {"表示(&V)", "表示(", "V", "vertical-text-v.png"},
    };
    const RECT rect{10, 10, 40, 130};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        VerticalPage page(50, 140, "IPAゴシック");
        DrawVerticalText(page.DC, c.Caption, rect, 0);
        harness::SavePng(page.Bitmap, c.File);
        VerticalPage hidden(50, 140, "IPAゴシック");
        DrawVerticalText(hidden.DC, c.Caption, rect, DT_HIDEPREFIX);

        // The ink: taller than wide, inside the rectangle.
        RECT ink{1000, 1000, -1, -1};
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 50; ++x)
                if (page.IsInk(x, y))
                    ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                               std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
        ASSERT_LT(ink.left, ink.right);
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
        EXPECT_GE(ink.left, rect.left);
        EXPECT_LE(ink.right, rect.right);
        EXPECT_GE(ink.top, rect.top);
        EXPECT_LE(ink.bottom, rect.bottom);

        // The underline, from the turned font's own metrics: the only difference to the
        // hidden prefix, a run in one column beside the accelerator.
        TGdiObject vertical = NewVerticalFont(page.DC);
        TEXTMETRICA metrics;
        int before, end;
        {
            TSelectObject select(page.DC, vertical.Get());
            GetTextMetricsA(page.DC, &metrics);
            before = TextWidthOf(page.DC, c.Before, false);
            end = before + TextWidthOf(page.DC, c.Accel, false);
        }
        int column = rect.left + (rect.right - rect.left - metrics.tmHeight) / 2 + metrics.tmDescent - 2;
        int y0 = rect.top + before, y1 = rect.top + end;
        ASSERT_LT(y0, y1);
        for (int y = y0; y < y1; ++y)
            EXPECT_TRUE(page.IsInk(column, y)) << y;
        int differences = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 50; ++x)
                if (page.IsInk(x, y) != hidden.IsInk(x, y)) {
                    ++differences;
                    EXPECT_TRUE(x == column && y >= y0 && y < y1) << x << "," << y;
                }
        EXPECT_GT(differences, 0);
    }
}

TEST(TbrVerticalText, LeavesTheDCAsFoundAndHoldsNoObjects)
{
    VerticalPage page(60, 200, "IPAゴシック");
    HGDIOBJ font = GetCurrentObject(page.DC, OBJ_FONT);
    SetTextAlign(page.DC, TA_TOP | TA_LEFT);
    const UINT formats[] = {0, DT_CENTER, DT_END_ELLIPSIS, DT_NOCLIP, DT_END_ELLIPSIS | DT_NOCLIP, DT_NOPREFIX,
                            DT_HIDEPREFIX};
    // One round first: the font system caches what it loads.
    for (UINT format : formats)
        DrawVerticalText(page.DC, "&表示設定(V)", RECT{10, 10, 34, 40}, format);
    int objects = harness::GdiObjectCount();
    for (int i = 0; i < 1000; ++i)
        DrawVerticalText(page.DC, "&表示設定(V)", RECT{10, 10, 34, 40 + i % 100}, formats[i % std::size(formats)]);
    EXPECT_EQ(harness::GdiObjectCount(), objects);
    EXPECT_EQ(GetCurrentObject(page.DC, OBJ_FONT), font);
    EXPECT_EQ(GetTextAlign(page.DC), UINT(TA_TOP | TA_LEFT));
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(page.DC, clip), 0); // no clip region left behind
    DeleteObject(clip);
}

} // namespace
