// A comparison from end to end: Lumvar.exe with the real KessroC.exe beside it in a folder
// of its own, the stand-in client only on the programs' PATH and two fixture schemas that
// differ in a known number of places for each kind of comparison.
#include "DumpProcess.h"
#include "OciTestHome.h"

#include "TestFiles.h"
#include "TestIsolation.h"
#include "WindowHarness.h"
#include "dump/WorkFile.h"
#include "framework/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 90000;

class LumvarComparison : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        Home = MakeHome("home", "9.2");
        WriteFile(Home + "\\Network\\Admin\\TNSNames.ora", "FIXTURE = (DESCRIPTION = (STANDIN_DB = fixture.db))\r\n");
        SetPath({Home + "\\Bin"});
        RunStandinSql("--create FIXTURE");
        RunStandinSql("SYSTEM/MANAGER@FIXTURE \"" + TestExeDir() + "dumpfixtures\\compare-pair.sql\"");
        SetPath({});
        App = Root + "app\\";
        ASSERT_TRUE(ForceDirectories(App));
        for (const char* program : {"Lumvar.exe", "KessroC.exe"}) {
            std::string built = FullPathOf(TestExeDir() + "..\\bin\\" + program);
            ASSERT_TRUE(CopyFileA(built.c_str(), (App + program).c_str(), FALSE)) << built;
        }
        // Settings, history and work files of other runs stay where they are.
        Guard = std::make_unique<TLumvarUserGuard>(ExcludeTrailingPathDelimiter(Root));
        ASSERT_EQ(ExtractFilePath(WorkFileName(1)), Root + "temp\\");
    }

    void TearDown() override
    {
        harness::EndProcess(Process);
        Guard.reset();
        OciHomeTest::TearDown();
    }

    // Starts Lumvar.exe with the source login on its command line and finds the controls of
    // its start form.
    void Start(const std::string& Arguments)
    {
        SetPath({Home + "\\Bin"});
        std::string command = "\"" + App + "Lumvar.exe\" " + Arguments;
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        BOOL started = CreateProcessRetrying(nullptr, line.data(), FALSE, 0, nullptr, App.c_str(), &startup, &Process);
        SetPath({});
        ASSERT_TRUE(started) << command;
        ASSERT_TRUE(harness::WaitUntil(
            [&] { return (Form = harness::ProcessWindow(Process.dwProcessId, "TForm1")) != nullptr; }, kWaitMs));
        Edits = harness::ChildrenOfClass(Form, "TEdit");
        Combos = harness::ChildrenOfClass(Form, "TComboBox");
        Radios = harness::ChildrenOfClass(Form, "TRadioButton");
        std::vector<HWND> buttons = harness::ChildrenOfClass(Form, "TButton");
        ASSERT_EQ(Edits.size(), 4u);
        ASSERT_EQ(Combos.size(), 2u);
        ASSERT_EQ(Radios.size(), 4u);
        ASSERT_EQ(buttons.size(), 1u);
        StartButton = buttons[0];
        ASSERT_EQ(harness::WindowText(StartButton), "比較開始");
    }

    void TypeTarget(const std::string& User, const std::string& Password, const std::string& Host)
    {
        harness::TypeBytes(Edits[2], User);
        harness::TypeBytes(Edits[3], Password);
        HWND hostEdit = GetWindow(Combos[1], GW_CHILD);
        ASSERT_NE(hostEdit, nullptr);
        harness::TypeBytes(hostEdit, Host);
        ASSERT_TRUE(harness::WaitUntil([&] { return IsWindowEnabled(StartButton) != FALSE; }))
            << harness::WindowText(Combos[1]);
    }

    // Picks the kind of comparison, starts it and waits for the result window with its
    // status: a count of changes, or a named failed dump.
    HWND Compare(int Kind, std::string& Status)
    {
        SendMessageA(Radios[Kind - 1], BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageA(Radios[Kind - 1], BM_GETCHECK, 0, 0), BST_CHECKED);
        SendMessageA(StartButton, BM_CLICK, 0, 0);
        HWND result = nullptr;
        // A dump program's error box is answered, so that nothing waits for a person.
        if (!harness::WaitUntil(
                [&] {
                    HWND box = FindWindowA("#32770", "KessroC");
                    if (box && Answered.insert(box).second)
                        Boxes.push_back(AnswerMessageBox(box));
                    return (result = harness::ProcessWindow(Process.dwProcessId, "TMainForm")) != nullptr;
                },
                kWaitMs)) {
            ADD_FAILURE() << "no result window for kind " << Kind;
            return nullptr;
        }
        std::vector<HWND> bars = harness::ChildrenOfClass(result, "TStatusBar");
        EXPECT_EQ(bars.size(), 1u);
        if (!bars.empty())
            harness::WaitUntil(
                [&] {
                    Status = harness::WindowText(bars[0]);
                    return Status.find("Changes: ") != std::string::npos ||
                           Status.find("ダンプに失敗しました。") != std::string::npos;
                },
                kWaitMs);
        return result;
    }

    static std::vector<std::string> PaneCaptions(HWND Result)
    {
        std::vector<std::string> captions;
        for (HWND panel : harness::ChildrenOfClass(Result, "TPanel"))
            captions.push_back(harness::WindowText(panel));
        return captions;
    }

    void CloseResult(HWND Result)
    {
        PostMessageA(Result, WM_CLOSE, 0, 0);
        EXPECT_TRUE(harness::WaitUntil(
            [&] { return !harness::ProcessWindow(Process.dwProcessId, "TMainForm") && IsWindowEnabled(StartButton); },
            kWaitMs));
    }

    std::string Home, App;
    std::unique_ptr<TLumvarUserGuard> Guard;
    PROCESS_INFORMATION Process{};
    HWND Form = nullptr, StartButton = nullptr;
    std::vector<HWND> Edits, Combos, Radios;
    std::vector<TMessageBoxSeen> Boxes;
    std::set<HWND> Answered;
};

