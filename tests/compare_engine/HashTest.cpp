#include "compare/engine/HashUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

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

TEST(Crc32, AgreesWithTheBitwiseDefinitionAtEveryLengthAndAlignment)
{
    // The register shifted bit by bit, no table: every length 0..80 from every start 0..7,
    // so blocks of eight, their tails and unaligned starts all meet the definition.
    auto bitwise = [](const unsigned char* p, int n) {
        uint32_t crc = 0xFFFFFFFFu;
        for (int i = 0; i < n; ++i) {
            crc ^= p[i];
            for (int b = 0; b < 8; ++b)
                crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
        }
        return ~crc;
    };
    unsigned char bytes[96];
    uint32_t state = 12345;
    for (unsigned char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }
    for (int start = 0; start < 8; ++start)
        for (int n = 0; n <= 80; ++n)
            ASSERT_EQ(Crc32(bytes + start, n), bitwise(bytes + start, n)) << "start " << start << " length " << n;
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
