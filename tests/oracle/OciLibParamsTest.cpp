// Bind parameters: names and types, setting values (conversion, kinds, null and empty, Booleans
// through the owner's data format), text and string lists, copies, lookup, the "Data" form
// property and binding to a statement on the stand-in.
#include "OciDataSetFixture.h"
#include "OciLibSessionFixture.h"

#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibParams.h"

#include <cstdint>
#include <cstring>

namespace {

// The one message for any malformed "Data" stream. It is compared byte for byte, so this file's
// encoding has to give the same bytes as the library's text.
const char kBadParamData[] = "バインドパラメータの読み込みができません";

// A data set that only owns parameters: it is never opened.
class TOwnerDataSet : public TOCIDataSet
{
public:
    using TOCIDataSet::TOCIDataSet;
    // These bodies can stay empty because the tests only use the owner's name, data format and
    // fetch parameters.
    void OpenDescribe() override {}
    void ExecuteOpen() override {}
    void CloseRowset() override {}
};

// The message of what Call raised; "" when it raised nothing.
template <typename TCall> std::string Raised(TCall&& Call)
{
    // Only exceptions derived from Exception become text; any other type passes through and fails
    // the test.
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}

// Turns a value into text that keeps null, empty and an empty string apart. The two checks must
// come before AsString, since a Null has no text and converting it raises.
std::string Shown(const Variant& V)
{
    if (V.IsNull())
        return "<null>";
    if (V.IsEmpty())
        return "<empty>";
    return V.AsString();
}

// --- Names and parameter types

TEST(OciLibParams, NameIsStoredWithAColon)
{
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetName("ID");
    EXPECT_EQ(p->OName(), ":ID");
    EXPECT_EQ(p->Name(), "ID");
    // SetOName stores its text as given, and Name drops the first character whatever it is: "XY"
    // reads back as "Y".
    p->SetOName("XY");
    EXPECT_EQ(p->Name(), "Y");
    // With no name left, the display name falls back to the class name.
    p->SetOName("");
    EXPECT_EQ(p->DisplayName(), "TOciParam");
}

// One row of the table that reads a parameter type from a name together with a variable kind.
struct TParamTypeCase
{
    const char* Name;
    TOCIVarType Kind;
    TParamType Expected;
};
// Found by googletest through argument-dependent lookup, so each PrintTo stays in the namespace of
// its struct; without it a failure would show the row as raw bytes.
void PrintTo(const TParamTypeCase& C, std::ostream* Os) { *Os << C.Name << "/" << C.Kind; }

class OciLibParamType : public ::testing::TestWithParam<TParamTypeCase> {};

// There is no variable kind that maps to ptResult alone, so the name decides. With odOut or odRet,
// the name RESULT in any case, or one that begins with RESULT$, reads as ptResult; other names
// read as ptOutput.
TEST_P(OciLibParamType, ResultNamesReadAsResult)
{
    const TParamTypeCase& c = GetParam();
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetName(c.Name);
    p->SetOParamType(c.Kind);
    EXPECT_EQ(p->ParamType(), c.Expected);
}

// "RESULTS" and "RESUL" mark the edges of the name rule: neither a longer word nor a shorter one
// counts. For odIn and odInOut the name RESULT changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibParamType,
    ::testing::Values(TParamTypeCase{"RESULT", odOut, ptResult},
                      TParamTypeCase{"result", odOut, ptResult},
                      TParamTypeCase{"RESULT$X", odOut, ptResult},
                      TParamTypeCase{"RESULT$", odRet, ptResult},
                      TParamTypeCase{"RESULTS", odOut, ptOutput},
                      TParamTypeCase{"RESUL", odOut, ptOutput},
                      TParamTypeCase{"RESULT", odIn, ptInput},
                      TParamTypeCase{"RESULT", odInOut, ptInputOutput},
                      TParamTypeCase{"X", odRet, ptOutput},
                      TParamTypeCase{"X", odDefine, ptUnknown},
                      TParamTypeCase{"X", odUnknown, ptUnknown}));

// The opposite direction loses information: ptOutput and ptResult both write odOut, so only the
// name can tell them apart when the type is read again.
TEST(OciLibParams, ParamTypeWritesTheVariableKind)
{
    TOciParams params;
    TOciParam* p = params.Add();
    const std::pair<TParamType, TOCIVarType> table[] = {
        {ptUnknown, odUnknown}, {ptInput, odIn}, {ptOutput, odOut}, {ptInputOutput, odInOut},
        {ptResult, odOut}};
    for (auto [type, kind] : table) {
        p->SetParamType(type);
        EXPECT_EQ(p->OParamType(), kind) << type;
    }
}

// --- Setting values

