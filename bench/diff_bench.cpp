// Times the line comparison on two text files: read, split, hash, compare, each measured
// inside the process so that the start-up of the process is not counted.
//
//   diff_bench [--chunks] [--no-pump] [--ignore-case] [--ignore-blanks] FILE1 FILE2
//
// Prints "name: value" lines; with --chunks also every chunk as "add|delete|modify POS1 POS2 COUNT".
// --no-pump leaves the message queue alone (the search alone is timed).
#include "compare/DiffUnit.h"
#include "compare/HashUnit.h"

#include "framework/Forms.h"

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

bool LoadFile(const char* name, std::string& out)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return true;
}

// Lines end at LF; a CR before it belongs to the line end. A last line without LF counts.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.emplace_back(text, start, stop - start);
        start = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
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
    std::string text[2];
    for (int i = 0; i < 2; ++i)
        if (!LoadFile(files[i], text[i])) {
            std::fprintf(stderr, "diff_bench: cannot read %s\n", files[i]);
            return 1;
        }
    int64_t t1 = Now();
    std::vector<std::string> lines[2] = {SplitLines(text[0]), SplitLines(text[1])};
    int64_t t2 = Now();
    std::vector<uint32_t> hashes[2];
    for (int i = 0; i < 2; ++i) {
        hashes[i].reserve(lines[i].size());
        for (const std::string& s : lines[i])
            hashes[i].push_back(LineHash(s, ignoreCase, ignoreBlanks));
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
    if (pump)
        diff.SetMessagePump([&] {
            int64_t s = Now();
            Application->ProcessMessages();
            pumpTicks += Now() - s;
            ++pumps;
        });
    else
        diff.SetMessagePump([&] { ++pumps; });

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
    std::printf("lines1: %zu\nlines2: %zu\n", lines[0].size(), lines[1].size());
    std::printf("read_ms: %.1f\nsplit_ms: %.1f\nhash_ms: %.1f\ncompare_ms: %.1f\n", ms(t1 - t0),
                ms(t2 - t1), ms(t3 - t2), ms(t5 - t4));
    std::printf("pumps: %lld\npump_ms: %.1f\npump_us_each: %.2f\nclock_us: %.3f\n", pumps,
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
