// The editor control's caret, selection and clipboard, on real windows and the real clipboard.
#include "editor/control/EdEditor.h"

#include "framework/Clipbrd.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>
#include <imm.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An editor on the host form, with a window, freed at the end of the scope.
struct TShownCaretEditor
{
    // The parent is set before HandleNeeded, because a child window needs its parent's window to
    // be created in. The text is loaded once the handle exists, and the pump then lets messages
    // posted meanwhile run before a test looks at the editor.
    explicit TShownCaretEditor(const std::string& Text = "") : Editor(CreateTextEditor<TTextEditor>(nullptr))
    {
        Editor->SetParent(harness::HostForm());
        Editor->SetBounds(0, 0, 400, 300);
        Editor->HandleNeeded();
        Editor->Lines()->SetText(Text);
        harness::Pump();
    }
    // The wrapper owns the editor and deletes it itself. Copying is ruled out below because two
    // wrappers would delete the same editor.
    ~TShownCaretEditor() { delete Editor; }
    TShownCaretEditor(const TShownCaretEditor&) = delete;
    TShownCaretEditor& operator=(const TShownCaretEditor&) = delete;
    TTextEditor* operator->() const { return Editor; }
    // Windows gives the caret to the window with the keyboard focus, so the tests that read
    // SystemCaret() call this first.
    void Focus()
    {
        Editor->SetFocus();
        harness::Pump();
    }
    TTextEditor* Editor;
};

// The caret as Windows reports it, not as the editor believes it to be. Rect is in client
// coordinates of Owner, so it compares directly with the editor's own points.
struct TSystemCaret
{
    HWND Owner;
    RECT Rect;
};

TSystemCaret SystemCaret()
{
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in. On failure the zeroed structure gives a
    // null Owner and an empty Rect.
    info.cbSize = sizeof(info);
    // The caret belongs to a thread's message queue, so the query names the thread that runs the
    // tests and owns the editor.
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return {info.hwndCaret, info.rcCaret};
}

// Reads where the input method would open its composition window, in client coordinates. Without
// an input context the zeroed form gives (0, 0), and a context that was obtained has to be
// released again.
POINT CompositionPoint(HWND Wnd)
{
    HIMC ime = ImmGetContext(Wnd);
    COMPOSITIONFORM form{};
    if (ime) {
        ImmGetCompositionWindow(ime, &form);
        ImmReleaseContext(Wnd, ime);
    }
    return form.ptCurrentPos;
}

const std::string A3 = "\x82\xA0\x82\xA0\x82\xA0"; // あああ