bool Holds(const std::vector<std::string>& Items, const std::string& Item)
{
    return std::find(Items.begin(), Items.end(), Item) != Items.end();
}

TEST_F(LumvarComparison, ShowsTheChangesOfEveryKindAndRemovesTheWorkFiles)
{
    ASSERT_NO_FATAL_FAILURE(Start("LEFTS LEFTS FIXTURE"));
    ASSERT_NO_FATAL_FAILURE(TypeTarget("RIGHTS", "RIGHTS", "FIXTURE"));
    // The changes the two schemas differ in, by kind (see compare-pair.sql).
    const int changes[] = {2, 1, 1, 2};
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::string status;
        HWND result = Compare(kind, status);
        ASSERT_NE(result, nullptr);
        EXPECT_NE(status.find("Changes: " + std::to_string(changes[kind - 1]) + " "), std::string::npos) << status;
        std::vector<std::string> captions = PaneCaptions(result);
        EXPECT_TRUE(Holds(captions, "LEFTS@FIXTURE"));
        EXPECT_TRUE(Holds(captions, "RIGHTS@FIXTURE"));
        EXPECT_FALSE(FileExists(WorkFileName(1)));
        EXPECT_FALSE(FileExists(WorkFileName(2)));
        CloseResult(result);
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    PostMessageA(Form, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(Process.hProcess, kWaitMs), WAIT_OBJECT_0);
}

// The whole text of a pane, selected with the mouse and copied.
std::string PaneText(HWND Pane)
{
    RECT r;
    GetClientRect(Pane, &r);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    harness::Drag(Pane, 0, 0, r.right - 1, r.bottom - 1);
    SendMessageA(Pane, WM_COPY, 0, 0);
    return harness::ClipboardText();
}

