// Change listeners and the relays of inline groups: who hears a change, with which ancestor,
// how deep relays go, cycles of linked subitems, and listeners that leave while they are told.
#include "TbrItemTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbritemrelay {

using namespace tbritem;

TTbrCustomItem* NewGroup(const std::string& Name, TTbrCustomItem* Parent)
{
    TTbrCustomItem* group = NewItem(Name, Parent);
    group->SetItemStyle(group->ItemStyle() | isInlineGroup);
    return group;
}

TEST(TbrItemRelay, AnInlineGroupsChangesReachItsParent)
{
    // P holds the group G (C inside it) and the plain item X (Y inside it). Listeners are made
    // first: they hear the items' ends.
    Recorder heardP, heardG, heardShared;
    ItemPtr p(NewItem("P"));
    TTbrCustomItem* g = NewGroup("G", p.get());
    TTbrCustomItem* c = NewItem("C", g);
    TTbrCustomItem* x = NewItem("X", p.get());
    NewItem("Y", x);
    heardP.Listen(p.get());
    heardG.Listen(g);
    c->SetCaption("変更");
    EXPECT_EQ(heardP.Take(), (std::vector<Note>{{g, true, ckResize, -1, c}}));
    EXPECT_EQ(heardG.Take(), (std::vector<Note>{{g, false, ckResize, -1, c}}));
    // A plain item's children stay with it.
    x->Items(0)->SetCaption("変更");
    EXPECT_EQ(heardP.Take(), std::vector<Note>{});

    // An item shown inline through a group's LinkSubitems: its changes reach the group's
    // parent with the group as ancestor; the group itself hears nothing of them.
    ItemPtr shared(NewItem("Shared"));
    TTbrCustomItem* s1 = NewItem("S1", shared.get());
    heardShared.Listen(shared.get());
    g->SetLinkSubitems(shared.get());
    EXPECT_EQ(heardP.Take(), (std::vector<Note>{{g, true, ckSubitemsLinked, -1, g}}));
    EXPECT_EQ(heardG.Take(), (std::vector<Note>{{g, false, ckSubitemsLinked, -1, g}}));
    s1->SetVisible(false);
    EXPECT_EQ(heardP.Take(), (std::vector<Note>{{g, true, ckResize, -1, s1}}));
    EXPECT_EQ(heardShared.Take(), (std::vector<Note>{{shared.get(), false, ckResize, -1, s1}}));
    EXPECT_EQ(heardG.Take(), std::vector<Note>{});
    // A linking item that is not an inline group relays nothing.
    g->SetItemStyle(DefaultItemStyle);
    s1->SetVisible(true);
    EXPECT_EQ(heardP.Take(), std::vector<Note>{});
}

TEST(TbrItemRelay, RelaysStopAtDepthTen)
{
    // Groups G0 (innermost) to G12, each inside the next; a change of G0's child starts at
    // depth 0 in G0 and arrives in Gn with depth n.
    std::vector<Recorder> heard(13);
    ItemPtr top(NewGroup("G12", nullptr));
    std::vector<TTbrCustomItem*> groups(13);
    groups[12] = top.get();
    for (int n = 11; n >= 0; --n)
        groups[n] = NewGroup("G" + std::to_string(n), groups[n + 1]);
    TTbrCustomItem* leaf = NewItem("Leaf", groups[0]);
    for (int n = 0; n <= 12; ++n)
        heard[n].Listen(groups[n]);
    leaf->SetCaption("x");
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(heard[n].Take(), (std::vector<Note>{{groups[0], n > 0, ckResize, -1, leaf}}));
    }
    // G11 heard it with depth 11 and did not pass it on.
    EXPECT_EQ(heard[12].Take(), std::vector<Note>{});
}

// Listeners that leave (or make others leave) while they are told.
struct LeavingListener
{
    TTbrCustomItem* Item;
    int Calls = 0;
    LeavingListener* Unregisters = nullptr; // null: itself
    bool Left = false;

