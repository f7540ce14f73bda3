/*
 * Supplies string, number, path and file helpers for text in the system's ANSI code page, where a
 * character may take two bytes. Searches and case changes start at a character boundary and step
 * by CharLengthAt, which uses the table in IsLeadByte, so a trail byte is not mistaken for a
 * letter or delimiter. Path functions build on LastDelimiter and IsPathDelimiter, integer parsing
 * on ParseInteger, and formatting on FormatV. AnsiPos and LastDelimiter count positions from 1,
 * with 0 for none, while FindFrom and CharLengthAt count from 0.
 */
#include "framework/SysUtils.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

// The system's case mapping applied to single-byte characters only: the system would also
// map full-width letters, which the framework promises to leave as they are.
std::string MapSingleBytes(const std::string& S, bool Upper)
{
    std::string result = S;
    size_t run = 0; // start of the current run of single-byte characters
    // Maps the run that ends before end in place; an empty run, as between two adjacent
    // double-byte characters, is skipped.
    auto flush = [&](size_t end) {
        if (end > run) {
            DWORD len = static_cast<DWORD>(end - run);
            if (Upper)
                CharUpperBuffA(&result[run], len);
            else
                CharLowerBuffA(&result[run], len);
        }
    };
    for (size_t i = 0; i < result.size(); ++i) {
        if (CharLengthAt(result, i) == 2) {
            flush(i);
            // Steps onto the trail byte, and the loop's own increment then leaves it. For 'a',
            // lead, trail, 'b' the run 0..1 is mapped at i = 1, run becomes 3, and the final flush
            // maps 'b'.
            run = ++i + 1;
        }
    }
    flush(result.size());
    return result;
}

} // namespace

std::string AnsiLowerCase(const std::string& S)
{
    return MapSingleBytes(S, false);
}

std::string AnsiUpperCase(const std::string& S)
{
    return MapSingleBytes(S, true);
}

