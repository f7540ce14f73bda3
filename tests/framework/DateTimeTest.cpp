/*
 * Checks the date and time functions against fixed tables, with a date held as a double: whole
 * days from 1899-12-30 and the time of day as the fraction. Encoding, decoding, time stamps and
 * text are each run over zero, positive and negative days, since the fraction changes direction
 * below zero. Later tests change the process's format settings, so they hold a
 * TFormatSettingsGuard for their whole length. The last one reads those settings on one thread
 * while a second thread keeps setting them.
 */
#include "framework/SysUtils.h"
#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct DateCase
{
    const char* name;
    int year, month, day;
    double value;
};

// Day numbers follow the Gregorian rules over the whole range, without the calendar change of
// 1582: 4 October (-115869) and 15 October (-115858) of that year lie 11 days apart. 1900 has no
// 29 February, so the 28th is 60 and 1 March is 61.
const DateCase kDates[] = {
    {"zero day", 1899, 12, 30, 0},
    {"day after zero", 1899, 12, 31, 1},
    {"day before zero", 1899, 12, 29, -1},
    {"1900 has no leap day", 1900, 3, 1, 61},
    {"last day of 1900 February", 1900, 2, 28, 60},
    {"leap day 2000", 2000, 2, 29, 36585},
    {"leap day 2024", 2024, 2, 29, 45351},
    {"leap day 1600", 1600, 2, 29, -109512},
    {"before 1800", 1800, 1, 1, -36522},
    {"first Gregorian day", 1582, 10, 15, -115858},
    {"proleptic before it", 1582, 10, 4, -115869},
    {"first day", 1, 1, 1, -693593},
    {"last day", 9999, 12, 31, 2958465},
};

} // namespace

TEST(DateTime, EncodeDecodeDates)
{
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
        // The time of day never moves the date, on either side of the zero day.
        for (double time : {0.0, 0.25, 0.999}) {
            // Below zero the time is subtracted: day -1 at 0.25 is -1.25, and it must still decode
            // as 1899-12-29. Adding it would give -0.75, which has no whole day left.
            double value = c.value < 0 ? c.value - time : c.value + time;
            int y = 0, m = 0, d = 0;
            DecodeDate(value, y, m, d);
            EXPECT_EQ(y, c.year) << time;
            EXPECT_EQ(m, c.month) << time;
            EXPECT_EQ(d, c.day) << time;
        }
    }
}

TEST(DateTime, InvalidPartsAreRefused)
{
    struct Case
    {
        const char* name;
        int year, month, day;
    };
    const Case cases[] = {
        {"year 0", 0, 1, 1},        {"negative year", -1, 1, 1},  {"year 10000", 10000, 1, 1},
        {"month 0", 2001, 0, 1},    {"month 13", 2001, 13, 1},    {"day 0", 2001, 1, 0},
        {"day 32", 2001, 1, 32},    {"April 31", 2001, 4, 31},    {"29 Feb 2001", 2001, 2, 29},
        {"29 Feb 1900", 1900, 2, 29}, {"30 Feb 2000", 2000, 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused date must leave the output argument alone, so it starts from a value the call
        // would have to overwrite.
        double value = 12345;
        EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, value));
        EXPECT_EQ(value, 12345);
        EXPECT_THROW(EncodeDate(c.year, c.month, c.day), EConvertError);
    }
}

TEST(DateTime, EncodeDecodeTimes)
{
    struct Case
    {
        const char* name;
        int hour, min, sec, msec;
        bool valid;
        double value; // in milliseconds of the day
    };
    // The expected value is the sum of the parts in milliseconds: 13:45:30.123 is 46800000 +
    // 2700000 + 30123 = 49530123. Each upper limit is tried one step too far, and hours and
    // milliseconds are tried below zero as well.
    const Case cases[] = {
        {"midnight", 0, 0, 0, 0, true, 0},
        {"six", 6, 0, 0, 0, true, 21600000},
        {"afternoon", 13, 45, 30, 123, true, 49530123},
        {"last millisecond", 23, 59, 59, 999, true, 86399999},
        {"hour 24", 24, 0, 0, 0, false, 0},
        {"negative hour", -1, 0, 0, 0, false, 0},
        {"minute 60", 0, 60, 0, 0, false, 0},
        {"second 60", 0, 0, 60, 0, false, 0},
        {"millisecond 1000", 0, 0, 0, 1000, false, 0},
        {"negative millisecond", 0, 0, 0, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Valid times lie from 0 up to but not including 1, so -7 can only remain if nothing was
        // written.
        double value = -7;
        EXPECT_EQ(TryEncodeTime(c.hour, c.min, c.sec, c.msec, value), c.valid);
        if (!c.valid) {
            EXPECT_EQ(value, -7);
            EXPECT_THROW(EncodeTime(c.hour, c.min, c.sec, c.msec), EConvertError);
            continue;
        }
        EXPECT_DOUBLE_EQ(value, c.value / 86400000);
        // Decoded alone, after a date and before the zero day alike.
        for (double date : {0.0, 36951.0, -36522.0}) {
            // With 06:00 (0.25) the three dates give 0.25, 36951.25 and -36522.25, and all must
            // decode to the same time.
            double dt = date < 0 ? date - value : date + value;
            // Starting from -1 shows that zero parts, as at midnight, are really written.
            int h = -1, n = -1, s = -1, z = -1;
            DecodeTime(dt, h, n, s, z);
            EXPECT_EQ(h, c.hour) << date;
            EXPECT_EQ(n, c.min) << date;
            EXPECT_EQ(s, c.sec) << date;
            EXPECT_EQ(z, c.msec) << date;
        }
    }
}

TEST(DateTime, DateAndTimeInOneValue)
{
    // Before the zero day the time counts back, so that the fraction stays the time of day.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(2001, 3, 1, 12, 0, 0, 0), 36951.5);
    EXPECT_THROW(EncodeDateTime(2001, 2, 29, 0, 0, 0, 0), EConvertError);
    // The date is valid here, so the refusal must come from the time part.
    EXPECT_THROW(EncodeDateTime(2001, 2, 28, 0, 0, 0, 1000), EConvertError);

    int y, m, d, h, n, s, z;
    // The date is day -36522, so the time is subtracted from it. Both decoders must take the same
    // value apart without disagreeing about the day.
    double value = EncodeDateTime(1800, 1, 1, 12, 34, 56, 789);
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}),
              (std::vector<int>{1800, 1, 1, 12, 34, 56, 789}));
}

