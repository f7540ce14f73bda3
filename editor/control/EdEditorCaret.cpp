// The editor's caret on the display rows, its selection and hits, and the clipboard.
// Column rules come from the row's column attributes. Stream and box selections are counted in
// bytes of the saved text (a line end counts 2); box text also goes on the clipboard under the
// registered formats "TTextEditor Box Type" and "MSDEVColumnSelect".
#include "editor/control/EdEditor.h"

#include "editor/EdSearch.h"

#include "framework/Clipbrd.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <imm.h>

#include <algorithm>

namespace {

// Columns that a caret cannot stand on: the trail of a double-byte character and the
// further columns of a TAB.
constexpr char kTrail = '5';
// The first column of a TAB does not carry this mark, so the caret may stand there.
constexpr char kFiller = '3';
constexpr char kLead = '4';
// One column past the drawing limit. NormalizeColumn lets the caret keep it only when a
// double-byte lead stands on MaxDrawColumn.
constexpr int kMaxCaretColumn = MaxDrawColumn + 1;

// Columns outside the row read as '0', which matches none of the marks above, so callers may probe
// past the row's end.
char AttributeAt(const std::string& Attributes, int Col)
{
    return Col >= 0 && Col < static_cast<int>(Attributes.size()) ? Attributes[Col] : '0';
}

// Steps Col off a trail column and off TAB fillers, towards Direction (left when 0).
int OffInnerColumns(const std::string& Attributes, int Col, int Direction, bool InTab)
{
    // With a TAB on columns 2 to 7, column 5 goes to 2 for a left step and to 8 for a right step.
    // A trail on column 5 goes to its lead on 4, or to 6.
    const int step = Direction > 0 ? 1 : -1;
    if (AttributeAt(Attributes, Col) == kTrail)
        Col += step;
    // InTab lets the caret stand inside a TAB. Otherwise the walk ends at column 0 on the left, or
    // at the first column past the row on the right.
    if (!InTab)
        while (Col > 0 && AttributeAt(Attributes, Col) == kFiller)
            Col += step;
    return std::max(Col, 0);
}

} // namespace

// --- Caret placement ---

int TTextEditor::RowLength(int Row) const
{
    // A row outside the buffer measures 0, which also covers the empty caret row after a final
    // line break.
    return Row >= 0 && Row < FRows->Count() ? static_cast<int>(FRows->Text(Row).size()) : 0;
}

int TTextEditor::RowEndColumn(int Row) const
{
    return FOperations->RowWidth(Row);
}

void TTextEditor::SetCaretRow(int Value)
{
    const int asked = Value;
    const int count = FRows->Count();
    // Value may equal the row count, but only when the last row ends in a line break or there are
    // no rows. With three rows and no final break, asking for row 3 gives row 2.
    Value = std::clamp(Value, 0, count);
    if (Value == count && count > 0 && FRows->RowKind(count - 1) != rkLineEnd)
        Value = count - 1;
    if (Value == FCaretRow && FCaretRow < count)
        return;
    HideUnderline();
    const int oldCol = FCaretColumn;
    const int oldRow = FCaretRow;
    // NormalizeColumn and ScrollToCaret read the direction of the move from this, so it must be
    // set before them.
    FPrevRow = oldRow;
    FCaretRow = Value;
    // This may restore a remembered column, and on a wrapped row it may move FCaretRow one further
    // down than Value.
    NormalizeColumn(-1, true);
    if (FCaretColumn != oldCol) {
        EraseRulerMark();
        DrawRulerMark();
    }
    ShowUnderline();
    // Listeners get the row as it was asked for, before clamping.
    DoRowChange(oldRow, asked);
}

void TTextEditor::SetCaretColumn(int Value)
{
    Value = std::clamp(Value, 0, kMaxCaretColumn);
    // The direction decides to which side the caret leaves a trail or TAB column, so moving right
    // never gets stuck before a wide character.
    const int direction = Value > FCaretColumn ? 1 : (Value < FCaretColumn ? -1 : 0);
    HideUnderline();
    EraseRulerMark();
    FCaretColumn = Value;
    // An explicit column ends the remembered one. Cleared first, it lets NormalizeColumn remember
    // this new column if the row is too short for it.
    FKeepColumnSet = false;
    NormalizeColumn(direction, false);
    DrawRulerMark();
    ShowUnderline();
}

