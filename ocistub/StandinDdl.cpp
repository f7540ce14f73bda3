// DDL and the data dictionary it keeps.
//
// Every DDL statement is parsed when it is compiled (syntax errors carry their offsets) and
// carried out by Run inside one savepoint: the SQLite objects and the catalog rows appear
// together or not at all. Constraints are enforced by SQLite triggers that raise the server's
// messages; the SQLite objects behind them get names that no Oracle name maps to (SqliteName
// never puts a double quote before a digit), so they never meet a user's objects.
#include "StandinDdl.h"

#include "StandinEngine.h"
#include "StandinNameCache.h"
#include "StandinTranslate.h"
#include "StandinTranslateRun.h"

#include "sqlite3.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace Standin {

// Turns the dictionary's text values back into the describe a client sees. Precision and Scale
// come as text in which an empty string stands for NULL, and the three NUMBER shapes are told
// apart by which one is empty: "10" and "2" give 10 and 2, an empty precision with scale "0" gives
// 38 and 0, and two empty ones give 0 and -127. ParseType and CreateView write the catalog in
// these shapes, so a change in one place needs the same change in the others.
TColumnDesc CatalogColumnDesc(const std::string& Name, const std::string& DataType, int Length,
                              const std::string& Precision, const std::string& Scale,
                              bool Nullable)
{
    static const struct {
        const char* Name;
        ub2 Code;
    } kTypes[] = {{"NUMBER", dtNumber}, {"FLOAT", dtNumber},       {"VARCHAR2", dtVarchar2},
                  {"CHAR", dtChar},     {"DATE", dtDate},         {"LONG", dtLong},
                  {"LONG RAW", dtLongRaw}, {"RAW", dtRaw},        {"CLOB", dtClob},
                  {"BLOB", dtBlob}};
    TColumnDesc d;
    d.Name = Name;
    for (const auto& t : kTypes)
        if (DataType == t.Name)
            d.Type = t.Code;
    d.Size = static_cast<ub2>(Length);
    d.Nullable = Nullable;
    // FLOAT has to be tested before the general NUMBER branch, because the table above gives it
    // the type code dtNumber too. With a stored precision of 126 and no scale, that branch would
    // describe it as a NUMBER of precision 126 and scale 0.
    if (DataType == "FLOAT") {
        // The server's describe of FLOAT(p): a NUMBER with precision p and scale -127.
        d.Precision = static_cast<sb2>(atoi(Precision.c_str()));
        d.Scale = -127;
    } else if (d.Type == dtNumber) {
        if (!Precision.empty()) {
            d.Precision = static_cast<sb2>(atoi(Precision.c_str()));
            // A precision without a scale does not come from ParseType: NUMBER(10) is stored as 10
            // and 0, so atoi gets "0" here. For an empty text atoi would also give 0.
            d.Scale = static_cast<sb1>(atoi(Scale.c_str()));
        } else if (!Scale.empty()) { // INTEGER
            d.Precision = 38;
            d.Scale = static_cast<sb1>(atoi(Scale.c_str()));
        } else {
            d.Precision = 0;
            d.Scale = -127;
        }
    }
    return d;
}

namespace {

// --- The catalog through the session's connection

class TCatalogQuery
{
public:
    // Prepares one statement and binds Args to its parameters in order, the first value to
    // parameter 1. If preparing fails, SQLite leaves the statement pointer null, so throwing from
    // the constructor, which skips the destructor, leaves nothing to finalize.
    TCatalogQuery(sqlite3* Db, const std::string& Sql, const std::vector<TValue>& Args = {}) : FDb(Db)
    {
        if (sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, nullptr) !=
            SQLITE_OK)
            throw SqliteError(Db);
        for (size_t i = 0; i < Args.size(); ++i) {
            const TValue& v = Args[i];
            int at = static_cast<int>(i + 1);
            switch (v.Kind) {
            case TValue::vkNull: sqlite3_bind_null(FStmt, at); break;
            case TValue::vkInteger: sqlite3_bind_int64(FStmt, at, v.Int); break;
            case TValue::vkReal: sqlite3_bind_double(FStmt, at, v.Real); break;
            case TValue::vkText:
                // SQLITE_TRANSIENT makes SQLite copy the bytes. The argument list is usually a
                // temporary that dies when the constructor's statement ends, while the bound
                // values are read later by Step.
                sqlite3_bind_text(FStmt, at, v.Bytes.data(), static_cast<int>(v.Bytes.size()),
                                  SQLITE_TRANSIENT);
                break;
            case TValue::vkBlob:
                sqlite3_bind_blob(FStmt, at, v.Bytes.data(), static_cast<int>(v.Bytes.size()),
                                  SQLITE_TRANSIENT);
                break;
            }
        }
    }
    // The object owns its prepared statement, and a copy would finalize the same one twice.
    TCatalogQuery(const TCatalogQuery&) = delete;
    TCatalogQuery& operator=(const TCatalogQuery&) = delete;
    ~TCatalogQuery() { sqlite3_finalize(FStmt); }

    // Returns true while there is a row to read and false at the end. Other results, including an
    // error raised by a trigger, become an exception. The column readers below are meaningful only
    // after a call that returned true.
    bool Step()
    {
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw SqliteError(FDb);
        return false;
    }
    bool IsNull(int I) const { return sqlite3_column_type(FStmt, I) == SQLITE_NULL; }
    // A NULL comes back as an empty string, which is what CatalogColumnDesc expects; a caller that
    // must tell the two apart asks IsNull. The byte count is read after the text, so it is the
    // length of the text form, and zero bytes inside the value are kept.
    std::string Text(int I) const
    {
        const unsigned char* t = sqlite3_column_text(FStmt, I);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(FStmt, I)))
                 : std::string();
    }
    int64_t Int(int I) const { return sqlite3_column_int64(FStmt, I); }

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

// Short makers of bound values, which keep the argument lists of the catalog statements below
// readable. Names and texts from a statement go through these as parameters; where one has to be
// part of the SQL itself, it goes through SqliteName or SqliteLiteral.
TValue T(const std::string& S) { return TValue::OfText(S); }
TValue I(int64_t V) { return TValue::OfInteger(V); }
TValue Null() { return TValue::OfNull(); }

// Steps to the end and drops any rows, so it serves INSERT, UPDATE, DELETE and the savepoint
// commands alike. A failure throws, so a catalog change that does not succeed ends the whole
// action.
void Exec(sqlite3* Db, const std::string& Sql, const std::vector<TValue>& Args = {})
{
    TCatalogQuery q(Db, Sql, Args);
    while (q.Step()) {
    }
}

// A script of SQLite statements without parameters.
void ExecScript(sqlite3* Db, const std::string& Sql)
{
    if (!ExecSql(Db, Sql))
        throw SqliteError(Db);
}

// Looks at no more than the first row, and the statement is finalized on return, so no read stays
// open while the caller goes on to change the same tables.
bool Exists(sqlite3* Db, const std::string& Sql, const std::vector<TValue>& Args)
{
    TCatalogQuery q(Db, Sql, Args);
    return q.Step();
}

// The SQLite name of an object the stand-in makes for its own use: a double quote and a kind
// before the object's name, which SqliteName never produces.
std::string Internal(const char* Kind, const std::string& Name)
{
    // SqliteName's result starts with a double quote, which substr drops so that the new prefix
    // can take its place. If it quotes PK_EMP as "PK_EMP", kind 3I gives """3IPK_EMP", which
    // SQLite reads as the name "3IPK_EMP with one leading quote. The Drop methods of TSchema
    // rebuild names the same way, so kind and suffix must match on both sides.
    return "\"\"\"" + std::string(Kind) + SqliteName(Name).substr(1);
}

// A name for the server's error messages: "SCOTT"."EMP"."EMPNO".
std::string QuotedPath(std::initializer_list<std::string> Parts)
{
    std::string r;
    for (const std::string& p : Parts)
        r += (r.empty() ? "\"" : ".\"") + p + "\"";
    return r;
}

// A SELECT for a trigger's body. ABORT undoes the changes of the failing statement but leaves the
// transaction open. The message is built when the trigger is created and is stored in the
// trigger's text. NotNullTriggers appends a WHERE to the result, so it must stay a plain SELECT
// without a WHERE or a semicolon of its own.
std::string Raise(sb4 Code, const std::string& Arg)
{
    return "SELECT RAISE(ABORT, " + SqliteLiteral(OraErrorText(Code, {Arg})) + ")";
}

// An SQL expression to splice into a statement's text, not a value to bind: SQLite works out the
// time when the statement runs.
std::string Now() { return "datetime('now', 'localtime')"; }

// --- Tokens of one statement

class TParser
{
public:
    // Keeps references to the text and the token list, so both must outlive the parser. The list
    // must hold at least one token and end with a tkEnd token, which the methods below use as
    // their stop mark. Actions that run later therefore take copies of what they need and not the
    // parser.
    TParser(const std::string& AText, const std::vector<TToken>& ATokens) : Text(AText), Tokens(ATokens) {}

    const TToken& Peek(size_t K = 0) const
    {
        // Looking past the end gives the last token, so callers can test a second token ahead
        // without checking whether there is one.
        return Tokens[P + K < Tokens.size() ? P + K : Tokens.size() - 1];
    }
    const TToken& Take()
    {
        // The end token is handed out but not passed, so further calls give it again and P stays a
        // valid index.
        const TToken& t = Peek();
        if (t.Kind != tkEnd)
            ++P;
        return t;
    }
    // Moves on only when the word matches, so a chain of Accept calls can try one alternative
    // after the other from the same place.
    bool Accept(const char* Word)
    {
        if (!Peek().Is(Word))
            return false;
        ++P;
        return true;
    }
    void Expect(const char* Word, sb4 Code)
    {
        // The error points at the token found in place of the expected word, since a failed Accept
        // has not moved.
        if (!Accept(Word))
            throw EOra(Code, {}, Peek().Offset);
    }
    bool IsName() const { return Peek().Kind == tkName || Peek().Kind == tkQuotedName; }
    std::string Name(sb4 Code, size_t* Offset = nullptr)
    {
        // ORA-00904 names the offending identifier in its message, so that code gets the token's
        // text as an argument and the others get none. Offset is written only on success and
        // before the token is taken.
        if (!IsName())
            throw EOra(Code, Code == 904 ? std::vector<std::string>{Peek().Text} : std::vector<std::string>{},
                       Peek().Offset);
        if (Offset)
            *Offset = Peek().Offset;
        return Take().Text;
    }
    int64_t Integer(sb4 Code)
    {
        bool negative = Accept("-");
        const TToken& t = Peek();
        // Takes plain digits only, so a decimal point or an exponent is refused. With at most 18
        // digits the value stays below 10 to the 18th, well inside 64 bits, so stoll cannot
        // overflow and the negation cannot either.
        if (t.Kind != tkNumber || t.Text.find_first_not_of("0123456789") != std::string::npos ||
            t.Text.size() > 18)
            throw EOra(Code, {}, t.Offset);
        Take();
        int64_t v = std::stoll(t.Text);
        return negative ? -v : v;
    }
    // A number as the catalog keeps it: an integer when it is one within 64 bits, else a real.
    TValue Number(sb4 Code)
    {
        bool negative = Accept("-");
        const TToken& t = Peek();
        if (t.Kind != tkNumber)
            throw EOra(Code, {}, t.Offset);
        Take();
        // Uses the same limit of 18 digits as Integer, but longer numbers and those with a point
        // or exponent become reals instead of errors. A MAXVALUE of 27 nines is kept as the double
        // next to 1e27.
        if (t.Text.find_first_not_of("0123456789") == std::string::npos && t.Text.size() <= 18)
            return I(negative ? -std::stoll(t.Text) : std::stoll(t.Text));
        double v = strtod(t.Text.c_str(), nullptr);
        return TValue::OfReal(negative ? -v : v);
    }
    void End()
    {
        // A leftover semicolon gets ORA-00911 (invalid character), anything else ORA-00933
        // (command not properly ended).
        if (Peek().Kind != tkEnd)
            throw EOra(Peek().Is(";") ? 911 : 933, {}, Peek().Offset);
    }
    // The bytes from token From up to the start of token To.
    std::string Between(size_t From, size_t To) const
    {
        // Blanks and line breaks before token To are part of the result, which is why callers that
        // store the text pass it through TrimEnd.
        return Text.substr(Tokens[From].Offset, Tokens[To].Offset - Tokens[From].Offset);
    }
    // Skips a parenthesised group starting at the current "("; returns the index of its ")".
    size_t SkipGroup()
    {
        // The parser must stand on the opening parenthesis. For "(a, (b))" the depth runs 1, 2, 1,
        // 0, and the last step returns the index of the closing one while P moves past it.
        // Reaching the end first is ORA-00907.
        int depth = 0;
        for (;;) {
            const TToken& t = Peek();
            if (t.Kind == tkEnd)
                throw EOra(907, {}, t.Offset);
            if (t.Is("("))
                ++depth;
            else if (t.Is(")") && --depth == 0)
                return P++;
            ++P;
        }
    }
    // Physical and storage clauses, which the stand-in accepts and ignores; the tablespace
    // named, if any.
    std::string SkipPhysical()
    {
        // Each round takes one clause and the loop ends with the first round that takes none, so
        // the clauses may come in any order. The number after a word of the first list is
        // optional, as in a bare PARALLEL. If TABLESPACE appears twice, the last name counts.
        static const char* const kWithNumber[] = {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "PARALLEL"};
        static const char* const kWords[] = {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS",
                                             "CACHE",   "NOCACHE",   "NOPARALLEL", "MONITORING",
                                             "NOMONITORING", "COMPUTE", "STATISTICS", "ONLINE",
                                             "NOSORT", "REVERSE", "ENABLE", "VALIDATE", "NOVALIDATE"};
        std::string tablespace;
        for (;;) {
            if (Accept("TABLESPACE")) {
                tablespace = Name(922);
                continue;
            }
            if (Peek().Is("STORAGE") && Peek(1).Is("(")) {
                Take();
                SkipGroup();
                continue;
            }
            bool taken = false;
            for (const char* w : kWithNumber)
                if (!taken && Accept(w)) {
                    if (Peek().Kind == tkNumber)
                        Take();
                    taken = true;
                }
            for (const char* w : kWords)
                if (!taken && Accept(w))
                    taken = true;
            if (!taken)
                return tablespace;
        }
    }

    const std::string& Text;
    const std::vector<TToken>& Tokens;
    // The index of the current token. Callers use it directly to remember a place, to go back to
    // it after looking ahead, or to jump to a token they found themselves.
    size_t P = 0;
};

// --- The statement handed back by CompileDdl