struct TParamValueCase
{
    const char* Name;
    TOCIVarDataType Type; // the parameter's type before the value
    Variant Value;
    // Equals Type for a parameter that had one; for otUnknown it is the type the value brings
    // along, or still otUnknown when the value was refused.
    TOCIVarDataType ExpectedType;
    const char* Expected;   // the value read back as text; "<null>" for null
    const char* Error;      // the start of the message raised; "" for none
};
void PrintTo(const TParamValueCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibParamValue : public ::testing::TestWithParam<TParamValueCase> {};

// A failing value leaves the element and the assigned flag as they were.
TEST_P(OciLibParamValue, ConvertsOrRefuses)
{
    const TParamValueCase& c = GetParam();
    TOciParams params;
    TOciParam* p = params.Add();
    // The type has to be set before the value: it decides whether the value is converted to it or
    // gives the parameter its type.
    p->SetODataType(c.Type);
    std::string error = Raised([&] { p->SetValue(c.Value); });
    // Only the start of the message is compared, so a row can name just the code, such as OAE81/,
    // and leave out the text that follows.
    EXPECT_EQ(error.substr(0, strlen(c.Error)), c.Error) << error;
    EXPECT_EQ(p->ODataType(), c.ExpectedType);
    EXPECT_EQ(Shown(p->Value()), c.Expected);
    // An empty Error means the value was accepted, and only then may the flag be set.
    EXPECT_EQ(p->Assigned(), !*c.Error);
}

// 70000 is refused because a 16-bit integer ends at 32767. Currency{12345} is a count of
// ten-thousandths and reads 1.2345, and the single 1.23456 is rounded to those four decimals,
// 1.2346. An untyped parameter takes its type from the value, except that an int64 is refused, and
// so is a Boolean when no owner supplies a format.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibParamValue,
    ::testing::Values(
        TParamValueCase{"IntegerIntoString", otString, Variant(42), otString, "42", ""},
        TParamValueCase{"StringIntoInteger", otInteger, Variant("123"), otInteger, "123", ""},
        TParamValueCase{"TextThatIsNoNumber", otInteger, Variant("12x"), otInteger, "<null>",
                   "String型から Integer"},
        TParamValueCase{"DoubleIntoInteger", otInteger, Variant(2.5), otInteger, "2", ""},
        TParamValueCase{"TooLargeForSmallInt", otSmallInt, Variant(70000), otSmallInt, "<null>",
                   "OAE10/"},
        TParamValueCase{"IntegerIntoNumber", otNumber, Variant(-7), otNumber, "-7", ""},
        TParamValueCase{"CursorTakesNoValue", otCursor, Variant(1), otCursor, "<null>", "OAE81/"},
        TParamValueCase{"LobTakesNoValue", otCLOB, Variant("x"), otCLOB, "<null>", "OAE81/"},
        TParamValueCase{"DataSetTakesNoValue", otNestedDataSet, Variant(1), otNestedDataSet,
                   "<null>", "OAE80/"},
        TParamValueCase{"UnknownTakesInteger", otUnknown, Variant(5), otInteger, "5", ""},
        TParamValueCase{"UnknownTakesSmallint", otUnknown, Variant::FromSmallint(-3), otSmallInt, "-3",
                   ""},
        TParamValueCase{"UnknownTakesByteAsSmallint", otUnknown, Variant::FromByte(200), otSmallInt,
                   "200", ""},
        TParamValueCase{"UnknownTakesDouble", otUnknown, Variant(0.25), otFloat, "0.25", ""},
        TParamValueCase{"UnknownTakesCurrency", otUnknown, Variant(Currency{12345}), otBCD, "1.2345",
                   ""},
        TParamValueCase{"SingleBecomesCurrency", otUnknown, Variant::FromSingle(1.23456f), otBCD,
                   "1.2346", ""},
        TParamValueCase{"UnknownTakesString", otUnknown, Variant("abc"), otString, "abc", ""},
        TParamValueCase{"UnknownTakesInt64Not", otUnknown, Variant(int64_t{1} << 40), otUnknown,
                   "<null>", "OAE80/"},
        TParamValueCase{"BooleanWithoutOwner", otUnknown, Variant(true), otUnknown, "<null>",
                   "OAE80/"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Kept out of the table because a date is compared as a number, not as text, and because the long
// string is easier to build in code.
TEST(OciLibParams, AnUntypedParameterTakesADateAndALongString)
{
    TOciParams params;
    TOciParam* when = params.Add();
    // A TDateTime counts days, with the time of day as the fraction, so date and time are simply
    // added.
    const TDateTime day = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);
    when->SetValue(Variant::FromDate(day));
    EXPECT_EQ(when->ODataType(), otDateTime);
    EXPECT_EQ(when->Value().VarType(), varDate);
    EXPECT_DOUBLE_EQ(when->Value().AsDate(), day);

    TOciParam* text = params.Add();
    // 300 characters still make an otString; length alone does not turn the value into otLong
    // here.
    const std::string long300(300, 'q');
    text->SetValue(Variant(long300));
    EXPECT_EQ(text->ODataType(), otString);
    EXPECT_EQ(text->Value().AsString(), long300);
}

// Null is a value that was given, so the parameter counts as assigned; an empty Variant takes the
// assignment back. IsNull is true after both, so only Assigned tells them apart, and the type
// survives either way.
TEST(OciLibParams, NullAndEmptyDecideTheAssignedFlag)
{
    struct TCase
    {
        const char* Name;
        TOCIVarDataType Type;
        Variant Value;
        bool Assigned;
    };
    // The cursor row shows that Null is accepted even by a type that refuses every real value in
    // the table above.
    const TCase cases[] = {
        {"null into integer", otInteger, Variant::Null(), true},
        {"empty into integer", otInteger, Variant(), false},
        {"null into unknown", otUnknown, Variant::Null(), true},
        {"empty into unknown", otUnknown, Variant(), false},
        {"null into cursor", otCursor, Variant::Null(), true},
    };
    for (const TCase& c : cases) {
        TOciParams params;
        TOciParam* p = params.Add();
        p->SetODataType(c.Type);
        // Gives the integer rows a value and a set flag first. Otherwise "empty into integer"
        // would pass on a fresh parameter that had never been assigned.
        if (c.Type == otInteger)
            p->SetValue(Variant(9));
        p->SetValue(c.Value);
        EXPECT_EQ(p->Assigned(), c.Assigned) << c.Name;
        EXPECT_TRUE(p->IsNull()) << c.Name;
        EXPECT_EQ(p->ODataType(), c.Type) << c.Name;
    }
}

TEST(OciLibParams, IsNullClearsElementZero)
{
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetValue(Variant(3));
    // Passing false does not touch a value that is there.
    p->SetIsNull(false);
    EXPECT_FALSE(p->IsNull());
    p->SetIsNull(true);
    EXPECT_TRUE(p->IsNull());
    // GetText gives an empty string for null where converting a Null Variant to text would raise.
    EXPECT_EQ(p->GetText(), "");
    // Parameters without a value block are null already.
    TOciParam* untyped = params.Add();
    untyped->SetIsNull(true);
    TOciParam* cursor = params.Add();
    cursor->SetODataType(otCursor);
    cursor->SetIsNull(true);
    EXPECT_TRUE(cursor->IsNull());
}

// --- Booleans through the owner's data format

struct TBooleanCase
{
    const char* Name;
    bool Owner;             // the collection belongs to a data set with a data format
    Variant FormatTrue;     // the format's value for True; empty keeps its default, 1
    TOCIVarDataType Type;   // the parameter's type before the value
    // The Boolean handed to SetValue.
    bool Flag;
    TOCIVarDataType ExpectedType;
    const char* Expected;   // "<null>" for null
    const char* Error;      // the start of the message raised; "" for none
};
void PrintTo(const TBooleanCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibParamBoolean : public ::testing::TestWithParam<TBooleanCase> {};

// A parameter with a type converts a Boolean as it converts any value; only an untyped one
// asks the owner's data format.
TEST_P(OciLibParamBoolean, ConvertsOrTakesTheFormatsValue)
{
    const TBooleanCase& c = GetParam();
    // Built for every row and declared before the collection, so it outlives the parameters;
    // whether they belong to it is decided by c.Owner below.
    TOwnerDataSet owner(nullptr);
    // An empty Variant means "keep the default", while Null is a real setting, used by the row
    // UntypedTakesANullForm.
    if (!c.FormatTrue.IsEmpty())
        owner.DataFormat()->SetOBoolTrue(c.FormatTrue);
    TOciParams params(c.Owner ? &owner : nullptr);
    TOciParam* p = params.Add();
    p->SetODataType(c.Type);
    std::string error = Raised([&] { p->SetValue(Variant(c.Flag)); });
    EXPECT_EQ(error.substr(0, strlen(c.Error)), c.Error) << error;
    EXPECT_EQ(p->ODataType(), c.ExpectedType);
    EXPECT_EQ(Shown(p->Value()), c.Expected);
    EXPECT_EQ(p->Assigned(), !*c.Error);
}

// The same True gives 1 or -1 depending on the path: an untyped parameter takes the format's 1, a
// numeric one converts the Boolean and gets -1. An otString parameter gets the word True even when
// the format says "Y". A format value of Null leaves the parameter untyped yet assigned.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibParamBoolean,
    ::testing::Values(
        TBooleanCase{"UntypedTakesTheFormatsTrue", true, Variant(), otUnknown, true, otInteger,
                     "1", ""},
        TBooleanCase{"UntypedTakesTheFormatsFalse", true, Variant(), otUnknown, false, otInteger,
                     "0", ""},
        TBooleanCase{"UntypedTakesATextForm", true, Variant("Y"), otUnknown, true, otString, "Y",
                     ""},
        TBooleanCase{"UntypedTakesANullForm", true, Variant::Null(), otUnknown, true, otUnknown,
                     "<null>", ""},
        TBooleanCase{"UntypedWithoutOwner", false, Variant(), otUnknown, true, otUnknown,
                     "<null>", "OAE80/"},
        TBooleanCase{"IntegerTrueIsMinusOne", true, Variant(), otInteger, true, otInteger, "-1",
                     ""},
        TBooleanCase{"IntegerFalseIsZero", true, Variant(), otInteger, false, otInteger, "0", ""},
        TBooleanCase{"IntegerWithoutOwner", false, Variant(), otInteger, true, otInteger, "-1",
                     ""},
        TBooleanCase{"SmallInt", true, Variant(), otSmallInt, true, otSmallInt, "-1", ""},
        TBooleanCase{"Float", true, Variant(), otFloat, true, otFloat, "-1", ""},
        TBooleanCase{"BCD", true, Variant(), otBCD, true, otBCD, "-1", ""},
        TBooleanCase{"StringIgnoresATextForm", true, Variant("Y"), otString, true, otString,
                     "True", ""},
        TBooleanCase{"Cursor", true, Variant(), otCursor, true, otCursor, "<null>", "OAE81/"},
        TBooleanCase{"DataSet", true, Variant(), otNestedDataSet, true, otNestedDataSet, "<null>",
                     "OAE80/"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The first flag gives the parameter its type; the next converts. SetAsBoolean always goes
// through the format.
TEST(OciLibParams, ABooleanTakesTheFormatOnlyWhileTheParameterHasNoType)
{
    TOwnerDataSet owner(nullptr);
    TOciParams params(&owner);
    TOciParam* p = params.Add();
    // Still untyped, so the format's default 1 is stored and makes the parameter an otInteger.
    p->SetValue(Variant(true));
    EXPECT_EQ(p->ODataType(), otInteger);
    EXPECT_EQ(Shown(p->Value()), "1");
    // The same call again, but now the type is known and plain conversion gives -1.
    p->SetValue(Variant(true));
    EXPECT_EQ(Shown(p->Value()), "-1");
    p->SetAsBoolean(true);
    EXPECT_EQ(Shown(p->Value()), "1");

    // Only the form for True is changed; False keeps its default, which is why the string
    // parameter reads "0" at the end.
    owner.DataFormat()->SetOBoolTrue(Variant("Y"));
    TOciParam* s = params.Add();
    s->SetODataType(otString);
    s->SetAsBoolean(true);
    EXPECT_EQ(Shown(s->Value()), "Y");
    s->SetAsBoolean(false);
    EXPECT_EQ(Shown(s->Value()), "0");
}

// With no owner there is no format to ask, and the call returns without an error. This differs
// from SetValue with a Boolean, which raises OAE80/ for an untyped parameter without an owner.
TEST(OciLibParams, SetAsBooleanWithoutAnOwnerDoesNothing)
{
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetAsBoolean(true);
    EXPECT_EQ(p->ODataType(), otUnknown);
    EXPECT_FALSE(p->Assigned());
}

TEST(OciLibParams, TheOwnersFormatReachesTheVariable)
{
    TOwnerDataSet owner(nullptr);
    // The options are set before the parameter is added, so the test covers what a new parameter
    // takes over and says nothing about options changed later.
    owner.DataFormat()->SetStrsTrim(false);
    owner.DataFormat()->SetStrsEmpty2Null(false);
    owner.FetchParams()->SetInrecDataSize(100);
    TOciParams params(&owner);
    TOciParam* p = params.Add();
    EXPECT_FALSE(p->Variable()->StrsTrim());
    EXPECT_FALSE(p->Variable()->StrsEmpty2Null());
    EXPECT_EQ(p->Variable()->InrecDataSize(), 100);
    // The trailing blanks come back because trimming was switched off on the owner.
    p->SetText("ab  ");
    EXPECT_EQ(p->GetText(), "ab  ");
    EXPECT_EQ(params.OwnerDataSet(), &owner);
}

// --- Text and string lists

TEST(OciLibParams, TextKeepsCharacterTypesAndTurnsOthersIntoStrings)
{
    TOciParams params;
    TOciParam* c = params.Add();
    c->SetODataType(otChar);
    // The size matters for otChar: "AB" comes back padded with blanks to five characters.
    c->SetODataSize(5);
    c->SetText("AB");
    EXPECT_EQ(c->ODataType(), otChar);
    EXPECT_EQ(c->GetText(), "AB   ");
    EXPECT_TRUE(c->Assigned());

    TOciParam* n = params.Add();
    n->SetODataType(otInteger);
    // SetText on a type that is not a character type changes the type and stores the text as it
    // is. SetValue with a string keeps otInteger and converts instead.
    n->SetText("77");
    EXPECT_EQ(n->ODataType(), otString);
    EXPECT_EQ(n->GetText(), "77");

    TOciParam* l = params.Add();
    // SetLongText selects otLong, and all 70000 characters come back.
    l->SetLongText(std::string(70000, 'z'));
    EXPECT_EQ(l->ODataType(), otLong);
    EXPECT_EQ(l->GetText().size(), 70000u);
}

// The lines fill elements 0 to 2 and the empty one is stored as null, like the two elements no
// line reaches. The array keeps its length of 5, because a shorter list does not shrink it.
TEST(OciLibParams, ThreeLinesFillAPLSQLTableOfFive)
{
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetODataType(otString);
    // This switch makes SetStrings spread the lines over the elements; without it they would
    // become one long text.
    p->SetIsPLSQLTable(true);
    p->SetArrayLen(5);
    TStringList lines;
    lines.SetText("one\r\n\r\nthree\r\n");
    p->SetStrings(&lines);
    EXPECT_EQ(p->ArrayLen(), 5);
    EXPECT_TRUE(p->Assigned());
    const char* expected[] = {"one", "<null>", "three", "<null>", "<null>"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Shown(p->GetValue(i)), expected[i]) << i;

    TStringList back;
    back.Add("stale");
    p->GetStrings(&back);
    // The null between two texts returns as an empty line, and the two unused elements at the end
    // give no lines. The old line "stale" is gone, so GetStrings empties its target first.
    EXPECT_EQ(back.Text(), "one\r\n\r\nthree\r\n");
}

// An untyped parameter becomes otString, and its array grows from 2 to 4 elements to hold four
// lines, so the last line is found at index 3.
TEST(OciLibParams, MoreLinesThanElementsGrowTheTable)
{
    TOciParams params;
    TOciParam* p = params.Add();
    p->SetIsPLSQLTable(true);
    p->SetArrayLen(2);
    TStringList lines;
    lines.SetText("a\r\nb\r\nc\r\nd\r\n");
    p->SetStrings(&lines);
    EXPECT_EQ(p->ODataType(), otString);
    EXPECT_EQ(p->ArrayLen(), 4);
    EXPECT_EQ(p->GetText(3), "d");
}

// The line breaks are stored as part of one otLong value, and GetStrings splits that text into its
// two lines again.
TEST(OciLibParams, AListWithoutTableIsOneLongText)
{
    TOciParams params;
    TOciParam* p = params.Add();
    TStringList lines;
    lines.SetText("first\r\nsecond\r\n");
    p->SetStrings(&lines);
    EXPECT_EQ(p->ODataType(), otLong);
    EXPECT_EQ(p->GetText(), "first\r\nsecond\r\n");
    TStringList back;
    p->GetStrings(&back);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Strings(1), "second");
}

// --- Copies

TEST(OciLibParams, AssignCopiesDefinitionAndInputValues)
{
    TOciParams params;
    TOciParam* source = params.Add();
    source->SetName("Mixed");
    source->SetIsCaseSensitive(true);
    source->SetODataType(otString);
    source->SetODataSize(20);
    source->SetIsPLSQLTable(true);
    source->SetArrayLen(3);
    // Needed for the values to be copied at all: an output parameter hands over its definition
    // only.
    source->SetOParamType(odIn);
    // Element 1 is left out on purpose, so the copy must show it as null and not as an empty
    // string.
    source->SetText("x", 0);
    source->SetText("zz", 2);

    TOciParam* copy = params.Add();
    copy->Assign(source);
    // The colon form shows that the name arrives with its letter case unchanged.
    EXPECT_EQ(copy->OName(), ":Mixed");
    EXPECT_TRUE(copy->IsCaseSensitive());
    EXPECT_TRUE(copy->IsPLSQLTable());
    EXPECT_EQ(copy->ODataSize(), 20);
    EXPECT_EQ(copy->OParamType(), odIn);
    EXPECT_TRUE(copy->Assigned());
    EXPECT_EQ(Shown(copy->GetValue(0)), "x");
    EXPECT_EQ(Shown(copy->GetValue(1)), "<null>");
    EXPECT_EQ(Shown(copy->GetValue(2)), "zz");
}

// Assign always takes over the type, but the value only when the source is an input or in-out
// parameter and the target is not already marked as output.
TEST(OciLibParams, OnlyInputValuesWithASizeAreCopied)
{
    struct TCase
    {
        const char* Name;
        TOCIVarDataType Type;
        TOCIVarType Kind;
        // The target's own kind before Assign; odOut there blocks the value even though the source
        // is odIn.
        TOCIVarType TargetKind;
        bool Copied;
    };
    const TCase cases[] = {
        {"input integer", otInteger, odIn, odUnknown, true},
        {"in-out integer", otInteger, odInOut, odUnknown, true},
        {"output integer", otInteger, odOut, odUnknown, false},
        {"a target that is output", otInteger, odIn, odOut, false},
        // A LONG value is held by the parameter: copied whatever the LOB-copy switch says.
        {"long pair", otLong, odIn, odUnknown, true},
        {"long raw pair", otLongRaw, odIn, odUnknown, true},
        {"output long", otLong, odOut, odUnknown, false},
    };
    for (const TCase& c : cases) {
        TOciParams params;
        TOciParam* source = params.Add();
        source->SetODataType(c.Type);
        source->SetOParamType(c.Kind);
        // Every source gets a value, output ones included, so a "<null>" in the target can only
        // mean that the value was held back.
        source->SetValue(Variant(61));
        TOciParam* target = params.Add();
        target->SetOParamType(c.TargetKind);
        target->Assign(source);
        EXPECT_EQ(target->ODataType(), c.Type) << c.Name;
        EXPECT_EQ(Shown(target->Value()), c.Copied ? "61" : "<null>") << c.Name;
    }
}

// AssignValues matches names without regard to case and copies the matching parameter whole: "a"
// becomes an otInteger named "A" with the value 1. "B" finds no source and stays untyped, and
// "GONE" is not added.
TEST(OciLibParams, CollectionsCopyAndCarryValuesByName)
{
    TOciParams old;
    old.AddParam(otInteger, 4, "A", false, false, odIn)->SetValue(Variant(1));
    old.AddParam(otString, 10, "GONE", false, false, odIn)->SetText("g");
    TOciParams fresh;
    fresh.SetParamBindMode(pbByNumber);
    fresh.AddParam(otUnknown, 0, "a", false, false, odUnknown);
    fresh.AddParam(otUnknown, 0, "B", false, false, odUnknown);
    fresh.AssignValues(&old);
    EXPECT_EQ(Shown(fresh.Items(0)->Value()), "1");
    EXPECT_EQ(fresh.Items(0)->Name(), "A");
    EXPECT_EQ(fresh.Items(1)->ODataType(), otUnknown);

    TOciParams copy;
    // Assign, unlike AssignValues, makes the target a full copy, bind mode included.
    copy.Assign(&fresh);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.ParamBindMode(), pbByNumber);
    EXPECT_EQ(Shown(copy.Items(0)->Value()), "1");
    EXPECT_EQ(copy.Items(1)->Name(), "B");
}

// A memo with a size becomes an otString of that size, and one without a size an otLong of size 0,
// so the field's size picks the type here. The fields stand alone, without a data set, because
// only their definition is read.
TEST(OciLibParams, ADefinitionFromAFieldTakesItsTypeAndSize)
{
    struct TCase
    {
        const char* Name;
        TField* Field;
        TOCIVarDataType Type;
        int Size;
    };
    TStringField text(nullptr);
    text.SetSize(20);
    TFixedCharField fixed(nullptr);
    fixed.SetSize(3);
    TMemoField bigMemo(nullptr);
    bigMemo.SetSize(300);
    TMemoField memo(nullptr);
    TIntegerField number(nullptr);
    const TCase cases[] = {
        {"string", &text, otString, 20},
        {"fixed char", &fixed, otChar, 3},
        {"memo of 300", &bigMemo, otString, 300},
        {"small memo", &memo, otLong, 0},
        {"integer", &number, otInteger, 4},
    };
    for (const TCase& c : cases) {
        TOciParams params;
        TOciParam* p = params.Add();
        // Set to 4 first, so that the 1 expected below proves the array length is reset.
        p->SetArrayLen(4);
        p->DefinitionFromField(c.Field);
        EXPECT_EQ(p->ODataType(), c.Type) << c.Name;
        EXPECT_EQ(p->ODataSize(), c.Size) << c.Name;
        EXPECT_EQ(p->ArrayLen(), 1) << c.Name;
        // Only the definition is taken from the field; the parameter holds no value afterwards.
        EXPECT_TRUE(p->IsNull()) << c.Name;
    }
}

// Two different refusals: OAE84/ for asking a string parameter for its cursor handle, OAE83/ for
// taking a handle from it. After the second one the target is still untyped, so the check comes
// before any change.
TEST(OciLibParams, HandlesOnlyFromHandleParameters)
{
    TOciParams params;
    TOciParam* text = params.Add();
    text->SetValue(Variant("x"));
    EXPECT_EQ(Raised([&] { text->CursorHandle(); }).substr(0, 6), "OAE84/");
    TOciParam* target = params.Add();
    EXPECT_EQ(Raised([&] { target->HandleFromParam(text); }).substr(0, 6), "OAE83/");
    EXPECT_EQ(target->ODataType(), otUnknown);
}

// --- Lookup

TEST(OciLibParams, FindIgnoresCaseAndParamByNameNamesTheOwner)
{
    TOwnerDataSet owner(nullptr);
    owner.SetName("Query1");
    TOciParams params(&owner);
    // A name outside ASCII, so the comparison that ignores case also meets characters of more than
    // one byte.
    params.Add()->SetName("名前");
    params.Add()->SetName("Id");
    EXPECT_EQ(params.FindParam("ID"), params.Items(1));
    EXPECT_EQ(params.FindParam("名前"), params.Items(0));
    EXPECT_EQ(params.FindParam("IDX"), nullptr);
    EXPECT_EQ(params.ParamByName("id"), params.Items(1));
    // The message begins with the owner's name and a colon when the collection has an owner; the
    // collection without one gives the same text without that prefix.
    try {
        params.ParamByName("MISSING");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Query1: パラメータ 'MISSING' が見つかりません");
    }
    TOciParams alone;
    EXPECT_EQ(Raised([&] { alone.ParamByName("X"); }), "パラメータ 'X' が見つかりません");
}

// --- The "Data" form property

class TDataWriter
{
public:
    // Appends the value's bytes as they lie in memory, so T must be a plain type. The calls name T
    // explicitly because it fixes the width in the stream: Put<uint16_t>(1) writes two bytes where
    // a plain Put(1) would write the four of an int.
    template <typename T> TDataWriter& Put(T Value)
    {
        Bytes.append(reinterpret_cast<const char*>(&Value), sizeof Value);
        return *this;
    }
    // Writes neither a length nor a terminator; the caller puts the length before it.
    TDataWriter& Text(const std::string& S)
    {
        Bytes += S;
        return *this;
    }
    std::string Bytes;
};

// Wraps the bytes in a stream of their own, so the end of the string is the end of the data for
// the reader.
void ReadData(TOciParams& Params, const std::string& Bytes)
{
    TStringStream stream(Bytes);
    Params.ReadData(&stream);
}

// The layout is a 16-bit version and a 16-bit count. Each parameter then has a name length of one
// byte, the name, one byte each for parameter type and field type, a 16-bit value size, the value,
// and one byte each for null and assigned.
TEST(OciLibParamsData, VersionOneHasNarrowCountsAndSizes)
{
    TDataWriter w;
    w.Put<uint16_t>(1).Put<uint16_t>(2);
    w.Put<uint8_t>(2).Text("ID").Put<uint8_t>(ptInput).Put<uint8_t>(ftInteger);
    w.Put<uint16_t>(4).Put<int32_t>(42).Put<uint8_t>(0).Put<uint8_t>(1);
    w.Put<uint8_t>(4).Text("NAME").Put<uint8_t>(ptOutput).Put<uint8_t>(ftString);
    // The last 0 is the assigned flag: the value "abc" is read, yet Assigned stays false.
    w.Put<uint16_t>(3).Text("abc").Put<uint8_t>(0).Put<uint8_t>(0);

    TOciParams params;
    // Must be gone afterwards, since reading replaces what the collection held.
    params.Add()->SetName("OLD");
    ReadData(params, w.Bytes);
    ASSERT_EQ(params.Count(), 2);
    TOciParam* id = params.Items(0);
    EXPECT_EQ(id->Name(), "ID");
    EXPECT_EQ(id->ParamType(), ptInput);
    EXPECT_EQ(id->ODataType(), otInteger);
    EXPECT_EQ(Shown(id->Value()), "42");
    EXPECT_TRUE(id->Assigned());
    // The parameters read must belong to this collection and not to some temporary one.
    EXPECT_EQ(id->Collection(), &params);
    TOciParam* name = params.Items(1);
    EXPECT_EQ(name->Name(), "NAME");
    EXPECT_EQ(name->ParamType(), ptOutput);
    EXPECT_EQ(Shown(name->Value()), "abc");
    EXPECT_FALSE(name->Assigned());
}

// Version 2 writes the parameter count, the name lengths and the value sizes in 32 bits; parameter
// type, field type and the two flags remain single bytes.
TEST(OciLibParamsData, VersionTwoHasWideCountsAndSizes)
{
    const TDateTime day = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0);
    TDataWriter w;
    w.Put<uint16_t>(2).Put<uint32_t>(3);
    w.Put<uint32_t>(4).Text("WHEN").Put<uint8_t>(ptInput).Put<uint8_t>(ftDateTime);
    w.Put<uint32_t>(8).Put<double>(day).Put<uint8_t>(0).Put<uint8_t>(1);
    w.Put<uint32_t>(6).Text("AMOUNT").Put<uint8_t>(ptInputOutput).Put<uint8_t>(ftCurrency);
    // The currency is stored as a count of ten-thousandths, here 1234.5678. The null flag is 1, so
    // the parameter reads as null although its value bytes are present, and as assigned because
    // the second flag is 1 too.
    w.Put<uint32_t>(8).Put<int64_t>(12345678).Put<uint8_t>(1).Put<uint8_t>(1);
    // A type without an OCI counterpart carries no value bytes.
    w.Put<uint32_t>(4).Text("FLAG").Put<uint8_t>(ptInput).Put<uint8_t>(ftBoolean);
    // For this field type the two flags follow directly; there is no size field either.
    w.Put<uint8_t>(0).Put<uint8_t>(0);

    TOciParams params;
    ReadData(params, w.Bytes);
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params.Items(0)->ODataType(), otDateTime);
    EXPECT_DOUBLE_EQ(params.Items(0)->Value().AsDate(), day);
    TOciParam* amount = params.Items(1);
    EXPECT_EQ(amount->ODataType(), otBCD);
    EXPECT_EQ(amount->ParamType(), ptInputOutput);
    EXPECT_TRUE(amount->IsNull());
    EXPECT_TRUE(amount->Assigned());
    amount->SetIsNull(false);
    EXPECT_EQ(params.Items(2)->ODataType(), otUnknown);
    EXPECT_EQ(params.Items(2)->Name(), "FLAG");
}

struct TBadDataCase
{
    // Serves as the test's suffix, so the failing kind of damage can be read from the test name.
    const char* Name;
    std::string Bytes;
};
void PrintTo(const TBadDataCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibParamsBadData : public ::testing::TestWithParam<TBadDataCase> {};

// Refused with one message before anything is allocated; the parameters stay as they were.
TEST_P(OciLibParamsBadData, IsRefusedAndLosesNothing)
{
    TOciParams params;
    // Something to lose: the checks at the end find this parameter, and nothing else, after the
    // refused read.
    params.AddParam(otInteger, 4, "KEEP", false, false, odIn)->SetValue(Variant(5));
    try {
        ReadData(params, GetParam().Bytes);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), kBadParamData);
    }
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Items(0)->Name(), "KEEP");
    EXPECT_EQ(Shown(params.Items(0)->Value()), "5");
}

