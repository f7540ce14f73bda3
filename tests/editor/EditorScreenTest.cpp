/*
 * Drives the rows shared between line lists and editors, through a recording editor that notes
 * what it is told. Edits enter through the line list or directly through the rows, which wrap
 * them, carry marks along, keep carets in range, run the parser and then notify the editor. The
 * tests check the resulting rows together with those notifications. Expected rows follow from a
 * wrap width of 20 unless a test sets another.
 */
#include "editor/EditorLines.h"

#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Letters(int N, char C = 'a')
{
    return std::string(N, C);
}

} // namespace

// The rows' changes as the editor hears of them.
class SharedRows : public AttachedRows
{
protected:
    SharedRows()
    {
        // The change is copied during the callback, because the rows forget it once the update is
        // over and a later look would find nothing set.
        editor.OnRowsChanged = [this] { changes.push_back(rows->LastChange()); };
    }

    void WordWrapOn()
    {
        rows->SetWordWrap(true);
        // Switching may itself report a change; dropping it lets a test count just the edits it
        // makes.
        changes.clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < rows->Count(); ++r)
            texts.emplace_back(rows->Text(r));
        return texts;
    }

    std::vector<TLastChange> changes;
};

TEST_F(SharedRows, AReplacementThatWrapsIntoThreeRowsMovesTheRowsBelowByTwo)
{
    WordWrapOn();
    struct Case
    {
        const char* Name;
        int CaretColumn;
        int MarkedRow;
    };
    // The 50 letters become rows of 20, 20 and 10. With the caret inside the row, its mark stays
    // on the first new row; with the caret at column 0, it goes to the last one, row 2.
    for (Case c : {Case{"caret inside the row", 3, 0}, Case{"caret at column 0", 0, 2}}) {
        lines.SetText("short\r\nbelow\r\n");
        rows->SetRowMarks(0, 1u << 1);
        rows->SetRowMarks(1, 1u << 2);
        editor.FCaretColumn = c.CaretColumn;
        rows->ReplaceRows(0, 1, Letters(50) + "\r\n");
        EXPECT_EQ(Texts(), (std::vector<std::string>{Letters(20), Letters(20), Letters(10), "below"})) << c.Name;
        for (int r = 0; r < 4; ++r) {
            // Mark 2 belonged to "below", which moves from row 1 to row 3, so it is expected there
            // in both cases.
            uint16_t expected = (r == c.MarkedRow ? 1u << 1 : 0) | (r == 3 ? 1u << 2 : 0);
            EXPECT_EQ(rows->RowMarks(r), expected) << c.Name << ", row " << r;
        }
    }
}

TEST_F(SharedRows, DeletedRowsPassTheirMarksOnOrLeaveTheSetInUse)
{
    lines.SetText("a\r\n");
    rows->SetRowMarks(0, 1u << 4);
    rows->AddMarksInUse(1u << 4);
    // No row remains to take over the mark, so its bit has to leave the set in use as well.
    lines.Delete(0);
    EXPECT_EQ(rows->Count(), 0);
    EXPECT_EQ(rows->MarksInUse(), 0);

    lines.SetText("a\r\nb\r\nc\r\n");
    rows->SetRowMarks(1, 1u << 3);
    rows->AddMarksInUse(1u << 3);
    lines.Delete(1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "c"}));
    // The row that moves up into the gap, "c", inherits the mark of the deleted "b", so the bit
    // stays in use.
    EXPECT_EQ(rows->RowMarks(1), 1u << 3);
    EXPECT_EQ(rows->MarksInUse(), 1u << 3);
}

