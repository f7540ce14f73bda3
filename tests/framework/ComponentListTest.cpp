// The component list and the framework's assertion.
#include "framework/Contnrs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Frees itself when told that its partner goes.
class TFollower : public TComponent
{
public:
    TFollower(TComponent* Partner, bool& Freed) : TComponent(nullptr), FFreed(Freed) { Partner->FreeNotification(this); }
    ~TFollower() override { FFreed = true; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            delete this;
    }

private:
    bool& FFreed;
};

TEST(ComponentList, DropsAComponentThatIsFreed)
{
    TComponentList list(false);
    auto* a = new TComponent(nullptr);
    auto* b = new TComponent(nullptr);
    list.Add(a);
    list.Add(b);
    list.Add(a);
    delete a;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], b);

    // Taken out, a component is no longer followed.
    EXPECT_EQ(list.Extract(b), b);
    delete b;
    EXPECT_EQ(list.Count(), 0);
}

TEST(ComponentList, FreesWhatItOwnsAndSurvivesAFollowerThatFreesItself)
{
    bool followerFreed = false;
    {
        TComponentList list;
        auto* owned = new TComponent(nullptr);
        list.Add(owned);
        list.Add(new TFollower(owned, followerFreed));
        list.Delete(0); // frees owned, whose follower frees itself and leaves the list
        EXPECT_TRUE(followerFreed);
        EXPECT_EQ(list.Count(), 0);
        list.Add(new TComponent(nullptr));
    } // the list frees the last one; a leak or a double free shows in the poisoned heap
}

TEST(Assert, RaisesWithTheMessageAndTheSourceLine)
{
    EXPECT_NO_THROW(Assert(true, "never"));
    try {
        Assert(false, "Broken.");
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind("Broken. (", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("ComponentListTest.cpp, line "), std::string::npos) << e.Message();
    }
}

} // namespace