// Each case places the caret, then sets a row or a column that it may not be able to take, and
// checks where it ends up. The direction of the move decides which side of a character wins: from
// column 2, asking for 3 inside a double-byte character gives 4, but from column 4 it gives 2.
TEST(TextEditorCaret, ColumnNormalisation)
{
    struct Case
    {
        const char* Name;
        const char* Text;
        std::function<void(TTextEditor*)> Setup;
        int Row, Col;        // where the caret starts
        int SetRow, SetCol;  // -1: not set
        int WantRow, WantCol;
    };
    // With four columns to a TAB, "\tabc" has the TAB on columns 0 to 3 and "a" on 4. Column 1
    // asked for from 0 goes on to 4, and column 3 asked for from 4 goes back to 0.
    auto tab4 = [](TTextEditor* E) { E->Caret()->SetTabSpaceCount(4); };
    auto inTab = [](TTextEditor* E) {
        E->Caret()->SetTabSpaceCount(4);
        E->Caret()->SetInTab(true);
    };
    auto freeCaret = [](TTextEditor* E) { E->Caret()->SetFreeCaret(true); };
    auto keepCaret = [](TTextEditor* E) { E->Caret()->SetKeepCaret(true); };
    // Wrapping at 20 bytes makes four rows of the text below: "abc", the twenty digits, "XY" and
    // "klm". KeepCaret is what carries column 25 from a short row onto the wrapped one.
    auto wrap20 = [](TTextEditor* E) {
        E->WrapOption()->SetWrapByte(20);
        E->SetWordWrap(true);
        E->Caret()->SetKeepCaret(true);
    };
    // Column 20 comes onto the wrapped row as the column remembered on the short row above.
    const std::string wrapped = "abc\r\n01234567890123456789XY\r\nklm";
    // Longer than the column limit, so that the limit of 32768 stops the caret and not the end of
    // the line.
    const std::string wide = std::string(40000, 'a');
    // On the wrapped row, column 20 is the same text position as column 0 of the next row. Coming
    // from above the caret goes on to (2, 0), and coming from below it stays on the row's last
    // character at (1, 19).
    const Case cases[] = {
        {"double-byte, right", "\x82\xA0\x82\xA0\x82\xA0", nullptr, 0, 2, -1, 3, 0, 4},
        {"double-byte, left", "\x82\xA0\x82\xA0\x82\xA0", nullptr, 0, 4, -1, 3, 0, 2},
        {"tab filler, right", "\tabc", tab4, 0, 0, -1, 1, 0, 4},
        {"tab filler, left", "\tabc", tab4, 0, 4, -1, 3, 0, 0},
        {"tab filler with InTab", "\tabc", inTab, 0, 0, -1, 2, 0, 2},
        {"beyond the end", "abc", nullptr, 0, 0, -1, 10, 0, 3},
        {"FreeCaret beyond the end", "abc", freeCaret, 0, 0, -1, 10, 0, 10},
        {"KeepCaret over a short row", "abcdefgh\r\nab\r\nabcdefgh", keepCaret, 0, 6, 1, -1, 1, 2},
        {"wrapped row's width from above", wrapped.c_str(), wrap20, 0, 25, 1, -1, 2, 0},
        {"wrapped row's width from below", wrapped.c_str(), wrap20, 3, 25, 1, -1, 1, 19},
        {"column 32,769", wide.c_str(), nullptr, 0, 0, -1, 40000, 0, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownCaretEditor editor;
        // Switched off before Setup runs, so that the FreeCaret case can switch it on again and
        // the others start from the same state.
        editor->Caret()->SetFreeCaret(false);
        if (c.Setup)
            c.Setup(editor.Editor);
        editor->Lines()->SetText(c.Text);
        editor->SetCaret(c.Row, c.Col);
        ASSERT_EQ(editor->Row(), c.Row);
        // The rfind at position 0 tests for a prefix. Those cases start at column 25 of a
        // three-column row with FreeCaret off, so the reported column cannot be expected to equal
        // the one asked for.
        if (std::string(c.Name).rfind("wrapped row's width", 0) != 0)
            ASSERT_EQ(editor->Col(), c.Col);
        if (c.SetRow >= 0)
            editor->SetRow(c.SetRow);
        if (c.SetCol >= 0)
            editor->SetCol(c.SetCol);
        EXPECT_EQ(editor->Row(), c.WantRow);
        EXPECT_EQ(editor->Col(), c.WantCol);
    }
    {
        SCOPED_TRACE("KeepCaret back on a long row");
        TShownCaretEditor editor("abcdefgh\r\nab\r\nabcdefgh");
        editor->Caret()->SetFreeCaret(false);
        editor->Caret()->SetKeepCaret(true);
        editor->SetCaret(0, 6);
        // The short row shows the caret at column 2 but must not overwrite the remembered 6, which
        // comes back on the next long row.
        editor->SetRow(1);
        editor->SetRow(2);
        EXPECT_EQ(editor->Col(), 6);
    }
}

TEST(TextEditorCaret, RowsAndBytes)
{
    TShownCaretEditor editor("ab\r\n01234567890123456789XY\r\nkl");
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    // The rows are "ab", the twenty digits, "XY" and "kl". The offsets below rely on this split,
    // so the test stops if wrapping gives another one.
    ASSERT_EQ(editor->ScreenStrings().Count(), 4);
    ASSERT_EQ(editor->ScreenStrings().RowKind(1), rkWrapped);

    std::vector<std::pair<int, int>> changes;
    editor->OnRowChange = [&](TObject*, int OldRow, int NewRow) { changes.push_back({OldRow, NewRow}); };
    // Row 10 does not exist, so the caret stops on the last row, 3. The event still carries the
    // row asked for, 10, and handlers must not take NewRow as an index without checking it.
    editor->SetRow(10);
    EXPECT_EQ(editor->Row(), 3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(0, 10));

    // Offsets from row 0: "ab" CR LF, a wrapped row of 20, "XY" CR LF, "kl".
    const struct
    {
        // A wrap adds no bytes while a line break adds two: row 1 starts at 4, row 2 at 4 + 20 =
        // 24 and row 3 at 24 + 2 + 2 = 28. Offset 24 therefore belongs to the start of row 2, not
        // the end of row 1, and 100 is cut back to the end of the text.
        int Offset, Row, Col;
    } bytes[] = {{1, 0, 1}, {4, 1, 0}, {23, 1, 19}, {24, 2, 0}, {26, 2, 2}, {28, 3, 0}, {100, 3, 2}};
    for (const auto& b : bytes) {
        editor->SetCaretByte(0, b.Offset);
        EXPECT_EQ(editor->Row(), b.Row) << b.Offset;
        EXPECT_EQ(editor->Col(), b.Col) << b.Offset;
    }
    // A text ending with a break: the caret may stand on the empty line after it.
    editor->Lines()->SetText("ab\r\n");
    editor->SetCaretByte(0, 4);
    EXPECT_EQ(editor->Row(), 1);
    EXPECT_EQ(editor->Col(), 0);
}

TEST(TextEditorCaret, SystemCaretPlaceShapeAndComposition)
{
    // The literal is split after \xA0 because "a", "b" and "c" are hex digits and would be read as
    // part of the escape.
    TShownCaretEditor editor("\x82\xA0" "abc\r\nxyz");
    editor.Focus();
    // A zero width would let the position checks below pass without proving anything.
    ASSERT_GT(editor->ColWidth(), 0);
    // The expected positions are columns times ColWidth() alone, which holds only while no extra
    // character margin is added.
    ASSERT_EQ(editor->Margin()->Character(), 0);
    const int cw = editor->ColWidth(), ch = editor->CharHeight();
    editor->SetCaret(0, 2);
    TSystemCaret caret = SystemCaret();
    ASSERT_EQ(caret.Owner, editor->Handle());
    EXPECT_EQ(caret.Rect.left, editor->Operations().TextLeft() + 2 * cw);
    EXPECT_EQ(caret.Rect.top, editor->Operations().TextTop());
    // A bar two pixels wide and a character high.
    EXPECT_EQ(caret.Rect.right - caret.Rect.left, 2);
    EXPECT_EQ(caret.Rect.bottom - caret.Rect.top, ch);

    // The composition window follows every move.
    for (POINT rc : {POINT{1, 2}, POINT{0, 0}, POINT{1, 3}}) {
        // The POINT is used as a plain pair here: x holds the row and y the column.
        editor->SetCaret(rc.x, rc.y);
        const POINT p = editor->CaretPoint();
        const POINT ime = CompositionPoint(editor->Handle());
        EXPECT_EQ(ime.x, p.x);
        EXPECT_EQ(ime.y, p.y);
        EXPECT_EQ(SystemCaret().Rect.left, p.x);
    }

    // The shapes run in order on one editor and build on each other. The last one moves the caret
    // and relies on overwrite mode still being on from the one before.
    struct Shape
    {
        const char* Name;
        std::function<void()> Set;
        // DownBy is the distance from the top of the text row to the top of the caret. The low
        // caret is 2 high and starts at ch - 2, so it ends at the bottom of the row.
        int Width, Height, DownBy;
    };
    const Shape shapes[] = {
        {"low caret",
         [&] {
             editor->SetCaret(0, 2);
             editor->Caret()->SetStyle(csBrief);
         },
         cw, 2, ch - 2},
        {"overwrite on a lead column",
         [&] {
             // Undoes the low style of the previous shape, so that overwrite mode alone decides
             // the block. At column 0 it covers both columns of the double-byte character.
             editor->Caret()->SetStyle(csDefault);
             editor->SetCaret(0, 0);
             editor->SetOverwrite(true);
         },
         2 * cw, ch, 0},
        {"overwrite on a single byte", [&] { editor->SetCaret(0, 2); }, cw, ch, 0},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.Name);
        s.Set();
        harness::Pump();
        caret = SystemCaret();
        EXPECT_EQ(caret.Rect.right - caret.Rect.left, s.Width);
        EXPECT_EQ(caret.Rect.bottom - caret.Rect.top, s.Height);
        EXPECT_EQ(caret.Rect.top, editor->Operations().TextTop() + s.DownBy);
    }
}

