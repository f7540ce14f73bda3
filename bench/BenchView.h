// The least an editor must answer for the benchmarks that drive the editor's rows and
// operations without a window: options, a caret, a selection.
#pragma once

#include "editor/EditorOperations.h"

#include <memory>

// Answers the editor's view interface from plain fields, so that row and operation code can run
// with no window behind it. The caret row, the caret column and the selection are really kept: the
// setters store them and the getters hand them back. Drawing, scrolling and layout calls do
// nothing, and most queries answer a constant. The option objects are made with the view and lent
// out by reference, so a caller must not hold one longer than the view.
class TBenchView : public TEditorView
{
public:
    // Resets State alone; the rest of the record keeps its last values, so a reader has to look at
    // State first.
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
    // Takes over the row only: the byte is dropped and FCol stays as it was, unlike in SetCaret().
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
    // Comes from the caret options, so a change made through CaretOptions() shows here at once.
    int TabSpaceCount() const override { return FCaret->TabSpaceCount(); }
    const TByteSet& Delimiters() const override { return DefaultDelimiters(); }
    // Null, as from ActiveFountain(): no parser and no colouring take part in what is timed.
    TRowParser* CreateParser() override { return nullptr; }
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
    // Stores both values as they come, with no check against the rows; keeping them in range is up
    // to the caller.
    void SetCaret(int Row, int Col) override
    {
        FRow = Row;
        FCol = Col;
    }
    const TEditorSelection& Selection() const override { return FSelection; }
    void SetSelection(const TEditorSelection& Value) override { FSelection = Value; }
    // Neither this nor ExtendSelection() touches FSelection, so it changes only through
    // SetSelection() and ClearSelection().
    void StartSelection() override {}
    void ExtendSelection() override {}
    void SetSelLength(int) override {}
    void DeleteSelection() override {}
    int VisibleRowCount() const override { return 40; }
    int LeftbarWidth() const override { return 0; }
    // With no layout to search, any point gives row -1 and column -1.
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
    // Owned by the view. The const getters can still return them as changeable references, because
    // a const unique_ptr does not make its object const.
    std::unique_ptr<TEditorCaret> FCaret = std::make_unique<TEditorCaret>();
    std::unique_ptr<TEditorMargin> FMargin = std::make_unique<TEditorMargin>();
    std::unique_ptr<TEditorRuler> FRuler = std::make_unique<TEditorRuler>();
    std::unique_ptr<TEditorLeftbar> FLeftbar = std::make_unique<TEditorLeftbar>();
    std::unique_ptr<TEditorImagebar> FImagebar = std::make_unique<TEditorImagebar>();
    std::unique_ptr<TEditorSpeed> FSpeed = std::make_unique<TEditorSpeed>();
    TEditorSelection FSelection;
    int FRow = 0, FCol = 0;
};

