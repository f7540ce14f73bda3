/*
 * Checks the line view of an editor's text: a list of lines whose text is held in screen rows, so
 * that with word wrap on one line can take several rows. A typical test fills the list by text, by
 * single lines or from a file or stream, changes it, and then compares the lines, their count and
 * the joined text. The edge cases run with wrapping off and at 20 bytes against the same expected
 * values, because wrapping must not show through the list. File tests compare exact bytes, and
 * check that a failed load leaves lines, undo and editor as they were.
 */
#include "editor/EditorLines.h"

#include "framework/Handles.h"

#include "TestFiles.h"
#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Gathers the kind of each screen row from top to bottom. A line of 50 bytes wrapped at 20 gives
// two wrapped kinds and then the kind that tells how the line ends.
std::vector<TRowKind> KindsOf(const TEditorScreenStrings& Rows)
{
    std::vector<TRowKind> kinds;
    for (int r = 0; r < Rows.Count(); ++r)
        kinds.push_back(Rows.RowKind(r));
    return kinds;
}

struct WrapMode
{
    const char* Name;
    bool WordWrap;
};

// googletest finds this overload by argument-dependent lookup and shows the name in a failure
// instead of the bytes of the struct.
void PrintTo(const WrapMode& M, std::ostream* Os)
{
    *Os << M.Name;
}

void SetUpWrap(TEditorStrings& Lines, bool WordWrap)
{
    // The width is set in both modes, so the two runs of a test differ in the wrap switch and in
    // nothing else.
    Lines.Rows().WrapOption().SetWrapByte(20);
    Lines.SetWordWrap(WordWrap);
}

} // namespace

// The expected values speak of lines, not of rows, so one value has to hold for both modes. A
// check on the row count does not belong in tests of this fixture.
class LineListEdges : public testing::TestWithParam<WrapMode>
{
protected:
    void SetUp() override { SetUpWrap(lines, GetParam().WordWrap); }
    TEditorStrings lines;
};

INSTANTIATE_TEST_SUITE_P(Wrap, LineListEdges,
                         testing::Values(WrapMode{"WordWrapOff", false}, WrapMode{"WordWrapOn20", true}),
                         [](const testing::TestParamInfo<WrapMode>& I) { return I.param.Name; });

TEST_P(LineListEdges, AddSplitsItsValueAtLineBreaks)
{
    struct Case
    {
        const char* Name;
        std::string Value;
        std::vector<std::string> Lines;
    };
    // The s suffix keeps the bytes behind a NUL; without it the literal would end there and the
    // case would test a plain "a". The byte 0x82 leads a double-byte character, so a scan that
    // steps over two bytes at a lead byte would swallow the CR that follows it. The 45 byte value
    // takes three rows at wrap 20 and must still be one line.
    const Case cases[] = {
        {"plain", "x", {"x"}},
        {"LF", "a\nb", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"final break", "x\r\n", {"x", ""}},
        {"empty", "", {""}},
        {"NUL ends the value", "a\0b\r\nc"s, {"a"}},
        {"lead byte before the break", "\x82\r\nx", {"\x82", "x"}},
        {"lone lead byte at the end", "abc\x82", {"abc\x82"}},
        {"longer than a row", std::string(45, 'w') + "\r\nz", {std::string(45, 'w'), "z"}},
    };
    for (const Case& c : cases) {
        lines.Clear();
        lines.Add("first");
        // The result is the index of the first line made from the value, also when the value
        // splits into several: "first" stands at 0, so it is 1 in each case.
        EXPECT_EQ(lines.Add(c.Value), 1) << c.Name;
        std::vector<std::string> expected = {"first"};
        expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
        EXPECT_EQ(LinesOf(lines), expected) << c.Name;
        // Add ends the last piece with a break as well. The value "x\r\n" makes the lines "x" and
        // "", and so the text "first\r\nx\r\n\r\n".
        std::string text;
        for (const std::string& line : expected)
            text += line + "\r\n";
        EXPECT_EQ(lines.Text(), text) << c.Name;
    }
}

