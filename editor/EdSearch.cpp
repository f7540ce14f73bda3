#include "editor/EdSearch.h"

#include "editor/EditorOperations.h"
#include "editor/jconvert.h"
#include "framework/SysUtils.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using uchar = unsigned char;

constexpr uchar CR = 0x0D, LF = 0x0A;
constexpr unsigned WideSpace = 0x8140;

// What each byte of a searched text is.
enum : uint8_t { bmSingle = 0, bmLead = 1, bmTrail = 2 };

inline bool In(unsigned B, unsigned Lo, unsigned Hi) { return B >= Lo && B <= Hi; }
inline bool IsHalfKana(unsigned B) { return In(B, 0xA1, 0xDF); }

const std::array<bool, 256>& BoundaryTable()
{
    static const auto table = [] {
        std::array<bool, 256> t{};
        const unsigned ranges[][2] = {{0x00, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60},
                                      {0x7B, 0x80}, {0xA0, 0xA5}, {0xFD, 0xFF}};
        for (const auto& r : ranges)
            for (unsigned b = r[0]; b <= r[1]; ++b)
                t[b] = true;
        return t;
    }();
    return table;
}

// The full-width form of each byte $20-$7E as a Shift-JIS code (the space: the ideographic
// space); every other byte, and one the code page has no full-width form for, stays itself.
const std::array<uint16_t, 256>& FullWidthTable()
{
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b)
            t[b] = static_cast<uint16_t>(b);
        t[0x20] = WideSpace;
        for (unsigned b = 0x21; b <= 0x7E; ++b) {
            wchar_t wide = static_cast<wchar_t>(0xFF01 + (b - 0x21));
            char mb[4];
            BOOL usedDefault = FALSE;
            int n = WideCharToMultiByte(932, 0, &wide, 1, mb, sizeof mb, nullptr, &usedDefault);
            if (n == 2 && !usedDefault)
                t[b] = static_cast<uint16_t>(static_cast<uchar>(mb[0]) << 8 | static_cast<uchar>(mb[1]));
        }
        return t;
    }();
    return table;
}

// Full-width forms of the half-width katakana: [kana - $A1][0 alone, 1 with $DE, 2 with $DF];
// the bit $10000 marks a form that took the mark in.
const std::array<std::array<uint32_t, 3>, 63>& KanaTable()
{
    static const auto table = [] {
        std::array<std::array<uint32_t, 3>, 63> t{};
        const uchar marks[3] = {0, 0xDE, 0xDF};
        for (unsigned k = 0; k < 63; ++k)
            for (int m = 0; m < 3; ++m) {
                bool merged = false;
                unsigned code = HalfKanaToSJis(static_cast<uchar>(0xA1 + k), marks[m], merged);
                t[k][m] = code | (merged ? 0x10000u : 0u);
            }
        return t;
    }();
    return table;
}

// The full-width form of a half-width kana followed by Next (-1: nothing); Merged when Next
// is a mark it takes in.
inline unsigned KanaForm(uchar Kana, int Next, bool& Merged)
{
    int m = Next == 0xDE ? 1 : Next == 0xDF ? 2 : 0;
    uint32_t form = KanaTable()[Kana - 0xA1][m];
    Merged = (form & 0x10000u) != 0;
    return form & 0xFFFFu;
}

// One letter in either case, and both codes of a Roman numeral, share a key; 0 for no letter.
// Full-width Latin, Greek and Cyrillic of JIS X 0208, and the Roman numerals of code page 932.
unsigned LetterKey(unsigned Code)
{
    unsigned t = Code & 0xFF;
    switch (Code >> 8) {
    case 0x82:
        if (In(t, 0x60, 0x79)) return 0x100 + t - 0x60;
        if (In(t, 0x81, 0x9A)) return 0x100 + t - 0x81;
        break;
    case 0x83:
        if (In(t, 0x9F, 0xB6)) return 0x200 + t - 0x9F;
        if (In(t, 0xBF, 0xD6)) return 0x200 + t - 0xBF;
        break;
    case 0x84:
        if (In(t, 0x40, 0x60)) return 0x300 + t - 0x40;
        if (In(t, 0x70, 0x7E)) return 0x300 + t - 0x70;
        if (In(t, 0x80, 0x91)) return 0x300 + 15 + t - 0x80;
        break;
    case 0x87:
        if (In(t, 0x54, 0x5D)) return 0x400 + t - 0x54;
        break;
    case 0xEE:
        if (In(t, 0xEF, 0xF8)) return 0x400 + t - 0xEF;
        break;
    case 0xFA:
        if (In(t, 0x40, 0x49)) return 0x400 + t - 0x40;
        if (In(t, 0x4A, 0x53)) return 0x400 + t - 0x4A;
        break;
    }
    return 0;
}

