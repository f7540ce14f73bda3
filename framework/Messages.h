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

// Creates a hidden top-level window whose messages go to Method; messages it leaves
// with Result 0 and that it does not handle should be passed to DefWindowProc by it.
// An exception leaving Method is handed to Application->HandleException.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
