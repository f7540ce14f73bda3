// UTF-7 (RFC 2152) and UTF-8 conversion and the wide command line.
#pragma once

#include <string>

// Results of the block routines.
constexpr int utf7Ok = 0;
constexpr int utf7Invalid = 1;   // invalid input met; decoding went on
constexpr int utf7TargetFull = 2; // the target ran out; stopped

// Encodes [Source, SourceEnd) into [Target, TargetEnd). Optional writes the optional direct
// characters as themselves; Verbose closes every base64 run with "-". Source and Target are
// moved to where the routine stopped.
int EncodeUtf7Block(const wchar_t*& Source, const wchar_t* SourceEnd, char*& Target,
                    char* TargetEnd, bool Optional, bool Verbose);
// Decodes [Source, SourceEnd) into [Target, TargetEnd).
int DecodeUtf7Block(const char*& Source, const char* SourceEnd, wchar_t*& Target,
                    wchar_t* TargetEnd);

// Raises EUniInternalError "Buffer overflow" when the output does not fit.
std::string WideToUtf7(const std::wstring& W);
// Raises EUniGeneralError "Invalid UTF7" for malformed input.
std::wstring Utf7ToWide(const std::string& S);

std::wstring WideUtf8Decode(const std::string& S);

// Reads one parameter of a command line starting at P; returns the position after it.
// Blanks (characters 1-32) and empty quote pairs before it are skipped; within it quoted
// parts may hold blanks and the quotes are dropped.
const wchar_t* ParseWideParam(const wchar_t* P, std::wstring& Param);
// Parameter Index of CommandLine, the program name counting as 0; empty when there are
// fewer.
std::wstring WideParamOfCommandLine(const std::wstring& CommandLine, int Index);
// Parameter Index of the process command line; 0 gives the program's full file name.
std::wstring WideParamStr(int Index);
