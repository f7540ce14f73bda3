// Data sets against the stand-in: a statement data set that takes its statement from a text,
// and a fixture with a connected database named after the test and two tables.
//
//   TYPED (ID NUMBER(4) NOT NULL, V VARCHAR2(30), C CHAR(5), N5 NUMBER(5,0), N10 NUMBER(10,0),
//          N15 NUMBER(15,2), N NUMBER, D DATE, R RAW(16), L LONG, CL CLOB, BL BLOB, F FLOAT,
//          F10 FLOAT(10), NS NUMBER(*,2))
//     ID 1: every column filled, double-byte text and a trailing blank in V, C blank-padded;
//     ID 2: nothing but the ID;
//     ID 3: trailing blanks, negative and fractional numbers, a date at midnight.
//   T25 (N NUMBER(4) NOT NULL, S VARCHAR2(20)): N = 1..25, S = "row N".
#pragma once

#include "FakeSQLMonitor.h"
#include "OciDatabaseFixture.h"

#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibWrapper.h"

#include <memory>
#include <string>

// The statement of a test data set is the text given to SetSQL.
class TTextDataSet : public TOCIStatementDataSet
{
public:
    static constexpr ub2 kSelectStatement = 1; // the statement type of a SELECT

    using TOCIStatementDataSet::TOCIStatementDataSet;
    // The base destructor can no longer reach FreeStatement, so the statement goes here.
    ~TTextDataSet() override
    {
        CallAtBoundary(this, [this] { Disconnect(); });
    }
    std::string ClassName() const override { return "TTextDataSet"; }

    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }

    std::string GetSQLText() override { return FSQL; }

    // Public for tests that look at what was prepared.
    using TOCIStatementDataSet::Statement;
    using TOCIStatementDataSet::RowsetHandle;
    using TOCIStatementDataSet::LobDefines;

protected:
    void CreateStatement() override
    {
        auto statement = std::make_unique<TOCIStatement>(Database()->Environment());
        // Server errors of the statement reach this data set's OnError first.
        statement->SetOwnerComponent(this);
        statement->Prepare(FSQL);
        const bool select = statement->StatementType() == kSelectStatement;
        SetStatement(statement.release());
        SetRowsetHandle(select ? Statement() : nullptr);
    }
    void FreeStatement() override
    {
        delete Statement();
        SetStatement(nullptr);
        SetRowsetHandle(nullptr);
    }

private:
    std::string FSQL;
};

// An update object that sends nothing to the server.
class TSilentUpdateObject : public TOCIUpdateObject
{
public:
    using TOCIUpdateObject::TOCIUpdateObject;
    bool NeedSQL(TOCISQLKind) override { return false; }
    void Execute(TOCISQLKind) override {}
    void ResetAll() override {}
};

// These tests edit the record buffer only, which needs a modifiable data set: an update object
// that writes nothing makes it one.
inline void AllowEdits(TOCIDataSet* DataSet)
{
    DataSet->SetUpdateObject(new TSilentUpdateObject(DataSet));
}

// Counts by walking its rows instead of asking the cursor.
class TUnsequencedDataSet : public TTextDataSet
{
public:
    using TTextDataSet::TTextDataSet;

protected:
    bool IsSequenced() override { return false; }
};

class OciDataSet : public OciDatabase
{
protected:
    void SetUp() override
    {
        OciDatabase::SetUp();
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        DatabaseName = std::string("DB_") + test->test_suite_name() + "_" + test->name();
        Database = NewDatabase();
        Database->SetDatabaseName(DatabaseName);
        Database->SetLoginPrompt(false);
        Database->SetSilentMode(true);
        Database->SetConnectString("SCOTT/TIGER@ORCL");
        Database->SetOnError([this](TObject*, std::unique_ptr<Exception>& E) {
            Errors.push_back("database: " + E->Message());
        });
        Database->SetConnected(true);
        MakeSchema();
    }

