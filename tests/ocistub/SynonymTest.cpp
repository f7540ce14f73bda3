// The ALL_ views and synonyms: what a user sees of other schemas, and names standing for others.
#include "EngineFixture.h"

using namespace Standin;

namespace {

using TRows = std::vector<std::vector<std::string>>;

// SCOTT owns a table, a view, a package, a function and a private synonym; SYSTEM (a DBA) a
// table and a public synonym for SCOTT's table.
class AllViewsTest : public EngineTest
{
protected:
    // What runs before Open("SYSTEM") belongs to SCOTT, as the owners in the expected rows show.
    // Set-up leaves SYSTEM's session open, so a test has to open the user it needs before its
    // first statement.
    void SetUp() override
    {
        EngineTest::SetUp();
        // CHECK follows the default directly, so the default's text runs up to that word and keeps
        // its blank, "100 ". SYS_T's default ends at the parenthesis and reads "1".
        Run("CREATE TABLE EMP (EMPNO NUMBER(4) PRIMARY KEY, SAL NUMBER(7,2) DEFAULT 100 CHECK (SAL > 0))");
        Run("INSERT INTO EMP VALUES (7369, 800)");
        Run("CREATE VIEW V_EMP AS SELECT EMPNO FROM EMP");
        // The specification holds what a plain split of its text would trip over: a record type
        // that is no subprogram, a comment after a semicolon, commas inside the quoted texts of a
        // default, and two functions whose names differ in case alone. F and f must come out as
        // overloads 1 and 2, and the first with the single argument X.
        Run("CREATE PACKAGE PKG AS\n"
            "  TYPE TREC IS RECORD (A NUMBER, B DATE);\n"
            "  PROCEDURE P1; -- none\n"
            "  PROCEDURE P2(A IN NUMBER, B OUT VARCHAR2, C IN OUT NOCOPY EMP.SAL%TYPE);\n"
            "  FUNCTION F(X DATE DEFAULT TO_DATE('1, 2', 'DD, MM')) RETURN BOOLEAN;\n"
            "  function f(y integer := 1) return number;\n"
            "END PKG;");
        Run("CREATE FUNCTION ADD1 RETURN PLS_INTEGER AS BEGIN RETURN 1; END;");
        Run("CREATE SYNONYM E FOR EMP");
        Open("SYSTEM");
        Run("CREATE TABLE SYS_T (A NUMBER DEFAULT 1)");
        Run("CREATE PUBLIC SYNONYM PE FOR SCOTT.EMP");
    }
};

struct TViewCase
{
    const char* User;
    std::string Query;
    TRows Expected;
};
// GoogleTest finds PrintTo by the argument's type and shows the user and the query of a failing
// case instead of the bytes of the struct.
void PrintTo(const TViewCase& C, std::ostream* Os) { *Os << C.User << ": " << C.Query; }

class AllViewsCase : public AllViewsTest, public ::testing::WithParamInterface<TViewCase> {};

// Rows are compared in order, so a query that gives several rows needs an ORDER BY that settles
// their sequence.
TEST_P(AllViewsCase, ShowOwnRowsAndADbaEveryones)
{
    Open(GetParam().User);
    EXPECT_EQ(Run(GetParam().Query), GetParam().Expected);
}

// Indexes are filtered out so that one kept for EMP's primary key cannot add a row to the expected
// list.
const char kObjects[] = "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_TYPE <> 'INDEX' "
                        "ORDER BY 1, 2";
// DATA_DEFAULT is a LONG: it may be tested for null like this, whereas comparing it with a value
// is ORA-00997.
const char kColumns[] = "SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_DEFAULT FROM ALL_TAB_COLUMNS "
                        "WHERE DATA_DEFAULT IS NOT NULL ORDER BY 1, 2";
const char kChecks[] = "SELECT OWNER, TABLE_NAME, SEARCH_CONDITION FROM ALL_CONSTRAINTS WHERE CONSTRAINT_TYPE = 'C'";
const char kSynonyms[] = "SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS ORDER BY 1";

const TRows kScottObjects = {{"PUBLIC", "PE", "SYNONYM"},  {"SCOTT", "ADD1", "FUNCTION"},
                             {"SCOTT", "E", "SYNONYM"},     {"SCOTT", "EMP", "TABLE"},
                             {"SCOTT", "PKG", "PACKAGE"},   {"SCOTT", "V_EMP", "VIEW"}};

INSTANTIATE_TEST_SUITE_P(Synonyms, AllViewsCase, ::testing::Values(
    TViewCase{"SCOTT", kObjects, kScottObjects},
    TViewCase{"SYSTEM", kObjects,
              [] {
                  // SYSTEM sorts after PUBLIC and SCOTT, so appending its row keeps the order that
                  // the query asks for.
                  TRows r = kScottObjects;
                  r.push_back({"SYSTEM", "SYS_T", "TABLE"});
                  return r;
              }()},
    // The default's text as written, up to the next clause.
    TViewCase{"SCOTT", kColumns, {{"SCOTT", "EMP", "SAL", "100 "}}},
    TViewCase{"SYSTEM", kColumns, {{"SCOTT", "EMP", "SAL", "100 "}, {"SYSTEM", "SYS_T", "A", "1"}}},
    TViewCase{"SCOTT", kChecks, {{"SCOTT", "EMP", "SAL > 0"}}},
    TViewCase{"SYSTEM", kChecks, {{"SCOTT", "EMP", "SAL > 0"}}},
    TViewCase{"SCOTT", kSynonyms, {{"PUBLIC", "PE", "SCOTT", "EMP", ""}, {"SCOTT", "E", "SCOTT", "EMP", ""}}},
    TViewCase{"SCOTT", "SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM USER_SYNONYMS", {{"E", "SCOTT", "EMP"}}},
    TViewCase{"SYSTEM", "SELECT COUNT(*) FROM USER_SYNONYMS", {{"0"}}},
    // One row per argument, a function's result at position 0, a procedure without any as
    // one row without a name; overloads numbered.
    TViewCase{"SCOTT",
              "SELECT OBJECT_NAME, PACKAGE_NAME, OVERLOAD, ARGUMENT_NAME, POSITION, SEQUENCE, DATA_LEVEL, "
              "DATA_TYPE, IN_OUT FROM ALL_ARGUMENTS ORDER BY OBJECT_ID, OBJECT_NAME, OVERLOAD, SEQUENCE",
              {{"F", "PKG", "1", "", "0", "1", "0", "PL/SQL BOOLEAN", "OUT"},
               {"F", "PKG", "1", "X", "1", "2", "0", "DATE", "IN"},
               {"F", "PKG", "2", "", "0", "1", "0", "NUMBER", "OUT"},
               {"F", "PKG", "2", "Y", "1", "2", "0", "NUMBER", "IN"},
               {"P1", "PKG", "", "", "1", "0", "0", "", "IN"},
               {"P2", "PKG", "", "A", "1", "1", "0", "NUMBER", "IN"},
               {"P2", "PKG", "", "B", "2", "2", "0", "VARCHAR2", "OUT"},
               {"P2", "PKG", "", "C", "3", "3", "0", "UNDEFINED", "IN/OUT"},
               {"ADD1", "", "", "", "0", "1", "0", "PL/SQL PLS INTEGER", "OUT"}}},
    TViewCase{"SYSTEM", "SELECT OWNER, COUNT(*) FROM ALL_ARGUMENTS GROUP BY OWNER", {{"SCOTT", "9"}}}));

// --- Synonyms in statements

TEST_F(AllViewsTest, StandForTheirObjectInQueriesAndDml)
{
    Open("SCOTT");
    EXPECT_EQ(Run("SELECT E.EMPNO, SAL FROM E"), (TRows{{"7369", "800"}}));
    EXPECT_EQ(Run("SELECT EMPNO FROM PE"), (TRows{{"7369"}}));
    // Naming the synonym with its owner still lets its columns be qualified by E alone.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM SCOTT.E, V_EMP WHERE E.EMPNO = V_EMP.EMPNO"), (TRows{{"1"}}));
    // The three changes go through both synonyms to the one table: 7369 is raised to 801 and
    // deleted, 7499 is added through PE, and EMP is left with that single row.
    Run("UPDATE E SET SAL = SAL + 1 WHERE E.EMPNO = 7369");
    Run("INSERT INTO PE (EMPNO, SAL) VALUES (7499, 1600)");
    Run("DELETE FROM E WHERE EMPNO = 7369");
    EXPECT_EQ(Run("SELECT EMPNO, SAL FROM EMP"), (TRows{{"7499", "1600"}}));
    // A private synonym before a public one of the same name.
    Run("CREATE TABLE DEPT (DEPTNO NUMBER)");
    // DEPT is empty and EMP has one row, so the count tells which object PE stands for: 0 through
    // the private synonym, and 1 again once it is dropped.
    Run("CREATE SYNONYM PE FOR DEPT");
    EXPECT_EQ(Run("SELECT COUNT(*) FROM PE"), (TRows{{"0"}}));
    Run("DROP SYNONYM PE");
    EXPECT_EQ(Run("SELECT COUNT(*) FROM PE"), (TRows{{"1"}}));
    // A synonym of a view, and one replaced.
    Run("CREATE OR REPLACE SYNONYM E FOR V_EMP");
    EXPECT_EQ(Run("SELECT * FROM E"), (TRows{{"7499"}}));
    // The synonym now leads to a view, and the update is refused with ORA-01732 as it would be on
    // the view itself.
    EXPECT_EQ(Fails("UPDATE E SET EMPNO = 1"), 1732);
    Run("DROP SYNONYM E");
    EXPECT_EQ(Fails("SELECT * FROM E"), 942);
    // USER_OBJECTS lists the user's own objects, so the public PE, which still exists, is not
    // counted.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_TYPE = 'SYNONYM'"), (TRows{{"0"}}));
}

struct TSynonymError
{
    const char* User;
    std::vector<std::string> Before;
    std::string Statement;
    int Code;
    // Zero-based position in the statement, at the name or sign at fault: 15 is the name after
    // "CREATE SYNONYM ", 24 the @ before REMOTE. Missing privileges are reported at 0.
    size_t Offset;
};
void PrintTo(const TSynonymError& C, std::ostream* Os) { *Os << C.User << ": " << C.Statement; }

class SynonymErrorCase : public AllViewsTest, public ::testing::WithParamInterface<TSynonymError> {};

TEST_P(SynonymErrorCase, ReportsTheServersError)
{
    Open(GetParam().User);
    for (const std::string& sql : GetParam().Before)
        Run(sql);
    size_t offset = 0;
    EXPECT_EQ(Fails(GetParam().Statement, &offset), GetParam().Code);
    EXPECT_EQ(offset, GetParam().Offset);
}

// A synonym's target is not checked when it is created. The loop L1, L2, L1 and the missing NOSUCH
// are accepted and reported as 1775 and 980 when a statement uses the synonym. SCOTT gets 1434 for
// DROP SYNONYM PE because without PUBLIC a private synonym is meant, and PE is a public one.
INSTANTIATE_TEST_SUITE_P(Synonyms, SynonymErrorCase, ::testing::Values(
    TSynonymError{"SCOTT", {}, "CREATE SYNONYM EMP FOR V_EMP", 955, 15},
    TSynonymError{"SCOTT", {}, "CREATE SYNONYM E FOR V_EMP", 955, 15},
    TSynonymError{"SCOTT", {}, "CREATE TABLE E (A NUMBER)", 955, 13},
    TSynonymError{"SYSTEM", {}, "CREATE PUBLIC SYNONYM PE FOR SYS_T", 955, 22},
    TSynonymError{"SCOTT", {}, "CREATE SYNONYM SYSTEM.X FOR EMP", 1031, 15},
    TSynonymError{"SCOTT", {}, "CREATE PUBLIC SYNONYM X FOR EMP", 1031, 0},
    TSynonymError{"SCOTT", {}, "DROP PUBLIC SYNONYM PE", 1031, 0},
    TSynonymError{"SCOTT", {}, "DROP SYNONYM NOSUCH", 1434, 13},
    TSynonymError{"SCOTT", {}, "DROP SYNONYM PE", 1434, 13},
    TSynonymError{"SYSTEM", {}, "DROP PUBLIC SYNONYM NOSUCH", 1432, 20},
    TSynonymError{"SCOTT", {}, "CREATE SYNONYM X FOR EMP@REMOTE", 3001, 24},
    TSynonymError{"SCOTT", {"CREATE SYNONYM L1 FOR L2", "CREATE SYNONYM L2 FOR SCOTT.L1"}, "SELECT * FROM L1", 1775, 14},
    TSynonymError{"SCOTT", {"CREATE SYNONYM L1 FOR L1"}, "UPDATE L1 SET A = 1", 1775, 7},
    TSynonymError{"SCOTT", {"CREATE SYNONYM D FOR NOSUCH"}, "SELECT * FROM D", 980, 14},
    // Another user's table is out of reach without an object privilege.
    TSynonymError{"SCOTT", {}, "SELECT * FROM SYSTEM.SYS_T", 942, 14}));

} // namespace