// Applies the rules in a fixed order: remembered column, row end, inner columns, word wrap,
// drawing limit. Later steps can land on an inner column again, which is why that rule runs twice
// under word wrap.
void TTextEditor::NormalizeColumn(int Direction, bool RowChanged)
{
    // Column 0 needs none of the rules: the line buffer's caret moves stay cheap.
    if (FCaretColumn == 0 && !(RowChanged && FKeepColumnSet)) {
        // A nonzero batch count means an outer caller will update the caret once, after its last
        // change.
        if (FCaretBatch == 0)
            UpdateCaret();
        return;
    }
    const TEditorCaret& options = *FCaret;
    const TWrapRules rules = Rules();
    std::string attrs = FCaretRow < FRows->Count() ? ColumnAttributes(FRows->Text(FCaretRow), rules) : std::string();
    int width = static_cast<int>(attrs.size());
    int col = FCaretColumn;
    // A row change starts from the remembered column, not from the one a short row forced. From
    // column 40 onto a row 10 wide the caret shows at 10, and on a following row 60 wide it
    // returns to 40.
    if (RowChanged && FKeepColumnSet)
        col = FKeepColumn;
    if (!options.FreeCaret() && col > width) {
        if (options.KeepCaret() && !FKeepColumnSet) {
            FKeepColumn = col;
            FKeepColumnSet = true;
        }
        // With FreeRow a vertical move may leave the caret past the row's end, except during a
        // mouse drag.
        if (!(options.FreeRow() && RowChanged && !FMouseDrag))
            col = width;
        if (!options.KeepCaret())
            FKeepColumnSet = false;
    }
    col = OffInnerColumns(attrs, col, Direction, options.InTab());
    // The end of a wrapped row and the start of the next are one place in the text, so the caret
    // must not rest exactly on a wrapped row's width.
    if (FRows->WordWrap() && col >= width) {
        const int wrapByte = FRows->WrapOption().WrapByte();
        const bool wrapped = FCaretRow < FRows->Count() && FRows->RowKind(FCaretRow) == rkWrapped;
        if (wrapped && col == width) {
            if (RowChanged && FPrevRow < FCaretRow && FCaretRow + 1 < FRows->Count()) {
                // Came from above onto the end of a wrapped row: the same place begins the next.
                FPrevRow = FCaretRow;
                // The row is changed directly because SetCaretRow is already running and would
                // normalize again.
                ++FCaretRow;
                col = 0;
                attrs = ColumnAttributes(FRows->Text(FCaretRow), rules);
            } else {
                // Other arrivals stop on the last column: on a wrapped row 80 wide, column 80
                // becomes 79.
                col = std::max(width - 1, 0);
            }
        } else if (!wrapped && col >= wrapByte) {
            // A free caret on an unwrapped row stays before the wrap limit unless the row itself
            // is longer. With a limit of 80, column 95 becomes 79 on a row 20 wide, while column
            // 90 becomes 85 on a row 85 wide.
            col = std::max(width, wrapByte - 1);
        }
        // The wrap step may have landed on a trail or filler. It goes left, since going right
        // could return to the end just left.
        col = OffInnerColumns(attrs, col, -1, options.InTab());
    }
    if (col > MaxDrawColumn && AttributeAt(attrs, MaxDrawColumn) != kLead)
        col = MaxDrawColumn;
    FCaretColumn = std::min(col, kMaxCaretColumn);
    if (FCaretBatch == 0)
        UpdateCaret();
}

void TTextEditor::SetCaret(int Row, int Col)
{
    // The batch holds back UpdateCaret in both setters, so the view scrolls and the caret moves
    // once, to the final place.
    ++FCaretBatch;
    // The column comes next: the old one must not carry the row over a wrap.
    FCaretColumn = 0;
    SetCaretRow(Row);
    // Seen from column 0, SetCaretColumn would take any column as a move to the right. Stepping
    // left here first puts a request for the trail on column 5 onto its lead on 4 instead of on 6.
    if (FCaretRow < FRows->Count())
        Col = OffInnerColumns(ColumnAttributes(FRows->Text(FCaretRow), Rules()), Col, -1, FCaret->InTab());
    SetCaretColumn(Col);
    --FCaretBatch;
    if (FCaretBatch == 0)
        UpdateCaret();
}

// Carries Offset forward from Row until it falls inside a row. With "abc" plus a line end and then
// "de", offset 6 from row 0 gives row 1, byte 1. Offset 4 stays on row 0 although its text has 3
// bytes, so callers clamp the result to RowLength.
void TTextEditor::RowByteOf(int& Row, int& Offset) const
{
    const int count = FRows->Count();
    // The empty line after a final line break is a row for the caret.
    const int last = count > 0 && FRows->RowKind(count - 1) == rkLineEnd ? count : count - 1;
    int r = std::clamp(Row, 0, std::max(last, 0));
    Offset = std::max(Offset, 0);
    for (; r < last; ++r) {
        const TRowKind kind = FRows->RowKind(r);
        // The extra 1 keeps an offset equal to the length on a row without a line end. A wrapped
        // row adds nothing, so the same offset there moves on to byte 0 of the next row.
        const int size = RowLength(r) + (kind == rkLineEnd ? 2 : (kind == rkNoLineEnd ? 1 : 0));
        if (size > Offset)
            break;
        Offset -= size;
    }
    Row = r;
}

void TTextEditor::SetCaretByte(int Row, int Offset)
{
    // Offset may run far past Row: SetSelStart passes row 0 with an offset into the whole text.
    int r = Row;
    RowByteOf(r, Offset);
    ++FCaretBatch;
    FCaretColumn = 0;
    SetCaretRow(r);
    SetCaretColumn(std::min(ColumnOfByte(r, std::min(Offset, RowLength(r))), RowEndColumn(r)));
    --FCaretBatch;
    if (FCaretBatch == 0)
        UpdateCaret();
}

void TTextEditor::SetOverwrite(bool Value)
{
    if (FOverwrite == Value)
        return;
    FOverwrite = Value;
    // The overwrite caret has another width, so the shape must be built anew.
    UpdateCaret();
}

// --- Caret display ---

