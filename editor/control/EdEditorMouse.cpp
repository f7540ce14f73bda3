// The editor's mouse: placing the caret, selecting by dragging, selecting whole rows from the
// bars, dragging the selection to move or copy it, and the cursors of each place.
// The mouse stays captured while a drag is armed or running; a lost capture or focus ends the
// drag, so no drag outlives its release. A drag moves or copies the selection as one
// undoable replacement of its rows.
#include "editor/control/EdEditor.h"

#include "editor/EditorWrap.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Left presses this soon after the focus came are taken for the click that brought it.
constexpr DWORD FocusClickMilliseconds = 100;

// Bytes from the start of row First to byte Byte of row Row (line ends count 2); a row past
// the text adds nothing.
int OffsetIn(const TEditorScreenStrings& Rows, int First, int Row, int Byte)
{
    // The clamp lets callers pass a byte behind the row's end and get the row's end. With "abc" as
    // a broken-off row 4 and "wxyz" as row 5, First 4, Row 5 and Byte 3 give 3 + 2 + 3 = 8. A
    // wrapped row adds its bytes without the 2.
    int n = 0;
    for (int r = First; r < Row && r < Rows.Count(); ++r)
        n += static_cast<int>(Rows.Text(r).size()) + (Rows.RowKind(r) == rkLineEnd ? 2 : 0);
    if (Row < Rows.Count())
        n += std::clamp(Byte, 0, static_cast<int>(Rows.Text(Row).size()));
    return n;
}

} // namespace

// --- Cursors ---

void TTextEditor::SetCursorKind(int Kind)
{
    // MouseMove asks for a kind on every plain move, so an unchanged kind must cost nothing.
    // EndDrag stores -1 to get past this test.
    if (Kind == FCursorKind)
        return;
    FCursorKind = Kind;
    const TEditorCursors& c = *FCaret->Cursors();
    // Kinds 4 and 5 set the screen's cursor and ignore AutoCursor, since a drag may leave the
    // control; 0 to 3 set the control's own cursor and obey it.
    switch (Kind) {
    case 4: SetScreenCursor(c.DragSelCursor()); return;
    case 5: SetScreenCursor(c.DragSelCopyCursor()); return;
    default: break;
    }
    if (!FCaret->AutoCursor())
        return;
    // The order is the meaning of kinds 0 to 3 as MouseMove passes them: text, left of the text,
    // above the text, inside a draggable selection.
    const TCursor cursors[] = {c.DefaultCursor(), c.LeftMarginCursor(), c.TopMarginCursor(), c.InSelCursor()};
    if (Kind >= 0 && Kind < 4)
        SetCursor(cursors[Kind]);
}

// Sets the cursor directly instead of through SetCursorKind, so it takes effect with AutoCursor
// off and when the kind was 0 already.
void TTextEditor::RestoreDefaultCursor()
{
    FCursorKind = 0;
    SetCursor(FCaret->Cursors()->DefaultCursor());
}

void TTextEditor::UpdateDragCursor(bool Ctrl)
{
    if (FDragState == 2)
        SetCursorKind(Ctrl ? 5 : 4);
}

bool TTextEditor::CtrlDown() const
{
    // GetKeyState sets the top bit of its signed result while the key is down, which makes the
    // value negative.
    return GetKeyState(VK_CONTROL) < 0;
}

// --- Geometry ---

void TTextEditor::MouseRowCol(int X, int Y, bool Round, int& Row, int& Col) const
{
    // The metrics are 0 until the window has them; at least 1 keeps the divisions below valid.
    const int colWidth = std::max(ColWidth(), 1), rowHeight = std::max(RowHeight(), 1);
    const int top = FOperations->TextTop();
    // A point above the text gives the row before the top one, so dragging upwards can scroll.
    // With top 20, row height 16 and FTopRow 5, Y 60 gives 5 + 40 / 16 = 7 and Y 10 gives 4.
    Row = Y < top ? FTopRow - 1 : FTopRow + (Y - top) / rowHeight;
    const int x = std::max(X - FOperations->TextLeft() + FTextOffset, 0);
    // Round picks the nearest boundary between columns, for placing a caret; without it the cell
    // under the mouse is meant. At column width 8, x 13 gives 2 rounded and 1 unrounded.
    Col = (x + (Round ? colWidth / 2 : 0)) / colWidth;
    // Without rows this leaves row 0, so callers that read the row must check the count
    // themselves.
    Row = std::clamp(Row, 0, std::max(FRows->Count() - 1, 0));
}