class TDdlStatement : public TSqlStatement
{
public:
    // Holds the action built at compile time and the optional step that follows a successful run.
    // The session is kept by reference and so must outlive the statement. The placeholder and
    // column lists stay empty: DDL has no binds here and gives no rows.
    TDdlStatement(TSession& ASession, std::function<void()> AAction, std::function<void()> AAfter)
        : FSession(ASession), FAction(std::move(AAction)), FAfter(std::move(AAfter))
    {
    }
    bool IsQuery() const override { return false; }
    bool IsDdl() const override { return true; }
    const std::vector<TPlaceholder>& Placeholders() const override { return FPlaceholders; }
    const std::vector<TColumnDesc>& Columns() const override { return FColumns; }
    uint64_t Run(const std::vector<TValue>&) override
    {
        // A nonzero result is the code of the error to report. It is tested before the transaction
        // is opened, so there is nothing to undo on this path.
        if (sb4 code = UseSchema(FSession))
            throw EOra(code);
        sqlite3* db = FSession.Db;
        // Its writes are reserved before it reads: a read lock that has to grow into a write
        // lock cannot wait for another session's writes (SQLite refuses at once, since both
        // could wait for ever), while reserving first waits as long as the busy timeout.
        bool own = sqlite3_get_autocommit(db) != 0;
        // With a transaction already open in the session, own is false: the savepoint then nests
        // inside it, and the final commit is left to whoever began it.
        if (own && !ExecSql(db, "BEGIN IMMEDIATE"))
            throw SqliteError(db);
        try {
            // The savepoint undoes a failed action in both cases, whether the transaction is this
            // statement's own or one with earlier work in it that must survive the failure.
            Exec(db, "SAVEPOINT standin_ddl");
            try {
                FAction();
                Exec(db, "RELEASE standin_ddl");
            } catch (...) {
                // ROLLBACK TO undoes the work but keeps the savepoint on the stack, so RELEASE
                // must follow to remove it. Both go through ExecSql and their results are ignored:
                // Exec would throw on a failure and replace the error that the caller should see.
                ExecSql(db, "ROLLBACK TO standin_ddl");
                ExecSql(db, "RELEASE standin_ddl");
                throw;
            }
            if (own && !ExecSql(db, "COMMIT"))
                throw SqliteError(db);
        } catch (...) {
            // SQLite ends the transaction by itself after some errors, such as a full disk, and a
            // ROLLBACK would then fail. A COMMIT refused because the database is busy leaves it
            // open, and that case is rolled back here.
            if (own && !sqlite3_get_autocommit(db))
                ExecSql(db, "ROLLBACK");
            throw;
        }
        // Runs after the savepoint is released and an own transaction is committed, because its
        // work, deleting a file for DROP USER, cannot be rolled back. A failed action skips it.
        if (FAfter)
            FAfter();
        return 0;
    }
    bool Next(std::vector<TValue>&) override { return false; }
    void Close() override {}

private:
    TSession& FSession;
    std::function<void()> FAction;
    std::function<void()> FAfter;
    std::vector<TPlaceholder> FPlaceholders;
    std::vector<TColumnDesc> FColumns;
};

// --- The schema's objects

// What CREATE and DROP share for one session.
class TSchema
{
public:
    // Built inside the actions, so it takes the session's user and connection as they are when the
    // statement runs, not when it was compiled. The checks made through it see the catalog inside
    // the statement's transaction.
    explicit TSchema(TSession& ASession) : Session(ASession), Db(ASession.Db), User(ASession.User) {}

    // Table quotes an Oracle name and puts the schema before it. Qualified takes a name that is
    // already quoted for SQLite, such as one from Internal or UniqueIndex, and must not quote it
    // again.
    std::string Table(const std::string& Name) const { return SqliteName(User) + "." + SqliteName(Name); }
    std::string Qualified(const std::string& SqliteObject) const { return SqliteName(User) + "." + SqliteObject; }

    int64_t NextNumber(const char* Counter, int64_t First)
    {
        // First counts only while the counter has no row; after that the stored value is returned
        // and one more is stored. OBJECT_ID thus runs 30001, 30002 and so on. The inner block
        // finalizes the query before the same table is written. A rolled back action also rolls
        // back the counter.
        int64_t n = First;
        {
            TCatalogQuery q(Db, "SELECT VALUE FROM main.STANDIN_COUNTERS WHERE NAME = ?", {T(Counter)});
            if (q.Step())
                n = q.Int(0);
        }
        Exec(Db, "INSERT OR REPLACE INTO main.STANDIN_COUNTERS VALUES (?, ?)", {T(Counter), I(n + 1)});
        return n;
    }
    std::string SystemName()
    {
        char b[32];
        // Padded to six digits: the first name is SYS_C004711.
        snprintf(b, sizeof b, "SYS_C%06lld", static_cast<long long>(NextNumber("SYS_C", 4711)));
        return b;
    }

    // Tables, views, sequences, stored code and private synonyms share one namespace.
    bool NameInUse(const std::string& Name) const
    {
        // Indexes and triggers are left out, so they may share a name with a table. PACKAGE BODY
        // is left out too, since a body carries the name of its package and would otherwise
        // collide with it.
        return Exists(Db, "SELECT 1 FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ? AND "
                          "OBJECT_TYPE IN ('TABLE', 'VIEW', 'SEQUENCE', 'PROCEDURE', 'FUNCTION', 'PACKAGE', "
                          "'SYNONYM')",
                      {T(User), T(Name)});
    }
    bool HasObject(const std::string& Name, const char* Type) const
    {
        return Exists(Db, "SELECT 1 FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?",
                      {T(User), T(Name), T(Type)});
    }
    void AddObject(const std::string& Name, const char* Type, const std::string& Owner = std::string())
    {
        // An empty Owner stands for the session's user; public synonyms pass PUBLIC. The object
        // number comes from one counter for all kinds. Nothing is checked here, so callers test
        // beforehand whether the name is free.
        Exec(Db, "INSERT INTO main.STANDIN_OBJECTS (OWNER, OBJECT_NAME, OBJECT_TYPE, OBJECT_ID, CREATED, "
                 "LAST_DDL_TIME) VALUES (?, ?, ?, ?, " + Now() + ", " + Now() + ")",
             {T(Owner.empty() ? User : Owner), T(Name), T(Type), I(NextNumber("OBJECT_ID", 30001))});
    }
    int64_t ObjectId(const std::string& Name, const char* Type) const
    {
        // Returns 0 for an object that is not there. AddObject's numbers start at 30001, so 0 does
        // not meet one of them, and deletes that use it find no argument rows of a numbered
        // object.
        TCatalogQuery q(Db, "SELECT OBJECT_ID FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ? AND "
                            "OBJECT_TYPE = ?",
                        {T(User), T(Name), T(Type)});
        return q.Step() ? q.Int(0) : 0;
    }
    // ALL_ARGUMENTS of a package specification or a stand-alone procedure or function.
    void SetArguments(const std::string& Name, const std::string& Type, const std::string& Text)
    {
        // The object's row must exist by now, because the arguments are stored under its number.
        // Old rows go first, so the same call serves CREATE and CREATE OR REPLACE. A package body
        // adds none: its arguments are declared by the specification, whose rows have their own
        // object number.
        int64_t id = ObjectId(Name, Type.c_str());
        Exec(Db, "DELETE FROM main.STANDIN_ARGUMENTS WHERE OWNER = ? AND OBJECT_ID = ?", {T(User), I(id)});
        if (Type == "PACKAGE BODY")
            return;
        // Empty fields are stored as NULL. The package name is likewise NULL for a stand-alone
        // procedure or function, which is how the rows of the two kinds differ.
        auto opt = [](const std::string& V) { return V.empty() ? Null() : T(V); };
        for (const TDeclaredArgument& a : DeclaredArguments(Type, Text))
            Exec(Db, "INSERT INTO main.STANDIN_ARGUMENTS VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                 {T(User), T(a.ObjectName), Type == "PACKAGE" ? T(Name) : Null(), I(id), opt(a.Overload),
                  opt(a.ArgumentName), I(a.Position), I(a.Sequence), opt(a.DataType), T(a.InOut)});
    }
    bool HasPrivilege(const char* Privilege) const
    {
        // A user with the DBA role passes without a row of its own in STANDIN_SYS_PRIVS.
        return IsDba(User) ||
               Exists(Db, "SELECT 1 FROM main.STANDIN_SYS_PRIVS WHERE GRANTEE = ? AND PRIVILEGE = ?",
                      {T(User), T(Privilege)});
    }
    void DropObject(const std::string& Name, const char* Type)
    {
        // Removes the object's row and nothing else. The SQLite object and the rows in the other
        // catalog tables are the business of the more specific Drop methods.
        Exec(Db, "DELETE FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?",
             {T(User), T(Name), T(Type)});
    }
    void CheckFree(const std::string& Name, size_t Offset) const
    {
        if (NameInUse(Name))
            throw EOra(955, {}, Offset);
    }
    bool IsTable(const std::string& Name) const { return HasObject(Name, "TABLE"); }

    // Filled by position from brace lists in ColumnsOf and in TCreateTable's Check, so the order
    // of the fields matters.
    struct TColumnInfo
    {
        std::string Name;
        int Length = 0;
        std::string DataType;
    };
    // The columns of a table or view in COLUMN_ID order.
    std::vector<TColumnInfo> ColumnsOf(const std::string& Table) const
    {
        // A name without columns in the catalog gives an empty list, not an error, so callers
        // check first that the table exists.
        std::vector<TColumnInfo> r;
        TCatalogQuery q(Db, "SELECT COLUMN_NAME, DATA_LENGTH, DATA_TYPE FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = ? AND "
                     "TABLE_NAME = ? ORDER BY COLUMN_ID",
                 {T(User), T(Table)});
        while (q.Step())
            r.push_back({q.Text(0), static_cast<int>(q.Int(1)), q.Text(2)});
        return r;
    }
    const TColumnInfo& Column(const std::vector<TColumnInfo>& Columns, const std::string& Name,
                              size_t Offset) const
    {
        // Returns a reference into the caller's list, valid only as long as that list. Passing a
        // temporary is fine where the result is ignored and the call serves just to raise
        // ORA-00904, as in Comment.
        for (const TColumnInfo& c : Columns)
            if (c.Name == Name)
                return c;
        throw EOra(904, {"\"" + Name + "\""}, Offset);
    }

    // Keeps a trigger of the stand-in's own on Table: its statements run for each row when
    // Condition holds.
    void Trigger(const std::string& Name, const std::string& Event, const std::string& Table,
                 const std::string& Condition, const std::string& Body)
    {
        // Only the trigger's own name carries the schema; the table after ON is looked up in that
        // same schema. Body comes without its last semicolon, which is added here, and may hold
        // several statements joined by semicolons. An empty Condition leaves out WHEN, so the body
        // runs for every row.
        ExecScript(Db, "CREATE TRIGGER " + Qualified(Name) + " " + Event + " ON " + SqliteName(Table) +
                           (Condition.empty() ? "" : " WHEN " + Condition) + " BEGIN " + Body + "; END");
    }
    void DropTriggers(const char* Kind, const std::string& Name, const char* Suffixes)
    {
        // Each letter of Suffixes makes one trigger name: kind 3 with "IUDP" drops 3I, 3U, 3D and
        // 3P. IF EXISTS is needed because a constraint creates only those of the set that its type
        // calls for.
        for (const char* s = Suffixes; *s; ++s)
            ExecScript(Db, "DROP TRIGGER IF EXISTS " + Qualified(Internal((std::string(Kind) + *s).c_str(), Name)));
    }

    // The uniqueness of Columns of Table, as a unique index or a primary or unique key checks
    // it: a key whose columns are all NULL is never compared; one with some NULL columns is a
    // duplicate of another with the same values and NULLs. Indexed: a unique SQLite index on
    // Columns raises the rest, so only keys with some NULL columns are looked up here (SQLite
    // never compares a key holding a NULL).
    void UniqueTriggers(const char* Kind, const std::string& Name, const std::string& Table,
                        const std::vector<std::string>& Columns, const std::string& Reported, bool Indexed)
    {
        // In a key of one column, a NULL means that all of it is NULL, and such keys are not
        // compared. The unique index therefore covers this case alone.
        if (Indexed && Columns.size() < 2)
            return;
        std::string allNull, anyNull, same, of;
        for (const std::string& c : Columns) {
            std::string col = SqliteName(c);
            // IS treats two NULLs as equal, where = would give NULL. For columns A and B, a second
            // row (1, NULL) is therefore a duplicate of the first, while two rows (NULL, NULL) are
            // both accepted because allNull takes them out beforehand.
            allNull += (allNull.empty() ? "" : " AND ") + ("NEW." + col + " IS NULL");
            anyNull += (anyNull.empty() ? "" : " OR ") + ("NEW." + col + " IS NULL");
            same += (same.empty() ? "" : " AND ") + (col + " IS NEW." + col);
            of += (of.empty() ? "" : ", ") + col;
        }
        std::string raise = Raise(1, User + "." + Reported);
        // The text stops inside the EXISTS query, and each trigger below closes it in its own way.
        // The update adds a test on rowid, without which a row whose key is written again
        // unchanged would be found as a duplicate of itself.
        std::string when = (Indexed ? "(" + anyNull + ") AND " : std::string()) + "NOT (" + allNull + ") AND " +
                           "EXISTS (SELECT 1 FROM " + SqliteName(Table) + " WHERE " + same;
        Trigger(Internal((std::string(Kind) + "I").c_str(), Name), "BEFORE INSERT", Table, when + ")", raise);
        Trigger(Internal((std::string(Kind) + "U").c_str(), Name), "BEFORE UPDATE OF " + of, Table,
                when + " AND rowid <> NEW.rowid)", raise);
    }
    // A unique index's SQLite name is the server's message for a duplicate of it, which
    // SQLite's unique-constraint error then names (see SqliteError).
    std::string UniqueIndex(const std::string& Name) const
    {
        // The name depends on the wording of error 1. CREATE and DROP both get it from here; a
        // different wording would leave DropIndex unable to find the indexes in databases made
        // before the change.
        return Qualified(SqliteName(OraErrorText(1, {User + "." + Name})));
    }

    // An index of Table on Columns, in the catalog and in SQLite.
    void CreateIndex(const std::string& Name, size_t Offset, const std::string& Table,
                     const std::vector<std::string>& Columns, const std::vector<bool>& Descending,
                     bool Unique, const std::string& Tablespace)
    {
        // Index names are tested against the indexes alone and not with CheckFree, as they do not
        // share the namespace of tables and views.
        if (Exists(Db, "SELECT 1 FROM main.STANDIN_INDEXES WHERE OWNER = ? AND INDEX_NAME = ?", {T(User), T(Name)}))
            throw EOra(955, {}, Offset);
        std::vector<TColumnInfo> all = ColumnsOf(Table);
        std::string list;
        // Descending must be as long as Columns. Positions in the catalog count from 1, and a
        // column missing from the table ends the loop with ORA-00904; the savepoint around the
        // action then removes the rows already written.
        for (size_t i = 0; i < Columns.size(); ++i) {
            list += (i ? ", " : "") + SqliteName(Columns[i]) + (Descending[i] ? " DESC" : "");
            Exec(Db, "INSERT INTO main.STANDIN_IND_COLUMNS VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {T(User), T(Name), T(User), T(Table), T(Columns[i]), I(static_cast<int64_t>(i + 1)),
                  I(Column(all, Columns[i], Offset).Length), T(Descending[i] ? "DESC" : "ASC")});
        }
        // A unique one ends in a constant so that SQLite's error names the index, not its columns.
        ExecScript(Db, Unique ? "CREATE UNIQUE INDEX " + UniqueIndex(Name) + " ON " + SqliteName(Table) + " (" + list +
                                    ", 0)"
                              : "CREATE INDEX " + Qualified(Internal("1", Name)) + " ON " + SqliteName(Table) + " (" +
                                    list + ")");
        Exec(Db, "INSERT INTO main.STANDIN_INDEXES (OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS, "
                 "TABLESPACE_NAME) VALUES (?, ?, ?, ?, ?, ?)",
             {T(User), T(Name), T(User), T(Table), T(Unique ? "UNIQUE" : "NONUNIQUE"),
              T(Tablespace.empty() ? "USERS" : Tablespace)});
        AddObject(Name, "INDEX");
    }
    // The index of Table on exactly Columns, or "".
    std::string IndexOn(const std::string& Table, const std::vector<std::string>& Columns) const
    {
        // Compares whole column lists in order, so an index on (A, B) matches neither (B, A) nor
        // (A). The result may be an index that is not unique, which is why AddConstraint does not
        // count a found index as enforcing its key. Of several matches the first by name is
        // returned.
        TCatalogQuery q(Db, "SELECT INDEX_NAME, COLUMN_NAME FROM main.STANDIN_IND_COLUMNS WHERE INDEX_OWNER = ? AND "
                     "TABLE_NAME = ? ORDER BY INDEX_NAME, COLUMN_POSITION",
                 {T(User), T(Table)});
        std::map<std::string, std::vector<std::string>> indexes;
        while (q.Step())
            indexes[q.Text(0)].push_back(q.Text(1));
        for (const auto& [name, columns] : indexes)
            if (columns == Columns)
                return name;
        return std::string();
    }
    void DropIndex(const std::string& Name)
    {
        // Whether the index was unique is not looked up: both possible SQLite names are tried, and
        // the missing one does no harm. Kind 2 triggers are those CREATE UNIQUE INDEX made for
        // keys with some NULLs; a key constraint's triggers have kind 3 and go with
        // DropConstraint.
        ExecScript(Db, "DROP INDEX IF EXISTS " + Qualified(Internal("1", Name)));
        ExecScript(Db, "DROP INDEX IF EXISTS " + UniqueIndex(Name));
        DropTriggers("2", Name, "IU");
        Exec(Db, "DELETE FROM main.STANDIN_INDEXES WHERE OWNER = ? AND INDEX_NAME = ?", {T(User), T(Name)});
        Exec(Db, "DELETE FROM main.STANDIN_IND_COLUMNS WHERE INDEX_OWNER = ? AND INDEX_NAME = ?", {T(User), T(Name)});
        DropObject(Name, "INDEX");
    }
    void DropConstraint(const std::string& Name)
    {
        // The triggers are found by the constraint's name, not by table, since those of a foreign
        // key are split between the child and the parent table. The index behind a key is left in
        // place, and DropTable removes it by a separate step.
        DropTriggers("3", Name, "IUDP");
        DropTriggers("4", Name, "IU");
        Exec(Db, "DELETE FROM main.STANDIN_CONSTRAINTS WHERE OWNER = ? AND CONSTRAINT_NAME = ?", {T(User), T(Name)});
        Exec(Db, "DELETE FROM main.STANDIN_CONS_COLUMNS WHERE OWNER = ? AND CONSTRAINT_NAME = ?", {T(User), T(Name)});
    }
    void DropSource(const std::string& Name, const char* Type)
    {
        // The arguments must go first: they are found through the object's number, and DropObject
        // at the end deletes the row that holds it.
        Exec(Db, "DELETE FROM main.STANDIN_ARGUMENTS WHERE OWNER = ? AND OBJECT_ID = ?",
             {T(User), I(ObjectId(Name, Type))});
        Exec(Db, "DELETE FROM main.STANDIN_SOURCE WHERE OWNER = ? AND NAME = ? AND TYPE = ?", {T(User), T(Name), T(Type)});
        DropObject(Name, Type);
    }
    void DropTrigger(const std::string& Name)
    {
        // A trigger's text is kept in STANDIN_SOURCE like stored code, so DropSource removes both
        // the text and the object's row.
        Exec(Db, "DELETE FROM main.STANDIN_TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?", {T(User), T(Name)});
        DropSource(Name, "TRIGGER");
    }
    void DropComments(const std::string& Table)
    {
        Exec(Db, "DELETE FROM main.STANDIN_TAB_COMMENTS WHERE OWNER = ? AND TABLE_NAME = ?", {T(User), T(Table)});
        Exec(Db, "DELETE FROM main.STANDIN_COL_COMMENTS WHERE OWNER = ? AND TABLE_NAME = ?", {T(User), T(Table)});
    }
    void DropView(const std::string& Name)
    {
        // The row in STANDIN_OBJECTS stays. CREATE OR REPLACE VIEW relies on that to keep the
        // view's object number and creation time, while DROP VIEW calls DropObject itself.
        ExecScript(Db, "DROP VIEW IF EXISTS " + Table(Name));
        Exec(Db, "DELETE FROM main.STANDIN_VIEWS WHERE OWNER = ? AND VIEW_NAME = ?", {T(User), T(Name)});
        Exec(Db, "DELETE FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = ? AND TABLE_NAME = ?", {T(User), T(Name)});
    }
    // A view's STATUS follows whether its query finds its objects: INVALID once a table it
    // reads is dropped, VALID again when one of that name comes back. All: every view of the
    // schema, else only the invalid ones (cheap when there are none).
    void CheckViews(bool All)
    {
        // The names are collected and the query finalized before the loop, which updates the very
        // table they are read from.
        std::vector<std::string> views;
        {
            TCatalogQuery q(Db, "SELECT OBJECT_NAME FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_TYPE = 'VIEW'" +
                             std::string(All ? "" : " AND STATUS = 'INVALID'"),
                     {T(User)});
            while (q.Step())
                views.push_back(q.Text(0));
        }
        for (const std::string& v : views) {
            // Preparing a SELECT makes SQLite expand the view and resolve the tables in it, so a
            // missing one shows without running the query. After a failure stmt is null, which
            // sqlite3_finalize accepts.
            sqlite3_stmt* stmt = nullptr;
            std::string sql = "SELECT * FROM " + Table(v);
            bool ok = sqlite3_prepare_v2(Db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
            sqlite3_finalize(stmt);
            Exec(Db, "UPDATE main.STANDIN_OBJECTS SET STATUS = ? WHERE OWNER = ? AND OBJECT_NAME = ? AND "
                     "OBJECT_TYPE = 'VIEW'",
                 {T(ok ? "VALID" : "INVALID"), T(User), T(v)});
        }
    }

    bool IsDba(const std::string& Name) const
    {
        return Exists(Db, "SELECT 1 FROM main.STANDIN_ROLE_PRIVS WHERE GRANTEE = ? AND GRANTED_ROLE = 'DBA'",
                      {T(Name)});
    }
    void RequireDba() const
    {
        if (!IsDba(User))
            throw EOra(1031);
    }

    TSession& Session;
    sqlite3* Db;
    std::string User;
};

