// What the database does for its data sets and callers: registration and cursor release,
// disconnect, wait cursor and yield, immediate statements, server version, object lists,
// the choice of transaction manager, and its lifetime.
#include "OciDatabaseFixture.h"

#include "framework/Forms.h"
#include "oracle/OciLibSequence.h"

#include <ostream>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// --- Data sets

TEST_F(OciDatabase, DisconnectReleasesTheDataSetsLastFirst)
{
    // Nothing opens this database directly: the first data set to open connects it, and each open
    // data set adds one to ConnectCount.
    TOCIDatabase* database = NewSilentDatabase();
    for (const char* name : {"A", "B", "C"})
        NewDataSet(database, name)->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->ConnectCount(), 3);
    database->Close();
    // Release runs against the order of registration. Going from the end keeps the positions of
    // the others valid while each released data set leaves the list.
    EXPECT_EQ(Log, (Lines{"release C", "release B", "release A"}));
    EXPECT_EQ(database->ConnectCount(), 0);
    EXPECT_EQ(database->ClientCount(), 0);
    EXPECT_FALSE(database->Connected());
}

TEST_F(OciDatabase, DisconnectEndsWhenAReleaseFailsOrADataSetStaysHeld)
{
    TOCIDatabase* database = NewSilentDatabase();
    TFakeDataSet* held = NewDataSet(database, "Held");
    held->Open();
    held->Hold(); // an ExecSQL still holds the database: the release leaves it registered
    TFakeDataSet* failing = NewDataSet(database, "Failing");
    failing->Open();
    failing->RaiseOnRelease = true;
    TFakeDataSet* plain = NewDataSet(database, "Plain");
    plain->Open();
    try {
        // Close raises the error of the failing release only after the disconnect is complete.
        database->Close();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "release of Failing failed");
    }
    // Held comes after Failing in the log, so an error in one release does not keep the others
    // from being released.
    EXPECT_EQ(Log, (Lines{"release Plain", "release Failing", "release Held"}));
    EXPECT_FALSE(database->Connected());
    // Held did not unregister itself on release, so the disconnect has to drop it; waiting for the
    // list to empty by itself would not end.
    EXPECT_EQ(database->ClientCount(), 0);
    EXPECT_EQ(database->Environment(), nullptr);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, WithoutKeepConnectionTheLastCloseDisconnectsOnce)
{
    TOCIDatabase* database = NewSilentDatabase();
    // From here on the connection lives only as long as some data set uses it: closing A leaves B,
    // and closing B disconnects.
    database->SetKeepConnection(false);
    int before = 0, after = 0;
    database->SetBeforeDisconnect([&](TObject*) { ++before; });
    database->SetAfterDisconnect([&](TObject*) { ++after; });
    TFakeDataSet* a = NewDataSet(database, "A");
    TFakeDataSet* b = NewDataSet(database, "B");
    a->Open();
    b->Open();
    a->Close();
    EXPECT_TRUE(database->Connected());
    b->Close();
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);

    // Closing inside the database's own disconnect starts no second one.
    a->Open();
    // Releasing A here is also the close of the last data set, which by itself would disconnect.
    // Both counts go from 1 to 2 and not to 3, as a disconnect is already running.
    database->Close();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, AFailedOpenUnregistersTheDataSet)
{
    TOCIDatabase* database = NewSilentDatabase("SCOTT/WRONG@ORCL");
    TFakeDataSet* a = NewDataSet(database, "A");
    // The logon fails because of the wrong password, and the data set must not stay registered
    // with a database it could not open.
    EXPECT_THROW(a->Open(), EOCINativeError);
    EXPECT_EQ(database->ClientCount(), 0);
}