// A failed logon: the dump program shows the error and exits with 1, its work file holds the
// error text. The result window shows both panes as they are and names the failed sides
// instead of comparing an error text with a dump, or with the other side's same error.
TEST_F(LumvarComparison, AFailedLogonIsNamedInTheResultInsteadOfAChangeCount)
{
    struct Case
    {
        const char* Name;
        const char* SourcePassword;
        const char* TargetPassword;
        const char* Status;
    };
    const Case cases[] = {
        {"the source fails", "WRONG", "RIGHTS", "比較元のダンプに失敗しました。"},
        {"the target fails", "LEFTS", "WRONG", "比較先のダンプに失敗しました。"},
        {"both fail", "WRONG", "WRONG", "比較元と比較先のダンプに失敗しました。"},
    };
    const std::string error = "\r\nORA-01017: invalid username/password; logon denied\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Start(std::string("LEFTS ") + c.SourcePassword + " FIXTURE"));
        ASSERT_NO_FATAL_FAILURE(TypeTarget("RIGHTS", c.TargetPassword, "FIXTURE"));
        std::string status;
        HWND result = Compare(1, status);
        ASSERT_NE(result, nullptr);
        // The bar's text holds its colour keys first.
        std::string expected = c.Status;
        EXPECT_TRUE(status.size() >= expected.size() &&
                    status.compare(status.size() - expected.size(), expected.size(), expected) == 0)
            << status;
        EXPECT_EQ(status.find("Changes"), std::string::npos) << status;
        const bool fails[2] = {std::string(c.SourcePassword) == "WRONG", std::string(c.TargetPassword) == "WRONG"};
        ASSERT_EQ(Boxes.size(), static_cast<size_t>(fails[0] + fails[1]));
        for (const TMessageBoxSeen& box : Boxes)
            EXPECT_EQ(box.Text, "\r\nORA-01017: invalid username/password; logon denied\n.");
        std::vector<HWND> panes = harness::ChildrenOfClass(result, "TDiffEdit");
        ASSERT_EQ(panes.size(), 2u);
        // Each failed side's pane holds the error text; a side that ran holds its dump.
        for (size_t side = 0; side < 2; ++side) {
            std::string text = PaneText(panes[side]);
            if (fails[side]) {
                EXPECT_EQ(text.rfind("Editor1\r\n", 0), 0u) << text;
                EXPECT_NE(text.find(error), std::string::npos) << text;
                EXPECT_EQ(text.find("TABLE COLUMNS"), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find("TABLE COLUMNS"), std::string::npos) << text;
                EXPECT_EQ(text.find("ORA-01017"), std::string::npos) << text;
            }
        }
        EXPECT_FALSE(FileExists(WorkFileName(1)));
        EXPECT_FALSE(FileExists(WorkFileName(2)));
        CloseResult(result);
        PostMessageA(Form, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(Process.hProcess, kWaitMs), WAIT_OBJECT_0);
        harness::EndProcess(Process);
        Answered.clear();
    }
}

// scripts/run's driver of the demo ends as soon as the result window names a failed dump, with
// the dump's error text on one line, not after its time to wait for a count of changes.
TEST_F(LumvarComparison, TheDemoDriverEndsAtAFailedDump)
{
    ASSERT_NO_FATAL_FAILURE(Start("LEFTS WRONG FIXTURE"));
    const std::string err = Root + "democompare-err.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    TFileHandle errFile(CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(errFile);
    std::string command = "\"" + FullPathOf(TestExeDir() + "tools\\democompare.exe") + "\" RIGHTS RIGHTS FIXTURE \"" +
                          Root + "result.png\" 900";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = errFile.Get();
    PROCESS_INFORMATION driver{};
    ASSERT_TRUE(CreateProcessRetrying(nullptr, command.data(), TRUE, 0, nullptr, Root.c_str(), &startup, &driver))
        << command;
    TScopeExit end([&] { harness::EndProcess(driver); });
    ASSERT_EQ(WaitForSingleObject(driver.hProcess, kWaitMs), WAIT_OBJECT_0) << "it waits for a count of changes";
    DWORD exitCode = 0;
    GetExitCodeProcess(driver.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 1u);
    errFile.Reset();
    EXPECT_EQ(ReadFileBytes(err), "democompare: a dump failed: ORA-01017: invalid username/password; logon denied.\r\n"
                                  "democompare: the result shows: 比較元のダンプに失敗しました。\r\n");
}

} // namespace
