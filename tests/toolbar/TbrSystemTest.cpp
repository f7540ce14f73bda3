// System settings on private registry keys and through SPI_SET... for this process only,
// monitor rectangles (a second monitor through the look-up seam) and mouse-leave tracking.
#include "ui/toolbar/TbrCommon.h"

#include "TempParameter.h"
#include "TestIsolation.h"
#include "WindowHarness.h"

#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks the helpers that read menu settings, find monitor rectangles and track the mouse, each
// against a state the test sets up itself. Registry tests write below this root, inside a
// TSetAsideKey made anew for each case, and pass the path to the function tested. Monitor tests
// swap in fake look-up functions with SetMonitorLookup, which has to be reset to null afterwards.
// The mouse test moves the real cursor and counts messages in a window procedure.
const char* const TestRoot = "Software\\Tovik\\ToolbarTests";

// Writes the terminating zero too, so "250" takes 4 bytes. A null Name sets the key's default
// value.
void SetString(HKEY Key, const char* Name, const std::string& Value)
{
    RegSetValueExA(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
}

TEST(TbrSettings, MenuDelayFromTheRegistry)
{
    struct Case
    {
        const char* Name;
        // False leaves the Desktop key uncreated, which is a different case from a key without the
        // value.
        bool Key;
        std::function<void(HKEY)> Set;
        // A missing key or value gives the default of 400, whereas a value that is present but
        // unusable gives 0: a wrong type, text that is no number, or 39 digits that make 40 bytes
        // with their zero. A negative delay is raised to 0.
        int Expected;
    } cases[] = {
        {"250", true, [](HKEY k) { SetString(k, "MenuShowDelay", "250"); }, 250},
        {"negative", true, [](HKEY k) { SetString(k, "MenuShowDelay", "-5"); }, 0},
        {"no value", true, [](HKEY) {}, 400},
        {"no key", false, [](HKEY) {}, 400},
        {"REG_DWORD", true, [](HKEY k) {
             DWORD v = 250;
             RegSetValueExA(k, "MenuShowDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
         }, 0},
        {"not a number", true, [](HKEY k) { SetString(k, "MenuShowDelay", "abc"); }, 0},
        {"40 bytes", true, [](HKEY k) { SetString(k, "MenuShowDelay", std::string(39, '1')); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stands outside the block below, so it is still in force when the delay is read.
        TSetAsideKey aside(HKEY_CURRENT_USER, TestRoot);
        std::string path = std::string(TestRoot) + "\\Desktop";
        if (c.Key) {
            TKeyHandle key;
            // Creates the missing keys along the path as well, so the root needs no call of its
            // own.
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      key.Put(), nullptr), ERROR_SUCCESS);
            c.Set(key.Get());
        }
        EXPECT_EQ(MenuShowDelayFromRegistry(path), c.Expected);
    }
}

TEST(TbrSettings, SoundSchemeHasSound)
{
    const std::string schemes = std::string(TestRoot) + "\\Schemes\\";
    struct Case
    {
        const char* Name;
        // Without a value the key is never created.
        std::optional<std::string> Value; // none: no key at all
        // False stores a default value of zero bytes, without even a terminating zero.
        bool WithData;
        bool Expected;
    } cases[] = {
        {"empty default value", std::string(), true, false},
        {"value without data", std::string(), false, false},
        // Three characters and their zero fill the 8 bytes read: read whole, not ERROR_MORE_DATA.
        {"a short name", std::string("x.w"), true, true},
        {"a sound", std::string("x.wav"), true, true},
        {"a long path", std::string("C:\\Windows\\Media\\Windows Menu Command.wav"), true, true},
        {"no key", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetAsideKey aside(HKEY_CURRENT_USER, TestRoot);
        if (c.Value) {
            TKeyHandle key;
            // The function under test gets only the sound's name and the prefix ending in a
            // backslash, so it has to build this same path.
            std::string path = schemes + "MenuPopup\\.Current";
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      key.Put(), nullptr), ERROR_SUCCESS);
            if (c.WithData)
                SetString(key.Get(), nullptr, *c.Value);
            else
                RegSetValueExA(key.Get(), nullptr, 0, REG_SZ, nullptr, 0);
        }
        EXPECT_EQ(SoundSchemeHasSound("MenuPopup", schemes), c.Expected);
    }
}

using tbrtest::TempParameter;

TEST(TbrSettings, FlatMenusAndKeyboardCuesBothWays)
{
    EXPECT_TRUE(IsXPOrLater());
    // Both values are tried, so at least one differs from what the machine had before.
    for (BOOL on : {FALSE, TRUE}) {
        SCOPED_TRACE(on);
        {
            // Each parameter has a block of its own, so the first is put back before the second is
            // changed.
            TempParameter flat(SPI_GETFLATMENU, SPI_SETFLATMENU, on);
            EXPECT_EQ(FlatMenusActive(), bool(on));
        }
        {
            TempParameter cues(SPI_GETKEYBOARDCUES, SPI_SETKEYBOARDCUES, on);
            EXPECT_EQ(KeyboardCuesShown(), bool(on));
        }
    }
}

TEST(TbrSettings, MenuDelayFromTheSystem)
{
    DWORD old = 0;
    SystemParametersInfoA(SPI_GETMENUSHOWDELAY, 0, &old, 0);
    // The new delay goes in the second argument, while reading uses the pointer. The final 0
    // neither saves it to the user's profile nor broadcasts the change.
    SystemParametersInfoA(SPI_SETMENUSHOWDELAY, 123, nullptr, 0);
    EXPECT_EQ(MenuShowDelayMs(), 123);
    SystemParametersInfoA(SPI_SETMENUSHOWDELAY, old, nullptr, 0);
    // Reading again after the change shows that the delay is not remembered from the first call.
    EXPECT_EQ(MenuShowDelayMs(), int(old));
}

// --- Monitors ---

bool SameRect(const RECT& A, const RECT& B)
{
    return EqualRect(&A, &B) != 0;
}

TEST(TbrMonitors, OneMonitorIsThePrimary)
{
    MONITORINFO info{};
    // GetMonitorInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const RECT inside{10, 10, 50, 50};
    for (bool work : {false, true}) {
        SCOPED_TRACE(work);
        const RECT& expected = work ? info.rcWork : info.rcMonitor;
        EXPECT_TRUE(SameRect(PrimaryMonitorRect(work), expected));
        EXPECT_TRUE(SameRect(MonitorRectOfRect(inside, work), expected));
        EXPECT_TRUE(SameRect(MonitorRectOfPoint(POINT{20, 20}, work), expected));
        // Far off every monitor: still the primary.
        EXPECT_TRUE(SameRect(MonitorRectOfPoint(POINT{-20000, 50000}, work), expected));
    }
}

// A second monitor left of the primary.
const RECT Primary{0, 0, 1024, 768}, PrimaryWork{0, 0, 1024, 740};
// Ends at x = 0, where the primary begins. Its work area loses 20 rows at the top and the
// primary's loses 28 at the bottom, so a mix-up of monitors or of areas shows in the result.
const RECT Left{-800, 0, 0, 600}, LeftWork{-800, 20, 0, 600};
// These handles are mere marks that the fake functions compare; no real monitor stands behind
// them.
HMONITOR const PrimaryMonitor = reinterpret_cast<HMONITOR>(1), LeftMonitor = reinterpret_cast<HMONITOR>(2),
               BrokenMonitor = reinterpret_cast<HMONITOR>(3);
// The structure size last given to FakeGetInfo, kept for the test to check.
DWORD InfoSize = 0;

// The far right is tested first and gives the monitor whose information cannot be read; negative
// positions belong to the left one.
HMONITOR Nearest(LONG X)
{
    return X >= 5000 ? BrokenMonitor : X < 0 ? LeftMonitor : PrimaryMonitor;
}

// Answers only a search for the nearest monitor, so a look-up with another flag gets null. The
// middle decides: {-500, 100, -400, 200} has its centre at x = -450, on the left monitor.
HMONITOR WINAPI FakeFromRect(LPCRECT R, DWORD Flags)
{
    return Flags == MONITOR_DEFAULTTONEAREST ? Nearest((R->left + R->right) / 2) : nullptr;
}

HMONITOR WINAPI FakeFromPoint(POINT P, DWORD Flags)
{
    return Flags == MONITOR_DEFAULTTONEAREST ? Nearest(P.x) : nullptr;
}

BOOL WINAPI FakeGetInfo(HMONITOR Monitor, LPMONITORINFO Info)
{
    // Recorded before the failure below, so the size can be checked for the broken monitor too.
    InfoSize = Info->cbSize;
    if (Monitor == BrokenMonitor)
        return FALSE;
    Info->rcMonitor = Monitor == LeftMonitor ? Left : Primary;
    Info->rcWork = Monitor == LeftMonitor ? LeftWork : PrimaryWork;
    return TRUE;
}

TMonitorApi TwoMonitors()
{
    return TMonitorApi{2, FakeFromRect, FakeFromPoint, FakeGetInfo};
}

// The same monitors, but with null in place of the function that reads their rectangles.
TMonitorApi TwoMonitorsWithoutInfo()
{
    return TMonitorApi{2, FakeFromRect, FakeFromPoint, nullptr};
}

TEST(TbrMonitors, SecondMonitorThroughTheLookUp)
{
    struct Restore
    {
        // A destructor resets the look-up however the test ends, so later tests see the real
        // monitors again.
        ~Restore() { SetMonitorLookup(nullptr); }
    } restore;
    SetMonitorLookup(TwoMonitors);
    struct Case
    {
        const char* Name;
        RECT Rect;
        bool Work;
        // The last case has its centre at x = 6050, where the information call fails, so the
        // primary's rectangle is expected instead.
        RECT Expected;
    } cases[] = {
        {"left monitor", {-500, 100, -400, 200}, false, Left},
        {"left work area", {-500, 100, -400, 200}, true, LeftWork},
        {"primary", {100, 100, 200, 200}, false, Primary},
        {"primary work area", {100, 100, 200, 200}, true, PrimaryWork},
        {"no monitor information", {6000, 100, 6100, 200}, false, PrimaryMonitorRect(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared for each case, so a size left by an earlier one cannot pass the check.
        InfoSize = 0;
        EXPECT_TRUE(SameRect(MonitorRectOfRect(c.Rect, c.Work), c.Expected));
        // 40 bytes is the plain MONITORINFO: two numbers of 4 bytes and two rectangles of 16.
        EXPECT_EQ(InfoSize, 40u);
        POINT centre{(c.Rect.left + c.Rect.right) / 2, (c.Rect.top + c.Rect.bottom) / 2};
        EXPECT_TRUE(SameRect(MonitorRectOfPoint(centre, c.Work), c.Expected));
    }
    SetMonitorLookup(TwoMonitorsWithoutInfo);
    // The point is on the left monitor, yet without an information function the primary's
    // rectangle is the answer.
    EXPECT_TRUE(SameRect(MonitorRectOfPoint(POINT{-500, 100}, false), PrimaryMonitorRect(false)));
}

// --- Mouse leave ---

int Leaves = 0;

// Counts the leave messages and still passes everything on to the default procedure.
LRESULT CALLBACK LeaveWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_MOUSELEAVE)
        ++Leaves;
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

TEST(TbrMouseLeave, LeaveArrivesOnceTheCursorGoes)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = LeaveWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TbrLeaveTest";
    RegisterClassA(&wc);
    TForm* host = harness::HostForm();
    HWND wnd = CreateWindowExA(0, "TbrLeaveTest", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, host->Handle(),
                               nullptr, nullptr, nullptr);
    // Raises the window above its siblings so that the cursor hits it; the flags make the zero
    // position and size ignored.
    SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    harness::Pump();
    POINT inside{50, 40};
    ClientToScreen(wnd, &inside);
    SetCursorPos(inside.x, inside.y);
    // Lets the cursor's move be handled before tracking starts.
    harness::Pump();
    Leaves = 0;

    // Tracking has to begin with the cursor inside. Were it elsewhere, the leave message would
    // come at once and the count below would not be 0.
    EXPECT_TRUE(TrackMouseLeave(wnd, TME_LEAVE));
    harness::Pump();
    EXPECT_EQ(Leaves, 0);
    // In the host's coordinates the window ends at (120, 100), so this point is well outside it.
    POINT outside{300, 250};
    ClientToScreen(host->Handle(), &outside);
    SetCursorPos(outside.x, outside.y);
    // The message is posted and arrives only while messages are pumped, hence the pumping inside
    // the wait of up to 3 seconds.
    EXPECT_TRUE(harness::WaitUntil([] {
        harness::Pump();
        return Leaves > 0;
    }, 3000));
    DestroyWindow(wnd);
}

} // namespace
