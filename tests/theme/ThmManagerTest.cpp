#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"

#include "framework/Forms.h"

#include "SystemColours.h"
#include "ThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ThmManager = ThemedLayer;

const UINT kNotify = WM_THEMENOTIFY;

TEST_F(ThmManager, SystemChangesGiveEveryListenerTheThreeCodesInListOrder)
{
    TLog log;
    RecordingListener a("a", log), b("b", log), c("c", log);
    for (TThemeListener* l : {&a, &b, &c})
        AddThemeListener(l);
    for (UINT msg : {WM_SYSCOLORCHANGE, WM_DISPLAYCHANGE, WM_THEMECHANGED}) {
        log.clear();
        SendMessageA(ThemeManager->Handle(), msg, 0, 0);
        EXPECT_EQ(log, (TLog{{"a", kNotify, 1}, {"b", kNotify, 1}, {"c", kNotify, 1}, {"a", kNotify, 2}, {"b", kNotify, 2},
                             {"c", kNotify, 2}, {"a", kNotify, 3}, {"b", kNotify, 3}, {"c", kNotify, 3}}))
            << msg;
    }
    log.clear();
    SendMessageA(ThemeManager->Handle(), WM_ACTIVATEAPP, 0, 0);
    SendMessageA(ThemeManager->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(log, (TLog{{"a", kNotify, 5}, {"b", kNotify, 5}, {"c", kNotify, 5}, {"a", kNotify, 4}, {"b", kNotify, 4},
                         {"c", kNotify, 4}}));
    for (TThemeListener* l : {&a, &b, &c})
        RemoveThemeListener(l);
}

TEST_F(ThmManager, ListenerListFollowsTListsRules)
{
    RemoveStartupListeners();
    ASSERT_EQ(ThemeManager->ListenerCount(), 0);
    TLog log;
    RecordingListener a("a", log), b("b", log);
    // An empty list dispatches nothing.
    AddThemeListener(&a);
    RemoveThemeListener(&a);
    EXPECT_EQ(ThemeManager->BroadcastMessage(kNotify, 9, 0), 0);
    SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_TRUE(log.empty());
    // Added twice: heard twice; removing takes the first entry.
    AddThemeListener(&a);
    AddThemeListener(&b);
    AddThemeListener(&a);
    RemoveThemeListener(&a);
    ThemeManager->BroadcastMessage(kNotify, 9, 0);
    EXPECT_EQ(log, (TLog{{"b", kNotify, 9}, {"a", kNotify, 9}}));
    // The listeners share one record: its Result is what the last one left.
    a.OnHear = [](TMessage& m) { m.Result += 10; };
    b.OnHear = [](TMessage& m) { m.Result += 1; };
    EXPECT_EQ(ThemeManager->BroadcastMessage(kNotify, 9, 7), 11);
    RemoveThemeListener(&a);
    RemoveThemeListener(&b);
}

// A listener removed during a broadcast, by another or by itself, is not called afterwards,
// and those after it are still called: freed memory is poisoned, so a call would fail here.
TEST_F(ThmManager, ListenerRemovedDuringABroadcastIsNotCalledAgain)
{
    TLog log;
    auto* first = new RecordingListener("first", log);
    auto* second = new RecordingListener("second", log);
    auto* third = new RecordingListener("third", log);
    RecordingListener fourth("fourth", log);
    for (TThemeListener* l : {first, second, third, static_cast<RecordingListener*>(&fourth)})
        AddThemeListener(l);
    first->OnHear = [&](TMessage&) {
        if (second) {
            RemoveThemeListener(second); // one after it
            delete std::exchange(second, nullptr);
        }
    };
    third->OnHear = [&](TMessage&) {
        RemoveThemeListener(first); // one before it, and itself
        RemoveThemeListener(third);
        delete std::exchange(first, nullptr);
        delete std::exchange(third, nullptr);
    };
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
    SendMessageA(ThemeManager->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(log, (TLog{{"first", kNotify, 1}, {"third", kNotify, 1}, {"fourth", kNotify, 1}, {"fourth", kNotify, 2},
                         {"fourth", kNotify, 3}, {"fourth", kNotify, 4}}));
    RemoveThemeListener(&fourth);
}

TEST_F(ThmManager, SystemChangesEmptyTheObjectCache)
{
    for (UINT msg : {WM_SYSCOLORCHANGE, WM_DISPLAYCHANGE, WM_THEMECHANGED}) {
        HBRUSH brush = CreateSolidBrush(0x123456);
        ObjectCacheEntry(0) = {1, 2, {brush}};
        SendMessageA(ThemeManager->Handle(), msg, 0, 0);
        EXPECT_EQ(GetObjectType(brush), 0u) << msg;
        EXPECT_EQ(ObjectCacheEntry(0).Key1, -1) << msg;
    }
}

// Handled or not, every message ends in DefWindowProc, whose result is returned.
TEST_F(ThmManager, EveryMessageReachesDefWindowProc)
{
    HWND wnd = ThemeManager->Handle();
    EXPECT_TRUE(SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("manager")));
    EXPECT_EQ(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0), 7);
    EXPECT_EQ(SendMessageA(wnd, WM_NCACTIVATE, TRUE, 0), DefWindowProcA(wnd, WM_NCACTIVATE, TRUE, 0));
}

