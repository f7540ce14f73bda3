// Running translated queries and DML.
#include "StandinTranslateRun.h"

#include "StandinEngine.h"
#include "StandinFunctions.h"

#include "sqlite3.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace Standin {
namespace {

// The position of a character in this alphabet is its digit value, 0 to 63. EncodeRowid writes
// with it and DecodeRowid searches it, so a changed order would make rowids already handed out
// decode to other rows.
const char kRowidAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes the highest digit first, six bits a digit, padding with A, which is zero. With Value 65
// and Digits 3 the shifts by 12, 6 and 0 give 0, 1 and 1, so "ABB" is appended. Bits above 6 *
// Digits are dropped, so the caller must choose enough digits for its value.
void AppendBase64(std::string& To, uint64_t Value, int Digits)
{
    for (int i = Digits - 1; i >= 0; --i)
        To += kRowidAlphabet[(Value >> (6 * i)) & 63];
}

// A prepared statement of the engine's own, finalized however its scope is left.
class TQueryHolder
{
public:
    TQueryHolder(sqlite3* Db, const char* Sql)
    {
        // When the prepare fails SQLite leaves FStmt null, so throwing here leaks nothing even
        // though the destructor does not run for a half-built object.
        if (sqlite3_prepare_v2(Db, Sql, -1, &FStmt, nullptr) != SQLITE_OK)
            throw SqliteError(Db);
    }
    // A copy would finalize the same statement twice.
    TQueryHolder(const TQueryHolder&) = delete;
    TQueryHolder& operator=(const TQueryHolder&) = delete;
    ~TQueryHolder() { sqlite3_finalize(FStmt); }
    sqlite3_stmt* Get() const { return FStmt; }
    void BindText(int Index, const std::string& S)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so S may go away before the statement
        // is stepped. Index counts from 1, as SQLite numbers parameters.
        sqlite3_bind_text(FStmt, Index, S.data(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* FStmt = nullptr;
};

// A NULL column comes back as an empty string, so callers that must tell the two apart have to
// look at the column type first, as ReadSequence does for the limits. The length is taken from
// sqlite3_column_bytes after the text call, which keeps embedded zero bytes and counts the UTF-8
// form.
std::string ColumnText(sqlite3_stmt* Stmt, int Column)
{
    const unsigned char* t = sqlite3_column_text(Stmt, Column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(Stmt, Column)))
             : std::string();
}

std::string ArgText(sqlite3_value* V)
{
    const unsigned char* t = sqlite3_value_text(V);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(V)))
             : std::string();
}

// Turns an exception into an SQL error of the running statement. The SQL functions below catch
// EOra and come here because a C++ exception must not travel through SQLite's C frames.
void ResultError(sqlite3_context* Ctx, const EOra& E)
{
    std::string text = OraErrorText(E.Code, E.Args);
    sqlite3_result_error(Ctx, text.c_str(), static_cast<int>(text.size()));
}

