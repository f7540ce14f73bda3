// The control libraries started in-process as both programs start them (TControlLibraries),
// and stopped again: what must hold while they run and what must be gone after, twice in
// one process.
#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "ui/ControlLibraries.h"
#include "ui/theme/SkItem.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUxThemes.h"

#include "unicode/UnicodeTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace programstart {

// The theme handles opened through the wrapped entries and not closed yet; 0 is the layer's
// binding, 1 the skin's.
struct THandleLog
{
    // A multiset, because the same handle value can be opened more than once and each opening
    // needs its own close.
    std::multiset<HTHEME> Open;
    int Opened = 0;
    int UnknownClosed = 0; // closed without having been opened through a wrapper
} Log;
// The real functions, indexed by the Which of the wrapper that stands in front of them.
decltype(&::OpenThemeData) RealOpen[2] = {};
decltype(&::CloseThemeData) RealClose[2] = {};

// The signature is fixed by the system and has no room for an index, so a template argument tells
// the two bindings apart.
template <int Which>
HTHEME WINAPI LoggedOpen(HWND Wnd, LPCWSTR ClassList)
{
    HTHEME h = RealOpen[Which](Wnd, ClassList);
    // A failed open returns null and leaves nothing to close, so it is not counted.
    if (h) {
        ++Log.Opened;
        Log.Open.insert(h);
    }
    return h;
}

template <int Which>
HRESULT WINAPI LoggedClose(HTHEME Theme)
{
    // Erasing through the iterator removes one entry; erasing by value would drop every equal
    // handle at once.
    auto it = Log.Open.find(Theme);
    if (it != Log.Open.end())
        Log.Open.erase(it);
    else
        ++Log.UnknownClosed;
    return RealClose[Which](Theme);
}

// Puts the wrappers in front of the bound entries. An entry that is null stays null, so callers
// still see it as missing.
template <int Which>
void WrapEntries(decltype(&::OpenThemeData)& Open, decltype(&::CloseThemeData)& Close)
{
    RealOpen[Which] = std::exchange(Open, Open ? LoggedOpen<Which> : nullptr);
    RealClose[Which] = std::exchange(Close, Close ? LoggedClose<Which> : nullptr);
}

TEST(ProgramStart, StartsInProcessAndStopsWithoutTrace)
{
    const HINSTANCE module = GetModuleHandleA(nullptr);
    TBitmap strip;
    ASSERT_TRUE(strip.LoadFromResourceName(module, "SKGLYPHS"));
    TUnicodeEdit edit;
    const std::string ofs = ControlOfsAtomName();
    // Other code in the process may hold this atom already, so the stop is checked against the
    // state found here and not against absence.
    const bool controlAtomBefore = GlobalFindAtomA(ControlPropName) != 0;
    const int hooksBefore = Application->HookCount();
    // Both hooks are set before the libraries start, because the handles to be logged are opened
    // during the start.
    SetVisualStylesBindHook([] {
        TVisualStylesEntries& e = VisualStyles();
        WrapEntries<0>(e.OpenThemeData, e.CloseThemeData);
    });
    SetSkinThemeBindHook([](TSpThemeNexus& Nexus) { WrapEntries<1>(Nexus.OpenThemeData, Nexus.CloseThemeData); });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Log = {};
        // The optional lets the test choose the moment of the start (emplace) and of the stop
        // (reset) within one round.
        std::optional<TControlLibraries> libraries;
        libraries.emplace();
        ASSERT_EQ(ThemedLayerStarts(), 1);
        ASSERT_NE(ActiveTheme(), nullptr);
        EXPECT_EQ(ActiveTheme()->Name(), "Default");
        ASSERT_NE(ThemeManager, nullptr);
        EXPECT_TRUE(IsWindow(ThemeManager->Handle()));
        EXPECT_GT(Application->HookCount(), hooksBefore);
        EXPECT_NE(GlobalFindAtomA(ofs.c_str()), 0);
        edit.Clear();
        // The character is kept only while the libraries run; after the stop the same typing gives
        // "?".
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"\uD55C");
        EXPECT_EQ(ScreenCursors(crSkMove), LoadCursorA(module, "CZMOVE"));
        EXPECT_EQ(ScreenCursors(crSkCancel), LoadCursorA(module, "CZCANCEL"));
        EXPECT_NE(ScreenCursors(crSkMove), CursorHandle(crDefault));
        EXPECT_NE(ScreenCursors(crSkCancel), CursorHandle(crDefault));
        ASSERT_NE(SkGlyphImages, nullptr);
        // Each glyph is 16 pixels wide, so a strip of 160 pixels would give 10 images.
        EXPECT_EQ(SkGlyphImages->Count(), strip.Width() / 16);
        for (int i = 0; i < skThemeClassCount; ++i)
            EXPECT_NE(SkThemeHandles[i], nullptr) << i; // Wine's own theme is on
        EXPECT_GE(Log.Opened, skThemeClassCount);

        libraries.reset();
        EXPECT_EQ(ThemedLayerStarts(), 0);
        EXPECT_EQ(ActiveTheme(), nullptr);
        EXPECT_EQ(ThemeManager, nullptr);
        edit.Clear();
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"?");
        EXPECT_EQ(GlobalFindAtomA(ofs.c_str()), 0);
        EXPECT_EQ(GlobalFindAtomA(ControlPropName) != 0, controlAtomBefore);
        EXPECT_TRUE(Log.Open.empty()) << Log.Open.size() << " of " << Log.Opened << " handles left open";
        EXPECT_EQ(Log.UnknownClosed, 0);
        EXPECT_EQ(Application->HookCount(), hooksBefore);
    }
    // The hooks outlast this test unless cleared, and later starts would go on writing to the log.
    SetVisualStylesBindHook(nullptr);
    SetSkinThemeBindHook(nullptr);
}

} // namespace programstart
