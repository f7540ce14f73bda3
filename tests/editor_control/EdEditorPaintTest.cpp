// The editor control's pictures: rows in fountain colours, the selection, marks, bars and the
// ruler, probed on real windows; partial repaints compared with full ones.
#include "editor/control/EdEditor.h"

#include "editor/EditorFountain.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A TColor holds blue, green and red from the high byte down, so 0x80FFFF is a light yellow. The
// backgrounds differ from each other and from white, so one probe tells which kind of token was
// painted.
const TColor kWhite = static_cast<TColor>(0xFFFFFF);
const TColor kIntBk = static_cast<TColor>(0x80FFFF);
const TColor kStrBk = static_cast<TColor>(0xFFC0C0);
const TColor kCommentBk = static_cast<TColor>(0xC0FFC0);
const TColor kReserveBk = static_cast<TColor>(0xC0C0FF);

// An editor on the host form with a window, unfocused (no blinking caret in the pictures).
struct TPaintedEditor
{
    // Takes ownership of the editor passed in; the destructor deletes it. Tests with a subclass
    // pass their own object and keep a typed pointer beside it, which must not be deleted again.
    explicit TPaintedEditor(TTextEditor* AEditor = CreateTextEditor<TTextEditor>(nullptr)) : Editor(AEditor)
    {
        Editor->SetParent(harness::HostForm());
        Editor->SetBounds(0, 0, 400, 300);
        // Creates the window without giving it the focus, unlike a test that needs real keyboard
        // input.
        Editor->HandleNeeded();
        harness::Pump();
    }
    ~TPaintedEditor() { delete Editor; }
    // A copy would hold the same pointer, and both destructors would delete the editor.
    TPaintedEditor(const TPaintedEditor&) = delete;
    TPaintedEditor& operator=(const TPaintedEditor&) = delete;
    TTextEditor* operator->() const { return Editor; }

    // Cell of a display column on a row of the view, in client pixels.
    RECT Cell(int Row, int Col) const
    {
        // Row and Col are places in the text, and the scroll position is taken off: with TopCol at
        // 3, column 5 is drawn two column widths from TextLeft. The height is that of the
        // characters, so spacing between rows is left out.
        const int x = Editor->Operations().TextLeft() + (Col - Editor->TopCol()) * Editor->ColWidth();
        const int y = Editor->Operations().TextTop() + (Row - Editor->TopRow()) * Editor->RowHeight();
        return {x, y, x + Editor->ColWidth(), y + Editor->CharHeight()};
    }
    std::unique_ptr<TBitmap> Picture(const std::string& Name) const
    {
        // Captures the client area by way of a full redraw. Tests about what the editor repaints
        // on its own use CaptureClientAsItStands instead, since this call would hide missing
        // repaints.
        auto picture = harness::CaptureClient(Editor->Handle());
        harness::SavePng(*picture, Name + ".png");
        return picture;
    }
    TTextEditor* Editor;
};

// Pixels of a colour in a rectangle.
int Count(TBitmap& Picture, const RECT& R, TColor Color)
{
    // Both sides are compared as plain RGB: the mask removes the top byte of the pixel and Rgb
    // turns the TColor into the same form.
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            n += (Picture.Canvas()->Pixel(x, y) & 0xFFFFFF) == harness::Rgb(Color);
    return n;
}

int Area(const RECT& R)
{
    return (R.right - R.left) * (R.bottom - R.top);
}

// The cell mostly in the colour: a glyph's ink never covers half of it.
bool Shows(TBitmap& Picture, const RECT& R, TColor Color)
{
    // A strict majority in whole numbers: a cell of 8 by 16 has 128 pixels and needs at least 65
    // in the colour. This lets a test probe the background of a cell that also holds a letter.
    return Count(Picture, R, Color) * 2 > Area(R);
}

void UseSqlView(TTextEditor* E)
{
    // Sets up a small SQL-like language: "--" begins a comment, the single quote encloses strings
    // and SELECT is a reserved word. Numbers need no setup beyond their colour.
    TEditorFountain* f = E->View()->Fountain();
    f->SetCommenter("--");
    f->SetQuotation("'");
    f->ReserveWordList()->Add("SELECT");
    E->View()->Colors()->Int()->SetBkColor(kIntBk);
    E->View()->Colors()->Str()->SetBkColor(kStrBk);
    E->View()->Colors()->Comment()->SetBkColor(kCommentBk);
    // The colour of reserved words sits on the fountain, while those of numbers, strings and
    // comments sit on the view's Colors.
    E->View()->Fountain()->Reserve()->SetBkColor(kReserveBk);
}