TEST_F(SharedRows, AnEditInsideAWrappedLineRewrapsTheRowAbove)
{
    WordWrapOn();
    lines.SetText(Letters(45) + "\r\nnext\r\n");
    struct Case
    {
        const char* Name;
        int Row;
        int FirstRow;
    };
    // The 45 letters fill rows 0 to 2 and "next" is row 3. An edit in a continuation row starts
    // one row higher, since that row may now take more or less text; the first row of a line has
    // no such row above and starts at itself.
    for (Case c : {Case{"second row of the line", 1, 0}, Case{"third row", 2, 1},
                   Case{"first row of the line", 0, 0}, Case{"first row of the next line", 3, 3}}) {
        lines.SetText(Letters(45) + "\r\nnext\r\n");
        changes.clear();
        // The row is replaced by its own text, with a break added just where it ends a line, so
        // the whole text must come out unchanged.
        rows->ReplaceRows(c.Row, 1, std::string(rows->Text(c.Row)) + (rows->RowKind(c.Row) == rkLineEnd ? "\r\n" : ""));
        ASSERT_EQ(changes.size(), 1u) << c.Name << ": the editor hears once";
        EXPECT_TRUE(changes[0].Set) << c.Name;
        EXPECT_EQ(changes[0].FirstRow, c.FirstRow) << c.Name;
        EXPECT_EQ(lines.Text(), Letters(45) + "\r\nnext\r\n") << c.Name;
        EXPECT_FALSE(rows->LastChange().Set) << c.Name << ": forgotten after the update";
    }
    // A cut that moves: the edit at row 1 shortens the line, and row 0 takes the rest.
    rows->ReplaceRows(1, 1, "b");
    // The line is now 20 letters, "b" and the 5 letters of the old third row, 26 in all: row 0 is
    // full at 20 and the other six make row 1.
    EXPECT_EQ(Texts(), (std::vector<std::string>{Letters(20), "ba" + Letters(4), "next"}));
}

TEST_F(SharedRows, ClearEmptiesMarksUndoAndPutsCaretsAtTheStart)
{
    lines.SetText("a\r\nb\r\n");
    lines.Add("c");
    rows->SetRowMarks(1, 1);
    rows->AddMarksInUse(1);
    editor.FCaretRow = 2;
    editor.FCaretColumn = 1;
    // The edits above were recorded too; without this the count of one change below would not be
    // about Clear.
    changes.clear();
    lines.Clear();
    EXPECT_EQ(rows->MarksInUse(), 0);
    EXPECT_FALSE(rows->UndoObj().CanUndo());
    EXPECT_EQ(editor.FCaretRow, 0);
    EXPECT_EQ(editor.FCaretColumn, 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].Set);
    EXPECT_EQ(changes[0].RowsOut, 3);
    EXPECT_FALSE(rows->LastChange().Set);
    changes.clear();
    lines.Clear();
    EXPECT_TRUE(changes.empty()) << "clearing empty rows tells nobody";
}

