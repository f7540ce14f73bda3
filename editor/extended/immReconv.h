// Hands a text back to the input method for reconversion.
#pragma once

#include <windows.h>
#include <imm.h>

#include <string>

// The input-method calls ReconvertString makes: the system's unless replaced (tests put a
// recording stand-in here, since no input method under test can reconvert).
struct TImmFunctions
{
    HWND(WINAPI* GetDefaultIMEWnd)(HWND Window);
    DWORD(WINAPI* GetProperty)(HKL Layout, DWORD Index);
    HIMC(WINAPI* GetContext)(HWND Window);
    BOOL(WINAPI* GetCompositionWindow)(HIMC Context, LPCOMPOSITIONFORM Form);
    BOOL(WINAPI* SetCompositionWindow)(HIMC Context, LPCOMPOSITIONFORM Form);
    BOOL(WINAPI* SetCompositionStringA)(HIMC Context, DWORD Index, LPVOID Comp, DWORD CompLength, LPVOID Read,
                                        DWORD ReadLength);
    BOOL(WINAPI* ReleaseContext)(HWND Window, HIMC Context);
};

// The system's entries.
const TImmFunctions& SystemImmFunctions();
// The table in use; assign to replace it, SystemImmFunctions() to restore it.
TImmFunctions& ImmFunctions();

// Gives Text to the input method of Window's default IME window for reconversion, its
// composition window placed at the client point (X, Y). Nothing when the keyboard layout's
// input method cannot take a reconversion string.
void ReconvertString(HWND Window, const std::string& Text, int X, int Y);

// "MSIMEReconvertRequest", registered at start-up; nothing here handles it.
UINT ReconvertRequestMessage();
