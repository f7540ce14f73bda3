/*
 * Checks how a file's bytes are recognised as an encoding and turned into wide text, together with
 * the messages shown on failure. DetectFileCode looks for a mark first and otherwise lets
 * ScanEncoding judge the bytes up to a limit; SkipBOM then steps over the mark and DecodeStream
 * reads the rest. These calls share the stream's position, and detection moves it, so it has to be
 * set back to 0 before decoding. Byte tables cover single rules, and fixture files compare whole
 * texts with a reference.
 */
#include "editor/ConvertUTF7.h"
#include "editor/EditorStartup.h"
#include "editor/FileEncoding.h"
#include "editor/jconvert.h"

#include "RepeatText.h"
#include "EncodingFixtures.h"
#include "TestFiles.h"
#include "TextBeforeNoAccess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A memory stream holding Bytes, at Position.
class TBytesStream : public TMemoryStream
{
public:
    explicit TBytesStream(const std::string& Bytes, int64_t Position = 0)
    {
        // Writing moves the position, so it is set last. That lets a test start in mid-stream and
        // see whether a function depends on the position or restores it.
        if (!Bytes.empty())
            WriteBuffer(Bytes.data(), Bytes.size());
        SetPosition(Position);
    }
    // Gives the whole content, wherever the position stands.
    std::string Bytes()
    {
        return std::string(static_cast<const char*>(Memory()), static_cast<size_t>(Size()));
    }
};

// As long as the part that detection looks at, so that bytes put behind it lie beyond the scan.
const std::string Megabyte(JCodeDetectLimit, 'a');

} // namespace

// ---------------------------------------------------------------------------------------------
// UTF-7

TEST(ConvertUTF7, DecodesTheEdgeCasesAndIllegalInputWithoutStopping)
{
    struct Case
    {
        const char* Input;
        std::wstring Expected;
    };
    // Each letter of a run carries 6 bits. "ZeU" makes 18: the 16 of U+65E5 and two zero bits left
    // over. "ZeV" differs only in those last two bits, which are dropped, so it still gives
    // U+65E5.
    const Case cases[] = {
        {"", L""},
        {"+ZeVnLIqe-", L"\u65E5\u672C\u8A9E"}, // RFC 2152's word for Japanese
        {"A+-B", L"A+B"},
        {"+ZeU x", L"\u65E5 x"},               // a run ended by a space keeps the space
        {"+ZeU-+ZeU--", L"\u65E5\u65E5-"},     // "-" ending a run is taken into its end
        // Illegal, decoded on.
        {"a\xE9" "b", L"a\u00E9" L"b"},        // a byte of $80 and above comes through
        {"+!x", L"!x"},                        // a run that wrote nothing
        {"+ZeV-y", L"\u65E5y"},                // leftover bits that are not zero
        {"+ZeU\xE9", L"\u65E5\u00E9"},         // a high byte ends a run
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF7ToWide(c.Input), c.Expected) << c.Input;
}

TEST(ConvertUTF7, DecodesWhatIconvEncodes)
{
    // Runs of every length from 1 to 12, ended by what follows them; and runs closed by "-".
    EXPECT_EQ(UTF7ToWide(Fixture("utf7-long.utf7")), Utf16LE(Fixture("utf7-long.ref")));
    EXPECT_EQ(UTF7ToWide(Fixture("sample.utf7")), Utf16LE(Fixture("sample.ref")));
}

// ---------------------------------------------------------------------------------------------
// Marks and NULs

