// The dump frame fed with rows from a table: the lines each kind writes, the statement it
// runs, when it binds the memo, and what is left when the source fails part way.
#include "dump/DictionaryDump.h"

#include "editor/EditorLines.h"
#include "framework/System.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;
using TLines = std::vector<std::string>;

// The layout cases spell padding as a count, so a column width can be added up from the text.
// Count must not be negative: the cast would turn it into a huge size and std::string would throw.
std::string Blanks(int Count)
{
    return std::string(static_cast<size_t>(Count), ' ');
}

// Stands above and below the title in each expected listing, so a dump that draws another rule
// fails the titled cases.
const char kLayoutRule[] = "-----------------------------------------------------------------";

// Rows from a table; the memo reads the field DATA_DEFAULT, which is column 5. Next onto
// row FailAt (or Open when FailAt is 0) raises, as a failing fetch does.
class TTableRowSource : public TDumpRowSource
{
public:
    // FailAt counts rows from 0. The default -1 never raises: Open tests for 0, and after Open the
    // first Next already compares 1.
    TTableRowSource(TRows Rows, int FailAt = -1) : FRows(std::move(Rows)), FFailAt(FailAt) {}

    // The call and the statement are recorded before the failure is raised, so a failed open still
    // shows up in Calls.
    void Open(const std::string& Statement) override
    {
        Calls.push_back("Open");
        Statement_ = Statement;
        // Raising here leaves FRow at -1, so the source stands on no row after a failed open.
        if (FFailAt == 0)
            throw Exception("ORA-00942: table or view does not exist");
        // Opening already stands on the first row, so rows are read before the first Next. With an
        // empty table 0 >= 0 makes Eof true at once.
        FRow = 0;
    }
    // The call count runs over the life of the source and is not reset by Open. A table of n rows
    // read in a plain loop needs n + 1 calls, far below the limit for the tables used here.
    bool Eof() override
    {
        // A frame that never moves on would loop here for ever.
        if (++FEofCalls > 1000)
            throw Exception("the dump does not move to the next row");
        // Before Open FRow is -1 and this gives false, so a dump that reads without opening runs
        // into the range check in Text.
        return FRow >= static_cast<int>(FRows.size());
    }
    // The row index moves before the check, so FailAt 1 raises on the step from row 0 to row 1.
    // With a table of one row that is the step past its end, which is how an error after the last
    // row is played.
    void Next() override
    {
        if (++FRow == FFailAt)
            throw Exception("ORA-03113: end-of-file on communication channel");
    }
    // Both lookups use at(), so a row past the end or a column the case does not supply throws
    // std::out_of_range instead of reading stray memory.
    std::string Text(int Index) override { return FRows.at(FRow).at(static_cast<size_t>(Index)); }
    // Closing is just recorded. The row and the memo binding stay as they were, so a missing
    // Unbind is seen from Calls and not from the text.
    void Close() override { Calls.push_back("Close"); }
    // The field name goes into the recorded call, so the expected call lists check which field is
    // bound as well as when.
    void BindMemo(const std::string& FieldName) override
    {
        Calls.push_back("Bind " + FieldName);
        // Binding any other field leaves the memo unbound, and its text then comes back empty.
        FBound = FieldName == "DATA_DEFAULT";
    }
    void UnbindMemo() override
    {
        Calls.push_back("Unbind");
        FBound = false;
    }
    // The text is fetched from the current row at each call, so one binding serves all rows and
    // follows Next. Unbound it gives an empty text without touching the table, so a default read
    // too early or too late would be absent from the line. While bound, the row needs at least six
    // fields.
    std::string MemoText() override { return FBound ? Text(5) : std::string(); }

    // Holds Open, Bind, Unbind and Close in the order they came. Eof, Next, Text and MemoText are
    // left out, so the expected lists do not depend on the number of rows or reads.
    std::vector<std::string> Calls;
    // Stays empty until Open is called, which is how a kind that opens nothing is recognised.
    std::string Statement_;

private:
    TRows FRows;
    int FFailAt;
    // Index of the current row from 0; -1 until Open succeeds.
    int FRow = -1;
    int FEofCalls = 0;
    bool FBound = false;
};

