// The editor's keyboard: the message filter while the mouse holds the control, key-down and
// character messages, and the input method's results and candidate window.
// While the left button or a selection drag holds the control, the filter swallows keys and
// characters. Typed text goes through the rows' replacement, so every key is one undo step.
// The input method's result string is read through a replaceable reader
// (SetCompositionStringReader): no input method under Wine completes a composition.
#include "editor/control/EdEditor.h"

#include "framework/Handles.h"

#include <algorithm>

namespace {

// Turns window messages into caret moves and text edits. WndProc offers a message to the mouse
// handling and FilterMessage first, then sends keys, characters and input method messages to their
// handlers and the rest on to scrolling, editing and the base class. Most edits near the caret
// fetch the whole line across its wrapped rows, change its bytes and hand it to ReplaceLine, which
// also places the caret. FHeldLead and the pending composition fields carry state from one message
// to the next, until EndPendingInput drops them.
TCompositionStringReader gCompositionReader = nullptr;

LONG ReadCompositionString(HIMC Context, DWORD Index, LPVOID Buffer, DWORD Size)
{
    if (gCompositionReader)
        return gCompositionReader(Context, Index, Buffer, Size);
    return ImmGetCompositionStringA(Context, Index, Buffer, Size);
}

// A result string of the input context; false when there is none (a negative answer).
bool CompositionString(HIMC Context, DWORD Index, std::string& Text)
{
    Text.clear();
    // The first call, without a buffer, asks only for the size in bytes; the second fills the
    // buffer. A size of 0 is a success with empty text, so callers must test for emptiness
    // themselves.
    const LONG size = ReadCompositionString(Context, Index, nullptr, 0);
    if (size < 0)
        return false;
    Text.resize(size_t(size));
    if (size > 0 && ReadCompositionString(Context, Index, Text.data(), DWORD(size)) < 0)
        return false;
    return true;
}

// Bytes 0xA0 to 0xDF lie between the two lead ranges and therefore stand as single characters.
bool IsLeadByte(unsigned char B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }
// This range overlaps ASCII letters and the lead bytes (0x41 passes), so the test has meaning only
// for a byte that follows a lead.
bool IsTrailByte(unsigned char B) { return B >= 0x40 && B <= 0xFC && B != 0x7F; }

bool IsNavigationKey(WORD Key)
{
    switch (Key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: return true;
    default: return false;
    }
}

// The first column of the character that covers Col: a TAB from any of its columns, a
// double-byte character from its trail.
int CharacterColumn(const std::string& Attrs, int Col)
{
    // Column 3 of a TAB covering columns 0 to 3 walks back to 0; a trail column takes one step
    // back. Col must lie inside Attrs, which callers check beforehand.
    while (Col > 0 && Attrs[size_t(Col)] == '3')
        --Col;
    if (Col > 0 && Attrs[size_t(Col)] == '5')
        --Col;
    return Col;
}

bool IsBlankOnly(const std::string& Text)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        const unsigned char b = Text[i];
        if (b == ' ' || b == '\t')
            continue;
        // The pair 0x81 0x40 is one double-byte blank; the extra increment skips its second byte.
        // Text with no bytes at all also counts as blank.
        if (b == 0x81 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0x40) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

// Returns the reader in force before, so that a caller can put it back. Passing null returns to
// ImmGetCompositionStringA.
TCompositionStringReader TTextEditor::SetCompositionStringReader(TCompositionStringReader Reader)
{
    TCompositionStringReader old = gCompositionReader;
    gCompositionReader = Reader;
    return old;
}

// --- Window procedure ---

bool TTextEditor::FilterMessage(TMessage& Message)
{
    const UINT msg = Message.Msg;
    const bool dragging = SelectionDragging();
    // This block answers for every message while the mouse holds the control, so the Escape
    // handling further down runs only when it does not.
    if (FLeftHeld || SelectionDragArmed() || dragging) {
        const WORD key = static_cast<WORD>(Message.WParam);
        bool swallow = false;
        // During a drag the Ctrl and Escape presses and the Ctrl release still get through. With
        // the button merely held or a drag only armed, every key-down and key-up is swallowed.
        if (msg == WM_KEYDOWN)
            swallow = !(dragging && (key == VK_CONTROL || key == VK_ESCAPE));
        else if (msg == WM_KEYUP)
            swallow = !(dragging && key == VK_CONTROL);
        else
            swallow = (msg >= WM_CHAR && msg <= WM_UNICHAR) || (msg >= WM_LBUTTONDBLCLK && msg <= WM_MOUSEWHEEL);
        if (swallow)
            Message.Result = 0;
        return swallow;
    }
    if (msg != WM_KEYDOWN || Message.WParam != VK_ESCAPE)
        return false;
    // Escape undoes one thing per press: first the selection, then a visible find mark. With
    // neither present it is not consumed and reaches WMKeyDown like any other key.
    if (SelLength() > 0) {
        ClearSelection();
        Message.Result = 0;
        return true;
    }
    if (FindMarkDiffers(false)) {
        SetFindMarkVisible(false);
        Message.Result = 0;
        return true;
    }
    return false;
}

void TTextEditor::WndProc(TMessage& Message)
{
    // Once destruction has begun, messages bypass the editor's own handlers, which work on its
    // rows, caret and selection.
    if (Destroying()) {
        TCustomControl::WndProc(Message);
        return;
    }
    if (MouseMessage(Message) || FilterMessage(Message))
        return;
    switch (Message.Msg) {
    case WM_CREATE:
        // The base class handles creation first, because the metrics and the scroll bars need the
        // window.
        TCustomControl::WndProc(Message);
        UpdateMetrics();
        if (FScrollBars != ssNone) {
            ShowScrollBar(Handle(), SB_HORZ, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
            ShowScrollBar(Handle(), SB_VERT, FScrollBars == ssVertical || FScrollBars == ssBoth);
        }
        return;
    case WM_KEYDOWN: WMKeyDown(Message); return;
    case WM_KEYUP: WMKeyUp(Message); return;
    case WM_CHAR: WMChar(Message); return;
    case WM_IME_COMPOSITION: WMImeComposition(Message); return;
    case WM_IME_NOTIFY: WMImeNotify(Message); return;
    case WM_KILLFOCUS:
        // A lead byte still waiting for its trail, or an echo still expected, does not outlive the
        // focus.
        EndPendingInput();
        // A candidate window that never said it closed holds no lock beyond the focus.
        for (; FCandidateLocks > 0; --FCandidateLocks)
            ShowCaret();
        break;
    case WM_LBUTTONDOWN: FLeftHeld = true; break;
    case WM_LBUTTONUP:
        // The button flag is cleared only after the base class has handled the release, so code
        // run from there still sees the button as held.
        TCustomControl::WndProc(Message);
        FLeftHeld = false;
        return;
    // When the capture is lost, the button's release may never arrive here; without this reset
    // FilterMessage would go on swallowing keys.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: FLeftHeld = false; break;
    default: break;
    }
    if (ScrollMessage(Message) || EditMessage(Message))
        return;
    TCustomControl::WndProc(Message);
}

void TTextEditor::DefaultHandler(TMessage& Message)
{
    TCustomControl::DefaultHandler(Message);
    bool press = false;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: press = true; break;
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: press = Message.WParam == HTCLIENT; break;
    default: break;
    }
    // Focus is taken after the default handling, for a press of any of the three buttons, and not
    // while designing. A non-client press counts only when its hit code is HTCLIENT.
    if (press && !(ComponentState() & csDesigning) && !Focused() && CanFocus())
        SetFocus();
}

// --- Keys ---

void TTextEditor::EndPendingInput()
{
    // -1 means that no lead byte is held, since WMChar treats any value from 0 up as one.
    FHeldLead = -1;
    FPendingComposition = 0;
    FPendingResult.clear();
}

void TTextEditor::EndHit()
{
    // Only State 3 is cleared here. State 2 is left to the callers, which extend, delete or clear
    // it by their own rules.
    if (FSelection.State == 3)
        ClearSelection();
}

void TTextEditor::WMKeyDown(TMessage& Message)
{
    WORD key = static_cast<WORD>(Message.WParam);
    const TShiftState shift = KeyboardShiftState();
    // The key event may set key to 0 to consume the press; then neither the repeat flag nor the
    // pending input is touched.
    DoKeyDown(key, shift);
    Message.Result = 0;
    if (key == 0)
        return;
    // Bit 30 of LParam tells that the key was already down, which marks an automatic repeat.
    FKeyRepeating = (Message.LParam & (1 << 30)) != 0;
    EndPendingInput();
    const bool shifted = (shift & ssShift) != 0, ctrl = (shift & ssCtrl) != 0;
    if (IsNavigationKey(key)) {
        // This comes before the caret moves, so that a selection begun with Shift is anchored
        // where the caret stood. Moving without Shift drops the selection instead.
        EndHit();
        if (shifted && FSelection.State == 0)
            StartSelection();
        else if (!shifted && FSelection.State == 2)
            ClearSelection();
    }
    const int count = FRows->Count();
    bool follow = false;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        const int range = FKeyRepeating ? FSpeed->PageVerticalRangeAc() : FSpeed->PageVerticalRange();
        // The division comes first, so the step is a whole multiple of the range: 40 visible rows
        // and a range of 2 give 39 / 2 * 2 = 38 rows.
        const int rows = (VisibleRowCount() - 1) / 2 * range;
        ScrollPage(key == VK_PRIOR ? -rows : rows);
        follow = true;
        break;
    }
    case VK_END:
        if (ctrl)
            SetRow(count);
        // With Ctrl the row has just changed, so the width is looked up only now. The row below
        // the last has no text and gives column 0.
        SetCol(FCaretRow >= count ? 0 : FOperations->RowWidth(FCaretRow));
        follow = true;
        break;
    case VK_HOME:
        if (ctrl) {
            SetCaret(0, 0);
        } else {
            // Home goes to the first row of a wrapped line, not to the start of the row the caret
            // is on.
            const int first = FCaretRow < count ? FRows->LineStartRow(FCaretRow) : FCaretRow;
            int col = 0;
            if (FSmartHome && first < count) {
                const int indent = std::max(0, FOperations->LeadingBlankWidth(FRows->Text(first)));
                // Smart Home alternates: with an indentation of 4, a caret at column 4 goes to 0
                // and from anywhere else it goes to 4.
                col = FCaretRow == first && FCaretColumn == indent ? 0 : indent;
            }
            SetCaret(first, col);
        }
        follow = true;
        break;
    case VK_LEFT: KeyLeft(shift); break;
    case VK_RIGHT: KeyRight(shift); break;
    case VK_UP: KeyUp(shift); break;
    case VK_DOWN: KeyDown(shift); break;
    case VK_DELETE:
        if (!FReadOnly)
            DeleteKey();
        break;
    default: break;
    }
    // The selection is extended only after the caret has arrived. The arrow keys leave follow
    // false, as their handlers are given the shift state.
    if (follow && shifted)
        ExtendSelection();
    MoveCompositionWindow();
}

