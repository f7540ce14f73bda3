// Scratch files for the framework tests: a private folder under the test output folder
// (or the temporary folder), emptied of what the test made when the guard goes.
#pragma once

#include "framework/SysUtils.h"

#include <cstdlib>
#include <string>

class TScratchDir
{
public:
    // The folder name carries the process id, so test processes running at the same time do not
    // share a folder. Two guards with the same Name in one process do share it, and the first to
    // go empties it for both.
    explicit TScratchDir(const std::string& Name)
    {
        const char* out = std::getenv("LUMVAR_TEST_OUTPUT");
        // An unset or empty variable falls back to the temporary folder.
        std::string base = out && *out ? IncludeTrailingPathDelimiter(out) : GetTempDir();
        FPath = base + "fw-" + Name + "-" + IntToStr(static_cast<unsigned long>(GetCurrentProcessId())) + "\\";
        ForceDirectories(FPath);
    }
    ~TScratchDir() { RemoveTree(FPath); }
    // A copy would hold the same path, and its destructor would remove the folder under the other
    // guard.
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + Name; }

private:
    // Dir must end in a backslash, since names are appended to it directly. Contents go first
    // because RemoveDirectoryA takes only an empty folder.
    static void RemoveTree(const std::string& Dir)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((Dir + "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = data.cFileName;
                // Following these two entries would recurse into the same folder again or climb
                // into its parent.
                if (name == "." || name == "..")
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(Dir + name + "\\");
                else
                    DeleteFileA((Dir + name).c_str());
            } while (FindNextFileA(find, &data));
            // An open search handle can keep the folder in use, so it is closed before the removal
            // below.
            FindClose(find);
        }
        RemoveDirectoryA(ExcludeTrailingPathDelimiter(Dir).c_str());
    }

    std::string FPath;
};

// The whole content of a file, or "<missing>".
inline std::string ReadFileBytes(const std::string& FileName)
{
    // Any failure to open gives "<missing>", also for a file that another handle holds open for
    // writing.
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

inline void WriteFileBytes(const std::string& FileName, const std::string& Bytes)
{
    HANDLE h = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, Bytes.data(), static_cast<DWORD>(Bytes.size()), &put, nullptr);
        CloseHandle(h);
    }
}
