// The extended editor's row painting: the extra character marks, find hits, matched brackets,
// the caret row's background, guide lines (fixed, COBOL and set by clicks on the ruler).
// An unselected row is composed cell by cell from every layer (the control's token colours,
// the caret row, find hits, marks, a matched bracket) and drawn in one pass: runs of one
// background, colour and style, each cell's text once, the marks' lines after it. Selected
// parts, underlined or struck-out fonts, per-token drawing and a row drawing handler take the
// control's row pass with the marks drawn over it. A paint searches a logical line's hits once
// (a plain find text whose matches cannot overlap only in the page's part of a long line), and
// guide lines are drawn over all rows at its end.
#include "editor/extended/TovikEditorBase.h"

#include "editor/EdUtils.h"
#include "editor/EditorFountain.h"
#include "editor/FileEncoding.h"
#include "framework/Handles.h"
#include "support/PlatformChars.h"

#include <algorithm>

namespace {

TColor Or(TColor Color, TColor Fallback) { return Color == clNone ? Fallback : Color; }

COLORREF Ref(TColor Color) { return static_cast<COLORREF>(ColorToRGB(Color) & 0xFFFFFF); }

// An opaque text call without text fills the rectangle in the DC's background colour, so no brush
// has to be made. The DC keeps that colour afterwards. Callers clip by max and min and may pass an
// inverted rectangle, which draws nothing.
void Fill(HDC DC, const RECT& R, TColor Color)
{
    if (R.right <= R.left || R.bottom <= R.top)
        return;
    SetBkColor(DC, Ref(Color));
    ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &R, nullptr, 0, nullptr);
}

// A polyline in a pen of Width pixels, the last point drawn too.
void Polyline(HDC DC, const std::vector<POINT>& Points, TColor Color, int Width)
{
    TGdiObject pen(CreatePen(PS_SOLID, Width, Ref(Color)));
    TSelectObject selected(DC, pen.Get());
    MoveToEx(DC, Points[0].x, Points[0].y, nullptr);
    for (size_t i = 1; i < Points.size(); ++i)
        LineTo(DC, Points[i].x, Points[i].y);
    // LineTo stops one pixel short of its end point, which shows with a pen of one pixel. A wider
    // pen has round ends that cover the last point.
    if (Width == 1)
        SetPixel(DC, Points.back().x, Points.back().y, Ref(Color));
}

// The lead bytes of Shift_JIS pairs. The gap between the two ranges holds the half-width katakana,
// which are single bytes of one column; the marks below test 0xA1 to 0xDF for them.
bool IsLead(unsigned char B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }

// Display column of every byte boundary of a row (tabs to the next tab stop, a pair two
// columns, a lead byte without a trail one column).
std::vector<int> ByteColumns(const std::string& Text, int TabSize)
{
    const int size = static_cast<int>(Text.size());
    // One entry more than there are bytes: the last is the width of the whole row, so columns[i +
    // len] can be read for the last character too. For "A", a tab and "B" with tab stops every 4
    // columns the result is 0, 1, 4, 5. Both bytes of a pair get the pair's column, by which
    // PaintRowAtOnce finds a hit that splits a pair.
    std::vector<int> columns(size + 1, 0);
    const int tab = std::max(1, TabSize);
    int col = 0;
    for (int i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(Text[i]);
        const int len = IsLead(b) && i + 1 < size ? 2 : 1;
        const int width = b == '\t' ? tab - col % tab : len;
        for (int k = 0; k < len; ++k)
            columns[i + k] = col;
        col += width;
        i += len;
        columns[i] = col;
    }
    return columns;
}