void TTextEditor::LockCaret()
{
    // Locks nest: only the first one hides the caret and only the last release shows it.
    if (FCaretLocks++ == 0)
        HideEditorCaret();
}

void TTextEditor::UnlockCaret()
{
    // A release without a lock leaves the count at 0, so it cannot turn negative and upset later
    // pairs.
    if (FCaretLocks > 0 && --FCaretLocks == 0)
        ShowEditorCaret();
}

void TTextEditor::ShowCaret()
{
    UnlockCaret();
}

void TTextEditor::HideEditorCaret()
{
    // Windows counts hide calls, and each needs its own show call. FCaretShown keeps the two
    // paired one to one.
    if (!FCaretShown)
        return;
    if (HandleAllocated())
        ::HideCaret(Handle());
    FCaretShown = false;
}

void TTextEditor::ShowEditorCaret()
{
    // The caret stays hidden while it is scrolled out of view. UpdateCaret calls this after
    // scrolling, when the test is meaningful.
    if (FCaretLocks > 0 || FCaretShown || !HandleAllocated() || !Focused() || CaretOutOfView())
        return;
    ::ShowCaret(Handle());
    FCaretShown = true;
}

bool TTextEditor::CaretOutOfView() const
{
    // One row and one column past the full ones still count as in view, since they may be partly
    // visible.
    return FCaretRow < FTopRow || FCaretRow > FTopRow + VisibleRowCount() || FCaretColumn < FTopCol ||
           FCaretColumn > FTopCol + VisibleColCount();
}

void TTextEditor::InitCaretShape()
{
    if (!HandleAllocated() || !Focused())
        return;
    // A newly created caret starts hidden. FCaretShown must be false by then, or ShowEditorCaret
    // would take it as shown and skip it.
    HideEditorCaret();
    DestroyCaret();
    const int cell = std::max(FColWidth - FMargin->Character(), 1);
    int width = 2, height = std::max(FCharHeight, 1);
    if (FSelection.State == 3 && FHitStyle == hsCaret && FHitCaretWidth > 0) {
        width = std::max(FHitCaretWidth, 2);
    } else if (FOverwrite) {
        const std::string attrs = FCaretRow < FRows->Count() ? ColumnAttributes(FRows->Text(FCaretRow), Rules()) : "";
        width = AttributeAt(attrs, FCaretColumn) == kLead ? cell * 2 : cell;
    } else if (FCaret->Style() != csDefault) {
        width = cell;
        height = 2;
    }
    ::CreateCaret(Handle(), nullptr, width, height);
}

void TTextEditor::PointToRowCol(POINT Point, int& Row, int& Col) const
{
    PointToRowCol(Point, Row, Col, false);
}

void TTextEditor::PointToRowCol(POINT Point, int& Row, int& Col, bool Round) const
{
    const int rowHeight = std::max(FRowHeight, 1), colWidth = std::max(FColWidth, 1);
    const int y = Point.y - FOperations->TextTop(), x = Point.x - FOperations->TextLeft();
    // Points above the text must round away from it, where plain integer division rounds towards
    // 0. With rows 16 high, y of -1 gives one row above FTopRow and -17 gives two.
    Row = FTopRow + (y >= 0 ? y / rowHeight : -((rowHeight - 1 - y) / rowHeight));
    // Rounding picks the nearer column edge: in cells 8 wide, x of 5 gives column 1 with Round and
    // column 0 without.
    const int shifted = x + (Round ? colWidth / 2 : 0);
    Col = FTopCol + (shifted >= 0 ? shifted / colWidth : -((colWidth - 1 - shifted) / colWidth));
}

POINT TTextEditor::CaretPoint() const
{
    POINT p{FOperations->TextLeft() + (FCaretColumn - FTopCol) * FColWidth,
            FOperations->TextTop() + FRowHeight * (FCaretRow - FTopRow)};
    const bool hitCaret = FSelection.State == 3 && FHitStyle == hsCaret;
    // The flat caret belongs at the bottom of the cell: with characters 16 high it is drawn 14
    // pixels lower. The conditions must match the choice of shape in InitCaretShape.
    if (FCaret->Style() != csDefault && !FOverwrite && !hitCaret)
        p.y += FCharHeight - 2;
    return p;
}

void TTextEditor::SetCaretPosition()
{
    if (!HandleAllocated() || !Focused())
        return;
    const POINT p = CaretPoint();
    SetCaretPos(p.x, p.y);
    // The input method's composition window follows the caret.
    MoveCompositionWindow();
    DoCaretMoved();
}

