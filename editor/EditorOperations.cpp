/*
 * Carries out the editor's commands on the rows in FRows and the view in FView: text changes,
 * block indents, row marks, caret keys and token search. Positions come as display columns, bytes
 * in a row or bytes in a logical line, and the geometry methods convert between them with the
 * attribute string of ColumnAttributes. A text change reads selection and caret first, builds the
 * full new text for a range of rows, replaces that range in one ReplaceRows call, and then places
 * the caret or selection anew. Shifted caret keys start a selection before the move and extend it
 * after.
 */
#include "editor/EditorOperations.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <vector>

namespace {

// Length of the blank at I (space, TAB, ideographic space), 0 for any other character.
int BlankLengthAt(std::string_view S, size_t I)
{
    if (I >= S.size())
        return 0;
    if (S[I] == ' ' || S[I] == '\t')
        return 1;
    // The trail byte must be there to be tested: a lone 0x81 at the end of S is no blank.
    if (static_cast<unsigned char>(S[I]) == 0x81 && I + 1 < S.size() && static_cast<unsigned char>(S[I + 1]) == 0x40)
        return 2;
    return 0;
}

size_t LeadingBlankLength(std::string_view S)
{
    size_t i = 0;
    while (int n = BlankLengthAt(S, i))
        i += n;
    return i;
}

// Bytes S takes in the rows, every line break counted as CR LF.
int CaretBytesOf(std::string_view S)
{
    int n = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        // Stepping on to the LF makes the pair count once. "a", LF, "b" has 3 bytes but gives 4,
        // the same as with CR LF, because the rows count 2 for a break.
        if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n')
            ++i;
        n += (S[i] == '\r' || S[i] == '\n') ? 2 : 1;
    }
    return n;
}

// The start of the character that holds byte I (I itself at or past the end).
size_t CharStartAt(std::string_view S, size_t I)
{
    if (I >= S.size())
        return S.size();
    // The walk starts at the front because a byte alone does not show whether it is a trail byte:
    // the 0x40 that ends an ideographic space is also '@'.
    size_t p = 0;
    while (p < S.size()) {
        size_t next = p + CharLengthAt(S, p);
        if (next > I)
            return p;
        p = next;
    }
    return S.size();
}

// The first character boundary at or after byte I.
size_t CharEndAt(std::string_view S, size_t I)
{
    size_t start = CharStartAt(S, I);
    // With a two-byte character at byte 0, I = 1 gives 2, while I = 0 or I = 2 stay as they are.
    return start == I || start >= S.size() ? std::min(I, S.size()) : start + CharLengthAt(S, start);
}

// Columns of the character whose first column is Column (Length its bytes).
int CharWidthAt(const std::string& Attributes, int Column, int Length)
{
    if (Column >= int(Attributes.size()))
        return Length == 2 ? 2 : 1;
    int w = 1;
    // A character's further columns are marked '3' (filler, no byte behind it) or '5' (second
    // byte). With tabs of 4, a TAB at column 2 has one filler after it, so its width is 2.
    while (Column + w < int(Attributes.size()) && (Attributes[Column + w] == '3' || Attributes[Column + w] == '5'))
        ++w;
    return w;
}

// Each byte of a row has one column of its own and fillers have no byte, so a column less the
// fillers before it is a byte offset. The conversions below rest on this.
int FillersBefore(const std::string& Attributes, int Column)
{
    return static_cast<int>(
        std::count(Attributes.begin(), Attributes.begin() + std::clamp<int>(Column, 0, int(Attributes.size())), '3'));
}

} // namespace

TTokenParser::TTokenParser() : TFountainParser(TWithoutFountain{}) {}

// ---------------------------------------------------------------------------------------------
// Geometry

TWrapRules TEditorOperations::Rules() const
{
    // The view's tab width and delimiters replace those of the rows. Delimiters is kept as a
    // pointer, so the result must not outlive what it points to.
    TWrapRules rules = FRows.WrapRules();
    rules.TabSpaceCount = FView.TabSpaceCount();
    rules.Delimiters = &FView.Delimiters();
    return rules;
}

int TEditorOperations::LeadingBlankWidth(std::string_view S) const
{
    // -1 tells an empty text from one that merely has no leading blanks, which gives 0.
    if (S.empty())
        return -1;
    const int tab = std::max(1, FView.TabSpaceCount());
    int col = 0;
    // A TAB runs to the next tab stop, so its width depends on the column reached: with tabs of 4,
    // a blank and a TAB give 1 + 3 = 4 columns.
    for (size_t i = 0; int n = BlankLengthAt(S, i); i += n)
        col += S[i] == '\t' ? tab - col % tab : n;
    return col;
}

std::string TEditorOperations::LeadingBlanks(std::string_view S) const
{
    return std::string(S.substr(0, LeadingBlankLength(S)));
}

std::string TEditorOperations::IndentOfPreviousLine(int Row) const
{
    // The row just above the line's first row is the last row of the line before. Empty lines are
    // passed over on the way up, but a line of blanks counts and gives its blanks.
    int r = FRows.LineStartRow(std::clamp(Row, 0, FRows.Count())) - 1;
    while (r >= 0) {
        const int first = FRows.LineStartRow(r);
        if (!FRows.Text(first).empty())
            return LeadingBlanks(FRows.Text(first));
        r = first - 1;
    }
    return std::string();
}