// NameLength and ValueSize are what the stream claims, not what it holds: the name is the single
// letter S, and neither value nor flags are written. The caller appends those, or leaves them out
// to make a damaged stream.
TDataWriter OneStringParam(uint32_t NameLength, uint32_t ValueSize)
{
    TDataWriter w;
    w.Put<uint16_t>(2).Put<uint32_t>(1).Put<uint32_t>(NameLength).Text("S");
    w.Put<uint8_t>(ptInput).Put<uint8_t>(ftString).Put<uint32_t>(ValueSize);
    return w;
}

// Each row breaks one rule. OversizedValue really carries its 2049 bytes and both flags, written
// as one 16-bit zero, so only the limit of 2048 can refuse it. ValueBeyondTheStream stays within
// the limit but has 5 bytes for a claimed 2000. A name length of 0xFFFFFFF0 would wrap around in
// 32 bits if 16 or more were added to it.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibParamsBadData,
    ::testing::Values(
        TBadDataCase{"Version3", TDataWriter().Put<uint16_t>(3).Put<uint16_t>(0).Bytes},
        TBadDataCase{"OversizedValue",
                     OneStringParam(1, 2049).Text(std::string(2049, 'v')).Put<uint16_t>(0).Bytes},
        TBadDataCase{"NameBeyondTheStream", OneStringParam(0xFFFFFFF0u, 1).Bytes},
        TBadDataCase{"ValueBeyondTheStream", OneStringParam(1, 2000).Text("short").Bytes},
        TBadDataCase{"TruncatedFlags", OneStringParam(1, 1).Text("v").Put<uint8_t>(0).Bytes},
        TBadDataCase{"MoreParametersThanBytes",
                     TDataWriter().Put<uint16_t>(1).Put<uint16_t>(60000).Bytes},
        TBadDataCase{"UnknownFieldType", TDataWriter()
                                             .Put<uint16_t>(1)
                                             .Put<uint16_t>(1)
                                             .Put<uint8_t>(1)
                                             .Text("X")
                                             .Put<uint8_t>(ptInput)
                                             .Put<uint8_t>(200)
                                             .Bytes}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The accepted side of the limit: 2048 bytes pass, one more is the OversizedValue row.
TEST(OciLibParamsData, AValueOfExactlyTheLimitIsRead)
{
    TDataWriter w = OneStringParam(1, 2048);
    w.Text(std::string(2048, 'v')).Put<uint8_t>(0).Put<uint8_t>(1);
    TOciParams params;
    ReadData(params, w.Bytes);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Items(0)->GetText(), std::string(2048, 'v'));
}

