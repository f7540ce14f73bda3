/*
 * Checks number conversion, trimming, case, comparison, search, replacement, path splitting and
 * file helpers, mostly with tables of inputs and expected results. The recurring difficulty is
 * Shift-JIS, where the second byte of a character can equal a backslash or a Latin letter, so
 * routines have to walk the text by characters and not test single bytes. The last test uses real
 * files, and its steps depend on their order, as each one builds on what the one before created or
 * deleted.
 */
#include "framework/SysUtils.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// 表, ソ and 能 end in 0x5C; ヂ ends in 'a' (0x61) and ア in 'A' (0x41).
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";
const std::string kNo = "\x94\x5C";
// This character and the next differ only by 0x20 in the trail byte, the distance between "a" and
// "A". Changing case byte by byte would turn one into the other.
const std::string kDi = "\x83\x61";
const std::string kA = "\x83\x41";

} // namespace

TEST(SysUtils, StrToIntTable)
{
    struct Case
    {
        std::string text;
        bool valid;
        int64_t value;
    };
    // Blanks are accepted in front but not behind. Hexadecimal input may use all 32 bits, so
    // "$FFFFFFFF" is -1, while a decimal above 2147483647 is refused. A sign may stand before the
    // "$", but a prefix without digits is no number.
    const Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"-5", true, -5},
        {"+7", true, 7},
        {"   42", true, 42},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {" ", false, 0},
        {"12 ", false, 0},
        {"1 2", false, 0},
        {"abc", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999999", false, 0},
        {kHyo, false, 0},
    };
    for (const Case& c : cases) {
        // No row has this value, so a conversion that reports success without storing a result is
        // caught, even for "0".
        int value = 12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << c.text;
        // -99 is no result in the table, so it can only come from the default.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.valid ? c.value : -99) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            try {
                StrToInt(c.text);
                ADD_FAILURE() << c.text;
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(SysUtils, StrToInt64Table)
{
    struct Case
    {
        std::string text;
        bool valid;
        int64_t value;
    };
    // "$FFFFFFFF" is 4294967295 here, although the 32-bit table reads it as -1: the sign bit
    // belongs to the wider type. The last hexadecimal row is 2 to the power of 64, one bit too
    // many.
    const Case cases[] = {
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"2147483648", true, 2147483648LL},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"$FFFFFFFF", true, 0xFFFFFFFFLL},
        {"9223372036854775808", false, 0},
        {"$10000000000000000", false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(TryStrToInt64(c.text, value), c.valid) << c.text;
        if (c.valid)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_THROW(StrToInt64(c.text), EConvertError);
    }
    EXPECT_EQ(StrToInt64Def("x", 7), 7);
}

TEST(SysUtils, IntToStrHexAndFormat)
{
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(int64_t(1) << 40), "1099511627776");
    EXPECT_EQ(IntToStr(size_t(7)), "7");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: 255 is padded to four digits, but 0x1234 is not cut to two.
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    // Negative values show all bits of their own type: 8 digits for an int, 16 for an int64_t.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Format("%s=%d", "x", 5), "x=5");
    // Long enough to show up a formatter that works in a small fixed buffer.
    std::string longText(1000, 'q');
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(SysUtils, TrimAndCase)
{
    struct Case
    {
        std::string text, trim, left, right;
    };
    // Trimming removes control characters as well as blanks, even NUL, which is why that row gives
    // explicit lengths. In the last row the 0x5C trail byte has to stay.
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n", "", "", ""},
        {"  a b ", "a b", "a b ", "  a b"},
        {std::string("\0x\0", 3), "x", std::string("x\0", 2), std::string("\0x", 2)},
        {" " + kHyo + " ", kHyo, kHyo + " ", " " + kHyo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.text), c.trim);
        EXPECT_EQ(TrimLeft(c.text), c.left);
        EXPECT_EQ(TrimRight(c.text), c.right);
    }
    // Letters among trail bytes stay as they are.
    EXPECT_EQ(UpperCase("ab" + kDi + "z"), "AB" + kDi + "Z");
    // Lowering the trail byte 0x41 to 0x61 would make a different character.
    EXPECT_EQ(LowerCase("AB" + kA + "\x81"), "ab" + kA + "\x81");
    // Full-width letters (ａ is 0x82 0x81) and trail bytes stay; a lone lead byte at the end too.
    EXPECT_EQ(AnsiUpperCase("\x82\x81" "b" + kDi + "c\x82"), "\x82\x81" "B" + kDi + "C\x82");
    // The literal is split before "B", because a hex escape would take that letter as one more
    // digit.
    EXPECT_EQ(AnsiLowerCase("\x82\x60" "B" + kA + "C"), "\x82\x60" "b" + kA + "c");
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_NE(CompareText(kDi, "\x83\x41"), 0); // ヂ is not ア
    // By byte value "a" (0x61) comes after "B" (0x42); it sorts first here because case is
    // ignored. CompareStr below does go by byte value and puts "B" first.
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_TRUE(SameText("Dump", "DUMP"));
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_LT(CompareStr("ab", "abc"), 0);
}

