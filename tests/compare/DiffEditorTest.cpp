/*
 * Checks how a TDiffEdit pane converts between offsets, byte columns and pixels, and how it
 * selects, scrolls, paints and accepts dropped files. The first tests use a pane without a window,
 * made by NewEditor. The later ones take the DiffEditWindow fixture, which puts one or two panes
 * on a form of fixed size and drives them with window messages and mouse actions. Events are
 * counted or recorded by small handlers that capture locals of the test. Offsets and columns count
 * bytes, and a line break between two lines counts two.
 */
#include "compare/DiffEditor.h"

#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <shellapi.h>
#include <shlobj.h>

namespace {

// 一 is $88 $EA: its trail byte has a lead-byte value. ア is $83 $41: its trail byte is "A".
const std::string kPaneIchi = "\x88\xEA";
const std::string kPaneA = "\x83\x41";

// Builds a pane without owner or parent. The caller holds it in the unique_ptr, and no window is
// needed for positions, colours and events.
std::unique_ptr<TDiffEdit> NewEditor(const std::vector<std::string>& text)
{
    auto editor = std::make_unique<TDiffEdit>(nullptr);
    for (const std::string& line : text)
        editor->Lines()->Add(line);
    return editor;
}

} // namespace

// ---- What the lines tell the pane -----------------------------------------------------------------

TEST(DiffPane, NewLinesTakeThePaneColourAndAssignClearsTheUndoRing)
{
    auto editor = NewEditor({"a"});
    editor->SetColor(clYellow);
    editor->Lines()->Add("b");
    EXPECT_EQ(editor->Lines()->GetLineObj(0)->Color, clYellow); // followed the colour change
    EXPECT_EQ(editor->Lines()->GetLineObj(1)->Color, clYellow);

    auto source = NewEditor({"one", "two"});
    // Puts an entry into the ring by hand, so that the count of 0 after Assign shows a clearing
    // and not a ring that was empty anyway.
    editor->Undo()->Add({});
    editor->Lines()->Assign(source->Lines());
    EXPECT_EQ(editor->Undo()->Count(), 0);
    // Text() ends the last line with CR LF too, unlike SelText, which has breaks just between
    // lines.
    EXPECT_EQ(editor->Lines()->Text(), "one\r\ntwo\r\n");
}

TEST(DiffPane, ClearResetsTheEditor)
{
    auto editor = NewEditor({std::string(200, 'x'), "b", "c"});
    EXPECT_EQ(editor->LongestLine(), 200);
    editor->SetCaret(POINT{1, 2}, true);
    editor->Lines()->Clear();
    EXPECT_EQ(editor->Lines()->Count(), 0);
    // The longest line falls back to its floor and not to 0.
    EXPECT_EQ(editor->LongestLine(), TDiffEdit::MinLongestLine);
    EXPECT_EQ(editor->CaretPt().x, 0);
    EXPECT_EQ(editor->CaretPt().y, 0);
    EXPECT_EQ(editor->CaretOffset(), 0);
    EXPECT_EQ(editor->TopLine(), 0);
}

// ---- Positions without a window ---------------------------------------------------------------

TEST(DiffPositions, OffsetAndPositionConvertBothWays)
{
    auto editor = NewEditor({"abc", "", "de"}); // offsets 0, 5, 7
    struct Case
    {
        int offset;
        int x, y;
    } cases[] = {
        {0, 0, 0}, {2, 2, 0}, {3, 3, 0}, {4, 3, 0}, // inside the line break: end of the line
        {5, 0, 1}, {6, 0, 1}, {7, 0, 2}, {9, 2, 2}, {50, 2, 2}, {-3, 0, 0},
    };
    for (const Case& c : cases) {
        POINT p = editor->PosFromOffset(c.offset);
        EXPECT_EQ(p.x, c.x) << "offset " << c.offset;
        EXPECT_EQ(p.y, c.y) << "offset " << c.offset;
    }
    EXPECT_EQ(editor->OffsetFromPos(POINT{1, 2}), 8);
    EXPECT_EQ(editor->OffsetFromPos(POINT{0, 1}), 5);

    // A pane without lines must answer any of these with 0, whatever position is asked for, since
    // there is no line object to read.
    auto empty = NewEditor({});
    EXPECT_EQ(empty->PosFromOffset(10).x, 0);
    EXPECT_EQ(empty->OffsetFromPos(POINT{3, 3}), 0);
    EXPECT_EQ(empty->PointToPos(100, 100).x, 0);
}

