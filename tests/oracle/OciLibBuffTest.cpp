// The record buffer against the stand-in: blocks, fetching and navigation, bookmarks, and the
// updates journal.
#include "OciLibBuffFixture.h"

#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using OciBuff = OciBuffBase;

// Runs Fn and gives the message of the library error it raised ("" when none).
template <typename F> std::string LibraryError(F&& Fn)
{
    // An EOCIDBError becomes its message text so that a test can compare it with OciMsg; an
    // exception of an unrelated type passes through and fails the calling test.
    try {
        Fn();
    } catch (const EOCIDBError& e) {
        return e.Message();
    }
    return "";
}

// --- Navigation

struct TNavCase
{
    const char* Name;
    int RowsetSize;
    const char* Sql;
    // 0 sets no expectation, 5 asks for exactly five rows, and -1 makes the open itself read the
    // whole query.
    int FetchExact;
    bool Unidirectional;
    // Runs on the opened cursor, which stands on row 1 unless the query is empty; the members
    // below are the state expected afterwards.
    std::function<void(TOCIDeadCursor&)> Steps;
    int Blocks, Fetches; // OCIStmtFetch calls, the execute not counted
    bool Eof, Bof;
    int RowNo, RowCount;
};

void PrintTo(const TNavCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

const char kAll[] = "SELECT N, S, D FROM T ORDER BY N";

void ToEnd(TOCIDeadCursor& C)
{
    // MoveBy(1) from the last row sets Eof but leaves the row number on that row, so 25 rows end
    // with row number 25, not 26.
    while (!C.Eof())
        C.MoveBy(1);
}

// Block and fetch counts follow from the rowset size, as the execute already brings the first
// block. With 25 rows in blocks of 10 that is 3 blocks and 2 fetches; in blocks of 7 it is 4
// blocks and 3 fetches. An empty query has no block at all and is at Eof and Bof together.
const TNavCase kNavCases[] = {
    {"WalkedToTheEnd", 10, kAll, 0, false, ToEnd, 3, 2, true, false, 25, 25},
    {"PastTheLastRowOfAFinishedQuery", 10, kAll, 0, false,
     [](TOCIDeadCursor& C) {
         // From row 1 this reaches row 25. The next move passes the end, and the last one must
         // stay there without another fetch, which keeps the count at 2.
         C.MoveBy(24);
         C.MoveBy(1);
         C.MoveBy(3);
     },
     3, 2, true, false, 25, 25},
    {"EmptyQuery", 10, "SELECT N, S, D FROM E", 0, false, [](TOCIDeadCursor& C) { C.First(); },
     0, 0, true, true, 0, 0},
    {"RowNumberAheadOfTheFetchedRows", 10, kAll, 0, false,
     [](TOCIDeadCursor& C) { C.SetRowNo(23); }, 3, 2, false, false, 23, 25},
    {"RowNumberBackwards", 10, kAll, 0, false,
     [](TOCIDeadCursor& C) {
         // Row 23 lies in the third block, so both remaining fetches happen here; going back to
         // row 4 reads a block still in the buffer.
         C.SetRowNo(23);
         C.SetRowNo(4);
     },
     3, 2, false, false, 4, 25},
    {"FetchExact", 10, "SELECT N, S, D FROM T WHERE N <= 5 ORDER BY N", 5, false, ToEnd, 1, 0,
     true, false, 5, 5},
    {"FetchAllOnOpen", 10, kAll, -1, false, [](TOCIDeadCursor&) {}, 3, 2, false, false, 1, 25},
    {"LastFetchesTheRest", 7, kAll, 0, false, [](TOCIDeadCursor& C) { C.Last(); }, 4, 3, false,
     false, 25, 25},
    {"MoveByBackToTheStart", 10, kAll, 0, false,
     [](TOCIDeadCursor& C) {
         // Row 13 is in the second block, which costs one fetch. Moving back 30 stops before the
         // first row with row number 0, while the row count stays at the 20 rows fetched so far.
         C.MoveBy(12);
         C.MoveBy(-30);
     },
     2, 1, false, true, 0, 20},
};

class OciBuffNavigation : public OciBuffBase, public testing::WithParamInterface<TNavCase>
{
};

TEST_P(OciBuffNavigation, BlocksFetchesAndPosition)
{
    const TNavCase& c = GetParam();
    // Cleared after the fixture's setup and before the open, so that fetches made by the open
    // count too.
    Standin("clearlog");
    TOCIDeadCursor& cursor = Open(c.RowsetSize, c.Sql, c.FetchExact, c.Unidirectional);
    c.Steps(cursor);
    EXPECT_EQ(cursor.BlockCount(), c.Blocks);
    // The space after the name keeps longer entry point names with the same beginning out of the
    // count.
    EXPECT_EQ(Calls("OCIStmtFetch "), c.Fetches);
    EXPECT_EQ(cursor.Eof(), c.Eof);
    EXPECT_EQ(cursor.Bof(), c.Bof);
    EXPECT_EQ(cursor.GetRowNo(), c.RowNo);
    EXPECT_EQ(cursor.GetRowCount(), c.RowCount);
    // Off a row there is nothing to read. On one, N equals the row number because the queries sort
    // by N, which starts at 1.
    if (!c.Eof && !c.Bof) {
        EXPECT_EQ(N(cursor), c.RowNo);
    }
}

// The case name becomes part of the test name, so it must be unique in the table and valid as a
// test name.
INSTANTIATE_TEST_SUITE_P(Cases, OciBuffNavigation, testing::ValuesIn(kNavCases),
                         [](const testing::TestParamInfo<TNavCase>& I) { return I.param.Name; });

TEST_F(OciBuff, TheLastBlockKeepsEmptySlotsAfterItsRows)
{
    TOCIDeadCursor& c = Open(10);
    EXPECT_EQ(Walk(c), Range(1, 25));
    // The third block holds rows 21 to 25 in slots 0 to 4; slots 5 to 9 were allocated with it and
    // stay rsEmpty.
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(HeaderAt(c, 2, r)->State, r < 5 ? rsUnchanged : rsEmpty) << r;
    // Slots count from 0 and record numbers from 1: block 2, slot 4 gives 2 * 10 + 4 + 1 = 25.
    EXPECT_EQ(HeaderAt(c, 2, 4)->RecNo, 25);
    EXPECT_EQ(S(c, TOCIBookmark{1, 3}), "row 14");
}

TEST_F(OciBuff, FetchExactWithMoreRowsFailsAndCloses)
{
    TOCIDeadCursor& c = Make();
    // The query has 25 rows where 5 are demanded. Open is called on the cursor from Make because
    // the fixture's Open would throw before returning the reference needed for the checks below.
    EXPECT_THROW(c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 5, false, true), EOCINativeError);
    EXPECT_FALSE(c.GetActive());
    EXPECT_TRUE(c.AtEnd());
}

