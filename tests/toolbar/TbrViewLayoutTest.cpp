// Views: the layout's rules, keeping the viewer list in step with the tree (inline groups and
// their link cycles included), the flicker-free repaint, and no GDI object left behind.
#include "TbrViewHost.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tbrviewlayout_test {

using tbrview::TViewHost;

// An item whose viewer measures a fixed size, so that the layout's arithmetic is plain.
class TSizedItem : public TTbrCustomItem
{
public:
    TSizedItem(int W, int H, TTbrItemStyle Style) : TTbrCustomItem(nullptr), Size{W, H} { SetItemStyle(Style); }
    TTbrItemViewerClass ItemViewerClass(TTbrView*) const override { return &MakeViewer; }
    SIZE Size;

private:
    class TSizedViewer : public TTbrItemViewer
    {
    public:
        using TTbrItemViewer::TTbrItemViewer;
        // Ignores the canvas and overwrites both sizes, so no font influences the positions
        // expected below. The downcast holds because TSizedItem alone hands out the private
        // MakeViewer.
        void CalcSize(TCanvas*, int& W, int& H) override
        {
            W = static_cast<TSizedItem*>(Item())->Size.cx;
            H = static_cast<TSizedItem*>(Item())->Size.cy;
        }
    };
    static TTbrItemViewer* MakeViewer(TTbrView* View, TTbrCustomItem* Item, int Level)
    {
        return new TSizedViewer(View, Item, Level);
    }
};

TSizedItem* AddSized(TViewHost& Host, int W, int H, TTbrItemStyle Style = DefaultItemStyle, TTbrItemOptions Options = 0)
{
    auto* item = new TSizedItem(W, H, Style);
    item->SetOptions(Options);
    Host.Root->Add(item);
    return item;
}

constexpr TTbrItemStyle Sep = isSeparator;

// Brings the layout up to date before reading, so a test may add items or change the wrap offset
// and ask again at once. The rectangle is a copy and does not follow later moves.
RECT BoundsOf(TViewHost& Host, TTbrCustomItem* Item)
{
    Host.View->EnsurePositions();
    return Host.ViewerOf(Item)->BoundsRect();
}

void ExpectRect(const RECT& R, int L, int T, int Rt, int B)
{
    EXPECT_EQ(R.left, L);
    EXPECT_EQ(R.top, T);
    EXPECT_EQ(R.right, Rt);
    EXPECT_EQ(R.bottom, B);
}

std::vector<bool> ShownFlags(TViewHost& Host)
{
    Host.View->EnsurePositions();
    std::vector<bool> shown;
    for (int i = 0; i < Host.View->ViewerCount(); ++i)
        shown.push_back(Host.View->Viewers(i)->Show());
    return shown;
}

