/*
 * Pins down how a Variant converts to each basic type, when two variants are equal, and how copies
 * keep their values. Two tables carry most of the work: one lists every expected conversion of a
 * value, the other pairs of operands with their equality, and loops run each row under a trace
 * with its name. ExpectConversion checks a single conversion for either a value or an
 * EVariantError. Texts depend on the process-wide decimal separator and date formats, so the tests
 * that rely on them set these first under a guard. The remaining tests cover not-a-number, error
 * messages, and texts that cannot be compared with numbers.
 */
#include "framework/Variants.h"
#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Each expected conversion; nullopt where the conversion must raise EVariantError.
struct ConversionCase
{
    const char* name;
    Variant value;
    TVarType type;
    std::optional<int> asInteger;
    std::optional<int64_t> asInt64;
    // Also the expected result of AsDate, since a date is a double that counts days.
    std::optional<double> asDouble;
    std::optional<int64_t> asCurrency; // units of 1/10 000
    std::optional<bool> asBoolean;
    std::optional<std::string> asString;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the conversion as a callable so that it runs inside the try or EXPECT_THROW, not before
// the call. An unexpected framework exception becomes a failure of this one conversion, and the
// other conversions of the row are still checked.
template <typename T, typename F>
void ExpectConversion(const std::optional<T>& expected, F convert, const char* what)
{
    if (expected) {
        try {
            EXPECT_EQ(convert(), *expected) << what;
        } catch (const Exception& e) {
            ADD_FAILURE() << what << " raised " << e.Message();
        }
    } else {
        // Another exception type fails here too; only EVariantError counts as a refused
        // conversion.
        EXPECT_THROW(convert(), EVariantError) << what;
    }
}

const auto none = std::nullopt;

} // namespace

TEST(Variant, ConversionsTable)
{
    TFormatSettingsGuard guard;
    // The expected texts below are written in these formats, so they must be set before any row is
    // converted.
    SetDecimalSeparator('.');
    SetShortDateFormat("yyyy/mm/dd");
    SetLongTimeFormat("hh:nn:ss");
    // 2^40 is too large for an int but still fits a currency after multiplying by 10 000.
    const int64_t big = int64_t(1) << 40;
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and the date
    // 36951.5 gives 36952. Currency counts units of 1/10 000, so 2.5 is 25000, and INT64_MAX
    // cannot be scaled that far and raises. The lowest currency is -922337203685477.5808, which
    // rounds to -922337203685478 as an int64. True is -1 as a number, and so -10000 units. The
    // text "$10" is read as hexadecimal, 16.
    const ConversionCase cases[] = {
        {"empty", Variant(), varEmpty, none, none, none, none, none, ""},
        {"null", Variant::Null(), varNull, none, none, none, none, none, none},
        {"smallint", Variant::FromSmallint(-5), varSmallint, -5, -5, -5.0, -50000, true, "-5"},
        {"byte", Variant::FromByte(200), varByte, 200, 200, 200.0, 2000000, true, "200"},
        {"integer zero", Variant(0), varInteger, 0, 0, 0.0, 0, false, "0"},
        {"int64", Variant(big), varInt64, none, big, double(big), big * 10000, true,
         "1099511627776"},
        {"int64 beyond currency", Variant(INT64_MAX), varInt64, none, INT64_MAX, double(INT64_MAX),
         none, true, "9223372036854775807"},
        {"single", Variant::FromSingle(0.1f), varSingle, 0, 0, double(0.1f), 1000, true, "0.1"},
        {"double half to even down", Variant(2.5), varDouble, 2, 2, 2.5, 25000, true, "2.5"},
        {"double half to even up", Variant(3.5), varDouble, 4, 4, 3.5, 35000, true, "3.5"},
        {"double negative half", Variant(-2.5), varDouble, -2, -2, -2.5, -25000, true, "-2.5"},
        {"double beyond int", Variant(3e9), varDouble, none, 3000000000, 3e9, 30000000000000,
         true, "3000000000"},
        {"double beyond everything", Variant(1e300), varDouble, none, none, 1e300, none, true,
         "1E300"},
        {"currency", Variant(Currency{12345}), varCurrency, 1, 1, 1.2345, 12345, true, "1.2345"},
        {"currency most negative", Variant(Currency{INT64_MIN}), varCurrency, none, -922337203685478,
         -922337203685477.5808, INT64_MIN, true, "-922337203685477.5808"},
        {"date", Variant::FromDate(36951.5), varDate, 36952, 36952, 36951.5, 369515000, true,
         "2001/03/01 12:00:00"},
        {"true", Variant(true), varBoolean, -1, -1, -1.0, -10000, true, "True"},
        {"false", Variant(false), varBoolean, 0, 0, 0.0, 0, false, "False"},
        {"text integer", Variant("42"), varString, 42, 42, 42.0, 420000, true, "42"},
        {"text hex", Variant("$10"), varString, 16, 16, 16.0, 160000, true, "$10"},
        {"text float", Variant(" 2.5 "), varString, 2, 2, 2.5, 25000, true, " 2.5 "},
        {"text true", Variant("true"), varString, -1, -1, -1.0, -10000, true, "true"},
        {"text False", Variant(std::string("False")), varString, 0, 0, 0.0, 0, false, "False"},
        {"text not a number", Variant("abc"), varString, none, none, none, none, none, "abc"},
        {"empty text", Variant(""), varString, none, none, none, none, none, ""},
        {"text beyond int", Variant("3000000000"), varString, none, 3000000000, 3e9,
         30000000000000, true, "3000000000"},
        {"text Shift-JIS", Variant("表"), varString, none, none, none, none, none, "表"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.VarType(), c.type);
        // Empty and null are distinct states, so each may be reported only for its own type.
        EXPECT_EQ(c.value.IsEmpty(), c.type == varEmpty);
        EXPECT_EQ(c.value.IsNull(), c.type == varNull);
        ExpectConversion(c.asInteger, [&] { return c.value.AsInteger(); }, "AsInteger");
        ExpectConversion(c.asInt64, [&] { return c.value.AsInt64(); }, "AsInt64");
        ExpectConversion(c.asDouble, [&] { return c.value.AsDouble(); }, "AsDouble");
        ExpectConversion(c.asDouble, [&] { return c.value.AsDate(); }, "AsDate");
        // Compares the raw units, which avoids any rounding through a double.
        ExpectConversion(c.asCurrency, [&] { return c.value.AsCurrency().Value; }, "AsCurrency");
        ExpectConversion(c.asBoolean, [&] { return c.value.AsBoolean(); }, "AsBoolean");
        ExpectConversion(c.asString, [&] { return c.value.AsString(); }, "AsString");
    }
}

