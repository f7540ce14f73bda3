/*
 * Ties the wrapped rows to the editors that show them. ReplaceRows widens an edit to the rows it
 * can affect, records an undo step, wraps the joined text again, exchanges the rows while carrying
 * their marks over, and reparses from there until the parser states agree with the stored ones.
 * This runs inside an update, so the editors hear of it once, with FLastChange describing the
 * edit, and their carets are corrected afterwards. Changes of the wrap settings rebuild the rows
 * in silence instead, and the callers then reparse and refresh.
 */
#include "editor/EditorScreen.h"

#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace {

uint16_t MarksOf(const TheStringItem& Item)
{
    return static_cast<uint16_t>(Item.Word2 >> 16);
}

void SetMarksOf(TheStringItem& Item, uint16_t Marks)
{
    Item.Word2 = PutBits(Item.Word2, 16, 16, Marks);
}

bool EndsWithBreak(const std::string& Text)
{
    return !Text.empty() && (Text.back() == '\n' || Text.back() == '\r');
}

// Rows without an editor parse nothing; one parser serves them all.
TRowParser& NullParser()
{
    static TNullRowParser parser;
    return parser;
}

} // namespace

TEditorScreenStrings::TEditorScreenStrings()
{
    // The list's own change event carries the news to the editors, so emptying OnChange, as
    // TQuietRows does, silences them.
    SetOnChange([this](TObject*) { NotifyEditors(); });
    FWrapOption.SetOnChange([this](TObject*) { WrapOptionChanged(); });
}

TEditorScreenStrings::~TEditorScreenStrings()
{
    // The handler captured this, so it is removed before the members go.
    FWrapOption.SetOnChange(nullptr);
}

void TEditorScreenStrings::NotifyEditors()
{
    // A copy: an editor may detach itself while it hears of the change.
    std::vector<TEditorView*> editors = FEditors;
    for (TEditorView* e : editors)
        e->RowsChanged();
}

void TEditorScreenStrings::Attach(TEditorView* Editor)
{
    if (Editor)
        FEditors.push_back(Editor);
}

// Removes one entry and ignores an editor that is not attached. An editor attached twice has to be
// detached twice.
void TEditorScreenStrings::Detach(TEditorView* Editor)
{
    auto it = std::find(FEditors.begin(), FEditors.end(), Editor);
    if (it != FEditors.end())
        FEditors.erase(it);
}

// Falls back to FirstEditor, which can give null, so callers must test the result.
TEditorView* TEditorScreenStrings::FocusedEditor() const
{
    for (TEditorView* e : FEditors)
        if (e->Focused())
            return e;
    return FirstEditor();
}

// Without an editor the tab width and delimiters keep the defaults of TWrapRules. Delimiters
// points at the editor's own set, so the rules must not outlive that editor.
TWrapRules TEditorScreenStrings::WrapRules() const
{
    TWrapRules rules;
    rules.WordWrap = FWordWrap;
    rules.TakeOptions(FWrapOption);
    if (TEditorView* first = FirstEditor()) {
        rules.TabSpaceCount = first->TabSpaceCount();
        rules.Delimiters = &first->Delimiters();
    }
    return rules;
}

void TEditorScreenStrings::CaretColumnsToZero()
{
    for (TEditorView* e : FEditors)
        e->SetCaretColumn(0);
}

void TEditorScreenStrings::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    TEditorView* first = FirstEditor();
    // While loading, just the flag is kept; no rows are rebuilt here.
    if (first && first->Loading())
        return;
    // Undo steps name rows by number and count, which no longer fit once the text is wrapped
    // differently.
    FUndoObj.Clear();
    if (FWordWrap)
        WrapAll();
    else
        UnwrapAll();
    // The rebuilt rows carry no parser state, so this comes before the editors refresh. Carets go
    // last, when the new row count is known.
    ReparseAll();
    RefreshEditors();
    KeepCaretsInside();
    CaretColumnsToZero();
}