void TTextEditor::ScrollToCaret()
{
    if (!HandleAllocated() || !Focused())
        return;
    const int visible = std::max(VisibleRowCount(), 1);
    // Rows kept between the caret and the view's edge. With 20 rows visible, a margin of 3 and top
    // row 0, moving down to row 17 passes the limit of 16 and sets the top row to 1.
    const int margin = FRowMargin;
    const bool outside = FCaretRow < FTopRow || FCaretRow > FTopRow + visible - 1;
    // A caret row outside the view is always brought in; inside, only towards the move.
    if (FCaretRow < FTopRow + margin && (outside || FPrevRow > FCaretRow))
        SetTopRow(FCaretRow - margin);
    else if (FCaretRow > FTopRow + visible - margin - 1 && (outside || FPrevRow < FCaretRow))
        SetTopRow(FCaretRow + margin - visible + 1);
    const int columns = std::max(VisibleColCount(), 1);
    if (FCaretColumn < FTopCol) {
        // Sideways the view jumps by at least a quarter of its width, so that typing at the edge
        // does not scroll at every character. With 80 columns from 0, a caret on column 80 moves
        // the left column to 20.
        SetTopCol(std::max(0, std::min(FCaretColumn, FTopCol - columns / 4)));
    } else if (FCaretColumn > FTopCol + columns - 1) {
        const int largest = std::max(MaxDrawColumn + 1, FCaretColumn + 1);
        SetTopCol(std::min(std::max(FCaretColumn - columns + 1, FTopCol + columns / 4), largest - columns / 2));
    }
}

void TTextEditor::UpdateCaret()
{
    // The order matters: the position depends on the scrolled top row and column, and the caret is
    // shown only after it has its shape and its place.
    InitCaretShape();
    ScrollToCaret();
    SetCaretPosition();
    ShowEditorCaret();
}

void TTextEditor::DoEnter()
{
    TCustomControl::DoEnter();
    // The system caret belongs to the window with the focus, so whatever was shown before no
    // longer holds.
    FCaretShown = false;
    UpdateCaret();
    DrawUnderline();
}

void TTextEditor::DoExit()
{
    HideEditorCaret();
    DestroyCaret();
    FCaretShown = false;
    TCustomControl::DoExit();
}

// --- Tokens ---

bool TTextEditor::TokenMove(int& Row, int& Byte, bool Forward)
{
    const int count = FRows->Count();
    // False means that there is nowhere to go, and Row and Byte are then unchanged.
    if (Row < 0 || Row >= count)
        return false;
    // A byte range of the row, with End just past the last byte.
    struct TToken
    {
        int Start, End;
        bool Blank;
    };
    // The row's tokens, the blanks between them counted as blank tokens.
    auto tokensOf = [this](int R) {
        std::vector<TToken> tokens;
        std::string_view text = FRows->Text(R);
        std::unique_ptr<TFountainParser> parser;
        TRowAttributeData state;
        if (TFountain* fountain = ActiveFountain()) {
            // The parser starts from the row's stored state, so a row marked -2 is reparsed before
            // that state is read.
            if (FRows->BracketIndex(R) == -2)
                FRows->ReparseFrom(R, false);
            state = FRows->RowAttributeData(R);
            parser = fountain->CreateParser();
        } else {
            state.RowKind = rkLineEnd;
            state.BracketIndex = -2;
            parser = std::make_unique<TTokenParser>();
        }
        parser->Start(text, state);
        int at = 0;
        while (parser->NextToken()) {
            const int start = parser->TokenStart(), end = start + parser->TokenLength();
            // Bytes the parser skips become blank tokens, so the list covers the row without gaps
            // and a stop can be found from any byte.
            if (start > at)
                tokens.push_back({at, start, true});
            const bool blank = parser->Token() == FountainTokens::tkTab ||
                               parser->TokenString().find_first_not_of(" \t") == std::string_view::npos;
            tokens.push_back({start, end, blank});
            at = end;
        }
        if (at < static_cast<int>(text.size()))
            tokens.push_back({at, static_cast<int>(text.size()), true});
        return tokens;
    };
    // With this option the end of each token is a stop as well as its start.
    const bool endStop = FCaret->TokenEndStop();
    if (Forward) {
        int r = Row, b = Byte;
        if (b >= RowLength(r)) {
            if (r + 1 >= count)
                return false;
            ++r;
            // One before the first byte, so that a token starting at byte 0 still counts as ahead.
            b = -1;
        }
        // For "ab  cd" split into "ab", blanks and "cd", a move from byte 0 stops at 4, or at 2
        // and then 4 with end stops.
        for (const TToken& t : tokensOf(r)) {
            if (t.Start > b && (endStop || !t.Blank)) {
                Row = r, Byte = t.Start;
                return true;
            }
            if (endStop && t.Start <= b && b < t.End) {
                Row = r, Byte = t.End;
                return true;
            }
        }
        // With no token left, a wrapped row leads on to the next row's start. Any other row stops
        // at its own end, so an empty row is a stop too.
        if (FRows->RowKind(r) == rkWrapped && r + 1 < count)
            Row = r + 1, Byte = 0;
        else
            Row = r, Byte = RowLength(r);
        return true;
    }
    int r = Row, b = std::min(Byte, RowLength(Row));
    if (b <= 0) {
        if (r == 0)
            return false;
        --r;
        b = RowLength(r);
        // A real line end is a stop of its own. Across a wrap the search goes on in the row above,
        // as the text is continuous.
        if (FRows->RowKind(r) == rkLineEnd) {
            Row = r, Byte = b;
            return true;
        }
    }
    const std::vector<TToken> tokens = tokensOf(r);
    // In the same "ab  cd", a move back from byte 4 stops at 0, or at 2 with end stops.
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        if (endStop && t->Start < b && b <= t->End) {
            Row = r, Byte = t->Start;
            return true;
        }
        if (!endStop && t->Start < b && !t->Blank) {
            Row = r, Byte = t->Start;
            return true;
        }
    }
    if (r == 0)
        Row = 0, Byte = 0;
    else
        Row = r - 1, Byte = RowLength(r - 1);
    return true;
}

