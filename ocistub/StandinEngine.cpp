// Handle registry, error records, the call log and fault injection of the stand-in client.
#include "StandinEngine.h"

#include "sqlite3.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>
#include <set>
#include <stdexcept>

namespace Standin {
namespace {

std::set<THandle*>& Live()
{
    static std::set<THandle*> live;
    return live;
}

struct TFault
{
    std::string Call;
    sword Status;
    std::vector<sb4> OraCodes; // one error record each, in this order
    int Skip;  // calls to let pass first
    int Times; // how often it strikes; -1 for ever
};

struct TControlState
{
    // Off until a test asks for it: a client that runs for long (a dump of many rows) would
    // otherwise keep a line for every call it ever made.
    bool Logging = false;
    std::vector<std::string> Log;
    std::vector<TFault> Faults;
    std::vector<std::pair<std::string, sb4>> PendingInfo; // success-with-info to add
    std::map<std::string, std::string> Throws;            // call -> "badalloc" or "other"
    std::set<std::string> Scribbles;                      // calls that fill their buffer
    uint64_t Cursors = 0;                                 // nested cursors given so far
};

TControlState& Ctl()
{
    static TControlState state;
    return state;
}

// Splits a command into words; double quotes group a word that holds blanks.
std::vector<std::string> Words(const std::string& Text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && Text[i] == ' ')
            ++i;
        if (i >= Text.size())
            break;
        std::string word;
        if (Text[i] == '"') {
            size_t end = Text.find('"', i + 1);
            if (end == std::string::npos)
                end = Text.size();
            word = Text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = Text.find(' ', i);
            if (end == std::string::npos)
                end = Text.size();
            word = Text.substr(i, end - i);
            i = end;
        }
        words.push_back(word);
    }
    return words;
}

int ToInt(const std::string& S, int Default)
{
    if (S.empty())
        return Default;
    char* end = nullptr;
    long v = strtol(S.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<int>(v) : Default;
}

// Forgets references that other handles hold to H.
void Unlink(THandle* H)
{
    for (THandle* other : Live()) {
        if (other->Type == OCI_HTYPE_SVCCTX) {
            auto* svc = static_cast<TSvc*>(other);
            if (svc->Server == H)
                svc->Server = nullptr;
            if (svc->Session == H)
                svc->Session = nullptr;
            if (svc->Trans == H)
                svc->Trans = nullptr;
        } else if (other->Type == OCI_HTYPE_SESSION) {
            auto* session = static_cast<TSession*>(other);
            if (session->Server == H)
                session->Server = nullptr;
        }
    }
}

} // namespace

bool IsLive(const void* P)
{
    return P && Live().count(static_cast<THandle*>(const_cast<void*>(P))) != 0;
}

THandle* Find(const void* P, ub4 Type)
{
    if (!IsLive(P))
        return nullptr;
    auto* h = static_cast<THandle*>(const_cast<void*>(P));
    return h->Type == Type ? h : nullptr;
}

size_t LiveCount()
{
    return Live().size();
}

void Register(THandle* H)
{
    try {
        Live().insert(H);
    } catch (...) {
        delete H;
        throw;
    }
}

std::vector<THandle*> LiveOfType(ub4 Type)
{
    std::vector<THandle*> result;
    for (THandle* h : Live())
        if (h->Type == Type)
            result.push_back(h);
    return result;
}

void Release(THandle* H)
{
    if (!IsLive(H))
        return;
    std::vector<THandle*> children;
    for (THandle* other : Live())
        if (other->Parent == H)
            children.push_back(other);
    // Sessions first, so their work ends before the servers they run on go.
    std::stable_partition(children.begin(), children.end(),
                          [](THandle* c) { return c->Type == OCI_HTYPE_SESSION; });
    for (THandle* c : children)
        Release(c);
    if (IsLive(H->Parent))
        H->Parent->ForgetChild(H);
    if (H->Type == OCI_HTYPE_SESSION)
        EndSessionWork(static_cast<TSession*>(H));
    if (H->Type == OCI_HTYPE_SERVER) {
        // A server freed while attached takes its sessions' connections down with it.
        for (THandle* other : Live())
            if (other->Type == OCI_HTYPE_SESSION &&
                static_cast<TSession*>(other)->Server == H)
                EndSessionWork(static_cast<TSession*>(other));
    }
    Live().erase(H);
    Unlink(H);
    delete H;
}

void EndSessionWork(TSession* S)
{
    if (!S->Started && !S->Db)
        return;
    EndTransaction(S, false); // closing the connection discards whatever it could not roll back
    ReleaseRows(S);
    CloseSessionDb(S->Db);
    S->Db = nullptr;
    CloseSessionDb(S->SequenceDb);
    S->SequenceDb = nullptr;
    S->Names.reset();
    S->FunctionsDb = nullptr;
    S->Started = false;
}

// --- Transactions

std::map<std::string, TBranch>& Branches()
{
    static std::map<std::string, TBranch> branches;
    return branches;
}

