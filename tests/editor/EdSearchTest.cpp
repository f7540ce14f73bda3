/*
 * Checks SearchText, which looks for a pattern in code page 932 text, forwards or backwards, with
 * options for case, width, whole words and skipped blanks or line breaks. Most tests are tables of
 * cases run through one helper, which places the text directly before unreadable memory, so that
 * reading past its end fails at once. The upper-case table and the word boundary test are checked
 * byte by byte, and a last test searches a very long line to expose slow whole-word matching.
 */
#include "editor/EdSearch.h"

#include "TextBeforeNoAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One SearchText call: the text, pattern, options and position in; found, offset, length out.
struct TSearchCase
{
    const char* Name;
    std::string Text, Pattern;
    int Options;
    int Start, Length;
    bool Found;
    int MatchStart, MatchLength;
};

void RunCases(const std::vector<TSearchCase>& Cases)
{
    for (const TSearchCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        // Each text ends right before a page no one may read.
        TTextBeforeNoAccess text(c.Text);
        // The same structure carries the position in and the match out. It is compared only after
        // an expected hit, so the match values in the rows for misses have no effect.
        TSearchPos pos{c.Start, c.Length};
        bool found = SearchText(text.View(), pos, c.Pattern, c.Options);
        EXPECT_EQ(found, c.Found);
        if (found && c.Found) {
            EXPECT_EQ(pos.Start, c.MatchStart);
            EXPECT_EQ(pos.Length, c.MatchLength);
        }
    }
}

constexpr int Fwd = soDown;
// Backwards is the absence of soDown, so Bwd combined with another option is that option alone.
constexpr int Bwd = 0;

} // namespace

