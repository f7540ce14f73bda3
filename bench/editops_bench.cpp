// Times the editor's block operations on a whole text, without a window.
//
//   editops_bench IN OUT_PREFIX
//
// Loads IN (CR LF lines) into the editor's rows, selects every row and runs, each as one step
// timed in the process: IndentTab (saved to OUT_PREFIX + "tab.txt"), Unindent (+ "untab.txt"),
// IndentSoftTab with TabSpaceCount 4 (+ "soft.txt"), then the three Undo steps; the text after
// them must be IN again. Prints "name: value" lines, ending with the peak memory.
#include "editor/EditorLines.h"
#include "editor/EditorOperations.h"

#include "BenchClock.h"
#include "BenchView.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Every row, from the start of the text to the row after a final line break.
void SelectAll(TBenchView& View, const TEditorScreenStrings& Rows)
{
    TEditorSelection sel;
    sel.State = 2;
    sel.EndRow = Rows.Count();
    sel.EndByte = -1;
    View.SetSelection(sel);
    View.SetCaret(Rows.Count(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: editops_bench IN OUT_PREFIX\n");
        return 2;
    }
    const std::string prefix = argv[2];
    TBenchView view;
    view.CaretOptions().SetTabSpaceCount(4);
    auto rows = std::make_shared<TEditorScreenStrings>();
    rows->Attach(&view);
    TEditorStrings lines(&view, rows);
    lines.LoadFromFile(argv[1]);
    const std::string original = rows->RowsToText();
    TEditorOperations ops(*rows, view);
    std::printf("rows: %d\n", rows->Count());

    auto step = [&](const char* Name, void (TEditorOperations::*Op)(), const char* Saved) {
        SelectAll(view, *rows);
        const double t0 = Seconds();
        (ops.*Op)();
        std::printf("%s_s: %.3f\n", Name, Seconds() - t0);
        if (Saved)
            lines.SaveToFile(prefix + Saved);
    };
    step("indenttab", &TEditorOperations::IndentTab, "tab.txt");
    step("unindent", &TEditorOperations::Unindent, "untab.txt");
    step("indentsofttab", &TEditorOperations::IndentSoftTab, "soft.txt");
    step("undo_softtab", &TEditorOperations::Undo, nullptr);
    step("undo_unindent", &TEditorOperations::Undo, nullptr);
    step("undo_tab", &TEditorOperations::Undo, nullptr);
    std::printf("undo_steps_left: %d\n", rows->UndoObj().UndoCount());
    std::printf("undone_same: %s\n", rows->RowsToText() == original ? "yes" : "NO");

    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("peak_working_set_mb: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0);
    rows->Detach(&view);
    return 0;
}
