// The update SQL generator against the stand-in: the texts it writes for each kind, byte for
// byte, from the fields, their flags, the modes and the changed values; parameter names.
#include "OciDataSetFixture.h"
#include "StandinCallLog.h"

#include "oracle/OciLibBuff.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibTrans.h"
#include "oracle/OciLibUpdateSQL.h"

#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Options are normally given by Apply; the texts of a kind depend on them.
class TTestUpdateSQL : public TOCIUpdateSQL
{
public:
    using TOCIUpdateSQL::TOCIUpdateSQL;
    // Writes the base class's option byte directly, so GetSQL and NeedSQL can be asked without a
    // run of Apply. It has to be set before the text is asked for: the refresh of DOC lists four
    // columns with 0 but BODY alone with 4.
    void SetOptions(uint8_t Value) { FOptions = Value; }
};

// One row of the table below. GeneratesLines uses its members in a fixed order: open Select, run
// Setup, start the edit or the insert, run Change, post, then compare the lines with Expected.
struct TextCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores alone, as googletest asks of parameter names.
    const char* Name;
    const char* Select;
    // Runs between Open and the start of the edit, when the fields exist but no record is being
    // changed yet. A nullptr skips it.
    std::function<void(TDataSet*, TTestUpdateSQL*)> Setup;
    // Fills the record; Insert: a new one, else the first record edited.
    bool Insert;
    // Called without a check for emptiness, so a case that fills in nothing still passes an empty
    // lambda, as InsertAllNull does; calling an empty std::function would throw.
    std::function<void(TDataSet*)> Change;
    // The text asked for while the row is applied. It need not match the edit: most lock, refresh
    // and delete cases simply edit a record to get a row applied and then ask for another kind's
    // text.
    TOCISQLKind Kind;
    uint8_t Options;
    // One element for each line of the generated text. An empty list means that no text and no
    // error is expected, as in NothingChanged.
    Lines Expected;

    // Lets googletest print a failing case by its name; without it the parameter would be shown as
    // raw bytes.
    friend std::ostream& operator<<(std::ostream& S, const TextCase& C) { return S << C.Name; }
};

// Marks a field as part of the key.
void Key(TDataSet* D, const char* Name)
{
    TField* f = D->FieldByName(Name);
    // The flag is added to those the field already has, so the field's other provider flags stay
    // in force.
    f->SetProviderFlags(f->ProviderFlags() | pfInKey);
}

class OciUpdateSQL : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        Exec("CREATE TABLE EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), JOB VARCHAR2(9), "
             "SAL NUMBER(7,2))");
        // This is the record the plain EMP queries are taken to open on, so its values matter. The
        // null JOB gives "is null" in the where-all text, and writing 'SMITH' again counts as no
        // change.
        Exec("INSERT INTO EMP VALUES (7369, 'SMITH', NULL, 800)");
        // The second row shows that a keyed statement leaves its neighbours alone, and it is the
        // record a query lands on after the first one is deleted.
        Exec("INSERT INTO EMP VALUES (7499, 'ALLEN', 'SALESMAN', 1600)");
        // BODY and L separate the kinds by the columns they read: an optimistic lock takes
        // neither, a pessimistic lock adds the CLOB, and a refresh reads both.
        Exec("CREATE TABLE DOC (ID NUMBER(4) NOT NULL, TXT VARCHAR2(20), BODY CLOB, L LONG)");
        Exec("INSERT INTO DOC VALUES (1, 'one', 'body', 'long')");
        // No column is NOT NULL and no row is put in. The first lets an insert with nothing set go
        // through the generator, the second lets the savepoint test count the rows it wrote
        // itself.
        Exec("CREATE TABLE NOTE (A VARCHAR2(5), B NUMBER)");
        Exec("CREATE TABLE BIN (ID NUMBER(4), C CLOB, B BLOB, CF CLOB, BF BLOB)");
        // The two long names sit on either side of the limit. "NEW_" and 27 characters make 31
        // bytes, one too many, while "NEW_" and 26 letters make exactly 30. The first is the
        // second column and is shortened with "_$1", so fields are counted from 0.
        Exec("CREATE TABLE WIDE (ID NUMBER(4), ABCDEFGHIJKLMNOPQRSTUVWXYZ1 NUMBER, C2 NUMBER, "
             "C3 NUMBER, C4 NUMBER, C5 NUMBER, C6 NUMBER, C7 NUMBER, C8 NUMBER, C9 NUMBER, "
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ NUMBER)");
        Exec("INSERT INTO WIDE (ID) VALUES (1)");
        // The column name has 15 double-byte characters, 30 bytes in all, so no prefix can be
        // added without shortening it.
        Exec("CREATE TABLE KANJI (ID NUMBER(4), \"新規顧客の担当営業所コード番号\" NUMBER)");
        Exec("INSERT INTO KANJI VALUES (1, 5)");
        // The name has 29 bytes and holds "_$9" near its start. With "NEW_" it is 33 bytes and has
        // to be shortened, which gives a parameter name with two "_$" marks in it.
        Exec("CREATE TABLE DOLLAR (ID NUMBER(4), \"ZZ_$9ABCDEFGHIJKLMNOPQRSTUVWX\" NUMBER)");
        Exec("INSERT INTO DOLLAR VALUES (1, 5)");
    }

    // EMP keyed by EMPNO, locked pessimistically at edit time.
    TOCIQuery* OpenPessimistic(TTestUpdateSQL*& Generator)
    {
        TOCIQuery* query = OpenQuery("select * from EMP", Generator);
        Key(query, "EMPNO");
        // The lock settings are made before the query goes back to the test, so the first Edit
        // already sends the lock statement and opens the lock's transaction.
        Generator->SetLockMode(lmPessimistic);
        Generator->SetLockPoint(lpImmediate);
        return query;
    }

    // Every posted row is applied at once: the kind's text is read then, while the cursor
    // shows the row's old and new values. Real: the data set's own edit steps run the
    // generator, and their errors leave Edit, Post, Cancel and Delete.
    TOCIQuery* OpenQuery(const std::string& Select, TTestUpdateSQL*& Generator)
    {
        auto* query = new TOCIQuery(Owner.get());
        // The counter gives each query and generator of a test its own name. The generator's name
        // matters to the checks, because its error messages begin with it.
        query->SetName("Query" + std::to_string(++FQueryCount));
        query->SetDatabaseName(DatabaseName);
        query->SQL()->Add(Select);
        // The rows are asked for in full at Open. Tests that then change the table through Exec
        // rely on the record still showing the values from before that change.
        query->FetchParams()->SetFetchAll(true);
        Generator = new TTestUpdateSQL(Owner.get());
        Generator->SetName("UpdateSQL" + std::to_string(FQueryCount));
        query->SetUpdateObject(Generator);
        query->Open();
        // Real is read here, once for each query. A test must set it before OpenQuery; setting it
        // later would leave the hook in place.
        if (Real)
            return query;
        // The hook outlives this call, so it captures a copy of the pointer and not the reference
        // to the caller's variable.
        TTestUpdateSQL* generator = Generator;
        // Kind, Options and Run are reached through this and read when a row is applied, not when
        // the query is opened. A test may therefore set them at any time up to Post.
        query->Cursor()->SetOnApplyRow([this, generator](TObject*, TOCIUpdateAction& Action) {
            ++Applied;
            generator->SetOptions(Options);
            // An error is kept in Error instead of leaving the hook, so Post runs to its end and
            // the test can compare the message afterwards.
            try {
                if (Run) {
                    generator->Apply(Kind, Options);
                    Action = uaApplied;
                    return;
                }
                // GetSQL is asked inside the hook because the text depends on the row being
                // applied: its changed values decide the set list, and its null old values decide
                // where "is null" is written.
                TStrings* text = generator->GetSQL(Kind);
                for (int i = 0; i < text->Count(); ++i)
                    Text.push_back(text->Strings(i));
            } catch (const Exception& E) {
                Error = E.Message();
            }
            // The row is reported as applied also after an error, so the cursor takes the post as
            // done and sends nothing of its own for it.
            Action = uaApplied;
        });
        return query;
    }

    // The statements prepared since the last call.
    static Lines Prepared()
    {
        // Reading the log also empties it. A test calls this once and drops the result to get rid
        // of the statements of the setup and of Open, then calls it again to see just what its own
        // step prepared.
        Lines prepared;
        std::istringstream log(TransactionCalls(Standin("log")));
        std::string line;
        while (std::getline(log, line))
            if (line.rfind("OCIStmtPrepare ", 0) == 0)
                prepared.push_back(line.substr(15));
        Standin("clearlog");
        return prepared;
    }
    // Reads the first column of the first row as text. It runs on the database's own session and
    // so also sees work that is not yet committed there; InOther is the one to use for what
    // another user sees. A null comes back as "(null)", which keeps it apart from a text.
    std::string Text1(const std::string& Sql)
    {
        TOCIStatement statement(Database->Environment());
        statement.Prepare(Sql);
        TOCIVariable value(&statement);
        value.SetVarType(odDefine);
        value.SetDataType(otString);
        // At most 40 bytes are taken, and the zero-filled buffer of 41 below keeps a terminator
        // behind them. Columns read through here must fit in that.
        value.SetDataSize(40);
        value.SetPosition(1);
        value.Bind();
        // One iteration makes the execute fetch the first row straight into the defined variable,
        // so no separate fetch is needed.
        statement.Execute(Database->Service(), 1, 0, false, false);
        char text[41] = {};
        return value.GetData(0, text, dkNative) ? text : "(null)";
    }

    // The message of what Step raises, empty when nothing.
    static std::string Raised(const std::function<void()>& Step)
    {
        try {
            Step();
        } catch (const Exception& E) {
            return E.Message();
        }
        return std::string();
    }

    // Runs Sql in a second session of the same user, committing nothing: the server's error
    // code, 0 for none.
    int InOther(const std::string& Sql)
    {
        // The second session is opened at the first call and kept for the rest of the test. A lock
        // it gets therefore stays until the test passes "ROLLBACK", which is why a successful "for
        // update" is followed by one: otherwise the test's own next statement could meet that
        // lock.
        if (!FOther) {
            FOther = NewSilentDatabase("SCOTT/TIGER@ORCL", "OtherDatabase");
            FOther->SetDatabaseName(DatabaseName + "_OTHER");
            FOther->SetConnected(true);
        }
        try {
            TOCIStatement statement(FOther->Environment());
            statement.Prepare(Sql);
            // OCI wants at least one iteration for a statement that is not a query, while a query
            // may run with none and then fetches nothing. The comparison is case-sensitive, so
            // queries for this method are written with a small "select". Rows are locked by the
            // execute itself, without a fetch.
            const bool select = Sql.rfind("select", 0) == 0;
            statement.Execute(FOther->Service(), select ? 0 : 1, 0, false, false);
        } catch (const EOCINativeError& E) {
            // An error without any entry gives -1, so it can't be mistaken for the 0 of success.
            return E.ErrorCount() ? E.Errors(0).ErrorCode() : -1;
        }
        return 0;
    }

    // The BLOB of BIN's row Id as the server holds it.
    std::string BlobOf(int Id)
    {
        TOCIQuery reader(Owner.get());
        reader.SetDatabaseName(DatabaseName);
        reader.SQL()->Add("select B from BIN where ID = " + std::to_string(Id));
        reader.Open();
        return reader.FieldByName("B")->AsString();
    }

    // The rows Select gives on the database's session: "v,v;v,v;", a null as nothing.
    std::string Rows(const std::string& Select)
    {
        TOCIQuery reader(Owner.get());
        reader.SetDatabaseName(DatabaseName);
        reader.SQL()->Add(Select);
        reader.Open();
        std::string rows;
        for (; !reader.Eof(); reader.Next()) {
            // The comma goes in front of each value but the first, so a null still leaves its
            // place: a row ('x', null) reads "x,;".
            for (int i = 0; i < reader.FieldCount(); ++i)
                rows += (i ? "," : "") + reader.Fields()->Fields(i)->AsString();
            rows += ";";
        }
        return rows;
    }

    // Real: no hook; the data set's edit steps apply each kind.
    bool Real = false;
    // Run: the applied row runs the kind through Apply instead of reading its text.
    bool Run = false;
    TOCISQLKind Kind = skUpdate;
    uint8_t Options = 0;
    // Counts the runs of the hook. Without it a case that expects no text would also pass if the
    // row had never been applied.
    int Applied = 0;
    // Lines are added and not replaced, so a test that posts twice has to clear this in between.
    Lines Text;
    // Keeps the last message until a test clears it; a later run without an error does not empty
    // it.
    std::string Error;
    int FQueryCount = 0;
    TOCIDatabase* FOther = nullptr;
};