// Lead bytes of every code that has a letter key.
constexpr uchar LetterLeads[] = {0x82, 0x83, 0x84, 0x87, 0xEE, 0xFA};

// The pattern as the comparison sees it: its characters upper-cased (unless soMatchCase) and
// with soFuzzy in their full-width forms.
struct TPatternChar
{
    unsigned Code;
    int Bytes;     // 1 or 2
    unsigned Key;  // letter key when case is ignored, else 0
};

class TPattern
{
public:
    TPattern(const std::string& Pattern, int Options);

    const std::vector<TPatternChar>& Chars() const { return FChars; }
    // The fewest text bytes a match covers.
    size_t MinLength() const { return FMinLength; }
    // Bytes that can begin a text character matching the first pattern character.
    const std::array<bool, 256>& Starts() const { return FStarts; }
    // The one byte that begins every match, or -1.
    int OnlyStart() const { return FOnlyStart; }
    int Options() const { return FOptions; }

private:
    std::vector<TPatternChar> FChars;
    size_t FMinLength = 0;
    std::array<bool, 256> FStarts{};
    int FOnlyStart = -1;
    int FOptions;
};

TPattern::TPattern(const std::string& Pattern, int Options) : FOptions(Options)
{
    bool matchCase = Options & soMatchCase, fuzzy = Options & soFuzzy;
    std::string p = matchCase ? Pattern : AnsiUpperCase(Pattern);
    size_t bytes = 0;
    for (size_t i = 0; i < p.size();) {
        uchar b = static_cast<uchar>(p[i]);
        TPatternChar c{b, 1, 0};
        if (CharLengthAt(p, i) == 2) {
            c = {static_cast<unsigned>(b) << 8 | static_cast<uchar>(p[i + 1]), 2, 0};
            i += 2;
        } else if (fuzzy && IsHalfKana(b)) {
            bool merged = false;
            c = {KanaForm(b, i + 1 < p.size() ? static_cast<uchar>(p[i + 1]) : -1, merged), 2, 0};
            i += merged ? 2 : 1;
        } else {
            if (fuzzy)
                c.Code = FullWidthTable()[b];
            c.Bytes = c.Code > 0xFF ? 2 : 1;
            ++i;
        }
        if (!matchCase && c.Bytes == 2)
            c.Key = LetterKey(c.Code);
        bytes += c.Bytes;
        FChars.push_back(c);
    }
    FMinLength = fuzzy ? FChars.size() : bytes;
    if (FChars.empty())
        return;

    // Which text bytes can start the first character: tried byte by byte, so that the
    // candidate loop can pass over the others without comparing.
    const TPatternChar& first = FChars.front();
    const auto& upper = SearchUpperTable();
    const auto& full = FullWidthTable();
    auto equal = [&](unsigned Code) {
        if (Code > 0xFF)
            return first.Bytes == 2 && (Code == first.Code || (first.Key && LetterKey(Code) == first.Key));
        return first.Bytes == 1 && (matchCase ? Code == first.Code : upper[Code] == first.Code);
    };
    for (unsigned b = 0; b < 256; ++b) {
        bool can;
        if (IsLeadByte(static_cast<uchar>(b)))
            can = first.Bytes == 2 || (first.Code == b);   // a lone lead byte ends a text
        else if (fuzzy && IsHalfKana(b)) {
            bool merged;
            can = equal(KanaForm(static_cast<uchar>(b), -1, merged)) ||
                  equal(KanaForm(static_cast<uchar>(b), 0xDE, merged)) ||
                  equal(KanaForm(static_cast<uchar>(b), 0xDF, merged));
        } else
            can = equal(fuzzy ? full[b] : b);
        FStarts[b] = can;
    }
    // Double-byte characters: only their lead bytes (and a letter's partners) can start them.
    if (first.Bytes == 2) {
        for (unsigned b = 0; b < 256; ++b)
            if (IsLeadByte(static_cast<uchar>(b)))
                FStarts[b] = b == first.Code >> 8;
        if (first.Key)
            for (uchar b : LetterLeads)
                FStarts[b] = true;
    }
    int count = 0, only = -1;
    for (unsigned b = 0; b < 256; ++b)
        if (FStarts[b]) {
            ++count;
            only = static_cast<int>(b);
        }
    FOnlyStart = count == 1 ? only : -1;
}