int TEditorOperations::LineOffsetOf(int Row, int Col) const
{
    if (Row < 0 || Row >= FRows.Count() || Col < 0)
        return -1;
    const std::string attrs = ColumnAttributes(FRows.Text(Row), Rules());
    int c = Col;
    if (c < int(attrs.size())) {
        // Step back from the second half of a character to its first, and from fillers to the TAB
        // they belong to, so that the offset names the start of the character.
        if (attrs[c] == '5')
            --c;
        while (c > 0 && attrs[c] == '3')
            --c;
    }
    const int first = FRows.LineStartRow(Row);
    return int(BytesBetween(first, Row)) + c - FillersBefore(attrs, c);
}

int TEditorOperations::RowWidth(int Row) const
{
    return Row >= 0 && Row < FRows.Count() ? DisplayWidth(FRows.Text(Row), Rules()) : 0;
}

std::string TEditorOperations::ExpandedRow(int Row) const
{
    return Row >= 0 && Row < FRows.Count() ? ExpandTabs(FRows.Text(Row), Rules()) : std::string();
}

int TEditorOperations::TextLeft() const
{
    int left = FView.MarginOptions().Left();
    const TEditorImagebar& bar = FView.ImagebarOptions();
    if (bar.Visible())
        left += bar.LeftMargin() + bar.DigitWidth() + bar.MarkWidth() + bar.RightMargin();
    if (FView.LeftbarOptions().Visible())
        left += FView.LeftbarWidth();
    return left;
}

int TEditorOperations::TextTop() const
{
    const TEditorRuler& ruler = FView.RulerOptions();
    return FView.MarginOptions().Top() + (ruler.Visible() ? (ruler.Edge() ? 11 : 10) : 0);
}

// Columns past the text give bytes past its end, which callers must expect. Columns on the fillers
// of a TAB give the byte after it: with tabs of 4 and a TAB at column 0, columns 1 to 4 all give
// 1.
int TEditorOperations::ByteOfColumn(int Row, int Col) const
{
    if (Row < 0 || Row >= FRows.Count())
        return Col;
    const std::string attrs = ColumnAttributes(FRows.Text(Row), Rules());
    return Col - FillersBefore(attrs, Col);
}

int TEditorOperations::ColumnOfByte(int Row, int Byte) const
{
    if (Row < 0 || Row >= FRows.Count())
        return Byte;
    std::string_view text = FRows.Text(Row);
    // A byte past the end counts one column for each byte beyond, so a caret to the right of the
    // text survives the trip through ByteOfColumn and back.
    const int inside = std::clamp(Byte, 0, int(text.size()));
    return DisplayWidth(std::string_view(text).substr(0, inside), Rules()) + (Byte - inside);
}

int64_t TEditorOperations::BytesBetween(int From, int To) const
{
    int64_t n = 0;
    // To is not included, and rows outside the text add nothing. Wrapped rows add no 2, because no
    // break is stored between them.
    for (int r = std::max(From, 0); r < To && r < FRows.Count(); ++r)
        n += int64_t(FRows.Text(r).size()) + (FRows.RowKind(r) == rkLineEnd ? 2 : 0);
    return n;
}

int TEditorOperations::StableRowAbove(int Row) const
{
    // Caret offsets are counted from the row above when it belongs to the same line. They then
    // still hold if the change makes the wrap between these two rows fall elsewhere.
    return Row >= FRows.Count() ? Row : std::max(FRows.LineStartRow(Row), Row - 1);
}

int TEditorOperations::SelectionRowCount() const
{
    const TEditorSelection& sel = FView.Selection();
    // EndRow may lie below the text: StartRow 2 and EndRow 5 in a text of 4 rows give min(5, 3) -
    // 2 + 1 = 2.
    return std::max(std::min(sel.EndRow, FRows.Count() - 1) - sel.StartRow + 1, 0);
}

bool TEditorOperations::IsLineStart(int Row) const
{
    return !FRows.WordWrap() || Row == 0 || FRows.RowKind(Row - 1) != rkWrapped;
}

// Gives the byte at which a box edit inserts for Column. Inside a TAB or an ideographic space this
// is before the blank, so the blank moves right; inside any other two-byte character it is after
// it, so the character is not split. With one at columns 0 and 1, Column 1 gives byte 2.
int TEditorOperations::BoxPlace(const std::string& Text, int Column) const
{
    const std::string attrs = ColumnAttributes(Text, Rules());
    if (Column >= int(attrs.size()))
        return int(Text.size());
    int c = std::max(Column, 0);
    if (attrs[c] == '3') {
        while (c > 0 && attrs[c] == '3')
            --c;
    } else if (attrs[c] == '5') {
        const size_t lead = size_t(c - 1 - FillersBefore(attrs, c - 1));
        if (BlankLengthAt(Text, lead) == 2)
            --c;
        else
            ++c;
    }
    return c - FillersBefore(attrs, c);
}

// ---------------------------------------------------------------------------------------------
// Text changes