void RowidFunction(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    // A row id can be NULL, for instance on the unmatched side of an outer join; the rowid is then
    // NULL too instead of the encoding of row 0.
    if (sqlite3_value_type(Argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(Ctx);
        return;
    }
    std::string r = EncodeRowid(static_cast<uint32_t>(sqlite3_value_int64(Argv[0])), sqlite3_value_int64(Argv[1]));
    sqlite3_result_text(Ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// A sequence's row in the catalog. Key tells this sequence from a dropped one of the same name.
struct TSequenceRow
{
    // Owner, name and OBJECT_ID joined by dots. NEXTVAL files the drawn number under it and
    // CURRVAL looks it up again, so a sequence recreated with another OBJECT_ID has no current
    // value in the session.
    std::string Key;
    int64_t Last = 0, Increment = 1;
    // Limits are doubles because the defaults of plus and minus 1e28 do not fit into 64 bits.
    double Minimum = 0, Maximum = 0;
    bool Cycle = false;
};

TSequenceRow ReadSequence(sqlite3* Db, const std::string& Owner, const std::string& Name)
{
    // The LEFT JOIN keeps the sequence readable when it has no row in STANDIN_OBJECTS; the last
    // part of its key is then empty.
    TQueryHolder q(Db, "SELECT s.LAST_NUMBER, s.INCREMENT_BY, s.MIN_VALUE, s.MAX_VALUE, s.CYCLE_FLAG, "
                       "o.OBJECT_ID FROM main.STANDIN_SEQUENCES s LEFT JOIN main.STANDIN_OBJECTS o ON "
                       "o.OWNER = s.SEQUENCE_OWNER AND o.OBJECT_NAME = s.SEQUENCE_NAME AND "
                       "o.OBJECT_TYPE = 'SEQUENCE' WHERE s.SEQUENCE_OWNER = ? AND s.SEQUENCE_NAME = ?");
    q.BindText(1, Owner);
    q.BindText(2, Name);
    int rc = sqlite3_step(q.Get());
    // No row means that the sequence does not exist, ORA-02289. Any result other than SQLITE_DONE
    // is a failure of the read itself and is reported as such.
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            throw SqliteError(Db);
        throw EOra(2289);
    }
    sqlite3_stmt* st = q.Get();
    if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || sqlite3_column_type(st, 1) != SQLITE_INTEGER)
        throw EOra(3001);
    TSequenceRow r;
    r.Key = Owner + "." + Name + "." + ColumnText(st, 5);
    r.Last = sqlite3_column_int64(st, 0);
    r.Increment = sqlite3_column_int64(st, 1);
    // A missing limit becomes a bound that no 64-bit counter can reach, so the range check in
    // NextvalFunction needs no special case.
    r.Minimum = sqlite3_column_type(st, 2) == SQLITE_NULL ? -1e28 : sqlite3_column_double(st, 2);
    r.Maximum = sqlite3_column_type(st, 3) == SQLITE_NULL ? 1e28 : sqlite3_column_double(st, 3);
    r.Cycle = ColumnText(st, 4) == "Y";
    return r;
}

// Sequence counters live in a file of their own beside the database, each advance committed
// at once through a connection of their own: a rollback never gives a drawn number back, and
// no session's open transaction holds them locked. A sequence without a counter row stands at
// its catalog row's LAST_NUMBER.
const char kCounters[] = "CREATE TABLE IF NOT EXISTS STANDIN_SEQUENCE_COUNTERS (SEQUENCE_OWNER NOT NULL, "
                         "SEQUENCE_NAME NOT NULL, NEXT_NUMBER NOT NULL, "
                         "PRIMARY KEY (SEQUENCE_OWNER, SEQUENCE_NAME))";

// Opens the counters of Db's database (file names in UTF-8, as SQLite keeps them); false when
// there are none yet and Create is false.
bool OpenCounters(sqlite3* Db, bool Create, sqlite3*& Counters)
{
    Counters = nullptr;
    const char* main = sqlite3_db_filename(Db, "main");
    // An in-memory or temporary database has an empty file name, and there is nothing to put the
    // counters beside.
    if (!main || !*main)
        throw EOra(600, {"sequence counters need a database file"});
    std::string path = main;
    // An ending that UpperName turns into .DB is cut off before the suffix is added, so app.db
    // gives app.sequences, while data.bin keeps its ending and gives data.bin.sequences.
    if (path.size() > 3 && UpperName(path.substr(path.size() - 3)) == ".DB")
        path.resize(path.size() - 3);
    path += ".sequences";
    int flags = SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &Counters, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. The error text is read
        // from it first, then it is closed, and the caller's pointer goes back to null so that
        // nobody uses or closes it again.
        EOra error = SqliteError(Counters);
        sqlite3_close_v2(Counters);
        Counters = nullptr;
        // Without Create, every failure to open counts as having no counters yet, and the caller
        // falls back to the catalog.
        if (!Create)
            return false;
        throw error;
    }
    sqlite3_busy_timeout(Counters, kBusyTimeout);
    if (Create && !ExecSql(Counters, kCounters)) {
        EOra error = SqliteError(Counters);
        sqlite3_close_v2(Counters);
        Counters = nullptr;
        throw error;
    }
    return true;
}

sqlite3* SessionCounters(TSession& Session)
{
    // The connection is opened at the first use and kept in the session for later draws. When
    // OpenCounters throws it has set the pointer back to null, so the next call tries again.
    if (!Session.SequenceDb)
        OpenCounters(Session.Db, true, Session.SequenceDb);
    return Session.SequenceDb;
}

// The next number of a sequence from Counters, or NULL without a counter row.
TValue CounterNext(sqlite3* Counters, const std::string& Owner, const std::string& Name)
{
    TQueryHolder q(Counters, "SELECT NEXT_NUMBER FROM STANDIN_SEQUENCE_COUNTERS WHERE SEQUENCE_OWNER = ? "
                             "AND SEQUENCE_NAME = ?");
    q.BindText(1, Owner);
    q.BindText(2, Name);
    int rc = sqlite3_step(q.Get());
    // NEXT_NUMBER is declared NOT NULL, so a NULL result can stand for "no counter row" without
    // being mistaken for a stored value.
    if (rc == SQLITE_ROW)
        return TValue::OfInteger(sqlite3_column_int64(q.Get(), 0));
    if (rc != SQLITE_DONE)
        throw SqliteError(Counters);
    return TValue::OfNull();
}

