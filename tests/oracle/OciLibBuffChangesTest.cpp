// Rows changed in the record buffer: inserts, modifications and deletes, the values from
// before a change, cached updates with apply, commit and cancel, and the journal.
#include "OciLibBuffFixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <utility>

namespace {

// Builds the text that ErrorOf is compared with, in the form "ClassName: message", so a check
// covers the exception's class as well as its wording.
std::string LibError(int Code)
{
    return "EOCIDBError: " + OciMsg(Code);
}

// Shared helpers for the change tests. They look at the buffer in two ways: Rows sees what
// navigation shows, while UsedSlots looks at the raw slots, so a test can tell a row that is
// merely hidden from a slot that was really given back.
class OciBuffChanges : public OciBuffBase
{
protected:
    // All 25 rows in blocks of 10, cached updates on, every apply accepted.
    TOCIDeadCursor& Cached(int RowsetSize = 10)
    {
        // Each call opens another cursor, so tests can loop over fresh ones or hold two side by
        // side. Fetching everything first fixes the layout the tests count on: 25 rows fill blocks
        // 0 and 1 and slots 0 to 4 of block 2, which leaves {2, 5} as the first free slot.
        TOCIDeadCursor& c = Open(RowsetSize);
        c.FetchAll();
        c.SetCachedUpdates(true);
        c.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
        return c;
    }
    // (N, S) of every visible row in navigation order.
    static std::vector<std::pair<int, std::string>> Rows(TOCIDeadCursor& C)
    {
        // The walk moves the cursor and leaves it at the end, so a test that cares about the
        // position must check it before calling this or set it again afterwards.
        std::vector<std::pair<int, std::string>> all;
        for (C.First(); !C.Eof(); C.MoveBy(1))
            all.emplace_back(N(C), S(C));
        return all;
    }
    // Counts the slots in any state but rsEmpty, across all blocks. Unlike GetRowCount this
    // includes record buffers and copies of old values, so a copy left behind after a cancel or a
    // refused change shows up as one slot too many.
    static int UsedSlots(TOCIDeadCursor& C)
    {
        int used = 0;
        for (int b = 0; b < C.BlockCount(); ++b)
            for (int r = 0; r < C.RowsetSize(); ++r)
                used += HeaderAt(C, b, r)->State != rsEmpty;
        return used;
    }
};

// --- Inserts

TEST_F(OciBuffChanges, AnInsertTakesTheFirstFreeSlot)
{
    TOCIDeadCursor& c = Cached();
    // The record buffer takes a slot of its own among the rows: {2, 5} goes to it, and the insert
    // then lands in {2, 6}. The buffer is not a visible row, which is why the count becomes 26 and
    // not 27.
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    EXPECT_EQ(buffer, (TOCIBookmark{2, 5}));
    const TOCIBookmark inserted = c.InsertRow(buffer);
    EXPECT_EQ(inserted, (TOCIBookmark{2, 6}));
    EXPECT_EQ(HeaderAt(c, 2, 6)->State, rsInserted);
    EXPECT_EQ(c.GetRowCount(), 26);
    EXPECT_EQ(N(c), 100); // the inserted row is current
    std::vector<int> all = Range(1, 25);
    all.push_back(100);
    EXPECT_EQ(Walk(c), all);
    EXPECT_TRUE(c.Modified());
}

// Inserts go on from the last block known to have free rows: a slot freed below it is not
// searched for, so an insert never walks the blocks behind it.
TEST_F(OciBuffChanges, InsertsGoOnFromTheLastBlockWithFreeRows)
{
    TOCIDeadCursor& c = Cached();
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    std::vector<TOCIBookmark> inserted;
    // The buffer holds {2, 5}, so the five inserts take {2, 6}, {2, 7}, {2, 8}, {2, 9} and then,
    // with block 2 full, {3, 0} in a new block.
    for (int i = 0; i < 5; ++i)
        inserted.push_back(c.InsertRow(buffer));
    EXPECT_EQ(inserted.front(), (TOCIBookmark{2, 6}));
    EXPECT_EQ(inserted.back(), (TOCIBookmark{3, 0}));
    // Frees {2, 7}, a hole below the current insert block. The next insert must still go to {3,
    // 1}.
    c.DeleteRow(&inserted[1]);
    EXPECT_EQ(HeaderAt(c, 2, 7)->State, rsEmpty);
    EXPECT_EQ(c.InsertRow(buffer), (TOCIBookmark{3, 1}));
    // So is a freed buffer's slot below it.
    c.FreeRow(&buffer);
    // The first buffer's slot {2, 5} is free again by now, yet the new buffer follows the last
    // insert at {3, 2}. The count is 25 rows plus five inserts, less one deleted, plus one more:
    // 30.
    const TOCIBookmark second = Buffer(c, 101, "next");
    EXPECT_EQ(second, (TOCIBookmark{3, 2}));
    EXPECT_EQ(c.GetRowCount(), 30);
}

// One starting point for the insert into full blocks: AtEnd tells whether all rows are fetched
// before the insert or some are still to come.
struct TFullCase
{
    const char* Name;
    bool AtEnd;
};

// Lets the test framework print a case by its name in failure messages instead of dumping its
// bytes.
void PrintTo(const TFullCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciBuffFull : public OciBuffChanges, public testing::WithParamInterface<TFullCase>
{
};

// With every block full the row goes into a new block, before the end as at the end, and
// fetching goes on behind it.
TEST_P(OciBuffFull, AnInsertTakesANewBlock)
{
    // Blocks of 5 divide the 25 rows evenly, so no fetched block has a slot to spare, whether or
    // not the end was reached.
    TOCIDeadCursor& c = Open(5);
    if (GetParam().AtEnd)
        c.FetchAll();
    c.SetCachedUpdates(true);
    c.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
    // Taken before the buffer is allocated. Blocks are numbered from 0, so the old count is also
    // the index of the block that gets added; the buffer opens that block and the inserted row
    // shares it.
    const int blocks = c.BlockCount();
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    const TOCIBookmark inserted = c.InsertRow(buffer);
    EXPECT_EQ(buffer.Block, blocks);
    EXPECT_EQ(inserted.Block, blocks);
    // (The inserted row becomes current, and moving on from it may fetch the next block.)
    EXPECT_GE(c.BlockCount(), blocks + 1);
    EXPECT_EQ(N(c, inserted), 100);
    std::vector<int> all = Walk(c);
    EXPECT_EQ(all.size(), 26u);
    // Sorted because the place of the new row depends on the case: with rows still to fetch, its
    // block comes before the blocks fetched later, so 100 is not the last value of the walk. What
    // counts is that no row is lost or read twice.
    std::sort(all.begin(), all.end());
    std::vector<int> expected = Range(1, 25);
    expected.push_back(100);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(c.GetRowCount(), 26);
}

INSTANTIATE_TEST_SUITE_P(Cases, OciBuffFull,
                         testing::Values(TFullCase{"BeforeTheEnd", false}, TFullCase{"AtTheEnd", true}),
                         [](const testing::TestParamInfo<TFullCase>& I) { return I.param.Name; });

// An insert that was never applied leaves nothing to undo in the database, so deleting it removes
// the row outright instead of keeping it as a pending delete. Both of its journal entries, the
// insert and the later modification, must go with it.
TEST_F(OciBuffChanges, DeletingAnInsertedRowFreesItsSlotAndItsJournalEntries)
{
    TOCIUpdatesJournal journal;
    TOCIDeadCursor& c = Cached();
    c.SetJournal(&journal);
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    const TOCIBookmark inserted = c.InsertRow(buffer);
    c.WriteField(&buffer, 2, 5, "again");
    c.ModifyRow(&inserted, buffer);
    EXPECT_EQ(journal.Count(), 2);
    EXPECT_EQ(c.GetRowCount(), 26);
    c.DeleteRow(&inserted);
    EXPECT_EQ(c.GetRowCount(), 25);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(HeaderAt(c, inserted.Block, inserted.Row)->State, rsEmpty);
    // The freed slot lies in the block where inserts go on, so it is found again and the same
    // bookmark comes back, now with a single journal entry.
    EXPECT_EQ(c.InsertRow(buffer), inserted);
    EXPECT_EQ(journal.Count(), 1);
    EXPECT_EQ(Walk(c).back(), 100);
    // The journal is local to the test while the cursor lives on in the fixture, so the cursor
    // must let go of it before it is destroyed.
    c.SetJournal(nullptr);
}

// --- Modifications

TEST_F(OciBuffChanges, ModifyingTwiceKeepsTheValuesFromBeforeTheFirstChange)
{
    // Only the first modification makes a copy of the row; the second overwrites the row and
    // leaves the copy alone. Were a copy made each time, "first" would replace "row 3" as the old
    // value and a cancel could no longer get back to the fetched data.
    TOCIDeadCursor& c = Cached();
    const TOCIBookmark row{0, 2};
    const TOCIBookmark buffer = Buffer(c, 3, "first");
    c.ModifyRow(&row, buffer);
    c.WriteField(&buffer, 2, 6, "second");
    c.ModifyRow(&row, buffer);
    EXPECT_EQ(CountState(c, rsOldValues), 1);
    EXPECT_EQ(S(c, row), "second");
    TOCIRowHeader* copy = c.OldValuesRow(&row);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->State, rsOldValues);
    EXPECT_EQ(copy->RecNo, 3);
    EXPECT_EQ(S(c, copy->Position()), "row 3");
    EXPECT_EQ(c.NewValuesRow(&row)->Position(), row);
    // The link works from both ends: asked with the copy's own bookmark, the new values are those
    // of the live row and the old values are the copy itself.
    const TOCIBookmark copyAt = copy->Position();
    EXPECT_EQ(c.NewValuesRow(&copyAt)->Position(), row);
    EXPECT_EQ(c.OldValuesRow(&copyAt)->Position(), copyAt);
}

// Which row holds the old and the new values, by the row's state.
TEST_F(OciBuffChanges, OldAndNewValuesRowsFollowTheState)
{
    TOCIDeadCursor& c = Cached();
    const TOCIBookmark buffer = Buffer(c, 50, "x");
    // The slots used below are the buffer at {2, 5}, the copy for the modified row at {2, 6}, the
    // copy for the row changed and then deleted at {2, 7}, and the insert at {2, 8}. That leaves
    // {2, 9} as the one empty slot of the block.
    const TOCIBookmark plain{0, 0}, modified{0, 1}, deleted{0, 2}, modDeleted{0, 3}, empty{2, 9};
    c.ModifyRow(&modified, buffer);
    c.DeleteRow(&deleted);
    c.ModifyRow(&modDeleted, buffer);
    c.DeleteRow(&modDeleted);
    const TOCIBookmark inserted = c.InsertRow(buffer);
    TOCIBookmark at;
    TOCIRowInfo info;
    // LinkBuffer ties the buffer to the current row, so the position has to be set first. From
    // then on the buffer answers with the old and new values of the modified row.
    c.SetPosition(modified, false);
    c.LinkBuffer(&buffer, at, info);
    // Turns a missing header into a bookmark no row can have, so that "no such row" can stand in
    // the table like any other expectation.
    auto pos = [](TOCIRowHeader* H) { return H ? H->Position() : TOCIBookmark{-9, -9}; };
    const TOCIBookmark modCopy = pos(c.OldValuesRow(&modified));
    // Read through the header's link and not through OldValuesRow, so the expected value does not
    // come from the function under test.
    const TOCIBookmark delCopy = pos(HeaderAt(c, 0, 3)->Link);
    struct
    {
        const char* Name;
        TOCIBookmark Row, Old, New;
    } cases[] = {
        {"Unchanged", plain, plain, plain},
        {"Inserted", inserted, inserted, inserted},
        {"Modified", modified, modCopy, modified},
        {"OldValues", modCopy, modCopy, modified},
        {"Deleted", deleted, deleted, {-9, -9}},
        {"DeletedAfterAChange", modDeleted, delCopy, delCopy},
        {"BufferLinkedToAModifiedRow", buffer, modCopy, modified},
        {"Empty", empty, {-9, -9}, {-9, -9}},
    };
    // A plain delete has old values but no new ones. A row changed and then deleted gives its copy
    // for both, since the changed values no longer count.
    for (const auto& k : cases) {
        EXPECT_EQ(pos(c.OldValuesRow(&k.Row)), k.Old) << k.Name;
        EXPECT_EQ(pos(c.NewValuesRow(&k.Row)), k.New) << k.Name;
    }
}

// Cancelling puts the old values back into the row's own slot: its bookmark stays valid and
// the order of navigation does not change.
TEST_F(OciBuffChanges, CancelRestoresTheValuesInPlace)
{
    for (bool oneRow : {true, false}) {
        // A fresh cursor for each way of cancelling, one row by its bookmark or everything by
        // nullptr, so the copy lands in {2, 6} both times.
        TOCIDeadCursor& c = Cached();
        const auto before = Rows(c);
        const TOCIBookmark row{0, 2};
        const TOCIBookmark buffer = Buffer(c, 3, "changed");
        c.ModifyRow(&row, buffer);
        const TOCIBookmark copy = c.OldValuesRow(&row)->Position();
        EXPECT_EQ(copy, (TOCIBookmark{2, 6})) << oneRow;
        c.CancelUpdates(oneRow ? &row : nullptr);
        EXPECT_EQ(HeaderAt(c, 0, 2)->State, rsUnchanged) << oneRow;
        EXPECT_EQ(HeaderAt(c, 0, 2)->Link, nullptr) << oneRow;
        EXPECT_EQ(HeaderAt(c, 2, 6)->State, rsEmpty) << oneRow;
        EXPECT_EQ(S(c, row), "row 3") << oneRow;
        EXPECT_EQ(HeaderAt(c, 0, 2)->RecNo, 3) << oneRow;
        EXPECT_EQ(Rows(c), before) << oneRow;
        EXPECT_FALSE(c.Modified()) << oneRow;
        c.FreeRow(&buffer);
    }
}

// Cancels an insert, a delete and a modification followed by a delete in one call. The count
// before it is 25 + 1 - 2 = 24, and afterwards the insert is gone and both deleted rows are back
// in their old places with their old values.
TEST_F(OciBuffChanges, CancelOfEveryKindOfChange)
{
    TOCIDeadCursor& c = Cached();
    const auto before = Rows(c);
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    c.InsertRow(buffer);
    const TOCIBookmark deleted{1, 0}, modDeleted{1, 1};
    c.DeleteRow(&deleted);
    c.ModifyRow(&modDeleted, buffer);
    c.DeleteRow(&modDeleted);
    EXPECT_EQ(c.GetRowCount(), 24);
    c.CancelUpdates(nullptr);
    EXPECT_EQ(N(c), 1); // on the first row
    EXPECT_EQ(c.GetRowCount(), 25);
    EXPECT_EQ(c.InsertedCount(), 0);
    EXPECT_EQ(c.DeletedCount(), 0);
    EXPECT_EQ(Rows(c), before);
    EXPECT_EQ(UsedSlots(c), 26); // the rows and the buffer
}

// --- Checks

TEST_F(OciBuffChanges, ChangesNeedACallbackAndNoApplyRunning)
{
    // Neither cached updates nor a callback is set, so a change could be neither kept as pending
    // nor written, and each kind must be refused before it touches the buffer.
    TOCIDeadCursor& c = Open(10);
    const TOCIBookmark row{0, 1};
    const TOCIBookmark buffer = Buffer(c, 2, "x");
    EXPECT_EQ(ErrorOf([&] { c.ModifyRow(&row, buffer); }), LibError(oaeBufApplyNeedsCallback));
    EXPECT_EQ(ErrorOf([&] { c.DeleteRow(&row); }), LibError(oaeBufApplyNeedsCallback));
    EXPECT_EQ(ErrorOf([&] { c.InsertRow(buffer); }), LibError(oaeBufApplyNeedsCallback));
    std::string inner;
    // The callback tries to insert while its own row is being applied. The inner error is caught
    // and kept, so the outer modification still succeeds; the count stays at the 10 rows of the
    // first block because the nested insert added nothing.
    c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) {
        inner = ErrorOf([&] { c.InsertRow(buffer); });
        A = uaApplied;
    });
    c.ModifyRow(&row, buffer);
    EXPECT_EQ(inner, LibError(oaeBufApplyRecursive));
    EXPECT_EQ(S(c, row), "x");
    EXPECT_EQ(c.GetRowCount(), 10);
}