TEST(Variant, NotANumberHasNoWholeOrBooleanValue)
{
    Variant nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.AsDouble()));
    EXPECT_EQ(nan.AsString(), "NAN");
    EXPECT_THROW(nan.AsInteger(), EVariantError);
    EXPECT_THROW(nan.AsInt64(), EVariantError);
    EXPECT_THROW(nan.AsCurrency(), EVariantError);
    // Not-a-number is not zero, yet it does not count as True either: the conversion raises.
    EXPECT_THROW(nan.AsBoolean(), EVariantError);
    // The same object is unequal to itself here, unlike empty or null, which equal their own kind.
    EXPECT_FALSE(nan == nan);
}

TEST(Variant, ConversionErrorNamesBothTypes)
{
    try {
        Variant::Null().AsInteger();
        // Reached only if nothing was raised; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const EVariantError& e) {
        // The message names the source type first and the target second. The comparison is byte
        // for byte, so this literal must be compiled in the encoding the framework uses for its
        // messages.
        EXPECT_EQ(e.Message(), "Null型から Integer 型へのバリアント型変換はできません");
    }
    try {
        Variant("abc").AsDouble();
        FAIL() << "no error";
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), "String型から Double 型へのバリアント型変換はできません");
    }
}

TEST(Variant, TextFollowsTheDecimalSeparator)
{
    TFormatSettingsGuard guard;
    // The separator works both ways: it is written into texts and expected when they are read.
    // With a comma set, "2.5" is therefore no longer a number. Currency takes part as well, with
    // 25000 units giving "2,5".
    SetDecimalSeparator(',');
    EXPECT_EQ(Variant(2.5).AsString(), "2,5");
    EXPECT_EQ(Variant(Currency{25000}).AsString(), "2,5");
    EXPECT_EQ(Variant("2,5").AsDouble(), 2.5);
    EXPECT_THROW(Variant("2.5").AsDouble(), EVariantError);
}

