/*
 * Splits and joins file names, searches directories, probes drives and files, and creates
 * directory chains, calling the wide Windows functions directly. A search starts in WideFindFirst,
 * which has WideFindMatchingEntry skip excluded entries and fill the record; the record owns the
 * search handle until WideFindClose, which its destructor also calls. WideFileTest expands the
 * name, checks the drive and only then asks for the file's attributes.
 */
#include "support/WideFileUtils.h"

#include <vector>

namespace {

// Restores the process error mode whatever happens.
class TErrorModeGuard
{
public:
    // SetErrorMode returns the mode it replaces, which is kept for the destructor. The mode
    // belongs to the whole process, so other threads see the change meanwhile.
    explicit TErrorModeGuard(UINT mode) : FOld(SetErrorMode(mode)) {}
    ~TErrorModeGuard() { SetErrorMode(FOld); }
    TErrorModeGuard(const TErrorModeGuard&) = delete;
    TErrorModeGuard& operator=(const TErrorModeGuard&) = delete;

private:
    UINT FOld;
};

bool IsDirectory(const std::wstring& Name)
{
    DWORD attr = GetFileAttributesW(Name.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing name would
    // pass as a directory.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

WideSearchRec::~WideSearchRec()
{
    WideFindClose(*this);
}

std::wstring WideChangeFileExt(const std::wstring& FileName, const std::wstring& Extension)
{
    // Searching for path delimiters too keeps a dot in a directory name from counting:
    // "C:\a.b\file" gets the extension appended, while "a.tar.gz" loses only ".gz".
    size_t i = FileName.find_last_of(L"\\:.");
    if (i != std::wstring::npos && FileName[i] == L'.')
        return FileName.substr(0, i) + Extension;
    return FileName + Extension;
}

std::wstring WideExtractFilePath(const std::wstring& FileName)
{
    // The delimiter stays with the path: "C:\a\b" gives "C:\a\" and "C:b" gives "C:".
    size_t i = FileName.find_last_of(L"\\:");
    return i == std::wstring::npos ? std::wstring() : FileName.substr(0, i + 1);
}

std::wstring WideExtractFileName(const std::wstring& FileName)
{
    size_t i = FileName.find_last_of(L"\\:");
    return i == std::wstring::npos ? FileName : FileName.substr(i + 1);
}

bool WideIsPathDelimiter(const std::wstring& S, int Index)
{
    // Index counts from 1, so values below 1 or past the length are answered with false.
    if (Index < 1 || static_cast<size_t>(Index) > S.size())
        return false;
    return S[Index - 1] == WidePathDelim;
}

std::wstring WideIncludeTrailingPathDelimiter(const std::wstring& S)
{
    if (!S.empty() && S.back() == WidePathDelim)
        return S;
    return S + WidePathDelim;
}

std::wstring WideFullPathName(const std::wstring& FileName)
{
    // A path longer than the buffer comes back as the size it needs: grow and ask again.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD r = GetFullPathNameW(FileName.c_str(), static_cast<DWORD>(buffer.size()),
                                   buffer.data(), nullptr);
        if (r == 0)
            return {};
        if (r < buffer.size())
            return std::wstring(buffer.data(), r);
        buffer.resize(r + 1);
    }
}

DWORD WideFindFirst(const std::wstring& Path, uint32_t Attr, WideSearchRec& F)
{
    // Closes a search still open in F, whose handle would otherwise be overwritten and lost.
    WideFindClose(F);
    // Only bits within 0x1E can exclude an entry: Attr 0 excludes entries having any of them, Attr
    // 63 excludes none.
    F.ExcludeAttr = ~Attr & 0x1E;
    F.FindHandle = FindFirstFileW(Path.c_str(), &F.FindData);
    if (F.FindHandle == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD r = WideFindMatchingEntry(F);
    // Only a successful call leaves the handle open; the error code was already fetched, so
    // closing cannot change it.
    if (r != 0)
        WideFindClose(F);
    return r;
}

DWORD WideFindMatchingEntry(WideSearchRec& F)
{
    // The entry already in FindData is examined first, so a caller moving on must fetch the next
    // one before calling this.
    while ((F.FindData.dwFileAttributes & F.ExcludeAttr) != 0)
        if (!FindNextFileW(F.FindHandle, &F.FindData))
            return GetLastError();
    FILETIME local;
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&F.FindData.ftLastWriteTime, &local))
        FileTimeToDosDateTime(&local, &date, &time);
    F.Time = static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 0 give 4294967296.
    F.Size = static_cast<int64_t>((static_cast<uint64_t>(F.FindData.nFileSizeHigh) << 32) |
                                  F.FindData.nFileSizeLow);
    F.Attr = F.FindData.dwFileAttributes;
    F.Name = F.FindData.cFileName;
    return 0;
}