TEST_F(SharedRows, SwitchingWordWrapKeepsAFinalRowWithoutBreakAndMovesMarks)
{
    lines.SetText("x\r\n" + Letters(45));
    lines.Add(""); // an undo step that the switch empties
    rows->SetRowMarks(1, 1u << 6);
    editor.FCaretColumn = 4;
    editor.FCaretRow = 9;
    // The 45 letters split into 20, 20 and 5, which makes five rows with "x" and the empty one.
    // The mark stays with the first piece, and caret row 9 is pulled back to row 4.
    rows->SetWordWrap(true);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x", Letters(20), Letters(20), Letters(5), ""}));
    EXPECT_EQ(rows->RowMarks(1), 1u << 6);
    EXPECT_FALSE(rows->UndoObj().CanUndo());
    EXPECT_EQ(editor.FCaretColumn, 0);
    EXPECT_EQ(editor.FCaretRow, 4) << "the last row, which has no break";
    EXPECT_GT(editor.Refreshes, 0);

    lines.SetText("x\r\n" + Letters(45));
    rows->SetRowMarks(2, 1u << 7);
    rows->SetRowMarks(3, 1u << 8);
    EXPECT_EQ(rows->RowKind(3), rkNoLineEnd);
    // Rows 1 to 3 join into one line again. Marks 7 and 8 sat on two of its pieces, so the joined
    // row must carry both.
    rows->SetWordWrap(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x", Letters(45)}));
    EXPECT_EQ(rows->RowKind(1), rkNoLineEnd);
    EXPECT_EQ(rows->RowMarks(1), (1u << 7) | (1u << 8));
    EXPECT_EQ(lines.Text(), "x\r\n" + Letters(45));
}

TEST_F(SharedRows, WrapOptionChangesRewrapAndTellTheFirstEditor)
{
    WordWrapOn();
    lines.SetText(Letters(45));
    lines.Add("q");
    // Counting restarts after the set-up, so the single count below belongs to the new width.
    editor.WordWrapChanges = 0;
    rows->WrapOption().SetWrapByte(30);
    EXPECT_EQ(Texts(), (std::vector<std::string>{Letters(30), Letters(15), "q"}));
    EXPECT_FALSE(rows->UndoObj().CanUndo()) << "the undo list is emptied";
    EXPECT_EQ(editor.WordWrapChanges, 1);
    editor.IsLoading = true;
    rows->WrapOption().SetWrapByte(40);
    EXPECT_EQ(Texts(), (std::vector<std::string>{Letters(30), Letters(15), "q"})) << "nothing while loading";
    editor.IsLoading = false;
}

TEST_F(SharedRows, AStrayEndUpdateOfTheWrapOptionLeavesItRewrapping)
{
    WordWrapOn();
    lines.SetText(Letters(45));
    // No BeginUpdate came before this call. If it left the option's update count unbalanced, the
    // width set next would not rewrap the 45 letters into 30 and 15.
    rows->WrapOption().EndUpdate();
    rows->WrapOption().SetWrapByte(30);
    EXPECT_EQ(Texts(), (std::vector<std::string>{Letters(30), Letters(15)}));
}

TEST_F(SharedRows, CaretsAndTopRowsAreKeptInsideTheRows)
{
    lines.SetText("a\r\nb\r\nc\r\nd");
    editor.FCaretRow = 3;
    editor.FTopRow = 3;
    // Deleting "d" leaves three rows with a break after "c", so caret row 3, the place behind that
    // break, is still valid.
    lines.Delete(3);
    EXPECT_EQ(editor.FCaretRow, 3) << "row count: behind a last line with break";
    lines.SetText("a\r\nb\r\nc");
    editor.FCaretRow = 9;
    editor.FTopRow = 7;
    lines.BeginUpdate();
    // "d" becomes row 3 and has no break after it, so there is no place behind it: caret row 9 and
    // top row 7 both come down to 3.
    lines.Add("d");
    lines.EndUpdate();
    EXPECT_EQ(editor.FCaretRow, 3) << "the last row when it has no break";
    EXPECT_EQ(editor.FTopRow, 3);
}

TEST_F(SharedRows, TheLineListTellsItsEditorAtEveryStep)
{
    lines.BeginUpdate();
    EXPECT_EQ(editor.LinesUpdates, 1);
    EXPECT_EQ(rows->RowsUpdating(), 1);
    lines.Add("abc");
    lines.Add("de");
    EXPECT_TRUE(changes.empty()) << "held back in the update";
    lines.EndUpdate();
    EXPECT_EQ(editor.LinesUpdates, 0);
    // Two lines were added, yet the editor hears of them once, when the update closes.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(editor.CaretHides, 0);
    EXPECT_EQ(editor.CaretByteRow, 1);
    // The offset runs past the line's break: "de" has 2 bytes plus 2 for the break. The insert of
    // "x" below gives 1 + 2 = 3 in the same way.
    EXPECT_EQ(editor.CaretByteOffset, 4);
    lines.Insert(0, "x");
    EXPECT_EQ(editor.CaretByteRow, 0);
    EXPECT_EQ(editor.CaretByteOffset, 3);
    editor.Log.clear();
    lines.Delete(1);
    EXPECT_EQ(editor.Log, (std::vector<std::string>{"ClearSelection"}));
    EXPECT_EQ(editor.FCaretRow, 1);
    TStringList other;
    other.Add("p");
    lines.Assign(&other);
    // The assigned list has one line with a break, so the caret goes to row 1, just behind it.
    EXPECT_EQ(editor.FCaretRow, 1);
    EXPECT_EQ(editor.FCaretColumn, 0);
}

TEST_F(SharedRows, TheEditorLeavesItsUpdateAlsoWhenAChangeHandlerFails)
{
    editor.OnRowsChanged = [] { throw Exception("handler failed"); };
    lines.BeginUpdate();
    lines.Add("x");
    // The handler throws while the update is closing. The update counts and the caret hiding must
    // be undone on that path too, or later edits would stay held back.
    EXPECT_THROW(lines.EndUpdate(), Exception);
    EXPECT_EQ(editor.LinesUpdates, 0);
    EXPECT_EQ(rows->RowsUpdating(), 0);
    EXPECT_EQ(editor.CaretHides, 0);
    EXPECT_FALSE(rows->LastChange().Set);
    editor.OnRowsChanged = nullptr;
    lines.Add("y");
    // The failed notification did not take back the edit: "x" is still there when "y" follows.
    EXPECT_EQ(lines.Text(), "x\r\ny\r\n");
}

TEST_F(SharedRows, TwoListsShareRowsThatLiveAsLongAsAHolder)
{
    TRecordingEditor second;
    rows->Attach(&second);
    second.HasFocus = true;
    EXPECT_EQ(rows->FocusedEditor(), &second);
    // Focus does not change the order: the first editor is the one attached first, even while the
    // second has the focus.
    EXPECT_EQ(rows->FirstEditor(), &editor);
    auto other = std::make_unique<TEditorStrings>(&second, rows);
    other->Add("shared");
    EXPECT_EQ(lines.Text(), "shared\r\n");
    // A weak pointer adds no holder, so it can tell whether the rows are still alive without
    // keeping them so.
    std::weak_ptr<TEditorScreenStrings> watch = rows;
    rows->Detach(&second);
    other.reset();
    // The fixture still holds the rows after the second list is gone.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(rows->EditorCount(), 1);
}

TEST(SharedRowsLifetime, TheLastHolderFreesTheRows)
{
    std::weak_ptr<TEditorScreenStrings> watch;
    {
        auto lines = std::make_unique<TEditorStrings>();
        watch = lines->SharedRows();
        TEditorStrings second(nullptr, lines->SharedRows());
        // The second list is now the one holder left, and it can still add a line; the rows go
        // when it leaves the block.
        lines.reset();
        EXPECT_FALSE(watch.expired());
        second.Add("x");
    }
    EXPECT_TRUE(watch.expired());
}

TEST_F(SharedRows, ParserPassStopsAtTheFirstUnchangedRow)
{
    editor.CountBraces = true;
    editor.BracketsFull = true;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "row\r\n";
    lines.SetText(text);
    for (int r = 0; r < 300; ++r)
        ASSERT_EQ(rows->BracketIndex(r), -1) << "parsed in full, row " << r;

    editor.InvalidatedRows.clear();
    lines.SetStrings(1, "still no brace");
    // A written line takes the next line along into its new rows; row 3 starts as before.
    EXPECT_EQ(editor.InvalidatedRows, (std::vector<int>{1, 2}));

    editor.InvalidatedRows.clear();
    // An open brace changes the state in which the following rows start, so the pass finds no
    // unchanged row to stop at and runs to its distance limit.
    lines.SetStrings(1, "{");
    // The limit is twice the number of rows that fit the screen height. With 1080 pixels and rows
    // of 18, that is 2 * 60 = 120, so D would be 121.
    int reach = 2 * (GetSystemMetrics(SM_CYSCREEN) / editor.RowHeight());
    int D = 1 + reach;
    // Row D + 1 is read below and the last row is 299, so a very tall screen or very low rows
    // would make this test meaningless.
    ASSERT_LT(D, 299);
    EXPECT_EQ(static_cast<int>(editor.InvalidatedRows.size()), D) << "rows 1 to D";
    EXPECT_EQ(rows->ParserState1(2), 1);
    EXPECT_EQ(rows->ParserState1(D), 1);
    EXPECT_EQ(rows->BracketIndex(D + 1), -2) << "rows past D wait to be parsed";

    // Rows past D are parsed again when an edit reaches them.
    lines.SetStrings(298, "x");
    // The edit at row 298 lies beyond the rows left unparsed, so these are caught up first;
    // otherwise the open brace from row 1 would not be counted here.
    EXPECT_EQ(rows->ParserState1(298), 1);
    EXPECT_EQ(rows->ParserState1(299), 1);

    editor.InvalidatedRows.clear();
    lines.SetStrings(1, "{x");
    // "{x" still opens one brace, so row 3 starts in the same state as before and the pass ends
    // after two rows.
    EXPECT_EQ(editor.InvalidatedRows, (std::vector<int>{1, 2}));
    EXPECT_EQ(rows->ParserState1(299), 1) << "a pass that stopped leaves the later rows";
}

TEST(SharedRowsWithoutEditor, RowsEndUpParsedByTheNullParser)
{
    TEditorStrings lines;
    for (int i = 0; i < 50; ++i)
        lines.Add("line");
    // An index of -1 stands for parsed without a bracket, while -2 would show a row that was never
    // visited.
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(lines.Rows().BracketIndex(r), -1) << r;
}

TEST_F(SharedRows, RowQueriesAndTheWrapOfAText)
{
    WordWrapOn();
    // Gives row 0 for "a", rows 1 to 3 for the letters and row 4 for "z", which has no break.
    lines.SetText("a\r\n" + Letters(45) + "\r\nz");
    EXPECT_EQ(rows->KindOf(-1), rkNone);
    EXPECT_EQ(rows->KindOf(rows->Count()), rkNone);
    EXPECT_EQ(rows->LineEndRow(-1), -1) << "Insert(0) asks for row -1";
    EXPECT_EQ(rows->LineStartRow(3), 1);
    EXPECT_EQ(rows->LineEndRow(1), 3);
    EXPECT_EQ(rows->LineEndRow(4), 4);
    TRowKind kind;
    int taken;
    std::string text;
    // A count of -1 reads on to the end of the line: rows 2 and 3 give 20 + 5 letters and the
    // break, so two rows are taken.
    rows->GetLineText(2, -1, kind, taken, text);
    EXPECT_EQ(text, Letters(25) + "\r\n");
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(kind, rkLineEnd);
    // Five rows are asked for but two are left, so reading stops at the last row and reports its
    // kind.
    rows->GetLineText(3, 5, kind, taken, text);
    EXPECT_EQ(text, Letters(5) + "\r\nz");
    EXPECT_EQ(kind, rkNoLineEnd);
    rows->GetLineText(9, 1, kind, taken, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(kind, rkNone);

    TEditorStringList list;
    list.Add("stale");
    rows->WrapText("", list);
    // The old content is dropped, and an empty text still yields one empty row rather than none.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "");
    rows->WrapText(Letters(45) + "\r\nb\r\n", list);
    // Three rows for the letters and one for "b"; the final break adds no empty row.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(rows->WrapRowCount(Letters(45)), 3);
    rows->SetWordWrap(false);
    rows->WrapText(Letters(45) + "\r\nb", list);
    EXPECT_EQ(list.Count(), 2) << "word wrap off splits only";
    EXPECT_EQ(rows->WrapRowCount(Letters(45)), 1);
}
