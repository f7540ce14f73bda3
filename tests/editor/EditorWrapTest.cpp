/*
 * Checks how a line is measured in columns and cut into rows under a set of wrap rules.
 * TEditorWrapOption holds the user's settings and TWrapRules takes them over; ColumnAttributes
 * then gives a line one digit per column, which TEditorAttributeArray walks. WrapLine hands its
 * rows to a callback as start, length and kind, and WrapLineRowCount must give the same number of
 * rows. Fixed tables pin the exact cuts, while seeded random lines check that no byte is lost, no
 * character is split and no row grows too wide.
 */
#include "editor/EditorWrap.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One row as WrapLine reports it, with its bytes copied out of the line so that a table can spell
// them out.
struct Row
{
    std::string Text;
    TRowKind Kind;
    bool operator==(const Row& Other) const { return Text == Other.Text && Kind == Other.Kind; }
};

void PrintTo(const Row& R, std::ostream* Os)
{
    *Os << "{\"" << R.Text << "\" (" << R.Text.size() << " bytes), kind " << int(R.Kind) << "}";
}

std::vector<Row> Wrap(const std::string& Line, const TWrapRules& Rules)
{
    std::vector<Row> rows;
    // Start and Length count bytes from 0. An empty last row starts at the end of the line, where
    // substr still gives an empty string.
    WrapLine(Line, Rules, [&](size_t Start, size_t Length, TRowKind Kind) {
        rows.push_back({Line.substr(Start, Length), Kind});
    });
    return rows;
}

TWrapRules Rules20()
{
    TWrapRules rules;
    rules.WordWrap = true;
    rules.TakeOptions(TEditorWrapOption());
    // Set after TakeOptions, so the width is 20 whatever the options hold; their default is 80. It
    // is also the least that SetWrapByte accepts.
    rules.WrapByte = 20;
    return rules;
}

std::string A(int N)
{
    return std::string(N, 'a');
}

} // namespace

TEST(WrapOption, DefaultsAndClamping)
{
    TEditorWrapOption options;
    EXPECT_FALSE(options.FollowRetMark());
    EXPECT_FALSE(options.FollowPunctuation());
    EXPECT_FALSE(options.Leading());
    EXPECT_FALSE(options.WordBreak());
    EXPECT_EQ(options.WrapByte(), 80);
    EXPECT_EQ(options.FollowStr(), "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ");
    EXPECT_EQ(options.LeadStr(), "（［｛「『([{｢");
    EXPECT_EQ(options.PunctuationStr(), "、。，．,.｡､");
    // Five double-byte characters and four single-byte ones, the half-width bracket among them: 5
    // x 2 + 4 = 14.
    EXPECT_EQ(options.LeadStr().size(), 14u) << "code page 932 bytes";
    // Values outside 20 to 2000 are moved to the nearer end and not refused.
    options.SetWrapByte(5);
    EXPECT_EQ(options.WrapByte(), 20);
    options.SetWrapByte(5000);
    EXPECT_EQ(options.WrapByte(), 2000);
}

TEST(WrapOption, ChangedOnlyOnARealChangeAndOnceForAssign)
{
    TEditorWrapOption options, other;
    int changes = 0;
    options.SetOnChange([&](TObject*) { ++changes; });
    // Setting the value already held must not call the handler, or listeners would wrap the whole
    // text again for nothing.
    options.SetWrapByte(80);
    options.SetLeading(false);
    options.SetLeadStr(options.LeadStr());
    EXPECT_EQ(changes, 0);
    // Stored as 20, which differs from 80, so this counts as a change.
    options.SetWrapByte(10);
    EXPECT_EQ(changes, 1);
    options.SetWrapByte(3);
    EXPECT_EQ(changes, 1) << "3 is clamped to the 20 already stored";
    other.SetFollowRetMark(true);
    other.SetWordBreak(true);
    other.SetWrapByte(33);
    other.SetFollowStr("x");
    // Several settings differ, yet the count rises by one, from 1 to 2: Assign reports when it is
    // done and not per setting.
    options.Assign(&other);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(options.FollowRetMark());
    EXPECT_TRUE(options.WordBreak());
    EXPECT_EQ(options.WrapByte(), 33);
    EXPECT_EQ(options.FollowStr(), "x");
}

