/*
 * Settings objects that a database or data set holds for fetching and data formats, and the
 * conversion of a Variant into SQL literal text. A getter asks Source which object to read: this
 * one, or the one its owner names as inherited. A setter stores the value here and marks the
 * property assigned, which ends inheritance for that property alone, and some setters then call
 * back into the owner. The Apply methods copy the effective values into statements, variables and
 * select items. The literal functions take Boolean values and date patterns from a TOCIDataFormat
 * given by the caller.
 */
#include "oracle/OciLibDB.h"

namespace {

// Setters call this before they touch their field, so a rejected value leaves both the old value
// and the assigned flag as they were.
[[noreturn]] void BadFetchParam(const char* Name)
{
    RaiseLibraryErrorFmt(nullptr, OciMsg(oaeFPBadValue), Name);
}

} // namespace

// --- TOCIFetchParams

TOCIFetchParams::TOCIFetchParams(TOCISettingsOwner* Owner) : FOwner(Owner) {}

// The lookup goes one level only, because callers read the field of the returned object directly.
// Without an owner or an inherited object, the field here supplies its initial default. For
// example, with RowsetSize unassigned here and 50 in the database the getter gives 50; after
// SetRowsetSize(20) it gives 20.
const TOCIFetchParams* TOCIFetchParams::Source(TProperty Property) const
{
    if (IsAssigned(Property) || !FOwner)
        return this;
    const TOCIFetchParams* inherited = FOwner->InheritedFetchParams();
    return inherited && inherited != this ? inherited : this;
}

// Copies only what the source has assigned itself. Other properties keep their value and flag
// here, so assigning never returns a property to inheritance.
void TOCIFetchParams::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TOCIFetchParams*>(Source);
    // A null source also ends up here, since the cast then gives null; the base class decides what
    // happens.
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    if (source->IsAssigned(fpRowsetSize))
        SetRowsetSize(source->RowsetSize());
    if (source->IsAssigned(fpFetchExact))
        SetFetchExact(source->FetchExact());
    if (source->IsAssigned(fpPieceBuffSize))
        SetPieceBuffSize(source->PieceBuffSize());
    if (source->IsAssigned(fpPieceBuffOwn))
        SetPieceBuffOwn(source->PieceBuffOwn());
    if (source->IsAssigned(fpInrecDataSize))
        SetInrecDataSize(source->InrecDataSize());
}

int TOCIFetchParams::RowsetSize() const
{
    return Source(fpRowsetSize)->FRowsetSize;
}

void TOCIFetchParams::SetRowsetSize(int Value)
{
    if (Value < 1)
        BadFetchParam("RowsetSize");
    FRowsetSize = Value;
    Assigned(fpRowsetSize);
}

int TOCIFetchParams::FetchExact() const
{
    return Source(fpFetchExact)->FFetchExact;
}

void TOCIFetchParams::SetFetchExact(int Value)
{
    // -1 is the lowest value accepted because FetchAll is stored as FetchExact equal to -1.
    if (Value < -1)
        BadFetchParam("FetchExact");
    FFetchExact = Value;
    Assigned(fpFetchExact);
}

void TOCIFetchParams::SetFetchAll(bool Value)
{
    // Both settings share one field, so turning FetchAll off also discards an exact count: after
    // SetFetchExact(5), SetFetchAll(false) leaves 0.
    SetFetchExact(Value ? -1 : 0);
    // The owner is told after the value is stored, so it already reads FetchAll as true.
    if (Value && FOwner)
        FOwner->FetchAllSet();
}

int TOCIFetchParams::PieceBuffSize() const
{
    return Source(fpPieceBuffSize)->FPieceBuffSize;
}

void TOCIFetchParams::SetPieceBuffSize(int Value)
{
    if (Value < 1)
        BadFetchParam("PieceBuffSize");
    FPieceBuffSize = Value;
    Assigned(fpPieceBuffSize);
}