TEST_F(OciBuffChanges, EmptySlotsAndBuffersCannotChange)
{
    TOCIDeadCursor& c = Cached();
    const TOCIBookmark buffer = Buffer(c, 2, "x");
    // The buffer takes {2, 5}, so {2, 8} is a slot nothing has used. Both kinds of slot give the
    // same message, which names the state rsDataSetBuffer.
    const TOCIBookmark empty{2, 8};
    const std::string refused = LibError(oaeBufCannotModify);
    EXPECT_NE(refused.find("rsDataSetBuffer"), std::string::npos);
    for (const TOCIBookmark& b : {empty, buffer}) {
        EXPECT_EQ(ErrorOf([&] { c.ModifyRow(&b, buffer); }), refused);
        EXPECT_EQ(ErrorOf([&] { c.DeleteRow(&b); }), refused);
    }
    EXPECT_EQ(c.GetRowCount(), 25);
}

// With a LOB or cursor column defined, caching is refused and the setting stays off. Taking away
// that one column, by its position 3, is enough to allow it, so the check looks at the current
// defines each time.
TEST_F(OciBuffChanges, CachedUpdatesRefuseHandleColumns)
{
    for (TOCIVarDataType type : {otBLOB, otCLOB, otCursor}) {
        TOCIDeadCursor c;
        TOCIVariable plain, handle;
        plain.SetDataType(otInteger);
        plain.SetPosition(1);
        handle.SetDataType(type);
        handle.SetPosition(3);
        c.AddDefine(&plain);
        c.AddDefine(&handle);
        EXPECT_EQ(ErrorOf([&] { c.SetCachedUpdates(true); }), LibError(oaeCrsCachedWithBlob)) << type;
        EXPECT_FALSE(c.CachedUpdates());
        c.RemoveDefine(3);
        c.SetCachedUpdates(true);
        EXPECT_TRUE(c.CachedUpdates());
    }
}

