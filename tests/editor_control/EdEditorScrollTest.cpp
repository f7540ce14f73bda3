/*
 * Drives a live editor window with the messages Windows and other programs would send it, then
 * checks the state that results. Scroll commands, keys and edit-control messages go in through the
 * shown-editor helper or SendMessageA, and the outcome is read from the editor's accessors, the
 * scroll bars, other messages or pictures of the client area. Positions in the edit-control
 * messages are byte offsets into the text, with a row break counting as two bytes and a
 * double-byte character as two. Many cases run in order on one editor, so a step's expected value
 * often depends on the steps before it.
 */
#include "ShownEditor.h"

#include "editor/EdSearch.h"

#include "framework/Clipbrd.h"
#include "framework/StdCtrls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Replaces the text with Count rows named by their index, inside one update so that the editor
// sees a single batch. The message queue is drained before returning, so callers can read the
// scroll state at once.
void FillRows(TTextEditor* Editor, int Count, bool FinalBreak = true)
{
    TEditorStrings* lines = Editor->Lines();
    lines->BeginUpdate();
    lines->Clear();
    for (int i = 0; i < Count; ++i)
        lines->Add("row " + std::to_string(i));
    lines->EndUpdate();
    // Add ends each row with a break. Writing the last row again through ReplaceRows leaves it
    // without one, which some scrolling limits depend on. Count must be at least 1 here, because
    // the replaced row is Count - 1.
    if (!FinalBreak)
        Editor->ScreenStrings().ReplaceRows(Count - 1, 1, "row " + std::to_string(Count - 1));
    harness::Pump();
}

SCROLLINFO BarInfo(HWND Wnd, int Bar)
{
    // GetScrollInfo needs the structure's size and the mask of wanted fields filled in beforehand.
    // The other fields start at zero, so they read as zero if the call fails.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(Wnd, Bar, &info);
    return info;
}

