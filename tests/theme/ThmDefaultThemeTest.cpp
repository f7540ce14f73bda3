#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"

#include "DefaultThemeFixture.h"
#include "SystemColours.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

namespace default_theme_test {

using ThmDefaultTheme = DefaultThemeLayer;

// A colour read straight from the visual style, part 0 state 0; nothing when the read fails.
std::optional<TColor> StyleColour(TVisualStyleClass Class, int Property)
{
    const TThemeEnvironment& env = ThemeEnvironment();
    COLORREF c = 0;
    if (env.VisualStylesActive && VisualStyles().GetThemeColor(env.Handles[Class], 0, 0, Property, &c) == S_OK)
        return static_cast<TColor>(c);
    return std::nullopt;
}

std::array<int, 4> Four(const TThemeMargins& M)
{
    return {M.Left, M.Right, M.Top, M.Bottom};
}

// Flat menus set for a scope and put back, with the manager told both times.
class FlatMenusSetting
{
public:
    explicit FlatMenusSetting(BOOL Flat)
    {
        SystemParametersInfoA(SPI_GETFLATMENU, 0, &FSaved, 0);
        Set(Flat);
    }
    ~FlatMenusSetting() { Set(FSaved); }

private:
    static void Set(BOOL Value)
    {
        SystemParametersInfoA(SPI_SETFLATMENU, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(Value)), 0);
        SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    }
    BOOL FSaved = FALSE;
};