// Turns pixels into byte columns. A TAB is one byte but several cells wide, so from there on the
// display column and the byte column differ.
TEST(DiffPositions, PointToPosCountsTabsAndStopsAtLineEnds)
{
    auto editor = NewEditor({"a\tb", "hello", "xy"});
    int cw = editor->CharWidth(), lh = editor->LineHeight();
    int left = editor->GutterWidth() + TDiffEdit::LeftMargin;
    // One pixel inside the cell at the given display column and row, so the result does not hang
    // on a cell's edge.
    auto at = [&](int column, int row) { return editor->PointToPos(left + column * cw + 1, TDiffEdit::TopMargin + row * lh + 1); };
    // In "a\tb" the TAB covers display columns 1 to 4. Column 1, its first cell, still gives the
    // place before it, x = 1, while column 3 gives x = 2. Below the text x comes back as 65535, a
    // column beyond the line that SetCaret then cuts to the line's length.
    struct Case
    {
        int column, row;
        int x, y;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, 1, 0},
        {3, 0, 2, 0},     // inside the TAB's blanks: after the TAB
        {5, 0, 2, 0},     // "a", four blanks, "b": display column 5 is before "b"
        {6, 0, 3, 0},
        {3, 1, 3, 1},
        {40, 1, 5, 1},    // right of the end: the line's end
        {1, 3, 65535, 2}, // below the last line
        {1, 9, 65535, 2},
    };
    for (const Case& c : cases) {
        POINT p = at(c.column, c.row);
        EXPECT_EQ(p.x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(p.y, c.y) << c.column << "," << c.row;
    }
    // Clicking in the gutter gives column 0, never a negative one.
    EXPECT_EQ(editor->PointToPos(0, TDiffEdit::TopMargin + 1).x, 0);
    // A click below the last line puts the caret at the end of the last line.
    editor->SetCaret(at(1, 5), true);
    // The point was {65535, 2}, and "xy" has two bytes.
    EXPECT_EQ(editor->CaretPt().x, 2);
    EXPECT_EQ(editor->CaretPt().y, 2);
}

TEST(DiffPositions, CaretNeverStopsInsideADoubleByteCharacter)
{
    // Bytes of line 0: 88 EA 88 EA 61 83 41
    auto editor = NewEditor({kPaneIchi + kPaneIchi + "a" + kPaneA});
    // A caret asked for inside a character moves on to its end: 1 becomes 2 and 6 becomes 7.
    // Column 3 becomes 4 because the second character fills bytes 2 and 3.
    struct Case
    {
        int x, expected;
    } cases[] = {
        {0, 0}, {1, 2}, {2, 2}, // after the first 一 the previous byte $EA is a lead-byte value
        {3, 4}, {4, 4}, {5, 5}, {6, 7}, {7, 7},
    };
    for (const Case& c : cases) {
        editor->SetCaret(POINT{c.x, 0}, true);
        EXPECT_EQ(editor->CaretPt().x, c.expected) << "x " << c.x;
    }
    // Index 3 is the trail byte of the second character. Index 2 is where that character begins,
    // so the answer there is false, even though the byte before it has a lead-byte value.
    EXPECT_TRUE(IsInsideDoubleByte(kPaneIchi + kPaneIchi, 3));
    EXPECT_FALSE(IsInsideDoubleByte(kPaneIchi + kPaneIchi, 2));
}

// Pins down when the two events fire, as well as the numbers. The selection event is for a
// selection that changes, the caret event for a caret that gets a new position; a change to one
// need not report the other.
TEST(DiffPositions, SelectionIsMeasuredInCharacterOffsets)
{
    auto editor = NewEditor({"abc", "def"});
    int selectionEvents = 0, caretEvents = 0;
    editor->SetOnSelectionChange([&](TObject*) { ++selectionEvents; });
    editor->SetOnCaretPtChange([&](TObject*) { ++caretEvents; });
    editor->SetSelStart(1);
    editor->SetSelLength(6); // "bc", CR LF, "de"
    EXPECT_EQ(editor->SelStart(), 1);
    EXPECT_EQ(editor->SelLength(), 6);
    EXPECT_EQ(editor->CaretPt().x, 2);
    EXPECT_EQ(editor->CaretPt().y, 1);
    // SetSelStart moved the caret with nothing selected, which is one caret event. SetSelLength
    // moved it again and made the selection, which is the second caret event and the first
    // selection event.
    EXPECT_EQ(selectionEvents, 1);
    EXPECT_EQ(caretEvents, 2);
    editor->SetCaret(POINT{2, 1}, true); // same caret: no caret event; selection collapses
    EXPECT_EQ(caretEvents, 2);
    EXPECT_EQ(selectionEvents, 2);
    EXPECT_EQ(editor->SelLength(), 0);
    editor->SetCaret(POINT{2, 0}, true); // empty before and after: no selection event
    EXPECT_EQ(selectionEvents, 2);
}

