// Items and actions: properties taken with and without CheckDefaults, changes followed only
// while linked, and what a click runs: the item's handler, the action, AutoCheck; popups.
#include "TbrItemTestSupport.h"

#include "framework/ActnList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tbritemaction {

using namespace tbritem;

// An item property and the action's, set apart and read alike.
struct LinkedProperty
{
    const char* Name;
    // Values are compared as strings so that captions, flags and numbers fit into one table; a
    // flag reads as "0" or "1".
    std::function<std::string(TTbrCustomItem*)> ItemValue;
    // Has to leave the item with a value different from the action's at that moment, which the
    // test asserts. The flags do this by inverting what the item has, the others with a value that
    // no step produces.
    std::function<void(TTbrCustomItem*)> SetItemOther;
    std::function<std::string(TCustomAction*)> ActionValue;
    std::function<void(TCustomAction*, int Step)> SetAction; // a new value for each step
};

std::string Text(int Value)
{
    return std::to_string(Value);
}

// The test uses steps 1 to 3. HelpContext then runs from 11 to 13 against the item's own 999, and
// ShortCut from Ctrl+B to Ctrl+D against Ctrl+Q. The flags ignore the step and flip each time.
const std::vector<LinkedProperty>& Properties()
{
    static const std::vector<LinkedProperty> List = {
        {"Caption", [](TTbrCustomItem* i) { return i->Caption(); }, [](TTbrCustomItem* i) { i->SetCaption("自分"); },
         [](TCustomAction* a) { return a->Caption(); },
         [](TCustomAction* a, int step) { a->SetCaption("表" + Text(step)); }},
        {"Checked", [](TTbrCustomItem* i) { return Text(i->Checked()); },
         [](TTbrCustomItem* i) { i->SetChecked(!i->Checked()); }, [](TCustomAction* a) { return Text(a->Checked()); },
         [](TCustomAction* a, int) { a->SetChecked(!a->Checked()); }},
        {"Enabled", [](TTbrCustomItem* i) { return Text(i->Enabled()); },
         [](TTbrCustomItem* i) { i->SetEnabled(!i->Enabled()); }, [](TCustomAction* a) { return Text(a->Enabled()); },
         [](TCustomAction* a, int) { a->SetEnabled(!a->Enabled()); }},
        {"HelpContext", [](TTbrCustomItem* i) { return Text(i->HelpContext()); },
         [](TTbrCustomItem* i) { i->SetHelpContext(999); }, [](TCustomAction* a) { return Text(a->HelpContext()); },
         [](TCustomAction* a, int step) { a->SetHelpContext(10 + step); }},
        {"Hint", [](TTbrCustomItem* i) { return i->Hint(); }, [](TTbrCustomItem* i) { i->SetHint("own|own"); },
         [](TCustomAction* a) { return a->Hint(); },
         [](TCustomAction* a, int step) { a->SetHint("ソ|" + Text(step)); }},
        {"ImageIndex", [](TTbrCustomItem* i) { return Text(i->ImageIndex()); },
         [](TTbrCustomItem* i) { i->SetImageIndex(99); }, [](TCustomAction* a) { return Text(a->ImageIndex()); },
         [](TCustomAction* a, int step) { a->SetImageIndex(step); }},
        {"ShortCut", [](TTbrCustomItem* i) { return Text(i->ShortCut()); },
         [](TTbrCustomItem* i) { i->SetShortCut(scCtrl | 'Q'); }, [](TCustomAction* a) { return Text(a->ShortCut()); },
         [](TCustomAction* a, int step) { a->SetShortCut(static_cast<TShortCut>(scCtrl | ('A' + step))); }},
        {"Visible", [](TTbrCustomItem* i) { return Text(i->Visible()); },
         [](TTbrCustomItem* i) { i->SetVisible(!i->Visible()); }, [](TCustomAction* a) { return Text(a->Visible()); },
         [](TCustomAction* a, int) { a->SetVisible(!a->Visible()); }},
        {"AutoCheck", [](TTbrCustomItem* i) { return Text(i->AutoCheck()); },
         [](TTbrCustomItem* i) { i->SetAutoCheck(!i->AutoCheck()); },
         [](TCustomAction* a) { return Text(a->AutoCheck()); },
         [](TCustomAction* a, int) { a->SetAutoCheck(!a->AutoCheck()); }},
    };
    return List;
}