// --- Apply, commit and the journal

TEST_F(OciBuffChanges, TheJournalFollowsChangesCommitsAndCursors)
{
    TOCIUpdatesJournal journal;
    TOCIDeadCursor& a = Cached();
    // Two cursors share one journal, and their changes alternate: a, b, a. This shows that entries
    // keep the order of the changes and that removing those of one cursor leaves the other's in
    // place.
    TOCIDeadCursor& b = Cached();
    a.SetJournal(&journal);
    b.SetJournal(&journal);
    const TOCIBookmark row{0, 4};
    const TOCIBookmark bufferA = Buffer(a, 5, "one"), bufferB = Buffer(b, 5, "b");
    a.ModifyRow(&row, bufferA);
    b.ModifyRow(&row, bufferB);
    a.WriteField(&bufferA, 2, 3, "two");
    a.ModifyRow(&row, bufferA);
    ASSERT_EQ(journal.Count(), 3);
    std::vector<TOCIUpdatesJournal::TEntry> e = journal.Entries();
    EXPECT_EQ(e[0].Cursor, &a);
    EXPECT_EQ(e[1].Cursor, &b);
    // Ids count from 0 over the whole journal, not per cursor, so the third change has id 2.
    EXPECT_EQ(e[2].Id, 2u);
    // The row was modified twice, so committing it drops two entries at once and frees its copy of
    // the old values. Only the entry of the other cursor remains.
    a.ApplyUpdates(&row);
    a.CommitUpdates(&row);
    ASSERT_EQ(journal.Count(), 1);
    EXPECT_EQ(journal.Entries()[0].Cursor, &b);
    EXPECT_EQ(HeaderAt(a, 0, 4)->State, rsUnchanged);
    EXPECT_EQ(S(a, row), "two");
    EXPECT_EQ(CountState(a, rsOldValues), 0);
    // A new pending change, there to show that closing a cursor takes its entries out of the
    // journal too. The count is 1 again because the remaining entry belongs to the other cursor.
    a.DeleteRow(&row);
    a.Close();
    ASSERT_EQ(journal.Count(), 1);
    EXPECT_EQ(journal.Entries()[0].Cursor, &b);
    b.SetCachedUpdates(false); // cancels what is pending
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(S(b, row), "row 5");
    b.SetJournal(nullptr);
}