// --- Selection ---

bool TTextEditor::SelectionInactive() const
{
    // State 0 is no selection and 1 only an anchor from StartSelection. State 2 is a selection and
    // 3 a search hit; only these two hold a range.
    return !HandleAllocated() || (FSelection.State != 2 && FSelection.State != 3);
}

void TTextEditor::SetSelection(const TEditorSelection& Value)
{
    const TEditorSelection old = FSelection;
    FSelection = Value;
    // A hit shown as a caret paints no cells, so it needs no repainting of the text.
    const bool drawn = Value.State == 2 || (Value.State == 3 && FHitStyle == hsDraw);
    const bool wasDrawn = old.State == 2 || (old.State == 3 && FHitStyle == hsDraw);
    // Only ranges painted the same way can be compared edge by edge. Otherwise all rows of both
    // ranges are repainted.
    if (drawn && wasDrawn && old.BoxMode == Value.BoxMode && old.State == Value.State)
        RepaintSelectionChange(old, Value);
    else if (drawn || wasDrawn)
        RepaintSelectionRows(std::min(old.StartRow, Value.StartRow), std::max(old.EndRow, Value.EndRow));
    if (Value.State >= 2)
        DoSelectionChange(true);
    else if (old.State >= 2)
        DoSelectionChange(false);
}

void TTextEditor::ClearSelection()
{
    // Without a window the state still ends: the text operations rely on it.
    if (FSelection.State == 0)
        return;
    const TEditorSelection old = FSelection;
    const bool hitCaret = old.State == 3 && FHitStyle == hsCaret;
    // BoxMode is left alone, so the mode outlives the selection.
    FSelection.State = 0;
    FSelection.HitLength = 0;
    FHitCaretWidth = 0;
    FKeepColumnSet = false;
    if (old.State < 2)
        return;
    // FHitCaretWidth and the state are already reset here, so the caret gets its usual shape back.
    if (hitCaret)
        UpdateCaret();
    RepaintSelectionRows(old.StartRow - 1, old.EndRow);
    if (HandleAllocated() && FLinesUpdates == 0)
        UpdateWindow(Handle());
    DoSelectionChange(false);
}

void TTextEditor::StartSelection()
{
    ClearSelection();
    if (FRows->Count() == 0)
        return;
    FSelection.State = 1;
    FSelection.AnchorRow = FCaretRow;
    // A caret past the row's end anchors at the last byte's end. Only a box keeps the column
    // beyond it.
    FSelection.AnchorByte = std::min(ByteOfColumn(FCaretRow, FCaretColumn), RowLength(FCaretRow));
    FSelection.AnchorColumn = FSelection.BoxMode ? FCaretColumn : std::min(FCaretColumn, RowEndColumn(FCaretRow));
    // Nothing selected yet: an empty range at the anchor, from which the first extension
    // repaints what it takes in.
    FSelection.StartRow = FSelection.EndRow = FSelection.PrevStartRow = FSelection.PrevEndRow = FCaretRow;
    FSelection.StartColumn = FSelection.EndColumn = FSelection.AnchorColumn;
    FSelection.PrevStartColumn = FSelection.PrevEndColumn = FSelection.AnchorColumn;
    FSelection.StartByte = FSelection.AnchorByte;
    // EndByte is the last byte taken, not the one after it, so one less than the start means
    // empty.
    FSelection.EndByte = FSelection.AnchorByte - 1;
}

void TTextEditor::ExtendSelection()
{
    // SetSelLength sets HitLength between StartSelection and this call to ask for a hit. Without
    // it, or with hsSelect, an ordinary selection results.
    if (FSelection.State == 1)
        FSelection.State = FSelection.HitLength > 0 && FHitStyle != hsSelect ? 3 : 2;
    if (FSelection.State >= 2)
        UpdateSelection();
}

void TTextEditor::UpdateSelection()
{
    if (FSelection.State < 2)
        return;
    TEditorSelection s = FSelection;
    s.PrevStartRow = FSelection.StartRow;
    s.PrevEndRow = FSelection.EndRow;
    s.PrevStartColumn = FSelection.StartColumn;
    s.PrevEndColumn = FSelection.EndColumn;
    const int caretByte = std::min(ByteOfColumn(FCaretRow, FCaretColumn), RowLength(FCaretRow));
    // Row and byte are compared together, so the caret may lie on either side. With the anchor at
    // row 2, byte 5 and the caret at row 1, byte 9, the range starts at the caret and ends at row
    // 2, byte 4.
    const bool anchorFirst = std::make_pair(s.AnchorRow, s.AnchorByte) <= std::make_pair(FCaretRow, caretByte);
    s.StartRow = anchorFirst ? s.AnchorRow : FCaretRow;
    s.EndRow = anchorFirst ? FCaretRow : s.AnchorRow;
    s.StartByte = anchorFirst ? s.AnchorByte : caretByte;
    s.EndByte = (anchorFirst ? caretByte : s.AnchorByte) - 1;
    if (s.BoxMode) {
        // A box takes its edges from the columns alone: its left edge may come from the lower
        // corner. EndColumn is just past the box.
        s.StartColumn = std::min(s.AnchorColumn, FCaretColumn);
        s.EndColumn = std::max(s.AnchorColumn, FCaretColumn);
    } else {
        s.StartColumn = std::min(ColumnOfByte(s.StartRow, s.StartByte), RowEndColumn(s.StartRow));
        s.EndColumn = std::min(ColumnOfByte(s.EndRow, s.EndByte + 1), RowEndColumn(s.EndRow));
    }
    SetSelection(s);
}

