// What the Oracle data sets answer a provider, against the stand-in: statements in a query of
// their own, transactions, delta records written through OnUpdateRecord or an update object's
// texts, update errors, a query's parameters as a framework list; and a bind parameter from and
// to a framework parameter or a bitmap.
#include "BareDataSet.h"
#include "OciDataSetFixture.h"

#include "framework/Graphics.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibUpdateSQL.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A provider's delta: one record of fields with an old and a new value each; a new value left
// unassigned stands for a field the record did not change.
class TDelta : public harness::TBareDataSet
{
public:
    explicit TDelta(TComponent* AOwner) : TBareDataSet(AOwner) {}
    // Destroying runs in the destructor's body, while FValues still exists; the members go only
    // after the body has ended.
    ~TDelta() override { Destroying(); }

    // Only a string field is given a size, 30 here. The field is named and sized before SetDataSet
    // attaches it, and the value pair goes in last, under the field's own pointer.
    void Add(TFieldType Type, const std::string& Name, const Variant& Old, const Variant& New)
    {
        TField* field = CreateFieldOfType(Type, this);
        field->SetFieldName(Name);
        if (Type == ftString)
            field->SetSize(30);
        field->SetDataSet(this);
        FValues[field] = {Old, New};
    }
    // dsOldValue picks the old half of the pair; every other state gets the new half, so an
    // unassigned new value comes back as it is. A field that was not made by Add makes at() throw
    // std::out_of_range.
    Variant GetStateFieldValue(TDataSetState State, TField* Field) override
    {
        const auto& v = FValues.at(Field);
        return State == dsOldValue ? v.first : v.second;
    }

private:
    std::map<TField*, std::pair<Variant, Variant>> FValues;
};

// Not the same as Variant::Null(): null is a value the delta states, while this one says the
// record left the field alone.
const Variant kUnchanged; // an unassigned new value

// Each test starts from fresh tables with the same two employees, so the expected rows in the
// tests are written out in full. Objects made by the helpers belong to Owner unless a test deletes
// them sooner.
class OciProvider : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        // The primary key is what makes a second 7369 fail in UpdateExceptionKeepsTheServerCode.
        Exec("CREATE TABLE EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2))");
        Exec("INSERT INTO EMP VALUES (7369, 'SMITH', 800)");
        Exec("INSERT INTO EMP VALUES (7499, 'ALLEN', 1600)");
        // A column whose generated parameter names are shortened with "_$" and its index.
        Exec("CREATE TABLE WIDE (ID NUMBER(4), ABCDEFGHIJKLMNOPQRSTUVWXYZ1 NUMBER)");
    }

    // Returns the query closed. Names count up from Query1 within one test, and kDeleted relies on
    // the data set under test being the first one made.
    TOCIQuery* NewQuery(const std::string& Sql)
    {
        auto* query = new TOCIQuery(Owner.get());
        query->SetName("Query" + std::to_string(++FQueries));
        query->SetDatabaseName(DatabaseName);
        query->SQL()->SetText(Sql);
        return query;
    }

    // The rows of a table as the database's session sees them: "v,v;v,v;" in the first column's
    // order, a null as an empty value.
    std::string Rows(const std::string& Table)
    {
        // Freed on return instead of waiting for Owner. It also uses up a number of FQueries, so a
        // test that expects the name Query1 must create its data set before calling Rows.
        std::unique_ptr<TOCIQuery> query(NewQuery("select * from " + Table + " order by 1"));
        query->Open();
        std::string rows;
        for (; !query->Eof(); query->Next()) {
            // The comma goes before each column but the first, so a null SAL still leaves its
            // comma: "7369,SMITH,;".
            for (int i = 0; i < query->FieldCount(); ++i)
                rows += (i ? "," : "") + query->Fields()->Fields(i)->AsString();
            rows += ";";
        }
        return rows;
    }

    // A query over Table with a key field, written by an update object that generates every
    // column of a kind (the provider's delta decides the values, not the query's record).
    TOCIQuery* GeneratingQuery(const std::string& Table, const std::string& Key,
                               TOCIUpdateSQL*& Updater)
    {
        // The update object is attached before the query opens, and the key is flagged after, when
        // the field can be looked up by name. The caller gets the updater through the reference,
        // but Owner keeps it.
        TOCIQuery* query = NewQuery("select * from " + Table);
        Updater = new TOCIUpdateSQL(Owner.get());
        Updater->SetUpdateChangedFields(false);
        query->SetUpdateObject(Updater);
        query->Open();
        TField* key = query->FieldByName(Key);
        // Added to the flags already there, so the key column keeps whatever else the provider may
        // do with it.
        key->SetProviderFlags(key->ProviderFlags() | pfInKey);
        return query;
    }

    // An action that does not throw yields "(no error)", which differs from the expected messages,
    // so a missing error fails the comparison. Only Exception and its descendants are caught;
    // anything else passes on to the test framework.
    template <typename F>
    static std::string MessageOf(F&& Action)
    {
        try {
            Action();
        } catch (const Exception& E) {
            return E.Message();
        }
        return "(no error)";
    }