TEST(SysUtils, AnsiCompareUsesTheLocale)
{
    EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
    EXPECT_NE(AnsiCompareStr("abc", "ABC"), 0);
    // Case is ignored for the letter behind a double-byte character too.
    EXPECT_TRUE(AnsiSameText(kHyo + "a", kHyo + "A"));
    EXPECT_LT(AnsiCompareText("abc", kHyo), 0);
    EXPECT_LT(AnsiCompareText("a", "B"), 0); // not byte order
    EXPECT_EQ(AnsiCompareStr(kSo, kSo), 0);
}

TEST(SysUtils, AnsiPosNeverMatchesAtTrailBytes)
{
    struct Case
    {
        std::string sub, text;
        int pos;
    };
    // Positions count bytes from 1, and 0 means not found. In the third row the characters take
    // bytes 2-3 and 4-5, so the 0x5C at 3 and at 5 are skipped and the real backslash is found at
    // 6.
    const Case cases[] = {
        {"\\", kHyo, 0},
        {"\\", kHyo + "\\", 3},
        {"\\", "a" + kSo + kNo + "\\x", 6},
        {"A", kA, 0},
        {kA, "x" + kA, 2},
        {"\x95", kHyo, 0},                  // would end inside the character
        {"\x5C\x95", kHyo + kHyo, 0},        // would start at a trail byte
        {"\x81", "ab\x81", 3},              // a lone lead byte at the end is one byte
        {"", "abc", 0},
        {"abcd", "abc", 0},
        {"b", "abc", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiPos(c.sub, c.text), c.pos) << testing::PrintToString(c.sub) << " in "
                                                 << testing::PrintToString(c.text);
}

TEST(SysUtils, StringReplaceRespectsCharacters)
{
    std::string path = "C:\\" + kHyo + "\\" + kSo + ".txt";
    EXPECT_EQ(StringReplace(path, "\\", "/", rfReplaceAll), "C:/" + kHyo + "/" + kSo + ".txt");
    // Without rfReplaceAll only the first match changes, the backslash behind the drive.
    EXPECT_EQ(StringReplace(path, "\\", "/", 0), "C:/" + kHyo + "\\" + kSo + ".txt");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), "aXb-c");
    // "a" must not match the trail byte of ヂ even ignoring case.
    EXPECT_EQ(StringReplace(kDi + "A", "a", "b", rfReplaceAll | rfIgnoreCase), kDi + "b");
    // An empty pattern matches nothing and leaves the text alone.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    // Inserted text is not searched again; otherwise each new "a" would match and the replacement
    // would not end.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
}

TEST(SysUtils, ByteTypeScansFromTheStart)
{
    // 0x95 0x95 is one character; the 0x95 after it leads 表.
    const std::string text = "a\x95\x95\x95\x5C\x81";
    // The value of a byte does not settle its type: 0x95 is here a lead, a trail and again a lead
    // byte. The 0x81 at the end has no partner and counts as a single byte.
    const TMbcsByteType expected[] = {mbSingleByte, mbLeadByte, mbTrailByte, mbLeadByte,
                                      mbTrailByte, mbSingleByte};
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(ByteType(text, i), expected[i - 1]) << i;
    // Positions start at 1 and the text has 6 bytes, so 0 and 7 lie outside; they are answered as
    // single bytes.
    EXPECT_EQ(ByteType(text, 0), mbSingleByte);
    EXPECT_EQ(ByteType(text, 7), mbSingleByte);

    EXPECT_EQ(StrCharLength(kHyo.c_str()), 2);
    EXPECT_EQ(StrCharLength("\x81"), 1);
    EXPECT_EQ(StrCharLength("a"), 1);
    EXPECT_EQ(StrCharLength(""), 0);
    EXPECT_EQ(CharLength(text, 4), 2);
    EXPECT_EQ(CharLength(text, 6), 1);
    // The 0x5C at position 4 belongs to the character, so the last real delimiter is at 2.
    EXPECT_EQ(LastDelimiter("\\", "a\\" + kHyo), 2);
    EXPECT_FALSE(IsPathDelimiter(kHyo, 2));
}