namespace {

char AsciiUpper(char C)
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

char AsciiLower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// Does Pattern match S at the character boundary I, ending on a boundary too?
// With IgnoreCase single-byte characters compare without ASCII case.
bool MatchAt(const std::string& S, size_t I, const std::string& Pattern, bool IgnoreCase)
{
    if (Pattern.size() > S.size() - I)
        return false;
    size_t end = I + Pattern.size();
    size_t p = I;
    while (p < end) {
        size_t len = CharLengthAt(S, p);
        // The walk follows the characters of S, so a pattern ending on a lead byte does not match
        // half of a character.
        if (p + len > end)
            return false; // the match would end inside a double-byte character
        if (len == 1) {
            char a = S[p], b = Pattern[p - I];
            if (IgnoreCase ? AsciiUpper(a) != AsciiUpper(b) : a != b)
                return false;
        } else if (S[p] != Pattern[p - I] || S[p + 1] != Pattern[p - I + 1]) {
            return false;
        }
        p += len;
    }
    return true;
}

// 0-based start of the first match at or after the boundary From, or npos.
size_t FindFrom(const std::string& S, size_t From, const std::string& Pattern, bool IgnoreCase)
{
    // An empty pattern would match everywhere without advancing, and StringReplace would then loop
    // forever.
    if (Pattern.empty())
        return std::string::npos;
    for (size_t i = From; i < S.size(); i += CharLengthAt(S, i))
        if (MatchAt(S, i, Pattern, IgnoreCase))
            return i;
    return std::string::npos;
}

int Compare(const std::string& S1, const std::string& S2, DWORD Flags)
{
    int r = CompareStringA(LOCALE_USER_DEFAULT, Flags, S1.data(), static_cast<int>(S1.size()),
                           S2.data(), static_cast<int>(S2.size()));
    if (r == 0) // the system could not compare: fall back to the bytes
        return Flags & NORM_IGNORECASE ? CompareText(S1, S2) : CompareStr(S1, S2);
    // The system answers 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL (2) gives
    // -1, 0 or 1.
    return r - CSTR_EQUAL;
}

// Parses the integer syntax of StrToInt. HexMax bounds hex magnitudes, whose bits are then
// taken as the signed value; decimal values must lie in Min..Max.
bool ParseInteger(const std::string& S, int64_t Min, int64_t Max, uint64_t HexMax, int64_t& Value)
{
    // Accepts leading spaces, one sign, then $ or 0x for hex. Trailing spaces, and a space after
    // the sign, are refused as non-digits.
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (S[i] == '-' || S[i] == '+'))
        negative = S[i++] == '-';
    bool hex = false;
    if (i < n && S[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses empty text, a lone sign and a hex prefix without digits.
    if (i == n)
        return false;
    uint64_t magnitude = 0;
    // The negative limit is one larger than the positive one. Adding 1 to Min before negating
    // avoids overflow, as -Min does not fit the signed type when Min is INT64_MIN.
    uint64_t limit = hex ? HexMax
                         : negative ? static_cast<uint64_t>(-(Min + 1)) + 1
                                    : static_cast<uint64_t>(Max);
    unsigned base = hex ? 16 : 10;
    for (; i < n; ++i) {
        char c = S[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tests before multiplying, so magnitude cannot overflow. With limit 2147483647 and
        // magnitude 214748364, digit 7 gives a quotient of 214748364 and passes, while digit 8
        // gives 214748363 and fails.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // Negated as unsigned, so the smallest value works too. For the 32-bit type $FFFFFFFF becomes
    // -1, whereas decimal 4294967295 was refused by the limit.
    uint64_t bits = negative ? 0 - magnitude : magnitude;
    // Hex keeps the bits in the width of the type; decimal is in range already.
    Value = HexMax == 0xFFFFFFFFu ? static_cast<int32_t>(static_cast<uint32_t>(bits))
                                  : static_cast<int64_t>(bits);
    return true;
}

[[noreturn]] void ConvertError(const std::string& S)
{
    throw EConvertError(Format("'%s' is not a valid integer value", S.c_str()));
}

} // namespace

// --- Conversions

std::string IntToStr(int Value) { return std::to_string(Value); }
std::string IntToStr(long Value) { return std::to_string(Value); }
std::string IntToStr(long long Value) { return std::to_string(Value); }
std::string IntToStr(unsigned Value) { return std::to_string(Value); }
std::string IntToStr(unsigned long Value) { return std::to_string(Value); }
std::string IntToStr(unsigned long long Value) { return std::to_string(Value); }

// Negative values show their two's complement bits: -1 gives FFFFFFFF however small Digits is.
// Digits is a minimum width, so 255 with 4 gives 00FF; a negative width would mean left alignment
// to printf and is taken as 0.
std::string IntToHex(int Value, int Digits)
{
    return Format("%0*X", Digits < 0 ? 0 : Digits, static_cast<unsigned>(Value));
}

std::string IntToHex(int64_t Value, int Digits)
{
    return Format("%0*llX", Digits < 0 ? 0 : Digits, static_cast<unsigned long long>(Value));
}

// Value is left unchanged when the text does not parse.
bool TryStrToInt(const std::string& S, int& Value)
{
    int64_t v;
    if (!ParseInteger(S, INT32_MIN, INT32_MAX, 0xFFFFFFFFu, v))
        return false;
    Value = static_cast<int>(v);
    return true;
}

bool TryStrToInt64(const std::string& S, int64_t& Value)
{
    return ParseInteger(S, INT64_MIN, INT64_MAX, UINT64_MAX, Value);
}

int StrToInt(const std::string& S)
{
    int v;
    if (!TryStrToInt(S, v))
        ConvertError(S);
    return v;
}

int64_t StrToInt64(const std::string& S)
{
    int64_t v;
    if (!TryStrToInt64(S, v))
        ConvertError(S);
    return v;
}

int StrToIntDef(const std::string& S, int Default)
{
    int v;
    return TryStrToInt(S, v) ? v : Default;
}

int64_t StrToInt64Def(const std::string& S, int64_t Default)
{
    int64_t v;
    return TryStrToInt64(S, v) ? v : Default;
}

std::string FormatV(const char* Fmt, va_list Args)
{
    va_list copy;
    // The first vsnprintf uses up the copy, which keeps Args usable for a second pass when the
    // text is too long.
    va_copy(copy, Args);
    char small[256];
    int len = std::vsnprintf(small, sizeof small, Fmt, copy);
    va_end(copy);
    if (len < 0)
        return std::string();
    // vsnprintf returns the length without the terminator, so up to 255 characters fit here; 256
    // or more are formatted again into a string of the exact size.
    if (static_cast<size_t>(len) < sizeof small)
        return std::string(small, len);
    std::string result(static_cast<size_t>(len) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), Fmt, Args);
    // Drops the extra byte that made room for the terminator.
    result.resize(len);
    return result;
}

std::string Format(const char* Fmt, ...)
{
    va_list args;
    va_start(args, Fmt);
    std::string result = FormatV(Fmt, args);
    va_end(args);
    return result;
}

// --- Strings

std::string Trim(const std::string& S)
{
    return TrimLeft(TrimRight(S));
}

std::string TrimLeft(const std::string& S)
{
    size_t i = 0;
    while (i < S.size() && static_cast<unsigned char>(S[i]) <= ' ')
        ++i;
    return S.substr(i);
}

std::string TrimRight(const std::string& S)
{
    // Safe on code page 932: no trail byte is <= ' '.
    size_t n = S.size();
    while (n > 0 && static_cast<unsigned char>(S[n - 1]) <= ' ')
        --n;
    return S.substr(0, n);
}

// Trail bytes run from 0x40 to 0xFC, so the letters among them must be skipped.
std::string UpperCase(const std::string& S)
{
    std::string result = S;
    for (size_t i = 0; i < result.size(); i += CharLengthAt(result, i))
        result[i] = AsciiUpper(result[i]);
    return result;
}

// Steps over whole characters like UpperCase, so trail bytes in the range of A to Z stay as they
// are.
std::string LowerCase(const std::string& S)
{
    std::string result = S;
    for (size_t i = 0; i < result.size(); i += CharLengthAt(result, i))
        result[i] = AsciiLower(result[i]);
    return result;
}

int CompareStr(const std::string& S1, const std::string& S2)
{
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII. On the first difference
        // the result is the byte difference, so callers may rely on its sign only.
        int d = static_cast<unsigned char>(S1[i]) - static_cast<unsigned char>(S2[i]);
        if (d != 0)
            return d;
    }
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

int CompareText(const std::string& S1, const std::string& S2)
{
    // Folding to upper case affects the order as well as equality: '_' (0x5F) sorts after 'a',
    // which becomes 0x41, though it comes before it in CompareStr.
    return CompareStr(UpperCase(S1), UpperCase(S2));
}

bool SameText(const std::string& S1, const std::string& S2)
{
    return CompareText(S1, S2) == 0;
}

int AnsiCompareStr(const std::string& S1, const std::string& S2)
{
    return Compare(S1, S2, 0);
}

int AnsiCompareText(const std::string& S1, const std::string& S2)
{
    return Compare(S1, S2, NORM_IGNORECASE);
}

bool AnsiSameStr(const std::string& S1, const std::string& S2)
{
    return AnsiCompareStr(S1, S2) == 0;
}

bool AnsiSameText(const std::string& S1, const std::string& S2)
{
    return AnsiCompareText(S1, S2) == 0;
}

int AnsiPos(const std::string& Substr, const std::string& S)
{
    size_t pos = FindFrom(S, 0, Substr, false);
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string StringReplace(const std::string& S, const std::string& OldPattern,
                          const std::string& NewPattern, TReplaceFlags Flags)
{
    bool ignoreCase = (Flags & rfIgnoreCase) != 0;
    std::string result;
    size_t from = 0;
    for (;;) {
        // The search resumes behind the replaced text in S, so inserted text is not searched
        // again: replacing "a" by "aa" in "aba" gives "aabaa".
        size_t pos = FindFrom(S, from, OldPattern, ignoreCase);
        if (pos == std::string::npos)
            break;
        result.append(S, from, pos - from);
        result += NewPattern;
        from = pos + OldPattern.size();
        if (!(Flags & rfReplaceAll))
            break;
    }
    // Adds what follows the last match, or the whole of S when nothing matched.
    result.append(S, from, std::string::npos);
    return result;
}

TMbcsByteType ByteType(const std::string& S, int Index)
{
    if (Index < 1 || static_cast<size_t>(Index) > S.size())
        return mbSingleByte;
    // A byte alone does not tell whether it is a trail byte, since trail values overlap letters
    // and lead bytes. The walk therefore starts at the beginning, and the cost grows with Index.
    size_t target = Index - 1;
    size_t i = 0;
    while (i < target) {
        size_t len = CharLengthAt(S, i);
        if (len == 2 && i + 1 == target)
            return mbTrailByte;
        i += len;
    }
    return CharLengthAt(S, i) == 2 ? mbLeadByte : mbSingleByte;
}

bool IsLeadByte(unsigned char B)
{
    // Asked once: text walks call this for every byte.
    static const struct LeadBytes
    {
        bool Lead[256];
        LeadBytes()
        {
            for (int b = 0; b < 256; ++b)
                Lead[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != 0;
        }
    } table;
    // The table is filled on the first call from the system's ANSI code page and is not refreshed
    // afterwards.
    return table.Lead[B];
}

int CharLengthAt(std::string_view S, size_t Index)
{
    bool pair = Index < S.size() && S.size() - Index > 1; // written so Index + 1 cannot wrap
    // A lead byte at the very end has no partner and counts as one byte, so walks do not step past
    // the end.
    return pair && IsLeadByte(static_cast<unsigned char>(S[Index])) ? 2 : 1;
}

int StrCharLength(const char* Str)
{
    if (!Str || !*Str)
        return 0;
    // A lead byte directly before the terminator counts as one, so a caller stepping by the result
    // does not jump over the terminator.
    return IsLeadByte(static_cast<unsigned char>(*Str)) && Str[1] ? 2 : 1;
}

int CharLength(const std::string& S, int Index)
{
    if (Index < 1 || static_cast<size_t>(Index) > S.size())
        return 0;
    return CharLengthAt(S, static_cast<size_t>(Index) - 1);
}

int LastDelimiter(const std::string& Delimiters, const std::string& S)
{
    int result = 0;
    // On code page 932 a trail byte can be 0x5C, the code of the backslash; only single-byte
    // characters are compared, so such a character does not split a path.
    for (size_t i = 0; i < S.size(); i += CharLengthAt(S, i))
        if (CharLengthAt(S, i) == 1 && Delimiters.find(S[i]) != std::string::npos)
            result = static_cast<int>(i) + 1;
    return result;
}

bool IsPathDelimiter(const std::string& S, int Index)
{
    // The cheap byte test comes first, so the walk in ByteType is needed only when there is a
    // backslash at Index.
    return Index >= 1 && static_cast<size_t>(Index) <= S.size() && S[Index - 1] == '\\' &&
           ByteType(S, Index) == mbSingleByte;
}

// --- File names

std::string IncludeTrailingPathDelimiter(const std::string& S)
{
    return IsPathDelimiter(S, static_cast<int>(S.size())) ? S : S + '\\';
}

std::string ExcludeTrailingPathDelimiter(const std::string& S)
{
    return IsPathDelimiter(S, static_cast<int>(S.size())) ? S.substr(0, S.size() - 1) : S;
}

std::string ExtractFilePath(const std::string& FileName)
{
    // The 1-based position of the last delimiter is also the length up to and including it:
    // "C:\a\b.txt" gives 5, so the path is "C:\a\". Without a delimiter the result is empty.
    return FileName.substr(0, LastDelimiter("\\:", FileName));
}

std::string ExtractFileName(const std::string& FileName)
{
    return FileName.substr(LastDelimiter("\\:", FileName));
}

std::string ExtractFileExt(const std::string& FileName)
{
    // Path delimiters are searched along with the dot, so a dot in a folder name is not taken for
    // an extension: for "a.b\c" the last hit is the backslash and the result is empty.
    int i = LastDelimiter(".\\:", FileName);
    return i > 0 && FileName[i - 1] == '.' ? FileName.substr(i - 1) : std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension)
{
    int i = LastDelimiter(".\\:", FileName);
    if (i == 0 || FileName[i - 1] != '.')
        i = static_cast<int>(FileName.size()) + 1;
    return FileName.substr(0, i - 1) + Extension;
}

// --- Files

bool FileExists(const std::string& FileName)
{
    DWORD attrs = GetFileAttributesA(FileName.c_str());
    // A missing file and one whose attributes cannot be read both count as not existing.
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Directory)
{
    DWORD attrs = GetFileAttributesA(Directory.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& Dir)
{
    if (Dir.empty())
        return false;
    if (DirectoryExists(Dir))
        return true;
    std::string dir = ExcludeTrailingPathDelimiter(Dir);
    if (dir.empty())
        return false;
    std::string parent = ExtractFilePath(dir);
    // Creates the parents first, one level per call. The size comparison stops the recursion where
    // nothing shorter is left: for "C:" the parent is "C:" again.
    if (!parent.empty() && parent.size() < dir.size() && !ForceDirectories(parent))
        return false;
    // Someone else may have created it meanwhile: what counts is that it exists.
    return CreateDirectoryA(dir.c_str(), nullptr) || DirectoryExists(dir);
}

bool DeleteFile(const std::string& FileName)
{
    return DeleteFileA(FileName.c_str()) != 0;
}

namespace {

int64_t FileTimeValue(const FILETIME& Time)
{
    // Joins the two halves into one count of 100-nanosecond intervals since 1601 in UTC, the scale
    // of FILETIME, so later times compare greater.
    return static_cast<int64_t>((static_cast<uint64_t>(Time.dwHighDateTime) << 32) |
                                Time.dwLowDateTime);
}

} // namespace

int64_t FileAge(const std::string& FileName)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Folders give -1 as well, the same answer as a file that cannot be found.
    if (!GetFileAttributesExA(FileName.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return FileTimeValue(data.ftLastWriteTime);
}

int64_t FileGetDate(HANDLE Handle)
{
    FILETIME written;
    if (!GetFileTime(Handle, nullptr, nullptr, &written))
        return -1;
    return FileTimeValue(written);
}

std::string GetTempDir()
{
    // The path may be longer than MAX_PATH: ask again with the size returned.
    std::string buffer(MAX_PATH + 1, '\0');
    for (;;) {
        DWORD len = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
        // An empty folder would put files in the root of the current drive.
        if (len == 0)
            throw EOSError("Cannot find the temporary folder. " + SysErrorMessage(GetLastError()));
        // On success the length excludes the terminator and is below the buffer size; otherwise it
        // is the size needed, and the loop asks again with a larger buffer.
        if (len < buffer.size())
            return IncludeTrailingPathDelimiter(buffer.substr(0, len));
        buffer.assign(len + 1, '\0');
    }
}

std::string GetModuleName(HMODULE Module)
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD len = GetModuleFileNameA(Module, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call is repeated. A failure returns 0 and so ends here with an empty string.
        if (len < path.size()) {
            path.resize(len);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
