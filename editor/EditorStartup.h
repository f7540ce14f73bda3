// The editor family's start-up, counted: the first call sets the C run-time locale to
// "Japanese"; later calls only count. The units of the family that need it call it once each.
#pragma once

void StartEditorFamily();