TEST(TbrViewLayout, SeparatorsCollapse)
{
    struct Case
    {
        std::vector<bool> Separators;
        std::vector<bool> Shown;
    };
    // A separator needs a shown item on both sides, and of a run between items the first one
    // stays. In the first row the leading separator and the trailing three vanish; in the second,
    // index 1 stays and index 2 goes.
    const Case cases[] = {
        {{true, false, false, true, true, true}, {false, true, true, false, false, false}},
        {{false, true, true, false}, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        TViewHost host(false);
        for (bool separator : c.Separators)
            AddSized(host, 30, separator ? 6 : 18, separator ? Sep : DefaultItemStyle);
        EXPECT_EQ(ShownFlags(host), c.Shown);
    }
    TViewHost empty;
    empty.View->EnsurePositions();
    EXPECT_EQ(empty.View->BaseSize().cx, 23);
    EXPECT_EQ(empty.View->BaseSize().cy, 22);
}

TEST(TbrViewLayout, WrappingAndLineSeparators)
{
    {
        // Two items end at 80; a third would end at 120, past the offset of 100, and starts a new
        // line at y 22. WrappedLines counts the breaks, so two lines give 1.
        TViewHost host(true, tbvoHorizontal, 100);
        TSizedItem* items[3];
        for (auto*& item : items)
            item = AddSized(host, 40, 22);
        ExpectRect(BoundsOf(host, items[1]), 40, 0, 80, 22);
        ExpectRect(BoundsOf(host, items[2]), 0, 22, 40, 44);
        EXPECT_EQ(host.View->WrappedLines(), 1);
        host.View->SetWrapOffset(0);
        ExpectRect(BoundsOf(host, items[2]), 80, 0, 120, 22);
        EXPECT_EQ(host.View->WrappedLines(), 0);
    }
    {
        // The separator and what follows it would end beyond the wrap offset: a line separator.
        TViewHost host(true, tbvoHorizontal, 100);
        AddSized(host, 40, 22);
        AddSized(host, 40, 22);
        // The separator alone would end at 86 and fit, but the item after it would end at 126, so
        // the break falls at the separator. It then lies across the full 100: its measured width
        // of 6 becomes its height, 22 to 28.
        TSizedItem* separator = AddSized(host, 6, 22, Sep);
        TSizedItem* after = AddSized(host, 40, 22);
        host.View->EnsurePositions();
        EXPECT_TRUE(host.ViewerOf(separator)->State() & vsLineSeparator);
        ExpectRect(BoundsOf(host, separator), 0, 22, 100, 28);
        ExpectRect(BoundsOf(host, after), 0, 28, 40, 50);
    }
    for (TTbrItemStyle extra : {TTbrItemStyle(0), TTbrItemStyle(isNoForcedBreak)}) {
        // A separator on a line that a wrap started breaks again, unless isNoForcedBreak.
        SCOPED_TRACE(extra);
        TViewHost host(true, tbvoHorizontal, 100);
        for (int i = 0; i < 3; ++i)
            AddSized(host, 40, 22);
        // The third item wrapped to x 0, so the separator and the last item would end at 46 and
        // 66, well within 100. Lack of room cannot cause a break here; the earlier wrap does.
        TSizedItem* separator = AddSized(host, 6, 22, Sep | extra);
        AddSized(host, 20, 22);
        host.View->EnsurePositions();
        EXPECT_EQ((host.ViewerOf(separator)->State() & vsLineSeparator) != 0, extra == 0);
        if (extra)
            ExpectRect(BoundsOf(host, separator), 40, 22, 46, 44);
    }
}

TEST(TbrViewLayout, LineFinishing)
{
    {
        // Separators and fill-line items take the line's thickness; others are centred.
        TViewHost host;
        // The 30-high item sets the line's thickness. The 10-high separator and fill item are
        // stretched to 0..30, while the plain one is centred: (30 - 10) / 2 gives a top of 10.
        AddSized(host, 40, 30);
        TSizedItem* separator = AddSized(host, 6, 10, Sep);
        TSizedItem* fill = AddSized(host, 20, 10, DefaultItemStyle | isFillLine);
        TSizedItem* plain = AddSized(host, 20, 10);
        AddSized(host, 20, 30);
        ExpectRect(BoundsOf(host, separator), 40, 0, 46, 30);
        ExpectRect(BoundsOf(host, fill), 46, 0, 66, 30);
        ExpectRect(BoundsOf(host, plain), 66, 10, 86, 20);
    }
    for (int wrap : {100, 0}) {
        // isAlignRight moves the rest of its line to the end, only with a wrap offset.
        SCOPED_TRACE(wrap);
        TViewHost host(true, tbvoHorizontal, wrap);
        AddSized(host, 40, 22);
        AddSized(host, 40, 22);
        // With the offset, 80 + 40 exceeds 100, so the item wraps and its right edge moves to 100,
        // its left to 60. Without one there is no line end to align to.
        TSizedItem* right = AddSized(host, 40, 22, DefaultItemStyle | isAlignRight);
        if (wrap)
            ExpectRect(BoundsOf(host, right), 60, 22, 100, 44);
        else
            ExpectRect(BoundsOf(host, right), 80, 0, 120, 22);
    }
    {
        // Equal widths: image-above buttons with ioEqualWidth take the widest's width.
        auto images = tbrview::RedSquareImages();
        // Declared after the image list, so the host is destroyed first and the items' plain
        // pointers to the list stay valid until then.
        TViewHost host;
        TTbrCustomItem* items[] = {host.Add("短"), host.Add("ずっと長い見出し"), host.Add("中くらい")};
        for (TTbrCustomItem* item : items) {
            item->SetImages(images.get());
            item->SetImageIndex(0);
            item->SetOptions(ioImageAbove | ioEqualWidth);
        }
        const int widest = tbrview::ViewTextWidth(host.View, "ずっと長い見出し") + 12;
        for (TTbrCustomItem* item : items) {
            RECT r = BoundsOf(host, item);
            EXPECT_EQ(r.right - r.left, widest) << item->Caption();
        }
    }
}

TEST(TbrViewLayout, OrientationsMarginsAndMixedLooks)
{
    {
        // A vertical view: columns wrap to the right, then X is mirrored.
        TViewHost host(true, tbvoVertical, 100);
        // Before mirroring, a and b form a column 30 wide and c, which would end at 120, starts a
        // second one 20 wide. a is centred at 5..25, c lies at 30..50. Mirroring in the total
        // width of 50 turns x into 50 - x: a becomes 25..45, b 20..50 and c 0..20.
        TSizedItem* a = AddSized(host, 20, 40);
        TSizedItem* b = AddSized(host, 30, 40);
        TSizedItem* c = AddSized(host, 20, 40);
        ExpectRect(BoundsOf(host, a), 25, 0, 45, 40);
        ExpectRect(BoundsOf(host, b), 20, 40, 50, 80);
        ExpectRect(BoundsOf(host, c), 0, 0, 20, 40);
    }
    {
        TViewHost host(true, tbvoFloating);
        // The floating view keeps margins around its item: 4 + 40 + 4 gives the width of 48, and 2
        // + 20 + 1 the height of 23.
        TSizedItem* a = AddSized(host, 40, 20);
        ExpectRect(BoundsOf(host, a), 4, 2, 44, 22);
        EXPECT_EQ(static_cast<tbrview::THostView*>(host.View)->NewSize().cx, 48);
        EXPECT_EQ(static_cast<tbrview::THostView*>(host.View)->NewSize().cy, 23);
    }
    {
        // In a popup, a menu line after toolbar-like items starts below them.
        TViewHost host(false);
        TSizedItem* t = AddSized(host, 40, 20, DefaultItemStyle, ioToolbarLook | ioToolbarMetrics);
        TSizedItem* u = AddSized(host, 20, 24, DefaultItemStyle, ioToolbarLook | ioToolbarMetrics);
        TSizedItem* m = AddSized(host, 70, 18);
        ExpectRect(BoundsOf(host, t), 0, 0, 40, 20);
        ExpectRect(BoundsOf(host, u), 40, 0, 60, 24);
        ExpectRect(BoundsOf(host, m), 0, 24, 70, 42);
    }
}

TEST(TbrViewLayout, TallPopupScrolls)
{
    TViewHost host(false);
    // Thirty items of 20 need 600 pixels, so the height is capped at 400. Item 18 spans 360 to 380
    // and shows; item 19 would end exactly at 400 and is still hidden while the view can scroll
    // down.
    host.View->SetMaxHeight(400);
    std::vector<TSizedItem*> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(AddSized(host, 80, 20));
    host.ShowLaidOut();
    EXPECT_EQ(host.View->ScrollOffset(), 0);
    EXPECT_FALSE(host.View->CanScrollUp());
    EXPECT_TRUE(host.View->CanScrollDown());
    EXPECT_TRUE(host.ViewerOf(items[18])->Show()) << "ends 19 pixels before the bottom";
    EXPECT_FALSE(host.ViewerOf(items[19])->Show());
    EXPECT_TRUE(host.ViewerOf(items[19])->OffEdge());
    EXPECT_TRUE(host.ViewerOf(items[29])->OffEdge());
    EXPECT_FALSE(host.ViewerOf(items[0])->OffEdge());
    EXPECT_EQ(host.Height(), 400);
}

// ---- Keeping in step with the tree ----------------------------------------------------------

using TLevels = std::vector<std::pair<TTbrCustomItem*, int>>;

// Pairs each viewer's item with its depth, so one comparison covers order, identity and nesting.
// It does not call EnsurePositions: the list has to be right as soon as a change to the tree
// returns.
TLevels ViewerLevels(TTbrView* View)
{
    TLevels levels;
    for (int i = 0; i < View->ViewerCount(); ++i)
        levels.emplace_back(View->Viewers(i)->Item(), View->Viewers(i)->GroupLevel());
    return levels;
}

TEST(TbrViewTree, InsertDeleteMoveAndGroups)
{
    TViewHost host;
    TTbrCustomItem* a = host.Add("A");
    TTbrCustomItem* group = host.Add("G", nullptr, isInlineGroup);
    TTbrCustomItem* g1 = host.Add("g1", group);
    TTbrCustomItem* b = host.Add("B");
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{a, 0}, {group, 0}, {g1, 1}, {b, 0}}));

    // A last child of the group goes to the end of the group's viewers.
    TTbrCustomItem* g2 = host.Add("g2", group);
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{a, 0}, {group, 0}, {g1, 1}, {g2, 1}, {b, 0}}));
    // Nested groups.
    TTbrCustomItem* inner = new TTbrCustomItem(nullptr);
    inner->SetItemStyle(isInlineGroup);
    // h1 joins while inner is still detached, so InsertItem has to bring in a whole subtree at
    // once; h2 is added when inner is already shown. Both ways must give viewers at level 2.
    TTbrCustomItem* h1 = host.Add("h1", inner);
    group->InsertItem(1, inner);
    TTbrCustomItem* h2 = host.Add("h2", inner);
    EXPECT_EQ(ViewerLevels(host.View),
              (TLevels{{a, 0}, {group, 0}, {g1, 1}, {inner, 1}, {h1, 2}, {h2, 2}, {g2, 1}, {b, 0}}));
    // Deleting a group takes its viewers with it; moving keeps levels.
    delete inner;
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{a, 0}, {group, 0}, {g1, 1}, {g2, 1}, {b, 0}}));
    // Indexes count the root's children, not viewers: a goes from 0 to 2 in {a, group, b} and
    // passes the group together with its two children.
    host.Root->Move(0, 2);
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{group, 0}, {g1, 1}, {g2, 1}, {b, 0}, {a, 0}}));
    group->Move(1, 0);
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{group, 0}, {g2, 1}, {g1, 1}, {b, 0}, {a, 0}}));
    delete a;
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{group, 0}, {g2, 1}, {g1, 1}, {b, 0}}));
}

