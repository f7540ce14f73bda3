// What the theme tests share: a started layer per test, recording listeners and a bitmap
// painted in one colour.
#pragma once

#include "framework/Graphics.h"
#include "ui/theme/SkItem.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Every test starts the layer afresh and stops it, so that nothing one test registers, binds
// or opens reaches the next.
class ThemedLayer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ThemedLayerStarts(), 0);
        StartThemedLayer();
    }
    void TearDown() override
    {
        while (ThemedLayerStarts() > 0)
            StopThemedLayer();
    }
};

// The start-up's listeners leave the manager: the nexus, and with it the default theme, and the
// skin's nexus. The layer's stop then frees nothing of them.
inline void RemoveStartupListeners()
{
    delete std::exchange(Nexus, nullptr);
    delete std::exchange(SkThemeNexus, nullptr);
}

// The test program's folder, with its final backslash.
inline std::string TestExeDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1);
}

// The partial visual-styles library of tests/tools, loaded by its path.
inline std::string PartialVisualStylesLibrary()
{
    return TestExeDir() + "tools\\uxthemepartial.dll";
}

// (listener name, message, code) in the order heard.
struct THeard
{
    std::string Name;
    UINT Msg;
    WPARAM Code;
    bool operator==(const THeard&) const = default;
};
using TLog = std::vector<THeard>;

inline std::ostream& operator<<(std::ostream& Out, const THeard& H)
{
    return Out << H.Name << ":" << H.Msg << "/" << H.Code;
}

// A listener that writes what it hears into a shared log and may act on a code.
class RecordingListener : public TThemeListener
{
public:
    RecordingListener(std::string Name, TLog& Log) : FName(std::move(Name)), FLog(Log) {}
    void Dispatch(TMessage& Message) override
    {
        FLog.push_back({FName, Message.Msg, Message.WParam});
        // A copy: the handler may free this listener.
        if (auto hear = OnHear)
            hear(Message);
    }
    std::function<void(TMessage& Message)> OnHear;

private:
    std::string FName;
    TLog& FLog;
};

// Left, top, right and bottom, for comparing rectangles.
inline std::array<LONG, 4> Edges(const RECT& R)
{
    return {R.left, R.top, R.right, R.bottom};
}

// A bitmap of one colour.
inline std::unique_ptr<TBitmap> FilledBitmap(int Width, int Height, TColor Color)
{
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    TCanvas* c = bitmap->Canvas();
    c->Brush()->SetColor(Color);
    c->FillRect(RECT{0, 0, Width, Height});
    return bitmap;
}

// The pixels of a bitmap as rows of characters, one per pixel, from a legend of colours; a
// colour not in the legend shows as '?'.
inline std::vector<std::string> Picture(const TBitmap& Bitmap,
                                        const std::vector<std::pair<char, TColor>>& Legend)
{
    std::vector<std::string> rows;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        std::string row;
        for (int x = 0; x < Bitmap.Width(); ++x) {
            char c = '?';
            for (const auto& [ch, colour] : Legend)
                if (Bitmap.Pixel(x, y) == (ColorToRGB(colour) & 0xFFFFFF))
                    c = ch;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}
