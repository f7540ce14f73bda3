// The editor's scrolling (visible rows and columns, scroll ranges, top row and column, the
// scroll-bar and wheel messages) and the messages of a multi-line edit control.
// Rows and columns move by ScrollWindowEx. The edit-control messages count byte positions of
// the saved text, a CR LF behind every line end.
#include "editor/control/EdEditor.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Turns scroll-bar, wheel and edit-control messages into moves of the view and answers about the
// text. A scroll handler works out a distance and limits it; ScrollRows or SetTopCol then sets
// FTopRow or FTopCol, ScrollText shifts the pixels, and the bar's position follows. FTextOffset is
// the left column in pixels, FTopCol times FColWidth, and has to change together with FTopCol.
// UpdateScrollRanges measures the view and writes the ranges to the bars, so it runs after a
// change of size or metrics. The edit-control messages rely on RowPosition and PositionToRowByte,
// which turn rows into byte positions and back.
bool HasHorizontalBar(TScrollStyle Style) { return Style == ssHorizontal || Style == ssBoth; }
bool HasVerticalBar(TScrollStyle Style) { return Style == ssVertical || Style == ssBoth; }

// Rows and positions of messages are 32-bit signed: -1 comes as all bits set in a 64-bit
// parameter.
int Signed32(WPARAM Value) { return static_cast<int32_t>(static_cast<uint32_t>(Value)); }

} // namespace

// --- Measures ---

int TTextEditor::VisibleRowCount() const
{
    // Without a window or a row height the answer is 0, so a caller that needs a step, such as
    // WMVScroll, raises it to 1 itself.
    if (!HandleAllocated() || FRowHeight <= 0)
        return 0;
    return TEditorOperations::VisibleRowCountOf(Height(), FOperations->TextTop(), FRowHeight,
                                                HasHorizontalBar(FScrollBars), GetSystemMetrics(SM_CYHSCROLL));
}

int TTextEditor::VisibleColCount() const
{
    if (!HandleAllocated() || FColWidth <= 0)
        return 0;
    const int bar = HasVerticalBar(FScrollBars) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // Half a column is kept free at the right. With a width of 800, text from 50, columns of 8 and
    // a bar of 17 this is (800 - 50 - 4 - 17) / 8 = 91. A very narrow window still counts one
    // column.
    return std::max(1, (Width() - FOperations->TextLeft() - FColWidth / 2 - bar) / FColWidth);
}

// The upper end of the vertical bar's range, not the last top row. Windows stops the thumb at the
// range's end less the page plus one: 100 rows with 30 visible give 129, and 129 - 30 + 1 = 100,
// the limit ClampTopRow sets.
int TTextEditor::MaxTopRow() const
{
    return std::max(0, FRows->Count() + VisibleRowCount() - 1);
}

int TTextEditor::ClampTopRow(int Value) const
{
    // The row count itself is allowed, one past the last row, so the text can be scrolled wholly
    // out of the view.
    return std::clamp(Value, 0, FRows->Count());
}

int TTextEditor::LargestColumn() const
{
    // Without FHScrollMax the limit is a constant and does not depend on the rows in view; with it
    // the limit follows VisibleMaxWidth and changes as the view moves.
    if (!FHScrollMax)
        return MaxDrawColumn;
    return std::max(VisibleColCount(), VisibleMaxWidth() + 1);
}

int TTextEditor::HScrollRange() const
{
    return TEditorOperations::HScrollRangeOf(WordWrap(), FRows->WrapOption().WrapByte(), FHScrollMax, FTopCol,
                                             VisibleColCount(), VisibleMaxWidth());
}

// Built on the same HScrollRange that UpdateScrollRanges gives to the bar, so the limit in
// SetTopCol and the range on screen come from one measure.
int TTextEditor::HScrollMax() const
{
    return TEditorOperations::HScrollMaxOf(HScrollRange(), VisibleColCount());
}

// --- Ranges ---

