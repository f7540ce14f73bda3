// The popup animation: one record per thread, a worker thread per animation.
//
// The record lives on the heap, reached through a fiber-local slot whose callback ends the
// thread's animation when the thread ends. (A thread_local object with a destructor would not
// do on this toolchain: a thread's thread_local storage is released before the destructors
// registered for it run.) That callback runs under the loader lock, which a worker that has not
// started yet needs in order to start: so there the worker is stopped and left to free the
// record itself when it ends, instead of being joined.
//
// A step message that finds the worker finished ends the animation instead of being applied:
// applied, it would set a region from the last step after the finish removed it, and copy from
// the snapshot the finish freed.
#include "ui/toolbar/TbrAnim.h"

#include "framework/Handles.h"

#include <process.h>

#include <atomic>
#include <mutex>

namespace {

struct TAnimateData
{
    DWORD Sequence = 0;
    HWND Wnd = nullptr;
    DWORD Time = 0;
    bool Blend = false;
    std::atomic<int> CurStep{0};
    HDC ScreenDC = nullptr;
    HDC BmpDC = nullptr;
    HBITMAP Bmp = nullptr;
    HGDIOBJ OldBmp = nullptr;
    RECT ExcludeRect{};
    SIZE Size{};
    std::atomic<LONG> LastX{0}, LastY{0};
    TAnimationDirection Dir = 0;
    std::atomic<int> StopFlag{0};
    std::atomic<int> Finished{0};
    std::atomic<int> Pending{0};
    TUpdateLayeredWindowProc UpdateLayered = nullptr;
};

struct TThreadAnimation
{
    TAnimateData Data;
    DWORD Counter = 0;
    HANDLE Worker = nullptr;
    // 1 once the thread has ended (the worker frees the state), 2 once the worker has.
    std::atomic<int> Orphaned{0};
};

std::atomic<TUpdateLayeredWindowProc> GUpdateLayered{nullptr};
DWORD GSlot = FLS_OUT_OF_INDEXES;
std::once_flag GSlotMade;

void WINAPI ThreadEnding(void* Value);

DWORD Slot()
{
    std::call_once(GSlotMade, [] { GSlot = FlsAlloc(&ThreadEnding); });
    return GSlot;
}

// The calling thread's animation state; made when Make.
TThreadAnimation* ThreadAnimation(bool Make)
{
    DWORD slot = Slot();
    if (slot == FLS_OUT_OF_INDEXES)
        return nullptr;
    auto* state = static_cast<TThreadAnimation*>(FlsGetValue(slot));
    if (!state && Make) {
        state = new TThreadAnimation();
        FlsSetValue(slot, state);
    }
    return state;
}

void FinishPopupAnimation(TThreadAnimation* State)
{
    TAnimateData& d = State->Data;
    HWND wnd = d.Wnd;
    if (!wnd)
        return;
    if (d.Blend)
        SetWindowLongA(wnd, GWL_EXSTYLE, GetWindowLongA(wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    else
        SetWindowRgn(wnd, nullptr, FALSE);
    if (d.ScreenDC && d.BmpDC)
        BitBlt(d.ScreenDC, 0, 0, d.Size.cx, d.Size.cy, d.BmpDC, 0, 0, SRCCOPY);
    if (d.BmpDC) {
        SelectObject(d.BmpDC, d.OldBmp);
        DeleteDC(d.BmpDC);
    }
    if (d.Bmp)
        DeleteObject(d.Bmp);
    if (d.ScreenDC)
        ReleaseDC(wnd, d.ScreenDC);
    d.BmpDC = nullptr;
    d.Bmp = nullptr;
    d.OldBmp = nullptr;
    d.ScreenDC = nullptr;
    d.Wnd = nullptr;
    SendMessageA(wnd, WM_TBANIM_ENDED, 0, 0);
}

void EndAnimationOf(TThreadAnimation* State, HWND Wnd)
{
    if (!State || !State->Worker || (Wnd && Wnd != State->Data.Wnd))
        return;
    State->Data.StopFlag.store(-1, std::memory_order_relaxed);
    WaitForSingleObject(State->Worker, INFINITE);
    CloseHandle(State->Worker);
    State->Worker = nullptr;
    FinishPopupAnimation(State);
}

void WINAPI ThreadEnding(void* Value)
{
    auto* state = static_cast<TThreadAnimation*>(Value);
    if (!state)
        return;
    if (!state->Worker) {
        delete state;
        return;
    }
    state->Data.StopFlag.store(-1, std::memory_order_relaxed);
    CloseHandle(state->Worker);
    state->Worker = nullptr;
    FinishPopupAnimation(state);
    if (state->Orphaned.exchange(1) == 2)
        delete state; // the worker has ended already
}

unsigned __stdcall AnimationThreadProc(void* Arg)
{
    auto* state = static_cast<TThreadAnimation*>(Arg);
    auto& d = state->Data;
    // Set before the worker was made, and never changed while it runs.
    const HWND wnd = d.Wnd;
    const LPARAM sequence = static_cast<LPARAM>(d.Sequence);
    const DWORD start = GetTickCount();
    const int initial = d.CurStep.load(std::memory_order_relaxed);
    DWORD now = start;
    while (d.StopFlag.load(std::memory_order_relaxed) == 0) {
        LONG elapsed = static_cast<LONG>(now - start);
        if (elapsed < 0 || elapsed >= static_cast<LONG>(d.Time))
            break;
        int step = static_cast<int>(elapsed * 255 / static_cast<LONG>(d.Time)) + initial;
        if (step < 0 || step >= 255)
            break;
        POINT p{};
        GetCursorPos(&p);
        bool moved = p.x != d.LastX.load(std::memory_order_relaxed) || p.y != d.LastY.load(std::memory_order_relaxed);
        if (moved && PtInRect(&d.ExcludeRect, p))
            break; // the user already points into the popup
        d.LastX.store(p.x, std::memory_order_relaxed);
        d.LastY.store(p.y, std::memory_order_relaxed);
        if (step > d.CurStep.load(std::memory_order_relaxed)) {
            d.CurStep.store(step, std::memory_order_relaxed);
            if (d.Pending.exchange(1, std::memory_order_relaxed) == 0)
                SendNotifyMessageA(wnd, WM_TBANIM_STEP, 0, sequence);
        }
        while (GetTickCount() - now < 10)
            Sleep(5);
        now = GetTickCount();
    }
    d.Finished.store(-1, std::memory_order_relaxed);
    if (state->Orphaned.load() == 0)
        SendNotifyMessageA(wnd, WM_TBANIM_STEP, 0, sequence);
    if (state->Orphaned.exchange(2) == 1)
        delete state; // its thread has ended
    return 0;
}

} // namespace

void BindAnimationFunctions()
{
    if (HMODULE user = GetModuleHandleA("user32.dll"))
        GUpdateLayered.store(reinterpret_cast<TUpdateLayeredWindowProc>(
            reinterpret_cast<void*>(GetProcAddress(user, "UpdateLayeredWindow"))));
}

TUpdateLayeredWindowProc SetUpdateLayeredWindowProc(TUpdateLayeredWindowProc Proc)
{
    return GUpdateLayered.exchange(Proc);
}

TUpdateLayeredWindowProc UpdateLayeredWindowProc()
{
    return GUpdateLayered.load();
}

void StartPopupAnimation(HWND Wnd, bool Blend, TAnimationDirection Dir)
{
    EndPopupAnimation(nullptr);
    TThreadAnimation* state = ThreadAnimation(true);
    if (!state) {
        SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, 0x57);
        return;
    }
    TAnimateData& d = state->Data;
    // The record afresh.
    d.Sequence = ++state->Counter;
    d.Wnd = Wnd;
    d.Dir = Dir;
    d.UpdateLayered = GUpdateLayered.load();
    d.Blend = Blend && d.UpdateLayered;
    d.StopFlag.store(0);
    d.Finished.store(0);
    state->Orphaned.store(0);
    d.Pending.store(0);
    POINT cursor{};
    GetCursorPos(&cursor);
    d.LastX.store(cursor.x);
    d.LastY.store(cursor.y);
    RECT client;
    GetClientRect(Wnd, &client);
    MapWindowPoints(Wnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    d.ExcludeRect = client;
    RECT window;
    GetWindowRect(Wnd, &window);
    d.Size = SIZE{window.right - window.left, window.bottom - window.top};

    // The snapshot of the finished window.
    d.ScreenDC = GetDCEx(Wnd, nullptr, DCX_WINDOW | DCX_CACHE);
    d.Bmp = CreateCompatibleBitmap(d.ScreenDC, d.Size.cx, d.Size.cy);
    d.BmpDC = CreateCompatibleDC(d.ScreenDC);
    d.OldBmp = SelectObject(d.BmpDC, d.Bmp);
    SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(d.BmpDC),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);

    if (d.Blend) {
        SetWindowLongA(Wnd, GWL_EXSTYLE, GetWindowLongA(Wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        d.Time = 175;
        d.CurStep.store(40);
        POINT origin{window.left, window.top}, source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 40, 0};
        d.UpdateLayered(Wnd, nullptr, &origin, &d.Size, d.BmpDC, &source, 0, &blend, ULW_ALPHA);
    } else {
        d.Time = 150;
        d.CurStep.store(0);
        HRGN empty = CreateRectRgn(0, 0, 0, 0);
        if (!SetWindowRgn(Wnd, empty, FALSE))
            DeleteObject(empty);
    }
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, 0x425F);

    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AnimationThreadProc, state, CREATE_SUSPENDED, &id));
    if (!handle) {
        FinishPopupAnimation(state);
        return;
    }
    state->Worker = handle;
    ResumeThread(handle);
}

