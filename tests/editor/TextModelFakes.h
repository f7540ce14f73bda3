// A recording editor for the text model's tests.
#pragma once

#include "editor/EditorView.h"
#include "editor/EditorWrap.h"

#include <string>
#include <vector>

// Stands in for an editor and keeps what it is told: setters store a value just as given, without
// fitting it to any rows, and notifications leave a count or a list entry for the test to read.
// Paired calls such as HideCaret and ShowCaret move one counter up and down, so a balanced run
// ends at zero. The fields are public so that a test can also preset the answers, such as
// IsLoading or Tabs.
class TRecordingEditor : public TEditorView
{
public:
    void ClearSelection() override { Log.push_back("ClearSelection"); }
    void HideCaret() override { ++CaretHides; }
    void ShowCaret() override { --CaretHides; }
    void BeginLinesUpdate() override { ++LinesUpdates; }
    void EndLinesUpdate() override { --LinesUpdates; }
    int CaretRow() const override { return FCaretRow; }
    void SetCaretRow(int Value) override { FCaretRow = Value; }
    int CaretColumn() const override { return FCaretColumn; }
    void SetCaretColumn(int Value) override { FCaretColumn = Value; }
    int TopRow() const override { return FTopRow; }
    void SetTopRow(int Value) override { FTopRow = Value; }
    // Only records the request; FCaretRow and FCaretColumn stay where they were.
    void SetCaretByte(int Row, int Offset) override
    {
        CaretByteRow = Row;
        CaretByteOffset = Offset;
    }
    void RowsChanged() override { ++RowsChangedCount; }
    void InvalidateRow(int Row) override { InvalidatedRows.push_back(Row); }
    void RefreshLayout() override { ++Refreshes; }
    void WordWrapChanged() override { ++WordWrapChanges; }
    bool Loading() const override { return IsLoading; }
    bool Destroying() const override { return false; }
    bool Focused() const override { return HasFocus; }
    bool InitBracketsFull() const override { return false; }
    int RowHeight() const override { return 16; }
    int TabSpaceCount() const override { return Tabs; }
    const TByteSet& Delimiters() const override { return DefaultDelimiters(); }
    std::unique_ptr<TRowParser> CreateParser() override { return nullptr; }

    std::vector<std::string> Log;
    int CaretHides = 0;
    int LinesUpdates = 0;
    // Stays -1 until SetCaretByte is first called, as 0 is a real row.
    int CaretByteRow = -1;
    int CaretByteOffset = -1;
    int RowsChangedCount = 0;
    std::vector<int> InvalidatedRows;
    int Refreshes = 0;
    int WordWrapChanges = 0;
    bool IsLoading = false;
    bool HasFocus = false;
    int Tabs = 8;
    int FCaretRow = 0;
    int FCaretColumn = 0;
    int FTopRow = 0;
};