TEST_F(OciBuff, RecordNumbersOutsideTheRowsChangeNothing)
{
    TOCIDeadCursor& c = Open(10);
    c.MoveBy(6);
    ASSERT_EQ(N(c), 7);
    // Before the end a number past the fetched rows fetches on; at the end it is refused.
    const std::string bad = OciMsg(oaeBufBadRecordNo);
    // Only the first block is read at this point, so 40 is left out here: it would start fetching
    // instead of being refused at once.
    for (int n : {0, -5})
        EXPECT_EQ(LibraryError([&] { c.SetRowNo(n); }), bad) << n;
    // Reads the remaining blocks without leaving row 7; from here on 40 is known to lie beyond the
    // last row.
    c.FetchAll();
    for (int n : {0, -5, 40}) {
        EXPECT_EQ(LibraryError([&] { c.SetRowNo(n); }), bad) << n;
        EXPECT_EQ(c.GetRowNo(), 7) << n;
        EXPECT_EQ(N(c), 7) << n;
    }
}

TEST_F(OciBuff, AForwardCursorKeepsOneBlock)
{
    Run("CREATE TABLE B (N NUMBER, S VARCHAR2(20), D DATE)");
    Fill("B", 1000);
    Standin("clearlog");
    TOCIDeadCursor& c = Open(10, "SELECT N, S, D FROM B ORDER BY N", 0, true);
    int seen = 0, last = 0, maxBlocks = 0, fetches = 0;
    bool ordered = true;
    for (; !c.Eof(); c.MoveBy(1)) {
        ordered = ordered && N(c) == last + 1;
        last = N(c);
        ++seen;
        maxBlocks = std::max(maxBlocks, c.BlockCount());
        // Counting just before each clear adds every logged call once.
        if (seen % 100 == 0) { // the call log holds a few hundred lines only
            fetches += Calls("OCIStmtFetch ");
            Standin("clearlog");
        }
    }
    // The last clear happens on row 1000, before the move that finds the end, so that final fetch
    // is added here.
    fetches += Calls("OCIStmtFetch ");
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(maxBlocks, 1);
    // The execute brings 10 rows and 99 fetches the other 990. The last of these is a full block,
    // so one more fetch is needed to learn that no row is left.
    EXPECT_EQ(fetches, 100);
    EXPECT_EQ(c.GetRowNo(), 1000);
    // The call itself raises nothing on this forward cursor; the refusal comes when First tries to
    // go back.
    c.RequireBidirectional();
    EXPECT_EQ(LibraryError([&] { c.First(); }), OciMsg(oaeBufNeedsBidirectional));
}

