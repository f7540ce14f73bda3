/*
 * Drives the default theme's painting methods directly on small bitmaps and compares pixels with
 * expected ones, on a road drawn with visual styles and on a classic one; two more tests look at
 * the cache of styled pictures and at a shown window. A test switches the road first and reads
 * theme colours and style handles afterwards, since they depend on it. Bitmaps start out filled
 * with kGround, which lets CountColour, PaintedBox and ExpectProbes tell painted pixels from
 * untouched ones. Where the visual style decides the look, the expected picture is drawn with the
 * style's own function, or the check only asks whether something was painted.
 */
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/Handles.h"

#include "DefaultThemeFixture.h"
#include "SystemColours.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace default_paint_test {

using ThmDefaultPaint = DefaultThemeLayer;

// A plain RGB value and not a system colour constant, so it is compared with Pixel without going
// through Rgb. A theme that painted in this very colour would count as not having painted.
constexpr TColor kGround = 0x336699; // what nothing painted shows

TColor Sys(int Index)
{
    return static_cast<TColor>(GetSysColor(Index));
}

// Constants such as clBtnFace name a system colour rather than a value a bitmap can hold, so an
// expected colour that may be one goes through here before it is compared with a pixel.
TColor Rgb(TColor C)
{
    return harness::Rgb(C);
}

// Case labels double as file names, so the characters replaced here may be used freely in them:
// "caption-x-menu bar pushed" becomes "default-theme-caption-x-menu-bar-pushed.png".
std::string PngName(const std::string& What)
{
    std::string name = "default-theme-" + What + ".png";
    for (char& c : name)
        if (c == ' ' || c == '$' || c == ',')
            c = '-';
    return name;
}

// The pixels of a rectangle of one colour, counted.
int CountColour(const TBitmap& B, TColor Colour, RECT R = {0, 0, 0, 0})
{
    // A right edge of 0 stands for the whole bitmap, which is what the default argument gives. A
    // rectangle passed in must therefore have a right edge other than 0, or everything is counted.
    if (R.right == 0)
        R = {0, 0, B.Width(), B.Height()};
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            n += B.Pixel(x, y) == Rgb(Colour);
    return n;
}

// The smallest rectangle round every pixel that is not the ground.
RECT PaintedBox(const TBitmap& B)
{
    // The box starts inside out, so the first painted pixel sets all four edges. If nothing was
    // painted it is returned that way, for instance {120, 40, -1, -1}, which IntersectRect takes
    // as empty.
    RECT box{B.Width(), B.Height(), -1, -1};
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.Pixel(x, y) != kGround) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom lie one past the last painted pixel, as in any GDI rectangle: a
                // single pixel at (3, 4) gives {3, 4, 4, 5}.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// One pixel and the colour it must have. The colour may be a system constant, as ExpectProbes
// converts it.
struct TProbe
{
    int X, Y;
    TColor Colour;
};

// Uses EXPECT and not ASSERT, so one run reports each wrong probe with its place. An empty list
// passes without checking anything.
void ExpectProbes(const TBitmap& B, const std::vector<TProbe>& Probes)
{
    for (const TProbe& p : Probes)
        EXPECT_EQ(B.Pixel(p.X, p.Y), Rgb(p.Colour)) << "at " << p.X << "," << p.Y;
}

// ---- Button faces -------------------------------------------------------------------------

