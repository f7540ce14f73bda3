// The database component: connect string, login road, password expiry, error routing and the
// registry of databases, against the stand-in client.
#include "OciDatabaseFixture.h"

#include "framework/Forms.h"

#include <cstdio>
#include <ostream>
#include <thread>

namespace {

// --- Connect string

struct TConnectCase
{
    // Name becomes the suffix of the test's own name through the generator at the end of the
    // table. Google Test wants such suffixes unique, non-empty and made of letters, digits and
    // underscores, so a new case called "No-Server" or a second "Full" would be refused.
    const char* Name;
    const char* Text;
    const char* User;
    const char* Password;
    const char* Server;
    TOCIAuthentMode Mode;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TConnectCase. Without it a failing case would be printed as the raw bytes of its pointers.
void PrintTo(const TConnectCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class ConnectString : public testing::TestWithParam<TConnectCase>
{
};

TEST_P(ConnectString, SplitsIntoPartsThatWriteBackTheSame)
{
    const TConnectCase& c = GetParam();
    TOCIDatabase database(nullptr);
    // The comparison goes by parts because the text read back need not equal the text given: the
    // Blanks case pads every part with spaces, and these are gone from the expected values.
    database.SetConnectString(c.Text);
    EXPECT_EQ(database.UserName(), c.User);
    EXPECT_EQ(database.Password(), c.Password);
    EXPECT_EQ(database.ServerName(), c.Server);
    EXPECT_EQ(database.AuthentMode(), c.Mode);

    // What is read back gives the same parts again.
    TOCIDatabase copy(nullptr);
    copy.SetConnectString(database.ConnectString());
    EXPECT_EQ(copy.UserName(), c.User) << database.ConnectString();
    EXPECT_EQ(copy.Password(), c.Password) << database.ConnectString();
    EXPECT_EQ(copy.ServerName(), c.Server) << database.ConnectString();
    EXPECT_EQ(copy.AuthentMode(), c.Mode) << database.ConnectString();
    // Writing has to be stable after one pass: the string built from the parts, parsed and built
    // again, must come out identical. A quoting rule that added another pair of quotes on each
    // round would fail here even if the parts still matched.
    EXPECT_EQ(copy.ConnectString(), database.ConnectString());
}

// The awkward cases fix where the text is cut. In "scott/p@ss@ORCL" the last @ starts the server,
// so the password is p@ss. Quotes keep an @ or a slash inside the password. In
// "scott@dbhost:1521/ORCLPDB1" the slash comes after the @ and belongs to the server, so the
// password is empty. An unknown mode such as AS ADMIN is cut off and leaves amDefault instead of
// ending up in the server name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectString,
    testing::Values(
        TConnectCase{"Full", "scott/tiger@ORCL as SYSDBA", "scott", "tiger", "ORCL", amSysDba},
        TConnectCase{"NoServer", "scott/tiger", "scott", "tiger", "", amDefault},
        TConnectCase{"External", "/@ORCL", "", "", "ORCL", amDefault},
        TConnectCase{"SysOper", "scott/tiger@ORCL AS SYSOPER", "scott", "tiger", "ORCL", amSysOper},
        TConnectCase{"SysDbaAlone", " AS SYSDBA", "", "", "", amSysDba},
        TConnectCase{"LowerCaseMode", "sys/pw@ORCL as sysdba", "sys", "pw", "ORCL", amSysDba},
        TConnectCase{"OtherModeDropped", "scott/tiger@ORCL AS ADMIN", "scott", "tiger", "ORCL", amDefault},
        TConnectCase{"Blanks", "  scott / tiger @ ORCL ", "scott", "tiger", "ORCL", amDefault},
        TConnectCase{"AtInPassword", "scott/p@ss@ORCL", "scott", "p@ss", "ORCL", amDefault},
        TConnectCase{"QuotedPassword", "scott/\"p@ss\"", "scott", "p@ss", "", amDefault},
        TConnectCase{"QuotedPasswordAndServer", "scott/\"p/s s\"@ORCL", "scott", "p/s s", "ORCL", amDefault},
        TConnectCase{"EasyConnect", "scott@dbhost:1521/ORCLPDB1", "scott", "", "dbhost:1521/ORCLPDB1", amDefault},
        TConnectCase{"EasyConnectWithPassword", "scott/tiger@dbhost:1521/ORCLPDB1", "scott", "tiger",
                     "dbhost:1521/ORCLPDB1", amDefault},
        TConnectCase{"UserOnly", "scott", "scott", "", "", amDefault}),
    [](const testing::TestParamInfo<TConnectCase>& Info) { return std::string(Info.param.Name); });

TEST(ConnectStringWrite, TheSameValueChangesNothingAndChecksNoState)
{
    TOCIDatabase database(nullptr);
    database.SetConnectString("scott/tiger@ORCL");
    database.SetConnectString(database.ConnectString());
    EXPECT_EQ(database.ConnectString(), "scott/tiger@ORCL");
    TOCIDatabase empty(nullptr);
    // A database with no parts set still writes the slash between the empty user and the empty
    // password. That is the same external login form which "/@ORCL" reads in the table above.
    EXPECT_EQ(empty.ConnectString(), "/");
}

// --- Login

TEST_F(OciDatabase, SilentWrongPasswordRaisesTheServerErrorAtOnceAfterOnError)
{
    // The hook would accept the login if it were asked, so a count of zero shows that a silent
    // database does not reach the dialog at all, and not that the dialog turned it down.
    int dialogs = 0;
    OCIDatabaseHooks().LoginDialog = [&](TOCICustomDatabase*, bool) { ++dialogs; return true; };
    TOCIDatabase* database = NewSilentDatabase("SCOTT/WRONG@ORCL");
    try {
        database->Open();
        FAIL() << "connected";
    } catch (const EOCINativeError& E) {
        EXPECT_EQ(E.Errors(0).ErrorCode(), 1017);
    }
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-01017"), std::string::npos);
    EXPECT_EQ(dialogs, 0);
    // One session begin means there was no second attempt. The retries tested further down belong
    // to databases that can ask for another password; a silent one has nothing new to try, so the
    // server's 1017 comes straight out of Open.
    EXPECT_EQ(CountCalls("OCISessionBegin"), 1);
    EXPECT_FALSE(database->Connected());
    // A failed Open must take back what it built on the way. The environment is gone and the
    // client counts no live handle, so a caller may drop the database or call Open again without
    // cleaning up first.
    EXPECT_EQ(database->Environment(), nullptr);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, TheDumpProgramsRoadConnectsAndDisconnects)
{
    int installed = 0;
    // The hook is counted to separate the two roads: the silent connect here must leave it alone,
    // while the prompting connect in the next test calls it once, however many attempts that login
    // takes.
    OCIDatabaseHooks().InstallErrorDialog = [&] { ++installed; };
    TOCIDatabase* database = NewSilentDatabase();
    database->Open();
    EXPECT_EQ(installed, 0);
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->ConnectCount(), 1);
    database->Close();
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(LiveHandles(), 0);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(OciDatabase, OnLoginIsAskedAgainAfterEachWrongPassword)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT@ORCL");
    std::vector<std::string> passwords{"WRONG1", "WRONG2", "TIGER"};
    size_t asked = 0;
    database->SetOnLogin([&](TObject*, std::string& User, std::string& Password) {
        EXPECT_EQ(User, "SCOTT");
        // at() throws if the handler is asked a fourth time, where operator[] would read past the
        // end. The trace is WRONG1 and WRONG2, each refused and reported, then TIGER, which
        // connects: three questions and two reports.
        Password = passwords.at(asked++);
    });
    int installed = 0;
    OCIDatabaseHooks().InstallErrorDialog = [&] { ++installed; };
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(Reported.size(), 2u);
    EXPECT_EQ(installed, 1);
}

TEST_F(OciDatabase, RepeatedWrongPasswordsEndWithTheAttemptsError)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/WRONG@ORCL");
    int asked = 0;
    // The handler leaves user and password as they are, so the same wrong login is sent each time.
    // After the third refusal the caller gets the library's own attempts error in place of the
    // server's 1017, prefixed with the component's name.
    database->SetOnLogin([&](TObject*, std::string&, std::string&) { ++asked; });
    try {
        database->Open();
        FAIL() << "connected";
    } catch (const EOCIDBError& E) {
        EXPECT_EQ(E.Message(), "OCIDatabase1: OAE102/DB - Unable to connect to ORACLE after 3 attempts");
    }
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, NoRetriesStillMakesExactlyOneAttempt)
{
    // Zero and a negative count are both tried, since a loop that counts down to exactly zero
    // would skip the login for one and run on without end for the other. Either way one attempt is
    // made and its failure ends in the usual EOCIDBError.
    for (int retries : {0, -1}) {
        TOCIDatabase* database = NewDatabase();
        database->SetConnectString("SCOTT/WRONG@ORCL");
        database->SetLoginRetries(retries);
        int asked = 0;
        database->SetOnLogin([&](TObject*, std::string&, std::string&) {
            // This guard turns an endless retry loop into a failed test instead of a hang. A plain
            // Exception is not an EOCIDBError, so the EXPECT_THROW below would report it.
            if (++asked > 5)
                throw Exception("asked again and again");
        });
        EXPECT_THROW(database->Open(), EOCIDBError) << retries;
        EXPECT_EQ(asked, 1) << retries;
        delete database;
    }
}

