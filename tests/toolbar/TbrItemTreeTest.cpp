// The item tree: child list and its errors, update framing, the setters' notifications,
// image lists, effective options, renaming and components freed under an item.
#include "TbrItemTestSupport.h"

#include "framework/ActnList.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tbritemtree {

using namespace tbritem;

// A root with children A, B, C, and a grandchild A1 under A; the recorder listens to the root.
struct Tree
{
    // Declared before Root, so it is destroyed after Root: an item that notifies while the tree is
    // being freed still finds a live recorder.
    Recorder Heard;
    ItemPtr Root{NewItem("Root")};
    // Members are initialized in declaration order, so Root exists when these are added and A, B
    // and C get the indices 0, 1 and 2. The pointers do not own anything: Root frees its children,
    // and a test that takes one out of the tree has to free it itself.
    TTbrCustomItem* A = NewItem("A", Root.get());
    TTbrCustomItem* B = NewItem("B", Root.get());
    TTbrCustomItem* C = NewItem("C", Root.get());
    TTbrCustomItem* A1 = NewItem("A1", A);

    // Listening starts after all items have been added, so the insertions that build the tree are
    // not recorded and each test begins with no notes.
    Tree() { Heard.Listen(Root.get()); }
    std::vector<TTbrCustomItem*> Children() const
    {
        std::vector<TTbrCustomItem*> items;
        for (int i = 0; i < Root->Count(); ++i)
            items.push_back(Root->Items(i));
        return items;
    }
};

// Only ETBItemError is turned into text. An exception of another type leaves this function and
// fails the test instead of being compared with a message.
std::string ErrorOf(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const ETBItemError& e) {
        return e.Message();
    }
    // This text equals none of the expected messages, so a call that wrongly succeeds shows up as
    // a failed comparison.
    return "<no error>";
}

TEST(TbrItemTree, RefusedChangesRaiseAndChangeNothing)
{
    Tree t;
    ItemPtr loose(NewItem("Loose"));
    const std::string range = "Toolbar item index out of range";
    const std::string inserted = "Toolbar item already inserted";
    const std::string itself = "Toolbar item cannot be inserted into itself or its subitems";
    // With three children the valid indices are 0 to 2, so 3 is the first one refused by Items,
    // Delete and both arguments of Move. InsertItem also takes Count, which appends, so its first
    // refused index is 4. The cases for inserting an item into itself or its subitems use items
    // without a parent, so that "already inserted" cannot be the reason for the refusal.
    struct Case
    {
        const char* What;
        std::function<void()> Call;
        std::string Error;
    } cases[] = {
        {"Items(-1)", [&] { t.Root->Items(-1); }, range},
        {"Items(Count)", [&] { t.Root->Items(3); }, range},
        {"Delete(Count)", [&] { t.Root->Delete(3); }, range},
        {"Delete(-1)", [&] { t.Root->Delete(-1); }, range},
        {"InsertItem(-1)", [&] { t.Root->InsertItem(-1, loose.get()); }, range},
        {"InsertItem(Count + 1)", [&] { t.Root->InsertItem(4, loose.get()); }, range},
        {"Move to Count", [&] { t.Root->Move(0, 3); }, range},
        {"Move from Count", [&] { t.Root->Move(3, 0); }, range},
        {"Move to -1", [&] { t.Root->Move(1, -1); }, range},
        {"LinkParents(0) of an unlinked item", [&] { t.Root->LinkParents(0); }, range},
        {"an item with a parent", [&] { loose->Add(t.A1); }, inserted},
        {"a child again", [&] { t.Root->Add(t.B); }, inserted},
        {"a root into itself", [&] { t.Root->Add(t.Root.get()); }, itself},
        {"a root into its grandchild", [&] { t.A1->Add(t.Root.get()); }, itself},
        {"a loose item into itself", [&] { loose->InsertItem(0, loose.get()); }, itself},
    };
    // All cases run against the same tree. This works because each one must leave it as it was; a
    // case that changed something would also upset the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ErrorOf(c.Call), c.Error);
        EXPECT_EQ(t.Children(), (std::vector<TTbrCustomItem*>{t.A, t.B, t.C}));
        EXPECT_EQ(t.A1->Parent(), t.A);
        EXPECT_EQ(t.A->Count(), 1);
        EXPECT_EQ(t.Root->Parent(), nullptr);
        EXPECT_EQ(loose->Parent(), nullptr);
        EXPECT_EQ(loose->Count(), 0);
        // Not even ckBeginUpdate is heard, so the arguments must be checked before an update is
        // opened.
        EXPECT_EQ(t.Heard.Take(), std::vector<Note>{});
    }
}

