#include "support/SpecialFolders.h"
#include "support/TestFolder.h"
#include "support/UniSysUtils.h"
#include "support/WideFileUtils.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

TEST(SpecialFolders, ProgramFolderAndIni)
{
    const std::wstring exe = WideModuleFileName(nullptr);
    const std::wstring folder = GetApplicationFolder();
    EXPECT_EQ(folder, exe.substr(0, exe.rfind(L'\\') + 1));
    EXPECT_EQ(GetProgramIniFileName(), folder + L"test_support.ini");
}

TEST(SpecialFolders, SpecialFolderPath)
{
    const std::wstring appData = GetSpecialFolderPath(CSIDL_APPDATA);
    EXPECT_FALSE(appData.empty());
    EXPECT_NE(GetFileAttributesW(appData.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetSpecialFolderPath(0x7FFF), L"");
}

TEST(SpecialFolders, SettingsFilePath)
{
    const std::wstring appData = WideIncludeTrailingPathDelimiter(GetSpecialFolderPath(CSIDL_APPDATA));
    EXPECT_EQ(GetAppDataFolderW(), appData + L"TovikSoft");
    EXPECT_EQ(GetAppDataFolder(), UniWideToAnsi(appData + L"TovikSoft"));
    EXPECT_EQ(GetSettingsFilePathW(), appData + L"TovikSoft\\test_support.ini");
    EXPECT_EQ(GetSettingsFilePath(), UniWideToAnsi(appData + L"TovikSoft\\test_support.ini"));
}

TEST(SpecialFolders, WritingCreatesTheSettingsFolder)
{
    const std::wstring folder = GetAppDataFolderW();
    const bool existed = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!existed) {
        // Only asking for the name creates nothing.
        EXPECT_EQ(GetSettingsFilePathW(false), folder + L"\\test_support.ini");
        EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    }

    const std::wstring file = GetSettingsFilePathW(true);
    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    {
        THandleHolder h(WideFileCreate(file));
        EXPECT_TRUE(h.Valid());
    }
    DeleteFileW(file.c_str());
    if (!existed)
        RemoveDirectoryW(folder.c_str());
}
