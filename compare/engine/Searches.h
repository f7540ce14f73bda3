// Byte-buffer search (Boyer-Moore-Horspool) for the result window's find commands. The
// buffer is code-page-932 text: a match starts and ends on character boundaries, and
// ignoring case folds single-byte ASCII letters only, so a pattern never matches the
// trail byte of a double-byte character nor one double-byte character another.
#pragma once

#include "framework/Classes.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TBaseSearch : public TComponent
{
public:
    explicit TBaseSearch(TComponent* AOwner);
    std::string ClassName() const override { return "TBaseSearch"; }

    const std::string& Pattern() const { return FPattern; }
    void SetPattern(const std::string& Value);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    int PatternLength() const { return static_cast<int>(FPattern.size()); }

    // The text to search, not copied: it must outlive the searches. A null buffer or a
    // length of 0 or less leaves no buffer.
    virtual void SetBuffer(const char* Buffer, int Length);
    const char* Buffer() const { return FBufStart; }
    int BufferLength() const { return FBufLength; }

    // 0-based position of the first match, or -1.
    int FindFirst();
    // Position of the next match after the previous one (matches never overlap), or -1.
    int FindNext();
    // Position of the first match starting at Pos or later, or -1; overlapping matches are
    // found by asking again from the found position + 1.
    int FindFrom(int Pos);

    // True when Pos is a character boundary of the buffer (the buffer's end is one).
    // The boundaries are found in one pass over the buffer, on first need.
    bool IsBoundary(int Pos);
    // Bytes walked to find character boundaries, over all buffers so far.
    int64_t BoundarySteps() const { return FBoundarySteps; }

private:
    void Prepare();
    unsigned char Fold(unsigned char C) const { return FCaseSensitive ? C : FLowerMap[C]; }
    bool MatchesAt(int Start);

    std::string FPattern;
    bool FCaseSensitive = false;
    unsigned char FLowerMap[256];
    int FShift[256];
    int FLastShift = 0;
    bool FPrepared = false;
    // Per pattern byte: true when it is a single-byte character (the only bytes folded).
    std::string FPatternSingle;

    const char* FBufStart = nullptr;
    int FBufLength = 0;
    const char* FBufEnd = nullptr;
    const char* FWindowEnd = nullptr;
    // One flag per byte of the buffer: a character starts there. Empty until first needed.
    std::vector<uint8_t> FBoundaries;
    int64_t FBoundarySteps = 0;
};

class TSearch : public TBaseSearch
{
public:
    using TBaseSearch::TBaseSearch;
    std::string ClassName() const override { return "TSearch"; }
    void SetBuffer(const char* Buffer, int Length) override;
};

// True when the Length bytes at Pos of Line form a whole word: neither the character before
// nor the one after is a single-byte ASCII letter or digit (a trail byte is no letter).
bool IsWholeWord(const std::string& Line, int Pos, int Length);

// Line-by-line searches of the result window's panes (Search holds pattern and case).
// Forwards: the first match at or after the caret column in the caret's line, else the
// first match of each following line. Backwards: the last match of the caret's line that
// starts before caret column - pattern length (so a match just found and selected, with the
// caret at its end, is passed over), else the last match of each preceding line. With
// WholeWord only matches that pass IsWholeWord count. Forwards every match counts, overlapping
// ones included (a rejected whole-word candidate must not hide the next); backwards the
// matches are those FindFirst and FindNext give, which never overlap. Match gets column and line.
bool FindForwardInLines(TBaseSearch& Search, TStrings* Lines, POINT Caret, bool WholeWord, POINT& Match);
bool FindBackwardInLines(TBaseSearch& Search, TStrings* Lines, POINT Caret, bool WholeWord, POINT& Match);