TEST(TbrItemTree, InsertMoveAndDeleteAreFramedAndRecorded)
{
    Tree t;
    // Declared after the tree, so it is freed first. Were it still a child at that point, it would
    // leave Root before Root frees its children, and would not be freed twice.
    ItemPtr d(NewItem("D"));
    t.Root->InsertItem(1, d.get());
    TTbrCustomItem* r = t.Root.get();
    EXPECT_EQ(t.Children(), (std::vector<TTbrCustomItem*>{t.A, d.get(), t.B, t.C}));
    EXPECT_EQ(d->Parent(), r);
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckBeginUpdate, -1, nullptr},
                                                 {r, false, ckInserted, 1, d.get()},
                                                 {r, false, ckEndUpdate, -1, nullptr}}));

    // The target index counts in the list without the moved item: taking D from index 1 leaves A,
    // B, C, and inserting it at 3 puts it last. The insertion brings its own begin and end, nested
    // in those of the move, so a listener has to count the pairs and not take the first
    // ckEndUpdate for the end.
    t.Root->Move(1, 3);
    EXPECT_EQ(t.Children(), (std::vector<TTbrCustomItem*>{t.A, t.B, t.C, d.get()}));
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckBeginUpdate, -1, nullptr},
                                                 {r, false, ckDeleting, 1, d.get()},
                                                 {r, false, ckBeginUpdate, -1, nullptr},
                                                 {r, false, ckInserted, 3, d.get()},
                                                 {r, false, ckEndUpdate, -1, nullptr},
                                                 {r, false, ckEndUpdate, -1, nullptr}}));
    // A move to the same index ends before any update is opened.
    t.Root->Move(2, 2);
    EXPECT_EQ(t.Heard.Take(), std::vector<Note>{});

    t.Root->Remove(d.get());
    EXPECT_EQ(d->Parent(), nullptr);
    EXPECT_EQ(t.Root->IndexOf(d.get()), -1);
    // Removing sends a single ckDeleting without begin and end. Its index is the one the item had
    // before it left.
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckDeleting, 3, d.get()}}));

    // A freed child leaves its parent the same way; a freed parent frees its children.
    delete t.B;
    EXPECT_EQ(t.Children(), (std::vector<TTbrCustomItem*>{t.A, t.C}));
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckDeleting, 1, t.B}}));
    t.Root->Delete(0);
    // Delete takes A out of the list without freeing it, so it needs an owner from here on. Its
    // own child A1 stays with it, as the count below shows.
    ItemPtr a(t.A);
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckDeleting, 0, t.A}}));
    EXPECT_EQ(t.A->Count(), 1);
}

TEST(TbrItemTree, AThrowingListenerStillLetsTheUpdateEnd)
{
    Tree t;
    struct Thrower
    {
        // Throws only for the two changes in the middle of a frame. ckBeginUpdate and ckEndUpdate
        // pass, so the recorder can show whether the frame was closed.
        static void Hear(void*, TTbrCustomItem*, bool, TTbrChangeKind Kind, int, TTbrCustomItem*)
        {
            if (Kind == ckInserted || Kind == ckDeleting)
                throw EInvalidOperation("listener failed");
        }
    };
    t.Root->RegisterChangeListener(&Thrower::Hear, nullptr);
    ItemPtr d(NewItem("D"));
    TTbrCustomItem* r = t.Root.get();
    // The error comes out of Add only after ckEndUpdate has been sent. The insertion is not
    // undone: D stays at index 3, as the parent check below confirms.
    EXPECT_THROW(t.Root->Add(d.get()), EInvalidOperation);
    // The thrower comes after the recorder, which heard the whole frame.
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckBeginUpdate, -1, nullptr},
                                                 {r, false, ckInserted, 3, d.get()},
                                                 {r, false, ckEndUpdate, -1, nullptr}}));
    EXPECT_EQ(d->Parent(), r);
    // Here the listener throws at ckDeleting, before the item is taken out. The move stops there:
    // no ckInserted follows, the outer frame is still closed, and D keeps its parent and place.
    EXPECT_THROW(t.Root->Move(3, 0), EInvalidOperation);
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckBeginUpdate, -1, nullptr},
                                                 {r, false, ckDeleting, 3, d.get()},
                                                 {r, false, ckEndUpdate, -1, nullptr}}));
    EXPECT_EQ(d->Parent(), r);
    // A child freed meanwhile leaves its parent although the listener refuses; the error goes
    // to the application, as a destructor cannot pass it on.
    std::vector<std::string> reported;
    TExceptionEvent saved = Application->OnException();
    // The handler refers to the local vector, so the saved one has to be put back before this test
    // ends.
    Application->SetOnException([&](TObject*, const Exception& e) { reported.push_back(e.Message()); });
    d.reset();
    Application->SetOnException(saved);
    EXPECT_EQ(reported, std::vector<std::string>{"listener failed"});
    EXPECT_EQ(t.Children(), (std::vector<TTbrCustomItem*>{t.A, t.B, t.C}));
    // A registration is identified by function and data together, so the same null pointer is
    // passed again. If the thrower stayed, a ckDeleting sent while the tree is freed would throw
    // once more.
    t.Root->UnregisterChangeListener(&Thrower::Hear, nullptr);
}

