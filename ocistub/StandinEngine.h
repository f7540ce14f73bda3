// The stand-in Oracle client and server: handles, error records, connections to stand-in
// databases (SQLite files), sessions and transactions. The exported entry points of
// OciStub.cpp are thin shells over this engine; everything here runs under one process-wide
// lock, so the handles may be used from any thread as with a threaded real client.
#pragma once

#include "oracle/OciIntf.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Standin {

// The client version of the library variant (two digits per part, as OCISTUB_VERSION).
int64_t ClientVersion();

// --- Handles

struct TEnv;
struct TServer;
struct TSession;
struct TTrans;
struct TNameCache;

struct THandle
{
    explicit THandle(ub4 AType, THandle* AParent) : Type(AType), Parent(AParent) {}
    virtual ~THandle() = default;
    // A child of this handle is being freed.
    virtual void ForgetChild(THandle* Child) {}
    ub4 Type;
    // The environment for everything but an environment and what a statement owns (its binds,
    // defines and select-list descriptors, whose parent is the statement).
    THandle* Parent;
};

struct TErrorRecord
{
    sb4 Code;
    std::string Text; // "ORA-nnnnn: text" and a line feed, as the client returns it
};

struct TEnv : THandle
{
    TEnv(ub4 AMode) : THandle(OCI_HTYPE_ENV, nullptr), Mode(AMode) {}
    ub4 Mode;
    std::vector<TErrorRecord> Records; // an environment can take error records too
};

struct TErr : THandle
{
    using THandle::THandle;
    std::vector<TErrorRecord> Records;
};

struct TSvc : THandle
{
    using THandle::THandle;
    TServer* Server = nullptr;
    TSession* Session = nullptr;
    TTrans* Trans = nullptr;
};

struct TServer : THandle
{
    using THandle::THandle;
    bool Attached = false;
    std::string Instance;    // the stand-in database file
    std::string Identifier;  // the connect identifier it was attached with
    bool NonBlocking = false;
    int StillPending = 0;    // OCI_STILL_EXECUTING answers left for the current call
    std::string PendingCall; // the call that is "still executing"
    bool BreakPending = false;
};

struct TSession : THandle
{
    using THandle::THandle;
    std::string UserAttr, PasswordAttr; // as set through the attributes
    bool Started = false;
    std::string User;                   // the schema it works in
    TServer* Server = nullptr;
    sqlite3* Db = nullptr;
    bool InTransaction = false;
    bool ReadOnly = false;
    int ChangesAtStart = 0;
    uint64_t TransactionsEnded = 0;     // tells a LOB locator's transaction from a later one
    std::string Branch;                 // key of the global branch it runs, if any
    // CURRVAL of the sequences this session has drawn from, by sequence.
    std::map<std::string, int64_t> SequenceCurrent;
    sqlite3* SequenceDb = nullptr;      // the sequence counters' own connection, once used
    // The row lock mark (RowLockMark) at each savepoint of the transaction, by name.
    std::map<std::string, uint64_t> SavepointLocks;
    // The names its statements resolved, while the catalog stays unchanged (StandinNameCache).
    std::shared_ptr<TNameCache> Names;
    // The connection that its statements' engine functions were last found registered on.
    sqlite3* FunctionsDb = nullptr;
};

struct TTrans : THandle
{
    using THandle::THandle;
    bool HasXid = false;
    XID Xid{};
    std::string Name;
};

struct TDescriptor : THandle
{
    using THandle::THandle;
};

// --- Registry of live handles (validation never dereferences a pointer it does not know)

bool IsLive(const void* P);
// The handle when P is a live handle of that type, else nullptr.
THandle* Find(const void* P, ub4 Type);
template <typename T> T* As(const void* P, ub4 Type) { return static_cast<T*>(Find(P, Type)); }
size_t LiveCount();
// Takes H over: when it cannot be registered it is freed before the exception goes on.
void Register(THandle* H);
std::vector<THandle*> LiveOfType(ub4 Type);
// Rolls back a session's work and closes its connection (when it ends or loses its server).
void EndSessionWork(TSession* Session);

