// SQL macros: the text each inserts, the data type its value gives, the change reports that
// make the owning query expand its text again, and assignment from and to string lists.
#include "oracle/OciLibMacros.h"

#include "OciDataSetFixture.h"

#include "framework/Classes.h"
#include "oracle/OciLib.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Counts the change reports, as the owning query's expansions.
struct CountingMacros : TOCIMacros
{
    // The callback is registered in the constructor, so it is in place before any macro can be
    // added. The default of no owner means no data format, which is enough here: the tests that
    // need one build a TOCIMacros of their own.
    explicit CountingMacros(TComponent* Owner = nullptr) : TOCIMacros(Owner)
    {
        // The lambda keeps this object's address, so the object has to stay in place for as long
        // as the callback is set. A test may replace the callback and count in Reports itself.
        SetOnChange([this] { ++Reports; });
    }
    // Of the three steps only the value can report: adding and naming stay silent. AddMacro("M",
    // "emp") therefore leaves Reports one higher, while a Null value leaves it unchanged, because
    // a new macro is Null already.
    TOCIMacro* AddMacro(const std::string& Name, const Variant& Value)
    {
        TOCIMacro* macro = Add();
        macro->SetName(Name);
        macro->SetValue(Value);
        return macro;
    }
    // Tests whose setup reports set this back to 0 before the call they examine, so that the
    // expected number belongs to that call alone.
    int Reports = 0;
};