// [owner.]name where the owner can only be the session's user.
std::string ObjectName(TParser& P, TSession& Session, sb4 Code, size_t* Offset)
{
    // Offset must not be null, because the owner's position is read back through it. For SCOTT.EMP
    // it ends up at EMP, while an owner other than the session's user is reported at SCOTT. A dot
    // that is not followed by a name stays unread for the caller to refuse.
    std::string name = P.Name(Code, Offset);
    if (P.Peek().Is(".") && (P.Peek(1).Kind == tkName || P.Peek(1).Kind == tkQuotedName)) {
        P.Take();
        size_t ownerOffset = *Offset;
        std::string owner = name;
        name = P.Name(Code, Offset);
        if (owner != Session.User)
            throw EOra(1031, {}, ownerOffset);
    }
    return name;
}

// A parenthesised list of column names.
std::vector<std::string> ColumnList(TParser& P, std::vector<size_t>* Offsets = nullptr)
{
    // Offsets, when given, grows in step with the names, so that an error found later can point at
    // the very column. An empty list is refused, as the first thing after the parenthesis must be
    // a name.
    std::vector<std::string> names;
    P.Expect("(", 906);
    do {
        size_t offset = 0;
        names.push_back(P.Name(904, &offset));
        if (Offsets)
            Offsets->push_back(offset);
    } while (P.Accept(","));
    P.Expect(")", 907);
    return names;
}

// Trailing blanks and line breaks go: a unit's text ends with its last character.
std::string TrimEnd(const std::string& S)
{
    // A text of nothing but blanks and line breaks becomes empty.
    size_t e = S.find_last_not_of(" \t\r\n");
    return e == std::string::npos ? std::string() : S.substr(0, e + 1);
}

// --- CREATE TABLE

struct TColumnDef
{
    std::string Name;
    size_t Offset = 0;
    std::string DataType;
    int Length = 0;
    // Stored in the dictionary as they are, NULL where the type has none: both are NULL for
    // NUMBER, NUMBER(10) has 10 and 0, NUMBER(*,2) has NULL and 2, INTEGER has NULL and 0, and
    // FLOAT has 126 and NULL.
    TValue Precision, Scale;
    bool HasDefault = false;
    std::string Default;
    // Set by a NOT NULL of the column's own and also by Check for the columns of a primary key.
    // NotNullTriggers and Enforce both read it, so Check must have run before them.
    bool NotNull = false;
    bool Typeless = false; // a foreign key column that takes the type of the key it refers to
};

// One constraint as parsed, whether it was written beside a column or on its own. Type is the
// letter the dictionary stores: C for CHECK and NOT NULL, P for a primary key, U for a unique key
// and R for a foreign key. ColumnOffsets runs parallel to Columns and serves error positions
// alone.
struct TConstraintDef
{
    std::string Name; // empty: system-named
    size_t Offset = 0;
    char Type = 'C';
    std::vector<std::string> Columns;
    std::vector<size_t> ColumnOffsets;
    std::string Condition; // CHECK: as written
    // Positions in the token list: the range starts after the opening parenthesis and ends before
    // the closing one. AddConstraint uses them after the parser is gone, against the copy of the
    // list that TCreateTable keeps.
    size_t CondFrom = 0, CondTo = 0; // CHECK: its tokens
    bool IsNotNull = false;
    std::string RefTable;
    size_t RefOffset = 0;
    std::vector<std::string> RefColumns;
    std::string DeleteRule = "NO ACTION";
    // Has to be recorded while parsing, because Run fills in the empty names and Name no longer
    // tells afterwards who chose it.
    bool UserNamed = false;
    std::string CheckSql; // CHECK: the condition for a trigger
};

// Reads one type and fills DataType, Length, Precision and Scale as the dictionary keeps them.
// Lengths and ranges are checked after the number is read, and the error points at the number, not
// at the type's name.
void ParseType(TParser& P, TColumnDef& C)
{
    const TToken& t = P.Peek();
    if (t.Kind != tkName)
        throw EOra(902, {}, t.Offset);
    P.Take();
    // Reads an optional or required length in parentheses. Zero has an error of its own,
    // ORA-01723, and other values out of range get ORA-00910. BYTE or CHAR after the number is
    // accepted and changes nothing: VARCHAR2(10 CHAR) has the length 10.
    auto length = [&](int Max, bool Required, int Default) {
        if (!P.Peek().Is("(")) {
            if (Required)
                throw EOra(906, {}, P.Peek().Offset);
            return Default;
        }
        P.Take();
        size_t at = P.Peek().Offset;
        int64_t n = P.Integer(910);
        if (P.Accept("BYTE") || P.Accept("CHAR")) {
        }
        P.Expect(")", 907);
        if (n == 0)
            throw EOra(1723, {}, at);
        if (n < 0 || n > Max)
            throw EOra(910, {}, at);
        return static_cast<int>(n);
    };
    // Refers to the text inside the token list, so it stays valid after the parser has moved on.
    const std::string& w = t.Text;
    if (w == "NUMBER") {
        C.DataType = "NUMBER";
        C.Length = 22;
        if (P.Accept("(")) {
            // NUMBER(*,s) has a scale but no precision; NUMBER(*) is a bare NUMBER.
            if (!P.Accept("*")) {
                size_t at = P.Peek().Offset;
                int64_t p = P.Integer(1727);
                if (p < 1 || p > 38)
                    throw EOra(1727, {}, at);
                // A precision brings scale 0 with it, which a second number then replaces:
                // NUMBER(10) ends as 10 and 0, NUMBER(10,2) as 10 and 2. With an asterisk in its
                // place the precision stays NULL.
                C.Precision = I(p);
                C.Scale = I(0);
            }
            if (P.Accept(",")) {
                size_t at = P.Peek().Offset;
                int64_t s = P.Integer(1728);
                if (s < -84 || s > 127)
                    throw EOra(1728, {}, at);
                C.Scale = I(s);
            }
            P.Expect(")", 907);
        }
    } else if (w == "FLOAT" || w == "REAL" || (w == "DOUBLE" && P.Accept("PRECISION"))) {
        // FLOAT(p) counts binary digits; the dictionary keeps p and no scale.
        C.DataType = "FLOAT";
        C.Length = 22;
        // REAL stands for 63 binary digits, DOUBLE PRECISION and a bare FLOAT for 126. A DOUBLE
        // without PRECISION does not come here but ends in ORA-00902 below.
        int64_t p = w == "REAL" ? 63 : 126;
        if (w == "FLOAT" && P.Accept("(")) {
            size_t at = P.Peek().Offset;
            p = P.Integer(1724);
            if (p < 1 || p > 126)
                throw EOra(1724, {}, at);
            P.Expect(")", 907);
        }
        C.Precision = I(p);
    } else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
        // Scale 0 with a NULL precision is what sets INTEGER apart from a bare NUMBER in the
        // dictionary, and CatalogColumnDesc describes it with precision 38.
        C.DataType = "NUMBER";
        C.Length = 22;
        C.Scale = I(0);
    } else if (w == "VARCHAR2" || w == "VARCHAR") {
        C.DataType = "VARCHAR2";
        C.Length = length(4000, true, 0);
    } else if (w == "CHAR") {
        C.DataType = "CHAR";
        C.Length = length(2000, false, 1);
    } else if (w == "RAW") {
        C.DataType = "RAW";
        C.Length = length(2000, true, 0);
    } else if (w == "DATE") {
        C.DataType = "DATE";
        C.Length = 7;
    } else if (w == "LONG") {
        C.DataType = P.Accept("RAW") ? "LONG RAW" : "LONG";
        C.Length = 0;
    } else if (w == "CLOB" || w == "BLOB") {
        C.DataType = w;
        C.Length = 4000;
    } else {
        throw EOra(902, {}, t.Offset);
    }
}

// These words end a DEFAULT expression and begin a column constraint, so ColumnDef uses one test
// for both. The word NULL is among them, which needs care where it is itself the default.
bool IsConstraintStart(const TToken& T)
{
    return T.Is("CONSTRAINT") || T.Is("NOT") || T.Is("PRIMARY") || T.Is("UNIQUE") || T.Is("REFERENCES") ||
           T.Is("CHECK") || T.Is("NULL");
}

void ParseReferences(TParser& P, TConstraintDef& C)
{
    P.Expect("REFERENCES", 905);
    C.Type = 'R';
    size_t offset = 0;
    C.RefTable = P.Name(903, &offset);
    C.RefOffset = offset;
    if (P.Peek().Is(".")) {
        P.Take();
        C.RefTable = P.Name(903, &C.RefOffset);
    }
    // An empty RefColumns means that the primary key of the table is referred to. It cannot be
    // resolved here, as the parser has no view of the catalog; KeyColumns and AddConstraint do it
    // when the statement runs.
    if (P.Peek().Is("("))
        C.RefColumns = ColumnList(P);
    // CASCADE and SET NULL are the two rules that can be written. Without ON DELETE the default of
    // the struct stays, and Enforce then refuses to delete a row that has children.
    if (P.Accept("ON")) {
        P.Expect("DELETE", 905);
        if (P.Accept("CASCADE"))
            C.DeleteRule = "CASCADE";
        else {
            P.Expect("SET", 905);
            P.Expect("NULL", 905);
            C.DeleteRule = "SET NULL";
        }
    }
}

void ParseCheck(TParser& P, TConstraintDef& C)
{
    P.Expect("CHECK", 905);
    C.Type = 'C';
    if (!P.Peek().Is("("))
        throw EOra(906, {}, P.Peek().Offset);
    // Records where the condition lies without looking into it. A CHECK may stand before columns
    // that are declared later, so translating it has to wait until Check knows all of them.
    size_t open = P.P;
    size_t close = P.SkipGroup();
    C.CondFrom = open + 1;
    C.CondTo = close;
    if (C.CondTo == C.CondFrom)
        throw EOra(936, {}, P.Tokens[close].Offset);
    C.Condition = TrimEnd(P.Between(C.CondFrom, C.CondTo));
}

// The state words after a constraint, accepted as a server takes them.
void SkipConstraintState(TParser& P)
{
    // Words may repeat and come in any order. After USING INDEX the storage clauses are skipped
    // and a tablespace named there is dropped.
    for (;;) {
        if (P.Accept("USING")) {
            P.Expect("INDEX", 905);
            P.SkipPhysical();
        } else if (!P.Accept("ENABLE") && !P.Accept("VALIDATE")) {
            return;
        }
    }
}