    // A data set of the fixture's owner on the fixture's database; not yet prepared.
    template <typename TDataSetClass = TTextDataSet>
    TDataSetClass* NewTextDataSet(const std::string& Sql)
    {
        auto* dataSet = new TDataSetClass(Owner.get());
        dataSet->SetName("DataSet" + std::to_string(++FDataSetCount));
        dataSet->SetDatabaseName(DatabaseName);
        dataSet->SetSQL(Sql);
        return dataSet;
    }

    // Runs a statement on the database's session and commits it.
    void Exec(const std::string& Sql)
    {
        TOCIStatement statement(Database->Environment());
        statement.Prepare(Sql);
        statement.Execute(Database->Service(), 1, 0, false, true);
    }
    // Runs a statement with one placeholder Name (with its ":") bound to Value as Type, for
    // texts beyond what a literal may hold (otLong, otLongRaw); a null when Value is absent.
    void ExecWith(const std::string& Sql, const std::string& Name, TOCIVarDataType Type,
                  const std::string* Value)
    {
        TOCIStatement statement(Database->Environment());
        statement.Prepare(Sql);
        TOCIVariable variable(&statement);
        variable.SetVarType(odIn);
        variable.SetDataType(Type);
        variable.SetName(Name);
        if (Value && Value->size() > 4000) {
            variable.SetInrecDataSize(static_cast<int>(Value->size()) + 1);
            variable.SetDataSize(static_cast<ub4>(Value->size()));
        }
        if (Value)
            variable.SetData(0, Value->data(), dkNative, static_cast<int64_t>(Value->size()));
        else
            variable.SetData(0, nullptr, dkNative);
        variable.Bind();
        statement.Execute(Database->Service(), 1, 0, false, true);
    }

    // The integer in the first column of the one row Sql selects; -1 for null.
    int Scalar(const std::string& Sql)
    {
        TOCIStatement statement(Database->Environment());
        statement.Prepare(Sql);
        TOCIVariable value(&statement);
        value.SetVarType(odDefine);
        value.SetDataType(otInteger);
        value.SetPosition(1);
        value.Bind();
        statement.Execute(Database->Service(), 1, 0, false, false);
        int32_t n = -1;
        return value.GetData(0, &n, dkNative) ? n : -1;
    }

    void MakeSchema()
    {
        Exec("CREATE TABLE TYPED (ID NUMBER(4) NOT NULL, V VARCHAR2(30), C CHAR(5), "
             "N5 NUMBER(5,0), N10 NUMBER(10,0), N15 NUMBER(15,2), N NUMBER, D DATE, R RAW(16), "
             "L LONG, CL CLOB, BL BLOB, F FLOAT, F10 FLOAT(10), NS NUMBER(*,2))");
        Exec("INSERT INTO TYPED VALUES (1, 'ＡＢＣ漢字 ', 'ab', 12345, 1234567890, 12345.67, 12, "
             "TO_DATE('2020-02-29 13:45:30', 'YYYY-MM-DD HH24:MI:SS'), 'C0FFEE', "
             "'ロング" "\r\n" "text', 'クロブ text', '0102FF', 1234.5678, 123456, 12.346)");
        Exec("INSERT INTO TYPED (ID) VALUES (2)");
        Exec("INSERT INTO TYPED VALUES (3, 'trail   ', 'x ', -1, 0, -0.5, 3.25, "
             "TO_DATE('2020-03-01', 'YYYY-MM-DD'), '00', ' ', ' ', '00', -0.25, -1, -7)");
        Exec("CREATE TABLE T25 (N NUMBER(4) NOT NULL, S VARCHAR2(20))");
        for (int i = 1; i <= 25; ++i)
            Exec("INSERT INTO T25 VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
    }

    std::string DatabaseName;
    TOCIDatabase* Database = nullptr;

private:
    int FDataSetCount = 0;
};
