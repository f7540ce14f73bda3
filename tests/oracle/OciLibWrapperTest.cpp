// The handle layer against the stand-in client: status mapping, error texts, environment,
// server, session and transaction handles, and the global transaction id.
#include "OciLibSessionFixture.h"

#include <memory>
#include <ostream>
#include <vector>

namespace {

// The session fixture's handles and live-handle check, with handlers that record what the
// environment reports.
class OciWrapper : public OciLibSession
{
protected:
    // The handlers capture this, so the fixture must outlive Env. They record the text of each
    // warning and error the environment reports. A second call builds the new environment before
    // the old one is released, and if the constructor throws, Env keeps what it held.
    void MakeEnvironment(TOCIDatabaseModes Modes = 0)
    {
        Env = std::make_unique<TOCIEnvironment>(
            Modes,
            [this](TObject*, std::unique_ptr<Exception>& E) { Warnings.push_back(E->Message()); },
            nullptr,
            [this](TObject*, std::unique_ptr<Exception>& E) {
                // The text is copied before E may be reset, since afterwards there is no exception
                // left to read. Suppressed errors are therefore recorded too.
                Errors.push_back(E->Message());
                if (Suppress)
                    E.reset();
            },
            nullptr, nullptr);
    }
    // Builds the chain in order of dependence: the service from the environment, the server and
    // session from the service, and the attach before the login. Each object is stored before its
    // call is made, so when BeginSession throws, a test can still examine Session and Server.
    void Connect(const std::string& User = "SCOTT", const std::string& Password = "TIGER")
    {
        MakeEnvironment();
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession(User, Password, amDefault);
    }
    // Counts whole lines of the log that equal Line. The newline put in front lets the first line
    // match as well. After a match the search moves one character on, so the newline that ends one
    // line can also begin the next: in "\nA\nA\n" the matches are at 0 and 2, giving 2.
    int Count(const std::string& Line)
    {
        std::string log = "\n" + Standin("log");
        int n = 0;
        for (size_t at = 0; (at = log.find("\n" + Line + "\n", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

    // Message texts in the order reported; a test that makes several calls clears Errors between
    // them if it counts per call.
    std::vector<std::string> Errors, Warnings;
    // When true, the error handler clears the exception it is given, which tells the library not
    // to raise it.
    bool Suppress = false;
};

// Hands statuses straight to CheckStatus, with no client call behind them. OCI_ERROR becomes a
// native error, the other named failures become system errors whose message is the status name,
// and the unknown values 2 and -3 pass as success.
TEST_F(OciWrapper, StatusMapping)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    struct
    {
        sword Status;
        const char* Raised; // class of the exception raised, "" for none
        const char* Message;
    } cases[] = {
        {OCI_SUCCESS, "", ""},
        {OCI_SUCCESS_WITH_INFO, "", ""},
        {OCI_ERROR, "EOCINativeError", ""}, // no records: the trace names the call
        {OCI_NEED_DATA, "EOCISystemError", "OCI_NEED_DATA"},
        {OCI_NO_DATA, "EOCISystemError", "OCI_NO_DATA"},
        {OCI_INVALID_HANDLE, "EOCISystemError", "OCI_INVALID_HANDLE"},
        {OCI_STILL_EXECUTING, "EOCISystemError", "OCI_STILL_EXECUTING"},
        {OCI_CONTINUE, "EOCISystemError", "OCI_CONTINUE"},
        {2, "", ""},
        {-3, "", ""},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the size checked below is 0 or 1 for this status alone.
        Errors.clear();
        std::string raised, message;
        try {
            Env->Error()->CheckStatus(nullptr, "X", c.Status);
        } catch (const EOCISystemError& e) {
            raised = e.ClassName();
            message = e.Message();
            // A system error keeps the raw status as its code. This clause has to come before the
            // one for Exception, which would otherwise take the error and leave the code
            // unchecked.
            EXPECT_EQ(e.ErrorCode(), c.Status);
        } catch (const Exception& e) {
            raised = e.ClassName();
            message = e.Message();
        }
        EXPECT_EQ(raised, c.Raised) << c.Status;
        EXPECT_EQ(message, c.Message) << c.Status;
        // A raised error has passed through the handler exactly once. OCI_SUCCESS_WITH_INFO must
        // not count here, because it is no error.
        EXPECT_EQ(Errors.size(), raised.empty() ? 0u : 1u) << c.Status;
    }
}

TEST_F(OciWrapper, NativeErrorCarriesEveryRecordAndTheFirstText)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    // The command names the call, the status it returns and the codes left on the error handle;
    // three codes give three records, numbered from 1.
    Standin("fault OCIServerAttach -1 12541,1013,3114");
    try {
        Server->Attach("ORCL");
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        ASSERT_EQ(e.ErrorCount(), 3);
        EXPECT_EQ(e.Errors(0).Level(), 1);
        EXPECT_EQ(e.Errors(0).ErrorCode(), 12541);
        EXPECT_EQ(e.Errors(2).Level(), 3);
        EXPECT_EQ(e.Errors(2).Message(), "ORA-03114: not connected to ORACLE\n");
        // The message is the trace, empty here, then a line break and the text of the first
        // record. The later records can be reached only through Errors(i).
        EXPECT_EQ(e.Message(), "\r\nORA-12541: TNS:no listener\n");
    }
    // The failed attach must leave the server unattached, or Detach would later make a call for a
    // connection that does not exist. Three records still mean a single report to the handler.
    EXPECT_FALSE(Server->Attached());
    ASSERT_EQ(Errors.size(), 1u);
}

// The name is taken from between the parentheses of the first line. A parenthesis after the line
// break does not count, a text without one gives "", and so does a closing parenthesis that stands
// before the first opening one.
TEST_F(OciWrapper, ObjNameIsTheFirstParenthesisOfTheFirstLine)
{
    struct
    {
        const char* Text;
        const char* ObjName;
    } cases[] = {
        {"ORA-00001: unique constraint (SCOTT.PK_EMP) violated\n", "SCOTT.PK_EMP"},
        {"ORA-02291: integrity constraint violated\r\n(SCOTT.FK) on line two", ""},
        {"ORA-01017: invalid username/password; logon denied", ""},
        {"odd ) then (x)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TOCIErrorMessage(c.Text, 1, 1).ObjName(), c.ObjName) << c.Text;
}

TEST_F(OciWrapper, ACallTheClientDoesNotImplementIsReportedWithItsOwnText)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    // The old record makes the test meaningful: if the next failure left the error handle as it
    // was, ORA-12154 would be reported for the wrong call.
    EXPECT_THROW(Server->Attach("NOWHERE"), EOCINativeError); // leaves ORA-12154 behind
    ub4 length = 0;
    try {
        // The OCI call is an argument, so it runs first and Check receives only its status and the
        // name to report.
        Service->Check("OCILobErase",
                       OCILobErase(static_cast<OCISvcCtx*>(Service->Handle()),
                                   static_cast<OCIError*>(Env->Error()->Handle()), nullptr,
                                   &length, 1));
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Message(), "\r\nORA-03001: unimplemented feature\n");
        EXPECT_EQ(e.ErrorCount(), 1);
    }
}

TEST_F(OciWrapper, AHandlerThatClearsTheErrorSuppressesIt)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    Suppress = true;
    // Attach returns normally although the client failed, since the handler emptied the exception.
    // The error is still recorded once, with its full text.
    EXPECT_NO_THROW(Server->Attach("NOWHERE"));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0],
              "\r\nORA-12154: TNS:could not resolve the connect identifier specified\n");
}