private:
    int FQueries = 0;
};

// --- Statements and transactions

TEST_F(OciProvider, ExecuteStatementCountsRowsOrHandsOverAnOpenQuery)
{
    TOCIQuery* dataSet = NewQuery("select * from EMP");
    TParams params;
    // Both employee numbers lie above 7000, so two rows change: 800 + 50 = 850 and 1600 + 50 =
    // 1650.
    params.CreateParam(ftFloat, "INC", ptInput)->SetValue(Variant(50.0));
    params.CreateParam(ftInteger, "MIN", ptInput)->SetValue(Variant(7000));
    EXPECT_EQ(dataSet->PSExecuteStatement("update EMP set SAL = SAL + :INC where EMPNO > :MIN",
                                          &params),
              2);
    EXPECT_EQ(dataSet->AttachCount(), 0);
    EXPECT_EQ(Rows("EMP"), "7369,SMITH,850;7499,ALLEN,1650;");

    TParams key;
    key.CreateParam(ftInteger, "E", ptInput)->SetValue(Variant(7499));
    TDataSet* result = nullptr;
    // With a place for a result, a select answers -1 instead of a row count and leaves the open
    // query in result.
    EXPECT_EQ(dataSet->PSExecuteStatement("select ENAME from EMP where EMPNO = :E", &key, &result),
              -1);
    EXPECT_EQ(dataSet->AttachCount(), 0);
    // Taken over before the assertions, since a failing ASSERT returns from the test at once and
    // would otherwise leave the query behind.
    std::unique_ptr<TDataSet> owned(result); // the caller's to free
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Active());
    // Without an owner, the unique_ptr is the only one to delete it.
    EXPECT_EQ(result->Owner(), nullptr);
    EXPECT_EQ(result->FieldByName("ENAME")->AsString(), "ALLEN");

    // A failing statement leaves no attach and hands over nothing.
    result = dataSet;
    // result was set to a data set just before, so the null check below proves that the failing
    // call cleared it and did not merely leave it untouched.
    EXPECT_THROW(dataSet->PSExecuteStatement("select NOPE from EMP", nullptr, &result), Exception);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(dataSet->AttachCount(), 0);
}

TEST_F(OciProvider, TransactionsEndAsAskedWithTheAttachCountBack)
{
    // Rollback comes first because it leaves both rows in place; the commit pass then starts from
    // the same data and may remove 7499 for good.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        TOCIQuery* dataSet = NewQuery("select * from EMP");
        EXPECT_FALSE(dataSet->PSInTransaction());
        // The transaction holds one attach of its own. The delete inside it must bring the count
        // back to 1, not 0, and only the end of the transaction gives up the last one.
        dataSet->PSStartTransaction();
        EXPECT_EQ(dataSet->AttachCount(), 1);
        EXPECT_TRUE(dataSet->PSInTransaction());
        EXPECT_EQ(dataSet->PSExecuteStatement("delete from EMP where EMPNO = 7499", nullptr), 1);
        EXPECT_EQ(dataSet->AttachCount(), 1);
        dataSet->PSEndTransaction(commit);
        EXPECT_EQ(dataSet->AttachCount(), 0);
        EXPECT_FALSE(dataSet->PSInTransaction());
        EXPECT_EQ(Rows("EMP"), commit ? "7369,SMITH,800;" : "7369,SMITH,800;7499,ALLEN,1600;");
        delete dataSet;
    }

    TOCIQuery* nowhere = NewQuery("select * from EMP");
    nowhere->SetDatabaseName("NO_SUCH_DATABASE");
    // An unknown database is no error for the question, only for the start, and the failed start
    // must not keep an attach.
    EXPECT_FALSE(nowhere->PSInTransaction());
    EXPECT_THROW(nowhere->PSStartTransaction(), Exception);
    EXPECT_EQ(nowhere->AttachCount(), 0);
}