TEST(TextEditorCaret, FocusAwayAndBackDestroysAndRestoresTheCaret)
{
    TShownCaretEditor editor("abc\r\ndef");
    // A second focusable window of the same thread, placed just below the editor's 300 pixels.
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 300, 100, 20,
                                 harness::HostForm()->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    editor.Focus();
    editor->SetCaret(1, 2);
    EXPECT_EQ(SystemCaret().Owner, editor->Handle());
    EXPECT_TRUE(editor->CaretShown());
    ::SetFocus(other);
    harness::Pump();
    // Compared with the editor and not with null, since the EDIT control makes a caret of its own
    // in the same thread when it takes the focus.
    EXPECT_NE(SystemCaret().Owner, editor->Handle());
    EXPECT_FALSE(editor->CaretShown());
    editor.Focus();
    // The caret is created anew when the focus returns, so its place has to come from the position
    // the editor kept, (1, 2).
    const TSystemCaret back = SystemCaret();
    EXPECT_EQ(back.Owner, editor->Handle());
    EXPECT_TRUE(editor->CaretShown());
    EXPECT_EQ(back.Rect.left, editor->CaretPoint().x);
    EXPECT_EQ(back.Rect.top, editor->CaretPoint().y);
    DestroyWindow(other);
}

TEST(TextEditorCaret, ACaretMovedOutsideTheViewIsBroughtIn)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TShownCaretEditor editor(text);
    editor.Focus();
    editor->SetCaret(10, 0);
    ASSERT_EQ(editor->TopRow(), 0);
    const int visible = editor->VisibleRowCount();
    ASSERT_GT(visible, 3);
    struct Case
    {
        // Top is set before Move runs, which leaves the caret outside the view. In the first case
        // the caret stays on row 10 while the view starts at 500, and KeyDown must go from 10 to
        // 11 and bring the view back to it.
        const char* Name;
        int Top;
        std::function<void()> Move;
        int Row;
    };
    // The second case sets the view again inside Move, because placing the caret on row 800
    // scrolls there and would undo the Top set before.
    const Case cases[] = {
        {"down, view below the caret", 500, [&] { editor->KeyDown(0); }, 11},
        {"up, view above the caret", 0, [&] { editor->SetCaret(800, 0); editor->SetTopRow(0); editor->KeyUp(0); }, 799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor->SetTopRow(c.Top);
        c.Move();
        EXPECT_EQ(editor->Row(), c.Row);
        EXPECT_GE(editor->Row(), editor->TopRow());
        EXPECT_LE(editor->Row(), editor->TopRow() + visible - 1);
    }
    // Inside the view the direction rule holds: a move up in the lower band does not scroll.
    editor->SetTopRow(100);
    editor->SetCaret(100 + visible - 1, 0);
    // Set again because placing the caret on the last visible row may itself have scrolled. The
    // key press must start from a known top row.
    editor->SetTopRow(100);
    editor->KeyUp(0);
    EXPECT_EQ(editor->TopRow(), 100);
}