TEST(TbrViewTree, UpdatesLayOutOnce)
{
    TViewHost host;
    host.ShowLaidOut();
    int before = host.Layouts();
    host.Add("A");
    EXPECT_EQ(host.Layouts(), before + 1);
    before = host.Layouts();
    // The index -1 and the null item go with a notice about no single child. Two additions and a
    // caption change then leave the counter alone until the matching ckEndUpdate, which covers all
    // three with one layout.
    host.Root->NotifyChange(ckBeginUpdate, -1, nullptr);
    host.Add("B");
    host.Add("C");
    host.Root->Items(0)->SetCaption("AA");
    EXPECT_EQ(host.Layouts(), before);
    host.Root->NotifyChange(ckEndUpdate, -1, nullptr);
    EXPECT_EQ(host.Layouts(), before + 1);
    EXPECT_EQ(host.View->ViewerCount(), 3);
}

TEST(TbrViewTree, LinksAndFreedItems)
{
    TViewHost host;
    host.Add("A");
    auto* other = new TTbrCustomItem(nullptr);
    TTbrCustomItem* x = host.Add("X", other);
    TTbrCustomItem* y = host.Add("Y", other);
    // The link replaces the root's own children instead of joining them: A loses its viewer, and x
    // and y stand at level 0 because no group lies between.
    host.Root->SetLinkSubitems(other);
    EXPECT_EQ(host.View->SubitemSource(), other);
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{x, 0}, {y, 0}}));
    // The link target freed while shown: back to the root's own children.
    delete other;
    EXPECT_EQ(host.View->SubitemSource(), host.Root);
    EXPECT_EQ(host.View->ViewerCount(), 1);

    // The parent item itself freed while the view shows it.
    auto* parent = new TTbrCustomItem(nullptr);
    host.Add("P1", parent);
    // This view is a local and outlives its parent item. The deletion has to clear both item
    // pointers and the viewers, or the view would keep addresses of freed items.
    TTbrView view(nullptr, nullptr, parent, &host, true, false);
    view.EnsurePositions();
    delete parent;
    EXPECT_EQ(view.ParentItem(), nullptr);
    EXPECT_EQ(view.SubitemSource(), nullptr);
    EXPECT_EQ(view.ViewerCount(), 0);
}