// Each update case edits the row 7369 or the single row of its table. The set list holds the
// changed fields unless SetUpdateChangedFields(false) asks for every one. The where part starts
// from the key: by key alone it is EMPNO, with upWhereChanged the old value of ENAME is added, and
// with upWhereAll the remaining columns too, the null JOB as "is null" without a parameter.
const TextCase kTextCases[] = {
    {"RowidKeyUpdate", "select e.rowid, e.* from EMP e", nullptr, false,
     [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skUpdate, 0,
     {"update EMP", "set \"ENAME\" = :\"NEW_ENAME\"", "where \"ROWID\" = :\"OLD_ROWID\""}},
    {"ProviderKeyUpdate", "select * from EMP", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "EMPNO"); },
     false, [](TDataSet* D) { D->FieldByName("SAL")->SetAsFloat(900); }, skUpdate, 0,
     {"update EMP", "set \"SAL\" = :\"NEW_SAL\"", "where \"EMPNO\" = :\"OLD_EMPNO\""}},
    {"WhereAllNullOld", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL* G) { Key(D, "EMPNO"); G->SetUpdateMode(upWhereAll); }, false,
     [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skUpdate, 0,
     {"update EMP", "set \"ENAME\" = :\"NEW_ENAME\"",
      "where \"EMPNO\" = :\"OLD_EMPNO\" and \"ENAME\" = :\"OLD_ENAME\" and \"JOB\" is null and "
      "\"SAL\" = :\"OLD_SAL\""}},
    {"WhereChanged", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL* G) { Key(D, "EMPNO"); G->SetUpdateMode(upWhereChanged); },
     false, [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skUpdate, 0,
     {"update EMP", "set \"ENAME\" = :\"NEW_ENAME\"",
      "where \"EMPNO\" = :\"OLD_EMPNO\" and \"ENAME\" = :\"OLD_ENAME\""}},
    {"AllFieldsSet", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL* G) { Key(D, "EMPNO"); G->SetUpdateChangedFields(false); },
     false, [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skUpdate, 0,
     {"update EMP",
      "set \"EMPNO\" = :\"NEW_EMPNO\", \"ENAME\" = :\"NEW_ENAME\", \"JOB\" = :\"NEW_JOB\", "
      "\"SAL\" = :\"NEW_SAL\"",
      "where \"EMPNO\" = :\"OLD_EMPNO\""}},
    {"NothingChanged", "select * from EMP", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "EMPNO"); },
     false, [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SMITH"); }, skUpdate, 0, {}},
    {"OptimisticLock", "select * from DOC", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "ID"); },
     false, [](TDataSet* D) { D->FieldByName("TXT")->SetAsString("two"); }, skLock, 1,
     {"select \"ID\", \"TXT\" from DOC", "where \"ID\" = :\"OLD_ID\""}},
    {"PessimisticLock", "select * from DOC",
     [](TDataSet* D, TTestUpdateSQL* G) { Key(D, "ID"); G->SetLockMode(lmPessimistic); }, false,
     [](TDataSet* D) { D->FieldByName("TXT")->SetAsString("two"); }, skLock, 1,
     {"select \"ID\", \"TXT\", \"BODY\" from DOC", "where \"ID\" = :\"OLD_ID\"",
      "for update nowait"}},
    {"RefreshBlock", "select * from DOC", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "ID"); },
     false, [](TDataSet* D) { D->FieldByName("TXT")->SetAsString("two"); }, skRefresh, 0,
     {"begin", "select \"ID\", \"TXT\", \"BODY\", \"L\" into :NEW_ID, :NEW_TXT, :NEW_BODY, :NEW_L",
      "from DOC", "where \"ID\" = :OLD_ID", ";", "end;"}},
    {"RefreshLobsOnly", "select * from DOC", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "ID"); },
     false, [](TDataSet* D) { D->FieldByName("TXT")->SetAsString("two"); }, skRefresh, 4,
     {"begin", "select \"BODY\" into :NEW_BODY", "from DOC", "where \"ID\" = :OLD_ID", ";",
      "end;"}},
    {"DeleteByKey", "select * from EMP", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "EMPNO"); },
     false, [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skDelete, 0,
     {"delete from EMP", "where \"EMPNO\" = :\"OLD_EMPNO\""}},
    {"InsertReturnsRowid", "select e.rowid, e.* from EMP e", nullptr, true,
     [](TDataSet* D) {
         // JOB and SAL are not set and so are left out of both lists. No field is marked as key
         // here: the selected ROWID serves as one and is brought back by the returning clause.
         D->FieldByName("EMPNO")->SetAsInteger(1);
         D->FieldByName("ENAME")->SetAsString("NEW");
     },
     skInsert, 8,
     {"insert into EMP", "(\"EMPNO\", \"ENAME\")", "values (:\"NEW_EMPNO\", :\"NEW_ENAME\")",
      "returning \"ROWID\" into :\"NEW_ROWID\""}},
    {"InsertAllNull", "select * from NOTE", nullptr, true, [](TDataSet*) {}, skInsert, 8,
     {"insert into NOTE", "(\"A\")", "values (NULL)"}},
    {"InsertFirstOptional", "select * from NOTE",
     [](TDataSet* D, TTestUpdateSQL*) { D->FieldByName("A")->SetRequired(true); }, true,
     [](TDataSet* D) { D->FieldByName("A")->SetAsString("x"); }, skInsert, 8,
     {"insert into NOTE", "(\"A\")", "values (:\"NEW_A\")"}},
    {"ReturningAutoGenerated", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL*) {
         Key(D, "EMPNO");
         // SAL is not changed by the edit, yet it comes back in the returning clause, since the
         // mark says that the server may give it a value. It stays out of the set list.
         D->FieldByName("SAL")->SetAutoGenerateValue(arAutoInc);
     },
     false, [](TDataSet* D) { D->FieldByName("ENAME")->SetAsString("SCOTT"); }, skUpdate, 0,
     {"update EMP", "set \"ENAME\" = :\"NEW_ENAME\"", "where \"EMPNO\" = :\"OLD_EMPNO\"",
      "returning \"SAL\" into :\"NEW_SAL\""}},
    {"ReturningDefaultWhileNull", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL*) { D->FieldByName("JOB")->SetAutoGenerateValue(arDefault); },
     true,
     [](TDataSet* D) {
         // JOB is left null on purpose. The insert then does not name it, so a default of the
         // server can take effect, and the returning clause reads the outcome.
         D->FieldByName("EMPNO")->SetAsInteger(1);
         D->FieldByName("ENAME")->SetAsString("NEW");
     },
     skInsert, 8,
     {"insert into EMP", "(\"EMPNO\", \"ENAME\")", "values (:\"NEW_EMPNO\", :\"NEW_ENAME\")",
      "returning \"JOB\" into :\"NEW_JOB\""}},
    {"ReturningNoneWithoutSelect", "select * from EMP",
     [](TDataSet* D, TTestUpdateSQL* G) {
         D->FieldByName("JOB")->SetAutoGenerateValue(arDefault);
         // With rmSelect the values are to be read by a select of their own, so the same arDefault
         // mark on JOB no longer produces a returning clause.
         G->SetRefreshMode(rmSelect);
     },
     true, [](TDataSet* D) { D->FieldByName("EMPNO")->SetAsInteger(1); }, skInsert, 8,
     {"insert into EMP", "(\"EMPNO\")", "values (:\"NEW_EMPNO\")"}},
    // The stand-in has no file columns: two LOB columns are described as files instead.
    {"FileColumnsNull", "select * from BIN",
     [](TDataSet* D, TTestUpdateSQL*) {
         // A field and its definition are matched by field number. Changing the type after Open
         // leaves the fetched columns alone and reaches just what the generator reads: file
         // columns get NULL where a LOB gets EMPTY_CLOB() or EMPTY_BLOB(), and they still appear
         // in the returning clause.
         auto* defs = static_cast<TOCIDataSet*>(D)->OCIFieldDefs();
         defs->FindByFieldNo(D->FieldByName("CF")->FieldNo())->SetDataType(otCFile);
         defs->FindByFieldNo(D->FieldByName("BF")->FieldNo())->SetDataType(otBFile);
     },
     true, [](TDataSet* D) { D->FieldByName("ID")->SetAsInteger(1); }, skInsert, 8,
     {"insert into BIN", "(\"ID\", \"C\", \"B\", \"CF\", \"BF\")",
      "values (:\"NEW_ID\", EMPTY_CLOB(), EMPTY_BLOB(), NULL, NULL)",
      "returning \"C\", \"B\", \"CF\", \"BF\" into :\"NEW_C\", :\"NEW_B\", :\"NEW_CF\", "
      ":\"NEW_BF\""}},
    {"LongNames", "select * from WIDE", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "ID"); }, false,
     [](TDataSet* D) {
         // Shortened: 4 bytes of prefix, 23 letters and the 3 bytes of "_$1" make 30. The column
         // itself keeps its full name on the left of the equals sign.
         D->FieldByName("ABCDEFGHIJKLMNOPQRSTUVWXYZ1")->SetAsInteger(1);
         D->FieldByName("ABCDEFGHIJKLMNOPQRSTUVWXYZ")->SetAsInteger(2);
     },
     skUpdate, 0,
     {"update WIDE",
      "set \"ABCDEFGHIJKLMNOPQRSTUVWXYZ1\" = :\"NEW_ABCDEFGHIJKLMNOPQRSTUVW_$1\", "
      "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" = :\"NEW_ABCDEFGHIJKLMNOPQRSTUVWXYZ\"",
      "where \"ID\" = :\"OLD_ID\""}},
    {"DoubleByteName", "select * from KANJI", [](TDataSet* D, TTestUpdateSQL*) { Key(D, "ID"); },
     false, [](TDataSet* D) { D->FieldByName("新規顧客の担当営業所コード番号")->SetAsInteger(6); },
     skUpdate, 0,
     {"update KANJI",
      "set \"新規顧客の担当営業所コード番号\" = :\"NEW_新規顧客の担当営業所コ_$1\"",
      "where \"ID\" = :\"OLD_ID\""}},
};

