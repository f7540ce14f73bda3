// Statements through the stand-in client's entry points: prepare, the statement handle's
// attributes and lifetime, the errors of calls out of order, and what the test control sees.
#include "OciStandinFixture.h"

#include <cstring>
#include <functional>

namespace {

class OciStatement : public OciStandin
{
protected:
    void SetUp() override
    {
        OciStandin::SetUp();
        ASSERT_EQ(LogonScott(), OCI_SUCCESS);
        ASSERT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    }
    OCIStmt* St() const { return static_cast<OCIStmt*>(Stmt); }
    sword Prepare(const std::string& Sql)
    {
        return OCIStmtPrepare(St(), E(), reinterpret_cast<const OraText*>(Sql.data()),
                              static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
    }
    sword Execute(ub4 Iters, ub4 Mode = OCI_DEFAULT)
    {
        return OCIStmtExecute(S(), St(), E(), Iters, 0, nullptr, nullptr, Mode);
    }
    template <typename T> T StmtAttr(ub4 Attr)
    {
        T value{};
        EXPECT_EQ(OCIAttrGet(Stmt, OCI_HTYPE_STMT, &value, nullptr, Attr, E()), OCI_SUCCESS);
        return value;
    }

    void* Stmt = nullptr;
};

struct TTypeCase
{
    const char* Name;
    const char* Sql;
    ub2 Type;
};
void PrintTo(const TTypeCase& C, std::ostream* Os) { *Os << C.Name; }

class OciStatementType : public OciStatement, public ::testing::WithParamInterface<TTypeCase> {};

// The type comes from the first keyword after comments, without parsing the rest.
TEST_P(OciStatementType, ComesFromTheFirstKeyword)
{
    ASSERT_EQ(Prepare(GetParam().Sql), OCI_SUCCESS);
    EXPECT_EQ(StmtAttr<ub2>(OCI_ATTR_STMT_TYPE), GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, OciStatementType,
    ::testing::Values(TTypeCase{"Select", "select * from nowhere where", 1},
                      TTypeCase{"UpdateAfterComments", "-- note\n/* more */ UPDATE t SET", 2},
                      TTypeCase{"Delete", "  delete t", 3},
                      TTypeCase{"Insert", "Insert into", 4},
                      TTypeCase{"Create", "create table", 5},
                      TTypeCase{"Drop", "DROP", 6},
                      TTypeCase{"Alter", "alter session", 7},
                      TTypeCase{"Begin", "begin null; end;", 8},
                      TTypeCase{"Declare", "DECLARE x number;", 9},
                      TTypeCase{"Other", "grant connect to x", 0},
                      TTypeCase{"KeywordPrefix", "selection", 0},
                      TTypeCase{"Empty", "", 0}));

TEST_F(OciStatement, CallsOutOfOrderAreRefused)
{
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24337: statement handle not prepared\n");
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24338: statement handle not executed\n");
    void* param = reinterpret_cast<void*>(1);
    EXPECT_EQ(OCIParamGet(Stmt, OCI_HTYPE_STMT, E(), &param, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24338);
    EXPECT_EQ(param, nullptr);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 1, 3 /* prior */, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3001);
    OCIBind* bind = nullptr;
    int value = 0;
    EXPECT_EQ(OCIBindByPos(St(), &bind, E(), 0, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1036);
    ub4 type = 0;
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
    EXPECT_EQ(again, a);
    ASSERT_EQ(OCIBindByPos(St(), &b, E(), 2, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIDefineByPos(St(), &d, E(), 1, &value, 4, SQLT_INT, nullptr, nullptr, nullptr,
                             OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), base + 3);
    // They go with the statement only.
    EXPECT_EQ(OCIHandleFree(a, OCI_HTYPE_BIND), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(d, OCI_HTYPE_DEFINE), OCI_INVALID_HANDLE);
    // A new prepare drops them.
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), base);
    ASSERT_EQ(OCIBindByPos(St(), &b, E(), 1, &value, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIHandleFree(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    Stmt = nullptr;
    EXPECT_EQ(LiveHandles(), base - 1);
}

TEST_F(OciStatement, TheCallLogRecordsTheStatementCallsArguments)
{
    ASSERT_EQ(Prepare("update t set a = :a where b = :b"), OCI_SUCCESS);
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
    Standin("fault OCIStmtExecute -1 3113");
    EXPECT_EQ(OCIStmtExecute(S(), St(), E(), 5, 2, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS),
              OCI_ERROR);
    EXPECT_EQ(OCIStmtFetch(St(), E(), 10, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    ub4 len = 8;
    EXPECT_EQ(OCIStmtSetPieceInfo(bind, OCI_HTYPE_BIND, E(), buffer, &len, OCI_LAST_PIECE, nullptr,
                                  nullptr),
              OCI_ERROR);
    EXPECT_EQ(Standin("log"), "OCIBindByName :a 1 8 0 0\n"
                              "OCIBindByPos 2 8 8000 0 2\n"
                              "OCIDefineByPos 3 8 2147483647 2\n"
                              "OCIStmtExecute 5 2 32\n"
                              "OCIStmtFetch 10 2\n"
                              "OCIStmtSetPieceInfo 3\n");
}

TEST_F(OciStatement, ExecuteFollowsNonBlockingModeAndBreak)
{
    ASSERT_EQ(Prepare("frobnicate"), OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    Standin("stillexecuting 1");
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 900);
    EXPECT_EQ(Execute(1), OCI_STILL_EXECUTING);
    EXPECT_EQ(OCIBreak(Svc, E()), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1013);
    EXPECT_EQ(OCIReset(Svc, E()), OCI_SUCCESS);
}

TEST_F(OciStatement, ExecuteNeedsALoggedInSession)
{
    ASSERT_EQ(Prepare("select 1 from dual"), OCI_SUCCESS);
    ASSERT_EQ(OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1012);
}

} // namespace
