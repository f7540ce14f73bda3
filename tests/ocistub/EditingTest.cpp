// What a program that edits rows sends: DML with RETURNING into output binds, empty LOBs, the
// block that reads a row back, and row locks between two sessions.
#include "EngineFixture.h"

#include "StandinLob.h"
#include "StandinStatement.h"
#include "StandinTranslateRun.h"

using namespace Standin;

namespace {

class Editing : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Base = LiveCount();
        Err = new TErr(OCI_HTYPE_ERROR, nullptr);
        Register(Err);
        Run("CREATE TABLE EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2), "
            "NOTE CLOB, PIC BLOB)");
        Run("INSERT INTO EMP (EMPNO, ENAME, SAL) VALUES (7369, 'SMITH', 800)");
        Run("INSERT INTO EMP (EMPNO, ENAME, SAL, NOTE) VALUES (7499, 'ALLEN', 1600, 'allen')");
        ASSERT_TRUE(EndTransaction(&Session, true));
    }
    void TearDown() override
    {
        for (TStmt* s : Stmts)
            Release(s);
        for (TLobLocator* l : Locators)
            Release(l);
        Release(Err);
        EXPECT_EQ(LiveCount(), Base);
        EngineTest::TearDown();
    }

    TStmt* Prepare(const std::string& Text)
    {
        auto* s = new TStmt(OCI_HTYPE_STMT, nullptr);
        Register(s);
        Stmts.push_back(s);
        PrepareStatement(*s, Text);
        return s;
    }
    TLobLocator* Locator()
    {
        auto* l = new TLobLocator(OCI_DTYPE_LOB, nullptr);
        Register(l);
        Locators.push_back(l);
        return l;
    }
    // Runs S once on Sess: the ORA code of its first error record, 0 when it ran.
    sb4 Execute(TStmt* S, TSession* Sess = nullptr)
    {
        Err->Records.clear();
        sword st = ExecuteStatement(*S, Sess ? *Sess : Session, Err, 1, 0, OCI_DEFAULT);
        if (st == OCI_SUCCESS)
            return 0;
        return Err->Records.empty() ? -1 : Err->Records.front().Code;
    }
    // An output text bind of 40 bytes.
    struct TText
    {
        char Buf[40] = {};
        sb2 Ind = 9;
        ub2 Len = 0;
        std::string Value() const { return Ind == -1 ? "<null>" : std::string(Buf, Len); }
    };
    void BindText(TStmt* S, const char* Name, TText& T)
    {
        BindOf(*S, PlaceholderName(Name), 0, T.Buf, sizeof T.Buf, SQLT_CHR, &T.Ind, &T.Len, nullptr, 0,
               OCI_DEFAULT);
    }
    void BindLob(TStmt* S, const char* Name, TLobLocator*& L, ub2 Type, sb2* Ind)
    {
        BindOf(*S, PlaceholderName(Name), 0, &L, sizeof L, Type, Ind, nullptr, nullptr, 0, OCI_DEFAULT);
    }
    std::string RowidOf(const std::string& Where)
    {
        auto rows = Run("SELECT ROWID FROM EMP WHERE " + Where);
        return rows.size() == 1 ? rows[0][0] : std::string("<none>");
    }
    ub4 Length(TLobLocator* L)
    {
        ub4 n = 99;
        EXPECT_EQ(LobGetLength(*L, Err, &n), OCI_SUCCESS);
        return n;
    }

    size_t Base = 0;
    TErr* Err = nullptr;
    std::vector<TStmt*> Stmts;
    std::vector<TLobLocator*> Locators;
};