TEST_P(LineListEdges, AddAfterClearAndAfterTextWithoutFinalBreak)
{
    lines.Add("old");
    lines.Clear();
    EXPECT_EQ(lines.Add("x"), 0);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Text(), "x\r\n");

    // The last line has no break here. Adding "c" gives "b" its break, and "c" in turn stays
    // without one.
    lines.SetText("a\r\nb");
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Text(), "a\r\nb");
    EXPECT_EQ(lines.Add("c"), 2);
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nc");
    EXPECT_EQ(lines.Count(), 3);
    // An empty line added there is a line too, still without break.
    EXPECT_EQ(lines.Add(""), 3);
    // The count tells what the text cannot: "a\r\nb\r\nc\r\n" set as text is three lines, while
    // here an empty fourth line stands behind the last break.
    EXPECT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nc\r\n");
    // The empty line now gets its break, which is why two breaks follow each other before "d".
    lines.Add("d");
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(lines.Text(), "a\r\nb\r\nc\r\n\r\nd");
}

// Assigning text differs from Add in two ways: an empty value leaves no line at all, and a final
// break starts no further line. "a\r\nb\r\n" is two lines here, while Add would make three of it.
TEST_P(LineListEdges, TextAssignment)
{
    struct Case
    {
        const char* Name;
        std::string Value;
        std::string Text;
        int Count;
    };
    // In the mixed case CR, LF, LF and CR are four breaks, since LF CR is not a pair, which gives
    // "a", "b", "c", "" and "d". A NUL ends the value, so "a\r\n\0x" keeps one line with its
    // break.
    const Case cases[] = {
        {"final break", "a\r\nb\r\n", "a\r\nb\r\n", 2},
        {"no final break", "a\r\nb", "a\r\nb", 2},
        {"mixed breaks", "a\rb\nc\n\rd", "a\r\nb\r\nc\r\n\r\nd", 5},
        {"empty", "", "", 0},
        {"starts with NUL", "\0abc"s, "", 0},
        {"NUL after a break", "a\r\n\0x"s, "a\r\n", 1},
        {"NUL inside a line", "a\r\nb\0x"s, "a\r\nb", 2},
        {"long line", std::string(50, 'q'), std::string(50, 'q'), 1},
    };
    for (const Case& c : cases) {
        // Old text is put in first, so a value that fails to replace it, the empty one above all,
        // shows.
        lines.SetText("junk\r\n");
        lines.SetText(c.Value);
        EXPECT_EQ(lines.Text(), c.Text) << c.Name;
        EXPECT_EQ(lines.Count(), c.Count) << c.Name;
    }
}

TEST_P(LineListEdges, InsertPutAndDelete)
{
    lines.SetText("a\r\nb\r\nc\r\n");
    lines.Insert(lines.Count(), "end");
    lines.Insert(0, "start");
    lines.Insert(2, std::string(30, 'm'));
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"start", "a", std::string(30, 'm'), "b", "c", "end"}));
    // Lines of one and two rows are replaced by lines of three rows and one row when wrapping is
    // on (41 bytes are 20 + 20 + 1). The indexes of the lines behind them must not move.
    lines.SetStrings(1, std::string(41, 'p'));
    lines.SetStrings(2, "short");
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"start", std::string(41, 'p'), "short", "b", "c", "end"}));
    // The higher index goes first. After Delete(1) the list would have five lines, and 5 would be
    // out of range.
    lines.Delete(5);
    lines.Delete(1);
    EXPECT_EQ(lines.Text(), "start\r\nshort\r\nb\r\nc\r\n") << "the new last line keeps its break";
    lines.Delete(0);
    lines.Delete(0);
    lines.Delete(0);
    lines.Delete(0);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.Text(), "");
}

