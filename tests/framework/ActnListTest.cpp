// Actions as their links see them: setters tell of real changes only, while the action still
// holds the old value; links leave and are left; AutoCheck and change notes; comparable events.
// The hint hook is held by the Actions tests.
#include "framework/ActnList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actnlisttest {

// Records what its action tells it, with the action's value at the time it is told.
class RecordingLink : public TActionLink
{
public:
    std::vector<std::string> Told;

    void SetCaption(const std::string& Value) override { Note("Caption " + Value + " was " + CustomAction()->Caption()); }
    void SetChecked(bool Value) override { Note("Checked " + std::to_string(Value)); }
    void SetEnabled(bool Value) override { Note("Enabled " + std::to_string(Value)); }
    void SetHelpContext(int Value) override { Note("HelpContext " + std::to_string(Value)); }
    void SetHint(const std::string& Value) override { Note("Hint " + Value); }
    void SetImageIndex(int Value) override { Note("ImageIndex " + std::to_string(Value)); }
    void SetShortCut(TShortCut Value) override { Note("ShortCut " + std::to_string(Value)); }
    void SetVisible(bool Value) override { Note("Visible " + std::to_string(Value)); }
    void SetAutoCheck(bool Value) override { Note("AutoCheck " + std::to_string(Value)); }
    void SetOnExecute(const TComparableNotifyEvent& Value) override { Note(Value ? "OnExecute" : "OnExecute none"); }

private:
    void Note(const std::string& S) { Told.push_back(S); }
};

TEST(ActnList, SettersTellTheLinksOfRealChangesOnly)
{
    TCustomAction action(nullptr);
    RecordingLink link;
    link.SetAction(&action);
    EXPECT_EQ(action.ClientCount(), 1);
    TComparableNotifyEvent handler = [](TObject*) {};
    // Each setter twice: the second time nothing changes and nobody is told.
    for (int pass = 0; pass < 2; ++pass) {
        action.SetCaption("表示");
        action.SetChecked(true);
        action.SetEnabled(false);
        action.SetHelpContext(5);
        action.SetHint("短|長");
        action.SetImageIndex(4);
        action.SetShortCut(static_cast<TShortCut>(scCtrl | 'S'));
        action.SetVisible(false);
        action.SetAutoCheck(true);
        action.SetOnExecute(handler);
    }
    action.SetOnExecute(nullptr);
    EXPECT_EQ(link.Told, (std::vector<std::string>{"Caption 表示 was ", "Checked 1", "Enabled 0", "HelpContext 5",
                                                   "Hint 短|長", "ImageIndex 4",
                                                   "ShortCut " + std::to_string(scCtrl | 'S'), "Visible 0",
                                                   "AutoCheck 1", "OnExecute", "OnExecute none"}));
    EXPECT_EQ(action.Caption(), "表示");

    // A second link hears too; a link freed or moved to another action no longer does.
    {
        RecordingLink second;
        second.SetAction(&action);
        EXPECT_EQ(action.ClientCount(), 2);
        action.SetCaption("二");
        EXPECT_EQ(second.Told, (std::vector<std::string>{"Caption 二 was 表示"}));
    }
    EXPECT_EQ(action.ClientCount(), 1);
    TCustomAction other(nullptr);
    link.SetAction(&other);
    EXPECT_EQ(action.ClientCount(), 0);
    EXPECT_EQ(other.ClientCount(), 1);
    link.Told.clear();
    action.SetCaption("三");
    EXPECT_TRUE(link.Told.empty());
}

TEST(ActnList, ExecuteUpdateAndAnActionFreedUnderItsLink)
{
    RecordingLink link;
    int executed = 0, updated = 0;
    {
        TCustomAction action(nullptr);
        link.SetAction(&action);
        EXPECT_FALSE(link.Execute());
        EXPECT_FALSE(link.Update());
        action.SetOnExecute([&](TObject* sender) {
            EXPECT_EQ(sender, &action);
            ++executed;
        });
        action.SetOnUpdate([&](TObject*) { ++updated; });
        EXPECT_TRUE(link.Execute());
        EXPECT_TRUE(link.Update());
        // AutoCheck toggles Checked before the handler runs.
        action.SetAutoCheck(true);
        link.Execute();
        EXPECT_TRUE(action.Checked());
        int changes = 0;
        link.SetOnChange([&](TObject* sender) {
            EXPECT_EQ(sender, &action);
            ++changes;
        });
        action.Change();
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(executed, 2);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(link.Action(), nullptr);
    EXPECT_FALSE(link.Execute());
}

TEST(ComparableEvent, IdentityIsTheAssignedHandler)
{
    int calls = 0;
    auto make = [&] { return TComparableNotifyEvent([&](TObject*) { ++calls; }); };
    TComparableNotifyEvent a = make();
    TComparableNotifyEvent copy = a;
    TComparableNotifyEvent moved = std::move(copy);
    TComparableNotifyEvent b = make();
    TComparableNotifyEvent empty1, empty2 = nullptr, fromEmpty = TNotifyEvent();
    struct Case
    {
        const char* What;
        const TComparableNotifyEvent& Left;
        const TComparableNotifyEvent& Right;
        bool Same;
    } cases[] = {
        {"a handler and its copy", a, moved, true},
        {"a handler and itself", a, a, true},
        {"two handlers from the same lambda text", a, b, false},
        {"two empty events", empty1, empty2, true},
        {"empty and an empty function", empty1, fromEmpty, true},
        {"empty and a handler", empty1, a, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Left == c.Right, c.Same);
    }
    // Called like the function it holds; a plain event made from it calls the same handler.
    a(nullptr);
    moved(nullptr);
    TNotifyEvent plain = a;
    plain(nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(static_cast<bool>(a));
    EXPECT_FALSE(static_cast<bool>(fromEmpty));
    EXPECT_THROW(empty1(nullptr), std::bad_function_call);
}

} // namespace actnlisttest
