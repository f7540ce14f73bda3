// Search and replace through Oniguruma ("onig.dll"), with the built-in engine's operations
// when the library is not there.
#include "editor/Oniguruma.h"
#include "editor/ReplaceText.h"
#include "editor/extended/TovikEditorOnig.h"
#include "editor/jconvert.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using namespace onig;

namespace {

bool Has(TTovikExSearchOptions Options, TTovikExSearchOption Option)
{
    return (Options & ExSearchOption(Option)) != 0;
}

} // namespace

// One compiled search text and its region; every search ends the library's state with it.
class TTovikEditorOnig::TOnigPattern
{
public:
    // FindString under the editor's options.
    explicit TOnigPattern(TTovikEditorOnig& Editor)
    {
        // Escapes are converted before compiling, so the library gets the converted text.
        // OnigSyntaxASIS takes each character literally. Both option sets refuse empty matches,
        // which the search loops count on to move forward.
        const TOnigEntries& e = Onig();
        const TTovikExSearchOptions o = Editor.ExSearchOptions();
        Compile(Has(o, tvEscSeq) ? Editor.ConvertEscapes(Editor.FindString()) : Editor.FindString(),
                Has(o, tvMatchCase) ? ONIG_OPTION_FIND_NOT_EMPTY : ONIG_OPTION_FIND_NOT_EMPTY | ONIG_OPTION_IGNORECASE,
                Has(o, tvRegexp) ? e.OnigSyntaxRuby : e.OnigSyntaxASIS);
    }
    // A literal text, case ignored.
    explicit TOnigPattern(const std::string& Literal)
    {
        Compile(Literal, ONIG_OPTION_FIND_NOT_EMPTY | ONIG_OPTION_IGNORECASE, Onig().OnigSyntaxASIS);
    }
    // The region and the regex are freed before onig_end closes the library's state. Either is
    // null when the pattern was refused.
    ~TOnigPattern()
    {
        const TOnigEntries& e = Onig();
        if (FRegion)
            e.onig_region_free(FRegion, 1);
        if (FRegex)
            e.onig_free(FRegex);
        e.onig_end();
    }
    // A copy would free the same regex and region a second time.
    TOnigPattern(const TOnigPattern&) = delete;
    TOnigPattern& operator=(const TOnigPattern&) = delete;

    // Search, Begin and End use both pointers unchecked, so test this before the first search.
    bool Compiled() const { return FRegex && FRegion; }
    // The first match in Text at or after From: its region is filled.
    bool Search(std::string_view Text, size_t From)
    {
        // From must not exceed the text's size. The text's real start is passed along with the
        // start position, so anchors and look-behind still see the bytes before From. A negative
        // result, mismatch or error, counts as no match.
        const auto* str = reinterpret_cast<const OnigUChar*>(Text.data());
        const OnigUChar* end = str + Text.size();
        return Onig().onig_search(FRegex, str, end, str + From, end, FRegion, ONIG_OPTION_NONE) >= 0;
    }
    // The starts of the matches that start at or before Last, found forwards: the library's
    // own backward search misses a literal that would end behind its start position.
    std::vector<int> StartsUpTo(const std::string& Text, int Last)
    {
        std::vector<int> starts;
        for (size_t from = 0; static_cast<int>(from) <= Last && from <= Text.size() && Search(Text, from);) {
            const int begin = Begin();
            if (begin > Last)
                break;
            starts.push_back(begin);
            // Goes on one character behind the match's start and not behind its end, so
            // overlapping matches are listed too: "aa" in "aaaa" with Last 3 gives 0, 1 and 2. The
            // minimum of 1 keeps the loop moving.
            from = static_cast<size_t>(begin) + static_cast<size_t>(std::max(CharLengthAt(Text, static_cast<size_t>(begin)), 1));
        }
        return starts;
    }
    // Both are zero-based byte offsets into the text of the last successful Search, and the next
    // search overwrites them.
    int Begin() const { return FRegion->beg[0]; }
    int End() const { return FRegion->end[0]; }
    // Every group's text, group 0 first; a group that took no part is empty.
    std::vector<std::string> Captures(std::string_view Text) const
    {
        // Text must be the one last searched, since the region holds only offsets. The pieces are
        // copied, so a hit outlives both the text and the pattern.
        std::vector<std::string> result;
        for (int i = 0; i < FRegion->num_regs; ++i)
            result.push_back(FRegion->beg[i] < 0 ? std::string()
                                                 : std::string(Text.substr(static_cast<size_t>(FRegion->beg[i]),
                                                                           static_cast<size_t>(FRegion->end[i] - FRegion->beg[i]))));
        return result;
    }

private:
    void Compile(const std::string& Pattern, OnigOptionType Option, OnigSyntaxType* Syntax)
    {
        // Pattern and text are read as Shift_JIS, where a character takes one or two bytes. That
        // is why the searches that step on from a match's start go by CharLengthAt.
        const TOnigEntries& e = Onig();
        const auto* p = reinterpret_cast<const OnigUChar*>(Pattern.data());
        OnigErrorInfo info{};
        const int r = e.onig_new(&FRegex, p, p + Pattern.size(), Option, e.OnigEncodingSJIS, Syntax, &info);
        if (r != ONIG_NORMAL) {
            // A pattern the library refuses finds nothing; its message is not shown.
            OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
            e.onig_error_code_to_str(message, r, &info);
            FRegex = nullptr;
            return;
        }
        // Made only for a compiled regex, so a refused pattern leaves both pointers null and
        // Compiled() false.
        FRegion = e.onig_region_new();
    }