void TEditorOperations::SelectionCut(TEditorStringList& Cut) const
{
    Cut.Clear();
    const TEditorSelection& sel = FView.Selection();
    const int count = FRows.Count();
    if (count == 0 || sel.StartRow < 0 || sel.StartRow >= count)
        return;
    const int endRow = std::min(sel.EndRow, count - 1);
    if (sel.BoxMode) {
        const TWrapRules rules = Rules();
        for (int r = sel.StartRow; r <= endRow; ++r) {
            std::string_view text = FRows.Text(r);
            const std::string attrs = ColumnAttributes(text, rules);
            std::string kept;
            kept.reserve(text.size());
            int cut = -1, col = 0;
            for (size_t i = 0; i < text.size();) {
                const int len = CharLengthAt(text, i);
                const int width = CharWidthAt(attrs, col, len);
                // A character belongs to the box by its first column alone, so it is kept or
                // removed whole: for a box from column 1, a wide character at column 0 stays.
                const bool inside = col >= sel.StartColumn && col < sel.EndColumn;
                if (col >= sel.StartColumn && cut < 0)
                    cut = int(kept.size());
                if (!inside)
                    kept.append(text, i, len);
                col += width;
                i += len;
            }
            // The row ends left of the box; the cut lies at its end.
            if (cut < 0)
                cut = int(kept.size());
            Cut.AppendRow(std::move(kept), FRows.RowKind(r));
            Cut.SetPosition(Cut.Count() - 1, cut + 1);
        }
        return;
    }
    std::string_view first = FRows.Text(sel.StartRow);
    std::string_view last = FRows.Text(endRow);
    const size_t start = CharStartAt(first, size_t(std::clamp(sel.StartByte, 0, int(first.size()))));
    // EndByte is the last selected byte, so the first byte to keep is one further, moved on if it
    // would fall inside a character.
    size_t end = size_t(std::clamp(sel.EndByte + 1, 0, int(last.size())));
    end = CharEndAt(last, end);
    // On one row the end may not come before the start, or the bytes between would appear twice:
    // start 3 and EndByte 1 would give end 2.
    if (endRow == sel.StartRow)
        end = std::max(end, start);
    // The joined row takes the kind of the last row, since the breaks between the selected rows
    // are gone and only that row's end is left.
    Cut.AppendRow(std::string(first.substr(0, start)).append(last.substr(end)), FRows.RowKind(endRow));
    Cut.SetPosition(0, int(start) + 1);
}

void TEditorOperations::DeleteSelection()
{
    if (!HasSelection() || FRows.Count() == 0)
        return;
    TEditorStringList cut;
    SelectionCut(cut);
    if (cut.Count() == 0)
        return;
    const int R = FView.Selection().StartRow;
    const int N = SelectionRowCount();
    const int base = StableRowAbove(R);
    // The offset is measured on the old rows, so it must be taken before ReplaceRows. Position
    // counts from 1, hence the - 1.
    const int64_t offset = BytesBetween(base, R) + cut.Position(0) - 1;
    std::string text;
    for (int k = 0; k < cut.Count(); ++k) {
        text += cut.Text(k);
        if (cut.RowKind(k) == rkLineEnd)
            text += "\r\n";
    }
    FView.ClearSelection();
    TCaretHidden hidden(&FView);
    FRows.ReplaceRows(R, N, text);
    FView.SetCaretByte(base, int(offset));
}

// Puts S in place of the selection, or at the caret when there is none. Typing lets overwrite mode
// and the free caret options take part; without it S is inserted and any gap before the caret is
// filled.
void TEditorOperations::ReplaceText(const std::string& S, bool Typing)
{
    const int count = FRows.Count();
    std::string text;
    int R, N;
    int64_t caret = 0;
    if (HasSelection()) {
        TEditorStringList cut;
        SelectionCut(cut);
        if (cut.Count() == 0)
            return;
        R = FView.Selection().StartRow;
        N = SelectionRowCount();
        for (int k = 0; k < cut.Count(); ++k) {
            std::string row(cut.Text(k));
            // S goes into the first remaining row only, also for a box; the other rows are written
            // back just with their part cut out.
            if (k == 0) {
                const int at = cut.Position(0) - 1;
                row.insert(size_t(at), S);
                caret = BytesBetween(StableRowAbove(R), R) + at + CaretBytesOf(S);
            }
            text += row;
            if (cut.RowKind(k) == rkLineEnd)
                text += "\r\n";
        }
    } else {
        R = std::clamp(FView.CaretRow(), 0, count);
        const bool exists = R < count;
        const std::string row(exists ? FRows.Text(R) : std::string_view());
        const int col = std::max(FView.CaretColumn(), 0);
        const int B = exists ? ByteOfColumn(R, col) : col;
        const int len = int(row.size());
        int lastRow = R;
        std::string head, tail;
        // The caret is at or past the end of the row. Blanks fill the gap up to it, except when
        // typing with FreeCaret off and FreeRow on: S then follows the text directly.
        if (B >= len) {
            head = row;
            if (!Typing || FView.CaretOptions().FreeCaret() || !FView.CaretOptions().FreeRow())
                head.append(size_t(B - len), ' ');
        } else if (Typing && FView.Overwrite()) {
            head = row.substr(0, size_t(B));
            // The columns S covers, running on into the following rows of the line.
            const TWrapRules rules = Rules();
            // Overwriting is measured in columns, not bytes, so that the text to the right keeps
            // its place whatever the widths of the old and new characters.
            const int cover = DisplayWidth(S, rules);
            int covered = 0, r = R, c = col;
            size_t p = size_t(B);
            std::string attrs = ColumnAttributes(row, rules);
            while (covered < cover) {
                std::string_view t = FRows.Text(r);
                if (p >= t.size()) {
                    // Only a wrap is crossed. At a real line end the covering stops, so
                    // overwriting does not swallow the break or the next line.
                    if (FRows.RowKind(r) != rkWrapped || r + 1 >= count)
                        break;
                    ++r;
                    p = 0;
                    c = 0;
                    attrs = ColumnAttributes(FRows.Text(r), rules);
                    continue;
                }
                const int len = CharLengthAt(t, p);
                const int width = CharWidthAt(attrs, c, len);
                covered += width;
                c += width;
                p += size_t(len);
            }
            lastRow = r;
            // A character half covered leaves a blank for its other half.
            tail.assign(size_t(std::max(covered - cover, 0)), ' ');
            tail += FRows.Text(r).substr(std::min(p, FRows.Text(r).size()));
        } else {
            head = row.substr(0, size_t(B));
            tail = row.substr(size_t(B));
        }
        // On the row past the last nothing is replaced and the text is inserted. Otherwise the
        // range reaches down to the last row that was overwritten.
        N = exists ? lastRow - R + 1 : 0;
        caret = BytesBetween(StableRowAbove(R), R) + int64_t(head.size()) + CaretBytesOf(S);
        text = head + S + tail;
        if (exists && FRows.RowKind(lastRow) == rkLineEnd)
            text += "\r\n";
    }
    const int base = StableRowAbove(R);
    // The underline is taken away around a change that adds lines and shown again once the caret
    // has its new place.
    const bool newLines = S.find_first_of("\r\n") != std::string::npos;
    FView.ClearSelection();
    TCaretHidden hidden(&FView);
    if (newLines)
        FView.HideUnderline();
    FRows.ReplaceRows(R, N, text);
    FView.SetCaretByte(base, int(caret));
    if (newLines)
        FView.ShowUnderline();
}

