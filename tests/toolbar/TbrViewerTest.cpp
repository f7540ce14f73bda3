// Viewers: measuring in both looks, the queries, the hint, and the pictures of toolbar buttons
// in every state and of menu lines, probed pixel by pixel.
#include "TbrViewHost.h"
#include "TempParameter.h"

#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

namespace tbrviewer_test {

using harness::Rgb;
using tbrtest::TempParameter;
using tbrview::TViewHost;
using tbrview::ViewMetrics;
using tbrview::ViewTextWidth;

// What CalcSize answers, measured on a screen canvas in the view's font.
SIZE Measure(TTbrItemViewer* Viewer)
{
    TWindowDC screen(nullptr);
    TCanvas canvas;
    canvas.SetHandle(screen.Get());
    // CalcSize measures on the canvas it is given, so the view's font is copied there first; with
    // the canvas's default font the widths would not match ViewTextWidth.
    LOGFONTA font{};
    GetObjectA(Viewer->View()->ViewFont(), sizeof(font), &font);
    canvas.Font()->SetLogFont(font);
    int w = 0, h = 0;
    Viewer->CalcSize(&canvas, w, h);
    // Takes the borrowed DC back before the scope ends: canvas is destroyed before screen, which
    // still owns the DC.
    canvas.SetHandle(nullptr);
    return SIZE{w, h};
}

TEST(TbrViewerMeasure, ToolbarButtons)
{
    auto images = tbrview::RedSquareImages();
    const std::string caption = "保存(&S)";
    struct Case
    {
        const char* Name;
        TTbrViewOrientation Orientation;
        bool Image;
        TTbrItemOptions Options;
        TTbrItemStyle Style;
    };
    const Case cases[] = {
        {"caption", tbvoHorizontal, false, 0, DefaultItemStyle},
        {"image", tbvoHorizontal, true, 0, DefaultItemStyle},
        {"image above", tbvoHorizontal, true, ioImageAbove, DefaultItemStyle},
        {"vertical", tbvoVertical, false, 0, DefaultItemStyle},
        {"split", tbvoHorizontal, false, 0, DefaultItemStyle | isHasSubmenu | isSplitButton},
        {"arrow", tbvoHorizontal, false, ioArrow, DefaultItemStyle | isHasSubmenu},
        {"arrow, vertical", tbvoVertical, false, ioArrow, DefaultItemStyle | isHasSubmenu},
        {"arrow, vertical, not turned", tbvoVertical, false, ioArrow | ioNoVertical, DefaultItemStyle | isHasSubmenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewHost host(true, c.Orientation);
        TTbrCustomItem* item = host.Add(caption);
        item->SetItemStyle(c.Style);
        item->SetOptions(c.Options);
        if (c.Image) {
            item->SetImages(images.get());
            item->SetImageIndex(0);
            item->SetDisplayMode(idmImageAndText);
        }
        const TEXTMETRICA tm = ViewMetrics(host.View);
        const int text = ViewTextWidth(host.View, caption);
        const bool turned = c.Orientation == tbvoVertical && !(c.Options & ioNoVertical);
        // The caption: 6 around it, 6 more along it.
        SIZE expected = turned ? SIZE{6 + tm.tmHeight, 6 + text + 6} : SIZE{6 + text + 6, 6 + tm.tmHeight};
        // Above the caption, the image adds 16 to the height and asks for a width of at least 23.
        // Beside it, it adds 17 to the width and asks for a height of at least 22: a text 50 wide
        // and 13 high gives 6 + 50 + 6 + 17 = 79 by 22.
        if (c.Image && (c.Options & ioImageAbove)) {
            expected.cy += 16;
            expected.cx = std::max<LONG>(expected.cx, 16 + 7);
        } else if (c.Image) {
            expected.cx += 16 + 1;
            expected.cy = std::max<LONG>(expected.cy, 16 + 6);
        }
        // The split button's 11 takes the place of the arrow's 8; the two are not added together.
        // The arrow follows the view's orientation and not the text's: in the last case the
        // caption is not turned and the height still grows by 8.
        if (c.Style & isSplitButton)
            expected.cx += 11;
        else if (c.Options & ioArrow)
            (c.Orientation == tbvoVertical ? expected.cy : expected.cx) += 8;
        SIZE size = Measure(host.ViewerOf(item));
        EXPECT_EQ(size.cx, expected.cx);
        EXPECT_EQ(size.cy, expected.cy);
    }
}

TEST(TbrViewerMeasure, SplitButtonIsElevenWiderThanThePlainOne)
{
    TViewHost host;
    TTbrCustomItem* plain = host.Add("表示");
    TTbrCustomItem* split = host.Add("表示");
    split->SetItemStyle(DefaultItemStyle | isHasSubmenu | isSplitButton);
    EXPECT_EQ(Measure(host.ViewerOf(split)).cx, Measure(host.ViewerOf(plain)).cx + 11);
}

TEST(TbrViewerMeasure, MenuLines)
{
    // A 24 x 16 list, so that the image column's scaling shows.
    TImageList wide(nullptr);
    wide.SetSize(24, 16);
    TViewHost host(false);
    TTbrCustomItem* bare = host.Add("ソース表示");
    TTbrCustomItem* tabbed = host.Add("保存(&S)\tCtrl+S");
    // The caption ends in Ctrl+S while the ShortCut says Ctrl+O, so the measured width tells which
    // of them is used. Compared with a bare line, the shortcut text adds its own width plus h - 6.
    tabbed->SetShortCut(scCtrl | 'O');
    const TEXTMETRICA tm = ViewMetrics(host.View);
    // With a text height of 13 and no leading, h is 17, and a bare line is the text plus 17 for
    // the image column, 6 more, and 17 again: text + 40.
    const int h = tm.tmHeight + tm.tmExternalLeading + 4;

    // Without a list the image column is as wide as the line is high.
    EXPECT_EQ(Measure(host.ViewerOf(bare)).cx, ViewTextWidth(host.View, "ソース表示") + h + 6 + h);
    EXPECT_EQ(Measure(host.ViewerOf(bare)).cy, h);
    // The caption's own shortcut text is measured, not the ShortCut's.
    EXPECT_EQ(Measure(host.ViewerOf(tabbed)).cx, ViewTextWidth(host.View, "保存(&S)") + h + 6 +
                                                     ViewTextWidth(host.View, "Ctrl+S") + h - 6 + h);

    host.Root->SetSubMenuImages(&wide);
    // An image needs its height plus 3, so a line is at least 19 high. The column, 24 + 3 wide, is
    // scaled with the line: at 19 it stays 27, at 22 MulDiv rounds 27 * 22 / 19 to 31.
    const int lineHeight = std::max(h, 16 + 3);
    const int column = MulDiv(24 + 3, lineHeight, 16 + 3);
    EXPECT_EQ(Measure(host.ViewerOf(bare)).cy, lineHeight);
    EXPECT_EQ(Measure(host.ViewerOf(bare)).cx, ViewTextWidth(host.View, "ソース表示") + column + 6 + lineHeight);
    host.Root->SetSubMenuImages(nullptr);
}

TEST(TbrViewerQueries, CaptionAndImageForEachDisplayMode)
{
    auto images = tbrview::RedSquareImages();
    struct Case
    {
        TTbrDisplayMode Mode;
        bool ToolbarCaption, ToolbarImage, MenuCaption, MenuImage;
    };
    // The caption shows in menus in all four modes; what the mode changes there is the image. In
    // toolbars idmAuto leaves out the caption of these items, which have an image.
    const Case cases[] = {
        {idmAuto, false, true, true, true},
        {idmTextOnly, true, false, true, false},
        {idmImageInToolbarsOnly, false, true, true, false},
        {idmImageAndText, true, true, true, true},
    };
    TViewHost toolbar(true), menu(false);
    for (TViewHost* host : {&toolbar, &menu}) {
        TTbrCustomItem* item = host->Add("A");
        item->SetImages(images.get());
        item->SetImageIndex(0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        toolbar.Root->Items(0)->SetDisplayMode(c.Mode);
        menu.Root->Items(0)->SetDisplayMode(c.Mode);
        EXPECT_EQ(toolbar.View->Viewers(0)->ShowsCaption(), c.ToolbarCaption);
        EXPECT_EQ(toolbar.View->Viewers(0)->ShowsImage(), c.ToolbarImage);
        EXPECT_EQ(menu.View->Viewers(0)->ShowsCaption(), c.MenuCaption);
        EXPECT_EQ(menu.View->Viewers(0)->ShowsImage(), c.MenuImage);
    }
}

TEST(TbrViewerQueries, AccessibleRoleAndButtonPart)
{
    TViewHost toolbar(true), vertical(true, tbvoVertical), menu(false);
    struct Case
    {
        TViewHost* Host;
        TTbrItemStyle Style;
        int Role;
    };
    // A submenu item's role depends on where it stands: 12 in the vertical toolbar, as for a
    // popup's plain line, but 57 in the horizontal one.
    const Case roles[] = {
        {&toolbar, isSeparator, 21},
        {&menu, DefaultItemStyle, 12},
        {&vertical, DefaultItemStyle | isHasSubmenu, 12},
        {&toolbar, DefaultItemStyle | isHasSubmenu, 57},
        {&toolbar, DefaultItemStyle, 43},
    };
    for (const Case& c : roles) {
        TTbrCustomItem* item = c.Host->Add("X", nullptr, c.Style);
        EXPECT_EQ(c.Host->ViewerOf(item)->AccessibleRole(), c.Role) << item->ItemStyle();
    }

    TTbrCustomItem* plain = toolbar.Add("P");
    TTbrCustomItem* submenu = toolbar.Add("S", nullptr, DefaultItemStyle | isHasSubmenu);
    TTbrCustomItem* split = toolbar.Add("Split", nullptr, DefaultItemStyle | isHasSubmenu | isSplitButton);
    TTbrCustomItem* menuSplit = menu.Add("Split", nullptr, DefaultItemStyle | isHasSubmenu | isSplitButton);
    // The widths used below are read from the viewers' bounds, so both hosts are laid out after
    // the last item has been added.
    toolbar.ShowLaidOut();
    menu.ShowLaidOut();
    EXPECT_TRUE(toolbar.ViewerOf(plain)->PointInButtonPart(0, 0));
    EXPECT_FALSE(toolbar.ViewerOf(submenu)->PointInButtonPart(0, 0));
    TTbrItemViewer* viewer = toolbar.ViewerOf(split);
    int width = viewer->BoundsRect().right - viewer->BoundsRect().left;
    // Points are relative to the viewer. In a button 60 wide the drop-down part covers the last 11
    // columns, so x 48 still belongs to the button part and 49 does not.
    EXPECT_TRUE(viewer->PointInButtonPart(width - 12, 3));
    EXPECT_FALSE(viewer->PointInButtonPart(width - 11, 3));
    viewer = menu.ViewerOf(menuSplit);
    width = viewer->BoundsRect().right - viewer->BoundsRect().left;
    // In a menu the drop-down part is as wide as the system's menu check mark, which varies
    // between systems and is therefore asked for at run time.
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    EXPECT_TRUE(viewer->PointInButtonPart(width - check - 1, 3));
    EXPECT_FALSE(viewer->PointInButtonPart(width - check, 3));
}

TEST(TbrViewerQueries, Hints)
{
    TViewHost host(false);
    TCustomAction refusing(nullptr);
    refusing.SetOnHint([](std::string&, bool& CanShow) { CanShow = false; });
    struct Case
    {
        const char* Caption;
        const char* Hint;
        TShortCut ShortCut;
        TTbrItemOptions Options;
        TTbrItemStyle Style;
        bool ShortCuts;
        TBasicAction* Action;
        const char* Expected;
    };
    // The hint text before the bar comes first; without one the caption serves, minus its
    // ampersand and trailing dots. Text after the caption's tab wins over the ShortCut, so the
    // second row gives Ctrl+S and not Ctrl+O, while the fourth row's empty tab text falls back to
    // Ctrl+O. A plain submenu item gets no hint from its caption, a split button does.
    const Case cases[] = {
        {"開く", "短い|長いヒント", 0, 0, DefaultItemStyle, true, nullptr, "短い"},
        {"保存(&S)\tCtrl+S", "", scCtrl | 'O', 0, DefaultItemStyle, true, nullptr, "保存(S) (Ctrl+S)"},
        {"保存(&S)\tCtrl+S", "", 0, 0, DefaultItemStyle, false, nullptr, "保存(S)"},
        {"開く...\t", "", scCtrl | 'O', 0, DefaultItemStyle, true, nullptr, "開く (Ctrl+O)"},
        {"表示", "", scCtrl | 'S', 0, DefaultItemStyle, true, nullptr, "表示 (Ctrl+S)"},
        {"表示", "", scCtrl | 'S', 0, DefaultItemStyle, false, nullptr, "表示"},
        {"表示", "", 0, ioNoCaptionHint, DefaultItemStyle, true, nullptr, ""},
        {"表示", "", 0, 0, DefaultItemStyle | isHasSubmenu, true, nullptr, ""},
        {"表示", "", 0, 0, DefaultItemStyle | isHasSubmenu | isSplitButton, true, nullptr, "表示"},
        {"表示", "", 0, 0, DefaultItemStyle, true, &refusing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Caption) + " / " + c.Hint);
        // This is application-wide state, so each case sets it before asking, and it is turned on
        // after the loop for tests run later in the same process.
        Application->SetHintShortCuts(c.ShortCuts);
        TTbrCustomItem* item = host.Add(c.Caption, nullptr, c.Style);
        if (c.Action) {
            static_cast<TCustomAction*>(c.Action)->SetCaption(c.Caption);
            item->SetAction(c.Action);
        }
        item->SetHint(c.Hint);
        item->SetShortCut(c.ShortCut);
        item->SetOptions(c.Options);
        EXPECT_EQ(host.ViewerOf(item)->ViewerHint(), c.Expected);
        // Each case works on an item of its own, and no item still refers to refusing when that
        // action is destroyed.
        delete item;
    }
    Application->SetHintShortCuts(true);
}

// ---- Pictures ------------------------------------------------------------------------------

// Paints Viewer into a bitmap of its size over clBtnFace, in the view's font and the toolbar's
// text colour, as the view does for a viewer in the given state.
std::unique_ptr<TBitmap> PaintState(TTbrItemViewer* Viewer, bool Selected, bool Pushed, TColor TextColor = clBtnText)
{
    const RECT& b = Viewer->BoundsRect();
    auto bitmap = std::make_unique<TBitmap>(b.right - b.left, b.bottom - b.top);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(RECT{0, 0, bitmap->Width(), bitmap->Height()});
    LOGFONTA font{};
    GetObjectA(Viewer->View()->ViewFont(), sizeof(font), &font);
    canvas->Font()->SetLogFont(font);
    canvas->Font()->SetColor(TextColor);
    // Switched after the background fill, which needs a solid brush; text drawn from here on
    // leaves the background showing between its strokes.
    canvas->Brush()->SetStyle(bsClear);
    // PaintViewer takes Pushed before Selected, the reverse of this helper's order; both are bool,
    // so swapping them would compile without complaint.
    Viewer->PaintViewer(canvas, RECT{0, 0, bitmap->Width(), bitmap->Height()}, !Viewer->Item()->Enabled(), Pushed,
                        Selected);
    return bitmap;
}

uint32_t At(const TBitmap& B, int X, int Y)
{
    return Rgb(B.Pixel(X, Y));
}

TEST(TbrViewerPaint, ButtonStates)
{
    auto images = tbrview::RedSquareImages();
    TViewHost host;
    auto button = [&](const char* Caption) {
        TTbrCustomItem* item = host.Add(Caption);
        item->SetImages(images.get());
        item->SetImageIndex(0);
        item->SetDisplayMode(idmImageAndText);
        return item;
    };
    // idle and checked share caption and image, so their pictures are laid out alike and the
    // positions of the ink can be compared.
    TTbrCustomItem* idle = button("保存");
    TTbrCustomItem* checked = button("保存");
    checked->SetChecked(true);
    TTbrCustomItem* disabled = host.Add("無効");
    disabled->SetEnabled(false);
    TTbrCustomItem* split = host.Add("分割", nullptr, DefaultItemStyle | isHasSubmenu | isSplitButton);
    TTbrCustomItem* arrow = host.Add("矢印", nullptr, DefaultItemStyle | isHasSubmenu);
    arrow->SetOptions(ioArrow);
    host.ShowLaidOut();

    struct Shot
    {
        const char* Name;
        TTbrCustomItem* Item;
        bool Selected, Pushed;
        std::unique_ptr<TBitmap> Picture;
    };
    // The checks below pick pictures by position, 0 to 7, so a new shot belongs at the end. The
    // first three are one item painted in different states.
    Shot shots[] = {{"idle", idle, false, false, nullptr},          {"hot", idle, true, false, nullptr},
                    {"pushed", idle, true, true, nullptr},          {"checked", checked, false, false, nullptr},
                    {"checked-hot", checked, true, false, nullptr}, {"disabled", disabled, false, false, nullptr},
                    {"split-hot", split, true, false, nullptr},     {"arrow-pushed", arrow, true, true, nullptr}};
    int stripWidth = 0, stripHeight = 0;
    for (Shot& s : shots) {
        s.Picture = PaintState(host.ViewerOf(s.Item), s.Selected, s.Pushed);
        stripWidth += s.Picture->Width() + 4;
        stripHeight = std::max(stripHeight, s.Picture->Height());
    }
    TBitmap strip(stripWidth, stripHeight);
    strip.Canvas()->Brush()->SetColor(clBtnFace);
    strip.Canvas()->FillRect(RECT{0, 0, stripWidth, stripHeight});
    for (int i = 0, x = 0; i < int(std::size(shots)); x += shots[i].Picture->Width() + 4, ++i)
        BitBlt(strip.Canvas()->Handle(), x, 0, shots[i].Picture->Width(), shots[i].Picture->Height(),
               shots[i].Picture->Canvas()->Handle(), 0, 0, SRCCOPY);
    harness::SavePng(strip, "button-states.png");

    const uint32_t face = Rgb(clBtnFace), light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow);
    // Where the colour scheme makes face and highlight equal, neither the raised edge nor the
    // dither could be told from the background, so the test stops here.
    ASSERT_NE(face, light);
    auto edges = [&](const TBitmap& B, uint32_t TopLeft, uint32_t BottomRight) {
        int w = B.Width(), h = B.Height();
        EXPECT_EQ(At(B, w / 2, 0), TopLeft);
        EXPECT_EQ(At(B, 0, h / 2), TopLeft);
        EXPECT_EQ(At(B, w / 2, h - 1), BottomRight);
        EXPECT_EQ(At(B, w - 1, h / 2), BottomRight);
    };
    // Finds the first red pixel, a TColor holding red in its low byte. Its position tells where
    // the image was drawn, whatever frame surrounds it.
    auto ink = [](const TBitmap& B) {
        return tbrview::FirstPixelOf(B, RECT{0, 0, B.Width(), B.Height()}, static_cast<TColor>(0x0000FF));
    };
    {
        SCOPED_TRACE("idle: no frame");
        edges(*shots[0].Picture, face, face);
    }
    {
        SCOPED_TRACE("hot: raised");
        edges(*shots[1].Picture, light, dark);
        EXPECT_EQ(ink(*shots[1].Picture).x, ink(*shots[0].Picture).x);
    }
    POINT idleInk = ink(*shots[0].Picture);
    ASSERT_GE(idleInk.x, 0);
    for (int i : {2, 3}) {
        SCOPED_TRACE(shots[i].Name);
        edges(*shots[i].Picture, dark, light);
        POINT moved = ink(*shots[i].Picture);
        EXPECT_EQ(moved.x, idleInk.x + 1);
        EXPECT_EQ(moved.y, idleInk.y + 1);
    }
    {
        SCOPED_TRACE("checked, not hot: the dither");
        const TBitmap& b = *shots[3].Picture;
        // Three rows above the bottom the probes lie inside the frame and clear of the content.
        // Each pixel has to differ from its right and lower neighbours, which makes a checkerboard
        // of face and highlight; y + 1 still stays off the bottom edge.
        int y = b.Height() - 3;
        for (int x = 2; x < 6; ++x) {
            EXPECT_TRUE(At(b, x, y) == face || At(b, x, y) == light) << x;
            EXPECT_NE(At(b, x, y), At(b, x + 1, y)) << x;
            EXPECT_NE(At(b, x, y), At(b, x, y + 1)) << x;
        }
        EXPECT_EQ(At(*shots[4].Picture, 3, shots[4].Picture->Height() - 3), face) << "hot: no dither";
    }
    {
        SCOPED_TRACE("disabled: highlight ink under the shadow ink");
        const TBitmap& b = *shots[5].Picture;
        int pairs = 0, shadowInk = 0;
        // The loops stop one pixel short because the neighbour at (x + 1, y + 1) is read.
        // Highlight ink can be hidden by a shadow stroke above it, so one visible pair is enough,
        // while more than 10 shadow pixels are asked for to show that text was drawn at all.
        for (int y = 0; y + 1 < b.Height(); ++y)
            for (int x = 0; x + 1 < b.Width(); ++x)
                if (At(b, x, y) == dark) {
                    ++shadowInk;
                    pairs += At(b, x + 1, y + 1) == light;
                }
        EXPECT_GT(shadowInk, 10);
        EXPECT_GT(pairs, 0);
    }
    {
        SCOPED_TRACE("hot split: a second frame 11 from the right");
        const TBitmap& b = *shots[6].Picture;
        // At a width of 60 the drop-down part starts at x 49 with its light left edge, and the
        // button part ends at 48 with its dark right edge. The probes at x 52 meet the small
        // frame's top and bottom.
        int w = b.Width(), h = b.Height();
        EXPECT_EQ(At(b, w - 11, h / 2), light);
        EXPECT_EQ(At(b, w - 12, h / 2), dark) << "the button part's own frame";
        EXPECT_EQ(At(b, w - 11 + 3, 0), light);
        EXPECT_EQ(At(b, w - 11 + 3, h - 1), dark);
    }
    {
        SCOPED_TRACE("pushed arrow: the triangle in the font colour at its centre");
        const TBitmap& b = *shots[7].Picture;
        int w = b.Width(), h = b.Height();
        // The arrow's 8 columns run from w - 11 to w - 3; for a width of 60 the centre is (49 +
        // 57) / 2 = 53, and 1 is added in both directions because pushed content is shifted. Two
        // rows further down the triangle has ended.
        EXPECT_EQ(At(b, (w - 11 + w - 3) / 2 + 1, h / 2 + 1), Rgb(clBtnText));
        EXPECT_EQ(At(b, (w - 11 + w - 3) / 2 + 1, h / 2 + 3), face) << "three pixels deep";
    }
}

TEST(TbrViewerPaint, MenuLines)
{
    auto images = tbrview::RedSquareImages();
    TViewHost host(false);
    host.Root->SetSubMenuImages(images.get());
    TTbrCustomItem* withImage = host.Add("開く(&O)");
    withImage->SetImageIndex(0);
    TTbrCustomItem* bare = host.Add("ソース表示(&V)");
    TTbrCustomItem* checked = host.Add("折り返し");
    checked->SetChecked(true);
    TTbrCustomItem* radio = host.Add("シフトJIS");
    radio->SetChecked(true);
    radio->SetRadioItem(true);
    TTbrCustomItem* submenu = host.Add("最近使ったファイル", nullptr, DefaultItemStyle | isHasSubmenu);
    TTbrCustomItem* shortcut = host.Add("保存(&S)\tCtrl+S");
    host.ShowLaidOut();
    const uint32_t text = Rgb(clBtnText), light = Rgb(clBtnHighlight);

    // The selection's fill, through the view's own drawing.
    struct Fill
    {
        TTbrCustomItem* Item;
        bool FromColumn;
    };
    for (BOOL flat : {TRUE, FALSE}) {
        TempParameter flatMenus(SPI_GETFLATMENU, SPI_SETFLATMENU, flat);
        // A line with an image or a check mark keeps its image column free of the fill, which then
        // starts at column + 1; the bare line is filled from its left edge.
        for (Fill f : {Fill{withImage, true}, Fill{bare, false}, Fill{checked, true}}) {
            SCOPED_TRACE(f.Item->Caption() + (flat ? " flat" : " raised"));
            TTbrItemViewer* viewer = host.ViewerOf(f.Item);
            host.View->SelectViewer(viewer);
            auto picture = harness::PrintClient(host.Handle());
            harness::SavePng(*picture, flat ? "menu-selected-flat.png" : "menu-selected.png");
            const RECT& b = viewer->BoundsRect();
            const int h = b.bottom - b.top, column = h; // square images: the column is the line's height
            const uint32_t fill = Rgb(flat ? clMenuHighlight : clHighlight);
            EXPECT_EQ(At(*picture, b.left + (f.FromColumn ? column + 1 : 0), b.top + 1), fill);
            EXPECT_EQ(At(*picture, b.right - 1, b.top + 1), fill);
            if (f.FromColumn)
                EXPECT_NE(At(*picture, b.left + column - 2, b.top + h / 2), fill);
        }
    }
    host.View->SelectViewer(nullptr);
    auto picture = harness::PrintClient(host.Handle());
    harness::SavePng(*picture, "menu-lines.png");

    // The check mark's first polyline and the radio dot, at the centre of the image column.
    {
        const RECT& b = host.ViewerOf(checked)->BoundsRect();
        int h = b.bottom - b.top, cx = b.left + h / 2 + 1, cy = b.top + h / 2 + 1; // moved by (1, 1)
        int x = cx - 2, y = cy + 1;
        for (POINT p : {POINT{-2, -2}, POINT{0, 0}, POINT{3, -3}})
            EXPECT_EQ(At(*picture, x + p.x, y + p.y), text) << p.x << "," << p.y;
        EXPECT_EQ(At(*picture, x - 3, y - 1), light);
        const RECT& r = host.ViewerOf(radio)->BoundsRect();
        int rx = r.left + h / 2 + 1, ry = r.top + h / 2 + 1;
        EXPECT_EQ(At(*picture, rx - 1, ry - 1), text) << "the dot";
    }
    // The submenu arrow: the system's glyph, right-aligned and centred, in the text colour.
    {
        const RECT& b = host.ViewerOf(submenu)->BoundsRect();
        const int cw = GetSystemMetrics(SM_CXMENUCHECK), ch = GetSystemMetrics(SM_CYMENUCHECK);
        // DrawFrameControl draws the glyph black on white, so the bitmap serves as a mask: where
        // it is black, the menu must show its text colour. Other pixels are not compared.
        TBitmap glyph(cw, ch);
        RECT cell{0, 0, cw, ch};
        DrawFrameControl(glyph.Canvas()->Handle(), &cell, DFC_MENU, DFCS_MENUARROW);
        const int x0 = b.right - cw, y0 = (b.top + b.bottom - ch) / 2;
        int ink = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                bool glyphInk = Rgb(glyph.Pixel(x, y)) == 0;
                ink += glyphInk;
                if (glyphInk)
                    EXPECT_EQ(At(*picture, x0 + x, y0 + y), Rgb(clMenuText)) << x << "," << y;
            }
        // Guards against an empty glyph, with which the loop would pass without having compared
        // anything.
        EXPECT_GT(ink, 3);
    }
    // The shortcut text ends one line height before the right edge.
    {
        const RECT& b = host.ViewerOf(shortcut)->BoundsRect();
        int h = b.bottom - b.top, inkRight = -1;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (At(*picture, x, y) == Rgb(clMenuText))
                    inkRight = std::max(inkRight, x);
        // With a right edge at 200 and h at 19, the last ink must fall in 178 to 180. The 3 pixels
        // of tolerance are there because a glyph need not fill its cell.
        EXPECT_LT(inkRight, b.right - h);
        EXPECT_GE(inkRight, b.right - h - 3);
    }
}

