/*
 * Makes edits on an editor's lines, steps back and forth through them, and compares the text and
 * row kinds with states saved on the way. Edits go through lines, Undo and Redo are called on
 * rows, and undo() gives access to the two step lists. A step that is undone moves to the redo
 * list and comes back with Redo, so one saved state serves both directions. SetText leaves both
 * lists empty, which lets the tests use it to set a starting text that can't itself be undone.
 */
#include "editor/EditorLines.h"

#include "framework/SysUtils.h"

#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The text and every row's kind: what undo must give back.
struct TextState
{
    std::string Text;
    std::vector<int> Kinds;
    bool operator==(const TextState& Other) const { return Text == Other.Text && Kinds == Other.Kinds; }
};

void PrintTo(const TextState& S, std::ostream* Os)
{
    *Os << "text \"" << S.Text << "\", kinds";
    for (int k : S.Kinds)
        *Os << ' ' << k;
}

// Kinds go by row and not by line. A wrapped line adds one kind for each row it takes up, so equal
// text that is wrapped differently still compares unequal.
TextState StateOf(const TEditorStrings& Lines)
{
    TextState state{Lines.Text(), {}};
    for (int r = 0; r < Lines.Rows().Count(); ++r)
        state.Kinds.push_back(Lines.Rows().RowKind(r));
    return state;
}

} // namespace

class Undo : public AttachedRows
{
protected:
    TEditorUndoObj& undo() { return rows->UndoObj(); }
};

TEST_F(Undo, AddUndoRedoWithCaretPlaces)
{
    // The caret place at the time of the edit goes into the step, and Undo puts it back.
    editor.FCaretRow = 2;
    editor.FCaretColumn = 1;
    lines.Add("abc");
    // Moved after the edit, so that two places are in play: Undo goes back to 2, 1 and saves 7, 4
    // for the Redo that follows.
    editor.FCaretRow = 7;
    editor.FCaretColumn = 4;
    ASSERT_TRUE(undo().CanUndo());
    rows->Undo();
    EXPECT_EQ(lines.Text(), "");
    EXPECT_EQ(editor.FCaretRow, 2);
    EXPECT_EQ(editor.FCaretColumn, 1);
    // Hiding and showing the caret must balance; a count left above 0 would keep it hidden.
    EXPECT_EQ(editor.CaretHides, 0);
    EXPECT_FALSE(undo().CanUndo());
    ASSERT_TRUE(undo().CanRedo());
    rows->Redo();
    EXPECT_EQ(lines.Text(), "abc\r\n");
    EXPECT_EQ(editor.FCaretRow, 7);
    EXPECT_EQ(editor.FCaretColumn, 4);
    EXPECT_TRUE(undo().CanUndo());
    EXPECT_FALSE(undo().CanRedo());
    rows->Undo();
    EXPECT_EQ(lines.Text(), "");
}

TEST_F(Undo, DeletedLinesComeBackAndGoAgain)
{
    // After is the text expected once the line at the zero-based Index is deleted. Deleting "b"
    // from "a\r\nb" leaves "a\r\n", so the break before the last line stays.
    struct Case
    {
        const char* Name;
        std::string Text;
        int Index;
        std::string After;
    };
    const Case cases[] = {
        {"first line", "a\r\nb\r\nc\r\n", 0, "b\r\nc\r\n"},
        {"middle line", "a\r\nb\r\nc\r\n", 1, "a\r\nc\r\n"},
        {"last line without break", "a\r\nb", 1, "a\r\n"},
        {"only line", "a\r\n", 0, ""},
        {"wrapped line", "a\r\n" + std::string(45, 'w') + "\r\nc", 1, "a\r\nc"},
    };
    for (bool wrap : {false, true}) {
        lines.SetWordWrap(wrap);
        for (const Case& c : cases) {
            lines.SetText(c.Text);
            // Taken after SetText and under the current wrap setting, so the kinds are those that
            // Undo has to rebuild.
            TextState before = StateOf(lines);
            lines.Delete(c.Index);
            TextState after = StateOf(lines);
            EXPECT_EQ(after.Text, c.After) << c.Name;
            rows->Undo();
            EXPECT_EQ(StateOf(lines), before) << c.Name << (wrap ? ", word wrap on" : "");
            rows->Redo();
            EXPECT_EQ(StateOf(lines), after) << c.Name << (wrap ? ", word wrap on" : "");
        }
    }
}

