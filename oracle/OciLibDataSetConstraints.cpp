// Record and field constraints and default expressions of TOCIDataSet: compiled once per open,
// checked when a field is set and before a post, assigned to new records and calculated fields.
#include "oracle/OciLib.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibFilter.h"

#include <string>

namespace {

// Bits of FConstraintKinds, which CompileExpression sets and the checks test to skip a whole pass.
// With record constraints and defaults compiled the value is 1 | 4 = 5, and 5 & kFieldConstraints
// is 0, so no field is visited for constraints.
constexpr uint8_t kRecordConstraints = 1;
constexpr uint8_t kFieldConstraints = 2;
constexpr uint8_t kDefaults = 4;

// Record constraints sort apart from every field: no field name starts with this byte.
std::string RecordKey(const char* Kind, int Index)
{
    // Kind "CC" with Index 2 gives the 0xFF byte followed by "CC2". The index is the constraint's
    // position in the collection, so compiling and checking must see the items in the same order.
    return std::string("\xFF") + Kind + std::to_string(Index);
}

// The zero byte ends no field name's characters, so no field's keys meet another's.
std::string FieldKey(TField* Field, const char* Kind)
{
    // The separator is appended as a char because a "\0" literal would count as an empty string
    // and add nothing. A field SAL with Kind "D" gets five characters: SAL, the zero byte, D.
    return Field->FieldName() + '\0' + Kind;
}

bool IsDataField(TField* Field)
{
    return Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
}

} // namespace

void TOCIDataSet::CompileConstraints()
{
    // Starting from an empty map lets a second compile reuse the same keys; otherwise the
    // duplicate test in CompileExpression would raise on the first of them.
    FreeConstraints();
    TCheckConstraints* constraints = Constraints();
    for (int i = 0; i < constraints->Count(); ++i) {
        const TCheckConstraint* item = constraints->Items(i);
        if (!item->CustomConstraint().empty())
            CompileExpression(RecordKey("CC", i), item->CustomConstraint(), std::string(),
                              pfConstraint, kRecordConstraints, oaeDSRecConstraintCompile, false);
        // A dictionary text may use what only the server understands: it is left to the server.
        if (!item->ImportedConstraint().empty())
            CompileExpression(RecordKey("CI", i), item->ImportedConstraint(), std::string(),
                              pfConstraint, kRecordConstraints, oaeDSRecConstraintCompile,
                              item->FromDictionary());
    }
    TFields* fields = Fields();
    // Up to three expressions are stored per field, under "CC", "CI" and "D". A failure here
    // raises at once, and what was compiled before it stays in FExpressions until FreeConstraints
    // runs.
    for (int i = 0; i < fields->Count(); ++i) {
        TField* field = fields->Fields(i);
        if (!field->CustomConstraint().empty())
            CompileExpression(FieldKey(field, "CC"), field->CustomConstraint(), field->FieldName(),
                              pfConstraint, kFieldConstraints, oaeDSFieldConstraintCompile, false);
        if (!field->ImportedConstraint().empty())
            CompileExpression(FieldKey(field, "CI"), field->ImportedConstraint(),
                              field->FieldName(), pfConstraint, kFieldConstraints,
                              oaeDSFieldConstraintCompile, false);
        if (!field->DefaultExpression().empty())
            CompileExpression(FieldKey(field, "D"), field->DefaultExpression(), field->FieldName(),
                              pfDefault, kDefaults, oaeDSFieldDefaultCompile, false);
    }
}

// Parses Text and stores the result under Key, which the map then owns. With IgnoreFailure a text
// that does not parse leaves neither an entry nor a bit, so the later checks pass over it; without
// it the parser's message is raised inside the library's own.
void TOCIDataSet::CompileExpression(const std::string& Key, const std::string& Text,
                                    const std::string& Target, uint8_t Flags, uint8_t Kind,
                                    int Message, bool IgnoreFailure)
{
    // Tested before parsing, so a repeated key is refused even with IgnoreFailure set. Two fields
    // of the same name that both have a custom constraint end here.
    if (FExpressions.count(Key))
        throw EStringListError("String list does not allow duplicates");
    std::unique_ptr<TOCIExpression> expression;
    try {
        expression = TOCIExpressionParser().ParseExpression(this, Text, Target, Flags,
                                                             foNoPartialCompare);
    } catch (const Exception& E) {
        if (IgnoreFailure)
            return;
        RaiseLibraryErrorFmt(this, OciMsg(Message), E.Message());
    }
    FExpressions.emplace(Key, std::move(expression));
    // Set only after the expression is stored, so a bit promises at least one expression of its
    // kind.
    FConstraintKinds |= Kind;
}

// The map and the bits are cleared together: a bit left standing would send the checks to look for
// expressions that are gone, and they would raise oaeDSUncompiledExpr.
void TOCIDataSet::FreeConstraints()
{
    FExpressions.clear();
    FConstraintKinds = 0;
}

