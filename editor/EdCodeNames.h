// The editor's character-code numbers: from the detector's result, their display names, and
// conversions between code-page-932 and wide strings.
#pragma once

#include <string>

// The editor code of a detector result (DetectJCode's numbers, 99 undecidable).
int DetectedToCode(int Result);
// The long or short name of an editor code; only its low 7 bits count. 9 and 12 have one name.
std::string CodeName(int Code, bool Long);
std::wstring CodeNameW(int Code, bool Long);

// Conversions with code page 932 whatever the process's code page; the whole string, NUL
// bytes included. Empty when the conversion yields nothing.
std::wstring AnsiToWide(const std::string& S);
std::string WideToAnsi(const std::wstring& W);
// Every character in its own code-page-932 form, never a default character or a look-alike:
// false, with Text empty, when a character has none (a lone surrogate included). The forms
// other systems write for 〜 − ‖ — ¢ £ ¬ (U+301C, U+2212, U+2016, U+2014, U+00A2, U+00A3,
// U+00AC) are taken as the characters code page 932 has for them, as iconv's CP932 does.
bool WideToAnsiExact(const std::wstring& W, std::string& Text);
