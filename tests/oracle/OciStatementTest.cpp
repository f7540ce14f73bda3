// Statements through the stand-in client's entry points: prepare, the statement handle's
// attributes and lifetime, the errors of calls out of order, and what the test control sees.
#include "OciStatementFixture.h"

#include <array>
#include <cstring>
#include <functional>

namespace {

struct TStmtTypeCase
{
    const char* Name;
    const char* Sql;
    ub2 Type;
};
// The test framework finds this by the argument's type, so it has to stay in the same namespace as
// the struct. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const TStmtTypeCase& C, std::ostream* Os) { *Os << C.Name; }

class OciStatementType : public OciStatement, public ::testing::WithParamInterface<TStmtTypeCase> {};

// The type comes from the first keyword after comments, without parsing the rest.
TEST_P(OciStatementType, ComesFromTheFirstKeyword)
{
    // No execute follows: the type has to be there after the prepare alone. Several of these texts
    // are incomplete and would not run.
    ASSERT_EQ(Prepare(GetParam().Sql), OCI_SUCCESS);
    EXPECT_EQ(StmtAttr<ub2>(OCI_ATTR_STMT_TYPE), GetParam().Type);
}

// UpdateAfterComments skips a line comment and a block comment before it finds UPDATE and gives 2.
// KeywordPrefix shows that the whole word counts, since "selection" starts with "select" but gives
// 0, the same as an unlisted keyword or an empty text.
INSTANTIATE_TEST_SUITE_P(
    Keywords, OciStatementType,
    ::testing::Values(TStmtTypeCase{"Select", "select * from nowhere where", 1},
                      TStmtTypeCase{"UpdateAfterComments", "-- note\n/* more */ UPDATE t SET", 2},
                      TStmtTypeCase{"Delete", "  delete t", 3},
                      TStmtTypeCase{"Insert", "Insert into", 4},
                      TStmtTypeCase{"Create", "create table", 5},
                      TStmtTypeCase{"Drop", "DROP", 6},
                      TStmtTypeCase{"Alter", "alter session", 7},
                      TStmtTypeCase{"Begin", "begin null; end;", 8},
                      TStmtTypeCase{"Declare", "DECLARE x number;", 9},
                      TStmtTypeCase{"Other", "grant connect to x", 0},
                      TStmtTypeCase{"KeywordPrefix", "selection", 0},
                      TStmtTypeCase{"Empty", "", 0}));

// Walks one handle through its states: as SetUp leaves it, unprepared, then prepared but not
// executed. Each call that needs a later state must fail with its own error rather than a general
// one.
TEST_F(OciStatement, CallsOutOfOrderAreRefused)
{
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24337: statement handle not prepared\n");
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24338: statement handle not executed\n");
    // Starts as a pointer that is not null, so the check below proves that the failing call
    // cleared it.
    void* param = reinterpret_cast<void*>(1);
    EXPECT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24338);
    EXPECT_EQ(param, nullptr);
    // The handle is still not executed, yet the error is 3001 and not 24338: the unsupported
    // direction is checked before the state of the statement.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, 3 /* prior */, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3001);
    OCIBind* bind = nullptr;
    int value = 0;
    // Positions count from 1, so 0 is refused by the bind call itself. A name that is not in the
    // text is accepted at the bind and refused at the execute instead.
    EXPECT_EQ(OCIBindByPos(St(), &bind, E(), 0, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1036);
    ub4 type = 0;
    // No transfer in pieces is pending, so there is no piece to describe. The bind variable merely
    // serves as a place for the handle.
    EXPECT_EQ(OCIStmtGetPieceInfo(St(), E(), reinterpret_cast<void**>(&bind), &type, nullptr,
                                  nullptr, nullptr, nullptr),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1002);
}

struct TRefusedCase
{
    const char* Name;
    const char* Sql;
    sb4 Code;
    // Counted in bytes from the start of the text, from 0, with leading blanks and comments
    // included.
    ub2 Offset;
};
void PrintTo(const TRefusedCase& C, std::ostream* Os) { *Os << C.Name; }

class OciStatementRefused : public OciStatement, public ::testing::WithParamInterface<TRefusedCase> {};

// Prepare takes any text; the execute gives the server's error and where it is.
TEST_P(OciStatementRefused, AtExecuteWithTheOffset)
{
    const TRefusedCase& c = GetParam();
    ASSERT_EQ(Prepare(c.Sql), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, c.Code);
    EXPECT_EQ(StmtAttr<ub2>(OCI_ATTR_PARSE_ERROR_OFFSET), c.Offset);
}

// In UnknownKeyword two blanks, the seven characters of the comment and one more blank put the bad
// word at offset 10. Empty points past its three blanks, at the end of the text. OpenLiteral
// points at the opening quote, at 7, not at the end of the text where the missing quote is
// noticed.
INSTANTIATE_TEST_SUITE_P(
    Statements, OciStatementRefused,
    ::testing::Values(TRefusedCase{"UnknownKeyword", "  /* c */ frobnicate all", 900, 10},
                      TRefusedCase{"Empty", "   ", 900, 3},
                      TRefusedCase{"PlsqlBlock", "\nbegin null; end;", 3001, 1},
                      TRefusedCase{"OpenLiteral", "select 'abc from dual", 1756, 7},
                      TRefusedCase{"BadCharacter", "select ` from dual", 911, 7}));

TEST_F(OciStatement, TheStatementOwnsItsBindsAndDefines)
{
    ASSERT_EQ(Prepare("insert into t values (:a, :b)"), OCI_SUCCESS);
    // Taken after the prepare, so the differences below count just the binds and defines this test
    // makes and, at the end, the statement itself.
    int base = LiveHandles();
    OCIBind *a = nullptr, *again = nullptr, *b = nullptr;
    OCIDefine* d = nullptr;
    int value = 0;
    ASSERT_EQ(OCIBindByName(St(), &a, E(), reinterpret_cast<const OraText*>(":a"), 2, &value, 4,
                            SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // Binding the same name again replaces the bind rather than adding one.
    ASSERT_EQ(OCIBindByName(St(), &again, E(), reinterpret_cast<const OraText*>(":A"), 2, &value, 4,
                            SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // Names compare without regard to case, so ":A" finds the bind made for ":a" and the same
    // handle comes back.
    EXPECT_EQ(again, a);
    ASSERT_EQ(OCIBindByPos(St(), &b, E(), 2, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // The prepared text is an insert, which returns no columns; a define is accepted all the same,
    // as it is not checked against the statement.
    ASSERT_EQ(OCIDefineByPos(St(), &d, E(), 1, &value, 4, SQLT_INT, nullptr, nullptr, nullptr,
                             OCI_DEFAULT),
              OCI_SUCCESS);
    // Three handles for four calls: the bind of :a, the bind at position 2 and the define. The
    // repeated bind of :a adds none.
    EXPECT_EQ(LiveHandles(), base + 3);
    // They go with the statement only.
    EXPECT_EQ(OCIHandleFree(a, OCI_HTYPE_BIND), OCI_INVALID_HANDLE);
    // The refused frees must leave the handles alive, as the count after the next prepare would
    // otherwise be wrong.
    EXPECT_EQ(OCIHandleFree(d, OCI_HTYPE_DEFINE), OCI_INVALID_HANDLE);
    // A new prepare drops them.
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), base);
    // One bind is made again so that freeing the statement has something to take along.
    ASSERT_EQ(OCIBindByPos(St(), &b, E(), 1, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    // Stmt no longer points at a live handle, so it is cleared before anything else can use it.
    Stmt = nullptr;
    // The last bind brought the count to base + 1; freeing the statement removes that bind and the
    // statement, which leaves base - 1.
    EXPECT_EQ(LiveHandles(), base - 1);
}

TEST_F(OciStatement, TheCallLogRecordsTheStatementCallsArguments)
{
    ASSERT_EQ(Prepare("update t set a = :a where b = :b"), OCI_SUCCESS);
    // Cleared after the prepare, so the log compared below starts with the first bind.
    Standin("clearlog");
    OCIBind* bind = nullptr;
    OCIDefine* def = nullptr;
    char buffer[8] = {};
    EXPECT_EQ(OCIBindByName(St(), &bind, E(), reinterpret_cast<const OraText*>(":a"), 2, buffer,
                            8, SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(OCIBindByPos(St(), &bind, E(), 2, nullptr, 8000, SQLT_LNG, nullptr, nullptr,
                           nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
              OCI_SUCCESS);
    EXPECT_EQ(OCIDefineByPos(St(), &def, E(), 3, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr,
                             nullptr, OCI_DYNAMIC_FETCH),
              OCI_SUCCESS);
    // Makes the next execute return -1, which is OCI_ERROR, with error 3113. The update therefore
    // never runs, and table t need not exist.
    Standin("fault OCIStmtExecute -1 3113");
    EXPECT_EQ(OCIStmtExecute(S(), St(), E(), 5, 2, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS),
              OCI_ERROR);
    // This fetch and the piece call after it fail because nothing was executed and no piece is
    // pending. They are made for their log lines: a refused call is logged with its arguments too.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 10, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    ub4 len = 8;
    EXPECT_EQ(OCIStmtSetPieceInfo(bind, OCI_HTYPE_BIND, E(), buffer, &len, OCI_LAST_PIECE, nullptr,
                                  nullptr),
              OCI_ERROR);
    // The lines stand in the order of the calls. In the first, 1 is SQLT_CHR and 8 the buffer
    // size; in the execute line, 5 is the iterations, 2 the row offset and 32 the value of
    // OCI_COMMIT_ON_SUCCESS. No OCIErrorGet line appears because the test reads no error record
    // before this point.
    EXPECT_EQ(Standin("log"), "OCIBindByName :a 1 8 0 0\n"
                              "OCIBindByPos 2 8 8000 0 2\n"
                              "OCIDefineByPos 3 8 2147483647 2\n"
                              "OCIStmtExecute 5 2 32\n"
                              "OCIStmtFetch 10 2\n"
                              "OCIStmtSetPieceInfo 3\n");
}

TEST_F(OciStatement, ExecuteFollowsNonBlockingModeAndBreak)
{
    // A text that is bound to fail shows how each call ended: error 900 means that the statement
    // was really tried, 1013 that the break stopped it.
    ASSERT_EQ(Prepare("frobnicate"), OCI_SUCCESS);
    // Setting this attribute switches the mode over and takes no value, hence the null pointer.
    ASSERT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    // Each call now answers OCI_STILL_EXECUTING once before it does its work. The count starts
    // again for the next call, which is why the third execute below waits once more.
    Standin("stillexecuting 1");
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 900);
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    // The break comes while the call is still pending; the repeated execute then ends with 1013
    // instead of 900.
    EXPECT_EQ(OCIBreak(Svc, E()), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1013);
    // The reset has to follow the break to make the connection usable again.
    EXPECT_EQ(OCIReset(Svc, E()), OCI_SUCCESS);
}

TEST_F(OciStatement, FaultsAndExceptionsReachTheStatementCalls)
{
    Run("create table t (n number)");
    Run("insert into t values (1)");
    ASSERT_EQ(Prepare("select n from t"), OCI_SUCCESS);
    int32_t n = 0;
    DefinePos(1, &n, 4, SQLT_INT);
    Standin("throw OCIStmtExecute");
    EXPECT_EQ(Execute(0), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 4030);
    ASSERT_EQ(Execute(0), OCI_SUCCESS);
    // The status 1 is OCI_SUCCESS_WITH_INFO. Such a fault adds its record but lets the fetch do
    // its work, so n still receives the row.
    Standin("fault OCIStmtFetch 1 1406");
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(Err, 1).Code, 1406);
    EXPECT_EQ(n, 1);
    // The other kind of exception is reported as 600 instead of 4030.
    Standin("throw OCIStmtFetch other");
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 600);
    // The table's one row went out with the first fetch, so the query is at its end once the
    // exception is spent.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
}

// The library breaks and resets the connection when a piecewise transfer fails half-way.
TEST_F(OciStatement, AResetAbandonsATransferInPieces)
{
    Run("create table t (l long)");
    Run("insert into t values ('text')");
    ASSERT_EQ(Prepare("select l from t"), OCI_SUCCESS);
    // OCI_DYNAMIC_FETCH with a null buffer asks for the value in pieces: the call stops with
    // OCI_NEED_DATA, and the buffer is given piece by piece.
    DefinePos(1, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
    ASSERT_EQ(Execute(1), OCI_NEED_DATA);
    // The transfer is left without a single piece having been supplied. The break has to come
    // first and the reset after it, as the reset finishes what the break began.
    EXPECT_EQ(OCIBreak(Svc, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIReset(Svc, E()), OCI_SUCCESS);
    void* h = nullptr;
    ub4 type = 0;
    // Error 1002 shows that the piece asked for before the break is no longer pending.
    EXPECT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, nullptr, nullptr, nullptr, nullptr),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1002);
    // A new execute starts over.
    EXPECT_EQ(Execute(1), OCI_NEED_DATA);
}

// What the library's statement tests ask of the stand-in.
TEST_F(OciStatement, ExactFetchAndNonBlockingFetch)
{
    Run("create table t (n number)");
    Run("insert into t values (1)");
    Run("insert into t values (2)");
    int32_t n = 0;
    ASSERT_EQ(Prepare("select n from t where n > 5"), OCI_SUCCESS);
    DefinePos(1, &n, 4, SQLT_INT);
    // An exact fetch that finds no row gives OCI_NO_DATA; error 1422 is for more rows than were
    // asked for.
    EXPECT_EQ(Execute(1, OCI_EXACT_FETCH), OCI_NO_DATA);
    ASSERT_EQ(Prepare("select n from t order by n"), OCI_SUCCESS);
    // The same define again, because the prepare above dropped the first one.
    DefinePos(1, &n, 4, SQLT_INT);
    ASSERT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    // Two waits for each call: the execute completes on its third try, and so does the fetch after
    // it.
    Standin("stillexecuting 2");
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    // The execute fetched the first row itself when it completed, and the two tries before it
    // consumed no row. The fetch below therefore goes on with row 2.
    EXPECT_EQ(n, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_STILL_EXECUTING);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(n, 2);
}

// A fault may strike one attribute only: the detail the call log shows ends with it.
TEST_F(OciStatement, AFaultTargetsOneAttribute)
{
    Run("create table t (n number(7,2))");
    ASSERT_EQ(Prepare("select n from t"), OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, 1), OCI_SUCCESS);
    Standin("clearlog");
    // The number after the colon is matched against the end of the logged detail.
    // OCI_ATTR_DISP_SIZE is logged as "53 3" and is hit, while OCI_ATTR_DATA_SIZE, logged as "53
    // 1", passes.
    Standin("fault OCIAttrGet:3 -1 24328");
    ub2 size = 0, display = 0;
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &display, nullptr, OCI_ATTR_DISP_SIZE, E()), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24328);
    // The fault is used up by the call before, so the same read now succeeds.
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &display, nullptr, OCI_ATTR_DISP_SIZE, E()), OCI_SUCCESS);
    // A NUMBER(7,2) needs nine characters at its widest, as in -99999.99.
    EXPECT_EQ(display, 9);
    // The OCIErrorGet line comes from Record, which reads the error between the two reads of the
    // display size.
    EXPECT_EQ(Standin("log"), "OCIAttrGet 53 1\nOCIAttrGet 53 3\nOCIErrorGet 1\nOCIAttrGet 53 3\n");
}

// A fault at the second fetch of a transfer in pieces leaves it pending until the reset.
TEST_F(OciStatement, AFaultInTheMiddleOfAPiecewiseFetch)
{
    Run("create table t (l long)");
    std::string value(5000, 'a'); // more than a literal holds: bound
    ASSERT_EQ(Prepare("insert into t values (:1)"), OCI_SUCCESS);
    // The bind refers to the string's own bytes, so value must stay unchanged until the execute
    // has run.
    BindPos(1, value.data(), static_cast<sb4>(value.size()), SQLT_LNG);
    ASSERT_EQ(Execute(1), OCI_SUCCESS);
    ASSERT_EQ(Prepare("select l from t"), OCI_SUCCESS);
    DefinePos(1, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
    // With 0 iterations the execute fetches nothing, so the transfer starts at the first
    // OCIStmtFetch, where the fault can be aimed.
    ASSERT_EQ(Execute(0), OCI_SUCCESS);
    // The last number lets one fetch through before the fault strikes. The first fetch asks for a
    // piece; the second, which would fill the buffer, fails with 3113.
    Standin("fault OCIStmtFetch -1 3113 1");
    ASSERT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NEED_DATA);
    void* h = nullptr;
    ub4 type = 0;
    ub1 piece = 0;
    ASSERT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, nullptr, nullptr, nullptr, &piece), OCI_SUCCESS);
    // Smaller than the 5000 bytes stored, so one piece could not complete the value.
    char buffer[4000];
    ub4 len = sizeof buffer;
    sb2 ind = 0;
    // Hands over the buffer for the pending piece, using the handle, type and piece code just
    // reported. The data would arrive with the next fetch.
    ASSERT_EQ(OCIStmtSetPieceInfo(h, type, E(), buffer, &len, piece, &ind, nullptr), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3113);
    EXPECT_EQ(OCIBreak(Svc, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIReset(Svc, E()), OCI_SUCCESS);
    // After the reset no piece is pending, although the transfer broke off with a buffer already
    // supplied.
    EXPECT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, nullptr, nullptr, nullptr, &piece), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1002);
}