// The map keeps ownership: the pointer is good until FreeConstraints. Null means that nothing was
// compiled under this key.
TOCIExpression* TOCIDataSet::FindExpression(const std::string& Key) const
{
    auto found = FExpressions.find(Key);
    return found == FExpressions.end() ? nullptr : found->second.get();
}

// A constraint fails only on False: an unknown result passes, as a CHECK does on the server.
void TOCIDataSet::CheckFieldConstraints(TField* Field)
{
    // The text is read from the field again, not remembered from the compile. One set after the
    // open has no expression and raises oaeDSUncompiledExpr, while an imported text without one is
    // passed over below.
    if (!Field->CustomConstraint().empty()) {
        TOCIExpression* expression = FindExpression(FieldKey(Field, "CC"));
        if (!expression)
            RaiseLibraryError(OciMsg(oaeDSUncompiledExpr), this);
        if (ExprIsFalse(expression->Evaluate()))
            RaiseLibraryErrorFmt(this, OciMsg(oaeDSFieldConstraintFailed),
                                 Field->ConstraintErrorMessage());
    }
    if (!Field->ImportedConstraint().empty())
        if (TOCIExpression* expression = FindExpression(FieldKey(Field, "CI")))
            if (ExprIsFalse(expression->Evaluate()))
                RaiseLibraryErrorFmt(this, OciMsg(oaeDSFieldConstraintFailed),
                                     Field->ConstraintErrorMessage());
}

// With a field, checks that field alone, as ValidateField does while a value is being set. With
// null, checks the record constraints first and then every field, as DoBeforePost does. The first
// failure raises and ends the check.
void TOCIDataSet::CheckRecordConstraints(TField* Field)
{
    if (ConstraintsDisabled())
        return;
    if (Field) {
        if (FConstraintKinds & kFieldConstraints)
            CheckFieldConstraints(Field);
        return;
    }
    if (FConstraintKinds & kRecordConstraints) {
        TCheckConstraints* constraints = Constraints();
        for (int i = 0; i < constraints->Count(); ++i) {
            const TCheckConstraint* item = constraints->Items(i);
            if (!item->CustomConstraint().empty()) {
                TOCIExpression* expression = FindExpression(RecordKey("CC", i));
                if (!expression)
                    RaiseLibraryError(OciMsg(oaeDSUncompiledExpr), this);
                if (ExprIsFalse(expression->Evaluate()))
                    RaiseLibraryErrorFmt(this, OciMsg(oaeDSRecConstraintFailed),
                                         item->ErrorMessage());
            }
            if (!item->ImportedConstraint().empty())
                if (TOCIExpression* expression = FindExpression(RecordKey("CI", i)))
                    if (ExprIsFalse(expression->Evaluate()))
                        RaiseLibraryErrorFmt(this, OciMsg(oaeDSRecConstraintFailed),
                                             item->ErrorMessage());
        }
    }
    if (FConstraintKinds & kFieldConstraints) {
        TFields* fields = Fields();
        for (int i = 0; i < fields->Count(); ++i)
            CheckFieldConstraints(fields->Fields(i));
    }
}

// Each default is an assignment to its field: evaluating it sets the value.
void TOCIDataSet::ApplyDefaults(bool Calculated)
{
    if (!(FConstraintKinds & kDefaults))
        return;
    TFields* fields = Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* field = fields->Fields(i);
        const bool calculated = field->FieldKind() == fkCalculated;
        // A new record fills data and internally calculated fields, a calculation pass only
        // fkCalculated ones; fields of other kinds are skipped in both. Defaults run in field
        // order, so one that reads a later field sees it before that field's own default is
        // assigned.
        if (field->DefaultExpression().empty() || (Calculated ? !calculated : !IsDataField(field)))
            continue;
        TOCIExpression* expression = FindExpression(FieldKey(field, "D"));
        if (!expression)
            RaiseLibraryError(OciMsg(oaeDSUncompiledExpr), this);
        try {
            expression->Evaluate();
        } catch (const Exception& E) {
            RaiseLibraryErrorFmt(this, OciMsg(oaeDSFieldDefaultFailed), E.Message());
        }
    }
}

void TOCIDataSet::DoOnNewRecord()
{
    // Defaults go in before the inherited call, so an OnNewRecord handler finds them in place and
    // can overwrite them.
    ApplyDefaults(false);
    TDataSet::DoOnNewRecord();
}

void TOCIDataSet::DoOnCalcFields()
{
    // The same order as for a new record: the calculation handler runs last and has the final word
    // over a default.
    ApplyDefaults(true);
    TDataSet::DoOnCalcFields();
}

void TOCIDataSet::DoBeforePost()
{
    // The inherited call comes first because a BeforePost handler may still change fields; the
    // constraints then judge the values as it left them.
    TDataSet::DoBeforePost();
    CheckRecordConstraints(nullptr);
}
