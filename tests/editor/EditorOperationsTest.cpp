/*
 * Checks the editing operations over shared screen rows and a recording editor: measures, typing,
 * box paste, indenting, marks, caret moves, tokens and scroll ranges. The editor holds caret and
 * selection, the operations read them and change the rows, and the editor records what was asked
 * of it. Carets are given in display columns, while text and caret requests count bytes, so TABs,
 * double-byte characters and wrapped rows are where the two part. Tests load a text, which also
 * clears undo and the record, set the options and a caret or selection, run an operation and
 * compare. Most changes are expected to be one undo step.
 */
#include "editor/EditorOperations.h"

#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// "|" stands for a line break (CR LF).
std::string Crlf(std::string_view S)
{
    std::string out;
    for (char c : S)
        out += c == '|' ? std::string("\r\n") : std::string(1, c);
    return out;
}

const std::string Hyo = "\x95\x5C";   // 表: its trail byte is a backslash
const std::string Ideo = "\x81\x40";  // the ideographic space

} // namespace

// Shared rows, a recording editor that keeps its caret and selection on them, and the
// operations over both. Word wrap, when on, wraps at 20 columns.
class Operations : public testing::Test
{
protected:
    // The wrap width is set but wrapping stays off until a test turns it on. The editor's wish to
    // delete the selection is routed back to the operations under test.
    Operations()
    {
        rows->Attach(&editor);
        rows->WrapOption().SetWrapByte(20);
        editor.Screen = rows.get();
        editor.OnDeleteSelection = [this] { ops.DeleteSelection(); };
    }
    // Members are destroyed in reverse order, the editor before the rows. Without this call the
    // rows would still point to an editor that is gone.
    ~Operations() override { rows->Detach(&editor); }

    void Load(std::string_view Text)
    {
        lines.SetText(Crlf(Text));
        // Setting the text is a change too. Clearing undo, record and caret request afterwards
        // makes a test see the effects of its own operation; a request of -1 means none was made.
        rows->UndoObj().Clear();
        editor.Log.clear();
        editor.CaretByteRow = editor.CaretByteOffset = -1;
    }
    std::string Text() const { return rows->RowsToText(); }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < rows->Count(); ++r)
            texts.emplace_back(rows->Text(r));
        return texts;
    }
    // A selection made as the editor makes one: anchor, caret move, extend.
    void Select(int Row0, int Col0, int Row1, int Col1, bool Box = false)
    {
        editor.Sel.BoxMode = Box;
        editor.SetCaret(Row0, Col0);
        editor.StartSelection();
        editor.SetCaret(Row1, Col1);
        editor.ExtendSelection();
    }
    void SetCaret(int Row, int Col)
    {
        // Writes the fields directly, while Select goes through the editor's own caret call. A
        // caret can thus stand right of the row's end, such as column 5 of "ab", which the padding
        // cases need.
        editor.FCaretRow = Row;
        editor.FCaretColumn = Col;
    }
    int UndoSteps() const { return rows->UndoObj().UndoCount(); }

    // The order of these members matters: the line list and the operations are built from the rows
    // and the editor, so those two come first.
    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TRecordingEditor editor;
    TEditorStrings lines{&editor, rows};
    TEditorOperations ops{*rows, editor};
};

// ---------------------------------------------------------------------------------------------
// Measures

TEST_F(Operations, MeasuresOfBlanksRowsAndLines)
{
    editor.Caret->SetTabSpaceCount(4);
    // Widths are display columns: two blanks and the two-column ideographic space make 4. In "
    // \t\tx" the blank ends at column 1, the first TAB at 4 and the second at 8. An empty string
    // gives -1, which sets it apart from text without leading blanks, 0.
    EXPECT_EQ(ops.LeadingBlankWidth("  " + Ideo + "x"), 4);
    EXPECT_EQ(ops.LeadingBlankWidth("\tx"), 4);
    EXPECT_EQ(ops.LeadingBlankWidth(" \t\tx"), 8);
    EXPECT_EQ(ops.LeadingBlankWidth(""), -1);
    EXPECT_EQ(ops.LeadingBlankWidth("x "), 0);
    EXPECT_EQ(ops.LeadingBlanks(" \t" + Ideo + "x y"), " \t" + Ideo);

    // Row 0: a TAB (columns 0-3) and 表 (4-5); row 1 starts a wrapped line of 25 bytes.
    Load("\t" + Hyo + "z|" + std::string(25, 'a') + "|  b|");
    // In bytes the row is the TAB at 0, the double-byte character at 1 and 2, and "z" at 3. Column
    // 6 is therefore byte 3, and the width is 4 + 2 + 1 = 7.
    EXPECT_EQ(ops.LineOffsetOf(0, 0), 0);
    EXPECT_EQ(ops.LineOffsetOf(0, 2), 0) << "a TAB filler counts as the TAB";
    EXPECT_EQ(ops.LineOffsetOf(0, 4), 1);
    EXPECT_EQ(ops.LineOffsetOf(0, 5), 1) << "a trail column counts as its character";
    EXPECT_EQ(ops.LineOffsetOf(0, 6), 3);
    EXPECT_EQ(ops.LineOffsetOf(0, -1), -1);
    EXPECT_EQ(ops.LineOffsetOf(-1, 0), -1);
    EXPECT_EQ(ops.LineOffsetOf(9, 0), -1);
    EXPECT_EQ(ops.RowWidth(0), 7);
    EXPECT_EQ(ops.RowWidth(-1), 0);
    EXPECT_EQ(ops.RowWidth(99), 0);
    EXPECT_EQ(ops.ExpandedRow(0), "    " + Hyo + "z");
    EXPECT_EQ(ops.ExpandedRow(99), "");
    // Above row 2 stands the line of a's, without indentation. Row 3 is the place behind the final
    // break, and the line above it starts with two blanks.
    EXPECT_EQ(ops.IndentOfPreviousLine(2), "");
    EXPECT_EQ(ops.IndentOfPreviousLine(3), "  ");
    EXPECT_EQ(ops.RowKind(-1), rkNoLineEnd);
    EXPECT_EQ(ops.RowKind(99), rkNoLineEnd);
    EXPECT_EQ(ops.RowText(99), "");

    // Word wrap off: rows are lines.
    EXPECT_EQ(ops.LineOfRow(2), 2);
    editor.FCaretRow = 2;
    EXPECT_EQ(ops.CurrentLineNumber(), 3);

    lines.SetWordWrap(true);  // the 25 bytes take rows 1 and 2
    ASSERT_EQ(Rows(), (std::vector<std::string>{"\t" + Hyo + "z", std::string(20, 'a'), "aaaaa", "  b"}));
    // The offset counts from the start of the line, not of the row: 20 bytes in row 1 and 3 in row
    // 2.
    EXPECT_EQ(ops.LineOffsetOf(2, 3), 23) << "across the wrapped row";
    EXPECT_EQ(ops.LineOfRow(0), 0);
    EXPECT_EQ(ops.LineOfRow(1), 1);
    EXPECT_EQ(ops.LineOfRow(2), 1);
    EXPECT_EQ(ops.LineOfRow(3), 2);
    // Row 4 lies behind the last row and stands for the line after the final break.
    EXPECT_EQ(ops.LineOfRow(4), 3);
    editor.FCaretRow = 3;
    EXPECT_EQ(ops.CurrentLineNumber(), 4) << "rows by default";
    editor.Leftbar->SetShowNumberMode(nmLine);
    EXPECT_EQ(ops.CurrentLineNumber(), 3);
    SetCaret(2, 3);
    // The line column also starts at 1: 20 columns of the row above, 3 in this one, and 1.
    EXPECT_EQ(ops.CaretLineColumn(), 24) << "the columns of the wrapped row above count";
    EXPECT_EQ(ops.IndentOfPreviousLine(4), "  ");
}

