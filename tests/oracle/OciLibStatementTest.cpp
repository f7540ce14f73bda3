// Statements of the handle layer against the stand-in: execute and fetch counts, end of data,
// errors and their clean-up, non-blocking calls, the trace texts, and long values in pieces.
#include "OciLibSessionFixture.h"

#include <algorithm>
#include <optional>

namespace {

class OciLibStatement : public OciLibSession
{
protected:
    // Rows of a LONG column L in table T, inserted one by one through a piecewise bind.
    void InsertLongs(const std::vector<std::optional<std::string>>& Values)
    {
        // Creates t itself, so a test can call this once, and not together with MakeNumbers, which
        // creates a table of the same name.
        Run("create table t (n number, l long)");
        auto s = Prepared("insert into t values (:n, :l)");
        auto n = Param(s.get(), ":n", otInteger);
        auto l = Param(s.get(), ":l", otLong);
        for (size_t i = 0; i < Values.size(); ++i) {
            // The row number is the index, from 0, so "order by n" returns the values in the order
            // of the vector and "desc" turns it round.
            int32_t no = static_cast<int32_t>(i);
            n->SetData(0, &no, dkNative);
            if (Values[i])
                SetText(*l, 0, *Values[i]);
            else
                l->SetData(0, nullptr, dkNative);
            // Both variables are bound again for each row, after their data is set and before the
            // execute that sends it.
            n->Bind();
            l->Bind();
            s->Execute(Service.get(), 1, 0, false, false);
        }
    }
    void MakeNumbers(int Count)
    {
        // A Count of 0 leaves the table empty, since the loop does not run; tests that insert rows
        // of their own use that.
        Run("create table t (n number)");
        for (int i = 1; i <= Count; ++i)
            Run("insert into t values (" + std::to_string(i) + ")");
    }
};

// Asks for 0 rows at offset 5 and expects the client to be called with 1 and 0: a row count below
// one becomes a single execution, and the offset is dropped with it.
TEST_F(OciLibStatement, RowsBelowOneExecuteOnceWithoutOffset)
{
    Connect();
    MakeNumbers(0);
    auto s = Prepared("insert into t values (7)");
    Standin("clearlog");
    s->Execute(Service.get(), 0, 5, false, false);
    EXPECT_EQ(LogLines("OCIStmtExecute"), std::vector<std::string>{"OCIStmtExecute 1 0 0"});
    // One row went in although the caller asked for 0.
    EXPECT_EQ(s->RowsProcessed(), 1);
}

TEST_F(OciLibStatement, AShortSelectEndsTheDataButDmlNeverDoes)
{
    Connect("9.2", true);
    MakeNumbers(3);
    auto s = Prepared("select n from t order by n");
    // Room for ten rows while the table has three, so the execute comes back short and that alone
    // marks the end of the data.
    auto n = Define(s.get(), 1, otInteger, 10);
    n->Bind();
    // The trace is switched on after the preparing and binding; categories are bits, one per sm
    // constant.
    Traced->Want(1 << smStmt);
    s->Execute(Service.get(), 10, 0, false, false);
    EXPECT_TRUE(s->Eof());
    EXPECT_TRUE(s->Finished());
    EXPECT_EQ(s->RowsProcessed(), 3);
    ASSERT_FALSE(Traced->Monitor.Lines.empty());
    EXPECT_EQ(Traced->Monitor.Lines.back(), "SQL Stmt: RUDIR8 - OCI8 - EOF");
    int32_t third = 0;
    // Elements count from 0, so index 2 is the third row.
    ASSERT_TRUE(n->GetData(2, &third, dkNative));
    EXPECT_EQ(third, 3);

    // The update runs once and touches three rows: the count is that of the rows changed, not of
    // the executions, and three against one asked is no end of data.
    auto u = Prepared("update t set n = n + 1");
    u->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(u->RowsProcessed(), 3);
    EXPECT_FALSE(u->Eof());
    EXPECT_FALSE(u->Finished());
}

// The fourth argument of Execute asks for an exact fetch. One matching row passes; none raises a
// system error with the client's status, as no server error exists for it; two raise the server's
// own ORA-01422.
TEST_F(OciLibStatement, ExactFetchWantsExactlyTheRowsAsked)
{
    Connect();
    MakeNumbers(2);
    struct
    {
        const char* Sql;
        const char* Raised;
        int Code; // the status of a system error, the ORA number of a native one
    } cases[] = {
        {"select n from t where n = 1", "", 0},
        {"select n from t where n > 5", "EOCISystemError", OCI_NO_DATA},
        {"select n from t", "EOCINativeError", 1422},
    };
    for (const auto& c : cases) {
        auto s = Prepared(c.Sql);
        auto n = Define(s.get(), 1, otInteger);
        n->Bind();
        // An empty name and code 0 stand for "nothing raised", which is what the first case
        // expects.
        std::string raised;
        int code = 0;
        try {
            s->Execute(Service.get(), 1, 0, true, false);
        } catch (const EOCISystemError& e) {
            raised = e.ClassName();
            code = e.ErrorCode();
        } catch (const EOCINativeError& e) {
            raised = e.ClassName();
            // A native error with an empty list gives -1, so it can't be taken for the 0 of a
            // clean run.
            code = e.ErrorCount() ? e.Errors(0).ErrorCode() : -1;
        }
        EXPECT_EQ(raised, c.Raised) << c.Sql;
        EXPECT_EQ(code, c.Code) << c.Sql;
    }
}

TEST_F(OciLibStatement, CancelFinishesAndClosesTheCursor)
{
    Connect();
    MakeNumbers(3);
    auto s = Prepared("select n from t");
    auto n = Define(s.get(), 1, otInteger);
    n->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    // The one row asked for came, so two more may follow and the cursor stays open.
    EXPECT_FALSE(s->Finished());
    s->Fetch(1);
    // The count is that of the last call: the execute brought one row and this fetch another, yet
    // it says 1, not 2.
    EXPECT_EQ(s->RowsProcessed(), 1);
    s->Cancel();
    EXPECT_TRUE(s->Finished());
    // A fetch after the cancel has to fail with ORA-01002, fetch out of sequence; a quiet end of
    // data would mean that the cursor was still open.
    try {
        s->Fetch(1);
        FAIL() << "fetched after cancel";
    } catch (const EOCINativeError& e) {
        ASSERT_GT(e.ErrorCount(), 0);
        EXPECT_EQ(e.Errors(0).ErrorCode(), 1002);
    }
}

class OciLibStatementVersion : public OciLibStatement,
                               public ::testing::WithParamInterface<const char*> {};

// Clients from 8.1 tell where the text went wrong.
TEST_P(OciLibStatementVersion, ASyntaxErrorCarriesItsOffsetFrom81)
{
    Connect(GetParam());
    auto s = Prepared("select n frm dual");
    try {
        s->Execute(Service.get(), 1, 0, false, false);
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        // The parser takes "frm" as an alias of n and stumbles over "dual", which starts at offset
        // 13 counted from 0. The 8.0.5 client can't tell, so the offset stays 0.
        EXPECT_EQ(e.ParseErrorOffset(), std::string(GetParam()) == "8.0.5" ? 0 : 13);
    }
}

// The client writes the indicator of each piece where its version says; a null between two
// values shows a wrong place.
TEST_P(OciLibStatementVersion, LongRowsInOneFetchKeepTheirValuesAndNulls)
{
    Connect(GetParam());
    // Different lengths and different first letters, so a piece stored under the wrong row shows
    // up.
    const std::string first = Pattern(5000, 'a'), third = Pattern(4500, 'A');
    InsertLongs({first, std::nullopt, third});
    auto s = Prepared("select l from t order by n");
    auto l = Define(s.get(), 1, otLong, 10);
    l->Bind();
    // Without pieces the test would pass and prove nothing about their indicators.
    ASSERT_TRUE(l->IsPiecewise());
    // Ten rows asked and three there: all of them arrive in one call, the null between two values
    // of several pieces.
    s->Execute(Service.get(), 10, 0, false, false);
    EXPECT_EQ(s->RowsProcessed(), 3);
    EXPECT_EQ(Text(*l, 0), first);
    EXPECT_EQ(Text(*l, 1), "<null>");
    EXPECT_EQ(Text(*l, 2), third);
}

// Test names may hold letters, digits and underscores, so "8.0.5" becomes "v8_0_5".
INSTANTIATE_TEST_SUITE_P(Clients, OciLibStatementVersion, ::testing::Values("8.0.5", "9.2"),
                         [](const auto& Info) {
                             std::string name = std::string("v") + Info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(OciLibStatement, AFailureInAPieceBreaksAndResetsTheConnection)
{
    Connect();
    // Two rows: the execute reads the first without trouble, and the fetch of the second meets the
    // fault.
    InsertLongs({Pattern(10000), Pattern(10000)});
    auto s = Prepared("select l from t order by n");
    auto l = Define(s.get(), 1, otLong);
    l->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    Standin("clearlog");
    // The numbers are the status returned, here OCI_ERROR, the ORA code, and how many calls pass
    // before the fault. One passes, so the failure comes in the middle of a pieced fetch.
    Standin("fault OCIStmtFetch -1 3113 1");
    try {
        s->Fetch(1);
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        ASSERT_GT(e.ErrorCount(), 0);
        EXPECT_EQ(e.Errors(0).ErrorCode(), 3113);
    }
    std::vector<std::string> calls = LogLines("OCI");
    // The last two calls of the log; the minimum keeps the start inside the vector when the log is
    // shorter than that.
    std::vector<std::string> tail(calls.end() - std::min<size_t>(calls.size(), 2), calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"OCIBreak", "OCIReset"}));
    // The call that passed and the one that failed: after the error no further piece is asked for.
    EXPECT_EQ(LogLines("OCIStmtFetch").size(), 2u);
}

TEST_F(OciLibStatement, ANonBlockingExecuteYieldsUntilDone)
{
    Connect();
    MakeNumbers(0);
    int yields = 0;
    Service->SetYieldHandler([&](TObject*) { ++yields; }, nullptr);
    Service->SetNonBlocking(true);
    // The next call answers "still executing" three times before it completes, and the handler
    // runs once for each answer.
    Standin("stillexecuting 3");
    auto s = Prepared("insert into t values (1)");
    s->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(s->RowsProcessed(), 1);
    // Back to blocking calls before the fixture's teardown ends the session.
    Service->SetNonBlocking(false);
}

// The rows before the failing one are in; the count says so, so a recovery goes on after them.
TEST_F(OciLibStatement, AFailingArrayInsertCountsTheRowsDone)
{
    Connect();
    Run("create table t (s varchar2(3))");
    auto s = Prepared("insert into t values (:s)");
    auto v = Param(s.get(), ":s", otString, 10);
    for (int i = 0; i < 10; ++i)
        SetText(*v, i, i == 5 ? "toolong" : std::to_string(i));
    v->Bind();
    try {
        s->Execute(Service.get(), 10, 0, false, false);
        FAIL() << "no error";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.Errors(0).ErrorCode(), 1401);
    }
    // Elements 0 to 4 are one character long and fit. Element 5 has seven characters for a column
    // of three and stops the array, so five rows are done and a retry would start at offset 5.
    EXPECT_EQ(s->RowsProcessed(), 5);
}

