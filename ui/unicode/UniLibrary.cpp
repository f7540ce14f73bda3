/*
 * Runs the units' start-ups once for nested calls. The count becomes 1 after the last unit has
 * started, so a failure on the way leaves it 0.
 */
#include "ui/unicode/UniLibrary.h"

#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniForms.h"
#include "ui/unicode/UniMenus.h"

namespace {

int StartCount = 0;

} // namespace

void StartUnicodeLibrary()
{
    if (StartCount > 0) {
        ++StartCount;
        return;
    }
    StartUniForms();
    try {
        StartUniControls();
    } catch (...) {
        StopUniForms();
        throw;
    }
    StartUniMenus();
    StartCount = 1;
}

void StopUnicodeLibrary()
{
    if (StartCount == 0 || --StartCount > 0)
        return;
    StopUniMenus();
    StopUniControls();
    StopUniForms();
}
