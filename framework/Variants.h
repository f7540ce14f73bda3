// A small variant: the value kinds the data layer passes around as one type.
#pragma once

#include "framework/SysUtils.h"
#include "framework/System.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

DECLARE_EXCEPTION(EVariantError, Exception);

enum TVarType : uint16_t {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varByte = 0x0011,
    varInt64 = 0x0014,
    varString = 0x0100,
    // Flag on varVariant: a one-dimensional array of variants.
    varArray = 0x2000,
};

class Variant
{
public:
    Variant() = default; // empty
    static Variant Null();
    static Variant FromSmallint(int16_t Value);
    static Variant FromByte(uint8_t Value);
    static Variant FromSingle(float Value);
    static Variant FromDate(TDateTime Value);
    Variant(int Value);
    Variant(int64_t Value);
    Variant(double Value);
    Variant(Currency Value);
    Variant(bool Value);
    Variant(const std::string& Value);
    Variant(const char* Value);

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }

    // A one-dimensional array, indexed from 0; its elements are copied in, and copies of
    // the array share them (an array is never changed after it is made).
    static Variant ArrayOf(std::vector<Variant> Elements);
    bool IsArray() const { return FType == (varArray | varVariant); }
    // 0 for a value that is no array.
    int ArrayCount() const;
    // EVariantError for a value that is no array or an index outside it.
    const Variant& ArrayElement(int Index) const;

    // Conversions raise EVariantError for a value that has none (null, empty into a number,
    // text that is not a number, out of range). Boolean true is -1 as a number; text reads
    // as an integer, a number with DecimalSeparator, or "True"/"False". Fractions become
    // integers rounded half to even. AsString of empty is "", of null raises; numbers,
    // dates and Booleans ("True"/"False") take the framework's default text forms.
    int AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDate() const;
    bool AsBoolean() const;
    std::string AsString() const;

    // Empty equals empty and null equals null; either against anything else is unequal.
    // Numbers (and Booleans, dates) compare by value; text against text byte by byte; text
    // against a number is read as a number, EVariantError when it is none.
    bool Equals(const Variant& Other) const;
    bool operator==(const Variant& Other) const { return Equals(Other); }
    bool operator!=(const Variant& Other) const { return !Equals(Other); }

    // Ordering: numbers (Booleans with False below True, dates, currency) by value, text
    // against text byte by byte (code page 932 as stored), text against a number read as a
    // number. False when either operand is null or empty (the comparison is unknown);
    // EVariantError for operands with no order between them (an array, text no number).
    static bool TryCompare(const Variant& A, const Variant& B, int& Result);

    // Arithmetic; a null or empty operand gives Null. '+' concatenates two texts; a date
    // plus or minus a number is a date, a date minus a date a number of days. Whole numbers
    // stay whole while they fit 64 bits (Integer while they fit 32), else they become
    // doubles; '/' always divides as reals. Failures (text no number, division by zero in
    // Remainder, arrays) raise EVariantError.
    static Variant Add(const Variant& A, const Variant& B);
    static Variant Subtract(const Variant& A, const Variant& B);
    static Variant Multiply(const Variant& A, const Variant& B);
    static Variant Divide(const Variant& A, const Variant& B);
    static Variant Remainder(const Variant& A, const Variant& B);

private:
    enum TArithOp { aoAdd, aoSubtract, aoMultiply, aoDivide, aoRemainder };
    static Variant Arithmetic(const Variant& A, const Variant& B, TArithOp Op);
    // A value read as a number: whole numbers (integer kinds, Booleans, integral text) keep
    // all 64 bits; Double holds every number, rounded for large whole ones.
    struct TNumber
    {
        bool Integral;
        int64_t Int;
        double Double;
    };
    // The same value under another type code of the same storage.
    Variant Retyped(TVarType Type) const;
    // False for empty, null and text that is no number.
    bool ReadNumber(TNumber& Number) const;
    // As ReadNumber; EVariantError naming the conversion to To when there is none.
    TNumber NumberFor(TVarType To) const;
    int64_t RoundedFor(TVarType To, int64_t Min, int64_t Max) const;

    TVarType FType = varEmpty;
    union {
        int64_t FInt = 0;
        double FDouble;
        bool FBool;
    };
    std::string FString;
    std::shared_ptr<const std::vector<Variant>> FArray;
};

inline Variant VarArrayOf(std::vector<Variant> Elements)
{
    return Variant::ArrayOf(std::move(Elements));
}
// Null or empty: no value.
inline bool VarIsNull(const Variant& V) { return V.IsNull() || V.IsEmpty(); }