TEST_F(OciProvider, AnswersAsAnSQLDataSetAndReopensOnReset)
{
    TOCIQuery* query = NewQuery("select * from EMP");
    EXPECT_EQ(query->PSGetQuoteChar(), "\"");
    EXPECT_EQ(query->PSGetTableName(), "EMP");
    EXPECT_TRUE(query->PSIsSQLBased());
    EXPECT_TRUE(query->PSIsSQLSupported());
    query->PSReset(); // inactive: stays so
    EXPECT_FALSE(query->Active());
    query->Open();
    // Inserted behind the back of the open query; only running the select again can show the third
    // row.
    Exec("INSERT INTO EMP VALUES (7900, 'JAMES', 950)");
    query->PSReset();
    ASSERT_TRUE(query->Active());
    // A reset must not leave the controls disabled once the query is open again.
    EXPECT_FALSE(query->ControlsDisabled());
    // Moves to the end before counting, so that the count covers the whole result: the two rows of
    // SetUp and JAMES.
    query->Last();
    EXPECT_EQ(query->RecordCount(), 3);
}

// --- Delta records

struct UpdateCase
{
    // Also becomes the last part of the test's name, so it has to be unique and made of letters,
    // digits and underscores only.
    const char* Name;
    // The test derives the key field from this: EMPNO for EMP, ID for any other table.
    const char* Table;
    // Empty: the update object generates the kind's text.
    const char* UserText;
    TUpdateKind Kind;
    std::function<void(TDelta*)> Fill;
    // Only a pointer is kept, so the text must outlive the case: a literal, or a string of static
    // lifetime such as kDeleted.
    const char* Expected; // the table's rows afterwards, or the error's message
    bool Fails;

    // Lets a failure report show the case's name rather than the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& S, const UpdateCase& C) { return S << C.Name; }
};

class OciProviderUpdate : public OciProvider, public testing::WithParamInterface<UpdateCase>
{
};

// OLD_ names take the delta's old values; any other name the new value, or the old one when
// the record left the field unchanged. Generated texts name their parameters NEW_ + the field
// (shortened with "_$" and the field's index), and those reach their fields too.
TEST_P(OciProviderUpdate, WritesTheDeltaThroughTheUpdateObject)
{
    const UpdateCase& c = GetParam();
    TOCIUpdateSQL* updater = nullptr;
    TOCIQuery* dataSet =
        GeneratingQuery(c.Table, std::string(c.Table) == "EMP" ? "EMPNO" : "ID", updater);
    const TOCISQLKind kind = c.Kind == ukModify ? skUpdate : c.Kind == ukInsert ? skInsert : skDelete;
    // A case with an empty text sets nothing here, which leaves the update object to generate the
    // statement.
    if (*c.UserText) {
        TStringList text;
        text.SetText(c.UserText);
        updater->SetSQL(kind, &text);
    }
    TDelta delta(nullptr);
    c.Fill(&delta);
    // The data set is open by now, so the count is compared with its value before the update
    // instead of with 0.
    const int attaches = dataSet->AttachCount();
    if (c.Fails) {
        EXPECT_EQ(MessageOf([&] { dataSet->PSUpdateRecord(c.Kind, &delta); }), c.Expected);
    } else {
        EXPECT_TRUE(dataSet->PSUpdateRecord(c.Kind, &delta));
        EXPECT_EQ(Rows(c.Table), c.Expected);
    }
    EXPECT_EQ(dataSet->AttachCount(), attaches);
}

// The prefix is the name of the first query the test creates. The string stands at namespace scope
// because the case below holds only its c_str().
const std::string kDeleted = std::string("Query1: ") + "OAE171/UPS - Record has been deleted by another user";