// --- Binding on the stand-in

class OciLibParamsBind : public OciLibSession {};

TEST_F(OciLibParamsBind, ByNameAndByPosition)
{
    Connect();
    struct TCase
    {
        TOCIParamBindMode Mode;
        const char* Names[3];
    };
    // By position the names need not match the text's.
    const TCase cases[] = {{pbByName, {"R", "A", "B"}}, {pbByNumber, {"P1", "P2", "P3"}}};
    for (const TCase& c : cases) {
        // The order in the text is :r, :a, :b. The parameters are added in that order below, which
        // pbByNumber depends on because it ignores their names.
        auto s = Prepared("BEGIN :r := :a || '-' || :b; END;");
        TOciParams params;
        params.SetParamBindMode(c.Mode);
        TOciParam* r = params.AddParam(otString, 20, c.Names[0], false, false, odOut);
        params.AddParam(otString, 10, c.Names[1], false, false, odIn)->SetText("left");
        // Untyped until the value 7 makes it an integer; the block joins it to the text, giving
        // "left-7".
        params.AddParam(otUnknown, 0, c.Names[2], false, false, odIn)->SetValue(Variant(7));
        // Binding has to come before Execute, which runs with the variables attached here.
        params.Bind(s.get());
        // Positions count from 1; under pbByName the position stays 0.
        EXPECT_EQ(r->Variable()->Position(), c.Mode == pbByNumber ? 1 : 0);
        s->Execute(Service.get(), 1, 0, false, false);
        EXPECT_EQ(r->GetText(), "left-7") << c.Mode;
        params.Unbind();
        // Unbind detaches the variable, so it no longer refers to a statement that is about to go
        // away.
        EXPECT_EQ(r->Variable()->Statement(), nullptr);
    }
}

