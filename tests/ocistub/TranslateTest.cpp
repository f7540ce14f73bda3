/*
 * Runs SQL statements through the engine on a small schema owned by SCOTT and checks what comes
 * back: rows, ORA error codes with their offsets, described columns and counts of changed rows.
 * TranslateTest creates the tables before each test, and the parameterized suites hand one
 * statement per case to Run or Fails. Joined turns rows into a single text, so that an expectation
 * can be a plain literal. Tests that look at the statement itself call Compile and use Columns,
 * Run or Next on the result. Transactions are begun and rolled back directly on Session.Db, and
 * one sequence test opens a second session on the same database.
 */
#include "EngineFixture.h"
#include "StandinEngine.h"

#include <windows.h>

#include <algorithm>

using namespace Standin;

namespace {

// The small schema every dialect case runs on.
const char* const kSchema[] = {
    "CREATE TABLE DEPT (DEPTNO NUMBER(2) NOT NULL, DNAME VARCHAR2(14), LOC VARCHAR2(13))",
    "CREATE TABLE EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), JOB VARCHAR2(9), "
    "HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2) DEFAULT 10)",
    "CREATE TABLE \"emp\" (X VARCHAR2(5))",
    "CREATE TABLE テスト (名前 VARCHAR2(20))",
    "CREATE TABLE 名簿 (カナポ VARCHAR2(10), CODE CHAR(4), BYTES RAW(4))",
    "INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK')",
    "INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS')",
    "INSERT INTO DEPT VALUES (40, 'OPERATIONS', 'BOSTON')",
    "INSERT INTO EMP VALUES (7369, 'SMITH', 'CLERK', '80-12-17', 800, NULL, 20)",
    "INSERT INTO EMP VALUES (7499, 'ALLEN', 'SALESMAN', '81-02-20', 1600, 300, 20)",
    "INSERT INTO EMP (EMPNO, ENAME, JOB, SAL, COMM) VALUES (7521, 'WARD', 'CLERK', 1250.005, 500)",
    "INSERT INTO \"emp\" VALUES ('lower')",
    "INSERT INTO テスト VALUES ('ダム')",
    "INSERT INTO テスト VALUES ('アム')",
    "INSERT INTO 名簿 VALUES ('ポ', 'AB', 'C0FFEE')",
};

class TranslateTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The order in kSchema matters, tables before their rows. The data is picked for its gaps:
        // 7369 has no COMM, department 40 has no employee, and 7521 is inserted without HIREDATE
        // and DEPTNO, so that it gets a null date and the default department 10.
        for (const char* sql : kSchema)
            Run(sql);
    }

    // Nulls arrive as empty texts and stay visible through their separators: the rows 40 and null
    // give "40\n", a last column that is null leaves a trailing "|". No rows give the empty text.
    static std::string Joined(const std::vector<std::vector<std::string>>& Rows)
    {
        std::string text;
        for (const auto& row : Rows) {
            if (!text.empty())
                text += "\n";
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + row[i];
        }
        return text;
    }
};

// Cases that expect rows leave out Code and Offset, which aggregate initialization sets to 0; they
// are not looked at when Rows is set.
struct TDialectCase
{
    const char* Name;
    const char* Sql;
    const char* Rows; // rows by "\n", values by "|"; nullptr when the statement fails
    int Code;
    // Zero-based byte position of the error. Errors that come from a value while the statement
    // runs, such as 1722, 1438 or 1427, are expected at 0.
    size_t Offset;
};
void PrintTo(const TDialectCase& C, std::ostream* Os) { *Os << C.Name; }

class DialectCase : public TranslateTest, public ::testing::WithParamInterface<TDialectCase> {};

TEST_P(DialectCase, GivesTheServersRowsOrError)
{
    const TDialectCase& c = GetParam();
    if (c.Rows) {
        EXPECT_EQ(Joined(Run(c.Sql)), c.Rows) << c.Sql;
    } else {
        // Starts at a value no case expects, so that a failure that reports no offset is not
        // mistaken for one at 0.
        size_t offset = SIZE_MAX;
        EXPECT_EQ(Fails(c.Sql, &offset), c.Code) << c.Sql;
        EXPECT_EQ(offset, c.Offset) << c.Sql;
    }
}