void TTextEditor::RepaintSelectionChange(const TEditorSelection& Old, const TEditorSelection& New)
{
    if (!HandleAllocated() || FRowHeight <= 0 || FLinesUpdates > 0)
        return;
    // Only what differs: the span between the old and new place of each end (stream), or the
    // strips between the old and new edges and the rows that came or went (box).
    if (!New.BoxMode) {
        // An end that moved within its row repaints only the cells passed over; one that changed
        // rows repaints all rows between.
        auto span = [this](int Row1, int Col1, int Row2, int Col2) {
            if (Row1 == Row2)
                RepaintSelectionCells(Row1, std::min(Col1, Col2), std::max(Col1, Col2));
            else
                RepaintSelectionRows(std::min(Row1, Row2), std::max(Row1, Row2));
        };
        span(Old.StartRow, Old.StartColumn, New.StartRow, New.StartColumn);
        span(Old.EndRow, Old.EndColumn, New.EndRow, New.EndColumn);
        return;
    }
    const int first = std::min(Old.StartRow, New.StartRow), last = std::max(Old.EndRow, New.EndRow);
    for (int row = first; row <= last; ++row) {
        const bool inOld = row >= Old.StartRow && row <= Old.EndRow;
        const bool inNew = row >= New.StartRow && row <= New.EndRow;
        if (inOld && inNew) {
            // On shared rows only the moved edges differ: widening columns 4 to 10 into 4 to 12
            // repaints columns 10 to 12.
            RepaintSelectionCells(row, std::min(Old.StartColumn, New.StartColumn), std::max(Old.StartColumn, New.StartColumn));
            RepaintSelectionCells(row, std::min(Old.EndColumn, New.EndColumn), std::max(Old.EndColumn, New.EndColumn));
        } else if (inOld) {
            RepaintSelectionCells(row, Old.StartColumn, Old.EndColumn);
        } else if (inNew) {
            RepaintSelectionCells(row, New.StartColumn, New.EndColumn);
        }
    }
}

void TTextEditor::RepaintSelectionCells(int Row, int FromCol, int ToCol)
{
    if (FromCol >= ToCol || Row < FTopRow || Row > FTopRow + VisibleRowCount())
        return;
    const int x = FOperations->TextLeft() - FTopCol * FColWidth;
    RECT r;
    // Scrolled sideways, the first column can lie left of the text area. The left edge is clamped
    // so the margin is not repainted.
    r.left = std::max(FOperations->TextLeft(), x + FromCol * FColWidth);
    r.right = x + ToCol * FColWidth;
    r.top = FOperations->TextTop() + (Row - FTopRow) * FRowHeight;
    r.bottom = r.top + FRowHeight;
    if (r.right > r.left)
        InvalidateRect(Handle(), &r, FALSE);
}

void TTextEditor::RepaintSelectionRows(int FirstRow, int LastRow)
{
    if (!HandleAllocated() || FRowHeight <= 0 || FLinesUpdates > 0)
        return;
    const int first = std::max(FirstRow, FTopRow);
    const int last = std::min(LastRow, FTopRow + VisibleRowCount());
    if (first > last)
        return;
    RECT r = ClientRect();
    r.left = FOperations->TextLeft();
    r.top = FOperations->TextTop() + (first - FTopRow) * FRowHeight;
    r.bottom = FOperations->TextTop() + (last - FTopRow + 1) * FRowHeight;
    InvalidateRect(Handle(), &r, FALSE);
}

void TTextEditor::SetBoxMode(bool Value)
{
    // A mouse drag keeps the mode it began with.
    if (FMouseDrag || FSelection.BoxMode == Value)
        return;
    FSelection.BoxMode = Value;
    if (FSelection.State >= 2) {
        if (Value)
            RestoreDefaultCursor();
        // A stream anchor was cut to the row's end, so the box column is taken again from the
        // anchor byte.
        FSelection.AnchorColumn = ColumnOfByte(FSelection.AnchorRow, FSelection.AnchorByte);
        // BoxMode has already changed, so SetSelection will see equal modes and repaint only moved
        // edges. The whole rows must be invalidated here.
        RepaintSelectionRows(FSelection.StartRow, FSelection.EndRow);
        UpdateSelection();
    }
    DoSelectionModeChange();
}