// --- Streams on parameters of an open data set

class OciLibParamStreams : public OciDataSet
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the data set created next is built on what it sets
        // up.
        OciDataSet::SetUp();
        Owner1 = NewTextDataSet("select ID, BL, CL from TYPED where ID = 1");
        // It has to be open: creating a stream on a parameter of a closed data set raises an
        // error.
        Owner1->Open();
    }
    static std::string ReadAll(TStream* Stream)
    {
        std::string all;
        // Deliberately small, so that most contents used here take several reads and the pieces
        // have to fit together.
        char chunk[5];
        // Starts from the beginning wherever earlier reads or writes left the stream.
        Stream->SetPosition(0);
        for (int n; (n = Stream->Read(chunk, sizeof chunk)) > 0;)
            all.append(chunk, static_cast<size_t>(n));
        return all;
    }
    // A handle-typed input parameter with the type's own element size.
    static TOciParam* AddHandle(TOciParams& Params, const std::string& Name, TOCIVarDataType Type)
    {
        TOciParam* p = Params.Add();
        p->SetName(Name);
        p->SetODataType(Type);
        p->SetOParamType(odIn);
        return p;
    }
    TTextDataSet* Owner1 = nullptr;
};

TEST_F(OciLibParamStreams, ALongStreamWritesItsElementWhenFreed)
{
    TOciParams params(Owner1);
    TOciParam* p = params.AddParam(otLong, 0, "L", false, false, odIn);
    // The temporary pointer frees the stream at the end of this statement, and freeing is what
    // writes the element, so the next line already sees it. 11 is a count of bytes: three
    // characters of two bytes each and five of one.
    std::unique_ptr<TStream>(p->CreateBlobStream(bmWrite))->WriteBuffer("ロング text", 11);
    EXPECT_EQ(p->GetText(), "ロング text");
    EXPECT_TRUE(p->Assigned());

    std::unique_ptr<TStream> both(p->CreateBlobStream(bmReadWrite));
    EXPECT_EQ(ReadAll(both.get()), "ロング text");
    // Moves to the end, so the "!" is added after the existing text and does not overwrite it.
    both->Seek(0, soEnd);
    both->WriteBuffer("!", 1);
    // The new text reaches the parameter only when the stream is freed, so this must come before
    // the check.
    both.reset();
    EXPECT_EQ(p->GetText(), "ロング text!");

    std::unique_ptr<TStream> reader(p->CreateBlobStream(bmRead));
    EXPECT_EQ(ReadAll(reader.get()), "ロング text!");
    // A stream opened with bmRead can be read but refuses writing, and the message names both the
    // data set and the parameter.
    EXPECT_EQ(Raised([&] { reader->WriteBuffer("x", 1); }),
              "DataSet1: OAE120/BLOB - BLOB field [Param \":L\"] readonly");
}

