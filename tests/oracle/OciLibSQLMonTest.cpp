// The SQL monitor client against a fake monitor: a class object registered in this process
// for the monitor's class, and the "SMBuffer" mapping made by the test.
#include "FakeSQLMonitor.h"
#include "OciTestHome.h"

#include "oracle/OciLibSQLMon.h"
#include "oracle/OciLibWrapper.h"

#include <string>
#include <vector>

namespace {

// Puts a fake monitor behind the class the client asks COM for. The client, the COM registration
// and the mapping each have to be taken down in the right order, which TearDown does.
class OciSQLMonitor : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        CoInitialize(nullptr);
        // COM now answers requests for this class within the process from Factory.
        // REGCLS_MULTIPLEUSE lets the one registration serve repeated requests.
        ASSERT_EQ(CoRegisterClassObject(CLSID_OciSQLMonitor, &Factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &Cookie),
                  S_OK);
    }
    void TearDown() override
    {
        // The client goes first, so that it gives up its reference to the monitor while COM is
        // still initialized.
        Client.reset();
        CoRevokeClassObject(Cookie);
        if (Mapping)
            CloseHandle(Mapping);
        CoUninitialize();
        // Checked after the client is gone: a count above zero means that a reference was not
        // released.
        EXPECT_EQ(Monitor.Refs, 0u);
        OciHomeTest::TearDown();
    }
    void StartMonitorProgram()
    {
        // A named mapping backed by the paging file. Its existence is what tells the client that a
        // monitor is running, and it lasts as long as the handle is open.
        Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                     "SMBuffer");
        ASSERT_NE(Mapping, nullptr);
    }

    TFakeMonitor Monitor;
    // Keeps the address of Monitor, which is therefore declared before it.
    TFakeFactory Factory{&Monitor};
    DWORD Cookie = 0;
    HANDLE Mapping = nullptr;
    std::unique_ptr<TOciLibSQLMonitorClient> Client = std::make_unique<TOciLibSQLMonitorClient>(nullptr);
};

TEST_F(OciSQLMonitor, InactiveWithoutTheMonitorProgram)
{
    EXPECT_FALSE(TOciLibSQLMonitorClient::MonitorRunning());
    // Without the mapping the request has no effect, and COM is not even asked for an object.
    Client->SetActive(true);
    EXPECT_FALSE(Client->Active());
    EXPECT_EQ(Factory.Created, 0);
    Client->AddStatement(smVendor, "x");
    EXPECT_TRUE(Monitor.Lines.empty());
}

TEST_F(OciSQLMonitor, SendsOnlyTheCategoriesTheMonitorAskedFor)
{
    StartMonitorProgram();
    int started = 0, flagChanges = 0;
    Client->SetAfterStart([&](TObject*) { ++started; });
    Client->SetOnTraceFlagChange([&](TObject*) { ++flagChanges; });
    Client->SetClientTitle("Lumvar");
    Client->SetActive(true);
    ASSERT_TRUE(Client->Active());
    EXPECT_EQ(started, 1);
    ASSERT_EQ(Monitor.Names.size(), 1u);
    // The object part of the name is shown as <*> as long as no object name is set.
    EXPECT_EQ(Monitor.Names[0], "Lumvar.<*>");
    EXPECT_GE(Monitor.Ids[0], 0);

    // The client is active, but the monitor has not asked for a category yet, so the line is
    // dropped.
    Client->AddStatement(smVendor, "before");
    EXPECT_TRUE(Monitor.Lines.empty());
    // The flags hold one bit per category, so this asks for smVendor alone.
    Monitor.Want(1 << smVendor);
    EXPECT_EQ(flagChanges, 1);
    EXPECT_EQ(Client->TraceFlags(), 1 << smVendor);
    Client->AddStatement(smVendor, "OCI8 - OCIBreak");
    Client->AddStatement(smError, "not asked for");
    ASSERT_EQ(Monitor.Lines.size(), 1u);
    // The client puts the category and the program's name in front of the text it was given.
    EXPECT_EQ(Monitor.Lines[0], "SQL Vendor: RUDIR8 - OCI8 - OCIBreak");

    // The handler may veto a line or change it.
    Client->SetOnAddStatement([](TObject*, std::string& Text, bool& Ok) {
        if (Text == "secret")
            Ok = false;
        else
            Text += "!";
    });
    Client->AddStatement(smVendor, "secret");
    Client->AddStatement(smVendor, "loud");
    // One more line than before: the vetoed one never reached the monitor.
    ASSERT_EQ(Monitor.Lines.size(), 2u);
    EXPECT_EQ(Monitor.Lines[1], "SQL Vendor: RUDIR8 - loud!");

    // A new name registers again.
    Client->SetClientObjName("DB1");
    // The client is active, so the new name is registered at once, without switching it off and
    // on.
    ASSERT_EQ(Monitor.Names.size(), 2u);
    EXPECT_EQ(Monitor.Names[1], "Lumvar.DB1");
    Client->SetActive(false);
    EXPECT_FALSE(Client->Active());
}

TEST_F(OciSQLMonitor, ARefusedRegistrationLeavesTheClientInactiveForGood)
{
    StartMonitorProgram();
    Monitor.Refuse = true;
    Client->SetActive(true);
    EXPECT_FALSE(Client->Active());
    // The monitor would accept now, but the client does not try again: Created stays at 1.
    Monitor.Refuse = false;
    Client->SetActive(true);
    EXPECT_FALSE(Client->Active());
    EXPECT_EQ(Factory.Created, 1);
}

TEST_F(OciSQLMonitor, TheHandleLayerTracesEveryCall)
{
    StartMonitorProgram();
    // The client must be active and its category wanted before the environment is made, or the
    // first calls would be missing.
    Client->SetActive(true);
    Monitor.Want(1 << smVendor);
    MakeStandinHome("9.2");
    {
        // The inner braces destroy the service before the environment, which gives the order of
        // the last three lines expected below.
        TOCIEnvironment env(0, nullptr, nullptr, nullptr, nullptr, Client.get());
        TOCIService service(&env);
    }
    std::vector<std::string> expected = {
        "SQL Vendor: RUDIR8 - OCI8 - OCIHandleAlloc(OCI_HTYPE_ERROR)",
        "SQL Vendor: RUDIR8 - OCI8 - OCIEnvCreate",
        "SQL Vendor: RUDIR8 - OCI8 - OCIHandleAlloc(OCI_HTYPE_SVCCTX)",
        "SQL Vendor: RUDIR8 - OCI8 - OCIHandleFree(OCI_HTYPE_SVCCTX)",
        "SQL Vendor: RUDIR8 - OCI8 - OCIHandleFree(OCI_HTYPE_ERROR)",
        "SQL Vendor: RUDIR8 - OCI8 - OCIHandleFree(OCI_HTYPE_ENV)",
    };
    EXPECT_EQ(Monitor.Lines, expected);
    // Each handle allocated in the block has been freed again.
    EXPECT_EQ(LiveHandles(), 0);
}

} // namespace
