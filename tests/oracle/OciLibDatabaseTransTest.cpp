// Transactions through the database component: its internal manager, an external manager
// attached to it, and what a second database (a second session) sees of the work.
#include "OciDatabaseFixture.h"
#include "StandinCallLog.h"

#include "oracle/OciLibTrans.h"


namespace {

class OciDatabaseTrans : public OciDatabase
{
protected:
    void SetUp() override
    {
        OciDatabase::SetUp();
        Main = NewSilentDatabase();
        Second = NewSilentDatabase("SCOTT/TIGER@ORCL", "OCIDatabase2");
        Main->SetConnected(true);
        Second->SetConnected(true);
        Main->ExecImmediate("create table t (n number)");
    }
    // The rows of t a database sees.
    int Count(TOCICustomDatabase* Database)
    {
        auto statement = std::make_unique<TOCIStatement>(Database->Environment());
        statement->Prepare("select n from t");
        TOCIVariable n(statement.get());
        n.SetVarType(odDefine);
        n.SetDataType(otInteger);
        n.SetPosition(1);
        n.SetArrayLen(100);
        n.Bind();
        statement->Execute(Database->Service(), 100, 0, false, false);
        return statement->RowsProcessed();
    }
    // The transaction calls and prepared statements since the last clearlog.
    static std::string Calls() { return TransactionCalls(Standin("log")); }

    TOCIDatabase* Main = nullptr;
    TOCIDatabase* Second = nullptr;
};

TEST_F(OciDatabaseTrans, NestedTransactionsRollBackToTheirSavepoint)
{
    Standin("clearlog");
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (1)");
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (2)");
    Main->Rollback();
    EXPECT_EQ(Calls(), "OCITransStart 0 512\n"
                       "OCIStmtPrepare insert into t values (1)\n"
                       "OCIStmtPrepare SAVEPOINT OCISYS_0\n"
                       "OCIStmtPrepare insert into t values (2)\n"
                       "OCIStmtPrepare ROLLBACK TO SAVEPOINT OCISYS_0\n");
    EXPECT_TRUE(Main->InTransaction());
    EXPECT_EQ(Count(Main), 1);
    EXPECT_EQ(Count(Second), 0);
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (3)");
    Standin("clearlog");
    Main->Commit(); // the nested level only
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Count(Second), 0);
    Main->Commit();
    EXPECT_FALSE(Main->InTransaction());
    EXPECT_EQ(Count(Second), 2);
}

TEST_F(OciDatabaseTrans, DisconnectCommitsWithTheInternalDefaults)
{
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (1)");
    Main->SetConnected(false);
    EXPECT_EQ(Count(Second), 1);
    // Without AutoCommit the statement runs uncommitted and no transaction is started.
    Main->SetConnected(true);
    Main->SetAutoCommit(false);
    Main->ExecImmediate("insert into t values (2)");
    EXPECT_FALSE(Main->InTransaction());
    EXPECT_EQ(Count(Second), 1);
    Main->SetConnected(false);
    EXPECT_EQ(Count(Second), 2);
}

TEST_F(OciDatabaseTrans, AnExternalManagerMustMatchAndMayNotTakeOverAnActiveTransaction)
{
    auto* manager = new TOCITransactionManager(Owner.get());
    manager->SetName("TM1");
    manager->SetDatabaseName("Other");
    std::string error;
    try {
        Main->SetTransactionManager(manager);
    } catch (const EOCIDBError& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "TM1: OAE137/TX - DatabaseName mismatch - [Other] and [Default]");
    manager->SetDatabaseName("");
    Main->SetTransactionManagersSerialize(true);
    Main->StartTransaction();
    error.clear();
    try {
        Main->SetTransactionManager(manager);
    } catch (const EOCIDBError& e) {
        error = e.Message();
    }
    EXPECT_EQ(error,
              "OCIDatabase1: OAE139/TX - Can't connect other TM because current have active "
              "transaction");
    EXPECT_EQ(Main->TransactionManager(), nullptr);
    Main->Commit();
    // With the internal one idle the external manager connects by its own action.
    Main->SetTransactionManager(manager);
    EXPECT_EQ(Main->CurrentTransactionManager(), manager);
    EXPECT_TRUE(Main->InTransaction()); // tcSmart started one
    Main->ExecImmediate("insert into t values (1)");
    EXPECT_EQ(Count(Second), 0);
    // Freeing it ends its transaction by its own disconnect action, without its events, and
    // the internal manager takes over.
    int events = 0;
    manager->SetBeforeCommit([&](TObject*) { ++events; });
    delete manager;
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Main->TransactionManager(), nullptr);
    EXPECT_EQ(Count(Second), 1);
    EXPECT_NE(Main->InternalTransactionManager()->Transaction(), nullptr);
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (2)");
    Main->Commit();
    EXPECT_EQ(Count(Second), 2);
}

TEST_F(OciDatabaseTrans, ASmartManagerResumesTheBranchAnotherDatabaseSuspended)
{
    auto* first = new TOCITransactionManager(Owner.get());
    first->XID()->SetIds("branch", "one");
    first->SetDatabaseName("Default");
    Main->SetTransactionManager(first);
    EXPECT_EQ(first->State(), tsActive);
    Main->ExecImmediate("insert into t values (1)");
    first->Suspend();
    auto* second = new TOCITransactionManager(Owner.get());
    second->XID()->SetIds("branch", "one");
    Second->SetConnected(false);
    Second->SetDatabaseName("DB2");
    Second->SetConnected(true);
    second->SetDatabaseName("DB2");
    Second->SetTransactionManager(second);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-24757"), std::string::npos);
    EXPECT_EQ(second->State(), tsActive);
    EXPECT_EQ(Count(Second), 1);
    second->CommitAll();
    EXPECT_EQ(Count(Main), 1);
}

TEST_F(OciDatabaseTrans, ADatabaseDeletedWithItsOwnerDuringAFailingCommitFiresNothing)
{
    std::vector<std::string> fired;
    Main->SetBeforeDisconnect([&](TObject*) { fired.push_back("BeforeDisconnect"); });
    Main->SetAfterDisconnect([&](TObject*) { fired.push_back("AfterDisconnect"); });
    Main->SetBeforeCommit([&](TObject*) { fired.push_back("BeforeCommit"); });
    Main->SetBeforeRollback([&](TObject*) { fired.push_back("BeforeRollback"); });
    Main->SetOnError([&](TObject*, std::unique_ptr<Exception>&) { fired.push_back("OnError"); });
    Main->StartTransaction();
    Main->ExecImmediate("insert into t values (1)");
    Standin("fault OCITransCommit -1 3113");
    Second->SetConnected(false);
    Owner.reset();
    EXPECT_EQ(fired, std::vector<std::string>{});
    EXPECT_EQ(LiveHandles(), 0);
    // The work was rolled back, not left to the session's end.
    EXPECT_NE(Standin("log").find("OCITransRollback"), std::string::npos);
}

} // namespace
