// Stand-ins for what the painting, caret and selection work provides: font metrics and the
// byte-counted stream selection with the clipboard. Replaced when that work is merged.
#include "editor/control/EdEditor.h"

#include "framework/Clipbrd.h"

#include <algorithm>

// Measures character, column and row sizes from the current font and presents the selection as
// byte offsets into the whole text. An offset is RowPosition of a row plus a byte within it, which
// lets SelText cut its range straight out of RowsToText. While FSelection.State is below 2, the
// start falls back to the caret and the length is zero. The clipboard commands build on SelText
// and SetSelText, and Cut has to copy before it deletes.
void TTextEditor::MeasureMetrics()
{
    if (!HandleAllocated())
        return;
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRICA metric{};
    GetTextMetricsA(dc, &metric);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    FCharHeight = metric.tmHeight + metric.tmExternalLeading;
    FColWidth = FMargin->Character() + metric.tmAveCharWidth;
    FRowHeight = FMargin->Line() + FCharHeight + FMargin->Underline();
}

int TTextEditor::SelStart() const
{
    if (FSelection.State >= 2)
        return int(RowPosition(FSelection.StartRow) + FSelection.StartByte);
    // A caret standing past the row's text counts as its end; on a row below the last the byte is
    // 0.
    const int byte = FCaretRow < FRows->Count()
                         ? std::min(ByteOfColumn(FCaretRow, FCaretColumn), int(FRows->Text(FCaretRow).size()))
                         : 0;
    return int(RowPosition(FCaretRow) + byte);
}

int TTextEditor::SelLength() const
{
    if (FSelection.State < 2)
        return 0;
    // EndByte is the last selected byte itself, hence the + 1: StartByte 2 and EndByte 4 on one
    // row give 3.
    return int(RowPosition(FSelection.EndRow) + FSelection.EndByte + 1 -
               (RowPosition(FSelection.StartRow) + FSelection.StartByte));
}

void TTextEditor::SetSelStart(int Value)
{
    ClearSelection();
    if (Value <= 0) {
        SetCaret(0, 0);
        return;
    }
    SetCaretByte(0, Value);
}

std::string TTextEditor::SelText() const
{
    const int start = SelStart(), length = SelLength();
    if (length <= 0)
        return std::string();
    return FRows->RowsToText().substr(size_t(start), size_t(length));
}

void TTextEditor::SelectAll()
{
    SetSelStart(0);
    SetSelLength(int(FOperations->TextLength()));
}

void TTextEditor::CopyToClipboard()
{
    Clipboard()->SetAsText(SelText());
}

void TTextEditor::PasteFromClipboard()
{
    if (Clipboard()->HasFormat(CF_TEXT))
        SetSelText(Clipboard()->AsText());
}

void TTextEditor::Cut()
{
    CopyToClipboard();
    DeleteSelection();
}

void TTextEditor::Delete()
{
    DeleteSelection();
}