void TTextEditor::UpdateScrollRanges()
{
    // The flag makes the nested call return at once; the outer call clears it at its end.
    if (!HandleAllocated() || FUpdatingRanges)
        return;
    // Showing or hiding a bar resizes the client area, which comes back here.
    FUpdatingRanges = true;
    const int maxTop = MaxTopRow();
    FTopRow = std::min(FTopRow, maxTop);
    const int visibleRows = VisibleRowCount(), visibleCols = VisibleColCount();
    // Keeps the largest column no further left than about the middle of the view: with a largest
    // column of 120 and 80 visible columns the top column is at most 80.
    FTopCol = std::max(0, std::min(FTopCol, LargestColumn() - visibleCols / 2));
    // FTopCol may just have been reduced, so the pixel offset is derived again from it.
    FTextOffset = FTopCol * FColWidth;
    // A page of 0 makes Windows draw a thumb of fixed size; otherwise the thumb's size shows how
    // much of the range is in view.
    const bool fixed = FScrollbarSumOption == tsFixSize;
    if (HasVerticalBar(FScrollBars)) {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(visibleRows, maxTop),
                        UINT(fixed ? 0 : visibleRows), FTopRow, 0};
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    if (HasHorizontalBar(FScrollBars)) {
        const int extent = HScrollRange();
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, extent),
                        UINT(fixed ? 0 : visibleCols), FTopCol, 0};
        // The bar goes away when there is no measured width to scroll by, or when wrapped text
        // fits the view. Text without word wrap keeps the bar, disabled if need be.
        const bool hide = !FHScrollMax || (WordWrap() && visibleCols >= extent);
        // Showing or hiding changes the frame: only when it is not so already.
        const bool shown = (GetWindowLongA(Handle(), GWL_STYLE) & WS_HSCROLL) != 0;
        if (hide) {
            SetScrollInfo(Handle(), SB_HORZ, &info, FALSE);
            if (shown)
                ShowScrollBar(Handle(), SB_HORZ, FALSE);
        } else {
            if (!shown)
                ShowScrollBar(Handle(), SB_HORZ, TRUE);
            // Shown but disabled when it cannot scroll.
            info.fMask |= SIF_DISABLENOSCROLL;
            SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
        }
    }
    FUpdatingRanges = false;
}

void TTextEditor::SetScrollBars(TScrollStyle Value)
{
    // The early return also spares the flicker of showing the bars and painting again for a style
    // that is already set.
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    // Before the window exists only the style is kept; the measures read it from FScrollBars
    // later.
    if (!HandleAllocated())
        return;
    ShowScrollBar(Handle(), SB_HORZ, HasHorizontalBar(Value));
    ShowScrollBar(Handle(), SB_VERT, HasVerticalBar(Value));
    // The bars come first because they change the client area; the metrics are then taken from the
    // new area, and the ranges from the new metrics.
    UpdateMetrics();
    UpdateScrollRanges();
    Repaint();
}

// --- Scrolling ---

void TTextEditor::SetTopRow(int Value)
{
    if (!HandleAllocated())
        return;
    TCaretHidden caret(this);
    HideUnderline();
    // The old row is needed for the distance, since FTopRow takes its new value before the pixels
    // move.
    const int old = FTopRow;
    FTopRow = ClampTopRow(Value);
    const int visible = VisibleRowCount();
    // Limits only the distance of the pixels, not the row. A jump from row 0 to 500 with 30
    // visible rows gives a move of 31, enough to tell that no row stays in view, and keeps the
    // product with the row height small.
    const int move = std::clamp(FTopRow - old, -(visible + 1), visible + 1);
    if (move != 0) {
        // The rows: image bar, left bar and text. The strip of Margin.Top above them holds
        // still; rows scrolled into it would stay there.
        RECT area = ClientRect();
        area.top = FOperations->TextTop();
        // A move past the view keeps no pixels: the part row below the view would land at
        // the top as a row it is not.
        const int dy = std::abs(move) > visible ? (move > 0 ? -1 : 1) * (area.bottom - area.top) : -move * FRowHeight;
        // Moving down the text shifts the pixels up: 3 rows of 16 pixels give -48. A move past the
        // view gives the area's full height, which ScrollText answers by painting all of it.
        ScrollText(0, dy, &area, &area);
        SetScrollPos(Handle(), SB_VERT, FTopRow, TRUE);
        MoveCompositionWindow();
        // Called only when the top row really changed, and after the bar and the composition
        // window have followed.
        if (OnTopRowChange)
            OnTopRowChange(this);
    }
    ShowUnderline();
    // The widest visible row can be another one now, so the horizontal range is measured again.
    if (FHScrollMax)
        UpdateScrollRanges();
}