// A CHECK condition for a trigger's WHEN: columns read from NEW. Only plain comparisons,
// IN, BETWEEN, IS NULL and AND/OR/NOT are taken, and within each comparison only values of one
// kind (numbers, or VARCHAR2 text, or dates), which SQLite compares as the server does: where
// the server would convert one side or pad CHAR values, the condition is refused rather than
// guessed.
std::string TranslateCheck(const TParser& P, size_t From, size_t To, const std::vector<TSchema::TColumnInfo>& Columns)
{
    static const std::set<std::string> kWords = {"AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN"};
    static const std::set<std::string> kOperators = {"=", "<>", "!=", "^=", "<", ">", "<=", ">=", "+", "-", "*", "(", ")", ","};
    std::string out;
    char kind = 0; // of the comparison being read: 'N' number, 'T' text, 'D' date
    // Records the kind of the first operand in a comparison and refuses a later one of another
    // kind. In SAL > 0 AND NAME = 'X' the kind is N, is cleared at AND, and is then T. A column
    // type without a kind, such as CHAR or RAW, comes in as a question mark and is refused at
    // once.
    auto take = [&](char Kind, size_t Offset) {
        if (Kind == '?' || (kind && kind != Kind))
            throw EOra(3001, {}, Offset);
        kind = Kind;
    };
    for (size_t i = From; i < To; ++i) {
        const TToken& t = P.Tokens[i];
        std::string piece;
        if (t.Kind == tkName && kWords.count(t.Text)) {
            piece = t.Text;
            if (t.Text == "AND" || t.Text == "OR" || t.Text == "NOT")
                kind = 0;
        } else if (t.Kind == tkName || t.Kind == tkQuotedName) {
            // A name followed by a parenthesis is a function call and gets ORA-03001 before it is
            // looked up as a column. IN has such a parenthesis too, but it was taken as a keyword
            // above.
            if (i + 1 < To && P.Tokens[i + 1].Is("("))
                throw EOra(3001, {}, t.Offset);
            const TSchema::TColumnInfo* column = nullptr;
            for (const TSchema::TColumnInfo& c : Columns)
                if (c.Name == t.Text)
                    column = &c;
            // The words listed here are valid SQL that this translation does not support. To the
            // tokenizer they are ordinary names, so without the test they would be reported as
            // unknown columns.
            if (!column)
                throw EOra(t.Kind == tkName && (t.Text == "LIKE" || t.Text == "CASE" || t.Text == "EXISTS" ||
                                                 t.Text == "SELECT" || t.Text == "ESCAPE")
                               ? 3001
                               : 904,
                           {"\"" + t.Text + "\""}, t.Offset);
            take(column->DataType == "NUMBER" || column->DataType == "FLOAT" ? 'N'
                 : column->DataType == "VARCHAR2"                              ? 'T'
                 : column->DataType == "DATE"                                  ? 'D'
                                                                               : '?',
                 t.Offset);
            piece = "NEW." + SqliteName(t.Text);
        } else if (t.Kind == tkString) {
            take('T', t.Offset);
            // The server takes an empty string literal for NULL, while SQLite would compare it as
            // a text of length 0.
            piece = t.Text.empty() ? "NULL" : SqliteLiteral(t.Text);
        } else if (t.Kind == tkNumber) {
            take('N', t.Offset);
            piece = t.Text;
        } else if (t.Kind == tkOperator && kOperators.count(t.Text)) {
            // The server's three ways to write "not equal" become one, as SQLite has no ^=
            // operator.
            piece = t.Text == "!=" || t.Text == "^=" ? "<>" : t.Text;
        } else {
            throw EOra(3001, {}, t.Offset);
        }
        out += (out.empty() ? "" : " ") + piece;
    }
    return out;
}

// CREATE TABLE in two stages: the constructor parses the whole statement and checks what needs no
// catalog, and Run later creates the table, its rows in the catalog, its constraints and their
// triggers. Between the two stages the parser is gone, so what Run needs is held in the fields.
// Run must be called inside the savepoint of TDdlStatement, because it leaves its partial work
// behind when it throws.
class TCreateTable
{
public:
    TCreateTable(TSession& ASession, TParser& P) : FSession(ASession), FTokens(P.Tokens)
    {
        FName = ObjectName(P, ASession, 903, &FOffset);
        // CREATE TABLE t [(names)] AS query, which the stand-in does not do.
        if (P.Peek().Is("AS"))
            throw EOra(3001, {}, P.Peek().Offset);
        // Looks past the parentheses and storage clauses for AS and then goes back to the start.
        // Without this, a list of bare names before AS would fail as a column without a type,
        // ORA-00902, instead of being reported as not supported.
        if (P.Peek().Is("(")) {
            size_t start = P.P;
            size_t close = P.SkipGroup();
            P.P = close + 1;
            P.SkipPhysical();
            if (P.Peek().Is("AS"))
                throw EOra(3001, {}, P.Peek().Offset);
            P.P = start;
        }
        P.Expect("(", 906);
        // A table may have one LONG or LONG RAW column; the second one is reported at its own
        // name.
        int longs = 0;
        do {
            if (IsTableConstraint(P.Peek()))
                FConstraints.push_back(TableConstraint(P));
            else {
                ColumnDef(P);
                const TColumnDef& c = FColumns.back();
                if (c.DataType == "LONG" || c.DataType == "LONG RAW")
                    if (++longs > 1)
                        throw EOra(1754, {}, c.Offset);
            }
        } while (P.Accept(","));
        P.Expect(")", 907);
        FTablespace = P.SkipPhysical();
        if (P.Peek().Is("AS"))
            throw EOra(3001, {}, P.Peek().Offset);
        if (P.Peek().Kind != tkEnd)
            throw EOra(922, {}, P.Peek().Offset);
        // Comes last because constraints may name columns that are declared after them, and must
        // come before the constructor returns because it still reads the parser's tokens.
        Check(P);
    }

    void Run()
    {
        TSchema s(FSession);
        s.CheckFree(FName, FOffset);
        // Catches a name used twice in this statement as well as one already in the catalog.
        // Constraints without a name are passed over, as theirs come from a counter further down.
        std::set<std::string> names;
        for (TConstraintDef& c : FConstraints) {
            if (c.Name.empty())
                continue;
            if (!names.insert(c.Name).second ||
                Exists(s.Db, "SELECT 1 FROM main.STANDIN_CONSTRAINTS WHERE OWNER = ? AND CONSTRAINT_NAME = ?",
                       {T(s.User), T(c.Name)}))
                throw EOra(2264, {}, c.Offset);
        }
        std::string cols;
        // The SQLite columns get no declared type, so SQLite applies no conversion to what is
        // stored in them. The Oracle types exist only in STANDIN_TAB_COLUMNS.
        for (const TColumnDef& c : FColumns)
            cols += (cols.empty() ? "" : ", ") + SqliteName(c.Name);
        ExecScript(s.Db, "CREATE TABLE " + s.Table(FName) + " (" + cols + ")");
        Exec(s.Db, "INSERT INTO main.STANDIN_TABLES (OWNER, TABLE_NAME, TABLESPACE_NAME) VALUES (?, ?, ?)",
             {T(s.User), T(FName), T(FTablespace.empty() ? "USERS" : FTablespace)});
        s.AddObject(FName, "TABLE");
        // Must come before the column rows are written, since these are filled from FColumns and a
        // foreign key column without a type gets its type here.
        TypeFromKeys(s);
        // The dictionary's column numbers start at 1. A column without a DEFAULT has NULL for both
        // the length and the text of it.
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const TColumnDef& c = FColumns[i];
            Exec(s.Db, "INSERT INTO main.STANDIN_TAB_COLUMNS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {T(s.User), T(FName), T(c.Name), T(c.DataType), I(c.Length), c.Precision, c.Scale,
                  T(c.NotNull ? "N" : "Y"), I(static_cast<int64_t>(i + 1)),
                  c.HasDefault ? I(static_cast<int64_t>(c.Default.size())) : Null(),
                  c.HasDefault ? T(c.Default) : Null()});
        }
        // System names need the counter in the database, so they are given out here and not while
        // parsing. They must be in place before AddConstraint, which also names the index and the
        // triggers after the constraint.
        for (TConstraintDef& c : FConstraints)
            if (c.Name.empty())
                c.Name = s.SystemName();
        // Keys first, so that a foreign key may refer to a key of the same table.
        for (const TConstraintDef& c : FConstraints)
            if (c.Type != 'R')
                AddConstraint(s, c);
        for (const TConstraintDef& c : FConstraints)
            if (c.Type == 'R')
                AddConstraint(s, c);
        // Last of the enforcement, and once for the table: it covers NOT NULL columns and those of
        // the primary key together, so AddConstraint makes no triggers for NOT NULL.
        NotNullTriggers(s);
        // The new table may be the one an invalid view was waiting for.
        s.CheckViews(false);
    }