class OciUpdateSQLText : public OciUpdateSQL, public testing::WithParamInterface<TextCase>
{
};

// The posted row reaches the hook of OpenQuery, which reads the text of the case's kind. Post
// itself succeeds whatever the generator did, so the three checks at the end carry the whole
// result.
TEST_P(OciUpdateSQLText, GeneratesLines)
{
    const TextCase& c = GetParam();
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery(c.Select, generator);
    // The setup needs an open query, since it looks up fields and definitions, and it must come
    // before the edit so that key flags and modes are in place when the text is written.
    if (c.Setup)
        c.Setup(query, generator);
    if (c.Insert)
        query->Append();
    else
        query->Edit();
    c.Change(query);
    // Set before Post, because the hook reads both members during it.
    Kind = c.Kind;
    Options = c.Options;
    query->Post();
    EXPECT_EQ(Applied, 1);
    EXPECT_EQ(Error, "");
    EXPECT_EQ(Text, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OciUpdateSQLText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& I) { return I.param.Name; });

// Neither a ROWID is selected nor a field marked as key, so the where part has nothing to name the
// row by. The generator raises an error and gives no lines.
TEST_F(OciUpdateSQL, NoKeyFieldsRaiseOAE129)
{
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    query->Post();
    EXPECT_TRUE(Text.empty());
    EXPECT_EQ(Error, generator->Name() + ": " + OciMsg(oaeQUniqueKeyUpdate));
}

TEST_F(OciUpdateSQL, GenerateHandlerLeavingNoTextRaisesOAE170)
{
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    std::vector<TOCISQLKind> asked;
    // Default = false tells the generator not to write the text itself. As the handler supplies
    // none either, the kind has no statement and the error follows. The parameter Kind hides the
    // fixture's member of that name inside the lambda.
    generator->SetOnSQLGenerate([&](TObject*, TOCISQLKind Kind, bool& Default) {
        asked.push_back(Kind);
        Default = false;
    });
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    Kind = skDelete;
    query->Post();
    EXPECT_EQ(asked, std::vector<TOCISQLKind>{skDelete});
    EXPECT_EQ(Error, generator->Name() + ": OAE170/UPS - Can not generate Delete command for data set");
}

