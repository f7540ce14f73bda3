/*
 * Draws a scrolling fixed-pitch text pane and handles its mouse, focus, scroll and drop messages.
 * Column and row sums divide by FCharWidth and FLineHeight, so UpdateMetrics has to run before
 * them and again after a font change. FCaretPt leads and UpdateCaret derives FCaretOffset from it;
 * the selection is the span between that offset and FAnchor, in either direction. Scrolling goes
 * through SetTopLine or SetLeftCol into Scrolled, which brings the scroll bars, the caret, the
 * owner and the picture into step. TLines holds the text and reports its changes back through the
 * observer methods.
 */
#include "compare/DiffEditor.h"

#include "framework/Forms.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <shellapi.h>

namespace {

const TColor kFocusedGutterColor = 0xAAEEEE;
const TColor kGutterColor = 0xD0D0D0;
const TColor kGutterDarkLine = 0x808080;
const TColor kGutterLightLine = 0xC0C0C0;
const TColor kUnfocusedSelectionColor = 0xC0C0C0;

// Plain ranges, so neither the locale nor the sign of char matters: bytes above 127 and the
// underscore end a word. A trail byte can have a letter's value, so callers test the byte's kind
// first.
bool IsAsciiWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// Divides until one digit is left: 1234 goes to 123, 12 and 1, which gives 4. Zero and negative
// numbers skip the loop and give 1.
int DecimalDigits(int N)
{
    int digits = 1;
    while (N > 9) {
        N /= 10;
        ++digits;
    }
    return digits;
}

// ---- TDiffEdit: set-up -----------------------------------------------------------------------

TDiffEdit::TDiffEdit(TComponent* AOwner) : TCustomControl(AOwner), FLines(std::make_unique<TLines>(static_cast<TLinesObserver*>(this)))
{
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque);
    SetDoubleBuffered(true);
    SetBounds(0, 0, 200, 80);
    SetParentFont(false);
    SetParentColor(false);
    // The qualified call sets the colour without the pass over the lines that this class's own
    // SetColor makes.
    TCustomControl::SetColor(clWindow);
    SetTabStop(true);
    SetCursor(crIBeam);
    Font()->SetName("Courier New");
    Font()->SetPitch(fpFixed);
    Font()->SetSize(10);
    UpdateMetrics();
}

// The window is destroyed while the object is still a TDiffEdit, so virtual calls made on the way
// reach the overrides here and FLines is still there for them. In the base destructor neither
// would hold.
TDiffEdit::~TDiffEdit()
{
    Destroying();
    DestroyHandle();
    FLines.reset();
}