void TTextEditor::WMKeyUp(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    // Composition window moves are put off while a key repeats; the release carries out one move
    // for all of them.
    if (FKeyRepeating)
        DoKeyRepeatEnd();
    FKeyRepeating = false;
    DoDeferredCompositionMove();
}

void TTextEditor::ReplaceLine(int First, int Rows, const std::string& Text, int Offset)
{
    TCaretHidden caret(this);
    HideUnderline();
    FRows->ReplaceRows(First, Rows, Text);
    // Offset counts bytes from the start of row First, so the caret lands on the right character
    // even when the new text wraps into different rows.
    SetCaretByte(First, Offset);
    ShowUnderline();
}

void TTextEditor::DeleteKey()
{
    if (FSelection.State == 2) {
        DeleteSelection();
        return;
    }
    EndHit();
    const int count = FRows->Count(), row = FCaretRow;
    if (row >= count)
        return;
    // The whole line is fetched and replaced, not just this row, since removing a byte can move
    // the wrap points of the rows after it.
    const int first = FRows->LineStartRow(row);
    TRowKind lastKind;
    int rows = 0;
    std::string line;
    FRows->GetLineText(first, -1, lastKind, rows, line);
    // Bytes of the line that precede this row. With 10 of them, byte 3 of the row is byte 13 of
    // line.
    const int before = int(FOperations->LineOffsetOf(row, 0));
    std::string_view text = FRows->Text(row);
    const std::string attrs = ColumnAttributes(text, Rules());
    int col = FCaretColumn;
    if (col < int(attrs.size())) {
        // The character under the caret, removed whole.
        col = CharacterColumn(attrs, col);
        const int byte = ByteOfColumn(row, col);
        // Attribute '4' marks the first column of a double-byte character, which takes two bytes;
        // a TAB is one byte however many columns it covers.
        const int length = attrs[col] == '4' ? 2 : 1;
        line.erase(size_t(before + byte), size_t(length));
        ReplaceLine(first, rows, line, before + byte);
        return;
    }
    // The column attributes end at the column limit: on a longer row the caret there still
    // stands on a character, not at the row's end.
    if (const int byte = ByteOfColumn(row, col); byte < int(text.size())) {
        const bool lead = IsLeadByte(static_cast<unsigned char>(text[size_t(byte)])) && size_t(byte) + 1 < text.size();
        line.erase(size_t(before + byte), lead ? 2 : 1);
        ReplaceLine(first, rows, line, before + byte);
        return;
    }
    const TRowKind kind = FRows->RowKind(row);
    if (kind == rkNoLineEnd)
        return;
    // At or beyond the end: the next character or line joins, after blanks up to the caret.
    const int end = before + int(text.size());
    // The caret may stand beyond the text: at column 10 of a row 6 columns wide, four spaces fill
    // the gap so that the joined text begins under the caret.
    const std::string pad(size_t(col - int(attrs.size())), ' ');
    if (kind == rkWrapped) {
        // A wrapped row has no break bytes, so its end is also the offset of the next row's first
        // character. That character goes, and the padding takes its place.
        const int next = end;
        const unsigned char b = static_cast<unsigned char>(line[size_t(next)]);
        line.erase(size_t(next), IsLeadByte(b) && size_t(next) + 1 < line.size() ? 2 : 1);
        line.insert(size_t(end), pad);
        ReplaceLine(first, rows, line, end + int(pad.size()));
        return;
    }
    if (row + 1 >= count) {
        // The last line's break: the text ends without one.
        line.erase(size_t(end), 2);
        ReplaceLine(first, rows, line + pad, end + int(pad.size()));
        return;
    }
    TRowKind nextKind;
    int nextRows = 0;
    std::string nextLine;
    FRows->GetLineText(row + 1, -1, nextKind, nextRows, nextLine);
    // The two bytes removed are the "\r\n". Both lines' rows are then replaced in one call, which
    // keeps the join a single undo step.
    line.erase(size_t(end), 2);
    line.insert(size_t(end), pad);
    ReplaceLine(first, rows + nextRows, line + nextLine, end + int(pad.size()));
}