    OnigRegex FRegex = nullptr;
    OnigRegion* FRegion = nullptr;
};

// The result is kept for the editor's life: the overrides of the search and replace operations
// test FOnigLoaded and hand over to TTovikEditorAWK when it is false.
TTovikEditorOnig::TTovikEditorOnig(TComponent* AOwner) : TTovikEditorAWK(AOwner)
{
    FOnigLoaded = LoadOniguruma();
}

TTovikEditorOnig::~TTovikEditorOnig()
{
    // Each editor's load holds a reference: the library stays for the editors still alive.
    if (FOnigLoaded) {
        // The library's own functions can be called only while it is loaded, so onig_end comes
        // first.
        Onig().onig_end();
        UnloadOniguruma();
    }
}

void TTovikEditorOnig::SetExSearchOptionsCore(TTovikExSearchOptions Value)
{
    if (!FOnigLoaded) {
        TTovikEditorAWK::SetExSearchOptionsCore(Value);
        return;
    }
    if (Value == ExSearchOptions())
        return;
    // Escapes follow the regexp option and cannot be set alone. A Value of tvEscSeq and
    // tvMatchCase is stored as tvMatchCase, while tvRegexp alone is stored as tvRegexp and
    // tvEscSeq.
    TTovikExSearchOptions stored =
        Value & (ExSearchOption(tvMatchCase) | ExSearchOption(tvWholeWord) | ExSearchOption(tvSelectAreaSearch));
    if (Has(Value, tvRegexp))
        stored |= ExSearchOption(tvRegexp) | ExSearchOption(tvEscSeq);
    // The area is filled only when the option goes from off to on, so changing another option
    // keeps the area as it is. ExSearchOptions() must still give the old options here, so the new
    // ones are stored afterwards.
    if (!Has(stored, tvSelectAreaSearch))
        ClearSearchArea();
    else if (!Has(ExSearchOptions(), tvSelectAreaSearch))
        FillSearchArea();
    TTovikEditorBase::SetExSearchOptionsCore(stored);
    RepaintFindMarks();
}

// Looks for a backslash followed by n as typed, before any conversion. Without the regexp option
// such a text is searched within single lines.
bool TTovikEditorOnig::IsMultiLineSearch()
{
    return Has(ExSearchOptions(), tvRegexp) && FindString().find("\\n") != std::string::npos;
}

int TTovikEditorOnig::CollectFindHits(int Row)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::CollectFindHits(Row);
    // A match across several lines cannot be listed under one row, so a multi-line search gets no
    // hits here. MultiLineFind empties the list for it.
    if (FindString().empty() || IsMultiLineSearch())
        return 0;
    ClearFindHits();
    if (Row < 0 || Row >= ScreenStrings().Count())
        return 0;
    TOnigPattern pattern(*this);
    return CollectLineHits(pattern, Row, Has(ExSearchOptions(), tvWholeWord), FFindHits);
}

