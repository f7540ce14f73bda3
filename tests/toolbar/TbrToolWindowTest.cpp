// The tool window: its first size, client-area sizing docked and plain, sizes for a dock with
// FullSize and Stretch, and the stored client size with its limits.
#include "DockFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tool_window_test {

using dock_fixtures::TDockForm;

// Stored values as text, as a settings file holds them.
class TMemoryStore : public TTbrPositionReader, public TTbrPositionWriter
{
public:
    // Public so that a test can plant raw text, malformed numbers included, and compare the whole
    // map afterwards.
    std::map<std::string, std::string> Values;
    int ReadInteger(const std::string& Name, int Default) override
    {
        auto it = Values.find(Name);
        if (it == Values.end())
            return Default;
        // std::stoi throws on text with no leading number ("abc" or "") and on a value beyond int;
        // both exceptions derive from std::exception, so the caller gets Default.
        try {
            size_t used = 0;
            int v = std::stoi(it->second, &used);
            // stoi stops at the first character that is no digit, so "12x" gives v = 12 with used
            // = 2 against a size of 3, and Default is returned.
            return used == it->second.size() ? v : Default;
        } catch (const std::exception&) {
            return Default;
        }
    }
    void WriteInteger(const std::string& Name, int Value) override { Values[Name] = std::to_string(Value); }
};

TEST(TbrToolWindow, SizesPlainAndDocked)
{
    std::unique_ptr<TTbrToolWindow> fresh = std::make_unique<TTbrToolWindow>(nullptr);
    EXPECT_EQ(fresh->Width(), 32);
    EXPECT_EQ(fresh->Height(), 32);
    EXPECT_EQ(fresh->MinClientWidth(), 32);
    // A maximum of 0 is no limit: the width of 100 set below is not cut.
    EXPECT_EQ(fresh->MaxClientWidth(), 0);
    fresh->SetClientAreaWidth(100);
    EXPECT_EQ(fresh->Width(), 100) << "without a parent: the bounds";
    EXPECT_EQ(fresh->ClientAreaHeight(), 32);

    TDockForm f(dpTop, 500, 200);
    f.Dock->SetAllowDrag(false); // a frame of 2 on every side
    auto* tool = new TTbrToolWindow(f.Form.get());
    tool->SetParent(f.Dock);
    // The frame adds 2 + 2 to each dimension, so the client height of 40 makes the window 44 high,
    // and the later width of 438 makes it 442 wide.
    tool->SetClientAreaSize(100, 40);
    tool->SetClientAreaWidth(438);
    EXPECT_EQ(tool->Width(), 442);
    EXPECT_EQ(tool->ClientAreaWidth(), 438);
    EXPECT_EQ(tool->ClientAreaHeight(), 40);
    EXPECT_EQ(tool->Height(), 44);
    // Setting one dimension must keep the other, so the width is read again. The dock follows the
    // tool's outer height, 50 + 4 = 54.
    tool->SetClientAreaHeight(50);
    EXPECT_EQ(tool->ClientAreaWidth(), 438);
    EXPECT_EQ(f.Dock->Height(), 54);
}

TEST(TbrToolWindow, SizesForADockWithFullSizeAndStretch)
{
    struct Case
    {
        const char* Name;
        TTbrDockPosition Position;
        bool Full, Stretch;
        // The expected outer size, frame included. Across the dock it is the client size plus 4,
        // along it the client size plus 10 or the dock's whole 300.
        int Width, Height;
    };
    // Docks 300 long (the form's client is 300 x 300); a frame of 10 along, 4 across.
    const Case cases[] = {
        {"plain", dpTop, false, false, 60 + 10, 30 + 4},
        {"FullSize across the top", dpTop, true, false, 300, 34},
        {"Stretch alone runs to the end", dpTop, false, true, 300, 34},
        {"FullSize down the left", dpLeft, true, false, 64, 300},
        {"plain on the left", dpLeft, false, false, 64, 30 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDockForm f(c.Position, 300, 300);
        auto* tool = new TTbrToolWindow(f.Form.get());
        tool->SetParent(f.Dock);
        // The client size comes first, so that FullSize and Stretch have a known 60 x 30 to
        // override. On the left the axes swap: FullSize gives 60 + 4 = 64 across and 300 down.
        tool->SetClientAreaSize(60, 30);
        tool->SetFullSize(c.Full);
        tool->SetStretch(c.Stretch);
        EXPECT_EQ(tool->Width(), c.Width);
        EXPECT_EQ(tool->Height(), c.Height);
        SIZE base{};
        // The base size is the client part without the frame, and can differ from the size the
        // window ends up with: with Stretch it stays at the minimum of 32 although the window is
        // 300 wide.
        tool->BaseSizeOf(base);
        if (c.Stretch)
            EXPECT_EQ(base.cx, 32) << "the minimum along";
        if (c.Full && c.Position == dpTop)
            EXPECT_EQ(base.cx, 300 - 10);
    }
}

TEST(TbrToolWindow, StoredClientSizeWithinItsLimits)
{
    TDockForm f;
    auto* written = new TTbrToolWindow(f.Form.get());
    written->SetParent(f.Form.get());
    written->SetClientAreaSize(120, 80);
    TMemoryStore store;
    written->WritePositionData(store);
    // Comparing the whole map also fails on an extra key, not just on a wrong value.
    EXPECT_EQ(store.Values, (std::map<std::string, std::string>{{"ClientWidth", "120"}, {"ClientHeight", "80"}}));

    struct Case
    {
        const char* Width;
        const char* Height;
        bool Resizable;
        int ExpectedW, ExpectedH;
    };
    // Limits 40..600 by 40..400; the window starts at 100 x 90.
    const Case cases[] = {
        {"120", "80", true, 120, 80},
        {"120", "80", false, 100, 90},          // not resizable: nothing restored
        {"-50", "-50", true, 40, 40},           // below the minimum
        {"1000000", "1000000", true, 600, 400}, // beyond the maximum
        {"abc", "", true, 100, 90},             // not numbers: the size stays
        {nullptr, nullptr, true, 100, 90},      // nothing stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width ? c.Width : "(none)");
        auto* tool = new TTbrToolWindow(f.Form.get());
        tool->SetParent(f.Form.get());
        tool->SetMinClientWidth(40);
        tool->SetMinClientHeight(40);
        tool->SetMaxClientWidth(600);
        tool->SetMaxClientHeight(400);
        // A start size inside the limits and unlike the restored sizes, so a row that expects 100
        // x 90 shows that the stored values were left unused.
        tool->SetClientAreaSize(100, 90);
        tool->SetResizable(c.Resizable);
        TMemoryStore read;
        // A null Width leaves the store empty, so ReadInteger returns its Default. Height is not
        // tested: a row with a Width must give a Height too, since a std::string cannot be
        // assigned from null.
        if (c.Width) {
            read.Values["ClientWidth"] = c.Width;
            read.Values["ClientHeight"] = c.Height;
        }
        tool->ReadPositionData(read);
        EXPECT_EQ(tool->ClientAreaWidth(), c.ExpectedW);
        EXPECT_EQ(tool->ClientAreaHeight(), c.ExpectedH);
        EXPECT_EQ(tool->BarWidth(), c.ExpectedW);
        // The form outlives the loop, so each row removes its window before the next one is made.
        delete tool;
    }
}

} // namespace tool_window_test
