/*
 * Checks, row by row, how doubles and Currency values turn into text and back. FloatToStr,
 * StrToFloat and CurrToStr follow the decimal separator, a shared setting, so the tests that
 * change it take a TFormatSettingsGuard first. Expected texts are mostly written with '.' and
 * rewritten for a comma run. FloatToStrInvariant is held to a stricter rule: its text must read
 * back to the same bits whatever the separator or the C locale. TCommaCLocale supplies such a
 * locale when the system has one, and the checks that need it are skipped otherwise.
 */
#include "framework/SysUtils.h"
#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The C library's own locale set to one with a decimal comma for one test, when the
// system has such a locale.
class TCommaCLocale
{
public:
    // A null locale name only queries. The answer is copied at once because later setlocale calls
    // may overwrite the returned buffer.
    TCommaCLocale() : FOld(std::setlocale(LC_ALL, nullptr))
    {
        // A name the system does not know gives null and leaves the locale as it was. One that is
        // known still has to show a comma before it is accepted.
        for (const char* name : {"German_Germany.1252", "de-DE", "fr-FR"})
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
                return;
        // A name may have been accepted without giving a comma, so the old locale is put back
        // before the test goes on.
        std::setlocale(LC_ALL, FOld.c_str());
    }
    ~TCommaCLocale() { std::setlocale(LC_ALL, FOld.c_str()); }
    // Asks the current locale instead of remembering the constructor's outcome, so it is also true
    // when the locale in force before had a comma.
    bool Active() const { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

private:
    std::string FOld;
};

} // namespace

TEST(NumberText, FloatToStrWithEitherSeparator)
{
    struct Case
    {
        const char* name;
        double value;
        const char* text; // with '.'; ',' takes its place under a decimal comma
    };
    // FloatToStr keeps fifteen significant digits, so 0.1 + 0.2 gives "0.3". The exponent form is
    // chosen after rounding: 999999999999999.9 becomes a one with fifteen zeros, sixteen integral
    // digits, and prints as "1E15". On the small side plain text ends at 0.0001.
    const Case cases[] = {
        {"half", 2.5, "2.5"},
        {"negative", -2.5, "-2.5"},
        {"fifteen digits", 0.1 + 0.2, "0.3"},
        {"third", 1.0 / 3, "0.333333333333333"},
        {"whole", 100, "100"},
        {"negative whole", -42, "-42"},
        {"whole with zeros", 120000000000000.0, "120000000000000"},
        {"sixteen integral digits", 1e15, "1E15"},
        {"negative sixteen integral digits", -1234567890123456.0, "-1.23456789012346E15"},
        {"zero", 0, "0"},
        {"negative zero", -0.0, "0"},
        {"fifteen integral digits", 999999999999999.0, "999999999999999"},
        {"rounded to fifteen", 123456789012345.6, "123456789012346"},
        {"rounds up to sixteen digits", 999999999999999.9, "1E15"},
        {"big", 1e20, "1E20"},
        {"big with decimals", -1.25e20, "-1.25E20"},
        {"smallest plain", 0.0001, "0.0001"},
        {"first exponent below", 0.00001, "1E-5"},
        {"small", 1.5e-7, "1.5E-7"},
        {"tiny", -1e-300, "-1E-300"},
        {"not a number", kNaN, "NAN"},
        {"infinity", kInf, "INF"},
        {"negative infinity", -kInf, "-INF"},
    };
    TFormatSettingsGuard guard;
    for (char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        for (const Case& c : cases) {
            std::string expected = c.text;
            // Rows without a '.' stay as they are, so "1E20" is expected under both separators
            // while "-1.25E20" becomes "-1,25E20".
            for (char& ch : expected)
                if (ch == '.')
                    ch = separator;
            EXPECT_EQ(FloatToStr(c.value), expected) << c.name << " with " << separator;
        }
    }
}

TEST(NumberText, StrToFloatWithEitherSeparator)
{
    struct Case
    {
        char separator;
        const char* text;
        bool valid;
        double value;
    };
    // Spaces around the number are accepted but a tab is not. Digits may be absent on one side of
    // the separator, not on both. The separator not in force is refused, also as a thousands mark,
    // and 1e400 is refused because it exceeds the range of a double.
    const Case cases[] = {
        {'.', "2.5", true, 2.5},
        {'.', "  -2.5  ", true, -2.5},
        {'.', "+2.5", true, 2.5},
        {'.', "1E20", true, 1e20},
        {'.', "1e-7", true, 1e-7},
        {'.', "1.5E+3", true, 1500},
        {'.', ".5", true, 0.5},
        {'.', "5.", true, 5},
        {'.', "007", true, 7},
        {'.', "0.30000000000000004", true, 0.1 + 0.2},
        {',', "2,5", true, 2.5},
        {',', " -1,5e2 ", true, -150},
        {'.', "2,5", false, 0},
        {',', "2.5", false, 0},
        {'.', "", false, 0},
        {'.', "   ", false, 0},
        {'.', ".", false, 0},
        {'.', "-", false, 0},
        {'.', "1e", false, 0},
        {'.', "e5", false, 0},
        {'.', "1e+", false, 0},
        {'.', "1.2.3", false, 0},
        {'.', "1 2", false, 0},
        {'.', "--1", false, 0},
        {'.', "0x10", false, 0},
        {'.', "$10", false, 0},
        {'.', "inf", false, 0},
        {'.', "nan", false, 0},
        {'.', "1e400", false, 0},
        {'.', "\t1", false, 0},
        {'.', "1,000", false, 0},
    };
    TFormatSettingsGuard guard;
    for (const Case& c : cases) {
        SetDecimalSeparator(c.separator);
        SCOPED_TRACE(std::string("'") + c.text + "' with " + c.separator);
        // No row expects -99, so a refused text must leave the caller's variable untouched and an
        // accepted one must overwrite it.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(StrToFloat(c.text), c.value);
        } else {
            EXPECT_EQ(value, -99);
            EXPECT_THROW(StrToFloat(c.text), EConvertError);
        }
    }
}