// Points in the bars or the ruler are turned away first, because MouseRowCol clamps them to a real
// row and column that may well be selected.
bool TTextEditor::PointInDraggableSelection(int X, int Y) const
{
    if (!CanDragSelection() || X < FOperations->TextLeft() || Y < FOperations->TextTop())
        return false;
    int row, col;
    MouseRowCol(X, Y, false, row, col);
    return PosInSelection(row, col);
}

// SetCaret may stop at the row's end. That case is recognised by a caret column equal to the row's
// width with Col beyond it, and then the wanted column is set on its own.
void TTextEditor::MouseSetCaret(int Row, int Col)
{
    SetCaret(Row, Col);
    // A free caret stands past the row's end too.
    if (FCaret->FreeCaret() && Col > FCaretColumn && FCaretColumn == FOperations->RowWidth(FCaretRow))
        SetCaretColumn(Col);
}

// --- Row selection ---

void TTextEditor::RowSelectionEnd(int Row, int& CaretRow, int& CaretCol) const
{
    // A last row without a line end has no row after it, so its selection ends behind its last
    // byte. Other rows end at the start of the next one, which for a last row with a line end is
    // row Count().
    if (Row == FRows->Count() - 1 && FRows->RowKind(Row) == rkNoLineEnd) {
        CaretRow = Row;
        CaretCol = ColumnOfByte(Row, static_cast<int>(FRows->Text(Row).size()));
    } else {
        CaretRow = Row + 1;
        CaretCol = 0;
    }
}

void TTextEditor::SelectRows(int Row)
{
    if (FRows->Count() == 0)
        return;
    // MouseMove compares with this and selects again only when the mouse reaches another row.
    FRowSelectEnd = Row;
    // Downwards the anchor is the first row's start, upwards the end of the first row.
    int anchorRow = FRowSelectFirst, anchorCol = 0, caretRow = Row, caretCol = 0;
    // The first row stays selected in both directions. With FRowSelectFirst 5, Row 7 selects from
    // (5, 0) to (8, 0), and Row 3 from (6, 0) back to (3, 0).
    if (Row >= FRowSelectFirst)
        RowSelectionEnd(Row, caretRow, caretCol);
    else
        RowSelectionEnd(FRowSelectFirst, anchorRow, anchorCol);
    HideCaret();
    // StartSelection takes no position, so the caret has to stand at the anchor before it and at
    // the other end before ExtendSelection. The caret is hidden meanwhile so that it doesn't show
    // at the anchor.
    SetCaret(anchorRow, anchorCol);
    StartSelection();
    SetCaret(caretRow, caretCol);
    ExtendSelection();
    ShowCaret();
}

// --- Buttons and moves ---

void TTextEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A press within the time is passed to the base class but leaves FButtonHeld alone, and
    // FFocusClickArmed stays set, so the moves that follow it select nothing. A later press
    // disarms it and goes on as usual.
    if (Button == mbLeft && FFocusClickArmed) {
        if (FTickSource() - FFocusTick > FocusClickMilliseconds)
            FFocusClickArmed = false;
        else
            return TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    // The hook takes no arguments and finds the position here, so this has to come before the call
    // below.
    FMouseHookPoint = {X, Y};
    // The hook is asked for left presses alone, and before the double-click test, so it sees
    // double clicks too.
    if (Button != mbLeft || MouseDownHook() || (Shift & ssDouble))
        return TCustomControl::MouseDown(Button, Shift, X, Y);
    // MouseMove drags only with this set, so a press that returned above starts no selection when
    // the mouse moves.
    FButtonHeld = true;
    FMouseDrag = true;
    int row, col;
    if (Shift & ssShift) {
        // Starting happens before the caret moves, so a new selection is anchored at the old
        // caret. From State 2 on, the existing selection is extended instead.
        if (FSelection.State < 2)
            StartSelection();
        MouseRowCol(X, Y, true, row, col);
        SetCaret(row, col);
        ExtendSelection();
        return TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    // MouseMove measures from here whether the mouse has moved far enough to count as a drag.
    FPressPoint = {X, Y};
    // A press on the selection must not clear it yet: it may begin a drag. MouseUp clears it if
    // the mouse hasn't moved far enough.
    if (PointInDraggableSelection(X, Y)) {
        MouseRowCol(X, Y, false, row, col);
        SetCaret(row, col);
        // The framework's release lets the capture go; the drag keeps it.
        if (FCaret->SelDragMode() == dmAutomatic)
            Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
        // Armed after the simulated release, which would otherwise pass through MouseUp and cancel
        // the drag. That release also clears the two flags below, hence their second setting.
        FDragState = 1;
        FButtonHeld = true;
        FMouseDrag = true;
        if (HandleAllocated())
            SetMouseCapture(true);
    } else if (X < FOperations->TextLeft() && FCaret->RowSelect() && FRows->Count() > 0) {
        MouseRowCol(X, Y, false, row, col);
        FRowSelecting = true;
        FRowSelectFirst = row;
        FRowSelectLastNoLineEnd = row == FRows->Count() - 1 && FRows->RowKind(row) == rkNoLineEnd;
        SelectRows(row);
    } else {
        // Rounded, so that a click on the right half of a character puts the caret behind it.
        MouseRowCol(X, Y, true, row, col);
        HideCaret();
        SetCaret(row, col);
        StartSelection();
        ShowCaret();
        FInSelection = false;
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTextEditor::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    const int colWidth = ColWidth();
    // The threshold is half a column in either direction, 4 pixels at column width 8, so a
    // slightly unsteady click is no drag.
    const bool moved = std::abs(X - FPressPoint.x) >= colWidth / 2 || std::abs(Y - FPressPoint.y) >= colWidth / 2;
    int row, col;
    if (FDragState == 1) {
        if (moved) {
            FDragState = 2;
            SetCursorKind(CtrlDown() ? 5 : 4);
        }
        return;
    }
    if (FDragState == 2) {
        MouseRowCol(X, Y, false, row, col);
        // The caret shows the drop place and the selection stays as it is, since ExtendSelection
        // isn't called. MouseUp later reads the drop place from the caret.
        MouseSetCaret(row, col);
        ScrollToCaret();
        return;
    }
    if (Shift & ssLeft) {
        if (!FButtonHeld || FFocusClickArmed)
            return;
        // While FInSelection is set, moves within the selection change nothing; the first one
        // outside clears it and selecting goes on.
        if (FInSelection) {
            MouseRowCol(X, Y, false, row, col);
            if (PosInSelection(row, col))
                return;
            FInSelection = false;
        }
        MouseRowCol(X, Y, true, row, col);
        if (FRowSelecting) {
            if (row != FRowSelectEnd)
                SelectRows(row);
            ScrollToCaret();
            return;
        }
        SetCaret(row, col);
        // A selection just started waits for the threshold; once it is in State 2 it follows the
        // smallest move, back to the press point too.
        if (FSelection.State == 2 || (FSelection.State == 1 && moved))
            ExtendSelection();
        ScrollToCaret();
        return;
    }
    if (X < FOperations->TextLeft())
        SetCursorKind(1);
    else if (Y < FOperations->TextTop())
        SetCursorKind(2);
    else
        SetCursorKind(PointInDraggableSelection(X, Y) ? 3 : 0);
}

void TTextEditor::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FReleasing = false;
    FButtonHeld = false;
    FMouseDrag = false;
    // The drag is ended before the drop, so that the drop's edits run with no drag state and no
    // capture left. The Ctrl key at the release decides between copy and move.
    if (FDragState == 2) {
        EndDrag();
        RECT client = ClientRect();
        const POINT pt{X, Y};
        if (!PtInRect(&client, pt) || PosInSelection(FCaretRow, FCaretColumn))
            ClearSelection();
        else if (Shift & ssCtrl)
            DropCopy();
        else
            DropMove();
    } else if (FDragState == 1) {
        // Released without moving: the selection goes and the caret stays where the press put it,
        // as after a plain click.
        CancelSelectionDrag();
    } else {
        FMouseHookPoint = {X, Y};
        if (MouseUpHook())
            MouseUpHandled();
    }
    FRowSelecting = false;
    FInSelection = false;
}

void TTextEditor::EndDrag()
{
    const bool dragging = FDragState == 2;
    // Zeroed before the capture is let go, because that sends WM_CAPTURECHANGED and its handler
    // would cancel the drag a second time. CancelSelectionDrag returns at state 0.
    FDragState = 0;
    if (MouseCapture() && !FReleasing)
        SetMouseCapture(false);
    if (dragging)
        SetScreenCursor(crDefault);
    // -1 matches no kind, so the next call sets the cursor even if 0 was the last one.
    FCursorKind = -1;
    SetCursorKind(0);
}

void TTextEditor::CancelSelectionDrag()
{
    if (FDragState == 0)
        return;
    const bool escape = GetKeyState(VK_ESCAPE) < 0;
    EndDrag();
    if (escape && FCaret->AutoCursor())
        SetScreenCursor(FCaret->Cursors()->DefaultCursor());
    ClearSelection();
}

// Every path returns false, so the message goes on to its normal handling after the state here is
// updated.
bool TTextEditor::MouseMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
        if (FFocusClickSuppression) {
            FFocusClickArmed = true;
            FFocusTick = FTickSource();
        }
        return false;
    case WM_LBUTTONUP:
        // Marks the capture loss that a release during a drag brings with it. Without it
        // WM_CAPTURECHANGED would cancel the drag before MouseUp could drop the text.
        FReleasing = FDragState != 0;
        return false;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // The release will not come: no drag may stay behind to swallow the keys.
        if (!FReleasing) {
            CancelSelectionDrag();
            FButtonHeld = false;
            FMouseDrag = false;
            FRowSelecting = false;
            FInSelection = false;
        }
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // With state 2 Escape cancels on the key's way down, and Ctrl switches between the copy
        // and the move cursor without a mouse move.
        if (FDragState == 2 && Message.WParam == VK_ESCAPE && Message.Msg == WM_KEYDOWN)
            CancelSelectionDrag();
        else if (FDragState == 2 && Message.WParam == VK_CONTROL)
            UpdateDragCursor(Message.Msg == WM_KEYDOWN);
        return false;
    default: return false;
    }
}

