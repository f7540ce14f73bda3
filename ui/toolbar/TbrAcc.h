// Accessibility of the toolbar library's views: the events screen readers follow.
#pragma once

#include <windows.h>

// NotifyWinEvent of user32, bound on first use; nothing on a system without it.
void AccNotifyWinEvent(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId);