void TDiffEdit::CreateParams(TCreateParams& Params)
{
    // The base fills Params first; the pane then only adds its own style bits to what it finds.
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDiffEdit::CreateWnd()
{
    TCustomControl::CreateWnd();
    // File dropping is registered per window handle, so a handler set before the window existed,
    // or kept while the window is made anew, is registered here.
    if (FOnDropFiles)
        DragAcceptFiles(FHandle, TRUE);
    // The width is assigned directly, before UpdatePageSize, which needs it to count the visible
    // columns. SetGutterWidth would repeat the work of the next two steps.
    if (FAutoLineNum)
        FGutterWidth = AutoGutterWidth();
    UpdatePageSize();
    UpdateScrollBars();
}

void TDiffEdit::DestroyWnd()
{
    // Both steps need the live handle, so they come before the base destroys the window.
    if (FHandle) {
        if (FOnDropFiles)
            DragAcceptFiles(FHandle, FALSE);
        DestroyCaretNow();
    }
    TCustomControl::DestroyWnd();
}

void TDiffEdit::SetOnDropFiles(TDropFilesEvent Value)
{
    FOnDropFiles = std::move(Value);
    if (HandleAllocated())
        DragAcceptFiles(FHandle, FOnDropFiles ? TRUE : FALSE);
}

void TDiffEdit::UpdateMetrics()
{
    TEXTMETRICA tm{};
    {
        // The font's handle is made on first use and may fail: the screen's DC is held by an
        // owner so that it goes back also then.
        TWindowDC dc;
        // Declared after dc and therefore destroyed before it, while the DC is still held.
        TSelectObject font(dc.Get(), Font()->Handle());
        GetTextMetricsA(dc.Get(), &tm);
    }
    // Both sizes are divisors throughout this code. If the metrics cannot be read, tm stays zero
    // and the lower bound of 1 prevents a division by zero.
    FCharWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    FLineHeight = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
    // The canvas gets the same font and cell width that the column sums use; otherwise the drawn
    // text would drift away from the caret and the selection.
    Canvas()->Font()->Assign(Font());
    Canvas()->SetCharAdvance(FCharWidth);
}

void TDiffEdit::FontChanged()
{
    // The new metrics come first, since the page size and the gutter width are computed from them.
    UpdateMetrics();
    UpdatePageSize();
    if (FAutoLineNum)
        FGutterWidth = AutoGutterWidth();
    // The caret's height is fixed when it is created, so a new line height needs a new caret.
    if (FCaretCreated) {
        DestroyCaretNow();
        CreateCaretNow();
    }
    UpdateScrollBars();
    Invalidate();
}

// ---- TDiffEdit: properties ---------------------------------------------------------------------

void TDiffEdit::SetColor(TColor Value)
{
    TColor old = Color();
    if (Value == old)
        return;
    // Lines that carry the old background follow the new one, while lines in another colour keep
    // theirs. The old colour must be read before the base stores the new one, or no line could be
    // matched.
    for (int i = 0; i < FLines->Count(); ++i) {
        TDiffLineObj* obj = FLines->GetLineObj(i);
        if (obj->Color == old)
            obj->Color = Value;
    }
    TCustomControl::SetColor(Value);
}

void TDiffEdit::SetModifiedLineColor(TColor Value)
{
    if (Value != FModifiedLineColor) {
        FModifiedLineColor = Value;
        Invalidate();
    }
}

// One character wider than the highest line number: 1234 lines at 8 pixels a character give (4 +
// 1) * 8 = 40 pixels.
int TDiffEdit::AutoGutterWidth() const
{
    return (DecimalDigits(FLines->Count()) + 1) * FCharWidth;
}

void TDiffEdit::SetAutoLineNum(bool Value)
{
    // Switching the numbers off leaves the gutter at its present width.
    FAutoLineNum = Value;
    if (Value && AutoGutterWidth() != FGutterWidth)
        SetGutterWidth(AutoGutterWidth());
}

void TDiffEdit::SetGutterWidth(int Value)
{
    Value = std::max(0, Value);
    if (Value == FGutterWidth)
        return;
    FGutterWidth = Value;
    // The text begins to the right of the gutter, so its width changes both the number of visible
    // columns and the caret's place on screen.
    UpdatePageSize();
    UpdateCaret();
    Invalidate();
}

void TDiffEdit::SetTabCount(int Value)
{
    // At least 1, so that a tab still takes a column on screen.
    Value = std::max(1, Value);
    if (Value != FTabCount) {
        FTabCount = Value;
        UpdateCaret();
        Invalidate();
    }
}

// ---- TDiffEdit: what TLines reports ------------------------------------------------------------

void TDiffEdit::LinesCleared()
{
    FLongestLine = MinLongestLine;
    if (FAutoLineNum)
        FGutterWidth = 20;
    // Scroll position, caret and anchor all go back to zero, because the lines they referred to
    // are gone. Only fields are set here: no event is raised and nothing is repainted.
    FTopLine = 0;
    FLeftCol = 0;
    FCaretPt = POINT{0, 0};
    FAnchor = 0;
    FCaretOffset = 0;
}

// The value only grows here; shortening the longest line does not bring it down. LinesCleared sets
// it back to MinLongestLine.
void TDiffEdit::LineLengthSeen(int Length)
{
    if (Length > FLongestLine)
        FLongestLine = Length;
}

void TDiffEdit::LinesChanged()
{
    UpdateScrollBars();
    // SetGutterWidth returns early when the width is unchanged, so the repaint is asked for
    // separately below.
    if (FAutoLineNum)
        SetGutterWidth(AutoGutterWidth());
    Invalidate();
}

// ---- TDiffEdit: positions ---------------------------------------------------------------------

POINT TDiffEdit::PosFromOffset(int Offset) const
{
    int count = FLines->Count();
    if (count == 0)
        return POINT{0, 0};
    int low = 0, high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (Offset - FLines->GetLineObj(middle)->Offset < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    int y = std::max(0, low - 1);
    const TDiffLineObj* obj = FLines->GetLineObj(y);
    // An offset inside the line break is pulled back to the line's end: in the same example x is
    // min(2, 3 - 0) = 2. Offsets before the text or past its end stop at its first or last
    // position.
    int x = std::max(0, std::min(obj->Length, Offset - obj->Offset));
    return POINT{x, y};
}

// Pos.y must name an existing line; only an empty text is caught here. Pos.x is not limited, so a
// caller holding EndOfLine has to clamp it first.
int TDiffEdit::OffsetFromPos(POINT Pos) const
{
    if (FLines->Count() == 0)
        return 0;
    return FLines->GetLineObj(Pos.y)->Offset + Pos.x;
}

POINT TDiffEdit::PointToPos(int X, int Y) const
{
    int count = FLines->Count();
    if (count == 0)
        return POINT{0, 0};
    int line = std::min(count, std::max(0, (Y - TopMargin) / FLineHeight + FTopLine));
    // A point below the text means the end of the last line. EndOfLine is a marker here, not a
    // real column, and UpdateCaret later cuts it to the line's length.
    if (line == count)
        return POINT{EndOfLine, count - 1};
    int column = std::max(0, (X - FGutterWidth - LeftMargin) / FCharWidth + FLeftCol);
    std::string text = FLines->Strings(line);
    if (text.find('\t') != std::string::npos) {
        int display = 0, i = 0;
        int length = static_cast<int>(text.size());
        // Turns the display column into a byte index by adding up widths. With "a", a tab and "b"
        // at a tab width of 4, column 3 passes "a" (1) and the tab (5) and stops at index 2, so a
        // click within a tab lands after it.
        while (i < length && display < column) {
            display += text[i] == '\t' ? FTabCount : 1;
            ++i;
        }
        column = i;
    }
    return POINT{std::min(column, static_cast<int>(text.size())), line};
}

// The reverse of the walk in PointToPos: each tab before X adds FTabCount - 1 columns. A tab has a
// fixed width and does not align to tab stops. For "a", a tab and "b", byte 2 with a tab width of
// 4 is column 2 + 1 * 3 = 5.
int TDiffEdit::DisplayColumn(const std::string& Line, int X) const
{
    int end = std::min(X, static_cast<int>(Line.size()));
    int tabs = static_cast<int>(std::count(Line.begin(), Line.begin() + std::max(0, end), '\t'));
    return X + tabs * (FTabCount - 1);
}

void TDiffEdit::SetCaret(POINT Pos, bool Collapse)
{
    // The caret never stands between the two bytes of a character; the line is walked from
    // its start, since a trail byte can have a lead-byte value.
    if (Pos.y >= 0 && Pos.y < FLines->Count() && IsInsideDoubleByte(FLines->Strings(Pos.y), Pos.x))
        ++Pos.x;
    // The wanted column is kept as it was asked for, before UpdateCaret cuts FCaretPt to the
    // line's length.
    FDesiredCol = Pos.x;
    FCaretPt = Pos;
    // UpdateCaret must come before the anchor is set, because it computes the FCaretOffset that
    // the anchor copies. The two notifications come last, when caret and selection agree.
    UpdateCaret();
    if (Collapse)
        FAnchor = FCaretOffset;
    CaretPtChanged();
    SelectionChanged();
}

void TDiffEdit::GotoPos(POINT Pos)
{
    // SetCaret goes first, since it brings the position into the text and the scrolling works from
    // the result.
    SetCaret(Pos, true);
    ScrollCaretIntoView();
}

void TDiffEdit::SetSelStart(int Value)
{
    // The anchor is set before SetCaret, which reports the selection and so needs both ends.
    FAnchor = Value;
    SetCaret(PosFromOffset(Value), false);
    Invalidate();
}

void TDiffEdit::SetSelLength(int Value)
{
    // SelStart depends on the caret, so the start is saved in the anchor before the caret moves to
    // the other end.
    FAnchor = SelStart();
    SetCaret(PosFromOffset(FAnchor + Value), false);
    Invalidate();
}

void TDiffEdit::UpdateCaret()
{
    int count = FLines->Count();
    std::string line;
    if (count == 0) {
        FCaretPt = POINT{0, 0};
    } else {
        // The line is limited before its text is fetched, and the column is then limited by that
        // text. Callers can therefore pass positions that deletions or EndOfLine have put out of
        // range.
        FCaretPt.y = std::max(0, std::min(static_cast<int>(FCaretPt.y), count - 1));
        line = FLines->Strings(FCaretPt.y);
        FCaretPt.x = std::max(0, std::min(static_cast<int>(FCaretPt.x), static_cast<int>(line.size())));
    }
    int column = DisplayColumn(line, FCaretPt.x);
    FCaretOffset = OffsetFromPos(FCaretPt);
    // The position and the offset above are valid even without a window or focus; only the system
    // caret's part is skipped.
    if (!FCaretCreated || !HandleAllocated())
        return;
    if (FCaretPt.y < FTopLine || column < FLeftCol) {
        // HideCaret calls add up and each needs its own ShowCaret. FCaretShown keeps them paired,
        // so that one ShowCaret is enough to bring the caret back.
        if (FCaretShown) {
            HideCaret(FHandle);
            FCaretShown = false;
        }
        return;
    }
    SetCaretPos(FGutterWidth + LeftMargin + (column - FLeftCol) * FCharWidth,
                FLineHeight * (FCaretPt.y - FTopLine) + TopMargin + 1);
    if (!FCaretShown) {
        ShowCaret(FHandle);
        FCaretShown = true;
    }
}

void TDiffEdit::CreateCaretNow()
{
    if (!HandleAllocated())
        return;
    // A new system caret starts hidden, hence FCaretShown is false until UpdateCaret places and
    // shows it.
    CreateCaret(FHandle, nullptr, 2, std::max(1, FLineHeight - 2));
    FCaretCreated = true;
    FCaretShown = false;
    UpdateCaret();
}

void TDiffEdit::DestroyCaretNow()
{
    if (FCaretCreated) {
        DestroyCaret();
        FCaretCreated = false;
        FCaretShown = false;
    }
}

void TDiffEdit::SelectionChanged()
{
    int start = SelStart(), length = SelLength();
    // Moving a caret without a selection changes the start but is not reported: from 5 with length
    // 0 to 6 with length 0 raises no event. Going from length 3 to 0 does. The last values are
    // stored before the handler is called, so a handler that moves the caret is compared with the
    // present state.
    if ((start != FLastSelStart || length != FLastSelLength) && !(length == 0 && FLastSelLength == 0)) {
        FLastSelStart = start;
        FLastSelLength = length;
        if (FOnSelectionChange)
            FOnSelectionChange(this);
        return;
    }
    FLastSelStart = start;
    FLastSelLength = length;
}

void TDiffEdit::CaretPtChanged()
{
    if (FCaretPt.x == FLastCaret.x && FCaretPt.y == FLastCaret.y)
        return;
    FLastCaret = FCaretPt;
    if (FOnCaretPtChange)
        FOnCaretPtChange(this);
}

// ---- TDiffEdit: scrolling ---------------------------------------------------------------------

void TDiffEdit::UpdatePageSize()
{
    RECT client = ClientRect();
    int oldLines = FVisibleLines, oldColumns = FVisibleCols;
    bool scrolled = false;
    FVisibleLines = (client.bottom - TopMargin) / FLineHeight - 1;
    if (FTopLine > 0 && FVisibleLines > oldLines && FLines->Count() < FTopLine + FVisibleLines) {
        FTopLine = std::max(0, FLines->Count() - FVisibleLines);
        scrolled = true;
    }
    FVisibleCols = (client.right - FGutterWidth - LeftMargin) / FCharWidth - 1;
    if (FLeftCol > 0 && FVisibleCols > oldColumns && FLongestLine < FLeftCol + FVisibleCols) {
        FLeftCol = std::max(0, FLongestLine - FVisibleCols);
        scrolled = true;
    }
    if (scrolled)
        Scrolled();
}

void TDiffEdit::Resize()
{
    UpdatePageSize();
    UpdateScrollBars();
    TCustomControl::Resize();
}

void TDiffEdit::UpdateScrollBars()
{
    FScrollShift = 0;
    int n = FLines->Count();
    while (n > 32766) {
        n /= 2;
        ++FScrollShift;
    }
    if (!HandleAllocated())
        return;
    RECT client = ClientRect();
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = n;
    info.nPage = static_cast<UINT>((client.bottom / FLineHeight) >> FScrollShift);
    info.nPos = FTopLine >> FScrollShift;
    SetScrollInfo(FHandle, SB_VERT, &info, TRUE);
    info.nMax = FLongestLine + 2;
    info.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.right - FGutterWidth) / FCharWidth));
    info.nPos = FLeftCol;
    SetScrollInfo(FHandle, SB_HORZ, &info, TRUE);
}

