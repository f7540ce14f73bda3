// The editor's mouse through real messages on a shown editor: caret placing, selecting by
// dragging and from the bars, dragging the selection to move or copy it, the lost release,
// the focus-click suppression and the cursors of each place.
#include "editor/control/EdEditor.h"

#include "framework/Clipbrd.h"
#include "framework/Forms.h"

#include "ShownEditor.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An editor shown on the host form with the focus, its text set.
class EditorMouse : public testing::Test
{
public:
    // Each test starts with a plain TTextEditor. A test that needs a subclass deletes this one and
    // calls Make itself, so Make must not assume it runs only here.
    void SetUp() override { Make(CreateTextEditor<TTextEditor>(nullptr)); }
    // E is whatever editor Make was last given, so a test that swapped the editor leaves the right
    // one to delete. A test must not leave E pointing at an editor it has already deleted.
    void TearDown() override
    {
        delete E;
        harness::Pump();
    }

    // Takes over Editor without deleting the one held before; the caller does that first. The
    // ASSERT returns from Make alone, so a failure here is recorded but does not by itself stop a
    // test body that called Make directly.
    void Make(TTextEditor* Editor)
    {
        E = Editor;
        E->SetParent(harness::HostForm());
        E->SetBounds(0, 0, 360, 240);
        // W, ColWidth and RowHeight are copies read from the editor once it has its parent and
        // size. Every helper below works with them, so they go stale if a test changes the font or
        // replaces the editor without Make.
        W = E->Handle();
        E->SetFocus();
        harness::Pump();
        ColWidth = E->ColWidth();
        RowHeight = E->RowHeight();
        // At() aims one pixel into a cell. With a column only one pixel wide, that point would
        // already lie in the next column.
        ASSERT_GT(ColWidth, 1);
    }

    // A client point just inside the cell of a row and column.
    POINT At(int Row, int Col) const
    {
        // Row and Col count from the top left of the view, not of the text: with TopRow at 10,
        // At(2, 1) hits text row 12. For a column width of 8, column 3 gives x = TextLeft + 25,
        // and y is the middle of the row.
        return {E->Operations().TextLeft() + Col * ColWidth + 1, E->Operations().TextTop() + Row * RowHeight + RowHeight / 2};
    }
    // SendMessage returns only after the editor has handled the message, so a test can check the
    // state right after each call. The coordinates are packed as 16-bit words, which keeps small
    // negative or outside values usable.
    void Send(UINT Msg, WPARAM Flags, POINT P) { SendMessageA(W, Msg, Flags, MAKELPARAM(P.x, P.y)); }
    // Press at the first point, moves with the button held through the rest, release at the last.
    void DragThrough(const std::vector<POINT>& Points, WPARAM Keys = 0)
    {
        // Points must not be empty. With a single point this is a click: the loop below sends no
        // move, and the press and the release fall on the same place.
        Send(WM_LBUTTONDOWN, MK_LBUTTON | Keys, Points.front());
        for (size_t i = 1; i < Points.size(); ++i)
            Send(WM_MOUSEMOVE, MK_LBUTTON | Keys, Points[i]);
        // The flags of a button-up message describe the state after the release, so MK_LBUTTON is
        // left out here while Keys, such as MK_CONTROL, stays.
        Send(WM_LBUTTONUP, Keys, Points.back());
        harness::Pump();
    }
    // Col2 is the column after the last selected one, and the caret ends there: Select(0, 1, 0, 3)
    // covers columns 1 and 2 and leaves the caret at column 3.
    void Select(int Row1, int Col1, int Row2, int Col2) { SelectRange(E, Row1, Col1, Row2, Col2); }
    std::string Text() const { return E->Lines()->Text(); }
    // Only state 2 counts as a selection in these tests; a selection that has merely been started
    // does not.
    bool Selected() const { return E->Selection().State == 2; }

    TTextEditor* E = nullptr;
    HWND W = nullptr;
    int ColWidth = 0;
    int RowHeight = 0;
};

