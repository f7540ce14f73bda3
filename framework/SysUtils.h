// String, conversion, file-name and file routines of the framework. Every routine that
// walks 8-bit text is code page 932 aware: a double-byte character is never split, a trail
// byte never matches a single-byte character (0x5C is the trail byte of "表"), and a lead
// byte at the very end of a string counts as one byte; nothing past the end is read.
#pragma once

#include "framework/System.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

// Ours takes a std::string; the system's stays reachable as DeleteFileA/DeleteFileW.
#ifdef DeleteFile
#undef DeleteFile
#endif

// Lower/upper case through the system's ANSI conversion (code page 932 aware:
// double-byte characters are left as they are).
std::string AnsiLowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);

// --- Conversions

std::string IntToStr(int Value);
std::string IntToStr(long Value);
std::string IntToStr(long long Value);
std::string IntToStr(unsigned Value);
std::string IntToStr(unsigned long Value);
std::string IntToStr(unsigned long long Value);
// Upper-case hex with at least Digits digits; negative values as their two's complement
// (8 digits for int, 16 for int64_t).
std::string IntToHex(int Value, int Digits);
std::string IntToHex(int64_t Value, int Digits);
// Decimal with optional sign, or hex after "$" or "0x"; leading blanks are skipped,
// anything else (trailing blanks too) makes the text invalid. Hex may use the full
// unsigned range of the type. Invalid text raises EConvertError.
int StrToInt(const std::string& S);
int64_t StrToInt64(const std::string& S);
int StrToIntDef(const std::string& S, int Default);
int64_t StrToInt64Def(const std::string& S, int64_t Default);
bool TryStrToInt(const std::string& S, int& Value);
bool TryStrToInt64(const std::string& S, int64_t& Value);

std::string Format(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* Fmt, va_list Args);

// --- Strings

// Remove bytes <= ' ' at the ends.
std::string Trim(const std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
// ASCII letters only (double-byte characters are left as they are).
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
// Byte-wise comparisons: < 0, 0, > 0. CompareText ignores the case of ASCII letters.
int CompareStr(const std::string& S1, const std::string& S2);
int CompareText(const std::string& S1, const std::string& S2);
bool SameText(const std::string& S1, const std::string& S2);
// Through the system's locale comparison (CompareStringA, user default locale).
int AnsiCompareStr(const std::string& S1, const std::string& S2);
int AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameStr(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);

// 1-based byte index of the first occurrence of Substr that starts on a character
// boundary and ends on one; 0 when there is none (or Substr is empty).
int AnsiPos(const std::string& Substr, const std::string& S);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// Matches start and end on character boundaries; rfIgnoreCase ignores the case of ASCII
// letters (double-byte characters always match exactly).
std::string StringReplace(const std::string& S, const std::string& OldPattern,
                          const std::string& NewPattern, TReplaceFlags Flags);

// Whether B starts a double-byte character of the ANSI code page (932): the one lead-byte
// rule of the whole program, the system's answer asked once per byte value. A lead byte
// takes the byte after it, whatever that is, as the system's ANSI routines do.
bool IsLeadByte(unsigned char B);

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };
// Kind of the byte at 1-based Index, found by walking S from its start. A lead byte
// without a following byte is a single byte. Out-of-range indexes give mbSingleByte.
TMbcsByteType ByteType(const std::string& S, int Index);
// Bytes of the character that starts at 0-based Index of S: 2 for a lead byte followed by
// another byte, else 1. A lead byte at the end of S counts as one byte, and so does an
// Index at or past the end, so a scan `i += CharLengthAt(S, i)` always moves and never
// reads past S. Embedded NUL bytes are ordinary bytes here.
int CharLengthAt(std::string_view S, size_t Index);
// Bytes of the character at Str (0 at the terminating NUL, 1 for a lead byte before it).
int StrCharLength(const char* Str);
// Bytes of the character that starts at 1-based Index of S (1 for a lead byte at the end).
int CharLength(const std::string& S, int Index);
// 1-based index of the last byte of S that is one of Delimiters and not a trail byte;
// 0 when there is none.
int LastDelimiter(const std::string& Delimiters, const std::string& S);
bool IsPathDelimiter(const std::string& S, int Index);

// --- File names ("\" and ":" delimit; a "\" that is a trail byte does not)

std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
// Up to and including the last delimiter.
std::string ExtractFilePath(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);
// From the last '.' of the name part on, "" without one.
std::string ExtractFileExt(const std::string& FileName);
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);

// --- Files

bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
// Creates Dir and every missing parent; true when the directory exists afterwards.
bool ForceDirectories(const std::string& Dir);
bool DeleteFile(const std::string& FileName);
// Last-write time (FILETIME as 64 bits), or -1 when the file cannot be read.
int64_t FileAge(const std::string& FileName);
int64_t FileGetDate(HANDLE Handle);
// The user's temporary folder, with a trailing delimiter. Raises EOSError when the system
// cannot tell it (a TMP longer than a path may be, say).
std::string GetTempDir();
// The full file name of a loaded module (the program's for nullptr).
std::string GetModuleName(HMODULE Module);