TEST_F(OciDatabase, AnUnknownHostIsNotRetried)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/TIGER@NOSUCHHOST");
    int asked = 0;
    database->SetOnLogin([&](TObject*, std::string&, std::string&) { ++asked; });
    try {
        database->Open();
        FAIL() << "connected";
    } catch (const EOCINativeError& E) {
        // ORA-12154 says that the server name could not be resolved, and another password cannot
        // cure that. So the login is asked for once and the native error itself is raised, not the
        // error about three attempts.
        EXPECT_EQ(E.Errors(0).ErrorCode(), 12154);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, APromptWithoutHandlerOrDialogIsAPlainError)
{
    TOCIDatabase* database = NewDatabase();
    // The connect string is complete, yet Open still wants to prompt, because the login prompt has
    // not been switched off. With neither OnLogin nor the LoginDialog hook set there is nobody to
    // ask, and that has to surface as an error with a readable message.
    database->SetConnectString("SCOTT/TIGER@ORCL");
    try {
        database->Open();
        FAIL() << "connected";
    } catch (const EAbort&) {
        FAIL() << "a silent abort hides the reason";
    } catch (const EOCIDBError& E) {
        EXPECT_NE(E.Message().find("No login dialog"), std::string::npos);
    }
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, TheLoginDialogSetsTheLoginAndItsCancelAborts)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT@ORCL");
    bool cancel = true;
    // The hook captures cancel by reference, so one lambda serves both calls of Open. LoginMode is
    // true when a login is wanted; the password expiry test further down gets false. Returning
    // false makes Open raise EAbort, while returning true goes on with whatever was set on the
    // database.
    OCIDatabaseHooks().LoginDialog = [&](TOCICustomDatabase* Database, bool LoginMode) {
        EXPECT_TRUE(LoginMode);
        if (cancel)
            return false;
        Database->SetPassword("TIGER");
        return true;
    };
    EXPECT_THROW(database->Open(), EAbort);
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(LiveHandles(), 0);
    cancel = false;
    database->Open();
    EXPECT_TRUE(database->Connected());
}

