// Oracle's functions and operators, and the conversions behind them.
#include "StandinFunctions.h"

#include "sqlite3.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

namespace Standin {
namespace {

// --- Decimal values
//
// Rounding and text forms work on the decimal digits a number shows, never on the binary
// double: NUMBER(7,2) must take 1.005 as 1.01, as the server does.

struct TDec
{
    // Zero carries no sign once Normalize has run, so -0.0, or a small negative that rounds away,
    // shows no minus.
    bool Neg = false;
    std::string Digits; // without leading or trailing zeros; empty for zero
    int Exp = 0;        // the value is Digits x 10^Exp
    // 1.005 is "1005" with Exp -3, so its magnitude is 1. 1200 is "12" with Exp 2, magnitude 4.
    // 0.05 is "5" with Exp -2, magnitude -1: one zero stands between the point and the first
    // digit.
    int Magnitude() const { return static_cast<int>(Digits.size()) + Exp; } // digits before "."
};

// Restores the form the other decimal helpers count on, without changing the value. Leading zeros
// just go, while each trailing zero dropped adds one to Exp: "0120" with Exp -2 becomes "12" with
// Exp -1, still 1.2. A string of zeros resets the whole value, sign included.
void Normalize(TDec& D)
{
    size_t lead = D.Digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        D = TDec();
        return;
    }
    D.Digits.erase(0, lead);
    size_t last = D.Digits.find_last_not_of('0');
    D.Exp += static_cast<int>(D.Digits.size() - 1 - last);
    D.Digits.resize(last + 1);
}

TDec DecOfWide(__int128 V)
{
    TDec d;
    d.Neg = V < 0;
    // The negation is done unsigned because the lowest 128-bit value has no positive counterpart
    // in the signed type.
    unsigned __int128 m = d.Neg ? -static_cast<unsigned __int128>(V) : static_cast<unsigned __int128>(V);
    while (m) {
        d.Digits.insert(d.Digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    Normalize(d);
    return d;
}

// A double's 15 significant digits: what the engine holds of it.
TDec DecOfReal(double V)
{
    if (!std::isfinite(V))
        throw EOra(1426);
    char b[48];
    // One digit before the point and 14 after it make the 15. The nearest double to 1.005 lies
    // slightly below it, but prints as 1.00500000000000e+00, which brings the 5 back for RoundDec
    // to see.
    snprintf(b, sizeof b, "%.14e", V);
    TDec d;
    const char* p = b;
    if (*p == '-') {
        d.Neg = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits += *p;
    // The digits are read as one whole number, so the 14 that stood after the point are taken off
    // the exponent.
    d.Exp = (*p == 'e' ? atoi(p + 1) : 0) - 14;
    Normalize(d);
    return d;
}

// Expects a number. Text and NULL must go through ToNumber first, since whatever is not an integer
// is read as a real here.
TDec DecOf(const TValue& V)
{
    return V.Kind == TValue::vkInteger ? DecOfWide(V.Int) : DecOfReal(V.Real);
}

// The engine's value of a decimal: an integer when whole and within 64 bits, else a real,
// which holds 15 significant digits exactly and no more.
TValue ValueOfDec(const TDec& D)
{
    if (D.Digits.empty())
        return TValue::OfInteger(0);
    // The largest accepted values have 126 digits before the point: 9.9E125 passes and 1E126, with
    // magnitude 127, overflows.
    if (D.Magnitude() > 126)
        throw EOra(1426);
    // Too small a value becomes zero rather than an error. 1E-130 has magnitude -129 and is still
    // kept.
    if (D.Magnitude() < -129)
        return TValue::OfInteger(0);
    // 19 digits are as many as the largest 64-bit integer has, and they fit easily in the 128-bit
    // accumulator, so the range can be tested after the digits are gathered.
    if (D.Exp >= 0 && D.Magnitude() <= 19) {
        unsigned __int128 m = 0;
        for (char c : D.Digits)
            m = m * 10 + static_cast<unsigned>(c - '0');
        for (int i = 0; i < D.Exp; ++i)
            m *= 10;
        if (!D.Neg && m <= static_cast<unsigned __int128>(INT64_MAX))
            return TValue::OfInteger(static_cast<int64_t>(m));
        // The negative side reaches one further than the positive, to -9223372036854775808, and
        // the negation needs 128 bits for that value.
        if (D.Neg && m <= static_cast<unsigned __int128>(INT64_MAX) + 1)
            return TValue::OfInteger(static_cast<int64_t>(-static_cast<__int128>(m)));
    }
    // A value that would lose digits as a double is refused instead of silently rounded. 10^20 has
    // one significant digit and passes, while 12345678901234567890 has 19 and does not.
    if (D.Digits.size() > 15)
        throw EOra(3001);
    // The text has no decimal point, so strtod reads it alike whatever separator the C locale
    // uses.
    std::string t = (D.Neg ? "-" : "") + D.Digits + "e" + std::to_string(D.Exp);
    return TValue::OfReal(strtod(t.c_str(), nullptr));
}

TValue Real15(long double V)
{
    return ValueOfDec(DecOfReal(static_cast<double>(V)));
}

// Integers within 64 bits stay exact. A larger one survives as a real if 15 significant digits can
// hold it, otherwise ValueOfDec throws.
TValue Wide(__int128 V)
{
    if (V >= INT64_MIN && V <= INT64_MAX)
        return TValue::OfInteger(static_cast<int64_t>(V));
    return ValueOfDec(DecOfWide(V));
}

// Keeps the digits down to 10^-Places, rounding half away from zero unless Truncate.
TDec RoundDec(TDec D, int Places, bool Truncate)
{
    // Nothing stands below the last kept place, so there is nothing to drop. Places may be
    // negative, which rounds to tens, hundreds and so on.
    if (D.Digits.empty() || D.Exp >= -Places)
        return D;
    int n = static_cast<int>(D.Digits.size());
    int drop = -Places - D.Exp;
    bool up = false;
    // The first digit lies at least two places below the last one kept, so the value is under half
    // a unit there and becomes zero, as 0.0004 does at two places.
    if (drop > n)
        D.Digits.clear();
    else {
        // When drop equals n the first digit decides and no digits remain. 0.005 at two places is
        // "5" with Exp -3: drop is 1, up is true, and the empty string gets a '1' below, which
        // gives 0.01.
        up = !Truncate && D.Digits[n - drop] >= '5';
        D.Digits.resize(n - drop);
    }
    D.Exp = -Places;
    if (up) {
        int i = static_cast<int>(D.Digits.size()) - 1;
        // The carry runs left through the nines. 9.996 at two places keeps "999", turns it into
        // "000" and puts a 1 in front: "1000" with Exp -2, or 10.
        for (; i >= 0 && D.Digits[i] == '9'; --i)
            D.Digits[i] = '0';
        if (i >= 0)
            ++D.Digits[i];
        else
            D.Digits.insert(D.Digits.begin(), '1');
    }
    bool neg = D.Neg;
    Normalize(D);
    if (!D.Digits.empty())
        D.Neg = neg;
    return D;
}

// Writes no zero before the point, so 0.5 becomes ".5" and -0.05 becomes "-.05". Zero itself is
// "0".
std::string PlainText(const TDec& D)
{
    if (D.Digits.empty())
        return "0";
    std::string s = D.Neg ? "-" : "";
    int mag = D.Magnitude();
    if (D.Exp >= 0)
        s += D.Digits + std::string(D.Exp, '0');
    else if (mag > 0)
        s += D.Digits.substr(0, mag) + "." + D.Digits.substr(mag);
    else
        s += "." + std::string(-mag, '0') + D.Digits;
    if (s.size() <= 64)
        return s;
    // Beyond 64 characters the server switches to scientific notation.
    char e[16];
    // The mantissa has one digit before the point, so the exponent is the magnitude less one:
    // 10^100 has magnitude 101 and becomes "1E+100".
    snprintf(e, sizeof e, "E%c%02d", mag - 1 < 0 ? '-' : '+', std::abs(mag - 1));
    s = D.Neg ? "-" : "";
    s += D.Digits.substr(0, 1);
    if (D.Digits.size() > 1)
        s += "." + D.Digits.substr(1);
    return s + e;
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }
bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// Narrows [Begin, End) of T to what lies between blanks.
void TrimBlanks(const std::string& T, size_t& Begin, size_t& End)
{
    while (Begin < End && IsBlank(T[Begin]))
        ++Begin;
    while (End > Begin && IsBlank(T[End - 1]))
        --End;
}
bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
// Works on ASCII letters alone and does not depend on the C locale.
char UpperChar(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
char LowerChar(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// A format's letters upper-cased; formats are single-byte text.
std::string UpperAscii(std::string S)
{
    for (char& c : S)
        c = UpperChar(c);
    return S;
}

long double Ld(const TValue& V)
{
    return V.Kind == TValue::vkInteger ? static_cast<long double>(V.Int) : static_cast<long double>(V.Real);
}

bool IsZero(const TValue& V)
{
    return V.Kind == TValue::vkInteger ? V.Int == 0 : V.Real == 0;
}

// A whole number for a position or count argument, clamped to what a string can need.
long long WholeArg(const TValue& V)
{
    TValue n = ToNumber(V);
    // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. The limits are tested before the
    // cast because converting a floating value that does not fit is undefined. They also leave
    // room for callers to add a position and a length without overflow.
    long double x = std::trunc(Ld(n));
    if (x > 1e9L)
        return 1000000000;
    if (x < -1e9L)
        return -1000000000;
    return static_cast<long long>(x);
}

// --- Number formats

struct TNumFormat
{
    bool Fm = false;
    enum { sgNone, sgLeadS, sgTrailS, sgMi } Sign = sgNone;
    std::string Int;  // '9', '0' and ',' before the decimal point
    std::string Frac; // '9' and '0' after it
    bool Point = false;
    // Counts digit places alone, while Int also holds the group separators: "9,990" has four digit
    // places and five characters. NumberFormat needs both, one for the value's size and one for
    // the field's width.
    int IntDigits = 0;
    bool Groups = false;
};

// Reads the format from left to right. G and D are taken as ',' and '.'. A malformed format throws
// 1481, whereas elements known to the server but not handled here throw 3001, so the two can be
// told apart.
TNumFormat ParseNumFormat(const std::string& Format)
{
    std::string f = UpperAscii(Format);
    TNumFormat r;
    size_t i = 0;
    if (f.compare(0, 2, "FM") == 0) {
        r.Fm = true;
        i = 2;
    }
    // A leading S is looked for after FM, so "FMS999" works. The trailing S and MI are accepted
    // below just as the last element, and not together with another sign.
    if (i < f.size() && f[i] == 'S') {
        r.Sign = TNumFormat::sgLeadS;
        ++i;
    }
    for (; i < f.size(); ++i) {
        char c = f[i];
        if (c == '9' || c == '0') {
            if (r.Point)
                r.Frac += c;
            else {
                r.Int += c;
                ++r.IntDigits;
            }
        } else if ((c == ',' || c == 'G') && !r.Point && r.IntDigits > 0) {
            r.Int += ',';
            r.Groups = true;
        } else if ((c == '.' || c == 'D') && !r.Point)
            r.Point = true;
        else if (c == 'S' && i + 1 == f.size() && r.Sign == TNumFormat::sgNone)
            r.Sign = TNumFormat::sgTrailS;
        else if (f.compare(i, 2, "MI") == 0 && i + 2 == f.size() && r.Sign == TNumFormat::sgNone) {
            r.Sign = TNumFormat::sgMi;
            ++i;
        } else if (strchr("$BCLUVX", c) || f.compare(i, 4, "EEEE") == 0 || f.compare(i, 2, "PR") == 0 ||
                   f.compare(i, 2, "RN") == 0 || f.compare(i, 2, "TM") == 0)
            throw EOra(3001); // a server's element this one does not work with
        else
            throw EOra(1481);
    }
    // A separator must have a digit after it before the point or the end, so "999," and "999,.99"
    // are refused.
    if (!r.Int.empty() && r.Int.back() == ',')
        throw EOra(1481);
    if (r.IntDigits == 0 && r.Frac.empty())
        throw EOra(1481);
    return r;
}

// --- Dates

struct TDate
{
    // The defaults are midnight on the first day of year 1. RoundDate relies on them: a branch
    // sets the fields it keeps and leaves the rest at their lowest value.
    int Y = 1, M = 1, D = 1, H = 0, Mi = 0, S = 0;
};

bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// M must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int Y, int M)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeap(Y) ? 29 : kDays[M - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int Y, int M, int D)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last. Month lengths then follow a pattern one formula can give.
    Y -= M <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment for
    // negative years makes the division round down.
    int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
    int64_t yoe = Y - era * 400;
    int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 1 March of year 0. For that date era is
    // 4, yoe 369 and doy 306, so doe is 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t Z, int& Y, int& M, int& D)
{
    Z += 719468;
    int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
    int64_t doe = Z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365; without that the last days
    // of an era would spill into a later year. Day 135080 of an era gives 134991 / 365, so year
    // 369.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    D = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    M = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March-based year: January and February belong to the next calendar year.
    Y = static_cast<int>(yoe + era * 400 + (M <= 2));
}

int64_t SecondsOf(const TDate& T)
{
    return DaysFromCivil(T.Y, T.M, T.D) * 86400 + T.H * 3600 + T.Mi * 60 + T.S;
}

TDate DateOfSeconds(int64_t S)
{
    // Rounds down for negative values too, so that rest stays between 0 and 86399. One second
    // before 1970 gives day -1 and rest 86399, which is 23:59:59 of the day before.
    int64_t days = S >= 0 ? S / 86400 : -((-S + 86399) / 86400);
    int64_t rest = S - days * 86400;
    TDate t;
    CivilFromDays(days, t.Y, t.M, t.D);
    t.H = static_cast<int>(rest / 3600);
    t.Mi = static_cast<int>(rest / 60 % 60);
    t.S = static_cast<int>(rest % 60);
    // Date arithmetic ends here, so this is where results outside years 1 to 9999 are stopped.
    if (t.Y < 1 || t.Y > 9999)
        throw EOra(1841);
    return t;
}

int Weekday(const TDate& T) // 0 Sunday
{
    // 1970-01-01 was a Thursday, hence the 4. Adding 7 after the first remainder keeps days before
    // 1970 from giving a negative weekday.
    return static_cast<int>(((DaysFromCivil(T.Y, T.M, T.D) + 4) % 7 + 7) % 7);
}

// Accepts just the exact 19-character form. D may already be partly overwritten when the result is
// false, so the result has to be tested before D is used, unless it is filled again.
bool ParseStored(const std::string& T, TDate& D)
{
    static const char kShape[] = "dddd-dd-dd dd:dd:dd";
    if (T.size() != 19)
        return false;
    // Once the shape is right, each field below is plain digits and atoi cannot meet a sign or a
    // blank.
    for (size_t i = 0; i < 19; ++i)
        if (kShape[i] == 'd' ? !IsDigitChar(T[i]) : T[i] != kShape[i])
            return false;
    auto num = [&](size_t At, size_t Len) { return atoi(T.substr(At, Len).c_str()); };
    D.Y = num(0, 4);
    D.M = num(5, 2);
    D.D = num(8, 2);
    D.H = num(11, 2);
    D.Mi = num(14, 2);
    D.S = num(17, 2);
    // The month is tested before DaysInMonth is called with it, which keeps that function's table
    // index in range. This order must stay.
    return D.Y >= 1 && D.M >= 1 && D.M <= 12 && D.D >= 1 && D.D <= DaysInMonth(D.Y, D.M) &&
           D.H <= 23 && D.Mi <= 59 && D.S <= 59;
}

// The fields are zero-padded and run from year to second, so comparing two stored dates as text
// also compares them in time.
std::string StoredText(const TDate& D)
{
    char b[32];
    snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", D.Y, D.M, D.D, D.H, D.Mi, D.S);
    return b;
}

// A date operand: the stored form, or text converted through the session's date format, as
// the server converts text where a date is needed.
TDate DateOf(const std::string& Text)
{
    TDate d;
    // The second ParseStored needs no check: DateFromText either throws or returns a date it has
    // already validated in the stored form.
    if (!ParseStored(Text, d))
        ParseStored(DateFromText(Text), d);
    return d;
}

// The machine's local time in whole seconds; milliseconds are dropped.
TDate Now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    TDate d;
    d.Y = st.wYear;
    d.M = st.wMonth;
    d.D = st.wDay;
    d.H = st.wHour;
    d.Mi = st.wMinute;
    d.S = st.wSecond;
    return d;
}

// The short names are the first three letters of these entries, both in MatchName and in DateText.
const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// The order follows Weekday, which gives 0 for Sunday.
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

enum TDateElem {
    deText, deNotDone, deFm, deYyyy, deRrrr, deYy, deRr, deMonth, deMon, deMm, deDd, deDay, deDy, deHh24,
    deHh12, deHh, deMi, deSs, deAmDots, dePmDots, deAm, dePm
};

struct TDatePart
{
    TDateElem Elem = deText;
    std::string Text; // deText: the bytes to put out or match
    int Case = 0;     // names: 0 upper, 1 capitalised, 2 lower, as the element is written
};

// Splits a format into literal text and elements, shared by DateFromText and DateText so that both
// accept the same formats. Spelling is matched against an upper-cased copy, while the original is
// kept for quoted text and for the case of names.
std::vector<TDatePart> ParseDateFormat(const std::string& Format)
{
    // Longer names before the names they start with. Elements a server knows but this one
    // does not work with (deNotDone) are refused as unimplemented, not as unknown.
    static const struct { const char* Name; TDateElem Elem; } kElems[] = {
        {"FM", deFm},       {"FX", deNotDone},   {"FF", deNotDone},  {"SYYYY", deNotDone},
        {"SYEAR", deNotDone}, {"YEAR", deNotDone}, {"Y,YYY", deNotDone}, {"YYYY", deYyyy},
        {"YYY", deNotDone}, {"YY", deYy},        {"Y", deNotDone},   {"RRRR", deRrrr},
        {"RR", deRr},       {"RM", deNotDone},   {"MONTH", deMonth}, {"MON", deMon},
        {"MM", deMm},       {"MI", deMi},        {"DDD", deNotDone}, {"DD", deDd},
        {"DAY", deDay},     {"DY", deDy},        {"DL", deNotDone},  {"DS", deNotDone},
        {"D", deNotDone},   {"HH24", deHh24},    {"HH12", deHh12},   {"HH", deHh},
        {"SSSSS", deNotDone}, {"SS", deSs},      {"SCC", deNotDone}, {"CC", deNotDone},
        {"IYYY", deNotDone}, {"IYY", deNotDone}, {"IY", deNotDone},  {"IW", deNotDone},
        {"I", deNotDone},   {"WW", deNotDone},   {"W", deNotDone},   {"J", deNotDone},
        {"Q", deNotDone},   {"TZH", deNotDone},  {"TZM", deNotDone}, {"TZR", deNotDone},
        {"TZD", deNotDone}, {"TS", deNotDone},   {"A.M.", deAmDots}, {"P.M.", dePmDots},
        {"AM", deAm},       {"PM", dePm},        {"A.D.", deNotDone}, {"B.C.", deNotDone},
        {"AD", deNotDone},  {"BC", deNotDone},   {"EE", deNotDone},  {"E", deNotDone},
        {"X", deNotDone}};
    std::vector<TDatePart> parts;
    std::string upper = UpperAscii(Format);
    for (size_t i = 0; i < Format.size();) {
        TDatePart part;
        char c = Format[i];
        // Quoted text is taken as it stands, without looking for elements in it. A missing closing
        // quote makes the format invalid.
        if (c == '"') {
            size_t end = Format.find('"', i + 1);
            if (end == std::string::npos)
                throw EOra(1821);
            part.Text = Format.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ') {
            part.Text = std::string(1, c);
            ++i;
        } else {
            size_t len = 0;
            for (const auto& e : kElems)
                if (upper.compare(i, strlen(e.Name), e.Name) == 0) {
                    part.Elem = e.Elem;
                    len = strlen(e.Name);
                    break;
                }
            if (!len)
                throw EOra(1821);
            if (part.Elem == deNotDone)
                throw EOra(3001);
            bool firstUpper = c >= 'A' && c <= 'Z';
            // One-letter elements have been refused above, so a second character exists. "MONTH"
            // gives 0, "Month" gives 1 and "month" gives 2. The dot in "A.M." is not a lower-case
            // letter, so it counts as upper.
            bool secondUpper = !(Format[i + 1] >= 'a' && Format[i + 1] <= 'z');
            part.Case = firstUpper ? (secondUpper ? 0 : 1) : 2;
            i += len;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string Cased(const std::string& Upper, int Case)
{
    std::string s = Upper;
    for (size_t i = 0; i < s.size(); ++i)
        if (Case == 2 || (Case == 1 && i > 0))
            s[i] = LowerChar(s[i]);
    return s;
}

// Picks the century that puts a two-digit year near the current one. In 2024, 30 gives 2030 and 75
// gives 1975; in 2060, 30 gives 2130 and 75 gives 2075.
int RrYear(int Yy, int Current)
{
    int century = Current / 100;
    bool nowLow = Current % 100 < 50;
    if (Yy < 50)
        return (nowLow ? century : century + 1) * 100 + Yy;
    return (nowLow ? century - 1 : century) * 100 + Yy;
}

// Matches a name (a month or a day) at P: its full name or its first three letters, without case.
int MatchName(const std::string& T, size_t& P, const char* const* Names, int Count)
{
    // The whole run of letters has to be a name, so "JANU" matches nothing. P moves on a match
    // alone; otherwise the result is -1, which callers turn into their own error.
    size_t end = P;
    while (end < T.size() && IsLetter(T[end]))
        ++end;
    std::string word = UpperAscii(T.substr(P, end - P));
    for (int k = 0; k < Count; ++k)
        if (word == Names[k] || word == std::string(Names[k], 3)) {
            P = end;
            return k;
        }
    return -1;
}

// --- Characters

// The start of every Shift-JIS character of S, and S's size at the end.
std::vector<size_t> CharStarts(const std::string& S)
{
    // Character k runs from starts[k] to starts[k + 1], and the closing entry makes that hold for
    // the last one too. The list is therefore one longer than the number of characters, and an
    // empty string gives just {0}.
    std::vector<size_t> starts;
    for (size_t i = 0; i < S.size(); i += SjisCharLength(S, i))
        starts.push_back(i);
    starts.push_back(S.size());
    return starts;
}

std::string HexText(const std::string& Bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    // The bytes are taken unsigned, as a negative char would index outside the table.
    for (unsigned char b : Bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

} // namespace

// --- Numbers

std::string NumberText(const TValue& V)
{
    switch (V.Kind) {
    case TValue::vkNull: return std::string();
    case TValue::vkInteger: return std::to_string(V.Int);
    case TValue::vkReal: return PlainText(DecOfReal(V.Real));
    // Text is converted once and comes back as an integer, a real or NULL, so the recursion goes
    // one level deep. A blob throws in ToNumber.
    default: return NumberText(ToNumber(V));
    }
}

// Builds the decimal from the characters themselves, so no binary rounding enters before
// ValueOfDec. Empty text is NULL, but text of blanks alone has no digits and throws 1722.
TValue ParseNumber(const std::string& Text)
{
    if (Text.empty())
        return TValue::OfNull();
    size_t i = 0, end = Text.size();
    TrimBlanks(Text, i, end);
    TDec d;
    if (i < end && (Text[i] == '-' || Text[i] == '+'))
        d.Neg = Text[i++] == '-';
    size_t digits = 0;
    for (; i < end && IsDigitChar(Text[i]); ++i, ++digits)
        d.Digits += Text[i];
    // Digits after the point join the same string and lower Exp by one apiece: "12.5" becomes
    // "125" with Exp -1. "5." and ".5" are both accepted, a lone "." is not.
    if (i < end && Text[i] == '.')
        for (++i; i < end && IsDigitChar(Text[i]); ++i, ++digits) {
            d.Digits += Text[i];
            --d.Exp;
        }
    if (!digits)
        throw EOra(1722);
    if (i < end && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < end && (Text[i] == '-' || Text[i] == '+'))
            neg = Text[i++] == '-';
        if (i >= end || !IsDigitChar(Text[i]))
            throw EOra(1722);
        long e = 0;
        // The exponent stops growing once it reaches 100000, so a long run of digits cannot
        // overflow it. That is already far beyond the limits in ValueOfDec, which then gives an
        // overflow or zero.
        for (; i < end && IsDigitChar(Text[i]); ++i)
            e = e < 100000 ? e * 10 + (Text[i] - '0') : e;
        d.Exp += static_cast<int>(neg ? -e : e);
    }
    if (i != end)
        throw EOra(1722);
    Normalize(d);
    return ValueOfDec(d);
}

TValue ToNumber(const TValue& V)
{
    switch (V.Kind) {
    case TValue::vkNull: return V;
    case TValue::vkInteger: return TValue::OfInteger(V.Int);
    // The bound 9.2e18 lies just below 2^63, so the cast cannot overflow. Infinity and NaN fail
    // the test and stay real.
    case TValue::vkReal:
        // A whole number is an integer, whichever way it came.
        if (std::trunc(V.Real) == V.Real && std::fabs(V.Real) < 9.2e18)
            return TValue::OfInteger(static_cast<int64_t>(V.Real));
        return TValue::OfReal(V.Real);
    case TValue::vkText: return ParseNumber(V.Bytes);
    default: throw EOra(932, {"NUMBER", "BINARY"});
    }
}

std::string ToText(const TValue& V)
{
    switch (V.Kind) {
    // NULL becomes an empty string here, and the Text helper turns an empty result back into NULL.
    case TValue::vkNull: return std::string();
    case TValue::vkInteger:
    case TValue::vkReal: return NumberText(V);
    case TValue::vkBlob: return HexText(V.Bytes);
    default: return V.Bytes;
    }
}

TValue RoundNumber(const TValue& V, int Places, bool Truncate)
{
    TValue n = ToNumber(V);
    // With no places below the point to drop, an integer is its own result. Negative places still
    // go through the digits: 1250 at -2 is "125" with Exp 1, loses its 5, rounds up to "13" with
    // Exp 2 and gives 1300.
    if (n.IsNull() || (n.Kind == TValue::vkInteger && Places >= 0))
        return n;
    return ValueOfDec(RoundDec(DecOf(n), Places, Truncate));
}

std::string NumberFormat(const TValue& V, const std::string& Format)
{
    TNumFormat f = ParseNumFormat(Format);
    TValue n = ToNumber(V);
    if (n.IsNull())
        return std::string();
    // Rounding comes before the width check because it can add a digit: 9.996 under "9.99" becomes
    // 10, no longer fits, and shows as "#####".
    TDec d = RoundDec(DecOf(n), static_cast<int>(f.Frac.size()), false);
    int mag = d.Magnitude();
    // Zeros that Normalize moved into Exp are put back: 1200 is "12" with Exp 2 and gives "12"
    // plus "00".
    std::string intDigits = mag > 0 ? d.Digits.substr(0, std::min<size_t>(mag, d.Digits.size())) +
                                          std::string(std::max(0, d.Exp), '0')
                                    : std::string();
    std::string fracDigits;
    for (int k = 1; k <= static_cast<int>(f.Frac.size()); ++k) {
        // Places outside the stored digits are zeros. For 0.05 the magnitude is -1, so k = 1 gives
        // index -1 and a '0', and k = 2 gives index 0 and the '5'.
        int index = mag - 1 + k; // the digit at 10^-k
        fracDigits += index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[index] : '0';
    }
    // One place for the sign, in front or behind.
    size_t width = 1 + f.Int.size() + (f.Point ? 1 : 0) + f.Frac.size();
    if (static_cast<int>(intDigits.size()) > f.IntDigits)
        return std::string(width, '#');
    // A format without decimals shows zero as "0". With decimals the integer part stays blank, so
    // 0.5 under "9.99" gives "  .50".
    if (intDigits.empty() && f.Frac.empty())
        intDigits = "0";

    // The integer field, right-aligned: blanks before the first digit unless a '0' in the
    // format asks for zeros from its position on.
    std::string field;
    size_t firstZero = f.Int.find('0');
    int pos = 0; // digit positions seen
    bool started = false;
    for (size_t k = 0; k < f.Int.size(); ++k) {
        if (f.Int[k] == ',') {
            // A separator before the first digit becomes a blank, which keeps the width constant:
            // 123 under "9,999" gives three blanks and "123".
            field += started ? ',' : ' ';
            continue;
        }
        // The place counted from the right, 1 for the units. pos skips separators, so it cannot be
        // replaced by k.
        int fromRight = f.IntDigits - pos++;
        if (fromRight <= static_cast<int>(intDigits.size())) {
            field += intDigits[intDigits.size() - fromRight];
            started = true;
        } else if (firstZero != std::string::npos && k >= firstZero) {
            field += '0';
            started = true;
        } else
            field += ' ';
    }
    if (f.Fm) {
        // Fill mode drops the trailing zeros that '9' would show.
        size_t keep = fracDigits.size();
        // Zeros go only where the format has a '9'; a '0' in the format stops the loop. 1.5 gives
        // "1.5" under "FM9.99" and "1.50" under "FM9.90". The point itself stays, so 5 under
        // "FM9.99" gives "5.".
        while (keep > 0 && f.Frac[keep - 1] == '9' && fracDigits[keep - 1] == '0')
            --keep;
        fracDigits.resize(keep);
    }
    std::string body = field + (f.Point ? "." : "") + fracDigits;
    bool neg = d.Neg;
    // The sign stands directly before the first shown character, not at the left edge: -5 under
    // "999" gives "  -5".
    size_t at = body.find_first_not_of(' ');
    if (at == std::string::npos)
        at = field.size();
    switch (f.Sign) {
    case TNumFormat::sgNone: body.insert(at, neg ? "-" : " "); break;
    case TNumFormat::sgLeadS: body.insert(at, neg ? "-" : "+"); break;
    case TNumFormat::sgTrailS: body += neg ? "-" : "+"; break;
    case TNumFormat::sgMi: body += neg ? "-" : " "; break;
    }
    if (f.Fm) {
        body.erase(0, body.find_first_not_of(' '));
        while (!body.empty() && body.back() == ' ')
            body.pop_back();
    }
    return body;
}

TValue NumberFromText(const std::string& Text, const std::string& Format)
{
    TNumFormat f = ParseNumFormat(Format);
    if (Text.empty())
        return TValue::OfNull();
    size_t i = 0, end = Text.size();
    TrimBlanks(Text, i, end);
    std::string plain;
    // Where the sign may stand depends on the format. A trailing sign is moved to the front, since
    // ParseNumber reads it there: "5-" under "9MI" becomes "-5". A sign in the wrong place is left
    // in the text and fails in the loop with 1722.
    if (i < end && (Text[i] == '-' || Text[i] == '+') &&
        (f.Sign == TNumFormat::sgNone || f.Sign == TNumFormat::sgLeadS))
        plain += Text[i++];
    else if (i < end && (Text[end - 1] == '-' || (Text[end - 1] == '+' && f.Sign == TNumFormat::sgTrailS)) &&
             (f.Sign == TNumFormat::sgTrailS || f.Sign == TNumFormat::sgMi))
        plain += Text[--end];
    int intCount = 0, fracCount = 0;
    bool point = false;
    // Group separators are skipped if the format has them and the point has not been passed. What
    // remains in plain is a sign, digits and a point.
    for (; i < end; ++i) {
        char c = Text[i];
        if (IsDigitChar(c))
            ++(point ? fracCount : intCount);
        else if (c == ',' && f.Groups && !point)
            continue;
        else if (c == '.' && f.Point && !point)
            point = true;
        else
            throw EOra(1722);
        plain += c;
    }
    // The text may have fewer digits than the format but not more, on either side of the point:
    // "99" takes 5 and refuses 123.
    if (intCount > f.IntDigits || fracCount > static_cast<int>(f.Frac.size()) || intCount + fracCount == 0)
        throw EOra(1722);
    return ParseNumber(plain);
}

namespace {

// Integers are worked exactly in 128 bits, reals in long double, then kept as the engine keeps
// numbers.
TValue Arithmetic(const TValue& A, const TValue& B, char Op)
{
    // Operands must already be numbers or NULL, as text would be read as a real by Ld. NULL on
    // either side gives NULL.
    if (A.IsNull() || B.IsNull())
        return TValue::OfNull();
    if (A.Kind == TValue::vkInteger && B.Kind == TValue::vkInteger) {
        // The product of two 64-bit values fits in 128 bits, so no operation here can overflow.
        // Wide then decides whether the result can be kept.
        __int128 a = A.Int, b = B.Int;
        return Wide(Op == '+' ? a + b : Op == '-' ? a - b : a * b);
    }
    long double a = Ld(A), b = Ld(B);
    return Real15(Op == '+' ? a + b : Op == '-' ? a - b : a * b);
}

} // namespace

TValue NumberAdd(const TValue& A, const TValue& B) { return Arithmetic(A, B, '+'); }
TValue NumberSub(const TValue& A, const TValue& B) { return Arithmetic(A, B, '-'); }
TValue NumberMul(const TValue& A, const TValue& B) { return Arithmetic(A, B, '*'); }

TValue NumberDiv(const TValue& A, const TValue& B)
{
    if (A.IsNull() || B.IsNull())
        return TValue::OfNull();
    // Tested after NULL, so NULL divided by zero is NULL and not an error.
    if (IsZero(B))
        throw EOra(1476);
    if (A.Kind == TValue::vkInteger && B.Kind == TValue::vkInteger) {
        // Dividing the lowest 64-bit integer by -1 overflows, and so does taking its remainder.
        // This case must come before the % below.
        if (B.Int == -1)
            return Wide(-static_cast<__int128>(A.Int));
        if (A.Int % B.Int == 0)
            return TValue::OfInteger(A.Int / B.Int);
    }
    // Integers that do not divide evenly also end here: 7 / 2 gives 3.5.
    return Real15(Ld(A) / Ld(B));
}

TValue NumberMod(const TValue& A, const TValue& B)
{
    if (A.IsNull() || B.IsNull())
        return TValue::OfNull();
    // A zero divisor is no error for MOD; it gives back the first operand.
    if (IsZero(B))
        return A;
    // The remainder takes the sign of A, so -7 and 3 give -1. The case of -1 is answered without
    // %, which would overflow for the lowest 64-bit integer.
    if (A.Kind == TValue::vkInteger && B.Kind == TValue::vkInteger)
        return TValue::OfInteger(B.Int == -1 ? 0 : A.Int % B.Int);
    // MOD is A - B * TRUNC(A / B), worked on the decimal values.
    TValue quotient = ValueOfDec(RoundDec(DecOf(Real15(Ld(A) / Ld(B))), 0, true));
    // The quotient was cut to 15 digits before it was truncated. For 0.3 and 0.1 the binary
    // quotient falls just short of 3 and would truncate to 2; the cut makes it 3, so the result is
    // 0 and not 0.1.
    return NumberSub(A, NumberMul(B, quotient));
}

// --- Dates

std::string DateFromText(const std::string& Text, const std::string& Format)
{
    std::vector<TDatePart> parts = ParseDateFormat(Format);
    TDate now = Now();
    // -1 means the text gave no such field, which tells a missing value from a zero one when
    // defaults are filled in at the end.
    int year = -1, month = -1, day = -1, hour24 = -1, hour12 = -1, minute = -1, second = -1;
    int meridian = -1; // 0 AM, 1 PM
    bool seenYear = false, seenMonth = false, seenDay = false, seenDayName = false;
    bool seenHour = false, seenMinute = false, seenSecond = false, seenMeridian = false;
    // A format that sets the same field twice is refused, even through different elements: MM and
    // MON share a flag, as do HH24 and HH12. The check runs as elements are reached, so a repeat
    // after the end of the text goes unnoticed.
    auto once = [](bool& Seen) {
        if (Seen)
            throw EOra(1810);
        Seen = true;
    };
    size_t p = 0;
    const size_t n = Text.size();
    for (const TDatePart& part : parts) {
        if (part.Elem == deFm)
            continue;
        if (p >= n)
            break; // the rest of the format takes its defaults
        if (part.Elem == deText) {
            if (part.Text.size() == 1 && !IsLetter(part.Text[0]) && !IsDigitChar(part.Text[0])) {
                // Punctuation matches any punctuation or blanks.
                if (IsLetter(Text[p]) || IsDigitChar(Text[p]) || static_cast<unsigned char>(Text[p]) >= 0x80)
                    throw EOra(1861);
                ++p;
                // A blank in the format takes up a whole run of blanks, while other punctuation
                // takes one character.
                while (p < n && IsBlank(Text[p]) && part.Text[0] == ' ')
                    ++p;
            } else {
                // Longer literals, and single letters or digits, must match apart from case. Text
                // that ends inside the literal gives a shorter piece and so a mismatch.
                if (UpperAscii(Text.substr(p, part.Text.size())) != UpperAscii(part.Text))
                    throw EOra(1861);
                p += part.Text.size();
            }
            continue;
        }
        while (p < n && IsBlank(Text[p]))
            ++p;
        // Takes up to Width digits and stops early at a non-digit. Fields therefore need no
        // separator when they are full width: "991231" splits under "YYMMDD". At least one digit
        // is required.
        auto number = [&](size_t Width, size_t* Count = nullptr) {
            size_t start = p;
            int v = 0;
            while (p < n && p - start < Width && IsDigitChar(Text[p]))
                v = v * 10 + (Text[p++] - '0');
            if (p == start)
                throw EOra(1858);
            if (Count)
                *Count = p - start;
            return v;
        };
        // A two-digit field and the error for a value out of its range.
        auto field = [&](bool& Seen, int& Target, int Low, int High, sb4 Code) {
            once(Seen);
            Target = number(2);
            if (Target < Low || Target > High)
                throw EOra(Code);
        };
        size_t count = 0;
        switch (part.Elem) {
        case deYyyy:
            once(seenYear);
            year = number(4);
            if (year == 0)
                throw EOra(1841);
            break;
        case deYy:
            once(seenYear);
            // YY takes the current century whatever the value, unlike RR.
            year = now.Y / 100 * 100 + number(2);
            break;
        case deRr:
        case deRrrr:
            once(seenYear);
            // The count of digits, not the value, decides: "75" goes through RrYear, while "1975"
            // and even "075" are taken as written.
            year = number(4, &count);
            if (count <= 2)
                year = RrYear(year, now.Y);
            else if (year == 0)
                throw EOra(1841);
            break;
        case deMm: field(seenMonth, month, 1, 12, 1843); break;
        case deMon:
        case deMonth:
            once(seenMonth);
            // MatchName gives -1 for no match, so zero means the month was not recognised.
            month = MatchName(Text, p, kMonths, 12) + 1;
            if (month == 0)
                throw EOra(1843);
            break;
        case deDd: field(seenDay, day, 1, 31, 1847); break;
        case deDy:
        case deDay:
            once(seenDayName);
            if (MatchName(Text, p, kDays, 7) < 0)
                throw EOra(1846);
            break;
        case deHh:
        case deHh12: field(seenHour, hour12, 1, 12, 1849); break;
        case deHh24: field(seenHour, hour24, 0, 23, 1850); break;
        case deMi: field(seenMinute, minute, 0, 59, 1851); break;
        case deSs: field(seenSecond, second, 0, 59, 1852); break;
        default: { // AM, PM, A.M., P.M.
            once(seenMeridian);
            // Either half of the day may follow any of the four spellings in the format, with or
            // without dots. The dotted form is compared first, at its own length.
            std::string rest = UpperAscii(Text.substr(p, 4));
            if (rest.compare(0, 4, "A.M.") == 0 || rest.compare(0, 4, "P.M.") == 0) {
                meridian = rest[0] == 'P';
                p += 4;
            } else if (rest.compare(0, 2, "AM") == 0 || rest.compare(0, 2, "PM") == 0) {
                meridian = rest[0] == 'P';
                p += 2;
            } else
                throw EOra(1855);
        }
        }
    }
    while (p < n && IsBlank(Text[p]))
        ++p;
    // Blanks may follow the last field, but text the format did not use up is an error.
    if (p < n)
        throw EOra(1830);
    TDate d;
    d.Y = year >= 0 ? year : now.Y;
    // A missing year or month comes from today, but a missing day is the first: "YYYY" alone gives
    // day 1 of the current month in that year.
    d.M = month >= 0 ? month : now.M;
    d.D = day >= 0 ? day : 1;
    if (hour24 >= 0)
        d.H = hour24;
    else if (hour12 >= 0)
        d.H = hour12 % 12 + (meridian == 1 ? 12 : 0);
    d.Mi = minute >= 0 ? minute : 0;
    d.S = second >= 0 ? second : 0;
    if (d.Y < 1 || d.Y > 9999)
        throw EOra(1841);
    // The day can be checked against its month only now, because year and month may follow it in
    // the format or come from the defaults.
    if (d.D > DaysInMonth(d.Y, d.M))
        throw EOra(1847);
    return StoredText(d);
}

std::string DateText(const std::string& Stored, const std::string& Format)
{
    TDate d = DateOf(Stored);
    bool fill = true;
    std::string out;
    auto number = [&](int V, int Width) {
        char b[16];
        // With fill off the width drops to 1, so the third prints as "3" and not "03".
        snprintf(b, sizeof b, "%0*d", fill ? Width : 1, V);
        out += b;
    };
    auto name = [&](const std::string& Upper, int Case, size_t Pad) {
        std::string s = Cased(Upper, Case);
        // Full names are padded to 9 columns, the length of the longest month and day names. Short
        // names pass a Pad of 0 and are left alone.
        if (fill && s.size() < Pad)
            s.append(Pad - s.size(), ' ');
        out += s;
    };
    for (const TDatePart& part : ParseDateFormat(Format)) {
        switch (part.Elem) {
        case deText:
        case deNotDone: out += part.Text; break;
        // FM is a switch: a second one turns the padding on again for the elements after it.
        case deFm: fill = !fill; break;
        case deYyyy:
        case deRrrr: number(d.Y, 4); break;
        case deYy:
        case deRr: number(d.Y % 100, 2); break;
        case deMm: number(d.M, 2); break;
        case deMon: name(std::string(kMonths[d.M - 1], 3), part.Case, 0); break;
        case deMonth: name(kMonths[d.M - 1], part.Case, 9); break;
        case deDd: number(d.D, 2); break;
        case deDy: name(std::string(kDays[Weekday(d)], 3), part.Case, 0); break;
        case deDay: name(kDays[Weekday(d)], part.Case, 9); break;
        case deHh:
        // Midnight and noon both show as 12.
        case deHh12: number(d.H % 12 == 0 ? 12 : d.H % 12, 2); break;
        case deHh24: number(d.H, 2); break;
        case deMi: number(d.Mi, 2); break;
        case deSs: number(d.S, 2); break;
        // The time chooses between the two halves of the day; the element written decides only the
        // dots and the case.
        case deAm:
        case dePm: name(d.H < 12 ? "AM" : "PM", part.Case, 0); break;
        case deAmDots:
        case dePmDots: name(d.H < 12 ? "A.M." : "P.M.", part.Case, 0); break;
        }
    }
    return out;
}

bool IsStoredDate(const std::string& Text)
{
    TDate d;
    return ParseStored(Text, d);
}

std::string Sysdate()
{
    return StoredText(Now());
}

std::string DateAdd(const std::string& Stored, const TValue& Days)
{
    TValue n = ToNumber(Days);
    if (n.IsNull())
        return std::string();
    // A fraction of a day is rarely exact, so the product is rounded to whole seconds: one hour
    // given as .0416666666666667 comes to a hair over 3600 and becomes 3600.
    long double seconds = std::round(Ld(n) * 86400.0L);
    // 4e11 seconds is over 12000 years, more than the whole range of dates, so no valid result is
    // lost. The test keeps the cast below in range; DateOfSeconds makes the exact check.
    if (std::fabs(seconds) > 4e11L)
        throw EOra(1841);
    return StoredText(DateOfSeconds(SecondsOf(DateOf(Stored)) + static_cast<int64_t>(seconds)));
}

TValue DateDiff(const std::string& A, const std::string& B)
{
    int64_t diff = SecondsOf(DateOf(A)) - SecondsOf(DateOf(B));
    // Whole days stay integers, and other differences become fractions: twelve hours give 0.5. The
    // sign follows A minus B.
    if (diff % 86400 == 0)
        return TValue::OfInteger(diff / 86400);
    return Real15(static_cast<long double>(diff) / 86400.0L);
}

std::string RoundDate(const std::string& Stored, const std::string& Format, bool Truncate)
{
    TDate d = DateOf(Stored);
    std::string f = UpperAscii(Format);
    TDate r;
    auto is = [&](std::initializer_list<const char*> Names) {
        for (const char* name : Names)
            if (f == name)
                return true;
        return false;
    };
    if (is({"SYYYY", "YYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RRRR", "RR"})) {
        // Rounds up from July on. Month, day and time stay at the defaults of r.
        r.Y = d.Y + (!Truncate && d.M >= 7);
    } else if (is({"Q"})) {
        int first = (d.M - 1) / 3 * 3 + 1;
        // The middle of a quarter is the 16th of its second month. For August, first is 7: up to
        // the 15th the result is July, from the 16th it is October. From 16 November it is January
        // of the next year, which the wrap below handles.
        bool up = !Truncate && (d.M - first == 2 || (d.M - first == 1 && d.D >= 16));
        r.Y = d.Y;
        r.M = first + (up ? 3 : 0);
        if (r.M > 12) {
            r.M -= 12;
            ++r.Y;
        }
    } else if (is({"MONTH", "MON", "MM", "RM"})) {
        r.Y = d.Y;
        r.M = d.M;
        // The month is advanced inside the condition, and just when rounding up. December becomes
        // 13 and wraps to January.
        if (!Truncate && d.D >= 16 && ++r.M > 12) {
            r.M = 1;
            ++r.Y;
        }
    } else if (is({"DDD", "DD", "J"})) {
        r = d;
        r.H = r.Mi = r.S = 0;
        // The step to the next day goes through seconds, so month and year ends carry by
        // themselves. The hour and minute branches do the same.
        if (!Truncate && d.H >= 12)
            return StoredText(DateOfSeconds(SecondsOf(r) + 86400));
    } else if (is({"DAY", "DY", "D"})) {
        // Weeks start on Sunday in Japan.
        int64_t start = DaysFromCivil(d.Y, d.M, d.D) - Weekday(d);
        // 84 hours are half a week, so Wednesday noon is the first moment that rounds up to the
        // next Sunday.
        int64_t into = SecondsOf(d) - start * 86400;
        if (!Truncate && into >= 84 * 3600)
            start += 7;
        return StoredText(DateOfSeconds(start * 86400));
    } else if (is({"HH", "HH12", "HH24"})) {
        r = d;
        r.Mi = r.S = 0;
        if (!Truncate && d.Mi >= 30)
            return StoredText(DateOfSeconds(SecondsOf(r) + 3600));
    } else if (is({"MI"})) {
        r = d;
        r.S = 0;
        if (!Truncate && d.S >= 30)
            return StoredText(DateOfSeconds(SecondsOf(r) + 60));
    } else if (is({"CC", "SCC", "IYYY", "IYY", "IY", "I", "WW", "IW", "W"}))
        throw EOra(3001);
    else
        throw EOra(1821);
    // Rounding up a year, quarter or month can reach year 10000 without passing through
    // DateOfSeconds, which checks the other branches.
    if (r.Y > 9999)
        throw EOra(1841);
    return StoredText(r);
}

// --- Storing into a column

TValue StoreNumber(const TValue& V, int Precision, int Scale)
{
    TValue n = ToNumber(V);
    // Precision 0 stands for a column without one, and such a number is kept as it is.
    if (n.IsNull() || Precision == 0)
        return n;
    if (Scale == -127) {
        // FLOAT(p): p binary digits hold ceil(p x log10(2)) significant decimal ones.
        TDec d = DecOf(n);
        // The division rounds up in integers: 126 binary digits give 38 and 10 give 4.
        int digits = (Precision * 30103 + 99999) / 100000;
        // Turns significant digits into places after the point. With 4 digits, 1234.56 has
        // magnitude 4, so it is rounded at 0 places to 1235. Zero has no first digit to count from
        // and is returned as it is.
        return d.Digits.empty() ? n : ValueOfDec(RoundDec(d, digits - d.Magnitude(), false));
    }
    TDec d = RoundDec(DecOf(n), Scale, false);
    // Checked after rounding, which can push a value over the limit: 999.995 in NUMBER(5,2)
    // becomes 1000, with four digits before the point where three are allowed. With a negative
    // scale the limit grows: NUMBER(3,-2) takes five.
    if (!d.Digits.empty() && d.Magnitude() > Precision - Scale)
        throw EOra(1438);
    return ValueOfDec(d);
}

TValue StoreVarchar(const TValue& V, size_t Size)
{
    std::string text = ToText(V);
    if (text.empty())
        return TValue::OfNull();
    // Size counts bytes, so a double-byte character uses two. Text that is too long is an error
    // and is not cut.
    if (text.size() > Size)
        throw EOra(1401);
    return TValue::OfText(std::move(text));
}

TValue StoreChar(const TValue& V, size_t Size)
{
    TValue r = StoreVarchar(V, Size);
    // StoreVarchar has refused anything longer than Size, so the subtraction cannot wrap. NULL
    // stays NULL and is not padded.
    if (!r.IsNull())
        r.Bytes.append(Size - r.Bytes.size(), ' ');
    return r;
}

TValue StoreDate(const TValue& V)
{
    switch (V.Kind) {
    case TValue::vkNull: return V;
    case TValue::vkInteger:
    case TValue::vkReal: throw EOra(932, {"DATE", "NUMBER"});
    case TValue::vkBlob: throw EOra(932, {"DATE", "BINARY"});
    default:
        if (V.Bytes.empty())
            return TValue::OfNull();
        // Text already in the stored form is kept as it is; other text goes through the session's
        // date format, and a bad date throws from there.
        return TValue::OfText(IsStoredDate(V.Bytes) ? V.Bytes : DateFromText(V.Bytes));
    }
}

TValue StoreRaw(const TValue& V, size_t Size)
{
    std::string bytes;
    switch (V.Kind) {
    case TValue::vkNull: return V;
    case TValue::vkInteger:
    case TValue::vkReal: throw EOra(932, {"BINARY", "NUMBER"});
    case TValue::vkBlob: bytes = V.Bytes; break;
    default: {
        // An odd count of digits reads as if a leading 0 were there.
        std::string hex = V.Bytes.size() % 2 ? "0" + V.Bytes : V.Bytes;
        // The length is even by now, so hex[i + 1] exists. "ABC" is read as "0ABC" and gives the
        // bytes 0A and BC.
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                throw EOra(1465);
            bytes += static_cast<char>(hi * 16 + lo);
        }
    }
    }
    if (bytes.empty())
        return TValue::OfNull();
    // A size of 0 means no limit here.
    if (Size && bytes.size() > Size)
        throw EOra(1401);
    return TValue::OfBlob(std::move(bytes));
}

// --- Text

bool LikeMatch(const std::string& Value, const std::string& Pattern, int Escape)
{
    // The pattern as a list of characters: '%' any run, '_' one character, else a literal.
    struct TItem
    {
        char Kind; // '%', '_' or 'c'
        std::string Char;
    };
    std::string escape;
    // A double-byte escape arrives with its lead byte in the high half, as Like packs it. A
    // negative Escape means there is none, and escape stays empty.
    if (Escape > 0xFF)
        escape = {static_cast<char>(Escape >> 8), static_cast<char>(Escape & 0xFF)};
    else if (Escape >= 0)
        escape = std::string(1, static_cast<char>(Escape));
    std::vector<TItem> items;
    for (size_t i = 0; i < Pattern.size();) {
        std::string ch = Pattern.substr(i, SjisCharLength(Pattern, i));
        i += ch.size();
        if (!escape.empty() && ch == escape) {
            if (i >= Pattern.size())
                throw EOra(1424);
            std::string next = Pattern.substr(i, SjisCharLength(Pattern, i));
            // The escape may stand before '%', '_' or itself; before other characters, or at the
            // end, the pattern is invalid.
            if (next != "%" && next != "_" && next != escape)
                throw EOra(1424);
            i += next.size();
            items.push_back({'c', next});
        } else if (ch == "%") {
            // A run of '%' means the same as one, so it is stored once and the matcher has fewer
            // steps.
            if (items.empty() || items.back().Kind != '%')
                items.push_back({'%', ch});
        } else if (ch == "_")
            items.push_back({'_', ch});
        else
            items.push_back({'c', ch});
    }
    // Greedy matching that backtracks to the last '%', one character at a time.
    size_t v = 0, t = 0;
    // The place to resume from: the last '%' passed, and where in Value its run currently ends.
    // Earlier '%' need no second try, because what follows them has already matched as far left as
    // possible.
    size_t starItem = std::string::npos, starValue = 0;
    while (v < Value.size()) {
        size_t len = SjisCharLength(Value, v);
        if (t < items.size() && (items[t].Kind == '_' ||
                                 (items[t].Kind == 'c' && items[t].Char.size() == len &&
                                  Value.compare(v, len, items[t].Char) == 0))) {
            v += len;
            ++t;
        } else if (t < items.size() && items[t].Kind == '%') {
            starItem = t++;
            starValue = v;
        } else if (starItem != std::string::npos) {
            // The last '%' takes in one more character and the items after it start again. For
            // "%ab" on "aab" the first try fails at the second 'a'; the run then covers the first
            // 'a' and "ab" matches.
            t = starItem + 1;
            starValue += SjisCharLength(Value, starValue);
            v = starValue;
        } else
            return false;
    }
    // Once the value is used up, what is left of the pattern must be able to match nothing, which
    // a '%' can.
    while (t < items.size() && items[t].Kind == '%')
        ++t;
    return t == items.size();
}

// --- The SQL functions

namespace {

using TArgs = const TValue*;

// Empty strings leave the SQL functions as NULL through this helper.
TValue Text(std::string S)
{
    return S.empty() ? TValue::OfNull() : TValue::OfText(std::move(S));
}

// Registered to receive NULL, which ToText makes empty, so joining NULL to 'a' gives 'a'.
TValue Concat(TArgs A, int) { return Text(ToText(A[0]) + ToText(A[1])); }
TValue Add(TArgs A, int) { return NumberAdd(ToNumber(A[0]), ToNumber(A[1])); }
TValue Sub(TArgs A, int) { return NumberSub(ToNumber(A[0]), ToNumber(A[1])); }
TValue Mul(TArgs A, int) { return NumberMul(ToNumber(A[0]), ToNumber(A[1])); }
TValue Div(TArgs A, int) { return NumberDiv(ToNumber(A[0]), ToNumber(A[1])); }
TValue Neg(TArgs A, int) { return NumberSub(TValue::OfInteger(0), ToNumber(A[0])); }
TValue Num(TArgs A, int) { return ToNumber(A[0]); }
TValue DateAddFn(TArgs A, int) { return Text(DateAdd(ToText(A[0]), A[1])); }
TValue DateDiffFn(TArgs A, int) { return DateDiff(ToText(A[0]), ToText(A[1])); }

TValue Like(TArgs A, int N)
{
    int escape = -1;
    if (N > 2) {
        std::string e = ToText(A[2]);
        // The escape must be exactly one character, of one or two bytes.
        if (e.empty() || SjisCharLength(e, 0) != e.size())
            throw EOra(1425);
        // The bytes are made unsigned first; a negative char would spoil the packed value and
        // could pass for "no escape".
        escape = e.size() == 2 ? (static_cast<unsigned char>(e[0]) << 8) | static_cast<unsigned char>(e[1])
                               : static_cast<unsigned char>(e[0]);
    }
    return TValue::OfInteger(LikeMatch(ToText(A[0]), ToText(A[1]), escape) ? 1 : 0);
}

TValue CaseFn(const TValue& V, char (*Map)(char))
{
    std::string s = ToText(V);
    // Moves by whole characters because the second byte of a Shift-JIS character can have the code
    // of an ASCII letter, and changing it would give a different character.
    for (size_t i = 0; i < s.size(); i += SjisCharLength(s, i))
        if (SjisCharLength(s, i) == 1)
            s[i] = Map(s[i]);
    return Text(std::move(s));
}
TValue Upper(TArgs A, int) { return CaseFn(A[0], UpperChar); }
TValue Lower(TArgs A, int) { return CaseFn(A[0], LowerChar); }

TValue Length(TArgs A, int)
{
    return TValue::OfInteger(static_cast<int64_t>(CharStarts(ToText(A[0])).size() - 1));
}
TValue LengthB(TArgs A, int) { return TValue::OfInteger(static_cast<int64_t>(ToText(A[0]).size())); }

// SUBSTR's position and length over Count units: the first unit and the end, or false for
// an empty result.
bool SubRange(TArgs A, int N, long long Count, long long& First, long long& End)
{
    long long pos = WholeArg(A[1]);
    if (pos == 0)
        pos = 1;
    // A negative position counts from the end: with 5 units, -2 becomes 4, so First is 3 and two
    // units remain. Position 0 is read as 1.
    if (pos < 0)
        pos += Count + 1;
    if (pos < 1 || pos > Count)
        return false;
    First = pos - 1;
    End = Count;
    if (N > 2) {
        long long len = WholeArg(A[2]);
        if (len < 1)
            return false;
        // A length past the end is cut to Count, so callers can use End without a further check.
        End = std::min(Count, First + len);
    }
    return true;
}

TValue Substr(TArgs A, int N)
{
    std::string s = ToText(A[0]);
    std::vector<size_t> starts = CharStarts(s);
    long long first, end;
    if (!SubRange(A, N, static_cast<long long>(starts.size()) - 1, first, end))
        return TValue::OfNull();
    return Text(s.substr(starts[first], starts[end] - starts[first]));
}

// By bytes; a double-byte character cut by either end leaves a blank for each byte taken.
TValue SubstrB(TArgs A, int N)
{
    std::string s = ToText(A[0]);
    long long first, end;
    if (!SubRange(A, N, static_cast<long long>(s.size()), first, end))
        return TValue::OfNull();
    std::string r;
    for (size_t i = 0; i < s.size(); i += SjisCharLength(s, i)) {
        long long from = static_cast<long long>(i), to = from + static_cast<long long>(SjisCharLength(s, i));
        // The part of this character that lies within the range. For a double-byte character
        // followed by "a", position 2 and length 2 take the second byte, which becomes a blank,
        // and then the "a".
        long long lo = std::max(from, first), hi = std::min(to, end);
        if (lo >= hi)
            continue;
        r += lo == from && hi == to ? s.substr(i, to - from) : std::string(hi - lo, ' ');
    }
    return Text(std::move(r));
}

TValue Instr(TArgs A, int N)
{
    std::string s = ToText(A[0]), sub = ToText(A[1]);
    long long pos = N > 2 ? WholeArg(A[2]) : 1;
    long long occurrence = N > 3 ? WholeArg(A[3]) : 1;
    if (occurrence < 1)
        throw EOra(1428, {NumberText(TValue::OfInteger(occurrence))});
    if (pos == 0)
        return TValue::OfInteger(0);
    std::vector<size_t> starts = CharStarts(s);
    long long count = static_cast<long long>(starts.size()) - 1;
    long long found = 0;
    long long step = pos > 0 ? 1 : -1;
    // A negative position starts that many characters from the end and moves left, yet the result
    // still counts from the front. Moving one character at a time lets matches overlap: the second
    // "aa" in "aaa" is at 2. A start outside the text finds nothing.
    for (long long c = pos > 0 ? pos - 1 : count + pos; c >= 0 && c < count; c += step)
        if (s.compare(starts[c], sub.size(), sub) == 0 && ++found == occurrence)
            return TValue::OfInteger(c + 1);
    return TValue::OfInteger(0);
}

// LPAD and RPAD to Width display columns (bytes). A double-byte character that would be
// split, of the value or of the padding, gives way to a blank.
TValue Pad(TArgs A, int N, bool Left)
{
    std::string s = ToText(A[0]);
    long long width = std::min(WholeArg(A[1]), 4000LL);
    std::string pad = N > 2 ? ToText(A[2]) : " ";
    if (width < 1 || pad.empty())
        return TValue::OfNull();
    size_t w = static_cast<size_t>(width);
    // A value that is already wide enough is cut from the right, for LPAD as well. Whole
    // characters are kept while they fit, and a blank fills the column a split one would leave.
    if (s.size() >= w) {
        size_t keep = 0;
        while (keep < s.size() && keep + SjisCharLength(s, keep) <= w)
            keep += SjisCharLength(s, keep);
        return Text(s.substr(0, keep) + std::string(w - keep, ' '));
    }
    std::string fill;
    // The padding repeats from its start when i wraps. If one column is left and the next padding
    // character needs two, a blank takes its place, so the result is exactly w bytes.
    for (size_t i = 0; fill.size() < w - s.size(); i = (i + SjisCharLength(pad, i)) % pad.size()) {
        size_t len = SjisCharLength(pad, i);
        fill += fill.size() + len <= w - s.size() ? pad.substr(i, len) : std::string(1, ' ');
    }
    return Text(Left ? fill + s : s + fill);
}
TValue Lpad(TArgs A, int N) { return Pad(A, N, true); }
TValue Rpad(TArgs A, int N) { return Pad(A, N, false); }

// Trims the characters in Set from either end.
std::string TrimSet(const std::string& S, const std::string& Set, bool Leading, bool Trailing)
{
    std::vector<size_t> starts = CharStarts(S);
    // Compares whole characters, so a single-byte character in Set cannot match half of a
    // double-byte one.
    auto inSet = [&](size_t From, size_t To) {
        std::string ch = S.substr(From, To - From);
        for (size_t i = 0; i < Set.size(); i += SjisCharLength(Set, i))
            if (Set.compare(i, SjisCharLength(Set, i), ch) == 0)
                return true;
        return false;
    };
    size_t first = 0, last = starts.size() - 1;
    while (Leading && first < last && inSet(starts[first], starts[first + 1]))
        ++first;
    while (Trailing && last > first && inSet(starts[last - 1], starts[last]))
        --last;
    return S.substr(starts[first], starts[last] - starts[first]);
}

TValue Trim(TArgs A, int)
{
    std::string where = ToText(A[1]), set = ToText(A[2]);
    if (SjisCharLength(set, 0) != set.size())
        throw EOra(30001);
    // "L" trims the front alone and "T" the end alone; other values trim both.
    return Text(TrimSet(ToText(A[0]), set, where != "T", where != "L"));
}
TValue Ltrim(TArgs A, int N) { return Text(TrimSet(ToText(A[0]), N > 1 ? ToText(A[1]) : " ", true, false)); }
TValue Rtrim(TArgs A, int N) { return Text(TrimSet(ToText(A[0]), N > 1 ? ToText(A[1]) : " ", false, true)); }

TValue Replace(TArgs A, int N)
{
    if (A[0].IsNull())
        return A[0];
    std::string s = ToText(A[0]), from = ToText(A[1]), to = N > 2 ? ToText(A[2]) : std::string();
    // Nothing to look for leaves the text as it is. A missing or NULL replacement is an empty one,
    // so the matches are removed.
    if (from.empty())
        return Text(s);
    std::string r;
    for (size_t i = 0; i < s.size();) {
        // Matches are tried at character starts alone, and the search goes on after the match, so
        // inserted text is not searched again.
        if (s.compare(i, from.size(), from) == 0) {
            r += to;
            i += from.size();
        } else {
            r.append(s, i, SjisCharLength(s, i));
            i += SjisCharLength(s, i);
        }
    }
    return Text(std::move(r));
}

int Places(TArgs A, int N)
{
    // The limits keep the value within int and close to the range of exponents ValueOfDec allows.
    return N > 1 ? static_cast<int>(std::max(-130LL, std::min(130LL, WholeArg(A[1])))) : 0;
}
TValue Round(TArgs A, int N) { return RoundNumber(A[0], Places(A, N), false); }
TValue Trunc(TArgs A, int N) { return RoundNumber(A[0], Places(A, N), true); }
TValue RoundDateFn(TArgs A, int N) { return Text(RoundDate(ToText(A[0]), N > 1 ? ToText(A[1]) : "DD", false)); }
TValue TruncDateFn(TArgs A, int N) { return Text(RoundDate(ToText(A[0]), N > 1 ? ToText(A[1]) : "DD", true)); }
TValue Mod(TArgs A, int) { return NumberMod(ToNumber(A[0]), ToNumber(A[1])); }

TValue Abs(TArgs A, int)
{
    TValue n = ToNumber(A[0]);
    // The lowest 64-bit integer has no positive counterpart in 64 bits, so the negation is done in
    // 128.
    if (n.Kind == TValue::vkInteger)
        return n.Int < 0 ? Wide(-static_cast<__int128>(n.Int)) : n;
    return TValue::OfReal(std::fabs(n.Real));
}

TValue ToCharNum(TArgs A, int N)
{
    if (N < 2)
        return Text(ToText(A[0]));
    return Text(NumberFormat(A[0], ToText(A[1])));
}

TValue ToCharDate(TArgs A, int N)
{
    // The kind of the value is known only at run time, so a number that arrives here is still
    // formatted as one.
    if (A[0].Kind == TValue::vkInteger || A[0].Kind == TValue::vkReal)
        return ToCharNum(A, N);
    return Text(DateText(ToText(A[0]), N > 1 ? ToText(A[1]) : "RR-MM-DD"));
}

TValue ToNumberFn(TArgs A, int N)
{
    // A value that is already a number needs no format, which is then not even checked.
    if (N < 2 || A[0].Kind == TValue::vkInteger || A[0].Kind == TValue::vkReal)
        return ToNumber(A[0]);
    return NumberFromText(ToText(A[0]), ToText(A[1]));
}

TValue ToDate(TArgs A, int N) { return Text(DateFromText(ToText(A[0]), N > 1 ? ToText(A[1]) : "RR-MM-DD")); }
TValue SysdateFn(TArgs, int) { return TValue::OfText(Sysdate()); }

// The size arguments of the store functions: NULL when the column has none.
bool SizeArg(const TValue& V, long long& Size)
{
    // Leaves Size untouched for NULL, so callers set their default before the call.
    if (V.IsNull())
        return false;
    Size = WholeArg(V);
    return true;
}

TValue StoreNumberFn(TArgs A, int)
{
    long long precision = 0, scale = 0;
    bool hasPrecision = SizeArg(A[1], precision);
    bool hasScale = SizeArg(A[2], scale);
    // Both NULL leaves precision 0, which StoreNumber takes as no limit. A scale without a
    // precision gets the full 38 digits, so that the value is still rounded.
    if (!hasPrecision && hasScale)
        precision = 38; // INTEGER: NUMBER(*,0)
    return StoreNumber(A[0], static_cast<int>(precision), static_cast<int>(scale));
}

long long SizeOr0(const TValue& V)
{
    long long n = 0;
    SizeArg(V, n);
    return std::max(0LL, n);
}
TValue StoreVarcharFn(TArgs A, int) { return StoreVarchar(A[0], static_cast<size_t>(SizeOr0(A[1]))); }
TValue StoreCharFn(TArgs A, int) { return StoreChar(A[0], static_cast<size_t>(SizeOr0(A[1]))); }
TValue StoreDateFn(TArgs A, int) { return StoreDate(A[0]); }
TValue StoreRawFn(TArgs A, int) { return StoreRaw(A[0], static_cast<size_t>(SizeOr0(A[1]))); }

struct TFunction
{
    const char* Name;
    // CallScalar holds its arguments in a fixed array, so MaxArgs must not exceed the 4 places
    // there.
    int MinArgs, MaxArgs;
    bool NullOut;       // any NULL argument gives NULL without a call
    // Tells SQLite that equal arguments give equal results, which lets it reuse a result.
    // ora_sysdate reads the clock and must not claim this.
    bool Deterministic;
    TValue (*Call)(TArgs, int);
};

// The entries' addresses are handed to SQLite as user data, so the table must live as long as the
// connections that use it. Functions that give NULL a meaning, such as ora_concat, ora_replace and
// the store functions, have NullOut off.
const TFunction kFunctions[] = {
    {"ora_concat", 2, 2, false, true, Concat},
    {"ora_add", 2, 2, true, true, Add},
    {"ora_sub", 2, 2, true, true, Sub},
    {"ora_mul", 2, 2, true, true, Mul},
    {"ora_div", 2, 2, true, true, Div},
    {"ora_neg", 1, 1, true, true, Neg},
    {"ora_date_add", 2, 2, true, true, DateAddFn},
    {"ora_date_diff", 2, 2, true, true, DateDiffFn},
    {"ora_num", 1, 1, true, true, Num},
    {"ora_like", 2, 3, true, true, Like},
    {"ora_upper", 1, 1, true, true, Upper},
    {"ora_lower", 1, 1, true, true, Lower},
    {"ora_length", 1, 1, true, true, Length},
    {"ora_lengthb", 1, 1, true, true, LengthB},
    {"ora_substr", 2, 3, true, true, Substr},
    {"ora_substrb", 2, 3, true, true, SubstrB},
    {"ora_instr", 2, 4, true, true, Instr},
    {"ora_lpad", 2, 3, true, true, Lpad},
    {"ora_rpad", 2, 3, true, true, Rpad},
    {"ora_trim", 3, 3, true, true, Trim},
    {"ora_ltrim", 1, 2, true, true, Ltrim},
    {"ora_rtrim", 1, 2, true, true, Rtrim},
    {"ora_replace", 2, 3, false, true, Replace},
    {"ora_round", 1, 2, true, true, Round},
    {"ora_trunc", 1, 2, true, true, Trunc},
    {"ora_round_date", 1, 2, true, true, RoundDateFn},
    {"ora_trunc_date", 1, 2, true, true, TruncDateFn},
    {"ora_mod", 2, 2, true, true, Mod},
    {"ora_abs", 1, 1, true, true, Abs},
    {"ora_to_char_num", 1, 2, true, true, ToCharNum},
    {"ora_to_char_date", 1, 2, true, true, ToCharDate},
    {"ora_to_number", 1, 2, true, true, ToNumberFn},
    {"ora_to_date", 1, 2, true, true, ToDate},
    {"ora_sysdate", 0, 0, false, false, SysdateFn},
    {"ora_store_number", 3, 3, false, true, StoreNumberFn},
    {"ora_store_varchar", 2, 2, false, true, StoreVarcharFn},
    {"ora_store_char", 2, 2, false, true, StoreCharFn},
    {"ora_store_date", 1, 1, false, true, StoreDateFn},
    {"ora_store_raw", 2, 2, false, true, StoreRawFn},
};

// SQLite's value as the engine's; '' and an empty blob are NULL, as every empty string is.
TValue FromSqlite(sqlite3_value* V)
{
    switch (sqlite3_value_type(V)) {
    case SQLITE_INTEGER: return TValue::OfInteger(sqlite3_value_int64(V));
    case SQLITE_FLOAT: return TValue::OfReal(sqlite3_value_double(V));
    case SQLITE_TEXT: {
        // The text is fetched before its length, because fetching it may convert the value and
        // change the number of bytes.
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(V));
        int n = sqlite3_value_bytes(V);
        return n ? TValue::OfText(std::string(p, n)) : TValue::OfNull();
    }
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_value_blob(V));
        int n = sqlite3_value_bytes(V);
        return n ? TValue::OfBlob(std::string(p, n)) : TValue::OfNull();
    }
    default: return TValue::OfNull();
    }
}

void Result(sqlite3_context* Ctx, const TValue& V)
{
    switch (V.Kind) {
    case TValue::vkInteger: sqlite3_result_int64(Ctx, V.Int); break;
    case TValue::vkReal: sqlite3_result_double(Ctx, V.Real); break;
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since V is gone soon after the call
    // returns.
    case TValue::vkText:
        if (V.Bytes.empty())
            sqlite3_result_null(Ctx);
        else
            sqlite3_result_text(Ctx, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT);
        break;
    case TValue::vkBlob:
        if (V.Bytes.empty())
            sqlite3_result_null(Ctx);
        else
            sqlite3_result_blob(Ctx, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT);
        break;
    default: sqlite3_result_null(Ctx);
    }
}

void ResultError(sqlite3_context* Ctx, const EOra& E)
{
    // SQLite copies the message, so the temporary string may end with this statement.
    sqlite3_result_error(Ctx, OraErrorText(E.Code, E.Args).c_str(), -1);
}

void CallScalar(sqlite3_context* Ctx, int Argc, sqlite3_value** Argv)
{
    const TFunction* f = static_cast<const TFunction*>(sqlite3_user_data(Ctx));
    TValue args[4];
    for (int i = 0; i < Argc; ++i) {
        args[i] = FromSqlite(Argv[i]);
        // Stops at the first NULL, so functions with NullOut can rely on real values in the
        // arguments they were given.
        if (f->NullOut && args[i].IsNull()) {
            sqlite3_result_null(Ctx);
            return;
        }
    }
    // SQLite is C code and cannot pass C++ exceptions on, so a failed call is reported as an error
    // of the SQL statement.
    try {
        Result(Ctx, f->Call(args, Argc));
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(Ctx);
    }
}

// SUM and AVG: integers while the sum stays within 64 bits, then a wide sum; 15 significant
// digits at the end, as the arithmetic keeps them.
struct TSum
{
    // SQLite clears the memory before the first use, and all zeros is the right starting state, so
    // there is no setup step. Any stays false when there were no values or just NULLs.
    bool Any;
    bool Real;
    // 128 bits let a running sum leave the 64-bit range and come back without loss. Once Real is
    // set this field is no longer used and Sum holds the total.
    __int128 Int;
    long double Sum;
    int64_t Count;
};

// SQLite's aggregate memory is aligned to 8 bytes only; the wide sum needs 16.
TSum* SumOf(sqlite3_context* Ctx, bool Create)
{
    // The spare bytes leave room to move up to an aligned address. A size of 0 asks for the
    // existing memory without allocating, which gives null if no row was stepped.
    void* raw = sqlite3_aggregate_context(Ctx, Create ? sizeof(TSum) + alignof(TSum) : 0);
    if (!raw)
        return nullptr;
    uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the next multiple of the alignment: with 16, an address ending in 08 moves to
    // the one ending in 10, both in hexadecimal. The block stays put for the whole aggregate, so
    // each call finds the same TSum.
    return reinterpret_cast<TSum*>((at + alignof(TSum) - 1) & ~(uintptr_t(alignof(TSum)) - 1));
}

void SumStep(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    TSum* s = SumOf(Ctx, true);
    if (!s)
        return sqlite3_result_error_nomem(Ctx);
    try {
        TValue v = ToNumber(FromSqlite(Argv[0]));
        // NULLs are left out of the count as well as the sum, so AVG divides by the number of
        // values and not of rows.
        if (v.IsNull())
            return;
        s->Any = true;
        ++s->Count;
        if (v.Kind == TValue::vkInteger && !s->Real)
            s->Int += v.Int;
        else {
            // The first real takes over the integer total gathered so far; from then on integers
            // are added to Sum as well.
            if (!s->Real)
                s->Sum = static_cast<long double>(s->Int);
            s->Real = true;
            s->Sum += Ld(v);
        }
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    }
}

void Final(sqlite3_context* Ctx, bool Average)
{
    TSum* s = SumOf(Ctx, false);
    if (!s || !s->Any)
        return sqlite3_result_null(Ctx);
    try {
        TValue total = s->Real ? Real15(s->Sum) : Wide(s->Int);
        // NumberDiv keeps an even average as an integer: 1 and 3 give 2, while 1 and 2 give 1.5.
        // Count is at least 1 here because Any is set.
        Result(Ctx, Average ? NumberDiv(total, TValue::OfInteger(s->Count)) : total);
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    }
}
void SumFinal(sqlite3_context* Ctx) { Final(Ctx, false); }
void AvgFinal(sqlite3_context* Ctx) { Final(Ctx, true); }

} // namespace

void RegisterFunctions(sqlite3* Db)
{
    // Each allowed number of arguments is registered by itself, so SQLite refuses a wrong count
    // before CallScalar runs. The entry travels as user data, which is how one callback serves the
    // whole table.
    for (const TFunction& f : kFunctions)
        for (int n = f.MinArgs; n <= f.MaxArgs; ++n)
            sqlite3_create_function_v2(Db, f.Name, n, SQLITE_UTF8 | (f.Deterministic ? SQLITE_DETERMINISTIC : 0),
                                       const_cast<TFunction*>(&f), CallScalar, nullptr, nullptr, nullptr);
    // Aggregates have no scalar callback, just a step and a final one. ora_sum and ora_avg gather
    // the same TSum through SumStep and differ only at the end.
    sqlite3_create_function_v2(Db, "ora_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               SumStep, SumFinal, nullptr);
    sqlite3_create_function_v2(Db, "ora_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               SumStep, AvgFinal, nullptr);
}

} // namespace Standin
