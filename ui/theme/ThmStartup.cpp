#include "ui/theme/ThmStartup.h"

#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"

namespace {

int StartCount = 0;

} // namespace

void StartThemedLayer()
{
    if (StartCount > 0) {
        ++StartCount;
        return;
    }
    // A unit that fails to start undoes those before it: the layer is then not started at all.
    StartThmUtils();
    try {
        StartThmThemes();
    } catch (...) {
        StopThmUtils();
        throw;
    }
    StartCount = 1;
}

void StopThemedLayer()
{
    if (StartCount == 0 || --StartCount > 0)
        return;
    StopThmThemes();
    StopThmUtils();
}

int ThemedLayerStarts()
{
    return StartCount;
}