bool EndTransaction(TSession* S, bool Commit)
{
    if (S->Db && !sqlite3_get_autocommit(S->Db) && !ExecSql(S->Db, Commit ? "COMMIT" : "ROLLBACK"))
        return false;
    if (!S->Branch.empty())
        Branches().erase(S->Branch);
    S->Branch.clear();
    S->InTransaction = false;
    S->ReadOnly = false;
    ++S->TransactionsEnded;
    ReleaseRows(S);
    S->SavepointLocks.clear();
    return true;
}

bool BeginTransaction(TSession* S, ub4 Flags)
{
    // A read-only transaction reads as of its start: the schema file comes before it.
    if ((Flags & OCI_TRANS_READONLY) && UseSchema(*S) != 0)
        return false;
    // Inside a call's read transaction the DML's transaction starts where the reads did.
    if (sqlite3_get_autocommit(S->Db) && !ExecSql(S->Db, "BEGIN"))
        return false;
    S->InTransaction = true;
    S->ReadOnly = (Flags & OCI_TRANS_READONLY) != 0;
    S->ChangesAtStart = sqlite3_total_changes(S->Db);
    return true;
}

bool EnsureTransaction(TSession* S)
{
    if (!S->InTransaction)
        return BeginTransaction(S, OCI_DEFAULT);
    return !sqlite3_get_autocommit(S->Db) || ExecSql(S->Db, "BEGIN");
}

TReadTransaction::TReadTransaction(TSession* S)
{
    if (S && S->Db && !S->InTransaction && sqlite3_get_autocommit(S->Db) &&
        ExecSql(S->Db, "BEGIN")) {
        FSession = S;
        FDb = S->Db;
    }
}

TReadTransaction::~TReadTransaction()
{
    if (FSession && Find(FSession, OCI_HTYPE_SESSION) && FSession->Db == FDb)
        EndReadTransaction(FSession);
}

bool EndReadTransaction(TSession* S)
{
    if (!S->Db || sqlite3_get_autocommit(S->Db))
        return true;
    // A savepoint lives in the SQLite transaction, and a read-only one reads as of its start.
    if (S->InTransaction && (S->ReadOnly || !S->Branch.empty() || !S->SavepointLocks.empty() ||
                             sqlite3_txn_state(S->Db, nullptr) == SQLITE_TXN_WRITE))
        return true;
    // It only read, so nothing is lost when the commit is refused.
    return ExecSql(S->Db, "COMMIT") || ExecSql(S->Db, "ROLLBACK");
}

// --- Error records

std::vector<TErrorRecord>* RecordsOf(void* Hndlp, ub4 Type)
{
    if (THandle* h = Find(Hndlp, Type)) {
        if (Type == OCI_HTYPE_ERROR)
            return &static_cast<TErr*>(h)->Records;
        if (Type == OCI_HTYPE_ENV)
            return &static_cast<TEnv*>(h)->Records;
    }
    return nullptr;
}

void ClearErrors(void* Errhp)
{
    if (auto* records = RecordsOf(Errhp, OCI_HTYPE_ERROR))
        records->clear();
}

void AddRecord(void* Errhp, sb4 Code, const std::string& Arg)
{
    if (auto* records = RecordsOf(Errhp, OCI_HTYPE_ERROR))
        records->push_back({Code, OraMessage(Code, Arg)});
}

sword RaiseOra(void* Errhp, sb4 Code, const std::string& Arg)
{
    AddRecord(Errhp, Code, Arg);
    return OCI_ERROR;
}

// --- Call log and faults

namespace {

// An injected record reads as the server would word it: the warning of an expiring password
// names its days.
void AddInjectedRecord(void* Errhp, sb4 Code)
{
    AddRecord(Errhp, Code, Code == 28002 ? "7" : "");
}

} // namespace

bool BeginCall(const char* Name, const std::string& Detail, void* Errhp, sword& Status)
{
    TControlState& ctl = Ctl();
    if (ctl.Logging)
        ctl.Log.push_back(Detail.empty() ? std::string(Name) : std::string(Name) + " " + Detail);
    ThrowIfAsked(Name); // before the old records go, so the handler must clear them itself
    ClearErrors(Errhp);
    // "<call>:<word>" names the calls whose logged detail ends with that word.
    std::string targeted = std::string(Name) + ":" + Detail.substr(Detail.rfind(' ') + 1);
    for (auto it = ctl.Faults.begin(); it != ctl.Faults.end(); ++it) {
        if (it->Call != Name && (Detail.empty() || it->Call != targeted))
            continue;
        if (it->Skip > 0) {
            --it->Skip;
            return false;
        }
        TFault fault = *it;
        if (it->Times > 0 && --it->Times == 0)
            ctl.Faults.erase(it);
        if (fault.Status == OCI_SUCCESS_WITH_INFO) {
            ctl.PendingInfo.push_back({fault.Call, fault.OraCodes.empty() ? 0 : fault.OraCodes[0]});
            return false;
        }
        for (sb4 code : fault.OraCodes)
            AddInjectedRecord(Errhp, code);
        if (fault.OraCodes.empty() && fault.Status == OCI_STILL_EXECUTING)
            AddRecord(Errhp, 3123);
        Status = fault.Status;
        return true;
    }
    return false;
}

