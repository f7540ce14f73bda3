// Anonymous blocks through the stand-in client: assignments to out binds, a cursor opened for
// a statement handle, and the PL/SQL the stand-in refuses.
#include "OciStatementFixture.h"

#include <cstring>

namespace {

template <typename T> std::string BlockNative(T V)
{
    return std::string(reinterpret_cast<const char*>(&V), sizeof V);
}

struct TAssignCase
{
    const char* Name;
    const char* Block;
    ub2 Type;
    sb4 Size;
    sword Status;
    sb4 Code;          // of the error, when the status is one
    sb2 Ind;
    std::string Bytes; // the out bind's first alen bytes
};
void PrintTo(const TAssignCase& C, std::ostream* Os) { *Os << C.Name; }

class OciBlockAssign : public OciStatement, public ::testing::WithParamInterface<TAssignCase> {};

// :x receives the value; :y (表) is an input the expressions may use.
TEST_P(OciBlockAssign, GivesTheOutBindItsValue)
{
    const TAssignCase& c = GetParam();
    ASSERT_EQ(Prepare(c.Block), OCI_SUCCESS);
    EXPECT_EQ(StmtAttr<ub2>(OCI_ATTR_STMT_TYPE), 8);
    // Four extra bytes follow the size given to the bind; they must still read "####" at the end,
    // so a write past c.Size shows up.
    std::string out(static_cast<size_t>(c.Size) + 4, '#');
    // No case expects a 9 back, so an indicator or return code that the execute leaves unwritten
    // fails the checks.
    sb2 ind = 9;
    ub2 alen = 0, rcode = 9;
    OCIBind* b = nullptr;
    ASSERT_EQ(OCIBindByName(St(), &b, E(), reinterpret_cast<const OraText*>(":x"), 2, out.data(),
                            c.Size, c.Type, &ind, &alen, &rcode, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // The second byte equals an ASCII backslash, so handling that takes bytes singly could damage
    // it. The bind length 2 excludes the terminator.
    char y[] = "\x95\x5C";
    // Bound only where the block names it, since OCI rejects a bind for a placeholder the
    // statement lacks.
    if (strstr(c.Block, ":y"))
        ASSERT_EQ(OCIBindByName(St(), &b, E(), reinterpret_cast<const OraText*>(":y"), 2, y, 2,
                                SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
    sword st = Execute(1);
    EXPECT_EQ(st, c.Status) << Record(Err, 1).Text;
    // Failing cases end here, so the Ind and Bytes in their rows are not compared.
    if (st != OCI_SUCCESS) {
        EXPECT_EQ(Record(Err, 1).Code, c.Code);
        return;
    }
    EXPECT_EQ(ind, c.Ind);
    EXPECT_EQ(rcode, c.Ind == -1 ? 1405 : 0);
    EXPECT_EQ(out.substr(0, alen), c.Bytes);
    EXPECT_EQ(out.substr(static_cast<size_t>(c.Size)), "####");
}

// Sizes decide several outcomes: 'ab' in a fixed-length bind of 5 comes back padded to five
// characters, 'abcd' does not fit 3 bytes, and 70000 is beyond the 32767 a 2-byte integer holds.
// The Date bytes follow from the literal: 2001 gives 20 + 100 and 1 + 100, month and day stay 3
// and 1, and 13:45:59 gives 14, 46 and 60, one higher each. None of them is zero, so the string
// constructor keeps all seven.
INSTANTIATE_TEST_SUITE_P(
    Blocks, OciBlockAssign,
    ::testing::Values(
        TAssignCase{"Integer", "begin :x := 6 * 7; end;", SQLT_INT, 4, OCI_SUCCESS, 0, 0, BlockNative<int32_t>(42)},
        TAssignCase{"Float", "BEGIN :x := 2.5; END;", SQLT_FLT, 8, OCI_SUCCESS, 0, 0, BlockNative<double>(2.5)},
        TAssignCase{"TextFromAnInput", "begin :x := :y || 'z'; end;", SQLT_CHR, 10, OCI_SUCCESS, 0, 0,
                    "\x95\x5Cz"},
        TAssignCase{"FixedText", "begin :x := 'ab'; end;", SQLT_AFC, 5, OCI_SUCCESS, 0, 0, "ab   "},
        TAssignCase{"Date", "begin :x := to_date('2001-03-01 13:45:59', 'YYYY-MM-DD HH24:MI:SS'); end;",
                    SQLT_DAT, 7, OCI_SUCCESS, 0, 0, std::string("\x78\x65\x03\x01\x0E\x2E\x3C")},
        TAssignCase{"Null", "begin :x := null; end;", SQLT_CHR, 10, OCI_SUCCESS, 0, -1, ""},
        TAssignCase{"LaterReadsEarlier", "begin :x := 1; :x := :x + 1; end;", SQLT_INT, 4, OCI_SUCCESS, 0,
                    0, BlockNative<int32_t>(2)},
        TAssignCase{"NamedEnd", "begin :x := 3; end blk;", SQLT_INT, 4, OCI_SUCCESS, 0, 0, BlockNative<int32_t>(3)},
        TAssignCase{"TextTooLong", "begin :x := 'abcd'; end;", SQLT_CHR, 3, OCI_ERROR, 6502, 0, ""},
        TAssignCase{"NumberTooLarge", "begin :x := 70000; end;", SQLT_INT, 2, OCI_ERROR, 6502, 0, ""},
        TAssignCase{"CursorIntoAValue", "begin :x := 1; end;", SQLT_RSET, 8, OCI_ERROR, 6550, 0, ""},
        TAssignCase{"BadExpression", "begin :x := nosuchcolumn; end;", SQLT_INT, 4, OCI_ERROR, 904, 0, ""}));

TEST_F(OciStatement, AnErrorInABlockPointsIntoIt)
{
    ASSERT_EQ(Prepare("begin :x := 1 +; end;"), OCI_SUCCESS);
    int32_t x = 0;
    BindPos(1, &x, 4, SQLT_INT);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 936);
    // The offset counts from 0 at the start of the whole block, not of the expression: the
    // semicolon found where an operand should stand is at 15.
    EXPECT_EQ(StmtAttr<ub2>(OCI_ATTR_PARSE_ERROR_OFFSET), 15);
}

struct TOtherCase
{
    const char* Name;
    const char* Sql;
};
void PrintTo(const TOtherCase& C, std::ostream* Os) { *Os << C.Name; }

class OciBlockOther : public OciStatement, public ::testing::WithParamInterface<TOtherCase> {};

// The test binds nothing, yet the cases that name :x must report 3001 too, so the refusal has to
// come before a complaint about unbound variables.
TEST_P(OciBlockOther, IsNotImplemented)
{
    ASSERT_EQ(Prepare(GetParam().Sql), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3001);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, OciBlockOther,
    ::testing::Values(TOtherCase{"Null", "begin null; end;"},
                      TOtherCase{"Declare", "declare n number; begin :x := 1; end;"},
                      TOtherCase{"NoSemicolon", "begin :x := 1 end;"},
                      TOtherCase{"NoEnd", "begin :x := 1;"},
                      TOtherCase{"Empty", "begin end;"},
                      TOtherCase{"Equals", "begin :x = 1; end;"},
                      TOtherCase{"AfterEnd", "begin :x := 1; end; select"},
                      TOtherCase{"ProcedureCall", "begin dbms_output.put_line('x'); end;"}));

TEST_F(OciStatement, ACursorOpenedInABlockFetchesLikeAQuery)
{
    Run("create table t (n number, s varchar2(10))");
    Run("insert into t values (1, 'one')");
    Run("insert into t values (2, 'two')");
    Run("insert into t values (3, 'three')");
    void* cursor = nullptr;
    ASSERT_EQ(Alloc(cursor, OCI_HTYPE_STMT), OCI_SUCCESS);
    // Counted after the cursor handle is allocated, so base includes it; the final check relies on
    // that.
    int base = LiveHandles();
    ASSERT_EQ(Prepare("BEGIN OPEN :c FOR select n, s from t where n > :m order by n; END;"),
              OCI_SUCCESS);
    int32_t m = 1;
    sb2 cursorInd = 9;
    OCIBind* b = nullptr;
    ASSERT_EQ(OCIBindByName(St(), &b, E(), reinterpret_cast<const OraText*>(":c"), 2, &cursor, 0,
                            SQLT_RSET, &cursorInd, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // :m is the second placeholder in the text, hence position 2. With m = 1 the query keeps rows
    // 2 and 3.
    BindPos(2, &m, 4, SQLT_INT);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(cursorInd, 0);
    auto* c = static_cast<OCIStmt*>(cursor);
    ub2 type = 0;
    ub4 count = 0;
    ASSERT_EQ(OCIAttrGet(cursor, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, E()), OCI_SUCCESS);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(OCIAttrGet(cursor, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, E()), OCI_SUCCESS);
    EXPECT_EQ(count, 2u);
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(cursor, OCI_HTYPE_STMT, E(), &param, 2), OCI_SUCCESS);
    ub2 columnType = 0;
    ASSERT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &columnType, nullptr, OCI_ATTR_DATA_TYPE, E()), OCI_SUCCESS);
    EXPECT_EQ(columnType, 1);
    int32_t n = 0;
    char s[10];
    ub2 slen = 0;
    OCIDefine* d = nullptr;
    ASSERT_EQ(OCIDefineByPos(c, &d, E(), 1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIDefineByPos(c, &d, E(), 2, s, 10, SQLT_CHR, nullptr, &slen, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    std::vector<std::string> rows;
    sword st;
    // s gets no terminator, so slen bounds the text. The loop also stops on an error, which is why
    // the status is checked after it.
    while ((st = OCIStmtFetch(c, E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT)) == OCI_SUCCESS)
        rows.push_back(std::to_string(n) + "|" + std::string(s, slen));
    EXPECT_EQ(st, OCI_NO_DATA) << Record(Err, 1).Text;
    EXPECT_EQ(rows, (std::vector<std::string>{"2|two", "3|three"}));
    ub4 fetched = 0;
    ASSERT_EQ(OCIAttrGet(cursor, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROW_COUNT, E()), OCI_SUCCESS);
    EXPECT_EQ(fetched, 2u);
    // A second execute opens it again, with the new input.
    m = 2;
    // The bind of :m still points at m, so the new value 2 is read without binding again, and n >
    // 2 leaves just row 3.
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(OCIDefineByPos(c, &d, E(), 1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(c, E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(OCIHandleFree(cursor, OCI_HTYPE_STMT), OCI_SUCCESS);
    // Freeing the cursor takes one handle from base, and the binds for :c and :m add two; a handle
    // left over from the cursor's defines would change the sum.
    EXPECT_EQ(LiveHandles(), base - 1 + 2) << "the block's two binds stay";
}

TEST_F(OciStatement, ACursorNeedsAStatementHandle)
{
    ASSERT_EQ(Prepare("begin open :c for select 1 from dual; end;"), OCI_SUCCESS);
    // A null handle, a handle of another type and the block's own statement must fail alike. Each
    // round binds position 1 anew, because the previous loop variable is gone.
    for (void* handle : {static_cast<void*>(nullptr), Err, Stmt}) {
        OCIBind* b = nullptr;
        ASSERT_EQ(OCIBindByPos(St(), &b, E(), 1, &handle, 0, SQLT_RSET, nullptr, nullptr, nullptr,
                               0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(Execute(1), OCI_ERROR);
        EXPECT_EQ(Record(Err, 1).Text, "ORA-01001: invalid cursor\n");
    }
    int32_t x = 0;
    BindPos(1, &x, 4, SQLT_INT);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    // A bind of the wrong type is reported differently from a bad handle. Columns count from 1, so
    // :c at offset 11 is column 12.
    EXPECT_EQ(Record(Err, 1).Text,
              "ORA-06550: line 1, column 12:\nPLS-00382: expression is of wrong type\n");
}

TEST_F(OciStatement, AnOutValueInPiecesIsNotOffered)
{
    ASSERT_EQ(Prepare("begin :x := 'text'; end;"), OCI_SUCCESS);
    BindPos(1, nullptr, 8000, SQLT_LNG, nullptr, nullptr, OCI_DATA_AT_EXEC);
    // The execute must fail outright instead of returning OCI_NEED_DATA to ask for pieces.
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3001);
}

// PL/SQL tables reach the call log with their size; the stand-in runs none.
TEST_F(OciStatement, PlsqlTableBindsAreLoggedAndRefused)
{
    Run("create table t (n number)");
    int32_t values[5] = {};
    ub4 count = 0;
    for (const char* sql : {"begin :t := 1; end;", "insert into t values (:t)"}) {
        ASSERT_EQ(Prepare(sql), OCI_SUCCESS);
        Standin("clearlog");
        OCIBind* b = nullptr;
        // The 5 is the table's capacity and count its current length, 0; they end the logged line,
        // after the type and the element size 4.
        ASSERT_EQ(OCIBindByName(St(), &b, E(), reinterpret_cast<const OraText*>(":t"), 2, values,
                                4, SQLT_INT, nullptr, nullptr, nullptr, 5, &count, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(Standin("log"), "OCIBindByName :t 3 4 5 0\n");
        EXPECT_EQ(Execute(1), OCI_ERROR);
        EXPECT_EQ(Record(Err, 1).Code, sql[0] == 'b' ? 3001 : 1484) << sql;
    }
}

} // namespace
