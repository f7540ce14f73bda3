// Dates, times, time stamps and the process's format settings (declared in SysUtils.h).
#include "framework/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Time-stamp day of 30 December 1899 (1 January 0001 is day 1).
constexpr int64_t kDateDelta = 693594;
// Days from 1 January 0001 (day 0 here) to 1 March 0000, the start of the era the
// calendar arithmetic counts from.
constexpr int64_t kEpochShift = 306;

bool IsLeapYear(int Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

// Month must already be 1 to 12, because it indexes the table unchecked; TryEncodeDate tests the
// month before it calls this.
int DaysInMonth(int Year, int Month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

// Days since 1 January 0001 (that day being 0) of a proleptic Gregorian date; the years
// are counted from 1 March so that the leap day comes last.
int64_t DaysFromCivil(int64_t Year, int Month, int Day)
{
    // January and February become months 10 and 11 of the year before: 1 January 0001 is year 0,
    // day 306, and subtracting kEpochShift gives 0.
    Year -= Month <= 2;
    // Dividing downwards instead of towards zero keeps yearOfEra within 0 to 399 for negative
    // years too.
    int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
    int64_t yearOfEra = Year - era * 400;
    // 153 days per five months reproduces the 31, 30, 31, 30, 31 pattern that starts in March.
    // December is month 9 here, and (153 * 9 + 2) / 5 = 275 days lie before it.
    int64_t dayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - kEpochShift;
}

// Inverse of DaysFromCivil. For 693593 days it finds era 4, dayOfEra 109511, yearOfEra 299 and
// dayOfYear 304, which is 30 December 1899.
void CivilFromDays(int64_t Days, int64_t& Year, int& Month, int& Day)
{
    Days += kEpochShift;
    int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    int64_t dayOfEra = Days - era * 146097;
    // The corrections remove the leap days gathered so far in the era, so that dividing by 365
    // does not run into the next year too early.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    Day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Year = yearOfEra + era * 400 + (Month <= 2);
}

// Whole days (towards zero) and milliseconds of the day of a date-time. A time that rounds
// to midnight belongs to the next calendar day. Values whose day does not fit a time
// stamp raise EConvertError.
void SplitDateTime(TDateTime Value, int64_t& Days, int64_t& MSecs)
{
    // The limit leaves room to add kDateDelta and still fit an int, even after the carry of one
    // day below.
    constexpr double kLimit = 2147483647.0 - kDateDelta;
    if (!std::isfinite(Value) || std::fabs(Value) >= kLimit)
        throw EConvertError(Format("%g is not a valid date and time", Value));
    double whole = std::trunc(Value);
    Days = static_cast<int64_t>(whole);
    // The time runs forward within the day for negative values as well: -1.25 is day -1 at
    // 21600000 ms, or 06:00.
    MSecs = std::llround(std::fabs(Value - whole) * kMSecsPerDay);
    // -1.9999999999 has day -1 and rounds to 86400000 ms, so it becomes day 0 at midnight. Without
    // the carry the hour would decode as 24.
    if (MSecs >= kMSecsPerDay) {
        MSecs -= kMSecsPerDay;
        ++Days;
    }
}

// Settings are read by any thread: the texts under a lock, the separator atomically.
struct TFormatSettings
{
    std::mutex Lock;
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongTimeFormat = "hh:nn:ss";
    std::atomic<char> DecimalSeparator{'.'};
    std::atomic<char> DateSeparator{0}; // 0: not yet read from the locale
};

// The settings are built on the first call, so other static initialisers can use them whatever
// their order.
TFormatSettings& Settings()
{
    static TFormatSettings settings;
    return settings;
}

} // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month))
        return false;
    // DaysFromCivil counts from 0 and kDateDelta from 1, hence the + 1: 30 December 1899 gives
    // 693593 + 1 - 693594 = 0.
    Value = static_cast<double>(DaysFromCivil(Year, Month, Day) + 1 - kDateDelta);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime value;
    if (!TryEncodeDate(Year, Month, Day, value))
        throw EConvertError(Format("%d/%d/%d is not a valid date", Year, Month, Day));
    return value;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
        MSec > 999)
        return false;
    // Milliseconds of the day divided by the length of a day: 06:00 is 21600000 / 86400000 = 0.25.
    Value = ((Hour * 60 + Min) * 60 + Sec) * 1000.0 + MSec;
    Value /= kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime value;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, value))
        throw EConvertError(Format("%d:%d:%d.%d is not a valid time", Hour, Min, Sec, MSec));
    return value;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec)
{
    TDateTime date = EncodeDate(Year, Month, Day);
    TDateTime time = EncodeTime(Hour, Min, Sec, MSec);
    // Before day 0 the time is subtracted, as SplitDateTime expects: 29 December 1899 06:00 is -1
    // - 0.25 = -1.25.
    return date < 0 ? date - time : date + time;
}