// --- Selection ---

// A selection from (Row1, Col1) to (Row2, Col2) as Shift and the caret make it.
void Select(TTextEditor* E, int Row1, int Col1, int Row2, int Col2, bool Box = false)
{
    // An old selection is dropped first, so that StartSelection puts the anchor at the first
    // position. The box mode stays on the editor afterwards, and the next call sets it anew.
    E->ClearSelection();
    E->SetBoxMode(Box);
    E->SetCaret(Row1, Col1);
    E->StartSelection();
    E->SetCaret(Row2, Col2);
    E->ExtendSelection();
}

TEST(TextEditorSelection, StreamLengthTextAndEvents)
{
    TShownCaretEditor editor("abc\r\ndef\r\nghi\r\n");
    std::vector<bool> events;
    editor->OnSelectionChange = [&](TObject*, bool Selected) { events.push_back(Selected); };
    Select(editor.Editor, 0, 0, 1, 3);
    // The first line's CR LF counts, the second's does not.
    EXPECT_EQ(editor->SelLength(), 8);
    EXPECT_EQ(editor->SelText(), "abc\r\ndef");
    EXPECT_EQ(editor->SelStart(), 0);
    // Extending without a new StartSelection keeps the anchor at (0, 0) and moves the other end.
    editor->SetCaret(2, 1);
    editor->ExtendSelection();
    EXPECT_EQ(editor->SelText(), "abc\r\ndef\r\ng");
    editor->ClearSelection();
    EXPECT_EQ(editor->Selection().State, 0);
    // At least three events are due: select, extend and clear. The first being true also shows
    // that the clearing inside Select raises nothing when there is no selection.
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(events[0]);
    EXPECT_TRUE(events[events.size() - 2]);
    EXPECT_FALSE(events.back());
    // Backwards over the anchor.
    Select(editor.Editor, 1, 2, 0, 1);
    // With the anchor at (1, 2) and the caret at (0, 1), the two ends are put in text order, so
    // the start is offset 1 and not the anchor.
    EXPECT_EQ(editor->SelText(), "bc\r\nde");
    EXPECT_EQ(editor->SelStart(), 1);
    TStringList lines;
    editor->GetSelStrings(&lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(1), "de");
}