// Bytes [From, To) of a row as drawn: tabs become their blanks.
std::string Expanded(const std::string& Text, const std::vector<int>& Columns, int From, int To)
{
    // A pair has two bytes and two columns, other bytes have one of each and a tab becomes as many
    // blanks as it is wide. The result therefore has one byte per display column: its size times
    // the column width is its width in pixels, and a row expanded from byte 0 can be cut by column
    // numbers.
    std::string out;
    for (int i = From; i < To; ++i)
        if (Text[i] == '\t')
            out.append(Columns[i + 1] - Columns[i], ' ');
        else
            out += Text[i];
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry and helpers

int TTovikEditorBase::ColumnX(int Col) const { return Operations().TextLeft() + (Col - TopCol()) * ColWidth(); }

int TTovikEditorBase::RightLimit(const RECT& Rect) const
{
    return std::min<int>(Rect.right, ColumnX(MaxDrawColumn));
}

void TTovikEditorBase::OnDC(const std::function<void(HDC)>& Draw)
{
    if (!HandleAllocated())
        return;
    // While the canvas has a DC the drawing goes to it and becomes part of the running paint;
    // otherwise a DC of the window is taken for this one call. The marks and lines drawn through
    // here can so be called from outside a paint as well.
    if (HDC painting = Canvas()->Handle()) {
        Draw(painting);
        return;
    }
    TWindowDC dc(Handle());
    Draw(dc.Get());
}

// Gives the hits of the logical line that holds Row, in bytes counted from the line's start. The
// reference is to the one cached list, so a call for a row of another line replaces its contents:
// use the hits before asking for another line.
const TFindHits& TTovikEditorBase::PaintFindHits(int Row)
{
    // Rows of the line last searched in this paint need no walk to their line's start.
    if (FPainting && FPaintHitsRow >= 0 && Row >= FPaintHitsRow && Row <= FPaintHitsEnd)
        return FPaintHits;
    TEditorScreenStrings& rows = ScreenStrings();
    // A paint reaches the rows of the page: the search may keep to them, and the line's rows
    // are walked no further.
    int first = Row, last = Row;
    if (FPainting) {
        // The page is taken one row past the visible ones. For a line wrapped over rows 0 to 500
        // with rows 200 to 240 in reach, a call for row 210 walks back to 200 and on to 240, and
        // the rows outside are left alone.
        const int low = std::min(Row, TopRow()), high = std::max(Row, TopRow() + VisibleRowCount() + 1);
        while (first > low && rows.KindOf(first - 1) == rkWrapped)
            --first;
        while (last < high && last < rows.Count() - 1 && rows.KindOf(last) == rkWrapped)
            ++last;
        CollectFindHitsIn(Row, first, last);
    } else {
        CollectFindHits(Row);
    }
    FPaintHits = FFindHits;
    FPaintHitsMaxLength = 0;
    // The longest hit tells how far before a row a hit may start and still reach into it. The row
    // painters take it off the row's offset to begin their binary search.
    for (const FindHit& hit : FPaintHits)
        FPaintHitsMaxLength = std::max(FPaintHitsMaxLength, hit.Length);
    FPaintHitsRow = FPainting ? first : -1;
    FPaintHitsEnd = FPainting ? last : -1;
    FPaintOffsetRow = -1;
    return FPaintHits;
}

// Gives the number of bytes of the logical line that come before Row. Within a paint PaintFindHits
// has to be called for the row first: it sets FPaintHitsEnd, which bounds the carrying, and drops
// the offset of another line.
int TTovikEditorBase::PaintRowOffset(int Row)
{
    // Painting goes down the rows: the offset of the row before is carried on.
    if (FPaintOffsetRow >= 0 && Row >= FPaintOffsetRow && Row <= FPaintHitsEnd) {
        // With 80 bytes in each row and the offset known at row 10, a call for row 12 adds 80
        // twice. A row above the one last asked for does not come here and is measured anew.
        for (; FPaintOffsetRow < Row; ++FPaintOffsetRow)
            FPaintOffset += static_cast<int>(ScreenStrings().Text(FPaintOffsetRow).size());
        return FPaintOffset;
    }
    FPaintOffset = LineByteOf(Row, 0);
    FPaintOffsetRow = FPainting ? Row : -1;
    return FPaintOffset;
}

bool TTovikEditorBase::PaintHitAt(int Row, int Col)
{
    if (!ExMarks()->FindMark()->Visible() || !(DrawHitColor() || DrawHitUnderLine()))
        return false;
    if (Row < 0 || Row >= ScreenStrings().Count())
        return false;
    const TFindHits& hits = PaintFindHits(Row);
    // The byte is made 1-based like Start and counted from the line's start. In a row at offset 80
    // the byte at index 4 becomes 85, and a hit with Start 83 and Length 3 covers 83 to 85, so it
    // is found; 86 would be past its end.
    const int byte = PaintRowOffset(Row) + RowByteOfColumn(Row, Col) + 1;
    for (const FindHit& h : hits)
        if (byte >= h.Start && byte < h.Start + h.Length)
            return true;
    return false;
}

bool TTovikEditorBase::IsShownBracketAt(int Row, int Byte) const
{
    // The match keeps 1-based bytes.
    return FBracket.Shown && ((Row == FBracket.OpenRow && Byte + 1 == FBracket.OpenCol) ||
                              (Row == FBracket.CloseRow && Byte + 1 == FBracket.CloseCol));
}

// ---------------------------------------------------------------------------------------------
// Painting

void TTovikEditorBase::Paint()
{
    // The caches hold for one paint: they are emptied before the first row and again by the scope
    // guard, which also runs when a row's painting throws. FPainting switches them on, so it must
    // be reset for calls between paints to search afresh.
    FPainting = true;
    FPaintHitsRow = FPaintOffsetRow = FPaintLineRow = -1;
    FPaintClientRight = ClientRect().right;
    TScopeExit done([this] {
        FPainting = false;
        FPaintHitsRow = FPaintOffsetRow = FPaintLineRow = -1;
        FPaintHits.clear();
        FPaintPens.clear();
    });
    // The rows read FBracket for the bracket marks, so the match is brought up to date before the
    // control paints them.
    UpdateBracketMatch();
    TTextEditor::Paint();
    DrawAllGuideLines();
}

void TTovikEditorBase::DrawAllGuideLines()
{
    DrawVerticalLines();
    DrawCobolLines();
    DrawRulerLines(false);
}

void TTovikEditorBase::DoDrawLine(const std::string& LineStr, int X, int Y, int Index, RECT ARect, bool Selected)
{
    // Within a paint the lines are drawn over every row at its end.
    if (!FPainting)
        DrawAllGuideLines();
    TTextEditor::DoDrawLine(LineStr, X, Y, Index, ARect, Selected);
    PaintRowMarks(ARect, X, Selected, Index, LineStr, Y);
}

// The layered road: background, then hits, then character marks, drawn over what came before.
// PaintRowAtOnce works out the same look without overdrawing, so a change to a colour, a condition
// or the order here needs its counterpart there, or a row would look different when it moves from
// one road to the other.
void TTovikEditorBase::PaintRowMarks(RECT Rect, int X, bool Selected, int Row, const std::string& RowText, int Y)
{
    HDC dc = Canvas()->Handle();
    if (!dc || ColWidth() <= 0)
        return;
    TTovikEditorExMarks& marks = *ExMarks();
    const int cw = ColWidth();
    const int leftLimit = Operations().TextLeft();
    const int rightLimit = RightLimit(Rect);
    const bool caretRow = Row == CaretRow();
    const std::vector<int> columns = ByteColumns(RowText, Caret()->TabSpaceCount());
    const int size = static_cast<int>(RowText.size());
    const TEditorSelection& sel = Selection();

    // 1. The row's background.
    if (caretRow && marks.DeleteRowMark()->Visible() && !UsePreview())
        DrawRowBackground(Rect, X, Row, RowText, Y, Or(marks.DeleteRowMark()->Color(), RowBackColor(Row)));
    else if (!Selected) {
        // The delete-row mark is tested first and also covers a selected part, while the
        // current-line colour is kept for the unselected parts. Filling the row wipes the text the
        // control has drawn, so DrawRowBackground writes it again.
        const bool current = caretRow && marks.CurrentLine()->Visible() && !UsePreview();
        // A row on its own background stands as the control has just drawn it.
        if (current)
            DrawRowBackground(Rect, X, Row, RowText, Y, Or(marks.CurrentLine()->Color(), RowBackColor(Row)));
    }
    if (Marks()->Underline()->Visible()) {
        if (!caretRow) {
            const bool drawn = sel.State == 2 || (sel.State == 3 && HitStyle() == hsDraw);
            if (drawn && Row >= sel.StartRow && Row <= sel.EndRow) {
                // For a selection from row 3, column 5 to row 5, column 8: row 3 is underlined
                // from 5 to the drawing limit, row 4 over its full width and row 5 from 0 to 8. In
                // box mode all three go from 5 to 8.
                const int from = sel.BoxMode || Row == sel.StartRow ? sel.StartColumn : 0;
                const int to = sel.BoxMode || Row == sel.EndRow ? sel.EndColumn : MaxDrawColumn;
                const int left = std::max(leftLimit, X + from * cw);
                const int right = std::min(rightLimit, X + std::min(to, MaxDrawColumn) * cw);
                TEditorColor* c = sel.State == 3 ? View()->Colors()->Hit() : View()->Colors()->Select();
                if (left < right)
                    Polyline(dc, {{left, Y + CharHeight()}, {right - 1, Y + CharHeight()}},
                             Or(c->BkColor(), Font()->Color()), 1);
            }
        } else {
            // The base version is called by name: this class's own DrawUnderline would draw the
            // guide lines over the whole window again for one row.
            TTextEditor::DrawUnderline();
        }
    }

    // 2. Find hits.
    if (marks.FindMark()->Visible() && (DrawHitColor() || DrawHitUnderLine()) && !FindString().empty()) {
        const TFindHits& hits = PaintFindHits(Row);
        const int rowStart = hits.empty() ? 0 : PaintRowOffset(Row);
        const int rowEnd = rowStart + size;
        // The hits are in order of their starts: the first that may reach this row, and on
        // up to the row's end.
        const int from = rowStart - FPaintHitsMaxLength;
        // With the row at offset 80 and a longest hit of 5 bytes, the search begins at hits
        // starting at byte 75. One starting at 74 covers 74 to 78 at most and cannot reach the
        // row.
        auto first = std::lower_bound(hits.begin(), hits.end(), from,
                                      [](const FindHit& H, int Byte) { return H.Start - 1 < Byte; });
        for (auto h = first; h != hits.end() && h->Start - 1 < rowEnd; ++h) {
            const FindHit& hit = *h;
            const int hs = std::max(hit.Start - 1, rowStart), he = std::min(hit.Start - 1 + hit.Length, rowEnd);
            if (hs >= he)
                continue;
            int s = hs - rowStart;
            const int e = he - rowStart;
            const int left = std::max(leftLimit, X + columns[s] * cw);
            const int right = std::min(rightLimit, X + columns[e] * cw);
            if (left >= right)
                continue;
            if (DrawHitColor() && !Selected) {
                // A hit that starts on the second byte of a pair is drawn from the first byte on,
                // since half a pair is not a character. IsDBCSTrailByteAt counts bytes from 1,
                // hence s + 1.
                if (s > 0 && IsDBCSTrailByteAt(RowText, s + 1))
                    --s;
                DrawHitText(X + columns[s] * cw, Y, Expanded(RowText, columns, s, e));
            }
            if (DrawHitUnderLine())
                DrawHitUnderline(left, right, Y + CharHeight() - 1);
        }
    }

    // 3. Character marks, only for cells starting inside the limits.
    const bool seigyo = marks.SeigyoCode()->Visible(), dbSpace = marks.DBSpaceMark()->Visible(),
               platform = marks.PlatformDependent()->Visible(), doubleByte = marks.DoubleByte()->Visible(),
               halfKana = marks.HalfDoubleByte()->Visible(), alpha = marks.HalfAlpha()->Visible(),
               space = marks.SpaceMark()->Visible(), tab = marks.TabMark()->Visible(),
               paren = marks.ParenMark()->Visible() && FBracket.Shown, digit = marks.HalfInteger()->Visible();
    if (!(seigyo || dbSpace || platform || doubleByte || halfKana || alpha || space || tab || paren || digit))
        return;
    auto color = [this](TEditorMark* m) { return Or(m->Color(), Font()->Color()); };
    // Neighbouring cells of one mark are drawn together: a run of marked bytes of one colour,
    // or a run of spaces.
    int runX = 0, runSpaces = 0;
    std::string runText;
    TColor runColor = clNone;
    // Runs of a colour wait for the row's end: a text call costs far more than its glyphs.
    std::vector<std::pair<TColor, std::vector<TMarkRun>>> runs;
    // Ends the pending run. At most one of runText and runSpaces is in use, as marked and spaced
    // flush the other's run before starting their own. Marked text goes into its colour's list for
    // the end of the row, while spaces are drawn at once.
    auto flush = [&] {
        if (!runText.empty()) {
            auto same = std::find_if(runs.begin(), runs.end(), [&](const auto& R) { return R.first == runColor; });
            if (same == runs.end())
                same = runs.insert(runs.end(), {runColor, {}});
            same->second.push_back({runX, runText});
        }
        if (runSpaces == 1)
            DrawSpaceMark(runX, Y, Selected);
        else if (runSpaces > 1)
            DrawSpaceRun(runX, Y, runSpaces, Selected);
        runText.clear();
        runSpaces = 0;
    };
    auto marked = [&](int x, char Ch, TColor Color) {
        // A run goes on only in the next cell: with columns of 8 pixels, a run at 100 holding two
        // characters takes a third at 116. A gap, another colour or waiting spaces end it.
        if (runSpaces > 0 || (!runText.empty() && (Color != runColor || x != runX + int(runText.size()) * cw)))
            flush();
        if (runText.empty())
            runX = x, runColor = Color;
        runText += Ch;
    };
    auto spaced = [&](int x) {
        if (!runText.empty() || (runSpaces > 0 && x != runX + runSpaces * cw))
            flush();
        if (runSpaces == 0)
            runX = x;
        ++runSpaces;
    };
    for (int i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(RowText[i]);
        const int x = X + columns[i] * cw;
        if (x >= rightLimit)
            break;
        // A lead byte with nothing after it in the row is a single byte.
        if (IsLead(b) && i + 1 < size) {
            flush();
            // 0x81 0x40 is the full-width space of Shift_JIS. When its left column is scrolled out
            // and its right one still shows, only the right part of the frame is drawn.
            if (dbSpace && b == 0x81 && RowText[i + 1] == 0x40) {
                if (x >= leftLimit)
                    DrawDBSpaceMark(x, Y, true);
                else if (x + cw >= leftLimit)
                    DrawDBSpaceMark(x, Y, false);
            } else if (x >= leftLimit) {
                if (platform && IsPlatformDependentChar(RowText, i + 1))
                    DrawPlatformDependentChar(x, Y, RowText.substr(i, 2));
                else if (doubleByte)
                    DrawDoubleByteChar(x, Y, RowText.substr(i, 2), Selected);
            }
            i += 2;
            continue;
        }
        if (x >= leftLimit) {
            // Control codes 1 to 26 are shown as the letters A to Z, as in caret notation: code 13
            // plus 64 gives 77, an M. The tab is left out because it has a mark of its own.
            if (seigyo && b >= 1 && b <= 26 && b != '\t')
                marked(x, static_cast<char>(b + 64), color(marks.SeigyoCode()));
            else if (b >= 0xA1 && b <= 0xDF) {
                if (halfKana)
                    marked(x, static_cast<char>(b), color(marks.HalfDoubleByte()));
            } else if (alpha && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')))
                marked(x, static_cast<char>(b), color(marks.HalfAlpha()));
            else if (b >= '0' && b <= '9') {
                if (digit)
                    marked(x, static_cast<char>(b), color(marks.HalfInteger()));
            } else if (space && b == ' ')
                spaced(x);
            else if (tab && b == '\t') {
                flush();
                const int middle = Y + CharHeight() / 2, tip = x + cw - 1;
                const int d = std::max(3, RowHeight() / 8);
                const TColor c = color(marks.TabMark());
                Polyline(dc, {{x + 1, middle}, {tip, middle}}, c, 1);
                Polyline(dc, {{tip, middle}, {tip - d, middle - d}}, c, 1);
                Polyline(dc, {{tip, middle}, {tip - d, middle + d}}, c, 1);
            } else if (paren && IsShownBracketAt(Row, i)) {
                flush();
                DrawParen(x, Y, RowText.substr(i, 1), Selected, Row, columns[i]);
            }
        }
        ++i;
    }
    flush();
    for (const auto& [c, list] : runs) {
        if (list.size() > 1)
            DrawMarkedRuns(Y, list, c, Selected);
        else if (list[0].Text.size() == 1)
            DrawMarkedChar(list[0].X, Y, list[0].Text[0], c, Selected);
        else
            DrawMarkedRun(list[0].X, Y, list[0].Text, c, Selected);
    }
}

// ---------------------------------------------------------------------------------------------
// The row in one pass

namespace {

// One character of a row as the one-pass painting composes it: what the control's row pass,
// the hits and the marks over them would leave in its columns.
struct TComposedChar
{
    int Byte, Len;         // its bytes in the row
    int Col, EndCol;       // its display columns
    TColor Top, Bottom;    // the background of the character cell and of the row's margin below it
    TColor Fore;
    TFontStyles Style;
    char Glyph;            // a byte drawn instead of the row's (a control code's letter), 0 for none
    bool Full;             // text and background over the whole row height (no mark's cell)
    bool Blank;            // no ink: a space or a tab in a style without a line through it
    bool Underlined;       // under a hit's underline
    enum { dcNone, dcSpace, dcTab, dcFrame, dcFrameRight } Decor;
};

} // namespace

// PaintRowAtOnce decides before it draws: its refusals come ahead of its first change to the DC,
// so the control's row pass starts on an untouched row. A new reason to refuse has to keep to that
// order.
void TTovikEditorBase::PaintRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text,
                                int Y)
{
    if (!PaintRowAtOnce(Rect, X, Parser, Row, Text, Y))
        TTextEditor::PaintRow(Rect, X, Parser, Row, Text, Y);
}

// The pens stay in FPaintPens until the paint ends, so the caller must not delete them. They are
// looked up by the resolved colour: two colour values with the same RGB share a pen.
HPEN TTovikEditorBase::PaintPen(TColor Color, int Width)
{
    const COLORREF c = Ref(Color);
    for (const TPaintPen& p : FPaintPens)
        if (p.Color == c && p.Width == Width)
            return static_cast<HPEN>(p.Pen.Get());
    FPaintPens.push_back({c, Width, TGdiObject(CreatePen(PS_SOLID, Width, c))});
    return static_cast<HPEN>(FPaintPens.back().Pen.Get());
}

bool TTovikEditorBase::PaintRowAtOnce(const RECT& Rect, int X, TFountainParser* Parser, int Row,
                                      const std::string& Text, int Y)
{
    // The composition holds where the layered road draws each cell from a known set of layers:
    // not for an underlined or struck-out font, per-token drawing, a handler of the row's
    // drawing, the caret-row underline and the underline of a selection, nor text beyond the
    // drawable width.
    HDC dc = Canvas()->Handle();
    const int cw = ColWidth(), ch = CharHeight(), rh = RowHeight();
    if (!dc || !FPainting || !Parser || PerTokenMode() || OnDrawLine || cw <= 0 || rh < ch)
        return false;
    const TFontStyles fontStyle = Font()->Style();
    if (fontStyle & (fsUnderline | fsStrikeOut))
        return false;
    const bool caretRow = Row == CaretRow();
    if (Marks()->Underline()->Visible()) {
        const TEditorSelection& sel = Selection();
        const bool drawn = sel.State == 2 || (sel.State == 3 && HitStyle() == hsDraw);
        if (caretRow || (drawn && Row >= sel.StartRow && Row <= sel.EndRow))
            return false;
    }
    if (Rect.right > std::max(ScreenWidthBound(), 640))
        return false;
    const int size = static_cast<int>(Text.size());
    const std::vector<int> columns = ByteColumns(Text, Caret()->TabSpaceCount());
    if (columns[size] > MaxDrawColumn)
        return false;
    TTovikEditorExMarks& marks = *ExMarks();
    const int textLeft = Operations().TextLeft();

    // The hits' bytes in the row; one that starts or ends inside a character is left to the
    // layered road.
    std::vector<std::pair<int, int>> hitBytes;
    if (marks.FindMark()->Visible() && (DrawHitColor() || DrawHitUnderLine()) && !FindString().empty()) {
        const TFindHits& hits = PaintFindHits(Row);
        const int rowStart = hits.empty() ? 0 : PaintRowOffset(Row);
        const int rowEnd = rowStart + size;
        const int rightLimit = RightLimit(Rect);
        auto first = std::lower_bound(hits.begin(), hits.end(), rowStart - FPaintHitsMaxLength,
                                      [](const FindHit& H, int Byte) { return H.Start - 1 < Byte; });
        for (auto h = first; h != hits.end() && h->Start - 1 < rowEnd; ++h) {
            const int hs = std::max(h->Start - 1, rowStart), he = std::min(h->Start - 1 + h->Length, rowEnd);
            if (hs >= he)
                continue;
            const int s = hs - rowStart, e = he - rowStart;
            // Hits out of view are passed over before the test for split characters, so a split
            // one that does not show does not send the row to the layered road.
            if (std::max(textLeft, X + columns[s] * cw) >= std::min(rightLimit, X + columns[e] * cw))
                continue;
            // A pair's two bytes share a column; every other byte starts one of its own.
            if ((s > 0 && columns[s] == columns[s - 1]) || (e < size && columns[e] == columns[e - 1]))
                return false;
            hitBytes.push_back({s, e});
        }
        std::sort(hitBytes.begin(), hitBytes.end());
    }

    // The caret row's background replaces the row's own.
    TColor rowBack = RowBackColor(Row);
    if (caretRow && !UsePreview()) {
        if (marks.DeleteRowMark()->Visible())
            rowBack = Or(marks.DeleteRowMark()->Color(), RowBackColor(Row));
        else if (marks.CurrentLine()->Visible())
            rowBack = Or(marks.CurrentLine()->Color(), RowBackColor(Row));
    }

    // The control's colours of each column.
    struct TAttr
    {
        TColor Back, Fore;
        TFontStyles Style;
    };
    const TAttr plain{rowBack, Font()->Color(), fontStyle};
    // Kept by display column, since the token walk reports columns; a character later looks up its
    // first column. Columns that no token colours keep the plain look on the row's background.
    std::vector<TAttr> base(static_cast<size_t>(columns[size]), plain);
    // The number of columns that start before the right edge, rounded up: with X at 10, an edge at
    // 100 and columns of 8 pixels, 90 pixels give 12, so a column cut by the edge still counts.
    const int rightCol = Rect.right > X ? (static_cast<int>(Rect.right) - X + cw - 1) / cw : 0;
    WalkTokens(Parser, Row, Text, [&](int Col, int EndCol, TFountainColor* Color) {
        if (Col >= rightCol)
            return false;
        // A colour with nothing set leaves the plain look. Otherwise the unset parts fall back one
        // by one, so a token with just a text colour stands on the caret row's background. The end
        // is cut to the row's width because base goes no further.
        if (Color && !(Color->BkColor() == clNone && Color->Color() == clNone && Color->Style() == 0)) {
            const TAttr token{Or(Color->BkColor(), rowBack), Or(Color->Color(), Font()->Color()),
                              Color->Style() | (fontStyle & ~fsUnderline)};
            std::fill(base.begin() + Col, base.begin() + std::min(EndCol, columns[size]), token);
        }
        return true;
    });

    // Each visible character composed: the control's colours, a hit's, a mark's cell.
    const TFountainColor& hit = *marks.Hit();
    // A hit without a background of its own takes the control's colour and not the row's, as
    // DrawHitText does.
    const TAttr hitAttr{Or(hit.BkColor(), Color()), Or(hit.Color(), Font()->Color()),
                        hit.Style() | (fontStyle & ~fsUnderline)};
    const bool seigyo = marks.SeigyoCode()->Visible(), dbSpace = marks.DBSpaceMark()->Visible(),
               platform = marks.PlatformDependent()->Visible(), doubleByte = marks.DoubleByte()->Visible(),
               halfKana = marks.HalfDoubleByte()->Visible(), alpha = marks.HalfAlpha()->Visible(),
               space = marks.SpaceMark()->Visible(), tab = marks.TabMark()->Visible(),
               paren = marks.ParenMark()->Visible() && FBracket.Shown, digit = marks.HalfInteger()->Visible();
    auto color = [this](TEditorMark* m) { return Or(m->Color(), Font()->Color()); };
    const TFontStyles markStyle = fontStyle & ~fsUnderline;
    std::vector<TComposedChar> chars;
    chars.reserve(size_t(size));
    size_t nextHit = 0;
    for (int i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(Text[i]);
        const int len = IsLead(b) && i + 1 < size ? 2 : 1;
        const int x = X + columns[i] * cw;
        if (x >= Rect.right)
            break;
        // Hits that end at or before this byte are done with. A later hit may lie inside an
        // earlier, longer one: with hits 2 to 9 and 4 to 6, the first still covers byte 7 while
        // the second does not, so the loop below looks at each hit from here on that has started.
        while (nextHit < hitBytes.size() && hitBytes[nextHit].second <= i)
            ++nextHit;
        bool inHit = false;
        for (size_t k = nextHit; k < hitBytes.size() && hitBytes[k].first <= i; ++k)
            inHit = inHit || i < hitBytes[k].second;
        if (X + columns[i + len] * cw <= Rect.left) {
            i += len;
            continue;
        }
        const TAttr a = inHit && DrawHitColor() ? hitAttr : base[size_t(columns[i])];
        TComposedChar c{i,       len,  columns[i], columns[i + len], a.Back, a.Back, a.Fore, a.Style, 0, true,
                        (b == ' ' || b == '\t') && !(a.Style & fsStrikeOut), inHit && DrawHitUnderLine(),
                        TComposedChar::dcNone};
        // A mark's cell covers the character height, not the margin below it. Top takes the mark's
        // background while Bottom keeps the one of the row, the token or the hit, which is painted
        // in the margin later.
        auto mark = [&](TColor Back, TColor Fore, TFontStyles Style, char Glyph = 0) {
            c.Top = Back;
            c.Fore = Fore;
            c.Style = Style;
            c.Glyph = Glyph;
            c.Full = false;
            c.Blank = false;
        };
        if (len == 2) {
            if (dbSpace && b == 0x81 && Text[i + 1] == 0x40) {
                if (x >= textLeft)
                    c.Decor = TComposedChar::dcFrame;
                else if (x + cw >= textLeft)
                    c.Decor = TComposedChar::dcFrameRight;
            } else if (x >= textLeft) {
                if (platform && IsPlatformDependentChar(Text, i + 1))
                    mark(SeigyoBackColor(), color(marks.PlatformDependent()), 0);
                else if (doubleByte)
                    mark(SeigyoBackColor(), color(marks.DoubleByte()), markStyle);
            }
        } else if (x >= textLeft) {
            // The tests come in the order PaintRowMarks has them, so a byte that meets two
            // conditions gets the same mark on both roads.
            if (seigyo && b >= 1 && b <= 26 && b != '\t')
                mark(SeigyoBackColor(), color(marks.SeigyoCode()), markStyle, static_cast<char>(b + 64));
            else if (b >= 0xA1 && b <= 0xDF) {
                if (halfKana)
                    mark(SeigyoBackColor(), color(marks.HalfDoubleByte()), markStyle);
            } else if (alpha && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')))
                mark(SeigyoBackColor(), color(marks.HalfAlpha()), markStyle);
            else if (b >= '0' && b <= '9') {
                if (digit)
                    mark(SeigyoBackColor(), color(marks.HalfInteger()), markStyle);
            } else if (space && b == ' ') {
                // The cell takes the row's ordinary background, even on the caret row's colour or
                // in a hit, as DrawSpaceMark does. Blank is set after the call, which clears it:
                // the cell has no glyph and may join a neighbouring run of text.
                mark(RowBackColor(Row), c.Fore, c.Style);
                c.Blank = true;
                c.Decor = TComposedChar::dcSpace;
            } else if (tab && b == '\t')
                c.Decor = TComposedChar::dcTab;
            else if (paren && IsShownBracketAt(Row, i))
                mark(ParenBackColor(false, Row, columns[i]), Or(KakkoColor(), Font()->Color()),
                     KakkoBold() ? markStyle | fsBold : markStyle);
        }
        chars.push_back(c);
        i += len;
    }

    // Drawing: the row's background, then the characters in runs of one background and one
    // colour and style (a blank character joins any), each run's cells filled by its text
    // output; the margin below the marks' cells; the hits' underlines where no mark's cell
    // covers them; the marks' lines.
    // A whole row's drawing stays inside it; a part beside a selection is clipped to itself.
    const bool whole = Rect.left == textLeft && Rect.right == FPaintClientRight;
    TGdiObject savedClip;
    bool hadClip = false;
    if (!whole) {
        savedClip.Reset(CreateRectRgn(0, 0, 0, 0));
        // GetClipRgn answers 1 when the DC has a clip region and 0 when it has none. In the second
        // case the clip is lifted again by selecting a null region, as the empty one made here
        // would shut out all drawing.
        hadClip = GetClipRgn(dc, static_cast<HRGN>(savedClip.Get())) == 1;
        IntersectClipRect(dc, Rect.left, Rect.top, Rect.right, Rect.bottom);
    }
    // Runs before savedClip is freed, being declared after it, and waits for the end of the
    // function, so the marks' lines and the end mark are clipped too.
    TScopeExit restoreClip([&] {
        if (!whole)
            SelectClipRgn(dc, hadClip ? static_cast<HRGN>(savedClip.Get()) : nullptr);
    });
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT);
    HGDIOBJ fontNow = fontBefore;
    // What the DC was last set to, so that a colour is set again only when it changes. CLR_INVALID
    // equals no result of Ref, so the first use sets it. A call that changes the DC's colours
    // between these steps would break the tracking.
    COLORREF fore = CLR_INVALID, back = CLR_INVALID;
    auto fill = [&](const RECT& R, TColor Color) {
        if (R.right <= R.left || R.bottom <= R.top)
            return;
        if (Ref(Color) != back)
            SetBkColor(dc, back = Ref(Color));
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &R, nullptr, 0, nullptr);
    };
    fill(Rect, rowBack);
    std::string text;
    std::vector<INT> advance;
    const int bottom = Y + rh;
    for (size_t k = 0; k < chars.size();) {
        const TComposedChar& first = chars[k];
        // The character that gives the run its colour and font; null as long as the run is blank.
        // In "int x" with int in blue and x in black, the blank joins the blue run, and x begins
        // the next one because its colour differs.
        const TComposedChar* styled = first.Blank ? nullptr : &first;
        size_t end = k + 1;
        for (; end < chars.size(); ++end) {
            const TComposedChar& c = chars[end];
            if (c.Full != first.Full || c.Top != first.Top)
                break;
            if (c.Blank) {
                // A style with a line through it would strike out the blanks as well, so they do
                // not join it. Blanks that are struck out themselves are not marked Blank and go
                // out as text.
                if (styled && (styled->Style & fsStrikeOut))
                    break;
                continue;
            }
            if (!styled) {
                // Blanks before it join only a style without a line through them.
                if (end > k && (c.Style & fsStrikeOut))
                    break;
                styled = &c;
            } else if (c.Fore != styled->Fore || (c.Style & ~fsUnderline) != (styled->Style & ~fsUnderline)) {
                break;
            }
        }
        const int left = X + first.Col * cw, right = X + chars[end - 1].EndCol * cw;
        // The cell is cut to the rectangle while the text below still starts at left, which may
        // lie outside: the clipped call shows the visible part and the characters keep their
        // columns.
        const RECT cell{std::max<int>(left, Rect.left), Y, std::min<int>(right, Rect.right), first.Full ? bottom : Y + ch};
        if (!styled) {
            if (first.Top != rowBack)
                fill(cell, first.Top);
        } else {
            text.clear();
            // A byte is written for each display column, with a pair giving two and a tab its
            // width in blanks, so that one advance of cw per byte holds the text on the column
            // grid. A control code's letter takes the place of its byte.
            for (size_t j = k; j < end; ++j) {
                const TComposedChar& c = chars[j];
                if (c.Glyph)
                    text += c.Glyph;
                else if (Text[c.Byte] == '\t')
                    text.append(size_t(c.EndCol - c.Col), ' ');
                else
                    text.append(Text, size_t(c.Byte), size_t(c.Len));
            }
            if (advance.size() < text.size())
                advance.resize(text.size(), cw);
            const COLORREF f = Ref(styled->Fore), bk = Ref(first.Top);
            if (f != fore)
                SetTextColor(dc, fore = f);
            if (bk != back)
                SetBkColor(dc, back = bk);
            HGDIOBJ font = StyledFont(styled->Style & ~fsUnderline);
            if (font != fontNow)
                SelectObject(dc, fontNow = font);
            ExtTextOutA(dc, left, Y, ETO_OPAQUE | ETO_CLIPPED, &cell, text.data(), static_cast<UINT>(text.size()),
                        advance.data());
        }
        k = end;
    }
    if (fontNow != fontBefore)
        SelectObject(dc, fontBefore);
    // The margin below the marks' cells keeps what the row or a hit put there.
    if (rh > ch) {
        // With characters 16 high in a row of 20, the marks' cells leave 4 pixels below them in
        // the row's background. Neighbouring mark cells with the same Bottom are filled together;
        // a Bottom equal to the row's background needs nothing.
        for (size_t k = 0; k < chars.size();) {
            const TComposedChar& c = chars[k];
            if (c.Full || c.Bottom == rowBack) {
                ++k;
                continue;
            }
            size_t end = k + 1;
            while (end < chars.size() && !chars[end].Full && chars[end].Bottom == c.Bottom)
                ++end;
            fill({std::max<int>(X + c.Col * cw, Rect.left), Y + ch, std::min<int>(X + chars[end - 1].EndCol * cw, Rect.right), bottom},
                 c.Bottom);
            k = end;
        }
    }
    // A hit's underline shows where no mark's cell was drawn over it.
    {
        // On the layered road a mark's cell is drawn after the underline and hides it, so here
        // such characters leave a gap in the line. The line takes the lowest pixel row of the
        // character cell and does not go left of the text area.
        const TColor line = Or(marks.FindMark()->Color(), Font()->Color());
        for (size_t k = 0; k < chars.size();) {
            if (!(chars[k].Underlined && chars[k].Full)) {
                ++k;
                continue;
            }
            size_t end = k + 1;
            while (end < chars.size() && chars[end].Underlined && chars[end].Full)
                ++end;
            const int left = std::max<int>({X + chars[k].Col * cw, textLeft, static_cast<int>(Rect.left)});
            const int right = std::min<int>(X + chars[end - 1].EndCol * cw, Rect.right);
            fill({left, Y + ch - 1, right, Y + ch}, line);
            k = end;
        }
    }
    // The marks' lines.
    const HGDIOBJ penBefore = GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ penNow = penBefore;
    auto usePen = [&](TColor Color, int Width) {
        HGDIOBJ pen = PaintPen(Color, Width);
        if (pen != penNow)
            SelectObject(dc, penNow = pen);
    };
    // A polyline with its last point drawn too, in a pen of one pixel.
    auto polyline = [&](std::initializer_list<POINT> Points, COLORREF Color) {
        const POINT* p = Points.begin();
        MoveToEx(dc, p[0].x, p[0].y, nullptr);
        for (size_t i = 1; i < Points.size(); ++i)
            LineTo(dc, p[i].x, p[i].y);
        SetPixel(dc, p[Points.size() - 1].x, p[Points.size() - 1].y, Color);
    };
    std::vector<POINT> points;
    // The lines come after the runs, whose opaque cells would otherwise cover them.
    for (const TComposedChar& c : chars) {
        const int x = X + c.Col * cw;
        switch (c.Decor) {
        case TComposedChar::dcTab: {
            const TColor tc = color(marks.TabMark());
            usePen(tc, 1);
            const int middle = Y + ch / 2, tip = x + cw - 1, d = std::max(3, rh / 8);
            polyline({{x + 1, middle}, {tip, middle}}, Ref(tc));
            polyline({{tip, middle}, {tip - d, middle - d}}, Ref(tc));
            polyline({{tip, middle}, {tip - d, middle + d}}, Ref(tc));
            break;
        }
        case TComposedChar::dcFrame:
        case TComposedChar::dcFrameRight: {
            const TColor fc = color(marks.DBSpaceMark());
            usePen(fc, 1);
            // With columns of 8 pixels a frame at 100 runs to 115, the last pixel of the pair's
            // second column, and stays one pixel inside the cell above and below. The half-hidden
            // one starts at the text's left edge and is open there.
            const int r = x + 2 * cw - 1, top = Y + 1, foot = Y + ch - 2;
            if (c.Decor == TComposedChar::dcFrame)
                polyline({{x, top}, {r, top}, {r, foot}, {x, foot}, {x, top}}, Ref(fc));
            else
                polyline({{textLeft, top}, {r, top}, {r, foot}, {textLeft, foot}}, Ref(fc));
            break;
        }
        default:
            break;
        }
    }
    // The spaces' marks in one call, as a run of them is drawn.
    int spaces = 0;
    const int pen = MarkPenWidth(cw);
    const int middle = Y + ch / 2, foot = Y + ch * 4 / 5, top = middle + pen - 1;
    // With characters 16 high and a pen of 1, middle is Y + 8, foot Y + 12 and top Y + 8. The last
    // stroke is aimed at Y + 7, and as its end point is not drawn it stops at Y + 8. When the
    // stroke has no height to rise, the end pixel is set by hand instead.
    const bool reach = pen == 1 && foot > top;
    for (const TComposedChar& c : chars) {
        if (c.Decor != TComposedChar::dcSpace)
            continue;
        const int x = X + c.Col * cw;
        points.push_back({x + 1, middle + 1});
        points.push_back({x + 1, foot});
        points.push_back({x + cw - 2, foot});
        points.push_back({x + cw - 2, reach ? top - 1 : top});
        ++spaces;
    }
    if (spaces > 0) {
        const TColor sc = color(marks.SpaceMark());
        usePen(sc, pen);
        const std::vector<DWORD> counts(size_t(spaces), 4);
        PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(spaces));
        if (pen == 1 && !reach)
            for (int k = 0; k < spaces; ++k)
                SetPixel(dc, points[size_t(k) * 4 + 3].x, points[size_t(k) * 4 + 3].y, Ref(sc));
    }
    // The pen belongs to FPaintPens and is deleted at the end of the paint, so it must not stay
    // selected.
    if (penNow != penBefore)
        SelectObject(dc, penBefore);
    DrawEndMark(Row, Text, X, Y, clNone, RowBackColor(Row), false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The primitives

void TTovikEditorBase::DrawRowBackground(RECT Rect, int X, int Row, const std::string& RowText, int Y, TColor Color)
{
    // The fill wipes the row's text, so it is written again in two passes: the whole row in the
    // font's colour, then the coloured tokens over it on their own backgrounds.
    HDC dc = Canvas()->Handle();
    Fill(dc, Rect, Color);
    const std::vector<int> columns = ByteColumns(RowText, Caret()->TabSpaceCount());
    const int size = static_cast<int>(RowText.size());
    const std::string expanded = Expanded(RowText, columns, 0, size);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(Font()->Color()));
    {
        TSelectObject font(dc, StyledFont(Font()->Style()));
        DrawTextOut(Rect, X, ETO_CLIPPED, expanded, Y);
    }
    std::unique_ptr<TFountainParser> parser;
    if (TFountain* fountain = ActiveFountain())
        parser = fountain->CreateParser();
    if (!parser)
        return;
    TEditorScreenStrings& rows = ScreenStrings();
    // A token may be cut by the wrap, and the parser needs the rest of it to see what it is, so
    // the next row's text is added for the scan. A token starting in the added part ends the loop,
    // and one that runs into it is cut to this row.
    std::string scanned = RowText;
    if (rows.RowKind(Row) == rkWrapped && Row + 1 < rows.Count())
        scanned += rows.Text(Row + 1);
    parser->Start(scanned, rows.RowAttributeData(Row));
    const int cw = ColWidth();
    while (parser->NextToken()) {
        const int start = parser->TokenStart();
        if (start >= size)
            break;
        const int end = std::min(start + parser->TokenLength(), size);
        const int left = X + columns[start] * cw, right = X + columns[end] * cw;
        if (right <= Rect.left)
            continue;
        if (left >= Rect.right)
            break;
        TFountainColor* color = parser->TokenColor();
        if (!color || (color->Color() == clNone && color->BkColor() == clNone && color->Style() == 0))
            continue;
        // The token again over the row's own text, on its own background where it has one.
        const RECT cell{std::max<int>(left, Rect.left), Rect.top, std::min<int>(right, Rect.right), Rect.bottom};
        Fill(dc, cell, Or(color->BkColor(), Color));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Ref(Or(color->Color(), Font()->Color())));
        TSelectObject font(dc, StyledFont(color->Style() | (Font()->Style() & ~fsUnderline)));
        // Cutting the expanded text by columns works because it has one byte for each; tabs before
        // the token count as the blanks they became.
        DrawTextOut(cell, left, ETO_CLIPPED, expanded.substr(columns[start], columns[end] - columns[start]), Y);
    }
}