void TEditorScreenStrings::WrapOptionChanged()
{
    TEditorView* first = FirstEditor();
    if (first && first->Loading())
        return;
    if (FWordWrap) {
        FUndoObj.Clear();
        WrapAll();
        ReparseAll();
        RefreshEditors();
        KeepCaretsInside();
        CaretColumnsToZero();
    }
    // Told even when word wrap is off and no row has changed.
    if (first)
        first->WordWrapChanged();
}

void TEditorScreenStrings::Clear()
{
    for (TEditorView* e : FEditors)
        e->ClearSelection();
    FUndoObj.Clear();
    {
        // Filled before the rows go, while Count() still gives the number removed. The inner block
        // ends right after the change event, and forget then empties the record so that no later
        // event reports it.
        FLastChange = {0, Count(), 0, 0, true};
        TScopeExit forget([this] { FLastChange = {}; });
        TEditorStringList::Clear();
    }
    for (TEditorView* e : FEditors) {
        e->SetCaretRow(0);
        e->SetCaretColumn(0);
    }
    FMarksInUse = 0;
}

void TEditorScreenStrings::SetUpdateState(bool Updating)
{
    if (Updating) {
        TEditorStringList::SetUpdateState(true);
        return;
    }
    // Runs after the change event below, during which the editors can still read FLastChange.
    // Carets are first brought into the row range, since the character check reads the row they
    // are on.
    TScopeExit after([this] {
        FLastChange = {};
        KeepCaretsInside();
        KeepCaretsOnCharacters();
    });
    TEditorStringList::SetUpdateState(false);
}

void TEditorScreenStrings::KeepCaretsInside()
{
    int rows = Count();
    // After a final line break the caret may stand one row past the last; without one it may not.
    // Three rows give target 3 when the last ends its line, 2 when it is rkNoLineEnd. An empty
    // list gives 0.
    int target = rows > 0 && RowKind(rows - 1) == rkNoLineEnd ? rows - 1 : rows;
    for (TEditorView* e : FEditors) {
        if (e->CaretRow() > rows - 1 && e->CaretRow() != target)
            e->SetCaretRow(target);
        if (e->TopRow() > rows - 1 && e->TopRow() != target)
            e->SetTopRow(target);
    }
}

void TEditorScreenStrings::KeepCaretsOnCharacters()
{
    // An editor sharing the rows keeps its place through another's change; where that place
    // now falls inside a character, typing there would split it.
    for (TEditorView* e : FEditors) {
        TWrapRules rules = WrapRules();
        // WrapRules takes these two from the first editor, but columns here must be measured as
        // this editor shows them.
        rules.TabSpaceCount = e->TabSpaceCount();
        rules.Delimiters = &e->Delimiters();
        const int row = e->CaretRow(), col = e->CaretColumn();
        if (col > 0 && row < Count()) {
            const std::string attrs = ColumnAttributes(Text(row), rules);
            // Column 0 and columns past the text need no correction. Otherwise one step left is
            // enough to leave the character.
            if (col < static_cast<int>(attrs.size()) && attrs[size_t(col)] == '5')
                e->SetCaret(row, col - 1);
        }
        TEditorSelection s = e->Selection();
        if (s.State < 2)
            continue;
        // Each end, and the anchor, to the start of the character it falls in.
        bool moved = false;
        // Walks from the row start, because character lengths can be told only going forward. With
        // characters of 1, 2 and 2 bytes the starts are 0, 1 and 3, so byte 2 goes back to 1. A
        // byte at or past the end of the text stays, and in box mode the column is left alone.
        auto onStart = [&](int Row, int& Byte, int& Column) {
            if (Row < 0 || Row >= Count() || Byte <= 0)
                return;
            std::string_view text = Text(Row);
            size_t start = 0;
            while (start < text.size() && start + size_t(CharLengthAt(text, start)) <= size_t(Byte))
                start += size_t(CharLengthAt(text, start));
            if (start == size_t(Byte) || start >= text.size())
                return;
            Byte = int(start);
            if (!s.BoxMode)
                Column = DisplayWidth(text.substr(0, start), rules);
            moved = true;
        };
        // EndByte is the last byte included, so the byte after it is what must be a character
        // start. For a two-byte character at bytes 1 and 2, an EndByte of 2 stays, while 1 becomes
        // 0 and the half-covered character leaves the selection.
        int end = s.EndByte + 1;
        onStart(s.StartRow, s.StartByte, s.StartColumn);
        onStart(s.EndRow, end, s.EndColumn);
        onStart(s.AnchorRow, s.AnchorByte, s.AnchorColumn);
        s.EndByte = end - 1;
        if (moved)
            e->SetSelection(s);
    }
}

