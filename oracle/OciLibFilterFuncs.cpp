// The function table of client-side expressions. Text functions count positions and lengths
// in bytes, as LENGTH does, but never cut or match inside a double-byte character.
#include "oracle/OciLibFilter.h"

#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibSequence.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// --- Arguments and results

int ArgCount(const Variant& Args)
{
    return Args.ArrayCount();
}

// Index counts from 0. Functions read an optional argument only after checking ArgCount.
const Variant& Arg(const Variant& Args, int Index)
{
    return Args.ArrayElement(Index);
}

// True when any of the first Count arguments is null (then Result is Null).
bool AnyNull(const Variant& Args, int Count, Variant& Result)
{
    // ExprIsNull also takes empty text for null, so UPPER('') is Null. Result is set here and the
    // caller just returns; on False it is untouched. The second bound lets Count exceed the number
    // of arguments passed.
    for (int i = 0; i < Count && i < ArgCount(Args); ++i)
        if (ExprIsNull(Arg(Args, i))) {
            Result = Variant::Null();
            return true;
        }
    return false;
}

// Keeps text results in line with ExprIsNull: a function that ends with nothing, such as TRIM of
// blanks, answers Null and not an empty text.
void SetText(Variant& Result, const std::string& S)
{
    Result = S.empty() ? Variant::Null() : Variant(S);
}

// A whole number as Integer while it fits 32 bits, Int64 while it fits 64, else a double:
// never wrapped.
Variant WholeResult(double D)
{
    // Tested before the ranges, because NaN and the infinities fail both of them and would
    // otherwise be returned as a double.
    if (!std::isfinite(D))
        throw EVariantError("無効な浮動小数点演算です");
    if (D >= std::numeric_limits<int>::min() && D <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(D));
    // The upper bound is exclusive because 2^63 itself does not fit Int64; the lower bound, -2^63,
    // does. Casting a double outside this range would be undefined. 3000000000 is too big for
    // Integer and becomes an Int64 here.
    if (D >= -9223372036854775808.0 && D < 9223372036854775808.0)
        return Variant(static_cast<int64_t>(D));
    return Variant(D);
}

// For functions whose result stays a double even when it is whole. The test turns results such as
// LN(0) or SQRT(-1) into an exception instead of storing an infinity or NaN.
Variant RealResult(double D)
{
    if (!std::isfinite(D))
        throw EVariantError("無効な浮動小数点演算です");
    return Variant(D);
}

// --- Characters of code page 932

// The characters of S, each whole.
std::vector<std::string> Chars(const std::string& S)
{
    std::vector<std::string> chars;
    // Progress depends on CharLengthAt returning at least 1 for each position.
    for (size_t i = 0; i < S.size();) {
        size_t len = static_cast<size_t>(CharLengthAt(S, i));
        chars.push_back(S.substr(i, len));
        i += len;
    }
    return chars;
}

// The first character start at or after byte I.
size_t AlignUp(const std::string& S, size_t I)
{
    size_t i = 0;
    while (i < I && i < S.size())
        i += static_cast<size_t>(CharLengthAt(S, i));
    return i;
}

// The last character start at or before byte I (I itself when it is one or the end).
size_t AlignDown(const std::string& S, size_t I)
{
    size_t i = 0;
    while (i < S.size()) {
        size_t next = i + static_cast<size_t>(CharLengthAt(S, i));
        if (next > I)
            break;
        i = next;
    }
    return std::min(i, I);
}

// Which bytes of a text begin a character (its end counts as one), found in one pass: a
// search asks it for every candidate instead of walking from the first byte again.
class TCharStarts
{
public:
    // The extra element stands for the position just behind the text, so a match that reaches the
    // end also ends on a boundary.
    explicit TCharStarts(const std::string& S) : FStarts(S.size() + 1, false)
    {
        for (size_t i = 0; i < S.size(); i += static_cast<size_t>(CharLengthAt(S, i)))
            FStarts[i] = true;
        FStarts[S.size()] = true;
    }
    // A position past the end answers false instead of reading outside the vector.
    bool operator()(size_t I) const { return I < FStarts.size() && FStarts[I]; }

private:
    std::vector<bool> FStarts;
};

// The first occurrence of Sub at a character start at or after From that ends on a
// character boundary; npos when none.
size_t FindChars(const std::string& S, const TCharStarts& Starts, const std::string& Sub,
                 size_t From)
{
    // std::string::find would report an empty Sub at every position, and callers that move on by
    // Sub.size() would never advance.
    if (Sub.empty())
        return std::string::npos;
    // A rejected candidate moves the search by one byte only, since the real occurrence may
    // overlap it.
    for (size_t at = S.find(Sub, From); at != std::string::npos; at = S.find(Sub, at + 1))
        if (Starts(at) && Starts(at + Sub.size()))
            return at;
    return std::string::npos;
}

// --- Text

void FnUpper(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        SetText(R, AnsiUpperCase(Arg(A, 0).AsString()));
}

void FnLower(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        SetText(R, AnsiLowerCase(Arg(A, 0).AsString()));
}

