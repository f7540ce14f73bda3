// The display rows of one text, shared by every editor that shows it. Every change of the
// text goes through ReplaceRows, which re-wraps the touched logical line, carries the row
// marks along, re-runs the parser and records one undo step.
#pragma once

#include "editor/EditorRows.h"
#include "editor/EditorUndo.h"
#include "editor/EditorView.h"
#include "editor/EditorWrap.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How the last change went; set while the rows notify the editors of it.
struct TLastChange
{
    int FirstRow = 0;
    int RowsOut = 0;
    int RowsIn = 0;
    int RowsParsed = 0;
    bool Set = false;
};

// Held through std::shared_ptr by every editor that shows it: the rows are freed when the
// last holder lets go.
class TEditorScreenStrings : public TEditorStringList
{
public:
    TEditorScreenStrings();
    ~TEditorScreenStrings() override;
    std::string ClassName() const override { return "TEditorScreenStrings"; }

    void Attach(TEditorView* Editor);
    void Detach(TEditorView* Editor);
    int EditorCount() const { return static_cast<int>(FEditors.size()); }
    TEditorView* Editors(int Index) const { return FEditors.at(Index); }
    TEditorView* FirstEditor() const { return FEditors.empty() ? nullptr : FEditors.front(); }
    // The first attached editor with the input focus, else the first editor.
    TEditorView* FocusedEditor() const;

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TEditorWrapOption& WrapOption() { return FWrapOption; }
    TEditorUndoObj& UndoObj() { return FUndoObj; }
    const TLastChange& LastChange() const { return FLastChange; }
    void SetLastChange(const TLastChange& Value) { FLastChange = Value; }

    void Clear() override;
    // Puts Text in place of RowCount rows from FirstRow (see the class comment).
    void ReplaceRows(int FirstRow, int RowCount, const std::string& Text) { ReplaceRows(FirstRow, RowCount, Text, rkNone); }
    // The same; when the range ends the text, EndKind (unless rkNone) is the kind of the new
    // last row instead of the one Text's last byte tells, and an empty Text leaves an empty
    // row of that kind instead of deleting the rows. A text that is to end in an empty line
    // without break cannot say so by its bytes.
    void ReplaceRows(int FirstRow, int RowCount, const std::string& Text, TRowKind EndKind);
    // ReplaceRows(Count(), 0, Line + CR LF) when that re-wraps nothing: the last row ends its
    // line (or there is none) and Line holds no line break. Returns false, changing nothing,
    // otherwise.
    bool AppendLine(std::string_view Line);
    // Puts the rows of List in place of RowCount rows; List is emptied.
    void ReplaceRowsWithList(int FirstRow, int RowCount, TEditorStringList& List);
    // Removes rows; returns the union of their marks.
    uint16_t DeleteRows(int FirstRow, int RowCount);
    // The rows joined, CR LF behind every rkLineEnd row. RowCount -1 takes the rest of the
    // logical line. A FirstRow that is no row gives "", 0 rows and rkNone.
    void GetLineText(int FirstRow, int RowCount, TRowKind& LastKind, int& Rows, std::string& Text) const;
    // rkNone for a row that is not there.
    TRowKind KindOf(int Row) const;
    int LineStartRow(int Row) const;
    int LineEndRow(int Row) const;
    // The whole text; its length is summed first, so it is allocated once.
    std::string RowsToText() const;

    // Parser passes; ReparseFrom returns the rows whose stored state changed.
    int ReparseFrom(int Row, bool MarkChanged);
    void ReparseAll();
    void RefreshEditors();
    // Virtual so that a descendant can watch the whole text being wrapped.
    virtual void WrapAll();
    void UnwrapAll();
    // Brings every editor's caret row and top row back inside the rows.
    void KeepCaretsInside();
    // Moves every editor's caret, and the ends of its selection, that a change left on the
    // second byte of a double-byte character to that character's start.
    void KeepCaretsOnCharacters();

    // Rows of Text by the current wrap: List is cleared; "" gives one empty row. NUL bytes
    // are ordinary bytes here.
    virtual void WrapText(const std::string& Text, TEditorStringList& List);
    virtual int WrapRowCount(const std::string& Line);
    // WrapText, then the last row takes LastKind; a text that ends with a line break and
    // whose last row has none gets that empty row.
    void TextToRows(const std::string& Text, TRowKind LastKind, TEditorStringList& List);
    TWrapRules WrapRules() const;
    // The same, held by the rows between calls (for adding lines one by one).
    const TWrapRules& CurrentWrapRules();

    void Undo() { FUndoObj.Undo(); }
    void Redo() { FUndoObj.Redo(); }
    uint16_t MarksInUse() const { return FMarksInUse; }
    void AddMarksInUse(uint16_t Marks) { FMarksInUse |= Marks; }
    void RemoveMarksInUse(uint16_t Marks) { FMarksInUse &= ~Marks; }

    // The rows' own update count (held while a line list is updating).
    int RowsUpdating() const { return RowsUpdateCount(); }

protected:
    void SetUpdateState(bool Updating) override;

private:
    class TQuietRows;
    void WrapOptionChanged();
    void CaretColumnsToZero();
    // Rows from First that the parser pass may reach: two screens.
    int ParseReach() const;
    void NotifyEditors();

    std::vector<TEditorView*> FEditors;
    bool FWordWrap = false;
    TEditorWrapOption FWrapOption;
    TEditorUndoObj FUndoObj{this};
    uint16_t FMarksInUse = 0;
    TLastChange FLastChange;
    TWrapRules FCurrentWrapRules;
};