bool BarShown(HWND Wnd, int Bar)
{
    // Windows keeps the visibility of a standard scroll bar in the window's style, so a bar that
    // is hidden because nothing needs scrolling has its bit cleared.
    return (GetWindowLongA(Wnd, GWL_STYLE) & (Bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

TEST(TextEditorScroll, RangesOnTheWindowsBars)
{
    {
        SCOPED_TRACE("10 rows, 20 visible");
        TShownEditor editor;
        FillRows(editor.Editor, 10, false);
        editor.ShowRows(20);
        ASSERT_EQ(editor->VisibleRowCount(), 20);
        // The range lets the last row scroll out at the top: 10 rows plus a page of 20 give the
        // values 0 to 29. The greatest position a bar can reach is nMax - nPage + 1, here 29 - 20
        // + 1 = 10, which is where SB_BOTTOM must land.
        const SCROLLINFO v = BarInfo(editor.Wnd(), SB_VERT);
        EXPECT_EQ(v.nMin, 0);
        EXPECT_EQ(v.nMax, 29);
        EXPECT_EQ(v.nPage, 20u);
        editor.Post(WM_VSCROLL, SB_BOTTOM, 0);
        EXPECT_EQ(editor->TopRow(), 10);
        EXPECT_EQ(BarInfo(editor.Wnd(), SB_VERT).nPos, 10);
    }
    {
        SCOPED_TRACE("fixed size");
        TShownEditor editor;
        FillRows(editor.Editor, 10);
        // With tsFixSize the page size is 0 on both bars, so the thumb no longer shows how much of
        // the text is in view.
        editor->SetScrollbarSumOption(tsFixSize);
        EXPECT_EQ(BarInfo(editor.Wnd(), SB_VERT).nPage, 0u);
        EXPECT_EQ(BarInfo(editor.Wnd(), SB_HORZ).nPage, 0u);
    }
    {
        SCOPED_TRACE("word wrap inside the view");
        TShownEditor editor;
        // Wrapping at 20 bytes keeps every row narrower than the view, even the 50-byte line added
        // below, so the horizontal bar has nothing to scroll and must be hidden. The vertical bar
        // stays.
        editor->WrapOption()->SetWrapByte(20);
        editor->SetWordWrap(true);
        FillRows(editor.Editor, 10);
        editor->Lines()->Add(std::string(50, 'x'));
        ASSERT_GT(editor->VisibleColCount(), 20);
        EXPECT_FALSE(BarShown(editor.Wnd(), SB_HORZ));
        EXPECT_TRUE(BarShown(editor.Wnd(), SB_VERT));
    }
    {
        SCOPED_TRACE("a long row scrolls");
        TShownEditor editor;
        editor->Lines()->Add(std::string(300, 'x'));
        harness::Pump();
        EXPECT_TRUE(BarShown(editor.Wnd(), SB_HORZ));
        // The range is one column more than the 300-byte row. SB_RIGHT then puts the end of that
        // range at the right edge, so the leftmost column is 301 less the visible columns.
        EXPECT_EQ(BarInfo(editor.Wnd(), SB_HORZ).nMax, 301);
        editor.Post(WM_HSCROLL, SB_RIGHT, 0);
        EXPECT_EQ(editor->TopCol(), 301 - editor->VisibleColCount());
    }
    {
        SCOPED_TRACE("no limit from the rows");
        TShownEditor editor;
        editor->Lines()->Add("short");
        // With this option off the longest row no longer sets the range. Even for a five-byte row
        // the bar runs to the fixed column limit of 32,768.
        editor->SetbHScrollMax(false);
        EXPECT_EQ(BarInfo(editor.Wnd(), SB_HORZ).nMax, 32768);
        editor.Post(WM_HSCROLL, SB_RIGHT, 0);
        EXPECT_EQ(editor->TopCol(), 32768 - editor->VisibleColCount());
        EXPECT_EQ(editor->TextOffset(), editor->TopCol() * editor->ColWidth());
    }
}

TEST(TextEditorScroll, ThumbReadsTheWholePosition)
{
    TShownEditor editor;
    FillRows(editor.Editor, 100000);
    // A scroll message has only 16 bits for the position: 80000 & 0xFFFF is 14464. The full value
    // is put on the bar first, and the handler must take it from there, or the editor would jump
    // to row 14464.
    SetScrollPos(editor.Wnd(), SB_VERT, 80000, FALSE);
    editor.Post(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 80000 & 0xFFFF), 0);
    EXPECT_EQ(editor->TopRow(), 80000);
    EXPECT_EQ(SendMessageA(editor.Wnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 80000);
}

TEST(TextEditorScroll, LinesPagesWheelAndUnknownCodes)
{
    TShownEditor editor;
    FillRows(editor.Editor, 100);
    editor.ShowRows(20);
    // TopRow is the row expected after this step and all those before it, so the order of the
    // table matters.
    struct Step
    {
        const char* Name;
        UINT Msg;
        WPARAM WParam;
        int TopRow;
    };
    // A page is the 20 visible rows: 1 + 20 = 21 going down, and 20 - 20 = 0 going up. Codes that
    // ask for no movement leave the row alone, a page up at the top stays at 0, and the bottom is
    // row 100 because the text ends in a break.
    const Step steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 1},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 21},
        {"unknown code", WM_VSCROLL, SB_ENDSCROLL, 21},
        {"code beyond", WM_VSCROLL, 9, 21},
        {"line up", WM_VSCROLL, SB_LINEUP, 20},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0},
        {"page up at the top", WM_VSCROLL, SB_PAGEUP, 0},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 100},
        {"top", WM_VSCROLL, SB_TOP, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        editor.Post(s.Msg, s.WParam, 0);
        EXPECT_EQ(editor->TopRow(), s.TopRow);
    }
    // One notch moves the system's lines per notch.
    UINT lines = 0;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The lines per notch are a user setting. The expected row 3 below holds only for the value 3,
    // so any other setting stops the test here with a clear cause.
    ASSERT_EQ(lines, 3u);
    // WM_MOUSEWHEEL carries screen coordinates, unlike most mouse messages, so the client point is
    // converted first. The wheel delta is a signed value in the high word, and a negative one
    // scrolls down.
    POINT center{10, 10};
    ClientToScreen(editor.Wnd(), &center);
    editor.Post(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), MAKELPARAM(center.x, center.y));
    EXPECT_EQ(editor->TopRow(), 3);
    editor.Post(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(center.x, center.y));
    EXPECT_EQ(editor->TopRow(), 0);
}

TEST(TextEditorScroll, LockScrollMovesTheCaretWithTheRows)
{
    TShownEditor editor;
    FillRows(editor.Editor, 100);
    editor.ShowRows(20);
    editor->SetCaret(5, 0);
    // The caret starts on row 5 and two line-downs follow in each round. Unlocked it stays on row
    // 5; locked it keeps its place in the view and goes to row 7. The second round continues from
    // the scrolled state of the first.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        editor->Caret()->SetLockScroll(locked);
        const int row = editor->Row();
        editor.Post(WM_VSCROLL, SB_LINEDOWN, 0);
        editor.Post(WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(editor->Row(), locked ? row + 2 : row);
    }
}