// Text has to be expanded already: its size gives the width of the rectangle, and a tab in it
// would count as one column. The fill goes over the whole row height, so it also colours the
// margin that a mark's cell leaves free.
void TTovikEditorBase::DrawHitText(int X, int Y, const std::string& Text)
{
    HDC dc = Canvas()->Handle();
    TFountainColor* hit = ExMarks()->Hit();
    const RECT r{X, Y, X + static_cast<int>(Text.size()) * ColWidth(), Y + RowHeight()};
    Fill(dc, r, Or(hit->BkColor(), Color()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(Or(hit->Color(), Font()->Color())));
    TSelectObject font(dc, StyledFont(hit->Style() | (Font()->Style() & ~fsUnderline)));
    DrawTextOut(r, X, ETO_CLIPPED, Text, Y);
}

void TTovikEditorBase::DrawHitUnderline(int X1, int X2, int Y)
{
    // X2 is the first pixel after the line: 100 and 116 draw 100 to 115. An empty span is left
    // out, as Polyline would still set its end pixel.
    if (X2 - 1 < X1)
        return;
    OnDC([&](HDC dc) { Polyline(dc, {{X1, Y}, {X2 - 1, Y}}, Or(ExMarks()->FindMark()->Color(), Font()->Color()), 1); });
}

// Text has one byte per column, two for a pair, and the advances pin the characters to the grid
// whatever the font's own widths. The cell ends at the character height, which leaves the margin
// and what a hit painted there.
void TTovikEditorBase::DrawMarkCell(int X, int Y, const std::string& Text, TColor Color, TColor BkColor,
                                    TFontStyles Style)
{
    HDC dc = Canvas()->Handle();
    const int cw = ColWidth();
    const RECT r{X, Y, X + static_cast<int>(Text.size()) * cw, Y + CharHeight()};
    const std::vector<INT> advance(Text.size(), cw);
    TSelectObject font(dc, StyledFont(Style));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, Ref(BkColor));
    SetTextColor(dc, Ref(Color));
    // The cells filled and the characters drawn in one call.
    ExtTextOutA(dc, X, Y, ETO_OPAQUE | ETO_CLIPPED, &r, Text.data(), static_cast<UINT>(Text.size()), advance.data());
    SetBkMode(dc, TRANSPARENT);
}

