/*
 * Checks the names of the editor's character codes, the mapping from detector results to those
 * codes, and the conversions between code page 932 and wide text. The name test walks all byte
 * values against its own table and takes its wide expectations from AnsiToWide, which a later test
 * checks with literal characters. The last test covers the strict conversion, which refuses a text
 * instead of substituting characters.
 */
#include "editor/EdCodeNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(EdCodeNames, EveryCodeLongAndShort)
{
    struct Name
    {
        const char* Long;
        const char* Short;
    };
    // By the code's low 7 bits; every code not named here is Shift-JIS.
    auto expected = [](int Code) -> Name {
        // Bit 7 plays no part in the name: 130 is 0x82, which leaves 2 and so the UTF-16 names,
        // while 128 leaves 0 and takes the default.
        switch (Code & 0x7F) {
        case 1: return {"Unicode(UTF-8 BOM有)", "UTF8"};
        case 2: return {"Unicode(UTF-16)", "UNIC"};
        case 3: return {"Unicode(UTF-16 Big-Endian)", "UNI(B)"};
        case 6:
        case 7: return {"JIS", "JIS"};
        case 8: return {"EUC", "EUC"};
        case 9: return {"自動判別", "自動判別"};
        case 10: return {"Unicode(UTF-8 BOM無)", "UTF8N"};
        case 11: return {"Unicode(UTF-7)", "UTF7"};
        case 12: return {"判別不可", "判別不可"};
        default: return {"Shift-JIS", "SJIS"};
        }
    };
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        Name name = expected(code);
        EXPECT_EQ(CodeName(code, true), name.Long);
        EXPECT_EQ(CodeName(code, false), name.Short);
        EXPECT_EQ(CodeNameW(code, true), AnsiToWide(name.Long));
        EXPECT_EQ(CodeNameW(code, false), AnsiToWide(name.Short));
    }
    EXPECT_EQ(CodeName(130, true), "Unicode(UTF-16)");
    EXPECT_EQ(CodeName(0, false), "SJIS");
    EXPECT_EQ(CodeName(9, false), "自動判別");
    EXPECT_EQ(CodeName(12, true), "判別不可");
    EXPECT_EQ(CodeNameW(1, true), L"Unicode(UTF-8 BOM\u6709)");
    EXPECT_EQ(CodeNameW(10, true), L"Unicode(UTF-8 BOM\u7121)");
    EXPECT_EQ(CodeNameW(9, true), L"\u81EA\u52D5\u5224\u5225");
}

TEST(EdCodeNames, DetectorResults)
{
    // Pairs of detector result and code. Results without a code of their own, such as 98 and -1,
    // give 0, which is Shift-JIS.
    const int results[][2] = {{0, 0}, {1, 0}, {2, 6},  {3, 7},   {4, 8},   {5, 0},  {6, 2}, {7, 3},
                              {8, 1}, {9, 9}, {10, 10}, {11, 11}, {12, 0}, {98, 0}, {99, 12}, {-1, 0}};
    for (const auto& r : results)
        EXPECT_EQ(DetectedToCode(r[0]), r[1]) << "result " << r[0];
}

TEST(EdCodeNames, ConversionsWithCodePage932)
{
    // The explicit lengths keep the null character inside both strings: 1+1+4+2+1 bytes here, six
    // wide characters below.
    const std::string ansi("a\0日本\x81\x40z", 9);
    const std::wstring wide(L"a\0\u65E5\u672C\u3000z", 6);
    EXPECT_EQ(AnsiToWide(ansi), wide);
    EXPECT_EQ(WideToAnsi(wide), ansi);
    EXPECT_EQ(AnsiToWide(WideToAnsi(wide)), wide);
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(WideToAnsi(L""), "");
    // A wide character outside code page 932 becomes the default character, not nothing.
    EXPECT_EQ(WideToAnsi(L"x\u0E01y"), "x?y");
    // Half-width katakana stay single bytes.
    EXPECT_EQ(AnsiToWide("\xB1"), L"\uFF71");
}

TEST(EdCodeNames, ExactConversionTakesNoDefaultCharacterAndNoLookAlike)
{
    struct Case
    {
        std::wstring Wide;
        bool Converted;
        std::string Ansi;
    };
    const Case cases[] = {
        {L"", true, ""},
        {std::wstring(L"a\0\u65E5\u30FB?", 5), true, std::string("a\0\x93\xFA\x81\x45?", 7)},
        // Other systems' forms of 〜 − ‖ — ¢ £ ¬, as iconv's CP932 takes them; CP932's own too.
        {L"\u301C\u2212\u2016\u2014\u00A2\u00A3\u00AC\uFF5E", true,
         "\x81\x60\x81\x7C\x81\x61\x81\x5C\x81\x91\x81\x92\x81\xCA\x81\x60"},
        {L"x\u0E01y", false, ""},
        {L"caf\u00E9", false, ""},  // not "cafe"
        {L"\u00A5", false, ""},     // not a backslash
        {L"\u301Cx\u00E9", false, ""},
        {std::wstring(1, wchar_t(0xD800)) + L"a", false, ""},
        {L"a" + std::wstring(1, wchar_t(0xDC00)), false, ""},
    };
    for (const Case& c : cases) {
        // Starts filled, so a refused conversion has to empty the output and not merely leave it
        // alone.
        std::string ansi = "old";
        EXPECT_EQ(WideToAnsiExact(c.Wide, ansi), c.Converted) << c.Ansi;
        EXPECT_EQ(ansi, c.Ansi);
    }
}
