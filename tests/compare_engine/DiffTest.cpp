#include "compare/engine/DiffUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Seq = std::vector<uint32_t>;

// One letter, one line hash.
Seq Lines(const std::string& s) { return Seq(s.begin(), s.end()); }

struct Chunk
{
    TDiffKind kind;
    int pos1, pos2, count;
    bool operator==(const Chunk&) const = default;
};

void PrintTo(const Chunk& c, std::ostream* os)
{
    static const char* const names[] = {"add", "delete", "modify"};
    *os << names[c.kind] << "(" << c.pos1 << "," << c.pos2 << "," << c.count << ")";
}

std::vector<Chunk> Chunks(const TDiff& diff)
{
    std::vector<Chunk> out;
    for (int i = 0; i < diff.ChunkCount(); ++i) {
        TDiffChunk c = diff.GetChunk(i);
        out.push_back({c.Kind, c.Pos1, c.Pos2, c.Count});
    }
    return out;
}

// The engine needs a valid pointer even for an empty sequence.
bool CompareSeqs(TDiff& diff, const Seq& a, const Seq& b)
{
    static const uint32_t none = 0;
    return diff.Compare(a.empty() ? &none : a.data(), b.empty() ? &none : b.data(),
                        static_cast<int>(a.size()), static_cast<int>(b.size()));
}

int LcsLength(const Seq& a, const Seq& b)
{
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

// Walks the chunks over both sequences: positions must ascend and agree with each other,
// uncovered lines must be equal, modified ones different, and what is left must be equal.
// Also checks the run rules: no unmerged neighbours, and added lines followed by deleted
// lines at one place always pair up, the modified run first.
testing::AssertionResult ValidScript(const Seq& a, const Seq& b, const std::vector<Chunk>& chunks,
                                     int* changedLines)
{
    const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
    int i = 0, j = 0, changed = 0;
    const Chunk* prev = nullptr;
    for (size_t n = 0; n < chunks.size(); ++n) {
        const Chunk& c = chunks[n];
        auto fail = [&](const char* why) {
            return testing::AssertionFailure() << "chunk " << n << ": " << why;
        };
        if (c.count < 1)
            return fail("empty chunk");
        const int gap = c.pos1 - i;
        if (gap < 0 || i + gap > la || j + gap > lb)
            return fail("position out of order");
        for (int t = 0; t < gap; ++t)
            if (a[i + t] != b[j + t])
                return fail("uncovered lines differ");
        i += gap;
        j += gap;
        if (prev) {
            const bool samePlace = gap == 0;
            if (samePlace && prev->kind == dkAdd && c.kind != dkAdd && prev->pos1 == c.pos1)
                return fail("added lines followed by deleted or modified ones at one place");
            if (samePlace && prev->kind == c.kind)
                return fail("neighbouring runs of one kind not merged");
        }
        switch (c.kind) {
        case dkAdd:
            if (c.pos2 != j || j + c.count > lb)
                return fail("bad add");
            j += c.count;
            changed += c.count;
            break;
        case dkDelete:
            if (c.pos2 != 0 || i + c.count > la)
                return fail("bad delete");
            i += c.count;
            changed += c.count;
            break;
        case dkModify:
            if (c.pos2 != j || i + c.count > la || j + c.count > lb)
                return fail("bad modify");
            for (int t = 0; t < c.count; ++t)
                if (a[i + t] == b[j + t])
                    return fail("modified lines are equal");
            i += c.count;
            j += c.count;
            changed += 2 * c.count;
            break;
        default:
            return fail("unknown kind");
        }
        prev = &c;
    }
    if (la - i != lb - j)
        return testing::AssertionFailure() << "tail lengths differ";
    for (; i < la; ++i, ++j)
        if (a[i] != b[j])
            return testing::AssertionFailure() << "tail lines differ";
    *changedLines = changed;
    return testing::AssertionSuccess();
}

class DiffTest : public testing::Test
{
protected:
    DiffTest() { diff.SetMessagePump([this] { ++pumps; }); }

    std::vector<Chunk> Diff(const std::string& a, const std::string& b)
    {
        EXPECT_TRUE(CompareSeqs(diff, Lines(a), Lines(b))) << a << " / " << b;
        return Chunks(diff);
    }

    TDiff diff{nullptr};
    int pumps = 0;
};

} // namespace

// Chunks written as kind(Pos1, Pos2, Count).
struct EdgeCase
{
    const char* a;
    const char* b;
    std::vector<Chunk> chunks;
};

// A failing case names its two sequences.
void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << "\"" << c.a << "\" / \"" << c.b << "\"";
}

