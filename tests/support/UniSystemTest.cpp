/*
 * Runs the UTF-7 and UTF-8 conversions and the command-line parser over tables of literal inputs
 * and expected results. The whole-string calls are judged by the text they return, the block calls
 * by their status and by how far they move the source and target pointers passed to them. Random
 * texts then tie encoding and decoding together, and the last test compares the parameters of the
 * running process with the system's own split of its command line. The tests share no state.
 */
#include "support/UniSysUtils.h"
#include "support/UniSystem.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <random>

TEST(Utf7, EncodeTable)
{
    struct Case
    {
        std::wstring in;
        std::string out;
    };
    // A character outside the direct set becomes "+" and its 16 bits in groups of six: "~" is
    // 0x007E, so 000000 000111 1110 plus two zero bits gives A, H, 4. The closing "-" appears only
    // where the next character could be read as part of the run, a base64 character or "-" itself,
    // so "~." and a "~" at the end go without. The null character needs the counted constructor,
    // since a literal would end at it and give an empty string.
    const Case cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"A+B", "A+-B"},
        {L"+", "+-"},
        {L"a~b", "a+AH4-b"},
        {L"~.", "+AH4."},
        {L"~", "+AH4"},
        {L"~-", "+AH4--"},
        {L"~ x", "+AH4 x"},
        {L"!@#;", "!@#;"},
        {L"Hi Mom -\u263A-!", "Hi Mom -+Jjo--!"},
        {L"\u65E5\u672C\u8A9E", "+ZeVnLIqe"},
        {L"A\u2262\u0391.", "A+ImIDkQ."},
        {L"\\~", "+AFwAfg"},
        {std::wstring(1, L'\0'), "+AAA"},
        {L"\xD83D\xDE00", "+2D3eAA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf7(c.in), c.out) << c.out;
}

TEST(Utf7, SafeAndVerboseModes)
{
    struct Case
    {
        std::wstring in;
        // With optional off, characters such as "!" are encoded instead of written directly. With
        // verbose on, a run is closed by "-" even at the end of the text or before a character
        // that would end it anyway.
        bool optional, verbose;
        std::string out;
    };
    const Case cases[] = {
        {L"!", false, false, "+ACE"},
        {L"!", true, false, "!"},
        {L"~", true, true, "+AH4-"},
        {L"a~.", true, true, "a+AH4-."},
        {L"a!.", false, false, "a+ACE."},
    };
    for (const Case& c : cases) {
        std::string buffer(64, '\0');
        const wchar_t* src = c.in.data();
        char* dst = buffer.data();
        EXPECT_EQ(EncodeUtf7Block(src, c.in.data() + c.in.size(), dst, buffer.data() + 64,
                                  c.optional, c.verbose),
                  utf7Ok);
        // The encoder writes no terminator of its own that this test relies on: the result is what
        // lies between the buffer's start and the advanced dst.
        EXPECT_EQ(std::string(buffer.data(), dst), c.out);
        EXPECT_EQ(src, c.in.data() + c.in.size());
    }
}

TEST(Utf7, DecodeTable)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    };
    // A "-" right after a run is swallowed as its end, so "+AH4--" keeps only the second one.
    // Other characters that end a run, like the "." in "a+AH4.b", stay in the text. Input may also
    // stop inside a run, provided the bits left over are zero.
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"+-", L"+"},
        {"+AH4-b", L"~b"},
        {"+-x", L"+x"},
        {"a+AH4.b", L"a~.b"},
        {"+AH4", L"~"},
        {"+AH4--", L"~-"},
        {"Hi Mom -+Jjo--!", L"Hi Mom -\u263A-!"},
        {"+ZeVnLIqe-", L"\u65E5\u672C\u8A9E"},
        {"A+ImIDkQ.", L"A\u2262\u0391."},
        {"+2D3eAA-", L"\xD83D\xDE00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf7ToWide(c.in), c.out) << c.in;
}

TEST(Utf7, InvalidInputRaises)
{
    const std::string cases[] = {
        "+",       // a run that writes nothing
        "+.",      // "+" followed by a byte outside the base64 set
        "a+!b",
        "\x80",    // bytes above 127
        "ab\xFF",
        "+A-",     // six bits: no character
        "+AH5-",   // leftover bits that are not zero
        "+AH4\x80",
    };
    for (const std::string& s : cases) {
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE does not
        // stop the loop, so the remaining inputs are still tried.
        try {
            Utf7ToWide(s);
            ADD_FAILURE() << "no error for " << testing::PrintToString(s);
        } catch (const EUniGeneralError& e) {
            EXPECT_EQ(e.Message(), "Invalid UTF7");
        }
    }
}

TEST(Utf7, DecodeGoesOnAfterInvalidInput)
{
    const std::string in = "a\x80+AH4-b";
    // One wide character per input byte is always enough room, as no byte yields more than one:
    // here 8 bytes become 4 characters.
    std::wstring out(in.size(), L'\0');
    const char* src = in.data();
    wchar_t* dst = out.data();
    // The status reports the bad byte, yet the block is decoded to its end: 0x80 passes through as
    // U+0080 and the run after it still becomes "~".
    EXPECT_EQ(DecodeUtf7Block(src, in.data() + in.size(), dst, out.data() + out.size()),
              utf7Invalid);
    EXPECT_EQ(std::wstring(out.data(), dst), L"a\x80~b");
}