TEST(NumberText, InvariantTextIgnoresEverySetting)
{
    TFormatSettingsGuard guard;
    SetDecimalSeparator(',');
    TCommaCLocale cLocale;
    struct Case
    {
        double value;
        const char* text;
    };
    // The text has as many digits as are needed to get the same double back: 0.1 stays "0.1",
    // while 0.1 + 0.2 needs seventeen. Negative zero keeps its sign here, unlike in FloatToStr.
    const Case cases[] = {
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.1, "0.1"},
        {123456789, "123456789"},
        {1e20, "1E20"},
        {1e-7, "1E-7"},
        {-0.0, "-0"},
        {0, "0"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
    };
    for (const Case& c : cases) {
        std::string text = FloatToStrInvariant(c.value);
        EXPECT_EQ(text, c.text);
        double back = 0;
        // from_chars ignores the C locale, and its end pointer shows whether the whole text was
        // taken as a number.
        auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(res.ptr, text.data() + text.size()) << text;
        // Compares bits, since == would take -0.0 and 0 for equal.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text;
    }
    for (double value : {kNaN, kInf, -kInf})
        EXPECT_THROW(FloatToStrInvariant(value), EConvertError) << value;
    EXPECT_EQ(DecimalSeparator(), ',');
    // Neither routine leans on the C library's locale either.
    if (cLocale.Active()) {
        // The C locale has a comma throughout this block. With '.' set, a routine that asked the C
        // library would still print "2,5" and would stop reading "2.5" at the point.
        EXPECT_EQ(FloatToStr(2.5), "2,5");
        SetDecimalSeparator('.');
        EXPECT_EQ(FloatToStr(2.5), "2.5");
        EXPECT_EQ(StrToFloat("2.5"), 2.5);
    }
}

TEST(NumberText, CurrencyFromDoubleRoundsAndRefusesOverflow)
{
    struct Case
    {
        const char* name;
        double value;
        bool valid;
        int64_t units;
    };
    // A unit is a ten-thousandth, so 1.23456 is 12345.6 units and rounds to 12346; exact halves go
    // away from zero. The units must fit an int64_t: 900000000000000 gives 9e18 and fits, 1e15
    // would give 1e19. Doubles of this size are 0.125 apart, so 922337203685477.5808 is really
    // held as 922337203685477.625, past the top.
    const Case cases[] = {
        {"half", 2.5, true, 25000},
        {"rounded down", 1.23454, true, 12345},
        {"rounded up", 1.23456, true, 12346},
        {"negative rounded", -1.23456, true, -12346},
        {"half a unit up", 0.00005, true, 1},
        {"half a unit down", -0.00005, true, -1},
        {"below half a unit", 0.00004, true, 0},
        {"large whole", 900000000000000.0, true, 9000000000000000000},
        {"large negative whole", -900000000000000.0, true, -9000000000000000000},
        {"just past the top", 922337203685477.5808, false, 0},
        {"NUMBER(19,4) top", 999999999999999.9999, false, 0},
        {"far below", -1e15, false, 0},
        {"not a number", kNaN, false, 0},
        {"infinity", kInf, false, 0},
        {"negative infinity", -kInf, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            Currency value = Currency::FromDouble(c.value);
            EXPECT_EQ(value.Value, c.units);
            EXPECT_EQ(value.ToDouble(), static_cast<double>(c.units) / 10000);
        } else {
            EXPECT_THROW(Currency::FromDouble(c.value), EConvertError);
        }
    }
}

TEST(NumberText, CurrToStr)
{
    struct Case
    {
        int64_t units;
        const char* text;
    };
    // Trailing zeros of the four decimals are dropped, and the point with them when none remain.
    // INT64_MIN needs its own row because its magnitude does not fit an int64_t, so a plain
    // negation would overflow.
    const Case cases[] = {
        {0, "0"},
        {1, "0.0001"},
        {10000, "1"},
        {25000, "2.5"},
        {12345, "1.2345"},
        {-5000, "-0.5"},
        {-10000, "-1"},
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
    };
    TFormatSettingsGuard guard;
    for (const Case& c : cases) {
        // Set again for each row, because the row before left the comma in force.
        SetDecimalSeparator('.');
        EXPECT_EQ(CurrToStr(Currency{c.units}), c.text);
        SetDecimalSeparator(',');
        std::string expected = c.text;
        if (size_t dot = expected.find('.'); dot != std::string::npos)
            expected[dot] = ',';
        EXPECT_EQ(CurrToStr(Currency{c.units}), expected);
    }
}
