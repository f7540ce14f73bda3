// Window messages as the framework hands them to handlers, and hidden utility windows.
#pragma once

#include <windows.h>

#include <functional>

struct TMessage
{
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

using TWndMethod = std::function<void(TMessage& Message)>;

// Private messages of the framework's controls (above WM_APP's range used by programs).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_RELEASE = CM_BASE + 33; // a form frees itself once the queue reaches it

// Creates a hidden top-level window whose messages go to Method; messages it leaves
// with Result 0 and that it does not handle should be passed to DefWindowProc by it.
// An exception leaving Method is handed to the application (ApplicationHandleException).
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

inline int LoSmallInt(LPARAM Value) { return static_cast<short>(LOWORD(Value)); }
inline int HiSmallInt(LPARAM Value) { return static_cast<short>(HIWORD(Value)); }
