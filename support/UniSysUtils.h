// Exceptions, platform flags and wide system utilities of the Unicode layer.
#pragma once

#include "framework/System.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Invalid input handed to the Unicode layer.
DECLARE_EXCEPTION(EUniGeneralError, Exception);
// A failure of the Unicode layer itself.
DECLARE_EXCEPTION(EUniInternalError, Exception);

// Platform flags, set when the unit starts. Win32PlatformIsUnicode selects the wide ("W")
// functions; where it is false the ANSI functions are called with converted strings.
// Tests may switch it to exercise the ANSI paths.
extern bool Win32PlatformIsUnicode;
extern bool Win32PlatformIsXP;
extern bool Win32PlatformIs2003;
extern bool Win32PlatformIsVista;

// Conversions through the system's ANSI code page.
std::wstring UniAnsiToWide(const std::string& S);
std::string UniWideToAnsi(const std::wstring& W);

// The full path of Name; an empty string when the system cannot form one.
std::wstring WideExpandFileName(const std::wstring& Name);

// Creates (or truncates) Name for reading and writing, not shared.
HANDLE WideFileCreate(const std::wstring& Name);

// Opens an existing file. Mode bits 0-1: 0 read, 1 write, 2 both; bits 4-7: 0 and 1 no
// sharing, 2 others may read, 3 others may write, 4 others may do both. Any other value
// fails with ERROR_INVALID_PARAMETER.
HANDLE WideFileOpen(const std::wstring& Name, uint32_t Mode);

// The system's text for an error code, its line break included.
std::wstring WideSystemErrorText(DWORD Code);
// The text of Code from the system (and Module when given); "Unspecified error (%d) from
// %s." when there is none.
std::wstring WideSystemMessage(const std::wstring& SourceName, HMODULE Module, DWORD Code);

// Value unless it is 0; then the last system error is raised as EOSError.
DWORD CheckNonZeroResult(DWORD Value);

// The full file name of Module (nullptr: the program).
std::wstring WideModuleFileName(HMODULE Module);