TEST(TextEditorScroll, PageKeys)
{
    TShownEditor editor;
    FillRows(editor.Editor, 100, false);
    editor.ShowRows(20);
    editor->Speed()->SetPageVerticalRange(2);
    editor->Speed()->SetPageVerticalRangeAc(4);
    editor->SetCaret(0, 0);
    // Page Down asks for (20 - 1) div 2 × 2 = 18 rows and keeps three.
    editor.Key(VK_NEXT);
    EXPECT_EQ(editor->TopRow(), 15);
    EXPECT_EQ(editor->Row(), 15);
    // A held key pages by the accelerated range: 9 × 4 = 36, less 3.
    editor.Post(WM_KEYDOWN, VK_NEXT, LPARAM(1) | (LPARAM(1) << 30));
    // Bit 30 of the key-down above says the key was already down, which marks it as a repeat. This
    // key-up ends the hold, so the next Page Up counts as a fresh press and uses the normal range.
    editor.Post(WM_KEYUP, VK_NEXT, LPARAM(0xC0000001u));
    EXPECT_EQ(editor->TopRow(), 48);
    EXPECT_EQ(editor->Row(), 48);
    // A fresh press moves by the normal 15 rows again: 48 - 15 = 33.
    editor.Key(VK_PRIOR);
    EXPECT_EQ(editor->TopRow(), 33);
    // With the view already at the top, Page Up cannot scroll, but it must still take the caret
    // from row 7 to row 0.
    editor->SetTopRow(0);
    editor->SetCaret(7, 0);
    editor.Key(VK_PRIOR);
    EXPECT_EQ(editor->Row(), 0);
    // The last row of a text without a final break at the top: nothing.
    editor->SetTopRow(99);
    editor->SetCaret(99, 0);
    editor.Key(VK_NEXT);
    EXPECT_EQ(editor->TopRow(), 99);
    EXPECT_EQ(editor->Row(), 99);
}

// --- Edit-control messages ---

LRESULT Send(const TShownEditor& Editor, UINT Msg, WPARAM WParam, LPARAM LParam = 0)
{
    return SendMessageA(Editor.Wnd(), Msg, WParam, LParam);
}

// Negative numbers as a program on a 64-bit system sends them.
WPARAM Minus(int Value) { return static_cast<WPARAM>(static_cast<intptr_t>(Value)); }

TEST(TextEditorMessages, Selection)
{
    TShownEditor editor;
    editor.SetText("abc\r\ndef\r\nghi");
    // Start and End are sent with EM_SETSEL; SelStart and SelEnd are what EM_GETSEL must then
    // report, with the smaller position first.
    struct Case
    {
        int Start, End;
        int SelStart, SelEnd;
    };
    // The text has 13 bytes: three rows of 3 and two breaks of 2. An end of -1 means the end of
    // the text, a start of -1 drops the selection and leaves the caret where it was, and reversed
    // ends are put in order.
    const Case cases[] = {
        {0, -1, 0, 13},
        {2, -1, 2, 13},
        {-1, 5, 0, 0},
        {7, 2, 2, 7},
        {2, 7, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Start) + ", " + std::to_string(c.End));
        // Puts the caret at 0 before each case. The case with a start of -1 relies on this, since
        // it reports the caret position it finds.
        Send(editor, EM_SETSEL, 0, 0);
        Send(editor, EM_SETSEL, Minus(c.Start), LPARAM(Minus(c.End)));
        DWORD start = 99, end = 99;
        const LRESULT r = Send(editor, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, DWORD(c.SelStart));
        EXPECT_EQ(end, DWORD(c.SelEnd));
        EXPECT_EQ(r, MAKELRESULT(c.SelStart, c.SelEnd));
    }
    // Beyond 65,535 bytes: words in the result, whole values through the pointers.
    std::string big;
    for (int i = 0; i < 1000; ++i)
        big += std::string(99, char('a' + i % 26)) + "\r\n";
    editor.SetText(big);
    // The text is 1000 rows of 101 bytes, 101,000 in all. The return value can only hold the low
    // words, 66000 - 65536 = 464 and 70000 - 65536 = 4464, so callers need the pointers for the
    // real positions.
    Send(editor, EM_SETSEL, 66000, 70000);
    DWORD start = 0, end = 0;
    const LRESULT r = Send(editor, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 66000u);
    EXPECT_EQ(end, 70000u);
    EXPECT_EQ(r, MAKELRESULT(66000 & 0xFFFF, 70000 & 0xFFFF));
}

