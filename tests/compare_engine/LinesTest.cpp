// Line views of a file, line identities and the throttled pump.
#include "compare/engine/HashUnit.h"
#include "compare/engine/LineIdentities.h"
#include "compare/engine/Pump.h"
#include "compare/engine/TextLines.h"

#include "framework/Classes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct SplitCase
{
    // Also becomes the test's name suffix, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // A std::string rather than a char pointer, so that a text can carry a NUL in its middle.
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class TextLinesSplit : public testing::TestWithParam<SplitCase> {};

} // namespace

TEST_P(TextLinesSplit, SplitsAsTheStringLists)
{
    const SplitCase& c = GetParam();
    TTextLines lines;
    lines.SetText(c.text);
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i)
        got.push_back(lines.Strings(i));
    EXPECT_EQ(got, c.lines);
    // The same text through a string list gives the same lines.
    TStringList list;
    // The string list serves as a second reference beside the table, so a change to the splitting
    // of only one of the two classes fails here.
    list.SetText(c.text);
    std::vector<std::string> expected;
    for (int i = 0; i < list.Count(); ++i)
        expected.push_back(list.Strings(i));
    EXPECT_EQ(got, expected);
}

// CR, LF and CR LF each end one line. In "a\r\r\nb" the first CR ends "a" and the CR LF after it
// ends an empty line, which gives three lines. The NUL case passes its length, 7, because
// construction from the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Breaks, TextLinesSplit,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"NoBreak", "abc", {"abc"}},
                    SplitCase{"FinalBreakAddsNoLine", "a\r\nb\r\n", {"a", "b"}},
                    SplitCase{"MixedBreaks", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                    SplitCase{"EmptyLines", "\r\n\r\nx\n\n", {"", "", "x", ""}},
                    SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                    SplitCase{"NulEndsTheText", std::string("a\nb\0c\nd", 7), {"a", "b"}},
                    SplitCase{"DoubleByteText", "\x83\x41\r\n\x95\x5C", {"\x83\x41", "\x95\x5C"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(TextLines, LoadsAFileWhole)
{
    char dir[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
    char name[MAX_PATH];
    // With 0 as the unique number, the call also creates the file, so the name is reserved until
    // the stream below overwrites it.
    ASSERT_NE(GetTempFileNameA(dir, "tl", 0, name), 0u);
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    {
        // The inner block destroys the stream, and so closes the file, before it is loaded. The
        // text is 53890 bytes long.
        TFileStream out(name, fmCreate);
        out.WriteBuffer(text.data(), text.size());
    }
    TTextLines lines;
    lines.LoadFromFile(name);
    // Deleted before the first assertion that could leave the test, so a failure leaves no file
    // behind. The lines must stay readable without the file, and the last load must throw because
    // it is gone.
    DeleteFileA(name);
    ASSERT_EQ(lines.Count(), 5000);
    EXPECT_EQ(lines.Line(0), "line 0");
    EXPECT_EQ(lines.Line(4999), "line 4999");
    EXPECT_THROW(lines.LoadFromFile(name), Exception);
}

TEST(LineIdentities, EqualExactlyWhenTheComparedTextsAre)
{
    // Two lines with the same CRC are still different lines.
    const std::string a = "COLUMN_29685295", b = "COLUMN_32060020";
    // Without this collision the test would not show that identities compare texts and not just
    // hashes.
    ASSERT_EQ(Crc32(a.data(), 15), Crc32(b.data(), 15));
    TLineIdentities ids(false, false);
    const uint32_t ia = ids.Identify(a), ib = ids.Identify(b);
    EXPECT_NE(ia, ib);
    // A copy at another address gets the same number, so content decides and not the pointer.
    EXPECT_EQ(ids.Identify(std::string(b)), ib);
    EXPECT_EQ(ids.Identify(a), ia);
    EXPECT_EQ(ids.DistinctCount(), 2);

    struct Case
    {
        bool ignoreCase, ignoreBlanks;
        const char *x, *y;
        bool same;
    };
    // The last literal is split because the hex escape would otherwise take in the "b" as a
    // further digit.
    const Case cases[] = {
        {false, false, "a b", "ab", false}, {false, true, "a b", "ab", true},
        {false, true, "A b", "ab", false},  {true, false, "A b", "a b", true},
        {true, true, " A\tb ", "ab", true}, {true, true, "a\x81\x40" "b", "ab", false},
    };
    for (const Case& c : cases) {
        // Numbers are compared only within one table, and the options are fixed at construction,
        // so each case gets its own.
        TLineIdentities t(c.ignoreCase, c.ignoreBlanks);
        // Built from temporaries: with options the table keeps its own normalised texts.
        const uint32_t x = t.Identify(std::string(c.x));
        const uint32_t y = t.Identify(std::string(c.y));
        EXPECT_EQ(x == y, c.same) << c.x << " / " << c.y << " case " << c.ignoreCase << " blanks " << c.ignoreBlanks;
        // The identity agrees with the line hash of the same options.
        EXPECT_EQ(LineHash(c.x, c.ignoreCase, c.ignoreBlanks) == LineHash(c.y, c.ignoreCase, c.ignoreBlanks),
                  c.same);
    }
}

TEST(LineIdentities, ManyDistinctLinesKeepTheirNumbers)
{
    // Filled completely before the first Identify, so no string moves while the table is in use.
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back("row " + std::to_string(i % 7000));
    TLineIdentities ids(false, false);
    std::vector<uint32_t> got;
    for (const std::string& s : lines)
        got.push_back(ids.Identify(s));
    EXPECT_EQ(ids.DistinctCount(), 7000);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(got[i], got[i % 7000]) << i;
}

TEST(PumpThrottle, RunsAtMostOncePerInterval)
{
    uint32_t clock = 100;
    int runs = 0;
    // The clock is captured by reference, so the test moves time by assigning to it, without
    // waiting.
    TPumpThrottle pump([&] { ++runs; }, 5, [&] { return clock; });
    pump(); // the first call always runs
    EXPECT_EQ(runs, 1);
    clock += 4;
    pump();
    pump();
    EXPECT_EQ(runs, 1);
    clock += 1; // 5 ms after the last run
    pump();
    EXPECT_EQ(runs, 2);
    clock += 1000;
    pump();
    EXPECT_EQ(runs, 3);
    // The tick count wraps around.
    clock = 0xFFFFFFFEu;
    pump();
    EXPECT_EQ(runs, 4);
    // Unsigned subtraction gives 3 - 0xFFFFFFFE = 5, exactly the interval, although the new tick
    // is the smaller number.
    clock = 3;
    pump();
    EXPECT_EQ(runs, 5);
    // Seven calls were made; the two at 4 ms after the first run are not counted.
    EXPECT_EQ(pump.Runs(), 5);
}