// DECODE treats two nulls as equal while a simple CASE does not, so 7369 gives "none" in the first
// case and null in the fourth. An error for a missing word points at the word found in its place:
// CASE without END fails at 30, where FROM stands. Numbers are kept exactly up to a limit of
// digits: the integer of 17 digits comes back whole, the literal of 18 is refused with 3001 rather
// than rounded.
INSTANTIATE_TEST_SUITE_P(Functions, DialectCase, ::testing::Values(
    TDialectCase{"decode matches null", "SELECT EMPNO, DECODE(COMM, NULL, 'none', 'some') FROM EMP ORDER BY 1",
                 "7369|none\n7499|some\n7521|some"},
    TDialectCase{"decode takes the first result's type",
                 "SELECT DECODE(DEPTNO, 20, 'x', 10, 7) FROM EMP WHERE EMPNO > 7400 ORDER BY EMPNO",
                 "x\n7"},
    TDialectCase{"searched case", "SELECT CASE WHEN COMM IS NULL THEN 'none' WHEN COMM > 400 THEN 'high' "
                 "ELSE 'low' END FROM EMP ORDER BY EMPNO", "none\nlow\nhigh"},
    TDialectCase{"simple case never matches null",
                 "SELECT EMPNO, CASE COMM WHEN NULL THEN 'null' WHEN 300 THEN 'x' END FROM EMP ORDER BY EMPNO",
                 "7369|\n7499|x\n7521|"},
    TDialectCase{"case without end", "SELECT CASE WHEN 1 = 1 THEN 2 FROM DUAL", nullptr, 905, 30},
    TDialectCase{"nvl", "SELECT NVL(COMM, 0) FROM EMP ORDER BY EMPNO", "0\n300\n500"},
    TDialectCase{"empty literal is null", "SELECT COUNT(*) FROM DUAL WHERE '' IS NULL", "1"},
    TDialectCase{"empty literals are not equal", "SELECT COUNT(*) FROM DUAL WHERE '' = ''", "0"},
    TDialectCase{"concatenation skips null", "SELECT 'a' || NULL || 'b', NULL || '' FROM DUAL", "ab|"},
    TDialectCase{"division is not integer", "SELECT 7/2 FROM DUAL", "3.5"},
    TDialectCase{"number text in concatenation", "SELECT 'n' || .5 || '/' || -0.5 FROM DUAL", "n.5/-.5"},
    TDialectCase{"lpad pads and cuts", "SELECT LPAD('7',3,'0'), LPAD('abc',2) FROM DUAL", "007|ab"},
    TDialectCase{"to_char of a date", "SELECT TO_CHAR(HIREDATE, 'YYYY/MM/DD') FROM EMP WHERE EMPNO = 7369",
                 "1980/12/17"},
    TDialectCase{"stored number rounds half up", "SELECT SAL FROM EMP WHERE EMPNO = 7521", "1250.01"},
    TDialectCase{"default applied", "SELECT DEPTNO FROM EMP WHERE EMPNO = 7521", "10"},
    TDialectCase{"date arithmetic", "SELECT HIREDATE + 1 - HIREDATE FROM EMP WHERE EMPNO = 7369", "1"},
    TDialectCase{"char compares blank-padded with a literal", "SELECT COUNT(*) FROM 名簿 WHERE CODE = 'AB'", "1"},
    TDialectCase{"raw compares with hexadecimal text", "SELECT COUNT(*) FROM 名簿 WHERE BYTES = 'c0ffee'", "1"},
    TDialectCase{"text compared with a number converts the text", "SELECT COUNT(*) FROM DEPT WHERE '010' = DEPTNO", "1"},
    TDialectCase{"text beside a number must be one", "SELECT COUNT(*) FROM \"emp\" WHERE X = 10", nullptr, 1722, 0},
    TDialectCase{"in list converts its text", "SELECT COUNT(*) FROM DEPT WHERE DEPTNO IN ('10', 20)", "2"},
    TDialectCase{"between", "SELECT ENAME FROM EMP WHERE SAL BETWEEN 800 AND 1300 ORDER BY 1", "SMITH\nWARD"},
    TDialectCase{"trim with a character", "SELECT TRIM(LEADING 'x' FROM 'xxaxx') || '!' FROM DUAL", "axx!"},
    TDialectCase{"upper leaves double-byte characters", "SELECT UPPER('aテ') FROM DUAL", "Aテ"},
    TDialectCase{"length counts characters", "SELECT LENGTH('テスト'), LENGTHB('テスト') FROM DUAL", "3|6"},
    TDialectCase{"long in where", "SELECT 1 FROM USER_TAB_COLUMNS WHERE DATA_DEFAULT = 'x'", nullptr, 997, 37},
    TDialectCase{"a placeholder left unbound", "SELECT TO_CHAR(:1) FROM DUAL", nullptr, 1008, 0},
    TDialectCase{"to_date with a format",
                 "SELECT TO_CHAR(to_date('01.03.2001 00:00:00', 'dd.mm.yyyy hh24:mi:ss'), 'YYYY-MM-DD HH24:MI') "
                 "FROM DUAL", "2001-03-01 00:00"},
    TDialectCase{"decimal sums are exact", "SELECT 0.1 + 0.2, 12345678901234567 FROM DUAL", "0.3|12345678901234567"},
    TDialectCase{"a literal of more digits than held", "SELECT 1.23456789012345678 FROM DUAL", nullptr, 3001, 7},
    TDialectCase{"long in order by", "SELECT DATA_DEFAULT FROM USER_TAB_COLUMNS ORDER BY 1", nullptr, 997, 51},
    TDialectCase{"unknown function", "SELECT FOO(1) FROM DUAL", nullptr, 904, 7},
    TDialectCase{"to_number of text", "SELECT TO_NUMBER('x1') FROM DUAL", nullptr, 1722, 0}));