TEST(TextEditorSelection, StartAndLengthRoundTripsOverWrappedRows)
{
    const std::string text = "0123456789abcdefghij0123456789abcdefghijKLMNO\r\n\x82\xA0\x82\xA2xyz\r\nlast";
    TShownCaretEditor editor(text);
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    ASSERT_GT(editor->ScreenStrings().Count(), 4);
    // Character boundaries only: a line end, a wrap, double-byte characters.
    const std::pair<int, int> cases[] = {{0, 5},  {3, 20},  {18, 26}, {19, 1},  {20, 27},
                                         {45, 4}, {47, 7}, {49, 10}, {0, 60}};
    for (auto [start, length] : cases) {
        SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
        // The start goes first because the length counts from it. Offsets are bytes of the whole
        // text: the first line is 45 bytes over three rows, its CR LF is at 45 and the double-byte
        // characters start at 47. So {45, 4} takes the break and one whole character.
        editor->SetSelStart(start);
        EXPECT_EQ(editor->SelStart(), start);
        editor->SetSelLength(length);
        EXPECT_EQ(editor->SelStart(), start);
        EXPECT_EQ(editor->SelLength(), length);
        EXPECT_EQ(editor->SelText(), text.substr(start, length));
    }
}

TEST(TextEditorSelection, HitsByHitStyle)
{
    TShownCaretEditor editor("find the word here\r\nnext");
    editor.Focus();
    struct Case
    {
        // The style decides what setting a length produces: hsSelect makes an ordinary selection,
        // state 2, while the other two make a hit, state 3. SelText works the same for both.
        TEditorHitStyle Style;
        int State;
    };
    for (Case c : {Case{hsSelect, 2}, Case{hsDraw, 3}, Case{hsCaret, 3}}) {
        SCOPED_TRACE(c.Style);
        editor->SetHitStyle(c.Style);
        editor->SetSelStart(9);
        editor->SetSelLength(4);
        EXPECT_EQ(editor->Selection().State, c.State);
        EXPECT_EQ(editor->SelText(), "word");
        if (c.Style == hsCaret) {
            // The caret stands on the hit's start, a block as wide as the hit.
            EXPECT_EQ(editor->Col(), 9);
            const TSystemCaret caret = SystemCaret();
            EXPECT_EQ(caret.Rect.left, editor->CaretPoint().x);
            EXPECT_EQ(caret.Rect.right - caret.Rect.left, 4 * editor->ColWidth());
        }
        // Length 0 ends the hit with the caret at its start.
        editor->SetSelLength(0);
        EXPECT_EQ(editor->Selection().State, 0);
        EXPECT_EQ(editor->Row(), 0);
        EXPECT_EQ(editor->Col(), 9);
        if (c.Style == hsCaret)
            EXPECT_EQ(SystemCaret().Rect.right - SystemCaret().Rect.left, 2);
    }
    for (TEditorHitStyle style : {hsDraw, hsCaret}) {
        SCOPED_TRACE(style);
        editor->SetHitStyle(style);
        editor->SetSelStart(9);
        editor->SetSelLength(4);
        // Turns the hit into an ordinary selection of the same text. The caret moves from the
        // start of the hit to its end, 9 + 4 = 13.
        editor->HitToSelection();
        EXPECT_EQ(editor->Selection().State, 2);
        EXPECT_EQ(editor->SelText(), "word");
        EXPECT_EQ(editor->Col(), 13);
    }
}