class DiffEdgeCases : public DiffTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(DiffEdgeCases, GivesExactChunks)
{
    const EdgeCase& c = GetParam();
    EXPECT_EQ(Diff(c.a, c.b), c.chunks) << c.a << " / " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Script, DiffEdgeCases,
    testing::Values(
        EdgeCase{"abc", "abc", {}},
        EdgeCase{"", "", {}},
        EdgeCase{"ab", "c", {{dkModify, 0, 0, 1}, {dkDelete, 1, 0, 1}}},
        EdgeCase{"a", "bc", {{dkModify, 0, 0, 1}, {dkAdd, 1, 1, 1}}},
        EdgeCase{"ab", "ac", {{dkModify, 1, 1, 1}}},
        EdgeCase{"", "abc", {{dkAdd, 0, 0, 3}}},
        EdgeCase{"abc", "", {{dkDelete, 0, 0, 3}}},
        EdgeCase{"abc", "de", {{dkModify, 0, 0, 2}, {dkDelete, 2, 0, 1}}},
        EdgeCase{"ab", "cde", {{dkModify, 0, 0, 2}, {dkAdd, 2, 2, 1}}},
        EdgeCase{"abc", "xabcy", {{dkAdd, 0, 0, 1}, {dkAdd, 3, 4, 1}}},
        // The search looks one diagonal below the lowest of the range here; that cell must
        // hold the range's start, not whatever an earlier range left.
        EdgeCase{"x", "aaaaxaa", {{dkAdd, 0, 0, 4}, {dkAdd, 1, 5, 2}}},
        EdgeCase{"xy", "aaaaxaaya", {{dkAdd, 0, 0, 4}, {dkAdd, 1, 5, 2}, {dkAdd, 2, 8, 1}}}));

TEST_F(DiffTest, MatchesMinimalEditOnRandomSequences)
{
    // Small alphabets make many equal lines and many equally short scripts.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 6000; ++round) {
        const int letters = 2 + round % 4;
        std::uniform_int_distribution<int> len(0, round < 3000 ? 8 : 20);
        std::uniform_int_distribution<int> letter(0, letters - 1);
        Seq a(len(rng)), b(len(rng));
        for (auto& v : a)
            v = letter(rng);
        for (auto& v : b)
            v = letter(rng);
        // Half the cases start from a copy with a few edits, as real files do.
        if (round % 2) {
            b = a;
            for (int e = std::uniform_int_distribution<int>(0, 3)(rng); e > 0; --e) {
                const int pos = std::uniform_int_distribution<int>(0, static_cast<int>(b.size()))(rng);
                if (rng() % 2 && pos < static_cast<int>(b.size()))
                    b.erase(b.begin() + pos);
                else
                    b.insert(b.begin() + pos, letter(rng));
            }
        }
        ASSERT_TRUE(CompareSeqs(diff, a, b)) << "round " << round;
        int changed = -1;
        ASSERT_TRUE(ValidScript(a, b, Chunks(diff), &changed)) << "round " << round;
        ASSERT_EQ(changed, static_cast<int>(a.size() + b.size()) - 2 * LcsLength(a, b))
            << "round " << round;
    }
}

TEST_F(DiffTest, LongerSequencesStayMinimal)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::uniform_int_distribution<int> len(50, 300);
        std::uniform_int_distribution<int> letter(0, 2 + round % 8);
        Seq a(len(rng)), b(len(rng));
        for (auto& v : a)
            v = letter(rng);
        for (auto& v : b)
            v = letter(rng);
        ASSERT_TRUE(CompareSeqs(diff, a, b));
        int changed = -1;
        ASSERT_TRUE(ValidScript(a, b, Chunks(diff), &changed)) << "round " << round;
        ASSERT_EQ(changed, static_cast<int>(a.size() + b.size()) - 2 * LcsLength(a, b));
    }
}

TEST_F(DiffTest, AbsentSequenceFailsAndDropsOldChunks)
{
    Diff("ab", "c");
    ASSERT_GT(diff.ChunkCount(), 0);
    const uint32_t one = 1;
    EXPECT_FALSE(diff.Compare(nullptr, &one, 0, 1));
    EXPECT_EQ(diff.ChunkCount(), 0);
    EXPECT_FALSE(diff.Compare(&one, nullptr, 1, 0));
    EXPECT_EQ(diff.ChunkCount(), 0);
}

TEST_F(DiffTest, RefusesLengthsOutOfRange)
{
    // Refused before any line is read: the arrays are far shorter than the lengths.
    const uint32_t one[1] = {1};
    EXPECT_FALSE(diff.Compare(one, one, TDiff::MaxLength + 1, 1));
    EXPECT_FALSE(diff.Compare(one, one, 1, TDiff::MaxLength + 1));
    EXPECT_FALSE(diff.Compare(one, one, -1, 1));
    EXPECT_EQ(diff.ChunkCount(), 0);
    EXPECT_EQ(pumps, 0);
}

