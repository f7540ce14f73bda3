// An exception inside the stand-in client must never unwind into its caller: every entry point
// answers OCI_ERROR instead, with an Oracle record where it has an error handle, and the next
// call works as before.
#include "OciStandinFixture.h"

#include "ocistub/StandinControl.h"

#include <cstring>
#include <functional>
#include <thread>

namespace {

const char kOther[] = "thrown by the test control";

std::string OutOfMemory(const std::string& Call)
{
    return "ORA-04030: out of process memory when trying to allocate ? bytes (" + Call +
           ",std::bad_alloc)\n";
}

std::string Internal(const std::string& Call)
{
    return "ORA-00600: internal error code, arguments: [" + Call + "], [" + kOther +
           "], [], [], [], [], [], [], [], [], [], []\n";
}

class OciStandinGuard : public OciStandin
{
protected:
    // Leaves a record on the error handle, which a later failure must not keep.
    void LeaveStaleRecord()
    {
        ASSERT_EQ(OCIAttrSet(Srv, OCI_HTYPE_SERVER, nullptr, 0, OCI_ATTR_USERNAME, E()), OCI_ERROR);
        ASSERT_EQ(Record(Err, 1).Code, 24315);
    }
    static TStandinControl Control()
    {
        return reinterpret_cast<TStandinControl>(
            reinterpret_cast<void*>(GetProcAddress(OCILibraryHandle(), "StandinControl")));
    }
};

TEST_F(OciStandinGuard, CallsWithAnErrorHandleAnswerWithARecord)
{
    ASSERT_EQ(LogonScott(), OCI_SUCCESS);
    ub1 mode = 0;
    OraText version[64];
    struct
    {
        const char* Call;
        const char* Kind;
        std::function<sword()> Run; // answers OCI_SUCCESS when nothing is thrown
        sb4 Code;
        std::string Text;
    } cases[] = {
        {"OCIAttrGet", "badalloc",
         [&] {
             return OCIAttrGet(Svc, OCI_HTYPE_SVCCTX, &mode, nullptr, OCI_ATTR_NONBLOCKING_MODE,
                               E());
         },
         4030, OutOfMemory("OCIAttrGet")},
        {"OCIServerVersion", "other",
         [&] { return OCIServerVersion(Srv, E(), version, sizeof version, OCI_HTYPE_SERVER); },
         600, Internal("OCIServerVersion")},
        {"OCITransCommit", "other", [&] { return OCITransCommit(S(), E(), OCI_DEFAULT); }, 600,
         Internal("OCITransCommit")},
        {"OCIBreak", "badalloc", [&] { return OCIBreak(Svc, E()); }, 4030, OutOfMemory("OCIBreak")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        ASSERT_NO_FATAL_FAILURE(LeaveStaleRecord());
        Standin(std::string("throw ") + c.Call + " " + c.Kind);
        EXPECT_EQ(c.Run(), OCI_ERROR);
        TRecord first = Record(Err, 1);
        EXPECT_EQ(first.Status, OCI_SUCCESS);
        EXPECT_EQ(first.Code, c.Code);
        EXPECT_EQ(first.Text, c.Text);
        EXPECT_EQ(Record(Err, 2).Status, OCI_NO_DATA);
        EXPECT_EQ(LiveHandles(), 5);
        // It struck once.
        EXPECT_EQ(c.Run(), OCI_SUCCESS);
        EXPECT_EQ(Record(Err, 1).Status, OCI_NO_DATA);
    }
}

TEST_F(OciStandinGuard, CallsWithoutAnErrorHandleOnlyFail)
{
    // Nothing is allocated or freed by a call that threw, and the next call works.
    Standin("throw OCIHandleAlloc");
    void* stmt = reinterpret_cast<void*>(1);
    EXPECT_EQ(Alloc(stmt, OCI_HTYPE_STMT), OCI_ERROR);
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(LiveHandles(), 5);
    ASSERT_EQ(Alloc(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), 6);

    Standin("throw OCIHandleFree other");
    EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_ERROR);
    EXPECT_EQ(LiveHandles(), 6);
    EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    EXPECT_EQ(LiveHandles(), 5);

    Standin("throw OCIEnvCreate");
    OCIEnv* env = reinterpret_cast<OCIEnv*>(1);
    EXPECT_EQ(OCIEnvCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              OCI_ERROR);
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(LiveHandles(), 5);

    // An entry point the stand-in does not implement fails as always.
    Standin("throw OCIBindDynamic other");
    EXPECT_EQ(OCIBindDynamic(nullptr, E(), nullptr, nullptr, nullptr, nullptr), OCI_ERROR);
    EXPECT_EQ(OCIBindDynamic(nullptr, E(), nullptr, nullptr, nullptr, nullptr), OCI_ERROR);
    EXPECT_NE(Standin("log").find("OCIBindDynamic\nOCIBindDynamic\n"), std::string::npos);
}

TEST_F(OciStandinGuard, AQueryThatThrowsLeavesNoDatabaseOpen)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    Standin("throw QueryText");
    OraText version[64];
    EXPECT_EQ(OCIServerVersion(Srv, E(), version, sizeof version, OCI_HTYPE_SERVER), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 4030);
    // Its statement was finalized, so the connection closed with it and the file is free.
    EXPECT_TRUE(DeleteFileA(Db.c_str())) << GetLastError();
}

TEST_F(OciStandinGuard, TheControlFailsLikeACommandAndFreesTheLock)
{
    TStandinControl control = Control();
    ASSERT_NE(control, nullptr);
    Standin("throw StandinControl");
    char reply[512] = {};
    EXPECT_EQ(control("live", reply, sizeof reply), 1);
    EXPECT_STREQ(reply, OutOfMemory("StandinControl").c_str());

    Standin("throw StandinControl other");
    EXPECT_EQ(control("live", reply, sizeof reply), 1);
    EXPECT_STREQ(reply, Internal("StandinControl").c_str());
    EXPECT_EQ(LiveHandles(), 5);

    // The lock the throwing call held is free again: another thread gets through (it would
    // wait for ever otherwise).
    Standin("throw OCIAttrGet");
    ub1 mode = 0;
    EXPECT_EQ(OCIAttrGet(Srv, OCI_HTYPE_SERVER, &mode, nullptr, OCI_ATTR_NONBLOCKING_MODE, E()),
              OCI_ERROR);
    int rc = -1;
    char other[64] = {};
    std::thread([&] { rc = control("live", other, sizeof other); }).join();
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(other, "5");
}

TEST_F(OciStandinGuard, UnknownThrowKindsAreRefused)
{
    TStandinControl control = Control();
    ASSERT_NE(control, nullptr);
    char reply[256] = {};
    for (const char* command : {"throw", "throw OCIAttrGet segfault", "throw OCIAttrGet other x"})
        EXPECT_EQ(control(command, reply, sizeof reply), 1) << command;
}

} // namespace
