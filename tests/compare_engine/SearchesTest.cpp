#include "compare/engine/Searches.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ア $83 $41 and ヂ $83 $61 differ only in the case of their trail byte; 表 $95 $5C ends in
// "\"; 一 $88 $EA has a trail byte of lead-byte value.
const std::string kA = "\x83\x41";
const std::string kDi = "\x83\x61";
const std::string kHyo = "\x95\x5C";
const std::string kIchi = "\x88\xEA";

std::vector<int> AllMatches(TBaseSearch& search, const std::string& text)
{
    std::vector<int> found;
    search.SetBuffer(text.data(), static_cast<int>(text.size()));
    for (int pos = search.FindFirst(); pos >= 0; pos = search.FindNext())
        found.push_back(pos);
    return found;
}

// Character starts of a code-page-932 line, plus its end.
std::vector<bool> Boundaries(const std::string& s)
{
    std::vector<bool> b(s.size() + 1, false);
    for (size_t i = 0; i < s.size();) {
        b[i] = true;
        i += IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    b[s.size()] = true;
    return b;
}

// A plain oracle: greedy non-overlapping matches on character boundaries, ASCII folded.
std::vector<int> NaiveMatches(const std::string& text, const std::string& pattern, bool caseSensitive)
{
    std::vector<int> found;
    if (pattern.empty())
        return found;
    std::vector<bool> tb = Boundaries(text), pb = Boundaries(pattern);
    auto fold = [&](char c) { return !caseSensitive && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i + pattern.size() <= text.size();) {
        bool ok = tb[i] && tb[i + pattern.size()];
        for (size_t k = 0; ok && k < pattern.size(); ++k) {
            bool single = pb[k] && (k + 1 == pattern.size() || pb[k + 1]);
            ok = single ? fold(text[i + k]) == fold(pattern[k]) : text[i + k] == pattern[k];
        }
        if (ok) {
            found.push_back(static_cast<int>(i));
            i += pattern.size();
        } else {
            ++i;
        }
    }
    return found;
}

} // namespace

TEST(Searches, MatcherTable)
{
    struct Case
    {
        std::string text, pattern;
        bool caseSensitive;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"xabyab", "ab", false, {1, 4}},
        {"aaaa", "aa", false, {0, 2}}, // never overlapping
        {"abc", "ABC", false, {0}},
        {"abc", "ABC", true, {}},
        {"aBc", "aBc", true, {0}},
        {"ab", "abc", false, {}},       // longer than the buffer
        {"abc", "", false, {}},
        {"a", "a", false, {0}},
        {"zzza", "a", true, {3}},
        // Double-byte characters never match each other through a folded trail byte.
        {kDi, kA, false, {}},
        {kA, kDi, false, {}},
        {kA + kDi + kA, kA, false, {0, 4}},
        // An ASCII pattern never matches a trail byte.
        {kA, "a", false, {}},
        {kA, "A", true, {}},
        {kHyo, "\\", false, {}},
        {kHyo + "\\", "\\", false, {2}},
        {kIchi + kHyo, "\xEA", false, {}},
        // Nor a match that starts on a trail byte or ends inside a character.
        {kA + kA, "\x41\x83", false, {}},
        {kA + "a", "\x83", false, {}},
        {"\x88\x95\x5C", kHyo, false, {}}, // $88 $95 is one character, "\" the next
        {"a" + kA + kHyo + "a", kHyo + "A", false, {3}},
        {"a" + kA + kHyo + "a", kHyo + "A", true, {}},
        {kA + "ab" + kHyo + "\\ab", "AB", false, {2, 7}},
    };
    TSearch search(nullptr);
    for (const Case& c : cases) {
        search.SetPattern(c.pattern);
        search.SetCaseSensitive(c.caseSensitive);
        EXPECT_EQ(AllMatches(search, c.text), c.expected) << "pattern " << c.pattern << " in " << c.text;
        EXPECT_EQ(NaiveMatches(c.text, c.pattern, c.caseSensitive), c.expected) << "oracle, " << c.text;
    }
}

TEST(Searches, AgreesWithAPlainScanOnMixedText)
{
    // Every pattern cut out of the text at any two byte positions, both case modes.
    const std::string text = "Ab" + kA + "ab\\" + kHyo + kIchi + "aB" + kDi + "ab ab" + kHyo + "\\";
    TSearch search(nullptr);
    for (size_t from = 0; from < text.size(); ++from)
        for (size_t length = 1; length <= 4 && from + length <= text.size(); ++length)
            for (bool caseSensitive : {false, true}) {
                std::string pattern = text.substr(from, length);
                search.SetPattern(pattern);
                search.SetCaseSensitive(caseSensitive);
                EXPECT_EQ(AllMatches(search, text), NaiveMatches(text, pattern, caseSensitive))
                    << "from " << from << " length " << length << " case " << caseSensitive;
            }
}