// --- Dates, times, currency and number text

// Days since 30 December 1899 in the integral part, the time of day in the fraction. A
// negative value counts back, its fraction still being the time of day (-1.25 is
// 29 December 1899, 06:00).
using TDateTime = double;

// Milliseconds since midnight, and days since 1 January 0001 counted from 1.
struct TTimeStamp
{
    int Time;
    int Date;
};

// Years 1..9999; invalid parts raise EConvertError (the Try forms answer false).
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
// Date and time in one value, the time counted back for dates before 30 December 1899
// (adding EncodeTime to such a date would move it forward instead).
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);
// Any finite value whose day fits a time stamp decodes (EConvertError otherwise); a time
// that rounds to midnight belongs to the next day.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
TTimeStamp DateTimeToTimeStamp(TDateTime Value);
TDateTime TimeStampToDateTime(const TTimeStamp& Value);
double TimeStampToMSecs(const TTimeStamp& Value);
TTimeStamp MSecsToTimeStamp(double MSecs);

// The process's format settings (defaults "yyyy/mm/dd", "hh:nn:ss", '.'); safe to read
// from any thread.
std::string ShortDateFormat();
void SetShortDateFormat(const std::string& Value);
std::string LongTimeFormat();
void SetLongTimeFormat(const std::string& Value);
char DecimalSeparator();
void SetDecimalSeparator(char Value);
// What a "/" of a date format stands for when a date is read; the user locale's until set.
char DateSeparator();
void SetDateSeparator(char Value);
// The user locale's long name of a week day, 1 = Sunday .. 7 = Saturday ("" outside).
std::string LongDayNames(int Day);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);

// Reads a date, a date followed by a time, or a time. The date's numbers come in the order
// of the first year, month and day tokens of Format (a short-date format such as
// "yyyy/mm/dd"; the process's ShortDateFormat for the one-argument forms), separated by
// DateSeparator or by a separator written in Format; a missing year is the current one and
// two-digit years fall in 1950..2049. The time is h:n[:s[.z]]. Nothing of the process's
// settings changes, so other threads formatting dates meanwhile are not affected.
// EConvertError for text that is not such a date.
TDateTime StrToDateTime(const std::string& S);
TDateTime StrToDateTime(const std::string& S, const std::string& Format);
bool TryStrToDateTime(const std::string& S, const std::string& Format, TDateTime& Value);

// Tokens, in either case: d, dd, m, mm, yy, yyyy, h, hh (24 hours), n, nn, s, ss, z, zzz,
// and c (ShortDateFormat, then a blank and LongTimeFormat unless the time is 0; a "c"
// inside those is ignored). An "m" token that follows an "h" token, with no other letter
// between, means minutes ("hh:mm"). Text in single or double quotes and every other
// character, "/" and ":" included, is copied; double-byte characters are never tokens.
std::string FormatDateTime(const std::string& Format, TDateTime Value);
// The default text: format "c".
std::string DateTimeToStr(TDateTime Value);

// A fixed-point amount: the value × 10 000 in 64 bits.
struct Currency
{
    int64_t Value = 0; // units of 1/10 000

    static constexpr double kScale = 10000.0;
    // Rounded to the nearest unit (half away from zero); EConvertError outside the range or
    // for NaN, never a wrapped number.
    static Currency FromDouble(double Value);
    double ToDouble() const { return static_cast<double>(Value) / kScale; }
    bool operator==(const Currency& Other) const { return Value == Other.Value; }
};

// The general form with up to 15 significant digits and DecimalSeparator, trailing zeros
// dropped ("2.5", "0.3" for 0.1 + 0.2); the exponent form ("1.5E20", "1E-5") for values of
// more than 15 integral digits or below 0.0001. "NAN", "INF" and "-INF" for the others.
std::string FloatToStr(double Value);
// Formats by a picture of up to three sections separated by ';' (positive, negative, zero):
// '0' a digit, '#' a digit when there is one, the first '.' the DecimalSeparator, a ','
// before it groups thousands by ',', "E+0"/"E-0" (either case) an exponent of at least as
// many digits as '0's follow, quoted text and other characters copied. An empty picture
// gives FloatToStr's text.
std::string FormatFloat(const std::string& Format, double Value);
// Up to four decimals, trailing zeros dropped, with DecimalSeparator.
std::string CurrToStr(Currency Value);
// Reads a number written with DecimalSeparator and an optional exponent (leading and
// trailing blanks allowed); EConvertError for anything else, a value beyond the double's
// range too.
double StrToFloat(const std::string& S);
bool TryStrToFloat(const std::string& S, double& Value);
// The shortest text with "." that reads back as the same double, whatever the settings
// ("2.5", "1E-7", "-0"): for text that must not depend on the locale, such as SQL.
// EConvertError for NaN and the infinities, which have no such text.
std::string FloatToStrInvariant(double Value);