// --- Transactions

// A global transaction branch: active on its session, detached, or prepared; by the key of
// its server's database and XID.
enum TBranchState { bsActive, bsDetached, bsPrepared };
struct TBranch
{
    TBranchState State;
    TSession* Owner;
};
std::map<std::string, TBranch>& Branches();
bool BeginTransaction(TSession* S, ub4 Flags);
// Commits or rolls back the session's work and ends its branch. False when the database
// refuses (another session holds its lock); the work then stays open.
bool EndTransaction(TSession* S, bool Commit);
// The reads of one statement call share one SQLite read transaction when the session has
// none open: in autocommit every SQLite statement takes and drops its locks on each file it
// reads, which costs more than a small query itself. The transaction ends with the call; an
// open cursor's statement keeps its own read lock until it ends, as it would in autocommit.
// DML in the call takes the transaction over as the session's (BeginTransaction).
class TReadTransaction
{
public:
    explicit TReadTransaction(TSession* S);
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

private:
    TSession* FSession = nullptr;
    sqlite3* FDb = nullptr;
};
// Ends the call's read transaction, if one is open, before work that runs outside any
// transaction (DDL); false when the database refuses. A session's transaction that has only
// locked rows (a query FOR UPDATE) ends its SQLite transaction too, since its read lock would
// hold up other sessions' commits until it ends; its row locks are the stand-in's own.
bool EndReadTransaction(TSession* S);
// The session's transaction before a write: begun when none is open, and its SQLite
// transaction taken up again when it has only locked rows. False when the database refuses.
bool EnsureTransaction(TSession* S);
// Frees H and everything allocated from it (an environment's handles, a statement's binds,
// defines and descriptors).
void Release(THandle* H);

// --- Row locks: one process-wide table of (database file, table as SQLite names it, row id),
// each row held by one session until its transaction ends. The stand-in never waits for one.

// Locks Rows for S; when another session holds one of them, false and nothing locked.
bool LockRows(TSession* S, const std::string& Table, const std::vector<int64_t>& Rows);
bool HoldsRow(TSession* S, const std::string& Table, int64_t Row);
// Orders the locks taken: those after a mark are what a rollback to a savepoint releases.
uint64_t RowLockMark();
// Releases S's locks taken after Mark (all of them for 0).
void ReleaseRows(TSession* S, uint64_t Mark = 0);

// --- Error records

// Clears the records of an error (or environment) handle; every call that takes one starts so.
void ClearErrors(void* Errhp);
// Adds "ORA-<code>: <message text>" (the message's %s filled from Arg) and returns OCI_ERROR.
sword RaiseOra(void* Errhp, sb4 Code, const std::string& Arg = std::string());
void AddRecord(void* Errhp, sb4 Code, const std::string& Arg = std::string());
// The text of an Oracle message ("ORA-01017: invalid username/password; logon denied").
std::string OraMessage(sb4 Code, const std::string& Arg = std::string());
// The same with each %s of the message filled from Args in turn (missing ones stay empty).
std::string OraMessage(sb4 Code, const std::vector<std::string>& Args);
std::vector<TErrorRecord>* RecordsOf(void* Hndlp, ub4 Type);

// --- Test control: call log and fault injection