void FnSubstr(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, ArgCount(A), R))
        return;
    const std::string s = Arg(A, 0).AsString();
    const int64_t size = static_cast<int64_t>(s.size());
    // Fractions are dropped and a negative position counts from the end: for 'ABCDE', -2 becomes 4
    // and yields 'DE'.
    int64_t from = static_cast<int64_t>(std::trunc(Arg(A, 1).AsDouble()));
    if (from < 0)
        from += size + 1;
    if (from == 0)
        from = 1;
    // Without a third argument the length is the whole text; the minimum taken below limits it to
    // what remains.
    int64_t len = size;
    if (ArgCount(A) > 2) {
        double l = std::trunc(Arg(A, 2).AsDouble());
        if (l < 1) {
            R = Variant::Null();
            return;
        }
        // The cap keeps the cast and the later from - 1 + len inside Int64, however large the
        // argument is.
        len = static_cast<int64_t>(std::min(l, 1e18));
    }
    if (from < 1 || from > size) {
        R = Variant::Null();
        return;
    }
    // A start inside a character moves to the next one; an end inside one leaves it out.
    size_t start = AlignUp(s, static_cast<size_t>(from - 1));
    // end is exclusive: SUBSTR('ABCDE', 2, 3) takes bytes 1 up to 4, 'BCD'. When only half of a
    // double-byte character is asked for, the alignment leaves end no greater than start, and the
    // result is Null.
    size_t end = AlignDown(s, static_cast<size_t>(std::min(size, from - 1 + len)));
    SetText(R, end > start ? s.substr(start, end - start) : std::string());
}

enum TTrimSide { tsBoth, tsLeft, tsRight };

// The second argument is a set of characters and not a text to match: TRIM('xyAyx', 'xy') gives
// 'A'. Text and set are both split into whole characters, so a byte of the set never matches half
// a character.
void Trim(const Variant& A, Variant& R, TTrimSide Side)
{
    if (AnyNull(A, ArgCount(A), R))
        return;
    std::vector<std::string> chars = Chars(Arg(A, 0).AsString());
    std::vector<std::string> set = Chars(ArgCount(A) > 1 ? Arg(A, 1).AsString() : " ");
    auto inSet = [&](const std::string& C) { return std::find(set.begin(), set.end(), C) != set.end(); };
    // first and last enclose what remains. Both loops stop when they meet, so a text made up only
    // of trimmed characters ends empty and SetText turns it into Null.
    size_t first = 0, last = chars.size();
    if (Side != tsRight)
        while (first < last && inSet(chars[first]))
            ++first;
    if (Side != tsLeft)
        while (last > first && inSet(chars[last - 1]))
            --last;
    std::string out;
    for (size_t i = first; i < last; ++i)
        out += chars[i];
    SetText(R, out);
}

void FnTrim(const Variant& A, TOCIExpression&, Variant& R) { Trim(A, R, tsBoth); }
void FnTrimLeft(const Variant& A, TOCIExpression&, Variant& R) { Trim(A, R, tsLeft); }
void FnTrimRight(const Variant& A, TOCIExpression&, Variant& R) { Trim(A, R, tsRight); }

// Yields exactly one byte, so one call cannot produce a double-byte character.
void FnChr(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = Variant(std::string(1, static_cast<char>(Arg(A, 0).AsInteger())));
}

// The cast through unsigned char gives bytes above 127 as 128 to 255 and not as negative numbers.
// For a double-byte character this is its lead byte. AnyNull has already excluded the empty text,
// so byte 0 exists.
void FnAscii(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = Variant(static_cast<int>(static_cast<unsigned char>(Arg(A, 0).AsString()[0])));
}

void FnLength(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = WholeResult(static_cast<double>(Arg(A, 0).AsString().size()));
}

// A null operand drops out and the other is returned with its own type; the result is null only
// when both are. That is why AnyNull is not used.
void FnConcat(const Variant& A, TOCIExpression&, Variant& R)
{
    const Variant& a = Arg(A, 0);
    const Variant& b = Arg(A, 1);
    if (ExprIsNull(a))
        R = b;
    else if (ExprIsNull(b))
        R = a;
    else
        R = Variant::Add(a, b);
}

void FnInitCap(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    std::string s = Arg(A, 0).AsString();
    auto letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); };
    // Tells whether the previous character was an ASCII letter. Anything else, a digit or a
    // double-byte character included, starts a new word: 'a1b' becomes 'A1B'.
    bool afterLetter = false;
    for (size_t i = 0; i < s.size();) {
        int len = CharLengthAt(s, i);
        if (len == 1 && letter(s[i])) {
            // letter() has already limited the byte to A-Z and a-z, so being at least 'a' means
            // lower case.
            if (!afterLetter && s[i] >= 'a')
                s[i] = static_cast<char>(s[i] - 'a' + 'A');
            afterLetter = true;
        } else {
            afterLetter = false;
        }
        i += static_cast<size_t>(len);
    }
    SetText(R, s);
}

// The pad repeated to Width bytes; a character cut by the width becomes a blank.
std::string PadFill(const std::string& Pad, size_t Width)
{
    std::string fill;
    // Needs a Pad that is not empty, or the loop would not end; the caller has already answered
    // Null for an empty one.
    while (fill.size() < Width)
        fill += Pad;
    // The fill may overshoot and is cut at a character boundary. A double-byte pad at width 3
    // grows to 4 bytes, is cut to 2 and gets one blank.
    size_t end = AlignDown(fill, Width);
    fill.resize(end);
    fill.append(Width - end, ' ');
    return fill;
}