private:
    static bool IsTableConstraint(const TToken& T)
    {
        return T.Is("CONSTRAINT") || T.Is("PRIMARY") || T.Is("UNIQUE") || T.Is("FOREIGN") || T.Is("CHECK");
    }

    TConstraintDef TableConstraint(TParser& P)
    {
        TConstraintDef c;
        // Errors about a constraint point at its name if it has one, else at the keyword that
        // starts it.
        c.Offset = P.Peek().Offset;
        if (P.Accept("CONSTRAINT")) {
            c.Name = P.Name(904, &c.Offset);
            c.UserNamed = true;
        }
        // A reference into the token list, so it still names the first keyword after Accept has
        // moved on.
        const TToken& kind = P.Peek();
        if (P.Accept("PRIMARY")) {
            P.Expect("KEY", 905);
            c.Type = 'P';
            c.Columns = ColumnList(P, &c.ColumnOffsets);
        } else if (P.Accept("UNIQUE")) {
            c.Type = 'U';
            c.Columns = ColumnList(P, &c.ColumnOffsets);
        } else if (P.Accept("FOREIGN")) {
            P.Expect("KEY", 905);
            // The columns read here are those of this table. ParseReferences adds the other side
            // and turns the type into R.
            c.Columns = ColumnList(P, &c.ColumnOffsets);
            ParseReferences(P, c);
        } else if (kind.Is("CHECK")) {
            ParseCheck(P, c);
        } else {
            throw EOra(902, {}, kind.Offset);
        }
        if (c.Name.empty())
            c.Offset = kind.Offset;
        SkipConstraintState(P);
        return c;
    }

    void ColumnDef(TParser& P)
    {
        TColumnDef c;
        c.Name = P.Name(904, &c.Offset);
        for (const TColumnDef& other : FColumns)
            if (other.Name == c.Name)
                throw EOra(957, {}, c.Offset);
        // A column may go without a type when a foreign key gives it one, as in "DEPTNO REFERENCES
        // DEPT". Whether that is so cannot be known yet, since the foreign key may follow as a
        // table constraint; Check decides it.
        if (P.Peek().Is("REFERENCES") || P.Peek().Is("CONSTRAINT"))
            c.Typeless = true;
        else
            ParseType(P, c);
        if (P.Accept("DEFAULT")) {
            // The default's text as written: from its first token to the comma, the closing
            // parenthesis or the next constraint, blanks and line breaks included.
            size_t from = P.P;
            // Commas and closing parentheses end the text only at depth 0, so those inside a
            // function call belong to it. Constraint words end it only after the first token: in
            // DEFAULT NULL NOT NULL the first NULL is the value and NOT starts the constraint.
            // CONSTRAINT ends it even in first place, which then leaves an empty default and
            // ORA-00936.
            int depth = 0;
            for (;; P.Take()) {
                const TToken& t = P.Peek();
                if (t.Kind == tkEnd)
                    throw EOra(907, {}, t.Offset);
                if (depth == 0 && (t.Is(",") || t.Is(")") ||
                                   (P.P > from && IsConstraintStart(t)) || t.Is("CONSTRAINT")))
                    break;
                if (t.Is("("))
                    ++depth;
                else if (t.Is(")"))
                    --depth;
            }
            if (P.P == from)
                throw EOra(936, {}, P.Peek().Offset);
            c.HasDefault = true;
            c.Default = P.Between(from, P.P);
            // Only an expression a server takes: the DEFAULT is evaluated on every INSERT.
            try {
                ParseExpressionText(c.Default, Tokenize(c.Default));
            } catch (EOra& e) {
                // The expression is tokenized on its own, so its error offsets count from its
                // first character and are moved to their place in the whole statement.
                e.Offset += P.Tokens[from].Offset;
                throw;
            }
        }
        // The column joins the list before its constraints are read, because NOT NULL sets the
        // flag through FColumns.back().
        FColumns.push_back(c);
        for (;;) {
            TConstraintDef k;
            k.Offset = P.Peek().Offset;
            if (P.Peek().Is("CONSTRAINT")) {
                P.Take();
                k.Name = P.Name(904, &k.Offset);
                k.UserNamed = true;
            } else if (!IsConstraintStart(P.Peek()))
                break;
            const TToken& kind = P.Peek();
            if (k.Name.empty())
                k.Offset = kind.Offset;
            // A constraint beside a column covers that column alone, and for PRIMARY KEY, UNIQUE
            // and REFERENCES this gives the same structure as the form written separately. For a
            // CHECK it is replaced when the dictionary rows are written.
            k.Columns = {c.Name};
            k.ColumnOffsets = {c.Offset};
            // A plain NULL states the default and makes no constraint. The loop goes on, since
            // other constraints may follow.
            if (P.Accept("NULL")) {
                if (!k.Name.empty())
                    throw EOra(3001, {}, kind.Offset);
                continue;
            }
            if (P.Accept("NOT")) {
                P.Expect("NULL", 905);
                k.Type = 'C';
                k.IsNotNull = true;
                // The dictionary shows NOT NULL as a CHECK with this condition. It is text for the
                // catalog only; IsNotNull keeps it out of TranslateCheck.
                k.Condition = "\"" + c.Name + "\" IS NOT NULL";
                FColumns.back().NotNull = true;
            } else if (P.Accept("PRIMARY")) {
                P.Expect("KEY", 905);
                k.Type = 'P';
            } else if (P.Accept("UNIQUE")) {
                k.Type = 'U';
            } else if (kind.Is("REFERENCES")) {
                ParseReferences(P, k);
            } else if (kind.Is("CHECK")) {
                ParseCheck(P, k);
            } else {
                throw EOra(902, {}, kind.Offset);
            }
            SkipConstraintState(P);
            FConstraints.push_back(k);
        }
    }

    // What can be checked without the catalog: key columns, one primary key.
    // Typeless foreign key columns take the type of the key column they refer to.
    void TypeFromKeys(TSchema& S)
    {
        // Pairs columns by position: the second column of the foreign key takes the type of the
        // second column of the key it refers to. A key with fewer columns, or none, is ORA-02270.
        for (const TConstraintDef& k : FConstraints) {
            if (k.Type != 'R')
                continue;
            for (size_t i = 0; i < k.Columns.size(); ++i) {
                TColumnDef* c = FindColumn(k.Columns[i]);
                if (!c || !c->Typeless)
                    continue;
                std::vector<std::string> key = KeyColumns(S, k);
                if (i >= key.size())
                    throw EOra(2270, {}, k.RefOffset);
                // The rows for this table's columns are not in the catalog yet, so a reference to
                // the table itself is answered from FColumns. A target that still has no type
                // itself cannot lend one.
                if (k.RefTable == FName) {
                    const TColumnDef* target = FindColumn(key[i]);
                    if (!target || target->Typeless)
                        throw EOra(2270, {}, k.RefOffset);
                    c->DataType = target->DataType;
                    c->Length = target->Length;
                    c->Precision = target->Precision;
                    c->Scale = target->Scale;
                } else {
                    TCatalogQuery q(S.Db, "SELECT DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM main.STANDIN_TAB_COLUMNS "
                                   "WHERE OWNER = ? AND TABLE_NAME = ? AND COLUMN_NAME = ?",
                             {T(S.User), T(k.RefTable), T(key[i])});
                    if (!q.Step())
                        throw EOra(2270, {}, k.RefOffset);
                    c->DataType = q.Text(0);
                    c->Length = static_cast<int>(q.Int(1));
                    // NULL must stay NULL here: Int would turn it into 0, and a bare NUMBER would
                    // become one with precision 0 and scale 0.
                    c->Precision = q.IsNull(2) ? Null() : I(q.Int(2));
                    c->Scale = q.IsNull(3) ? Null() : I(q.Int(3));
                }
                c->Typeless = false;
            }
        }
    }
    TColumnDef* FindColumn(const std::string& Name)
    {
        // The pointer is good until a column is added, and by the time of the calls below FColumns
        // no longer grows.
        for (TColumnDef& c : FColumns)
            if (c.Name == Name)
                return &c;
        return nullptr;
    }
    // The columns of the key a foreign key refers to: the named ones, or the primary key.
    std::vector<std::string> KeyColumns(TSchema& S, const TConstraintDef& K) const
    {
        // Named columns are returned as they stand, without a check that a key on them exists;
        // AddConstraint does that afterwards. An empty result means that the table has no primary
        // key, which TypeFromKeys reports.
        if (!K.RefColumns.empty())
            return K.RefColumns;
        if (K.RefTable == FName) {
            for (const TConstraintDef& c : FConstraints)
                if (c.Type == 'P')
                    return c.Columns;
            return {};
        }
        if (!S.IsTable(K.RefTable))
            throw EOra(942, {}, K.RefOffset);
        std::vector<std::string> columns;
        TCatalogQuery q(S.Db, "SELECT k.COLUMN_NAME FROM main.STANDIN_CONSTRAINTS c JOIN main.STANDIN_CONS_COLUMNS k "
                       "ON k.OWNER = c.OWNER AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME WHERE c.OWNER = ? AND "
                       "c.TABLE_NAME = ? AND c.CONSTRAINT_TYPE = 'P' ORDER BY k.POSITION",
                 {T(S.User), T(K.RefTable)});
        while (q.Step())
            columns.push_back(q.Text(0));
        return columns;
    }

    void Check(TParser& P)
    {
        // Holds the types as parsed. A foreign key column that has no type yet goes in with an
        // empty one, so a CHECK that uses it is refused by TranslateCheck.
        std::vector<TSchema::TColumnInfo> columns;
        for (const TColumnDef& c : FColumns)
            columns.push_back({c.Name, c.Length, c.DataType});
        for (const TColumnDef& c : FColumns) {
            // A missing type is allowed only if at least one foreign key covers the column. Any
            // other column without a type gets the ORA-00902 that ColumnDef held back.
            bool referencing = false;
            for (const TConstraintDef& k : FConstraints)
                referencing = referencing || (k.Type == 'R' && std::find(k.Columns.begin(), k.Columns.end(), c.Name) != k.Columns.end());
            if (c.Typeless && !referencing)
                throw EOra(902, {}, c.Offset);
        }
        bool primary = false;
        for (TConstraintDef& k : FConstraints) {
            if (k.Type == 'P') {
                if (primary)
                    throw EOra(2260, {}, k.Offset);
                primary = true;
            }
            // Finds unknown columns at their own place in the text, and marks the columns of a
            // primary key as NOT NULL. Run relies on that mark for the NULLABLE column, the NOT
            // NULL triggers and the choice of triggers in Enforce.
            for (size_t i = 0; i < k.Columns.size(); ++i) {
                bool found = false;
                for (TColumnDef& c : FColumns)
                    if (c.Name == k.Columns[i]) {
                        found = true;
                        if (k.Type == 'P')
                            c.NotNull = true;
                    }
                if (!found)
                    throw EOra(904, {"\"" + k.Columns[i] + "\""}, k.ColumnOffsets[i]);
            }
            if (k.Type == 'C' && !k.IsNotNull)
                k.CheckSql = TranslateCheck(P, k.CondFrom, k.CondTo, columns);
        }
    }

    // Resolves the referenced key or the index, writes the dictionary rows and then has Enforce
    // create the triggers. Run calls it for all keys before any foreign key, so a reference to the
    // same table finds the key rows already in the catalog.
    void AddConstraint(TSchema& S, const TConstraintDef& C)
    {
        std::string owner = S.User;
        TValue rOwner = Null(), rName = Null(), rule = Null(), index = Null();
        std::vector<std::string> refColumns;
        if (C.Type == 'R') {
            // The referenced key: the named columns, or the primary key.
            if (C.RefTable != FName && !S.IsTable(C.RefTable))
                throw EOra(942, {}, C.RefOffset);
            TCatalogQuery q(S.Db, "SELECT c.CONSTRAINT_NAME, c.CONSTRAINT_TYPE, k.COLUMN_NAME FROM main.STANDIN_CONSTRAINTS c "
                           "JOIN main.STANDIN_CONS_COLUMNS k ON k.OWNER = c.OWNER AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME "
                           "WHERE c.OWNER = ? AND c.TABLE_NAME = ? AND c.CONSTRAINT_TYPE IN ('P', 'U') "
                           "ORDER BY c.CONSTRAINT_NAME, k.POSITION",
                     {T(owner), T(C.RefTable)});
            // Gathers the primary and unique keys of the parent, each with its type and its
            // columns in order, before one is chosen.
            std::map<std::string, std::pair<std::string, std::vector<std::string>>> keys;
            while (q.Step()) {
                auto& key = keys[q.Text(0)];
                key.first = q.Text(1);
                key.second.push_back(q.Text(2));
            }
            for (const auto& [name, key] : keys)
                if (C.RefColumns.empty() ? key.first == "P" : key.second == C.RefColumns) {
                    rName = T(name);
                    refColumns = key.second;
                }
            // Also catches a foreign key whose number of columns differs from that of the key.
            // Enforce depends on it, as it walks both lists with one index.
            if (rName.IsNull() || refColumns.size() != C.Columns.size())
                throw EOra(2270, {}, C.RefOffset);
            rOwner = T(owner);
            rule = T(C.DeleteRule);
        }
        bool indexed = false;
        if (C.Type == 'P' || C.Type == 'U') {
            // An index already on these columns is reused, as when a table has a PRIMARY KEY and a
            // UNIQUE on the same list. In that case indexed stays false and the constraint's own
            // triggers check all its keys, so that a duplicate is also reported under its name.
            std::string existing = S.IndexOn(FName, C.Columns);
            if (existing.empty()) {
                S.CreateIndex(C.Name, C.Offset, FName, C.Columns, std::vector<bool>(C.Columns.size(), false),
                              true, FTablespace);
                existing = C.Name;
                indexed = true;
            }
            index = T(existing);
        }
        Exec(S.Db, "INSERT INTO main.STANDIN_CONSTRAINTS (OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, "
                   "SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, GENERATED, INDEX_NAME, LAST_CHANGE) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, " + Now() + ")",
             {T(owner), T(C.Name), T(std::string(1, C.Type)), T(FName),
              C.Type == 'C' ? T(C.Condition) : Null(), rOwner, rName, rule,
              T(C.UserNamed ? "USER NAME" : "GENERATED NAME"), index});
        std::vector<std::string> consColumns = C.Columns;
        // For a CHECK the columns are taken from the tokens of its condition, each once and in
        // order of first appearance. A condition such as A > 0 AND B > A thus gives A and B. CHECK
        // and NOT NULL rows have no position, since the order means nothing there.
        if (C.Type == 'C' && !C.IsNotNull) {
            consColumns.clear();
            for (size_t i = C.CondFrom; i < C.CondTo; ++i) {
                const TToken& t = FTokens[i];
                if (t.Kind == tkName || t.Kind == tkQuotedName)
                    for (const TColumnDef& c : FColumns)
                        if (c.Name == t.Text && std::find(consColumns.begin(), consColumns.end(), c.Name) == consColumns.end())
                            consColumns.push_back(c.Name);
            }
        }
        for (size_t i = 0; i < consColumns.size(); ++i)
            Exec(S.Db, "INSERT INTO main.STANDIN_CONS_COLUMNS VALUES (?, ?, ?, ?, ?)",
                 {T(owner), T(C.Name), T(FName), T(consColumns[i]),
                  C.Type == 'C' ? Null() : I(static_cast<int64_t>(i + 1))});
        Enforce(S, C, refColumns, indexed);
    }

    // Indexed: the key has a unique index of its own. NOT NULL is the table's trigger's.
    void Enforce(TSchema& S, const TConstraintDef& C, const std::vector<std::string>& RefColumns, bool Indexed)
    {
        std::string owner = S.User;
        auto name = [&](const char* Kind) { return Internal(Kind, C.Name); };
        if (C.Type == 'P' || C.Type == 'U') {
            // A unique index of its own enforces a key fully when no column can be NULL. With a
            // column that can be NULL, triggers are added for the keys SQLite does not compare.
            bool nullable = false;
            for (const TColumnDef& c : FColumns)
                if (!c.NotNull && std::find(C.Columns.begin(), C.Columns.end(), c.Name) != C.Columns.end())
                    nullable = true;
            if (!Indexed || nullable)
                S.UniqueTriggers("3", C.Name, FName, C.Columns, C.Name, Indexed);
        } else if (C.Type == 'C' && !C.IsNotNull) {
            // If the condition is NULL, so is its negation, and the trigger does not fire. A row
            // with SAL NULL therefore passes CHECK (SAL > 0), as SQL demands.
            std::string cond = "NOT (" + C.CheckSql + ")";
            std::string raise = Raise(2290, owner + "." + C.Name);
            S.Trigger(name("3I"), "BEFORE INSERT", FName, cond, raise);
            S.Trigger(name("3U"), "BEFORE UPDATE", FName, cond, raise);
        } else if (C.Type == 'R') {
            // Pieces of the trigger texts, built in one pass over the column pairs. For DEPTNO
            // referring to DEPT.DEPTNO, present tests that NEW.DEPTNO is not NULL, match compares
            // the parent's column with NEW, childOf compares the child's column with OLD, and
            // changed tests whether the parent's value really differs.
            std::string present, match, childOf, of, parentOf, changed, setNull;
            for (size_t i = 0; i < C.Columns.size(); ++i) {
                std::string f = SqliteName(C.Columns[i]), p = SqliteName(RefColumns[i]);
                const char* sep = i ? " AND " : "";
                present += sep + ("NEW." + f + " IS NOT NULL");
                match += sep + (p + " = NEW." + f);
                childOf += sep + (f + " = OLD." + p);
                of += (i ? ", " : "") + f;
                parentOf += (i ? ", " : "") + p;
                changed += (i ? " OR " : "") + ("NEW." + p + " IS NOT OLD." + p);
                setNull += (i ? ", " : "") + (f + " = NULL");
            }
            // All columns must be filled for the check to apply, so a foreign key with a NULL in
            // any column is accepted without a parent.
            std::string missing = present + " AND NOT EXISTS (SELECT 1 FROM " + SqliteName(C.RefTable) +
                                  " WHERE " + match + ")";
            std::string noParent = Raise(2291, owner + "." + C.Name);
            S.Trigger(name("3I"), "BEFORE INSERT", FName, missing, noParent);
            S.Trigger(name("3U"), "BEFORE UPDATE OF " + of, FName, missing, noParent);
            std::string children = "EXISTS (SELECT 1 FROM " + SqliteName(FName) + " WHERE " + childOf + ")";
            std::string childFound = Raise(2292, owner + "." + C.Name);
            // CASCADE and SET NULL act after the parent row is gone, while the default refuses
            // before the delete. These triggers sit on the parent table but carry the constraint's
            // name, so DropConstraint can remove them when the child table goes. Setting a NOT
            // NULL child column to NULL is stopped by that table's own update trigger.
            if (C.DeleteRule == "CASCADE")
                S.Trigger(name("3D"), "AFTER DELETE", C.RefTable, "",
                          "DELETE FROM " + SqliteName(FName) + " WHERE " + childOf);
            else if (C.DeleteRule == "SET NULL")
                S.Trigger(name("3D"), "AFTER DELETE", C.RefTable, "",
                          "UPDATE " + SqliteName(FName) + " SET " + setNull + " WHERE " + childOf);
            else
                S.Trigger(name("3D"), "BEFORE DELETE", C.RefTable, children, childFound);
            // Applies under every delete rule: a parent key that has children cannot be changed.
            // The test for a real change lets an UPDATE pass that writes the old value again.
            S.Trigger(name("3P"), "BEFORE UPDATE OF " + parentOf, C.RefTable, "(" + changed + ") AND " + children,
                      childFound);
        }
    }

    // All NOT NULL columns of the table in one trigger a statement: each SQLite object makes
    // every later CREATE in the schema dearer.
    void NotNullTriggers(TSchema& S)
    {
        // The body has one SELECT per column, each with its own WHERE, in column order, so the
        // error names the first column that is NULL. The WHEN made of anyNull keeps the body from
        // running for rows without a NULL. INSERT and UPDATE differ in the error code, 1400 and
        // 1407.
        std::string onInsert, onUpdate, of, anyNull;
        for (const TColumnDef& c : FColumns) {
            if (!c.NotNull)
                continue;
            std::string where = " WHERE NEW." + SqliteName(c.Name) + " IS NULL";
            std::string path = QuotedPath({S.User, FName, c.Name});
            onInsert += (onInsert.empty() ? "" : "; ") + Raise(1400, path) + where;
            onUpdate += (onUpdate.empty() ? "" : "; ") + Raise(1407, path) + where;
            of += (of.empty() ? "" : ", ") + SqliteName(c.Name);
            anyNull += (anyNull.empty() ? "" : " OR ") + ("NEW." + SqliteName(c.Name) + " IS NULL");
        }
        if (of.empty())
            return;
        // Named after the table, not a constraint, as they serve several. No Drop method looks for
        // kind 5; SQLite removes a table's triggers together with the table.
        S.Trigger(Internal("5I", FName), "BEFORE INSERT", FName, anyNull, onInsert);
        S.Trigger(Internal("5U", FName), "BEFORE UPDATE OF " + of, FName, anyNull, onUpdate);
    }

    TSession& FSession;
    // A copy, since AddConstraint reads the tokens of CHECK conditions when the parser's list may
    // be gone. The positions in CondFrom and CondTo hold for it unchanged.
    std::vector<TToken> FTokens;
    std::string FName;
    size_t FOffset = 0;
    std::vector<TColumnDef> FColumns;
    std::vector<TConstraintDef> FConstraints;
    std::string FTablespace;
};

// --- CREATE INDEX, SEQUENCE, VIEW and stored code

std::function<void()> CreateIndex(TSession& Session, TParser& P, bool Unique)
{
    // Parses the statement now and returns an action that holds copies of names and offsets. The
    // offsets go along because the errors that depend on the catalog arise only when the action
    // runs and still have to point into the text.
    size_t nameOffset = 0, tableOffset = 0, listOffset = 0;
    std::string name = ObjectName(P, Session, 903, &nameOffset);
    P.Expect("ON", 905);
    std::string table = ObjectName(P, Session, 903, &tableOffset);
    std::vector<std::string> columns;
    std::vector<size_t> offsets;
    std::vector<bool> descending;
    listOffset = P.Peek().Offset;
    P.Expect("(", 906);
    do {
        size_t offset = P.Peek().Offset;
        // A plain column name must be followed by a comma, a closing parenthesis, ASC or DESC.
        // Anything else is an index on an expression, which is not supported and is refused at the
        // start of that entry.
        if (!P.IsName() || !(P.Peek(1).Is(",") || P.Peek(1).Is(")") || P.Peek(1).Is("ASC") || P.Peek(1).Is("DESC")))
            throw EOra(3001, {}, offset);
        columns.push_back(P.Name(904));
        offsets.push_back(offset);
        // The comma expression takes an optional ASC and gives false.
        descending.push_back(P.Accept("DESC") ? true : (P.Accept("ASC"), false));
    } while (P.Accept(","));
    P.Expect(")", 907);
    std::string tablespace = P.SkipPhysical();
    P.End();
    // Captures by value, except for the session, which is a reference and must still be there when
    // the statement runs. The parser must not be used in here: it is a local of CompileDdl and is
    // gone by then.
    return [=, &Session] {
        TSchema s(Session);
        if (!s.IsTable(table))
            throw EOra(942, {}, tableOffset);
        std::vector<TSchema::TColumnInfo> all = s.ColumnsOf(table);
        // Called for its error alone, so that an unknown column is reported at its own place.
        // TSchema::CreateIndex would report it at the index's name.
        for (size_t i = 0; i < columns.size(); ++i)
            s.Column(all, columns[i], offsets[i]);
        if (!s.IndexOn(table, columns).empty())
            throw EOra(1408, {}, listOffset);
        if (Unique) {
            // Looks for duplicates among the rows already there, by the same rule as the triggers:
            // NULLs equal each other and keys of NULLs alone are left out. The rowid comparison
            // gives each pair once and keeps a row from meeting itself. It has to come before the
            // index is made, because SQLite would accept two rows (1, NULL) without complaint.
            std::string same, allNull;
            for (const std::string& c : columns) {
                std::string col = SqliteName(c);
                same += " AND a." + col + " IS b." + col;
                allNull += (allNull.empty() ? "" : " AND ") + ("a." + col + " IS NULL");
            }
            if (Exists(s.Db, "SELECT 1 FROM " + s.Table(table) + " a, " + s.Table(table) + " b WHERE a.rowid < b.rowid" +
                                 same + " AND NOT (" + allNull + ")", {}))
                throw EOra(1452, {}, nameOffset);
        }
        s.CreateIndex(name, nameOffset, table, columns, descending, Unique, tablespace);
        // Makes nothing for a single column. For several columns it adds the triggers for keys
        // with some NULLs, under kind 2, where DropIndex finds them.
        if (Unique)
            s.UniqueTriggers("2", name, table, columns, name, true);
    };
}