// Rows of double-byte characters and TABs under a box one column wide.
TEST(TextEditorSelection, BoxTakesWholeCharactersAsTheCutDoes)
{
    struct Case
    {
        const char* Name;
        // Left is inside the box and Right is not. A character belongs to the box when its first
        // column lies in that range, and is then taken whole even if it reaches past Right.
        int Left, Right;
        // Each row of the box ends with CR LF, also the last one and those that give nothing, so
        // the number of lines equals the number of rows.
        std::string Taken;
        std::string Kept;
    };
    // With columns 1 to 2, row 1 gives its double-byte character, which starts at 1. Row 2 gives
    // nothing, because column 1 is the second half of a character that starts at 0, and the TAB of
    // row 3 also starts at 0. With 2 to 4, the TAB of the last row starts at 2 and is taken.
    const std::string text = "abcd\r\na\x82\xA0" "c\r\n\x82\xA0\x82\xA2\r\n\txy\r\nab\tz";
    const Case cases[] = {
        {"over b", 1, 2, "b\r\n\x82\xA0\r\n\r\n\r\nb\r\n", "acd\r\nac\r\n\x82\xA0\x82\xA2\r\n\txy\r\na\tz"},
        {"over a TAB", 2, 4, "cd\r\nc\r\n\x82\xA2\r\n\r\n\t\r\n", "ab\r\na\x82\xA0\r\n\x82\xA0\r\n\txy\r\nabz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownCaretEditor editor(text);
        editor->Caret()->SetTabSpaceCount(4);
        TEditorSelection s;
        s.State = 2;
        s.BoxMode = true;
        // EndRow is part of the selection, so rows 0 to 4 make the five rows counted below.
        s.StartRow = 0;
        s.EndRow = 4;
        s.StartColumn = c.Left;
        s.EndColumn = c.Right;
        editor->SetSelection(s);
        EXPECT_EQ(editor->SelText(), c.Taken);
        EXPECT_EQ(editor->SelLength(), static_cast<int>(c.Taken.size()));
        TStringList rows;
        editor->GetSelStrings(&rows);
        EXPECT_EQ(rows.Count(), 5);
        editor->CopyToClipboard();
        EXPECT_EQ(Clipboard()->AsText(), c.Taken);
        // The deletion comes last because it uses up the selection. It must remove the same
        // characters that SelText and the clipboard gave, or a cut would lose or double text.
        editor->DeleteSelection();
        EXPECT_EQ(editor->Lines()->Text(), c.Kept);
    }
}

TEST(TextEditorSelection, DeleteSelectionIsOneUndoStep)
{
    TShownCaretEditor editor("one\r\ntwo\r\nthree");
    Select(editor.Editor, 0, 1, 2, 2);
    editor->DeleteSelection();
    EXPECT_EQ(editor->Lines()->Text(), "oree");
    EXPECT_EQ(editor->Row(), 0);
    EXPECT_EQ(editor->Col(), 1);
    // A single Undo has to bring back both line breaks and all the text, although the deletion
    // joined three lines into one.
    editor->Undo();
    EXPECT_EQ(editor->Lines()->Text(), "one\r\ntwo\r\nthree");
}

TEST(TextEditorSelection, SelectAllGivesTheWholeText)
{
    for (const char* text : {"ab\r\ncd", "ab\r\ncd\r\n", "\x82\xA0\r\n\r\n", ""}) {
        SCOPED_TRACE(text);
        TShownCaretEditor editor(text);
        editor->SelectAll();
        // A break at the end of the text must be part of the selection, and an empty text must
        // give length 0.
        EXPECT_EQ(editor->SelText(), editor->Lines()->Text());
        EXPECT_EQ(editor->SelLength(), static_cast<int>(editor->Lines()->Text().size()));
    }
}

TEST(TextEditorSelection, PositionsInsideAndDragging)
{
    TShownCaretEditor editor("abcdef\r\n\x82\xA0\x82\xA0xy\r\nend");
    Select(editor.Editor, 0, 2, 1, 4);
    // Dragging needs a stream selection in an editor that can be changed. The checks below switch
    // on read-only and then box mode, each on its own, with the selection left in place.
    EXPECT_TRUE(editor->CanDragSelection());
    const struct
    {
        int Row, Col;
        bool Inside;
    } stream[] = {{0, 1, false}, {0, 2, true}, {0, 5, true}, {1, 0, true}, {1, 3, true}, {1, 4, false}, {2, 0, false}};
    // The start is inside and the end is not: (0, 2) counts and (1, 4) does not. Column 3 of row 1
    // is the second half of a character that lies wholly in the selection, so it counts too.
    for (const auto& p : stream)
        EXPECT_EQ(editor->PosInSelection(p.Row, p.Col), p.Inside) << p.Row << "," << p.Col;
    editor->SetReadOnly(true);
    EXPECT_FALSE(editor->CanDragSelection());
    editor->SetReadOnly(false);
    editor->SetBoxMode(true);
    EXPECT_FALSE(editor->CanDragSelection());
    Select(editor.Editor, 0, 1, 1, 4, true);
    // Row 1's edge at column 1 lies in a character that starts at 0: it is not in the box.
    const struct
    {
        int Row, Col;
        bool Inside;
    } box[] = {{0, 0, false}, {0, 1, true}, {0, 3, true}, {0, 4, false},
               {1, 1, false}, {1, 2, true}, {1, 3, true}, {1, 4, false}};
    for (const auto& p : box)
        EXPECT_EQ(editor->PosInSelection(p.Row, p.Col), p.Inside) << p.Row << "," << p.Col;
}

// --- Clipboard ---

TEST(TextEditorClipboard, CopyPasteCutAndDelete)
{
    // Texts ending with a break: a box pasted onto the last line gives it one.
    TShownCaretEditor editor("abcd\r\nefgh\r\nijkl\r\n");
    Select(editor.Editor, 0, 1, 1, 2);
    editor->CopyToClipboard();
    EXPECT_EQ(harness::ClipboardText(), "bcd\r\nef");
    EXPECT_FALSE(TTextEditor::HasBoxClipboard());

    Select(editor.Editor, 0, 1, 1, 3, true);
    editor->CopyToClipboard();
    EXPECT_EQ(harness::ClipboardText(), "bc\r\nfg\r\n");
    EXPECT_TRUE(TTextEditor::HasBoxClipboard());
    // The box format holds the text with a zero byte behind it, 4 + 4 + 1 = 9 bytes. The length is
    // passed to std::string so that the zero is compared, and the rest is cut off because a global
    // memory block can be larger than what was asked for.
    EXPECT_EQ(Clipboard()->FormatBytes(TTextEditor::BoxClipboardFormat()).substr(0, 9), std::string("bc\r\nfg\r\n\0", 9));

    // Pasted back it is a box: each row gets its piece at the caret's column.
    editor->ClearSelection();
    // The caret is at the end of "efgh", so "bc" goes there and "fg" at the same column of the row
    // below.
    editor->SetCaret(1, 4);
    editor->PasteFromClipboard();
    EXPECT_EQ(editor->Lines()->Text(), "abcd\r\nefghbc\r\nijklfg\r\n");

    // Text marked by another program's column format is a box too.
    editor->Lines()->SetText("1234\r\n5678\r\n");
    {
        // Both formats are set within one scope so that they stand on the clipboard together. The
        // paste takes its text from the plain format, and the other one, holding a single zero
        // byte, serves as the mark.
        TClipboardScope scope(Clipboard());
        Clipboard()->SetAsText("x\r\ny\r\n");
        Clipboard()->SetFormatBytes(TTextEditor::MSDevColumnFormat(), std::string(1, '\0'));
    }
    editor->SetCaret(0, 2);
    editor->PasteFromClipboard();
    EXPECT_EQ(editor->Lines()->Text(), "12x34\r\n56y78\r\n");

    // Plain text replaces the selection.
    Clipboard()->SetAsText("Q\r\nR");
    // The new text replaced the clipboard's contents along with the column mark, so this paste is
    // a stream: "12" goes and the break in "Q\r\nR" splits the row.
    Select(editor.Editor, 0, 0, 0, 2);
    editor->PasteFromClipboard();
    EXPECT_EQ(editor->Lines()->Text(), "Q\r\nRx34\r\n56y78\r\n");

    Select(editor.Editor, 1, 0, 1, 2);
    editor->Cut();
    EXPECT_EQ(harness::ClipboardText(), "Rx");
    EXPECT_EQ(editor->Lines()->Text(), "Q\r\n34\r\n56y78\r\n");
    Select(editor.Editor, 2, 2, 2, 5);
    // Delete removes the selection without touching the clipboard, which still holds the "Rx" of
    // the cut before it.
    editor->Delete();
    EXPECT_EQ(editor->Lines()->Text(), "Q\r\n34\r\n56\r\n");
    EXPECT_EQ(harness::ClipboardText(), "Rx");
}

TEST(TextEditorClipboard, ABoxInAPlainEditIsLinesEndingInCrLf)
{
    TShownCaretEditor editor("abcd\r\nefgh\r\nijkl");
    Select(editor.Editor, 0, 1, 2, 3, true);
    editor->CopyToClipboard();
    // ES_MULTILINE is needed for the control to keep the line breaks of the pasted text.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 300, 200, 80,
                                harness::HostForm()->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, WM_PASTE, 0, 0);
    char buffer[64] = {};
    SendMessageA(edit, WM_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(buffer));
    // The last row ends with CR LF although the editor's last line has none, so the break comes
    // from the box and not from the text.
    EXPECT_EQ(std::string(buffer), "bc\r\nfg\r\njk\r\n");
    DestroyWindow(edit);
}