TEST(Columns, AttributesOfBytesTabsAndDoubleByteCharacters)
{
    TWrapRules off;
    // The digits tell the columns apart: 1 is a plain byte, 2 a delimiter or the first column of a
    // TAB, 3 the rest of a TAB, 4 and 5 the halves of a double-byte character. In "abc\tx" the TAB
    // fills columns 4 to 8 and gives 23333.
    EXPECT_EQ(ColumnAttributes("ab, あ", off), "1122" "45");
    // A TAB runs to the next stop of 8 with word wrap off.
    EXPECT_EQ(ColumnAttributes("abc\tx", off), "111" "23333" "1");
    // With word wrap on it also stops at the row edge: column 18 of 20 leaves 2.
    TWrapRules on = Rules20();
    EXPECT_EQ(ColumnAttributes(A(18) + "\tx", on), std::string(18, '1') + "23" + "1");
    // A lead byte with nothing after it is one single byte.
    EXPECT_EQ(ColumnAttributes("a\x82", off), "11");
    EXPECT_EQ(DisplayWidth("a\x82", off), 2);
    // Three letters, a TAB up to column 8 and two columns for the last character make 10.
    EXPECT_EQ(DisplayWidth("abc\tあ", off), 10);
    EXPECT_EQ(ExpandTabs("a\tb", off), "a       b");
    EXPECT_EQ(ExpandTabs("\x82", off), "\x82");
    // Built up to WrapByte + 3 columns with word wrap on.
    EXPECT_EQ(ColumnAttributes(A(100), on).size(), 23u);
    // With word wrap off there is no row edge to stop at, so a fixed limit of 32768 columns
    // applies.
    EXPECT_EQ(ColumnAttributes(A(40000), off).size(), 32768u);
}

TEST(Columns, WalkerMovesByColumnsAndBytes)
{
    std::string text = "a\tあb";
    TWrapRules off;
    off.TabSpaceCount = 4;
    TEditorAttributeArray w;
    // The attributes must come from the same text and rules as the walker's text, since the digits
    // decide how many bytes a move passes.
    w.Reset(text, ColumnAttributes(text, off));
    EXPECT_EQ(w.Length(), 7); // a, a TAB of 3 columns, あ, b
    EXPECT_EQ(w.Position(), 1);
    EXPECT_EQ(w.ByteIndex(), 1);
    // Columns count from 1. Column 4 is the last of the TAB's three, so the byte index is still 2,
    // that of the TAB itself.
    w.MoveTo(4);
    EXPECT_EQ(w.Current(), '3');
    EXPECT_EQ(w.ByteIndex(), 2);
    EXPECT_EQ(w.CurrentChar(), "\t");
    EXPECT_EQ(w.PeekNext(), "あ");
    EXPECT_EQ(w.Position(), 4);
    w.Next();
    EXPECT_EQ(w.Current(), '4');
    EXPECT_EQ(w.CurrentChar(), "あ");
    w.Next();
    EXPECT_EQ(w.Current(), '5');
    EXPECT_EQ(w.CurrentChar(), "あ");
    // From the second half of the character in columns 5 and 6 this goes to column 4, so it
    // doesn't stop on the first half.
    w.StepBack();
    EXPECT_EQ(w.Position(), 4);
    EXPECT_EQ(w.ByteIndex(), 2);
    // Past the end the walker gives '0' and an empty character, which a loop can use as its stop.
    w.MoveTo(99);
    EXPECT_EQ(w.Current(), '0');
    EXPECT_EQ(w.CurrentChar(), "");
    w.MoveTo(1);
    EXPECT_EQ(w.Position(), 1);
    // At the first column Prev stays where it is.
    w.Prev();
    EXPECT_EQ(w.Position(), 1);
    // A lone lead byte at the end is read as one byte, never with a byte behind it.
    std::string lone = "ab\x82";
    w.Reset(lone, ColumnAttributes(lone, off));
    w.MoveTo(3);
    EXPECT_EQ(w.CurrentChar(), "\x82");
}