TEST_F(Operations, TextLengthCountsLineEnds)
{
    Load("ab|cde");
    // 2 + 2 + 3 bytes; with a break behind "cde" it is 9.
    EXPECT_EQ(ops.TextLength(), 7) << "no line end after the last row";
    Load("ab|cde|");
    EXPECT_EQ(ops.TextLength(), 9);
    Load("");
    EXPECT_EQ(ops.TextLength(), 0);
}

TEST_F(Operations, LineOfRowOnManyWrappedLinesAsksTheLineIndex)
{
    std::string text;
    // Every third line takes three rows at wrap 20 and the others one, so 3000 lines make 5000
    // rows, and row and line numbers soon drift far apart.
    for (int i = 0; i < 3000; ++i)
        text += std::string(i % 3 == 0 ? 45 : 5, 'a') + "|";
    Load(text);
    lines.SetWordWrap(true);
    int line = 0;
    for (int r = 0; r < rows->Count(); ++r) {
        ASSERT_EQ(ops.LineOfRow(r), line) << r;
        // The expected line is counted along with the rows: it moves on behind a row that ends its
        // line, and stays the same over wrapped rows.
        if (rows->RowKind(r) == rkLineEnd)
            ++line;
    }
    EXPECT_EQ(ops.LineOfRow(rows->Count()), 3000) << "the line after the final break";
}

TEST_F(Operations, TextLeftAndTopFollowTheBars)
{
    editor.Margin->SetLeft(19);
    editor.Margin->SetTop(2);
    editor.Imagebar->SetVisible(false);
    EXPECT_EQ(ops.TextLeft(), 19);
    editor.Imagebar->SetVisible(true);
    editor.Imagebar->SetLeftMargin(2);
    editor.Imagebar->SetDigitWidth(8);
    editor.Imagebar->SetMarkWidth(3);
    editor.Imagebar->SetRightMargin(2);
    // The image bar takes its margins, digit and mark widths, 2 + 8 + 3 + 2 = 15 pixels, on top of
    // the margin of 19. The left bar then adds its 40, once it is visible.
    EXPECT_EQ(ops.TextLeft(), 34);
    editor.LeftbarPixels = 40;
    EXPECT_EQ(ops.TextLeft(), 34) << "a hidden left bar takes no room";
    editor.Leftbar->SetVisible(true);
    EXPECT_EQ(ops.TextLeft(), 74);

    EXPECT_EQ(ops.TextTop(), 2);
    editor.Ruler->SetVisible(true);
    editor.Ruler->SetEdge(true);
    // The ruler takes 10 pixels below the margin of 2, and its edge one more.
    EXPECT_EQ(ops.TextTop(), 13);
    editor.Ruler->SetEdge(false);
    EXPECT_EQ(ops.TextTop(), 12);
}

// ---------------------------------------------------------------------------------------------
// Typing and replacing

namespace {

enum TTextCall { tcInsert, tcSetSelText };

// One call of InsertText or SetSelText with the state it starts from. In Text, S and Expected a
// "|" stands for CR LF.
struct TTypingCase
{
    const char* Name;
    std::string Text;
    int Row, Col;             // caret, set as it is (no normalisation)
    int SelRow0, SelCol0;     // selection from here to the caret when SelRow0 >= 0
    bool Box;
    bool FreeCaret, FreeRow, Overwrite, ReadOnly, WordWrap;
    TTextCall Call;
    std::string S;
    std::string Expected;
    // The offset counts bytes from the start of the named row and may run past its end, with a
    // line break as two bytes. "1|2" put in at byte 1 asks for row 0, offset 1 + 4 = 5.
    int CaretByteRow, CaretByteOffset;  // the caret request, -1 for none
};

std::ostream& operator<<(std::ostream& Out, const TTypingCase& Case)
{
    return Out << Case.Name;
}

} // namespace

class Typing : public Operations, public testing::WithParamInterface<TTypingCase>
{
};

TEST_P(Typing, ReplacesTheRowsInOneUndoableStep)
{
    const TTypingCase& c = GetParam();
    // Wrapping goes on before the text is loaded, so caret and selection of the case refer to the
    // wrapped rows.
    if (c.WordWrap)
        lines.SetWordWrap(true);
    Load(c.Text);
    const std::string before = Text();
    editor.Caret->SetFreeCaret(c.FreeCaret);
    editor.Caret->SetFreeRow(c.FreeRow);
    editor.IsOverwrite = c.Overwrite;
    editor.IsReadOnly = c.ReadOnly;
    if (c.SelRow0 >= 0)
        Select(c.SelRow0, c.SelCol0, c.Row, c.Col, c.Box);
    // Comes after Select, so that the column of the case stands exactly as written, whatever the
    // editor's own caret call made of it.
    SetCaret(c.Row, c.Col);
    if (c.Call == tcInsert)
        ops.InsertText(Crlf(c.S));
    else
        ops.SetSelText(Crlf(c.S));

    EXPECT_EQ(Text(), Crlf(c.Expected));
    EXPECT_EQ(editor.CaretByteRow, c.CaretByteRow);
    EXPECT_EQ(editor.CaretByteOffset, c.CaretByteOffset);
    // The hide counters must be back at zero: a hide without its show would leave the caret or the
    // underline hidden.
    EXPECT_EQ(editor.CaretHides, 0);
    EXPECT_EQ(editor.UnderlineHides, 0);
    // A call that changes nothing must leave no undo step. One that changes the text leaves
    // exactly one, even when it deletes a selection and inserts text, so a single undo restores
    // everything.
    const bool changed = Text() != before;
    EXPECT_EQ(UndoSteps(), changed ? 1 : 0);
    if (changed) {
        EXPECT_EQ(editor.Sel.State, 0) << "the selection is removed";
        ops.Undo();
        EXPECT_EQ(Text(), before);
    }
}