TEST_F(OciWrapper, AWarningLeavesTheCallSuccessfulAndIsReplacedByTheNext)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    // Status 1 is OCI_SUCCESS_WITH_INFO: the attach takes effect and the code becomes a warning.
    Standin("fault OCIServerAttach 1 28002");
    Server->Attach("ORCL");
    EXPECT_TRUE(Server->Attached());
    ASSERT_NE(Env->Error()->Warning(), nullptr);
    // Unlike an error's message, a warning's text starts with the status name before the line
    // break.
    EXPECT_EQ(Env->Error()->Warning()->Message(),
              "OCI_SUCCESS_WITH_INFO\r\nORA-28002: the password will expire within 7 days\n");
    ASSERT_EQ(Warnings.size(), 1u);
    Standin("fault OCIServerDetach 1 24767");
    Server->Detach();
    // The error object holds one warning at a time, so that of the detach has taken the place of
    // ORA-28002. It stays until ClearWarning or the next warning.
    EXPECT_NE(Env->Error()->Warning()->Message().find("ORA-24767"), std::string::npos);
    Env->Error()->ClearWarning();
    EXPECT_EQ(Env->Error()->Warning(), nullptr);
    EXPECT_TRUE(Errors.empty());
}

// Before 8.1 the environment is made by OCIInitialize and OCIEnvInit, from 8.1 on by OCIEnvCreate
// alone. The same four modes give 1 on 8.0.5, where only the threaded flag is passed, and 21 = 1 +
// 4 + 16 on 8.1.7, for threaded, events and shared. The distributed mode adds nothing to either
// number.
TEST_F(OciWrapper, EnvironmentCallsFollowTheClientVersion)
{
    struct
    {
        const char* Version;
        const char* Expected;
        const char* Absent;
    } cases[] = {
        {"8.0.5", "OCIInitialize 1\nOCIEnvInit 0\nOCIHandleAlloc 2\n", "OCIEnvCreate"},
        {"8.1.7", "OCIEnvCreate 21\nOCIHandleAlloc 2\n", "OCIInitialize"},
    };
    for (const auto& c : cases) {
        // The client of the previous round has to be let go before another version can be loaded,
        // and each version gets a home directory of its own.
        ResetOCIClient();
        MakeStandinHome(c.Version, std::string("home ") + c.Version);
        Standin("clearlog");
        MakeEnvironment(dmThreaded | dmEvents | dmShared | dmDistributed);
        std::string log = Standin("log");
        EXPECT_EQ(log, c.Expected) << c.Version;
        // Released inside the loop, so that the handle count is taken for this version and no
        // environment outlives the client it came from.
        Env.reset();
        EXPECT_EQ(LiveHandles(), 0);
    }
}

