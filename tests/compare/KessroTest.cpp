// The dump-runner thread against a stand-in dump program that records its command line.
#include "compare/Kessro.h"

#include "framework/Forms.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct QuoteCase
{
    const char* Arg;
    const char* Expected;
};

class QuoteArg : public testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteArg, FollowsTheWindowsRules)
{
    EXPECT_EQ(QuoteCommandLineArg(GetParam().Arg), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArg,
    testing::Values(QuoteCase{"scott", "scott"}, QuoteCase{"", "\"\""},
                    QuoteCase{"a b", "\"a b\""}, QuoteCase{"a\tb", "\"a\tb\""},
                    QuoteCase{"a\"b", "\"a\\\"b\""}, QuoteCase{"a\\\"b", "\"a\\\\\\\"b\""},
                    QuoteCase{"c:\\x y\\", "\"c:\\x y\\\\\""}, QuoteCase{"c:\\x\\", "c:\\x\\"},
                    QuoteCase{"a\\\\b c", "\"a\\\\b c\""},
                    // "表" ends in 0x5C: not a backslash to double before the closing quote.
                    QuoteCase{"x \x95\x5C", "\"x \x95\x5C\""}));

TEST(Kessro, BuildsTheCommandLineForTheDumpProgram)
{
    auto* runner = new TKessro("scott", "tiger", "orcl", 1, 3);
    EXPECT_EQ(runner->ProgramPath(), ExtractFilePath(Application->ExeName()) + "KessroC.exe");
    runner->SetProgramPath("C:\\Program Files\\Lumvar\\KessroC.exe");
    EXPECT_EQ(runner->CommandLine(),
              "\"C:\\Program Files\\Lumvar\\KessroC.exe\" scott tiger orcl 1 3");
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
        std::string user, password, host;
        int side, mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"scott tiger", "p\"a s\\", "my host\\", 2, 4, {"scott tiger", "p\"a s\\", "my host\\", "2", "4"}},
        // "表示" holds 0x5C as a trail byte; an empty password keeps its place.
        {"\x95\x5C\x8E\xA6 user", "", "h", 1, 1, {"\x95\x5C\x8E\xA6 user", "", "h", "1", "1"}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : Files("*")) // the previous case's records
            DeleteFileA((Dir + "\\" + name).c_str());
        Events.clear();
        TKessro* runner = NewRunner(c.user, c.password, c.host, c.side, c.mode);
        runner->Start();
        PumpUntilEnded();
        EXPECT_EQ(Events, (std::vector<std::string>{"terminate"}));
        EXPECT_TRUE(OnMainThread);
        auto records = Records();
        ASSERT_EQ(records.size(), 1u) << c.user;
        EXPECT_EQ(records[0], c.expected);
    }
}

TEST_F(KessroRun, AMissingProgramRaisesOnErrorThenEnds)
{
    TKessro* runner = NewRunner("u", "p", "h", 1, 1);
    runner->SetProgramPath(Dir + "\\nowhere\\KessroC.exe");
    TObject* sender = runner;
    runner->Start();
    PumpUntilEnded();
    EXPECT_EQ(Events, (std::vector<std::string>{"error", "terminate"}));
    EXPECT_EQ(Senders, (std::vector<TObject*>{sender, sender}));
    EXPECT_TRUE(OnMainThread);
    EXPECT_TRUE(Records().empty());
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
