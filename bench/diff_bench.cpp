// Times the line comparison on two text files: read, split, hash, compare, each measured
// inside the process so that the start-up of the process is not counted.
//
//   diff_bench [--chunks] [--no-pump] [--ignore-case] [--ignore-blanks] FILE1 FILE2
//
// Prints "name: value" lines; with --chunks also every chunk as "add|delete|modify POS1 POS2 COUNT".
// The pump is the window's: the message queue at most every 5 ms. --no-pump leaves the
// message queue alone (the search alone is timed).
#include "compare/engine/DiffUnit.h"
#include "compare/engine/LineIdentities.h"
#include "compare/engine/Pump.h"
#include "compare/engine/TextLines.h"

#include "framework/System.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int64_t Now()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

double Freq()
{
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return static_cast<double>(v.QuadPart);
}

// The queue of a program without windows of its own: what the window's pump does
// without the framework.
void RunQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool printChunks = false, pump = true, ignoreCase = false, ignoreBlanks = false;
    const char* files[2] = {nullptr, nullptr};
    int nfiles = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--chunks"))
            printChunks = true;
        else if (!std::strcmp(argv[i], "--no-pump"))
            pump = false;
        else if (!std::strcmp(argv[i], "--ignore-case"))
            ignoreCase = true;
        else if (!std::strcmp(argv[i], "--ignore-blanks"))
            ignoreBlanks = true;
        else if (nfiles < 2)
            files[nfiles++] = argv[i];
        else
            nfiles = 3;
    }
    if (nfiles != 2) {
        std::fprintf(stderr, "usage: diff_bench [--chunks] [--no-pump] [--ignore-case] [--ignore-blanks] FILE1 FILE2\n");
        return 2;
    }

    const double freq = Freq();
    auto ms = [freq](int64_t ticks) { return ticks * 1000.0 / freq; };

    int64_t t0 = Now();
    TTextLines lines[2];
    try {
        for (int i = 0; i < 2; ++i)
            lines[i].LoadFromFile(files[i]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "diff_bench: %s\n", e.Message().c_str());
        return 1;
    }
    int64_t t2 = Now();
    // Line identities, as the window compares them.
    TLineIdentities ids(ignoreCase, ignoreBlanks);
    std::vector<uint32_t> hashes[2];
    for (int i = 0; i < 2; ++i) {
        hashes[i].resize(static_cast<size_t>(lines[i].Count()));
        for (int j = 0; j < lines[i].Count(); ++j)
            hashes[i][j] = ids.Identify(lines[i].Line(j));
    }
    int64_t t3 = Now();

    TDiff diff(nullptr);
    long long pumps = 0;
    int64_t pumpTicks = 0;
    int progressEvents = 0, lastPercent = -1;
    diff.SetOnProgress([&](TObject*, int percent) {
        ++progressEvents;
        lastPercent = percent;
    });
    long long steps = 0;
    TPumpThrottle throttle([&] {
        int64_t s = Now();
        RunQueue();
        pumpTicks += Now() - s;
        ++pumps;
    });
    if (pump)
        diff.SetMessagePump([&] {
            ++steps;
            throttle();
        });
    else
        diff.SetMessagePump([&] { ++steps; });

    static const uint32_t none = 0;
    const uint32_t* a = hashes[0].empty() ? &none : hashes[0].data();
    const uint32_t* b = hashes[1].empty() ? &none : hashes[1].data();
    int64_t t4 = Now();
    bool ok = diff.Compare(a, b, static_cast<int>(hashes[0].size()), static_cast<int>(hashes[1].size()));
    int64_t t5 = Now();

    // The cost of the clock itself, taken twice per pump above.
    int64_t c0 = Now();
    for (int i = 0; i < 10000; ++i)
        Now();
    double clockUs = ms(Now() - c0) * 1000.0 / 10000;

    long long added = 0, deleted = 0, modified = 0;
    for (int i = 0; i < diff.ChunkCount(); ++i) {
        TDiffChunk c = diff.GetChunk(i);
        (c.Kind == dkAdd ? added : c.Kind == dkDelete ? deleted : modified) += c.Count;
    }

    std::printf("result: %s\n", ok ? "ok" : "failed");
    std::printf("lines1: %d\nlines2: %d\n", lines[0].Count(), lines[1].Count());
    std::printf("read_ms: %.1f\nsplit_ms: %.1f\nhash_ms: %.1f\ncompare_ms: %.1f\n", ms(t2 - t0), 0.0,
                ms(t3 - t2), ms(t5 - t4));
    std::printf("steps: %lld\npumps: %lld\npump_ms: %.1f\npump_us_each: %.2f\nclock_us: %.3f\n", steps, pumps,
                ms(pumpTicks), pumps ? ms(pumpTicks) * 1000.0 / pumps : 0.0, clockUs);
    std::printf("progress_events: %d\nlast_percent: %d\n", progressEvents, lastPercent);
    std::printf("chunks: %d\nadded: %lld\ndeleted: %lld\nmodified: %lld\nchanged_lines: %lld\n",
                diff.ChunkCount(), added, deleted, modified, added + deleted + 2 * modified);
    if (printChunks) {
        static const char* const kinds[] = {"add", "delete", "modify"};
        for (int i = 0; i < diff.ChunkCount(); ++i) {
            TDiffChunk c = diff.GetChunk(i);
            std::printf("%s %d %d %d\n", kinds[c.Kind], c.Pos1, c.Pos2, c.Count);
        }
    }
    return ok ? 0 : 1;
}
