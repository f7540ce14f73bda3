// The editor's layout and painting: rows coloured by the fountain, the selection, marks at row
// ends, the caret-row underline, the left bar, the image bar and the ruler.
// A row is drawn token by token through the active fountain's parser, in runs of one colour,
// with a font selected only where the style changes. A change of rows repaints the rows it
// touched and moves the pixels of the rows below with ScrollWindowEx.
#include "editor/control/EdEditor.h"

#include "editor/EditorFountain.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <algorithm>

namespace {

// A colour that may be unset.
TColor Or(TColor Color, TColor Fallback)
{
    return Color == clNone ? Fallback : Color;
}

COLORREF Ref(TColor Color)
{
    // ColorToRGB resolves system colours; the mask keeps the three colour bytes, as GDI reads a
    // set high byte as another kind of colour.
    return static_cast<COLORREF>(ColorToRGB(Color) & 0xFFFFFF);
}

void Fill(HDC DC, const RECT& R, TColor Color)
{
    // Callers may pass rectangles that clamping has turned empty or inside out.
    if (R.right <= R.left || R.bottom <= R.top)
        return;
    // The opaque rectangle of an empty text output fills without a brush. The DC's background
    // colour stays changed, so code that draws opaque text sets its own before.
    SetBkColor(DC, Ref(Color));
    ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &R, nullptr, 0, nullptr);
}

// A 1-pixel line from (X1, Y1) to (X2, Y2), both ends drawn.
void Line(HDC DC, int X1, int Y1, int X2, int Y2, TColor Color)
{
    TGdiObject pen(CreatePen(PS_SOLID, 1, Ref(Color)));
    // Declared after the pen, so it is destroyed first and the pen is out of the DC when it is
    // deleted.
    TSelectObject selected(DC, pen.Get());
    MoveToEx(DC, X1, Y1, nullptr);
    LineTo(DC, X2, Y2);
    // LineTo leaves out the end point, so that pixel is set by hand.
    SetPixel(DC, X2, Y2, Ref(Color));
}

// The built-in images are resources of the executable (EdEditorImages.rc): the row-mark digits
// "DD00" to "DD09" (8 x 11, transparent red), the marks "DM00" to "DM05" (11 x 11, transparent
// white) and the ruler's digit font "RULERDIGITS" (digit d at x = 5 d, 5 x 9, the 1 3 wide).
std::unique_ptr<TImageList> LoadImages(const char* Prefix, int Count, int Width, int Height, TColor Transparent)
{
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(Width, Height);
    for (int i = 0; i < Count; ++i) {
        TBitmap image;
        char name[8];
        snprintf(name, sizeof(name), "%s%02d", Prefix, i);
        // Loading stops at the first missing image, so the list may be shorter than Count; the
        // painting code checks the index against the list before it draws.
        if (!image.LoadFromResourceName(GetModuleHandleA(nullptr), name))
            break;
        list->Add(&image, Transparent);
    }
    return list;
}

TImageList* BuiltInDigits()
{
    // Loaded at the first use and kept until the program ends. The static owns the list, so
    // callers must not delete the pointer.
    static std::unique_ptr<TImageList> list = LoadImages("DD", 10, 8, 11, static_cast<TColor>(0x0000FF));
    return list.get();
}

TImageList* BuiltInMarks()
{
    static std::unique_ptr<TImageList> list = LoadImages("DM", 6, 11, 11, static_cast<TColor>(0xFFFFFF));
    return list.get();
}

int RulerDigitWidth(int Digit)
{
    return Digit == 1 ? 3 : 5;
}

// Saves a DC's state (its clip above all) and restores it at the end of the scope.
class TKeepDCState
{
public:
    explicit TKeepDCState(HDC DC) : FDC(DC), FState(SaveDC(DC)) {}
    // No copies: each one's destructor would restore the same saved state again.
    TKeepDCState(const TKeepDCState&) = delete;
    TKeepDCState& operator=(const TKeepDCState&) = delete;
    ~TKeepDCState() { RestoreDC(FDC, FState); }

private:
    HDC FDC;
    int FState;
};

// Keeps a DC's clip region for a scope: cheaper than SaveDC, whose restore selects the font
// again (under Wine that reads the X resources each time).
class TKeepClip
{
public:
    // GetClipRgn copies into an existing region and returns 1 only if the DC has a clip. The
    // initialisers therefore rely on FSaved being declared before FHad.
    explicit TKeepClip(HDC DC) : FDC(DC), FSaved(CreateRectRgn(0, 0, 0, 0)), FHad(GetClipRgn(DC, FSaved) == 1) {}
    TKeepClip(const TKeepClip&) = delete;
    TKeepClip& operator=(const TKeepClip&) = delete;
    ~TKeepClip()
    {
        // Without an earlier clip, null takes the clip away again. SelectClipRgn works on a copy,
        // so the region can be deleted right after. Colours, font and background mode changed in
        // the scope stay changed.
        SelectClipRgn(FDC, FHad ? FSaved : nullptr);
        DeleteObject(FSaved);
    }

private:
    HDC FDC;
    HRGN FSaved;
    bool FHad;
};

int Digits(int N)
{
    // 0 to 9 give 1, 10 gives 2 and 100 gives 3.
    int d = 1;
    for (; N >= 10; N /= 10)
        ++d;
    return d;
}

} // namespace

// --- Metrics ---

void TTextEditor::CreateWnd()
{
    // The window has to exist first, since the metrics need its DC. The ruler and the corner
    // bitmap come after the metrics because their sizes are computed from them.
    TCustomControl::CreateWnd();
    UpdateMetrics();
    UpdateScrollRanges();
    InitLeftbarEdge();
    InitRuler();
    InitBackground();
}

void TTextEditor::Resize()
{
    TCustomControl::Resize();
    // The whole window is painted again at a new size, not just the strip that was uncovered.
    if (HandleAllocated())
        Repaint();
}

void TTextEditor::FontChanged()
{
    TCustomControl::FontChanged();
    // Each styled copy follows the new font (a name cannot be cleared to mark it stale).
    for (int style = 0; style < 16; ++style) {
        // Done even without a window, so the fonts are right when one is created. The index is the
        // set of style bits; underline is left out of the font because DrawTextOut draws that line
        // itself.
        FStyledFonts[style].Assign(Font());
        FStyledFonts[style].SetStyle(static_cast<TFontStyles>(style & ~fsUnderline));
    }
    if (!HandleAllocated())
        return;
    // Metrics first: the scroll ranges, the ruler's ticks and the corner all depend on the new
    // column width and row height.
    UpdateMetrics();
    UpdateScrollRanges();
    InitRuler();
    InitBackground();
    Repaint();
    UpdateCaret();
}