void TEditorOperations::InsertText(const std::string& S)
{
    if (!S.empty())
        ReplaceText(S, true);
}

void TEditorOperations::SetSelText(const std::string& S)
{
    if (FView.ReadOnly())
        return;
    if (S.empty()) {
        if (HasSelection())
            FView.DeleteSelection();
        else if (FView.Selection().State == 3)
            FView.ClearSelection();
        return;
    }
    // Typing is false here, so S is inserted even in overwrite mode.
    ReplaceText(S, false);
}

// Inserts each line of S at the same column of successive rows. The rows come first from what a
// selection leaves, then from the text below it, and past the end of the text new rows are made.
void TEditorOperations::PasteBox(const std::string& S)
{
    if (FView.ReadOnly())
        return;
    if (S.empty()) {
        FView.DeleteSelection();
        return;
    }
    const std::vector<std::string> lines = SplitLines(S, false);
    if (lines.empty())
        return;
    const int count = FRows.Count();
    TEditorStringList cut;
    int R, C;
    if (HasSelection()) {
        SelectionCut(cut);
        R = FView.Selection().StartRow;
        C = FView.Selection().StartColumn;
    } else {
        R = std::clamp(FView.CaretRow(), 0, count);
        C = std::max(FView.CaretColumn(), 0);
    }
    const int cutRows = cut.Count();
    // Rows of the text the cut stands for.
    const int cutSpan = cutRows ? SelectionRowCount() : 0;
    const int m = int(lines.size());
    const int base = StableRowAbove(R);
    const int64_t above = BytesBetween(base, R);
    const TWrapRules rules = Rules();
    // Starts just above the first row not yet taken and moves down as rows below the cut are used.
    int lastRow = R + cutSpan - 1;
    int64_t caret = 0;
    std::string text;
    // When the cut has more rows than S has lines, the rest are written back without an insertion.
    for (int k = 0; k < std::max(m, cutRows); ++k) {
        std::string row;
        TRowKind kind = rkLineEnd;
        if (k < cutRows) {
            row = cut.Text(k);
            kind = cut.RowKind(k);
        } else if (int o = R + cutSpan + k - cutRows; o < count) {
            row = FRows.Text(o);
            kind = FRows.RowKind(o);
            lastRow = o;
        }
        if (k < m) {
            const int width = DisplayWidth(row, rules);
            // A row that does not reach column C is padded with blanks up to it. In a longer one
            // BoxPlace finds a place that splits no character.
            const int at = width < C ? int(row.size()) : BoxPlace(row, C);
            const std::string pad(size_t(std::max(C - width, 0)), ' ');
            // Each pass overwrites the value, so the caret ends behind the last line pasted. text
            // does not hold the current row yet, and its size is therefore where that row starts.
            caret = above + int64_t(text.size()) + at + int64_t(pad.size()) + int64_t(lines[k].size());
            row.insert(size_t(at), pad + lines[k]);
            // The last row of the text may have no break; it gets one when a line is pasted into
            // it. A wrapped row stays joined to the next.
            if (kind != rkWrapped)
                kind = rkLineEnd;
        }
        text += row;
        if (kind == rkLineEnd)
            text += "\r\n";
    }
    FView.ClearSelection();
    TCaretHidden hidden(&FView);
    // Without a selection and with R past the last row, lastRow is still R - 1: no row is replaced
    // and the text is inserted.
    FRows.ReplaceRows(R, std::max(lastRow - R + 1, 0), text);
    FView.SetCaretByte(base, int(caret));
}

// ---------------------------------------------------------------------------------------------
// Block operations

namespace {

// How a changed row's leading blanks went: bytes before and after.
struct TLeadChange
{
    // Stays -1 when the watched row was not changed, and its position is then left alone.
    int Row = -1;
    int OldLead = 0;
    int NewLead = 0;
};

} // namespace

