// KessroC.exe through the process, as the comparison program starts it: the work file it
// leaves, its exit code, the message box it shows (answered with OK), and that no window with
// an area and no taskbar button ever shows. The fixture schemas are those of the dump tests.
#include "DumpProcess.h"
#include "OciTestHome.h"

#include "TestFiles.h"
#include "compare/Kessro.h"

#include <windows.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string Rule(65, '-');

// Lines each ended by CR LF.
std::string Lines(const std::vector<std::string>& Items)
{
    std::string text;
    for (const std::string& s : Items)
        text += s + "\r\n";
    return text;
}

std::string Fixture(const std::string& Name)
{
    return ReadFileBytes(TestExeDir() + "dumpfixtures\\" + Name);
}

class DumpProgramRun : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        Home = MakeHome("home", "9.2");
        Admin = Home + "\\Network\\Admin\\";
        WriteFile(Admin + "TNSNames.ora", "FIXTURE = (DESCRIPTION = (STANDIN_DB = fixture.db))\r\n");
        ASSERT_TRUE(ForceDirectories(Root + "prog"));
        Program = Root + "prog\\KessroC.exe";
        std::string built = FullPathOf(TestExeDir() + "..\\bin\\KessroC.exe");
        ASSERT_TRUE(CopyFileA(built.c_str(), Program.c_str(), FALSE)) << built;
    }

    // The fixture database with the users DUMPTEST (the dump fixture schema) and EMPTY (no
    // objects), each with the user name as password. standin-sql.exe alone sees the client.
    void LoadFixtures()
    {
        SetPath({Home + "\\Bin"});
        RunStandinSql("--create FIXTURE");
        RunStandinSql("SYSTEM/MANAGER@FIXTURE \"" + TestExeDir() + "dumpfixtures\\dump-schema.sql\"");
        RunStandinSql("SYSTEM/MANAGER@FIXTURE \"" + TestExeDir() + "dumpfixtures\\dump-empty.sql\"");
        SetPath({});
    }

    // A new private temporary folder for each run.
    TDumpRunOptions Options(const std::string& Tail)
    {
        TDumpRunOptions o;
        o.Program = Program;
        o.CommandTail = Tail;
        o.ClientBin = Home + "\\Bin";
        o.Temp = Root + "temp" + IntToStr(++FRuns);
        EXPECT_TRUE(ForceDirectories(o.Temp));
        return o;
    }

    // Checks what every run must hold: it ended, in time, and showed nothing but boxes.
    static void ExpectQuietEnd(const TDumpRun& Run)
    {
        EXPECT_TRUE(Run.Started) << Run.StartError;
        EXPECT_TRUE(Run.Ended) << "the process did not end in time";
        for (const std::string& w : Run.Shown)
            ADD_FAILURE() << "a window showed: " << w;
        for (const TMessageBoxSeen& box : Run.Boxes)
            EXPECT_EQ(box.Buttons, 1) << "not an OK box: " << box.Text;
    }

    std::string Home, Admin, Program;

private:
    int FRuns = 0;
};

// ---- The six dumps through the process ---------------------------------------------------

struct TKindCase
{
    const char* Schema; // the fixture user's schema: "schema" (DUMPTEST) or "empty" (EMPTY)
    int Kind;
};
void PrintTo(const TKindCase& C, std::ostream* Os) { *Os << C.Schema << " kind " << C.Kind; }

class DumpProgramKind : public DumpProgramRun, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(DumpProgramKind, WritesTheWorkFileWrittenByHand)
{
    const TKindCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    std::string user = std::string(c.Schema) == "schema" ? "DUMPTEST" : "EMPTY";
    TDumpRun run = RunDumpProgram(Options(user + " " + user + " FIXTURE 2 " + IntToStr(c.Kind)));
    ExpectQuietEnd(run);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.front().Text;
    std::string name = std::string(c.Schema) + "-kind" + IntToStr(c.Kind) + ".txt";
    std::map<std::string, std::string> expected{{"OraWork2.txt", Fixture(name)}};
    EXPECT_EQ(run.TempFiles, expected) << name;
}