// --- Dropping ---

void TTextEditor::DropCopy()
{
    if (FSelection.State < 2)
        return;
    // A copy, because ClearSelection comes before the last use of the bounds.
    const TEditorSelection s = FSelection;
    std::string text;
    const int first = s.StartRow;
    TRowKind lastKind;
    int rows;
    FRows->GetLineText(first, s.EndRow - first + 1, lastKind, rows, text);
    const int start = OffsetIn(*FRows, first, s.StartRow, s.StartByte);
    // EndByte is the last selected byte, so the end offset lies one behind it.
    const int end = OffsetIn(*FRows, first, s.EndRow, s.EndByte + 1);
    ClearSelection();
    FOperations->InsertText(text.substr(start, std::max(end - start, 0)));
}

void TTextEditor::DropMove()
{
    if (FSelection.State < 2 || FRows->Count() == 0)
        return;
    const TEditorSelection s = FSelection;
    // The caret may stand on row Count() behind a final line break; the drop then uses the last
    // row.
    const int dropRow = std::min(FCaretRow, FRows->Count() - 1);
    const int dropByte = ByteOfColumn(dropRow, FCaretColumn);
    // The range runs over whole lines and covers both the selection and the drop place, so a
    // single replacement removes the text at one place and inserts it at the other.
    const int first = FRows->LineStartRow(std::min(s.StartRow, dropRow));
    const int last = FRows->LineEndRow(std::clamp(std::max(s.EndRow, dropRow), 0, FRows->Count() - 1));
    std::string text;
    TRowKind lastKind;
    int rows;
    FRows->GetLineText(first, last - first + 1, lastKind, rows, text);

    int start = OffsetIn(*FRows, first, s.StartRow, s.StartByte);
    int end = OffsetIn(*FRows, first, s.EndRow, s.EndByte + 1);
    const int rowLength = static_cast<int>(FRows->Text(dropRow).size());
    const int rowEnd = OffsetIn(*FRows, first, dropRow, rowLength);
    int drop = OffsetIn(*FRows, first, dropRow, dropByte);
    // A free caret past the row's end: the row is padded up to the drop column first.
    if (dropByte > rowLength) {
        // With a row of 5 bytes and a drop at byte 8, 3 spaces go in at rowEnd. Offsets from there
        // on grow by the same 3, or they would cut the text at the wrong place.
        const int pad = dropByte - rowLength;
        text.insert(rowEnd, pad, ' ');
        if (start >= rowEnd)
            start += pad;
        if (end >= rowEnd)
            end += pad;
        drop = rowEnd + pad;
    }
    // A drop within the selection or at its edges would give the same text, so no rows are
    // replaced.
    if (drop >= start && drop <= end) {
        ClearSelection();
        return;
    }
    // Taken out before the text is joined again around it. With "abcdef", start 1 and end 3, a
    // drop at 5 gives "a" + "de" + "bc" + "f"; with start 2 and end 4, a drop at 0 gives "cd" +
    // "ab" + "ef".
    const std::string moved = text.substr(start, end - start);
    std::string result;
    int caret;
    if (drop < start) {
        result = text.substr(0, drop) + moved + text.substr(drop, start - drop) + text.substr(end);
        caret = drop;
    } else {
        result = text.substr(0, start) + text.substr(end, drop - end) + moved + text.substr(drop);
        caret = start;
    }
    ClearSelection();
    HideCaret();
    // A last row without a line end must stay one, or the move would add a break at the end of the
    // text.
    FRows->ReplaceRows(first, rows, result, lastKind == rkNoLineEnd ? rkNoLineEnd : rkNone);
    // Set as a byte offset from row first, since the replaced rows may wrap at other places than
    // before.
    SetCaretByte(first, caret);
    ShowCaret();
}
