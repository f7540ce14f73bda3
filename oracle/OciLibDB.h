// Database-level settings of the library: fetch parameters and data format, which a database
// holds as defaults and each data set holds as its own, and the SQL literal of a value.
#pragma once

#include "framework/Classes.h"
#include "framework/Variants.h"
#include "oracle/OciLibWrapper.h"

#include <string>

class TOCIFetchParams;
class TOCIDataFormat;

// What a settings object asks of the database or data set that holds it.
class TOCISettingsOwner
{
public:
    virtual ~TOCISettingsOwner() = default;
    // The database default object an unassigned property is read from: nullptr when the
    // owner is a database itself or a data set without a database.
    virtual TOCIFetchParams* InheritedFetchParams() = 0;
    virtual TOCIDataFormat* InheritedDataFormat() = 0;
    // One of the six Enable switches changed: a data set refreshes its field types, a
    // database tells its data sets.
    virtual void DataFormatChanged() = 0;
    // FetchAll was set true: an owning data set becomes bidirectional.
    virtual void FetchAllSet() = 0;
};

class TOCIFetchParams : public TPersistent
{
public:
    explicit TOCIFetchParams(TOCISettingsOwner* Owner = nullptr);
    std::string ClassName() const override { return "TOCIFetchParams"; }
    void Assign(TPersistent* Source) override;

    enum TProperty { fpRowsetSize, fpFetchExact, fpPieceBuffSize, fpPieceBuffOwn, fpInrecDataSize };
    // Whether a property was set here (and so is stored with the component).
    bool IsAssigned(TProperty Property) const { return (FAssigned & (1u << Property)) != 0; }

    int RowsetSize() const;
    void SetRowsetSize(int Value);
    int FetchExact() const;
    void SetFetchExact(int Value);
    bool FetchAll() const { return FetchExact() == -1; }
    void SetFetchAll(bool Value);
    int PieceBuffSize() const;
    void SetPieceBuffSize(int Value);
    bool PieceBuffOwn() const;
    void SetPieceBuffOwn(bool Value);
    int InrecDataSize() const;
    void SetInrecDataSize(int Value);

    void ApplyToStatement(TOCIStatement* Statement) const;
    void ApplyToVariable(TOCIVariable* Variable) const;

private:
    const TOCIFetchParams* Source(TProperty Property) const;
    void Assigned(TProperty Property) { FAssigned |= 1u << Property; }

    TOCISettingsOwner* FOwner;
    unsigned FAssigned = 0;
    int FRowsetSize = 10;
    int FFetchExact = 0;
    int FPieceBuffSize = 4000;
    bool FPieceBuffOwn = false;
    int FInrecDataSize = 4000;
};

class TOCIDataFormat : public TPersistent
{
public:
    explicit TOCIDataFormat(TOCISettingsOwner* Owner = nullptr);
    std::string ClassName() const override { return "TOCIDataFormat"; }
    void Assign(TPersistent* Source) override;

    enum TProperty {
        dfEnableInteger, dfEnableBCD, dfEnableNumber, dfEnableLongString, dfEnableFixedString,
        dfEnableRequired, dfOBoolType, dfOBoolSize, dfOBoolTrue, dfOBoolFalse, dfStrsTrim,
        dfStrsEmpty2Null, dfDateFormat, dfDateTimeFormat, dfAssignDateFormat,
        dfAssignDateTimeFormat, dfFixedMacroChar, dfSQLMacroChar
    };
    bool IsAssigned(TProperty Property) const { return (FAssigned & (1u << Property)) != 0; }

    bool EnableInteger() const;
    void SetEnableInteger(bool Value);
    bool EnableBCD() const;
    void SetEnableBCD(bool Value);
    bool EnableNumber() const;
    void SetEnableNumber(bool Value);
    bool EnableLongString() const;
    void SetEnableLongString(bool Value);
    bool EnableFixedString() const;
    void SetEnableFixedString(bool Value);
    bool EnableRequired() const;
    void SetEnableRequired(bool Value);
    TOCIVarDataType OBoolType() const;
    void SetOBoolType(TOCIVarDataType Value);
    int OBoolSize() const;
    void SetOBoolSize(int Value);
    Variant OBoolTrue() const;
    void SetOBoolTrue(const Variant& Value);
    Variant OBoolFalse() const;
    void SetOBoolFalse(const Variant& Value);
    bool StrsTrim() const;
    void SetStrsTrim(bool Value);
    bool StrsEmpty2Null() const;
    void SetStrsEmpty2Null(bool Value);
    std::string DateFormat() const;
    void SetDateFormat(const std::string& Value);
    std::string DateTimeFormat() const;
    void SetDateTimeFormat(const std::string& Value);
    std::string AssignDateFormat() const;
    void SetAssignDateFormat(const std::string& Value);
    std::string AssignDateTimeFormat() const;
    void SetAssignDateTimeFormat(const std::string& Value);
    char FixedMacroChar() const;
    void SetFixedMacroChar(char Value);
    char SQLMacroChar() const;
    void SetSQLMacroChar(char Value);

    void ApplyToSelectItem(TOCISelectItem* Item) const;
    void ApplyToVariable(TOCIVariable* Variable) const;
    Variant BoolValue(bool Flag) const;

private:
    const TOCIDataFormat* Source(TProperty Property) const;
    void Assigned(TProperty Property) { FAssigned |= 1u << Property; }
    // Stores an Enable switch; a change of the value read tells the owner.
    void SetSwitch(TProperty Property, bool TOCIDataFormat::*Field, bool Value);

    TOCISettingsOwner* FOwner;
    unsigned FAssigned = 0;
    bool FEnableInteger = false, FEnableBCD = false, FEnableNumber = false,
         FEnableLongString = false, FEnableFixedString = false, FEnableRequired = true;
    TOCIVarDataType FOBoolType = otSmallInt;
    int FOBoolSize = 4;
    Variant FOBoolTrue = 1, FOBoolFalse = 0;
    bool FStrsTrim = true, FStrsEmpty2Null = true;
    std::string FDateFormat = "dd.mm.yyyy", FDateTimeFormat = "dd.mm.yyyy hh:nn:ss",
                FAssignDateFormat = "dd.mm.yyyy", FAssignDateTimeFormat = "dd.mm.yyyy hh24:mi:ss";
    char FFixedMacroChar = '&', FSQLMacroChar = '%';
};

// Kinds of ValueToSQLLiteral.
enum TOCISQLLiteralKind {
    lkOther = 0, lkString = 1, lkInteger = 2, lkBoolean = 3, lkFloat = 4, lkDate = 5,
    lkDateTime = 6
};
// The value as an SQL literal; Format may be nullptr (Booleans and dates then give "").
std::string ValueToSQLLiteral(const Variant& Value, TOCISQLLiteralKind Kind,
                              const TOCIDataFormat* Format);
// The kind a value's variant type calls for: integers, floats, dates (as date-times),
// strings, Booleans; lkOther for the rest.
TOCISQLLiteralKind SQLLiteralKindOf(const Variant& Value);
// The kind from the variant's type first.
std::string ValueToSQLLiteral(const Variant& Value, const TOCIDataFormat* Format);

// ---------------------------------------------------------------------------------------------
// The database component and its services.
#include "oracle/OciLibDatabase.h"
