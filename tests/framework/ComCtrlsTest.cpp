// Status bar panels (owner-drawn ones too), tool buttons and image lists, painted on the
// shared host form.
#include "framework/ComCtrls.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

TEST(ImageList, PatternsAndMaskedBitmaps)
{
    TImageList images(nullptr);
    images.SetSize(4, 2);
    // The strings are pixel rows from the top, and the map gives a colour to each character. A
    // character without an entry, here '.' and the space, becomes transparent. So does the fourth
    // column, because the rows hold three characters in an image four wide.
    int a = images.AddPattern({"r.r", " rr"}, {{'r', clRed}});
    EXPECT_EQ(images.Pixel(a, 0, 0), clRed);
    EXPECT_EQ(images.Pixel(a, 1, 0), clNone);
    EXPECT_EQ(images.Pixel(a, 3, 0), clNone);
    EXPECT_EQ(images.Pixel(a, 2, 1), clRed);
    TBitmap bmp(4, 2);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, 4, 2));
    bmp.Canvas()->SetPixel(1, 1, clBlue);
    // The second argument is the mask colour: white pixels read back as clNone, and the blue one
    // at (1, 1) stays.
    int b = images.Add(&bmp, clWhite);
    EXPECT_EQ(images.Pixel(b, 1, 1), clBlue);
    EXPECT_EQ(images.Pixel(b, 0, 0), clNone);
    EXPECT_EQ(images.Count(), 2);
    // Index 5 lies past the two images and gives clNone instead of an exception.
    EXPECT_EQ(images.Pixel(5, 0, 0), clNone);
}

TEST(StatusBar, PaintsTextAndOwnerDrawnPanels)
{
    TForm* host = harness::HostForm();
    auto* bar = new TStatusBar(nullptr);
    std::unique_ptr<TStatusBar> guard(bar);
    bar->SetParent(host);
    TStatusPanel* key = bar->AddPanel();
    key->SetWidth(20);
    key->SetStyle(psOwnerDraw);
    key->SetText("+");
    TStatusPanel* text = bar->AddPanel();
    text->SetText("  Changes: 3 ");
    int drawn = 0;
    // The handler must run for the psOwnerDraw panel alone; a call for the text panel fails the
    // check inside it.
    bar->SetOnDrawPanel([&](TStatusBar* sb, TStatusPanel* panel, const RECT& r) {
        ++drawn;
        EXPECT_EQ(panel, key);
        sb->Canvas()->Brush()->SetColor(clRed);
        sb->Canvas()->FillRect(r);
    });
    harness::Pump();
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Top() + bar->Height(), host->ClientHeight());
    auto shot = harness::PrintClient(bar->Handle());
    // A lower bound, as the system may ask for more than one paint.
    EXPECT_GT(drawn, 0);
    RECT r0 = bar->PanelRect(0);
    EXPECT_EQ(shot->Pixel((r0.left + r0.right) / 2, (r0.top + r0.bottom) / 2), harness::Rgb(clRed));
    RECT r1 = bar->PanelRect(1);
    // No width was set for the last panel, so it stretches to two pixels before the right edge of
    // the client area.
    EXPECT_EQ(r1.right, bar->ClientWidth() - 2);
    bool textPainted = false;
    // Any pixel that differs from the face colour counts as text, which keeps the check
    // independent of the font's glyph shapes.
    for (int x = r1.left; x < r1.left + 120 && !textPainted; ++x)
        for (int y = r1.top; y < r1.bottom; ++y)
            if (shot->Pixel(x, y) != harness::Rgb(clBtnFace))
                textPainted = true;
    EXPECT_TRUE(textPainted);
    EXPECT_THROW(bar->Panels(2), EListError);
}

TEST(ToolBar, ArrangesVisibleButtonsAndClicksOnlyEnabledOnes)
{
    TForm* host = harness::HostForm();
    auto* images = new TImageList(host);
    std::unique_ptr<TImageList> imagesGuard(images);
    images->AddPattern({"bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb",
                        "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb"},
                       {{'b', clBlue}});
    auto* bar = new TToolBar(nullptr);
    std::unique_ptr<TToolBar> guard(bar);
    bar->SetParent(host);
    bar->SetImages(images);
    int clicks = 0;
    TToolButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TToolButton(bar);
        buttons[i]->SetImageIndex(0);
        buttons[i]->SetOnClick([&](TObject*) { ++clicks; });
        buttons[i]->SetParent(bar);
    }
    EXPECT_EQ(buttons[1]->Left(), buttons[0]->Left() + bar->ButtonWidth());
    buttons[1]->SetVisible(false);
    // The hidden button leaves no gap: the third moves from two button widths after the first to
    // one. It still counts as a button below.
    EXPECT_EQ(buttons[2]->Left(), buttons[0]->Left() + bar->ButtonWidth());
    EXPECT_EQ(bar->ButtonCount(), 3);
    harness::Pump();
    harness::Click(buttons[0]->Handle(), 5, 5);
    EXPECT_EQ(clicks, 1);
    buttons[0]->SetEnabled(false);
    harness::Click(buttons[0]->Handle(), 5, 5);
    // Click called directly must respect the disabled state too, not just the mouse.
    buttons[0]->Click();
    EXPECT_EQ(clicks, 1);
    // Enabled buttons show their image; disabled ones a grey one.
    auto on = harness::PrintClient(buttons[2]->Handle());
    auto off = harness::PrintClient(buttons[0]->Handle());
    // The image is 16 pixels high and centred in the button, so this point lies in its third row,
    // inside the eight blue ones.
    int cx = bar->ButtonWidth() / 2, cy = (bar->ButtonHeight() - 16) / 2 + 2;
    EXPECT_EQ(on->Pixel(cx, cy), harness::Rgb(clBlue));
    TColor grey = off->Pixel(cx, cy);
    // Compares the red and green bytes. Pure blue has 0 in both and would pass as well, so the
    // next check is needed.
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_NE(grey, harness::Rgb(clBlue));
    // The bar forgets an image list that goes.
    imagesGuard.reset();
    EXPECT_EQ(bar->Images(), nullptr);
}