TEST(TbrItemTree, SettersTellTheParent)
{
    Tree t;
    TTbrCustomItem* b = t.B;
    // The cases build on each other and must keep their order: "unchanged" repeats the value set
    // just before it. The image index starts at -1, so setting 2 makes room for an image and
    // resizes, 2 to 5 only swaps the picture and invalidates, and going to or from -1 resizes
    // again. These notes go to the parent's listeners, which is why Root's own caption is not
    // heard here although the recorder listens to Root.
    struct Case
    {
        const char* What;
        std::function<void()> Set;
        std::vector<Note> Heard;
    } cases[] = {
        {"Caption", [&] { b->SetCaption("表示"); }, {{t.Root.get(), false, ckResize, -1, b}}},
        {"Caption unchanged", [&] { b->SetCaption("表示"); }, {}},
        {"Visible", [&] { b->SetVisible(false); }, {{t.Root.get(), false, ckResize, -1, b}}},
        {"Enabled", [&] { b->SetEnabled(false); }, {{t.Root.get(), false, ckInvalidate, -1, b}}},
        {"Enabled unchanged", [&] { b->SetEnabled(false); }, {}},
        {"Checked", [&] { b->SetChecked(true); }, {{t.Root.get(), false, ckInvalidate, -1, b}}},
        {"ImageIndex 2", [&] { b->SetImageIndex(2); }, {{t.Root.get(), false, ckResize, -1, b}}},
        {"ImageIndex 2 to 5", [&] { b->SetImageIndex(5); }, {{t.Root.get(), false, ckInvalidate, -1, b}}},
        {"ImageIndex 5 to -1", [&] { b->SetImageIndex(-1); }, {{t.Root.get(), false, ckResize, -1, b}}},
        {"ImageIndex -1 to 0", [&] { b->SetImageIndex(0); }, {{t.Root.get(), false, ckResize, -1, b}}},
        {"Hint only stores", [&] { b->SetHint("short|long"); }, {}},
        {"renamed", [&] { b->SetName("Renamed"); }, {{t.Root.get(), false, ckNameChanged, -1, b}}},
        {"renamed the same", [&] { b->SetName("Renamed"); }, {}},
        // The item's own listeners hear of its linked subitems and submenu images.
        {"LinkSubitems", [&] { b->SetLinkSubitems(t.C); }, {}},
        {"a root's Caption", [&] { t.Root->SetCaption("x"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        EXPECT_EQ(t.Heard.Take(), c.Heard);
    }
    EXPECT_EQ(b->Caption(), "表示");
    // The caption has no tab and no shortcut was set, so there is nothing to show.
    EXPECT_EQ(b->ShortCutText(), "");
}

TEST(TbrItemTree, DefaultsAndShortCutText)
{
    ItemPtr item(NewItem("I"));
    EXPECT_EQ(item->ItemStyle(), 0x1802);
    EXPECT_EQ(item->ImageIndex(), -1);
    EXPECT_TRUE(item->Enabled());
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(item->InheritOptions());
    EXPECT_EQ(item->DisplayMode(), idmAuto);
    EXPECT_EQ(item->EffectiveOptions(), 0);
    // Without a linked item, an item is the source of its own subitems.
    EXPECT_EQ(item->SubitemSource(), item.get());
    // A tab in the caption decides: everything after the first tab is the text, even when that is
    // empty, so the second case gives an empty text in spite of its Ctrl+S. Further tabs stay in
    // the text, as in the third case. Only a caption without a tab falls back to the shortcut, and
    // 0 means there is none.
    struct Case
    {
        const char* Caption;
        TShortCut Key;
        const char* Text;
    } cases[] = {
        {"開く(&O)\tCtrl+O", 0, "Ctrl+O"},
        {"表\t", static_cast<TShortCut>(scCtrl | 'S'), ""},
        {"ソ\tア\tB", 0, "ア\tB"},
        {"保存", static_cast<TShortCut>(scCtrl | 'S'), "Ctrl+S"},
        {"保存", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        item->SetCaption(c.Caption);
        item->SetShortCut(c.Key);
        EXPECT_EQ(item->ShortCutText(), c.Text);
    }
}

TEST(TbrItemTree, CheckingUnchecksItsGroupOnly)
{
    Tree t;
    ItemPtr other(NewItem("Other"));
    TTbrCustomItem* g3b = NewItem("G3b", t.Root.get());
    TTbrCustomItem* g0 = NewItem("G0", t.Root.get());
    TTbrCustomItem* g3c = NewItem("G3c", other.get()); // same group, another parent
    // Checked before they get their group, so that B and G3b are both checked inside group 3
    // afterwards. The other way round, checking G3b would already have unchecked B and left only
    // one sibling for the real step. A stays unchecked.
    for (TTbrCustomItem* item : {t.B, t.C, g3b, g0, g3c})
        item->SetChecked(true);
    for (TTbrCustomItem* item : {t.A, t.B, g3b, g3c})
        item->SetGroupIndex(3);
    // Drops the notes of the preparation, so that only those of the next call are compared.
    t.Heard.Take();
    t.A->SetChecked(true);
    EXPECT_TRUE(t.A->Checked());
    EXPECT_FALSE(t.B->Checked());
    EXPECT_FALSE(g3b->Checked());
    EXPECT_TRUE(t.C->Checked());
    EXPECT_TRUE(g0->Checked());
    EXPECT_TRUE(g3c->Checked());
    TTbrCustomItem* r = t.Root.get();
    // The checked item reports first, then the unchecked siblings in child order: B at index 1,
    // G3b at 3. C and G0 are not in the group and G3c has another parent, so none of them sends a
    // note.
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckInvalidate, -1, t.A},
                                                 {r, false, ckInvalidate, -1, t.B},
                                                 {r, false, ckInvalidate, -1, g3b}}));
    // Unchecking touches nobody else.
    t.A->SetChecked(false);
    // Group 3 is now without a checked item, which is allowed: no sibling is checked in A's place.
    EXPECT_FALSE(g3b->Checked());
}