void TTovikEditorBase::DrawMarkedChar(int X, int Y, char Ch, TColor Color, bool Selected)
{
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : SeigyoBackColor();
    DrawMarkCell(X, Y, std::string(1, Ch), Color, back, Font()->Style() & ~fsUnderline);
}

void TTovikEditorBase::DrawMarkedRun(int X, int Y, const std::string& Text, TColor Color, bool Selected)
{
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : SeigyoBackColor();
    DrawMarkCell(X, Y, Text, Color, back, Font()->Style() & ~fsUnderline);
}

// Runs must not be empty and must be in order of X without overlapping, as PaintRowMarks collects
// them: the gap to the next run goes into the advance of a run's last character.
void TTovikEditorBase::DrawMarkedRuns(int Y, const std::vector<TMarkRun>& Runs, TColor Color, bool Selected)
{
    HDC dc = Canvas()->Handle();
    const int cw = ColWidth();
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : SeigyoBackColor();
    // The cells filled one by one, the characters drawn in one call that steps over the gaps,
    // clipped to the cells as each run's own call would be.
    std::string text;
    std::vector<INT> advance;
    TGdiObject clip(CreateRectRgn(0, 0, 0, 0));
    for (size_t k = 0; k < Runs.size(); ++k) {
        const TMarkRun& run = Runs[k];
        const RECT r{run.X, Y, run.X + static_cast<int>(run.Text.size()) * cw, Y + CharHeight()};
        Fill(dc, r, back);
        TGdiObject cell(CreateRectRgnIndirect(&r));
        CombineRgn(static_cast<HRGN>(clip.Get()), static_cast<HRGN>(clip.Get()), static_cast<HRGN>(cell.Get()), RGN_OR);
        text += run.Text;
        advance.insert(advance.end(), run.Text.size(), cw);
        // With columns of 8 pixels, a run "12" at 100 and the next at 140, the 2 stands at 108 and
        // gets an advance of 140 - 108 = 32, so the following character lands on 140.
        if (k + 1 < Runs.size())
            advance.back() = Runs[k + 1].X - (run.X + static_cast<int>(run.Text.size() - 1) * cw);
    }
    const int saved = SaveDC(dc);
    ExtSelectClipRgn(dc, static_cast<HRGN>(clip.Get()), RGN_AND);
    {
        TSelectObject font(dc, StyledFont(Font()->Style() & ~fsUnderline));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Ref(Color));
        ExtTextOutA(dc, Runs[0].X, Y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), advance.data());
    }
    RestoreDC(dc, saved);
}

