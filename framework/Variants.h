// A small variant: the value kinds the data layer passes around as one type.
#pragma once

#include "framework/SysUtils.h"
#include "framework/System.h"

#include <cstdint>
#include <string>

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
    varByte = 0x0011,
    varInt64 = 0x0014,
    varString = 0x0100,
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

private:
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
};
