/*
 * Pins down how a string list splits and joins text, sorts, treats duplicates, reports changes,
 * carries objects, reads name=value items and moves through comma text, files and streams. Most
 * tests fill a list, change it and compare a plain vector of its items with the expected one.
 * Several items are Shift-JIS characters whose second byte equals a backslash or a letter, so code
 * that treats bytes as characters gives wrong results. Failed calls are followed by a look at the
 * list, which must be unchanged or, for a failing change handler, hold the new content.
 */
#include "framework/Classes.h"
#include "framework/SysUtils.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines ItemsOf(const TStrings& List)
{
    Lines lines;
    for (int i = 0; i < List.Count(); ++i)
        lines.push_back(List[i]);
    return lines;
}

// Counts the change events of a list.
struct TEventCounter
{
    TEventCounter(const TEventCounter&) = delete;
    // Both handlers hold this object's address, so a copy would count nothing and the list must
    // not change once the counter is gone.
    explicit TEventCounter(TStringList& List)
    {
        List.SetOnChanging([this](TObject*) { ++Changing; });
        List.SetOnChange([this](TObject*) { ++Change; });
    }
    // Tests set both counters back to 0 between steps, so each check covers one step only.
    int Changing = 0;
    int Change = 0;
};

// 表 and ソ end in 0x5C, ヂ in 'a' (0x61).
const std::string kItemHyo = "\x95\x5C";
// The trail byte 0x5C is the code of the backslash.
const std::string kItemSo = "\x83\x5C";
const std::string kItemDi = "\x83\x61";

} // namespace