TEST(TextEditorMessages, SelectionOnARowLongerThanTheColumnLimit)
{
    // A row of 20 000 表 ($95 $5C): 40 000 bytes and columns, where the caret stops at 32 768.
    std::string row;
    for (int i = 0; i < 20000; ++i)
        row += "\x95\x5C";
    const std::string text = "xyz\r\n" + row;
    TShownEditor editor;
    struct Case
    {
        int Start, End;
        int SelStart, SelEnd;
        const char* Replacement;
        std::string Expected;
    };
    // The whole text is 5 + 40,000 = 40,005 bytes. Position 39007 is 39,002 bytes into the long
    // row, an even offset and so a character boundary; 39006 falls on a trail byte and is moved up
    // to 39007. None of these ends may be cut back to the caret's column limit.
    const Case cases[] = {
        {0, -1, 0, 40005, "X", "X"},
        {2, -1, 2, 40005, "", "xy"},
        {5, 39007, 5, 39007, "-", "xyz\r\n-" + row.substr(39002)},
        // An end inside a character takes it whole.
        {5, 39006, 5, 39007, "-", "xyz\r\n-" + row.substr(39002)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Start) + ", " + std::to_string(c.End));
        editor.SetText(text);
        Send(editor, EM_SETSEL, Minus(c.Start), LPARAM(Minus(c.End)));
        DWORD start = 0, end = 0;
        Send(editor, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, DWORD(c.SelStart));
        EXPECT_EQ(end, DWORD(c.SelEnd));
        // Replacing proves that the selection itself reaches as far as EM_GETSEL reports, and not
        // merely the reported numbers.
        Send(editor, EM_REPLACESEL, 0, LPARAM(c.Replacement));
        const std::string after = editor.Text();
        EXPECT_TRUE(after == c.Expected) << after.size() << " bytes, expected " << c.Expected.size();
    }
}