void Pad(const Variant& A, Variant& R, bool Left)
{
    if (AnyNull(A, ArgCount(A), R))
        return;
    const std::string s = Arg(A, 0).AsString();
    const std::string pad = ArgCount(A) > 2 ? Arg(A, 2).AsString() : " ";
    double n = std::trunc(Arg(A, 1).AsDouble());
    // A width that is negative or not above the text's length ends here with the text unchanged.
    // Past this point n exceeds the size, so the unsigned subtraction below cannot wrap.
    if (n <= static_cast<double>(s.size())) {
        SetText(R, s);
        return;
    }
    // Limits the result to 100,000,000 bytes before any memory is filled.
    if (n > 1e8)
        throw EVariantError("LPAD/RPAD の長さが大きすぎます");
    std::string fill = PadFill(pad, static_cast<size_t>(n) - s.size());
    SetText(R, Left ? fill + s : s + fill);
}

void FnLPad(const Variant& A, TOCIExpression&, Variant& R) { Pad(A, R, true); }
void FnRPad(const Variant& A, TOCIExpression&, Variant& R) { Pad(A, R, false); }

// One pass from left to right: the search goes on after each inserted text, so a
// replacement containing the searched text ends, and answers as the server does.
void FnReplace(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    const std::string s = Arg(A, 0).AsString();
    // Nothing to search for: the first argument is returned as it is, with its type. A null
    // replacement, by contrast, deletes each occurrence.
    if (ExprIsNull(Arg(A, 1))) {
        R = Arg(A, 0);
        return;
    }
    const std::string from = Arg(A, 1).AsString();
    const std::string to =
        ArgCount(A) > 2 && !ExprIsNull(Arg(A, 2)) ? Arg(A, 2).AsString() : std::string();
    const TCharStarts starts(s);
    std::string out;
    size_t i = 0;
    for (;;) {
        // The search runs over s and never over out, so REPLACE('AAA', 'A', 'AA') makes three
        // replacements and stops with 'AAAAAA'.
        size_t at = FindChars(s, starts, from, i);
        if (at == std::string::npos)
            break;
        out.append(s, i, at - i);
        out += to;
        i = at + from.size();
    }
    out.append(s, i, std::string::npos);
    SetText(R, out);
}

void FnTranslate(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 3, R))
        return;
    // The two lists are matched by character position, so a double-byte character may be exchanged
    // for a single-byte one and vice versa.
    std::vector<std::string> from = Chars(Arg(A, 1).AsString());
    std::vector<std::string> to = Chars(Arg(A, 2).AsString());
    std::string out;
    for (const std::string& c : Chars(Arg(A, 0).AsString())) {
        // A character beyond the end of the second list is deleted: TRANSLATE('ABC', 'AB', 'X')
        // gives 'XC'. If a character is listed twice, its first position counts.
        auto it = std::find(from.begin(), from.end(), c);
        if (it == from.end())
            out += c;
        else if (static_cast<size_t>(it - from.begin()) < to.size())
            out += to[static_cast<size_t>(it - from.begin())];
    }
    SetText(R, out);
}

void FnSoundex(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    // The :: selects the library's Trim; the plain name would mean the three-argument helper
    // above.
    const std::string s = AnsiUpperCase(::Trim(Arg(A, 0).AsString()));
    if (s.empty()) {
        R = Variant::Null();
        return;
    }
    //                          ABCDEFGHIJKLMNOPQRSTUVWXYZ
    static const char kCodes[] = "01230120022455012623010202";
    std::string code;
    char previous = 0;
    for (size_t i = 0; i < s.size() && code.size() < 4; i += static_cast<size_t>(CharLengthAt(s, i))) {
        char c = s[i];
        // Double-byte characters and non-letters are passed over without changing previous, so
        // equal digits on both sides of them still merge.
        if (CharLengthAt(s, i) != 1 || c < 'A' || c > 'Z')
            continue;
        char digit = kCodes[c - 'A'];
        // The first letter is kept itself, and its digit goes to previous, so a second letter with
        // the same digit is dropped. ROBERT gives R, 1, 6, 3: 'R163'.
        if (code.empty())
            code += c;
        else if (digit != '0' && digit != previous)
            code += digit;
        // Also set for digit 0, so a vowel between two letters of the same digit lets the second
        // one count again.
        previous = digit;
    }
    // Short codes are filled with zeros: 'LEE' gives 'L000'.
    code.resize(4, '0');
    R = Variant(code);
}

