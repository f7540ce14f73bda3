// Fetch parameters and data format: defaults, limits, inheritance from a database's default
// object, assignment, the owner's notifications, and values written as SQL literals.
#include "oracle/OciLibDB.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A database (no inherited object) or a data set (its database's default object) as the
// settings objects see them.
class FakeOwner : public TOCISettingsOwner
{
public:
    // Returning null ends the inheritance: the settings object then reads its own value or its
    // built-in default.
    TOCIFetchParams* InheritedFetchParams() override { return DatabaseFetch; }
    TOCIDataFormat* InheritedDataFormat() override { return DatabaseFormat; }
    void DataFormatChanged() override { ++FormatChanges; }
    void FetchAllSet() override { ++FetchAllSets; }

    // These pointers are wired by a test and not owned, so the database's settings object has to
    // live as long as it is read through them.
    TOCIFetchParams* DatabaseFetch = nullptr;
    TOCIDataFormat* DatabaseFormat = nullptr;
    // Both counters only add up. A test that changes settings while preparing has to zero them
    // before the step it measures.
    int FormatChanges = 0;
    int FetchAllSets = 0;
};

// These overloads bring the property types in the tables down to text, so that one table and one
// check serve them all. Kinds of Variant are lost on the way: Variant(1) and Variant("1") both
// give "1", so the kind a Boolean value is stored as needs a test of its own.
std::string Text(bool V) { return V ? "true" : "false"; }
std::string Text(int V) { return std::to_string(V); }
// Without an overload for char, '&' would be promoted to int and shown as 38.
std::string Text(char V) { return std::string(1, V); }
std::string Text(const std::string& V) { return V; }
std::string Text(TOCIVarDataType V) { return OCIVarDataTypeName(V); }
std::string Text(const Variant& V) { return V.AsString(); }