void TTextEditor::UnindentAtCaret()
{
    const int row = FCaretRow, col = FCaretColumn;
    // The first row above whose indentation is smaller gives the new one.
    int target = 0;
    for (int r = row - 1; r >= 0; --r) {
        std::string_view text = FRows->Text(r);
        const int indent = FOperations->LeadingBlankWidth(text);
        // A negative width marks a row that cannot serve as a model for the indentation; the
        // search passes over it.
        if (indent < 0) {
            if (r == 0)
                break;
            continue;
        }
        if (indent < col) {
            target = indent;
            break;
        }
        if (r == 0)
            break;
    }
    std::string_view text = FRows->Text(row);
    const TWrapRules rules = Rules();
    std::string kept;
    size_t p = 0;
    int width = 0;
    while (p < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[p]);
        const bool wide = b == 0x81 && p + 1 < text.size() && static_cast<unsigned char>(text[p + 1]) == 0x40;
        if (b != ' ' && b != '\t' && !wide)
            break;
        const size_t length = wide ? 2 : 1;
        // Blanks that end at or before the target stay as they are, and one that crosses it
        // becomes spaces. With target 4 and a single TAB 8 columns wide, four spaces are written.
        const int next = DisplayWidth(std::string_view(text).substr(0, p + length), rules);
        if (next <= target)
            kept.append(text, p, length);
        else if (width < target)
            kept.append(size_t(target - width), ' ');
        // The cap at target makes the padding happen once: later blanks find width equal to target
        // and add nothing.
        width = std::max(width, std::min(next, target));
        p += length;
    }
    TRowKind lastKind;
    int rows = 0;
    std::string line;
    FRows->GetLineText(row, -1, lastKind, rows, line);
    // p counts bytes of the row but is used on the line. That holds because BackspaceKey comes
    // here only from a line's first row.
    line.replace(0, p, kept);
    ReplaceLine(row, rows, line, int(kept.size()));
}

