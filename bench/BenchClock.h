// The benchmarks' clock: seconds from the performance counter (no <chrono> in our code).
#pragma once

#include <windows.h>

inline double Seconds()
{
    static const double freq = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return static_cast<double>(v.QuadPart);
    }();
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart / freq;
}