void TTextEditor::SetTopCol(int Value)
{
    if (!HandleAllocated())
        return;
    EraseRulerMark();
    TCaretHidden caret(this);
    const int old = FTopCol;
    // A column past the end is cut here, so callers may pass a wish such as ScrollCaret's, which
    // can also be negative.
    const int value = std::clamp(Value, 0, HScrollMax());
    if (value != old) {
        FTopCol = value;
        RECT area = ClientRect();
        // The bars left of the text stay still; only the text area is scrolled and clipped.
        area.left = FOperations->TextLeft();
        const int width = area.right - area.left;
        ScrollText(std::clamp((old - value) * FColWidth, -width, width), 0, &area, &area);
        // ScrollText moved the offset by the limited distance, which can be shorter than the real
        // one. Setting it from FTopCol makes the two agree again.
        FTextOffset = FTopCol * FColWidth;
        SetScrollPos(Handle(), SB_HORZ, FTopCol, TRUE);
        MoveCompositionWindow();
        DoTopColChange();
    }
    if (FHScrollMax)
        UpdateScrollRanges();
}

void TTextEditor::ScrollText(int DX, int DY, const RECT* ScrollRect, const RECT* ClipRect)
{
    HideUnderline();
    if (ClipRect)
        UpdateWindow(Handle());
    // A positive DX moves the pixels to the right, which means the text's offset to the left
    // shrinks by as much.
    FTextOffset -= DX;
    const RECT area = ScrollRect ? *ScrollRect : ClientRect();
    if (std::abs(DX) >= area.right - area.left || std::abs(DY) >= area.bottom - area.top) {
        // Nothing stays in view: all of it is painted anew.
        InvalidateRect(Handle(), &area, FALSE);
    } else {
        // With flags of 0 ScrollWindowEx does not invalidate anything itself. It reports the
        // uncovered strip in this region, which is then invalidated without erasing the
        // background. The region belongs to this method and is deleted here; InvalidateRgn does
        // not take it over.
        HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
        ScrollWindowEx(Handle(), DX, DY, ScrollRect, ClipRect, uncovered, nullptr, 0);
        InvalidateRgn(Handle(), uncovered, FALSE);
        DeleteObject(uncovered);
    }
    // Paints the new strip at once instead of waiting for the message queue, so text follows the
    // thumb while it is dragged.
    UpdateWindow(Handle());
    ShowUnderline();
}

void TTextEditor::ScrollRows(int Rows)
{
    // The adjustment can change the distance or bring it to 0, so the test for 0 comes after it.
    Rows = AdjustScrollRows(Rows);
    if (Rows == 0)
        return;
    SetTopRow(FTopRow + Rows);
    // With LockScroll the caret is moved by the same number of rows, so that it goes along with
    // the text instead of staying on its row.
    if (FCaret->LockScroll())
        SetRow(FCaretRow + Rows);
}