TEST_F(ThmManager, ButtonFaceWhite)
{
    const bool whiteBefore = GetSysColor(COLOR_BTNFACE) == 0xFFFFFF;
    EXPECT_EQ(ThemeEnvironment().BtnFaceIsWhite, whiteBefore);
    {
        SystemColour face(COLOR_BTNFACE, 0xFFFFFF);
        SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_TRUE(ThemeEnvironment().BtnFaceIsWhite);
    }
    {
        SystemColour face(COLOR_BTNFACE, 0xFEFFFF);
        SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_FALSE(ThemeEnvironment().BtnFaceIsWhite);
    }
    SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(ThemeEnvironment().BtnFaceIsWhite, whiteBefore);
}

TEST(ThmEnvironment, LowColourAndMenuColours)
{
    struct Low
    {
        int Bits, Planes;
        bool LowColor;
    } lows[] = {{8, 1, true}, {4, 1, true}, {11, 1, true}, {12, 1, false}, {16, 1, false},
                {24, 1, false}, {32, 1, false}, {1, 8, true}, {4, 3, false}};
    for (const Low& l : lows)
        EXPECT_EQ(IsLowColor(l.Bits, l.Planes), l.LowColor) << l.Bits << "x" << l.Planes;

    const TColor fill = 0x102030, text = 0x405060;
    struct Menu
    {
        bool SystemFlat;
        int Style;
        bool FlatMenus;
        TColor Color, TextColor;
    } menus[] = {
        {true, 0, true, clMenu, clMenuText},       {true, 2, true, clMenu, clMenuText},
        {true, 1, false, fill, text},              {false, 2, true, clWindow, clWindowText},
        {false, 0, false, clMenu, clMenuText},     {false, 1, false, clMenu, clMenuText},
    };
    for (const Menu& m : menus) {
        const TMenuColors got = MenuColorsFor(m.SystemFlat, m.Style, fill, text);
        EXPECT_EQ(got.FlatMenus, m.FlatMenus) << m.SystemFlat << "/" << m.Style;
        EXPECT_EQ(got.MenuColor, m.Color) << m.SystemFlat << "/" << m.Style;
        EXPECT_EQ(got.MenuTextColor, m.TextColor) << m.SystemFlat << "/" << m.Style;
    }
}

// Flat menus follow the setting's value, not whether the setting could be read: the call
// succeeds either way.
TEST_F(ThmManager, FlatMenusFollowTheSetting)
{
    BOOL saved = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFLATMENU, 0, &saved, 0));
    struct TRestore
    {
        BOOL Value;
        ~TRestore() { SystemParametersInfoA(SPI_SETFLATMENU, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(Value)), 0); }
    } restore{saved};
    for (BOOL flat : {FALSE, TRUE}) {
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETFLATMENU, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(flat)), 0));
        BOOL now = !flat;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETFLATMENU, 0, &now, 0));
        ASSERT_EQ(now, flat);
        SendMessageA(ThemeManager->Handle(), WM_SYSCOLORCHANGE, 0, 0);
        const TThemeEnvironment& env = ThemeEnvironment();
        EXPECT_EQ(env.SystemFlat, flat != FALSE);
        // Menu style 0: flat menus and the menu colours as the system has them.
        EXPECT_EQ(env.FlatMenus, flat != FALSE);
        EXPECT_EQ(env.MenuColor, clMenu);
    }
}

// ---- Binding --------------------------------------------------------------------------

// Counts what the layer opens and closes through the visual-styles entries, and can make the
// Nth open of a bind fail.
struct TCounting
{
    decltype(&::OpenThemeData) Open = nullptr;
    decltype(&::CloseThemeData) Close = nullptr;
    int Calls = 0, ThrowAt = 0, Opened = 0, Closed = 0;
    std::vector<std::pair<std::wstring, HTHEME>> Handles; // of the last bind
} Counting;

HTHEME WINAPI CountingOpen(HWND Wnd, LPCWSTR ClassList)
{
    if (++Counting.Calls == Counting.ThrowAt)
        throw std::runtime_error("open failed");
    HTHEME h = Counting.Open(Wnd, ClassList);
    Counting.Opened += h != nullptr;
    Counting.Handles.emplace_back(ClassList, h);
    return h;
}

HRESULT WINAPI CountingClose(HTHEME Theme)
{
    ++Counting.Closed;
    return Counting.Close(Theme);
}

