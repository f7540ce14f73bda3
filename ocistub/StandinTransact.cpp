// Transaction control statements: COMMIT, ROLLBACK, SAVEPOINT, ROLLBACK TO [SAVEPOINT] and SET
// TRANSACTION USE ROLLBACK SEGMENT. They run inside the session's transaction, which the statement layer opens
// before any statement that is neither a query nor DDL; a savepoint is an SQLite savepoint
// nested in it, so rolling back to one undoes exactly the work done after it.
#include "StandinEngine.h"
#include "StandinSql.h"

#include "sqlite3.h"

#include <map>
#include <tuple>

namespace Standin {

namespace {

using TRowKey = std::tuple<std::string, std::string, int64_t>;
struct TRowLock
{
    TSession* Owner;
    uint64_t Mark;
};
struct TLockTable
{
    std::map<TRowKey, TRowLock> Rows;
    // Each session's locks in the order taken.
    std::map<TSession*, std::vector<std::pair<uint64_t, TRowKey>>> Taken;
    uint64_t Mark = 0;
};
TLockTable& Locks()
{
    static TLockTable table;
    return table;
}

std::string DatabaseOf(TSession* S)
{
    const char* file = S->Db ? sqlite3_db_filename(S->Db, "main") : nullptr;
    return file ? file : "";
}

} // namespace

bool LockRows(TSession* S, const std::string& Table, const std::vector<int64_t>& Rows)
{
    TLockTable& t = Locks();
    std::string db = DatabaseOf(S);
    for (int64_t row : Rows) {
        auto it = t.Rows.find(TRowKey(db, Table, row));
        if (it != t.Rows.end() && it->second.Owner != S)
            return false;
    }
    for (int64_t row : Rows) {
        TRowKey key(db, Table, row);
        auto it = t.Rows.find(key);
        if (it != t.Rows.end())
            continue; // held already, since the earlier mark
        t.Rows.emplace(key, TRowLock{S, ++t.Mark});
        t.Taken[S].emplace_back(t.Mark, std::move(key));
    }
    return true;
}

bool HoldsRow(TSession* S, const std::string& Table, int64_t Row)
{
    auto it = Locks().Rows.find(TRowKey(DatabaseOf(S), Table, Row));
    return it != Locks().Rows.end() && it->second.Owner == S;
}

uint64_t RowLockMark()
{
    return Locks().Mark;
}

void ReleaseRows(TSession* S, uint64_t Mark)
{
    TLockTable& t = Locks();
    auto it = t.Taken.find(S);
    if (it == t.Taken.end())
        return;
    auto& taken = it->second;
    while (!taken.empty() && taken.back().first > Mark) {
        t.Rows.erase(taken.back().second);
        taken.pop_back();
    }
    if (taken.empty())
        t.Taken.erase(it);
}

namespace {

// The SQLite savepoint of an Oracle savepoint name: a prefix no savepoint of the stand-in's
// own (standin_ddl, standin_dml) shares.
std::string SqliteSavepoint(const std::string& Name)
{
    return SqliteName("ora sp " + Name);
}

class TTransactionControl : public TSqlStatement
{
public:
    enum TKind { tkSavepoint, tkRollbackTo, tkRollbackSegment, tkCommit, tkRollback };

    TTransactionControl(TSession& Session, TKind Kind, std::string Name)
        : FSession(Session), FKind(Kind), FName(std::move(Name))
    {
    }

    bool IsQuery() const override { return false; }
    bool IsDdl() const override { return false; }
    bool ControlsTransaction() const override { return true; }
    const std::vector<TPlaceholder>& Placeholders() const override { return FNone; }
    const std::vector<TColumnDesc>& Columns() const override { return FNoColumns; }
    bool Next(std::vector<TValue>&) override { return false; }
    void Close() override {}