void TTextEditor::UpdateMetrics()
{
    if (!HandleAllocated())
        return;
    TWindowDC dc(Handle());
    TSelectObject font(dc.Get(), Font()->Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    // The external leading is part of the character height, so the underline and the marks are
    // placed below it or measured with it.
    FCharHeight = tm.tmHeight + tm.tmExternalLeading;
    FColWidth = FMargin->Character() + tm.tmAveCharWidth;
    // With a line margin of 2, a character height of 16 and an underline margin of 1 a row is 19
    // pixels high.
    FRowHeight = FMargin->Line() + FCharHeight + FMargin->Underline();
    // The advance widths given to ExtTextOutA, one per byte, hold characters to the column grid
    // whatever their own width is. The extra entry is for a two-byte character that begins in the
    // last drawable column.
    FAdvance.assign(MaxDrawColumn + 1, FColWidth);
    // An italic font, or an italic style in the fountain, switches rows from the merged runs of
    // PaintRowRuns to painting token by token.
    FPerToken = (Font()->Style() & fsItalic) != 0;
    if (TFountain* fountain = ActiveFountain(); fountain && !FPerToken)
        FPerToken = fountain->HasItalicStyle(fountain);
    UpdateImagebarWidth();
    // The digit count comes before the width, which is computed from it.
    UpdateLeftbarColumn();
    UpdateLeftbarWidth();
    UpdateRulerHeight();
}

void TTextEditor::UpdateImagebarWidth()
{
    const TEditorImagebar& bar = *FImagebar;
    // Both image columns are counted even if no row has a mark, so the text doesn't shift when the
    // first mark is set.
    FImagebarWidthPx = bar.Visible() ? bar.LeftMargin() + bar.DigitWidth() + bar.MarkWidth() + bar.RightMargin() : 0;
}

void TTextEditor::UpdateLeftbarColumn()
{
    const TEditorLeftbar& bar = *FLeftbar;
    const int count = FRows->Count();
    const bool finalBreak = count > 0 && FRows->RowKind(count - 1) == rkLineEnd;
    int largest = bar.ShowNumberMode() == nmLine ? FOperations->LineOfRow(std::max(count - 1, 0)) : std::max(count - 1, 0);
    // The largest number shown: one more if counting starts at 1, and one more if a final line
    // break leaves an empty row to be numbered. 99 rows with a final break give 98 + 1 + 1 = 100,
    // hence 3 digits; without the break they give 99 and 2 digits.
    largest += (bar.ZeroBase() ? 0 : 1) + (finalBreak ? 1 : 0);
    // Column() is the least width, and 8 digits are the most, even if Column() asks for more.
    FLeftbarColumn = std::min(8, std::max(bar.Column(), Digits(largest)));
}

void TTextEditor::UpdateLeftbarWidth()
{
    const TEditorLeftbar& bar = *FLeftbar;
    // The last 2 pixels are the edge that PaintLeftbar copies in.
    FLeftbarWidthPx = bar.Visible() ? bar.LeftMargin() + FLeftbarColumn * FColWidth + bar.RightMargin() + 2 : 0;
}

int TTextEditor::LeftbarWidth() const
{
    return FLeftbarWidthPx;
}

void TTextEditor::UpdateRulerHeight()
{
    // The ruler's height enters the top of the text area, which the operations compute.
}

RECT TTextEditor::RowRect(int Row) const
{
    // Rows outside the view are not turned away: one above the top row gets a top above the text
    // area. The right side is the client's edge, however long the text is.
    const int top = FOperations->TextTop() + (Row - FTopRow) * FRowHeight;
    RECT client{};
    GetClientRect(FHandle, &client);
    return {FOperations->TextLeft(), top, client.right, top + FRowHeight};
}

HFONT TTextEditor::StyledFont(TFontStyles Style)
{
    // The font is made at its first use, recognised by its empty name. The handle belongs to the
    // array, so callers select it but don't delete it.
    TFont& font = FStyledFonts[Style & 15];
    if (font.Name().empty()) {
        font.Assign(Font());
        font.SetStyle(Style & ~fsUnderline);
    }
    return font.Handle();
}

// --- Paint ---

void TTextEditor::Paint()
{
    HDC dc = Canvas()->Handle();
    // Before the metrics are known the row height is 0, and the row computations below would
    // divide by it.
    if (!dc || FRowHeight <= 0)
        return;
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION)
        return;
    const RECT client = ClientRect();
    const int textLeft = FOperations->TextLeft(), textTop = FOperations->TextTop();
    // All early returns lie above this line, so the lock is matched by the UnlockCaret at the end.
    LockCaret();
    // The corner and the margins between the bars, the ruler and the text.
    if (clip.top < textTop) {
        const TBitmap& corner = *FBitmaps.Background;
        // The text area moves when a bar, the ruler or a margin changes; the corner bitmap is then
        // made again at the new size. The comparison uses the same lower limit of 1 as
        // InitBackground, or it would fail on each paint with a side of 0.
        if (corner.Width() != std::max(textLeft, 1) || corner.Height() != std::max(textTop, 1))
            InitBackground();
        BitBlt(dc, 0, 0, textLeft, textTop, FBitmaps.Background->Canvas()->Handle(), 0, 0, SRCCOPY);
        Fill(dc, {textLeft, 0, client.right, textTop}, Color());
    }
    if (clip.left < textLeft)
        Fill(dc, {FImagebarWidthPx + FLeftbarWidthPx, textTop, textLeft, client.bottom}, Color());
    if (FRuler->Visible() && clip.top < textTop)
        PaintRuler();
    const int first = FTopRow + std::max(0, (static_cast<int>(clip.top) - textTop) / FRowHeight);
    // The clip's bottom is exclusive, hence the 1. With textTop 20, row height 16 and a clip from
    // 36 to 68, the rows are FTopRow + 1 to FTopRow + 2. A clip wholly above the text gives the
    // top row for both.
    const int last = FTopRow + std::max(0, (static_cast<int>(clip.bottom) - 1 - textTop) / FRowHeight);
    if (clip.left < textLeft) {
        PaintImagebar(first, last);
        PaintLeftbar(first, last);
    }
    if (clip.right > textLeft) {
        const int count = FRows->Count();
        // One parser serves all the rows of this paint; WalkTokens starts it afresh for each with
        // that row's own state.
        std::unique_ptr<TFountainParser> parser;
        if (TFountain* fountain = ActiveFountain())
            parser = fountain->CreateParser();
        else
            parser = std::make_unique<TTokenParser>();
        // Selected around the whole loop, so PaintRowRuns finds the plain font in place and
        // changes it only for styled runs.
        TSelectObject font(dc, StyledFont(Font()->Style()));
        const TEditorSelection& s = FSelection;
        // State 2 is painted as a selection; State 3, a hit, only if the hit style asks for it to
        // be drawn.
        const bool drawn = s.State == 2 || (s.State == 3 && FHitStyle == hsDraw);
        const int x = ColumnZeroX();
        for (int row = first; row <= last; ++row) {
            RECT r = RowRect(row);
            if (row >= count) {
                Fill(dc, r, Color());
                // Behind a final line break, and in an empty text, the end of the text lies on a
                // row that has no entry in FRows, so its mark is drawn here and not by
                // DrawEndMark.
                if (row == count && (count == 0 || FRows->RowKind(count - 1) == rkLineEnd) && FMarks->EofMark()->Visible())
                    DrawEofMark(x, r.top, Color());
                continue;
            }
            const std::string text(FRows->Text(row));
            if (!drawn || row < s.StartRow || row > s.EndRow) {
                PaintRow(r, x, parser.get(), row, text, r.top);
                continue;
            }
            // Stream rows before the last are selected through their end mark.
            const int from = s.BoxMode || row == s.StartRow ? s.StartColumn : 0;
            // A stream selection from row 2, column 4 to row 5, column 3 covers row 2 from column
            // 4, rows 3 and 4 whole, and row 5 up to column 3. A box takes StartColumn to
            // EndColumn on each row.
            const int to = s.BoxMode || row == s.EndRow ? s.EndColumn : MaxDrawColumn + 2;
            const int left = std::max<int>(r.left, x + from * FColWidth);
            const int right = std::min<int>(r.right, x + std::min(to, MaxDrawColumn + 2) * FColWidth);
            // Nothing of the selection is visible on this row, for example when it ends at column
            // 0 or lies scrolled out of view; the row is painted in one piece.
            if (left >= right) {
                PaintRow(r, x, parser.get(), row, text, r.top);
                continue;
            }
            // The up to three pieces get the same x and the whole text and differ in their
            // rectangle alone. That keeps the glyphs in line and the token colours right across
            // the borders.
            if (left > r.left)
                PaintRow({r.left, r.top, left, r.bottom}, x, parser.get(), row, text, r.top);
            PaintSelectedRow({left, r.top, right, r.bottom}, x, parser.get(), row, text, r.top);
            if (right < r.right)
                PaintRow({right, r.top, r.right, r.bottom}, x, parser.get(), row, text, r.top);
        }
    }
    // An underline inside the painted rows is gone; the caret row's is drawn again.
    if (FUnderlineRow >= 0) {
        // With its old row forgotten, DrawUnderline doesn't call EraseUnderline, which would
        // invalidate the window again from within its own painting.
        const int y = textTop + (FUnderlineRow - FTopRow) * FRowHeight + FCharHeight;
        if (y >= clip.top && y < clip.bottom && clip.right > textLeft)
            FUnderlineRow = -1;
    }
    DrawUnderline();
    UnlockCaret();
}