// A forward search begins at Start + Length, behind the selection: 0 and 2 in "ab ab" lead to the
// match at 3. A backward match must end at or before Start: from 7 in "ab ab ab" the match at 6
// would end at 8, so the one at 3 is taken. The underscore counts as a word boundary.
TEST(SearchText, TheRoutinesRules)
{
    // Match lengths count bytes of the text and not of the pattern. The half-width form of the
    // six-byte pattern takes 2+1+2 = 5 bytes, and skipped characters inside a match count too:
    // "a", a space, CR LF, an ideographic space and "b" make 7. The byte 0x41 after 0x83 is half
    // of a character and never matches "A".
    RunCases({
        {"'ab' backwards from offset 1", "ab", "ab", Bwd, 1, 0, false, 0, 0},
        {"'ab' backwards from offset 2", "ab", "ab", Bwd, 2, 0, true, 0, 2},
        {"backwards: the last match before the start", "ab ab ab", "ab", Bwd, 7, 0, true, 3, 2},
        {"forwards from behind the selection", "ab ab", "ab", Fwd, 0, 2, true, 3, 2},
        {"forwards: no room for the pattern", "xxab", "ab", Fwd, 3, 0, false, 0, 0},
        {"lower case finds upper case", "xABC", "abc", Fwd, 0, 0, true, 1, 3},
        {"not with soMatchCase", "xABC", "abc", Fwd | soMatchCase, 0, 0, false, 0, 0},
        {"soMatchCase finds the same case", "ABCabc", "abc", Fwd | soMatchCase, 0, 0, true, 3, 3},
        {"full-width katakana finds half-width with voiced marks", "x\xCA\xDE\xAF\xB8\xDEy",
         "バッグ", Fwd | soFuzzy, 0, 0, true, 1, 5},
        {"and backwards", "x\xCA\xDE\xAF\xB8\xDEy", "バッグ", Bwd | soFuzzy, 6, 0, true, 1, 5},
        {"a kana without its mark is another character", "\xCA\xDE", "ハ", Fwd | soFuzzy, 0, 0, false, 0, 0},
        {"a semi-voiced mark", "\xCA\xDF", "パ", Fwd | soFuzzy, 0, 0, true, 0, 2},
        {"half-width pattern, full-width text", "xバッグ", "\xCA\xDE\xAF\xB8\xDE", Fwd | soFuzzy, 0, 0, true, 1, 6},
        {"'cat' whole in 'concat'", "concat", "cat", Fwd | soWholeWord, 0, 0, false, 0, 0},
        {"'cat' whole in 'cats'", "cats", "cat", Fwd | soWholeWord, 0, 0, false, 0, 0},
        {"'cat' whole in 'cat-x'", "cat-x", "cat", Fwd | soWholeWord, 0, 0, true, 0, 3},
        {"'cat' whole in 'cat_x'", "cat_x", "cat", Fwd | soWholeWord, 0, 0, true, 0, 3},
        {"'cat' whole in 'xcat' at the end", "xcat", "cat", Fwd | soWholeWord, 0, 0, false, 0, 0},
        {"'cat' whole backwards in 'xcat'", "xcat", "cat", Bwd | soWholeWord, 4, 0, false, 0, 0},
        {"'cat' whole after '_'", "a_cat", "cat", Fwd | soWholeWord, 0, 0, true, 2, 3},
        {"whole word backwards", "cat cats", "cat", Bwd | soWholeWord, 8, 0, true, 0, 3},
        {"a Japanese word is no boundary", "ねこcat", "cat", Fwd | soWholeWord, 0, 0, false, 0, 0},
        {"'ab' over CR LF", "a\r\nb", "ab", Fwd | soSkipLineBreaks, 0, 0, true, 0, 4},
        {"not without soSkipLineBreaks", "a\r\nb", "ab", Fwd, 0, 0, false, 0, 0},
        {"no break passed before the first character", "\r\nab", "ab", Fwd | soSkipLineBreaks, 0, 0, true, 2, 2},
        {"blanks: TAB and space", "a \tb", "ab", Fwd | soSkipBlanks, 0, 0, true, 0, 4},
        {"blanks: the ideographic space", "a\x81\x40" "b", "ab", Fwd | soSkipBlanks, 0, 0, true, 0, 4},
        {"blanks are no line breaks", "a\r\nb", "ab", Fwd | soSkipBlanks, 0, 0, false, 0, 0},
        {"both", "a \r\n\x81\x40" "b", "ab", Fwd | soSkipBlanks | soSkipLineBreaks, 0, 0, true, 0, 7},
        {"no match starts on a trail byte", "\x83\x41", "A", Fwd, 0, 0, false, 0, 0},
        {"nor with soMatchCase", "\x83\x41", "A", Fwd | soMatchCase, 0, 0, false, 0, 0},
        {"nor backwards", "\x83\x41", "A", Bwd, 2, 0, false, 0, 0},
        {"a start inside a character moves past it", "\x83\x41" "A", "A", Fwd, 1, 0, true, 2, 1},
        {"ASCII finds full-width fuzzily", "xａｂｃ", "abc", Fwd | soFuzzy, 0, 0, true, 1, 6},
        {"and full-width upper case", "xＡＢＣ", "abc", Fwd | soFuzzy, 0, 0, true, 1, 6},
        {"but not with soMatchCase", "xＡＢＣ", "abc", Fwd | soFuzzy | soMatchCase, 0, 0, false, 0, 0},
        {"soMatchCase keeps the same case", "xａｂｃ", "abc", Fwd | soFuzzy | soMatchCase, 0, 0, true, 1, 6},
        {"full-width pattern finds ASCII", "xaB", "ＡＢ", Fwd | soFuzzy, 0, 0, true, 1, 2},
        {"and with soMatchCase the same case only", "xaB", "ａＢ", Fwd | soFuzzy | soMatchCase, 0, 0, true, 1, 2},
        {"the space and the ideographic space", "a\x81\x40" "b", "a b", Fwd | soFuzzy, 0, 0, true, 0, 4},
        {"digits and signs", "１＋２", "1+2", Fwd | soFuzzy, 0, 0, true, 0, 6},
        {"fuzzy backwards counts characters", "ａｂ", "ab", Bwd | soFuzzy, 4, 0, true, 0, 4},
        {"without soFuzzy widths differ", "ａｂ", "ab", Fwd, 0, 0, false, 0, 0},
    });
}