TEST_F(OciDatabase, ACancelWhileLoadingLeavesNoConnectionAndNoHandles)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/TIGER@ORCL");
    OCIDatabaseHooks().LoginDialog = [](TOCICustomDatabase*, bool) { return false; };
    database->BeginLoading();
    // While the component is loading, the request to connect is kept and carried out by Loaded. A
    // cancelled dialog makes Open raise EAbort, but Loaded must swallow it, or loading the rest of
    // the owner would be broken off.
    database->SetConnected(true);
    EXPECT_NO_THROW(database->Loaded());
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(database->Environment(), nullptr);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciDatabase, LoadingClearsADesignOnlyLoginAndConnectsWhenStoredConnected)
{
    TOCIDatabase* database = NewDatabase();
    database->SetLoginPrompt(false);
    database->BeginLoading();
    database->SetConnectString("SCOTT/TIGER@ORCL");
    // The usage decides what survives loading. With suDesignOnly, Loaded clears user and server
    // before it acts on the stored Connected, so the connect goes out with an empty login and
    // fails. The second database below keeps its login and connects.
    database->SetConnectStringUsages(suDesignOnly);
    database->SetConnected(true);
    EXPECT_ANY_THROW(database->Loaded()); // external login without a user, local database
    EXPECT_EQ(database->UserName(), "");
    EXPECT_EQ(database->ServerName(), "");

    TOCIDatabase* second = NewDatabase("OCIDatabase2");
    second->SetLoginPrompt(false);
    second->BeginLoading();
    second->SetConnectString("SCOTT/TIGER@ORCL");
    second->SetConnected(true);
    // Still false although SetConnected(true) was called: the properties may arrive in any order
    // while loading, so a connect at this point could run before the login is complete.
    EXPECT_FALSE(second->Connected());
    second->Loaded();
    EXPECT_TRUE(second->Connected());
}