void TEditorScreenStrings::RefreshEditors()
{
    for (TEditorView* e : FEditors)
        e->RefreshLayout();
}

// Rows out of range give rkNone, which is not rkWrapped and so ends the walks of the two methods
// below.
TRowKind TEditorScreenStrings::KindOf(int Row) const
{
    return Row >= 0 && Row < Count() ? RowKind(Row) : rkNone;
}

// A row continues the line when the row before it is wrapped. Row may equal Count(); it then stays
// there unless the last row is wrapped.
int TEditorScreenStrings::LineStartRow(int Row) const
{
    while (Row > 0 && KindOf(Row - 1) == rkWrapped)
        --Row;
    return Row;
}

// Stops at the last row even if that is wrapped. A Row of -1 comes back unchanged, which
// ReplaceRows meets when it inserts at row 0.
int TEditorScreenStrings::LineEndRow(int Row) const
{
    int last = Count() - 1;
    while (Row < last && KindOf(Row) == rkWrapped)
        ++Row;
    return Row;
}

// A negative RowCount means up to the end of the line; a larger one is cut at the last row. When
// no row is taken, the results are rkNone, 0 and an empty string.
void TEditorScreenStrings::GetLineText(int FirstRow, int RowCount, TRowKind& LastKind, int& Rows,
                                       std::string& Text) const
{
    LastKind = rkNone;
    Rows = 0;
    Text.clear();
    if (FirstRow < 0 || FirstRow >= Count())
        return;
    int last = RowCount < 0 ? LineEndRow(FirstRow) : std::min(FirstRow + RowCount, Count()) - 1;
    size_t total = 0;
    for (int r = FirstRow; r <= last; ++r)
        total += this->Text(r).size() + (RowKind(r) == rkLineEnd ? 2 : 0);
    Text.reserve(total);
    for (int r = FirstRow; r <= last; ++r) {
        Text += this->Text(r);
        if (RowKind(r) == rkLineEnd)
            Text += "\r\n";
        LastKind = RowKind(r);
        ++Rows;
    }
}

// Wrapped rows are joined without a separator, so the result does not depend on the wrapping.
// Sizes are added up first to allocate once.
std::string TEditorScreenStrings::RowsToText() const
{
    int rows = Count();
    size_t total = 0;
    for (int r = 0; r < rows; ++r)
        total += Text(r).size() + (RowKind(r) == rkLineEnd ? 2 : 0);
    std::string text;
    text.reserve(total);
    for (int r = 0; r < rows; ++r) {
        text += Text(r);
        if (RowKind(r) == rkLineEnd)
            text += "\r\n";
    }
    return text;
}