// Four separate refusals: writing to an output parameter, a type that has no stream, a collection
// without an owner, and an owner that is closed. The delete in each call would free the stream if
// one were returned after all.
TEST_F(OciLibParamStreams, StreamsRefuseWhatTheyCannotServe)
{
    TOciParams params(Owner1);
    TOciParam* out = params.AddParam(otString, 10, "O", false, false, odOut);
    EXPECT_EQ(Raised([&] { delete out->CreateBlobStream(bmWrite); }),
              "DataSet1: OAE120/BLOB - BLOB field [Param \":O\"] readonly");
    TOciParam* number = params.AddParam(otInteger, 4, "N", false, false, odIn);
    EXPECT_EQ(Raised([&] { delete number->CreateBlobStream(bmRead); }),
              "OAE120/BLOB - BLOB field [Param \":N\"] readonly");
    TOciParams orphans;
    TOciParam* orphan = orphans.AddParam(otLong, 0, "L", false, false, odIn);
    EXPECT_EQ(Raised([&] { delete orphan->CreateBlobStream(bmRead); }).substr(0, 7), "OAE121/");
    // Comes last because the cases above need the data set open.
    Owner1->Close();
    TOciParam* closed = params.AddParam(otLong, 0, "C", false, false, odIn);
    EXPECT_NE(Raised([&] { delete closed->CreateBlobStream(bmRead); }), "");
}