// Logs the call and answers an injected fault for it: returns true with Status set when the
// call must fail without doing anything (Status may also be OCI_SUCCESS_WITH_INFO, handled
// by FinishCall).
bool BeginCall(const char* Name, const std::string& Detail, void* Errhp, sword& Status);
// Whether the call log is on or faults wait: only then does a call's detail matter.
bool CallsWatched();
// BeginCall for a call nobody watches: what it does without a log line and faults.
bool BeginQuietCall(const char* Name, void* Errhp);
// Throws the exception that the test control asked of the call, once.
void ThrowIfAsked(const char* Name);
// Fills Buf from From to its last byte with "#", no terminator, when the test control asked
// it of the call (once): what a careless client may leave in a caller's buffer.
void ScribbleIfAsked(const char* Name, OraText* Buf, ub4 Size, size_t From);
// The number of the next cursor a cursor column gives, which its fetches log (from 1 after
// a reset).
uint64_t NextCursorNumber();
// Applies a pending "success with info" fault of the call to a successful result.
sword FinishCall(const char* Name, void* Errhp, sword Status);
int Control(const std::string& Command, std::string& Reply);
// In non-blocking mode, how often a long call answers OCI_STILL_EXECUTING before it runs.
extern int StillExecutingSteps;

// --- Exceptions at the library's edge

// The record for the exception being handled, which escaped the entry point Name: ORA-04030
// when memory ran out, else ORA-00600 with Name and the exception's text as its arguments.
// Call it only from a handler.
TErrorRecord EscapedError(const char* Name);

// --- Stand-in databases (StandinCatalog.cpp)

// The database file of a connect identifier, or an ORA code (12154 unknown alias, 12514 no
// such database, 12560 no local database).
std::string ResolveIdentifier(const std::string& Identifier, sb4& OraCode);
// The database file a connect identifier names, whether or not it exists yet (12154 for an
// unknown alias or 12560 without one).
std::string IdentifierFile(const std::string& Identifier, sb4& OraCode);
// Whether Path is a stand-in database (holds the users table).
bool IsInstance(const std::string& Path);
// Creates the catalog of a new stand-in database; false on failure (Error tells why).
bool CreateInstance(const std::string& Path, std::string& Error);
bool AddUser(const std::string& Path, const std::string& User, const std::string& Password,
             bool External, std::string& Error);
bool SetProperty(const std::string& Path, const std::string& Name, const std::string& Value,
                 std::string& Error);
std::string Property(const std::string& Path, const std::string& Name,
                     const std::string& Default);

struct TUser
{
    bool Found = false;
    bool Busy = false; // the database stayed locked by another connection past the busy wait
    std::string Password;
    bool External = false;
    bool Locked = false;
    bool SysDba = false;
    // Users made by CREATE USER log on only with CREATE SESSION (or a role that holds it).
    bool MaySession = true;
};
TUser LookupUser(const std::string& Path, const std::string& User);
// The same through a connection from OpenCatalog.
TUser LookupUser(sqlite3* Db, const std::string& User);
bool ChangeUserPassword(const std::string& Path, const std::string& User,
                        const std::string& Password);
// How long a connection waits for another's lock before the statement fails with ORA-00054.
constexpr int kBusyTimeout = 5000; // ms
// Opens a session's connection: the database file as "main" and the user's dictionary views;
// the user's schema file is made if it is missing. nullptr on failure.
sqlite3* OpenSessionDb(const std::string& Path, const std::string& User, std::string& Error);
// OpenSessionDb in two steps, so that a logon checks the user through the connection it then
// keeps: the database file opened as a session's connection (nullptr on failure), and that
// connection made the user's session (closed, and nullptr, on failure).
sqlite3* OpenCatalog(const std::string& Path, std::string& Error);
sqlite3* StartSessionDb(sqlite3* Db, const std::string& Path, const std::string& User, std::string& Error);
// Attaches the user's schema file under the user's name to the session's connection, if it is
// not yet: SQLite reads a file's whole schema when it is attached (10 000 objects for 2 000
// tables), and a session that reads only the dictionary never needs it. Called where the
// user's objects are first reached (a name resolved to one, DDL) and before a transaction
// that must keep its reads (read-only, global, a savepoint). A call's read transaction is
// ended for it and begun again. 0, or the ORA code of the failure (54 when locked).
sb4 UseSchema(TSession& S);
bool SchemaAttached(const TSession& S);
void CloseSessionDb(sqlite3* Db);
bool ExecSql(sqlite3* Db, const std::string& Sql, std::string* Error = nullptr);

} // namespace Standin
