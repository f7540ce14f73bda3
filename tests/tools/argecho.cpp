// A stand-in for a program started by the tests. It splits its command line by the usual
// Windows rules and records its arguments, one per line, in ARGECHO_DIR\<process id>.txt.
// Before it records them it leaves ARGECHO_DIR\<process id>.start and then waits:
// - ARGECHO_BARRIER=N: until N ".start" files exist, i.e. until N copies have started
//   (the record then ends with "barrier=met"; after 60 s it gives up: "barrier=timeout");
// - else ARGECHO_DELAY=ms, if set.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Env(const char* Name)
{
    char buffer[4096];
    DWORD len = GetEnvironmentVariableA(Name, buffer, sizeof buffer);
    return len && len < sizeof buffer ? std::string(buffer, len) : std::string();
}

std::string ToAnsi(const wchar_t* Text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_ACP, 0, Text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

void WriteAll(const std::string& FileName, const std::string& Text)
{
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(file, Text.data(), static_cast<DWORD>(Text.size()), &put, nullptr);
    CloseHandle(file);
}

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
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i)
        record += ToAnsi(argv[i]) + "\n";
    LocalFree(argv);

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
    return 0;
}
