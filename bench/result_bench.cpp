// Times the result window on two files: loading both into the window, comparing (line
// identities, the difference engine with its message pump) and rebuilding the aligned view,
// and the first paint of the shown window; all measured inside the process. Ends with the
// process's peak memory.
//
//   result_bench [--hidden] FILE1 FILE2
//
// Prints "name: value" lines.
//
// The control libraries run as in the comparison program, so the comparison's message pump
// passes the Unicode message hook.
#include "compare/Main.h"
#include "support/UniSysUtils.h"
#include "ui/ControlLibraries.h"

#include "framework/Forms.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
    bool show = true;
    const char* files[2] = {nullptr, nullptr};
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--hidden"))
            show = false;
        else if (n < 2)
            files[n++] = argv[i];
        else
            n = 3;
    }
    if (n != 2) {
        std::fprintf(stderr, "usage: result_bench [--hidden] FILE1 FILE2\n");
        return 2;
    }
    // Not stopped: the process ends by ExitProcess below.
    TControlLibraries libraries;
    TResultSources sources;
    sources.LeftFile = files[0];
    sources.RightFile = files[1];
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string settings = std::string(temp) + "result_bench.ini";
    sources.SettingsFile = UniAnsiToWide(settings);

    int64_t t0 = Now();
    TMainForm* form = CreateForm<TMainForm>(nullptr, sources);
    int64_t t1 = Now();
    if (show) {
        form->SetBounds(0, 0, 1000, 700);
        form->Show();
        Application->ProcessMessages();
    }
    long long pumps = 0, messages = 0;
    Application->SetOnMessage([&](MSG&, bool&) { ++messages; });
    // Counts the window's own pump calls (one per search step; the queue runs at most every 5 ms).
    TMessagePump windowPump = form->Engine()->MessagePump();
    form->Engine()->SetMessagePump([&] {
        ++pumps;
        windowPump();
    });
    int64_t t2 = Now();
    form->mnuCompareClick(nullptr);
    int64_t t3 = Now();
    form->BuildResultView();
    int64_t t4 = Now();
    int64_t paint = 0;
    if (show) {
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Application->ProcessMessages();
        paint = Now() - t4;
    }

    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);

    std::printf("result: %s\n", form->Compared() ? "ok" : "failed");
    std::printf("lines1: %d\nlines2: %d\nrows: %d\n", form->LeftSource()->Count(), form->RightSource()->Count(),
                form->LeftPane()->Lines()->Count());
    std::printf("status: %s\n", form->StatusText().c_str());
    std::printf("load_s: %.3f\ncompare_rebuild_s: %.3f\nrebuild_s: %.3f\ncompare_s: %.3f\npaint_s: %.3f\n",
                Seconds(t1 - t0), Seconds(t3 - t2), Seconds(t4 - t3), Seconds((t3 - t2) - (t4 - t3)),
                Seconds(paint));
    std::printf("steps: %lld\nmessages: %lld\n", pumps, messages);
    std::printf("peak_working_set_mb: %.1f\npeak_pagefile_mb: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0,
                pmc.PeakPagefileUsage / 1048576.0);
    std::fflush(stdout);
    DeleteFileA(settings.c_str());
    // Tearing down a shown window costs seconds under Wine and measures nothing.
    ExitProcess(form->Compared() ? 0 : 1);
}