TEST_F(OciStatement, ExecuteNeedsALoggedInSession)
{
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    // The session ends after the prepare, so the text is accepted while the user is still logged
    // on and the refusal with 1012 comes from the execute.
    ASSERT_EQ(OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1012);
}

// --- Statements over tables

std::string StmtBytes(std::initializer_list<int> List)
{
    // Built byte by byte because a string made from a plain literal would end at the first zero
    // byte; {0, 0xAB} has to give two bytes.
    std::string r;
    for (int b : List)
        r += static_cast<char>(b);
    return r;
}

// Gives the bytes of a value as they lie in memory, in the machine's own byte order. The type
// decides the length, so int32_t gives 4 bytes and int64_t 8, which must match the size bound or
// defined.
template <typename T> std::string StmtNative(T V)
{
    return std::string(reinterpret_cast<const char*>(&V), sizeof V);
}

struct TRoundTrip
{
    const char* Name;
    const char* Column;  // the column's type
    ub2 BindType;
    std::string Bound;   // the bound bytes
    ub2 DefineType;
    // The size of the buffer offered, which may be larger than what comes back; the length
    // returned decides how much is compared.
    sb4 DefineSize;
    std::string Fetched; // the fetched bytes
};
void PrintTo(const TRoundTrip& C, std::ostream* Os) { *Os << C.Name; }

