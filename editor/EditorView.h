// What the text model asks of an editor that shows it. The editor control implements this;
// without an attached editor the rows skip every such step and count the caret column as 0.
#pragma once

#include "editor/EdUtils.h"
#include "editor/EditorRows.h"

#include <windows.h>

#include <memory>
#include <string>

class TEditorCaret;
class TEditorMargin;
class TEditorRuler;
class TEditorLeftbar;
class TEditorImagebar;
class TEditorSpeed;
class TFountain;

// How a search hit shows: selected, drawn in the hit colours, or as a caret as wide as the hit.
enum TEditorHitStyle { hsSelect, hsDraw, hsCaret };

// The editor's selection or search hit. Rows are display rows, bytes count within a row,
// columns are display columns.
struct TEditorSelection
{
    // 0 none, 1 started (anchor set, nothing selected yet), 2 selected, 3 search hit.
    int State = 0;
    // False: stream selection; True: box (rectangular) selection.
    bool BoxMode = false;
    int AnchorRow = 0;
    int AnchorByte = 0;
    int AnchorColumn = 0;
    int StartRow = 0;
    int EndRow = 0;
    // The first selected byte in StartRow and the last in EndRow, both inclusive; EndByte is
    // -1 when the selection ends at the start of EndRow.
    int StartByte = 0;
    int EndByte = 0;
    // Left edge and the column behind the right edge: the rectangle in box mode, clipped to
    // the row ends in stream mode.
    int StartColumn = 0;
    int EndColumn = 0;
    // Rows and columns before the last change, so that only the difference is repainted.
    int PrevStartRow = 0;
    int PrevEndRow = 0;
    int PrevStartColumn = 0;
    int PrevEndColumn = 0;
    // Bytes of the last search hit (0 when none).
    int HitLength = 0;
};

// Carries the parser state from the start of one row to the start of the next. It gets the
// rows, not only the row's text: a wrapped row is scanned with the next row's text behind it.
// State.RowKind is the row's own kind when it is called.
class TRowParser
{
public:
    virtual ~TRowParser() = default;
    virtual void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) = 0;
};

// The parser of a text without fountain: the state goes on unchanged.
class TNullRowParser : public TRowParser
{
public:
    void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) override {}
};

class TEditorView
{
public:
    virtual ~TEditorView() = default;

    virtual void ClearSelection() = 0;
    // Nested: the caret shows again when every hide is undone.
    virtual void HideCaret() = 0;
    virtual void ShowCaret() = 0;
    // The line list's update state: on entering the editor hides caret and caret-row
    // underline and stops painting; on leaving it shows them, repaints and updates its
    // scroll bars.
    virtual void BeginLinesUpdate() = 0;
    virtual void EndLinesUpdate() = 0;

    virtual int CaretRow() const = 0;
    virtual void SetCaretRow(int Value) = 0;
    virtual int CaretColumn() const = 0;
    virtual void SetCaretColumn(int Value) = 0;
    virtual int TopRow() const = 0;
    virtual void SetTopRow(int Value) = 0;
    // Places the caret Offset bytes behind the start of Row (a line end counts 2).
    virtual void SetCaretByte(int Row, int Offset) = 0;

    // The rows changed; the rows' last-change record tells how.
    virtual void RowsChanged() = 0;
    virtual void InvalidateRow(int Row) = 0;
    // Recompute layout and scroll bars and repaint.
    virtual void RefreshLayout() = 0;
    virtual void WordWrapChanged() = 0;

    virtual bool Loading() const = 0;
    virtual bool Destroying() const = 0;
    virtual bool Focused() const = 0;
    virtual bool InitBracketsFull() const = 0;
    virtual int RowHeight() const = 0;
    // CaretOptions().TabSpaceCount().
    virtual int TabSpaceCount() const = 0;
    virtual const TByteSet& Delimiters() const = 0;
    // The parser of the rows, kept by the view (the rows ask on every change): valid until the
    // next call; nullptr for a text without colouring.
    virtual TRowParser* CreateParser() = 0;

    // Options. ActiveFountain is the editor's own fountain, else its view's; none for a
    // text without colouring.
    virtual TEditorCaret& CaretOptions() const = 0;
    virtual TEditorMargin& MarginOptions() const = 0;
    virtual TEditorRuler& RulerOptions() const = 0;
    virtual TEditorLeftbar& LeftbarOptions() const = 0;
    virtual TEditorImagebar& ImagebarOptions() const = 0;
    virtual TEditorSpeed& SpeedOptions() const = 0;
    virtual TFountain* ActiveFountain() const = 0;

    // Editor state. Overwrite: typing replaces. SkipEmptyRows: block indents leave empty
    // rows alone (on after creation). SpaceIndentMode: 0 the blank key indents a block by
    // a tab width in spaces, 1 by one blank. KeyRepeating: a key is held and repeats.
    virtual bool ReadOnly() const = 0;
    virtual bool Overwrite() const = 0;
    virtual bool SkipEmptyRows() const = 0;
    virtual int SpaceIndentMode() const = 0;
    virtual bool KeyRepeating() const = 0;

    // SetCaretRow, then the column off trail and TAB filler columns to the left, then
    // SetCaretColumn.
    virtual void SetCaret(int Row, int Col) = 0;

    // The editor stores a selection given and repaints what differs.
    virtual const TEditorSelection& Selection() const = 0;
    virtual void SetSelection(const TEditorSelection& Value) = 0;
    // Anchor at the caret (state 1).
    virtual void StartSelection() = 0;
    // From the anchor to the caret (state 2, or 3 for a drawn hit).
    virtual void ExtendSelection() = 0;
    // Selects Bytes bytes from the caret (0 or less: ends the selection at its start).
    virtual void SetSelLength(int Bytes) = 0;
    // Removes the selected text (one undoable change) and puts the caret at its start.
    virtual void DeleteSelection() = 0;

    // Geometry in client pixels.
    virtual int VisibleRowCount() const = 0;
    // Width of the line-number bar when it is visible.
    virtual int LeftbarWidth() const = 0;
    // The row and display column under a client point; either may lie outside the text.
    virtual void PointToRowCol(POINT Point, int& Row, int& Col) const = 0;
    // Where the caret stands.
    virtual POINT CaretPoint() const = 0;
    // Nested hiding of the caret row's underline.
    virtual void HideUnderline() = 0;
    virtual void ShowUnderline() = 0;
    // Rows that block indents leave alone in stream mode.
    virtual bool IsRawRow(int Row) const = 0;
    // The marks of Row changed.
    virtual void RowMarksChanged(int Row) = 0;
    // Word-wise move of a position (Row, Byte); False when the result is no valid position.
    virtual bool TokenMove(int& Row, int& Byte, bool Forward) = 0;

    // Search hits.
    virtual TEditorHitStyle HitStyle() const = 0;
    // Scrolls the caret into view (EM_SCROLLCARET).
    virtual void ScrollCaret() = 0;
};

// Hides the editor's caret for a scope (nothing without an editor).
class TCaretHidden
{
public:
    explicit TCaretHidden(TEditorView* Editor) : FEditor(Editor)
    {
        if (FEditor)
            FEditor->HideCaret();
    }
    TCaretHidden(const TCaretHidden&) = delete;
    TCaretHidden& operator=(const TCaretHidden&) = delete;
    ~TCaretHidden()
    {
        if (FEditor)
            FEditor->ShowCaret();
    }

private:
    TEditorView* FEditor;
};