TEST(Wrap, LineBreakingRules)
{
    // Setup is a plain function pointer, so the lambdas in the table can't capture anything.
    struct Case
    {
        const char* Name;
        std::string Line;
        void (*Setup)(TWrapRules&);
        std::vector<Row> Rows;
    };
    auto none = [](TWrapRules&) {};
    std::string closing;
    for (int i = 0; i < 15; ++i)
        closing += "」";
    // A row that is exactly full is wrapped, so 20 bytes give a second, empty row unless
    // FollowRetMark is on. For the WordBreak floor, 20 div 3 is 6: 30 letters without a delimiter
    // lose 6, then 6 again, and the remaining 18 fit. For the Leading limit, 20 div 5 x 4 is 16
    // columns, or eight of the fifteen brackets.
    const Case cases[] = {
        {"45 bytes", A(45), none, {{A(20), rkWrapped}, {A(20), rkWrapped}, {A(5), rkLineEnd}}},
        {"exactly 20 bytes", A(20), none, {{A(20), rkWrapped}, {"", rkLineEnd}}},
        {"exactly 20 bytes, FollowRetMark", A(20), [](TWrapRules& r) { r.FollowRetMark = true; },
         {{A(20), rkLineEnd}}},
        {"19 bytes", A(19), none, {{A(19), rkLineEnd}}},
        {"19 bytes and a double-byte character", A(19) + "あ", none, {{A(19), rkWrapped}, {"あ", rkLineEnd}}},
        {"lone lead byte at the end", A(19) + "\x82", none, {{A(19) + "\x82", rkWrapped}, {"", rkLineEnd}}},
        {"word wrap off", A(45), [](TWrapRules& r) { r.WordWrap = false; }, {{A(45), rkLineEnd}}},
        {"、 hangs to 22 columns", A(20) + "、bc", [](TWrapRules& r) { r.FollowPunctuation = true; },
         {{A(20) + "、", rkWrapped}, {"bc", rkLineEnd}}},
        {"、 without FollowPunctuation", A(20) + "、bc", none, {{A(20), rkWrapped}, {"、bc", rkLineEnd}}},
        {"「 does not end a row", A(18) + "「bc", [](TWrapRules& r) { r.Leading = true; },
         {{A(18), rkWrapped}, {"「bc", rkLineEnd}}},
        {"」 pulls the character before it down", A(20) + "」b", [](TWrapRules& r) { r.Leading = true; },
         {{A(19), rkWrapped}, {"a」b", rkLineEnd}}},
        {"Leading stops at (WrapByte div 5) x 4 columns", closing, [](TWrapRules& r) { r.Leading = true; },
         {{closing.substr(0, 16), rkWrapped}, {closing.substr(16), rkLineEnd}}},
        {"WordBreak cuts after the delimiter", A(14) + " " + std::string(12, 'b'),
         [](TWrapRules& r) { r.WordBreak = true; }, {{A(14) + " ", rkWrapped}, {std::string(12, 'b'), rkLineEnd}}},
        {"WordBreak floor at WrapByte div 3", A(30), [](TWrapRules& r) { r.WordBreak = true; },
         {{A(6), rkWrapped}, {A(6), rkWrapped}, {A(18), rkLineEnd}}},
        {"TAB at the edge ends there", A(18) + "\tbc", none, {{A(18) + "\t", rkWrapped}, {"bc", rkLineEnd}}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's Setup doesn't reach the next.
        TWrapRules rules = Rules20();
        c.Setup(rules);
        EXPECT_EQ(Wrap(c.Line, rules), c.Rows) << c.Name;
        EXPECT_EQ(WrapLineRowCount(c.Line, rules), static_cast<int>(c.Rows.size())) << c.Name;
    }
}

TEST(Wrap, RandomLinesKeepTheirBytesAndTheRowWidths)
{
    // Pieces join freely, so a lead byte may pair with the first byte of the piece after it and
    // form characters that aren't in this list.
    const std::vector<std::string> pieces = {
        "a", "b", "Z", " ", ",", ".", "\t", "-", "あ", "漢", "表", "ｱ", "ﾞ", "、", "。", "「", "」", "（", "）",
        "(", ")", "!", "ー", "・", "ヽ", "\x82", "\xFC\xFC"};
    std::mt19937 random(20261212);
    int lines = 0;
    for (int wrapByte : {20, 21, 37, 80}) {
        // The four low bits switch one rule each, which covers all 16 combinations; 5, for
        // example, is FollowRetMark with Leading.
        for (int options = 0; options < 16; ++options) {
            TWrapRules rules = Rules20();
            rules.WrapByte = wrapByte;
            rules.FollowRetMark = options & 1;
            rules.FollowPunctuation = options & 2;
            rules.Leading = options & 4;
            rules.WordBreak = options & 8;
            for (int n = 0; n < 60; ++n) {
                std::string line;
                int length = static_cast<int>(random() % (wrapByte * 4));
                // A two-byte piece can take the line one byte past length; a length of 0 tests the
                // empty line.
                while (static_cast<int>(line.size()) < length)
                    line += pieces[random() % pieces.size()];
                if (random() % 4 == 0)
                    line += '\x82'; // a lone lead byte at the end
                ++lines;
                std::vector<size_t> starts;
                std::string joined;
                int rows = 0;
                // A failed ASSERT inside the lambda would leave only the lambda, so the flag
                // carries a gap or an overlap out to the test.
                bool failed = false;
                WrapLine(line, rules, [&](size_t Start, size_t Length, TRowKind Kind) {
                    std::string row = line.substr(Start, Length);
                    std::string where = "line \"" + line + "\" WrapByte " + std::to_string(wrapByte) +
                                        " options " + std::to_string(options);
                    if (Start != joined.size())
                        failed = true;
                    EXPECT_EQ(Start, joined.size()) << where;
                    if (Start > 0) {
                        // ByteType counts from 1, so Start + 1 is the row's first byte. A trail
                        // byte there means that its lead byte was left on the row above.
                        EXPECT_NE(ByteType(line, static_cast<int>(Start) + 1), mbTrailByte)
                            << "cut inside a character at " << Start << ", " << where;
                    }
                    // A row may pass the width by up to three columns, the same margin that
                    // ColumnAttributes builds.
                    EXPECT_LE(DisplayWidth(row, rules), wrapByte + 3) << where;
                    joined += row;
                    ++rows;
                });
                ASSERT_FALSE(failed);
                ASSERT_EQ(joined, line) << "WrapByte " << wrapByte << " options " << options;
                ASSERT_EQ(WrapLineRowCount(line, rules), rows) << line;
            }
        }
    }
    // Shows that the loops ran in full: 3840 lines.
    EXPECT_EQ(lines, 4 * 16 * 60);
}

// Without word break, punctuation and leading rules the rows are cut by columns alone; the
// same rules switched on with empty character sets take the column walker's road, which must
// cut every line at the same bytes.
TEST(Wrap, ColumnCutsAgreeWithTheWalker)
{
    const std::vector<std::string> pieces = {"a", " ", "\t", "あ", "漢", "ｱ", "、", "「", "\x82", "\xFC\xFC", "b"};
    std::mt19937 random(20261213);
    // 21, 22 and 37 are multiples of neither 4 nor 8, so with those TAB sizes a TAB can meet the
    // row edge before its next stop.
    for (int wrapByte : {20, 21, 22, 37}) {
        for (int tab : {1, 4, 8}) {
            for (bool retMark : {false, true}) {
                TWrapRules plain = Rules20();
                plain.WrapByte = wrapByte;
                plain.TabSpaceCount = tab;
                plain.FollowRetMark = retMark;
                TWrapRules walked = plain;
                // The rules are on but their character sets are empty, so no character can hang or
                // be moved down and the cuts have to match the plain ones.
                walked.FollowPunctuation = true;
                walked.PunctuationStr.clear();
                walked.Leading = true;
                walked.LeadStr.clear();
                walked.FollowStr.clear();
                for (int n = 0; n < 80; ++n) {
                    std::string line;
                    const int length = static_cast<int>(random() % (wrapByte * 5));
                    while (static_cast<int>(line.size()) < length)
                        line += pieces[random() % pieces.size()];
                    // Compares the kinds as well as the bytes, so a row that ends a line in one
                    // result and is wrapped in the other fails too.
                    ASSERT_EQ(Wrap(line, plain), Wrap(line, walked))
                        << "line \"" << line << "\" WrapByte " << wrapByte << " tab " << tab << " FollowRetMark " << retMark;
                }
            }
        }
    }
}