class OciExternalTypes : public OciStatement, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(OciExternalTypes, GoInAndComeBack)
{
    const TRoundTrip& c = GetParam();
    Run(std::string("create table t (v ") + c.Column + ")");
    ASSERT_EQ(Prepare("insert into t values (:v)"), OCI_SUCCESS);
    // A copy, because the bind takes a pointer that is not const and the test parameter is const.
    std::string bound = c.Bound;
    // Passed as the actual length, so the value needs no terminator and may contain zero bytes.
    ub2 alen = static_cast<ub2>(bound.size());
    BindPos(1, bound.data(), static_cast<sb4>(bound.size()), c.BindType, nullptr, &alen);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(StmtAttr<ub4>(OCI_ATTR_ROW_COUNT), 1u);
    ASSERT_EQ(Prepare("select v from t"), OCI_SUCCESS);
    // Filled with a character that none of the expected values contain, so bytes left unwritten
    // would show in the comparison.
    std::string fetched(static_cast<size_t>(c.DefineSize), '#');
    // Starts as 9, so the 0 expected below must have been written by the fetch.
    sb2 ind = 9;
    ub2 rlen = 0;
    DefinePos(1, fetched.data(), c.DefineSize, c.DefineType, &ind, &rlen);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(fetched.substr(0, rlen), c.Fetched);
}

