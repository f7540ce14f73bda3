// The dock's row layout on real windows: wrapping, one-row shrinking, FullSize and Stretch,
// stored positions and gaps, row thickness, both orientations, bound lines, the dock's own
// thickness, its errors, its insert and remove notice and batched arranging.
#include "DockFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dock_layout_test {

using dock_fixtures::TDockForm;
using dock_fixtures::TTestBar;

// What a window is given before it enters the dock. The size is that of its content; the window
// adds its own frame, so 90 by 20 becomes 100 by 24 in a top dock.
struct BarSetup
{
    int W, H; // content
    int Row = 0, Pos = -1;
    TTbrShrinkMode Mode = smNone;
    // Measured on the content, without the frame: a minimum of 60 stops the window at 70.
    int MinAlong = 0;
    bool Full = false, Stretch = false;
};
// Where a window must end up, frame included, in the dock's client coordinates. Row is the
// effective row after the arrangement, which may differ from the row asked for.
struct Placed
{
    int Row, Left, Top, Width, Height;
};
// Expected runs parallel to Bars, in order of creation and not of place, and must not be shorter,
// since the loop indexes it unchecked.
struct LayoutCase
{
    const char* Name;
    bool OneRow;
    std::vector<BarSetup> Bars;
    std::vector<Placed> Expected;
    int DockHeight;
};

// A top dock 250 wide; a window's frame is 10 along (2 + the 6-pixel handle + 2) and 4 across.
TEST(TbrDockLayout, RowsOfATopDock)
{
    // In the first case the third window would end at 300, past 250, so it starts row 1 at top 24.
    // With a stored position of 200 a 100-wide window would end 50 too far and is moved back to
    // 150. When three windows need 300 on a single row, closing the gaps is not enough: they stand
    // at 0, 100 and 200 and the last runs over the edge. A stretched last window also takes the
    // gap before it, starting at 50 instead of 60.
    const std::vector<LayoutCase> cases = {
        {"third of three 100s wraps", false,
         {{90, 20}, {90, 20}, {90, 20}},
         {{0, 0, 0, 100, 24}, {0, 100, 0, 100, 24}, {1, 0, 24, 100, 24}}, 48},
        {"one row: only the shrinking window gives", true,
         {{90, 20}, {90, 20, 0, -1, smShrink, 30}, {90, 20}},
         {{0, 0, 0, 100, 24}, {0, 100, 0, 50, 24}, {0, 150, 0, 100, 24}}, 24},
        {"one row: down to its minimum, no further", true,
         {{90, 20}, {90, 20, 0, -1, smShrink, 60}, {90, 20}},
         {{0, 0, 0, 100, 24}, {0, 100, 0, 70, 24}, {0, 170, 0, 100, 24}}, 24},
        {"FullSize has a row alone and spans the dock", false,
         {{40, 20}, {40, 20, 0, 60, smNone, 0, true}},
         {{1, 0, 24, 50, 24}, {0, 0, 0, 250, 24}}, 48},
        {"rows 0 and 2 become 0 and 1", false,
         {{40, 20, 0}, {40, 20, 2}},
         {{0, 0, 0, 50, 24}, {1, 0, 24, 50, 24}}, 48},
        {"a row is its thickest window plus 4", false,
         {{40, 20}, {40, 30}},
         {{0, 0, 0, 50, 34}, {0, 50, 0, 50, 34}}, 34},
        {"a gap is kept while there is room", false,
         {{40, 20, 0, 0}, {40, 20, 0, 120}},
         {{0, 0, 0, 50, 24}, {0, 120, 0, 50, 24}}, 24},
        {"a gap past the end is taken back", false,
         {{90, 20, 0, 0}, {90, 20, 0, 200}},
         {{0, 0, 0, 100, 24}, {0, 150, 0, 100, 24}}, 24},
        {"with excess the gaps close", true,
         {{90, 20, 0, 0}, {90, 20, 0, 120}, {90, 20, 0, 240}},
         {{0, 0, 0, 100, 24}, {0, 100, 0, 100, 24}, {0, 200, 0, 100, 24}}, 24},
        {"Stretch takes the next gap", false,
         {{40, 20, 0, 0, smNone, 0, false, true}, {40, 20, 0, 150}},
         {{0, 0, 0, 150, 24}, {0, 150, 0, 50, 24}}, 24},
        {"Stretch last on its row runs to the end", false,
         {{40, 20, 0, 0}, {40, 20, 0, 60, smNone, 0, false, true}},
         {{0, 0, 0, 50, 24}, {0, 50, 0, 200, 24}}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, so no row or position carries over from the one before.
        TDockForm f(dpTop, 250, 200);
        f.Dock->SetLimitToOneRow(c.OneRow);
        std::vector<TTestBar*> bars;
        // The dock is held until the whole set is in, so the result comes from one arrangement of
        // complete settings and not from a series of partial ones.
        f.Dock->BeginArrangeUpdate();
        for (const auto& s : c.Bars) {
            auto* bar = new TTestBar(f.Form.get(), s.W, s.H, s.Mode, s.MinAlong);
            // Row, position and the two flags are set before the parent, so the window already has
            // its place when it joins the dock.
            bar->SetDockRow(s.Row);
            bar->SetDockPos(s.Pos);
            bar->SetFullSize(s.Full);
            bar->SetStretch(s.Stretch);
            bar->SetParent(f.Dock);
            bars.push_back(bar);
        }
        f.Dock->EndArrangeUpdate();
        for (size_t i = 0; i < bars.size(); ++i) {
            const Placed& e = c.Expected[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i]->EffectiveRow(), e.Row);
            EXPECT_EQ(bars[i]->Left(), e.Left);
            EXPECT_EQ(bars[i]->Top(), e.Top);
            EXPECT_EQ(bars[i]->Width(), e.Width);
            EXPECT_EQ(bars[i]->Height(), e.Height);
        }
        EXPECT_EQ(f.Dock->Height(), c.DockHeight);
        // The dock's length stays that of the form even where the windows need more than 250.
        EXPECT_EQ(f.Dock->Width(), 250);
    }
}

