/*
 * Tests the file, path, message and text calls of the Unicode layer, many of them on both its wide
 * and its ANSI branch, with the same results expected. TPlatformSwitch selects the branch through
 * the global Win32PlatformIsUnicode and restores it at the end of its scope. Names with 表 strain
 * the ANSI branch, since its second byte in code page 932 equals a backslash. File tests make
 * their TTestFolder before any handle, so that the handles close before the folder is removed.
 */
#include "support/TestFolder.h"
#include "support/UniSysUtils.h"
#include "support/UniWindows.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

const bool BothPlatforms[] = {true, false};

const char* PlatformName(bool unicode)
{
    return unicode ? "wide" : "ANSI";
}

bool EndsWith(const std::wstring& s, const std::wstring& tail)
{
    // The size test has to come first: with a tail longer than s the subtraction would wrap and
    // compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(UniSysUtils, PlatformFlags)
{
    // The state that tests without a TPlatformSwitch start from.
    EXPECT_TRUE(Win32PlatformIsUnicode);
    EXPECT_TRUE(Win32PlatformIsXP);
    EXPECT_TRUE(Win32PlatformIs2003);
}

TEST(UniSysUtils, ExceptionsKeepTheirKind)
{
    // Caught as the base class, the exception must still tell its own kind, and neither Clone nor
    // Rethrow may reduce it to a plain Exception.
    try {
        throw EUniInternalError("Buffer overflow");
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "EUniInternalError");
        EXPECT_EQ(e.Message(), "Buffer overflow");
        EXPECT_EQ(e.Clone()->ClassName(), "EUniInternalError");
    }
    EXPECT_THROW(EUniGeneralError("x").Rethrow(), EUniGeneralError);
}

TEST(UniWindows, CreateAndOpenJapaneseNameOnBothPlatforms)
{
    TTestFolder dir;
    SKIP_UNLESS_NAME_FITS(dir.Path(), L"\u65E5\u672C\u8868");
    // The rounds use separate files, ending in w and a, so the ANSI round cannot pass on the file
    // the wide round left.
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        // "表" carries $5C as its trail byte in code page 932.
        const std::wstring name = dir / (std::wstring(L"\u65E5\u672C\u8868_") + (unicode ? L"w" : L"a"));
        {
            THandleHolder h(WideFileCreate(name));
            ASSERT_TRUE(h.Valid()) << PlatformName(unicode);
            EXPECT_TRUE(WriteAll(h.Get(), "hello"));
        }
        // Asks the system directly for the exact wide name. Reopening through the layer alone
        // would not notice a name that was converted wrongly in the same way both times.
        EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES)
            << PlatformName(unicode);
        THandleHolder h(WideFileOpen(name, 0));
        ASSERT_TRUE(h.Valid()) << PlatformName(unicode);
        EXPECT_EQ(ReadAll(h.Get()), "hello");
    }
}

TEST(UniWindows, WideBranchKeepsCharactersOutsideTheCodePage)
{
    TTestFolder dir;
    SKIP_UNLESS_NAME_FITS(dir.Path(), L"\u00E9\u4E02\xD83D\xDE00");
    const std::wstring name = dir / L"caf\u00E9_\u4E02_\xD83D\xDE00.txt";
    {
        THandleHolder h(WideFileCreate(name));
        ASSERT_TRUE(h.Valid());
    }
    // The name is read back from the folder, where a replaced character would show. The folder is
    // fresh, so the pattern matches this one file.
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir.Path() + L"\\*.txt").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(std::wstring(fd.cFileName), L"caf\u00E9_\u4E02_\xD83D\xDE00.txt");
}

TEST(UniSysUtils, FileOpenModes)
{
    TTestFolder dir;
    const std::wstring name = dir / L"modes.txt";
    {
        THandleHolder h(WideFileCreate(name));
        ASSERT_TRUE(h.Valid());
        WriteAll(h.Get(), "abc");
    }
    struct Case
    {
        uint32_t mode;
        bool canRead, canWrite;
    };
    // The low digit is the access: 0 reads, 1 writes, 2 does both. The next digit is the sharing
    // and must not change the access, so $40 still cannot write while $42 can.
    const Case cases[] = {
        {0x00, true, false}, {0x01, false, true}, {0x02, true, true},
        {0x10, true, false}, {0x20, true, false}, {0x40, true, false}, {0x42, true, true},
    };
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        for (const Case& c : cases) {
            // Closed at the end of each round; a handle kept open would make the exclusive mode
            // $10 fail.
            THandleHolder h(WideFileOpen(name, c.mode));
            ASSERT_TRUE(h.Valid()) << c.mode;
            char buffer[4];
            DWORD n = 0;
            EXPECT_EQ(ReadFile(h.Get(), buffer, 1, &n, nullptr) != 0, c.canRead) << c.mode;
            EXPECT_EQ(WriteFile(h.Get(), "x", 1, &n, nullptr) != 0, c.canWrite) << c.mode;
        }
    }
}

