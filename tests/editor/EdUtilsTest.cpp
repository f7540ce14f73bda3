/*
 * Checks helpers for double-byte text: finding lead and trail bytes, matching characters against a
 * set, splitting text into lines and measuring leading blanks. Positions count bytes from 1. In
 * code page 932 a trail byte can have the value of an ASCII character, so the meaning of a byte
 * depends on walking the string from its start; many cases here put such a byte, or a lead byte
 * without its trail, where a plain byte comparison would go wrong. The tests share no state.
 */
#include "editor/EdUtils.h"

#include "framework/Classes.h"

#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

TEST(EdUtils, LeadByteSetOfCodePage932)
{
    const TByteSet& lead = LeadBytes();
    for (int b = 0; b < 256; ++b) {
        // The gap from 0xA0 to 0xDF holds the half-width katakana, which are single bytes.
        bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(lead[b], expected) << "byte " << b;
    }
}

TEST(EdUtils, LeadAndTrailBytesAreFoundFromTheStart)
{
    const std::string s = "a\x82\xA0";
    EXPECT_FALSE(IsDBCSLeadByteAt(s, 1));
    EXPECT_TRUE(IsDBCSLeadByteAt(s, 2));
    EXPECT_FALSE(IsDBCSLeadByteAt(s, 3));
    EXPECT_TRUE(IsDBCSTrailByteAt(s, 3));
    // "表" ends in 0x5C and "\x95\x5C\x95" walks as one character and a lone byte.
    const std::string pair = "\x95\x5C\x95";
    EXPECT_TRUE(IsDBCSTrailByteAt(pair, 2));
    EXPECT_FALSE(IsDBCSLeadByteAt(pair, 3)) << "a lead byte at the end has no trail";
    EXPECT_FALSE(IsDBCSTrailByteAt(pair, 3));
    EXPECT_FALSE(IsDBCSLeadByteAt(pair, 4));
}

TEST(EdUtils, CharAtAndCountChar)
{
    EXPECT_EQ(CharAt("abc", 1), 'a');
    EXPECT_EQ(CharAt("abc", 0), '\0');
    EXPECT_EQ(CharAt("abc", 4), '\0');
    // The limit is a position and is included: commas at 2 and 4 count, the one at 6 does not.
    EXPECT_EQ(CountChar("a,b,c,", ',', 4), 2);
    EXPECT_EQ(CountChar("a,b", ',', 100), 1);
    EXPECT_EQ(CountChar("a,b", ',', -1), 0);
}

TEST(EdUtils, IsInCharSetMatchesOnlyAtCharacterBoundaries)
{
    const std::string set = "「」ab";
    EXPECT_TRUE(IsInCharSet("「", set));
    EXPECT_TRUE(IsInCharSet("b", set));
    EXPECT_FALSE(IsInCharSet("", set));
    // The trail byte of "」" (0x81 0x76) is "v"; "v" is not in the set.
    EXPECT_FALSE(IsInCharSet("v", set));
    EXPECT_FALSE(IsInCharSet(std::string("\x76", 1), set));
}

TEST(EdUtils, MaxAndMin)
{
    EXPECT_EQ(Max(3, 7), 7);
    EXPECT_EQ(Min(3, 7), 3);
    EXPECT_EQ(Max(-1, -1), -1);
}

TEST(EdUtils, SplitTextToLines)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        std::vector<std::string> Lines;
    };
    // Only CR followed by LF is one break. In the last case 0x82 must not take the CR as its trail
    // byte, or the break would be lost.
    const Case cases[] = {
        {"empty", "", {}},
        {"crlf", "a\r\nb", {"a", "b"}},
        {"cr", "a\rb", {"a", "b"}},
        {"lf", "a\nb", {"a", "b"}},
        {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
        {"final break adds no line", "a\r\n", {"a"}},
        {"nul ends the text", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {"lead byte before the break", "\x82\r\nx", {"\x82", "x"}},
    };
    for (const Case& c : cases) {
        TStringList lines;
        lines.Add("old");
        SplitTextToLines(c.Text, &lines);
        EXPECT_EQ(LinesOf(lines), c.Lines) << c.Name;
    }
}

TEST(EdUtils, SplitLinesKeepsNulBytesWhenAsked)
{
    EXPECT_EQ(SplitLines(std::string("a\0b\r\nc", 6), false),
              (std::vector<std::string>{std::string("a\0b", 3), "c"}));
}

TEST(EdUtils, LeadingBlanks)
{
    // The width is in bytes: two blanks and one two-byte ideographic space make 4. Empty text
    // gives -1, which sets it apart from text without an indent.
    EXPECT_EQ(LeadingSpaceWidth("  　x"), 4);
    EXPECT_EQ(LeadingSpaceWidth(""), -1);
    EXPECT_EQ(LeadingSpaceWidth("x "), 0);
    EXPECT_EQ(LeadingSpaceWidth("\x81"), 0) << "a lone lead byte is no ideographic space";
    EXPECT_EQ(TrimLeftBlanks(" \t　x y"), "x y");
    EXPECT_EQ(TrimLeftBlanks("\x81"), "\x81");
}