// One row of the substitution table: how the macro is set up and the exact text it must then
// insert.
struct SubstitutionCase
{
    // Also becomes the last part of the googletest name, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* Name;
    TOCIMacroType Type;
    Variant Value;
    TOCIMacroDataType DataType; // named with the value; mdUnknown derives it
    // Gives the collection a data set as owner. Its data format is what turns dates and Booleans
    // into literals; without it Expected is empty for them.
    bool OwnedByDataSet;
    std::string Expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SubstitutionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SubstitutionCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Neighbouring rows mostly change one input. With mtSQL, 42 gives 42 when its type is derived and
// '42' when mdString is named. Null inserts nothing as mtString but the word NULL as mtSQL. The
// same date value gives a literal with a time as mdDateTime, which is derived, and one without a
// time when mdDate is named.
const SubstitutionCase kSubstitutions[] = {
    {"StringUnquoted", mtString, Variant("emp e"), mdUnknown, false, "emp e"},
    {"SQLStringQuoted", mtSQL, Variant("emp e"), mdString, false, "'emp e'"},
    {"SQLQuoteDoubled", mtSQL, Variant("O'Hara"), mdUnknown, false, "'O''Hara'"},
    {"StringNumberAsText", mtString, Variant(42), mdUnknown, false, "42"},
    {"SQLInteger", mtSQL, Variant(42), mdUnknown, false, "42"},
    {"SQLIntegerAsString", mtSQL, Variant(42), mdString, false, "'42'"},
    {"StringNull", mtString, Variant::Null(), mdUnknown, false, ""},
    {"StringEmpty", mtString, Variant(), mdUnknown, false, ""},
    {"SQLNull", mtSQL, Variant::Null(), mdUnknown, false, "NULL"},
    {"SQLDateTimeWithFormat", mtSQL, Variant::FromDate(EncodeDate(2001, 3, 1)), mdUnknown, true,
     "to_date('01.03.2001 00:00:00', 'dd.mm.yyyy hh24:mi:ss')"},
    {"SQLDateWithFormat", mtSQL, Variant::FromDate(EncodeDate(2001, 3, 1)), mdDate, true,
     "to_date('01.03.2001', 'dd.mm.yyyy')"},
    {"SQLDateWithoutFormat", mtSQL, Variant::FromDate(EncodeDate(2001, 3, 1)), mdUnknown, false,
     ""},
    {"SQLBooleanWithFormat", mtSQL, Variant(true), mdUnknown, true, "1"},
    {"SQLBooleanWithoutFormat", mtSQL, Variant(true), mdUnknown, false, ""},
};

class MacroSubstitutionTest : public testing::TestWithParam<SubstitutionCase>
{
};

TEST_P(MacroSubstitutionTest, InsertsTheValueAsTextOrLiteral)
{
    const SubstitutionCase& c = GetParam();
    // Declared before the collection, so that the owner outlives the macros that refer to it.
    TTextDataSet dataSet(nullptr);
    TOCIMacros macros(c.OwnedByDataSet ? &dataSet : nullptr);
    TOCIMacro* macro = macros.Add();
    macro->SetMacroType(c.Type);
    // mdUnknown in the table selects the overload that derives the type from the value. A row
    // therefore cannot pass mdUnknown explicitly.
    if (c.DataType == mdUnknown)
        macro->SetValue(c.Value);
    else
        macro->SetValue(c.Value, c.DataType);
    EXPECT_EQ(macro->SubstitutionText(), c.Expected);
}

// The generator turns each row's Name into the test's suffix, for example
// Values/MacroSubstitutionTest.InsertsTheValueAsTextOrLiteral/SQLNull, so a single row can be
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(Values, MacroSubstitutionTest, testing::ValuesIn(kSubstitutions),
                         [](const testing::TestParamInfo<SubstitutionCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Every value is written over a macro that already has a type, then a type is named against the
// value's own kind. The first step shows that the type is derived anew, the second that a named
// one wins.
TEST(MacroTest, DataTypeFollowsTheValueUnlessNamed)
{
    const struct
    {
        const char* Name;
        Variant Value;
        TOCIMacroDataType Expected;
    } cases[] = {
        {"string", Variant("x"), mdString},
        {"integer", Variant(1), mdInteger},
        {"smallint", Variant::FromSmallint(1), mdInteger},
        {"byte", Variant::FromByte(1), mdInteger},
        {"double", Variant(1.5), mdFloat},
        {"single", Variant::FromSingle(1.5f), mdFloat},
        {"currency", Variant(Currency::FromDouble(1.5)), mdFloat},
        {"date", Variant::FromDate(EncodeDate(2001, 3, 1)), mdDateTime},
        {"boolean", Variant(true), mdBoolean},
        {"int64", Variant(int64_t(1)), mdUnknown},
        {"null", Variant::Null(), mdUnknown},
    };
    for (const auto& c : cases) {
        TOCIMacros macros;
        TOCIMacro* macro = macros.Add();
        // Makes the data type mdString first. The int64 and null rows then prove that a value
        // without a matching type puts it back to mdUnknown and does not leave the old one
        // standing.
        macro->SetValue(Variant("start"));
        macro->SetValue(c.Value);
        EXPECT_EQ(macro->DataType(), c.Expected) << c.Name;
        // Text would derive mdString; the second argument overrides that.
        macro->SetValue(Variant("other"), mdDate);
        EXPECT_EQ(macro->DataType(), mdDate) << c.Name;
    }
}

// Reports runs 1 for "emp", 2 for the first Null and 3 for the first mdString. Each repetition in
// between compares equal to what is stored and adds nothing.
TEST(MacroTest, OnlyARealChangeReports)
{
    CountingMacros macros;
    TOCIMacro* macro = macros.AddMacro("M", Variant("emp"));
    EXPECT_EQ(macros.Reports, 1);
    macro->SetValue(Variant("emp"));
    EXPECT_EQ(macros.Reports, 1) << "the same value again";
    macro->SetValue(Variant::Null());
    macro->SetValue(Variant::Null());
    EXPECT_EQ(macros.Reports, 2) << "null once";
    // Null has put the derived type back to mdUnknown, so mdString is a real change here although
    // the macro held text before.
    macro->SetDataType(mdString);
    macro->SetDataType(mdString);
    EXPECT_EQ(macros.Reports, 3) << "a data type once";
    macro->SetMacroType(mtSQL);
    macro->SetName("N");
    EXPECT_EQ(macros.Reports, 3) << "type and name report nothing";
}

TEST(MacroTest, AValueOfAnotherKindIsAChange)
{
    // Text and number never compare as equal: "1" and 1 give other literals, and text that
    // is no number must not fail the comparison.
    CountingMacros macros;
    TOCIMacro* macro = macros.AddMacro("M", Variant("1"));
    macro->SetMacroType(mtSQL);
    macro->SetValue(Variant(1));
    // One report from AddMacro and one from text "1" giving way to the number 1; the macro type
    // set in between counts for nothing.
    EXPECT_EQ(macros.Reports, 2);
    EXPECT_EQ(macro->SubstitutionText(), "1");
    macro->SetValue(Variant("emp"));
    // Here the stored value is "emp" and the new one a number. Comparing them by converting the
    // text to a number would raise.
    EXPECT_NO_THROW(macro->SetValue(Variant(2)));
    EXPECT_EQ(macros.Reports, 4);
    EXPECT_EQ(macro->SubstitutionText(), "2");
}

// Update blocks nest by counting: changes inside are only remembered, and the EndUpdate that
// closes the outermost block reports them together, ten changes as one.
TEST(MacroTest, UpdateBlockReportsOnceAtItsEnd)
{
    CountingMacros macros;
    // The Null values keep this setup silent, so Reports is still 0 when the blocks open.
    for (int i = 0; i < 10; ++i)
        macros.AddMacro(std::string("M") += std::to_string(i), Variant::Null());
    macros.BeginUpdate();
    macros.BeginUpdate();
    for (int i = 0; i < 10; ++i)
        macros.Items(i)->SetValue(Variant(std::string("v") += std::to_string(i)));
    macros.EndUpdate();
    EXPECT_EQ(macros.Reports, 0) << "inside the outer block";
    macros.EndUpdate();
    EXPECT_EQ(macros.Reports, 1);

    macros.BeginUpdate();
    // "v0" is what the first macro already holds, so the block ends with nothing to report.
    macros.Items(0)->SetValue(Variant("v0"));
    macros.EndUpdate();
    EXPECT_EQ(macros.Reports, 1) << "a block without a change";
}

TEST(MacroTest, AFailingReportClosesTheBlock)
{
    // The query may fail to expand its text: the error comes out and the next change is
    // reported again.
    CountingMacros macros;
    // Takes the place of the fixture's own callback. The counter goes up before the throw, so the
    // failed report counts as the first.
    macros.SetOnChange([&] {
        if (++macros.Reports == 1)
            throw EOCIDBError("expansion failed");
    });
    TStringList lines;
    lines.Add("A=1");
    // AssignStrings reports when its own update block ends, so the callback's error comes out of
    // this call.
    EXPECT_THROW(macros.AssignStrings(&lines), EOCIDBError);
    // A count left above 0 would hold back the report of every later change.
    EXPECT_EQ(macros.UpdateCount(), 0);
    // The macro made from "A=1" is still there after the error, and changing it gives the second
    // report.
    macros.Items(0)->SetValue(Variant("2"));
    EXPECT_EQ(macros.Reports, 2);
}

TEST(MacroTest, AssignCopiesInOneReport)
{
    TOCIMacros source;
    TOCIMacro* from = source.Add();
    from->SetName("D");
    from->SetMacroType(mtSQL);
    // Text under a named mdDate: if the copy derived its type from the value, it would end up as
    // mdString.
    from->SetValue(Variant("01.03.2001"), mdDate);
    CountingMacros macros;
    TOCIMacro* to = macros.Add();
    to->Assign(from);
    EXPECT_EQ(to->Name(), "D");
    EXPECT_EQ(to->MacroType(), mtSQL);
    EXPECT_EQ(to->Value().AsString(), "01.03.2001");
    EXPECT_EQ(to->DataType(), mdDate) << "the copy keeps the source's data type";
    EXPECT_EQ(macros.Reports, 1);
}

// Names match without regard to case, so "a" fills "A" with 1. "B" has no counterpart in the
// source and keeps 2, and "C" has none in the target and is not added, which leaves the count at
// 2.
TEST(MacrosTest, AssignValuesByName)
{
    TOCIMacros source;
    for (auto [name, value] : {std::pair{"a", "1"}, std::pair{"C", "3"}}) {
        TOCIMacro* macro = source.Add();
        macro->SetName(name);
        macro->SetValue(Variant(value));
    }
    CountingMacros macros;
    macros.AddMacro("A", Variant::Null());
    macros.AddMacro("B", Variant("2"));
    // Giving "B" its value has already reported once.
    macros.Reports = 0;
    macros.AssignValues(&source);
    ASSERT_EQ(macros.Count(), 2);
    EXPECT_EQ(macros.Items(0)->Value().AsString(), "1");
    EXPECT_EQ(macros.Items(1)->Value().AsString(), "2");
    EXPECT_EQ(macros.Reports, 1);
}

TEST(MacrosTest, FromStringList)
{
    TStringList lines;
    // A line is split at its first equals sign, so "B=x=y" gives the value x=y. A line without one
    // is all value and has no name, "=v" has an empty name, and "C=" has empty text rather than
    // Null.
    lines.SetText("A=1\nB=x=y\nplain\n=v\nC=");
    CountingMacros macros;
    // Must disappear: the list replaces the macros instead of adding to them.
    macros.AddMacro("OLD", Variant("gone"));
    macros.Reports = 0;
    macros.AssignStrings(&lines);
    const struct
    {
        const char* Name;
        const char* Value;
    } expected[] = {{"A", "1"}, {"B", "x=y"}, {"", "plain"}, {"", "v"}, {"C", ""}};
    ASSERT_EQ(macros.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        TOCIMacro* macro = macros.Items(i);
        EXPECT_EQ(macro->Name(), expected[i].Name) << i;
        // Values from a list stay text even when they look like numbers, as "1" does, which is why
        // all five are mdString.
        EXPECT_EQ(macro->Value().VarType(), varString) << i;
        EXPECT_EQ(macro->Value().AsString(), expected[i].Value) << i;
        EXPECT_EQ(macro->DataType(), mdString) << i;
        EXPECT_EQ(macro->MacroType(), mtString) << i;
    }
    EXPECT_EQ(macros.Reports, 1);
}

TEST(MacrosTest, ToStringList)
{
    TOCIMacros macros;
    for (auto [name, value] : {std::pair{"A", Variant(1)}, std::pair{"B", Variant("x=y")}}) {
        TOCIMacro* macro = macros.Add();
        macro->SetName(name);
        macro->SetValue(value);
    }
    TStringList lines;
    // Shows that AssignTo empties the target before writing to it.
    lines.Add("stale");
    macros.AssignTo(&lines);
    EXPECT_EQ(lines.Text(), "A=1\r\nB=x=y\r\n");

    // A new macro's value is Null, which has no text.
    macros.Add()->SetName("C");
    macros.Add()->SetName("D");
    // Caught by hand and not with EXPECT_THROW because the message is compared too; FAIL covers
    // the case where nothing is raised.
    try {
        macros.AssignTo(&lines);
        FAIL() << "no error";
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), "Null型から String 型へのバリアント型変換はできません");
    }
    EXPECT_EQ(lines.Text(), "A=1\r\nB=x=y\r\n") << "the lines before it stay";
}

// The two lookups differ only in what an unknown name does: FindMacro returns null, MacroByName
// raises with the name in its message.
TEST(MacrosTest, FindAndMacroByName)
{
    TOCIMacros macros;
    TOCIMacro* macro = macros.Add();
    macro->SetName("Tab");
    EXPECT_EQ(macros.FindMacro("TAB"), macro);
    EXPECT_EQ(macros.MacroByName("tab"), macro);
    // The whole name has to match; "Tab" being the start of "TABS" is not enough.
    EXPECT_EQ(macros.FindMacro("TABS"), nullptr);
    try {
        macros.MacroByName("NOPE");
        FAIL() << "no error";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), "OAE82/PAR - Macros [NOPE] not found");
    }
}

TEST(MacrosTest, DisplayNameAndItems)
{
    TOCIMacros macros;
    TOCIMacro* macro = macros.Add();
    // Without a name the class name stands in.
    EXPECT_EQ(macro->DisplayName(), "TOCIMacro");
    macro->SetName("M");
    EXPECT_EQ(macro->DisplayName(), "M");
    EXPECT_EQ(macros.Items(0), macro);
    // With one macro the only valid index is 0; both neighbours raise instead of returning null.
    EXPECT_THROW(macros.Items(1), EListError);
    EXPECT_THROW(macros.Items(-1), EListError);
    macros.Clear();
    EXPECT_EQ(macros.Count(), 0);
}

// The owner is returned only when it is a data set: a plain component and no owner at all both
// give null. Each collection is a temporary that ends with its statement, before the owner it
// refers to.
TEST(MacrosTest, OwnerDataSet)
{
    TTextDataSet dataSet(nullptr);
    TComponent component(nullptr);
    EXPECT_EQ(TOCIMacros(&dataSet).OwnerDataSet(), &dataSet);
    EXPECT_EQ(TOCIMacros(&component).OwnerDataSet(), nullptr);
    EXPECT_EQ(TOCIMacros().OwnerDataSet(), nullptr);
}

} // namespace
