#include "compare/DiffLines.h"
#include "compare/engine/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <random>

namespace {

// 一 is $88 $EA: its trail byte has a lead-byte value.
const std::string kLinesIchi = "\x88\xEA";

// Every line's Offset is the sum of (Length + 2) over the lines before it.
testing::AssertionResult OffsetsConsistent(const TLines& lines)
{
    int offset = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const TDiffLineObj* obj = lines.GetLineObj(i);
        if (obj->Offset != offset || obj->Length != static_cast<int>(lines.Strings(i).size()))
            return testing::AssertionFailure() << "line " << i << ": offset " << obj->Offset << " (expected "
                                               << offset << "), length " << obj->Length;
        offset += obj->Length + 2;
    }
    return testing::AssertionSuccess();
}

// Stands in for the pane: answers the colour of new lines and records what it is told.
struct TRecorder : TLinesObserver
{
    TColor color = clWindow;
    int longest = 0;
    int cleared = 0, assigning = 0, changed = 0, flags = 0;
    // The offsets as they were each time a change was announced.
    bool offsetsRightWhenChanged = true;
    const TLines* lines = nullptr;

    TColor NewLineColor() const override { return color; }
    void LineLengthSeen(int Length) override { longest = std::max(longest, Length); }
    void LinesCleared() override { ++cleared; }
    void LinesAssigning() override { ++assigning; }
    void LinesChanged() override
    {
        ++changed;
        if (lines && !OffsetsConsistent(*lines))
            offsetsRightWhenChanged = false;
    }
    void LineFlagsChanged() override { ++flags; }
};

struct DiffLines : testing::Test
{
    TRecorder observer;
    TLines lines{&observer};
    void SetUp() override { observer.lines = &lines; }
    void Fill(std::initializer_list<std::string> text)
    {
        for (const std::string& s : text)
            lines.Add(s);
    }
};

} // namespace

TEST_F(DiffLines, OffsetsFollowEveryInsertPutAndDelete)
{
    Fill({"abc", "", kLinesIchi + "x"});
    EXPECT_EQ(lines.GetLineObj(0)->Offset, 0);
    EXPECT_EQ(lines.GetLineObj(1)->Offset, 5);
    EXPECT_EQ(lines.GetLineObj(2)->Offset, 7);

    lines.Insert(0, "first");
    lines.Insert(2, "\t");
    EXPECT_TRUE(OffsetsConsistent(lines));
    lines.SetStrings(1, "a longer line than before");
    EXPECT_TRUE(OffsetsConsistent(lines));
    lines.SetStrings(1, "");
    EXPECT_TRUE(OffsetsConsistent(lines));
    lines.Delete(0);
    lines.Delete(lines.Count() - 1);
    EXPECT_TRUE(OffsetsConsistent(lines));
    EXPECT_EQ(lines.Text(), "\r\n\t\r\n\r\n");
    EXPECT_THROW(lines.Delete(7), EStringListError);
    EXPECT_THROW(lines.SetStrings(7, "x"), EStringListError);
    EXPECT_TRUE(OffsetsConsistent(lines));
}

TEST_F(DiffLines, NewLinesAreModifiedAndTakeThePaneColour)
{
    Fill({"a"});
    observer.color = clYellow;
    lines.Add("b");
    TDiffLineObj* a = lines.GetLineObj(0);
    TDiffLineObj* b = lines.GetLineObj(1);
    EXPECT_TRUE(a->Modified);
    EXPECT_TRUE(b->Modified);
    EXPECT_EQ(a->Color, clWindow);
    EXPECT_EQ(b->Color, clYellow);
    EXPECT_EQ(b->Number, 0);
    EXPECT_TRUE(lines.Modified());

    lines.SetAllModified(false);
    EXPECT_FALSE(a->Modified);
    EXPECT_FALSE(lines.Modified());
    EXPECT_EQ(observer.flags, 1);
    lines.SetAllModified(false); // no change: nothing to repaint
    EXPECT_EQ(observer.flags, 1);
    lines.SetStrings(0, "changed");
    EXPECT_TRUE(a->Modified);
    EXPECT_FALSE(b->Modified);
    EXPECT_EQ(observer.longest, 7);

    // Without a pane the lines still work and take the window colour.
    TLines alone;
    alone.Add("x");
    EXPECT_EQ(alone.GetLineObj(0)->Color, clWindow);
    alone.Clear();
    EXPECT_EQ(alone.Count(), 0);
}