TEST_F(EditorMouse, PressesMovesAndReleasesPlaceTheCaretAndSelect)
{
    struct Case
    {
        const char* Name;
        // The actions reach E, Send and At through a reference to the fixture, which works only
        // because its members are public: a derived test class may not use protected members
        // through a reference to its base.
        std::function<void(EditorMouse&)> Act;
        int CaretRow, CaretCol;
        bool Selected;
        // The end is inclusive: a drag from column 2 to column 5 gives StartByte 2 and EndByte 4.
        // Cases without a selection leave these fields out, so they are zero and are not compared.
        int StartRow, StartByte, EndRow, EndByte;
    };
    const Case cases[] = {
        {"a press inside a selection and a release clear it, the caret at the press",
         [](EditorMouse& T) {
             // Columns 2 to 7 are selected and the press falls on 4, inside them. Such a press
             // could begin a text drag, so the selection may only go once the release comes
             // without a move.
             T.Select(0, 2, 0, 8);
             T.Send(WM_LBUTTONDOWN, MK_LBUTTON, T.At(0, 4));
             T.Send(WM_LBUTTONUP, 0, T.At(0, 4));
         },
         0, 4, false},
        {"a move of less than half a column selects nothing",
         [](EditorMouse& T) {
             // The small move goes down, not sideways: for a column width of 8 it is 3 pixels. The
             // pointer started at the middle of the row, so the caret is still expected on row 1.
             POINT p = T.At(1, 2);
             T.DragThrough({p, {p.x, p.y + T.ColWidth / 2 - 1}});
         },
         1, 2, false},
        {"a move of more than half a column selects",
         [](EditorMouse& T) { T.DragThrough({T.At(1, 2), T.At(1, 5)}); }, 1, 5, true, 1, 2, 1, 4},
        {"Shift+click extends from the caret",
         [](EditorMouse& T) {
             // The caret at (0, 3) serves as the anchor. The click at column 6 of row 1 puts the
             // caret there, and the last selected byte is the one before it, 5.
             T.E->SetCaret(0, 3);
             T.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, T.At(1, 6));
             T.Send(WM_LBUTTONUP, MK_SHIFT, T.At(1, 6));
         },
         1, 6, true, 0, 3, 1, 5},
        {"the second press of a double click adds nothing",
         [](EditorMouse& T) {
             // The double-click message is sent to another place than the first press. If it were
             // handled as a press, the caret would end at (0, 7) instead of staying at (1, 1).
             T.Send(WM_LBUTTONDOWN, MK_LBUTTON, T.At(1, 1));
             T.Send(WM_LBUTTONUP, 0, T.At(1, 1));
             T.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, T.At(0, 7));
             T.Send(WM_LBUTTONUP, 0, T.At(0, 7));
         },
         1, 1, false},
        {"a click in the bar selects a row with its line break",
         [](EditorMouse& T) {
             // Only the y of this point is used; x = 2 lies left of the text. Selecting the row
             // with its break moves the caret to (2, 0), so the inclusive end is the byte before
             // column 0, written as -1.
             POINT p = T.At(1, 0);
             T.Send(WM_LBUTTONDOWN, MK_LBUTTON, {2, p.y});
             T.Send(WM_LBUTTONUP, 0, {2, p.y});
         },
         2, 0, true, 1, 0, 2, -1},
        {"a click in the bar on the last row without a break selects it to its end",
         [](EditorMouse& T) {
             // "last" has four bytes and no break after it, so there is no next row for the caret.
             // It stops at column 4, and the selection ends at byte 3.
             POINT p = T.At(2, 0);
             T.Send(WM_LBUTTONDOWN, MK_LBUTTON, {2, p.y});
             T.Send(WM_LBUTTONUP, 0, {2, p.y});
         },
         2, 4, true, 2, 0, 2, 3},
        {"a box selection is not dragged: the press starts a new selection",
         [](EditorMouse& T) {
             // Builds a box from (0, 1) to (1, 6) by switching the started selection to box mode
             // before it is extended. The press at (0, 3) is inside it, yet the expected result is
             // a fresh selection of bytes 3 and 4.
             T.E->SetCaret(0, 1);
             T.E->StartSelection();
             TEditorSelection s = T.E->Selection();
             s.BoxMode = true;
             T.E->SetSelection(s);
             T.E->SetCaret(1, 6);
             T.E->ExtendSelection();
             T.DragThrough({T.At(0, 3), T.At(0, 5)});
         },
         0, 5, true, 0, 3, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases share one editor, so the text and the selection are set back here. Without this, a
        // press could land in the selection of the case before and start a drag.
        E->Lines()->SetText("0123456789\r\nabcdefghij\r\nlast");
        E->ClearSelection();
        c.Act(*this);
        harness::Pump();
        EXPECT_EQ(E->CaretRow(), c.CaretRow);
        EXPECT_EQ(E->CaretColumn(), c.CaretCol);
        // A mismatch ends the whole test, because the range compared below has no meaning if the
        // selection is missing. The plain EXPECTs let the following cases run on.
        ASSERT_EQ(Selected(), c.Selected);
        if (c.Selected) {
            EXPECT_EQ(E->Selection().StartRow, c.StartRow);
            EXPECT_EQ(E->Selection().StartByte, c.StartByte);
            EXPECT_EQ(E->Selection().EndRow, c.EndRow);
            EXPECT_EQ(E->Selection().EndByte, c.EndByte);
        }
        // No case may leave a drag armed or change the text, including those whose press falls
        // inside a selection.
        EXPECT_EQ(E->DragState(), 0);
        EXPECT_EQ(Text(), "0123456789\r\nabcdefghij\r\nlast");
    }
}