// FloatAsText stores 1.005 in a column of two decimals and expects 1.01: the rounding goes by the
// decimal value, although the nearest double lies just below 1.005. TextIntoNumber loses its
// leading zero, FixedChar is padded to the five characters of the column, and RawAsHex turns two
// bytes into four digits.
INSTANTIATE_TEST_SUITE_P(
    Types, OciExternalTypes,
    ::testing::Values(
        TRoundTrip{"IntIntoNumber", "NUMBER", SQLT_INT, StmtNative<int32_t>(-42), SQLT_INT, 4, StmtNative<int32_t>(-42)},
        TRoundTrip{"Int8", "NUMBER(12)", SQLT_INT, StmtNative<int64_t>(5000000000LL), SQLT_INT, 8,
                   StmtNative<int64_t>(5000000000LL)},
        TRoundTrip{"FloatIntoNumber", "NUMBER", SQLT_FLT, StmtNative<double>(2.5), SQLT_FLT, 8, StmtNative<double>(2.5)},
        TRoundTrip{"FloatAsText", "NUMBER(7,2)", SQLT_FLT, StmtNative<double>(1.005), SQLT_CHR, 40, "1.01"},
        TRoundTrip{"TextIntoNumber", "NUMBER", SQLT_CHR, "0.5", SQLT_CHR, 40, ".5"},
        TRoundTrip{"Varchar", "VARCHAR2(10)", SQLT_CHR, "\x95\x5C\x8E\xA6", SQLT_CHR, 10, "\x95\x5C\x8E\xA6"},
        TRoundTrip{"FixedChar", "CHAR(5)", SQLT_AFC, "ab", SQLT_AFC, 5, "ab   "},
        TRoundTrip{"Date", "DATE", SQLT_DAT, StmtBytes({120, 101, 3, 1, 14, 46, 60}), SQLT_DAT, 7,
                   StmtBytes({120, 101, 3, 1, 14, 46, 60})},
        TRoundTrip{"DateAsText", "DATE", SQLT_DAT, StmtBytes({120, 101, 3, 1, 1, 1, 1}), SQLT_CHR, 20, "01-03-01"},
        TRoundTrip{"Raw", "RAW(4)", SQLT_BIN, StmtBytes({0, 0xAB}), SQLT_BIN, 4, StmtBytes({0, 0xAB})},
        TRoundTrip{"RawAsHex", "RAW(4)", SQLT_BIN, StmtBytes({0, 0xAB}), SQLT_CHR, 8, "00AB"},
        TRoundTrip{"Long", "LONG", SQLT_LNG, "long text", SQLT_LNG, 100, "long text"},
        TRoundTrip{"LongRaw", "LONG RAW", SQLT_LBI, StmtBytes({0xFF, 0}), SQLT_LBI, 10, StmtBytes({0xFF, 0})},
        TRoundTrip{"Clob", "CLOB", SQLT_CHR, "clob text", SQLT_CHR, 100, "clob text"},
        TRoundTrip{"Blob", "BLOB", SQLT_BIN, StmtBytes({1, 2, 3}), SQLT_BIN, 10, StmtBytes({1, 2, 3})}));

TEST_F(OciStatement, ArrayInsertStopsAtTheFailingRow)
{
    Run("create table t (s varchar2(3))");
    ASSERT_EQ(Prepare("insert into t values (:s)"), OCI_SUCCESS);
    // The rows lie 8 bytes apart, which is the size given to the bind; alen tells how many bytes
    // of each row count.
    char values[4][8] = {"a", "bb", "toolong", "d"};
    ub2 alen[4] = {1, 2, 7, 1};
    BindPos(1, values, 8, SQLT_CHR, nullptr, alen);
    // The third value has 7 characters for a column of 3, so the array stops there with 1401.
    EXPECT_EQ(Execute(4), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1401);
    // Counts the rows done before the failure. They stay in the table, and the fourth row is not
    // tried although it would fit.
    EXPECT_EQ(StmtAttr<ub4>(OCI_ATTR_ROW_COUNT), 2u);
    EXPECT_EQ(Rows("select s from t order by s"), (std::vector<std::string>{"a", "bb"}));
}

TEST_F(OciStatement, FetchDeliversRowsAtTheirStrides)
{
    Run("create table t (n number, s varchar2(20))");
    Run("insert into t values (1, 'one')");
    Run("insert into t values (2, null)");
    Run("insert into t values (3, 'three and more')");
    Run("insert into t values (4, 'four')");
    ASSERT_EQ(Prepare("select n, s from t order by n"), OCI_SUCCESS);
    int16_t n[3] = {};
    // Six bytes for each row, without room for a terminator; rlen has to give the length.
    char s[3][6];
    sb2 ind[3] = {};
    ub2 rlen[3] = {}, rcode[3] = {};
    DefinePos(1, n, 2, SQLT_INT);
    DefinePos(2, s, 6, SQLT_CHR, ind, rlen, rcode);
    // Three rows arrive in one call. The cut value in the third makes the whole call
    // OCI_SUCCESS_WITH_INFO, yet the rows are delivered.
    EXPECT_EQ(Execute(3), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(Err, 1).Code, 1406);
    EXPECT_EQ(n[2], 3);
    EXPECT_EQ(std::string(s[0], rlen[0]), "one");
    EXPECT_EQ(ind[1], -1);
    EXPECT_EQ(std::string(s[2], rlen[2]), "three ");
    // For a cut value the indicator holds the full length: 'three and more' has 14 characters, of
    // which 6 fit.
    EXPECT_EQ(ind[2], 14);
    EXPECT_EQ(rcode[2], 1406);
    // The end: the rows there were, OCI_NO_DATA and its record.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 3, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01403: no data found\n");
    // Each fetch fills the arrays from their first element, so the fourth row lands in n[0].
    EXPECT_EQ(n[0], 4);
    // The count runs over the execute and the fetches together: 3 and 1.
    EXPECT_EQ(StmtAttr<ub4>(OCI_ATTR_ROW_COUNT), 4u);
    // Once the end has been reported, a further fetch is an error rather than OCI_NO_DATA again.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1002);
    // A NULL without an indicator is an error.
    ASSERT_EQ(Prepare("select s from t where n = 2"), OCI_SUCCESS);
    DefinePos(1, s, 6, SQLT_CHR);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1405);
    // An exact fetch of one row from several.
    ASSERT_EQ(Prepare("select n from t"), OCI_SUCCESS);
    DefinePos(1, n, 2, SQLT_INT);
    EXPECT_EQ(Execute(1, OCI_EXACT_FETCH), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1422);
    // A cancelled cursor.
    ASSERT_EQ(Execute(1), OCI_SUCCESS);
    // A fetch of 0 rows cancels the cursor, although rows are left. The statement must be executed
    // again before more can be fetched.
    EXPECT_EQ(OCIStmtFetch(St(), E(), 0, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1002);
}

TEST_F(OciStatement, PlaceholdersAreFoundOutsideLiteralsAndComments)
{
    // Four names look like placeholders in the insert below, but :c and :d stand in comments and
    // :b in a literal. That leaves :a, used twice.
    Run("create table t (a varchar2(10), b varchar2(10))");
    ASSERT_EQ(Prepare("insert into t /* :c */ values (:a, ':b' || :a) -- :d"), OCI_SUCCESS);
    char a[] = "x";
    OCIBind* bind = nullptr;
    ASSERT_EQ(OCIBindByName(St(), &bind, E(), reinterpret_cast<const OraText*>(":A"), 2, a, 1,
                            SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    // One bind by name fills both places: column a gets x, and column b gets the literal joined
    // with x, so ":bx".
    EXPECT_EQ(Rows("select a, b from t"), std::vector<std::string>{"x|:bx"});
    // The bind accepts a name that occurs only in the comment; the execute finds that the
    // statement has no such placeholder.
    ASSERT_EQ(OCIBindByName(St(), &bind, E(), reinterpret_cast<const OraText*>(":c"), 2, a, 1,
                            SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01036: illegal variable name/number\n");
    ASSERT_EQ(Prepare("select a from t where a = :a and b = :b"), OCI_SUCCESS);
    // Leaves :b without a value, which is found at the execute and not at the prepare.
    BindPos(1, a, 1, SQLT_CHR);
    EXPECT_EQ(Execute(0), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01008: not all variables bound\n");
}

struct TWidthCase
{
    const char* Name;
    ub4 Attr;
    size_t Width;
    std::string Value; // the bytes written
};
void PrintTo(const TWidthCase& C, std::ostream* Os) { *Os << C.Name; }

class OciDescribeWidth : public OciStatement, public ::testing::WithParamInterface<TWidthCase> {};

// The library reads each attribute into a variable of exactly its size.
TEST_P(OciDescribeWidth, WritesNoByteMore)
{
    const TWidthCase& c = GetParam();
    Run("create table t (n number(7,2) not null, s varchar2(20))");
    ASSERT_EQ(Prepare("select n from t"), OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(StmtAttr<ub4>(OCI_ATTR_PARAM_COUNT), 1u);
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, 1), OCI_SUCCESS);
    // Larger than any width in the cases, so there are bytes behind the value that can be checked.
    unsigned char buffer[16];
    memset(buffer, 0xCD, sizeof buffer);
    ub4 size = 0;
    ASSERT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, buffer, &size, c.Attr, E()), OCI_SUCCESS);
    EXPECT_EQ(size, c.Width);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.Width), c.Value);
    // The marker bytes after the value must be untouched. A write of 4 bytes for a 2-byte
    // attribute would change them, and in a caller's code would overwrite a neighbouring variable.
    for (size_t i = c.Width; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 0xCD) << "byte " << i;
    void* none = nullptr;
    // The table has two columns, but the query selects one, so position 2 does not exist in the
    // describe.
    EXPECT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &none, 2), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24334);
}