TEST(TbrViewTree, DeletedItemShownThroughTwoGroupsThenPainted)
{
    TViewHost host;
    auto* shared = new TTbrCustomItem(nullptr);
    TTbrCustomItem* a = host.Add("共有A", shared);
    TTbrCustomItem* b = host.Add("共有B", shared);
    for (int i = 0; i < 2; ++i)
        host.Add("G", nullptr, isInlineGroup)->SetLinkSubitems(shared);
    host.ShowLaidOut();
    // Each of the two groups has its own viewer and one for each shared child: 2 * (1 + 2) = 6.
    // Deleting a takes one viewer from each group, leaving 4; deleting shared leaves the two
    // groups alone.
    EXPECT_EQ(host.View->ViewerCount(), 6);
    delete a;
    EXPECT_EQ(host.View->ViewerCount(), 4);
    EXPECT_EQ(host.View->Find(a), nullptr);
    auto picture = harness::PrintClient(host.Handle());
    harness::Pump();
    EXPECT_NE(host.View->Find(b), nullptr);
    delete shared;
    EXPECT_EQ(host.View->ViewerCount(), 2);
    harness::PrintClient(host.Handle());
}

TEST(TbrViewTree, ChangesRepaintWithoutFlicker)
{
    TViewHost host;
    host.Add("ファイル(&F)");
    host.Add("編集(&E)");
    host.ShowLaidOut();
    harness::Pump();
    host.Add("表示(&V)");
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(host.Handle(), &update, FALSE)) << "painted at once, nothing left pending";
    // The screen is read before PrintClient draws anything. The print is a fresh picture, so a
    // pixel that differs is one the change failed to repaint.
    auto screen = harness::CaptureClientAsItStands(host.Handle());
    auto print = harness::PrintClient(host.Handle());
    harness::SavePng(*screen, "relayout-screen.png");
    ASSERT_EQ(screen->Width(), print->Width());
    ASSERT_EQ(screen->Height(), print->Height());
    int different = 0;
    for (int y = 0; y < screen->Height(); ++y)
        for (int x = 0; x < screen->Width(); ++x)
            different += screen->Pixel(x, y) != print->Pixel(x, y);
    EXPECT_EQ(different, 0);
}