TEST(TextEditorClipboard, AClipboardHeldElsewhereRaisesAndLeavesNothingOpen)
{
    TShownCaretEditor editor("abc");
    Select(editor.Editor, 0, 0, 0, 2, true);
    std::atomic<int> step{0};
    // Another thread opens the clipboard for a window of its own, which makes OpenClipboard fail
    // here. Step 1 says that it is held, and step 2 asks for its release.
    std::thread holder([&] {
        HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        OpenClipboard(owner);
        step = 1;
        while (step != 2)
            Sleep(5);
        CloseClipboard();
        DestroyWindow(owner);
        step = 3;
    });
    // Without this wait the copy could run before the clipboard is held and succeed.
    while (step != 1)
        Sleep(5);
    // EXPECT and not ASSERT up to the join: leaving the test early would destroy a thread still
    // joinable, which ends the program.
    EXPECT_THROW(editor->CopyToClipboard(), EClipboardException);
    EXPECT_FALSE(Clipboard()->IsOpen());
    step = 2;
    holder.join();
    // Opening succeeds when no other window holds the clipboard, so this shows that the failed
    // copy left nothing open at the system level either.
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    editor->CopyToClipboard();
    EXPECT_EQ(harness::ClipboardText(), "ab\r\n");
}

// --- Tokens ---

