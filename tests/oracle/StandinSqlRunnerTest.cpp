// standin-sql.exe on fixture scripts, against a stand-in home made by the fixture: what it
// prints, where, and with which exit code, and what stays done after a failing statement.
#include "OciTestHome.h"

#include "TestFiles.h"
#include "framework/Handles.h"

#include <ostream>
#include <string>

namespace {

// One script with the exact output expected from it. In the cases below Exit is 0 for success, 1
// for a statement that fails or is left open, and 2 when the login, a CONNECT or the command line
// is refused.
struct TRunnerCase
{
    // Free text, blanks and all: it is shown by PrintTo and is not used to form the test's name.
    const char* Name;
    const char* Login; // the command line's login
    const char* Script; // run as "case.sql" in the test's folder
    int Exit;
    const char* Out;
    const char* Err;
    // A second script run afterwards as SCOTT, and its rows: what the first one left.
    const char* Check = nullptr;
    // Must be set wherever Check is, since it is compared as a string and a null pointer is not
    // one.
    const char* CheckOut = nullptr;
};
// gtest finds this by argument lookup and shows the case's name in place of the struct's raw
// bytes.
void PrintTo(const TRunnerCase& C, std::ostream* Os) { *Os << C.Name; }

struct TRun
{
    // Remains 0 when the program could not be started. Run has then already recorded a failure, so
    // the 0 does not hide it.
    DWORD Exit = 0;
    std::string Out, Err;
};

// Runs the program as a separate process and catches its output and its errors in separate files,
// so a test can tell which stream a text went to. RunScript writes a script into Root and hands
// its name to Run, which waits for the end and returns both texts with the exit code.
class StandinSqlRun : public OciHomeTest
{
protected:
    void SetUp() override
    {
        // The base comes first because MakeStandinHome needs Root and the saved PATH. The PATH it
        // sets is inherited by the programs started later, which is how they find the client.
        OciHomeTest::SetUp();
        MakeStandinHome("23.5");
    }

