// The popup animation (slide and fade, with menu animation switched on for the test) and the
// popup sound.
#include "TbrViewHost.h"
#include "TempParameter.h"
#include "TestIsolation.h"

#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

namespace tbranim_test {

using tbrtest::TempParameter;
using tbrview::OpenAt;

// Menu animation on, sliding (no fade) unless Fade.
struct TAnimationOn
{
    explicit TAnimationOn(bool Fade)
        : animation(SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, TRUE), fade(SPI_GETMENUFADE, SPI_SETMENUFADE, Fade)
    {
    }
    // Construction follows declaration order, so menu animation is switched on before the fade
    // setting is written, and destruction runs the other way round.
    TempParameter animation, fade;
};

struct TRoot
{
    TRoot()
    {
        for (int i = 0; i < 12; ++i) {
            auto* item = new TTbrCustomItem(nullptr);
            item->SetCaption("アニメーション" + std::to_string(i));
            root.Add(item);
        }
    }
    TTbrCustomItem root{nullptr};
};

// The alphas the fade gave UpdateLayeredWindow.
std::vector<int> GAlphas;
BOOL WINAPI RecordAlpha(HWND Wnd, HDC Dst, POINT* Pos, SIZE* Size, HDC Src, POINT* SrcPos, COLORREF Key,
                        BLENDFUNCTION* Blend, DWORD Flags)
{
    // A call without a blend is recorded as -1, which fails the tests on the list: in front it is
    // not 40, and after 40 it breaks the ascending order. Nothing is passed on to the system, so
    // the alphas are only noted.
    GAlphas.push_back(Blend ? Blend->SourceConstantAlpha : -1);
    return TRUE;
}

bool WorkerGone(HANDLE Worker)
{
    // A null handle counts as not gone, so a failed duplication cannot pass for a finished worker.
    // The zero timeout only asks for the present state: when this is true straight after a call,
    // the worker ended before that call returned.
    return Worker && WaitForSingleObject(Worker, 0) == WAIT_OBJECT_0;
}

TEST(TbrAnim, SlideGrowsItsRegionAndEnds)
{
    TAnimationOn on(false);
    TRoot r;
    // The cursor has to be away from the popup at 300,200, because moving into it ends the slide
    // early.
    harness::MoveCursor(0, 0);
    std::unique_ptr<TTbrPopupWindow> popup(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{300, 200}, false, false, false));
    HWND wnd = popup->Handle();
    ASSERT_EQ(AnimatedWindow(), wnd);
    // A handle of the test's own, still usable for waiting once the animation is over; the test
    // has to close it.
    HANDLE worker = DuplicateAnimationWorker();
    std::vector<LONG> heights;
    // Each pass empties the message queue and then samples the region once, so several steps
    // handled in one pass show up as a single height.
    harness::WaitUntil([&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The part of the window the region lets show.
        RECT box{}, window, shown;
        GetWindowRect(wnd, &window);
        // Window regions are measured from the window's own top left corner, so the screen
        // rectangle is moved to the origin before the two are compared.
        OffsetRect(&window, -window.left, -window.top);
        // ERROR here means the window has no region, as after the last step; that pass adds no
        // height.
        if (GetWindowRgnBox(wnd, &box) != ERROR) {
            // The region may reach beyond the window, so only the overlap counts: a box from -150
            // to 90 on a window 240 high gives 90. No overlap gives 0.
            LONG height = IntersectRect(&shown, &box, &window) ? shown.bottom - shown.top : 0;
            // Repeats are dropped, so 10, 10, 25, 60 is kept as three heights. A drop would still
            // be recorded and would fail the sorted check.
            if (heights.empty() || heights.back() != height)
                heights.push_back(height);
        }
        return AnimatedWindow() == nullptr;
    }, 3000);
    EXPECT_GE(heights.size(), 3u) << "step by step";
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    RECT box{};
    EXPECT_EQ(GetWindowRgnBox(wnd, &box), ERROR) << "no region left at the end";
    // The worker may take a moment longer than the animation itself, hence a wait with a limit
    // instead of a single check.
    EXPECT_TRUE(harness::WaitUntil([&] { return WorkerGone(worker); }, 2000));
    CloseHandle(worker);
    // The final picture is the popup's own.
    harness::Pump();
    RECT rect;
    GetWindowRect(wnd, &rect);
    auto screen = harness::CaptureScreen(rect);
    // The bitmap has the size of the whole window, frame included, so pixel 0,0 is the same point
    // here and in the screen capture.
    TBitmap print(rect.right - rect.left, rect.bottom - rect.top);
    SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(print.Canvas()->Handle()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    int different = 0;
    for (int y = 0; y < print.Height(); ++y)
        for (int x = 0; x < print.Width(); ++x)
            different += harness::Rgb(screen->Pixel(x, y)) != harness::Rgb(print.Pixel(x, y));
    EXPECT_EQ(different, 0);
}

TEST(TbrAnim, FadeFromFortyAndEndsOpaque)
{
    TAnimationOn on(true);
    TRoot r;
    GAlphas.clear();
    TUpdateLayeredWindowProc old = SetUpdateLayeredWindowProc(&RecordAlpha);
    harness::MoveCursor(0, 0);
    std::unique_ptr<TTbrPopupWindow> popup(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{300, 200}, false, false, false));
    HWND wnd = popup->Handle();
    EXPECT_TRUE(GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    harness::WaitUntil([&] {
        harness::Pump();
        return AnimatedWindow() == nullptr;
    }, 3000);
    // Put back before the first ASSERT, which leaves the function on failure and would otherwise
    // keep the recorder installed for later tests.
    SetUpdateLayeredWindowProc(old);
    // Has to stop the test when it fails, since front() and back() need a list that is not empty.
    ASSERT_GE(GAlphas.size(), 2u);
    EXPECT_EQ(GAlphas.front(), 40);
    EXPECT_TRUE(std::is_sorted(GAlphas.begin(), GAlphas.end()));
    // The fade stops short of 255: full opacity comes from dropping the layered style, not from a
    // last alpha.
    EXPECT_LT(GAlphas.back(), 255);
    EXPECT_FALSE(GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED) << "the style goes at the end";
}

TEST(TbrAnim, EndedEarly)
{
    TAnimationOn on(false);
    TRoot r;
    {
        // The cursor moving into the popup ends the slide at the worker's next pass.
        harness::MoveCursor(0, 0);
        std::unique_ptr<TTbrPopupWindow> popup(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{300, 200}, false, false, false));
        HWND wnd = popup->Handle();
        HANDLE worker = DuplicateAnimationWorker();
        RECT client;
        GetClientRect(wnd, &client);
        // A RECT is passed as two points, turning both corners into screen coordinates. With a
        // client area starting at 303,203 the cursor then goes to 313,213.
        MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        SetCursorPos(client.left + 10, client.top + 10);
        EXPECT_TRUE(harness::WaitUntil([&] { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; }, 1000));
        harness::Pump();
        RECT box{};
        EXPECT_EQ(GetWindowRgnBox(wnd, &box), ERROR) << "the whole window shows";
        CloseHandle(worker);
    }
    {
        // A second animation ends the first, which shows its final picture; the first's step
        // messages are then ignored.
        harness::MoveCursor(0, 0);
        std::unique_ptr<TTbrPopupWindow> first(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{100, 100}, false, false, false));
        HANDLE firstWorker = DuplicateAnimationWorker();
        std::unique_ptr<TTbrPopupWindow> second(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{400, 100}, false, false, false));
        // No messages are pumped between the two openings, so the first worker must have ended
        // inside the second OpenPopup.
        EXPECT_TRUE(WorkerGone(firstWorker)) << "joined";
        RECT box{};
        EXPECT_EQ(GetWindowRgnBox(first->Handle(), &box), ERROR);
        EXPECT_EQ(AnimatedWindow(), second->Handle());
        TMessage stale{WM_TBANIM_STEP, 0, 0, 0};
        stale.LParam = 0; // an earlier sequence
        // Called directly instead of posted, so the stale step is certain to arrive while the
        // second animation runs; that one must carry on.
        StepPopupAnimation(stale);
        EXPECT_EQ(AnimatedWindow(), second->Handle());
        CloseHandle(firstWorker);
        // EndPopupAnimation joins the worker.
        HANDLE secondWorker = DuplicateAnimationWorker();
        // Null names no window, yet the running animation of the second popup is expected to end.
        EndPopupAnimation(nullptr);
        EXPECT_TRUE(WorkerGone(secondWorker));
        CloseHandle(secondWorker);
    }
    {
        // A popup destroyed mid-animation joins its worker.
        harness::MoveCursor(0, 0);
        std::unique_ptr<TTbrPopupWindow> popup(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{300, 200}, false, false, false));
        HANDLE worker = DuplicateAnimationWorker();
        ASSERT_NE(worker, nullptr);
        popup.reset();
        EXPECT_TRUE(WorkerGone(worker));
        EXPECT_EQ(AnimatedWindow(), nullptr);
        CloseHandle(worker);
    }
}