// NEXTVAL: the counter's next number, advanced and committed before the value is used.
void NextvalFunction(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    TSession* session = static_cast<TSession*>(sqlite3_user_data(Ctx));
    sqlite3* db = sqlite3_context_db_handle(Ctx);
    std::string owner = ArgText(Argv[0]), name = ArgText(Argv[1]);
    try {
        // The catalog is read before the counters are locked, so an unknown sequence fails without
        // starting a transaction there.
        TSequenceRow seq = ReadSequence(db, owner, name);
        sqlite3* counters = SessionCounters(*session);
        // BEGIN IMMEDIATE takes the write lock before the counter is read. With a plain BEGIN two
        // sessions could read the same number before either of them wrote the next one.
        if (!ExecSql(counters, "BEGIN IMMEDIATE"))
            throw SqliteError(counters);
        int64_t value = 0;
        try {
            TValue next = CounterNext(counters, owner, name);
            // The stored number is the one to hand out now, not the last one given. With
            // LAST_NUMBER 10, increment 5 and no counter row, the first call returns 10 and stores
            // 15, the second returns 15 and stores 20.
            value = next.IsNull() ? seq.Last : next.Int;
            // The limit is checked when a number is drawn, not when the next one is stored. With a
            // maximum of 12 the call that returns 10 still stores 15, and the following call
            // raises ORA-08004 or, for a cycling sequence, starts over at the minimum. A
            // descending sequence starts over at the maximum.
            if (static_cast<double>(value) > seq.Maximum || static_cast<double>(value) < seq.Minimum) {
                if (!seq.Cycle)
                    throw EOra(8004, {name});
                value = static_cast<int64_t>(seq.Increment > 0 ? seq.Minimum : seq.Maximum);
            }
            {
                // The inner block finalizes this statement before COMMIT, so no write statement is
                // still pending when the transaction ends.
                TQueryHolder u(counters, "INSERT OR REPLACE INTO STANDIN_SEQUENCE_COUNTERS VALUES (?, ?, ?)");
                u.BindText(1, owner);
                u.BindText(2, name);
                sqlite3_bind_int64(u.Get(), 3, value + seq.Increment);
                if (sqlite3_step(u.Get()) != SQLITE_DONE)
                    throw SqliteError(counters);
            }
            if (!ExecSql(counters, "COMMIT"))
                throw SqliteError(counters);
        } catch (...) {
            // Leaves the shared counter as it was and frees the write lock; otherwise the
            // session's kept connection would stay inside the transaction and the next BEGIN
            // IMMEDIATE would fail.
            ExecSql(counters, "ROLLBACK");
            throw;
        }
        // Set after the commit, so CURRVAL cannot show a number whose draw was undone.
        session->SequenceCurrent[seq.Key] = value;
        sqlite3_result_int64(Ctx, value);
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    }
}

// USER_SEQUENCES' LAST_NUMBER: the counter's next number, else the catalog's.
void SequenceLastFunction(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    // Closes the connection on every way out, including an exception from CounterNext. Closing a
    // null pointer does nothing, which covers the case where no counters were opened. The function
    // is registered without a session, so it has no kept connection to use.
    struct TClose
    {
        sqlite3* Db = nullptr;
        ~TClose() { sqlite3_close_v2(Db); }
    } counters;
    try {
        TValue next;
        if (OpenCounters(sqlite3_context_db_handle(Ctx), false, counters.Db))
            next = CounterNext(counters.Db, ArgText(Argv[0]), ArgText(Argv[1]));
        // The third argument is the catalog's LAST_NUMBER, passed through unchanged when no number
        // has been drawn yet.
        if (next.IsNull())
            sqlite3_result_value(Ctx, Argv[2]);
        else
            sqlite3_result_int64(Ctx, next.Int);
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    }
}

void CurrvalFunction(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    TSession* session = static_cast<TSession*>(sqlite3_user_data(Ctx));
    std::string owner = ArgText(Argv[0]), name = ArgText(Argv[1]);
    try {
        // The catalog is read on each call to build the key, so a dropped sequence answers
        // ORA-02289 even if this session drew from it. An existing sequence that the session has
        // not drawn from answers ORA-08002.
        auto at = session->SequenceCurrent.find(ReadSequence(sqlite3_context_db_handle(Ctx), owner, name).Key);
        if (at == session->SequenceCurrent.end())
            throw EOra(8002, {name});
        sqlite3_result_int64(Ctx, at->second);
    } catch (const EOra& e) {
        ResultError(Ctx, e);
    }
}

// The value of a scalar subquery: its only row's, NULL without rows, ORA-01427 for more.
struct TSingleRow
{
    // SQLite hands out this memory zeroed at the first step, so Rows starts at 0 and Value at null
    // without a constructor.
    int Rows;
    sqlite3_value* Value;
};

void SingleRowStep(sqlite3_context* Ctx, int, sqlite3_value** Argv)
{
    auto* state = static_cast<TSingleRow*>(sqlite3_aggregate_context(Ctx, sizeof(TSingleRow)));
    if (!state) {
        sqlite3_result_error_nomem(Ctx);
        return;
    }
    if (++state->Rows == 1) {
        // The argument is valid only during this call, so the value is duplicated and the state
        // owns the copy until the final call or a second row frees it.
        state->Value = sqlite3_value_dup(Argv[0]);
        return;
    }
    // The pointer is cleared along with the free because SingleRowFinal still runs after an error
    // and would otherwise free the value a second time.
    sqlite3_value_free(state->Value);
    state->Value = nullptr;
    ResultError(Ctx, EOra(1427));
}

void SingleRowFinal(sqlite3_context* Ctx)
{
    // Size 0 asks for the existing state without creating one; the result is null when no row was
    // stepped, which makes the empty subquery NULL.
    auto* state = static_cast<TSingleRow*>(sqlite3_aggregate_context(Ctx, 0));
    if (state && state->Value) {
        sqlite3_result_value(Ctx, state->Value);
        sqlite3_value_free(state->Value);
    } else
        sqlite3_result_null(Ctx);
}

// Text and blobs are copied by SQLite. Run passes the temporary that ConvertBind returns, which is
// gone before the statement is stepped.
void Bind(sqlite3_stmt* Stmt, int Index, const TValue& V)
{
    switch (V.Kind) {
    case TValue::vkInteger: sqlite3_bind_int64(Stmt, Index, V.Int); break;
    case TValue::vkReal: sqlite3_bind_double(Stmt, Index, V.Real); break;
    case TValue::vkText:
        sqlite3_bind_text(Stmt, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT);
        break;
    case TValue::vkBlob:
        sqlite3_bind_blob(Stmt, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT);
        break;
    default: sqlite3_bind_null(Stmt, Index);
    }
}

