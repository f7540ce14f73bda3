// Arrays, ordering and arithmetic of variants.
#include "framework/Variants.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(VariantArrayTest, HoldsItsElementsAndRefusesOtherIndexes)
{
    Variant a = VarArrayOf({Variant(1), Variant("x"), Variant::Null()});
    EXPECT_TRUE(a.IsArray());
    // The type of an array is the array flag combined with the element type, here variants, which
    // lets one array mix a number, a text and a null.
    EXPECT_EQ(a.VarType(), varArray | varVariant);
    ASSERT_EQ(a.ArrayCount(), 3);
    EXPECT_EQ(a.ArrayElement(0).AsInteger(), 1);
    EXPECT_EQ(a.ArrayElement(1).AsString(), "x");
    EXPECT_TRUE(a.ArrayElement(2).IsNull());
    // A copy carries the elements along, not just the type and the count.
    Variant copy = a;
    EXPECT_EQ(copy.ArrayElement(1).AsString(), "x");
    // With three elements the valid indexes are 0 to 2, so the first index past the end and the
    // first below zero are both refused.
    EXPECT_THROW(a.ArrayElement(3), EVariantError);
    EXPECT_THROW(a.ArrayElement(-1), EVariantError);
    // A plain value counts as having no elements, and so even index 0 raises instead of giving the
    // value itself.
    EXPECT_EQ(Variant(5).ArrayCount(), 0);
    EXPECT_THROW(Variant(5).ArrayElement(0), EVariantError);
    EXPECT_THROW(a.AsInteger(), EVariantError);
}

// One pair of operands with its outcome. The codes 2 and 3 lie outside the results of a
// comparison, so one int can also stand for "unknown" and "raises".
struct CompareCase
{
    const char* name;
    Variant a, b;
    int expected; // -1, 0, 1; 2: unknown (a null operand); 3: EVariantError
};

TEST(VariantCompareTest, OrdersNumbersDatesBooleansAndTextAndKnowsNothingOfNull)
{
    // Some rows fail if the wrong comparison is used. 9007199254740993 is 2^53 + 1, which a double
    // rounds to 2^53, so comparing as doubles would give 0 instead of 1. "10" against 9 gives 1 as
    // numbers but would give -1 as texts. "B" sorts before "a" because its byte is 66 against 97,
    // and a text that is a prefix of another sorts first.
    const CompareCase cases[] = {
        {"ints", Variant(1), Variant(2), -1},
        {"int and double", Variant(3), Variant(2.5), 1},
        {"int64 beyond double precision", Variant(int64_t{9007199254740993}),
         Variant(int64_t{9007199254740992}), 1},
        {"dates", Variant::FromDate(45000), Variant::FromDate(45000.5), -1},
        {"date and number", Variant::FromDate(45000), Variant(45000), 0},
        {"booleans: False below True", Variant(false), Variant(true), -1},
        {"texts by bytes", Variant("B"), Variant("a"), -1},
        {"text prefix", Variant("ab"), Variant("abc"), -1},
        {"double-byte text by bytes", Variant("表"), Variant("亜"), 1},
        {"number text against number", Variant("10"), Variant(9), 1},
        {"null left", Variant::Null(), Variant(1), 2},
        {"null right", Variant(1), Variant::Null(), 2},
        {"empty", Variant(), Variant(1), 2},
        {"two nulls", Variant::Null(), Variant::Null(), 2},
        {"text that is no number", Variant("abc"), Variant(1), 3},
        {"array", VarArrayOf({Variant(1)}), Variant(1), 3},
    };
    for (const CompareCase& c : cases) {
        // Starts at a value no case expects, so a comparison that reports success without setting
        // the result fails.
        int result = 99;
        try {
            bool known = Variant::TryCompare(c.a, c.b, result);
            // A false return means the order is unknown and is mapped to 2. A case that expects 3
            // but does not raise fails here.
            EXPECT_EQ(known ? result : 2, c.expected) << c.name;
        } catch (const EVariantError&) {
            EXPECT_EQ(c.expected, 3) << c.name;
        }
    }
}

