/*
 * Exercises the engine's DDL: what a CREATE, DROP, COMMENT or GRANT leaves in the dictionary,
 * which error a bad statement gives, and how constraints act once rows arrive. Three tables of
 * cases each feed a parameterised test, and single tests cover describing, dropping and
 * administering users. Statements in the server's SQL go through Run or Fails, while Sqlite and
 * SqliteFails talk to the underlying database directly, so a result made one way is checked the
 * other way. All tests work on the fixture's current session. The order of statements matters:
 * unnamed constraints take numbered names in the order they are created, and the expected rows
 * spell those numbers out.
 */
#include "EngineFixture.h"

using namespace Standin;

namespace {

using TRows = std::vector<std::vector<std::string>>;

// --- Statements and the dictionary rows they leave

struct TDictCase
{
    // Printed by PrintTo when a case fails. It is free text with spaces, which is possible because
    // the instantiations pass no name generator and gtest numbers the cases instead.
    const char* Name;
    // Run in the order given. A table that others refer to has to come first, and moving a
    // statement with unnamed constraints shifts the SYS_C numbers in Expected.
    std::vector<std::string> Statements;
    std::string Query; // over the session's dictionary views
    // Values as text, row by row. The comparison is of vectors, so the order counts and the query
    // needs an ORDER BY when it can return more than one row.
    TRows Expected;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TDictCase& C, std::ostream* Os) { *Os << C.Name; }

// Joins the engine fixture with a case as parameter. The two instantiations further down, Ddl and
// Objects, both feed the single test body that follows.
class DictionaryCase : public EngineTest, public ::testing::WithParamInterface<TDictCase> {};

// One body for all dictionary cases: build the objects with the server's SQL, then read the views
// back through SQLite. A new case needs only a new entry in one of the value lists.
TEST_P(DictionaryCase, LeavesTheServersRows)
{
    // The statements share one session, so each sees what the ones before it created, as a foreign
    // key to DEPT needs.
    for (const std::string& sql : GetParam().Statements)
        Run(sql);
    // Compares the full result, so a surplus row fails the case as surely as a missing or wrong
    // one.
    EXPECT_EQ(Sqlite(GetParam().Query), GetParam().Expected);
}

// Uses up two system names: SYS_C004711 for the NOT NULL on DNAME and SYS_C004712 for the unique
// LOC. The primary key has a name of its own and takes no number. Adding an unnamed constraint
// here would shift the names expected in many cases below.
const char kDept[] = "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,\n"
                     "  DNAME VARCHAR2(14) NOT NULL, LOC VARCHAR2(13) UNIQUE)";
// Has to run after kDept, which it references. Its unnamed constraints then continue the numbering
// in column order: 4713 for the NOT NULL on empno, 4714 for the reference to dept, 4715 for the
// check on sal. Written in lower case on purpose of the expected rows: names come back in upper
// case, check conditions as typed. The reference to emp itself precedes the primary key it relies
// on.
const char kEmp[] = "create table emp (empno number(4) not null, ename varchar2(10),\n"
                    "  deptno number(2) references dept on delete cascade,\n"
                    "  mgr number(4) constraint fk_mgr references emp (empno),\n"
                    "  sal number(7,2) check (sal > 0), constraint pk_emp primary key (empno),\n"
                    "  constraint ck_emp check (ename <> 'KING' or mgr is null))";

// Rows for tables and their constraints. A default is kept as source text up to the next token,
// blanks included: DEFAULT 10 NOT NULL gives "10 " with length 3, and SYSDATE followed by a line
// break gives length 8. A foreign key column without a type takes that of the key it references,
// so DEPTNO in table E becomes NUMBER with precision 2 and LOC becomes VARCHAR2 of 13. In a
// composite key POSITION follows the constraint's list, not the table: UNIQUE (B, A) puts B at 1
// and A at 2.
INSTANTIATE_TEST_SUITE_P(Ddl, DictionaryCase, ::testing::Values(
    TDictCase{"named and system-named constraints", {kDept},
              "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, GENERATED, INDEX_NAME "
              "FROM USER_CONSTRAINTS ORDER BY CONSTRAINT_NAME",
              {{"PK_DEPT", "P", "DEPT", "", "USER NAME", "PK_DEPT"},
               {"SYS_C004711", "C", "DEPT", "\"DNAME\" IS NOT NULL", "GENERATED NAME", ""},
               {"SYS_C004712", "U", "DEPT", "", "GENERATED NAME", "SYS_C004712"}}},
    TDictCase{"foreign keys and checks", {kDept, kEmp},
              "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_CONSTRAINT_NAME, DELETE_RULE "
              "FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP' ORDER BY CONSTRAINT_NAME",
              {{"CK_EMP", "C", "ename <> 'KING' or mgr is null", "", ""},
               {"FK_MGR", "R", "", "PK_EMP", "NO ACTION"},
               {"PK_EMP", "P", "", "", ""},
               {"SYS_C004713", "C", "\"EMPNO\" IS NOT NULL", "", ""},
               {"SYS_C004714", "R", "", "PK_DEPT", "CASCADE"},
               {"SYS_C004715", "C", "sal > 0", "", ""}}},
    TDictCase{"constraint columns", {kDept, kEmp, "CREATE TABLE PAIR (A NUMBER, B NUMBER, UNIQUE (B, A))"},
              "SELECT CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION FROM USER_CONS_COLUMNS "
              "WHERE TABLE_NAME <> 'DEPT' ORDER BY CONSTRAINT_NAME, POSITION, COLUMN_NAME",
              {{"CK_EMP", "EMP", "ENAME", ""}, {"CK_EMP", "EMP", "MGR", ""},
               {"FK_MGR", "EMP", "MGR", "1"}, {"PK_EMP", "EMP", "EMPNO", "1"},
               {"SYS_C004713", "EMP", "EMPNO", ""}, {"SYS_C004714", "EMP", "DEPTNO", "1"},
               {"SYS_C004715", "EMP", "SAL", ""},
               {"SYS_C004716", "PAIR", "B", "1"}, {"SYS_C004716", "PAIR", "A", "2"}}},
    TDictCase{"columns with types and defaults as written",
              {"CREATE TABLE T (A NUMBER, B NUMBER(7,2) DEFAULT 10 NOT NULL, C INTEGER,\n"
               " D VARCHAR(20) DEFAULT 'x' , E CHAR, F DATE DEFAULT SYSDATE\n, G LONG, H RAW(16),\n"
               " I CLOB, J BLOB, \"k\" CHAR(3) DEFAULT ( 'a' || 'b' ), L NUMBER(5,-2) PRIMARY KEY)"},
              "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, "
              "DEFAULT_LENGTH, DATA_DEFAULT FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T' ORDER BY COLUMN_ID",
              {{"A", "NUMBER", "22", "", "", "Y", "1", "", ""},
               {"B", "NUMBER", "22", "7", "2", "N", "2", "3", "10 "},
               {"C", "NUMBER", "22", "", "0", "Y", "3", "", ""},
               {"D", "VARCHAR2", "20", "", "", "Y", "4", "4", "'x' "},
               {"E", "CHAR", "1", "", "", "Y", "5", "", ""},
               {"F", "DATE", "7", "", "", "Y", "6", "8", "SYSDATE\n"},
               {"G", "LONG", "0", "", "", "Y", "7", "", ""},
               {"H", "RAW", "16", "", "", "Y", "8", "", ""},
               {"I", "CLOB", "4000", "", "", "Y", "9", "", ""},
               {"J", "BLOB", "4000", "", "", "Y", "10", "", ""},
               {"k", "CHAR", "3", "", "", "Y", "11", "14", "( 'a' || 'b' )"},
               {"L", "NUMBER", "22", "5", "-2", "N", "12", "", ""}}},
    TDictCase{"floating point and scale-only numbers",
              {"CREATE TABLE T (A FLOAT, B FLOAT(10), C REAL, D DOUBLE PRECISION, E NUMBER(*,2), F NUMBER(*),\n"
               " G NUMBER(*,-3))",
               "CREATE VIEW V AS SELECT B FROM T"},
              "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM USER_TAB_COLUMNS "
              "ORDER BY TABLE_NAME, COLUMN_ID",
              {{"T", "A", "FLOAT", "22", "126", ""}, {"T", "B", "FLOAT", "22", "10", ""},
               {"T", "C", "FLOAT", "22", "63", ""}, {"T", "D", "FLOAT", "22", "126", ""},
               {"T", "E", "NUMBER", "22", "", "2"}, {"T", "F", "NUMBER", "22", "", ""},
               {"T", "G", "NUMBER", "22", "", "-3"}, {"V", "B", "FLOAT", "22", "10", ""}}},
    TDictCase{"foreign key columns typed by their keys",
              {kDept, "CREATE TABLE E (ID NUMBER(4) PRIMARY KEY, DEPTNO REFERENCES DEPT, "
                      "BOSS CONSTRAINT FK_BOSS REFERENCES E NOT NULL, LOC REFERENCES DEPT (LOC))"},
              "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE FROM USER_TAB_COLUMNS "
              "WHERE TABLE_NAME = 'E' ORDER BY COLUMN_ID",
              {{"ID", "NUMBER", "22", "4", "0", "N"}, {"DEPTNO", "NUMBER", "22", "2", "0", "Y"},
               {"BOSS", "NUMBER", "22", "4", "0", "N"}, {"LOC", "VARCHAR2", "13", "", "", "Y"}}},
    TDictCase{"tables, objects and key indexes", {kDept},
              "SELECT o.OBJECT_NAME, o.OBJECT_TYPE, o.STATUS, t.TABLESPACE_NAME, i.UNIQUENESS, i.TABLE_NAME, "
              "c.COLUMN_NAME, c.COLUMN_POSITION, c.COLUMN_LENGTH, c.DESCEND FROM USER_OBJECTS o "
              "LEFT JOIN USER_TABLES t ON t.TABLE_NAME = o.OBJECT_NAME "
              "LEFT JOIN USER_INDEXES i ON i.INDEX_NAME = o.OBJECT_NAME "
              "LEFT JOIN USER_IND_COLUMNS c ON c.INDEX_NAME = o.OBJECT_NAME ORDER BY o.OBJECT_ID",
              {{"DEPT", "TABLE", "VALID", "USERS", "", "", "", "", "", ""},
               {"PK_DEPT", "INDEX", "VALID", "", "UNIQUE", "DEPT", "DEPTNO", "1", "22", "ASC"},
               {"SYS_C004712", "INDEX", "VALID", "", "UNIQUE", "DEPT", "LOC", "1", "13", "ASC"}}},
    TDictCase{"double-byte names stay as written",
              {"CREATE TABLE 社員 (テスト NUMBER, ポイント VARCHAR2(10) CONSTRAINT 表示 NOT NULL) TABLESPACE データ"},
              "SELECT c.TABLE_NAME, c.COLUMN_NAME, k.CONSTRAINT_NAME, t.TABLESPACE_NAME FROM USER_TAB_COLUMNS c "
              "JOIN USER_TABLES t ON t.TABLE_NAME = c.TABLE_NAME "
              "LEFT JOIN USER_CONS_COLUMNS k ON k.COLUMN_NAME = c.COLUMN_NAME ORDER BY c.COLUMN_ID",
              {{"社員", "テスト", "", "データ"}, {"社員", "ポイント", "表示", "データ"}}}));

// The odd spacing, mixed case and comments are the point: USER_SOURCE has to return them
// unchanged. The stored text starts at the word Procedure, without CREATE OR REPLACE, and the line
// break after the last END; is dropped, which leaves six lines. Only the catalog name is folded,
// to RAISE_SAL.
const char kProcedure[] = "CREATE OR REPLACE Procedure Raise_Sal(p_Empno NUMBER) IS\n"
                          "  -- ten per cent\n"
                          "  v emp.sal%TYPE;\n"
                          "BEGIN\n"
                          "  UPDATE emp SET sal = sal * 1.1 WHERE empno = p_Empno; /* all */\n"
                          "END;\n";
const char kTrigger[] = "create or replace trigger Emp_Biu\n"
                        "before insert or update of sal on emp\n"
                        "for each row\n"
                        "when (new.sal > 0 /* paid */)\n"
                        "declare\n"
                        "  n number; -- unused\n"
                        "begin\n"
                        "  :new.ename := upper(:new.ename);\n"
                        "end;";

// Rows for the other kinds of object. View text is stored from SELECT on, with its line break and
// WITH READ ONLY: 28 characters up to and including the break plus 27 after it give the
// TEXT_LENGTH of 55. The view column made of DNAME || '!' gets length 15, the 14 of DNAME plus
// one. A sequence counting down starts at its maximum, so DOWN reports -1 as both MAX_VALUE and
// LAST_NUMBER. The index called DEPT on table DEPT shows that the two names do not collide.
INSTANTIATE_TEST_SUITE_P(Objects, DictionaryCase, ::testing::Values(
    TDictCase{"index columns", {kDept, "CREATE UNIQUE INDEX DEPT_IX ON DEPT (DNAME DESC, LOC) TABLESPACE IDX PCTFREE 5",
                                "CREATE INDEX DEPT ON DEPT (DNAME)"},
              "SELECT i.INDEX_NAME, i.INDEX_TYPE, i.UNIQUENESS, i.TABLESPACE_NAME, c.COLUMN_NAME, c.COLUMN_POSITION, "
              "c.COLUMN_LENGTH, c.DESCEND FROM USER_INDEXES i JOIN USER_IND_COLUMNS c ON c.INDEX_NAME = i.INDEX_NAME "
              "WHERE i.INDEX_NAME <> 'PK_DEPT' AND i.INDEX_NAME NOT LIKE 'SYS%' ORDER BY 1, 6",
              {{"DEPT", "NORMAL", "NONUNIQUE", "USERS", "DNAME", "1", "14", "ASC"},
               {"DEPT_IX", "NORMAL", "UNIQUE", "IDX", "DNAME", "1", "14", "DESC"},
               {"DEPT_IX", "NORMAL", "UNIQUE", "IDX", "LOC", "2", "13", "ASC"}}},
    TDictCase{"sequences", {"CREATE SEQUENCE UP START WITH 5 INCREMENT BY 2 MAXVALUE 100 CYCLE NOCACHE ORDER",
                            "CREATE SEQUENCE DOWN INCREMENT BY -1"},
              "SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, "
              "LAST_NUMBER FROM USER_SEQUENCES ORDER BY 1",
              {{"DOWN", "-1.0e+26", "-1", "-1", "N", "N", "20", "-1"},
               {"UP", "1", "100", "2", "Y", "Y", "0", "5"}}},
    TDictCase{"view text and columns", {kDept, "CREATE OR REPLACE FORCE VIEW Dept_V (NO, \"Name\") AS\n"
                                               "  SELECT DEPTNO, DNAME || '!'\n  FROM DEPT  WITH READ ONLY"},
              "SELECT v.VIEW_NAME, v.TEXT_LENGTH, v.TEXT, v.VIEW_TYPE, c.COLUMN_NAME, c.DATA_TYPE, c.DATA_LENGTH, "
              "c.DATA_PRECISION, c.NULLABLE, c.COLUMN_ID FROM USER_VIEWS v JOIN USER_TAB_COLUMNS c "
              "ON c.TABLE_NAME = v.VIEW_NAME ORDER BY c.COLUMN_ID",
              {{"DEPT_V", "55", "SELECT DEPTNO, DNAME || '!'\n  FROM DEPT  WITH READ ONLY", "", "NO", "NUMBER", "22",
                "2", "N", "1"},
               {"DEPT_V", "55", "SELECT DEPTNO, DNAME || '!'\n  FROM DEPT  WITH READ ONLY", "", "Name", "VARCHAR2",
                "15", "", "Y", "2"}}},
    TDictCase{"stored code lines as written", {kProcedure, "CREATE PACKAGE BODY Emp_Pkg AS\nEND;"},
              "SELECT NAME, TYPE, LINE, TEXT FROM USER_SOURCE ORDER BY TYPE, NAME, LINE",
              {{"EMP_PKG", "PACKAGE BODY", "1", "PACKAGE BODY Emp_Pkg AS\n"},
               {"EMP_PKG", "PACKAGE BODY", "2", "END;"},
               {"RAISE_SAL", "PROCEDURE", "1", "Procedure Raise_Sal(p_Empno NUMBER) IS\n"},
               {"RAISE_SAL", "PROCEDURE", "2", "  -- ten per cent\n"},
               {"RAISE_SAL", "PROCEDURE", "3", "  v emp.sal%TYPE;\n"},
               {"RAISE_SAL", "PROCEDURE", "4", "BEGIN\n"},
               {"RAISE_SAL", "PROCEDURE", "5", "  UPDATE emp SET sal = sal * 1.1 WHERE empno = p_Empno; /* all */\n"},
               {"RAISE_SAL", "PROCEDURE", "6", "END;"}}},
    TDictCase{"trigger fields", {kDept, kEmp, kTrigger,
                                 "CREATE TRIGGER EMP_AD AFTER DELETE ON EMP REFERENCING OLD AS GONE BEGIN NULL; END;"},
              "SELECT TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_OWNER, BASE_OBJECT_TYPE, TABLE_NAME, "
              "COLUMN_NAME, REFERENCING_NAMES, WHEN_CLAUSE, STATUS, DESCRIPTION, TRIGGER_BODY FROM USER_TRIGGERS "
              "ORDER BY 1",
              {{"EMP_AD", "AFTER STATEMENT", "DELETE", "SCOTT", "TABLE", "EMP", "",
                "REFERENCING NEW AS NEW OLD AS GONE", "", "ENABLED", "EMP_AD AFTER DELETE ON EMP REFERENCING OLD AS GONE ",
                "BEGIN NULL; END;"},
               {"EMP_BIU", "BEFORE EACH ROW", "INSERT OR UPDATE", "SCOTT", "TABLE", "EMP", "",
                "REFERENCING NEW AS NEW OLD AS OLD", "new.sal > 0 /* paid */", "ENABLED",
                "Emp_Biu\nbefore insert or update of sal on emp\nfor each row\n",
                "declare\n  n number; -- unused\nbegin\n  :new.ename := upper(:new.ename);\nend;"}}},
    TDictCase{"trigger source", {kDept, kEmp, kTrigger},
              "SELECT NAME, TYPE, LINE, TEXT FROM USER_SOURCE WHERE LINE IN (1, 9) ORDER BY LINE",
              {{"EMP_BIU", "TRIGGER", "1", "trigger Emp_Biu\n"}, {"EMP_BIU", "TRIGGER", "9", "end;"}}},
    TDictCase{"comments", {kDept, "COMMENT ON TABLE DEPT IS '部署'", "COMMENT ON COLUMN DEPT.DNAME IS 'name'",
                           "COMMENT ON COLUMN SCOTT.DEPT.LOC IS 'where'", "COMMENT ON COLUMN DEPT.LOC IS ''"},
              "SELECT t.TABLE_NAME, t.TABLE_TYPE, t.COMMENTS, c.COLUMN_NAME, c.COMMENTS FROM USER_TAB_COMMENTS t "
              "JOIN USER_COL_COMMENTS c ON c.TABLE_NAME = t.TABLE_NAME ORDER BY c.COLUMN_NAME",
              {{"DEPT", "TABLE", "部署", "DEPTNO", ""}, {"DEPT", "TABLE", "部署", "DNAME", "name"},
               {"DEPT", "TABLE", "部署", "LOC", ""}}}));

// --- DDL errors: the server's code at the offending token

struct TErrorCase
{
    // Label for the failure output, printed by the PrintTo below.
    const char* Name;
    // Set-up in the server's SQL that is expected to succeed. It runs before the snapshots are
    // taken, so what it creates does not count as something the failing statement left.
    std::vector<std::string> Before;
    // The one statement that has to fail.
    std::string Sql;
    // The number of the server's error without its ORA- prefix: 955 stands for ORA-00955.
    int Code;
    // Counted from zero to the first character of the offending token. In "CREATE TABLE t (B
    // NUMBER)" the name t follows 13 characters, so a name in use is reported at 13.
    size_t Offset;
};
// Same role as the printer for the dictionary cases: it keeps failure output readable.
void PrintTo(const TErrorCase& C, std::ostream* Os) { *Os << C.Name; }

// Fixture for statements that must be refused. Its two instantiations, one for tables and one for
// the other objects and for users, share the test below.
class DdlErrorCase : public EngineTest, public ::testing::WithParamInterface<TErrorCase> {};

// Checks two things about a refused statement: that it reports the right code at the right place,
// and that it is undone as a whole. The second is done by taking snapshots before and after and
// comparing them.
TEST_P(DdlErrorCase, ReportsTheServersCodeAndLeavesNothing)
{
    for (const std::string& sql : GetParam().Before)
        Run(sql);
    // The snapshots read the base tables in main, not the USER_ views, so leftovers that a view
    // would filter out are seen as well. The fixed ORDER BY lets the two readings be compared
    // directly.
    TRows objects = Sqlite("SELECT * FROM main.STANDIN_OBJECTS ORDER BY OBJECT_ID");
    TRows columns = Sqlite("SELECT * FROM main.STANDIN_TAB_COLUMNS ORDER BY TABLE_NAME, COLUMN_ID");
    TRows constraints = Sqlite("SELECT * FROM main.STANDIN_CONSTRAINTS ORDER BY CONSTRAINT_NAME");
    // Lists what SQLite itself holds in the user's schema. A table or index created before the
    // error was noticed would show up here even if the catalog tables were untouched.
    TRows sqlite = Sqlite("SELECT type, name FROM \"SCOTT\".sqlite_schema ORDER BY name");
    size_t offset = 0;
    // Fails answers the error code and fills in the offset, so both expectations come from one
    // execution. Running the statement a second time could meet a different state.
    EXPECT_EQ(Fails(GetParam().Sql, &offset), GetParam().Code);
    EXPECT_EQ(offset, GetParam().Offset);
    // The same queries as before the failure. An error found late, such as a bad second column,
    // must not leave the object or the columns already handled.
    EXPECT_EQ(Sqlite("SELECT * FROM main.STANDIN_OBJECTS ORDER BY OBJECT_ID"), objects);
    EXPECT_EQ(Sqlite("SELECT * FROM main.STANDIN_TAB_COLUMNS ORDER BY TABLE_NAME, COLUMN_ID"), columns);
    EXPECT_EQ(Sqlite("SELECT * FROM main.STANDIN_CONSTRAINTS ORDER BY CONSTRAINT_NAME"), constraints);
    EXPECT_EQ(Sqlite("SELECT type, name FROM \"SCOTT\".sqlite_schema ORDER BY name"), sqlite);
}

// The offsets can be counted: in "CREATE TABLE T (A VARCHAR2(4001))" A stands at 16, the type at
// 18 and the length at 27, which is where 910 points. Where something is missing, the offset is
// that of the token found in its place: after "DEFAULT 1 +" it is the comma at 36. For a negative
// scale it is the minus sign. Code 3001, unimplemented feature, marks SQL that the engine refuses
// outright, such as CREATE TABLE AS SELECT.
INSTANTIATE_TEST_SUITE_P(Ddl, DdlErrorCase, ::testing::Values(
    TErrorCase{"name in use", {"CREATE TABLE T (A NUMBER)"}, "CREATE TABLE t (B NUMBER)", 955, 13},
    TErrorCase{"duplicate column", {}, "CREATE TABLE T (A NUMBER, a DATE)", 957, 26},
    TErrorCase{"unknown type", {}, "CREATE TABLE T (A TEXT)", 902, 18},
    TErrorCase{"VARCHAR2 too long", {}, "CREATE TABLE T (A VARCHAR2(4001))", 910, 27},
    TErrorCase{"RAW too long", {}, "CREATE TABLE T (A RAW(2001))", 910, 22},
    TErrorCase{"precision out of range", {}, "CREATE TABLE T (A NUMBER(39))", 1727, 25},
    TErrorCase{"scale out of range", {}, "CREATE TABLE T (A NUMBER(5,128))", 1728, 27},
    TErrorCase{"precision zero", {}, "CREATE TABLE T (A NUMBER(0,2))", 1727, 25},
    TErrorCase{"scale without precision out of range", {}, "CREATE TABLE T (A NUMBER(*,-85))", 1728, 27},
    TErrorCase{"binary precision zero", {}, "CREATE TABLE T (A FLOAT(0))", 1724, 24},
    TErrorCase{"binary precision too large", {}, "CREATE TABLE T (A FLOAT(127))", 1724, 24},
    TErrorCase{"DOUBLE without PRECISION", {}, "CREATE TABLE T (A DOUBLE)", 902, 18},
    TErrorCase{"two LONG columns", {}, "CREATE TABLE T (A LONG, B LONG RAW)", 1754, 24},
    TErrorCase{"two primary keys", {}, "CREATE TABLE T (A NUMBER PRIMARY KEY, B NUMBER, PRIMARY KEY (B))", 2260, 48},
    TErrorCase{"constraint name in use", {"CREATE TABLE T (A NUMBER CONSTRAINT C1 UNIQUE)"},
               "CREATE TABLE U (A NUMBER CONSTRAINT C1 NOT NULL)", 2264, 36},
    TErrorCase{"unknown key column", {}, "CREATE TABLE T (A NUMBER, UNIQUE (A, B))", 904, 37},
    TErrorCase{"unknown referenced table", {}, "CREATE TABLE T (A NUMBER PRIMARY KEY, B NUMBER REFERENCES X)", 942, 58},
    TErrorCase{"reference to no key", {"CREATE TABLE P (A NUMBER)"},
               "CREATE TABLE T (A NUMBER REFERENCES P (A))", 2270, 36},
    TErrorCase{"check on an unknown column", {}, "CREATE TABLE T (A NUMBER CHECK (B > 0))", 904, 32},
    TErrorCase{"check comparing a number with text", {}, "CREATE TABLE T (A NUMBER CHECK (A > '1'))", 3001, 36},
    TErrorCase{"check on a CHAR column", {}, "CREATE TABLE T (A CHAR(2) CHECK (A IN ('X', 'Y')))", 3001, 33},
    TErrorCase{"check with a function", {}, "CREATE TABLE T (A VARCHAR2(5) CHECK (UPPER(A) = A))", 3001, 37},
    TErrorCase{"typeless column without a key", {}, "CREATE TABLE T (A NUMBER, B CONSTRAINT C NOT NULL)", 902, 26},
    TErrorCase{"default that is no expression", {}, "CREATE TABLE T (A NUMBER DEFAULT 1 +, B DATE)", 936, 36},
    TErrorCase{"create table as select", {}, "CREATE TABLE T (A NUMBER) AS SELECT 1 FROM DUAL", 3001, 26},
    TErrorCase{"create table as select, no list", {}, "CREATE TABLE T AS SELECT 1 A FROM DUAL", 3001, 15},
    TErrorCase{"create table as select, names", {}, "CREATE TABLE T (A, B) AS SELECT 1, 2 FROM DUAL", 3001, 22},
    TErrorCase{"missing parenthesis", {}, "CREATE TABLE T A NUMBER", 906, 15}));

// The same contract for indexes, views, sequences, code and users. A name in use gives 955 for
// tables, indexes, views, sequences and procedures, but 4081 for a trigger. An index on columns
// already indexed is reported at the opening parenthesis of its list, offset 23, not at a column.
// The last two cases run as a user without DBA, where the refusal for lack of privilege points at
// the start of the statement.
INSTANTIATE_TEST_SUITE_P(Objects, DdlErrorCase, ::testing::Values(
    TErrorCase{"index on an unknown table", {}, "CREATE INDEX I ON T (A)", 942, 18},
    TErrorCase{"index name in use", {kDept, "CREATE INDEX I ON DEPT (DNAME)"}, "CREATE INDEX I ON DEPT (DNAME, LOC)", 955, 13},
    TErrorCase{"index on indexed columns", {kDept}, "CREATE INDEX I ON DEPT (DEPTNO)", 1408, 23},
    TErrorCase{"index on an expression", {kDept}, "CREATE INDEX I ON DEPT (UPPER(DNAME))", 3001, 24},
    TErrorCase{"unique index on duplicates", {kDept, "INSERT INTO DEPT VALUES (1, 'A', 'X')",
                                              "INSERT INTO DEPT VALUES (2, 'A', 'Y')"},
               "CREATE UNIQUE INDEX I ON DEPT (DNAME)", 1452, 20},
    TErrorCase{"sequence named like a table", {kDept}, "CREATE SEQUENCE DEPT", 955, 16},
    TErrorCase{"view named like a table", {kDept}, "CREATE OR REPLACE VIEW DEPT AS SELECT 1 X FROM DUAL", 955, 23},
    TErrorCase{"procedure named like a table", {kDept}, "CREATE PROCEDURE dept IS BEGIN NULL; END;", 955, 17},
    TErrorCase{"view with too few names", {kDept}, "CREATE VIEW V (A) AS SELECT DEPTNO, DNAME FROM DEPT", 1730, 12},
    TErrorCase{"trigger on an unknown table", {}, "CREATE TRIGGER TR BEFORE INSERT ON T BEGIN NULL; END;", 942, 35},
    TErrorCase{"trigger name in use", {kDept, "CREATE TRIGGER TR BEFORE INSERT ON DEPT BEGIN NULL; END;"},
               "CREATE TRIGGER TR AFTER DELETE ON DEPT BEGIN NULL; END;", 4081, 15},
    TErrorCase{"comment on an unknown column", {kDept}, "COMMENT ON COLUMN DEPT.X IS 'x'", 904, 23},
    TErrorCase{"drop an unknown table", {}, "DROP TABLE T", 942, 11},
    TErrorCase{"drop a referenced table", {kDept, kEmp}, "DROP TABLE DEPT", 2449, 11},
    TErrorCase{"drop a view as a table", {kDept, "CREATE VIEW V AS SELECT DEPTNO FROM DEPT"}, "DROP TABLE V", 942, 11},
    TErrorCase{"drop an unknown index", {}, "DROP INDEX I", 1418, 11},
    TErrorCase{"drop a key's index", {kDept}, "DROP INDEX PK_DEPT", 2429, 11},
    TErrorCase{"drop an unknown view", {}, "DROP VIEW V", 942, 10},
    TErrorCase{"drop an unknown sequence", {}, "DROP SEQUENCE S", 2289, 14},
    TErrorCase{"drop an unknown procedure", {}, "DROP PROCEDURE P", 4043, 15},
    TErrorCase{"drop a package body without one", {"CREATE PACKAGE P IS END;"}, "DROP PACKAGE BODY P", 4043, 18},
    TErrorCase{"drop an unknown trigger", {}, "DROP TRIGGER T", 4080, 13},
    TErrorCase{"alter", {kDept}, "ALTER TABLE DEPT ADD (X NUMBER)", 3001, 0},
    TErrorCase{"role", {kDept}, "CREATE ROLE R", 3001, 7},
    TErrorCase{"user as a user without DBA", {}, "CREATE USER X IDENTIFIED BY Y", 1031, 0},
    TErrorCase{"grant as a user without DBA", {}, "GRANT CONNECT TO SCOTT", 1031, 0}));

// --- Constraints at work: what SQLite sees of an insert, update or delete

struct TEnforceCase
{
    // Label for the failure output, as in the other case structs.
    const char* Name;
    // These bypass the engine's translation, so names have to be quoted and carry the schema, as
    // in "SCOTT"."DEPT".
    std::vector<std::string> Before; // straight SQLite, all must run
    std::string Sql;                 // straight SQLite
    // Compared in full, including the line break that ends each server message.
    std::string Message;             // "" when it runs
};
// Keeps the SQL of a failing case out of its label; the name alone identifies it.
void PrintTo(const TEnforceCase& C, std::ostream* Os) { *Os << C.Name; }

// Fixture for constraint checks on plain SQLite statements, which shows that the checks live in
// the database itself and do not depend on the engine compiling the statement.
class EnforceCase : public EngineTest, public ::testing::WithParamInterface<TEnforceCase> {};

// Builds the same four tables for each case, adds the case's rows and then compares the message of
// one more statement.
TEST_P(EnforceCase, RaisesTheServersMessage)
{
    // DEPT first, then EMP: the foreign key needs its parent, and this order yields the names
    // SYS_C004712, SYS_C004714 and SYS_C004715 that the expected messages contain.
    Run(kDept);
    Run(kEmp);
    // Both columns of this key may be NULL, which the cases on partly NULL keys need. It has a
    // name, so it takes no system number.
    Run("CREATE TABLE PAIR (A NUMBER, B NUMBER, CONSTRAINT UQ_PAIR UNIQUE (A, B))");
    // The key's name mixes case and contains a single quote, so a message or generated SQL that
    // folds the name or quotes it wrongly shows up. The two NOT NULL columns stand in the order N,
    // M, which decides which of them is named when both are NULL.
    Run("CREATE TABLE ODD (K NUMBER CONSTRAINT \"pk_Odd'q\" PRIMARY KEY, N VARCHAR2(5) NOT NULL, "
        "M NUMBER NOT NULL, U NUMBER)");
    // A unique index without a constraint behind it. Its violations are still reported as a unique
    // constraint, with the index's name.
    Run("CREATE UNIQUE INDEX \"ix_u\" ON ODD (U)");
    // Stops the case at the first set-up statement that fails. Going on would test the last
    // statement against missing rows and hide the real cause.
    for (const std::string& sql : GetParam().Before)
        ASSERT_EQ(SqliteFails(sql), "") << sql;
    // An empty text means the statement ran, so cases that must pass and cases that must fail
    // share this one comparison.
    EXPECT_EQ(SqliteFails(GetParam().Sql), GetParam().Message);
}

// Parents for the rows of EMP. Department 20 has no location, so the unique LOC holds one real
// value, NEW YORK, for the duplicate case to hit.
const std::string kDepts = "INSERT INTO \"SCOTT\".\"DEPT\" VALUES (10, 'ACCOUNTING', 'NEW YORK'), (20, 'RESEARCH', NULL)";
// Two rows that differ in K and in U, so that moving either value onto the other row's breaks just
// the one key the case is about.
const std::string kOdds = "INSERT INTO \"SCOTT\".\"ODD\" VALUES (1, 'A', 1, 1), (2, 'B', 2, 2)";
// Needs kDepts first for departments 10 and 20. KING satisfies the check on two columns because
// his MGR is NULL, and JONES points to him, which gives the child-found cases a record to find.
const std::string kEmps = "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"ENAME\", \"DEPTNO\", \"MGR\", \"SAL\") VALUES "
                          "(7839, 'KING', 10, NULL, 5000), (7566, 'JONES', 20, 7839, 2975)";

// NULLs are the delicate part. SQLite's own unique indexes treat NULLs as distinct, whereas the
// server counts partly NULL keys as equal: (1, NULL) twice is a violation, (NULL, NULL) twice is
// not, and (1, NULL) beside (NULL, 1) differs. When several columns are NULL, the first in table
// order is named: setting M and then N to NULL reports N. A check that evaluates to unknown
// passes, so a NULL SAL is accepted.
INSTANTIATE_TEST_SUITE_P(Ddl, EnforceCase, ::testing::Values(
    TEnforceCase{"valid rows", {kDepts}, kEmps, ""},
    TEnforceCase{"NULL into a NOT NULL column", {},
                 "INSERT INTO \"SCOTT\".\"DEPT\" (\"DEPTNO\") VALUES (10)",
                 "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DNAME\")\n"},
    TEnforceCase{"NULL into a key column", {},
                 "INSERT INTO \"SCOTT\".\"DEPT\" (\"DNAME\") VALUES ('X')",
                 "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DEPTNO\")\n"},
    TEnforceCase{"update to NULL", {kDepts}, "UPDATE \"SCOTT\".\"DEPT\" SET \"DNAME\" = NULL",
                 "ORA-01407: cannot update (\"SCOTT\".\"DEPT\".\"DNAME\") to NULL\n"},
    TEnforceCase{"duplicate primary key", {kDepts},
                 "INSERT INTO \"SCOTT\".\"DEPT\" VALUES (10, 'X', 'Y')",
                 "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated\n"},
    TEnforceCase{"key updated onto another", {kDepts},
                 "UPDATE \"SCOTT\".\"DEPT\" SET \"DEPTNO\" = 10 WHERE \"DEPTNO\" = 20",
                 "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated\n"},
    TEnforceCase{"a row keeping its own key", {kDepts},
                 "UPDATE \"SCOTT\".\"DEPT\" SET \"DEPTNO\" = 10, \"LOC\" = 'X' WHERE \"DEPTNO\" = 10", ""},
    TEnforceCase{"system-named unique key", {kDepts},
                 "INSERT INTO \"SCOTT\".\"DEPT\" VALUES (30, 'X', 'NEW YORK')",
                 "ORA-00001: unique constraint (SCOTT.SYS_C004712) violated\n"},
    TEnforceCase{"unique keys all NULL", {"INSERT INTO \"SCOTT\".\"PAIR\" VALUES (NULL, NULL)"},
                 "INSERT INTO \"SCOTT\".\"PAIR\" VALUES (NULL, NULL)", ""},
    TEnforceCase{"unique keys partly NULL", {"INSERT INTO \"SCOTT\".\"PAIR\" VALUES (1, NULL)"},
                 "INSERT INTO \"SCOTT\".\"PAIR\" VALUES (1, NULL)",
                 "ORA-00001: unique constraint (SCOTT.UQ_PAIR) violated\n"},
    TEnforceCase{"partly NULL key updated onto another",
                 {"INSERT INTO \"SCOTT\".\"PAIR\" VALUES (1, NULL), (2, NULL)"},
                 "UPDATE \"SCOTT\".\"PAIR\" SET \"A\" = 1 WHERE \"A\" = 2",
                 "ORA-00001: unique constraint (SCOTT.UQ_PAIR) violated\n"},
    TEnforceCase{"key named in lower case with a quote", {kOdds},
                 "INSERT INTO \"SCOTT\".\"ODD\" VALUES (1, 'C', 3, 3)",
                 "ORA-00001: unique constraint (SCOTT.pk_Odd'q) violated\n"},
    TEnforceCase{"key named in lower case updated onto another", {kOdds},
                 "UPDATE \"SCOTT\".\"ODD\" SET \"K\" = 1 WHERE \"K\" = 2",
                 "ORA-00001: unique constraint (SCOTT.pk_Odd'q) violated\n"},
    TEnforceCase{"unique index", {kOdds},
                 "INSERT INTO \"SCOTT\".\"ODD\" VALUES (3, 'C', 3, 1)",
                 "ORA-00001: unique constraint (SCOTT.ix_u) violated\n"},
    TEnforceCase{"unique index updated onto another", {kOdds},
                 "UPDATE \"SCOTT\".\"ODD\" SET \"U\" = 2 WHERE \"K\" = 1",
                 "ORA-00001: unique constraint (SCOTT.ix_u) violated\n"},
    TEnforceCase{"several NULL columns name the first", {},
                 "INSERT INTO \"SCOTT\".\"ODD\" (\"U\") VALUES (1)",
                 "ORA-01400: cannot insert NULL into (\"SCOTT\".\"ODD\".\"K\")\n"},
    TEnforceCase{"several columns updated to NULL name the first", {kOdds},
                 "UPDATE \"SCOTT\".\"ODD\" SET \"M\" = NULL, \"N\" = NULL",
                 "ORA-01407: cannot update (\"SCOTT\".\"ODD\".\"N\") to NULL\n"},
    TEnforceCase{"partly NULL keys that differ", {"INSERT INTO \"SCOTT\".\"PAIR\" VALUES (1, NULL)"},
                 "INSERT INTO \"SCOTT\".\"PAIR\" VALUES (NULL, 1)", ""},
    TEnforceCase{"missing parent", {kDepts},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"DEPTNO\") VALUES (1, 50)",
                 "ORA-02291: integrity constraint (SCOTT.SYS_C004714) violated - parent key not found\n"},
    TEnforceCase{"missing parent in the same table", {kDepts},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"MGR\") VALUES (1, 2)",
                 "ORA-02291: integrity constraint (SCOTT.FK_MGR) violated - parent key not found\n"},
    TEnforceCase{"NULL foreign key", {kDepts},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"DEPTNO\") VALUES (1, NULL)", ""},
    TEnforceCase{"child found on delete", {kDepts, kEmps},
                 "DELETE FROM \"SCOTT\".\"EMP\" WHERE \"EMPNO\" = 7839",
                 "ORA-02292: integrity constraint (SCOTT.FK_MGR) violated - child record found\n"},
    TEnforceCase{"child found on key update", {kDepts, kEmps},
                 "UPDATE \"SCOTT\".\"EMP\" SET \"EMPNO\" = 1 WHERE \"EMPNO\" = 7839",
                 "ORA-02292: integrity constraint (SCOTT.FK_MGR) violated - child record found\n"},
    TEnforceCase{"check violated", {kDepts},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"SAL\") VALUES (1, 0)",
                 "ORA-02290: check constraint (SCOTT.SYS_C004715) violated\n"},
    TEnforceCase{"check on two columns", {kDepts, kEmps},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"ENAME\", \"MGR\") VALUES (1, 'KING', 7839)",
                 "ORA-02290: check constraint (SCOTT.CK_EMP) violated\n"},
    TEnforceCase{"unknown check passes", {kDepts},
                 "INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"SAL\") VALUES (1, NULL)", ""}));

// The same messages reach a statement of the server's SQL as its error.
TEST_F(EngineTest, ConstraintErrorsReachTheStatement)
{
    // Here the statements go through the engine's compiler instead of straight to SQLite, so the
    // test covers the way a constraint message travels from the database to the caller's
    // exception.
    Run(kDept);
    // The row the duplicate key collides with and the update tries to change. Without it the
    // UPDATE would touch no row and raise nothing.
    Run("INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK')");
    struct { const char* Sql; const char* Message; } cases[] = {
        {"INSERT INTO DEPT (DEPTNO, LOC) VALUES (20, 'X')",
         "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DNAME\")\n"},
        {"INSERT INTO DEPT VALUES (10, 'SALES', 'CHICAGO')", "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated\n"},
        {"UPDATE DEPT SET DNAME = ''", "ORA-01407: cannot update (\"SCOTT\".\"DEPT\".\"DNAME\") to NULL\n"}};
    // The cases share one table, and each relies on the failed ones before it having changed
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // Compiling and running both stand inside the try, so the error may come from either. The
        // line that records a failure is reached only when neither throws, since otherwise a
        // statement that wrongly succeeds would pass unnoticed.
        try {
            Compile(Session, c.Sql)->Run({});
            ADD_FAILURE() << "no error";
        } catch (const EOra& e) {
            // Compares characters, not pointers, and the whole message with its final line break.
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    // None of the three statements left a trace: there is still one row, and its name is the one
    // first inserted.
    EXPECT_EQ(Run("SELECT DEPTNO, DNAME FROM DEPT"), (TRows{{"10", "ACCOUNTING"}}));
}

// Covers the on delete cascade of kEmp's reference to dept. The statements run as plain SQLite, so
// the cascade has to happen in the database.
TEST_F(EngineTest, DeleteCascadesToChildren)
{
    Run(kDept);
    Run(kEmp);
    ASSERT_EQ(SqliteFails(kDepts), "");
    // One child per department and no managers, so that the reference of EMP to itself cannot stop
    // the delete.
    ASSERT_EQ(SqliteFails("INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"DEPTNO\") VALUES (1, 10), (2, 20)"), "");
    ASSERT_EQ(SqliteFails("DELETE FROM \"SCOTT\".\"DEPT\" WHERE \"DEPTNO\" = 10"), "");
    // Employee 2 in department 20 has to survive. An empty result would mean the cascade ignored
    // the key.
    EXPECT_EQ(Sqlite("SELECT \"EMPNO\" FROM \"SCOTT\".\"EMP\""), TRows{{"2"}});
}

// --- Describing what a statement names

TEST_F(EngineTest, DescribesTablesFromTheirColumns)
{
    // One column for each way a type can be described: with precision and scale, with neither,
    // with a scale alone, with a binary precision, and types that have no precision at all.
    Run("CREATE TABLE T (A NUMBER(7,2) NOT NULL, B NUMBER, C INTEGER, D VARCHAR2(9), E DATE, F LONG, "
        "G FLOAT(10), H NUMBER(*,2))");
    TObjectDesc t;
    // An empty owner stands for the session's own schema. The description is filled in through the
    // last argument, so a failure here ends the test before it is read.
    ASSERT_TRUE(DescribeObject(Session, "", "T", t));
    // The name to use in SQLite text: quoted and with the schema, ready to be put behind FROM.
    EXPECT_EQ(t.Sqlite, "\"SCOTT\".\"T\"");
    EXPECT_FALSE(t.IsView);
    // Has to be an ASSERT, because the loop below indexes eight columns without checking.
    ASSERT_EQ(t.Columns.size(), 8u);
    // As the server describes them: FLOAT(p) is a NUMBER of precision p and scale -127, a
    // scale without a precision has precision 38.
    struct { const char* Name; ub2 Type; ub2 Size; sb2 Precision; sb1 Scale; bool Nullable; } expected[] = {
        {"A", dtNumber, 22, 7, 2, false}, {"B", dtNumber, 22, 0, -127, true}, {"C", dtNumber, 22, 38, 0, true},
        {"D", dtVarchar2, 9, 0, 0, true}, {"E", dtDate, 7, 0, 0, true},      {"F", dtLong, 0, 0, 0, true},
        {"G", dtNumber, 22, 10, -127, true}, {"H", dtNumber, 22, 38, 2, true}};
    // Columns are expected in the order of the CREATE TABLE. For example INTEGER comes out as
    // precision 38 and scale 0, while a bare NUMBER has precision 0 and scale -127, the mark of a
    // number without a fixed scale.
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(t.Columns[i].Name, expected[i].Name);
        EXPECT_EQ(t.Columns[i].Type, expected[i].Type);
        EXPECT_EQ(t.Columns[i].Size, expected[i].Size);
        EXPECT_EQ(t.Columns[i].Precision, expected[i].Precision);
        EXPECT_EQ(t.Columns[i].Scale, expected[i].Scale);
        EXPECT_EQ(t.Columns[i].Nullable, expected[i].Nullable);
    }
    // The owner may also be given explicitly, with the same result.
    EXPECT_TRUE(DescribeObject(Session, "SCOTT", "T", t));
    // The owner is not ignored when the name alone would match.
    EXPECT_FALSE(DescribeObject(Session, "OTHER", "T", t));
    // The lookup is exact in case. A caller has to fold an unquoted name to upper case before
    // asking.
    EXPECT_FALSE(DescribeObject(Session, "", "t", t));
}

// Literals and bound texts alike: FLOAT(p) keeps the decimal digits p binary ones hold,
// NUMBER(*,s) rounds to its scale.
TEST_F(EngineTest, FloatAndScaleOnlyColumnsKeepRoundedNumbers)
{
    // The check on F makes sure that a constraint still works on a column whose values are rounded
    // on their way in.
    Run("CREATE TABLE T (ID NUMBER, F FLOAT CHECK (F <> 0), F5 FLOAT(5), S NUMBER(*,2))");
    // Five binary digits hold about one and a half decimal ones, kept as two significant digits:
    // 123.45 becomes 120 and -0.0314 becomes -0.031. The plain FLOAT is wide enough to leave
    // 1234.5678 alone. With a scale of 2 a half is rounded away from zero: 1.005 gives 1.01 and
    // -1234567.125 gives -1234567.13.
    const struct { const char* Column; const char* Value; const char* Stored; } cases[] = {
        {"F", "1234.5678", "1234.5678"}, {"F5", "123.45", "120"}, {"F5", "-0.0314", "-0.031"},
        {"S", "1.005", "1.01"},          {"S", "-1234567.125", "-1234567.13"}};
    // Counts on through all cases, two rows for each, so that the rows of a case can be picked out
    // without emptying the table.
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Value);
        // The common front of both inserts. Columns not named stay NULL, which the check on F
        // accepts because its result is then unknown.
        std::string insert = "INSERT INTO T (ID, " + std::string(c.Column) + ") VALUES (";
        // Here the number is a literal in the SQL text; the next statement binds the same digits
        // as text. Both ways have to round alike.
        Run(insert + std::to_string(++id) + ", " + c.Value + ")");
        Run(insert + std::to_string(++id) + ", :v)", {TValue::OfText(c.Value)});
        // After the two inserts id is the second row's number, so id - 1 is where this case
        // starts. The third case has rows 5 and 6 and reads from 5 on.
        EXPECT_EQ(Run("SELECT " + std::string(c.Column) + " FROM T WHERE ID >= " + std::to_string(id - 1)),
                  (TRows{{c.Stored}, {c.Stored}}));
    }
    // Zero is the one value the check forbids, and the code is that of a violated check.
    EXPECT_EQ(Fails("INSERT INTO T (F) VALUES (0)"), 2290);
}

