#include "ui/unicode/UniLibrary.h"

#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniForms.h"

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
    StartCount = 1;
}

void StopUnicodeLibrary()
{
    if (StartCount == 0 || --StartCount > 0)
        return;
    StopUniControls();
    StopUniForms();
}
