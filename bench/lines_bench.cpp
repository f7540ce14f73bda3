// Times building the lines of a diff pane row by row, as the result window's aligned rebuild
// does (add a row, then set its colour and number), with and without reserving the rows first.
//
//   lines_bench [ROWS]   (default 1000000)
//
// Prints "name: value" lines: the first build of each kind (into a fresh heap) and the best
// of three.
#include "compare/DiffLines.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds(int64_t Ticks)
{
    static double freq = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return static_cast<double>(v.QuadPart);
    }();
    return Ticks / freq;
}

int64_t Now()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

struct TTimes
{
    double first = 0, best = 1e9;
};

TTimes Build(const std::vector<std::string>& Rows, bool ReserveFirst)
{
    TTimes times;
    for (int run = 0; run < 3; ++run) {
        TLines lines(nullptr);
        int64_t start = Now();
        lines.BeginUpdate();
        if (ReserveFirst)
            lines.SetCapacity(static_cast<int>(Rows.size()));
        for (size_t i = 0; i < Rows.size(); ++i) {
            int index = lines.Add(Rows[i]);
            TDiffLineObj* obj = lines.GetLineObj(index);
            obj->Color = static_cast<TColor>(i & 0xFFFFFF);
            obj->Number = static_cast<int>(i + 1);
        }
        lines.EndUpdate();
        double seconds = Seconds(Now() - start);
        if (run == 0)
            times.first = seconds;
        times.best = std::min(times.best, seconds);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: lines_bench [ROWS]\n");
        return 2;
    }
    std::vector<std::string> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.push_back("INSERT INTO T VALUES (" + std::to_string(i) + ", 'some text of a dump line');");
    std::printf("rows: %d\n", count);
    for (bool reserve : {true, false}) {
        TTimes times = Build(rows, reserve);
        const char* name = reserve ? "build after reserve" : "build";
        std::printf("%s, first: %.3f s\n%s, best of 3: %.3f s\n", name, times.first, name, times.best);
    }
    return 0;
}