bool TOCIFetchParams::PieceBuffOwn() const
{
    return Source(fpPieceBuffOwn)->FPieceBuffOwn;
}

void TOCIFetchParams::SetPieceBuffOwn(bool Value)
{
    FPieceBuffOwn = Value;
    Assigned(fpPieceBuffOwn);
}

int TOCIFetchParams::InrecDataSize() const
{
    return Source(fpInrecDataSize)->FInrecDataSize;
}

void TOCIFetchParams::SetInrecDataSize(int Value)
{
    // Zero is accepted here, unlike for RowsetSize and PieceBuffSize, which start at 1.
    if (Value < 0)
        BadFetchParam("InrecDataSize");
    FInrecDataSize = Value;
    Assigned(fpInrecDataSize);
}

// Reads through the getters rather than the fields, so database defaults reach the statement when
// nothing is assigned here.
void TOCIFetchParams::ApplyToStatement(TOCIStatement* Statement) const
{
    Statement->SetPieceBuffSize(PieceBuffSize());
    Statement->SetPieceBuffOwn(PieceBuffOwn());
}

void TOCIFetchParams::ApplyToVariable(TOCIVariable* Variable) const
{
    Variable->SetInrecDataSize(InrecDataSize());
}

// --- TOCIDataFormat

TOCIDataFormat::TOCIDataFormat(TOCISettingsOwner* Owner) : FOwner(Owner) {}

// Follows the same one-level rule as TOCIFetchParams::Source, decided separately for each
// property.
const TOCIDataFormat* TOCIDataFormat::Source(TProperty Property) const
{
    if (IsAssigned(Property) || !FOwner)
        return this;
    const TOCIDataFormat* inherited = FOwner->InheritedDataFormat();
    return inherited && inherited != this ? inherited : this;
}

void TOCIDataFormat::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TOCIDataFormat*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    // Setter runs only for properties assigned in the source, so the getters inside the lambdas
    // return the source's own values and not its database's.
    auto copy = [source](TProperty Property, auto Setter) {
        if (source->IsAssigned(Property))
            Setter();
    };
    // The Enable switches go through SetSwitch, so one Assign may notify the owner once for each
    // switch whose effective value changes.
    copy(dfEnableInteger, [&] { SetEnableInteger(source->EnableInteger()); });
    copy(dfEnableBCD, [&] { SetEnableBCD(source->EnableBCD()); });
    copy(dfEnableNumber, [&] { SetEnableNumber(source->EnableNumber()); });
    copy(dfEnableLongString, [&] { SetEnableLongString(source->EnableLongString()); });
    copy(dfEnableFixedString, [&] { SetEnableFixedString(source->EnableFixedString()); });
    copy(dfEnableRequired, [&] { SetEnableRequired(source->EnableRequired()); });
    copy(dfOBoolType, [&] { SetOBoolType(source->OBoolType()); });
    copy(dfOBoolSize, [&] { SetOBoolSize(source->OBoolSize()); });
    copy(dfOBoolTrue, [&] { SetOBoolTrue(source->OBoolTrue()); });
    copy(dfOBoolFalse, [&] { SetOBoolFalse(source->OBoolFalse()); });
    copy(dfStrsTrim, [&] { SetStrsTrim(source->StrsTrim()); });
    copy(dfStrsEmpty2Null, [&] { SetStrsEmpty2Null(source->StrsEmpty2Null()); });
    copy(dfDateFormat, [&] { SetDateFormat(source->DateFormat()); });
    copy(dfDateTimeFormat, [&] { SetDateTimeFormat(source->DateTimeFormat()); });
    copy(dfAssignDateFormat, [&] { SetAssignDateFormat(source->AssignDateFormat()); });
    copy(dfAssignDateTimeFormat, [&] { SetAssignDateTimeFormat(source->AssignDateTimeFormat()); });
    copy(dfFixedMacroChar, [&] { SetFixedMacroChar(source->FixedMacroChar()); });
    copy(dfSQLMacroChar, [&] { SetSQLMacroChar(source->SQLMacroChar()); });
}

