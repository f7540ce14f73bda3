/*
 * Turns keys, typed characters, pasted text and drops into caret moves and edits of the line list.
 * Movement keys set FCaretPt and end in FinishMove; ProcessChar ends its edits in FinishEdit; both
 * bring FCaretOffset and FAnchor back in step with the caret. The selection is the span between
 * those two offsets, so code that changes text must leave them right. Undo entries are built
 * before the text changes and added once the change has gone through. An empty document holds no
 * lines at all, so inserting code calls EnsureLine first.
 */
#include "compare/DiffEditor.h"

#include "framework/Clipbrd.h"
#include "framework/SysUtils.h"

// Keys, typing, deleting, the clipboard and moving the selection: every change of text goes
// through the TLines operations, so offsets, flags and the longest line stay right.

// ---- TDiffEdit: keyboard navigation ------------------------------------------------------------

void TDiffEdit::FinishMove(bool Extend)
{
    // Comes first because the anchor below copies the offset that belongs to the new caret
    // position. When Extend is set the anchor stays put, and the selection grows or shrinks with
    // the caret.
    UpdateCaret();
    if (!Extend)
        FAnchor = FCaretOffset;
    CaretPtChanged();
    SelectionChanged();
}

// Line may lie outside the list, as when Page Up is pressed near the top; the raw value is stored
// and UpdateCaret has to bring it into range. FDesiredCol is read but not changed here, so passing
// a short line does not lose the column.
void TDiffEdit::MoveVertical(int Line, bool Extend)
{
    FCaretPt.y = Line;
    FCaretPt.x = std::max(FDesiredCol, static_cast<int>(FCaretPt.x));
    int count = FLines->Count();
    if (count > 0) {
        int y = std::max(0, std::min(Line, count - 1));
        // Columns count bytes, so the wanted column can fall between the two halves of a
        // double-byte character; the caret then goes behind it.
        if (IsInsideDoubleByte(FLines->Strings(y), FCaretPt.x))
            ++FCaretPt.x;
    }
    FinishMove(Extend);
}