// An editor whose subclass takes every press.
class THookedEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    int Presses = 0;

protected:
    bool MouseDownHook() override
    {
        // Returning true reports the press as taken. Only presses are counted, so a drag with its
        // moves and release must add exactly one.
        ++Presses;
        return true;
    }
};

TEST_F(EditorMouse, APressTheHookTakesLeavesCaretAndSelectionAlone)
{
    // Make does not free the editor it replaces, so the one from SetUp goes first. TearDown later
    // deletes the hooked editor through E.
    delete E;
    Make(CreateTextEditor<THookedEditor>(nullptr));
    E->Lines()->SetText("0123456789\r\nabcdefghij");
    Select(0, 1, 0, 3);
    // Handled normally, this drag would select on row 1 and move the caret to (1, 7). The checks
    // below therefore show that the moves after a taken press are ignored too.
    DragThrough({At(1, 2), At(1, 7)});
    EXPECT_EQ(static_cast<THookedEditor*>(E)->Presses, 1);
    EXPECT_TRUE(Selected());
    // Column 3 of row 0 is where Select left the caret before the drag.
    EXPECT_EQ(E->CaretRow(), 0);
    EXPECT_EQ(E->CaretColumn(), 3);
}

TEST_F(EditorMouse, DroppingASelectionMovesOrCopiesIt)
{
    struct Case
    {
        const char* Name;
        const char* Before;
        int Row1, Col1, Row2, Col2; // the selection
        // The drop place is given in display columns of the text as it stands before the drop.
        // After a TAB, column 8 is therefore byte 1, and a column beyond the row's end is filled
        // up with spaces.
        int DropRow, DropCol;
        WPARAM Keys;
        const char* After;
        int CaretRow, CaretCol;
    };
    // For "after its end", "bc" leaves "abcdefgh" and goes in before "g", giving "adefbcgh" with
    // the caret at column 1, where the text was taken. The Ctrl case keeps the source, and the
    // caret stands behind the copy at 6 + 2 = 8.
    const Case cases[] = {
        {"onto itself", "abcdefgh\r\n", 0, 2, 0, 5, 0, 3, 0, "abcdefgh\r\n", 0, 3},
        {"after its end on the same row", "abcdefgh\r\n", 0, 1, 0, 3, 0, 6, 0, "adefbcgh\r\n", 0, 1},
        {"before it", "abcdefgh\r\n", 0, 5, 0, 7, 0, 1, 0, "afgbcdeh\r\n", 0, 1},
        {"before it, over rows", "one\r\ntwo\r\nthree\r\n", 2, 0, 2, 3, 0, 1, 0, "othrne\r\ntwo\r\nee\r\n", 0, 1},
        {"into a row after it", "one\r\ntwo\r\nthree\r\n", 0, 1, 1, 1, 2, 2, 0, "owo\r\nthne\r\ntree\r\n", 0, 1},
        {"a rows-long selection after it", "one\r\ntwo\r\nthree\r\n", 0, 0, 1, 0, 2, 0, 0,
         "two\r\none\r\nthree\r\n", 0, 0},
        {"beyond a row's end, padded", "ab\r\ncdef\r\n", 1, 1, 1, 3, 0, 5, 0, "ab   de\r\ncf\r\n", 0, 5},
        {"after a TAB", "\tx\r\nabc\r\n", 1, 0, 1, 2, 0, 8, 0, "\tabx\r\nc\r\n", 0, 8},
        {"copied with Ctrl", "abcdefgh\r\n", 0, 1, 0, 3, 0, 6, MK_CONTROL, "abcdefbcgh\r\n", 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A known text is put on the clipboard so that the check below can tell if the drop went
        // through the clipboard and overwrote the user's content.
        Clipboard()->SetAsText("on the clipboard before");
        E->Lines()->SetText(c.Before);
        Select(c.Row1, c.Col1, c.Row2, c.Col2);
        // On one row the press goes one column into the selection. A selection over several rows
        // is pressed at its first column, since the column after it may already be past that row's
        // end.
        const int pressCol = c.Row1 == c.Row2 ? c.Col1 + 1 : c.Col1;
        // Ctrl is both held as a key and passed as a message flag, so the editor sees the same
        // whichever it reads. The object lives until the end of this pass, so Undo runs with the
        // key still held.
        std::unique_ptr<harness::HeldKeys> ctrl(c.Keys ? new harness::HeldKeys({VK_CONTROL}) : nullptr);
        // The first move starts the drag, the next takes the caret along.
        DragThrough({At(c.Row1, pressCol), At(c.DropRow, c.DropCol), At(c.DropRow, c.DropCol)}, c.Keys);
        EXPECT_EQ(Text(), c.After);
        EXPECT_FALSE(Selected());
        EXPECT_EQ(E->DragState(), 0);
        EXPECT_EQ(E->CaretRow(), c.CaretRow);
        EXPECT_EQ(E->CaretColumn(), c.CaretCol);
        EXPECT_EQ(harness::ClipboardText(), "on the clipboard before");
        // Compared as strings, since two char pointers would compare addresses. Dropping onto
        // itself changes nothing and so has nothing to undo; for the others one Undo must take
        // back both the removal and the insertion.
        if (std::string(c.Before) != c.After) {
            E->Undo();
            EXPECT_EQ(Text(), c.Before) << "one undo step";
        }
    }
}

TEST_F(EditorMouse, ADragThatEndsOutsideOrIsCancelledMovesNothing)
{
    struct Case
    {
        const char* Name;
        std::function<void(EditorMouse&)> Release;
    };
    const Case cases[] = {
        {"released outside the client area",
         [](EditorMouse& T) { T.Send(WM_LBUTTONUP, 0, {T.E->Width() + 40, 10}); }},
        {"Escape during the drag",
         [](EditorMouse& T) {
             // Escape must end the drag by itself, so the state is checked before the button goes
             // up. The release at (1, 3) that follows would move "bcd" there if the drag were
             // still alive.
             harness::HeldKeys escape({VK_ESCAPE});
             SendMessageA(T.W, WM_KEYDOWN, VK_ESCAPE, 0);
             EXPECT_EQ(T.E->DragState(), 0);
             T.Send(WM_LBUTTONUP, 0, T.At(1, 3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->Lines()->SetText("abcdefgh\r\nijklmnop\r\n");
        Select(0, 1, 0, 4);
        // The press inside the selection only arms the drag, state 1; the move to another row
        // turns it into a running one, state 2. The capture has to be held in both, or a release
        // outside the window would not arrive.
        Send(WM_LBUTTONDOWN, MK_LBUTTON, At(0, 2));
        EXPECT_EQ(E->DragState(), 1);
        EXPECT_EQ(GetCapture(), W) << "an armed drag keeps the capture";
        Send(WM_MOUSEMOVE, MK_LBUTTON, At(1, 3));
        EXPECT_EQ(E->DragState(), 2);
        EXPECT_EQ(GetCapture(), W);
        c.Release(*this);
        harness::Pump();
        EXPECT_EQ(Text(), "abcdefgh\r\nijklmnop\r\n");
        // Giving up the drag also drops the selection, although the text it covered stays where it
        // was.
        EXPECT_FALSE(Selected());
        EXPECT_EQ(E->DragState(), 0);
        EXPECT_NE(GetCapture(), W);
    }
}

// A drag whose release never reaches the editor ends when the capture or the focus goes, so
// that nothing stays behind to swallow the keys.
TEST_F(EditorMouse, LosingTheCaptureOrTheFocusEndsTheDrag)
{
    struct Case
    {
        const char* Name;
        std::function<void(EditorMouse&)> Lose;
    };
    const Case cases[] = {
        {"ReleaseCapture", [](EditorMouse&) { ReleaseCapture(); }},
        {"the capture taken by another window", [](EditorMouse&) { SetCapture(harness::HostForm()->Handle()); }},
        {"the focus taken", [](EditorMouse&) { SetFocus(harness::HostForm()->Handle()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->SetFocus();
        E->Lines()->SetText("abcdefgh\r\n");
        Select(0, 1, 0, 4);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, At(0, 2));
        // The point lies right of and below the 360 by 240 editor. The drag must be running with
        // the pointer outside, where only the capture still brings mouse messages.
        Send(WM_MOUSEMOVE, MK_LBUTTON, {E->Width() + 40, 300});
        ASSERT_EQ(E->DragState(), 2);
        c.Lose(*this);
        harness::Pump();
        // Gives back the capture that the second case hands to the host form, so that it does not
        // carry over into the next pass.
        ReleaseCapture();
        EXPECT_EQ(E->DragState(), 0);
        EXPECT_FALSE(E->MouseButtonHeld());
        EXPECT_EQ(Text(), "abcdefgh\r\n");
        // Keys and characters reach the editor again.
        E->SetFocus();
        E->SetCaret(0, 0);
        harness::TypeBytes(W, "Z");
        EXPECT_EQ(E->DragState(), 0);
    }
}

TEST_F(EditorMouse, FocusClickSuppressionIgnoresPressesSoonAfterTheFocusCame)
{
    // The editor reads its time from this variable by reference, so changing it moves the editor's
    // clock and no test has to wait for real time.
    DWORD now = 1000;
    E->SetTickSource([&] { return now; });
    E->Lines()->SetText("0123456789\r\nabcdefghij\r\n");
    EXPECT_FALSE(E->FocusClickSuppression()) << "off by default";

    struct Case
    {
        const char* Name;
        bool On;
        DWORD After;
        bool Handled;
    };
    // The two cases with the setting on lie on either side of the limit: a press 50 ms after the
    // focus is dropped, one at 150 ms is handled. The first case shows that 50 ms alone is no
    // reason to drop it.
    const Case cases[] = {
        {"off", false, 50, true},
        {"on, 50 ms after", true, 50, false},
        {"on, 150 ms after", true, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->SetFocusClickSuppression(c.On);
        E->SetCaret(0, 0);
        E->ClearSelection();
        // The form may hand the focus straight back to its active control.
        now = 1000;
        // The focus goes away and comes back while the clock stands at 1000, so the arrival is
        // stamped with that tick. Moving the clock before SetFocus would leave no time between the
        // arrival and the press.
        SetFocus(harness::HostForm()->Handle());
        E->SetFocus();
        harness::Pump();
        now += c.After;
        // A handled press selects from column 3 to 6 and leaves the caret at (1, 6). An ignored
        // one must also make the move and the release do nothing, which keeps the caret at (0, 0).
        Send(WM_LBUTTONDOWN, MK_LBUTTON, At(1, 3));
        Send(WM_MOUSEMOVE, MK_LBUTTON, At(1, 6));
        Send(WM_LBUTTONUP, 0, At(1, 6));
        harness::Pump();
        EXPECT_EQ(E->CaretRow(), c.Handled ? 1 : 0);
        EXPECT_EQ(E->CaretColumn(), c.Handled ? 6 : 0);
        EXPECT_EQ(Selected(), c.Handled);
    }
}

TEST_F(EditorMouse, TheCursorFollowsThePlaceAndTheDrag)
{
    E->Lines()->SetText("0123456789\r\nabcdefghij\r\n");
    TEditorCursors* cursors = E->Caret()->Cursors();
    // Each place gets a cursor of its own, so a wrong choice cannot pass for the right one.
    cursors->SetDefaultCursor(crIBeam);
    cursors->SetLeftMarginCursor(crHandPoint);
    cursors->SetTopMarginCursor(crUpArrow);
    cursors->SetInSelCursor(crArrow);
    Select(1, 2, 1, 6);
    struct Case
    {
        const char* Name;
        POINT Point;
        TCursor Cursor;
    };
    const POINT inSelection = At(1, 4);
    const Case cases[] = {
        {"left of the text area", {2, inSelection.y}, crHandPoint},
        {"above it", {inSelection.x, 0}, crUpArrow},
        {"over a draggable selection", inSelection, crArrow},
        {"elsewhere", At(0, 4), crIBeam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // No button flag is set, so these moves only hover and the selection on row 1 stays for
        // the later cases and for the drag below.
        Send(WM_MOUSEMOVE, 0, c.Point);
        EXPECT_EQ(E->Cursor(), c.Cursor);
    }
    // Without AutoCursor the control's cursor stays.
    E->Caret()->SetAutoCursor(false);
    // The last case left crIBeam. With AutoCursor on, this point left of the text would change it
    // to crHandPoint.
    Send(WM_MOUSEMOVE, 0, {2, inSelection.y});
    EXPECT_EQ(E->Cursor(), crIBeam);
    E->Caret()->SetAutoCursor(true);

    // During a drag the screen shows the drag cursor, with Ctrl the drag-copy cursor.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, inSelection);
    Send(WM_MOUSEMOVE, MK_LBUTTON, At(0, 8));
    EXPECT_EQ(ScreenCursor(), cursors->DragSelCursor());
    {
        // The block ends the held key before the key-up message is sent. The cursor has to change
        // on the key messages alone, as the mouse does not move in between.
        harness::HeldKeys ctrl({VK_CONTROL});
        SendMessageA(W, WM_KEYDOWN, VK_CONTROL, 0);
        EXPECT_EQ(ScreenCursor(), cursors->DragSelCopyCursor());
    }
    SendMessageA(W, WM_KEYUP, VK_CONTROL, 0);
    EXPECT_EQ(ScreenCursor(), cursors->DragSelCursor());
    Send(WM_LBUTTONUP, 0, At(0, 8));
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(EditorMouse, DraggingAboveTheTextAreaScrollsUpARowPerMove)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "row " + std::to_string(i) + "\r\n";
    E->Lines()->SetText(text);
    E->SetFocus();
    E->SetTopRow(10);
    ASSERT_EQ(E->TopRow(), 10);
    // At counts from the top of the view, so the press lands on text row 10 + 2 = 12, which
    // becomes the anchor.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(2, 1));
    for (int expected : {9, 8, 7}) {
        // The same point above the text is sent three times. Each move must scroll by one row and
        // take the caret to the new top row, even though the pointer has not changed place.
        Send(WM_MOUSEMOVE, MK_LBUTTON, {At(0, 1).x, 0});
        EXPECT_EQ(E->TopRow(), expected);
        EXPECT_EQ(E->CaretRow(), expected);
    }
    Send(WM_LBUTTONUP, 0, {At(0, 1).x, 0});
    EXPECT_TRUE(Selected());
    // The drag went upwards, yet the selection is kept in text order: the caret's row 7 is the
    // start and the anchor's row 12 the end.
    EXPECT_EQ(E->Selection().StartRow, 7);
    EXPECT_EQ(E->Selection().EndRow, 12);
}

// Pixels that differ between two pictures of one size.
int Differing(TBitmap& A, TBitmap& B)
{
    // The size of A rules the loops, so B must be at least as large. The mask drops the top byte,
    // which is not part of the colour.
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            n += (A.Canvas()->Pixel(x, y) & 0xFFFFFF) != (B.Canvas()->Pixel(x, y) & 0xFFFFFF);
    return n;
}

// Pixels of a colour within a rectangle.
int CountColor(TBitmap& Picture, RECT R, TColor Color)
{
    // The right and bottom edges are not counted, as usual for a RECT, so neighbouring cells do
    // not share pixels.
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            n += (Picture.Canvas()->Pixel(x, y) & 0xFFFFFF) == harness::Rgb(Color);
    return n;
}

TEST_F(EditorMouse, TheScreenAfterADropIsWhatAFullRedrawPaints)
{
    struct Case
    {
        const char* Name;
        int Row1, Col1, Row2, Col2;
        int DropRow, DropCol;
        const char* After;
        // In the first case " two" moves behind "three", giving "one three two"; column 11 is then
        // the "w". A blank of the moved text would not do, as it leaves no ink to find.
        int MovedRow, MovedCol; // a character of the moved text in its new place
    };
    const Case cases[] = {
        {"after it on its row", 0, 3, 0, 7, 0, 13, "one three two\r\nfour five\r\nsix\r\n", 0, 11},
        {"into a later row", 0, 0, 0, 4, 2, 3, "two three\r\nfour five\r\nsixone \r\n", 2, 3},
        {"before it, from another row", 1, 5, 1, 9, 0, 0, "fiveone two three\r\nfour \r\nsix\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->Lines()->SetText("one two three\r\nfour five\r\nsix\r\n");
        // Brings the window to a fully painted state before the drop. What differs afterwards can
        // then only come from the editor's own repainting.
        harness::CaptureClient(W);
        Select(c.Row1, c.Col1, c.Row2, c.Col2);
        const POINT drop = At(c.DropRow, c.DropCol);
        // The drop point is given twice because the first move only starts the drag and the second
        // takes the caret there.
        DragThrough({At(c.Row1, c.Col1 + 1), drop, drop});
        ASSERT_EQ(Text(), c.After);
        // A blinking caret could be in one picture and not in the other. It is hidden for both
        // captures and shown again afterwards, so the two calls must stay paired.
        E->HideCaret();
        // This picture has to be taken first: the full capture repaints the window and would wipe
        // out any stale pixels the test is looking for.
        auto standing = harness::CaptureClientAsItStands(W);
        auto full = harness::CaptureClient(W);
        E->ShowCaret();
        const int differ = Differing(*standing, *full);
        EXPECT_EQ(differ, 0);
        if (differ) {
            harness::SavePng(*standing, std::string("editor-drop-") + c.Name + ".png");
            harness::SavePng(*full, std::string("editor-drop-full-") + c.Name + ".png");
        }
        // The moved text is drawn at its new place: its cell holds more than the background.
        const POINT moved = At(c.MovedRow, c.MovedCol);
        // Undoes the offsets of At, one pixel across and half a row down, to get back to the
        // corner of the cell.
        const RECT cell{moved.x - 1, moved.y - RowHeight / 2, moved.x - 1 + ColWidth, moved.y - RowHeight / 2 + RowHeight};
        const int area = ColWidth * RowHeight;
        EXPECT_LT(CountColor(*standing, cell, E->Color()), area);
    }
}

TEST_F(EditorMouse, ASelectionDraggedOverThreeRowsShowsWhileTheButtonIsDown)
{
    E->Lines()->SetText("alpha\r\nbravo\r\ncharlie\r\ndelta\r\n");
    harness::CaptureClient(W);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(0, 1));
    Send(WM_MOUSEMOVE, MK_LBUTTON, At(1, 3));
    Send(WM_MOUSEMOVE, MK_LBUTTON, At(2, 4));
    harness::Pump();
    auto picture = harness::CaptureClientAsItStands(W);
    harness::SavePng(*picture, "editor-mouse-selection.png");
    const TColor back = E->View()->Colors()->Select()->BkColor();
    // Builds the rectangle from FromCol up to but not including ToCol, over the full row height,
    // by taking off the offsets that At adds.
    auto row = [&](int Row, int FromCol, int ToCol) {
        const POINT a = At(Row, FromCol), b = At(Row, ToCol);
        return RECT{a.x - 1, a.y - RowHeight / 2, b.x - 1, a.y - RowHeight / 2 + RowHeight};
    };
    // The drag runs from (0, 1) to (2, 4), so row 0 is marked from column 1, row 1 as a whole and
    // row 2 up to column 3. Column 0 of row 0 and all of row 3 must stay free of the colour.
    EXPECT_GT(CountColor(*picture, row(0, 1, 5), back), 0);
    EXPECT_GT(CountColor(*picture, row(1, 0, 5), back), 0);
    EXPECT_GT(CountColor(*picture, row(2, 0, 4), back), 0);
    EXPECT_EQ(CountColor(*picture, row(0, 0, 1), back), 0);
    EXPECT_EQ(CountColor(*picture, row(3, 0, 5), back), 0);
    // The release comes after the picture, as the point is what shows during the drag. It also
    // ends the selecting before TearDown deletes the editor.
    Send(WM_LBUTTONUP, 0, At(2, 4));
}

} // namespace
