#include "compare/HashUnit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t CrcOf(const char* s) { return Crc32(s, static_cast<int>(std::strlen(s))); }

} // namespace

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
    EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    const unsigned char high[] = {0x00, 0xFF, 0x80, 0x7F};
    EXPECT_EQ(Crc32(high, 4), 0x64E51F17u);
}

TEST(Crc32, EmptyOrNegativeCountGivesZero)
{
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    EXPECT_EQ(Crc32("abc", 0), 0u);
    EXPECT_EQ(Crc32("abc", -5), 0u);
}

// Each line must hash under its options exactly as the plain CRC of the reference text.
struct LineHashCase
{
    const char* line;
    bool ignoreCase;
    bool ignoreBlanks;
    const char* same;
};

// A failing case names its line and options.
void PrintTo(const LineHashCase& c, std::ostream* os)
{
    *os << "\"" << c.line << "\"" << (c.ignoreCase ? " ignoring case" : "") << (c.ignoreBlanks ? " ignoring blanks" : "");
}

class LineHashTable : public testing::TestWithParam<LineHashCase> {};

TEST_P(LineHashTable, HashesAsReference)
{
    const LineHashCase& c = GetParam();
    EXPECT_EQ(LineHash(c.line, c.ignoreCase, c.ignoreBlanks), CrcOf(c.same));
}

INSTANTIATE_TEST_SUITE_P(
    Options, LineHashTable,
    testing::Values(
        LineHashCase{"", false, false, ""},
        LineHashCase{"", true, true, ""},
        LineHashCase{" \t \t", false, true, ""},
        LineHashCase{" \t \t", false, false, " \t \t"},
        LineHashCase{"a b", false, true, "ab"},
        LineHashCase{"a b", false, false, "a b"},
        LineHashCase{"ABC", true, false, "abc"},
        LineHashCase{"ABC", false, false, "ABC"},
        LineHashCase{"ABC", false, true, "ABC"},
        // Blanks go first, then the case.
        LineHashCase{" A\tB C ", true, true, "abc"},
        // Only TAB and blank are removed: CR, LF, vertical tab and the full-width blank stay.
        LineHashCase{"a\r\n", false, true, "a\r\n"},
        LineHashCase{"a\vb", false, true, "a\vb"},
        LineHashCase{"a\x81\x40" "b", false, true, "a\x81\x40" "b"},
        LineHashCase{"a \x81\x40 b", false, true, "a\x81\x40" "b"},
        // Double-byte characters keep their trail bytes, even ones in the ASCII letter range.
        LineHashCase{"\x83\x41\x83\x5A", true, false, "\x83\x41\x83\x5A"},
        LineHashCase{"COL_\x95\x5C NAME", true, true, "col_\x95\x5Cname"},
        LineHashCase{"\x82\x60\x82\x61", false, false, "\x82\x60\x82\x61"}));

TEST(LineHash, OptionsWidenEqualityOnlyWhenSet)
{
    EXPECT_NE(LineHash("a b", false, false), LineHash("ab", false, false));
    EXPECT_EQ(LineHash("a b", false, true), LineHash("ab", false, true));
    EXPECT_NE(LineHash("ABC", false, false), LineHash("abc", false, false));
    EXPECT_EQ(LineHash("ABC", true, false), LineHash("abc", true, false));
    EXPECT_NE(LineHash("\x81\x40", false, true), LineHash("", false, true));
}