TEST(TextEditorPaint, TokensInTheirColours)
{
    TPaintedEditor editor;
    UseSqlView(editor.Editor);
    editor->Lines()->SetText("SELECT 12 'ab' -- c\r\nx");
    auto picture = editor.Picture("editor-tokens");
    // The probes take the first and last column of each token and the blanks between them. SELECT
    // fills columns 0 to 5, 12 is at 7 and 8, the string with its quotes spans 10 to 13 and the
    // comment 15 to 18; column 19 is past the text.
    const struct
    {
        int Col;
        TColor Color;
    } cells[] = {{0, kReserveBk}, {5, kReserveBk}, {6, kWhite}, {7, kIntBk}, {8, kIntBk}, {9, kWhite},
                 {10, kStrBk},    {13, kStrBk},    {14, kWhite}, {15, kCommentBk}, {18, kCommentBk}, {19, kWhite}};
    for (const auto& c : cells)
        EXPECT_TRUE(Shows(*picture, editor.Cell(0, c.Col), c.Color)) << c.Col;
    // The comment must end with its line: "x" on the next row is back on white.
    EXPECT_TRUE(Shows(*picture, editor.Cell(1, 0), kWhite));
}

TEST(TextEditorPaint, ACommentCutByTheWrapKeepsItsColour)
{
    TPaintedEditor editor;
    UseSqlView(editor.Editor);
    // The 42 bytes of the first line are cut into rows of 20, 20 and 2, so "x" comes on row 3. The
    // comment starts at column 16 of row 0.
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    editor->Lines()->SetText("SELECT 1 FROM t -- a comment over the wrap\r\nx");
    ASSERT_EQ(editor->ScreenStrings().RowKind(0), rkWrapped);
    auto picture = editor.Picture("editor-wrapped-comment");
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 16), kCommentBk));
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 19), kCommentBk));
    // Rows 1 and 2 hold no "--" of their own, so their colour has to be carried over from the row
    // before. Row 3 begins a new line, where it must have ended.
    EXPECT_TRUE(Shows(*picture, editor.Cell(1, 1), kCommentBk));
    EXPECT_TRUE(Shows(*picture, editor.Cell(1, 19), kCommentBk));
    EXPECT_TRUE(Shows(*picture, editor.Cell(2, 0), kCommentBk));
    EXPECT_TRUE(Shows(*picture, editor.Cell(3, 1), kWhite));
}

TEST(TextEditorPaint, SelectionsAndHits)
{
    TPaintedEditor editor;
    editor->Lines()->SetText("abcdefgh\r\nabcdefgh\r\nabcdefgh\r\nabcdefgh");
    const TColor select = static_cast<TColor>(0x800000);
    const TColor hit = static_cast<TColor>(0x0080FF);
    editor->View()->Colors()->Select()->SetBkColor(select);
    editor->View()->Colors()->Hit()->SetBkColor(hit);
    // Checks the columns from From up to but not including To. Columns past the end of the text
    // are allowed and show how the rest of the row is painted.
    auto rowShows = [&](TBitmap& P, int Row, int From, int To, TColor C) {
        for (int col = From; col < To; ++col)
            if (!Shows(P, editor.Cell(Row, col), C))
                return false;
        return true;
    };
    // Stream over three rows: from column 2 on the first, the middle whole, to column 5 on the last.
    editor->SetCaret(0, 2);
    editor->StartSelection();
    editor->SetCaret(2, 5);
    editor->ExtendSelection();
    auto stream = editor.Picture("editor-stream-selection");
    EXPECT_TRUE(rowShows(*stream, 0, 0, 2, kWhite));
    // The text has eight columns, but the probe goes on to column 11: where the selection
    // continues on the next row, the colour runs past the row's end. On row 2, where it ends,
    // everything from column 5 on is white.
    EXPECT_TRUE(rowShows(*stream, 0, 2, 12, select));
    EXPECT_TRUE(rowShows(*stream, 1, 0, 12, select));
    EXPECT_TRUE(rowShows(*stream, 2, 0, 5, select));
    EXPECT_TRUE(rowShows(*stream, 2, 5, 12, kWhite));
    EXPECT_TRUE(rowShows(*stream, 3, 0, 8, kWhite));

    editor->ClearSelection();
    // The same two corners as before now give a rectangle: columns 2 to 4 on each of the three
    // rows, with nothing painted past column 4.
    editor->SetBoxMode(true);
    editor->SetCaret(0, 2);
    editor->StartSelection();
    editor->SetCaret(2, 5);
    editor->ExtendSelection();
    auto box = editor.Picture("editor-box-selection");
    for (int row = 0; row <= 2; ++row) {
        EXPECT_TRUE(rowShows(*box, row, 0, 2, kWhite)) << row;
        EXPECT_TRUE(rowShows(*box, row, 2, 5, select)) << row;
        EXPECT_TRUE(rowShows(*box, row, 5, 8, kWhite)) << row;
    }

    editor->ClearSelection();
    editor->SetBoxMode(false);
    editor->SetHitStyle(hsDraw);
    // Every row takes 8 characters and 2 for its break, so offset 13 is column 3 of row 1. With
    // hsDraw the two characters selected this way appear in the hit colour, not the selection
    // colour.
    editor->SetSelStart(10 + 3);
    editor->SetSelLength(2);
    auto drawn = editor.Picture("editor-hit");
    EXPECT_TRUE(rowShows(*drawn, 1, 3, 5, hit));
    EXPECT_TRUE(rowShows(*drawn, 1, 0, 3, kWhite));
    EXPECT_TRUE(rowShows(*drawn, 1, 5, 8, kWhite));
}