TEST_F(EngineTest, DescribesDictionaryViewsAndDual)
{
    // Reused for each view below; at the end the test relies on what the last one left in it.
    TObjectDesc v;
    ASSERT_TRUE(DescribeObject(Session, "", "USER_TAB_COLUMNS", v));
    EXPECT_TRUE(v.IsView);
    std::vector<std::string> names;
    for (const TColumnDesc& c : v.Columns)
        names.push_back(c.Name);
    // The order counts here, because the expectations that follow pick columns by index: 0 is
    // TABLE_NAME, 4 is DATA_PRECISION and 9 is DATA_DEFAULT.
    EXPECT_EQ(names, (std::vector<std::string>{"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH",
                                                "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "COLUMN_ID",
                                                "DEFAULT_LENGTH", "DATA_DEFAULT"}));
    EXPECT_EQ(v.Columns[0].Type, dtVarchar2);
    EXPECT_EQ(v.Columns[0].Size, 30);
    EXPECT_FALSE(v.Columns[0].Nullable);
    EXPECT_EQ(v.Columns[4].Type, dtNumber);
    // Described like a bare NUMBER column of a table, without a fixed scale.
    EXPECT_EQ(v.Columns[4].Scale, -127);
    EXPECT_EQ(v.Columns[9].Type, dtLong);
    // Every described view reads as described: the SQLite object has the same columns.
    for (const char* name : {"USER_TABLES", "USER_TAB_COLUMNS", "USER_INDEXES", "USER_IND_COLUMNS",
                             "USER_CONSTRAINTS", "USER_CONS_COLUMNS", "USER_TRIGGERS", "USER_SOURCE",
                             "USER_VIEWS", "USER_SEQUENCES", "USER_OBJECTS", "USER_TAB_COMMENTS",
                             "USER_COL_COMMENTS", "USER_USERS", "USER_ROLE_PRIVS", "USER_SYS_PRIVS", "DUAL"}) {
        SCOPED_TRACE(name);
        // Overwrites the description from the pass before. An ASSERT, since the query below is
        // built from the name it returns.
        ASSERT_TRUE(DescribeObject(Session, "", name, v));
        sqlite3_stmt* stmt = nullptr;
        // Preparing is enough: the column count and names are known without stepping, so the view
        // needs no rows.
        ASSERT_EQ(sqlite3_prepare_v2(Session.Db, ("SELECT * FROM " + v.Sqlite).c_str(), -1, &stmt, nullptr),
                  SQLITE_OK);
        // Guards the loop below, which uses the statement's column number as an index into the
        // description.
        ASSERT_EQ(sqlite3_column_count(stmt), static_cast<int>(v.Columns.size()));
        // Both sides go through SqliteName before they are compared, so it is the mapped spelling
        // that has to agree.
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            EXPECT_EQ(SqliteName(sqlite3_column_name(stmt, i)), SqliteName(v.Columns[i].Name));
        // The statement belongs to the session's connection and is released before the next view
        // is prepared.
        sqlite3_finalize(stmt);
    }
    // Relies on DUAL being the last name in the list, so that v still describes it. A view added
    // to the list has to go before it. DUAL has its one row with X.
    EXPECT_EQ(Sqlite("SELECT * FROM " + v.Sqlite), TRows{{"X"}});
}