TEST_F(ThmDefaultTheme, ColoursAndMetricsOnBothRoads)
{
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        const TThemeEnvironment& env = ThemeEnvironment();
        ASSERT_EQ(env.VisualStylesActive, !road.Classic); // Wine's Light theme is active in the prefix
        TThmDefaultTheme& t = Theme();

        // The colours, overridden only where the style answers. Under Wine the toolbar's fill
        // is read ($F4F4F4, one step from the button face $F5F5F5) and the status bar's is not.
        const TColor toolbar = StyleColour(vsToolbar, 3802).value_or(clBtnFace);
        EXPECT_EQ(t.ToolbarColor(), toolbar);
        EXPECT_EQ(t.ToolbarFontColor(), StyleColour(vsToolbar, 3803).value_or(clBtnText));
        EXPECT_EQ(t.StatusBarColor(), clBtnFace);
        EXPECT_EQ(t.DockPanelColor(), NearestBlend(toolbar, clWindow, 64));
        if (!road.Classic) {
            EXPECT_NE(harness::Rgb(t.ToolbarColor()), harness::Rgb(clBtnFace));
        }

        struct ViewCase
        {
            int32_t Kind;
            TColor Colour;
        } views[] = {{0x1000, toolbar},         {0x1004, toolbar},        {0x1200, toolbar},
                     {0x1201, toolbar},         {0x1002, toolbar},        {0x5000, toolbar},
                     {0x2001, env.MenuColor},   {0x2003, env.MenuColor},  {0x2002, clWindow},
                     {0x2006, clWindow},        {0x2004, toolbar},        {0x200C, toolbar},
                     {0x2008, env.MenuColor},   {0x2000, toolbar},        {0x4000, t.DockPanelColor()},
                     {0x10000, t.StatusBarColor()}, {0, clBtnFace},       {0x0800, clBtnFace}};
        for (const ViewCase& v : views)
            EXPECT_EQ(t.ViewColorOf(v.Kind), v.Colour) << std::hex << v.Kind;
        EXPECT_EQ(t.GetToolbarViewColor(), toolbar);
        if (road.Classic) {
            EXPECT_EQ(t.ViewColorOf(0x1004), clBtnFace);
        }

        const POINT fixed{GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)};
        const POINT sizing{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
        struct BorderCase
        {
            int32_t Kind;
            POINT Border;
        } borders[] = {{0x1000, {2, 2}}, {0x1004, {2, 2}}, {0x1800, fixed}, {0x1C04, sizing}, {0x4000, {2, 2}},
                       {0x4800, fixed},  {0x4C00, sizing}, {0x2000, {3, 3}}, {0x2001, {3, 3}}, {0x2002, {1, 1}},
                       {0x2006, {1, 1}}, {0, {0, 0}},      {0x0C00, {0, 0}}, {0x10000, {0, 0}}};
        for (const BorderCase& b : borders) {
            POINT got{-9, -9};
            t.ViewBorderOf(b.Kind, got);
            EXPECT_EQ(got.x, b.Border.x) << std::hex << b.Kind;
            EXPECT_EQ(got.y, b.Border.y) << std::hex << b.Kind;
        }

        TThemeMargins m{9, 9, 9, 9};
        t.ViewMarginsOf(0x1800, m);
        EXPECT_EQ(Four(m), (std::array<int, 4>{4, 4, 2, 1}));
        for (int32_t kind : {0x1000, 0x0800, 0x4800, 0x2800}) {
            m = {9, 9, 9, 9};
            t.ViewMarginsOf(kind, m);
            EXPECT_EQ(Four(m), (std::array<int, 4>{0, 0, 0, 0})) << std::hex << kind;
        }

        // Wine fails the toolbar's content margins (and zeroes the answer), so id 1 keeps the
        // classic margins; the status bar's content rectangle of 100 x 100 is (0, 2, 98, 98).
        struct MarginCase
        {
            int Id;
            std::array<int, 4> Margins;
        } margins[] = {{1, {2, 2, 2, 2}},
                       {2, {0, 0, 2, 2}},
                       {3, road.Classic ? std::array<int, 4>{1, 3, 1, 1} : std::array<int, 4>{0, 2, 2, 2}},
                       {0, {0, 0, 0, 0}},
                       {4, {0, 0, 0, 0}},
                       {-1, {0, 0, 0, 0}}};
        for (const MarginCase& c : margins) {
            m = {9, 9, 9, 9};
            t.GetMarginsById(c.Id, m);
            EXPECT_EQ(Four(m), c.Margins) << c.Id;
        }

        struct MetricCase
        {
            int Index, Value;
        } metrics[] = {{10, road.Classic ? 11 : 7}, {20, 8}, {21, 3}, {32, 1}, {33, 2}, {34, 2}, {36, 2},
                       {37, 4},  {50, 6},  {60, 2},  {61, 2},  {62, 1},  {65, 13}, {66, 0},
                       {99, -1}, {0, -1},  {11, -1}, {35, -1}, {64, -1}, {-1, -1}};
        for (const MetricCase& c : metrics)
            EXPECT_EQ(t.GetIntegerMetric(c.Index), c.Value) << c.Index;
        EXPECT_EQ(t.GetBooleanMetric(5), !road.Classic);
        for (int index : {0, 4, 6, 7, 8, -1})
            EXPECT_FALSE(t.GetBooleanMetric(index)) << index;
        EXPECT_EQ(t.GetReservedCode(), 1);

        TImageList images(nullptr);
        for (auto [pushed, checked, offset] : {std::tuple{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}) {
            const POINT p = t.ImageOffsetOf(nullptr, ThemeItem(0x1000, 1, 0, pushed, checked), &images);
            EXPECT_EQ(p.x, offset);
            EXPECT_EQ(p.y, offset);
        }

        // A hovered popup menu item is highlighted only without visual styles.
        const TThemeItemInfo menuItem = ThemeItem(0x2001, 1, 0, 0, 0, 0, 0, ioWindowActive);
        TThemeItemInfo hoveredMenuItem = menuItem;
        hoveredMenuItem.Hover = hvHot;
        TThemeItemInfo hoveredToolItem = hoveredMenuItem;
        hoveredToolItem.Options |= ioToolbarStyle;
        EXPECT_EQ(t.ItemColorOf(hoveredMenuItem), road.Classic ? clHighlight : env.MenuColor);
        EXPECT_EQ(t.ItemColorOf(menuItem), env.MenuColor);
        EXPECT_EQ(t.ItemColorOf(hoveredToolItem), env.MenuColor);
        EXPECT_EQ(t.ItemColorOf(ThemeItem(0x1200, 1, hvHot)), toolbar);
    }
}

