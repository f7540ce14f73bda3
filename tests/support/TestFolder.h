// Helpers shared by the support tests.
#pragma once

#include "TestFiles.h"
#include "support/UniSysUtils.h"

#include <windows.h>

#include <string>

// A fresh folder under the temporary path, removed with everything in it at the end.
class TTestFolder
{
public:
    TTestFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        FPath = std::wstring(temp, n) + L"uni_test_" + std::to_wstring(GetCurrentProcessId()) +
                L"_" + std::to_wstring(++Counter());
        CreateDirectoryW(FPath.c_str(), nullptr);
    }
    ~TTestFolder() { RemoveTestTree(FPath); }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::wstring& Path() const { return FPath; }
    std::wstring operator/(const std::wstring& Name) const { return FPath + L"\\" + Name; }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    std::wstring FPath;
};

// Whether Path is an existing folder. A missing one is none, though its attributes
// (INVALID_FILE_ATTRIBUTES) have every bit set.
inline bool IsFolder(const std::wstring& Path)
{
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether files named Name can be made in Dir. Wine stores names through the Unix
// locale: without a generated UTF-8 locale, names outside ASCII cannot be stored.
inline bool CanHoldName(const std::wstring& Dir, const std::wstring& Name)
{
    const std::wstring probe = Dir + L"\\probe_" + Name;
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    DeleteFileW(probe.c_str());
    return true;
}

#define SKIP_UNLESS_NAME_FITS(dir, name)                                                   \
    if (CanHoldName((dir), (name))) {                                                      \
    } else                                                                                 \
        GTEST_SKIP() << "the file system under this Unix locale cannot hold the name"

// Closes a file handle at the end of a scope.
class THandleHolder
{
public:
    explicit THandleHolder(HANDLE h) : FHandle(h) {}
    ~THandleHolder()
    {
        if (Valid())
            CloseHandle(FHandle);
    }
    THandleHolder(const THandleHolder&) = delete;
    THandleHolder& operator=(const THandleHolder&) = delete;
    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }

private:
    HANDLE FHandle;
};

// Runs a scope on the ANSI paths of the Unicode layer (or the wide ones).
class TPlatformSwitch
{
public:
    explicit TPlatformSwitch(bool Unicode) : FOld(Win32PlatformIsUnicode)
    {
        Win32PlatformIsUnicode = Unicode;
    }
    ~TPlatformSwitch() { Win32PlatformIsUnicode = FOld; }
    TPlatformSwitch(const TPlatformSwitch&) = delete;
    TPlatformSwitch& operator=(const TPlatformSwitch&) = delete;

private:
    bool FOld;
};

inline bool WriteAll(HANDLE h, const std::string& data)
{
    DWORD written = 0;
    return WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
           written == data.size();
}

inline std::string ReadAll(HANDLE h)
{
    std::string data;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        data.append(buffer, got);
    return data;
}
