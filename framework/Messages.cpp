/*
 * Gives callers a hidden window that runs a std::function: the heap copy of the method hangs on
 * the window's user data, where the window procedure looks it up for each message.
 */
#include "framework/Messages.h"

#include "framework/System.h"

namespace {

const char kUtilWindowClass[] = "TPUtilWindow";

LRESULT CALLBACK UtilWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // Null during CreateWindowExA, whose messages arrive before the method is stored, after
    // DeallocateHWnd clears it, or when an empty Method was given.
    if (!method)
        return DefWindowProcA(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // A copy, because the handler may deallocate the window and its method.
    TWndMethod handler = *method;
    CallAtBoundary(nullptr, [&] { handler(message); });
    return message.Result;
}

void RegisterUtilClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA cls{};
    cls.lpfnWndProc = UtilWindowProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = kUtilWindowClass;
    if (!RegisterClassA(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError();
    // Set only on success, so a failed registration is tried again at the next call.
    registered = true;
}

} // namespace

HWND AllocateHWnd(TWndMethod Method)
{
    RegisterUtilClass();
    HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!wnd)
        RaiseLastOSError();
    if (Method)
        SetWindowLongPtrA(wnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(new TWndMethod(std::move(Method))));
    return wnd;
}

void DeallocateHWnd(HWND Wnd)
{
    if (!Wnd)
        return;
    auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    // Cleared before DestroyWindow, so WM_DESTROY and WM_NCDESTROY get default handling and never
    // reach the method.
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
    DestroyWindow(Wnd);
    delete method;
}
