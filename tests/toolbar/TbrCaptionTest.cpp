// Captions and accelerators over code-page-932 text, and the list helpers.
#include "ui/toolbar/TbrCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// One caption with the result expected from three functions. The functions run separately on the
// same raw text, so removing marks never prepares a caption for trimming: "&File" keeps its mark
// in Trimmed.
struct CaptionCase
{
    const char* Caption;
    const char* Plain;   // RemoveAccelMarks
    // '\0' stands for no accelerator. For a two-byte character this holds the lead byte alone, as
    // with '\x95' for "&表示".
    char Accel;          // AccelCharOf
    const char* Trimmed; // TrimCaptionTail
};

// "表" is 95 5C (a backslash trail byte); "ぁ" is 82 9F, whose trail byte is itself a lead byte.
const CaptionCase CaptionCases[] = {
    {"&&", "&", '\0', "&&"},
    {"a&&b", "a&b", '\0', "a&&b"},
    {"&File", "File", 'F', "&File"},
    {"E&xit&Y", "ExitY", 'Y', "E&xit&Y"},
    {"only&&", "only&", '\0', "only&&"},
    {"end&", "end", '\0', "end&"},
    {":", ":", '\0', ":"},
    {"Save:", "Save:", '\0', "Save"},
    {"Open...", "Open...", '\0', "Open"},
    {"保存...", "保存...", '\0', "保存"},
    {"...", "...", '\0', "..."},
    {"Go:...", "Go:...", '\0', "Go:"},
    {"&表示", "表示", '\x95', "&表示"},
    {"&ぁ&Z", "ぁZ", 'Z', "&ぁ&Z"},
    {"&&&ぁ", "&ぁ", '\x82', "&&&ぁ"},
};

// Two rows show why text must be walked by character. In "&ぁ&Z" a byte-wise step could take 9F for
// a lead byte and swallow the second mark, losing Z. In "&&&ぁ" the first pair is a literal
// ampersand and the third one marks ぁ. With several marks the last wins, and one ending at most is
// cut: "Go:..." gives "Go:".
TEST(TbrCaptions, MarksAccelAndTailOverTheTable)
{
    for (const CaptionCase& c : CaptionCases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(RemoveAccelMarks(c.Caption), c.Plain);
        EXPECT_EQ(AccelCharOf(c.Caption), c.Accel);
        EXPECT_EQ(TrimCaptionTail(c.Caption), c.Trimmed);
    }
}

TEST(TbrCaptions, MinIntTakesBWhenEqual)
{
    EXPECT_EQ(MinInt(3, 5), 3);
    EXPECT_EQ(MinInt(5, -3), -3);
    EXPECT_EQ(MinInt(7, 7), 7);
}

// The items are integers carried in the pointers themselves, so they are cast and not
// dereferenced. For 1 and 2 the result is -1 ascending and 1 descending.
int CompareValues(void* Item1, void* Item2, void* UserData)
{
    auto a = reinterpret_cast<intptr_t>(Item1), b = reinterpret_cast<intptr_t>(Item2);
    int sign = UserData ? -1 : 1; // UserData asks for a descending order
    return a < b ? -sign : a > b ? sign : 0;
}

TEST(TbrLists, QuickSortMatchesStdSortWithDuplicates)
{
    // A fixed seed gives the same sequences on each run, so a failure can be repeated.
    std::mt19937 random(57);
    // Sizes 0 to 10 are taken one by one, then 27, 44 and so on up to 197.
    for (int size = 0; size <= 200; size += (size < 10 ? 1 : 17)) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (descending ? " descending" : ""));
            std::vector<intptr_t> values(size);
            // The narrow range forces duplicates: 197 items draw from the 67 values 0 to 66.
            for (intptr_t& v : values)
                v = std::uniform_int_distribution<int>(0, size / 3 + 1)(random);
            TList list;
            for (intptr_t v : values)
                list.Add(reinterpret_cast<void*>(v));
            // The list's address serves merely as a non-null flag for the descending order.
            QuickSortList(&list, CompareValues, descending ? &list : nullptr);
            if (descending)
                std::sort(values.begin(), values.end(), std::greater<>());
            else
                std::sort(values.begin(), values.end());
            std::vector<intptr_t> sorted;
            for (int i = 0; i < list.Count(); ++i)
                sorted.push_back(reinterpret_cast<intptr_t>(list[i]));
            EXPECT_EQ(sorted, values);
        }
    }
}

TEST(TbrLists, UniqueAddsMakeTheListAndKeepOneOfEach)
{
    // Just the addresses matter here; the values are not read.
    int a, b, c;
    std::unique_ptr<TList> list;
    EXPECT_TRUE(ListAddUnique(list, &a));
    ASSERT_TRUE(list);
    EXPECT_FALSE(ListAddUnique(list, &a));
    EXPECT_TRUE(ListAddUnique(list, &b));
    // b already stands at index 1. It is refused and also stays where it is, which the order c, a,
    // b below confirms.
    EXPECT_FALSE(ListInsertFirstUnique(list, &b));
    EXPECT_TRUE(ListInsertFirstUnique(list, &c));
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Items(0), &c);
    EXPECT_EQ(list->Items(1), &a);
    EXPECT_EQ(list->Items(2), &b);

    std::unique_ptr<TList> fresh;
    EXPECT_TRUE(ListInsertFirstUnique(fresh, &a));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Count(), 1);
}

TEST(TbrLists, RemoveAndFreeFreesOnlyAnEmptiedList)
{
    int a, b;
    std::unique_ptr<TList> absent;
    // Removing from a list that was never made is allowed and makes none.
    ListRemoveAndFree(absent, &a);
    EXPECT_FALSE(absent);

    std::unique_ptr<TList> list;
    ListAddUnique(list, &a);
    ListAddUnique(list, &b);
    ListRemoveAndFree(list, &a);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 1);
    ListRemoveAndFree(list, &a); // not there: the list stays
    ASSERT_TRUE(list);
    ListRemoveAndFree(list, &b);
    EXPECT_FALSE(list);
}

} // namespace
