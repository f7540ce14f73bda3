// Times the cursor record buffer.
//
//   buffer_bench OCI_DLL_FOLDER WORK_FOLDER [ROWS]
//
// 1. Makes a stand-in database in WORK_FOLDER with a table of ROWS rows (default 200000) and
//    walks it through the record buffer (100 rows a block), reading N and S of every row as a
//    data set would. The same rows are then read through SQLite's own API from the stand-in's
//    file of the user's tables.
// 2. Collects 10000 and then 100000 cached inserts in a buffer with a journal attached,
//    applies them, and commits them all at once.
// Prints "name: value" lines; times are seconds measured in the process, best of three.
#include "BenchClock.h"

#include "ocistub/StandinControl.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibBuff.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares the record buffer with plain SQLite on the same rows, then times its cached updates
// without a server. main() sets the environment, loads the OCI library, creates the database
// through the library's control function and fills it in a TSession. WalkBuffer() and WalkSqlite()
// each return a time, a sum and a row count, so that main() can tell whether both read the same
// data. CommitInserts() and InsertsWithFrees() work on a TInsertCursor and need no session. Each
// measurement is repeated kRuns times and the smallest time is kept; errors reach main() as
// exceptions.
constexpr int kRuns = 3;

// Looks the function up in the loaded OCI library, so EnsureOCILoaded() has to come first. A
// missing function and a non-zero result both end in an exception that carries the reply.
void Control(const std::string& Command)
{
    auto control = reinterpret_cast<TStandinControl>(
        reinterpret_cast<void*>(GetProcAddress(OCILibraryHandle(), "StandinControl")));
    // Zeroed, so that the message below is a valid string even when nothing was written to it.
    char reply[4096] = {};
    if (!control || control(Command.c_str(), reply, sizeof reply) != 0)
        throw Exception("stand-in control failed: " + Command + ": " + reply);
}

void WriteText(const std::string& FileName, const std::string& Text)
{
    // Binary mode keeps the CR LF in the text as it is; text mode would write CR CR LF.
    FILE* f = std::fopen(FileName.c_str(), "wb");
    if (!f)
        throw Exception("cannot write " + FileName);
    std::fwrite(Text.data(), 1, Text.size(), f);
    std::fclose(f);
}