int TTovikEditorOnig::CollectFindHitsIn(int Row, int First, int Last)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::CollectFindHitsIn(Row, First, Last);
    // A pattern's match has no length bound; a plain text of single-byte characters matches
    // its own length, case ignored or not, and its matches cannot overlap when it has no
    // border as the case option compares it.
    const TTovikExSearchOptions o = ExSearchOptions();
    const std::string& find = FindString();
    // Printable ASCII only: one byte for each character, and no case pair of differing length.
    const bool literal = !find.empty() && !Has(o, tvRegexp) && !Has(o, tvEscSeq) &&
                         std::all_of(find.begin(), find.end(), [](char C) { return C >= 0x20 && C < 0x7F; });
    std::string text;
    int base, from, to;
    // A border is a beginning that is also the end, such as "a" in "aba". In "ababa" a search from
    // byte 0 finds the match at 0, one from byte 1 the match at 2, so a part of the line could
    // show other hits than the whole line. Such texts are collected over the full line. The margin
    // lets a match that crosses the part's edge be found whole, with its neighbours there for the
    // whole-word test.
    if (!literal || !HasNoBorder(Has(o, tvMatchCase) ? find : AnsiLowerCase(find)) ||
        !LineTextAround(Row, First, Last, static_cast<int>(find.size()) + 2, text, base, from, to))
        return CollectFindHits(Row);
    ClearFindHits();
    TOnigPattern pattern(*this);
    if (!pattern.Compiled())
        return 0;
    return CollectTextHits(pattern, Row, text, base, from, to, Has(o, tvWholeWord), FFindHits);
}

int TTovikEditorOnig::CollectSyntaxWordHits(int Row)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::CollectSyntaxWordHits(Row);
    FSyntaxWordHits.clear();
    if (FSyntaxWordPattern.empty() || Row < 0 || Row >= ScreenStrings().Count())
        return 0;
    TOnigPattern pattern(FSyntaxWordPattern);
    return CollectLineHits(pattern, Row, true, FSyntaxWordHits);
}

int TTovikEditorOnig::CollectLineHits(TOnigPattern& Pattern, int Row, bool WholeWords, TFindHits& Hits)
{
    if (!Pattern.Compiled())
        return 0;
    // The whole line is the part wanted: Base and From are 0, and To lies one behind the length so
    // that no match is cut off by the range.
    const std::string text = LogicalLineText(Row);
    return CollectTextHits(Pattern, Row, text, 0, 0, static_cast<int>(text.size()) + 1, WholeWords, Hits);
}

// Goes from match to match and keeps those that overlap From to To and pass the word and area
// tests. With Base 100, From 105 and To 185, a match at bytes 3 to 6 of Text covers 103 to 106 of
// the line; it reaches into the part and is stored with Start 104.
int TTovikEditorOnig::CollectTextHits(TOnigPattern& Pattern, int Row, const std::string& Text, int Base, int From,
                                      int To, bool WholeWords, TFindHits& Hits)
{
    // Both the search hits and the syntax-word hits are collected here, so the search area limits
    // both.
    const bool inArea = Has(ExSearchOptions(), tvSelectAreaSearch);
    const int lineRow = LogicalLineFirstRow(Row);
    for (size_t from = 0; from <= Text.size() && Pattern.Search(Text, from);) {
        const int begin = Pattern.Begin(), end = Pattern.End();
        if (Base + end > From && Base + begin < To && (!WholeWords || IsWholeWord(Text, begin + 1, end - begin)) &&
            (!inArea || InSearchArea(lineRow, Base + begin, Base + end)))
            Hits.push_back(FindHit{Base + begin + 1, end - begin, Pattern.Captures(Text)});
        // Empty matches are refused, so the search moves on; the guard keeps it so.
        from = end > begin ? static_cast<size_t>(end) : static_cast<size_t>(end) + 1;
    }
    return static_cast<int>(Hits.size());
}

