// Windows calls taking UTF-16 strings on every platform: the wide functions where the
// system has them, else the ANSI functions with the strings converted.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

HANDLE WideCreateFile(const wchar_t* FileName, DWORD DesiredAccess, DWORD ShareMode,
                      LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition,
                      DWORD FlagsAndAttributes, HANDLE TemplateFile);

// As GetFullPathNameW: the length written, or the size needed (terminator included) when
// BufferLength is too small, or 0 on failure.
DWORD WideGetFullPathName(const wchar_t* FileName, DWORD BufferLength, wchar_t* Buffer,
                          wchar_t** FilePart);

// The ANSI branch of WideGetFullPathName: the full path of Name asked into FirstSize bytes,
// and again into the size the system says it needs; "" on failure. PartOffset is the byte
// offset of the file part, or npos. Tests give a small FirstSize to reach the second call.
std::string AnsiFullPathName(const std::string& Name, size_t& PartOffset, size_t FirstSize = 520);

int DrawTextWideOrAnsi(HDC DC, const wchar_t* Text, int Count, RECT* Rect, UINT Format);

// As GetModuleFileNameW: a name longer than Size is cut to Size characters, unterminated.
DWORD WideGetModuleFileName(HMODULE Module, wchar_t* Buffer, DWORD Size);
