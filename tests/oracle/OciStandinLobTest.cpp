// LOB locators of the stand-in client: filled by a fetch, read in characters or bytes, made
// temporary, opened and closed as the client version offers it.
#include "OciStatementFixture.h"

#include <cstring>

namespace {

// 'a', 'b', 表 (95 5C), 示 (8E A6), 'x': five characters in seven bytes.
const std::string kText = "ab\x95\x5C\x8E\xA6x";

// Drives LOB calls through helpers that a test chains: LobTable fills table t, Fetched selects one
// LOB into a new locator, Length, Read and Write work on that locator, and FreeLocator releases
// it. The helpers share the environment, service context and error handle of the base fixture. A
// refusal is checked by its status and then by the first record of Err, which has to be read
// before another OCI call replaces it. Locators stay usable after the statement is prepared again,
// so a test can hold several at once.
class OciLob : public OciStatement
{
protected:
    // The check is an EXPECT because an ASSERT cannot stand in a function that returns a value.
    // The new locator refers to no LOB until a fetch, an assign or a create fills it.
    OCILobLocator* NewLocator(ub4 Type = OCI_DTYPE_LOB)
    {
        void* d = nullptr;
        EXPECT_EQ(OCIDescriptorAlloc(Env, &d, Type, 0, nullptr), OCI_SUCCESS);
        return static_cast<OCILobLocator*>(d);
    }
    // Type must be the one the locator was allocated with. This releases the descriptor only; a
    // temporary LOB is given up before it with OCILobFreeTemporary.
    void FreeLocator(OCILobLocator* L, ub4 Type = OCI_DTYPE_LOB)
    {
        EXPECT_EQ(OCIDescriptorFree(L, Type), OCI_SUCCESS);
    }
    // A table t (n, c CLOB, b BLOB) with kText and three bytes in row 1, NULLs in row 2.
    void LobTable()
    {
        // The rows inserted below stay uncommitted, so a test that rolls back later runs a commit
        // first to keep them.
        Run("create table t (n number, c clob, b blob)");
        ASSERT_EQ(Prepare("insert into t values (1, :c, :b)"), OCI_SUCCESS);
        // The length 3 is needed because the bytes start with a zero, where a plain literal would
        // end. Both strings are local copies, since a bind wants writable memory that lives until
        // the execute.
        std::string text = kText, bytes("\x00\xFF\x41", 3);
        BindPos(1, text.data(), static_cast<sb4>(text.size()), SQLT_CHR);
        BindPos(2, bytes.data(), static_cast<sb4>(bytes.size()), SQLT_BIN);
        ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
        Run("insert into t values (2, null, null)");
    }
    // Selects row N's column into a new locator; Tail ends the query (" for update").
    OCILobLocator* Fetched(const char* Column, ub2 Type, int N = 1, const char* Tail = "")
    {
        // The define passes the address of l, but the fetch fills the descriptor l points to and
        // leaves the pointer itself alone, so l can be returned afterwards.
        OCILobLocator* l = NewLocator();
        std::string sql = std::string("select ") + Column + " from t where n = " + std::to_string(N) + Tail;
        EXPECT_EQ(Prepare(sql), OCI_SUCCESS);
        // A fetch sets 0 for a value and -1 for NULL; 9 shows up if the indicator was never
        // written.
        Ind = 9;
        DefinePos(1, &l, sizeof l, Type, &Ind);
        EXPECT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
        return l;
    }
    bool IsInit(OCILobLocator* L)
    {
        // Neither TRUE nor FALSE: a call that left the flag alone would read as initialised and
        // fail the tests that expect otherwise.
        OCIBool flag = 7;
        EXPECT_EQ(OCILobLocatorIsInit(Env, E(), L, &flag), OCI_SUCCESS);
        return flag != 0;
    }
    // Counts characters for a CLOB and bytes for a BLOB: kText gives 5 although it takes seven
    // bytes, the BLOB of row 1 gives 3.
    ub4 Length(OCILobLocator* L)
    {
        ub4 length = 99;
        EXPECT_EQ(OCILobGetLength(S(), E(), L, &length), OCI_SUCCESS) << Record(Err, 1).Text;
        return length;
    }
    // The outcome of one read. Amount is in the LOB's own unit, so it can be lower than the size
    // of Bytes: two double-byte characters give Amount 2 and four bytes.
    struct TRead
    {
        sword Status;
        ub4 Amount;
        std::string Bytes; // what was written into the buffer
    };
    // Reads into a buffer of BufLen bytes followed by guard bytes ("#"; no value holds one).
    TRead Read(OCILobLocator* L, ub4 Offset, ub4 Amount, ub4 BufLen)
    {
        // With BufLen 3 this makes eleven "#" bytes, of which the client is told about three. If
        // it writes "ab", the first "#" is at index 2 and the result is "ab".
        std::string buffer(BufLen + 8, '#');
        ub4 amount = Amount;
        // Without a callback the caller polls: OCI_NEED_DATA means that the same call has to be
        // repeated for the next piece.
        sword st = OCILobRead(S(), E(), L, &amount, Offset, buffer.data(), BufLen, nullptr,
                              nullptr, 0, 1);
        // If even the guard bytes were overwritten, find returns npos, which fails the check and
        // makes substr take the whole buffer.
        size_t written = buffer.find('#');
        EXPECT_LE(written, BufLen) << "a byte beyond the buffer";
        return {st, amount, buffer.substr(0, written)};
    }
    // Amount goes in as the number of characters or bytes to write and comes back as the number
    // written, so callers set it again before the next write. The buffer size is passed in bytes,
    // whatever the LOB's unit.
    sword Write(OCILobLocator* L, ub4 Offset, const std::string& Bytes, ub4& Amount)
    {
        // OCILobWrite takes a pointer to non-const data, hence the copy.
        std::string buffer = Bytes;
        return OCILobWrite(S(), E(), L, &Amount, Offset, buffer.data(),
                           static_cast<ub4>(buffer.size()), OCI_ONE_PIECE, nullptr, nullptr, 0, 1);
    }
    // Indicator of the last single-row define. It is a member because the define keeps its address
    // until the execute writes to it.
    sb2 Ind = 0;
};

TEST_F(OciLob, ADefineFillsOneLocatorARow)
{
    LobTable();
    // A value after the NULL of row 2 shows that the fetch goes on to the right array element.
    Run("insert into t values (3, 'z', null)");
    ASSERT_EQ(Prepare("select c from t order by n"), OCI_SUCCESS);
    // Three locators, then guard pointers that no row may touch.
    OCILobLocator* locators[5] = {NewLocator(), NewLocator(), NewLocator(),
                                  reinterpret_cast<OCILobLocator*>(1),
                                  reinterpret_cast<OCILobLocator*>(2)};
    // Kept to prove that the fetch fills the descriptors and does not swap the pointers.
    OCILobLocator* given[3] = {locators[0], locators[1], locators[2]};
    // One element more than there are rows; the fourth must still be 9 afterwards.
    sb2 ind[4] = {9, 9, 9, 9};
    // The size of one pointer is also the step from one row's locator to the next in the array.
    DefinePos(1, locators, sizeof(void*), SQLT_CLOB, ind);
    // All three rows come with this one call, in the order of n.
    ASSERT_EQ(Execute(3), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(std::vector<sb2>(ind, ind + 4), (std::vector<sb2>{0, -1, 0, 9}));
    EXPECT_TRUE(IsInit(locators[0]));
    EXPECT_FALSE(IsInit(locators[1])) << "a NULL leaves the locator uninitialised";
    EXPECT_EQ(Length(locators[0]), 5u) << "characters, not bytes";
    EXPECT_EQ(Read(locators[2], 1, 10, 10).Bytes, "z");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(locators[i], given[i]);
    EXPECT_EQ(locators[3], reinterpret_cast<OCILobLocator*>(1));
    EXPECT_EQ(locators[4], reinterpret_cast<OCILobLocator*>(2));
    for (int i = 0; i < 3; ++i)
        FreeLocator(locators[i]);
}

TEST_F(OciLob, ADefineNeedsALocatorOfTheColumnsType)
{
    LobTable();
    OCILobLocator* l = NewLocator();
    // A BLOB and a number, each defined as a CLOB: both give ORA-00932, and only at the execute.
    for (const char* column : {"b", "n"}) {
        ASSERT_EQ(Prepare(std::string("select ") + column + " from t"), OCI_SUCCESS);
        DefinePos(1, &l, sizeof l, SQLT_CLOB, &Ind);
        EXPECT_EQ(Execute(1), OCI_ERROR) << column;
        EXPECT_EQ(Record(Err, 1).Code, 932) << column;
    }
    // A define into something that is no locator.
    void* notALocator = Stmt;
    ASSERT_EQ(Prepare("select c from t"), OCI_SUCCESS);
    // The pointer is a live statement handle, so what gets it refused is its kind, not that it is
    // null.
    DefinePos(1, &notALocator, sizeof notALocator, SQLT_CLOB, &Ind);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22275);
    FreeLocator(l);
}

// One read and what it must give. Offset and Amount count characters, BufLen counts bytes, and a
// refused read still states the amount and bytes it leaves behind.
struct TReadCase
{
    const char* Name;
    ub4 Offset, Amount, BufLen;
    sword Status;
    ub4 AmountRead;
    std::string Bytes;
};
// GoogleTest finds this by argument type; without it a failure would show the struct as raw bytes.
void PrintTo(const TReadCase& C, std::ostream* Os) { *Os << C.Name; }

// OciLob already brings the Test base class, so only the parameter interface is added;
// TestWithParam would bring a second Test.
class OciLobRead : public OciLob, public ::testing::WithParamInterface<TReadCase> {};

// Offsets from 1 and amounts in characters; a character is never split, and nothing is
// written past the buffer.
TEST_P(OciLobRead, CountsCharactersOfAClob)
{
    const TReadCase& c = GetParam();
    LobTable();
    OCILobLocator* l = Fetched("c", SQLT_CLOB);
    TRead r = Read(l, c.Offset, c.Amount, c.BufLen);
    // All three results are checked even after a refusal, so a failed read that still wrote bytes
    // or reported an amount is noticed.
    EXPECT_EQ(r.Status, c.Status) << Record(Err, 1).Text;
    EXPECT_EQ(r.Amount, c.AmountRead);
    EXPECT_EQ(r.Bytes, c.Bytes);
    FreeLocator(l);
}

// In "BufferEndsInACharacter" a and b take two of three bytes and the next character needs two, so
// it is held back: amount 2 and OCI_NEED_DATA. With one byte for that character no piece could
// ever make progress, hence an error. A read that meets its amount in an exactly full buffer
// succeeds. Offset 4 leaves two characters, so asking for ten succeeds with 2; offset 6 is one
// past the end and gives OCI_NO_DATA.
INSTANTIATE_TEST_SUITE_P(
    Reads, OciLobRead,
    ::testing::Values(TReadCase{"Whole", 1, 5, 100, OCI_SUCCESS, 5, kText},
                      TReadCase{"DoubleByteFromTheThird", 3, 2, 100, OCI_SUCCESS, 2, "\x95\x5C\x8E\xA6"},
                      TReadCase{"AmountPastTheEnd", 4, 10, 100, OCI_SUCCESS, 2, "\x8E\xA6x"},
                      TReadCase{"BufferEndsInACharacter", 1, 5, 3, OCI_NEED_DATA, 2, "ab"},
                      TReadCase{"BufferExactlyFull", 3, 1, 2, OCI_SUCCESS, 1, "\x95\x5C"},
                      TReadCase{"NoCharacterFits", 3, 1, 1, OCI_ERROR, 0, ""},
                      TReadCase{"OffsetPastTheEnd", 6, 1, 100, OCI_NO_DATA, 0, ""},
                      TReadCase{"OffsetZero", 0, 1, 100, OCI_ERROR, 0, ""}));

TEST_F(OciLob, AReadTooLargeForTheBufferGoesOnInPieces)
{
    LobTable();
    OCILobLocator* l = Fetched("c", SQLT_CLOB);
    std::vector<std::string> pieces;
    // Starting at OCI_NEED_DATA lets the loop make its first call.
    TRead r{OCI_NEED_DATA, 0, ""};
    // The limit of five keeps a read that never finishes from looping forever; three calls are
    // enough here.
    for (int i = 0; i < 5 && r.Status == OCI_NEED_DATA; ++i) {
        r = Read(l, 1, 0, 3); // the offset and amount of the first call hold
        pieces.push_back(r.Bytes);
    }
    EXPECT_EQ(r.Status, OCI_SUCCESS);
    // Each piece holds as many whole characters as fit in three bytes: after 95 5C the next
    // character would need a fourth byte, while 8E A6 and x fill the last piece exactly.
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "\x95\x5C", "\x8E\xA6x"}));
    FreeLocator(l);
}