TEST(SearchText, TheLetterPairsOfCodePage932)
{
    struct Pair
    {
        const char* Name;
        unsigned Lower, Upper;
    };
    const Pair pairs[] = {
        {"full-width a", 0x8281, 0x8260}, {"full-width z", 0x829A, 0x8279},
        {"alpha", 0x83BF, 0x839F},        {"omega", 0x83D6, 0x83B6},
        {"a (Cyrillic)", 0x8470, 0x8440}, {"n (Cyrillic)", 0x847E, 0x844E},
        {"o (Cyrillic)", 0x8480, 0x844F}, {"ya", 0x8491, 0x8460},
        {"i (Roman)", 0xEEEF, 0x8754},    {"x (Roman)", 0xEEF8, 0x875D},
        {"i (Roman, IBM)", 0xFA40, 0xFA4A}, {"x (Roman, IBM)", 0xFA49, 0xFA53},
    };
    // Writes the code with its lead byte first, so 0x8281 becomes the bytes 82 81.
    auto chr = [](unsigned Code) {
        return std::string{static_cast<char>(Code >> 8), static_cast<char>(Code & 0xFF)};
    };
    std::vector<TSearchCase> cases;
    for (const Pair& p : pairs) {
        std::string lower = chr(p.Lower), upper = chr(p.Upper);
        cases.push_back({p.Name, "x" + upper, lower, Fwd, 0, 0, true, 1, 2});
        cases.push_back({p.Name, "x" + lower, upper, Fwd, 0, 0, true, 1, 2});
        cases.push_back({p.Name, "x" + upper, lower, Fwd | soMatchCase, 0, 0, false, 0, 0});
        cases.push_back({p.Name, "x" + lower, upper, Fwd | soMatchCase, 0, 0, false, 0, 0});
        // The counterpart to the two misses above: the letter itself is found with soMatchCase, so
        // those misses come from the case alone.
        cases.push_back({p.Name, "x" + lower, lower, Fwd | soMatchCase, 0, 0, true, 1, 2});
    }
    // $84 $7F lies between the two runs of lower-case Cyrillic: no letter, no partner.
    cases.push_back({"$84 $7F", "x\x84\x4F", "\x84\x7F", Fwd, 0, 0, false, 0, 0});
    // $5F lies $20 below $7F, the distance between the cases in ASCII; $4F in the case before lies
    // $30 below, the distance for the Cyrillic n. Neither rule may be applied to $7F.
    cases.push_back({"$84 $7F", "x\x84\x5F", "\x84\x7F", Fwd, 0, 0, false, 0, 0});
    cases.push_back({"$84 $7F", "x\x84\x7F", "\x84\x7F", Fwd, 0, 0, true, 1, 2});
    // Both codes of one Roman numeral are the same letter.
    cases.push_back({"NEC and IBM Roman one", "x\xFA\x4A", "\x87\x54", Fwd, 0, 0, true, 1, 2});
    // Letters of other scripts are not folded: hiragana and katakana differ.
    cases.push_back({"hiragana is not katakana", "xア", "あ", Fwd, 0, 0, false, 0, 0});
    RunCases(cases);
}

TEST(SearchText, Refusals)
{
    // A start equal to the text length is still valid: from 3 a backward search finds the "c" at
    // 2. Start 4 is refused, and so is 2 + 5 = 7 in a text of three bytes.
    RunCases({
        {"empty pattern", "abc", "", Fwd, 0, 0, false, 0, 0},
        {"empty buffer", "", "a", Fwd, 0, 0, false, 0, 0},
        {"empty buffer backwards", "", "a", Bwd, 0, 0, false, 0, 0},
        {"start below 0", "abc", "a", Fwd, -1, 0, false, 0, 0},
        {"start beyond the buffer", "abc", "c", Bwd, 4, 0, false, 0, 0},
        {"negative length", "abc", "c", Fwd, 0, -1, false, 0, 0},
        {"start at the end", "abc", "c", Bwd, 3, 0, true, 2, 1},
        {"start plus length beyond", "abc", "c", Fwd, 2, 5, false, 0, 0},
    });
}