TEST_F(OciWrapper, AFailedEnvironmentIsReportedAndNothingIsAllocatedFromIt)
{
    MakeStandinHome("9.2");
    Standin("fault OCIEnvCreate -1");
    Standin("clearlog");
    EXPECT_THROW(MakeEnvironment(), EOCINativeError);
    ASSERT_EQ(Errors.size(), 1u);
    // The fault carries no codes and there is no error handle to read from, so the text is empty.
    // The log below shows that no handle allocation follows the failed create.
    EXPECT_EQ(Errors[0], "");
    EXPECT_EQ(Standin("log"), "OCIEnvCreate 0\n");
    // Suppressed by the handler, the failure still leaves no environment behind.
    Standin("fault OCIEnvCreate -1");
    Suppress = true;
    // Clearing the error cannot make construction succeed, because there is still no environment
    // handle. A system error is raised in place of the suppressed native one.
    EXPECT_THROW(MakeEnvironment(), EOCISystemError);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciWrapper, BeforeEightOneBothInitialisationsAreMadeThenBothChecked)
{
    MakeStandinHome("8.0.5");
    Standin("fault OCIInitialize -1");
    Standin("clearlog");
    EXPECT_THROW(MakeEnvironment(), EOCINativeError);
    // OCIEnvInit is called even though OCIInitialize has already failed; the statuses are looked
    // at only afterwards. The first failure is raised, so the handler hears one error.
    EXPECT_EQ(Standin("log"), "OCIInitialize 0\nOCIEnvInit 0\n");
    EXPECT_EQ(Errors.size(), 1u);
    // A handler that lets the first failure pass sees the second.
    Errors.clear();
    // A fault is used up by the call it hits, so it has to be set again for the second attempt.
    Standin("fault OCIInitialize -1");
    Suppress = true;
    EXPECT_THROW(MakeEnvironment(), EOCISystemError);
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(OciWrapper, AFailedFreeOfTheEnvironmentIsCheckedThroughALiveErrorObject)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    ASSERT_EQ(Env->ErrorHandle(), Env->Error()); // looked up, and so kept by the environment
    // Kept because the wrapper is gone when the handle has to be freed by hand below.
    void* env = Env->Handle();
    Standin("clearlog");
    // The last number is how many calls pass before the fault strikes: with 1, the first
    // OCIHandleFree succeeds and the second returns -1.
    Standin("fault OCIHandleFree -1 0 1"); // the error handle goes, the environment stays
    // The failure is reported to the handler but must not leave the destructor, where an exception
    // would end the program. The log shows the error handle, type 2, freed before the environment,
    // type 1.
    EXPECT_NO_THROW(Env.reset());
    EXPECT_EQ(Standin("log"), "OCIHandleFree 2\nOCIHandleFree 1\n");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "");
    // The failed free left the environment allocated, so it is freed directly here; otherwise it
    // would remain as a live handle.
    EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
}

