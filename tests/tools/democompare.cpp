// Drives a running Lumvar.exe through one comparison for scripts/run on a virtual display:
// fills the target login of its start form, starts the comparison, answers the dump
// program's error boxes, waits for the result window and saves a picture of the screen; with
// MENU.png also one with the result window's "検索(&S)" menu opened by its mnemonic (its first
// item selected), which is closed again afterwards.
//   democompare USER PASSWORD HOST FILE.png [seconds to wait, default 120] [MENU.png]
// Prints the result window's count of changes. It ends as soon as the result window shows
// its count or a failed dump; a dump's error box is answered and its text written to standard
// error on one line. Exit code 0 when the result shows changes, 1 when a window did not come,
// a dump failed or nothing differs, 2 on a usage or write error.
#include "DumpProcess.h"
#include "WindowHarness.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HWND ShownWindow(const char* ClassName)
{
    HWND wnd = FindWindowA(ClassName, nullptr);
    return wnd && IsWindowVisible(wnd) ? wnd : nullptr;
}

// Opens the search menu as the keyboard does (Alt+S), saves the screen and closes it.
bool SaveOpenedMenu(HWND Result, const std::string& File)
{
    DWORD process = 0;
    GetWindowThreadProcessId(Result, &process);
    SetForegroundWindow(Result);
    PostMessageA(Result, WM_SYSCOMMAND, SC_KEYMENU, 's');
    HWND menu = nullptr;
    bool opened = harness::WaitUntil([&] { return (menu = harness::ProcessWindow(process, "#32768")) != nullptr; }, 10000);
    bool saved = opened && harness::SaveScreen(menu, File);
    // The menu loop reads keys from its thread's queue: Esc closes the popup, then leaves the bar.
    for (int i = 0; i < 2; ++i) {
        PostMessageA(Result, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(Result, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
        Sleep(100);
    }
    harness::WaitUntil([&] { return harness::ProcessWindow(process, "#32768") == nullptr; }, 5000);
    if (!opened)
        fprintf(stderr, "democompare: the search menu did not open\n");
    else if (!saved)
        fprintf(stderr, "democompare: cannot write %s\n", File.c_str());
    return saved;
}

// A box's text on one line: its lines trimmed and joined by blanks, a lone "." kept with the
// line before.
std::string OneLine(const std::string& Text)
{
    std::string line, piece;
    auto flush = [&] {
        size_t b = piece.find_first_not_of(" \t"), e = piece.find_last_not_of(" \t");
        if (b != std::string::npos)
            line += (line.empty() || piece.substr(b, e - b + 1) == "." ? "" : " ") + piece.substr(b, e - b + 1);
        piece.clear();
    };
    for (char c : Text)
        if (c == '\r' || c == '\n')
            flush();
        else
            piece += c;
    flush();
    return line;
}

} // namespace

int main()
{
    std::vector<std::string> args = harness::CommandLineArguments();
    if (args.size() < 4) {
        fprintf(stderr, "usage: democompare USER PASSWORD HOST FILE.png [seconds] [MENU.png]\n");
        return 2;
    }
    const std::string &user = args[0], &password = args[1], &host = args[2], &file = args[3];
    int waitMs = (args.size() > 4 ? atoi(args[4].c_str()) : 120) * 1000;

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
    harness::TypeBytes(edits[2], user);
    harness::TypeBytes(edits[3], password);
    harness::TypeBytes(hostEdit, host);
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
                fprintf(stderr, "democompare: a dump failed: %s\n", OneLine(AnswerMessageBox(box).Text).c_str());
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
    // The status bar ends with the count of changes, or names the side whose dump failed.
    std::vector<HWND> bars = harness::ChildrenOfClass(result, "TStatusBar");
    std::string status;
    const char* const sidesFailed[] = {"比較元と比較先のダンプに失敗しました。", "比較元のダンプに失敗しました。",
                                       "比較先のダンプに失敗しました。"};
    const char* sideFailed = nullptr;
    harness::WaitUntil(
        [&] {
            if (bars.empty())
                return false;
            status = harness::WindowText(bars[0]);
            for (const char* text : sidesFailed)
                if (!sideFailed && status.find(text) != std::string::npos)
                    sideFailed = text;
            return sideFailed || status.find("Changes: ") != std::string::npos;
        },
        waitMs);
    size_t at = status.find("Changes: ");
    int changes = at == std::string::npos ? 0 : atoi(status.c_str() + at + 9);
    if (!harness::SaveScreen(result, file)) {
        fprintf(stderr, "democompare: cannot write %s\n", file.c_str());
        return 2;
    }
    if (sideFailed) {
        fprintf(stderr, "democompare: the result shows: %s\n", sideFailed);
        return 1;
    }
    if (args.size() > 5 && !SaveOpenedMenu(result, args[5]))
        return 2;
    printf("%d\n", changes);
    if (failed || changes == 0) {
        fprintf(stderr, "democompare: the result shows %s\n", at == std::string::npos ? "no count" : "no change");
        return 1;
    }
    return 0;
}
