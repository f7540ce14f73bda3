// Cursor columns through the stand-in client: CURSOR(subquery) in a query's select list is
// described as a result set and fetched into statement handles the client allocated, one per
// row, each an open cursor over that row's subquery.
#include "OciStatementFixture.h"

#include <set>
#include <sstream>

namespace {

// Exercises cursors nested in a query's rows, from describing them to the end of their life, and
// the places where they are refused. Open prepares the parent query, allocates one statement
// handle per array row, defines the arrays and executes; FetchParent then turns those handles into
// open cursors, and Items reads one to its end. A nested cursor is readable only after the
// parent's fetch and until the parent is executed again, prepared again, closed or freed. The
// handles belong to the test: Cursors holds them, and FreeCursors releases them between rounds and
// at teardown.
class OciCursorColumn : public OciStatement
{
protected:
    void SetUp() override
    {
        OciStatement::SetUp();
        Run("create table orders (id number, customer varchar2(10))");
        Run("create table lines (order_id number, item varchar2(10))");
        Run("insert into orders values (1, 'ann')");
        Run("insert into orders values (2, 'bob')");
        Run("insert into orders values (3, 'cy')");
        // Pear goes in before apple so that the subquery's ordering is visible, and order 2 gets
        // no lines so that its cursor is empty.
        Run("insert into lines values (1, 'pear')");
        Run("insert into lines values (1, 'apple')");
        Run("insert into lines values (3, 'fig')");
    }
    void TearDown() override
    {
        FreeCursors();
        OciStatement::TearDown();
    }
    void FreeCursors()
    {
        for (void*& h : Cursors)
            if (h) {
                EXPECT_EQ(OCIHandleFree(h, OCI_HTYPE_STMT), OCI_SUCCESS);
                // Nulling the entry lets a test call this and TearDown call it again without
                // freeing a handle twice.
                h = nullptr;
            }
    }

    // The orders with their lines' cursor, defined for Rows rows a fetch: the id into Ids,
    // the cursor into the handles of Cursors, allocated here.
    void Open(ub4 Rows, const std::string& Where = "")
    {
        ASSERT_EQ(Prepare("select o.id, cursor(select l.item from lines l where l.order_id = o.id "
                          "order by l.item) items from orders o" + Where + " order by o.id"),
                  OCI_SUCCESS);
        // Earlier handles must go before Cursors is reassigned, or their pointers would be lost
        // and the handles leak.
        FreeCursors();
        Ids.assign(Rows, 0);
        Cursors.assign(Rows, nullptr);
        CursorInd.assign(Rows, 9);
        for (void*& h : Cursors)
            ASSERT_EQ(Alloc(h, OCI_HTYPE_STMT), OCI_SUCCESS);
        // The defines keep addresses inside these vectors, so none of them may be resized until
        // the fetches are over.
        DefinePos(1, Ids.data(), 4, SQLT_INT);
        DefinePos(2, Cursors.data(), sizeof(void*), SQLT_RSET, CursorInd.data());
        // Executing for 0 rows opens the query without fetching, so the handles in Cursors are not
        // readable until FetchParent has run.
        ASSERT_EQ(Execute(0), OCI_SUCCESS) << Record(Err, 1).Text;
    }
    // The items of a cursor handle, fetched one at a time to OCI_NO_DATA, joined by ",".
    std::string Items(void* Cursor)
    {
        auto* c = static_cast<OCIStmt*>(Cursor);
        char item[10];
        ub2 len = 0;
        OCIDefine* d = nullptr;
        EXPECT_EQ(OCIDefineByPos(c, &d, E(), 1, item, sizeof item, SQLT_CHR, nullptr, &len, nullptr,
                                 OCI_DEFAULT),
                  OCI_SUCCESS);
        std::string items;
        sword st;
        while ((st = OCIStmtFetch(c, E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT)) == OCI_SUCCESS)
            items += (items.empty() ? "" : ",") + std::string(item, len);
        EXPECT_EQ(st, OCI_NO_DATA) << Record(Err, 1).Text;
        return items;
    }
    // Fetches up to Rows parent rows into the defined arrays; with 0 it closes the parent's cursor
    // instead.
    sword FetchParent(ub4 Rows) { return OCIStmtFetch(St(), E(), Rows, OCI_FETCH_NEXT, OCI_DEFAULT); }
    sb4 FetchCode(void* Cursor)
    {
        EXPECT_EQ(OCIStmtFetch(static_cast<OCIStmt*>(Cursor), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT),
                  OCI_ERROR);
        return Record(Err, 1).Code;
    }
    // The cursor numbers that fetches in the call log name.
    static std::set<std::string> FetchedCursors()
    {
        std::istringstream lines(Standin("log"));
        std::string line;
        std::set<std::string> numbers;
        // A line counts if it begins with the call's name and contains " cursor "; that marker is
        // 8 characters long, so the rest of the line is the number. The set folds repeated fetches
        // of one cursor into one entry.
        while (std::getline(lines, line))
            if (line.rfind("OCIStmtFetch ", 0) == 0 && line.find(" cursor ") != std::string::npos)
                numbers.insert(line.substr(line.find(" cursor ") + 8));
        return numbers;
    }

