/*
 * Pins down the row list beneath the editor: how small fields share each row's two attribute
 * words, how rows are stored and moved, and when change events fire. The attribute tests write one
 * field and then read its neighbours, so a wrong shift or mask shows up. The storage tests mirror
 * random edits in a std::vector, or recompute line starts by a walk, and compare the list with
 * that. Random seeds are fixed, so a failing step can be repeated.
 */
#include "editor/EditorRows.h"

#include "framework/SysUtils.h"

#include "TextModelTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What a row list says about its lines when walked from row 0.
std::vector<int> LineStartsByWalk(const TRowAttributeStringList& Rows)
{
    std::vector<int> starts;
    int rows = Rows.Count();
    // A row starts a line unless the row above it is wrapped, so the kinds wrapped, line end, line
    // end give the starts 0 and 2. Testing r == 0 first keeps RowKind from being asked for row -1.
    for (int r = 0; r < rows; ++r)
        if (r == 0 || Rows.RowKind(r - 1) != rkWrapped)
            starts.push_back(r);
    return starts;
}

} // namespace

TEST(RowAttributes, ANewRowIsAnUnparsedLineEndWithoutMarks)
{
    TEditorStringList rows;
    rows.Add("x");
    EXPECT_EQ(rows.RowKind(0), rkLineEnd);
    EXPECT_EQ(rows.PrevRowKind(0), rkLineEnd);
    // The index -2 means not parsed yet. It is stored as 0, so a row whose attribute words are
    // zero already reads as unparsed.
    EXPECT_EQ(rows.BracketIndex(0), -2);
    EXPECT_EQ(rows.RowMarks(0), 0);
    EXPECT_EQ(rows.ParserState1(0), 0);
    EXPECT_EQ(rows.RemainLength(0), 0);
    EXPECT_EQ(rows.StateString(0), "");
    EXPECT_EQ(rows.Position(0), 0);
}

TEST(RowAttributes, BracketIndexIsStoredPlusTwoInItsFourBits)
{
    TEditorStringList rows;
    rows.Add("x");
    struct Case
    {
        int Value;
        uint32_t Stored;
    };
    // Four bits hold 0 to 15, which makes -2 to 13 the usable range: -1 is stored as 1 and 13 as
    // 15.
    for (Case c : {Case{-1, 1}, Case{-2, 0}, Case{13, 15}, Case{0, 2}}) {
        // Starting from all ones reveals a setter that merely ORs its value in without clearing
        // the old bits first.
        rows.SetWord1(0, 0xFFFFFFFFu);
        rows.SetBracketIndex(0, c.Value);
        EXPECT_EQ((rows.Word1(0) >> 4) & 15u, c.Stored) << c.Value;
        // The field occupies bits 4 to 7. Filling them with ones leaves a difference only if a bit
        // outside the field was lost.
        EXPECT_EQ(rows.Word1(0) | 0xF0u, 0xFFFFFFFFu) << "other fields kept for " << c.Value;
        EXPECT_EQ(rows.BracketIndex(0), c.Value);
    }
    rows.SetWord1(0, 0);
    // 14 would be stored as 16, which needs a fifth bit, and -3 as -1. Both would reach into the
    // neighbouring fields, so the setter has to throw before it writes.
    for (int bad : {14, -3, 255})
        EXPECT_THROW(rows.SetBracketIndex(0, bad), ERowAttributeError) << bad;
    EXPECT_EQ(rows.Word1(0), 0u) << "a refused value changes nothing";
}

TEST(RowAttributes, EightBitFieldsKeepTheirLowBitsAndSpillIntoNoNeighbour)
{
    struct Field
    {
        const char* Name;
        void (*Set)(TEditorStringList&, int);
        int (*Get)(const TEditorStringList&);
    };
    const Field fields[] = {
        {"parser state 1", [](TEditorStringList& r, int v) { r.SetParserState1(0, v); },
         [](const TEditorStringList& r) { return r.ParserState1(0); }},
        {"remaining length", [](TEditorStringList& r, int v) { r.SetRemainLength(0, v); },
         [](const TEditorStringList& r) { return r.RemainLength(0); }},
        {"parser state 2", [](TEditorStringList& r, int v) { r.SetParserState2(0, v); },
         [](const TEditorStringList& r) { return r.ParserState2(0); }},
    };
    for (const Field& f : fields) {
        TEditorStringList rows;
        rows.Add("x");
        rows.SetRowKind(0, rkWrapped);
        rows.SetBracketIndex(0, 5);
        rows.SetRowMarks(0, 0x8001);
        uint32_t word2 = rows.Word2(0);
        // 300 is 256 + 44, so the low eight bits hold 44 and the ninth bit must be dropped rather
        // than carried into the next field.
        f.Set(rows, 300);
        EXPECT_EQ(f.Get(rows), 44) << f.Name;
        EXPECT_EQ(rows.RowKind(0), rkWrapped) << f.Name;
        EXPECT_EQ(rows.BracketIndex(0), 5) << f.Name;
        // The other two fields are still 0 from the new row, so a sum of 44 shows that none of the
        // three leaked into another.
        EXPECT_EQ(rows.ParserState1(0) + rows.RemainLength(0) + rows.ParserState2(0), 44) << f.Name;
        EXPECT_EQ(rows.Word2(0), word2) << f.Name;
    }
}