TEST_F(DiffTest, GetChunkOutOfRangeRaises)
{
    Diff("a", "b");
    ASSERT_EQ(diff.ChunkCount(), 1);
    EXPECT_THROW(diff.GetChunk(1), EListError);
    EXPECT_THROW(diff.GetChunk(-1), EListError);
}

TEST_F(DiffTest, PumpsOncePerSearchStep)
{
    // Equal sequences and a one-sided change need no search; one changed line needs one step.
    Diff("abc", "abc");
    Diff("abc", "abxc");
    EXPECT_EQ(pumps, 0);
    Diff("abc", "axc");
    EXPECT_EQ(pumps, 1);
    Diff("abcdef", "ghijkl");
    EXPECT_GT(pumps, 2);
}

TEST_F(DiffTest, CancelFromThePumpStopsTheComparison)
{
    const Seq a = Lines("abcdefghijklmnop"), b = Lines("qrstuvwxyzABCDEF");
    diff.SetMessagePump([this] {
        if (++pumps == 3)
            diff.Cancel();
    });
    EXPECT_FALSE(CompareSeqs(diff, a, b));
    EXPECT_EQ(diff.ChunkCount(), 0);
    EXPECT_EQ(pumps, 3);

    // The flag belongs to that comparison only.
    diff.SetMessagePump(nullptr);
    ASSERT_TRUE(CompareSeqs(diff, a, b));
    EXPECT_EQ(Chunks(diff), (std::vector<Chunk>{{dkModify, 0, 0, 16}}));

    diff.Cancel(); // outside a comparison: no effect on the next one
    ASSERT_TRUE(CompareSeqs(diff, a, b));
    EXPECT_EQ(diff.ChunkCount(), 1);
}

TEST_F(DiffTest, ComparisonStartedFromThePumpIsRefused)
{
    bool inner = true;
    diff.SetMessagePump([&] {
        const uint32_t x = 1, y = 2;
        inner = diff.Compare(&x, &y, 1, 1);
    });
    EXPECT_TRUE(CompareSeqs(diff, Lines("abcd"), Lines("efgh")));
    EXPECT_FALSE(inner);
    EXPECT_EQ(Chunks(diff), (std::vector<Chunk>{{dkModify, 0, 0, 4}}));
}

TEST_F(DiffTest, ErrorFromThePumpLeavesTheEngineUsable)
{
    diff.SetMessagePump([] { throw EInvalidOperation("stop"); });
    EXPECT_THROW(CompareSeqs(diff, Lines("abcd"), Lines("efgh")), EInvalidOperation);
    EXPECT_EQ(diff.ChunkCount(), 0);
    EXPECT_FALSE(diff.Comparing());
    diff.SetMessagePump(nullptr);
    EXPECT_EQ(Diff("ab", "c"), (std::vector<Chunk>{{dkModify, 0, 0, 1}, {dkDelete, 1, 0, 1}}));
}

// Every access to the diagonal vectors is bounds-checked in the tests' build of the engine:
// a read or write beside them throws. A range with delta <= 0 looks one diagonal below its
// lowest, -(M+1), which lies beyond -MaxD when M is the longer length.
TEST_F(DiffTest, DiagonalVectorsAreNeverReadOutside)
{
    struct Case
    {
        const char *a, *b;
    };
    const Case cases[] = {{"x", "aaaaxaa"}, {"xy", "aaaaxaaya"}, {"", "abc"}, {"a", "bcdefg"},
                          {"ab", "ba"},     {"abc", "cba"},     {"q", "q"},   {"ab", "xaybz"}};
    for (const Case& c : cases) {
        const Seq a = Lines(c.a), b = Lines(c.b);
        EXPECT_NO_THROW(CompareSeqs(diff, a, b)) << c.a << " / " << c.b;
        EXPECT_NO_THROW(CompareSeqs(diff, b, a)) << c.b << " / " << c.a;
    }
    // Random pairs where the second is the longer, so M reaches MaxD.
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        std::uniform_int_distribution<int> len(0, 12);
        Seq a(len(rng)), b(a.size() + len(rng));
        for (auto& v : a)
            v = rng() % 3;
        for (auto& v : b)
            v = rng() % 3;
        int changed = -1;
        ASSERT_NO_THROW(CompareSeqs(diff, a, b)) << "round " << round;
        ASSERT_TRUE(ValidScript(a, b, Chunks(diff), &changed)) << "round " << round;
    }
}