TEST_P(LineListEdges, ALastLineWithoutBreakKeepsHavingNone)
{
    lines.SetText("a\r\nb");
    lines.SetStrings(1, "c");
    EXPECT_EQ(lines.Text(), "a\r\nc");
    // The inserted line gets a break because another line follows it; "c" stays last and without
    // one.
    lines.Insert(1, "x");
    EXPECT_EQ(lines.Text(), "a\r\nx\r\nc");
    lines.SetStrings(2, "");
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"a", "x", ""})) << "emptied, still a line";
    EXPECT_EQ(lines.Text(), "a\r\nx\r\n");
    // One undo step takes back the emptying alone, so "c" returns and the inserted "x" stays.
    lines.Rows().Undo();
    EXPECT_EQ(lines.Text(), "a\r\nx\r\nc");
    lines.Delete(2);
    EXPECT_EQ(lines.Text(), "a\r\nx\r\n");
    // A single line emptied by index is still a line, unlike an empty text assignment, which
    // leaves a count of 0.
    lines.SetText("only");
    lines.SetStrings(0, "");
    EXPECT_EQ(lines.Count(), 1);
}

TEST_P(LineListEdges, ANulInAWrittenValueCostsNoOtherLine)
{
    // A written value ends at its NUL: "x\0y" goes in as "x", and a value that starts with NUL as
    // an empty line. The neighbours must come through unchanged.
    lines.SetText("a\r\nb\r\n");
    lines.Insert(0, "x\0y"s);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"x", "a", "b"}));
    lines.SetStrings(1, "p\0q"s);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"x", "p", "b"}));
    lines.SetStrings(2, "\0"s);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"x", "p", ""}));
    // NUL bytes already in the rows (a loaded file's) survive the edits around them.
    lines.LoadLines({"a\0b"s, "c"});
    lines.Insert(0, "z");
    lines.SetStrings(2, "d");
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"z", "a\0b"s, "d"}));
    // Three edits follow the load: an insertion, a replacement and this deletion. Two undos take
    // back the last two, so "z" is still there while "d" is "c" again.
    lines.Delete(0);
    lines.Rows().Undo();
    lines.Rows().Undo();
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"z", "a\0b"s, "c"}));
}

TEST_P(LineListEdges, IndexesOutsideTheListRaiseTheListIndexError)
{
    lines.SetText("a\r\nb\r\n");
    struct Case
    {
        const char* Name;
        // A plain function pointer is enough, since lambdas without captures convert to it; the
        // list comes in as the argument.
        void (*Call)(TEditorStrings&);
    };
    // With two lines, reading, replacing and deleting accept 0 and 1. Insert also accepts 2, which
    // appends, so its first bad index is 3.
    const Case cases[] = {
        {"Strings[-1]", [](TEditorStrings& l) { (void)l[-1]; }},
        {"Strings[Count]", [](TEditorStrings& l) { (void)l[2]; }},
        {"Strings[Count] :=", [](TEditorStrings& l) { l.SetStrings(2, "x"); }},
        {"Insert(Count + 1)", [](TEditorStrings& l) { l.Insert(3, "x"); }},
        {"Insert(-1)", [](TEditorStrings& l) { l.Insert(-1, "x"); }},
        {"Delete(Count)", [](TEditorStrings& l) { l.Delete(2); }},
        {"Delete(-1)", [](TEditorStrings& l) { l.Delete(-1); }},
    };
    for (const Case& c : cases) {
        ExpectListIndexError(c.Name, [&] { c.Call(lines); });
        // The cases share one list, so a call that changed something before it raised the error
        // would show here and spoil the next case.
        EXPECT_EQ(lines.Text(), "a\r\nb\r\n") << c.Name;
    }
}

TEST(LineList, WrappedLineCountsOnceAndReadsBackWhole)
{
    TEditorStrings lines;
    SetUpWrap(lines, true);
    lines.Add("one");
    int count = lines.Count();
    std::string fifty(50, 'f');
    lines.Add(fifty);
    EXPECT_EQ(lines.Count(), count + 1);
    EXPECT_EQ(lines.Rows().Count(), 4) << "one row, then 20 + 20 + 10";
    EXPECT_EQ(lines[lines.Count() - 1], fifty);
    EXPECT_EQ(lines.Text(), "one\r\n" + fifty + "\r\n");
    // The rows inside the long line are marked as wrapped, and its last row carries the line end.
    // This is what lets the list count lines and join rows again.
    EXPECT_EQ(KindsOf(lines.Rows()), (std::vector<TRowKind>{rkLineEnd, rkWrapped, rkWrapped, rkLineEnd}));
    lines.SetWordWrap(false);
    EXPECT_EQ(lines.Rows().Count(), 2);
    EXPECT_EQ(lines[1], fifty);
}

