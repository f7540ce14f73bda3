#include "compare/DiffEditor.h"

#include "framework/Clipbrd.h"
#include "framework/Forms.h"
#include "framework/SysUtils.h"

#include <shellapi.h>

namespace {

const TColor kFocusedGutterColor = 0xAAEEEE;
const TColor kGutterColor = 0xD0D0D0;
const TColor kGutterDarkLine = 0x808080;
const TColor kGutterLightLine = 0xC0C0C0;
const TColor kUnfocusedSelectionColor = 0xC0C0C0;
const int kEndOfLine = 65535;

bool IsAsciiWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// 0 single byte, 1 lead byte, 2 trail byte, for every byte of a line.
std::vector<char> ByteKinds(const std::string& Line)
{
    std::vector<char> kind(Line.size(), 0);
    for (size_t i = 0; i < Line.size(); i += CharLengthAt(Line, i))
        if (CharLengthAt(Line, i) == 2) {
            kind[i] = 1;
            kind[i + 1] = 2;
        }
    return kind;
}

// Holds a TLines update open for a scope.
struct UpdateScope
{
    explicit UpdateScope(TStrings* s) : strings(s) { strings->BeginUpdate(); }
    ~UpdateScope() { strings->EndUpdate(); }
    TStrings* strings;
};

} // namespace

int DecimalDigits(int N)
{
    int digits = 1;
    while (N > 9) {
        N /= 10;
        ++digits;
    }
    return digits;
}

bool IsInsideDoubleByte(const std::string& Line, int X)
{
    if (X <= 0 || X >= static_cast<int>(Line.size()))
        return false;
    return ByteType(Line, X + 1) == mbTrailByte;
}

// ---- TUndo ---------------------------------------------------------------------------------

void TUndo::Add(TEntry Entry)
{
    if (FCurrent < Count())
        FEntries.erase(FEntries.begin() + FCurrent, FEntries.end());
    if (Count() < Capacity) {
        FEntries.push_back(std::move(Entry));
    } else {
        // Full: the oldest entry moves to the end and is overwritten.
        std::rotate(FEntries.begin(), FEntries.begin() + 1, FEntries.end());
        FEntries.back() = std::move(Entry);
    }
    FCurrent = Count();
}

// ---- TLines --------------------------------------------------------------------------------

TLines::TLines(TDiffEdit* AEditor) : FEditor(AEditor) {}

TLines::~TLines()
{
    SetOnChange(nullptr);
    SetOnChanging(nullptr);
    for (int i = 0; i < Count(); ++i)
        delete GetObject(i);
}

TDiffLineObj* TLines::GetLineObj(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError("TLines.GeTDiffLineObj() - index out of bounds.");
    return static_cast<TDiffLineObj*>(GetObject(Index));
}

void TLines::ShiftOffsets(int From, int Delta)
{
    if (Delta == 0)
        return;
    for (int i = From; i < Count(); ++i)
        static_cast<TDiffLineObj*>(GetObject(i))->Offset += Delta;
}

void TLines::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    auto* obj = new TDiffLineObj;
    if (Index > 0) {
        const TDiffLineObj* before = GetLineObj(Index - 1);
        obj->Offset = before->Offset + before->Length + 2;
    }
    obj->Length = static_cast<int>(S.size());
    obj->Modified = true;
    obj->Color = FEditor ? FEditor->Color() : clWindow;
    if (FEditor)
        FEditor->LineLengthSeen(obj->Length);
    FModified = true;
    FDeferChanged = true;
    try {
        TStringList::InsertItem(Index, S, obj);
    } catch (...) {
        FDeferChanged = false;
        FChangePending = false;
        delete obj;
        throw;
    }
    ShiftOffsets(Index + 1, obj->Length + 2);
    FDeferChanged = false;
    if (FChangePending) {
        FChangePending = false;
        Changed();
    }
}

void TLines::Put(int Index, const std::string& S)
{
    if (Index < 0 || Index >= Count()) {
        TStringList::Put(Index, S); // raises the list's index error
        return;
    }
    TDiffLineObj* obj = GetLineObj(Index);
    FDeferChanged = true;
    try {
        TStringList::Put(Index, S);
    } catch (...) {
        FDeferChanged = false;
        FChangePending = false;
        throw;
    }
    int length = static_cast<int>(S.size());
    int delta = length - obj->Length;
    obj->Length = length;
    obj->Modified = true;
    FModified = true;
    if (FEditor)
        FEditor->LineLengthSeen(length);
    ShiftOffsets(Index + 1, delta);
    FDeferChanged = false;
    if (FChangePending) {
        FChangePending = false;
        Changed();
    }
}

