// The extended editor's rows on a shown editor: character marks, the caret row's background,
// find hits and guide lines, probed in pictures at positions computed from the editor's metrics.
#include "editor/EditorFountain.h"
#include "editor/FileEncoding.h"
#include "editor/extended/TovikEditorAWK.h"
#include "editor/extended/TovikEditorOnig.h"

#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The probe colours all differ, so a pixel counted for one of them cannot belong to another.
const TColor kWhite = static_cast<TColor>(0xFFFFFF);
const TColor kMark = static_cast<TColor>(0x0000FF);
const TColor kOther = static_cast<TColor>(0x00C000);
const TColor kSeigyoBack = static_cast<TColor>(0x604020);

// An editor of the built-in search level that counts its searches of a logical line.
class TCountingEditor : public TTovikEditorAWK
{
public:
    explicit TCountingEditor(TComponent* AOwner) : TTovikEditorAWK(AOwner) {}
    int CollectFindHits(int Row) override
    {
        // Adds 1 for a direct call and 0 while a range search is running. A range search that
        // falls back on the whole-line search is thus counted once, not twice.
        Searches += !FInRange;
        return TTovikEditorAWK::CollectFindHits(Row);
    }
    // Painting's search of the part of a line the page covers.
    int CollectFindHitsIn(int Row, int First, int Last) override
    {
        ++Searches;
        FInRange = true;
        const int n = TTovikEditorAWK::CollectFindHitsIn(Row, First, Last);
        // Has to be cleared again, or later whole-line searches would go uncounted.
        FInRange = false;
        return n;
    }
    // Grows with each paint that searches, so a test sets it to 0 right before the paint it wants
    // to measure.
    int Searches = 0;
    bool FInRange = false;
};

// A shown, unfocused editor on the host form.
template <class TEditor>
struct TShownOf
{
    TShownOf() : Editor(CreateTextEditor<TEditor>(nullptr))
    {
        // The parent comes before HandleNeeded(), since a child window can be created only inside
        // an existing parent.
        Editor->SetParent(harness::HostForm());
        Editor->SetBounds(0, 0, 400, 300);
        Editor->SetSeigyoBackColor(kSeigyoBack);
        Editor->HandleNeeded();
        // Lets pending window messages run, so the editor has its final layout before a test reads
        // its metrics.
        harness::Pump();
    }
    ~TShownOf() { delete Editor; }
    // The destructor deletes the editor, so a copy would delete it a second time.
    TShownOf(const TShownOf&) = delete;
    TShownOf& operator=(const TShownOf&) = delete;
    TEditor* operator->() const { return Editor; }

    // Client position of a column's left edge, allowing for horizontal scrolling. With TopCol() at
    // 1, column 1 lies at TextLeft() and column 0 one column width to the left of it.
    int X(int Col) const { return Editor->Operations().TextLeft() + (Col - Editor->TopCol()) * Editor->ColWidth(); }
    int Y(int Row) const { return Editor->Operations().TextTop() + (Row - Editor->TopRow()) * Editor->RowHeight(); }
    // The rectangle is CharHeight() tall, not RowHeight(), so the margin below the characters is
    // left out. The right and bottom edges are exclusive.
    RECT Cell(int Row, int Col, int Cols = 1) const
    {
        return {X(Col), Y(Row), X(Col) + Cols * Editor->ColWidth(), Y(Row) + Editor->CharHeight()};
    }
    std::unique_ptr<TBitmap> Picture(const std::string& Name) const
    {
        auto picture = harness::CaptureClient(Editor->Handle());
        // The picture is also saved under the case's name, so a failed probe can be compared with
        // what was on the screen.
        harness::SavePng(*picture, Name + ".png");
        return picture;
    }
    TEditor* Editor;
};
using TShownEx = TShownOf<TCountingEditor>;

// The host form's client area made Width by Height; the next test's HostForm() restores it.
void EnlargeHost(int Width, int Height)
{
    TForm* form = harness::HostForm();
    // Outer size minus client size is the frame, which is added to the wanted client size. An
    // outer width of 416 around a client width of 400 makes 616 for a wanted 600.
    form->SetBounds(form->Left(), form->Top(), form->Width() - form->ClientWidth() + Width,
                    form->Height() - form->ClientHeight() + Height);
    harness::Settle(form->Handle());
    harness::Pump();
}

// Masks off the top byte so that only the three colour components are compared.
TColor PixelAt(TBitmap& Picture, int X, int Y) { return Picture.Canvas()->Pixel(X, Y) & 0xFFFFFF; }

// Counts exact matches, so smoothed pixels at a glyph's edge belong to neither the ink nor the
// background.
int Count(TBitmap& Picture, const RECT& R, TColor Color)
{
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            n += PixelAt(Picture, x, y) == harness::Rgb(Color);
    return n;
}