// RETURNING gives the changed row: new values after INSERT and UPDATE, the deleted ones after
// DELETE, and the ROWID a query of that row reads.
TEST_F(Editing, ReturningGivesTheRowsValuesAndRowid)
{
    struct TCase
    {
        const char* Sql;
        const char* Where; // the row afterwards, for its ROWID ("" when deleted)
        const char* Name;
        const char* Sal;
    };
    const TCase cases[] = {
        {"insert into EMP (EMPNO, ENAME, SAL) values (7521, 'WARD', 1250) "
         "returning \"ROWID\", ENAME, \"SAL\" into :\"NEW_ROWID\", :N, :S",
         "EMPNO = 7521", "WARD", "1250"},
        {"update EMP set SAL = SAL * 2 where EMPNO = 7369 returning ROWID, ENAME, SAL into :R, :N, :S",
         "EMPNO = 7369", "SMITH", "1600"},
        {"delete from EMP where EMPNO = 7499 returning rowid, ename, sal into :r, :n, :s", "", "ALLEN",
         "1600"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        std::string before = *c.Where ? "" : RowidOf("EMPNO = 7499");
        TStmt* s = Prepare(c.Sql);
        TText rowid, name, sal;
        BindText(s, c.Sql[0] == 'i' ? ":\"NEW_ROWID\"" : ":R", rowid);
        BindText(s, ":N", name);
        BindText(s, ":S", sal);
        ASSERT_EQ(Execute(s), 0);
        EXPECT_EQ(s->RowCount, 1u);
        EXPECT_EQ(rowid.Value(), *c.Where ? RowidOf(c.Where) : before);
        EXPECT_EQ(rowid.Value().size(), 18u);
        EXPECT_EQ(name.Value(), c.Name);
        EXPECT_EQ(sal.Value(), c.Sal);
    }
}

TEST_F(Editing, ReturningWithoutARowLeavesTheBindsNull)
{
    TStmt* s = Prepare("update EMP set SAL = 1 where EMPNO = 1 returning ENAME into :N");
    TText name;
    BindText(s, ":N", name);
    ASSERT_EQ(Execute(s), 0);
    EXPECT_EQ(s->RowCount, 0u);
    EXPECT_EQ(name.Ind, -1);
}

// An array of rows is not offered: the statement is refused and changes nothing.
TEST_F(Editing, ReturningOverTwoRowsIsRefusedAndUndone)
{
    TStmt* s = Prepare("update EMP set SAL = 5 returning ENAME into :N");
    TText name;
    BindText(s, ":N", name);
    EXPECT_EQ(Execute(s), 3001);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP WHERE SAL = 5"), (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(Editing, ReturningFormsTheGeneratorNeverWritesAreRefused)
{
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning SAL + 1 into :x"), 3001);
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning EMP.SAL into :x"), 3001);
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning UPPER(ENAME) into :x"), 3001);
    // The query takes RETURNING for its table's alias, as a server's parser does.
    EXPECT_EQ(Fails("insert into EMP (EMPNO) select 1 from DUAL returning SAL into :x"), 933);
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning SAL, ENAME into :x"), 947);
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning SAL into :x, :y"), 913);
    EXPECT_EQ(Fails("update EMP set SAL = 1 returning NOPE into :x"), 904);
}

// EMPTY_CLOB() and EMPTY_BLOB() store an empty LOB, not NULL; a LOB column returned fills a
// locator of the row, which the session can write through while it holds the row.
TEST_F(Editing, EmptyLobIsNotNullAndReturnsAWritableLocator)
{
    TStmt* s = Prepare("insert into EMP (EMPNO, NOTE, PIC) values (7566, EMPTY_CLOB(), EMPTY_BLOB()) "
                       "returning NOTE, PIC into :C, :B");
    TLobLocator* note = Locator();
    TLobLocator* pic = Locator();
    sb2 noteInd = 9, picInd = 9;
    BindLob(s, ":C", note, SQLT_CLOB, &noteInd);
    BindLob(s, ":B", pic, SQLT_BLOB, &picInd);
    ASSERT_EQ(Execute(s), 0);
    EXPECT_EQ(noteInd, 0);
    EXPECT_EQ(picInd, 0);
    EXPECT_EQ(Length(note), 0u);
    EXPECT_EQ(Length(pic), 0u);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP WHERE NOTE IS NULL OR PIC IS NULL"),
              (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP WHERE NOTE IS NOT NULL AND PIC IS NOT NULL AND EMPNO = 7566"),
              (std::vector<std::vector<std::string>>{{"1"}}));
    const char bytes[] = "\x01\x02\x03";
    ub4 amount = 3;
    ASSERT_EQ(LobWrite(*pic, Session, Err, &amount, 1, bytes, 3, OCI_ONE_PIECE), OCI_SUCCESS);
    EXPECT_EQ(Sqlite("SELECT hex(\"PIC\") FROM \"SCOTT\".\"EMP\" WHERE \"EMPNO\" = 7566"),
              (std::vector<std::vector<std::string>>{{"010203"}}));
    ASSERT_TRUE(EndTransaction(&Session, true));

    // UPDATE sets an empty LOB too; a NULL LOB returned leaves its bind null.
    TStmt* u = Prepare("update EMP set NOTE = EMPTY_CLOB() where EMPNO = 7369 returning PIC into :B");
    TLobLocator* none = Locator();
    sb2 ind = 9;
    BindLob(u, ":B", none, SQLT_BLOB, &ind);
    ASSERT_EQ(Execute(u), 0);
    EXPECT_EQ(ind, -1);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP WHERE EMPNO = 7369 AND NOTE IS NOT NULL"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(Editing, EmptyLobOfTheWrongKindIsRefused)
{
    EXPECT_EQ(Fails("insert into EMP (EMPNO, NOTE) values (1, EMPTY_BLOB())"), 932);
    EXPECT_EQ(Fails("insert into EMP (EMPNO, PIC) values (1, EMPTY_CLOB())"), 932);
    EXPECT_EQ(Fails("update EMP set SAL = EMPTY_BLOB()"), 932);
    EXPECT_EQ(Fails("insert into EMP (EMPNO, NOTE) values (1, EMPTY_CLOB(1))"), 909);
    EXPECT_EQ(Fails("select EMPTY_CLOB() from DUAL"), 3001);
}

// The block that reads a row back after a change: one row fills the out binds, a LOB column
// as a locator of its value.
TEST_F(Editing, RefreshBlockReadsExactlyOneRow)
{
    const std::string block = "begin\n"
                              "select \"ENAME\", \"SAL\", \"NOTE\" into :\"NEW_ENAME\", :\"NEW_SAL\", :\"NEW_NOTE\"\n"
                              "from EMP\n"
                              "where ";
    struct TCase
    {
        const char* Where;
        sb4 Code;
    };
    const TCase cases[] = {
        {"\"ROWID\" = :\"OLD_ROWID\"", 0},
        {"\"EMPNO\" = 1 and \"ROWID\" = :\"OLD_ROWID\"", 1403},
        {"\"SAL\" > 0 or \"ROWID\" = :\"OLD_ROWID\"", 1422},
    };
    std::string rowid = RowidOf("EMPNO = 7499");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        TStmt* s = Prepare(block + c.Where + "\n;\nend;");
        TText name, sal;
        TLobLocator* note = Locator();
        sb2 noteInd = 9;
        BindText(s, ":\"NEW_ENAME\"", name);
        BindText(s, ":\"NEW_SAL\"", sal);
        BindLob(s, ":\"NEW_NOTE\"", note, SQLT_CLOB, &noteInd);
        BindOf(*s, PlaceholderName(":\"OLD_ROWID\""), 0, rowid.data(), static_cast<sb4>(rowid.size()),
               SQLT_CHR, nullptr, nullptr, nullptr, 0, OCI_DEFAULT);
        ASSERT_EQ(Execute(s), c.Code);
        if (c.Code)
            continue;
        EXPECT_EQ(name.Value(), "ALLEN");
        EXPECT_EQ(sal.Value(), "1600");
        EXPECT_EQ(noteInd, 0);
        EXPECT_EQ(Length(note), 5u);
        char text[8] = {};
        ub4 amount = 0;
        ASSERT_EQ(LobRead(*note, Err, &amount, 1, text, sizeof text), OCI_SUCCESS);
        EXPECT_EQ(std::string(text, amount), "allen");
    }
}

TEST_F(Editing, RefreshBlockOfAnotherShapeIsRefused)
{
    EXPECT_EQ(Fails("begin select ENAME, SAL into :a from EMP where EMPNO = 7369; end;"), 913);
    EXPECT_EQ(Fails("begin select ENAME into :a, :b from EMP where EMPNO = 7369; end;"), 947);
    EXPECT_EQ(Fails("begin select ENAME from EMP; end;"), 3001);
    EXPECT_EQ(Fails("begin select ENAME into ENAME from EMP; end;"), 3001);
}

// Two sessions of the same user, live handles as the entry points' sessions are, so that each
// statement call's read transaction ends with the call.
class RowLocks : public Editing
{
protected:
    void SetUp() override
    {
        Editing::SetUp();
        for (TSession** s : {&Mine, &Other}) {
            *s = new TSession(OCI_HTYPE_SESSION, nullptr);
            Register(*s);
            std::string error;
            (*s)->User = "SCOTT";
            (*s)->Db = OpenSessionDb(Path, "SCOTT", error);
            ASSERT_NE((*s)->Db, nullptr) << error;
        }
    }
    void TearDown() override
    {
        // Statements go before the connections they were compiled on.
        for (TStmt* s : Stmts)
            Release(s);
        Stmts.clear();
        for (TSession* s : {Mine, Other})
            if (s)
                Release(s);
        Editing::TearDown();
    }
    // Runs Sql in a session through the statement layer, a query fetched to its end as the
    // library fetches what it edits (an open cursor keeps a read lock): its ORA code, 0 when
    // it ran.
    sb4 In(TSession* Sess, const std::string& Sql)
    {
        TStmt* s = Prepare(Sql);
        sb4 code = Execute(s, Sess);
        if (code == 0 && s->Sql->IsQuery()) {
            sword st;
            while ((st = FetchStatement(*s, Err, 10)) == OCI_SUCCESS) {
            }
            EXPECT_EQ(st, OCI_NO_DATA);
        }
        return code;
    }
    static std::string Lock(int Empno)
    {
        return "select ENAME from EMP where EMPNO = " + std::to_string(Empno) + " for update nowait";
    }

    TSession* Mine = nullptr;
    TSession* Other = nullptr;
};

TEST_F(RowLocks, ForUpdateNowaitMeetingAnotherSessionsRowIsOra54AndLocksNothing)
{
    ASSERT_EQ(In(Mine, Lock(7369)), 0);
    EXPECT_TRUE(Mine->InTransaction);
    EXPECT_EQ(In(Other, Lock(7369)), 54);
    EXPECT_EQ(In(Other, "select ENAME from EMP for update nowait"), 54);
    EXPECT_FALSE(Other->InTransaction);
    // The refused statement left 7499 free; the session's own rows lock again.
    EXPECT_EQ(In(Mine, Lock(7499)), 0);
    EXPECT_EQ(In(Mine, "select ENAME from EMP for update nowait"), 0);
    // Without NOWAIT the stand-in would have to wait, which it never does.
    EXPECT_EQ(In(Other, "select ENAME from EMP where EMPNO = 7369 for update"), 3001);
    EXPECT_EQ(In(Other, "select ENAME from EMP where EMPNO = 7369 for update wait 3"), 3001);
}

// The locks end with the transaction, or with the work after a savepoint; those taken before
// the savepoint stay.
TEST_F(RowLocks, LocksEndWithCommitRollbackOrRollbackToSavepoint)
{
    const char* endings[] = {"COMMIT", "ROLLBACK", "ROLLBACK TO SAVEPOINT S"};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        ASSERT_EQ(In(Mine, Lock(7499)), 0);
        ASSERT_EQ(In(Mine, "SAVEPOINT S"), 0);
        ASSERT_EQ(In(Mine, Lock(7369)), 0);
        ASSERT_EQ(In(Other, Lock(7369)), 54);
        ASSERT_EQ(In(Mine, ending), 0);
        EXPECT_EQ(In(Other, Lock(7369)), 0);
        EXPECT_EQ(In(Other, Lock(7499)), std::string(ending) == "ROLLBACK TO SAVEPOINT S" ? 54 : 0);
        ASSERT_EQ(In(Other, "ROLLBACK"), 0);
        ASSERT_TRUE(EndTransaction(Mine, false));
    }
}

// UPDATE and DELETE lock the rows they change; meeting another session's row they would wait,
// so they are refused and change nothing.
TEST_F(RowLocks, DmlLocksItsRowsAndIsRefusedOnAnotherSessionsRow)
{
    ASSERT_EQ(In(Other, Lock(7369)), 0);
    EXPECT_EQ(In(Mine, "update EMP set SAL = 1 where EMPNO = 7369"), 3001);
    EXPECT_EQ(In(Mine, "delete from EMP"), 3001);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP WHERE SAL = 1"), (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(Run("SELECT COUNT(*) FROM EMP"), (std::vector<std::vector<std::string>>{{"2"}}));
    ASSERT_TRUE(EndTransaction(Mine, false));
    ASSERT_EQ(In(Other, "ROLLBACK"), 0);

    ASSERT_EQ(In(Mine, "update EMP set SAL = 1 where EMPNO = 7369"), 0);
    ASSERT_TRUE(EndTransaction(Other, false));
    EXPECT_EQ(In(Other, Lock(7369)), 54);
    EXPECT_EQ(In(Other, Lock(7499)), 0);
}

// The rows DML changes are locked whatever the table is called: quoted lower case, or
// double-byte with an ASCII trail byte (0x95 0x5C).
TEST_F(RowLocks, DmlLocksRowsOfTablesOfAnyName)
{
    for (const std::string name : {"\"Low\"", "\"\x95\x5c\""}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(In(Mine, "create table " + name + " (K number, V number)"), 0);
        ASSERT_EQ(In(Mine, "insert into " + name + " values (1, 0)"), 0);
        ASSERT_EQ(In(Mine, "insert into " + name + " values (2, 0)"), 0);
        ASSERT_EQ(In(Mine, "insert into " + name + " values (3, 0)"), 0);
        ASSERT_EQ(In(Mine, "COMMIT"), 0);
        ASSERT_EQ(In(Mine, "update " + name + " set V = 1 where K = 1"), 0);
        ASSERT_EQ(In(Mine, "delete from " + name + " where K = 2"), 0);
        EXPECT_EQ(In(Other, "select V from " + name + " where K = 1 for update nowait"), 54);
        EXPECT_EQ(In(Other, "select V from " + name + " where K = 2 for update nowait"), 54);
        EXPECT_EQ(In(Other, "select V from " + name + " where K = 3 for update nowait"), 0);
        ASSERT_EQ(In(Other, "ROLLBACK"), 0);
        ASSERT_EQ(In(Mine, "ROLLBACK"), 0);
    }
}

// A locator that knows its row writes only while the session holds that row.
TEST_F(RowLocks, LobOfARowNotLockedIsOra22920)
{
    TStmt* s = Prepare("begin\nselect \"NOTE\" into :\"NEW_NOTE\"\nfrom EMP\nwhere \"EMPNO\" = 7499\n;\nend;");
    TLobLocator* note = Locator();
    sb2 ind = 9;
    BindLob(s, ":\"NEW_NOTE\"", note, SQLT_CLOB, &ind);
    ASSERT_EQ(Execute(s, Mine), 0);
    ASSERT_EQ(ind, 0);
    ub4 amount = 1;
    EXPECT_EQ(LobWrite(*note, *Mine, Err, &amount, 1, "A", 1, OCI_ONE_PIECE), OCI_ERROR);
    EXPECT_EQ(Err->Records.at(0).Code, 22920);
    ASSERT_EQ(In(Other, Lock(7499)), 0);
    Err->Records.clear();
    EXPECT_EQ(LobWrite(*note, *Mine, Err, &amount, 1, "A", 1, OCI_ONE_PIECE), OCI_ERROR);
    ASSERT_EQ(In(Other, "ROLLBACK"), 0);
    ASSERT_EQ(In(Mine, Lock(7499)), 0);
    Err->Records.clear();
    EXPECT_EQ(LobWrite(*note, *Mine, Err, &amount, 1, "A", 1, OCI_ONE_PIECE), OCI_SUCCESS);
    ASSERT_EQ(In(Mine, "COMMIT"), 0);
    EXPECT_EQ(Run("SELECT NOTE FROM EMP WHERE EMPNO = 7499"), (std::vector<std::vector<std::string>>{{"Allen"}}));
}

// A transaction that has only locked rows keeps no read lock between calls, which would hold up
// another session's commit; its later writes still go into it.
TEST_F(RowLocks, LockedRowsHoldUpNoOtherCommit)
{
    ASSERT_EQ(In(Mine, Lock(7369)), 0);
    ASSERT_EQ(In(Other, "update EMP set SAL = 2 where EMPNO = 7499"), 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(In(Other, "COMMIT"), 0);
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kBusyTimeout) / 2); // no wait for the lock
    ASSERT_EQ(In(Mine, "update EMP set SAL = 3 where EMPNO = 7369"), 0);
    EXPECT_EQ(In(Other, Lock(7369)), 54);
    ASSERT_EQ(In(Mine, "ROLLBACK"), 0);
    EXPECT_EQ(Run("SELECT SAL FROM EMP ORDER BY EMPNO"), (std::vector<std::vector<std::string>>{{"800"}, {"2"}}));
}

} // namespace