void TTextEditor::PaintRowBackground(const RECT& Rect, int X, int Row, const std::string& Text, int Y)
{
    HDC dc = Canvas()->Handle();
    // The slower path's first pass. If tokens are painted one by one the fill is enough, since
    // PaintTokens then draws plain tokens too; otherwise the whole text is drawn plain here and
    // PaintTokens draws over the coloured parts.
    Fill(dc, Rect, RowBackColor(Row));
    if (FPerToken)
        return;
    SetTextColor(dc, Ref(Font()->Color()));
    SetBkMode(dc, TRANSPARENT);
    TSelectObject font(dc, StyledFont(Font()->Style()));
    DrawTextOut(Rect, X, ETO_CLIPPED, ExpandTabs(Text, Rules()), Y);
}

void TTextEditor::PaintRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y)
{
    HDC dc = Canvas()->Handle();
    // The narrower clip below must not outlive the row piece, or the next one would be cut by it.
    TKeepClip keep(dc);
    IntersectClipRect(dc, Rect.left, Rect.top, Rect.right, Rect.bottom);
    // PaintRowRuns decides before it draws anything, so after a false the row is still untouched
    // and the two passes can do it.
    if (!PaintRowRuns(Rect, X, Parser, Row, Text, Y)) {
        PaintRowBackground(Rect, X, Row, Text, Y);
        PaintTokens(Rect, X, Parser, Row, Text, Y, clNone);
    }
    // The line hook and the end mark come after the text, so that its opaque output doesn't cover
    // them.
    DoDrawLine(Text, X, Y, Row, Rect, false);
    DrawEndMark(Row, Text, X, Y, clNone, RowBackColor(Row), false);
}

void TTextEditor::PaintSelectedRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text,
                                   int Y)
{
    HDC dc = Canvas()->Handle();
    // The full state is kept here, because colours and background mode change along with the clip.
    TKeepDCState keep(dc);
    IntersectClipRect(dc, Rect.left, Rect.top, Rect.right, Rect.bottom);
    TEditorColors* colors = FView->Colors();
    TEditorColor* c = FSelection.State == 3 ? colors->Hit() : colors->Select();
    // Without colours of its own the selection is shown inverted: the font's colour behind text in
    // the control's colour.
    const TColor back = Or(c->BkColor(), Font()->Color());
    const TColor fore = Or(c->Color(), Color());
    Fill(dc, Rect, back);
    SetTextColor(dc, Ref(fore));
    SetBkMode(dc, TRANSPARENT);
    {
        // The scope puts the earlier font back before PaintTokens selects its own.
        TSelectObject font(dc, StyledFont(Font()->Style()));
        DrawTextOut(Rect, X, ETO_CLIPPED, ExpandTabs(Text, Rules()), Y);
    }
    // The text already stands in the selection's colour, so this pass only draws styled tokens
    // again, in the same colour.
    PaintTokens(Rect, X, Parser, Row, Text, Y, fore);
    DoDrawLine(Text, X, Y, Row, Rect, true);
    DrawEndMark(Row, Text, X, Y, fore, back, true);
}

void TTextEditor::WalkTokens(TFountainParser* Parser, int Row, const std::string& Text,
                             const std::function<bool(int Col, int EndCol, TFountainColor* Color)>& Visit)
{
    // An index of -2 makes the row be parsed first, since the parser below starts from the state
    // stored with it.
    if (FRows->BracketIndex(Row) == -2)
        FRows->ReparseFrom(Row, false);
    TRowAttributeData state = FRows->RowAttributeData(Row);
    // A wrapped row is scanned with the next row behind it, so that a token over the wrap
    // keeps its colour; drawing stays within this row.
    std::string scanned = Text;
    if (FRows->RowKind(Row) == rkWrapped && Row + 1 < FRows->Count())
        scanned += FRows->Text(Row + 1);
    // The row's stored state lets a token that began on an earlier row go on with its colour.
    Parser->Start(scanned, state);
    const int size = static_cast<int>(Text.size());
    // The column of every byte boundary of the row.
    std::vector<int> columns(size + 1, 0);
    {
        const int tab = std::max(1, FCaret->TabSpaceCount());
        int col = 0;
        for (int i = 0; i < size;) {
            // A lead byte at the very end of the row may announce more bytes than there are, so
            // the length is cut to the row.
            const int len = std::min(CharLengthAt(Text, i), size - i);
            // A tab reaches to the next multiple of the tab width. With 4, "a\tb" gives the
            // columns 0, 1, 4 and 5: the tab begins at 1 and is 3 wide.
            const int width = Text[i] == '\t' ? tab - col % tab : len;
            // The inner bytes of a multi-byte character get the column it begins at, so a token
            // boundary within it can't split it on the screen.
            for (int k = 0; k < len; ++k)
                columns[i + k] = col;
            col += width;
            i += len;
            columns[i] = col;
        }
    }
    while (Parser->NextToken()) {
        const int start = Parser->TokenStart();
        // From here on the tokens belong to the next row, which was added just for the scan.
        if (start >= size)
            break;
        // A token that runs over the wrap is cut at the row's end; the next row paints the rest
        // itself.
        const int end = std::min(start + Parser->TokenLength(), size);
        if (!Visit(columns[start], columns[end], Parser->TokenColor()))
            break;
    }
}

void TTextEditor::PaintTokens(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y,
                              TColor SelectedColor)
{
    if (!Parser)
        return;
    HDC dc = Canvas()->Handle();
    // With the tabs expanded, a byte takes one column, so the column numbers from WalkTokens serve
    // as byte positions in this string.
    const std::string expanded = ExpandTabs(Text, Rules());
    const bool selected = SelectedColor != clNone;
    WalkTokens(Parser, Row, Text, [&](int col, int endCol, TFountainColor* color) {
        const int left = X + col * FColWidth, right = X + endCol * FColWidth;
        // Tokens come from left to right: one left of the rectangle is passed over, and one right
        // of it ends the walk.
        if (right <= Rect.left)
            return true;
        if (left >= Rect.right)
            return false;
        if (!color)
            return true;
        // A token without colours or style already looks right from the pass before, unless tokens
        // are painted one by one; then no text has been drawn yet.
        const bool plain = color->BkColor() == clNone && color->Color() == clNone && color->Style() == 0;
        if (plain && !FPerToken)
            return true;
        const RECT cell{std::max<int>(left, Rect.left), Rect.top, std::min<int>(right, Rect.right), Rect.bottom};
        if (!selected) {
            const TColor back = Or(color->BkColor(), RowBackColor(Row));
            if (!(FPerToken && back == Color()))
                Fill(dc, cell, back);
            SetTextColor(dc, Ref(Or(color->Color(), Font()->Color())));
        } else {
            // In the selection a token's colours give way to the selection's, so only its style is
            // a reason to draw it again.
            if (color->Style() == 0)
                return true;
            SetTextColor(dc, Ref(SelectedColor));
        }
        SetBkMode(dc, TRANSPARENT);
        TSelectObject font(dc, StyledFont(color->Style() | (Font()->Style() & ~fsUnderline)));
        // The start is held to the string's length, since substr throws on a position behind the
        // end.
        DrawTextOut(cell, left, ETO_CLIPPED, expanded.substr(std::min<size_t>(col, expanded.size()), endCol - col), Y);
        return true;
    });
}

