// A stand-in for a program started by the tests. It splits its command line as the dump
// program does (WideParamStr) and records its arguments, one per line, in ARGECHO_DIR\<process id>.txt.
// Before it records them it leaves ARGECHO_DIR\<process id>.start and then waits:
// - ARGECHO_BARRIER=N: until N ".start" files exist, i.e. until N copies have started
//   (the record then ends with "barrier=met"; after 60 s it gives up: "barrier=timeout");
// - else ARGECHO_DELAY=ms, if set.
// ARGECHO_EXIT=N: the exit code (default 0).
#include "ToolSupport.h"

namespace {

int CountStarted(const std::string& Dir)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((Dir + "\\*.start").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
        ++count;
    while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

} // namespace

int main()
{
    std::string dir = Env("ARGECHO_DIR");
    if (dir.empty())
        return 2;
    std::string id = std::to_string(GetCurrentProcessId());
    WriteAll(dir + "\\" + id + ".start", "");

    std::string record;
    for (const std::string& arg : Arguments())
        record += arg + "\n";

    int barrier = atoi(Env("ARGECHO_BARRIER").c_str());
    if (barrier > 0) {
        int waited = 0;
        while (CountStarted(dir) < barrier && waited < 60000) {
            Sleep(10);
            waited += 10;
        }
        record += CountStarted(dir) >= barrier ? "barrier=met\n" : "barrier=timeout\n";
    } else if (int delay = atoi(Env("ARGECHO_DELAY").c_str()); delay > 0)
        Sleep(delay);

    // Written under another name first, so a reader never sees half a record.
    std::string part = dir + "\\" + id + ".part";
    WriteAll(part, record);
    MoveFileA(part.c_str(), (dir + "\\" + id + ".txt").c_str());
    return atoi(Env("ARGECHO_EXIT").c_str());
}
