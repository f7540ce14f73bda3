// SQLite's memory in the stand-in: a large block grows in place within its reserved range,
// moves whole beyond it, and keeps its bytes through every change of size.
#include "sqlite3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Marks a byte in every 64 KB and the last one.
constexpr size_t kStride = 65537;

void Fill(void* P, size_t N, unsigned char First)
{
    auto* bytes = static_cast<unsigned char*>(P);
    for (size_t i = 0; i < N; i += kStride)
        bytes[i] = static_cast<unsigned char>(First + i / kStride);
    bytes[N - 1] = First;
}

// The marks of a block filled to Filled bytes, as far as the first N bytes hold them.
bool Holds(const void* P, size_t N, size_t Filled, unsigned char First)
{
    auto* bytes = static_cast<const unsigned char*>(P);
    for (size_t i = 0; i < N; i += kStride)
        if (bytes[i] != static_cast<unsigned char>(First + i / kStride))
            return false;
    return N < Filled || bytes[N - 1] == First;
}

constexpr sqlite3_uint64 kMB = 1 << 20;

TEST(SqliteMemory, BlocksKeepTheirBytesThroughEveryResize)
{
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    struct Step
    {
        const char* name;
        sqlite3_uint64 size;
        bool inPlace; // the block stays where it is
    };
    // From a small block of the heap to a large one, growing in its range, moving beyond it,
    // and shrinking again.
    const Step steps[] = {
        {"small grows", 3000, false},       {"becomes large", 2 * kMB, false},
        {"grows in its range", 9 * kMB, true}, {"grows to its range's end", 60 * kMB, true},
        {"outgrows its range", 70 * kMB, false}, {"shrinks", 100, true},
    };
    sqlite3_uint64 held = 1000;
    void* p = sqlite3_malloc64(held);
    ASSERT_NE(p, nullptr);
    Fill(p, held, 1);
    unsigned char first = 1;
    for (const Step& s : steps) {
        void* q = sqlite3_realloc64(p, s.size);
        ASSERT_NE(q, nullptr) << s.name;
        EXPECT_TRUE(Holds(q, s.size < held ? s.size : held, held, first)) << s.name;
        if (s.inPlace) {
            EXPECT_EQ(q, p) << s.name;
        }
        EXPECT_GE(sqlite3_msize(q), s.size) << s.name;
        // Every byte of the new size can be written.
        ++first;
        Fill(q, s.size, first);
        p = q;
        held = s.size;
    }
    sqlite3_free(p);
}

} // namespace