// Text and image-background colours by item, with the system's flat menus off and on.
TEST_F(ThmDefaultTheme, ItemTextAndImageBackColours)
{
    for (const TThemeRoad& road : kThemeRoads) {
        TakeThemeRoad(road);
        for (BOOL flat : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(road.Name) + (flat ? ", flat menus" : ", raised menus"));
            FlatMenusSetting setting(flat);
            const TThemeEnvironment& env = ThemeEnvironment();
            ASSERT_EQ(env.FlatMenus, flat != FALSE);
            TThmDefaultTheme& t = Theme();
            const int32_t tool = ioToolbarStyle | ioWindowActive, menu = ioWindowActive;
            struct Case
            {
                const char* What;
                TThemeItemInfo Item;
                TColor Text;
            } cases[] = {
                {"disabled button", ThemeItem(0x1200, 0), clGrayText},
                {"disabled hot menu item", ThemeItem(0x2001, 0, hvDisabledHot, 0, 0, 0, 0, menu), clGrayText},
                {"enabled button", ThemeItem(0x1200), clBtnText},
                {"hot toolbar item", ThemeItem(0x1000, 1, hvHot), clBtnText},
                {"menu-style item", ThemeItem(0x2001, 1, 0, 0, 0, 0, 0, menu), env.MenuTextColor},
                {"hovered menu-style item", ThemeItem(0x2001, 1, hvHot, 0, 0, 0, 0, menu), clHighlightText},
                {"menu-style item on a toolbar", ThemeItem(0x1000, 1, 0, 0, 0, 0, 0, menu), env.MenuTextColor},
                {"menu bar, active window", ThemeItem(0x1002, 1, 0, 0, 0, 0, 0, tool), flat ? env.MenuTextColor : clBtnText},
                {"menu bar, inactive window", ThemeItem(0x1002, 1, 0, 0, 0, 0, 0, ioToolbarStyle), clGrayText},
                {"hovered menu bar, inactive window", ThemeItem(0x1002, 1, hvHot, 0, 0, 0, 0, ioToolbarStyle),
                 flat ? clHighlightText : clGrayText},
                {"menu-style menu bar, inactive window", ThemeItem(0x1002, 1, 0, 0, 0, 0, 0, 0), clGrayText},
                {"disabled menu bar", ThemeItem(0x1002, 0, hvHot, 0, 0, 0, 0, tool), clGrayText},
            };
            for (const Case& c : cases)
                EXPECT_EQ(t.ItemTextColorOf(c.Item), c.Text) << c.What;

            const TColor toolbar = t.ToolbarColor();
            struct BackCase
            {
                const char* What;
                TThemeItemInfo Item;
                TColor Back;
            } backs[] = {
                {"hovered menu-bar item", ThemeItem(0x1002, 1, hvHot), flat ? clHighlight : toolbar},
                {"menu-bar item", ThemeItem(0x1002), toolbar},
                {"menu-coloured popup", ThemeItem(0x2008), flat ? toolbar : env.MenuColor},
                {"hovered popup menu item", ThemeItem(0x2001, 1, hvHot, 0, 0, 0, 0, menu), flat ? toolbar : env.MenuColor},
                {"popup menu item", ThemeItem(0x2001, 1, 0, 0, 0, 0, 0, menu), env.MenuColor},
                {"window-coloured popup", ThemeItem(0x2002, 1, hvHot), clWindow},
                {"dock panel", ThemeItem(0x4000, 1, hvHot), t.DockPanelColor()},
            };
            for (const BackCase& c : backs)
                EXPECT_EQ(t.ItemImageBackColor(c.Item), c.Back) << c.What;
        }
    }
}

