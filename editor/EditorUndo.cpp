/*
 * Keeps the undo and redo history of shared display rows and replays it. A change asks for a step
 * and fills it in; undo and redo take the newest step, swap its text with what the rows now hold
 * and file the opposite step in the other list. Both directions run through one routine, so their
 * steps have the same form. A step leaves its list only after its caret position has been used.
 */
#include "editor/EditorUndo.h"

#include "editor/EditorScreen.h"

#include "framework/Handles.h"

#include <algorithm>

void TEditorUndoObj::SetUndoListMax(int Value)
{
    FUndoListMax = Value;
    Trim();
}

void TEditorUndoObj::Trim()
{
    // A negative maximum counts as 0; cast unclamped it would become a huge size and nothing would
    // be dropped.
    size_t keep = static_cast<size_t>(std::max(FUndoListMax, 0));
    while (FUndoList.size() > keep)
        FUndoList.pop_front();
}

TUndoData* TEditorUndoObj::NewStep()
{
    if (!FReplaying)
        FRedoList.clear();
    TUndoData step;
    if (TEditorView* focused = FRows->FocusedEditor()) {
        step.CaretRow = focused->CaretRow();
        step.CaretColumn = focused->CaretColumn();
    }
    if (FUndoListMax <= 0) {
        FScratch = std::move(step);
        return &FScratch;
    }
    // A full list hands its oldest step over to the new one: under Wine's heap a fresh block
    // per change costs more than the change itself (a line list filled line by line).
    std::unique_ptr<TUndoData> slot;
    if (FUndoList.size() >= static_cast<size_t>(FUndoListMax)) {
        slot = std::move(FUndoList.front());
        FUndoList.pop_front();
        // Takes over the oldest step's text buffer, emptied, so that the new step's text can reuse
        // the memory.
        step.Text.swap(slot->Text);
        step.Text.clear();
        *slot = std::move(step);
    } else {
        slot = std::make_unique<TUndoData>(std::move(step));
    }
    FUndoList.push_back(std::move(slot));
    TUndoData* result = FUndoList.back().get();
    Trim();
    return result;
}

void TEditorUndoObj::AddRedoStep(const TUndoData& Step)
{
    auto copy = std::make_unique<TUndoData>(Step);
    copy->CaretRow = copy->CaretColumn = 0;
    if (TEditorView* focused = FRows->FocusedEditor()) {
        copy->CaretRow = focused->CaretRow();
        copy->CaretColumn = focused->CaretColumn();
    }
    FRedoList.push_back(std::move(copy));
}

void TEditorUndoObj::Clear()
{
    FUndoList.clear();
    FRedoList.clear();
}

TUndoData TEditorUndoObj::Apply(const TUndoData& Step)
{
    TUndoData inverse;
    inverse.FirstRow = Step.FirstRow;
    int taken = 0;
    // A step that produced no rows takes none out; inverse.LastKind then stays rkNone, which makes
    // the inverse a deletion.
    if (Step.RowCount > 0)
        FRows->GetLineText(Step.FirstRow, Step.RowCount, inverse.LastKind, taken, inverse.Text);
    // The bytes the change left alone are the same in the rows it produced.
    std::string whole;
    const std::string* text = &Step.Text;
    // With Head 3, Tail 2, Text "X" and rows holding "abcYYde", "abcXde" is put in and the inverse
    // keeps only "YY".
    if (Step.Head + Step.Tail > 0 && Step.Head + Step.Tail <= inverse.Text.size()) {
        const std::string& current = inverse.Text;
        whole.reserve(Step.Head + Step.Text.size() + Step.Tail);
        whole.append(current, 0, Step.Head);
        whole += Step.Text;
        whole.append(current, current.size() - Step.Tail, Step.Tail);
        text = &whole;
        inverse.Head = Step.Head;
        inverse.Tail = Step.Tail;
        inverse.Text = current.substr(Step.Head, current.size() - Step.Head - Step.Tail);
    }
    if (Step.LastKind == rkNone) {
        uint16_t marks = FRows->DeleteRows(Step.FirstRow, taken);
        int rows = FRows->Count();
        if (rows == 0) {
            FRows->RemoveMarksInUse(marks);
        } else {
            // The deleted rows' marks go to the row now in their place, else to the last row:
            // FirstRow 5 with 5 rows left gives row 4.
            int row = std::min(Step.FirstRow, rows - 1);
            FRows->SetRowMarks(row, FRows->RowMarks(row) | marks);
        }
        inverse.RowCount = 0;
    } else {
        TEditorStringList list;
        FRows->TextToRows(*text, Step.LastKind, list);
        inverse.RowCount = list.Count();
        FRows->ReplaceRowsWithList(Step.FirstRow, taken, list);
    }
    int parsed = FRows->ReparseFrom(Step.FirstRow, true);
    FRows->SetLastChange({Step.FirstRow, taken, inverse.RowCount, parsed, true});
    return inverse;
}

void TEditorUndoObj::Undo()
{
    Replay(FUndoList, true);
}

void TEditorUndoObj::Redo()
{
    Replay(FRedoList, false);
}

void TEditorUndoObj::Replay(std::deque<std::unique_ptr<TUndoData>>& Steps, bool Undoing)
{
    if (Steps.empty())
        return;
    TEditorView* focused = FRows->FocusedEditor();
    TCaretHidden hidden(focused);
    TUndoData& step = *Steps.back();
    {
        TStringsUpdate update(FRows);
        TUndoData inverse = Apply(step);
        if (Undoing) {
            // Runs before the caret is put back below, since the redo step notes the caret as it
            // stands now.
            AddRedoStep(inverse);
        } else {
            // Replaying keeps the redo list.
            FReplaying = true;
            // Resets the flag even when NewStep throws. Without the flag NewStep would empty the
            // redo list and destroy step, whose caret is still read below.
            TScopeExit replayed([this] { FReplaying = false; });
            TUndoData* recorded = NewStep();
            recorded->FirstRow = inverse.FirstRow;
            recorded->RowCount = inverse.RowCount;
            recorded->LastKind = inverse.LastKind;
            recorded->Text = std::move(inverse.Text);
            recorded->Head = inverse.Head;
            recorded->Tail = inverse.Tail;
        }
    }
    if (focused) {
        focused->SetCaretRow(step.CaretRow);
        focused->SetCaretColumn(step.CaretColumn);
    }
    Steps.pop_back();
}