bool TTextEditor::PaintRowRuns(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y)
{
    // The ways out with false all come before the first change to the DC, because the caller then
    // paints the row by the other path.
    if (FPerToken || !Parser)
        return false;
    const std::string expanded = ExpandTabs(Text, Rules());
    // Beyond the drawable width DrawTextOut cuts the row as a whole.
    if (static_cast<int>(expanded.size()) > MaxDrawColumn)
        return false;
    HDC dc = Canvas()->Handle();
    SetBkMode(dc, TRANSPARENT);
    const TColor rowBack = RowBackColor(Row);
    // The font changes only where a run's style does (each selection of a font costs).
    const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    HGDIOBJ selected = before;
    auto useFont = [&](HFONT Font) {
        if (Font != selected)
            SelectObject(dc, Font);
        selected = Font;
    };
    struct TRun
    {
        TColor Back, Fore;
        TFontStyles Style;
        // Neighbouring tokens that look the same compare equal and are drawn with one output,
        // whatever kinds of token they are.
        bool operator==(const TRun& R) const { return Back == R.Back && Fore == R.Fore && Style == R.Style; }
    };
    const TRun plain{rowBack, Font()->Color(), Font()->Style()};
    // DrawTextOut puts out nothing from here on and so fills nothing either; draw has to know the
    // same limit and fill such cells itself.
    const int bound = std::max(ScreenWidthBound(), 640);
    // Columns [from, to) in one colour: its cells filled, its text drawn over them.
    auto draw = [&](int From, int To, const TRun& Run) {
        // The cell is cut to the rectangle but the text starts at its true place. With X 40, width
        // 8 and columns 3 to 6, text starts at 64; if Rect begins at 70 the cell is 70 to 88 and
        // the first glyph is clipped, not moved.
        const int left = X + From * FColWidth;
        const RECT cell{std::max<int>(left, Rect.left), Rect.top, std::min<int>(X + To * FColWidth, Rect.right), Rect.bottom};
        if (cell.left >= cell.right)
            return;
        // A cell left of the bound shows a character: the text output fills the cells too.
        if (cell.left >= bound) {
            Fill(dc, cell, Run.Back);
            return;
        }
        SetBkColor(dc, Ref(Run.Back));
        SetTextColor(dc, Ref(Run.Fore));
        useFont(StyledFont(Run.Style));
        // Opaque output paints the background and the text of the cell in one call, so no blank
        // cell shows in between.
        DrawTextOut(cell, left, ETO_CLIPPED | ETO_OPAQUE, expanded.substr(From, To - From), Y);
    };
    const int textEnd = static_cast<int>(expanded.size());
    // The cells behind the text.
    Fill(dc, {std::max<int>(Rect.left, X + textEnd * FColWidth), Rect.top, Rect.right, Rect.bottom}, rowBack);
    // One run is held back and grows while the look stays the same. For a coloured token at 0 to 3
    // and plain ones at 3 to 4 and 4 to 7, the first is drawn when the second arrives, and 3 to 7
    // goes out at the end. The empty run at the start is dropped by draw.
    int runStart = 0, runEnd = 0;
    TRun run = plain;
    auto add = [&](int From, int To, const TRun& Run) {
        if (Run == run && From == runEnd) {
            runEnd = To;
            return;
        }
        draw(runStart, runEnd, run);
        runStart = From;
        runEnd = To;
        run = Run;
    };
    // Rounded up, so a column cut by the right edge still counts: 50 pixels at width 8 give 7
    // columns. A rectangle that ends left of X gives 0 and stops the walk at once.
    const int rightCol = Rect.right > X ? (static_cast<int>(Rect.right) - X + FColWidth - 1) / std::max(FColWidth, 1) : 0;
    WalkTokens(Parser, Row, Text, [&](int col, int endCol, TFountainColor* color) {
        if (col >= rightCol)
            return false;
        // A gap the parser left is in the row's plain colours.
        if (col > runEnd)
            add(runEnd, col, plain);
        // A token starts from the row's plain look and takes over what its colour sets, so a token
        // with just a style keeps the row's colours.
        TRun token = plain;
        if (color && !(color->BkColor() == clNone && color->Color() == clNone && color->Style() == 0))
            token = {Or(color->BkColor(), rowBack), Or(color->Color(), Font()->Color()),
                     color->Style() | (Font()->Style() & ~fsUnderline)};
        add(col, endCol, token);
        return true;
    });
    // Text behind the last token is plain. After an early stop this run also reaches over columns
    // right of the rectangle, which draw cuts off.
    if (runEnd < textEnd)
        add(runEnd, textEnd, plain);
    draw(runStart, runEnd, run);
    useFont(static_cast<HFONT>(before));
    return true;
}

void TTextEditor::DrawTextOut(const RECT& Rect, int X, UINT Options, const std::string& Text, int Y)
{
    HDC dc = Canvas()->Handle();
    const char* p = Text.data();
    int n = static_cast<int>(Text.size());
    // Whole characters only, up to the drawable width.
    int limit = 0;
    // A character is taken whole if it begins before MaxDrawColumn, so a two-byte one may end one
    // byte behind it; FAdvance has an entry for that.
    for (int i = 0; i < n;) {
        const int len = CharLengthAt(Text, i);
        if (i >= MaxDrawColumn)
            break;
        i += len;
        limit = i;
    }
    n = limit;
    int skipped = 0;
    // Characters wholly left of the rectangle are left out, which keeps the output short on a row
    // scrolled far to the right. One that touches the rectangle stays and is clipped.
    while (skipped < n && X + (skipped + CharLengthAt(Text, skipped)) * FColWidth <= Rect.left)
        skipped += CharLengthAt(Text, skipped);
    const int bound = std::max(ScreenWidthBound(), 640); // no text is drawn beyond the virtual screen
    int count = 0;
    while (skipped + count < n && X + (skipped + count) * FColWidth < bound)
        count += CharLengthAt(Text, skipped + count);
    // Returns without the fill that ETO_OPAQUE asks for. Callers that count on the fill compare
    // with the bound beforehand and use Fill.
    if (count <= 0)
        return;
    // The start moves right by the skipped columns, so the remaining characters stand where they
    // would in the full text. The advances are equal, so the array can be used from its beginning.
    ExtTextOutA(dc, X + skipped * FColWidth, Y, Options, &Rect, p + skipped, static_cast<UINT>(count), FAdvance.data());
    if (Font()->Style() & fsUnderline) {
        // Drawn by hand in the current text colour, 2 pixels above the bottom of the character
        // cell, because the styled fonts have their underline taken out.
        const int y = Y + FCharHeight - 2;
        const COLORREF c = GetTextColor(dc);
        TGdiObject pen(CreatePen(PS_SOLID, 1, c));
        TSelectObject selected(dc, pen.Get());
        MoveToEx(dc, std::max<int>(Rect.left, X + skipped * FColWidth), y, nullptr);
        LineTo(dc, std::min<int>(Rect.right, X + (skipped + count) * FColWidth), y);
    }
}

// --- End marks ---

