// CURSOR(subquery) in the server's SQL: only a top-level query's select list holds one, and
// each row's cursor reads that row's values.
#include "EngineFixture.h"

using namespace Standin;

namespace {

// Turns query results, nested cursors included, into one flat string, so a case can state its
// whole expected outcome, rows or error, as a single literal.
class NestedCursor : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Run("CREATE TABLE ORDERS (ID NUMBER, CUSTOMER VARCHAR2(10), REGION VARCHAR2(5))");
        Run("CREATE TABLE LINES (ORDER_ID NUMBER, ITEM VARCHAR2(10))");
        // The rows are chosen for their gaps: order 2 has no lines, so its cursor must come back
        // empty rather than drop the order, and region N holds two orders while S holds one, which
        // gives the grouped case cursors of different lengths.
        Run("INSERT INTO ORDERS VALUES (1, 'ANN', 'N')");
        Run("INSERT INTO ORDERS VALUES (2, 'BOB', 'S')");
        Run("INSERT INTO ORDERS VALUES (3, 'CY', 'N')");
        // PEAR goes in before APPLE, so a cursor that ignored its own ORDER BY would show up as a
        // wrong sequence.
        Run("INSERT INTO LINES VALUES (1, 'PEAR')");
        Run("INSERT INTO LINES VALUES (1, 'APPLE')");
        Run("INSERT INTO LINES VALUES (3, 'FIG')");
    }

    // Each row of the query as its values joined by "|", a cursor column as its rows in
    // brackets, joined by ";" (cursors within cursors alike).
    static std::string Rows(TSqlStatement& Query)
    {
        std::string rows;
        std::vector<TValue> row;
        // A row's cursors are read to their end before the outer query moves on, because each one
        // belongs to the row the query currently stands on.
        while (Query.Next(row)) {
            rows += rows.empty() ? "" : ";";
            for (size_t i = 0; i < row.size(); ++i) {
                rows += i ? "|" : "";
                std::string text;
                // A null result marks an ordinary column, whose value is then printed directly. A
                // cursor is handed over ready to fetch: the recursion calls Next on it without a
                // Run. The source text returned alongside it is not needed here.
                if (std::unique_ptr<TSqlStatement> cursor = Query.NestedCursor(i, text))
                    rows += "[" + Rows(*cursor) + "]";
                else
                    rows += Text(row[i]);
            }
        }
        return rows;
    }
    std::string Walk(const std::string& Sql, const std::vector<TValue>& Values = {})
    {
        // Compiling, running and fetching all sit inside the try, so an error from any of these
        // stages becomes the result, and rows gathered before a failing fetch are dropped.
        try {
            std::unique_ptr<TSqlStatement> q = Compile(Session, Sql);
            q->Run(Values);
            return Rows(*q);
        } catch (const EOra& e) {
            // Sixteen bytes hold "ORA-", the longest int with its sign, and the terminator. The
            // code is padded to five digits, so 979 gives "ORA-00979".
            char code[16];
            snprintf(code, sizeof code, "ORA-%05d", static_cast<int>(e.Code));
            return code;
        }
    }
};

TEST_F(NestedCursor, IsDescribedAsAResultSetNamedByItsText)
{
    std::unique_ptr<TSqlStatement> q =
        Compile(Session, "select id, cursor(select item from lines) , cursor(select 1 from dual) c from orders");
    ASSERT_EQ(q->Columns().size(), 3u);
    EXPECT_EQ(q->Columns()[1].Type, dtCursor);
    // Without an alias the column is named by the expression's text in upper case with its blanks
    // removed; the third column shows that an alias takes precedence.
    EXPECT_EQ(q->Columns()[1].Name, "CURSOR(SELECTITEMFROMLINES)");
    EXPECT_EQ(q->Columns()[2].Name, "C");
    q->Run({});
    std::vector<TValue> row;
    ASSERT_TRUE(q->Next(row));
    std::string text;
    ASSERT_NE(q->NestedCursor(2, text), nullptr);
    // Unlike the column name, this text keeps the case and blanks of the statement, and leaves out
    // the CURSOR keyword and its parentheses.
    EXPECT_EQ(text, "select 1 from dual");
    EXPECT_EQ(q->NestedCursor(0, text), nullptr);
}

struct TWalkCase
{
    const char* Name;
    const char* Sql;
    // Either rows in the notation that Rows builds or the "ORA-nnnnn" string that Walk returns for
    // an error.
    const char* Rows;
};
void PrintTo(const TWalkCase& C, std::ostream* Os) { *Os << C.Name; }

class NestedCursorRows : public NestedCursor, public ::testing::WithParamInterface<TWalkCase> {};

TEST_P(NestedCursorRows, ReadEachRowsValues)
{
    // Every case gets the same single value, even the rowid one, which has no placeholder. Cases
    // differ in where :p stands: in the outer query, in the cursor, or one level of a nested pair.
    EXPECT_EQ(Walk(GetParam().Sql, {TValue::OfText("PEAR")}), GetParam().Rows);
}