TEST_F(OciBuff, TheFilterPassesOverRejectedRows)
{
    TOCIDeadCursor& c = Make();
    // Set before the open so that it already applies when the cursor settles on its first row.
    // Reading N inside the handler works because the cursor stands on the candidate row while it
    // asks.
    c.SetOnFilterRow([&c](TObject* Sender, bool& Accept) {
        EXPECT_EQ(Sender, &c);
        Accept = N(c) % 2 == 0;
    });
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 0, false, true);
    std::vector<int> even;
    for (int i = 2; i <= 24; i += 2)
        even.push_back(i);
    EXPECT_EQ(Walk(c), even);
}

TEST_F(OciBuff, NoFetchAndTheEmptyVisibleSetStopAtTheFetchedRows)
{
    TOCIDeadCursor& c = Open(10);
    // The walk ends at row 10 although the query has more, since moving past the fetched rows may
    // not read another block.
    c.SetNoFetch(true);
    EXPECT_EQ(Walk(c), Range(1, 10));
    c.SetNoFetch(false);
    // Fetched rows are rsUnchanged, so no row can match. Fetching is allowed again, yet First must
    // report Eof without reading the rest of the query in search of a visible row.
    c.SetVisibleStates(RowStates({rsEmpty}));
    c.First();
    EXPECT_TRUE(c.Eof());
    EXPECT_EQ(c.BlockCount(), 1);
}

// A block is one allocation of every row's values: sizes that do not fit in memory are
// refused before anything is written.
TEST_F(OciBuff, ARowsetTooLargeForMemoryIsRefused)
{
    TOCIDeadCursor& c = Make();
    // Set before the open, which sizes the block from it: 0x7FFFFFFF rows of 4000 bytes need about
    // 8.6 * 10^12 bytes for this column alone, far past what 32 bits can count.
    Rigs.back()->Vars[1]->SetDataSize(4000);
    EXPECT_THROW(c.Open(Rigs.back()->Stmt.get(), Service.get(), 0x7FFFFFFF, 0, false, true),
                 EOutOfResources);
    EXPECT_FALSE(c.GetActive());
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(c.BlockCount(), 0);
}