bool CallsWatched()
{
    const TControlState& ctl = Ctl();
    return ctl.Logging || !ctl.Faults.empty();
}

bool BeginQuietCall(const char* Name, void* Errhp)
{
    ThrowIfAsked(Name);
    ClearErrors(Errhp);
    return false;
}

void ThrowIfAsked(const char* Name)
{
    auto& throws = Ctl().Throws;
    if (throws.empty())
        return;
    auto it = throws.find(Name);
    if (it == throws.end())
        return;
    std::string kind = it->second;
    throws.erase(it);
    if (kind == "other")
        throw std::runtime_error("thrown by the test control");
    throw std::bad_alloc();
}

void ScribbleIfAsked(const char* Name, OraText* Buf, ub4 Size, size_t From)
{
    if (Ctl().Scribbles.erase(Name) == 0 || !Buf || From >= Size)
        return;
    memset(Buf + From, '#', Size - From);
}

sword FinishCall(const char* Name, void* Errhp, sword Status)
{
    auto& pending = Ctl().PendingInfo;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->first != Name)
            continue;
        sb4 code = it->second;
        pending.erase(it);
        if (Status == OCI_SUCCESS) {
            AddInjectedRecord(Errhp, code);
            return OCI_SUCCESS_WITH_INFO;
        }
        break;
    }
    return Status;
}

TErrorRecord EscapedError(const char* Name)
{
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        // The size that could not be had is not known here.
        return {4030, OraMessage(4030, std::vector<std::string>{"?", Name, e.what()})};
    } catch (const std::exception& e) {
        return {600, OraMessage(600, std::vector<std::string>{Name, e.what()})};
    } catch (...) {
        return {600, OraMessage(600, std::vector<std::string>{Name})};
    }
}

int StillExecutingSteps = 0;

uint64_t NextCursorNumber()
{
    return ++Ctl().Cursors;
}

namespace {

// A database named in a command: a file, or "@ALIAS" for the file the names file gives the alias.
std::string ControlFile(const std::string& Word, std::string& Error)
{
    if (Word.empty() || Word[0] != '@')
        return Word;
    sb4 code = 0;
    std::string file = IdentifierFile(Word.substr(1), code);
    if (code)
        Error = OraMessage(code);
    return file;
}

} // namespace

int Control(const std::string& Command, std::string& Reply)
{
    ThrowIfAsked("StandinControl");
    std::vector<std::string> w = Words(Command);
    Reply.clear();
    if (w.empty()) {
        Reply = "empty command";
        return 1;
    }
    TControlState& ctl = Ctl();
    const std::string& op = w[0];
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    std::string error;
    if (op == "reset") {
        ctl = TControlState();
        StillExecutingSteps = 0;
        return 0;
    }
    if (op == "live") {
        Reply = std::to_string(LiveCount());
        return 0;
    }
    if (op == "log" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        ctl.Logging = w[1] == "on";
        return 0;
    }
    if (op == "log" && w.size() == 1) {
        for (const std::string& line : ctl.Log)
            Reply += line + "\n";
        return 0;
    }
    if (op == "clearlog") {
        ctl.Log.clear();
        return 0;
    }
    if (op == "fault" && w.size() >= 3) {
        std::vector<sb4> codes;
        std::string list = arg(3);
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find(',', at);
            if (end == std::string::npos)
                end = list.size();
            if (int code = ToInt(list.substr(at, end - at), 0))
                codes.push_back(code);
            at = end + 1;
        }
        ctl.Faults.push_back({w[1], ToInt(w[2], OCI_ERROR), codes, ToInt(arg(4), 0),
                              ToInt(arg(5), 1)});
        return 0;
    }
    if (op == "throw" && (w.size() == 2 || w.size() == 3) &&
        (arg(2).empty() || arg(2) == "badalloc" || arg(2) == "other")) {
        ctl.Throws[w[1]] = arg(2).empty() ? "badalloc" : arg(2);
        return 0;
    }
    if (op == "scribble" && w.size() == 2) {
        ctl.Scribbles.insert(w[1]);
        return 0;
    }
    if (op == "stillexecuting" && w.size() == 2) {
        StillExecutingSteps = ToInt(w[1], 0);
        return 0;
    }
    bool ok = false;
    if (op == "create" && w.size() == 2) {
        std::string file = ControlFile(w[1], error);
        ok = !file.empty() && CreateInstance(file, error);
    } else if (op == "user" && (w.size() == 4 || w.size() == 5))
        ok = AddUser(w[1], w[2], w[3], arg(4) == "external", error);
    else if (op == "property" && w.size() == 4)
        ok = SetProperty(w[1], w[2], w[3], error);
    else
        error = "unknown command: " + Command;
    Reply = error;
    return ok ? 0 : 1;
}

} // namespace Standin
