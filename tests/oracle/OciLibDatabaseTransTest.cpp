// Transactions through the database (forwarding, disconnect, the choice of manager) and the
// database's lifetime: destruction with its owner, a freed monitor or manager, loading.
#include "OciDatabaseFixture.h"

#include "FakeSQLMonitor.h"

namespace {

using Lines = std::vector<std::string>;

class OciDatabaseTrans : public OciDatabase
{
protected:
    // Main is made first and so becomes the database named Default, which the managers below rely
    // on when they set that name. Other is a second session on the same login, used to see what
    // has really been committed.
    void SetUp() override
    {
        OciDatabase::SetUp();
        Main = NewSilentDatabase();
        Main->Open();
        Main->ExecImmediate("create table t (n number)");
        Other = NewSilentDatabase("SCOTT/TIGER@ORCL", "OCIDatabase2");
        Other->Open();
    }
    void Insert(TOCICustomDatabase* Database, int N)
    {
        Database->ExecImmediate("insert into t values (" + std::to_string(N) + ")");
    }
    // The rows another session sees, i.e. what was committed.
    int Committed() { return CountRows(Other); }

    TOCIDatabase* Main = nullptr;
    TOCIDatabase* Other = nullptr;
};

TEST_F(OciDatabaseTrans, NestedLevelsAreSavepointsOfTheCurrentManager)
{
    Standin("clearlog");
    Main->StartTransaction();
    Insert(Main, 1);
    Main->StartTransaction();
    Insert(Main, 2);
    Main->Rollback();
    EXPECT_TRUE(Main->InTransaction());
    // Starting the second level sends a savepoint, and its Rollback returns to that savepoint,
    // leaving the outer transaction open with row 1 in it.
    EXPECT_EQ(CountCalls("OCIStmtPrepare SAVEPOINT OCISYS_0"), 1);
    EXPECT_EQ(CountCalls("OCIStmtPrepare ROLLBACK TO SAVEPOINT OCISYS_0"), 1);
    Main->StartTransaction();
    Insert(Main, 3);
    Standin("clearlog");
    Main->Commit(); // the nested level's work joins the outer one: nothing is sent
    EXPECT_EQ(CountCalls("OCITransCommit"), 0);
    EXPECT_EQ(CountCalls("OCIStmtPrepare"), 0);
    EXPECT_EQ(Committed(), 0);
    Main->Commit();
    EXPECT_FALSE(Main->InTransaction());
    // Row 1 from the outer level and row 3 from the committed nested level remain; row 2 went with
    // the rollback to the savepoint. Nothing was visible to the other session until the outermost
    // Commit.
    EXPECT_EQ(Committed(), 2);
}

TEST_F(OciDatabaseTrans, DisconnectCommitsWithTheInternalDefaults)
{
    Main->StartTransaction();
    Insert(Main, 1);
    Main->Close();
    EXPECT_EQ(Committed(), 1);
}

TEST_F(OciDatabaseTrans, DisconnectCommitsWorkDoneWithoutAutoCommit)
{
    Main->SetAutoCommit(false);
    Insert(Main, 1);
    EXPECT_EQ(Committed(), 0);
    // The insert has opened a transaction on the server that no StartTransaction announced, so
    // InTransaction is false while work is pending. Close must not rely on that flag alone, or row
    // 1 would be lost.
    EXPECT_FALSE(Main->InTransaction());
    Main->Close();
    EXPECT_EQ(Committed(), 1);
    // Nothing of the old transaction is left for the next connect.
    Main->Open();
    EXPECT_FALSE(Main->InTransaction());
}

TEST_F(OciDatabaseTrans, ALostSessionEndsTheTransactionAndABrokenCommitKeepsIt)
{
    Main->StartTransaction();
    // The two codes are treated differently. ORA-03114 means not connected: there is no
    // transaction left to keep, so Commit returns quietly and the state is cleared. ORA-03113
    // breaks the call itself, so the error is raised and the transaction stays open for the caller
    // to roll back.
    Standin("fault OCITransCommit -1 3114");
    EXPECT_NO_THROW(Main->Commit());
    EXPECT_FALSE(Main->InTransaction());
    Main->Rollback(); // the stand-in's session did survive: end its transaction

    Main->StartTransaction();
    Standin("fault OCITransCommit -1 3113");
    EXPECT_THROW(Main->Commit(), EOCINativeError);
    EXPECT_TRUE(Main->InTransaction());
    Main->Rollback();
}

TEST_F(OciDatabaseTrans, AnExternalManagerTakesOverAndHandsBack)
{
    Lines events;
    Main->SetBeforeTMConnect([&](TObject*) { events.push_back("BeforeTMConnect"); });
    Main->SetAfterTMConnect([&](TObject*) { events.push_back("AfterTMConnect"); });
    auto* manager = new TOCITransactionManager(Owner.get());
    manager->SetName("TM1");
    manager->SetConnectAction(tcStartTransaction);
    // The manager's database name has to match that of Main, which is Default as the first one
    // registered; the next test shows the refusal. The connect action then starts a transaction as
    // soon as the manager is attached.
    manager->SetDatabaseName("Default");
    Main->SetTransactionManager(manager);
    EXPECT_EQ(events, (Lines{"BeforeTMConnect", "AfterTMConnect"}));
    EXPECT_EQ(Main->CurrentTransactionManager(), manager);
    EXPECT_TRUE(Main->InTransaction()); // connected at once by its connect action
    Insert(Main, 1);

    // With serialization a manager in a transaction cannot be replaced.
    Main->SetTransactionManagersSerialize(true);
    try {
        Main->SetTransactionManager(nullptr);
        FAIL() << "replaced";
    } catch (const EOCIDBError& E) {
        EXPECT_EQ(E.Message(),
                  "OCIDatabase1: OAE139/TX - Can't connect other TM because current have active transaction");
    }
    Main->SetTransactionManagersSerialize(false);

    // Freed while current: the internal manager takes over, without the freed one's events.
    int managerEvents = 0;
    manager->SetBeforeCommit([&](TObject*) { ++managerEvents; });
    manager->SetOnStateChanged([&](TObject*) { ++managerEvents; });
    events.clear();
    delete manager;
    EXPECT_EQ(managerEvents, 0);
    EXPECT_EQ(Main->TransactionManager(), nullptr);
    EXPECT_EQ(Main->CurrentTransactionManager(), Main->InternalTransactionManager());
    // The internal manager must have a transaction handle of its own by now, because the freed
    // manager took its handle along and the session still needs one for the next call.
    EXPECT_NE(Main->InternalTransactionManager()->Transaction(), nullptr);
    EXPECT_EQ(events, (Lines{"BeforeTMConnect", "AfterTMConnect"}));
    // The session's work outlives the freed transaction handle and is committed with the rest.
    Main->StartTransaction();
    Insert(Main, 2);
    Main->Commit();
    // Row 1 was inserted under the deleted manager and row 2 under the internal one. Both are
    // committed, so deleting a manager does not roll back the work of the session.
    EXPECT_EQ(Committed(), 2);
}

TEST_F(OciDatabaseTrans, AManagerOfAnotherDatabaseIsRefused)
{
    auto* manager = new TOCITransactionManager(Owner.get());
    manager->SetName("TM1");
    manager->SetDatabaseName("Sales");
    try {
        Main->SetTransactionManager(manager);
        FAIL() << "accepted";
    } catch (const EOCIDBError& E) {
        EXPECT_EQ(E.Message(), "TM1: OAE137/TX - DatabaseName mismatch - [Sales] and [Default]");
    }
    EXPECT_EQ(Main->TransactionManager(), nullptr);
    // The internal manager given as the value means none.
    Main->SetTransactionManager(Main->InternalTransactionManager());
    EXPECT_EQ(Main->TransactionManager(), nullptr);
}

// A branch suspended by one database is taken over by a smart manager of another: its start
// meets ORA-24757 and it resumes instead, with the work done so far.
TEST_F(OciDatabaseTrans, ASmartManagerResumesTheBranchAnotherDatabaseSuspended)
{
    auto* first = new TOCITransactionManager(Owner.get());
    // Both managers get the same two ids and so name the same branch on the server. That is what
    // lets the second one take over after the first has suspended it.
    first->XID()->SetIds("branch", "one");
    first->SetDatabaseName("Default");
    Main->SetTransactionManager(first);
    EXPECT_EQ(first->State(), tsActive);
    Insert(Main, 1);
    first->Suspend();
    Other->Close();
    // Main holds the name Default, which leaves Other unnamed. It needs a name of its own so that
    // the second manager can match it.
    Other->SetDatabaseName("DB2");
    Other->Open();
    auto* second = new TOCITransactionManager(Owner.get());
    second->XID()->SetIds("branch", "one");
    second->SetDatabaseName("DB2");
    Other->SetTransactionManager(second);
    // ORA-24757 says that the transaction identifier is already in use. It is reported through the
    // error handler once, but it does not leave SetTransactionManager, because the manager answers
    // it by resuming the branch.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-24757"), std::string::npos);
    EXPECT_EQ(second->State(), tsActive);
    EXPECT_EQ(CountRows(Other), 1);
    // The uncommitted row moved with the branch: the session that resumed it sees 1 row, while the
    // session that inserted it sees 0 until CommitAll.
    EXPECT_EQ(CountRows(Main), 0);
    second->CommitAll();
    EXPECT_EQ(CountRows(Main), 1);
}

// --- Lifetime

TEST_F(OciDatabase, DestructionWithAFailingCommitEndsCleanAndCallsNoHandler)
{
    TOCIDatabase* database = NewSilentDatabase();
    database->Open();
    database->ExecImmediate("create table t (n number)");
    int handlers = 0;
    database->SetOnError([&](TObject*, std::unique_ptr<Exception>&) { ++handlers; });
    database->SetBeforeDisconnect([&](TObject*) { ++handlers; });
    database->SetAfterDisconnect([&](TObject*) { ++handlers; });
    database->SetBeforeCommit([&](TObject*) { ++handlers; });
    database->SetAfterRollback([&](TObject*) { ++handlers; });
    NewDataSet(database, "A")->Open();
    // Two things go wrong while the owner is destroyed: the data set raises when it is released,
    // and the commit of the open transaction fails. Neither may leave the destructor, and the
    // handlers stay uncalled since their targets may be half destroyed themselves.
    DataSets.back()->RaiseOnRelease = true;
    database->StartTransaction();
    database->ExecImmediate("insert into t values (1)");
    Standin("fault OCITransCommit -1 3113");
    Owner.reset();
    EXPECT_EQ(handlers, 0);
    EXPECT_EQ(Log, (Lines{"release A"}));
    EXPECT_EQ(LiveHandles(), 0);

    // The failed commit left nothing behind.
    Owner = std::make_unique<TComponent>(nullptr);
    // The old owner is gone, so a new one had to be made first. The count is 0 and not an error
    // because creating the table was committed on its own, while the insert belonged to the failed
    // transaction.
    TOCIDatabase* check = NewSilentDatabase();
    check->Open();
    EXPECT_EQ(CountRows(check), 0);
}

TEST_F(OciDatabase, AFreedMonitorIsNeverTracedInto)
{
    TFakeMonitorSession session;
    session.Want(0x7FF);
    TOCIDatabase* database = NewSilentDatabase();
    database->SetSQLMonitor(session.Client.get());
    database->Open();
    database->ExecImmediate("select 1 from dual");
    // Checked first, because the later empty list would prove nothing if tracing had not worked to
    // begin with.
    EXPECT_FALSE(session.Monitor.Lines.empty());
    session.Client.reset();
    // The database holds a plain reference to a client it does not own. Freeing the client has to
    // clear that reference, or the next statement would trace into freed memory.
    EXPECT_EQ(database->SQLMonitor(), nullptr);
    session.Monitor.Lines.clear();
    database->ExecImmediate("select 1 from dual");
    database->Close();
    EXPECT_TRUE(session.Monitor.Lines.empty());
}

} // namespace

namespace {

TEST_F(OciDatabase, CursorReleaseIsTracedWithTheCountsBeforeAndAfter)
{
    TFakeMonitorSession session;
    session.Want(0x7FF);
    TOCIDatabase* database = NewSilentDatabase();
    database->SetSQLMonitor(session.Client.get());
    NewDataSet(database, "A", true, 1)->Open();
    NewDataSet(database, "B", true, 2)->Open();
    // The limit is lowered while A and B are open, so opening C has to make room. One data set is
    // released, A, and the count traced before and after goes from 2 to 1; B keeps its cursor.
    database->SetMaxCursors(0);
    session.Monitor.Lines.clear();
    NewDataSet(database, "C", true, 0)->Open();
    EXPECT_EQ(Log, (Lines{"release A"}));
    Lines traced;
    for (const std::string& line : session.Monitor.Lines)
        if (line.find("ReleaseCursors") != std::string::npos)
            traced.push_back(line);
    EXPECT_EQ(traced, (Lines{"SQL Stmt: RUDIR8 - ReleaseCursors start, CRS = 2",
                             "SQL Stmt: RUDIR8 - ReleaseCursors end, CRS = 1"}));
}

} // namespace
