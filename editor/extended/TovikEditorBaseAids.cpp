// The extended editor's editing aids: bracket matching, brace indentation, wrapping at the
// window's width, line clean-up and sorting, a select-all that keeps the view, Unicode
// clipboard text, triple clicks, Shift with the wheel, caret-row repaints and reconversion.
// The bracket match, renewed by caret moves and by painting, repaints only when the pair
// changed, so running it from Paint cannot paint for ever; the input method's calls for
// reconversion go through immReconv's replaceable table, since none under Wine reconverts.
#include "editor/extended/TovikEditorBase.h"

#include "editor/EdUtils.h"
#include "editor/EditorWrap.h"
#include "editor/extended/immReconv.h"
#include "framework/Clipbrd.h"
#include "framework/Handles.h"

#include <algorithm>
#include <cstring>

// Of support/GeneralHelpers, whose Min and Max clash with those of editor/EdUtils.
std::string TrimRightBlanks(const std::string& S);
bool HasTrailingBlank(const std::string& S);

namespace {

int gUnitStarts = 0;
UINT gReconvertMessage = 0;
UINT gAtokReconvertMessage = 0;

// The two strings run in parallel: the partner of kOpenBrackets[i] is kCloseBrackets[i], so '[' at
// index 2 pairs with ']' at index 2. A new pair must go at the same place in both.
const char kOpenBrackets[] = "(<[{";
const char kCloseBrackets[] = ")>]}";
// Rows a bracket's partner is looked for beyond the bracket's own row.
constexpr int kMatchReach = 1000;

// Lead bytes of code page 932. The values between the two ranges, 0xA0 to 0xDF, are not lead bytes
// and stand alone.
bool IsLead(unsigned char C) { return (C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC); }

// 1-based positions of the single-byte characters of a row, in order (trail bytes and lead
// bytes of whole pairs left out; a lead byte at the end has no trail and counts as single).
// Whether 1-based byte I of Text is a single-byte bracket.
bool IsBracketByte(const std::string& Text, int I)
{
    // A trail byte can have the value of a bracket: the pair 0x83 0x5B ends in the code of '['.
    // Such bytes must not count, and the range test comes first so that no position outside the
    // text is read.
    if (I < 1 || I > int(Text.size()) || IsDBCSLeadByteAt(Text, I) || IsDBCSTrailByteAt(Text, I))
        return false;
    const char c = Text[size_t(I - 1)];
    // strchr also finds the terminating zero of its string, so a zero byte in the text has to be
    // ruled out beforehand.
    return c != 0 && (std::strchr(kOpenBrackets, c) || std::strchr(kCloseBrackets, c));
}

// Walks from the start of the row, because only the bytes before it tell whether a byte is a
// trail. For 'a', 0x83, 0x5B, '(' the result is 1 and 4: the pair in the middle is stepped over as
// one.
std::vector<int> SingleBytes(std::string_view Text)
{
    std::vector<int> at;
    for (size_t i = 0; i < Text.size();) {
        if (IsLead(static_cast<unsigned char>(Text[i])) && i + 1 < Text.size()) {
            i += 2;
            continue;
        }
        at.push_back(int(i) + 1);
        ++i;
    }
    return at;
}

// A clipboard block of its own for one format: the clipboard owns it once it is set, and it
// is freed here only when the clipboard did not take it.
void SetClipboardBlock(UINT Format, const void* Data, size_t Size)
{
    // SetClipboardData needs a movable block, hence GMEM_MOVEABLE and the lock around the copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (!block)
        throw EClipboardException("Out of memory for the clipboard");
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        throw EClipboardException("Out of memory for the clipboard");
    }
    std::memcpy(target, Data, Size);
    GlobalUnlock(block);
    if (!SetClipboardData(Format, block)) {
        GlobalFree(block);
        throw EClipboardException("Cannot set the clipboard data");
    }
}