int TDiffEdit::VertLimit() const
{
    return std::max(0, FLines->Count() - FVisibleLines + 1);
}

int TDiffEdit::HorzLimit()
{
    RECT client = ClientRect();
    return std::max(0, FLongestLine - static_cast<int>(client.right - FGutterWidth) / FCharWidth + 3);
}

void TDiffEdit::Scrolled()
{
    UpdateScrollBars();
    UpdateCaret();
    if (FOnScroll)
        FOnScroll(this);
    Invalidate();
}

void TDiffEdit::SetTopLine(int Value)
{
    // The comparison also ends an echo: if two panes scroll each other from OnScroll, the second
    // call finds the value already set and stops.
    if (Value != FTopLine) {
        FTopLine = Value;
        Scrolled();
    }
}

void TDiffEdit::SetLeftCol(int Value)
{
    if (Value != FLeftCol) {
        FLeftCol = Value;
        Scrolled();
    }
}

void TDiffEdit::WMVScroll(TMessage& Message)
{
    Message.Result = 0;
    FVisibleLines = (ClientHeight() - TopMargin) / FLineHeight;
    int top = FTopLine;
    switch (LOWORD(Message.WParam)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= FVisibleLines; break;
    case SB_PAGEDOWN: top += FVisibleLines; break;
    // The thumb is followed while it is dragged, and the shift undoes the scaling of
    // UpdateScrollBars. SB_THUMBPOSITION and SB_ENDSCROLL fall to the default, because the view is
    // already in place by then.
    case SB_THUMBTRACK: top = static_cast<int>(HIWORD(Message.WParam)) << FScrollShift; break;
    default: return;
    }
    SetTopLine(std::max(0, std::min(top, VertLimit())));
}

