// A session's connection attaches the user's schema file only when a statement first reaches
// the user's objects: a logon that reads the dictionary alone never has SQLite read the whole
// schema of a large one. What a session sees and does is the same either way.
#include "EngineFixture.h"

using namespace Standin;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class SchemaAttachTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Run("CREATE TABLE T (A NUMBER PRIMARY KEY, B VARCHAR2(10) NOT NULL)");
        Run("INSERT INTO T VALUES (1, 'one')");
        ASSERT_TRUE(EndTransaction(&Session, true));
        Open("SCOTT");
    }

    // Rows of Sql compiled and run in S inside a read transaction, as a statement call does.
    static TRows Query(TSession& S, const std::string& Sql)
    {
        TRows rows;
        {
            TReadTransaction reads(&S);
            auto stmt = Compile(S, Sql);
            stmt->Run({});
            std::vector<TValue> row;
            while (stmt->Next(row)) {
                rows.emplace_back();
                for (const TValue& v : row)
                    rows.back().push_back(Text(v));
            }
        }
        // The test's sessions are no registered handles: the call's end is said here.
        EXPECT_TRUE(EndReadTransaction(&S));
        return rows;
    }
};

TEST_F(SchemaAttachTest, DictionaryAloneLeavesItAndTheFirstTableAttachesIt)
{
    EXPECT_FALSE(SchemaAttached(Session));
    EXPECT_EQ(Query(Session, "SELECT TABLE_NAME, COLUMN_NAME, NULLABLE FROM USER_TAB_COLUMNS ORDER BY COLUMN_ID"),
              (TRows{{"T", "A", "N"}, {"T", "B", "N"}}));
    EXPECT_EQ(Query(Session, "SELECT DUMMY FROM DUAL"), TRows{{"X"}});
    EXPECT_FALSE(SchemaAttached(Session));

    EXPECT_EQ(Query(Session, "SELECT A, B FROM T"), (TRows{{"1", "one"}}));
    EXPECT_TRUE(SchemaAttached(Session));
    // The call's read transaction was ended for the attach and begun again: it still ends.
    EXPECT_NE(sqlite3_get_autocommit(Session.Db), 0);
}

// Each way into the user's objects or into a transaction that keeps its reads finds the
// schema file there, with the server's answers of a session that had it from the logon.
TEST_F(SchemaAttachTest, EveryFirstStatementFindsTheSchema)
{
    const struct
    {
        const char* Name;
        std::vector<std::string> Before; // run first
        ub4 TransactionFlags;            // a transaction begun before them, or 0
        std::string Sql;
        TRows Rows;
    } cases[] = {
        {"query", {}, 0, "SELECT B FROM T WHERE A = 1", {{"one"}}},
        {"query in a read-only transaction", {}, OCI_TRANS_READONLY, "SELECT B FROM T", {{"one"}}},
        {"query after a savepoint", {"SAVEPOINT S1"}, 0, "SELECT COUNT(*) FROM T", {{"1"}}},
        {"insert, then its row", {"INSERT INTO T VALUES (2, 'two')"}, 0, "SELECT B FROM T ORDER BY A",
         {{"one"}, {"two"}}},
        {"DDL, then the new table", {"CREATE TABLE U (C NUMBER)"}, 0, "SELECT COUNT(*) FROM U", {{"0"}}},
        {"drop, then the dictionary", {"DROP TABLE T"}, 0, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'T'",
         {{"0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open("SCOTT");
        ASSERT_FALSE(SchemaAttached(Session));
        if (c.TransactionFlags)
            ASSERT_TRUE(BeginTransaction(&Session, c.TransactionFlags));
        try {
            for (const std::string& sql : c.Before)
                Run(sql);
            EXPECT_EQ(Query(Session, c.Sql), c.Rows);
        } catch (const EOra& e) {
            ADD_FAILURE() << e.what();
        }
        ASSERT_TRUE(EndTransaction(&Session, false));
    }
}

// Another session's DDL and rows reach a session whose schema file is attached after they
// were made, and one that had it attached before.
TEST_F(SchemaAttachTest, AnotherSessionsDdlIsSeen)
{
    std::string error;
    TSession other{OCI_HTYPE_SESSION, nullptr};
    other.User = "SCOTT";
    other.Db = OpenSessionDb(Path, "SCOTT", error);
    ASSERT_NE(other.Db, nullptr) << error;
    ASSERT_EQ(Query(Session, "SELECT A FROM T"), TRows{{"1"}});
    ASSERT_FALSE(SchemaAttached(other));

    Run("CREATE TABLE V (D NUMBER)");
    Run("INSERT INTO V VALUES (7)");
    ASSERT_TRUE(EndTransaction(&Session, true));
    EXPECT_EQ(Query(other, "SELECT D FROM V"), TRows{{"7"}});

    Run("CREATE TABLE W (E NUMBER)");
    Run("INSERT INTO W VALUES (8)");
    ASSERT_TRUE(EndTransaction(&Session, true));
    EXPECT_EQ(Query(other, "SELECT E FROM W"), TRows{{"8"}});
    EndSessionWork(&other);
}

} // namespace