TEST_F(Undo, TheSixtyFifthChangeDropsTheOldest)
{
    // The list holds 64 steps here, so the 65th Add pushes out step 0. What was step 1, the Add
    // that made row 1, becomes the oldest.
    for (int i = 0; i < 65; ++i)
        lines.Add(Format("line %d", i));
    EXPECT_EQ(undo().UndoCount(), 64);
    EXPECT_EQ(undo().UndoStep(0).FirstRow, 1) << "the step of the first Add is gone";
    for (int i = 0; i < 64; ++i)
        rows->Undo();
    // The first Add can't be undone any more, so its line outlives 64 undos.
    EXPECT_EQ(lines.Text(), "line 0\r\n");
    EXPECT_FALSE(undo().CanUndo());
}

TEST_F(Undo, ANewChangeAfterUndoEndsRedo)
{
    lines.Add("a");
    lines.Add("b");
    // Moves the Add of "b" to the redo list. It was made on a text that the next Add changes, so
    // it must not be redone afterwards.
    rows->Undo();
    EXPECT_TRUE(undo().CanRedo());
    lines.Add("c");
    EXPECT_FALSE(undo().CanRedo());
    EXPECT_EQ(lines.Text(), "a\r\nc\r\n");
}

TEST_F(Undo, EmptyListsChangeNothing)
{
    lines.SetText("a\r\n");
    rows->Undo();
    rows->Redo();
    EXPECT_EQ(lines.Text(), "a\r\n");
    EXPECT_EQ(editor.CaretHides, 0);
}

TEST_F(Undo, AMaximumOfZeroRecordsNothing)
{
    // With a maximum of 0 the edits still happen but leave no step, and Undo then has nothing to
    // do.
    undo().SetUndoListMax(0);
    for (int i = 0; i < 5; ++i)
        lines.Add("x");
    EXPECT_EQ(lines.Count(), 5);
    EXPECT_FALSE(undo().CanUndo());
    rows->Undo();
    EXPECT_EQ(lines.Count(), 5);

    // Eight steps fit under 10, so the drop to 3 below comes from the new maximum alone. A
    // negative maximum acts like 0.
    undo().SetUndoListMax(10);
    for (int i = 0; i < 8; ++i)
        lines.Add("y");
    undo().SetUndoListMax(3);
    EXPECT_EQ(undo().UndoCount(), 3) << "lowering the maximum drops old steps";
    undo().SetUndoListMax(-1);
    EXPECT_EQ(undo().UndoCount(), 0);
}

TEST_F(Undo, ClearingAndWrapSwitchesEmptyBothLists)
{
    lines.Add("a");
    lines.Add("b");
    // Leaves one step in each list, so the wrap switch has something to empty on both sides.
    rows->Undo();
    lines.SetWordWrap(true);
    EXPECT_FALSE(undo().CanUndo());
    EXPECT_FALSE(undo().CanRedo());
    lines.Add("c");
    lines.Clear();
    EXPECT_FALSE(undo().CanUndo());
}

TEST_F(Undo, AFailingChangeHandlerLeavesNoUpdateOpenAndTheCaretShown)
{
    lines.Add("a");
    // The exception passes through Undo to the caller. The caret count and the update count must
    // still return to 0 on the way out, or later edits would stay inside an update that never
    // ends.
    editor.OnRowsChanged = [] { throw Exception("handler failed"); };
    EXPECT_THROW(rows->Undo(), Exception);
    EXPECT_EQ(editor.CaretHides, 0);
    EXPECT_EQ(rows->RowsUpdating(), 0);
    // Removed first, because the next Add would run the handler too.
    editor.OnRowsChanged = nullptr;
    lines.Add("b");
    EXPECT_EQ(LinesOf(lines).back(), "b");
}