TEST(TextEditorMessages, FindSelectsOnlyHitsTheCaretReaches)
{
    // Row 0: XYZ at byte 200 and at 39 003, beyond the caret's column limit of 32 768, where
    // no hit can be selected; row 2: XYZ from column 32 767 on, selected whole. Forwards and
    // backwards (from the last row: on a long row the caret cannot reach the end).
    std::string kanji;
    for (int i = 0; i < 19400; ++i)
        kanji += "\x95\x5C";
    const std::string text = kanji.substr(0, 200) + "XYZ" + kanji + "XYZ" + kanji.substr(0, 1000) + "\r\n" +
                             "\x83\x5CXYZ\r\n" + std::string(32767, 'a') + "XYZ" + std::string(10, 'a') + "\r\nend";
    std::vector<DWORD> all;
    // Collects each occurrence by a plain byte search as the reference: 200, 39003, 40010 and
    // 72782. The second lies beyond the column limit and is the one the editor has to pass over.
    for (size_t p = text.find("XYZ"); p != std::string::npos; p = text.find("XYZ", p + 1))
        all.push_back(DWORD(p));
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(all[1], 39003u);
    TShownEditor editor;
    editor.SetText(text);
    // Each search continues from the selection the last hit left behind, so the loop walks through
    // the text by itself. The limit of 10 hits ends it if a search keeps finding the same place.
    auto findAll = [&](int Options) {
        std::vector<DWORD> hits;
        while (editor->FindText("XYZ", Options) && hits.size() < 10) {
            DWORD start = 0, end = 0;
            Send(editor, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            EXPECT_EQ(end - start, 3u) << start;
            hits.push_back(start);
        }
        return hits;
    };
    Send(editor, EM_SETSEL, 0, 0);
    EXPECT_EQ(findAll(soDown), (std::vector<DWORD>{all[0], all[2], all[3]}));
    // Drops the selection of the last forward hit, so that the backward search starts from the
    // plain caret set at the end of the text.
    Send(editor, EM_SETSEL, Minus(-1), 0);
    Send(editor, EM_SETSEL, WPARAM(text.size()), LPARAM(text.size()));
    EXPECT_EQ(findAll(0), (std::vector<DWORD>{all[3], all[2], all[0]}));
    // The hit found is the one replaced.
    Send(editor, EM_SETSEL, WPARAM(all[0] + 1), LPARAM(all[0] + 1));
    // The caret stands at 201, inside the first hit, and the next occurrence at 39003 cannot be
    // selected. The search must therefore select the one at 40010, and the replacement must land
    // there.
    ASSERT_TRUE(editor->FindText("XYZ", soDown));
    Send(editor, EM_REPLACESEL, 0, LPARAM("abc"));
    EXPECT_TRUE(editor.Text() == text.substr(0, all[2]) + "abc" + text.substr(all[2] + 3));
}

TEST(TextEditorMessages, Lines)
{
    TShownEditor editor;
    editor->WrapOption()->SetWrapByte(20);
    editor.SetText("abc\r\ndef\r\n0123456789ABCDEFGHIJabcde");
    editor->SetWordWrap(true);
    // Wrapping at 20 bytes splits the last line, giving rows that start at bytes 0, 5, 10 and 30.
    // The messages count these screen rows, not the three lines of the text.
    ASSERT_EQ(Send(editor, EM_GETLINECOUNT, 0), 4);
    editor->SetCaret(1, 1);
    struct Case
    {
        const char* Name;
        UINT Msg;
        int Arg;
        LRESULT Result;
    };
    // The caret is on row 1, which is what -1 stands for in these messages. An index outside the
    // rows gives -1, while a position outside the text is taken to the nearest end: 1000 falls in
    // the last row of 5 bytes, and -7 in the first of 3.
    const Case cases[] = {
        {"index of row 1", EM_LINEINDEX, 1, 5},
        {"index of a continuation row", EM_LINEINDEX, 3, 30},
        {"index of the caret row", EM_LINEINDEX, -1, 5},
        {"index beyond the rows", EM_LINEINDEX, 4, -1},
        {"index of a negative row", EM_LINEINDEX, -5, -1},
        {"length of the caret row", EM_LINELENGTH, -1, 3},
        {"length at a position", EM_LINELENGTH, 12, 20},
        {"length beyond the text", EM_LINELENGTH, 1000, 5},
        {"length before the text", EM_LINELENGTH, -7, 3},
        {"line of a position", EM_LINEFROMCHAR, 6, 1},
        {"line of a line's break", EM_LINEFROMCHAR, 4, 0},
        {"line of the caret", EM_LINEFROMCHAR, -1, 1},
        {"line beyond the text", EM_LINEFROMCHAR, 1000, 3},
        {"line before the text", EM_LINEFROMCHAR, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Send(editor, c.Msg, Minus(c.Arg)), c.Result);
    }
    // With a selection: the unselected bytes of its rows.
    Send(editor, EM_SETSEL, 1, 7);
    // The selection from 1 to 7 leaves the "a" before it and the "f" behind it, so 2 bytes are
    // unselected. The line asked for with -1 is then the one where the selection starts.
    EXPECT_EQ(Send(editor, EM_LINELENGTH, Minus(-1)), 3 + 1 - 1 - 1);
    EXPECT_EQ(Send(editor, EM_LINEFROMCHAR, Minus(-1)), 0);

    // EM_GETLINE: the size in the buffer's first word, no NUL; no row outside the rows.
    struct LineCase
    {
        int Row;
        WORD Size;
        std::string Copied;
    };
    // Size limits the copy, so 2 bytes of "def" give "de". Unlike EM_LINEINDEX, -1 does not mean
    // the caret row here and copies nothing.
    const LineCase lines[] = {{1, 2, "de"}, {1, 50, "def"}, {3, 50, "abcde"}, {-1, 50, ""}, {4, 50, ""}};
    for (const LineCase& c : lines) {
        SCOPED_TRACE("EM_GETLINE " + std::to_string(c.Row));
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, &c.Size, sizeof c.Size);
        const LRESULT n = Send(editor, EM_GETLINE, Minus(c.Row), LPARAM(buffer));
        ASSERT_EQ(n, LRESULT(c.Copied.size()));
        EXPECT_EQ(std::string(buffer, size_t(n)), c.Copied);
        // The byte after the copied text must be untouched, which shows that no NUL was written.
        // When nothing is copied, the first two bytes still hold the size, so the check looks at
        // the third.
        EXPECT_EQ(buffer[c.Copied.empty() ? 2 : n], '#');
    }
}