// Oracle's limit is 30 bytes: a double-byte character that does not fit is left out whole.
TEST(OciUpdateSQLNames, ShortenedToThirtyBytesAtCharacterBoundaries)
{
    // The suffix is paid for out of the field's part. Index 4 takes 3 bytes and leaves 23 letters,
    // index 10 takes 4 and leaves 22. With double-byte text, 4 + 22 + 3 is 29 and one more
    // character would make 31, so the name stays a byte short. A leading single-byte letter shifts
    // this to 5 + 22 + 3 = 30.
    struct Case
    {
        const char* Prefix;
        std::string Field;
        // Has an effect only when the name is too long: 26 letters with index 12 give exactly 30
        // bytes and come back without a suffix.
        int Index;
        std::string Expected;
    } cases[] = {
        {"NEW_", "ENAME", 3, "NEW_ENAME"},
        {"OLD_", std::string(26, 'A'), 12, "OLD_" + std::string(26, 'A')},
        {"NEW_", std::string(27, 'A'), 4, "NEW_" + std::string(23, 'A') + "_$4"},
        {"NEW_", std::string(27, 'A'), 10, "NEW_" + std::string(22, 'A') + "_$10"},
        {"NEW_", "新規顧客の担当営業所コード番号", 1, "NEW_新規顧客の担当営業所コ_$1"},
        {"NEW_", "A新規顧客の担当営業所コード番号", 1, "NEW_A新規顧客の担当営業所コ_$1"},
    };
    for (const Case& c : cases) {
        const std::string name = TOCIUpdateSQL::ParamName(c.Prefix, c.Field, c.Index);
        EXPECT_EQ(name, c.Expected) << c.Field;
        EXPECT_LE(name.size(), 30u) << c.Field;
    }
}

TEST_F(OciUpdateSQL, QueryFallsBackToItsOwnGenerator)
{
    auto* query = new TOCIQuery(Owner.get());
    query->SetDatabaseName(DatabaseName);
    // UpdateObject gives just what was assigned and so is null here, while GetUpdateObject falls
    // back to the query's own generator.
    EXPECT_EQ(query->UpdateObject(), nullptr);
    TOCIUpdateObject* own = query->GetUpdateObject();
    ASSERT_NE(dynamic_cast<TOCIUpdateSQL*>(own), nullptr);
    EXPECT_EQ(own->Owner(), nullptr);
    EXPECT_EQ(own->DataSet(), query);
    EXPECT_EQ(query->UpdateMode(), upWhereKeyOnly);
    query->SetUpdateMode(upWhereChanged);
    EXPECT_EQ(own->UpdateMode(), upWhereChanged);

    auto* other = new TOCIUpdateSQL(Owner.get());
    query->SetUpdateObject(other);
    EXPECT_EQ(query->GetUpdateObject(), other);
    // The query keeps no mode of its own but passes the call to the generator in use. A newly
    // assigned one therefore shows its own default, and the mode set earlier stays with the
    // query's generator.
    EXPECT_EQ(query->UpdateMode(), upWhereKeyOnly);
    query->SetUpdateMode(upWhereAll);
    EXPECT_EQ(other->UpdateMode(), upWhereAll);
    EXPECT_EQ(own->UpdateMode(), upWhereChanged);
    // The query must notice that its assigned generator is destroyed and drop the pointer; the
    // next call then finds its own generator again and not a dangling one.
    delete other;
    EXPECT_EQ(query->GetUpdateObject(), own);
}

// --- Roads through the stand-in

TEST_F(OciUpdateSQL, PostUpdatesTheChangedColumnByKey)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    // Drops the statements of the setup and of the opening select, so that the next call shows
    // just what Post prepared.
    Prepared();
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    const Lines prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].rfind("update EMP", 0), 0u) << prepared[0];
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), "SCOTT");
    // The other row keeps its name, which shows that the where part was really applied.
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7499"), "ALLEN");
}

TEST_F(OciUpdateSQL, NothingChangedSendsNothing)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    Prepared();
    query->Edit();
    // The field is assigned, but with the value it already has. What counts is the comparison of
    // old and new values, so Post ends without a statement.
    query->FieldByName("ENAME")->SetAsString("SMITH");
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    EXPECT_TRUE(Prepared().empty());
}

TEST_F(OciUpdateSQL, RowDeletedElsewhereRaisesOAE171)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    // Removed behind the query's back: the record is still shown and can be edited, but the UPDATE
    // finds no row for its key, and this is reported as a deleted record.
    Exec("DELETE FROM EMP WHERE EMPNO = 7369");
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    EXPECT_EQ(Raised([&] { query->Post(); }), generator->Name() + ": " + OciMsg(oaeUpsRecordDeleted));
    // The failed post leaves the record in edit, so the entered values are still there and the
    // user can cancel or try again.
    EXPECT_EQ(query->State(), dsEdit);
}

TEST_F(OciUpdateSQL, LockOfARowChangedElsewhereRaisesOAE172)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    // The lock mode stays at its default, the optimistic one. The lock statement then reads the
    // row again at Edit and compares it with the values shown: 'OTHER' against 'SMITH' raises the
    // error.
    generator->SetLockPoint(lpImmediate);
    Exec("UPDATE EMP SET ENAME = 'OTHER' WHERE EMPNO = 7369");
    EXPECT_EQ(Raised([&] { query->Edit(); }), generator->Name() + ": " + OciMsg(oaeUpsRecordChanged));
    EXPECT_EQ(query->State(), dsBrowse);
}

TEST_F(OciUpdateSQL, UnchangedRowLocksQuietly)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    generator->SetLockPoint(lpImmediate);
    Prepared();
    query->Edit();
    const Lines prepared = Prepared();
    // Edit sends one statement, which reads the columns to be compared. As they still match the
    // record, the edit goes on and Post can write the new salary.
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].rfind("select \"EMPNO\", \"ENAME\", \"JOB\", \"SAL\" from EMP", 0), 0u)
        << prepared[0];
    query->FieldByName("SAL")->SetAsFloat(1);
    query->Post();
    EXPECT_EQ(Text1("SELECT TO_CHAR(SAL) FROM EMP WHERE EMPNO = 7369"), "1");
}

// A pessimistic lock at edit starts a transaction; a lock that fails ends it again, before
// the error leaves Edit, and another session finds the row free.
TEST_F(OciUpdateSQL, FailedPessimisticLockLeavesNoTransaction)
{
    const struct
    {
        const char* Elsewhere;
        const char* Fault;
        TOciMsgCode Expected;
    } cases[] = {
        {"DELETE FROM EMP WHERE EMPNO = 7369", nullptr, oaeUpsRecordDeleted},
        {"UPDATE EMP SET ENAME = 'OTHER' WHERE EMPNO = 7369", nullptr, oaeUpsRecordChanged},
        // Another session's lock, as a server reports it (ORA-00054 resource busy).
        {nullptr, "fault OCIStmtExecute -1 54 0 -1", oaeUpsRecordLocked},
    };
    Real = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Elsewhere ? c.Elsewhere : c.Fault);
        // The row is built anew for each case, since the case before may have deleted or renamed
        // it.
        Exec("DELETE FROM EMP");
        Exec("INSERT INTO EMP VALUES (7369, 'SMITH', NULL, 800)");
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenPessimistic(generator);
        if (c.Elsewhere)
            Exec(c.Elsewhere);
        // Without this the check after the failed Edit would prove nothing: a transaction found
        // there might have been open all along.
        ASSERT_FALSE(Database->InTransaction());
        // The fault is set after the query was opened and right before Edit, so that the lock
        // statement is the one that meets it.
        if (c.Fault)
            Standin(c.Fault);
        const std::string error = Raised([&] { query->Edit(); });
        if (c.Fault) {
            // The fault has to be gone before the checks below execute statements of their own.
            // The log is switched on again, as later steps read it.
            Standin("reset");
            Standin("log on");
        }
        EXPECT_EQ(error, generator->Name() + ": " + OciMsg(c.Expected));
        EXPECT_EQ(query->State(), dsBrowse);
        EXPECT_FALSE(Database->InTransaction());
        // A 0 means that the other session could lock the rows, so the failed edit holds none of
        // them. The ROLLBACK then gives these locks back before the next case empties the table.
        EXPECT_EQ(InOther("select * from EMP for update nowait"), 0);
        EXPECT_EQ(InOther("ROLLBACK"), 0);
        delete query;
    }
}