std::vector<TKindCase> KindCases()
{
    std::vector<TKindCase> cases;
    for (int kind = 1; kind <= 6; ++kind) {
        cases.push_back({"schema", kind});
        cases.push_back({"empty", kind});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DumpProgramKind, ::testing::ValuesIn(KindCases()),
                         [](const ::testing::TestParamInfo<TKindCase>& I) {
                             return (std::string(I.param.Schema) == "schema" ? "Schema" : "Empty") +
                                    std::string("Kind") + std::to_string(I.param.Kind);
                         });

// ---- Every failure road ------------------------------------------------------------------

struct TFailureCase
{
    const char* Name;
    const char* Tail;      // the command line after the program's name
    const char* Control;   // faults for the stand-in in the child
    bool Client;           // the stand-in on the child's PATH
    const char* Prepare;   // a folder of this name made in the temporary folder first
    const char* BoxText;   // nullptr: no box
    const char* WorkFile;  // the one file left in the temporary folder
    std::string Bytes;     // its bytes ("<folder>" for a folder)
    DWORD ExitCode;        // 1 exactly when a box was shown
};
void PrintTo(const TFailureCase& C, std::ostream* Os) { *Os << C.Name; }


std::vector<TFailureCase> FailureCases()
{
    return {
        // An empty login: no user, no password, no connect identifier and no LOCAL.
        {"NoArguments", "", "", true, "", "\r\nORA-12560: TNS:protocol adapter error\n.", "OraWork1.txt",
         Lines({"Editor1", "", "ORA-12560: TNS:protocol adapter error", ""}), 1},
        {"SideNotANumber", "DUMPTEST DUMPTEST FIXTURE x 1", "", true, "", "'x' is not a valid integer value.",
         "OraWork0.txt", Lines({"Editor1"}), 1},
        {"KindNotANumber", "DUMPTEST DUMPTEST FIXTURE 2 x", "", true, "", "'x' is not a valid integer value.",
         "OraWork2.txt", Lines({"Editor1"}), 1},
        {"ModeNotANumber", "EMPTY EMPTY FIXTURE 1 3 x", "", true, "", nullptr, "OraWork1.txt",
         Lines({Rule, "TABLE", Rule, "", ""}), 0},
        {"NoClient", "DUMPTEST DUMPTEST FIXTURE 1 1", "", false, "",
         "オラクル接続ソフトがインストールされていません。.", "OraWork1.txt", Lines({"Editor1"}), 1},
        {"WrongPassword", "DUMPTEST wrong FIXTURE 1 1", "", true, "", "\r\nORA-01017: invalid username/password; logon denied\n.",
         "OraWork1.txt", Lines({"Editor1", "", "ORA-01017: invalid username/password; logon denied", ""}), 1},
        // A user without CREATE SESSION (made by the empty fixture's script).
        {"NoCreateSession", "NOSESSION NOSESSION FIXTURE 1 1", "", true, "",
         "\r\nORA-01045: user NOSESSION lacks CREATE SESSION privilege; logon denied\n.", "OraWork1.txt",
         Lines({"Editor1", "", "ORA-01045: user NOSESSION lacks CREATE SESSION privilege; logon denied", ""}), 1},
        {"UnknownHost", "DUMPTEST DUMPTEST NOSUCH 1 1", "", true, "",
         "\r\nORA-12154: TNS:could not resolve the connect identifier specified\n.", "OraWork1.txt",
         Lines({"Editor1", "", "ORA-12154: TNS:could not resolve the connect identifier specified", ""}), 1},
        {"ExecuteFails", "DUMPTEST DUMPTEST FIXTURE 1 1", "fault OCIStmtExecute -1 942", true, "",
         "\r\nORA-00942: table or view does not exist\n.", "OraWork1.txt",
         Lines({Rule, "TABLE COLUMNS", Rule, "", "ORA-00942: table or view does not exist", ""}), 1},
        // The long view's text comes in pieces, each asked for by another execute call: the
        // third fails.
        {"LongFetchFails", "DUMPTEST DUMPTEST FIXTURE 1 5", "fault OCIStmtExecute -1 3113 2", true, "",
         "\r\nORA-03113: end-of-file on communication channel\n.", "OraWork1.txt",
         Lines({Rule, "View", Rule, "", "ORA-03113: end-of-file on communication channel", ""}), 1},
        // A folder where the work file should go.
        {"WorkFileUnwritable", "EMPTY EMPTY FIXTURE 1 3", "", true, "OraWork1.txt",
         "Cannot create file \"%TEMP%\\OraWork1.txt\". アクセスが拒否されました。.", "OraWork1.txt", "<folder>", 1},
        // The session cannot be ended after the dump (the server went): the access library
        // lets the session go all the same, and the process ends with its work file whole.
        {"DisconnectFails", "EMPTY EMPTY FIXTURE 1 3", "fault OCISessionEnd -1 3113", true, "", nullptr, "OraWork1.txt",
         Lines({Rule, "TABLE", Rule, "", ""}), 0},
        {"KindSeven", "EMPTY EMPTY FIXTURE 1 7", "", true, "", nullptr, "OraWork1.txt", "", 0},
        {"SideThree", "EMPTY EMPTY FIXTURE 3 3", "", true, "", nullptr, "OraWork3.txt",
         Lines({Rule, "TABLE", Rule, "", ""}), 0},
        // Unquoted, the host's blank shifts "fixture.db))" into the side's place: no number,
        // side 0's file, nothing read from the database.
        {"HostWithBlank", "DUMPTEST DUMPTEST (DESCRIPTION=(STANDIN_DB= fixture.db)) 2 3", "", true, "",
         "'fixture.db))' is not a valid integer value.", "OraWork0.txt", Lines({"Editor1"}), 1},
        {"HostWithBlankQuoted", "EMPTY EMPTY \"(DESCRIPTION=(STANDIN_DB= fixture.db))\" 2 3", "", true, "",
         nullptr, "OraWork2.txt", Lines({Rule, "TABLE", Rule, "", ""}), 0},
    };
}

class DumpProgramRoad : public DumpProgramRun
{
protected:
    // One run of the road C on the loaded fixtures, with all that it must show and leave.
    void ExpectRoad(const TFailureCase& C)
    {
        TDumpRunOptions options = Options(C.Tail);
        if (!C.Client)
            options.ClientBin.clear();
        options.Control = C.Control;
        if (*C.Prepare) {
            ASSERT_TRUE(ForceDirectories(options.Temp + "\\" + C.Prepare));
        }
        TDumpRun run = RunDumpProgram(options);
        ExpectQuietEnd(run);
        EXPECT_EQ(run.ExitCode, C.ExitCode);
        EXPECT_EQ(C.ExitCode, C.BoxText ? 1u : 0u) << "the case contradicts itself";
        if (!C.BoxText) {
            EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.front().Text;
        } else {
            ASSERT_EQ(run.Boxes.size(), 1u);
            EXPECT_EQ(run.Boxes[0].Caption, "KessroC");
            std::string text = C.BoxText;
            size_t temp = text.find("%TEMP%");
            if (temp != std::string::npos)
                text.replace(temp, 6, options.Temp);
            EXPECT_EQ(run.Boxes[0].Text, text);
        }
        std::map<std::string, std::string> expected{{C.WorkFile, C.Bytes}};
        EXPECT_EQ(run.TempFiles, expected);
    }
};

class DumpProgramFailure : public DumpProgramRoad, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(DumpProgramFailure, ShowsTheErrorLeavesItsWorkFileAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    ExpectRoad(GetParam());
}

// Every run starts the control libraries before its form and stops them at its end: a hook, a
// theme listener or an exception handler left on a freed object at exit would show as another
// exit code or a run that does not end. Kind 7 writes no rows and ends soonest, while the sound
// warm-up thread may still sleep or play; a kind that is no number fails at once, its box
// answered.
TEST_F(DumpProgramRoad, EndsAsBeforeRunAfterRun)
{
    auto road = [](const std::string& Name) {
        for (const TFailureCase& c : FailureCases())
            if (Name == c.Name)
                return c;
        throw std::runtime_error("no road " + Name);
    };
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    const TFailureCase kindSeven = road("KindSeven");
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(ExpectRoad(kindSeven));
    }
    ExpectRoad(road("KindNotANumber"));
}

