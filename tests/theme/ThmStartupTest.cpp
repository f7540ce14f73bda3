#include "ui/theme/Thm.h"
#include "ui/theme/ThmDefaultTheme.h"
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
        EXPECT_EQ(FindThemeIndex("Kept"), 1); // after the built-in theme
        StopThemedLayer();
        EXPECT_EQ(ThemedLayerStarts(), 0);
        EXPECT_EQ(ThemeManager, nullptr);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(ThemeRegistrationCount(), 0);
        EXPECT_FALSE(VisualStylesLoaded());
        EXPECT_FALSE(GradientFillBound());
        EXPECT_EQ(SmallWorkBitmap(), nullptr);
        EXPECT_EQ(Nexus, nullptr);
        EXPECT_EQ(DefaultThemeCaptionFont(), nullptr);
        EXPECT_EQ(harness::GdiObjectCount(), objects);
        StopThemedLayer(); // one too many does nothing
        EXPECT_EQ(ThemedLayerStarts(), 0);
    }
}

// The start-up leaves the built-in theme active through the nexus, made once and held once; the
// stop takes it, the nexus, the registration and the caption font away, round after round.
TEST(ThmStartup, DefaultThemeIsActiveWithOneReferenceAndGoesWithTheLayer)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartThemedLayer();
        ASSERT_NE(Nexus, nullptr);
        TThmTheme* active = Nexus->ActiveTheme();
        ASSERT_NE(active, nullptr);
        EXPECT_NE(dynamic_cast<TThmDefaultTheme*>(active), nullptr);
        EXPECT_EQ(active->ClassName(), "TThmDefaultTheme");
        EXPECT_EQ(active->Name(), "Default");
        ASSERT_EQ(ThemeRegistrationCount(), 1);
        EXPECT_EQ(ThemeRegistration(0).Name, "Default");
        EXPECT_EQ(ThemeRegistration(0).Instance, active);
        EXPECT_EQ(ThemeRegistration(0).RefCount, 1);
        // Listening: the theme, made as the nexus acquired it, the nexus, then the skin's nexus.
        EXPECT_EQ(ThemeManager->ListenerCount(), 3);
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = 340;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
            LOGFONTA font{};
            ASSERT_NE(DefaultThemeCaptionFont(), nullptr);
            ASSERT_EQ(GetObjectA(DefaultThemeCaptionFont(), sizeof font, &font), static_cast<int>(sizeof font));
            EXPECT_STREQ(font.lfFaceName, metrics.lfSmCaptionFont.lfFaceName);
            EXPECT_EQ(font.lfHeight, metrics.lfSmCaptionFont.lfHeight);
        }
        StopThemedLayer();
        EXPECT_EQ(Nexus, nullptr);
        EXPECT_EQ(ThemeManager, nullptr);
        EXPECT_EQ(ThemeRegistrationCount(), 0);
        EXPECT_EQ(DefaultThemeCaptionFont(), nullptr);
    }
}

} // namespace