void EndPopupAnimation(HWND Wnd)
{
    EndAnimationOf(ThreadAnimation(false), Wnd);
}

void StepPopupAnimation(const TMessage& Message)
{
    TThreadAnimation* state = ThreadAnimation(false);
    if (!state || !state->Data.Wnd || static_cast<DWORD>(Message.LParam) != state->Data.Sequence)
        return;
    TAnimateData& d = state->Data;
    if (d.Finished.load(std::memory_order_relaxed)) {
        EndAnimationOf(state, d.Wnd);
        return;
    }
    const int step = d.CurStep.load(std::memory_order_relaxed);
    if (d.Blend) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(step), 0};
        d.UpdateLayered(d.Wnd, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA);
    } else {
        const int w = d.Size.cx, h = d.Size.cy;
        int y = (d.Dir & adDown) ? MulDiv(h, step, 255) - h : (d.Dir & adUp) ? h - MulDiv(h, step, 255) : 0;
        int x = (d.Dir & adRight) ? MulDiv(w, step, 255) - w : (d.Dir & adLeft) ? w - MulDiv(w, step, 255) : 0;
        HRGN region = CreateRectRgn(x, y, x + w, y + h);
        if (!SetWindowRgn(d.Wnd, region, FALSE))
            DeleteObject(region);
        BitBlt(d.ScreenDC, x, y, w, h, d.BmpDC, 0, 0, SRCCOPY);
    }
    d.Pending.store(0, std::memory_order_relaxed);
}

HWND AnimatedWindow()
{
    TThreadAnimation* state = ThreadAnimation(false);
    return state && state->Worker ? state->Data.Wnd : nullptr;
}

HANDLE DuplicateAnimationWorker()
{
    TThreadAnimation* state = ThreadAnimation(false);
    if (!state || !state->Worker)
        return nullptr;
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), state->Worker, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}