TEST(TextEditorMessages, PositionsAndPoints)
{
    TShownEditor editor;
    editor.SetText("abc\r\n\x83\x41x\r\n\tz");
    const int left = editor->Operations().TextLeft(), top = editor->Operations().TextTop();
    const int cw = editor->ColWidth(), rh = editor->RowHeight();
    ASSERT_GT(cw, 0);
    struct Case
    {
        int Position;
        int Column, Row;
    };
    // Row 1: a double-byte character then x; row 2: a TAB (8 columns) then z.
    const Case cases[] = {{0, 0, 0}, {2, 2, 0}, {5, 0, 1}, {7, 2, 1}, {10, 0, 2}, {11, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        const LRESULT p = Send(editor, EM_POSFROMCHAR, WPARAM(c.Position));
        EXPECT_EQ(LOWORD(p), left + c.Column * cw);
        EXPECT_EQ(HIWORD(p), top + c.Row * rh);
        // One pixel inside the cell rather than on its edge, so that the point clearly belongs to
        // this column and row. The answer holds the byte position in the low word and the row in
        // the high word.
        const LRESULT back = Send(editor, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(p) + 1, HIWORD(p) + 1));
        EXPECT_EQ(LOWORD(back), c.Position);
        EXPECT_EQ(HIWORD(back), c.Row);
    }
    // The trail half of a character gives its lead; beyond the text its end; outside -1.
    LRESULT back = Send(editor, EM_CHARFROMPOS, 0, MAKELPARAM(left + cw + 1, top + rh + 1));
    EXPECT_EQ(LOWORD(back), 5);
    // A position past the end is placed behind the last character: the TAB takes columns 0 to 7
    // and z column 8, which gives column 9 on row 2.
    const LRESULT end = Send(editor, EM_POSFROMCHAR, 1000);
    EXPECT_EQ(LOWORD(end), left + 9 * cw);
    EXPECT_EQ(HIWORD(end), top + 2 * rh);
    EXPECT_EQ(Send(editor, EM_CHARFROMPOS, 0, MAKELPARAM(editor->Width() + 5, 5)), -1);
}

