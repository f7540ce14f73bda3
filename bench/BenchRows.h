// A benchmark row against its peer: the two times and the GDI object count around them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

struct BenchRow
{
    const char* Name;
    double Ours = 0, Peer = 0; // seconds
    int GdiBefore = 0, GdiAfter = 0;
};

// The middle one of Times (the upper middle of an even count).
inline double MedianOf(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

// "row ours_ms peer_ms ratio gdi_before gdi_after", one line a row.
inline void PrintBenchRows(const std::vector<BenchRow>& Rows)
{
    std::printf("%-11s %12s %12s %8s %10s %9s\n", "row", "ours_ms", "peer_ms", "ratio", "gdi_before", "gdi_after");
    for (const BenchRow& r : Rows)
        std::printf("%-11s %12.3f %12.3f %8.2f %10d %9d\n", r.Name, r.Ours * 1000, r.Peer * 1000, r.Ours / r.Peer,
                    r.GdiBefore, r.GdiAfter);
}