// Classic: edges and dithers by state; with visual styles: the toolbar button of the part the
// split part names in the state the item maps to, over the toolbar fill and a shadow frame for
// a button look.
TEST_F(ThmDefaultPaint, ButtonFaces)
{
    const RECT r{0, 0, 30, 24};
    for (const TThemeRoad& road : kThemeRoads) {
        // The road has to be taken before the lines below: the case table is built inside the loop
        // because it stores toolbar, flatFill and the menu text colour by value, and these belong
        // to the road in force.
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        const TThemeEnvironment& env = ThemeEnvironment();
        const TColor toolbar = t.ToolbarColor();
        // Only under flat menus is the inside of a hot, pushed or hot checked flat item filled,
        // with the toolbar colour. Otherwise just the edges are drawn and the ground stays
        // visible.
        const TColor flatFill = env.FlatMenus ? toolbar : kGround;
        // After the view kind the ThemeItem arguments are enabled, hover, pushed, checked and
        // split part. State is the number handed to the visual style: a disabled item with
        // hvDisabledHot expects 2, the same as a hot one, and the three split rows also expect 2,
        // because the split part changes the part drawn and not the state.
        struct Case
        {
            const char* What;
            TThemeItemInfo Item;
            int State; // the visual style's
            std::vector<TProbe> Classic;
        } cases[] = {
            {"flat idle", ThemeItem(0x1000), 1, {{0, 0, kGround}, {15, 12, kGround}, {29, 23, kGround}}},
            {"flat hot", ThemeItem(0x1000, 1, hvHot), 2,
             {{0, 0, clBtnHighlight}, {29, 23, clBtnShadow}, {15, 12, flatFill}}},
            {"flat pushed", ThemeItem(0x1000, 1, hvHot, 1), 3,
             {{0, 0, clBtnShadow}, {29, 23, clBtnHighlight}, {15, 12, flatFill}}},
            {"flat checked hot", ThemeItem(0x1000, 1, hvHot, 0, 1), 6, {{0, 0, clBtnShadow}, {15, 12, flatFill}}},
            {"flat checked", ThemeItem(0x1000, 1, 0, 0, 1), 5, {{0, 0, clBtnShadow}, {29, 23, clBtnHighlight}}},
            {"flat disabled", ThemeItem(0x1000, 0), 4, {{0, 0, kGround}, {15, 12, kGround}}},
            {"flat disabled hot", ThemeItem(0x1000, 0, hvDisabledHot), 2,
             {{0, 0, clBtnHighlight}, {29, 23, clBtnShadow}}},
            {"button idle", ThemeItem(0x1200), 1, {{15, 12, clBtnFace}}},
            {"button hot", ThemeItem(0x1200, 1, hvHot), 2,
             {{0, 0, SystemColor(COLOR_3DLIGHT)}, {1, 1, clBtnHighlight}, {29, 23, SystemColor(COLOR_3DDKSHADOW)},
              {28, 22, clBtnShadow}, {15, 12, clBtnFace}}},
            {"button pushed", ThemeItem(0x1200, 1, hvHot, 1), 3, {{15, 12, clBtnFace}}},
            {"button checked", ThemeItem(0x1200, 1, 0, 0, 1), 5, {}},
            {"neutral hot", ThemeItem(0, 1, hvHot), 2, {{0, 0, clBtnHighlight}, {29, 23, clBtnShadow}}},
            {"split 1", ThemeItem(0x1000, 1, hvHot, 0, 0, 1), 2, {{0, 0, clBtnHighlight}}},
            {"split 2", ThemeItem(0x1000, 1, hvHot, 0, 0, 2), 2, {{0, 0, clBtnHighlight}}},
            // The drop-down part: two pixels narrower classic, with its arrow in the middle.
            {"split 3", ThemeItem(0x1000, 1, hvHot, 0, 0, 3), 2,
             {{27, 23, clBtnShadow}, {28, 0, kGround}, {14, 11, env.MenuTextColor}, {16, 11, env.MenuTextColor}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.Name) + ": " + c.What);
            auto got = FilledBitmap(30, 24, kGround);
            t.PaintButtonFace(got->Canvas(), r, c.Item);
            harness::SavePng(*got, PngName(std::string("face-") + road.Name + "-" + c.What));
            if (road.Classic) {
                // The "button checked" row has no probes, so on the classic road it rests on the
                // dither check below.
                ExpectProbes(*got, c.Classic);
                // A checked item that is not hovered shows the dither of the toolbar colour and
                // the highlight, pixel by pixel.
                if (c.Item.Checked && !c.Item.Hover) {
                    // Two neighbours in a row must show the two colours, in either order. Were
                    // they alike, the set would hold a single member and differ from the expected
                    // pair.
                    const std::set<TColor> pair{got->Pixel(10, 10), got->Pixel(11, 10)};
                    EXPECT_EQ(pair, (std::set<TColor>{Rgb(toolbar), Rgb(clBtnHighlight)}));
                    // A pixel and its diagonal neighbour match, which together with the pair above
                    // makes the pattern a checkerboard rather than horizontal or vertical stripes.
                    EXPECT_EQ(got->Pixel(10, 10), got->Pixel(11, 11));
                }
                continue;
            }
            // The visual style's button in the mapped state, over the fill and frame of a
            // button look, is all there is.
            auto expected = FilledBitmap(30, 24, kGround);
            HDC dc = expected->Canvas()->Handle();
            HTHEME toolbarStyle = env.Handles[vsToolbar];
            // The fill and frame have to go down before the style's part, since the part may let
            // what lies beneath it show through. Views without a button look keep kGround under
            // the part.
            if (IsButtonLookView(c.Item.ViewKind)) {
                RECT whole = r;
                FillRectColor(dc, whole, toolbar);
                FrameRectColor(dc, whole, clBtnShadow, false);
            }
            // Split parts 0 to 3 become the style's parts 1 to 4, so the row "split 3" draws part
            // 4 in state 2.
            VisualStyles().DrawThemeBackground(toolbarStyle, dc, c.Item.SplitPart + 1, c.State, &r, nullptr);
            // ASSERT leaves the test at the first differing pixel; EXPECT could report up to 30 x
            // 24 = 720 of them for one case.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(got->Pixel(x, y), expected->Pixel(x, y)) << x << "," << y;
        }
        if (!road.Classic) {
            // An idle button shows the toolbar fill ($F4F4F4 under Wine), not the face $F5F5F5.
            auto idle = FilledBitmap(30, 24, kGround);
            t.PaintButtonFace(idle->Canvas(), r, ThemeItem(0x1200));
            ExpectProbes(*idle, {{15, 12, toolbar}, {0, 0, clBtnShadow}, {29, 23, clBtnShadow}});
        }
    }
}

// ---- Captions -----------------------------------------------------------------------------

TEST_F(ThmDefaultPaint, Captions)
{
    const RECT r{0, 0, 80, 24};
    const UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    // A hex escape swallows every hex digit that follows it, so text beginning with 0-9 or A-F
    // cannot be appended straight after one of these bytes; it needs a string literal of its own.
    const std::string text = "OK \x83\x41\x83\x5C\x95\x5C"; // OK アソ表
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        // Paints one caption on a fresh ground and hands the bitmap to the caller, so that several
        // results can be compared afterwards. The rotated form uses a 24 x 24 square in the middle
        // of the bitmap and the short text "OK", which fits it in either direction.
        auto paint = [&](const TThemeItemInfo& Item, const char* What, bool Rotated = false) {
            auto b = FilledBitmap(80, 24, kGround);
            b->Canvas()->Font()->SetColor(clNone); // the theme's colour
            t.PaintItemCaption(b->Canvas(), Rotated ? RECT{28, 0, 52, 24} : r, Item, Rotated ? "OK" : text, format,
                               Rotated);
            harness::SavePng(*b, PngName(std::string("caption-") + road.Name + "-" + What));
            return b;
        };
        SCOPED_TRACE(road.Name);
        const auto enabled = paint(ThemeItem(0x1000), "enabled");
        const auto pushed = paint(ThemeItem(0x1000, 1, hvHot, 1), "pushed");
        const auto checked = paint(ThemeItem(0x1000, 1, 0, 0, 1), "checked");
        const auto disabled = paint(ThemeItem(0x1000, 0), "disabled");
        const auto menuBarPushed = paint(ThemeItem(0x1002, 1, hvHot, 1), "menu bar pushed");
        const auto menuDisabledHot = paint(ThemeItem(0x2001, 0, hvDisabledHot, 0, 0, 0, 0, ioWindowActive),
                                           "menu item disabled hot");

        // Enabled: clBtnText; pushed and checked toolbar-style items one pixel down and right.
        EXPECT_GT(CountColour(*enabled, clBtnText), 0);
        // The enabled caption is the yardstick: the moved, embossed and unmoved captions below are
        // all measured against this box.
        const RECT box = PaintedBox(*enabled);
        for (const TBitmap* moved : {pushed.get(), checked.get()}) {
            const RECT m = PaintedBox(*moved);
            // The exact edges are compared, so the text must move as a whole without being cut or
            // set anew: a box {20, 6, 60, 18} has to become {21, 7, 61, 19}.
            EXPECT_EQ(Edges(m), Edges(RECT{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1}));
        }
        // A menu bar under flat menus stays where it is.
        if (ThemeEnvironment().FlatMenus) {
            // Checked only under flat menus, so the test demands nothing of a pushed menu bar item
            // without them.
            EXPECT_EQ(Edges(PaintedBox(*menuBarPushed)), Edges(box));
        }

        // Disabled: embossed classic (highlight one pixel down and right, then the shadow),
        // drawn once in clGrayText with visual styles.
        if (road.Classic) {
            EXPECT_GT(CountColour(*disabled, clBtnHighlight), 0);
            EXPECT_GT(CountColour(*disabled, clBtnShadow), 0);
            // The highlight copy lies one pixel further right and down while the shadow copy stays
            // in place, so the two together keep the left and top edges of the enabled text and
            // grow by one at the right and bottom.
            const RECT d = PaintedBox(*disabled);
            EXPECT_EQ(Edges(d), Edges(RECT{box.left, box.top, box.right + 1, box.bottom + 1}));
        } else {
            // No highlight pixel at all and an unchanged box rule out a second, shifted copy of
            // the text.
            EXPECT_EQ(CountColour(*disabled, clBtnHighlight), 0);
            EXPECT_GT(CountColour(*disabled, clGrayText), 0);
            EXPECT_EQ(Edges(PaintedBox(*disabled)), Edges(box));
        }
        // A disabled menu-style item with Hover 1 is drawn once, in clGrayText, on both roads.
        EXPECT_EQ(CountColour(*menuDisabledHot, clBtnHighlight), 0);
        EXPECT_GT(CountColour(*menuDisabledHot, clGrayText), 0);

        // Rotated text runs top to bottom.
        const auto rotated = paint(ThemeItem(0x1000), "rotated", true);
        const RECT v = PaintedBox(*rotated);
        // Set horizontally, "OK" is wider than it is tall, so a painted box taller than wide shows
        // that the text was turned.
        EXPECT_GT(v.bottom - v.top, v.right - v.left);
        // A colour the canvas's font holds is used as it is.
        auto red = FilledBitmap(80, 24, kGround);
        red->Canvas()->Font()->SetColor(clRed);
        t.PaintItemCaption(red->Canvas(), r, ThemeItem(0x1000), text, format, false);
        EXPECT_GT(CountColour(*red, clRed), 0);
        // Painting must also leave the caller's font colour as it found it, not only use it.
        EXPECT_EQ(red->Canvas()->Font()->Color(), clRed);
    }
}