// One operation with the type and text of its result. The operation is kept as a function so that
// it runs inside the try block of the loop; run while the table was built, one error would end the
// whole test.
struct ArithCase
{
    const char* name;
    std::function<Variant()> op;
    TVarType type;  // varEmpty: EVariantError expected
    const char* text;
};

TEST(VariantArithmeticTest, KeepsKindsNeverWrapsAndGivesNullForNull)
{
    // Results widen instead of wrapping: 2147483647 + 1 becomes an int64, and 2^62 * 4 = 2^64 no
    // longer fits one, so it becomes a double shown with 15 digits. Null wins over the zero check,
    // so null / 0 is null while 1 / 0 raises. The date texts assume that the yyyy/mm/dd short
    // format is in effect.
    const ArithCase cases[] = {
        {"int + int", [] { return Variant::Add(Variant(2), Variant(3)); }, varInteger, "5"},
        {"int + int beyond 32 bits stays whole",
         [] { return Variant::Add(Variant(2147483647), Variant(1)); }, varInt64, "2147483648"},
        {"int64 * int64 beyond 64 bits becomes double",
         [] { return Variant::Multiply(Variant(int64_t{1} << 62), Variant(4)); }, varDouble,
         "1.84467440737096E19"},
        {"int - double", [] { return Variant::Subtract(Variant(5), Variant(0.5)); }, varDouble,
         "4.5"},
        {"real division of ints", [] { return Variant::Divide(Variant(7), Variant(2)); },
         varDouble, "3.5"},
        {"remainder", [] { return Variant::Remainder(Variant(7), Variant(3)); }, varInteger, "1"},
        {"remainder of reals", [] { return Variant::Remainder(Variant(7.5), Variant(2)); },
         varDouble, "1.5"},
        {"texts concatenate", [] { return Variant::Add(Variant("ab"), Variant("表")); },
         varString, "ab表"},
        {"number text and number add",
         [] { return Variant::Add(Variant("2"), Variant(3)); }, varInteger, "5"},
        {"date + days is a date",
         [] { return Variant::Add(Variant::FromDate(EncodeDate(2026, 1, 31)), Variant(1)); },
         varDate, "2026/02/01"},
        {"date - days is a date",
         [] { return Variant::Subtract(Variant::FromDate(EncodeDate(2026, 3, 1)), Variant(1)); },
         varDate, "2026/02/28"},
        {"date - date is days",
         [] {
             // 2026 is not a leap year, so from 1 February to 1 March there are 28 days. The
             // result is a plain double, not a date.
             return Variant::Subtract(Variant::FromDate(EncodeDate(2026, 3, 1)),
                                      Variant::FromDate(EncodeDate(2026, 2, 1)));
         },
         varDouble, "28"},
        {"null + int", [] { return Variant::Add(Variant::Null(), Variant(1)); }, varNull, ""},
        {"int * empty", [] { return Variant::Multiply(Variant(1), Variant()); }, varNull, ""},
        {"null / 0", [] { return Variant::Divide(Variant::Null(), Variant(0)); }, varNull, ""},
        {"division by zero", [] { return Variant::Divide(Variant(1), Variant(0)); }, varEmpty, ""},
        {"remainder by zero", [] { return Variant::Remainder(Variant(1), Variant(0)); }, varEmpty,
         ""},
        {"text no number", [] { return Variant::Multiply(Variant("x"), Variant(2)); }, varEmpty,
         ""},
    };
    for (const ArithCase& c : cases) {
        try {
            Variant v = c.op();
            EXPECT_EQ(v.VarType(), c.type) << c.name;
            // Null has no text to compare, as its conversion to a string raises; for those cases
            // the type check is enough.
            if (!v.IsNull())
                EXPECT_EQ(v.AsString(), c.text) << c.name;
        } catch (const EVariantError&) {
            // An error in a case that expects a value fails here, since its type is not varEmpty.
            EXPECT_EQ(c.type, varEmpty) << c.name;
        }
    }
}

} // namespace