TEST_F(OciLob, ABlobCountsBytes)
{
    LobTable();
    OCILobLocator* l = Fetched("b", SQLT_BLOB);
    EXPECT_EQ(Length(l), 3u);
    // From byte 2 of 3 only two bytes are left, so an amount of 5 comes back as 2 with success.
    TRead r = Read(l, 2, 5, 10);
    EXPECT_EQ(r.Status, OCI_SUCCESS);
    EXPECT_EQ(r.Amount, 2u);
    EXPECT_EQ(r.Bytes, "\xFF\x41");
    FreeLocator(l);
}

TEST_F(OciLob, AColumnsLobIsNotWrittenWithoutTheRowLocked)
{
    LobTable();
    // Selected without FOR UPDATE, so the locator can be read but not written.
    OCILobLocator* l = Fetched("c", SQLT_CLOB);
    ub4 amount = 1;
    EXPECT_EQ(Write(l, 1, "q", amount), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-22920: row containing the LOB value is not locked\n");
    // Trimming changes the LOB too and is refused for the same reason as a write.
    EXPECT_EQ(OCILobTrim(S(), E(), l, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22920);
    EXPECT_EQ(Read(l, 1, 5, 100).Bytes, kText);
    FreeLocator(l);
}

// A row selected FOR UPDATE: its LOBs are written through their locators into the row, in
// the session's transaction.
TEST_F(OciLob, ALockedRowsLobsAreWrittenInTheTransaction)
{
    LobTable();
    // Makes the two rows permanent, so that the rollback further down undoes the LOB writes alone.
    Run("commit");
    OCILobLocator* c = Fetched("c", SQLT_CLOB, 1, " for update");
    // The session already holds the lock on this row, so nowait finds nothing to wait for.
    OCILobLocator* b = Fetched("b", SQLT_BLOB, 1, " for update of b nowait");
    ub4 amount = 2;
    // Characters 2 and 3 are b and 95 5C; replacing them with "yz" leaves five characters but one
    // byte less. The trim to 4 then drops the x.
    ASSERT_EQ(Write(c, 2, "yz", amount), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(amount, 2u);
    ASSERT_EQ(OCILobTrim(S(), E(), c, 4), OCI_SUCCESS) << Record(Err, 1).Text;
    amount = 2;
    // The BLOB has three bytes, so offset 4 appends. The string's length is given because its last
    // byte is zero.
    ASSERT_EQ(Write(b, 4, std::string("\x10\x00", 2), amount), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Read(c, 1, 10, 100).Bytes, "ayz\x8E\xA6") << "the locator follows its write";
    // Rows joins the columns with "|", shows a BLOB in hex and a NULL as "-".
    EXPECT_EQ(Rows("select c, b from t where n = 1"), std::vector<std::string>{"ayz\x8E\xA6|00FF411000"});

    // A copy refers to the same LOB: its write starts from the row as it is now.
    OCILobLocator* copy = NewLocator();
    ASSERT_EQ(OCILobAssign(Env, E(), c, &copy), OCI_SUCCESS);
    amount = 1;
    // Offset 5 lies just past the four characters left by the trim, so this appends.
    ASSERT_EQ(Write(copy, 5, "!", amount), OCI_SUCCESS) << Record(Err, 1).Text;
    amount = 1;
    // The "!" written through the copy must survive this write through c; had c kept its own older
    // text, it would be lost.
    ASSERT_EQ(Write(c, 1, "Z", amount), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select c from t where n = 1"), std::vector<std::string>{"Zyz\x8E\xA6!"});
    ASSERT_EQ(OCILobTrim(S(), E(), c, 0), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Length(c), 0u);
    // Emptied, a LOB is still a LOB, not NULL.
    OCILobLocator* again = Fetched("c", SQLT_CLOB);
    EXPECT_EQ(Ind, 0);
    EXPECT_EQ(Length(again), 0u);

    // Undoes everything since the commit, including the writes through the copy and the trim to
    // zero.
    ASSERT_EQ(OCITransRollback(S(), E(), 0), OCI_SUCCESS);
    EXPECT_EQ(Rows("select c, b from t where n = 1"), std::vector<std::string>{kText + "|00FF41"});
    // The locators belonged to the transaction that ended.
    amount = 1;
    EXPECT_EQ(Write(c, 1, "q", amount), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-22990: LOB locators cannot span transactions\n");
    // The BLOB's locator has ended with the transaction as well, although the rollback was not
    // asked for through it.
    EXPECT_EQ(OCILobTrim(S(), E(), b, 0), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22990);

    // The row has to be selected again: the new locators belong to the transaction that begins
    // here.
    OCILobLocator* c2 = Fetched("c", SQLT_CLOB, 1, " for update of t.c wait 5");
    OCILobLocator* b2 = Fetched("b", SQLT_BLOB, 1, " for update");
    amount = 1;
    ASSERT_EQ(Write(c2, 1, "Q", amount), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(OCILobTrim(S(), E(), b2, 1), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(OCITransCommit(S(), E(), 0), OCI_SUCCESS);
    // A rollback right after the commit has nothing left to undo, so the rows below show what the
    // commit kept.
    ASSERT_EQ(OCITransRollback(S(), E(), 0), OCI_SUCCESS);
    EXPECT_EQ(Rows("select c, b from t order by n"),
              (std::vector<std::string>{"Qb\x95\x5C\x8E\xA6x|00", "-|-"}));
    // The descriptors outlive the transaction, so even locators that are no longer accepted have
    // to be freed.
    for (OCILobLocator* x : {c, b, copy, again, c2, b2})
        FreeLocator(x);
}

TEST_F(OciLob, OnlyTheSessionThatLockedTheRowWritesItsLob)
{
    LobTable();
    Run("commit");
    OCILobLocator* plain = Fetched("c", SQLT_CLOB);
    OCILobLocator* joined = NewLocator();
    // This locks the rows, but the query reads two tables, and its locator stays unwritable.
    ASSERT_EQ(Prepare("select x.c from t x, t y where x.n = 1 and y.n = 2 for update"), OCI_SUCCESS);
    DefinePos(1, &joined, sizeof joined, SQLT_CLOB, &Ind);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    OCILobLocator* locked = Fetched("c", SQLT_CLOB, 1, " for update");
    // Opening for writing succeeds only with the row locked, which shows that this locator is good
    // before the others are tried.
    ASSERT_EQ(OCILobOpen(S(), E(), locked, 2 /* read-write */), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(OCILobClose(S(), E(), locked), OCI_SUCCESS);

    // A plain select's locator, and one of a query over more than one table.
    for (OCILobLocator* l : {plain, joined}) {
        // By now this session does hold the lock on row 1, yet both writes fail: what counts is
        // the select the locator came from.
        ub4 amount = 1;
        EXPECT_EQ(Write(l, 1, "q", amount), OCI_ERROR);
        EXPECT_EQ(Record(Err, 1).Code, 22920);
    }
    // Another session has not locked the row.
    OCISvcCtx* other = SecondSession();
    ub4 amount = 1;
    std::string q = "q";
    // Called directly because Write goes through the fixture's own session; the locator is the one
    // that the first session may write with.
    EXPECT_EQ(OCILobWrite(other, E(), locked, &amount, 1, q.data(), 1, OCI_ONE_PIECE, nullptr,
                          nullptr, 0, 1),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22920);
    EXPECT_EQ(Rows("select c from t where n = 1"), std::vector<std::string>{kText});
    for (OCILobLocator* x : {plain, joined, locked})
        FreeLocator(x);
}

// A query with its FOR UPDATE clause and the error expected from executing it.
struct TForUpdateCase
{
    const char* Name;
    const char* Sql;
    sb4 Code; // 0: the rows of the query without its FOR UPDATE clause
};

void PrintTo(const TForUpdateCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciForUpdate : public OciLob, public ::testing::WithParamInterface<TForUpdateCase>
{
};

TEST_P(OciForUpdate, IsTakenOrRefusedAsAServerDoes)
{
    LobTable();
    const TForUpdateCase& c = GetParam();
    std::string sql = c.Sql;
    if (c.Code == 0) {
        // Cuts at the first " for ", so a query with Code 0 must not contain that text earlier.
        // "select * from t for update wait 10" becomes "select * from t".
        std::string plain = sql.substr(0, sql.find(" for "));
        std::vector<std::string> rows = Rows(plain);
        EXPECT_EQ(Rows(sql), rows);
        // Two empty results would compare equal and prove nothing.
        EXPECT_FALSE(rows.empty());
        return;
    }
    ASSERT_EQ(Prepare(sql), OCI_SUCCESS);
    // The prepare accepts the statement and the refusal comes at the execute, before any row is
    // asked for.
    EXPECT_EQ(Execute(0), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, c.Code);
}

// ORA-01786 is for results whose rows no longer stand for single rows of the table: distinct,
// grouped, aggregated or united. An unknown column after OF gives 904, WAIT without a number
// 30005, and the clause inside a subquery or an insert 3001.
INSTANTIATE_TEST_SUITE_P(
    Cases, OciForUpdate,
    ::testing::Values(
        TForUpdateCase{"Plain", "select n, c from t order by n for update", 0},
        TForUpdateCase{"OfColumnsNowait", "select n, b from t x where n = 1 for update of x.b, n nowait", 0},
        TForUpdateCase{"Wait", "select * from t for update wait 10", 0},
        TForUpdateCase{"Join", "select x.n from t x, t y where x.n = y.n for update of x.n", 0},
        TForUpdateCase{"Distinct", "select distinct n from t for update", 1786},
        TForUpdateCase{"GroupBy", "select n from t group by n for update", 1786},
        TForUpdateCase{"Aggregate", "select count(*) from t for update", 1786},
        TForUpdateCase{"Union", "select n from t union select n from t for update", 1786},
        TForUpdateCase{"UnknownColumn", "select n from t for update of z", 904},
        TForUpdateCase{"WaitWithoutSeconds", "select n from t for update wait", 30005},
        TForUpdateCase{"InASubquery", "select * from (select n from t for update)", 3001},
        TForUpdateCase{"InAnInsert", "insert into t (n) select n from t for update", 3001}),
    [](const ::testing::TestParamInfo<TForUpdateCase>& I) { return std::string(I.param.Name); });

TEST_F(OciLob, ForUpdateRefusedOnASetOperationSaysWhy)
{
    LobTable();
    ASSERT_EQ(Prepare("select n from t minus select n from t for update"), OCI_SUCCESS);
    EXPECT_EQ(Execute(0), OCI_ERROR);
    // The number is padded to five digits in the text, while the record's code is plain 1786.
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01786: FOR UPDATE of this query expression is not allowed\n");
}

TEST_F(OciLob, AnUninitialisedLocatorIsRefused)
{
    LobTable();
    OCILobLocator* never = NewLocator();
    // Row 2 holds NULL, so this locator was given to a fetch and still refers to no LOB. It must
    // be refused exactly like the one never used.
    OCILobLocator* null = Fetched("c", SQLT_CLOB, 2);
    EXPECT_EQ(Ind, -1);
    for (OCILobLocator* l : {never, null}) {
        EXPECT_FALSE(IsInit(l));
        ub4 length = 0;
        EXPECT_EQ(OCILobGetLength(S(), E(), l, &length), OCI_ERROR);
        EXPECT_EQ(Record(Err, 1).Text, "ORA-22275: invalid LOB locator specified\n");
        EXPECT_EQ(Read(l, 1, 1, 10).Status, OCI_ERROR);
        EXPECT_EQ(Record(Err, 1).Code, 22275);
    }
    FreeLocator(never);
    FreeLocator(null);
}

TEST_F(OciLob, ATemporaryLobIsWrittenTrimmedAndCopied)
{
    OCILobLocator* l = NewLocator();
    // No table and no row lock are involved: a temporary LOB can be written as soon as it is
    // created.
    ASSERT_EQ(OCILobCreateTemporary(S(), E(), l, 0, 1, 2 /* CLOB */, 1, 10), OCI_SUCCESS);
    OCIBool flag = 0;
    ASSERT_EQ(OCILobIsTemporary(Env, E(), l, &flag), OCI_SUCCESS);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Length(l), 0u);
    // The amount is in characters; a lead byte cut off by the buffer's end is not written.
    ub4 amount = 9;
    // Five bytes hold two double-byte characters and a lone lead byte, so the amount of 9 comes
    // back as 2.
    ASSERT_EQ(Write(l, 1, "\x95\x5C\x8E\xA6\x95", amount), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(amount, 2u);
    // Writing past the end fills the gap with blanks.
    amount = 1;
    // The LOB has two characters; writing at 5 makes characters 3 and 4 blanks, which gives five
    // characters in seven bytes.
    ASSERT_EQ(Write(l, 5, "x", amount), OCI_SUCCESS);
    EXPECT_EQ(Length(l), 5u);
    EXPECT_EQ(Read(l, 1, 5, 100).Bytes, "\x95\x5C\x8E\xA6  x");
    // Overwriting a double-byte character with a single-byte one.
    amount = 1;
    // Character 2 shrinks from two bytes to one and the rest moves up, so the blanks and the x
    // keep their character positions.
    ASSERT_EQ(Write(l, 2, "y", amount), OCI_SUCCESS);
    EXPECT_EQ(Read(l, 1, 5, 100).Bytes, "\x95\x5Cy  x");
    // A trim can only shorten: 6 is more than the five characters there are.
    EXPECT_EQ(OCILobTrim(S(), E(), l, 6), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22926);
    ASSERT_EQ(OCILobTrim(S(), E(), l, 1), OCI_SUCCESS);
    EXPECT_EQ(Length(l), 1u);

    // A copy of a temporary LOB is a temporary LOB of its own.
    OCILobLocator* copy = NewLocator();
    ASSERT_EQ(OCILobAssign(Env, E(), l, &copy), OCI_SUCCESS);
    amount = 1;
    // Appends to the copy alone, so the lengths part at 2 and 1. A copied locator of a column's
    // LOB would show the write in both.
    ASSERT_EQ(Write(copy, 2, "z", amount), OCI_SUCCESS);
    EXPECT_EQ(Length(copy), 2u);
    EXPECT_EQ(Length(l), 1u);
    for (OCILobLocator* x : {l, copy}) {
        // Comes before FreeLocator, as the call needs the locator. Afterwards the locator counts
        // as uninitialised and no longer temporary.
        ASSERT_EQ(OCILobFreeTemporary(S(), E(), x), OCI_SUCCESS);
        EXPECT_FALSE(IsInit(x));
        ASSERT_EQ(OCILobIsTemporary(Env, E(), x, &flag), OCI_SUCCESS);
        EXPECT_EQ(flag, 0);
        FreeLocator(x);
    }
}

TEST_F(OciLob, ATemporaryLobIsBoundIntoAnInsert)
{
    Run("create table t (n number, c clob, b blob)");
    OCILobLocator* clob = NewLocator();
    OCILobLocator* blob = NewLocator();
    // The sixth argument picks the kind: 2 makes a CLOB, 1 a BLOB.
    ASSERT_EQ(OCILobCreateTemporary(S(), E(), clob, 0, 1, 2, 0, 10), OCI_SUCCESS);
    ASSERT_EQ(OCILobCreateTemporary(S(), E(), blob, 0, 1, 1, 0, 10), OCI_SUCCESS);
    ub4 amount = 5;
    ASSERT_EQ(Write(clob, 1, kText, amount), OCI_SUCCESS);
    amount = 2;
    ASSERT_EQ(Write(blob, 1, std::string("\x01\x02", 2), amount), OCI_SUCCESS);
    ASSERT_EQ(Prepare("insert into t values (1, :c, :b)"), OCI_SUCCESS);
    // The bind takes the address of the locator pointer and the pointer's size, not the size of
    // the LOB.
    BindPos(1, &clob, sizeof clob, SQLT_CLOB);
    BindPos(2, &blob, sizeof blob, SQLT_BLOB);
    ASSERT_EQ(Execute(1), OCI_SUCCESS) << Record(Err, 1).Text;
    EXPECT_EQ(Rows("select c, b from t"), std::vector<std::string>{kText + "|0102"});
    for (OCILobLocator* x : {clob, blob}) {
        EXPECT_EQ(OCILobFreeTemporary(S(), E(), x), OCI_SUCCESS);
        FreeLocator(x);
    }
}

TEST_F(OciLob, OpenAndCloseFollowTheServersRules)
{
    LobTable();
    OCILobLocator* l = Fetched("c", SQLT_CLOB);
    OCIBool open = 9;
    ASSERT_EQ(OCILobIsOpen(S(), E(), l, &open), OCI_SUCCESS);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(OCILobClose(S(), E(), l), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-22289: cannot perform CLOSE operation on an unopened file or LOB\n");
    // Opening for writing needs the row locked. The refusal leaves the LOB closed, or the
    // read-only open below would fail.
    EXPECT_EQ(OCILobOpen(S(), E(), l, 2 /* read-write */), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22920);
    ASSERT_EQ(OCILobOpen(S(), E(), l, 1 /* read-only */), OCI_SUCCESS);
    // The LOB is still open from the call above; a second open is refused even in the same mode.
    EXPECT_EQ(OCILobOpen(S(), E(), l, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-22293: LOB already opened in the same transaction\n");
    ASSERT_EQ(OCILobIsOpen(S(), E(), l, &open), OCI_SUCCESS);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(OCILobClose(S(), E(), l), OCI_SUCCESS);
    OCILobLocator* never = NewLocator();
    EXPECT_EQ(OCILobOpen(S(), E(), never, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22275);
    FreeLocator(l);
    FreeLocator(never);
}

// Per client version: file locators everywhere, opening any LOB and temporary LOBs from 8.1.
class OciLobVersions : public OciLob, public ::testing::WithParamInterface<const char*>
{
protected:
    // The parameter is both the version and the folder name. GoogleTest sets it before the fixture
    // is built, so it can be used during set-up.
    std::string ClientFolder() const override { return GetParam(); }
};

// The loader binds the file calls of clients before 8.1 and the LOB calls from 8.1 on.
TEST_P(OciLobVersions, FileLocatorsNeverSetAreRefused)
{
    bool from81 = std::string(GetParam()) != "8.0.5";
    // The calls are function pointers, null when the client does not offer them. They are compared
    // here and not called.
    for (bool bound : {OCILobOpen != nullptr, OCILobClose != nullptr, OCILobIsOpen != nullptr,
                       OCILobCreateTemporary != nullptr, OCILobIsTemporary != nullptr,
                       OCILobFreeTemporary != nullptr})
        EXPECT_EQ(bound, from81);
    OCILobLocator* file = NewLocator(OCI_DTYPE_FILE);
    EXPECT_FALSE(IsInit(file));
    OCIBool open = 0;
    // The version decides which pointer is called, since the six LOB calls are null on the older
    // client.
    EXPECT_EQ(from81 ? OCILobOpen(S(), E(), file, 1) : OCILobFileOpen(S(), E(), file, 1), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22275);
    EXPECT_EQ(from81 ? OCILobIsOpen(S(), E(), file, &open) : OCILobFileIsOpen(S(), E(), file, &open),
              OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22275);
    EXPECT_EQ(from81 ? OCILobClose(S(), E(), file) : OCILobFileClose(S(), E(), file), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Code, 22275);
    FreeLocator(file, OCI_DTYPE_FILE);
}

TEST_P(OciLobVersions, ReadsTheSameOnEveryClient)
{
    LobTable();
    OCILobLocator* l = Fetched("c", SQLT_CLOB);
    EXPECT_EQ(Length(l), 5u);
    // Two double-byte characters from the middle of the text, so a client that counted bytes would
    // be caught.
    EXPECT_EQ(Read(l, 3, 2, 100).Bytes, "\x95\x5C\x8E\xA6");
    FreeLocator(l);
}

// Test names may hold only letters, digits and underscores, so the dots of the version have to go.
INSTANTIATE_TEST_SUITE_P(Clients, OciLobVersions, ::testing::Values("8.0.5", "9.2"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                             // Anything but "8.0.5" is named Client92; a third version needs a
                             // name of its own, as duplicates are rejected.
                             return std::string(I.param) == "8.0.5" ? std::string("Client805")
                                                                    : std::string("Client92");
                         });

} // namespace