// ---- The drop-down arrow ------------------------------------------------------------------

TEST_F(ThmDefaultPaint, DropDownGlyph)
{
    // Menu text gets a colour of its own so that 'M' and 'T' in the pictures stand for different
    // pixels. If it equalled the button text colour, the picture could not show which of the two
    // the theme had picked.
    SystemColour menuText(COLOR_MENUTEXT, 0x0000C0);
    harness::Pump();
    const RECT r{0, 0, 11, 11}; // centre (5, 4)
    // Each string is one row of pixels. The down arrow is 5, 3 and 1 pixels wide in rows 4 to 6,
    // and pushing moves it by one each way unless it is the drop-down part. Disabled, a highlight
    // copy is drawn one pixel on and the shadow copy over it: in row 5 the highlight covers
    // columns 4 to 8, the shadow then takes 4 to 6, and "SSSHH" is left.
    struct Case
    {
        const char* What;
        TThemeItemInfo Item;
        std::vector<std::string> Picture;
    } cases[] = {
        {"down, toolbar style", ThemeItem(0x1000),
         {"...........", "...........", "...........", "...........", "...MMMMM...", "....MMM....", ".....M.....",
          "...........", "...........", "...........", "..........."}},
        {"down, menu style", ThemeItem(0x1000, 1, 0, 0, 0, 0, 0, 0),
         {"...........", "...........", "...........", "...........", "...TTTTT...", "....TTT....", ".....T.....",
          "...........", "...........", "...........", "..........."}},
        {"pushed", ThemeItem(0x1000, 1, hvHot, 1),
         {"...........", "...........", "...........", "...........", "...........", "....MMMMM..", ".....MMM...",
          "......M....", "...........", "...........", "..........."}},
        {"pushed drop-down part", ThemeItem(0x1000, 1, hvHot, 1, 0, 3),
         {"...........", "...........", "...........", "...........", "...MMMMM...", "....MMM....", ".....M.....",
          "...........", "...........", "...........", "..........."}},
        {"left, vertical", ThemeItem(0x1000, 1, 0, 0, 0, 0, 1),
         {"...........", "...........", ".....M.....", "....MM.....", "...MMM.....", "....MM.....", ".....M.....",
          "...........", "...........", "...........", "..........."}},
        {"disabled", ThemeItem(0x1000, 0),
         {"...........", "...........", "...........", "...........", "...SSSSS...", "....SSSHH..", ".....SHH...",
          "......H....", "...........", "...........", "..........."}},
    };
    // Both roads share one table, so the arrow has to come out the same, pixel for pixel, with and
    // without visual styles. The table can stand outside the loop because its letters are turned
    // into colours only at the comparison.
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.Name) + ": " + c.What);
            auto b = FilledBitmap(11, 11, kGround);
            Theme().PaintDropDownGlyph(b->Canvas(), r, c.Item);
            EXPECT_EQ(Picture(*b, {{'.', kGround}, {'M', clMenuText}, {'T', clBtnText}, {'S', clBtnShadow},
                                   {'H', clBtnHighlight}}),
                      c.Picture);
        }
    }
}

// ---- Edit frames --------------------------------------------------------------------------