TEST(UniSysUtils, FileOpenSharing)
{
    TTestFolder dir;
    const std::wstring name = dir / L"share.txt";
    // The unnamed holder closes the file within this statement, so the opens below meet no other
    // handle.
    THandleHolder(WideFileCreate(name));
    {
        // Mode $40: reading, others may read and write.
        THandleHolder first(WideFileOpen(name, 0x40));
        ASSERT_TRUE(first.Valid());
        THandleHolder reader(WideFileOpen(name, 0x40));
        EXPECT_TRUE(reader.Valid());
        THandleHolder writer(WideFileOpen(name, 0x41));
        EXPECT_TRUE(writer.Valid());
    }
    {
        // Mode $10 shares nothing: even a reader that itself allows everything is turned away.
        THandleHolder exclusive(WideFileOpen(name, 0x10));
        ASSERT_TRUE(exclusive.Valid());
        THandleHolder second(WideFileOpen(name, 0x40));
        EXPECT_FALSE(second.Valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
        // Mode $20 lets others read but not write, so $40 is let in and $41 is not.
        THandleHolder readShare(WideFileOpen(name, 0x20));
        ASSERT_TRUE(readShare.Valid());
        EXPECT_TRUE(THandleHolder(WideFileOpen(name, 0x40)).Valid());
        EXPECT_FALSE(THandleHolder(WideFileOpen(name, 0x41)).Valid());
    }
}

TEST(UniSysUtils, FileOpenRejectsUnknownModes)
{
    TTestFolder dir;
    const std::wstring name = dir / L"bad.txt";
    THandleHolder(WideFileCreate(name));
    // $03 and $0C have an access digit above 2, $50 and $F0 a sharing digit above 4, and $100 a
    // bit above both. The file exists, so the mode alone can be the cause of the failure.
    for (uint32_t mode : {0x03u, 0x50u, 0xF0u, 0x100u, 0x0Cu}) {
        THandleHolder h(WideFileOpen(name, mode));
        EXPECT_FALSE(h.Valid()) << mode;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << mode;
    }
    EXPECT_FALSE(THandleHolder(WideFileOpen(dir / L"missing.txt", 0)).Valid());
}

TEST(UniWindows, FullPathNameOnBothPlatforms)
{
    // The file part starts with 表. A search for the last backslash byte in code page 932 would
    // stop inside that character and return the part without it.
    const std::wstring name = L"C:\\\u65E5\u672C\\\u8868\u793A.txt";
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        wchar_t buffer[MAX_PATH];
        wchar_t* part = nullptr;
        DWORD n = WideGetFullPathName(name.c_str(), MAX_PATH, buffer, &part);
        // The length counts wide characters without the terminator, on the ANSI branch too, where
        // the converted name has more bytes than that.
        ASSERT_EQ(n, name.size()) << PlatformName(unicode);
        EXPECT_EQ(std::wstring(buffer), name);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::wstring(part), L"\u8868\u793A.txt") << PlatformName(unicode);

        // Too small: the size needed, terminator included.
        wchar_t small[5] = {L'x', L'x', L'x', L'x', L'x'};
        // Set to something other than null, so that the clearing expected of the ANSI branch can
        // be seen.
        part = small;
        EXPECT_EQ(WideGetFullPathName(name.c_str(), 5, small, &part), name.size() + 1);
        if (!unicode) {
            EXPECT_EQ(small[0], L'\0');
            EXPECT_EQ(part, nullptr);
        }
    }
}

TEST(UniSysUtils, ExpandFileNameOfLongPaths)
{
    // Longer than the first buffer: the wide path grows it.
    std::wstring name = L"C:\\";
    // Each turn adds 8 characters: 88 turns make 707, and the file name brings the path to 715,
    // far beyond MAX_PATH (260).
    while (name.size() < 700)
        name += L"\u8868folder\\";
    name += L"file.txt";
    EXPECT_EQ(WideExpandFileName(name), name);

    // Below MAX_PATH characters, yet well above MAX_PATH bytes in code page 932.
    std::wstring ansiName = L"C:\\";
    // 27 turns of 9 characters and the file name make 251 characters, but 467 bytes, as the eight
    // Japanese characters of a turn take two bytes each. A buffer of MAX_PATH bytes would not do.
    while (ansiName.size() < 240)
        ansiName += L"\u65E5\u672C\u8868\u793A\u30D5\u30A9\u30EB\u30C0\\";
    ansiName += L"a.txt";
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        EXPECT_EQ(WideExpandFileName(ansiName), ansiName) << PlatformName(unicode);
        EXPECT_EQ(WideExpandFileName(L"C:\\a\\..\\b.txt"), L"C:\\b.txt");
    }
}

