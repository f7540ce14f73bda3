/*
 * Measures text in display columns and splits a logical line into rows, reported to a callback as
 * byte offsets and lengths. The options are copied into a TWrapRules, which the measuring and
 * cutting functions read. WalkColumns is the common source of character and TAB widths for the
 * width functions, TAB expansion and attribute strings. With word wrap on, WrapLine can take the
 * short path through PlainCut when no line-breaking rule is set; otherwise a TEditorAttributeArray
 * is placed at the row limit and ChooseCut moves it to the cut. Both paths feed TRowCuts, which
 * settles how the line ends.
 */
#include "editor/EditorWrap.h"

#include "framework/SysUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TEditorWrapOption

TEditorWrapOption::TEditorWrapOption()
    : FFollowStr("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ"),
      FLeadStr("（［｛「『([{｢"),
      FPunctuationStr("、。，．,.｡､")
{
}

const TPropList& TEditorWrapOption::PublishedProperties() const
{
    using W = TEditorWrapOption;
    // Built on the first call and shared by all instances. The defaults repeat the member
    // initializers of the class, so change both together.
    static const TPropList List = InheritProperties(TNotifyPersistent::PublishedProperties(), {
        BoolProp<W>("FollowRetMark", &W::FollowRetMark, &W::SetFollowRetMark, false),
        BoolProp<W>("FollowPunctuation", &W::FollowPunctuation, &W::SetFollowPunctuation, false),
        StringProp<W>("FollowStr", &W::FollowStr, &W::SetFollowStr),
        BoolProp<W>("Leading", &W::Leading, &W::SetLeading, false),
        StringProp<W>("LeadStr", &W::LeadStr, &W::SetLeadStr),
        StringProp<W>("PunctuationStr", &W::PunctuationStr, &W::SetPunctuationStr),
        BoolProp<W>("WordBreak", &W::WordBreak, &W::SetWordBreak, false),
        IntegerProp<W>("WrapByte", &W::WrapByte, &W::SetWrapByte, 80),
    });
    return List;
}