// A logged-in connection, built in steps where each object takes an earlier one. The constructor
// relies on the TNSNames.ora entry and the user that main() prepares beforehand.
struct TSession
{
    std::unique_ptr<TOCIEnvironment> Env;
    std::unique_ptr<TOCIService> Service;
    std::unique_ptr<TOCIServer> Server;
    std::unique_ptr<TOCISession> Session;
    TSession()
    {
        Env = std::make_unique<TOCIEnvironment>(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession("SCOTT", "TIGER", amDefault);
    }
    // Frees the session first and the environment last, so that nothing outlives the object it was
    // built on.
    ~TSession()
    {
        Session.reset();
        Server.reset();
        Service.reset();
        Env.reset();
    }
    // The statement lives for this call only, which suits commands that return no rows.
    void Exec(const std::string& Sql)
    {
        TOCIStatement s(Env.get());
        s.Prepare(Sql);
        s.Execute(Service.get(), 1, 0, false, true);
    }
};

// Inserts in batches: the variables hold arrays of 1000 values and one Execute sends a whole
// batch. 2500 rows go out as 1000, 1000 and 500.
void Fill(TSession& S, int Rows)
{
    S.Exec("CREATE TABLE T (N NUMBER, S VARCHAR2(20), D DATE)");
    const int batch = 1000;
    TOCIStatement insert(S.Env.get());
    insert.Prepare("INSERT INTO T VALUES (:1, :2, :3)");
    // Declared after the statement, so they are destroyed before it.
    TOCIVariable n(&insert), s(&insert), d(&insert);
    TOCIVariable* vars[] = {&n, &s, &d};
    const TOCIVarDataType types[] = {otInteger, otString, otDateTime};
    for (int p = 0; p < 3; ++p) {
        vars[p]->SetVarType(odIn);
        vars[p]->SetDataType(types[p]);
        vars[p]->SetPosition(p + 1);
        vars[p]->SetArrayLen(batch);
    }
    // The width of column S. The longest text an int can give, "row 2147483647", has 14 characters
    // and fits.
    s.SetDataSize(20);
    for (int done = 0; done < Rows; done += batch) {
        const int count = std::min(batch, Rows - done);
        for (int i = 0; i < count; ++i) {
            // Counts from 1 across the batches: the second batch starts at 1000 + 0 + 1 = 1001.
            const int value = done + i + 1;
            const std::string text = "row " + std::to_string(value);
            // The days repeat after 3000 rows.
            const TDateTime date = 43831.0 + value % 3000;
            n.SetData(i, &value, dkNative);
            s.SetData(i, text.c_str(), dkNative, static_cast<int64_t>(text.size()));
            d.SetData(i, &date, dkVariant);
        }
        for (TOCIVariable* v : vars)
            v->BindTo(&insert);
        // Passes count, not batch: in a short last batch the array entries past count still hold
        // values of the batch before.
        insert.Execute(S.Service.get(), count, 0, false, true);
    }
}

// Seconds to walk every row through the buffer; Sum gets the N total as a check.
double WalkBuffer(TSession& S, long long& Sum, int& Rows)
{
    TOCIStatement stmt(S.Env.get());
    stmt.Prepare("SELECT N, S, D FROM T");
    // The cursor is given plain pointers to these variables. Holding them by unique_ptr keeps
    // their addresses fixed while the vector grows, and declaring the vector before the cursor
    // lets them outlive it.
    std::vector<std::unique_ptr<TOCIVariable>> vars;
    TOCIDeadCursor cursor;
    const TOCIVarDataType types[] = {otInteger, otString, otDateTime};
    for (int p = 1; p <= 3; ++p) {
        auto v = std::make_unique<TOCIVariable>(&stmt);
        v->SetVarType(odDefine);
        v->SetDataType(types[p - 1]);
        if (types[p - 1] == otString)
            v->SetDataSize(20);
        v->SetPosition(p);
        cursor.AddDefine(v.get());
        vars.push_back(std::move(v));
    }
    // Opening the cursor is part of the measured time; preparing the statement and setting up the
    // defines are not.
    const double start = Seconds();
    cursor.Open(&stmt, S.Service.get(), 100, 0, false, true);
    // Set back here because main() passes the same variables to every run.
    Sum = 0;
    Rows = 0;
    char text[32];
    for (; !cursor.Eof(); cursor.MoveBy(1)) {
        int n = 0;
        ub4 len = 0;
        cursor.ReadField(nullptr, 1, &n, len);
        cursor.ReadField(nullptr, 2, text, len);
        // The second read has replaced len, so this adds the length of S. The row with N = 12
        // holds "row 12" and adds 12 + 6 = 18.
        Sum += n + len;
        ++Rows;
    }
    const double took = Seconds() - start;
    cursor.Close();
    return took;
}

// Reads the rows with the query WalkBuffer() uses and builds the same sum. Opening and closing the
// file stay outside the measured time, preparing the query is inside. The file is opened
// read-only, so a missing one is an error and is not created.
double WalkSqlite(const std::string& File, long long& Sum, int& Rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw Exception("cannot open " + File);
    const double start = Seconds();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT N, S, D FROM T", -1, &stmt, nullptr) != SQLITE_OK)
        throw Exception(std::string("peer query: ") + sqlite3_errmsg(db));
    Sum = 0;
    Rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_int(stmt, 0);
        const unsigned char* s = sqlite3_column_text(stmt, 1);
        // Asked for after the text, so that it is the byte length of that text.
        const int len = sqlite3_column_bytes(stmt, 1);
        // The result is dropped; the call makes SQLite deliver D too, a column the record buffer
        // also fetches.
        sqlite3_column_text(stmt, 2);
        // The term with s is 0 either way and does not change the sum.
        Sum += n + len + (s ? 0 : 0);
        ++Rows;
    }
    sqlite3_finalize(stmt);
    const double took = Seconds() - start;
    sqlite3_close(db);
    return took;
}

