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
    EXPECT_TRUE(IsFolder(appData));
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

namespace {

// Moves a folder that an earlier run (or the program) left aside for one test and puts it
// back afterwards, so that the test starts without it whatever the prefix holds.
class TFolderSetAside
{
public:
    explicit TFolderSetAside(std::wstring Folder)
        : FFolder(std::move(Folder)), FAside(FFolder + L".aside" + std::to_wstring(GetCurrentProcessId()))
    {
        FMoved = GetFileAttributesW(FFolder.c_str()) != INVALID_FILE_ATTRIBUTES &&
                 MoveFileW(FFolder.c_str(), FAside.c_str());
    }
    ~TFolderSetAside()
    {
        RemoveTestTree(FFolder);
        if (FMoved)
            MoveFileW(FAside.c_str(), FFolder.c_str());
    }
    TFolderSetAside(const TFolderSetAside&) = delete;
    TFolderSetAside& operator=(const TFolderSetAside&) = delete;

private:
    std::wstring FFolder, FAside;
    bool FMoved = false;
};

} // namespace

TEST(SpecialFolders, WritingCreatesTheSettingsFolder)
{
    const std::wstring folder = GetAppDataFolderW();
    TFolderSetAside aside(folder);
    ASSERT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "cannot set the folder aside";

    // Only asking for the name creates nothing.
    EXPECT_EQ(GetSettingsFilePathW(false), folder + L"\\test_support.ini");
    EXPECT_FALSE(IsFolder(folder));

    const std::wstring file = GetSettingsFilePathW(true);
    EXPECT_TRUE(IsFolder(folder));
    THandleHolder h(WideFileCreate(file));
    EXPECT_TRUE(h.Valid());
}