// In the case of the outer-joined NOT NULL column, SMITH's 20 + 20 finds department 40 and WARD's
// 10 + 20 finds none. DEPTNO is then null in spite of its declaration and must sort last, so the
// declaration cannot decide how nulls are ordered. The average is 3650.01 / 3 = 1216.67, the sum
// including the rounded 1250.01. When the text ends too early the offset is its length, 27 for the
// query that stops after WHERE.
INSTANTIATE_TEST_SUITE_P(Queries, DialectCase, ::testing::Values(
    TDialectCase{"nulls last ascending", "SELECT EMPNO FROM EMP ORDER BY COMM", "7499\n7521\n7369"},
    TDialectCase{"nulls first descending", "SELECT EMPNO FROM EMP ORDER BY COMM DESC", "7369\n7521\n7499"},
    TDialectCase{"outer join",
                 "SELECT D.DNAME, E.ENAME FROM DEPT D, EMP E WHERE D.DEPTNO = E.DEPTNO(+) ORDER BY 1, 2",
                 "ACCOUNTING|WARD\nOPERATIONS|\nRESEARCH|ALLEN\nRESEARCH|SMITH"},
    TDialectCase{"outer join against a constant",
                 "SELECT D.DEPTNO, E.ENAME FROM EMP E, DEPT D WHERE E.DEPTNO(+) = D.DEPTNO AND "
                 "E.JOB(+) = 'CLERK' ORDER BY 1",
                 "10|WARD\n20|SMITH\n40|"},
    TDialectCase{"outer-joined not null column sorts its nulls last",
                 "SELECT D.DEPTNO FROM EMP E, DEPT D WHERE E.JOB = 'CLERK' AND D.DEPTNO(+) = E.DEPTNO + 20 "
                 "ORDER BY 1", "40\n"},
    TDialectCase{"outer join under or",
                 "SELECT 1 FROM DEPT D, EMP E WHERE D.DEPTNO = E.DEPTNO(+) OR D.DEPTNO = 10", nullptr, 1719, 45},
    TDialectCase{"outer joined to two tables",
                 "SELECT 1 FROM DEPT D, EMP E, DEPT X WHERE D.DEPTNO = E.DEPTNO(+) AND X.LOC = E.JOB(+)",
                 nullptr, 1417, 69},
    TDialectCase{"two outer-joined tables in one condition",
                 "SELECT 1 FROM DEPT D, EMP E WHERE D.DEPTNO(+) = E.DEPTNO(+)", nullptr, 1468, 34},
    TDialectCase{"ambiguous column", "SELECT DEPTNO FROM EMP, DEPT", nullptr, 918, 7},
    TDialectCase{"ambiguous columns of an inline view", "SELECT * FROM (SELECT * FROM EMP, DEPT)", nullptr, 918, 7},
    TDialectCase{"minus", "SELECT DEPTNO FROM DEPT MINUS SELECT DEPTNO FROM EMP", "40"},
    TDialectCase{"intersect ordered by name",
                 "SELECT DEPTNO FROM DEPT INTERSECT SELECT DEPTNO FROM EMP ORDER BY DEPTNO DESC", "20\n10"},
    TDialectCase{"having", "SELECT DEPTNO FROM EMP GROUP BY DEPTNO HAVING COUNT(*) > 1", "20"},
    TDialectCase{"distinct", "SELECT DISTINCT JOB FROM EMP ORDER BY JOB", "CLERK\nSALESMAN"},
    TDialectCase{"all columns of one table", "SELECT D.* FROM DEPT D WHERE DEPTNO = 10", "10|ACCOUNTING|NEW YORK"},
    TDialectCase{"union all ordered by positions",
                 "SELECT A.DNAME, 'EMP', B.ENAME FROM DEPT A, EMP B WHERE A.DEPTNO = B.DEPTNO(+) "
                 "UNION ALL SELECT A.DNAME, 'LOC', A.LOC FROM DEPT A WHERE A.DEPTNO < 30 ORDER BY 1,2,3",
                 "ACCOUNTING|EMP|WARD\nACCOUNTING|LOC|NEW YORK\nOPERATIONS|EMP|\nRESEARCH|EMP|ALLEN\n"
                 "RESEARCH|EMP|SMITH\nRESEARCH|LOC|DALLAS"},
    TDialectCase{"union with a different count", "SELECT 1, 2 FROM DUAL UNION SELECT 1 FROM DUAL", nullptr, 1789, 28},
    TDialectCase{"union of a number and text", "SELECT 1 FROM DUAL UNION SELECT 'a' FROM DUAL", nullptr, 1790, 25},
    TDialectCase{"order of a set by an expression",
                 "SELECT DNAME FROM DEPT UNION SELECT LOC FROM DEPT ORDER BY LOWER(DNAME)", nullptr, 1785, 59},
    TDialectCase{"group by", "SELECT DEPTNO, COUNT(*), SUM(SAL) FROM EMP GROUP BY DEPTNO ORDER BY 1",
                 "10|1|1250.01\n20|2|2400"},
    TDialectCase{"column outside group by", "SELECT DEPTNO, ENAME, COUNT(*) FROM EMP GROUP BY DEPTNO",
                 nullptr, 979, 15},
    TDialectCase{"column beside a group function", "SELECT ENAME, COUNT(*) FROM EMP", nullptr, 937, 7},
    TDialectCase{"group function in where", "SELECT ENAME FROM EMP WHERE COUNT(*) > 1", nullptr, 934, 28},
    TDialectCase{"like is case-sensitive", "SELECT COUNT(*) FROM EMP WHERE ENAME LIKE 's%'", "0"},
    TDialectCase{"like with a double-byte character", "SELECT 名前 FROM テスト WHERE 名前 LIKE 'ダ%'", "ダム"},
    TDialectCase{"like underscore takes a double-byte character",
                 "SELECT COUNT(*) FROM テスト WHERE 名前 LIKE '_ム'", "2"},
    TDialectCase{"subqueries", "SELECT DNAME FROM DEPT D WHERE EXISTS (SELECT 1 FROM EMP E WHERE "
                 "E.DEPTNO = D.DEPTNO) AND DEPTNO IN (SELECT DEPTNO FROM EMP) ORDER BY 1",
                 "ACCOUNTING\nRESEARCH"},
    TDialectCase{"inline view", "SELECT COUNT(*) FROM (SELECT 1 FROM DUAL)", "1"},
    TDialectCase{"no rows", "select * from EMP where 1 = 0", ""},
    TDialectCase{"scalar subquery", "SELECT (SELECT MAX(SAL) FROM EMP) FROM DUAL", "1600"},
    TDialectCase{"scalar subquery without rows",
                 "SELECT NVL((SELECT ENAME FROM EMP WHERE 1 = 0), '-') FROM DUAL", "-"},
    TDialectCase{"scalar subquery of several rows", "SELECT (SELECT ENAME FROM EMP) FROM DUAL", nullptr, 1427, 0},
    TDialectCase{"in a subquery of text converts its values",
                 "SELECT COUNT(*) FROM DEPT WHERE DEPTNO IN (SELECT '0' || DEPTNO FROM EMP)", "2"},
    TDialectCase{"not over a parenthesised condition",
                 "SELECT ENAME FROM EMP WHERE NOT (SAL > 1000 AND COMM IS NULL) ORDER BY 1", "ALLEN\nSMITH\nWARD"},
    TDialectCase{"parentheses around an operand", "SELECT COUNT(*) FROM EMP WHERE (SAL + 1) * 2 > 100 OR (1 = 2)", "3"},
    TDialectCase{"aggregates in arithmetic", "SELECT SUM(SAL) / COUNT(*) FROM EMP", "1216.67"},
    TDialectCase{"date compared with text", "SELECT ENAME FROM EMP WHERE HIREDATE > '81-01-01'", "ALLEN"},
    TDialectCase{"join with like", "SELECT E.ENAME, D.DNAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO AND "
                 "D.LOC LIKE 'D%' ORDER BY 1", "ALLEN|RESEARCH\nSMITH|RESEARCH"},
    TDialectCase{"having on aggregates",
                 "SELECT DEPTNO, MAX(SAL) - MIN(SAL) FROM EMP GROUP BY DEPTNO HAVING MAX(SAL) > 1000 ORDER BY 1",
                 "10|0\n20|800"},
    TDialectCase{"alias in order by", "SELECT ENAME N FROM EMP ORDER BY N DESC", "WARD\nSMITH\nALLEN"},
    TDialectCase{"missing expression", "SELECT ENAME FROM EMP WHERE", nullptr, 936, 27},
    TDialectCase{"from not found", "SELECT ENAME EMP X FROM EMP", nullptr, 923, 17},
    TDialectCase{"not properly ended", "SELECT ENAME FROM EMP E X", nullptr, 933, 24},
    TDialectCase{"missing right parenthesis", "SELECT COUNT(ENAME FROM EMP", nullptr, 907, 19},
    TDialectCase{"unknown table", "SELECT 1 FROM NOSUCH", nullptr, 942, 14},
    TDialectCase{"a terminator is no part of a statement", "SELECT 1 FROM DUAL;", nullptr, 911, 18}));