TEST(LineList, ManyAddsWithWordWrapOnKeepEveryLine)
{
    // The report writer's road: long lines into a list that wraps at 20.
    TEditorStrings lines;
    SetUpWrap(lines, true);
    std::string expected;
    lines.BeginUpdate();
    // Lengths run from 6 to 79 bytes (6 of number, up to 69 of x, 4 for the two double-byte
    // characters), so the cut at 20 falls at many different places, also inside a character.
    for (int i = 0; i < 2000; ++i) {
        std::string line = Format("%05d ", i) + std::string(i % 70, 'x') + (i % 3 ? "漢字" : "");
        EXPECT_EQ(lines.Add(line), i);
        expected += line + "\r\n";
    }
    lines.EndUpdate();
    ASSERT_EQ(lines.Count(), 2000);
    // The number at the start of a line is its index, so a line read from the wrong place shows at
    // once. The step of 97 samples 21 lines; the text comparison below covers the rest.
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(lines[i].substr(0, 6), Format("%05d ", i));
    EXPECT_EQ(lines.Text(), expected);
}

TEST(LineList, LinesPutInAsTheyAre)
{
    TEditorStrings lines;
    // The strings are taken as lines without a look at their content, so a CR LF inside one stays
    // part of that line. A second load replaces the first.
    lines.LoadLines({"Editor1", "a\r\nb"});
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], "a\r\nb") << "no split";
    lines.LoadLines({"Editor1"});
    lines.Add("x");
    EXPECT_EQ(lines.Text(), "Editor1\r\nx\r\n");
}

TEST(LineList, AssignObjectsAndStreams)
{
    TStringList source;
    source.Add("s1");
    source.Add("s2");
    TEditorStrings lines;
    lines.Assign(&source);
    EXPECT_EQ(lines.Text(), "s1\r\ns2\r\n");
    // Setting an object leaves nothing behind: reading it back gives a null pointer.
    lines.SetObjects(0, &source);
    EXPECT_EQ(lines.Objects(0), nullptr);
    TStringStream stream("p\r\nq");
    lines.LoadFromStream(&stream);
    EXPECT_EQ(lines.Text(), "p\r\nq");
    TStringStream out;
    lines.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), "p\r\nq");
}

class LineListFiles : public testing::Test
{
protected:
    TScratchDir dir{"textmodel-files"};
    TEditorStrings lines;
};

TEST_F(LineListFiles, SaveWritesExactlyTheBytesOfText)
{
    std::string file = dir.File("out.txt");
    // The old file is longer than the new content (70016 bytes), so bytes left over from it would
    // show in the comparison.
    WriteFileBytes(file, std::string(100000, 'z'));
    lines.Add("漢字 表");
    lines.Add("");
    lines.Add(std::string(70000, 'L')); // longer than a write block
    lines.Add("\x82");
    lines.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), lines.Text()) << "an existing file is replaced";
    // Nine bytes: two double-byte characters, a blank, another double-byte character and the CR
    // LF.
    EXPECT_EQ(ReadFileBytes(file).substr(0, 9), "漢字 表\r\n");
    lines.SetText("no break");
    lines.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), "no break");
}

TEST_F(LineListFiles, SavingIntoAMissingFolderRaisesTheCreateError)
{
    lines.Add("x");
    EXPECT_THROW(lines.SaveToFile(dir.File("missing\\out.txt")), EFCreateError);
    EXPECT_EQ(lines.Text(), "x\r\n");
}