void TTextEditor::BackspaceKey()
{
    if (FSelection.State == 2) {
        DeleteSelection();
        return;
    }
    EndHit();
    const int count = FRows->Count(), row = FCaretRow, col = FCaretColumn;
    // Without any rows there is nothing to remove, so only the caret moves.
    if (count == 0) {
        SetCol(col - 1);
        return;
    }
    if (col > 0) {
        const std::string text(row < count ? FRows->Text(row) : std::string_view());
        const bool lineStart = row >= count || FRows->LineStartRow(row) == row;
        // Unindenting needs the caret exactly at the end of the indentation, or a row made of
        // blanks alone. Continuation rows of a wrapped line are excluded.
        if (FCaret->BackSpaceUnIndent() && row < count && lineStart &&
            (col == FOperations->LeadingBlankWidth(text) || IsBlankOnly(text))) {
            UnindentAtCaret();
            return;
        }
        const std::string attrs = ColumnAttributes(text, Rules());
        // Beyond the text only the caret steps back. The row below the last always leaves here
        // too, as its attributes are empty, so the code below can rely on a real row.
        if (col > int(attrs.size())) {
            SetCol(col - 1);
            return;
        }
        // Column col - 1 may be a trail or the inside of a TAB. For a double-byte character in
        // columns 4 and 5 and the caret at 6, c becomes 4 and two bytes go.
        const int c = CharacterColumn(attrs, col - 1);
        const int first = FRows->LineStartRow(row);
        TRowKind lastKind;
        int rows = 0;
        std::string line;
        FRows->GetLineText(first, -1, lastKind, rows, line);
        const int at = FOperations->LineOffsetOf(row, 0) + ByteOfColumn(row, c);
        line.erase(size_t(at), attrs[c] == '4' ? 2 : 1);
        ReplaceLine(first, rows, line, at);
        return;
    }
    if (row == 0)
        return;
    const int above = row - 1;
    const int first = FRows->LineStartRow(above);
    TRowKind lastKind;
    int rows = 0;
    std::string line;
    FRows->GetLineText(first, -1, lastKind, rows, line);
    if (FRows->RowKind(above) == rkWrapped) {
        // The last character of the row above; the line stays one line.
        std::string_view text = FRows->Text(above);
        const std::string attrs = ColumnAttributes(text, Rules());
        const int c = CharacterColumn(attrs, int(attrs.size()) - 1);
        const int at = FOperations->LineOffsetOf(above, 0) + ByteOfColumn(above, c);
        line.erase(size_t(at), attrs[c] == '4' ? 2 : 1);
        ReplaceLine(first, rows, line, at);
        return;
    }
    // The line break of the row above joins the two lines.
    const int end = int(line.size()) - 2;
    // end is both where the break is cut off and where the caret goes: "ab\r\n" gives 2, the point
    // at which the next line is attached.
    line.erase(size_t(end));
    if (row < count) {
        TRowKind nextKind;
        int nextRows = 0;
        std::string next;
        FRows->GetLineText(row, -1, nextKind, nextRows, next);
        ReplaceLine(first, rows + nextRows, line + next, end);
    } else {
        ReplaceLine(first, rows, line, end);
    }
}

