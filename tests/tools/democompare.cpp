// Drives a running Lumvar.exe through one comparison for scripts/run on a virtual display:
// fills the target login of its start form, starts the comparison, answers the dump
// program's error boxes, waits for the result window and saves a picture of the screen.
//   democompare USER PASSWORD HOST FILE.png [seconds to wait, default 120]
// Prints the result window's count of changes. Exit code 0 when the result shows changes,
// 1 when a window did not come, a dump failed or nothing differs, 2 on a usage or write error.
#include "framework/Graphics.h"

#include "DumpProcess.h"
#include "WindowHarness.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ToAnsi(const wchar_t* Text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_ACP, 0, Text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

void Type(HWND Wnd, const std::string& Text)
{
    for (char c : Text)
        PostMessageA(Wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
}

HWND ShownWindow(const char* ClassName)
{
    HWND wnd = FindWindowA(ClassName, nullptr);
    return wnd && IsWindowVisible(wnd) ? wnd : nullptr;
}

bool SaveScreen(HWND Wnd, const std::string& FileName)
{
    // Let the window paint everything before the picture is taken.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 5; ++i) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(Wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        Sleep(100);
    }
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    TBitmap bitmap(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(bitmap.Canvas()->Handle(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> png = harness::EncodePng(bitmap);
    FILE* out = fopen(FileName.c_str(), "wb");
    if (!out)
        return false;
    bool written = fwrite(png.data(), 1, png.size(), out) == png.size();
    return fclose(out) == 0 && written;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 5) {
        fprintf(stderr, "usage: democompare USER PASSWORD HOST FILE.png [seconds]\n");
        return 2;
    }
    std::string user = ToAnsi(argv[1]), password = ToAnsi(argv[2]), host = ToAnsi(argv[3]), file = ToAnsi(argv[4]);
    int waitMs = (argc > 5 ? _wtoi(argv[5]) : 120) * 1000;
    LocalFree(argv);

    HWND form = nullptr;
    if (!harness::WaitUntil([&] { return (form = ShownWindow("TForm1")) != nullptr; }, waitMs)) {
        fprintf(stderr, "democompare: the start form did not appear\n");
        return 1;
    }
    std::vector<HWND> edits = harness::ChildrenOfClass(form, "TEdit");
    std::vector<HWND> combos = harness::ChildrenOfClass(form, "TComboBox");
    std::vector<HWND> buttons = harness::ChildrenOfClass(form, "TButton");
    HWND hostEdit = combos.size() == 2 ? GetWindow(combos[1], GW_CHILD) : nullptr;
    if (edits.size() != 4 || buttons.size() != 1 || !hostEdit) {
        fprintf(stderr, "democompare: the start form has not its controls\n");
        return 1;
    }
    Type(edits[2], user);
    Type(edits[3], password);
    Type(hostEdit, host);
    if (!harness::WaitUntil([&] { return IsWindowEnabled(buttons[0]) != FALSE; }, 10000)) {
        fprintf(stderr, "democompare: the start button stays disabled\n");
        return 1;
    }
    SendMessageA(buttons[0], BM_CLICK, 0, 0);

    HWND result = nullptr;
    bool failed = false;
    harness::WaitUntil(
        [&] {
            if (HWND box = FindWindowA("#32770", "KessroC")) {
                fprintf(stderr, "democompare: a dump failed: %s\n", AnswerMessageBox(box).Text.c_str());
                failed = true;
                Sleep(500);
            }
            return (result = ShownWindow("TMainForm")) != nullptr;
        },
        waitMs);
    if (!result) {
        fprintf(stderr, "democompare: the result window did not appear\n");
        return 1;
    }
    std::vector<HWND> bars = harness::ChildrenOfClass(result, "TStatusBar");
    std::string status;
    harness::WaitUntil(
        [&] { return !bars.empty() && (status = harness::WindowText(bars[0])).find("Changes: ") != std::string::npos; },
        waitMs);
    size_t at = status.find("Changes: ");
    int changes = at == std::string::npos ? 0 : atoi(status.c_str() + at + 9);
    if (!SaveScreen(result, file)) {
        fprintf(stderr, "democompare: cannot write %s\n", file.c_str());
        return 2;
    }
    printf("%d\n", changes);
    if (failed || changes == 0) {
        fprintf(stderr, "democompare: the result shows %s\n", at == std::string::npos ? "no count" : "no change");
        return 1;
    }
    return 0;
}
