#include "support/GeneralHelpers.h"

#include "framework/SysUtils.h"
#include "support/PlatformChars.h"

#include <gtest/gtest.h>

#include <climits>

TEST(GeneralHelpers, MaxMin)
{
    struct Case
    {
        int32_t a, b, max, min;
    };
    const Case cases[] = {
        {1, 2, 2, 1}, {2, 1, 2, 1}, {-5, -5, -5, -5}, {0, -1, 0, -1},
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {INT_MAX, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Max(c.a, c.b), c.max) << c.a << "," << c.b;
        EXPECT_EQ(Min(c.a, c.b), c.min) << c.a << "," << c.b;
    }
}

TEST(GeneralHelpers, TrimRightBlanks)
{
    struct Case
    {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abc \t\x81\x40", "abc"},
        {"abc\x81\x40 \x81\x40\t", "abc"},
        {" \t\x81\x40  ", ""},
        {"  a b  ", "  a b"},
        {"\x82\xA0\x81\x40", "\x82\xA0"},
        // NEC and IBM extension codes stay as they are (no round trip through UTF-16).
        {"\xED\x40\xEE\xFC\x87\x40 ", "\xED\x40\xEE\xFC\x87\x40"},
        {"\xFA\x40\xFC\x4B\t", "\xFA\x40\xFC\x4B"},
        // $81 $40 that is a trail byte and "@" is no ideographic space.
        {"\x88\x81\x40", "\x88\x81\x40"},
        {"\x88\x81\x40 ", "\x88\x81\x40"},
        // A trail byte $5C or $40 belongs to its character.
        {"\x83\x5C ", "\x83\x5C"},
        {"\x82\x40", "\x82\x40"},
        // A lead byte at the very end is one byte of its own.
        {"abc\x81", "abc\x81"},
        {"\x81", "\x81"},
        // Elsewhere it takes the next byte, as the system does: this is no trailing space.
        {"abc\x81 ", "abc\x81 "},
        {"\x81\x40x", "\x81\x40x"},
        {std::string("a\0 ", 3), std::string("a\0", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimRightBlanks(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(HasTrailingBlank(c.in), c.in != c.out) << testing::PrintToString(c.in);
    }
}

TEST(GeneralHelpers, HasTrailingBlank)
{
    struct Case
    {
        std::string s;
        bool expected;
    };
    const Case cases[] = {
        {"", false},       {"a", false},          {"a ", true},        {"a\t", true},
        {" ", true},       {"a\x81\x40", true},   {"\x81\x40", true},  {"@", false},
        {"\x82\x40", false}, {"\x88\x81\x40", false}, {"a\x81", false}, {"\x81", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasTrailingBlank(c.s), c.expected) << testing::PrintToString(c.s);
}

// The blank tests find characters by the framework's one lead-byte rule: a trailing space or
// ideographic space counts exactly when the framework says that a character starts there.
TEST(GeneralHelpers, BlanksFollowTheFrameworksCharacterRule)
{
    for (int b = 1; b < 256; ++b) {
        for (const std::string blank : {" ", "\t", "\x81\x40"}) {
            std::string s = std::string(1, static_cast<char>(b)) + blank;
            bool starts = ByteType(s, 2) != mbTrailByte;
            EXPECT_EQ(HasTrailingBlank(s), starts) << testing::PrintToString(s);
            EXPECT_EQ(TrimRightBlanks(s), starts ? s.substr(0, b == ' ' || b == '\t' ? 0 : 1) : s)
                << testing::PrintToString(s);
        }
    }
}

TEST(GeneralHelpers, IsPlatformDependentChar)
{
    struct Case
    {
        std::string s;
        int index;
        bool expected;
    };
    const Case cases[] = {
        {"\x85\x40", 1, true},  {"\x85\x3F", 1, false}, {"\x86\x9F", 1, true},
        {"\x87\x40", 1, true},  {"\x88\x9E", 1, true},  {"\x88\x9F", 1, false},
        {"\x89\x40", 1, false}, {"\xEA\xA4", 1, false}, {"\xEB\x40", 1, true},
        {"\xEB\x3F", 1, false}, {"\xEC\x40", 1, true},  {"\xEE\xFC", 1, true},
        {"\xEF\xFC", 1, true},  {"\xEF\xFD", 1, false}, {"\xF0\x40", 1, true},
        {"\xF0\x3F", 1, false}, {"\xF5\x40", 1, true},  {"\x82\xA0", 1, false},
        {"a\x87\x40", 2, true}, {"a\x87\x40", 1, false},
        // No trail byte, or an index outside the string: nothing is read.
        {"\x87", 1, false},     {"a\x86", 2, false},    {"\x87\x40", 0, false},
        {"\x87\x40", 2, false}, {"\x87\x40", 3, false}, {"", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlatformDependentChar(c.s, c.index), c.expected)
            << testing::PrintToString(c.s) << " at " << c.index;
}