std::function<void()> CreateSequence(TSession& Session, TParser& P)
{
    size_t nameOffset = 0;
    std::string name = ObjectName(P, Session, 903, &nameOffset);
    // Values left NULL mark options that were not given, and their defaults follow once all
    // options are read, because they depend on the direction of INCREMENT BY.
    TValue start, increment = I(1), minValue, maxValue;
    bool noMin = false, noMax = false, cycle = false, order = false;
    int64_t cache = 20;
    for (;;) {
        if (P.Accept("START")) {
            P.Expect("WITH", 905);
            start = P.Number(905);
        } else if (P.Accept("INCREMENT")) {
            P.Expect("BY", 905);
            increment = P.Number(905);
        } else if (P.Accept("MINVALUE"))
            minValue = P.Number(905);
        else if (P.Accept("MAXVALUE"))
            maxValue = P.Number(905);
        else if (P.Accept("NOMINVALUE"))
            noMin = true;
        else if (P.Accept("NOMAXVALUE"))
            noMax = true;
        else if (P.Accept("CYCLE"))
            cycle = true;
        else if (P.Accept("NOCYCLE"))
            cycle = false;
        else if (P.Accept("CACHE"))
            cache = P.Integer(905);
        else if (P.Accept("NOCACHE"))
            cache = 0;
        else if (P.Accept("ORDER"))
            order = true;
        else if (P.Accept("NOORDER"))
            order = false;
        else
            break;
    }
    P.End();
    (void)noMin;
    (void)noMax;
    // An increment can be an integer or a real, so the sign is read from the field its kind uses.
    // An increment of 0 counts as descending here.
    bool ascending = increment.Kind == TValue::vkInteger ? increment.Int > 0 : increment.Real > 0;
    // Limits first and the start after them, since the start defaults to one of the limits.
    // Ascending gives 1 up to 1e27 and starts at 1; INCREMENT BY -1 alone gives -1e26 up to -1 and
    // starts at -1. A given MINVALUE 10 makes an ascending sequence start at 10.
    if (minValue.IsNull())
        minValue = ascending ? I(1) : TValue::OfReal(-1e26);
    if (maxValue.IsNull())
        maxValue = ascending ? TValue::OfReal(1e27) : I(-1);
    if (start.IsNull())
        start = ascending ? minValue : maxValue;
    return [=, &Session] {
        TSchema s(Session);
        s.CheckFree(name, nameOffset);
        Exec(s.Db, "INSERT INTO main.STANDIN_SEQUENCES VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {T(s.User), T(name), minValue, maxValue, increment, T(cycle ? "Y" : "N"), T(order ? "Y" : "N"),
              I(cache), start});
        s.AddObject(name, "SEQUENCE");
        ResetSequenceCounter(Session, s.User, name);
    };
}

const char* TypeName(ub2 Type)
{
    // The way back from type codes to dictionary names, for the columns of a view. FLOAT shares
    // its code with NUMBER and must be recognised by the caller first. Codes not listed fall back
    // to VARCHAR2.
    switch (Type) {
    case dtNumber: return "NUMBER";
    case dtChar: return "CHAR";
    case dtDate: return "DATE";
    case dtLong: return "LONG";
    case dtLongRaw: return "LONG RAW";
    case dtRaw: return "RAW";
    case dtClob: return "CLOB";
    case dtBlob: return "BLOB";
    case dtRowid: return "ROWID";
    default: return "VARCHAR2";
    }
}

std::function<void()> CreateView(TSession& Session, TParser& P, bool OrReplace)
{
    size_t nameOffset = 0;
    std::string name = ObjectName(P, Session, 903, &nameOffset);
    std::vector<std::string> names;
    std::vector<size_t> nameOffsets;
    if (P.Peek().Is("("))
        names = ColumnList(P, &nameOffsets);
    P.Expect("AS", 905);
    size_t from = P.P;
    if (P.Peek().Kind == tkEnd)
        throw EOra(936, {}, P.Peek().Offset);
    // Finds the end of the query: the statement's end, or a WITH READ ONLY or WITH CHECK OPTION
    // outside all parentheses. Looking one token further is in range, as the current one is not
    // the end token.
    int depth = 0;
    size_t to = from;
    for (; P.Tokens[to].Kind != tkEnd; ++to) {
        const TToken& t = P.Tokens[to];
        if (t.Is("("))
            ++depth;
        else if (t.Is(")"))
            --depth;
        else if (depth == 0 && t.Is("WITH") && (P.Tokens[to + 1].Is("READ") || P.Tokens[to + 1].Is("CHECK")))
            break;
    }
    size_t queryOffset = P.Tokens[from].Offset;
    // Two texts are kept: query, without the closing WITH clause, is what gets translated, and
    // text, with it, is what the dictionary shows.
    std::string query = TrimEnd(P.Between(from, to));
    std::string text = TrimEnd(P.Text.substr(queryOffset));
    P.P = to;
    if (P.Accept("WITH")) {
        if (P.Accept("READ"))
            P.Expect("ONLY", 905);
        else {
            P.Expect("CHECK", 905);
            P.Expect("OPTION", 905);
            if (P.Accept("CONSTRAINT"))
                P.Name(904);
        }
    }
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        // Replacing applies only to an existing view. If the name belongs to a table or another
        // object, CheckFree refuses it even with OR REPLACE.
        bool replacing = OrReplace && s.HasObject(name, "VIEW");
        if (!replacing)
            s.CheckFree(name, nameOffset);
        std::vector<TColumnDesc> columns;
        std::string sql;
        try {
            // The translation needs the tables as they are when the statement runs, so it is part
            // of the action. It also fills in the columns with their types. Its error offsets
            // count from the start of the query and are moved by queryOffset.
            sql = TranslateViewQuery(Session, query, columns);
        } catch (EOra& e) {
            e.Offset += queryOffset;
            throw;
        }
        // A list of names must cover all columns of the query; it then replaces the names the
        // query gave.
        if (!names.empty() && names.size() != columns.size())
            throw EOra(1730, {}, nameOffset);
        for (size_t i = 0; i < names.size(); ++i)
            columns[i].Name = names[i];
        std::string list;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Two columns may not have the same name. With a list the error points at the second
            // of the two names in it, otherwise at the query, since the position of its columns is
            // not known here.
            for (size_t j = 0; j < i; ++j)
                if (columns[j].Name == columns[i].Name)
                    throw EOra(957, {}, names.empty() ? queryOffset : nameOffsets[i]);
            list += (i ? ", " : "") + SqliteName(columns[i].Name);
        }
        if (replacing) {
            // The old SQLite view must be gone before the new one of that name is created. The
            // object's row is only updated, so its number and creation time survive the
            // replacement.
            s.DropView(name);
            Exec(s.Db, "UPDATE main.STANDIN_OBJECTS SET LAST_DDL_TIME = " + Now() + ", STATUS = 'VALID' "
                       "WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = 'VIEW'",
                 {T(s.User), T(name)});
        } else
            s.AddObject(name, "VIEW");
        std::string error;
        if (!ExecSql(s.Db, "CREATE VIEW " + s.Table(name) + " (" + list + ") AS " + sql, &error)) {
            // A view of a user's schema cannot read another SQLite database (DUAL, the
            // dictionary views).
            if (error.find("cannot reference objects") != std::string::npos)
                throw EOra(3001, {}, queryOffset);
            throw SqliteError(s.Db);
        }
        // Other views may have become invalid when this name was missing, and they can be valid
        // again now.
        s.CheckViews(false);
        Exec(s.Db, "INSERT INTO main.STANDIN_VIEWS (OWNER, VIEW_NAME, TEXT_LENGTH, TEXT) VALUES (?, ?, ?, ?)",
             {T(s.User), T(name), I(static_cast<int64_t>(text.size())), T(text)});
        for (size_t i = 0; i < columns.size(); ++i) {
            const TColumnDesc& c = columns[i];
            // Precision 0 and scale -127 are the describe's way of saying "none" and go back to
            // NULL. A bare NUMBER thus survives the way through the catalog, where
            // CatalogColumnDesc turns the two NULLs into 0 and -127 again.
            bool number = c.Type == dtNumber;
            Exec(s.Db, "INSERT INTO main.STANDIN_TAB_COLUMNS (OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, "
                       "DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {T(s.User), T(name), T(c.Name), T(c.IsFloat() ? "FLOAT" : TypeName(c.Type)), I(c.Size),
                  number && c.Precision > 0 ? I(c.Precision) : Null(),
                  number && c.Scale != -127 ? I(c.Scale) : Null(), T(c.Nullable ? "Y" : "N"),
                  I(static_cast<int64_t>(i + 1))});
        }
    };
}

// Keeps a unit's source in USER_SOURCE: one row per line, each with its line feed but the last.
void AddSource(TSchema& S, const std::string& Name, const char* Type, const std::string& Text)
{
    int64_t line = 0;
    for (size_t at = 0; at <= Text.size();) {
        size_t end = Text.find('\n', at);
        end = end == std::string::npos ? Text.size() : end + 1;
        Exec(S.Db, "INSERT INTO main.STANDIN_SOURCE VALUES (?, ?, ?, ?, ?)",
             {T(S.User), T(Name), T(Type), I(++line), T(Text.substr(at, end - at))});
        if (end >= Text.size())
            break;
        at = end;
    }
}

// PROCEDURE, FUNCTION, PACKAGE and PACKAGE BODY: kept as written, never compiled.
std::function<void()> CreateCode(TSession& Session, TParser& P, bool OrReplace)
{
    // The stored text starts at the word PROCEDURE, FUNCTION or PACKAGE, so CREATE OR REPLACE is
    // not part of it. Nothing after the name is parsed, which is why there is no call of End.
    size_t kindOffset = P.Peek().Offset;
    std::string type = P.Take().Text;
    if (type == "PACKAGE" && P.Accept("BODY"))
        type = "PACKAGE BODY";
    size_t nameOffset = 0;
    std::string name = ObjectName(P, Session, 903, &nameOffset);
    std::string text = TrimEnd(P.Text.substr(kindOffset));
    return [=, &Session] {
        TSchema s(Session);
        // Looks for an object of the same type only. A procedure named like an existing table is
        // thus not a replacement and fails in CheckFree.
        bool replacing = s.HasObject(name, type.c_str());
        if (replacing && !OrReplace)
            throw EOra(955, {}, nameOffset);
        if (replacing) {
            // The old lines must go first, or the new text would be added to them. The object's
            // row is kept with its number, and only the time of the last change is renewed.
            Exec(s.Db, "DELETE FROM main.STANDIN_SOURCE WHERE OWNER = ? AND NAME = ? AND TYPE = ?",
                 {T(s.User), T(name), T(type)});
            Exec(s.Db, "UPDATE main.STANDIN_OBJECTS SET LAST_DDL_TIME = " + Now() + " WHERE OWNER = ? AND "
                       "OBJECT_NAME = ? AND OBJECT_TYPE = ?",
                 {T(s.User), T(name), T(type)});
        } else {
            // A body is stored without its name being checked, as the package of the same name
            // would make it look taken.
            if (type != "PACKAGE BODY")
                s.CheckFree(name, nameOffset);
            s.AddObject(name, type.c_str());
        }
        AddSource(s, name, type.c_str(), text);
        // Comes after AddObject, because the arguments are stored under the object's number.
        s.SetArguments(name, type, text);
    };
}

// CREATE [OR REPLACE] [PUBLIC] SYNONYM name FOR [schema.]object. As on a server, the object
// need not exist yet: it is looked for when the synonym is used.
std::function<void()> CreateSynonym(TSession& Session, TParser& P, bool OrReplace, bool Public)
{
    size_t nameOffset = 0;
    // A public synonym has no schema, so a qualified name is not accepted for it.
    std::string name = Public ? P.Name(903, &nameOffset) : ObjectName(P, Session, 903, &nameOffset);
    P.Expect("FOR", 905);
    size_t targetOffset = 0;
    std::string owner, target = P.Name(903, &targetOffset);
    if (P.Accept(".")) {
        owner = target;
        target = P.Name(903, &targetOffset);
    }
    if (P.Peek().Is("@"))
        throw EOra(3001, {}, P.Peek().Offset);
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        // Public synonyms are stored under the owner PUBLIC. They form a namespace of their own:
        // only a private synonym is checked against the tables, views and other objects of the
        // user.
        std::string holder = Public ? "PUBLIC" : s.User;
        if (Public && !s.HasPrivilege("CREATE PUBLIC SYNONYM"))
            throw EOra(1031);
        bool exists = Exists(s.Db, "SELECT 1 FROM main.STANDIN_SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?",
                             {T(holder), T(name)});
        if (exists && !OrReplace)
            throw EOra(955, {}, nameOffset);
        if (!exists && !Public)
            s.CheckFree(name, nameOffset);
        if (exists)
            Exec(s.Db, "UPDATE main.STANDIN_OBJECTS SET LAST_DDL_TIME = " + Now() +
                           " WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = 'SYNONYM'",
                 {T(holder), T(name)});
        else
            s.AddObject(name, "SYNONYM", holder);
        // A target without an owner is fixed to the session's user now, so a public synonym leads
        // to the same object whoever uses it. The primary effect of OR REPLACE lies in this
        // statement, which overwrites the existing row.
        Exec(s.Db, "INSERT OR REPLACE INTO main.STANDIN_SYNONYMS VALUES (?, ?, ?, ?, NULL)",
             {T(holder), T(name), T(owner.empty() ? s.User : owner), T(target)});
    };
}

// DROP [PUBLIC] SYNONYM name [FORCE]
std::function<void()> DropSynonym(TSession& Session, TParser& P, bool Public)
{
    size_t offset = 0;
    std::string name = Public ? P.Name(903, &offset) : ObjectName(P, Session, 903, &offset);
    P.Accept("FORCE");
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        std::string holder = Public ? "PUBLIC" : s.User;
        if (Public && !s.HasPrivilege("DROP PUBLIC SYNONYM"))
            throw EOra(1031);
        // The error tells the two kinds apart: ORA-01432 for a public synonym, ORA-01434 for a
        // private one.
        if (!Exists(s.Db, "SELECT 1 FROM main.STANDIN_SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?",
                    {T(holder), T(name)}))
            throw EOra(Public ? 1432 : 1434, {}, offset);
        Exec(s.Db, "DELETE FROM main.STANDIN_SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?", {T(holder), T(name)});
        Exec(s.Db, "DELETE FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = 'SYNONYM'",
             {T(holder), T(name)});
    };
}