// ---- Link cycles ---------------------------------------------------------------------------

TEST(TbrViewCycles, GroupsLinkingTheirParent)
{
    for (int groups : {1, 2}) {
        SCOPED_TRACE(groups);
        TViewHost host;
        TTbrCustomItem* first = host.Add("A");
        // The root gets three children in both runs: A, G, B or A, G, G. That makes 6 viewers with
        // one group and 9 with two: inside an opened group, a group linking to the same root is
        // listed but not opened again.
        for (int i = 0; i < 3 - 1; ++i)
            if (i < groups)
                host.Add("G", nullptr, isInlineGroup)->SetLinkSubitems(host.Root);
            else
                host.Add("B");
        // The root's three children once at the top and once inside each group.
        EXPECT_EQ(host.View->ViewerCount(), 3 * (1 + groups));
        host.ShowLaidOut();
        int before = host.Layouts();
        host.Add("C");
        EXPECT_EQ(host.View->ViewerCount(), 4 * (1 + groups));
        EXPECT_EQ(host.Layouts(), before + 1) << "one layout per change";
        // A change of a child reaches every viewer of it, once through each group.
        first->SetChecked(true);
        // No messages are pumped after SetChecked, so the pending bits are still set and can be
        // counted.
        int pending = 0;
        for (int i = 0; i < host.View->ViewerCount(); ++i)
            if (host.View->Viewers(i)->Item() == first)
                pending += (host.View->Viewers(i)->State() & vsRepaintPending) != 0;
        EXPECT_EQ(pending, 1 + groups);
    }
}