// DecodeDate and DecodeTime share SplitDateTime, so they agree when a time rounds up to midnight:
// the date moves on and the time reads 00:00.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day)
{
    int64_t days, msecs;
    SplitDateTime(Value, days, msecs);
    int64_t year;
    CivilFromDays(days + kDateDelta - 1, year, Month, Day);
    Year = static_cast<int>(year);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec)
{
    int64_t days, msecs;
    SplitDateTime(Value, days, msecs);
    int ms = static_cast<int>(msecs);
    MSec = ms % 1000;
    Sec = ms / 1000 % 60;
    Min = ms / 60000 % 60;
    Hour = ms / 3600000;
}

TTimeStamp DateTimeToTimeStamp(TDateTime Value)
{
    int64_t days, msecs;
    SplitDateTime(Value, days, msecs);
    // The casts cannot overflow, because SplitDateTime has limited the days and kept the
    // milliseconds below one day.
    return {static_cast<int>(msecs), static_cast<int>(days + kDateDelta)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& Value)
{
    if (Value.Date <= 0 || Value.Time < 0 || Value.Time >= kMSecsPerDay)
        throw EConvertError(Format("Invalid time stamp (date %d, time %d)", Value.Date, Value.Time));
    // For date 693593 and time 21600000 the day is -1 and the sum -86400000 - 21600000, which
    // gives -1.25.
    int64_t days = Value.Date - kDateDelta;
    // The fraction is the time of day on either side of 30 December 1899.
    int64_t msecs = days * kMSecsPerDay + (days < 0 ? -Value.Time : Value.Time);
    return static_cast<double>(msecs) / kMSecsPerDay;
}

double TimeStampToMSecs(const TTimeStamp& Value)
{
    return static_cast<double>(Value.Date) * kMSecsPerDay + Value.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs)
{
    double days = std::floor(MSecs / kMSecsPerDay);
    // NaN passes both range comparisons, so it needs the isfinite test. Day numbers start at 1, as
    // in TimeStampToDateTime.
    if (!std::isfinite(MSecs) || days < 1 || days > 2147483647.0)
        throw EConvertError(Format("%g is not a valid time stamp in milliseconds", MSecs));
    return {static_cast<int>(MSecs - days * kMSecsPerDay), static_cast<int>(days)};
}

namespace {

// Returns a copy made under the lock, so the caller can go on using the text while another thread
// replaces the setting.
std::string ReadFormat(std::string TFormatSettings::*Field)
{
    std::lock_guard<std::mutex> lock(Settings().Lock);
    return Settings().*Field;
}

void WriteFormat(std::string TFormatSettings::*Field, const std::string& Value)
{
    std::lock_guard<std::mutex> lock(Settings().Lock);
    Settings().*Field = Value;
}

} // namespace

std::string ShortDateFormat()
{
    return ReadFormat(&TFormatSettings::ShortDateFormat);
}

void SetShortDateFormat(const std::string& Value)
{
    WriteFormat(&TFormatSettings::ShortDateFormat, Value);
}

std::string LongTimeFormat()
{
    return ReadFormat(&TFormatSettings::LongTimeFormat);
}

void SetLongTimeFormat(const std::string& Value)
{
    WriteFormat(&TFormatSettings::LongTimeFormat, Value);
}

char DecimalSeparator()
{
    return Settings().DecimalSeparator.load();
}

void SetDecimalSeparator(char Value)
{
    Settings().DecimalSeparator.store(Value);
}

namespace {

struct TDateParts
{
    int Year, Month, Day, Hour, Min, Sec, MSec;
    bool HasTime;
};

char UpperAscii(char C)
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

// Pads with zeros on the left but never shortens: 7 in 2 digits gives "07", 123 in 2 digits stays
// "123".
void AppendNumber(std::string& Out, int Value, int Digits)
{
    std::string text = IntToStr(Value);
    if (static_cast<int>(text.size()) < Digits)
        Out.append(Digits - text.size(), '0');
    Out += text;
}

// Nested is false inside the settings' own formats, so that a "c" there cannot recurse.
void AppendFormatted(std::string& Out, const std::string& Fmt, const TDateParts& P, bool Nested)
{
    // Holds the last letter token, so that an "m" can be read as minutes after an hour. Separators
    // and quoted text leave it unchanged.
    char lastLetter = 0;
    size_t i = 0;
    while (i < Fmt.size()) {
        int len = CharLengthAt(Fmt, i);
        // Double-byte characters are copied whole; otherwise their second byte could be taken for
        // a format letter or a quote.
        if (len == 2) {
            Out.append(Fmt, i, 2);
            i += 2;
            continue;
        }
        char c = Fmt[i];
        if (c == '\'' || c == '"') {
            // Quoted text runs to the matching quote, double-byte characters included.
            size_t j = i + 1;
            while (j < Fmt.size() && Fmt[j] != c)
                j += CharLengthAt(Fmt, j);
            // Without a closing quote, j ends at or past the end of the format; the minimum then
            // copies just what is left.
            Out.append(Fmt, i + 1, std::min(j, Fmt.size()) - i - 1);
            i = j + 1;
            continue;
        }
        char token = UpperAscii(c);
        // A run of the same letter, in either case, forms one token, and its length selects the
        // width.
        size_t count = 1;
        while (i + count < Fmt.size() && UpperAscii(Fmt[i + count]) == token)
            ++count;
        if (token >= 'A' && token <= 'Z') {
            // In "hh:mm" the "mm" follows an hour and prints minutes; in "yyyy/mm" it prints the
            // month. "nn" means minutes anywhere.
            if (token == 'M' && lastLetter == 'H')
                token = 'N';
            lastLetter = token;
        }
        switch (token) {
        case 'Y':
            // One or two letters print the year's last two digits, three or more print four: 2024
            // gives "24" or "2024".
            if (count <= 2)
                AppendNumber(Out, P.Year % 100, 2);
            else
                AppendNumber(Out, P.Year, 4);
            break;
        case 'M':
        case 'D':
        case 'H':
        case 'N':
        case 'S': {
            // Longer runs are cut to two digits, so "mmmm" prints the same number as "mm".
            count = std::min<size_t>(count, 2);
            int value = token == 'M' ? P.Month
                        : token == 'D' ? P.Day
                        : token == 'H' ? P.Hour
                        : token == 'N' ? P.Min
                                       : P.Sec;
            AppendNumber(Out, value, static_cast<int>(count));
            break;
        }
        case 'Z':
            // Only "zzz" pads: 5 ms prints "005" there, and "5" for "z" or "zz".
            count = std::min<size_t>(count, 3);
            AppendNumber(Out, P.MSec, count == 3 ? 3 : 1);
            break;
        case 'C':
            // Each "c" is expanded on its own, so the run is cut to one letter. With Nested false
            // it prints nothing.
            count = 1;
            if (Nested) {
                AppendFormatted(Out, ShortDateFormat(), P, false);
                if (P.HasTime) {
                    Out += ' ';
                    AppendFormatted(Out, LongTimeFormat(), P, false);
                }
            }
            break;
        default:
            // Anything else is copied as written, including "/" and ":"; the DateSeparator setting
            // plays no part in formatting.
            Out.append(Fmt, i, count);
            break;
        }
        i += count;
    }
}

} // namespace

// Decodes the value once and lets AppendFormatted walk the format. At exactly midnight HasTime is
// false, so "c" prints the date alone. Values out of range raise EConvertError from the decoding.
std::string FormatDateTime(const std::string& Format, TDateTime Value)
{
    TDateParts parts;
    DecodeDate(Value, parts.Year, parts.Month, parts.Day);
    DecodeTime(Value, parts.Hour, parts.Min, parts.Sec, parts.MSec);
    parts.HasTime = parts.Hour != 0 || parts.Min != 0 || parts.Sec != 0 || parts.MSec != 0;
    std::string result;
    AppendFormatted(result, Format, parts, true);
    return result;
}

std::string DateTimeToStr(TDateTime Value)
{
    return FormatDateTime("c", Value);
}

// Reads the locale on first use and caches the answer. Storing 0 through SetDateSeparator makes
// the next call read the locale again.
char DateSeparator()
{
    char value = Settings().DateSeparator.load();
    if (value == 0) {
        char buf[8] = {};
        // The returned length includes the terminating NUL, so more than 1 means there is a
        // character to take.
        value = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buf, sizeof buf) > 1 ? buf[0]
                                                                                        : '/';
        // If another thread stored a separator in the meantime, the exchange fails and puts that
        // value in expected; it wins over the locale's.
        char expected = 0;
        if (!Settings().DateSeparator.compare_exchange_strong(expected, value))
            value = expected;
    }
    return value;
}

