/*
 * Builds the settings path in layers: a shell folder lookup, a fallback to the executable's
 * folder, the fixed subfolder, then the file name. The narrow functions convert the finished wide
 * result, so both forms follow the same rules.
 */
#include "support/SpecialFolders.h"

#include "support/UniSysUtils.h"
#include "support/UniSystem.h"
#include "support/WideFileUtils.h"

#include <windows.h>
#include <shlobj.h>

namespace {

const wchar_t* const SettingsFolderName = L"TovikSoft";

// Frees a shell item list however the caller leaves.
struct TItemIdList
{
    // Null until the shell fills it; CoTaskMemFree accepts null, so a failed lookup needs no
    // special case.
    LPITEMIDLIST List = nullptr;
    ~TItemIdList() { CoTaskMemFree(List); }
};

} // namespace

std::wstring GetSpecialFolderPath(int CSIDL)
{
    TItemIdList items;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL, &items.List)) || !items.List)
        return {};
    wchar_t buffer[MAX_PATH + 1] = {};
    // Fails for virtual folders, which have an item list but no file system path.
    if (!SHGetPathFromIDListW(items.List, buffer))
        return {};
    return buffer;
}

std::wstring GetApplicationFolder()
{
    return WideIncludeTrailingPathDelimiter(WideExtractFilePath(WideParamStr(0)));
}

std::wstring GetProgramIniFileName()
{
    return GetApplicationFolder() +
           WideChangeFileExt(WideExtractFileName(WideParamStr(0)), L".ini");
}

std::wstring GetAppDataFolderW()
{
    std::wstring folder = GetSpecialFolderPath(CSIDL_APPDATA);
    if (folder.empty())
        folder = GetApplicationFolder();
    return WideIncludeTrailingPathDelimiter(folder) + SettingsFolderName;
}

std::string GetAppDataFolder()
{
    return UniWideToAnsi(GetAppDataFolderW());
}

std::wstring GetSettingsFilePathW(bool ForWriting)
{
    std::wstring folder = GetAppDataFolderW();
    if (ForWriting)
        WideForceDirectories(folder);
    // Only the file name of the ini path is used here; its folder is dropped.
    return WideIncludeTrailingPathDelimiter(folder) + WideExtractFileName(GetProgramIniFileName());
}

std::string GetSettingsFilePath(bool ForWriting)
{
    return UniWideToAnsi(GetSettingsFilePathW(ForWriting));
}