void TEditorScreenStrings::WrapText(const std::string& Text, TEditorStringList& List)
{
    // Empties List without raising change events.
    List.TakeItems();
    // One allocation for the items: growing a list of many rows step by step moves it again
    // and again, and under Wine every fresh block is slow to touch.
    const size_t breaks = size_t(std::count(Text.begin(), Text.end(), '\n')) + size_t(std::count(Text.begin(), Text.end(), '\r'));
    // An estimate: a CR LF pair counts twice, while wrapping may still need more rows than this.
    // The limit keeps the value within int.
    List.SetCapacity(int(std::min<size_t>(breaks + 1, INT_MAX / 2)));
    TWrapRules rules = WrapRules();
    bool any = false;
    ForEachLine(Text, false, [&](std::string_view line) {
        any = true;
        // The rows of a line share one block.
        const TRowText whole(line);
        WrapLine(line, rules, [&](size_t start, size_t length, TRowKind kind) {
            List.AppendRow(whole.Slice(start, length), kind);
        });
    });
    // Guarantees at least one row, so TextToRows can use the last index without a check.
    if (!any)
        List.AppendRow(std::string(), rkLineEnd);
}

int TEditorScreenStrings::WrapRowCount(const std::string& Line)
{
    return WrapLineRowCount(Line, WrapRules());
}

// LastKind is forced on the last row; rkNone leaves it as the wrapping made it.
void TEditorScreenStrings::TextToRows(const std::string& Text, TRowKind LastKind, TEditorStringList& List)
{
    WrapText(Text, List);
    int last = List.Count() - 1;
    // "a" with CR LF and rkNoLineEnd gives the row "a" with a line end, then an empty rkNoLineEnd
    // row.
    if (LastKind != rkLineEnd && LastKind != rkNone && EndsWithBreak(Text)) {
        // The line split drops the empty line after a final break; here it is a row.
        List.AppendRow(std::string(), LastKind);
        return;
    }
    // A wrapped row goes on in the next one, so an empty one would stand as a blank row inside the
    // line. The row before it takes the kind instead.
    if (LastKind == rkWrapped && last > 0 && List.Text(last).empty()) {
        List.Delete(last);
        --last;
    }
    if (LastKind != rkNone)
        List.SetRowKind(last, LastKind);
}

// Returns the marks of the deleted rows joined together; the caller must give them to another row
// or take them out of use.
uint16_t TEditorScreenStrings::DeleteRows(int FirstRow, int RowCount)
{
    if (FirstRow < 0 || FirstRow >= Count() || RowCount <= 0)
        return 0;
    TStringsUpdate update(this);
    RowCount = std::min(RowCount, Count() - FirstRow);
    uint16_t marks = 0;
    for (int r = FirstRow; r < FirstRow + RowCount; ++r)
        marks |= RowMarks(r);
    EraseItems(FirstRow, RowCount);
    return marks;
}

// Old marks are read before SetItem overwrites the rows they are on. List is left empty.
void TEditorScreenStrings::ReplaceRowsWithList(int FirstRow, int RowCount, TEditorStringList& List)
{
    TStringsUpdate update(this);
    const int R = FirstRow, N = RowCount;
    std::vector<TheStringItem> items = List.TakeItems();
    const int M = static_cast<int>(items.size());
    if (M < N) {
        // The surplus goes from the front, so the rows left are the last M old ones. With N = 3
        // and M = 1, the one new row gets the marks of all three. With M = 0 there is no new row
        // to take them.
        uint16_t gone = DeleteRows(R, N - M);
        for (int k = 0; k < M; ++k)
            SetMarksOf(items[k], RowMarks(R + k));
        if (M == 0)
            RemoveMarksInUse(gone);
        else
            SetMarksOf(items[0], MarksOf(items[0]) | gone);
    } else if (M > N) {
        // Rows are matched from the end. With N = 2 and M = 3, the marks of row R + 1 go to item
        // 2.
        for (int j = 1; j < N; ++j)
            SetMarksOf(items[M - N + j], RowMarks(R + j));
        if (N > 0) {
            TEditorView* focused = FocusedEditor();
            // Marks of the first row stay at the top when the focused caret is inside a row, and
            // otherwise move down past the added rows: item 0 or item 1 in that same example.
            int target = focused && focused->CaretColumn() != 0 ? 0 : M - N;
            SetMarksOf(items[target], MarksOf(items[target]) | RowMarks(R));
        }
        // Opens just the missing rows; the loop below fills these and the old ones alike.
        InsertItems(R + N, M - N);
    } else {
        for (int k = 0; k < M; ++k)
            SetMarksOf(items[k], RowMarks(R + k));
    }
    for (int k = 0; k < M; ++k)
        SetItem(R + k, std::move(items[k]));
}

