// The escape conversions, group references and the replacement loop of search and replace.
#include "editor/ReplaceText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TConversionCase
{
    const char* Text;
    const char* Expected;
};

}  // namespace

TEST(ReplaceText, BackslashEscapes)
{
    const TConversionCase cases[] = {
        {"a\\tb", "a\tb"},
        {"\\r\\n", "\r\n"},
        {"\\\\n", "\\n"},     // an escaped backslash, then a plain n
        {"\\x\\1", "\\x\\1"},  // other pairs stay
        {"end\\", "end\\"},   // a final backslash stays
        {"\\表", "\\表"},       // a pending backslash stays before a double-byte character
        {"表\\n", "表\n"},      // 表 ends in $5C: its trail byte is no escape
        {"ソ\\t", "ソ\t"},
    };
    for (const TConversionCase& c : cases)
        EXPECT_EQ(ConvertBackslashEscapes(c.Text), c.Expected) << c.Text;
}

TEST(ReplaceText, LineBreakEscapesUnified)
{
    const TConversionCase cases[] = {
        {"a\\nb", "a\\r\\nb"},
        {"a\\rb", "a\\r\\nb"},
        {"a\\r\\nb", "a\\r\\nb"},
        {"\\r\\r", "\\r\\n\\r\\n"},
        {"\\\\n", "\\\\n"},
        {"\\t\\", "\\t\\"},
        {"表n", "表n"},  // $95 $5C 'n' is no escape
        {"\\表", "\\表"},
    };
    for (const TConversionCase& c : cases)
        EXPECT_EQ(UnifyLineBreakEscapes(c.Text), c.Expected) << c.Text;
}

TEST(ReplaceText, GroupReferencesInOnePass)
{
    const std::vector<std::string> two = {"ab", "a", "b"};
    std::vector<std::string> eleven = {"whole"};
    for (int i = 1; i <= 10; ++i)
        eleven.push_back("g" + std::to_string(i));
    const std::vector<std::string> yen = {"x\\1000", "x", "\\1000"};
    struct
    {
        const char* Text;
        const std::vector<std::string>* Groups;
        const char* Expected;
    } cases[] = {
        {"[\\1][\\0]", &two, "[a][ab]"},
        {"\\2\\1", &two, "ba"},
        {"表1", &two, "表1"},         // the trail byte $5C of 表 is no backslash
        {"ソ2", &two, "ソ2"},
        {"\\10", &eleven, "g10"},
        {"\\10", &two, "a0"},
        {"\\01", &two, "ab1"},
        {"\\5", &two, "\\5"},         // no such group: kept
        {"\\2", &yen, "\\1000"},      // a group's text is not scanned again
        {"\\\\1", &two, "\\a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandGroupReferences(c.Text, *c.Groups), c.Expected) << c.Text;
}

TEST(ReplaceText, EmptyMatchesReplaceNothingAndMoveOn)
{
    // A finder that reports an empty match at every place and "b" where it stands.
    const std::string text = "abあb";
    int calls = 0;
    const TFindFrom find = [&](size_t From, int& Length) {
        ++calls;
        if (From < text.size() && text[From] == 'b') {
            Length = 1;
            return static_cast<int>(From) + 1;
        }
        Length = 0;
        return static_cast<int>(From) + 1;
    };
    int count = 0;
    EXPECT_EQ(ReplaceMatches(text, "-", find, count), "a-あ-");
    EXPECT_EQ(count, 2);
    EXPECT_LE(calls, 6);  // one search per character at most: あ is stepped over whole
}