// X is the wanted column and may be -1 or past the end. With Wrap, stepping off a line's start or
// end goes to the neighbouring line; without it X is stored as given. RightVariant tells the
// direction, which decides how a wrap or a split character is resolved.
void TDiffEdit::MoveHorizontal(int X, bool Wrap, bool RightVariant, bool Extend)
{
    int count = FLines->Count();
    if (Wrap && count > 0) {
        int y = FCaretPt.y;
        int length = FLines->GetLineObj(y)->Length;
        if (X < 0 && y > 0) {
            FCaretPt.y = y - 1;
            FCaretPt.x = FLines->GetLineObj(y - 1)->Length;
        } else if (RightVariant && X > length && FCaretPt.x >= length && y < count - 1) {
            FCaretPt.y = y + 1;
            FCaretPt.x = 0;
        } else {
            FCaretPt.x = X;
            // With a double-byte character at columns 3 and 4, Right from 3 asks for 4 and gets 5,
            // while Left from 5 asks for 4 and gets 3.
            if (IsInsideDoubleByte(FLines->Strings(y), X))
                FCaretPt.x = RightVariant ? X + 1 : X - 1;
        }
    } else {
        FCaretPt.x = X;
    }
    // Taken before FinishMove adjusts the caret, so after End it holds EndOfLine itself and later
    // vertical moves keep to the line ends.
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

// Skips the rest of the word and then the blanks after it: in "ab  cd" it goes from column 0 to 2
// and on to 4. At a line's end it goes to column 0 of the next line, even if that line starts with
// blanks.
void TDiffEdit::WordRight(bool Extend)
{
    int count = FLines->Count();
    if (count == 0)
        return;
    std::string line = FLines->Strings(FCaretPt.y);
    int length = static_cast<int>(line.size());
    int x = std::min(static_cast<int>(FCaretPt.x), length);
    if (x >= length) {
        if (FCaretPt.y >= count - 1)
            return;
        ++FCaretPt.y;
        FCaretPt.x = 0;
    } else {
        std::vector<char> kind = ByteKinds(line);
        while (x < length && kind[x] == 0 && static_cast<BYTE>(line[x]) > 32)
            ++x;
        while (x < length && kind[x] == 0 && static_cast<BYTE>(line[x]) <= 32)
            ++x;
        FCaretPt.x = x;
    }
    UpdateCaret();
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

// Skips blanks backwards, then the word before them: in "ab  cd" column 4 leads to 2 and then to
// 0. If only blanks precede the caret, the first loop already reaches 0 and the caret goes to the
// end of the previous line, or stays at column 0 on the first.
void TDiffEdit::WordLeft(bool Extend)
{
    if (FLines->Count() == 0)
        return;
    std::string line = FLines->Strings(FCaretPt.y);
    int length = static_cast<int>(line.size());
    int x = std::min(static_cast<int>(FCaretPt.x), length);
    std::vector<char> kind = ByteKinds(line);
    while (x > 0 && kind[x - 1] == 0 && static_cast<BYTE>(line[x - 1]) < 33)
        --x;
    if (x != 0) {
        while (x > 0 && kind[x - 1] == 0 && static_cast<BYTE>(line[x - 1]) > 32)
            --x;
        FCaretPt.x = x;
    } else if (FCaretPt.y > 0) {
        --FCaretPt.y;
        FCaretPt.x = FLines->GetLineObj(FCaretPt.y)->Length;
    } else {
        FCaretPt.x = 0;
    }
    UpdateCaret();
    FDesiredCol = FCaretPt.x;
    FinishMove(Extend);
}

void TDiffEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Shift & ssAlt)
        return;
    // Read before the move, which may collapse the selection; the old highlight must still be
    // repainted at the end.
    bool hadSelection = SelLength() > 0;
    bool ctrl = (Shift & ssCtrl) != 0;
    bool extend = (Shift & ssShift) != 0;
    switch (Key) {
    case VK_PRIOR: MoveVertical(FCaretPt.y - FVisibleLines, extend); break;
    case VK_NEXT: MoveVertical(FCaretPt.y + FVisibleLines, extend); break;
    case VK_HOME:
        if (ctrl)
            FCaretPt.y = 0;
        MoveHorizontal(0, false, false, extend);
        break;
    case VK_END:
        // One past the last line; the caret update in FinishMove brings it back into the list.
        if (ctrl)
            FCaretPt.y = FLines->Count();
        MoveHorizontal(EndOfLine, false, true, extend);
        break;
    case VK_LEFT:
        if (ctrl)
            WordLeft(extend);
        else
            MoveHorizontal(FCaretPt.x - 1, true, false, extend);
        break;
    case VK_RIGHT:
        if (ctrl)
            WordRight(extend);
        else
            MoveHorizontal(FCaretPt.x + 1, true, true, extend);
        break;
    case VK_UP: MoveVertical(FCaretPt.y - 1, extend); break;
    case VK_DOWN: MoveVertical(FCaretPt.y + 1, extend); break;
    case VK_DELETE:
        // ProcessChar takes 7 as "delete forwards", next to 8 for Backspace, so both keys share
        // one path.
        if (!ctrl)
            ProcessChar(7);
        break;
    // Keys not handled here leave without scrolling or repainting.
    default: return;
    }
    ScrollCaretIntoView();
    if (hadSelection || extend)
        Invalidate();
}

void TDiffEdit::KeyPress(char& Key)
{
    TCustomControl::KeyPress(Key);
    if (Key != 0)
        ProcessChar(Key);
}

// ---- TDiffEdit: editing ----------------------------------------------------------------------

TUndo::TEntry TDiffEdit::NewUndoEntry(int Kind, const std::string& Text, int Bytes) const
{
    TUndo::TEntry entry;
    entry.Kind = Kind;
    entry.Text = Text;
    entry.Bytes = Bytes;
    entry.Caret = FCaretPt;
    entry.CaretOffset = FCaretOffset;
    entry.SelStart = SelStart();
    entry.SelLength = SelLength();
    return entry;
}