TEST(FileEncodingMarks, DetectAndSkipOnlyWholeMarksAtTheStart)
{
    // Mark is 0 for none, 1 for UTF-8, 2 for UTF-16 LE and 3 for UTF-16 BE. A mark that is cut
    // short or stands behind another byte counts as none.
    struct Case
    {
        std::string Bytes;
        int Mark;
    };
    const Case cases[] = {
        {"", 0},
        {"\xEF", 0},
        {"\xEF\xBB", 0},
        {"\xFF", 0},
        {"\xFE", 0},
        {"\xEF\xBB\xBF", 1},
        {"\xFF\xFE", 2},
        {"\xFE\xFF", 3},
        {std::string("\xFF\xFE\x00", 3), 2},
        {"x\xEF\xBB\xBF", 0},
        {"x\xFF\xFE", 0},
        {"x\xFE\xFF", 0},
        {"abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        TBytesStream stream(c.Bytes);
        EXPECT_EQ(DetectBOM(&stream), c.Mark);
        EXPECT_EQ(stream.Position(), 0);
        // Codes 0 and 10 have no mark to skip, whatever the bytes are.
        for (int code : {0, 1, 2, 3, 10}) {
            // Something is skipped only when the code asks for the very mark that is there. For EF
            // BB BF, code 1 skips 3 bytes and code 2 none.
            const int length = code == c.Mark ? (code == 1 ? 3 : code ? 2 : 0) : 0;
            TBytesStream atStart(c.Bytes);
            EXPECT_EQ(SkipBOM(&atStart, code), length) << code;
            EXPECT_EQ(atStart.Position(), length) << code;
            // An empty stream has no byte to stand behind, so the second half is left out.
            if (c.Bytes.empty())
                continue;
            // In "x\xEF\xBB\xBF" the mark begins right at position 1 and still isn't skipped,
            // since a mark counts at the start of the stream alone.
            TBytesStream atOne(c.Bytes, 1);
            EXPECT_EQ(SkipBOM(&atOne, code), 0) << code;
            EXPECT_EQ(atOne.Position(), 1) << code;
        }
    }
}

TEST(FileEncodingMarks, WriteBOMWritesTheCodesMarkWhenALengthIsGiven)
{
    struct Case
    {
        int Code, Length;
        std::string Expected;
    };
    // Length acts as a switch: 0 writes nothing even for a code with a mark, and codes 0 and 10
    // write nothing even when a length is given.
    const Case cases[] = {
        {1, 3, "\xEF\xBB\xBF"}, {2, 2, "\xFF\xFE"}, {3, 2, "\xFE\xFF"},
        {1, 0, ""},             {0, 3, ""},         {10, 3, ""},
    };
    for (const Case& c : cases) {
        TBytesStream stream("");
        WriteBOM(&stream, c.Code, c.Length);
        EXPECT_EQ(stream.Bytes(), c.Expected) << c.Code;
        // The position ends behind the mark, so the text can be written straight after it.
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.Expected.size())) << c.Code;
    }
}

