// Settings through the system's profile functions.
#include "framework/IniFiles.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

TEST(IniFiles, WritesAndReadsEveryKind)
{
    TScratchDir dir("ini");
    TIniFile ini(dir.File("a.ini"));
    // Nothing is written yet, so the default comes back and the key does not exist.
    EXPECT_EQ(ini.ReadString("Options", "Name", "def"), "def");
    EXPECT_FALSE(ini.ValueExists("Options", "Name"));
    // The b is spelled \x62 because a plain b after \x83 would be read as one more hex digit of
    // that escape.
    ini.WriteString("Options", "Name", "\x82l\x82r \x83S\x83V\x83\x62\x83N");
    ini.WriteInteger("Options", "Size", -12);
    ini.WriteBool("Options", "Horizontal", true);
    ini.WriteString("Options", "Color", "$00F0CCA8");
    ini.WriteString("Options", "Hex", "0x10");
    ini.WriteString("Options", "Bad", "12a");
    EXPECT_EQ(ini.ReadString("Options", "Name", ""), "\x82l\x82r \x83S\x83V\x83\x62\x83N");
    EXPECT_TRUE(ini.ValueExists("Options", "Name"));
    EXPECT_EQ(ini.ReadInteger("Options", "Size", 0), -12);
    // A leading dollar sign marks hexadecimal just as 0x does, so $00F0CCA8 reads as 0xF0CCA8 and
    // 0x10 as 16.
    EXPECT_EQ(ini.ReadInteger("Options", "Color", 0), 0xF0CCA8);
    EXPECT_EQ(ini.ReadInteger("Options", "Hex", 0), 16);
    // The text 12a is no number as a whole, so the default 7 comes back and not the leading 12.
    EXPECT_EQ(ini.ReadInteger("Options", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Options", "Missing", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Options", "Horizontal", false));
    EXPECT_TRUE(ini.ReadBool("Options", "Missing", true));
    ini.WriteBool("Options", "Horizontal", false);
    EXPECT_FALSE(ini.ReadBool("Options", "Horizontal", true));
    ini.DeleteKey("Options", "Size");
    EXPECT_EQ(ini.ReadInteger("Options", "Size", 3), 3);
    // A read that stopped at a shorter fixed buffer would return fewer than 5000 characters and
    // fail the comparison.
    std::string longText(5000, 'x');
    ini.WriteString("Options", "Long", longText);
    EXPECT_EQ(ini.ReadString("Options", "Long", ""), longText);
}

TEST(IniFiles, WritingIntoAMissingFolderFails)
{
    TScratchDir dir("ini-missing");
    TIniFile ini(dir.File("no\\such\\folder\\a.ini"));
    // A write that cannot reach the disk throws, while a read of the same file just gives the
    // default.
    EXPECT_THROW(ini.WriteString("Options", "A", "1"), EIniFileException);
    EXPECT_EQ(ini.ReadString("Options", "A", "none"), "none");
}

// A file named outside code page 932 (an application-data folder under "Zoë") is written and
// read by its own name, not by a lossy 8-bit form of it.
TEST(IniFiles, AWideNameIsKeptWhole)
{
    TScratchDir dir("ini-wide");
    // With a length of -1 the count includes the ending null, so a path of 10 characters gives n =
    // 11 and a string of 10.
    int n = MultiByteToWideChar(CP_ACP, 0, dir.Path().c_str(), -1, nullptr, 0);
    std::wstring folder(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, dir.Path().c_str(), -1, folder.data(), n);
    folder += L"Zo\u00EB";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\a.ini";
    TIniFile ini(file);
    EXPECT_EQ(ini.FileName(), file);
    ini.WriteString("Options", "Font.Name", "\x82l\x82r \x83S\x83V\x83\x62\x83N");
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // A second object reads the value back, so it has to come from the file and not from anything
    // the first one holds.
    EXPECT_EQ(TIniFile(file).ReadString("Options", "Font.Name", ""), "\x82l\x82r \x83S\x83V\x83\x62\x83N");
}

TEST(IniFiles, ReadSectionListsTheKeyNamesInFileOrder)
{
    TScratchDir dir("ini-section");
    TIniFile ini(dir.File("s.ini"));
    TStringList names;
    // ReadSection replaces what the list held, so this entry must go even though the section does
    // not exist.
    names.Add("stale");
    ini.ReadSection("Fonts", &names);
    EXPECT_EQ(names.Count(), 0);
    ini.WriteString("Fonts", "Zeta", "1");
    ini.WriteString("Fonts", "\x95\x5C", "2"); // "表" ends in 0x5C
    ini.WriteString("Fonts", "Alpha", "");
    ini.WriteString("Other", "Beta", "3");
    // Enough names to pass the first buffer.
    for (int i = 0; i < 600; ++i)
        ini.WriteString("Many", "Key" + IntToStr(i), "v");
    ini.ReadSection("Fonts", &names);
    // The names stand in the order of writing, not sorted. Alpha is listed despite its empty
    // value, and Beta stays out as it lies in another section.
    EXPECT_EQ(names.Text(), "Zeta\r\n\x95\x5C\r\nAlpha\r\n");
    ini.ReadSection("Many", &names);
    ASSERT_EQ(names.Count(), 600);
    EXPECT_EQ(names[599], "Key599");
    ini.ReadSection("Missing", &names);
    EXPECT_EQ(names.Count(), 0);
}