bool TTextEditor::SelectionHoldsLineBreak() const
{
    if (FSelection.State != 2)
        return false;
    // The last selected row is left out, so a selection inside one line, even across its wrapped
    // rows, holds no break and is typed over as usual.
    for (int r = FSelection.StartRow; r < FSelection.EndRow && r < FRows->Count(); ++r)
        if (FRows->RowKind(r) == rkLineEnd)
            return true;
    return false;
}

void TTextEditor::TabCharKey(TShiftState Shift)
{
    if ((Shift & ssCtrl) || FReadOnly || !FWantTabs)
        return;
    // A selection across lines is shifted as a block instead of being replaced by the TAB.
    if (SelectionHoldsLineBreak()) {
        if (Shift & ssShift)
            Unindent();
        else
            FOperations->TabKey(FCaret->SoftTab());
        return;
    }
    const int tab = std::max(1, FCaret->TabSpaceCount());
    // Columns to the next stop: with stops every 8, column 5 gives 3 and column 8 gives a full 8.
    int n = tab - FCaretColumn % tab;
    if (WordWrap()) {
        // Soft tabs stop at the wrap edge: wrapping at 20 with stops every 8, column 18 gives 2
        // instead of 6.
        const int wrap = std::max(1, FRows->WrapOption().WrapByte());
        n = std::min(n, wrap - FCaretColumn % wrap);
    }
    // In overwrite mode Tab only moves the caret. A hard TAB is inserted as one byte and does not
    // use n.
    if (FOverwrite)
        SetCol(FCaretColumn + n);
    else
        TypeBytes(FCaret->SoftTab() ? std::string(size_t(n), ' ') : std::string("\t"));
}