TEST_F(OciDatabase, AConnectFromAWorkerThreadIsSilent)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/WRONG@ORCL");
    int asked = 0;
    database->SetOnLogin([&](TObject*, std::string&, std::string&) { ++asked; });
    bool silent = false;
    int code = 0;
    // Silence depends on the calling thread: the same database is silent here and not silent on
    // the main thread. The exception has to be caught inside the lambda, because one that leaves a
    // std::thread ends the process. The join orders the writes to silent and code before they are
    // read.
    std::thread worker([&] {
        silent = database->IsSilent();
        try {
            database->Open();
        } catch (const EOCINativeError& E) {
            code = E.Errors(0).ErrorCode();
        }
    });
    worker.join();
    EXPECT_TRUE(silent);
    EXPECT_FALSE(database->IsSilent());
    EXPECT_EQ(code, 1017);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// --- Password expiry

TEST_F(OciDatabase, AnExpiredPasswordChangedInOnChangePasswordConnects)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/TIGER@ORCL");
    // The empty handler answers the login prompt with the connect string as it stands. Without it,
    // and with no dialog hook set, Open would stop at the missing login dialog before the expired
    // password came into play.
    database->SetOnLogin([](TObject*, std::string&, std::string&) {});
    int changes = 0;
    database->SetOnChangePassword([&](TObject* Sender) {
        ++changes;
        static_cast<TOCICustomDatabase*>(Sender)->ChangePassword("LION");
    });
    // The next session begin fails with ORA-28001, the password has expired. Open then calls
    // OnChangePassword, whose ChangePassword both changes the password and lets the same Open
    // finish, which is why the handler runs once.
    Standin("fault OCISessionBegin -1 28001");
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(database->Password(), "LION");
    database->ExecImmediate("select 1 from dual");

    // A separate login with the new password shows that the server's password was changed and not
    // just the property of the first database.
    TOCIDatabase* second = NewSilentDatabase("SCOTT/LION@ORCL", "OCIDatabase2");
    second->Open();
    EXPECT_TRUE(second->Connected());
}

TEST_F(OciDatabase, AnExpiredPasswordThroughThePasswordDialog)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/TIGER@ORCL");
    database->SetOnLogin([](TObject*, std::string&, std::string&) {});
    bool cancel = true;
    OCIDatabaseHooks().LoginDialog = [&](TOCICustomDatabase* Database, bool LoginMode) {
        // LoginMode false tells the hook to ask for a new password instead of a login. The login
        // itself was answered by OnLogin, so this hook is reached for the expiry alone.
        EXPECT_FALSE(LoginMode);
        if (cancel)
            return false;
        Database->ChangePassword("LION");
        return true;
    };
    Standin("fault OCISessionBegin -1 28001");
    EXPECT_THROW(database->Open(), EAbort);
    EXPECT_FALSE(database->Connected());
    EXPECT_EQ(LiveHandles(), 0);

    cancel = false;
    // The fault is armed again because the cancelled Open used up the first one. Without it the
    // second Open would connect with the old password and the dialog would not be reached.
    Standin("fault OCISessionBegin -1 28001");
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->Password(), "LION");
}

TEST_F(OciDatabase, AWarningOfExpiryConnectsWithoutAnotherPrompt)
{
    for (bool afterWrongPassword : {false, true}) {
        TOCIDatabase* database = NewDatabase();
        database->SetConnectString("SCOTT@ORCL");
        std::vector<std::string> passwords{"TIGER"};
        if (afterWrongPassword)
            passwords.insert(passwords.begin(), "WRONG");
        size_t asked = 0;
        database->SetOnLogin([&](TObject*, std::string&, std::string& Password) {
            Password = passwords.at(asked++);
        });
        std::vector<std::string> warnings;
        database->SetOnWarning([&](TObject*, std::unique_ptr<Exception>& E) {
            auto* native = dynamic_cast<EOCINativeError*>(E.get());
            warnings.push_back(native ? std::to_string(native->Errors(0).ErrorCode()) : "?");
        });
        // ORA-28002 is a warning that comes with a successful login, hence the return code 1
        // instead of -1. In the round with a wrong password it has to meet the second session
        // begin, as the first one fails with 1017.
        Standin(afterWrongPassword ? "fault OCISessionBegin 1 28002 1" : "fault OCISessionBegin 1 28002");
        Reported.clear();
        database->Open();
        EXPECT_TRUE(database->Connected()) << afterWrongPassword;
        // Asked once per listed password: one question for TIGER alone, two for WRONG and then
        // TIGER. A further question would mean the warning had been taken for a refused login, and
        // at() would throw.
        EXPECT_EQ(asked, passwords.size()) << afterWrongPassword;
        EXPECT_EQ(warnings, std::vector<std::string>{"28002"}) << afterWrongPassword;
        // Shown, because the database is not silent: after the 1017 of the wrong password.
        EXPECT_EQ(Reported.size(), afterWrongPassword ? 2u : 1u);
        database->ExecImmediate("select 1 from dual");
        delete database;
        EXPECT_EQ(LiveHandles(), 0);
    }
}