TEST(TbrViewCycles, GroupsLinkingEachOther)
{
    TViewHost host;
    auto* other = new TTbrCustomItem(nullptr);
    TTbrCustomItem* a = host.Add("A");
    TTbrCustomItem* g1 = host.Add("G1", nullptr, isInlineGroup);
    TTbrCustomItem* q = host.Add("Q", other);
    TTbrCustomItem* g2 = host.Add("G2", other, isInlineGroup);
    g1->SetLinkSubitems(other);
    g2->SetLinkSubitems(host.Root);
    // The root shows g1, which opens other; there g2 opens the root again. The g1 at level 2 links
    // to other, which an enclosing group has already opened, so it stays a single viewer and the
    // cycle ends.
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{a, 0}, {g1, 0}, {q, 1}, {g2, 1}, {a, 2}, {g1, 2}}));
    host.ShowLaidOut();
    delete other;
    EXPECT_EQ(ViewerLevels(host.View), (TLevels{{a, 0}, {g1, 0}}));
}

// ---- GDI objects ---------------------------------------------------------------------------

TEST(TbrViewGdi, PaintsAndRelayoutsLeaveNothing)
{
    auto images = tbrview::RedSquareImages();
    TViewHost strip(true, tbvoVertical);
    TViewHost menu(false);
    for (int i = 0; i < 8; ++i) {
        TTbrCustomItem* item = strip.Add("縦書き" + std::to_string(i));
        item->SetImages(images.get());
        item->SetImageIndex(i % 2 ? 0 : -1);
        item->SetChecked(i % 3 == 0);
        item->SetEnabled(i != 5);
        if (i == 6)
            item->SetItemStyle(DefaultItemStyle | isHasSubmenu | isSplitButton);
    }
    menu.Root->SetSubMenuImages(images.get());
    for (int i = 0; i < 30; ++i) {
        TTbrCustomItem* item = menu.Add("メニュー行(&" + std::to_string(i % 10) + ")\tCtrl+" + std::to_string(i % 10));
        item->SetChecked(i % 4 == 0);
        item->SetRadioItem(i % 8 == 0);
        item->SetImageIndex(i % 5 == 0 ? 0 : -1);
        item->SetEnabled(i % 7 != 3);
        if (i % 6 == 1)
            item->SetItemStyle(DefaultItemStyle | isHasSubmenu);
    }
    strip.ShowLaidOut();
    menu.ShowLaidOut();
    harness::Pump();
    TBitmap stripBitmap(strip.Width(), strip.Height()), menuBitmap(menu.Width(), menu.Height());
    // The bitmaps' canvases make their fonts at the first paint.
    strip.View->PaintViewers(stripBitmap.Canvas());
    menu.View->PaintViewers(menuBitmap.Canvas());
    // Read after one paint on either canvas, so what they create once belongs to the baseline. A
    // single object lost in each pass of the next loop would raise the final count by 1000.
    const int before = harness::GdiObjectCount();
    for (int i = 0; i < 1000; ++i) {
        strip.View->SelectViewer(strip.View->Viewers(i % 8));
        menu.View->SelectViewer(menu.View->Viewers(i % 30));
        strip.View->PaintViewers(stripBitmap.Canvas());
        menu.View->PaintViewers(menuBitmap.Canvas());
    }
    for (int i = 0; i < 20; ++i) {
        // Pending viewers go through bitmaps of their own.
        for (int k = 0; k < menu.View->ViewerCount(); ++k)
            menu.View->InvalidateViewer(menu.View->Viewers(k));
        // UpdateWindow sends the paint message directly, so each of the 20 rounds really paints;
        // left to the queue, the rounds could merge into one paint.
        UpdateWindow(menu.Handle());
    }
    for (int i = 0; i < 200; ++i)
        menu.Root->Items(i % 30)->SetCaption("変更" + std::to_string(i));
    harness::Pump();
    EXPECT_EQ(harness::GdiObjectCount(), before);
}

} // namespace tbrviewlayout_test