// On the classic road the dock panel's colour is a computed RGB value: it follows a new button
// face only when code 2 reaches the theme, which the manager's window sends when it hears the
// change, and nothing else does.
TEST_F(ThmDefaultTheme, DockPanelColourFollowsTheButtonFaceOnlyAtCodeTwo)
{
    TakeThemeRoad(kThemeRoads[1]);
    TThmDefaultTheme& t = Theme();
    const TColor before = t.DockPanelColor();
    ASSERT_EQ(before, NearestBlend(clBtnFace, clWindow, 64));
    const COLORREF newFace = 0x4080C0;
    const TColor expected = NearestBlend(static_cast<TColor>(newFace), clWindow, 64);
    ASSERT_NE(expected, before);
    {
        // Not listening: the change passes it by until code 2 is delivered to it.
        RemoveThemeListener(&t);
        SystemColour face(COLOR_BTNFACE, newFace);
        harness::Pump();
        EXPECT_EQ(t.DockPanelColor(), before);
        for (WPARAM code : {1, 3, 4, 5, 0, 6}) {
            TMessage m{WM_THEMENOTIFY, code, 0, 0};
            t.Dispatch(m);
            EXPECT_EQ(t.DockPanelColor(), before) << code;
        }
        TMessage other{WM_CONTROLTHEMENOTIFY, tcThemeUpdate, 0, 0};
        t.Dispatch(other);
        EXPECT_EQ(t.DockPanelColor(), before);
        TMessage update{WM_THEMENOTIFY, tcThemeUpdate, 0, 0};
        t.Dispatch(update);
        EXPECT_EQ(t.DockPanelColor(), expected);
        AddThemeListener(&t);
    }
    // Listening: the colour change itself reaches the manager's window, which sends code 2.
    SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(t.DockPanelColor(), before);
    {
        SystemColour face(COLOR_BTNFACE, newFace);
        harness::Pump();
        EXPECT_EQ(t.DockPanelColor(), expected);
    }
    harness::Pump();
    EXPECT_EQ(t.DockPanelColor(), before);
}

// Every operation of the theme on both roads: ten times to warm caches and lazily made objects
// (the system's visual styles load a part's images at its first drawing), the first of them over
// the whole table, then 500 times over the table (its items over and over); the process then
// holds as many GDI objects as before.
TEST_F(ThmDefaultTheme, EveryOperationGivesBackWhatItMakes)
{
    const auto table = ThemeItemTable();
    const auto operations = ThemeOperations();
    TImageList images(nullptr);
    AddThemeTestImage(images);
    auto bitmap = FilledBitmap(60, 30, 0x336699);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetColor(clNone);
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        TThmDefaultTheme& t = Theme();
        auto runAll = [&](const TThemeItemInfo& item) {
            for (const TThemeOperation& op : operations)
                op.Run(t, canvas, item, &images);
        };
        for (const TNamedItem& n : table)
            runAll(n.Item);
        for (int i = 0; i < 9; ++i)
            runAll(table[static_cast<size_t>(i) * 7 % table.size()].Item);
        const int objects = harness::GdiObjectCount();
        for (int i = 0; i < 500; ++i)
            runAll(table[static_cast<size_t>(i) % table.size()].Item);
        EXPECT_EQ(harness::GdiObjectCount(), objects);
        // One at a time, so that a leak names its operation.
        for (const TThemeOperation& op : operations) {
            const int before = harness::GdiObjectCount();
            for (const TNamedItem& n : table)
                op.Run(t, canvas, n.Item, &images);
            EXPECT_EQ(harness::GdiObjectCount(), before) << op.Name;
        }
    }
}