void TTextEditor::SpaceKey(TShiftState Shift)
{
    if ((Shift & ssCtrl) || FReadOnly)
        return;
    // Space shifts a block as Tab does, but passes true where Tab passes the soft tab setting.
    if (SelectionHoldsLineBreak()) {
        if (Shift & ssShift)
            Unindent();
        else
            FOperations->TabKey(true);
        return;
    }
    TypeBytes(" ");
}

void TTextEditor::EnterKey(TShiftState Shift)
{
    if (FReadOnly)
        return;
    const bool shifted = (Shift & ssShift) != 0;
    // Shift+Enter leaves a selection and the text alone; plain Enter replaces the selection with
    // the break.
    if (FSelection.State == 2) {
        if (shifted)
            return;
        DeleteSelection();
    }
    EndHit();
    const int count = FRows->Count();
    if (FCaretRow >= count) {
        TCaretHidden caret(this);
        // Below the last row an empty line is appended. The row count is read again afterwards,
        // which puts the caret below the new line.
        FRows->ReplaceRows(count, 0, "\r\n");
        SetCaret(FRows->Count(), 0);
        return;
    }
    // In overwrite mode Enter goes to the start of the next row and leaves the text unchanged.
    if (FOverwrite) {
        SetCaret(FCaretRow + 1, 0);
        return;
    }
    const int row = FCaretRow, first = FRows->LineStartRow(row);
    std::string_view head = FRows->Text(first);
    // The new line's indentation: the line's own, on its first row no further than the caret.
    std::string blanks = FCaret->AutoIndent() ? FOperations->LeadingBlanks(head) : std::string();
    int width = std::max(0, FOperations->LeadingBlankWidth(blanks));
    // Splitting inside the indentation must not indent further than the caret. With one TAB of
    // width 8 and the caret at 3, width becomes 3 and the TAB, too wide, is cut from blanks.
    if (!shifted && row == first && width > FCaretColumn) {
        width = FCaretColumn;
        std::string cut;
        for (size_t p = 0; p < blanks.size();) {
            const size_t length = static_cast<unsigned char>(blanks[p]) == 0x81 ? 2 : 1;
            if (std::max(0, FOperations->LeadingBlankWidth(blanks.substr(0, p + length))) > width)
                break;
            cut.append(blanks, p, length);
            p += length;
        }
        blanks = cut;
    }
    // An empty line has no indentation of its own and may borrow that of the line before it.
    if (width == 0 && FCaret->PrevSpaceIndent() && row == first && head.empty()) {
        blanks = FOperations->IndentOfPreviousLine(row);
        width = std::max(0, FOperations->LeadingBlankWidth(blanks));
    }
    std::string indent;
    // Keeping the indentation copies the blanks byte for byte; the other two branches rebuild it
    // from the width alone.
    if (FKeepIndent)
        indent = blanks;
    else if (FCaret->TabIndent()) {
        // Width 10 with stops every 4 gives two TABs and two spaces.
        const int tab = std::max(1, FCaret->TabSpaceCount());
        indent = std::string(size_t(width / tab), '\t') + std::string(size_t(width % tab), ' ');
    } else
        indent.assign(size_t(width), ' ');
    TRowKind lastKind;
    int rows = 0;
    std::string line;
    FRows->GetLineText(first, -1, lastKind, rows, line);
    if (shifted) {
        // An empty line so indented above the caret's line.
        ReplaceLine(first, rows, indent + "\r\n" + line, int(indent.size()));
        return;
    }
    std::string_view text = FRows->Text(row);
    // A caret beyond the row's text splits at the end of the text, without padding.
    const int at = FOperations->LineOffsetOf(row, 0) +
                   std::min(ByteOfColumn(row, FCaretColumn), int(text.size()));
    line.insert(size_t(at), "\r\n" + indent);
    // The caret goes past the two bytes of "\r\n" and the indentation: a split at 5 with 4 blanks
    // puts it at byte 11 of the line.
    ReplaceLine(first, rows, line, at + 2 + int(indent.size()));
}

