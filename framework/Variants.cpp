/*
 * Implements a tagged value: the type code tells which union member, text or shared array holds
 * the content. Numeric conversions and mixed comparisons or arithmetic first read their operands
 * into one number form, a double plus an exact 64-bit integer for whole values. Results are then
 * built from that form, staying in integers where both sides are whole. A value with no numeric
 * reading raises a cast error naming both types, and one outside the target's range an overflow
 * error.
 */
#include "framework/Variants.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Type codes without a case, arrays among them, appear as "Unknown" in the error texts.
const char* TypeName(TVarType Type)
{
    switch (Type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varByte: return "Byte";
    case varInt64: return "Int64";
    case varString: return "String";
    }
    return "Unknown";
}

// Being noreturn lets value-returning callers end in this call without a return statement after
// it.
[[noreturn]] void RaiseCastError(TVarType From, TVarType To)
{
    throw EVariantError(
        Format("%s型から %s 型へのバリアント型変換はできません", TypeName(From), TypeName(To)));
}

[[noreturn]] void RaiseOverflow(TVarType From, TVarType To)
{
    throw EVariantError(Format("%s型から %s 型へのバリアント型変換でオーバーフローしました",
                               TypeName(From), TypeName(To)));
}

// A whole number exactly as a double: both bounds of int64_t's range are powers of two.
bool FitsInt64(double D)
{
    // The upper bound is exclusive because 2^63 is one more than the largest int64_t. NaN fails
    // both tests and so does not fit.
    return D >= -9223372036854775808.0 && D < 9223372036854775808.0;
}

} // namespace

// Copies the storage and changes only the tag, so the new type must read the same union member:
// FInt for Smallint and Byte, FDouble for Single and Date.
Variant Variant::Retyped(TVarType Type) const
{
    Variant v(*this);
    v.FType = Type;
    return v;
}

Variant Variant::Null()
{
    return Variant().Retyped(varNull);
}

Variant Variant::FromSmallint(int16_t Value)
{
    return Variant(static_cast<int>(Value)).Retyped(varSmallint);
}

Variant Variant::FromByte(uint8_t Value)
{
    return Variant(static_cast<int>(Value)).Retyped(varByte);
}

Variant Variant::FromSingle(float Value)
{
    return Variant(static_cast<double>(Value)).Retyped(varSingle);
}

Variant Variant::FromDate(TDateTime Value)
{
    return Variant(Value).Retyped(varDate);
}

Variant::Variant(int Value) : FType(varInteger), FInt(Value) {}

Variant::Variant(int64_t Value) : FType(varInt64), FInt(Value) {}

Variant::Variant(double Value) : FType(varDouble), FDouble(Value) {}

// Keeps the scaled integer itself, so no digits are lost on the way in; readers must apply the
// scale.
Variant::Variant(Currency Value) : FType(varCurrency), FInt(Value.Value) {}

Variant::Variant(bool Value) : FType(varBoolean), FBool(Value) {}

Variant::Variant(const std::string& Value) : FType(varString), FString(Value) {}

// A null pointer becomes empty text, which is a String and not the empty variant.
Variant::Variant(const char* Value) : FType(varString), FString(Value ? Value : "") {}

bool Variant::ReadNumber(TNumber& Number) const
{
    switch (FType) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
        Number = {true, FInt, static_cast<double>(FInt)};
        return true;
    case varBoolean:
        Number = {true, FBool ? -1 : 0, FBool ? -1.0 : 0.0};
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        Number = {false, 0, FDouble};
        return true;
    // Marked as not integral even for a whole amount, so Currency plus Integer is computed in
    // doubles and gives a Double.
    case varCurrency:
        Number = {false, 0, static_cast<double>(FInt) / Currency::kScale};
        return true;
    case varString: {
        int64_t i;
        double d;
        // Integers are tried first to keep all 64 bits: "9007199254740993" read as a double would
        // end in 2.
        if (TryStrToInt64(FString, i)) {
            Number = {true, i, static_cast<double>(i)};
        } else if (TryStrToFloat(FString, d)) {
            Number = {false, 0, d};
        } else if (SameText(FString, "True") || SameText(FString, "False")) {
            bool b = SameText(FString, "True");
            Number = {true, b ? -1 : 0, b ? -1.0 : 0.0};
        } else {
            return false;
        }
        return true;
    }
    // Arrays end here together with empty and null.
    default:
        return false;
    }
}

// To does not affect the reading; it only names the target type in the error.
Variant::TNumber Variant::NumberFor(TVarType To) const
{
    TNumber number;
    if (!ReadNumber(number))
        RaiseCastError(FType, To);
    return number;
}