// Indents or unindents the selected rows by rewriting them in one replacement, then moves
// selection, anchor and caret along with their characters. It works on a finished selection (State
// 2); a box goes to BoxBlockOperation, which has no unindent.
void TEditorOperations::BlockOperation(TBlockOp Op)
{
    const TEditorSelection sel = FView.Selection();
    const int count = FRows.Count();
    if (sel.State != 2 || count == 0)
        return;
    if (sel.BoxMode) {
        if (Op != boUnindent)
            BoxBlockOperation(Op);
        return;
    }
    const int first = std::clamp(sel.StartRow, 0, count - 1);
    // A selection that ends before the first character of a row does not take that row in: from
    // row 2 to column 0 of row 5, rows 2 to 4 change.
    const bool endsAtZero = sel.EndRow > sel.StartRow && sel.EndColumn == 0;
    const int last = std::min(endsAtZero ? sel.EndRow - 1 : sel.EndRow, count - 1);
    if (last < first)
        return;
    const int T = std::max(1, FView.TabSpaceCount());
    const int caretRow = FView.CaretRow();
    // Taken before the rows change, as the column has to be read against the old text.
    const int caretByte = ByteOfColumn(caretRow, FView.CaretColumn());

    // Only the rows an edge or the caret lies on need their change remembered.
    TLeadChange changes[3];
    const int watched[3] = {sel.StartRow, endsAtZero ? -1 : sel.EndRow, caretRow};
    bool any = false;
    std::string text;
    text.reserve(size_t(BytesBetween(first, last + 1)) + size_t(last - first + 1) * size_t(T + 1));
    for (int r = first; r <= last; ++r) {
        std::string_view row = FRows.Text(r);
        const TRowKind kind = FRows.RowKind(r);
        // Rows that continue a wrapped line are copied as they are, since an indent belongs to the
        // start of the line.
        bool takes = IsLineStart(r);
        if (takes && Op != boUnindent)
            takes = !FView.IsRawRow(r) && !(row.empty() && FView.SkipEmptyRows());
        size_t lead = 0, newLead = 0;
        bool changed = false;
        if (takes) {
            lead = LeadingBlankLength(row);
            const int W = std::max(LeadingBlankWidth(row), 0);
            switch (Op) {
            case boTab:
                text += '\t';
                // The old blanks stay: with lead 0 the whole row is copied behind the new TAB.
                lead = 0;
                newLead = 1;
                changed = true;
                break;
            case boBlank:
            case boSoftTab:
                // The old blanks are replaced as a whole by spaces, counted in columns: with T =
                // 4, a leading TAB and boSoftTab give 4 + 4 = 8 spaces.
                newLead = size_t(W + (Op == boBlank ? 1 : T));
                text.append(newLead, ' ');
                changed = true;
                break;
            case boUnindent:
                // A TAB in front is removed alone and the blanks behind it stay. Other blanks go
                // back to the tab stop before them.
                if (!row.empty() && row[0] == '\t') {
                    lead = 1;
                    changed = true;
                } else if (lead > 0) {
                    // With T = 4, 6 columns of blanks lose 2 and 4 columns lose all 4. As lead is
                    // above 0, W is at least 1, so rest cannot exceed it.
                    const int rest = W % T == 0 ? T : W % T;
                    newLead = size_t(W - rest);
                    text.append(newLead, ' ');
                    changed = true;
                }
                break;
            }
        }
        if (changed) {
            any = true;
            text.append(row, lead, std::string::npos);
            // No break after a match, because start, end and caret may share one row and each
            // needs its own record.
            for (int i = 0; i < 3; ++i)
                if (watched[i] == r)
                    changes[i] = {r, int(lead), int(newLead)};
        } else {
            text += row;
        }
        if (kind == rkLineEnd)
            text += "\r\n";
    }
    if (!any)
        return;
    {
        TCaretHidden hidden(&FView);
        FRows.ReplaceRows(first, last - first + 1, text);
    }

    // The edges, anchor and caret keep their characters.
    auto moved = [](const TLeadChange& Change, int Byte) {
        // A position inside the old blanks goes to the end of the new ones, a later one shifts by
        // the difference: with 2 blanks turned into 6, byte 1 goes to 6 and byte 5 to 9.
        return Byte < Change.OldLead ? Change.NewLead : Byte - Change.OldLead + Change.NewLead;
    };
    TEditorSelection after = sel;
    if (changes[0].Row >= 0) {
        after.StartByte = moved(changes[0], sel.StartByte);
        // ColumnOfByte measures the new text, so this has to follow ReplaceRows.
        after.StartColumn = ColumnOfByte(sel.StartRow, after.StartByte);
    }
    if (changes[1].Row >= 0) {
        // EndByte is the last selected byte; moved works on the position behind it, hence the + 1
        // and - 1.
        after.EndByte = moved(changes[1], sel.EndByte + 1) - 1;
        after.EndColumn = ColumnOfByte(sel.EndRow, after.EndByte + 1);
    }
    // The anchor is compared with the old edges to find the one it sat on, and then takes that
    // edge's new place.
    if (sel.AnchorRow == sel.StartRow && sel.AnchorByte == sel.StartByte) {
        after.AnchorByte = after.StartByte;
        after.AnchorColumn = after.StartColumn;
    } else if (sel.AnchorRow == sel.EndRow && sel.AnchorByte == sel.EndByte + 1) {
        after.AnchorByte = after.EndByte + 1;
        after.AnchorColumn = after.EndColumn;
    }
    if (changes[2].Row >= 0)
        FView.SetCaret(caretRow, ColumnOfByte(caretRow, moved(changes[2], caretByte)));
    // Unindenting can remove all that was selected: bytes 0 to 1 inside 4 blanks that vanish give
    // start 0 and end -1.
    if (after.StartRow == after.EndRow && after.EndByte < after.StartByte) {
        FView.ClearSelection();
        return;
    }
    after.PrevStartRow = after.StartRow;
    after.PrevEndRow = after.EndRow;
    after.PrevStartColumn = after.StartColumn;
    after.PrevEndColumn = after.EndColumn;
    FView.SetSelection(after);
}