// The byte map of a text: a lead byte followed by any byte is a pair; a lead byte at the end
// is single. One bit per byte marks the trail bytes (a lead byte is the one before a trail
// byte), so that the map of a long line stays small beside it. Text without bytes above
// $7F is passed eight bytes at a time.
class TByteMap
{
public:
    explicit TByteMap(std::string_view Text) : FN(Text.size()), FTrail(Text.size() / 64 + 2, 0)
    {
        const uchar* t = reinterpret_cast<const uchar*>(Text.data());
        size_t n = FN, i = 0;
        while (i < n) {
            if (i + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, t + i, 8);
                if ((word & 0x8080808080808080ull) == 0) {
                    i += 8;
                    continue;
                }
            }
            if (i + 1 < n && IsLeadByte(t[i])) {
                FTrail[(i + 1) >> 6] |= uint64_t(1) << ((i + 1) & 63);
                i += 2;
            } else {
                ++i;
            }
        }
    }
    size_t size() const { return FN; }
    bool Trail(size_t I) const { return FTrail[I >> 6] >> (I & 63) & 1; }
    uint8_t operator[](size_t I) const { return Trail(I) ? bmTrail : Trail(I + 1) ? bmLead : bmSingle; }

private:
    size_t FN;
    std::vector<uint64_t> FTrail;   // one spare word: I + 1 may be the text's length
};

// A stretch of text with what lies around it: the byte before (-1 at the start of the text)
// and after (-1 at its end). A comparison that needs bytes beyond a stretch that is not the
// end of the text cannot be decided in it.
struct TStretch
{
    std::string_view Text;
    const TByteMap* Map;
    int Before = -1;
    int After = -1;
};

enum class TOutcome { Found, NotFound, RunOut };

struct TResult
{
    TOutcome Outcome = TOutcome::NotFound;
    size_t Offset = 0;
    size_t Length = 0;
};

class TSearcher
{
public:
    TSearcher(const TPattern& Pattern, const TStretch& Stretch)
        : FPattern(Pattern), FChars(Pattern.Chars()), FText(reinterpret_cast<const uchar*>(Stretch.Text.data())),
          FN(Stretch.Text.size()), FMap(*Stretch.Map), FBefore(Stretch.Before), FAfter(Stretch.After),
          FMatchCase(Pattern.Options() & soMatchCase), FFuzzy(Pattern.Options() & soFuzzy),
          FWholeWord(Pattern.Options() & soWholeWord), FSkipBreaks(Pattern.Options() & soSkipLineBreaks),
          FSkipBlanks(Pattern.Options() & soSkipBlanks), FUpper(SearchUpperTable()), FBoundary(BoundaryTable()),
          FFull(FullWidthTable())
    {
    }

    // Candidates from First to the end of the stretch.
    TResult Forwards(size_t First) const;
    // Candidates from First down to the stretch's start.
    TResult Backwards(ptrdiff_t First) const;
    // The candidate one pattern length before Start (at most the stretch's length): N
    // characters when fuzzy (a half-width kana with its mark one character), else its bytes;
    // off a trail byte. -1 when there is none. Walked: characters (single bytes) of that
    // length taken already behind the stretch.
    ptrdiff_t BackwardsFirst(size_t Start, size_t Walked = 0) const;
    // The candidate C alone, which an earlier stretch could not decide.
    TResult At(size_t C) const
    {
        size_t end = C;
        TOutcome outcome = C < FN ? Compare(C, end) : AtEnd() ? TOutcome::NotFound : TOutcome::RunOut;
        return {outcome, C, outcome == TOutcome::Found ? end - C : 0};
    }

private:
    bool AtEnd() const { return FAfter < 0; }
    bool WordStart(size_t I) const
    {
        if (FBoundary[FText[I]])
            return false;
        return I == 0 ? FBefore < 0 || FBoundary[FBefore] : FBoundary[FText[I - 1]];
    }
    TOutcome Compare(size_t C, size_t& End) const;