void TTextEditor::ScrollPage(int Rows)
{
    const int count = FRows->Count();
    // The view cannot go further up, so a page up takes the caret to the first row instead.
    if (Rows < 0 && FTopRow == 0) {
        SetRow(0);
        return;
    }
    // The count is tested first, because the top row may stand one past the last row, where there
    // is no row kind to ask for.
    if (Rows > 0 && (FTopRow >= count || FRows->RowKind(FTopRow) == rkNoLineEnd))
        return;
    TCaretHidden caret(this);
    // Measured before the move and added to the top row that SetTopRow really set, so the caret
    // keeps its line in the view even when the move was cut short.
    const int distance = FCaretRow - FTopRow;
    // Three rows of context stay.
    const int top = std::min(FTopRow + Rows, count) + (Rows > 0 ? -3 : 3);
    // From top row 100, a page of 30 down gives 130 - 3 = 127 and a page up gives 70 + 3 = 73.
    // Near the start the result could fall below 0, which is cut here.
    SetTopRow(std::max(0, top));
    SetRow(FTopRow + distance);
}

void TTextEditor::ScrollCaret()
{
    if (!HandleAllocated())
        return;
    const int rows = VisibleRowCount(), cols = VisibleColCount();
    // Only a caret outside the view moves it. The caret then stands a third of the way down: row
    // 500 with 30 visible rows gives top row 490, leaving context above it.
    if (FCaretRow < FTopRow || FCaretRow >= FTopRow + rows)
        SetTopRow(FCaretRow - rows / 3);
    if (FCaretColumn < FTopCol || FCaretColumn >= FTopCol + cols)
        SetTopCol(FCaretColumn - cols / 3);
}

void TTextEditor::WMVScroll(TMessage& Message)
{
    const int code = LOWORD(Message.WParam);
    Message.Result = 0;
    // The end of a scroll, and codes above it, ask for no move.
    if (code > SB_ENDSCROLL - 1)
        return;
    // At least one row, so that a page click still moves a view lower than a single row.
    const int visible = std::max(1, VisibleRowCount()), maxTop = MaxTopRow();
    int move = 0;
    switch (code) {
    case SB_LINEUP: move = -1; break;
    case SB_LINEDOWN: move = 1; break;
    case SB_PAGEUP: move = -visible; break;
    case SB_PAGEDOWN: move = visible; break;
    case SB_TOP: move = -FTopRow; break;
    // Aims at the end of the bar's range, which lies past the last top row. ClampTopRow cuts it:
    // with 100 rows and 30 visible, 129 becomes 100.
    case SB_BOTTOM: move = maxTop - FTopRow; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries 16 bits; the bar holds the whole position.
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(Handle(), SB_VERT, &info);
        move = info.nTrackPos - FTopRow;
        break;
    }
    default: return;
    }
    ScrollRows(std::clamp(move, -FTopRow, maxTop - FTopRow));
}

void TTextEditor::WMHScroll(TMessage& Message)
{
    const int code = LOWORD(Message.WParam);
    Message.Result = 0;
    const int visible = VisibleColCount(), page = std::max(1, visible);
    // A wide limit for the distance only; SetTopCol applies the real one through HScrollMax.
    const int last = visible / 2 + LargestColumn();
    int move = 0;
    switch (code) {
    case SB_LINELEFT: move = -1; break;
    case SB_LINERIGHT: move = 1; break;
    case SB_PAGELEFT: move = -page; break;
    case SB_PAGERIGHT: move = page; break;
    case SB_LEFT: move = -FTopCol; break;
    case SB_RIGHT: move = last - FTopCol; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: move = HIWORD(Message.WParam) - FTopCol; break;
    default: return;
    }
    move = std::clamp(move, -FTopCol, last - FTopCol);
    if (move != 0)
        SetTopCol(FTopCol + move);
}

bool TTextEditor::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos)
{
    // The inherited handling goes first and can use up the notch, in which case the text stays
    // where it is.
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // The system's lines per notch; a page where the system asks for pages.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The page value is the largest UINT and would turn into -1 as an int, so it is tested before
    // the conversion.
    const int rows = lines == WHEEL_PAGESCROLL ? std::max(1, VisibleRowCount()) : int(lines);
    ScrollRows(WheelDelta > 0 ? -rows : rows);
    return true;
}