// The ANSI branch asks again when its first buffer is too small. Under this system that
// branch takes no name whose full path outgrows the real first buffer, so the test gives
// it a smaller one.
TEST(UniWindows, AnsiFullPathAsksAgainWithTheSizeNeeded)
{
    std::string folder = "C:\\";
    while (folder.size() < 300)
        folder += "\x93\xFA\x96\x7B\x95\x5C\x8E\xA6\\"; // 日本表示 (表 ends in $5C)
    const std::string name = folder + "\x95\x5C.txt";
    // The folder is 300 bytes and the name 306. Sizes 1 and 16 are far too small, 306 lacks just
    // the terminator, 307 fits exactly and 520 fits with room to spare.
    for (size_t first : {size_t{1}, size_t{16}, name.size(), name.size() + 1, size_t{520}}) {
        size_t part = 0;
        EXPECT_EQ(AnsiFullPathName(name, part, first), name) << "first buffer " << first;
        // The file part starts at byte 300, right after the last real separator. Taking the $5C
        // inside 表 at 301 for one would give 302.
        EXPECT_EQ(part, folder.size()) << "first buffer " << first;
    }
}

TEST(UniWindows, ModuleFileNameOnBothPlatforms)
{
    wchar_t wide[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    // Guards the last check, which needs a path too long for ten characters.
    ASSERT_GT(n, 10u);
    const std::wstring expected(wide, n);
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        EXPECT_EQ(WideModuleFileName(nullptr), expected) << PlatformName(unicode);
        EXPECT_TRUE(EndsWith(WideModuleFileName(nullptr), L"test_support.exe"));
    }
    // The ANSI path copies as much as fits and says so.
    TPlatformSwitch ansi(false);
    wchar_t small[10];
    // A result equal to the buffer's size means the name was cut. The string is then built by
    // length, without relying on a terminator.
    EXPECT_EQ(WideGetModuleFileName(nullptr, small, 10), 10u);
    EXPECT_EQ(std::wstring(small, 10), expected.substr(0, 10));
}

TEST(UniSysUtils, ModuleFileNameOfUnknownModuleRaises)
{
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        EXPECT_THROW(WideModuleFileName(reinterpret_cast<HMODULE>(0x12340000)), EOSError);
    }
}

TEST(UniSysUtils, CheckNonZeroResult)
{
    EXPECT_EQ(CheckNonZeroResult(7), 7u);
    // ERROR_FILE_NOT_FOUND is 2, and that number must show up in the message.
    SetLastError(ERROR_FILE_NOT_FOUND);
    try {
        CheckNonZeroResult(0);
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_NE(e.Message().find("2"), std::string::npos);
    }
}

TEST(UniSysUtils, SystemMessages)
{
    for (bool unicode : BothPlatforms) {
        TPlatformSwitch platform(unicode);
        std::wstring text = WideSystemErrorText(ERROR_FILE_NOT_FOUND);
        EXPECT_GT(text.size(), 2u) << PlatformName(unicode);
        EXPECT_TRUE(EndsWith(text, L"\r\n")) << PlatformName(unicode);
        EXPECT_EQ(WideSystemErrorText(0x2000FFFF), L"Unspecified error (536936447) from system.");
        EXPECT_EQ(WideSystemMessage(L"mine", GetModuleHandleW(nullptr), 12345),
                  L"Unspecified error (12345) from mine.");
        // A code without a text is printed as a signed 32-bit number: $E0000001 less 2^32 is
        // -536870911.
        EXPECT_EQ(WideSystemErrorText(0xE0000001), L"Unspecified error (-536870911) from system.");
    }
}

TEST(UniWindows, DrawTextOnBothPlatforms)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    auto measure = [&](const wchar_t* text, int count) {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT measures without drawing, and r.right becomes the text's width.
        DrawTextWideOrAnsi(dc, text, count, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return r;
    };
    RECT wideFull, wideCut, ansiFull, ansiCut, ansiShort;
    {
        TPlatformSwitch platform(true);
        wideFull = measure(L"ABC\u65E5\u672C", -1);
        wideCut = measure(L"ABC\u65E5\u672C", 4);
    }
    {
        TPlatformSwitch platform(false);
        ansiFull = measure(L"ABC\u65E5\u672C", -1);
        // The count is in wide characters: 4 means ABC and the first kanji, which are 5 bytes in
        // code page 932. Passed on unchanged, 4 would cut the kanji in half. ansiShort measures
        // the same four characters in full and gives the width to match.
        ansiCut = measure(L"ABC\u65E5\u672C", 4);
        ansiShort = measure(L"ABC\u65E5", -1);
    }
    DeleteDC(dc);
    EXPECT_GT(wideFull.right, wideCut.right);
    EXPECT_EQ(ansiFull.right, wideFull.right);
    EXPECT_EQ(ansiCut.right, wideCut.right);
    EXPECT_EQ(ansiCut.right, ansiShort.right);
}