void SetDateSeparator(char Value)
{
    Settings().DateSeparator.store(Value);
}

// Day runs from 1 for Sunday to 7 for Saturday, as DayOfWeek returns it. Other numbers, or a
// failed locale query, give an empty string.
std::string LongDayNames(int Day)
{
    if (Day < 1 || Day > 7)
        return "";
    // The locale numbers its days from Monday.
    LCTYPE type = Day == 1 ? LOCALE_SDAYNAME7 : LOCALE_SDAYNAME1 + static_cast<LCTYPE>(Day - 2);
    char buf[80] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf) <= 1)
        return "";
    return buf;
}

// Day 1 of the time stamps is a Monday, so 1 % 7 + 1 = 2. For 30 December 1899, 693594 % 7 + 1 =
// 7, a Saturday.
int DayOfWeek(TDateTime Value)
{
    return DateTimeToTimeStamp(Value).Date % 7 + 1;
}

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Reads an unsigned number of at most 9 digits at I.
bool ReadNumber(const std::string& S, size_t& I, int& Value, int& Digits)
{
    // Nine digits fit an int, so the sum cannot overflow; a tenth digit makes the call fail.
    // Digits counts leading zeros, which lets the caller tell "24" from "0024".
    size_t start = I;
    Value = 0;
    while (I < S.size() && IsDigit(S[I]) && I - start < 9)
        Value = Value * 10 + (S[I++] - '0');
    Digits = static_cast<int>(I - start);
    return Digits > 0 && (I >= S.size() || !IsDigit(S[I]));
}