// Column I of the current row into V, whose buffer the row before leaves for this one.
// One look-up of the column under the connection's lock; its value's readers take none (every
// call into a session is serialised by the library's own lock).
void ColumnInto(sqlite3_stmt* Stmt, int I, TValue& V)
{
    // The caller reuses V from row to row, so the fields that the new kind does not set must not
    // keep the last row's content.
    V.Int = 0;
    V.Real = 0;
    V.Type = 0;
    V.Bytes.clear();
    sqlite3_value* value = sqlite3_column_value(Stmt, I);
    switch (int type = sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        V.Kind = TValue::vkInteger;
        V.Int = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        V.Kind = TValue::vkReal;
        V.Real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                            : sqlite3_value_blob(value);
        V.Kind = type == SQLITE_TEXT ? TValue::vkText : TValue::vkBlob;
        // SQLite gives a null pointer for a zero-length blob; Bytes then stays empty while Kind
        // still says blob. The byte count is asked after the text or blob call, since that call
        // may convert the value and change its length.
        if (p)
            V.Bytes.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(value)));
        break;
    }
    default: V.Kind = TValue::vkNull;
    }
}

TValue Column(sqlite3_stmt* Stmt, int I)
{
    TValue v;
    ColumnInto(Stmt, I, v);
    return v;
}

// Collects the ids of the rows a statement changes in one table while it runs, through
// SQLite's update hook; gives back the hook that was set before.
class THookedRows
{
public:
    THookedRows(sqlite3* Db, const TLockedRows& Locked) : FDb(Db), FLocked(Locked)
    {
        if (!Active())
            return;
        // sqlite3_update_hook returns the user data of the hook it replaces, and this class takes
        // it for another THookedRows. That holds only while no other kind of hook is set on the
        // connection. Until the destructor puts the outer one back, changes are reported to this
        // object alone.
        FOuter = static_cast<THookedRows*>(sqlite3_update_hook(FDb, Changed, this));
    }
    ~THookedRows()
    {
        if (Active())
            sqlite3_update_hook(FDb, FOuter ? Changed : nullptr, FOuter);
    }
    THookedRows(const THookedRows&) = delete;
    THookedRows& operator=(const THookedRows&) = delete;

    bool Active() const { return !FLocked.HookTable.empty(); }
    std::vector<int64_t> Take() { return std::move(Rows); }

    std::vector<int64_t> Rows;

private:
    static void Changed(void* Self, int, const char* Schema, const char* Table, sqlite3_int64 Row)
    {
        auto* self = static_cast<THookedRows*>(Self);
        if (self->FLocked.HookTable == Table && self->FLocked.HookSchema == Schema)
            self->Rows.push_back(Row);
    }

    sqlite3* FDb;
    // Held by reference, so the TLockedRows must outlive this object and keep its HookTable: the
    // destructor asks Active() again to decide whether there is a hook to give back.
    const TLockedRows& FLocked;
    THookedRows* FOuter = nullptr;
};

// One compiled statement with its bind and column descriptions. The order of use is Prepare once,
// then Run, then Next for a query until it returns false; Run may be called again and closes the
// previous result first. FPlaceholders and FBinds run in parallel, one entry for each SQL
// parameter. A select list has the visible FColumns first and hidden columns after them.
class TTranslated : public TSqlStatement
{
public:
    TTranslated(TSession& Session, bool Query, std::vector<TPlaceholder> Placeholders,
                std::vector<TBindUse> Binds, std::vector<TColumnDesc> Columns, TLockedRows Locked,
                std::vector<TReturned> Returned, std::vector<TNestedQuery> Nested)
        : FSession(&Session), FDb(Session.Db), FQuery(Query), FPlaceholders(std::move(Placeholders)),
          FBinds(std::move(Binds)), FColumns(std::move(Columns)), FLocked(std::move(Locked)),
          FReturned(std::move(Returned)), FNested(std::move(Nested))
    {
    }
    ~TTranslated() override
    {
        sqlite3_finalize(FStmt);
        sqlite3_finalize(FSavepoint);
        sqlite3_finalize(FRelease);
    }

    void Prepare(const std::string& Sql)
    {
        if (sqlite3_prepare_v2(FDb, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, nullptr) != SQLITE_OK)
            throw SqliteError(FDb);
    }

    bool IsQuery() const override { return FQuery; }
    bool IsDdl() const override { return false; }
    const std::vector<TPlaceholder>& Placeholders() const override { return FPlaceholders; }
    const std::vector<TColumnDesc>& Columns() const override { return FColumns; }