TEST_F(ThmDefaultPaint, EditBordersAndFrames)
{
    const RECT r{0, 0, 40, 20};
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        const TColor toolbar = t.ToolbarColor();
        auto border = [&](const TThemeItemInfo& Item, const char* What) {
            auto b = FilledBitmap(40, 20, kGround);
            t.PaintEditBorder(b->Canvas(), r, Item);
            harness::SavePng(*b, PngName(std::string("edit-border-") + road.Name + "-" + What));
            return b;
        };
        SCOPED_TRACE(road.Name);
        // A flat field: the outer ring untouched, the next in the toolbar colour, then the window
        // colour; the inside is left to the caller.
        const auto idle = border(ThemeItem(0x1000), "idle");
        // The probes go inwards ring by ring. In a 40 x 20 field ring n has its corners at (n, n)
        // and (39 - n, 19 - n), so (38, 18) lies in the toolbar ring and (37, 17) in the
        // window-coloured one.
        ExpectProbes(*idle, {{0, 0, kGround}, {20, 0, kGround}, {39, 19, kGround}, {1, 1, toolbar}, {20, 1, toolbar},
                             {38, 18, toolbar}, {2, 2, clWindow}, {37, 17, clWindow}, {20, 10, kGround}});
        // Hot: sunken classic; with visual styles the combo box's own frame and face over the
        // rings, the window colour inside.
        const auto hot = border(ThemeItem(0x1000, 1, hvHot), "hot");
        ExpectProbes(*hot, {{2, 2, clWindow}, {37, 17, clWindow}});
        if (road.Classic) {
            ExpectProbes(*hot, {{0, 0, clBtnShadow}, {39, 19, clBtnHighlight}, {1, 1, toolbar}, {20, 10, kGround}});
        } else {
            // The colours here are the visual style's own choice, so the test only asks that its
            // frame and face cover the ground. The classic border, by contrast, must leave the
            // middle as it was.
            EXPECT_NE(hot->Pixel(20, 0), kGround);
            EXPECT_NE(hot->Pixel(20, 10), kGround);
        }
        const auto buttonLook = border(ThemeItem(0x1201), "button look");
        const auto buttonLookHot = border(ThemeItem(0x1201, 1, hvHot), "button look hot");
        if (road.Classic) {
            // Sunken: the outer ring only when hot; nothing inside either way.
            ExpectProbes(*buttonLook, {{0, 0, kGround}, {2, 2, kGround}});
            EXPECT_NE(buttonLook->Pixel(1, 1), kGround);
            ExpectProbes(*buttonLookHot, {{0, 0, clBtnShadow}, {1, 1, SystemColor(COLOR_3DDKSHADOW)},
                                          {39, 19, clBtnHighlight}, {2, 2, kGround}});
        } else {
            ExpectProbes(*buttonLook, {{0, 0, kGround}, {1, 1, clBtnShadow}, {2, 2, clWindow}});
        }

        // The whole field: filled with the window colour when enabled, a drop-down button in its
        // right 15 pixels.
        TThemeEditInfo info;
        // info is created anew for each road, so the pushed state that the classic branch sets
        // further down does not carry over. The second member of RightButton is that state, 0
        // meaning idle.
        info.RightButtonWidth = 15;
        info.RightButton = {ebDropDown, 0};
        auto frame = FilledBitmap(40, 20, kGround);
        t.DrawEditFrame(frame->Canvas(), r, ThemeItem(0x1000), info);
        harness::SavePng(*frame, PngName(std::string("edit-frame-") + road.Name));
        ExpectProbes(*frame, {{0, 0, kGround}, {1, 1, toolbar}, {10, 10, clWindow}});
        auto disabledFrame = FilledBitmap(40, 20, kGround);
        t.DrawEditFrame(disabledFrame->Canvas(), r, ThemeItem(0x1000, 0), info);
        // A disabled field keeps its inside unfilled, so the caller's own background stays visible
        // there.
        EXPECT_EQ(disabledFrame->Pixel(10, 10), kGround);
        if (road.Classic) {
            // Button (25, 2)-(38, 18) after its two-pixel step: a window-coloured separator
            // and frame, the arrow at (31, 9).
            ExpectProbes(*frame, {{24, 2, clWindow}, {25, 2, clWindow}, {37, 17, clWindow}, {31, 9, clMenuText},
                                  {29, 9, clMenuText}, {31, 11, clMenuText}, {31, 12, kGround}});
            // Pushed: sunken, the separator in the toolbar colour, the arrow one pixel on.
            info.RightButton.State = ebsPushed;
            auto pushed = FilledBitmap(40, 20, kGround);
            t.DrawEditFrame(pushed->Canvas(), r, ThemeItem(0x1000), info);
            ExpectProbes(*pushed, {{24, 2, toolbar}, {25, 2, clBtnShadow}, {37, 17, clBtnHighlight},
                                   {32, 10, clMenuText}, {29, 9, kGround}});
        } else {
            // The visual style's combo-box button paints its own square.
            auto plainButton = FilledBitmap(40, 20, kGround);
            // The inside of the field ends at 40 - 2 = 38 and the button is 15 wide, so it begins
            // at 38 - 15 = 23. Its height is that of the inside, rows 2 to 17.
            const RECT button{23, 2, 38, 18};
            t.PaintEditBorder(plainButton->Canvas(), r, ThemeItem(0x1000));
            // The window colour stops at 25, two pixels in from the button's left edge, and the
            // rest of the button lies on kGround. This matters wherever the style's part lets its
            // ground through: filling to 38 would give other pixels there than the theme produces.
            FillRectColor(plainButton->Canvas()->Handle(), RECT{2, 2, 38 - 13, 18}, clWindow);
            // Part 1 in state 1 is the combo box's drop-down button at rest. It is drawn last
            // because it lies over both the fill and the ground.
            VisualStyles().DrawThemeBackground(ThemeEnvironment().Handles[vsComboBox], plainButton->Canvas()->Handle(), 1,
                                               1, &button, nullptr);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(frame->Pixel(x, y), plainButton->Pixel(x, y)) << x << "," << y;
        }
    }
}

// ---- Tool-window frames ---------------------------------------------------------------------

TThemeToolWindowFrame ToolFrame(int Style, int Close, bool Vertical = false)
{
    // Describes a frame for a window of 60 x 30. With borders of 2 the inside is 56 x 26; the
    // client takes 40 x 26 of it, which leaves 16 columns beside it for gripper and close button.
    TThemeToolWindowFrame f;
    f.ViewKind = 0x1004;
    f.Vertical = Vertical;
    f.AllowDrag = true;
    f.BorderStyle = bsSingle;
    f.BorderSize = {2, 2};
    f.ClientWidth = 40;
    f.ClientHeight = 26;
    f.DragHandleStyle = Style;
    f.CloseButtonState = Close;
    // Read from the active theme at the moment of the call, so a frame must be made after the road
    // is taken. One kept from the road before would carry that road's colour.
    f.EffectiveColor = Nexus->ActiveTheme()->ViewColorOf(0x1004);
    return f;
}