// One property of a settings class: its default and two other values, and how to set and
// read it generically.
template <typename TSettings> struct PropertyCase
{
    const char* Name;
    typename TSettings::TProperty Property;
    std::string Default;
    // 1 picks Value1 and any other number picks Value2.
    std::function<void(TSettings&, int)> Set; // value 1 or 2
    std::function<std::string(const TSettings&)> Get;
    // Value1 must differ from both Default and Value2, or a check could not tell whose value it is
    // reading. Value2 may equal Default, as it must for a bool: with default false the row is
    // false, true, false.
    std::string Value1, Value2;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the property's name in
// its messages. Without it the parameter would be shown as raw bytes.
template <typename TSettings> void PrintTo(const PropertyCase<TSettings>& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Only TSettings is given by the caller. T is deduced from the getter and from all three values,
// which must agree exactly, hence the spelled-out std::string and Variant in the rows below. The
// setter's parameter has its own type TParam, so that a setter may take a reference where the
// getter returns a value.
template <typename TSettings, typename T, typename TParam>
PropertyCase<TSettings> Make(const char* Name, typename TSettings::TProperty Property,
                             T (TSettings::*Get)() const, void (TSettings::*Set)(TParam),
                             T Default, T Value1, T Value2)
{
    // The lambdas capture by copy, because the table row outlives the parameters of this call.
    return {Name,
            Property,
            Text(Default),
            [=](TSettings& S, int Which) { (S.*Set)(Which == 1 ? Value1 : Value2); },
            [=](const TSettings& S) { return Text((S.*Get)()); },
            Text(Value1),
            Text(Value2)};
}

using FP = TOCIFetchParams;
using DF = TOCIDataFormat;

// The inheritance, assignment and limit tests all run over this table, so a property added here is
// covered by the first two and also watched for stray changes by the third. FetchExact has -1 as
// its second value, which is the value that means fetching all rows.
const PropertyCase<FP> FetchCases[] = {
    Make<FP>("RowsetSize", FP::fpRowsetSize, &FP::RowsetSize, &FP::SetRowsetSize, 10, 50, 7),
    Make<FP>("FetchExact", FP::fpFetchExact, &FP::FetchExact, &FP::SetFetchExact, 0, 20, -1),
    Make<FP>("PieceBuffSize", FP::fpPieceBuffSize, &FP::PieceBuffSize, &FP::SetPieceBuffSize,
             4000, 8000, 1),
    Make<FP>("PieceBuffOwn", FP::fpPieceBuffOwn, &FP::PieceBuffOwn, &FP::SetPieceBuffOwn, false,
             true, false),
    Make<FP>("InrecDataSize", FP::fpInrecDataSize, &FP::InrecDataSize, &FP::SetInrecDataSize,
             4000, 100000, 0),
};

// For a bool the first value is the opposite of the default and the second is the default again.
// EnableRequired, StrsTrim and StrsEmpty2Null start as true and so have false as their first
// value. Display and assignment formats are separate properties with different notations for
// minutes, nn and mi, and each is tested for itself.
const PropertyCase<DF> FormatCases[] = {
    Make<DF>("EnableInteger", DF::dfEnableInteger, &DF::EnableInteger, &DF::SetEnableInteger,
             false, true, false),
    Make<DF>("EnableBCD", DF::dfEnableBCD, &DF::EnableBCD, &DF::SetEnableBCD, false, true, false),
    Make<DF>("EnableNumber", DF::dfEnableNumber, &DF::EnableNumber, &DF::SetEnableNumber, false,
             true, false),
    Make<DF>("EnableLongString", DF::dfEnableLongString, &DF::EnableLongString,
             &DF::SetEnableLongString, false, true, false),
    Make<DF>("EnableFixedString", DF::dfEnableFixedString, &DF::EnableFixedString,
             &DF::SetEnableFixedString, false, true, false),
    Make<DF>("EnableRequired", DF::dfEnableRequired, &DF::EnableRequired, &DF::SetEnableRequired,
             true, false, true),
    Make<DF>("OBoolType", DF::dfOBoolType, &DF::OBoolType, &DF::SetOBoolType, otSmallInt,
             otString, otInteger),
    Make<DF>("OBoolSize", DF::dfOBoolSize, &DF::OBoolSize, &DF::SetOBoolSize, 4, 1, 2),
    Make<DF>("OBoolTrue", DF::dfOBoolTrue, &DF::OBoolTrue, &DF::SetOBoolTrue, Variant(1),
             Variant("Y"), Variant("T")),
    Make<DF>("OBoolFalse", DF::dfOBoolFalse, &DF::OBoolFalse, &DF::SetOBoolFalse, Variant(0),
             Variant("N"), Variant("F")),
    Make<DF>("StrsTrim", DF::dfStrsTrim, &DF::StrsTrim, &DF::SetStrsTrim, true, false, true),
    Make<DF>("StrsEmpty2Null", DF::dfStrsEmpty2Null, &DF::StrsEmpty2Null, &DF::SetStrsEmpty2Null,
             true, false, true),
    Make<DF>("DateFormat", DF::dfDateFormat, &DF::DateFormat, &DF::SetDateFormat,
             std::string("dd.mm.yyyy"), std::string("yyyy/mm/dd"), std::string("mm-dd-yyyy")),
    Make<DF>("DateTimeFormat", DF::dfDateTimeFormat, &DF::DateTimeFormat, &DF::SetDateTimeFormat,
             std::string("dd.mm.yyyy hh:nn:ss"), std::string("yyyy/mm/dd hh:nn"),
             std::string("hh:nn")),
    Make<DF>("AssignDateFormat", DF::dfAssignDateFormat, &DF::AssignDateFormat,
             &DF::SetAssignDateFormat, std::string("dd.mm.yyyy"), std::string("yyyy/mm/dd"),
             std::string("mm-dd-yyyy")),
    Make<DF>("AssignDateTimeFormat", DF::dfAssignDateTimeFormat, &DF::AssignDateTimeFormat,
             &DF::SetAssignDateTimeFormat, std::string("dd.mm.yyyy hh24:mi:ss"),
             std::string("yyyy/mm/dd hh24:mi"), std::string("hh24:mi")),
    Make<DF>("FixedMacroChar", DF::dfFixedMacroChar, &DF::FixedMacroChar, &DF::SetFixedMacroChar,
             '&', '#', '!'),
    Make<DF>("SQLMacroChar", DF::dfSQLMacroChar, &DF::SQLMacroChar, &DF::SetSQLMacroChar, '%',
             '#', '!'),
};

// A database's default object and a data set's object that inherits from it.
template <typename TSettings> struct Pair
{
    // The data set's owner is pointed at the database's object, while the database's owner keeps
    // its null pointers, so a lookup goes one step up and ends there.
    Pair()
    {
        // The branch has to be chosen at compile time: the two pointers have different types, and
        // the assignment for the other class would not compile.
        if constexpr (std::is_same_v<TSettings, TOCIFetchParams>)
            DataSetOwner.DatabaseFetch = &Database;
        else
            DataSetOwner.DatabaseFormat = &Database;
    }
    // The owners are declared before the settings objects that are given their addresses, so they
    // are constructed first and destroyed last. A Pair must not be copied: the copy's owner would
    // still point into the original.
    FakeOwner DatabaseOwner, DataSetOwner;
    TSettings Database{&DatabaseOwner};
    TSettings DataSet{&DataSetOwner};
};

// Walks one property through its states. For RowsetSize both objects first read 10. The database
// is set to 50 and the data set follows; the data set is then set to 50 itself, and when the
// database goes to 7 the data set still reads 50. Being assigned is therefore a state of its own
// and cannot be worked out by comparing values.
template <typename TSettings> void CheckInheritance(const PropertyCase<TSettings>& C)
{
    Pair<TSettings> p;
    EXPECT_EQ(C.Get(p.Database), C.Default);
    EXPECT_EQ(C.Get(p.DataSet), C.Default);
    EXPECT_FALSE(p.Database.IsAssigned(C.Property));

    // A database default change is followed while the data set has not set the property.
    C.Set(p.Database, 1);
    // Assignment is recorded in the object whose setter ran. The data set reads the new value two
    // lines on, yet must not count as assigned.
    EXPECT_TRUE(p.Database.IsAssigned(C.Property));
    EXPECT_EQ(C.Get(p.DataSet), C.Value1);
    EXPECT_FALSE(p.DataSet.IsAssigned(C.Property));

    // Set to the very value it inherits, it is its own from now on.
    C.Set(p.DataSet, 1);
    EXPECT_TRUE(p.DataSet.IsAssigned(C.Property));
    C.Set(p.Database, 2);
    EXPECT_EQ(C.Get(p.Database), C.Value2);
    EXPECT_EQ(C.Get(p.DataSet), C.Value1);

    // A data set without a database reads its own value.
    FakeOwner alone;
    // The owner exists but offers no inherited object, which is a different case from a settings
    // object constructed without an owner.
    TSettings lone(&alone);
    EXPECT_EQ(C.Get(lone), C.Default);
    C.Set(lone, 2);
    EXPECT_EQ(C.Get(lone), C.Value2);
}

// An empty fixture for each settings class, since the parameter type is part of the fixture and
// the two tables have different row types.
class FetchParamsProperty : public testing::TestWithParam<PropertyCase<FP>>
{
};

TEST_P(FetchParamsProperty, DefaultsAndInheritanceUntilAssigned)
{
    CheckInheritance(GetParam());
}

// One test is made per row. No name generator is given, so the test names end in the row's index,
// and the property's name comes from PrintTo.
INSTANTIATE_TEST_SUITE_P(Table, FetchParamsProperty, testing::ValuesIn(FetchCases));

class DataFormatProperty : public testing::TestWithParam<PropertyCase<DF>>
{
};

TEST_P(DataFormatProperty, DefaultsAndInheritanceUntilAssigned)
{
    CheckInheritance(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, DataFormatProperty, testing::ValuesIn(FormatCases));

// Each assigned property of a source alone is copied, and becomes assigned in the copy.
template <typename TSettings> void CheckAssign(const PropertyCase<TSettings>* Cases, size_t Count)
{
    // Each round copies one property. For i = 0 of the fetch table the source holds only
    // RowsetSize = 50; after the copy the data set reads 50 for it, and -1, 1, false and 0 for the
    // others, which are the database's second values.
    for (size_t i = 0; i < Count; ++i) {
        const PropertyCase<TSettings>& c = Cases[i];
        SCOPED_TRACE(c.Name);
        // A fresh pair per round, because a property once assigned would stay so and spoil the
        // checks of later rounds.
        Pair<TSettings> p;
        TSettings source;
        // The source gets value 1 and the database value 2, so the text read back shows which of
        // the two it came from.
        c.Set(source, 1);
        // Everything the database says is followed, but for the one property copied.
        for (size_t j = 0; j < Count; ++j)
            Cases[j].Set(p.Database, 2);
        p.DataSet.Assign(&source);
        for (size_t j = 0; j < Count; ++j) {
            SCOPED_TRACE(Cases[j].Name);
            // Copying properties the source has not set would cut the data set off from its
            // database, even where the values happen to match.
            EXPECT_EQ(p.DataSet.IsAssigned(Cases[j].Property), i == j);
            EXPECT_EQ(Cases[j].Get(p.DataSet), i == j ? Cases[j].Value1 : Cases[j].Value2);
        }
    }
}

TEST(OciSettingsAssign, CopiesOnlyTheSourcesAssignedProperties)
{
    // The arrays decay to pointers in the call, so their lengths are passed along.
    CheckAssign(FetchCases, std::size(FetchCases));
    CheckAssign(FormatCases, std::size(FormatCases));
}

TEST(OciSettingsAssign, ToItselfChangesAndTellsNothing)
{
    FakeOwner owner;
    TOCIDataFormat format(&owner);
    format.SetEnableBCD(true);
    format.SetDateFormat("yyyy");
    // Switching EnableBCD on has already told the owner once. The count is zeroed so that it shows
    // only what Assign does.
    owner.FormatChanges = 0;
    format.Assign(&format);
    EXPECT_EQ(owner.FormatChanges, 0);
    EXPECT_TRUE(format.EnableBCD());
    EXPECT_EQ(format.DateFormat(), "yyyy");
    // A self-assignment must also leave the unset properties unset, or the object would stop
    // following its database from then on.
    EXPECT_FALSE(format.IsAssigned(TOCIDataFormat::dfEnableInteger));

    TOCIFetchParams params;
    params.SetRowsetSize(33);
    params.Assign(&params);
    EXPECT_EQ(params.RowsetSize(), 33);
    EXPECT_FALSE(params.IsAssigned(TOCIFetchParams::fpFetchExact));
}

TEST(OciSettingsAssign, GoesThroughTheSettersSoSwitchesNotify)
{
    FakeOwner owner;
    TOCIDataFormat format(&owner), source;
    source.SetEnableInteger(true);
    source.SetStrsTrim(false);
    format.Assign(&source);
    // Two properties are copied but only one notification is expected: EnableInteger goes from
    // false to true and is a switch, while StrsTrim is not. The switches the source has not set
    // are not passed on at all.
    EXPECT_EQ(owner.FormatChanges, 1);
}

TEST(OciSettingsAssign, FromAnotherClassIsRefused)
{
    TOCIDataFormat format;
    TOCIFetchParams params;
    // Assign accepts either class at compile time, so the mismatch shows only at run time, as an
    // exception.
    EXPECT_THROW(format.Assign(&params), EConvertError);
    EXPECT_THROW(params.Assign(&format), EConvertError);
}

struct LimitCase
{
    const char* Name;
    // Sets a value just below the range, one less than what Lowest sets.
    std::function<void(TOCIFetchParams&)> Bad;
    std::function<void(TOCIFetchParams&)> Lowest; // the smallest value accepted
};
void PrintTo(const LimitCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class FetchParamsLimit : public testing::TestWithParam<LimitCase>
{
};

// A refused value must throw before anything is stored. This is tried on an object that inherits
// and on one without an owner, since the first would otherwise hide a wrongly stored value behind
// a database that still holds the defaults.
TEST_P(FetchParamsLimit, RaiseOAE107NamingThePropertyAndChangeNothing)
{
    const LimitCase& c = GetParam();
    FakeOwner databaseOwner, dataSetOwner;
    TOCIFetchParams database(&databaseOwner), dataSet(&dataSetOwner), lone;
    dataSetOwner.DatabaseFetch = &database;
    // The case's name is part of the expected message, so it must be spelled as the property: for
    // the first case the text contains [RowsetSize].
    const std::string expected = "OAE107/FP - Invalid fetch parameter [" + std::string(c.Name) + "] value";
    for (TOCIFetchParams* params : {&dataSet, &lone}) {
        try {
            c.Bad(*params);
            // Reached only when the setter accepted the bad value. An exception of another type
            // passes the catch below and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const EOCIDBError& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        // The whole table is checked, not only the property in question, so a refused value cannot
        // have altered a neighbour unnoticed.
        for (const PropertyCase<FP>& p : FetchCases) {
            EXPECT_FALSE(params->IsAssigned(p.Property)) << p.Name;
            EXPECT_EQ(p.Get(*params), p.Default) << p.Name;
        }
        // Comes last because it does assign the property, which would break the checks above. An
        // exception here fails the test, which pins the border from the accepted side: 0 is
        // refused for RowsetSize and 1 is taken.
        c.Lowest(*params);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FetchParamsLimit,
    testing::Values(
        LimitCase{"RowsetSize", [](FP& P) { P.SetRowsetSize(0); }, [](FP& P) { P.SetRowsetSize(1); }},
        LimitCase{"FetchExact", [](FP& P) { P.SetFetchExact(-2); }, [](FP& P) { P.SetFetchExact(-1); }},
        LimitCase{"PieceBuffSize", [](FP& P) { P.SetPieceBuffSize(0); },
                  [](FP& P) { P.SetPieceBuffSize(1); }},
        LimitCase{"InrecDataSize", [](FP& P) { P.SetInrecDataSize(-1); },
                  [](FP& P) { P.SetInrecDataSize(0); }}),
    [](const testing::TestParamInfo<LimitCase>& I) { return std::string(I.param.Name); });

// FetchAll keeps no state of its own: it is true exactly when FetchExact reads -1, so setting
// either one shows in the other.
TEST(OciFetchParams, FetchAllIsFetchExactMinusOne)
{
    FakeOwner owner;
    TOCIFetchParams params(&owner);
    EXPECT_FALSE(params.FetchAll());
    params.SetFetchAll(true);
    EXPECT_EQ(params.FetchExact(), -1);
    EXPECT_TRUE(params.FetchAll());
    EXPECT_TRUE(params.IsAssigned(TOCIFetchParams::fpFetchExact));
    EXPECT_EQ(owner.FetchAllSets, 1); // the data set becomes bidirectional

    params.SetFetchExact(20);
    EXPECT_FALSE(params.FetchAll());
    params.SetFetchExact(-1);
    EXPECT_TRUE(params.FetchAll());
    // Switching it off yields 0, the default of FetchExact, and does not bring back the 20 set
    // earlier.
    params.SetFetchAll(false);
    EXPECT_EQ(params.FetchExact(), 0);
    // Still 1: writing -1 through SetFetchExact turned FetchAll on without telling the owner, and
    // switching it off tells nothing either. Only SetFetchAll(true) has notified so far.
    EXPECT_EQ(owner.FetchAllSets, 1);

    // Read through inheritance like the property it stands for.
    FakeOwner dataSetOwner;
    TOCIFetchParams dataSet(&dataSetOwner);
    dataSetOwner.DatabaseFetch = &params;
    // Here params plays the database's part. The data set has not set FetchExact, so it reads the
    // -1 from there.
    params.SetFetchAll(true);
    EXPECT_TRUE(dataSet.FetchAll());
}

struct SwitchCase
{
    const char* Name;
    // Takes the value itself, unlike the table rows above, because the test needs both the default
    // and its opposite.
    std::function<void(TOCIDataFormat&, bool)> Set;
    bool Default;
};
void PrintTo(const SwitchCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class DataFormatSwitch : public testing::TestWithParam<SwitchCase>
{
};

// The owner is told when a switch gets a different value, not whenever its setter runs. A settings
// object tells its own owner only.
TEST_P(DataFormatSwitch, AChangeNotifiesTheOwner)
{
    const SwitchCase& c = GetParam();
    FakeOwner databaseOwner, dataSetOwner;
    TOCIDataFormat database(&databaseOwner), dataSet(&dataSetOwner);
    dataSetOwner.DatabaseFormat = &database;

    // Writing the inherited value makes the property the data set's own, but its effective value
    // stays the same, so nothing is reported.
    c.Set(dataSet, c.Default); // no change
    EXPECT_EQ(dataSetOwner.FormatChanges, 0);
    c.Set(dataSet, !c.Default);
    EXPECT_EQ(dataSetOwner.FormatChanges, 1);
    c.Set(database, !c.Default);
    EXPECT_EQ(databaseOwner.FormatChanges, 1);
    // The database's change went to the database's owner. The data set's count stays at 1, from
    // its own change.
    EXPECT_EQ(dataSetOwner.FormatChanges, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFormatSwitch,
    testing::Values(SwitchCase{"EnableInteger", [](DF& F, bool V) { F.SetEnableInteger(V); }, false},
                    SwitchCase{"EnableBCD", [](DF& F, bool V) { F.SetEnableBCD(V); }, false},
                    SwitchCase{"EnableNumber", [](DF& F, bool V) { F.SetEnableNumber(V); }, false},
                    SwitchCase{"EnableLongString", [](DF& F, bool V) { F.SetEnableLongString(V); }, false},
                    SwitchCase{"EnableFixedString", [](DF& F, bool V) { F.SetEnableFixedString(V); },
                               false},
                    SwitchCase{"EnableRequired", [](DF& F, bool V) { F.SetEnableRequired(V); }, true}),
    [](const testing::TestParamInfo<SwitchCase>& I) { return std::string(I.param.Name); });

// The counterpart of the switch test: string rules, Boolean values, formats and macro characters
// can change without the owner hearing of it.
TEST(OciDataFormat, OtherPropertiesNotifyNobody)
{
    FakeOwner owner;
    TOCIDataFormat format(&owner);
    format.SetStrsTrim(false);
    format.SetStrsEmpty2Null(false);
    format.SetOBoolType(otString);
    format.SetOBoolSize(1);
    format.SetOBoolTrue("Y");
    format.SetDateFormat("yyyy");
    format.SetSQLMacroChar('#');
    EXPECT_EQ(owner.FormatChanges, 0);
}

TEST(OciDataFormat, BooleanValuesCompareAsVariantsAndStoreWhatCannotBeCompared)
{
    TOCIDataFormat format;
    // Equal to the stored 1: the stored value, an integer, stays.
    format.SetOBoolTrue("1");
    // The kind has to be checked, since the text would be "1" for the integer and the string
    // alike. Although the old value is kept, the property counts as assigned.
    EXPECT_EQ(format.OBoolTrue().VarType(), varInteger);
    EXPECT_TRUE(format.IsAssigned(TOCIDataFormat::dfOBoolTrue));
    // "Y" cannot be compared with 1: stored as it is.
    format.SetOBoolTrue("Y");
    EXPECT_EQ(format.OBoolTrue().VarType(), varString);
    EXPECT_EQ(format.OBoolTrue().AsString(), "Y");
    // 0.0 compares equal to the stored integer 0, so the double is dropped and the integer stays.
    format.SetOBoolFalse(Variant(0.0));
    EXPECT_EQ(format.OBoolFalse().VarType(), varInteger);
    format.SetOBoolFalse("N");
    // BoolValue picks between the two stored values by its argument and returns the value as
    // stored, here a string.
    EXPECT_EQ(format.BoolValue(false).AsString(), "N");
    EXPECT_EQ(format.BoolValue(true).AsString(), "Y");

    // Unequal values of a comparable kind are stored.
    TOCIDataFormat other;
    // -1 can be compared with the stored 1 and differs from it, so it is stored. The value for
    // false is untouched and remains 0.
    other.SetOBoolTrue(Variant(-1));
    EXPECT_EQ(other.BoolValue(true).AsInteger(), -1);
    EXPECT_EQ(other.BoolValue(false).AsInteger(), 0);
}

// Settings reach select items and variables by being copied into them, so each target is checked
// after its own call.
TEST(OciDataFormat, AppliesTheSwitchesToASelectItemAndTheStringRulesToAVariable)
{
    TOCIDataFormat format;
    format.SetEnableInteger(true);
    format.SetEnableNumber(true);
    format.SetEnableFixedString(true);
    format.SetEnableRequired(false);
    TOCISelectItem item(nullptr, 1);
    // Both start as true against a format that says false. That they end as false shows that
    // switches which are off are written as well, not just those which are on.
    item.EnableBCD = item.EnableLongString = true;
    format.ApplyToSelectItem(&item);
    EXPECT_TRUE(item.EnableInteger);
    EXPECT_FALSE(item.EnableBCD);
    EXPECT_TRUE(item.EnableNumber);
    EXPECT_FALSE(item.EnableLongString);
    EXPECT_TRUE(item.EnableFixedString);
    EXPECT_FALSE(item.EnableRequired);

    // Set against the default of true, while StrsEmpty2Null is left alone, so one unset property
    // is seen to arrive with its default.
    format.SetStrsTrim(false);
    format.SetEnableLongString(true);
    TOCIVariable variable;
    format.ApplyToVariable(&variable);
    EXPECT_FALSE(variable.StrsTrim());
    EXPECT_TRUE(variable.StrsEmpty2Null());
    EXPECT_TRUE(variable.EnableLongString());

    TOCIFetchParams params;
    params.SetInrecDataSize(100000);
    // Applied to the same variable as the format, with a size other than the default of 4000.
    params.ApplyToVariable(&variable);
    EXPECT_EQ(variable.InrecDataSize(), 100000);
}

// --- SQL literals

// The process's decimal separator for a test, put back afterwards.
class DecimalSeparatorScope
{
public:
    // The old separator is read in the initializer, before the body overwrites it.
    explicit DecimalSeparatorScope(char Separator) : FSaved(DecimalSeparator())
    {
        SetDecimalSeparator(Separator);
    }
    // Restoring in the destructor also covers a test left early by an exception. The separator is
    // shared by the process, so a leftover comma would reach later tests.
    ~DecimalSeparatorScope() { SetDecimalSeparator(FSaved); }

private:
    char FSaved;
};

struct LiteralCase
{
    const char* Name;
    Variant Value;
    // Held as an int so that -1 can stand beside the literal kinds. Any other value is cast back
    // to the enumeration.
    int Kind; // -1: derived from the value's type
    // When false, a null format is passed.
    bool WithFormat;
    std::string Expected;
};
void PrintTo(const LiteralCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class SQLLiteral : public testing::TestWithParam<LiteralCase>
{
};

TEST_P(SQLLiteral, IsWrittenByKind)
{
    const LiteralCase& c = GetParam();
    // A decimal comma must not reach SQL, and the setting must stay the process's.
    DecimalSeparatorScope comma(',');
    TOCIDataFormat format;
    // The format holds its defaults, so the dates expected in the table follow dd.mm.yyyy and
    // Booleans become 1 and 0.
    const TOCIDataFormat* f = c.WithFormat ? &format : nullptr;
    std::string text = c.Kind < 0 ? ValueToSQLLiteral(c.Value, f)
                                  : ValueToSQLLiteral(c.Value, TOCISQLLiteralKind(c.Kind), f);
    EXPECT_EQ(text, c.Expected);
    EXPECT_EQ(DecimalSeparator(), ',');
}

// A TDateTime counts days with the time as a fraction, so the two parts can be added: hour 15 adds
// 0.625.
TDateTime March1st2001(int Hour)
{
    return EncodeDate(2001, 3, 1) + EncodeTime(Hour, 0, 0, 0);
}

// Without a format, Booleans and dates give an empty text, as their values and masks come from it.
// Null wins over a requested kind and stays unquoted. A Currency counts ten-thousandths, so 123456
// is written 12.3456. A 64-bit integer comes out quoted, unlike the smaller ones. Doubling works
// per quote: the three in O'Neil''s become six. As lkDate, 15 o'clock is cut off; with the kind
// derived, midnight is still written out as 00:00:00.
INSTANTIATE_TEST_SUITE_P(
    Table, SQLLiteral,
    testing::Values(
        LiteralCase{"Null", Variant::Null(), -1, true, "NULL"},
        LiteralCase{"Empty", Variant(), -1, true, "NULL"},
        LiteralCase{"NullAsString", Variant::Null(), lkString, true, "NULL"},
        LiteralCase{"Integer", Variant(-42), -1, true, "-42"},
        LiteralCase{"Smallint", Variant::FromSmallint(7), -1, false, "7"},
        LiteralCase{"Byte", Variant::FromByte(200), -1, false, "200"},
        LiteralCase{"TextAsInteger", Variant("12"), lkInteger, false, "12"},
        LiteralCase{"BooleanTrue", Variant(true), -1, true, "1"},
        LiteralCase{"BooleanFalse", Variant(false), -1, true, "0"},
        LiteralCase{"BooleanWithoutFormat", Variant(true), -1, false, ""},
        LiteralCase{"FloatUnderDecimalComma", Variant(2.5), -1, false, "2.5"},
        // Every digit the double needs to read back as itself.
        LiteralCase{"FloatShortestExact", Variant(0.1 + 0.2), -1, false, "0.30000000000000004"},
        LiteralCase{"Single", Variant::FromSingle(0.5f), -1, false, "0.5"},
        LiteralCase{"Currency", Variant(Currency{123456}), -1, false, "12.3456"},
        LiteralCase{"DateTimeDerived", Variant::FromDate(March1st2001(0)), -1, true,
                    "to_date('01.03.2001 00:00:00', 'dd.mm.yyyy hh24:mi:ss')"},
        LiteralCase{"DateTimeAfternoon", Variant::FromDate(March1st2001(15)), lkDateTime, true,
                    "to_date('01.03.2001 15:00:00', 'dd.mm.yyyy hh24:mi:ss')"},
        LiteralCase{"Date", Variant::FromDate(March1st2001(15)), lkDate, true,
                    "to_date('01.03.2001', 'dd.mm.yyyy')"},
        LiteralCase{"DateWithoutFormat", Variant::FromDate(March1st2001(0)), -1, false, ""},
        LiteralCase{"String", Variant("ABC"), -1, false, "'ABC'"},
        LiteralCase{"QuotesDoubled", Variant("O'Neil''s"), -1, false, "'O''Neil''''s'"},
        // 0x95 0x5C is a double-byte character whose trail byte is a backslash: kept.
        LiteralCase{"ShiftJisTrailBackslash", Variant("\x95\x5C'\x95\x5C"), -1, false,
                    "'\x95\x5C''\x95\x5C'"},
        LiteralCase{"Int64IsText", Variant(int64_t(5000000000)), -1, false, "'5000000000'"},
        LiteralCase{"NumberAsString", Variant(3), lkString, false, "'3'"}),
    [](const testing::TestParamInfo<LiteralCase>& I) { return std::string(I.param.Name); });

TEST(OciSQLLiteral, BooleanFollowsTheFormatsValues)
{
    TOCIDataFormat format;
    format.SetOBoolTrue("Y");
    format.SetOBoolFalse("N");
    // The format's value is itself written as a literal: "Y" is a string and gets quotes, where
    // the default 1 has none.
    EXPECT_EQ(ValueToSQLLiteral(Variant(true), &format), "'Y'");
    EXPECT_EQ(ValueToSQLLiteral(Variant(false), lkBoolean, &format), "'N'");
    // A date uses two formats: DateTimeFormat writes the text and AssignDateTimeFormat is the mask
    // handed to to_date. They must describe the same layout, each in its own notation (nn here, mi
    // in Oracle), so they are changed together.
    format.SetDateTimeFormat("yyyy/mm/dd hh:nn");
    format.SetAssignDateTimeFormat("yyyy/mm/dd hh24:mi");
    EXPECT_EQ(ValueToSQLLiteral(Variant::FromDate(March1st2001(9)), &format),
              "to_date('2001/03/01 09:00', 'yyyy/mm/dd hh24:mi')");
}

TEST(OciSQLLiteral, FloatsReadBackAsTheSameDouble)
{
    DecimalSeparatorScope comma(',');
    // A third has no finite binary form, and the last value is the largest finite double. Since
    // -0.0 equals 0.0, a lost sign would not show.
    for (double v : {1.0 / 3, -2.5e-7, 1e20, 123456789.125, -0.0, 1.7976931348623157e308}) {
        std::string text = ValueToSQLLiteral(Variant(v), nullptr);
        // A decimal comma would also make strtod stop early, but this check names the cause.
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        // Exact equality is intended: the literal has to carry enough digits to give back the same
        // double.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    EXPECT_EQ(DecimalSeparator(), ',');
}

} // namespace