    uint64_t Run(const std::vector<TValue>& Values) override
    {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the old
        // run is closed before the values are set.
        Close();
        if (Values.size() < FPlaceholders.size())
            throw EOra(1008);
        sqlite3_clear_bindings(FStmt);
        // Kept for NestedCursor, which binds the same values again to the inner query; the copy is
        // spared when there is no cursor column.
        if (!FNested.empty())
            FValues = Values;
        for (size_t i = 0; i < FPlaceholders.size(); ++i) {
            try {
                Bind(FStmt, static_cast<int>(i + 1), ConvertBind(Values[i], FBinds[i]));
            } catch (EOra& e) {
                // A conversion error does not know where the bind stands in the statement, so the
                // placeholder's offset is added on the way out.
                e.Offset = FPlaceholders[i].Offset;
                throw;
            }
        }
        if (FQuery) {
            // Locks are taken before the query counts as open, so a refused lock leaves FOpen
            // false and Next returns no rows.
            if (FLocked.ForUpdate && !FLocked.Table.empty())
                LockSelected();
            FOpen = true;
            return 0;
        }
        // All or nothing: a failing row undoes the rows this run changed before it.
        THookedRows hooked(FDb, FLocked);
        // Both flags must be read before the savepoint and the statement change the transaction
        // state. They decide whether the transaction may be ended and begun again: that loses
        // nothing if it has written nothing, and makes sense only if one was open.
        bool wrote = sqlite3_txn_state(FDb, nullptr) == SQLITE_TXN_WRITE;
        bool outer = !sqlite3_get_autocommit(FDb);
        if (!RunCached(FSavepoint, "SAVEPOINT standin_dml"))
            throw SqliteError(FDb);
        DWORD started = GetTickCount();
        int rc = sqlite3_step(FStmt);
        // A read lock that cannot grow into a write lock is refused at once, without the busy
        // wait. While the transaction has written nothing, its read locks are let go and the
        // statement runs again from none, which waits as long as the busy timeout.
        if (rc == SQLITE_BUSY && !wrote && outer && GetTickCount() - started < kBusyTimeout / 2) {
            // ROLLBACK TO undoes the work but leaves the savepoint on the stack, hence the RELEASE
            // after it. COMMIT then drops the read locks, and BEGIN with a fresh SAVEPOINT
            // restores the nesting that the code below expects.
            sqlite3_reset(FStmt);
            if (!ExecSql(FDb, "ROLLBACK TO standin_dml") || !ExecSql(FDb, "RELEASE standin_dml") ||
                !ExecSql(FDb, "COMMIT") || !ExecSql(FDb, "BEGIN") ||
                !ExecSql(FDb, "SAVEPOINT standin_dml"))
                throw SqliteError(FDb);
            // Ids gathered in the refused attempt belong to changes that were rolled back.
            hooked.Rows.clear();
            rc = sqlite3_step(FStmt);
        }
        // SQLite has made every change at the first step; RETURNING gives a row per row
        // changed, its id first, or the hook has gathered the ids. The statement's own RETURNING over more than one row would
        // fill an array bind, and a row another session holds would have to be waited for:
        // neither is done here.
        std::vector<int64_t> rows;
        while (rc == SQLITE_ROW) {
            // The returned values must be read while the first row is current, before the next
            // step replaces it. Later rows add only their ids.
            if (rows.empty() && !FReturned.empty())
                TakeReturned(true);
            rows.push_back(sqlite3_column_int64(FStmt, 0));
            rc = sqlite3_step(FStmt);
        }
        if (rows.empty() && !FReturned.empty())
            TakeReturned(false);
        // When the hook is active its list replaces the ids read from RETURNING.
        if (hooked.Active())
            rows = hooked.Take();
        // The order of the tests matters: LockRows is reached only if the statement finished and
        // the RETURNING row count is acceptable, so a failed statement takes no row locks.
        bool refused = rc == SQLITE_DONE && ((!FReturned.empty() && rows.size() > 1) ||
                                             !LockRows(FSession, FLocked.Table, rows));
        if (refused || rc != SQLITE_DONE) {
            // The error is captured first because the reset and rollback below would replace the
            // message kept in the connection.
            EOra error = refused ? EOra(3001) : SqliteError(FDb);
            FOutputs.clear();
            sqlite3_reset(FStmt);
            ExecSql(FDb, "ROLLBACK TO standin_dml");
            ExecSql(FDb, "RELEASE standin_dml");
            // Nor does it keep read locks that would hold up the other session's commit.
            if (rc == SQLITE_BUSY && !wrote && outer && ExecSql(FDb, "COMMIT"))
                ExecSql(FDb, "BEGIN");
            throw error;
        }
        uint64_t changed = static_cast<uint64_t>(sqlite3_changes(FDb));
        sqlite3_reset(FStmt);
        // If no transaction was open, the savepoint began one, and releasing it commits the
        // change; a failure here is therefore a failed commit.
        if (!RunCached(FRelease, "RELEASE standin_dml"))
            throw SqliteError(FDb);
        return changed;
    }