// "FreeCaretPadsWithBlanks" fills "ab" with three blanks up to column 5. Overwriting the first
// half of a double-byte character leaves a blank for the second, "a x".
// "OverwriteRunsIntoTheWrappedRow" replaces bytes 19 to 21 though row 0 ends at 20, and asks for
// offset 22 of row 0. "BoxSelectionTypedOver" removes columns 1 and 2 from three rows and puts "x"
// into the first alone. "ContinuationRowCountsFromTheRowAbove" inserts at 20 + 2 = 22 and asks for
// 23, counted from row 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Typing,
    testing::Values(
        // name, text, caret, selection from, box, free caret, free row, overwrite, read-only, wrap, call, S, result, request
        TTypingCase{"FreeCaretPadsWithBlanks", "ab", 0, 5, -1, 0, false, true, false, false, false, false, tcInsert, "x",
                    "ab   x", 0, 6},
        TTypingCase{"FreeRowAppendsAtTheEnd", "ab", 0, 5, -1, 0, false, false, true, false, false, false, tcInsert, "x",
                    "abx", 0, 3},
        TTypingCase{"PlainInsert", "abc|def", 1, 1, -1, 0, false, true, false, false, false, false, tcInsert, "xy",
                    "abc|dxyef", 1, 3},
        TTypingCase{"OverwriteHalfADoubleByteCharacter", Hyo + "x", 0, 0, -1, 0, false, true, false, true, false, false,
                    tcInsert, "a", "a x", 0, 1},
        TTypingCase{"OverwriteRunsIntoTheWrappedRow", std::string(22, 'a') + "b|c", 0, 19, -1, 0, false, true, false,
                    true, false, true, tcInsert, "xyz", std::string(19, 'a') + "xyzb|c", 0, 22},
        TTypingCase{"OverwriteAtTheRowEndAppends", "ab|c", 0, 2, -1, 0, false, true, false, true, false, false,
                    tcInsert, "xy", "abxy|c", 0, 4},
        TTypingCase{"RowAfterTheFinalLineBreak", "ab|", 1, 0, -1, 0, false, true, false, false, false, false, tcInsert,
                    "x", "ab|x", 1, 1},
        TTypingCase{"EmptyText", "", 0, 0, -1, 0, false, true, false, false, false, false, tcInsert, "x", "x", 0, 1},
        TTypingCase{"StreamSelectionOverThreeRows", "abc|def|ghi|jkl", 2, 2, 0, 1, false, true, false, false, false,
                    false, tcInsert, "x", "axi|jkl", 0, 2},
        TTypingCase{"LineBreakInS", "abc", 0, 1, -1, 0, false, true, false, false, false, false, tcInsert, "1|2",
                    "a1|2bc", 0, 5},
        TTypingCase{"BoxSelectionTypedOver", "abcd|efgh|ijkl", 2, 3, 0, 1, true, true, false, false, false, false,
                    tcInsert, "x", "axd|eh|il", 0, 2},
        TTypingCase{"ContinuationRowCountsFromTheRowAbove", std::string(25, 'a'), 1, 2, -1, 0, false, true, false,
                    false, false, true, tcInsert, "x", std::string(22, 'a') + "x" + "aaa", 0, 23},
        TTypingCase{"SetSelTextReadOnly", "abc", 0, 1, -1, 0, false, true, false, false, true, false, tcSetSelText, "x",
                    "abc", -1, -1},
        TTypingCase{"SetSelTextPadsWhateverFreeCaretSays", "ab", 0, 4, -1, 0, false, false, true, false, false, false,
                    tcSetSelText, "x", "ab  x", 0, 5},
        TTypingCase{"SetSelTextIgnoresOverwrite", "abc", 0, 1, -1, 0, false, true, false, true, false, false,
                    tcSetSelText, "x", "axbc", 0, 2},
        TTypingCase{"SetSelTextReplacesTheSelection", "abc|def", 1, 1, 0, 2, false, true, false, false, false, false,
                    tcSetSelText, "1|2", "ab1|2ef", 0, 6},
        TTypingCase{"SetSelTextEmptyDeletesTheSelection", "abc|def", 1, 1, 0, 2, false, true, false, false, false,
                    false, tcSetSelText, "", "abef", 0, 2},
        TTypingCase{"DeleteABoxKeepsEveryLineEnd", "abcd|efgh|", 1, 3, 0, 1, true, true, false, false, false, false,
                    tcSetSelText, "", "ad|eh|", 0, 1}),
    [](const testing::TestParamInfo<TTypingCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Operations, SetSelTextOnAHitOnlyUnmarksIt)
{
    Load("abc");
    Select(0, 0, 0, 2);
    // State 3 with a hit length marks a hit instead of an ordinary selection. SetSelText then
    // clears the mark and leaves the text alone, even though columns 0 to 2 are covered.
    editor.Sel.State = 3;
    editor.Sel.HitLength = 2;
    ops.SetSelText("");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(editor.Sel.State, 0);
    EXPECT_EQ(editor.Sel.HitLength, 0);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(Operations, SetSelTextHidesTheUnderlineWhileALineBreakGoesIn)
{
    Load("abc");
    int hiddenDuringChange = 0;
    // Reads the counter in the middle of the change, since afterwards it is back at zero and would
    // tell nothing. Text without a line break does not hide the underline at all.
    editor.OnRowsChanged = [&] { hiddenDuringChange = editor.UnderlineHides; };
    ops.SetSelText("1\r\n2");
    EXPECT_EQ(hiddenDuringChange, 1);
    ops.SetSelText("x");
    EXPECT_EQ(hiddenDuringChange, 0);
    EXPECT_EQ(editor.UnderlineHides, 0);
}

TEST_F(Operations, TheCutNeverSplitsACharacter)
{
    Load("a" + Hyo + "b\tc|xy");
    editor.Caret->SetTabSpaceCount(4);
    editor.Sel = {};
    editor.Sel.State = 2;
    editor.Sel.BoxMode = true;
    editor.Sel.StartRow = 0;
    editor.Sel.EndRow = 1;
    // The columns are "a" 0, the double-byte character 1 and 2, "b" 3, the TAB from 4 and "c" 8. A
    // character goes when its first column lies in the box, so "b" and the TAB go whole and the
    // double-byte character stays.
    editor.Sel.StartColumn = 2;  // the second half of 表: its first column lies outside
    editor.Sel.EndColumn = 5;    // the TAB starts at column 4: inside
    TEditorStringList cut;
    ops.SelectionCut(cut);
    // A box cut yields one entry per row, with what is left of the row. Position is one more than
    // the bytes kept on the left: 3 bytes in row 0 give 4. "xy" does not reach the box and gives
    // 3.
    ASSERT_EQ(cut.Count(), 2);
    EXPECT_EQ(cut.Text(0), "a" + Hyo + "c");
    EXPECT_EQ(cut.Position(0), 4);
    EXPECT_EQ(cut.Text(1), "xy");
    EXPECT_EQ(cut.Position(1), 3);

    editor.Sel.BoxMode = false;
    // The start falls back to the character's first byte, so "a" is kept. EndByte names the last
    // byte that goes, here "x", and the rests of both rows join into the one entry "ay".
    editor.Sel.StartByte = 2;  // the trail byte of 表
    editor.Sel.EndByte = 0;
    ops.SelectionCut(cut);
    ASSERT_EQ(cut.Count(), 1);
    EXPECT_EQ(cut.Text(0), "ay");
    EXPECT_EQ(cut.Position(0), 2);
}

// ---------------------------------------------------------------------------------------------
// Box paste

namespace {

// One box paste at a caret column. S is passed as it stands, so its breaks may be LF or CR LF; in
// Expected a "|" stands for CR LF.
struct TPasteCase
{
    const char* Name;
    std::string Text;
    int Row, Col;
    std::string S;
    std::string Expected;
    int CaretByteRow, CaretByteOffset;
};

std::ostream& operator<<(std::ostream& Out, const TPasteCase& Case)
{
    return Out << Case.Name;
}

} // namespace

class BoxPaste : public Operations, public testing::WithParamInterface<TPasteCase>
{
};

TEST_P(BoxPaste, PutsEachLineAtTheColumn)
{
    const TPasteCase& c = GetParam();
    editor.Caret->SetTabSpaceCount(4);
    Load(c.Text);
    const std::string before = Text();
    SetCaret(c.Row, c.Col);
    ops.PasteBox(c.S);
    EXPECT_EQ(Text(), Crlf(c.Expected));
    EXPECT_EQ(editor.CaretByteRow, c.CaretByteRow);
    EXPECT_EQ(editor.CaretByteOffset, c.CaretByteOffset);
    // Filling up short rows, adding rows and inserting the pieces must together be one step.
    EXPECT_EQ(UndoSteps(), 1);
    ops.Undo();
    EXPECT_EQ(Text(), before);
}

// "TwoRows" puts "1" at column 2 of "abc" and fills "d" with a blank before "2"; the request is 6
// bytes for "ab1c" with its break plus 3, so 9. "BelowTheLastRow" adds rows, and the final break
// in S adds none. On a TAB or the second half of an ideographic space the piece goes in front of
// it, on the second half of another double-byte character behind it. Each text ends with a line
// break afterwards, also when it had none before.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxPaste,
    testing::Values(TPasteCase{"TwoRows", "abc|d", 0, 2, "1\n2", "ab1c|d 2|", 0, 9},
                    TPasteCase{"BelowTheLastRow", "ab", 0, 1, "1\r\n2\r\n3\r\n", "a1b| 2| 3|", 0, 11},
                    TPasteCase{"AfterTheFinalLineBreak", "ab|", 1, 2, "1", "ab|  1|", 1, 3},
                    TPasteCase{"OnATabFiller", "\tx|\ty", 0, 2, "1\n2", "1\tx|2\ty|", 0, 6},
                    TPasteCase{"OnTheSecondHalfOfADoubleByteCharacter", Hyo + "x", 0, 1, "1", Hyo + "1x|", 0, 3},
                    TPasteCase{"OnTheSecondHalfOfAnIdeographicSpace", Ideo + "x", 0, 1, "1", "1" + Ideo + "x|", 0, 1}),
    [](const testing::TestParamInfo<TPasteCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Operations, BoxPasteReplacesABoxSelection)
{
    Load("abcd|efgh|ijkl");
    // Columns 1 and 2 of two rows go first, and the pasted pieces take their place from column 1.
    // Both halves of the work share one undo step.
    Select(0, 1, 1, 3, true);
    ops.PasteBox("XY\r\nZW\r\n");
    EXPECT_EQ(Text(), Crlf("aXYd|eZWh|ijkl"));
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(editor.Sel.State, 0);
}

TEST_F(Operations, BoxPasteOnAReadOnlyEditorDoesNothing)
{
    Load("abc");
    editor.IsReadOnly = true;
    ops.PasteBox("1");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(UndoSteps(), 0);
}

// ---------------------------------------------------------------------------------------------
// Block operations

namespace {

enum TBlockCall { bcTab, bcBlank, bcSoftTab, bcUnindent };

// Tabs is the TAB width in columns. "|" stands for a line break in both texts.
struct TBlockCase
{
    const char* Name;
    TBlockCall Call;
    int Tabs;
    std::string Text;
    std::string Expected;
};

std::ostream& operator<<(std::ostream& Out, const TBlockCase& Case)
{
    return Out << Case.Name;
}

// Turns the case's value into the call, so the stream and the box tests can share one set of
// operations.
void RunBlock(TEditorOperations& Ops, TBlockCall Call)
{
    switch (Call) {
    case bcTab: Ops.IndentTab(); break;
    case bcBlank: Ops.IndentBlank(); break;
    case bcSoftTab: Ops.IndentSoftTab(); break;
    case bcUnindent: Ops.Unindent(); break;
    }
}

} // namespace

class BlockOps : public Operations, public testing::WithParamInterface<TBlockCase>
{
};

TEST_P(BlockOps, OverAllRows)
{
    const TBlockCase& c = GetParam();
    editor.Caret->SetTabSpaceCount(c.Tabs);
    Load(c.Text);
    const std::string before = Text();
    // The end is the width of the last row rather than column 0, because a row that the selection
    // reaches at column 0 alone would not be changed.
    Select(0, 0, rows->Count() - 1, ops.RowWidth(rows->Count() - 1));
    RunBlock(ops, c.Call);
    EXPECT_EQ(Text(), Crlf(c.Expected));
    EXPECT_EQ(UndoSteps(), Text() == before ? 0 : 1);
}

// Unindent goes back to the TAB stop before: at width 4, 6 blanks become 4 and 4 become none; at
// width 8, 10 become 8. An ideographic space with 3 blanks is 5 columns wide and comes out as 4
// blanks. A soft TAB adds a full width instead of filling up to a stop, so 2 blanks become 6 at
// width 4. A blank before a TAB turns the TAB into blanks: 4 + 1 = 5. Empty rows are skipped and
// gain no trailing blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockOps,
    testing::Values(TBlockCase{"UnindentSix4", bcUnindent, 4, "      x", "    x"},
                    TBlockCase{"UnindentFour4", bcUnindent, 4, "    x", "x"},
                    TBlockCase{"UnindentSix8", bcUnindent, 8, "      x", "x"},
                    TBlockCase{"UnindentTen8", bcUnindent, 8, "          x", "        x"},
                    TBlockCase{"UnindentTab4", bcUnindent, 4, "\tx", "x"},
                    TBlockCase{"UnindentIdeographic4", bcUnindent, 4, Ideo + "   x", "    x"},
                    TBlockCase{"UnindentNothing", bcUnindent, 4, "x|", "x|"},
                    TBlockCase{"SoftTabTwo4", bcSoftTab, 4, "  x", "      x"},
                    TBlockCase{"SoftTabTwo8", bcSoftTab, 8, "  x", "          x"},
                    TBlockCase{"BlankTab4", bcBlank, 4, "\tx", "     x"},
                    TBlockCase{"BlankTab8", bcBlank, 8, "\tx", "         x"},
                    TBlockCase{"TabEveryRowKeepsLineEnds", bcTab, 4, "a|b|c", "\ta|\tb|\tc"},
                    TBlockCase{"TabSkipsTheEmptyRow", bcTab, 8, "a||c", "\ta||\tc"},
                    TBlockCase{"SoftTabSkipsTheEmptyRow", bcSoftTab, 4, "a||c", "    a||    c"},
                    TBlockCase{"UnindentMixed", bcUnindent, 4, "\ta|  b|c|" + Ideo + Ideo + "d", "a|b|c|d"}),
    [](const testing::TestParamInfo<TBlockCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Operations, IndentTabWithoutSkippingEmptyRows)
{
    // With this switch off the empty row is indented too, by a TAB or a blank like its neighbours.
    editor.SkipEmpty = false;
    Load("a||c");
    Select(0, 0, 2, 1);
    ops.IndentTab();
    EXPECT_EQ(Text(), Crlf("\ta|\t|\tc"));
    Load("a||c");
    Select(0, 0, 2, 1);
    ops.IndentBlank();
    EXPECT_EQ(Text(), Crlf(" a| | c"));
}

TEST_F(Operations, ASelectionEndingAtColumnZeroKeepsItsCharacters)
{
    for (int tabs : {4, 8}) {
        editor.Caret->SetTabSpaceCount(tabs);
        Load("abcdef|b|c|d");
        // The selection ends before the first character of row 3, so that row has nothing selected
        // and must not be indented.
        Select(0, 2, 3, 0);
        ops.IndentTab();
        EXPECT_EQ(Text(), Crlf("\tabcdef|\tb|\tc|d")) << tabs;
        EXPECT_EQ(editor.Sel.StartRow, 0);
        // The inserted TAB is one byte but a full TAB width in columns. At width 4 the start moves
        // from column 2 to 6, but from byte 2 to 3, so both values have to be worked out anew.
        EXPECT_EQ(editor.Sel.StartColumn, 2 + tabs);
        EXPECT_EQ(editor.Sel.StartByte, 3);
        EXPECT_EQ(rows->Text(0)[editor.Sel.StartByte], 'c') << "the same character";
        EXPECT_EQ(editor.Sel.AnchorColumn, 2 + tabs) << "the anchor moves with its edge";
        EXPECT_EQ(editor.Sel.EndRow, 3);
        EXPECT_EQ(editor.Sel.EndColumn, 0);
        EXPECT_EQ(editor.Sel.PrevStartColumn, 2 + tabs);
        EXPECT_EQ(editor.CaretColumn(), 0) << "row 3 did not change";
        EXPECT_EQ(UndoSteps(), 1);

        // Works on the selection the indent left behind. It finds the same rows and brings columns
        // and bytes back to where they began.
        ops.Unindent();
        EXPECT_EQ(Text(), Crlf("abcdef|b|c|d"));
        EXPECT_EQ(editor.Sel.StartColumn, 2);
        EXPECT_EQ(editor.Sel.StartByte, 2);
    }
}

TEST_F(Operations, TheCaretKeepsItsCharacterOnAChangedRow)
{
    editor.Caret->SetTabSpaceCount(4);
    Load("  abc|  de");
    Select(0, 3, 1, 4);  // anchor before 'b', caret after 'd'
    ops.IndentSoftTab();
    EXPECT_EQ(Text(), Crlf("      abc|      de"));
    EXPECT_EQ(editor.CaretRow(), 1);
    // Both rows gain four blanks, so the caret goes from column 4 to 8 and the start from 3 to 7.
    // The end column lies behind the last selected character, while the end byte, 7, is that
    // character.
    EXPECT_EQ(editor.CaretColumn(), 8);
    EXPECT_EQ(editor.Sel.EndByte, 7);
    EXPECT_EQ(editor.Sel.EndColumn, 8);
    EXPECT_EQ(editor.Sel.StartColumn, 7);

    // The first call goes from 6 blanks to the stop at 4 and the second to 0, so two calls are
    // needed to undo what was typed and indented.
    ops.Unindent();
    ops.Unindent();
    EXPECT_EQ(Text(), Crlf("abc|de"));
    EXPECT_EQ(editor.Sel.StartColumn, 1);
    EXPECT_EQ(editor.CaretColumn(), 2);
}

TEST_F(Operations, AnEmptyOneRowSelectionIsRemoved)
{
    editor.Caret->SetTabSpaceCount(4);
    Load("    x");
    // All four blanks go, and both edges of the selection fall to column 0. A selection without
    // content on one row must not remain.
    Select(0, 1, 0, 3);  // two blanks of the indentation
    ops.Unindent();
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(editor.Sel.State, 0);
}

TEST_F(Operations, RawRowsAndContinuationRowsAreLeftAlone)
{
    Load("a|b|c");
    // The editor now reports row 1 as raw. IndentTab asks for this and leaves the row out.
    editor.RawRow = 1;
    Select(0, 0, 2, 1);
    ops.IndentTab();
    EXPECT_EQ(Text(), Crlf("\ta|b|\tc"));
    Select(0, 0, 2, ops.RowWidth(2));
    ops.Unindent();
    EXPECT_EQ(Text(), Crlf("a|b|c")) << "Unindent does not ask";

    editor.RawRow = -1;
    lines.SetWordWrap(true);
    // The 25 bytes take rows 0 and 1. A TAB at the start of row 1 would land in the middle of the
    // line, so the line gets one TAB at its start.
    Load(std::string(25, 'a') + "|b");
    ASSERT_EQ(rows->Count(), 3);
    Select(0, 0, 2, 1);
    ops.IndentTab();
    EXPECT_EQ(Text(), Crlf("\t" + std::string(25, 'a') + "|\tb"));
}

TEST_F(Operations, BlockOperationsWantASelection)
{
    Load("a|b");
    ops.IndentTab();
    ops.Unindent();
    EXPECT_EQ(Text(), Crlf("a|b"));
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(Operations, IndentTabOfAllRowsIsOneStep)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += i % 7 ? "line|" : "|";
    Load(text);
    // Ends at column 0 of the place behind the last row, which takes in all 20000 rows.
    Select(0, 0, rows->Count(), 0);
    int changes = 0;
    editor.OnRowsChanged = [&] { ++changes; };
    ops.IndentTab();
    // One notice for the whole block; one per row would make the editor work 20000 times. Rows
    // whose number divides by 7 are empty and stay so, as row 7 shows.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(rows->Text(1), "\tline");
    EXPECT_EQ(rows->Text(7), "");
    EXPECT_EQ(rows->Count(), 20000);
    ops.Undo();
    EXPECT_EQ(Text(), Crlf(text));
}

namespace {

// Column is the left edge of the box, the place where the blank or TAB goes in.
struct TBoxBlockCase
{
    const char* Name;
    TBlockCall Call;
    std::string Text;
    int Column;
    std::string Expected;
};

std::ostream& operator<<(std::ostream& Out, const TBoxBlockCase& Case)
{
    return Out << Case.Name;
}

} // namespace

class BoxBlockOps : public Operations, public testing::WithParamInterface<TBoxBlockCase>
{
};

TEST_P(BoxBlockOps, FindTheirPlaceWithoutSplittingACharacter)
{
    const TBoxBlockCase& c = GetParam();
    editor.Caret->SetTabSpaceCount(4);
    Load(c.Text + "|x");
    // The fields are written by hand so that the left edge can stand inside a character, such as
    // column 1 of a double-byte one.
    editor.Sel = {};
    editor.Sel.State = 2;
    editor.Sel.BoxMode = true;
    editor.Sel.StartRow = 0;
    editor.Sel.EndRow = 1;
    editor.Sel.StartColumn = c.Column;
    editor.Sel.EndColumn = 9;
    const TEditorSelection before = editor.Sel;
    SetCaret(1, 9);
    // Row 1, "x", ends left of the box, so the operation has to pass over it instead of padding
    // it.
    RunBlock(ops, c.Call);
    EXPECT_EQ(Text(), Crlf(c.Expected + "|x")) << "a row that does not reach the column stays";
    EXPECT_EQ(editor.Sel.StartColumn, before.StartColumn) << "the box stays";
    EXPECT_EQ(editor.Sel.State, 2);
    EXPECT_EQ(editor.CaretColumn(), 9);
}

// A blank inside a TAB turns the TAB into blanks: in "a\tb" it fills columns 1 to 3, so 3 + 1 = 4
// blanks follow. An ideographic space becomes 2 + 1 = 3. Other double-byte characters are not
// touched; the blank goes behind them. In a box a soft TAB adds one blank, not a TAB width, and
// unindenting changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxBlockOps,
    testing::Values(TBoxBlockCase{"BlankOnBlanks", bcBlank, "ab  cd", 2, "ab   cd"},
                    TBoxBlockCase{"BlankOnATabFiller", bcBlank, "a\tb", 2, "a    b"},
                    TBoxBlockCase{"BlankOnAnIdeographicSpace", bcBlank, "a" + Ideo + "b", 2, "a   b"},
                    TBoxBlockCase{"BlankOnADoubleByteCharacter", bcBlank, Hyo + "ab", 1, Hyo + " ab"},
                    TBoxBlockCase{"SoftTabIsBlank", bcSoftTab, "ab  cd", 2, "ab   cd"},
                    TBoxBlockCase{"TabOnADoubleByteCharacter", bcTab, Hyo + "xyzwvu", 1, Hyo + "\txyzwvu"},
                    TBoxBlockCase{"TabOnATabFiller", bcTab, "a\tbcdefgh", 2, "a\t\tbcdefgh"},
                    TBoxBlockCase{"UnindentDoesNothing", bcUnindent, "    ab", 2, "    ab"}),
    [](const testing::TestParamInfo<TBoxBlockCase>& Info) { return std::string(Info.param.Name); });