void TDiffEdit::WMHScroll(TMessage& Message)
{
    Message.Result = 0;
    int page = (ClientWidth() - FGutterWidth) / FCharWidth;
    int left = FLeftCol;
    switch (LOWORD(Message.WParam)) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= page; break;
    case SB_PAGERIGHT: left += page; break;
    case SB_THUMBTRACK: left = HIWORD(Message.WParam); break;
    default: return;
    }
    SetLeftCol(std::max(0, std::min(left, HorzLimit())));
}

void TDiffEdit::ScrollToLine(int Line)
{
    if (Line == FTopLine)
        return;
    // Set exactly: going through the (shifted) thumb position would round a follower pane's
    // top line and let two coupled panes drift apart in long texts.
    FVisibleLines = (ClientHeight() - TopMargin) / FLineHeight;
    SetTopLine(std::max(0, std::min(Line, VertLimit())));
}

void TDiffEdit::ScrollToColumn(int Column)
{
    int limit = HorzLimit();
    SetLeftCol(std::max(0, std::min(Column, limit)));
}

void TDiffEdit::ScrollCaretIntoView()
{
    int x = FCaretPt.x, y = FCaretPt.y;
    if (x < FLeftCol)
        SetLeftCol(std::max(0, x));
    else if (x > FLeftCol + FVisibleCols)
        SetLeftCol(std::max(0, x - FVisibleCols));
    if (y < FTopLine)
        SetTopLine(std::max(0, y));
    else if (y > FTopLine + FVisibleLines)
        SetTopLine(std::max(0, y - FVisibleLines));
}