void TTovikEditorBase::DrawDoubleByteChar(int X, int Y, const std::string& Text, bool Selected)
{
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : SeigyoBackColor();
    DrawMarkCell(X, Y, Text, Or(ExMarks()->DoubleByte()->Color(), Font()->Color()), back,
                 Font()->Style() & ~fsUnderline);
}

void TTovikEditorBase::DrawPlatformDependentChar(int X, int Y, const std::string& Text)
{
    DrawMarkCell(X, Y, Text, Or(ExMarks()->PlatformDependent()->Color(), Font()->Color()), SeigyoBackColor(), 0);
}

void TTovikEditorBase::DrawDBSpaceMark(int X, int Y, bool LeftVisible)
{
    HDC dc = Canvas()->Handle();
    const TColor c = Or(ExMarks()->DBSpaceMark()->Color(), Font()->Color());
    const int right = X + 2 * ColWidth() - 1, top = Y + 1, bottom = Y + CharHeight() - 2;
    if (LeftVisible) {
        Polyline(dc, {{X, top}, {right, top}, {right, bottom}, {X, bottom}, {X, top}}, c, 1);
        return;
    }
    // Only the right half shows: the outline without its left side.
    const int left = Operations().TextLeft();
    Polyline(dc, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, c, 1);
}

void TTovikEditorBase::DrawSpaceMark(int X, int Y, bool Selected)
{
    HDC dc = Canvas()->Handle();
    const int cw = ColWidth();
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : RowBackColor(RowAtY(Y));
    Fill(dc, {X, Y, X + cw, Y + CharHeight()}, back);
    const int pen = MarkPenWidth(cw);
    const int middle = Y + CharHeight() / 2, foot = Y + CharHeight() * 4 / 5;
    Polyline(dc, {{X + 1, middle + 1}, {X + 1, foot}, {X + cw - 2, foot}, {X + cw - 2, middle + pen - 1}},
             Or(ExMarks()->SpaceMark()->Color(), Font()->Color()), pen);
}