    // The three vectors run in parallel: index i in each belongs to the same row of the last
    // parent fetch.
    std::vector<int32_t> Ids;
    std::vector<void*> Cursors;
    std::vector<sb2> CursorInd;
};

ub2 ColumnType(void* Stmt, ub4 Position, void* Errhp)
{
    void* param = nullptr;
    ub2 type = 0;
    EXPECT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, static_cast<OCIError*>(Errhp), &param, Position),
              OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE,
                         static_cast<OCIError*>(Errhp)),
              OCI_SUCCESS);
    return type;
}

TEST_F(OciCursorColumn, IsDescribedAsAResultSetAndItsCursorByItsOwnColumns)
{
    ASSERT_EQ(Prepare("select o.id, cursor(select l.item, l.order_id from lines l "
                      "where l.order_id = o.id) from orders o"),
              OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(StmtAttr<ub4>(OCI_ATTR_PARAM_COUNT), 2u);
    EXPECT_EQ(ColumnType(Stmt, 1, Err), 2);
    EXPECT_EQ(ColumnType(Stmt, 2, Err), 116);

    Open(1);
    ASSERT_EQ(FetchParent(1), OCI_SUCCESS) << Record(Err, 1).Text;
    void* c = Cursors[0];
    ub4 count = 0;
    ub2 stmtType = 0;
    ASSERT_EQ(OCIAttrGet(c, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, E()), OCI_SUCCESS);
    ASSERT_EQ(OCIAttrGet(c, OCI_HTYPE_STMT, &stmtType, nullptr, OCI_ATTR_STMT_TYPE, E()), OCI_SUCCESS);
    // Open's subquery selects only the item, so the nested cursor reports one column where its
    // parent has two.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(stmtType, 1) << "a query";
    EXPECT_EQ(ColumnType(c, 1, Err), 1);
}

// Each row's handle gets its own order's lines, whatever the array; an order without lines
// an empty cursor.
TEST_F(OciCursorColumn, EachRowsHandleFetchesThatRowsLines)
{
    for (ub4 rows : {1u, 10u}) {
        SCOPED_TRACE(rows);
        Open(rows);
        std::vector<std::string> got;
        sword st = OCI_SUCCESS;
        ub4 seen = 0;
        while (st == OCI_SUCCESS) {
            st = FetchParent(rows);
            // The row count is cumulative, so the difference is what this call delivered. With
            // rows = 10 the first fetch returns OCI_NO_DATA yet brings 3 - 0 = 3 rows; with rows =
            // 1 the fourth brings 3 - 3 = 0.
            ub4 fetched = StmtAttr<ub4>(OCI_ATTR_ROW_COUNT) - seen;
            seen += fetched;
            for (ub4 i = 0; i < fetched; ++i) {
                EXPECT_EQ(CursorInd[i], 0);
                // Read to the end before the next parent fetch, which fills the same handles
                // again.
                got.push_back(std::to_string(Ids[i]) + ":" + Items(Cursors[i]));
            }
        }
        EXPECT_EQ(st, OCI_NO_DATA) << Record(Err, 1).Text;
        EXPECT_EQ(got, (std::vector<std::string>{"1:apple,pear", "2:", "3:fig"}));
    }
}

TEST_F(OciCursorColumn, TakesTheStatementsBoundValues)
{
    ASSERT_EQ(Prepare("select o.id, cursor(select l.item from lines l where l.order_id = o.id "
                      "and l.item <> :skip) from orders o where o.id = 1"),
              OCI_SUCCESS);
    char skip[] = "pear";
    BindPos(1, skip, 4, SQLT_CHR);
    Ids.assign(1, 0);
    Cursors.assign(1, nullptr);
    ASSERT_EQ(Alloc(Cursors[0], OCI_HTYPE_STMT), OCI_SUCCESS);
    DefinePos(1, Ids.data(), 4, SQLT_INT);
    DefinePos(2, Cursors.data(), sizeof(void*), SQLT_RSET);
    // Executing for 1 row also fetches it, so the defines must be in place by now and no
    // FetchParent follows.
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Items(Cursors[0]), "apple");
}