// MaxCursors is the limit set once ten data sets are open; Released is the expected log in the
// order of the releases.
struct TCursorCase
{
    const char* Name;
    int MaxCursors;
    Lines Released;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TCursorCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

// Joins the database fixture with the parameter, so that every cursor case runs as a test of its
// own with a fresh fixture.
class OciDatabaseCursors : public OciDatabase, public testing::WithParamInterface<TCursorCase>
{
};

TEST_P(OciDatabaseCursors, OpeningBeyondTheLimitReleasesTheLeastUsedDisconnectableCursors)
{
    const TCursorCase& c = GetParam();
    TOCIDatabase* database = NewSilentDatabase();
    // No limit while the ten are opened, so none of them is released before the limit under test
    // is set.
    database->SetMaxCursors(-1);
    // Disconnectable first, then by open counter, largest first:
    // D9 D7 D5 D3 D1 | N8 N6 N4 N2 N0 - positions 0 to 9.
    for (int i = 0; i < 10; ++i)
        NewDataSet(database, (i % 2 ? "D" : "N") + std::to_string(i), i % 2 == 1, i)->Open();
    database->SetMaxCursors(c.MaxCursors);
    Log.clear();
    NewDataSet(database, "New", true, 0)->Open();
    EXPECT_EQ(Log, c.Released);
    // Ten data sets and the new one make 11, and each released one also leaves the client list.
    EXPECT_EQ(database->ClientCount(), 11 - static_cast<int>(c.Released.size()));
}

// A limit of 4 gives MulDiv(4, 80, 100) = 3, so positions 4 on are looked at and only D1 at 4 can
// go. A limit of 0 leaves only position 0, D9: the releases run from the end, pass over the N data
// sets and take D1, D3, D5 and D7. Any negative value means no limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, OciDatabaseCursors,
    testing::Values(
        // Limit MulDiv(10, 80, 100) = 8: positions 9 on are released, disconnectable ones only.
        TCursorCase{"Ten", 10, Lines{}},
        TCursorCase{"Four", 4, Lines{"release D1"}},
        TCursorCase{"Zero", 0, Lines{"release D1", "release D3", "release D5", "release D7"}},
        TCursorCase{"NoLimit", -1, Lines{}},
        TCursorCase{"MinusTwo", -2, Lines{}},
        TCursorCase{"MinusHundred", -100, Lines{}}),
    [](const testing::TestParamInfo<TCursorCase>& Info) { return std::string(Info.param.Name); });

TEST_F(OciDatabase, TenDisconnectableDataSetsAtTheLimitOfTen)
{
    TOCIDatabase* database = NewSilentDatabase();
    for (int i = 0; i < 10; ++i)
        NewDataSet(database, "D" + std::to_string(i), true, i)->Open();
    database->SetMaxCursors(10);
    Log.clear();
    NewDataSet(database, "New", true, 0)->Open();
    // Sorted D9 ... D0: position 9 holds D0, the only one past the limit of 8.
    EXPECT_EQ(Log, (Lines{"release D0"}));
}

TEST_F(OciDatabase, CachedUpdatesReachTheActiveDataSetsAndSwitchOffWhenRefused)
{
    TOCIDatabase* database = NewSilentDatabase();
    TFakeDataSet* a = NewDataSet(database, "A");
    TFakeDataSet* b = NewDataSet(database, "B");
    // Registered by name only and not opened, so the switch must pass it by: it has no line in the
    // log.
    NewDataSet(database, "Closed");
    a->Open();
    b->Open();
    database->SetCachedUpdates(true);
    EXPECT_EQ(Log, (Lines{"cached A on", "cached B on"}));
    database->SetCachedUpdates(false);
    Log.clear();
    b->RaiseOnCached = true;
    // A is already on when B refuses. The error reaches the caller, but first both are switched
    // off again, so that the data sets and the database's own flag agree.
    EXPECT_THROW(database->SetCachedUpdates(true), Exception);
    EXPECT_FALSE(database->CachedUpdates());
    EXPECT_EQ(Log, (Lines{"cached A on", "cached B on", "cached A off", "cached B off"}));
}

// --- Wait, yield and break