TEST(SysUtils, CharLengthAtCountsFromZero)
{
    // 0x95 0x95 is one character, then 表; the last 0x81 has nothing after it.
    const std::string text = std::string("a\x95\x95") + kHyo + "\x81";
    // The text has 6 bytes, so 6, 100 and SIZE_MAX lie behind it and still give 1, which keeps a
    // loop that adds the result moving. SIZE_MAX also catches a bounds check that adds 1 to the
    // index and wraps to 0.
    const struct
    {
        size_t Index;
        int Expected;
    } cases[] = {{0, 1}, {1, 2}, {3, 2}, {5, 1}, {6, 1}, {100, 1}, {SIZE_MAX, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CharLengthAt(text, c.Index), c.Expected) << c.Index;
    // A NUL is an ordinary byte, also as the second byte of a pair.
    EXPECT_EQ(CharLengthAt(std::string("\x95\0", 2), 0), 2);
    // The view ends after one byte, so the second 0x95 in memory must not be looked at.
    EXPECT_EQ(CharLengthAt(std::string_view("\x95\x95x", 1), 0), 1);
    EXPECT_EQ(CharLengthAt("", 0), 1);
}

TEST(SysUtils, PathRoutinesAreDoubleByteAware)
{
    const std::string dir = "C:\\" + kHyo; // ends in a 0x5C trail byte
    struct Case
    {
        std::string name, path, file, ext;
    };
    // The path runs up to and including the last real backslash or, without one, the drive colon.
    // A dot counts as an extension only behind that point, so "a.b" as a folder gives none.
    const Case cases[] = {
        {dir + "\\" + kSo + ".txt", dir + "\\", kSo + ".txt", ".txt"},
        {"C:\\dir\\" + kHyo, "C:\\dir\\", kHyo, ""},
        {kNo, "", kNo, ""},
        {"C:" + kHyo, "C:", kHyo, ""},
        {"C:\\a.b\\" + kHyo, "C:\\a.b\\", kHyo, ""},
        {dir + "\\", dir + "\\", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
    // The last byte of dir is 0x5C, but it is half of a character: a delimiter still has to be
    // added here, and nothing may be cut off below.
    EXPECT_EQ(IncludeTrailingPathDelimiter(dir), dir + "\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(dir + "\\"), dir + "\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter(dir), dir);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(dir + "\\"), dir);
    // A lone lead byte at the end is no delimiter either, so one is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter("ab\x81"), "ab\x81\\");
    EXPECT_EQ(ChangeFileExt(dir, ".bak"), dir + ".bak");
    // The dot in the folder name stays; only the one in the file name starts the extension.
    EXPECT_EQ(ChangeFileExt("C:\\x.y\\a.txt", ".log"), "C:\\x.y\\a.log");
    EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
}

TEST(SysUtils, FilesAndDirectories)
{
    // ASCII names: Wine maps non-ASCII file names only when the host has the Japanese locale.
    TScratchDir scratch("sysutils");
    std::string nested = scratch.File("one\\two\\leaf");
    EXPECT_FALSE(DirectoryExists(nested));
    // All three levels are missing, so each parent has to be created on the way; a trailing
    // delimiter is accepted.
    EXPECT_TRUE(ForceDirectories(nested + "\\"));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested)); // already there
    EXPECT_FALSE(ForceDirectories(""));

    std::string file = IncludeTrailingPathDelimiter(nested) + "file.txt";
    EXPECT_FALSE(FileExists(file));
    // -1 stands for no age, for a missing file and, further down, for a folder.
    EXPECT_EQ(FileAge(file), -1);
    WriteFileBytes(file, "x");
    EXPECT_TRUE(FileExists(file));
    // The two checks exclude each other: a folder is no file, and a file is no folder.
    EXPECT_FALSE(FileExists(nested));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_GT(FileAge(file), 0);
    EXPECT_EQ(FileAge(nested), -1);

    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // ASSERT ends the test here, so the calls below do not run on an invalid handle.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The date by handle and the age by name must agree for the same file.
    EXPECT_EQ(FileGetDate(h), FileAge(file));
    // The handle was opened without delete sharing, so the file cannot be deleted below until it
    // is closed.
    CloseHandle(h);

    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    // The file is already gone, and a second delete has to say so.
    EXPECT_FALSE(DeleteFile(file));

    std::string temp = GetTempDir();
    EXPECT_TRUE(DirectoryExists(temp));
    // The temporary folder must end in a delimiter, so that a file name can be put right behind
    // it. Positions count from 1, so size() is the last byte.
    EXPECT_TRUE(IsPathDelimiter(temp, static_cast<int>(temp.size())));
}