// Values that do not fit fail at offset 0, while mistakes in the statement's form point at their
// place: 24 is NOPE or the second SAL, 39 the first value of a list that is too short, 35 the
// first value too many.
INSTANTIATE_TEST_SUITE_P(Storing, DialectCase, ::testing::Values(
    TDialectCase{"precision", "INSERT INTO EMP (EMPNO) VALUES (12345)", nullptr, 1438, 0},
    TDialectCase{"length", "INSERT INTO EMP (EMPNO, ENAME) VALUES (1, 'ABCDEFGHIJK')", nullptr, 1401, 0},
    TDialectCase{"number", "INSERT INTO EMP (EMPNO, SAL) VALUES (1, 'abc')", nullptr, 1722, 0},
    TDialectCase{"unknown column", "INSERT INTO EMP (EMPNO, NOPE) VALUES (1, 2)", nullptr, 904, 24},
    TDialectCase{"not enough values", "INSERT INTO EMP (EMPNO, ENAME) VALUES (1)", nullptr, 947, 39},
    TDialectCase{"too many values", "INSERT INTO EMP (EMPNO) VALUES (1, 2)", nullptr, 913, 35},
    TDialectCase{"a column twice", "UPDATE EMP SET SAL = 1, SAL = 2", nullptr, 957, 24}));

// The second byte of ポ in Shift-JIS is 7C, the code of "|". A name has to be read by whole
// characters, or カナポ||'!' would show three bars and the name would lose half a character. Unquoted
// emp means EMP, which has no column X, hence 904 and not 942.
INSTANTIATE_TEST_SUITE_P(Names, DialectCase, ::testing::Values(
    TDialectCase{"quoted lower case is another table", "SELECT X FROM \"emp\"", "lower"},
    TDialectCase{"unquoted is upper case", "SELECT X FROM emp", nullptr, 904, 7},
    TDialectCase{"unquoted katakana stays", "SELECT COUNT(*) FROM \"テスト\"", "2"},
    TDialectCase{"name ending in po before concatenation", "SELECT カナポ||'!' FROM 名簿", "ポ!"},
    TDialectCase{"owner qualifies", "SELECT SCOTT.DEPT.DNAME FROM SCOTT.DEPT WHERE DEPTNO = 10", "ACCOUNTING"},
    TDialectCase{"unknown column", "SELECT E.NOPE FROM EMP E", nullptr, 904, 7}));

TEST_F(TranslateTest, DescribesTheSelectList)
{
    // The statement is compiled and not run: names, types and sizes must be known from the text
    // and the tables alone. OVER_X is an alias that begins like the keyword OVER.
    auto stmt = Compile(Session, "SELECT ENAME, SAL, COUNT(*) OVER_X, 'CONSTRAINT', "
                                 "lpad(TO_CHAR(EMPNO),3,'0'), DECODE(JOB,'CLERK','C', JOB) \"型\", "
                                 "ENAME || SAL FROM EMP GROUP BY ENAME, SAL, EMPNO, JOB");
    const std::vector<TColumnDesc>& c = stmt->Columns();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].Name, "ENAME");
    EXPECT_EQ(c[0].Type, dtVarchar2);
    EXPECT_EQ(c[0].Size, 10);
    EXPECT_EQ(c[1].Precision, 7);
    EXPECT_EQ(c[1].Scale, 2);
    EXPECT_EQ(c[2].Name, "OVER_X");
    // Scale -127 marks a NUMBER without declared precision and scale, which is what COUNT gives.
    EXPECT_EQ(c[2].Scale, -127);
    EXPECT_EQ(c[3].Name, "'CONSTRAINT'");
    EXPECT_EQ(c[3].Size, 10);
    // An expression without an alias is named by its own text in upper case, so lpad becomes LPAD.
    EXPECT_EQ(c[4].Name, "LPAD(TO_CHAR(EMPNO),3,'0')");
    // The constant length given to LPAD sets the size, whatever the width of EMPNO.
    EXPECT_EQ(c[4].Size, 3);
    EXPECT_EQ(c[5].Name, "型");
    // The widest result counts: JOB has 9 and 'C' has 1. The search value 'CLERK' is no result and
    // adds nothing.
    EXPECT_EQ(c[5].Size, 9);
    // ENAME's 10 bytes plus 40 allowed for a number turned into text.
    EXPECT_EQ(c[6].Size, 50);
    EXPECT_TRUE(c[6].Nullable);
}

TEST_F(TranslateTest, NotNullColumnsAreDescribedSo)
{
    auto stmt = Compile(Session, "SELECT EMPNO, ENAME FROM EMP");
    EXPECT_FALSE(stmt->Columns()[0].Nullable);
    EXPECT_TRUE(stmt->Columns()[1].Nullable);
}

// The text "12345" becomes a number before it is stored, so it fails on NUMBER(4) with 1438 like
// the literal 12345.
TEST_F(TranslateTest, BoundValuesAreStoredForTheirColumns)
{
    // Bound values convert as literals do (the dialect cases above).
    EXPECT_EQ(Fails("INSERT INTO EMP (EMPNO, ENAME) VALUES (:1, :2)", nullptr,
                    {TValue::OfText("12345"), TValue::OfText("X")}),
              1438);
    // An empty bound text is stored as null, and the two-digit year 99 is read as 1999.
    Run("INSERT INTO EMP (EMPNO, HIREDATE, ENAME) VALUES (:1, :2, :3)",
        {TValue::OfText("1"), TValue::OfText("99-01-31"), TValue::OfText("")});
    EXPECT_EQ(Joined(Run("SELECT EMPNO, HIREDATE, ENAME FROM EMP WHERE EMPNO = :x", {TValue::OfText("1")})),
              "1|1999-01-31 00:00:00|");
    // A bound number turned into text has no zero before the point, the same as a number literal.
    EXPECT_EQ(Joined(Run("SELECT TO_CHAR(:1), TO_CHAR(:2) FROM DUAL",
                         {TValue::OfText("abc"), TValue::OfReal(0.5, dtNumber)})),
              "abc|.5");
}