// A cursor's fetches carry its number in the call log: a cursor the client keeps and reads
// again later shows no fetch of its own in between.
TEST_F(OciCursorColumn, TheCallLogNamesEachCursorsFetches)
{
    Open(1);
    ASSERT_EQ(FetchParent(1), OCI_SUCCESS);
    Standin("clearlog");
    EXPECT_EQ(Items(Cursors[0]), "apple,pear");
    std::set<std::string> first = FetchedCursors();
    ASSERT_EQ(first.size(), 1u) << Standin("log");
    void* kept = Cursors[0];
    // The new handle goes into the slot the define points at, so the next parent fetch fills it
    // and leaves kept alone. FreeCursors no longer knows kept, so the test has to free it.
    ASSERT_EQ(Alloc(Cursors[0], OCI_HTYPE_STMT), OCI_SUCCESS);
    Standin("clearlog");
    ASSERT_EQ(FetchParent(1), OCI_SUCCESS);
    EXPECT_EQ(Items(Cursors[0]), "");
    std::set<std::string> second = FetchedCursors();
    // The empty cursor still logs a fetch, and the parent's own fetch adds no number, or the set
    // would hold two.
    ASSERT_EQ(second.size(), 1u) << Standin("log");
    EXPECT_NE(*second.begin(), *first.begin()) << "the kept cursor was not fetched again";
    EXPECT_EQ(OCIHandleFree(kept, OCI_HTYPE_STMT), OCI_SUCCESS);
}

// Executed again, closed or freed, the parent ends the cursors it gave: their next fetch is
// out of sequence, and the client still frees their handles.
TEST_F(OciCursorColumn, EndsWithItsParentsCursor)
{
    enum { Again, Close, Prepared, Free };
    // Free must stay last: it leaves Stmt null, and another round's Open would have no handle to
    // prepare.
    for (int how : {Again, Close, Prepared, Free}) {
        SCOPED_TRACE(how);
        Open(2);
        ASSERT_EQ(FetchParent(2), OCI_SUCCESS);
        void* read = Cursors[0];
        void* unread = Cursors[1];
        char item[10];
        OCIDefine* d = nullptr;
        ASSERT_EQ(OCIDefineByPos(static_cast<OCIStmt*>(read), &d, E(), 1, item, sizeof item, SQLT_CHR,
                                 nullptr, nullptr, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        // Only apple of order 1's two lines is read, so pear is still due and the error below
        // cannot come from a cursor that had run out.
        ASSERT_EQ(OCIStmtFetch(static_cast<OCIStmt*>(read), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT),
                  OCI_SUCCESS);
        switch (how) {
        case Again: ASSERT_EQ(Execute(0), OCI_SUCCESS); break;
        // Fetching 0 rows closes the cursor but keeps the statement handle.
        case Close: ASSERT_EQ(FetchParent(0), OCI_SUCCESS); break;
        case Prepared: ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS); break;
        case Free: ASSERT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS); Stmt = nullptr; break;
        }
        EXPECT_EQ(FetchCode(read), 1002);
        EXPECT_EQ(FetchCode(unread), 1002);
        FreeCursors();
    }
    ASSERT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
}

// The cursors may go before their parent or after it; the fixture checks that no handle
// stays behind.
TEST_F(OciCursorColumn, HandlesGoInEitherOrder)
{
    int base = LiveHandles();
    Open(10);
    // Ten rows are asked for and three exist, so OCI_NO_DATA comes together with the rows, and
    // Cursors[2] holds order 3.
    ASSERT_EQ(FetchParent(10), OCI_NO_DATA);
    EXPECT_EQ(Items(Cursors[2]), "fig");
    FreeCursors();
    EXPECT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), base - 1);
    ASSERT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    Open(10);
    ASSERT_EQ(FetchParent(10), OCI_NO_DATA);
    EXPECT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    Stmt = nullptr;
    // The parent is gone, yet the child's handle can still be called: it answers 1002 and is freed
    // in TearDown.
    EXPECT_EQ(FetchCode(Cursors[0]), 1002);
    ASSERT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
}

struct TDefineCase
{
    const char* Name;
    const char* Sql;
    ub2 Type;
    const char* Text;
};
void PrintTo(const TDefineCase& C, std::ostream* Os) { *Os << C.Name; }