struct ErrorRecordsCase
{
    const char* Name;
    std::vector<std::string> Commands; // after the attach fault with three records
    // Number of records expected in the exception, which may be lower than the number of codes
    // queued.
    int Count;
    // Text of record 1, which is also the text the exception itself shows.
    std::string First;
};

// Found by the test framework through the argument's namespace; without it a failing case would be
// shown as raw bytes.
void PrintTo(const ErrorRecordsCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

// Gives N consecutive codes from 20001 in the form the fault command takes: 3 yields
// "20001,20002,20003".
std::string ManyCodes(int N)
{
    std::string codes;
    for (int i = 1; i <= N; ++i)
        codes += (i > 1 ? "," : "") + std::to_string(20000 + i);
    return codes;
}

// The parameter interface is added on its own because the fixture already has the framework's test
// class as a base; TestWithParam would bring in a second one.
class OciWrapperRecords : public OciWrapper, public testing::WithParamInterface<ErrorRecordsCase>
{
};

// Records are asked for by number, starting at 1, until a call does not succeed. What was read up
// to then is kept and raised, so a failure in the middle of the loop shortens the list but does
// not hide the original error.
TEST_P(OciWrapperRecords, AreReadUntilTheHandleStopsAnswering)
{
    const ErrorRecordsCase& c = GetParam();
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    Standin("fault OCIServerAttach -1 12541,1013,3114");
    // Run after the attach fault so that a case can add to it, or drop it with "reset" and set its
    // own.
    for (const std::string& command : c.Commands)
        Standin(command);
    try {
        Server->Attach("ORCL");
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        ASSERT_EQ(e.ErrorCount(), c.Count);
        // Levels count from 1 while Errors is indexed from 0.
        for (int i = 0; i < c.Count; ++i)
            EXPECT_EQ(e.Errors(i).Level(), i + 1);
        EXPECT_EQ(e.Errors(0).Message(), c.First);
        EXPECT_EQ(e.Message(), "\r\n" + c.First);
    }
}

const std::string kNoListener = "ORA-12541: TNS:no listener\n";

// With "-2 0 1" the first OCIErrorGet passes and the second fails, leaving 1 record; "-1 0 2"
// leaves 2. The unterminated record is cut at 512 characters, its text followed by '#' up to that
// length. The last case queues 70 codes and expects kMaxRecords of them, so it holds only while
// that bound is no higher than 70.
INSTANTIATE_TEST_SUITE_P(
    Loop, OciWrapperRecords,
    testing::Values(
        ErrorRecordsCase{"UntilNoData", {}, 3, kNoListener},
        ErrorRecordsCase{"InvalidHandleMidLoop", {"fault OCIErrorGet -2 0 1"}, 1, kNoListener},
        ErrorRecordsCase{"ErrorMidLoop", {"fault OCIErrorGet -1 0 2"}, 2, kNoListener},
        ErrorRecordsCase{"UnterminatedFullRecord", {"scribble OCIErrorGet"}, 3,
                         kNoListener + std::string(512 - kNoListener.size(), '#')},
        ErrorRecordsCase{"MoreRecordsThanTheBound",
                         {"reset", "fault OCIServerAttach -1 " + ManyCodes(70)},
                         EOCINativeError::kMaxRecords,
                         "ORA-20001: Message 20001 not found;  product=RDBMS; facility=ORA\n"}),
    [](const testing::TestParamInfo<ErrorRecordsCase>& info) { return info.param.Name; });

TEST(OciHandleWithoutEnvironment, FailuresAreRaisedWithoutAnErrorObject)
{
    // A handle that belongs to no environment, and so has no error object from which records could
    // be read.
    struct TLoose : TOCIHandle
    {
    } loose;
    struct
    {
        sword Status;
        const char* Message; // "" when nothing is raised
    } cases[] = {
        {OCI_ERROR, "OCIStmtFetch: OCI_ERROR"},
        {OCI_INVALID_HANDLE, "OCI_INVALID_HANDLE"},
        {OCI_NO_DATA, "OCI_NO_DATA"},
        {OCI_SUCCESS_WITH_INFO, ""},
        {2, ""},
    };
    // With no records to read, OCI_ERROR is raised as a system error that names the call, since
    // the status alone would say little. The other failures give just the status name, and
    // information or an unknown status raises nothing.
    for (const auto& c : cases) {
        std::string raised;
        try {
            loose.Check("OCIStmtFetch", c.Status);
        } catch (const EOCISystemError& e) {
            raised = e.Message();
            EXPECT_EQ(e.ErrorCode(), c.Status);
        }
        EXPECT_EQ(raised, c.Message) << c.Status;
    }
}

TEST_F(OciWrapper, AttachLoginVersionAndLogoff)
{
    std::string db = MakeStandinHome("9.2");
    Standin("property \"" + db + "\" SERVER_VERSION \"Oracle9i Release 9.2.0.1.0 - Production\"");
    Connect();
    EXPECT_TRUE(Server->Attached());
    EXPECT_TRUE(Session->Started());
    EXPECT_EQ(Server->ServerVersion(), "Oracle9i Release 9.2.0.1.0 - Production");
    // Attaching and logging in also put the two handles on the service context, where later calls
    // find them.
    EXPECT_EQ(Service->GetAttrHandle(OCI_ATTR_SESSION), Session->Handle());
    EXPECT_EQ(Service->GetAttrHandle(OCI_ATTR_SERVER), Server->Handle());
    Standin("clearlog");
    // The session goes first, because ending it needs the attached server. Each destructor undoes
    // its call before freeing its handle: session end and type 9, then detach and type 8.
    Session.reset();
    Server.reset();
    EXPECT_EQ(Standin("log"), "OCISessionEnd\nOCIHandleFree 9\nOCIServerDetach\nOCIHandleFree 8\n");
}

TEST_F(OciWrapper, WrongPasswordIsRaisedWithTheServerText)
{
    MakeStandinHome("9.2");
    try {
        Connect("SCOTT", "LION");
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Errors(0).ErrorCode(), 1017);
    }
    // Connect stored the session before the login failed, so it can be asked here and must not
    // claim to be started.
    EXPECT_FALSE(Session->Started());
}