// A delete the server refuses under a pessimistic lock ends the lock's transaction as a failed
// lock does: the row stays, unlocked, and no transaction is left open.
TEST_F(OciUpdateSQL, RefusedDeleteLeavesNoLockAndNoTransaction)
{
    Real = true;
    Exec("CREATE TABLE PARENT (ID NUMBER(4) PRIMARY KEY)");
    Exec("CREATE TABLE CHILD (PID NUMBER(4) REFERENCES PARENT (ID))");
    Exec("INSERT INTO PARENT VALUES (1)");
    Exec("INSERT INTO CHILD VALUES (1)");
    // Both cases get their lock and then fail in the delete itself: once because CHILD refers to
    // the row, once because the statement can't run. In the second, UserText replaces the
    // generated delete.
    const struct
    {
        const char* Table;
        const char* Key;
        const char* UserText;
        const char* Error;
    } cases[] = {
        // The server's constraint: a child row.
        {"PARENT", "ID", nullptr, "ORA-02292"},
        // The application's text names a table the server does not know.
        {"EMP", "EMPNO", "delete from NO_SUCH_TABLE where EMPNO = :OLD_EMPNO", "ORA-00942"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        const std::string select = std::string("select * from ") + c.Table;
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenQuery(select, generator);
        Key(query, c.Key);
        generator->SetLockMode(lmPessimistic);
        generator->SetLockPoint(lpImmediate);
        if (c.UserText) {
            TStringList text;
            text.Add(c.UserText);
            generator->SetSQL(skDelete, &text);
        }
        const int rows = Scalar("SELECT COUNT(*) FROM " + std::string(c.Table));
        const std::string error = Raised([&] { query->Delete(); });
        // The server's own message has to come through, so the test looks for its ORA code
        // anywhere in the text.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        EXPECT_EQ(query->State(), dsBrowse);
        EXPECT_FALSE(Database->InTransaction());
        EXPECT_EQ(InOther(select + " for update nowait"), 0);
        EXPECT_EQ(InOther("ROLLBACK"), 0);
        // The count matches the one taken before the delete, which shows that the row is still on
        // the server.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + std::string(c.Table)), rows);
        delete query;
    }
}

// An emptied text of the application's is generated again while its kind is in AutoBuildKinds,
// else it raises OAE170: a row is never taken as written without its statement.
TEST_F(OciUpdateSQL, EmptiedUserTextIsGeneratedOrRefused)
{
    Real = true;
    // Each kind is tried in both ways. The emptied text counts as none: with the kind in
    // AutoBuildKinds the generator writes its own, otherwise the step that needs the statement
    // raises the error and nothing reaches the table.
    for (const TOCISQLKind kind : {skDelete, skInsert, skLock}) {
        for (const bool autoBuild : {true, false}) {
            SCOPED_TRACE(testing::Message() << SQLKindName(kind) << (autoBuild ? " generated" : ""));
            Exec("DELETE FROM EMP");
            Exec("INSERT INTO EMP VALUES (7369, 'SMITH', NULL, 800)");
            TTestUpdateSQL* generator = nullptr;
            TOCIQuery* query = OpenPessimistic(generator);
            TStringList text;
            text.Add("select * from EMP");
            generator->SetSQL(kind, &text);
            // Assigning a text and then clearing the list gives the state under test: the
            // application has touched this kind, but no line is left to run.
            generator->GetSQL(kind)->Clear();
            if (!autoBuild)
                generator->SetAutoBuildKinds(kAllSQLKinds & ~(1u << kind));
            const std::string error = Raised([&] {
                if (kind == skDelete) {
                    query->Delete();
                } else if (kind == skInsert) {
                    query->Append();
                    query->FieldByName("EMPNO")->SetAsInteger(7900);
                    query->Post();
                } else {
                    query->Edit();
                }
            });
            EXPECT_EQ(error, autoBuild ? ""
                                       : generator->Name() + ": OAE170/UPS - Can not generate " +
                                             SQLKindName(kind) + " command for data set");
            if (kind == skDelete)
                EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EMP WHERE EMPNO = 7369"), autoBuild ? 0 : 1);
            if (kind == skInsert)
                EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EMP WHERE EMPNO = 7900"), autoBuild ? 1 : 0);
            if (kind == skLock)
                EXPECT_EQ(InOther("select * from EMP for update nowait"), autoBuild ? 54 : 0);
            EXPECT_EQ(InOther("ROLLBACK"), 0);
            // A refused post leaves the new record in insert state, and the generated lock leaves
            // one in edit with its transaction open. Cancel ends both, which the next check relies
            // on.
            if (query->State() != dsBrowse)
                query->Cancel();
            EXPECT_FALSE(Database->InTransaction());
            delete query;
        }
    }
}

// Inside a transaction the caller opened, a failed lock undoes only its own level: the
// caller's work stays, in a transaction that stays open.
TEST_F(OciUpdateSQL, FailedLockInsideAnOpenTransactionRollsBackToItsSavepoint)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenPessimistic(generator);
    TOCITransactionManager* tm = Database->CurrentTransactionManager();
    // The caller's transaction comes first, so the lock of Edit becomes an inner level. Its
    // failure may go back to the savepoint of that level and no further.
    tm->StartTransaction();
    TOCIStatement insert(Database->Environment());
    insert.Prepare("INSERT INTO NOTE VALUES ('kept', 1)");
    insert.Execute(Database->Service(), 1, 0, false, false);
    // The savepoint of the lock's level runs; the lock's statement meets another session's lock.
    Standin("fault OCIStmtExecute -1 54 1 1");
    const std::string error = Raised([&] { query->Edit(); });
    Standin("reset");
    Standin("log on");
    EXPECT_EQ(error, generator->Name() + ": " + OciMsg(oaeUpsRecordLocked));
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_TRUE(tm->InTransaction());
    // Read on the same session, which sees the uncommitted row: the insert from before the
    // savepoint was not undone.
    EXPECT_EQ(Text1("SELECT A FROM NOTE"), "kept");
    // The caller can still roll back as a whole. The count of 0 afterwards shows that the failed
    // lock had not committed the insert on the way.
    tm->Rollback();
    EXPECT_FALSE(tm->InTransaction());
    EXPECT_EQ(Text1("SELECT TO_CHAR(COUNT(*)) FROM NOTE"), "0");
    delete query;
}

// The lock's transaction lasts from Edit to Post (committed) or Cancel (rolled back); no
// lock is left either way.
TEST_F(OciUpdateSQL, PessimisticLockHoldsATransactionUntilPostOrCancel)
{
    Real = true;
    // Cancel comes first and must leave SAL at 800; Post then writes 1.
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "Post" : "Cancel");
        Exec("UPDATE EMP SET SAL = 800 WHERE EMPNO = 7369");
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenPessimistic(generator);
        Prepared();
        query->Edit();
        EXPECT_TRUE(Database->InTransaction());
        const Lines prepared = Prepared();
        ASSERT_EQ(prepared.size(), 1u);
        EXPECT_NE(prepared[0].find("for update nowait"), std::string::npos) << prepared[0];
        // The other session is refused while the record is in edit, so the lock is a real one on
        // the server and not just a state of the data set.
        EXPECT_EQ(InOther("select * from EMP where EMPNO = 7369 for update nowait"), 54);
        query->FieldByName("SAL")->SetAsFloat(1);
        if (post)
            query->Post();
        else
            query->Cancel();
        EXPECT_FALSE(Database->InTransaction());
        // The log was emptied by the Prepared() call after Edit, so the commit or rollback found
        // here belongs to the way the edit ended.
        const std::string calls = TransactionCalls(Standin("log"));
        EXPECT_NE(calls.find(post ? "OCITransCommit" : "OCITransRollback"), std::string::npos)
            << calls;
        EXPECT_EQ(InOther("select * from EMP where EMPNO = 7369 for update nowait"), 0);
        EXPECT_EQ(InOther("ROLLBACK"), 0);
        EXPECT_EQ(Text1("SELECT TO_CHAR(SAL) FROM EMP WHERE EMPNO = 7369"), post ? "1" : "800");
        delete query;
    }
}

// The lock of a new record is the new record's: Post commits its transaction, Cancel rolls it
// back, and the row it stood on takes its own lock at its next edit.
TEST_F(OciUpdateSQL, PessimisticInsertEndsItsTransaction)
{
    Real = true;
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "Post" : "Cancel");
        Exec("DELETE FROM EMP WHERE EMPNO = 7900");
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenPessimistic(generator);
        // The insert starts while the query stands on the record 7369. That record must not be
        // taken as locked by it, which the edit at the end of the loop checks.
        query->Insert();
        query->FieldByName("EMPNO")->SetAsInteger(7900);
        query->FieldByName("ENAME")->SetAsString("JAMES");
        if (post)
            query->Post();
        else
            query->Cancel();
        EXPECT_FALSE(Database->InTransaction());
        EXPECT_EQ(InOther("select * from EMP for update nowait"), 0);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EMP WHERE EMPNO = 7900"), post ? 1 : 0);
        // The other session has just locked the table's rows. It must let them go, or the edit
        // that follows would fail with a lock error of its own.
        EXPECT_EQ(InOther("ROLLBACK"), 0);
        // The record the insert started from locks at its edit.
        query->First();
        query->Edit();
        // The refusal shows that this Edit sent a lock of its own and did not rely on one left
        // over from the insert.
        EXPECT_EQ(InOther("select * from EMP where EMPNO = 7369 for update nowait"), 54);
        query->Cancel();
        EXPECT_FALSE(Database->InTransaction());
        delete query;
    }
}

