// Search and replace through the built-in regular-expression engine and plain text search.
#include "editor/ReplaceText.h"
#include "editor/extended/TovikEditorAWK.h"
#include "editor/jconvert.h"
#include "framework/SysUtils.h"

#include <algorithm>
#include <string_view>

namespace {

// Longer matches are not reported by FindFirstIn and FindLastIn.
constexpr int MaxMatchBytes = 250;

// Finds a search text in a line, a string or the whole text, and replaces the hits. Text and
// pattern are brought to the same case first; then either the regular-expression engine or a plain
// search that respects double-byte characters runs over them. CollectFindHits and
// CollectFindHitsIn fill the hit list of a line, while FindFirstAt finds one hit at a time for the
// replacement loops. Positions of hits are 1-based bytes, with 0 for none. FSearchText, while set,
// takes the place of FindString, and UsesHitList has to run before FPlainSearchDisabled is read.
bool Has(TTovikExSearchOptions Options, TTovikExSearchOption Option)
{
    return (Options & ExSearchOption(Option)) != 0;
}

// The first place at or after From where Pattern stands in Text on whole characters: starting
// a character, not ending inside one. A byte search alone finds "A" in the trail byte of ア
// ($83 $41) and a backslash in that of ソ ($83 $5C). From must start a character; the walk over
// the characters goes on from there only, so a scan from hit to hit reads the text once.
size_t FindWholeChars(std::string_view Text, std::string_view Pattern, size_t From)
{
    // An empty Pattern is found at once at From, so callers that step on by the pattern's size
    // must rule it out beforehand.
    size_t walk = From;
    for (size_t p = Text.find(Pattern, From); p != std::string_view::npos; p = Text.find(Pattern, p + 1)) {
        while (walk < p)
            walk += static_cast<size_t>(CharLengthAt(Text, walk));
        // The walk has gone past p, so p lies inside a character. The walk stays where it is and
        // serves the next candidate.
        if (walk != p)
            continue;
        // The same test for the end: the single byte $83 would be found at the start of $83 $41,
        // but the character ends at 2 and the pattern at 1.
        size_t end = p;
        while (end < p + Pattern.size())
            end += static_cast<size_t>(CharLengthAt(Text, end));
        if (end == p + Pattern.size())
            return p;
    }
    return std::string_view::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TAWKStrEx

int TAWKStrEx::MatchFrom(const char* Text, const char* End, bool AtLineStart, int& Pos, int& Len)
{
    // Only an anchored pattern cares about line starts, so the plain routine is taken without
    // looking at AtLineStart.
    FRoutine = !Anchored() ? srPlain : AtLineStart ? srAnchored : srAnchoredNoBOL;
    Pos = 0;
    Len = 0;
    const TMatch m = FRoutine == srPlain      ? MatchEX(Text, End)
                     : FRoutine == srAnchored ? MatchEX_Anchored(Text, End)
                                              : MatchEX_AnchoredNoBOL(Text, End);
    if (!m)
        return 0;
    // Counted from the Text passed in, not from the start of the line; a caller that starts
    // further on adds its own offset. Len can be 0 with a position above 0, for an empty match.
    Pos = static_cast<int>(m.Start - Text) + 1;
    Len = static_cast<int>(m.End - m.Start);
    return Pos;
}

int TAWKStrEx::FindAll(const std::string& LineText, const std::string& Searched, TFindHits& Hits)
{
    const int before = static_cast<int>(Hits.size());
    // The end itself is a valid start, since a pattern can match the empty place behind the last
    // byte.
    for (size_t from = 0; from <= Searched.size();) {
        int pos, len;
        // Only the line's start and the places after a line feed are line starts.
        if (!MatchFrom(Searched.c_str() + from, Searched.c_str() + Searched.size(),
                       from == 0 || Searched[from - 1] == '\n', pos, len))
            break;
        // The engine's position is relative to from: a start of 4 and a position of 3 give byte 6,
        // stored as hit position 7.
        const size_t at = from + static_cast<size_t>(pos - 1);
        if (len > 0) {
            Hits.push_back(FindHit{static_cast<int>(at) + 1, len, {}});
            from = at + static_cast<size_t>(len);
        } else {
            // An empty match at the end has no character left to step over, and would be found
            // again without end.
            if (at >= Searched.size())
                break;
            // A whole character is skipped, so the next search does not begin at a trail byte.
            from = at + static_cast<size_t>(CharLengthAt(Searched, at));
        }
    }
    (void)LineText;
    return static_cast<int>(Hits.size()) - before;
}

// ---------------------------------------------------------------------------------------------
// TTovikEditorAWK

TTovikEditorAWK::TTovikEditorAWK(TComponent* AOwner) : TTovikEditorBase(AOwner), FEngine(new TAWKStrEx(nullptr)) {}

TTovikEditorAWK::~TTovikEditorAWK() = default;

bool TTovikEditorAWK::CaseSensitive() const
{
    // A plain search ignores case unless asked not to. SetExSearchOptionsCore does not store
    // tvMatchCase beside tvRegexp, so there the fuzzy option decides alone.
    const TTovikExSearchOptions o = ExSearchOptions();
    return Has(o, tvMatchCase) || (Has(o, tvRegexp) && !Has(o, tvFuzzy));
}

void TTovikEditorAWK::SetExSearchOptionsCore(TTovikExSearchOptions Value)
{
    if (Value == ExSearchOptions())
        return;
    TTovikExSearchOptions stored;
    // Of the options only those that fit the kind of search are kept: a regular expression drops
    // match case and whole word, a plain search drops fuzzy. Passing regexp with whole word
    // therefore stores regexp alone.
    if (Has(Value, tvRegexp)) {
        stored = ExSearchOption(tvRegexp) | (Value & ExSearchOption(tvFuzzy));
        try {
            FEngine->SetUseFuzzyCharDic(Has(Value, tvFuzzy));
        } catch (...) {
            // The stored pattern is compiled again at the next search.
        }
    } else {
        stored = Value & (ExSearchOption(tvMatchCase) | ExSearchOption(tvWholeWord));
    }
    TTovikEditorBase::SetExSearchOptionsCore(stored);
    RepaintFindMarks();
}

void TTovikEditorAWK::RepaintFindMarks()
{
    // The hits on screen depend on the options, but without visible marks there is nothing to
    // paint.
    if (ExMarks()->FindMark()->Visible() && HandleAllocated())
        Invalidate();
}

std::string TTovikEditorAWK::GetReplaceText(const std::string& Text)
{
    // In a plain search a backslash in the replacement is inserted as typed.
    return Has(ExSearchOptions(), tvRegexp) ? ConvertEscapes(Text) : Text;
}

std::string TTovikEditorAWK::ConvertEscapes(const std::string& Text)
{
    return ConvertBackslashEscapes(Text);
}

std::string TTovikEditorAWK::SearchableText(const std::string& Text)
{
    // Only single-byte letters change: a trail byte lower-cased would be another character.
    return CaseSensitive() ? Text : AnsiLowerCase(Text);
}

std::string TTovikEditorAWK::SearchPattern()
{
    // The pattern goes through the same change of case as the text. If only one of them did, an
    // upper-case letter in the other could not match.
    return SearchableText(FSearchText ? *FSearchText : FindString());
}

void TTovikEditorAWK::PrepareEngine()
{
    const bool fuzzy = Has(ExSearchOptions(), tvFuzzy);
    // The setter runs only on a real change, since it may compile the stored pattern again.
    if (FEngine->UseFuzzyCharDic() != fuzzy)
        FEngine->SetUseFuzzyCharDic(fuzzy);
    // Searching on from hit to hit sets the same pattern again for every hit.
    const std::string pattern = SearchPattern();
    // An unchanged pattern is kept; an empty one is passed on each time. Errors leave through here
    // as exceptions, which CollectFindHits answers with a plain search and FindFirstAt with no
    // hit.
    if (FEngine->RegExp() != pattern || pattern.empty())
        FEngine->SetRegExp(pattern);
}

int TTovikEditorAWK::CollectFindHits(int Row)
{
    // The old hits go before the tests, so an empty search text or a row out of range leaves an
    // empty list.
    ClearFindHits();
    if (FindString().empty() || Row < 0 || Row >= ScreenStrings().Count())
        return 0;
    const std::string text = LogicalLineText(Row);
    std::string searched = SearchableText(text);
    if (Has(ExSearchOptions(), tvRegexp)) {
        try {
            PrepareEngine();
            // The line's text comes without its break; adding it lets a pattern match CR LF at the
            // line's end.
            if (LogicalLineHasBreak(Row))
                searched += "\r\n";
            return FEngine->FindAll(text, searched, FFindHits);
        } catch (const Exception&) {
            // A pattern the engine refuses is searched as plain text.
            ClearFindHits();
            searched = SearchableText(text);
        }
    }
    const std::string pattern = SearchPattern();
    const bool wholeWord = Has(ExSearchOptions(), tvWholeWord);
    // Going on behind each place keeps the hits from overlapping: "aa" in "aaaa" gives positions 1
    // and 3.
    for (size_t p = FindWholeChars(searched, pattern, 0); p != std::string::npos;
         p = FindWholeChars(searched, pattern, p + pattern.size()))
        if (!wholeWord || IsWholeWord(searched, static_cast<int>(p) + 1, static_cast<int>(pattern.size())))
            FFindHits.push_back(FindHit{static_cast<int>(p) + 1, static_cast<int>(pattern.size()), {}});
    return static_cast<int>(FFindHits.size());
}

bool TTovikEditorAWK::HasNoBorder(const std::string& Pattern)
{
    const size_t m = Pattern.size();
    // Compares the first k bytes with the last k for each shorter length: "abab" begins and ends
    // with "ab" and fails, "abc" passes. A pattern of one byte passes without a comparison.
    for (size_t k = 1; k < m; ++k)
        if (Pattern.compare(0, k, Pattern, m - k, k) == 0)
            return false;
    return true;
}

int TTovikEditorAWK::CollectFindHitsIn(int Row, int First, int Last)
{
    // The length of a regular expression's match is not known beforehand, so no part of the line
    // is sure to hold it; the whole line is searched.
    if (FindString().empty() || Has(ExSearchOptions(), tvRegexp))
        return CollectFindHits(Row);
    // A plain text has matches of its own length: the rows with the pattern's length and the
    // neighbours a whole word looks at on either side.
    const std::string pattern = SearchPattern();
    std::string text;
    int base, from, to;
    // A pattern that overlaps itself depends on where the search starts: "aa" in "aaaa" is found
    // at 1 and 3 from the start, but at 2 from the second byte. Such patterns need the whole line.
    if (pattern.empty() || !HasNoBorder(pattern) ||
        !LineTextAround(Row, First, Last, static_cast<int>(pattern.size()) + 2, text, base, from, to))
        return CollectFindHits(Row);
    ClearFindHits();
    const std::string searched = SearchableText(text);
    const bool wholeWord = Has(ExSearchOptions(), tvWholeWord);
    const int length = static_cast<int>(pattern.size());
    for (size_t p = FindWholeChars(searched, pattern, 0); p != std::string::npos;
         p = FindWholeChars(searched, pattern, p + pattern.size())) {
        // The place in the cut-out text plus base is the place in the line, which the hit has to
        // carry.
        const int at = base + static_cast<int>(p);
        // Drops hits that lie wholly in the margin. With from = 100 and a length of 5, a hit at 95
        // ends before the range and goes, while one at 96 reaches into it and stays.
        if (at + length <= from || at >= to)
            continue;
        // The word test reads the neighbours in the cut-out text and so takes the position there,
        // not the one in the line.
        if (!wholeWord || IsWholeWord(searched, static_cast<int>(p) + 1, length))
            FFindHits.push_back(FindHit{at + 1, length, {}});
    }
    return static_cast<int>(FFindHits.size());
}

int TTovikEditorAWK::FindFirstAt(const std::string& Searchable, size_t From, int& Length)
{
    Length = 0;
    // Searchable must have been through SearchableText already; only the pattern is converted
    // here. A start equal to the size is allowed, for an empty match at the end.
    if ((FSearchText ? *FSearchText : FindString()).empty() || From > Searchable.size())
        return 0;
    const bool wholeWord = Has(ExSearchOptions(), tvWholeWord);
    size_t at;
    int length;
    if (Has(ExSearchOptions(), tvRegexp)) {
        try {
            PrepareEngine();
        } catch (const Exception&) {
            return 0;
        }
        for (size_t from = From;;) {
            int pos;
            if (!FEngine->MatchFrom(Searchable.c_str() + from, Searchable.c_str() + Searchable.size(),
                                    from == 0 || Searchable[from - 1] == '\n', pos, length))
                return 0;
            at = from + static_cast<size_t>(pos - 1);
            if (!wholeWord || IsWholeWord(Searchable, static_cast<int>(at) + 1, length))
                break;
            // A rejected match at the very end leaves no character to move past.
            if (at >= Searchable.size())
                return 0;
            // Goes on one character behind the start of the rejected match, not behind its end,
            // since a whole word may begin inside it.
            from = at + static_cast<size_t>(CharLengthAt(Searchable, at));
        }
    } else {
        const std::string pattern = SearchPattern();
        length = static_cast<int>(pattern.size());
        for (at = FindWholeChars(Searchable, pattern, From);;
             at = FindWholeChars(Searchable, pattern, at + CharLengthAt(Searchable, at))) {
            if (at == std::string::npos)
                return 0;
            if (!wholeWord || IsWholeWord(Searchable, static_cast<int>(at) + 1, length))
                break;
        }
    }
    // The limit is applied to the match the search settled on: one of 251 bytes gives 0, and
    // nothing behind it is tried.
    if (length > MaxMatchBytes)
        return 0;
    Length = length;
    return static_cast<int>(at) + 1;
}

int TTovikEditorAWK::FindFirstIn(const std::string& Text, int& Length)
{
    return FindFirstAt(SearchableText(Text), 0, Length);
}

int TTovikEditorAWK::FindLastIn(const std::string& Text, int& Length)
{
    Length = 0;
    // Converted once for the whole scan; FindFirstAt takes the result as it is.
    const std::string searchable = SearchableText(Text);
    int last = 0;
    // Scans forward and keeps the latest hit, because a character's start cannot be told reliably
    // from behind in double-byte text. For "ab" in "ab ab" it sees 1, then 4, and returns 4 with a
    // length of 2.
    for (size_t from = 0; from <= searchable.size();) {
        int length;
        const int pos = FindFirstAt(searchable, from, length);
        if (pos <= 0)
            break;
        // An empty match moves the scan on but does not replace the last real hit or its length.
        if (length > 0) {
            last = pos;
            Length = length;
        }
        const size_t at = static_cast<size_t>(pos - 1);
        // At least one byte is added, so that an empty match at the end also brings the loop to
        // its end.
        from = length > 0 ? at + static_cast<size_t>(length)
                          : at + static_cast<size_t>(std::max(CharLengthAt(searchable, at), 1));
    }
    return last;
}

bool TTovikEditorAWK::UsesHitList(const std::string& Text)
{
    // Cleared on each call, so that a refusal from an earlier search text does not carry over.
    FPlainSearchDisabled = false;
    if (!Has(ExSearchOptions(), tvRegexp))
        return true;
    const std::string converted = GetReplaceText(Text);
    // A backslash followed by n that is still there after the conversion rules out both ways of
    // searching, and ReplaceAllText then returns 0.
    if (converted.find("\\n") != std::string::npos) {
        FPlainSearchDisabled = true;
        return false;
    }
    // A search text with CR LF has hits across two lines, which a list of hits per line cannot
    // hold.
    return converted.find("\r\n") == std::string::npos;
}

bool TTovikEditorAWK::ReplaceSelection(const std::string& Text)
{
    try {
        // Both states count as a selection here; without one there is nothing to replace.
        if (Selection().State != 2 && Selection().State != 3)
            return false;
        // The hit has to become the selection first, since SetSelText replaces what is selected.
        HitToSelection();
        SetSelText(GetReplaceText(Text));
        ClearSelection();
        return true;
    } catch (...) {
        return false;
    }
}

int TTovikEditorAWK::ReplaceAllText(const std::string& Text, bool FromStart)
{
    const std::string replacement = GetReplaceText(Text);
    const bool hitList = UsesHitList(FindString());
    if (!hitList && FPlainSearchDisabled)
        return 0;
    TLinesUpdate update(this);
    // The quick way needs lines that keep their number, hence no break in the replacement, and
    // rows that are not wrapped.
    if (FromStart && hitList && !WordWrap() && replacement.find_first_of("\r\n") == std::string::npos)
        return ReplaceChangedLines(replacement);
    const std::string whole = ScreenStrings().RowsToText();
    // Not from the start: the text behind the current hit is replaced, the head stays as it is.
    const size_t head =
        FromStart ? 0 : std::min(static_cast<size_t>(std::max(SelStart() + Selection().HitLength, 0)), whole.size());
    // With SelStart at 10 and a hit of 3 bytes the search begins at byte 13. The hit itself and
    // all before it are put back unchanged.
    const std::string source = whole.substr(head);
    int count = 0;
    const std::string result =
        hitList ? ReplaceLineByLine(replacement, source, count) : ReplaceInString(replacement, source, count);
    // Without a hit the text is not set again, which also keeps the undo steps.
    if (count > 0)
        SetWholeText(whole.substr(0, head) + result);
    return count;
}

int TTovikEditorAWK::ReplaceInSelection(const std::string& Text, bool Whole)
{
    const TEditorSelection& s = Selection();
    if (s.State != 2 && s.State != 3)
        return 0;
    const std::string replacement = GetReplaceText(Text);
    const bool hitList = UsesHitList(FindString());
    TLinesUpdate update(this);
    const std::string selected = SelectedText();
    // Noted from the selected text before the replacement, because the result may no longer show
    // whether the selection ended with a break.
    const bool endedWithBreak = !selected.empty() && selected.back() == '\n';
    int count = 0;
    const std::string result = hitList ? ReplaceLineByLine(replacement, selected, count)
                                       : ReplaceInString(replacement, selected, count);
    if (count > 0)
        InsertReplacedSelection(result, endedWithBreak);
    return count;
}

int64_t TTovikEditorAWK::PlainSearchStart() const
{
    const TEditorSelection& s = Selection();
    // EndByte is the last selected byte, so one is added to start behind the selection.
    return (s.State == 2 || s.State == 3) ? TextOffsetOf(s.EndRow, s.EndByte + 1) : TextOffsetOf(CaretRow(), CaretByte());
}

int TTovikEditorAWK::ReplaceOneByOne(const std::string& Text, bool FromStart)
{
    const std::string replacement = Has(ExSearchOptions(), tvRegexp) ? ConvertEscapes(Text) : Text;
    TLinesUpdate update(this);
    if (FromStart) {
        // The selection goes first: PlainSearchStart prefers its end to the caret, and the search
        // would begin there instead of at the start.
        ClearSelection();
        SetCaret(0, 0);
        SetSelStart(0);
    }
    // The escapes of CR LF stand for the break itself: such hits span lines and are found in
    // the whole text.
    std::string searchText;
    bool spansLines = false;
    const std::string& find = FindString();
    for (size_t i = 0; i < find.size();) {
        if (find.compare(i, 4, "\\r\\n") == 0) {
            searchText += "\r\n";
            spansLines = true;
            i += 4;
            continue;
        }
        // The text is copied character by character, so a trail byte that equals a backslash is
        // not taken for the start of an escape.
        const size_t n = static_cast<size_t>(std::max(CharLengthAt(find, i), 1));
        searchText.append(find, i, n);
        i += n;
    }
    // Without a break in the search text each hit lies within one line, and FindString itself can
    // be used.
    if (!spansLines)
        return ReplaceHitByHit(replacement);
    FPlainSearchDisabled = searchText.find("\\n") != std::string::npos;
    if (FPlainSearchDisabled)
        return 0;
    return ReplacePlainHits(searchText, replacement);
}

int TTovikEditorAWK::ReplaceHitByHit(const std::string& Replacement)
{
    int count = 0;
    // An empty hit ends the loop as well, since replacing nothing would not get it any further.
    while (FindNextHit() && SelectionBytes() > 0) {
        TakeFocus();
        // The found hit becomes a selection before SetSelText writes over it.
        HitToSelection();
        ++count;
        if (Selection().State != 2) {
            ClearSelection();
            break;
        }
        SetSelText(Replacement);
        ClearSelection();
    }
    return count;
}

int TTovikEditorAWK::ReplacePlainHits(const std::string& SearchText, const std::string& Replacement)
{
    if (FPlainSearchDisabled)
        return 0;
    // The text after a hit does not change when the hit is replaced: the hits are found on in
    // the one text, and the result set once, the caret behind the last replacement.
    const std::string source = ScreenStrings().RowsToText();
    const int64_t start = PlainSearchStart();
    // No hit can start behind the end, and the loop's unsigned positions rely on a start within
    // the text.
    if (start > static_cast<int64_t>(source.size()))
        return 0;
    // Points to the caller's string, so it must not outlive this call. The guard below resets it
    // on every way out, an exception included.
    FSearchText = &SearchText;
    struct TRestore
    {
        const std::string*& Text;
        ~TRestore() { Text = nullptr; }
    } restore{FSearchText};
    // The hits are found in this copy but cut from source, which works because the change of case
    // keeps every byte position.
    const std::string searchable = SearchableText(source);
    std::string result;
    size_t copied = 0;
    int count = 0;
    for (size_t from = static_cast<size_t>(start); from <= source.size();) {
        int length = 0;
        const int pos = FindFirstAt(searchable, from, length);
        // An empty match would leave from where it is, so it ends the loop.
        if (pos <= 0 || length == 0)
            break;
        if (count == 0)
            result.reserve(source.size());
        const size_t at = static_cast<size_t>(pos - 1);
        // Copies the stretch since the last hit; for the first hit that includes everything before
        // the start position. Replacing the breaks of a CR LF b CR LF c with a comma builds "a,"
        // and then "a,b,".
        result.append(source, copied, at - copied);
        result += Replacement;
        copied = from = at + static_cast<size_t>(length);
        ++count;
    }
    if (count == 0)
        return 0;
    // Taken before the tail is added, so it marks the place behind the last replacement: 4 in
    // "a,b,c".
    const size_t caret = result.size();
    result.append(source, copied, std::string::npos);
    SetWholeText(result);
    ClearSelection();
    // Limited to the text as the rows give it back, which need not be as long as the string that
    // was set.
    SetSelStart(static_cast<int>(std::min(caret, ScreenStrings().RowsToText().size())));
    return count;
}

int TTovikEditorAWK::ReplaceChangedLines(const std::string& Replacement)
{
    // Only the lines with hits are written back: setting the whole text again would rebuild
    // every row for a few changed ones. What setting it leaves is left here too: no undo step,
    // no selection, every caret at the start.
    TEditorStrings* lines = Lines();
    int count = 0;
    // The index stays valid while lines are written, since the caller lets only replacements
    // without breaks through.
    for (int i = 0; i < lines->Count(); ++i) {
        int n = 0;
        std::string replaced = ReplaceInString(Replacement, lines->Strings(i), n);
        if (n > 0) {
            lines->SetStrings(i, replaced);
            count += n;
        }
    }
    // With no hit nothing is touched: undo steps, selections and carets stay.
    if (count == 0)
        return 0;
    TEditorScreenStrings& rows = ScreenStrings();
    rows.UndoObj().Clear();
    // Several views can share these rows, and a caret or selection in another one could point past
    // a shortened line.
    for (int i = 0; i < rows.EditorCount(); ++i) {
        TEditorView* editor = rows.Editors(i);
        editor->ClearSelection();
        editor->SetCaretRow(0);
        editor->SetCaretColumn(0);
    }
    return count;
}