void WideFindClose(WideSearchRec& F)
{
    if (F.FindHandle != INVALID_HANDLE_VALUE) {
        FindClose(F.FindHandle);
        F.FindHandle = INVALID_HANDLE_VALUE;
    }
}

int64_t WideDiskSize(int Drive)
{
    // Drive 1 is A and 3 is C; for 0 the root is not used and the null argument selects the
    // current drive.
    wchar_t root[4] = {static_cast<wchar_t>(L'A' + Drive - 1), WideDriveDelim, WidePathDelim, 0};
    ULARGE_INTEGER total;
    if (!GetDiskFreeSpaceExW(Drive == 0 ? nullptr : root, nullptr, &total, nullptr))
        return -1;
    return static_cast<int64_t>(total.QuadPart);
}

bool DriveIsReady(wchar_t Drive)
{
    // A leading backslash, as in a network path, has no drive letter to probe.
    if (Drive == WidePathDelim)
        return true;
    if (Drive >= L'a' && Drive <= L'z')
        Drive = static_cast<wchar_t>(Drive - L'a' + L'A');
    if (Drive < L'A' || Drive > L'Z')
        return false;
    // Keeps the system from showing an error box for a drive without a medium; each return below
    // restores the old mode.
    TErrorModeGuard quiet(SEM_FAILCRITICALERRORS);
    if (WideDiskSize(Drive - L'A' + 1) == -1)
        return false;
    const wchar_t root[4] = {Drive, WideDriveDelim, WidePathDelim, 0};
    UINT type = GetDriveTypeW(root);
    // Remote and CD drives must also show at least one entry in the root, so an empty root counts
    // as not ready.
    if (type == DRIVE_REMOTE || type == DRIVE_CDROM) {
        WideSearchRec F;
        return WideFindFirst(std::wstring(root) + L"*.*", 63, F) == 0;
    }
    return true;
}

bool IsExistingFile(const std::wstring& FileName)
{
    DWORD attr = GetFileAttributesW(FileName.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WideFileTest(const std::wstring& FileName)
{
    if (FileName.empty())
        return false;
    // The full path serves to find the drive, so a relative name is checked against the drive it
    // resolves to.
    std::wstring full = WideFullPathName(FileName);
    if (full.empty())
        return false;
    if (full[0] == WidePathDelim)
        return IsExistingFile(FileName);
    return DriveIsReady(full[0]) && IsExistingFile(FileName);
}

bool WideFileExists(const std::wstring& FileName)
{
    return WideFileTest(FileName);
}

int64_t WideFileSize(const std::wstring& FileName)
{
    WideSearchRec F;
    // Mask 63 excludes nothing, so hidden files are measured too; with wildcards the first match
    // counts.
    if (WideFindFirst(FileName, 63, F) != 0)
        return -1;
    int64_t size = F.Size;
    WideFindClose(F);
    return size;
}

bool WideForceDirectories(const std::wstring& Dir)
{
    std::wstring dir = Dir;
    // With a trailing delimiter the parent would come out as the directory itself. A lone "\" is
    // kept.
    while (dir.size() > 1 && dir.back() == WidePathDelim)
        dir.pop_back();
    if (dir.empty())
        return false;
    if (IsDirectory(dir))
        return true;
    std::wstring parent = WideExtractFilePath(dir);
    // Ends the recursion at a root that does not exist: for "C:" the parent is again "C:", no
    // shorter than dir.
    if (parent.size() >= dir.size())
        return false;
    // An empty parent means the current directory and one ending in a colon a bare drive; neither
    // is created.
    if (!parent.empty() && parent.back() != WideDriveDelim && !WideForceDirectories(parent))
        return false;
    // The second test accepts a directory that something else created since the check above.
    return CreateDirectoryW(dir.c_str(), nullptr) || IsDirectory(dir);
}
