// A message pump that runs at most once per interval: a call within the interval of the
// last run returns after one clock reading. Under Wine one run of the queue costs tens of
// microseconds, far more than a search step; a person sees nothing faster than a few
// milliseconds, so cancel and painting stay as responsive as before.
#pragma once

#include <cstdint>
#include <functional>

class TPumpThrottle
{
public:
    // Pump runs the queue; Clock gives milliseconds (GetTickCount by default).
    explicit TPumpThrottle(std::function<void()> Pump, unsigned IntervalMs = 5,
                           std::function<uint32_t()> Clock = {});
    void operator()();
    long long Runs() const { return FRuns; }

private:
    std::function<void()> FPump;
    std::function<uint32_t()> FClock;
    unsigned FInterval;
    uint32_t FLast = 0;
    bool FStarted = false;
    long long FRuns = 0;
};