TEST(TbrItemAction, ChangesReachTheItemOnlyWhileLinked)
{
    for (const LinkedProperty& p : Properties()) {
        SCOPED_TRACE(p.Name);
        // Declared before the item, so the item is destroyed first, while its action still exists.
        TCustomAction action(nullptr);
        ItemPtr item(NewItem("I"));
        // The action gets its value before it is linked, so the first comparison checks what
        // SetAction copies and the second, after step 2, checks what a linked item follows.
        p.SetAction(&action, 1);
        item->SetAction(&action);
        EXPECT_EQ(p.ItemValue(item.get()), p.ActionValue(&action));
        p.SetAction(&action, 2);
        EXPECT_EQ(p.ItemValue(item.get()), p.ActionValue(&action));
        // The item given a value of its own no longer follows.
        p.SetItemOther(item.get());
        // Read back from the item instead of written out, because an inverted flag has no fixed
        // value to compare with.
        std::string own = p.ItemValue(item.get());
        ASSERT_NE(own, p.ActionValue(&action));
        p.SetAction(&action, 3);
        EXPECT_EQ(p.ItemValue(item.get()), own);
    }

    // The click handler, told apart by identity.
    TCustomAction action(nullptr);
    ItemPtr item(NewItem("I"));
    action.SetOnExecute([](TObject*) {});
    item->SetAction(&action);
    // Kept in a variable, since the check below needs the very handler that was assigned.
    TComparableNotifyEvent second = [](TObject*) {};
    action.SetOnExecute(second);
    EXPECT_TRUE(item->OnClick() == second);
    TComparableNotifyEvent own = [](TObject*) {};
    item->SetOnClick(own);
    action.SetOnExecute([](TObject*) {});
    EXPECT_TRUE(item->OnClick() == own);
}

TEST(TbrItemAction, CheckDefaultsKeepsWhatTheItemHasOfItsOwn)
{
    TCustomAction action(nullptr);
    // Every property is moved off its default, so a value the item took can be told from one it
    // never received.
    action.SetCaption("アクション");
    action.SetChecked(true);
    action.SetEnabled(false);
    action.SetHelpContext(7);
    action.SetHint("短|長");
    action.SetImageIndex(3);
    action.SetShortCut(static_cast<TShortCut>(scCtrl | 'S'));
    action.SetVisible(false);
    action.SetAutoCheck(true);
    int executed = 0;
    action.SetOnExecute([&](TObject*) { ++executed; });

    // An item read from a stream: its own values were set before the action.
    ItemPtr own(NewItem("Own"));
    // While an item is loading, SetAction fills in just the properties that are still at their
    // default. The same call outside loading, further down, replaces the item's own caption.
    own->BeginLoading();
    own->SetCaption("自分");
    own->SetHint("mine");
    // An index of 0 is a real choice and not the default: it is kept here, while the empty item
    // below takes 3.
    own->SetImageIndex(0);
    TComparableNotifyEvent mine = [](TObject*) {};
    own->SetOnClick(mine);
    own->SetAction(&action);
    EXPECT_EQ(own->Caption(), "自分");
    EXPECT_EQ(own->Hint(), "mine");
    EXPECT_EQ(own->ImageIndex(), 0);
    EXPECT_TRUE(own->OnClick() == mine);
    // What it left at the default it takes.
    EXPECT_TRUE(own->Checked());
    EXPECT_FALSE(own->Enabled());
    EXPECT_EQ(own->HelpContext(), 7);
    EXPECT_EQ(own->ShortCut(), scCtrl | 'S');
    EXPECT_FALSE(own->Visible());
    EXPECT_TRUE(own->AutoCheck());

    // An empty item takes everything, the handler included; after loading it applies the
    // action again, still keeping its own values.
    ItemPtr empty(NewItem("Empty"));
    empty->BeginLoading();
    empty->SetAction(&action);
    EXPECT_EQ(empty->Caption(), "アクション");
    EXPECT_EQ(empty->Hint(), "短|長");
    EXPECT_EQ(empty->ImageIndex(), 3);
    EXPECT_TRUE(empty->OnClick() == action.OnExecute());
    empty->Loaded();
    own->SetCaption("");
    // Applies the action a second time, again checking defaults. The caption was given up just
    // before and is taken from the action now, while the hint "mine" stays.
    own->Loaded();
    EXPECT_EQ(own->Caption(), "アクション");
    EXPECT_EQ(own->Hint(), "mine");

    // Outside loading an action overrides the item's values.
    ItemPtr set(NewItem("Set"));
    set->SetCaption("自分");
    set->SetAction(&action);
    EXPECT_EQ(set->Caption(), "アクション");

    // The action changed as a whole: every item takes all of it.
    action.SetCaption("新");
    // The change of the single property may already have reached this item. Giving it a caption of
    // its own afterwards leaves Change as the one call that can bring the new text.
    own->SetCaption("自分");
    action.Change();
    EXPECT_EQ(own->Caption(), "新");
    EXPECT_TRUE(own->OnClick() == action.OnExecute());
    // Copying and comparing the handler many times must not have run it.
    EXPECT_EQ(executed, 0);
}