void TEditorOperations::BoxBlockOperation(TBlockOp Op)
{
    const TEditorSelection& sel = FView.Selection();
    const int count = FRows.Count();
    const int first = std::clamp(sel.StartRow, 0, count - 1);
    const int last = std::min(sel.EndRow, count - 1);
    const int C = sel.StartColumn;
    const TWrapRules rules = Rules();
    bool any = false;
    std::string text;
    for (int r = first; r <= last; ++r) {
        std::string row(FRows.Text(r));
        // A row that does not reach past the box's left column has nothing there to shift and is
        // left as it is.
        if (IsLineStart(r) && !FView.IsRawRow(r) && DisplayWidth(row, rules) > C) {
            const size_t at = size_t(BoxPlace(row, C));
            if (Op == boTab) {
                row.insert(at, 1, '\t');
            } else {
                // The run of blanks from the place on becomes spaces one column wider. With tabs
                // of 4 and C = 2, the TAB in "ab", TAB, "x" spans 2 columns and becomes 3 spaces.
                // boBlank and boSoftTab act alike here.
                size_t end = at;
                while (int n = BlankLengthAt(row, end))
                    end += size_t(n);
                // The two widths are measured from the row's start, because a TAB's width depends
                // on the column it begins at.
                const int width = DisplayWidth(std::string_view(row).substr(0, end), rules) -
                                  DisplayWidth(std::string_view(row).substr(0, at), rules);
                row.replace(at, end - at, size_t(width + 1), ' ');
            }
            any = true;
        }
        text += row;
        if (FRows.RowKind(r) == rkLineEnd)
            text += "\r\n";
    }
    if (!any)
        return;
    // A copy, since sel can refer to the view's own selection, which may no longer be the same
    // after ReplaceRows.
    const TEditorSelection keep = sel;
    TCaretHidden hidden(&FView);
    FRows.ReplaceRows(first, last - first + 1, text);
    if (FView.Selection().State != keep.State)
        FView.SetSelection(keep);
}

void TEditorOperations::IndentTab()
{
    BlockOperation(boTab);
}

void TEditorOperations::IndentBlank()
{
    BlockOperation(boBlank);
}

void TEditorOperations::IndentSoftTab()
{
    BlockOperation(boSoftTab);
}

void TEditorOperations::Unindent()
{
    BlockOperation(boUnindent);
}

void TEditorOperations::TabKey(bool Blank)
{
    if (FView.ReadOnly())
        return;
    const int mode = FView.SpaceIndentMode();
    // With Blank, mode 0 indents to a full tab width of spaces, mode 1 by one blank and any other
    // by a TAB character. Without it, the SoftTab option chooses between spaces and a TAB.
    if ((Blank && mode == 0) || (FView.CaretOptions().SoftTab() && !Blank))
        IndentSoftTab();
    else if (Blank && mode == 1)
        IndentBlank();
    else
        IndentTab();
}

// ---------------------------------------------------------------------------------------------
// Marks, undo, row queries

int TEditorOperations::FirstRowWithMark(int Mark) const
{
    // Mark must be 0 to 15; the callers test it with IsMark before they get here. The bits in use
    // spare the search through all rows for a mark that is nowhere set.
    const uint16_t bit = uint16_t(1u << Mark);
    if (!(FRows.MarksInUse() & bit))
        return -1;
    for (int r = 0; r < FRows.Count(); ++r)
        if (FRows.RowMarks(r) & bit)
            return r;
    return -1;
}

void TEditorOperations::SetRowMarkBit(int Row, int Mark, bool On)
{
    const uint16_t bit = uint16_t(1u << Mark);
    const uint16_t old = FRows.RowMarks(Row);
    const uint16_t value = On ? uint16_t(old | bit) : uint16_t(old & ~bit);
    // An unchanged row neither touches the bits in use nor tells the view.
    if (value == old)
        return;
    FRows.SetRowMarks(Row, value);
    if (On)
        FRows.AddMarksInUse(bit);
    else if (FirstRowWithMark(Mark) < 0)
        FRows.RemoveMarksInUse(bit);
    FView.RowMarksChanged(Row);
}

// Marks are the 16 bits of a row: any other number names no mark.
static bool IsMark(int Mark)
{
    return Mark >= 0 && Mark <= 15;
}

void TEditorOperations::PutRowMark(int Row, int Mark)
{
    if (!IsMark(Mark))
        return;
    // Marks 0 to 9 stand on one row at most, so the old place is cleared first; 10 to 15 may stand
    // on several rows. A Row outside the text just clears the old place.
    if (Mark < 10)
        if (int r = FirstRowWithMark(Mark); r >= 0)
            SetRowMarkBit(r, Mark, false);
    if (Row >= 0 && Row < FRows.Count())
        SetRowMarkBit(Row, Mark, true);
}

void TEditorOperations::DeleteRowMark(int Row, int Mark)
{
    if (IsMark(Mark) && Row >= 0 && Row < FRows.Count())
        SetRowMarkBit(Row, Mark, false);
}

void TEditorOperations::GotoRowMark(int Mark)
{
    if (!IsMark(Mark))
        return;
    const int row = FirstRowWithMark(Mark);
    if (row < 0)
        return;
    const int top = FView.TopRow(), visible = FView.VisibleRowCount();
    // The view scrolls only if the row is out of sight, and then puts it about in the middle: row
    // 100 with 20 visible rows gives top row 90.
    if (row < top || row >= top + visible)
        FView.SetTopRow(std::max(0, row - visible / 2));
    FView.SetCaretRow(row);
}

void TEditorOperations::Undo()
{
    // The selection's rows and bytes belong to the text as it is before the step, so it is dropped
    // first. Redo does the same.
    if (FView.Selection().State != 0)
        FView.ClearSelection();
    FRows.Undo();
}

void TEditorOperations::Redo()
{
    if (FView.Selection().State != 0)
        FView.ClearSelection();
    FRows.Redo();
}

TRowKind TEditorOperations::RowKind(int Row) const
{
    // A row outside the text counts as having no line end, so KeyRight and KeyDown do not move on
    // from it.
    return Row >= 0 && Row < FRows.Count() ? FRows.RowKind(Row) : rkNoLineEnd;
}

