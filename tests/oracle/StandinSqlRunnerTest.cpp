// standin-sql.exe on fixture scripts, against a stand-in home made by the fixture: what it
// prints, where, and with which exit code, and what stays done after a failing statement.
#include "OciTestHome.h"

#include "TestFiles.h"
#include "framework/Handles.h"

#include <ostream>
#include <string>

namespace {

struct TRunnerCase
{
    const char* Name;
    const char* Login; // the command line's login
    const char* Script; // run as "case.sql" in the test's folder
    int Exit;
    const char* Out;
    const char* Err;
    // A second script run afterwards as SCOTT, and its rows: what the first one left.
    const char* Check = nullptr;
    const char* CheckOut = nullptr;
};
void PrintTo(const TRunnerCase& C, std::ostream* Os) { *Os << C.Name; }

struct TRun
{
    DWORD Exit = 0;
    std::string Out, Err;
};

class StandinSqlRun : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        MakeStandinHome("23.5");
    }

    // Runs the program in the test's folder with the stand-in home on its DLL search path.
    TRun Run(const std::string& Arguments)
    {
        TRun r;
        std::string serial = std::to_string(++FRuns);
        std::string out = Root + "out" + serial + ".txt", err = Root + "err" + serial + ".txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        TFileHandle outFile(CreateFileA(out.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr));
        TFileHandle errFile(CreateFileA(err.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr));
        TFileHandle input(CreateFileA("NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr));
        if (!outFile || !errFile) {
            ADD_FAILURE() << "cannot create the output files in " << Root;
            return r;
        }
        std::string exe = FullPathOf(TestExeDir() + "..\\ocistub\\tools\\standin-sql.exe");
        std::string command = "\"" + exe + "\" " + Arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = outFile.Get();
        startup.hStdError = errFile.Get();
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                            Root.c_str(), &startup, &process)) {
            ADD_FAILURE() << "cannot start " << command;
            return r;
        }
        TKernelHandle processHandle(process.hProcess), thread(process.hThread);
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
            ADD_FAILURE() << command << " did not end";
        }
        GetExitCodeProcess(process.hProcess, &r.Exit);
        outFile.Reset();
        errFile.Reset();
        r.Out = ReadShared(out);
        r.Err = ReadShared(err);
        return r;
    }

    static std::string ReadShared(const std::string& FileName)
    {
        TFileHandle file(CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        std::string bytes(file ? GetFileSize(file.Get(), nullptr) : 0, '\0');
        DWORD got = 0;
        if (!file || (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)))
            return "<unreadable>";
        bytes.resize(got);
        return bytes;
    }

private:
    int FRuns = 0;

protected:

    TRun RunScript(const std::string& Login, const std::string& Name, const std::string& Text)
    {
        WriteFile(Root + Name, Text);
        return Run(Login + " " + Name);
    }
};

class StandinSqlRunner : public StandinSqlRun, public ::testing::WithParamInterface<TRunnerCase> {};

TEST_P(StandinSqlRunner, RunsTheScript)
{
    const TRunnerCase& c = GetParam();
    TRun run = RunScript(c.Login, "case.sql", c.Script);
    EXPECT_EQ(run.Exit, static_cast<DWORD>(c.Exit));
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
    if (c.Check) {
        TRun check = RunScript("SCOTT/TIGER@ORCL", "check.sql", c.Check);
        EXPECT_EQ(check.Exit, 0u) << check.Err;
        EXPECT_EQ(check.Out, c.CheckOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, StandinSqlRunner, ::testing::Values(
    TRunnerCase{"the first error stops the script with its line",
                "SCOTT/TIGER@ORCL",
                "REM the second statement fails\n"
                "PROMPT before\n"
                "\n"
                "SELECT 2\n"
                "FROM NOWHERE;\n"
                "PROMPT after\n",
                1,
                "before\n",
                "case.sql:4: ORA-00942: table or view does not exist\n"},
    TRunnerCase{"a statement left open at the end is an error",
                "SCOTT/TIGER@ORCL",
                "PROMPT one\nSELECT 2 FROM DUAL\n",
                1,
                "one\n",
                "case.sql:2: the statement has no ending \";\" or \"/\" line\n"},
    TRunnerCase{"CONNECT switches the login, EXIT ends the script",
                "SCOTT/TIGER@ORCL",
                "CONNECT scott/tiger\nPROMPT connected\nEXIT\nSELECT FROM;\n",
                0,
                "connected\n",
                ""},
    TRunnerCase{"a failed CONNECT",
                "SCOTT/TIGER@ORCL",
                "PROMPT one\nCONNECT scott/lion\nPROMPT two\n",
                2,
                "one\n",
                "case.sql:2: ORA-01017: invalid username/password; logon denied\n"},
    TRunnerCase{"a failed login", "scott/lion@ORCL", "SELECT 1 FROM DUAL;\n", 2, "",
                "ORA-01017: invalid username/password; logon denied\n"},
    TRunnerCase{"an unknown alias", "scott/tiger@NOWHERE", "SELECT 1 FROM DUAL;\n", 2, "",
                "ORA-12154: TNS:could not resolve the connect identifier specified\n"},
    TRunnerCase{"a login without an alias", "scott/tiger", "SELECT 1 FROM DUAL;\n", 2, "",
                "usage: standin-sql USER/PASSWORD@ALIAS FILE | standin-sql --create ALIAS\n"}));

TEST_F(StandinSqlRun, BadUsageAndUnreadableFilesExitWithTwo)
{
    const std::string usage = "usage: standin-sql USER/PASSWORD@ALIAS FILE | standin-sql --create ALIAS\n";
    TRun none = Run("");
    EXPECT_EQ(none.Exit, 2u);
    EXPECT_EQ(none.Err, usage);
    TRun three = Run("scott/tiger@ORCL a.sql b.sql");
    EXPECT_EQ(three.Exit, 2u);
    EXPECT_EQ(three.Err, usage);
    TRun missing = Run("scott/tiger@ORCL missing.sql");
    EXPECT_EQ(missing.Exit, 2u);
    EXPECT_EQ(missing.Err, "missing.sql: cannot read the file\n");
    EXPECT_EQ(missing.Out, "");
}

TEST_F(StandinSqlRun, CreateMakesTheAliasDatabaseOnce)
{
    TRun created = Run("--create NODB");
    EXPECT_EQ(created.Exit, 0u) << created.Err;
    EXPECT_TRUE(FileExists(Root + "standin\\Network\\Admin\\missing.db"));
    TRun again = Run("--create NODB");
    EXPECT_EQ(again.Exit, 0u);
    EXPECT_EQ(again.Err, "standin-sql: NODB: the database exists already\n");
    TRun unknown = Run("--create NOWHERE");
    EXPECT_EQ(unknown.Exit, 2u);
    EXPECT_EQ(unknown.Err, "NOWHERE: ORA-12154: TNS:could not resolve the connect identifier specified\n");
}

} // namespace