void TDiffEdit::EnsureLine()
{
    if (FLines->Count() == 0) {
        FLines->Add("");
        FCaretPt = POINT{0, 0};
    }
}

void TDiffEdit::FinishEdit()
{
    FDesiredCol = FCaretPt.x;
    UpdateCaret();
    FAnchor = FCaretOffset;
    ScrollCaretIntoView();
    CaretPtChanged();
}

void TDiffEdit::ProcessChar(char Ch)
{
    // Unsigned, so that bytes from 128 up, such as those of double-byte characters, pass the c >=
    // 32 test instead of being negative.
    auto c = static_cast<unsigned char>(Ch);
    if (FReadOnly)
        return;
    if (!(c == 7 || c == 8 || c == 9 || c == 13 || c >= 32))
        return;
    if (FLines->Count() == 0) {
        if (c == 7 || c == 8)
            return;
        EnsureLine();
        // The line just added already stands for the Enter; going on would give two.
        if (c == 13) {
            FinishEdit();
            return;
        }
    }
    UpdateCaret(); // the caret's line and column are valid from here on
    int y = FCaretPt.y, x = FCaretPt.x;

    if (c == 7 || c == 8) {
        // DeleteSelection adds its own undo entry, so none is added here.
        if (SelLength() > 0) {
            DeleteSelection();
            FinishEdit();
            return;
        }
        std::string line = FLines->Strings(y);
        int length = static_cast<int>(line.size());
        TUndo::TEntry entry;
        if (c == 7) {
            if (x >= length) {
                if (y >= FLines->Count() - 1)
                    return; // end of the last line
                entry = NewUndoEntry(1, "\r", 1);
                // Removing the empty line itself brings the next one up untouched, with its own
                // flags, colour and number.
                if (length == 0) {
                    FLines->Delete(y);
                } else {
                    std::string next = FLines->Strings(y + 1);
                    TStringsUpdate update(FLines.get());
                    // Writing a line marks it modified, so it is skipped when there is nothing to
                    // append.
                    if (!next.empty())
                        FLines->SetStrings(y, line + next);
                    FLines->Delete(y + 1);
                }
            } else {
                int bytes = IsInsideDoubleByte(line, x) ? 1 : CharLengthAt(line, x);
                entry = NewUndoEntry(1, line.substr(x, bytes), bytes);
                FLines->SetStrings(y, line.erase(x, bytes));
            }
        } else {
            if (x > 0) {
                // Byte x - 1 being a trail byte means a two-byte character precedes the caret:
                // with one at columns 3 and 4, Backspace at 5 removes both and leaves the caret at
                // 3.
                int bytes = IsInsideDoubleByte(line, x - 1) ? 2 : 1;
                entry = NewUndoEntry(1, line.substr(x - bytes, bytes), bytes);
                FLines->SetStrings(y, line.erase(x - bytes, bytes));
                FCaretPt.x = x - bytes;
            } else if (y > 0) {
                entry = NewUndoEntry(1, "\r", 1);
                std::string previous = FLines->Strings(y - 1);
                if (previous.empty()) {
                    FLines->Delete(y - 1);
                    FCaretPt.y = y - 1;
                } else {
                    TStringsUpdate update(FLines.get());
                    if (!line.empty())
                        FLines->SetStrings(y - 1, previous + line);
                    FLines->Delete(y);
                    // The caret goes to the seam, where the previous line used to end.
                    FCaretPt = POINT{static_cast<LONG>(previous.size()), y - 1};
                }
            } else {
                return; // Backspace at the very start
            }
        }
        FinishEdit();
        FUndo.Add(std::move(entry));
        return;
    }

    // Built before the selection goes, but added after DeleteSelection has added its own entry, so
    // typing over a selection leaves two entries.
    TUndo::TEntry entry = NewUndoEntry(0, std::string(1, Ch), 1);
    if (SelLength() > 0) {
        DeleteSelection();
        if (FLines->Count() == 0) {
            EnsureLine();
            if (c == 13) {
                FinishEdit();
                return;
            }
        }
        UpdateCaret();
        y = FCaretPt.y;
        x = FCaretPt.x;
    }
    std::string line = FLines->Strings(y);
    if (c == 13) {
        int length = static_cast<int>(line.size());
        // At either end of a line only an empty line is inserted, so the existing line keeps its
        // object and is not marked modified.
        if (x == 0) {
            FLines->Insert(y, "");
        } else if (x >= length) {
            FLines->Insert(y + 1, "");
        } else {
            TStringsUpdate update(FLines.get());
            FLines->SetStrings(y, line.substr(0, x));
            FLines->Insert(y + 1, line.substr(x));
        }
        FCaretPt = POINT{0, y + 1};
    } else {
        line.insert(static_cast<size_t>(x), 1, Ch);
        FLines->SetStrings(y, line);
        FCaretPt.x = x + 1;
    }
    FinishEdit();
    FUndo.Add(std::move(entry));
}

