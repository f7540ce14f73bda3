// The Unicode control library's start-up, counted: the first start runs the units' start-ups
// (UniForms: the application object, then the message hook where the wide functions are used;
// UniControls: the list of wide stores, the list of wide controls and the two atoms; UniMenus:
// its popup list), the last stop their exits in reverse. A start after the last stop starts
// anew.
#pragma once

void StartUnicodeLibrary();
// Undoes one StartUnicodeLibrary; nothing when none is running.
void StopUnicodeLibrary();