void TLines::PutObject(int Index, TObject* AObject)
{
    throw EStringListError("TLines.PutObject - invalid method");
}

void TLines::Delete(int Index)
{
    TObject* obj = GetObject(Index); // raises the list's index error
    int length = static_cast<TDiffLineObj*>(obj)->Length;
    FDeferChanged = true;
    try {
        TStringList::Delete(Index);
    } catch (...) {
        FDeferChanged = false;
        FChangePending = false;
        throw;
    }
    delete obj;
    ShiftOffsets(Index, -(length + 2));
    FModified = true;
    FDeferChanged = false;
    if (FChangePending) {
        FChangePending = false;
        Changed();
    }
}

void TLines::Clear()
{
    if (FEditor)
        FEditor->LinesCleared();
    std::vector<TObject*> objects;
    objects.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        objects.push_back(GetObject(i));
    TStringList::Clear();
    for (TObject* obj : objects)
        delete obj;
}

int TLines::Add(const std::string& S)
{
    int index = Count();
    Insert(index, S);
    return index;
}

int TLines::AddObject(const std::string& S, TObject* AObject)
{
    throw EStringListError("TLines.AddObject - invalid method");
}

void TLines::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    throw EStringListError("TLines.InsertObject - invalid method");
}

void TLines::AddStrings(TStrings* Strings)
{
    UpdateScope update(this);
    std::vector<std::string> items;
    items.reserve(Strings->Count());
    for (int i = 0; i < Strings->Count(); ++i)
        items.push_back(Strings->Strings(i));
    for (const std::string& s : items)
        Insert(Count(), s);
}

void TLines::Assign(TPersistent* Source)
{
    if (FEditor)
        FEditor->FUndo.Clear();
    if (auto* lines = dynamic_cast<TLines*>(Source)) {
        if (lines != this) {
            UpdateScope update(this);
            Clear();
            AddStrings(lines);
            for (int i = 0; i < Count(); ++i) {
                TDiffLineObj* to = GetLineObj(i);
                const TDiffLineObj* from = lines->GetLineObj(i);
                to->Color = from->Color;
                to->Number = from->Number;
            }
        }
    } else {
        TStringList::Assign(Source);
    }
    SetAllModified(false);
}

void TLines::SetAllModified(bool Flag)
{
    if (Flag == FModified)
        return;
    FModified = Flag;
    for (int i = 0; i < Count(); ++i)
        GetLineObj(i)->Modified = Flag;
    if (FEditor)
        FEditor->Invalidate();
}

void TLines::SetUpdateState(bool Updating)
{
    FUpdating = Updating;
    if (!Updating)
        EditorChanged();
    TStringList::SetUpdateState(Updating);
}

void TLines::Changed()
{
    if (FDeferChanged) {
        FChangePending = true;
        return;
    }
    if (!FUpdating)
        EditorChanged();
    TStringList::Changed();
}

void TLines::EditorChanged()
{
    if (FEditor)
        FEditor->LinesChanged();
}

// ---- TDiffEdit: set-up -----------------------------------------------------------------------

TDiffEdit::TDiffEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    FLines = new TLines(this);
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque);
    SetDoubleBuffered(true);
    SetBounds(0, 0, 200, 80);
    SetParentFont(false);
    SetParentColor(false);
    TCustomControl::SetColor(clWindow);
    SetTabStop(true);
    SetCursor(crIBeam);
    Font()->SetName("Courier New");
    Font()->SetPitch(fpFixed);
    Font()->SetSize(10);
    UpdateMetrics();
}

TDiffEdit::~TDiffEdit()
{
    Destroying();
    DestroyHandle();
    delete FLines;
    FLines = nullptr;
}

void TDiffEdit::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDiffEdit::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (FOnDropFiles)
        DragAcceptFiles(FHandle, TRUE);
    if (FAutoLineNum)
        FGutterWidth = AutoGutterWidth();
    UpdatePageSize();
    UpdateScrollBars();
}