// Lines are joined with "\r\n", matching the two positions that line offsets allow for a break.
// The text is therefore as long as the selection, which DropSelection relies on.
std::string TDiffEdit::SelText() const
{
    if (SelLength() == 0 || FLines->Count() == 0)
        return std::string();
    POINT s = PosFromOffset(SelStart());
    POINT e = PosFromOffset(SelStart() + SelLength());
    if (s.y == e.y)
        return FLines->Strings(s.y).substr(s.x, e.x - s.x);
    std::string text = FLines->Strings(s.y).substr(s.x);
    for (int i = s.y + 1; i < e.y; ++i)
        text += "\r\n" + FLines->Strings(i);
    text += "\r\n" + FLines->Strings(e.y).substr(0, e.x);
    return text;
}

void TDiffEdit::DeleteSelection()
{
    if (SelLength() == 0 || FReadOnly || FLines->Count() == 0)
        return;
    POINT s = PosFromOffset(SelStart());
    POINT e = PosFromOffset(SelStart() + SelLength());
    TUndo::TEntry entry = NewUndoEntry(2, SelText(), 1);
    int last = FLines->Count() - 1;
    // When everything is selected the list ends up with no lines, not one empty line, so callers
    // must check the count or call EnsureLine before using a line.
    if (s.x == 0 && s.y == 0 && e.y == last && e.x == FLines->GetLineObj(last)->Length) {
        FLines->Clear();
        FUndo.Add(std::move(entry));
        return;
    }
    {
        TStringsUpdate update(FLines.get());
        std::string head = FLines->Strings(s.y).substr(0, s.x);
        std::string tail = FLines->Strings(e.y).substr(e.x);
        if (s.x > 0) {
            FLines->SetStrings(s.y, head);
            // Backwards, so that the indexes still to be deleted do not shift.
            for (int i = e.y; i > s.y; --i)
                FLines->Delete(i);
            FLines->SetStrings(s.y, head + tail);
        } else {
            for (int i = e.y - 1; i >= s.y; --i)
                FLines->Delete(i);
            if (e.x > 0)
                FLines->SetStrings(s.y, tail);
        }
    }
    SetCaret(s, true);
    FUndo.Add(std::move(entry));
}

