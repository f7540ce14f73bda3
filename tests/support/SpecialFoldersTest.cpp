/*
 * Checks where the program keeps its ini files: beside the executable, and in a folder under the
 * user's application data. Expected paths are rebuilt from the module's name and
 * GetSpecialFolderPath, so they hold on another machine. The last test works in a moved
 * application-data folder, since it creates the settings folder for real.
 */
#include "support/SpecialFolders.h"
#include "support/TestFolder.h"
#include "support/UniSysUtils.h"
#include "support/WideFileUtils.h"

#include "TestIsolation.h"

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
    EXPECT_TRUE(IsFolder(appData));
    // A number that names no folder gives an empty string instead of raising.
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

// In a fresh application-data folder (named outside code page 932) the settings folder is
// missing: asking for the name creates nothing, asking to write creates it.
TEST(SpecialFolders, WritingCreatesTheSettingsFolder)
{
    // Declared first and so destroyed last: the file handle must be closed and the move undone
    // before the tree is removed.
    TTestFolder root;
    const std::wstring appData = root / L"Zo\u00EB Roaming";
    ASSERT_TRUE(CreateDirectoryW(appData.c_str(), nullptr));
    TMovedAppData moved(appData);
    // Stops the test if the move did not take; the lines below would otherwise look at the user's
    // real folder.
    ASSERT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), appData);
    const std::wstring folder = appData + L"\\TovikSoft";

    EXPECT_EQ(GetSettingsFilePathW(false), folder + L"\\test_support.ini");
    EXPECT_FALSE(IsFolder(folder));

    const std::wstring file = GetSettingsFilePathW(true);
    EXPECT_EQ(file, folder + L"\\test_support.ini");
    EXPECT_TRUE(IsFolder(folder));
    THandleHolder h(WideFileCreate(file));
    EXPECT_TRUE(h.Valid());
}