TEST_F(OciDatabase, WaitsNestAndOnlyTheOutermostChangesTheCursor)
{
    TOCIDatabase* database = NewDatabase();
    int shown = 0, hidden = 0;
    OCIDatabaseHooks().ShowBreakWindow = [&](TOCICustomDatabase*) { ++shown; };
    OCIDatabaseHooks().HideBreakWindow = [&](TOCICustomDatabase*) { ++hidden; };
    database->StartWait();
    database->StartWait();
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
    database->EndWait();
    // One of the two waits is still open, so the cursor must not change back yet.
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
    database->EndWait();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);

    // Without the wait form the wait is still counted, but the hook is not called: shown stays at
    // 1.
    database->SetShowWaitForm(false);
    database->StartWait();
    // Ends the wait without a matching EndWait.
    database->ResetWait();
    EXPECT_EQ(database->WaitCount(), 0);
    EXPECT_EQ(shown, 1);

    database->SetWaitCursor(crDefault);
    // With crDefault as the wait cursor there is nothing to show, so StartWait does not count and
    // no EndWait is owed.
    database->StartWait();
    EXPECT_EQ(database->WaitCount(), 0);
}

TEST_F(OciDatabase, ASilentDatabaseOrAWorkerNeverChangesTheCursor)
{
    TOCIDatabase* database = NewDatabase();
    int shown = 0;
    OCIDatabaseHooks().ShowBreakWindow = [&](TOCICustomDatabase*) { ++shown; };
    // The screen belongs to the main thread, so a wait started elsewhere is ignored. The join
    // comes before the checks, so shown is not read while the worker might write it.
    std::thread worker([&] { database->StartWait(); });
    worker.join();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    database->SetSilentMode(true);
    database->StartWait();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(shown, 0);
    // Neither start was counted, so leaving out the matching EndWait does no harm here.
    EXPECT_EQ(database->WaitCount(), 0);
}

TEST_F(OciDatabase, NonBlockingCallsYield)
{
    TOCIDatabase* database = NewSilentDatabase();
    database->SetNonBlockingMode(true);
    // Opened before the handler is attached, so the yields counted are those of the statement
    // alone.
    database->Open();
    int yields = 0;
    database->SetOnYield([&](TObject* Sender) {
        EXPECT_EQ(Sender, database);
        ++yields;
    });
    // The next call answers "still executing" three times before it completes, and each of these
    // answers has to yield once.
    Standin("stillexecuting 3");
    database->ExecImmediate("select 1 from dual");
    EXPECT_EQ(yields, 3);
    database->Break(); // nothing runs: never raises
}

TEST_F(OciDatabase, AFailingImmediateStatementFreesItsStatement)
{
    TOCIDatabase* database = NewSilentDatabase();
    database->Open();
    // Taken after Open, so the connection's own handles are part of the baseline and only the
    // statement's can make a difference.
    int live = LiveHandles();
    Standin("fault OCIStmtExecute -1 942");
    EXPECT_THROW(database->ExecImmediate("select 1 from dual"), EOCINativeError);
    // The error path has to free the statement handle as well; otherwise each failed statement
    // would leave one behind.
    EXPECT_EQ(LiveHandles(), live);
}

// --- Server version

