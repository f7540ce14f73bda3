// A stand-in for the dump program "KessroC.exe" in end-to-end runs of the comparison program.
// Arguments as the real one takes them: user, password, host, side, kind of dump. It writes a
// canned dump for its side into that side's work file, CR LF ended, with the login in the
// first line; side 2 differs from side 1 in one line and has one line more.
// DUMPFAKE_GATE=<file>: waits (up to 60 s) until that file exists before it writes.
#include "dump/WorkFile.h"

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

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 6)
        return 2;
    std::string user = ToAnsi(argv[1]), password = ToAnsi(argv[2]), host = ToAnsi(argv[3]);
    int side = _wtoi(argv[4]);
    std::string mode = ToAnsi(argv[5]);
    LocalFree(argv);

    std::string gate = Env("DUMPFAKE_GATE");
    for (int i = 0; !gate.empty() && i < 3000 && GetFileAttributesA(gate.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(20);

    std::string text = "LOGIN " + user + "/" + password + "@" + host + " MODE " + mode + "\r\n";
    text += "TABLE EMP\r\n";
    text += "  EMPNO    NUMBER(4)\r\n";
    text += side == 1 ? "  ENAME    VARCHAR2(10)\r\n" : "  ENAME    VARCHAR2(20)\r\n";
    text += "  SAL      NUMBER(7,2)\r\n";
    if (side == 2)
        text += "  COMM     NUMBER(7,2)\r\n";
    std::string file = WorkFileName(side);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
    return 0;
}
