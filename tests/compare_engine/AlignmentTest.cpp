#include "compare/engine/Alignment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A row as "kind left right" with line numbers (0 for a filler), e.g. "= 1 1", "+ 0 2".
std::string Show(const TAlignedRow& r)
{
    static const char kinds[] = {'=', '+', '~', '-'};
    return std::string(1, kinds[r.Kind]) + " " + std::to_string(r.LeftNumber()) + " " +
           std::to_string(r.RightNumber());
}

struct AlignCase
{
    const char* name;
    std::vector<TDiffChunk> chunks;
    int count1;
    bool diffsOnly;
    std::vector<std::string> rows;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class AlignTable : public testing::TestWithParam<AlignCase> {};

} // namespace

TEST_P(AlignTable, RowsPairTheLinesOfBothSides)
{
    const AlignCase& c = GetParam();
    const std::vector<TAlignedRow> rows = AlignRows(c.chunks, c.count1, c.diffsOnly);
    std::vector<std::string> shown;
    for (const TAlignedRow& r : rows)
        shown.push_back(Show(r));
    EXPECT_EQ(shown, c.rows);
    // Sized once: the reservation is exactly what the rows need.
    EXPECT_EQ(rows.capacity(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, AlignTable,
    testing::Values(
        AlignCase{"Equal", {}, 3, false, {"= 1 1", "= 2 2", "= 3 3"}},
        AlignCase{"EqualDiffsOnly", {}, 3, true, {}},
        // (a, b, c) against (a, x, c)
        AlignCase{"Modified", {{dkModify, 1, 1, 1}}, 3, false, {"= 1 1", "~ 2 2", "= 3 3"}},
        // (a, b) against (a)
        AlignCase{"DeletedAtEnd", {{dkDelete, 1, 0, 1}}, 2, false, {"= 1 1", "- 2 0"}},
        // (a, c) against (a, b1, b2, c)
        AlignCase{"Added", {{dkAdd, 1, 1, 2}}, 2, false, {"= 1 1", "+ 0 2", "+ 0 3", "= 2 4"}},
        // (x) against (a, a, a, a, x, a, a)
        AlignCase{"AddedBeforeAndAfter",
                  {{dkAdd, 0, 0, 4}, {dkAdd, 1, 5, 2}},
                  1,
                  false,
                  {"+ 0 1", "+ 0 2", "+ 0 3", "+ 0 4", "= 1 5", "+ 0 6", "+ 0 7"}},
        // (a, b) against (c): the modified pair comes first, then the delete at the same place
        AlignCase{"ModifyThenDelete", {{dkModify, 0, 0, 1}, {dkDelete, 1, 0, 1}}, 2, false, {"~ 1 1", "- 2 0"}},
        // 1..9 against 1 2 X 4 5 6 8 9 Y: numbers stay those of the source files
        AlignCase{"DiffsOnlyKeepsSourceNumbers",
                  {{dkModify, 2, 2, 1}, {dkDelete, 6, 0, 1}, {dkAdd, 9, 8, 1}},
                  9,
                  true,
                  {"~ 3 3", "- 7 0", "+ 0 9"}},
        AlignCase{"AllOfItShown",
                  {{dkModify, 2, 2, 1}, {dkDelete, 6, 0, 1}, {dkAdd, 9, 8, 1}},
                  9,
                  false,
                  {"= 1 1", "= 2 2", "~ 3 3", "= 4 4", "= 5 5", "= 6 6", "- 7 0", "= 8 7", "= 9 8", "+ 0 9"}}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });
