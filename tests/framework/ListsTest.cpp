/*
 * Checks the plain pointer list and the owning object list: positions after each change, errors
 * for bad indexes, a stable sort, and who frees the items. The ownership test fills its list with
 * objects that write their number to a shared vector when destroyed, so the vector shows which
 * were freed and in what order.
 */
#include "framework/Contnrs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reports its own destruction.
class TTracked : public TObject
{
public:
    TTracked(std::vector<int>* Freed, int Id) : FFreed(Freed), FId(Id) {}
    ~TTracked() override { FFreed->push_back(FId); }

private:
    std::vector<int>* FFreed;
    int FId;
};

} // namespace

TEST(List, BasicOperationsAndErrors)
{
    int a = 1, b = 2, c = 3;
    TList list;
    list.Add(&a);
    list.Add(&b);
    list.Insert(0, &c);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(&a), 1);
    // The list is c, a, b here. The exchange makes it b, a, c and the move below a, c, b.
    list.Exchange(0, 2);
    EXPECT_EQ(list[0], &b);
    list.Move(0, 2);
    EXPECT_EQ(list.Last(), &b);
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.Remove(&a), -1);
    EXPECT_EQ(list.Count(), 2);
    try {
        list.Items(2);
        FAIL() << "index 2 is out of bounds";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Delete(-1), EListError);
    // Two items are held, so a capacity of 1 is refused.
    EXPECT_THROW(list.SetCapacity(1), EListError);
    list.SetCount(4);
    EXPECT_EQ(list[3], nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(List, SortIsStable)
{
    std::vector<std::pair<int, char>> items{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
    TList list;
    for (auto& item : items)
        list.Add(&item);
    list.Sort([](void* x, void* y) {
        return static_cast<std::pair<int, char>*>(x)->first - static_cast<std::pair<int, char>*>(y)->first;
    });
    std::string order;
    for (int i = 0; i < list.Count(); ++i)
        order += static_cast<std::pair<int, char>*>(list[i])->second;
    // The comparison looks at the numbers alone, so equal ones keep the order they were added in:
    // b, d, then a, c.
    EXPECT_EQ(order, "bdac");
}

TEST(ObjectList, FreesWhatItOwnsButNotWhatItHandsOut)
{
    std::vector<int> freed;
    TTracked* extracted;
    {
        TObjectList list;
        for (int id = 0; id < 5; ++id)
            list.Add(new TTracked(&freed, id));
        list.Delete(0);
        EXPECT_EQ(freed, (std::vector<int>{0}));
        list.Remove(list[0]);
        EXPECT_EQ(freed, (std::vector<int>{0, 1}));
        // Extract hands out item 2 without freeing it, so the test deletes it later. Items 3 and 4
        // remain.
        extracted = static_cast<TTracked*>(list.Extract(list[0]));
        EXPECT_EQ(freed, (std::vector<int>{0, 1}));
        EXPECT_EQ(list.Count(), 2);
        list.SetItems(0, new TTracked(&freed, 9)); // replaces and frees item 3
        EXPECT_EQ(freed, (std::vector<int>{0, 1, 3}));
    }
    // The list's end frees the rest, the last first.
    EXPECT_EQ(freed, (std::vector<int>{0, 1, 3, 4, 9}));
    delete extracted;
    EXPECT_EQ(freed.back(), 2);

    freed.clear();
    // This object lives on the stack, so a list made with false must not free it, neither on Clear
    // nor at its end.
    TTracked kept(&freed, 7);
    {
        TObjectList list(false);
        list.Add(&kept);
        list.Clear();
        list.Add(&kept);
    }
    EXPECT_TRUE(freed.empty());
}