TEST_F(ThmDefaultPaint, ToolWindowFrames)
{
    const RECT r{0, 0, 60, 30};
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        const TColor face = t.ViewColorOf(0x1004);
        auto paint = [&](const TThemeToolWindowFrame& F, const std::string& What) {
            auto b = FilledBitmap(60, 30, kGround);
            // The theme fills the surface with whatever brush the canvas holds, so the brush is
            // set as a window would set it. Without this line the counts of face below would not
            // come out.
            b->Canvas()->Brush()->SetColor(F.EffectiveColor);
            t.PaintToolWindowFrame(b->Canvas(), r, F);
            harness::SavePng(*b, PngName("tool-window-" + std::string(road.Name) + "-" + What));
            return b;
        };
        SCOPED_TRACE(road.Name);
        EXPECT_EQ(DragHandleSizeOf(ToolFrame(kDragHandleDouble, 0)), 9);
        EXPECT_EQ(DragHandleSizeOf(ToolFrame(kDragHandleNone, 0)), 0);
        EXPECT_EQ(DragHandleSizeOf(ToolFrame(kDragHandleSingle, 0)), 6);
        // A close button claims its 14 pixels of strip even where there is no gripper.
        EXPECT_EQ(DragHandleSizeOf(ToolFrame(kDragHandleNone, 1)), 14);

        // The border: a raised edge classic, the effective colour lightened and darkened with
        // visual styles; the rest in the canvas's brush.
        const auto none = paint(ToolFrame(kDragHandleNone, 0), "no handle");
        if (road.Classic) {
            ExpectProbes(*none, {{0, 0, clBtnHighlight}, {59, 0, clBtnShadow}, {0, 29, clBtnShadow}, {59, 29, clBtnShadow}});
        } else {
            ExpectProbes(*none, {{0, 0, Lighten(face, 24)}, {58, 0, Lighten(face, 24)}, {59, 29, Lighten(face, -32)},
                                 {0, 29, Lighten(face, -32)}});
        }
        // The drawn edge is one pixel wide although BorderSize is 2: everything from the second
        // ring inwards, 58 x 28 pixels, is plain face.
        EXPECT_EQ(CountColour(*none, face, RECT{1, 1, 59, 29}), 58 * 28);

        // Grippers inside the border, across the handle strip at the left.
        const auto dbl = paint(ToolFrame(kDragHandleDouble, 0), "double");
        const auto single = paint(ToolFrame(kDragHandleSingle, 0), "single");
        if (road.Classic) {
            const TColor h = clBtnHighlight, s = clBtnShadow;
            // Read along row 15, a gripper bar is three columns wide: highlight, face, shadow. The
            // double handle has bars at columns 3 to 5 and 6 to 8, the single one just the first.
            // They span rows 4 to 25, so rows 3 and 26 are face again.
            ExpectProbes(*dbl, {{2, 15, face}, {3, 15, h}, {4, 15, face}, {5, 15, s}, {6, 15, h}, {7, 15, face},
                                {8, 15, s}, {9, 15, face}, {3, 4, h}, {3, 25, h}, {5, 25, s}, {3, 3, face}, {3, 26, face}});
            ExpectProbes(*single, {{3, 15, h}, {4, 15, face}, {5, 15, s}, {6, 15, face}, {3, 25, h}});
        } else {
            // The two 60 * 30 terms cancel, leaving 6 * 22 minus the face pixels in that area: the
            // check asks for at least one pixel that is not face, as the look of a styled gripper
            // is up to the style.
            EXPECT_GT(60 * 30 - CountColour(*dbl, face, RECT{4, 4, 10, 26}) - (60 * 30 - 6 * 22), 0);
            EXPECT_LT(CountColour(*single, face, RECT{2, 4, 8, 26}), 6 * 22);
            EXPECT_EQ(CountColour(*dbl, face, RECT{10, 2, 58, 28}), 48 * 26);
        }

        // The close button in the corner of the strip: its 7 x 7 cross in clBtnText, one pixel
        // on when pushed; classic edges when hot or pushed.
        const int side = road.Classic ? 11 : 12;
        // The division drops its remainder. Classic gives 2 + 5 / 2 + 3 = 7, visual styles 2 + 6 /
        // 2 + 3 = 8: border, margin before the cross, then half of its seven pixels. The cross
        // thus spans 4 to 10 or 5 to 11 in both directions.
        const int cx = 2 + (side - 7 + 1) / 2 + 3, cy = cx; // the cross's centre
        const auto close = paint(ToolFrame(kDragHandleNone, 1), "close");
        // The pixel beside the centre has to be face, which tells a cross from a filled square.
        ExpectProbes(*close, {{cx, cy, clBtnText}, {cx - 3, cy - 3, clBtnText}, {cx + 3, cy + 3, clBtnText},
                              {cx + 3, cy - 3, clBtnText}, {cx - 1, cy, face}});
        const auto closePushed = paint(ToolFrame(kDragHandleNone, 5), "close pushed");
        ExpectProbes(*closePushed, {{cx + 1, cy + 1, clBtnText}, {cx - 2, cy - 2, clBtnText}});
        // The old upper left tip must be clear again. Otherwise a cross drawn at both places would
        // satisfy the probes above.
        EXPECT_NE(closePushed->Pixel(cx - 3, cy - 3), Rgb(clBtnText));
        const auto closeHot = paint(ToolFrame(kDragHandleNone, 3), "close hot");
        if (road.Classic) {
            ExpectProbes(*close, {{2, 2, face}});
            // The classic button is 11 wide and starts at the border, so its far corner is 2 + 11
            // - 1 = 12. Hot shows it raised and pushed shows it sunken, with the two edge colours
            // swapped.
            ExpectProbes(*closeHot, {{2, 2, clBtnHighlight}, {12, 12, clBtnShadow}});
            ExpectProbes(*closePushed, {{2, 2, clBtnShadow}, {12, 12, clBtnHighlight}});
        }
        // A gripper below the close button; the vertical window's button at the top right.
        const auto closeGrip = paint(ToolFrame(kDragHandleSingle, 1), "close and gripper");
        EXPECT_NE(CountColour(*closeGrip, face, RECT{2, 16, 16, 28}), 14 * 12);
        const auto vertical = paint(ToolFrame(kDragHandleNone, 1, true), "vertical close");
        // The button ends at the right border, 58, and cx - 2 is the centre's distance from the
        // button's left edge. Classic gives 58 - 11 + 5 = 52 and visual styles 58 - 12 + 6 = 52,
        // so the cross is centred on column 52 on both roads.
        ExpectProbes(*vertical, {{58 - side + cx - 2, cy, clBtnText}});
        EXPECT_EQ(CountColour(*vertical, clBtnText, RECT{2, 2, 40, 28}), 0);
    }
}

// ---- Floating frames ------------------------------------------------------------------------