void WrapEntries()
{
    TVisualStylesEntries& e = VisualStyles();
    Counting.Open = std::exchange(e.OpenThemeData, e.OpenThemeData ? CountingOpen : nullptr);
    Counting.Close = std::exchange(e.CloseThemeData, e.CloseThemeData ? CountingClose : nullptr);
    Counting.Calls = 0;
    Counting.Handles.clear();
}

int BoundEntries()
{
    int n = 0;
    const TVisualStylesEntries& e = VisualStyles();
#define THM_TEST_COUNT(Name) n += e.Name != nullptr;
    THM_UX_ENTRIES(THM_TEST_COUNT)
#undef THM_TEST_COUNT
    return n;
}

// What one paints: the tab body with a blue brush over white.
std::unique_ptr<TBitmap> TabBody(TThmTheme& Theme)
{
    auto bitmap = FilledBitmap(30, 20, clWhite);
    bitmap->Canvas()->Brush()->SetColor(0x3366CC);
    Theme.PaintTabBody(bitmap->Canvas(), RECT{2, 2, 28, 18}, 1, 1);
    return bitmap;
}

// Both roads and the libraries that cannot take the first: no library, one that lacks most
// names, the system's own, its own with an open that fails half-way, and the manager's switch
// off. Each checks the environment, a painting rule and a theme change, and that every handle
// opened was closed when the layer stopped.
TEST(ThmBinding, Libraries)
{
    struct Case
    {
        const char* What;
        std::string Library;
        bool SwitchOff;
        int ThrowAt;
        int BoundAfterStart; // -1: not checked
    } cases[] = {
        {"no library", "nouxtheme.dll", false, 0, 0},
        {"partial library", PartialVisualStylesLibrary(), false, 0, 4},
        {"system library", "uxtheme.dll", false, 0, 46},
        {"open fails half-way", "uxtheme.dll", false, 4, 0},
        {"switch off", "uxtheme.dll", true, 0, 0},
    };
    TThmTheme plain("Plain"); // PaintTabBody has its body in the base
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Counting = {};
        Counting.ThrowAt = c.ThrowAt;
        SetVisualStylesLibraryName(c.Library);
        SetVisualStylesBindHook(WrapEntries);
        StartThemedLayer();
        if (c.SwitchOff) {
            ThemeManager->SetVisualStylesSwitch(false);
            ThemeManager->UpdateThemeEnvironment();
        }
        const bool real = c.Library == "uxtheme.dll" && !c.SwitchOff && !c.ThrowAt;
        EXPECT_EQ(BoundEntries(), c.BoundAfterStart);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "after start" : "after WM_THEMECHANGED");
            if (pass == 1)
                SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
            const TThemeEnvironment& env = ThemeEnvironment();
            // The system's library is usable as far as it says so itself.
            const bool usable = real && VisualStyles().IsAppThemed() && VisualStyles().IsThemeActive();
            EXPECT_EQ(VisualStylesUsable(), usable);
            EXPECT_EQ(env.VisualStylesActive, usable);
            for (int i = 0; i < vsClassCount; ++i) {
                HTHEME expected = nullptr;
                for (const auto& [name, h] : Counting.Handles)
                    if (usable && name == VisualStyleClassNames[i])
                        expected = h;
                EXPECT_EQ(env.Handles[i], expected) << i;
            }
            COLORREF fill = 0, text = 0;
            const bool read = usable && VisualStyles().GetThemeColor(env.Handles[vsToolbar], 0, 0, 3802, &fill) == S_OK;
            const bool readText = usable && VisualStyles().GetThemeColor(env.Handles[vsToolbar], 0, 0, 3803, &text) == S_OK;
            EXPECT_EQ(env.ToolbarFillColor, read ? static_cast<TColor>(fill) : clBtnFace);
            EXPECT_EQ(env.ToolbarTextColor, readText ? static_cast<TColor>(text) : clBtnText);

            auto painted = TabBody(plain);
            auto expected = FilledBitmap(30, 20, clWhite);
            const RECT body{2, 2, 28, 18};
            if (usable)
                VisualStyles().DrawThemeBackground(env.Handles[vsTab], expected->Canvas()->Handle(), 1, 1, &body, nullptr);
            else
                FillRectColor(expected->Canvas()->Handle(), body, 0x3366CC);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(painted->Pixel(x, y), expected->Pixel(x, y)) << x << "," << y;
        }
        if (c.ThrowAt) {
            // Closed again as soon as an open failed, and the library let go.
            EXPECT_GT(Counting.Opened, 0);
            EXPECT_EQ(Counting.Closed, Counting.Opened);
            EXPECT_FALSE(VisualStylesLoaded());
        }
        if (real) {
            EXPECT_GT(Counting.Opened, 0);
        }
        StopThemedLayer();
        EXPECT_EQ(Counting.Closed, Counting.Opened);
        EXPECT_FALSE(VisualStylesLoaded());
        EXPECT_EQ(BoundEntries(), 0);
    }
    SetVisualStylesLibraryName("uxtheme.dll");
    SetVisualStylesBindHook(nullptr);
}

} // namespace