TEST(StringList, SetTextSplitsLines)
{
    struct Case
    {
        std::string text;
        Lines lines;
    };
    // A "\r\n" pair is one break, and so is a lone "\r" or "\n"; "\n\r" is therefore two and gives
    // an empty line between "a" and "b". A final break ends the last line and opens no new one:
    // "a\r\n" is one item. A NUL ends the text, so in the nine-byte case neither "c" nor "d"
    // arrives.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0abc", 4), {}},
        {kItemHyo + "\r\n" + kItemSo, {kItemHyo, kItemSo}},
    };
    for (const Case& c : cases) {
        TStringList list;
        // The old item proves that SetText replaces the content, also when the new text is empty.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(ItemsOf(list), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(StringList, TextEndsEveryLineWithCrLf)
{
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    list.Add(kItemHyo);
    // An empty item adds a bare line break, while an empty list gives no text at all.
    EXPECT_EQ(list.Text(), "a\r\n\r\n" + kItemHyo + "\r\n");
}

TEST(StringList, SortedDuplicatesRules)
{
    // Case-insensitive by default: "B" equals "b".
    const Lines input{"b", "a", "B", "c"};
    // With no duplicates rule set, a sorted list silently drops an equal item: "b" came first and
    // stays, "B" is lost.
    TStringList ignore;
    ignore.SetSorted(true);
    for (const auto& s : input)
        ignore.Add(s);
    EXPECT_EQ(ItemsOf(ignore), (Lines{"a", "b", "c"}));
    EXPECT_EQ(ignore.Add("B"), 1); // the index of the item that is already there

    TStringList accept;
    accept.SetSorted(true);
    accept.SetDuplicates(dupAccept);
    for (const auto& s : input)
        accept.Add(s);
    EXPECT_EQ(ItemsOf(accept), (Lines{"a", "b", "B", "c"})); // equal items in order of adding

    TStringList error;
    error.SetSorted(true);
    error.SetDuplicates(dupError);
    error.Add("b");
    try {
        error.Add("B");
        FAIL() << "a duplicate must be refused";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    // The refused item must not be left in the list.
    EXPECT_EQ(error.Count(), 1);

    TStringList sensitive;
    // With case counting, "b" and "B" are different strings, so the default rule drops neither and
    // all four items stay.
    sensitive.SetCaseSensitive(true);
    sensitive.SetSorted(true);
    for (const auto& s : input)
        sensitive.Add(s);
    EXPECT_EQ(sensitive.Count(), 4);
    EXPECT_NE(sensitive.IndexOf("B"), sensitive.IndexOf("b"));
}

TEST(StringList, SortAndFindWithJapanese)
{
    TStringList list;
    for (const std::string& s : {kItemHyo, std::string("abd"), std::string("ABC"), kItemSo + "x", kItemDi})
        list.Add(s);
    // Switching sorting on has to order the items that are already there.
    list.SetSorted(true);
    // Latin letters sort before kana and kanji; case does not matter.
    EXPECT_EQ(list[0], "ABC");
    EXPECT_EQ(list[1], "abd");
    // The order among the Japanese items is left to the locale; the test only asks that each one
    // is found where it stands.
    for (const std::string& s : {kItemHyo, kItemSo + "x", kItemDi}) {
        // -1 is no valid index, so Find has to set it for the next check to work.
        int index = -1;
        EXPECT_TRUE(list.Find(s, index));
        EXPECT_EQ(list[index], s);
    }
    EXPECT_EQ(list.IndexOf("abc"), 0);
    EXPECT_EQ(list.IndexOf(kItemHyo + "x"), -1);
    // Strictly less: neighbours must be in order under the text comparison, and no two may be
    // equal.
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LT(AnsiCompareText(list[i - 1], list[i]), 0);

    // The list is already sorted, so the change of rule must leave lookups working: "abc" no
    // longer matches, "ABC" is still found.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("abc"), -1);
    EXPECT_GE(list.IndexOf("ABC"), 0);

    // A sorted list refuses positional changes.
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    // A replaced item could end up out of order just as an inserted one could.
    EXPECT_THROW(list.SetStrings(0, "z"), EStringListError);
}

TEST(StringList, CustomSortSeesUnchangedIndexes)
{
    TStringList list;
    list.SetText("ccc\r\na\r\nbb\r\nd");
    // The comparison gets indexes, not strings, and reads the items through the list. Items must
    // therefore stay in place until sorting is done, or an index would mean another string from
    // one call to the next.
    list.CustomSort([](TStringList* l, int a, int b) {
        // Both sizes are cast before subtracting; as unsigned values 1 - 3 would wrap to a huge
        // number and not give -2.
        return static_cast<int>(l->Strings(a).size()) - static_cast<int>(l->Strings(b).size());
    });
    // "a" and "d" have the same length and keep the order they had.
    EXPECT_EQ(ItemsOf(list), (Lines{"a", "d", "bb", "ccc"}));
}

TEST(StringList, UpdatesNestAndFireOnceWhenSomethingChanged)
{
    TStringList list;
    TEventCounter events(list);
    list.Add("a");
    EXPECT_EQ(events.Changing, 1);
    EXPECT_EQ(events.Change, 1);

    events.Changing = events.Change = 0;
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    // The inner EndUpdate must stay silent; only the outer one reports, once for the add and the
    // delete together.
    EXPECT_EQ(events.Change, 0);
    list.EndUpdate();
    EXPECT_EQ(events.Changing, 1);
    EXPECT_EQ(events.Change, 1);

    // An update that changes nothing says nothing.
    events.Changing = events.Change = 0;
    // Changing stays at 0 here, so it cannot be fired by BeginUpdate itself but only by a first
    // real change.
    list.BeginUpdate();
    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate();
    list.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(events.Changing, 0);
    EXPECT_EQ(events.Change, 0);

    // SetText is one update.
    list.SetText("x\r\ny\r\nz");
    EXPECT_EQ(events.Changing, 1);
    EXPECT_EQ(events.Change, 1);
}

TEST(StringList, ObjectsFollowTheirStrings)
{
    // These objects live on the stack, so the list may only point to them and must not free them.
    TObject one, two;
    TStringList list;
    list.AddObject("one", &one);
    list.AddObject("two", &two);
    list.Exchange(0, 1);
    EXPECT_EQ(list[0], "two");
    EXPECT_EQ(list.Objects(0), &two);
    EXPECT_EQ(list.IndexOfObject(&one), 1);

    TStringList copy;
    // The stale item shows that Assign replaces and does not append.
    copy.Add("stale");
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(&list));
    EXPECT_EQ(copy.Objects(1), &one);
    // Setting a string leaves the object at that index in place.
    copy.SetStrings(1, "ONE");
    EXPECT_FALSE(copy.Equals(&list)); // byte for byte
    EXPECT_EQ(copy.Objects(1), &one);

    // The list is its own source: the copy has to stop at the two items it started with, or it
    // would chase its own growing end.
    list.AddStrings(&list);
    EXPECT_EQ(ItemsOf(list), (Lines{"two", "one", "two", "one"}));
    // Clearing the target first would lose the items when source and target are the same list.
    list.Assign(&list);
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringList, IndexErrorsNameTheIndex)
{
    TStringList list;
    list.Add("a");
    struct Case
    {
        std::function<void()> call;
        std::string message;
    };
    // The message must carry the index that is out of range; for Exchange(0, 3) that is the second
    // argument. The list holds one item, so only index 0 exists.
    const Case cases[] = {
        {[&] { list.Strings(1); }, "List index out of bounds (1)"},
        {[&] { list.Objects(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Delete(5); }, "List index out of bounds (5)"},
        {[&] { list.Insert(2, "x"); }, "List index out of bounds (2)"},
        {[&] { list.Exchange(0, 3); }, "List index out of bounds (3)"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // None of the refused calls may have changed the list.
    EXPECT_EQ(ItemsOf(list), Lines{"a"});
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    list.SetText("Host=db1\r\nplain\r\nUser=scott\r\n=empty");
    EXPECT_EQ(list.Names(0), "Host");
    // A line without "=" has an empty name.
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.Values("user"), "scott"); // names compare without case
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.IndexOfName("HOST"), 0);

    // A known name is replaced where it stands, at index 2.
    list.SetValues("User", "tiger");
    EXPECT_EQ(list[2], "User=tiger");
    // An unknown name is appended, at index 4 behind the four lines.
    list.SetValues("Mode", kItemHyo);
    EXPECT_EQ(list[4], "Mode=" + kItemHyo);
    // An empty value removes the whole item, so five items become four.
    list.SetValues("Host", "");
    EXPECT_EQ(list.IndexOfName("Host"), -1);
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    TStringList list;
    list.Add("plain");
    list.Add("with blank");
    list.Add("a,b");
    list.Add("say \"hi\"");
    list.Add("");
    list.Add(kItemHyo);
    std::string text = list.CommaText();
    // Blanks, commas, quotes and empty items call for quoting, and quotes inside are doubled. The
    // character ending in 0x5C needs none.
    EXPECT_EQ(text, "plain,\"with blank\",\"a,b\",\"say \"\"hi\"\"\",\"\"," + kItemHyo);
    TStringList back;
    back.SetCommaText(text);
    EXPECT_TRUE(back.Equals(&list));

    // Blanks around unquoted items are dropped, and two commas in a row enclose an empty item.
    back.SetCommaText(" x , y,,z ");
    EXPECT_EQ(ItemsOf(back), (Lines{"x", "y", "", "z"}));
}

TEST(StringList, SaveAndLoadKeepRawBytes)
{
    TScratchDir dir("strings");
    // Shift-JIS with 0x5C trail bytes, and a lead byte with nothing after it at the end.
    const Lines lines{kItemHyo + "\\" + kItemSo, "C:\\" + kItemHyo + "\\", "", "end\x81"};
    TStringList list;
    for (const auto& s : lines)
        list.Add(s);
    std::string file = dir.File("raw.txt");
    list.SaveToFile(file);
    // The file is the list's text byte for byte, with no mark in front and no conversion.
    EXPECT_EQ(ReadFileBytes(file), list.Text());

    TStringList loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(ItemsOf(loaded), lines);

    // A file that ends in a lone lead byte, without a final line break.
    WriteFileBytes(file, "a\r\nb\x95");
    loaded.LoadFromFile(file);
    EXPECT_EQ(ItemsOf(loaded), (Lines{"a", "b\x95"}));

    // Saving replaces the file as a whole.
    TStringList one;
    one.Add("x");
    // The new content has 3 bytes and the old had 5, so any leftover tail would show.
    one.SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file), "x\r\n");
}