void TTextEditor::DrawEndMark(int Row, const std::string& Text, int X, int Y, TColor MarkColor, TColor BkColor,
                              bool Selected)
{
    // Measured just one column beyond the limit: that is enough to tell a row that fits from one
    // that is cut.
    const int width = DisplayWidth(Text, Rules(), MaxDrawColumn + 1);
    const TEditorMarks& marks = *FMarks;
    const int x = X + std::min(width, MaxDrawColumn) * FColWidth;
    const TRowKind kind = FRows->RowKind(Row);
    // A selected row hands in its text colour, which wins over the mark's own; otherwise the
    // mark's colour counts, and the font's if that is unset.
    auto color = [&](TEditorMark* m) { return MarkColor != clNone ? MarkColor : Or(m->Color(), Font()->Color()); };
    // Tested first, so a row cut at the limit shows the hide mark there and not the mark of its
    // line end, which lies out of reach.
    if (width > MaxDrawColumn) {
        if (!marks.HideMark()->Visible())
            return;
        if (Selected)
            DrawSelHideMark(x, Y, color(marks.HideMark()));
        else
            DrawHideMark(x, Y, color(marks.HideMark()));
    } else if (kind == rkNoLineEnd && Row == FRows->Count() - 1) {
        if (marks.EofMark()->Visible())
            DrawEofMark(x, Y, BkColor);
    } else if (kind == rkLineEnd) {
        if (!marks.RetMark()->Visible())
            return;
        if (Selected)
            DrawSelRetMark(x, Y, color(marks.RetMark()));
        else
            DrawRetMark(x, Y, color(marks.RetMark()));
    } else if (kind == rkWrapped) {
        if (!marks.WrapMark()->Visible())
            return;
        if (Selected)
            DrawSelWrapMark(x, Y, color(marks.WrapMark()));
        else
            DrawWrapMark(x, Y, color(marks.WrapMark()));
    }
}

void TTextEditor::DrawEofMark(int X, int Y, TColor BkColor)
{
    HDC dc = Canvas()->Handle();
    TKeepDCState keep(dc);
    // Six columns hold the five characters and one spare. The clip keeps the text within the
    // character height, off the underline's strip.
    const RECT r{X, Y, X + 6 * FColWidth, Y + FCharHeight};
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetTextColor(dc, Ref(Or(FMarks->EofMark()->Color(), Font()->Color())));
    SetBkMode(dc, TRANSPARENT);
    TSelectObject font(dc, StyledFont(Font()->Style()));
    DrawTextOut(r, X, ETO_CLIPPED, "[EOF]", Y);
}

void TTextEditor::DrawRetMark(int X, int Y, TColor Color)
{
    HDC dc = Canvas()->Handle();
    // The stem runs between two margins of d * 2 pixels, and the head is at least 3 pixels so that
    // it stays visible in small fonts. A character height of 16 gives d 2 and f 3: a stem from Y +
    // 4 to Y + 12.
    const int d = std::max(1, FCharHeight / 8), f = std::max(d, 3);
    const int cx = X + FColWidth / 2, top = Y + 2 * d, foot = Y + FCharHeight - 2 * d;
    Line(dc, cx, top, cx, foot, Color);
    Line(dc, cx, foot, cx - f, foot - f, Color);
    Line(dc, cx, foot, cx + f, foot - f, Color);
}

void TTextEditor::DrawWrapMark(int X, int Y, TColor Color)
{
    HDC dc = Canvas()->Handle();
    // An angle open to the right, its tip at the left. At column width 8, e is 4: the tip is at X
    // + 3 and the arms end at X + 7, 4 pixels above and below the middle.
    const int e = std::max(2, FColWidth * 3 / 5);
    const int right = X + FColWidth - 1, mid = Y + FCharHeight / 2;
    const int tip = right - e;
    Line(dc, tip, mid, tip + e, mid - e, Color);
    Line(dc, tip, mid, tip + e, mid + e, Color);
}

void TTextEditor::DrawHideMark(int X, int Y, TColor Color)
{
    HDC dc = Canvas()->Handle();
    // The mirror image of the wrap mark: at column width 8 the tip is at X + 7 and the arms go
    // back to X + 3.
    const int e = std::max(2, FColWidth * 3 / 5);
    const int tip = X + FColWidth - 1, mid = Y + FCharHeight / 2;
    Line(dc, tip, mid, tip - e, mid - e, Color);
    Line(dc, tip, mid, tip - e, mid + e, Color);
}

// --- Caret-row underline ---

int TTextEditor::UnderlineTop() const
{
    // Right below the character cell, in the room that the underline margin adds to the row
    // height.
    return FOperations->TextTop() + (FCaretRow - FTopRow) * FRowHeight + FCharHeight;
}

void TTextEditor::DrawUnderline()
{
    if (!HandleAllocated() || FRowHeight <= 0 || FUnderlineLocks > 0 || !FMarks->Underline()->Visible())
        return;
    // One row more than the visible count is let through, for a row partly cut at the window's
    // bottom.
    if (FCaretRow < FTopRow || FCaretRow > FTopRow + VisibleRowCount())
        return;
    // One underline exists at a time: the one on the old row has to go before FUnderlineRow is
    // overwritten, or nothing would know where it stands.
    if (FUnderlineRow >= 0 && FUnderlineRow != FCaretRow)
        EraseUnderline();
    const int y = UnderlineTop();
    // Line draws both its ends, so the last pixel is one before the client's edge.
    const int right = ClientRect().right - 1;
    if (right < FOperations->TextLeft())
        return;
    const TColor color = Or(FMarks->Underline()->Color(), Font()->Color());
    // Inside Paint on its DC, else on the window's.
    if (HDC painting = Canvas()->Handle()) {
        Line(painting, FOperations->TextLeft(), y, right, y, color);
    } else {
        TWindowDC dc(Handle());
        Line(dc.Get(), FOperations->TextLeft(), y, right, y, color);
    }
    FUnderlineRow = FCaretRow;
}

void TTextEditor::EraseUnderline()
{
    if (!HandleAllocated() || FUnderlineRow < 0)
        return;
    // The line lies over a row that may be selected: that row's strip is painted again.
    const int top = FOperations->TextTop() + (FUnderlineRow - FTopRow) * FRowHeight + FCharHeight;
    const RECT r{FOperations->TextLeft(), top, ClientRect().right, top + 1};
    // Cleared before the repaint comes, so that DrawUnderline within that paint finds nothing to
    // erase. The strip is only invalidated here and painted with the next WM_PAINT.
    FUnderlineRow = -1;
    InvalidateRect(Handle(), &r, FALSE);
}

void TTextEditor::HideUnderline()
{
    // Calls nest: the first hide erases the line and the matching last show draws it, with nothing
    // happening in between. A show without a hide is ignored.
    if (FUnderlineLocks++ == 0)
        EraseUnderline();
}

void TTextEditor::ShowUnderline()
{
    if (FUnderlineLocks > 0 && --FUnderlineLocks == 0)
        DrawUnderline();
}

// --- Left bar and image bar ---

void TTextEditor::InvalidateLeftbar(int FirstRow, int LastRow)
{
    if (!HandleAllocated() || FRowHeight <= 0 || !FLeftbar->Visible())
        return;
    const int top = FOperations->TextTop();
    // Rows above the view are cut off at the top row, and LastRow is included, hence the 1.
    const RECT r{FImagebarWidthPx, top + (std::max(FirstRow, FTopRow) - FTopRow) * FRowHeight, FImagebarWidthPx + FLeftbarWidthPx,
                 top + (LastRow - FTopRow + 1) * FRowHeight};
    InvalidateRect(Handle(), &r, FALSE);
}

// The left bar's edge, 2 pixels wide and as high as the virtual screen: $808080 then white, or
// the bar's background without Edge.
void TTextEditor::InitLeftbarEdge()
{
    if (!HandleAllocated() || !FBitmaps.LeftbarEdge)
        return;
    TBitmap& edge = *FBitmaps.LeftbarEdge;
    const int height = std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 480);
    // A new size is set only when the screen's height has changed, but the colours are filled in
    // at each call, so it also serves after a change of colours.
    if (edge.Height() != height)
        edge.SetSize(2, height);
    HDC dc = edge.Canvas()->Handle();
    if (FLeftbar->Edge()) {
        Fill(dc, {0, 0, 1, height}, static_cast<TColor>(0x808080));
        Fill(dc, {1, 0, 2, height}, static_cast<TColor>(0xFFFFFF));
    } else {
        Fill(dc, {0, 0, 2, height}, Or(FLeftbar->BkColor(), Color()));
    }
}