// An ALL_ view describes the columns it shares with its USER_ view as that view does, so that a
// query moved from one to the other reads the same kinds of values.
TEST_F(EngineTest, AllViewsDescribeTheirSharedColumnsAsTheUserViewsDo)
{
    // The common part of the names; the prefixes ALL_ and USER_ are put in front to get each pair
    // of views.
    for (const char* name : {"OBJECTS", "TAB_COLUMNS", "CONSTRAINTS"}) {
        SCOPED_TRACE(name);
        TObjectDesc all, user;
        ASSERT_TRUE(DescribeObject(Session, "", std::string("ALL_") + name, all));
        ASSERT_TRUE(DescribeObject(Session, "", std::string("USER_") + name, user));
        // Counts the matches, because a loop that finds no common name would otherwise pass
        // without comparing anything.
        int shared = 0;
        for (const TColumnDesc& a : all.Columns) {
            // Matches by name rather than by position, since the two views need not have the same
            // columns or the same order.
            for (const TColumnDesc& u : user.Columns) {
                if (a.Name != u.Name)
                    continue;
                SCOPED_TRACE(a.Name);
                ++shared;
                EXPECT_EQ(a.Type, u.Type);
                EXPECT_EQ(a.Size, u.Size);
                EXPECT_EQ(a.Nullable, u.Nullable);
            }
        }
        // A lower bound only: the views may come to share more columns without a change here.
        EXPECT_GE(shared, 3);
    }
}