    bool Next(std::vector<TValue>& Row) override
    {
        // Stepping a finished statement again would run it from the start, so a closed query has
        // to stop here.
        if (!FOpen)
            return false;
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) {
            Row.resize(FColumns.size());
            for (size_t i = 0; i < FColumns.size(); ++i)
                ColumnInto(FStmt, static_cast<int>(i), Row[i]);
            // A locked query's hidden last column: the row's id.
            if (!FLocked.Table.empty())
                FRow = sqlite3_column_int64(FStmt, static_cast<int>(FColumns.size()));
            if (!FNested.empty()) {
                // Gathers everything from the first hidden column on, including the row id of a
                // locked query if there is one. NestedCursor's index into FHidden relies on this
                // starting point.
                FHidden.clear();
                for (int i = static_cast<int>(FColumns.size()); i < sqlite3_column_count(FStmt); ++i)
                    FHidden.push_back(Column(FStmt, i));
            }
            return true;
        }
        // Built before Close, since the reset could change the connection's error state; it is
        // thrown only if the query ended with something other than SQLITE_DONE.
        EOra error = SqliteError(FDb);
        Close();
        if (rc != SQLITE_DONE)
            throw error;
        return false;
    }

    void Close() override
    {
        sqlite3_reset(FStmt);
        FOpen = false;
    }

    bool LocksRows() const override { return FLocked.ForUpdate; }

    std::vector<TOutput>* GivenBack() override { return FReturned.empty() ? nullptr : &FOutputs; }

    // Opens the cursor of one column of the current row, already run and ready for Next; null
    // means the column holds no cursor. It needs an earlier Run for FValues and a fetched row for
    // FHidden.
    std::unique_ptr<TSqlStatement> NestedCursor(size_t Column, std::string& Text) override
    {
        for (const TNestedQuery& q : FNested) {
            if (q.Column != Column)
                continue;
            // The statement's own values, then the outer row's.
            std::vector<TValue> values(FValues.begin(),
                                       FValues.begin() + static_cast<std::ptrdiff_t>(q.Placeholders.size() - q.Hidden));
            // HiddenAt counts columns of the outer select, while FHidden begins after the visible
            // ones. With 4 visible columns and HiddenAt 5 the first value taken is FHidden[1]. The
            // at() call throws if no row has been fetched.
            for (size_t k = 0; k < q.Hidden; ++k)
                values.push_back(FHidden.at(q.HiddenAt - FColumns.size() + k));
            std::unique_ptr<TSqlStatement> cursor =
                MakeStatement(*FSession, q.Sql, true, q.Placeholders, q.Binds, q.Columns, {}, {}, q.Nested);
            cursor->Run(values);
            Text = q.Text;
            return cursor;
        }
        return nullptr;
    }

    // Tells which table, column and row the value of a fetched column came from. It works only for
    // locked queries and for columns with a known source name, and FRow refers to the row last
    // returned by Next.
    bool StoredAt(size_t Column, TStoredAt& At) const override
    {
        if (FLocked.Table.empty() || Column >= FLocked.Columns.size() || FLocked.Columns[Column].empty())
            return false;
        At = {FLocked.Table, FLocked.Columns[Column], FRow};
        return true;
    }

private:
    // The savepoint around every run, prepared once rather than parsed on every row.
    bool RunCached(sqlite3_stmt*& Stmt, const char* Sql)
    {
        // Sql is used only while Stmt is null, so each cached pointer must be passed with the same
        // text every time.
        if (!Stmt && sqlite3_prepare_v2(FDb, Sql, -1, &Stmt, nullptr) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(Stmt);
        // Without the reset the savepoint statement would stay active after its step.
        sqlite3_reset(Stmt);
        return rc == SQLITE_DONE;
    }

    // A query FOR UPDATE locks every row it selects when it opens, or none when another
    // session holds one: NOWAIT answers ORA-00054; the stand-in never waits.
    void LockSelected()
    {
        std::vector<int64_t> rows;
        int rc;
        // The whole result is read once just to collect ids from the hidden column after the
        // visible ones. After the reset Next reads it again from the first row; the bound values
        // survive a reset.
        while ((rc = sqlite3_step(FStmt)) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(FStmt, static_cast<int>(FColumns.size())));
        if (rc != SQLITE_DONE) {
            EOra error = SqliteError(FDb);
            sqlite3_reset(FStmt);
            throw error;
        }
        sqlite3_reset(FStmt);
        if (!LockRows(FSession, FLocked.Table, rows))
            throw EOra(FLocked.NoWait ? 54 : 3001);
    }

    // The values of the row RETURNING gave (its id in column 0), or NULLs without a row.
    void TakeReturned(bool Row)
    {
        FOutputs.clear();
        int64_t id = Row ? sqlite3_column_int64(FStmt, 0) : 0;
        for (size_t i = 0; i < FReturned.size(); ++i) {
            // Column 0 is the row id, so entry i is in column i + 1. A rowid entry is built from
            // the id and its own column is not read, but it still takes up a position.
            const TReturned& r = FReturned[i];
            TOutput out;
            out.Slot = r.Slot;
            out.Type = r.Type.Type;
            if (Row) {
                out.Value = r.Rowid ? TValue::OfText(EncodeRowid(r.Object, id))
                                    : Column(FStmt, static_cast<int>(i + 1));
                if (!r.Rowid) {
                    out.Stored = true;
                    out.At = {r.Table, r.Column, id};
                }
            }
            FOutputs.push_back(std::move(out));
        }
    }

    TSession* FSession;
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
    sqlite3_stmt* FSavepoint = nullptr;
    sqlite3_stmt* FRelease = nullptr;
    bool FQuery;
    bool FOpen = false;
    std::vector<TPlaceholder> FPlaceholders;
    std::vector<TBindUse> FBinds;
    std::vector<TColumnDesc> FColumns;
    TLockedRows FLocked;
    int64_t FRow = 0;
    std::vector<TReturned> FReturned;
    std::vector<TOutput> FOutputs;
    // Cursor columns: the values of the last run and the hidden values of the last row.
    std::vector<TNestedQuery> FNested;
    std::vector<TValue> FValues;
    std::vector<TValue> FHidden;
};