std::string TEditorOperations::RowText(int Row) const
{
    return Row >= 0 && Row < FRows.Count() ? std::string(FRows.Text(Row)) : std::string();
}

int TEditorOperations::LineOfRow(int Row) const
{
    if (!FRows.WordWrap())
        return Row;
    Row = std::clamp(Row, 0, FRows.Count());
    // The last line whose first row is at or above Row.
    int lo = 0, hi = FRows.LineCount();
    while (lo < hi) {
        // Rounded up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would give
        // 3 again and the loop would not end.
        const int mid = lo + (hi - lo + 1) / 2;
        if (FRows.RowOfLine(mid) <= Row)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int64_t TEditorOperations::TextLength() const
{
    return BytesBetween(0, FRows.Count());
}

int TEditorOperations::CurrentLineNumber() const
{
    const int row = FView.CaretRow();
    return (FView.LeftbarOptions().ShowNumberMode() == nmLine ? LineOfRow(row) : row) + 1;
}

int TEditorOperations::CaretLineColumn() const
{
    const int row = FView.CaretRow();
    int col = FView.CaretColumn();
    // Columns are counted through the whole logical line, so the widths of its rows above the
    // caret's are added. The row past the last has none.
    if (row < FRows.Count())
        for (int r = FRows.LineStartRow(row); r < row; ++r)
            col += RowWidth(r);
    return col + 1;
}

// ---------------------------------------------------------------------------------------------
// Scroll measures

int TEditorOperations::VisibleMaxWidth() const
{
    const TWrapRules rules = Rules();
    const int top = std::max(FView.TopRow(), 0);
    // One row more than the visible count is measured, which takes in a row cut off at the bottom
    // edge.
    const int last = std::min(top + FView.VisibleRowCount(), FRows.Count() - 1);
    int widest = 0;
    for (int r = top; r <= last; ++r)
        widest = std::max(widest, DisplayWidth(FRows.Text(r), rules, MaxDrawColumn + 1));
    return FRows.WordWrap() ? std::max(widest, FRows.WrapOption().WrapByte()) : widest;
}

int TEditorOperations::VisibleRowCountOf(int Height, int TextTop, int RowHeight, bool HScrollBar, int HScrollBarHeight)
{
    if (RowHeight <= 0)
        return 1;
    // The division drops a row that fits only in part, and at least one row is reported however
    // small the height.
    return std::max(1, (Height - TextTop - 5 - (HScrollBar ? HScrollBarHeight : 0)) / RowHeight);
}

int TEditorOperations::HScrollRangeOf(bool WordWrap, int WrapByte, bool HScrollMax, int LeftColumn, int VisibleColumns,
                                      int MaxWidth)
{
    if (WordWrap)
        return std::max(VisibleColumns, WrapByte);
    if (!HScrollMax)
        return 0x8000;
    if (LeftColumn == 0)
        return MaxWidth + 1;
    // The range must not shrink below the current scroll position: LeftColumn 50 with 80 visible
    // columns and MaxWidth 60 gives 130, for which HScrollMaxOf returns 50, just where the view
    // stands.
    return std::max(LeftColumn + VisibleColumns, MaxWidth + 1);
}

int TEditorOperations::HScrollMaxOf(int Range, int VisibleColumns)
{
    return std::max(0, Range - VisibleColumns);
}

// ---------------------------------------------------------------------------------------------
// Caret moves

void TEditorOperations::Extend(TShiftState Shift)
{
    // Called when the caret has moved; StartIfShifted must have run before the move, or the
    // selection would begin at the new place.
    if (Shift & ssShift)
        FView.ExtendSelection();
}

namespace {

// A Shift move starts a selection at the caret when none is being made.
void StartIfShifted(TEditorView& View, TShiftState Shift)
{
    if ((Shift & ssShift) && View.Selection().State == 0)
        View.StartSelection();
}

} // namespace

void TEditorOperations::TokenMoveCaret(bool Forward)
{
    int row = FView.CaretRow(), byte = ByteOfColumn(row, FView.CaretColumn());
    // TokenMove writes the target into row and byte. The column is then taken on the new row,
    // which need not be the one the move began on.
    if (FView.TokenMove(row, byte, Forward))
        FView.SetCaret(row, ColumnOfByte(row, byte));
}

void TEditorOperations::KeyLeft(TShiftState Shift)
{
    StartIfShifted(FView, Shift);
    const int row = FView.CaretRow(), col = FView.CaretColumn();
    if (Shift & ssCtrl) {
        TokenMoveCaret(false);
    } else if (col > 0) {
        FView.SetCaretColumn(col - 1);
    } else if (row > 0 && (FView.CaretOptions().NextLine() || RowKind(row - 1) == rkWrapped)) {
        FView.SetCaret(row - 1, RowWidth(row - 1));
    }
    Extend(Shift);
}

void TEditorOperations::KeyRight(TShiftState Shift)
{
    StartIfShifted(FView, Shift);
    const int row = FView.CaretRow(), col = FView.CaretColumn();
    if (Shift & ssCtrl) {
        TokenMoveCaret(true);
    } else {
        FView.SetCaretColumn(col + 1);
        // The column is read again: if it has not changed, the view allowed no step to the right
        // and the caret goes on to the next row, under the same rule as in KeyLeft.
        if (FView.CaretColumn() == col && row < FRows.Count() && RowKind(row) != rkNoLineEnd &&
            (FView.CaretOptions().NextLine() || RowKind(row) == rkWrapped))
            FView.SetCaret(row + 1, 0);
    }
    Extend(Shift);
}

void TEditorOperations::KeyUp(TShiftState Shift)
{
    const int row = FView.CaretRow();
    if (row <= 0)
        return;
    StartIfShifted(FView, Shift);
    const int top = FView.TopRow(), visible = FView.VisibleRowCount();
    // The larger step applies only while the key repeats and the caret is on the edge row, where
    // each move has to scroll.
    const int step = FView.KeyRepeating() && row == top ? FView.SpeedOptions().CaretVerticalAc() : 1;
    if (Shift & ssCtrl) {
        FView.SetTopRow(std::max(0, top - step));
        // Ctrl scrolls and leaves the caret in its row unless that row went out of sight. TopRow
        // is read again because the view decides what top row it accepts.
        const int lastVisible = FView.TopRow() + visible - 1;
        if (row > lastVisible)
            FView.SetCaretRow(lastVisible);
    } else {
        FView.SetCaretRow(std::max(0, row - step));
    }
    Extend(Shift);
}

void TEditorOperations::KeyDown(TShiftState Shift)
{
    const int row = FView.CaretRow();
    const int top = FView.TopRow(), visible = FView.VisibleRowCount();
    const int step = FView.KeyRepeating() && row == top + visible - 1 ? FView.SpeedOptions().CaretVerticalAc() : 1;
    if (Shift & ssCtrl) {
        StartIfShifted(FView, Shift);
        FView.SetTopRow(top + step);
        if (row < FView.TopRow())
            FView.SetCaretRow(FView.TopRow());
    } else {
        // A row without a line end is the last one. Returning before StartIfShifted keeps a Shift
        // press here from starting a selection.
        if (RowKind(row) == rkNoLineEnd)
            return;
        StartIfShifted(FView, Shift);
        FView.SetCaretRow(row + step);
    }
    Extend(Shift);
}

// ---------------------------------------------------------------------------------------------
// Tokens

bool TEditorOperations::PosToRowByte(POINT Point, int& Row, int& Col) const
{
    Row = -1;
    Col = -1;
    if (FRows.Count() == 0 || FView.RowHeight() == 0)
        return false;
    if (Point.x < TextLeft() || Point.y < TextTop())
        return false;
    int row = 0, col = 0;
    FView.PointToRowCol(Point, row, col);
    if (row < 0 || row >= FRows.Count())
        return false;
    // Row is set from here on even if the result is false, as for a point to the right of the
    // text; Col stays -1 then.
    Row = row;
    std::string_view text = FRows.Text(row);
    const std::string attrs = ColumnAttributes(text, Rules());
    if (col >= int(attrs.size()) || col < 0)
        return false;
    // Any column of a wide character or a TAB leads to its first, so that Col, which is a byte
    // offset, names the start of the character.
    if (attrs[col] == '5')
        --col;
    while (col > 0 && attrs[col] == '3')
        --col;
    Col = std::min(int(text.size()), col - FillersBefore(attrs, col));
    return true;
}

bool TEditorOperations::FindToken(POINT Point, bool UseFountain, bool WithBrackets, TFoundToken& Found)
{
    int row, col;
    if (!PosToRowByte(Point, row, col))
        return false;
    const int first = FRows.LineStartRow(row);
    // The parser sees the whole logical line, so the offset in the row is raised by the bytes of
    // the line's rows above it.
    const int offset = int(BytesBetween(first, row)) + col;
    TFountain* fountain = UseFountain ? FView.ActiveFountain() : nullptr;
    TRowAttributeData state;
    std::unique_ptr<TFountainParser> parser;
    if (fountain) {
        // Rows far from the last change are not parsed yet; parse up to here as painting does.
        if (FRows.BracketIndex(first) == -2)
            FRows.ReparseFrom(first, false);
        state = FRows.RowAttributeData(first);
        if (!WithBrackets)
            state.BracketIndex = -2;
        parser = fountain->CreateParser();
    } else {
        // Without a fountain the line is split by the plain token parser, starting from a fresh
        // state instead of the one stored for the row.
        state = TRowAttributeData();
        state.RowKind = rkLineEnd;
        state.BracketIndex = -2;
        parser = std::make_unique<TTokenParser>();
    }
    TRowKind lastKind;
    int rows;
    std::string line;
    FRows.GetLineText(first, -1, lastKind, rows, line);
    parser->Start(line, state);
    while (int kind = parser->NextToken()) {
        const int start = parser->TokenStart(), length = parser->TokenLength();
        // Tokens come from left to right, so one that starts beyond the offset means the point
        // lies between two tokens.
        if (start > offset)
            break;
        // A token with start 4 and length 3 covers offsets 4 to 6.
        if (offset <= start + length - 1) {
            Found = {first, start, length, kind, std::string(parser->TokenString())};
            return true;
        }
    }
    return false;
}

bool TEditorOperations::TokenAtPos(POINT Point, bool UseFountain, std::string& Token, bool WithBrackets, int& Kind)
{
    TFoundToken found;
    const bool any = FindToken(Point, UseFountain, WithBrackets, found);
    Token = found.Text;
    Kind = found.Kind;
    return any;
}

void TEditorOperations::SelectTokenAtPos(POINT Point, bool UseFountain, bool WithBrackets)
{
    TFoundToken found;
    if (!FindToken(Point, UseFountain, WithBrackets, found))
        return;
    // Start counts from the beginning of the line, so it is passed with the line's first row and
    // not with the row under the point.
    FView.SetCaretByte(found.LineRow, found.Start);
    FView.SetSelLength(found.Length);
}

int TEditorOperations::TokenKindAt(POINT Point)
{
    std::string token;
    int kind = 0;
    TokenAtPos(Point, true, token, true, kind);
    return kind;
}

void TEditorOperations::TokenAt(POINT Point, std::string& Token)
{
    int kind = 0;
    TokenAtPos(Point, true, Token, true, kind);
}