    const TPattern& FPattern;
    const std::vector<TPatternChar>& FChars;
    const uchar* FText;
    size_t FN;
    const TByteMap& FMap;
    int FBefore, FAfter;
    bool FMatchCase, FFuzzy, FWholeWord, FSkipBreaks, FSkipBlanks;
    const std::array<uchar, 256>& FUpper;
    const std::array<bool, 256>& FBoundary;
    const std::array<uint16_t, 256>& FFull;
};

// The pattern against the text from C, one text character at a time, each converted as it
// is compared.
TOutcome TSearcher::Compare(size_t C, size_t& End) const
{
    const TOutcome beyond = AtEnd() ? TOutcome::NotFound : TOutcome::RunOut;
    size_t i = C, k = 0, count = FChars.size();
    while (k < count) {
        if (i >= FN)
            return beyond;
        uchar b = FText[i];
        uint8_t kind = FMap[i];
        unsigned code = b;
        size_t used = 1;
        int bytes = 1;
        if (kind == bmLead) {
            code = static_cast<unsigned>(b) << 8 | FText[i + 1];
            used = bytes = 2;
        } else if (FFuzzy) {
            if (IsHalfKana(b)) {
                bool merged;
                int next = i + 1 < FN ? FText[i + 1] : FAfter;
                code = KanaForm(b, next, merged);
                if (merged) {
                    if (i + 1 >= FN)
                        return TOutcome::RunOut;   // its mark lies in the next stretch
                    used = 2;
                }
                bytes = 2;
            } else {
                code = FFull[b];
                bytes = code > 0xFF ? 2 : 1;
            }
        }
        const TPatternChar& p = FChars[k];
        bool equal = false;
        if (p.Bytes == bytes) {
            if (bytes == 1)
                equal = p.Code == (FMatchCase ? code : FUpper[code]);
            else
                equal = p.Code == code || (p.Key && p.Key == LetterKey(code));
        }
        if (equal) {
            i += used;
            ++k;
            continue;
        }
        if (k > 0 && kind == bmSingle && ((FSkipBreaks && (b == CR || b == LF)) || (FSkipBlanks && (b == ' ' || b == '\t')))) {
            ++i;
            continue;
        }
        if (k > 0 && kind == bmLead && FSkipBlanks && code == WideSpace) {
            i += 2;
            continue;
        }
        return TOutcome::NotFound;
    }
    if (FWholeWord) {
        int after = i < FN ? FText[i] : FAfter;
        if (after >= 0 && !FBoundary[after])
            return TOutcome::NotFound;
    }
    End = i;
    return TOutcome::Found;
}

TResult TSearcher::Forwards(size_t First) const
{
    TResult result;
    if (FN == 0 || FChars.empty())
        return result;
    // At the end of the text the last candidate leaves room for the pattern; before more
    // text every candidate is tried, and those that run out are decided with what follows.
    size_t min = FPattern.MinLength();
    if (AtEnd() && FN < min)
        return result;
    size_t last = AtEnd() ? FN - min : FN - 1;
    const auto& starts = FPattern.Starts();
    int only = FPattern.OnlyStart();
    for (size_t c = First; c <= last; ++c) {
        if (FWholeWord) {
            // The walk goes on from the word start it reached: no byte is walked twice.
            while (c <= last && !WordStart(c))
                ++c;
        } else if (only >= 0) {
            const void* hit = std::memchr(FText + c, only, last - c + 1);
            if (!hit)
                return result;
            c = static_cast<const uchar*>(hit) - FText;
        } else {
            while (c <= last && !starts[FText[c]])
                ++c;
        }
        if (c > last)
            return result;
        if (FMap.Trail(c) || !starts[FText[c]])
            continue;
        size_t end;
        TOutcome outcome = Compare(c, end);
        if (outcome != TOutcome::NotFound)
            return {outcome, c, outcome == TOutcome::Found ? end - c : 0};
    }
    return result;
}

TResult TSearcher::Backwards(ptrdiff_t First) const
{
    TResult result;
    if (FChars.empty() || First < 0)
        return result;
    const auto& starts = FPattern.Starts();
    for (ptrdiff_t c = std::min<ptrdiff_t>(First, static_cast<ptrdiff_t>(FN) - 1); c >= 0; --c) {
        if (FWholeWord) {
            while (c >= 0 && !WordStart(c))
                --c;
        } else {
            while (c >= 0 && !starts[FText[c]])
                --c;
        }
        if (c < 0)
            return result;
        if (FMap.Trail(c) || !starts[FText[c]])
            continue;
        size_t end;
        TOutcome outcome = Compare(c, end);
        if (outcome != TOutcome::NotFound)
            return {outcome, static_cast<size_t>(c), outcome == TOutcome::Found ? end - c : 0};
    }
    return result;
}