bool IsTextType(ub2 Type)
{
    return Type == dtVarchar2 || Type == dtChar || Type == dtLong || Type == dtClob;
}

// A number or a date bound where text is meant: its text form.
TValue AsText(const TValue& V)
{
    // Dates travel as text marked dtDate, so the kind alone cannot tell them from ordinary text.
    // Text of other types, blobs and NULL pass unchanged.
    if (V.Kind == TValue::vkInteger || V.Kind == TValue::vkReal)
        return TValue::OfText(NumberText(V));
    if (V.Type == dtDate && V.Kind == TValue::vkText)
        return TValue::OfText(DateText(V.Bytes));
    return V;
}

} // namespace

// Gives a bound value the form its place in the statement needs: decoded to a row id, made
// comparable with a column, or fitted to a column for storing. Run calls it for each placeholder
// before binding.
TValue ConvertBind(const TValue& Value, const TBindUse& Use)
{
    // Oracle treats an empty string as NULL, so this comes before the mode is looked at and holds
    // for all of them.
    if (Value.IsNull() || ((Value.Kind == TValue::vkText || Value.Kind == TValue::vkBlob) && Value.Bytes.empty()))
        return TValue::OfNull();
    const TColumnDesc& t = Use.Type;
    bool text = Value.Kind == TValue::vkText;
    switch (Use.Mode) {
    case TBindUse::buRowid:
        if (!text)
            throw EOra(1410);
        return DecodeRowid(Value.Bytes, Use.Object);
    case TBindUse::buCompare:
        if (t.Type == dtNumber && text)
            return ParseNumber(Value.Bytes);
        // A value already marked as a date is in stored form and must not be parsed again.
        if (t.Type == dtDate && text && Value.Type != dtDate)
            return TValue::OfText(DateFromText(Value.Bytes));
        if ((t.Type == dtRaw || t.Type == dtLongRaw || t.Type == dtBlob) && text)
            return StoreRaw(Value, 0);
        if (IsTextType(t.Type)) {
            // NumberKept leaves a number as a number although the column is text; otherwise it is
            // compared by its text form.
            if (Use.NumberKept && (Value.Kind == TValue::vkInteger || Value.Kind == TValue::vkReal))
                return Value;
            TValue v = AsText(Value);
            // A CHAR bind compares blank-padded with a CHAR column, a VARCHAR2 bind does not.
            // Blanks past the column's width change nothing either way, so a longer bind
            // whose excess is blank compares as if cut to the width.
            if (t.Type == dtChar && Value.Type == dtChar) {
                // For a width of 5, "ab" is padded to "ab" and three blanks, and "ab" with five
                // blanks is cut to the same value. "abcdefg" has more than blanks past the width
                // and stays whole, so it matches no value of the column's width.
                if (v.Bytes.size() < t.Size)
                    v.Bytes.append(t.Size - v.Bytes.size(), ' ');
                else if (v.Bytes.find_first_not_of(' ', t.Size) == std::string::npos)
                    v.Bytes.resize(t.Size);
            }
            return v;
        }
        return Value;
    case TBindUse::buStore:
        switch (t.Type) {
        case dtNumber:
            if (Value.Type == dtDate)
                throw EOra(932, {"NUMBER", "DATE"});
            // INTEGER is NUMBER(38) with scale 0.
            return StoreNumber(Value, t.Precision == 0 && t.Scale == 0 ? 38 : t.Precision, t.Scale);
        case dtVarchar2: return StoreVarchar(AsText(Value), t.Size);
        case dtChar: return StoreChar(AsText(Value), t.Size);
        case dtDate: return Value.Type == dtDate ? Value : StoreDate(Value);
        case dtRaw: return StoreRaw(Value, t.Size);
        case dtLongRaw: case dtBlob: return StoreRaw(Value, 0);
        default: return AsText(Value);
        }
    default:
        return Value;
    }
}

// Builds 18 characters: six for the object, three for the file, six for the upper part of the row
// id and three for its low 18 bits. Object 1 and row 262145, which is 2 to the 18th plus 1, give
// AAAAAB, AAE, AAAAAB and AAB. DecodeRowid must be changed together with this layout.
std::string EncodeRowid(uint32_t Object, int64_t Row)
{
    std::string r;
    AppendBase64(r, Object, 6);
    AppendBase64(r, 4, 3); // the file
    AppendBase64(r, static_cast<uint64_t>(Row) >> 18, 6);
    AppendBase64(r, static_cast<uint64_t>(Row) & 0x3FFFF, 3);
    return r;
}