// The library binds CHAR values as SQLT_AFC so that they compare blank-padded; a SQLT_CHR
// value compares as it is.
TEST_F(TranslateTest, OnlyCharBindsCompareBlankPadded)
{
    // CODE is CHAR(4), so the stored 'AB' is held as AB and two blanks. A CHAR bind of AB is
    // padded to match, a VARCHAR2 bind matches when it brings the two blanks itself.
    const char* sql = "SELECT COUNT(*) FROM 名簿 WHERE CODE = :1";
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("AB", dtChar)})), "1");
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("AB", dtVarchar2)})), "0");
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("AB  ", dtVarchar2)})), "1");
    // A CHAR bind wider than the column: its blanks past the width do not matter.
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("AB" + std::string(253, ' '), dtChar)})), "1");
    // Past the width of the column blanks are ignored, but the X after them still makes the values
    // differ.
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("AB" + std::string(253, ' ') + "X", dtChar)})), "0");
}

// A number bound against text converts the text side, as a number literal does; text bound
// against text compares as text.
struct TBindCompareCase
{
    const char* Name;
    const char* Where;
    // Bound by position, the first value to :1 and the second to :2.
    std::vector<TValue> Values;
    const char* Rows; // nullptr when the statement fails
    int Code;
};
void PrintTo(const TBindCompareCase& C, std::ostream* Os) { *Os << C.Name; }

// Adds a table whose texts compare differently as text and as numbers: '010' equals 10 as a number
// but not as text, and sorts before '7' as text but after it as a number.
class BindCompareCase : public TranslateTest, public ::testing::WithParamInterface<TBindCompareCase>
{
protected:
    void SetUp() override
    {
        TranslateTest::SetUp();
        Run("CREATE TABLE CODES (C VARCHAR2(5), K CHAR(4), N VARCHAR2(5))");
        // The single N that is no number. With the null of the other row it lets a case show that
        // converting N fails on this row.
        Run("INSERT INTO CODES VALUES ('010', '010', 'abc')");
        Run("INSERT INTO CODES VALUES ('7', '7', NULL)");
    }
};

TEST_P(BindCompareCase, ConvertsAsTheServerDoes)
{
    const TBindCompareCase& c = GetParam();
    // Results are the texts in C, so a row is known by '010' or '7'; ordering by C puts '010'
    // first.
    std::string sql = std::string("SELECT C FROM CODES WHERE ") + c.Where + " ORDER BY C";
    if (c.Rows)
        EXPECT_EQ(Joined(Run(sql, c.Values)), c.Rows) << sql;
    else
        EXPECT_EQ(Fails(sql, nullptr, c.Values), c.Code) << sql;
}

const TValue kTen = TValue::OfInteger(10, dtNumber);

// The operand's type decides the comparison. C > 8 finds '010', as 10 is greater than 8 and 7 is
// not; C > '08' finds '7', as '010' sorts before '08'. A list may mix both: 7 matches '7' as a
// number and the text '010' matches as text. NOT over a comparison with null stays unknown and
// gives no row.
INSTANTIATE_TEST_SUITE_P(Binds, BindCompareCase, ::testing::Values(
    TBindCompareCase{"number equals", "C = :1", {kTen}, "010", 0},
    TBindCompareCase{"number on the left", ":1 = C", {kTen}, "010", 0},
    TBindCompareCase{"real number", "C = :1", {TValue::OfReal(10.0, dtNumber)}, "010", 0},
    TBindCompareCase{"number orders numerically", "C > :1", {TValue::OfInteger(8, dtNumber)}, "010", 0},
    TBindCompareCase{"number not equal", "C <> :1", {kTen}, "7", 0},
    TBindCompareCase{"char column", "K = :1", {kTen}, "010", 0},
    TBindCompareCase{"number between", "C BETWEEN :1 AND :2",
                     {TValue::OfInteger(7, dtNumber), kTen}, "010\n7", 0},
    TBindCompareCase{"list of a number and text", "C IN (:1, :2)",
                     {TValue::OfInteger(7, dtNumber), TValue::OfText("010", dtVarchar2)}, "010\n7", 0},
    TBindCompareCase{"not in a list", "C NOT IN (:1, :2)",
                     {TValue::OfInteger(7, dtNumber), TValue::OfText("x", dtVarchar2)}, "010", 0},
    TBindCompareCase{"text equals as text", "C = :1", {TValue::OfText("010", dtVarchar2)}, "010", 0},
    TBindCompareCase{"text is no number", "C = :1", {TValue::OfText("10", dtVarchar2)}, "", 0},
    TBindCompareCase{"text orders as text", "C > :1", {TValue::OfText("08", dtVarchar2)}, "7", 0},
    TBindCompareCase{"null matches nothing", "NOT (C = :1)", {TValue::OfNull()}, "", 0},
    TBindCompareCase{"text against a non-numeric row", "N = :1", {TValue::OfText("abc")}, "010", 0},
    TBindCompareCase{"number against a non-numeric row", "N = :1", {kTen}, nullptr, 1722}));

TEST_F(TranslateTest, RawBindsCompareAsBytesWhetherHexOrBinary)
{
    // BYTES holds the three bytes C0 FF EE. Bound text is read as hexadecimal digits, a dtRaw
    // value is taken as the bytes themselves, and both must find the row.
    const char* sql = "SELECT COUNT(*) FROM 名簿 WHERE BYTES = :1";
    EXPECT_EQ(Joined(Run(sql, {TValue::OfText("C0FFEE")})), "1");
    EXPECT_EQ(Joined(Run(sql, {TValue::OfBlob("\xC0\xFF\xEE", dtRaw)})), "1");
    // X, Y and Z are no hexadecimal digits, so the text fails with ORA-01465 instead of matching
    // nothing.
    EXPECT_EQ(Fails(sql, nullptr, {TValue::OfText("XYZ")}), 1465);
}

