// Windows calls taking UTF-16 strings on every platform: the wide functions where the
// system has them, else the ANSI functions with the strings converted.
#pragma once

#include <windows.h>

HANDLE WideCreateFile(const wchar_t* FileName, DWORD DesiredAccess, DWORD ShareMode,
                      LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition,
                      DWORD FlagsAndAttributes, HANDLE TemplateFile);

// As GetFullPathNameW: the length written, or the size needed (terminator included) when
// BufferLength is too small, or 0 on failure.
DWORD WideGetFullPathName(const wchar_t* FileName, DWORD BufferLength, wchar_t* Buffer,
                          wchar_t** FilePart);

int DrawTextWideOrAnsi(HDC DC, const wchar_t* Text, int Count, RECT* Rect, UINT Format);

// As GetModuleFileNameW: a name longer than Size is cut to Size characters, unterminated.
DWORD WideGetModuleFileName(HMODULE Module, wchar_t* Buffer, DWORD Size);