TEST(StringList, LoadFromMissingFileNamesFileAndReason)
{
    TScratchDir dir("strings-missing");
    std::string file = dir.File("nothing-" + kItemHyo + ".txt");
    TStringList list;
    // The open must fail before the list is emptied, so this item has to survive.
    list.Add("kept");
    try {
        list.LoadFromFile(file);
        FAIL() << "opening a missing file must fail";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + file + "\". " +
                                   SysErrorMessage(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(ItemsOf(list), Lines{"kept"});

    try {
        list.SaveToFile(dir.File("no-such-folder\\x.txt"));
        FAIL() << "creating in a missing folder must fail";
    } catch (const EFCreateError& e) {
        // rfind from position 0 only tests the beginning of the message; the system's reason after
        // it is left open.
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + dir.File("no-such-folder\\x.txt") + "\". ", 0), 0u)
            << e.Message();
    }
}

TEST(StringList, LoadFromStreamTakesTheRest)
{
    TStringStream stream("skip|one\r\ntwo");
    // 5 is the position just behind "skip|"; the text before it must not reach the list.
    stream.SetPosition(5);
    TStringList list;
    list.LoadFromStream(&stream);
    EXPECT_EQ(ItemsOf(list), (Lines{"one", "two"}));
    TStringStream out;
    list.SaveToStream(&out);
    // The source had no final line break, but saving ends every line with one.
    EXPECT_EQ(out.DataString(), "one\r\ntwo\r\n");
}

// A change handler that fails when a bulk change ends: its error reaches the caller, the list
// holds the change and takes further updates.
TEST(StringList, AFailingChangeHandlerAtTheEndOfABulkChangeReachesTheCaller)
{
    TStringList list;
    bool fail = true;
    // The flag is captured by reference, so the same handler can be switched from failing to quiet
    // later.
    list.SetOnChange([&](TObject*) {
        if (fail)
            throw Exception("change refused");
    });
    EXPECT_THROW(list.SetText("a\r\nb"), Exception);
    EXPECT_EQ(ItemsOf(list), (Lines{"a", "b"}));
    fail = false;
    list.SetText("c");
    EXPECT_EQ(ItemsOf(list), (Lines{"c"}));
}