TEST_F(LineListFiles, LoadReadsEveryFixture)
{
    std::string cut = std::string(8191, 'c') + "\r\n" + "next\r\n"; // CR is byte 8192, LF byte 8193
    // Here CR is the last byte of the block and of the file, so no LF can follow. It still counts
    // as one break and is saved as CR LF.
    std::string endsInCr = std::string(8191, 'e') + "\r";
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
        std::string Text;
    };
    // Loading differs from text assignment: a NUL stays in its line, and Ctrl-Z (0x1a) ends the
    // text. The literals are split behind \x1a because the following "c" would otherwise be read
    // as another hex digit.
    const Case cases[] = {
        {"CR LF cut by the block boundary", cut, {std::string(8191, 'c'), "next"}, cut},
        {"CR at the very end", endsInCr, {std::string(8191, 'e')}, std::string(8191, 'e') + "\r\n"},
        {"Ctrl-Z ends the text", "a\r\nb\x1a" "c\r\nd", {"a", "b"}, "a\r\nb"},
        {"Ctrl-Z after a break", "a\r\n\x1a" "c", {"a"}, "a\r\n"},
        {"no final break", "a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc"},
        {"NUL bytes stay", "a\0b\r\nc\r\n"s, {"a\0b"s, "c"}, "a\0b\r\nc\r\n"s},
        {"lone lead byte at the end", "a\r\nb\x82", {"a", "b\x82"}, "a\r\nb\x82"},
        {"lead byte before CR LF", "\x82\r\n\x82\r\nz", {"\x82", "\x82", "z"}, "\x82\r\n\x82\r\nz"},
        {"empty", "", {}, ""},
    };
    for (const Case& c : cases) {
        std::string file = dir.File("in.txt");
        WriteFileBytes(file, c.Bytes);
        lines.LoadFromFile(file);
        EXPECT_EQ(LinesOf(lines), c.Lines) << c.Name;
        EXPECT_EQ(lines.Text(), c.Text) << c.Name;
        std::string back = dir.File("back.txt");
        lines.SaveToFile(back);
        // The comparison is with the normalised text, not with the bytes read: "a\nb\rc" comes
        // back as "a\r\nb\r\nc".
        EXPECT_EQ(ReadFileBytes(back), c.Text) << c.Name;
    }
}

// A buffer with an edit to undo, attached to an editor, beside a scratch folder.
class LineListFailedLoad : public AttachedRows
{
protected:
    TScratchDir dir{"textmodel-failedload"};
};

TEST_F(LineListFailedLoad, LeavesTheLinesAndTheirUndoAsTheyWere)
{
    std::string locked = dir.File("locked.txt");
    WriteFileBytes(locked, "other\r\n");
    // The share mode of 0 makes another open of this file fail while the handle lives, so it must
    // stay open until the loop is done.
    TFileHandle lock(CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    struct Case
    {
        const char* Name;
        std::string File;
    };
    const Case cases[] = {
        {"missing file", dir.File("none.txt")},
        {"file held by another open without sharing", locked},
        {"a folder", dir.Path()},
    };
    for (const Case& c : cases) {
        lines.SetText("kept\r\n");
        rows->UndoObj().Clear();
        lines.Add("edit");
        ASSERT_TRUE(rows->UndoObj().CanUndo());
        // The count is reset after the edits above, so that it covers the failed load alone.
        editor.RowsChangedCount = 0;
        EXPECT_THROW(lines.LoadFromFile(c.File), EFOpenError) << c.Name;
        EXPECT_EQ(lines.Text(), "kept\r\nedit\r\n") << c.Name;
        EXPECT_EQ(editor.RowsChangedCount, 0) << c.Name << ": the editor heard of no change";
        EXPECT_EQ(editor.LinesUpdates, 0) << c.Name;
        EXPECT_EQ(editor.CaretHides, 0) << c.Name;
        ASSERT_TRUE(rows->UndoObj().CanUndo()) << c.Name << ": the undo list is kept";
        rows->Undo();
        EXPECT_EQ(lines.Text(), "kept\r\n") << c.Name;
    }
}

TEST_F(LineListFiles, LoadWrapsWithWordWrapOn)
{
    SetUpWrap(lines, true);
    std::string file = dir.File("wrap.txt");
    WriteFileBytes(file, std::string(45, 'w') + "\r\nshort");
    lines.LoadFromFile(file);
    EXPECT_EQ(lines.Count(), 2);
    // The 45 bytes take rows 0 to 2 and "short" takes row 3, which has no line end because the
    // file has no final break.
    EXPECT_EQ(lines.Rows().Count(), 4);
    EXPECT_EQ(lines[0], std::string(45, 'w'));
    EXPECT_EQ(lines.Rows().RowKind(3), rkNoLineEnd);
}
