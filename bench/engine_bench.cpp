// Times the engine's byte-level pieces in the process: CRC-32 over a large buffer (the
// sliced table against the one-table loop it replaces, same value required) and the line
// search on one long line of a single letter (every position a candidate).
//
//   engine_bench [MEGABYTES]      (default 64; the search line is 1 MB)
//
// Prints "name: value" lines.
#include "compare/engine/HashUnit.h"
#include "compare/engine/Searches.h"

#include "framework/Classes.h"

#include "BenchClock.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The one-table loop: one look-up per byte, the table built from the polynomial.
uint32_t BytewiseCrc32(const unsigned char* p, size_t n)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int b = 0; b < 8; ++b)
                c = (c >> 1) ^ (c & 1 ? 0xEDB88320u : 0u);
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace

int main(int argc, char** argv)
{
    const int mb = argc > 1 ? std::atoi(argv[1]) : 64;
    std::vector<unsigned char> data(static_cast<size_t>(mb) << 20);
    uint32_t state = 1;
    for (unsigned char& b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }

    double t0 = Seconds();
    const uint32_t sliced = Crc32(data.data(), static_cast<int>(data.size()));
    double t1 = Seconds();
    const uint32_t bytewise = BytewiseCrc32(data.data(), data.size());
    double t2 = Seconds();
    // Line-sized pieces, as the identities hash them.
    uint32_t sum = 0;
    for (size_t at = 0; at + 66 <= data.size(); at += 66)
        sum += Crc32(data.data() + at, 66);
    double t3 = Seconds();

    std::printf("crc_mb: %d\ncrc_equal: %s\n", mb, sliced == bytewise ? "yes" : "NO");
    std::printf("crc_sliced_mb_s: %.0f\ncrc_bytewise_mb_s: %.0f\ncrc_66_byte_lines_mb_s: %.0f (%u)\n",
                mb / (t1 - t0), mb / (t2 - t1), mb / (t3 - t2), sum & 1);

    TStringList lines;
    lines.Add(std::string(1 << 20, 'a'));
    TSearch search(nullptr);
    search.SetPattern("aa");
    POINT match{-1, -1};
    double s0 = Seconds();
    const bool back = FindBackwardInLines(search, &lines, POINT{1 << 20, 0}, false, match);
    double s1 = Seconds();
    const bool word = FindForwardInLines(search, &lines, POINT{0, 0}, true, match);
    double s2 = Seconds();
    std::printf("search_line_bytes: %d\nsearch_backward_s: %.4f (%s)\nsearch_whole_word_forward_s: %.4f (%s)\n",
                1 << 20, s1 - s0, back ? "found" : "none", s2 - s1, word ? "found" : "none");
    std::printf("boundary_steps: %lld\n", static_cast<long long>(search.BoundarySteps()));
    return sliced == bytewise ? 0 : 1;
}