TEST_F(OciBuffChanges, CommitOfAllRows)
{
    TOCIUpdatesJournal journal;
    TOCIDeadCursor& c = Cached();
    c.SetJournal(&journal);
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    const TOCIBookmark inserted = c.InsertRow(buffer);
    const TOCIBookmark modified{0, 0}, deleted{0, 1};
    c.ModifyRow(&modified, buffer);
    c.DeleteRow(&deleted);
    // A mark and a position away from the changed rows are set beforehand, to see that the commit
    // clears the first and restores the second after its walk.
    c.SetRowMark(&modified, 3);
    c.SetPosition({1, 3}, false);
    // Applying only moves each row to its applied state. The three journal entries, the old values
    // and the deleted row's slot stay until the commit, so the two steps are checked apart.
    c.ApplyUpdates(nullptr);
    EXPECT_EQ(HeaderAt(c, inserted.Block, inserted.Row)->State, rsInsApplied);
    EXPECT_EQ(HeaderAt(c, 0, 0)->State, rsModApplied);
    EXPECT_EQ(HeaderAt(c, 0, 1)->State, rsDelApplied);
    EXPECT_EQ(journal.Count(), 3);
    c.CommitUpdates(nullptr);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(c.Position(), (TOCIBookmark{1, 3}));
    EXPECT_EQ(HeaderAt(c, inserted.Block, inserted.Row)->State, rsUnchanged);
    EXPECT_EQ(HeaderAt(c, 0, 0)->State, rsUnchanged);
    EXPECT_EQ(HeaderAt(c, 0, 0)->Mark, 0);
    EXPECT_EQ(HeaderAt(c, 0, 1)->State, rsEmpty);
    EXPECT_EQ(CountState(c, rsOldValues), 0);
    EXPECT_EQ(c.GetRowCount(), 25);
    // One insert and one delete cancel out at 25 rows, and the record buffer is the 26th slot. A
    // higher number would mean that the deleted row or the old values still hold a slot.
    EXPECT_EQ(UsedSlots(c), 26);
    EXPECT_FALSE(c.Modified());
    c.SetJournal(nullptr);
}

