// The editor's context menu: the click operations a host gives its own items.
// The menu is the framework's TControl::PopupMenu, shown on WM_CONTEXTMENU at the mouse or,
// from the keyboard (Shift+F10, or the menu key, which the framework turns into that request
// itself since Wine does not), at KeyboardPopupPoint, the caret.
#include "editor/control/EdEditor.h"

#include "framework/Clipbrd.h"

namespace {

constexpr int kMarkCount = 16;

// The clicked item's Tag as a mark number, -1 when it is none: the Tag is the host's, and
// the row's mark bits are tested by shifting with it.
int MarkOf(TObject* Sender)
{
    auto* item = dynamic_cast<TComponent*>(Sender);
    if (!item || item->Tag() < 0 || item->Tag() >= kMarkCount)
        return -1;
    return static_cast<int>(item->Tag());
}

} // namespace

void TEditorPopupMenu::SetBoxModeItem(TMenuItem* Value)
{
    if (Value == FBoxModeItem)
        return;
    if (FBoxModeItem)
        FBoxModeItem->RemoveFreeNotification(this);
    FBoxModeItem = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TEditorPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBoxModeItem)
        FBoxModeItem = nullptr;
}

void TEditorPopupMenu::MarkItemClick(TObject* Sender)
{
    const int mark = MarkOf(Sender);
    if (mark < 0)
        return;
    const int row = FEditor->CaretRow();
    const TEditorScreenStrings& rows = FEditor->ScreenStrings();
    const bool marked = row < rows.Count() && (rows.RowMarks(row) & (1u << mark)) != 0;
    if (marked)
        FEditor->DeleteRowMark(row, mark);
    else
        FEditor->PutRowMark(row, mark);
}

void TEditorPopupMenu::GotoMarkItemClick(TObject* Sender)
{
    const int mark = MarkOf(Sender);
    if (mark >= 0)
        FEditor->GotoRowMark(mark);
}

void TEditorPopupMenu::UndoItemClick(TObject*) { FEditor->Undo(); }
void TEditorPopupMenu::RedoItemClick(TObject*) { FEditor->Redo(); }
void TEditorPopupMenu::CutItemClick(TObject*) { FEditor->Cut(); }
void TEditorPopupMenu::CopyItemClick(TObject*) { FEditor->CopyToClipboard(); }
void TEditorPopupMenu::PasteItemClick(TObject*) { FEditor->PasteFromClipboard(); }

void TEditorPopupMenu::BoxPasteItemClick(TObject*)
{
    if (Clipboard()->HasFormat(CF_TEXT))
        FEditor->Operations().PasteBox(Clipboard()->AsText());
}

void TEditorPopupMenu::DeleteItemClick(TObject*) { FEditor->Delete(); }
void TEditorPopupMenu::SelectAllItemClick(TObject*) { FEditor->SelectAll(); }

void TEditorPopupMenu::BoxModeItemClick(TObject*)
{
    if (!FBoxModeItem)
        return;
    FBoxModeItem->SetChecked(!FBoxModeItem->Checked());
    FEditor->SetBoxMode(FBoxModeItem->Checked());
}