// No row or position is given to these windows here, so the order of adding must decide between
// them. With the frame they are 60, 70 and 80 wide, hence lefts of 0, 60 and 130.
TEST(TbrDockLayout, WindowsOfOnePlaceKeepTheirOrderThroughArrangements)
{
    TDockForm f(dpTop, 400, 200);
    std::vector<TTestBar*> bars;
    for (int w : {50, 60, 70})
        bars.push_back(f.Add(w, 20));
    // Repeated because an arrangement that swapped equal windows, or stored a shifted position,
    // might show it only in a later round.
    for (int round = 0; round < 3; ++round) {
        f.Dock->ArrangeDockedWindows();
        EXPECT_EQ(bars[0]->Left(), 0) << round;
        EXPECT_EQ(bars[1]->Left(), 60) << round;
        EXPECT_EQ(bars[2]->Left(), 130) << round;
    }
}

TEST(TbrDockLayout, EmptyDockIsOnePixelWithFixAlignElseNothing)
{
    TDockForm f;
    EXPECT_EQ(f.Dock->Height(), 0);
    f.Dock->SetFixAlign(true);
    EXPECT_EQ(f.Dock->Height(), 1);
    auto* bar = f.Add(40, 20);
    EXPECT_EQ(f.Dock->Height(), 24);
    // A hidden window takes no room, so the dock counts as empty again although the window is
    // still its child.
    bar->Hide();
    EXPECT_EQ(f.Dock->Height(), 1);
}

