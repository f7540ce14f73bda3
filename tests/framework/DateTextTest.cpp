// Reading dates with a format, the date separator, day names and FormatFloat.
#include "framework/SysUtils.h"

#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row of the table that both reading functions run through: TryStrToDateTime must return true
// exactly when expected holds a value, and StrToDateTime must throw when it doesn't.
struct ReadCase
{
    const char* text;
    const char* format;
    std::optional<TDateTime> expected; // nullopt: not a date
};

TEST(DateText, ReadsInTheOrderOfTheGivenFormatLeavingTheSettingsAlone)
{
    TFormatSettingsGuard guard;
    SetDateSeparator('/');
    // Matches the last check, where the one-argument StrToDateTime has no format of its own to
    // read by.
    SetShortDateFormat("yyyy/mm/dd");
    // Two-digit years land in different centuries: 26 gives 2026, 99 gives 1999. A time alone is
    // accepted and has no date part, while a lone "2026" is refused, as is 30 February.
    const ReadCase cases[] = {
        {"2026/01/31", "yyyy/mm/dd", EncodeDate(2026, 1, 31)},
        {"31/01/2026", "DD/MM/YYYY", EncodeDate(2026, 1, 31)},
        {"01/31/2026", "mm/dd/yyyy", EncodeDate(2026, 1, 31)},
        {"31-01-2026", "DD-MM-YYYY", EncodeDate(2026, 1, 31)},
        {" 2026/1/2 ", "yyyy/mm/dd", EncodeDate(2026, 1, 2)},
        {"26/01/31", "yy/mm/dd", EncodeDate(2026, 1, 31)},
        {"99/01/31", "yy/mm/dd", EncodeDate(1999, 1, 31)},
        {"2026/01/31 13:45:10", "yyyy/mm/dd", EncodeDateTime(2026, 1, 31, 13, 45, 10, 0)},
        {"2026/01/31 13:45", "yyyy/mm/dd", EncodeDateTime(2026, 1, 31, 13, 45, 0, 0)},
        {"13:45", "yyyy/mm/dd", EncodeTime(13, 45, 0, 0)},
        {"2026/02/30", "yyyy/mm/dd", std::nullopt},
        {"31/01/2026", "yyyy/mm/dd", std::nullopt},
        {"2026/01/31x", "yyyy/mm/dd", std::nullopt},
        {"", "yyyy/mm/dd", std::nullopt},
        {"2026", "yyyy/mm/dd", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        // No row expects -1, so a success that leaves value unwritten fails the comparison.
        TDateTime value = -1;
        bool ok = TryStrToDateTime(c.text, c.format, value);
        EXPECT_EQ(ok, c.expected.has_value()) << c.text << " as " << c.format;
        // EXPECT_EQ doesn't stop the test, so expected may still be empty here and must not be
        // dereferenced.
        if (ok && c.expected)
            EXPECT_DOUBLE_EQ(value, *c.expected) << c.text;
        if (!c.expected)
            EXPECT_THROW(StrToDateTime(c.text, c.format), EConvertError) << c.text;
    }
    EXPECT_EQ(ShortDateFormat(), "yyyy/mm/dd");
    EXPECT_DOUBLE_EQ(StrToDateTime("2026/03/04"), EncodeDate(2026, 3, 4));
}

TEST(DateText, TheDateSeparatorSeparatesWhateverTheFormatWrites)
{
    TFormatSettingsGuard guard;
    // The text uses dots while the format has slashes, so the match must come from this setting.
    SetDateSeparator('.');
    EXPECT_EQ(DateSeparator(), '.');
    EXPECT_DOUBLE_EQ(StrToDateTime("31.01.2026", "DD/MM/YYYY"), EncodeDate(2026, 1, 31));
}

TEST(DateText, DayNamesAndWeekDaysOfTheUserLocale)
{
    // 13 December 2026 is a Sunday.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 19)), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    char buf[80] = {};
    // Windows numbers its day names from Monday, so Sunday is LOCALE_SDAYNAME7 here but index 1 in
    // LongDayNames.
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME7, buf, sizeof buf);
    EXPECT_EQ(LongDayNames(1), buf);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buf, sizeof buf);
    EXPECT_EQ(LongDayNames(2), buf);
    // Rules out a match between two empty strings.
    EXPECT_FALSE(LongDayNames(2).empty());
    EXPECT_EQ(LongDayNames(0), "");
    EXPECT_EQ(LongDayNames(8), "");
}

struct FloatCase
{
    const char* format;
    double value;
    const char* expected;
};

TEST(DateText, FormatFloatPictures)
{
    TFormatSettingsGuard guard;
    SetDecimalSeparator('.');
    // Halves round away from zero, so 2.5 gives 3, not the even 2. The double for 1.005 lies
    // slightly below it, yet 1.01 is expected. In "0.0E+0", 99.99 rounds to 10.0E+1 and must be
    // renormalised to 1.0E+2. A negative that rounds to zero loses its sign.
    const FloatCase cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", 2.5, "2.50"},
        {"#.##", 0.5, ".5"},
        {"0.##", 2.5, "2.5"},
        {"0", 2.5, "3"},
        {"0", 3.5, "4"},
        {"000", 7, "007"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 5, "5.00"},
        {"0.00;(0.00)", -2.5, "(2.50)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"'No. '0", 12, "No. 12"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0E+0", 99.99, "1.0E+2"},
        {"0.0E-0", 0.00125, "1.3E-3"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -0.001, "0.00"},
        {"", 2.5, "2.5"},
        {"0個", 3, "3個"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

} // namespace