// One way for the callbacks to answer, with everything expected afterwards. Call is the number of
// the current OnRow call, counted from 1, so a case can answer differently the second time.
struct TApplyCase
{
    const char* Name;
    std::function<void(TOCIUpdateAction&, int Call)> OnRow;
    std::function<void(TOCIUpdateAction&, int Call)> OnError; // nullptr: none set
    std::string Error;                                         // ClassName: message, "" none
    TOCIRowState State;                                        // of the changed row afterwards
    bool Modified;
    int Calls;
};

void PrintTo(const TApplyCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Throws the error the cases expect. From the sixth call on it throws a different one, so an apply
// that retries without end fails its test instead of hanging it.
[[noreturn]] void Refuse(int Call)
{
    if (Call > 5)
        throw EListError("called again and again");
    throw EConvertError("refused");
}

// In RetriedThenApplied the row callback throws both times: the error handler answers uaRetry to
// the first error and uaApplied to the second, so the row counts as applied after two calls
// although OnRow never succeeded.
const TApplyCase kApplyCases[] = {
    {"Applied", [](TOCIUpdateAction& A, int) { A = uaApplied; }, nullptr, "", rsModApplied, false, 1},
    {"Skipped", [](TOCIUpdateAction& A, int) { A = uaSkip; }, nullptr, "", rsModified, true, 1},
    // A failed or aborted apply keeps the change pending, to be corrected and applied again.
    {"Failed", [](TOCIUpdateAction& A, int) { A = uaFail; }, nullptr,
     "EOCIDBError: " + OciMsg(oaeBufApplyFailed), rsModified, true, 1},
    {"Aborted", [](TOCIUpdateAction& A, int) { A = uaAbort; }, nullptr,
     "EAbort: Operation aborted", rsModified, true, 1},
    {"RetriedThenApplied", [](TOCIUpdateAction&, int Call) { Refuse(Call); },
     [](TOCIUpdateAction& A, int Call) { A = Call == 1 ? uaRetry : uaApplied; }, "", rsModApplied,
     false, 2},
    {"ReRaised", [](TOCIUpdateAction&, int Call) { Refuse(Call); },
     [](TOCIUpdateAction& A, int) { A = uaReRaise; }, "EConvertError: refused", rsModified, true, 1},
    {"RaisedWithoutErrorHandler", [](TOCIUpdateAction&, int Call) { Refuse(Call); }, nullptr,
     "EConvertError: refused", rsModified, true, 1},
    {"RetryNotRepeatedByItself",
     [](TOCIUpdateAction& A, int Call) {
         // Only the first call asks for a retry; the second leaves the action untouched. The
         // expected result is a failed apply after two calls, so an earlier uaRetry must not carry
         // over into the next call.
         if (Call == 1)
             A = uaRetry;
         else if (Call > 5)
             throw EListError("called again and again");
     },
     nullptr, "EOCIDBError: " + OciMsg(oaeBufApplyFailed), rsModified, true, 2},
};

class OciBuffApply : public OciBuffChanges, public testing::WithParamInterface<TApplyCase>
{
};

TEST_P(OciBuffApply, ActionsOfTheCallbacks)
{
    const TApplyCase& k = GetParam();
    TOCIDeadCursor& c = Cached();
    const TOCIBookmark row{0, 2};
    const TOCIBookmark buffer = Buffer(c, 3, "changed");
    c.ModifyRow(&row, buffer);
    int calls = 0;
    // While a row is applied it is the current one, even though the cursor stood elsewhere when
    // the apply began. Callbacks rely on this to read the right values.
    c.SetOnApplyRow([&](TObject* Sender, TOCIUpdateAction& A) {
        EXPECT_EQ(Sender, &c);
        EXPECT_EQ(c.Position(), row);
        EXPECT_TRUE(c.Applying());
        k.OnRow(A, ++calls);
    });
    // The handler is set only for cases that have one, because having none is a case of its own:
    // the exception then reaches the caller unchanged.
    if (k.OnError)
        c.SetOnApplyError([&](TObject*, const Exception& E, TOCIUpdateAction& A) {
            EXPECT_EQ(E.Message(), "refused");
            k.OnError(A, calls);
        });
    c.SetPosition({1, 3}, false);
    EXPECT_EQ(ErrorOf([&] { c.ApplyUpdates(nullptr); }), k.Error);
    EXPECT_EQ(calls, k.Calls);
    EXPECT_EQ(HeaderAt(c, 0, 2)->State, k.State);
    EXPECT_EQ(S(c, row), "changed");
    EXPECT_EQ(c.Modified(), k.Modified);
    // To walk the changed rows the apply may alter the visible states, the fetching and the
    // position. All of them must be back afterwards, also when the walk ended with an exception.
    EXPECT_EQ(c.VisibleStates(), kDefaultVisibleStates);
    EXPECT_FALSE(c.NoFetch());
    EXPECT_FALSE(c.Applying());
    EXPECT_EQ(c.Position(), (TOCIBookmark{1, 3}));
}

INSTANTIATE_TEST_SUITE_P(Cases, OciBuffApply, testing::ValuesIn(kApplyCases),
                         [](const testing::TestParamInfo<TApplyCase>& I) { return I.param.Name; });

// A walk that ends at a refused row: the rows before it stay applied, it and the rows never
// tried stay pending with their values; once corrected, the next apply writes just those.
TEST_F(OciBuffChanges, AFailedApplyKeepsEveryChangeNotWritten)
{
    for (const TOCIUpdateAction refusal : {uaFail, uaAbort}) {
        SCOPED_TRACE(refusal == uaFail ? "fail" : "abort");
        TOCIDeadCursor& c = Cached();
        const TOCIBookmark rows[] = {{0, 1}, {0, 2}, {1, 0}};
        // The changes are made in an order that differs from the order of the rows: the insert
        // comes before the modification of {1, 0}. The apply is expected to go by position, so the
        // order in the lists of asked rows is that of the slots.
        c.ModifyRow(&rows[0], Buffer(c, 2, "one"));
        c.DeleteRow(&rows[1]);
        const TOCIBookmark inserted = c.InsertRow(Buffer(c, 100, "new"));
        c.ModifyRow(&rows[2], Buffer(c, 11, "three"));
        std::vector<TOCIBookmark> asked;
        c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) {
            asked.push_back(c.Position());
            A = c.Position() == rows[1] ? refusal : uaApplied;
        });
        EXPECT_NE(ErrorOf([&] { c.ApplyUpdates(nullptr); }), "");
        // The walk stops at the refused row, so {1, 0} and the inserted row are never offered to
        // the callback.
        EXPECT_EQ(asked, (std::vector<TOCIBookmark>{rows[0], rows[1]}));
        EXPECT_EQ(HeaderAt(c, 0, 1)->State, rsModApplied);
        EXPECT_EQ(HeaderAt(c, 0, 2)->State, rsDeleted);
        EXPECT_EQ(HeaderAt(c, 1, 0)->State, rsModified);
        EXPECT_EQ(HeaderAt(c, inserted.Block, inserted.Row)->State, rsInserted);
        EXPECT_EQ(S(c, rows[2]), "three");
        EXPECT_TRUE(c.Modified());

        asked.clear();
        c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) {
            asked.push_back(c.Position());
            A = uaApplied;
        });
        EXPECT_EQ(ErrorOf([&] { c.ApplyUpdates(nullptr); }), "");
        // The row already applied is not offered a second time, which would write it to the
        // database twice. The refused one comes first, followed by the two that were never
        // reached.
        EXPECT_EQ(asked, (std::vector<TOCIBookmark>{rows[1], rows[2], inserted}));
        c.CommitUpdates(nullptr);
        EXPECT_FALSE(c.Modified());
        EXPECT_EQ(S(c, rows[0]), "one");
        EXPECT_EQ(S(c, rows[2]), "three");
        EXPECT_EQ(c.GetRowCount(), 25);
    }
}