// Another user's lock: OAE173 at Edit, no transaction left; once that user rolls back the
// same edit locks and its UPDATE is committed at Post.
TEST_F(OciUpdateSQL, RowLockedByAnotherSessionRaisesOAE173UntilReleased)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenPessimistic(generator);
    ASSERT_EQ(InOther("select * from EMP where EMPNO = 7369 for update"), 0);
    // The lock statement says nowait, so Edit comes back with the error at once instead of waiting
    // for the other session.
    EXPECT_EQ(Raised([&] { query->Edit(); }), generator->Name() + ": " + OciMsg(oaeUpsRecordLocked));
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_FALSE(Database->InTransaction());
    ASSERT_EQ(InOther("ROLLBACK"), 0);
    query->Edit();
    EXPECT_TRUE(Database->InTransaction());
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    Standin("clearlog");
    query->Post();
    const std::string calls = TransactionCalls(Standin("log"));
    const size_t update = calls.find("OCIStmtPrepare update EMP");
    EXPECT_NE(update, std::string::npos) << calls;
    // The search starts at the place of the UPDATE, so a commit logged before it does not count:
    // the order is the update first, then the commit.
    EXPECT_NE(calls.find("OCITransCommit", update), std::string::npos) << calls;
    EXPECT_FALSE(Database->InTransaction());
    // Committed: the other session sees it and may lock the row.
    EXPECT_EQ(InOther("select * from EMP where EMPNO = 7369 and ENAME = 'SCOTT' for update nowait"), 0);
    EXPECT_EQ(InOther("ROLLBACK"), 0);
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), "SCOTT");
}

// A server that answers a delete of a row already gone with no data (code 100): the row is
// gone as the delete wanted.
TEST_F(OciUpdateSQL, DeleteAnsweredWithNoDataSucceedsQuietly)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    // The row is gone before the delete runs, and the fault then gives the answer such a server
    // would send.
    Exec("DELETE FROM EMP WHERE EMPNO = 7369");
    Standin("clearlog");
    Standin("fault OCIStmtExecute -1 100");
    EXPECT_EQ(Raised([&] { query->Delete(); }), "");
    // The log is read before the reset. Its text proves that a delete was really sent and that the
    // quiet end does not come from skipping it.
    const std::string calls = Standin("log");
    Standin("reset");
    Standin("log on");
    EXPECT_NE(calls.find("delete from EMP"), std::string::npos) << calls;
    EXPECT_EQ(query->State(), dsBrowse);
    // The deleted record has left the data set as well, and the next row has become the current
    // one.
    EXPECT_EQ(query->FieldByName("EMPNO")->AsInteger(), 7499);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EMP"), 1);
}

// An insert brings its ROWID back; the new record is then updated through it.
TEST_F(OciUpdateSQL, InsertedRowIsUpdatedThroughItsReturnedRowid)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    // ROWID is among the selected columns, so the generator can name a row by it and no field is
    // marked as key.
    TOCIQuery* query = OpenQuery("select e.rowid, e.* from EMP e", generator);
    Prepared();
    query->Append();
    query->FieldByName("EMPNO")->SetAsInteger(7900);
    query->FieldByName("ENAME")->SetAsString("JAMES");
    query->Post();
    Lines prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_NE(prepared[0].find("returning"), std::string::npos) << prepared[0];
    // Post prepared a single statement, the insert, so this value can have come from its returning
    // clause alone and not from a second select.
    const std::string rowid = query->FieldByName("ROWID")->AsString();
    EXPECT_FALSE(rowid.empty());
    EXPECT_EQ(query->FieldByName("EMPNO")->AsInteger(), 7900);
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("JAMES2");
    query->Post();
    prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_NE(prepared[0].find("where \"ROWID\" = :\"OLD_ROWID\""), std::string::npos)
        << prepared[0];
    EXPECT_EQ(Text1("SELECT ROWID FROM EMP WHERE EMPNO = 7900"), rowid);
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7900"), "JAMES2")
        << Text1("SELECT ROWID FROM EMP WHERE EMPNO = 7369") << " "
        << Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7369") << " " << prepared[0];
}

// A new row with a BLOB gets an empty LOB and its locator back; under a pessimistic lock a
// write through the field's stream reaches the row.
TEST_F(OciUpdateSQL, InsertedBlobIsWrittenThroughItsLocator)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select ID, B from BIN", generator);
    Key(query, "ID");
    Prepared();
    query->Append();
    query->FieldByName("ID")->SetAsInteger(5);
    query->Post();
    const Lines prepared = Prepared();
    ASSERT_FALSE(prepared.empty());
    EXPECT_NE(prepared[0].find("EMPTY_BLOB()"), std::string::npos) << prepared[0];
    EXPECT_EQ(BlobOf(5), "");
    // Set after the insert, so that Edit now locks the row. Oracle lets a LOB be written through
    // its locator only while the row is locked by the writing transaction.
    generator->SetLockMode(lmPessimistic);
    generator->SetLockPoint(lpImmediate);
    query->Edit();
    {
        // The inner block destroys the stream before Post, so the writing is over when the lock's
        // transaction is committed.
        std::unique_ptr<TStream> stream(query->CreateBlobStream(query->FieldByName("B"), bmWrite));
        const char bytes[] = "\x01\x02\x03";
        EXPECT_EQ(stream->Write(bytes, 3), 3);
    }
    query->Post();
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(BlobOf(5), std::string("\x01\x02\x03"));
}

// The refresh block reads the one row back; with no row the record counts as deleted.
TEST_F(OciUpdateSQL, RefreshBlockReadsTheRowBack)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    Exec("UPDATE EMP SET ENAME = 'OTHER' WHERE EMPNO = 7369");
    Prepared();
    query->RefreshRecord();
    const Lines prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].rfind("begin", 0), 0u) << prepared[0];
    // The new value came through the block: the change was made after the query was opened, and
    // Edit and Post were not used.
    EXPECT_EQ(query->FieldByName("ENAME")->AsString(), "OTHER");
    Exec("DELETE FROM EMP WHERE EMPNO = 7369");
    EXPECT_EQ(Raised([&] { query->RefreshRecord(); }),
              generator->Name() + ": " + OciMsg(oaeUpsRecordDeleted));
}

// A key that two rows share: the block's exact fetch fails with the server's error and the
// record keeps what it showed.
TEST_F(OciUpdateSQL, RefreshBlockMeetingTwoRowsFailsWithTheServersError)
{
    Real = true;
    // Both rows get the same ENAME, which is then marked as the key, so the block's where part
    // finds two rows for a "select into" that takes exactly one.
    Exec("UPDATE EMP SET ENAME = 'TWIN'");
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP order by EMPNO", generator);
    Key(query, "ENAME");
    // Without a difference between server and record, a refresh that wrongly took one of the two
    // rows would go unnoticed.
    Exec("UPDATE EMP SET JOB = 'OTHER'");
    const std::string job = query->FieldByName("JOB")->AsString();
    EXPECT_NE(Raised([&] { query->RefreshRecord(); }).find("ORA-01422"), std::string::npos);
    EXPECT_EQ(query->FieldByName("JOB")->AsString(), job);
    EXPECT_EQ(query->State(), dsBrowse);
}

TEST_F(OciUpdateSQL, OnApplyVetoSendsNothing)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    std::vector<TOCISQLKind> asked;
    // The handler is asked before anything is prepared. With Default = false the generator takes
    // the row as dealt with: Post succeeds, no statement is sent and the table keeps 'SMITH'.
    generator->SetOnApply([&](TObject*, TOCISQLKind Kind, bool& Default) {
        asked.push_back(Kind);
        Default = false;
    });
    Prepared();
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    EXPECT_EQ(asked, std::vector<TOCISQLKind>{skUpdate});
    EXPECT_TRUE(Prepared().empty());
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), "SMITH");
}

// The shortened name of a double-byte column finds its field again from its "_$" suffix; the
// statement sent names it in whole characters.
TEST_F(OciUpdateSQL, ShortenedParameterReachesItsColumn)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from KANJI", generator);
    Key(query, "ID");
    Prepared();
    query->Edit();
    query->FieldByName("新規顧客の担当営業所コード番号")->SetAsInteger(42);
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    const Lines prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    // The cut name alone no longer matches a column. The number after "_$" gives the field's
    // index, here 1 for the second column, and so the value 42 finds its way.
    EXPECT_NE(prepared[0].find(":\"NEW_新規顧客の担当営業所コ_$1\""), std::string::npos)
        << prepared[0];
    EXPECT_EQ(Text1("SELECT TO_CHAR(\"新規顧客の担当営業所コード番号\") FROM KANJI"), "42");
}