bool TTextEditor::ScrollMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_VSCROLL: WMVScroll(Message); return true;
    case WM_HSCROLL: WMHScroll(Message); return true;
    case WM_SIZE:
        // The base class takes in the new size first; the metrics and then the ranges are computed
        // from it.
        TCustomControl::WndProc(Message);
        UpdateMetrics();
        UpdateScrollRanges();
        Repaint();
        return true;
    case WM_DISPLAYCHANGE:
        TCustomControl::WndProc(Message);
        ReadScreenBound();
        Repaint();
        return true;
    default: return false;
    }
}

// --- Byte positions ---

int64_t TTextEditor::RowPosition(int Row) const
{
    // Counts from the text's start, so the cost grows with the row. Only a row of kind rkLineEnd
    // adds the two bytes of CR LF. For the rows "ab" with a line end and "cde", row 1 starts at 4.
    // A row past the end gives the whole length.
    int64_t n = 0;
    const int last = std::min(Row, FRows->Count());
    for (int r = 0; r < last; ++r)
        n += int64_t(FRows->Text(r).size()) + (FRows->RowKind(r) == rkLineEnd ? 2 : 0);
    return n;
}

void TTextEditor::PositionToRowByte(int64_t Position, int& Row, int& Byte) const
{
    const int count = FRows->Count();
    Row = 0;
    Byte = 0;
    if (count == 0)
        return;
    // A negative position counts as the start of the text.
    int64_t rest = std::max<int64_t>(Position, 0);
    for (int r = 0;; ++r) {
        const int64_t length = int64_t(FRows->Text(r).size());
        const int64_t size = length + (FRows->RowKind(r) == rkLineEnd ? 2 : 0);
        // The last row takes whatever is left, so a position past the end lands at the end of that
        // row and the loop cannot run on.
        if (rest < size || r == count - 1) {
            Row = r;
            // A position between CR and LF belongs to the end of its row: with "ab" before a line
            // end, position 3 gives row 0, byte 2, and position 4 starts the next row.
            Byte = int(std::min(rest, length));
            return;
        }
        rest -= size;
    }
}

// --- Edit-control messages ---

void TTextEditor::WMGetText(TMessage& Message)
{
    Message.Result = 0;
    char* buffer = reinterpret_cast<char*>(Message.LParam);
    const size_t size = Message.WParam;
    if (!buffer || size == 0)
        return;
    // Row by row, up to the buffer: a few bytes of a long text never build all of it.
    size_t copied = 0;
    // One byte is held back for the closing NUL, which the result does not count. A buffer of 5
    // gets "ab", CR, LF and the NUL, and the result is 4.
    const size_t room = size - 1;
    for (int r = 0; r < FRows->Count() && copied < room; ++r) {
        std::string_view text = FRows->Text(r);
        const size_t n = std::min(text.size(), room - copied);
        std::memcpy(buffer + copied, text.data(), n);
        copied += n;
        if (FRows->RowKind(r) == rkLineEnd) {
            // A buffer that ends between the two bytes gets the CR alone.
            const size_t m = std::min<size_t>(2, room - copied);
            std::memcpy(buffer + copied, "\r\n", m);
            copied += m;
        }
    }
    buffer[copied] = '\0';
    Message.Result = LRESULT(copied);
}