TEST_F(ThmDefaultPaint, FloatingFrames)
{
    // Red for active and green for inactive caption text let the counts below tell which of the
    // two colours the theme used.
    SystemColour active(COLOR_CAPTIONTEXT, 0x0000FF), inactive(COLOR_INACTIVECAPTIONTEXT, 0x00FF00);
    HWND window = CreateWindowExA(0, "STATIC", "Float \x83\x5C", WS_POPUP, 0, 0, 120, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Set up only once the window is known to exist, and destroys it however the test is left.
    TScopeExit destroy([&] { DestroyWindow(window); });
    const RECT r{0, 0, 120, 40};
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        // Parts is a set of bits: 1 draws the frame, 2 the caption, 4 the close button, and 7 all
        // three. Close is the button's state, where 0 means that there is none.
        auto paint = [&](int Parts, bool Active, int Close, const std::string& What) {
            TThemeFloatingFrame f;
            f.WindowHandle = window;
            f.ViewKind = 0x1C04;
            f.ClientWidth = 114;
            // The 40 rows less two borders of 3 and the small caption's height. The caption height
            // is asked of the system because it varies with the user's settings.
            f.ClientHeight = 40 - 6 - GetSystemMetrics(SM_CYSMCAPTION);
            f.ShowCaption = true;
            f.BorderSize = {3, 3};
            f.CloseButtonState = Close;
            f.RedrawParts = Parts;
            f.Caption = "Float \x83\x5C";
            f.EffectiveColor = t.ViewColorOf(0x1C04);
            f.Active = Active;
            auto b = FilledBitmap(120, 40, kGround);
            t.PaintFloatingFrame(b->Canvas(), r, f);
            harness::SavePng(*b, PngName("floating-" + std::string(road.Name) + "-" + What));
            return b;
        };
        SCOPED_TRACE(road.Name);
        TThemeFloatingFrame geometry;
        geometry.BorderSize = {3, 3};
        const RECT caption = FloatingCaptionRect(r, geometry);
        const RECT closeRect = FloatingCloseButtonRect(r, geometry);
        // The caption is one pixel lower than the system's metric. The row that is left over, at
        // caption.bottom, belongs to the line between caption and client area.
        EXPECT_EQ(Edges(caption), Edges(RECT{3, 3, 117, 3 + GetSystemMetrics(SM_CYSMCAPTION) - 1}));
        EXPECT_EQ(closeRect.right, caption.right);
        EXPECT_EQ(closeRect.bottom - closeRect.top, closeRect.right - closeRect.left);
        // Text is counted only to the left of the close button, so pixels of the button's own
        // cross cannot be taken for caption text.
        const RECT text{caption.left, caption.top, closeRect.left, caption.bottom};

        // Double-byte captions are decoded as code page 932 whatever the caption font declares:
        // アソ表 (trail bytes 'A' and backslashes) as the wide text would show.
        if (!road.Classic) {
            auto japanese = FilledBitmap(120, 40, kGround);
            TThemeFloatingFrame f;
            f.WindowHandle = window;
            f.ShowCaption = true;
            f.BorderSize = {3, 3};
            f.RedrawParts = 2;
            f.Caption = "\x83\x41\x83\x5C\x95\x5C";
            f.Active = true;
            t.PaintFloatingFrame(japanese->Canvas(), r, f);
            auto expected = FilledBitmap(120, 40, kGround);
            HDC dc = expected->Canvas()->Handle();
            // The expected text uses the theme's own caption font, so the comparison turns on how
            // the bytes were decoded and placed and not on the typeface.
            TSelectObject font(dc, DefaultThemeCaptionFont());
            SetTextColor(dc, 0x0000FF);
            SetBkMode(dc, TRANSPARENT);
            RECT place{caption.left + 2, caption.top, caption.right, caption.bottom};
            DrawTextW(dc, L"\u30A2\u30BD\u8868", 3, &place, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            harness::SavePng(*japanese, PngName("floating-visual-styles-japanese"));
            // GDI may hold drawing calls back in a batch. Bits reads the memory directly, so the
            // batch has to be carried out first or the comparison could see half-drawn pictures.
            GdiFlush();
            // The whole bitmap is compared with bare ground plus text, so with visual styles the
            // caption part on its own must paint nothing but its text, beginning two pixels in
            // from the caption's left edge.
            EXPECT_TRUE(std::equal(japanese->Bits(), japanese->Bits() + 120 * 40, expected->Bits()));
            // Rules out the case where both pictures are equal because neither shows any text.
            EXPECT_GT(CountColour(*japanese, 0x0000FF), 0);
        }
        const auto activeCaption = paint(2, true, 1, "active caption");
        const auto inactiveCaption = paint(2, false, 1, "inactive caption");
        EXPECT_GT(CountColour(*activeCaption, 0x0000FF, text), 0);
        EXPECT_EQ(CountColour(*activeCaption, 0x00FF00, text), 0);
        EXPECT_GT(CountColour(*inactiveCaption, 0x00FF00, text), 0);
        EXPECT_EQ(CountColour(*inactiveCaption, 0x0000FF, text), 0);

        // Parts as asked: the frame alone leaves the caption's text and the client area alone;
        // the close button alone paints only its square.
        const auto frame = paint(1, true, 1, "frame");
        EXPECT_EQ(CountColour(*frame, 0x0000FF), 0);
        // The client area runs from row 3 + caption height to 37, so its height is 34 less the
        // caption height, across 114 columns. Each of its pixels must still be ground.
        EXPECT_EQ(CountColour(*frame, kGround, RECT{3, 3 + GetSystemMetrics(SM_CYSMCAPTION), 117, 37}),
                  114 * (34 - GetSystemMetrics(SM_CYSMCAPTION)));
        EXPECT_NE(frame->Pixel(0, 0), kGround);
        EXPECT_NE(frame->Pixel(119, 39), kGround);
        const auto close = paint(4, true, 1, "close");
        RECT closePainted = PaintedBox(*close), within;
        // IntersectRect returns FALSE for an empty result, so a button that was not painted fails
        // here. The next line then shows that the painted box lies wholly within the button, since
        // cutting it down to closeRect changes nothing.
        EXPECT_TRUE(IntersectRect(&within, &closePainted, &closeRect));
        EXPECT_EQ(Edges(within), Edges(closePainted));
        if (road.Classic) {
            EXPECT_EQ(Edges(closePainted), Edges(closeRect));
        }
        const auto noClose = paint(4, true, 0, "no close");
        EXPECT_EQ(CountColour(*noClose, kGround), 120 * 40);
        if (road.Classic) {
            ExpectProbes(*frame, {{0, 0, SystemColor(COLOR_3DLIGHT)}, {1, 1, clBtnHighlight},
                                  {119, 39, SystemColor(COLOR_3DDKSHADOW)}});
            // Starts as FALSE, so the plain caption colour is expected if the setting cannot be
            // read. With gradients the button sits at the right end of the caption, where the
            // second gradient colour applies.
            BOOL gradient = FALSE;
            SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
            EXPECT_EQ(close->Pixel(closeRect.left, closeRect.top),
                      Sys(gradient ? COLOR_GRADIENTACTIVECAPTION : COLOR_ACTIVECAPTION));
            const auto all = paint(7, true, 1, "all");
            // One pixel in ten of the line below the caption is sampled, across its full width.
            for (int x = caption.left; x < caption.right; x += 10)
                EXPECT_EQ(all->Pixel(x, caption.bottom), Rgb(clBtnFace)) << x;
        }
    }
}

// ---- Tab bodies, backgrounds and docks ------------------------------------------------------

TEST_F(ThmDefaultPaint, TabBodyBackgroundAndDock)
{
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        SCOPED_TRACE(road.Name);
        auto tab = FilledBitmap(30, 20, kGround);
        tab->Canvas()->Brush()->SetColor(0x3366CC);
        t.PaintTabBody(tab->Canvas(), RECT{2, 2, 28, 18}, 1, 1);
        EXPECT_EQ(tab->Pixel(1, 1), kGround);
        if (road.Classic) {
            // The rectangle is 26 x 16, and the count over the whole bitmap must match exactly, so
            // the brush colour reaches neither less nor more than that.
            EXPECT_EQ(CountColour(*tab, 0x3366CC), 26 * 16);
        } else {
            EXPECT_NE(tab->Pixel(15, 10), 0x3366CC);
        }

        // The background: the rectangle within the clip, nothing when transparent or clNone.
        auto back = FilledBitmap(30, 20, kGround);
        // The two rectangles meet in {10, 5, 20, 20}, which is 10 x 15 = 150 pixels. Neither may
        // be filled whole, and (9, 10) lies just outside the shared part.
        t.PaintBackground(back->Canvas(), RECT{}, RECT{0, 0, 20, 20}, RECT{10, 5, 30, 20}, clRed, false, 0x1000);
        EXPECT_EQ(CountColour(*back, clRed), 10 * 15);
        EXPECT_EQ(back->Pixel(9, 10), kGround);
        t.PaintBackground(back->Canvas(), RECT{}, RECT{0, 0, 30, 20}, RECT{0, 0, 30, 20}, clBlue, true, 0x1000);
        t.PaintBackground(back->Canvas(), RECT{}, RECT{0, 0, 30, 20}, RECT{0, 0, 30, 20}, clNone, false, 0x1000);
        // Both calls before this cover the entire bitmap, so an unchanged count of red shows that
        // neither painted over it.
        EXPECT_EQ(CountColour(*back, clRed), 10 * 15);

        // The dock: only the visual style's rebar, one pixel lower for positions 3 and 4.
        for (int position : {0, 3}) {
            auto dock = FilledBitmap(30, 20, kGround);
            t.PaintDockBackground(dock->Canvas(), RECT{0, 0, 30, 20}, RECT{0, 0, 30, 10}, position);
            if (road.Classic) {
                EXPECT_EQ(CountColour(*dock, kGround), 30 * 20);
            } else {
                EXPECT_NE(dock->Pixel(15, 9), kGround);
                // The dock is ten rows high, so position 0 ends with row 9. Position 3 reaches
                // down to row 10 and no further, as the next check confirms.
                EXPECT_EQ(dock->Pixel(15, 10) != kGround, position == 3) << position;
                EXPECT_EQ(dock->Pixel(15, 11), kGround);
            }
        }
    }
}