// ---- TDiffEdit: painting -------------------------------------------------------------------

TColor TDiffEdit::LineBackground(const TDiffLineObj* Obj) const
{
    return Obj->Modified ? FModifiedLineColor : Obj->Color;
}

void TDiffEdit::Paint()
{
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    bool focused = Focused();
    TColor gutterColor = focused ? kFocusedGutterColor : kGutterColor;

    canvas->Brush()->SetColor(Color());
    canvas->FillRect(RECT{FGutterWidth, 0, client.right, client.bottom});
    if (FGutterWidth > 0) {
        canvas->Brush()->SetColor(gutterColor);
        canvas->FillRect(RECT{0, 0, FGutterWidth, client.bottom});
        canvas->Pen()->SetColor(kGutterDarkLine);
        canvas->MoveTo(FGutterWidth - 1, 0);
        canvas->LineTo(FGutterWidth - 1, client.bottom);
        canvas->Pen()->SetColor(kGutterLightLine);
        canvas->MoveTo(FGutterWidth - 2, 0);
        canvas->LineTo(FGutterWidth - 2, client.bottom);
    }
    int count = FLines->Count();
    // Also covers an empty text, for which there is no line object to read.
    if (FTopLine >= count)
        return;
    // The strip above the first row takes the colour of the line just scrolled out, so a coloured
    // block appears to go on past the edge.
    canvas->Brush()->SetColor(FTopLine == 0 ? Color() : LineBackground(FLines->GetLineObj(FTopLine - 1)));
    canvas->FillRect(RECT{FGutterWidth + LeftMargin, 0, client.right, TopMargin});
    // FVisibleLines is included because UpdatePageSize stores one less than the rows that fit: 20
    // fitting rows give 19, and rows 0 to 19 are painted.
    for (int row = 0; row <= FVisibleLines && FTopLine + row < count; ++row)
        PaintRow(row, FTopLine + row, gutterColor, focused);
}

