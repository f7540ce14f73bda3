// Statements through the stand-in client's entry points: a fixture logged in as SCOTT with a
// statement handle, and the calls its tests repeat.
#pragma once

#include "OciStandinFixture.h"

#include <array>
#include <string>
#include <vector>

// Logs a session on as SCOTT before each test and keeps one statement handle, Stmt, that Prepare,
// Execute, StmtAttr, BindPos and DefinePos share. A test prepares a text first, then binds or
// defines, then executes, because a new prepare drops the earlier binds and defines. Rows works
// through a handle of its own, so a cursor open on Stmt survives it, whereas Run prepares Stmt
// again. SecondSession opens another connection whose service context can be handed to Rows to see
// what other sessions see.
class OciStatement : public OciStandin
{
protected:
    void SetUp() override
    {
        OciStandin::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so tests may rely on the
        // logon and the handle.
        ASSERT_EQ(LogonScott(), OCI_SUCCESS);
        ASSERT_EQ(Alloc(Stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    }
    OCIStmt* St() const { return static_cast<OCIStmt*>(Stmt); }
    sword Prepare(const std::string& Sql)
    {
        return OCIStmtPrepare(St(), E(), reinterpret_cast<const OraText*>(Sql.data()),
                              static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
    }
    // For a query Iters is the number of rows the execute itself fetches, so 0 opens the cursor
    // without fetching; for an insert it is the number of array rows bound.
    sword Execute(ub4 Iters, ub4 Mode = OCI_DEFAULT)
    {
        return OCIStmtExecute(S(), St(), E(), Iters, 0, nullptr, nullptr, Mode);
    }
    template <typename T> T StmtAttr(ub4 Attr)
    {
        // The call writes through an untyped pointer, so T must have the attribute's exact width:
        // ub2 for the statement type, ub4 for the row count. A failed read returns zero.
        T value{};
        EXPECT_EQ(OCIAttrGet(Stmt, OCI_HTYPE_STMT, &value, nullptr, Attr, E()), OCI_SUCCESS);
        return value;
    }
    // Runs a statement once; a failure fails the test with the server's message.
    void Run(const std::string& Sql, ub4 Mode = OCI_DEFAULT)
    {
        ASSERT_EQ(Prepare(Sql), OCI_SUCCESS);
        sword st = Execute(1, Mode);
        // The message is read only when the check fails, so a passing Run adds no OCIErrorGet line
        // to the call log. OCI_SUCCESS_WITH_INFO counts as a failure here.
        EXPECT_EQ(st, OCI_SUCCESS) << Sql << ": " << Record(Err, 1).Text;
    }
    // The rows of a query on a service context, each value as text ("-" for NULL).
    std::vector<std::string> Rows(const std::string& Sql, OCISvcCtx* Context = nullptr)
    {
        std::vector<std::string> rows;
        void* stmt = nullptr;
        EXPECT_EQ(Alloc(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        auto* st = static_cast<OCIStmt*>(stmt);
        EXPECT_EQ(OCIStmtPrepare(st, E(), reinterpret_cast<const OraText*>(Sql.data()),
                                 static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        // The describe comes first because the number of columns must be known before the output
        // buffers can be sized and defined.
        if (OCIStmtExecute(Context ? Context : S(), st, E(), 0, 0, nullptr, nullptr,
                           OCI_DESCRIBE_ONLY) != OCI_SUCCESS) {
            ADD_FAILURE() << Sql << ": " << Record(Err, 1).Text;
            OCIHandleFree(stmt, OCI_HTYPE_STMT);
            return rows;
        }
        ub4 count = 0;
        EXPECT_EQ(OCIAttrGet(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, E()),
                  OCI_SUCCESS);
        // Sized once, before the defines take the addresses of their elements; growing these
        // vectors later would leave the defines pointing at freed memory.
        std::vector<std::array<char, 200>> values(count);
        std::vector<sb2> ind(count);
        std::vector<ub2> len(count);
        for (ub4 i = 0; i < count; ++i) {
            OCIDefine* d = nullptr;
            EXPECT_EQ(OCIDefineByPos(st, &d, E(), i + 1, values[i].data(), 200, SQLT_CHR, &ind[i],
                                     &len[i], nullptr, OCI_DEFAULT),
                      OCI_SUCCESS);
        }
        // This execute already fetches the first row. A query without rows gives OCI_NO_DATA here,
        // and the result stays empty.
        sword r = OCIStmtExecute(Context ? Context : S(), st, E(), 1, 0, nullptr, nullptr,
                                 OCI_DEFAULT);
        while (r == OCI_SUCCESS) {
            std::string row;
            // Columns are joined with a bar, so the values x and NULL become "x|-". The buffers
            // are not terminated, hence the explicit length.
            for (ub4 i = 0; i < count; ++i)
                row += (i ? "|" : "") + (ind[i] == -1 ? std::string("-") : std::string(values[i].data(), len[i]));
            rows.push_back(row);
            r = OCIStmtFetch(st, E(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
        }
        // A value longer than 200 bytes ends the loop with OCI_SUCCESS_WITH_INFO and so fails here
        // instead of being returned cut short.
        EXPECT_EQ(r, OCI_NO_DATA) << Sql << ": " << Record(Err, 1).Text;
        EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        return rows;
    }
    // The bind keeps the address of Value, which must outlive the execute. For arrays, Size is
    // also the distance between rows.
    OCIBind* BindPos(ub4 Position, void* Value, sb4 Size, ub2 Type, sb2* Ind = nullptr,
                     ub2* Alen = nullptr, ub4 Mode = OCI_DEFAULT)
    {
        OCIBind* b = nullptr;
        EXPECT_EQ(OCIBindByPos(St(), &b, E(), Position, Value, Size, Type, Ind, Alen, nullptr, 0,
                               nullptr, Mode),
                  OCI_SUCCESS);
        return b;
    }
    // A second session of SCOTT on the same database.
    OCISvcCtx* SecondSession()
    {
        EXPECT_EQ(Alloc(Srv2, OCI_HTYPE_SERVER), OCI_SUCCESS);
        EXPECT_EQ(Alloc(Svc2, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
        EXPECT_EQ(Alloc(Session2, OCI_HTYPE_SESSION), OCI_SUCCESS);
        EXPECT_EQ(OCIServerAttach(static_cast<OCIServer*>(Srv2), E(),
                                  reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT),
                  OCI_SUCCESS);
        // The service context needs its attached server before the session can begin on it.
        EXPECT_EQ(OCIAttrSet(Svc2, OCI_HTYPE_SVCCTX, Srv2, 0, OCI_ATTR_SERVER, E()), OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(Session2, OCI_HTYPE_SESSION, const_cast<char*>("SCOTT"), 5,
                             OCI_ATTR_USERNAME, E()),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(Session2, OCI_HTYPE_SESSION, const_cast<char*>("TIGER"), 5,
                             OCI_ATTR_PASSWORD, E()),
                  OCI_SUCCESS);
        EXPECT_EQ(OCISessionBegin(static_cast<OCISvcCtx*>(Svc2), E(),
                                  static_cast<OCISession*>(Session2), OCI_CRED_RDBMS, OCI_DEFAULT),
                  OCI_SUCCESS);
        return static_cast<OCISvcCtx*>(Svc2);
    }
    // Value, Ind, Rlen and Rcode are written by later executes and fetches, so they must live as
    // long as the cursor is read. With an array fetch each is an array of one element per row.
    OCIDefine* DefinePos(ub4 Position, void* Value, sb4 Size, ub2 Type, sb2* Ind = nullptr,
                         ub2* Rlen = nullptr, ub2* Rcode = nullptr, ub4 Mode = OCI_DEFAULT)
    {
        OCIDefine* d = nullptr;
        EXPECT_EQ(OCIDefineByPos(St(), &d, E(), Position, Value, Size, Type, Ind, Rlen, Rcode,
                                 Mode),
                  OCI_SUCCESS);
        return d;
    }

    void* Stmt = nullptr;
    // Null until SecondSession fills them; a second call would overwrite them.
    void *Srv2 = nullptr, *Svc2 = nullptr, *Session2 = nullptr;
};