// ---- Kept visual-style pictures --------------------------------------------------------------

// Counts the visual-style backgrounds drawn, through the bound entry.
int StyledDraws = 0;
// Holds the real function while the counting one stands in the table. It must be set before the
// first counted draw, because the counter forwards through it.
decltype(&::DrawThemeBackground) RealDrawThemeBackground = nullptr;
// Has the signature and calling convention of the function it replaces, so it fits the same table
// entry. It draws for real as well as counting, so the cache still gets true pictures.
HRESULT WINAPI CountingDrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const RECT* Rect, const RECT* Clip)
{
    ++StyledDraws;
    return RealDrawThemeBackground(Theme, DC, Part, State, Rect, Clip);
}

// Every operation over the table, each on a ground of one colour and on a striped one.
std::unique_ptr<TBitmap> EveryOperationOnTwoGrounds(TImageList& Images)
{
    const auto table = ThemeItemTable();
    const auto operations = ThemeOperations();
    // A sheet with one row of 30 pixels per item and 120 columns per operation: the plain ground
    // in the first 60, the striped one in the next. Item 3, operation 2, striped, lands at (2 *
    // 120 + 60, 3 * 30) = (300, 90).
    auto strip = FilledBitmap(120 * static_cast<int>(operations.size()), 30 * static_cast<int>(table.size()), kGround);
    auto cell = FilledBitmap(60, 30, kGround);
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t o = 0; o < operations.size(); ++o)
            for (int striped = 0; striped < 2; ++striped) {
                // One cell serves every combination, so it is wiped each time. The plain ground
                // takes the path where a picture can be kept; the stripes give a ground of two
                // colours.
                FillRectColor(cell->Canvas()->Handle(), RECT{0, 0, 60, 30}, striped ? 0xE0E0E0 : 0xF4F4F4);
                for (int y = 0; striped && y < 30; y += 3)
                    FillRectColor(cell->Canvas()->Handle(), RECT{0, y, 60, y + 1}, 0x203040);
                // Font and brush are set again before each run, so an operation that changes them
                // cannot influence the next one and make the order matter.
                cell->Canvas()->Font()->SetColor(clNone);
                cell->Canvas()->Brush()->SetColor(0x80A0C0);
                operations[o].Run(*Nexus->ActiveTheme(), cell->Canvas(), table[i].Item, &Images);
                BitBlt(strip->Canvas()->Handle(), static_cast<int>(o) * 120 + striped * 60, static_cast<int>(i) * 30,
                       60, 30, cell->Canvas()->Handle(), 0, 0, SRCCOPY);
            }
    return strip;
}