TEST(TbrItemTree, ImageListsResizeOnlyForANewSize)
{
    Tree t;
    TTbrCustomItem* r = t.Root.get();
    TTbrCustomItem* b = t.B;
    // The first two keep the default size, so exchanging one for the other changes the pictures
    // but not the room they need.
    TImageList small(nullptr), other(nullptr), large(nullptr);
    large.SetSize(24, 24);
    const std::vector<std::string> pattern{"##", "##"};
    // Each case is judged against the size left by the one before. The second list matches the
    // first, so it only invalidates; its change to 20 by 20 resizes, and setting 20 by 20 again
    // does not. The large list then differs with 24 against 20, and removing it gives up the room
    // altogether.
    struct Case
    {
        const char* What;
        std::function<void()> Do;
        TTbrChangeKind Heard;
    } cases[] = {
        {"a list where there was none", [&] { b->SetImages(&small); }, ckResize},
        {"a list of the same size", [&] { b->SetImages(&other); }, ckInvalidate},
        {"an image added", [&] { other.AddPattern(pattern, {{'#', clRed}}); }, ckInvalidate},
        {"the list cleared", [&] { other.Clear(); }, ckInvalidate},
        {"the list's size changed", [&] { other.SetSize(20, 20); }, ckResize},
        {"the same size set again", [&] { other.SetSize(20, 20); }, ckInvalidate},
        {"a list of another size", [&] { b->SetImages(&large); }, ckResize},
        {"the list removed", [&] { b->SetImages(nullptr); }, ckResize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Do();
        EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, c.Heard, -1, b}}));
    }
    // A list left behind no longer reaches the item.
    small.Clear();
    other.Clear();
    large.Clear();
    EXPECT_EQ(t.Heard.Take(), std::vector<Note>{});

    // Submenu images go to the item's own listeners.
    Recorder own;
    own.Listen(b);
    b->SetSubMenuImages(&small);
    small.SetSize(32, 32);
    b->SetSubMenuImages(nullptr);
    small.Clear();
    // The three notes are for the list being set, resized and removed. The Clear after the removal
    // adds no fourth, as the list no longer reaches the item.
    EXPECT_EQ(own.Take(), (std::vector<Note>{{b, false, ckSubMenuImages, -1, b},
                                             {b, false, ckSubMenuImages, -1, b},
                                             {b, false, ckSubMenuImages, -1, b}}));
    EXPECT_EQ(t.Heard.Take(), std::vector<Note>{});
}