TEST(TextEditorMessages, Text)
{
    TShownEditor editor;
    editor.SetText("hello\r\nworld");
    EXPECT_EQ(Send(editor, WM_GETTEXTLENGTH, 0), 12);
    struct Case
    {
        WPARAM Size;
        std::string Copied;
    };
    // Size includes the terminating NUL, so 4 copies three bytes and 13 is just enough for all 12.
    // A size of 7 cuts between the two bytes of the break, and 0 writes nothing, not even the NUL.
    const Case cases[] = {{0, ""}, {1, ""}, {4, "hel"}, {13, "hello\r\nworld"}, {7, "hello\r"}, {100, "hello\r\nworld"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        // A guard byte before the buffer and the bytes behind what is copied stay.
        char memory[128];
        std::memset(memory, '#', sizeof memory);
        char* buffer = memory + 1;
        const LRESULT n = Send(editor, WM_GETTEXT, c.Size, LPARAM(buffer));
        EXPECT_EQ(memory[0], '#');
        ASSERT_EQ(n, LRESULT(c.Copied.size()));
        EXPECT_EQ(std::string(buffer, size_t(n)), c.Copied);
        if (c.Size > 0)
            EXPECT_EQ(buffer[n], '\0');
        else
            EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(buffer[c.Size == 0 ? 1 : n + 1], '#');
    }
    Send(editor, WM_SETTEXT, 0, LPARAM("one\r\ntwo\r\n"));
    EXPECT_EQ(editor->Lines()->Text(), "one\r\ntwo\r\n");
    // A null text pointer is accepted and empties the editor.
    Send(editor, WM_SETTEXT, 0, 0);
    EXPECT_EQ(editor.Text(), "");

    // A caption given before the window exists becomes the text of the window made later.
    std::unique_ptr<TTextEditor> early(CreateTextEditor<TTextEditor>(nullptr));
    early->SetText("first\r\nsecond");
    ASSERT_FALSE(early->HandleAllocated());
    early->SetParent(harness::HostForm());
    early->HandleNeeded();
    EXPECT_EQ(SendMessageA(early->Handle(), WM_GETTEXTLENGTH, 0, 0), 13);
    EXPECT_EQ(early->Lines()->Count(), 2);
    EXPECT_EQ(early->Lines()->Strings(1), "second");
    early->SetText("third");
    EXPECT_EQ(early->Lines()->Text(), "third");
}

TEST(TextEditorMessages, ReadOnlyAndUndo)
{
    TShownEditor editor;
    editor.SetText("abc def");
    Send(editor, EM_SETSEL, 0, 3);
    EXPECT_FALSE(Send(editor, EM_CANUNDO, 0));
    Send(editor, EM_REPLACESEL, 0, LPARAM("xyz"));
    EXPECT_EQ(editor.Text(), "xyz def");
    EXPECT_TRUE(Send(editor, EM_GETMODIFY, 0));
    EXPECT_TRUE(Send(editor, EM_CANUNDO, 0));

    Clipboard()->SetAsText("clip");
    Send(editor, EM_SETREADONLY, TRUE);
    EXPECT_TRUE(editor->ReadOnly());
    Send(editor, EM_SETSEL, 4, 7);
    // Each of these would change the text, the modified flag or the undo list. The text is checked
    // after each one, the flag, the undo list and the clipboard after all of them.
    const std::function<void()> refused[] = {
        [&] { Send(editor, WM_PASTE, 0); },
        [&] { Send(editor, WM_CUT, 0); },
        [&] { Send(editor, WM_CLEAR, 0); },
        [&] { EXPECT_EQ(Send(editor, EM_UNDO, 0), 0); },
        [&] { Send(editor, EM_REPLACESEL, 0, LPARAM("new")); },
        [&] { Send(editor, EM_SETMODIFY, FALSE); },
        [&] { Send(editor, EM_EMPTYUNDOBUFFER, 0); },
        [&] { Send(editor, WM_SETTEXT, 0, LPARAM("other")); },
    };
    for (const auto& action : refused) {
        action();
        EXPECT_EQ(editor.Text(), "xyz def");
    }
    // Read-only makes undo unavailable but must not discard it: the same question answers yes
    // again once the flag is off, and the undo then restores the first text.
    EXPECT_FALSE(Send(editor, EM_CANUNDO, 0));
    EXPECT_TRUE(Send(editor, EM_GETMODIFY, 0));
    // The refused cut must not have copied "def" either, so the clipboard still holds what was put
    // there. Copying on its own stays allowed.
    EXPECT_EQ(harness::ClipboardText(), "clip");
    Send(editor, WM_COPY, 0);
    EXPECT_EQ(harness::ClipboardText(), "def");

    Send(editor, EM_SETREADONLY, FALSE);
    EXPECT_TRUE(Send(editor, EM_CANUNDO, 0));
    EXPECT_EQ(Send(editor, EM_UNDO, 0), 1);
    EXPECT_EQ(editor.Text(), "abc def");
    Send(editor, EM_SETMODIFY, FALSE);
    EXPECT_FALSE(Send(editor, EM_GETMODIFY, 0));
    Send(editor, EM_EMPTYUNDOBUFFER, 0);
    EXPECT_FALSE(Send(editor, EM_CANUNDO, 0));
    EXPECT_EQ(Send(editor, EM_UNDO, 0), 0);

    // Cut, paste and clear through the messages.
    Send(editor, EM_SETSEL, 0, 4);
    Send(editor, WM_CUT, 0);
    EXPECT_EQ(harness::ClipboardText(), "abc ");
    EXPECT_EQ(editor.Text(), "def");
    Send(editor, EM_SETSEL, 3, 3);
    Send(editor, WM_PASTE, 0);
    EXPECT_EQ(editor.Text(), "defabc ");
    Send(editor, EM_SETSEL, 0, 3);
    Send(editor, WM_CLEAR, 0);
    EXPECT_EQ(editor.Text(), "abc ");
}

TEST(TextEditorMessages, DialogCodeKeepsTabAndEnter)
{
    struct Case
    {
        const char* Name;
        bool Want;
        WORD Key;
    };
    const Case cases[] = {
        {"tab wanted", true, VK_TAB},
        {"tab not wanted", false, VK_TAB},
        {"enter wanted", true, VK_RETURN},
        {"enter not wanted", false, VK_RETURN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownEditor editor;
        // The default button gives Enter something to click and Tab another control to move to,
        // when the editor does not want those keys.
        TButton* button = new TButton(harness::HostForm());
        button->SetParent(harness::HostForm());
        button->SetBounds(0, 250, 80, 24);
        button->SetDefault(true);
        int clicks = 0;
        button->SetOnClick([&](TObject*) { ++clicks; });
        editor->SetWantTabs(c.Want);
        editor->SetWantReturns(c.Want);
        editor.SetText("ab");
        editor->SetFocus();
        harness::Pump();
        ASSERT_EQ(GetFocus(), editor.Wnd());
        editor.Key(c.Key);
        // The caret is at the start of the text, so a key the editor keeps for itself is inserted
        // before "ab".
        const std::string typed = c.Key == VK_TAB ? "\tab" : "\r\nab";
        EXPECT_EQ(editor.Text(), c.Want ? typed : "ab");
        if (c.Key == VK_TAB)
            EXPECT_EQ(GetFocus() == editor.Wnd(), c.Want);
        else
            EXPECT_EQ(clicks, c.Want ? 0 : 1);
        // The click handler refers to the local counter, so the button must go before this round
        // ends. It would also stay on the shared form as another default button in the next round.
        delete button;
    }
}

} // namespace

namespace {

// Pixels that differ between what the editor's own scrolling left and a full redraw.
int DifferingPixels(TBitmap& A, TBitmap& B)
{
    // The loops run over A's size, so both pictures must have the same dimensions. The mask
    // compares the three colour bytes and ignores the top one.
    int differ = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            differ += (A.Canvas()->Pixel(x, y) & 0xFFFFFF) != (B.Canvas()->Pixel(x, y) & 0xFFFFFF);
    return differ;
}

TEST(TextEditorScroll, ScrolledPicturesEqualAFullRedraw)
{
    TShownEditor editor;
    editor->SetBounds(0, 0, 380, 260);
    editor->Leftbar()->SetVisible(true);
    std::string text;
    // Row lengths cycle from 0 to 120 letters and the letter changes from row to row, so pixels
    // left behind by a wrong scroll do not happen to match the right ones.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + ": " + std::string(size_t(i % 7) * 20, char('a' + i % 26)) + " select 'x' -- end\r\n";
    editor.SetText(text);
    // Moves the focus away from the editor, so that its blinking caret does not appear in one
    // picture and not in the other.
    harness::HostForm()->SetFocus();
    harness::Pump();
    const auto send = [&](UINT Msg, WPARAM WParam) { editor.Post(Msg, WParam, 0); };
    struct Step
    {
        const char* Name;
        std::function<void()> Do;
    };
    const Step steps[] = {
        {"line down", [&] { send(WM_VSCROLL, SB_LINEDOWN); }},
        {"line up", [&] { send(WM_VSCROLL, SB_LINEUP); }},
        {"page down", [&] { send(WM_VSCROLL, SB_PAGEDOWN); }},
        {"thumb to the middle",
         [&] {
             SetScrollPos(editor.Wnd(), SB_VERT, 150, FALSE);
             send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 150));
         }},
        {"bottom", [&] { send(WM_VSCROLL, SB_BOTTOM); }},
        {"top", [&] { send(WM_VSCROLL, SB_TOP); }},
        {"line right", [&] { send(WM_HSCROLL, SB_LINERIGHT); }},
        {"page right with the ruler",
         [&] {
             editor->Ruler()->SetVisible(true);
             // Draws the view completely with the new ruler, so that the comparison afterwards
             // covers only what the scroll itself did.
             harness::CaptureClient(editor.Wnd());
             send(WM_HSCROLL, SB_PAGERIGHT);
         }},
        {"scroll to the caret",
         [&] {
             editor->SetCaret(120, 3);
             SendMessageA(editor.Wnd(), EM_SCROLLCARET, 0, 0);
             harness::Pump();
         }},
        {"typing past the right edge",
         [&] {
             editor->SetFocus();
             editor->SetTopCol(0);
             // The caret stands in the last visible column, so typing two characters pushes it
             // past the edge and makes the view scroll sideways.
             editor->SetCaret(121, editor->VisibleColCount() - 1);
             harness::CaptureClient(editor.Wnd());
             editor.Type("xy");
             editor->LockCaret();
         }},
    };
    harness::CaptureClient(editor.Wnd());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        const int top = editor->TopRow(), left = editor->TopCol();
        s.Do();
        // A step that moves neither way would compare two equal pictures and prove nothing, so
        // each must scroll.
        EXPECT_TRUE(editor->TopRow() != top || editor->TopCol() != left);
        // The order matters: the first capture takes what scrolling left on the screen, and the
        // second redraws everything and would wipe out any leftover.
        auto partial = harness::CaptureClientAsItStands(editor.Wnd());
        auto full = harness::CaptureClient(editor.Wnd());
        const int differ = DifferingPixels(*partial, *full);
        EXPECT_EQ(differ, 0);
        harness::SavePng(*partial, std::string("editor-scrolled-") + s.Name + ".png");
        if (differ)
            harness::SavePng(*full, std::string("editor-redrawn-") + s.Name + ".png");
    }
    // The jump by a quarter of the view.
    EXPECT_EQ(editor->TopCol(), editor->VisibleColCount() / 4);
    // Balances the lock taken in the typing step, which kept the caret out of the last two
    // pictures.
    editor->UnlockCaret();
}

TEST(TextEditorInput, CandidateWindowHidesTheCaret)
{
    TShownEditor editor;
    editor.SetText("abc");
    editor->SetFocus();
    harness::Pump();
    ASSERT_TRUE(editor->CaretShown());
    SendMessageA(editor.Wnd(), WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    EXPECT_FALSE(editor->CaretShown());
    SendMessageA(editor.Wnd(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    EXPECT_TRUE(editor->CaretShown());
    // A close that never comes: the focus going and coming back shows it again.
    SendMessageA(editor.Wnd(), WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    EXPECT_FALSE(editor->CaretShown());
    harness::HostForm()->SetFocus();
    harness::Pump();
    editor->SetFocus();
    harness::Pump();
    EXPECT_TRUE(editor->CaretShown());
    // The late close message arrives when the caret is already visible again and must change
    // nothing.
    SendMessageA(editor.Wnd(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    EXPECT_TRUE(editor->CaretShown());
}

} // namespace
