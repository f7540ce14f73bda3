// The dump-runner thread against a stand-in dump program that records its command line.
#include "compare/Kessro.h"

#include "support/UniSystem.h"
#include "support/UniSysUtils.h"

#include "framework/Forms.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The dump program's own view of a command line: the parameters ParseWideParam gives, back in
// the ANSI code page.
std::vector<std::string> ParsedArguments(const std::string& CommandLine)
{
    int n = MultiByteToWideChar(CP_ACP, 0, CommandLine.data(), static_cast<int>(CommandLine.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, CommandLine.data(), static_cast<int>(CommandLine.size()), wide.data(), n);
    std::vector<std::string> args;
    const wchar_t* p = wide.c_str();
    for (;;) {
        std::wstring param;
        p = ParseWideParam(p, param);
        if (param.empty())
            return args;
        args.push_back(UniWideToAnsi(param));
    }
}

struct QuoteCase
{
    const char* Name;
    std::string Arg;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.Name;
}

class QuoteArg : public testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteArg, ArrivesWholeThroughTheDumpProgramsParser)
{
    const std::string& arg = GetParam().Arg;
    std::string line = "prog " + QuoteCommandLineArg(arg, "The argument") + " " +
                       QuoteCommandLineArg("next", "The next") + " 1";
    EXPECT_EQ(ParsedArguments(line), (std::vector<std::string>{"prog", arg, "next", "1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArg,
    testing::Values(QuoteCase{"plain", "scott"}, QuoteCase{"blank", "a b"}, QuoteCase{"leading blank", " a"},
                    QuoteCase{"tab", "a\tb"}, QuoteCase{"control character", "a\x1F" "b"},
                    QuoteCase{"trailing backslash", "my host\\"},
                    QuoteCase{"folder with a blank", "c:\\x y\\"}, QuoteCase{"double backslash", "a\\\\b c"},
                    QuoteCase{"login separators", "u/p@h"},
                    // "表" ends in 0x5C, "ｱｲ" are single-byte kana.
                    QuoteCase{"trail byte 0x5C", "x \x95\x5C"}, QuoteCase{"half-width kana", "\xB1\xB2"}),
    [](const testing::TestParamInfo<QuoteCase>& info) {
        std::string name;
        for (const char* c = info.param.Name; *c; ++c)
            name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

struct RefusedCase
{
    const char* Name;
    std::string Arg;
    const char* Reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RefusedArg : public testing::TestWithParam<RefusedCase>
{
};

// What the parser cannot carry: an empty "" is skipped (every later argument would shift), a
// quote ends a quoted part, NUL ends the line, and bytes outside code page 932 change on the way.
TEST_P(RefusedArg, RaisesAClearError)
{
    try {
        QuoteCommandLineArg(GetParam().Arg, "The password");
        ADD_FAILURE() << "quoted";
    } catch (const EDumpArgument& E) {
        EXPECT_EQ(E.Message().rfind("The password ", 0), 0u) << E.Message();
        EXPECT_NE(E.Message().find(GetParam().Reason), std::string::npos) << E.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedArg,
                         testing::Values(RefusedCase{"empty", "", "empty"},
                                         RefusedCase{"double quote", "p\"a s\\", "double quote"},
                                         RefusedCase{"NUL", std::string("a\0b", 3), "NUL"},
                                         RefusedCase{"lone lead byte", "a\x81", "code-page-932"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             std::string name;
                             for (const char* c = info.param.Name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Kessro, BuildsTheCommandLineForTheDumpProgram)
{
    auto* runner = new TKessro("scott", "tiger", "orcl", 1, 3);
    EXPECT_EQ(runner->ProgramPath(), ExtractFilePath(Application->ExeName()) + "KessroC.exe");
    runner->SetProgramPath("C:\\Program Files\\Lumvar\\KessroC.exe");
    EXPECT_EQ(runner->CommandLine(),
              "\"C:\\Program Files\\Lumvar\\KessroC.exe\" \"scott\" \"tiger\" \"orcl\" 1 3");
    EXPECT_TRUE(runner->FreeOnTerminate());
    runner->SetFreeOnTerminate(false);
    delete runner; // never started: ends without running
}

// Runs TKessro threads and pumps the main thread's messages until every one has ended.
class KessroRun : public testing::Test
{
protected:
    void SetUp() override
    {
        Dir = GetTempDir() + "kessro run " + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
        Clear();
        ASSERT_TRUE(ForceDirectories(Dir + "\\bin dir"));
        Program = Dir + "\\bin dir\\KessroC.exe";
        std::string echo = ExtractFilePath(Application->ExeName()) + "tools\\argecho.exe";
        ASSERT_TRUE(CopyFileA(echo.c_str(), Program.c_str(), FALSE)) << echo;
        SetEnvironmentVariableA("ARGECHO_DIR", Dir.c_str());
    }

    void TearDown() override
    {
        SetEnvironmentVariableA("ARGECHO_DIR", nullptr);
        SetEnvironmentVariableA("ARGECHO_BARRIER", nullptr);
        SetEnvironmentVariableA("ARGECHO_DELAY", nullptr);
        SetEnvironmentVariableA("ARGECHO_EXIT", nullptr);
        Clear();
    }

    void Clear() { RemoveTestTree(Dir); }

    std::vector<std::string> Files(const std::string& Pattern) const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((Dir + "\\" + Pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
        return names;
    }

    // The records the started programs left, each as its lines.
    std::vector<std::vector<std::string>> Records() const
    {
        std::vector<std::vector<std::string>> records;
        for (const std::string& name : Files("*.txt")) {
            TStringList lines;
            lines.LoadFromFile(Dir + "\\" + name);
            std::vector<std::string> record;
            for (int i = 0; i < lines.Count(); ++i)
                record.push_back(lines[i]);
            records.push_back(record);
        }
        std::sort(records.begin(), records.end());
        return records;
    }

    TKessro* NewRunner(const std::string& User, const std::string& Password,
                       const std::string& Host, int Side, int Mode)
    {
        auto* runner = new TKessro(User, Password, Host, Side, Mode);
        runner->SetProgramPath(Program);
        runner->SetOnError([this](TObject* Sender) { Record("error", Sender); });
        runner->SetOnTerminate([this](TObject* Sender) {
            Record("terminate", Sender);
            ++Ended;
        });
        ++Started;
        return runner;
    }

    void Record(const char* Event, TObject* Sender)
    {
        Events.push_back(Event);
        Senders.push_back(Sender);
        OnMainThread = OnMainThread && GetCurrentThreadId() == MainThreadID;
    }

    // Pumps messages until every runner has reported its end; each wait is bounded so that a
    // runner that never ends fails the test instead of hanging it.
    void PumpUntilEnded()
    {
        while (Ended < Started) {
            Application->ProcessMessages();
            if (Ended >= Started)
                break;
            DWORD wait = MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT);
            ASSERT_NE(wait, static_cast<DWORD>(WAIT_TIMEOUT)) << "a runner did not end";
        }
    }

    std::string Dir;
    std::string Program;
    int Started = 0;
    int Ended = 0;
    std::vector<std::string> Events;
    std::vector<TObject*> Senders;
    bool OnMainThread = true;
};

TEST_F(KessroRun, ArgumentsArriveWholeAndInPlace)
{
    struct Case
    {
        const char* name;
        std::string user, password, host;
        int side, mode;
        std::vector<std::string> expected; // empty: refused before anything starts
        const char* error;
    };
    // The user name that fills a command line: the quoted program, user, password "p" and host
    // "h" with blanks between them, then " 1 1".
    const std::string longest(kMaxCommandLine - Program.size() - 17, 'u');
    const Case cases[] = {
        {"blanks and trailing backslashes", "scott tiger", "pa s\\", "my host\\", 2, 4,
         {"scott tiger", "pa s\\", "my host\\", "2", "4"}, ""},
        // "表示" holds 0x5C as a trail byte.
        {"double-byte user", "\x95\x5C\x8E\xA6 user", "p w", "h", 1, 1, {"\x95\x5C\x8E\xA6 user", "p w", "h", "1", "1"},
         ""},
        {"quote in the password", "scott", "p\"a s\\", "h", 1, 1, {}, "The source password holds a double quote"},
        {"empty password", "scott", "", "h", 2, 1, {}, "The target password is empty"},
        // Longer than any command line can be: CreateProcess would refuse it without a word
        // on what is wrong.
        {"over-long login", std::string(20000, 'u'), std::string(20000, 'p'), "h", 2, 1, {},
         "The target login is too long"},
        {"longest login", longest, "p", "h", 1, 1, {longest, "p", "h", "1", "1"}, ""},
        {"one byte longer", longest + "u", "p", "h", 1, 1, {}, "The source login is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Files("*")) // the previous case's records
            DeleteFileA((Dir + "\\" + name).c_str());
        Events.clear();
        TKessro* runner = NewRunner(c.user, c.password, c.host, c.side, c.mode);
        std::string message;
        runner->SetOnError([&](TObject* Sender) {
            Record("error", Sender);
            message = static_cast<TKessro*>(Sender)->ErrorMessage();
        });
        runner->Start();
        PumpUntilEnded();
        EXPECT_TRUE(OnMainThread);
        auto records = Records();
        if (c.expected.empty()) {
            EXPECT_EQ(Events, (std::vector<std::string>{"error", "terminate"}));
            EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
            EXPECT_TRUE(Files("*.start").empty());
            continue;
        }
        EXPECT_EQ(Events, (std::vector<std::string>{"terminate"})) << message;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], c.expected);
    }
}

// The runner sleeps while the program runs (the process spends next to no processor time on
// three waits of 1.5 s) and closes every handle it opened.
TEST_F(KessroRun, WaitsWithoutSpinningAndClosesItsHandles)
{
    auto cpu = [] {
        FILETIME created, exited, kernel, user;
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        return (value(kernel) + value(user)) / 10000; // ms
    };
    // The handles the process holds, counted one by one (Wine answers GetProcessHandleCount
    // with 0): handle values are small multiples of 4.
    auto handles = [] {
        DWORD count = 0, flags = 0;
        for (uintptr_t h = 4; h < 0x1000; h += 4)
            if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags))
                ++count;
        return count;
    };
    // The count once the runners' own clean-up is over: two readings 50 ms apart agree (a
    // runner frees itself just after its OnTerminate, later still on a busy machine).
    auto settled = [&] {
        DWORD last = handles();
        for (int i = 0; i < 100; ++i) {
            Sleep(50);
            Application->ProcessMessages();
            DWORD now = handles();
            if (now == last)
                break;
            last = now;
        }
        return last;
    };
    // A first run leaves what lives as long as the process (the thread machinery's own window).
    NewRunner("warm", "up", "h", 1, 1)->Start();
    PumpUntilEnded();
    DWORD before = settled();

    SetEnvironmentVariableA("ARGECHO_DELAY", "1500");
    uint64_t cpuBefore = cpu();
    for (int i = 0; i < 3; ++i) {
        NewRunner("u", "p", "h", 1, 1)->Start();
        PumpUntilEnded();
    }
    uint64_t spent = cpu() - cpuBefore;
    SetEnvironmentVariableA("ARGECHO_DELAY", nullptr);
    EXPECT_LT(spent, 1500u) << "ms of processor time while three programs ran 1.5 s each";
    EXPECT_EQ(settled(), before);

    EXPECT_EQ(Records().size(), 4u);
}

TEST_F(KessroRun, AMissingProgramRaisesOnErrorThenEnds)
{
    TKessro* runner = NewRunner("u", "p", "h", 1, 1);
    runner->SetProgramPath(Dir + "\\nowhere\\KessroC.exe");
    TObject* sender = runner;
    bool failed = false;
    runner->SetOnTerminate([&](TObject* Sender) {
        Record("terminate", Sender);
        failed = static_cast<TKessro*>(Sender)->Failed();
        ++Ended;
    });
    runner->Start();
    PumpUntilEnded();
    EXPECT_EQ(Events, (std::vector<std::string>{"error", "terminate"}));
    EXPECT_EQ(Senders, (std::vector<TObject*>{sender, sender}));
    EXPECT_TRUE(OnMainThread);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(failed) << "a dump that never ran";
}

// The dump program's exit code is kept: anything but 0 is a failed dump.
TEST_F(KessroRun, KeepsTheDumpProgramsExitCode)
{
    for (DWORD code : {0u, 1u, 3u}) {
        SCOPED_TRACE(code);
        SetEnvironmentVariableA("ARGECHO_EXIT", IntToStr(static_cast<int>(code)).c_str());
        TKessro* runner = NewRunner("u", "p", "h", 2, 1);
        DWORD exitCode = 99;
        bool failed = code == 0;
        int side = 0;
        runner->SetOnTerminate([&](TObject* Sender) {
            auto* ended = static_cast<TKessro*>(Sender);
            exitCode = ended->ExitCode();
            failed = ended->Failed();
            side = ended->Side();
            ++Ended;
        });
        runner->Start();
        PumpUntilEnded();
        EXPECT_EQ(exitCode, code);
        EXPECT_EQ(failed, code != 0);
        EXPECT_EQ(side, 2);
    }
    SetEnvironmentVariableA("ARGECHO_EXIT", nullptr);
}

TEST_F(KessroRun, TwoRunnersOverlap)
{
    // Each program waits until both have started, so both can only finish with "barrier=met"
    // when the two runs are under way at the same time.
    SetEnvironmentVariableA("ARGECHO_BARRIER", "2");
    TKessro* source = NewRunner("src", "pw", "db1", 1, 1);
    TKessro* target = NewRunner("dst", "pw", "db2", 2, 1);
    source->Start();
    target->Start();
    PumpUntilEnded();
    EXPECT_EQ(Events, (std::vector<std::string>{"terminate", "terminate"}));
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              (std::vector<std::string>{"dst", "pw", "db2", "2", "1", "barrier=met"}));
    EXPECT_EQ(records[1],
              (std::vector<std::string>{"src", "pw", "db1", "1", "1", "barrier=met"}));
}

} // namespace
