#include "compare/engine/Searches.h"

#include "framework/SysUtils.h"

#include <algorithm>

TBaseSearch::TBaseSearch(TComponent* AOwner) : TComponent(AOwner)
{
    // Only ASCII letters fold: a byte-wise system fold would also change trail bytes
    // (the "A" of ア, $83 $41) and make different characters match.
    for (int b = 0; b < 256; ++b)
        FLowerMap[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    for (int& shift : FShift)
        shift = 0;
}

void TBaseSearch::SetPattern(const std::string& Value)
{
    if (Value != FPattern) {
        FPattern = Value;
        FPrepared = false;
    }
}

void TBaseSearch::SetCaseSensitive(bool Value)
{
    if (Value != FCaseSensitive) {
        FCaseSensitive = Value;
        FPrepared = false;
    }
}

void TBaseSearch::SetBuffer(const char* Buffer, int Length)
{
    FBufStart = nullptr;
    FBufLength = 0;
    FBufEnd = nullptr;
    FWindowEnd = nullptr;
    FBoundaries.clear();
    if (!Buffer || Length <= 0)
        return;
    FBufStart = Buffer;
    FBufLength = Length;
    FBufEnd = Buffer + Length;
    FWindowEnd = Buffer;
}

void TBaseSearch::Prepare()
{
    int n = PatternLength();
    for (int& shift : FShift)
        shift = n;
    // The table is keyed by folded bytes on both sides, so it never skips a candidate;
    // whether a candidate is a real match is decided by MatchesAt.
    for (int j = 1; j < n; ++j)
        FShift[Fold(static_cast<unsigned char>(FPattern[j - 1]))] = n - j;
    FPatternSingle.assign(static_cast<size_t>(n), '\1');
    for (int j = 0; j < n;) {
        if (CharLengthAt(FPattern, j) == 2) {
            FPatternSingle[j] = FPatternSingle[j + 1] = '\0';
            j += 2;
        } else {
            ++j;
        }
    }
    if (n > 0) {
        unsigned char last = Fold(static_cast<unsigned char>(FPattern[n - 1]));
        FLastShift = FShift[last];
        FShift[last] = 0;
    } else {
        FLastShift = 0;
    }
    FPrepared = true;
}

bool TBaseSearch::IsBoundary(int Pos)
{
    if (Pos >= FBufLength)
        return true;
    if (Pos < 0)
        return false;
    if (FBoundaries.empty()) {
        FBoundaries.assign(static_cast<size_t>(FBufLength), 0);
        const std::string_view buffer(FBufStart, static_cast<size_t>(FBufLength));
        for (int i = 0; i < FBufLength; i += CharLengthAt(buffer, static_cast<size_t>(i)))
            FBoundaries[i] = 1;
        FBoundarySteps += FBufLength;
    }
    return FBoundaries[Pos] != 0;
}

bool TBaseSearch::MatchesAt(int Start)
{
    int n = PatternLength();
    for (int k = 0; k < n; ++k) {
        auto p = static_cast<unsigned char>(FPattern[k]);
        auto t = static_cast<unsigned char>(FBufStart[Start + k]);
        if (FPatternSingle[k] ? Fold(p) != Fold(t) : p != t)
            return false;
    }
    // Aligned on a start boundary, equal lead bytes keep both sides in step; the end must
    // still not cut a character in two.
    return IsBoundary(Start) && IsBoundary(Start + n);
}

int TBaseSearch::FindFirst()
{
    FWindowEnd = FBufStart ? FBufStart + PatternLength() - 1 : nullptr;
    return FindNext();
}

int TBaseSearch::FindNext()
{
    if (!FPrepared)
        Prepare();
    int n = PatternLength();
    if (n == 0 || !FBufStart || FBufLength < n || FWindowEnd >= FBufEnd) {
        FWindowEnd = FBufEnd;
        return -1;
    }
    while (FWindowEnd < FBufEnd) {
        int shift = FShift[Fold(static_cast<unsigned char>(*FWindowEnd))];
        if (shift != 0) {
            FWindowEnd += shift;
            continue;
        }
        int start = static_cast<int>(FWindowEnd - FBufStart) - (n - 1);
        if (MatchesAt(start)) {
            FWindowEnd += n;
            return start;
        }
        // A mismatch, or bytes that would cut a character: the last byte's own shift is safe
        // for both, since any real match is also equal after folding.
        FWindowEnd += FLastShift;
    }
    FWindowEnd = FBufEnd;
    return -1;
}

int TBaseSearch::FindFrom(int Pos)
{
    if (!FBufStart || Pos < 0 || Pos > FBufLength) {
        FWindowEnd = FBufEnd;
        return -1;
    }
    FWindowEnd = FBufStart + Pos + PatternLength() - 1;
    return FindNext();
}

void TSearch::SetBuffer(const char* Buffer, int Length)
{
    TBaseSearch::SetBuffer(Buffer, Length);
}

namespace {

bool IsAsciiAlnum(unsigned char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// The last byte before Pos is a single-byte character (not the trail byte of one).
bool SingleByteBefore(const std::string& Line, int Pos)
{
    int i = 0;
    int last = -1;
    while (i < Pos) {
        last = i;
        i += CharLengthAt(Line, i);
    }
    return last >= 0 && i - last == 1;
}

// IsWholeWord for a match of the search's current buffer, on its boundary map rather than
// a walk from the start of the line for every match.
bool WholeWordInBuffer(TBaseSearch& Search, int Pos, int Length)
{
    const char* line = Search.Buffer();
    const int size = Search.BufferLength();
    if (Pos > 0 && IsAsciiAlnum(static_cast<unsigned char>(line[Pos - 1])) && Search.IsBoundary(Pos - 1))
        return false;
    return Pos + Length >= size || !IsAsciiAlnum(static_cast<unsigned char>(line[Pos + Length]));
}

// Every match of the search's pattern in Line that starts at From or later, in order,
// overlapping ones included (a rejected whole-word candidate must not hide the next one).
template <class F>
void ForEachMatch(TBaseSearch& Search, const std::string& Line, int From, F&& Visit)
{
    Search.SetBuffer(Line.data(), static_cast<int>(Line.size()));
    for (int pos = Search.FindFrom(From); pos >= 0; pos = Search.FindFrom(pos + 1))
        if (!Visit(pos))
            break;
    Search.SetBuffer(nullptr, 0);
}

} // namespace

bool IsWholeWord(const std::string& Line, int Pos, int Length)
{
    if (Pos > 0 && IsAsciiAlnum(static_cast<unsigned char>(Line[Pos - 1])) && SingleByteBefore(Line, Pos))
        return false;
    if (Pos + Length >= static_cast<int>(Line.size()))
        return true;
    // A match ends on a character boundary, so the byte after it starts a character.
    return !IsAsciiAlnum(static_cast<unsigned char>(Line[Pos + Length]));
}

bool FindForwardInLines(TBaseSearch& Search, TStrings* Lines, POINT Caret, bool WholeWord, POINT& Match)
{
    int count = Lines->Count();
    if (count == 0 || Search.PatternLength() == 0)
        return false;
    int n = Search.PatternLength();
    for (int y = std::max(0, static_cast<int>(Caret.y)); y < count; ++y) {
        std::string line = Lines->Strings(y);
        int from = y == Caret.y ? static_cast<int>(Caret.x) : 0;
        int found = -1;
        ForEachMatch(Search, line, from, [&](int pos) {
            if (WholeWord && !WholeWordInBuffer(Search, pos, n))
                return true;
            found = pos;
            return false;
        });
        if (found >= 0) {
            Match = POINT{found, y};
            return true;
        }
    }
    return false;
}

bool FindBackwardInLines(TBaseSearch& Search, TStrings* Lines, POINT Caret, bool WholeWord, POINT& Match)
{
    int count = Lines->Count();
    if (count == 0 || Search.PatternLength() == 0)
        return false;
    int n = Search.PatternLength();
    for (int y = std::min(static_cast<int>(Caret.y), count - 1); y >= 0; --y) {
        std::string line = Lines->Strings(y);
        bool caretLine = y == Caret.y;
        int limit = static_cast<int>(Caret.x) - n;
        int found = -1;
        Search.SetBuffer(line.data(), static_cast<int>(line.size()));
        for (int pos = Search.FindFirst(); pos >= 0; pos = Search.FindNext()) {
            if (caretLine && pos >= limit)
                break;
            if (!WholeWord || WholeWordInBuffer(Search, pos, n))
                found = pos;
        }
        Search.SetBuffer(nullptr, 0);
        if (found >= 0) {
            Match = POINT{found, y};
            return true;
        }
    }
    return false;
}