void FnInstr(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, ArgCount(A), R))
        return;
    const std::string s = Arg(A, 0).AsString();
    const std::string sub = Arg(A, 1).AsString();
    // Start and occurrence both default to 1. An occurrence below 1 gives Null, whereas text that
    // is not found gives 0.
    const double start = ArgCount(A) > 2 ? std::trunc(Arg(A, 2).AsDouble()) : 1;
    const double nth = ArgCount(A) > 3 ? std::trunc(Arg(A, 3).AsDouble()) : 1;
    if (nth < 1) {
        R = Variant::Null();
        return;
    }
    const double size = static_cast<double>(s.size());
    // Set before the searches, so each plain return below means not found.
    R = Variant(0);
    // A start outside the text finds nothing.
    if (start == 0 || start > size || start < -size)
        return;
    const TCharStarts starts(s);
    double count = 0;
    if (start > 0) {
        size_t from = static_cast<size_t>(start - 1);
        for (;;) {
            size_t at = FindChars(s, starts, sub, from);
            if (at == std::string::npos)
                return;
            if (++count == nth) {
                R = WholeResult(static_cast<double>(at + 1));
                return;
            }
            // Goes on behind the occurrence, so matches do not overlap: INSTR('AAAA', 'AA', 1, 2)
            // is 3.
            from = at + sub.size();
        }
    }
    // Backwards: occurrences beginning at or before position length + start + 1.
    if (sub.size() > s.size())
        return;
    // The last byte at which an occurrence may begin, limited so that the comparison fits inside
    // the text. For INSTR('ABCAB', 'AB', -1) it is min(4, 3) = 3, which matches and returns
    // position 4. The size test above keeps the unsigned difference from wrapping.
    int64_t last = std::min(static_cast<int64_t>(size + start), static_cast<int64_t>(s.size() - sub.size()));
    for (int64_t i = last; i >= 0; --i) {
        size_t at = static_cast<size_t>(i);
        if (!starts(at) || s.compare(at, sub.size(), sub) != 0 || !starts(at + sub.size()))
            continue;
        if (++count == nth) {
            R = WholeResult(static_cast<double>(at + 1));
            return;
        }
        // Together with the loop's --i this moves back by the full length of Sub, so backward
        // matches do not overlap either.
        i = i - static_cast<int64_t>(sub.size()) + 1;
    }
}

// --- Dates

TDateTime DateArg(const Variant& A, int Index)
{
    const Variant& v = Arg(A, Index);
    if (v.VarType() == varString)
        return StrToDateTime(v.AsString());
    return v.AsDate();
}

// Month must be 1 to 12. Century years are leap only when divisible by 400: February has 29 days
// in 2000 and 28 in 1900.
int DaysIn(int Year, int Month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && leap ? 29 : kDays[Month - 1];
}

// The date of Year/Month/Day with the time of day of Time.
TDateTime WithTime(int Year, int Month, int Day, TDateTime Time)
{
    TDateTime date = EncodeDate(Year, Month, Day);
    double time = std::fabs(Time - std::trunc(Time));
    // In a TDateTime before day 0 the fraction still counts forward in the day but is written away
    // from zero. Day -2 with time 0.25 is therefore -2.25; adding would give -1.75, a different
    // day.
    return date < 0 ? date - time : date + time;
}

void DatePart(const Variant& A, Variant& R, int Part)
{
    if (AnyNull(A, 1, R))
        return;
    TDateTime d = DateArg(A, 0);
    int y, m, day, h, n, s, ms;
    DecodeDate(d, y, m, day);
    DecodeTime(d, h, n, s, ms);
    // Part indexes this array, so its order must agree with the numbers passed by FnYear to
    // FnSecond. The Smallint result matches the type these functions have in the table.
    const int parts[] = {y, m, day, h, n, s};
    R = Variant::FromSmallint(static_cast<int16_t>(parts[Part]));
}

void FnYear(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 0); }
void FnMonth(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 1); }
void FnDay(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 2); }
void FnHour(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 3); }
void FnMinute(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 4); }
void FnSecond(const Variant& A, TOCIExpression&, Variant& R) { DatePart(A, R, 5); }

void FnNow(const Variant&, TOCIExpression&, Variant& R)
{
    R = Variant::FromDate(ExprNow());
}

// Truncating toward zero removes the time of day from dates before day 0 as well, where rounding
// down would change the day.
void FnDate(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = Variant::FromDate(std::trunc(DateArg(A, 0)));
}

void FnTime(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    TDateTime d = DateArg(A, 0);
    // fabs keeps the time positive for dates before day 0. The result is a time on day 0.
    R = Variant::FromDate(std::fabs(d - std::trunc(d)));
}

// A day that the target month lacks becomes its last day (31 January + 1 month is the last
// day of February).
void FnAddMonths(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 2, R))
        return;
    int y, m, d;
    DecodeDate(DateArg(A, 0), y, m, d);
    double n = std::trunc(Arg(A, 1).AsDouble());
    // The limit of 10000 years keeps the cast in range, whatever number is passed, before the
    // exact year check below.
    if (std::fabs(n) > 120000)
        throw EConvertError("ADD_MONTHS の月数が範囲外です");
    // Counts months from year 0 with January as 0. 31 January 2023 plus 1 is 2023 * 12 + 0 + 1 =
    // 24277, which splits into year 2023 and month 2; the day is then lowered from 31 to 28.
    int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + static_cast<int64_t>(n);
    // Integer division rounds toward zero, so negative counts are shifted by 11 to round down. -1
    // gives year -1 and month 12, which keeps the month within 1 to 12 until the range check
    // rejects the year.
    int year = static_cast<int>(months >= 0 ? months / 12 : (months - 11) / 12);
    int month = static_cast<int>(months - static_cast<int64_t>(year) * 12) + 1;
    if (year < 1 || year > 9999)
        throw EConvertError("ADD_MONTHS の結果が日付の範囲外です");
    R = Variant::FromDate(EncodeDate(year, month, std::min(d, DaysIn(year, month))));
}

