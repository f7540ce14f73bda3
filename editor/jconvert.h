// Japanese code detection and conversion between JIS (ISO-2022-JP), EUC-JP and Shift-JIS,
// and the character classes of Shift-JIS text for whole-word searches. Plain byte-string
// routines: no window, no state. No routine reads past the end of its input; an incomplete
// character at the end of a text becomes "?", an incomplete escape sequence is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Results of DetectJCode, and the targets of ConvertJCode (2 to 5).
constexpr int jcNone = 0;          // no counted character of Shift-JIS, EUC-JP or JIS
constexpr int jcBinary = 1;        // a NUL among the examined bytes
constexpr int jcJISRoman = 2;      // JIS returning with ESC ( J at least as often as with ESC ( B
constexpr int jcJIS = 3;           // JIS returning more often with ESC ( B
constexpr int jcEUC = 4;
constexpr int jcSJIS = 5;
constexpr int jcUTF7 = 11;
constexpr int jcEUCOrSJIS = 99;    // valid in both, undecidable

// Detection looks at characters that start within this many bytes; a character that starts
// inside the limit is read whole when the text has its following bytes.
constexpr size_t JCodeDetectLimit = 0x100000;

// Counts of characters in a row valid in each encoding (the number since the last invalid one).
int CountEUCChars(std::string_view Text);
int CountSJISChars(std::string_view Text);
// Roman is set when ESC ( J returned to single-byte text at least as often as ESC ( B.
int CountJISChars(std::string_view Text, bool& Roman);
int CountUTF7Chars(std::string_view Text);

int DetectJCode(std::string_view Text);
// Decides between EUC-JP (4) and Shift-JIS (5) for a text that is valid in both; S is the
// Shift-JIS count. 99 when still undecided, 0 when no byte decides anything.
int TieBreakEUCSJIS(std::string_view Text, int S);

// JIS X 0208 <-> Shift-JIS for one character; the high byte is the first.
unsigned JisToSJisChar(unsigned Jis);
unsigned SJisToJisChar(unsigned SJis);

// The full-width form of the half-width katakana Kana ($A1-$DF) as a Shift-JIS code. A voiced
// ($DE) or semi-voiced ($DF) mark Mark that combines with it is taken in, and Merged tells so.
unsigned HalfKanaToSJis(unsigned char Kana, unsigned char Mark, bool& Merged);

std::string JisToEuc(std::string_view Text);
std::string JisToSJis(std::string_view Text);
std::string EucToSJis(std::string_view Text);
std::string SJisToEuc(std::string_view Text);
// Double-byte sections close with ESC ( J when Roman is set, else with ESC ( B.
std::string EucToJis(std::string_view Text, bool Roman);
std::string SJisToJis(std::string_view Text, bool Roman);

// How many of Text's bytes end with a whole character as the conversions above read JIS and
// EUC-JP: a character or escape that the end of Text cuts is left out (and with JIS the
// escapes after the last character, which add no text).
size_t JisWholeLength(std::string_view Text);
size_t EucWholeLength(std::string_view Text);

// Converts Text to Target (2 or 3: JIS, 4: EUC-JP, 5: Shift-JIS) from the code DetectJCode
// finds; a text that is undecidable, not text, already in the target or UTF-7 comes back as it is.
std::string ConvertJCode(std::string_view Text, int Target);

// The first line break: 0 none, 1 CR LF, 2 CR alone, 3 LF.
int LineBreakKind(std::string_view Text);

// Class '0' to '6' of the Shift-JIS character at the 1-based byte position Pos (a trail
// byte belongs to its character's class); '0' below 1 and beyond the text.
char CharClassAt(std::string_view Text, int Pos);
// Whether the Length bytes at the 1-based Start stand as a whole word in Text.
bool IsWholeWord(std::string_view Text, int Start, int Length);