// --- DROP and the rows it leaves

class DropTest : public EngineTest
{
protected:
    // Every row of the catalog and every SQLite object that belongs to SCOTT.
    TRows OwnedRows()
    {
        // Collects rows of different widths into one list. That is enough for the callers, which
        // only ask whether anything is left.
        TRows rows;
        // These tables have an OWNER column and can share one query. The table's name is put in
        // front of each row, so that a failed comparison tells where the leftover is.
        for (const char* table : {"STANDIN_OBJECTS", "STANDIN_TABLES", "STANDIN_TAB_COLUMNS", "STANDIN_CONSTRAINTS",
                                  "STANDIN_CONS_COLUMNS", "STANDIN_INDEXES", "STANDIN_TRIGGERS", "STANDIN_SOURCE",
                                  "STANDIN_VIEWS", "STANDIN_TAB_COMMENTS", "STANDIN_COL_COMMENTS"})
            for (auto& row : Sqlite(std::string("SELECT '") + table + "', * FROM main." + table + " WHERE OWNER = 'SCOTT'"))
                rows.push_back(row);
        // Index columns are owned through INDEX_OWNER and need a query of their own. The sequences
        // are appended with seven NULLs to reach the eight columns that UNION ALL requires on both
        // sides, so a change to STANDIN_IND_COLUMNS has to be matched here. The sequence half has
        // no owner condition.
        for (auto& row : Sqlite("SELECT * FROM main.STANDIN_IND_COLUMNS WHERE INDEX_OWNER = 'SCOTT' UNION ALL "
                                  "SELECT SEQUENCE_NAME, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM main.STANDIN_SEQUENCES"))
            rows.push_back(row);
        // SQLite's own list of the schema, which catches a table, index, trigger or view whose
        // catalog rows are gone while the object remains.
        for (auto& row : Sqlite("SELECT type, name FROM \"SCOTT\".sqlite_schema"))
            rows.push_back(row);
        return rows;
    }
};

