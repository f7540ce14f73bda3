// Raw OCI calls against the stand-in client: a fixture with an environment, error, service,
// server and session handle, and the records an error handle holds.
#pragma once

#include "OciTestHome.h"

#include <cstring>
#include <string>

struct TRecord
{
    sword Status;
    sb4 Code;
    std::string Text;
};

inline TRecord Record(void* Errhp, ub4 No)
{
    TRecord r{OCI_SUCCESS, 0, std::string()};
    OraText buffer[512];
    // The fill makes a message that came back without a terminator show up as trailing x
    // characters.
    memset(buffer, 'x', sizeof buffer);
    r.Status = OCIErrorGet(Errhp, No, nullptr, &r.Code, buffer, sizeof buffer, OCI_HTYPE_ERROR);
    // No counts from 1; where there is no such record, the status says so and the text stays
    // empty.
    if (r.Status == OCI_SUCCESS)
        r.Text = reinterpret_cast<const char*>(buffer);
    return r;
}

class OciStandin : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        // ClientFolder is called here and not in a constructor, so a derived fixture's override
        // takes effect.
        Db = MakeStandinHome(ClientFolder());
        if (OCIEnvCreate) {
            ASSERT_EQ(OCIEnvCreate(&Env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
                      OCI_SUCCESS);
        } else { // clients before 8.1
            ASSERT_EQ(OCIInitialize(OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr), OCI_SUCCESS);
            ASSERT_EQ(OCIEnvInit(&Env, OCI_DEFAULT, 0, nullptr), OCI_SUCCESS);
        }
        ASSERT_EQ(Alloc(Err, OCI_HTYPE_ERROR), OCI_SUCCESS);
        ASSERT_EQ(Alloc(Svc, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
        ASSERT_EQ(Alloc(Srv, OCI_HTYPE_SERVER), OCI_SUCCESS);
        ASSERT_EQ(Alloc(Session, OCI_HTYPE_SESSION), OCI_SUCCESS);
    }
    void TearDown() override
    {
        // Env is null if SetUp failed before creating it. Freeing it also releases the handles
        // allocated from it, which the live count of 0 confirms.
        if (Env) {
            EXPECT_EQ(OCIHandleFree(Env, OCI_HTYPE_ENV), OCI_SUCCESS);
        }
        if (OCILibraryHandle()) {
            EXPECT_EQ(LiveHandles(), 0);
        }
        OciHomeTest::TearDown();
    }
    // The client variant the test runs against.
    virtual std::string ClientFolder() const { return "9.2"; }
    sword Alloc(void*& H, ub4 Type) { return OCIHandleAlloc(Env, &H, Type, 0, nullptr); }
    sword Attach(const std::string& Id)
    {
        return OCIServerAttach(static_cast<OCIServer*>(Srv), static_cast<OCIError*>(Err),
                               reinterpret_cast<const OraText*>(Id.c_str()),
                               static_cast<sb4>(Id.size()), OCI_DEFAULT);
    }
    sword Logon(const std::string& User, const std::string& Password)
    {
        // Attach must have succeeded on Srv first; the service context needs that server before a
        // session can begin.
        EXPECT_EQ(OCIAttrSet(Svc, OCI_HTYPE_SVCCTX, Srv, 0, OCI_ATTR_SERVER, E()), OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(Session, OCI_HTYPE_SESSION, const_cast<char*>(User.c_str()),
                             static_cast<ub4>(User.size()), OCI_ATTR_USERNAME, E()),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIAttrSet(Session, OCI_HTYPE_SESSION, const_cast<char*>(Password.c_str()),
                             static_cast<ub4>(Password.size()), OCI_ATTR_PASSWORD, E()),
                  OCI_SUCCESS);
        return OCISessionBegin(S(), E(), static_cast<OCISession*>(Session), OCI_CRED_RDBMS,
                               OCI_DEFAULT);
    }
    OCIError* E() const { return static_cast<OCIError*>(Err); }
    OCISvcCtx* S() const { return static_cast<OCISvcCtx*>(Svc); }

    // A failed attach ends here with OCI_ERROR, and no session is begun.
    sword LogonScott() { return Attach("ORCL") == OCI_SUCCESS ? Logon("SCOTT", "TIGER") : OCI_ERROR; }

    std::string Db;
    OCIEnv* Env = nullptr;
    void *Err = nullptr, *Svc = nullptr, *Srv = nullptr, *Session = nullptr;
};