TEST_F(Undo, RandomEditsUndoToTheStartAndRedoToTheEnd)
{
    const std::vector<std::string> values = {
        "", "x", "abc", "漢字かな", std::string(45, 'l'), std::string(19, 's') + "あ", "a\r\nb", "tail\r\n",
        "lone\x82", "\t\ttabs", "p\0q", "「括弧」、。", std::string(38, 'm') + "\r\n" + std::string(21, 'n')};
    for (bool wrap : {false, true}) {
        for (unsigned start = 1; start <= 6; ++start) {
            // The seed fixes the sequence of numbers, so the start value printed on a failure is
            // enough to repeat that run with the same build.
            std::mt19937 random(start);
            auto value = [&] { return values[random() % values.size()]; };
            lines.SetWordWrap(wrap);
            // Odd starts begin with three lines, even ones with no text at all.
            lines.SetText(start % 2 ? "start\r\n" + std::string(30, 'o') + "\r\nend" : "");
            std::vector<TextState> states = {StateOf(lines)};
            for (int step = 0; step < 40; ++step) {
                int count = lines.Count();
                int op = static_cast<int>(random() % 4);
                // Without lines there is no index to replace or delete at, so the step becomes an
                // Add.
                if (count == 0)
                    op = 0;
                int index = count ? static_cast<int>(random() % count) : 0;
                switch (op) {
                case 0:
                    lines.Add(value());
                    break;
                case 1:
                    // The index may equal count, which inserts behind the last line.
                    lines.Insert(static_cast<int>(random() % (count + 1)), value());
                    break;
                case 2:
                    lines.SetStrings(index, value());
                    break;
                default:
                    lines.Delete(index);
                }
                // states[0] is the start and states[i] the result of edit i. The 40 edits stay
                // below the limit of 64 steps, so none is dropped and the start can be reached
                // again.
                states.push_back(StateOf(lines));
            }
            std::string where = Format("start %u, word wrap %s", start, wrap ? "on" : "off");
            // Begins at 39, since states[40] is the present text. This works only if an edit makes
            // exactly one step, even when its value holds a line break.
            for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
                ASSERT_TRUE(undo().CanUndo()) << where;
                rows->Undo();
                ASSERT_EQ(StateOf(lines), states[i]) << where << ", undone to state " << i;
            }
            EXPECT_FALSE(undo().CanUndo()) << where;
            for (size_t i = 1; i < states.size(); ++i) {
                ASSERT_TRUE(undo().CanRedo()) << where;
                rows->Redo();
                ASSERT_EQ(StateOf(lines), states[i]) << where << ", redone to state " << i;
            }
            EXPECT_FALSE(undo().CanRedo()) << where;
        }
    }
}

TEST_F(Undo, AChangeInALongLineKeepsOnlyItsBytesAndRoundTrips)
{
    for (bool wrap : {false, true}) {
        lines.SetWordWrap(wrap);
        const std::string line(3000, 'k');
        lines.SetText("top\r\n" + line + "\r\nend");
        TextState before = StateOf(lines);
        // Puts one character into the middle of 3000 bytes. The step must hold the differing bytes
        // and not the line, hence the limit of 16 bytes below.
        lines.SetStrings(1, line.substr(0, 1500) + "漢" + line.substr(1500));
        TextState after = StateOf(lines);
        const char* where = wrap ? "word wrap on" : "word wrap off";
        ASSERT_EQ(undo().UndoCount(), 1) << where;
        EXPECT_LT(undo().UndoStep(0).Text.size(), 16u) << where;
        // The second round runs on steps that Undo and Redo wrote themselves, which must be as
        // small and as exact as the one made by the edit.
        for (int round = 0; round < 2; ++round) {
            rows->Undo();
            ASSERT_EQ(StateOf(lines), before) << where << ", round " << round;
            EXPECT_LT(undo().RedoStep(0).Text.size(), 16u) << where;
            rows->Redo();
            ASSERT_EQ(StateOf(lines), after) << where << ", round " << round;
            EXPECT_LT(undo().UndoStep(0).Text.size(), 16u) << where;
        }
    }
}
