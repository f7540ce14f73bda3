/*
 * Checks how editor objects report changes: one event per change, held back while an update is
 * open and passed on from child to parent. The first tests count the events of single
 * TNotifyPersistent objects. The later ones use a fixture whose event list calls handlers
 * registered under key addresses; the handlers check the sender and record their names, so
 * comparing one vector proves both the order and the number of calls.
 */
#include "editor/EdClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NotifyPersistent, OneChangeEventPerBatch)
{
    TNotifyPersistent object;
    int changes = 0;
    object.SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, &object);
        ++changes;
    });
    object.BeginUpdate();
    object.Changed();
    object.Changed();
    object.Changed();
    EXPECT_EQ(changes, 0);
    object.EndUpdate();
    EXPECT_EQ(changes, 1);
    object.Changed();
    EXPECT_EQ(changes, 2);
}

TEST(NotifyPersistent, AnEndUpdateWithNoUpdateOpenDoesNothing)
{
    struct Case
    {
        const char* Name;
        int Balanced; // balanced batches before the stray call
    };
    for (Case c : {Case{"on a fresh object", 0}, Case{"after a closed batch", 1}}) {
        TNotifyPersistent object;
        int changes = 0;
        object.SetOnChange([&](TObject*) { ++changes; });
        for (int i = 0; i < c.Balanced; ++i) {
            object.BeginUpdate();
            object.EndUpdate();
        }
        // The balanced batch may have reported by itself, so the count starts again and measures
        // the stray EndUpdate alone.
        changes = 0;
        object.EndUpdate();
        EXPECT_EQ(changes, 0) << c.Name << ": no batch was open, so none is reported";
        // A count left at -1 would reach just 0 at the next BeginUpdate, and the batch below would
        // not hold its change back.
        EXPECT_EQ(object.UpdateCount(), 0) << c.Name;
        object.Changed();
        EXPECT_EQ(changes, 1) << c.Name << ": later changes are still reported";
        object.BeginUpdate();
        object.Changed();
        EXPECT_EQ(changes, 1) << c.Name << ": and a new batch still holds them back";
        object.EndUpdate();
        EXPECT_EQ(changes, 2) << c.Name;
    }
}

TEST(NotifyPersistent, ChildChangedIgnoresTheObjectItself)
{
    TNotifyPersistent object, child;
    int changes = 0;
    object.SetOnChange([&](TObject*) { ++changes; });
    object.ChildChanged(&object);
    EXPECT_EQ(changes, 0);
    object.ChildChanged(&child);
    EXPECT_EQ(changes, 1);
}

struct NotifyEventListTest : testing::Test
{
    TObject owner;
    // The list is given the owner's address, so owner is declared first and outlives it.
    TNotifyEventList list{&owner};
    std::vector<std::string> calls;
    int keyA = 0, keyB = 0;

    TNotifyEvent Handler(const std::string& Name)
    {
        return [this, Name](TObject* Sender) {
            EXPECT_EQ(Sender, &owner);
            calls.push_back(Name);
        };
    }
};

TEST_F(NotifyEventListTest, CallsHandlersInOrderOfAddingWithTheOwnerAsSender)
{
    list.AddHandler(&keyA, Handler("a"));
    list.AddHandler(&keyB, Handler("b"));
    list.Changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NotifyEventListTest, AHandlerAddedTwiceRunsTwiceAndRemovingTakesTheLatestCopy)
{
    list.AddHandler(&keyA, Handler("a1"));
    list.AddHandler(&keyB, Handler("b"));
    list.AddHandler(&keyA, Handler("a2"));
    list.Changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b", "a2"}));
    calls.clear();
    // The key stands for two entries here. One call takes out a2 and leaves a1, which still runs
    // before b.
    list.RemoveHandler(&keyA);
    list.Changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b"}));
}

TEST_F(NotifyEventListTest, AHandlerMayRemoveItselfWhileCalled)
{
    // The list shrinks while Changed is going through it. The first call must still reach b and
    // the second must no longer find a, which gives a, b, b.
    list.AddHandler(&keyA, [this](TObject*) {
        calls.push_back("a");
        list.RemoveHandler(&keyA);
    });
    list.AddHandler(&keyB, Handler("b"));
    list.Changed();
    list.Changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(NotifyEventListTest, ChildChangesInsideAnUpdateReachTheHandlersOnce)
{
    list.AddHandler(&keyA, Handler("a"));
    TNotifyPersistent child;
    child.SetOnChange([this](TObject* Sender) { list.ChildChanged(Sender); });
    list.BeginUpdate();
    child.Changed();
    child.Changed();
    EXPECT_TRUE(calls.empty());
    list.EndUpdate();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}