// A trigger: kept with its fields as USER_TRIGGERS gives them, never fired.
std::function<void()> CreateTrigger(TSession& Session, TParser& P, bool OrReplace)
{
    size_t kindOffset = P.Take().Offset;
    size_t nameOffset = 0;
    std::string name = ObjectName(P, Session, 903, &nameOffset);
    std::string timing;
    if (P.Accept("BEFORE"))
        timing = "BEFORE";
    else if (P.Accept("AFTER"))
        timing = "AFTER";
    else {
        P.Expect("INSTEAD", 905);
        P.Expect("OF", 905);
        timing = "INSTEAD OF";
    }
    std::string events;
    // Collects the events as the dictionary writes them, for example "INSERT OR UPDATE". The
    // columns after UPDATE OF are read to check the syntax but are not stored on their own; they
    // remain visible in the description.
    do {
        const TToken& e = P.Peek();
        if (!(e.Is("INSERT") || e.Is("UPDATE") || e.Is("DELETE")))
            throw EOra(905, {}, e.Offset);
        P.Take();
        events += (events.empty() ? "" : " OR ") + e.Text;
        if (e.Is("UPDATE") && P.Accept("OF"))
            do
                P.Name(904);
            while (P.Accept(","));
    } while (P.Accept("OR"));
    P.Expect("ON", 905);
    size_t tableOffset = 0;
    std::string table = ObjectName(P, Session, 903, &tableOffset);
    // The usual names apply unless REFERENCING renames them. PARENT is accepted and its name is
    // not kept.
    std::string newName = "NEW", oldName = "OLD";
    if (P.Accept("REFERENCING")) {
        while (P.Peek().Is("NEW") || P.Peek().Is("OLD") || P.Peek().Is("PARENT")) {
            std::string which = P.Take().Text;
            P.Accept("AS");
            std::string as = P.Name(904);
            if (which == "NEW")
                newName = as;
            else if (which == "OLD")
                oldName = as;
        }
    }
    bool eachRow = false;
    if (P.Accept("FOR")) {
        P.Expect("EACH", 905);
        P.Expect("ROW", 905);
        eachRow = true;
    }
    // The description runs from the trigger's name up to the WHEN clause or, without one, up to
    // the body, blanks at its end included.
    size_t descriptionEnd = P.Peek().Offset;
    std::string when;
    if (P.Peek().Is("WHEN")) {
        P.Take();
        if (!P.Peek().Is("("))
            throw EOra(906, {}, P.Peek().Offset);
        size_t open = P.P;
        size_t close = P.SkipGroup();
        when = TrimEnd(P.Between(open + 1, close));
    }
    if (!(P.Peek().Is("DECLARE") || P.Peek().Is("BEGIN")))
        throw EOra(3001, {}, P.Peek().Offset);
    // Three overlapping parts of the text are kept: the body from DECLARE or BEGIN, the
    // description, and the whole source from the word TRIGGER for USER_SOURCE.
    std::string body = TrimEnd(P.Text.substr(P.Peek().Offset));
    std::string description = P.Text.substr(nameOffset, descriptionEnd - nameOffset);
    std::string source = TrimEnd(P.Text.substr(kindOffset));
    std::string type = timing == "INSTEAD OF" ? timing : timing + (eachRow ? " EACH ROW" : " STATEMENT");
    std::string referencing = "REFERENCING NEW AS " + newName + " OLD AS " + oldName;
    return [=, &Session] {
        TSchema s(Session);
        bool onView = s.HasObject(table, "VIEW");
        if (!onView && !s.IsTable(table))
            throw EOra(942, {}, tableOffset);
        // A trigger is replaced by dropping and creating it, so unlike views and stored code it
        // gets a new object number.
        if (Exists(s.Db, "SELECT 1 FROM main.STANDIN_TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?", {T(s.User), T(name)})) {
            if (!OrReplace)
                throw EOra(4081, {name}, nameOffset);
            s.DropTrigger(name);
        }
        Exec(s.Db, "INSERT INTO main.STANDIN_TRIGGERS (OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, "
                   "TABLE_OWNER, BASE_OBJECT_TYPE, TABLE_NAME, REFERENCING_NAMES, WHEN_CLAUSE, DESCRIPTION, "
                   "TRIGGER_BODY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {T(s.User), T(name), T(type), T(events), T(s.User), T(onView ? "VIEW" : "TABLE"), T(table),
              T(referencing), when.empty() ? Null() : T(when), T(description), T(body)});
        s.AddObject(name, "TRIGGER");
        AddSource(s, name, "TRIGGER", source);
    };
}

// --- COMMENT ON

std::function<void()> Comment(TSession& Session, TParser& P)
{
    P.Expect("ON", 905);
    bool column = false;
    if (!P.Accept("TABLE")) {
        P.Expect("COLUMN", 905);
        column = true;
    }
    // [owner.]table, or [owner.]table.column
    std::vector<std::string> parts;
    std::vector<size_t> offsets;
    // Reads as many parts as the form can have, three for a column and two for a table, and leaves
    // a further dot for the check of IS to refuse.
    do {
        size_t offset = 0;
        parts.push_back(P.Name(parts.empty() ? 903 : 904, &offset));
        offsets.push_back(offset);
    } while (parts.size() < (column ? 3u : 2u) && P.Accept("."));
    if (parts.size() == (column ? 1u : 0u))
        throw EOra(905, {}, P.Peek().Offset);
    // The index of the table's name, which is 1 when an owner comes first. SCOTT.EMP.SAL has three
    // parts, so the table is part 1 and the column part 2; EMP.SAL has two, so they are parts 0
    // and 1.
    size_t first = parts.size() == (column ? 3u : 2u) ? 1 : 0;
    if (first == 1 && parts[0] != Session.User)
        throw EOra(1031, {}, offsets[0]);
    std::string table = parts[first], name = column ? parts[first + 1] : std::string();
    size_t tableOffset = offsets[first], columnOffset = column ? offsets[first + 1] : 0;
    P.Expect("IS", 905);
    if (P.Peek().Kind != tkString)
        throw EOra(905, {}, P.Peek().Offset);
    std::string text = P.Take().Text;
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        if (!s.IsTable(table) && !s.HasObject(table, "VIEW"))
            throw EOra(942, {}, tableOffset);
        if (column) {
            s.Column(s.ColumnsOf(table), name, columnOffset);
            // Deleting and then inserting covers both a first comment and a changed one. With an
            // empty text the delete alone remains, which removes the comment.
            Exec(s.Db, "DELETE FROM main.STANDIN_COL_COMMENTS WHERE OWNER = ? AND TABLE_NAME = ? AND COLUMN_NAME = ?",
                 {T(s.User), T(table), T(name)});
            if (!text.empty())
                Exec(s.Db, "INSERT INTO main.STANDIN_COL_COMMENTS VALUES (?, ?, ?, ?)",
                     {T(s.User), T(table), T(name), T(text)});
        } else {
            Exec(s.Db, "DELETE FROM main.STANDIN_TAB_COMMENTS WHERE OWNER = ? AND TABLE_NAME = ?", {T(s.User), T(table)});
            if (!text.empty())
                Exec(s.Db, "INSERT INTO main.STANDIN_TAB_COMMENTS VALUES (?, ?, ?)", {T(s.User), T(table), T(text)});
        }
    };
}

// --- DROP

void DropTable(TSchema& S, const std::string& Table, size_t Offset, bool CascadeConstraints)
{
    // Reads all names first and changes things afterwards, so no query is open on a table while
    // its rows are deleted. Foreign keys of other tables are held apart, as they need CASCADE
    // CONSTRAINTS; one by which the table refers to itself does not count and is among its own.
    std::vector<std::string> foreign, own, indexes, triggers;
    {
        TCatalogQuery q(S.Db, "SELECT CONSTRAINT_NAME FROM main.STANDIN_CONSTRAINTS WHERE OWNER = ? AND CONSTRAINT_TYPE = 'R' "
                       "AND TABLE_NAME <> ? AND R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM main.STANDIN_CONSTRAINTS "
                       "WHERE OWNER = ? AND TABLE_NAME = ?)",
                 {T(S.User), T(Table), T(S.User), T(Table)});
        while (q.Step())
            foreign.push_back(q.Text(0));
    }
    if (!foreign.empty() && !CascadeConstraints)
        throw EOra(2449, {}, Offset);
    auto names = [&](const std::string& Sql, std::vector<std::string>& Into) {
        TCatalogQuery q(S.Db, Sql, {T(S.User), T(Table)});
        while (q.Step())
            Into.push_back(q.Text(0));
    };
    names("SELECT CONSTRAINT_NAME FROM main.STANDIN_CONSTRAINTS WHERE OWNER = ? AND TABLE_NAME = ?", own);
    names("SELECT INDEX_NAME FROM main.STANDIN_INDEXES WHERE OWNER = ? AND TABLE_NAME = ?", indexes);
    names("SELECT TRIGGER_NAME FROM main.STANDIN_TRIGGERS WHERE OWNER = ? AND TABLE_NAME = ?", triggers);
    // Constraints go explicitly, because their triggers may sit on other tables: this table's
    // foreign keys have some on their parents, where dropping the SQLite table would leave them
    // behind, still naming a table that no longer exists.
    for (const std::string& c : foreign)
        S.DropConstraint(c);
    for (const std::string& c : own)
        S.DropConstraint(c);
    for (const std::string& i : indexes)
        S.DropIndex(i);
    for (const std::string& t : triggers)
        S.DropTrigger(t);
    S.DropComments(Table);
    Exec(S.Db, "DELETE FROM main.STANDIN_TABLES WHERE OWNER = ? AND TABLE_NAME = ?", {T(S.User), T(Table)});
    Exec(S.Db, "DELETE FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = ? AND TABLE_NAME = ?", {T(S.User), T(Table)});
    S.DropObject(Table, "TABLE");
    // Comes after the indexes and constraints. The NOT NULL triggers, which no step above touches,
    // go with the table here.
    ExecScript(S.Db, "DROP TABLE " + S.Table(Table));
    // All views are tested, not just the invalid ones, since valid views that read this table have
    // just lost it.
    S.CheckViews(true);
}

std::function<void()> Drop(TSession& Session, TParser& P)
{
    const TToken& kind = P.Take();
    std::string type = kind.Text;
    if (type == "PACKAGE" && P.Accept("BODY"))
        type = "PACKAGE BODY";
    size_t offset = 0;
    std::string name = ObjectName(P, Session, 903, &offset);
    bool cascade = false;
    if (type == "TABLE") {
        if (P.Accept("CASCADE")) {
            P.Expect("CONSTRAINTS", 905);
            cascade = true;
        }
        P.Accept("PURGE");
    }
    P.End();
    if (type == "TABLE")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.IsTable(name))
                throw EOra(942, {}, offset);
            DropTable(s, name, offset, cascade);
        };
    if (type == "INDEX")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.HasObject(name, "INDEX"))
                throw EOra(1418, {}, offset);
            // An index that serves a primary or unique key cannot be dropped on its own,
            // ORA-02429.
            if (Exists(s.Db, "SELECT 1 FROM main.STANDIN_CONSTRAINTS WHERE OWNER = ? AND INDEX_NAME = ?", {T(s.User), T(name)}))
                throw EOra(2429, {}, offset);
            s.DropIndex(name);
        };
    if (type == "VIEW")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.HasObject(name, "VIEW"))
                throw EOra(942, {}, offset);
            // The triggers on the view are dropped with it. Their names are collected in a block
            // of its own so that the query is finalized before DropTrigger changes the table.
            std::vector<std::string> triggers;
            {
                TCatalogQuery q(s.Db, "SELECT TRIGGER_NAME FROM main.STANDIN_TRIGGERS WHERE OWNER = ? AND TABLE_NAME = ?",
                         {T(s.User), T(name)});
                while (q.Step())
                    triggers.push_back(q.Text(0));
            }
            for (const std::string& t : triggers)
                s.DropTrigger(t);
            s.DropView(name);
            s.DropComments(name);
            // Needed in addition to DropView, which keeps the object's row for the sake of CREATE
            // OR REPLACE VIEW.
            s.DropObject(name, "VIEW");
            s.CheckViews(true);
        };
    if (type == "SEQUENCE")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.HasObject(name, "SEQUENCE"))
                throw EOra(2289, {}, offset);
            Exec(s.Db, "DELETE FROM main.STANDIN_SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?",
                 {T(s.User), T(name)});
            s.DropObject(name, "SEQUENCE");
        };
    if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.HasObject(name, type.c_str()))
                throw EOra(4043, {name}, offset);
            // Dropping a package takes its body along. If there is none, the second call finds
            // nothing to delete. The reverse does not hold: DROP PACKAGE BODY leaves the
            // specification.
            s.DropSource(name, type.c_str());
            if (type == "PACKAGE")
                s.DropSource(name, "PACKAGE BODY");
        };
    if (type == "TRIGGER")
        return [=, &Session] {
            TSchema s(Session);
            if (!s.HasObject(name, "TRIGGER"))
                throw EOra(4080, {name}, offset);
            s.DropTrigger(name);
        };
    throw EOra(3001, {}, kind.Offset);
}

// --- Users and privileges

// Whether a session of this process works as User on the database of Db.
bool IsConnected(const TSession& Session, const std::string& User)
{
    // The user's own session counts as connected, so users cannot drop themselves.
    if (Session.User == User)
        return true;
    // Sessions may have separate connections, so two of them are taken to work on the same
    // database when the paths of their main files are equal. Sessions that are not started or have
    // no connection are passed over.
    const char* file = sqlite3_db_filename(Session.Db, "main");
    for (THandle* h : LiveOfType(OCI_HTYPE_SESSION)) {
        auto* other = static_cast<TSession*>(h);
        if (other->Started && other->Db && other->User == User) {
            const char* otherFile = sqlite3_db_filename(other->Db, "main");
            if (file && otherFile && strcmp(file, otherFile) == 0)
                return true;
        }
    }
    return false;
}

// The ANSI path of the session's database file.
std::string DatabasePath(sqlite3* Db)
{
    const char* utf8 = sqlite3_db_filename(Db, "main");
    if (!utf8)
        return std::string();
    // SQLite gives the path in UTF-8, and DeleteFileA, which gets a path made from this one, takes
    // the ANSI code page. Windows converts only by way of UTF-16, and each step is called twice,
    // first for the size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), m, nullptr, nullptr);
    // The counts include the terminating zero because the input length was given as -1, so it is
    // cut off here.
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}

const char* const kRoles[] = {"CONNECT", "RESOURCE", "DBA"};

bool IsRole(const std::string& Name)
{
    for (const char* r : kRoles)
        if (Name == r)
            return true;
    return false;
}

bool UserExists(sqlite3* Db, const std::string& Name)
{
    return Exists(Db, "SELECT 1 FROM main.STANDIN_USERS WHERE USERNAME = ?", {T(Name)});
}

std::function<void()> CreateUser(TSession& Session, TParser& P)
{
    size_t offset = 0;
    std::string name = P.Name(903, &offset);
    P.Expect("IDENTIFIED", 905);
    std::string password;
    bool external = false;
    if (P.Accept("EXTERNALLY"))
        external = true;
    else {
        P.Expect("BY", 905);
        // The password is read like a name, so it may be quoted, and a missing one gives
        // ORA-00988.
        password = P.Name(988);
    }
    std::string tablespace = "USERS", temporary = "TEMP";
    bool locked = false;
    for (;;) {
        if (P.Accept("DEFAULT")) {
            P.Expect("TABLESPACE", 905);
            tablespace = P.Name(922);
        } else if (P.Accept("TEMPORARY")) {
            P.Expect("TABLESPACE", 905);
            temporary = P.Name(922);
        } else if (P.Accept("QUOTA")) {
            // A quota is checked for its form and then ignored. It may be followed by K, M or G as
            // a word of its own.
            if (!P.Accept("UNLIMITED")) {
                P.Integer(922);
                if (P.Peek().Is("K") || P.Peek().Is("M") || P.Peek().Is("G"))
                    P.Take();
            }
            P.Expect("ON", 905);
            P.Name(922);
        } else if (P.Accept("ACCOUNT")) {
            locked = P.Accept("LOCK");
            if (!locked)
                P.Expect("UNLOCK", 922);
        } else if (P.Accept("PASSWORD")) {
            P.Expect("EXPIRE", 922);
        } else
            break;
    }
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        s.RequireDba();
        // User and role names share one namespace, so CONNECT, RESOURCE and DBA are refused as
        // user names with the same error as an existing user.
        if (UserExists(s.Db, name) || IsRole(name))
            throw EOra(1920, {name}, offset);
        Exec(s.Db, "INSERT INTO main.STANDIN_USERS (USERNAME, PASSWORD, EXTERNAL, LOCKED, NEEDS_SESSION_PRIVILEGE, "
                   "DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE) VALUES (?, ?, ?, ?, 1, ?, ?)",
             {T(name), T(password), I(external), I(locked), T(tablespace), T(temporary)});
    };
}