// Returns false, with nothing changed, when the last row does not end its line or Line holds a
// break; the caller must then use another way.
bool TEditorScreenStrings::AppendLine(std::string_view Line)
{
    const int R = Count();
    if ((R > 0 && RowKind(R - 1) != rkLineEnd) || Line.find_first_of("\r\n") != std::string_view::npos)
        return false;
    // What ReplaceRows(R, 0, Line + CR LF) does, without its scratch rows: the row before ends
    // its line, so only the new line is wrapped, straight into the rows, and the step takes
    // out the rows it made.
    TStringsUpdate update(this);
    TUndoData* step = FUndoObj.NewStep();
    step->FirstRow = R;
    step->LastKind = rkNone;
    step->Text.clear();
    if (FWordWrap) {
        // One block holds the bytes of all the line's rows.
        const TRowText whole = PackedText(Line);
        WrapLine(Line, CurrentWrapRules(), [&](size_t Start, size_t Length, TRowKind Kind) {
            TheStringItem item;
            item.Text = whole.Slice(Start, Length);
            item.Word1 = Kind;
            AppendItem(std::move(item));
        });
    } else {
        TheStringItem item;
        item.Text = PackedText(Line);
        item.Word1 = rkLineEnd;
        AppendItem(std::move(item));
    }
    const int rowsIn = Count() - R;
    // Known only after wrapping, so it is completed here rather than with the rest of the step.
    step->RowCount = rowsIn;
    int parsed = ReparseFrom(R, true);
    FLastChange = {R, 0, rowsIn, parsed, true};
    return true;
}

// The result refers to a member that the next call overwrites. Each field is set on every call,
// defaults included, or values of an editor since detached would remain.
const TWrapRules& TEditorScreenStrings::CurrentWrapRules()
{
    // Assigned over the last call's values: equal option strings are copied into the storage
    // they already have, so a line added allocates nothing here.
    TWrapRules& rules = FCurrentWrapRules;
    rules.WordWrap = FWordWrap;
    rules.TakeOptions(FWrapOption);
    TEditorView* first = FirstEditor();
    rules.TabSpaceCount = first ? first->TabSpaceCount() : TWrapRules().TabSpaceCount;
    rules.Delimiters = first ? &first->Delimiters() : &DefaultDelimiters();
    return rules;
}