namespace {

struct TTabKeyCase
{
    bool Blank, SoftTab;
    int Mode;
    std::string Expected;
};

} // namespace

TEST_F(Operations, TabKeyChoosesTheIndent)
{
    editor.Caret->SetTabSpaceCount(4);
    // Without Blank and SoftTab the key puts in a TAB in both modes. In mode 0 either of them
    // gives blanks of a full TAB width. In mode 1 Blank wins and gives a single blank, and SoftTab
    // without Blank still gives the full width.
    const TTabKeyCase cases[] = {
        {true, false, 0, "    x"}, {true, true, 0, "    x"}, {false, true, 0, "    x"}, {false, true, 1, "    x"},
        {true, false, 1, " x"},      {true, true, 1, " x"},     {false, false, 0, "\tx"},  {false, false, 1, "\tx"},
    };
    for (const TTabKeyCase& c : cases) {
        Load("x|");
        editor.Caret->SetSoftTab(c.SoftTab);
        editor.SpaceIndent = c.Mode;
        Select(0, 0, 1, 0);
        ops.TabKey(c.Blank);
        EXPECT_EQ(Text(), Crlf(c.Expected + "|")) << c.Blank << c.SoftTab << c.Mode;
    }
    Load("x|");
    // A read-only editor keeps its text even with a selection that would otherwise be indented.
    editor.IsReadOnly = true;
    Select(0, 0, 1, 0);
    ops.TabKey(false);
    EXPECT_EQ(Text(), Crlf("x|"));
}

