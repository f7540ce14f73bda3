/*
 * Counts nested starts, so that the first start and its matching last stop do the work; the popup
 * animation is ended before the hooks, click queue and font go.
 */
#include "ui/toolbar/ToolbarStartup.h"

#include "ui/toolbar/TbrAcc.h"
#include "ui/toolbar/TbrHook.h"
#include "ui/toolbar/TbrItem.h"

namespace {

int StartCount = 0;

} // namespace

void StartToolbarLibrary()
{
    if (StartCount++ == 0) {
        StartTbrAcc();
        CreateMenuFont();
        BindAnimationFunctions();
    }
}

void StopToolbarLibrary()
{
    if (StartCount == 0)
        return;
    if (--StartCount == 0) {
        EndPopupAnimation(nullptr);
        RemoveThreadHooks();
        FreeDeferredClicks();
        FreeMenuFont();
        StopTbrAcc();
    }
}