TEST_F(OciUpdateSQL, UserTextOfAnotherTypeForRefreshRaisesOAE174)
{
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    TStringList text;
    // A statement that is neither a query nor a block can't bring the row back, so it is refused
    // as a refresh text.
    text.Add("create table R174 (A NUMBER)");
    generator->SetSQL(skRefresh, &text);
    EXPECT_TRUE(generator->UserAssigned(skRefresh));
    // With Run the hook calls Apply for the refresh kind. The edit of ENAME just serves to get a
    // row applied.
    Run = true;
    Kind = skRefresh;
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    query->Post();
    EXPECT_EQ(Error, generator->Name() + ": " + OciMsg(oaeUpsBadRefreshSQL));
}

TEST_F(OciUpdateSQL, ResettingSettersDropGeneratedTexts)
{
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    Kind = skDelete;
    // This first post makes the generator write and keep its delete text, which the change of the
    // table name then has to drop.
    query->Post();
    ASSERT_FALSE(Text.empty());
    TStringList user;
    user.Add("delete from EMP where EMPNO = :OLD_EMPNO");
    generator->SetSQL(skUpdate, &user);
    // The generated delete text goes with the table name; the user's update text stays.
    generator->SetTableName("EMP2");
    generator->SetOnSQLGenerate([](TObject*, TOCISQLKind, bool& Default) { Default = false; });
    // The handler above forbids generating, so a line found here can only be the one the
    // application assigned; had SetTableName dropped it, the list would be empty.
    EXPECT_EQ(generator->SQLUpdate()->Count(), 1);
    generator->SetOnSQLGenerate(nullptr);
    Text.clear();
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("JONES");
    query->Post();
    // The text names EMP2, so it was written anew after the change and the one kept from the first
    // post was not used again.
    EXPECT_EQ(Text, (Lines{"delete from EMP2", "where \"EMPNO\" = :\"OLD_EMPNO\""}));
}

// A field name holding "_$" itself: the suffix is the last one.
TEST_F(OciUpdateSQL, ShortenedNameWithDollarInsideReachesItsColumn)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from DOLLAR", generator);
    Key(query, "ID");
    Prepared();
    query->Edit();
    query->FieldByName("ZZ_$9ABCDEFGHIJKLMNOPQRSTUVWX")->SetAsInteger(42);
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    const Lines prepared = Prepared();
    ASSERT_EQ(prepared.size(), 1u);
    // Cut to 4 + 23 + 3 = 30 bytes. Reading from the first "_$" would give "9ABC..." in place of
    // an index; the last one gives 1, the column that gets the 42.
    EXPECT_NE(prepared[0].find(":\"NEW_ZZ_$9ABCDEFGHIJKLMNOPQR_$1\""), std::string::npos)
        << prepared[0];
    EXPECT_EQ(Text1("SELECT TO_CHAR(\"ZZ_$9ABCDEFGHIJKLMNOPQRSTUVWX\") FROM DOLLAR"), "42");
}

// The application's own text: names without a prefix take new values, OCISYS_SAVE the
// saving option.
TEST_F(OciUpdateSQL, UserTextGetsValuesAndTheSaveFlag)
{
    // The flag is written into SAL, where it can be read back: 0 without the saving option, 1 with
    // it. The name is spelt in small letters in the text, so its case does not matter.
    for (const uint8_t options : {uint8_t(0), kUpdSave}) {
        SCOPED_TRACE(int(options));
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenQuery("select * from EMP", generator);
        TStringList text;
        text.Add("update EMP set ENAME = :ENAME, SAL = :ocisys_save");
        text.Add("where EMPNO = :OLD_EMPNO");
        generator->SetSQL(skUpdate, &text);
        Run = true;
        Options = options;
        // Error belongs to the fixture and would carry a message from the first round into the
        // second.
        Error.clear();
        query->Edit();
        query->FieldByName("ENAME")->SetAsString(options ? "SAVED" : "NOTSAVED");
        query->Post();
        EXPECT_EQ(Error, "");
        EXPECT_EQ(Text1("SELECT ENAME || '/' || TO_CHAR(SAL) FROM EMP WHERE EMPNO = 7369"),
                  options ? "SAVED/1" : "NOTSAVED/0");
        delete query;
    }
}

TEST_F(OciUpdateSQL, InsertSendsTheSetColumns)
{
    Real = true;
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Kind = skInsert;
    Options = kUpdNewRow;
    query->Append();
    query->FieldByName("EMPNO")->SetAsInteger(7900);
    query->FieldByName("ENAME")->SetAsString("JAMES");
    EXPECT_EQ(Raised([&] { query->Post(); }), "");
    EXPECT_EQ(Text1("SELECT ENAME || '/' || NVL(JOB, '-') FROM EMP WHERE EMPNO = 7900"), "JAMES/-");
}

// Which kinds are wanted, by the lock settings and the options of the call.
TEST_F(OciUpdateSQL, NeedSQLFollowsTheLockSettings)
{
    // A lock is wanted in one of two places. With lpImmediate it is wanted at edit time, in either
    // lock mode. With lpDeferred it is wanted later, and then for the pessimistic mode alone. With
    // lmNone neither a lock nor an unlock is wanted, while update and refresh do not depend on
    // these settings.
    const struct
    {
        TOCILockMode Mode;
        TOCILockPoint Point;
        TOCISQLKind Kind;
        uint8_t Options;
        bool Needed;
    } cases[] = {
        {lmOptimistic, lpDeferred, skLock, kUpdAtEdit, false},
        {lmOptimistic, lpImmediate, skLock, kUpdAtEdit, true},
        {lmOptimistic, lpDeferred, skLock, 0, false},
        {lmPessimistic, lpDeferred, skLock, 0, true},
        {lmPessimistic, lpImmediate, skLock, 0, false},
        {lmNone, lpImmediate, skLock, kUpdAtEdit, false},
        {lmOptimistic, lpDeferred, skUnlock, 0, true},
        {lmNone, lpDeferred, skUnlock, 0, false},
        {lmNone, lpDeferred, skUpdate, 0, true},
        {lmNone, lpDeferred, skRefresh, 0, true},
    };
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Point << " " << int(c.Kind) << " "
                                        << int(c.Options));
        generator->SetLockMode(c.Mode);
        generator->SetLockPoint(c.Point);
        generator->SetOptions(c.Options);
        EXPECT_EQ(generator->NeedSQL(c.Kind), c.Needed);
    }
    // Kinds left out of AutoBuildKinds are wanted only with a text of the application's.
    generator->SetAutoBuildKinds(kAllSQLKinds & ~(1u << skDelete));
    // The same question has two answers: false while the kind is neither built nor assigned, true
    // as soon as the application gives a text.
    EXPECT_FALSE(generator->NeedSQL(skDelete));
    TStringList text;
    text.Add("delete from EMP where EMPNO = :OLD_EMPNO");
    generator->SetSQL(skDelete, &text);
    EXPECT_TRUE(generator->NeedSQL(skDelete));
    // Cached updates are the data set's setting, also while its cursor is closed.
    generator->SetLockMode(lmOptimistic);
    // Closing first shows that the answer is taken from the data set's own setting, as there is no
    // open cursor to ask. With cached updates no unlock is wanted, and turning them off brings it
    // back.
    query->Close();
    query->SetCachedUpdates(true);
    EXPECT_FALSE(generator->NeedSQL(skUnlock));
    query->SetCachedUpdates(false);
    EXPECT_TRUE(generator->NeedSQL(skUnlock));
}