// The precision takes two bytes and the scale one. IsNull is 0 because the column is declared not
// null.
INSTANTIATE_TEST_SUITE_P(
    Attributes, OciDescribeWidth,
    ::testing::Values(TWidthCase{"DataType", OCI_ATTR_DATA_TYPE, 2, StmtNative<ub2>(2)},
                      TWidthCase{"DataSize", OCI_ATTR_DATA_SIZE, 2, StmtNative<ub2>(22)},
                      TWidthCase{"DisplaySize", OCI_ATTR_DISP_SIZE, 2, StmtNative<ub2>(9)},
                      TWidthCase{"Precision", OCI_ATTR_PRECISION, 2, StmtNative<sb2>(7)},
                      TWidthCase{"Scale", OCI_ATTR_SCALE, 1, StmtNative<sb1>(2)},
                      TWidthCase{"IsNull", OCI_ATTR_IS_NULL, 1, StmtNative<ub1>(0)}));

struct TStmtDescribeCase
{
    const char* Name;
    const char* Column; // the column's type
    ub2 Type;
    ub2 Size;
    // Precision and Scale are compared for type 2 alone; in the other cases the zeros just fill
    // the places.
    sb2 Precision;
    sb1 Scale;
    ub1 IsNull;
};
void PrintTo(const TStmtDescribeCase& C, std::ostream* Os) { *Os << C.Name; }

class OciDescribeColumn : public OciStatement, public ::testing::WithParamInterface<TStmtDescribeCase> {};

TEST_P(OciDescribeColumn, GivesTheServersTypeAndSize)
{
    const TStmtDescribeCase& c = GetParam();
    Run(std::string("create table t (v ") + c.Column + ")");
    ASSERT_EQ(Prepare("select v from t"), OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << Record(Err, 1).Text;
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, 1), OCI_SUCCESS);
    ub2 type = 0, size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    // Starts as 9, since 0 is one of the expected answers and an unwritten variable would pass for
    // it.
    ub1 isNull = 9;
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, E()), OCI_SUCCESS);
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &isNull, nullptr, OCI_ATTR_IS_NULL, E()), OCI_SUCCESS);
    EXPECT_EQ(type, c.Type);
    EXPECT_EQ(size, c.Size);
    if (c.Type == 2) {
        EXPECT_EQ(precision, c.Precision);
        EXPECT_EQ(scale, c.Scale);
    }
    EXPECT_EQ(isNull, c.IsNull);
}

// A scale of -127 marks a number without a fixed scale: a bare NUMBER has precision 0 with it, and
// FLOAT gives its binary precision, 126 unless stated. NUMBER(*,2) takes the largest precision,
// 38. LONG and LONG RAW have no declared size and give 0.
INSTANTIATE_TEST_SUITE_P(
    Types, OciDescribeColumn,
    ::testing::Values(TStmtDescribeCase{"NumberPS", "NUMBER(7,2) NOT NULL", 2, 22, 7, 2, 0},
                      TStmtDescribeCase{"BareNumber", "NUMBER", 2, 22, 0, -127, 1},
                      TStmtDescribeCase{"Float", "FLOAT", 2, 22, 126, -127, 1},
                      TStmtDescribeCase{"FloatP", "FLOAT(10)", 2, 22, 10, -127, 1},
                      TStmtDescribeCase{"Real", "REAL", 2, 22, 63, -127, 1},
                      TStmtDescribeCase{"ScaleOnly", "NUMBER(*,2)", 2, 22, 38, 2, 1},
                      TStmtDescribeCase{"Varchar2", "VARCHAR2(20)", 1, 20, 0, 0, 1},
                      TStmtDescribeCase{"Char", "CHAR(3)", 96, 3, 0, 0, 1},
                      TStmtDescribeCase{"Date", "DATE", 12, 7, 0, 0, 1},
                      TStmtDescribeCase{"Raw", "RAW(8)", 23, 8, 0, 0, 1},
                      TStmtDescribeCase{"Long", "LONG", 8, 0, 0, 0, 1},
                      TStmtDescribeCase{"LongRaw", "LONG RAW", 24, 0, 0, 0, 1},
                      TStmtDescribeCase{"Clob", "CLOB", 112, 4000, 0, 0, 1},
                      TStmtDescribeCase{"Blob", "BLOB", 113, 4000, 0, 0, 1}));

TEST_F(OciStatement, DescribeNamesTheColumnsAsWritten)
{
    Run("create table t (n number, s varchar2(20))");
    ASSERT_EQ(Prepare("select n \"NULL?\", s \"\x8C\x5E\" from t"), OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << Record(Err, 1).Text;
    // The second name is given as raw bytes and has to come back byte for byte; the first shows
    // that a quoted alias keeps a character a plain name could not have.
    const char* names[] = {"NULL?", "\x8C\x5E"};
    for (ub4 i = 1; i <= 2; ++i) {
        void* param = nullptr;
        ASSERT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, i), OCI_SUCCESS);
        OraText* name = nullptr;
        ub4 len = 0;
        // The attribute gives a pointer to the name and its length apart, so the text is taken
        // with that length and not up to a terminator.
        ASSERT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, E()), OCI_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), len), names[i - 1]);
    }
}

