#include "ui/toolbar/ToolbarStartup.h"

#include "ui/toolbar/TbrHook.h"
#include "ui/toolbar/TbrItem.h"

namespace {

int StartCount = 0;

} // namespace

void StartToolbarLibrary()
{
    ++StartCount;
}

void StopToolbarLibrary()
{
    if (StartCount == 0)
        return;
    if (--StartCount == 0) {
        RemoveThreadHooks();
        FreeDeferredClicks();
    }
}