INSTANTIATE_TEST_SUITE_P(
    Kinds, OciProviderUpdate,
    testing::Values(
        UpdateCase{"UserTextNewKey", "EMP",
                   "update EMP set EMPNO = :EMPNO, ENAME = :ENAME where EMPNO = :OLD_EMPNO",
                   ukModify,
                   [](TDelta* d) {
                       // :OLD_EMPNO finds the row by 7369 while :EMPNO writes 7370. :ENAME has no
                       // new value and falls back to SMITH, so the name is written back as it was.
                       d->Add(ftInteger, "EMPNO", Variant(7369), Variant(7370));
                       d->Add(ftString, "ENAME", Variant("SMITH"), kUnchanged);
                   },
                   "7370,SMITH,800;7499,ALLEN,1600;", false},
        UpdateCase{"UserTextKeyUnchanged", "EMP",
                   "update EMP set EMPNO = :empno, ENAME = :ename where EMPNO = :old_empno",
                   ukModify,
                   [](TDelta* d) {
                       // The parameters are in lower case here and must still reach the upper-case
                       // fields. With no new key, :empno takes the old 7499 and the row keeps its
                       // number.
                       d->Add(ftInteger, "EMPNO", Variant(7499), kUnchanged);
                       d->Add(ftString, "ENAME", Variant("ALLEN"), Variant("ALLAN"));
                   },
                   "7369,SMITH,800;7499,ALLAN,1600;", false},
        UpdateCase{"GeneratedModify", "EMP", "", ukModify,
                   [](TDelta* d) {
                       d->Add(ftInteger, "EMPNO", Variant(7369), kUnchanged);
                       d->Add(ftString, "ENAME", Variant("SMITH"), Variant("SMYTHE"));
                       d->Add(ftFloat, "SAL", Variant(800.0), Variant(900.5));
                   },
                   "7369,SMYTHE,900.5;7499,ALLEN,1600;", false},
        UpdateCase{"GeneratedInsert", "EMP", "", ukInsert,
                   [](TDelta* d) {
                       // An insert has no earlier record, so the old values are null and the new
                       // ones alone make up the row.
                       d->Add(ftInteger, "EMPNO", Variant::Null(), Variant(7900));
                       d->Add(ftString, "ENAME", Variant::Null(), Variant("JAMES"));
                       d->Add(ftFloat, "SAL", Variant::Null(), Variant(950.0));
                   },
                   "7369,SMITH,800;7499,ALLEN,1600;7900,JAMES,950;", false},
        UpdateCase{"GeneratedInsertShortenedName", "WIDE", "", ukInsert,
                   [](TDelta* d) {
                       d->Add(ftInteger, "ID", Variant::Null(), Variant(1));
                       // NEW_ and the 27 characters of this name make 31, one more than the 30
                       // Oracle traditionally allows. The value 42 must find its way back from the
                       // shortened parameter name to this field.
                       d->Add(ftInteger, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1", Variant::Null(), Variant(42));
                   },
                   "1,42;", false},
        UpdateCase{"GeneratedDelete", "EMP", "", ukDelete,
                   [](TDelta* d) { d->Add(ftInteger, "EMPNO", Variant(7499), kUnchanged); },
                   "7369,SMITH,800;", false},
        UpdateCase{"DeleteOfAGoneRow", "EMP", "", ukDelete,
                   [](TDelta* d) { d->Add(ftInteger, "EMPNO", Variant(1234), kUnchanged); },
                   kDeleted.c_str(), true}),
    [](const testing::TestParamInfo<UpdateCase>& I) { return std::string(I.param.Name); });

// With the default generator (only changed and non-null columns) the statement is the delta's:
// the data set's own record, with its nulls and its own posted change, decides nothing.
TEST_F(OciProvider, TheDefaultGeneratorWritesTheDeltaNotTheRecord)
{
    const struct
    {
        const char* Name;
        TUpdateKind Kind;
        std::function<void(TOCIQuery*)> Before; // on the data set's first record
        std::function<void(TDelta*)> Fill;
        const char* Expected;
    } cases[] = {
        {"InsertWhileTheRecordsSalIsNull", ukInsert,
         [](TOCIQuery* Q) {
             Q->Edit();
             // If the generator looked at the data set's record, this null would drop SAL from the
             // insert; the delta's 950 must be written all the same. The null itself shows up as
             // the empty value in the row of SMITH.
             Q->FieldByName("SAL")->Clear();
             Q->Post();
         },
         [](TDelta* d) {
             d->Add(ftInteger, "EMPNO", Variant::Null(), Variant(7900));
             d->Add(ftString, "ENAME", Variant::Null(), Variant("JAMES"));
             d->Add(ftFloat, "SAL", Variant::Null(), Variant(950.0));
         },
         "7369,SMITH,;7499,ALLEN,1600;7900,JAMES,950;"},
        {"ModifyAfterTheRecordsOwnPost", ukModify,
         [](TOCIQuery* Q) {
             Q->Edit();
             // The posted change is to 7369, while the delta is about 7499. A generator that took
             // its changes from the record would write ENAME; the expected rows have only SAL
             // changed for 7499.
             Q->FieldByName("ENAME")->SetAsString("SMYTHE");
             Q->Post();
         },
         [](TDelta* d) {
             d->Add(ftInteger, "EMPNO", Variant(7499), kUnchanged);
             d->Add(ftString, "ENAME", Variant("ALLEN"), kUnchanged);
             d->Add(ftFloat, "SAL", Variant(1600.0), Variant(2000.0));
         },
         "7369,SMYTHE,800;7499,ALLEN,2000;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one table, so the rows of 7900 and 7369 are put back first. 7499 is not,
        // so a case added after the second one would find its SAL at 2000.
        Exec("DELETE FROM EMP WHERE EMPNO = 7900");
        Exec("UPDATE EMP SET ENAME = 'SMITH', SAL = 800 WHERE EMPNO = 7369");
        // The order makes 7369 the first record, the one Before edits.
        TOCIQuery* dataSet = NewQuery("select * from EMP order by EMPNO");
        auto* updater = new TOCIUpdateSQL(Owner.get());
        dataSet->SetUpdateObject(updater);
        dataSet->Open();
        TField* key = dataSet->FieldByName("EMPNO");
        key->SetProviderFlags(key->ProviderFlags() | pfInKey);
        c.Before(dataSet);
        TDelta delta(nullptr);
        c.Fill(&delta);
        EXPECT_TRUE(dataSet->PSUpdateRecord(c.Kind, &delta));
        EXPECT_EQ(Rows("EMP"), c.Expected);
        // The data set goes first, while the update object it refers to still exists.
        delete dataSet;
        delete updater;
    }
}

TEST_F(OciProvider, OnUpdateRecordDecidesWithTheDelta)
{
    TOCIQuery* dataSet = NewQuery("select * from EMP");
    TDelta delta(nullptr);
    std::vector<TOCISQLKind> kinds;
    TDataSet* seen = nullptr;
    TOCIUpdateAction answer = uaApplied;
    // The action arrives as uaFail, so a handler has to state any other outcome itself. answer is
    // captured by reference, which lets the test change the reply between calls.
    dataSet->SetOnUpdateRecord([&](TDataSet* D, TOCISQLKind Kind, TOCIUpdateAction& A) {
        EXPECT_EQ(A, uaFail);
        seen = D;
        kinds.push_back(Kind);
        A = answer;
    });
    // The query is still closed and the delta has no fields: with a handler, the result rests on
    // its answer alone. uaApplied gives true, uaSkip gives false.
    EXPECT_TRUE(dataSet->PSUpdateRecord(ukModify, &delta));
    EXPECT_TRUE(dataSet->PSUpdateRecord(ukInsert, &delta));
    answer = uaSkip;
    EXPECT_FALSE(dataSet->PSUpdateRecord(ukDelete, &delta));
    // The handler is given the provider's delta, not the query it was set on.
    EXPECT_EQ(seen, &delta);
    EXPECT_EQ(kinds, (std::vector<TOCISQLKind>{skUpdate, skInsert, skDelete}));

    // Without a handler only an update object the application set writes: the query's own
    // generator does not count.
    dataSet->SetOnUpdateRecord(nullptr);
    dataSet->Open();
    EXPECT_FALSE(dataSet->PSUpdateRecord(ukDelete, &delta));
    EXPECT_EQ(Rows("EMP"), "7369,SMITH,800;7499,ALLEN,1600;");
}

TEST_F(OciProvider, UpdateExceptionKeepsTheServerCode)
{
    TOCIQuery* dataSet = NewQuery("select * from EMP");
    EUpdateError previous("earlier", "", 54, 0, nullptr);
    // Declared outside the try block, so the checks after it also show that the update error and
    // its original exception outlast the caught one.
    std::unique_ptr<EUpdateError> error;
    try {
        // 7369 is already in the table, so the server refuses the row with ORA-00001; its number
        // comes back as ErrorCode, and the 54 of previous as PreviousError.
        dataSet->PSExecuteStatement("insert into EMP (EMPNO) values (7369)", nullptr);
        FAIL() << "the duplicate key went in";
    } catch (const Exception& E) {
        ASSERT_NE(dynamic_cast<const EOCINativeError*>(&E), nullptr) << E.Message();
        error = dataSet->PSGetUpdateException(E, &previous);
        EXPECT_EQ(error->Message(), E.Message());
    }
    EXPECT_NE(error->Message().find("ORA-00001"), std::string::npos) << error->Message();
    EXPECT_EQ(error->ErrorCode(), 1);
    EXPECT_EQ(error->PreviousError(), 54);
    ASSERT_NE(error->OriginalException(), nullptr);
    EXPECT_EQ(error->OriginalException()->ClassName(), "EOCINativeError");

    // An exception that is not the server's carries no code, and without a previous error that
    // code is 0 too. The temporary is gone after this line, yet its class name can still be read
    // from the result.
    error = dataSet->PSGetUpdateException(EConvertError("not a number"), nullptr);
    EXPECT_EQ(error->Message(), "not a number");
    EXPECT_EQ(error->ErrorCode(), 0);
    EXPECT_EQ(error->PreviousError(), 0);
    EXPECT_EQ(error->OriginalException()->ClassName(), "EConvertError");
}

// --- Parameters

TEST_F(OciProvider, QueryParamsRoundTripThroughTheFrameworkList)
{
    TOCIQuery* query = NewQuery("select ENAME from EMP where EMPNO = :E and SAL > :S");
    query->ParamByName("E")->SetValue(Variant(7369));
    query->ParamByName("S")->SetValue(Variant(100.0));
    query->Open();
    TParams* list = query->PSGetParams();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(0)->Name(), "E");
    // The types follow from the values set above: an integer variant gives ftInteger, a double
    // gives ftFloat.
    EXPECT_EQ(list->Items(0)->DataType(), ftInteger);
    EXPECT_EQ(list->Items(0)->Value().AsInteger(), 7369);
    EXPECT_TRUE(list->Items(0)->Bound());
    EXPECT_EQ(list->Items(1)->DataType(), ftFloat);

    list->ParamByName("E")->SetValue(Variant(7499));
    // Changing the list alone does not touch the query; this call copies the values in and closes
    // the query, so the next Open runs with 7499.
    query->PSSetParams(list);
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->ParamByName("E")->Value().AsInteger(), 7499);
    EXPECT_EQ(query->PSGetParams(), list); // the query's own list, filled again
    EXPECT_EQ(list->Items(0)->Value().AsInteger(), 7499);
    query->Open();
    EXPECT_EQ(query->FieldByName("ENAME")->AsString(), "ALLEN");

    // An empty list changes nothing but still closes; an empty text changes nothing.
    TParams empty;
    query->PSSetParams(&empty);
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->Params()->Count(), 2);
    query->PSSetCommandText("");
    EXPECT_EQ(query->Params()->Count(), 2);
    // The new text names only :E, so S disappears and the count drops from 2 to 1.
    query->PSSetCommandText("delete from EMP where EMPNO = :E");
    ASSERT_EQ(query->Params()->Count(), 1);
    query->ParamByName("E")->SetValue(Variant(7499));
    query->PSExecute();
    EXPECT_EQ(query->RowsAffected(), 1);
    EXPECT_EQ(Rows("EMP"), "7369,SMITH,800;");
}