// The catalog tables that hold a user's rows, with the column naming the user.
const char* const kOwnedRows[][2] = {
    {"STANDIN_OBJECTS", "OWNER"},       {"STANDIN_TABLES", "OWNER"},        {"STANDIN_TAB_COLUMNS", "OWNER"},
    {"STANDIN_CONSTRAINTS", "OWNER"},   {"STANDIN_CONS_COLUMNS", "OWNER"},  {"STANDIN_INDEXES", "OWNER"},
    {"STANDIN_IND_COLUMNS", "INDEX_OWNER"}, {"STANDIN_TRIGGERS", "OWNER"},  {"STANDIN_SOURCE", "OWNER"},
    {"STANDIN_VIEWS", "OWNER"},         {"STANDIN_SEQUENCES", "SEQUENCE_OWNER"},
    {"STANDIN_TAB_COMMENTS", "OWNER"},  {"STANDIN_COL_COMMENTS", "OWNER"},  {"STANDIN_ROLE_PRIVS", "GRANTEE"},
    {"STANDIN_SYS_PRIVS", "GRANTEE"},   {"STANDIN_SYNONYMS", "OWNER"},      {"STANDIN_ARGUMENTS", "OWNER"},
    {"STANDIN_USERS", "USERNAME"}};

// Removed is shared with the step that CompileDdl sets to follow a successful run. The action
// fills in the path of the user's schema file there, and the file is deleted only once the catalog
// rows are gone for good.
std::function<void()> DropUser(TSession& Session, TParser& P, std::shared_ptr<std::string> Removed)
{
    size_t offset = 0;
    std::string name = P.Name(903, &offset);
    bool cascade = P.Accept("CASCADE");
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        s.RequireDba();
        if (!UserExists(s.Db, name))
            throw EOra(1918, {name}, offset);
        if (IsConnected(Session, name))
            throw EOra(1940, {}, offset);
        // Without CASCADE, one object in the catalog is enough to refuse, ORA-01922.
        if (!cascade && Exists(s.Db, "SELECT 1 FROM main.STANDIN_OBJECTS WHERE OWNER = ?", {T(name)}))
            throw EOra(1922, {name}, offset);
        // Table and column names come from the constant list and can be spliced in, while the
        // user's name is bound. A new catalog table with rows per user has to be added to that
        // list, or its rows outlive the user.
        for (const auto& rows : kOwnedRows)
            Exec(s.Db, std::string("DELETE FROM main.") + rows[0] + " WHERE " + rows[1] + " = ?", {T(name)});
        *Removed = SchemaFile(DatabasePath(s.Db), name);
    };
}

std::function<void()> Grant(TSession& Session, TParser& P)
{
    struct TPrivilege
    {
        std::string Name;
        size_t Offset;
    };
    std::vector<TPrivilege> privileges;
    do {
        TPrivilege p{"", P.Peek().Offset};
        // A privilege may have several words, which are joined with single blanks up to a comma,
        // TO or ON. CREATE PUBLIC SYNONYM gives exactly the text that HasPrivilege later looks
        // for.
        while (P.Peek().Kind == tkName && !P.Peek().Is("TO") && !P.Peek().Is("ON"))
            p.Name += (p.Name.empty() ? "" : " ") + P.Take().Text;
        if (p.Name.empty())
            throw EOra(P.Peek().Is("ON") ? 3001 : 905, {}, P.Peek().Offset);
        privileges.push_back(p);
    } while (P.Accept(","));
    // ON means a privilege on an object, which is not supported. It is tested here so that the
    // error is ORA-03001 and not the one for a missing TO.
    if (P.Peek().Is("ON"))
        throw EOra(3001, {}, P.Peek().Offset);
    P.Expect("TO", 905);
    std::vector<TPrivilege> grantees;
    do {
        TPrivilege g{"", P.Peek().Offset};
        g.Name = P.Name(903);
        grantees.push_back(g);
    } while (P.Accept(","));
    bool admin = false;
    if (P.Accept("WITH")) {
        P.Expect("ADMIN", 905);
        P.Expect("OPTION", 905);
        admin = true;
    }
    P.End();
    return [=, &Session] {
        TSchema s(Session);
        s.RequireDba();
        // The grantees are all checked before the first grant, and the error points at the unknown
        // one.
        for (const TPrivilege& g : grantees)
            if (!UserExists(s.Db, g.Name))
                throw EOra(1917, {g.Name}, g.Offset);
        for (const TPrivilege& p : privileges) {
            bool role = IsRole(p.Name);
            // Known roles are accepted, and any text of two or more words is stored as a system
            // privilege without comparing it with a list. A single word that is no role is
            // ORA-01919.
            if (!role && p.Name.find(' ') == std::string::npos)
                throw EOra(1919, {p.Name}, p.Offset);
            // Granting again replaces the row, so the ADMIN OPTION is as the last GRANT gave it.
            for (const TPrivilege& g : grantees)
                Exec(s.Db, std::string("INSERT OR REPLACE INTO main.") +
                               (role ? "STANDIN_ROLE_PRIVS" : "STANDIN_SYS_PRIVS") + " VALUES (?, ?, ?)",
                     {T(g.Name), T(p.Name), T(admin ? "YES" : "NO")});
        }
    };
}

} // namespace

// Picks the parser for the statement by its first words and wraps the action it returns. Syntax
// errors are thrown from here, errors about existing or missing objects from Run. The parser lives
// only for this call, so the actions hold copies of what they need.
std::unique_ptr<TSqlStatement> CompileDdl(TSession& Session, const std::string& Text,
                                          const std::vector<TToken>& Tokens)
{
    TParser p(Text, Tokens);
    const TToken& first = p.Take();
    // The second function is optional; DROP USER is the one statement that passes it.
    auto statement = [&](std::function<void()> Action, std::function<void()> After = nullptr) {
        return std::make_unique<TDdlStatement>(Session, std::move(Action), std::move(After));
    };
    if (first.Is("CREATE")) {
        bool orReplace = false;
        if (p.Accept("OR")) {
            p.Expect("REPLACE", 922);
            orReplace = true;
        }
        // FORCE, NOFORCE and NO FORCE are read and have no effect. They are accepted before every
        // kind of object, not just views.
        if (p.Peek().Is("NO") && p.Peek(1).Is("FORCE"))
            p.P += 2;
        else if (p.Accept("FORCE") || p.Accept("NOFORCE")) {
        }
        const TToken& kind = p.Peek();
        // Kinds that cannot be replaced test orReplace first and so fall through to the end:
        // CREATE OR REPLACE TABLE gives ORA-00901.
        if (!orReplace && kind.Is("TABLE")) {
            p.Take();
            // Held by a shared pointer because std::function needs a target it can copy, and all
            // copies should run the one parsed statement.
            auto table = std::make_shared<TCreateTable>(Session, p);
            return statement([table] { table->Run(); });
        }
        if (!orReplace && (kind.Is("INDEX") || (kind.Is("UNIQUE") && p.Peek(1).Is("INDEX")))) {
            bool unique = p.Accept("UNIQUE");
            p.Take();
            return statement(CreateIndex(Session, p, unique));
        }
        if (!orReplace && p.Accept("SEQUENCE"))
            return statement(CreateSequence(Session, p));
        if (p.Accept("VIEW"))
            return statement(CreateView(Session, p, orReplace));
        if (kind.Is("PROCEDURE") || kind.Is("FUNCTION") || kind.Is("PACKAGE"))
            return statement(CreateCode(Session, p, orReplace));
        if (kind.Is("TRIGGER"))
            return statement(CreateTrigger(Session, p, orReplace));
        if (!orReplace && p.Accept("USER"))
            return statement(CreateUser(Session, p));
        if (kind.Is("SYNONYM") || (kind.Is("PUBLIC") && p.Peek(1).Is("SYNONYM"))) {
            // Accept steps over PUBLIC if it is there, and Take then removes the word SYNONYM.
            bool isPublic = p.Accept("PUBLIC");
            p.Take();
            return statement(CreateSynonym(Session, p, orReplace, isPublic));
        }
        // Valid statements that are not supported get ORA-03001, to set them apart from words that
        // are no object type at all.
        if (kind.Is("PUBLIC") || kind.Is("ROLE") || kind.Is("TYPE") ||
            kind.Is("TABLESPACE") || kind.Is("GLOBAL"))
            throw EOra(3001, {}, kind.Offset);
        throw EOra(901, {}, kind.Offset);
    }
    if (first.Is("DROP")) {
        if (p.Accept("USER")) {
            auto removed = std::make_shared<std::string>();
            // The path stays empty until the action has set it, and then there is no file to
            // delete.
            return statement(DropUser(Session, p, removed), [removed] {
                if (!removed->empty())
                    DeleteFileA(removed->c_str());
            });
        }
        // Tested before the general Drop, which would take PUBLIC for the object's type.
        if (p.Peek().Is("SYNONYM") || (p.Peek().Is("PUBLIC") && p.Peek(1).Is("SYNONYM"))) {
            bool isPublic = p.Accept("PUBLIC");
            p.Take();
            return statement(DropSynonym(Session, p, isPublic));
        }
        return statement(Drop(Session, p));
    }
    if (first.Is("COMMENT"))
        return statement(Comment(Session, p));
    if (first.Is("GRANT"))
        return statement(Grant(Session, p));
    throw EOra(3001, {}, first.Offset);
}

namespace {

// Declared ahead because Describe and FollowSynonym call each other: a synonym may stand for
// another synonym.
bool Describe(TSession& Session, const std::string& Owner, const std::string& Name, TObjectDesc& Object,
              size_t Offset, std::set<std::pair<std::string, std::string>>& Followed);

// The object a synonym stands for; ORA-00980 when it is gone, ORA-01775 when the chain loops.
bool FollowSynonym(TSession& Session, const std::string& Holder, const std::string& Name, TObjectDesc& Object,
                   size_t Offset, std::set<std::pair<std::string, std::string>>& Followed, bool& Found)
{
    // The result says whether the search is over, and Found whether it gave an object. False means
    // that Holder has no such synonym and the caller should look elsewhere. True with Found still
    // false means that the synonym leads to an existing object of another user, which the session
    // cannot see.
    TCatalogQuery q(Session.Db, "SELECT TABLE_OWNER, TABLE_NAME FROM main.STANDIN_SYNONYMS WHERE OWNER = ? AND "
                                "SYNONYM_NAME = ?",
                    {T(Holder), T(Name)});
    if (!q.Step())
        return false;
    // Each synonym passed is recorded with its holder. If A stands for B and B for A, the second
    // visit to A fails to insert and ends what would be endless recursion with ORA-01775.
    if (!Followed.insert({Holder, Name}).second)
        throw EOra(1775, {}, Offset);
    std::string owner = q.Text(0), target = q.Text(1);
    if (Describe(Session, owner, target, Object, Offset, Followed)) {
        Found = true;
        return true;
    }
    // Another user's object is out of reach (the stand-in grants no object privileges).
    if (Exists(Session.Db, "SELECT 1 FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND OBJECT_NAME = ?",
               {T(owner), T(target)}))
        return true;
    throw EOra(980, {}, Offset);
}

} // namespace

bool DescribeObject(TSession& Session, const std::string& Owner, const std::string& Name,
                    TObjectDesc& Object, size_t Offset)
{
    bool found = false;
    // A remembered answer may also be that the name does not exist, so the two results are
    // separate: RecallName's own tells whether there is an answer, and found what it is.
    if (RecallName(Session, Owner, Name, found, Object))
        return found;
    // The stamp is read before the lookup, so the answer is filed under the state of the catalog
    // from before it was worked out. A lookup that throws, such as ORA-00980 for a dead synonym,
    // is not kept and is done again the next time.
    uint32_t stamp = 0;
    bool keep = CatalogStamp(Session, stamp);
    std::set<std::pair<std::string, std::string>> followed;
    found = Describe(Session, Owner, Name, Object, Offset, followed);
    if (keep)
        KeepName(Session, stamp, Owner, Name, found, Object);
    return found;
}

namespace {

bool Describe(TSession& Session, const std::string& Owner, const std::string& Name, TObjectDesc& Object,
              size_t Offset, std::set<std::pair<std::string, std::string>>& Followed)
{
    sqlite3* db = Session.Db;
    const std::string& user = Session.User;
    bool found = false;
    // A private synonym before a public one, as the server resolves names.
    if ((Owner.empty() || Owner == user) && !Exists(db, "SELECT 1 FROM main.STANDIN_OBJECTS WHERE OWNER = ? AND "
                                                        "OBJECT_NAME = ? AND OBJECT_TYPE IN ('TABLE', 'VIEW')",
                                                    {T(user), T(Name)})) {
        // Synonyms are tried only when the user has no table or view of that name. The public ones
        // come second and only for a name without an owner, since SCOTT.EMP cannot mean a public
        // synonym.
        if (FollowSynonym(Session, user, Name, Object, Offset, Followed, found))
            return found;
        if (Owner.empty() && FollowSynonym(Session, "PUBLIC", Name, Object, Offset, Followed, found))
            return found;
    }
    if (Owner.empty() || Owner == user) {
        bool isView = false;
        bool found = Exists(db, "SELECT 1 FROM main.STANDIN_TABLES WHERE OWNER = ? AND TABLE_NAME = ?",
                            {T(user), T(Name)});
        if (!found)
            found = isView = Exists(db, "SELECT 1 FROM main.STANDIN_VIEWS WHERE OWNER = ? AND VIEW_NAME = ?",
                                    {T(user), T(Name)});
        if (found) {
            // The name built below refers to the user's schema by name, so the schema must be in
            // use before a caller can work with it.
            if (sb4 code = UseSchema(Session))
                throw EOra(code);
            Object = TObjectDesc();
            Object.Owner = user;
            Object.Name = Name;
            Object.IsView = isView;
            Object.Sqlite = SqliteName(user) + "." + SqliteName(Name);
            TCatalogQuery q(db, "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE "
                         "FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = ? AND TABLE_NAME = ? ORDER BY COLUMN_ID",
                     {T(user), T(Name)});
            while (q.Step())
                Object.Columns.push_back(CatalogColumnDesc(q.Text(0), q.Text(1), static_cast<int>(q.Int(2)),
                                                           q.Text(3), q.Text(4), q.Text(5) == "Y"));
            return true;
        }
    }
    // From here on only names of SYS are left. Objects of another user are not found, whether they
    // exist or not; FollowSynonym does its own check to tell the two apart.
    if (!Owner.empty() && Owner != "SYS")
        return false;
    // DUAL and the dictionary views below have no rows in the object catalog. Their descriptions
    // are made up here, and their SQLite names point to the connection's temp schema. Being last,
    // they give way to a user's table or a synonym of the same name.
    if (Name == "DUAL") {
        Object = TObjectDesc();
        Object.Owner = "SYS";
        Object.Name = Name;
        Object.Sqlite = "temp." + SqliteName(Name);
        TColumnDesc dummy;
        dummy.Name = "DUMMY";
        dummy.Type = dtVarchar2;
        dummy.Size = 1;
        Object.Columns.push_back(dummy);
        return true;
    }
    for (const TDictView& v : DictionaryViews())
        if (Name == v.Name) {
            Object = TObjectDesc();
            Object.Owner = "SYS";
            Object.Name = Name;
            Object.IsView = true;
            Object.Sqlite = "temp." + SqliteName(Name);
            for (const TDictColumn& c : v.Columns) {
                TColumnDesc d;
                d.Name = c.Name;
                d.Type = c.Type;
                d.Size = c.Size;
                // Numbers in the dictionary views are described like a bare NUMBER, with precision
                // 0 and scale -127.
                if (c.Type == dtNumber) {
                    d.Precision = 0;
                    d.Scale = -127;
                }
                d.Nullable = !c.NotNull;
                Object.Columns.push_back(d);
            }
            return true;
        }
    return false;
}

} // namespace

} // namespace Standin
