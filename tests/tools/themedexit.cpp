// Starts and stops the themed layer, then ends after the milliseconds its argument gives: the
// layer's sound warm-up thread may be at any point of its life when the process ends.
#include "ui/theme/ThmStartup.h"

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const int ms = argc > 1 ? std::atoi(argv[1]) : 0;
    StartThemedLayer();
    StopThemedLayer();
    if (ms > 0)
        Sleep(static_cast<DWORD>(ms));
    return 0;
}