// Gives the marks DrawSpaceMark would give for each space, with one fill and one call for the
// lines. PaintRowAtOnce builds its points by the same formulas, so the three have to be changed
// together.
void TTovikEditorBase::DrawSpaceRun(int X, int Y, int Count, bool Selected)
{
    HDC dc = Canvas()->Handle();
    const int cw = ColWidth();
    const TColor back = Selected ? Or(View()->Colors()->Select()->BkColor(), Font()->Color()) : RowBackColor(RowAtY(Y));
    Fill(dc, {X, Y, X + Count * cw, Y + CharHeight()}, back);
    const int pen = MarkPenWidth(cw);
    const int middle = Y + CharHeight() / 2, foot = Y + CharHeight() * 4 / 5;
    std::vector<POINT> points;
    points.reserve(size_t(Count) * 4);
    // A pen of one pixel leaves each shape's last point out, as LineTo does: the rising last
    // stroke goes one pixel further instead of a pixel set for each space.
    const int top = middle + pen - 1;
    const bool reach = pen == 1 && foot > top;
    for (int k = 0, x = X; k < Count; ++k, x += cw) {
        points.push_back({x + 1, middle + 1});
        points.push_back({x + 1, foot});
        points.push_back({x + cw - 2, foot});
        points.push_back({x + cw - 2, reach ? top - 1 : top});
    }
    const std::vector<DWORD> counts(size_t(Count), 4);
    const TColor color = Or(ExMarks()->SpaceMark()->Color(), Font()->Color());
    TGdiObject p(CreatePen(PS_SOLID, pen, Ref(color)));
    TSelectObject selected(dc, p.Get());
    PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(Count));
    if (pen == 1 && !reach)
        for (int k = 0; k < Count; ++k)
            SetPixel(dc, points[size_t(k) * 4 + 3].x, points[size_t(k) * 4 + 3].y, Ref(color));
}