// The base version is called by its qualified name: the virtual NextHitInLine of this class calls
// FindHitAfter, and the two would call each other without end.
bool TTovikEditorOnig::FindHitAfter(int Row, int Byte)
{
    return TTovikEditorAWK::NextHitInLine(Row, Byte, FCurrentHit);
}

bool TTovikEditorOnig::FindHitBefore(int Row, int Byte)
{
    return TTovikEditorAWK::PrevHitInLine(Row, Byte, FCurrentHit);
}

// Goes by way of FindHitAfter so that FCurrentHit keeps the hit with its captures. GetReplaceText
// and ReplaceHitByHit expand group references from there after the search has returned.
bool TTovikEditorOnig::NextHitInLine(int Row, int Byte, FindHit& Hit)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::NextHitInLine(Row, Byte, Hit);
    if (!FindHitAfter(Row, Byte))
        return false;
    Hit = FCurrentHit;
    return true;
}

// Sets FCurrentHit too, so a replacement after a backward search uses the groups of the hit found
// last.
bool TTovikEditorOnig::PrevHitInLine(int Row, int Byte, FindHit& Hit)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::PrevHitInLine(Row, Byte, Hit);
    if (!FindHitBefore(Row, Byte))
        return false;
    Hit = FCurrentHit;
    return true;
}

// A row continues the one above when that one is rkWrapped. A Row outside the text comes back
// unchanged, so callers must not take the result for a valid row.
int TTovikEditorOnig::LogicalLineFirstRow(int Row)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    if (Row < 0 || Row >= rows.Count())
        return Row;
    while (Row > 0 && rows.RowKind(Row - 1) == rkWrapped)
        --Row;
    return Row;
}

// Stops at the text's last row whatever its kind, so the result of a valid Row is valid too.
int TTovikEditorOnig::LogicalLineLastRow(int Row)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    if (Row < 0 || Row >= rows.Count())
        return Row;
    while (Row < rows.Count() - 1 && rows.RowKind(Row) == rkWrapped)
        ++Row;
    return Row;
}

std::string TTovikEditorOnig::LinesText(int Row, int Count)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    Row = LogicalLineFirstRow(Row);
    for (; Count < 0 && Row > 0; ++Count)
        Row = LogicalLineFirstRow(Row - 1);
    std::string text;
    for (int line = 0; line <= std::abs(Count) && Row < rows.Count(); ++line) {
        const int last = LogicalLineLastRow(Row);
        text += LogicalLineText(Row);
        // Breaks count two bytes here as in TextOffsetOf. An offset into the joined lines can
        // therefore go straight to SelectHit as an offset from the first line's start.
        if (rows.RowKind(last) != rkNoLineEnd)
            text += "\r\n";
        Row = last + 1;
    }
    return text;
}

bool TTovikEditorOnig::SelectMultiLineMatch(const TOnigPattern& Pattern, const std::string& Text, int Row)
{
    // Reads the region of the pattern's last search, so it must be called right after a successful
    // Search in the same Text.
    const int begin = Pattern.Begin(), end = Pattern.End();
    // Copies and not references: SelectHit replaces the selection and moves the caret, and a match
    // outside the area has to put both back.
    const TEditorSelection before = Selection();
    const int caretRow = CaretRow(), caretCol = CaretColumn();
    // Selected before the area test, because the selection turns the match's offsets into the rows
    // and bytes that InSearchArea needs.
    SelectHit(Row, begin, end - begin);
    if (Has(ExSearchOptions(), tvSelectAreaSearch)) {
        const TEditorScreenStrings& rows = ScreenStrings();
        const TEditorSelection& s = Selection();
        const bool inside = InSearchArea(rows.LineStartRow(s.StartRow), LineByteOf(s.StartRow, s.StartByte),
                                         rows.LineStartRow(s.EndRow), LineByteOf(s.EndRow, s.EndByte + 1));
        if (!inside) {
            ClearSelection();
            SetCaret(caretRow, caretCol);
            if (before.State == 2 || before.State == 3)
                SetSelection(before);
            return false;
        }
    }
    if (!Has(ExSearchOptions(), tvWholeWord) || IsWholeWord(Text, begin + 1, end - begin))
        FMultiLineHit = FindHit{begin + 1, end - begin, Pattern.Captures(Text)};
    return true;
}