TEST(SearchText, LeadBytesAtTheEnds)
{
    // A lead byte at the very end has no trail byte, and looking for one would touch the
    // unreadable page. It counts as a one-byte character, equal to another lone lead byte but not
    // to the first half of a pair.
    RunCases({
        {"a lone lead byte ends the buffer", "ab\x83", "\x83", Fwd, 0, 0, true, 2, 1},
        {"pattern ending in a lead byte", "ab\x83", "b\x83", Fwd, 0, 0, true, 1, 2},
        {"a lone lead byte is no pair", "ab\x83", "\x83\x41", Fwd, 0, 0, false, 0, 0},
        {"a pair is no lone lead byte", "\x83\x41", "\x83", Fwd, 0, 0, false, 0, 0},
        {"backwards", "ab\x83", "b\x83", Bwd, 3, 0, true, 1, 2},
        {"case folded", "ab\x83", "B\x83", Fwd, 0, 0, true, 1, 2},
        {"whole word", "ab \x83", "\x83", Fwd | soWholeWord, 0, 0, true, 3, 1},
        {"fuzzy", "ab\x83", "b\x83", Fwd | soFuzzy, 0, 0, true, 1, 2},
        {"fuzzy kana at the end", "x\xB6", "カ", Fwd | soFuzzy, 0, 0, true, 1, 1},
        {"fuzzy kana and mark at the end", "x\xB6\xDE", "ガ", Fwd | soFuzzy, 0, 0, true, 1, 2},
        {"skipping up to the end", "a  ", "ab", Fwd | soSkipBlanks, 0, 0, false, 0, 0},
        {"a lead byte after a skipped blank", "a \x83", "a\x83", Fwd | soSkipBlanks, 0, 0, true, 0, 3},
        {"pattern ending in a half-width kana", "\xB6\xDE", "\xB6", Fwd | soFuzzy, 0, 0, false, 0, 0},
    });
}

TEST(SearchText, UpperCaseTable)
{
    const auto& upper = SearchUpperTable();
    for (int b = 0; b < 256; ++b) {
        // Only the ASCII letters move, as in 97 to 65. Bytes from 0x80 up map to themselves, so
        // the table cannot turn one double-byte character into another through its lead byte.
        unsigned char expected = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        EXPECT_EQ(upper[b], expected) << "byte " << b;
    }
}

TEST(SearchText, WordBoundaries)
{
    for (int b = 0; b < 256; ++b) {
        // The range 0x5B to 0x60 includes the underscore. The lead bytes 0x81 to 0x9F and 0xE0 to
        // 0xFC are no boundaries, nor are the half-width katakana from 0xA6 on, so a word touching
        // Japanese text is not whole.
        bool boundary = b <= 0x2F || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
                        (b >= 0x7B && b <= 0x80) || (b >= 0xA0 && b <= 0xA5) || b >= 0xFD;
        EXPECT_EQ(IsSearchBoundary(static_cast<unsigned char>(b)), boundary) << "byte " << b;
    }
}

// Whole words on a long run of word bytes: each candidate goes on from the word start the
// walk reached. With a walk from every byte this search would take hours.
TEST(SearchTextMends, WholeWordsOnALongJapaneseLine)
{
    std::string japanese;
    // Whole sentences are appended, so no double-byte character is cut in two at the end.
    while (japanese.size() < 2 * 1024 * 1024)
        japanese += "日本語の文章が一行に長く続く。";
    const std::string text = "cat " + japanese + " cat";
    const int last = static_cast<int>(text.size()) - 3;
    struct Case
    {
        const char* Name;
        int Options, Start;
        int Expected;
    };
    // Starting at 1 passes over the first "cat" and crosses the whole line to the last. Backwards
    // from last + 2 only two bytes of the last "cat" lie before the start, so the match is the one
    // at 0.
    const Case cases[] = {
        {"forwards from the start", Fwd, 0, 0},
        {"forwards past the first", Fwd, 1, last},
        {"backwards from the end", Bwd, static_cast<int>(text.size()), last},
        {"backwards before the last", Bwd, last + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSearchPos pos{c.Start, 0};
        ASSERT_TRUE(SearchText(text, pos, "cat", c.Options | soWholeWord));
        EXPECT_EQ(pos.Start, c.Expected);
        EXPECT_EQ(pos.Length, 3);
    }
    // A miss has to go through the whole text, which makes these two searches the longest ones.
    TSearchPos pos{0, 0};
    EXPECT_FALSE(SearchText(text, pos, "dog", Fwd | soWholeWord));
    pos = {static_cast<int>(text.size()), 0};
    // The pattern occurs in every sentence but is followed by another word character each time, so
    // each candidate must be tried and rejected.
    EXPECT_FALSE(SearchText(text, pos, "日本", Bwd | soWholeWord));
}