// Holds what the transaction tests repeat. Run prepares the fixture's statement again and would
// end a cursor open on it, so while a cursor is open the tests use RunOn and Rows, which bring
// their own handles. A cursor's values arrive in N.
class OciTransactions : public OciStatement
{
protected:
    // Runs a statement on a service context through a statement handle of its own.
    sword RunOn(OCISvcCtx* Context, const std::string& Sql, ub4 Mode = OCI_DEFAULT)
    {
        void* stmt = nullptr;
        EXPECT_EQ(Alloc(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        auto* st = static_cast<OCIStmt*>(stmt);
        sword r = OCIStmtPrepare(st, E(), reinterpret_cast<const OraText*>(Sql.data()),
                                 static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
        // Executes only after a successful prepare and hands the status back, so a test can expect
        // an error where Run would fail.
        if (r == OCI_SUCCESS)
            r = OCIStmtExecute(Context, st, E(), 1, 0, nullptr, nullptr, Mode);
        EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        return r;
    }
    // The second insert commits both rows, so another session sees them and a later rollback
    // cannot take them away.
    void TableOfTwoRows()
    {
        Run("create table t (n number)");
        Run("insert into t values (1)");
        Run("insert into t values (2)", OCI_COMMIT_ON_SUCCESS);
    }
    // Opens "select n from t order by n" on the fixture's statement, fetching its first row.
    void OpenCursor()
    {
        ASSERT_EQ(Prepare("select n from t order by n"), OCI_SUCCESS);
        // The define points at a member, not a local, because RestOfCursor goes on fetching into
        // it after this method has returned.
        DefinePos(1, &N, sizeof N, SQLT_INT);
        ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    }
    // The rest of the open cursor's rows, one fetch call each.
    std::vector<int> RestOfCursor()
    {
        std::vector<int> rows;
        sword r;
        // Starts after the row that OpenCursor fetched: for a table of 1 and 2 it returns just 2.
        while ((r = OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT)) == OCI_SUCCESS)
            rows.push_back(N);
        EXPECT_EQ(r, OCI_NO_DATA) << Record(Err, 1).Text;
        return rows;
    }
    // The other session's work reaches the database: no read of this session is left holding
    // the files (a commit would wait for it and fail).
    void OtherCommits(OCISvcCtx* Other, int Value)
    {
        EXPECT_EQ(RunOn(Other, "insert into t values (" + std::to_string(Value) + ")"),
                  OCI_SUCCESS)
            << Record(Err, 1).Text;
        EXPECT_EQ(OCITransCommit(Other, E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    }
    int32_t N = 0;
};

TEST_F(OciTransactions, OtherSessionsSeeOnlyCommittedWork)
{
    Run("create table t (n number)");
    OCISvcCtx* other = SecondSession();
    Run("insert into t values (1)");
    // The same count is taken twice while the insert is uncommitted: 0 for the other session and 1
    // for the one that made it.
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"0"});
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"1"});
    ASSERT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"1"});
    // With OCI_COMMIT_ON_SUCCESS no separate commit call is needed before the other session sees
    // the row.
    Run("insert into t values (2)", OCI_COMMIT_ON_SUCCESS);
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"2"});
    Run("insert into t values (3)");
    ASSERT_EQ(OCITransRollback(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
    // The rollback undoes the third insert alone; the first two were committed before it.
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"2"});
}

TEST_F(OciTransactions, AnOpenCursorKeepsItsRowsAndItsCallsHoldNoLocks)
{
    TableOfTwoRows();
    OCISvcCtx* other = SecondSession();
    OpenCursor();
    EXPECT_EQ(N, 1);
    // Work another session has not committed stays out of the cursor's rows.
    EXPECT_EQ(RunOn(other, "insert into t values (3)"), OCI_SUCCESS) << Record(Err, 1).Text;
    // The other session's row 3 sorts after 2, so it would turn up here if the cursor could see
    // it.
    EXPECT_EQ(RestOfCursor(), std::vector<int>{2});
    // The cursor has been read to its end, so its read must not stand in the way of this commit.
    EXPECT_EQ(OCITransCommit(other, E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"3"});
    // Neither a describe nor a refused statement leaves a read behind.
    ASSERT_EQ(Prepare("select n from t"), OCI_SUCCESS);
    ASSERT_EQ(Execute(0, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    // The describe has opened the query without fetching. If it kept a read open, this commit
    // would fail.
    OtherCommits(other, 4);
    ASSERT_EQ(Prepare("select n from nosuchtable"), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 942);
    OtherCommits(other, 5);
    // Two rows from the start and the other session's 3, 4 and 5.
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"5"});
}

TEST_F(OciTransactions, DmlWithACursorOpenStartsTheSessionsTransaction)
{
    TableOfTwoRows();
    OCISvcCtx* other = SecondSession();
    OpenCursor();
    // Goes through RunOn although it is the same session, as Run would prepare the cursor's
    // statement again and lose the cursor.
    ASSERT_EQ(RunOn(S(), "insert into t values (9)"), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(RestOfCursor(), std::vector<int>{2});
    // The row 9 was inserted while the cursor was open, and it still belongs to an open
    // transaction: the other session counts the two committed rows.
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"2"});
    ASSERT_EQ(OCITransRollback(S(), E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"2"});
    // Shows that the rollback has released the write as well, since the other session can now
    // insert and commit.
    OtherCommits(other, 3);
}

TEST_F(OciTransactions, CommitOrRollbackWithACursorOpenLeavesTheCursorGoing)
{
    TableOfTwoRows();
    OCISvcCtx* other = SecondSession();
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        // Left uncommitted, so that the commit or rollback below has work to decide on while the
        // cursor is open.
        Run("insert into t values (10)");
        OpenCursor();
        ASSERT_EQ(commit ? OCITransCommit(S(), E(), OCI_DEFAULT)
                         : OCITransRollback(S(), E(), OCI_DEFAULT),
                  OCI_SUCCESS)
            << Record(Err, 1).Text;
        // The rows of the query as it began, its own session's work included.
        EXPECT_EQ(RestOfCursor(), (std::vector<int>{2, 10}));
        // The cursor gives 10 in both passes, but the table keeps it only after the commit.
        EXPECT_EQ(Rows("select count(*) from t where n = 10", other),
                  std::vector<std::string>{commit ? "1" : "0"});
        OtherCommits(other, 3);
        // Removes 10 and 3 again, so the second pass starts from the rows 1 and 2 like the first.
        Run("delete from t where n <> 1 and n <> 2", OCI_COMMIT_ON_SUCCESS);
    }
}

TEST_F(OciTransactions, CommitAndRollbackRunAsStatements)
{
    Run("create table t (n number)");
    OCISvcCtx* other = SecondSession();
    Run("insert into t values (1)");
    Run("rollback work");
    Run("insert into t values (2)");
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"0"});
    Run("COMMIT");
    // Only 2 is there: the row 1 went with the rollback statement, which ended its transaction
    // before 2 was inserted.
    EXPECT_EQ(Rows("select n from t", other), std::vector<std::string>{"2"});
    Run("commit"); // nothing open: nothing to do
}

TEST_F(OciTransactions, DdlCommitsTheWorkBeforeIt)
{
    Run("create table t (n number)");
    Run("insert into t values (1)");
    // Creating another table commits the insert before it, so the rollback below finds nothing to
    // undo.
    Run("create table u (n number)");
    ASSERT_EQ(OCITransRollback(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"1"});
}

TEST_F(OciTransactions, AReadOnlyTransactionRefusesDml)
{
    Run("create table t (n number)");
    ASSERT_EQ(OCITransStart(S(), E(), 0, OCI_TRANS_READONLY), OCI_SUCCESS);
    ASSERT_EQ(Prepare("insert into t values (1)"), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text,
              "ORA-01456: may not perform insert/delete/update operation inside a READ ONLY "
              "transaction\n");
    // Reading is still allowed in the read-only transaction, and the refused insert left no row.
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"0"});
    // Locking rows is a change too.
    for (const char* sql : {"select n from t for update", "select x.n from t x, t y for update"}) {
        // The second text joins the table with itself, so the clause must be recognised in a query
        // over several tables too. With 0 iterations the refusal comes from the execute and not
        // from fetching a row.
        ASSERT_EQ(Prepare(sql), OCI_SUCCESS);
        EXPECT_EQ(Execute(0), OCI_ERROR) << sql;
        EXPECT_EQ(Record(Err, 1).Code, 1456) << sql;
    }
}

