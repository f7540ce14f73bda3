// The layer's start-up order, the menu animation object and the sound warm-up thread.
#include "ui/theme/Thm.h"
#include "ui/theme/ThmStartup.h"
#include "ui/theme/ThmThemes.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <string>

namespace warm_up_test {

// The threads of this process, by a Toolhelp snapshot.
int ProcessThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Waits for a warm-up thread an earlier start of this process made to be gone.
void WaitForEarlierWarmUp()
{
    if (!SoundWarmUpStarted())
        return;
    ASSERT_TRUE(harness::WaitUntil([] { return SoundWarmUpClosedHandle() != nullptr; }, 5000));
    Sleep(50); // from closing its handle to its end
}

struct TStartOrder
{
    bool NexusMade = true, DefaultRegistered = true, AnimationMade = true;
};
TStartOrder StartOrderSeen;

TEST(ThmWarmUp, LayerStartsTheThreadFirstAndTheAnimationObjectLast)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    WaitForEarlierWarmUp();
    RearmSoundWarmUp();
    SetSoundWarmUpCreatedHook([] {
        StartOrderSeen = {Nexus != nullptr, FindThemeIndex("Default") >= 0, MenuAnimation != nullptr};
    });
    StartThemedLayer();
    SetSoundWarmUpCreatedHook(nullptr);
    EXPECT_TRUE(SoundWarmUpStarted());
    EXPECT_FALSE(StartOrderSeen.NexusMade);
    EXPECT_FALSE(StartOrderSeen.DefaultRegistered);
    EXPECT_FALSE(StartOrderSeen.AnimationMade);
    ASSERT_NE(MenuAnimation, nullptr);
    EXPECT_EQ(MenuAnimation->Style(), 1);
    EXPECT_NE(Nexus, nullptr);
    StopThemedLayer();
    EXPECT_EQ(MenuAnimation, nullptr);
    EXPECT_EQ(Nexus, nullptr);
}

// One thread more while the layer starts, gone within a second; a second start in the process
// makes none.
TEST(ThmWarmUp, OneShortThreadPerProcess)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    WaitForEarlierWarmUp();
    RearmSoundWarmUp();
    const int before = ProcessThreadCount();
    ASSERT_GT(before, 0);
    StartThemedLayer();
    EXPECT_EQ(ProcessThreadCount(), before + 1);
    EXPECT_TRUE(harness::WaitUntil([&] { return ProcessThreadCount() == before; }, 1000));
    StopThemedLayer();
    StartThemedLayer();
    EXPECT_EQ(ProcessThreadCount(), before);
    StopThemedLayer();
}

// The creating thread held up past the thread's sleep: the thread still closes the handle that
// was made for it, and ends with its own exit code.
TEST(ThmWarmUp, ThreadClosesTheHandleMadeForItWhenTheCreatorIsSlow)
{
    ASSERT_EQ(ThemedLayerStarts(), 0);
    WaitForEarlierWarmUp();
    RearmSoundWarmUp();
    SetSoundWarmUpCreatedHook([] { Sleep(400); });
    StartThemedLayer();
    SetSoundWarmUpCreatedHook(nullptr);
    const HANDLE created = SoundWarmUpCreatedHandle();
    ASSERT_NE(created, nullptr);
    // Its id, while the handle is still open (the thread holds it 250 ms from now).
    const DWORD id = GetThreadId(created);
    ASSERT_NE(id, 0u);
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0x4E494150u);
    CloseHandle(thread);
    EXPECT_EQ(SoundWarmUpClosedHandle(), created);
    StopThemedLayer();
}

// A process may end at any moment of the thread's life: before it sleeps, around its waking and
// after it is gone.
TEST(ThmWarmUp, ProcessEndsCleanlyWhateverTheThreadIsDoing)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe = path;
    exe = exe.substr(0, exe.find_last_of('\\') + 1) + "tools\\themedexit.exe";
    for (int ms : {0, 240, 260, 400}) {
        SCOPED_TRACE(ms);
        std::string command = "\"" + exe + "\" " + std::to_string(ms);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 15000), WAIT_OBJECT_0);
        DWORD code = 1;
        EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
        EXPECT_EQ(code, 0u);
        harness::EndProcess(process);
    }
}

// Each system steps the requested style down into the styles it supports.
TEST(ThmMenuAnimation, StyleSteppedDownToWhatTheSystemSupports)
{
    const struct
    {
        const char* System;
        DWORD Platform, Major, Minor;
        int Requested, Expected;
    } cases[] = {
        {"Windows 2000", VER_PLATFORM_WIN32_NT, 5, 0, 5, 5},
        {"Windows 2000", VER_PLATFORM_WIN32_NT, 5, 0, 255, 5},
        {"Windows 7", VER_PLATFORM_WIN32_NT, 6, 1, 7, 5},
        {"Windows 7", VER_PLATFORM_WIN32_NT, 6, 1, 3, 3},
        {"Windows NT 4.0", VER_PLATFORM_WIN32_NT, 4, 0, 5, 0},
        {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 5, 4},
        {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 255, 4},
        {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2, 2},
        {"Windows Me", VER_PLATFORM_WIN32_WINDOWS, 4, 90, 6, 4},
        {"Windows 95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1, 0},
        {"Windows 95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 255, 0},
        {"Win32s", VER_PLATFORM_WIN32s, 3, 10, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuAnimationStyleFor(c.Requested, c.Platform, c.Major, c.Minor), c.Expected)
            << c.System << " " << c.Requested;
    // This system (Wine answers Windows 7): the object steps 255 and 7 down to 5.
    TThmMenuAnimation animation(1);
    EXPECT_EQ(animation.Style(), 1);
    animation.SetStyle(255);
    EXPECT_EQ(animation.Style(), 5);
    animation.SetStyle(7);
    EXPECT_EQ(animation.Style(), 5);
    animation.SetStyle(0);
    EXPECT_EQ(animation.Style(), 0);
}

} // namespace warm_up_test