// The operations no control reaches run over the table on both roads, each without a crash and
// without keeping an object, and each paints something for some item.
TEST_F(ThmDefaultTheme, UnreachedOperationsRunOverTheTable)
{
    const auto table = ThemeItemTable();
    TImageList images(nullptr);
    AddThemeTestImage(images);
    for (const TThemeRoad& road : kThemeRoads) {
        SCOPED_TRACE(road.Name);
        TakeThemeRoad(road);
        for (const TThemeOperation& op : ThemeOperations()) {
            if (op.Reached)
                continue;
            const int before = harness::GdiObjectCount();
            bool painted = false;
            for (const TNamedItem& n : table) {
                auto bitmap = FilledBitmap(60, 30, 0x336699);
                bitmap->Canvas()->Font()->SetColor(clNone);
                op.Run(Theme(), bitmap->Canvas(), n.Item, &images);
                for (int y = 0; y < 30 && !painted; ++y)
                    for (int x = 0; x < 60 && !painted; ++x)
                        painted = bitmap->Pixel(x, y) != 0x336699;
            }
            EXPECT_EQ(harness::GdiObjectCount(), before) << op.Name;
            EXPECT_TRUE(painted) << op.Name;
        }
    }
}

// Every operation's picture over the table, in one row of a strip per item.
std::unique_ptr<TBitmap> EveryOperationPicture(TImageList& Images)
{
    const auto table = ThemeItemTable();
    const auto operations = ThemeOperations();
    auto strip = FilledBitmap(60 * static_cast<int>(operations.size()), 30 * static_cast<int>(table.size()), 0x336699);
    auto cell = FilledBitmap(60, 30, 0x336699);
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t o = 0; o < operations.size(); ++o) {
            FillRectColor(cell->Canvas()->Handle(), RECT{0, 0, 60, 30}, 0x336699);
            cell->Canvas()->Font()->SetColor(clNone);
            cell->Canvas()->Brush()->SetColor(0x80A0C0);
            operations[o].Run(*Nexus->ActiveTheme(), cell->Canvas(), table[i].Item, &Images);
            BitBlt(strip->Canvas()->Handle(), static_cast<int>(o) * 60, static_cast<int>(i) * 30, 60, 30,
                   cell->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
    return strip;
}

// Without a usable visual-styles library (none by the name given, or one that lacks the drawing
// calls, which aborts when called) every operation paints what the classic road paints with the
// system's library switched off, and the colours are the classic ones.
TEST(ThmDefaultThemeBinding, WithoutAUsableLibraryEverythingTakesTheClassicRoad)
{
    TImageList images(nullptr);
    AddThemeTestImage(images);
    StartThemedLayer();
    TakeThemeRoad(kThemeRoads[1]);
    const auto classic = EveryOperationPicture(images);
    StopThemedLayer();
    harness::SavePng(*classic, "default-theme-every-operation-classic.png");

    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    for (const std::string& library : {std::string("nouxtheme.dll"), dir + "tools\\uxthemepartial.dll"}) {
        SCOPED_TRACE(library);
        SetVisualStylesLibraryName(library);
        StartThemedLayer();
        auto& t = dynamic_cast<TThmDefaultTheme&>(*Nexus->ActiveTheme());
        EXPECT_FALSE(ThemeEnvironment().VisualStylesActive);
        EXPECT_EQ(t.ToolbarColor(), clBtnFace);
        EXPECT_EQ(t.ToolbarFontColor(), clBtnText);
        EXPECT_EQ(t.StatusBarColor(), clBtnFace);
        EXPECT_EQ(t.DockPanelColor(), NearestBlend(clBtnFace, clWindow, 64));
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
            const auto got = EveryOperationPicture(images);
            GdiFlush();
            const size_t pixels = static_cast<size_t>(got->Width()) * got->Height();
            EXPECT_TRUE(std::equal(got->Bits(), got->Bits() + pixels, classic->Bits())) << "pass " << pass;
        }
        StopThemedLayer();
    }
    SetVisualStylesLibraryName("uxtheme.dll");
}

} // namespace default_theme_test