    static void Hear(void* Data, TTbrCustomItem*, bool, TTbrChangeKind, int, TTbrCustomItem*)
    {
        auto* self = static_cast<LeavingListener*>(Data);
        ++self->Calls;
        LeavingListener* who = self->Unregisters ? self->Unregisters : self;
        if (!who->Left) {
            who->Left = true;
            who->Item->UnregisterChangeListener(&LeavingListener::Hear, who);
        }
    }
};

TEST(TbrItemRelay, ListenersThatLeaveDoNotMakeOthersBeSkipped)
{
    Recorder last, twice;
    ItemPtr p(NewItem("P"));
    LeavingListener first{p.get()}, second{p.get()}, third{p.get()};
    for (LeavingListener* l : {&first, &second, &third})
        p->RegisterChangeListener(&LeavingListener::Hear, l);
    last.Listen(p.get());
    TTbrCustomItem* c = NewItem("C", p.get());
    // Each heard the first notification (ckBeginUpdate) and left; the recorder heard all.
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(second.Calls, 1);
    EXPECT_EQ(third.Calls, 1);
    EXPECT_EQ(last.Take().size(), 3u);

    // A listener that removes the one after it: that one is not called, the rest are.
    LeavingListener a{p.get()}, b{p.get()};
    a.Unregisters = &b;
    p->RegisterChangeListener(&LeavingListener::Hear, &a);
    p->RegisterChangeListener(&LeavingListener::Hear, &b);
    c->SetCaption("x");
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(b.Calls, 0);
    EXPECT_EQ(last.Take().size(), 1u);
    p->UnregisterChangeListener(&LeavingListener::Hear, &a);

    // Counted registrations: two in, one out, still heard; the last one out, no more.
    twice.Listen(p.get());
    twice.Listen(p.get());
    twice.Stop(p.get());
    c->SetCaption("y");
    EXPECT_EQ(twice.Take().size(), 1u);
    twice.Stop(p.get());
    c->SetCaption("z");
    EXPECT_EQ(twice.Take().size(), 0u);
    EXPECT_EQ(last.Take().size(), 2u);
}

// P holds Groups inline groups, each with LinkSubitems P (a menu that repeats its own items
// inline); P's listener hears a change of P's child once directly and once through each group.
TEST(TbrItemRelay, GroupsLinkingTheirOwnParentEndTheRelay)
{
    for (int groupCount = 1; groupCount <= 3; ++groupCount) {
        SCOPED_TRACE(groupCount);
        Recorder heard;
        ItemPtr p(NewItem("P"));
        TTbrCustomItem* child = NewItem("Child", p.get());
        std::vector<TTbrCustomItem*> groups;
        for (int i = 0; i < groupCount; ++i) {
            groups.push_back(NewGroup("G" + std::to_string(i), p.get()));
            groups.back()->SetLinkSubitems(p.get());
        }
        heard.Listen(p.get());
        child->SetCaption("x");
        std::vector<Note> expected;
        for (int i = 0; i < groupCount; ++i)
            expected.push_back({groups[i], true, ckResize, -1, child});
        expected.push_back({p.get(), false, ckResize, -1, child});
        EXPECT_EQ(heard.Take(), expected);
    }
}

TEST(TbrItemRelay, ADiamondReachesTheParentOnceThroughEachGroup)
{
    // G1 and G2 in P both show X inline; a change in X reaches P through each of them.
    Recorder heardP, heardX;
    ItemPtr p(NewItem("P"));
    ItemPtr x(NewItem("X"));
    TTbrCustomItem* x1 = NewItem("X1", x.get());
    TTbrCustomItem* g1 = NewGroup("G1", p.get());
    TTbrCustomItem* g2 = NewGroup("G2", p.get());
    g1->SetLinkSubitems(x.get());
    g2->SetLinkSubitems(x.get());
    heardP.Listen(p.get());
    heardX.Listen(x.get());
    x1->SetEnabled(false);
    EXPECT_EQ(heardP.Take(), (std::vector<Note>{{g1, true, ckInvalidate, -1, x1}, {g2, true, ckInvalidate, -1, x1}}));
    EXPECT_EQ(heardX.Take(), (std::vector<Note>{{x.get(), false, ckInvalidate, -1, x1}}));
}

} // namespace tbritemrelay