bool TTovikEditorOnig::MultiLineFind(bool Forward)
{
    ClearFindHits();
    // Both directions clamp the caret's row to Count() - 1, which needs at least one row.
    if (ScreenStrings().Count() == 0)
        return false;
    TOnigPattern pattern(*this);
    if (!pattern.Compiled())
        return false;
    return Forward ? MultiLineFindForward(pattern) : MultiLineFindBackward(pattern);
}

bool TTovikEditorOnig::MultiLineFindForward(TOnigPattern& Pattern)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    int row, offset;
    const TEditorSelection& s = Selection();
    if (s.State == 2 || s.State == 3) {
        // From behind the selection's first character, so the search moves on.
        row = s.StartRow;
        offset = LineByteOf(row, s.StartByte) + 1;
        // A lead byte takes its trail byte with it, so the search does not begin inside a two-byte
        // character. The size test covers a selection that starts on the row's break.
        std::string_view rowText = rows.Text(row);
        if (s.StartByte < static_cast<int>(rowText.size()) && IsLeadByte(static_cast<unsigned char>(rowText[s.StartByte])))
            ++offset;
    } else {
        row = std::clamp(CaretRow(), 0, rows.Count() - 1);
        offset = LineByteOf(row, CaretByte());
    }
    for (row = LogicalLineFirstRow(row); row < rows.Count(); row = LogicalLineLastRow(row) + 1, offset = 0) {
        const std::string text = LinesText(row, FindLineFeedCount() - 1);
        for (size_t from = static_cast<size_t>(offset); from <= text.size() && Pattern.Search(text, from);) {
            if (SelectMultiLineMatch(Pattern, text, row))
                return true;
            // Outside the search area: on behind the match's start.
            const size_t at = static_cast<size_t>(Pattern.Begin());
            from = at + static_cast<size_t>(std::max(CharLengthAt(text, at), 1));
        }
    }
    return false;
}

namespace {

// The start of the last character that starts at or before byte At of Text; -1 when At < 0.
int CharStartAtOrBefore(const std::string& Text, int At)
{
    // In Shift_JIS a trail byte can have the value of a lead byte, so character starts are found
    // only by walking from the front. With a two-byte character at bytes 1 and 2, At 2 gives 1.
    int head = -1;
    for (int i = 0; i <= At && i < static_cast<int>(Text.size()); i += std::max(CharLengthAt(Text, i), 1))
        head = i;
    // A position at or behind the text's end, such as one on the line's break, has no character to
    // fall back to and is kept.
    return At >= static_cast<int>(Text.size()) ? At : head;
}

} // namespace

// Works up the text line by line and tries the starts in each line from the last to the first.
// Only a match's start has to lie before the caret or selection: the window is the same as in the
// forward search, so the match may reach past that place.
bool TTovikEditorOnig::MultiLineFindBackward(TOnigPattern& Pattern)
{
    const TEditorScreenStrings& rows = ScreenStrings();
    // One byte (character) before the selection's start or the caret.
    const TEditorSelection& s = Selection();
    const bool selected = s.State == 2 || s.State == 3;
    const int startRow = selected ? s.StartRow : std::clamp(CaretRow(), 0, rows.Count() - 1);
    const int startByte = selected ? s.StartByte : CaretByte();
    int row = LogicalLineFirstRow(startRow);
    // At the start of a line this is -1, which sends the loop straight to the line above.
    int offset = CharStartAtOrBefore(LogicalLineText(row), LineByteOf(startRow, startByte) - 1);
    for (;;) {
        if (offset < 0) {
            // The previous logical line from its last byte, its line break included.
            if (row == 0)
                return false;
            row = LogicalLineFirstRow(row - 1);
            const std::string line = LinesText(row, 0);
            offset = CharStartAtOrBefore(line, static_cast<int>(line.size()) - 1);
            continue;
        }
        const std::string text = LinesText(row, FindLineFeedCount() - 1);
        const std::vector<int> starts = Pattern.StartsUpTo(text, offset);
        // StartsUpTo gives positions only and leaves the region at its own last search. Each start
        // is therefore searched again, to fill the region for SelectMultiLineMatch.
        for (auto start = starts.rbegin(); start != starts.rend(); ++start)
            if (Pattern.Search(text, static_cast<size_t>(*start)) && SelectMultiLineMatch(Pattern, text, row))
                return true;
        // Nothing usable starts in this line, so the next pass moves to the one above; at row 0 it
        // ends the search.
        offset = -1;
    }
}

