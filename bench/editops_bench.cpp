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

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The least an editor must answer: options, a caret, a selection; no window.
class TBenchView : public TEditorView
{
public:
    void ClearSelection() override { FSelection.State = 0; }
    void HideCaret() override {}
    void ShowCaret() override {}
    void BeginLinesUpdate() override {}
    void EndLinesUpdate() override {}
    int CaretRow() const override { return FRow; }
    void SetCaretRow(int Value) override { FRow = Value; }
    int CaretColumn() const override { return FCol; }
    void SetCaretColumn(int Value) override { FCol = Value; }
    int TopRow() const override { return 0; }
    void SetTopRow(int) override {}
    void SetCaretByte(int Row, int) override { FRow = Row; }
    void RowsChanged() override {}
    void InvalidateRow(int) override {}
    void RefreshLayout() override {}
    void WordWrapChanged() override {}
    bool Loading() const override { return false; }
    bool Destroying() const override { return false; }
    bool Focused() const override { return true; }
    bool InitBracketsFull() const override { return false; }
    int RowHeight() const override { return 16; }
    int TabSpaceCount() const override { return FCaret->TabSpaceCount(); }
    const TByteSet& Delimiters() const override { return DefaultDelimiters(); }
    std::unique_ptr<TRowParser> CreateParser() override { return nullptr; }
    TEditorCaret& CaretOptions() const override { return *FCaret; }
    TEditorMargin& MarginOptions() const override { return *FMargin; }
    TEditorRuler& RulerOptions() const override { return *FRuler; }
    TEditorLeftbar& LeftbarOptions() const override { return *FLeftbar; }
    TEditorImagebar& ImagebarOptions() const override { return *FImagebar; }
    TEditorSpeed& SpeedOptions() const override { return *FSpeed; }
    TFountain* ActiveFountain() const override { return nullptr; }
    bool ReadOnly() const override { return false; }
    bool Overwrite() const override { return false; }
    bool SkipEmptyRows() const override { return true; }
    int SpaceIndentMode() const override { return 0; }
    bool KeyRepeating() const override { return false; }
    void SetCaret(int Row, int Col) override
    {
        FRow = Row;
        FCol = Col;
    }
    const TEditorSelection& Selection() const override { return FSelection; }
    void SetSelection(const TEditorSelection& Value) override { FSelection = Value; }
    void StartSelection() override {}
    void ExtendSelection() override {}
    void SetSelLength(int) override {}
    void DeleteSelection() override {}
    int VisibleRowCount() const override { return 40; }
    int LeftbarWidth() const override { return 0; }
    void PointToRowCol(POINT, int& Row, int& Col) const override { Row = Col = -1; }
    POINT CaretPoint() const override { return {0, 0}; }
    void HideUnderline() override {}
    void ShowUnderline() override {}
    bool IsRawRow(int) const override { return false; }
    void RowMarksChanged(int) override {}
    bool TokenMove(int&, int&, bool) override { return false; }
    TEditorHitStyle HitStyle() const override { return hsSelect; }
    void ScrollCaret() override {}

private:
    std::unique_ptr<TEditorCaret> FCaret = std::make_unique<TEditorCaret>();
    std::unique_ptr<TEditorMargin> FMargin = std::make_unique<TEditorMargin>();
    std::unique_ptr<TEditorRuler> FRuler = std::make_unique<TEditorRuler>();
    std::unique_ptr<TEditorLeftbar> FLeftbar = std::make_unique<TEditorLeftbar>();
    std::unique_ptr<TEditorImagebar> FImagebar = std::make_unique<TEditorImagebar>();
    std::unique_ptr<TEditorSpeed> FSpeed = std::make_unique<TEditorSpeed>();
    TEditorSelection FSelection;
    int FRow = 0, FCol = 0;
};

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