TEST(TbrAnim, AThreadThatEndsEndsItsAnimation)
{
    struct TShared
    {
        HANDLE Worker = nullptr;
        HWND Wnd = nullptr;
    } shared;
    // A lambda without captures converts to a plain thread function, so the results travel through
    // the pointer to shared. They are read only after the wait for the thread.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* Data) -> DWORD {
            auto* s = static_cast<TShared*>(Data);
            // The window belongs to the thread that creates it, so it is made in here and not by
            // the test's main thread.
            s->Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 100, 100, 120, 80, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
            harness::MoveCursor(0, 0);
            StartPopupAnimation(s->Wnd, false, adDown);
            s->Worker = DuplicateAnimationWorker();
            return 0; // ends with the animation running
        },
        &shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_NE(shared.Worker, nullptr);
    EXPECT_EQ(WaitForSingleObject(shared.Worker, 2000), WAIT_OBJECT_0) << "stopped as the thread ended";
    RECT box{};
    EXPECT_EQ(GetWindowRgnBox(shared.Wnd, &box), ERROR) << "the final picture: no region left";
    CloseHandle(shared.Worker);
}

TEST(TbrAnim, OffShowsAtOnce)
{
    TempParameter off(SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, FALSE);
    TRoot r;
    auto popup = OpenAt(&r.root, POINT{300, 200});
    EXPECT_TRUE(IsWindowVisible(popup->Handle()));
    EXPECT_EQ(AnimatedWindow(), nullptr);
}