class OciCursorDefine : public OciStatement, public ::testing::WithParamInterface<TDefineCase> {};

// A cursor column goes only into statement handles, and a statement handle takes only a cursor.
TEST_P(OciCursorDefine, IsRefused)
{
    const TDefineCase& c = GetParam();
    ASSERT_EQ(Prepare(c.Sql), OCI_SUCCESS);
    void* handle = nullptr;
    char text[40];
    void* value = c.Type == SQLT_RSET ? static_cast<void*>(&handle) : text;
    // The case's name decides whether a handle is allocated. Without "Handle" in it a cursor
    // define gets a real one, so that the datatype and not a null handle makes it fail; renaming a
    // case can change what it tests.
    if (c.Type == SQLT_RSET && strstr(c.Name, "Handle") == nullptr) {
        ASSERT_EQ(Alloc(handle, OCI_HTYPE_STMT), OCI_SUCCESS);
    }
    DefinePos(1, value, c.Type == SQLT_RSET ? sizeof(void*) : sizeof text, c.Type);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, c.Text);
    if (handle) {
        EXPECT_EQ(OCIHandleFree(handle, OCI_HTYPE_STMT), OCI_SUCCESS);
    }
}

// The texts are compared whole, including the spelling CURSER and the final newline.
INSTANTIATE_TEST_SUITE_P(
    Defines, OciCursorDefine,
    ::testing::Values(
        TDefineCase{"CursorAsText", "select cursor(select 1 from dual) from dual", SQLT_CHR,
                    "ORA-00932: inconsistent datatypes: expected CHAR got CURSER\n"},
        TDefineCase{"NumberAsCursor", "select 1 from dual", SQLT_RSET,
                    "ORA-00932: inconsistent datatypes: expected CURSER got NUMBER\n"},
        TDefineCase{"NoHandle", "select cursor(select 1 from dual) from dual", SQLT_RSET,
                    "ORA-01001: invalid cursor\n"}));

// Only a top-level query's select list holds a cursor; a block gives one only through OPEN.
TEST_F(OciStatement, ACursorExpressionElsewhereIsRefused)
{
    Run("create table t (n number)");
    for (const char* sql : {"select 1 from dual where cursor(select 1 from dual) is null",
                            "insert into t select cursor(select 1 from dual) from dual",
                            "update t set n = cursor(select 1 from dual)"}) {
        ASSERT_EQ(Prepare(sql), OCI_SUCCESS);
        EXPECT_EQ(Execute(1), OCI_ERROR) << sql;
        EXPECT_EQ(Record(Err, 1).Text, "ORA-22902: CURSOR expression not allowed\n") << sql;
    }
    int32_t x = 0;
    ASSERT_EQ(Prepare("begin :x := cursor(select 1 from dual); end;"), OCI_SUCCESS);
    BindPos(1, &x, 4, SQLT_INT);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    // Inside a block the expression is refused as unsupported PL/SQL, so the code differs from the
    // 22902 above.
    EXPECT_EQ(Record(Err, 1).Code, 3001);
}

// A block's opened cursor may hold a cursor column of its own.
TEST_F(OciCursorColumn, ACursorOpenedInABlockGivesCursorsToo)
{
    ASSERT_EQ(Prepare("begin open :c for select o.id, cursor(select l.item from lines l "
                      "where l.order_id = o.id order by 1) from orders o where o.id = 1; end;"),
              OCI_SUCCESS);
    // Entry 0 takes the cursor the block opens, entry 1 the cursor column of its row. The vector
    // must keep its size from here, because the bind and the define hold addresses into it.
    Cursors.assign(2, nullptr);
    for (void*& h : Cursors)
        ASSERT_EQ(Alloc(h, OCI_HTYPE_STMT), OCI_SUCCESS);
    OCIBind* b = nullptr;
    ASSERT_EQ(OCIBindByName(St(), &b, E(), reinterpret_cast<const OraText*>(":c"), 2, &Cursors[0], 0,
                            SQLT_RSET, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    auto* opened = static_cast<OCIStmt*>(Cursors[0]);
    OCIDefine* d = nullptr;
    ASSERT_EQ(OCIDefineByPos(opened, &d, E(), 2, &Cursors[1], sizeof(void*), SQLT_RSET, nullptr,
                             nullptr, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // This fetch opens the inner cursor in Cursors[1], which has no rows to give before it.
    ASSERT_EQ(OCIStmtFetch(opened, E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS)
        << Record(Err, 1).Text;
    EXPECT_EQ(Items(Cursors[1]), "apple,pear");
}

} // namespace
