// The text model tests' recording editor, fixture and helpers.
#pragma once

#include "editor/EdFountain.h"
#include "editor/EditorLines.h"
#include "editor/EditorOptions.h"
#include "editor/EditorView.h"
#include "editor/EditorWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records what the rows ask of it. Once Screen is set it also keeps its caret on the text as
// an editor does (simply: the column clamped to the row's width unless FreeCaret, moved off
// trail and TAB filler columns in the direction of the move) and stores a selection.
class TRecordingEditor : public TEditorView
{
public:
    void ClearSelection() override
    {
        Log.push_back("ClearSelection");
        // Only State and HitLength are reset. BoxMode has to survive, because StartSelection
        // clears first and then reads it to choose the anchor column.
        Sel.State = 0;
        Sel.HitLength = 0;
    }
    void HideCaret() override { ++CaretHides; }
    void ShowCaret() override { --CaretHides; }
    void BeginLinesUpdate() override { ++LinesUpdates; }
    void EndLinesUpdate() override { --LinesUpdates; }
    int CaretRow() const override { return FCaretRow; }
    void SetCaretRow(int Value) override
    {
        if (Screen) {
            const int count = Screen->Count();
            // Value may equal count, the place after the last row, unless that row is rkNoLineEnd.
            // With three rows and the last one of that kind, 3 becomes 2; with no rows the result
            // is 0.
            Value = std::clamp(Value, 0, count);
            if (Value == count && count > 0 && Screen->RowKind(count - 1) == rkNoLineEnd)
                Value = count - 1;
        }
        FCaretRow = Value;
    }
    int CaretColumn() const override { return FCaretColumn; }
    // The direction comes from comparing with the old column, so a step left leaves a double-width
    // character on its lead column and a step right passes it.
    void SetCaretColumn(int Value) override { FCaretColumn = Normalised(Value, Value < FCaretColumn ? -1 : 1); }
    int TopRow() const override { return FTopRow; }
    void SetTopRow(int Value) override { FTopRow = Value; }
    void SetCaretByte(int Row, int Offset) override
    {
        // The request is recorded as given, before the clamping and the walk below, so tests can
        // check it even without a Screen.
        CaretByteRow = Row;
        CaretByteOffset = Offset;
        if (!Screen || Screen->Count() == 0)
            return;
        int r = std::clamp(Row, 0, Screen->Count() - 1);
        for (;; ++r) {
            // An offset may run past its row. A line end counts two bytes, so for "abc" with a
            // line end the size is 5: offset 4 stays on this row and offset 6 becomes 1 on the
            // next. A row that is neither rkLineEnd nor rkNoLineEnd adds nothing, so an offset
            // equal to its length is the start of the next row.
            const int size = int(Screen->Text(r).size()) + (Screen->RowKind(r) == rkLineEnd ? 2 : Screen->RowKind(r) == rkNoLineEnd ? 1 : 0);
            if (size > Offset || r == Screen->Count() - 1)
                break;
            Offset -= size;
        }
        std::string_view text = Screen->Text(r);
        FCaretRow = r;
        // Offset is cut to the text, so a position inside the line end puts the caret right after
        // the last character. The width of the text before it is the column, which counts a TAB's
        // fillers.
        FCaretColumn = DisplayWidth(std::string_view(text).substr(0, std::min<size_t>(std::max(Offset, 0), text.size())), Rules());
    }
    void RowsChanged() override
    {
        // Counted before the callback, so the callback sees the new count.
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
    int TabSpaceCount() const override { return Caret->TabSpaceCount(); }
    const TByteSet& Delimiters() const override { return DefaultDelimiters(); }
    TRowParser* CreateParser() override
    {
        // Fountain wins over CountBraces, and with neither the result is null. The editor keeps
        // ownership: the returned pointer is valid until the next call replaces Parser.
        if (Fountain)
            Parser = Fountain->CreateParser();
        else
            Parser = CountBraces ? std::make_unique<TBraceCounter>() : nullptr;
        return Parser.get();
    }
    std::unique_ptr<TRowParser> Parser;

    TEditorCaret& CaretOptions() const override { return *Caret; }
    TEditorMargin& MarginOptions() const override { return *Margin; }
    TEditorRuler& RulerOptions() const override { return *Ruler; }
    TEditorLeftbar& LeftbarOptions() const override { return *Leftbar; }
    TEditorImagebar& ImagebarOptions() const override { return *Imagebar; }
    TEditorSpeed& SpeedOptions() const override { return *Speed; }
    TFountain* ActiveFountain() const override { return Fountain; }
    bool ReadOnly() const override { return IsReadOnly; }
    bool Overwrite() const override { return IsOverwrite; }
    bool SkipEmptyRows() const override { return SkipEmpty; }
    int SpaceIndentMode() const override { return SpaceIndent; }
    bool KeyRepeating() const override { return Repeating; }
    void SetCaret(int Row, int Col) override
    {
        // The row goes first because Normalised measures the row in FCaretRow. Direction -1 moves
        // a column inside a character back to its start.
        SetCaretRow(Row);
        FCaretColumn = Normalised(Col, -1);
    }
    const TEditorSelection& Selection() const override { return Sel; }
    void SetSelection(const TEditorSelection& Value) override
    {
        Sel = Value;
        Log.push_back("SetSelection");
    }
    void StartSelection() override
    {
        ClearSelection();
        if (!Screen || Screen->Count() == 0)
            return;
        // State 1 means an anchor without an extent yet; ExtendSelection turns it into 2. With no
        // rows State stays 0, which makes ExtendSelection do nothing.
        Sel.State = 1;
        Sel.AnchorRow = FCaretRow;
        // A free caret may stand past the row's end, so the byte is cut to the row. The column is
        // cut too except in box mode, where a box may reach beyond short rows.
        Sel.AnchorByte = std::min(ByteOf(FCaretRow, FCaretColumn), RowLength(FCaretRow));
        Sel.AnchorColumn = Sel.BoxMode ? FCaretColumn : std::min(FCaretColumn, RowWidth(FCaretRow));
    }
    void ExtendSelection() override
    {
        if (Sel.State == 1)
            Sel.State = 2;
        if (Sel.State < 2)
            return;
        const int caretByte = std::min(ByteOf(FCaretRow, FCaretColumn), RowLength(FCaretRow));
        const int caretColumn = Sel.BoxMode ? FCaretColumn : std::min(FCaretColumn, RowWidth(FCaretRow));
        // Pairs compare by row first, then byte, so the selection is put in text order whichever
        // way the caret moved.
        const bool anchorFirst = std::make_pair(Sel.AnchorRow, Sel.AnchorByte) <= std::make_pair(FCaretRow, caretByte);
        Sel.StartRow = anchorFirst ? Sel.AnchorRow : FCaretRow;
        Sel.EndRow = anchorFirst ? FCaretRow : Sel.AnchorRow;
        Sel.StartByte = anchorFirst ? Sel.AnchorByte : caretByte;
        // EndByte is the last selected byte, not the one after it: on one row, anchor 2 and caret
        // 5 give bytes 2 to 4. A caret back on its anchor gives EndByte = StartByte - 1, an empty
        // range.
        Sel.EndByte = (anchorFirst ? caretByte : Sel.AnchorByte) - 1;
        if (Sel.BoxMode) {
            // A box orders its columns apart from its rows: anchor row 1, column 9 and caret row
            // 3, column 4 select columns 4 to 9 on rows 1 to 3.
            Sel.StartColumn = std::min(Sel.AnchorColumn, caretColumn);
            Sel.EndColumn = std::max(Sel.AnchorColumn, caretColumn);
        } else {
            Sel.StartColumn = anchorFirst ? Sel.AnchorColumn : caretColumn;
            Sel.EndColumn = anchorFirst ? caretColumn : Sel.AnchorColumn;
        }
    }
    void SetSelLength(int Bytes) override
    {
        if (!Screen || Screen->Count() == 0)
            return;
        if (Bytes <= 0) {
            ClearSelection();
        } else {
            // Has to be off before StartSelection, which reads it for the anchor column.
            Sel.BoxMode = false;
            StartSelection();
            // The caret request recorded is the caller's, not this move's.
            const int row = CaretByteRow, offset = CaretByteOffset;
            SetCaretByte(FCaretRow, ByteOf(FCaretRow, FCaretColumn) + Bytes);
            CaretByteRow = row;
            CaretByteOffset = offset;
            ExtendSelection();
        }
        Log.push_back("SetSelLength " + std::to_string(Bytes));
    }
    void DeleteSelection() override
    {
        Log.push_back("DeleteSelection");
        // No text is removed here; a test that needs that supplies the callback.
        if (OnDeleteSelection)
            OnDeleteSelection();
    }
    int VisibleRowCount() const override { return VisibleRows; }
    int LeftbarWidth() const override { return LeftbarPixels; }
    // A grid: columns of ColumnWidth pixels from TextLeft, rows of RowHeight from TextTop.
    void PointToRowCol(POINT Point, int& Row, int& Col) const override
    {
        // With the default fields and FTopRow 0, point (46, 34) is row (34 - 2) / 16 = 2 and
        // column (46 - 30) / 8 = 2. Division drops the remainder, so each pixel of a cell gives
        // that cell.
        Row = FTopRow + (Point.y - TextTop) / RowHeight();
        Col = (Point.x - TextLeft) / ColumnWidth;
    }
    POINT CaretPoint() const override { return {TextLeft + FCaretColumn * ColumnWidth, TextTop + (FCaretRow - FTopRow) * RowHeight()}; }
    void HideUnderline() override { ++UnderlineHides; }
    void ShowUnderline() override { --UnderlineHides; }
    bool IsRawRow(int Row) const override { return Row == RawRow; }
    void RowMarksChanged(int Row) override { MarkRepaints.push_back(Row); }
    bool TokenMove(int& Row, int& Byte, bool Forward) override
    {
        // Logged first, since the next lines overwrite the arguments. They are overwritten even
        // when the result is False, so Row then holds the negative row.
        Log.push_back(std::string("TokenMove ") + (Forward ? "forward " : "backward ") + std::to_string(Row) + " " + std::to_string(Byte));
        Row = TokenMoveTo.first;
        Byte = TokenMoveTo.second;
        return TokenMoveTo.first >= 0;
    }
    TEditorHitStyle HitStyle() const override { return Hits; }
    void ScrollCaret() override { ++CaretScrolls; }

    // Columns and bytes of the rows.
    TWrapRules Rules() const
    {
        TWrapRules rules;
        rules.TabSpaceCount = TabSpaceCount();
        if (Screen) {
            rules.WordWrap = Screen->WordWrap();
            rules.WrapByte = Screen->WrapOption().WrapByte();
        }
        return rules;
    }
    int RowLength(int Row) const { return Screen && Row >= 0 && Row < Screen->Count() ? int(Screen->Text(Row).size()) : 0; }
    int RowWidth(int Row) const { return Screen && Row >= 0 && Row < Screen->Count() ? DisplayWidth(Screen->Text(Row), Rules()) : 0; }
    std::string RowAttributes(int Row) const { return Screen && Row >= 0 && Row < Screen->Count() ? ColumnAttributes(Screen->Text(Row), Rules()) : std::string(); }
    // The column less the TAB fillers before it.
    int ByteOf(int Row, int Col) const
    {
        // Columns past the row's end count one byte each, so callers cut the result to RowLength.
        // If columns 1 to 7 are fillers, column 9 gives byte 2.
        const std::string a = RowAttributes(Row);
        int fillers = 0;
        for (int c = 0; c < Col && c < int(a.size()); ++c)
            fillers += a[c] == '3';
        return Col - fillers;
    }
    int Normalised(int Col, int Direction) const
    {
        Col = std::max(Col, 0);
        if (!Screen)
            return Col;
        if (!Caret->FreeCaret())
            Col = std::min(Col, RowWidth(FCaretRow));
        const std::string a = RowAttributes(FCaretRow);
        // Columns outside the row read as '0', which ends the filler loop at either end of the
        // row.
        auto at = [&](int c) { return c >= 0 && c < int(a.size()) ? a[c] : '0'; };
        if (at(Col) == '5')
            Col += Direction;
        if (!Caret->InTab())
            while (at(Col) == '3')
                Col += Direction;
        return std::max(Col, 0);
    }

    // Carries the depth of "{" ... "}" from row to row in parser state 1.
    class TBraceCounter : public TRowParser
    {
    public:
        void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) override
        {
            // Adds to the depth that State brings in, so a{b{c} raises it by 1; an unmatched
            // closing brace can take it below zero.
            for (char c : Rows.Text(Row))
                State.ParserState1 += (c == '{') - (c == '}');
        }
    };

