// The skin options, the skin's visual-style handles with every kind of library, and what the
// layer's start leaves: the drag cursors, the glyph strip and the handles.
#include "ui/theme/SkItem.h"

#include "framework/Controls.h"
#include "framework/ImgList.h"
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmUxThemes.h"

#include "ThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace skitem {

// ---- Options ------------------------------------------------------------------------------

TEST(SkSkinOptions, FiveCategoriesWithTheirDefaults)
{
    TSkSkinOptions options;
    std::vector<std::string> names;
    for (const TPropInfo& p : options.PublishedProperties()) {
        names.push_back(p.Name);
        EXPECT_EQ(p.Kind, tkClass) << p.Name;
        EXPECT_FALSE(p.SetObj) << p.Name << " is read-only";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Dock", "Gutter", "Popup", "Toolbar", "ToolbarButton"}));
    const std::vector<TSkSkinOptionCategory*> categories = {options.Dock(), options.Gutter(), options.Popup(),
                                                            options.Toolbar(), options.ToolbarButton()};
    for (size_t i = 0; i < categories.size(); ++i) {
        SCOPED_TRACE(names[i]);
        TSkSkinOptionCategory* category = categories[i];
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(options.PublishedProperties()[i].GetObj(&options), category);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(categories[j], category);
        EXPECT_EQ(category->SkinType(), 0);
        EXPECT_EQ(category->Color1(), clNone);
        EXPECT_EQ(category->Color2(), clNone);
        EXPECT_EQ(category->Color3(), clNone);
        EXPECT_EQ(category->FrameColor(), clNone);
        EXPECT_EQ(category->Image(), nullptr);
    }
    // A category's own properties, by name, with the values they start with.
    TSkSkinOptionCategory* dock = options.Dock();
    dock->SetSkinType(2);
    dock->SetColor1(clRed);
    dock->SetFrameColor(clBlack);
    std::vector<std::string> own;
    for (const TPropInfo& p : dock->PublishedProperties())
        own.push_back(p.Name);
    EXPECT_EQ(own, (std::vector<std::string>{"SkinType", "Color1", "Color2", "Color3", "FrameColor", "Image"}));
    EXPECT_EQ(FindPropInfo(dock, "SkinType")->GetOrd(dock), 2);
    EXPECT_EQ(FindPropInfo(dock, "Color1")->GetOrd(dock), clRed);
    EXPECT_EQ(FindPropInfo(dock, "Color2")->GetOrd(dock), clNone);
    EXPECT_EQ(FindPropInfo(dock, "FrameColor")->GetOrd(dock), clBlack);
    EXPECT_EQ(*FindPropInfo(dock, "Color3")->OrdDefault, clNone);
    EXPECT_EQ(*FindPropInfo(dock, "SkinType")->OrdDefault, 0);
}

// The image is the category's own copy, freed with it (freed blocks are poisoned, and the
// GDI objects counted); setting none frees it.
TEST(SkSkinOptions, ImageIsTheCategorysOwnCopyFreedWithIt)
{
    TBitmap picture(4, 3);
    picture.Canvas()->Brush()->SetColor(0x336699);
    picture.Canvas()->FillRect(RECT{0, 0, 4, 3});
    picture.Canvas()->SetPixel(3, 2, clRed);
    const int objects = harness::GdiObjectCount();
    auto* options = new TSkSkinOptions();
    TSkSkinOptionCategory* popup = options->Popup();
    popup->SetImage(&picture);
    ASSERT_NE(popup->Image(), nullptr);
    EXPECT_NE(popup->Image(), &picture);
    EXPECT_EQ(FindPropInfo(popup, "Image")->GetObj(popup), popup->Image());
    ASSERT_EQ(popup->Image()->Width(), 4);
    ASSERT_EQ(popup->Image()->Height(), 3);
    EXPECT_EQ(popup->Image()->Pixel(0, 0), 0x336699);
    EXPECT_EQ(popup->Image()->Pixel(3, 2), clRed);
    picture.Canvas()->SetPixel(0, 0, clBlack); // the copy keeps its pixels
    EXPECT_EQ(popup->Image()->Pixel(0, 0), 0x336699);
    EXPECT_GT(harness::GdiObjectCount(), objects);
    popup->SetImage(nullptr);
    EXPECT_EQ(popup->Image(), nullptr);
    EXPECT_EQ(harness::GdiObjectCount(), objects);
    popup->SetImage(&picture);
    options->Toolbar()->SetImage(&picture);
    delete options;
    EXPECT_EQ(harness::GdiObjectCount(), objects);
}

// ---- Theme handles ------------------------------------------------------------------------

// What the nexus calls through its entries: wrappers installed from the bind hook count the
// calls and pass them on (CallThrough) or answer no handle themselves.
struct TSkCalls
{
    decltype(&::OpenThemeData) Open = nullptr;
    decltype(&::CloseThemeData) Close = nullptr;
    bool CallThrough = true;
    int OpenCalls = 0;
    std::vector<HTHEME> Opened; // the handles answered, in order
    std::vector<HTHEME> Closed;
} Calls;

HTHEME WINAPI SkCountedOpen(HWND Wnd, LPCWSTR ClassList)
{
    ++Calls.OpenCalls;
    HTHEME h = Calls.CallThrough ? Calls.Open(Wnd, ClassList) : nullptr;
    if (h)
        Calls.Opened.push_back(h);
    return h;
}

HRESULT WINAPI SkCountedClose(HTHEME Theme)
{
    Calls.Closed.push_back(Theme);
    return Calls.CallThrough ? Calls.Close(Theme) : S_OK;
}

// Wraps the entries the library has; DropOpen takes OpenThemeData away first, as a library
// without it would have.
void WrapSkEntries(TSpThemeNexus& Nexus, bool DropOpen)
{
    if (DropOpen)
        Nexus.OpenThemeData = nullptr;
    Calls.Open = std::exchange(Nexus.OpenThemeData, Nexus.OpenThemeData ? SkCountedOpen : nullptr);
    Calls.Close = std::exchange(Nexus.CloseThemeData, Nexus.CloseThemeData ? SkCountedClose : nullptr);
}

std::array<HTHEME, skThemeClassCount> SkHandles()
{
    std::array<HTHEME, skThemeClassCount> h{};
    std::copy(std::begin(SkThemeHandles), std::end(SkThemeHandles), h.begin());
    return h;
}

const std::array<HTHEME, skThemeClassCount> kNoHandles{};

// The layer started without the start-up's listeners; the library name and the hook put back.
class SkThemeNexusTest : public ThemedLayer
{
protected:
    void SetUp() override
    {
        ThemedLayer::SetUp();
        RemoveStartupListeners();
        Calls = {};
    }
    void TearDown() override
    {
        SetVisualStylesLibraryName("uxtheme.dll");
        SetSkinThemeBindHook(nullptr);
        ThemedLayer::TearDown();
    }
    void Notify(WPARAM Code) { ThemeManager->BroadcastMessage(WM_THEMENOTIFY, Code, 0); }
};

// A library that is missing or lacks an entry: no handle, no call, whatever the notification;
// a library lacking one entry is still loaded by the nexus, and let go with it.
TEST_F(SkThemeNexusTest, WithoutALibraryOrWithoutAnEntryNoHandlesAndNoCalls)
{
    struct Case
    {
        const char* What;
        std::string Library;
        bool DropOpen;
        bool Loaded;
        bool OpenBound, CloseBound;
    } cases[] = {
        {"no library", "nouxtheme.dll", false, false, false, false},
        // Its OpenThemeData would abort: only the wrapper may answer.
        {"no CloseThemeData", PartialVisualStylesLibrary(), false, true, true, false},
        {"no OpenThemeData", "uxtheme.dll", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Calls = {};
        Calls.CallThrough = false;
        SetVisualStylesLibraryName(c.Library);
        SetSkinThemeBindHook([&](TSpThemeNexus& Nexus) { WrapSkEntries(Nexus, c.DropOpen); });
        auto* nexus = new TSpThemeNexus();
        EXPECT_EQ(nexus->Module() != nullptr, c.Loaded);
        EXPECT_EQ(nexus->OpenThemeData != nullptr, c.OpenBound);
        EXPECT_EQ(nexus->CloseThemeData != nullptr, c.CloseBound);
        EXPECT_EQ(ThemeManager->ListenerCount(), 1);
        EXPECT_EQ(SkHandles(), kNoHandles);
        for (WPARAM code : {tcBeforeChange, tcAfterChange, tcAfterChange}) {
            Notify(code);
            EXPECT_EQ(SkHandles(), kNoHandles) << code;
        }
        SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
        EXPECT_EQ(SkHandles(), kNoHandles);
        delete nexus;
        EXPECT_EQ(ThemeManager->ListenerCount(), 0);
        EXPECT_EQ(Calls.OpenCalls, 0);
        EXPECT_TRUE(Calls.Closed.empty());
    }
    EXPECT_EQ(GetModuleHandleA("uxthemepartial.dll"), nullptr);
}

// The system's library: three handles on the application's window; code 1 closes them, code 3
// opens three again, other codes do nothing; the nexus closes what it holds when it goes.
TEST_F(SkThemeNexusTest, CodesOneThenThreeReopenTheHandlesAndCloseTheOldOnes)
{
    SetSkinThemeBindHook([](TSpThemeNexus& Nexus) { WrapSkEntries(Nexus, false); });
    auto* nexus = new TSpThemeNexus();
    ASSERT_NE(nexus->Module(), nullptr);
    ASSERT_EQ(Calls.OpenCalls, 3);
    const auto first = SkHandles();
    for (int i = 0; i < skThemeClassCount; ++i)
        EXPECT_NE(first[i], nullptr) << i; // Wine's own theme is on
    for (WPARAM code : {0, tcThemeUpdate, tcAppActivated, tcAppDeactivated, 6}) {
        Notify(code);
        EXPECT_EQ(SkHandles(), first) << code;
    }
    EXPECT_EQ(Calls.OpenCalls, 3);
    EXPECT_TRUE(Calls.Closed.empty());

    Notify(tcBeforeChange);
    EXPECT_EQ(SkHandles(), kNoHandles);
    EXPECT_EQ(Calls.Closed, std::vector<HTHEME>(first.begin(), first.end()));
    Notify(tcBeforeChange); // closed already: nothing to close
    EXPECT_EQ(Calls.Closed.size(), 3u);
    Notify(tcAfterChange);
    EXPECT_EQ(Calls.OpenCalls, 6);
    const auto second = SkHandles();
    EXPECT_EQ(std::vector<HTHEME>(second.begin(), second.end()),
              std::vector<HTHEME>(Calls.Opened.begin() + 3, Calls.Opened.end()));

    // A system change runs both.
    SendMessageA(ThemeManager->Handle(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(Calls.OpenCalls, 9);
    EXPECT_EQ(std::vector<HTHEME>(Calls.Closed.begin() + 3, Calls.Closed.end()),
              std::vector<HTHEME>(second.begin(), second.end()));

    delete nexus;
    EXPECT_EQ(SkHandles(), kNoHandles);
    EXPECT_EQ(ThemeManager->ListenerCount(), 0);
    std::vector<HTHEME> opened = Calls.Opened, closed = Calls.Closed;
    std::sort(opened.begin(), opened.end());
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, opened);
}

// ---- Start and stop -------------------------------------------------------------------------

// The layer's start: the module's cursors as 101 and 102, one glyph per 16 pixels of the
// module's strip with clFuchsia transparent, the three handles; its stop frees the objects and
// leaves the cursors; the same again on a second start.
TEST(SkItemStart, CursorsGlyphsAndHandlesOfTheModule)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    const HINSTANCE module = GetModuleHandleA(nullptr);
    const HCURSOR move = LoadCursorA(module, "CZMOVE");
    const HCURSOR cancel = LoadCursorA(module, "CZCANCEL");
    ASSERT_NE(move, nullptr);
    ASSERT_NE(cancel, nullptr);
    TBitmap strip;
    ASSERT_TRUE(strip.LoadFromResourceName(module, "SKGLYPHS"));
    ASSERT_EQ(strip.Height(), 16);
    ASSERT_EQ(strip.Width() % 16, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartThemedLayer();
        EXPECT_EQ(ScreenCursors(crSkMove), move);
        EXPECT_EQ(ScreenCursors(crSkCancel), cancel);
        EXPECT_NE(move, CursorHandle(crDefault));
        EXPECT_NE(cancel, CursorHandle(crDefault));
        EXPECT_NE(move, cancel);
        EXPECT_EQ(SkHandCursor, LoadCursorA(nullptr, IDC_HAND));
        ASSERT_NE(SkWorkBitmap, nullptr);
        ASSERT_NE(SkinOptions, nullptr);
        EXPECT_EQ(SkinOptions->ToolbarButton()->FrameColor(), clNone);
        ASSERT_NE(SkThemeNexus, nullptr);
        for (int i = 0; i < skThemeClassCount; ++i)
            EXPECT_NE(SkThemeHandles[i], nullptr) << i;

        ASSERT_NE(SkGlyphImages, nullptr);
        ASSERT_EQ(SkGlyphImages->Width(), 16);
        ASSERT_EQ(SkGlyphImages->Count(), strip.Width() / 16);
        int transparent = 0;
        for (int i = 0; i < SkGlyphImages->Count(); ++i)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const TColor pixel = strip.Pixel(i * 16 + x, y);
                    const TColor expected = pixel == clFuchsia ? clNone : pixel;
                    transparent += expected == clNone;
                    ASSERT_EQ(SkGlyphImages->Pixel(i, x, y), expected) << i << ": " << x << "," << y;
                }
        EXPECT_GT(transparent, 0);

        StopThemedLayer();
        EXPECT_EQ(SkWorkBitmap, nullptr);
        EXPECT_EQ(SkThemeNexus, nullptr);
        EXPECT_EQ(SkinOptions, nullptr);
        EXPECT_EQ(SkGlyphImages, nullptr);
        EXPECT_EQ(SkHandles(), kNoHandles);
        EXPECT_EQ(ScreenCursors(crSkMove), move); // the screen keeps them
        EXPECT_EQ(ScreenCursors(crSkCancel), cancel);
    }
}

} // namespace skitem
