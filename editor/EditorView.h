// What the text model asks of an editor that shows it. The editor control implements this;
// without an attached editor the rows skip every such step and count the caret column as 0.
#pragma once

#include "editor/EdUtils.h"
#include "editor/EditorRows.h"

#include <memory>
#include <string>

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
    virtual int TabSpaceCount() const = 0;
    virtual const TByteSet& Delimiters() const = 0;
    virtual std::unique_ptr<TRowParser> CreateParser() = 0;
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
