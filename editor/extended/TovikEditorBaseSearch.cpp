// The extended editor's search and replace framework: moving from hit to hit, the plain
// searches over the whole text, and the replacement helpers its descendants build on.
// Matching is left to the descendants: TTovikEditorAWK with the built-in engine and plain text,
// TTovikEditorOnig with Oniguruma. A replacement searches on in one text from each hit, so its
// work is linear in the text; the texts that need no editor live in editor/ReplaceText.
#include "editor/ReplaceText.h"
#include "editor/extended/TovikEditorBase.h"

#include <algorithm>

namespace {

// Without word wrap only hits that start within this many bytes of their line count.
constexpr int LongLineHitLimit = 32768;

} // namespace

// ---------------------------------------------------------------------------------------------
// Positions

std::string TTovikEditorBase::LogicalLineText(int Row) const
{
    // The text is read from the first row of Row's line, so any row of a wrapped line gives the
    // same answer. A Row outside the text gives an empty string, as an empty line does.
    const TEditorScreenStrings& rows = ScreenStrings();
    if (Row < 0 || Row >= rows.Count())
        return std::string();
    TRowKind last;
    int taken;
    std::string text;
    rows.GetLineText(rows.LineStartRow(Row), -1, last, taken, text);
    // A last row of kind rkLineEnd brings its two break bytes along. They are cut, so that offsets
    // into the result stay within the line's own text.
    if (last == rkLineEnd && text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

// The break belongs to the line's last row, so the kind is read there: the rows before it are
// rkWrapped.
bool TTovikEditorBase::LogicalLineHasBreak(int Row) const
{
    const TEditorScreenStrings& rows = ScreenStrings();
    return rows.KindOf(rows.LineEndRow(Row)) == rkLineEnd;
}

// Turns a byte of a screen row into an offset in its logical line by adding the sizes of the
// wrapped rows above. With two rows of 80 bytes above, byte 5 of the third row gives 165. Byte
// itself is not checked against the row's size.
int TTovikEditorBase::LineByteOf(int Row, int Byte) const
{
    const TEditorScreenStrings& rows = ScreenStrings();
    // Within a paint the offset found last is carried on down its line: the walk to the start
    // of a long line is made once per paint.
    if (FPainting && FPaintLineRow >= 0 && FPaintLineRow <= Row) {
        // Adds the rows between the cached row and Row. The loop stops early at a row that is not
        // wrapped: Row then lies in a later line, the cached offset is of no use, and the full
        // walk below runs.
        int offset = FPaintLineOffset, r = FPaintLineRow;
        for (; r < Row && rows.KindOf(r) == rkWrapped; ++r)
            offset += static_cast<int>(rows.Text(r).size());
        if (r == Row) {
            FPaintLineRow = Row;
            FPaintLineOffset = offset;
            return offset + Byte;
        }
    }
    // The rows above in the same line, summed on the way up to its start.
    int offset = 0;
    for (int r = Row; r > 0 && rows.KindOf(r - 1) == rkWrapped; --r)
        offset += static_cast<int>(rows.Text(r - 1).size());
    // Nothing here compares the cached offset with the rows, so it is kept and used only while
    // FPainting is set.
    if (FPainting) {
        FPaintLineRow = Row;
        FPaintLineOffset = offset;
    }
    return offset + Byte;
}

bool TTovikEditorBase::LineTextAround(int Row, int First, int Last, int Margin, std::string& Text, int& Base,
                                      int& From, int& To)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    if (Row < 0 || Row >= rows.Count())
        return false;
    // The line's rows are walked only as far as the part and the margin reach: a long line's
    // other rows are never visited.
    auto continues = [&rows](int R) { return R < rows.Count() - 1 && rows.KindOf(R) == rkWrapped; };
    // A bound beyond Row is pulled in to the edge of Row's line. With a line of rows 10 to 12 and
    // Row 11, a range of 0 to 50 becomes 10 to 12. A range of 20 to 50 becomes 20 to 12, and the
    // crossed bounds tell that it misses the line.
    if (First <= Row) {
        int r = Row;
        while (r > First && continues(r - 1))
            --r;
        First = r;
    }
    if (Last >= Row) {
        int r = Row;
        while (r < Last && continues(r))
            ++r;
        Last = r;
    }
    if (First > Last)
        return false;
    // From and To are the line offsets of the part without its margin, Base that of the first byte
    // in Text. A position in Text plus Base is therefore a position in the line.
    From = LineByteOf(First, 0);
    To = From;
    for (int r = First; r <= Last; ++r)
        To += static_cast<int>(rows.Text(r).size());
    int r0 = First;
    Base = From;
    // Rows are taken whole, so the margin can turn out larger than asked: with Margin 7 and a row
    // of 80 bytes above, Base ends up 80 below From. It is smaller only where the line starts.
    while (r0 > 0 && continues(r0 - 1) && Base > From - Margin)
        Base -= static_cast<int>(rows.Text(--r0).size());
    Text.clear();
    for (int r = r0, end = Base; r < rows.Count() && (r <= Last || end < To + Margin); ++r) {
        Text += rows.Text(r);
        end += static_cast<int>(rows.Text(r).size());
        if (!continues(r))
            break;
    }
    return true;
}

// Counts two bytes for each row that ends in a break, so the result can index RowsToText(). With
// "abc" and a break in row 0, byte 1 of row 1 is 3 + 2 + 1 = 6. The walk starts at row 0 on each
// call.
int64_t TTovikEditorBase::TextOffsetOf(int Row, int Byte) const
{
    const TEditorScreenStrings& rows = ScreenStrings();
    int64_t offset = Byte;
    for (int r = 0; r < Row && r < rows.Count(); ++r)
        offset += static_cast<int64_t>(rows.Text(r).size()) + (rows.RowKind(r) == rkLineEnd ? 2 : 0);
    return offset;
}

int TTovikEditorBase::SelectionBytes() const
{
    const TEditorSelection& s = Selection();
    if (s.State != 2 && s.State != 3)
        return 0;
    // Counted from the start row only: searching from hit to hit stays linear in the text.
    const TEditorScreenStrings& rows = ScreenStrings();
    // EndByte is the last selected byte, hence the + 1. From byte 3 of "hello" to byte 1 of the
    // next line this starts at 2 - 3 = -1, and the loop adds 5 + 2, giving 6 with the break.
    int64_t bytes = s.EndByte + 1 - s.StartByte;
    for (int r = s.StartRow; r < s.EndRow && r < rows.Count(); ++r)
        bytes += static_cast<int64_t>(rows.Text(r).size()) + (rows.RowKind(r) == rkLineEnd ? 2 : 0);
    return static_cast<int>(bytes);
}

// Start is zero-based and counts from the start of LineRow, but may reach past that row: the plain
// searches pass row 0 and an offset into the whole text. FindHit::Start is one-based, hence the -
// 1 at the callers that use it.
void TTovikEditorBase::SelectHit(int LineRow, int64_t Start, int Length)
{
    ClearSelection();
    SetCaretByte(LineRow, static_cast<int>(Start));
    SetSelLength(Length);
}

// Gives the place a search goes on from: a screen row and an offset in its logical line, not in
// the row. False means there are no rows at all.
bool TTovikEditorBase::CaretLinePosition(bool Forward, int& Row, int& Byte) const
{
    const TEditorScreenStrings& rows = ScreenStrings();
    if (rows.Count() == 0)
        return false;
    const TEditorSelection& s = Selection();
    if (HitStyle() == hsCaret && (s.State == 2 || s.State == 3)) {
        // The caret stands for the hit's start, wherever the control put it when the hit
        // became a selection: forwards from behind the hit, backwards from before it.
        Row = s.StartRow;
        Byte = LineByteOf(Row, s.StartByte) + (Forward ? SelectionBytes() : 0);
        return true;
    }
    Row = std::clamp(CaretRow(), 0, rows.Count() - 1);
    Byte = LineByteOf(Row, CaretByte());
    return true;
}

// ---------------------------------------------------------------------------------------------
// From hit to hit

bool TTovikEditorBase::NextHitInLine(int Row, int Byte, FindHit& Hit)
{
    // Start is one-based and Byte zero-based, so Start > Byte accepts a hit that begins right at
    // Byte: with Byte 5, a hit with Start 6 counts. The first that fits wins, which relies on
    // FFindHits being in ascending order.
    CollectFindHits(Row);
    for (const FindHit& h : FFindHits)
        if (h.Start > Byte && (WordWrap() || h.Start <= LongLineHitLimit)) {
            Hit = h;
            return true;
        }
    return false;
}

bool TTovikEditorBase::PrevHitInLine(int Row, int Byte, FindHit& Hit)
{
    // Lowering Byte to the limit lets the one comparison below skip the hits behind it. Start <=
    // Byte accepts only hits that begin before Byte: with Byte 5, Start 6 is passed over, so a hit
    // that begins at the caret is not found again.
    if (!WordWrap())
        Byte = std::min(Byte, LongLineHitLimit);
    CollectFindHits(Row);
    for (auto h = FFindHits.rbegin(); h != FFindHits.rend(); ++h)
        if (h->Start <= Byte) {
            Hit = *h;
            return true;
        }
    return false;
}

bool TTovikEditorBase::FindNextHit()
{
    const TEditorScreenStrings& rows = ScreenStrings();
    int caretRow, byte;
    if (!CaretLinePosition(true, caretRow, byte))
        return false;
    FindHit hit;
    // The caret's offset counts in its own line only; each later line is searched from 0.
    for (int row = rows.LineStartRow(caretRow); row < rows.Count(); row = rows.LineEndRow(row) + 1, byte = 0)
        if (NextHitInLine(row, byte, hit)) {
            SelectHit(row, hit.Start - 1, hit.Length);
            return true;
        }
    return false;
}

bool TTovikEditorBase::FindPrevHit()
{
    const TEditorScreenStrings& rows = ScreenStrings();
    int caretRow, byte;
    if (!CaretLinePosition(false, caretRow, byte))
        return false;
    FindHit hit;
    for (int row = rows.LineStartRow(caretRow); row >= 0;) {
        if (PrevHitInLine(row, byte, hit)) {
            SelectHit(row, hit.Start - 1, hit.Length);
            // In these styles CaretLinePosition reads the caret itself, so it must stand on the
            // hit's start: from a caret behind the hit, the next backward search would find the
            // same hit again.
            if (HitStyle() != hsCaret)
                SetCaretByte(row, hit.Start - 1);
            return true;
        }
        if (row == 0)
            break;
        row = rows.LineStartRow(row - 1);
        // The length plus two bytes for a break lies behind the line's text, so the line above is
        // searched from its very end.
        byte = static_cast<int>(LogicalLineText(row).size()) + 2;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The plain searches over the whole text

bool TTovikEditorBase::PlainFindForward()
{
    if (FPlainSearchDisabled)
        return false;
    const TEditorSelection& s = Selection();
    // The search goes on behind the selection's last byte, so the current hit is not found again
    // and its matches do not overlap it.
    const int64_t from = (s.State == 2 || s.State == 3) ? TextOffsetOf(s.EndRow, s.EndByte + 1)
                                                        : TextOffsetOf(CaretRow(), CaretByte());
    const std::string text = ScreenStrings().RowsToText();
    if (from > static_cast<int64_t>(text.size()))
        return false;
    int length = 0;
    // The position comes back one-based, with 0 or less for no match. It was found in the
    // searchable form but is used on the text itself, so both must agree byte for byte.
    const int pos = FindFirstAt(SearchableText(text), static_cast<size_t>(from), length);
    if (pos <= 0)
        return false;
    HideCaret();
    SelectHit(0, pos - 1, length);
    ShowCaret();
    TakeFocus();
    return true;
}

bool TTovikEditorBase::PlainFindBackward()
{
    if (FPlainSearchDisabled)
        return false;
    const TEditorSelection& s = Selection();
    // The selection is reduced to its start, so that the text cut off at the caret below ends
    // where the current hit begins. The start is copied first because ClearSelection can change
    // what s refers to. The selection stays cleared when nothing is found.
    if (s.State == 2 || s.State == 3) {
        const int startRow = s.StartRow, startByte = s.StartByte;
        ClearSelection();
        SetCaretByte(startRow, startByte);
    }
    const int64_t upTo = TextOffsetOf(CaretRow(), CaretByte());
    const std::string text = ScreenStrings().RowsToText().substr(0, static_cast<size_t>(upTo));
    int length = 0;
    const int pos = FindLastIn(text, length);
    if (pos <= 0)
        return false;
    HideCaret();
    SelectHit(0, pos - 1, length);
    ShowCaret();
    TakeFocus();
    return true;
}

void TTovikEditorBase::TakeFocus()
{
    // A hidden editor refuses the focus; the search goes on without it.
    try {
        if (HandleAllocated() && IsWindowVisible(Handle()))
            SetFocus();
    } catch (...) {
    }
}

// Both directions end here. The length is read from the selection the search has just made, so
// this must run after the search and before anything else moves the selection.
bool TTovikEditorBase::HitFound(bool Found)
{
    // A match of length 0 is none.
    if (!Found || SelectionBytes() == 0)
        return false;
    HitToSelection();
    return true;
}

// Text only decides the route: line by line through the hit list, or over the whole text. An
// exception during the search counts as not found, but one from StartAreaSearch reaches the
// caller.
bool TTovikEditorBase::FindNext(const std::string& Text)
{
    StartAreaSearch();
    try {
        return HitFound(UsesHitList(Text) ? FindNextHit() : PlainFindForward());
    } catch (...) {
        return false;
    }
}

bool TTovikEditorBase::FindPrev(const std::string& Text)
{
    StartAreaSearch();
    try {
        return HitFound(UsesHitList(Text) ? FindPrevHit() : PlainFindBackward());
    } catch (...) {
        return false;
    }
}

// The byte is made one-based to compare with Start, and the end is exclusive: Start 6 with Length
// 3 covers 6 to 8.
bool TTovikEditorBase::HitAt(TFindHits& Hits, int Row, int Col)
{
    const int byte = LineByteOf(Row, RowByteOfColumn(Row, Col)) + 1;
    for (const FindHit& h : Hits)
        if (byte >= h.Start && byte < h.Start + h.Length)
            return true;
    return false;
}

bool TTovikEditorBase::IsFindHitAt(int Row, int Col)
{
    if (!ExMarks()->FindMark()->Visible() || !(DrawHitColor() || DrawHitUnderLine()))
        return false;
    if (Row < 0 || Row >= ScreenStrings().Count())
        return false;
    CollectFindHits(Row);
    return HitAt(FFindHits, Row, Col);
}

bool TTovikEditorBase::IsSyntaxWordAt(int Row, int Col)
{
    if (!ExMarks()->FindMark()->Visible() || !(DrawHitColor() || DrawHitUnderLine()))
        return false;
    if (Row < 0 || Row >= ScreenStrings().Count())
        return false;
    CollectSyntaxWordHits(Row);
    return HitAt(FSyntaxWordHits, Row, Col);
}

// ---------------------------------------------------------------------------------------------
// Replacement helpers

std::string TTovikEditorBase::ReplaceInString(const std::string& Replacement, const std::string& Text, int& Count)
{
    Count = 0;
    if (FPlainSearchDisabled)
        return Text;
    // Matches are looked for in the searchable form while Text itself is handed over for copying,
    // so the offsets must be the same in both.
    const std::string searchable = SearchableText(Text);
    return ReplaceMatches(
        Text, Replacement, [&](size_t From, int& Length) { return FindFirstAt(searchable, From, Length); },
        Count);
}

// Each line is searched by itself, so no match spans a break. CR, LF and CR LF each count as one
// break and come out as CR LF, which the last line also gets: "a\nb" becomes "a\r\nb\r\n". The
// callers' helpers below can take the extra one off.
std::string TTovikEditorBase::ReplaceLineByLine(const std::string& Replacement, const std::string& Text, int& Count)
{
    Count = 0;
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        size_t end = Text.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = Text.size();
        int n = 0;
        result += ReplaceInString(Replacement, Text.substr(i, end - i), n);
        result += "\r\n";
        Count += n;
        i = end;
        if (i < Text.size() && Text[i] == '\r')
            ++i;
        if (i < Text.size() && Text[i] == '\n')
            ++i;
    }
    return result;
}

bool TTovikEditorBase::TextEndsWithBreak() const
{
    const TEditorScreenStrings& rows = ScreenStrings();
    return rows.Count() > 0 && rows.RowKind(rows.Count() - 1) == rkLineEnd;
}

// The rows still hold the old text here, so the test must come before SetText. If that text had no
// final break, the one added by a line-by-line replacement is dropped: "xb\r\n" is stored as "xb".
void TTovikEditorBase::SetWholeText(std::string Text)
{
    if (!TextEndsWithBreak() && Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
        Text.resize(Text.size() - 2);
    SetText(Text);
}

void TTovikEditorBase::InsertReplacedSelection(std::string Text, bool EndedWithBreak)
{
    // The two bytes are the CR LF that ReplaceLineByLine puts behind each line.
    if (!EndedWithBreak && !Text.empty() && Text.back() == '\n')
        Text.resize(Text.size() >= 2 ? Text.size() - 2 : 0);
    if (Selection().BoxMode)
        Operations().PasteBox(Text);
    else
        SetSelText(Text);
}

// Builds the whole text and cuts the selected bytes out of it, so the cost grows with the text and
// not with the selection.
std::string TTovikEditorBase::SelectedText() const
{
    const TEditorSelection& s = Selection();
    if (s.State != 2 && s.State != 3)
        return std::string();
    return ScreenStrings().RowsToText().substr(static_cast<size_t>(TextOffsetOf(s.StartRow, s.StartByte)),
                                               static_cast<size_t>(SelectionBytes()));
}
