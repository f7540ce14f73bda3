// The transaction manager against the stand-in client, working on a small database of the
// test's own: savepoints, commit and rollback, disconnect actions, global branches, the
// settings' consistency rules, its errors, events and lifetime.
#include "FakeSQLMonitor.h"
#include "OciTestHome.h"
#include "StandinCallLog.h"

#include "oracle/OciLibTrans.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace {

// A connected SCOTT session with the lock and the statement runner a manager needs.
class TTestHost : public TComponent, public TOCITransactionHost
{
public:
    // The host goes to the base as an owned component, so the fixture's Owner frees it together
    // with its sessions.
    explicit TTestHost(TComponent* AOwner) : TComponent(AOwner) {}
    ~TTestHost() override { Close(); }

    // Builds the chain in the order its parts depend on each other: the service needs the
    // environment, the server and the session need the service, and the session can begin only
    // once the server is attached. Errors that the environment hands to its handler are collected
    // in Errors instead of stopping the test, so a test can check them afterwards.
    void Open(TOciLibSQLMonitorClient* Monitor = nullptr)
    {
        Env = std::make_unique<TOCIEnvironment>(
            0, nullptr, nullptr,
            [this](TObject*, std::unique_ptr<Exception>& E) { Errors.push_back(E->Message()); },
            nullptr, Monitor);
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession("SCOTT", "TIGER", amDefault);
    }
    // Takes the chain down in the reverse order of Open. Resetting an empty pointer does nothing,
    // so a second Close, such as the one in the destructor, is harmless. Afterwards HostService
    // returns null, which the manager reports as a database that is not active.
    void Close()
    {
        Session.reset();
        Server.reset();
        Service.reset();
        Env.reset();
    }

    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Only the address is kept, for comparing. The component is being destroyed, so a test
        // must not follow the pointer later.
        if (Operation == opRemove)
            Removed.push_back(AComponent);
    }
    TComponent* HostComponent() override { return this; }
    TOCIService* HostService() override { return Service.get(); }
    // The counter is changed while the mutex is held, here after taking it and in UnlockHost
    // before giving it back. Locks therefore gives the nesting depth, and 0 means that each lock
    // was released.
    void LockHost() override
    {
        Lock.lock();
        ++Locks;
    }
    void UnlockHost() override
    {
        --Locks;
        Lock.unlock();
    }
    // Runs the text in this session and leaves the commit to whoever ends the transaction. The
    // statement is a local, so its handle is gone before the next call, also when Execute throws.
    void HostExecImmediate(const std::string& SQL) override
    {
        TOCIStatement statement(Env.get());
        statement.SetOwnerComponent(this);
        statement.Prepare(SQL);
        statement.Execute(Service.get(), 1, 0, false, false);
    }

    // The rows of t as this session sees them.
    int Count()
    {
        // Count speaks to the client directly and borrows the service and error handles from the
        // wrappers. Only the statement handle is its own and must be freed here, or the handle
        // check in TearDown would find it.
        void* stmt = nullptr;
        EXPECT_EQ(OCIHandleAlloc(Env->Handle(), &stmt, OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
        auto* st = static_cast<OCIStmt*>(stmt);
        auto* err = static_cast<OCIError*>(Env->Error()->Handle());
        const char* sql = "select count(*) from t";
        // Starts at -1, so that a query that delivered nothing cannot be mistaken for an empty
        // table.
        int32_t n = -1;
        OCIDefine* def = nullptr;
        EXPECT_EQ(OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>(sql),
                                 static_cast<ub4>(strlen(sql)), OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIDefineByPos(st, &def, err, 1, &n, sizeof n, SQLT_INT, nullptr, nullptr,
                                 nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        // One iteration makes the execute fetch the first row into n as well, so no separate fetch
        // call follows. This is why the define has to come before it.
        EXPECT_EQ(OCIStmtExecute(static_cast<OCISvcCtx*>(Service->Handle()), st, err, 1, 0,
                                 nullptr, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        OCIHandleFree(stmt, OCI_HTYPE_STMT);
        return n;
    }

    // Members are destroyed from the last to the first, so this order of declaration matches the
    // order in Close.
    std::unique_ptr<TOCIEnvironment> Env;
    std::unique_ptr<TOCIService> Service;
    std::unique_ptr<TOCIServer> Server;
    std::unique_ptr<TOCISession> Session;
    // Recursive, because the same thread may lock the host again while it already holds it, for
    // example from an event handler.
    std::recursive_mutex Lock;
    int Locks = 0;
    std::vector<std::string> Errors;
    std::vector<TComponent*> Removed;
};

// Two hosts log on to the same server, so Other works as the outside witness: Host sees its own
// open work, while Other sees a row only after it was committed. Comparing the two counts tells
// committed, open and rolled back work apart.
class OciTransManager : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        // The client folder must exist before the first host opens, because opening loads the
        // client from it.
        MakeStandinHome(ClientFolder());
        Owner = std::make_unique<TComponent>(nullptr);
        Host = NewHost("DB1");
        Other = NewHost("DB2");
        // One create is enough for both hosts: DDL commits by itself, so Other sees the table too.
        Host->HostExecImmediate("create table t (n number)");
        // The finder is shared by the whole process. It is saved here and put back in TearDown,
        // since the lambda below captures this fixture and must not be called once the test is
        // over.
        SavedFinder = TransactionHostFinder();
        SetTransactionHostFinder([this](const std::string& Name) -> TOCITransactionHost* {
            // An empty name is looked up as "Default". SetUp registers no host under that name, so
            // a manager without a database name finds nothing until a test adds one.
            auto it = Hosts.find(Name.empty() ? "Default" : Name);
            return it == Hosts.end() ? nullptr : it->second;
        });
        Manager = NewManager(Owner.get());
        Manager->SetHost(Host);
    }
    void TearDown() override
    {
        // Frees the managers and hosts first, while the finder and the client are still in place.
        // Only then can the handle count be expected to be zero; it is asked for only if a client
        // library is loaded.
        Owner.reset();
        SetTransactionHostFinder(SavedFinder);
        if (OCILibraryHandle()) {
            EXPECT_EQ(LiveHandles(), 0);
        }
        OciHomeTest::TearDown();
    }
    // SetUp calls this, not the constructor, so an override in a derived fixture takes effect and
    // may use the test parameter.
    virtual std::string ClientFolder() const { return "9.2"; }

    TTestHost* NewHost(const std::string& Name)
    {
        // Owner owns the host; Hosts and the fixture's members hold plain pointers. A test that
        // deletes a host itself must also take it out of Hosts.
        auto* host = new TTestHost(Owner.get());
        host->SetName(Name);
        host->Open();
        Hosts[Name] = host;
        return host;
    }
    // A manager whose every event is written to Events.
    TOCITransactionManager* NewManager(TComponent* AOwner, const std::string& Name = "TM1")
    {
        auto* m = new TOCITransactionManager(AOwner);
        m->SetName(Name);
        // The handler keeps the bare character pointer, which is fine for the string literals
        // passed below but would dangle for a temporary string.
        auto note = [this](const char* Name) { return [this, Name](TObject*) { Events.push_back(Name); }; };
        m->SetBeforeStartTransaction(note("BeforeStartTransaction"));
        m->SetAfterStartTransaction(note("AfterStartTransaction"));
        m->SetBeforeCommit(note("BeforeCommit"));
        m->SetAfterCommit(note("AfterCommit"));
        m->SetBeforeRollback(note("BeforeRollback"));
        m->SetAfterRollback(note("AfterRollback"));
        m->SetBeforeSuspendTransaction(note("BeforeSuspendTransaction"));
        m->SetAfterSuspendTransaction(note("AfterSuspendTransaction"));
        m->SetBeforeResumeTransaction(note("BeforeResumeTransaction"));
        m->SetAfterResumeTransaction(note("AfterResumeTransaction"));
        m->SetBeforePrepareTransaction(note("BeforePrepareTransaction"));
        m->SetAfterPrepareTransaction(note("AfterPrepareTransaction"));
        m->SetBeforeForget(note("BeforeForget"));
        m->SetAfterForget(note("AfterForget"));
        // The state is written as its number: "State 1" is the change to active and "State 0" the
        // change to inactive. Its place in Events shows when the change came relative to the
        // before and after events.
        m->SetOnStateChanged([this](TObject* Sender) {
            Events.push_back("State " + std::to_string(static_cast<TOCITransactionManager*>(Sender)->State()));
        });
        return m;
    }
    // Sets both halves of the id, since one half alone does not make a transaction global. Two
    // managers given the same ids address the same branch on the server.
    void SetXid(TOCITransactionManager* M, const std::string& Gtrid = "g1")
    {
        TOCIXid xid;
        xid.SetIds(Gtrid, "b1");
        M->SetXID(&xid);
    }
    void Insert(TTestHost* H, int N) { H->HostExecImmediate("insert into t values (" + std::to_string(N) + ")"); }
    // The transaction calls and prepared statements since the last clearlog.
    static std::string Calls() { return TransactionCalls(Standin("log")); }
    // Runs Action and returns the message of the library error it raised ("" for none).
    static std::string LibraryError(const std::function<void()>& Action)
    {
        // Only the library's own error is turned into text. An exception of another type passes
        // through and fails the test, so "" cannot hide it.
        try {
            Action();
        } catch (const EOCIDBError& e) {
            return e.Message();
        }
        return "";
    }

    // Owns the hosts and the managers made with it; the plain pointers below are valid only as
    // long as it lives.
    std::unique_ptr<TComponent> Owner;
    TTestHost* Host = nullptr;
    TTestHost* Other = nullptr;
    std::map<std::string, TTestHost*> Hosts;
    TOCITransactionHostFinder SavedFinder;
    TOCITransactionManager* Manager = nullptr;
    std::vector<std::string> Events;
};

using TLines = std::vector<std::string>;

TEST_F(OciTransManager, DefaultsOfAManagerOnItsOwnAndOfADatabasesOwn)
{
    EXPECT_TRUE(Manager->AutoCommit());
    EXPECT_EQ(Manager->TransIsolation(), tmReadWrite);
    EXPECT_TRUE(Manager->XID()->IsNull());
    EXPECT_FALSE(Manager->IsGlobal());
    EXPECT_EQ(Manager->InactiveTimeOut(), 2147483647);
    EXPECT_EQ(Manager->ResumeTimeOut(), 10);
    EXPECT_EQ(Manager->CoupleMode(), omDefault);
    EXPECT_EQ(Manager->ConnectAction(), tcSmart);
    EXPECT_EQ(Manager->DisConnectAction(), tdSmart);
    EXPECT_EQ(Manager->RollbackSegment(), "");
    EXPECT_EQ(Manager->DatabaseName(), "");
    EXPECT_EQ(Manager->State(), tsInactive);
    // An internal manager neither starts anything at connect nor leaves work open at disconnect.
    // Tests that want to call StartTransaction themselves switch to this first.
    Manager->SetInternal(true);
    EXPECT_EQ(Manager->ConnectAction(), tcNone);
    EXPECT_EQ(Manager->DisConnectAction(), tdCommit);
}

// --- Savepoints, commit and rollback

TEST_F(OciTransManager, NestedLevelsAreSavepointsThatRollBackOnlyTheirWork)
{
    Manager->SetInternal(true);
    Manager->Connect();
    // Clearing after Connect keeps the expected log down to the transaction's own calls.
    Standin("clearlog");
    Manager->StartTransaction();
    Insert(Host, 1);
    Manager->StartTransaction();
    Insert(Host, 2);
    // Undoes the inner level only. The outer start opened the transaction and the second one set
    // OCISYS_0, so going back to OCISYS_0 removes row 2 and keeps row 1.
    Manager->Rollback();
    EXPECT_EQ(Calls(), "OCITransStart 0 512\n"
                       "OCIStmtPrepare insert into t values (1)\n"
                       "OCIStmtPrepare SAVEPOINT OCISYS_0\n"
                       "OCIStmtPrepare insert into t values (2)\n"
                       "OCIStmtPrepare ROLLBACK TO SAVEPOINT OCISYS_0\n");
    EXPECT_TRUE(Manager->InTransaction());
    EXPECT_EQ(Host->Count(), 1);
    EXPECT_EQ(Other->Count(), 0);
    // The next level is named by the depth again.
    Manager->StartTransaction();
    // The rollback brought the count back to 0, so these two starts set OCISYS_0 and OCISYS_1, and
    // the third, logged below, sets OCISYS_2. That makes three savepoints above the outer
    // transaction.
    Manager->StartTransaction();
    Standin("clearlog");
    Manager->StartTransaction();
    EXPECT_EQ(Calls(), "OCIStmtPrepare SAVEPOINT OCISYS_2\n");
    EXPECT_EQ(Manager->SavepointCount(), 3);
    // Ends the whole transaction whatever the depth, so row 1 of the outer level goes too.
    Manager->RollbackAll();
    EXPECT_EQ(Manager->State(), tsInactive);
    EXPECT_EQ(Manager->SavepointCount(), 0);
    EXPECT_EQ(Host->Count(), 0);
}

TEST_F(OciTransManager, ANestedCommitSendsNothingAndTheOuterOneCommitsAll)
{
    Manager->SetInternal(true);
    Manager->Connect();
    Manager->StartTransaction();
    Insert(Host, 1);
    Manager->StartTransaction();
    Insert(Host, 2);
    Standin("clearlog");
    // The inner level is just dropped from the count. Its row stays part of the open transaction,
    // so Other still sees nothing.
    Manager->Commit();
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(Manager->InTransaction());
    EXPECT_EQ(Other->Count(), 0);
    Standin("clearlog");
    Manager->Commit();
    EXPECT_EQ(Calls(), "OCITransCommit 0\n");
    EXPECT_EQ(Manager->State(), tsInactive);
    // Both rows arrive together, which shows that row 2 of the nested level depended on the outer
    // commit.
    EXPECT_EQ(Other->Count(), 2);
    // All levels at once: one commit, no savepoint work.
    Manager->StartTransaction();
    Manager->StartTransaction();
    Insert(Host, 3);
    Standin("clearlog");
    Manager->CommitAll();
    EXPECT_EQ(Calls(), "OCITransCommit 0\n");
    EXPECT_EQ(Other->Count(), 3);
}

struct TLostSessionCase
{
    const char* Name;
    const char* Fault;
    bool Commit;
    bool Raises;
};
// Googletest finds this by the argument's type and uses it to print the parameter in its messages.
void PrintTo(const TLostSessionCase& C, std::ostream* Os) { *Os << C.Name; }

class OciTransLostSession : public OciTransManager,
                            public ::testing::WithParamInterface<TLostSessionCase> {};

// A session that is already gone has no transaction left to end; any other failure keeps
// the transaction active.
TEST_P(OciTransLostSession, EndsTheTransactionOnlyWhenTheSessionIsGone)
{
    const TLostSessionCase& c = GetParam();
    Manager->SetInternal(true);
    Manager->Connect();
    Manager->StartTransaction();
    // A second level gives the manager one savepoint, so the count checked at the end has
    // something to be reset from.
    Manager->StartTransaction();
    Standin(c.Fault);
    bool raised = false;
    try {
        if (c.Commit)
            Manager->CommitAll();
        else
            Manager->RollbackAll();
    } catch (const EOCINativeError&) {
        raised = true;
    }
    EXPECT_EQ(raised, c.Raises);
    EXPECT_EQ(Manager->State(), c.Raises ? tsActive : tsInactive);
    // The nested levels are gone even when the call failed and the transaction itself is still
    // active.
    EXPECT_EQ(Manager->SavepointCount(), 0);
}

// Codes 3114 and 1012 at commit, and 1042 and 3114 at rollback, count as a session that is gone.
// Code 3113 is the contrast: it is raised and the transaction stays active, so the caller can
// still try to end it.
INSTANTIATE_TEST_SUITE_P(
    Faults, OciTransLostSession,
    ::testing::Values(
        TLostSessionCase{"CommitNotConnected", "fault OCITransCommit -1 3114", true, false},
        TLostSessionCase{"CommitNotLoggedOn", "fault OCITransCommit -1 1012", true, false},
        TLostSessionCase{"CommitOtherCode", "fault OCITransCommit -1 3113", true, true},
        TLostSessionCase{"RollbackNotAvailable", "fault OCITransRollback -1 1042", false, false},
        TLostSessionCase{"RollbackNotConnected", "fault OCITransRollback -1 3114", false, false},
        TLostSessionCase{"RollbackOtherCode", "fault OCITransRollback -1 3113", false, true}));

TEST_F(OciTransManager, TheStartTextsAreSentAsWritten)
{
    Manager->SetInternal(true);
    Manager->Connect();
    // With a segment set, the start is a SQL statement and OCITransStart is not called at all.
    Manager->SetRollbackSegment("RBS1");
    Standin("clearlog");
    Manager->StartTransaction();
    EXPECT_EQ(Calls(), "OCIStmtPrepare set transaction use rollback segment RBS1\n");
    EXPECT_TRUE(Manager->InTransaction());
    Manager->Rollback();
    // The stand-in runs no PL/SQL: a failing start leaves the state as it was.
    Manager->SetTransIsolation(tmDiscrete);
    Standin("clearlog");
    EXPECT_THROW(Manager->StartTransaction(), EOCINativeError);
    EXPECT_EQ(Calls(), "OCIStmtPrepare begin    dbms_transaction.begin_discrete_transaction; "
                       "exception when dbms_transaction.DISCRETE_TRANSACTION_FAILED then    "
                       "dbms_transaction.read_write; end;\n");
    EXPECT_EQ(Manager->State(), tsInactive);
    // The failed start left nothing open, so the isolation can be changed and the same manager can
    // start again.
    Manager->SetTransIsolation(tmSerializable);
    Standin("clearlog");
    Manager->StartTransaction();
    EXPECT_EQ(Calls(), "OCITransStart 0 1024\n");
    Manager->Commit();
}

TEST_F(OciTransManager, EachOperationIsTracedByName)
{
    TFakeMonitorSession traced;
    // The monitor is given to the environment when it is created, so the host has to be opened
    // anew to be traced.
    Host->Close();
    Host->Open(traced.Client.get());
    // Asks for one category only, as a bit mask, which keeps statement and connection traces out
    // of Lines.
    traced.Want(1 << smTransact);
    Manager->SetInternal(true);
    Manager->SetAutoCommit(false); // no transaction object yet: nothing to trace
    Manager->Connect();
    Manager->SetAutoCommit(true);
    Manager->StartTransaction();
    Manager->StartTransaction();
    Manager->Rollback();
    Manager->Commit();
    Manager->SetAutoCommit(false);
    Manager->Disconnect();
    TLines lines;
    // Compares from the marker on, so whatever stands before it in a line does not matter. A line
    // without the marker makes substr throw, which fails the test.
    for (const std::string& line : traced.Monitor.Lines)
        lines.push_back(line.substr(line.find("OCI8 - ")));
    // The last Commit was not called by the test: Disconnect makes it, because an internal
    // manager's disconnect action is tdCommit. The first SetAutoCommit(false) has no entry here,
    // while the later one does.
    EXPECT_EQ(lines,
              (TLines{"OCI8 - Connect", "OCI8 - AutoCommit On", "OCI8 - StartTransaction",
                         "OCI8 - StartTransaction", "OCI8 - Rollback", "OCI8 - Commit",
                         "OCI8 - AutoCommit Off", "OCI8 - Disconnect", "OCI8 - Commit"}));
    // The traced session is a local of this test and dies before the fixture's host, so the
    // environment that uses its client must go first.
    Host->Close();
}

// --- Connect and disconnect

TEST_F(OciTransManager, DisconnectWithTheDatabasesDefaultsCommits)
{
    Manager->SetInternal(true);
    Manager->Connect();
    Manager->StartTransaction();
    Insert(Host, 1);
    Manager->Disconnect();
    EXPECT_EQ(Other->Count(), 1);
    EXPECT_EQ(Manager->Transaction(), nullptr);
    EXPECT_EQ(Manager->State(), tsInactive);
}

// Work done without AutoCommit never started a transaction, yet it is open on the server.
TEST_F(OciTransManager, DisconnectEndsWorkDoneWithoutAutoCommit)
{
    // Committed is how many rows each action adds to what Other sees. The running total is 1, 2,
    // 2, 2, 2: only tdCommit and tdSmart without a global id keep the insert.
    struct
    {
        TOCITMDisConnectAction Action;
        int Committed;
    } cases[] = {{tdCommit, 1}, {tdSmart, 1}, {tdRollback, 0}, {tdNone, 0}, {tdSuspend, 0}};
    int committed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        Manager->SetAutoCommit(false);
        Manager->SetDisConnectAction(c.Action);
        // Connecting must not start a transaction here, so that the insert alone opens the work.
        Manager->SetConnectAction(tcNone);
        Manager->Connect();
        Insert(Host, 1);
        Manager->Disconnect();
        // Ending the session discards whatever tdNone and tdSuspend left open. Without it that
        // work would still be pending in the next round and could be committed there.
        Host->Close();
        Host->Open();
        committed += c.Committed;
        EXPECT_EQ(Other->Count(), committed);
        // This manager is not internal, so Disconnect made it forget its host and it needs the
        // host again for the next round.
        Manager->SetHost(Host);
    }
}

TEST_F(OciTransManager, ReleasingTheTransactionEndsALocalOneButKeepsAGlobalBranch)
{
    Manager->SetInternal(true);
    // With tdNone nothing is sent to end the work, yet the manager must not go on believing in a
    // transaction whose object it has released.
    Manager->SetDisConnectAction(tdNone);
    Manager->Connect();
    Manager->StartTransaction();
    Manager->StartTransaction();
    Manager->Disconnect();
    EXPECT_FALSE(Manager->InTransaction());
    EXPECT_EQ(Manager->SavepointCount(), 0);
    Host->Close(); // the work left open ends with the session
    Host->Open();
    // A suspended branch lives on in the server.
    SetXid(Manager);
    Manager->SetConnectAction(tcStartTransaction);
    Manager->SetDisConnectAction(tdSuspend);
    Manager->Connect();
    Manager->Disconnect();
    // The transaction object is gone but the state stays suspended. That state is what tells the
    // next smart connect to resume the branch instead of starting a new one.
    EXPECT_EQ(Manager->State(), tsSuspended);
    EXPECT_EQ(Manager->Transaction(), nullptr);
    Manager->SetConnectAction(tcSmart);
    Manager->Connect();
    EXPECT_EQ(Manager->State(), tsActive);
    // Ends the branch, which would otherwise outlive the manager's connection on the server.
    Manager->Rollback();
}

TEST_F(OciTransManager, AFailedCommitAtDisconnectRollsBackAndStillReleases)
{
    Manager->SetInternal(true);
    Manager->Connect();
    Manager->StartTransaction();
    Insert(Host, 1);
    Standin("fault OCITransCommit -1 3113");
    // The error reaches the caller only after the cleanup: the work is rolled back and the
    // transaction object released.
    EXPECT_THROW(Manager->Disconnect(), EOCINativeError);
    EXPECT_EQ(Manager->Transaction(), nullptr);
    EXPECT_EQ(Manager->State(), tsInactive);
    // Counted in the same session that did the insert, so 0 means a real rollback and not just
    // work that others cannot see.
    EXPECT_EQ(Host->Count(), 0);
    EXPECT_EQ(Other->Count(), 0);
}

TEST_F(OciTransManager, AManagerFindsItsDatabaseByName)
{
    auto* m = new TOCITransactionManager(Owner.get());
    m->SetName("TM2");
    // The empty name leads to "Default", which is not registered yet. The message shows the name
    // as it was set, so the brackets are empty.
    EXPECT_EQ(LibraryError([&] { m->Connect(); }), "TM2: OAE103/DB - DataBase [] is unknown");
    Hosts["Default"] = Other;
    m->SetConnectAction(tcStartTransaction);
    m->Connect();
    EXPECT_EQ(m->Host(), Other);
    Insert(Other, 5);
    m->Disconnect(); // tdSmart without a global id commits
    // Seen from the other session this time, since the manager worked on Other.
    EXPECT_EQ(Host->Count(), 1);
    // An external manager forgets its database at disconnect and looks it up again.
    EXPECT_EQ(m->Host(), nullptr);
    m->SetDatabaseName("DB1");
    m->Connect();
    EXPECT_EQ(m->Host(), Host);
    m->Disconnect();
    // A database that has no service context is not active.
    Host->Close();
    m->SetHost(Host);
    EXPECT_EQ(LibraryError([&] { m->Connect(); }), "TM2: OAE100/DB - DataBase must be active");
    Host->Open();
}

// The database keeps its own link to its manager: it must hear when the manager goes.
TEST_F(OciTransManager, ADisconnectLeavesTheDatabasesLinkToTheManager)
{
    auto* m = new TOCITransactionManager(nullptr); // no sibling to be told by an owner
    // A free notification links both components, so deleting either one tells the other. If
    // Disconnect removed this link while dropping its host, the database would keep a pointer to a
    // deleted manager.
    Host->FreeNotification(m);
    m->SetHost(Host);
    m->Connect();
    m->Disconnect();
    EXPECT_EQ(m->Host(), nullptr);
    delete m;
    // Exactly one notice is expected. The pointer is only compared, as the manager no longer
    // exists.
    EXPECT_EQ(Host->Removed, std::vector<TComponent*>{m});
}

TEST_F(OciTransManager, AFreedDatabaseIsForgotten)
{
    auto* m = new TOCITransactionManager(Owner.get());
    m->SetHost(Other);
    // Taken out before the delete, so the finder cannot return a dangling pointer.
    Hosts.erase("DB2");
    delete Other;
    Other = nullptr;
    EXPECT_EQ(m->Host(), nullptr);
}

// --- Settings

TEST_F(OciTransManager, SettingsThatNeedNoTransactionObjectAreRefusedWhileOneExists)
{
    Manager->SetInternal(true);
    Manager->Connect();
    // Connecting creates the transaction object even if nothing was started, and that alone blocks
    // these settings. A refused call must leave the old value, which the checks after each error
    // confirm.
    EXPECT_EQ(LibraryError([&] { SetXid(Manager); }), "TM1: OAE136/TX - Transaction must be inactive");
    EXPECT_TRUE(Manager->XID()->IsNull());
    EXPECT_EQ(LibraryError([&] { Manager->SetDatabaseName("DB2"); }),
              "TM1: OAE136/TX - Transaction must be inactive");
    EXPECT_EQ(Manager->DatabaseName(), "");
    Manager->Disconnect();
    SetXid(Manager);
    EXPECT_TRUE(Manager->IsGlobal());
}

TEST_F(OciTransManager, DatabaseNamesMustMatch)
{
    // Mine is the manager's name, Given the one it is checked against. An empty name and "Default"
    // are equal in both directions, so "" against "DB2" is a mismatch, reported with the names as
    // written.
    struct
    {
        const char* Mine;
        const char* Given;
        const char* Error;
    } cases[] = {
        {"", "", ""},
        {"", "Default", ""},
        {"Default", "", ""},
        {"DB1", "DB1", ""},
        {"DB1", "DB2", "TM1: OAE137/TX - DatabaseName mismatch - [DB1] and [DB2]"},
        {"", "DB2", "TM1: OAE137/TX - DatabaseName mismatch - [] and [DB2]"},
    };
    for (const auto& c : cases) {
        Manager->SetDatabaseName(c.Mine);
        EXPECT_EQ(LibraryError([&] { Manager->CheckDatabaseName(c.Given); }), c.Error)
            << c.Mine << " / " << c.Given;
    }
}

// Act changes the settings; the fields after it are what the manager must then hold. Comparing the
// whole set also catches side effects on settings that Act did not touch.
struct TRuleCase
{
    const char* Name;
    std::function<void(TOCITransactionManager*)> Act;
    bool AutoCommit;
    bool Global;
    TOCITransactionMode Isolation;
    const char* Segment;
    TOCITMConnectAction Connect;
    TOCITMDisConnectAction Disconnect;
};
void PrintTo(const TRuleCase& C, std::ostream* Os) { *Os << C.Name; }

class OciTransRules : public ::testing::TestWithParam<TRuleCase> {};

// Every case starts from a manager that resumes and suspends.
TEST_P(OciTransRules, KeepTheSettingsConsistent)
{
    const TRuleCase& c = GetParam();
    // No host and no client are needed: these rules work on the settings alone.
    TOCITransactionManager m(nullptr);
    // The rules reset the actions to tcStartTransaction and tdCommit. Starting from two other
    // values makes such a reset visible, and so does its absence.
    m.SetConnectAction(tcResume);
    m.SetDisConnectAction(tdSuspend);
    c.Act(&m);
    EXPECT_EQ(m.AutoCommit(), c.AutoCommit);
    EXPECT_EQ(m.IsGlobal(), c.Global);
    EXPECT_EQ(m.TransIsolation(), c.Isolation);
    EXPECT_EQ(m.RollbackSegment(), c.Segment);
    EXPECT_EQ(m.ConnectAction(), c.Connect);
    EXPECT_EQ(m.DisConnectAction(), c.Disconnect);
}

void Global(TOCITransactionManager* M)
{
    // Changes the manager's own id object in place, not through SetXID. The rules must still run,
    // so the manager has to hear of changes made to the id itself.
    M->XID()->SetIds("g", "b");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OciTransRules,
    ::testing::Values(
        TRuleCase{"AGlobalIdIsAGlobalSetup",
                  [](TOCITransactionManager* m) {
                      // The segment makes the setup local, which resets both actions. The id then
                      // turns AutoCommit off and clears the segment.
                      m->SetRollbackSegment("RBS1");
                      Global(m);
                  },
                  false, true, tmReadWrite, "", tcStartTransaction, tdCommit},
        TRuleCase{"AGlobalIdTurnsDiscreteIntoReadWrite",
                  [](TOCITransactionManager* m) {
                      m->SetTransIsolation(tmDiscrete);
                      // Discrete has just reset both actions, and only this one is put back. It is
                      // still tcResume at the end, so the id did not touch it, while tdCommit
                      // remains from the discrete step.
                      m->SetConnectAction(tcResume);
                      Global(m);
                  },
                  false, true, tmReadWrite, "", tcResume, tdCommit},
        TRuleCase{"HalfAnIdIsNoGlobalId",
                  [](TOCITransactionManager* m) { m->XID()->SetGTRID("g"); },
                  true, false, tmReadWrite, "", tcStartTransaction, tdCommit},
        TRuleCase{"AutoCommitClearsTheId",
                  [](TOCITransactionManager* m) {
                      Global(m);
                      // Both actions are set again after the id, so that their reset can only come
                      // from SetAutoCommit.
                      m->SetConnectAction(tcResume);
                      m->SetDisConnectAction(tdSuspend);
                      m->SetAutoCommit(true);
                  },
                  true, false, tmReadWrite, "", tcStartTransaction, tdCommit},
        TRuleCase{"AutoCommitOffKeepsTheActions",
                  [](TOCITransactionManager* m) { m->SetAutoCommit(false); },
                  false, false, tmReadWrite, "", tcResume, tdSuspend},
        TRuleCase{"AnIsolationOtherThanReadWriteClearsTheSegment",
                  [](TOCITransactionManager* m) {
                      m->SetRollbackSegment("RBS1");
                      // The segment has reset the actions, so tcResume is restored to show that
                      // the isolation leaves it alone. The tdCommit in the result is left over
                      // from the segment.
                      m->SetConnectAction(tcResume);
                      m->SetTransIsolation(tmSerializable);
                  },
                  true, false, tmSerializable, "", tcResume, tdCommit},
        TRuleCase{"ReadWriteKeepsTheSegment",
                  [](TOCITransactionManager* m) {
                      m->SetRollbackSegment("RBS1");
                      m->SetTransIsolation(tmReadWrite);
                  },
                  true, false, tmReadWrite, "RBS1", tcStartTransaction, tdCommit},
        TRuleCase{"DiscreteIsLocal",
                  [](TOCITransactionManager* m) {
                      // The id turned AutoCommit off. Becoming local again drops the id but does
                      // not turn AutoCommit back on, hence the false in the result.
                      Global(m);
                      m->SetConnectAction(tcResume);
                      m->SetDisConnectAction(tdSuspend);
                      m->SetTransIsolation(tmDiscrete);
                  },
                  false, false, tmDiscrete, "", tcStartTransaction, tdCommit},
        TRuleCase{"ASegmentForcesReadWriteAndIsLocal",
                  [](TOCITransactionManager* m) {
                      Global(m);
                      // Read only is set first to give the segment something to override: the
                      // result is read write, with the id gone and both actions reset.
                      m->SetTransIsolation(tmReadOnly);
                      m->SetConnectAction(tcResume);
                      m->SetDisConnectAction(tdSuspend);
                      m->SetRollbackSegment("RBS1");
                  },
                  false, false, tmReadWrite, "RBS1", tcStartTransaction, tdCommit},
        TRuleCase{"AnEmptySegmentChangesNothingElse",
                  [](TOCITransactionManager* m) {
                      m->SetTransIsolation(tmSerializable);
                      // Clearing a segment is not a move to a local setup, so the serializable
                      // isolation and both actions stay.
                      m->SetRollbackSegment("");
                  },
                  true, false, tmSerializable, "", tcResume, tdSuspend},
        TRuleCase{"ClearingTheIdIsLocal",
                  [](TOCITransactionManager* m) {
                      Global(m);
                      m->XID()->Clear();
                  },
                  false, false, tmReadWrite, "", tcStartTransaction, tdCommit}));

// --- Global branches

TEST_F(OciTransManager, AGlobalBranchIsStartedSuspendedResumedPreparedAndCommitted)
{
    SetXid(Manager);
    Manager->SetConnectAction(tcStartTransaction);
    Manager->SetCoupleMode(omTightly);
    Standin("clearlog");
    // The connect action starts the branch, so no StartTransaction is needed. The first number in
    // the log is InactiveTimeOut.
    Manager->Connect();
    // The default inactivity limit reaches the client whole.
    EXPECT_EQ(Calls(), "OCITransStart 2147483647 131585\n");
    Insert(Host, 1);
    Manager->Suspend();
    EXPECT_EQ(Manager->State(), tsSuspended);
    Standin("clearlog");
    // Resuming passes ResumeTimeOut, here its default of 10, in place of the inactivity limit.
    Manager->Resume();
    EXPECT_EQ(Calls(), "OCITransStart 10 131588\n");
    EXPECT_EQ(Manager->State(), tsActive);
    Manager->Prepare();
    EXPECT_EQ(Manager->State(), tsPrepared);
    // The second phase follows Prepare; the row reaches the other session only now.
    Manager->CommitTwoPhase();
    EXPECT_EQ(Manager->State(), tsInactive);
    EXPECT_EQ(Other->Count(), 1);
    // Forget ends a prepared branch without its work.
    Manager->StartTransaction();
    Insert(Host, 2);
    Manager->Prepare();
    Manager->Forget();
    EXPECT_EQ(Manager->State(), tsInactive);
    EXPECT_EQ(Other->Count(), 1);
    Manager->Disconnect();
}

TEST_F(OciTransManager, SmartConnectResumesABranchAnotherDatabaseSuspended)
{
    SetXid(Manager);
    Manager->Connect(); // tcSmart with a global id in state 0 starts
    EXPECT_EQ(Manager->State(), tsActive);
    Insert(Host, 1);
    // Detaches the branch from the first session, so that another session can attach to it.
    Manager->Suspend();
    auto* second = NewManager(Owner.get(), "TM2");
    SetXid(second);
    second->SetHost(Other);
    Events.clear();
    // This manager is inactive itself and knows nothing of the branch, so it tries a start first.
    // The server refuses the duplicate id with ORA-24757, the error goes to the host's handler,
    // and the manager resumes instead. So BeforeStartTransaction has no matching after event and
    // the state changes once.
    second->Connect();
    EXPECT_EQ(second->State(), tsActive);
    EXPECT_EQ(Events, (TLines{"BeforeStartTransaction", "BeforeResumeTransaction", "State 1",
                                 "AfterResumeTransaction"}));
    ASSERT_EQ(Other->Errors.size(), 1u);
    EXPECT_NE(Other->Errors[0].find("ORA-24757"), std::string::npos);
    // The resumed branch brings the first session's uncommitted row with it.
    EXPECT_EQ(Other->Count(), 1);
    second->CommitAll();
    EXPECT_EQ(Host->Count(), 1);
}

struct TSuspendCase
{
    const char* Client;
    const char* Error;
};
void PrintTo(const TSuspendCase& C, std::ostream* Os) { *Os << C.Client; }

class OciTransSuspend : public OciTransManager, public ::testing::WithParamInterface<TSuspendCase>
{
protected:
    // Chooses the client version for SetUp, as the answer to an invalid handle depends on it.
    std::string ClientFolder() const override { return GetParam().Client; }
};

// Old clients detach only a branch that was started explicitly, and say so with an invalid
// handle; newer ones mean a real fault by it.
TEST_P(OciTransSuspend, AnInvalidHandleIsExplainedOnOldClients)
{
    SetXid(Manager);
    Manager->Connect();
    // The return code -2 is OCI_INVALID_HANDLE.
    Standin("fault OCITransDetach -2");
    std::string error;
    try {
        Manager->Suspend();
    } catch (const Exception& e) {
        // The class name is part of the text, because the two clients differ in the type of the
        // error and not just in its message.
        error = e.ClassName() + ": " + e.Message();
    }
    EXPECT_EQ(error, GetParam().Error);
    // A suspend that failed changes nothing, so the branch can still be rolled back normally.
    EXPECT_EQ(Manager->State(), tsActive);
    Manager->Rollback();
}

INSTANTIATE_TEST_SUITE_P(
    Clients, OciTransSuspend,
    ::testing::Values(
        TSuspendCase{"8.0.5",
                     "EOCIDBError: TM1: OAE138/TX - For Suspend transaction must be started "
                     "explicitly"},
        TSuspendCase{"9.2", "EOCISystemError: OCI_INVALID_HANDLE"}));

// --- Events and lifetime

TEST_F(OciTransManager, EventsComeInOrderAroundTheWorkWithTheLockHeld)
{
    Manager->SetInternal(true);
    Manager->Connect();
    int locksInBefore = 0;
    // Replaces the recording handler for this event, so it has to write its own entry to keep the
    // sequence complete.
    Manager->SetBeforeCommit([&](TObject*) {
        locksInBefore = Host->Locks;
        Events.push_back("BeforeCommit");
    });
    Manager->StartTransaction();
    Manager->StartTransaction();
    Manager->Rollback();
    Manager->Commit();
    // Makes the next rollback fail, to show which events are left out after an error.
    Standin("fault OCITransRollback -1 3113");
    Manager->StartTransaction();
    EXPECT_THROW(Manager->Rollback(), EOCINativeError);
    // The failed rollback left the transaction active, so there is still something to commit.
    Manager->Commit();
    // State appears only when the outer level starts or ends; the nested start and rollback give
    // just their before and after events. The failed rollback gives BeforeRollback alone.
    EXPECT_EQ(Events, (TLines{"BeforeStartTransaction", "State 1", "AfterStartTransaction",
                                 "BeforeStartTransaction", "AfterStartTransaction",
                                 "BeforeRollback", "AfterRollback",
                                 "BeforeCommit", "State 0", "AfterCommit",
                                 "BeforeStartTransaction", "State 1", "AfterStartTransaction",
                                 "BeforeRollback",
                                 "BeforeCommit", "State 0", "AfterCommit"}));
    EXPECT_EQ(locksInBefore, 1);
    // The lock is released on the error path as well.
    EXPECT_EQ(Host->Locks, 0);
}

TEST_F(OciTransManager, AManagerFreedWithItsOwnerFiresNothingAndRollsBackAFailedCommit)
{
    // A separate owner, so the manager can be freed while the host and the fixture still live and
    // can be examined.
    auto form = std::make_unique<TComponent>(nullptr);
    auto* m = NewManager(form.get());
    m->SetInternal(true);
    m->SetHost(Host);
    m->Connect();
    m->StartTransaction();
    Insert(Host, 1);
    // Drops the events of the start, so that what is left comes from the destruction alone.
    Events.clear();
    Standin("fault OCITransCommit -1 3113");
    // Freeing the manager disconnects it, and its commit fails. The error must not leave the
    // destructor, as that would end the program, so the work is rolled back quietly.
    form.reset();
    EXPECT_EQ(Events, TLines{});
    // The session is still open, so 0 here shows that the rollback was really sent.
    EXPECT_EQ(Host->Count(), 0);
    EXPECT_EQ(Other->Count(), 0);
}

} // namespace