void TDiffEdit::DestroyWnd()
{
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
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    FCharWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    FLineHeight = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
    Canvas()->Font()->Assign(Font());
    Canvas()->SetCharAdvance(FCharWidth);
}

void TDiffEdit::FontChanged()
{
    UpdateMetrics();
    UpdatePageSize();
    if (FAutoLineNum)
        FGutterWidth = AutoGutterWidth();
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

int TDiffEdit::AutoGutterWidth() const
{
    return (DecimalDigits(FLines->Count()) + 1) * FCharWidth;
}

void TDiffEdit::SetAutoLineNum(bool Value)
{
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
    UpdatePageSize();
    UpdateCaret();
    Invalidate();
}

void TDiffEdit::SetTabCount(int Value)
{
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
    FTopLine = 0;
    FLeftCol = 0;
    FCaretPt = POINT{0, 0};
    FAnchor = 0;
    FCaretOffset = 0;
}

void TDiffEdit::LineLengthSeen(int Length)
{
    if (Length > FLongestLine)
        FLongestLine = Length;
}

void TDiffEdit::LinesChanged()
{
    UpdateScrollBars();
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
    int x = std::max(0, std::min(obj->Length, Offset - obj->Offset));
    return POINT{x, y};
}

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
    if (line == count)
        return POINT{kEndOfLine, count - 1};
    int column = std::max(0, (X - FGutterWidth - LeftMargin) / FCharWidth + FLeftCol);
    std::string text = FLines->Strings(line);
    if (text.find('\t') != std::string::npos) {
        int display = 0, i = 0;
        int length = static_cast<int>(text.size());
        while (i < length && display < column) {
            display += text[i] == '\t' ? FTabCount : 1;
            ++i;
        }
        column = i;
    }
    return POINT{std::min(column, static_cast<int>(text.size())), line};
}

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
    FDesiredCol = Pos.x;
    FCaretPt = Pos;
    UpdateCaret();
    if (Collapse)
        FAnchor = FCaretOffset;
    CaretPtChanged();
    SelectionChanged();
}

void TDiffEdit::GotoPos(POINT Pos)
{
    SetCaret(Pos, true);
    ScrollCaretIntoView();
}

void TDiffEdit::SetSelStart(int Value)
{
    FAnchor = Value;
    SetCaret(PosFromOffset(Value), false);
    Invalidate();
}

void TDiffEdit::SetSelLength(int Value)
{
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
        FCaretPt.y = std::max(0, std::min(static_cast<int>(FCaretPt.y), count - 1));
        line = FLines->Strings(FCaretPt.y);
        FCaretPt.x = std::max(0, std::min(static_cast<int>(FCaretPt.x), static_cast<int>(line.size())));
    }
    int column = DisplayColumn(line, FCaretPt.x);
    FCaretOffset = OffsetFromPos(FCaretPt);
    if (!FCaretCreated || !HandleAllocated())
        return;
    if (FCaretPt.y < FTopLine || column < FLeftCol) {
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
    if (FTopLine >= count)
        return;
    canvas->Brush()->SetColor(FTopLine == 0 ? Color() : LineBackground(FLines->GetLineObj(FTopLine - 1)));
    canvas->FillRect(RECT{FGutterWidth + LeftMargin, 0, client.right, TopMargin});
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
    for (char c : line)
        if (c == '\t')
            text.append(FTabCount, ' ');
        else
            text.push_back(c);

    RECT row{FGutterWidth + LeftMargin, top, client.right, top + FLineHeight};
    int origin = row.left - FCharWidth * FLeftCol;
    TColor background = LineBackground(obj);
    canvas->Font()->SetColor(Font()->Color());
    canvas->Brush()->SetColor(background);
    canvas->TextRect(row, origin, top, text);

    int selStart = SelStart(), selEnd = SelStart() + SelLength();
    int lineEnd = obj->Offset + obj->Length;
    if (selStart == selEnd || selStart >= lineEnd + 2 || selEnd <= obj->Offset)
        return;
    int s = std::min(obj->Length, std::max(0, selStart - obj->Offset));
    int e = std::min(obj->Length, selEnd - obj->Offset);
    s = DisplayColumn(line, s);
    e = DisplayColumn(line, e);
    s = std::max(0, s - FLeftCol);
    int w = std::max(0, e - FLeftCol - s);
    RECT selected = row;
    selected.left = std::min(row.right, row.left + FCharWidth * s);
    canvas->Font()->SetColor(clHighlightText);
    canvas->Brush()->SetColor(HasFocus ? clHighlight : kUnfocusedSelectionColor);
    canvas->TextRect(selected, origin, top, text);
    if (selEnd <= lineEnd) {
        RECT after = row;
        after.left = std::min(row.right, selected.left + FCharWidth * w);
        canvas->Font()->SetColor(Font()->Color());
        canvas->Brush()->SetColor(background);
        canvas->TextRect(after, origin, top, text);
    }
}