// A multi-line search has no row hits to go through, so it takes its own route. The other searches
// reach the library through this class's overrides of the hit list methods.
bool TTovikEditorOnig::FindNextHit()
{
    if (FOnigLoaded && IsMultiLineSearch())
        return MultiLineFind(true);
    return TTovikEditorAWK::FindNextHit();
}

bool TTovikEditorOnig::FindPrevHit()
{
    if (FOnigLoaded && IsMultiLineSearch())
        return MultiLineFind(false);
    return TTovikEditorAWK::FindPrevHit();
}

// With the library the answer depends on FindString and the options alone; Text is passed on only
// to the built-in version.
bool TTovikEditorOnig::UsesHitList(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::UsesHitList(Text);
    return !IsMultiLineSearch();
}

std::string TTovikEditorOnig::GetReplaceText(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::GetReplaceText(Text);
    if (!Has(ExSearchOptions(), tvRegexp))
        return Text;
    // Escapes are converted before the groups are put in, so a backslash inside captured text is
    // not read as an escape. FCurrentHit is only the single-line choice: ExpandReplaceText takes
    // FMultiLineHit in a multi-line search.
    return ExpandReplaceText(ConvertEscapes(Text), FCurrentHit);
}

// Needs the captures of a stored hit. Before one is found the list is empty and Text comes back
// with its references as typed.
std::string TTovikEditorOnig::ExpandReplaceText(const std::string& Text, const FindHit& Hit)
{
    const FindHit& hit = IsMultiLineSearch() ? FMultiLineHit : Hit;
    const TTovikExSearchOptions o = ExSearchOptions();
    if (!Has(o, tvRegexp) || !Has(o, tvEscSeq) || hit.Captures.empty())
        return Text;
    return ExpandGroupReferences(Text, hit.Captures);
}

std::string TTovikEditorOnig::ConvertEscapes(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::ConvertEscapes(Text);
    // The line break escapes are unified first, since afterwards they are no longer there as
    // escapes.
    return TTovikEditorAWK::ConvertEscapes(UnifyLineBreakEscapes(Text));
}

bool TTovikEditorOnig::ReplaceSelection(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::ReplaceSelection(Text);
    // The hit may so far be marked by the caret alone, so it is made a selection first. Only State
    // 2 is replaced; otherwise the text stays as it is and the answer is False.
    HitToSelection();
    if (Selection().State != 2)
        return false;
    SetSelText(GetReplaceText(Text));
    return true;
}

int TTovikEditorOnig::ReplaceAllText(const std::string& Text, bool FromStart)
{
    // With the library every hit of the text is replaced, wherever the current one stands.
    if (!FOnigLoaded)
        return TTovikEditorAWK::ReplaceAllText(Text, FromStart);
    return ReplaceAllHits(Text, true);
}

// With Prompt the replacement runs from the start of the text, without it from the caret or
// selection. ReplaceAllHits converts escapes itself and so gets the raw Text; converting here as
// well would treat the text twice.
int TTovikEditorOnig::ReplaceOneByOne(const std::string& Text, bool Prompt)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::ReplaceOneByOne(Text, Prompt);
    if (Prompt)
        return ReplaceAllHits(Text, false);
    return ReplaceHitByHit(Has(ExSearchOptions(), tvEscSeq) ? ConvertEscapes(Text) : Text, false);
}

