// Raw OCI calls against the stand-in client: what a real client answers for the calls the
// library makes.
#include "OciStandinFixture.h"

#include <cstring>
#include <functional>

namespace {

// Makes OCI calls in the order a connection needs them and checks the status and error records of
// each. A server is attached first, then a session is logged on, and only then do transaction
// calls work; several tests leave out a step or repeat one to see it refused. Errors go into the
// one error handle Err, where the next call on it replaces them, so Record is read straight after
// the call it belongs to. Standin sends the client a command that plants a fault or changes how
// later calls behave.
TEST_F(OciStandin, ConnectErrorsComeAsOracleMessages)
{
    struct
    {
        const char* Identifier;
        sb4 Code;
        const char* Text;
    } cases[] = {
        {"NOWHERE", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified\n"},
        {"NODB", 12514,
         "ORA-12514: TNS:listener does not currently know of service requested in connect "
         "descriptor\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Attach(c.Identifier), OCI_ERROR) << c.Identifier;
        TRecord first = Record(Err, 1);
        EXPECT_EQ(first.Status, OCI_SUCCESS);
        EXPECT_EQ(first.Code, c.Code);
        EXPECT_EQ(first.Text, c.Text);
        // No second record may follow, so the failure is reported once.
        EXPECT_EQ(Record(Err, 2).Status, OCI_NO_DATA);
    }
    // The alias is found whatever its case; the records of the failed call are gone.
    EXPECT_EQ(Attach("orcl"), OCI_SUCCESS);
    EXPECT_EQ(Record(Err, 1).Status, OCI_NO_DATA);
    // The server handle is attached already; a second attach is refused and does not replace the
    // first.
    EXPECT_EQ(Attach("ORCL"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24309);
}

TEST_F(OciStandin, LogonChecksUserAndPassword)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    // A wrong password and an unknown user give the same error, so the answer does not tell which
    // of the two was wrong.
    EXPECT_EQ(Logon("SCOTT", "LION"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01017: invalid username/password; logon denied\n");
    EXPECT_EQ(Logon("NOBODY", "TIGER"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1017);
    EXPECT_EQ(Logon("SCOTT", ""), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1005);
    // Oracle of these versions compares passwords without case and upper-cases user names.
    EXPECT_EQ(Logon("scott", "tiger"), OCI_SUCCESS);
    // The service context already has a session, so even a correct logon is refused until that
    // session ends.
    EXPECT_EQ(Logon("scott", "tiger"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24313);
    EXPECT_EQ(OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT), OCI_SUCCESS);
    // Ending works once; the repeat finds nobody logged on. The detach below follows the same
    // pattern with 3114.
    EXPECT_EQ(OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 1012);
    EXPECT_EQ(OCIServerDetach(static_cast<OCIServer*>(Srv), E(), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCIServerDetach(static_cast<OCIServer*>(Srv), E(), OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3114);
}

TEST_F(OciStandin, PasswordExpiryComesAsTheServerWordsIt)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    // The command names the call, the status it returns and the code to record: -1 is OCI_ERROR, 1
    // is OCI_SUCCESS_WITH_INFO.
    Standin("fault OCISessionBegin -1 28001");
    EXPECT_EQ(Logon("SCOTT", "TIGER"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-28001: the password has expired\n");
    // The warning comes with a session that is logged in.
    Standin("fault OCISessionBegin 1 28002");
    // This logon is accepted because the failed one before it started no session.
    EXPECT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-28002: the password will expire within 7 days\n");
    // Succeeds only if the logon that carried the warning really left a session open.
    EXPECT_EQ(OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT), OCI_SUCCESS);
}

TEST_F(OciStandin, SessionBeforeAttachIsRefused)
{
    // Attach is left out on purpose: without a server the logon is refused whatever the password.
    EXPECT_EQ(Logon("SCOTT", "TIGER"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24327: need explicit attach before authenticating a user\n");
}

TEST_F(OciStandin, WrongHandleTypesAreInvalidHandles)
{
    void* h = nullptr;
    // 99 is no handle type here. In the two calls after it the type is right, but the parent is an
    // error handle or null instead of the environment.
    EXPECT_EQ(OCIHandleAlloc(Env, &h, 99, 0, nullptr), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleAlloc(Err, &h, OCI_HTYPE_SVCCTX, 0, nullptr), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleAlloc(nullptr, &h, OCI_HTYPE_SVCCTX, 0, nullptr), OCI_INVALID_HANDLE);
    // The refused allocations must not have stored anything in h.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(OCIHandleFree(Err, OCI_HTYPE_SVCCTX), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIAttrSet(Err, OCI_HTYPE_SVCCTX, Srv, 0, OCI_ATTR_SERVER, E()), OCI_INVALID_HANDLE);
    // Here the target handle is right and the value is wrong: a session where a server handle is
    // expected.
    EXPECT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, Session, 0, OCI_ATTR_SERVER, E()),
              OCI_INVALID_HANDLE);
    sb4 code = 0;
    OraText buffer[64];
    // Asks for error records from a service context while claiming that it is an error handle.
    EXPECT_EQ(OCIErrorGet(Svc, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR),
              OCI_INVALID_HANDLE);
    // An attribute the handle does not have is an error with a record.
    EXPECT_EQ(OCIAttrSet(Srv, OCI_HTYPE_SERVER, nullptr, 0, OCI_ATTR_USERNAME, E()), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24315: illegal attribute type\n");
}

TEST_F(OciStandin, ErrorRecordsComeInOrderAndFitTheBuffer)
{
    // One failing call can leave several records: the three codes become records 1 to 3, in the
    // order given.
    Standin("fault OCIServerAttach -1 12541,1013,3114");
    EXPECT_EQ(Attach("ORCL"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 12541);
    EXPECT_EQ(Record(Err, 2).Code, 1013);
    EXPECT_EQ(Record(Err, 3).Text, "ORA-03114: not connected to ORACLE\n");
    EXPECT_EQ(Record(Err, 4).Status, OCI_NO_DATA);
    // Records count from 1, so 0 has none.
    EXPECT_EQ(Record(Err, 0).Status, OCI_NO_DATA);
    // A short buffer gets the start of the text, terminated.
    sb4 code = 0;
    OraText small[10];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(OCIErrorGet(Err, 1, nullptr, &code, small, sizeof small, OCI_HTYPE_ERROR), OCI_SUCCESS);
    // Ten bytes hold the nine characters of "ORA-12541" and the terminating zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(small), "ORA-12541");
    // The fault struck once: the next attach works.
    EXPECT_EQ(Attach("ORCL"), OCI_SUCCESS);
}

TEST_F(OciStandin, FreeingTheEnvironmentFreesEverythingMadeFromIt)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    ASSERT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS);
    void* trans = nullptr;
    ASSERT_EQ(Alloc(trans, OCI_HTYPE_TRANS), OCI_SUCCESS);
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(Env, &lob, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    // The fixture's Env, Err, Srv, Svc and Session make five; the transaction handle and the LOB
    // descriptor make seven.
    EXPECT_EQ(LiveHandles(), 7);
    // The session is still logged on and the server attached; freeing the environment does not
    // need them ended first.
    ASSERT_EQ(OCIHandleFree(Env, OCI_HTYPE_ENV), OCI_SUCCESS);
    // The pointer is dead now; null keeps it from being used or freed again.
    Env = nullptr;
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciStandin, ServerVersionIsCutToTheBuffer)
{
    OraText buffer[16];
    memset(buffer, 'x', sizeof buffer);
    // Without an attached server there is no version to ask for.
    EXPECT_EQ(OCIServerVersion(Srv, E(), buffer, sizeof buffer, OCI_HTYPE_SERVER), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3114);
    EXPECT_EQ(buffer[0], 'x'); // untouched on failure
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    EXPECT_EQ(OCIServerVersion(Srv, E(), buffer, sizeof buffer, OCI_HTYPE_SERVER), OCI_SUCCESS);
    // Fifteen characters and the terminating zero fill the sixteen bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "Oracle8i Enterp");
}

TEST_F(OciStandin, AScribbledServerVersionFillsTheBufferAndStillFails)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    OraText buffer[16];
    memset(buffer, 0, sizeof buffer);
    // The two commands act together on the next call: the buffer is filled and the call still
    // returns an error.
    Standin("scribble OCIServerVersion");
    Standin("fault OCIServerVersion -1 3113");
    EXPECT_EQ(OCIServerVersion(Srv, E(), buffer, sizeof buffer, OCI_HTYPE_SERVER), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 3113);
    // Compared by length because the filled buffer has no terminating zero to stop at.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), sizeof buffer),
              std::string(sizeof buffer, '#'));
}

TEST_F(OciStandin, UnimplementedCallsReplaceTheOldRecordsWithTheirOwn)
{
    ASSERT_EQ(LogonScott(), OCI_SUCCESS);
    ub4 length = 0;
    OCIBool flag = 0;
    struct
    {
        const char* Call;
        // The lambdas capture by reference and run in the loop below, after the old record has
        // been planted.
        std::function<sword()> Run;
    } cases[] = {
        {"OCIBindDynamic",
         [&] { return OCIBindDynamic(nullptr, E(), nullptr, nullptr, nullptr, nullptr); }},
        {"OCILobErase", [&] { return OCILobErase(S(), E(), nullptr, &length, 1); }},
        {"OCILobFileExists", [&] { return OCILobFileExists(S(), E(), nullptr, &flag); }},
        {"OCIDescribeAny",
         [&] { return OCIDescribeAny(S(), E(), nullptr, 0, 0, 0, 0, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        // A record of an earlier call on the same handle.
        ASSERT_EQ(Attach("ORCL"), OCI_ERROR);
        ASSERT_EQ(Record(Err, 1).Code, 24309);
        EXPECT_EQ(c.Run(), OCI_ERROR);
        TRecord first = Record(Err, 1);
        EXPECT_EQ(first.Status, OCI_SUCCESS);
        EXPECT_EQ(first.Code, 3001);
        EXPECT_EQ(first.Text, "ORA-03001: unimplemented feature\n");
        // One record only: the 24309 was replaced, not pushed down to second place.
        EXPECT_EQ(Record(Err, 2).Status, OCI_NO_DATA);
    }
}

TEST_F(OciStandin, GlobalTransactionBranches)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    ASSERT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS);
    void* trans = nullptr;
    ASSERT_EQ(Alloc(trans, OCI_HTYPE_TRANS), OCI_SUCCESS);
    XID xid{};
    // The two ids lie back to back in data: the first three bytes "abc" are the global id, the
    // next two "de" the branch.
    xid.formatID = 123456;
    xid.gtrid_length = 3;
    xid.bqual_length = 2;
    memcpy(xid.data, "abcde", 5);
    // The order matters: the id goes into the transaction handle, that handle into the service
    // context, and the start then finds it there.
    ASSERT_EQ(OCIAttrSet(trans, OCI_HTYPE_TRANS, &xid, sizeof xid, OCI_ATTR_XID, E()), OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, trans, 0, OCI_ATTR_TRANS, E()), OCI_SUCCESS);

    EXPECT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_NEW), OCI_SUCCESS);
    // The branch is still active, so the same id cannot start as new.
    EXPECT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_NEW), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24757);
    // A branch that is still active cannot be forgotten.
    EXPECT_EQ(OCITransForget(S(), E(), OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24769);
    // Detaching leaves the branch alive on the server, which is why the resume after it succeeds.
    EXPECT_EQ(OCITransDetach(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_RESUME), OCI_SUCCESS);
    // Nothing was changed: the branch is read-only and ends at prepare.
    EXPECT_EQ(OCITransPrepare(S(), E(), OCI_DEFAULT), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-24767: transaction branch prepare returns read-only\n");
    // The prepare has ended the branch, so there is nothing left to resume.
    EXPECT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_RESUME), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 24756);
    // And a new branch of the same id may start again.
    EXPECT_EQ(OCITransStart(S(), E(), 60, OCI_TRANS_NEW), OCI_SUCCESS);
    EXPECT_EQ(OCITransRollback(S(), E(), OCI_DEFAULT), OCI_SUCCESS);
}

TEST_F(OciStandin, TransactionsNeedALoggedInSession)
{
    // Nothing is attached or logged on; the commit is refused rather than passing as having
    // nothing to do.
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01012: not logged on\n");
}

TEST_F(OciStandin, NonBlockingCallsBreakAndReset)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    ASSERT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS);
    // Neither 0 nor 1, so a call that leaves it unwritten is noticed.
    ub1 mode = 9;
    ASSERT_EQ(OCIAttrGet(Svc, OCI_HTYPE_SVCCTX, &mode, nullptr, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    EXPECT_EQ(mode, 0);
    // Setting the attribute flips the mode.
    ASSERT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    // Set through the service context and read from the server handle: the mode belongs to the
    // connection both share.
    ASSERT_EQ(OCIAttrGet(Srv, OCI_HTYPE_SERVER, &mode, nullptr, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_SUCCESS);
    EXPECT_EQ(mode, 1);

    // Two calls answer OCI_STILL_EXECUTING before the third finishes. The caller polls by
    // repeating the same call.
    Standin("stillexecuting 2");
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_STILL_EXECUTING);
    EXPECT_EQ(Record(Err, 1).Code, 3123);
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_STILL_EXECUTING);
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_SUCCESS);

    // The setting holds for the next operation too, so this commit is pending again when the break
    // arrives.
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_STILL_EXECUTING);
    EXPECT_EQ(OCIBreak(Svc, E()), OCI_SUCCESS);
    // After the break the repeated call ends with the cancel error instead of staying pending.
    EXPECT_EQ(OCITransCommit(S(), E(), OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01013: user requested cancel of current operation\n");
    // Follows the break once the cancelled call has returned its error.
    EXPECT_EQ(OCIReset(Svc, E()), OCI_SUCCESS);
}

} // namespace
