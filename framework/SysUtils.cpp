#include "framework/SysUtils.h"

#include <windows.h>

std::string AnsiLowerCase(const std::string& S)
{
    std::string result = S;
    if (!result.empty())
        CharLowerBuffA(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

std::string AnsiUpperCase(const std::string& S)
{
    std::string result = S;
    if (!result.empty())
        CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
    return result;
}