void TDiffEdit::InsertText(const std::string& Text)
{
    if (FReadOnly)
        return;
    // Runs even for empty text, which thus just removes the selection. The removal has its own
    // undo entry, ahead of the one for the insertion.
    DeleteSelection();
    if (Text.empty())
        return;
    TUndo::TEntry entry = NewUndoEntry(3, Text, 1);
    EnsureLine();
    UpdateCaret();

    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\r' || c == '\n') {
            pieces.push_back(piece);
            piece.clear();
            // "\r\n" counts as one break, as do "\r" and "\n" alone: "a\r\nb\n" gives the pieces
            // "a" and "b" and ends with a break.
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            piece.push_back(c);
        }
    }
    bool endsWithBreak = Text.back() == '\r' || Text.back() == '\n';
    if (!endsWithBreak)
        pieces.push_back(piece);

    int y = FCaretPt.y, x = FCaretPt.x;
    std::string line = FLines->Strings(y);
    std::string head = line.substr(0, x), tail = line.substr(x);
    POINT caret{x, y};
    {
        TStringsUpdate update(FLines.get());
        if (x > 0) {
            if (endsWithBreak)
                pieces.emplace_back();
            FLines->SetStrings(y, head + pieces[0]);
            for (size_t i = 1; i < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            int lastLine = y + static_cast<int>(pieces.size()) - 1;
            std::string lastText = FLines->Strings(lastLine);
            // Measured before the tail is appended, so the caret stands right after the inserted
            // text.
            caret = POINT{static_cast<LONG>(lastText.size()), lastLine};
            FLines->SetStrings(lastLine, lastText + tail);
        } else if (endsWithBreak) {
            // Whole lines go in above the current one, which is only pushed down and not
            // rewritten.
            for (size_t i = 0; i < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            caret = POINT{0, y + static_cast<int>(pieces.size())};
        } else {
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                FLines->Insert(y + static_cast<int>(i), pieces[i]);
            // The old line now stands at this index, and the last piece goes in front of it:
            // "X\r\nY" before "cd" gives "X" and "Ycd", with the caret at column 1.
            int at = y + static_cast<int>(pieces.size()) - 1;
            FLines->SetStrings(at, pieces.back() + FLines->Strings(at));
            caret = POINT{static_cast<LONG>(pieces.back().size()), at};
        }
    }
    SetCaret(caret, true);
    FUndo.Add(std::move(entry));
    ScrollCaretIntoView();
}

void TDiffEdit::Cut()
{
    std::string text = SelText();
    if (text.empty())
        return;
    // The clipboard is filled before the text is removed. With FReadOnly set the removal does
    // nothing, so Cut then only copies.
    Clipboard()->SetAsText(text);
    DeleteSelection();
    SelectionChanged();
}

void TDiffEdit::Copy()
{
    std::string text = SelText();
    if (text.empty())
        return;
    Clipboard()->SetAsText(text);
    SetCaret(FCaretPt, true);
    Invalidate();
}

void TDiffEdit::Paste()
{
    TClipboardScope scope(Clipboard());
    InsertText(Clipboard()->AsText());
    SelectionChanged();
}

// Moves the selected text to the drop point by deleting and reinserting it, which leaves two undo
// entries. A drop within the selection or at its edges changes no text.
void TDiffEdit::DropSelection()
{
    // While dragging, CaretPt shows the drop point and the caret offset keeps its old value.
    int e = OffsetFromPos(FCaretPt);
    int start = SelStart(), end = SelStart() + SelLength();
    if (FReadOnly || (e >= start && e <= end)) {
        // Nothing moves: the caret goes back to where the drag left it.
        FCaretPt = PosFromOffset(FCaretOffset);
        UpdateCaret();
        CaretPtChanged();
        Invalidate();
        return;
    }
    std::string text = SelText();
    // Saved because DeleteSelection moves the caret to the start of the removed text.
    POINT caret = FCaretPt;
    DeleteSelection();
    if (FAnchor < e) {
        // A drop point behind the removed text slides back by its length: moving 3 bytes from
        // offset 2 to offset 9 inserts them at 6. One in front of it keeps its place.
        e -= static_cast<int>(text.size());
        FCaretPt = PosFromOffset(e);
    } else {
        FCaretPt = caret;
    }
    // Both offsets are made equal so that InsertText finds no selection to delete.
    FAnchor = e;
    FCaretOffset = e;
    InsertText(text);
    // The caret now stands behind the inserted text, so putting the anchor at its start leaves the
    // moved text selected.
    FAnchor = e;
    Invalidate();
    CaretPtChanged();
    SelectionChanged();
}