void TDiffEdit::PaintRow(int Row, int LineIndex, TColor GutterColor, bool HasFocus)
{
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    const TDiffLineObj* obj = FLines->GetLineObj(LineIndex);
    std::string line = FLines->Strings(LineIndex);
    int top = Row * FLineHeight + TopMargin;

    // Automatic numbers take precedence, and the owner's handler is called only without them. The
    // number ends 4 pixels before the gutter's edge, clear of the two vertical lines drawn there.
    if (FAutoLineNum) {
        std::string number = std::to_string(LineIndex + 1);
        canvas->Font()->SetColor(Font()->Color());
        canvas->Brush()->SetColor(GutterColor);
        canvas->TextOut(FGutterWidth - 4 - canvas->TextWidth(number), top, number);
    } else if (FOnPaintLeftMargin) {
        canvas->Font()->SetColor(Font()->Color());
        canvas->Brush()->SetColor(GutterColor);
        FOnPaintLeftMargin(this, canvas, RECT{0, top, FGutterWidth - 3, top + FLineHeight}, LineIndex + 1,
                           obj->Number);
    }

    std::string text;
    text.reserve(line.size());
    // Each tab becomes FTabCount spaces, the width that DisplayColumn and PointToPos reckon with;
    // all three must change together.
    for (char c : line)
        if (c == '\t')
            text.append(FTabCount, ' ');
        else
            text.push_back(c);

    RECT row{FGutterWidth + LeftMargin, top, client.right, top + FLineHeight};
    // The whole line is drawn from an origin that moves left as the view scrolls, and the
    // rectangle cuts off what lies outside. At FLeftCol 10 and 8 pixels a character the text
    // begins 80 pixels before the row.
    int origin = row.left - FCharWidth * FLeftCol;
    TColor background = LineBackground(obj);
    canvas->Font()->SetColor(Font()->Color());
    canvas->Brush()->SetColor(background);
    canvas->TextRect(row, origin, top, text);

    int selStart = SelStart(), selEnd = SelStart() + SelLength();
    int lineEnd = obj->Offset + obj->Length;
    // The 2 stands for the line break's two offsets, so a selection that touches only the break
    // still marks this line.
    if (selStart == selEnd || selStart >= lineEnd + 2 || selEnd <= obj->Offset)
        return;
    int s = std::min(obj->Length, std::max(0, selStart - obj->Offset));
    int e = std::min(obj->Length, selEnd - obj->Offset);
    s = DisplayColumn(line, s);
    e = DisplayColumn(line, e);
    // Columns now count from the left edge of the view. For a line at offset 100 without tabs,
    // selection 104 to 107 and FLeftCol 2, s goes from 4 to 2 and w is 7 - 2 - 2 = 3.
    s = std::max(0, s - FLeftCol);
    int w = std::max(0, e - FLeftCol - s);
    RECT selected = row;
    selected.left = std::min(row.right, row.left + FCharWidth * s);
    canvas->Font()->SetColor(clHighlightText);
    canvas->Brush()->SetColor(HasFocus ? clHighlight : kUnfocusedSelectionColor);
    // The same text is drawn again from the same origin in a narrower rectangle, so the characters
    // stay exactly in place under the highlight.
    canvas->TextRect(selected, origin, top, text);
    // The part after the selection is restored over the highlight. If the selection goes on past
    // the line's end this is skipped, and the highlight running to the right edge shows that the
    // break is selected too.
    if (selEnd <= lineEnd) {
        RECT after = row;
        after.left = std::min(row.right, selected.left + FCharWidth * w);
        canvas->Font()->SetColor(Font()->Color());
        canvas->Brush()->SetColor(background);
        canvas->TextRect(after, origin, top, text);
    }
}