// ---- TDiffEdit: mouse, keys and focus -------------------------------------------------------

void TDiffEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (ComponentState() & csDesigning)
        return;
    if (!Focused() && CanFocus()) {
        SetFocus();
        TCustomForm* form = GetParentForm(this);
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
                    int at = std::min(static_cast<int>(pos.x), length - 1);
                    if (kind[at] == 0 && IsAsciiWordByte(line[at])) {
                        int start = at, end = at + 1;
                        while (start > 0 && kind[start - 1] == 0 && IsAsciiWordByte(line[start - 1]))
                            --start;
                        while (end < length && kind[end] == 0 && IsAsciiWordByte(line[end]))
                            ++end;
                        SetCaret(POINT{end, pos.y}, false);
                        FAnchor = OffsetFromPos(POINT{start, pos.y});
                        SelectionChanged();
                    }
                }
            }
        } else {
            POINT clamped = pos;
            if (FLines->Count() > 0)
                clamped.x = std::min(static_cast<int>(clamped.x), FLines->GetLineObj(clamped.y)->Length);
            int offset = OffsetFromPos(clamped);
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
        int before = FCaretOffset;
        SetCaret(pos, false);
        if (FMouseMode == mmDragging)
            FCaretOffset = before;
    }
    Invalidate();
}

void TDiffEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (FMouseMode == mmDragging) {
        SetMouseCapture(false);
        DropSelection();
    }
    FMouseMode = mmNone;
    SetCursor(crIBeam);
}

void TDiffEdit::KeyPress(char& Key)
{
    TCustomControl::KeyPress(Key);
    if (Key != 0)
        ProcessChar(Key);
}

void TDiffEdit::DoEnter()
{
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
    Message.Result = DLGC_WANTARROWS | (FWantTabs ? DLGC_WANTTAB : 0);
}

void TDiffEdit::WMDropFiles(TMessage& Message)
{
    auto drop = reinterpret_cast<HDROP>(Message.WParam);
    DefaultHandler(Message);
    if (FOnDropFiles) {
        char name[MAX_PATH + 1] = {};
        DragQueryFileA(drop, 0, name, sizeof(name));
        bool handled = false;
        FOnDropFiles(this, name, handled);
        Message.Result = handled ? 1 : 0;
    }
    DragFinish(drop);
}

