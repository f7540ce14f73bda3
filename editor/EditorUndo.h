// Undo and redo of the changes made to shared display rows.
#pragma once

#include "editor/EditorRows.h"

#include <deque>
#include <memory>
#include <string>

class TEditorScreenStrings;

// One recorded change.
struct TUndoData
{
    int CaretRow = 0;
    int CaretColumn = 0;
    int FirstRow = -1;
    // Rows the change produced: the rows to take out when the step is applied.
    int RowCount = 0;
    // Kind of the last replaced row; rkNone when the change replaced no rows.
    TRowKind LastKind = rkNone;
    // The replaced text, CR LF behind every row that ended a line, less the Head bytes before
    // and the Tail bytes after it that the change left alone: those are read back from the
    // rows the step takes out, so that a key typed into a long line keeps only what it changed.
    std::string Text;
    size_t Head = 0;
    size_t Tail = 0;
};

class TEditorUndoObj : public TObject
{
public:
    explicit TEditorUndoObj(TEditorScreenStrings* Rows) : FRows(Rows) {}
    std::string ClassName() const override { return "TEditorUndoObj"; }

    // The number of steps kept. At 0 or below nothing is recorded.
    int UndoListMax() const { return FUndoListMax; }
    void SetUndoListMax(int Value);

    // A new step with the focused editor's caret, for the caller to fill. Unless replaying,
    // the redo list is emptied.
    virtual TUndoData* NewStep();
    virtual bool CanRedo() const { return !FRedoList.empty(); }
    virtual bool CanUndo() const { return !FUndoList.empty(); }
    virtual void Redo();
    virtual void Undo();
    // Appends a copy of Step with the focused editor's current caret to the redo list.
    virtual void AddRedoStep(const TUndoData& Step);
    virtual void Clear();

    int UndoCount() const { return static_cast<int>(FUndoList.size()); }
    int RedoCount() const { return static_cast<int>(FRedoList.size()); }
    // 0 is the oldest.
    const TUndoData& UndoStep(int Index) const { return *FUndoList.at(Index); }
    const TUndoData& RedoStep(int Index) const { return *FRedoList.at(Index); }

private:
    // Puts Step's text in place of its rows; returns what it took out as the inverse.
    TUndoData Apply(const TUndoData& Step);
    // Undo (from the undo list) or Redo (from the redo list) of the last step of Steps.
    void Replay(std::deque<std::unique_ptr<TUndoData>>& Steps, bool Undoing);
    void Trim();

    TEditorScreenStrings* FRows;
    int FUndoListMax = 64;
    bool FReplaying = false;
    std::deque<std::unique_ptr<TUndoData>> FRedoList;
    std::deque<std::unique_ptr<TUndoData>> FUndoList;
    // Handed out when nothing is recorded; its content is never read.
    TUndoData FScratch;
};
