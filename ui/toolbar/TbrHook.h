// Window events of the calling thread for objects that do not own the windows concerned
// (a dockable window watching its form being activated, moved or destroyed).
//
// Each thread has its own registrations and at most three Windows hooks, shared among them
// and reference-counted: WH_CALLWNDPROC (activation, application activation, position
// changes), WH_CBT (destruction) and WH_GETMESSAGE (messages fetched). A hook is installed
// when the first registration that needs it comes and removed when the last one goes.
//
// A registration is a (user, callback) pair; the callback's entry keeps its users newest
// first and the kinds given when the entry was made. Everything is thread_local, so no lock.
//
// Callbacks may register and unregister while they are called: the entries stay alive until
// the thread's outermost dispatch ends, the count is read at each step, and an entry whose
// last user has left is not called. A callback's exception ends at the hook's boundary (a
// message box from inside a hook procedure would re-enter it) and the next entry is called.
#pragma once

#include <windows.h>

enum THookKind
{
    hkActivate = 0,       // WM_ACTIVATE sent
    hkActivateApp = 1,    // WM_ACTIVATEAPP sent
    hkPosChanged = 2,     // WM_WINDOWPOSCHANGED sent
    hkDestroying = 3,     // a window is about to be destroyed
    hkMessageFetched = 4, // GetMessage or PeekMessage took a message (LParam is its MSG*)
};
// A set of THookKind: bit (1 << kind).
using THookKinds = unsigned;
constexpr THookKinds HookKind(THookKind Kind) { return 1u << Kind; }

// WParam and LParam as the message carries them; for hkMessageFetched WParam is the remove
// flag and LParam the MSG*, for hkDestroying both are 0.
using THookCallback = void (*)(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam);

// Registers User for Callback on the calling thread; Kinds counts only for a new callback.
// Registering the same pair again changes nothing.
void RegisterHookCallback(void* User, THookCallback Callback, THookKinds Kinds);
// Takes a registration back; an unknown pair changes nothing.
void UnregisterHookCallback(void* User, THookCallback Callback);
// Removes the calling thread's three hooks whatever their counts, and its registrations.
void RemoveThreadHooks();

// The calling thread's hook counts and which hooks are installed, in the order
// WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE. For tests.
struct THookState
{
    int Counts[3];
    bool Installed[3];
};
THookState ThreadHookState();