// Whether the underline of "(&V)" is drawn: a row of ink at least 4 wide under the caption.
bool HasUnderline(const TBitmap& B, const RECT& Line)
{
    for (int y = Line.top; y < Line.bottom; ++y) {
        // The run starts afresh on each row and after a pixel of another colour, so ink counts
        // when at least 4 pixels stand side by side.
        int run = 0;
        for (int x = Line.left; x < Line.right; ++x) {
            run = At(B, x, y) == Rgb(clMenuText) ? run + 1 : 0;
            if (run >= 4)
                return true;
        }
    }
    return false;
}

TEST(TbrViewerPaint, AcceleratorsHiddenUntilAsked)
{
    // With keyboard cues switched on in the system, accelerators could be underlined from the
    // start and there would be no hidden state to see.
    TempParameter cues(SPI_GETKEYBOARDCUES, SPI_SETKEYBOARDCUES, FALSE);
    TViewHost host(false);
    // The strokes of V slant, so the letters themselves are unlikely to hold 4 ink pixels side by
    // side; the bars of an E could be taken for an underline.
    TTbrCustomItem* item = host.Add("V&V");
    host.View->SetStyle(vsHideAccelsUntilAsked);
    host.ShowLaidOut();
    const RECT& b = host.ViewerOf(item)->BoundsRect();
    EXPECT_FALSE(HasUnderline(*harness::PrintClient(host.Handle()), b));
    host.View->SetShowAccels(true);
    EXPECT_TRUE(HasUnderline(*harness::PrintClient(host.Handle()), b));
    // Shown again on the screen: only the viewer with an accelerator was invalidated.
    RECT update{};
    // PrintClient above does not validate the window, so the area invalidated by SetShowAccels is
    // still pending here and must equal this one line's bounds.
    EXPECT_TRUE(GetUpdateRect(host.Handle(), &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &b));
    // Lets the pending paint reach the screen before it is captured.
    harness::Pump();
    EXPECT_TRUE(HasUnderline(*harness::CaptureClientAsItStands(host.Handle()), b));
}

} // namespace tbrviewer_test