// Creates an object of each kind, drops them again and expects nothing at all to remain. Objects
// that go with their owner are not dropped by name, so the final comparison also covers them.
TEST_F(DropTest, LeavesNoDictionaryRow)
{
    // In order of dependence: DEPT before EMP, EMP before its index, trigger and view, and the
    // view before the INSTEAD OF trigger and the column comment on it.
    for (const char* sql : {kDept, kEmp, "CREATE INDEX EMP_ENAME ON EMP (ENAME)", kTrigger,
                            "CREATE VIEW EMP_V AS SELECT EMPNO, ENAME FROM EMP",
                            "CREATE TRIGGER EMP_V_IO INSTEAD OF INSERT ON EMP_V BEGIN NULL; END;",
                            "COMMENT ON TABLE EMP IS 'x'", "COMMENT ON COLUMN EMP_V.ENAME IS 'y'",
                            "CREATE SEQUENCE EMP_SEQ", kProcedure, "CREATE FUNCTION F RETURN NUMBER IS BEGIN RETURN 1; END;",
                            "CREATE PACKAGE P IS END;", "CREATE PACKAGE BODY P IS END;"})
        Run(sql);
    // Proves that OwnedRows does find these objects. Otherwise the empty result at the end would
    // say nothing.
    ASSERT_FALSE(OwnedRows().empty());
    // Without CASCADE CONSTRAINTS this would fail with 2449, as EMP still refers to DEPT.
    Run("DROP TABLE DEPT CASCADE CONSTRAINTS");
    // The foreign key to DEPT went with it: deleting nothing from EMP's parent is no longer checked.
    EXPECT_EQ(Sqlite("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE R_CONSTRAINT_NAME = 'PK_DEPT'"), TRows{});
    // There is no department 99. The row is accepted only if the enforcement in SQLite went away
    // along with the dictionary row.
    EXPECT_EQ(SqliteFails("INSERT INTO \"SCOTT\".\"EMP\" (\"EMPNO\", \"DEPTNO\") VALUES (1, 99)"), "");
    Run("DROP TABLE EMP");
    // A view outlives the table it reads and is only marked INVALID, so it needs a DROP of its
    // own.
    EXPECT_EQ(Sqlite("SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS WHERE OBJECT_TYPE = 'VIEW'"),
              (TRows{{"EMP_V", "INVALID"}}));
    // There is no DROP TRIGGER and no DROP PACKAGE BODY in this list: the view's trigger has to go
    // with the view and the body with its package.
    for (const char* sql : {"DROP VIEW EMP_V", "DROP SEQUENCE EMP_SEQ", "DROP PROCEDURE RAISE_SAL", "DROP FUNCTION F",
                            "DROP PACKAGE P"})
        Run(sql);
    EXPECT_EQ(OwnedRows(), TRows{});
}

