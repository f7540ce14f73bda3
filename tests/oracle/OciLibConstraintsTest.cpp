// Record and field constraints and default expressions of an Oracle data set, against a
// stand-in table: when they compile, when they are checked, what a new record and a calculated
// field get.
#include "OciDataSetFixture.h"

#include "oracle/OciLibFilter.h"
#include "oracle/OciLibSequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kPrefix = "EOCIDBError: DataSet1: ";

TDateTime ConstraintClock()
{
    return EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);
}

class OciConstraints : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        InstallOCISequenceHooks();
        Exec("CREATE TABLE EMP (EMPNO NUMBER(4), SAL NUMBER(7,2), HIREDATE DATE)");
        Exec("INSERT INTO EMP VALUES (1, 100, NULL)");
        Exec("CREATE SEQUENCE EMP_SEQ");
        SetExprClock(ConstraintClock);
        DataSet = NewTextDataSet("SELECT EMPNO, SAL, HIREDATE FROM EMP");
        AllowEdits(DataSet);
        EmpNo = AddField<TFloatField>("EMPNO");
        Sal = AddField<TFloatField>("SAL");
        HireDate = AddField<TDateTimeField>("HIREDATE");
    }
    void TearDown() override
    {
        SetExprClock(nullptr);
        OciDataSet::TearDown();
    }
    template <typename TFieldClass>
    TFieldClass* AddField(const std::string& Name, TFieldKind Kind = fkData)
    {
        auto* field = new TFieldClass(DataSet);
        field->SetFieldName(Name);
        field->SetFieldKind(Kind);
        field->SetDataSet(DataSet);
        return field;
    }
    TCheckConstraint* AddRecordConstraint(const std::string& Text, bool Imported,
                                          bool FromDictionary = false)
    {
        TCheckConstraint* item = DataSet->Constraints()->Add();
        if (Imported)
            item->SetImportedConstraint(Text);
        else
            item->SetCustomConstraint(Text);
        item->SetFromDictionary(FromDictionary);
        item->SetErrorMessage("record refused");
        return item;
    }

    TTextDataSet* DataSet = nullptr;
    TFloatField* EmpNo = nullptr;
    TFloatField* Sal = nullptr;
    TDateTimeField* HireDate = nullptr;
};

// The check reads the value being set, not the one it replaces: -1 is refused while SAL still
// holds 100, and 5 is taken while the refused -1 never reached the row. The handler set before
// runs after the check and sees the new value too.
TEST_F(OciConstraints, AFieldConstraintChecksTheValueBeingSet)
{
    Sal->SetCustomConstraint("SAL > 0");
    Sal->SetConstraintErrorMessage("SAL must be positive");
    std::vector<double> seen;
    Sal->SetOnValidate([&](TField* Sender) { seen.push_back(Sender->AsFloat()); });
    DataSet->Open();
    DataSet->Edit();
    EXPECT_EQ(ErrorOf([&] { Sal->SetAsFloat(-1); }),
              kPrefix + "OAE117/DS - Field constraint failed. SAL must be positive");
    EXPECT_EQ(Sal->AsFloat(), 100);
    EXPECT_EQ(ErrorOf([&] { Sal->SetAsFloat(5); }), "");
    EXPECT_EQ(Sal->AsFloat(), 5);
    EXPECT_EQ(seen, std::vector<double>{5});
    // Outside validation the field reads the row again.
    EXPECT_EQ(Sal->AsFloat(), 5);
    DataSet->Post();
}