// Replaces N rows from R with Text; N = 0 inserts before R, and R = Count() appends. Ranges past
// the end, and an insertion of nothing, are ignored.
void TEditorScreenStrings::ReplaceRows(int FirstRow, int RowCount, const std::string& Text, TRowKind EndKind)
{
    const int R = FirstRow, N = RowCount;
    if (R < 0 || N < 0 || R + N - 1 > Count() - 1 || (N == 0 && Text.empty()))
        return;
    TStringsUpdate update(this);
    // Goes back one row at most, even when the line starts higher up: with a line from row 4 and R
    // = 7, S is 6.
    const int S = std::max(LineStartRow(R), R - 1);
    const int E = R + N - 1;
    int L = LineEndRow(E);
    TUndoData* step = nullptr;
    int rowsIn = 0, rowsOut = 0, parsed = 0;

    // Whole lines removed with nothing put in their place: no neighbour needs new wrapping, so the
    // rows are just deleted.
    if (S == R && L == E && Text.empty() && N > 0 && EndKind == rkNone) {
        step = FUndoObj.NewStep();
        step->FirstRow = R;
        int rows = 0;
        // The kind of the last deleted row tells Undo to put the text back.
        GetLineText(R, N, step->LastKind, rows, step->Text);
        uint16_t marks = DeleteRows(R, N);
        if (Count() == 0)
            RemoveMarksInUse(marks);
        else
            SetRowMarks(std::min(R, Count() - 1), RowMarks(std::min(R, Count() - 1)) | marks);
        rowsOut = N;
        parsed = ReparseFrom(R, true);
    } else {
        TRowKind K;
        // Finds the last row to wrap again and the kind it must end with. The rest of a cut line
        // is taken in; failing that, the line that follows, since Text without a final break runs
        // into it. At the very end EndKind decides, or else whether Text ends with a break.
        if (L > E && L < Count()) {
            K = RowKind(L);
        } else if (L != Count() - 1) {
            L = LineEndRow(L + 1);
            K = RowKind(L);
        } else if (EndKind != rkNone) {
            K = EndKind;
        } else {
            K = EndsWithBreak(Text) ? rkLineEnd : rkNoLineEnd;
        }
        step = FUndoObj.NewStep();
        step->FirstRow = S;
        int rows = 0;
        std::string old;
        // Read before the rows are replaced, for comparison with the new text.
        GetLineText(S, L - S + 1, step->LastKind, rows, old);

        // Text with the rows of its lines before and after it; Text itself when there are none.
        std::string text;
        if (S < R || E < L) {
            text.reserve(Text.size() + 256);
            for (int r = S; r < R; ++r) {
                text += this->Text(r);
                if (RowKind(r) == rkLineEnd)
                    text += "\r\n";
            }
            text += Text;
            for (int r = E + 1; r <= L; ++r) {
                text += this->Text(r);
                if (RowKind(r) == rkLineEnd)
                    text += "\r\n";
            }
        }
        const std::string& whole = S < R || E < L ? text : Text;
        // The step keeps only the bytes that differ; the rest it reads back when applied.
        const size_t shorter = std::min(old.size(), whole.size());
        size_t head = 0, tail = 0;
        while (head < shorter && old[head] == whole[head])
            ++head;
        // The tail may not overlap the head. For old "aaa" and new "aa" the head is 2 and the tail
        // 0, leaving "a" to keep; a tail of 2 as well would make the length negative.
        while (tail < shorter - head && old[old.size() - 1 - tail] == whole[whole.size() - 1 - tail])
            ++tail;
        step->Head = head;
        step->Tail = tail;
        step->Text.assign(old, head, old.size() - head - tail);
        TEditorStringList list;
        TextToRows(whole, K, list);
        rowsIn = list.Count();
        // On an append L is S - 1, so no rows go out.
        rowsOut = std::max(L - S + 1, 0);
        step->RowCount = rowsIn;
        ReplaceRowsWithList(S, rowsOut, list);
        parsed = ReparseFrom(S, true);
    }
    // Set while the update is still open, because SetUpdateState empties it after the editors have
    // been told.
    FLastChange = {S, rowsOut, rowsIn, parsed, true};
}

// ---------------------------------------------------------------------------------------------
// Parser passes

namespace {

// Keeps the row kind and the marks. The cleared bracket bits read as -2, the sign ReparseFrom
// looks for when it walks back.
void ResetRowState(TheStringItem& Item)
{
    Item.Word1 &= 3u;
    Item.Word2 &= 0xFFFF0000u;
    Item.ClearStateString();
}

} // namespace

int TEditorScreenStrings::ParseReach() const
{
    TEditorView* first = FirstEditor();
    int rowHeight = first ? first->RowHeight() : 0;
    // Asked once: under Wine every call goes to the display driver.
    static const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Two screens of rows: a height of 1080 with rows of 18 gives 120. Without an editor the row
    // height counts as 1, which also avoids dividing by zero.
    return 2 * (screenHeight / std::max(1, rowHeight));
}