TEST_F(TranslateTest, InsertFromAQueryStoresEachValueForItsColumn)
{
    Run("CREATE SEQUENCE S1");
    // Departments 20 and 40 pass the condition. The quotients 6.666... and 13.333... are rounded
    // to SAL's two decimals, and DEPTNO, which the insert does not name, takes its default 10.
    auto insert = Compile(Session, "INSERT INTO EMP (EMPNO, ENAME, SAL) SELECT S1.NEXTVAL, DNAME, "
                                   "DEPTNO / 3 FROM DEPT WHERE DEPTNO > 10");
    EXPECT_EQ(insert->Run({}), 2u);
    EXPECT_EQ(Joined(Run("SELECT EMPNO, ENAME, SAL, DEPTNO FROM EMP WHERE EMPNO < 10 ORDER BY EMPNO")),
              "1|RESEARCH|6.67|10\n2|OPERATIONS|13.33|10");
    // EMPNO 7369 has four digits and DEPTNO takes two: the values of a query are checked against
    // the target column just as literals are.
    EXPECT_EQ(Fails("INSERT INTO DEPT (DEPTNO) SELECT EMPNO FROM EMP"), 1438);
    EXPECT_EQ(Fails("INSERT INTO DEPT (DEPTNO, DNAME) SELECT DEPTNO FROM EMP"), 947);
}

TEST_F(TranslateTest, UpdateTakesCorrelatedSubqueries)
{
    // The subquery runs for the row being updated. Department 10 has WARD alone, department 20 has
    // ALLEN and SMITH with ALLEN the smaller, and department 40 is outside the condition and keeps
    // BOSTON.
    EXPECT_EQ(Compile(Session, "UPDATE DEPT D SET LOC = (SELECT MIN(ENAME) FROM EMP E WHERE "
                               "E.DEPTNO = D.DEPTNO) WHERE D.DEPTNO <= 20")->Run({}),
              2u);
    EXPECT_EQ(Joined(Run("SELECT LOC FROM DEPT ORDER BY DEPTNO")), "WARD\nALLEN\nBOSTON");
}

TEST_F(TranslateTest, DmlReturnsRowsChangedAndFailsAsAWhole)
{
    // 800 and 1600 become 8000 and 16000, which sets up the next update: 80000 still fits and
    // 160000 does not.
    auto update = Compile(Session, "UPDATE EMP SET SAL = SAL * 10 WHERE DEPTNO = 20");
    EXPECT_EQ(update->Run({}), 2u);
    // 16000 * 10 no longer fits NUMBER(7,2): the row changed before the failing one is undone.
    EXPECT_EQ(Fails("UPDATE EMP SET SAL = SAL * 10"), 1438);
    EXPECT_EQ(Joined(Run("SELECT SAL FROM EMP ORDER BY EMPNO")), "8000\n16000\n1250.01");
    auto del = Compile(Session, "DELETE FROM EMP WHERE EMPNO = :1");
    // One compiled statement runs twice. The second run finds the row gone and reports 0 changed
    // rows, which is no error.
    EXPECT_EQ(del->Run({TValue::OfInteger(7369)}), 1u);
    EXPECT_EQ(del->Run({TValue::OfInteger(7369)}), 0u);
}

TEST_F(TranslateTest, RowidFindsItsRowAgain)
{
    auto rows = Run("SELECT ROWID, ENAME FROM EMP WHERE EMPNO = 7499");
    ASSERT_EQ(rows.size(), 1u);
    std::string rowid = rows[0][0];
    // Client code may rely on a ROWID's text being 18 characters long, so its length is checked as
    // well as its use.
    EXPECT_EQ(rowid.size(), 18u);
    EXPECT_EQ(Joined(Run("SELECT ENAME FROM EMP WHERE ROWID = :r", {TValue::OfText(rowid)})), "ALLEN");
    // A rowid belongs to its table: the one taken from EMP is well formed but finds nothing in
    // DEPT, while text of the wrong form is ORA-01410.
    EXPECT_EQ(Joined(Run("SELECT COUNT(*) FROM DEPT WHERE ROWID = :r", {TValue::OfText(rowid)})), "0");
    EXPECT_EQ(Fails("SELECT 1 FROM EMP WHERE ROWID = :r", nullptr, {TValue::OfText("not a rowid")}), 1410);
    EXPECT_EQ(Compile(Session, "DELETE FROM EMP WHERE ROWID = :r")->Run({TValue::OfText(rowid)}), 1u);
}

TEST_F(TranslateTest, SequencesCountOnPastARollback)
{
    Run("CREATE SEQUENCE S1");
    // CURRVAL has no value until the session has drawn a number from the sequence, hence 8002.
    EXPECT_EQ(Fails("SELECT S1.CURRVAL FROM DUAL"), 8002);
    EXPECT_EQ(Fails("SELECT NOSUCH.NEXTVAL FROM DUAL"), 2289);
    // Compiling and describing must not draw a number; the next line still gets 1.
    EXPECT_EQ(Compile(Session, "SELECT S1.NEXTVAL FROM DUAL")->Columns()[0].Name, "NEXTVAL");
    EXPECT_EQ(Joined(Run("SELECT S1.NEXTVAL FROM DUAL")), "1");
    // The transaction is opened beneath the engine, on the database handle. The rollback takes
    // back the inserted row but not the number 2 it used, so 3 follows.
    ASSERT_TRUE(ExecSql(Session.Db, "BEGIN"));
    Run("INSERT INTO EMP (EMPNO) VALUES (S1.NEXTVAL)");
    EXPECT_EQ(Joined(Run("SELECT S1.CURRVAL FROM DUAL")), "2");
    ASSERT_TRUE(ExecSql(Session.Db, "ROLLBACK"));
    EXPECT_EQ(Joined(Run("SELECT S1.NEXTVAL FROM DUAL")), "3");
    // NEXTVAL is not allowed in a WHERE clause, ORA-02287.
    EXPECT_EQ(Fails("SELECT 1 FROM DUAL WHERE S1.NEXTVAL > 0"), 2287);
    // A sequence made again under the same name starts again.
    Run("DROP SEQUENCE S1");
    Run("CREATE SEQUENCE S1 START WITH 5");
    // The session drew from the dropped S1, and that number must not be taken for the new
    // sequence's CURRVAL.
    EXPECT_EQ(Fails("SELECT S1.CURRVAL FROM DUAL"), 8002);
    EXPECT_EQ(Joined(Run("SELECT S1.NEXTVAL FROM DUAL")), "5");
}