INSTANTIATE_TEST_SUITE_P(Roads, DumpProgramFailure, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<TFailureCase>& I) { return I.param.Name; });

// ---- Arguments arrive whole ---------------------------------------------------------------

struct TRoundTripCase
{
    const char* Name;
    const char* Password; // of the user RT, made for the run
    const char* Host;
};
void PrintTo(const TRoundTripCase& C, std::ostream* Os) { *Os << C.Name; }

class DumpProgramArguments : public DumpProgramRun, public ::testing::WithParamInterface<TRoundTripCase> {};

// Quoted as the comparison program quotes them, the login must arrive whole (else no logon)
// and the side and kind in their places (side 2's file, kind 3's layout).
TEST_P(DumpProgramArguments, ArriveWholeFromTheRunnersQuoting)
{
    const TRoundTripCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadFixtures());
    SetPath({Home + "\\Bin"});
    EnsureOCILoaded();
    Standin("user \"" + Admin + "fixture.db\" RT \"" + c.Password + "\"");
    SetPath({});
    TDumpRunOptions options =
        Options(QuoteCommandLineArg("RT", "The user name") + " " + QuoteCommandLineArg(c.Password, "The password") +
                " " + QuoteCommandLineArg(c.Host, "The host string") + " 2 3");
    TDumpRun run = RunDumpProgram(options);
    ExpectQuietEnd(run);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.front().Text;
    std::map<std::string, std::string> expected{{"OraWork2.txt", Lines({Rule, "TABLE", Rule, "", ""})}};
    EXPECT_EQ(run.TempFiles, expected);
}