// Compares effective values, not the local field. Say the database has EnableBCD true and this
// object has it unassigned with false in its field: setting true changes the field but notifies
// nobody, while setting false leaves the field as it was and does notify.
void TOCIDataFormat::SetSwitch(TProperty Property, bool TOCIDataFormat::*Field, bool Value)
{
    // Must be read before Assigned, after which Source would return this object and the inherited
    // value would be missed.
    const bool before = Source(Property)->*Field;
    this->*Field = Value;
    Assigned(Property);
    // The field types of the owner's data sets depend on the switches.
    if (before != Value && FOwner)
        FOwner->DataFormatChanged();
}

// A property that is stored and marked assigned, read from the inherited object until then.
#define PLAIN_PROPERTY(Type, Param, Name)                                                       \
    Type TOCIDataFormat::Name() const { return Source(df##Name)->F##Name; }                     \
    void TOCIDataFormat::Set##Name(Param Value)                                                 \
    {                                                                                           \
        F##Name = Value;                                                                        \
        Assigned(df##Name);                                                                     \
    }

// One of the switches the field types depend on.
#define SWITCH_PROPERTY(Name)                                                                   \
    bool TOCIDataFormat::Name() const { return Source(df##Name)->F##Name; }                     \
    void TOCIDataFormat::Set##Name(bool Value) { SetSwitch(df##Name, &TOCIDataFormat::F##Name, Value); }

// The macros paste the df and F prefixes onto the name, so a new property needs a matching
// enumerator and field, and its own line in Assign. OBoolTrue and OBoolFalse are written out below
// because they store through StoreVariant.
SWITCH_PROPERTY(EnableInteger)
SWITCH_PROPERTY(EnableBCD)
SWITCH_PROPERTY(EnableNumber)
SWITCH_PROPERTY(EnableLongString)
SWITCH_PROPERTY(EnableFixedString)
SWITCH_PROPERTY(EnableRequired)
PLAIN_PROPERTY(TOCIVarDataType, TOCIVarDataType, OBoolType)
PLAIN_PROPERTY(int, int, OBoolSize)
PLAIN_PROPERTY(bool, bool, StrsTrim)
PLAIN_PROPERTY(bool, bool, StrsEmpty2Null)
PLAIN_PROPERTY(std::string, const std::string&, DateFormat)
PLAIN_PROPERTY(std::string, const std::string&, DateTimeFormat)
PLAIN_PROPERTY(std::string, const std::string&, AssignDateFormat)
PLAIN_PROPERTY(std::string, const std::string&, AssignDateTimeFormat)
PLAIN_PROPERTY(char, char, FixedMacroChar)
PLAIN_PROPERTY(char, char, SQLMacroChar)

#undef SWITCH_PROPERTY
#undef PLAIN_PROPERTY

namespace {

// An equal value keeps the stored one (and its type); values that cannot be compared, such
// as "Y" against 1, are simply stored.
void StoreVariant(Variant& Field, const Variant& Value)
{
    bool equal = false;
    try {
        equal = Field == Value;
    } catch (const Exception&) {
        equal = false;
    }
    if (!equal)
        Field = Value;
}

} // namespace

Variant TOCIDataFormat::OBoolTrue() const
{
    return Source(dfOBoolTrue)->FOBoolTrue;
}

// The property is marked assigned even when an equal value leaves the field untouched, so
// inheritance ends either way.
void TOCIDataFormat::SetOBoolTrue(const Variant& Value)
{
    StoreVariant(FOBoolTrue, Value);
    Assigned(dfOBoolTrue);
}

Variant TOCIDataFormat::OBoolFalse() const
{
    return Source(dfOBoolFalse)->FOBoolFalse;
}

void TOCIDataFormat::SetOBoolFalse(const Variant& Value)
{
    StoreVariant(FOBoolFalse, Value);
    Assigned(dfOBoolFalse);
}

void TOCIDataFormat::ApplyToSelectItem(TOCISelectItem* Item) const
{
    Item->EnableInteger = EnableInteger();
    Item->EnableBCD = EnableBCD();
    Item->EnableNumber = EnableNumber();
    Item->EnableLongString = EnableLongString();
    Item->EnableFixedString = EnableFixedString();
    Item->EnableRequired = EnableRequired();
}

void TOCIDataFormat::ApplyToVariable(TOCIVariable* Variable) const
{
    Variable->SetStrsTrim(StrsTrim());
    Variable->SetStrsEmpty2Null(StrsEmpty2Null());
    Variable->SetEnableLongString(EnableLongString());
}

// True and false are inherited separately, so one may come from this object and the other from the
// database.
Variant TOCIDataFormat::BoolValue(bool Flag) const
{
    return Flag ? OBoolTrue() : OBoolFalse();
}

// --- SQL literals

std::string ValueToSQLLiteral(const Variant& Value, TOCISQLLiteralKind Kind,
                              const TOCIDataFormat* Format)
{
    // Tested before the kind, so a null gives an unquoted NULL for every kind and no conversion is
    // tried on it.
    if (Value.IsNull() || Value.IsEmpty())
        return "NULL";
    switch (Kind) {
    case lkInteger:
        return std::to_string(Value.AsInteger());
    // The flag is replaced by its configured value, whose own type then picks the literal: with
    // the defaults true gives 1, and with OBoolTrue set to "Y" it gives 'Y' in quotes.
    case lkBoolean:
        return Format ? ValueToSQLLiteral(Format->BoolValue(Value.AsBoolean()), Format)
                      : std::string();
    case lkFloat:
        // Never the process's decimal separator: SQL wants a point whatever the locale.
        return FloatToStrInvariant(Value.AsDouble());
    case lkDate:
    case lkDateTime:
        // Two patterns must describe the same text: one formats the value here, the other tells
        // the server how to read it. They differ in notation, as minutes are nn in the first and
        // mi in the second. With the defaults, 5 March 2024 14:07:09 becomes to_date('05.03.2024
        // 14:07:09', 'dd.mm.yyyy hh24:mi:ss').
        if (!Format)
            return std::string();
        return "to_date('" +
               FormatDateTime(Kind == lkDate ? Format->DateFormat() : Format->DateTimeFormat(),
                              Value.AsDate()) +
               "', '" +
               (Kind == lkDate ? Format->AssignDateFormat() : Format->AssignDateTimeFormat()) +
               "')";
    // Takes lkString and lkOther alike. Inner quotes are doubled so that they don't end the
    // literal: O'Brien becomes 'O''Brien'.
    default: {
        // A quote is never the trail byte of a double-byte character, so every one found
        // byte by byte is a quote.
        const std::string text = Value.AsString();
        std::string result = "'";
        for (char c : text) {
            result += c;
            if (c == '\'')
                result += '\'';
        }
        return result + "'";
    }
    }
}

// A date variant always maps to lkDateTime, so a literal without the time part needs lkDate passed
// explicitly.
TOCISQLLiteralKind SQLLiteralKindOf(const Variant& Value)
{
    switch (Value.VarType()) {
    case varSmallint:
    case varInteger:
    case varByte: return lkInteger;
    case varSingle:
    case varDouble:
    case varCurrency: return lkFloat;
    case varDate: return lkDateTime;
    case varString: return lkString;
    case varBoolean: return lkBoolean;
    default: return lkOther;
    }
}

std::string ValueToSQLLiteral(const Variant& Value, const TOCIDataFormat* Format)
{
    return ValueToSQLLiteral(Value, SQLLiteralKindOf(Value), Format);
}