// Every session draws past what any session drew, committed or rolled back.
TEST_F(TranslateTest, SequenceNumbersAreNeverHandedOutTwice)
{
    Run("CREATE SEQUENCE S2");
    // A second session with a database handle of its own on the same file, so that the two share
    // nothing but what the file holds.
    TSession other{OCI_HTYPE_SESSION, nullptr};
    std::string error;
    other.User = "SCOTT";
    other.Db = OpenSessionDb(Path, "SCOTT", error);
    ASSERT_NE(other.Db, nullptr) << error;
    // Draws through the session it is given, which the other session needs. An error is recorded
    // as a failure and gives an empty text instead of leaving the test, so the clean-up at the end
    // is still reached.
    auto draw = [](TSession& S, const char* Sql) {
        std::vector<TValue> row;
        try {
            auto stmt = Compile(S, Sql);
            stmt->Run({});
            if (stmt->Next(row))
                return Text(row[0]);
        } catch (const EOra& e) {
            ADD_FAILURE() << Sql << "\n" << e.what();
        }
        return std::string();
    };
    // The insert draws 1 and its transaction stays open. The other session must get 2 meanwhile,
    // and 3 after the rollback, though 1 was given back by no one.
    ASSERT_TRUE(ExecSql(Session.Db, "BEGIN"));
    Run("INSERT INTO EMP (EMPNO) VALUES (S2.NEXTVAL)");
    EXPECT_EQ(draw(other, "SELECT S2.NEXTVAL FROM DUAL"), "2");
    ASSERT_TRUE(ExecSql(Session.Db, "ROLLBACK"));
    EXPECT_EQ(draw(other, "SELECT S2.NEXTVAL FROM DUAL"), "3");
    // The same with a plain query inside the transaction: 4 is used up by the rollback, so the
    // other session goes on with 5.
    ASSERT_TRUE(ExecSql(Session.Db, "BEGIN"));
    EXPECT_EQ(draw(Session, "SELECT S2.NEXTVAL FROM DUAL"), "4");
    ASSERT_TRUE(ExecSql(Session.Db, "ROLLBACK"));
    EXPECT_EQ(draw(other, "SELECT S2.NEXTVAL FROM DUAL"), "5");
    EXPECT_EQ(draw(Session, "SELECT S2.NEXTVAL FROM DUAL"), "6");
    // CURRVAL stays each session's own.
    EXPECT_EQ(draw(Session, "SELECT S2.CURRVAL FROM DUAL"), "6");
    EXPECT_EQ(draw(other, "SELECT S2.CURRVAL FROM DUAL"), "5");
    // Six numbers have been drawn by the two sessions together, and LAST_NUMBER shows the next one
    // to be handed out.
    EXPECT_EQ(draw(other, "SELECT LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S2'"), "7");
    EndSessionWork(&other);
}

// Text compares by its Shift-JIS bytes, which is not the order of its Unicode text.
TEST_F(TranslateTest, OrderIsShiftJisByteOrder)
{
    Run("CREATE TABLE 名前表 (名 VARCHAR2(10))");
    const std::vector<std::string> names = {"社員", "給与", "部署", "顧客", "Ａ表", "ｶﾅ"};
    for (const std::string& n : names)
        Run("INSERT INTO 名前表 VALUES (:1)", {TValue::OfText(n)});
    std::vector<std::string> got;
    for (const auto& row : Run("SELECT 名 FROM 名前表 ORDER BY 名"))
        got.push_back(row[0]);
    // The order follows the first bytes: 82 for Ａ, then 8B, 8C, 8E and 95 for the kanji, and B6
    // for the half-width ｶ, a character of a single byte.
    const std::vector<std::string> sjis = {"Ａ表", "給与", "顧客", "社員", "部署", "ｶﾅ"};
    EXPECT_EQ(got, sjis);

    // Converts from code page 932 by way of UTF-16. The output has three bytes for each of the 32
    // wide characters, the longest UTF-8 form of one UTF-16 unit.
    auto utf8 = [](const std::string& S) {
        wchar_t wide[32];
        int n = MultiByteToWideChar(932, 0, S.data(), static_cast<int>(S.size()), wide, 32);
        char out[96];
        int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
        return std::string(out, static_cast<size_t>(m));
    };
    // Guards the sample itself: if sorting by UTF-8 gave the same list, the check above could not
    // tell the two orders apart. Here Ａ表 comes first in Shift-JIS but near the end in UTF-8.
    std::vector<std::string> byUtf8 = names;
    std::sort(byUtf8.begin(), byUtf8.end(),
              [&](const std::string& A, const std::string& B) { return utf8(A) < utf8(B); });
    EXPECT_NE(byUtf8, sjis);
    // MIN and MAX have to use the same byte order as ORDER BY.
    EXPECT_EQ(Joined(Run("SELECT MIN(名), MAX(名) FROM 名前表")), "Ａ表|ｶﾅ");
}

// A string literal of SQL holds at most 4000 bytes (a doubled quote is one); a longer one is
// refused at its place with ORA-01704. PL/SQL has a limit of its own.
TEST_F(TranslateTest, StringLiteralsHoldAtMost4000Bytes)
{
    Run("CREATE TABLE T (S VARCHAR2(4000))");
    // Both 表 and ソ have 5C, the backslash, as their second byte. With ソ last, that byte stands
    // right before the closing quote and must count as part of the text.
    const std::string full = std::string(3995, 'x') + "''表ソ";           // 3998 + 1 + 4 bytes
    const std::string over = std::string(3996, 'x') + "''表ソ";           // 4001 bytes
    const std::string statements[] = {
        "SELECT LENGTH('%') FROM DUAL", "INSERT INTO T VALUES ('%')", "UPDATE T SET S = 'a' WHERE S = '%'",
        "CREATE VIEW V AS SELECT '%' A FROM T", "COMMENT ON TABLE T IS '%'",
    };
    // Puts the literal in place of the single % of a statement; a statement with a second % would
    // keep that one as it is.
    auto with = [](std::string Sql, const std::string& Literal) { return Sql.replace(Sql.find('%'), 1, Literal); };
    for (const std::string& sql : statements) {
        SCOPED_TRACE(sql);
        // One byte too many and a literal of a megabyte are refused alike, at the opening quote,
        // which stands one before the place of the %.
        for (const std::string& literal : {over, std::string(1 << 20, 'x')}) {
            size_t offset = 0;
            EXPECT_EQ(Fails(with(sql, literal), &offset), 1704);
            EXPECT_EQ(offset, sql.find('%') - 1);
        }
        // Fails gives 0 for a statement that succeeds, so this asserts that exactly 4000 bytes are
        // accepted.
        EXPECT_EQ(Fails(with(sql, full)), 0);
    }
    // LENGTH counts characters: 3995 x, one quote and two double-byte characters make 3998, though
    // the text has 4000 bytes.
    EXPECT_EQ(Joined(Run(with(statements[0], full))), "3998");
    // The literal refused above is accepted inside a block and, in the next line, inside a
    // procedure's declaration, so the limit must not be applied to PL/SQL text.
    EXPECT_EQ(Fails("BEGIN :x := '" + over + "'; END;", nullptr, {TValue()}), 0);
    EXPECT_EQ(Fails("CREATE PROCEDURE P IS S VARCHAR2(5000) := '" + over + "'; BEGIN NULL; END;"), 0);
}