// A cursor without a server, 100 rows a block, collecting cached inserts of (N, S) whose
// every apply succeeds.
struct TInsertCursor {
    // Declared before the cursor that gets their addresses, so they are destroyed after it.
    TOCIVariable N, S;
    TOCIDeadCursor Cursor;
    TInsertCursor()
    {
        N.SetVarType(odDefine);
        N.SetDataType(otInteger);
        N.SetPosition(1);
        S.SetVarType(odDefine);
        S.SetDataType(otString);
        S.SetDataSize(20);
        S.SetPosition(2);
        Cursor.AddDefine(&N);
        Cursor.AddDefine(&S);
        Cursor.Open(nullptr, nullptr, 100, 0, false, true);
        Cursor.SetCachedUpdates(true);
        // Stands in for the server by reporting each row as applied; CommitInserts() puts a
        // counting handler in its place.
        Cursor.SetOnApplyRow([](TObject*, TOCIUpdateAction& A) { A = uaApplied; });
    }
};

// Seconds to commit Count applied inserts at once; Apply gets the seconds of the apply before.
double CommitInserts(int Count, int& Left, double& Apply)
{
    // Declared before the cursor, so it is still there when the cursor goes.
    TOCIUpdatesJournal journal;
    TInsertCursor inserts;
    TOCIDeadCursor& cursor = inserts.Cursor;
    cursor.SetJournal(&journal);
    // One record buffer serves all the inserts; both fields are written again before each
    // InsertRow().
    const TOCIBookmark buffer = cursor.AllocBuffer();
    for (int i = 0; i < Count; ++i) {
        // 4 is the size of the int and 5 the length of "value" without its terminator.
        cursor.WriteField(&buffer, 1, 4, &i);
        cursor.WriteField(&buffer, 2, 5, "value");
        cursor.InsertRow(buffer);
    }
    // Checked before the clock starts, so that a time is never reported for fewer inserts than
    // asked for.
    if (cursor.GetRowCount() != Count || journal.Count() != Count)
        throw Exception("the inserts were not all collected");
    int applied = 0;
    cursor.SetOnApplyRow([&applied](TObject*, TOCIUpdateAction& A) {
        ++applied;
        A = uaApplied;
    });
    double start = Seconds();
    // Apply comes before commit, since the commit is meant to find rows already applied. The two
    // are timed apart.
    cursor.ApplyUpdates(nullptr);
    Apply = Seconds() - start;
    start = Seconds();
    cursor.CommitUpdates(nullptr);
    const double took = Seconds() - start;
    Left = journal.Count();
    // The commit has to leave the rows in the buffer: the handler must have run Count times and
    // the row count must not have dropped.
    if (applied != Count || cursor.GetRowCount() != Count)
        throw Exception("the inserts were not all applied and kept");
    // Detaches the journal before the cursor closes and both go out of scope.
    cursor.SetJournal(nullptr);
    cursor.Close();
    return took;
}

// Seconds to insert Count cached rows where every 100th insert first deletes the oldest
// inserted row still there, so that the slots set free lie behind the block being filled;
// Blocks gets the blocks the buffer holds at the end.
double InsertsWithFrees(int Count, int& Blocks)
{
    TInsertCursor inserts;
    TOCIDeadCursor& cursor = inserts.Cursor;
    const TOCIBookmark buffer = cursor.AllocBuffer();
    // Bookmarks in the order of insertion, so oldest only has to move forward. The space is
    // reserved up front to keep the vector's growth out of the measured time.
    std::vector<TOCIBookmark> rows;
    rows.reserve(static_cast<size_t>(Count));
    size_t oldest = 0;
    const double start = Seconds();
    for (int i = 0; i < Count; ++i) {
        // At i = 99 this deletes rows[0], at i = 199 rows[1]. By then i rows have been added, so
        // oldest stays well inside the vector.
        if (i % 100 == 99)
            cursor.DeleteRow(&rows[oldest++]);
        cursor.WriteField(&buffer, 1, 4, &i);
        cursor.WriteField(&buffer, 2, 5, "value");
        rows.push_back(cursor.InsertRow(buffer));
    }
    const double took = Seconds() - start;
    Blocks = cursor.BlockCount();
    // The division matches the number of deletes: 10000 inserts make 100 of them and leave 9900
    // rows.
    if (cursor.GetRowCount() != Count - Count / 100)
        throw Exception("the inserts were not all kept");
    // These inserts were never applied, so they are cancelled before the cursor closes.
    cursor.CancelUpdates(nullptr);
    cursor.Close();
    return took;
}

} // namespace