TEST(Utf7, FullTargetStops)
{
    {
        const std::wstring in = L"\u65E5\u672C";
        // Two characters are 32 bits, which take "+" and six base64 characters, so four places
        // cannot hold them. Only the bound is checked, not how much was written before the stop.
        char buffer[4];
        const wchar_t* src = in.data();
        char* dst = buffer;
        EXPECT_EQ(EncodeUtf7Block(src, in.data() + in.size(), dst, buffer + 4, true, false),
                  utf7TargetFull);
        EXPECT_LE(dst, buffer + 4);
    }
    {
        const std::string in = "abc+AH4-";
        wchar_t buffer[2];
        const char* src = in.data();
        wchar_t* dst = buffer;
        EXPECT_EQ(DecodeUtf7Block(src, in.data() + in.size(), dst, buffer + 2), utf7TargetFull);
        EXPECT_EQ(dst, buffer + 2);
    }
}

TEST(Utf7, RandomRoundTrips)
{
    // The fixed seed makes each run try the same texts, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> ascii(0, 127);
    // Surrogates are drawn singly and need not form pairs. UTF-7 carries 16-bit units one by one,
    // so even an unpaired one has to come back unchanged.
    std::uniform_int_distribution<int> surrogate(0xD800, 0xDFFF);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    for (int round = 0; round < 2000; ++round) {
        std::wstring w(length(rng), L'\0');
        for (wchar_t& c : w) {
            switch (kind(rng)) {
            case 0: c = static_cast<wchar_t>(ascii(rng)); break;
            case 1: c = static_cast<wchar_t>(surrogate(rng)); break;
            // The literal has six characters, so the remainder 0 to 5 never reaches its
            // terminator. These are the characters that open, close or border on runs, which
            // evenly drawn ones would seldom put side by side.
            case 2: c = L"+-~!A "[ascii(rng) % 6]; break;
            default: c = static_cast<wchar_t>(any(rng)); break;
            }
        }
        const std::string s = WideToUtf7(w);
        // Read as unsigned char, since a signed byte above 127 would be negative and pass the
        // comparison.
        for (unsigned char b : s)
            ASSERT_LT(b, 128u);
        ASSERT_EQ(Utf7ToWide(s), w) << s;

        // The safe and verbose forms decode to the same text.
        for (int mode = 0; mode < 4; ++mode) {
            // At worst a character opens and closes a run of its own, "+", three base64 characters
            // and "-", which is five bytes; seven each and eight spare leave room in every mode.
            std::string buffer(w.size() * 7 + 8, '\0');
            const wchar_t* src = w.data();
            char* dst = buffer.data();
            // Modes 0 to 3 give the four pairs of flags: bit 1 is optional, bit 2 verbose.
            ASSERT_EQ(EncodeUtf7Block(src, w.data() + w.size(), dst,
                                      buffer.data() + buffer.size(), mode & 1, mode & 2),
                      utf7Ok);
            ASSERT_EQ(Utf7ToWide(std::string(buffer.data(), dst)), w);
        }
    }
}

TEST(Utf8, Decode)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    };
    // The last row has a four-byte sequence for a character above U+FFFF, which must become a
    // surrogate pair, two wide characters.
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xE4\xB8\x82", L"\u4E02"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideUtf8Decode(c.in), c.out);
}

TEST(WideCommandLine, ParseTable)
{
    struct Case
    {
        std::wstring line;
        std::vector<std::wstring> params;
    };
    // Quotes only switch whether blanks separate, and are dropped wherever they stand: a"b c"d is
    // the single parameter "ab cd". An unclosed quote runs to the end of the line. An empty pair
    // yields no parameter, so the x after it has index 1.
    const Case cases[] = {
        {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
        {L"\"C:\\Program Files\\x.exe\" -a", {L"C:\\Program Files\\x.exe", L"-a"}},
        {L"  prog\t\tx  ", {L"prog", L"x"}},
        {L"prog a\"b c\"d e", {L"prog", L"ab cd", L"e"}},
        {L"prog \"\" x", {L"prog", L"x"}},
        {L"prog \"unterminated arg", {L"prog", L"unterminated arg"}},
        {L"prog scott tiger orcl 1 2", {L"prog", L"scott", L"tiger", L"orcl", L"1", L"2"}},
        {L"prog \u65E5\u672C \xD83D\xDE00", {L"prog", L"\u65E5\u672C", L"\xD83D\xDE00"}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(WideParamOfCommandLine(c.line, static_cast<int>(i)), c.params[i])
                << "param " << i;
        EXPECT_EQ(WideParamOfCommandLine(c.line, static_cast<int>(c.params.size())), L"");
        EXPECT_EQ(WideParamOfCommandLine(c.line, static_cast<int>(c.params.size()) + 5), L"");
        EXPECT_EQ(WideParamOfCommandLine(c.line, -1), L"");
    }
}

TEST(WideCommandLine, ParseWideParamReturnsPositionAfterParameter)
{
    const wchar_t* line = L"  \"a b\"c  next";
    std::wstring param;
    // The returned pointer stands on the blank after the parameter, not on the next one. Leading
    // blanks are skipped at the start of a call, so the result can be passed straight back in.
    const wchar_t* p = ParseWideParam(line, param);
    EXPECT_EQ(param, L"a bc");
    EXPECT_EQ(std::wstring(p), L"  next");
}

TEST(WideCommandLine, ParamStrOfThisProcess)
{
    // Parameter 0 is the module's full file name, whatever the command line begins with.
    EXPECT_EQ(WideParamStr(0), WideModuleFileName(nullptr));
    int argc = 0;
    // The system's split serves as the reference. It keeps an empty quoted argument, which the
    // table above drops, so the two agree only for a run started without one. The array is a
    // single block, released by one LocalFree.
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    ASSERT_NE(argv, nullptr);
    for (int i = 1; i < argc; ++i)
        EXPECT_EQ(WideParamStr(i), argv[i]);
    EXPECT_EQ(WideParamStr(argc), L"");
    LocalFree(argv);
}
