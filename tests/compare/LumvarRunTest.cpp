// Lumvar.exe as a user runs it: started with the source login on its command line beside a
// stand-in dump program, driven through messages posted to its windows, from the start form
// to the result window and back, with the history it leaves in the registry.
#include "dump/WorkFile.h"
#include "support/UniSysUtils.h"

#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"
#include "TestIsolation.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kLumvarKey[] = "\\Software\\Tovik\\Lumvar";
// The colours of modified and added rows in the result window.
constexpr TColor kModColor = 7338890;
constexpr TColor kAddColor = 15781032;

// Whether the client area of Part, less Inset pixels on every side, as the screen shows it,
// holds a pixel of the RGB colour Rgb. The owning process paints on request; the screen is polled until the colour shows (at
// most about 20 s). The whole window Wnd is then saved into the test output for review.
bool ShowsColour(HWND Wnd, HWND Part, TColor Rgb, const std::string& FileName, int Inset = 0)
{
    bool found = false;
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        if (attempt > 0)
            Sleep(100);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(Wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        RECT r;
        GetClientRect(Part, &r);
        POINT origin{0, 0};
        ClientToScreen(Part, &origin);
        TBitmap part(std::max<LONG>(1, r.right), std::max<LONG>(1, r.bottom));
        HDC screen = GetDC(nullptr);
        BitBlt(part.Canvas()->Handle(), 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        for (int y = Inset; y < r.bottom - Inset && !found; ++y)
            for (int x = Inset; x < r.right - Inset && !found; ++x)
                found = part.Pixel(x, y) == Rgb;
    }
    RECT r;
    GetWindowRect(Wnd, &r);
    TBitmap bitmap(r.right - r.left, r.bottom - r.top);
    HDC screen = GetDC(nullptr);
    BitBlt(bitmap.Canvas()->Handle(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(harness::SavePng(bitmap, FileName).empty());
    return found;
}

class LumvarRun : public testing::Test
{
protected:
    void SetUp() override
    {
        Dir = GetTempDir() + "lumvar e2e " + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
        RemoveTestTree(Dir);
        ASSERT_TRUE(ForceDirectories(Dir + "\\app"));
        ASSERT_TRUE(ForceDirectories(Dir + "\\home\\Bin"));
        std::string lumvar = FullPathOf(TestExeDir() + "..\\bin\\Lumvar.exe");
        ASSERT_TRUE(CopyFileA(lumvar.c_str(), (Dir + "\\app\\Lumvar.exe").c_str(), FALSE)) << lumvar;
        std::string stub = FullPathOf(TestExeDir() + "..\\ocistub\\23.5\\oci.dll");
        ASSERT_TRUE(CopyFileA(stub.c_str(), (Dir + "\\home\\Bin\\oci.dll").c_str(), FALSE)) << stub;
        WriteFileBytes(Dir + "\\home\\Network\\Admin\\TNSNames.ora",
                  "ORCL = (DESCRIPTION = (SID = ORCL))\r\nDEMO = (DESCRIPTION = (SID = DEMO))\r\n");
        // The program's own settings key, work files and result window settings stay as
        // another run left them: they go to folders of this test.
        Guard = std::make_unique<TLumvarUserGuard>(Dir);
        ASSERT_EQ(WorkFileName(1), Dir + "\\temp\\" + ExtractFileName(WorkFileName(1)));
    }

    void TearDown() override
    {
        harness::EndProcess(Process);
        Guard.reset();
        RemoveTestTree(Dir);
    }

    // Starts Lumvar.exe with Arguments, the stand-in client on its PATH and the dump
    // program's gate set, and waits for its start form.
    HWND Start(const std::string& Arguments, const std::string& Gate)
    {
        char buffer[32768];
        DWORD len = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
        std::string path(buffer, len < sizeof buffer ? len : 0);
        SetEnvironmentVariableA("PATH", (Dir + "\\home\\Bin;" + path).c_str());
        SetEnvironmentVariableA("DUMPFAKE_GATE", Gate.c_str());
        std::string command = "\"" + Dir + "\\app\\Lumvar.exe\" " + Arguments;
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        BOOL started = CreateProcessRetrying(nullptr, line.data(), FALSE, 0, nullptr, (Dir + "\\app").c_str(), &startup,
                                             &Process);
        SetEnvironmentVariableA("PATH", path.c_str());
        SetEnvironmentVariableA("DUMPFAKE_GATE", nullptr);
        if (!started) {
            ADD_FAILURE() << "cannot start " << command;
            return nullptr;
        }
        HWND form = nullptr;
        harness::WaitUntil([&] { return (form = harness::ProcessWindow(Process.dwProcessId, "TForm1")) != nullptr; });
        return form;
    }

    std::string Dir;
    std::unique_ptr<TLumvarUserGuard> Guard;
    PROCESS_INFORMATION Process{};
};

TEST_F(LumvarRun, ComparesTwoDumpsAndKeepsTheLogins)
{
    std::string fake = TestExeDir() + "tools\\dumpfake.exe";
    ASSERT_TRUE(CopyFileA(fake.c_str(), (Dir + "\\app\\KessroC.exe").c_str(), FALSE)) << fake;
    std::string gate = Dir + "\\go";
    HWND form = Start("scott tiger ORCL", gate);
    ASSERT_NE(form, nullptr) << "no start form";
    EXPECT_EQ(harness::WindowText(form), "Lumvar");

    std::vector<HWND> edits = harness::ChildrenOfClass(form, "TEdit");
    std::vector<HWND> combos = harness::ChildrenOfClass(form, "TComboBox");
    std::vector<HWND> buttons = harness::ChildrenOfClass(form, "TButton");
    std::vector<HWND> panels = harness::ChildrenOfClass(form, "TPanel");
    ASSERT_EQ(edits.size(), 4u);
    ASSERT_EQ(combos.size(), 2u);
    ASSERT_EQ(buttons.size(), 1u);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(harness::WindowText(edits[0]), "scott");
    EXPECT_EQ(harness::WindowText(combos[0]), "ORCL");
    EXPECT_EQ(SendMessageA(combos[1], CB_GETCOUNT, 0, 0), 2);
    EXPECT_FALSE(IsWindowEnabled(buttons[0]));

    // The target login, typed; the host is completed from the names file.
    HWND targetHost = GetWindow(combos[1], GW_CHILD);
    ASSERT_NE(targetHost, nullptr);
    harness::TypeBytes(edits[2], "system");
    harness::TypeBytes(edits[3], "manager");
    harness::TypeBytes(targetHost, "DE");
    ASSERT_TRUE(harness::WaitUntil([&] { return IsWindowEnabled(buttons[0]) != FALSE; })) << harness::WindowText(combos[1]);
    EXPECT_EQ(harness::WindowText(combos[1]), "DEMO");
    // The start button is drawn enabled: inside its frame, its caption in the button text
    // colour, not greyed.
    EXPECT_TRUE(ShowsColour(form, buttons[0], ColorToRGB(clBtnText) & 0xFFFFFF, "lumvar-start-form.png", 4));

    // Enter in the target password starts the comparison.
    PostMessageA(edits[3], WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(edits[3], WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::WindowText(panels[0]) == "データベースに接続しています。"; }))
        << harness::WindowText(panels[0]);
    EXPECT_FALSE(IsWindowEnabled(buttons[0]));

    WriteFileBytes(gate, "");
    HWND result = nullptr;
    ASSERT_TRUE(harness::WaitUntil([&] { return (result = harness::ProcessWindow(Process.dwProcessId, "TMainForm")) != nullptr; }));
    std::vector<HWND> statusBars = harness::ChildrenOfClass(result, "TStatusBar");
    ASSERT_EQ(statusBars.size(), 1u);
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::WindowText(statusBars[0]).find("Changes: ") != std::string::npos; }))
        << harness::WindowText(statusBars[0]);
    EXPECT_EQ(harness::WindowText(panels[0]), "比較中です。");
    std::vector<std::string> captions;
    for (HWND panel : harness::ChildrenOfClass(result, "TPanel"))
        captions.push_back(harness::WindowText(panel));
    EXPECT_NE(std::find(captions.begin(), captions.end(), "scott@ORCL"), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "system@DEMO"), captions.end());
    // The changed and the added line of the dumps are coloured in the panes.
    std::vector<HWND> panes = harness::ChildrenOfClass(result, "TDiffEdit");
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_TRUE(ShowsColour(result, panes[0], kModColor, "lumvar-result-window.png"));
    EXPECT_TRUE(ShowsColour(result, panes[1], kAddColor, "lumvar-result-window.png"));
    // The result window deleted the work files it loaded.
    EXPECT_FALSE(FileExists(WorkFileName(1)));
    EXPECT_FALSE(FileExists(WorkFileName(2)));

    PostMessageA(result, WM_CLOSE, 0, 0);
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::WindowText(panels[0]).empty(); })) << harness::WindowText(panels[0]);
    EXPECT_TRUE(harness::WaitUntil([&] { return IsWindowEnabled(buttons[0]) != FALSE; }));

    PostMessageA(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(Process.hProcess, 30000), WAIT_OBJECT_0);
    // The control libraries stop after the start form is freed; anything of theirs left on a
    // freed object at exit would end the process with another code.
    DWORD exitCode = 1;
    ASSERT_TRUE(GetExitCodeProcess(Process.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(FileExists(Dir + "\\appdata\\TovikSoft\\Lumvar.ini"));
    TRegIniFile ini(kLumvarKey);
    EXPECT_EQ(ini.ReadString("LOGIN", "Login0", ""), "system/manager@DEMO");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login1", ""), "scott/tiger@ORCL");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login2", ""), "");
}

} // namespace