TEST_F(OciDatabase, ServerVersionNumbers)
{
    // Each part after the first takes two decimal digits: 8.1.7.4.1 becomes 8 01 07 04 01, that is
    // 801070401. A text without a dotted release falls back on the number in the product name, so
    // Oracle8 gives 800000000.
    struct
    {
        const char* Text;
        // 64 bits are needed: 2300000000 for release 23 is already above the largest signed 32-bit
        // value, 2147483647.
        int64_t Number;
    } cases[] = {
        {"Oracle8i Enterprise Edition Release 8.1.7.4.1 - Production", 801070401},
        {"Oracle Database 23ai Free Release 23.0.0.0.0 - Develop", 2300000000},
        {"Personal Oracle8 - Production", 800000000},
    };
    for (const auto& c : cases) {
        Standin("property \"" + Db + "\" SERVER_VERSION \"" + c.Text + "\"");
        TOCIDatabase* database = NewSilentDatabase();
        database->Open();
        // Clears the calls logged during Open, so the count below covers only the two
        // GetServerVersion calls.
        Standin("clearlog");
        EXPECT_EQ(database->GetServerVersion(), c.Number) << c.Text;
        // The second call has to be answered from the number kept by the first, without asking the
        // server again.
        EXPECT_EQ(database->GetServerVersion(), c.Number) << c.Text;
        EXPECT_EQ(CountCalls("OCIServerVersion"), 1) << c.Text;
        delete database;
    }
}

// --- Object lists

TEST_F(OciDatabase, ObjectListsOfLaterUnitsGoThroughTheirHooks)
{
    TOCIDatabase* database = NewSilentDatabase();
    TStringList list;
    // Without a hook for them these kinds raise an error; an empty list would look like a valid
    // answer.
    for (int kind : {2, 3, 4, 5, 6})
        EXPECT_THROW(database->GetObjectsList("", &list, false, kind, "EMP"), EOCIDBError) << kind;
    EXPECT_THROW(database->GetSequence("EMP_SEQ"), EOCIDBError);

    std::vector<std::string> asked;
    OCIDatabaseHooks().ColumnList = [&](const std::string&, TStrings* List, const std::string& Name) {
        asked.push_back(Name);
        List->Add("EMPNO");
    };
    for (const char* name : {"EMP", "scott.EMP", "\"Mixed Case\"", "SCOTT.\"emp\"@LINK", "EMP@REMOTE"}) {
        // The hook adds only EMPNO; the true asks for the pseudo columns ROWID and ROWNUM as well.
        // The list is reused for all names, so the exact comparison also shows that each call
        // clears it first.
        database->GetObjectsList("", &list, true, 6, name);
        EXPECT_EQ(list.CommaText(), "EMPNO,ROWID,ROWNUM") << name;
    }
    // These are refused before the hook sees them: an empty name, trailing text, too many parts,
    // an open quote, a leading digit and a link without a name.
    for (const char* name : {"", "EMP where 1=1 --", "EMP;drop table x", "a.b.c", "\"open", "1EMP",
                             "EMP@", "EMP x"})
        EXPECT_THROW(database->GetObjectsList("", &list, false, 6, name), EOCIDBError) << name;
    // One entry for each of the five valid names, none for the refused ones.
    EXPECT_EQ(asked.size(), 5u);

    int created = 0;
    OCIDatabaseHooks().NewSequence = [&](TOCICustomDatabase*, const std::string&) {
        ++created;
        return TOCISequencePtr(new TOCISequence(nullptr), [](TOCISequence* S) { delete S; });
    };
    TOCISequence* sequence = database->GetSequence("EMP_SEQ");
    // The database keeps the sequence under its name and hands out the same object again, so the
    // hook runs only once.
    EXPECT_EQ(database->GetSequence("EMP_SEQ"), sequence);
    EXPECT_EQ(created, 1);
    database->Open();
    database->Close();
    // The disconnect empties the list of sequences, so a pointer from GetSequence must not be used
    // beyond it.
    EXPECT_EQ(database->SequenceCount(), 0);
}

TEST_F(OciDatabase, AliasesOfTheNamesFile)
{
    TOCIDatabase* database = NewSilentDatabase();
    TStringList list;
    // Kind 0 lists the aliases and works without a connection, as this database is not opened.
    database->GetObjectsList("", &list, false, 0, "");
    EXPECT_GE(list.IndexOf("ORCL"), 0) << list.CommaText();
}

// --- Lifetime