// The corner left of the text area and above it, in the control's colour; the ruler and the
// bars draw their own parts over it.
void TTextEditor::InitBackground()
{
    if (!HandleAllocated() || !FBitmaps.Background)
        return;
    // With bars and ruler hidden a side may be 0, which makes no usable bitmap, so each is at
    // least 1.
    const int width = std::max(FOperations->TextLeft(), 1), height = std::max(FOperations->TextTop(), 1);
    TBitmap& back = *FBitmaps.Background;
    if (back.Width() != width || back.Height() != height)
        back.SetSize(width, height);
    Fill(back.Canvas()->Handle(), {0, 0, width, height}, Color());
}

// Row is where the first moved row stands now, and Rows how far it came: above 0 for inserted
// rows, below 0 for removed ones. The rows must have changed already, since the new places are
// computed from them.
void TTextEditor::ScrollRowsFrom(int Row, int Rows)
{
    if (!HandleAllocated() || FRowHeight <= 0 || Rows == 0)
        return;
    const int textTop = FOperations->TextTop();
    const RECT client = ClientRect();
    const int dy = Rows * FRowHeight;
    // Where row Row stands now and where its pixels stood, kept below the ruler's margin.
    const int to = std::max(textTop, textTop + (Row - FTopRow) * FRowHeight);
    const int from = std::max(textTop, textTop + (Row - Rows - FTopRow) * FRowHeight);
    if (std::min(to, from) >= client.bottom)
        return;
    // Caret and underline are taken off first, or the scroll would carry their pixels to the wrong
    // row. Hiding the underline invalidates its strip, so this has to come before the update
    // region is read: the strip then moves with the rest.
    TCaretHidden caret(this);
    HideUnderline();
    // What waited to be painted moves with the pixels; painting more than that is harmless.
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(Handle(), pending, FALSE);
    HRGN shifted = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shifted, pending, nullptr, RGN_COPY);
    OffsetRgn(shifted, 0, dy);
    const int barsRight = FImagebarWidthPx + FLeftbarWidthPx;
    // The left bar between the two strips stays put, because its numbers belong to places and not
    // to the text that moves.
    const RECT strips[] = {{0, from, FImagebarWidthPx, client.bottom}, {barsRight, from, client.right, client.bottom}};
    for (const RECT& source : strips) {
        if (source.right <= source.left)
            continue;
        // The clip starts at the new place of the row, so the moving pixels don't run over the
        // rows above it.
        const RECT clip{source.left, to, source.right, client.bottom};
        HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
        // Without flags the call doesn't invalidate what it lays bare; it reports it in uncovered,
        // which is invalidated below.
        ScrollWindowEx(Handle(), 0, dy, &source, &clip, uncovered, nullptr, 0);
        InvalidateRgn(Handle(), uncovered, FALSE);
        DeleteObject(uncovered);
        // A row that came up from below the view has no pixels to bring.
        if (Rows < 0) {
            // When moving up by 32 in a client 400 high, the last 32 pixels, 368 to 400, have to
            // be painted.
            const RECT tail{source.left, std::max<int>(to, client.bottom + dy), source.right, client.bottom};
            InvalidateRect(Handle(), &tail, FALSE);
        }
    }
    // Both the old and the moved region are marked: parts that didn't scroll still need painting
    // at the old place, the others at the new one.
    InvalidateRgn(Handle(), pending, FALSE);
    InvalidateRgn(Handle(), shifted, FALSE);
    // InvalidateRgn doesn't take over the regions, so they are deleted here.
    DeleteObject(pending);
    DeleteObject(shifted);
    ShowUnderline();
}

void TTextEditor::PaintLeftbar(int FirstRow, int LastRow)
{
    const TEditorLeftbar& bar = *FLeftbar;
    if (!bar.Visible())
        return;
    HDC dc = Canvas()->Handle();
    const int left = FImagebarWidthPx, right = left + FLeftbarWidthPx;
    const int textTop = FOperations->TextTop();
    const TColor back = Or(bar.BkColor(), Color());
    // The strip above the rows, beside the ruler's margin.
    Fill(dc, {left, textTop - FMargin->Top(), right - 2, textTop}, back);
    const int count = FRows->Count();
    // The empty row behind a final line break is numbered as well, though it has no entry in
    // FRows.
    const bool finalBreak = count > 0 && FRows->RowKind(count - 1) == rkLineEnd;
    SetTextColor(dc, Ref(Or(bar.Color(), Font()->Color())));
    SetBkMode(dc, TRANSPARENT);
    TSelectObject font(dc, StyledFont(Font()->Style()));
    for (int row = FirstRow; row <= LastRow; ++row) {
        const int y = textTop + (row - FTopRow) * FRowHeight;
        const RECT r{left, y, right - 2, y + FRowHeight};
        if (!bar.ShowNumber()) {
            Fill(dc, r, back);
            continue;
        }
        // -1 stands for a row without a number; it is filled with the background alone.
        int number = -1;
        if (row < count || (row == count && finalBreak)) {
            if (bar.ShowNumberMode() == nmLine) {
                const int line = FOperations->LineOfRow(row);
                if (row == count || FRows->RowOfLine(line) == row)
                    number = row == count ? FRows->LineCount() : line;
            } else {
                number = row;
            }
        }
        if (number < 0) {
            Fill(dc, r, back);
            continue;
        }
        if (!bar.ZeroBase())
            ++number;
        std::string text = std::to_string(number);
        // Filling up on the left aligns the numbers right: 12 in 4 columns is "0012" with ZeroLead
        // and two spaces before it without.
        if (static_cast<int>(text.size()) < FLeftbarColumn)
            text.insert(0, FLeftbarColumn - text.size(), bar.ZeroLead() ? '0' : ' ');
        // After the filling this adds nothing unless the number has more digits than the bar's
        // columns; it then begins further left, which keeps the last digits in line.
        const int x = left + bar.LeftMargin() + (FLeftbarColumn - static_cast<int>(text.size())) * FColWidth;
        // The number's output fills the row's cell of the bar as well.
        if (x < std::max(ScreenWidthBound(), 640)) {
            SetBkColor(dc, Ref(back));
            DrawTextOut(r, x, ETO_CLIPPED | ETO_OPAQUE, text, y);
        } else {
            Fill(dc, r, back);
        }
    }
    // The edge at the bar's right.
    const int top = textTop - FMargin->Top();
    const int bottom = textTop + (LastRow - FTopRow + 1) * FRowHeight;
    // A bitmap without height would give the loop below a step of 0 and keep it from ending.
    if (FBitmaps.LeftbarEdge->Height() == 0)
        InitLeftbarEdge();
    HDC edge = FBitmaps.LeftbarEdge->Canvas()->Handle();
    // The edge looks the same all the way down, so the bitmap is copied repeatedly if the bar is
    // higher, the last copy cut to what is left.
    for (int y = top, step = FBitmaps.LeftbarEdge->Height(); y < bottom; y += step)
        BitBlt(dc, right - 2, y, 2, std::min(step, bottom - y), edge, 0, 0, SRCCOPY);
}