// BeforePost runs first; the failing record stays in edit until the constraints are disabled,
// which also lets a field value through that its constraint refuses.
TEST_F(OciConstraints, ARecordConstraintFailsThePostAndDisablingLetsItThrough)
{
    AddRecordConstraint("SAL < 1000", false);
    Sal->SetCustomConstraint("SAL > 0");
    std::vector<std::string> order;
    DataSet->SetBeforePost([&](TDataSet*) { order.push_back("BeforePost"); });
    DataSet->Open();
    DataSet->Edit();
    Sal->SetAsFloat(2000);
    EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }),
              kPrefix + "OAE116/DS - Record constraint failed. record refused");
    EXPECT_EQ(order, std::vector<std::string>{"BeforePost"});
    EXPECT_EQ(DataSet->State(), dsEdit);

    DataSet->DisableConstraints();
    DataSet->DisableConstraints();
    DataSet->EnableConstraints();
    Sal->SetAsFloat(-1);
    EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }), "");
    EXPECT_EQ(Sal->AsFloat(), -1);
    DataSet->EnableConstraints();
    DataSet->Edit();
    EXPECT_NE(ErrorOf([&] { Sal->SetAsFloat(-2); }), "");
    DataSet->Cancel();
}

// A new record gets its data fields' defaults before OnNewRecord runs; a calculated field's
// default is computed before OnCalcFields runs.
TEST_F(OciConstraints, DefaultsFillNewRecordsAndCalculatedFields)
{
    HireDate->SetDefaultExpression("SYSDATE");
    Sal->SetDefaultExpression("50");
    auto* annual = AddField<TFloatField>("ANNUAL", fkCalculated);
    annual->SetDefaultExpression("SAL * 12");
    std::vector<std::string> seen;
    DataSet->SetOnNewRecord([&](TDataSet*) { seen.push_back("new " + HireDate->AsString()); });
    DataSet->SetOnCalcFields([&](TDataSet*) { seen.push_back("calc " + annual->AsString()); });
    DataSet->Open();
    EXPECT_EQ(annual->AsFloat(), 1200);
    EXPECT_TRUE(HireDate->IsNull());
    DataSet->Append();
    EXPECT_EQ(HireDate->AsDateTime(), ConstraintClock());
    EXPECT_EQ(Sal->AsFloat(), 50);
    DataSet->Post();
    EXPECT_EQ(annual->AsFloat(), 600);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "calc 1200");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "new " + DateTimeToStr(ConstraintClock())),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "calc 600"), seen.end());
}

// Each text compiles at open with its own message; only an imported record constraint from
// the dictionary may fail to compile, and it is then never checked.
TEST_F(OciConstraints, CompileFailuresAtOpen)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> Set;
        const char* Error;
    };
    const TCase cases[] = {
        {"imported from the dictionary",
         [this] { AddRecordConstraint("SAL > SYS_CONTEXT('A', 'B')", true, true); },
         ""},
        {"imported by the application",
         [this] { AddRecordConstraint("SAL >", true); },
         "OAE113/DS - Compilation of record constraint failed. 式が必要な場所に 何もありません があります"},
        {"custom record constraint",
         [this] { AddRecordConstraint("NOSUCH > 0", false); },
         "OAE113/DS - Compilation of record constraint failed. 項目 'NOSUCH' が見つかりません"},
        {"field constraint",
         [this] { Sal->SetImportedConstraint("SAL IN ()"); },
         "OAE114/DS - Compilation of field constraint failed. IN 述語のリストは空にはできません"},
        {"default value",
         [this] { Sal->SetDefaultExpression("(1"); },
         "OAE115/DS - Compilation of field default value failed. ')' が必要な場所に何もありませんがあります。"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DataSet->Constraints()->Clear();
        Sal->SetImportedConstraint("");
        Sal->SetDefaultExpression("");
        c.Set();
        std::string error = ErrorOf([&] { DataSet->Open(); });
        if (*c.Error) {
            EXPECT_EQ(error, kPrefix + c.Error);
            EXPECT_FALSE(DataSet->Active());
            continue;
        }
        EXPECT_EQ(error, "");
        DataSet->Edit();
        Sal->SetAsFloat(-1);
        EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }), "");
        DataSet->Close();
    }
}