TEST_F(OciLibParamStreams, ALocatorByReferenceIsReadThroughTheParameter)
{
    TOCIStatement statement(Database->Environment());
    statement.Prepare("select 1 from dual where :BL is null and :CL is null");
    TOciParams params(Owner1);
    TOciParam* p = AddHandle(params, "BL", otBLOB);
    // The parameter is attached to a statement before it is given a locator. The statement is only
    // prepared and never executed.
    params.Bind(&statement);
    p->HandleFromField(Owner1->FieldByName("BL"));
    EXPECT_EQ(p->ODataType(), otBLOB);
    EXPECT_FALSE(p->IsNull());
    // A locator has no plain value, so Value raises OAE81/ and the contents can only be read
    // through a stream.
    EXPECT_EQ(Raised([&] { p->Value(); }).substr(0, 6), "OAE81/");
    {
        std::unique_ptr<TStream> blob(p->CreateBlobStream(bmRead));
        EXPECT_EQ(ReadAll(blob.get()), "\x01\x02\xFF");
        EXPECT_EQ(Raised([&] { blob->WriteBuffer("x", 1); }),
                  "DataSet1: OAE120/BLOB - BLOB field [Param \":BL\"] readonly");
        TOciParam* second = AddHandle(params, "B2", otBLOB);
        // Added after Bind, so this parameter has to be attached to the statement on its own.
        second->Variable()->BindTo(&statement);
        second->HandleFromStream(blob.get());
        // Equal handles show that the second parameter refers to the same locator and holds no
        // copy.
        EXPECT_EQ(second->CursorHandle(), p->CursorHandle());
        // The handle types have to agree: a BFILE parameter refuses the stream of a BLOB.
        TOciParam* file = AddHandle(params, "F", otBFile);
        EXPECT_EQ(Raised([&] { file->HandleFromStream(blob.get()); }).substr(0, 6), "OAE83/");
    }
    // ID is a number field and has no locator to hand over.
    EXPECT_EQ(Raised([&] { p->HandleFromField(Owner1->FieldByName("ID")); }).substr(0, 6),
              "OAE83/");
    // A CLOB's stream hands out the bytes of its characters.
    TOciParam* clob = AddHandle(params, "CL", otCLOB);
    clob->Variable()->BindTo(&statement);
    clob->HandleFromField(Owner1->FieldByName("CL"));
    EXPECT_EQ(ReadAll(std::unique_ptr<TStream>(clob->CreateBlobStream(bmRead)).get()),
              "クロブ text");
    params.Unbind();
}