TEST(TextEditorPaint, EndMarksWhereTheirGeometryPutsThem)
{
    TPaintedEditor editor;
    const TColor ret = static_cast<TColor>(0xC00000), wrap = static_cast<TColor>(0x00A000),
                 eof = static_cast<TColor>(0x0000C0);
    editor->Marks()->RetMark()->SetColor(ret);
    editor->Marks()->WrapMark()->SetColor(wrap);
    editor->Marks()->EofMark()->SetColor(eof);
    // The marks are switched on here explicitly; each has a colour of its own, so that the pixels
    // below can only belong to one of them.
    for (TEditorMark* m : {editor->Marks()->RetMark(), editor->Marks()->WrapMark(), editor->Marks()->EofMark()})
        m->SetVisible(true);
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    // The second line has 23 characters and is cut after 20. Row 1 therefore carries the wrap mark
    // and row 2, "xyz", is the last row, followed by the end-of-text mark.
    editor->Lines()->SetText("ab\r\n01234567890123456789xyz");
    ASSERT_EQ(editor->ScreenStrings().RowKind(1), rkWrapped);
    auto picture = editor.Picture("editor-end-marks");
    const int cw = editor->ColWidth(), ch = editor->CharHeight();
    // The arrow's shaft in the middle of the column after "ab", from 2d below the top.
    const RECT arrow = editor.Cell(0, 2);
    // The mark's measures follow the font. With a character height of 16, d is 2 and the shaft
    // runs from 4 to 12 pixels below the top; the maximum keeps d at 1 or more for tiny fonts.
    const int d = std::max(1, ch / 8);
    const int cx = arrow.left + cw / 2;
    for (int y = arrow.top + 2 * d; y <= arrow.top + ch - 2 * d; ++y)
        EXPECT_EQ(picture->Canvas()->Pixel(cx, y) & 0xFFFFFF, harness::Rgb(ret)) << y;
    // The pixel just above the shaft must still be background, which pins its upper end exactly.
    EXPECT_EQ(picture->Canvas()->Pixel(cx, arrow.top + 2 * d - 1) & 0xFFFFFF, harness::Rgb(kWhite));
    // The wrap mark's tip e pixels left of the column's right edge, at mid height.
    const RECT w = editor.Cell(1, 20);
    // For a column width of 8 this gives 4, so the tip is expected 5 pixels left of the cell's
    // right edge and the pixel beside it must be white.
    const int e = std::max(2, cw * 3 / 5);
    EXPECT_EQ(picture->Canvas()->Pixel(w.right - 1 - e, w.top + ch / 2) & 0xFFFFFF, harness::Rgb(wrap));
    EXPECT_EQ(picture->Canvas()->Pixel(w.right - 2 - e, w.top + ch / 2) & 0xFFFFFF, harness::Rgb(kWhite));
    // "[EOF]" ink after the last row's text.
    const RECT last = editor.Cell(2, 3);
    // The mark's five characters take the five columns after "xyz". The second probe starts one
    // column further on and makes sure nothing is drawn beyond them.
    EXPECT_GT(Count(*picture, {last.left, last.top, last.left + 5 * cw, last.bottom}, eof), 10);
    EXPECT_EQ(Count(*picture, {last.left + 6 * cw, last.top, last.left + 9 * cw, last.bottom}, eof), 0);
}

TEST(TextEditorPaint, AVeryLongRowShowsTheHiddenTextMark)
{
    TPaintedEditor editor;
    const TColor hide = static_cast<TColor>(0x00A0A0);
    editor->Marks()->HideMark()->SetColor(hide);
    editor->Marks()->HideMark()->SetVisible(true);
    editor->Lines()->SetText(std::string(40000, 'a'));
    // Scrolls so that the last drawable column comes into view; otherwise the mark would lie far
    // outside the picture.
    editor->SetTopCol(MaxDrawColumn - 10);
    editor->SetCaret(0, 40000);
    // The caret is asked to go to column 40000 but the editor reports MaxDrawColumn, so the column
    // is held at the drawing limit.
    EXPECT_EQ(editor->Col(), MaxDrawColumn);
    auto picture = editor.Picture("editor-hidden-text");
    const RECT cell = editor.Cell(0, MaxDrawColumn);
    EXPECT_EQ(picture->Canvas()->Pixel(cell.right - 1, cell.top + editor->CharHeight() / 2) & 0xFFFFFF, harness::Rgb(hide));
    // The text itself is still drawn in the column just before the mark.
    EXPECT_GT(Count(*picture, editor.Cell(0, MaxDrawColumn - 1), clBlack), 0);
}

