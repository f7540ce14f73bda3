// Two sessions on one database: a statement that meets the other session's uncommitted writes
// waits for them as a server does, for a bounded time, and then fails with ORA-00054.
#include "EngineFixture.h"

#include <windows.h>

using namespace Standin;

namespace {

class LockTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Run("CREATE TABLE T (A NUMBER)");
        std::string error;
        Other.User = "SCOTT";
        Other.Db = OpenSessionDb(Path, "SCOTT", error);
        ASSERT_NE(Other.Db, nullptr) << error;
        // The fixture's session writes and keeps its transaction open.
        ASSERT_TRUE(BeginTransaction(&Session, 0));
        Run("INSERT INTO T VALUES (1)");
    }
    void TearDown() override
    {
        EndSessionWork(&Other);
        EngineTest::TearDown();
    }

    // Runs Sql in the other session inside a read transaction, as a statement call does, while
    // the fixture's session commits after CommitAfter ms (never when negative): the ORA code
    // (0 when it ran) and the time it took.
    int RunBeside(const std::string& Before, const std::string& Sql, int CommitAfter, DWORD& Took)
    {
        struct TCommit
        {
            TSession* Session;
            int After;
        } commit{&Session, CommitAfter};
        HANDLE thread = nullptr;
        if (CommitAfter >= 0)
            thread = CreateThread(nullptr, 0, [](LPVOID P) -> DWORD {
                auto* c = static_cast<TCommit*>(P);
                Sleep(static_cast<DWORD>(c->After));
                return EndTransaction(c->Session, true) ? 0 : 1;
            }, &commit, 0, nullptr);
        DWORD start = GetTickCount();
        int code = 0;
        try {
            TReadTransaction reads(&Other);
            if (!Before.empty()) {
                auto query = Compile(Other, Before);
                query->Run({});
                std::vector<TValue> row;
                while (query->Next(row)) {
                }
            }
            auto stmt = Compile(Other, Sql);
            // As the statement layer runs them: DDL after the call's reads end, DML in the
            // session's transaction begun where they are.
            if (stmt->IsDdl())
                EXPECT_TRUE(EndReadTransaction(&Other));
            else
                EXPECT_TRUE(BeginTransaction(&Other, 0));
            stmt->Run({});
            EXPECT_TRUE(EndTransaction(&Other, true));
        } catch (const EOra& e) {
            code = e.Code;
        }
        Took = GetTickCount() - start;
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            DWORD rc = 1;
            GetExitCodeThread(thread, &rc);
            EXPECT_EQ(rc, 0u) << "the commit failed";
            CloseHandle(thread);
        }
        return code;
    }

    TSession Other{OCI_HTYPE_SESSION, nullptr};
};

struct TLockCase
{
    const char* Name;
    const char* Before; // a query run first in the same call, "" for none
    const char* Sql;
};
void PrintTo(const TLockCase& C, std::ostream* Os) { *Os << C.Name; }

class LockCase : public LockTest, public ::testing::WithParamInterface<TLockCase> {};

TEST_P(LockCase, WaitsForTheOtherSessionsCommit)
{
    DWORD took = 0;
    EXPECT_EQ(RunBeside(GetParam().Before, GetParam().Sql, 700, took), 0);
    EXPECT_GE(took, 600u);
    EXPECT_LT(took, static_cast<DWORD>(kBusyTimeout));
}

// Each waits the whole timeout: a few roads (DDL, DML, DML after a read) stand for all.
class LockTimeoutCase : public LockCase {};

TEST_P(LockTimeoutCase, FailsWithOra54WhenTheLockOutlastsTheWait)
{
    DWORD took = 0;
    EXPECT_EQ(RunBeside(GetParam().Before, GetParam().Sql, -1, took), 54);
    EXPECT_GE(took, static_cast<DWORD>(kBusyTimeout) - 100);
    // One wait, not a retried one: a loose bound, since a loaded machine stretches the wait.
    EXPECT_LT(took, static_cast<DWORD>(kBusyTimeout) * 2 - 100);
    // Nothing of the failed statement is left to hold up the fixture's session.
    DWORD start = GetTickCount();
    EXPECT_TRUE(EndTransaction(&Session, true));
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kBusyTimeout) / 2); // no wait for the lock
    EXPECT_EQ(Run("SELECT COUNT(*) FROM T"), (std::vector<std::vector<std::string>>{{"1"}}));
}

INSTANTIATE_TEST_SUITE_P(Statements, LockCase, ::testing::Values(
    TLockCase{"create table", "", "CREATE TABLE U (B NUMBER)"},
    TLockCase{"create index", "", "CREATE INDEX T_A ON T (A)"},
    TLockCase{"insert", "", "INSERT INTO T VALUES (2)"},
    TLockCase{"create view", "", "CREATE VIEW V AS SELECT A FROM T"},
    TLockCase{"drop table", "", "DROP TABLE T"},
    TLockCase{"create sequence", "", "CREATE SEQUENCE S"},
    TLockCase{"comment", "", "COMMENT ON TABLE T IS 'x'"},
    TLockCase{"create table with key", "", "CREATE TABLE K (B NUMBER PRIMARY KEY, C NUMBER REFERENCES K)"},
    TLockCase{"update", "", "UPDATE T SET A = 3"},
    // Its read lock on the table's file cannot grow into a write lock while the other holds one.
    TLockCase{"insert after a query", "SELECT COUNT(*) FROM T", "INSERT INTO T VALUES (2)"}));

INSTANTIATE_TEST_SUITE_P(Statements, LockTimeoutCase, ::testing::Values(
    TLockCase{"create view", "", "CREATE VIEW V AS SELECT A FROM T"},
    TLockCase{"update", "", "UPDATE T SET A = 3"},
    TLockCase{"insert after a query", "SELECT COUNT(*) FROM T", "INSERT INTO T VALUES (2)"}));

// A logon that cannot read the users for a lock is told so, not that its password is wrong.
TEST_F(LockTest, LogonMeetingALockIsBusyNotRefused)
{
    ASSERT_TRUE(EndTransaction(&Session, false));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &raw), SQLITE_OK);
    ASSERT_TRUE(ExecSql(raw, "BEGIN EXCLUSIVE"));
    TUser user = LookupUser(Path, "SCOTT");
    EXPECT_FALSE(user.Found);
    EXPECT_TRUE(user.Busy);
    ExecSql(raw, "ROLLBACK");
    sqlite3_close(raw);
    user = LookupUser(Path, "SCOTT");
    EXPECT_TRUE(user.Found);
    EXPECT_FALSE(user.Busy);
}

// SQLite's own lock errors never reach a client as an internal error.
TEST(LockErrors, AreOra54)
{
    sqlite3* a = nullptr;
    sqlite3* b = nullptr;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "standin-lock-" + std::to_string(GetCurrentProcessId()) + ".db";
    ASSERT_EQ(sqlite3_open(path.c_str(), &a), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(path.c_str(), &b), SQLITE_OK);
    ASSERT_TRUE(ExecSql(a, "CREATE TABLE x (y); BEGIN EXCLUSIVE"));
    EXPECT_FALSE(ExecSql(b, "SELECT * FROM x"));
    EXPECT_EQ(SqliteError(b).Code, 54);
    ExecSql(a, "ROLLBACK");
    sqlite3_close(a);
    sqlite3_close(b);
    DeleteFileA(path.c_str());
}

} // namespace