ptrdiff_t TSearcher::BackwardsFirst(size_t Start, size_t Walked) const
{
    ptrdiff_t c = static_cast<ptrdiff_t>(Start);
    if (!FFuzzy) {
        c -= static_cast<ptrdiff_t>(FPattern.MinLength()) - static_cast<ptrdiff_t>(Walked);
    } else {
        for (size_t k = Walked; k < FChars.size(); ++k) {
            if (c <= 0)
                return -1;
            --c;
            if (FMap.Trail(c)) {
                --c;
            } else if (c > 0 && (FText[c] == 0xDE || FText[c] == 0xDF) && FMap[c - 1] == bmSingle &&
                       IsHalfKana(FText[c - 1])) {
                bool merged;
                KanaForm(FText[c - 1], FText[c], merged);
                if (merged)
                    --c;
            }
        }
    }
    c = std::min(c, static_cast<ptrdiff_t>(FN) - 1);
    if (c < 0)
        return -1;
    if (FMap.Trail(c))
        --c;
    return c;
}

} // namespace

bool IsSearchBoundary(unsigned char B)
{
    return BoundaryTable()[B];
}

const std::array<unsigned char, 256>& SearchUpperTable()
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            t[b] = static_cast<unsigned char>(b);
            if (b <= 0x7F || IsHalfKana(b)) {
                char c = static_cast<char>(b);
                CharUpperBuffA(&c, 1);
                t[b] = static_cast<unsigned char>(c);
            }
        }
        return t;
    }();
    return table;
}

bool SearchText(std::string_view Buffer, TSearchPos& Pos, const std::string& Pattern, int Options)
{
    if (Pattern.empty() || Buffer.empty() || Buffer.size() > INT_MAX)
        return false;
    if (Pos.Start < 0 || static_cast<size_t>(Pos.Start) > Buffer.size() || Pos.Length < 0)
        return false;
    TPattern pattern(Pattern, Options);
    TByteMap map(Buffer);
    TSearcher searcher(pattern, {Buffer, &map, -1, -1});
    TResult r;
    if (Options & soDown) {
        size_t first = static_cast<size_t>(Pos.Start) + static_cast<size_t>(Pos.Length);
        if (first >= Buffer.size())
            return false;
        if (map.Trail(first))
            ++first;
        r = searcher.Forwards(first);
    } else {
        r = searcher.Backwards(searcher.BackwardsFirst(static_cast<size_t>(Pos.Start)));
    }
    if (r.Outcome != TOutcome::Found)
        return false;
    Pos.Start = static_cast<int>(r.Offset);
    Pos.Length = static_cast<int>(r.Length);
    return true;
}

// --- The editor's search over its rows

namespace {

// A place in the rows: a row and a byte in it (its CR LF counted).
struct TRowPos
{
    int Row = 0;
    size_t Byte = 0;
};

// The rows as one text, CR LF behind every rkLineEnd row.
class TRowsText
{
public:
    explicit TRowsText(const TEditorStringList& Rows) : FRows(Rows), FCount(Rows.Count()) {}

    int Count() const { return FCount; }
    std::string_view Text(int Row) const { return FRows.Text(Row); }
    bool LineEnd(int Row) const { return FRows.RowKind(Row) == rkLineEnd; }
    size_t Size(int Row) const { return FRows.Text(Row).size() + (LineEnd(Row) ? 2 : 0); }
    int ByteAt(int Row, size_t Byte) const
    {
        std::string_view text = FRows.Text(Row);
        if (Byte < text.size())
            return static_cast<uchar>(text[Byte]);
        return Byte == text.size() ? CR : LF;
    }
    // The byte at Pos, or the first one after it; -1 at the end of the text.
    int ByteFrom(TRowPos Pos) const
    {
        for (; Pos.Row < FCount; ++Pos.Row, Pos.Byte = 0)
            if (Pos.Byte < Size(Pos.Row))
                return ByteAt(Pos.Row, Pos.Byte);
        return -1;
    }
    // The byte before Pos; -1 at the start of the text.
    int ByteBefore(TRowPos Pos) const
    {
        if (Pos.Byte > 0)
            return ByteAt(Pos.Row, Pos.Byte - 1);
        for (int row = Pos.Row - 1; row >= 0; --row)
            if (size_t size = Size(row))
                return ByteAt(row, size - 1);
        return -1;
    }
    // Pos moved to the row that holds its byte (beyond a row's end into the next rows).
    TRowPos Normalized(TRowPos Pos) const
    {
        while (Pos.Row < FCount - 1 && Pos.Byte >= Size(Pos.Row)) {
            Pos.Byte -= Size(Pos.Row);
            ++Pos.Row;
        }
        return Pos;
    }

private:
    const TEditorStringList& FRows;
    int FCount;
};

// Bytes of the rows from a place on: the rest of its row and whole rows after it, or a view
// of one row's text when that alone is too long (never copied; its line end is then left
// out and only told as the byte after).
struct TBlock
{
    TRowPos First;
    int LastRow = 0;
    std::string Own;
    std::string_view Text;
    std::unique_ptr<TByteMap> Map;
    std::vector<size_t> RowStarts;   // offset of each row from First.Row on
    bool View = false;
    int Before = -1, After = -1;

