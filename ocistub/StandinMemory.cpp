// SQLite's memory for the stand-in. A sort keeps its rows in one buffer that SQLite doubles
// as it fills; Wine's heap moves every large block it grows (a new mapping and a copy), so a
// sort of 100 000 rows copied its buffer at each doubling and touched twice its memory. Here
// a large block lies at the start of a reserved range and grows in place: its pages are
// committed as it reaches them and nothing is copied. Small blocks come from the C heap.
#include "sqlite3.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every block starts with its size and, for a large one, the bytes its range reserves
// (0 for a block of the C heap); 16 bytes keep the caller's memory as aligned as malloc's.
struct THeader
{
    uint64_t Size;
    uint64_t Reserved;
};
static_assert(sizeof(THeader) == 16, "the header keeps 16-byte alignment");

constexpr uint64_t kLargeBlock = 1u << 20;   // from here a block has a range of its own
constexpr uint64_t kLargeRange = 64u << 20;  // the least a large block reserves
constexpr uint64_t kPage = 4096;

uint64_t RoundUp(uint64_t N, uint64_t To)
{
    return (N + To - 1) / To * To;
}

THeader* HeaderOf(void* P)
{
    return reinterpret_cast<THeader*>(static_cast<char*>(P) - sizeof(THeader));
}

void* NewLarge(uint64_t Size)
{
    const uint64_t total = Size + sizeof(THeader);
    const uint64_t reserved = RoundUp(std::max(total * 2, kLargeRange), 1u << 16);
    void* base = VirtualAlloc(nullptr, static_cast<SIZE_T>(reserved), MEM_RESERVE, PAGE_NOACCESS);
    if (!base)
        return nullptr;
    if (!VirtualAlloc(base, static_cast<SIZE_T>(RoundUp(total, kPage)), MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    auto* h = static_cast<THeader*>(base);
    h->Size = Size;
    h->Reserved = reserved;
    return h + 1;
}

void* Malloc(int N)
{
    const uint64_t size = static_cast<uint64_t>(std::max(N, 0));
    if (size >= kLargeBlock)
        return NewLarge(size);
    auto* h = static_cast<THeader*>(std::malloc(static_cast<size_t>(size + sizeof(THeader))));
    if (!h)
        return nullptr;
    h->Size = size;
    h->Reserved = 0;
    return h + 1;
}

void Free(void* P)
{
    if (!P)
        return;
    THeader* h = HeaderOf(P);
    if (h->Reserved)
        VirtualFree(h, 0, MEM_RELEASE);
    else
        std::free(h);
}

void* Realloc(void* P, int N)
{
    if (!P)
        return Malloc(N);
    const uint64_t size = static_cast<uint64_t>(std::max(N, 0));
    THeader* h = HeaderOf(P);
    if (h->Reserved && size + sizeof(THeader) <= h->Reserved) {
        // In place: the pages up to the new end are committed (committing committed pages
        // is allowed); a smaller block keeps its pages until it is freed.
        const uint64_t committed = RoundUp(h->Size + sizeof(THeader), kPage);
        const uint64_t needed = RoundUp(size + sizeof(THeader), kPage);
        if (needed > committed &&
            !VirtualAlloc(reinterpret_cast<char*>(h) + committed,
                          static_cast<SIZE_T>(needed - committed), MEM_COMMIT, PAGE_READWRITE))
            return nullptr;
        h->Size = size;
        return P;
    }
    if (!h->Reserved && size < kLargeBlock) {
        auto* grown = static_cast<THeader*>(std::realloc(h, static_cast<size_t>(size + sizeof(THeader))));
        if (!grown)
            return nullptr;
        grown->Size = size;
        return grown + 1;
    }
    void* moved = Malloc(N);
    if (!moved)
        return nullptr;
    std::memcpy(moved, P, static_cast<size_t>(std::min(h->Size, size)));
    Free(P);
    return moved;
}

int Size(void* P)
{
    return P ? static_cast<int>(HeaderOf(P)->Size) : 0;
}

int Roundup(int N)
{
    return (N + 7) & ~7;
}

int Init(void*)
{
    return SQLITE_OK;
}

void Shutdown(void*)
{
}

// Before any other SQLite call: the library loads this unit with the stand-in.
const bool kInstalled = [] {
    static const sqlite3_mem_methods methods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}();

} // namespace