// ---------------------------------------------------------------------------------------------
// Marks

TEST_F(Operations, NumberedMarksAreOnOneRowImageMarksOnMany)
{
    Load(std::string(30, '|'));
    ops.PutRowMark(5, 3);
    ops.PutRowMark(9, 3);
    // Mark 3 may be on one row at a time, so putting it on row 9 takes it off row 5. Mark 12 may
    // be on several, and both rows keep it. In RowMarks each mark is one bit.
    EXPECT_EQ(rows->RowMarks(5), 0);
    EXPECT_EQ(rows->RowMarks(9), 1 << 3);
    ops.PutRowMark(5, 12);
    ops.PutRowMark(9, 12);
    EXPECT_EQ(rows->RowMarks(5), 1 << 12);
    EXPECT_EQ(rows->RowMarks(9), (1 << 3) | (1 << 12));
    EXPECT_EQ(rows->MarksInUse(), (1 << 3) | (1 << 12));
    // Row 5 is repainted when it gets mark 3 and again when it loses it, then row 9 for its new
    // mark, and then both for mark 12.
    EXPECT_EQ(editor.MarkRepaints, (std::vector<int>{5, 5, 9, 5, 9}));

    ops.DeleteRowMark(5, 12);
    // The marks in use are those found on at least one row, so a bit goes away with the last row
    // that has it.
    EXPECT_EQ(rows->MarksInUse(), (1 << 3) | (1 << 12)) << "row 9 still has it";
    ops.DeleteRowMark(9, 12);
    EXPECT_EQ(rows->MarksInUse(), 1 << 3);
    ops.PutRowMark(99, 3);
    EXPECT_EQ(rows->RowMarks(9), 0) << "the numbered mark leaves its row even for no row";
    EXPECT_EQ(rows->MarksInUse(), 0);
}