    int Rows() const { return LastRow - First.Row + 1; }
    TStretch Stretch() const { return {Text, Map.get(), Before, After}; }
    // The offset of Pos in the block (0 before it, its size behind it).
    size_t OffsetOf(TRowPos Pos) const
    {
        if (Pos.Row < First.Row)
            return 0;
        if (Pos.Row > LastRow)
            return Text.size();
        size_t k = static_cast<size_t>(Pos.Row - First.Row);
        size_t base = k == 0 ? First.Byte : 0;
        size_t offset = RowStarts[k] + (Pos.Byte > base ? Pos.Byte - base : 0);
        return std::min(offset, Text.size());
    }
    // Where offset Offset of the block lies in the rows.
    TRowPos PosOf(size_t Offset) const
    {
        size_t k = RowStarts.size() - 1;
        while (RowStarts[k] > Offset)
            --k;
        return {First.Row + static_cast<int>(k), (k == 0 ? First.Byte : 0) + Offset - RowStarts[k]};
    }
};

void BuildForwards(const TRowsText& Rows, TRowPos From, size_t Limit, TBlock& Block)
{
    Block.First = From;
    Block.LastRow = From.Row;
    Block.RowStarts.assign(1, 0);
    Block.Own.clear();
    Block.Before = Rows.ByteBefore(From);
    std::string_view text = Rows.Text(From.Row);
    size_t piece = Rows.Size(From.Row) - From.Byte;
    Block.View = piece > Limit && From.Byte < text.size();
    if (Block.View) {
        Block.Text = text.substr(From.Byte);
        Block.After = Rows.ByteFrom({From.Row, text.size()});
    } else {
        size_t total = piece;
        int last = From.Row;
        while (last + 1 < Rows.Count() && total + Rows.Size(last + 1) <= Limit)
            total += Rows.Size(++last);
        Block.Own.reserve(total);
        for (int row = From.Row; row <= last; ++row) {
            if (row > From.Row)
                Block.RowStarts.push_back(Block.Own.size());
            // The first row from From.Byte on, which may lie in its line end.
            std::string_view t = Rows.Text(row);
            std::string_view end = Rows.LineEnd(row) ? "\r\n" : "";
            size_t skip = row == From.Row ? From.Byte : 0;
            Block.Own.append(t.substr(std::min(skip, t.size())));
            Block.Own.append(end.substr(skip > t.size() ? skip - t.size() : 0));
        }
        Block.LastRow = last;
        Block.Text = Block.Own;
        Block.After = Rows.ByteFrom({last + 1, 0});
    }
    Block.Map = std::make_unique<TByteMap>(Block.Text);
}

// Rows from Row upwards while they fit in Limit bytes, Row whole. A row too long for the
// block alone is a view of its text; Start within its line end makes a block of just the
// line end (the candidates there would be lost in the view).
void BuildBackwards(const TRowsText& Rows, int Row, size_t Start, size_t Limit, TBlock& Block)
{
    size_t textSize = Rows.Text(Row).size();
    if (Rows.Size(Row) > Limit) {
        BuildForwards(Rows, {Row, Start > textSize ? textSize : 0}, Start > textSize ? 2 : Limit, Block);
        return;
    }
    int first = Row;
    size_t total = Rows.Size(Row);
    while (first > 0 && total + Rows.Size(first - 1) <= Limit)
        total += Rows.Size(--first);
    size_t limit = total;
    BuildForwards(Rows, {first, 0}, limit, Block);
}

// What FindText found: the block's first place, the hit's offset from it, its length.
struct THit
{
    TRowPos From;
    size_t Offset = 0, Length = 0;
};

// A candidate a block could not decide, decided with the bytes after it; the block grows
// until they suffice (the end of the text always decides).
TOutcome Decide(const TRowsText& Rows, const TPattern& Pattern, TRowPos At, THit& Hit)
{
    size_t limit = 2 * Pattern.MinLength() + 16;
    TBlock block;
    for (;;) {
        BuildForwards(Rows, At, limit, block);
        TResult r = TSearcher(Pattern, block.Stretch()).At(0);
        if (r.Outcome != TOutcome::RunOut) {
            Hit = {At, 0, r.Length};
            return r.Outcome;
        }
        limit = 2 * std::max(limit, block.Text.size());
    }
}

bool FindForwards(const TRowsText& Rows, const TPattern& Pattern, TRowPos Start, THit& Hit)
{
    // The Part's first block begins at the start row; the first candidate is the start.
    TRowPos from{Start.Row, 0};
    size_t first = Start.Byte;
    size_t limit = SearchBlockBytes;
    TBlock block;
    for (;;) {
        BuildForwards(Rows, from, limit, block);
        if (first < block.Map->size() && block.Map->Trail(first))
            ++first;
        TResult r = TSearcher(Pattern, block.Stretch()).Forwards(first);
        if (r.Outcome == TOutcome::Found) {
            Hit = {from, r.Offset, r.Length};
            return true;
        }
        if (r.Outcome == TOutcome::RunOut) {
            // The next block starts at that candidate; one that cannot move on grows.
            TRowPos at = block.PosOf(r.Offset);
            limit = r.Offset == 0 ? 2 * std::max(limit, block.Text.size()) : SearchBlockBytes;
            from = at;
            first = 0;
            continue;
        }
        if (block.After < 0)
            return false;
        if (block.View) {
            // Its line end comes next; a start that lay in it stays there.
            from = {block.First.Row, Rows.Text(block.First.Row).size()};
            first = first > block.Text.size() ? first - block.Text.size() : 0;
        } else {
            from = {block.Rows() > 1 ? block.LastRow : block.LastRow + 1, 0};
            first = 0;
        }
        limit = SearchBlockBytes;
    }
}

bool FindBackwards(const TRowsText& Rows, const TPattern& Pattern, TRowPos Start, THit& Hit)
{
    // The first block's candidates lie a pattern length before Start; every later block's
    // lie before the first byte of the block searched before it, wherever they end.
    int row = Start.Row;
    size_t start = Start.Byte;
    bool fromStart = true;
    size_t walked = 0;   // of the pattern length, what a line end before Start took already
    TRowPos bound;
    TBlock block;
    for (;;) {
        BuildBackwards(Rows, row, start, SearchBlockBytes, block);
        TSearcher searcher(Pattern, block.Stretch());
        ptrdiff_t first = fromStart ? searcher.BackwardsFirst(block.OffsetOf({row, start}), walked)
                                    : static_cast<ptrdiff_t>(block.OffsetOf(bound)) - 1;
        TResult r = searcher.Backwards(first);
        while (r.Outcome == TOutcome::RunOut) {
            // Decided with the rows below; the candidates before it come after.
            if (Decide(Rows, Pattern, block.PosOf(r.Offset), Hit) == TOutcome::Found)
                return true;
            r = r.Offset == 0 ? TResult{} : searcher.Backwards(static_cast<ptrdiff_t>(r.Offset) - 1);
        }
        if (r.Outcome == TOutcome::Found) {
            Hit = {block.First, r.Offset, r.Length};
            return true;
        }
        if (block.First.Row == 0 && block.First.Byte == 0)
            return false;
        if (block.First.Byte > 0) {
            // The line end of a long row: its text comes next, as a view.
            if (fromStart && first < 0)
                walked += start - block.First.Byte;
            else
                fromStart = false;
            start = block.First.Byte;
        } else {
            fromStart = false;
            row = block.Rows() > 1 ? block.First.Row : block.First.Row - 1;
            start = Rows.Size(row);
        }
        bound = block.First;
    }
}

// The byte of the caret's column in Text: the character the column falls on (its second
// column, or a TAB's further columns, count as it), the row's length beyond its end.
size_t ColumnToByte(std::string_view Text, int Column, int TabSpaceCount)
{
    int col = 0;
    for (size_t i = 0; i < Text.size(); i += CharLengthAt(Text, i)) {
        int width = Text[i] == '\t' && TabSpaceCount > 0 ? TabSpaceCount - col % TabSpaceCount
                                                         : CharLengthAt(Text, i);
        if (Column < col + width)
            return i;
        col += width;
    }
    return Text.size();
}

// The last byte of Text the caret can stand on: the start of the last character that begins
// at or before the caret's column limit; the row's end when the whole row lies within it.
size_t CaretReach(std::string_view Text, int TabSpaceCount)
{
    int col = 0;
    size_t reach = 0;
    for (size_t i = 0; i < Text.size(); i += CharLengthAt(Text, i)) {
        if (col > MaxDrawColumn)
            return reach;
        reach = i;
        col += Text[i] == '\t' && TabSpaceCount > 0 ? TabSpaceCount - col % TabSpaceCount : CharLengthAt(Text, i);
    }
    return col > MaxDrawColumn ? reach : std::string_view::npos;
}

} // namespace