// Rows become columns here. Two windows of 100 fill 200 of the 250 pixels of height; a third would
// need 300, so it opens a second column at left 24 and the dock grows to 48 wide.
TEST(TbrDockLayout, LeftDockSwapsTheAxes)
{
    TDockForm f(dpLeft, 300, 250);
    TTestBar* bars[3];
    f.Dock->BeginArrangeUpdate();
    // The reference to the pointer is needed so that the loop fills the array itself.
    for (auto*& bar : bars)
        bar = f.Add(90, 20); // 90 along, 20 across
    f.Dock->EndArrangeUpdate();
    EXPECT_EQ(f.Dock->Height(), 250);
    EXPECT_EQ(f.Dock->Width(), 48);
    const RECT expected[] = {{0, 0, 24, 100}, {0, 100, 24, 200}, {24, 0, 48, 100}};
    for (int i = 0; i < 3; ++i) {
        RECT r = bars[i]->BoundsRect();
        EXPECT_TRUE(EqualRect(&r, &expected[i])) << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // The frame's 10 pixels are now taken from the height and its 4 from the width: a window
        // 24 by 100 leaves a client of 20 by 90.
        EXPECT_EQ(bars[i]->ClientWidth(), 20) << "the handle lies along the top";
        EXPECT_EQ(bars[i]->ClientHeight(), 90);
    }
}

TEST(TbrDockLayout, BoundLinesAddTheirPixelsAndBottomDocksKeepTheirBottomEdge)
{
    TDockForm top;
    // With four lines, one pixel goes at each side: 24 + 2 high outside, 250 - 2 wide inside.
    top.Dock->SetBoundLines(blTop | blBottom | blLeft | blRight);
    auto* bar = top.Add(90, 20);
    EXPECT_EQ(top.Dock->Height(), 26);
    EXPECT_EQ(top.Dock->ClientWidth(), 248);
    EXPECT_EQ(top.Dock->ClientHeight(), 24);
    RECT window;
    GetWindowRect(bar->Handle(), &window);
    POINT dockOrigin{0, 0};
    ClientToScreen(top.Dock->Handle(), &dockOrigin);
    // The lines lie outside the dock's client area, so the first row still starts at client
    // position 0.
    EXPECT_EQ(window.top - dockOrigin.y, 0);

    TDockForm bottom(dpBottom, 250, 200);
    bottom.Dock->SetBoundLines(blTop);
    for (int rows = 1; rows <= 3; ++rows) {
        // A window is 210 long with its frame, so two do not fit in 250 and each one added opens a
        // new row. At three rows the dock is 1 + 72 = 73 high and its top has moved up to 127.
        bottom.Add(200, 20);
        EXPECT_EQ(bottom.Dock->Height(), 1 + 24 * rows);
        EXPECT_EQ(bottom.Dock->Top() + bottom.Dock->Height(), 200) << rows;
    }
}

TEST(TbrDockLayout, ErrorsOfPositionAndParent)
{
    TDockForm f;
    f.Add(40, 20);
    try {
        f.Dock->SetPosition(dpLeft);
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot change Position of a TTbrDock if it already contains controls");
    }
    // The refused change must leave both the position and the align that goes with it as they
    // were.
    EXPECT_EQ(f.Dock->Position(), dpTop);
    EXPECT_EQ(f.Dock->Align(), alTop);

    auto* inner = new TTbrDock(f.Form.get());
    auto* tool = new TTbrToolWindow(f.Form.get());
    // This tool window is a plain child of the form, so the refusal does not depend on its being
    // docked.
    tool->SetParent(f.Form.get());
    for (TWinControl* parent : std::vector<TWinControl*>{f.Dock, tool}) {
        try {
            inner->SetParent(parent);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "A TTbrDock control cannot be placed inside a tool window or another TTbrDock");
        }
        // The refused dock is left without a parent, which also gives the second round the same
        // starting point as the first.
        EXPECT_EQ(inner->Parent(), nullptr);
    }
    // Without windows the position may change, and the align follows.
    TDockForm empty;
    // The top comes last so that it is a real change, since the dock starts there.
    const std::pair<TTbrDockPosition, TAlign> aligns[] = {
        {dpBottom, alBottom}, {dpLeft, alLeft}, {dpRight, alRight}, {dpTop, alTop}};
    for (auto [position, align] : aligns) {
        empty.Dock->SetPosition(position);
        EXPECT_EQ(empty.Dock->Align(), align);
    }
}