// A blob field always goes through the streams, whatever the LOB-copy switch says.
TEST_F(OciLibParamStreams, ABlobFieldsValueIsCopiedThroughTheStreams)
{
    TOciParams params(Owner1);
    TOciParam* p = params.AddParam(otLongRaw, 0, "R", false, false, odIn);
    // Copies the three bytes of the field into element 0, so the parameter owns its value and
    // needs no locator, unlike the test before.
    p->ValueFromField(Owner1->FieldByName("BL"), 0);
    EXPECT_EQ(p->GetText(), "\x01\x02\xFF");
    EXPECT_TRUE(p->Assigned());
    // The switch is off, and the value was copied all the same.
    EXPECT_FALSE(params.LobCopy());
}

TEST(OciLibParams, LoadFromStreamSetsTypeAndBytes)
{
    TOciParams params;
    TOciParam* memo = params.Add();
    TStringStream text("line1\r\nline2");
    // Leaves the position at the end. The full text expected below shows that loading starts at
    // the beginning regardless.
    text.Seek(0, soEnd);
    memo->LoadFromStream(&text, ftMemo);
    EXPECT_EQ(memo->ODataType(), otLong);
    EXPECT_EQ(memo->GetText(), "line1\r\nline2");
    EXPECT_TRUE(memo->Assigned());
    TOciParam* number = params.Add();
    TStringStream digits("123");
    // The field type chooses the parameter's type, and the stream's bytes are then taken as text
    // to convert: "123" becomes the integer 123, not a binary image of one.
    number->LoadFromStream(&digits, ftInteger);
    EXPECT_EQ(number->ODataType(), otInteger);
    EXPECT_EQ(Shown(number->Value()), "123");
}

} // namespace