void TTovikEditorBase::DrawZeroMark(int X, int Y)
{
    OnDC([&](HDC dc) {
        const int pen = MarkPenWidth(ColWidth());
        const int y = Y + CharHeight() / 2;
        Polyline(dc, {{X, y}, {X + ColWidth() - Margin()->Character(), y}}, Font()->Color(), pen);
    });
}

void TTovikEditorBase::DrawParen(int X, int Y, const std::string& Text, bool Selected, int Row, int Col)
{
    HDC dc = Canvas()->Handle();
    const RECT r{X, Y, X + static_cast<int>(Text.size()) * ColWidth(), Y + CharHeight()};
    Fill(dc, r, ParenBackColor(Selected, Row, Col));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(Or(KakkoColor(), Font()->Color())));
    TSelectObject font(dc, StyledFont((Font()->Style() & ~fsUnderline) | (KakkoBold() ? fsBold : 0)));
    DrawTextOut(r, X, ETO_CLIPPED, Text, Y);
}

// The first match decides: the selection, the current line's colour, a hit, then the row's own
// background. On the current line a bracket inside a hit therefore shows the line's colour. Both
// painting roads ask here, PaintRowAtOnce with Selected false.
TColor TTovikEditorBase::ParenBackColor(bool Selected, int Row, int Col)
{
    TTovikEditorExMarks& marks = *ExMarks();
    if (Selected)
        return Or(View()->Colors()->Select()->BkColor(), Font()->Color());
    if (Row == CaretRow() && marks.CurrentLine()->Visible() && !UsePreview())
        return Or(marks.CurrentLine()->Color(), RowBackColor(Row));
    if (DrawHitColor() && PaintHitAt(Row, Col))
        return Or(marks.Hit()->BkColor(), Color());
    return RowBackColor(Row);
}

// Rows count from 0 and are shown from 1. The number is filled up with blanks to the bar's columns
// and set against the right edge: row 41 in 5 columns gives three blanks and 42. The length is
// compared as int first, as the unsigned difference would wrap for a longer number.
void TTovikEditorBase::DrawLineNumber(RECT Rect, int Row)
{
    OnDC([&](HDC dc) {
        const int columns = Leftbar()->Column();
        std::string text = std::to_string(Row + 1);
        if (static_cast<int>(text.size()) < columns)
            text.insert(0, columns - text.size(), ' ');
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Ref(Or(Leftbar()->Color(), Font()->Color())));
        TSelectObject font(dc, StyledFont(Font()->Style()));
        const int x = Rect.right - static_cast<int>(text.size()) * ColWidth();
        ExtTextOutA(dc, x, Rect.top, ETO_CLIPPED, &Rect, text.data(), static_cast<UINT>(text.size()), nullptr);
    });
}

