// Times the editor control on a file, in a shown form of 800 x 600: opening (loading and the
// first paint), repainting the whole control (50 times, the mean), selecting all and copying,
// and the process's peak working set; the clipboard's text is compared with the file. As the
// public peer the same under the same Wine with the system's multi-line EDIT control (or
// RichEdit20A): the file read and WM_SETTEXT, EM_SETSEL and WM_COPY.
//
//   editor_bench editor|edit|richedit FILE
//
// Prints "name: value" lines.
#include "editor/EditorFountain.h"
#include "editor/control/EdEditor.h"
#include "framework/Clipbrd.h"
#include "framework/Forms.h"

#include "BenchClock.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string ReadFile(const char* Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The SQL dump's colours: numbers, strings, the type names as reserved words, "--" comments.
void UseSqlView(TTextEditor* Editor)
{
    TEditorFountain* f = Editor->View()->Fountain();
    f->SetCommenter("--");
    f->SetQuotation("'");
    for (const char* word : {"NUMBER", "VARCHAR2", "CHAR", "DATE", "CLOB", "TIMESTAMP"})
        f->ReserveWordList()->Add(word);
    Editor->View()->Colors()->Int()->SetColor(static_cast<TColor>(0x0000C0));
    Editor->View()->Colors()->Str()->SetColor(static_cast<TColor>(0x008000));
    Editor->View()->Colors()->Comment()->SetColor(static_cast<TColor>(0x808080));
    f->Reserve()->SetColor(static_cast<TColor>(0xC00000));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "editor") && std::strcmp(argv[1], "edit") && std::strcmp(argv[1], "richedit"))) {
        std::fprintf(stderr, "usage: editor_bench editor|edit|richedit FILE\n");
        return 2;
    }
    const bool ours = !std::strcmp(argv[1], "editor");
    const bool rich = !std::strcmp(argv[1], "richedit");
    if (rich)
        LoadLibraryA("riched20.dll");
    TForm* form = CreateForm<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    Pump();
    RECT client;
    GetClientRect(form->Handle(), &client);

    TTextEditor* editor = nullptr;
    HWND peer = nullptr;
    double t0 = Seconds();
    if (ours) {
        editor = CreateTextEditor<TTextEditor>(form);
        editor->SetParent(form);
        editor->SetBounds(0, 0, client.right, client.bottom);
        editor->Leftbar()->SetVisible(true);
        editor->Leftbar()->SetShowNumber(true);
        UseSqlView(editor);
        t0 = Seconds();
        editor->Lines()->LoadFromFile(argv[2]);
        RedrawWindow(editor->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
        peer = CreateWindowExA(0, rich ? "RichEdit20A" : "EDIT", "",
                               WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                                   ES_AUTOVSCROLL,
                               0, 0, client.right, client.bottom, form->Handle(), nullptr, GetModuleHandleA(nullptr),
                               nullptr);
        SendMessageA(peer, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        if (rich)
            SendMessageA(peer, WM_USER + 53 /* EM_EXLIMITTEXT */, 0, 0x7FFFFFFE);
        t0 = Seconds();
        const std::string text = ReadFile(argv[2]);
        SendMessageA(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        RedrawWindow(peer, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    Pump();
    const double open = Seconds() - t0;
    HWND target = ours ? editor->Handle() : peer;

    const int repaints = 50;
    t0 = Seconds();
    for (int i = 0; i < repaints; ++i)
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const double repaint = (Seconds() - t0) / repaints;

    t0 = Seconds();
    if (ours) {
        editor->SelectAll();
        editor->CopyToClipboard();
    } else {
        SendMessageA(peer, EM_SETSEL, 0, -1);
        SendMessageA(peer, WM_COPY, 0, 0);
    }
    const double copy = Seconds() - t0;
    const bool same = Clipboard()->AsText() == ReadFile(argv[2]);

    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("open_s: %.3f\nrepaint_ms: %.3f\ncopy_s: %.3f\npeak_working_set_mb: %.1f\ncheck: %s\n", open,
                repaint * 1000, copy, pmc.PeakWorkingSetSize / 1048576.0, same ? "ok" : "differs");
    std::fflush(stdout);
    // Tearing down a shown window costs seconds under Wine and measures nothing.
    ExitProcess(same ? 0 : 1);
}