// Records the painting operations a descendant can take over; row 1 on a background of its own.
class TExtendingEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    static constexpr TColor RowOneBack = static_cast<TColor>(0x40C0F0);
    // Mutable because RulerBitmapWidth is const and has to record its call too.
    mutable std::vector<std::string> Calls;
    // Looks for the whole entry. The calls of ScrollForLeftbar are stored with their distance, so
    // the bare name would not find them.
    bool Called(const std::string& Name) const { return std::find(Calls.begin(), Calls.end(), Name) != Calls.end(); }

    // Only row 1 differs; the other rows ask the base class, which shows that the colour is
    // fetched row by row.
    TColor RowBackColor(int Row) const override { return Row == 1 ? RowOneBack : TTextEditor::RowBackColor(Row); }
    // Like the overrides after it, this one notes the call and then lets the base class do the
    // work, so the picture is the same as that of a plain editor.
    void DrawSelRetMark(int X, int Y, TColor C) override { Record("DrawSelRetMark"); TTextEditor::DrawSelRetMark(X, Y, C); }
    void DrawSelWrapMark(int X, int Y, TColor C) override { Record("DrawSelWrapMark"); TTextEditor::DrawSelWrapMark(X, Y, C); }
    void DrawSelHideMark(int X, int Y, TColor C) override { Record("DrawSelHideMark"); TTextEditor::DrawSelHideMark(X, Y, C); }
    int RulerBitmapWidth() const override { Record("RulerBitmapWidth"); return TTextEditor::RulerBitmapWidth(); }
    void SizeRulerBitmaps() override { Record("SizeRulerBitmaps"); TTextEditor::SizeRulerBitmaps(); }
    void InitRulerDigits() override { Record("InitRulerDigits"); TTextEditor::InitRulerDigits(); }
    void ColorRulerDigits() override { Record("ColorRulerDigits"); TTextEditor::ColorRulerDigits(); }
    void InitRulerEdge() override { Record("InitRulerEdge"); TTextEditor::InitRulerEdge(); }
    void InitRulerGauge() override { Record("InitRulerGauge"); TTextEditor::InitRulerGauge(); }
    void ScrollForLeftbar(int DX) override
    {
        Record("ScrollForLeftbar " + std::to_string(DX));
        TTextEditor::ScrollForLeftbar(DX);
    }

private:
    void Record(const std::string& Name) const { Calls.push_back(Name); }
};

TEST(TextEditorPaint, ADescendantPaintsThroughItsOwnOperations)
{
    // The typed pointer gives access to Called and Calls. The wrapper on the next line owns the
    // object, so it is not deleted here.
    auto* extending = CreateTextEditor<TExtendingEditor>(nullptr);
    TPaintedEditor editor(extending);
    // The ruler's bitmaps, made when it shows.
    editor->Ruler()->SetVisible(true);
    for (const char* name : {"RulerBitmapWidth", "SizeRulerBitmaps", "InitRulerDigits", "ColorRulerDigits",
                             "InitRulerEdge", "InitRulerGauge"})
        EXPECT_TRUE(extending->Called(name)) << name;

    // Each row's background.
    editor->Lines()->SetText("ab\r\ncd\r\nef");
    auto rows = editor.Picture("editor-row-back-colour");
    // Column 5 is past the two characters of the row, so the colour must fill the row's empty part
    // as well.
    EXPECT_TRUE(Shows(*rows, editor.Cell(1, 5), TExtendingEditor::RowOneBack));
    EXPECT_TRUE(Shows(*rows, editor.Cell(0, 5), kWhite));
    EXPECT_TRUE(Shows(*rows, editor.Cell(2, 5), kWhite));

    // The end marks of selected rows: line end and wrap, then the hidden text of a long row.
    for (TEditorMark* m : {editor->Marks()->RetMark(), editor->Marks()->WrapMark(), editor->Marks()->HideMark()})
        m->SetVisible(true);
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    editor->Lines()->SetText("ab\r\n01234567890123456789xyz\r\n");
    // The selection covers the line ends and the wrapped row, which sends the painting through the
    // DrawSel operations. No row is long enough to hide text, hence the hidden-text call must be
    // missing so far.
    editor->SelectAll();
    editor.Picture("editor-selected-end-marks");
    EXPECT_TRUE(extending->Called("DrawSelRetMark"));
    EXPECT_TRUE(extending->Called("DrawSelWrapMark"));
    EXPECT_FALSE(extending->Called("DrawSelHideMark"));
    editor->ClearSelection();
    // Wrapping has to be off, or the 40000 characters would be split into short rows and none
    // would reach the drawing limit.
    editor->SetWordWrap(false);
    editor->Lines()->SetText(std::string(40000, 'a') + "\r\n");
    editor->SetTopCol(MaxDrawColumn - 10);
    editor->SelectAll();
    editor.Picture("editor-selected-hidden-text");
    EXPECT_TRUE(extending->Called("DrawSelHideMark"));
    editor->ClearSelection();

    // The text area follows a left bar that grows by a digit.
    editor->SetTopCol(0);
    // One digit is asked for and nine rows need no more, so the bar starts at its narrowest. The
    // tenth row then makes it grow to two.
    editor->Leftbar()->SetColumn(1);
    editor->Leftbar()->SetShowNumber(true);
    editor->Leftbar()->SetVisible(true);
    editor->Lines()->SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    harness::Pump();
    ASSERT_EQ(editor->LeftbarColumn(), 1);
    // Clears what the setup recorded, so that the list below can be compared as a whole: one
    // scroll by one column width to the right, and no other recorded operation.
    extending->Calls.clear();
    editor->Lines()->Add("10");
    EXPECT_EQ(editor->LeftbarColumn(), 2);
    EXPECT_EQ(extending->Calls, std::vector<std::string>{"ScrollForLeftbar " + std::to_string(editor->ColWidth())});

    // The left bar over two rows, and nothing else, to be painted again.
    harness::Pump();
    // Empties the window's update region first, so that the rectangle read below comes from
    // RepaintLeftbar alone.
    ValidateRect(editor->Handle(), nullptr);
    // Both row numbers are included: rows 2 and 3 give a strip two row heights tall that starts
    // two rows below the top of the text.
    editor->RepaintLeftbar(2, 3);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(editor->Handle(), &update, FALSE));
    // The bar ends where the text's left margin begins, so its left edge is found by going back
    // over the margin and the bar's own width.
    const int left = editor->Operations().TextLeft() - editor->Margin()->Left() - editor->LeftbarWidth();
    const int top = editor->Operations().TextTop() + 2 * editor->RowHeight();
    EXPECT_EQ(update.left, left);
    EXPECT_EQ(update.right, left + editor->LeftbarWidth());
    EXPECT_EQ(update.top, top);
    EXPECT_EQ(update.bottom, top + 2 * editor->RowHeight());
}