TEST(RowAttributes, MarkFifteenIsTheTopBitOfAnUnsignedWord)
{
    TEditorStringList rows;
    rows.Add("x");
    rows.SetContinuedToken(0, 7);
    rows.SetParserState3(0, 9);
    rows.SetRowMarks(0, 1u << 15);
    // The marks fill the upper 16 bits, parser state 3 the second byte (09) and the continued
    // token the lowest byte (07). Mark 15 therefore lands on bit 31, and reading it back through a
    // signed shift would smear the sign.
    EXPECT_EQ(rows.Word2(0), 0x80000907u);
    EXPECT_EQ(rows.RowMarks(0), 1u << 15);
    EXPECT_EQ(rows.ContinuedToken(0), 7);
    EXPECT_EQ(rows.ParserState3(0), 9);
}

TEST(RowAttributes, KindSetterKeepsMarksAndParserFields)
{
    TEditorStringList rows;
    rows.Add("x");
    rows.SetBracketIndex(0, 3);
    rows.SetParserState1(0, 17);
    rows.SetPrevRowKind(0, rkWrapped);
    rows.SetRowMarks(0, 0x0204);
    // Each kind is written over the one before, so bits left standing from the previous kind would
    // give a wrong reading.
    for (TRowKind kind : {rkWrapped, rkNoLineEnd, rkLineEnd}) {
        rows.SetRowKind(0, kind);
        EXPECT_EQ(rows.RowKind(0), kind);
        EXPECT_EQ(rows.BracketIndex(0), 3);
        EXPECT_EQ(rows.ParserState1(0), 17);
        EXPECT_EQ(rows.PrevRowKind(0), rkWrapped);
        EXPECT_EQ(rows.RowMarks(0), 0x0204);
    }
}

TEST(RowAttributes, ExchangeSwapsWholeItems)
{
    TEditorStringList rows;
    rows.Add("first");
    rows.Add("second");
    rows.SetStateString(0, "s0");
    rows.SetPosition(0, 5);
    rows.SetWord1(0, 0x12345671u);
    rows.SetWord2(0, 0xABCD0001u);
    // Row 1 had no attributes set, so after the swap row 0 must read as zero and empty; anything
    // else means part of the item stayed behind.
    rows.Exchange(0, 1);
    EXPECT_EQ(rows[1], "first");
    EXPECT_EQ(rows.StateString(1), "s0");
    EXPECT_EQ(rows.Position(1), 5);
    EXPECT_EQ(rows.Word1(1), 0x12345671u);
    EXPECT_EQ(rows.Word2(1), 0xABCD0001u);
    EXPECT_EQ(rows[0], "second");
    EXPECT_EQ(rows.Word1(0), 0u);
    EXPECT_EQ(rows.StateString(0), "");
}