// The dump program's six dictionary queries, as it sends them.
TEST_F(TranslateTest, DictionaryDumpQueriesRun)
{
    // Gives the index query a row to find, since the schema itself creates no index by name.
    Run("CREATE INDEX EMP_ENAME_IX ON EMP (ENAME)");
    const char* const kinds[] = {
        "SELECT TABLE_NAME, COLUMN_NAME, lpad(TO_CHAR(COLUMN_ID),3,'0'),DECODE(NULLABLE,'N','NOT NULL', ' ') "
        "\"NULL?\",decode(DATA_TYPE,'VARCHAR2',DATA_TYPE || '('|| DATA_LENGTH || ')','NUMBER',DATA_TYPE || "
        "DECODE(DATA_PRECISION,NULL,NULL,'('|| DATA_PRECISION || ',' || DATA_SCALE || ')') ,DATA_TYPE) \"型\""
        ", DATA_DEFAULT  from user_tab_columns  order by TABLE_NAME, COLUMN_ID",
        "select INDEX_NAME, TABLE_NAME, COLUMN_NAME,TO_CHAR(COLUMN_LENGTH) FROM USER_IND_COLUMNS ORDER BY "
        "INDEX_NAME, TABLE_NAME, COLUMN_POSITION",
        "SELECT A.TABLE_NAME, 'CONSTRAINT', B.CONSTRAINT_NAME FROM USER_TABLES A, USER_CONSTRAINTS B "
        "WHERE A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME "
        "FROM USER_TABLES A, USER_INDEXES B WHERE A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL "
        "SELECT A.TABLE_NAME, 'TRIGGER', B.TRIGGER_NAME FROM USER_TABLES A, USER_TRIGGERS B "
        "WHERE A.TABLE_NAME = B.TABLE_NAME(+) ORDER BY 1,2,3 ",
        "SELECT TYPE, NAME, COUNT(*) FROM USER_SOURCE GROUP BY TYPE, NAME ORDER BY 1,2",
        "SELECT VIEW_NAME, VIEW_TYPE, TEXT FROM USER_VIEWS ORDER BY 1,2",
        "SELECT TRIGGER_NAME, DESCRIPTION , WHEN_CLAUSE,TRIGGER_BODY FROM USER_TRIGGERS ORDER BY 1,2"};
    // Holds the result of each query under the query's own index in kinds.
    std::vector<std::vector<std::vector<std::string>>> rows;
    for (const char* sql : kinds)
        rows.push_back(Run(sql));
    ASSERT_GE(rows[0].size(), 7u);
    EXPECT_EQ(rows[0][0], (std::vector<std::string>{"DEPT", "DEPTNO", "001", "NOT NULL", "NUMBER(2,0)", ""}));
    EXPECT_EQ(rows[0][1], (std::vector<std::string>{"DEPT", "DNAME", "002", " ", "VARCHAR2(14)", ""}));
    // Row 9 is the last column of EMP: DEPT's three columns come first, then EMP's seven, in the
    // order of COLUMN_ID.
    EXPECT_EQ(rows[0][9], (std::vector<std::string>{"EMP", "DEPTNO", "007", " ", "NUMBER(2,0)", "10"}));
    EXPECT_EQ(rows[1], (std::vector<std::vector<std::string>>{{"EMP_ENAME_IX", "EMP", "ENAME", "10"}}));
    ASSERT_GE(rows[2].size(), 6u);
    // The constraint of a NOT NULL column was given no name in the schema, so the third value is
    // compared with itself, and the check covers the other two and the number of values.
    EXPECT_EQ(rows[2][0], (std::vector<std::string>{"DEPT", "CONSTRAINT", rows[2][0][2]}));
    EXPECT_EQ(rows[2][3], (std::vector<std::string>{"EMP", "CONSTRAINT", rows[2][3][2]}));
    EXPECT_EQ(rows[2][4], (std::vector<std::string>{"EMP", "INDEX", "EMP_ENAME_IX"}));
    // EMP has no trigger. The outer join still gives a row for the table, with a null name.
    EXPECT_EQ(rows[2][5], (std::vector<std::string>{"EMP", "TRIGGER", ""}));

    auto kind1 = Compile(Session, kinds[0]);
    const std::vector<TColumnDesc>& c = kind1->Columns();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[2].Name, "LPAD(TO_CHAR(COLUMN_ID),3,'0')");
    EXPECT_EQ(c[2].Size, 3);
    EXPECT_EQ(c[3].Name, "NULL?");
    // The longer of 'NOT NULL' and a single blank.
    EXPECT_EQ(c[3].Size, 8);
    EXPECT_EQ(c[4].Name, "型");
    // The widest branch is DATA_TYPE || '(' || DATA_LENGTH || ')': 106 for the type name, 40 for a
    // number as text and 1 for each parenthesis. A greater size is accepted too.
    EXPECT_GE(c[4].Size, 106 + 1 + 40 + 1);
    // DATA_DEFAULT has to be described as LONG even though its values are short.
    EXPECT_EQ(c[5].Type, dtLong);
}

} // namespace