void TTextEditor::TypeBytes(const std::string& Bytes)
{
    if (FReadOnly)
        return;
    // FPendingComposition counts the result bytes not yet echoed. With a 4-byte result and 2 left,
    // the comparison starts at byte 2.
    if (FPendingComposition > 0) {
        // The echo of the input method's result is dropped; anything else ends the wait.
        const size_t at = FPendingResult.size() - size_t(FPendingComposition);
        if (FPendingResult.compare(at, Bytes.size(), Bytes) == 0) {
            FPendingComposition -= int(Bytes.size());
            if (FPendingComposition <= 0)
                EndPendingInput();
            return;
        }
        // Bytes that differ from the expected echo are real typing, so the wait ends and they are
        // inserted below.
        EndPendingInput();
    }
    DoDeferredCompositionMove();
    FOperations->InsertText(Bytes);
}

void TTextEditor::WMChar(TMessage& Message)
{
    char typed = static_cast<char>(Message.WParam);
    // The key press event may set typed to 0 to consume the character.
    DoKeyPress(typed);
    Message.Result = 0;
    if (typed == 0)
        return;
    const unsigned char b = static_cast<unsigned char>(typed);
    const TShiftState shift = KeyboardShiftState();
    if (FHeldLead >= 0) {
        // A lead byte sent alone waits for its trail in the next character message.
        const char lead = static_cast<char>(FHeldLead);
        FHeldLead = -1;
        // If the byte cannot be a trail, the held lead is dropped and the byte is handled below as
        // a character of its own.
        if (IsTrailByte(b)) {
            TypeBytes(std::string{lead, typed});
            MoveCompositionWindow();
            return;
        }
    }
    switch (b) {
    case '\b':
        if (!FReadOnly)
            BackspaceKey();
        break;
    case '\t': TabCharKey(shift); break;
    case '\r':
        EnterKey(shift);
        break;
    case ' ': SpaceKey(shift); break;
    default:
        if (FReadOnly || b < 0x20 || b == 0x7F || b == 0x80)
            break;
        if (IsLeadByte(b)) {
            // The next character message is looked at without removing it, and taken only if its
            // value fits. Anything else stays queued for its own turn, and the lead is held in
            // FHeldLead.
            MSG next;
            if (PeekMessageA(&next, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) && next.wParam >= 0x40 &&
                next.wParam <= 0xFF) {
                PeekMessageA(&next, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
                TypeBytes(std::string{typed, static_cast<char>(next.wParam)});
            } else {
                FHeldLead = b;
            }
            break;
        }
        TypeBytes(std::string(1, typed));
        break;
    }
    MoveCompositionWindow();
}

// --- Input method ---

void TTextEditor::WMImeComposition(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (!(Message.LParam & GCS_RESULTSTR) || FReadOnly)
        return;
    std::string result, reading;
    {
        // The braces end the context's life before the text is changed below.
        TImeContext context(Handle());
        if (!CompositionString(context.Get(), GCS_RESULTSTR, result))
            return;
        CompositionString(context.Get(), GCS_RESULTREADSTR, reading);
    }
    if (result.empty())
        return;
    FResultReading = reading;
    // The result is inserted now, and the same bytes arriving later as character messages are
    // dropped by TypeBytes. Inserting through FOperations directly keeps this text from being
    // taken for its own echo.
    FPendingResult = result;
    FPendingComposition = int(result.size());
    FOperations->InsertText(result);
    FHasResultReading = !reading.empty();
    MoveCompositionWindow();
}

void TTextEditor::WMImeNotify(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (Message.WParam == IMN_OPENCANDIDATE) {
        // Each hidden caret is counted, so that a close without a matching open shows nothing and
        // WM_KILLFOCUS can release what remains.
        HideCaret();
        ++FCandidateLocks;
    } else if (Message.WParam == IMN_CLOSECANDIDATE && FCandidateLocks > 0) {
        --FCandidateLocks;
        ShowCaret();
    }
    DoIMEChange();
}

void TTextEditor::MoveCompositionWindow()
{
    // While a key repeats, only the wish to move is noted; the release or the next typed text
    // carries it out.
    if (FKeyRepeating) {
        FCompositionMoveDeferred = true;
        return;
    }
    PlaceCompositionWindow();
}

void TTextEditor::DoDeferredCompositionMove()
{
    if (FCompositionMoveDeferred)
        PlaceCompositionWindow();
}

void TTextEditor::PlaceCompositionWindow()
{
    // The flag is cleared even when there is no window or context, so a move that cannot be made
    // is forgotten and not retried.
    FCompositionMoveDeferred = false;
    if (!HandleAllocated())
        return;
    TImeContext context(Handle());
    if (!context)
        return;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = CaretPoint();
    ImmSetCompositionWindow(context.Get(), &form);
    LOGFONTA font{};
    // The composition takes the editor's font, so its text matches the text around it; if the font
    // cannot be read, the context keeps the one it has.
    if (GetObjectA(Font()->Handle(), sizeof font, &font))
        ImmSetCompositionFontA(context.Get(), &font);
}
