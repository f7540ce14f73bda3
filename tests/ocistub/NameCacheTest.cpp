// A session keeps the names its statements resolved only while the catalog is unchanged:
// another connection's DDL, and the session's own, is seen by the next statement.
#include "EngineFixture.h"

using namespace Standin;

namespace {

class NameCacheTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::string error;
        Other.User = "SCOTT";
        Other.Db = OpenSessionDb(Path, "SCOTT", error);
        ASSERT_NE(Other.Db, nullptr) << error;
    }
    void TearDown() override
    {
        EndSessionWork(&Other);
        EngineTest::TearDown();
    }
    void RunIn(TSession& S, const std::string& Sql)
    {
        try {
            Compile(S, Sql)->Run({});
        } catch (const EOra& e) {
            ADD_FAILURE() << Sql << "\n" << e.what();
        }
    }
    // The columns the query's compile describes, or the ORA code it fails with as a negative.
    int Columns(const std::string& Sql)
    {
        try {
            return static_cast<int>(Compile(Session, Sql)->Columns().size());
        } catch (const EOra& e) {
            return -e.Code;
        }
    }

    TSession Other{OCI_HTYPE_SESSION, nullptr};
};

TEST_F(NameCacheTest, ANameResolvesAfreshOnceTheCatalogChanged)
{
    struct TCase
    {
        std::vector<const char*> Before; // run by the fixture's session first
        const char* Query;
        int ColumnsBefore;
        const char* Change;
        bool ByOther;       // the change comes from the other connection, else from the session
        int ColumnsAfter;   // negative: the ORA code the query then fails with
    } cases[] = {
        {{"CREATE TABLE T (A NUMBER)"}, "SELECT * FROM T", 1, "DROP TABLE T", true, -942},
        {{"CREATE TABLE T (A NUMBER)"}, "SELECT * FROM T", 1, "DROP TABLE T", false, -942},
        {{"CREATE TABLE T (A NUMBER, B NUMBER)"}, "SELECT * FROM S", -942, "CREATE SYNONYM S FOR T", true, 2},
        {{"CREATE TABLE T (A NUMBER, B NUMBER)", "CREATE VIEW V AS SELECT A FROM T"}, "SELECT * FROM V", 1,
         "CREATE OR REPLACE VIEW V AS SELECT A, B FROM T", true, 2},
        {{"CREATE TABLE USER_VIEWS (A NUMBER)"}, "SELECT * FROM USER_VIEWS", 1, "DROP TABLE USER_VIEWS", true, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Query) + " after " + c.Change);
        Open("SCOTT");
        for (const char* sql : c.Before)
            RunIn(Session, sql);
        // Twice: the second compile finds the name as the first resolved it.
        EXPECT_EQ(Columns(c.Query), c.ColumnsBefore);
        EXPECT_EQ(Columns(c.Query), c.ColumnsBefore);
        RunIn(c.ByOther ? Other : Session, c.Change);
        EXPECT_EQ(Columns(c.Query), c.ColumnsAfter);
        EXPECT_EQ(Columns(c.Query), c.ColumnsAfter);
        // The next case starts on an empty schema.
        for (const char* drop : {"DROP SYNONYM S", "DROP VIEW V", "DROP TABLE T", "DROP TABLE USER_VIEWS"})
            try {
                Compile(Session, drop)->Run({});
            } catch (const EOra&) {
            }
    }
}

} // namespace