int64_t Variant::RoundedFor(TVarType To, int64_t Min, int64_t Max) const
{
    TNumber n = NumberFor(To);
    int64_t value;
    if (n.Integral) {
        value = n.Int;
    } else {
        // Halves go to the even neighbour, as the system's variant conversion does.
        double rounded = std::nearbyint(n.Double);
        // Must come before the cast, since converting an out-of-range double or NaN to int64_t is
        // undefined.
        if (!FitsInt64(rounded))
            RaiseOverflow(FType, To);
        value = static_cast<int64_t>(rounded);
    }
    // The range is checked after rounding: for Integer, 2147483647.4 becomes 2147483647 and
    // passes, while 2147483647.5 becomes 2147483648 and overflows.
    if (value < Min || value > Max)
        RaiseOverflow(FType, To);
    return value;
}

int Variant::AsInteger() const
{
    return static_cast<int>(RoundedFor(varInteger, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
}

int64_t Variant::AsInt64() const
{
    return RoundedFor(varInt64, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max());
}

double Variant::AsDouble() const
{
    return NumberFor(varDouble).Double;
}

Currency Variant::AsCurrency() const
{
    // Returns the stored scaled integer directly, because a detour through double could round
    // large amounts.
    if (FType == varCurrency)
        return Currency{FInt};
    TNumber n = NumberFor(varCurrency);
    if (n.Integral) {
        // Checked before multiplying, which could overflow: the largest whole amount accepted is
        // 922337203685477.
        constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10000;
        if (n.Int > kLimit || n.Int < -kLimit)
            RaiseOverflow(FType, varCurrency);
        return Currency{n.Int * 10000};
    }
    // A failed conversion is turned into the variant's own overflow error, so callers see
    // EVariantError here as in the other conversions.
    try {
        return Currency::FromDouble(n.Double);
    } catch (const EConvertError&) {
        RaiseOverflow(FType, varCurrency);
    }
}

TDateTime Variant::AsDate() const
{
    // Text is read as a plain number of days, not parsed as a date: "45000" converts, text in date
    // form raises the cast error.
    return NumberFor(varDate).Double;
}

bool Variant::AsBoolean() const
{
    TNumber n = NumberFor(varBoolean);
    // No rounding takes place, so 0.4 is true although it becomes 0 as an integer.
    if (n.Integral)
        return n.Int != 0;
    // NaN compares unequal to 0 and would otherwise read as true.
    if (std::isnan(n.Double))
        RaiseCastError(FType, varBoolean);
    return n.Double != 0;
}

std::string Variant::AsString() const
{
    switch (FType) {
    case varEmpty:
        return "";
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
        return IntToStr(static_cast<long long>(FInt));
    case varBoolean:
        return FBool ? "True" : "False";
    case varSingle: {
        // Through the shortest text of the float, so that 0.1f reads "0.1" rather than the
        // digits of its widened double.
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(FDouble));
        double d = FDouble;
        // to_chars writes no terminating zero, so res.ptr marks the end of the text. Infinities
        // and NaN skip the round trip and keep their value.
        if (std::isfinite(FDouble))
            std::from_chars(buf, res.ptr, d);
        return FloatToStr(d);
    }
    case varDouble:
        return FloatToStr(FDouble);
    case varCurrency:
        return CurrToStr(Currency{FInt});
    case varDate:
        return DateTimeToStr(FDouble);
    case varString:
        return FString;
    default:
        RaiseCastError(FType, varString);
    }
}

bool Variant::Equals(const Variant& Other) const
{
    // Has to come first, because NumberFor raises for empty and null.
    if (FType == varEmpty || FType == varNull || Other.FType == varEmpty ||
        Other.FType == varNull)
        return FType == Other.FType;
    if (FType == varString && Other.FType == varString)
        return FString == Other.FString;
    if (FType == varCurrency && Other.FType == varCurrency)
        return FInt == Other.FInt;
    // Each side passes the other's type for the error text. True equals -1 but not 1, and the text
    // "5" equals the number 5.
    TNumber a = NumberFor(Other.FType);
    TNumber b = Other.NumberFor(FType);
    if (a.Integral && b.Integral)
        return a.Int == b.Int;
    // With one side fractional in kind, large whole numbers are compared rounded: Int64
    // 9007199254740993 equals Double 9007199254740992.
    return a.Double == b.Double;
}

Variant Variant::ArrayOf(std::vector<Variant> Elements)
{
    Variant v;
    v.FType = static_cast<TVarType>(varArray | varVariant);
    v.FArray = std::make_shared<const std::vector<Variant>>(std::move(Elements));
    return v;
}

int Variant::ArrayCount() const
{
    return IsArray() ? static_cast<int>(FArray->size()) : 0;
}

// The reference points into the shared storage and stays valid as long as some copy of the array
// exists.
const Variant& Variant::ArrayElement(int Index) const
{
    if (!IsArray())
        throw EVariantError("バリアントは配列ではありません");
    if (Index < 0 || Index >= static_cast<int>(FArray->size()))
        throw EVariantError("バリアント配列の範囲外のインデックスです");
    return (*FArray)[static_cast<size_t>(Index)];
}

bool Variant::TryCompare(const Variant& A, const Variant& B, int& Result)
{
    // Result is left untouched when false is returned, so callers must test the return value
    // first.
    if (VarIsNull(A) || VarIsNull(B))
        return false;
    if (A.IsArray() || B.IsArray())
        throw EVariantError("バリアント配列は比較できません");
    if (A.FType == varString && B.FType == varString) {
        int c = CompareStr(A.FString, B.FString);
        Result = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    }
    // Needs its own case: as numbers True is -1 and False is 0, which would put True below False.
    if (A.FType == varBoolean && B.FType == varBoolean) {
        Result = A.FBool == B.FBool ? 0 : A.FBool ? 1 : -1;
        return true;
    }
    TNumber a = A.NumberFor(B.FType);
    TNumber b = B.NumberFor(A.FType);
    // Booleans against numbers keep their numeric value (True is -1).
    if (a.Integral && b.Integral)
        Result = a.Int < b.Int ? -1 : a.Int > b.Int ? 1 : 0;
    else
        Result = a.Double < b.Double ? -1 : a.Double > b.Double ? 1 : 0;
    return true;
}

namespace {

bool IsDateKind(TVarType Type)
{
    return Type == varDate;
}

// A whole result as the narrowest integer kind that holds it.
Variant WholeVariant(int64_t Value)
{
    // The value alone decides the type, not the operands: two Int64 ones add up to an Integer 2,
    // while 2147483647 + 1 gives an Int64.
    if (Value >= std::numeric_limits<int>::min() && Value <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(Value));
    return Variant(Value);
}

} // namespace

Variant Variant::Arithmetic(const Variant& A, const Variant& B, TArithOp Op)
{
    if (VarIsNull(A) || VarIsNull(B))
        return Null();
    if (A.IsArray() || B.IsArray())
        throw EVariantError("バリアント配列の演算はできません");
    // Only addition treats two texts as text: "2" + "3" is "23", but "2" times "3" is the Integer
    // 6.
    if (Op == aoAdd && A.FType == varString && B.FType == varString)
        return Variant(A.FString + B.FString);
    // varDouble is passed for a text partner so that the error names a numeric target; the number
    // read is the same.
    TNumber a = A.NumberFor(B.FType == varString ? varDouble : B.FType);
    TNumber b = B.NumberFor(A.FType == varString ? varDouble : A.FType);
    const bool dateA = IsDateKind(A.FType), dateB = IsDateKind(B.FType);
    if (a.Integral && b.Integral && !dateA && !dateB) {
        int64_t r;
        switch (Op) {
        case aoAdd:
            // On overflow the break leaves the switch and the operation is repeated below in
            // doubles.
            if (!__builtin_add_overflow(a.Int, b.Int, &r))
                return WholeVariant(r);
            break;
        case aoSubtract:
            if (!__builtin_sub_overflow(a.Int, b.Int, &r))
                return WholeVariant(r);
            break;
        case aoMultiply:
            if (!__builtin_mul_overflow(a.Int, b.Int, &r))
                return WholeVariant(r);
            break;
        case aoRemainder:
            if (b.Int == 0)
                throw EVariantError("ゼロによる除算です");
            // The remainder by -1 is 0 for every integer, but the smallest int64_t % -1 overflows
            // in C++.
            if (b.Int == -1)
                return Variant(0);
            return WholeVariant(a.Int % b.Int);
        // Division goes on to the real path even for whole operands: 7 / 2 is 3.5 and 6 / 2 is a
        // Double 3.
        case aoDivide:
            break;
        }
    }
    double x = a.Double, y = b.Double, r = 0;
    switch (Op) {
    case aoAdd: r = x + y; break;
    case aoSubtract: r = x - y; break;
    case aoMultiply: r = x * y; break;
    case aoDivide:
        if (y == 0)
            throw EVariantError("ゼロによる除算です");
        r = x / y;
        break;
    case aoRemainder:
        if (y == 0)
            throw EVariantError("ゼロによる除算です");
        // As with the integer remainder, the sign follows the dividend: -7.5 and 2 give -1.5.
        r = std::fmod(x, y);
        break;
    }
    // A date moved by a number of days stays a date; the distance of two dates is a number.
    if ((Op == aoAdd && (dateA != dateB)) || (Op == aoSubtract && dateA && !dateB))
        return FromDate(r);
    // Also reached by the sum of two dates and by a date multiplied or divided, which lose the
    // date type.
    return Variant(r);
}

Variant Variant::Add(const Variant& A, const Variant& B) { return Arithmetic(A, B, aoAdd); }
Variant Variant::Subtract(const Variant& A, const Variant& B)
{
    return Arithmetic(A, B, aoSubtract);
}
Variant Variant::Multiply(const Variant& A, const Variant& B)
{
    return Arithmetic(A, B, aoMultiply);
}
Variant Variant::Divide(const Variant& A, const Variant& B) { return Arithmetic(A, B, aoDivide); }
Variant Variant::Remainder(const Variant& A, const Variant& B)
{
    return Arithmetic(A, B, aoRemainder);
}
