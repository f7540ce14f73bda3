// Saves the screen as a PNG once a window of a given class is shown (for scripts/run on a
// virtual display):  snapshot CLASS FILE.png [seconds to wait, default 60]
// Exit code 0 when saved, 1 when no such window appeared, 2 on a usage or write error.
#include "WindowHarness.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main()
{
    std::vector<std::string> args = harness::CommandLineArguments();
    if (args.size() < 2) {
        fprintf(stderr, "usage: snapshot CLASS FILE.png [seconds]\n");
        return 2;
    }
    int seconds = args.size() > 2 ? atoi(args[2].c_str()) : 60;

    HWND wnd = nullptr;
    for (int i = 0; i < seconds * 10 && !(wnd && IsWindowVisible(wnd)); ++i) {
        wnd = FindWindowA(args[0].c_str(), nullptr);
        if (!(wnd && IsWindowVisible(wnd)))
            Sleep(100);
    }
    if (!wnd || !IsWindowVisible(wnd))
        return 1;
    return harness::SaveScreen(wnd, args[1]) ? 0 : 2;
}
