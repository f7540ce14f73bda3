/*
 * Rate-limits a pump callback by comparing clock readings.
 */
#include "compare/engine/Pump.h"

#include <windows.h>

TPumpThrottle::TPumpThrottle(std::function<void()> Pump, unsigned IntervalMs, std::function<uint32_t()> Clock)
    : FPump(std::move(Pump)), FClock(std::move(Clock)), FInterval(IntervalMs)
{
    if (!FClock)
        FClock = [] { return static_cast<uint32_t>(GetTickCount()); };
}

void TPumpThrottle::operator()()
{
    const uint32_t now = FClock();
    // Unsigned difference: the tick count wraps after 49 days.
    if (FStarted && now - FLast < FInterval)
        return;
    FStarted = true;
    // Set before the pump runs, so a call made from inside it within the interval returns early
    // instead of nesting.
    FLast = now;
    ++FRuns;
    if (FPump)
        FPump();
}
