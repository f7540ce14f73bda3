// The toolbar library's start-up and exit, counted: the first start does the units'
// start-ups, the last stop their exits (the calling thread's window hooks and deferred click
// queue are removed, the accessibility objects that clients still hold are disconnected and
// COM is uninitialized when the start's initialization step initialized it).
// Both programs call the pair between the Unicode library's and the themed layer's
// (ui/ControlLibraries.h); neither shows a toolbar, so both calls cost nothing visible.
#pragma once

void StartToolbarLibrary();
// Undoes one StartToolbarLibrary; nothing when none is open.
void StopToolbarLibrary();