TEST(TbrAnimGdi, FiftyOfEachLeaveNothing)
{
    TRoot r;
    harness::MoveCursor(0, 0);
    // One popup is opened and dropped before counting, so GDI objects created once on first use
    // are already part of the baseline.
    OpenAt(&r.root, POINT{300, 200});
    const int before = harness::GdiObjectCount();
    for (BOOL fade : {FALSE, TRUE}) {
        TAnimationOn on(fade);
        for (int i = 0; i < 50; ++i) {
            std::unique_ptr<TTbrPopupWindow> popup(r.root.OpenPopup(nullptr, nullptr, tbpaLeft, POINT{300, 200}, false, false, false));
            // Odd rounds play to the end and even ones destroy the popup while it may still be
            // animating: 25 of each for the slide and 25 of each for the fade.
            if (i % 2)
                harness::WaitUntil([] {
                    harness::Pump();
                    return AnimatedWindow() == nullptr;
                }, 2000);
        }
    }
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

// ---- Sound ---------------------------------------------------------------------------------

struct TSoundHeard
{
    bool Visible;
    bool Painted;
};
std::vector<TSoundHeard> GSounds;
HWND GSoundWindow = nullptr;

BOOL WINAPI HearSound(LPCSTR Sound, HMODULE, DWORD Flags)
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function returning BOOL.
    EXPECT_STREQ(Sound, "MenuPopup");
    EXPECT_EQ(Flags, DWORD(0x10013));
    HWND wnd = nullptr;
    // The callback keeps going after a match, so the last popup found on this thread wins; wnd
    // stays null if there is none.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND W, LPARAM Data) {
            if (harness::ClassName(W) == "TTbrPopupWindow")
                *reinterpret_cast<HWND*>(Data) = W;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&wnd));
    RECT update{};
    // Painted means that no area is waiting to be redrawn. A hidden window has none either, so it
    // says something only together with Visible. Without a popup both are false.
    GSounds.push_back({wnd && IsWindowVisible(wnd) != 0, wnd && !GetUpdateRect(wnd, &update, FALSE)});
    return TRUE;
}

TEST(TbrPopupSound, FirstPaintedThenSoundLaterSoundFirst)
{
    const std::string key = "AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current";
    TSetAsideKey aside(HKEY_CURRENT_USER, key);
    TRoot r;
    TPlaySoundProc old = SetPopupSoundProc(&HearSound);
    GSounds.clear();
    OpenAt(&r.root, POINT{300, 200});
    EXPECT_TRUE(GSounds.empty()) << "no key, no sound";
    {
        HKEY k = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        const char wav[] = "C:\\windows\\media\\menu.wav";
        // The null name writes the key's default value, and sizeof includes the terminating zero
        // that a REG_SZ value needs.
        RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wav), sizeof wav);
        RegCloseKey(k);
    }
    // Makes the next opening count as the first again, whatever was opened earlier in the process.
    ResetPopupSoundPlayed();
    // Each result is a temporary that is gone at the end of its statement, so the first popup is
    // not there to be found when the second one sounds.
    OpenAt(&r.root, POINT{300, 200});
    OpenAt(&r.root, POINT{300, 200});
    SetPopupSoundProc(old);
    ASSERT_EQ(GSounds.size(), 2u);
    EXPECT_TRUE(GSounds[0].Visible && GSounds[0].Painted) << "the first: shown and painted first";
    EXPECT_FALSE(GSounds[1].Visible) << "later ones: the sound first";
}

} // namespace tbranim_test