TEST(TextEditorPaint, TheUnderlineFollowsTheCaret)
{
    TPaintedEditor editor;
    const TColor line = static_cast<TColor>(0xFF00FF);
    editor->Marks()->Underline()->SetColor(line);
    editor->Marks()->Underline()->SetVisible(true);
    editor->Lines()->SetText("one\r\ntwo\r\nthree");
    editor->SetCaret(0, 1);
    // Taken without a forced redraw, as is the second picture. The editor itself has to paint the
    // line at the caret's new row and remove it from the old one.
    auto first = harness::CaptureClientAsItStands(editor->Handle());
    // Kept before the caret moves, because UnderlineTop follows the caret and afterwards gives the
    // new row's place.
    const int y0 = editor->UnderlineTop();
    const int x = editor->Operations().TextLeft() + 50;
    EXPECT_EQ(first->Canvas()->Pixel(x, y0) & 0xFFFFFF, harness::Rgb(line));
    editor->SetCaret(2, 0);
    auto second = harness::CaptureClientAsItStands(editor->Handle());
    harness::SavePng(*second, "editor-underline.png");
    EXPECT_EQ(second->Canvas()->Pixel(x, editor->UnderlineTop()) & 0xFFFFFF, harness::Rgb(line));
    EXPECT_EQ(second->Canvas()->Pixel(x, y0) & 0xFFFFFF, harness::Rgb(kWhite));
}

TEST(TextEditorPaint, LeftBarNumbers)
{
    TPaintedEditor editor;
    editor->Leftbar()->SetVisible(true);
    editor->Leftbar()->SetShowNumber(true);
    editor->Leftbar()->SetColumn(2);
    std::string text;
    // The 99 breaks make 100 rows, as the empty row after the last one counts too. The bar was set
    // to 2 columns and must widen to 3 by itself.
    for (int i = 0; i < 99; ++i)
        text += "r\r\n";
    editor->Lines()->SetText(text);
    harness::Pump();
    EXPECT_EQ(editor->LeftbarColumn(), 3);
    const TEditorLeftbar& bar = *editor->Leftbar();
    const int width = bar.LeftMargin() + 3 * editor->ColWidth() + bar.RightMargin() + 2;
    EXPECT_EQ(editor->LeftbarWidth(), width);
    const TEditorImagebar& image = *editor->Imagebar();
    // The image bar takes up room only while it is visible. The sum works for either state, so the
    // test does not depend on the default.
    const int imageWidth =
        image.Visible() ? image.LeftMargin() + image.DigitWidth() + image.MarkWidth() + image.RightMargin() : 0;
    EXPECT_EQ(editor->Operations().TextLeft(), editor->Margin()->Left() + imageWidth + width);

    // Digits by row: numbers right-aligned in three columns.
    auto ink = [&](TBitmap& P, int Row, int DigitCol) {
        // DigitCol counts from the left within the number, with 0 for the hundreds here. The image
        // bar lies left of the numbers, so its width comes first.
        const int x = imageWidth + bar.LeftMargin() + DigitCol * editor->ColWidth();
        const int y = editor->Operations().TextTop() + (Row - editor->TopRow()) * editor->RowHeight();
        return Count(P, {x, y, x + editor->ColWidth(), y + editor->CharHeight()}, clBlack);
    };
    auto rows = editor.Picture("editor-leftbar");
    // Row 0 is numbered 1, so only the last of the three digit columns holds ink. With leading
    // zeros it becomes 001 and the first column is filled as well.
    EXPECT_EQ(ink(*rows, 0, 0), 0);
    EXPECT_EQ(ink(*rows, 0, 1), 0);
    EXPECT_GT(ink(*rows, 0, 2), 0);
    editor->Leftbar()->SetZeroLead(true);
    auto zeros = editor.Picture("editor-leftbar-zerolead");
    EXPECT_GT(ink(*zeros, 0, 0), 0);
    // The empty row after the final break is numbered too.
    editor->SetTopRow(95);
    auto end = editor.Picture("editor-leftbar-end");
    // Row 99 shows 100, whose first digit is in column 0. Row 100 does not exist and must stay
    // without a number.
    EXPECT_GT(ink(*end, 99, 0), 0);
    EXPECT_EQ(ink(*end, 100, 2), 0);

    // By line: continuation rows of a wrapped line stay empty.
    editor->Leftbar()->SetZeroLead(false);
    editor->Leftbar()->SetShowNumberMode(nmLine);
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    // The first line has 43 characters and fills rows 0 to 2 as 20, 20 and 3. Only row 0 is
    // numbered for it; "x" on row 3 gets the next number.
    editor->Lines()->SetText("0123456789abcdefghij0123456789abcdefghij012\r\nx");
    editor->SetTopRow(0);
    auto lines = editor.Picture("editor-leftbar-lines");
    // The index of the last digit column, taken from the current width because the bar may have
    // narrowed with the shorter text.
    const int units = editor->LeftbarColumn() - 1;
    EXPECT_GT(ink(*lines, 0, units), 0);
    EXPECT_EQ(ink(*lines, 1, units), 0);
    EXPECT_EQ(ink(*lines, 2, units), 0);
    EXPECT_GT(ink(*lines, 3, units), 0);
}

