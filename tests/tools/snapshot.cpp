// Saves the screen as a PNG once a window of a given class is shown (for scripts/run on a
// virtual display):  snapshot CLASS FILE.png [seconds to wait, default 60]
// Exit code 0 when saved, 1 when no such window appeared, 2 on a usage or write error.
#include "framework/Graphics.h"

#include "WindowHarness.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ToAnsi(const wchar_t* Text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_ACP, 0, Text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        fprintf(stderr, "usage: snapshot CLASS FILE.png [seconds]\n");
        return 2;
    }
    std::string cls = ToAnsi(argv[1]), file = ToAnsi(argv[2]);
    int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
    LocalFree(argv);

    HWND wnd = nullptr;
    for (int i = 0; i < seconds * 10 && !(wnd && IsWindowVisible(wnd)); ++i) {
        wnd = FindWindowA(cls.c_str(), nullptr);
        if (!(wnd && IsWindowVisible(wnd)))
            Sleep(100);
    }
    if (!wnd || !IsWindowVisible(wnd))
        return 1;
    // Let the window paint everything before the picture is taken.
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 5; ++i) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        Sleep(100);
    }
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    TBitmap bitmap(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(bitmap.Canvas()->Handle(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> png = harness::EncodePng(bitmap);
    FILE* out = fopen(file.c_str(), "wb");
    if (!out)
        return 2;
    bool written = fwrite(png.data(), 1, png.size(), out) == png.size();
    written = fclose(out) == 0 && written;
    return written ? 0 : 2;
}
