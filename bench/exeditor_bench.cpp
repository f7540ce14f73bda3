// Times the extended editor's painting in a shown form of 800 x 600, beside the plain editor
// control in the same kind of process: opening (loading and the first paint) and repainting
// the whole control (50 times, the mean). The extended editor shows every extra mark, the caret
// row's colour, a guide line, the COBOL lines and the hits of a find string.
//
//   exeditor_bench [--onig DIR] plain|ex FILE FIND
//   exeditor_bench [--onig DIR] longline FILE FIND   one long line, word wrap at 80: the
//                                                     repaint of a page in its middle
//   exeditor_bench plainline FILE FIND               the same with the plain editor
//
// Prints "name: value" lines.
#include "editor/EditorFountain.h"
#include "editor/extended/TovikEditorEx.h"
#include "framework/Forms.h"

#include "BenchClock.h"
#include "BenchEditorForm.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void ShowEveryMark(TTovikEditorEx* Editor, const std::string& Find)
{
    TTovikEditorExMarks* m = Editor->ExMarks();
    for (TEditorMark* mark : {m->DBSpaceMark(), m->SpaceMark(), m->TabMark(), m->FindMark(), m->ParenMark(),
                              m->DoubleByte(), m->HalfDoubleByte(), m->SeigyoCode(), m->HalfAlpha(),
                              m->HalfInteger(), m->PlatformDependent(), m->CurrentLine()}) {
        mark->SetColor(static_cast<TColor>(0x808080));
        mark->SetVisible(true);
    }
    m->CurrentLine()->SetColor(clSkyBlue);
    Editor->SetSeigyoBackColor(static_cast<TColor>(0xF0F0F0));
    Editor->VerticalLines()->Items(0)->SetVisible(true);
    Editor->SetCobolMode(true);
    Editor->SetFindString(Find);
}

double MeanRepaint(HWND Wnd)
{
    const int repaints = 50;
    const double t0 = Seconds();
    for (int i = 0; i < repaints; ++i)
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return (Seconds() - t0) / repaints;
}

} // namespace

int main(int argc, char** argv)
{
    int a = 1;
    if (argc > 2 && std::strcmp(argv[1], "--onig") == 0) {
        SetDllDirectoryA(argv[2]);
        a = 3;
    }
    const char* mode = argc - a == 3 ? argv[a] : "";
    const bool longLine = !std::strcmp(mode, "longline") || !std::strcmp(mode, "plainline");
    if (std::strcmp(mode, "plain") && std::strcmp(mode, "ex") && !longLine) {
        std::fprintf(stderr, "usage: exeditor_bench [--onig DIR] plain|ex|longline|plainline FILE FIND\n");
        return 2;
    }
    const char* file = argv[a + 1];
    const std::string find = argv[a + 2];
    TForm* form = CreateForm<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    Pump();
    RECT client;
    GetClientRect(form->Handle(), &client);

    TTextEditor* editor = nullptr;
    TTovikEditorEx* ex = nullptr;
    if (!std::strcmp(mode, "plain") || !std::strcmp(mode, "plainline")) {
        editor = CreateTextEditor<TTextEditor>(form);
    } else {
        editor = ex = CreateTextEditor<TTovikEditorEx>(form);
        ShowEveryMark(ex, find);
    }
    editor->SetParent(form);
    editor->SetBounds(0, 0, client.right, client.bottom);
    editor->Leftbar()->SetVisible(true);
    editor->Leftbar()->SetShowNumber(true);
    UseSqlView(editor);
    if (longLine) {
        editor->WrapOption()->SetWrapByte(80);
        editor->SetWordWrap(true);
    }
    Pump();
    double t0 = Seconds();
    editor->Lines()->LoadFromFile(file);
    RedrawWindow(editor->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    const double open = Seconds() - t0;
    if (longLine) {
        const int rows = editor->ScreenStrings().Count();
        editor->SetCaret(rows / 2, 0);
        editor->SetTopRow(rows / 2);
        Pump();
        RedrawWindow(editor->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const double page = MeanRepaint(editor->Handle());
        std::printf("rows: %d\npage_repaint_ms: %.3f\nengine: %s\n", rows, page * 1000,
                    ex ? (ex->OnigLoaded() ? "onig" : "awk") : "-");
    } else {
        const double repaint = MeanRepaint(editor->Handle());
        std::printf("open_s: %.3f\nrepaint_ms: %.3f\nengine: %s\n", open, repaint * 1000,
                    ex ? (ex->OnigLoaded() ? "onig" : "awk") : "-");
    }
    std::fflush(stdout);
    // Tearing down a shown window costs seconds under Wine and measures nothing.
    ExitProcess(0);
}
