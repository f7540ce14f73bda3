// The text model tests' recording editor, fixture and helpers.
#pragma once

#include "editor/EdFountain.h"
#include "editor/EditorLines.h"
#include "editor/EditorView.h"
#include "editor/EditorWrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    void SetCaretByte(int Row, int Offset) override
    {
        CaretByteRow = Row;
        CaretByteOffset = Offset;
    }
    void RowsChanged() override
    {
        ++RowsChangedCount;
        if (OnRowsChanged)
            OnRowsChanged();
    }
    void InvalidateRow(int Row) override { InvalidatedRows.push_back(Row); }
    void RefreshLayout() override { ++Refreshes; }
    void WordWrapChanged() override { ++WordWrapChanges; }
    bool Loading() const override { return IsLoading; }
    bool Destroying() const override { return false; }
    bool Focused() const override { return HasFocus; }
    bool InitBracketsFull() const override { return BracketsFull; }
    int RowHeight() const override { return 16; }
    int TabSpaceCount() const override { return Tabs; }
    const TByteSet& Delimiters() const override { return DefaultDelimiters(); }
    std::unique_ptr<TRowParser> CreateParser() override
    {
        if (Fountain)
            return Fountain->CreateParser();
        return CountBraces ? std::make_unique<TBraceCounter>() : nullptr;
    }

    // Carries the depth of "{" ... "}" from row to row in parser state 1.
    class TBraceCounter : public TRowParser
    {
    public:
        void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) override
        {
            for (char c : Rows.Text(Row))
                State.ParserState1 += (c == '{') - (c == '}');
        }
    };

    std::function<void()> OnRowsChanged;
    bool BracketsFull = false;
    bool CountBraces = false;
    // When set, its parser runs the passes.
    TFountain* Fountain = nullptr;
    std::vector<std::string> Log;
    int CaretHides = 0;
    int LinesUpdates = 0;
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

// Shared rows that wrap at 20 when word wrap is on, one recording editor attached, and
// the editor's line list over them.
class AttachedRows : public testing::Test
{
protected:
    AttachedRows()
    {
        rows->Attach(&editor);
        rows->WrapOption().SetWrapByte(20);
    }
    ~AttachedRows() override { rows->Detach(&editor); }

    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TRecordingEditor editor;
    TEditorStrings lines{&editor, rows};
};

inline std::vector<std::string> LinesOf(const TStrings& Lines)
{
    std::vector<std::string> result;
    for (int i = 0; i < Lines.Count(); ++i)
        result.push_back(Lines[i]);
    return result;
}

// Call must raise the list-index error with its message.
inline void ExpectListIndexError(const char* Name, const std::function<void()>& Call)
{
    try {
        Call();
        ADD_FAILURE() << Name << " raised nothing";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "リストのインデックスが範囲を超えています") << Name;
    }
}