TEST(Variant, EqualsTable)
{
    struct Case
    {
        const char* name;
        Variant a, b;
        bool equal;
    };
    // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold. It rounds to
    // 2^53, so an equality test through doubles would wrongly match exact with exact - 1.
    const int64_t exact = (int64_t(1) << 53) + 1;
    // Two texts compare as texts, so "01" differs from "1", while a text against a number is
    // converted first, so "1" equals 1. The single 0.5 is exact and equals its double, but 0.1f
    // widens to about 0.1000000015 and differs from 0.1. True equals -1 and not 1. Empty and null
    // equal only their own kind, and comparing them with other values gives false without raising.
    const Case cases[] = {
        {"empty and empty", Variant(), Variant(), true},
        {"null and null", Variant::Null(), Variant::Null(), true},
        {"empty and null", Variant(), Variant::Null(), false},
        {"empty and zero", Variant(), Variant(0), false},
        {"empty and empty text", Variant(), Variant(""), false},
        {"null and zero", Variant::Null(), Variant(0), false},
        {"null and text", Variant::Null(), Variant("abc"), false},
        {"integer and double", Variant(1), Variant(1.0), true},
        {"integer and other", Variant(1), Variant(2), false},
        {"smallint and byte", Variant::FromSmallint(5), Variant::FromByte(5), true},
        {"int64 exact", Variant(exact), Variant(exact), true},
        {"int64 beyond a double's digits", Variant(exact), Variant(exact - 1), false},
        {"currency and double", Variant(Currency{25000}), Variant(2.5), true},
        {"currency and currency", Variant(Currency{1}), Variant(Currency{2}), false},
        {"single and its double", Variant::FromSingle(0.5f), Variant(0.5), true},
        {"single and a nearby double", Variant::FromSingle(0.1f), Variant(0.1), false},
        {"date and double", Variant::FromDate(36951.5), Variant(36951.5), true},
        {"true and -1", Variant(true), Variant(-1), true},
        {"true and 1", Variant(true), Variant(1), false},
        {"false and 0", Variant(false), Variant(0), true},
        {"texts", Variant("abc"), Variant("abc"), true},
        {"texts differ in case", Variant("abc"), Variant("ABC"), false},
        {"texts of one number", Variant("01"), Variant("1"), false},
        {"texts with a blank", Variant("ab "), Variant("ab"), false},
        {"Shift-JIS texts", Variant("表"), Variant("表"), true},
        {"text and integer", Variant("1"), Variant(1), true},
        {"text and other integer", Variant("2"), Variant(1), false},
        {"text and double", Variant("2.5"), Variant(2.5), true},
        {"text True and true", Variant("True"), Variant(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        // The operands are swapped to show that equality does not depend on which side holds the
        // text or the wider type.
        EXPECT_EQ(c.b.Equals(c.a), c.equal);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Variant, TextThatIsNoNumberAgainstANumberRaises)
{
    struct Case
    {
        const char* name;
        // The number side may also be a Boolean or a date, as both compare by their numeric value.
        Variant text, number;
    };
    // An empty text is not zero: it raises against 0, whereas an empty variant against 0 is merely
    // unequal. "yes" raises as well, since it is not read as a Boolean the way "True" is.
    const Case cases[] = {
        {"letters and integer", Variant("abc"), Variant(1)},
        {"empty text and zero", Variant(""), Variant(0)},
        {"letters and double", Variant("x"), Variant(2.5)},
        {"letters and Boolean", Variant("yes"), Variant(true)},
        {"letters and date", Variant("abc"), Variant::FromDate(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.text.Equals(c.number), EVariantError);
        EXPECT_THROW(c.number.Equals(c.text), EVariantError);
    }
}

TEST(Variant, CopiesAndMovesKeepTheirOwnValue)
{
    Variant text("abc");
    Variant copy = text;
    // copy gives up its value here and is not read again; the source text must be unaffected by
    // the move.
    Variant moved = std::move(copy);
    EXPECT_EQ(moved.AsString(), "abc");
    EXPECT_EQ(text.AsString(), "abc");

    // Assigning another kind replaces the value entirely.
    moved = Variant(5);
    // The type must change along with the value, or the number would still be treated as a text.
    EXPECT_EQ(moved.VarType(), varInteger);
    EXPECT_EQ(moved.AsString(), "5");
    moved = text;
    EXPECT_EQ(moved.VarType(), varString);
    EXPECT_TRUE(moved == text);
    // Changing the source after the assignment shows that moved has its own value and does not
    // follow text.
    text = Variant::Null();
    EXPECT_EQ(moved.AsString(), "abc");
    EXPECT_TRUE(text.IsNull());
}
