// Times the editor control on a file, in a shown form of 800 x 600, beside the system's
// multi-line EDIT control (or RichEdit20A) under the same Wine, each driven the same way.
//
//   editor_bench CONTROL FILE          CONTROL: editor, edit or richedit
//     open         ours Lines.LoadFromFile, the peers the file read and WM_SETTEXT; the first paint
//     repaint      RedrawWindow of the whole control with RDW_UPDATENOW, 50 times, the mean
//     end          Ctrl+End posted through the key path and the paint, from the top
//     copy         ours SelectAll and CopyToClipboard, the peers EM_SETSEL (0, -1) and WM_COPY
//     peak working set after the copy
//     page         100 x WM_VSCROLL SB_PAGEDOWN, each with UpdateWindow, the mean
//     msgcopy      EM_SETSEL (0, -1) and WM_COPY for every control
//   editor_bench CONTROL FILE type     the file's last line should be long (run-editor appends one)
//     open as above, Ctrl+End, then 200 characters posted one by one, each pumped and painted,
//     the mean; the peak working set after it
//
// Every copy's clipboard text is compared with the file, after the peak working set is read.
// Prints "name: value" lines. Another editor joins by a name in MakeEditor.
#include "editor/EditorFountain.h"
#include "editor/control/EdEditor.h"
#include "framework/Clipbrd.h"
#include "framework/Forms.h"

#include "BenchClock.h"
#include "BenchEditorForm.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const char* Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double PeakWorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PeakWorkingSetSize / 1048576.0;
}

// The editor under test, by its name on the command line; nullptr for a name that is not ours.
TTextEditor* MakeEditor(const std::string& Kind, TForm* Form)
{
    TTextEditor* editor = nullptr;
    if (Kind == "editor")
        editor = CreateTextEditor<TTextEditor>(Form);
    if (!editor)
        return nullptr;
    editor->SetParent(Form);
    editor->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    editor->Leftbar()->SetVisible(true);
    editor->Leftbar()->SetShowNumber(true);
    UseSqlView(editor);
    return editor;
}

HWND MakePeer(const std::string& Kind, TForm* Form)
{
    const bool rich = Kind == "richedit";
    if (rich)
        LoadLibraryA("riched20.dll");
    HWND peer = CreateWindowExA(0, rich ? "RichEdit20A" : "EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                                    ES_AUTOVSCROLL,
                                0, 0, Form->ClientWidth(), Form->ClientHeight(), Form->Handle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    SendMessageA(peer, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    if (rich)
        SendMessageA(peer, WM_USER + 53 /* EM_EXLIMITTEXT */, 0, 0x7FFFFFFE);
    return peer;
}

// A key posted as the keyboard sends it, with Ctrl held in the thread's key state, and pumped.
void CtrlKey(HWND Wnd, WORD Key)
{
    BYTE saved[256], keys[256];
    GetKeyboardState(saved);
    std::memcpy(keys, saved, sizeof keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
    PostMessageA(Wnd, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001u));
    Pump();
    SetKeyboardState(saved);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc >= 3 ? argv[1] : "";
    const bool typing = argc == 4 && !std::strcmp(argv[3], "type");
    if (argc < 3 || argc > 4 || (argc == 4 && !typing) || (kind != "editor" && kind != "edit" && kind != "richedit")) {
        std::fprintf(stderr, "usage: editor_bench editor|edit|richedit FILE [type]\n");
        return 2;
    }
    const char* file = argv[2];
    TForm* form = CreateForm<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    Pump();

    TTextEditor* editor = MakeEditor(kind, form);
    HWND target = nullptr;
    double t0 = Seconds();
    if (editor) {
        target = editor->Handle();
        t0 = Seconds();
        editor->Lines()->LoadFromFile(file);
    } else {
        target = MakePeer(kind, form);
        t0 = Seconds();
        const std::string text = ReadFile(file);
        SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    const double open = Seconds() - t0;
    SetFocus(target);
    Pump();
    std::printf("open_s: %.3f\n", open);

    // The copy alone is timed; the check reads the file and the clipboard afterwards.
    auto timedCopy = [&](bool ByMessages) {
        const double start = Seconds();
        if (ByMessages || !editor) {
            SendMessageA(target, EM_SETSEL, 0, -1);
            SendMessageA(target, WM_COPY, 0, 0);
        } else {
            editor->SelectAll();
            editor->CopyToClipboard();
        }
        return Seconds() - start;
    };
    bool same = true;
    auto check = [&] {
        same = same && Clipboard()->AsText() == ReadFile(file);
        SendMessageA(target, EM_SETSEL, 0, 0);
        Pump();
    };

    if (typing) {
        CtrlKey(target, VK_END);
        UpdateWindow(target);
        const int count = 200;
        const LRESULT before = SendMessageA(target, WM_GETTEXTLENGTH, 0, 0);
        t0 = Seconds();
        for (int i = 0; i < count; ++i) {
            PostMessageA(target, WM_CHAR, 'a' + i % 26, 1);
            Pump();
            UpdateWindow(target);
        }
        const double type = (Seconds() - t0) / count;
        const bool typed = SendMessageA(target, WM_GETTEXTLENGTH, 0, 0) == before + count;
        std::printf("type_ms: %.3f\ntype_peak_working_set_mb: %.1f\ntype_check: %s\n", type * 1000,
                    PeakWorkingSetMb(), typed ? "ok" : "differs");
        std::fflush(stdout);
        ExitProcess(typed ? 0 : 1);
    }

    const int repaints = 50;
    t0 = Seconds();
    for (int i = 0; i < repaints; ++i)
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const double repaint = (Seconds() - t0) / repaints;
    std::printf("repaint_ms: %.3f\n", repaint * 1000);

    // From the top of the freshly opened file: the rows below the first screens are not parsed yet.
    t0 = Seconds();
    CtrlKey(target, VK_END);
    UpdateWindow(target);
    const double end = Seconds() - t0;
    std::printf("end_s: %.3f\n", end);
    CtrlKey(target, VK_HOME);
    UpdateWindow(target);

    const double copy = timedCopy(false);
    std::printf("copy_s: %.3f\npeak_working_set_mb: %.1f\n", copy, PeakWorkingSetMb());
    std::fflush(stdout);
    check();
    CtrlKey(target, VK_HOME);
    UpdateWindow(target);

    const int pages = 100;
    t0 = Seconds();
    for (int i = 0; i < pages; ++i) {
        SendMessageA(target, WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(target);
    }
    const double page = (Seconds() - t0) / pages;
    std::printf("page_ms: %.3f\n", page * 1000);

    const double msgcopy = timedCopy(true);
    check();
    std::printf("msgcopy_s: %.3f\ncheck: %s\n", msgcopy, same ? "ok" : "differs");
    std::fflush(stdout);
    // Tearing down a shown window costs seconds under Wine and measures nothing.
    ExitProcess(same ? 0 : 1);
}