TEST_F(OciWrapper, ServerVersionOfAServerThatCannotTellIsEmpty)
{
    std::string db = MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    // Asking before the attach fails in the client, and the failure comes back as an empty string
    // instead of an exception.
    EXPECT_EQ(Server->ServerVersion(), "");
    Standin("property \"" + db + "\" SERVER_VERSION " + std::string(1500, 'v'));
    Server->Attach("ORCL");
    // The 1500 characters are cut to 1023, which leaves one place for the terminator in a buffer
    // of 1024.
    EXPECT_EQ(Server->ServerVersion(), std::string(1023, 'v'));
    // What a failing call left in the buffer is not the version.
    Standin("scribble OCIServerVersion");
    Standin("fault OCIServerVersion -1 3113");
    EXPECT_EQ(Server->ServerVersion(), "");
    // The fault was used up by the call before, so the version can be read again; the failure was
    // not remembered.
    EXPECT_EQ(Server->ServerVersion(), std::string(1023, 'v'));
}

TEST_F(OciWrapper, DetachAndEndSessionWithoutAttachOrLoginMakeNoCall)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    Session = std::make_unique<TOCISession>(Service.get());
    Standin("clearlog");
    // Detach and EndSession look at their own state first, so calling either without an attach or
    // a login does nothing.
    Server->Detach();
    Session->EndSession();
    EXPECT_EQ(Standin("log"), "");
}

TEST_F(OciWrapper, ExternalLoginSetsNoCredentials)
{
    std::string db = MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    Server->Attach("ORCL");
    Session = std::make_unique<TOCISession>(Service.get());
    Standin("clearlog");
    EXPECT_THROW(Session->BeginSession("", "", amDefault), EOCINativeError);
    // No OCIAttrSet appears, so neither user name nor password was set. The 2 is the external
    // credential type. The error loop reads record 1 and stops when record 2 is not there.
    EXPECT_EQ(Standin("log"), "OCISessionBegin 2 0\nOCIErrorGet 1\nOCIErrorGet 2\n");
    char name[256];
    // The length returned does not include the terminator, so it can be used directly to build the
    // name.
    DWORD len = GetEnvironmentVariableA("USERNAME", name, sizeof name);
    Standin("user \"" + db + "\" \"OPS$" + std::string(name, len) + "\" x external");
    Session->BeginSession("", "", amDefault);
    EXPECT_TRUE(Session->Started());
}