TEST(DateTime, TimeRoundingToMidnightMovesToTheNextDay)
{
    // 23:59:59.9996 rounds to the next midnight rather than to a 24th hour.
    const double almost = 1 - 0.4 / 86400000;
    struct Case
    {
        const char* name;
        double value;
        int year, month, day;
    };
    // The last case is nearly -2, yet it means 1899-12-29 just before midnight. It must move
    // forward to 1899-12-30 (day -1), not to the number nearest to it, which is 1899-12-28.
    const Case cases[] = {
        {"after the zero day", 36951 + almost, 2001, 3, 2},
        {"on the zero day", almost, 1899, 12, 31},
        {"before the zero day", -1 - almost, 1899, 12, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int y, m, d, h, n, s, z;
        // Date and time are decoded by separate calls, so both have to round alike. If only the
        // time were rounded, the first case would give 2001-03-01 00:00, a whole day early.
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, z);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}),
                  (std::vector<int>{c.year, c.month, c.day, 0, 0, 0, 0}));
    }
}

TEST(DateTime, TimeStamps)
{
    struct Case
    {
        const char* name;
        double value;
        int date, time;
    };
    // Date counts from 1 for 0001-01-01, so the zero day is 693594. Time runs forward even before
    // the zero day: -1.25 becomes day 693594 - 1 with 0.25 * 86400000 = 21600000 milliseconds.
    const Case cases[] = {
        {"zero day", 0, 693594, 0},
        {"noon after", 36951.5, 693594 + 36951, 43200000},
        {"six before", -1.25, 693593, 21600000},
        {"first day", -693593, 1, 0},
        {"milliseconds", EncodeDateTime(2001, 3, 4, 5, 6, 7, 89), 693594 + 36954, 18367089},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTimeStamp ts = DateTimeToTimeStamp(c.value);
        EXPECT_EQ(ts.Date, c.date);
        EXPECT_EQ(ts.Time, c.time);
        EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), c.value);
        double msecs = TimeStampToMSecs(ts);
        // The millisecond count is linear, with no turn at the zero day. Even for the year 9999 it
        // stays near 3.2e14, which a double holds exactly, so an exact comparison is right.
        EXPECT_EQ(msecs, c.date * 86400000.0 + c.time);
        TTimeStamp back = MSecsToTimeStamp(msecs);
        EXPECT_EQ(back.Date, c.date);
        EXPECT_EQ(back.Time, c.time);
    }
}

TEST(DateTime, InvalidValuesRaise)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 3e9 is finite but exceeds both the last day, 2958465, and the range of a 32-bit int. It has
    // to be refused before any conversion to an integer.
    for (double value : {nan, inf, -inf, 1e300, -1e300, 3e9}) {
        SCOPED_TRACE(value);
        int a, b, c, d;
        EXPECT_THROW(DateTimeToTimeStamp(value), EConvertError);
        EXPECT_THROW(DecodeDate(value, a, b, c), EConvertError);
        EXPECT_THROW(DecodeTime(value, a, b, c, d), EConvertError);
        EXPECT_THROW(FormatDateTime("yyyy", value), EConvertError);
    }
    for (double msecs : {nan, inf, -inf, 1e300, -1e300, 0.0, 86399999.0})
        EXPECT_THROW(MSecsToTimeStamp(msecs), EConvertError) << msecs; // day 0 and below too
    // Days start at 1 and a time of day ends at 86399999, so a full day of milliseconds is refused
    // and not carried into the next day.
    const TTimeStamp bad[] = {{0, 0}, {0, -1}, {-1, 1}, {86400000, 1}};
    for (const TTimeStamp& ts : bad)
        EXPECT_THROW(TimeStampToDateTime(ts), EConvertError) << ts.Date << " " << ts.Time;
}

