#include "ui/theme/ThmStartup.h"

#include "ui/theme/SkItem.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmThemes.h"
#include "ui/theme/ThmUtils.h"

namespace {

int StartCount = 0;

struct TUnit
{
    void (*Start)();
    void (*Stop)();
};
// In unit order: each builds on those before it.
constexpr TUnit kUnits[] = {{StartThmUtils, StopThmUtils},
                            {StartThmThemes, StopThmThemes},
                            {StartThmDefaultTheme, StopThmDefaultTheme},
                            {StartThm, StopThm},
                            {StartSkItem, StopSkItem}};
constexpr int kUnitCount = static_cast<int>(sizeof kUnits / sizeof kUnits[0]);

} // namespace

void StartThemedLayer()
{
    if (StartCount > 0) {
        ++StartCount;
        return;
    }
    // A unit that fails to start undoes those before it: the layer is then not started at all.
    int started = 0;
    try {
        for (; started < kUnitCount; ++started)
            kUnits[started].Start();
    } catch (...) {
        while (started-- > 0)
            kUnits[started].Stop();
        throw;
    }
    StartCount = 1;
}

void StopThemedLayer()
{
    if (StartCount == 0 || --StartCount > 0)
        return;
    for (int i = kUnitCount - 1; i >= 0; --i)
        kUnits[i].Stop();
}

int ThemedLayerStarts()
{
    return StartCount;
}