// Returns 2 for missing arguments, 1 after an exception and otherwise 0. A walk check that differs
// is only printed and leaves the exit code at 0.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: buffer_bench OCI_DLL_FOLDER WORK_FOLDER [ROWS]\n");
        return 2;
    }
    const std::string dlls = argv[1], work = std::string(argv[2]) + "\\";
    // Text that is not a number gives 0, and the table then stays empty.
    const int rows = argc > 3 ? std::atoi(argv[3]) : 200000;
    try {
        char path[32768];
        DWORD len = GetEnvironmentVariableA("PATH", path, sizeof path);
        // The folder goes to the front of PATH so that its OCI library is found before an
        // installed one. This and TNS_ADMIN must be set before EnsureOCILoaded().
        SetEnvironmentVariableA("PATH", (dlls + ";" + std::string(path, len)).c_str());
        SetEnvironmentVariableA("TNS_ADMIN", work.c_str());
        const std::string db = work + "bench.db";
        WriteText(work + "TNSNames.ora", "ORCL = (DESCRIPTION = (STANDIN_DB = " + db + "))\r\n");
        EnsureOCILoaded();
        Control("create \"" + db + "\"");
        Control("user \"" + db + "\" SCOTT TIGER");
        // The best times start above any real run, so the first run replaces them.
        double fill, ours = 1e9, peer = 1e9;
        long long sumOurs = 0, sumPeer = 0;
        int rowsOurs = 0, rowsPeer = 0;
        {
            // The block ends the session before SQLite opens the file on its own.
            TSession session;
            double start = Seconds();
            Fill(session, rows);
            fill = Seconds() - start;
            for (int r = 0; r < kRuns; ++r)
                ours = std::min(ours, WalkBuffer(session, sumOurs, rowsOurs));
        }
        for (int r = 0; r < kRuns; ++r)
            peer = std::min(peer, WalkSqlite(work + "bench.SCOTT.db", sumPeer, rowsPeer));
        std::printf("rows: %d\nfill_s: %.3f\n", rows, fill);
        std::printf("walk_rows: %d\nwalk_s: %.3f\npeer_rows: %d\npeer_s: %.3f\n", rowsOurs, ours,
                    rowsPeer, peer);
        // Equal sums and row counts show that both walks read the same N values and text lengths
        // in total.
        std::printf("walk_check: %s\n", sumOurs == sumPeer && rowsOurs == rowsPeer ? "same" : "DIFFERENT");
        for (int count : {10000, 100000}) {
            double best = 1e9, bestApply = 1e9, apply = 0;
            int left = -1;
            for (int r = 0; r < kRuns; ++r) {
                // The best commit and the best apply may come from different runs; left is that of
                // the last run.
                best = std::min(best, CommitInserts(count, left, apply));
                bestApply = std::min(bestApply, apply);
            }
            std::printf("commit_%d_s: %.6f\napply_%d_s: %.6f\ncommit_%d_journal_left: %d\n", count,
                        best, count, bestApply, count, left);
        }
        for (int count : {10000, 100000}) {
            double best = 1e9;
            int blocks = 0;
            for (int r = 0; r < kRuns; ++r)
                best = std::min(best, InsertsWithFrees(count, blocks));
            std::printf("freed_%d_s: %.6f\nfreed_%d_blocks: %d\n", count, best, count, blocks);
        }
        std::fflush(stdout);
    } catch (const Exception& e) {
        std::fprintf(stderr, "buffer_bench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