    uint64_t Run(const std::vector<TValue>&) override
    {
        sqlite3* db = FSession.Db;
        switch (FKind) {
        case tkSavepoint:
            if (sb4 code = UseSchema(FSession))
                throw EOra(code);
            if (!ExecSql(db, "SAVEPOINT " + SqliteSavepoint(FName)))
                throw SqliteError(db);
            FSession.SavepointLocks[FName] = RowLockMark();
            break;
        case tkRollbackTo: {
            // SQLite keeps the savepoint itself, as the server does, and forgets later ones.
            if (!ExecSql(db, "ROLLBACK TO " + SqliteSavepoint(FName)))
                throw EOra(1086, {FName});
            // The row locks taken since go with the work.
            auto mark = FSession.SavepointLocks.find(FName);
            if (mark != FSession.SavepointLocks.end())
                ReleaseRows(&FSession, mark->second);
            break;
        }
        case tkRollbackSegment:
            if (sqlite3_total_changes(db) != FSession.ChangesAtStart)
                throw EOra(1453);
            break;
        case tkCommit:
        case tkRollback:
            // A global branch ends only through the client's transaction calls.
            if (!FSession.Branch.empty())
                throw EOra(2089);
            if (FSession.InTransaction && !EndTransaction(&FSession, FKind == tkCommit))
                throw EOra(54);
            break;
        }
        return 0;
    }

private:
    TSession& FSession;
    TKind FKind;
    std::string FName;
    std::vector<TPlaceholder> FNone;
    std::vector<TColumnDesc> FNoColumns;
};

// The name token at I, as the server keeps it; ORA-00905 when there is none.
std::string NameAt(const std::vector<TToken>& Tokens, size_t I)
{
    const TToken& t = Tokens[I];
    if (t.Kind == tkName || t.Kind == tkQuotedName)
        return t.Text;
    throw EOra(t.Kind == tkEnd ? 905 : 911, {}, t.Offset);
}

// Expects the keyword at I and moves past it; ORA-00905 otherwise.
void Expect(const std::vector<TToken>& Tokens, size_t& I, const char* Word)
{
    if (!Tokens[I].Is(Word))
        throw EOra(905, {}, Tokens[I].Offset);
    ++I;
}

// ORA-00933 unless only an optional ";" is left.
void ExpectEnd(const std::vector<TToken>& Tokens, size_t I)
{
    if (Tokens[I].Is(";"))
        ++I;
    if (Tokens[I].Kind != tkEnd)
        throw EOra(933, {}, Tokens[I].Offset);
}

} // namespace

std::unique_ptr<TSqlStatement> CompileTransactionControl(TSession& Session,
                                                         const std::vector<TToken>& Tokens)
{
    size_t i = 0;
    TTransactionControl::TKind kind;
    if (Tokens[i].Is("SAVEPOINT")) {
        ++i;
        kind = TTransactionControl::tkSavepoint;
    } else if ((Tokens[i].Is("COMMIT") || Tokens[i].Is("ROLLBACK")) && !Tokens[i + 1].Is("TO")) {
        kind = Tokens[i].Is("COMMIT") ? TTransactionControl::tkCommit : TTransactionControl::tkRollback;
        ++i;
        if (Tokens[i].Is("WORK"))
            ++i;
        ExpectEnd(Tokens, i);
        return std::make_unique<TTransactionControl>(Session, kind, std::string());
    } else if (Tokens[i].Is("ROLLBACK")) {
        ++i;
        Expect(Tokens, i, "TO");
        if (Tokens[i].Is("SAVEPOINT") && Tokens[i + 1].Kind != tkEnd && !Tokens[i + 1].Is(";"))
            ++i;
        kind = TTransactionControl::tkRollbackTo;
    } else {
        Expect(Tokens, i, "SET");
        Expect(Tokens, i, "TRANSACTION");
        Expect(Tokens, i, "USE");
        Expect(Tokens, i, "ROLLBACK");
        Expect(Tokens, i, "SEGMENT");
        kind = TTransactionControl::tkRollbackSegment;
    }
    std::string name = NameAt(Tokens, i++);
    ExpectEnd(Tokens, i);
    return std::make_unique<TTransactionControl>(Session, kind, name);
}

} // namespace Standin