TEST(DateTime, FormatTokens)
{
    TFormatSettingsGuard guard;
    // The "c" cases below are built from these two settings, so they are fixed here.
    SetShortDateFormat("yyyy/mm/dd");
    SetLongTimeFormat("hh:nn:ss");
    // Every part has a different value, so a token that picks the wrong part shows up in the text.
    const double value = EncodeDateTime(2001, 3, 4, 5, 6, 7, 89);
    struct Case
    {
        const char* format;
        double value;
        const char* expected;
    };
    // "mm" is the month unless an hour token came just before it: "h mm dd mm" gives minutes 06
    // and then month 03. "c" drops the time when it is midnight. Quoted text is copied without its
    // quotes, and an unclosed quote runs to the end.
    const Case cases[] = {
        {"yyyy/mm/dd", value, "2001/03/04"},
        {"d/m/yy", value, "4/3/01"},
        {"y", value, "01"},
        {"yyy", value, "2001"},
        {"h:n:s", value, "5:6:7"},
        {"hh:nn:ss", value, "05:06:07"},
        {"hh:mm", value, "05:06"},
        {"h mm dd mm", value, "5 06 04 03"},
        {"z zzz", value, "89 089"},
        {"YYYY-MM-DD HH:NN", value, "2001-03-04 05:06"},
        {"dd.mm.yyyy hh:nn:ss", value, "04.03.2001 05:06:07"},
        {"'yyyy' \"mm\" yyyy", value, "yyyy mm 2001"},
        {"'unclosed dd", value, "unclosed dd"},
        {"yyyy年m月d日", value, "2001年3月4日"},
        // Trail bytes 'd', 'm' and 'y' are parts of their characters, not tokens.
        {"ヅノペ yyyy", value, "ヅノペ 2001"},
        {"'ヅ'd", value, "ヅ4"},
        {"c", value, "2001/03/04 05:06:07"},
        {"c", EncodeDate(2001, 3, 4), "2001/03/04"},
        {"yyyy/mm/dd", EncodeDate(5, 1, 2), "0005/01/02"},
        {"yyyy/mm/dd hh:nn", -1.25, "1899/12/29 06:00"},
        {"", value, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
}

TEST(DateTime, DefaultTextFollowsTheSettings)
{
    TFormatSettingsGuard guard;
    const double withTime = EncodeDateTime(2001, 3, 4, 5, 6, 7, 0);
    const double dateOnly = EncodeDate(2001, 3, 4);
    // These are the defaults the process starts with, so they hold only while earlier tests put
    // back what they changed.
    EXPECT_EQ(ShortDateFormat(), "yyyy/mm/dd");
    EXPECT_EQ(LongTimeFormat(), "hh:nn:ss");
    EXPECT_EQ(DecimalSeparator(), '.');
    SetShortDateFormat("yyyy/mm/dd");
    SetLongTimeFormat("hh:nn:ss");
    EXPECT_EQ(DateTimeToStr(withTime), "2001/03/04 05:06:07");
    EXPECT_EQ(DateTimeToStr(dateOnly), "2001/03/04");
    // A value with no time part prints the date alone, even on the zero day; 0.5 adds noon.
    EXPECT_EQ(DateTimeToStr(0), "1899/12/30");
    EXPECT_EQ(DateTimeToStr(0.5), "1899/12/30 12:00:00");

    SetShortDateFormat("dd.mm.yyyy");
    SetLongTimeFormat("hh:nn");
    EXPECT_EQ(DateTimeToStr(withTime), "04.03.2001 05:06");
    // A "c" inside a setting is not expanded again.
    SetShortDateFormat("c dd");
    // The inner "c" yields no text, which leaves the space and the day.
    EXPECT_EQ(DateTimeToStr(dateOnly), " 04");
}

TEST(DateTime, SettingsReadWhileAnotherThreadSetsThem)
{
    // Declared first and so destroyed last: the settings are put back only after the writer has
    // been joined.
    TFormatSettingsGuard guard;
    const std::string shortText = "yy";
    const std::string longText = "yyyy'年'mm'月'dd'日 (long enough for the heap)'";
    SetShortDateFormat(shortText);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            SetShortDateFormat(i % 2 ? longText : shortText);
            SetDecimalSeparator(i % 2 ? ',' : '.');
        }
        done = true;
    });
    // Mismatches are counted and checked once after the loop. Only this thread touches the
    // counter, so it needs no atomic.
    int torn = 0;
    while (!done) {
        std::string text = ShortDateFormat();
        char separator = DecimalSeparator();
        // Text and separator are set by separate calls, so any pairing of them is valid. Each is
        // compared only with its own two values.
        if ((text != shortText && text != longText) || (separator != '.' && separator != ','))
            ++torn;
    }
    // The writer uses the strings and the flag by reference, so it must end before they go out of
    // scope.
    writer.join();
    EXPECT_EQ(torn, 0);
}