// In ValueRepeated the orders come as 3, 2, 1 and only order 1 has a PEAR line, hence two empty
// cursors and then 1 + 1 = 2 beside the item. CursorInACursor reaches o.customer from two levels
// down. In UngroupedValue the bound PEAR makes ":p is null" false, so no row qualifies and the
// error cannot depend on a cursor being opened.
INSTANTIATE_TEST_SUITE_P(
    Queries, NestedCursorRows,
    ::testing::Values(
        TWalkCase{"Correlated",
                  "select o.id, cursor(select l.item from lines l where l.order_id = o.id order by 1) "
                  "from orders o where o.customer <> :p order by o.id",
                  "1|[APPLE;PEAR];2|[];3|[FIG]"},
        TWalkCase{"BoundValueInside",
                  "select o.id, cursor(select item from lines where order_id = o.id and item <> :p) "
                  "from orders o where o.id = 1",
                  "1|[APPLE]"},
        TWalkCase{"ValueRepeated",
                  "select cursor(select o.id + o.id, l.item from lines l where l.order_id = o.id and "
                  "l.item = :p) from orders o order by o.id desc",
                  "[];[];[2|PEAR]"},
        TWalkCase{"RowidOfTheOuterRow",
                  "select o.id, cursor(select x.customer from orders x where x.rowid = o.rowid) "
                  "from orders o where o.region = 'S'",
                  "2|[BOB]"},
        TWalkCase{"Grouped",
                  "select o.region, cursor(select id from orders x where x.region = o.region order by id) "
                  "from orders o where :p is not null group by o.region order by o.region",
                  "N|[1;3];S|[2]"},
        TWalkCase{"CursorInACursor",
                  "select o.id, cursor(select l.item, cursor(select o.customer || '/' || l.item from dual) "
                  "from lines l where l.order_id = o.id and l.item <> :p) from orders o where o.id < 3 order by 1",
                  "1|[APPLE|[ANN/APPLE]];2|[]"},
        TWalkCase{"UngroupedValue",
                  "select o.region, cursor(select o.id from dual) from orders o where :p is null "
                  "group by o.region",
                  "ORA-00979"}));

struct TRefusedCase
{
    const char* Name;
    const char* Sql;
    // The bare positive number, so 3001 stands for ORA-03001.
    sb4 Code;
};
void PrintTo(const TRefusedCase& C, std::ostream* Os) { *Os << C.Name; }

class NestedCursorRefused : public NestedCursor, public ::testing::WithParamInterface<TRefusedCase> {};

// ORA-22902 where a server allows no cursor; ORA-03001 where it may, but the stand-in does not.
TEST_P(NestedCursorRefused, WithTheServersError)
{
    EXPECT_EQ(Fails(GetParam().Sql), GetParam().Code);
}

// OrderBy and OrderedByTheCursor differ in how the sort key is written: a cursor spelled out in
// ORDER BY gives 22902, while position 1 pointing at a cursor in the select list gives 3001.
// Sorting by the position of a plain column next to a cursor does work, as CursorInACursor shows.
INSTANTIATE_TEST_SUITE_P(
    Places, NestedCursorRefused,
    ::testing::Values(
        TRefusedCase{"Where", "select id from orders where cursor(select 1 from dual) is not null", 22902},
        TRefusedCase{"SubquerysSelectList",
                     "select (select cursor(select 1 from dual) from dual) from orders", 22902},
        TRefusedCase{"InsideAnExpression", "select nvl(cursor(select 1 from dual), 1) from orders", 22902},
        TRefusedCase{"OrderBy", "select id from orders order by cursor(select 1 from dual)", 22902},
        TRefusedCase{"SetOperation",
                     "select cursor(select 1 from dual) from dual union all select cursor(select 1 from dual) from dual",
                     22902},
        TRefusedCase{"InlineView", "select * from (select cursor(select 1 from dual) c from dual)", 22902},
        TRefusedCase{"InsertValues", "insert into lines (item) values (cursor(select 1 from dual))", 22902},
        TRefusedCase{"InsertSelect", "insert into lines (item) select cursor(select 1 from dual) from dual", 22902},
        TRefusedCase{"UpdateSet", "update lines set item = cursor(select 1 from dual)", 22902},
        TRefusedCase{"DeleteWhere", "delete from lines where cursor(select 1 from dual) is null", 22902},
        TRefusedCase{"View", "create view v as select cursor(select 1 from dual) c from dual", 22902},
        TRefusedCase{"Distinct", "select distinct cursor(select 1 from dual) from orders", 3001},
        TRefusedCase{"ForUpdate", "select id, cursor(select 1 from dual) from orders for update", 3001},
        TRefusedCase{"OrderedByTheCursor", "select cursor(select 1 from dual) c from orders order by 1", 3001}));

} // namespace