int TTovikEditorOnig::ReplaceHitByHit(const std::string& Text, bool FromStart)
{
    TLinesUpdate update(this);
    if (FromStart) {
        ClearSelection();
        SetCaretByte(0, 0);
    }
    // The single pass does not look at the search area, so a multi-line search limited to an area
    // goes hit by hit, where SelectMultiLineMatch tests each match.
    if (IsMultiLineSearch() && !Has(ExSearchOptions(), tvSelectAreaSearch))
        return ReplaceAllInText(Text, MultiLineStart());
    int count = 0;
    // Ends when no further hit is found. This relies on the caret standing behind the inserted
    // text after SetSelText: replacing "a" with "aa" would otherwise go on finding its own output.
    while (FindNextHit()) {
        HitToSelection();
        SetSelText(ExpandReplaceText(Text, FCurrentHit));
        ++count;
    }
    return count;
}

// Copies the text between the hits and puts the replacement in place of each. For "abcabc" with
// hits at Start 2 and 5 and the replacement "X" the pieces are "a", "X", "ca", "X" and "c". The
// hits must be in ascending order and must not overlap.
std::string TTovikEditorOnig::ReplaceHitsInLine(int Row, const std::string& Text)
{
    const std::string line = LogicalLineText(Row);
    CollectFindHits(Row);
    std::string result;
    size_t copied = 0;
    for (const FindHit& h : FFindHits) {
        const size_t start = static_cast<size_t>(h.Start - 1);
        result.append(line, copied, start - copied);
        result += ExpandReplaceText(Text, h);
        // Kept within the line, because append throws when its start lies behind the end of the
        // source string.
        copied = std::min(line.size(), start + static_cast<size_t>(h.Length));
    }
    result.append(line, copied, std::string::npos);
    return result;
}

int TTovikEditorOnig::ReplaceAllHits(const std::string& Text, bool Whole)
{
    StartAreaSearch();
    const std::string text = Has(ExSearchOptions(), tvEscSeq) ? ConvertEscapes(Text) : Text;
    if (Whole && IsMultiLineSearch())
        return ReplaceAllInText(text, 0);
    if (!Whole)
        return ReplaceHitByHit(text, true);
    const TEditorScreenStrings& rows = ScreenStrings();
    std::string result;
    int count = 0;
    // The new text is built aside while the rows stay unchanged, so row numbers and hit offsets
    // hold until the loop is done.
    for (int row = 0; row < rows.Count(); row = rows.LineEndRow(row) + 1) {
        result += ReplaceHitsInLine(row, text);
        // FFindHits still holds the hits that ReplaceHitsInLine collected for this row, so the
        // count must be taken before the next row.
        count += static_cast<int>(FFindHits.size());
        // Each line gets a break, the last one too; SetWholeText drops that one if the old text
        // ended without it.
        result += "\r\n";
    }
    // Without a hit the text is not set again, so caret and selection are left alone.
    if (count > 0) {
        TLinesUpdate update(this);
        SetWholeText(result);
    }
    return count;
}