// A line whose colour equals the pane's old colour follows the change. A line with a colour of its
// own, such as a difference mark, keeps it.
TEST(DiffPositions, ColourChangeRecoloursOnlyLinesOfTheOldColour)
{
    auto editor = NewEditor({"a", "b", "c"});
    editor->Lines()->GetLineObj(1)->Color = 0xBB77FF;
    editor->SetColor(clWhite);
    EXPECT_EQ(editor->Color(), clWhite);
    EXPECT_EQ(editor->Lines()->GetLineObj(0)->Color, clWhite);
    EXPECT_EQ(editor->Lines()->GetLineObj(1)->Color, 0xBB77FF);
    EXPECT_EQ(editor->Lines()->GetLineObj(2)->Color, clWhite);
}

// The automatic gutter has one cell for each digit of the line count and one more: 9 lines give 2
// cells, 10 lines give 3.
TEST(DiffPositions, AutomaticGutterFitsTheLineNumbers)
{
    auto editor = NewEditor({});
    int cw = editor->CharWidth();
    struct Case
    {
        int lines, digits;
    } cases[] = {{1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {1000, 4}};
    // Runs on from case to case, so a case adds just the lines still missing; the cases must
    // therefore be in ascending order.
    int count = 0;
    for (const Case& c : cases) {
        editor->Lines()->BeginUpdate();
        while (count < c.lines) {
            editor->Lines()->Add("x");
            ++count;
        }
        // The width is read after the update ends, when the pane has taken in the added lines.
        editor->Lines()->EndUpdate();
        EXPECT_EQ(editor->GutterWidth(), (c.digits + 1) * cw) << c.lines;
    }
    // Switched off before a width is set by hand. A negative width is limited to 0.
    editor->SetAutoLineNum(false);
    editor->SetGutterWidth(-5);
    EXPECT_EQ(editor->GutterWidth(), 0);
    // Zero still takes one digit.
    EXPECT_EQ(DecimalDigits(0), 1);
    EXPECT_EQ(DecimalDigits(100000), 6);
}

// ---- With a window ------------------------------------------------------------------------------

namespace {

// Gives a test a form on which it places its panes itself. The fixed client size keeps the rows
// that the painting test samples inside the window.
struct DiffEditWindow : testing::Test
{
    void SetUp() override
    {
        form = harness::HostForm();
        form->SetClientWidth(360);
        form->SetClientHeight(240);
    }
    // Deletes the panes from the last to the first. The loop ends because a deleted control takes
    // itself off the form and so lowers ControlCount.
    void TearDown() override
    {
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        harness::Pump();
    }
    // The pane gets a parent but no owner, and TearDown deletes it, so a test must not hold it in
    // a smart pointer. Width 0 leaves the width alone, which suits alClient.
    TDiffEdit* AddEditor(TAlign align = alClient, int width = 0)
    {
        auto* editor = new TDiffEdit(nullptr);
        editor->Font()->SetName("ＭＳ ゴシック");
        editor->Font()->SetSize(12);
        if (width)
            editor->SetWidth(width);
        editor->SetAlign(align);
        editor->SetParent(form);
        return editor;
    }
    TForm* form = nullptr;
};

// Sends a scroll message as the standard scroll bar does, with the code in the low word and the
// position in the high word. The position has 16 bits, which is why a long text needs a scaled
// scroll range.
void VScroll(TDiffEdit* editor, int code, int position = 0)
{
    SendMessageA(editor->Handle(), WM_VSCROLL, MAKEWPARAM(code, position), 0);
}

} // namespace

// Scroll bar positions are line numbers shifted right until the range fits: 100000 halved is
// 50000, still too much, and halved again 25000. That makes the shift 2, with one thumb step worth
// four lines.
TEST_F(DiffEditWindow, VerticalRangeIsHalvedBelow32767)
{
    TDiffEdit* editor = AddEditor();
    // Collects the 100000 additions into one update.
    editor->Lines()->BeginUpdate();
    for (int i = 0; i < 100000; ++i)
        editor->Lines()->Add("line " + std::to_string(i));
    editor->Lines()->EndUpdate();
    EXPECT_EQ(editor->ScrollShift(), 2);
    SCROLLINFO info{sizeof(info), SIF_ALL};
    GetScrollInfo(editor->Handle(), SB_VERT, &info);
    EXPECT_EQ(info.nMax, 25000);

    // Counts whole lines, leaving out the strip above the first row.
    int visible = (editor->ClientHeight() - TDiffEdit::TopMargin) / editor->LineHeight();
    struct Case
    {
        int code, position, top;
    } cases[] = {
        {SB_THUMBTRACK, 1000, 4000},
        {SB_THUMBPOSITION, 2000, 4000}, // releasing the thumb changes nothing
        {SB_LINEDOWN, 0, 4001},
        {SB_LINEUP, 0, 4000},
        {SB_PAGEDOWN, 0, 4000 + visible},
        {SB_PAGEUP, 0, 4000},
        {SB_ENDSCROLL, 0, 4000},
        {SB_THUMBTRACK, 25000, 100000 - visible + 1}, // limited to Count - visible + 1
        {SB_THUMBTRACK, 0, 0},
        {SB_LINEUP, 0, 0},
    };
    for (const Case& c : cases) {
        VScroll(editor, c.code, c.position);
        EXPECT_EQ(editor->TopLine(), c.top) << "code " << c.code << " position " << c.position;
    }
}

TEST_F(DiffEditWindow, CoupledPanesKeepExactlyTheSameTopLine)
{
    TDiffEdit* left = AddEditor(alLeft, 180);
    TDiffEdit* right = AddEditor(alClient);
    for (TDiffEdit* editor : {left, right}) {
        editor->Lines()->BeginUpdate();
        for (int i = 0; i < 100000; ++i)
            editor->Lines()->Add(std::to_string(i));
        editor->Lines()->EndUpdate();
    }
    // Scrolling the partner fires the partner's own scroll event, which would scroll back to the
    // first pane. The flag ends that exchange after one step.
    bool coupling = false;
    auto couple = [&](TDiffEdit* from, TDiffEdit* to) {
        // The two pointers are copied, because the parameters of couple are gone when the event
        // comes. The flag is shared by reference, since both handlers must see it.
        return [&, from, to](TObject*) {
            if (coupling)
                return;
            coupling = true;
            // Hands over the line number and not the scroll bar position; a position would round
            // to a multiple of four and let the panes drift apart.
            to->ScrollToLine(from->TopLine());
            to->ScrollToColumn(from->LeftCol());
            coupling = false;
        };
    };
    left->SetOnScroll(couple(left, right));
    right->SetOnScroll(couple(right, left));

    for (int position : {1, 777, 12345, 24999}) {
        VScroll(left, SB_THUMBTRACK, position);
        VScroll(left, SB_LINEDOWN); // now off the multiples of four
        EXPECT_EQ(right->TopLine(), left->TopLine()) << position;
    }
    // The thumb reaches 54320 through position 13580, and ScrollToLine then has to reach 54321,
    // the line between two thumb steps.
    for (int line : {3, 54321, 99980}) {
        VScroll(right, SB_THUMBTRACK, line / 4);
        right->ScrollToLine(line);
        EXPECT_EQ(right->TopLine(), line);
        EXPECT_EQ(left->TopLine(), line);
    }
    // At the bottom both stop at the same limit.
    right->ScrollToLine(100000);
    EXPECT_EQ(left->TopLine(), right->TopLine());
    // The limit is the line count less the visible lines plus 1, so one free row may show below
    // the last line.
    EXPECT_EQ(right->TopLine(), 100000 - (right->ClientHeight() - TDiffEdit::TopMargin) / right->LineHeight() + 1);
    SendMessageA(left->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(left->LeftCol(), 1);
    EXPECT_EQ(right->LeftCol(), 1);
}

// Paints one pane holding each kind of row and samples single pixels, first without and then with
// the focus. The sample points lie where no glyph is expected, so they show backgrounds.
TEST_F(DiffEditWindow, PaintsRowBackgroundsGutterSelectionAndFillers)
{
    TDiffEdit* editor = AddEditor();
    const TColor add = 0xF0CCA8, mod = 0x6FFB8A, del = 0xBB77FF;
    // Number is what the gutter shows; 0 marks a filler row, which the handler below leaves
    // without a number.
    struct Row
    {
        std::string text;
        TColor color;
        int number;
    } rows[] = {
        {"equal line", clWindow, 1}, {"changed " + kPaneIchi + "\tend", mod, 2}, {"", add, 0},
        {"deleted", del, 3},        {"        ", clWindow, 4},               {"last", clWindow, 5},
    };
    // The automatic width is switched off first, so the gutter keeps the three cells set here.
    editor->SetAutoLineNum(false);
    editor->SetGutterWidth(3 * editor->CharWidth());
    std::vector<std::pair<int, int>> gutterCalls;
    editor->SetOnPaintLeftMargin([&](TObject*, TCanvas* canvas, const RECT& r, int index, int number) {
        // The recorded pairs show that index counts rows from 1: the first call is {1, 1} and the
        // third, for the filler row, {3, 0}.
        gutterCalls.push_back({index, number});
        if (number) {
            std::string s = std::to_string(number);
            canvas->TextOut(r.right - 1 - canvas->TextWidth(s), r.top, s);
        }
    });
    editor->Lines()->BeginUpdate();
    for (const Row& row : rows) {
        editor->Lines()->Add(row.text);
        TDiffLineObj* obj = editor->Lines()->GetLineObj(editor->Lines()->Count() - 1);
        obj->Color = row.color;
        obj->Number = row.number;
    }
    editor->Lines()->EndUpdate();
    // Clears the marks that adding the rows may have left, so that row 5 alone is painted as
    // modified after the next line.
    editor->Lines()->SetAllModified(false);
    editor->Lines()->SetStrings(5, "last, edited"); // Modified again

    int lh = editor->LineHeight(), cw = editor->CharWidth(), gw = editor->GutterWidth();
    // Near the right edge, beyond the text of the rows, where a row's background must still reach.
    int right = editor->ClientWidth() - 3;
    auto rowY = [&](int row) { return TDiffEdit::TopMargin + row * lh + lh / 2; };
    auto textX = [&](int column) { return gw + TDiffEdit::LeftMargin + column * cw + cw / 2; };

    // Unfocused, with a selection from the blanks of row 4 through its line break.
    int row4 = editor->Lines()->GetLineObj(4)->Offset;
    editor->SetSelStart(row4 + 2);
    // Row 4 is eight blanks. From column 2 there are 6 of them, then 2 for the line break and 2
    // for "la" in row 5, which makes 10.
    editor->SetSelLength(10);
    // Taken before SetFocus, because gutter and selection have other colours once the pane has the
    // focus.
    auto shot = harness::CaptureClient(editor->Handle());
    EXPECT_FALSE(harness::SavePng(*shot, "DiffEditor.png").empty());

    EXPECT_EQ(shot->Pixel(right, rowY(0)), harness::Rgb(clWindow));
    EXPECT_EQ(shot->Pixel(right, rowY(1)), mod);
    EXPECT_EQ(shot->Pixel(right, rowY(2)), add); // filler row without text
    EXPECT_EQ(shot->Pixel(textX(0), rowY(2)), add);
    EXPECT_EQ(shot->Pixel(right, rowY(3)), del);
    EXPECT_EQ(shot->Pixel(right, rowY(5)), 0xE0E0E0); // modified line
    EXPECT_EQ(shot->Pixel(right, rowY(7)), harness::Rgb(clWindow)); // below the text
    EXPECT_EQ(shot->Pixel(right, 1), harness::Rgb(clWindow));        // strip above row 0
    // Gutter: unfocused colour and its two edge lines.
    EXPECT_EQ(shot->Pixel(1, rowY(2)), 0xD0D0D0);
    EXPECT_EQ(shot->Pixel(gw - 1, rowY(2)), 0x808080);
    EXPECT_EQ(shot->Pixel(gw - 2, rowY(2)), 0xC0C0C0);
    // Selection without focus: from column 2 of the blanks through the line end.
    EXPECT_EQ(shot->Pixel(textX(1), rowY(4)), harness::Rgb(clWindow));
    EXPECT_EQ(shot->Pixel(textX(3), rowY(4)), 0xC0C0C0);
    // The selected line break is painted as selection up to the right edge.
    EXPECT_EQ(shot->Pixel(right, rowY(4)), 0xC0C0C0);
    // The selection ends after 2 bytes of row 5 ("la"): the rest is the row's own colour.
    EXPECT_EQ(shot->Pixel(TDiffEdit::LeftMargin + gw + 1, TDiffEdit::TopMargin + 5 * lh), 0xC0C0C0);
    EXPECT_EQ(shot->Pixel(right, rowY(5)), 0xE0E0E0);
    EXPECT_EQ(gutterCalls.front(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(gutterCalls[2], (std::pair<int, int>{3, 0}));

    editor->SetFocus();
    harness::Pump();
    shot = harness::CaptureClient(editor->Handle());
    EXPECT_EQ(shot->Pixel(1, rowY(2)), 0xAAEEEE);
    // With the focus the same selection changes from grey to the system's highlight colour, and
    // the gutter changes too.
    EXPECT_EQ(shot->Pixel(right, rowY(4)), harness::Rgb(clHighlight));
    EXPECT_FALSE(harness::SavePng(*shot, "DiffEditorFocused.png").empty());
}

TEST_F(DiffEditWindow, EmptyPanePaintsOnlyBackgroundAndGutter)
{
    TDiffEdit* editor = AddEditor();
    harness::Pump();
    auto shot = harness::CaptureClient(editor->Handle());
    int gw = editor->GutterWidth();
    // Even with no lines the gutter must have a width; otherwise the pixel tested next would lie
    // in the text area.
    ASSERT_GT(gw, 0);
    EXPECT_EQ(shot->Pixel(1, 30), 0xD0D0D0);
    for (int y : {1, 10, 30, 100})
        EXPECT_EQ(shot->Pixel(gw + 20, y), harness::Rgb(clWindow)) << y;
    EXPECT_EQ(editor->CaretPt().x, 0);
    EXPECT_EQ(editor->CaretPt().y, 0);
}

// A click on the trail byte puts the caret after the character, one on the lead byte before it.
// The line's cells are "a" at 0, the two characters at 1 and 3, and "b" at 5.
TEST_F(DiffEditWindow, ClickOnADoubleByteCharacterPutsTheCaretAfterIt)
{
    TDiffEdit* editor = AddEditor();
    editor->Lines()->Add("a" + kPaneIchi + kPaneIchi + "b");
    harness::Pump();
    int cw = editor->CharWidth();
    int left = editor->GutterWidth() + TDiffEdit::LeftMargin;
    int y = TDiffEdit::TopMargin + 2;
    harness::Click(editor->Handle(), left + 2 * cw + 1, y); // on the trail byte of the first 一
    EXPECT_TRUE(editor->Focused());
    EXPECT_EQ(editor->CaretPt().x, 3);
    // Reads the position of the system caret, so the caret on the screen is checked as well as the
    // stored column.
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, left + 3 * cw);
    harness::Click(editor->Handle(), left + 4 * cw + 1, y); // on the trail byte of the second
    EXPECT_EQ(editor->CaretPt().x, 5);
    harness::Click(editor->Handle(), left + 3 * cw + 1, y); // on the second lead byte
    EXPECT_EQ(editor->CaretPt().x, 3);
}

TEST_F(DiffEditWindow, DoubleClickSelectsAnAsciiWord)
{
    TDiffEdit* editor = AddEditor();
    editor->Lines()->Add("x = abc12_def");
    editor->Lines()->Add("ab" + kPaneIchi + "cd" + kPaneA + "B");
    harness::Pump();
    int cw = editor->CharWidth(), lh = editor->LineHeight();
    int left = editor->GutterWidth() + TDiffEdit::LeftMargin;
    auto dbl = [&](int column, int row) {
        harness::Click(editor->Handle(), left + column * cw + 1, TDiffEdit::TopMargin + row * lh + 2, true);
    };
    struct Case
    {
        int column, row;
        int selStart, selLength;
    } cases[] = {
        {5, 0, 4, 5},    // "abc12"; "_" ends the run
        {0, 0, 0, 1},    // "x"
        {0, 1, 15, 2},   // "ab"; 一 ends the run
        {5, 1, 19, 2},   // "cd"; ア ends the run
        {8, 1, 23, 1},   // "B" alone: the "A" before it is ア's trail byte
        {40, 1, 23, 1},  // right of the end: the last byte's word
    };
    for (const Case& c : cases) {
        dbl(c.column, c.row);
        EXPECT_EQ(editor->SelStart(), c.selStart) << c.column << "," << c.row;
        EXPECT_EQ(editor->SelLength(), c.selLength) << c.column << "," << c.row;
    }
    // On the trail byte "A" of ア nothing is selected.
    dbl(7, 1);
    EXPECT_EQ(editor->SelLength(), 0);
}

TEST_F(DiffEditWindow, DraggingSelectsAndCaretFollowsIntoView)
{
    TDiffEdit* editor = AddEditor();
    for (int i = 0; i < 50; ++i)
        editor->Lines()->Add("row " + std::to_string(i));
    harness::Pump();
    int cw = editor->CharWidth(), lh = editor->LineHeight();
    int left = editor->GutterWidth() + TDiffEdit::LeftMargin;
    int scrolls = 0;
    // Counts from here on, so the 1 expected below says that the drag within the visible rows
    // scrolled nothing and that GotoPos scrolled once.
    editor->SetOnScroll([&](TObject*) { ++scrolls; });
    harness::Drag(editor->Handle(), left + 1, TDiffEdit::TopMargin + 1, left + 2 * cw + 1, TDiffEdit::TopMargin + lh + 1);
    EXPECT_EQ(editor->SelStart(), 0);
    EXPECT_EQ(editor->SelLength(), 5 + 2 + 2); // "row 0", CR LF, "ro"
    editor->GotoPos(POINT{2, 45});
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(editor->TopLine(), 45 - editor->VisibleLines());
    EXPECT_EQ(editor->SelLength(), 0);
    editor->GotoPos(POINT{0, 3});
    EXPECT_EQ(editor->TopLine(), 3);
    // Tells a dialog which keys the pane wants for itself. TAB is asked for after SetWantTabs;
    // before that it is left for moving the focus.
    EXPECT_EQ(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    editor->SetWantTabs(true);
    EXPECT_EQ(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB);
}

namespace {

// A drop of one file as the shell hands it over: moveable memory holding DROPFILES.
HDROP NewDrop(const std::string& name)
{
    // The 2 extra bytes are the zero that ends the name and the zero that ends the list;
    // GMEM_ZEROINIT supplies both. The size of name is in bytes, which fits the ANSI form chosen
    // below.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + name.size() + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // The place of the names, counted from the start of the block.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name.data(), name.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace

// The memory of a drop must be freed on each way out: handled, not handled, and when the handler
// throws.
TEST_F(DiffEditWindow, DroppedFileReachesTheHandlerAndTheDropIsFreed)
{
    TDiffEdit* editor = AddEditor();
    const std::string file = "C:\\dropped\\" + kPaneIchi + ".txt";
    struct Case
    {
        const char* name;
        bool handled;
        bool fails;
    } cases[] = {
        {"handled", true, false},
        {"left to others", false, false},
        {"the handler fails", false, true},
    };
    for (const Case& c : cases) {
        std::string received;
        editor->SetOnDropFiles([&](TObject*, const std::string& name, bool& handled) {
            // Stored before the throw, so the name can be checked in the failing case as well.
            received = name;
            if (c.fails)
                throw Exception("refused");
            handled = c.handled;
        });
        // Made anew for each case, because the pane frees it.
        HDROP drop = NewDrop(file);
        TMessage message{WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0, 0};
        if (c.fails) {
            EXPECT_THROW(editor->WndProc(message), Exception) << c.name;
        } else {
            // WndProc is called directly, so an exception comes straight to the test without
            // passing through the system's message dispatch.
            editor->WndProc(message);
            EXPECT_EQ(message.Result, c.handled ? 1 : 0) << c.name;
        }
        EXPECT_EQ(received, file) << c.name;
        // GlobalFlags reports GMEM_INVALID_HANDLE for a handle that is no longer valid, which
        // shows that the block is gone.
        EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE)) << c.name << ": the drop was not freed";
    }
    // The handler holds references to locals of the loop, so it must not stay on the pane after
    // them.
    editor->SetOnDropFiles(nullptr);
}