void TTextEditor::PaintImagebar(int FirstRow, int LastRow)
{
    const TEditorImagebar& bar = *FImagebar;
    if (!bar.Visible())
        return;
    HDC dc = Canvas()->Handle();
    // The image bar has no colour of its own here: it takes the left bar's while that is visible
    // and has one, so the two look like one strip.
    const TColor back = FLeftbar->Visible() && FLeftbar->BkColor() != clNone ? FLeftbar->BkColor() : Color();
    const int textTop = FOperations->TextTop();
    Fill(dc, {0, textTop - FMargin->Top(), FImagebarWidthPx, textTop}, back);
    const int count = FRows->Count();
    for (int row = FirstRow; row <= LastRow; ++row) {
        const int y = textTop + (row - FTopRow) * FRowHeight;
        // Filled for rows behind the text too, so that marks of removed rows don't stay on the
        // screen.
        Fill(dc, {0, y, FImagebarWidthPx, y + FRowHeight}, back);
        if (row >= count)
            continue;
        // Bits 0 to 9 select a digit image and bits 10 to 15 a mark image. The lowest set bit of
        // each group wins: 0x0406 has the bits 1, 2 and 10, so digit 1 and mark 0 are drawn.
        const unsigned marks = FRows->RowMarks(row);
        for (int bit = 0; bit < 10; ++bit)
            if (marks & (1u << bit)) {
                // The assigned list is used if it reaches to this index, otherwise the built-in
                // one, so a short list is completed image by image.
                TImageList* list = FImageDigits && FImageDigits->Count() > bit ? FImageDigits : BuiltInDigits();
                if (list->Count() > bit)
                    list->Draw(Canvas(), bar.LeftMargin(), y + 2, bit);
                break;
            }
        for (int bit = 10; bit < 16; ++bit)
            if (marks & (1u << bit)) {
                const int index = bit - 10;
                TImageList* list = FImageMarks && FImageMarks->Count() > index ? FImageMarks : BuiltInMarks();
                if (list->Count() > index)
                    list->Draw(Canvas(), bar.LeftMargin() + bar.DigitWidth(), y + 2, index);
                break;
            }
    }
}

void TTextEditor::RowMarksChanged(int Row)
{
    if (!HandleAllocated() || FRowHeight <= 0 || !FImagebar->Visible())
        return;
    // Rows out of view need no painting now; they get their marks when they are scrolled in.
    if (Row < FTopRow || Row > FTopRow + VisibleRowCount())
        return;
    const int y = FOperations->TextTop() + (Row - FTopRow) * FRowHeight;
    const RECT r{0, y, FImagebarWidthPx, y + FRowHeight};
    InvalidateRect(Handle(), &r, FALSE);
}

// --- Ruler ---
//
// Off-screen: the gauge (ticks and the bottom edge over RulerBitmapWidth), the ruler (gauge and
// numbers from the period start at or left of TopCol) and its copy in the mark colours; the
// digit font and its copies in the ruler's and in the mark's colours. Painting copies the ruler
// shifted by TopCol mod GaugeRange columns and the caret's cell from the mark copy.

int TTextEditor::RulerBitmapWidth() const
{
    // Painting shifts the bitmap by up to one period less a column, so the screen's width alone
    // would leave a gap at the right. With a bound of 1920, a range of 10 and width 8, it is 1920
    // + 160 = 2080 pixels.
    return std::max(ScreenWidthBound(), 640) + 2 * std::max(FRuler->GaugeRange(), 1) * std::max(FColWidth, 1);
}

void TTextEditor::SizeRulerBitmaps()
{
    // Nine pixel rows hold ticks and digits; the edge below takes 2 with Edge and 1 without.
    const int width = RulerBitmapWidth(), height = FRuler->Edge() ? 11 : 10;
    for (TBitmap* b : {FBitmaps.RulerGauge.get(), FBitmaps.Ruler.get(), FBitmaps.RulerMark.get()})
        if (b->Width() != width || b->Height() != height)
            b->SetSize(width, height);
    // Its bitmap is 2 high in both cases; without Edge just its first row is copied.
    if (FBitmaps.RulerEdge->Width() != width)
        FBitmaps.RulerEdge->SetSize(width, 2);
}

void TTextEditor::InitRulerDigits()
{
    // Loaded once, since the glyphs themselves depend on no setting. The coloured copies are made
    // from them.
    if (FBitmaps.RulerDigits->Width() == 0)
        FBitmaps.RulerDigits->LoadFromResourceName(GetModuleHandleA(nullptr), "RULERDIGITS");
}

void TTextEditor::ColorRulerDigits()
{
    const TColor back = Or(FRuler->BkColor(), Color()), fore = Or(FRuler->Color(), Font()->Color());
    const TColor mark = Or(FRuler->MarkColor(), fore);
    const TBitmap& font = *FBitmaps.RulerDigits;
    const int width = font.Width(), height = font.Height();
    const struct
    {
        // The second copy is inverted: digits in the background colour on the mark colour, for the
        // caret's cell.
        TBitmap* Copy;
        TColor Ink, Paper;
    } copies[] = {{FBitmaps.RulerDigitsColor.get(), fore, back}, {FBitmaps.RulerDigitsMark.get(), back, mark}};
    for (const auto& c : copies) {
        c.Copy->SetSize(width, height);
        HDC dc = c.Copy->Canvas()->Handle();
        Fill(dc, {0, 0, width, height}, c.Paper);
        // Pixels other than black count as ink; the mask leaves out the fourth byte, which holds
        // no colour.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((font.Bits()[y * width + x] & 0xFFFFFF) != 0)
                    SetPixel(dc, x, y, Ref(c.Ink));
    }
}

void TTextEditor::InitRulerEdge()
{
    HDC dc = FBitmaps.RulerEdge->Canvas()->Handle();
    const int width = FBitmaps.RulerEdge->Width();
    // With Edge a white line lies over a grey one, so the ruler looks raised; without it both rows
    // take the ruler's colour.
    if (FRuler->Edge()) {
        Fill(dc, {0, 0, width, 1}, static_cast<TColor>(0xFFFFFF));
        Fill(dc, {0, 1, width, 2}, static_cast<TColor>(0x808080));
    } else {
        Fill(dc, {0, 0, width, 2}, Or(FRuler->Color(), Font()->Color()));
    }
}