TEST_F(OciTransactions, ASavepointRollsBackExactlyTheWorkAfterIt)
{
    Run("create table t (n number)");
    OCISvcCtx* other = SecondSession();
    Run("insert into t values (1)");
    // This name is written without quotes and is found again below in small letters; the quoted
    // one keeps its case.
    Run("SAVEPOINT OCISYS_0");
    Run("insert into t values (2)");
    Run("savepoint \"later\"");
    Run("insert into t values (3)");
    Run("ROLLBACK TO SAVEPOINT \"later\"");
    EXPECT_EQ(Rows("select n from t order by n"), (std::vector<std::string>{"1", "2"}));
    // The savepoint stays after a rollback to it; later ones go.
    Run("insert into t values (4)");
    // Goes back past 2 and 4 to the state with row 1 alone, and the savepoint "later", set after
    // this one, ends with it.
    Run("rollback to ocisys_0");
    EXPECT_EQ(Rows("select n from t order by n"), std::vector<std::string>{"1"});
    ASSERT_EQ(Prepare("ROLLBACK TO SAVEPOINT \"later\""), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text,
              "ORA-01086: savepoint 'later' never established in this session or is invalid\n");
    // The refused rollback must change nothing: the row 1 and the open transaction are still
    // there.
    EXPECT_EQ(Rows("select n from t order by n"), std::vector<std::string>{"1"});
    // None of it is visible elsewhere until the commit, which ends the savepoints.
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"0"});
    ASSERT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select n from t", other), std::vector<std::string>{"1"});
    // The commit above ended this savepoint, though it had outlived a rollback to it.
    ASSERT_EQ(Prepare("ROLLBACK TO SAVEPOINT OCISYS_0"), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1086);
}

