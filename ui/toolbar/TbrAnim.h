// Animates a popup menu window as it opens: a fade through the layered window's alpha, or a
// slide of its picture behind a growing window region. A snapshot of the finished window is
// taken first (WM_PRINT); a worker thread only measures time and tells the window's thread
// which step to show (WM_TBANIM_STEP, sent as a notification so that the worker never waits for
// the window's thread); all drawing happens on the window's thread. At most one animation runs
// per thread: starting one ends the one before, which shows its final picture.
//
// What the worker and the window's thread share (the step reached, the cursor seen, the
// pending, stop and finished flags) is atomic. A thread that ends with an animation running
// ends it as it goes.
#pragma once

#include "framework/Messages.h"

#include <windows.h>

#include <cstdint>

using TAnimationDirection = uint8_t;
constexpr TAnimationDirection adLeft = 1;
constexpr TAnimationDirection adRight = 2;
constexpr TAnimationDirection adDown = 4;
constexpr TAnimationDirection adUp = 8;

constexpr UINT WM_TBANIM_STEP = 0x955;  // LParam: the animation's sequence number
constexpr UINT WM_TBANIM_ENDED = 0x956;

// Binds UpdateLayeredWindow of user32 (the library's start); without it a fade is a slide.
void BindAnimationFunctions();

// Shows Wnd (hidden, sized and placed) animated: faded in with Blend, else slid in from Dir.
void StartPopupAnimation(HWND Wnd, bool Blend, TAnimationDirection Dir);
// Ends the calling thread's animation (only when it animates Wnd, unless Wnd is null): the
// worker is stopped and joined, and the final picture shown. Nothing when none runs.
void EndPopupAnimation(HWND Wnd = nullptr);
// The window's answer to WM_TBANIM_STEP.
void StepPopupAnimation(const TMessage& Message);

// For tests: the window the calling thread animates (nullptr when none), and a duplicate of
// its worker's handle (nullptr when none; the caller closes it).
HWND AnimatedWindow();
HANDLE DuplicateAnimationWorker();

// UpdateLayeredWindow as bound; tests replace it to see the alphas. Returns the previous one.
using TUpdateLayeredWindowProc = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                               DWORD);
TUpdateLayeredWindowProc SetUpdateLayeredWindowProc(TUpdateLayeredWindowProc Proc);
TUpdateLayeredWindowProc UpdateLayeredWindowProc();