bool SearchRows(const TEditorStringList& Rows, int Row, int Byte, const std::string& Pattern, int Options, TRowHit& Hit)
{
    TRowsText rows(Rows);
    if (rows.Count() == 0 || Pattern.empty() || Row < 0 || Row >= rows.Count() || Byte < 0)
        return false;
    bool down = Options & soDown;
    TRowPos start{Row, static_cast<size_t>(Byte)};
    if (down)
        start = rows.Normalized(start);
    else
        start.Byte = std::min(start.Byte, rows.Size(Row));
    TPattern pattern(Pattern, Options);
    THit hit;
    if (!(down ? FindForwards(rows, pattern, start, hit) : FindBackwards(rows, pattern, start, hit)))
        return false;
    Hit = {hit.From.Row, static_cast<int>(hit.From.Byte + hit.Offset), static_cast<int>(hit.Length)};
    return true;
}

bool FindText(const TEditorStringList& Rows, TEditorView& Editor, const std::string& Pattern, int Options)
{
    const int count = Rows.Count();
    if (count == 0)
        return false;
    const TEditorSelection& sel = Editor.Selection();
    bool down = Options & soDown;
    int row, byte;
    if (sel.State == 3 && Editor.HitStyle() == hsCaret) {
        // A caret-shaped hit stands at its start: the search goes on behind it.
        row = sel.StartRow;
        byte = std::max(sel.StartByte, 0) + (down ? std::max(sel.HitLength, 0) : 0);
    } else if (sel.State == 2 || sel.State == 3) {
        row = down ? sel.EndRow : sel.StartRow;
        byte = down ? sel.EndByte + 1 : std::max(sel.StartByte, 0);
    } else if (Editor.CaretRow() >= count) {
        if (down)
            return false;
        row = count - 1;
        byte = static_cast<int>(Rows.Text(row).size()) + (Rows.RowKind(row) == rkLineEnd ? 2 : 0);
    } else {
        row = std::max(Editor.CaretRow(), 0);
        byte = static_cast<int>(ColumnToByte(Rows.Text(row), Editor.CaretColumn(), Editor.TabSpaceCount()));
    }
    // The caret cannot go beyond its column limit on a longer row, so no hit that starts
    // there can be selected: the search goes on past it, forwards with the next row, backwards
    // with the hits that start within the limit.
    TRowsText text(Rows);
    TRowHit hit;
    for (;;) {
        if (!SearchRows(Rows, row, byte, Pattern, Options, hit))
            return false;
        const TRowPos at = text.Normalized({hit.Row, static_cast<size_t>(hit.Offset)});
        const size_t reach = CaretReach(Rows.Text(at.Row), Editor.TabSpaceCount());
        if (at.Byte <= reach)
            break;
        if (down) {
            if (at.Row + 1 >= count)
                return false;
            row = at.Row + 1;
            byte = 0;
        } else {
            row = at.Row;
            byte = static_cast<int>(reach + TPattern(Pattern, Options).MinLength());
        }
    }
    Editor.ClearSelection();
    Editor.SetCaretByte(hit.Row, hit.Offset);
    Editor.SetSelLength(hit.Length);
    Editor.ScrollCaret();
    return true;
}