// Showing and hiding count as inserting and removing: three notices come although the window is
// added to the dock once.
TEST(TbrDockLayout, InsertRemoveNoticeOnShowingAndHiding)
{
    TDockForm f;
    std::vector<std::pair<bool, TTbrCustomDockableWindow*>> seen;
    f.Dock->SetOnInsertRemoveBar([&](TObject* Sender, bool Inserting, TTbrCustomDockableWindow* Bar) {
        EXPECT_EQ(Sender, f.Dock);
        seen.push_back({Inserting, Bar});
    });
    auto* bar = f.Add(40, 20);
    bar->Hide();
    bar->Show();
    using Seen = std::vector<std::pair<bool, TTbrCustomDockableWindow*>>;
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(seen, (Seen{{true, bar}, {false, bar}, {true, bar}}));
    EXPECT_EQ(f.Dock->VisibleBarCount(), 1);
    // Freeing a visible window takes it out of the dock's counts and lets the dock shrink back to
    // nothing.
    delete bar;
    EXPECT_EQ(f.Dock->VisibleBarCount(), 0);
    EXPECT_EQ(f.Dock->DockCount(), 0);
    EXPECT_EQ(f.Dock->Height(), 0);
}

// Counts the arrangements that run.
class TBaseCountingBar : public TTestBar
{
public:
    using TTestBar::TTestBar;
    // The arrangement asks a window for its size through this method, so the number of calls tells
    // whether one ran.
    void BaseSizeOf(SIZE& Size) override
    {
        ++Measured;
        TTestBar::BaseSizeOf(Size);
    }
    int Measured = 0;
};

TEST(TbrDockLayout, NestedArrangeUpdatesArrangeOnce)
{
    TDockForm f;
    auto* a = f.Add<TBaseCountingBar>(40, 20);
    auto* b = f.Add<TBaseCountingBar>(40, 20);
    a->Measured = 0;
    f.Dock->ArrangeDockedWindows();
    // One arrangement may measure a window more than once, so the test takes the number from a
    // trial run and assumes none.
    const int perArrangement = a->Measured;
    ASSERT_GT(perArrangement, 0);

    a->Measured = 0;
    // Begin and end calls nest: the three changes below are held until the outer end, and the
    // inner end must not release them.
    f.Dock->BeginArrangeUpdate();
    f.Dock->BeginArrangeUpdate();
    a->SetDockPos(100);
    b->SetDockRow(1);
    f.Dock->SetFixAlign(true);
    f.Dock->EndArrangeUpdate();
    EXPECT_EQ(a->Measured, 0);
    f.Dock->EndArrangeUpdate();
    // The same number as in the trial run means three changes cost a single arrangement. The two
    // checks after it show that the held changes were really applied.
    EXPECT_EQ(a->Measured, perArrangement);
    EXPECT_EQ(a->Left(), 100);
    EXPECT_EQ(b->EffectiveRow(), 1);
}

// Row 0 covers offsets 0 to 23 and row 1, 34 thick, covers 24 to 57. Offset 58 lies past the last
// row and gives 2, the number a new row would have.
TEST(TbrDockLayout, RowThicknessAndRowAtOffset)
{
    TDockForm f;
    f.Dock->BeginArrangeUpdate();
    auto* a = f.Add(40, 20);
    auto* b = f.Add(40, 30);
    b->SetDockRow(1);
    b->SetFullSize(true);
    f.Dock->EndArrangeUpdate();
    (void)a;
    // Starts as true so that the first call has to write false itself.
    bool full = true;
    EXPECT_EQ(f.Dock->RowThickness(0, &full), 24);
    EXPECT_FALSE(full);
    EXPECT_EQ(f.Dock->RowThickness(1, &full), 34);
    EXPECT_TRUE(full);
    // A row that does not exist has no thickness, and the flag's pointer may be left out.
    EXPECT_EQ(f.Dock->RowThickness(-1), 0);
    const std::pair<int, int> offsets[] = {{0, 0}, {23, 0}, {24, 1}, {57, 1}, {58, 2}};
    for (auto [offset, row] : offsets)
        EXPECT_EQ(f.Dock->RowAtOffset(offset), row) << offset;
}

} // namespace dock_layout_test
