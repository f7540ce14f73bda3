#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"

#include "ThemeFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// Starts are counted; the last stop leaves nothing registered, loaded or open, and the layer
// starts again in the same process.
TEST(ThmStartup, CountedStartStopAndStartAgain)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    StartThemedLayer(); // the first start of the process makes what stays (window class, stock objects)
    StopThemedLayer();
    const int objects = harness::GdiObjectCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartThemedLayer();
        StartThemedLayer();
        ASSERT_NE(ThemeManager, nullptr);
        HWND window = ThemeManager->Handle();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(GradientFillBound());
        EXPECT_NE(SmallWorkBitmap(), nullptr);
        RegisterThemeClass("Kept", ThemeClassOf<TThmTheme>());
        TThmTheme* held = AcquireTheme("Kept");
        EXPECT_NE(held, nullptr);
        StopThemedLayer(); // one start is still counted
        EXPECT_EQ(ThemedLayerStarts(), 1);
        EXPECT_NE(ThemeManager, nullptr);
        EXPECT_EQ(FindThemeIndex("Kept"), 0);
        StopThemedLayer();
        EXPECT_EQ(ThemedLayerStarts(), 0);
        EXPECT_EQ(ThemeManager, nullptr);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(ThemeRegistrationCount(), 0);
        EXPECT_FALSE(VisualStylesLoaded());
        EXPECT_FALSE(GradientFillBound());
        EXPECT_EQ(SmallWorkBitmap(), nullptr);
        EXPECT_EQ(harness::GdiObjectCount(), objects);
        StopThemedLayer(); // one too many does nothing
        EXPECT_EQ(ThemedLayerStarts(), 0);
    }
}

} // namespace