// Start and End give a range with End exclusive. They are equal when the row has nothing in the
// box, and both are -1 for a row outside the buffer, so callers test for End greater than Start.
void TTextEditor::BoxBytes(int Row, int& Start, int& End) const
{
    // A character belongs to the box when its first column lies inside, as the box cut has it.
    Start = End = -1;
    if (Row < 0 || Row >= FRows->Count())
        return;
    std::string_view text = FRows->Text(Row);
    const int tab = std::max(1, FCaret->TabSpaceCount());
    int col = 0;
    for (size_t i = 0; i < text.size();) {
        const int len = CharLengthAt(text, i);
        // A TAB runs to the next stop: with stops every 8 columns, one on column 3 is 5 wide. For
        // "a", TAB, "bc" with stops every 4 and a box over columns 2 to 5, the TAB begins on
        // column 1 and is left out, so only "b" is taken, bytes 2 to 3.
        const int width = text[i] == '\t' ? tab - col % tab : len;
        if (col >= FSelection.StartColumn && col < FSelection.EndColumn) {
            if (Start < 0)
                Start = static_cast<int>(i);
            End = static_cast<int>(i) + len;
        }
        if (col >= FSelection.EndColumn)
            break;
        col += width;
        i += len;
    }
    if (Start < 0)
        Start = End = 0;
}

std::string TTextEditor::BoxRowText(int Row) const
{
    int start, end;
    BoxBytes(Row, start, end);
    return end > start ? std::string(FRows->Text(Row).substr(start, end - start)) : std::string();
}

int TTextEditor::SelLength() const
{
    const TEditorSelection& s = FSelection;
    if (s.State < 2)
        return 0;
    if (s.BoxMode) {
        // The last row also counts its line end, just as SelText writes it.
        int n = 0;
        for (int r = s.StartRow; r <= s.EndRow; ++r)
            n += static_cast<int>(BoxRowText(r).size()) + 2;
        return n;
    }
    if (s.StartRow == s.EndRow)
        return std::max(s.EndByte - s.StartByte + 1, 0);
    // From byte 3 of a 10-byte row with a line end, 7 + 2 = 9 bytes; ending on byte 4 of the next
    // row adds 5, giving 14.
    int n = RowLength(s.StartRow) - s.StartByte + (FOperations->RowKind(s.StartRow) == rkLineEnd ? 2 : 0);
    for (int r = s.StartRow + 1; r < s.EndRow; ++r)
        n += RowLength(r) + (FOperations->RowKind(r) == rkLineEnd ? 2 : 0);
    return n + s.EndByte + 1;
}

int TTextEditor::SelStart() const
{
    const bool selected = FSelection.State >= 2;
    const int row = selected ? FSelection.StartRow : FCaretRow;
    // Without a selection this is the caret's place, cut to the row's text when the caret stands
    // beyond it.
    const int byte = selected ? FSelection.StartByte : std::min(ByteOfColumn(FCaretRow, FCaretColumn), RowLength(FCaretRow));
    int n = 0;
    for (int r = 0; r < row && r < FRows->Count(); ++r)
        n += RowLength(r) + (FRows->RowKind(r) == rkLineEnd ? 2 : 0);
    return n + byte;
}

void TTextEditor::SetSelStart(int Value)
{
    ClearSelection();
    if (Value <= 0)
        SetCaret(0, 0);
    else
        SetCaretByte(0, Value);
}

void TTextEditor::SetSelLength(int Bytes)
{
    if (FRows->Count() == 0)
        return;
    if (Bytes <= 0) {
        // A length of 0 or less drops the selection and leaves the caret where it began.
        if (FSelection.State >= 2) {
            const int row = FSelection.StartRow, byte = FSelection.StartByte;
            ClearSelection();
            SetCaret(row, ColumnOfByte(row, byte));
        } else {
            ClearSelection();
        }
        return;
    }
    FSelection.BoxMode = false;
    StartSelection();
    // It must be set after StartSelection, which may clear it, and before ExtendSelection, which
    // reads it to choose between a hit and a selection.
    FSelection.HitLength = FHitStyle == hsSelect ? 0 : Bytes;
    const int startRow = FCaretRow, startCol = FCaretColumn;
    int endRow = FCaretRow, endByte = ByteOfColumn(FCaretRow, FCaretColumn) + Bytes;
    // Moving to the far end is only a step on the way, so the view must not follow it yet.
    ++FCaretBatch;
    SetCaretByte(endRow, endByte);
    --FCaretBatch;
    ExtendSelection();
    // The caret stops at its column limit on a row longer than that; the selection is counted
    // in bytes and reaches its end all the same, a character it ends in taken whole as the
    // caret would take it.
    RowByteOf(endRow, endByte);
    endByte = std::min(endByte, RowLength(endRow));
    if (FSelection.State >= 2 && FSelection.EndRow == endRow && FSelection.EndByte + 1 < endByte) {
        std::string_view text = FRows->Text(endRow);
        int end = FSelection.EndByte + 1;
        // Whole characters are added, so a length ending between the bytes of a double-byte
        // character takes both.
        while (end < endByte)
            end += CharLengthAt(text, static_cast<size_t>(end));
        TEditorSelection s = FSelection;
        s.EndByte = end - 1;
        s.EndColumn = std::min(ColumnOfByte(endRow, end), RowEndColumn(endRow));
        SetSelection(s);
    }
    if (FHitStyle == hsCaret) {
        // The caret stands on the hit's start, as wide as the hit on its row.
        const int endCol = FSelection.EndRow == startRow ? FSelection.EndColumn : RowEndColumn(startRow);
        FHitCaretWidth = std::max((endCol - startCol) * FColWidth, 2);
        ++FCaretBatch;
        SetCaret(startRow, startCol);
        --FCaretBatch;
    }
    if (FCaretBatch == 0)
        UpdateCaret();
}

