// Runs the dump program for scripts/dump as the comparison program runs it: a private TEMP and
// TMP (so that two runs never read each other's work file), the client's folder first on PATH,
// its message boxes answered with OK and written to standard output as "caption: text" (code
// page 932), nothing else of the Wine session touched:
//   rundump TEMPFOLDER CLIENTBIN PROGRAM [ARGUMENTS...]
// The arguments reach PROGRAM exactly as this program's command line holds them. The dump
// program runs in a job that ends with this process, so ending rundump ends the dump.
// Exit code: the dump program's; 2 on a usage error or when it could not start.
#include "DumpProcess.h"
#include "WindowHarness.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The command line after its first Count arguments, split by the C runtime's rules (the rules
// Wine quotes a Unix argument list by), left as it is.
const char* SkipArguments(const char* Line, int Count)
{
    const char* p = Line;
    for (int i = 0; i < Count; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        bool quoted = false;
        // The program name takes no backslash escapes.
        if (i == 0) {
            if (*p == '"') {
                for (++p; *p && *p != '"'; ++p) {
                }
                if (*p)
                    ++p;
            }
            while (*p && *p != ' ' && *p != '\t')
                ++p;
            continue;
        }
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            size_t slashes = 0;
            while (*p == '\\') {
                ++slashes;
                ++p;
            }
            if (*p == '"') {
                if (slashes % 2 == 0) {
                    if (quoted && p[1] == '"')
                        ++p; // a doubled quote inside quotes is one quote
                    else
                        quoted = !quoted;
                }
                ++p;
            } else if (slashes == 0 && *p) {
                ++p;
            }
        }
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

} // namespace

int main()
{
    std::vector<std::string> args = harness::CommandLineArguments();
    if (args.size() < 3) {
        fprintf(stderr, "usage: rundump TEMPFOLDER CLIENTBIN PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // Whatever ends this process ends the dump program with it.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        fprintf(stderr, "rundump: no job for the dump program (error %lu)\n", GetLastError());
        return 2;
    }

    TDumpRunOptions options;
    options.Temp = args[0];
    options.ClientBin = args[1];
    options.Program = args[2];
    options.CommandTail = SkipArguments(GetCommandLineA(), 4);
    options.TimeLimitMs = INFINITE;
    CreateDirectoryA(options.Temp.c_str(), nullptr);
    TDumpRun run = RunDumpProgram(options);
    DWORD error = GetLastError();
    for (const TMessageBoxSeen& box : run.Boxes)
        printf("%s: %s\n", box.Caption.c_str(), box.Text.c_str());
    fflush(stdout);
    if (!run.Started) {
        fprintf(stderr, "rundump: %s did not start (error %lu)\n", options.Program.c_str(), error);
        return 2;
    }
    return static_cast<int>(run.ExitCode);
}