void SkipBlanks(const std::string& S, size_t& I)
{
    while (I < S.size() && S[I] == ' ')
        ++I;
}

bool ScanTime(const std::string& S, size_t& I, TDateTime& Value)
{
    int parts[4] = {0, 0, 0, 0};
    int digits;
    int count = 0;
    while (count < 4) {
        if (!ReadNumber(S, I, parts[count], digits))
            return false;
        ++count;
        // A colon may follow only the first two numbers and a point only the third.
        if (I < S.size() && ((S[I] == ':' && count < 3) || (S[I] == '.' && count == 3)))
            ++I;
        else
            break;
    }
    return count >= 2 && TryEncodeTime(parts[0], parts[1], parts[2], parts[3], Value);
}

// Year, month and day order of a short-date format, and the separators it writes.
void DateOrder(const std::string& Format, char Order[3], std::string& Separators)
{
    int n = 0;
    char last = 0;
    for (size_t i = 0; i < Format.size(); i += CharLengthAt(Format, i)) {
        char c = UpperAscii(Format[i]);
        if (CharLengthAt(Format, i) == 1 && (c == 'Y' || c == 'M' || c == 'D')) {
            // Only the first appearance of each token counts: "d.m.yy" gives the order D, M, Y.
            if (c != last && n < 3 && std::find(Order, Order + n, c) == Order + n)
                Order[n++] = c;
            last = c;
        } else {
            last = 0;
            // Blanks are left out because one marks the end of the date and the start of the time.
            if (CharLengthAt(Format, i) == 1 && !IsDigit(c) && c != ' ' && c != '\'' &&
                c != '"')
                Separators += c;
        }
    }
    // A format without all three tokens falls back to year, month, day.
    if (n < 3) {
        Order[0] = 'Y';
        Order[1] = 'M';
        Order[2] = 'D';
    }
}

} // namespace