TEST(RowStorage, InsertsInTheMiddleKeepEveryText)
{
    // Short texts live inside the string objects: items must move as objects.
    TEditorStringList rows;
    std::vector<std::string> expected;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // The modulus is size + 1, so the position can also be the end of the list, and an empty
        // list causes no division by zero.
        int at = static_cast<int>(random() % (expected.size() + 1));
        // Every fifth text gets 40 more characters, too long for the usual in-object string
        // buffer, so heap-held and in-object texts are moved side by side.
        std::string text = Format("r%d", i) + (i % 5 == 0 ? std::string(40, 'x') : "");
        rows.Insert(at, text);
        expected.insert(expected.begin() + at, text);
        if (i % 7 == 3) {
            // This runs after the insert of the same round, so there is at least one row to
            // delete.
            int gone = static_cast<int>(random() % expected.size());
            rows.Delete(gone);
            expected.erase(expected.begin() + gone);
        }
    }
    ASSERT_EQ(rows.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < rows.Count(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
}

TEST(RowStorage, CapacityGrowsByFourSixteenOrAQuarter)
{
    TEditorStringList rows;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        rows.Add("");
        if (capacities.empty() || capacities.back() != rows.Capacity())
            capacities.push_back(rows.Capacity());
    }
    // Growth is by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 + 19 = 95
    // and 95 + 23 = 118, which is enough for the 100 rows.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(RowStorage, IndexesOutsideTheListRaiseTheListIndexError)
{
    TEditorStringList rows;
    rows.Add("a");
    struct Case
    {
        const char* Name;
        void (*Call)(TEditorStringList&);
    };
    // The list holds one row, so index 1 is the first bad one for reading, writing and deleting.
    // Insert accepts 1 as an append, hence its bad index is 2.
    const Case cases[] = {
        {"Get(-1)", [](TEditorStringList& r) { (void)r[-1]; }},
        {"Get(Count)", [](TEditorStringList& r) { (void)r[1]; }},
        {"Put(Count)", [](TEditorStringList& r) { r.SetStrings(1, "x"); }},
        {"Insert(Count + 1)", [](TEditorStringList& r) { r.Insert(2, "x"); }},
        {"Insert(-1)", [](TEditorStringList& r) { r.Insert(-1, "x"); }},
        {"Delete(Count)", [](TEditorStringList& r) { r.Delete(1); }},
        {"Exchange(0, Count)", [](TEditorStringList& r) { r.Exchange(0, 1); }},
        {"RowKind(Count)", [](TEditorStringList& r) { (void)r.RowKind(1); }},
        {"SetRowMarks(-1)", [](TEditorStringList& r) { r.SetRowMarks(-1, 1); }},
    };
    for (const Case& c : cases) {
        ExpectListIndexError(c.Name, [&] { c.Call(rows); });
        // The cases share one list, so a refused call must leave it untouched for the next case as
        // well.
        EXPECT_EQ(rows.Count(), 1) << c.Name;
        EXPECT_EQ(rows[0], "a") << c.Name;
    }
}

TEST(RowStorage, ChangeEventsComeOutsideAnUpdateOnly)
{
    TEditorStringList rows;
    std::vector<std::string> events;
    rows.SetOnChanging([&](TObject* Sender) {
        EXPECT_EQ(Sender, &rows);
        events.push_back("changing");
    });
    rows.SetOnChange([&](TObject*) { events.push_back("changed"); });
    rows.Clear();
    EXPECT_TRUE(events.empty()) << "clearing an empty list is silent";
    rows.Add("a");
    rows.SetStrings(0, "b");
    rows.SetRowMarks(0, 3);
    // Two pairs come from Add and SetStrings. Setting marks adds none, as attributes are not text
    // changes.
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "changed", "changing", "changed"}));
    events.clear();
    rows.BeginUpdate();
    rows.Add("c");
    rows.Delete(0);
    rows.Exchange(0, 0);
    rows.Clear();
    // Four edits inside the update give a single "changing"; the matching "changed" waits for
    // EndUpdate.
    EXPECT_EQ(events, (std::vector<std::string>{"changing"}));
    rows.EndUpdate();
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "changed"}));
}

TEST(RowStorage, LineIndexFollowsEveryChangeOfRowsAndKinds)
{
    TEditorStringList rows;
    std::mt19937 random(11);
    // Two of the six choices insert and one deletes, so the list tends to grow while kinds and
    // positions are shuffled. The n > 0 and n > 1 guards also keep the modulus from being zero.
    for (int step = 0; step < 3000; ++step) {
        int n = rows.Count();
        switch (random() % 6) {
        case 0:
        case 1:
            rows.Insert(static_cast<int>(random() % (n + 1)), "x");
            break;
        case 2:
            if (n > 0)
                rows.Delete(static_cast<int>(random() % n));
            break;
        case 3:
        case 4:
            if (n > 0)
                rows.SetRowKind(static_cast<int>(random() % n), static_cast<TRowKind>(random() % 3));
            break;
        default:
            if (n > 1)
                rows.Exchange(static_cast<int>(random() % n), static_cast<int>(random() % n));
        }
        // Ask only now and then, so that changes pile up between the questions.
        if (step % 13 != 0)
            continue;
        std::vector<int> starts = LineStartsByWalk(rows);
        ASSERT_EQ(rows.LineCount(), static_cast<int>(starts.size())) << "step " << step;
        for (int line = 0; line < static_cast<int>(starts.size()); ++line)
            ASSERT_EQ(rows.RowOfLine(line), starts[line]) << "step " << step << " line " << line;
        // Asking for the line just past the last gives the row count, an end mark that also holds
        // for an empty list, where both are 0.
        ASSERT_EQ(rows.RowOfLine(rows.LineCount()), rows.Count()) << "step " << step;
    }
}