// ---- TDiffEdit: mouse and focus -------------------------------------------------------

void TDiffEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (ComponentState() & csDesigning)
        return;
    if (!Focused() && CanFocus()) {
        SetFocus();
        TCustomForm* form = GetParentForm(this);
        // Focus may have ended up elsewhere, for instance through a focus handler; the pane then
        // lets go of the mouse.
        if (form && form->ActiveControl() != this)
            SetMouseCapture(false);
    }
    FMouseMode = mmSelecting;
    if (Button == mbLeft && X > FGutterWidth) {
        POINT pos = PointToPos(X, Y);
        if (Shift & ssDouble) {
            if (FLines->Count() > 0) {
                std::string line = FLines->Strings(pos.y);
                int length = static_cast<int>(line.size());
                if (length > 0) {
                    std::vector<char> kind = ByteKinds(line);
                    // A double click past the line's end counts as one on its last byte.
                    int at = std::min(static_cast<int>(pos.x), length - 1);
                    if (kind[at] == 0 && IsAsciiWordByte(line[at])) {
                        // Grows the word in both directions from the byte that was hit: in "foo
                        // bar" a hit at 5 gives start 4 and end 7.
                        int start = at, end = at + 1;
                        while (start > 0 && kind[start - 1] == 0 && IsAsciiWordByte(line[start - 1]))
                            --start;
                        while (end < length && kind[end] == 0 && IsAsciiWordByte(line[end]))
                            ++end;
                        SetCaret(POINT{end, pos.y}, false);
                        FAnchor = OffsetFromPos(POINT{start, pos.y});
                        // Reported again because SetCaret did so with the old anchor; only now are
                        // both ends of the word set.
                        SelectionChanged();
                    }
                }
            }
        } else {
            POINT clamped = pos;
            // Cuts EndOfLine to the real length, as otherwise the offset would point far beyond
            // the line.
            if (FLines->Count() > 0)
                clamped.x = std::min(static_cast<int>(clamped.x), FLines->GetLineObj(clamped.y)->Length);
            int offset = OffsetFromPos(clamped);
            // Both comparisons are strict, so a press on either edge of the selection places the
            // caret instead of starting a drag.
            if (SelLength() > 0 && offset > SelStart() && offset < SelStart() + SelLength()) {
                FMouseMode = mmDragging;
                SetCursor(crDrag);
                ::SetCursor(CursorHandle(crDrag));
                SetMouseCapture(true);
            } else {
                SetCaret(pos, true);
            }
        }
    }
    Invalidate();
}

void TDiffEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    // A read-only pane cannot take a drop, so the caret does not show one.
    if (FMouseMode == mmDragging && FReadOnly)
        return;
    if (FMouseMode == mmNone || X <= FGutterWidth || (Shift & (ssLeft | ssRight | ssMiddle)) != ssLeft)
        return;
    POINT pos = PointToPos(X, Y);
    if (pos.x != FCaretPt.x || pos.y != FCaretPt.y) {
        // During a drag FCaretPt moves to show the drop point, but FCaretOffset is put back,
        // because together with the anchor it still marks the text being dragged.
        int before = FCaretOffset;
        SetCaret(pos, false);
        if (FMouseMode == mmDragging)
            FCaretOffset = before;
    }
    Invalidate();
}

void TDiffEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The drag ends even when the drop fails.
    TScopeExit endDrag([this] {
        FMouseMode = mmNone;
        SetCursor(crIBeam);
    });
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (FMouseMode == mmDragging) {
        SetMouseCapture(false);
        DropSelection();
    }
}

void TDiffEdit::DoEnter()
{
    // Windows has one caret per message queue, so the pane owns it only while it has the focus.
    // The repaint is needed because gutter and selection colours depend on the focus.
    CreateCaretNow();
    Invalidate();
    TCustomControl::DoEnter();
}

void TDiffEdit::DoExit()
{
    DestroyCaretNow();
    Invalidate();
    TCustomControl::DoExit();
}

// ---- TDiffEdit: messages ---------------------------------------------------------------------

void TDiffEdit::WMGetDlgCode(TMessage& Message)
{
    // Without DLGC_WANTARROWS a dialog would use the arrow keys to move between controls. Tab goes
    // on changing the focus unless FWantTabs is set.
    Message.Result = DLGC_WANTARROWS | (FWantTabs ? DLGC_WANTTAB : 0);
}

void TDiffEdit::WMDropFiles(TMessage& Message)
{
    auto drop = reinterpret_cast<HDROP>(Message.WParam);
    // The drop's memory is ours to free, also when the handler fails.
    TScopeExit finish([drop] { DragFinish(drop); });
    DefaultHandler(Message);
    if (FOnDropFiles) {
        char name[MAX_PATH + 1] = {};
        // Index 0 asks for the first file; when several are dropped, the others are not passed on.
        DragQueryFileA(drop, 0, name, sizeof(name));
        bool handled = false;
        FOnDropFiles(this, name, handled);
        Message.Result = handled ? 1 : 0;
    }
}

void TDiffEdit::WndProc(TMessage& Message)
{
    // Once destruction has begun, messages go straight to the base, so none of the handlers here
    // runs on a pane that is being taken down.
    if (!IsDestroying()) {
        switch (Message.Msg) {
        case WM_VSCROLL: WMVScroll(Message); return;
        case WM_HSCROLL: WMHScroll(Message); return;
        case WM_GETDLGCODE: WMGetDlgCode(Message); return;
        case WM_DROPFILES: WMDropFiles(Message); return;
        case WM_CUT: Cut(); Message.Result = 0; return;
        case WM_COPY: Copy(); Message.Result = 0; return;
        case WM_PASTE: Paste(); Message.Result = 0; return;
        default: break;
        }
    }
    TCustomControl::WndProc(Message);
}