TEST(TextEditorTokens, TokenMove)
{
    TShownCaretEditor editor("abc  def(gh)\r\n\x82\xA0\x82\xA0 \x83\x41\x83\x41 xyz\r\nend");
    struct Case
    {
        // Without EndStop the move goes to the starts of words and passes over blanks. With it the
        // ends of words are stops as well, so blanks form a token: from 0 it stops at 3 and then
        // at 5.
        bool EndStop, Forward;
        int Row, Byte;
        int WantRow, WantByte;
    };
    const Case cases[] = {
        {false, true, 0, 0, 0, 5},    // over the blanks to "def"
        {false, true, 0, 5, 0, 8},    // "(" is a token
        {false, true, 0, 12, 1, 0},   // beyond the end: the next row from its start
        {false, true, 1, 0, 1, 5},    // double-byte words
        {true, true, 0, 0, 0, 3},     // to the end of "abc"
        {true, true, 0, 3, 0, 5},     // the blanks are a token
        {false, false, 0, 8, 0, 5},
        {false, false, 0, 5, 0, 0},
        {false, false, 1, 0, 0, 12},  // behind a line end the move stops there
        {false, false, 1, 5, 1, 0},
        {true, false, 0, 7, 0, 5},    // inside "def": its start
        {true, false, 0, 5, 0, 3},    // just behind the blanks: their start
        {false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + ":" + std::to_string(c.Byte) + (c.Forward ? " forward" : " back") +
                     (c.EndStop ? " end stop" : ""));
        editor->Caret()->SetTokenEndStop(c.EndStop);
        // TokenMove takes the position and returns the new one in the same variables, so it works
        // on copies of the case's values.
        int row = c.Row, byte = c.Byte;
        const bool moved = editor->TokenMove(row, byte, c.Forward);
        // Moving back from the very start of the text is the one case with nowhere to go. It
        // returns false, and the position is then not checked.
        EXPECT_EQ(moved, !(c.Row == 0 && c.Byte == 0 && !c.Forward));
        if (moved) {
            EXPECT_EQ(row, c.WantRow);
            EXPECT_EQ(byte, c.WantByte);
        }
    }
    // Across a wrap: the end of a wrapped row goes on at the next row's start.
    editor->Lines()->SetText("abcdefghijklmnopqrstuvwxyz");
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    ASSERT_EQ(editor->ScreenStrings().RowKind(0), rkWrapped);
    editor->Caret()->SetTokenEndStop(false);
    int row = 0, byte = 3;
    // The word runs on over the wrap, and byte 20 of row 0 is the same position as byte 0 of row
    // 1. The move reports the latter.
    EXPECT_TRUE(editor->TokenMove(row, byte, true));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(byte, 0);
}

} // namespace
