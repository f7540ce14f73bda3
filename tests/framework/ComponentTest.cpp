/*
 * Checks how components own, name and notify each other, how their state flags change, and how an
 * unsupported Assign fails. Probe components write to a log held by the test, and the order of its
 * entries shows the order of destruction and notification. The log has to outlive the probes,
 * since their destructors still write to it.
 */
#include "framework/Classes.h"

#include <gtest/gtest.h>

namespace {

// Records what it hears and whether it was freed.
class TProbe : public TComponent
{
public:
    TProbe(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), FLog(log) {}
    // Runs before the base destructor, so this entry precedes whatever the base class sends out
    // while the component goes.
    ~TProbe() override { FLog->push_back("free " + Name()); }
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        if (op == opRemove)
            FLog->push_back(Name() + " heard " + c->Name());
    }
    std::vector<std::string>* FLog;
};

} // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst)
{
    std::vector<std::string> log;
    auto* owner = new TProbe(nullptr, &log);
    owner->SetName("owner");
    auto* a = new TProbe(owner, &log);
    a->SetName("a");
    auto* b = new TProbe(owner, &log);
    b->SetName("b");
    EXPECT_EQ(owner->ComponentCount(), 2);
    // The lookup ignores case: "B" finds "b".
    EXPECT_EQ(owner->FindComponent("B"), b);
    delete owner;
    // The owner's own destructor body runs first; its children go last created first.
    std::vector<std::string> expected{"free owner", "free b", "free a"};
    EXPECT_EQ(log, expected);
}

TEST(Component, FreeNotificationReachesPeerOnce)
{
    std::vector<std::string> log;
    auto* watcher = new TProbe(nullptr, &log);
    watcher->SetName("w");
    auto* other = new TProbe(nullptr, &log);
    other->SetName("x");
    other->FreeNotification(watcher);
    // A second registration of the same watcher must not lead to a second notice.
    other->FreeNotification(watcher);
    delete other;
    EXPECT_EQ(log, (std::vector<std::string>{"free x", "w heard x"}));
    delete watcher; // must not call back into the freed peer
}

TEST(Component, DuplicateNameUnderOneOwnerFails)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Edit1");
    // Names are compared without case, so "edit1" clashes with "Edit1". The refused name is not
    // stored, and b stays unnamed.
    EXPECT_THROW(b->SetName("edit1"), EComponentError);
    EXPECT_EQ(b->Name(), "");
}

TEST(Component, DestroyingAndLoadingFlags)
{
    TComponent c(nullptr);
    c.BeginLoading();
    EXPECT_TRUE(c.ComponentState() & csLoading);
    c.Loaded();
    EXPECT_FALSE(c.ComponentState() & csLoading);

    auto* owner = new TComponent(nullptr);
    auto* child = new TComponent(owner);
    // The flag spreads to owned components at once, before any of them is freed.
    owner->Destroying();
    EXPECT_TRUE(child->ComponentState() & csDestroying);
    delete owner;
}

TEST(Persistent, AssignWithoutSupportFails)
{
    TPersistent a, b;
    // A try block rather than EXPECT_THROW, because the message is compared as well.
    try {
        a.Assign(&b);
        FAIL() << "Assign must fail";
    } catch (const EConvertError& e) {
        // "TPersistent を TPersistent に代入することはできません"
        EXPECT_EQ(e.Message(), "TPersistent \x82\xF0 TPersistent \x82\xC9\x91\xE3\x93\xFC\x82\xB7\x82\xE9"
                               "\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
    }
}