bool TryStrToDateTime(const std::string& S, const std::string& Fmt, TDateTime& Value)
{
    // Value is meaningful only when the result is true; a time followed by stray text may already
    // have set it.
    size_t i = 0;
    SkipBlanks(S, i);
    // A colon right after the first digits means there is no date. The result is then a plain
    // fraction, a time on day 0.
    size_t digitsEnd = S.find_first_not_of("0123456789", i);
    if (digitsEnd != std::string::npos && S[digitsEnd] == ':') {
        // A time alone.
        if (!ScanTime(S, i, Value))
            return false;
        SkipBlanks(S, i);
        return i == S.size();
    }
    char order[3];
    // The current date separator is accepted besides those in Fmt, which DateOrder appends.
    std::string separators(1, DateSeparator());
    DateOrder(Fmt, order, separators);
    int numbers[3];
    int digits[3];
    int count = 0;
    while (count < 3) {
        if (!ReadNumber(S, i, numbers[count], digits[count]))
            return false;
        ++count;
        // Once a separator is consumed another number must follow, so "2024/5/" is rejected.
        if (count < 3 && i < S.size() && separators.find(S[i]) != std::string::npos)
            ++i;
        else
            break;
    }
    if (count < 2)
        return false;
    int year = -1, month = 0, day = 0, yearDigits = 4;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == 'Y') {
                year = numbers[k];
                yearDigits = digits[k];
            } else if (order[k] == 'M') {
                month = numbers[k];
            } else {
                day = numbers[k];
            }
        }
    } else {
        // Two numbers: month and day in the format's order, the current year.
        bool monthFirst = std::find(order, order + 3, 'M') < std::find(order, order + 3, 'D');
        // With the order D, M, Y, "31.5" gives day 31 and month 5.
        month = numbers[monthFirst ? 0 : 1];
        day = numbers[monthFirst ? 1 : 0];
        SYSTEMTIME now;
        GetLocalTime(&now);
        year = now.wYear;
    }
    // Years of one or two digits fall in 1950 to 2049: 49 becomes 2049 and 50 becomes 1950. "0024"
    // has four digits and stays 24. The current year filled in above is untouched, as yearDigits
    // is still 4.
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    SkipBlanks(S, i);
    if (i == S.size()) {
        Value = date;
        return true;
    }
    TDateTime time;
    if (!ScanTime(S, i, time))
        return false;
    SkipBlanks(S, i);
    if (i != S.size())
        return false;
    // The same sign rule as in EncodeDateTime.
    Value = date < 0 ? date - time : date + time;
    return true;
}

// The raising form of TryStrToDateTime; the message quotes the input.
TDateTime StrToDateTime(const std::string& S, const std::string& Fmt)
{
    TDateTime value;
    if (!TryStrToDateTime(S, Fmt, value))
        throw EConvertError(Format("'%s' は正しい日付ではありません", S.c_str()));
    return value;
}

// Uses the short date format in force at the time of the call for the number order.
TDateTime StrToDateTime(const std::string& S)
{
    return StrToDateTime(S, ShortDateFormat());
}