TEST_F(DiffLines, InvalidMethodsAndIndicesRaiseTheirMessages)
{
    Fill({"a"});
    struct Case
    {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { lines.AddObject("x", nullptr); }, "TLines.AddObject - invalid method"},
        {[&] { lines.InsertObject(0, "x", nullptr); }, "TLines.InsertObject - invalid method"},
        {[&] { lines.GetLineObj(1); }, "TLines.GeTDiffLineObj() - index out of bounds."},
        {[&] { lines.GetLineObj(-1); }, "TLines.GeTDiffLineObj() - index out of bounds."},
        {[&] { lines.Line(1); }, "List index out of bounds (1)"},
        {[&] { lines.Exchange(0, 1); }, "List index out of bounds (1)"},
        // Sorting would leave the offsets wrong; pane lines keep their order.
        {[&] { lines.Sort(); }, "TLines.CustomSort - invalid method"},
        {[&] { lines.SetSorted(true); }, "TLines.CustomSort - invalid method"},
        {[&] {
             int index;
             lines.Find("a", index);
         },
         "TLines.Find - invalid method"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_FALSE(lines.Sorted());
}

TEST_F(DiffLines, AssignCopiesColoursAndNumbersAndClearsModified)
{
    TLines source;
    for (const char* s : {"one", "two", "three"})
        source.Add(s);
    source.GetLineObj(1)->Color = 0x6FFB8A;
    source.GetLineObj(1)->Number = 42;
    Fill({"old"});
    int changes = 0;
    lines.SetOnChange([&](TObject*) { ++changes; });
    observer.changed = 0;
    lines.Assign(&source);
    EXPECT_EQ(changes, 1); // one update
    EXPECT_EQ(observer.changed, 1);
    EXPECT_EQ(observer.assigning, 1);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(2), "three");
    EXPECT_EQ(lines.GetLineObj(1)->Color, 0x6FFB8A);
    EXPECT_EQ(lines.GetLineObj(1)->Number, 42);
    EXPECT_FALSE(lines.GetLineObj(0)->Modified);
    EXPECT_FALSE(lines.Modified());
    EXPECT_TRUE(OffsetsConsistent(lines));

    TStringList plain;
    plain.Add("x");
    plain.Add("y");
    lines.Assign(&plain);
    EXPECT_EQ(lines.Text(), "x\r\ny\r\n");
    EXPECT_EQ(lines.GetLineObj(1)->Offset, 3);
    EXPECT_EQ(lines.GetLineObj(1)->Number, 0);
    EXPECT_FALSE(lines.GetLineObj(1)->Modified);

    // Adding to a list that already holds lines appends, also from itself.
    lines.AddStrings(&plain);
    EXPECT_EQ(lines.Text(), "x\r\ny\r\nx\r\ny\r\n");
    lines.AddStrings(&lines);
    EXPECT_EQ(lines.Count(), 8);
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// The pane repaints and measures from the offsets, so it must hear of a change only once
// they are right again, and inside an update only once, at its end.
TEST_F(DiffLines, ThePaneHearsOfChangesOnceTheOffsetsAreRight)
{
    struct Case
    {
        const char* name;
        std::function<void(TLines&)> change;
        int announcements;
    } cases[] = {
        {"insert in the middle", [](TLines& l) { l.Insert(1, "new line"); }, 1},
        {"put a longer line", [](TLines& l) { l.SetStrings(0, "a much longer first line"); }, 1},
        {"delete the first line", [](TLines& l) { l.Delete(0); }, 1},
        {"several in one update",
         [](TLines& l) {
             TStringsUpdate update(&l);
             l.Insert(0, "x");
             l.SetStrings(2, "yy");
             l.Delete(1);
         },
         1},
        {"clear", [](TLines& l) { l.Clear(); }, 1},
    };
    for (const Case& c : cases) {
        lines.Clear();
        Fill({"abc", "de", "f"});
        observer.changed = 0;
        observer.offsetsRightWhenChanged = true;
        c.change(lines);
        EXPECT_EQ(observer.changed, c.announcements) << c.name;
        EXPECT_TRUE(observer.offsetsRightWhenChanged) << c.name;
        EXPECT_TRUE(OffsetsConsistent(lines)) << c.name;
    }
    EXPECT_GE(observer.cleared, 1);
}

TEST_F(DiffLines, ReserveMakesRoomForABulkBuildOnce)
{
    Fill({"kept"});
    const int rows = 5000;
    lines.Reserve(rows);
    EXPECT_GE(lines.Capacity(), rows);
    int capacity = lines.Capacity();
    {
        TStringsUpdate update(&lines);
        for (int i = 1; i < rows; ++i)
            lines.Add(std::to_string(i));
    }
    EXPECT_EQ(lines.Capacity(), capacity); // the row list never grew again
    // The reserved rows' objects are one block, in the order the rows were added.
    EXPECT_EQ(lines.GetLineObj(rows - 1) - lines.GetLineObj(1), rows - 2);
    EXPECT_TRUE(OffsetsConsistent(lines));
    EXPECT_EQ(lines.GetLineObj(rows - 1)->Offset, lines.GetLineObj(rows - 2)->Offset + 4 + 2);

    // Reserving less than the lines held keeps them; a clear empties, and room reserved on
    // the empty list is kept by a further clear.
    lines.Reserve(3);
    EXPECT_EQ(lines.Count(), rows);
    lines.Clear();
    lines.Reserve(100);
    lines.Clear();
    for (int i = 0; i < 100; ++i)
        lines.Add("r");
    EXPECT_EQ(lines.GetLineObj(99) - lines.GetLineObj(0), 99);
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// Without Reserve the row list still grows by doubling, not one row at a time: building a
// large pane line by line must not copy the whole list on every line.
TEST_F(DiffLines, RowsAddedOneByOneGrowTheListGeometrically)
{
    int growths = 0;
    int capacity = lines.Capacity();
    for (int i = 0; i < 10000; ++i) {
        lines.Add("x");
        if (lines.Capacity() != capacity) {
            ++growths;
            capacity = lines.Capacity();
        }
    }
    EXPECT_LE(growths, 20);
}

TEST_F(DiffLines, LineObjectsStayPutWhileLinesComeAndGo)
{
    Fill({"first"});
    TDiffLineObj* first = lines.GetLineObj(0);
    first->Number = 7;
    for (int i = 0; i < 3000; ++i)
        lines.Add("line");
    for (int i = 0; i < 1000; ++i)
        lines.Delete(1);
    EXPECT_EQ(lines.GetLineObj(0), first);
    EXPECT_EQ(first->Number, 7);
}

// Random edits against a plain model: text, offsets, flags, colours and numbers stay right,
// also for line objects that are used again after a delete.
TEST_F(DiffLines, RandomEditsMatchAPlainModel)
{
    struct Row
    {
        std::string text;
        bool modified;
        TColor color;
        int number;
    };
    std::vector<Row> model;
    std::mt19937 random(12345);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto text = [&] { return std::string(pick(12), static_cast<char>('a' + pick(26))); };
    for (int step = 0; step < 3000; ++step) {
        int count = static_cast<int>(model.size());
        int op = pick(100);
        observer.color = op % 2 ? clWindow : 0x123456;
        if (op < 35 || count == 0) {
            int at = pick(count + 1);
            std::string s = text();
            lines.Insert(at, s);
            model.insert(model.begin() + at, Row{s, true, observer.color, 0});
        } else if (op < 55) {
            int at = pick(count);
            std::string s = text();
            lines.SetStrings(at, s);
            model[at].text = s;
            model[at].modified = true;
        } else if (op < 85) {
            int at = pick(count);
            lines.Delete(at);
            model.erase(model.begin() + at);
        } else if (op < 93) {
            int at = pick(count);
            lines.GetLineObj(at)->Number = step;
            lines.GetLineObj(at)->Color = step;
            model[at].number = step;
            model[at].color = step;
        } else if (op < 99 || pick(10) > 0) {
            lines.SetAllModified(false);
            for (Row& r : model)
                r.modified = false;
        } else { // rarely, so that freed line objects are used again
            lines.Clear();
            model.clear();
        }
        ASSERT_EQ(lines.Count(), static_cast<int>(model.size())) << "step " << step;
        for (int i = 0; i < lines.Count(); ++i) {
            const TDiffLineObj* obj = lines.GetLineObj(i);
            ASSERT_EQ(lines.Strings(i), model[i].text) << "step " << step << ", line " << i;
            ASSERT_EQ(obj->Modified, model[i].modified) << "step " << step << ", line " << i;
            ASSERT_EQ(obj->Color, model[i].color) << "step " << step << ", line " << i;
            ASSERT_EQ(obj->Number, model[i].number) << "step " << step << ", line " << i;
        }
        ASSERT_TRUE(OffsetsConsistent(lines)) << "step " << step;
    }
}

TEST_F(DiffLines, ExchangeMovesTextsAndObjectsAndKeepsOffsets)
{
    Fill({"a", "bbbb", "cc", "dddddd"});
    lines.GetLineObj(0)->Number = 1;
    lines.GetLineObj(3)->Number = 4;
    lines.Exchange(3, 0);
    EXPECT_EQ(lines.Text(), "dddddd\r\nbbbb\r\ncc\r\na\r\n");
    EXPECT_EQ(lines.GetLineObj(0)->Number, 4);
    EXPECT_EQ(lines.GetLineObj(3)->Number, 1);
    EXPECT_TRUE(OffsetsConsistent(lines));
    lines.Exchange(1, 2);
    EXPECT_EQ(lines.Text(), "dddddd\r\ncc\r\nbbbb\r\na\r\n");
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// Rows are added from views of a loaded file's bytes: copied once, with their colour and
// gutter number, and measured like any other line.
TEST_F(DiffLines, AddLineCopiesAViewWithItsColourAndNumber)
{
    std::string file = "first\nsecond line\n";
    Fill({"kept"});
    int changes = 0;
    lines.SetOnChange([&](TObject*) { ++changes; });
    observer.changed = 0;
    {
        TStringsUpdate update(&lines);
        EXPECT_EQ(lines.AddLine(std::string_view(file).substr(0, 5), clRed, 1), 1);
        EXPECT_EQ(lines.AddLine(std::string_view(), clBlue, 0), 2); // a filler row
        EXPECT_EQ(lines.AddLine(std::string_view(file).substr(6, 11), clRed, 2), 3);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(observer.changed, 1);
    file.assign(file.size(), 'x'); // the rows keep their own bytes
    EXPECT_EQ(lines.Text(), "kept\r\nfirst\r\n\r\nsecond line\r\n");
    EXPECT_EQ(lines.Line(3), "second line");
    EXPECT_EQ(lines.GetLineObj(1)->Color, clRed);
    EXPECT_EQ(lines.GetLineObj(2)->Color, clBlue);
    EXPECT_EQ(lines.GetLineObj(3)->Number, 2);
    EXPECT_TRUE(lines.GetLineObj(3)->Modified);
    EXPECT_EQ(observer.longest, 11);
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// Bytes handed to a pane to share, which say when their last keeper lets them go: then they
// are scribbled over, so that a line still reading them shows it.
struct TSharedBytes
{
    // Outlives this object: the bytes may go after it.
    std::shared_ptr<bool> freedFlag = std::make_shared<bool>(false);
    std::shared_ptr<const char[]> keep;
    const char* base = nullptr;
    size_t size = 0;

    explicit TSharedBytes(const std::string& Text) : size(Text.size())
    {
        char* bytes = new char[Text.size()];
        std::memcpy(bytes, Text.data(), Text.size());
        base = bytes;
        keep = std::shared_ptr<const char[]>(bytes, [flag = freedFlag, n = Text.size()](const char* p) {
            *flag = true;
            std::memset(const_cast<char*>(p), '#', n);
            delete[] p;
        });
    }
    bool freed() const { return *freedFlag; }
    std::string_view View(size_t Pos, size_t Length) const { return std::string_view(base + Pos, Length); }
    bool Holds(std::string_view Line) const { return Line.data() >= base && Line.data() < base + size; }
};

// Rows built from a loaded file reference its bytes: no copy, and the bytes live as long as the
// rows need them, whatever becomes of the file's own list.
TEST_F(DiffLines, RowsShareTheLoadedFileAndOutliveIt)
{
    auto source = std::make_unique<TTextLines>();
    source->SetText("alpha\r\n" + kLinesIchi + "beta\r\n\r\ngamma");
    const std::string first = std::string(source->Line(0));
    {
        TStringsUpdate update(&lines);
        lines.ShareText(source->Bytes(), source->Size());
        for (int i = 0; i < source->Count(); ++i)
            lines.AddLine(source->Line(i), clWindow, i + 1);
        lines.AddLine(first, clRed, 0); // not inside the shared bytes: copied
    }
    EXPECT_EQ(lines.Line(0).data(), source->Line(0).data());
    EXPECT_EQ(lines.Line(3).data(), source->Line(3).data());
    EXPECT_NE(lines.Line(4).data(), first.data());
    EXPECT_EQ(lines.SharedChunks(), 1);

    // Loaded again, then gone altogether.
    source->SetText("other\r\ntext");
    EXPECT_EQ(lines.Text(), "alpha\r\n" + kLinesIchi + "beta\r\n\r\ngamma\r\nalpha\r\n");
    source.reset();
    EXPECT_EQ(lines.Text(), "alpha\r\n" + kLinesIchi + "beta\r\n\r\ngamma\r\nalpha\r\n");
    EXPECT_TRUE(OffsetsConsistent(lines));

    // A clear lets the bytes go.
    TSharedBytes bytes("one\ntwo");
    lines.ShareText(bytes.keep, bytes.size);
    lines.AddLine(bytes.View(4, 3), clWindow, 0);
    bytes.keep.reset();
    EXPECT_FALSE(bytes.freed());
    EXPECT_EQ(lines.Line(lines.Count() - 1), "two");
    lines.Clear();
    EXPECT_TRUE(bytes.freed());
}

// Editing a shared row stores the new text apart; the shared bytes are never written, and
// the rows around it keep reading them.
TEST_F(DiffLines, EditingASharedRowLeavesTheSharedBytesUntouched)
{
    const std::string text = "first\nsecond\nthird\nfourth";
    TSharedBytes bytes(text);
    lines.ShareText(bytes.keep, bytes.size);
    for (auto [pos, length] : {std::pair<size_t, size_t>{0, 5}, {6, 6}, {13, 5}, {19, 6}})
        lines.AddLine(bytes.View(pos, length), clWindow, 0);
    lines.SetStrings(1, "changed, and longer than before");
    lines.Delete(2);
    lines.Insert(0, "new");
    EXPECT_EQ(std::string(bytes.base, bytes.size), text);
    EXPECT_EQ(lines.Text(), "new\r\nfirst\r\nchanged, and longer than before\r\nfourth\r\n");
    EXPECT_TRUE(bytes.Holds(lines.Line(1)));
    EXPECT_FALSE(bytes.Holds(lines.Line(2)));
    EXPECT_TRUE(bytes.Holds(lines.Line(3)));
    EXPECT_EQ(lines.GarbageBytes(), 0u); // a shared row's bytes are not the pane's to reclaim
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// Shared bytes larger than a chunk are seen through several windows; a compaction stores the
// edited rows afresh and leaves the shared ones where they are.
TEST_F(DiffLines, SharedRowsSpanWindowsAndStaySharedThroughCompaction)
{
    std::string text;
    const int rows = 5000; // 1000-byte rows: some 5 MB, more than one window
    for (int i = 0; i < rows; ++i)
        text += std::string(999, static_cast<char>('a' + i % 26)) + "\n";
    TSharedBytes bytes(text);
    lines.ShareText(bytes.keep, bytes.size);
    lines.Reserve(rows);
    for (int i = 0; i < rows; ++i)
        lines.AddLine(bytes.View(static_cast<size_t>(i) * 1000, 999), clWindow, 0);
    EXPECT_EQ(lines.SharedChunks(), 2);
    bytes.keep.reset();

    // Rewriting one row over and over leaves garbage enough to compact.
    bool compacted = false;
    for (int round = 0; round < 40 && !compacted; ++round) {
        size_t before = lines.GarbageBytes();
        lines.SetStrings(7, std::string(10000, static_cast<char>('0' + round % 10)));
        compacted = lines.GarbageBytes() < before;
    }
    ASSERT_TRUE(compacted);
    EXPECT_EQ(std::string(bytes.base, bytes.size), text);
    EXPECT_FALSE(bytes.freed());
    for (int i = 0; i < rows; ++i) {
        if (i == 7)
            continue;
        ASSERT_TRUE(bytes.Holds(lines.Line(i))) << "row " << i;
        ASSERT_EQ(lines.Line(i), bytes.View(static_cast<size_t>(i) * 1000, 999)) << "row " << i;
    }
    EXPECT_EQ(lines.Line(7).size(), 10000u);
    EXPECT_FALSE(bytes.Holds(lines.Line(7)));
    EXPECT_TRUE(OffsetsConsistent(lines));
    lines.Clear();
    EXPECT_TRUE(bytes.freed());
}

// Texts are packed into chunks that never move: lines stored earlier stay right as later
// ones open new chunks, and a line longer than a chunk gets one of its own.
TEST_F(DiffLines, TextArenaGrowsWithoutMovingStoredLines)
{
    auto row = [](int i) { return std::string(40 + i % 50, static_cast<char>('a' + i % 26)); };
    const int rows = 20000; // about 1.3 MB: several chunks
    {
        TStringsUpdate update(&lines);
        for (int i = 0; i < rows; ++i) {
            lines.AddLine(row(i), clWindow, i + 1);
            if (i == rows / 2)
                lines.Add(std::string(5 * 1024 * 1024, 'L'));
        }
    }
    EXPECT_GT(lines.ArenaChunks(), 3);
    ASSERT_EQ(lines.Count(), rows + 1);
    for (int i = 0, at = 0; i < rows; ++i, ++at) {
        if (i == rows / 2 + 1) {
            std::string_view longLine = lines.Line(at);
            EXPECT_EQ(longLine.size(), 5u * 1024 * 1024);
            EXPECT_EQ(longLine.find_first_not_of('L'), std::string_view::npos);
            ++at;
        }
        ASSERT_EQ(lines.Line(at), row(i)) << "row " << i;
    }
    EXPECT_EQ(lines.GarbageBytes(), 0u);
    EXPECT_TRUE(OffsetsConsistent(lines));
}

// Replaced and deleted texts stay behind in the arena until they outweigh the live ones;
// then the live lines are stored afresh, so that editing keeps the arena near the text.
TEST_F(DiffLines, ReplacedAndDeletedTextsAreReclaimed)
{
    struct Case
    {
        const char* name;
        std::function<void(TLines&, int step)> edit;
    } cases[] = {
        {"replace one line over and over",
         [](TLines& l, int step) { l.SetStrings(7, std::string(200, static_cast<char>('A' + step % 26))); }},
        {"replace every line in turn",
         [](TLines& l, int step) { l.SetStrings(step % l.Count(), std::string(100 + step % 7, 'r')); }},
        {"delete and add back",
         [](TLines& l, int step) {
             l.Delete(step % l.Count());
             l.Insert(step % l.Count(), std::string(100, 'n'));
         }},
        // Past a quarter of a chunk a line is packed no more but gets one of its own.
        {"grow a line until it has a chunk of its own",
         [](TLines& l, int step) {
             l.SetStrings(3, step < 300 ? l.Strings(3) + std::string(4096, 'g') : std::string(step % 50, 's'));
         }},
    };
    for (const Case& c : cases) {
        lines.Clear();
        for (int i = 0; i < 500; ++i)
            lines.Add(std::string(100, static_cast<char>('a' + i % 26)));
        size_t mostGarbage = 0;
        bool reclaimed = false;
        for (int step = 0; step < 1500; ++step) {
            size_t before = lines.GarbageBytes();
            c.edit(lines, step);
            reclaimed = reclaimed || lines.GarbageBytes() < before;
            mostGarbage = std::max(mostGarbage, lines.GarbageBytes());
            size_t live = 0;
            for (int i = 0; i < lines.Count(); ++i)
                live += static_cast<size_t>(lines.GetLineObj(i)->Length);
            ASSERT_LE(lines.GarbageBytes(), std::max<size_t>(live, 64 * 1024)) << c.name << ", step " << step;
        }
        EXPECT_TRUE(reclaimed) << c.name << ": most garbage " << mostGarbage;
        EXPECT_TRUE(OffsetsConsistent(lines)) << c.name;
    }
    // After a reclaim every line still reads right.
    lines.Clear();
    std::vector<std::string> model;
    for (int i = 0; i < 1000; ++i) {
        model.push_back(std::to_string(i) + std::string(100, 'x'));
        lines.Add(model.back());
    }
    for (int step = 0; step < 3000; ++step) {
        int at = step * 7 % 1000;
        model[at] = std::to_string(step) + std::string(90 + step % 20, 'y');
        lines.SetStrings(at, model[at]);
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(lines.Strings(i), model[i]) << "line " << i;
    lines.Clear();
    EXPECT_EQ(lines.GarbageBytes(), 0u);
    EXPECT_EQ(lines.ArenaChunks(), 0);
}

// Rebuilding a pane clears it inside an update and adds the rows again: they take the memory
// of the cleared ones, and what they leave unused is freed when the update ends.
TEST_F(DiffLines, AClearInsideAnUpdateLendsItsMemoryToTheLinesThatFollow)
{
    const int rows = 30000;
    auto row = [](int i, int round) { return std::to_string(i) + std::string(40 + (i + round) % 30, 'a' + round); };
    {
        TStringsUpdate update(&lines);
        lines.Reserve(rows);
        for (int i = 0; i < rows; ++i)
            lines.Add(row(i, 0));
    }
    const TDiffLineObj* first = lines.GetLineObj(0);
    const TDiffLineObj* last = lines.GetLineObj(rows - 1);
    int chunks = lines.ArenaChunks();
    ASSERT_GT(chunks, 2);
    for (int round = 1; round <= 2; ++round) {
        // The second round wants more rows than the first left room for.
        int count = round == 1 ? rows : rows + 500;
        {
            TStringsUpdate update(&lines);
            lines.Clear();
            lines.Reserve(count);
            for (int i = 0; i < count; ++i)
                lines.AddLine(row(i, round), clWindow, i);
        }
        ASSERT_EQ(lines.Count(), count);
        EXPECT_EQ(lines.GetLineObj(0), first) << "round " << round;
        EXPECT_EQ(lines.GetLineObj(rows - 1), last) << "round " << round;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(lines.Line(i), row(i, round)) << "round " << round << ", line " << i;
        EXPECT_LE(lines.ArenaChunks(), chunks + 1) << "round " << round;
        EXPECT_TRUE(OffsetsConsistent(lines)) << "round " << round;
    }
    // Fewer lines than before: the chunks they do not need are freed with the update.
    {
        TStringsUpdate update(&lines);
        lines.Clear();
        lines.Add("only");
    }
    EXPECT_EQ(lines.ArenaChunks(), 1);
    EXPECT_EQ(lines.Text(), "only\r\n");
    for (int i = 0; i < 100; ++i)
        lines.Add(row(i, 3));
    EXPECT_TRUE(OffsetsConsistent(lines));
    // Outside an update a clear frees everything.
    lines.Clear();
    EXPECT_EQ(lines.ArenaChunks(), 0);
}

TEST(DiffUndo, RingDropsTheOldestPastItsCapacity)
{
    TUndo undo;
    for (int i = 0; i < TUndo::Capacity + 5; ++i) {
        TUndo::TEntry e;
        e.Text = std::to_string(i);
        undo.Add(e);
    }
    EXPECT_EQ(undo.Count(), TUndo::Capacity);
    EXPECT_EQ(undo.Entries(0).Text, "5");
    EXPECT_EQ(undo.Entries(TUndo::Capacity - 1).Text, std::to_string(TUndo::Capacity + 4));
    EXPECT_EQ(undo.Current(), TUndo::Capacity);
}