TEST_F(OciWrapper, ChangingThePasswordLogsIn)
{
    MakeStandinHome("9.2");
    MakeEnvironment();
    Service = std::make_unique<TOCIService>(Env.get());
    Server = std::make_unique<TOCIServer>(Service.get());
    Server->Attach("ORCL");
    Session = std::make_unique<TOCISession>(Service.get());
    // ChangePassword is used here before any login, so the session is put on the service context
    // by hand first.
    Session->SetSessionOnService();
    // A wrong old password must change nothing; the next call still succeeds with TIGER as the old
    // one.
    EXPECT_THROW(Session->ChangePassword("SCOTT", "WRONG", "LION"), EOCINativeError);
    Session->ChangePassword("SCOTT", "TIGER", "LION");
    EXPECT_TRUE(Session->Started());
    // Ends the old session before its replacement is made. The new login with LION then proves
    // that the change was kept by the server and not only in the session object.
    Session.reset();
    Session = std::make_unique<TOCISession>(Service.get());
    Session->BeginSession("SCOTT", "LION", amDefault);
    EXPECT_TRUE(Session->Started());
}

TEST_F(OciWrapper, NonBlockingStartsBlockingAndTogglesOnlyOnChange)
{
    MakeStandinHome("8.0.5");
    Connect();
    EXPECT_FALSE(Service->NonBlocking());
    Standin("clearlog");
    // The wrapper compares with the mode it remembers and makes no call when nothing changes. This
    // matters because setting the OCI attribute toggles the mode, whatever value is given: a
    // repeated call would switch it back.
    Service->SetNonBlocking(false);
    EXPECT_EQ(Standin("log"), "");
    Service->SetNonBlocking(true);
    Service->SetNonBlocking(true);
    EXPECT_EQ(Standin("log"), "OCIAttrSet 3 3\n");
    ub1 mode = 0;
    ASSERT_EQ(OCIAttrGet(Server->Handle(), OCI_HTYPE_SERVER, &mode, nullptr,
                         OCI_ATTR_NONBLOCKING_MODE, static_cast<OCIError*>(Env->Error()->Handle())),
              OCI_SUCCESS);
    EXPECT_EQ(mode, 1);
    // Two more toggles, 3 in total with the first, so the mode ends as it was.
    Service->ReapplyNonBlocking();
    EXPECT_EQ(Count("OCIAttrSet 3 3"), 3);
    // 8.0.5 has no OCIReset: nothing is called.
    Standin("clearlog");
    Service->Reset(true);
    EXPECT_EQ(Standin("log"), "");
}

TEST_F(OciWrapper, BreakCancelsAStillExecutingCall)
{
    MakeStandinHome("9.2");
    Connect();
    Service->SetNonBlocking(true);
    auto trans = std::make_unique<TOCITransaction>(Service.get());
    // The next call answers that it is still executing, which CheckStatus raises as a system
    // error. The break then makes the repeated commit fail with ORA-01013.
    Standin("stillexecuting 1");
    EXPECT_THROW(trans->Commit(), EOCISystemError);
    Service->Break(true);
    try {
        trans->Commit();
        FAIL() << "not cancelled";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Errors(0).ErrorCode(), 1013);
    }
    // After a break in non-blocking mode the connection has to be reset before it can carry
    // another call; the last commit shows that it works again.
    Service->Reset(true);
    Service->SetNonBlocking(false);
    trans->Commit();
}

TEST_F(OciWrapper, LocalAndGlobalTransactions)
{
    MakeStandinHome("9.2");
    Connect();
    auto trans = std::make_unique<TOCITransaction>(Service.get());
    EXPECT_EQ(Service->GetAttrHandle(OCI_ATTR_TRANS), trans->Handle());
    trans->StartLocal(tmReadWrite);
    // The refused start leaves the first transaction active, so the commit that follows still has
    // something to end.
    EXPECT_THROW(trans->StartLocal(tmReadOnly), EOCINativeError);
    trans->Commit();
    trans->StartLocal(tmSerializable);
    trans->Rollback();

    TOCIXid xid;
    xid.SetGTRID("global-1");
    xid.SetBQUAL("branch-1");
    xid.SetName("T1");
    // Puts both the id and the name on the transaction handle; StartGlobal takes the id from
    // there.
    xid.ApplyTo(trans.get());
    EXPECT_EQ(trans->GetAttrStr(OCI_ATTR_TRANS_NAME), "T1");
    // The last argument is true to begin a new branch. Repeating it with the same id is refused
    // with ORA-24757, while false, used after Detach, resumes the existing one.
    trans->StartGlobal(tmReadWrite, 60, omTightly, true);
    try {
        trans->StartGlobal(tmReadWrite, 60, omTightly, true);
        FAIL() << "duplicate id accepted";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Errors(0).ErrorCode(), 24757);
    }
    trans->Detach();
    trans->StartGlobal(tmDefault, 60, omTightly, false);
    // A branch that made no change prepares as read-only, which is success.
    EXPECT_NO_THROW(trans->Prepare());
    EXPECT_EQ(Errors.size(), 2u); // the second local start and the duplicate id
    // A discrete transaction has no flag of its own here and starts as read-write.
    EXPECT_EQ(TOCITransaction::ModeFlags(tmDiscrete), OCI_TRANS_READWRITE);
    EXPECT_EQ(TOCITransaction::CoupleFlags(omLoosely), OCI_TRANS_LOOSE);
}