// Covers what a table owns by itself, without other tables or views, and then whether its names
// can be used again.
TEST_F(DropTest, TakesATablesTriggersIndexesAndChecksWithIt)
{
    Run(kDept);
    Run("CREATE INDEX DEPT_LOC ON DEPT (LOC, DNAME)");
    Run("CREATE TRIGGER DEPT_BI BEFORE INSERT ON DEPT BEGIN NULL; END;");
    Run("DROP TABLE DEPT");
    // The index and the trigger were not dropped by name, so their rows can have gone only with
    // the table.
    EXPECT_EQ(OwnedRows(), TRows{});
    // The same names are free again, in every namespace.
    Run(kDept);
    // A leftover of the old index or trigger would make these fail as a name in use.
    Run("CREATE INDEX DEPT_LOC ON DEPT (LOC, DNAME)");
    Run("CREATE TRIGGER DEPT_BI BEFORE INSERT ON DEPT BEGIN NULL; END;");
    // Both rows have DEPTNO 1. The message shows that the new table has a working primary key
    // under its old name.
    EXPECT_EQ(SqliteFails("INSERT INTO \"SCOTT\".\"DEPT\" VALUES (1, 'A', 'B'), (1, 'C', 'D')"),
              "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated\n");
}

// A view's status follows the tables it reads, without the view being created again.
TEST_F(DropTest, ViewsTurnInvalidWithTheirTableAndValidWithItsReturn)
{
    Run("CREATE TABLE T (A NUMBER)");
    Run("CREATE VIEW V AS SELECT A FROM T");
    Run("DROP TABLE T");
    EXPECT_EQ(Sqlite("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'V'"), TRows{{"INVALID"}});
    // The same name with the same column, which is what the view's text needs to be usable again.
    Run("CREATE TABLE T (A NUMBER)");
    EXPECT_EQ(Sqlite("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'V'"), TRows{{"VALID"}});
}