TEST(TextEditorPaint, ImageBarMarks)
{
    TPaintedEditor editor;
    editor->Imagebar()->SetVisible(true);
    editor->Lines()->SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
    TImageList marks(nullptr);
    marks.SetSize(11, 11);
    const TColor own = static_cast<TColor>(0x123456);
    // The list holds just three images, so it can serve only the first three of the six marks set
    // below.
    for (int i = 0; i < 3; ++i)
        marks.AddPattern(std::vector<std::string>(11, std::string(11, 'x')), {{'x', own}});
    editor->SetImageMarks(&marks);
    // Rows 0 to 5 get marks 10 to 15. Marks 10, 11 and 12 map to the images of the list; from 13
    // on the editor falls back to its built-in ones.
    for (int row = 0; row < 6; ++row)
        editor->PutRowMark(row, 10 + row);
    auto picture = editor.Picture("editor-imagebar");
    const TEditorImagebar& bar = *editor->Imagebar();
    for (int row = 0; row < 6; ++row) {
        // Marks are drawn right of the space kept for digits and start two pixels below the top of
        // the row. All 121 pixels of an 11 by 11 image must show.
        const int x = bar.LeftMargin() + bar.DigitWidth();
        const int y = editor->Operations().TextTop() + row * editor->RowHeight() + 2;
        const int n = Count(*picture, {x, y, x + 11, y + 11}, own);
        if (row < 3)
            EXPECT_EQ(n, 121) << row;
        else
            EXPECT_EQ(n, 0) << row;
        // The built-in images (a disc with a dark rim) for the bits the list does not hold.
        if (row >= 3)
            EXPECT_GT(Count(*picture, {x, y, x + 11, y + 11}, clBlack), 10) << row;
    }
    // A digit mark from the built-in digit images (framed in green) at the bar's left margin.
    editor->PutRowMark(6, 4);
    auto digits = editor.Picture("editor-imagebar-digit");
    const int y6 = editor->Operations().TextTop() + 6 * editor->RowHeight() + 2;
    const RECT digit{bar.LeftMargin(), y6, bar.LeftMargin() + 8, y6 + 11};
    EXPECT_GT(Count(*digits, digit, static_cast<TColor>(0x008000)), 20);
    EXPECT_GT(Count(*digits, digit, clBlack), 5);
    // The list is declared after the editor and so is destroyed before it. Taking it off here
    // keeps the editor from holding a pointer to a dead list.
    editor->SetImageMarks(nullptr);
}

