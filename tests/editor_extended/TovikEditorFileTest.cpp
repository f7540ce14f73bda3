/*
 * Checks how the extended editor turns a file's bytes into lines and what it reports when it
 * cannot. A test writes bytes into its scratch directory, loads them through LoadFromFileEx with a
 * character code and a byte limit, and compares the resulting lines as narrow strings. Tests of
 * failing loads first put the line "kept" into the editor and expect it to survive next to a long
 * and a short error text. The later tests cover the way out: the text streams, saving, and the
 * check of a saved file. The fixture's editor lives for one whole test, so table cases that share
 * it reset what they depend on.
 */
#include "editor/extended/TovikEditorEx.h"

#include "editor/EdCodeNames.h"
#include "editor/FileEncoding.h"

#include "EncodingFixtures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The error texts are compared as wide strings, so the narrow literals are converted once here.
const std::wstring ReadFailed = AnsiToWide("ファイルの読み込みに失敗しました。");
const std::wstring LongLine = AnsiToWide("このファイルは、各行の長さ制限を超える文字列を含んでいます。");

// Splits at CR, LF or CR LF, the way the loaded lines are expected to be split. A final break adds
// no empty line: "a\r\nb\n" gives "a" and "b", and an empty text gives no lines at all. An empty
// line between two breaks is kept.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(Text.substr(start));
            break;
        }
        lines.push_back(Text.substr(start, end - start));
        // CR LF counts as one break, or "a\r\nb" would give an empty line in the middle. compare()
        // clips at the end of the text, so a lone CR as the last byte is compared as one character
        // and advances by 1.
        start = end + (Text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> LinesOf(TTovikEditorBase& E)
{
    std::vector<std::string> lines;
    for (int i = 0; i < E.Lines()->Count(); ++i)
        lines.push_back(E.Lines()->Strings(i));
    return lines;
}

// Rewinds before reading, so the result does not depend on the stream's position on entry. The
// stream is left at its end.
std::string Bytes(TStream& Stream)
{
    std::string s(static_cast<size_t>(Stream.Size()), '\0');
    Stream.SetPosition(0);
    Stream.ReadBuffer(s.data(), s.size());
    return s;
}

std::wstring Wide(const std::string& Name) { return AnsiToWide(Name); }

// The destructor's body deletes the editor before the member FDir is destroyed, so the scratch
// directory outlives the editor.
class TovikEditorFile : public ::testing::Test
{
protected:
    // Created with nullptr, so the fixture itself has to delete the editor.
    TovikEditorFile() : FEditor(CreateTextEditor<TTovikEditorEx>(nullptr)) {}
    ~TovikEditorFile() override { delete FEditor; }

    // Writes Bytes to a scratch file and answers its wide name.
    std::wstring File(const std::string& Name, const std::string& Content)
    {
        // Several tests pass the same name for case after case and count on the new bytes
        // replacing the old ones.
        WriteFileBytes(FDir.File(Name), Content);
        return Wide(FDir.File(Name));
    }

    TTovikEditorEx& E() { return *FEditor; }

    TScratchDir FDir{"tovik-file"};
    TTovikEditorEx* FEditor;
};

TEST_F(TovikEditorFile, EveryEncodingDetectedAndDecoded)
{
    // The reference text is UTF-16 LE. It goes through WideToAnsi because the editor's lines are
    // narrow strings.
    const std::vector<std::string> expected = SplitLines(WideToAnsi(Utf16LE(Fixture("sample.ref"))));
    // A missing or nearly empty reference would let the comparisons below pass without proving
    // much.
    ASSERT_GT(expected.size(), 2u);
    struct Case
    {
        const char* Fixture;
        int Code;
    };
    const Case cases[] = {
        {"sample.sjis", ecSJIS}, {"sample.utf8", ecUTF8N}, {"sample.utf8bom", ecUTF8},
        {"sample.utf16le", ecUTF16LE}, {"sample.utf16be", ecUTF16BE}, {"sample.euc", ecEUC},
        {"sample.jis", ecJIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::wstring name = File(c.Fixture, Fixture(c.Fixture));
        // The code is left to detection; c.Code is the expected answer here and is not handed to
        // the editor.
        ASSERT_TRUE(E().LoadFromFileEx(name, ecAuto, 0));
        EXPECT_EQ(E().FileCode(), c.Code);
        EXPECT_EQ(E().DetectedCode(), c.Code);
        EXPECT_EQ(E().GetCharCodeName(), CodeNameW(c.Code, true));
        EXPECT_EQ(LinesOf(E()), expected);
        // 3 stands for LF, as the name on the next line confirms. The other values seen in these
        // tests are 0 for no break found, 1 for CR LF and 2 for CR.
        EXPECT_EQ(E().LineBreak(), 3);
        EXPECT_EQ(E().GetLineBreakName(), "LF");
        EXPECT_EQ(E().LoadedFileName(), name);
        EXPECT_EQ(E().LoadedLineCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(E().ErrorText(), L"");
    }
}

TEST_F(TovikEditorFile, EdgeCasesOfTheText)
{
    struct Case
    {
        const char* Name;
        std::string Content;
        int Code;
        // Counted in bytes of the file, and 0 or less means no limit. With 5, "abc\ndef\n" is read
        // as "abc\nd" and gives "abc" and "d".
        int32_t Limit;
        bool Loaded;
        std::vector<std::string> Lines;
        int LineBreak;
    };
    const std::string a40000(40000, 'a');
    // 20000 + 1 + 19999 = 40000 bytes, as many as the file that fails in the test of the overlong
    // line. It loads because the restriction applies to a single line and both lines here stay
    // below it.
    const std::string withLf = std::string(20000, 'a') + "\n" + std::string(19999, 'b');
    // 32767 bytes is the longest unbroken line tried that loads; the message for a longer one
    // names 32768.
    const Case cases[] = {
        {"empty file", "", ecAuto, 0, true, {}, 0},
        {"32767 bytes without a break", std::string(32767, 'a'), ecAuto, 0, true, {std::string(32767, 'a')}, 0},
        {"40000 bytes with one LF", withLf, ecAuto, 0, true, {std::string(20000, 'a'), std::string(19999, 'b')}, 3},
        {"CR breaks", "a\rb\r", ecAuto, 0, true, {"a", "b"}, 2},
        {"CR LF breaks", "a\r\nb", ecAuto, 0, true, {"a", "b"}, 1},
        {"a limit", "abc\ndef\n", ecAuto, 5, true, {"abc", "d"}, 3},
        {"a negative limit counts as none", "abc\ndef", ecAuto, -5, true, {"abc", "def"}, 3},
        // "あい" in Shift-JIS is 82 A0 82 A2: three bytes end inside the second character,
        // which is left out.
        {"a limit cutting a double-byte character", "\x82\xA0\x82\xA2", ecSJIS, 3, true, {"\x82\xA0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E().Lines()->Clear();
        EXPECT_EQ(E().LoadFromFileEx(File("edge.txt", c.Content), c.Code, c.Limit), c.Loaded);
        EXPECT_EQ(LinesOf(E()), c.Lines);
        // The editor is reused, so the 0 expected of the last case also shows that a load replaces
        // the 3 left by the case before it.
        EXPECT_EQ(E().LineBreak(), c.LineBreak);
    }
}

TEST_F(TovikEditorFile, ALineTooLongFailsWithBothTextsAndKeepsTheLines)
{
    E().Lines()->Add("kept");
    // 40000 bytes without a break form one line beyond the limit.
    const std::wstring name = File("long.txt", std::string(40000, 'a'));
    EXPECT_FALSE(E().LoadFromFileEx(name, ecAuto, 0));
    EXPECT_EQ(E().ErrorText(), ReadFailedMessage(name, 32768));
    // Looks for the number itself, since the comparison above would also hold if the message
    // helper left it out.
    EXPECT_NE(E().ErrorText().find(L"32768"), std::wstring::npos);
    EXPECT_EQ(E().ShortErrorText(), LongLine);
    EXPECT_EQ(LinesOf(E()), std::vector<std::string>{"kept"});
    // The fixture's editor has loaded nothing before, so a failed load must leave the name empty.
    EXPECT_EQ(E().LoadedFileName(), L"");
}

TEST_F(TovikEditorFile, UnreadableFilesFailWithTheReadTextsAndKeepTheLines)
{
    const std::wstring locked = File("locked.txt", "abc\n");
    // Share mode 0 makes other attempts to open the file fail for as long as this handle is open.
    HANDLE hold = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    struct Case
    {
        const char* Name;
        std::wstring File;
    };
    const Case cases[] = {
        {"missing", Wide(FDir.File("missing.txt"))},
        {"held open without sharing", locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E().Lines()->Clear();
        E().Lines()->Add("kept");
        // Starts as true so that the check below proves the call has set it to false.
        bool success = true;
        // A failed open still gives a stream object, an empty one, which is why its size can be
        // read without a null check.
        std::unique_ptr<TUniMemoryStream> stream = E().OpenFileStream(c.File, success);
        EXPECT_FALSE(success);
        EXPECT_EQ(stream->Size(), 0);
        EXPECT_FALSE(E().LoadFromFileEx(c.File, ecAuto, 0));
        EXPECT_EQ(E().ErrorText(), ReadFailed);
        EXPECT_EQ(E().ShortErrorText(), ReadFailed);
        EXPECT_EQ(LinesOf(E()), std::vector<std::string>{"kept"});
    }
    // Closing before the loop would make the second case readable. The loop uses EXPECT checks,
    // which do not return, so this line is reached even when a case fails.
    CloseHandle(hold);
}

TEST_F(TovikEditorFile, AGivenCodeIsUsedAndTheDetectedOneKept)
{
    const std::wstring name = File("utf8.txt", Fixture("sample.utf8"));
    ASSERT_TRUE(E().LoadFromFileEx(name, ecSJIS, 0));
    EXPECT_EQ(E().FileCode(), ecSJIS);
    // Detection runs although a code was given. Its result is reported separately and does not
    // override the caller's choice.
    EXPECT_EQ(E().DetectedCode(), ecUTF8N);
    // Taken as Shift-JIS, the UTF-8 bytes are not the sample's text.
    EXPECT_NE(LinesOf(E()), SplitLines(WideToAnsi(Utf16LE(Fixture("sample.ref")))));
}

TEST_F(TovikEditorFile, InvalidUtf8GivesTheConversionTexts)
{
    // FF and FE cannot occur in UTF-8, and 80 is a continuation byte without a lead. The code is
    // passed explicitly below, so detection cannot settle on another encoding.
    const std::wstring name = File("bad.txt", "abc\xFF\xFE\x80 def\n");
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "editing");
        // The preview state changes the short text only; the long text and the kept line are the
        // same in both rounds.
        E().SetUsePreview(preview);
        E().Lines()->Clear();
        E().Lines()->Add("kept");
        EXPECT_FALSE(E().LoadFromFileEx(name, ecUTF8N, 0));
        EXPECT_EQ(E().ErrorText(), ConversionFailedMessage(name, ecUTF8N));
        EXPECT_EQ(E().ShortErrorText(), PreviewFailedMessage(preview));
        EXPECT_EQ(LinesOf(E()), std::vector<std::string>{"kept"});
    }
}

TEST_F(TovikEditorFile, NulCharactersBecomeSpacesOrFailTheLoad)
{
    struct Case
    {
        const char* Name;
        std::string Content;
        bool NulToSpace;
        std::vector<std::string> Lines; // empty: the load fails
    };
    // "a", NUL, "b" as UTF-16 LE with its mark.
    const std::string utf16 = "\xFF\xFE"s + "a\0\0\0b\0"s;
    // The s suffix keeps the bytes after the embedded NUL. The literal is split before "b" because
    // b is a hex digit and would otherwise be read as part of the escape \x41.
    const std::string sjis = "\x83\x41" "b\0cd\n\x83\x5C\x95\x5C line\n"s;
    const Case cases[] = {
        {"UTF-16, replaced", utf16, true, {"a b"}},
        {"Shift-JIS, replaced", sjis, true, {"\x83\x41" "b cd", "\x83\x5C\x95\x5C line"}},
        // The rows would end the line at the NUL and drop the rest of the file: a save would
        // then destroy it.
        {"UTF-16, kept", utf16, false, {}},
        {"Shift-JIS, kept", sjis, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E().SetNulltoSpace(c.NulToSpace);
        E().Lines()->Clear();
        E().Lines()->Add("kept");
        const bool loaded = E().LoadFromFileEx(File("nuls.txt", c.Content), ecAuto, 0);
        // An empty list in the table marks a case whose load has to fail.
        EXPECT_EQ(loaded, !c.Lines.empty());
        EXPECT_EQ(LinesOf(E()), loaded ? c.Lines : std::vector<std::string>{"kept"});
        if (!loaded) {
            EXPECT_EQ(E().ErrorText(), ReadFailed);
            EXPECT_EQ(E().ShortErrorText(), ReadFailed);
        }
    }
}

TEST_F(TovikEditorFile, ALimitTakesTheWholeCharactersBeforeIt)
{
    // At every limit, the characters iconv decodes from as many bytes of the file.
    const std::wstring text = Utf16LE(Fixture("sample.ref"));
    // Makes sure that the loop over the limits has a text worth cutting.
    ASSERT_GT(text.size(), 100u);
    struct Case
    {
        const char* Fixture;
        int Code;
    };
    const Case cases[] = {
        {"sample.utf8", ecUTF8N}, {"sample.utf8bom", ecUTF8}, {"sample.utf16le", ecUTF16LE},
        {"sample.utf16be", ecUTF16BE}, {"sample.euc", ecEUC}, {"sample.jis", ecJIS},
        {"sample.sjis", ecSJIS}, {"sample.utf7", ecUTF7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::string bytes = Fixture(c.Fixture);
        // The .cuts file holds one number per limit: the n-th says how many UTF-16 units of the
        // text the first n bytes decode to.
        std::istringstream cuts(Fixture(c.Fixture + ".cuts"s));
        const std::wstring name = File(c.Fixture, bytes);
        int32_t limit = 0;
        for (size_t units; cuts >> units;) {
            // Counted up before the load, so the first number belongs to limit 1. A limit of 0
            // would mean the whole file.
            ++limit;
            const std::vector<std::string> expected = SplitLines(WideToAnsi(text.substr(0, units)));
            const bool loaded = E().LoadFromFileEx(name, c.Code, limit);
            // Reports the first wrong limit and leaves the loop, since one mistake in cutting
            // would probably repeat at many later limits.
            if (!loaded || LinesOf(E()) != expected) {
                ADD_FAILURE() << "limit " << limit << (loaded ? ": other text" : ": load failed");
                break;
            }
        }
        // Fails when the list of cuts is shorter or longer than the file. After an early break it
        // fails as well, unless that happened at the last limit.
        EXPECT_EQ(limit, static_cast<int32_t>(bytes.size())) << "a count for every limit";
    }
}

TEST_F(TovikEditorFile, CharactersWithoutACodePage932FormFailTheLoad)
{
    // The forms other systems write for 〜 − ‖ — ¢ £ ¬ load as iconv's CP932 has them.
    const std::vector<std::string> variants = SplitLines(Fixture("variants.sjis"));
    ASSERT_EQ(variants.size(), 1u);
    for (const char* fixture : {"variants.utf8", "variants.utf16le"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(E().LoadFromFileEx(File(fixture, Fixture(fixture)), ecAuto, 0));
        EXPECT_EQ(LinesOf(E()), variants);
    }
    struct Case
    {
        const char* Name;
        std::string Content;
        int Code;
    };
    // The first three contents are well-formed UTF-8, so they fail for want of a code page 932
    // form and not while being decoded. In the last two, D83D is followed by "b" instead of a low
    // surrogate, and DE00 has no high surrogate before it.
    const Case cases[] = {
        {"e acute (a look-alike \"e\" otherwise)", "caf\xC3\xA9\n", ecUTF8N},
        {"yen sign (a backslash otherwise)", "\xEF\xBB\xBF" "C:\xC2\xA5x\n", ecUTF8},
        {"a Thai letter", "\xE3\x82\xA2\xE0\xB8\x81\n", ecUTF8N},
        {"a lone high surrogate", "\xFF\xFE" "a\0\x3D\xD8" "b\0"s, ecUTF16LE},
        {"a lone low surrogate", "\xFE\xFF" "\0a\xDE\x00"s, ecUTF16BE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E().Lines()->Clear();
        E().Lines()->Add("kept");
        const std::wstring name = File("other.txt", c.Content);
        EXPECT_FALSE(E().LoadFromFileEx(name, c.Code, 0));
        EXPECT_EQ(E().ErrorText(), ConversionFailedMessage(name, c.Code));
        EXPECT_EQ(E().ShortErrorText(), PreviewFailedMessage(false));
        EXPECT_EQ(LinesOf(E()), std::vector<std::string>{"kept"});
    }
}

// A Shift-JIS trail byte is 40 or higher, so CR, LF and TAB cannot complete a character. If a lead
// byte swallowed the break after it, two lines would run together.
TEST_F(TovikEditorFile, ALeadByteWithoutItsTrailKeepsTheLineBreakAfterIt)
{
    // A lone lead byte is the default character "・" (81 45) on its own; the byte after it is
    // read as itself. ア ソ 表 (83 41, 83 5C, 95 5C) keep their trail bytes.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"x\x81\ny\n", {"x\x81\x45", "y"}},
        {"x\x81\r\ny\r\n", {"x\x81\x45", "y"}},
        {"\x83\x41\x81\r\x83\x5C\x95\x5C\r", {"\x83\x41\x81\x45", "\x83\x5C\x95\x5C"}},
        {"\x95\x5C\x95\t\x83\x5C\n", {"\x95\x5C\x81\x45\t\x83\x5C"}},
        {"\x83\x41\x83", {"\x83\x41\x81\x45"}},
    };
    for (const auto& [content, lines] : cases) {
        SCOPED_TRACE(content);
        // The code is given because contents this short and irregular are a poor basis for
        // detection.
        ASSERT_TRUE(E().LoadFromFileEx(File("lead.txt", content), ecSJIS, 0));
        EXPECT_EQ(LinesOf(E()), lines);
    }
}

TEST_F(TovikEditorFile, StreamsOfTheText)
{
    struct Case
    {
        const char* Content;
        const char* Text;
        const char* Lines;
    };
    // Text has its breaks turned into CR LF and ends with one only if the file did. Lines closes
    // the last line too: "a\r\nb" comes out as "a\r\nb\r\n".
    const Case cases[] = {
        {"a\r\nb", "a\r\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        // A text ending with CR keeps its final break.
        {"a\rb\r", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Content);
        ASSERT_TRUE(E().LoadFromFileEx(File("s.txt", c.Content), ecAuto, 0));
        EXPECT_EQ(Bytes(*E().GetTextStream()), c.Text);
        EXPECT_EQ(Bytes(*E().GetLinesStream()), c.Lines);
        // Bytes() left the stream it read at its end, so this shows that asking again gives a
        // stream at its start.
        EXPECT_EQ(E().GetTextStream()->Position(), 0);
        E().Lines()->SaveToFile(FDir.File("saved.txt"));
        // Saving follows the text form, not the lines form: a file without a final break is saved
        // without one.
        EXPECT_EQ(ReadFileBytes(FDir.File("saved.txt")), c.Text);
    }
}

TEST_F(TovikEditorFile, SetTextKeepsTheFinalBreakOfEveryKind)
{
    // The last row's kind records whether a final break was there; the kind of break makes no
    // difference.
    const std::pair<std::string, TRowKind> cases[] = {
        {"a\rb\r", rkLineEnd}, {"a\nb\n", rkLineEnd}, {"a\r\nb\r\n", rkLineEnd}, {"a\rb", rkNoLineEnd},
    };
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(text);
        E().SetText(text);
        const TEditorScreenStrings& rows = E().ScreenStrings();
        // The rows of "a", "b" and, after a final break, none more.
        ASSERT_EQ(rows.Count(), 2);
        EXPECT_EQ(rows.RowKind(1), kind);
    }
}

TEST_F(TovikEditorFile, TextAndLineBreakNames)
{
    ASSERT_TRUE(E().LoadFromFileEx(File("one.txt", "one line"), ecAuto, 0));
    EXPECT_EQ(E().LineBreak(), 0);
    // Asking for the name has an effect: with no break found (0) it settles on CR LF, and
    // LineBreak() is 1 afterwards. The three checks therefore depend on their order.
    EXPECT_EQ(E().GetLineBreakName(), "CRLF");
    EXPECT_EQ(E().LineBreak(), 1);
    EXPECT_EQ(E().GetAllText(), E().Lines()->Text());
}

TEST_F(TovikEditorFile, CheckSavedFile)
{
    const std::wstring empty = File("empty.txt", "");
    const std::wstring full = File("full.txt", "x");
    const std::wstring missing = Wide(FDir.File("missing.txt"));
    struct Case
    {
        const char* Name;
        bool WithLines;
        std::wstring File;
        bool Ok;
    };
    // Without lines it is enough that the file exists. With lines it must also hold at least one
    // byte.
    const Case cases[] = {
        {"no lines, file exists", false, empty, true},
        {"no lines, no file", false, missing, false},
        {"lines, empty file", true, empty, false},
        {"lines, file with bytes", true, full, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new editor for each case, because the check leaves an error text already present as it
        // is and a former case's text would hide this one's.
        TTovikEditorEx* e = CreateTextEditor<TTovikEditorEx>(nullptr);
        if (c.WithLines)
            e->Lines()->Add("x");
        EXPECT_EQ(e->CheckSavedFile(c.File), c.Ok);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the file name.
        if (!c.Ok)
            EXPECT_EQ(e->ErrorText().rfind(c.File, 0), 0u) << "the save-failure text names the file";
        else
            EXPECT_EQ(e->ErrorText(), L"");
        delete e;
    }
}

TEST_F(TovikEditorFile, CheckSavedFileKeepsTheCurrentErrorText)
{
    EXPECT_FALSE(E().LoadFromFileEx(Wide(FDir.File("missing.txt")), ecAuto, 0));
    // The check still answers false; it just does not replace the text that the failed load has
    // set.
    EXPECT_FALSE(E().CheckSavedFile(Wide(FDir.File("missing.txt"))));
    EXPECT_EQ(E().ErrorText(), ReadFailed);
}

TEST_F(TovikEditorFile, AFileBeyond32BitLengthsFailsBeforeItIsRead)
{
    // Sparse: 2 147 483 648 bytes that take no room on the disk.
    const std::string name = FDir.File("huge.txt");
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    // Marked sparse before the size is set, so the added range becomes a hole instead of allocated
    // space.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    // 2^31, one more than the largest signed 32-bit value, 2147483647.
    size.QuadPart = 2147483648LL;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    // Moving the file pointer alone does not change the size; this call puts the end of the file
    // where the pointer stands.
    ASSERT_TRUE(SetEndOfFile(h));
    // The handle was opened without sharing. Left open, it would make the load fail with the same
    // text for a different reason, and the size would not be tested.
    CloseHandle(h);

    E().Lines()->Add("kept");
    EXPECT_FALSE(E().LoadFromFileEx(Wide(name), ecAuto, 0));
    EXPECT_EQ(E().ErrorText(), ReadFailed);
    EXPECT_EQ(E().ShortErrorText(), ReadFailed);
    EXPECT_EQ(LinesOf(E()), std::vector<std::string>{"kept"});
}

} // namespace