TEST_F(OciDatabase, AdoptedHandlesAreNeverFreed)
{
    // The application's own connection, made with the raw calls.
    class TAdopting : public TOCIDatabase
    {
    public:
        using TOCIDatabase::TOCIDatabase;
        void *Env = nullptr, *Err = nullptr, *Svc = nullptr, *Srv = nullptr, *Ses = nullptr;

    protected:
        // Returning true makes the database work with these handles instead of creating its own.
        // There is no transaction handle to hand over.
        bool GetExternalHandles(void*& AEnv, void*& AService, void*& ATransaction, void*& AError,
                                void*& ASession, void*& AServer) override
        {
            AEnv = Env;
            AService = Svc;
            ATransaction = nullptr;
            AError = Err;
            ASession = Ses;
            AServer = Srv;
            return true;
        }
    };
    auto* database = new TAdopting(Owner.get());
    database->SetSilentMode(true);
    OCIEnv* env = nullptr;
    ASSERT_EQ(OCIEnvCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
    database->Env = env;
    // Allocates straight into the members, which GetExternalHandles passes on when the database
    // opens.
    for (auto [handle, type] : {std::pair{&database->Err, OCI_HTYPE_ERROR}, {&database->Svc, OCI_HTYPE_SVCCTX},
                                {&database->Srv, OCI_HTYPE_SERVER}, {&database->Ses, OCI_HTYPE_SESSION}})
        ASSERT_EQ(OCIHandleAlloc(env, handle, type, 0, nullptr), OCI_SUCCESS);
    auto* err = static_cast<OCIError*>(database->Err);
    // The order matters to OCI: the server is attached and set in the service context before the
    // session begins, and the session is set there only once it has begun. The numbers 4 and 5 are
    // the lengths of the texts.
    ASSERT_EQ(OCIServerAttach(static_cast<OCIServer*>(database->Srv), err,
                              reinterpret_cast<const OraText*>("ORCL"), 4, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(database->Svc, OCI_HTYPE_SVCCTX, database->Srv, 0, OCI_ATTR_SERVER, err), OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(database->Ses, OCI_HTYPE_SESSION, const_cast<char*>("SCOTT"), 5, OCI_ATTR_USERNAME, err),
              OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(database->Ses, OCI_HTYPE_SESSION, const_cast<char*>("TIGER"), 5, OCI_ATTR_PASSWORD, err),
              OCI_SUCCESS);
    ASSERT_EQ(OCISessionBegin(static_cast<OCISvcCtx*>(database->Svc), err,
                              static_cast<OCISession*>(database->Ses), OCI_CRED_RDBMS, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIAttrSet(database->Svc, OCI_HTYPE_SVCCTX, database->Ses, 0, OCI_ATTR_SESSION, err), OCI_SUCCESS);
    const int live = LiveHandles();

    database->Open();
    database->ExecImmediate("select 1 from dual");
    database->Close();
    EXPECT_FALSE(database->Connected());
    // Every handle of the application is still there and still works.
    EXPECT_EQ(LiveHandles(), live);
    // Copied out because the members end with the object, while the handles behind them have to
    // outlive it.
    void *database_Svc = database->Svc, *database_Ses = database->Ses, *database_Srv = database->Srv;
    char version[200] = {};
    // Asks the server through the adopted service context, so it fails if Close has ended the
    // session or detached the server.
    EXPECT_EQ(OCIServerVersion(database->Svc, err, reinterpret_cast<OraText*>(version), sizeof version,
                               OCI_HTYPE_SVCCTX),
              OCI_SUCCESS);
    delete database;
    // Works only if neither Close nor the destructor has ended the session already.
    EXPECT_EQ(OCISessionEnd(static_cast<OCISvcCtx*>(database_Svc), err, static_cast<OCISession*>(database_Ses),
                            OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(OCIServerDetach(static_cast<OCIServer*>(database_Srv), err, OCI_DEFAULT), OCI_SUCCESS);
    // Freeing the environment also frees the handles allocated under it, so the other four need no
    // calls of their own. It has to come last, as err is still used above.
    EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
}

} // namespace