TEST(TextEditorPaint, RulerTicksNumbersAndCaretMark)
{
    TPaintedEditor editor;
    editor->Ruler()->SetVisible(true);
    const TColor mark = static_cast<TColor>(0x0000FF);
    editor->Ruler()->SetMarkColor(mark);
    editor->Lines()->SetText(std::string(200, 'x'));
    // Both periods run on the same editor, so each pass has to leave the scroll position as it
    // found it.
    for (int range : {8, 10}) {
        SCOPED_TRACE(range);
        editor->Ruler()->SetGaugeRange(range);
        editor->SetCaret(0, 3);
        auto picture = editor.Picture("editor-ruler-" + std::to_string(range));
        // clNone stands for no colour of its own: the ruler then draws in black, and its
        // background two lines on falls back to the editor's.
        const TColor fore = editor->Ruler()->Color() == clNone ? clBlack : editor->Ruler()->Color();
        const int left = editor->Operations().TextLeft();
        const int cw = editor->ColWidth();
        const TColor back = editor->Ruler()->BkColor() == clNone ? editor->Color() : editor->Ruler()->BkColor();
        // Full ticks at the periods, half ones from 3 pixels down, the others from 6.
        EXPECT_EQ(picture->Canvas()->Pixel(left + range * cw, 0) & 0xFFFFFF, harness::Rgb(fore));
        // For a period of 8 the half tick is at column 4: the pixel at height 2 is still
        // background and the one at 3 is ink. The other ticks are tested the same way at column 1,
        // on heights 5 and 6.
        EXPECT_EQ(picture->Canvas()->Pixel(left + (range / 2) * cw, 2) & 0xFFFFFF, harness::Rgb(back));
        EXPECT_EQ(picture->Canvas()->Pixel(left + (range / 2) * cw, 3) & 0xFFFFFF, harness::Rgb(fore));
        EXPECT_EQ(picture->Canvas()->Pixel(left + 1 * cw, 5) & 0xFFFFFF, harness::Rgb(back));
        EXPECT_EQ(picture->Canvas()->Pixel(left + 1 * cw, 6) & 0xFFFFFF, harness::Rgb(fore));
        // The period's number written after its tick.
        EXPECT_GT(Count(*picture, {left + range * cw + 1, 0, left + range * cw + 14, 9}, fore), 8);
        // The caret column in the mark colour.
        EXPECT_GT(Count(*picture, {left + 3 * cw, 0, left + 4 * cw, 9}, mark), cw * 4);
        // Column 5 is away from the caret and must hold none of the mark colour. The cell above is
        // 9 pixels high, so more than four ninths of it has to be marked.
        EXPECT_EQ(Count(*picture, {left + 5 * cw, 0, left + 6 * cw, 9}, mark), 0);
        // Scrolled three columns into a period: the next period's tick and number follow the
        // text, the caret column's mark too.
        editor->SetTopCol(3);
        ASSERT_EQ(editor->TopCol(), 3);
        editor->SetCaret(0, 5);
        auto scrolled = editor.Picture("editor-ruler-scrolled-" + std::to_string(range));
        // For a period of 8 the tick of column 8 now stands 5 columns from the text's left edge.
        // The column before it has only a short tick, so its top pixel is background.
        const int next = left + (range - 3) * cw;
        EXPECT_EQ(scrolled->Canvas()->Pixel(next, 0) & 0xFFFFFF, harness::Rgb(fore));
        EXPECT_EQ(scrolled->Canvas()->Pixel(next - cw, 0) & 0xFFFFFF, harness::Rgb(back));
        EXPECT_GT(Count(*scrolled, {next + 1, 0, next + 14, 9}, fore), 8);
        // The caret is at column 5 and the view starts at 3, so the mark is expected on the third
        // visible column.
        EXPECT_GT(Count(*scrolled, {left + 2 * cw, 0, left + 3 * cw, 9}, mark), cw * 4);
        // Scrolls back so that the next period is measured from column 0 again.
        editor->SetTopCol(0);
    }
}

TEST(TextEditorPaint, AnItalicFontDrawsTokensOnTransparentBackgrounds)
{
    TPaintedEditor editor;
    UseSqlView(editor.Editor);
    editor->Font()->SetStyle(fsItalic);
    editor->Lines()->SetText("abc SELECT 12");
    harness::Pump();
    // The italic style makes the editor draw token by token. The probes then show that each
    // token's background still fills its cell and that the letters are not painted over.
    EXPECT_TRUE(editor->PerTokenMode());
    auto picture = editor.Picture("editor-italic");
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 4), kReserveBk));
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 0), kWhite));
    EXPECT_GT(Count(*picture, editor.Cell(0, 1), clBlack), 0);
}