// --- Without cached updates each change is applied at once; a refused one leaves the buffer
// exactly as it was.

struct TDirectCase
{
    const char* Name;
    const char* Operation; // insert, modify, delete
    std::function<void(TOCIUpdateAction&)> OnRow;
    std::string Error;
};

void PrintTo(const TDirectCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

const TDirectCase kDirectCases[] = {
    {"InsertFailed", "insert", [](TOCIUpdateAction& A) { A = uaFail; }, LibError(oaeBufApplyFailed)},
    {"InsertAborted", "insert", [](TOCIUpdateAction& A) { A = uaAbort; }, "EAbort: Operation aborted"},
    {"InsertRaised", "insert", [](TOCIUpdateAction&) { throw EConvertError("refused"); },
     "EConvertError: refused"},
    {"ModifyFailed", "modify", [](TOCIUpdateAction& A) { A = uaFail; }, LibError(oaeBufApplyFailed)},
    {"ModifyAborted", "modify", [](TOCIUpdateAction& A) { A = uaAbort; }, "EAbort: Operation aborted"},
    {"ModifyRaised", "modify", [](TOCIUpdateAction&) { throw EConvertError("refused"); },
     "EConvertError: refused"},
    {"DeleteFailed", "delete", [](TOCIUpdateAction& A) { A = uaFail; }, LibError(oaeBufApplyFailed)},
    {"DeleteAborted", "delete", [](TOCIUpdateAction& A) { A = uaAbort; }, "EAbort: Operation aborted"},
    {"DeleteRaised", "delete", [](TOCIUpdateAction&) { throw EConvertError("refused"); },
     "EConvertError: refused"},
};

class OciBuffDirect : public OciBuffChanges, public testing::WithParamInterface<TDirectCase>
{
protected:
    // Runs the operation a case names. Modify and delete work on the fixed row {0, 2}, which the
    // test inspects afterwards; any name other than insert and modify means delete.
    void Change(TOCIDeadCursor& C, const std::string& Operation, const TOCIBookmark& Buffer)
    {
        const TOCIBookmark row{0, 2};
        if (Operation == "insert")
            C.InsertRow(Buffer);
        else if (Operation == "modify")
            C.ModifyRow(&row, Buffer);
        else
            C.DeleteRow(&row);
    }
};

TEST_P(OciBuffDirect, ARefusedChangeLeavesTheBufferAsItWas)
{
    const TDirectCase& k = GetParam();
    TOCIDeadCursor& c = Open(10);
    c.FetchAll();
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    const auto rows = Rows(c);
    // Counted after the record buffer was allocated, so the buffer's slot belongs to the baseline
    // and only what the refused change leaves behind can alter the numbers.
    const int used = UsedSlots(c), blocks = c.BlockCount();
    c.SetPosition({1, 3}, false);
    c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) { k.OnRow(A); });
    // The second round repeats the same refused change, which would fail differently if the first
    // had left a state, a link or a slot behind.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ErrorOf([&] { Change(c, k.Operation, buffer); }), k.Error) << round;
        EXPECT_EQ(c.Position(), (TOCIBookmark{1, 3})) << round;
        EXPECT_EQ(c.GetRowCount(), 25) << round;
        EXPECT_EQ(c.InsertedCount(), 0) << round;
        EXPECT_EQ(c.DeletedCount(), 0) << round;
        EXPECT_EQ(UsedSlots(c), used) << round;
        EXPECT_EQ(c.BlockCount(), blocks) << round;
        EXPECT_EQ(HeaderAt(c, 0, 2)->State, rsUnchanged) << round;
        EXPECT_EQ(HeaderAt(c, 0, 2)->Link, nullptr) << round;
        EXPECT_EQ(Rows(c), rows) << round;
        // Comparing the rows has walked the cursor to the end, so the next round needs its
        // starting position back.
        c.SetPosition({1, 3}, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OciBuffDirect, testing::ValuesIn(kDirectCases),
                         [](const testing::TestParamInfo<TDirectCase>& I) { return I.param.Name; });