TEST(OciXid, IdsNamesAndNotifications)
{
    TOCIXid xid;
    int changing = 0, changed = 0;
    xid.SetOnChanging([&](TObject*) { ++changing; });
    xid.SetOnChange([&](TObject*) { ++changed; });
    EXPECT_TRUE(xid.IsNull());
    // Clearing an id that is already null changes nothing, so neither handler may be called.
    xid.Clear();
    EXPECT_EQ(changing + changed, 0);
    xid.SetGTRID("g");
    // An id counts as null until both parts are set.
    EXPECT_TRUE(xid.IsNull());
    xid.SetBQUAL("b");
    EXPECT_FALSE(xid.IsNull());
    EXPECT_EQ(xid.Record().formatID, 123456);
    EXPECT_EQ(xid.Record().gtrid_length, 1);
    // The two parts lie directly one after the other without separator or terminator; the lengths
    // tell where the second begins.
    EXPECT_EQ(std::string(xid.Record().data, 2), "gb");
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);

    EXPECT_THROW(xid.SetGTRID(std::string(65, 'x')), EOCIDBError);
    EXPECT_EQ(OCILastLibraryError(), "OAE18/TX - Maximum length (64) of GTRID exceeded - 65");
    // The length is checked before anything is stored, so the refused value leaves the old one in
    // place.
    EXPECT_EQ(xid.GTRID(), "g");
    xid.SetGTRID(std::string(64, 'x'));
    // Both parts at their limit of 64 fill 128 characters, which shows that the second is read by
    // its length and not up to a terminator.
    xid.SetBQUAL(std::string(64, 'y'));
    EXPECT_EQ(xid.BQUAL(), std::string(64, 'y'));
    EXPECT_THROW(xid.SetBQUAL(std::string(65, 'y')), EOCIDBError);
    EXPECT_THROW(xid.SetName(std::string(65, 'n')), EOCIDBError);
    EXPECT_EQ(OCILastLibraryError(), "OAE20/TX - Maximum length (64) of transaction name exceeded - 65");

    TOCIXid copy;
    xid.SetName("N");
    // Copies both parts and the name, which is kept beside the id and not in its data.
    copy.Assign(&xid);
    EXPECT_EQ(copy.GTRID(), xid.GTRID());
    EXPECT_EQ(copy.BQUAL(), xid.BQUAL());
    EXPECT_EQ(copy.Name(), "N");
    xid.Clear();
    EXPECT_TRUE(xid.IsNull());
    EXPECT_EQ(xid.GTRID(), "");
}

TEST(OciNames, HandleDataTypeAndKindNames)
{
    EXPECT_STREQ(OCIHandleTypeName(1), "OCI_HTYPE_ENV");
    EXPECT_STREQ(OCIHandleTypeName(17), "OCI_HTYPE_PROC");
    EXPECT_STREQ(OCIHandleTypeName(50), "OCI_DTYPE_LOB");
    EXPECT_STREQ(OCIHandleTypeName(64), "OCI_DTYPE_AQNFY_DESCRIPTOR");
    // Numbers in the gap between the handle and descriptor types give an empty name, not a null
    // pointer.
    EXPECT_STREQ(OCIHandleTypeName(18), "");
    // The name need not match the enumerator: otNestedDataSet is shown as otDataSet.
    EXPECT_STREQ(OCIVarDataTypeName(otNestedDataSet), "otDataSet");
    EXPECT_STREQ(OCIVarDataTypeName(otROWID), "otROWID");
    EXPECT_STREQ(OCIVarTypeName(odDefine), "odDefine");
}

} // namespace