TEST(TbrItemTree, LinkSubitemsToItselfIsNone)
{
    Tree t;
    Recorder own;
    own.Listen(t.B);
    // A link to itself counts as no link. There was none before, so nothing changes and no note is
    // sent.
    t.B->SetLinkSubitems(t.B);
    EXPECT_EQ(t.B->LinkSubitems(), nullptr);
    EXPECT_EQ(own.Take(), std::vector<Note>{});
    t.B->SetLinkSubitems(t.A);
    EXPECT_EQ(t.B->SubitemSource(), t.A);
    // Asserted, since LinkParents(0) raises a range error when there is no link parent.
    ASSERT_EQ(t.A->LinkParentCount(), 1);
    EXPECT_EQ(t.A->LinkParents(0), t.B);
    // The same call is a real change this time: it replaces the link to A by none, takes B out of
    // A's link parents and sends the second of the two notes below.
    t.B->SetLinkSubitems(t.B);
    EXPECT_EQ(t.B->LinkSubitems(), nullptr);
    EXPECT_EQ(t.A->LinkParentCount(), 0);
    EXPECT_EQ(own.Take(), (std::vector<Note>{{t.B, false, ckSubitemsLinked, -1, t.B},
                                             {t.B, false, ckSubitemsLinked, -1, t.B}}));
}