// A CHECK passes on the server when it is unknown: a null SAL satisfies «SAL > 0», whether the
// text is the record's or the field's; a negative one does not.
TEST_F(OciConstraints, ImportedConstraintsLetANullThrough)
{
    AddRecordConstraint("SAL > 0", true, true);
    Sal->SetImportedConstraint("SAL > 0");
    Sal->SetConstraintErrorMessage("SAL must be positive");
    DataSet->Open();
    DataSet->Append();
    EmpNo->SetAsFloat(2);
    EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }), "");
    EXPECT_TRUE(Sal->IsNull());
    DataSet->Edit();
    EXPECT_EQ(ErrorOf([&] { Sal->Clear(); }), "");
    EXPECT_EQ(ErrorOf([&] { Sal->SetAsFloat(-1); }),
              kPrefix + "OAE117/DS - Field constraint failed. SAL must be positive");
    DataSet->Cancel();
}

TEST_F(OciConstraints, NextValGivesEachPostedRecordANewNumber)
{
    EmpNo->SetDefaultExpression("NEXTVAL('EMP_SEQ')");
    DataSet->Open();
    DataSet->Append();
    EXPECT_EQ(EmpNo->AsInteger(), 1);
    // Not posted: the number stays for the next new record.
    DataSet->Cancel();
    DataSet->Append();
    EXPECT_EQ(EmpNo->AsInteger(), 1);
    DataSet->Post();
    DataSet->Append();
    EXPECT_EQ(EmpNo->AsInteger(), 2);
    DataSet->Post();
    DataSet->Append();
    EXPECT_EQ(EmpNo->AsInteger(), 3);
    DataSet->Cancel();
}

// The database's reader serves every data set: a number is the record's alone, whoever else
// asks before it is posted, another data set or a caller of the reader itself.
TEST_F(OciConstraints, NextValNeverGivesTwoRecordsOneNumber)
{
    EmpNo->SetDefaultExpression("NEXTVAL('EMP_SEQ')");
    TTextDataSet* other = NewTextDataSet("SELECT EMPNO FROM EMP");
    AllowEdits(other);
    auto* otherNo = new TFloatField(other);
    otherNo->SetFieldName("EMPNO");
    otherNo->SetDataSet(other);
    otherNo->SetDefaultExpression("NEXTVAL('emp_seq')");
    DataSet->Open();
    other->Open();
    TOCISequence* reader = Database->GetSequence("EMP_SEQ");
    const double kept = reader->NextValue();
    DataSet->Append();
    other->Append();
    const int first = EmpNo->AsInteger(), second = otherNo->AsInteger();
    EXPECT_NE(first, second);
    EXPECT_NE(first, kept);
    EXPECT_NE(second, kept);
    EXPECT_EQ(reader->NextValue(), kept);
    // A record keeps its number until it is posted, also through a cancel.
    DataSet->Cancel();
    DataSet->Append();
    EXPECT_EQ(EmpNo->AsInteger(), first);
    DataSet->Post();
    other->Post();
    DataSet->Append();
    other->Append();
    EXPECT_EQ(std::set<int>({int(kept), first, second, EmpNo->AsInteger(), otherNo->AsInteger()}).size(), 5u);
    DataSet->Cancel();
    other->Cancel();
}

// A record constraint added after the open was never compiled; a default that cannot be assigned fails with
// its own message and leaves no new record.
TEST_F(OciConstraints, UncompiledAndFailingExpressions)
{
    HireDate->SetDefaultExpression("TO_DATE('never', 'YYYY-MM-DD')");
    AddRecordConstraint("SAL < 1000", false);
    DataSet->Open();
    EXPECT_EQ(ErrorOf([&] { DataSet->Append(); }).rfind(
                  kPrefix + "OAE118/DS - Field default value failed. ", 0),
              0u);
    EXPECT_EQ(DataSet->State(), dsBrowse);
    AddRecordConstraint("SAL > 0", false);
    DataSet->Edit();
    EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }),
              kPrefix + "OAE112/DS - Found uncompiled expression. Reopen dataset");
    DataSet->Cancel();
    DataSet->Close();
    DataSet->Open();
    DataSet->Edit();
    EXPECT_EQ(ErrorOf([&] { DataSet->Post(); }), "");
}

} // namespace