TEST_F(Operations, MarksOutsideTheRowsBitsChangeNothing)
{
    Load(std::string(30, '|'));
    ops.PutRowMark(4, 3);
    // A row has bits for marks 0 to 15. The value 0x10003 has 3 in its low 16 bits, so a mark cut
    // down to 16 bits would wrongly hit mark 3, which is set on row 4.
    for (int mark : {-1, 16, 40, 0x10003}) {
        ops.PutRowMark(5, mark);
        ops.DeleteRowMark(4, mark);
        SetCaret(0, 0);
        ops.GotoRowMark(mark);
        EXPECT_EQ(rows->RowMarks(5), 0) << mark;
        EXPECT_EQ(rows->RowMarks(4), 1 << 3) << mark;
        EXPECT_EQ(rows->MarksInUse(), 1 << 3) << mark;
        EXPECT_EQ(editor.CaretRow(), 0) << mark;
    }
}

TEST_F(Operations, GotoRowMarkFollowsItsRow)
{
    Load(std::string(60, '|'));
    editor.VisibleRows = 10;
    ops.PutRowMark(40, 3);
    // Row 40 goes and the next row takes its number, so the mark is found at 40 again.
    lines.Delete(40);  // the mark moves to the row that follows
    EXPECT_EQ(rows->RowMarks(40), 1 << 3);
    ops.GotoRowMark(3);
    EXPECT_EQ(editor.CaretRow(), 40);
    // With 10 visible rows the top becomes 40 - 5 = 35. The view then covers rows 35 to 44, so the
    // jump to row 38 below needs no scroll.
    EXPECT_EQ(editor.TopRow(), 35) << "outside the view: the row comes to the middle";

    ops.PutRowMark(38, 4);
    ops.GotoRowMark(4);
    EXPECT_EQ(editor.CaretRow(), 38);
    EXPECT_EQ(editor.TopRow(), 35) << "inside the view: no scroll";

    ops.GotoRowMark(7);
    EXPECT_EQ(editor.CaretRow(), 38) << "no row has it";
}

TEST_F(Operations, UndoRemovesTheSelectionFirst)
{
    Load("abc");
    ops.InsertText("x");
    Select(0, 0, 0, 2);
    EXPECT_TRUE(ops.CanUndo());
    EXPECT_FALSE(ops.CanRedo());
    // The selection covers text that the undo is about to change, so it is removed before the rows
    // go back; redo does the same.
    ops.Undo();
    EXPECT_EQ(editor.Sel.State, 0);
    EXPECT_EQ(Text(), "abc");
    EXPECT_TRUE(ops.CanRedo());
    Select(0, 0, 0, 2);
    ops.Redo();
    EXPECT_EQ(editor.Sel.State, 0);
    EXPECT_EQ(Text(), "xabc");
}

// ---------------------------------------------------------------------------------------------
// Caret moves

namespace {

enum TKey { kLeft, kRight, kUp, kDown };

// Row, Col and Top are the state before the key, the Expected values the state after it. Repeating
// stands for a key held down.
struct TMoveCase
{
    const char* Name;
    bool WordWrap;
    int Row, Col, Top;
    TKey Key;
    TShiftState Shift;
    bool NextLine, Repeating;
    int ExpectedRow, ExpectedCol, ExpectedTop;
};

std::ostream& operator<<(std::ostream& Out, const TMoveCase& Case)
{
    return Out << Case.Name;
}

} // namespace

class CaretMoves : public Operations, public testing::WithParamInterface<TMoveCase>
{
};

// Rows: "a表b" (width 4), TAB "x" (5), 30 rows "abc", and "end" without line end; with word
// wrap a first line of 25 bytes takes rows 0 and 1.
TEST_P(CaretMoves, MoveAsTheKeysSay)
{
    const TMoveCase& c = GetParam();
    editor.Caret->SetTabSpaceCount(4);
    // With a free caret the row's end would be no limit, and the cases at row ends would mean
    // something else.
    editor.Caret->SetFreeCaret(false);
    editor.Caret->SetNextLine(c.NextLine);
    editor.Repeating = c.Repeating;
    editor.VisibleRows = 5;
    std::string text = c.WordWrap ? std::string(25, 'q') + "|" : std::string();
    text += "a" + Hyo + "b|\tx|";
    for (int i = 0; i < 30; ++i)
        text += "abc|";
    text += "end";
    if (c.WordWrap)
        lines.SetWordWrap(true);
    Load(text);
    SetCaret(c.Row, c.Col);
    // Written directly, like the caret, so the view starts at the row the case names.
    editor.FTopRow = c.Top;
    switch (c.Key) {
    case kLeft: ops.KeyLeft(c.Shift); break;
    case kRight: ops.KeyRight(c.Shift); break;
    case kUp: ops.KeyUp(c.Shift); break;
    case kDown: ops.KeyDown(c.Shift); break;
    }
    EXPECT_EQ(editor.CaretRow(), c.ExpectedRow);
    EXPECT_EQ(editor.CaretColumn(), c.ExpectedCol);
    EXPECT_EQ(editor.TopRow(), c.ExpectedTop);
}

