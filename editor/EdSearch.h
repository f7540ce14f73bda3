// Plain-text search over code-page-932 text: case, whole words, half-width and full-width
// forms, and line breaks or blanks passed over inside a match. No regular expressions.
// SearchText searches one buffer with one byte map a call, converting a text character only
// when it is compared; FindText searches the rows in blocks of about 8 KB, deciding a
// candidate that runs into a block's end with the bytes after it, and reaches the editor only
// through TEditorView.
#pragma once

#include "editor/EditorRows.h"
#include "editor/EditorView.h"

#include <array>
#include <string>
#include <string_view>

// Search options, a word of bits.
constexpr int soDown = 0x0001;           // forwards (else backwards)
constexpr int soMatchCase = 0x0002;
constexpr int soWholeWord = 0x0004;
constexpr int soFuzzy = 0x0008;          // half-width and full-width forms match each other
constexpr int soSkipLineBreaks = 0x0080; // CR and LF of the text are passed over inside a match
constexpr int soSkipBlanks = 0x0100;     // TAB, space and the ideographic space likewise

// In: where the search starts and the length of the current selection. Out: the match.
struct TSearchPos
{
    int Start = 0;
    int Length = 0;
};

// Word boundaries: $00-$2F, $3A-$40, $5B-$60, $7B-$80, $A0-$A5, $FD-$FF ("_" among them).
bool IsSearchBoundary(unsigned char B);

// The system's upper case of each single-byte character of code page 932 ($00-$7F, $A1-$DF);
// lead bytes and undefined bytes map to themselves. Built on first use.
const std::array<unsigned char, 256>& SearchUpperTable();

// Searches Buffer for Pattern from Pos: forwards from Pos.Start + Pos.Length, backwards for a
// match starting at least one pattern length before Pos.Start. False for an empty pattern or
// buffer, a start outside the buffer or a negative length; on a match Pos holds its offset
// and the text bytes it covers, and the result is True.
bool SearchText(std::string_view Buffer, TSearchPos& Pos, const std::string& Pattern, int Options);

// Rows are searched in blocks of at most this many bytes (CR LF behind every rkLineEnd row); a
// single longer row is one block of its own.
constexpr int SearchBlockBytes = 8191;

// A hit in the rows: Offset bytes behind the start of Row (line ends counted), Length bytes.
struct TRowHit
{
    int Row = 0;
    int Offset = 0;
    int Length = 0;
};

// FindText's search over Rows from byte Byte of Row (its line end counted; Byte may reach
// into the rows below): forwards from there (soDown), else for a match that starts at least
// a pattern length before it. Row is the first row of the block the hit was found in.
bool SearchRows(const TEditorStringList& Rows, int Row, int Byte, const std::string& Pattern, int Options, TRowHit& Hit);

// The editor's search over its rows: forwards from the end of the selection or the caret,
// backwards from its start or the caret. A hit is selected (ClearSelection, SetCaretByte
// from the first row of the block it was found in, SetSelLength) and scrolled into view; a
// hit that starts beyond the caret's column limit of a long row cannot be, and is passed
// over. False, and no call of the editor, when nothing is found or there are no rows.
bool FindText(const TEditorStringList& Rows, TEditorView& Editor, const std::string& Pattern, int Options);