void TTovikEditorBase::DrawSelectedRow(RECT Rect, int X, int Row, const std::string& RowText, int Y, TColor Color)
{
    HDC dc = Canvas()->Handle();
    if (!dc)
        return;
    TEditorColor* c = Selection().State == 3 ? View()->Colors()->Hit() : View()->Colors()->Select();
    Fill(dc, Rect, Or(c->BkColor(), Color));
    const std::vector<int> columns = ByteColumns(RowText, Caret()->TabSpaceCount());
    const int size = static_cast<int>(RowText.size());
    const int end = X + columns[size] * ColWidth();
    // The first fill covers the rectangle, so the part past the end of the text is given its
    // ordinary background back; a tab inside the text stays in the selection's colour.
    if (end < Rect.right)
        Fill(dc, {std::max<int>(end, Rect.left), Rect.top, Rect.right, Rect.bottom}, Color);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(Or(c->Color(), Color)));
    {
        TSelectObject font(dc, StyledFont(Font()->Style()));
        DrawTextOut(Rect, X, ETO_CLIPPED, Expanded(RowText, columns, 0, size), Y);
    }
    // The tokens' styles over the selected text.
    std::unique_ptr<TFountainParser> parser;
    if (TFountain* fountain = ActiveFountain())
        parser = fountain->CreateParser();
    if (!parser)
        return;
    parser->Start(RowText, ScreenStrings().RowAttributeData(Row));
    while (parser->NextToken()) {
        const int start = parser->TokenStart();
        if (start >= size)
            break;
        const int stop = std::min(start + parser->TokenLength(), size);
        TFountainColor* color = parser->TokenColor();
        // Tokens with a style, such as bold, are drawn again in that font and in the selection's
        // text colour, over the text already there. Their own colours are not used here, so a
        // token that has colours alone is passed over.
        if (!color || color->Style() == 0)
            continue;
        const int left = X + columns[start] * ColWidth();
        const RECT cell{std::max<int>(left, Rect.left), Rect.top,
                        std::min<int>(X + columns[stop] * ColWidth(), Rect.right), Rect.bottom};
        TSelectObject font(dc, StyledFont(color->Style() | (Font()->Style() & ~fsUnderline)));
        DrawTextOut(cell, left, ETO_CLIPPED, Expanded(RowText, columns, start, stop), Y);
    }
}

// ---------------------------------------------------------------------------------------------
// Guide lines

void TTovikEditorBase::DrawGuideLine(HDC DC, int X, int Top, int Bottom, TColor Color)
{
    const RECT client = ClientRect();
    // Lines scrolled out to the left would fall on the left bar, so a line is drawn only between
    // the text's left edge and the client's right edge. It is a fill one pixel wide and needs no
    // pen.
    if (X < Operations().TextLeft() || X >= client.right || Bottom <= Top)
        return;
    Fill(DC, {X, Top, X + 1, Bottom}, Color);
}

void TTovikEditorBase::DrawVerticalLine(TVerticalLine* Line)
{
    if (!Line || !Line->Visible() || !HandleAllocated() || ColWidth() <= 0)
        return;
    OnDC([&](HDC dc) {
        DrawGuideLine(dc, ColumnX(Line->Position()), Operations().TextTop(), ClientRect().bottom, Line->Color());
    });
}

void TTovikEditorBase::DrawVerticalLines()
{
    for (int i = 0; i < VerticalLines()->Count(); ++i)
        DrawVerticalLine(VerticalLines()->Items(i));
}

void TTovikEditorBase::DrawCobolLines()
{
    if (!CobolMode() || !HandleAllocated() || ColWidth() <= 0)
        return;
    OnDC([&](HDC dc) {
        const int top = Operations().TextTop(), bottom = ClientRect().bottom;
        // Seven columns lie before the first line and 72 before the second, which frames columns 8
        // to 72 of fixed-format COBOL. The first line takes the last pixel of the seventh column,
        // the second the first pixel after the 72nd.
        DrawGuideLine(dc, ColumnX(7) - 1, top, bottom, CobolColor());
        DrawGuideLine(dc, ColumnX(72), top, bottom, CobolColor());
    });
}

void TTovikEditorBase::DrawRulerLines(bool RulerOnly)
{
    if (!HasRulerLines() || !HandleAllocated() || ColWidth() <= 0)
        return;
    // These lines start at the top of the window and so cross the ruler as well; with RulerOnly
    // they stop where the text begins.
    const int bottom = RulerOnly ? Operations().TextTop() : ClientRect().bottom;
    OnDC([&](HDC dc) {
        for (int i = 0; i < FRulerLines->Count(); ++i) {
            TVerticalLine* line = FRulerLines->Items(i);
            if (line->Visible())
                DrawGuideLine(dc, ColumnX(line->Position()) - 1, 0, bottom, VerticalLineColor());
        }
    });
}

void TTovikEditorBase::DrawUnderline()
{
    // The control's underline runs across the guide lines, which are therefore drawn again on top.
    TTextEditor::DrawUnderline();
    DrawAllGuideLines();
}

void TTovikEditorBase::EraseRulerMark()
{
    TTextEditor::EraseRulerMark();
    if (Ruler()->Visible())
        DrawRulerLines(true);
}

bool TTovikEditorBase::PointInRuler(POINT Point) const
{
    return FRulerClicks && Ruler()->Visible() && !UsePreview() && Point.x > Operations().TextLeft() &&
           Point.y < Operations().TextTop();
}

bool TTovikEditorBase::MouseDownHook() { return PointInRuler(MouseHookPoint()); }

bool TTovikEditorBase::MouseUpHook() { return PointInRuler(MouseHookPoint()); }

void TTovikEditorBase::MouseUpHandled()
{
    if (ColWidth() <= 0)
        return;
    const POINT p = MouseHookPoint();
    // With the first shown column 10, columns of 8 pixels and a text edge at 40, a click at 75
    // gives 10 + 35 / 8 = 14. It does not matter which part of the column was hit.
    ToggleRulerLine(TopCol() + (p.x - Operations().TextLeft()) / ColWidth());
}

void TTovikEditorBase::ToggleRulerLine(int Column)
{
    if (Column <= 0)
        return;
    // The guard lets the caret go again on both ways out, after a line is removed and after one is
    // added.
    LockCaret();
    TScopeExit unlock([this] { UnlockCaret(); });
    TVerticalLines* lines = RulerLines();
    for (int i = 0; i < lines->Count(); ++i) {
        TVerticalLine* line = lines->Items(i);
        // A hidden line at this column does not count, so a click there adds a visible one. After
        // Delete the loop must end, as the count and the line pointer no longer hold.
        if (line->Visible() && line->Position() == Column) {
            lines->Delete(i);
            return;
        }
    }
    TVerticalLine* line = lines->Add();
    line->SetColor(VerticalLineColor());
    line->SetPosition(Column);
    line->SetVisible(true);
}

// ---------------------------------------------------------------------------------------------
// Other painting overrides

void TTovikEditorBase::DrawEofMark(int X, int Y, TColor BkColor)
{
    HDC dc = Canvas()->Handle();
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    TScopeExit restore([&] { RestoreDC(dc, saved); });
    const RECT r{X, Y, X + 6 * ColWidth(), Y + CharHeight()};
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetTextColor(dc, Ref(Or(Marks()->EofMark()->Color(), Font()->Color())));
    SetBkMode(dc, TRANSPARENT);
    TSelectObject font(dc, StyledFont(Font()->Style()));
    DrawTextOut(r, X, ETO_CLIPPED, "[EOF]", Y);
}

void TTovikEditorBase::DrawSelRetMark(int X, int Y, TColor Color)
{
    TEditorColor* c = Selection().State == 3 ? View()->Colors()->Hit() : View()->Colors()->Select();
    // The background goes over the whole row height before the mark is drawn on it; the other
    // order would cover the mark.
    OnDC([&](HDC dc) { Fill(dc, {X, Y, X + ColWidth(), Y + RowHeight()}, Or(c->BkColor(), Font()->Color())); });
    DrawRetMark(X, Y, Color);
}

void TTovikEditorBase::DrawSelWrapMark(int X, int Y, TColor Color)
{
    TEditorColor* c = Selection().State == 3 ? View()->Colors()->Hit() : View()->Colors()->Select();
    OnDC([&](HDC dc) { Fill(dc, {X, Y, X + ColWidth(), Y + RowHeight()}, Or(c->BkColor(), Font()->Color())); });
    DrawWrapMark(X, Y, Color);
}

void TTovikEditorBase::PaintImagebar(int FirstRow, int LastRow)
{
    // The cell background, the first digit mark and the first image mark one digit width
    // further right, 2 pixels below the row top: the control's own image bar.
    TTextEditor::PaintImagebar(FirstRow, LastRow);
}