TEST_F(OciDatabase, ChangingThePasswordWhileConnectedKeepsTheNewOne)
{
    TOCIDatabase* database = NewSilentDatabase();
    // The two ways to set a password exclude each other. ChangePassword needs a connection and is
    // refused before Open; SetPassword is refused while connected, as the last line checks, since
    // it would make the property differ from the live session.
    EXPECT_THROW(database->ChangePassword("LION"), EOCIDBError);
    database->Open();
    database->ChangePassword("LION");
    EXPECT_EQ(database->Password(), "LION");
    database->Close();
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_THROW(database->SetPassword("X"), EOCIDBError);
}

// --- Errors

TEST_F(OciDatabase, AStatementErrorReachesItsDataSetThenOnErrorWithTheDataSetAsSender)
{
    TOCIDatabase* database = NewSilentDatabase();
    database->Open();
    TFakeDataSet* dataSet = NewDataSet(database, "Query1");
    std::vector<std::string> senders;
    database->SetOnError([&](TObject* Sender, std::unique_ptr<Exception>&) {
        Log.push_back("OnError " + static_cast<TComponent*>(Sender)->Name());
    });
    {
        // The inner block ends the statement while its database is still connected.
        // SetOwnerComponent is what links the error to the data set; Log is written by both the
        // data set and the handler, so one vector proves the order as well as the sender.
        TOCIStatement statement(database->Environment());
        statement.SetOwnerComponent(dataSet);
        statement.Prepare("select * from nosuchtable");
        EXPECT_THROW(statement.Execute(database->Service(), 1, 0, false, false), EOCINativeError);
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"data set error Query1", "OnError Query1"}));
}

TEST_F(OciDatabase, AHandlerThatClearsTheErrorLetsTheCallReturn)
{
    TOCIDatabase* database = NewSilentDatabase();
    database->Open();
    // The handler owns the exception through the unique_ptr it is given. Emptying it leaves
    // nothing to raise, so ExecImmediate returns normally although the statement did not run.
    database->SetOnError([](TObject*, std::unique_ptr<Exception>& E) { E.reset(); });
    EXPECT_NO_THROW(database->ExecImmediate("delete from nosuchtable"));
}