void TTextEditor::InitRulerGauge()
{
    TBitmap& gauge = *FBitmaps.RulerGauge;
    HDC dc = gauge.Canvas()->Handle();
    const int range = std::max(FRuler->GaugeRange(), 1), width = gauge.Width(), cw = std::max(FColWidth, 1);
    Fill(dc, {0, 0, width, gauge.Height()}, Or(FRuler->BkColor(), Color()));
    const TColor fore = Or(FRuler->Color(), Font()->Color());
    // Column 0 of the bitmap is a period start.
    for (int c = 0; c * cw < width; ++c) {
        // Ticks end at row 8 and differ in where they begin. With a range of 10, columns 0, 10 and
        // 20 get a full tick, 5 and 15 one from row 3, and the others a short one from row 6.
        const int top = c % range == 0 ? 0 : (c % range == range / 2 ? 3 : 6);
        Fill(dc, {c * cw, top, c * cw + 1, 9}, fore);
    }
    // Copied from the edge bitmap, so InitRulerEdge has to run before this method.
    BitBlt(dc, 0, 9, width, gauge.Height() - 9, FBitmaps.RulerEdge->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TTextEditor::InitRuler()
{
    if (!HandleAllocated() || FColWidth <= 0 || !FBitmaps.Ruler)
        return;
    // The order matters: the bitmaps get their size first, and the gauge copies the finished edge.
    // A new column width, range or colour needs the whole sequence.
    SizeRulerBitmaps();
    InitRulerDigits();
    ColorRulerDigits();
    InitRulerEdge();
    InitRulerGauge();
    // No period start is negative, so the next UpdateRulerNumbers finds a difference and builds
    // ruler and mark copy again.
    FRulerBase = -1;
}

void TTextEditor::UpdateRulerNumbers()
{
    const int range = std::max(FRuler->GaugeRange(), 1);
    // The period start at or left of the first visible column: FTopCol 23 with a range of 10 gives
    // 20.
    const int base = FTopCol - FTopCol % range;
    // A wider screen, another range or another column width changes the needed size. InitRuler
    // also resets FRulerBase, so this stands before the comparison below.
    if (FBitmaps.Ruler->Width() != RulerBitmapWidth())
        InitRuler();
    // Scrolling within one period needs no new numbers, as PaintRuler just shifts the copy.
    if (base == FRulerBase)
        return;
    TBitmap& ruler = *FBitmaps.Ruler;
    TBitmap& mark = *FBitmaps.RulerMark;
    const int width = ruler.Width(), height = ruler.Height(), cw = std::max(FColWidth, 1);
    HDC gauge = FBitmaps.RulerGauge->Canvas()->Handle();
    // The fresh gauge also wipes out the numbers of the old period.
    BitBlt(ruler.Canvas()->Handle(), 0, 0, width, height, gauge, 0, 0, SRCCOPY);
    // The mark copy: the mark colour behind ticks in the background colour, the same edge.
    HDC dc = mark.Canvas()->Handle();
    const TColor back = Or(FRuler->BkColor(), Color()), fore = Or(FRuler->Color(), Font()->Color());
    Fill(dc, {0, 0, width, height}, Or(FRuler->MarkColor(), fore));
    // The ticks have to match InitRulerGauge in place and length, or they would jump when the
    // caret's cell is copied over the ruler.
    for (int c = 0; c * cw < width; ++c) {
        const int top = c % range == 0 ? 0 : (c % range == range / 2 ? 3 : 6);
        Fill(dc, {c * cw, top, c * cw + 1, 9}, back);
    }
    BitBlt(dc, 0, 9, width, height - 9, FBitmaps.RulerEdge->Canvas()->Handle(), 0, 0, SRCCOPY);
    const int last = base + width / cw;
    // Both copies get the same numbers at the same places, so a cell can be exchanged without a
    // digit being cut apart.
    DrawRulerNumbers(ruler.Canvas()->Handle(), base, last, fore, back);
    DrawRulerNumbers(dc, base, last, back, Or(FRuler->MarkColor(), fore));
    FRulerBase = base;
}

void TTextEditor::PaintRuler()
{
    HDC dc = Canvas()->Handle();
    const int textLeft = FOperations->TextLeft();
    const int height = FRuler->Edge() ? 11 : 10;
    Fill(dc, {0, 0, textLeft, height}, Or(FRuler->BkColor(), Color()));
    if (FColWidth <= 0)
        return;
    // Comes before the shift, which is measured from the FRulerBase it sets.
    UpdateRulerNumbers();
    // With FTopCol 23, base 20 and width 8 the copy starts 24 pixels into the bitmap.
    const int shift = (FTopCol - FRulerBase) * FColWidth;
    const int clientRight = ClientRect().right;
    BitBlt(dc, textLeft, 0, clientRight - textLeft, height, FBitmaps.Ruler->Canvas()->Handle(), shift, 0, SRCCOPY);
    // A caret scrolled out to the left has no cell in the ruler; copying it would draw over the
    // part left of the text.
    if (FCaretColumn >= FTopCol) {
        // The place in the bitmap, counted from the base. For caret column 27 with base 20, shift
        // 24 and width 8 it is 56, and the cell lands at textLeft + 32. Just 9 rows are copied,
        // which leaves the edge unbroken.
        const int x = (FCaretColumn - FRulerBase) * FColWidth;
        if (x + FColWidth <= FBitmaps.RulerMark->Width())
            BitBlt(dc, textLeft + x - shift, 0, FColWidth, 9, FBitmaps.RulerMark->Canvas()->Handle(), x, 0, SRCCOPY);
    }
    // EraseRulerMark later finds the painted cell by this column.
    FRulerMarkCol = FCaretColumn;
}

// The numbers of the period starts from FirstCol (a period start, at x 0 of DC) to LastCol, in
// the digit font's copy of those colours; only the glyphs' set pixels are copied.
void TTextEditor::DrawRulerNumbers(HDC DC, int FirstCol, int LastCol, TColor Color, TColor BkColor)
{
    const int range = std::max(FRuler->GaugeRange(), 1);
    const TBitmap& font = *FBitmaps.RulerDigits;
    const int fontWidth = font.Width();
    for (int c = FirstCol - FirstCol % range; c <= LastCol; c += range) {
        // The numbers end here; the ticks of the gauge go on.
        if (c > 32767)
            break;
        // Two pixels right of the period's tick, so the first digit doesn't touch it.
        int x = (c - FirstCol) * FColWidth + 2;
        for (char ch : std::to_string(c)) {
            const int d = ch - '0';
            // The checks against the font's size also cover an empty bitmap: the ruler then shows
            // ticks without numbers.
            for (int y = 0; y < 9 && y < font.Height(); ++y)
                for (int i = 0; i < RulerDigitWidth(d); ++i)
                    if (5 * d + i < fontWidth && (font.Bits()[y * fontWidth + 5 * d + i] & 0xFFFFFF) != 0)
                        SetPixel(DC, x + i, y, Ref(Color));
            // One pixel between digits. In "10" the 1 is 3 wide, so the 0 begins 4 pixels after
            // it.
            x += RulerDigitWidth(d) + 1;
        }
    }
    (void)BkColor;
}

void TTextEditor::DrawRulerMark()
{
    // Nothing is drawn here: the caret's cell is invalidated, and PaintRuler copies the mark into
    // it. While lines are being updated this is skipped.
    if (!HandleAllocated() || FColWidth <= 0 || !FRuler->Visible() || FLinesUpdates > 0)
        return;
    const int height = FRuler->Edge() ? 11 : 10;
    const int x = FOperations->TextLeft() + (FCaretColumn - FTopCol) * FColWidth;
    const RECT r{x, 0, x + FColWidth, height};
    // Stored now, so a move before the next paint still erases this cell.
    FRulerMarkCol = FCaretColumn;
    InvalidateRect(Handle(), &r, FALSE);
}

void TTextEditor::EraseRulerMark()
{
    if (!HandleAllocated() || FColWidth <= 0 || !FRuler->Visible() || FRulerMarkCol < 0)
        return;
    const int height = FRuler->Edge() ? 11 : 10;
    // The old cell is placed by the present FTopCol, so the mark should be erased before the view
    // scrolls sideways.
    const int x = FOperations->TextLeft() + (FRulerMarkCol - FTopCol) * FColWidth;
    const RECT r{x, 0, x + FColWidth, height};
    FRulerMarkCol = -1;
    InvalidateRect(Handle(), &r, FALSE);
}

void TTextEditor::FollowLeftbarDigits()
{
    // Without numbers the digit count has no effect on what is seen, so it isn't followed.
    if (!HandleAllocated() || !FLeftbar->Visible() || !FLeftbar->ShowNumber())
        return;
    const int old = FLeftbarColumn;
    UpdateLeftbarColumn();
    // Usual edits leave the digit count alone and end here. Going from 99 to 100 numbered rows
    // goes on and widens the bar by a column, if Column() is below 3.
    if (FLeftbarColumn == old)
        return;
    const int oldWidth = FLeftbarWidthPx;
    // The width is computed from the new digit count, so it follows UpdateLeftbarColumn; the text
    // area starts further right or left from then on.
    UpdateLeftbarWidth();
    ScrollForLeftbar(FLeftbarWidthPx - oldWidth);
}

// Every row moves and every number changes its width: the whole window is painted again.
void TTextEditor::ScrollForLeftbar(int DX)
{
    // Without a window there is nothing to paint; CreateWnd computes the metrics anew when one is
    // made.
    if (HandleAllocated())
        Repaint();
}