TEST_F(OciTransactions, ARollbackToASavepointKeepsTheWorkBeforeItAfterAFailedStatement)
{
    Run("create table t (n number primary key)");
    Run("insert into t values (1)");
    Run("savepoint a");
    Run("insert into t values (2)");
    // Repeats the primary key 1 and so fails. The failure may undo its own work, but neither the
    // transaction nor the savepoint.
    ASSERT_EQ(Prepare("insert into t values (1)"), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    Run("rollback to savepoint a");
    ASSERT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    // The row 2 came after the savepoint and is gone; 1 came before it and is committed.
    EXPECT_EQ(Rows("select n from t"), std::vector<std::string>{"1"});
}

TEST_F(OciTransactions, ARollbackSegmentIsChosenOnlyAtTheStart)
{
    Run("create table t (n number)");
    // Accepted because the create table has just committed and no transaction is open.
    Run("set transaction use rollback segment rbs1");
    Run("insert into t values (1)");
    ASSERT_EQ(Prepare("SET TRANSACTION USE ROLLBACK SEGMENT RBS1"), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text,
              "ORA-01453: SET TRANSACTION must be first statement of transaction\n");
    // The refused statement did not end the transaction, so its insert can still be rolled back.
    ASSERT_EQ(OCITransRollback(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"0"});
    // A savepoint changes no data, so a read-only transaction allows it.
    ASSERT_EQ(OCITransStart(S(), E(), 0, OCI_TRANS_READONLY), OCI_SUCCESS);
    Run("savepoint a");
    Run("rollback to a");
    ASSERT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
}

TEST_F(OciTransactions, AnotherSessionResumesASuspendedBranchWithItsWork)
{
    Run("create table t (n number)");
    OCISvcCtx* other = SecondSession();
    // Names the branch. The first 3 bytes of the data are the global part and the next 2 the
    // branch part, so "abcde" splits into "abc" and "de".
    XID xid{};
    xid.formatID = 123456;
    xid.gtrid_length = 3;
    xid.bqual_length = 2;
    memcpy(xid.data, "abcde", 5);
    void* trans[2] = {};
    // Svc2 is set by SecondSession, which therefore has to run first.
    void* contexts[2] = {Svc, Svc2};
    for (int i = 0; i < 2; ++i) {
        // Each service context gets a transaction handle of its own, but both carry the same
        // identifier. That is how the second session can name the branch the first one started.
        ASSERT_EQ(Alloc(trans[i], OCI_HTYPE_TRANS), OCI_SUCCESS);
        ASSERT_EQ(OCIAttrSet(trans[i], OCI_HTYPE_TRANS, &xid, sizeof xid, OCI_ATTR_XID, E()),
                  OCI_SUCCESS);
        ASSERT_EQ(OCIAttrSet(contexts[i], OCI_HTYPE_SVCCTX, trans[i], 0, OCI_ATTR_TRANS, E()),
                  OCI_SUCCESS);
    }
    ASSERT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_NEW), OCI_SUCCESS);
    Run("insert into t values (1)");
    // The detach suspends the branch with its uncommitted row, which frees it for another session.
    ASSERT_EQ(OCITransDetach(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
    // The identifier is already in use by the suspended branch, so it cannot be started as new; it
    // has to be resumed.
    EXPECT_EQ(OCITransStart(other, E(), 60, OCI_TRANS_NEW), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24757);
    ASSERT_EQ(OCITransStart(other, E(), 60, OCI_TRANS_RESUME), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select n from t", other), std::vector<std::string>{"1"});
    EXPECT_EQ(RunOn(other, "insert into t values (2)"), OCI_SUCCESS) << Record(Err, 1).Text;
    // The first session goes on without the branch.
    EXPECT_EQ(Rows("select count(*) from t"), std::vector<std::string>{"0"});
    // The session that resumed the branch commits the work of both: the row 1 from the first
    // session and its own row 2.
    ASSERT_EQ(OCITransCommit(other, E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select n from t order by n"), (std::vector<std::string>{"1", "2"}));
    // The first session can start ordinary work of its own after giving the branch away.
    Run("insert into t values (3)");
    ASSERT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select count(*) from t", other), std::vector<std::string>{"3"});
}

struct TControlCase
{
    const char* Name;
    const char* Sql;
    sb4 Code;
};
void PrintTo(const TControlCase& C, std::ostream* Os) { *Os << C.Name; }

class OciTransactionControlSyntax : public OciStatement,
                                    public ::testing::WithParamInterface<TControlCase> {};

TEST_P(OciTransactionControlSyntax, IsRefusedAsTheServerRefusesIt)
{
    // The prepare accepts even a broken control statement; the syntax is judged at the execute.
    ASSERT_EQ(Prepare(GetParam().Sql), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, GetParam().Code);
}

// A missing or unexpected word gives 905, as in "savepoint" with no name, and a word after a
// complete statement gives 933, as in "commit now". A literal in place of a name gives 911.
// SetOther does not begin as SET TRANSACTION and is refused as an unknown statement with 900.
INSTANTIATE_TEST_SUITE_P(
    Statements, OciTransactionControlSyntax,
    ::testing::Values(TControlCase{"SavepointWithoutName", "savepoint", 905},
                      TControlCase{"SavepointWithTwoNames", "savepoint a b", 933},
                      TControlCase{"RollbackToWithoutName", "rollback to", 905},
                      TControlCase{"RollbackToString", "rollback to 'a'", 911},
                      TControlCase{"SetTransactionOther", "set transaction read only", 905},
                      TControlCase{"SegmentWithoutName", "set transaction use rollback segment", 905},
                      TControlCase{"CommitWithAnotherWord", "commit now", 933},
                      TControlCase{"SetOther", "set role all", 900}));

TEST_F(OciStatement, TheCallLogShowsEachPreparedStatementOnOneLine)
{
    Standin("clearlog");
    ASSERT_EQ(Prepare("select 1\r\nfrom dual"), OCI_SUCCESS);
    ASSERT_EQ(Prepare("SAVEPOINT OCISYS_0"), OCI_SUCCESS);
    // The carriage return and the line feed each become one blank, so there are two blanks between
    // 1 and from. A log line therefore stays one line and can be compared as a whole.
    EXPECT_EQ(Standin("log"), "OCIStmtPrepare select 1  from dual\n"
                              "OCIStmtPrepare SAVEPOINT OCISYS_0\n");
}

// --- Pieces, on a client that writes a piece's indicator at the address given (8.0.5) and one
// that writes it at element `iteration` (9.2).

class OciPieces : public OciStatement, public ::testing::WithParamInterface<const char*>
{
protected:
    std::string ClientFolder() const override { return GetParam(); }
    // True for the client that adds the iteration to the indicator's address by itself.
    bool Indexed() const { return std::string(GetParam()) != "8.0.5"; }
};

TEST_P(OciPieces, LongValuesGoInAndComeBackInPieces)
{
    Run("create table t (n number, l long)");
    // 10 000 bytes with 表 (95 5C) across the first 4000-byte boundary, sent in three pieces.
    std::string value = std::string(3999, 'a') + "\x95\x5C" + std::string(5999, 'b');
    ASSERT_EQ(Prepare("insert into t values (:n, :l)"), OCI_SUCCESS);
    int32_t n = 1;
    BindPos(1, &n, 4, SQLT_INT);
    // OCI_DATA_AT_EXEC with a null buffer makes the execute stop and ask for the value; the size
    // is an upper limit, not the length to come.
    OCIBind* longBind = BindPos(2, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, OCI_DATA_AT_EXEC);
    sword st = Execute(1);
    size_t sent = 0;
    std::vector<ub1> pieces;
    while (st == OCI_NEED_DATA) {
        void* h = nullptr;
        // The 9 cannot pass for the iteration 0 expected below, so the call must have written it.
        ub4 type = 0, iter = 9, idx = 9;
        ub1 inout = 0, piece = 0;
        ASSERT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, &inout, &iter, &idx, &piece), OCI_SUCCESS);
        EXPECT_EQ(h, longBind);
        EXPECT_EQ(type, OCI_HTYPE_BIND);
        EXPECT_EQ(inout, OCI_PARAM_IN);
        EXPECT_EQ(iter, 0u);
        pieces.push_back(piece);
        ub4 len = static_cast<ub4>(std::min<size_t>(4000, value.size() - sent));
        // The lengths are 4000, 4000 and 2000. With nothing sent the code is first, at 4000 it is
        // next, and at 8000 the remaining 2000 complete the value, so it is last.
        ub1 code = sent + len == value.size() ? OCI_LAST_PIECE : sent ? OCI_NEXT_PIECE : OCI_FIRST_PIECE;
        sb2 ind = 0;
        ASSERT_EQ(OCIStmtSetPieceInfo(h, type, E(), value.data() + sent, &len, code, &ind, nullptr),
                  OCI_SUCCESS);
        sent += len;
        // The same execute is called again to take the piece; it returns OCI_NEED_DATA until the
        // last one has been given.
        st = Execute(1);
    }
    ASSERT_EQ(st, OCI_SUCCESS) << Record(Err, 1).Text;
    // These are the codes the client asked with. It cannot know which piece will be the last, so
    // it asks for a next one, and the caller's own code ends the value.
    EXPECT_EQ(pieces, (std::vector<ub1>{OCI_FIRST_PIECE, OCI_NEXT_PIECE, OCI_NEXT_PIECE}));
    Run("insert into t values (2, null)");

    // Both rows in one fetch, the LONG in 4000-byte pieces.
    ASSERT_EQ(Prepare("select n, l from t order by n"), OCI_SUCCESS);
    int32_t ns[2] = {};
    DefinePos(1, ns, 4, SQLT_INT);
    OCIDefine* longDefine = DefinePos(2, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr,
                                      OCI_DYNAMIC_FETCH);
    std::vector<std::string> values;
    std::vector<size_t> sizes;
    std::vector<ub4> iterations;
    // One element more than there are rows: the third must keep its 9, or an indicator was written
    // one place too far.
    sb2 ind[3] = {9, 9, 9};
    ub2 rcode[3] = {};
    char buffer[4000];
    st = Execute(2);
    while (st == OCI_NEED_DATA) {
        void* h = nullptr;
        ub4 type = 0, iter = 9, idx = 9;
        ub1 inout = 0, piece = 0;
        ASSERT_EQ(OCIStmtGetPieceInfo(St(), E(), &h, &type, &inout, &iter, &idx, &piece), OCI_SUCCESS);
        EXPECT_EQ(h, longDefine);
        EXPECT_EQ(inout, OCI_PARAM_OUT);
        // A first piece begins a new row's value, so the pieces after it are appended to the same
        // string.
        if (piece == OCI_FIRST_PIECE) {
            values.emplace_back();
            iterations.push_back(iter);
        }
        ub4 len = sizeof buffer;
        // As the library does: moved back by the iteration on clients that index.
        ub4 back = Indexed() ? iter : 0;
        // For row 1 the client that indexes gets the start of ind and writes element 1 itself; the
        // other gets the address of element 1. Both end up in ind[1]. Without the step back the
        // indexing client would write ind[2].
        ASSERT_EQ(OCIStmtSetPieceInfo(h, type, E(), buffer, &len, piece, ind + iter - back,
                                      rcode + iter - back),
                  OCI_SUCCESS);
        // The buffer is filled by this execute, so the length and the bytes are read after it and
        // not after the call that supplied the buffer.
        st = Execute(2);
        sizes.push_back(len);
        values.back().append(buffer, len);
    }
    ASSERT_EQ(st, OCI_SUCCESS) << Record(Err, 1).Text;
    // The 10 000 bytes come as 4000, 4000 and 2000. The NULL of the second row takes one piece of
    // length 0.
    EXPECT_EQ(sizes, (std::vector<size_t>{4000, 4000, 2000, 0}));
    EXPECT_EQ(iterations, (std::vector<ub4>{0, 1}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], value);
    EXPECT_EQ(ind[0], 0);
    EXPECT_EQ(ind[1], -1) << "the NULL LONG";
    EXPECT_EQ(ind[2], 9);
    // The plain number column of both rows is delivered as well, though the fetch was interrupted
    // for each piece.
    EXPECT_EQ(ns[1], 2);
}

INSTANTIATE_TEST_SUITE_P(Clients, OciPieces, ::testing::Values("8.0.5", "9.2"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                             // Test names may not contain dots, so the version is written without
                             // them.
                             return std::string(I.param) == "8.0.5" ? std::string("Client805")
                                                                    : std::string("Client92");
                         });

} // namespace
