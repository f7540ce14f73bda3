// Times the result window's comparison report on two files: the window loads and compares the
// pair (hidden), then writes the report through its hidden report editor (the report writer
// called with a file name, the dialog left out). Ends with the report's rows in the editor and
// the process's peak memory.
//
//   report_bench FILE1 FILE2 REPORT
//
// Prints "name: value" lines.
#include "compare/Main.h"
#include "editor/extended/TovikEditorEx.h"
#include "support/UniSysUtils.h"

#include "framework/Forms.h"

#include "BenchClock.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: report_bench FILE1 FILE2 REPORT\n");
        return 2;
    }
    TResultSources sources;
    sources.LeftFile = argv[1];
    sources.RightFile = argv[2];
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string settings = std::string(temp) + "report_bench.ini";
    sources.SettingsFile = UniAnsiToWide(settings);

    TMainForm* form = CreateForm<TMainForm>(nullptr, sources);
    const double t0 = Seconds();
    form->mnuCompareClick(nullptr);
    const double t1 = Seconds();
    bool saved = true;
    try {
        form->SaveReport(argv[3]);
    } catch (...) {
        saved = false;
    }
    const double t2 = Seconds();

    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("result: %s\n", form->Compared() && saved ? "ok" : "failed");
    std::printf("lines1: %d\nlines2: %d\n", form->LeftSource()->Count(), form->RightSource()->Count());
    std::printf("report_lines: %d\nreport_rows: %d\n", form->TovikEditorEx1->Lines()->Count(),
                form->TovikEditorEx1->ScreenStrings().Count());
    std::printf("compare_s: %.3f\nreport_s: %.3f\n", t1 - t0, t2 - t1);
    std::printf("peak_working_set_mb: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0);
    std::fflush(stdout);
    DeleteFileA(settings.c_str());
    ExitProcess(form->Compared() && saved ? 0 : 1);
}