TEST(FileEncodingMarks, ReplaceNulsKeepsTheMarkAndThePosition)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string Bytes;
        int Code;
        std::string Expected;
        int Count;
    };
    // The s suffix keeps the zero bytes, at which a plain literal would end. For codes 2 and 3 a
    // NUL is a pair of zero bytes: "a\0\0\0b\0" holds one, in the middle, which becomes a space in
    // the same byte order. The zero halves of "a" and "b" stay. For codes 0 and 1 each zero byte
    // counts by itself.
    const Case cases[] = {
        {"a\0b\0"s, 0, "a b "s, 2},
        {"\xEF\xBB\xBF" "a\0"s, 1, "\xEF\xBB\xBF" "a "s, 1},
        {"\xFF\xFE" "a\0\0\0b\0"s, 2, "\xFF\xFE" "a\0 \0b\0"s, 1},
        {"\xFE\xFF" "\0a\0\0"s, 3, "\xFE\xFF" "\0a\0 "s, 1},
        {"\xFF\xFE" "\0\0\0"s, 2, "\xFF\xFE" " \0\0"s, 1},   // the odd last byte is no character
        {"\0\0a\0"s, 2, " \0a\0"s, 1},                       // no mark
        {"\xFF\xFE\0\0"s, 0, "\xFF\xFE  "s, 2},              // bytes after a mark for code 0
        {"abc"s, 0, "abc"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        // Starts at 1 so that a position merely reset to 0 would show.
        TBytesStream stream(c.Bytes, 1);
        EXPECT_EQ(ReplaceNuls(&stream, c.Code), c.Count);
        EXPECT_EQ(stream.Bytes(), c.Expected);
        EXPECT_EQ(stream.Position(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Detection

TEST(FileEncodingDetection, EveryFixtureAndTheEdgeCases)
{
    struct Case
    {
        const char* Name;
        std::string Bytes;
        bool AllowUtf7;
        int Code;
    };
    const std::string utf7Lines = "Hi +ZeVnLIqe-\r\nsee +MEIwRDBG- here\r\n";
    // A scan that finds nothing but ASCII ends as Shift-JIS, and so does UTF-7 when it isn't
    // allowed, because its bytes are plain ASCII. A mark settles the matter before the scan: the
    // Shift-JIS text behind a UTF-8 mark is still taken for UTF-8.
    const Case cases[] = {
        {"utf8", Fixture("sample.utf8"), false, ecUTF8N},
        {"utf8 with mark", Fixture("sample.utf8bom"), false, ecUTF8},
        {"utf16le", Fixture("sample.utf16le"), false, ecUTF16LE},
        {"utf16be", Fixture("sample.utf16be"), false, ecUTF16BE},
        {"euc", Fixture("sample.euc"), false, ecEUC},
        {"jis", Fixture("sample.jis"), false, ecJIS},
        {"sjis", Fixture("sample.sjis"), false, ecSJIS},
        {"utf7 allowed", Fixture("sample.utf7"), true, ecUTF7},
        {"utf7 not allowed", Fixture("sample.utf7"), false, ecSJIS},
        {"FF FE whatever follows", "\xFF\xFE\x82\xA0\xFD\x1B$B", false, ecUTF16LE},
        {"UTF-8 mark before Shift-JIS", "\xEF\xBB\xBF" + Fixture("sample.sjis"), false, ecUTF8},
        {"a megabyte of ASCII, then Shift-JIS", Megabyte + Fixture("sample.sjis"), false, ecSJIS},
        {"UTF-7 lines allowed", utf7Lines, true, ecUTF7},
        {"UTF-7 lines not allowed", utf7Lines, false, ecSJIS},
        {"pure ASCII", "The quick brown fox.\r\n", true, ecSJIS},
        {"valid in Shift-JIS and EUC-JP", "\xE0\xA1\xFD\x30", false, ecSJIS},
        {"EUC-JP counts more", "\xA4\xA2\xA4\xA2\xFD\x30", false, ecEUC},
        {"nothing decides", "\xFD", false, ecUndecidable},
        {"UTF-8 starting at the limit's last byte", Megabyte.substr(1) + "\xE3\x81\x82\xE3\x81\x84", false, ecUTF8N},
    };
    for (const Case& c : cases) {
        // Opened at 1, but detection reads from the start; otherwise the first byte of a mark
        // would be missed.
        TBytesStream stream(c.Bytes, 1);
        EXPECT_EQ(DetectFileCode(&stream, c.AllowUtf7), c.Code) << c.Name;
        // A mark leaves the position right behind it. Without one, it stays where the reading
        // ended: at the end of the bytes or at the limit, whichever comes first.
        const int64_t mark = c.Code == ecUTF8 ? 3 : c.Code == ecUTF16LE || c.Code == ecUTF16BE ? 2 : 0;
        EXPECT_EQ(stream.Position(), mark ? mark : std::min<int64_t>(c.Bytes.size(), JCodeDetectLimit)) << c.Name;
    }
}

TEST(FileEncodingDetection, EachRuleOfTheScan)
{
    // Result is the scan's own number: 2 for JIS, 4 for EUC-JP, 5 for Shift-JIS, 10 for UTF-8, 11
    // for UTF-7, 0 when nothing speaks for an encoding and 99 when high bytes fit none.
    struct Case
    {
        const char* Rule;
        std::string Bytes;
        bool AllowUtf7;
        int Result;
    };
    // The tails put behind some cases do the deciding. FE A1 is a pair in EUC-JP, but FE can't
    // start a character in Shift-JIS or UTF-8, so 8E A1 FE A1 leaves EUC-JP alone. FD 30 fits none
    // of the three, so what was counted before it decides: A4 A2 twice gives EUC-JP, and FD by
    // itself leaves the counters at 0 and the result at 99.
    const Case cases[] = {
        // JIS escapes while no high byte was seen.
        {"ESC $(", "a\x1B$(D", false, 2},
        {"ESC $@", "\x1B$@", false, 2},
        {"ESC $B", "\x1B$B", false, 2},
        {"ESC (B", "\x1B(B", false, 2},
        {"ESC (I", "\x1B(I", false, 2},
        {"ESC (J", "\x1B(J", false, 2},
        {"ESC $A is none", "\x1B$A", false, 0},
        {"ESC after a high byte", "\x82\xA0\x1B$B", false, 5},
        // UTF-7.
        {"two clean runs", "+ZeU- +ZeU-!", true, 11},
        {"one clean run", "a +ZeU- b", true, 11},
        {"+- is a clean run", "1 +- 2 +- 3", true, 11},
        {"one clean run of nothing", "1 +- 2", true, 0},
        {"an unclean end", "+ZeVn- +ZeU-", true, 0},
        {"a run ended by a space", "+ZeU x +ZeU-", true, 0},
        {"a byte UTF-7 writes in a run", "a! +ZeU-", true, 0},
        {"UTF-7 not allowed", "+ZeU- +ZeU-", false, 0},
        {"a clean run, then a high byte", "+ZeU- \xFD", true, 11},
        // UTF-8 leads and their continuations.
        {"C2 80", "\xC2\x80", false, 10},
        {"C1 is no lead", "\xC1\x80", false, 5},
        {"E0 A0 80", "\xE0\xA0\x80", false, 10},
        {"E0 9F 80", "\xE0\x9F\x80", false, 5},
        {"E1 80 80", "\xE1\x80\x80", false, 10},
        {"E1 80 7F", "\xE1\x80\x7F", false, 5},
        {"F0 90 80 80", "\xF0\x90\x80\x80", false, 10},
        {"F0 8F 80 80", "\xF0\x8F\x80\x80", false, 5},
        {"F1 80 80 80", "\xF1\x80\x80\x80", false, 10},
        {"F1 80 80 7F", "\xF1\x80\x80\x7F", false, 5},
        {"F4 8F BF BF", "\xF4\x8F\xBF\xBF", false, 10},
        {"F4 90 80 80", "\xF4\x90\x80\x80", false, 5},
        {"F5 is no lead", "\xF5\x80\x80\x80", false, 5},
        // Shift-JIS.
        {"81 40", "\x81\x40", false, 5},
        {"81 3F", "\x81\x3F", false, 99},
        // EUC-JP.
        {"8E A1", "\x8E\xA1\xFE\xA1", false, 4},
        {"8E E0", "\x8E\xE0\xFE\xA1", false, 5},
        {"8F A1 A1", "\x8F\xA1\xA1\xFE\xA1", false, 4},
        {"A4 A2", "\xA4\xA2\xFE\xA1", false, 4},
        {"A4 FF", "\xA4\xFF\xFE\xA1", false, 5},
        // None remains: the counters decide.
        {"UTF-8 counted most", "\xC3\xA9\xFD\x30", false, 10},
        {"Shift-JIS above UTF-7 and UTF-8", "\xE0\xA1\xFD\x30", false, 5},
        {"EUC-JP above the rest", "\xA4\xA2\xA4\xA2\xFD\x30", false, 4},
        {"all counters 0", "\xFD", false, 99},
        // At the end.
        {"Shift-JIS above UTF-8", "\xE0\xA1", false, 5},
        {"EUC-JP above both", "\xA4\xA2\xA4\xA2", false, 4},
        {"plain ASCII", "abc", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanEncoding(c.Bytes.data(), c.Bytes.size(), c.AllowUtf7), c.Result) << c.Rule;
}

// A character is read whole or not at all: one cut by the end of the bytes counts against
// its encoding, and nothing after the last byte is touched.
TEST(FileEncodingDetection, NoCandidateReadsPastTheBytes)
{
    struct Case
    {
        std::string Bytes;
        int Result;
    };
    // The same bytes can be cut for one encoding and whole for another. E3 81 lacks the third byte
    // of UTF-8 but is a full Shift-JIS pair, hence 5, while E3 alone is cut in both, hence 99. An
    // escape of fewer than three bytes and a UTF-7 run without its end count for nothing.
    const Case cases[] = {
        {"a\x82", 99},         {"a\x8F", 99},         {"a\x8F\xA1", 5},   {"a\xE3", 99},
        {"a\xE3\x81", 5},      {"a\xF0\x90\x80", 5},  {"a\xC3", 5},       {"a\x8E", 99},
        {"a\x1B", 0},          {"a\x1B$", 0},         {"+ZeU", 0},
    };
    for (const Case& c : cases) {
        TTextBeforeNoAccess text(c.Bytes);
        EXPECT_EQ(ScanEncoding(text.View().data(), text.View().size(), true), c.Result)
            << testing::PrintToString(c.Bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(FileEncodingDecoding, EveryFixtureDecodesToIconvsText)
{
    const std::wstring expected = Utf16LE(Fixture("sample.ref"));
    // A failed decoding gives an empty text, so an empty reference would let every comparison
    // below pass.
    ASSERT_GT(expected.size(), 100u);
    for (const char* name : {"sample.utf8", "sample.utf8bom", "sample.utf16le", "sample.utf16be", "sample.euc",
                             "sample.jis", "sample.sjis", "sample.utf7"}) {
        TBytesStream stream(Fixture(name));
        const int code = DetectFileCode(&stream, true);
        // Detection has moved the position. Decoding needs the start again, and then the mark
        // skipped so that it doesn't end up in the text.
        stream.SetPosition(0);
        SkipBOM(&stream, code);
        EXPECT_EQ(DecodeStream(&stream, code), expected) << name;
    }
    TBytesStream euc(Fixture("sample.euc"));
    // With ecAuto the decoder has to find the encoding itself, so no detection comes first.
    EXPECT_EQ(DecodeStream(&euc, ecAuto), expected);
}

TEST(FileEncodingDecoding, BlocksMeetOnCharacterBoundaries)
{
    // Decoding goes a megabyte at a time; these characters straddle every block end.
    const size_t n = 3 * JCodeDetectLimit / 2;
    struct Case
    {
        std::string Bytes;
        int Code;
        std::wstring Expected;
    };
    // In the Shift-JIS and first EUC-JP cases the single "a" puts the two-byte characters at odd
    // offsets, so a block end at an even offset falls inside one. The "z" that ends the UTF-16 LE
    // case is half a character and must not appear in the result.
    const Case cases[] = {
        {"ab" + Repeat("\xE3\x81\x82", n), ecUTF8N, L"ab" + std::wstring(n, L'\u3042')},
        {"a" + Repeat("\x82\xA0", n), ecSJIS, L"a" + std::wstring(n, L'\u3042')},
        {"a" + Repeat("\xA4\xA2", n), ecEUC, L"a" + std::wstring(n, L'\u3042')},
        // Conversions to Shift-JIS go in blocks of their own, cut where no state or pair is open.
        {Repeat("\xA4\xA2\xA4\xA2\n", n / 2), ecEUC, Repeat(L"\u3042\u3042\n", n / 2)},
        {Repeat("\x1B$B\x24\x22\x24\x22\x1B(Bx", n / 2), ecJIS, Repeat(L"\u3042\u3042x", n / 2)},
        {std::string("\xFF\xFE" "a\0", 4) + Repeat("\x42\x30", n) + "z", ecUTF16LE, L"a" + std::wstring(n, L'\u3042')},
        {std::string("\xFE\xFF" "\0a", 4) + Repeat("\x30\x42", n), ecUTF16BE, L"a" + std::wstring(n, L'\u3042')},
    };
    for (const Case& c : cases) {
        TBytesStream stream(c.Bytes);
        SkipBOM(&stream, c.Code);
        const std::wstring text = DecodeStream(&stream, c.Code);
        EXPECT_EQ(text.size(), c.Expected.size()) << c.Code;
        // Compared inside EXPECT_TRUE so that a failure doesn't print more than a million
        // characters; the size check above gives a first hint instead.
        EXPECT_TRUE(text == c.Expected) << c.Code;
    }
}

TEST(FileEncodingDecoding, ACutKeepsWholeCharactersAndSurrogatePairs)
{
    using namespace std::string_literals;
    // For each count of a text's first bytes, how many hold whole characters. Every encoding's
    // cuts inside the characters of a sample are checked against iconv by the loader's tests;
    // these are the characters beyond 16 bits (U+1F600 between "a" and "b") and the ones whose
    // trail byte is a letter or a backslash.
    struct Case
    {
        const char* Name;
        std::string Bytes;
        int Code;
        // Needs one entry for each byte of Bytes, as the loop below reads Whole[n - 1] up to the
        // full length.
        std::vector<size_t> Whole; // for the counts 1, 2, ...
    };
    // In UTF-16 LE the count stays at 4 from 5 to 7 bytes, because the first half of a surrogate
    // pair is no whole character, and reaches 8 with the second half. In UTF-7 the pair needs 32
    // bits: five letters give 30, so the count stays 1, and the sixth makes it 8. The closing "-"
    // adds nothing until "b" follows.
    const Case cases[] = {
        {"UTF-8", "a\xF0\x9F\x98\x80" "b", ecUTF8N, {1, 1, 1, 1, 5, 6}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "a", ecUTF8, {0, 0, 3, 4}},
        {"UTF-16 LE", "\xFF\xFE" "a\0\x3D\xD8\x00\xDE" "b\0"s, ecUTF16LE, {0, 2, 2, 4, 4, 4, 4, 8, 8, 10}},
        {"UTF-16 BE", "\xFE\xFF" "\0a\xD8\x3D\xDE\x00\0b"s, ecUTF16BE, {0, 2, 2, 4, 4, 4, 4, 8, 8, 10}},
        {"UTF-7", "a+2D3eAA-b", ecUTF7, {1, 1, 1, 1, 1, 1, 1, 8, 8, 10}},
        {"Shift-JIS", "\x83\x41\x83\x5C\x95\x5C" "a", ecSJIS, {0, 2, 2, 4, 4, 6, 7}},
        {"EUC-JP", "\xA5\xA2" "a\x8E\xB1\x8F\xB0\xA1", ecEUC, {0, 2, 3, 3, 5, 5, 5, 8}},
        // Escapes after the last character add nothing.
        {"JIS", "a\x1B$B%\x22\x1B(Bb", ecJIS, {1, 1, 1, 1, 1, 6, 6, 6, 6, 10}},
    };
    for (const Case& c : cases) {
        for (size_t n = 1; n <= c.Bytes.size(); ++n)
            EXPECT_EQ(WholeCharacterLength(std::string_view(c.Bytes.data(), n), c.Code), c.Whole[n - 1])
                << c.Name << ", " << n << " bytes";
    }
}

// A decoding that fails part of the way through is no text: never the part before the fault.
TEST(FileEncodingDecoding, AFailedDecodingGivesNoText)
{
    // The four leading bytes make it recognisable as UTF-8, and the two long stretches put the
    // fault added below far behind the first block.
    const std::string utf8 = "\xE3\x81\x82\n" + Megabyte + Megabyte;
    {
        std::string bytes = utf8 + "\xFF" + "tail";
        TBytesStream stream(bytes);
        // The FF byte lies beyond the part that is scanned, so detection says UTF-8 and the fault
        // first shows while decoding.
        ASSERT_EQ(DetectFileCode(&stream, false), ecUTF8N);
        stream.SetPosition(0);
        EXPECT_EQ(DecodeStream(&stream, ecUTF8N).size(), 0u);
    }
    {
        TBytesStream stream(utf8);
        // The first character takes three bytes and becomes one wide character; the rest stay one
        // to one, so the text is 2 shorter than the bytes.
        EXPECT_EQ(DecodeStream(&stream, ecUTF8N).size(), utf8.size() - 2);
        int blocks = 0;
        // Throws at the second block, when part of the text has already been decoded. DecodeStream
        // has to catch this and give back an empty text, not the first block.
        DecodeStreamBlockHook = [&blocks](size_t) {
            if (++blocks == 2)
                throw std::bad_alloc();
        };
        stream.SetPosition(0);
        const std::wstring text = DecodeStream(&stream, ecUTF8N);
        // The hook is shared by later calls and refers to the local counter, so it must be gone
        // before this block ends.
        DecodeStreamBlockHook = nullptr;
        EXPECT_EQ(blocks, 2);
        EXPECT_EQ(text.size(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Messages and small answers

TEST(FileEncodingMessages, TextsAsWritten)
{
    // Shows the file's name without its folder, while the read and write messages below give the
    // full path.
    EXPECT_EQ(ConversionFailedMessage(L"C:\\\u0444\u043E\u043B\u0434\u0435\u0440\\\u8868.txt", ecEUC),
              L"\u8868.txt\r\nEUCで文字コードの変換ができませんでした。\r\n指定文字コードを変更して、再度開いてください。");
    EXPECT_EQ(PreviewFailedMessage(true), L"文字コードの変換ができませんでした。プレビューできません。");
    EXPECT_EQ(PreviewFailedMessage(false), L"文字コードの変換ができませんでした。");
    EXPECT_EQ(ReadFailedMessage(L"C:\\a\\b.txt", 4096),
              L"C:\\a\\b.txt\r\n\r\nファイルの読み込みに失敗しました。\r\nテキストファイルではないか、1行に4096"
              L"バイト以上の文字列を含むファイルです。\r\n\r\nファイルの読み込みを中止します。");
    // WriteFailedMessage reads the thread's last error, so it is set directly before the call.
    // With 0 there is no system text to show and the general advice stands.
    SetLastError(0);
    EXPECT_EQ(WriteFailedMessage(L"C:\\b.txt"),
              L"C:\\b.txt\r\n\r\nファイルの保存に失敗しました。\r\nファイルやドライブが書き込み可能か、"
              L"ドライブ容量が十分か等確認してください。\r\n");

    // With a last error: its system text (one line break of its own, none doubled) in their place.
    SetLastError(ERROR_ACCESS_DENIED);
    const std::wstring written = WriteFailedMessage(L"C:\\b.txt");
    wchar_t* system = nullptr;
    // The system's text depends on the language of Windows, so the expected reason is fetched here
    // and not written out.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<wchar_t*>(&system), 0, nullptr);
    ASSERT_NE(system, nullptr);
    std::wstring reason = system;
    // FormatMessageW allocated this buffer, and the caller has to free it with LocalFree.
    LocalFree(system);
    // Takes off the breaks that the system puts at the end, so that the expected message holds
    // exactly one.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r'))
        reason.pop_back();
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(written, L"C:\\b.txt\r\n\r\n" + reason + L"\r\n");
}

TEST(FileEncodingMessages, LineBreakNamesAndPenWidths)
{
    struct Case
    {
        int Kind;
        const char* Name;
        int KindAfter;
    };
    for (const Case& c : {Case{1, "CRLF", 1}, Case{2, "CR", 2}, Case{3, "LF", 3}, Case{7, "CRLF", 1},
                          Case{0, "CRLF", 1}}) {
        // LineBreakName writes back to its argument: an unknown kind such as 7 or 0 becomes 1, so
        // the caller goes on with the kind whose name it was given.
        int kind = c.Kind;
        EXPECT_EQ(LineBreakName(kind), c.Name) << c.Kind;
        EXPECT_EQ(kind, c.KindAfter) << c.Kind;
    }
    // The pairs stand on both sides of each step: 13 and 14, then 26 and 27. At 100 the pen is
    // still 3.
    for (auto [width, pen] : {std::pair{1, 1}, {13, 1}, {14, 2}, {26, 2}, {27, 3}, {100, 3}})
        EXPECT_EQ(MarkPenWidth(width), pen) << width;
}

TEST(FileEncodingStartup, SetsTheJapaneseLocaleOnce)
{
    // Copied into a string, because a later setlocale may overwrite the text it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Has to be the first start in the process: had another one been counted before, this call
    // would set nothing.
    StartEditorFamily();
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "Japanese_Japan.932");
    // Moves the locale away, so that a second setting would be noticed.
    std::setlocale(LC_ALL, "C");
    StartEditorFamily(); // counted: only the first start sets it
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    // The locale belongs to the whole process, so other tests would otherwise run under the one
    // left here.
    std::setlocale(LC_ALL, before.c_str());
}