// "LeftOntoATrailColumn" steps from 3 over the second half at 2 to 1; over a TAB the step is 4
// columns. NextLine decides about crossing a line end, but between rows of one wrapped line the
// caret crosses without it. A held key at the edge of the view moves two rows (4 to 6), a single
// press one. With Ctrl the top row moves, and the caret follows when it would leave the view: with
// 5 visible rows and the top going from 5 to 4, the caret on 9 goes to 8 and one on 6 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaretMoves,
    testing::Values(
        // name, wrap, caret, top, key, shift, NextLine, repeating, expected caret, top
        TMoveCase{"LeftAtColumnZero", false, 1, 0, 0, kLeft, 0, false, false, 1, 0, 0},
        TMoveCase{"LeftAtColumnZeroNextLine", false, 1, 0, 0, kLeft, 0, true, false, 0, 4, 0},
        TMoveCase{"LeftOntoATrailColumn", false, 0, 3, 0, kLeft, 0, false, false, 0, 1, 0},
        TMoveCase{"LeftOverTabFillers", false, 1, 4, 0, kLeft, 0, false, false, 1, 0, 0},
        TMoveCase{"LeftToTheWrappedRowAbove", true, 1, 0, 0, kLeft, 0, false, false, 0, 20, 0},
        TMoveCase{"RightAtTheRowEnd", false, 0, 4, 0, kRight, 0, false, false, 0, 4, 0},
        TMoveCase{"RightAtTheRowEndNextLine", false, 0, 4, 0, kRight, 0, true, false, 1, 0, 0},
        TMoveCase{"RightOntoATrailColumn", false, 0, 1, 0, kRight, 0, false, false, 0, 3, 0},
        TMoveCase{"RightOverTabFillers", false, 1, 0, 0, kRight, 0, false, false, 1, 4, 0},
        TMoveCase{"RightAtTheEndOfAWrappedRow", true, 0, 20, 0, kRight, 0, false, false, 1, 0, 0},
        TMoveCase{"RightAtTheLastRowEnd", false, 32, 3, 30, kRight, 0, true, false, 32, 3, 30},
        TMoveCase{"UpOnRowZero", false, 0, 2, 0, kUp, 0, false, false, 0, 2, 0},
        TMoveCase{"DownFromTheRowWithoutLineEnd", false, 32, 1, 30, kDown, 0, false, false, 32, 1, 30},
        TMoveCase{"Down", false, 0, 0, 0, kDown, 0, false, false, 1, 0, 0},
        TMoveCase{"DownOnTheLastVisibleRowRepeating", false, 4, 0, 0, kDown, 0, false, true, 6, 0, 0},
        TMoveCase{"DownOnTheLastVisibleRowOnce", false, 4, 0, 0, kDown, 0, false, false, 5, 0, 0},
        TMoveCase{"DownElsewhereRepeating", false, 3, 0, 0, kDown, 0, false, true, 4, 0, 0},
        TMoveCase{"UpOnTheFirstVisibleRowRepeating", false, 10, 0, 10, kUp, 0, false, true, 8, 0, 10},
        TMoveCase{"CtrlDownMovesTheTopAndTheCaretOnlyWhenItLeaves", false, 0, 0, 0, kDown, ssCtrl, false, false, 1, 0,
                  1},
        TMoveCase{"CtrlDownCaretStays", false, 3, 0, 0, kDown, ssCtrl, false, false, 3, 0, 1},
        TMoveCase{"CtrlUp", false, 9, 0, 5, kUp, ssCtrl, false, false, 8, 0, 4},
        TMoveCase{"CtrlUpCaretStays", false, 6, 0, 5, kUp, ssCtrl, false, false, 6, 0, 4}),
    [](const testing::TestParamInfo<TMoveCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Operations, CtrlLeftAndRightMoveByTokens)
{
    editor.Caret->SetTabSpaceCount(4);
    Load("\tab cd|ef");
    SetCaret(0, 5);
    // The editor answers with this row and byte, so the test covers the conversion around the
    // search: column 5 goes out as byte 2, and the answer, byte 4, comes back as column 7 because
    // the TAB is four columns wide.
    editor.TokenMoveTo = {0, 4};
    ops.KeyRight(ssCtrl);
    EXPECT_EQ(editor.Log.back(), "TokenMove forward 0 2") << "the caret's byte";
    EXPECT_EQ(editor.CaretColumn(), 7);
    editor.TokenMoveTo = {1, 0};
    ops.KeyLeft(ssCtrl);
    EXPECT_EQ(editor.Log.back(), "TokenMove backward 0 4");
    EXPECT_EQ(editor.CaretRow(), 1);
    EXPECT_EQ(editor.CaretColumn(), 0);
    // A row of -1 says that no token was found.
    editor.TokenMoveTo = {-1, 0};
    ops.KeyLeft(ssCtrl);
    EXPECT_EQ(editor.CaretRow(), 1) << "no token: the caret stays";
}

TEST_F(Operations, ShiftExtendsTheSelection)
{
    Load("abc|def");
    SetCaret(0, 1);
    ops.KeyRight(ssShift);
    ops.KeyDown(ssShift);
    EXPECT_EQ(editor.Sel.State, 2);
    EXPECT_EQ(editor.Sel.AnchorRow, 0);
    EXPECT_EQ(editor.Sel.AnchorByte, 1);
    EXPECT_EQ(editor.Sel.StartByte, 1);
    EXPECT_EQ(editor.Sel.EndRow, 1);
    // The caret stands at column 2 of row 1, and the end byte is the last one inside the
    // selection, so 1.
    EXPECT_EQ(editor.Sel.EndByte, 1);
    // Moving back by a token changes the moving end alone; the anchor is where the first Shift
    // move began.
    ops.KeyLeft(ssShift | ssCtrl);
    EXPECT_EQ(editor.Sel.AnchorByte, 1) << "the anchor stays";
}

// ---------------------------------------------------------------------------------------------
// Tokens

class Tokens : public Operations
{
protected:
    Tokens()
    {
        // At() relies on these values and on the hidden image bar, which would otherwise shift the
        // text to the right.
        editor.Margin->SetLeft(30);
        editor.Margin->SetTop(2);
        editor.Imagebar->SetVisible(false);
        editor.Caret->SetTabSpaceCount(4);
    }
    // The middle of a grid cell: columns of 8 pixels from 30, rows of 16 from 2.
    static POINT At(int Row, int Col) { return {30 + Col * 8 + 3, 2 + Row * 16 + 5}; }
    std::string TokenAt(int Row, int Col, bool UseFountain = false, bool WithBrackets = false, int* Kind = nullptr)
    {
        std::string token;
        // Starts at -1, so a call that fails to set the kind cannot be taken for one that reports
        // 0, no token.
        int kind = -1;
        // Points are relative to the view, so the top row is taken off the row number.
        ops.TokenAtPos(At(Row - editor.FTopRow, Col), UseFountain, token, WithBrackets, kind);
        if (Kind)
            *Kind = kind;
        return token;
    }
    // A fountain whose "/*" ... "*/" brackets colour comments.
    std::unique_ptr<TEditorFountain> CommentFountain()
    {
        auto fountain = std::unique_ptr<TEditorFountain>(CreateStoreComponent<TEditorFountain>(nullptr));
        auto* item = static_cast<TFountainBracketItem*>(fountain->Brackets()->Add());
        item->SetLeftBracket("/*");
        item->SetRightBracket("*/");
        return fountain;
    }
};

// Column 4 and 5 are the two halves of one character and give its first byte, 1; "x" at column 6
// is byte 3. Right of the row's end the row is still reported with a byte of -1. Below the last
// row, left of the text or above it, both are -1.
TEST_F(Tokens, PosToRowByteTurnsColumnsIntoBytes)
{
    Load("\t" + Hyo + "x|ab");
    int row, col;
    struct
    {
        POINT Point;
        bool Found;
        int Row, Col;
    } cases[] = {
        {At(0, 0), true, 0, 0},  {At(0, 2), true, 0, 0},  {At(0, 4), true, 0, 1},  {At(0, 5), true, 0, 1},
        {At(0, 6), true, 0, 3},  {At(0, 7), false, 0, -1}, {At(1, 1), true, 1, 1}, {At(2, 0), false, -1, -1},
        {{29, 7}, false, -1, -1}, {{40, 1}, false, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ops.PosToRowByte(c.Point, row, col), c.Found) << c.Point.x << "," << c.Point.y;
        EXPECT_EQ(row, c.Row) << c.Point.x << "," << c.Point.y;
        EXPECT_EQ(col, c.Col) << c.Point.x << "," << c.Point.y;
    }
}