INSTANTIATE_TEST_SUITE_P(Quoted, DumpProgramArguments,
                         ::testing::Values(TRoundTripCase{"Blanks", "pass word  two", "FIXTURE"},
                                           // 表 is 0x95 0x5C: its trail byte is a backslash.
                                           TRoundTripCase{"TrailByteBackslash", "表示", "FIXTURE"},
                                           TRoundTripCase{"TrailingBackslash", "pass\\", "FIXTURE"},
                                           TRoundTripCase{"BackslashBeforeBlank", "pa\\ ss表", "FIXTURE"},
                                           TRoundTripCase{"HostWithBlanks", "secret",
                                                          "(DESCRIPTION = (STANDIN_DB = fixture.db))"}),
                         [](const ::testing::TestParamInfo<TRoundTripCase>& I) { return I.param.Name; });

// Both programs carry the editor's and the skin's images from one resource script: compiled
// apart, the two scripts' cursor images would take the same numbers.
TEST(ProgramImages, BothProgramsCarryTheEditorsAndTheSkinsImages)
{
    struct TImage
    {
        const char* Name;
        LPCSTR Type;
    };
    const TImage images[] = {{"RightArrow", RT_GROUP_CURSOR}, {"DragSel", RT_GROUP_CURSOR},
                             {"DragSelCopy", RT_GROUP_CURSOR}, {"CZMOVE", RT_GROUP_CURSOR},
                             {"CZCANCEL", RT_GROUP_CURSOR},  {"RULERDIGITS", RT_BITMAP},
                             {"DD00", RT_BITMAP},           {"SKGLYPHS", RT_BITMAP}};
    for (const char* program : {"Lumvar.exe", "KessroC.exe"}) {
        std::string path = FullPathOf(TestExeDir() + "..\\bin\\" + program);
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << path;
        for (const TImage& image : images)
            EXPECT_NE(FindResourceA(module, image.Name, image.Type), nullptr) << program << " " << image.Name;
        FreeLibrary(module);
    }
}

} // namespace