// LONG values live in pieces of their own; the rows of every block keep theirs while the
// cursor reads other blocks.
TEST_F(OciBuff, LongValuesOfEveryBlockStay)
{
    Run("CREATE TABLE L (N NUMBER, S VARCHAR2(20), D DATE, X LONG)");
    {
        // A literal holds at most 4000 bytes: the values are bound.
        auto insert = Prepared("INSERT INTO L VALUES (:n, 's', NULL, :x)");
        auto n = Param(insert.get(), ":n", otInteger);
        auto value = Param(insert.get(), ":x", otLong);
        for (int32_t i = 1; i <= 7; ++i) {
            n->SetData(0, &i, dkNative);
            // Each row gets its own letter, 'b' for N = 1 up to 'h' for N = 7, so a piece that
            // ends up under the wrong row shows in the comparison.
            SetText(*value, 0, std::string(5000, static_cast<char>('a' + i)));
            n->Bind();
            value->Bind();
            insert->Execute(Service.get(), 1, 0, false, false);
        }
    }
    TOCIDeadCursor& c = Make("SELECT N, S, D, X FROM L ORDER BY N");
    // Make defines the first three columns only. The LONG is added by hand while the cursor is
    // still closed, and the rig then owns it so that it outlives the cursor.
    auto x = std::make_unique<TOCIVariable>(Rigs.back()->Stmt.get());
    x->SetVarType(odDefine);
    x->SetDataType(otLong);
    x->SetPosition(4);
    c.AddDefine(x.get());
    Rigs.back()->Vars.push_back(std::move(x));
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 3, 0, false, true);
    // Reads through the address of the value in the buffer, without moving the cursor, and copies
    // the bytes out by length.
    auto longAt = [&c](int Block, int Row) {
        const TOCIBookmark b{Block, Row};
        void* address = nullptr;
        ub4 length = 0;
        if (!c.ReadFieldAddress(&b, 4, length, address))
            return std::string("<null>");
        return std::string(static_cast<const char*>(address), length);
    };
    // The walk loads all three blocks (3 + 3 + 1 rows) first, so the loop below finds out whether
    // reading later blocks disturbed the earlier pieces.
    EXPECT_EQ(Walk(c), Range(1, 7));
    // Row i sits at block (i - 1) / 3, slot (i - 1) % 3; row 7 is block 2, slot 0.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(longAt((i - 1) / 3, (i - 1) % 3), std::string(5000, 'a' + i)) << i;
    // A copy of a row takes its own piece.
    c.SetCachedUpdates(true);
    c.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
    // Slot 1 of block 0 is N = 2, whose text is made of 'c'.
    const TOCIBookmark row{0, 1};
    const TOCIBookmark buffer = c.AllocBuffer();
    // The buffer must have its own piece after the copy. If it shared the row's, writing "new"
    // would overwrite the old value that CancelUpdates has to bring back.
    c.CopyRow(row, buffer, false);
    c.WriteField(&buffer, 4, 3, "new");
    c.ModifyRow(&row, buffer);
    EXPECT_EQ(longAt(0, 1), "new");
    c.CancelUpdates(nullptr);
    EXPECT_EQ(longAt(0, 1), std::string(5000, 'c'));
    EXPECT_EQ(longAt(2, 0), std::string(5000, 'h'));
}

// --- Failures of the server

TEST_F(OciBuff, AFailedFetchLeavesTheBlocksBefore)
{
    TOCIDeadCursor& c = Open(10);
    // One fetch still succeeds under this fault: the move to row 20 reads the second block, and
    // the fetch for the third fails with 3113.
    Standin("fault OCIStmtFetch -1 3113 1");
    c.MoveBy(19);
    ASSERT_EQ(N(c), 20);
    try {
        c.MoveBy(1);
        ADD_FAILURE() << "no error";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Errors(0).ErrorCode(), 3113);
    }
    // The failed fetch adds no block and leaves the cursor on row 20 (block 1, slot 9). Eof stays
    // false because the end of the query was not reached.
    EXPECT_EQ(c.BlockCount(), 2);
    EXPECT_EQ(c.Position().Block, 1);
    EXPECT_EQ(c.Position().Row, 9);
    EXPECT_EQ(N(c), 20);
    EXPECT_FALSE(c.Eof());
    // Without this the walk would fetch again after row 20.
    c.SetNoFetch(true);
    EXPECT_EQ(Walk(c), Range(1, 20));
}

TEST_F(OciBuff, AFailedExecuteClosesTheCursor)
{
    Standin("fault OCIStmtExecute -1 942");
    TOCIDeadCursor& c = Make();
    EXPECT_THROW(c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 0, false, true), EOCINativeError);
    EXPECT_FALSE(c.GetActive());
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(c.BlockCount(), 0);
}

TEST_F(OciBuff, CloseCancelsAnUnfinishedQueryOnly)
{
    TOCIDeadCursor& open = Open(10);
    Standin("clearlog");
    open.Close();
    // In OCI a fetch of zero rows cancels a query. The whole log is compared, so closing may make
    // this one call and no other.
    EXPECT_EQ(Standin("log"), "OCIStmtFetch 0 2\n");
    EXPECT_TRUE(open.AtEnd());
    EXPECT_EQ(open.BlockCount(), 0);

    TOCIDeadCursor& finished = Open(10);
    // Once the last row has been fetched there is nothing to cancel, and Close makes no fetch
    // call.
    finished.FetchAll();
    Standin("clearlog");
    finished.Close();
    EXPECT_EQ(Calls("OCIStmtFetch"), 0);
}