// The cell mostly in the colour: a glyph's ink never covers half of it.
bool Shows(TBitmap& Picture, const RECT& R, TColor Color)
{
    // Needs a strict majority: a cell of 8 by 16 has 128 pixels and shows a colour from 65 pixels
    // on.
    return Count(Picture, R, Color) * 2 > (R.right - R.left) * (R.bottom - R.top);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Marks

TEST(ExRowMarks, EachMarkAlone)
{
    using Check = std::function<void(TShownEx&, TBitmap&)>;
    // A mark's cell: on the marks' background with ink in the mark colour.
    auto marked = [](int Col, int Cols) -> Check {
        // Two conditions are needed: the background alone would also pass with the glyph missing,
        // and the ink alone would pass with the background left unpainted.
        return [=](TShownEx& E, TBitmap& P) {
            const RECT cell = E.Cell(0, Col, Cols);
            EXPECT_TRUE(Shows(P, cell, kSeigyoBack));
            EXPECT_GT(Count(P, cell, kMark), 0);
        };
    };
    // A cell left to the row: white, no mark colour.
    auto plain = [](int Col) -> Check {
        // Checks for the marks' background as well as the mark colour, since either would betray a
        // mark.
        return [=](TShownEx& E, TBitmap& P) {
            const RECT cell = E.Cell(0, Col);
            EXPECT_TRUE(Shows(P, cell, kWhite));
            EXPECT_EQ(Count(P, cell, kMark), 0);
            EXPECT_EQ(Count(P, cell, kSeigyoBack), 0);
        };
    };
    // Takes the getter of one mark and gives a setup step that colours the mark and switches it
    // on. This lets the table name a mark without a function of its own for each.
    auto mark = [](TEditorMark* (TTovikEditorExMarks::*Of)() const) {
        return [Of](TShownEx& E) {
            (E->ExMarks()->*Of)()->SetColor(kMark);
            (E->ExMarks()->*Of)()->SetVisible(true);
        };
    };
    const struct
    {
        const char* Name;
        std::string Text;
        std::function<void(TShownEx&)> Setup;
        // Columns count bytes, so a double-byte character after "a" covers columns 1 and 2 and is
        // checked as a cell two columns wide.
        Check Expect;
    } cases[] = {
        {"control-byte-1", "a\x01" "b", mark(&TTovikEditorExMarks::SeigyoCode), marked(1, 1)},
        {"escape-unmarked", "a\x1b" "b", mark(&TTovikEditorExMarks::SeigyoCode),
         [](TShownEx& E, TBitmap& P) { EXPECT_EQ(Count(P, E.Cell(0, 1), kSeigyoBack), 0); }},
        {"tab-no-letter", "a\tb", mark(&TTovikEditorExMarks::SeigyoCode),
         [](TShownEx& E, TBitmap& P) { EXPECT_EQ(Count(P, E.Cell(0, 1, 7), kSeigyoBack), 0); }},
        {"double-byte", "a\x82\xa0" "b", mark(&TTovikEditorExMarks::DoubleByte), marked(1, 2)},
        {"platform-dependent", "a\x87\x40" "b",
         [&](TShownEx& E) {
             mark(&TTovikEditorExMarks::PlatformDependent)(E);
             // The pair 87 40 is a double-byte character too. With both marks visible in different
             // colours, the check shows that the platform-dependent mark wins and nothing of the
             // other is left.
             E->ExMarks()->DoubleByte()->SetColor(kOther);
             E->ExMarks()->DoubleByte()->SetVisible(true);
         },
         [&](TShownEx& E, TBitmap& P) {
             marked(1, 2)(E, P);
             EXPECT_EQ(Count(P, E.Cell(0, 1, 2), kOther), 0);
         }},
        {"half-width-kana", "a\xb1" "b", mark(&TTovikEditorExMarks::HalfDoubleByte), marked(1, 1)},
        {"letter", "1A2", mark(&TTovikEditorExMarks::HalfAlpha), marked(1, 1)},
        {"letters", "1Ab2", mark(&TTovikEditorExMarks::HalfAlpha),
         [&](TShownEx& E, TBitmap& P) {
             marked(1, 1)(E, P);
             marked(2, 1)(E, P);
             // Column 3 holds the digit 2, which the mark for letters must leave alone although it
             // follows two marked cells.
             EXPECT_EQ(Count(P, E.Cell(0, 3), kSeigyoBack), 0);
         }},
        {"digit", "a5b", mark(&TTovikEditorExMarks::HalfInteger), marked(1, 1)},
        {"digit-unmarked-as-letter", "a5b", mark(&TTovikEditorExMarks::HalfAlpha), plain(1)},
        // A lead byte that ends the row has no trail: a single byte without a mark, and its
        // neighbour stays the row's.
        {"lone-lead-byte-at-row-end", "ab\x82", mark(&TTovikEditorExMarks::DoubleByte),
         [&](TShownEx& E, TBitmap& P) {
             EXPECT_EQ(Count(P, E.Cell(0, 2), kSeigyoBack), 0);
             plain(3)(E, P);
         }},
        {"tab-arrow", "\tb",
         mark(&TTovikEditorExMarks::TabMark),
         [](TShownEx& E, TBitmap& P) {
             // The arrow ends at the last pixel of the tab's first column, not at the end of the
             // tab's whole width.
             const int middle = E.Y(0) + E->CharHeight() / 2, tip = E.X(0) + E->ColWidth() - 1;
             // The arrowhead reaches an eighth of the row height back from the tip, but at least 3
             // pixels: a row of 16 gives 3, a row of 32 gives 4.
             const int d = std::max(3, E->RowHeight() / 8);
             EXPECT_EQ(PixelAt(P, E.X(0) + 1, middle), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, tip, middle), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, tip - d, middle - d), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, tip - d, middle + d), harness::Rgb(kMark));
         }},
        {"full-width-space", "a\x81\x40" "b", mark(&TTovikEditorExMarks::DBSpaceMark),
         [](TShownEx& E, TBitmap& P) {
             // The box spans both columns of the character, from the left edge of column 1 to the
             // pixel before column 3, and stays one pixel inside the cell at the top and the
             // bottom.
             const int left = E.X(1), right = E.X(3) - 1, top = E.Y(0) + 1, bottom = E.Y(0) + E->CharHeight() - 2;
             const int middle = (top + bottom) / 2;
             for (POINT p : {POINT{left, top}, POINT{right, top}, POINT{left, bottom}, POINT{right, bottom},
                             POINT{left, middle}, POINT{right, middle}})
                 EXPECT_EQ(PixelAt(P, p.x, p.y), harness::Rgb(kMark)) << p.x << "," << p.y;
             // The centre must be free: the mark is an outline, not a filled box.
             EXPECT_NE(PixelAt(P, (left + right) / 2, middle), harness::Rgb(kMark));
         }},
        // Scrolled one column: the box's left half lies left of the text; its right part shows.
        {"full-width-space-half-out", "\x81\x40" + std::string(200, 'x'),
         [&](TShownEx& E) {
             mark(&TTovikEditorExMarks::DBSpaceMark)(E);
             E->SetTopCol(1);
         },
         [](TShownEx& E, TBitmap& P) {
             // The 200 letters in the text make the row long enough to scroll. If the editor had
             // stayed at column 0, the probes below would look at the wrong half of the box.
             ASSERT_EQ(E->TopCol(), 1);
             // With column 1 leftmost, the visible half of the box runs from TextLeft() to the end
             // of that column.
             const int textLeft = E->Operations().TextLeft(), right = E.X(1) + E->ColWidth() - 1;
             const int top = E.Y(0) + 1, bottom = E.Y(0) + E->CharHeight() - 2, middle = (top + bottom) / 2;
             EXPECT_EQ(PixelAt(P, right, middle), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, textLeft, top), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, textLeft, bottom), harness::Rgb(kMark));
             // The top and bottom edges reach the text's left border, but no upright stands there.
             // The box's left side belongs one column further left and must not be moved into
             // view.
             EXPECT_NE(PixelAt(P, textLeft, middle), harness::Rgb(kMark));
         }},
        {"delete-row-mark-before-current-line", "ab\r\ncd",
         [](TShownEx& E) {
             // Row 0 is the caret row, so both marks claim its background. The expected result is
             // the colour of DeleteRowMark, with row 1 untouched.
             E->ExMarks()->DeleteRowMark()->SetColor(kMark);
             E->ExMarks()->DeleteRowMark()->SetVisible(true);
             E->ExMarks()->CurrentLine()->SetColor(kOther);
             E->ExMarks()->CurrentLine()->SetVisible(true);
         },
         [](TShownEx& E, TBitmap& P) {
             // Column 5 lies behind the two letters, so the probe sees background without any
             // glyph.
             EXPECT_TRUE(Shows(P, E.Cell(0, 5), kMark));
             EXPECT_TRUE(Shows(P, E.Cell(1, 5), kWhite));
         }},
        {"current-line", "ab\r\ncd",
         [](TShownEx& E) {
             E->ExMarks()->CurrentLine()->SetColor(kOther);
             E->ExMarks()->CurrentLine()->SetVisible(true);
         },
         [](TShownEx& E, TBitmap& P) {
             EXPECT_TRUE(Shows(P, E.Cell(0, 5), kOther));
             EXPECT_TRUE(Shows(P, E.Cell(1, 5), kWhite));
         }},
        {"neither-in-preview", "ab\r\ncd",
         [](TShownEx& E) {
             E->ExMarks()->DeleteRowMark()->SetColor(kMark);
             E->ExMarks()->DeleteRowMark()->SetVisible(true);
             E->ExMarks()->CurrentLine()->SetColor(kOther);
             E->ExMarks()->CurrentLine()->SetVisible(true);
             // Both marks stay switched on; preview alone has to suppress them.
             E->SetUsePreview(true);
         },
         [](TShownEx& E, TBitmap& P) { EXPECT_TRUE(Shows(P, E.Cell(0, 5), kWhite)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new editor for each case keeps the marks of one case out of the next.
        TShownEx editor;
        editor->SetText(c.Text);
        c.Setup(editor);
        auto picture = editor.Picture(std::string("ex-mark-") + c.Name);
        c.Expect(editor, *picture);
    }
}

TEST(ExRowMarks, SpaceMarkPenFollowsTheColumnWidth)
{
    for (const int pen : {1, 2, 3}) {
        SCOPED_TRACE(pen);
        TShownEx editor;
        // Wider than usual, to leave room for six columns in the larger fonts tried here.
        editor->SetBounds(0, 0, 600, 300);
        // The smallest font height whose column width gives the pen.
        for (int height = 8; height < 120; ++height) {
            // A negative height asks for the character height without internal leading, as Windows
            // fonts define it.
            editor->Font()->SetHeight(-height);
            if (MarkPenWidth(editor->ColWidth()) == pen)
                break;
        }
        // Ends the test if the search ran out at 119 without reaching this pen width; the pixel
        // counts below would mean nothing then.
        ASSERT_EQ(MarkPenWidth(editor->ColWidth()), pen);
        editor->ExMarks()->SpaceMark()->SetColor(kMark);
        editor->ExMarks()->SpaceMark()->SetVisible(true);
        // A space alone and two side by side.
        editor->SetText("a b  c");
        auto picture = editor.Picture("ex-mark-space-pen" + std::to_string(pen));
        // In "a b  c" the spaces are at columns 1, 3 and 4, so 3 and 4 are the neighbouring pair.
        for (const int col : {1, 3, 4}) {
            SCOPED_TRACE(col);
            // The left stroke, across its width at a height between the middle and the foot.
            const int y = editor.Y(0) + editor->CharHeight() * 7 / 10;
            int ink = 0;
            // Covers the left half of the cell only, so a stroke on the right side cannot add to
            // the count.
            for (int x = editor.X(col); x < editor.X(col) + editor->ColWidth() / 2; ++x)
                ink += PixelAt(*picture, x, y) == harness::Rgb(kMark);
            EXPECT_EQ(ink, pen);
            // The foot runs across the cell.
            const int foot = editor.Y(0) + editor->CharHeight() * 4 / 5;
            EXPECT_EQ(PixelAt(*picture, editor.X(col) + editor->ColWidth() / 2, foot), harness::Rgb(kMark));
        }
    }
}

// One cell under several layers: the row's colours, a hit, a mark, the caret row, a selection
// and a guide line, each cell as the layers drawn in their order leave it. Rows have a margin
// below their character cells, where a hit's background shows under a mark's cell.
TEST(ExRowMarks, LayersOfOneCell)
{
    const TColor hitBack = static_cast<TColor>(0x00FFFF), line = static_cast<TColor>(0xC000C0),
                 token = static_cast<TColor>(0xFFC0C0);
    using Check = std::function<void(TShownEx&, TBitmap&)>;
    // The middle of the row's margin below a column's cell, and the hit underline's pixel.
    auto margin = [](TShownEx& E, TBitmap& P, int Col) {
        return PixelAt(P, E.X(Col) + E->ColWidth() / 2, E.Y(0) + (E->CharHeight() + E->RowHeight()) / 2);
    };
    auto underlined = [=](TShownEx& E, TBitmap& P, int Col) {
        // The underline lies on the last pixel line of the character cell, so a mark that fills
        // the cell covers it while the margin stays as it was.
        return PixelAt(P, E.X(Col) + E->ColWidth() / 2, E.Y(0) + E->CharHeight() - 1) == harness::Rgb(line);
    };
    auto marked = [](TShownEx& E, TBitmap& P, int Col) {
        return Shows(P, E.Cell(0, Col), kSeigyoBack) && Count(P, E.Cell(0, Col), kMark) > 0;
    };
    auto letters = [](TShownEx& E) {
        E->ExMarks()->HalfAlpha()->SetColor(kMark);
        E->ExMarks()->HalfAlpha()->SetVisible(true);
    };
    auto spaces = [](TShownEx& E) {
        E->ExMarks()->SpaceMark()->SetColor(kMark);
        E->ExMarks()->SpaceMark()->SetVisible(true);
    };
    // Sets the underline's colour and the hit's background apart from each other, so that a probe
    // can tell which of the two layers has survived.
    auto find = [=](const std::string& Text) {
        return [=](TShownEx& E) {
            E->ExMarks()->FindMark()->SetColor(line);
            E->ExMarks()->FindMark()->SetVisible(true);
            E->ExMarks()->Hit()->SetBkColor(hitBack);
            E->SetFindString(Text);
        };
    };
    const struct
    {
        const char* Name;
        std::string Text;
        // The steps run in the order given, after the text has been set.
        std::vector<std::function<void(TShownEx&)>> Setup;
        Check Expect;
    } cases[] = {
        // A marked letter in a hit: the mark's cell over the hit, whose underline it covers;
        // the margin below keeps the hit's background. An unmarked byte shows the hit.
        {"hit-over-marks", "aN-Nb", {letters, find("N-N")},
         [=](TShownEx& E, TBitmap& P) {
             // In "aN-Nb" the hit covers columns 1 to 3. The letters at 1 and 3 carry a mark and
             // the hyphen at 2 does not, so one hit shows both outcomes.
             for (const int col : {1, 3}) {
                 EXPECT_TRUE(marked(E, P, col)) << col;
                 EXPECT_FALSE(underlined(E, P, col)) << col;
                 EXPECT_EQ(margin(E, P, col), harness::Rgb(hitBack)) << col;
             }
             EXPECT_TRUE(Shows(P, E.Cell(0, 2), hitBack));
             EXPECT_TRUE(underlined(E, P, 2));
             // The "a" at column 0 is marked but outside the hit, so its margin has to be plain.
             EXPECT_TRUE(marked(E, P, 0));
             EXPECT_EQ(margin(E, P, 0), harness::Rgb(kWhite));
         }},
        // A space's mark fills its cell with the row's own colour, over a hit too.
        {"space-in-hit", "a b", {spaces, find("a b")},
         [=](TShownEx& E, TBitmap& P) {
             EXPECT_TRUE(Shows(P, E.Cell(0, 1), kWhite));
             EXPECT_GT(Count(P, E.Cell(0, 1), kMark), 0);
             EXPECT_FALSE(underlined(E, P, 1));
             EXPECT_EQ(margin(E, P, 1), harness::Rgb(hitBack));
             EXPECT_TRUE(Shows(P, E.Cell(0, 0), hitBack));
             EXPECT_TRUE(underlined(E, P, 0));
         }},
        // On the caret row as well: the space's cell in the row's colour, not the caret row's.
        {"space-on-the-caret-row", "a b-c",
         {spaces,
          [](TShownEx& E) {
              E->ExMarks()->CurrentLine()->SetColor(kOther);
              E->ExMarks()->CurrentLine()->SetVisible(true);
          }},
         [=](TShownEx& E, TBitmap& P) {
             EXPECT_TRUE(Shows(P, E.Cell(0, 1), kWhite));
             // The hyphen has no mark and shows the caret row's colour across its cell, which
             // proves that the layer was drawn at all.
             EXPECT_TRUE(Shows(P, E.Cell(0, 3), kOther));
             EXPECT_EQ(margin(E, P, 1), harness::Rgb(kOther));
         }},
        // A token's background stays in the margin below a space's mark.
        {"space-in-a-coloured-token", "x 'a b' y",
         {spaces,
          [=](TShownEx& E) {
              // The quoted part covers columns 2 to 6. The space at column 4 is therefore inside
              // the token and the one at column 1 outside, which gives the two different margins
              // checked below.
              E->View()->Fountain()->SetQuotation("'");
              E->View()->Colors()->Str()->SetBkColor(token);
          }},
         [=](TShownEx& E, TBitmap& P) {
             EXPECT_TRUE(Shows(P, E.Cell(0, 3), token));
             EXPECT_TRUE(Shows(P, E.Cell(0, 4), kWhite));
             EXPECT_EQ(margin(E, P, 4), harness::Rgb(token));
             EXPECT_EQ(margin(E, P, 1), harness::Rgb(kWhite));
         }},
        // Marks without a cell of their own leave a hit's background and underline.
        {"tab-in-hit", "a\tb",
         {find("\tb"),
          [](TShownEx& E) {
              E->ExMarks()->TabMark()->SetColor(kMark);
              E->ExMarks()->TabMark()->SetVisible(true);
          }},
         [=](TShownEx& E, TBitmap& P) {
             const int middle = E.Y(0) + E->CharHeight() / 2;
             EXPECT_EQ(PixelAt(P, E.X(1) + E->ColWidth() - 1, middle), harness::Rgb(kMark));
             // Columns 3 and 5 lie inside the tab's width, away from the arrow in its first
             // column. The hit has to cover the whole tab, not just one column.
             EXPECT_TRUE(Shows(P, E.Cell(0, 3), hitBack));
             EXPECT_TRUE(underlined(E, P, 1));
             EXPECT_TRUE(underlined(E, P, 5));
         }},
        {"full-width-space-in-hit", "a\x81\x40" "b",
         {find("\x81\x40"),
          [](TShownEx& E) {
              E->ExMarks()->DBSpaceMark()->SetColor(kMark);
              E->ExMarks()->DBSpaceMark()->SetVisible(true);
          }},
         [=](TShownEx& E, TBitmap& P) {
             EXPECT_EQ(PixelAt(P, E.X(1), E.Y(0) + 1), harness::Rgb(kMark));
             EXPECT_EQ(PixelAt(P, E.X(3) - 1, E.Y(0) + E->CharHeight() - 2), harness::Rgb(kMark));
             EXPECT_TRUE(underlined(E, P, 1));
             EXPECT_TRUE(underlined(E, P, 2));
             EXPECT_EQ(margin(E, P, 2), harness::Rgb(hitBack));
         }},
        // Guide lines are drawn over the rows' marks.
        {"guide-line-over-a-mark", "abc",
         {letters,
          [](TShownEx& E) {
              // The line at position 1 falls on the left edge of the marked "b".
              E->VerticalLines()->Items(0)->SetPosition(1);
              E->VerticalLines()->Items(0)->SetColor(kOther);
              E->VerticalLines()->Items(0)->SetVisible(true);
          }},
         [=](TShownEx& E, TBitmap& P) {
             EXPECT_TRUE(marked(E, P, 1));
             // Goes down the full row height, margin included, because the line must not be broken
             // between rows.
             for (int y = E.Y(0); y < E.Y(0) + E->RowHeight(); ++y)
                 EXPECT_EQ(PixelAt(P, E.X(1), y), harness::Rgb(kOther)) << y;
         }},
        // The selected part of a row on the selection's background, the rest marked as ever.
        {"partly-selected-row", "abcdef",
         {letters,
          [](TShownEx& E) {
              E->SetCaret(0, 2);
              E->StartSelection();
              // The selection ends before column 4, so columns 2 and 3 are selected.
              E->SetCaret(0, 4);
              E->ExtendSelection();
          }},
         [=](TShownEx& E, TBitmap& P) {
             const TColor back = E->View()->Colors()->Select()->BkColor();
             // With clNone as the selection's background, the font's colour is used in its place.
             const TColor select = back == clNone ? E->Font()->Color() : back;
             for (const int col : {2, 3}) {
                 EXPECT_TRUE(Shows(P, E.Cell(0, col), select)) << col;
                 // The mark's ink remains in the selected cells; only the background behind it
                 // gives way to the selection.
                 EXPECT_GT(Count(P, E.Cell(0, col), kMark), 0) << col;
             }
             for (const int col : {0, 1, 4, 5})
                 EXPECT_TRUE(marked(E, P, col)) << col;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownEx editor;
        // Space below each row for the margin probes. Without it they would land in the character
        // cell or on the next row.
        editor->Margin()->SetLine(4);
        editor->SetText(c.Text);
        for (const auto& step : c.Setup)
            step(editor);
        auto picture = editor.Picture(std::string("ex-layers-") + c.Name);
        // Confirms that the margin has taken effect before the probes rely on it.
        ASSERT_GE(editor->RowHeight(), editor->CharHeight() + 4);
        c.Expect(editor, *picture);
    }
}

TEST(ExRowMarks, UnderlineOfTheSelectedPartOnAnotherRow)
{
    TShownEx editor;
    editor->SetText("abcdef\r\nghijkl\r\nmn");
    editor->Marks()->Underline()->SetVisible(true);
    editor->SetCaret(0, 2);
    editor->StartSelection();
    // The selection ends on row 1, so the picture shows the underline of a selected part on a row
    // without the caret.
    editor->SetCaret(1, 3);
    editor->ExtendSelection();
    ASSERT_EQ(editor->Selection().State, 2);
    auto picture = editor.Picture("ex-mark-selected-underline");
    const TColor back = editor->View()->Colors()->Select()->BkColor();
    const TColor select = back == clNone ? editor->Font()->Color() : back;
    // This underline is on the first pixel line below the character cell, unlike a hit's, which is
    // the cell's last line.
    const int y = editor.Y(0) + editor->CharHeight();
    EXPECT_EQ(PixelAt(*picture, editor.X(3), y), harness::Rgb(select));
    // Column 0 is before the start of the selection, so its underline keeps another colour.
    EXPECT_NE(PixelAt(*picture, editor.X(0), y), harness::Rgb(select));
}

// ---------------------------------------------------------------------------------------------
// Find hits

namespace {

// The mark must be coloured and visible before the picture is taken. Its colour is the one
// Underlined() looks for.
template <class TEditor>
void ShowHits(TShownOf<TEditor>& E, const std::string& FindString)
{
    E->ExMarks()->FindMark()->SetColor(kMark);
    E->ExMarks()->FindMark()->SetVisible(true);
    E->SetFindString(FindString);
}

// The colour expected behind a hit. A hit without a background of its own shows the editor's
// colour.
template <class TEditor>
TColor HitBack(TShownOf<TEditor>& E)
{
    const TColor back = E->ExMarks()->Hit()->BkColor();
    return back == clNone ? E->Color() : back;
}

bool Underlined(TShownEx& E, TBitmap& P, int Row, int Col)
{
    const int y = E.Y(Row) + E->CharHeight() - 1;
    return PixelAt(P, E.X(Col) + E->ColWidth() / 2, y) == harness::Rgb(kMark);
}

} // namespace

TEST(ExFindHits, ColoursAndUnderlines)
{
    const struct
    {
        const char* Name;
        bool Color, Underline;
    } cases[] = {{"both", true, true}, {"colour-only", true, false}, {"underline-only", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownEx editor;
        editor->SetText("foo bar foo\r\nbar");
        editor->SetDrawHitColor(c.Color);
        editor->SetDrawHitUnderLine(c.Underline);
        ShowHits(editor, "foo");
        auto picture = editor.Picture(std::string("ex-hits-") + c.Name);
        // The first and last columns of both hits, so a hit drawn one column too short or in the
        // wrong place is noticed.
        for (const int col : {0, 2, 8, 10}) {
            // The case without hit colours expects false, which works only while the hit's
            // background differs from the editor's.
            EXPECT_EQ(Shows(*picture, editor.Cell(0, col), HitBack(editor)), c.Color) << col;
            EXPECT_EQ(Underlined(editor, *picture, 0, col), c.Underline) << col;
        }
        for (const int col : {4, 6}) {
            EXPECT_TRUE(Shows(*picture, editor.Cell(0, col), kWhite)) << col;
            EXPECT_FALSE(Underlined(editor, *picture, 0, col)) << col;
        }
    }
}

TEST(ExFindHits, AHitAcrossAWrapIsDrawnOnBothRows)
{
    TShownEx editor;
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    editor->SetText("abcdefghijklmnopqrXYZabc");
    // The text has 18 letters before "XYZ", so with rows of 20 bytes X and Y take columns 18 and
    // 19 and Z begins the next row. Without the wrap the hit would not be divided.
    ASSERT_EQ(editor->ScreenStrings().RowKind(0), rkWrapped);
    ShowHits(editor, "XYZ");
    auto picture = editor.Picture("ex-hits-wrap");
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 18), HitBack(editor)));
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 19), HitBack(editor)));
    EXPECT_TRUE(Shows(*picture, editor.Cell(1, 0), HitBack(editor)));
    EXPECT_TRUE(Underlined(editor, *picture, 1, 0));
    EXPECT_TRUE(Shows(*picture, editor.Cell(1, 1), kWhite));
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 17), kWhite));
}