void TDiffEdit::WndProc(TMessage& Message)
{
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

// ---- TDiffEdit: keyboard navigation ------------------------------------------------------------

void TDiffEdit::FinishMove(bool Extend)
{
    UpdateCaret();
    if (!Extend)
        FAnchor = FCaretOffset;
    CaretPtChanged();
    SelectionChanged();
}

void TDiffEdit::MoveVertical(int Line, bool Extend)
{
    FCaretPt.y = Line;
    FCaretPt.x = std::max(FDesiredCol, static_cast<int>(FCaretPt.x));
    int count = FLines->Count();
    if (count > 0) {
        int y = std::max(0, std::min(Line, count - 1));
        if (IsInsideDoubleByte(FLines->Strings(y), FCaretPt.x))
            ++FCaretPt.x;
    }
    FinishMove(Extend);
}

void TDiffEdit::MoveHorizontal(int X, bool Wrap, bool RightVariant, bool Extend)
{
    int count = FLines->Count();
    if (Wrap && count > 0) {
        int y = FCaretPt.y;
        int length = FLines->GetLineObj(y)->Length;
        if (X < 0 && y > 0) {
            FCaretPt.y = y - 1;
            FCaretPt.x = FLines->GetLineObj(y - 1)->Length;
        } else if (RightVariant && X > length && FCaretPt.x >= length && y < count - 1) {
            FCaretPt.y = y + 1;
            FCaretPt.x = 0;
        } else {
            FCaretPt.x = X;
            if (IsInsideDoubleByte(FLines->Strings(y), X))
                FCaretPt.x = RightVariant ? X + 1 : X - 1;
        }
    } else {
        FCaretPt.x = X;
    }
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

void TDiffEdit::WordRight(bool Extend)
{
    int count = FLines->Count();
    if (count == 0)
        return;
    std::string line = FLines->Strings(FCaretPt.y);
    int length = static_cast<int>(line.size());
    int x = std::min(static_cast<int>(FCaretPt.x), length);
    if (x >= length) {
        if (FCaretPt.y >= count - 1)
            return;
        ++FCaretPt.y;
        FCaretPt.x = 0;
    } else {
        std::vector<char> kind = ByteKinds(line);
        while (x < length && kind[x] == 0 && static_cast<BYTE>(line[x]) > 32)
            ++x;
        while (x < length && kind[x] == 0 && static_cast<BYTE>(line[x]) <= 32)
            ++x;
        FCaretPt.x = x;
    }
    UpdateCaret();
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

void TDiffEdit::WordLeft(bool Extend)
{
    if (FLines->Count() == 0)
        return;
    std::string line = FLines->Strings(FCaretPt.y);
    int length = static_cast<int>(line.size());
    int x = std::min(static_cast<int>(FCaretPt.x), length);
    std::vector<char> kind = ByteKinds(line);
    while (x > 0 && kind[x - 1] == 0 && static_cast<BYTE>(line[x - 1]) < 33)
        --x;
    if (x != 0) {
        while (x > 0 && kind[x - 1] == 0 && static_cast<BYTE>(line[x - 1]) > 32)
            --x;
        FCaretPt.x = x;
    } else if (FCaretPt.y > 0) {
        --FCaretPt.y;
        FCaretPt.x = FLines->GetLineObj(FCaretPt.y)->Length;
    } else {
        FCaretPt.x = 0;
    }
    UpdateCaret();
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

void TDiffEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Shift & ssAlt)
        return;
    bool hadSelection = SelLength() > 0;
    bool ctrl = (Shift & ssCtrl) != 0;
    bool extend = (Shift & ssShift) != 0;
    switch (Key) {
    case VK_PRIOR: MoveVertical(FCaretPt.y - FVisibleLines, extend); break;
    case VK_NEXT: MoveVertical(FCaretPt.y + FVisibleLines, extend); break;
    case VK_HOME:
        if (ctrl)
            FCaretPt.y = 0;
        MoveHorizontal(0, false, false, extend);
        break;
    case VK_END:
        if (ctrl)
            FCaretPt.y = FLines->Count();
        MoveHorizontal(kEndOfLine, false, true, extend);
        break;
    case VK_LEFT:
        if (ctrl)
            WordLeft(extend);
        else
            MoveHorizontal(FCaretPt.x - 1, true, false, extend);
        break;
    case VK_RIGHT:
        if (ctrl)
            WordRight(extend);
        else
            MoveHorizontal(FCaretPt.x + 1, true, true, extend);
        break;
    case VK_UP: MoveVertical(FCaretPt.y - 1, extend); break;
    case VK_DOWN: MoveVertical(FCaretPt.y + 1, extend); break;
    case VK_DELETE:
        if (!ctrl)
            ProcessChar(7);
        break;
    default: return;
    }
    ScrollCaretIntoView();
    if (hadSelection || extend)
        Invalidate();
}

// ---- TDiffEdit: editing ----------------------------------------------------------------------

TUndo::TEntry TDiffEdit::NewUndoEntry(int Kind, const std::string& Text, int Bytes) const
{
    TUndo::TEntry entry;
    entry.Kind = Kind;
    entry.Text = Text;
    entry.Bytes = Bytes;
    entry.Caret = FCaretPt;
    entry.CaretOffset = FCaretOffset;
    entry.SelStart = SelStart();
    entry.SelLength = SelLength();
    return entry;
}

void TDiffEdit::EnsureLine()
{
    if (FLines->Count() == 0) {
        FLines->Add("");
        FCaretPt = POINT{0, 0};
    }
}

void TDiffEdit::FinishEdit()
{
    FDesiredCol = FCaretPt.x;
    UpdateCaret();
    FAnchor = FCaretOffset;
    ScrollCaretIntoView();
    CaretPtChanged();
}

void TDiffEdit::ProcessChar(char Ch)
{
    auto c = static_cast<unsigned char>(Ch);
    if (FReadOnly)
        return;
    if (!(c == 7 || c == 8 || c == 9 || c == 13 || c >= 32))
        return;
    if (FLines->Count() == 0) {
        if (c == 7 || c == 8)
            return;
        EnsureLine();
        if (c == 13) {
            FinishEdit();
            return;
        }
    }
    UpdateCaret(); // the caret's line and column are valid from here on
    int y = FCaretPt.y, x = FCaretPt.x;

    if (c == 7 || c == 8) {
        if (SelLength() > 0) {
            DeleteSelection();
            FinishEdit();
            return;
        }
        std::string line = FLines->Strings(y);
        int length = static_cast<int>(line.size());
        TUndo::TEntry entry;
        if (c == 7) {
            if (x >= length) {
                if (y >= FLines->Count() - 1)
                    return; // end of the last line
                entry = NewUndoEntry(1, "\r", 1);
                if (length == 0) {
                    FLines->Delete(y);
                } else {
                    std::string next = FLines->Strings(y + 1);
                    UpdateScope update(FLines);
                    if (!next.empty())
                        FLines->SetStrings(y, line + next);
                    FLines->Delete(y + 1);
                }
            } else {
                int bytes = IsInsideDoubleByte(line, x) ? 1 : CharLengthAt(line, x);
                entry = NewUndoEntry(1, line.substr(x, bytes), bytes);
                FLines->SetStrings(y, line.erase(x, bytes));
            }
        } else {
            if (x > 0) {
                int bytes = IsInsideDoubleByte(line, x - 1) ? 2 : 1;
                entry = NewUndoEntry(1, line.substr(x - bytes, bytes), bytes);
                FLines->SetStrings(y, line.erase(x - bytes, bytes));
                FCaretPt.x = x - bytes;
            } else if (y > 0) {
                entry = NewUndoEntry(1, "\r", 1);
                std::string previous = FLines->Strings(y - 1);
                if (previous.empty()) {
                    FLines->Delete(y - 1);
                    FCaretPt.y = y - 1;
                } else {
                    UpdateScope update(FLines);
                    if (!line.empty())
                        FLines->SetStrings(y - 1, previous + line);
                    FLines->Delete(y);
                    FCaretPt = POINT{static_cast<LONG>(previous.size()), y - 1};
                }
            } else {
                return; // Backspace at the very start
            }
        }
        FinishEdit();
        FUndo.Add(std::move(entry));
        return;
    }

    TUndo::TEntry entry = NewUndoEntry(0, std::string(1, Ch), 1);
    if (SelLength() > 0) {
        DeleteSelection();
        if (FLines->Count() == 0) {
            EnsureLine();
            if (c == 13) {
                FinishEdit();
                return;
            }
        }
        UpdateCaret();
        y = FCaretPt.y;
        x = FCaretPt.x;
    }
    std::string line = FLines->Strings(y);
    if (c == 13) {
        int length = static_cast<int>(line.size());
        if (x == 0) {
            FLines->Insert(y, "");
        } else if (x >= length) {
            FLines->Insert(y + 1, "");
        } else {
            UpdateScope update(FLines);
            FLines->SetStrings(y, line.substr(0, x));
            FLines->Insert(y + 1, line.substr(x));
        }
        FCaretPt = POINT{0, y + 1};
    } else {
        line.insert(static_cast<size_t>(x), 1, Ch);
        FLines->SetStrings(y, line);
        FCaretPt.x = x + 1;
    }
    FinishEdit();
    FUndo.Add(std::move(entry));
}

std::string TDiffEdit::SelText() const
{
    if (SelLength() == 0 || FLines->Count() == 0)
        return std::string();
    POINT s = PosFromOffset(SelStart());
    POINT e = PosFromOffset(SelStart() + SelLength());
    if (s.y == e.y)
        return FLines->Strings(s.y).substr(s.x, e.x - s.x);
    std::string text = FLines->Strings(s.y).substr(s.x);
    for (int i = s.y + 1; i < e.y; ++i)
        text += "\r\n" + FLines->Strings(i);
    text += "\r\n" + FLines->Strings(e.y).substr(0, e.x);
    return text;
}

void TDiffEdit::DeleteSelection()
{
    if (SelLength() == 0 || FReadOnly || FLines->Count() == 0)
        return;
    POINT s = PosFromOffset(SelStart());
    POINT e = PosFromOffset(SelStart() + SelLength());
    TUndo::TEntry entry = NewUndoEntry(2, SelText(), 1);
    int last = FLines->Count() - 1;
    if (s.x == 0 && s.y == 0 && e.y == last && e.x == FLines->GetLineObj(last)->Length) {
        FLines->Clear();
        FUndo.Add(std::move(entry));
        return;
    }
    {
        UpdateScope update(FLines);
        std::string head = FLines->Strings(s.y).substr(0, s.x);
        std::string tail = FLines->Strings(e.y).substr(e.x);
        if (s.x > 0) {
            FLines->SetStrings(s.y, head);
            for (int i = e.y; i > s.y; --i)
                FLines->Delete(i);
            FLines->SetStrings(s.y, head + tail);
        } else {
            for (int i = e.y - 1; i >= s.y; --i)
                FLines->Delete(i);
            if (e.x > 0)
                FLines->SetStrings(s.y, tail);
        }
    }
    SetCaret(s, true);
    FUndo.Add(std::move(entry));
}

void TDiffEdit::InsertText(const std::string& Text)
{
    if (FReadOnly)
        return;
    DeleteSelection();
    if (Text.empty())
        return;
    TUndo::TEntry entry = NewUndoEntry(3, Text, 1);
    EnsureLine();
    UpdateCaret();

    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\r' || c == '\n') {
            pieces.push_back(piece);
            piece.clear();
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            piece.push_back(c);
        }
    }
    bool endsWithBreak = Text.back() == '\r' || Text.back() == '\n';
    if (!endsWithBreak)
        pieces.push_back(piece);

    int y = FCaretPt.y, x = FCaretPt.x;
    std::string line = FLines->Strings(y);
    std::string head = line.substr(0, x), tail = line.substr(x);
    POINT caret{x, y};
    {
        UpdateScope update(FLines);
        if (x > 0) {
            if (endsWithBreak)
                pieces.emplace_back();
            FLines->SetStrings(y, head + pieces[0]);
            for (size_t i = 1; i < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            int lastLine = y + static_cast<int>(pieces.size()) - 1;
            std::string lastText = FLines->Strings(lastLine);
            caret = POINT{static_cast<LONG>(lastText.size()), lastLine};
            FLines->SetStrings(lastLine, lastText + tail);
        } else if (endsWithBreak) {
            for (size_t i = 0; i < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            caret = POINT{0, y + static_cast<int>(pieces.size())};
        } else {
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            int at = y + static_cast<int>(pieces.size()) - 1;
            FLines->SetStrings(at, pieces.back() + FLines->Strings(at));
            caret = POINT{static_cast<LONG>(pieces.back().size()), at};
        }
    }
    SetCaret(caret, true);
    FUndo.Add(std::move(entry));
    ScrollCaretIntoView();
}

void TDiffEdit::Cut()
{
    std::string text = SelText();
    if (text.empty())
        return;
    Clipboard()->SetAsText(text);
    DeleteSelection();
    SelectionChanged();
}

void TDiffEdit::Copy()
{
    std::string text = SelText();
    if (text.empty())
        return;
    Clipboard()->SetAsText(text);
    SetCaret(FCaretPt, true);
    Invalidate();
}

void TDiffEdit::Paste()
{
    TClipboardScope scope(Clipboard());
    InsertText(Clipboard()->AsText());
    SelectionChanged();
}

void TDiffEdit::DropSelection()
{
    // While dragging, CaretPt shows the drop point and the caret offset keeps its old value.
    int e = OffsetFromPos(FCaretPt);
    int start = SelStart(), end = SelStart() + SelLength();
    if (FReadOnly || (e >= start && e <= end)) {
        // Nothing moves: the caret goes back to where the drag left it.
        FCaretPt = PosFromOffset(FCaretOffset);
        UpdateCaret();
        CaretPtChanged();
        Invalidate();
        return;
    }
    std::string text = SelText();
    POINT caret = FCaretPt;
    DeleteSelection();
    if (FAnchor < e) {
        e -= static_cast<int>(text.size());
        FCaretPt = PosFromOffset(e);
    } else {
        FCaretPt = caret;
    }
    FAnchor = e;
    FCaretOffset = e;
    InsertText(text);
    FAnchor = e;
    Invalidate();
    CaretPtChanged();
    SelectionChanged();
}