TEST_F(OciBuff, AReopenedCursorReadsItsRowsAgain)
{
    TOCIDeadCursor& c = Open(10);
    c.FetchAll();
    c.Close();
    // The define list can be changed while the cursor is closed, and adding a variable it already
    // has raises no error; after the reopen the same kind of change is refused.
    EXPECT_EQ(LibraryError([&] { c.AddDefine(Rigs.back()->Vars[0].get()); }), "");
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 4, 0, false, true);
    EXPECT_EQ(LibraryError([&] { c.RemoveDefine(1); }), OciMsg(oaeCrsMustBeClosed));
    EXPECT_EQ(Walk(c), Range(1, 25));
    // The reopen used blocks of 4, so row 25 is now at block 24 / 4 = 6, slot 0.
    EXPECT_EQ(S(c, TOCIBookmark{6, 0}), "row 25");
}

TEST_F(OciBuff, DefinePositionsOutsideTheListOrAtAGap)
{
    TOCIDeadCursor& c = Make();
    // Removing position 2 leaves a gap and does not renumber: position 3 is still found under 3,
    // while 2 fails like the positions outside the list.
    c.RemoveDefine(2);
    for (int p : {0, 2, 4, -1})
        EXPECT_EQ(LibraryError([&] { c.Defines(p); }), OciMsg(oaeCrsBadDefinePos)) << p;
    EXPECT_EQ(c.Defines(3)->Position(), 3);
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 0, false, true);
    EXPECT_EQ(N(c), 1);
    EXPECT_EQ(LibraryError([&] { S(c); }), OciMsg(oaeCrsBadDefinePos));
    EXPECT_EQ(Walk(c), Range(1, 25));
}

// --- Bookmarks

struct TBadBookmark
{
    const char* Name;
    // Takes the cursor because some of the positions depend on how many blocks it has read.
    TOCIBookmark (*Make)(TOCIDeadCursor&);
};

// Block and row are each checked against their own range. {0, 12} is refused with a rowset of 10,
// not carried over into slot 2 of block 1.
const TBadBookmark kBadBookmarks[] = {
    {"BeforeTheFirstBlock", [](TOCIDeadCursor&) { return TOCIBookmark{-1, 0}; }},
    {"AfterTheLastBlock", [](TOCIDeadCursor& C) { return TOCIBookmark{C.BlockCount(), 0}; }},
    {"FarPastTheBlocks", [](TOCIDeadCursor& C) { return TOCIBookmark{C.BlockCount() + 2, 0}; }},
    {"RowIsTheRowsetSize", [](TOCIDeadCursor& C) { return TOCIBookmark{0, C.RowsetSize()}; }},
    {"RowPastTheRowsetSize", [](TOCIDeadCursor&) { return TOCIBookmark{0, 12}; }},
    {"NegativeRow", [](TOCIDeadCursor&) { return TOCIBookmark{0, -1}; }},
    {"NegativeBlock", [](TOCIDeadCursor&) { return TOCIBookmark{-5, 3}; }},
};

struct TBookmarkOperation
{
    const char* Name;
    // The pointer is the bookmark under test, or nullptr for the current position; Good names a
    // valid row for operations that need a second one.
    std::function<void(TOCIDeadCursor&, const TOCIBookmark*, const TOCIBookmark& Good)> Run;
};

const TBookmarkOperation kBookmarkOperations[] = {
    {"ReadField", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         char buffer[64];
         ub4 len;
         C.ReadField(B, 2, buffer, len);
     }},
    {"ReadFieldAddress", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         void* a;
         ub4 len;
         C.ReadFieldAddress(B, 2, len, a);
     }},
    {"WriteField", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.WriteField(B, 2, 3, "abc");
     }},
    {"WriteFieldNull", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.WriteFieldNull(B, 2, true);
     }},
    {"GetRowObject", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.GetRowObject(B, 1);
     }},
    {"SetRowObject", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.SetRowObject(B, 1, nullptr);
     }},
    {"FreeRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) { C.FreeRow(B); }},
    {"ClearRowLink", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.ClearRowLink(B);
     }},
    {"LinkBuffer", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         TOCIBookmark p;
         TOCIRowInfo i;
         C.LinkBuffer(B, p, i);
     }},
    {"CopyRowSource", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark& G) {
         // CopyRow takes references, so the current position is passed explicitly when there is no
         // bookmark. This entry tests the source and the next one the destination.
         C.CopyRow(B ? *B : C.Position(), G, false);
     }},
    {"CopyRowDestination", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark& G) {
         C.CopyRow(G, B ? *B : C.Position(), false);
     }},
    {"ResetLobs", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.ResetLobs(B);
     }},
    {"GetRowMark", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.GetRowMark(B);
     }},
    {"SetRowMark", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.SetRowMark(B, 7);
     }},
    {"GotoBookmark", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.GotoBookmark(B);
     }},
    {"NewValuesRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.NewValuesRow(B);
     }},
    {"OldValuesRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.OldValuesRow(B);
     }},
    {"DeleteRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.DeleteRow(B);
     }},
    {"ModifyRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark& G) {
         C.ModifyRow(B, G);
     }},
    {"ModifyRowBuffer", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark& G) {
         // Here the row to change is valid and the bookmark under test stands in for the buffer;
         // the entry before tests them the other way round.
         C.ModifyRow(&G, B ? *B : C.Position());
     }},
    {"InsertRow", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         C.InsertRow(B ? *B : C.Position());
     }},
    {"ApplyUpdates", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         // A null bookmark is a valid argument for the updates calls, so the current position is
         // passed in its place.
         const TOCIBookmark here = C.Position();
         C.ApplyUpdates(B ? B : &here);
     }},
    {"CancelUpdates", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         const TOCIBookmark here = C.Position();
         C.CancelUpdates(B ? B : &here);
     }},
    {"CommitUpdates", [](TOCIDeadCursor& C, const TOCIBookmark* B, const TOCIBookmark&) {
         const TOCIBookmark here = C.Position();
         C.CommitUpdates(B ? B : &here);
     }},
};