// Here each change runs through apply and commit within the one call: rows end up unchanged, not
// applied, and no old values remain. Three changes make exactly three callbacks, and the count
// goes from 25 to 26 and back.
TEST_F(OciBuffChanges, AnAcceptedChangeIsAppliedAndCommittedAtOnce)
{
    TOCIDeadCursor& c = Open(10);
    c.FetchAll();
    int calls = 0;
    c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) {
        ++calls;
        A = uaApplied;
    });
    const TOCIBookmark buffer = Buffer(c, 100, "new");
    const TOCIBookmark inserted = c.InsertRow(buffer);
    EXPECT_EQ(HeaderAt(c, inserted.Block, inserted.Row)->State, rsUnchanged);
    EXPECT_EQ(c.GetRowCount(), 26);
    const TOCIBookmark row{0, 2};
    c.ModifyRow(&row, buffer);
    EXPECT_EQ(HeaderAt(c, 0, 2)->State, rsUnchanged);
    EXPECT_EQ(S(c, row), "new");
    EXPECT_EQ(CountState(c, rsOldValues), 0);
    const TOCIBookmark other{0, 3};
    c.DeleteRow(&other);
    EXPECT_EQ(HeaderAt(c, 0, 3)->State, rsEmpty);
    EXPECT_EQ(c.GetRowCount(), 25);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(c.Modified());
    EXPECT_EQ(Walk(c).size(), 25u);
}

} // namespace