void FnMonthsBetween(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 2, R))
        return;
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(DateArg(A, 0), y1, m1, d1);
    DecodeDate(DateArg(A, 1), y2, m2, d2);
    // Treats each month as 31 days and a year as 372, so equal days of the month give a whole
    // number: 15 March less 15 January is 2, and 15 March less 1 March is 14/31. The time of day
    // plays no part.
    R = Variant(((y1 * 372.0 + m1 * 31 + d1) - (y2 * 372.0 + m2 * 31 + d2)) / 31);
}

// Only the day is replaced; WithTime carries the time of day over from the argument.
void FnLastDay(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    TDateTime d = DateArg(A, 0);
    int y, m, day;
    DecodeDate(d, y, m, day);
    R = Variant::FromDate(WithTime(y, m, DaysIn(y, m), d));
}

void FnFirstDay(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    TDateTime d = DateArg(A, 0);
    int y, m, day;
    DecodeDate(d, y, m, day);
    R = Variant::FromDate(WithTime(y, m, 1, d));
}

void FnNextDay(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 2, R))
        return;
    TDateTime d = DateArg(A, 0);
    const std::string name = Arg(A, 1).AsString();
    // Starting at 1 means a date already on the named weekday moves on a full week. Seven steps
    // cover each weekday once, and a prefix that fits several names takes the nearest day.
    for (int k = 1; k <= 7; ++k) {
        std::string day = LongDayNames(DayOfWeek(d + k));
        // A prefix ending inside a character of the day name is no match.
        if (day.size() >= name.size() && TCharStarts(day)(name.size()) &&
            AnsiSameText(day.substr(0, name.size()), name)) {
            R = Variant::FromDate(d + k);
            return;
        }
    }
    // The text begins no weekday name.
    R = Variant::Null();
}

void FnToChar(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    const Variant& v = Arg(A, 0);
    // A null format counts as none, which is why AnyNull looks only at the value.
    const bool hasFormat = ArgCount(A) > 1 && !ExprIsNull(Arg(A, 1));
    std::string text;
    if (!hasFormat)
        text = v.AsString();
    else if (v.VarType() == varDate)
        text = FormatDateTime(Arg(A, 1).AsString(), v.AsDate());
    else if (v.VarType() == varString || v.VarType() == varBoolean)
        text = v.AsString();
    else
        text = FormatFloat(Arg(A, 1).AsString(), v.AsDouble());
    SetText(R, text);
}

// The format goes to the conversion as an argument: the process's settings stay untouched,
// so other threads formatting dates meanwhile are not affected.
void FnToDate(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    const Variant& v = Arg(A, 0);
    // A value that is not text needs no parsing, so the format is ignored.
    if (v.VarType() != varString) {
        R = Variant::FromDate(v.AsDate());
        return;
    }
    // Without a format, or with a null one, the text is read by the short date format in force at
    // the time of the call.
    const std::string format =
        ArgCount(A) > 1 && !ExprIsNull(Arg(A, 1)) ? Arg(A, 1).AsString() : ShortDateFormat();
    R = Variant::FromDate(StrToDateTime(v.AsString(), format));
}

void FnToNumber(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = Variant(Arg(A, 0).AsDouble());
}

// --- Numbers

void FnAggregate(const Variant&, TOCIExpression&, Variant&)
{
    throw Exception("Aggregate functions jet not ready !");
}

// The function is a template argument so that each instantiation has the plain TOCIFuncImpl
// signature and can stand in the table. Results go through RealResult, so a domain error or
// overflow raises an exception.
template <double (*F)(double)>
void Math1(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = RealResult(F(Arg(A, 0).AsDouble()));
}

// These wrappers give each function a single double(double) signature to pass to Math1; the std
// functions are overloaded.
double Abs(double X) { return std::fabs(X); }
double Cos(double X) { return std::cos(X); }
double Cosh(double X) { return std::cosh(X); }
double Exp(double X) { return std::exp(X); }
double Ln(double X) { return std::log(X); }
double Sin(double X) { return std::sin(X); }
double Sinh(double X) { return std::sinh(X); }
double Sqrt(double X) { return std::sqrt(X); }
double Tan(double X) { return std::tan(X); }
double Tanh(double X) { return std::tanh(X); }
// Follows the current rounding mode, by default to the nearest even number on a tie: 2.5 gives 2
// and 3.5 gives 4.
double Round(double X) { return std::nearbyint(X); }
double Trunc(double X) { return std::trunc(X); }

void FnRound(const Variant& A, TOCIExpression& E, Variant& R) { Math1<Round>(A, E, R); }
void FnTrunc(const Variant& A, TOCIExpression& E, Variant& R) { Math1<Trunc>(A, E, R); }

// Goes through WholeResult, so a value beyond 32 bits comes back as Int64 or double although the
// table declares an Integer.
void FnCeil(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = WholeResult(std::ceil(Arg(A, 0).AsDouble()));
}

void FnFloor(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 1, R))
        R = WholeResult(std::floor(Arg(A, 0).AsDouble()));
}

void FnSign(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 1, R))
        return;
    double x = Arg(A, 0).AsDouble();
    R = Variant(x > 0 ? 1 : x < 0 ? -1 : 0);
}

