// The break window around long non-blocking calls of a database that is not silent: shown
// only after 200 ms, breaking the call by its button or Esc, keeping other input away from
// the application while the call runs, and gone with its database.
#include "OciDatabaseFixture.h"
#include "WindowHarness.h"

#include "framework/Forms.h"
#include "oracle/OciLibBreakDlg.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class OciBreakWindow : public OciDatabase
{
protected:
    void SetUp() override
    {
        OciDatabase::SetUp();
        Host = harness::HostForm();
        Host->SetOnKeyDown([this](TObject*, WORD&, TShiftState) { ++HostKeys; });
        InstallOciLibBreakWindow();
    }
    void TearDown() override
    {
        OciLibHideBreakWindow(nullptr); // frees the window
        Host->SetOnKeyDown(nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Screen->SetCursor(crDefault);
        OciDatabase::TearDown();
    }

    // Connected, not silent, non-blocking; errors are recorded, never shown.
    TOCIDatabase* NewWaitingDatabase()
    {
        TOCIDatabase* database = NewDatabase();
        database->SetLoginPrompt(false);
        database->SetConnectString("SCOTT/TIGER@ORCL");
        database->SetNonBlockingMode(true);
        database->SetOnError([this](TObject*, std::unique_ptr<Exception>& E) { Errors.push_back(E->Message()); });
        database->Open();
        return database;
    }

    // Opens a query whose execution the stand-in keeps running for Steps yields; Yield sees
    // the number of each yield. Returns the error's message, "" when the call succeeded.
    std::string RunCall(TOCIDatabase* Database, int Steps, const std::function<void(int)>& Yield)
    {
        int n = 0;
        Database->SetOnYield([&](TObject*) { Yield(++n); });
        auto query = std::make_unique<TOCIQuery>(nullptr);
        query->SetDatabaseName(Database->DatabaseName());
        query->SQL()->Add("select 1 from dual");
        Standin("stillexecuting " + std::to_string(Steps));
        std::string error;
        try {
            query->Open();
        } catch (const Exception& E) {
            error = E.Message();
        }
        Standin("stillexecuting 0");
        Database->SetOnYield(nullptr);
        EXPECT_EQ(Database->WaitCount(), 0);
        return error;
    }

    static bool Shown()
    {
        TOciLibBreakFrm* form = OciLibBreakFrm();
        return form && form->HandleAllocated() && IsWindowVisible(form->Handle());
    }
    // Pumps as the application's loop would until Done holds (at most TimeoutMs).
    static bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 3000)
    {
        DWORD start = GetTickCount();
        while (!Done()) {
            if (GetTickCount() - start > static_cast<DWORD>(TimeoutMs))
                return false;
            harness::Pump();
            Sleep(10);
        }
        return true;
    }

    TForm* Host = nullptr;
    int HostKeys = 0;
};

} // namespace

TEST_F(OciBreakWindow, AShortCallShowsAndDisablesNothing)
{
    // On a loaded machine a call meant to be short may outlast the window's timer, where showing
    // is right: such a run says nothing, and the call is made again (or the test skipped).
    for (int attempt = 0;; ++attempt) {
        TOCIDatabase* database = NewWaitingDatabase();
        bool everShown = false, everDisabled = false;
        DWORD start = GetTickCount();
        std::string error = RunCall(database, 20, [&](int) {
            everShown |= Shown();
            everDisabled |= !IsWindowEnabled(Host->Handle());
        });
        DWORD took = GetTickCount() - start;
        EXPECT_EQ(error, "");
        if (took >= 150u) {
            delete database;
            PumpUntil([] { return !Shown(); });
            if (attempt == 9)
                GTEST_SKIP() << "the machine is too loaded for a short call: the last took " << took << " ms";
            continue;
        }
        ASSERT_NE(OciLibBreakFrm(), nullptr); // asked for, then withdrawn before its timer
        // Well past the timer: still nothing.
        PumpUntil([&] {
            everShown |= Shown();
            everDisabled |= !IsWindowEnabled(Host->Handle());
            return false;
        }, 400);
        EXPECT_FALSE(everShown);
        EXPECT_FALSE(everDisabled);
        break;
    }
}