// --- Trace

struct TTraceCase
{
    const char* Name;
    // A mask of 1 << sm... bits, handed to the monitor just before Action runs.
    int Categories;
    // On the service, the select and an insert of :m (three elements 10, 11, 12).
    std::function<void(TOCIService*, TOCIStatement&, TOCIStatement&)> Action;
    // The lines expected, in order, without the "SQL " that the test puts before each.
    std::vector<std::string> Lines;
};
// Found by GoogleTest through the parameter's type; without it a failing case would be printed as
// raw bytes instead of its name.
void PrintTo(const TTraceCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibStatementTrace : public OciLibStatement,
                             public ::testing::WithParamInterface<TTraceCase> {};

// Every case runs on "select n, s from t where n <= :n" over the rows (1, 'one'), (2, NULL),
// with :n 5 bound and both columns defined for three rows.
TEST_P(OciLibStatementTrace, LinesAreTheSystemsOwn)
{
    Connect("9.2", true);
    Run("create table t (n number, s varchar2(10))");
    Run("insert into t values (1, 'one')");
    Run("insert into t values (2, null)");
    auto s = Prepared("select n, s from t where n <= :n order by n");
    auto p = Param(s.get(), ":n", otInteger);
    // The trace shows the display name, "N", and not the bind name ":n".
    p->SetDisplayName("N");
    int32_t five = 5;
    p->SetData(0, &five, dkNative);
    p->Bind();
    auto n = Define(s.get(), 1, otInteger, 3);
    n->SetDisplayName("N");
    n->Bind();
    auto v = Define(s.get(), 2, otString, 3);
    // The size of the varchar2(10) column, set before the bind; it returns in the trace as "Size:
    // 10".
    v->SetDataSize(10);
    v->SetDisplayName("S");
    v->Bind();
    auto insert = Prepared("insert into t (n) values (:m)");
    auto m = Param(insert.get(), ":m", otInteger, 3);
    for (int32_t i = 0; i < 3; ++i) {
        int32_t value = 10 + i;
        m->SetData(i, &value, dkNative);
    }
    m->Bind();
    // Categories are chosen after the set-up, and the lines are compared as a whole: a line left
    // by the preparing or binding above would fail the case.
    Traced->Want(GetParam().Categories);
    GetParam().Action(Service.get(), *s, *insert);
    std::vector<std::string> expected;
    for (const std::string& line : GetParam().Lines)
        expected.push_back("SQL " + line);
    EXPECT_EQ(Traced->Monitor.Lines, expected);
}

// Plain pointers are initialized before any code of the file runs, so the cases below, built at
// start-up, can use them. Each use wraps them in std::string, as two char pointers can't be added.
const char* const kStmt = "Stmt: RUDIR8 - OCI8 - ";
const char* const kIn = "DataIn: RUDIR8 - OCI8 - ";
const char* const kOut = "DataOut: RUDIR8 - OCI8 - ";

// The cases pair an action with its text. One row without an offset is traced as a bare "Execute";
// another row count or an offset adds both numbers. Asking for three rows of two adds the "EOF"
// line. Strings are shown in quotes, so a null, written NULL without them, differs from the text
// 'NULL'.
INSTANTIATE_TEST_SUITE_P(
    Texts, OciLibStatementTrace,
    ::testing::Values(
        TTraceCase{"Prepare", 1 << smStmt,
                   [](TOCIService*, TOCIStatement& S, TOCIStatement&) { S.Prepare("select 1 from dual"); },
                   {std::string(kStmt) + "Prepare"}},
        TTraceCase{"ExecuteOneRow", 1 << smStmt,
                   [](TOCIService* Svc, TOCIStatement& S, TOCIStatement&) { S.Execute(Svc, 1, 0, false, false); },
                   {std::string(kStmt) + "Execute"}},
        TTraceCase{"ExecuteRowsAndEof", 1 << smStmt,
                   [](TOCIService* Svc, TOCIStatement& S, TOCIStatement&) { S.Execute(Svc, 3, 0, false, false); },
                   {std::string(kStmt) + "Execute [ARows = 3], [AOffset = 0]",
                    std::string(kStmt) + "EOF"}},
        TTraceCase{"ExecuteOffset", 1 << smStmt,
                   [](TOCIService* Svc, TOCIStatement&, TOCIStatement& I) { I.Execute(Svc, 1, 2, false, false); },
                   {std::string(kStmt) + "Execute [ARows = 1], [AOffset = 2]"}},
        TTraceCase{"DescribeFetchCancel", 1 << smStmt,
                   [](TOCIService* Svc, TOCIStatement& S, TOCIStatement&) {
                       S.Describe(Svc);
                       S.Execute(Svc, 1, 0, false, false);
                       // The second and last row of the table. The fetch gets the one row it asked
                       // for, so no "EOF" line stands between "Fetch" and "Cancel".
                       S.Fetch(1);
                       S.Cancel();
                   },
                   {std::string(kStmt) + "Describe", std::string(kStmt) + "Execute",
                    std::string(kStmt) + "Fetch", std::string(kStmt) + "Cancel"}},
        TTraceCase{"Binds", 1 << smDataIn,
                   [](TOCIService* Svc, TOCIStatement& S, TOCIStatement&) { S.Execute(Svc, 1, 0, false, false); },
                   {std::string(kIn) +
                    "Param: 1, Name: N, Mode: odIn, Type: otInteger, Size: 4, Data(0): 5"}},
        TTraceCase{"Defines", 1 << smDataOut,
                   [](TOCIService* Svc, TOCIStatement& S, TOCIStatement&) { S.Execute(Svc, 2, 0, false, false); },
                   {std::string(kOut) + "Blocks row 0",
                    std::string(kOut) + "Column: 1, Name: N, Type: otInteger, Size: 4, Data: 1",
                    std::string(kOut) + "Column: 2, Name: S, Type: otString, Size: 10, Data: 'one'",
                    std::string(kOut) + "Blocks row 1",
                    std::string(kOut) + "Column: 1, Name: N, Type: otInteger, Size: 4, Data: 2",
                    std::string(kOut) + "Column: 2, Name: S, Type: otString, Size: 10, Data: NULL"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OciLibStatement, PiecesAreTracedAsTheyGo)
{
    Connect("9.2", true);
    InsertLongs({Pattern(5000)});
    auto s = Prepared("select l from t");
    auto l = Define(s.get(), 1, otLong);
    l->Bind();
    // Switched on after InsertLongs, whose own pieces would otherwise be traced first.
    Traced->Want(1 << smStmt);
    s->Execute(Service.get(), 1, 0, false, false);
    // There is one fetch call more than there are pieces: the first brings no data, just the
    // client's request for a piece. 5000 bytes take two pieces and so three calls.
    std::vector<std::string> expected = {"Execute", "Init pieced fetch", "Fetch piece",
                                         "Fetch piece", "Fetch piece"};
    for (std::string& line : expected)
        line = "SQL " + std::string(kStmt) + line;
    EXPECT_EQ(Traced->Monitor.Lines, expected);
}

// --- Pieces

TEST_F(OciLibStatement, ALongValueArrivesInPiecesOfTheBufferSize)
{
    Connect();
    const std::string value = Pattern(10000);
    InsertLongs({value});
    auto s = Prepared("select l from t");
    auto l = Define(s.get(), 1, otLong);
    l->Bind();
    Standin("clearlog");
    s->Execute(Service.get(), 1, 0, false, false);
    // The first piece is stored, the next two appended.
    EXPECT_EQ(LogLines("OCIStmtSetPieceInfo"),
              (std::vector<std::string>{"OCIStmtSetPieceInfo 1", "OCIStmtSetPieceInfo 2",
                                        "OCIStmtSetPieceInfo 2"}));
    EXPECT_EQ(Text(*l, 0), value);
}

// Blanks at the end of a piece are inside the value; only the end of the whole value is trimmed.
TEST_F(OciLibStatement, TrimmingCutsOnlyTheEndOfAWholeLongValue)
{
    Connect();
    // 3 + 3997 bytes make 4000, so the first piece ends in blanks, and six bytes follow. Trimming
    // each piece would join "abc" to "xyz"; trimming the whole value cuts the last blank, CR and
    // LF: 4006 - 3 = 4003.
    const std::string value = "abc" + std::string(3997, ' ') + "xyz \r\n";
    InsertLongs({value});
    auto s = Prepared("select l from t");
    auto l = Define(s.get(), 1, otLong);
    l->SetStrsTrim(true);
    l->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    std::string back = Text(*l, 0);
    EXPECT_EQ(back.size(), 4003u);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 4000 bytes.
    EXPECT_TRUE(back == value.substr(0, 4003));
}

// A statement that grows the shared piece buffer moves it; another statement that used it
// before must not write into the old one.
TEST_F(OciLibStatement, StatementsOfTwoPieceSizesShareTheBufferInTurn)
{
    Connect();
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(Pattern(9000 + 1000 * static_cast<size_t>(i), static_cast<char>('a' + i)));
    InsertLongs(values);
    auto a = Prepared("select l from t order by n");
    auto b = Prepared("select l from t order by n desc");
    // Larger than the default piece, so b's execute makes the shared buffer grow after a has
    // already read through the old one.
    b->SetPieceBuffSize(8000);
    auto la = Define(a.get(), 1, otLong);
    auto lb = Define(b.get(), 1, otLong);
    la->Bind();
    lb->Bind();
    a->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(Text(*la, 0), *values[0]);
    b->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(Text(*lb, 0), *values[3]);
    // The critical step: a must take the buffer's new place for this fetch, not the address it
    // used in its execute.
    a->Fetch(1);
    EXPECT_EQ(Text(*la, 0), *values[1]);
    b->Fetch(1);
    EXPECT_EQ(Text(*lb, 0), *values[2]);
    // A statement with a buffer of its own goes on as before.
    a->SetPieceBuffOwn(true);
    a->Fetch(1);
    EXPECT_EQ(Text(*la, 0), *values[2]);
}

// The buffer a call gave the client stays where it is while the call goes on, even when
// another statement takes a larger one meanwhile (here from the yield of a non-blocking call).
TEST_F(OciLibStatement, APieceBufferTakenDuringACallLeavesTheCallsBuffer)
{
    Connect();
    const std::string value = Pattern(10000);
    InsertLongs({value});
    auto a = Prepared("select l from t");
    auto la = Define(a.get(), 1, otLong);
    la->Bind();
    auto b = std::make_unique<TOCIStatement>(Env.get());
    int size = 8000;
    Service->SetYieldHandler(
        [&](TObject*) {
            // Each yield asks for 4000 bytes more than the one before, so the request can't be met
            // from a buffer already taken here.
            b->SetPieceBuffSize(size);
            b->AllocPieceBuffer();
            size += 4000;
        },
        nullptr);
    Service->SetNonBlocking(true);
    Standin("stillexecuting 1");
    a->Execute(Service.get(), 1, 0, false, false);
    Service->SetNonBlocking(false);
    // Shows that the handler did run; without a yield the value would arrive whole and the test
    // would prove nothing.
    EXPECT_GT(size, 8000);
    EXPECT_EQ(Text(*la, 0), value);
}

// While a call holds the shared piece buffer, another call (here one made from the warning
// handler, after the client wrote the last piece and before it was stored) gets a buffer of
// its own; the same holds for a call on another thread.
TEST_F(OciLibStatement, ACallMadeWhileAPieceIsPendingKeepsOffItsBuffer)
{
    Connect();
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(Pattern(10000, static_cast<char>('a' + i)));
    InsertLongs(values);
    auto a = Prepared("select l from t order by n");
    auto b = Prepared("select l from t order by n desc");
    auto la = Define(a.get(), 1, otLong);
    auto lb = Define(b.get(), 1, otLong);
    la->Bind();
    lb->Bind();
    a->Execute(Service.get(), 1, 0, false, false);
    int warnings = 0;
    Env->Error()->SetWarningHandler(
        [&](TObject*, std::unique_ptr<Exception>&) {
            ++warnings;
            // Runs inside a's fetch, while a's last piece lies in the buffer and is not yet
            // appended. If b wrote into the same buffer, the end of a's value would be b's text.
            b->Execute(Service.get(), 1, 0, false, false);
        },
        nullptr);
    // The fourth fetch call brings the last of three pieces.
    Standin("fault OCIStmtFetch 1 1406 3");
    // Status 1 is success with information, so the fetch goes on after the warning, and three
    // calls pass before it.
    a->Fetch(1);
    // The handler refers to locals of this test, while Env lives on into the teardown, so it is
    // taken off here.
    Env->Error()->SetWarningHandler(nullptr, nullptr);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Text(*la, 0) == *values[1]);
    EXPECT_TRUE(Text(*lb, 0) == *values[3]);
}

TEST_F(OciLibStatement, ATooLargeStringBindGoesWholeInOneLastPiece)
{
    Connect();
    Run("create table t (l long)");
    auto s = Prepared("insert into t values (:v)");
    auto v = Param(s.get(), ":v", otString);
    v->SetDataSize(8000);
    // At 8000 bytes a string is too large for a plain bind, and the variable turns to pieces by
    // itself.
    ASSERT_TRUE(v->IsPiecewise());
    const std::string value = Pattern(8000);
    SetText(*v, 0, value);
    Standin("clearlog");
    v->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    // The closing 2 is OCI_DATA_AT_EXEC: the bind gives the size but leaves the data for the
    // execute. There a single piece follows, marked 3, the last, since the whole value is in
    // memory and need not be split.
    EXPECT_EQ(LogLines("OCIBindByName"), std::vector<std::string>{"OCIBindByName :v 1 8000 0 2"});
    EXPECT_EQ(LogLines("OCIStmtSetPieceInfo"), std::vector<std::string>{"OCIStmtSetPieceInfo 3"});

    auto q = Prepared("select l from t");
    auto l = Define(q.get(), 1, otLong);
    l->Bind();
    q->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(Text(*l, 0), value);
}

// Actual lengths are 16 bits wide: a value beyond them goes in pieces whatever the in-record
// limit says.
TEST_F(OciLibStatement, ALongBindBeyondSixteenBitsArrivesWhole)
{
    Connect();
    Run("create table t (l long)");
    auto s = Prepared("insert into t values (:v)");
    auto v = Param(s.get(), ":v", otLong);
    // A limit above the value's size would let it go as a plain bind, with its length in 16 bits:
    // 70000 - 65536 leaves 4464 bytes. The width of the length has to win over the limit.
    v->SetInrecDataSize(100000);
    v->SetDataSize(70000);
    const std::string value = Pattern(70000);
    SetText(*v, 0, value);
    v->Bind();
    s->Execute(Service.get(), 1, 0, false, false);

    auto q = Prepared("select l from t");
    auto l = Define(q.get(), 1, otLong);
    l->Bind();
    q->Execute(Service.get(), 1, 0, false, false);
    std::string back = Text(*l, 0);
    // Checked apart from the text, so a cut value shows its length and not 70000 characters.
    EXPECT_EQ(back.size(), value.size());
    EXPECT_TRUE(back == value);
}

TEST_F(OciLibStatement, APieceForAnUnknownOrWholeVariableIsRefused)
{
    Connect();
    auto s = Prepared("select 1 from dual");
    auto whole = Define(s.get(), 1, otInteger);
    whole->Bind();
    try {
        // The handle belongs to a variable of this statement, but an integer is not read in
        // pieces, so the message differs from that for a handle the statement does not know, as
        // null below.
        s->FindPieceVariable(whole->Handle());
        FAIL() << "found";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), OciMsg(oaeStmtPieceInvalidVar));
    }
    try {
        s->FindPieceVariable(nullptr);
        FAIL() << "found";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), OciMsg(oaeStmtPieceUnknownVar));
    }
}

} // namespace