TEST(Searches, BufferAndPreparation)
{
    TSearch search(nullptr);
    search.SetPattern("ab");
    search.SetBuffer(nullptr, 5);
    EXPECT_EQ(search.Buffer(), nullptr);
    EXPECT_EQ(search.FindFirst(), -1);
    std::string text = "abab";
    search.SetBuffer(text.data(), 0);
    EXPECT_EQ(search.FindFirst(), -1);
    search.SetBuffer(text.data(), -3);
    EXPECT_EQ(search.FindFirst(), -1);
    search.SetBuffer(text.data(), 3);
    EXPECT_EQ(search.BufferLength(), 3);
    EXPECT_EQ(search.FindFirst(), 0);
    EXPECT_EQ(search.FindNext(), -1); // the second "ab" lies past the buffer's length
    EXPECT_EQ(search.FindNext(), -1);

    // A new pattern or case mode takes effect at the next search.
    search.SetBuffer(text.data(), 4);
    EXPECT_EQ(search.FindFirst(), 0);
    search.SetPattern("BA");
    EXPECT_EQ(search.FindFirst(), 1);
    search.SetCaseSensitive(true);
    EXPECT_EQ(search.FindFirst(), -1);
    EXPECT_TRUE(search.CaseSensitive());
}

TEST(Searches, WholeWordLooksAtTheCharactersAround)
{
    struct Case
    {
        std::string line;
        int pos, length;
        bool expected;
    };
    const Case cases[] = {
        {"ab", 0, 2, true},
        {"xab", 1, 2, false},
        {"ab1", 0, 2, false},
        {" ab.", 1, 2, true},
        {"_ab_", 1, 2, true},
        {kA + "ab", 2, 2, true},          // the "A" before is a trail byte, not a letter
        {"ab" + kA, 0, 2, true},
        {"a" + kHyo + "ab", 3, 2, true},
        {"9ab", 1, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWholeWord(c.line, c.pos, c.length), c.expected) << c.line << " at " << c.pos;
}

namespace {

struct LinesFixture
{
    LinesFixture()
    {
        text = {"abc ab", "", kA + "ab" + kHyo + "\\ab", "xx", "AB", "zab"};
        for (const std::string& line : text)
            lines.Add(line);
        search.SetPattern("ab");
    }
    // Forward: first oracle match at or after the column, else in following lines.
    bool ExpectedForward(POINT caret, bool wholeWord, POINT& match) const
    {
        for (int y = caret.y; y < static_cast<int>(text.size()); ++y)
            for (int pos : NaiveMatches(text[y], "ab", false))
                if ((y != caret.y || pos >= caret.x) && (!wholeWord || IsWholeWord(text[y], pos, 2))) {
                    match = POINT{pos, y};
                    return true;
                }
        return false;
    }
    bool ExpectedBackward(POINT caret, bool wholeWord, POINT& match) const
    {
        for (int y = caret.y; y >= 0; --y) {
            std::vector<int> matches = NaiveMatches(text[y], "ab", false);
            for (auto it = matches.rbegin(); it != matches.rend(); ++it)
                if ((y != caret.y || *it < caret.x - 2) && (!wholeWord || IsWholeWord(text[y], *it, 2))) {
                    match = POINT{*it, y};
                    return true;
                }
        }
        return false;
    }
    std::vector<std::string> text;
    TStringList lines;
    TSearch search{nullptr};
};

} // namespace

TEST(Searches, ForwardAndBackwardFromEveryCaretPosition)
{
    LinesFixture f;
    for (bool wholeWord : {false, true})
        for (int y = 0; y < static_cast<int>(f.text.size()); ++y)
            for (int x = 0; x <= static_cast<int>(f.text[y].size()); ++x) {
                POINT caret{x, y}, got{-1, -1}, want{-1, -1};
                bool found = FindForwardInLines(f.search, &f.lines, caret, wholeWord, got);
                EXPECT_EQ(found, f.ExpectedForward(caret, wholeWord, want)) << "forward " << x << "," << y;
                if (found) {
                    EXPECT_TRUE(got.x == want.x && got.y == want.y)
                        << "forward from " << x << "," << y << ": " << got.x << "," << got.y;
                }
                found = FindBackwardInLines(f.search, &f.lines, caret, wholeWord, got);
                EXPECT_EQ(found, f.ExpectedBackward(caret, wholeWord, want)) << "backward " << x << "," << y;
                if (found) {
                    EXPECT_TRUE(got.x == want.x && got.y == want.y)
                        << "backward from " << x << "," << y << ": " << got.x << "," << got.y;
                }
            }
}

TEST(Searches, LineSearchSpotChecks)
{
    LinesFixture f;
    POINT m{-1, -1};
    // The next search goes on after a found match (the caret stands at its end).
    ASSERT_TRUE(FindForwardInLines(f.search, &f.lines, POINT{0, 0}, false, m));
    EXPECT_EQ(m.x, 0);
    ASSERT_TRUE(FindForwardInLines(f.search, &f.lines, POINT{2, 0}, false, m));
    EXPECT_EQ(m.x, 4);
    ASSERT_TRUE(FindForwardInLines(f.search, &f.lines, POINT{6, 0}, false, m));
    EXPECT_EQ(m.y, 2);
    EXPECT_EQ(m.x, 2); // after ア, not inside it
    ASSERT_TRUE(FindBackwardInLines(f.search, &f.lines, POINT{6, 0}, false, m));
    EXPECT_EQ(m.x, 0); // the match ending at the caret is passed over
    // Whole words: "zab" is no word, "AB" is.
    ASSERT_TRUE(FindForwardInLines(f.search, &f.lines, POINT{0, 3}, true, m));
    EXPECT_EQ(m.y, 4);
    EXPECT_FALSE(FindForwardInLines(f.search, &f.lines, POINT{1, 4}, true, m));
    // Past the last row nothing is found.
    EXPECT_FALSE(FindForwardInLines(f.search, &f.lines, POINT{3, 5}, false, m));
    TStringList empty;
    EXPECT_FALSE(FindForwardInLines(f.search, &empty, POINT{0, 0}, false, m));
    EXPECT_FALSE(FindBackwardInLines(f.search, &empty, POINT{0, 0}, false, m));
    // A pattern longer than a row skips that row.
    f.search.SetPattern("abc ab");
    ASSERT_TRUE(FindBackwardInLines(f.search, &f.lines, POINT{0, 5}, false, m));
    EXPECT_EQ(m.y, 0);
}

TEST(Searches, OverlappingCandidatesAreNotSkipped)
{
    TStringList lines;
    lines.Add("aaa");
    lines.Add("aaab aa");
    TSearch search(nullptr);
    search.SetPattern("aa");
    struct Case
    {
        POINT caret;
        bool forward, wholeWord;
        POINT expected;
    };
    const Case cases[] = {
        {{1, 0}, true, false, {1, 0}},  // the match at 1 overlaps the one at 0
        {{0, 1}, true, true, {5, 1}},   // "aaab" holds no word, and its candidates must not hide "aa"
        {{1, 1}, true, false, {1, 1}},
        {{4, 1}, false, false, {0, 1}}, // backwards: FindNext gives 0 and 5, never the overlapping 1
    };
    for (const Case& c : cases) {
        POINT m{-1, -1};
        bool found = c.forward ? FindForwardInLines(search, &lines, c.caret, c.wholeWord, m)
                               : FindBackwardInLines(search, &lines, c.caret, c.wholeWord, m);
        ASSERT_TRUE(found) << c.caret.x << "," << c.caret.y;
        EXPECT_EQ(m.x, c.expected.x) << c.caret.x << "," << c.caret.y;
        EXPECT_EQ(m.y, c.expected.y) << c.caret.x << "," << c.caret.y;
    }
}

TEST(Searches, BackwardTakesTheMatchesThatFindNextFinds)
{
    // FindFirst and FindNext never overlap, so backwards from the end of "aaaa" the match
    // at 2 ends at the caret and is passed over, and the one before it is at 0, not 1.
    struct Case
    {
        const char* line;
        int caret;
        bool wholeWord;
        int expected; // -1: nothing in the line
    };
    const Case cases[] = {
        {"aaaa", 4, false, 0},
        {"aaaa", 1, false, -1},
        {"aaaaaa", 6, false, 2},
        {"aaaaa", 5, false, 2},  // matches 0 and 2, both before 5 - 2
        {"aa aaa", 6, true, 0},  // "aaa" holds no whole word
        {"aaa aa", 6, true, -1}, // the match at 4 ends at the caret; 0 is inside "aaa"
    };
    TSearch search(nullptr);
    search.SetPattern("aa");
    for (const Case& c : cases) {
        TStringList lines;
        lines.Add(c.line);
        POINT m{-1, -1};
        const bool found = FindBackwardInLines(search, &lines, POINT{c.caret, 0}, c.wholeWord, m);
        EXPECT_EQ(found, c.expected >= 0) << c.line << " from " << c.caret;
        if (found) {
            EXPECT_EQ(m.x, c.expected) << c.line << " from " << c.caret;
        }
    }
}

TEST(Searches, LongLinesAreWalkedOncePerSearch)
{
    // Every candidate in a line of one letter needs a boundary check; finding the
    // boundaries must not walk the line again for each of them.
    for (int length : {4096, 1 << 20}) {
        TStringList lines;
        lines.Add(std::string(static_cast<size_t>(length), 'a'));
        lines.Add("aa");
        TSearch search(nullptr);
        search.SetPattern("aa");
        POINT m{-1, -1};

        int64_t before = search.BoundarySteps();
        ASSERT_TRUE(FindBackwardInLines(search, &lines, POINT{length, 0}, false, m));
        EXPECT_EQ(m.x, length - 4);
        ASSERT_LE(search.BoundarySteps() - before, length) << length;

        // Whole words: no candidate of the long line is one, so each is looked at in turn.
        before = search.BoundarySteps();
        ASSERT_TRUE(FindForwardInLines(search, &lines, POINT{0, 0}, true, m));
        EXPECT_EQ(m.y, 1);
        ASSERT_LE(search.BoundarySteps() - before, length + 2) << length;

        before = search.BoundarySteps();
        EXPECT_FALSE(FindBackwardInLines(search, &lines, POINT{length, 0}, true, m));
        ASSERT_LE(search.BoundarySteps() - before, length) << length;
    }
}
