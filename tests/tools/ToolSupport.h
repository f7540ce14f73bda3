// What the small programs the tests start share: environment, arguments and files.
#pragma once

#include "support/UniSystem.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

inline std::string Env(const char* Name)
{
    char buffer[4096];
    DWORD len = GetEnvironmentVariableA(Name, buffer, sizeof buffer);
    return len && len < sizeof buffer ? std::string(buffer, len) : std::string();
}

// The program's arguments (without its name) as the dump program reads them: split by the
// framework's WideParamStr and given back in the ANSI code page. The first empty one ends them.
inline std::vector<std::string> Arguments()
{
    std::vector<std::string> result;
    for (int i = 1;; ++i) {
        std::wstring arg = WideParamStr(i);
        if (arg.empty())
            break;
        int size = WideCharToMultiByte(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), nullptr, 0, nullptr,
                                       nullptr);
        std::string bytes(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), bytes.data(), size, nullptr,
                            nullptr);
        result.push_back(bytes);
    }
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