void TTextEditor::WMCharFromPos(TMessage& Message)
{
    const POINT point{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const RECT client = ClientRect();
    // The measures are tested here too, because both are divisors below.
    if (!PtInRect(&client, point) || FRowHeight <= 0 || FColWidth <= 0) {
        Message.Result = -1;
        return;
    }
    const int count = FRows->Count();
    // A point in the strip above the text counts as the top row, and one below the last row as the
    // last row.
    int row = FTopRow + std::max<int>(0, point.y - FOperations->TextTop()) / FRowHeight;
    row = std::clamp(row, 0, std::max(count - 1, 0));
    // The column nearer to the point; a trail column counts as its lead.
    const int x = int(point.x) - FOperations->TextLeft();
    // Half a column is added to round: with columns of 8, x = 11 gives column 1 and x = 12 gives
    // column 2.
    int col = FTopCol + std::max(0, (x + FColWidth / 2) / FColWidth);
    int byte = 0;
    if (row < count) {
        std::string_view text = FRows->Text(row);
        const std::string attrs = ColumnAttributes(text, Rules());
        col = std::min(col, int(attrs.size()));
        if (col < int(attrs.size()) && attrs[col] == '5')
            --col;
        byte = std::min(ByteOfColumn(row, col), int(text.size()));
    }
    const int64_t position = RowPosition(row) + byte;
    // The message's result has 16 bits for each half, the position below and the row above.
    Message.Result = MAKELRESULT(LOWORD(position), row);
}

bool TTextEditor::EditMessage(TMessage& Message)
{
    TMessage& m = Message;
    switch (m.Msg) {
    case WM_GETDLGCODE: {
        // The default answer comes first; the bits for Tab and Enter are then set or cleared by
        // the editor's own options, whatever that answer held.
        DefaultHandler(m);
        m.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
        m.Result = FWantTabs ? (m.Result | DLGC_WANTTAB) : (m.Result & ~DLGC_WANTTAB);
        m.Result = FWantReturns ? (m.Result | DLGC_WANTALLKEYS) : (m.Result & ~DLGC_WANTALLKEYS);
        return true;
    }
    case WM_GETTEXT: WMGetText(m); return true;
    case WM_GETTEXTLENGTH: m.Result = LRESULT(std::min<int64_t>(FOperations->TextLength(), INT32_MAX)); return true;
    case WM_SETTEXT:
        if (!FReadOnly)
            FLines->SetText(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        m.Result = FReadOnly ? FALSE : TRUE;
        return true;
    case EM_GETSEL: {
        const int start = SelStart(), end = start + SelLength();
        // Both pointers are optional. They receive the full 32 bits, while the result holds only
        // the low 16 of each end.
        if (m.WParam)
            *reinterpret_cast<DWORD*>(m.WParam) = DWORD(start);
        if (m.LParam)
            *reinterpret_cast<DWORD*>(m.LParam) = DWORD(end);
        m.Result = MAKELRESULT(LOWORD(start), LOWORD(end));
        return true;
    }
    case EM_SETSEL: {
        const int start = Signed32(m.WParam);
        int end = Signed32(m.LParam);
        if (start == 0 && end == -1)
            SelectAll();
        else if (start == -1)
            ClearSelection();
        else {
            // An end of -1 stands for the text's end, as in the edit control.
            if (end == -1)
                end = int(std::min<int64_t>(FOperations->TextLength(), INT32_MAX));
            // The ends may come in either order: 10 and 4 select 6 bytes from position 4.
            SetSelStart(std::min(start, end));
            SetSelLength(std::max(start, end) - std::min(start, end));
        }
        m.Result = 0;
        return true;
    }
    case EM_GETLINECOUNT: m.Result = FRows->Count(); return true;
    case EM_LINEINDEX: {
        int row = Signed32(m.WParam);
        if (row == -1)
            row = FCaretRow;
        m.Result = row < 0 || row >= FRows->Count() ? -1 : LRESULT(RowPosition(row));
        return true;
    }
    case EM_LINELENGTH: {
        // The parameter is a byte position in the row, not a row number, and the length leaves out
        // the line end.
        const int position = Signed32(m.WParam);
        int row = 0, byte = 0;
        if (position != -1) {
            PositionToRowByte(position, row, byte);
            m.Result = row < FRows->Count() ? LRESULT(FRows->Text(row).size()) : 0;
        } else if (FSelection.State == 2) {
            const TEditorSelection& s = FSelection;
            const int endLength = s.EndRow < FRows->Count() ? int(FRows->Text(s.EndRow).size()) : 0;
            // The bytes left unselected in the selection's first and last rows. EndByte is the
            // last selected byte: with bytes 2 to 3 of "abcdef" selected this is 6 + 2 - 3 - 1 =
            // 4, for a, b, e and f.
            m.Result = endLength + s.StartByte - s.EndByte - 1;
        } else {
            m.Result = FCaretRow < FRows->Count() ? LRESULT(FRows->Text(FCaretRow).size()) : 0;
        }
        return true;
    }
    case EM_LINEFROMCHAR: {
        const int position = Signed32(m.WParam);
        int row = 0, byte = 0;
        if (position != -1)
            PositionToRowByte(position, row, byte);
        else
            row = FSelection.State == 2 ? FSelection.StartRow : FCaretRow;
        m.Result = row;
        return true;
    }
    case EM_POSFROMCHAR: {
        int row = 0, byte = 0;
        PositionToRowByte(Signed32(m.WParam), row, byte);
        // Relative to the view's top left, so a position scrolled out of view gives a coordinate
        // outside the text area.
        const int x = FOperations->TextLeft() + (ColumnOfByte(row, byte) - FTopCol) * FColWidth;
        const int y = FOperations->TextTop() + (row - FTopRow) * FRowHeight;
        m.Result = MAKELRESULT(WORD(x), WORD(y));
        return true;
    }
    case EM_CHARFROMPOS: WMCharFromPos(m); return true;
    case EM_GETLINE: {
        const int row = Signed32(m.WParam);
        char* buffer = reinterpret_cast<char*>(m.LParam);
        m.Result = 0;
        if (!buffer || row < 0 || row >= FRows->Count())
            return true;
        std::string_view text = FRows->Text(row);
        WORD size = 0;
        // The caller passes the buffer's size in its first two bytes. It has to be read before the
        // text overwrites it; no NUL is added behind the text.
        std::memcpy(&size, buffer, sizeof size);
        const size_t n = std::min<size_t>(size, text.size());
        std::memcpy(buffer, text.data(), n);
        m.Result = LRESULT(n);
        return true;
    }
    case EM_GETFIRSTVISIBLELINE: m.Result = FTopRow; return true;
    case EM_SCROLLCARET: ScrollCaret(); m.Result = TRUE; return true;
    case EM_GETMODIFY: m.Result = FModified ? TRUE : FALSE; return true;
    case EM_SETMODIFY:
        if (!FReadOnly)
            FModified = m.WParam != 0;
        m.Result = 0;
        return true;
    case EM_SETREADONLY: SetReadOnly(m.WParam != 0); m.Result = TRUE; return true;
    case EM_REPLACESEL:
        if (!FReadOnly)
            SetSelText(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        m.Result = 0;
        return true;
    case EM_CANUNDO: m.Result = !FReadOnly && CanUndo(); return true;
    case EM_UNDO:
        m.Result = 0;
        if (!FReadOnly && CanUndo()) {
            Undo();
            m.Result = 1;
        }
        return true;
    case EM_EMPTYUNDOBUFFER:
        if (!FReadOnly)
            FRows->UndoObj().Clear();
        m.Result = 0;
        return true;
    case WM_CUT:
        if (!FReadOnly && SelLength() > 0)
            Cut();
        m.Result = 0;
        return true;
    case WM_COPY:
        // Copying is allowed in a read-only editor, unlike cutting, pasting and deleting.
        if (SelLength() > 0)
            CopyToClipboard();
        m.Result = 0;
        return true;
    case WM_PASTE:
        if (!FReadOnly)
            PasteFromClipboard();
        m.Result = 0;
        return true;
    case WM_CLEAR:
        if (!FReadOnly)
            Delete();
        m.Result = 0;
        return true;
    default: return false;
    }
}