TEST_F(OciDatabase, TheLibrarysOwnErrorsSkipOnError)
{
    TOCIDatabase* database = NewSilentDatabase();
    // Both errors come from the library's state checks, one for running SQL while disconnected and
    // one for changing the user while connected. They are raised directly, and Errors stays empty
    // because no server error was routed.
    EXPECT_THROW(database->ExecImmediate("select 1 from dual"), EOCIDBError);
    database->Open();
    EXPECT_THROW(database->SetUserName("X"), EOCIDBError);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(OciDatabase, TheScreenCursorIsBackToDefaultInsideOnError)
{
    TOCIDatabase* database = NewDatabase();
    database->SetLoginPrompt(false);
    database->SetConnectString("SCOTT/TIGER@ORCL");
    database->Open();
    // The starting values are the opposite of what is expected, so the test also fails if the
    // handler is not called.
    TCursor seen = crSQLWait;
    int waits = -1;
    database->SetOnError([&](TObject*, std::unique_ptr<Exception>&) {
        seen = Screen->Cursor();
        waits = database->WaitCount();
    });
    database->StartWait();
    database->StartWait();
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
    EXPECT_THROW(database->ExecImmediate("delete from nosuchtable"), EOCINativeError);
    EXPECT_EQ(seen, crDefault);
    // Two waits were open, yet the handler sees none. Routing an error ends all nested waits at
    // once, so a message box shown from OnError does not appear under the waiting cursor.
    EXPECT_EQ(waits, 0);
    database->EndWait(); // a wait already ended changes nothing
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// --- Registry

TEST_F(OciDatabase, TheFirstDatabaseIsDefaultAndLaterOnesAreUnnamed)
{
    TOCIDatabase* first = NewDatabase("OCIDatabase1");
    TOCIDatabase* second = NewDatabase("OCIDatabase2");
    TOCIDatabase* third = NewDatabase("OCIDatabase3");
    EXPECT_EQ(first->DatabaseName(), "Default");
    EXPECT_EQ(second->DatabaseName(), "");
    EXPECT_EQ(third->DatabaseName(), "");
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("", nullptr), first);
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("default", nullptr), first);

    second->SetDatabaseName("Sales");
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("Sales", nullptr), second);
    try {
        // Names are compared without regard to case, so SALES collides with Sales. The refused
        // change must leave the third database with its old empty name.
        third->SetDatabaseName("SALES");
        FAIL() << "duplicate accepted";
    } catch (const EStringListError&) {
    }
    EXPECT_EQ(third->DatabaseName(), "");
    second->SetDatabaseName("Sales");
    second->SetDatabaseName("Orders");
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("Sales", nullptr), nullptr);
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("Orders", nullptr), second);
    // A change of case alone meets its own entry in the registry and must not count as a
    // duplicate. The list below shows ORDERS, so the new spelling is stored and not ignored.
    second->SetDatabaseName("ORDERS");
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("orders", nullptr), second);

    TStringList names;
    first->GetObjectsList("", &names, false, 1, "");
    // The third database has no name and so is not listed, while the two named ones are.
    EXPECT_EQ(names.CommaText(), "Default,ORDERS");

    try {
        TOCICustomDatabase::DatabaseByName("Nowhere%T", nullptr);
        FAIL() << "found";
    } catch (const EOCIDBError& E) {
        EXPECT_EQ(E.Message(), "OAE103/DB - DataBase [Nowhere%T] is unknown");
    }
    delete first;
    // The second database is still registered as ORDERS, but it does not move up: once the default
    // is deleted, an empty name finds nothing.
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("", nullptr), nullptr);
}

TEST(OciDatabaseNames, ExpansionOfThreadAndOwner)
{
    TComponent owner(nullptr);
    TComponent component(&owner);
    const std::string thread = std::to_string(GetCurrentThreadId());
    char address[32];
    // %O stands for the address of the component's owner, not of the component itself, written as
    // a decimal number. The expected text is built from &owner for that reason.
    snprintf(address, sizeof address, "%llu",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&owner)));
    struct
    {
        const char* Name;
        int Suffix;
        std::string Expected;
    } cases[] = {
        {"A%T", 0, "A" + thread},
        {"A%tB", 0, "A" + thread + "B"},
        {"A%O", 0, std::string("A") + address},
        {"A%x", 0, "A%x"},
        {"A%", 0, "A%"},
        {"A", 1, "A_" + thread},
        {"A", 2, std::string("A_") + address},
        {"A%x", 1, "A%x"},
    };
    for (const auto& c : cases) {
        // Modes 1 and 2 append the thread or the owner to a name without a percent sign: "A"
        // becomes "A_" and the thread id. "A%x" stays as it is even in mode 1, since a name that
        // holds a percent sign gets no suffix, known letter or not.
        SetOCIDatabaseNameSuffixMode(c.Suffix);
        EXPECT_EQ(TOCICustomDatabase::ExpandDatabaseName(c.Name, &component), c.Expected)
            << c.Name << " mode " << c.Suffix;
    }
    // The mode is shared by the whole program, so it has to go back to 0 or the names in later
    // tests would get a suffix.
    SetOCIDatabaseNameSuffixMode(0);
    EXPECT_EQ(TOCICustomDatabase::ExpandDatabaseName("A%O", nullptr), "A");
}

TEST_F(OciDatabase, PerThreadDatabasesRegisterFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                // Every round registers and unregisters one database, 800 in all over four
                // threads. %T gives each thread a name of its own, so no two collide, and the
                // destructor at the end of the round frees the name for the next one. An entry
                // left behind would raise the duplicate error or show up in the final count.
                TOCIDatabase database(nullptr);
                database.SetDatabaseName("Worker%T");
                if (TOCICustomDatabase::FindDatabase("Worker%T", nullptr) != &database)
                    ADD_FAILURE() << "not found by its own thread";
            }
        });
    for (auto& t : threads)
        t.join();
    TStringList names;
    TOCICustomDatabase::GetDatabaseNames(&names);
    EXPECT_EQ(names.Count(), 0) << names.CommaText();
}

} // namespace
