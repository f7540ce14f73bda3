// File-name and file-system routines on UTF-16 names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr wchar_t WidePathDelim = L'\\';
constexpr wchar_t WideDriveDelim = L':';

// One wide search. The search handle is closed by WideFindClose or, at the latest, when
// the record goes.
struct WideSearchRec
{
    int32_t Time = 0;    // packed DOS date (high word) and time (low word), local time
    int64_t Size = 0;
    uint32_t Attr = 0;
    std::wstring Name;
    uint32_t ExcludeAttr = 0;
    HANDLE FindHandle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW FindData{};

    WideSearchRec() = default;
    WideSearchRec(const WideSearchRec&) = delete;
    WideSearchRec& operator=(const WideSearchRec&) = delete;
    ~WideSearchRec();
};

std::wstring WideChangeFileExt(const std::wstring& FileName, const std::wstring& Extension);
std::wstring WideExtractFilePath(const std::wstring& FileName);
std::wstring WideExtractFileName(const std::wstring& FileName);
bool WideIsPathDelimiter(const std::wstring& S, int Index);
std::wstring WideIncludeTrailingPathDelimiter(const std::wstring& S);
// The full path of FileName, however long; empty when the system cannot form one.
std::wstring WideFullPathName(const std::wstring& FileName);

// 0 or a system error code. Attr is the mask of faReadOnly..faArchive the caller accepts.
DWORD WideFindFirst(const std::wstring& Path, uint32_t Attr, WideSearchRec& F);
DWORD WideFindMatchingEntry(WideSearchRec& F);
void WideFindClose(WideSearchRec& F);

// Total bytes of Drive (0 current, 1 A, 2 B...); -1 when it cannot be read.
int64_t WideDiskSize(int Drive);
// Whether the drive of letter Drive ("\" for a network path) can be read without the
// system asking for a medium.
bool DriveIsReady(wchar_t Drive);
bool IsExistingFile(const std::wstring& FileName);
bool WideFileTest(const std::wstring& FileName);
bool WideFileExists(const std::wstring& FileName);
// Size in bytes of the first entry matching FileName; -1 when there is none.
int64_t WideFileSize(const std::wstring& FileName);

// Creates Dir and any missing folders above it; true when Dir exists afterwards.
bool WideForceDirectories(const std::wstring& Dir);
