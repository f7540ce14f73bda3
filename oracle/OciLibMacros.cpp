/*
 * Keeps a list of named macros and turns each value into the text that replaces it in SQL. A
 * macro's setters report real changes to its collection, which calls FOnChange at once or, inside
 * an update block, once when the outermost block ends. The bulk copies run in such blocks, so many
 * changes give one report.
 */
#include "oracle/OciLibMacros.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDB.h"
#include "oracle/OciLibDataSet.h"

// The macro data types are the literal kinds of the same number.
static_assert(mdString == static_cast<int>(lkString) && mdInteger == static_cast<int>(lkInteger) &&
              mdBoolean == static_cast<int>(lkBoolean) && mdFloat == static_cast<int>(lkFloat) &&
              mdDate == static_cast<int>(lkDate) && mdDateTime == static_cast<int>(lkDateTime));

namespace {

// Runs Work inside an update block of Macros. The block's end may report a change, whose
// handler may fail: that error comes out, unless Work's own error already does.
template <typename TWork> void InUpdateBlock(TOCIMacros* Macros, TWork&& Work)
{
    Macros->BeginUpdate();
    try {
        Work();
    } catch (...) {
        // The block is closed after a failure too; otherwise the count would stay above zero and
        // later changes would never be reported.
        try {
            Macros->EndUpdate();
        } catch (...) {
        }
        throw;
    }
    Macros->EndUpdate();
}

} // namespace

// --- TOCIMacro

TOCIMacro::TOCIMacro(TOCIMacros* Collection) : FCollection(Collection)
{
}

// Derives the data type from the value's own kind; the cast relies on the matching numbers
// asserted above.
void TOCIMacro::SetValue(const Variant& Value)
{
    SetValue(Value, static_cast<TOCIMacroDataType>(SQLLiteralKindOf(Value)));
}

void TOCIMacro::SetValue(const Variant& Value, TOCIMacroDataType DataType)
{
    // Values of different kinds differ: the text "1" and the number 1 give other literals,
    // and comparing text with a number could fail.
    if (Value.VarType() == FValue.VarType() && Value == FValue)
        return;
    // Value and type are both in place before the report, so a handler that asks for the
    // substitution text sees a matching pair.
    FValue = Value;
    FDataType = DataType;
    Changed();
}

void TOCIMacro::SetDataType(TOCIMacroDataType Value)
{
    if (Value == FDataType)
        return;
    FDataType = Value;
    Changed();
}

bool TOCIMacro::IsNull() const
{
    return FValue.IsNull() || FValue.IsEmpty();
}

std::string TOCIMacro::DisplayName() const
{
    return FName.empty() ? ClassName() : FName;
}

// An mtString macro is inserted raw: O'Neil stays O'Neil, unquoted, and Null gives empty text.
// Other macro types become an SQL literal of FDataType, using the owner data set's format when
// there is one.
std::string TOCIMacro::SubstitutionText() const
{
    if (FMacroType == mtString)
        return IsNull() ? std::string() : FValue.AsString();
    TOCIDataSet* dataSet = FCollection ? FCollection->OwnerDataSet() : nullptr;
    return ValueToSQLLiteral(FValue, static_cast<TOCISQLLiteralKind>(FDataType),
                             dataSet ? dataSet->DataFormat() : nullptr);
}

void TOCIMacro::Assign(TOCIMacro* Source)
{
    // The data type is set on its own first, because the typed value setter returns early when the
    // values are already equal.
    auto copy = [&] {
        SetMacroType(Source->MacroType());
        SetDataType(Source->DataType());
        SetName(Source->Name());
        // The typed setter: the copy keeps the source's data type.
        SetValue(Source->Value(), Source->DataType());
    };
    if (FCollection)
        InUpdateBlock(FCollection, copy);
    else
        copy();
}

void TOCIMacro::Changed()
{
    if (FCollection)
        FCollection->MacroChanged();
}

// --- TOCIMacros

TOCIMacros::TOCIMacros(TComponent* Owner) : FOwner(Owner)
{
}

TOCIMacros::~TOCIMacros() = default;

TOCIDataSet* TOCIMacros::OwnerDataSet() const
{
    return dynamic_cast<TOCIDataSet*>(FOwner);
}

TOCIMacro* TOCIMacros::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[Index].get();
}

// The collection owns the macro. The pointer stays valid as others are added, until Clear or the
// collection's end.
TOCIMacro* TOCIMacros::Add()
{
    FItems.push_back(std::make_unique<TOCIMacro>(this));
    return FItems.back().get();
}

void TOCIMacros::Clear()
{
    FItems.clear();
}

void TOCIMacros::EndUpdate()
{
    // An unmatched call is ignored. In nested blocks the count goes 2, 1, 0, and the report waits
    // for 0.
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FChangedInUpdate)
        return;
    // Reset before the handler runs, so a handler that throws does not leave a stale change
    // behind.
    FChangedInUpdate = false;
    if (FOnChange)
        FOnChange();
}

void TOCIMacros::MacroChanged()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (FOnChange)
        FOnChange();
}

void TOCIMacros::Assign(TOCIMacros* Source)
{
    // Clear would destroy the very items about to be copied.
    if (Source == this)
        return;
    InUpdateBlock(this, [&] {
        Clear();
        for (const auto& item : Source->FItems)
            Add()->Assign(item.get());
    });
}

void TOCIMacros::AssignStrings(TStrings* Source)
{
    InUpdateBlock(this, [&] {
        Clear();
        for (int i = 0; i < Source->Count(); ++i) {
            const std::string line = Source->Strings(i);
            // The first equals sign splits the line: "A=b=c" gives name A and value "b=c". A line
            // without one becomes the value of an unnamed macro.
            const size_t eq = line.find('=');
            TOCIMacro* macro = Add();
            if (eq == std::string::npos) {
                macro->SetValue(Variant(line));
            } else {
                macro->SetName(line.substr(0, eq));
                macro->SetValue(Variant(line.substr(eq + 1)));
            }
        }
    });
}

void TOCIMacros::AssignTo(TStrings* Dest)
{
    Dest->Clear();
    // A Null value has no text: its conversion fails after the lines before it.
    for (const auto& item : FItems)
        Dest->Add(item->Name() + "=" + item->Value().AsString());
}

// Names without a match here are skipped, and no macro is added. If Source repeats a name, the
// later one wins, as both land on the first match.
void TOCIMacros::AssignValues(TOCIMacros* Source)
{
    InUpdateBlock(this, [&] {
        for (const auto& item : Source->FItems)
            if (TOCIMacro* macro = FindMacro(item->Name()))
                macro->Assign(item.get());
    });
}

TOCIMacro* TOCIMacros::FindMacro(const std::string& Name) const
{
    for (const auto& item : FItems)
        if (AnsiSameText(item->Name(), Name))
            return item.get();
    return nullptr;
}

// For callers that need the macro to exist: a missing name raises an error, where FindMacro
// returns nullptr.
TOCIMacro* TOCIMacros::MacroByName(const std::string& Name) const
{
    TOCIMacro* macro = FindMacro(Name);
    if (!macro)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeParMacroNotFound), Name);
    return macro;
}