TEST_F(Tokens, TheTokenUnderAPoint)
{
    Load("ab " + Hyo + Hyo + "\tcd|x");
    int kind;
    EXPECT_EQ(TokenAt(0, 4), Hyo + Hyo) << "the second byte of a double-byte character";
    // The TAB starts at column 7, so it is a single column wide before the stop at 8, and "cd"
    // follows at 8 and 9.
    EXPECT_EQ(TokenAt(0, 7, false, false, &kind), "\t");
    EXPECT_EQ(kind, FountainTokens::tkTab);
    EXPECT_EQ(TokenAt(0, 9, false, false, &kind), "cd");
    EXPECT_EQ(kind, FountainTokens::tkIdent);
    EXPECT_EQ(TokenAt(0, 2, false, false, &kind), "") << "blanks belong to no token";
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(TokenAt(0, 10), "") << "right of the row's end";
    EXPECT_EQ(TokenAt(1, 3), "");

    // One point lies right of the row's end, the other in the left margin. Neither may move the
    // caret or start a selection.
    ops.SelectTokenAtPos(At(0, 10));
    ops.SelectTokenAtPos({5, 5});
    EXPECT_EQ(editor.Sel.State, 0);
    EXPECT_EQ(editor.CaretByteRow, -1) << "nothing selected, the caret not moved";
}

TEST_F(Tokens, ATokenCutByTheWrapIsFoundWhole)
{
    lines.SetWordWrap(true);
    Load(std::string(16, 'a') + " word123 z");
    ASSERT_EQ(rows->Count(), 2);
    ASSERT_EQ(rows->Text(1).substr(0, 4), "d123") << "a wrap inside the word";
    // One point lies in "wor" at the end of row 0, the other in "d123" at the start of row 1. Both
    // must lead to the same token.
    for (POINT p : {At(0, 18), At(1, 1)}) {
        EXPECT_EQ(TokenAt(p.y / 16, (p.x - 30) / 8), "word123");
        editor.Log.clear();
        ops.SelectTokenAtPos(p);
        // The token starts at byte 17 of row 0 and has 7 bytes, so its last is 23, which is byte 3
        // of row 1. The selection is asked for as a caret position and a length.
        EXPECT_EQ(editor.CaretByteRow, 0);
        EXPECT_EQ(editor.CaretByteOffset, 17);
        EXPECT_EQ(editor.Log.back(), "SetSelLength 7");
        EXPECT_EQ(editor.Sel.State, 2);
        EXPECT_EQ(editor.Sel.StartRow, 0);
        EXPECT_EQ(editor.Sel.StartByte, 17);
        EXPECT_EQ(editor.Sel.EndRow, 1);
        EXPECT_EQ(editor.Sel.EndByte, 3);
    }
    SetCaret(1, 2);
    // Cleared so that the selection checked below comes from this call and not from the loop.
    editor.Sel = {};
    ops.SelectTokenAtCaret();
    EXPECT_EQ(editor.Sel.State, 2) << "at the caret's point";
    EXPECT_EQ(editor.Sel.StartByte, 17);
}

TEST_F(Tokens, InsideACommentWithAndWithoutBrackets)
{
    auto fountain = CommentFountain();
    editor.Fountain = fountain.get();
    Load("x /* word|more */ y");
    int kind;
    // With the fountain and brackets asked for, the token is the whole part of the comment on this
    // row, and the kind says bracket. Without brackets it is the word under the point, with its
    // own kind.
    EXPECT_EQ(TokenAt(0, 6, true, true, &kind), "/* word");
    EXPECT_EQ(kind, FountainTokens::tkBracket);
    EXPECT_EQ(TokenAt(1, 1, true, true, &kind), "more */");
    EXPECT_EQ(kind, FountainTokens::tkBracket);
    EXPECT_EQ(TokenAt(1, 1, true, false, &kind), "more");
    EXPECT_EQ(kind, FountainTokens::tkIdent);
    EXPECT_EQ(TokenAt(0, 6, false, true, &kind), "word") << "without the fountain";
    // The two short calls answer as the long one does with fountain and brackets both on.
    EXPECT_EQ(ops.TokenKindAt(At(1, 1)), FountainTokens::tkBracket);
    std::string token;
    ops.TokenAt(At(1, 1), token);
    EXPECT_EQ(token, "more */");
    // The fountain belongs to this test body and is destroyed before the fixture, so the editor
    // must let go of it here.
    editor.Fountain = nullptr;
}

TEST_F(Tokens, ACommentFarBelowTheParsedRows)
{
    auto fountain = CommentFountain();
    editor.Fountain = fountain.get();
    std::string text = "/* open|";
    for (int i = 0; i < 2500; ++i)
        text += "word|";
    Load(text);
    const int row = 2400;
    // An index of -2 marks a row whose comment state is not known yet. The comment opened in row 0
    // is never closed, so the operation has to work out the state down to row 2400 to answer.
    ASSERT_EQ(rows->BracketIndex(row), -2) << "not parsed yet";
    editor.FTopRow = row;
    int kind;
    EXPECT_EQ(TokenAt(row, 1, true, true, &kind), "word");
    // The text alone would be "word" with or without a comment; the kind proves that the opening
    // bracket far above was taken into account.
    EXPECT_EQ(kind, FountainTokens::tkBracket);
    editor.Fountain = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scroll measures

TEST_F(Operations, VisibleMaxWidthStopsPastTheDrawableColumns)
{
    // The 50000 double-byte characters alone take 100000 columns, far past the limit. Measuring
    // stops as soon as the width passes 32768, hence 32769 and not the true width.
    std::string wide;
    for (int i = 0; i < 100000; ++i)
        wide += i % 2 ? "\t" : Hyo;
    Load("ab|" + wide + "|abc");
    editor.VisibleRows = 10;
    EXPECT_EQ(ops.VisibleMaxWidth(), 32769);
    editor.FTopRow = 2;
    EXPECT_EQ(ops.VisibleMaxWidth(), 3);
    editor.FTopRow = 0;
    editor.VisibleRows = 0;
    EXPECT_EQ(ops.VisibleMaxWidth(), 2) << "rows TopRow to TopRow + visible rows, both included";
    lines.SetWordWrap(true);
    editor.FTopRow = 3000;
    EXPECT_EQ(ops.VisibleMaxWidth(), 20) << "at least WrapByte";
}

TEST(ScrollMeasures, VisibleRowCountAndHorizontalRange)
{
    struct
    {
        int Height, Top, RowHeight;
        bool Bar;
        int Expected;
    } rowCases[] = {
        {89, 2, 16, false, 5}, {89, 2, 16, true, 4}, {10, 2, 16, false, 1}, {89, 13, 16, false, 4}, {89, 2, 0, false, 1},
    };
    // (89 - 2) / 16 is 5 whole rows, and with 17 pixels for the bar 70 / 16 is 4. Less than one
    // row's height still gives 1, and so does a row height of 0, by which no division is possible.
    for (const auto& c : rowCases)
        EXPECT_EQ(TEditorOperations::VisibleRowCountOf(c.Height, c.Top, c.RowHeight, c.Bar, 17), c.Expected)
            << c.Height << " " << c.Top << " " << c.Bar;

    struct
    {
        bool Wrap;
        int WrapByte;
        bool HMax;
        int Left, Visible, Widest, Range, Max;
    } rangeCases[] = {
        {true, 80, true, 0, 60, 500, 80, 20},     {true, 40, false, 3, 60, 500, 60, 0},
        {false, 80, false, 0, 60, 10, 32768, 32708}, {false, 80, true, 0, 60, 100, 101, 41},
        {false, 80, true, 50, 60, 100, 110, 50},  {false, 80, true, 5, 60, 200, 201, 141},
    };
    // With wrap the range is the wrap width, but at least the visible columns: 40 becomes 60.
    // Without it and without HMax it is 32768. With HMax it is the widest row plus 1, but at least
    // the left column plus the visible ones: widest 100 gives 101, and at left 50 it gives 110.
    // The maximum is the range less the visible columns, so 110 - 60 = 50.
    for (const auto& c : rangeCases) {
        const int range = TEditorOperations::HScrollRangeOf(c.Wrap, c.WrapByte, c.HMax, c.Left, c.Visible, c.Widest);
        EXPECT_EQ(range, c.Range) << c.Wrap << c.HMax << c.Left;
        EXPECT_EQ(TEditorOperations::HScrollMaxOf(range, c.Visible), c.Max);
    }
}