// One name, X, is given to a table, its primary key with the index behind it, and a trigger. None
// of them may be refused because of the others.
TEST_F(DropTest, IndexesConstraintsAndTriggersHaveNamespacesOfTheirOwn)
{
    Run("CREATE TABLE X (A NUMBER CONSTRAINT X PRIMARY KEY, B NUMBER)");
    Run("CREATE UNIQUE INDEX Y ON X (B)");
    Run("CREATE TRIGGER X BEFORE INSERT ON X BEGIN NULL; END;");
    // Sorted by type. The key appears as the INDEX row; the constraint itself is not an object and
    // has no row here.
    EXPECT_EQ(Sqlite("SELECT OBJECT_TYPE FROM USER_OBJECTS WHERE OBJECT_NAME = 'X' ORDER BY 1"),
              (TRows{{"INDEX"}, {"TABLE"}, {"TRIGGER"}}));
    // The two rows differ in A and agree in B, so it is the index Y that is violated and not the
    // primary key X.
    EXPECT_EQ(SqliteFails("INSERT INTO \"SCOTT\".\"X\" VALUES (1, 1), (2, 1)"),
              "ORA-00001: unique constraint (SCOTT.Y) violated\n");
    // The same insert now has to pass. That also shows that the failed one kept neither row, since
    // a remaining A = 1 would break the primary key.
    Run("DROP INDEX Y");
    EXPECT_EQ(SqliteFails("INSERT INTO \"SCOTT\".\"X\" VALUES (1, 1), (2, 1)"), "");
}