// The base comes first: LOG(10, 100) is 2. A base of 1 divides by zero, and RealResult raises an
// exception.
void FnLog(const Variant& A, TOCIExpression&, Variant& R)
{
    if (!AnyNull(A, 2, R))
        R = RealResult(std::log(Arg(A, 1).AsDouble()) / std::log(Arg(A, 0).AsDouble()));
}

void FnMod(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 2, R))
        return;
    const Variant& a = Arg(A, 0);
    const Variant& b = Arg(A, 1);
    // A zero divisor returns the dividend, as Oracle's MOD does, and never reaches Remainder.
    Variant r = b.AsDouble() == 0 ? a : Variant::Remainder(a, b);
    double d = r.AsDouble();
    // Whole remainders come back as integers and fractional ones as a double.
    R = d == std::trunc(d) ? WholeResult(d) : Variant(d);
}

void FnPower(const Variant& A, TOCIExpression&, Variant& R)
{
    if (AnyNull(A, 2, R))
        return;
    float a = static_cast<float>(Arg(A, 0).AsDouble());
    float b = static_cast<float>(Arg(A, 1).AsDouble());
    R = RealResult(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

// Reads the data set's current record number at each evaluation; an expression without a data set
// gives Null.
void FnRowNum(const Variant&, TOCIExpression& E, Variant& R)
{
    R = E.DataSet() ? Variant(E.DataSet()->RecNo()) : Variant::Null();
}

// --- Choices

// Equality for DECODE: values that cannot be compared are unequal.
bool SameValue(const Variant& A, const Variant& B)
{
    // Only EVariantError means unequal; any other exception goes on to the caller.
    try {
        return A.Equals(B);
    } catch (const EVariantError&) {
        return false;
    }
}

void FnDecode(const Variant& A, TOCIExpression&, Variant& R)
{
    const int n = ArgCount(A);
    const Variant& e = Arg(A, 0);
    // Looks at complete pairs of search value and result, so a trailing default is never taken for
    // a search value.
    for (int i = 1; i + 1 < n; i += 2)
        if (SameValue(e, Arg(A, i))) {
            R = Arg(A, i + 1);
            return;
        }
    // An even count means that a default closes the list: with DECODE(A, 1, 'x', 2, 'y', 'z') n is
    // 6 and the default is 'z'. With an odd count there is none, and the expression's own value is
    // returned.
    R = n % 2 == 0 ? Arg(A, n - 1) : e;
}

// A null condition gives Null and not the third argument. Both branches have already been
// evaluated when this runs, so IIF cannot shield one from errors.
void FnIif(const Variant& A, TOCIExpression&, Variant& R)
{
    const Variant& c = Arg(A, 0);
    if (ExprIsNull(c))
        R = Variant::Null();
    else
        R = c.AsBoolean() ? Arg(A, 1) : Arg(A, 2);
}

// Empty text counts as null, so NVL('', 'x') gives 'x'.
void FnNvl(const Variant& A, TOCIExpression&, Variant& R)
{
    R = ExprIsNull(Arg(A, 0)) ? Arg(A, 1) : Arg(A, 0);
}

// Sign 1 looks for the greatest and -1 for the least by reversing the comparison: for LEAST(3, 1,
// 2), 1 replaces 3 and 2 is then refused. A tie keeps the earlier argument, and one null makes the
// whole result Null.
void Extreme(const Variant& A, Variant& R, int Sign)
{
    if (AnyNull(A, ArgCount(A), R))
        return;
    R = Arg(A, 0);
    for (int i = 1; i < ArgCount(A); ++i) {
        int c = 0;
        Variant::TryCompare(Arg(A, i), R, c);
        if (c * Sign > 0)
            R = Arg(A, i);
    }
}

void FnGreatest(const Variant& A, TOCIExpression&, Variant& R) { Extreme(A, R, 1); }
void FnLeast(const Variant& A, TOCIExpression&, Variant& R) { Extreme(A, R, -1); }

// --- Sequences

// The Oracle data set a sequence function reads through; nullptr for other data sets or
// without a name.
TOCIDataSet* SequenceDataSet(const Variant& A, TOCIExpression& E)
{
    // dynamic_cast turns a null pointer into null, so an expression without a data set needs no
    // test of its own.
    auto* dataSet = dynamic_cast<TOCIDataSet*>(E.DataSet());
    return dataSet && !ExprIsNull(Arg(A, 0)) ? dataSet : nullptr;
}

// Without post = True the number stays the record's until the record is posted.
void FnNextVal(const Variant& A, TOCIExpression& E, Variant& R)
{
    // The order of the tests keeps AsBoolean away from a missing or null second argument, which
    // both count as False.
    const bool postNow = ArgCount(A) > 1 && !ExprIsNull(Arg(A, 1)) && Arg(A, 1).AsBoolean();
    TOCIDataSet* dataSet = SequenceDataSet(A, E);
    R = dataSet ? Variant(dataSet->SequenceNextValue(Arg(A, 0).AsString(), !postNow))
                : Variant::Null();
}

void FnCurrVal(const Variant& A, TOCIExpression& E, Variant& R)
{
    TOCIDataSet* dataSet = SequenceDataSet(A, E);
    R = dataSet ? Variant(dataSet->SequenceForExpression(Arg(A, 0).AsString())->CurrentValue())
                : Variant::Null();
}

// --- The table

struct TFuncEntry
{
    std::string Name;
    TOCIFuncDesc Desc;
};

// Distinct from every TOCIExprScope value, since those begin at 1.
constexpr uint8_t kArgScope = 0;

std::vector<TFuncEntry> BuildTable()
{
    const TFieldType kArgType = ftUnknown;
    std::vector<TFuncEntry> t;
    t.reserve(100);
    // Takes its parameters in another order than TOCIFuncDesc: argument counts first, then type,
    // then scope. TypeArg matters only with kArgType and ScopeArg only with kArgScope; elsewhere
    // both are 0.
    auto add = [&](const char* Name, int Min, int Max, TFieldType Type, int TypeArg,
                   uint8_t ScopeKind, int ScopeArg, TOCIFuncImpl Impl) {
        t.push_back({Name, {ScopeKind, ScopeArg, Type, TypeArg, Min, Max, Impl}});
    };
    // Text
    add("UPPER", 1, 1, kArgType, 0, kArgScope, 0, FnUpper);
    add("LOWER", 1, 1, kArgType, 0, kArgScope, 0, FnLower);
    add("SUBSTRING", 2, 3, kArgType, 0, kArgScope, 0, FnSubstr);
    // Several names may share one implementation; each still needs its own entry, because the
    // lookup goes by name.
    add("SUBSTR", 2, 3, kArgType, 0, kArgScope, 0, FnSubstr);
    add("TRIM", 1, 2, kArgType, 0, kArgScope, 0, FnTrim);
    add("TRIMLEFT", 1, 2, kArgType, 0, kArgScope, 0, FnTrimLeft);
    add("TRIMRIGHT", 1, 2, kArgType, 0, kArgScope, 0, FnTrimRight);
    add("LTRIM", 1, 2, kArgType, 0, kArgScope, 0, FnTrimLeft);
    add("RTRIM", 1, 2, kArgType, 0, kArgScope, 0, FnTrimRight);
    // Dates
    add("YEAR", 1, 1, ftSmallint, 0, kArgScope, 0, FnYear);
    add("MONTH", 1, 1, ftSmallint, 0, kArgScope, 0, FnMonth);
    add("DAY", 1, 1, ftSmallint, 0, kArgScope, 0, FnDay);
    add("HOUR", 1, 1, ftSmallint, 0, kArgScope, 0, FnHour);
    add("MINUTE", 1, 1, ftSmallint, 0, kArgScope, 0, FnMinute);
    add("SECOND", 1, 1, ftSmallint, 0, kArgScope, 0, FnSecond);
    add("GETDATE", 0, 0, ftDateTime, 0, esConst, 0, FnNow);
    // Constant scope, since the clock depends on no field; the value is still read anew at each
    // evaluation.
    add("SYSDATE", 0, 0, ftDateTime, 0, esConst, 0, FnNow);
    add("TODAY", 0, 0, ftDateTime, 0, esConst, 0, FnNow);
    add("DATE", 1, 1, ftDateTime, 0, kArgScope, 0, FnDate);
    add("TIME", 1, 1, ftDateTime, 0, kArgScope, 0, FnTime);
    // Aggregates
    add("SUM", 1, 1, ftFloat, 0, esAggregate, 0, FnAggregate);
    add("AVG", 1, 1, ftFloat, 0, esAggregate, 0, FnAggregate);
    add("MIN", 1, 1, kArgType, 0, esAggregate, 0, FnAggregate);
    add("MAX", 1, 1, kArgType, 0, esAggregate, 0, FnAggregate);
    add("COUNT", 0, 0, ftInteger, 0, esAggregate, 0, FnAggregate);
    // Numbers
    add("ABS", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Abs>);
    add("CEIL", 1, 1, ftInteger, 0, kArgScope, 0, FnCeil);
    add("FLOOR", 1, 1, ftInteger, 0, kArgScope, 0, FnFloor);
    add("COS", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Cos>);
    add("COSH", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Cosh>);
    add("EXP", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Exp>);
    add("LN", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Ln>);
    add("SIN", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Sin>);
    add("SINH", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Sinh>);
    add("SQRT", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Sqrt>);
    add("TAN", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Tan>);
    add("TANH", 1, 1, ftFloat, 0, kArgScope, 0, Math1<Tanh>);
    add("LOG", 2, 2, ftFloat, 0, kArgScope, 0, FnLog);
    add("MOD", 2, 2, ftInteger, 0, kArgScope, 0, FnMod);
    add("POWER", 2, 2, ftFloat, 0, kArgScope, 0, FnPower);
    add("ROUND", 1, 2, ftFloat, 0, kArgScope, 0, FnRound);
    add("TRUNC", 1, 2, ftFloat, 0, kArgScope, 0, FnTrunc);
    add("SIGN", 1, 1, ftInteger, 0, kArgScope, 0, FnSign);
    // It has no argument to take a scope from and changes with the current record, hence the fixed
    // record scope.
    add("ROWNUM", 0, 0, ftInteger, 0, esRecord, 0, FnRowNum);
    // Oracle's text functions
    add("CHR", 1, 1, ftString, 0, kArgScope, 0, FnChr);
    add("ASCII", 1, 1, ftInteger, 0, kArgScope, 0, FnAscii);
    add("LENGTH", 1, 1, ftInteger, 0, kArgScope, 0, FnLength);
    add("CONCAT", 2, 2, kArgType, 0, kArgScope, 0, FnConcat);
    add("INITCAP", 1, 1, kArgType, 0, kArgScope, 0, FnInitCap);
    add("LPAD", 2, 3, kArgType, 0, kArgScope, 0, FnLPad);
    add("RPAD", 2, 3, kArgType, 0, kArgScope, 0, FnRPad);
    add("REPLACE", 2, 3, kArgType, 0, kArgScope, 0, FnReplace);
    add("TRANSLATE", 3, 3, kArgType, 0, kArgScope, 0, FnTranslate);
    add("SOUNDEX", 1, 1, ftString, 0, kArgScope, 0, FnSoundex);
    add("INSTR", 2, 4, ftInteger, 0, kArgScope, 0, FnInstr);
    // Oracle's date functions
    add("ADD_MONTHS", 2, 2, ftDateTime, 0, kArgScope, 0, FnAddMonths);
    add("MONTHS_BETWEEN", 2, 2, ftInteger, 0, kArgScope, 0, FnMonthsBetween);
    add("LAST_DAY", 1, 1, ftDateTime, 0, kArgScope, 0, FnLastDay);
    add("FIRST_DAY", 1, 1, ftDateTime, 0, kArgScope, 0, FnFirstDay);
    add("NEXT_DAY", 2, 2, ftDateTime, 0, kArgScope, 0, FnNextDay);
    add("TO_CHAR", 1, 2, ftString, 0, kArgScope, 0, FnToChar);
    add("TO_DATE", 1, 2, ftDateTime, 0, kArgScope, 0, FnToDate);
    add("TO_NUMBER", 1, 2, ftFloat, 0, kArgScope, 0, FnToNumber);
    // Choices
    add("DECODE", 3, -1, kArgType, 2, kArgScope, 2, FnDecode);
    // Type and scope come from argument 1, the first branch, because argument 0 is only the
    // condition. DECODE uses argument 2, its first result, for the same reason.
    add("IIF", 3, 3, kArgType, 1, kArgScope, 1, FnIif);
    add("IF", 3, 3, kArgType, 1, kArgScope, 1, FnIif);
    add("NVL", 2, 2, kArgType, 0, kArgScope, 0, FnNvl);
    add("GREATEST", 1, -1, kArgType, 0, kArgScope, 0, FnGreatest);
    add("LEAST", 1, -1, kArgType, 0, kArgScope, 0, FnLeast);
    // Sequences
    add("NEXTVAL", 1, 2, ftFloat, 0, esConst, 0, FnNextVal);
    add("CURRVAL", 1, 1, ftFloat, 0, esConst, 0, FnCurrVal);

    // FindExprFunction's binary search needs this order, compared the same way. Positions serve as
    // function indexes, so entries must not move once the table is built.
    std::sort(t.begin(), t.end(),
              [](const TFuncEntry& A, const TFuncEntry& B) { return A.Name < B.Name; });
    // Sorting has put equal names side by side, so comparing neighbours finds each duplicate. The
    // exception reaches whoever uses the table first.
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i].Name == t[i - 1].Name)
            throw EListError("Duplicate expression function " + t[i].Name);
    return t;
}