TValue DecodeRowid(const std::string& Rowid, uint32_t Object)
{
    if (Rowid.size() != 18)
        throw EOra(1410);
    uint64_t digits[18];
    for (size_t i = 0; i < 18; ++i) {
        const char* at = strchr(kRowidAlphabet, Rowid[i]);
        // strchr also finds the terminating zero of the alphabet, so a zero byte in the rowid
        // would pass as digit 64 without the second test.
        if (!at || !Rowid[i])
            throw EOra(1410);
        digits[i] = static_cast<uint64_t>(at - kRowidAlphabet);
    }
    auto part = [&](size_t From, size_t Count) {
        uint64_t v = 0;
        for (size_t i = From; i < From + Count; ++i)
            v = v << 6 | digits[i];
        return v;
    };
    // A well-formed rowid of another table is no error: it becomes NULL, which equals no row id,
    // so the comparison finds nothing. Malformed text raises ORA-01410 above.
    if (part(0, 6) != Object || part(6, 3) != 4)
        return TValue::OfNull();
    return TValue::OfInteger(static_cast<int64_t>(part(9, 6) << 18 | part(15, 3)));
}

bool SequenceExists(TSession& Session, const std::string& Owner, const std::string& Name)
{
    TQueryHolder q(Session.Db, "SELECT 1 FROM main.STANDIN_SEQUENCES WHERE SEQUENCE_OWNER = ? AND "
                               "SEQUENCE_NAME = ?");
    q.BindText(1, Owner);
    q.BindText(2, Name);
    return sqlite3_step(q.Get()) == SQLITE_ROW;
}

std::vector<std::pair<std::string, std::string>> ColumnDefaults(TSession& Session, const std::string& Owner,
                                                                const std::string& Table)
{
    TQueryHolder q(Session.Db, "SELECT COLUMN_NAME, DATA_DEFAULT FROM main.STANDIN_TAB_COLUMNS "
                               "WHERE OWNER = ? AND TABLE_NAME = ? AND DATA_DEFAULT IS NOT NULL "
                               "ORDER BY COLUMN_ID");
    q.BindText(1, Owner);
    q.BindText(2, Table);
    std::vector<std::pair<std::string, std::string>> defaults;
    while (sqlite3_step(q.Get()) == SQLITE_ROW) {
        std::string text = ColumnText(q.Get(), 1);
        // A default made up of blanks and line breaks alone counts as none. The pairs are column
        // name and default text, in column order.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            defaults.emplace_back(ColumnText(q.Get(), 0), text);
    }
    return defaults;
}

// With the counter row gone, the next NEXTVAL starts again from the catalog's LAST_NUMBER. The
// delete runs on the counters' own connection and commits at once, so rolling back the session's
// transaction does not bring the row back.
void ResetSequenceCounter(TSession& Session, const std::string& Owner, const std::string& Name)
{
    sqlite3* counters = SessionCounters(Session);
    TQueryHolder d(counters, "DELETE FROM STANDIN_SEQUENCE_COUNTERS WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?");
    d.BindText(1, Owner);
    d.BindText(2, Name);
    if (sqlite3_step(d.Get()) != SQLITE_DONE)
        throw SqliteError(counters);
}

void RegisterDictionaryFunctions(sqlite3* Db)
{
    // Needs nothing but the connection, with no user data, so it can be registered where there is
    // no TSession.
    sqlite3_create_function(Db, "ora_sequence_last", 3, SQLITE_UTF8, nullptr, SequenceLastFunction, nullptr,
                            nullptr);
}

void RegisterEngineFunctions(TSession& Session)
{
    // Every compile asks: a probe statement's prepare is more than the rest of a small query's.
    if (Session.FunctionsDb == Session.Db)
        return;
    Session.FunctionsDb = Session.Db;
    sqlite3_stmt* probe = nullptr;
    // Preparing a call to ora_rowid succeeds only if the function is known to this connection, and
    // its presence stands for all four registered below.
    bool known = sqlite3_prepare_v2(Session.Db, "SELECT ora_rowid(0, 0)", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (known)
        return;
    // The same arguments give the same rowid, so SQLite may reuse a result. ora_nextval must go
    // without this flag: each call has to draw a new number.
    sqlite3_create_function(Session.Db, "ora_rowid", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            RowidFunction, nullptr, nullptr);
    sqlite3_create_function(Session.Db, "ora_single_row", 1, SQLITE_UTF8, nullptr, nullptr, SingleRowStep,
                            SingleRowFinal);
    // The session's address becomes the function's user data, so the session must stay at that
    // address for as long as statements on this connection can call it.
    sqlite3_create_function(Session.Db, "ora_nextval", 2, SQLITE_UTF8, &Session, NextvalFunction,
                            nullptr, nullptr);
    sqlite3_create_function(Session.Db, "ora_currval", 2, SQLITE_UTF8, &Session, CurrvalFunction,
                            nullptr, nullptr);
}

std::unique_ptr<TSqlStatement> MakeStatement(TSession& Session, const std::string& Sql, bool Query,
                                             std::vector<TPlaceholder> Placeholders,
                                             std::vector<TBindUse> Binds,
                                             std::vector<TColumnDesc> Columns,
                                             TLockedRows Locked,
                                             std::vector<TReturned> Returned,
                                             std::vector<TNestedQuery> Nested)
{
    auto stmt = std::make_unique<TTranslated>(Session, Query, std::move(Placeholders), std::move(Binds),
                                              std::move(Columns), std::move(Locked),
                                              std::move(Returned), std::move(Nested));
    // Prepared after the object is owned by stmt, so a syntax error thrown here destroys the
    // statement object on the way out.
    stmt->Prepare(Sql);
    return stmt;
}

} // namespace Standin