// The private query takes the data set's parameters with their values, one row at a time.
TEST_F(OciUpdateSQL, PrivateQueryCarriesTheDataSetParameters)
{
    TTestUpdateSQL* generator = nullptr;
    // Built by hand and not by OpenQuery, since the parameter must have its value before the query
    // is opened.
    auto* query = new TOCIQuery(Owner.get());
    query->SetName("ParamQuery");
    query->SetDatabaseName(DatabaseName);
    query->SQL()->Add("select * from EMP where EMPNO > :MINNO");
    query->ParamByName("MINNO")->SetValue(Variant(7000));
    query->FetchParams()->SetFetchAll(true);
    generator = new TTestUpdateSQL(Owner.get());
    generator->SetName("ParamUpdateSQL");
    query->SetUpdateObject(generator);
    query->Open();
    TStringList text;
    // Three sources meet in one text: ENAME takes the record's new value, OLD_EMPNO its old one,
    // and MINNO is no field, so its value has to come from the parameter of the data set.
    text.Add("update EMP set ENAME = :ENAME where EMPNO = :OLD_EMPNO and EMPNO > :MINNO");
    generator->SetSQL(skUpdate, &text);
    TOCIQuery* run = generator->GetQuery(skUpdate);
    EXPECT_EQ(run->Owner(), generator);
    // A rowset of one keeps the statement to the single record being applied.
    EXPECT_EQ(run->FetchParams()->RowsetSize(), 1);
    EXPECT_TRUE(run->FetchParams()->FetchAll());
    ASSERT_NE(run->FindParam("MINNO"), nullptr);
    EXPECT_EQ(run->FindParam("MINNO")->Value().AsInteger(), 7000);
    query->Cursor()->SetOnApplyRow([&](TObject*, TOCIUpdateAction& Action) {
        try {
            generator->Apply(skUpdate, 0);
        } catch (const Exception& E) {
            Error = E.Message();
        }
        Action = uaApplied;
    });
    Standin("clearlog");
    query->Edit();
    query->FieldByName("ENAME")->SetAsString("SCOTT");
    query->Post();
    EXPECT_EQ(Error, "") << Standin("log");
    EXPECT_EQ(Text1("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), "SCOTT");
}

// After an update the row is read again by a refresh of its own under rmSelect and against a
// server before 8.0; else RETURNING would have brought the values.
TEST_F(OciUpdateSQL, SeparateRefreshAfterUpdate)
{
    Real = true;
    const struct
    {
        TOCIRefreshMode Mode;
        const char* Version;
        bool Refreshed;
    } cases[] = {
        {rmReturning, nullptr, false},
        {rmSelect, nullptr, true},
        // Last: the server keeps this version.
        {rmReturning, "Oracle7 Server Release 7.3.4.0.0 - Production", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mode << " " << (c.Version ? c.Version : "-"));
        Exec("UPDATE EMP SET ENAME = 'SMITH' WHERE EMPNO = 7369");
        if (c.Version) {
            Standin("property \"" + Db + "\" SERVER_VERSION \"" + c.Version + "\"");
            // The connection is made again so that the new version text is the one the database
            // works with.
            Database->SetConnected(false);
            Database->SetConnected(true);
        }
        TTestUpdateSQL* generator = nullptr;
        TOCIQuery* query = OpenQuery("select * from EMP", generator);
        Key(query, "EMPNO");
        generator->SetRefreshMode(c.Mode);
        TStringList text;
        // The refresh text changes the value on the way: 'scott' is stored, and the record shows
        // "SCOTT" only if the separate refresh ran.
        text.Add("select UPPER(ENAME) ENAME from EMP where EMPNO = :OLD_EMPNO");
        generator->SetSQL(skRefresh, &text);
        Error.clear();
        Prepared();
        query->Edit();
        query->FieldByName("ENAME")->SetAsString("scott");
        EXPECT_EQ(Raised([&] { query->Post(); }), "");
        const Lines prepared = Prepared();
        // Two statements are the update and the refresh after it; one is the update alone.
        ASSERT_EQ(prepared.size(), c.Refreshed ? 2u : 1u);
        EXPECT_EQ(query->FieldByName("ENAME")->AsString(), c.Refreshed ? "SCOTT" : "scott");
        delete query;
    }
}

// A key part whose old value is null is written "is null": a text kept from one row must not
// reach another row with other nulls. Rows r1 ('y', null), r2 ('x', 1), r3 ('x', null) keyed by
// (A, B): each kind runs for r1, then for r2, and must meet r2, never r3.
using NullKeyParam = std::tuple<TUpdateMode, TOCISQLKind>;

std::string NullKeyName(const NullKeyParam& P)
{
    // Indexed by the value of the update mode, so the names must stay in the order of the
    // enumerators.
    const char* const modes[] = {"WhereAll", "WhereChanged", "WhereKeyOnly"};
    return modes[std::get<0>(P)] + SQLKindName(std::get<1>(P));
}

class OciUpdateSQLNullKey : public OciUpdateSQL, public testing::WithParamInterface<NullKeyParam>
{
};

TEST_P(OciUpdateSQLNullKey, EachStatementMeetsItsOwnRow)
{
    const auto [mode, kind] = GetParam();
    Real = true;
    Exec("CREATE TABLE KEYED (A VARCHAR2(5), B NUMBER, V VARCHAR2(5))");
    Exec("INSERT INTO KEYED VALUES ('y', NULL, 'r1')");
    Exec("INSERT INTO KEYED VALUES ('x', 1, 'r2')");
    Exec("INSERT INTO KEYED VALUES ('x', NULL, 'r3')");
    TTestUpdateSQL* generator = nullptr;
    // The order by V fixes the way through the records: r1, whose B is null, comes before r2,
    // whose B is 1.
    TOCIQuery* query = OpenQuery("select * from KEYED order by V", generator);
    Key(query, "A");
    Key(query, "B");
    generator->SetUpdateMode(mode);
    // A text that stays from row to row: every field set, whatever changed.
    generator->SetUpdateChangedFields(false);
    if (kind == skLock)
        generator->SetLockPoint(lpImmediate);
    // What each row's step left: the record's V, or the error.
    std::string steps;
    // The loop stops before r3. If the text made for r1 were kept, its "B is null" together with
    // r2's 'x' would hit r3, and the last comparison would show that r3 was changed or gone.
    for (int row = 1; row <= 2; ++row) {
        const std::string error = Raised([&] {
            switch (kind) {
            case skDelete:
                // No Next follows here, unlike in the other branches: after the delete the next
                // record is already the current one.
                query->Delete();
                break;
            case skUpdate:
                query->Edit();
                query->FieldByName("V")->SetAsString(query->FieldByName("V")->AsString() + "!");
                query->Post();
                query->Next();
                break;
            case skLock:
                query->Edit();
                query->Cancel();
                query->Next();
                break;
            default:
                query->RefreshRecord();
                steps += query->FieldByName("V")->AsString() + " ";
                query->Next();
                break;
            }
        });
        // An error is put into the result instead of ending the test, so a failure shows which
        // step raised which message.
        steps += error.empty() ? "" : "! " + error + " ";
    }
    // For the two writing kinds the table itself is the evidence. Update must leave "r1!;r2!;r3;"
    // and delete must leave "r3;".
    if (kind == skUpdate || kind == skDelete)
        steps += Rows("select V from KEYED order by V");
    const std::map<TOCISQLKind, std::string> expected = {
        {skLock, ""}, {skUpdate, "r1!;r2!;r3;"}, {skDelete, "r3;"}, {skRefresh, "r1 r2 "}};
    EXPECT_EQ(steps, expected.at(kind));
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndKinds, OciUpdateSQLNullKey,
    testing::Combine(testing::Values(upWhereKeyOnly, upWhereChanged, upWhereAll),
                     testing::Values(skLock, skUpdate, skDelete, skRefresh)),
    [](const testing::TestParamInfo<NullKeyParam>& I) { return NullKeyName(I.param); });

// Lock settings reset the lock kinds only; OnDisconnect may keep a kind's text.
TEST_F(OciUpdateSQL, SettersResetTheirKinds)
{
    TTestUpdateSQL* generator = nullptr;
    TOCIQuery* query = OpenQuery("select * from EMP", generator);
    Key(query, "EMPNO");
    int generated[TOCIUpdateSQL::kKinds] = {};
    // The handler counts and leaves Default as it is, so the generator still writes the text. A
    // count that does not grow means that a kept text was used again.
    generator->SetOnSQLGenerate([&](TObject*, TOCISQLKind Kind, bool&) { ++generated[Kind]; });
    auto touch = [&] {
        generator->SQLLock();
        generator->SQLDelete();
    };
    touch();
    // The second round asks for the same texts and must find them kept, so both counts stay at 1.
    touch();
    EXPECT_EQ(generated[skLock], 1);
    EXPECT_EQ(generated[skDelete], 1);
    generator->SetLockMode(lmPessimistic);
    // The changed lock mode makes the lock text out of date but has no bearing on the delete text,
    // so one count grows and the other does not.
    touch();
    EXPECT_EQ(generated[skLock], 2);
    EXPECT_EQ(generated[skDelete], 1);
    EXPECT_EQ(generator->SQLLock()->Strings(generator->SQLLock()->Count() - 1), "for update nowait");
    // Asked for each kind when its text is about to be dropped; Default = false keeps it. The new
    // table name would drop both texts, so the lock is written a third time while the delete text
    // stays.
    generator->SetOnDisconnect([](TObject*, TOCISQLKind Kind, bool& Default) {
        Default = Kind != skDelete;
    });
    generator->SetTableName("EMP");
    touch();
    EXPECT_EQ(generated[skLock], 3);
    EXPECT_EQ(generated[skDelete], 1);
}

} // namespace
