// What the small programs the tests start share: environment, arguments and files.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

inline std::string Env(const char* Name)
{
    char buffer[4096];
    DWORD len = GetEnvironmentVariableA(Name, buffer, sizeof buffer);
    return len && len < sizeof buffer ? std::string(buffer, len) : std::string();
}

// The program's arguments (without its name), split by the usual Windows rules and given back
// in the ANSI code page.
inline std::vector<std::string> Arguments()
{
    std::vector<std::string> result;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        int size = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
        result.push_back(arg);
    }
    LocalFree(argv);
    return result;
}

inline bool WriteAll(const std::string& FileName, const std::string& Text)
{
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = WriteFile(file, Text.data(), static_cast<DWORD>(Text.size()), &put, nullptr) &&
              put == Text.size();
    CloseHandle(file);
    return ok;
}