template <typename T>
void TEditorWrapOption::Store(T& Field, const T& Value)
{
    // An equal value returns before Changed(), so setting an option to what it already holds has
    // no effect.
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void TEditorWrapOption::SetFollowRetMark(bool Value) { Store(FFollowRetMark, Value); }
void TEditorWrapOption::SetFollowPunctuation(bool Value) { Store(FFollowPunctuation, Value); }
void TEditorWrapOption::SetFollowStr(const std::string& Value) { Store(FFollowStr, Value); }
void TEditorWrapOption::SetLeading(bool Value) { Store(FLeading, Value); }
void TEditorWrapOption::SetLeadStr(const std::string& Value) { Store(FLeadStr, Value); }
void TEditorWrapOption::SetPunctuationStr(const std::string& Value) { Store(FPunctuationStr, Value); }
void TEditorWrapOption::SetWordBreak(bool Value) { Store(FWordBreak, Value); }

void TEditorWrapOption::SetWrapByte(int Value)
{
    // Clamped before Store compares: with 20 in place, a request for 5 becomes 20, equals the
    // field and does not reach Changed().
    Store(FWrapByte, std::clamp(Value, 20, 2000));
}

void TEditorWrapOption::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TEditorWrapOption*>(Source);
    if (!source) {
        TNotifyPersistent::Assign(Source);
        return;
    }
    // Copied field by field rather than through the setters, so Changed() runs once, when the
    // whole set is in place. WrapByte needs no clamp, as the source already keeps it in range. A
    // new option has to be added here too.
    FFollowRetMark = source->FFollowRetMark;
    FFollowPunctuation = source->FFollowPunctuation;
    FFollowStr = source->FFollowStr;
    FLeading = source->FLeading;
    FLeadStr = source->FLeadStr;
    FPunctuationStr = source->FPunctuationStr;
    FWordBreak = source->FWordBreak;
    FWrapByte = source->FWrapByte;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Columns

const TByteSet& DefaultDelimiters()
{
    // Filled once, on first use. The gaps between the ASCII ranges are the digits, the letters and
    // the underscore (0x5F), so those bytes stay inside a word.
    static const TByteSet set = [] {
        TByteSet s;
        auto range = [&](int from, int to) {
            for (int b = from; b <= to; ++b)
                s[b] = true;
        };
        range(0x00, 0x2F);
        range(0x3A, 0x40);
        range(0x5B, 0x5E);
        range(0x60, 0x60);
        range(0x7B, 0x80);
        range(0xA0, 0xA5);
        range(0xFD, 0xFF);
        return s;
    }();
    return set;
}

void TWrapRules::TakeOptions(const TEditorWrapOption& Options)
{
    // The values are copied, so a later change of the options reaches the rules only through
    // another call.
    WrapByte = Options.WrapByte();
    FollowRetMark = Options.FollowRetMark();
    FollowPunctuation = Options.FollowPunctuation();
    Leading = Options.Leading();
    WordBreak = Options.WordBreak();
    FollowStr = Options.FollowStr();
    LeadStr = Options.LeadStr();
    PunctuationStr = Options.PunctuationStr();
}

namespace {

// Walks Text column by column: Column(byte index, attribute, columns) per character or TAB,
// until Limit columns are reached.
template <typename F>
void WalkColumns(std::string_view Text, const TWrapRules& Rules, size_t Limit, F&& Column)
{
    // Both are divisors below, so a zero or negative setting counts as 1.
    const int tab = std::max(1, Rules.TabSpaceCount), wrap = std::max(1, Rules.WrapByte);
    const TByteSet& delimiters = Rules.Delimiters ? *Rules.Delimiters : DefaultDelimiters();
    size_t col = 0;
    // Limit is tested only before a character, so the last one may run past it: with Limit 3, two
    // double-byte characters report 4 columns.
    for (size_t i = 0; i < Text.size() && col < Limit;) {
        unsigned char b = static_cast<unsigned char>(Text[i]);
        int len = CharLengthAt(Text, i);
        if (len == 2) {
            Column(i, '4', 2);
            col += 2;
        } else if (b == '\t') {
            // Columns to the next stop: at column 18 with stops every 8 that is 8 - 18 % 8 = 6.
            // Word wrap with WrapByte 20 trims it to 20 - 18 = 2, so a TAB does not cross the row
            // limit.
            size_t width = tab - col % tab;
            if (Rules.WordWrap)
                width = std::min(width, wrap - col % wrap);
            Column(i, '2', width);
            col += width;
        } else {
            Column(i, delimiters[b] ? '2' : '1', 1);
            col += 1;
        }
        i += len;
    }
}

size_t ColumnLimit(const TWrapRules& Rules)
{
    // ChooseCut may hang punctuation up to column WrapByte + 2, or + 3 when the last hung
    // character is double-byte, so the attributes must reach that far.
    return Rules.WordWrap ? static_cast<size_t>(Rules.WrapByte) + 3 : 0x8000;
}

} // namespace

namespace {

// ColumnAttributes into Attrs, which is emptied first (its storage kept for the next row).
void FillColumnAttributes(std::string& Attrs, std::string_view Text, const TWrapRules& Rules)
{
    Attrs.clear();
    Attrs.reserve(std::min(Text.size() * 2, ColumnLimit(Rules) + 8));
    WalkColumns(Text, Rules, ColumnLimit(Rules), [&](size_t, char a, size_t width) {
        if (a == '4') {
            Attrs += "45";
        } else {
            // A TAB of 6 columns becomes "2" and five "3". The width is at least 1, so width - 1
            // cannot wrap round.
            Attrs += a;
            Attrs.append(width - 1, '3');
        }
    });
}

} // namespace

std::string ColumnAttributes(std::string_view Text, const TWrapRules& Rules)
{
    std::string attrs;
    FillColumnAttributes(attrs, Text, Rules);
    return attrs;
}

int DisplayWidth(std::string_view Text, const TWrapRules& Rules)
{
    size_t width = 0;
    WalkColumns(Text, Rules, SIZE_MAX, [&](size_t, char, size_t w) { width += w; });
    return static_cast<int>(std::min<size_t>(width, INT_MAX));
}

int DisplayWidth(std::string_view Text, const TWrapRules& Rules, int Limit)
{
    size_t width = 0;
    WalkColumns(Text, Rules, size_t(std::max(Limit, 0)), [&](size_t, char, size_t w) { width += w; });
    // The last character may overrun Limit, hence the second cap; a negative Limit gives 0.
    return static_cast<int>(std::min<size_t>(width, size_t(std::max(Limit, 0))));
}

std::string ExpandTabs(std::string_view Text, const TWrapRules& Rules)
{
    std::string result;
    result.reserve(Text.size());
    WalkColumns(Text, Rules, SIZE_MAX, [&](size_t i, char, size_t w) {
        if (Text[i] == '\t')
            result.append(w, ' ');
        else
            result.append(Text.substr(i, CharLengthAt(Text, i)));
    });
    return result;
}

// ---------------------------------------------------------------------------------------------
// TEditorAttributeArray

void TEditorAttributeArray::Reset(std::string_view Text, std::string Attributes)
{
    // Only a view is kept: the bytes must stay alive and unchanged until the next Reset.
    FText = Text;
    FAttributes = std::move(Attributes);
    Restart();
}

void TEditorAttributeArray::Reset(std::string_view Text, const TWrapRules& Rules)
{
    FText = Text;
    FillColumnAttributes(FAttributes, Text, Rules);
    Restart();
}

void TEditorAttributeArray::Restart()
{
    // The end mark is one extra character, which Length() subtracts again.
    FAttributes += '0';
    FPosition = 0;
    FByteIndex = 0;
    // Anything but '0' lets Next() leave position 0. It lands on column 1, byte 1, which is
    // already the end mark when the text is empty.
    FCurrent = '1';
    Next();
}

void TEditorAttributeArray::Next()
{
    if (FCurrent == '0')
        return;
    ++FPosition;
    FCurrent = At(FPosition);
    // A '3' column belongs to a TAB already counted; a '5' is a byte of its own and counts.
    if (FCurrent != '3')
        ++FByteIndex;
}

void TEditorAttributeArray::Prev()
{
    if (FPosition <= 1)
        return;
    // Undoes what Next() added on entering this column, so it must be tested before FCurrent
    // changes.
    if (FCurrent != '3')
        --FByteIndex;
    --FPosition;
    FCurrent = At(FPosition);
}

void TEditorAttributeArray::MoveTo(int P)
{
    while (FPosition < P && FCurrent != '0')
        Next();
    while (FPosition > P && FPosition > 1)
        Prev();
}

std::string_view TEditorAttributeArray::CurrentChar() const
{
    size_t i = static_cast<size_t>(FByteIndex) - 1; // 0-based byte of the current column
    if (FCurrent == '0' || FByteIndex < 1 || i >= FText.size())
        return {};
    if (FCurrent == '4')
        return FText.substr(i, 2);
    if (FCurrent == '5')
        return i >= 1 ? FText.substr(i - 1, 2) : FText.substr(i, 1);
    return FText.substr(i, 1);
}

std::string_view TEditorAttributeArray::PeekNext()
{
    if (FCurrent == '0')
        return {};
    // The walker ends where it began, and the view points into the text, so Prev() leaves it
    // valid. On a lead byte the next column is its trail byte, and the answer is the same
    // character.
    Next();
    std::string_view c = CurrentChar();
    Prev();
    return c;
}

void TEditorAttributeArray::StepBack()
{
    Prev();
    // The walker stood on the trail byte of this character, so one more step leaves it: in "abあ",
    // from column 4 over 3 to 2.
    if (FCurrent == '4')
        Prev();
}

// ---------------------------------------------------------------------------------------------
// The wrap walk

namespace {

// Moves the walker, placed at column WrapByte of a row, to the last column that the row
// keeps, by the line-breaking rules in their order.
void ChooseCut(TEditorAttributeArray& W, const TWrapRules& R)
{
    const int wrap = R.WrapByte;
    // The character would straddle the limit, so the row ends one column earlier and it moves down
    // whole.
    if (W.Current() == '4') {
        W.Prev();
    } else if (R.WordBreak && W.Length() > wrap) {
        // Goes back to a delimiter, a TAB or a double-byte character, but no further than a third
        // of the row: with WrapByte 80 the search ends at column 26.
        while (W.Current() != '2' && W.Current() != '3' && W.Current() != '5' && W.Position() > wrap / 3)
            W.StepBack();
    }
    if (R.FollowPunctuation) {
        // With WrapByte 80 a character may be added while the position is below 82, so the row
        // ends at column 82, or 83 if a double-byte character follows a single-byte one.
        while (W.Position() < wrap + 2 && IsInCharSet(W.PeekNext(), R.PunctuationStr)) {
            W.Next();
            if (W.Current() == '4')
                W.Next();
        }
    }
    if (R.Leading && W.Position() < W.Length()) {
        // Lowest column the leading rules may retreat to, in whole fifths: 64 for 80, and also 64
        // for 83.
        const int floor = (wrap / 5) * 4;
        while (W.Position() > floor && IsInCharSet(W.CurrentChar(), R.LeadStr))
            W.StepBack();
        if (W.Position() + 1 < W.Length()) {
            std::string_view n = W.PeekNext(), c = W.CurrentChar();
            if (IsInCharSet(n, R.FollowStr)) {
                // The pair slides back one character at a time, the old last character becoming
                // the next one. If the row ends in "ab" and ")" follows, one step leaves "a" and
                // sends "b)" to the next row.
                while (W.Position() > floor && (IsInCharSet(c, R.LeadStr) || IsInCharSet(n, R.FollowStr))) {
                    W.StepBack();
                    n = c;
                    c = W.CurrentChar();
                }
            }
        }
    }
}

// The walk's cut when only the half-character rule applies (no word break, punctuation or
// leading rules): the bytes of Rest up to column WrapByte, less a DBCS character that starts
// there. False when Rest ends before that column. Reaches the same cut as the walker without
// filling a row's column attributes.
bool PlainCut(std::string_view Rest, const TWrapRules& R, size_t& Cut)
{
    // Must be at least 2, which WrapLine checks: 0 would be a zero divisor below, and 1 would give
    // an empty cut before a double-byte character.
    const size_t wrap = static_cast<size_t>(R.WrapByte);
    const size_t tab = static_cast<size_t>(std::max(1, R.TabSpaceCount));
    size_t col = 0;
    for (size_t i = 0; i < Rest.size();) {
        const int len = CharLengthAt(Rest, i);
        size_t width = 1;
        if (len == 2) {
            width = 2;
        } else if (Rest[i] == '\t') {
            width = tab - col % tab;
            // Has to match the TAB widths of WalkColumns, or the two paths would cut the same line
            // differently.
            width = std::min(width, wrap - col % wrap);
        }
        if (col + width >= wrap) {
            // Column WrapByte is the lead half of a DBCS character: the row stops before it.
            Cut = (len == 2 && col + 1 == wrap) ? i : i + len;
            return true;
        }
        col += width;
        i += len;
    }
    return false;
}

// Hands a line's rows to the sink as the cuts come. The last wrapped row is held back:
// FollowRetMark may turn it into the line's end.
class TRowCuts
{
public:
    TRowCuts(std::string_view Line, const TWrapRules& Rules, const TWrapRowSink& Row)
        : FLine(Line), FRules(Rules), FRow(Row)
    {
    }
    size_t Offset() const { return FOffset; }
    // The next row keeps Length bytes from Offset().
    void Cut(size_t Length)
    {
        // A further cut proves that the held row is not the line's last, so it can go out as
        // wrapped.
        if (FHeld)
            FRow(FHeldStart, FHeldLength, rkWrapped);
        FHeldStart = FOffset;
        FHeldLength = Length;
        FHeld = true;
        FOffset += Length;
    }
    // The rest of the line ends it.
    void Finish()
    {
        const size_t rest = FLine.size() - FOffset;
        // With 40 single-byte characters and WrapByte 20 both cuts are full and rest is 0:
        // FollowRetMark makes the second row the line end, otherwise an empty third row carries
        // it. An empty line has no held row and still gives one row.
        if (rest > 0 || !FRules.FollowRetMark || !FHeld) {
            if (FHeld)
                FRow(FHeldStart, FHeldLength, rkWrapped);
            FRow(FOffset, rest, rkLineEnd);
        } else {
            FRow(FHeldStart, FHeldLength, rkLineEnd);
        }
    }

private:
    std::string_view FLine;
    // References to WrapLine's own parameters, so this object must not outlive that call.
    const TWrapRules& FRules;
    const TWrapRowSink& FRow;
    size_t FOffset = 0, FHeldStart = 0, FHeldLength = 0;
    bool FHeld = false;
};

} // namespace

void WrapLine(std::string_view Line, const TWrapRules& Rules, const TWrapRowSink& Row)
{
    if (Rules.WordWrap && Rules.WrapByte >= 2 && !Rules.WordBreak && !Rules.FollowPunctuation && !Rules.Leading) {
        TRowCuts rows(Line, Rules, Row);
        size_t cut = 0;
        while (PlainCut(Line.substr(rows.Offset()), Rules, cut))
            rows.Cut(cut == 0 ? CharLengthAt(Line.substr(rows.Offset()), 0) : cut);
        rows.Finish();
        return;
    }
    if (!Rules.WordWrap) {
        Row(0, Line.size(), rkLineEnd);
        return;
    }
    // One walker for every row of the line: its attribute storage is reused row by row.
    TEditorAttributeArray walker;
    walker.Reset(Line, Rules);
    // A line of exactly WrapByte columns goes on to be cut, as FollowRetMark decides whether an
    // empty row follows it.
    if (walker.Length() < Rules.WrapByte) {
        Row(0, Line.size(), rkLineEnd);
        return;
    }
    walker.MoveTo(Rules.WrapByte);
    TRowCuts rows(Line, Rules, Row);
    for (;;) {
        // The remaining text ends before column WrapByte, so it is the tail of the line.
        if (walker.Current() == '0') {
            rows.Finish();
            return;
        }
        ChooseCut(walker, Rules);
        std::string_view rest = Line.substr(rows.Offset());
        // The 1-based byte index of the last kept column equals the number of bytes kept.
        size_t cut = static_cast<size_t>(std::max(walker.ByteIndex(), 0));
        // The rules never step back to the row start; should they, the row keeps one
        // character so the walk goes on.
        if (cut == 0)
            cut = CharLengthAt(rest, 0);
        rows.Cut(std::min(cut, rest.size()));
        rest = Line.substr(rows.Offset());
        // Each row is measured from its own first byte, so TAB stops start again at column 0.
        walker.Reset(rest, Rules);
        walker.MoveTo(Rules.WrapByte);
    }
}

int WrapLineRowCount(std::string_view Line, const TWrapRules& Rules)
{
    // Runs the full walk and only counts the calls; an empty line counts as one row.
    int rows = 0;
    WrapLine(Line, Rules, [&](size_t, size_t, TRowKind) { ++rows; });
    return rows;
}