// Backgrounds kept from one paint to the next are the pixels drawing them gives, on any ground;
// a ground of one colour is drawn once per part, state and size, a theme change draws again.
TEST_F(ThmDefaultPaint, KeptStyledPicturesAreWhatDrawingGives)
{
    TakeThemeRoad(kThemeRoads[0]);
    // The rest of the test depends on this, as without visual styles there are no styled
    // backgrounds to keep or to count.
    ASSERT_TRUE(ThemeEnvironment().VisualStylesActive);
    TImageList images(nullptr);
    AddThemeTestImage(images);
    // The reference is drawn with the cache off, so it cannot itself contain kept pictures. The
    // cache is turned on only after that.
    SetStyledPictureCache(false);
    const auto direct = EveryOperationOnTwoGrounds(images);
    SetStyledPictureCache(true);
    // The first pass fills the cache and the second draws from it. Both are compared with the
    // reference, so storing a picture and giving it back are each covered.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "kept afresh" : "kept before");
        const auto kept = EveryOperationOnTwoGrounds(images);
        GdiFlush();
        const size_t pixels = static_cast<size_t>(kept->Width()) * kept->Height();
        EXPECT_TRUE(std::equal(kept->Bits(), kept->Bits() + pixels, direct->Bits()));
    }
    harness::SavePng(*direct, "default-theme-every-operation-styled.png");

    RealDrawThemeBackground = std::exchange(VisualStyles().DrawThemeBackground, CountingDrawThemeBackground);
    // The table entry outlives this test, so the real function is put back however the test ends;
    // later drawing would otherwise keep going through the counter.
    TScopeExit restore([] { VisualStyles().DrawThemeBackground = RealDrawThemeBackground; });
    TThmDefaultTheme& t = Theme();
    // Paints one button face of 75 x 23 and returns how many styled draws that took: 1 when the
    // style was asked, 0 when a kept picture was used. A white ground also gets a black line,
    // which gives it two colours.
    auto paint = [&](TColor Ground, const TThemeItemInfo& Item) {
        auto b = FilledBitmap(75, 23, Ground);
        if (Ground == clWhite)
            FillRectColor(b->Canvas()->Handle(), RECT{0, 11, 75, 12}, clBlack);
        StyledDraws = 0;
        t.PaintButtonFace(b->Canvas(), RECT{0, 0, 75, 23}, Item);
        return StyledDraws;
    };
    const TThemeItemInfo hot = ThemeItem(0x1000, 1, hvHot), idle = ThemeItem(0x1000);
    const TColor face = t.ToolbarColor();
    EXPECT_EQ(paint(face, hot), 1);
    EXPECT_EQ(paint(face, hot), 0);
    EXPECT_EQ(paint(face, idle), 1);
    EXPECT_EQ(paint(face, idle), 0);
    // The hot picture is still there after the idle one was stored, so the cache holds several at
    // once and not merely the latest.
    EXPECT_EQ(paint(face, hot), 0);
    EXPECT_EQ(paint(clRed, hot), 1);   // another ground
    EXPECT_EQ(paint(clWhite, hot), 1); // two colours: drawn every time
    EXPECT_EQ(paint(clWhite, hot), 1);
    // SendMessage returns only after the manager has handled the change, so the table entry can be
    // replaced on the very next line. Posting the message would let the rebinding come later and
    // undo that.
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
    VisualStyles().DrawThemeBackground = CountingDrawThemeBackground; // bound afresh by the change
    // The same call as before now draws once more, so the pictures kept under the old theme were
    // dropped.
    EXPECT_EQ(paint(face, hot), 1);
    EXPECT_EQ(paint(face, hot), 0);
}

// ---- A real window ------------------------------------------------------------------------------

// A control that paints itself as a themed push button does: face and caption through the
// active theme.
class ThemedButtonWindow : public TCustomControl
{
public:
    // Has no owner, so the test's local variable alone decides how long it lives. The size is set
    // before the parent, so the control already has its place when it joins the form.
    ThemedButtonWindow() : TCustomControl(nullptr)
    {
        SetBounds(10, 10, 75, 23);
        SetParent(harness::HostForm());
    }
    TThemeItemInfo Item = ThemeItem(0x1200);

protected:
    void Paint() override
    {
        const RECT r{0, 0, Width(), Height()};
        // The order matters: the view's colour first, as the ground the face is painted on, then
        // the face, then the caption on top. The font is set to clNone so that the theme picks the
        // text colour.
        Canvas()->Brush()->SetColor(Nexus->ActiveTheme()->ViewColorOf(Item.ViewKind));
        Canvas()->FillRect(r);
        Nexus->ActiveTheme()->PaintButtonFace(Canvas(), r, Item);
        Canvas()->Font()->SetColor(clNone);
        Nexus->ActiveTheme()->PaintItemCaption(Canvas(), r, Item, "OK", DT_SINGLELINE | DT_CENTER | DT_VCENTER, false);
    }
};

// The road changes under a shown window when the manager hears of it: the idle face is the
// visual style's toolbar fill, then the classic button face, and back.
TEST_F(ThmDefaultPaint, RealWindowFollowsTheRoad)
{
    ThemedButtonWindow button;
    harness::Pump();
    std::vector<TColor> faces;
    // Going back to the first road shows that nothing of the classic look stays behind in the
    // theme or its cache.
    for (const TThemeRoad& road : {kThemeRoads[0], kThemeRoads[1], kThemeRoads[0]}) {
        TakeThemeRoad(road);
        button.Invalidate();
        // Invalidate only marks the window for painting. The messages must be pumped before the
        // capture, or the picture could still show the road before.
        harness::Pump();
        auto shot = harness::CaptureClient(button.Handle());
        harness::SavePng(*shot, PngName(std::string("window-button-") + road.Name));
        // Column 8 lies inside the frame and well to the left of the centred "OK", and row 11 is
        // the middle of 23, so the pixel is pure face.
        faces.push_back(shot->Pixel(8, 11));
        EXPECT_EQ(shot->Pixel(8, 11), Rgb(road.Classic ? clBtnFace : Theme().ToolbarColor())) << road.Name;
        EXPECT_GT(CountColour(*shot, clBtnText), 0) << road.Name;
        if (!road.Classic) {
            EXPECT_EQ(shot->Pixel(0, 0), Rgb(clBtnShadow));
        }
    }
    // If both roads happened to give the same face colour, the test could not notice a window that
    // failed to follow, so they are required to differ.
    EXPECT_NE(faces[0], faces[1]);
    EXPECT_EQ(faces[0], faces[2]);
}

} // namespace default_paint_test