TEST_F(OciBreakWindow, ALongCallShowsTheWindowThatBreaksIt)
{
    enum TBreakBy { byEsc, byClick };
    for (TBreakBy by : {byEsc, byClick}) {
        SCOPED_TRACE(by == byEsc ? "Esc" : "click");
        HostKeys = 0;
        TOCIDatabase* database = NewWaitingDatabase();
        bool checked = false, broken = false, timedOut = false;
        DWORD start = GetTickCount();
        std::string error = RunCall(database, 1000000, [&](int n) {
            if (GetTickCount() - start > 10000) { // the break never came
                timedOut = true;
                database->Break();
                return;
            }
            if (n == 1) // before the window shows: the pump drops it
                PostMessageA(Host->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
            TOciLibBreakFrm* form = OciLibBreakFrm();
            if (broken || !Shown() || (by == byEsc && GetActiveWindow() != form->Handle()))
                return;
            if (!checked) {
                checked = true;
                EXPECT_GE(GetTickCount() - start, 200u);
                EXPECT_EQ(harness::WindowText(form->Handle()), "Query execution");
                RECT client;
                GetClientRect(form->Handle(), &client);
                EXPECT_EQ(client.right, 174);
                EXPECT_EQ(client.bottom, 45);
                EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
                EXPECT_FALSE(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_SYSMENU);
                EXPECT_FALSE(IsWindowEnabled(Host->Handle()));
                EXPECT_TRUE(IsWindowEnabled(form->Handle()));
                EXPECT_EQ(form->Database(), database);
                auto picture = harness::CaptureClient(form->Handle());
                if (by == byEsc)
                    harness::SavePng(*picture, "break-window.png");
                // The glyph: a red disc with a white bar and a maroon rim, its ground transparent.
                int red = 0, white = 0, maroon = 0, fuchsia = 0;
                RECT b = form->BitBtn1->BoundsRect();
                for (int y = b.top + 3; y < b.bottom - 3; ++y)
                    for (int x = b.left + 3; x < b.right - 3; ++x) {
                        TColor c = picture->Pixel(x, y);
                        red += c == clRed;
                        white += c == clWhite;
                        maroon += c == clMaroon;
                        fuchsia += c == 0xFF00FF;
                    }
                EXPECT_GT(red, 60);
                EXPECT_EQ(white, 16);
                EXPECT_GT(maroon, 20);
                EXPECT_EQ(fuchsia, 0);
                // While the window is shown too, the host form gets no key.
                PostMessageA(Host->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
                PostMessageA(Host->Handle(), WM_CHAR, 27, 1);
                return; // the next pump drops them
            }
            broken = true;
            HWND button = form->BitBtn1->Handle();
            if (by == byEsc) {
                PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 1);
            } else {
                PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
                PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
            }
        });
        EXPECT_FALSE(timedOut);
        EXPECT_TRUE(checked);
        EXPECT_NE(error.find("ORA-01013"), std::string::npos) << error;
        // The window goes 200 ms after the call, and the host form is enabled again.
        EXPECT_TRUE(PumpUntil([&] { return !Shown() && IsWindowEnabled(Host->Handle()); }));
        EXPECT_EQ(HostKeys, 0);
        EXPECT_TRUE(database->Connected());
        delete database;
    }
}

TEST_F(OciBreakWindow, AQuitRequestDuringTheCallStaysQueued)
{
    TOCIDatabase* database = NewWaitingDatabase();
    std::string error = RunCall(database, 1000000, [&](int n) {
        if (n == 1)
            PostQuitMessage(7);
        // Long enough for the window's timer to show it through the same pump.
        if (Shown() || n > 20000)
            database->Break();
    });
    EXPECT_NE(error.find("ORA-01013"), std::string::npos) << error;
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(Shown()); // the pump went on past the quit request
}

TEST_F(OciBreakWindow, DestroyingTheDatabaseFreesTheWindow)
{
    // Not connected: asking for the window does nothing.
    TOCIDatabase* idle = NewDatabase("OCIDatabase2");
    OciLibShowBreakWindow(idle);
    EXPECT_FALSE(PumpUntil([] { return Shown(); }, 400));
    delete idle;
    ASSERT_EQ(OciLibBreakFrm(), nullptr);

    TOCIDatabase* database = NewWaitingDatabase();
    database->StartWait();
    ASSERT_TRUE(PumpUntil([] { return Shown(); }));
    EXPECT_FALSE(IsWindowEnabled(Host->Handle()));
    delete database;
    EXPECT_EQ(OciLibBreakFrm(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Host->Handle()));
    Screen->SetCursor(crDefault);
}
