// The editor family's start-up, counted: the first call sets the C run-time locale to
// "Japanese" and loads the family's own cursors (LoadEditorCursors); later calls only count.
// The units of the family that need it call it once each.
// Two units of the family initialise OLE, each at its first start and each undone at its last
// stop, so that the process holds two OLE initialisations while the family runs.
#pragma once

void StartEditorFamily();
// Undoes one StartEditorFamily; the last one lets OLE go.
void StopEditorFamily();
