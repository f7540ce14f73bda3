/*
 * Tests the wide file-name helpers on plain strings, then the file, search and drive calls on real
 * files. Each test that creates files makes its own TTestFolder and builds its names from it, so
 * no test depends on another's files. Files are created through handle holders whose scope ends
 * before the file is examined by name. The names include characters that a narrow code page would
 * lose or split.
 */
#include "support/TestFolder.h"
#include "support/UniSysUtils.h"
#include "support/WideFileUtils.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// A drive letter that names no drive here, or 0 when every letter is taken.
wchar_t MissingDrive()
{
    // Bit 0 of the mask is A, bit 25 is Z. The search runs from Z down to D and never offers A to
    // C: with C, D and Z in use it returns Y.
    DWORD drives = GetLogicalDrives();
    for (int i = 25; i >= 3; --i)
        if (!(drives & (1u << i)))
            return static_cast<wchar_t>(L'A' + i);
    return 0;
}

} // namespace

TEST(WideFileNames, ChangeFileExt)
{
    struct Case
    {
        std::wstring name, ext, expected;
    };
    // Only the last dot after the last delimiter starts an extension: the dot in "C:\a.b\c"
    // belongs to a folder, and "a.tar.gz" loses just ".gz". The new extension brings its own dot,
    // and an empty one removes the old.
    const Case cases[] = {
        {L"C:\\a.b\\c", L".ini", L"C:\\a.b\\c.ini"},
        {L"c.txt", L".ini", L"c.ini"},
        {L"noext", L".ini", L"noext.ini"},
        {L"a.tar.gz", L".x", L"a.tar.x"},
        {L"C:x.y", L"", L"C:x"},
        {L"C:.", L".ini", L"C:.ini"},
        {L"\u65E5\u672C.txt", L".ini", L"\u65E5\u672C.ini"},
        {L"", L".ini", L".ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideChangeFileExt(c.name, c.ext), c.expected);
}

TEST(WideFileNames, ExtractPathAndName)
{
    struct Case
    {
        std::wstring name, path, file;
    };
    // The path keeps its final "\" or colon, so in each row path and file joined give the name
    // back.
    const Case cases[] = {
        {L"C:\\dir\\file.txt", L"C:\\dir\\", L"file.txt"},
        {L"C:name", L"C:", L"name"},
        {L"name", L"", L"name"},
        {L"C:\\dir\\", L"C:\\dir\\", L""},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\", L"x"},
        {L"", L"", L""},
        {L"C:\\\u8868\\\u793A", L"C:\\\u8868\\", L"\u793A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideExtractFilePath(c.name), c.path);
        EXPECT_EQ(WideExtractFileName(c.name), c.file);
    }
}

TEST(WideFileNames, PathDelimiters)
{
    // The index counts from 1, so 2 is the "\" in this two-character string. Positions 0 and 3 lie
    // outside it and give false instead of reading there.
    EXPECT_FALSE(WideIsPathDelimiter(L"a\\", 0));
    EXPECT_FALSE(WideIsPathDelimiter(L"a\\", 1));
    EXPECT_TRUE(WideIsPathDelimiter(L"a\\", 2));
    EXPECT_FALSE(WideIsPathDelimiter(L"a\\", 3));
    EXPECT_FALSE(WideIsPathDelimiter(L"", 1));

    // An empty path also gets its delimiter, while one that already ends in "\" is not given a
    // second.
    EXPECT_EQ(WideIncludeTrailingPathDelimiter(L""), L"\\");
    EXPECT_EQ(WideIncludeTrailingPathDelimiter(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(WideIncludeTrailingPathDelimiter(L"C:\\a\\"), L"C:\\a\\");
    // "表" is one character here, not a lead byte and a "\".
    EXPECT_EQ(WideIncludeTrailingPathDelimiter(L"C:\\\u8868"), L"C:\\\u8868\\");
}

TEST(WideFileNames, FullPathNameOfLongPaths)
{
    std::wstring name = L"C:\\";
    // Each turn adds 12 characters to the first 3, so the loop ends at 603 and the whole name has
    // 608, well past the 260 of MAX_PATH. None of these folders is created; the path is worked out
    // from the text alone.
    while (name.size() < 600)
        name += L"some_folder\\";
    name += L"x.txt";
    EXPECT_EQ(WideFullPathName(name), name);
    EXPECT_EQ(WideFullPathName(L"C:\\a\\.\\b\\..\\c"), L"C:\\a\\c");
}

TEST(WideFiles, FileNamedOutsideTheCodePage)
{
    TTestFolder dir;
    // Accented Latin, a Chinese character and a surrogate pair together: a conversion through a
    // code page such as 1252 would lose part of the name.
    const std::wstring shortName = L"caf\u00E9_\u4E02_\xD83D\xDE00.txt";
    SKIP_UNLESS_NAME_FITS(dir.Path(), shortName);
    const std::wstring name = dir / shortName;
    {
        THandleHolder h(WideFileCreate(name));
        ASSERT_TRUE(h.Valid());
        ASSERT_TRUE(WriteAll(h.Get(), "12345"));
    }
    EXPECT_TRUE(WideFileExists(name));
    EXPECT_TRUE(IsExistingFile(name));
    EXPECT_EQ(WideFileSize(name), 5);

    WideSearchRec F;
    // The search returns the bare name without its folder, which is why the open below puts the
    // folder in front again. Closing the search resets only what is checked here, the handle;
    // F.Name is still used afterwards.
    ASSERT_EQ(WideFindFirst(dir.Path() + L"\\*.txt", 0, F), 0u);
    EXPECT_EQ(F.Name, shortName);
    EXPECT_EQ(F.Size, 5);
    EXPECT_NE(F.Time, 0);
    EXPECT_NE(F.FindHandle, INVALID_HANDLE_VALUE);
    WideFindClose(F);
    EXPECT_EQ(F.FindHandle, INVALID_HANDLE_VALUE);

    THandleHolder h(WideFileOpen(dir.Path() + L"\\" + F.Name, 0x20));
    ASSERT_TRUE(h.Valid());
    EXPECT_EQ(ReadAll(h.Get()), "12345");
}

TEST(WideFiles, ExistsAndSize)
{
    TTestFolder dir;
    const std::wstring file = dir / L"five.txt";
    {
        THandleHolder h(WideFileCreate(file));
        WriteAll(h.Get(), "abcde");
    }
    EXPECT_TRUE(WideFileExists(file));
    EXPECT_EQ(WideFileSize(file), 5);
    // A folder is no file, but a search with every attribute finds it.
    EXPECT_FALSE(WideFileExists(dir.Path()));
    EXPECT_FALSE(IsExistingFile(dir.Path()));
    // A folder answers 0 and a missing name -1, so a size of 0 does not prove that a file is
    // there.
    EXPECT_EQ(WideFileSize(dir.Path()), 0);
    EXPECT_FALSE(WideFileExists(dir / L"missing.txt"));
    EXPECT_EQ(WideFileSize(dir / L"missing.txt"), -1);
    EXPECT_FALSE(WideFileExists(L""));
}

TEST(WideFiles, SizesBeyondFourGigabytes)
{
    TTestFolder dir;
    const std::wstring file = dir / L"big.bin";
    // The cast comes before the shift, which would overflow in 32 bits. The size is 5368709127; a
    // result built from its low 32 bits alone would be 1073741831.
    const int64_t size = (int64_t(5) << 30) + 7;
    {
        THandleHolder h(WideFileCreate(file));
        ASSERT_TRUE(h.Valid());
        LARGE_INTEGER pos;
        pos.QuadPart = size;
        // Moving the pointer past the end does not change the file; SetEndOfFile then makes that
        // position its size, without writing 5 GB.
        ASSERT_TRUE(SetFilePointerEx(h.Get(), pos, nullptr, FILE_BEGIN));
        if (!SetEndOfFile(h.Get()))
            GTEST_SKIP() << "the file system cannot hold a file of 5 GB";
    }
    EXPECT_EQ(WideFileSize(file), size);
    WideSearchRec F;
    ASSERT_EQ(WideFindFirst(file, 63, F), 0u);
    EXPECT_EQ(F.Size, size);
}

TEST(WideFiles, FindSkipsExcludedAttributes)
{
    TTestFolder dir;
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    // The holder is a temporary that ends with this statement, so it is gone before the attributes
    // are changed.
    THandleHolder(WideFileCreate(dir / L"hidden.txt"));
    SetFileAttributesW((dir / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    THandleHolder(WideFileCreate(dir / L"plain.txt"));

    struct Case
    {
        std::wstring pattern;
        uint32_t attr;
        DWORD result;
        std::wstring name;
    };
    // The two errors tell different things: ERROR_NO_MORE_FILES means the name exists but its
    // attributes were not asked for, ERROR_FILE_NOT_FOUND that nothing matched the pattern.
    const Case cases[] = {
        {L"sub", 0, ERROR_NO_MORE_FILES, L""},
        {L"sub", 0x10, 0, L"sub"},
        {L"hidden.txt", 0, ERROR_NO_MORE_FILES, L""},
        {L"hidden.txt", 0x02, 0, L"hidden.txt"},
        {L"plain.txt", 0, 0, L"plain.txt"},
        {L"nothing.*", 63, ERROR_FILE_NOT_FOUND, L""},
    };
    for (const Case& c : cases) {
        WideSearchRec F;
        EXPECT_EQ(WideFindFirst(dir / c.pattern, c.attr, F), c.result) << c.pattern;
        // Attributes not asked for become the excluded ones, within 0x1E: attr 0 excludes 0x1E,
        // 0x10 leaves 0x0E, 0x02 leaves 0x1C and 63 leaves none. Read-only (0x01) and archive
        // (0x20) lie outside the mask and never hide a file.
        EXPECT_EQ(F.ExcludeAttr, ~c.attr & 0x1Eu);
        if (c.result == 0) {
            EXPECT_EQ(F.Name, c.name);
        } else {
            EXPECT_EQ(F.FindHandle, INVALID_HANDLE_VALUE);
        }
    }

    // A directory search with no attributes sees only the plain file.
    WideSearchRec F;
    // The pattern also matches ".", "..", the folder and the hidden file, so the call has to go on
    // past them to the first entry it may return.
    ASSERT_EQ(WideFindFirst(dir / L"*", 0, F), 0u);
    EXPECT_EQ(F.Name, L"plain.txt");
}

TEST(WideFiles, DrivesAndDiskSize)
{
    EXPECT_TRUE(DriveIsReady(L'\\'));
    const std::wstring temp = WideFullPathName(L".");
    ASSERT_FALSE(temp.empty());
    // The arithmetic below needs a capital drive letter here, so the test has to run from a folder
    // on a lettered drive, not from a network path.
    const wchar_t current = temp[0];
    EXPECT_TRUE(DriveIsReady(current));
    EXPECT_TRUE(DriveIsReady(static_cast<wchar_t>(current - L'A' + L'a')));
    EXPECT_GT(WideDiskSize(0), 0);
    // Drives are numbered from 1 for A, so C is 3; 0 is accepted without naming a letter.
    EXPECT_GT(WideDiskSize(current - L'A' + 1), 0);
    EXPECT_FALSE(DriveIsReady(L'1'));

    // SetErrorMode returns the mode it replaces, so reading it takes a change to 0 and a second
    // call to put it back.
    const UINT oldMode = SetErrorMode(0);
    SetErrorMode(oldMode);
    if (wchar_t missing = MissingDrive()) {
        EXPECT_FALSE(DriveIsReady(missing));
        EXPECT_EQ(WideDiskSize(missing - L'A' + 1), -1);
        EXPECT_FALSE(WideFileExists(std::wstring(1, missing) + L":\\nothing.txt"));
    }
    // The probe leaves the error mode as it found it.
    EXPECT_EQ(SetErrorMode(oldMode), oldMode);
}

TEST(WideFiles, ForceDirectories)
{
    TTestFolder dir;
    const std::wstring deep = dir / L"a\\b\\c";
    EXPECT_TRUE(WideForceDirectories(deep));
    const DWORD attributes = GetFileAttributesW(deep.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES); // which has the directory bit set too
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Folders that exist already count as success, and a trailing delimiter makes no difference.
    EXPECT_TRUE(WideForceDirectories(deep + L"\\"));
    // A file in the way cannot become a folder.
    THandleHolder(WideFileCreate(dir / L"file"));
    EXPECT_FALSE(WideForceDirectories(dir / L"file\\x"));
}