// Brings parser states up to date from Row on, normally within ParseReach. The result counts the
// rows given a new state, and is 0 when MarkChanged is false.
int TEditorScreenStrings::ReparseFrom(int Row, bool MarkChanged)
{
    const int rows = Count();
    if (Row < 0 || Row >= rows)
        return 0;
    TEditorView* first = FirstEditor();
    TRowParser* own = first ? first->CreateParser() : nullptr;
    TRowParser* parser = own ? own : &NullParser();

    int start = Row - 1;
    // Goes back to the nearest parsed row; parsing it again yields the state for the row after it.
    // If there is none, parsing begins at row 0 with the default state.
    while (start >= 0 && BracketIndex(start) == -2)
        --start;
    TRowAttributeData state;
    if (start >= 0) {
        state = RowAttributeData(start);
        parser->ParseRow(*this, start, state);
        state.PrevRowKind = RowKind(start);
    }
    ++start;
    const int D = std::min(Row + ParseReach(), rows - 1);
    int changed = 0;
    bool stopped = false;
    for (int r = start; r <= D; ++r) {
        // Once a row already holds the incoming state, the rows below follow from it and can stay.
        // Kind and marks are masked out, as they are not part of that state.
        if ((Word1(r) & ~3u) == PackState1(state) && (Word2(r) & 0xFFFFu) == PackState2(state) &&
            StateString(r) == state.StateString) {
            stopped = true;
            break;
        }
        SetRowAttributeData(r, state);
        if (MarkChanged) {
            ++changed;
            for (TEditorView* e : FEditors)
                e->InvalidateRow(r);
        }
        state.RowKind = RowKind(r);
        parser->ParseRow(*this, r, state);
        state.PrevRowKind = RowKind(r);
    }
    // Rows past the reach may hold states derived from the old text, so they are marked as not
    // parsed.
    if (!stopped)
        for (int r = D + 1; r < rows; ++r)
            ResetRowState(MutableItem(r));
    return changed;
}