TEST(ExFindHits, ASelectedRowKeepsTheSelectionColours)
{
    TShownEx editor;
    editor->SetText("foo bar\r\nx");
    ShowHits(editor, "foo");
    editor->SetCaret(0, 0);
    editor->StartSelection();
    // Covers all seven columns of "foo bar", so the hit lies entirely inside the selection.
    editor->SetCaret(0, 7);
    editor->ExtendSelection();
    auto picture = editor.Picture("ex-hits-selected");
    const TColor back = editor->View()->Colors()->Select()->BkColor();
    const TColor select = back == clNone ? editor->Font()->Color() : back;
    EXPECT_TRUE(Shows(*picture, editor.Cell(0, 1), select));
    // Looks over all three columns of the hit for its background, since a few leftover pixels
    // would already be wrong.
    EXPECT_EQ(Count(*picture, editor.Cell(0, 0, 3), HitBack(editor)), 0);
}

TEST(ExFindHits, OnePaintSearchesALongLineOnce)
{
    TShownEx editor;
    editor->WrapOption()->SetWrapByte(20);
    editor->SetWordWrap(true);
    // The repeated piece is 20 bytes long, the same as the wrap width, so each row starts with
    // "foo". 80 pieces make a single logical line of 1600 bytes.
    std::string line;
    for (int i = 0; i < 80; ++i)
        line += "foo and more text...";
    editor->SetText(line);
    ASSERT_GE(editor->ScreenStrings().Count(), 60);
    // The editor is a child of the host form and would be clipped to it, so the form has to grow
    // before the editor does.
    EnlargeHost(400, editor->Operations().TextTop() + 40 * editor->RowHeight() + 40);
    editor->SetHeight(editor->Operations().TextTop() + 40 * editor->RowHeight() + 40);
    harness::Pump();
    ASSERT_GE(editor->VisibleRowCount(), 40);
    ShowHits(editor, "foo");
    // Paints caused by setting the find string are done before the counter is reset, leaving only
    // the picture's own paint to be counted.
    harness::Pump();
    editor->Searches = 0;
    auto picture = editor.Picture("ex-hits-long-line");
    // The visible rows all belong to one logical line, so searching once per row would give at
    // least 40 here.
    EXPECT_EQ(editor->Searches, 1);
    // What is drawn stays: every row's hit is coloured.
    for (int row = 0; row < 40; row += 13)
        EXPECT_TRUE(Shows(*picture, editor.Cell(row, 0), HitBack(editor))) << row;
}