// Built on first use, once for every thread (a function-local static), and only read after.
const std::vector<TFuncEntry>& Table()
{
    static const std::vector<TFuncEntry> table = BuildTable();
    return table;
}

TDateTime SystemNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                          t.wMilliseconds);
}

// Atomic, so that the clock can be exchanged while other threads evaluate expressions.
std::atomic<TOCIExprClock> gClock{nullptr};

} // namespace

int FindExprFunction(const std::string& Name)
{
    const std::vector<TFuncEntry>& t = Table();
    // The table holds upper-case names, so folding the key makes the lookup ignore case.
    const std::string key = UpperCase(Name);
    auto it = std::lower_bound(t.begin(), t.end(), key,
                               [](const TFuncEntry& E, const std::string& K) { return E.Name < K; });
    // lower_bound gives the first name not less than the key, which may be a different one or the
    // end, so the match has to be confirmed.
    return it != t.end() && it->Name == key ? static_cast<int>(it - t.begin()) : -1;
}

// Index must be a position in the table and not the -1 FindExprFunction gives for an unknown name,
// since operator[] checks no range. The reference stays valid because the table does not change
// after it is built.
const TOCIFuncDesc& ExprFunction(int Index)
{
    return Table()[static_cast<size_t>(Index)].Desc;
}

const std::string& ExprFunctionName(int Index)
{
    return Table()[static_cast<size_t>(Index)].Name;
}

int ExprFunctionCount()
{
    return static_cast<int>(Table().size());
}

void SetExprClock(TOCIExprClock Clock)
{
    gClock.store(Clock);
}

TDateTime ExprNow()
{
    // Read once into a local, so the null test and the call see the same clock even when
    // SetExprClock runs in between. Two SYSDATE calls in one expression read the clock separately
    // and may differ.
    TOCIExprClock clock = gClock.load();
    return clock ? clock() : SystemNow();
}