int TTovikEditorOnig::ReplaceAllInText(const std::string& Text, int64_t Start)
{
    // One pass over one text: the text after a hit does not change when the hit is replaced,
    // and replacing hit by hit in the rows would rebuild the joined lines once for every hit.
    // Each match is searched as the forward search does, within FindLineFeedCount logical
    // lines from the line it starts in.
    TOnigPattern pattern(*this);
    if (!pattern.Compiled())
        return 0;
    const std::string source = ScreenStrings().RowsToText();
    // A caret can give an offset behind the text's end; nothing is replaced then.
    if (Start < 0 || Start > static_cast<int64_t>(source.size()))
        return 0;
    // For "ab\r\ncd" the starts are 0 and 4. The leading 0 is there for an empty text too, so the
    // line lookup below has an entry at or before Start.
    std::vector<size_t> lineStarts{0};
    for (size_t p = source.find("\r\n"); p != std::string::npos; p = source.find("\r\n", p + 2))
        lineStarts.push_back(p + 2);
    const bool wholeWord = Has(ExSearchOptions(), tvWholeWord);
    const size_t lines = static_cast<size_t>(FindLineFeedCount());
    std::string result;
    size_t copied = 0;
    int count = 0;
    size_t line = static_cast<size_t>(std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<size_t>(Start)) -
                                      lineStarts.begin()) - 1;
    for (size_t from = static_cast<size_t>(Start); line < lineStarts.size();) {
        const size_t begin = lineStarts[line];
        const size_t end = line + lines < lineStarts.size() ? lineStarts[line + lines] : source.size();
        const std::string_view window(source.data() + begin, end - begin);
        // No match in this window: the next one starts a line further down and takes in one more
        // line at its end, so a match that was too long for this window may fit there. The test
        // for from < begin keeps the unsigned subtraction from wrapping.
        if (from < begin || !pattern.Search(window, from - begin)) {
            ++line;
            from = line < lineStarts.size() ? lineStarts[line] : source.size();
            continue;
        }
        // The window starts at begin in the source, so adding begin turns its offsets into offsets
        // of the whole text.
        const size_t matchBegin = begin + static_cast<size_t>(pattern.Begin()),
                     matchEnd = begin + static_cast<size_t>(pattern.End());
        if (!wholeWord || IsWholeWord(std::string(window), pattern.Begin() + 1, pattern.End() - pattern.Begin()))
            FMultiLineHit = FindHit{static_cast<int>(matchBegin) + 1, static_cast<int>(matchEnd - matchBegin),
                                    pattern.Captures(window)};
        if (count == 0)
            result.reserve(source.size());
        result.append(source, copied, matchBegin - copied);
        result += ExpandReplaceText(Text, FMultiLineHit);
        // Copying and searching go on from the same place, so the replaced bytes are neither
        // copied nor searched again. At least one byte is passed each time, which keeps the loop
        // moving.
        copied = from = std::max(matchEnd, matchBegin + 1);
        ++count;
        // Moves to the line that now holds from, so the next window starts where a forward search
        // from that place would start.
        while (line + 1 < lineStarts.size() && lineStarts[line + 1] <= from)
            ++line;
    }
    if (count == 0)
        return 0;
    // Before the rest of the source is added, the size of the result is the place right behind the
    // last replacement, where the caret goes.
    const size_t caret = result.size();
    result.append(source, std::min(copied, source.size()), std::string::npos);
    TLinesUpdate update(this);
    SetWholeText(result);
    ClearSelection();
    // SetWholeText may have dropped a final break, so the caret is held within the text as it now
    // is.
    SetSelStart(static_cast<int>(std::min(caret, ScreenStrings().RowsToText().size())));
    return count;
}

int64_t TTovikEditorOnig::MultiLineStart() const
{
    // As the forward search: the caret, or behind the selection's first character.
    const TEditorSelection& s = Selection();
    // The same start as in MultiLineFindForward, but counted from the beginning of the text, since
    // ReplaceAllInText works on offsets into RowsToText().
    if (s.State != 2 && s.State != 3)
        return TextOffsetOf(CaretRow(), CaretByte());
    std::string_view rowText = ScreenStrings().Text(s.StartRow);
    int64_t offset = TextOffsetOf(s.StartRow, s.StartByte) + 1;
    if (s.StartByte < static_cast<int>(rowText.size()) && IsLeadByte(static_cast<unsigned char>(rowText[s.StartByte])))
        ++offset;
    return offset;
}

void TTovikEditorOnig::GetOnigVersion(std::string& Version)
{
    if (FOnigLoaded)
        Version = Onig().onig_version();
}

void TTovikEditorOnig::GetOnigInfoText(std::string& Info)
{
    if (FOnigLoaded)
        Info = Onig().onig_copyright();
}

// With the library the text searched for is FindString; Text goes only to the built-in version.
// FindNextHit itself chooses between single lines and several, so there is no plain search here.
// An exception in the search counts as not found.
bool TTovikEditorOnig::FindNext(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::FindNext(Text);
    StartAreaSearch();
    try {
        return HitFound(FindNextHit());
    } catch (...) {
        return false;
    }
}

bool TTovikEditorOnig::FindPrev(const std::string& Text)
{
    if (!FOnigLoaded)
        return TTovikEditorAWK::FindPrev(Text);
    // Outside the try block, so an exception from preparing the area reaches the caller, while one
    // from the search itself becomes False.
    StartAreaSearch();
    try {
        return HitFound(FindPrevHit());
    } catch (...) {
        return false;
    }
}