void TTextEditor::HitToSelection()
{
    if (FSelection.State != 3)
        return;
    if (FHitStyle == hsCaret) {
        // The wide caret is given up before the caret moves to the hit's end, where an ordinary
        // selection has it.
        FHitCaretWidth = 0;
        SetCaret(FSelection.EndRow, ColumnOfByte(FSelection.EndRow, FSelection.EndByte + 1));
    }
    TEditorSelection s = FSelection;
    s.State = 2;
    s.HitLength = 0;
    SetSelection(s);
}

std::string TTextEditor::SelText() const
{
    const TEditorSelection& s = FSelection;
    std::string text;
    if (s.State < 2)
        return text;
    if (s.BoxMode) {
        for (int r = s.StartRow; r <= s.EndRow; ++r)
            text += BoxRowText(r) + "\r\n";
        return text;
    }
    // EndRow can be the empty row after a final line break, which has no text to read. The break
    // itself is still added by the row before it.
    for (int r = s.StartRow; r <= s.EndRow && r < FRows->Count(); ++r) {
        std::string_view row = FRows->Text(r);
        const size_t from = r == s.StartRow ? std::min<size_t>(s.StartByte, row.size()) : 0;
        const size_t to = r == s.EndRow ? std::clamp<size_t>(s.EndByte + 1, from, row.size()) : row.size();
        text.append(row, from, to - from);
        // Wrapped rows are joined without a break, so the result does not depend on the wrapping.
        if (r < s.EndRow && FRows->RowKind(r) == rkLineEnd)
            text += "\r\n";
    }
    return text;
}

void TTextEditor::GetSelStrings(TStrings* List) const
{
    List->Clear();
    const TEditorSelection& s = FSelection;
    if (s.State < 2)
        return;
    if (s.BoxMode) {
        for (int r = s.StartRow; r <= s.EndRow; ++r)
            List->Add(BoxRowText(r));
        return;
    }
    const std::string text = SelText();
    size_t at = 0;
    for (size_t br; (br = text.find("\r\n", at)) != std::string::npos; at = br + 2)
        List->Add(text.substr(at, br - at));
    // The rest is added even when empty, so a text ending in a line break gives an empty last
    // string.
    List->Add(text.substr(at));
}

void TTextEditor::SelectAll()
{
    // SetSelLength counts from the caret, so the caret goes to the start first.
    SetSelStart(0);
    SetSelLength(static_cast<int>(FOperations->TextLength()));
}

bool TTextEditor::FindText(const std::string& Pattern, int Options)
{
    return ::FindText(*FRows, *this, Pattern, Options);
}

bool TTextEditor::PosInSelection(int Row, int Col) const
{
    const TEditorSelection& s = FSelection;
    if (s.State < 2 || Row < s.StartRow || Row > s.EndRow)
        return false;
    if (s.BoxMode) {
        int start, end;
        BoxBytes(Row, start, end);
        if (end <= start)
            return false;
        // The test uses the characters really taken, not the box edges, so the empty space past a
        // short row does not count as selected.
        return Col >= ColumnOfByte(Row, start) && Col < ColumnOfByte(Row, end);
    }
    // The start column is inside and the end column is not. Rows between the two ends count at any
    // column.
    return !(Row == s.StartRow && Col < s.StartColumn) && !(Row == s.EndRow && Col >= s.EndColumn);
}

bool TTextEditor::CanDragSelection() const
{
    return !FReadOnly && FSelection.State == 2 && !FSelection.BoxMode && FCaret->SelMove();
}

// --- Clipboard ---

UINT TTextEditor::BoxClipboardFormat()
{
    // Registering a name gives the same number in every program of the session, so it is asked for
    // once and kept.
    static const UINT format = RegisterClipboardFormatA("TTextEditor Box Type");
    return format;
}

UINT TTextEditor::MSDevColumnFormat()
{
    static const UINT format = RegisterClipboardFormatA("MSDEVColumnSelect");
    return format;
}

bool TTextEditor::HasBoxClipboard()
{
    return Clipboard()->HasFormat(BoxClipboardFormat()) || Clipboard()->HasFormat(MSDevColumnFormat());
}

void TTextEditor::CopyToClipboard()
{
    if (FSelection.State < 2)
        return;
    const std::string text = SelText();
    if (!FSelection.BoxMode) {
        Clipboard()->SetAsText(text);
        return;
    }
    TClipboardScope scope(Clipboard());
    Clipboard()->SetAsText(text);
    // The box format holds the same text with a closing zero. PasteFromClipboard only checks that
    // it is present and reads the plain text.
    Clipboard()->SetFormatBytes(BoxClipboardFormat(), text + '\0');
}

void TTextEditor::PasteFromClipboard()
{
    if (FReadOnly || !Clipboard()->HasFormat(CF_TEXT))
        return;
    const std::string text = Clipboard()->AsText();
    // Either format marks a column block, so one copied by another program under the second name
    // is pasted as a box too.
    if (HasBoxClipboard())
        FOperations->PasteBox(text);
    else
        SetSelText(text);
}

void TTextEditor::Cut()
{
    CopyToClipboard();
    DeleteSelection();
}