TEST(TextEditorPaint, OnDrawLineDrawsOverTheRow)
{
    TPaintedEditor editor;
    const TColor own = static_cast<TColor>(0x00FF80);
    editor->Lines()->SetText("abc\r\ndef");
    std::vector<int> rows;
    // The handler gets the row's place in X and Y and its number in Index. It paints on the
    // editor's own canvas, in the middle of the editor's painting.
    editor->OnDrawLine = [&](TObject*, const std::string&, int X, int Y, int Index, RECT, bool Selected) {
        rows.push_back(Index);
        HDC dc = editor->Canvas()->Handle();
        SetBkColor(dc, harness::Rgb(own));
        const RECT r{X, Y, X + 4, Y + 4};
        // With ETO_OPAQUE and no text, the call simply fills the rectangle with the background
        // colour just set.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    auto picture = editor.Picture("editor-drawline");
    const RECT cell = editor.Cell(1, 0);
    // All 16 pixels of the 4 by 4 square must survive, so the editor may paint nothing over this
    // corner after the handler has run.
    EXPECT_EQ(Count(*picture, {cell.left, cell.top, cell.left + 4, cell.top + 4}, own), 16);
    EXPECT_NE(std::find(rows.begin(), rows.end(), 1), rows.end());
}

// The picture after the editor's own partial repaint equals a full redraw's.
TEST(TextEditorPaint, IncrementalEqualsFull)
{
    TPaintedEditor editor;
    // Bars, marks, wrapping and token colours are all switched on together, because each of them
    // adds places that a partial repaint can miss.
    UseSqlView(editor.Editor);
    editor->Leftbar()->SetVisible(true);
    editor->Leftbar()->SetShowNumber(true);
    editor->Imagebar()->SetVisible(true);
    editor->Marks()->RetMark()->SetVisible(true);
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    editor->View()->Colors()->Select()->SetBkColor(static_cast<TColor>(0x800000));
    std::string text;
    // Even the shortest line has 24 characters and wraps at 20 into two rows; every third line is
    // longer and takes three. Inserting or deleting a line thus moves the rows below by more than
    // one.
    for (int i = 0; i < 30; ++i)
        text += "SELECT " + std::to_string(i) + " 'str' -- line " + std::to_string(i) + (i % 3 ? "" : " more words to wrap") +
                "\r\n";
    struct Step
    {
        // Also used in the names of the saved pictures, so it must hold only characters allowed in
        // a file name.
        const char* Name;
        std::function<void()> Do;
    };
    // Only the end point counts: the caret goes there and the selection is extended from the
    // anchor that StartSelection set. The first two arguments just show the anchor to the reader.
    auto select = [&](int R1, int C1, int R2, int C2) {
        editor->SetCaret(R2, C2);
        (void)R1;
        (void)C1;
        editor->ExtendSelection();
    };
    // The steps build on each other and their order matters. Text, scroll position and anchor
    // carry over: the box steps, for instance, extend from the anchor that "box right edge right"
    // sets.
    const Step steps[] = {
        {"row inserted", [&] { editor->Lines()->Insert(2, "SELECT 'new'"); }},
        {"rows deleted", [&] { editor->Lines()->Delete(4); editor->Lines()->Delete(4); }},
        {"edit inside a wrapped line", [&] { editor->SetCaret(1, 3); editor->SetSelText("xx yy zz "); }},
        {"comment bracket opened", [&] { editor->SetCaret(3, 0); editor->SetSelText("'"); }},
        {"change above the view", [&] { editor->SetTopRow(5); editor->SetCaret(0, 0); editor->SetSelText("-- top\r\n"); }},
        {"mark put", [&] { editor->PutRowMark(editor->TopRow() + 1, 3); }},
        {"line split in the view", [&] { editor->SetTopRow(0); editor->SetCaret(2, 6); editor->SetSelText("\r\n"); }},
        {"line joined with the next", [&] { editor->SetCaret(3, 0); editor->SetSelStart(editor->SelStart() - 2); editor->SetSelLength(2); editor->SetSelText(""); }},
        {"rows added at the end", [&] { editor->SetTopRow(editor->Lines()->Count()); editor->Lines()->Add("SELECT 'end' -- last"); }},
        {"row deleted at the end", [&] { editor->Lines()->Delete(editor->Lines()->Count() - 1); }},
        {"numbered by lines", [&] { editor->SetTopRow(0); editor->Leftbar()->SetShowNumberMode(nmLine); }},
        {"rows moved under line numbers", [&] { editor->Lines()->Insert(1, "-- one"); }},
        {"numbered by rows", [&] { editor->Leftbar()->SetShowNumberMode(nmRow); }},
        {"selection started and grown", [&] { editor->SetTopRow(0); editor->SetCaret(2, 4); editor->StartSelection(); select(2, 4, 4, 6); }},
        {"selection shrunk", [&] { select(2, 4, 3, 2); }},
        {"selection over the anchor", [&] { select(2, 4, 1, 1); }},
        {"box right edge right", [&] { editor->ClearSelection(); editor->SetBoxMode(true); editor->SetCaret(1, 2); editor->StartSelection(); select(1, 2, 4, 8); }},
        {"box right edge left", [&] { select(1, 2, 4, 5); }},
        {"box left of the anchor", [&] { select(1, 2, 3, 0); }},
        {"selection cleared", [&] { editor->ClearSelection(); }},
    };
    editor->Lines()->SetText(text);
    // Paints the window in full once, so that the first step starts from a correct picture.
    harness::CaptureClient(editor->Handle());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        // The partial picture must be taken before the full one, which redraws everything. The
        // full capture also gives the next step its clean start, so an error does not spread to
        // later steps.
        auto partial = harness::CaptureClientAsItStands(editor->Handle());
        auto full = harness::CaptureClient(editor->Handle());
        int differ = 0;
        // Starts inside out, with left and top at the far edges, so that the first differing pixel
        // sets all four sides. The loop below widens it to enclose every difference.
        RECT where{full->Width(), full->Height(), 0, 0};
        for (int y = 0; y < full->Height(); ++y)
            for (int x = 0; x < full->Width(); ++x)
                if ((partial->Canvas()->Pixel(x, y) & 0xFFFFFF) != (full->Canvas()->Pixel(x, y) & 0xFFFFFF)) {
                    ++differ;
                    where = {std::min<LONG>(where.left, x), std::min<LONG>(where.top, y), std::max<LONG>(where.right, x),
                             std::max<LONG>(where.bottom, y)};
                }
        EXPECT_EQ(differ, 0) << "between " << where.left << "," << where.top << " and " << where.right << ","
                             << where.bottom;
        // Pictures are saved only for a step that fails, one pair for each, so that they can be
        // laid side by side.
        if (differ) {
            harness::SavePng(*partial, std::string("editor-partial-") + s.Name + ".png");
            harness::SavePng(*full, std::string("editor-full-") + s.Name + ".png");
        }
    }
}

} // namespace