void TEditorScreenStrings::ReparseAll()
{
    TEditorView* first = FirstEditor();
    if (first && (first->Loading() || first->Destroying()))
        return;
    // The whole list is reset first, so rows beyond the limit below read as not parsed instead of
    // keeping old states.
    const int rows = Count();
    for (int r = 0; r < rows; ++r)
        ResetRowState(MutableItem(r));
    if (rows == 0)
        return;
    // Row 0 is always the start, as each state depends on the row before. With TopRow 500 and a
    // reach of 120, rows 0 to 620 are parsed.
    int D = first && first->InitBracketsFull() ? rows - 1
                                                : std::min(rows - 1, ParseReach() + (first ? first->TopRow() : 0));
    TRowParser* own = first ? first->CreateParser() : nullptr;
    TRowParser* parser = own ? own : &NullParser();
    TRowAttributeData state;
    for (int r = 0; r <= D; ++r) {
        SetRowAttributeData(r, state);
        state.RowKind = RowKind(r);
        parser->ParseRow(*this, r, state);
        state.PrevRowKind = RowKind(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Wrapping the whole text

// Rebuilding all rows: the editors lose their selections and hear of nothing until the
// callers refresh them.
class TEditorScreenStrings::TQuietRows
{
public:
    explicit TQuietRows(TEditorScreenStrings* Rows) : FRows(Rows), FOnChange(Rows->OnChange())
    {
        for (TEditorView* e : FRows->FEditors)
            e->ClearSelection();
        // The handler was saved in the initializer; it is removed before the update begins so that
        // nothing in between reaches the editors.
        FRows->SetOnChange(nullptr);
        FRows->BeginUpdate();
    }
    // A copy would end the same update twice.
    TQuietRows(const TQuietRows&) = delete;
    TQuietRows& operator=(const TQuietRows&) = delete;
    ~TQuietRows()
    {
        // Ends the update before the handler returns; the other order would notify the editors.
        FRows->EndUpdate();
        FRows->SetOnChange(std::move(FOnChange));
    }

private:
    TEditorScreenStrings* FRows;
    TNotifyEvent FOnChange;
};

// Works in two passes, first counting the new rows and then building them, so that the item
// storage is allocated once.
void TEditorScreenStrings::WrapAll()
{
    TEditorView* first = FirstEditor();
    if (Count() == 0 || (first && first->Loading()))
        return;
    TQuietRows quiet(this);

    const TWrapRules rules = WrapRules();
    const int rows = Count();
    const TRowKind lastKind = RowKind(rows - 1);
    // The logical line of rows [Begin, End], joined only when it has more than one row.
    auto lineAt = [&](int Begin, int End, std::string& Joined) -> std::string_view {
        if (Begin == End)
            return Text(Begin);
        Joined.clear();
        for (int r = Begin; r <= End; ++r)
            Joined += Text(r);
        return Joined;
    };
    std::string joined;
    size_t total = 0;
    for (int r = 0; r < rows;) {
        int end = LineEndRow(r);
        std::string_view line = lineAt(r, end, joined);
        // Lines narrower than the limit make one row, which spares them the wrapping. The second
        // pass uses the same test, so the count fits.
        total += DisplayWidth(line, rules) < rules.WrapByte ? 1 : WrapLineRowCount(line, rules);
        r = end + 1;
    }
    std::vector<TheStringItem> items;
    items.reserve(total);
    for (int r = 0; r < rows;) {
        int end = LineEndRow(r);
        std::string_view line = lineAt(r, end, joined);
        // A line of one row lends its block to its new rows.
        const TRowText whole = r == end ? Item(r).Text : TRowText(line);
        if (DisplayWidth(line, rules) < rules.WrapByte) {
            uint16_t marks = 0;
            for (int k = r; k <= end; ++k)
                marks |= RowMarks(k);
            TheStringItem item;
            item.Text = whole;
            SetMarksOf(item, marks);
            items.push_back(std::move(item));
        } else {
            size_t firstNew = items.size();
            WrapLine(line, rules, [&](size_t start, size_t length, TRowKind kind) {
                TheStringItem item;
                item.Text = whole.Slice(start, length);
                item.Word1 = kind;
                // New rows take the marks of the old rows in order, and the last one also gets
                // what is left. From four old rows to two new ones, the second receives the marks
                // of old rows 1, 2 and 3, counted from 0.
                int old = r + static_cast<int>(items.size() - firstNew);
                if (old <= end)
                    SetMarksOf(item, RowMarks(old));
                items.push_back(std::move(item));
            });
            int made = static_cast<int>(items.size() - firstNew);
            for (int k = r + made; k <= end; ++k)
                SetMarksOf(items.back(), MarksOf(items.back()) | RowMarks(k));
        }
        r = end + 1;
    }
    // The last row may lack a line end, which the wrapping cannot know, so its former kind is put
    // back.
    items.back().Word1 = PutBits(items.back().Word1, 0, 2, lastKind);
    ReplaceAllItems(std::move(items));
}

void TEditorScreenStrings::UnwrapAll()
{
    const int rows = Count();
    if (rows == 0)
        return;
    TQuietRows quiet(this);

    // No row follows the last one, so it cannot stay wrapped once its line is joined.
    const TRowKind lastKind = RowKind(rows - 1) == rkWrapped ? rkNoLineEnd : RowKind(rows - 1);
    std::vector<TheStringItem> items;
    for (int r = 0; r < rows;) {
        int end = LineEndRow(r);
        TheStringItem item;
        uint16_t marks = 0;
        std::string joined;
        for (int k = r; k <= end; ++k) {
            joined += Text(k);
            marks |= RowMarks(k);
        }
        item.Text = r == end ? Item(r).Text : TRowText(joined);
        SetMarksOf(item, marks);
        // The item's kind is still the default rkLineEnd, right for each line but possibly the
        // last, which is set after the loop.
        items.push_back(std::move(item));
        r = end + 1;
    }
    items.back().Word1 = PutBits(items.back().Word1, 0, 2, lastKind);
    ReplaceAllItems(std::move(items));
}
