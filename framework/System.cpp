#include "framework/System.h"

#include <windows.h>

#include <cstdio>

std::string SysErrorMessage(unsigned long code)
{
    char* buffer = nullptr;
    DWORD len = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                               nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (buffer) {
        text.assign(buffer, len);
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '.'))
        text.pop_back();
    return text;
}

void RaiseOSError(unsigned long code)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "System Error.  Code: %lu.\r\n", code);
    throw EOSError(prefix + SysErrorMessage(code));
}

void RaiseLastOSError()
{
    RaiseOSError(GetLastError());
}