struct ParamCase
{
    const char* Name;
    TFieldType Type;
    Variant Value;
    // Kept apart from the value: the Date case has a value but is not bound, and the Null case is
    // bound without one.
    bool Bound;
    // ptUnknown as the target's type means not set yet, so it takes over the bind parameter's
    // type; TargetTypeKept starts with ptOutput and must keep it.
    TParamType SourceParamType, TargetParamType, ExpectedParamType;
    // Differs from Type only for ftCurrency, which comes back as ftBCD.
    TFieldType ExpectedType; // the type a round trip comes back with

    friend std::ostream& operator<<(std::ostream& S, const ParamCase& C) { return S << C.Name; }
};

// From a framework parameter into a bind parameter and back into a fresh framework parameter:
// types, values, nulls and the bound flag survive; a parameter type already set is kept on
// either side.
TEST(OciParamFramework, AssignsBothWays)
{
    const ParamCase cases[] = {
        {"Integer", ftInteger, Variant(42), true, ptInput, ptUnknown, ptInput, ftInteger},
        {"Float", ftFloat, Variant(2.5), true, ptOutput, ptUnknown, ptOutput, ftFloat},
        {"String", ftString, Variant(std::string(300, 'x')), true, ptInputOutput, ptUnknown,
         ptInputOutput, ftString},
        {"Date", ftDateTime, Variant::FromDate(43890.5), false, ptInput, ptUnknown, ptInput,
         ftDateTime},
        {"Currency", ftCurrency, Variant(Currency{123456}), true, ptInput, ptUnknown, ptInput,
         ftBCD},
        {"Null", ftString, Variant::Null(), true, ptInput, ptUnknown, ptInput, ftString},
        {"Unbound", ftInteger, Variant(), false, ptInput, ptUnknown, ptInput, ftInteger},
        {"TargetTypeKept", ftInteger, Variant(1), true, ptInput, ptOutput, ptOutput, ftInteger},
        {"SourceTypeKept", ftInteger, Variant(1), true, ptResult, ptUnknown, ptOutput, ftInteger},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TParam source(c.Type, "P1", c.SourceParamType);
        source.SetValue(c.Value);
        // Set after the value, so that the flag of the case is the one that counts whatever
        // SetValue did to it.
        source.SetBound(c.Bound);
        TOciParams params;
        TOciParam* param = params.Add();
        if (c.SourceParamType == ptResult)
            param->SetParamType(ptOutput); // already set: not taken from the source
        param->Assign(source);
        EXPECT_EQ(param->Name(), "P1");
        EXPECT_EQ(param->DataType(), c.ExpectedType);
        EXPECT_EQ(param->Assigned(), c.Bound);
        // Null and unassigned both count as null on the bind parameter, hence the two tests on the
        // case's value.
        EXPECT_EQ(param->IsNull(), c.Value.IsNull() || c.Value.IsEmpty());
        if (!param->IsNull())
            EXPECT_EQ(param->Value().AsString(), c.Value.AsString());

        TParam target(ftUnknown, "", c.TargetParamType);
        // Gives the target something to lose: each case must replace it, the null and the
        // unassigned value included.
        target.SetValue(Variant("stale"));
        param->AssignTo(&target);
        EXPECT_EQ(target.Name(), "P1");
        EXPECT_EQ(target.DataType(), c.ExpectedType);
        EXPECT_EQ(target.ParamType(), c.ExpectedParamType);
        EXPECT_EQ(target.Bound(), c.Bound);
        EXPECT_EQ(target.IsNull(), c.Value.IsNull() || c.Value.IsEmpty());
        if (!target.IsNull())
            EXPECT_EQ(target.Value().AsString(), c.Value.AsString());
    }
}

TEST(OciParamFramework, TakesABitmapAsItsFileBytes)
{
    TBitmap bitmap(3, 2);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 3, 2));
    TOciParams params;
    TOciParam* param = params.Add();
    param->Assign(&bitmap);
    const std::string bytes = param->Value().AsString();
    // 14 bytes of file header, 40 of info header, then 3 x 2 pixels of 4 bytes each: 78 in all.
    // Four bytes per pixel also means the rows need no padding.
    ASSERT_EQ(bytes.size(), 14u + 40u + 3u * 2u * 4u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_TRUE(param->Assigned());
    // The first pixel of the bottom row: blue, green, red, reserved.
    EXPECT_EQ(bytes.substr(54, 4), std::string("\x00\x00\xFF\x00", 4));
}

} // namespace
