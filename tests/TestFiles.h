// Scratch folders and whole-file helpers shared by the tests.
#pragma once

#include "framework/SysUtils.h"

#include <windows.h>

#include <cstdlib>
#include <string>

// CreateProcessA that tries again when Wine, on a loaded machine, refuses a start with
// ERROR_INTERNAL_ERROR: that refusal says nothing about the program or its arguments.
inline BOOL CreateProcessRetrying(const char* Application, char* CommandLine, BOOL Inherit, DWORD Flags,
                                  void* Environment, const char* Folder, STARTUPINFOA* Startup,
                                  PROCESS_INFORMATION* Process)
{
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(Application, CommandLine, nullptr, nullptr, Inherit, Flags, Environment, Folder,
                           Startup, Process))
            return TRUE;
        DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 5)
            return FALSE;
        Sleep(200 * attempt);
        SetLastError(error);
    }
}

// Removes Dir (with or without a trailing "\") and everything in it.
inline void RemoveTestTree(const std::wstring& Dir)
{
    std::wstring dir = Dir;
    while (!dir.empty() && dir.back() == L'\\')
        dir.pop_back();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = dir + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTestTree(full);
            } else {
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

inline void RemoveTestTree(const std::string& Dir)
{
    int n = MultiByteToWideChar(CP_ACP, 0, Dir.data(), static_cast<int>(Dir.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, Dir.data(), static_cast<int>(Dir.size()), wide.data(), n);
    RemoveTestTree(wide);
}

// A private folder under the test output folder (or the temporary folder), removed with
// what the test made in it when the guard goes.
class TScratchDir
{
public:
    explicit TScratchDir(const std::string& Name)
    {
        const char* out = std::getenv("LUMVAR_TEST_OUTPUT");
        std::string base = out && *out ? IncludeTrailingPathDelimiter(out) : GetTempDir();
        FPath = base + "fw-" + Name + "-" + IntToStr(static_cast<unsigned long>(GetCurrentProcessId())) + "\\";
        ForceDirectories(FPath);
    }
    ~TScratchDir() { RemoveTestTree(FPath); }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

// The whole content of a file, or "<missing>".
inline std::string ReadFileBytes(const std::string& FileName)
{
    HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

// Writes Bytes as the whole file, creating its folder when missing.
inline void WriteFileBytes(const std::string& FileName, const std::string& Bytes)
{
    ForceDirectories(ExtractFilePath(FileName));
    HANDLE h = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, Bytes.data(), static_cast<DWORD>(Bytes.size()), &put, nullptr);
        CloseHandle(h);
    }
}

// The folder of the running test program, with a trailing delimiter.
inline std::string TestExeDir()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return ExtractFilePath(path);
}

// Path with "." and ".." resolved.
inline std::string FullPathOf(const std::string& Path)
{
    char full[MAX_PATH];
    DWORD len = GetFullPathNameA(Path.c_str(), MAX_PATH, full, nullptr);
    return len && len < MAX_PATH ? std::string(full, len) : Path;
}