namespace {

// A LOB locator is the value itself: a row modified without cached updates keeps reading its
// LOB, whether the change is accepted or refused, and no locator is freed twice or left over.
TEST_F(OciBuffChanges, AModifiedRowKeepsItsLob)
{
    Run("CREATE TABLE C (N NUMBER, S VARCHAR2(20), D DATE, X CLOB)");
    Run("INSERT INTO C VALUES (1, 'a', NULL, 'hello')");
    Run("INSERT INTO C VALUES (2, 'b', NULL, 'world')");
    TOCIDeadCursor& c = Make("SELECT N, S, D, X FROM C ORDER BY N");
    auto x = Define(Rigs.back()->Stmt.get(), 4, otCLOB);
    c.AddDefine(x.get());
    // The rig takes ownership of the variable, because the cursor was given only a plain pointer
    // to it and goes on using it after this test's local is gone.
    Rigs.back()->Vars.push_back(std::move(x));
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 0, false, true);
    // Reads the LOB through the locator stored in the row's slot, so it succeeds only while that
    // locator is still valid. The amount goes in as the room available and comes back as the
    // length read, which then sizes the string.
    auto lob = [&](const TOCIBookmark& B) {
        void* slot = nullptr;
        ub4 length = 0;
        if (!c.ReadFieldAddress(&B, 4, length, slot))
            return std::string("<null>");
        TOCIIntLocator locator(Service.get(), *static_cast<void**>(slot));
        char text[64] = {};
        ub4 amount = sizeof text;
        locator.Read(1, amount, text, sizeof text);
        return std::string(text, amount);
    };
    const TOCIBookmark row{0, 0}, other{0, 1};
    const TOCIBookmark buffer = c.AllocBuffer();
    TOCIUpdateAction answer = uaFail;
    c.SetOnApplyRow([&](TObject*, TOCIUpdateAction& A) { A = answer; });
    // The refusal comes first, to show that putting the old row back keeps its locator usable. Two
    // accepted changes follow, so the second one works on a row whose locator has already been
    // through a change and a commit.
    for (TOCIUpdateAction a : {uaFail, uaApplied, uaApplied}) {
        answer = a;
        // Refills the buffer from the row each round, LOB column included, so that row and buffer
        // hold the same locator when the modification starts. Only column 2 is then changed: "f"
        // must never reach the row, while "z" must.
        c.CopyRow(row, buffer, false);
        c.WriteField(&buffer, 2, 1, a == uaFail ? "f" : "z");
        EXPECT_EQ(ErrorOf([&] { c.ModifyRow(&row, buffer); }),
                  a == uaFail ? LibError(oaeBufApplyFailed) : "");
        EXPECT_EQ(S(c, row), a == uaFail ? "a" : "z");
        EXPECT_EQ(HeaderAt(c, 0, 0)->State, rsUnchanged);
        EXPECT_EQ(lob(row), "hello");
        // The second row is never modified; reading it each round shows that handling the first
        // row's locator did not disturb its neighbour's.
        EXPECT_EQ(lob(other), "world");
        EXPECT_EQ(CountState(c, rsOldValues), 0);
    }
    c.FreeRow(&buffer);
}

} // namespace