    // Runs the program in the test's folder with the stand-in home on its DLL search path.
    TRun Run(const std::string& Arguments)
    {
        TRun r;
        // The number gives a test's runs files of their own: out1.txt and err1.txt, then out2.txt
        // and err2.txt.
        std::string serial = std::to_string(++FRuns);
        std::string out = Root + "out" + serial + ".txt", err = Root + "err" + serial + ".txt";
        // The TRUE makes the handles inheritable; without it the child could not use them as its
        // standard streams.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        TFileHandle outFile(CreateFileA(out.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr));
        TFileHandle errFile(CreateFileA(err.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr));
        // Reading from NUL ends at once, so a program that asks for input does not wait for a
        // user.
        TFileHandle input(CreateFileA("NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr));
        if (!outFile || !errFile) {
            ADD_FAILURE() << "cannot create the output files in " << Root;
            return r;
        }
        std::string exe = FullPathOf(TestExeDir() + "..\\ocistub\\tools\\standin-sql.exe");
        // The program's path is quoted because it may hold blanks. Arguments are passed as they
        // stand, so a caller quotes any name with a blank itself.
        std::string command = "\"" + exe + "\" " + Arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = outFile.Get();
        startup.hStdError = errFile.Get();
        PROCESS_INFORMATION process{};
        // The null environment passes on this process's PATH as SetPath left it. Root as the
        // current folder lets scripts be given by bare name, which is also how messages cite them,
        // as in "case.sql:5:".
        if (!CreateProcessRetrying(nullptr, command.data(), TRUE, DETACHED_PROCESS, nullptr, Root.c_str(),
                                   &startup, &process)) {
            ADD_FAILURE() << "cannot start " << command;
            return r;
        }
        TKernelHandle processHandle(process.hProcess), thread(process.hThread);
        // Two minutes are allowed. A program that hangs is ended with exit code 99 and fails the
        // test, but what it wrote so far is still read and returned.
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
            ADD_FAILURE() << command << " did not end";
        }
        GetExitCodeProcess(process.hProcess, &r.Exit);
        // This side's handles are closed before the files are read back.
        outFile.Reset();
        errFile.Reset();
        r.Out = ReadShared(out);
        r.Err = ReadShared(err);
        return r;
    }

    // Sharing for writing lets the file be opened even while some process still holds a write
    // handle to it. A file that cannot be read gives a marker text, so that it is not taken for
    // empty output.
    static std::string ReadShared(const std::string& FileName)
    {
        TFileHandle file(CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        std::string bytes(file ? GetFileSize(file.Get(), nullptr) : 0, '\0');
        DWORD got = 0;
        if (!file || (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)))
            return "<unreadable>";
        // Cuts the text to what was read. For an empty file no read takes place, and got is still
        // 0.
        bytes.resize(got);
        return bytes;
    }

private:
    // gtest makes a new fixture object for each test, so the count starts again at 0.
    int FRuns = 0;

protected:

    // Replaces a script of the same name from an earlier run. Name goes onto the command line
    // unquoted and so must not hold blanks.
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
    // The check runs in a new process with its own session, so it sees what was committed and
    // nothing else. In the case where CONNECT commits, row 1 is kept by the CONNECT, row 2 is
    // rolled back by the error and row 3 is never reached, so the check prints "1".
    if (c.Check) {
        TRun check = RunScript("SCOTT/TIGER@ORCL", "check.sql", c.Check);
        EXPECT_EQ(check.Exit, 0u) << check.Err;
        EXPECT_EQ(check.Out, c.CheckOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, StandinSqlRunner, ::testing::Values(
    TRunnerCase{"rows of a query: numbers as text, NULL as nothing, a date in the session format",
                "scott/tiger@ORCL",
                "PROMPT 表示 rows\n"
                "SELECT 7/2, 0.5, -0.5, 1.10, NULL, '表示', TO_DATE('2001-03-01', 'YYYY-MM-DD')\n"
                "FROM DUAL;\n"
                "select 'a;b' /* ; */, 'ソ' -- ;\n"
                "from dual\n"
                "/\n",
                0,
                "表示 rows\n"
                "3.5\t.5\t-.5\t1.1\t\t表示\t01-03-01\n"
                "a;b\tソ\n",
                ""},
    TRunnerCase{"LONG values whole, a literal holding 表示, ';' and '/' inside literals and comments",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE T (N NUMBER(5,2), S VARCHAR2(20), L LONG);\n"
                "INSERT INTO T VALUES (1.5, '表示;', 'a\n/\nb;');\n"
                "INSERT INTO T (N) VALUES (-2) -- ;\n"
                "/\n"
                "SELECT N, S, L FROM T ORDER BY N;\n",
                0,
                "-2\t\t\n"
                "1.5\t表示;\ta\n/\nb;\n",
                ""},
    TRunnerCase{"CLOB whole, BLOB, RAW and LONG RAW in hexadecimal",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE LOBS (C CLOB, B BLOB, R RAW(4), LR LONG RAW);\n"
                "INSERT INTO LOBS VALUES ('clob 表示', '0A0B', 'FF00', 'ABCD');\n"
                "INSERT INTO LOBS VALUES (NULL, NULL, NULL, NULL);\n"
                "SELECT C, B, R, LR FROM LOBS ORDER BY R;\n",
                0,
                "clob 表示\t0A0B\tFF00\tABCD\n"
                "\t\t\t\n",
                ""},
    TRunnerCase{"success commits",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE T (N NUMBER);\nINSERT INTO T VALUES (1);\n",
                0,
                "",
                "",
                "SELECT N FROM T;\n",
                "1\n"},
    TRunnerCase{"a failing statement rolls back what is not committed; CONNECT commits",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE T (N NUMBER);\n"
                "INSERT INTO T VALUES (1);\n"
                "CONNECT SCOTT/TIGER\n"
                "INSERT INTO T VALUES (2);\n"
                "INSERT INTO T VALUES ('x');\n"
                "INSERT INTO T VALUES (3);\n",
                1,
                "",
                "case.sql:5: ORA-01722: invalid number\n",
                "SELECT N FROM T;\n",
                "1\n"},
    TRunnerCase{"the first error stops the script with the line of its place",
                "SCOTT/TIGER@ORCL",
                "REM the second statement fails\n"
                "PROMPT before\n"
                "\n"
                "SELECT 2\n"
                "FROM NOWHERE;\n"
                "PROMPT after\n",
                1,
                "before\n",
                "case.sql:5: ORA-00942: table or view does not exist\n"},
    TRunnerCase{"a DDL error's line is its place's too",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE T (N NUMBER(1));\nCREATE TABLE\n  T (N NUMBER);\n",
                1,
                "",
                "case.sql:3: ORA-00955: name is already used by an existing object\n"},
    TRunnerCase{"a statement left open at the end is an error",
                "SCOTT/TIGER@ORCL",
                "PROMPT one\nSELECT 2 FROM DUAL\n",
                1,
                "one\n",
                "case.sql:2: the statement has no ending \";\" or \"/\" line\n"},
    TRunnerCase{"a quoted string left open is named where it opens",
                "SCOTT/TIGER@ORCL",
                "PROMPT one\nINSERT INTO T\nVALUES ('abc);\nPROMPT two\n",
                1,
                "one\n",
                "case.sql:3: the quoted string opened here is not closed\n"},
    TRunnerCase{"CREATE TABLE AS SELECT is not done",
                "SCOTT/TIGER@ORCL",
                "CREATE TABLE T2\nAS SELECT 1 A FROM DUAL;\n",
                1,
                "",
                "case.sql:2: ORA-03001: unimplemented feature\n"},
    TRunnerCase{"CONNECT switches the login, EXIT ends the script",
                "SCOTT/TIGER@ORCL",
                "CONNECT scott/tiger\nPROMPT connected\nEXIT\nSELECT FROM;\n",
                0,
                "connected\n",
                ""},
    TRunnerCase{"CONNECT with a quoted password, as in SQL*Plus",
                "SYSTEM/MANAGER@ORCL",
                "CREATE USER ODD1 IDENTIFIED BY \"p@ss\";\n"
                "GRANT CONNECT TO ODD1;\n"
                "CONNECT ODD1/\"p@ss\"@ORCL\n"
                "SELECT USER FROM DUAL;\n",
                0,
                "ODD1\n",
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
    // Too few and too many arguments end alike, with the usage text on the error stream.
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

// A script named like a device ("nul.sql" names the device NUL in any folder) is read as the
// file it is, by a bare name, a relative path or a full one.
TEST_F(StandinSqlRun, ScriptsNamedLikeDevicesAreReadAsFiles)
{
    // Made beforehand through an ordinary path, so the folder is already there when WriteFile gets
    // the prefixed one.
    ASSERT_TRUE(ForceDirectories(Root + "sub"));
    const std::string names[] = {"nul.sql", "con.sql", "aux.sql", "com1.sql", "sub\\lpt1.sql", Root + "prn.sql"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A colon marks a full path, as in the last name, which already begins with Root. The
        // others are completed here because the prefix below does not work with relative paths.
        const std::string path = name.find(':') == std::string::npos ? Root + name : name;
        WriteFile("\\\\?\\" + path, "PROMPT read\n");
        // Quoted because Root holds a blank. The program gets the name without the prefix, which
        // is the point of the test.
        TRun run = Run("SCOTT/TIGER@ORCL \"" + name + "\"");
        EXPECT_EQ(run.Exit, 0u) << run.Err;
        EXPECT_EQ(run.Out, "read\n");
    }
}

TEST_F(StandinSqlRun, CreateMakesTheAliasDatabaseOnce)
{
    TRun created = Run("--create NODB");
    EXPECT_EQ(created.Exit, 0u) << created.Err;
    // The names file gives just missing.db for NODB, and that is resolved against the names file's
    // own folder, not the home or the current folder.
    EXPECT_TRUE(FileExists(Root + "standin\\Network\\Admin\\missing.db"));
    TRun system = RunScript("SYSTEM/MANAGER@NODB", "system.sql", "SELECT USERNAME FROM USER_USERS;\n");
    EXPECT_EQ(system.Exit, 0u) << system.Err;
    EXPECT_EQ(system.Out, "SYSTEM\n");
    // A new database knows SYSTEM but not SCOTT, so this login is refused.
    EXPECT_EQ(RunScript("SCOTT/TIGER@NODB", "scott.sql", "PROMPT in\n").Exit, 2u);
    // Creating it a second time counts as success, with a notice on the error stream; an alias
    // that cannot be resolved does not.
    TRun again = Run("--create NODB");
    EXPECT_EQ(again.Exit, 0u);
    EXPECT_EQ(again.Err, "standin-sql: NODB: the database exists already\n");
    TRun unknown = Run("--create NOWHERE");
    EXPECT_EQ(unknown.Exit, 2u);
    EXPECT_EQ(unknown.Err, "NOWHERE: ORA-12154: TNS:could not resolve the connect identifier specified\n");
}

// A demo script and the table names SCOTT must see after it, one to a line in the order the query
// returns them.
struct TDemoCase
{
    const char* Name;
    const char* Script;
    const char* Tables; // in Shift-JIS byte order: 給与 before 社員, 顧客 before 部署
};
void PrintTo(const TDemoCase& C, std::ostream* Os) { *Os << C.Name; }

class DemoScript : public StandinSqlRun, public ::testing::WithParamInterface<TDemoCase> {};

// A demo schema builds on a new database as SYSTEM/MANAGER, and SCOTT/TIGER then finds it.
TEST_P(DemoScript, BuildsItsSchema)
{
    const TDemoCase& c = GetParam();
    // NODB is used because its database does not exist yet, whereas MakeStandinHome has already
    // put SCOTT into ORCL. Root is made anew for each test, so the second demo does not meet the
    // first one's database.
    TRun created = Run("--create NODB");
    ASSERT_EQ(created.Exit, 0u) << created.Err;
    // The script stays in the demo folder beside the test program, so it is given by its full
    // path, in quotes in case that holds blanks.
    TRun built = Run("SYSTEM/MANAGER@NODB \"" + TestExeDir() + "demo\\" + c.Script + "\"");
    EXPECT_EQ(built.Exit, 0u);
    EXPECT_EQ(built.Err, "");
    TRun tables = RunScript("SCOTT/TIGER@NODB", "tables.sql",
                            "SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME;\n"
                            "SELECT OBJECT_TYPE, COUNT(*) FROM USER_OBJECTS GROUP BY OBJECT_TYPE ORDER BY 1;\n");
    EXPECT_EQ(tables.Err, "");
    // The object counts are shared by both demos, so a change to one schema's objects has to be
    // matched in the other or the counts moved into TDemoCase. TABLE 7 agrees with the seven names
    // in Tables.
    EXPECT_EQ(tables.Out, std::string(c.Tables) +
                              "FUNCTION\t1\nINDEX\t9\nPACKAGE\t1\nPACKAGE BODY\t1\nPROCEDURE\t1\n"
                              "SEQUENCE\t1\nTABLE\t7\nTRIGGER\t2\nVIEW\t2\n");
}

// The two lists differ in one table, ソース against ポイント履歴, which takes the same place in the order.
INSTANTIATE_TEST_SUITE_P(Demo, DemoScript, ::testing::Values(
    TDemoCase{"ORCL", "orcl.sql", "DEPT\nEMP\nソース\n給与\n顧客\n社員\n部署\n"},
    TDemoCase{"DEMO.WORLD", "demo-world.sql", "DEPT\nEMP\nポイント履歴\n給与\n顧客\n社員\n部署\n"}));

} // namespace