// The order of the members is that of the table below: {1, 0} means the action ran once and the
// item's own handler not at all.
struct Counts
{
    int Action = 0;
    int Item = 0;
};

TEST(TbrItemAction, AClickRunsTheActionOrTheItemsOwnHandler)
{
    struct Case
    {
        const char* What;
        bool WithAction;
        int ItemHandler; // 0 none, 1 the action's, 2 another
        bool Enabled;
        Counts Expected;
    } cases[] = {
        {"no handler, no action", false, 0, true, {0, 0}},
        {"a handler, no action", false, 2, true, {0, 1}},
        {"no handler: the action", true, 0, true, {1, 0}},
        {"the action's handler: the action once", true, 1, true, {1, 0}},
        {"another handler instead of the action", true, 2, true, {0, 1}},
        {"a disabled item runs nothing", true, 2, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Counts counts;
        TCustomAction action(nullptr);
        action.SetOnExecute([&](TObject* sender) {
            // This also checks the way the call took. When the item holds the action's own
            // handler, calling it directly would pass the item as sender; the action as sender
            // shows that the action was executed.
            EXPECT_EQ(sender, &action);
            ++counts.Action;
        });
        ItemPtr item(NewItem("I"));
        if (c.WithAction)
            item->SetAction(&action);
        // The handler is set after the action, because linking outside loading would replace it.
        // In the case without a handler the null thus clears the one just taken from the action,
        // and the click has to fall back on the action.
        if (c.ItemHandler == 0)
            item->SetOnClick(nullptr);
        else if (c.ItemHandler == 1)
            item->SetOnClick(action.OnExecute());
        else
            item->SetOnClick([&](TObject* sender) {
                EXPECT_EQ(sender, item.get());
                ++counts.Item;
            });
        // Also set after linking, which would otherwise overwrite it with the action's value.
        item->SetEnabled(c.Enabled);
        item->ClickItem();
        EXPECT_EQ(counts.Action, c.Expected.Action);
        EXPECT_EQ(counts.Item, c.Expected.Item);
    }
}

TEST(TbrItemAction, AutoCheckTogglesOnce)
{
    // Without an action the item toggles itself.
    ItemPtr plain(NewItem("Plain"));
    plain->SetAutoCheck(true);
    plain->ClickItem();
    EXPECT_TRUE(plain->Checked());
    plain->ClickItem();
    EXPECT_FALSE(plain->Checked());

    // With a linked AutoCheck the action toggles, and the item follows it.
    TCustomAction action(nullptr);
    action.SetAutoCheck(true);
    ItemPtr linked(NewItem("Linked"));
    linked->SetAction(&action);
    ASSERT_TRUE(linked->AutoCheck());
    // If the item and the action both toggled, the two changes could cancel each other out, so the
    // state is checked after each single click and on both sides.
    linked->ClickItem();
    EXPECT_TRUE(action.Checked());
    EXPECT_TRUE(linked->Checked());
    linked->ClickItem();
    EXPECT_FALSE(action.Checked());
    EXPECT_FALSE(linked->Checked());

    // An item whose AutoCheck differs from the action's toggles itself alone.
    TCustomAction manual(nullptr);
    int executed = 0;
    manual.SetOnExecute([&](TObject*) { ++executed; });
    ItemPtr own(NewItem("Own"));
    own->SetAction(&manual);
    // Must follow SetAction, which brings the action's AutoCheck, here off. From then on the
    // item's value differs from the action's, so the click checks the item and leaves the action
    // unchecked, though its handler still runs once.
    own->SetAutoCheck(true);
    own->ClickItem();
    EXPECT_TRUE(own->Checked());
    EXPECT_FALSE(manual.Checked());
    EXPECT_EQ(executed, 1);
}

TEST(TbrItemAction, AnActionFreedWhileLinked)
{
    ItemPtr parent(NewItem("Parent"));
    TTbrCustomItem* item = NewItem("I", parent.get());
    // Declared outside the inner scope because the handler that counts here lives on in the item
    // after the action is gone.
    int executed = 0;
    {
        TCustomAction action(nullptr);
        action.SetCaption("A");
        action.SetOnExecute([&](TObject*) { ++executed; });
        item->SetAction(&action);
        ASSERT_EQ(action.ClientCount(), 1);
    }
    // The end of the scope destroyed the action while it was linked. The item must let go of both
    // the action and the link but keep the values it had taken, such as the caption.
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(item->ActionLink(), nullptr);
    EXPECT_EQ(item->Caption(), "A");
    // The handler it took from the action is its own now.
    item->ClickItem();
    EXPECT_EQ(executed, 1);
    // With no action left there is nothing to update; the call simply has to return.
    item->InitiateAction();
    // A new action after the freed one links as before.
    TCustomAction next(nullptr);
    int updated = 0;
    next.SetOnUpdate([&](TObject*) { ++updated; });
    item->SetAction(&next);
    // With an action linked, the same call runs its OnUpdate, once per call.
    item->InitiateAction();
    EXPECT_EQ(updated, 1);
    item->SetAction(nullptr);
    EXPECT_EQ(next.ClientCount(), 0);
}

TEST(TbrItemAction, FirePopupClicksUnlessASplitButton)
{
    for (bool split : {false, true}) {
        SCOPED_TRACE(split);
        ItemPtr item(NewItem("I"));
        ItemPtr sender(NewItem("S"));
        std::vector<std::string> calls;
        // The handler gets the sender that was passed to FirePopup and not the item itself, hence
        // the "S" in the expected text.
        item->SetOnPopup([&](TTbrCustomItem* s, bool fromLink) {
            calls.push_back(s->Name() + (fromLink ? " from link" : ""));
        });
        item->SetOnClick([&](TObject*) { calls.push_back("click"); });
        // Adds the bit to the existing style, so the two rounds differ in nothing but the split
        // button.
        if (split)
            item->SetItemStyle(item->ItemStyle() | isSplitButton);
        item->FirePopup(sender.get(), true);
        std::vector<std::string> expected{"S from link"};
        if (!split)
            expected.push_back("click");
        // Comparing the whole list checks the order too: the popup handler comes first, then the
        // click, and a split button stops after the popup.
        EXPECT_EQ(calls, expected);
    }
}

} // namespace tbritemaction