// What a paint of a page in a long line shows of the line's hits, on either search level.
template <class TEditor>
void CheckPageHits()
{
    // Rows of 20 bytes; the page starts at row Top, the hits reach over its top edge.
    auto fill = [](int N) { return std::string(size_t(N), 'b'); };
    const struct
    {
        const char* Name;
        std::string Line, Find;
        bool WholeWord;
        int Top;
        std::vector<std::pair<int, bool>> Cells; // column of row Top, hit or not
    } cases[] = {
        // A hit from the row above the page.
        {"across-the-top", fill(198) + "XYZ" + fill(400), "XYZ", false, 10, {{0, true}, {1, false}}},
        // The byte before the page makes the first "ab" part of a word.
        {"whole-word-context", fill(200) + "ab.ab." + fill(400), "ab", true, 10, {{0, false}, {1, false}, {3, true}, {4, true}}},
        // Overlapping matches: the hits follow each other from the line's start, so the run's
        // last "a" on the page is left over.
        {"overlapping", fill(201) + std::string(45, 'a') + fill(400), "aa", false, 12, {{4, true}, {5, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownOf<TEditor> editor;
        editor->WrapOption()->SetWrapByte(20);
        editor->SetWordWrap(true);
        editor->SetText(c.Line);
        // The table's column numbers hold only if the rows are exactly 20 bytes long up to this
        // point.
        ASSERT_EQ(editor->ScreenStrings().Text(c.Top).size(), 20u);
        ASSERT_EQ(editor->ScreenStrings().RowKind(c.Top), rkWrapped);
        // In the whole-word case the "b" at byte 199 adjoins the first "ab", which is therefore no
        // hit. The second, at bytes 203 and 204, stands between full stops and gives columns 3 and
        // 4.
        if (c.WholeWord)
            editor->SetExSearchOptions(ExSearchOption(tvWholeWord));
        ShowHits(editor, c.Find);
        // Scrolled after the find string is set, so the page begins in the middle of the line. In
        // the overlapping case the run covers bytes 201 to 245, and pairs taken from its start end
        // at 244. Row 12 starts at 240, so column 4 is in the last hit and column 5 is the odd
        // "a".
        editor->SetTopRow(c.Top);
        harness::Pump();
        auto picture = editor.Picture(std::string("ex-hits-page-") + c.Name);
        for (const auto& [col, hit] : c.Cells)
            EXPECT_EQ(Shows(*picture, editor.Cell(c.Top, col), HitBack(editor)), hit) << col;
    }
}

TEST(ExFindHits, APageInALongLineShowsTheHitsOfTheWholeLine) { CheckPageHits<TCountingEditor>(); }

TEST(OnigPresent, APageInALongLineShowsTheHitsOfTheWholeLine)
{
    {
        TShownOf<TTovikEditorOnig> probe;
        // Stops here when OnigLoaded() is false, so that the page checks are not judged without
        // it. The block's end deletes the probe before they begin.
        ASSERT_TRUE(probe->OnigLoaded());
    }
    CheckPageHits<TTovikEditorOnig>();
}

// ---------------------------------------------------------------------------------------------
// Guide lines and other pictures

namespace {

// The pixel column in the colour over the text area's rows, text and empty.
bool GuideLineAt(TShownEx& E, TBitmap& P, int X, TColor Color, int FromY)
{
    // Samples every third pixel down to the top of row 4. The texts used with it have two rows, so
    // the line must also run on through the empty rows below them.
    for (int y = FromY; y < E.Y(4); y += 3)
        if (PixelAt(P, X, y) != harness::Rgb(Color))
            return false;
    return true;
}

} // namespace

TEST(ExGuideLines, FixedAndCobolLines)
{
    TShownEx editor;
    editor->SetText("line one\r\nline two");
    // Room for 90 columns, so that the lines at columns 72 and 80 are inside the picture.
    const int width = editor->Operations().TextLeft() + 90 * editor->ColWidth() + 30;
    EnlargeHost(width, 300);
    editor->SetWidth(width);
    TVerticalLine* line = editor->VerticalLines()->Items(0);
    line->SetColor(kMark);
    line->SetVisible(true);
    editor->SetCobolColor(kOther);
    editor->SetCobolMode(true);
    auto picture = editor.Picture("ex-guide-lines");
    const int top = editor->Operations().TextTop();
    EXPECT_TRUE(GuideLineAt(editor, *picture, editor.X(80), kMark, top));
    // The line before column 7 is on the last pixel of column 6, whereas those at 72 and 80 are on
    // the first pixel of their column.
    EXPECT_TRUE(GuideLineAt(editor, *picture, editor.X(7) - 1, kOther, top));
    EXPECT_TRUE(GuideLineAt(editor, *picture, editor.X(72), kOther, top));
    // The neighbouring pixel must be free, which pins the line to its exact place.
    EXPECT_FALSE(GuideLineAt(editor, *picture, editor.X(7), kOther, top));
    editor->SetCobolMode(false);
    line->SetVisible(false);
    picture = editor.Picture("ex-guide-lines-off");
    EXPECT_FALSE(GuideLineAt(editor, *picture, editor.X(80), kMark, top));
    EXPECT_FALSE(GuideLineAt(editor, *picture, editor.X(72), kOther, top));
}

TEST(ExGuideLines, TwoClicksOnTheRulerAddAndRemoveALine)
{
    TShownEx editor;
    editor->SetText("abc\r\ndef");
    editor->Ruler()->SetVisible(true);
    editor->SetVerticalLineColor(kMark);
    harness::Pump();
    const int textTop = editor->Operations().TextTop();
    // Both ruler clicks below use y values of 3 or less, so the ruler must take up more than 3
    // pixels above the text.
    ASSERT_GT(textTop, 3);
    harness::Click(editor->Handle(), editor.X(10) + 2, 3);
    ASSERT_EQ(editor->RulerLines()->Count(), 1);
    // The click went 2 pixels into column 10, and the position is that column, not the pixel.
    EXPECT_EQ(editor->RulerLines()->Items(0)->Position(), 10);
    auto picture = editor.Picture("ex-guide-ruler-line");
    // Probed from y 0, so the line has to cross the ruler as well as the text.
    EXPECT_TRUE(GuideLineAt(editor, *picture, editor.X(10) - 1, kMark, 0));
    // The caret stays where it was: the click belonged to the ruler.
    EXPECT_EQ(editor->CaretRow(), 0);
    EXPECT_EQ(editor->Col(), 0);
    // Another pixel of the same column: removal goes by the column, so the user need not hit the
    // same spot again.
    harness::Click(editor->Handle(), editor.X(10) + 1, 2);
    EXPECT_EQ(editor->RulerLines()->Count(), 0);
    picture = editor.Picture("ex-guide-ruler-line-removed");
    EXPECT_FALSE(GuideLineAt(editor, *picture, editor.X(10) - 1, kMark, 0));
    // A click in the text area is the editor's own.
    harness::Click(editor->Handle(), editor.X(2) + 1, editor.Y(1) + 2);
    EXPECT_EQ(editor->RulerLines()->Count(), 0);
    EXPECT_EQ(editor->CaretRow(), 1);
}

TEST(ExGuideLines, EofMarkAndImagebarMarks)
{
    TShownEx editor;
    editor->SetText("ab\r\ncd");
    editor->Marks()->EofMark()->SetColor(kMark);
    editor->Marks()->EofMark()->SetVisible(true);
    editor->Imagebar()->SetVisible(true);
    editor->PutRowMark(0, 1);
    editor->PutRowMark(0, 10);
    harness::Pump();
    auto picture = editor.Picture("ex-eof-imagebar");
    // The mark begins at column 2, right behind "cd" on the last row.
    EXPECT_GT(Count(*picture, editor.Cell(1, 2, 5), kMark), 0);
    // Nothing of the mark's colour may appear well beyond it, in columns 8 to 11.
    EXPECT_EQ(Count(*picture, editor.Cell(1, 8, 4), kMark), 0);
    const TEditorImagebar& bar = *editor->Imagebar();
    const int y = editor.Y(0) + 2;
    const RECT digit{bar.LeftMargin(), y, bar.LeftMargin() + bar.DigitWidth(), y + 11};
    // The built-in images: digits 8 by 11, marks 11 by 11.
    const RECT mark{digit.right, y, digit.right + 11, y + 11};
    const int area = bar.DigitWidth() * 11;
    // Fewer white pixels than the area means that something was drawn; the shape of the digit is
    // not checked.
    EXPECT_LT(Count(*picture, digit, kWhite), area);
    EXPECT_LT(Count(*picture, mark, kWhite), 11 * 11);
    // The same place on row 1, which has no row mark. Its width is the digit's and its height 11,
    // so a blank strip has exactly the same area in white.
    const RECT empty{bar.LeftMargin(), editor.Y(1) + 2, digit.right, editor.Y(1) + 13};
    EXPECT_EQ(Count(*picture, empty, kWhite), area);
}

TEST(ExRowMarks, MatchedBracketsInKakkoColourAndBold)
{
    int ink[2] = {0, 0};
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        TShownEx editor;
        // An outline font, which has a bold face.
        editor->Font()->SetName("DejaVu Sans Mono");
        editor->Font()->SetHeight(-16);
        editor->SetText("x(ab)\r\nyz");
        editor->SetKakkoColor(kMark);
        editor->SetKakkoBold(bold);
        // The caret stands directly before the opening bracket at column 1, whose partner is at
        // column 4.
        editor->SetCaret(0, 1);
        auto picture = editor.Picture(bold ? "ex-paren-bold" : "ex-paren");
        int open = 0, openCol = 0, close = 0, closeCol = 0;
        // Separates a pair that was not found from a pair that was not painted in its colour.
        ASSERT_TRUE(editor->MatchedBrackets(open, openCol, close, closeCol));
        const RECT cell = editor.Cell(0, 1);
        EXPECT_GT(Count(*picture, cell, kMark), 0);
        // Ink: every pixel off the background, the smoothed edges too.
        ink[bold] = (cell.right - cell.left) * (cell.bottom - cell.top) - Count(*picture, cell, kWhite);
        EXPECT_GT(Count(*picture, editor.Cell(0, 4), kMark), 0);
        // The letters between the brackets, at columns 2 and 3, keep their normal colour.
        EXPECT_EQ(Count(*picture, editor.Cell(0, 2, 2), kMark), 0);
    }
    // A bold face covers more pixels than the regular one at the same size, so the two counts have
    // to differ in this direction.
    EXPECT_GT(ink[1], ink[0]);
}