// --- Users and privileges

TEST_F(EngineTest, SystemAdministersUsers)
{
    // Goes through a user's life: created, given rights, used, refused a drop while owning
    // objects, and dropped with CASCADE. LookupUser reads from the database path and so needs no
    // session of that user.
    EXPECT_TRUE(LookupUser(Path, "SYSTEM").Found);
    EXPECT_TRUE(SamePassword(LookupUser(Path, "SYSTEM").Password, "manager"));
    // Replaces the fixture's session. The statements that follow run as SYSTEM, whose DBA role
    // they need, until the next Open.
    Open("SYSTEM");
    EXPECT_EQ(Sqlite("SELECT GRANTED_ROLE FROM USER_ROLE_PRIVS"), TRows{{"DBA"}});
    // The name is not quoted and is therefore stored as ADAMS, the spelling used from here on.
    Run("CREATE USER Adams IDENTIFIED BY wood DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP "
        "QUOTA 10M ON USERS QUOTA UNLIMITED ON TOOLS");
    // Creating a user does not yet let it connect; the grant two statements further on does.
    EXPECT_FALSE(LookupUser(Path, "ADAMS").MaySession);
    EXPECT_EQ(Fails("CREATE USER ADAMS IDENTIFIED BY X"), 1920);
    // A mixed list: two roles and a system privilege. They end up in different views, which the
    // queries run as ADAMS check.
    Run("GRANT CONNECT, RESOURCE, CREATE VIEW TO ADAMS");
    EXPECT_TRUE(LookupUser(Path, "ADAMS").MaySession);
    // The three refusals are distinct: an unknown role, an unknown grantee, and a grant on an
    // object, which the engine does not implement.
    EXPECT_EQ(Fails("GRANT NOSUCHROLE TO ADAMS"), 1919);
    EXPECT_EQ(Fails("GRANT CONNECT TO NOBODY"), 1917);
    EXPECT_EQ(Fails("GRANT SELECT ON X TO ADAMS"), 3001);
    Open("ADAMS");
    // CREATE VIEW is missing here because it is a privilege and not a role; USER_SYS_PRIVS lists
    // it instead.
    EXPECT_EQ(Sqlite("SELECT USERNAME, GRANTED_ROLE FROM USER_ROLE_PRIVS ORDER BY 2"),
              (TRows{{"ADAMS", "CONNECT"}, {"ADAMS", "RESOURCE"}}));
    EXPECT_EQ(Sqlite("SELECT PRIVILEGE FROM USER_SYS_PRIVS"), TRows{{"CREATE VIEW"}});
    EXPECT_EQ(Sqlite("SELECT USERNAME, ACCOUNT_STATUS, DEFAULT_TABLESPACE FROM USER_USERS"),
              (TRows{{"ADAMS", "OPEN", "USERS"}}));
    // ADAMS has no DBA role, so the lack of privilege is reported even though SCOTT exists.
    EXPECT_EQ(Fails("DROP USER SCOTT"), 1031);
    // Gives the schema an object with a key, so that the plain DROP USER below is refused and the
    // CASCADE has a table, a column, a constraint and an index to clear away.
    Run("CREATE TABLE T (A NUMBER PRIMARY KEY)");
    Open("SYSTEM");
    size_t offset = 0;
    // A user who owns objects can be dropped only with CASCADE. The offset 10 is where the name
    // starts after "DROP USER ".
    EXPECT_EQ(Fails("DROP USER ADAMS", &offset), 1922);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(Fails("DROP USER NOBODY"), 1918);
    // SYSTEM is the user of the current session, and a connected user cannot be dropped.
    EXPECT_EQ(Fails("DROP USER SYSTEM"), 1940);
    // Each user's objects are kept in a database file of their own, named after the user. That it
    // exists is asserted first, so that its absence later means something.
    std::string file = Folder + "\\standin.ADAMS.db";
    ASSERT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    Run("DROP USER ADAMS CASCADE");
    EXPECT_FALSE(LookupUser(Path, "ADAMS").Found);
    // The file itself has to be gone, not just emptied.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // The catalog rows lie in main and not in the user's file, so deleting the file does not
    // remove them; they need a clean-up of their own.
    for (const char* table : {"STANDIN_OBJECTS", "STANDIN_TABLES", "STANDIN_TAB_COLUMNS", "STANDIN_CONSTRAINTS",
                              "STANDIN_INDEXES"})
        EXPECT_EQ(Sqlite(std::string("SELECT * FROM main.") + table + " WHERE OWNER = 'ADAMS'"), TRows{}) << table;
    // Grants are keyed by GRANTEE rather than OWNER. A row left here would hand its roles to a
    // later user of the same name.
    EXPECT_EQ(Sqlite("SELECT * FROM main.STANDIN_ROLE_PRIVS WHERE GRANTEE = 'ADAMS'"), TRows{});
}

} // namespace