std::wstring ToWide(const std::string& Text)
{
    if (Text.empty())
        return std::wstring();
    // The first call only measures. The length is passed explicitly, so no terminator is counted
    // or written, and a failed conversion ends as an empty string.
    const int n = MultiByteToWideChar(932, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring wide(size_t(std::max(n, 0)), L'\0');
    if (n > 0)
        MultiByteToWideChar(932, 0, Text.data(), int(Text.size()), wide.data(), n);
    return wide;
}

std::string FromWide(const std::wstring& Text)
{
    if (Text.empty())
        return std::string();
    // Goes back to code page 932; a character that page lacks does not survive the round trip and
    // comes out as a substitute.
    const int n = WideCharToMultiByte(932, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(932, 0, Text.data(), int(Text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Breaks stand between the lines only, none after the last. A caller that wants a closing break
// adds an empty last line, as SortSelectedLines does.
std::string JoinLines(TStrings* List)
{
    std::string text;
    for (int i = 0; i < List->Count(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += List->Strings(i);
    }
    return text;
}

} // namespace

TTovikEditorBaseUnit::TTovikEditorBaseUnit()
{
    // Only the first live unit object registers the messages; the count lets the last one to go
    // clear them again.
    if (gUnitStarts++ == 0) {
        gReconvertMessage = RegisterWindowMessageA("MSIMEReconvert");
        gAtokReconvertMessage = RegisterWindowMessageA("Atok Message for ReconvertString");
    }
}

TTovikEditorBaseUnit::~TTovikEditorBaseUnit()
{
    if (--gUnitStarts == 0)
        gReconvertMessage = gAtokReconvertMessage = 0;
}

// Zero while no unit object is alive, which WndProc keeps from matching a real message by its
// 0xC000 test.
UINT ReconvertMessage() { return gReconvertMessage; }
UINT AtokReconvertMessage() { return gAtokReconvertMessage; }

// ---------------------------------------------------------------------------------------------
// Bracket matching

bool TTovikEditorBase::IsCommentToken(int Kind) { return Kind == 7 || Kind == 24 || Kind == 25 || Kind == 38; }

// Gives the kind of the token covering the 1-based Byte of Row, or 0 when there is no fountain, no
// such row or no token there. BracketItem stays -1 unless a token was found.
int TTovikEditorBase::TokenKindAtByte(int Row, int Byte, int& BracketItem)
{
    BracketItem = -1;
    TEditorScreenStrings& rows = ScreenStrings();
    TFountain* fountain = ActiveFountain();
    if (!fountain || Row < 0 || Row >= rows.Count())
        return 0;
    // The row alone from its own parser state, as painting colours it: a long logical line is
    // not parsed from its start for every bracket. A wrapped row is scanned with the next row
    // behind it, so that a token over the wrap keeps its kind.
    if (rows.BracketIndex(Row) == -2)
        rows.ReparseFrom(Row, false);
    const TRowAttributeData state = rows.RowAttributeData(Row);
    std::string scanned(rows.Text(Row));
    if (rows.RowKind(Row) == rkWrapped && Row + 1 < rows.Count())
        scanned += rows.Text(Row + 1);
    // Token starts count from 0 and Byte from 1. Byte 5 becomes offset 4, which a token starting
    // at 2 with length 3 still covers, as it spans 2 to 4.
    const int offset = Byte - 1;
    std::unique_ptr<TFountainParser> parser = fountain->CreateParser();
    parser->Start(scanned, state);
    while (int kind = parser->NextToken()) {
        // Tokens are taken in row order, so one that starts beyond the offset means that none
        // covers it.
        const int start = parser->TokenStart();
        if (start > offset)
            break;
        if (offset < start + parser->TokenLength()) {
            BracketItem = parser->LastBracketItem();
            return kind;
        }
    }
    return 0;
}

// Tells whether a bracket takes part in matching. With FParenComment off every bracket does, and
// nothing is parsed; otherwise those inside comments do not. The place is Row and the 1-based Col
// when UseRowCol is set, and is worked out from Point when it is not.
bool TTovikEditorBase::IsParenCountableAt(POINT Point, int Row, int Col, bool UseRowCol)
{
    if (!FParenComment)
        return true;
    if (!UseRowCol) {
        int byte;
        if (!PosToRowByte(Point, Row, byte))
            return true;
        // PosToRowByte's byte is raised by one to the 1-based column TokenKindAtByte takes.
        Col = byte + 1;
    }
    int item;
    const int kind = TokenKindAtByte(Row, Col, item);
    if (IsCommentToken(kind))
        return false;
    // A bracket item's region may be a comment or string of its fountain.
    if (kind == 6 && item >= 0 && IsCommentToken(ActiveFountain()->BracketRegionKind(item)))
        return false;
    return true;
}

bool TTovikEditorBase::IsParenCountable(POINT Point) { return IsParenCountableAt(Point, 0, 0, false); }

bool TTovikEditorBase::FindMatch(int Row, int I)
{
    TEditorScreenStrings& rows = ScreenStrings();
    if (Row < 0 || Row >= rows.Count())
        return false;
    I = std::max(I, 1);
    const std::string text(rows.Text(Row));
    if (!IsBracketByte(text, I))
        return false;
    const char bracket = text[size_t(I - 1)];
    const char* open = std::strchr(kOpenBrackets, bracket);
    const char* close = std::strchr(kCloseBrackets, bracket);
    const bool forward = open != nullptr;
    const char partner = forward ? kCloseBrackets[open - kOpenBrackets] : kOpenBrackets[close - kCloseBrackets];
    const POINT none{0, 0};
    int depth = 0;
    // With 2000 rows, a search forward from row 50 ends at row 1050; near either end of the text
    // the limit is the first or last row.
    const int last = forward ? std::min(rows.Count() - 1, Row + kMatchReach) : std::max(0, Row - kMatchReach);
    for (int r = Row; forward ? r <= last : r >= last; r += forward ? 1 : -1) {
        std::string_view t = rows.Text(r);
        const std::vector<int> singles = SingleBytes(t);
        const int n = int(singles.size());
        for (int k = forward ? 0 : n - 1; forward ? k < n : k >= 0; k += forward ? 1 : -1) {
            const int at = singles[size_t(k)];
            // On the starting row the bytes behind the bracket are passed over, but the bracket
            // itself is counted and brings the depth to 1.
            if (r == Row && (forward ? at < I : at > I))
                continue;
            const char c = t[size_t(at - 1)];
            if (c != bracket && c != partner)
                continue;
            // Asked last, and only for the two characters sought, because each answer may parse a
            // row.
            if (!IsParenCountableAt(none, r, at, true))
                continue;
            // The starting kind adds one and its partner takes one off. In "(a(b))" from byte 1
            // the depth runs 1, 2, 1, 0, so the match is byte 6.
            depth += c == bracket ? 1 : -1;
            if (depth != 0)
                continue;
            FBracket.Shown = true;
            const std::string here(1, bracket), there(1, partner);
            if (forward) {
                FBracket.OpenRow = Row, FBracket.OpenCol = I, FBracket.OpenText = here;
                FBracket.CloseRow = r, FBracket.CloseCol = at, FBracket.CloseText = there;
            } else {
                FBracket.CloseRow = Row, FBracket.CloseCol = I, FBracket.CloseText = here;
                FBracket.OpenRow = r, FBracket.OpenCol = at, FBracket.OpenText = there;
            }
            return true;
        }
    }
    // Reached only when a search ran and found no partner within reach; the early returns above do
    // not come here.
    DoParenInfoChange();
    return false;
}

// The positions mean something only when the result is true: UpdateBracketMatch clears Shown but
// leaves the old positions in place.
bool TTovikEditorBase::MatchedBrackets(int& OpenRow, int& OpenCol, int& CloseRow, int& CloseCol) const
{
    OpenRow = FBracket.OpenRow, OpenCol = FBracket.OpenCol;
    CloseRow = FBracket.CloseRow, CloseCol = FBracket.CloseCol;
    return FBracket.Shown;
}

// Finds the match anew for the caret's place, trying the bracket to its right first and the one to
// its left only if that gave none. FBracket carries the result from one run to the next, and the
// copy taken at the start is what the new result is compared with.
void TTovikEditorBase::UpdateBracketMatch()
{
    const TBracketMatch before = FBracket;
    // The rows of the pair shown so far are noted for repainting, unless rows are already waiting
    // there.
    if (FBracket.Shown && FBracket.RepaintFirst < 0 && FBracket.RepaintLast < 0) {
        FBracket.RepaintFirst = FBracket.OpenRow;
        FBracket.RepaintLast = FBracket.CloseRow;
    }
    // Cleared before the search, since FindMatch only ever sets it.
    FBracket.Shown = false;
    const int row = CaretRow();
    if (row >= 0 && row < ScreenStrings().Count()) {
        const std::string text(ScreenStrings().Text(row));
        // The number of bytes left of the caret, held to the text's length for a caret beyond the
        // end. Byte b is then the one to the left and b + 1 the one to the right; in "()" with the
        // caret in the middle, b is 1 and the ')' at 2 is tried first. IsBracketByte turns down 0
        // and positions past the end.
        const int b = std::min(RowByteOfColumn(row, CaretColumn()), int(text.size()));
        const POINT caret = CaretPoint();
        // Paint runs this: the fountain is asked only about a bracket beside the caret.
        const bool right = IsBracketByte(text, b + 1) && IsParenCountableAt(caret, row, b + 1, true) &&
                           FindMatch(row, b + 1);
        if (!right && IsBracketByte(text, b))
            IsParenCountableAt(caret, row, b, true) && FindMatch(row, b);
    }
    // Repaint only what changed: Paint runs this too, and an unchanged match repainted from
    // there would paint for ever.
    const bool changed = before.Shown != FBracket.Shown ||
                         (FBracket.Shown && (before.OpenRow != FBracket.OpenRow || before.OpenCol != FBracket.OpenCol ||
                                             before.CloseRow != FBracket.CloseRow ||
                                             before.CloseCol != FBracket.CloseCol));
    if (changed) {
        if (before.Shown) {
            InvalidateRow(before.OpenRow);
            InvalidateRow(before.CloseRow);
        }
        // The caret's row is left out here.
        for (int stale : {FBracket.RepaintFirst, FBracket.RepaintLast})
            if (stale >= 0 && stale != row)
                InvalidateRow(stale);
        if (FBracket.Shown) {
            InvalidateRow(FBracket.OpenRow);
            InvalidateRow(FBracket.CloseRow);
        } else {
            InvalidateRow(row);
        }
    }
    FBracket.RepaintFirst = FBracket.RepaintLast = -1;
    // After a change of the text the match may have moved anywhere on the page.
    if (FBracket.Stale && ++FBracketRuns % 2 == 0) {
        // Runs are counted only while Stale is set, and the second one gets here. The flag goes
        // down before the page is invalidated, so the paint that follows does not ask for another.
        FBracket.Stale = false;
        FBracketRuns = 0;
        if (HandleAllocated())
            Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Brace indentation

bool TTovikEditorBase::BraceIndentAllowed() const
{
    // Fountain() is tested before it is used; an editor without one gets no brace indentation.
    return !ReadOnly() && !FUsePreview && FSmartIndent && Caret()->AutoIndent() && Fountain() &&
           Fountain()->IndentAllowed();
}

// The inherited handler runs first and may use the key up by setting it to 0. After that '}' may
// be outdented by CloseBrace, and Enter behind a '{' asks for an indent through a posted message,
// which is handled only after this key's own message is done.
void TTovikEditorBase::KeyPress(char& Key)
{
    TTextEditor::KeyPress(Key);
    if (Key == 0 || !BraceIndentAllowed())
        return;
    if (Key == '}') {
        // CloseBrace has put the '}' into the text itself, so the key must not insert it again.
        if (CloseBrace())
            Key = 0;
        return;
    }
    if (Key != '\r' || (KeyboardShiftState() & (ssShift | ssCtrl | ssAlt)) || !HandleAllocated())
        return;
    TEditorScreenStrings& rows = ScreenStrings();
    const int row = CaretRow();
    if (row < 0 || row >= rows.Count())
        return;
    // A logical line may be wrapped over several rows: the text before the caret is the whole of
    // its earlier rows and the caret row up to the caret.
    const int first = rows.LineStartRow(row);
    std::string head;
    for (int r = first; r < row; ++r)
        head += rows.Text(r);
    std::string_view text = rows.Text(row);
    // The clamp covers a caret standing beyond the end of its row.
    head.append(text, 0, size_t(std::clamp(RowByteOfColumn(row, CaretColumn()), 0, int(text.size()))));
    TWrapRules rules = rows.WrapRules();
    rules.TabSpaceCount = TabSpaceCount();
    rules.Delimiters = &Delimiters();
    const std::string cut = TrimRightBlanks(ExpandTabs(head, rules));
    if (!cut.empty() && cut.back() == '{')
        PostMessageA(Handle(), WM_BRACEINDENT, 0, 0);
}

// Answers WM_BRACEINDENT. The conditions are tested again because the message was posted, and the
// editor's state may have changed since.
void TTovikEditorBase::BraceIndent()
{
    if (!BraceIndentAllowed())
        return;
    ClearSelection();
    // A negative count turned into size_t would ask for a huge string, hence the lower bound of 0.
    Operations().SetSelText(Caret()->TabIndent() ? std::string("\t")
                                                 : std::string(size_t(std::max(0, Caret()->TabSpaceCount())), ' '));
}

// Puts '}' on an otherwise blank line one indent step further left. It returns false without
// touching the text when the line holds anything else or no '{' above is still open, and the key
// then goes its normal way.
bool TTovikEditorBase::CloseBrace()
{
    TEditorScreenStrings& rows = ScreenStrings();
    const int row = CaretRow();
    if (row < 0 || row >= rows.Count())
        return false;
    const int first = rows.LineStartRow(row);
    TRowKind lastKind;
    int count = 0;
    std::string line;
    rows.GetLineText(first, -1, lastKind, count, line);
    // The break is set aside so that the tests see only the line's own text, and is put back when
    // the rows are replaced.
    const bool hasBreak = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    std::string body = hasBreak ? line.substr(0, line.size() - 2) : line;
    if (body.find_first_not_of(" \t") != std::string::npos)
        return false;
    // The depth starts at 1 for the brace being typed. Reading backwards, '}' adds one and '{'
    // takes one off: above a line with "{ {}" it runs 2, 1, 0, so an open brace was found.
    int depth = 1;
    for (int r = first - 1; r >= 0 && depth > 0; --r) {
        std::string_view t = rows.Text(r);
        const std::vector<int> singles = SingleBytes(t);
        for (auto k = singles.rbegin(); k != singles.rend() && depth > 0; ++k) {
            const char c = t[size_t(*k - 1)];
            depth += c == '}' ? 1 : c == '{' ? -1 : 0;
        }
    }
    if (depth > 0)
        return false;
    // One step is either a single tab or up to TabSpaceCount spaces. With a count of 4, eight
    // blanks become four, and two blanks become none.
    if (!body.empty() && body.back() == '\t') {
        body.pop_back();
    } else {
        for (int n = 0; n < Caret()->TabSpaceCount() && !body.empty() && body.back() == ' '; ++n)
            body.pop_back();
    }
    body += '}';
    TCaretHidden caret(this);
    // All rows of the logical line are replaced together, count being what GetLineText gave for
    // it.
    rows.ReplaceRows(first, count, hasBreak ? body + "\r\n" : body);
    // The caret goes right behind the new brace, which is the last byte of body.
    SetCaretByte(first, int(body.size()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wrapping at the window's width

int TTovikEditorBase::WindowColumnCount() const
{
    // Without a column width there is nothing to divide by; UpdateAutoWrap ignores results of 0 or
    // less.
    if (ColWidth() <= 0)
        return 0;
    const int space = Width() - Operations().TextLeft() - ColWidth() / 2 - GetSystemMetrics(SM_CYVSCROLL);
    const bool follow = WrapOption()->FollowRetMark() || WrapOption()->FollowPunctuation();
    // With 800 pixels left and columns of 8, the 100 columns give 98, or 97 when wrapping is on
    // and a return mark or punctuation may follow the row.
    return space / ColWidth() - ((WordWrap() || FAutoWrap) && follow ? 3 : 2);
}

void TTovikEditorBase::SetAutoWrap(bool Value)
{
    FAutoWrap = Value;
    if (!HandleAllocated())
        return; // a window made later takes it up (WM_CREATE)
    if (Value) {
        // Turning automatic wrapping on also turns word wrap on; turning it off leaves word wrap
        // as it is.
        SetWordWrap(true);
        UpdateAutoWrap();
    } else if (ScrollBars() != ssNone) {
        // The horizontal bar is needed only when the window shows fewer columns than the wrap
        // width: 90 columns for a width of 80 get the vertical bar alone.
        SetScrollBars(WindowColumnCount() >= WrapOption()->WrapByte() ? ssVertical : ssBoth);
    }
}

// Brings the wrap width and the scroll bars into line with the window's size. It runs after every
// WM_SIZE, so the width is set only when it really differs.
void TTovikEditorBase::UpdateAutoWrap()
{
    if (!HandleAllocated() || ColWidth() <= 0)
        return;
    if (FAutoWrap) {
        const int columns = WindowColumnCount();
        if (columns > 0 && columns != WrapOption()->WrapByte())
            WrapOption()->SetWrapByte(columns);
    }
    // An editor set to have no scroll bars keeps none.
    if (ScrollBars() == ssNone)
        return;
    if (!WordWrap())
        SetScrollBars(ssBoth);
    else if (FAutoWrap)
        SetScrollBars(ssVertical);
    else
        SetScrollBars(WindowColumnCount() >= WrapOption()->WrapByte() ? ssVertical : ssBoth);
}

// ---------------------------------------------------------------------------------------------
// Whole-text and selected-line operations

void TTovikEditorBase::CleanUpLines(bool ExpandTabsToo, bool TrimTrailing)
{
    if (!ExpandTabsToo && !TrimTrailing)
        return;
    // The caret and the view are remembered as rows and columns and set again at the end, also
    // after an exception.
    const int caretRow = CaretRow(), caretCol = CaretColumn(), top = TopRow(), left = TopCol();
    try {
        TWrapRules rules = ScreenStrings().WrapRules();
        rules.TabSpaceCount = TabSpaceCount();
        rules.Delimiters = &Delimiters();
        TEditorStrings* lines = Lines();
        lines->BeginUpdate();
        // Ends the update on every way out of the block, so it is closed before the caret is put
        // back.
        TScopeExit end([lines] { lines->EndUpdate(); });
        for (int i = 0; i < lines->Count(); ++i) {
            const std::string line = lines->Strings(i);
            std::string result = line;
            if (ExpandTabsToo) {
                // Skips leading spaces and double-byte blanks (0x81 0x40). Only a tab found among
                // them has the line expanded, and then the whole line: "  \tx" is changed, while
                // "a\tb" keeps its tab.
                size_t p = 0;
                while (p < line.size() && (line[p] == ' ' || (line.compare(p, 2, "\x81\x40") == 0)))
                    p += line[p] == ' ' ? 1 : 2;
                if (p < line.size() && line[p] == '\t')
                    result = ExpandTabs(result, rules);
            }
            if (TrimTrailing && HasTrailingBlank(result))
                result = TrimRightBlanks(result);
            // Unchanged lines are not written back.
            if (result != line)
                lines->SetStrings(i, result);
        }
    } catch (...) {
        // A clean-up is a convenience: what it could not do stays as it was.
    }
    if (caretRow >= 0 && caretRow != CaretRow())
        SetCaretRow(caretRow);
    if (caretCol >= 0 && caretCol != CaretColumn())
        SetCaretColumn(caretCol);
    // The view comes after the caret, because moving the caret can scroll.
    if (top >= 0 && top != TopRow())
        SetTopRow(top);
    if (left >= 0 && left != TopCol())
        SetTopCol(left);
}

void TTovikEditorBase::GetSelectedLines(TStrings* List)
{
    if (SelectionInactive())
        return;
    // A stream selection's lines: its rows joined by logical line, cut at its start and end.
    GetSelStrings(List);
}

void TTovikEditorBase::SetSelectedLines(TStrings* List) { SetSelText(JoinLines(List)); }

int TTovikEditorBase::SelectedLineCount()
{
    if (SelectionInactive())
        return 0;
    const TEditorSelection& s = Selection();
    // Counts screen rows, with the last one included only if the selection has an end byte in it:
    // rows 3 to 5 make 3, or 2 when EndByte is negative.
    return std::abs(s.EndRow - s.StartRow) + (s.EndByte >= 0 ? 1 : 0);
}

// Takes the selected lines out, sorts them without regard to case, keeping duplicates, and inserts
// them in their place. The lines must be fetched before the selection is deleted.
void TTovikEditorBase::SortSelectedLines(bool Ascending)
{
    if (SelectionInactive() || ReadOnly())
        return;
    TStringList list;
    list.SetCaseSensitive(false);
    list.SetDuplicates(dupAccept);
    TLinesUpdate update(this);
    GetSelectedLines(&list);
    // A selection ending at the start of a line yields an empty last line. It is kept out of the
    // sort and added again, so that "b, a, empty" becomes "a, b, empty" and the closing break
    // stays at the end.
    const bool emptyLast = CaretColumn() == 0 && list.Count() > 0 && list.Strings(list.Count() - 1).empty();
    if (emptyLast)
        list.Delete(list.Count() - 1);
    // Read while the selection still exists, as it decides how the text goes back in.
    const bool box = BoxMode();
    DeleteSelection();
    list.Sort();
    TStringList ordered;
    // Descending order is the ascending list read from its end.
    for (int i = 0; i < list.Count(); ++i)
        ordered.Add(list.Strings(Ascending ? i : list.Count() - 1 - i));
    if (emptyLast)
        ordered.Add("");
    const std::string text = JoinLines(&ordered);
    if (box)
        Operations().PasteBox(text);
    else
        Operations().SetSelText(text);
}

void TTovikEditorBase::ClearRowMarks()
{
    TEditorScreenStrings& rows = ScreenStrings();
    for (int r = 0; r < rows.Count(); ++r)
        if (rows.RowMarks(r) != 0) {
            rows.SetRowMarks(r, 0);
            RowMarksChanged(r);
        }
    rows.RemoveMarksInUse(0xFFFF);
}

// Rebuilds the table from the row marks: bit m of a row's marks stands for bookmark m, and -1
// means not set. Marks of 0x0005 on row 7 put 7 at entries 0 and 2; if two rows carry the same
// mark, the later row wins.
void TTovikEditorBase::UpdateBookmarkRows()
{
    std::fill(std::begin(FBookmarkRows), std::end(FBookmarkRows), -1);
    TEditorScreenStrings& rows = ScreenStrings();
    for (int r = 0; r < rows.Count(); ++r)
        if (const uint16_t marks = rows.RowMarks(r))
            for (int m = 0; m < 10; ++m)
                if (marks & (1u << m))
                    FBookmarkRows[m] = r;
}

// ---------------------------------------------------------------------------------------------
// Selection

void TTovikEditorBase::SelectAll()
{
    if (ScreenStrings().Count() == 0)
        return;
    // An earlier selection is ended first, along with a select-all still pending, before the caret
    // and top row are noted anew.
    if (FSelectAll.Pending || Selection().State != 0)
        ClearSelection();
    FSelectAll.Row = CaretRow();
    FSelectAll.Col = CaretColumn();
    FSelectAll.TopRow = TopRow();
    const bool window = HandleAllocated();
    // The focus first: its arrival scrolls to the caret, which will stand at the end.
    if (window && !Focused() && CanFocus())
        SetFocus();
    {
        // Painting is held back while the caret jumps to the start and on to the end, so those
        // moves do not show.
        if (window)
            SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
        ++FUpdateSuspended;
        Lines()->BeginUpdate();
        // Redrawing comes back whatever a step throws.
        TScopeExit resume([this, window] {
            Lines()->EndUpdate();
            // The caret went to the end: the view stays where it was.
            SetTopRow(FSelectAll.TopRow);
            --FUpdateSuspended;
            if (window) {
                // What changed while redrawing was off has not been painted, so a visible window
                // is invalidated as a whole afterwards.
                SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
                if (IsWindowVisible(Handle()))
                    Invalidate();
            }
        });
        SetCaret(0, 0);
        TTextEditor::SelectAll();
        // Pending only now: selecting clears the selection before, which would end it.
        FSelectAll.Pending = true;
    }
}

void TTovikEditorBase::SelectTokenAtCaret()
{
    if (!SelectionInactive())
        ClearSelection();
    TTextEditor::SelectTokenAtCaret();
    // Set only if the inherited call really selected something.
    FTokenSelected = Selection().State >= 2 && SelLength() > 0;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TTovikEditorBase::CopyToClipboard()
{
    if (SelectionInactive())
        return;
    const std::string text = SelText();
    const std::wstring wide = ToWide(text);
    // Also reached when the conversion fails; the clipboard then keeps what it had.
    if (wide.empty())
        return;
    // One character more than the text, for the terminating zero that the clipboard's text formats
    // need.
    const size_t size = (wide.size() + 1) * sizeof(wchar_t);
    // Held open to the end, so that clearing and all formats below belong to one opening of the
    // clipboard.
    TClipboardScope scope(Clipboard());
    Clipboard()->Clear();
    // Each format its own block: the clipboard frees every format's data when it is emptied.
    SetClipboardBlock(CF_UNICODETEXT, wide.c_str(), size);
    Clipboard()->SetAsText(text);
    if (BoxMode()) {
        SetClipboardBlock(BoxClipboardFormat(), wide.c_str(), size);
        SetClipboardBlock(MSDevColumnFormat(), wide.c_str(), size);
    }
}

// Takes the first format present, in the order Unicode, OEM, plain text; with none of them the
// text is left alone.
void TTovikEditorBase::PasteFromClipboard()
{
    if (ReadOnly())
        return;
    std::string text;
    if (Clipboard()->HasFormat(CF_UNICODETEXT)) {
        const std::string bytes = Clipboard()->FormatBytes(CF_UNICODETEXT);
        // An odd last byte is dropped by the division, so the copy stays within both buffers.
        std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
        std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
        // A clipboard block may be larger than its text, so it is cut at the first zero, or used
        // whole if it has none.
        text = FromWide(wide.substr(0, wcsnlen(wide.c_str(), wide.size())));
    } else if (Clipboard()->HasFormat(CF_OEMTEXT)) {
        const std::string bytes = Clipboard()->FormatBytes(CF_OEMTEXT);
        text = bytes.substr(0, strnlen(bytes.data(), bytes.size()));
    } else if (Clipboard()->HasFormat(CF_TEXT)) {
        text = Clipboard()->AsText();
    } else {
        return;
    }
    if (HasBoxClipboard())
        Operations().PasteBox(text);
    else
        SetSelText(text);
}

// ---------------------------------------------------------------------------------------------
// Mouse, caret moves and the window procedure

void TTovikEditorBase::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TTextEditor::MouseDown(Button, Shift, X, Y);
    if (!FTripleClicks)
        return;
    if (Button == mbLeft && (Shift & ssDouble)) {
        // An empty rectangle at the click, widened on each side by the system's double-click
        // distance: the third click has to fall inside it.
        FDblClickRect = RECT{X, Y, X, Y};
        InflateRect(&FDblClickRect, GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK));
        // 0 means that no double click is waiting, so a tick count of exactly 0 is stored as 1.
        FDblClickTick = std::max<DWORD>(GetTickCount(), 1);
        return;
    }
    // The unsigned subtraction stays right when the tick count wraps round to 0 between the two
    // clicks.
    const bool triple = Button == mbLeft && !(Shift & ssShift) && FDblClickTick != 0 &&
                        PtInRect(&FDblClickRect, POINT{X, Y}) && GetTickCount() - FDblClickTick <= GetDoubleClickTime();
    // Any press other than a double click ends the waiting, and it does so before the handler
    // runs, so a further click cannot fire again.
    FDblClickTick = 0;
    if (triple && OnTripleClick)
        OnTripleClick(this);
}

bool TTovikEditorBase::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos)
{
    if (!(Shift & ssShift))
        return TTextEditor::DoMouseWheel(Shift, WheelDelta, MousePos);
    // One step per message, whatever the size of the delta. The empty shift state keeps the held
    // Shift from being passed on with the move.
    if (WheelDelta > 0)
        KeyUp(TShiftState(0));
    else if (WheelDelta < 0)
        KeyDown(TShiftState(0));
    return true;
}

void TTovikEditorBase::DoCaretMoved()
{
    TTextEditor::DoCaretMoved();
    bool drawAll = false;
    if (OnAllDrawEvent)
        OnAllDrawEvent(this, drawAll);
    const bool current = FExMarks->CurrentLine()->Visible(), underline = Marks()->Underline()->Visible();
    const int row = CaretRow();
    // The row is repainted only when the caret changed rows or the event handler asked for it
    // through drawAll.
    if ((current || underline) && (row != FCaretRowSeen || drawAll)) {
        if (current) {
            // Both the row left and the row entered; FCaretRowSeen must still hold the old one
            // here and is renewed below.
            InvalidateRow(FCaretRowSeen);
            InvalidateRow(row);
        } else if (HandleAllocated()) {
            EraseUnderline();
        }
        FCaretRowSeen = row;
    }
    UpdateBracketMatch();
    if (underline && !current && HandleAllocated())
        DrawUnderline();
}

void TTovikEditorBase::ReconvertSelection()
{
    if (SelectionInactive() || ReadOnly() || !HandleAllocated())
        return;
    std::string text = SelText();
    // Only the '\r' of each pair is erased, and the search goes on from the '\n' that moved into
    // its place: "a\r\nb" becomes "a\nb".
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
    const TEditorSelection& s = Selection();
    // The selection's start in pixels, relative to the scrolled view: row 12 with top row 10 and a
    // height of 16 lies 32 below the text's top.
    const int x = Operations().TextLeft() + (s.StartColumn - TopCol()) * ColWidth();
    const int y = Operations().TextTop() + (s.StartRow - TopRow()) * RowHeight();
    ReconvertString(Handle(), text, x, y);
}

void TTovikEditorBase::WndProc(TMessage& Message)
{
    if (!Destroying()) {
        if (Message.Msg == WM_BRACEINDENT) {
            BraceIndent();
            Message.Result = 0;
            return;
        }
        // Registered messages start at 0xC000. The bound keeps message 0 from matching when the
        // identifiers are 0.
        if (FReconversion && Message.Msg >= 0xC000 &&
            (Message.Msg == ReconvertMessage() || Message.Msg == AtokReconvertMessage())) {
            ReconvertSelection();
            Message.Result = 0;
            return;
        }
    }
    TTextEditor::WndProc(Message);
    // Asked again, because the message just handled may have begun the destruction.
    if (Destroying())
        return;
    // Takes up an automatic wrap that SetAutoWrap stored before there was a window.
    if (Message.Msg == WM_CREATE && FAutoWrap) {
        SetWordWrap(true);
        UpdateAutoWrap();
    } else if (Message.Msg == WM_SIZE) {
        UpdateAutoWrap();
    }
}