// Every operation that takes a bookmark refuses one that names no row slot of the buffer,
// and changes nothing.
TEST_F(OciBuff, EveryOperationRefusesABookmarkOutsideTheBuffer)
{
    TOCIDeadCursor& c = Open(10);
    c.SetCachedUpdates(true);
    c.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
    // Row 15 is in the second block and the third is not read yet. {2, 0} is therefore outside the
    // buffer although the query has a row 21, and a refused operation must not fetch it.
    c.MoveBy(14);
    const TOCIBookmark good{0, 3};
    const std::string bad = OciMsg(oaeBufBadBookmark);
    for (const TBadBookmark& b : kBadBookmarks) {
        const TOCIBookmark bm = b.Make(c);
        EXPECT_FALSE(c.RowExists(&bm)) << b.Name;
        for (const TBookmarkOperation& op : kBookmarkOperations) {
            EXPECT_EQ(LibraryError([&] { op.Run(c, &bm, good); }), bad) << b.Name << " " << op.Name;
            // Checked after each operation, so a refusal that moved the cursor is reported under
            // the operation that caused it.
            EXPECT_EQ(N(c), 15) << b.Name << " " << op.Name;
        }
    }
    EXPECT_EQ(Walk(c), Range(1, 25));
    EXPECT_EQ(S(c, &good), "row 4");
    EXPECT_EQ(c.GetRowCount(), 25);
}

// Off a row (before the first, after the last) the current position is no bookmark either.
TEST_F(OciBuff, TheCurrentPositionOffARowIsNoBookmark)
{
    TOCIDeadCursor& c = Open(10);
    c.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
    const TOCIBookmark good{0, 3};
    const std::string bad = OciMsg(oaeBufBadBookmark);
    // First(true) and Last(true) go beyond the rows, to block -1 and to the block after the last
    // one.
    for (bool atEnd : {false, true}) {
        if (atEnd)
            c.Last(true);
        else
            c.First(true);
        ASSERT_EQ(c.Position().Block, atEnd ? c.BlockCount() : -1);
        EXPECT_FALSE(c.RowExists(nullptr));
        for (const TBookmarkOperation& op : kBookmarkOperations) {
            if (std::string(op.Name).find("Updates") != std::string::npos ||
                std::string(op.Name) == "CopyRowSource" || std::string(op.Name) == "CopyRowDestination" ||
                std::string(op.Name) == "ModifyRowBuffer" || std::string(op.Name) == "InsertRow")
                continue; // these take no nil bookmark
            // With nullptr the operation falls back on the current position, which has to pass the
            // same check as an explicit bookmark.
            EXPECT_EQ(LibraryError([&] { op.Run(c, nullptr, good); }), bad) << atEnd << " " << op.Name;
        }
    }
    EXPECT_EQ(Walk(c), Range(1, 25));
}