    std::function<void()> OnRowsChanged;
    std::function<void()> OnDeleteSelection;
    // The rows the caret and selection live on.
    TEditorScreenStrings* Screen = nullptr;
    std::unique_ptr<TEditorCaret> Caret = std::make_unique<TEditorCaret>();
    std::unique_ptr<TEditorMargin> Margin = std::make_unique<TEditorMargin>();
    std::unique_ptr<TEditorRuler> Ruler = std::make_unique<TEditorRuler>();
    std::unique_ptr<TEditorLeftbar> Leftbar = std::make_unique<TEditorLeftbar>();
    std::unique_ptr<TEditorImagebar> Imagebar = std::make_unique<TEditorImagebar>();
    std::unique_ptr<TEditorSpeed> Speed = std::make_unique<TEditorSpeed>();
    TEditorSelection Sel;
    bool IsReadOnly = false;
    bool IsOverwrite = false;
    bool SkipEmpty = true;
    int SpaceIndent = 0;
    bool Repeating = false;
    int VisibleRows = 10;
    int LeftbarPixels = 0;
    int ColumnWidth = 8;
    int TextLeft = 30;
    int TextTop = 2;
    int UnderlineHides = 0;
    // The one row IsRawRow answers True for.
    int RawRow = -1;
    std::vector<int> MarkRepaints;
    // Where TokenMove goes (row -1: nowhere).
    std::pair<int, int> TokenMoveTo{-1, 0};
    TEditorHitStyle Hits = hsSelect;
    int CaretScrolls = 0;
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
    int FCaretRow = 0;
    int FCaretColumn = 0;
    int FTopRow = 0;
};

// Shared rows that wrap at 20 when word wrap is on, one recording editor attached, and
// the editor's line list over them.
class AttachedRows : public testing::Test
{
protected:
    // Screen is left null, so the caret is not held to the text and no selection starts until a
    // test points it at rows.
    AttachedRows()
    {
        rows->Attach(&editor);
        rows->WrapOption().SetWrapByte(20);
    }
    // Runs before the members are destroyed, so rows lets go of the editor while both still exist.
    ~AttachedRows() override { rows->Detach(&editor); }

    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TRecordingEditor editor;
    // Declared last because it is built from the two members above and has to be destroyed before
    // them.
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