// Copies line by line instead of taking the joined text, so empty lines at the end count in the
// comparison and a failure prints both lists.
TLines LinesOf(const TEditorStrings& Lines)
{
    TLines result;
    for (int i = 0; i < Lines.Count(); ++i)
        result.push_back(Lines[i]);
    return result;
}

// Puts the rule, the title and the rule in front of Rest. The empty lines at the end are left to
// the caller, because they differ by kind and are absent after a failure.
TLines Titled(const char* Title, TLines Rest)
{
    TLines lines{kLayoutRule, Title, kLayoutRule};
    lines.insert(lines.end(), Rest.begin(), Rest.end());
    return lines;
}

// One complete dump: the rows fed in and the whole listing that must come out, title block and
// ending included.
struct TLayoutCase
{
    // Free text for the failure message. It cannot serve as the test's name, since GoogleTest
    // allows just letters, digits and underscores there; the name is made from the index instead.
    const char* Name;
    // Picks the dump: 1 table columns, 2 index columns, 3 tables, 4 source, 5 views, 6 triggers.
    int Kind;
    // The fields stand in the order of the kind's select list. The expected padding counts two
    // bytes for each Japanese character, so the literals must be compiled to a double-byte
    // character set; in UTF-8 they would take three and the counts would not fit.
    TRows Rows;
    // Widths are positions in the line so far, not sizes of single fields. For table columns the
    // line is filled to 20, 30, 48 and 65: a name of 25 bytes and "NOT NULL" reach 33, past 30, so
    // "DATE" follows directly and ends at 37, and 11 blanks bring the line back to 48.
    TLines Expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the struct as raw bytes.
void PrintTo(const TLayoutCase& C, std::ostream* Os) { *Os << C.Name; }

class DumpLayout : public ::testing::TestWithParam<TLayoutCase> {};

// The rows leave the table through the source's Text and MemoText, the dump appends to the line
// buffer, and the buffer is compared as a whole. A missing header, a skipped row or one blank too
// many therefore fails the case.
TEST_P(DumpLayout, WritesTheLines)
{
    const TLayoutCase& c = GetParam();
    TTableRowSource source(c.Rows);
    TEditorStrings lines;
    RunDictionaryDump(c.Kind, source, lines);
    EXPECT_EQ(LinesOf(lines), c.Expected);
}

// In the case with line breaks, "DEFAULT 1", the break and "+ 2" are 13 bytes together, so 4
// blanks fill the text to 17 and land after "+ 2" once it is split. The other default is already
// 19 bytes and gets none. The cases with TABLE and INDEX depend on row order: the header is
// missing when that name comes first, while TABLE after EMPTY in the tables case has one.
INSTANTIATE_TEST_SUITE_P(Kinds, DumpLayout, ::testing::Values(
    TLayoutCase{"table columns: double-byte names count two bytes a character", 1,
                {{"EMP", "EMPNO", "001", "NOT NULL", "NUMBER(4,0)", ""},
                 {"EMP", "ENAME", "002", " ", "VARCHAR2(10)", "'x'"},
                 {"社員", "氏名", "001", "NOT NULL", "VARCHAR2(20)", ""}},
                Titled("TABLE COLUMNS",
                       {"[EMP]" + Blanks(55),
                        "EMPNO" + Blanks(15) + "NOT NULL" + Blanks(2) + "NUMBER(4,0)" + Blanks(7) + Blanks(17),
                        "ENAME" + Blanks(15) + " " + Blanks(9) + "VARCHAR2(10)" + Blanks(6) + "DEFAULT 'x'" + Blanks(6),
                        "[社員]" + Blanks(54),
                        "氏名" + Blanks(16) + "NOT NULL" + Blanks(2) + "VARCHAR2(20)" + Blanks(6) + Blanks(17),
                        "", ""})},
    TLayoutCase{"table columns: values of exactly each width, and longer ones push the rest right", 1,
                {{"T", "ABCDEFGHIJKLMNOPQRST", "001", "1234567890", "123456789012345678", "123456789"},
                 {"T", "ABCDEFGHIJKLMNOPQRSTU", "002", "NOT NULL", "VARCHAR2(4000)", "'a long default value'"},
                 {"T", "COLUMN_NAME_OF_25_BYTES__", "003", "NOT NULL", "DATE", ""},
                 {"T", "表示表示表示表示表示表", "004", "NOT NULL", "CHAR(1)", ""}},
                Titled("TABLE COLUMNS",
                       {"[T]" + Blanks(57),
                        "ABCDEFGHIJKLMNOPQRST1234567890123456789012345678DEFAULT 123456789",
                        "ABCDEFGHIJKLMNOPQRSTUNOT NULL VARCHAR2(4000)    DEFAULT 'a long default value'",
                        "COLUMN_NAME_OF_25_BYTES__NOT NULLDATE" + Blanks(11) + Blanks(17),
                        "表示表示表示表示表示表NOT NULLCHAR(1)" + Blanks(11) + Blanks(17),
                        "", ""})},
    TLayoutCase{"table columns: a default with a line break is padded as one text, then split", 1,
                {{"T", "A", "001", " ", "VARCHAR2(10)", "'a'\r\n|| 'b'"},
                 {"T", "B", "002", " ", "NUMBER", "1\n+ 2"}},
                Titled("TABLE COLUMNS",
                       {"[T]" + Blanks(57),
                        "A" + Blanks(19) + " " + Blanks(9) + "VARCHAR2(10)" + Blanks(6) + "DEFAULT 'a'",
                        "|| 'b'",
                        "B" + Blanks(19) + " " + Blanks(9) + "NUMBER" + Blanks(12) + "DEFAULT 1",
                        "+ 2" + Blanks(4),
                        "", ""})},
    TLayoutCase{"table columns: a first table named TABLE has no header, other cases of it do", 1,
                {{"TABLE", "A", "001", " ", "DATE", ""},
                 {"table", "A", "001", " ", "DATE", ""}},
                Titled("TABLE COLUMNS",
                       {"A" + Blanks(19) + " " + Blanks(9) + "DATE" + Blanks(14) + Blanks(17),
                        "[table]" + Blanks(53),
                        "A" + Blanks(19) + " " + Blanks(9) + "DATE" + Blanks(14) + Blanks(17),
                        "", ""})},
    TLayoutCase{"table columns: a row without table name is skipped, the kept key stays", 1,
                {{"T", "A", "001", " ", "DATE", ""},
                 {"", "B", "002", " ", "DATE", "'lost'"},
                 {"T", "C", "003", " ", "DATE", ""}},
                Titled("TABLE COLUMNS",
                       {"[T]" + Blanks(57),
                        "A" + Blanks(19) + " " + Blanks(9) + "DATE" + Blanks(14) + Blanks(17),
                        "C" + Blanks(19) + " " + Blanks(9) + "DATE" + Blanks(14) + Blanks(17),
                        "", ""})},
    TLayoutCase{"index columns: widths 30, 40 and 55, headers not padded", 2,
                {{"PK_EMP", "EMP", "EMPNO", "22"},
                 {"PK_EMP", "EMP", "DEPTNO", "22"},
                 {"索引", "社員", "氏名", "20"},
                 {"X", "T23456789012345678901234567890", "C234567890", "123456789012345"},
                 {"X", "T234567890123456789012345678901", "C2345678901", "7"}},
                Titled("INDEX COLUMNS",
                       {"[PK_EMP]",
                        "EMP" + Blanks(27) + "EMPNO" + Blanks(5) + "22" + Blanks(13),
                        "EMP" + Blanks(27) + "DEPTNO" + Blanks(4) + "22" + Blanks(13),
                        "[索引]",
                        "社員" + Blanks(26) + "氏名" + Blanks(6) + "20" + Blanks(13),
                        "[X]",
                        "T23456789012345678901234567890C234567890123456789012345",
                        "T234567890123456789012345678901C23456789017" + Blanks(12),
                        "", ""})},
    TLayoutCase{"index columns: a first index named INDEX has no header, one named TABLE has", 2,
                {{"INDEX", "T", "A", "22"}, {"TABLE", "T", "B", "22"}},
                Titled("INDEX COLUMNS",
                       {"T" + Blanks(29) + "A" + Blanks(9) + "22" + Blanks(13),
                        "[TABLE]",
                        "T" + Blanks(29) + "B" + Blanks(9) + "22" + Blanks(13),
                        "", ""})},
    TLayoutCase{"index columns: skipped rows keep the key", 2,
                {{"I1", "T", "A", "1"}, {"", "T", "B", "2"}, {"I1", "T", "C", "3"},
                 {"", "U", "D", "4"}, {"I2", "U", "E", "5"}},
                Titled("INDEX COLUMNS",
                       {"[I1]",
                        "T" + Blanks(29) + "A" + Blanks(9) + "1" + Blanks(14),
                        "T" + Blanks(29) + "C" + Blanks(9) + "3" + Blanks(14),
                        "[I2]",
                        "U" + Blanks(29) + "E" + Blanks(9) + "5" + Blanks(14),
                        "", ""})},
    TLayoutCase{"tables: a sort without object is an empty line", 3,
                {{"EMP", "CONSTRAINT", "PK_EMP"}, {"EMP", "CONSTRAINT", "表制約"},
                 {"EMP", "INDEX", "PK_EMP"}, {"EMP", "TRIGGER", ""},
                 {"EMPTY", "CONSTRAINT", ""}, {"EMPTY", "INDEX", ""}, {"EMPTY", "TRIGGER", ""},
                 {"TABLE", "INDEX", "AN_INDEX_NAME_LONGER_THAN_15"}},
                Titled("TABLE",
                       {"[EMP]",
                        "CONSTRAINT" + Blanks(30) + "PK_EMP" + Blanks(9),
                        "CONSTRAINT" + Blanks(30) + "表制約" + Blanks(9),
                        "INDEX" + Blanks(35) + "PK_EMP" + Blanks(9),
                        "",
                        "[EMPTY]",
                        "", "", "",
                        "[TABLE]",
                        "INDEX" + Blanks(35) + "AN_INDEX_NAME_LONGER_THAN_15",
                        "", ""})},
    TLayoutCase{"tables: a first table named TABLE has no header", 3,
                {{"TABLE", "CONSTRAINT", ""}, {"TABLE", "INDEX", "I"}, {"TABLE", "TRIGGER", ""}},
                Titled("TABLE", {"", "INDEX" + Blanks(35) + "I" + Blanks(14), "", "", ""})},
    TLayoutCase{"source: name to 40, line count to 55", 4,
                {{"PACKAGE", "PKG_A", "12"}, {"PACKAGE BODY", "PKG_A", "40"},
                 {"PROCEDURE", "手続き", "3"}, {"PROCEDURE", "NAME_OF_FORTY_BYTES_XXXXXXXXXXXXXXXXXXXX", "1234567890123456"}},
                Titled("SOURCE",
                       {"[PACKAGE]",
                        "PKG_A" + Blanks(35) + "12" + Blanks(13),
                        "[PACKAGE BODY]",
                        "PKG_A" + Blanks(35) + "40" + Blanks(13),
                        "[PROCEDURE]",
                        "手続き" + Blanks(34) + "3" + Blanks(14),
                        "NAME_OF_FORTY_BYTES_XXXXXXXXXXXXXXXXXXXX1234567890123456",
                        "", ""})},
    TLayoutCase{"views: name and type, the text's lines, two empty lines each", 5,
                {{"V1", "", "SELECT a\r\nFROM t\r\nWHERE 1 = 1"},
                 {"", "", "skipped"},
                 {"表示", "OBJ", "SELECT 1 FROM DUAL"}},
                Titled("View",
                       {"[V1]", "SELECT a", "FROM t", "WHERE 1 = 1", "", "",
                        "[表示]OBJ", "SELECT 1 FROM DUAL", "", ""})},
    TLayoutCase{"triggers: description, when clause or an empty line, body, two empty lines", 6,
                {{"TRG_A", "TRG_A BEFORE INSERT ON EMP FOR EACH ROW", "new.sal > 0", "BEGIN\n  NULL;\nEND;"},
                 {"TRG_B", "TRG_B AFTER DELETE ON EMP", "", "BEGIN NULL; END;"}},
                Titled("Trigger",
                       {"[TRG_A]", "TRIGGER TRG_A BEFORE INSERT ON EMP FOR EACH ROW", "new.sal > 0",
                        "BEGIN", "  NULL;", "END;", "", "",
                        "[TRG_B]", "TRIGGER TRG_B AFTER DELETE ON EMP", "", "BEGIN NULL; END;", "", ""})}),
    [](const ::testing::TestParamInfo<TLayoutCase>& I) { return "Case" + std::to_string(I.index); });

// What a kind does when its query returns nothing: the statement, the calls around it and the
// lines that remain.
struct TRunCase
{
    const char* Name;
    int Kind;
    const char* Statement; // null: the source is never opened
    std::vector<std::string> Calls;
    // 5 is the three title lines and two empty ones; views and triggers write their empty lines
    // per row and so leave 3. A kind outside 1 to 6 writes not even a title.
    int LineCount; // on an empty schema
};
void PrintTo(const TRunCase& C, std::ostream* Os) { *Os << C.Name; }

// A fixture of its own because TestWithParam is tied to one parameter type.
class DumpRun : public ::testing::TestWithParam<TRunCase> {};

// On an empty schema: the statement sent, the calls made and the line count.
TEST_P(DumpRun, OnAnEmptySchema)
{
    const TRunCase& c = GetParam();
    TTableRowSource source({});
    TEditorStrings lines;
    RunDictionaryDump(c.Kind, source, lines);
    // Null becomes an empty text here, since comparing a std::string with a null pointer is
    // undefined. It matches because Statement_ is empty when Open was not called.
    EXPECT_EQ(source.Statement_, c.Statement ? c.Statement : "");
    EXPECT_EQ(source.Calls, c.Calls);
    EXPECT_EQ(lines.Count(), c.LineCount);
}

// The statements are compared byte for byte, including the double blanks and the blank that ends
// the tables statement. Adjacent literals join without a separator, so a blank at the end of a
// piece belongs to the statement. Table columns alone bind the memo, after Open and released
// before Close, even when there are no rows.
INSTANTIATE_TEST_SUITE_P(Kinds, DumpRun, ::testing::Values(
    TRunCase{"table columns", 1,
             "SELECT TABLE_NAME, COLUMN_NAME, lpad(TO_CHAR(COLUMN_ID),3,'0'),DECODE(NULLABLE,'N','NOT NULL', "
             "' ') \"NULL?\",decode(DATA_TYPE,'VARCHAR2',DATA_TYPE || '('|| DATA_LENGTH || ')','NUMBER',"
             "DATA_TYPE || DECODE(DATA_PRECISION,NULL,NULL,'('|| DATA_PRECISION || ',' || DATA_SCALE || ')') "
             ",DATA_TYPE) \"型\", DATA_DEFAULT  from user_tab_columns  order by TABLE_NAME, COLUMN_ID",
             {"Open", "Bind DATA_DEFAULT", "Unbind", "Close"}, 5},
    TRunCase{"index columns", 2,
             "select INDEX_NAME, TABLE_NAME, COLUMN_NAME,TO_CHAR(COLUMN_LENGTH) FROM USER_IND_COLUMNS ORDER BY "
             "INDEX_NAME, TABLE_NAME, COLUMN_POSITION",
             {"Open", "Close"}, 5},
    TRunCase{"tables", 3,
             "SELECT A.TABLE_NAME, 'CONSTRAINT', B.CONSTRAINT_NAME FROM USER_TABLES A, USER_CONSTRAINTS B WHERE "
             "A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME FROM "
             "USER_TABLES A, USER_INDEXES B WHERE A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT "
             "A.TABLE_NAME, 'TRIGGER', B.TRIGGER_NAME FROM USER_TABLES A, USER_TRIGGERS B WHERE A.TABLE_NAME "
             "= B.TABLE_NAME(+) ORDER BY 1,2,3 ",
             {"Open", "Close"}, 5},
    TRunCase{"source", 4, "SELECT TYPE, NAME, COUNT(*) FROM USER_SOURCE GROUP BY TYPE, NAME ORDER BY 1,2",
             {"Open", "Close"}, 5},
    TRunCase{"views", 5, "SELECT VIEW_NAME, VIEW_TYPE, TEXT FROM USER_VIEWS ORDER BY 1,2", {"Open", "Close"}, 3},
    TRunCase{"triggers", 6,
             "SELECT TRIGGER_NAME, DESCRIPTION , WHEN_CLAUSE,TRIGGER_BODY FROM USER_TRIGGERS ORDER BY 1,2",
             {"Open", "Close"}, 3},
    TRunCase{"kind 0", 0, nullptr, {}, 0},
    TRunCase{"kind 7", 7, nullptr, {}, 0}),
    [](const ::testing::TestParamInfo<TRunCase>& I) { return "Case" + std::to_string(I.index); });

// A dump cut short: the rows, the point of failure, and the lines and calls that must be left
// behind.
struct TLayoutFailureCase
{
    const char* Name;
    int Kind;
    TRows Rows;
    // 0 raises in Open; n raises in the Next that would reach row n, counted from 0, so rows 0 to
    // n - 1 are dumped.
    int FailAt;
    TLines Expected;
    std::vector<std::string> Calls;
};
void PrintTo(const TLayoutFailureCase& C, std::ostream* Os) { *Os << C.Name; }

class DumpFailure : public ::testing::TestWithParam<TLayoutFailureCase> {};

// The error leaves at once: the lines so far, no trailing empty lines, nothing closed or unbound.
TEST_P(DumpFailure, LeavesTheLinesSoFar)
{
    const TLayoutFailureCase& c = GetParam();
    TTableRowSource source(c.Rows, c.FailAt);
    TEditorStrings lines;
    // The std::out_of_range of a wrong row or column is not an Exception, so it fails the test
    // instead of passing for the planned error. The buffer is declared outside the call and can
    // still be read after the throw.
    EXPECT_THROW(RunDictionaryDump(c.Kind, source, lines), Exception);
    EXPECT_EQ(LinesOf(lines), c.Expected);
    EXPECT_EQ(source.Calls, c.Calls);
}

// With FailAt 1 the second row is never read, so neither column B nor view W appears. The two
// empty lines in the views case belong to the first view, written before the failing Next, whereas
// the two that end a tables or table columns dump are missing.
INSTANTIATE_TEST_SUITE_P(Kinds, DumpFailure, ::testing::Values(
    TLayoutFailureCase{"table columns failing at the open", 1, {}, 0, Titled("TABLE COLUMNS", {}), {"Open"}},
    TLayoutFailureCase{"table columns failing at the second row", 1,
                 {{"T", "A", "001", " ", "DATE", "SYSDATE"}, {"T", "B", "002", " ", "DATE", ""}}, 1,
                 Titled("TABLE COLUMNS",
                        {"[T]" + Blanks(57),
                         "A" + Blanks(19) + " " + Blanks(9) + "DATE" + Blanks(14) + "DEFAULT SYSDATE" + Blanks(2)}),
                 {"Open", "Bind DATA_DEFAULT"}},
    TLayoutFailureCase{"tables failing after the last row", 3, {{"T", "INDEX", "I"}}, 1,
                 Titled("TABLE", {"[T]", "INDEX" + Blanks(35) + "I" + Blanks(14)}), {"Open"}},
    TLayoutFailureCase{"views failing after the first view", 5, {{"V", "", "SELECT 1 FROM DUAL"}, {"W", "", "x"}}, 1,
                 Titled("View", {"[V]", "SELECT 1 FROM DUAL", "", ""}), {"Open"}}),
    [](const ::testing::TestParamInfo<TLayoutFailureCase>& I) { return "Case" + std::to_string(I.index); });

} // namespace