TEST_F(OciBuff, ABookmarkFromBeforeAReopenWithFewerBlocks)
{
    TOCIDeadCursor& c = Open(10);
    c.FetchAll();
    // Block 2, slot 1 is row 2 * 10 + 1 + 1 = 22.
    const TOCIBookmark kept{2, 1};
    EXPECT_EQ(N(c, &kept), 22);
    c.Close();
    c.Open(Rigs.back()->Stmt.get(), Service.get(), 10, 0, false, true);
    // Only the first block has been read since the reopen, so block 2 does not exist and the old
    // bookmark is refused for reading and writing alike.
    EXPECT_FALSE(c.RowExists(&kept));
    EXPECT_EQ(LibraryError([&] { N(c, &kept); }), OciMsg(oaeBufBadBookmark));
    EXPECT_EQ(LibraryError([&] { c.SetRowMark(&kept, 1); }), OciMsg(oaeBufBadBookmark));
}

TEST_F(OciBuff, GotoBookmarkFollowsABufferToItsRow)
{
    TOCIDeadCursor& c = Open(10);
    c.MoveBy(4);
    const TOCIBookmark buffer = c.AllocBuffer();
    TOCIBookmark position;
    TOCIRowInfo info;
    // Ties the buffer to the current row and gives back that row's position and state: slot 4 of
    // block 0, record 5.
    c.LinkBuffer(&buffer, position, info);
    EXPECT_EQ(position.Block, 0);
    EXPECT_EQ(position.Row, 4);
    EXPECT_EQ(info.State, rsUnchanged);
    EXPECT_EQ(info.RecNo, 5);
    c.MoveBy(10);
    // The cursor is on row 15 by now. It returns to row 5 because the buffer keeps the link made
    // earlier, whatever the position was since.
    c.GotoBookmark(&buffer);
    EXPECT_EQ(N(c), 5);
    c.FreeRow(&buffer);
}

// --- Journal

TEST(OciJournal, EntriesInOrderPerCursorAndRow)
{
    // The cursors are never opened; the journal needs them here just to tell whose entry is whose.
    TOCIDeadCursor a, b;
    TOCIUpdatesJournal j;
    j.Add(&a, {0, 1});
    j.Add(&b, {0, 1});
    // The same cursor and row again: the journal keeps both entries instead of merging them.
    j.Add(&a, {0, 1});
    j.Add(&a, {2, 5});
    std::vector<TOCIUpdatesJournal::TEntry> e = j.Entries();
    ASSERT_EQ(e.size(), 4u);
    // Ids run from 0 in the order of adding, across cursors.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(e[i].Id, i);
    // Takes out both entries of this row, but not the one the other cursor has for the same
    // position.
    j.RemoveRow(&a, {0, 1});
    e = j.Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].Cursor, &b);
    EXPECT_EQ(e[1].Row.Block, 2);
    j.RemoveCursor(&b);
    EXPECT_EQ(j.Count(), 1);
    j.Clear();
    EXPECT_EQ(j.Count(), 0);
    // Clear also restarts the numbering, so the next entry has Id 0.
    j.Add(&a, {0, 0});
    EXPECT_EQ(j.Entries()[0].Id, 0u);
}

TEST(OciJournal, TwoThreadsAddingAndRemoving)
{
    TOCIDeadCursor a, b;
    TOCIUpdatesJournal j;
    std::thread adder([&] {
        for (int i = 0; i < 2000; ++i) {
            j.Add(&a, {0, i % 10});
            j.Add(&b, {0, i % 10});
        }
    });
    std::thread remover([&] {
        // Touches entries of a only, which makes the 2000 entries of b a fixed result however the
        // threads interleave.
        for (int i = 0; i < 2000; ++i)
            j.RemoveRow(&a, {0, i % 10});
    });
    adder.join();
    remover.join();
    // How many entries of a survive depends on timing, so the rest are removed once both threads
    // have ended.
    j.RemoveCursor(&a);
    std::vector<TOCIUpdatesJournal::TEntry> e = j.Entries();
    EXPECT_EQ(e.size(), 2000u);
    // Ids rise but may have gaps where entries of a were. Rising order also shows that numbering
    // and appending stayed together while two threads worked on the journal.
    for (size_t i = 1; i < e.size(); ++i)
        EXPECT_LT(e[i - 1].Id, e[i].Id);
}

TEST(OciCursor, MarkerWhileAlive)
{
    TOCIDeadCursor c;
    // Compared by length, with no reliance on a terminating zero after the four characters.
    EXPECT_EQ(std::string(c.Marker(), 4), "CRTD");
    EXPECT_EQ(c.VisibleStates(), 218);
    EXPECT_EQ(c.BookmarkSize(), 8);
}

} // namespace