TEST(TbrItemTree, EffectiveOptions)
{
    Tree t;
    TTbrCustomItem* r = t.Root.get();
    // An item's effective options are its own plus its parent's effective ones, less bold and less
    // its mask; metrics then fall away unless the toolbar look is among the result. The cases
    // build on each other. Root's listener hears ckResize for a direct child whose result changed
    // in a way that affects size. A1 changes too in several cases, but its notes go to A's
    // listeners and so are missing here.
    struct Case
    {
        const char* What;
        std::function<void()> Set;
        TTbrItemOptions Root, A, A1;
        std::vector<Note> Heard;
    } cases[] = {
        {"bold is never inherited", [&] { r->SetOptions(ioBold | ioNoCaptionHint); }, ioBold | ioNoCaptionHint,
         ioNoCaptionHint, ioNoCaptionHint, {}},
        {"grandchildren follow", [&] { r->SetOptions(ioArrow); }, ioArrow, ioArrow, ioArrow,
         {{r, false, ckResize, -1, t.A}, {r, false, ckResize, -1, t.B}, {r, false, ckResize, -1, t.C}}},
        {"a mask keeps an option from a child and its children", [&] { t.A->SetMaskOptions(ioArrow); }, ioArrow, 0, 0,
         {{r, false, ckResize, -1, t.A}}},
        {"metrics without the toolbar look are dropped", [&] { t.A->SetOptions(ioToolbarMetrics); }, ioArrow, 0, 0,
         {}},
        {"and kept with it", [&] { r->SetOptions(ioToolbarLook); }, ioToolbarLook,
         ioToolbarLook | ioToolbarMetrics, ioToolbarLook | ioToolbarMetrics,
         {{r, false, ckResize, -1, t.A}, {r, false, ckResize, -1, t.B}, {r, false, ckResize, -1, t.C}}},
        {"a hint option changes no size", [&] { t.A->SetOptions(ioToolbarMetrics | ioHintInMenus); }, ioToolbarLook,
         ioToolbarLook | ioToolbarMetrics | ioHintInMenus, ioToolbarLook | ioToolbarMetrics | ioHintInMenus, {}},
        {"a child that does not inherit", [&] { t.A1->SetInheritOptions(false); }, ioToolbarLook,
         ioToolbarLook | ioToolbarMetrics | ioHintInMenus, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        EXPECT_EQ(r->EffectiveOptions(), c.Root);
        EXPECT_EQ(t.A->EffectiveOptions(), c.A);
        EXPECT_EQ(t.A1->EffectiveOptions(), c.A1);
        EXPECT_EQ(t.Heard.Take(), c.Heard);
    }
    // An item inserted takes its new parent's options, with its descendants.
    t.A->SetInheritOptions(true);
    t.A1->SetInheritOptions(true);
    t.Root->Remove(t.A);
    // Remove leaves A without an owner; this holds it until it has a new parent.
    ItemPtr holder(t.A);
    ItemPtr other(NewItem("Other"));
    other->SetOptions(ioImageAbove | ioBold);
    // The new parent frees A with its children. The holder is destroyed after that parent, so if
    // it still held A, it would free it a second time.
    holder.release();
    other->Add(t.A);
    // A's own options are metrics and the menu hint. The new parent gives the image option but not
    // bold, and as the toolbar look is gone, metrics are dropped again.
    EXPECT_EQ(t.A->EffectiveOptions(), ioImageAbove | ioHintInMenus);
    EXPECT_EQ(t.A1->EffectiveOptions(), ioImageAbove | ioHintInMenus);
}

TEST(TbrItemTree, FreedComponentsAreDropped)
{
    Tree t;
    // Created on the heap without an owner, so that the test can free them while the item still
    // uses them.
    auto* images = new TImageList(nullptr);
    auto* subImages = new TImageList(nullptr);
    auto* action = new TCustomAction(nullptr);
    t.B->SetImages(images);
    t.B->SetSubMenuImages(subImages);
    t.B->SetAction(action);
    t.B->SetLinkSubitems(t.C);
    t.A->SetLinkSubitems(t.C);
    Recorder own;
    own.Listen(t.B);
    // Setting the images and the action may have told the parent; only what the deletions cause is
    // to be compared.
    t.Heard.Take();
    delete images;
    delete subImages;
    delete action;
    EXPECT_EQ(t.B->Images(), nullptr);
    EXPECT_EQ(t.B->SubMenuImages(), nullptr);
    EXPECT_EQ(t.B->Action(), nullptr);
    EXPECT_EQ(t.B->ActionLink(), nullptr);
    TTbrCustomItem* r = t.Root.get();
    // The image list accounts for the one note here, as its room is gone. The submenu list is
    // reported to B's own listeners, and the freed action sends neither of them a note.
    EXPECT_EQ(t.Heard.Take(), (std::vector<Note>{{r, false, ckResize, -1, t.B}}));
    EXPECT_EQ(own.Take(), (std::vector<Note>{{t.B, false, ckSubMenuImages, -1, t.B}}));
    // The link target freed: both linking items drop it and hear of it.
    Recorder ownA;
    ownA.Listen(t.A);
    delete t.C;
    EXPECT_EQ(t.B->LinkSubitems(), nullptr);
    EXPECT_EQ(t.A->LinkSubitems(), nullptr);
    EXPECT_EQ(own.Take(), (std::vector<Note>{{t.B, false, ckSubitemsLinked, -1, t.B}}));
    EXPECT_EQ(ownA.Take(), (std::vector<Note>{{t.A, false, ckSubitemsLinked, -1, t.A}}));
    // A linking item freed leaves its target's link parents.
    TTbrCustomItem* target = NewItem("Target", t.Root.get());
    t.B->SetLinkSubitems(target);
    // B is still a child of Root here, so it leaves both its parent and the target it links to.
    delete t.B;
    EXPECT_EQ(target->LinkParentCount(), 0);
    // Items freed before their lists and action leave nothing behind in them.
    TImageList list(nullptr);
    TCustomAction act(nullptr);
    t.A->SetImages(&list);
    t.A->SetAction(&act);
    delete t.A;
    EXPECT_EQ(act.ClientCount(), 0);
    // There is nothing to compare after this call. A list that still knew the freed item would
    // notify it here and use freed memory.
    list.Clear();
}

} // namespace tbritemtree
