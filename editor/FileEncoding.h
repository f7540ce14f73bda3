// The file-encoding routines of the editor's file loading and saving: byte-order marks, the
// guess of a file's encoding, NUL replacement, decoding into UTF-16, and the loader's and
// saver's messages. Streams are memory streams (TUniMemoryStream); codes are the editor's
// character-code numbers.
// The guess is one pass of four candidate scanners that never read past the bytes given.
// Decoding goes in blocks cut on character boundaries (at an escape that sets the state, for
// JIS): JIS and EUC-JP become Shift-JIS a block at a time, whose memory the heap reuses, and
// Shift-JIS is widened through a table of the code page's own answers, asked once.
#pragma once

#include "framework/Classes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The editor's character-code numbers used here.
constexpr int ecSJIS = 0;      // also plain ASCII
constexpr int ecUTF8 = 1;      // with a mark
constexpr int ecUTF16LE = 2;   // with a mark
constexpr int ecUTF16BE = 3;   // with a mark
constexpr int ecJIS = 6;
constexpr int ecJISRoman = 7;
constexpr int ecEUC = 8;
constexpr int ecAuto = 9;
constexpr int ecUTF8N = 10;    // without a mark
constexpr int ecUTF7 = 11;
constexpr int ecUndecidable = 12;

// The code of the mark at the start of Stream (1, 2 or 3), or 0 without one. The position
// does not move.
int DetectBOM(TMemoryStream* Stream);
// At position 0 and for codes 1 to 3: when Stream starts with that code's mark, moves behind
// it and returns its length; otherwise 0.
int SkipBOM(TMemoryStream* Stream, int Code);
// When Length > 0, writes the mark of code 1, 2 or 3 at the start and moves behind it.
void WriteBOM(TMemoryStream* Stream, int Code, int Length);

// The mark's code, or the guess of ScanEncoding over the stream's first bytes (at most
// JCodeDetectLimit) as an editor code. The position is left behind the bytes examined.
int DetectFileCode(TMemoryStream* Stream, bool AllowUtf7);
// The guess for the characters that start within the first JCodeDetectLimit of the Length
// bytes (a character is read whole when Bytes holds the rest of it; one cut by Length counts
// against its encoding): 0 plain ASCII, 2 JIS, 4 EUC-JP, 5 Shift-JIS, 10 UTF-8, 11 UTF-7,
// 99 undecidable. Nothing beyond Length is read.
int ScanEncoding(const char* Bytes, size_t Length, bool AllowUtf7);

// Of Bytes, the first bytes of a file in code Code: how many end with its last whole character
// (never a high surrogate without its partner), so that a cut at any byte loses only the
// character it split and a valid file still decodes. A cut mark counts as no bytes. The codes
// decided only when decoding (12 and above) keep every byte.
size_t WholeCharacterLength(std::string_view Bytes, int Code);

// Replaces the NULs after the mark by spaces: 16-bit ones for codes 2 and 3 (a last odd byte
// is no character and stays), bytes for every other code. The position is kept; returns the
// number replaced.
int ReplaceNuls(TMemoryStream* Stream, int Code);

// The text of Stream in code Code: 1 and 10 UTF-8 and 2 and 3 UTF-16 from the position (the
// caller has skipped a mark), 11 the whole stream as UTF-7, other codes the whole stream
// turned into Shift-JIS (6 and 7 from JIS, 8 from EUC-JP, 0 as it is, others as detected)
// and widened with the ANSI code page. A decoding that fails (invalid UTF-8, memory
// exhausted, a failing conversion) gives an empty text, never part of one.
std::wstring DecodeStream(TMemoryStream* Stream, int Code);
// Called between the blocks that DecodeStream decodes, with the characters decoded so far;
// an exception from it fails the decoding. For tests.
extern std::function<void(size_t Decoded)> DecodeStreamBlockHook;

std::wstring ConversionFailedMessage(const std::wstring& FileName, int Code);
std::wstring PreviewFailedMessage(bool Preview);
std::wstring ReadFailedMessage(const std::wstring& FileName, int Limit);
// With the last system error's text when there is one.
std::wstring WriteFailedMessage(const std::wstring& FileName);

// "CRLF" (1), "CR" (2) or "LF" (3); any other kind becomes 1.
std::string LineBreakName(int& Kind);
// The pen width of the extended editor's marks for a column width.
int MarkPenWidth(int ColumnWidth);
