// The stand-in Oracle client library. It exports the entry points that a client of version
// OCISTUB_VERSION offers (two digits per version part, 8.1.7.0.0 = 801070000). Handles,
// attributes, error records, server attach, sessions, password change, transactions, break,
// reset, non-blocking mode, statements (StandinStatement.cpp) and LOB locators (StandinLob.cpp)
// behave as a real client's; the other calls fail with OCI_ERROR and "ORA-03001: unimplemented
// feature" on their error handle.
// Where the stand-in finds its databases and users: StandinCatalog.cpp.
#include "StandinEngine.h"
#include "StandinLob.h"
#include "StandinSql.h"
#include "StandinStatement.h"

#include "sqlite3.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// Each OCI call takes one process-wide lock, lets the test control log it or inject a status,
// checks its handles and then works on the state behind them. A service context ties a server, a
// session and a transaction handle together, and the logged-in session holds the SQLite connection
// that the work runs on. A caller creates an environment, allocates handles, attaches the server
// and begins the session before it runs transactions or statements. Failures become numbered
// records on the error handle, which OCIErrorGet reads back. Macros open and close the entry
// points, and generated shells answer for the unimplemented ones.
#define OCI_EXPORT extern "C" __declspec(dllexport)

#ifdef OCISTUB_MISSING_EXPORTS
// Built under other names, so that the exports the loader asks for are absent.
#define OCIPasswordChange OCIPasswordChange_absent
// The real bodies further down are left out under the same symbol. The generated shells see the
// renamed identifier, for which no IMPLEMENTED_ marker exists, so a shell is exported as
// OCILobTrim_absent and the plain name stays free.
#define OCILobTrim OCILobTrim_absent
#endif

using namespace Standin;

// The same number decides at compile time which entry points exist. With two digits per part,
// 8.0.5.0.0 is 800050000, which is below 801000000, so such a build has no OCIEnvCreate, OCIReset
// or temporary LOB calls.
int64_t Standin::ClientVersion()
{
    return OCISTUB_VERSION;
}

namespace {

// One lock covers the handles, the transaction branches and the test control, so calls from
// several threads run one after another, even on unrelated sessions. It is recursive, so code that
// already holds it may take it again on the same thread.
std::recursive_mutex& Lock()
{
    // A function-local static is built on first use, so the lock is ready for the commands that
    // EnvironmentControl runs while the library is still loading.
    static std::recursive_mutex lock;
    return lock;
}

using TGuard = std::lock_guard<std::recursive_mutex>;

// Goes from false to true and is not reset here. OCIEnvInit refuses to make an environment while
// it is false; OCIEnvCreate does not look at it.
bool ProcessInitialized = false; // OCIInitialize was called (clients before 8.1)

std::string Num(ub4 V)
{
    return std::to_string(V);
}

// Doubles as the validity check of the caller's error handle: entry points test the result for
// null and answer OCI_INVALID_HANDLE, since there is then nowhere to put a record.
TErr* Err(void* Errhp)
{
    return As<TErr>(Errhp, OCI_HTYPE_ERROR);
}

// Builds the key under which a global transaction branch is stored in Branches(). The instance
// comes first, so equal XIDs on two databases are two branches. For instance DB1, format 7, gtrid
// "AB" and bqual "C" the key is "DB1|7|ABC|2".
std::string BranchKey(const TSession* S, const XID& X)
{
    std::string key = S->Server ? S->Server->Instance : std::string();
    key += '|';
    key += std::to_string(X.formatID);
    key += '|';
    // The data field holds gtrid and bqual back to back, so the sum of the two lengths is the used
    // part. The clamp keeps the append inside the array even for lengths that OCIAttrSet would
    // have rejected.
    int len = X.gtrid_length + X.bqual_length;
    if (len < 0 || len > XIDDATASIZE)
        len = XIDDATASIZE;
    key.append(X.data, static_cast<size_t>(len));
    // The gtrid length keeps apart XIDs whose joined bytes are equal: "AB" with "C" ends in 2, "A"
    // with "BC" ends in 1.
    return key + "|" + std::to_string(X.gtrid_length);
}

// The session of a service context that is logged in, or nullptr.
TSession* ActiveSession(TSvc* Svc)
{
    // Being logged in takes both ends: a started session and a server that is still attached. The
    // service context can name a session long before OCISessionBegin, so the pointer alone proves
    // nothing.
    if (!Svc->Session || !Svc->Session->Started || !Svc->Server || !Svc->Server->Attached)
        return nullptr;
    return Svc->Session;
}

// Non-blocking mode: a call that would take time answers OCI_STILL_EXECUTING as often as the
// test control asked, then runs; a break while it is pending cancels it with ORA-01013.
// Proceed is set when the call may do its work now.
sword Blocking(TServer* Srv, const char* Name, void* Errhp, bool& Proceed)
{
    // Cleared first, so that each early return below leaves the caller with a status to hand on
    // and no permission to work.
    Proceed = false;
    // The break is consumed here by the next call that can block on this server, whichever it is.
    // The countdown and the pending name go with it, so a repeated call starts from the beginning.
    if (Srv->BreakPending) {
        Srv->BreakPending = false;
        Srv->StillPending = 0;
        Srv->PendingCall.clear();
        return RaiseOra(Errhp, 1013);
    }
    if (Srv->NonBlocking && StillExecutingSteps > 0) {
        // A name that differs from the pending one starts a new countdown. With
        // StillExecutingSteps at 2, the first call sets 2 and leaves 1, the second leaves 0, both
        // answering OCI_STILL_EXECUTING, and the third finds 0 and proceeds.
        if (Srv->PendingCall != Name) {
            Srv->PendingCall = Name;
            Srv->StillPending = StillExecutingSteps;
        }
        if (Srv->StillPending > 0) {
            --Srv->StillPending;
            AddRecord(Errhp, 3123);
            return OCI_STILL_EXECUTING;
        }
        // Once the wait is over the name must go: otherwise the next call of the same name would
        // find the countdown at 0 and run without waiting, and OCIBreak would think a call is
        // still pending.
        Srv->PendingCall.clear();
    }
    Proceed = true;
    return OCI_SUCCESS;
}

// Copies Text into a caller's buffer, cut to fit and always terminated.
void CopyOut(const std::string& Text, OraText* Buf, ub4 Size)
{
    // A size of 0 has to stop here, because Size - 1 below is unsigned and would wrap to a huge
    // length.
    if (!Buf || Size == 0)
        return;
    // One byte is kept for the terminator: "ORA-01013" in a buffer of 5 becomes "ORA-" and a zero.
    size_t n = Text.size() < Size - 1 ? Text.size() : Size - 1;
    memcpy(Buf, Text.data(), n);
    Buf[n] = 0;
}

// Makes a string from a counted text that need not be terminated. A null pointer, a zero length
// and a negative length all give the empty string, so callers check for empty and not for null.
std::string Text(const OraText* P, sb4 Len)
{
    if (!P || Len <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(P), static_cast<size_t>(Len));
}

} // namespace

// The detail is built only while a test logs the calls or has faults waiting: a fetch of
// many rows makes several calls a row.
#define CALL_BEGIN(name, detail, errhp)                                                        \
    TGuard guard(Lock());                                                                      \
    sword injected = OCI_SUCCESS;                                                              \
    if (CallsWatched() ? BeginCall(name, detail, errhp, injected) : BeginQuietCall(name, errhp)) \
        return injected;

// No exception may unwind into the caller, which is C: the body of every entry point is a
// function-try-block whose handler ends with OCI_CATCH. The body's lock is already released
// there (the guard is a local of the body), so Escaped takes it again.
namespace {

// Turns an exception that reached an entry point into OCI_ERROR with one record naming the call.
// It is noexcept and swallows its own failures, because it runs in the last handler before the C
// caller.
sword Escaped(const char* Name, void* Errhp) noexcept
{
    try {
        TGuard guard(Lock());
        // Records that the interrupted call had already added are dropped, so the caller finds the
        // escaped error as record 1.
        ClearErrors(Errhp);
        if (auto* records = RecordsOf(Errhp, OCI_HTYPE_ERROR))
            records->push_back(EscapedError(Name));
    } catch (...) {
        // Out of memory even for the record: the status alone has to do.
    }
    return OCI_ERROR;
}

} // namespace

// Takes the name as an argument for the generated shells, which pass the plain entry point name as
// text. The handler can use errhp because parameters, unlike the body's locals, are still alive in
// a function-try-block's handler.
#define OCI_CATCH_AS(name, errhp)                                                              \
    catch (...)                                                                                \
    {                                                                                          \
        return Escaped(name, errhp);                                                           \
    }
// Here __func__ is the entry point itself, so the macro must stand directly on an exported
// function. Helpers such as FinishTransaction have no handler and let exceptions travel up to
// their entry point.
#define OCI_CATCH(errhp) OCI_CATCH_AS(__func__, errhp)

// --- Environment

namespace {

// Shared by OCIEnvInit and OCIEnvCreate. The environment has no error handle yet, so a failure is
// told by the status and a null result alone.
sword NewEnvironment(OCIEnv** Envp, ub4 Mode)
{
    if (!Envp)
        return OCI_INVALID_HANDLE;
    *Envp = nullptr;
    // A mode with a bit outside this set is refused before anything is allocated.
    if (Mode & ~ub4(OCI_THREADED | OCI_OBJECT | OCI_EVENTS | OCI_SHARED | 0x20 | 0x80 | 0x100))
        return OCI_ERROR;
    // The environment comes from plain new and is entered in the handle registry straight away;
    // without that step Find and As could not recognise the pointer when the caller passes it
    // back.
    auto* env = new TEnv(Mode);
    Register(env);
    *Envp = reinterpret_cast<OCIEnv*>(env);
    return OCI_SUCCESS;
}

} // namespace

// The context and the memory callbacks are ignored: handles are created with new whatever the
// caller supplies.
OCI_EXPORT sword OCIInitialize(ub4 mode, dvoid* ctxp, OCIMallocFunc malocfp,
                               OCIReallocFunc ralocfp, OCIFreeFunc mfreefp)
try {
    CALL_BEGIN("OCIInitialize", Num(mode), nullptr);
    ProcessInitialized = true;
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

OCI_EXPORT sword OCIEnvInit(OCIEnv** envp, ub4 mode, size_t xtramem_sz, dvoid** usrmempp)
try {
    CALL_BEGIN("OCIEnvInit", Num(mode), nullptr);
    // The caller's pointer is nulled as well, so that a program which ignores the status does not
    // go on with an uninitialised handle.
    if (!ProcessInitialized) {
        if (envp)
            *envp = nullptr;
        return OCI_ERROR;
    }
    // The mode given to this call is only logged; the environment itself gets OCI_DEFAULT.
    return NewEnvironment(envp, OCI_DEFAULT);
}
OCI_CATCH(nullptr)

#if OCISTUB_VERSION >= 801000000
OCI_EXPORT sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, dvoid* ctxp, OCIMallocFunc malocfp,
                              OCIReallocFunc ralocfp, OCIFreeFunc mfreefp, size_t xtramem_sz,
                              dvoid** usrmempp)
try {
    // This stands before CALL_BEGIN because an injected failure returns from inside the macro, and
    // the caller must still find a null handle then.
    if (envhpp)
        *envhpp = nullptr;
    CALL_BEGIN("OCIEnvCreate", Num(mode), nullptr);
    return NewEnvironment(envhpp, mode);
}
OCI_CATCH(nullptr)
#endif

// --- Handles and descriptors

OCI_EXPORT sword OCIHandleAlloc(const dvoid* parenth, dvoid** hndlpp, ub4 type,
                                size_t xtramem_sz, dvoid** usrmempp)
try {
    if (hndlpp)
        *hndlpp = nullptr; // also when the call fails early
    CALL_BEGIN("OCIHandleAlloc", Num(type), nullptr);
    if (!hndlpp)
        return OCI_INVALID_HANDLE;
    // Handles are children of an environment and nothing else: passing a service context or a
    // stale pointer as parent gives OCI_INVALID_HANDLE. With no error handle among the parameters,
    // no record can be left.
    TEnv* env = As<TEnv>(parenth, OCI_HTYPE_ENV);
    if (!env)
        return OCI_INVALID_HANDLE;
    THandle* h = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR: h = new TErr(type, env); break;
    case OCI_HTYPE_SVCCTX: h = new TSvc(type, env); break;
    case OCI_HTYPE_STMT: h = new TStmt(type, env); break;
    case OCI_HTYPE_DESCRIBE: h = new TDescriptor(type, env); break;
    case OCI_HTYPE_SERVER: h = new TServer(type, env); break;
    case OCI_HTYPE_SESSION: h = new TSession(type, env); break;
    case OCI_HTYPE_TRANS: h = new TTrans(type, env); break;
    // Bind and define handles end up here too. They are made by the bind and define calls on a
    // statement, not by the caller.
    default: return OCI_INVALID_HANDLE;
    }
    // Registration comes before the pointer is handed out, so any handle the caller holds can be
    // found again by address and type.
    Register(h);
    *hndlpp = h;
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

OCI_EXPORT sword OCIHandleFree(dvoid* hndlp, ub4 type)
try {
    CALL_BEGIN("OCIHandleFree", Num(type), nullptr);
    // The caller's pointer is looked up together with its type before it is used, so a wrong type
    // or a handle that is no longer registered ends in OCI_INVALID_HANDLE and nothing is released.
    THandle* h = Find(hndlp, type);
    // Binds and defines go with their statement only.
    if (!h || type >= OCI_DTYPE_FIRST || type == OCI_HTYPE_BIND || type == OCI_HTYPE_DEFINE)
        return OCI_INVALID_HANDLE;
    Release(h);
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

OCI_EXPORT sword OCIDescriptorAlloc(const dvoid* parenth, dvoid** descpp, ub4 type,
                                    size_t xtramem_sz, dvoid** usrmempp)
try {
    if (descpp)
        *descpp = nullptr; // also when the call fails early
    CALL_BEGIN("OCIDescriptorAlloc", Num(type), nullptr);
    if (!descpp)
        return OCI_INVALID_HANDLE;
    TEnv* env = As<TEnv>(parenth, OCI_HTYPE_ENV);
    // Descriptor types form one number range from OCI_DTYPE_FIRST to OCI_DTYPE_LAST.
    // OCIHandleAlloc and OCIDescriptorAlloc each refuse the other's types, and the two free calls
    // split them the same way.
    if (!env || type < OCI_DTYPE_FIRST || type > OCI_DTYPE_LAST)
        return OCI_INVALID_HANDLE;
    // LOB and file locators need the larger type, since the LOB calls work on a TLobLocator; other
    // descriptors are plain.
    auto* d = type == OCI_DTYPE_LOB || type == OCI_DTYPE_FILE ? new TLobLocator(type, env)
                                                             : new TDescriptor(type, env);
    Register(d);
    *descpp = d;
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

OCI_EXPORT sword OCIDescriptorFree(dvoid* descp, ub4 type)
try {
    CALL_BEGIN("OCIDescriptorFree", Num(type), nullptr);
    THandle* h = Find(descp, type);
    // The counterpart of the test in OCIHandleFree: types below OCI_DTYPE_FIRST are handles and
    // must be freed there.
    if (!h || type < OCI_DTYPE_FIRST)
        return OCI_INVALID_HANDLE;
    Release(h);
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

// --- Attributes

namespace {

// Writes sizeof(T) bytes to the caller's address, so the type named at each call is part of the
// interface. PutValue<ub1> with "? 1 : 0" writes one byte; if T were deduced it would be int and
// overwrite three bytes more.
template <typename T> sword PutValue(dvoid* Attributep, ub4* Sizep, T Value)
{
    if (!Attributep)
        return OCI_ERROR;
    // The bytes are copied because the caller's address is an untyped pointer that need not be
    // aligned for T.
    memcpy(Attributep, &Value, sizeof Value);
    if (Sizep)
        *Sizep = sizeof Value;
    return OCI_SUCCESS;
}

// Hands out a pointer into the handle's own string, not a copy. It holds until that attribute is
// set again or the handle is freed, so Value must be a member that outlives the call and never a
// temporary.
sword PutText(dvoid* Attributep, ub4* Sizep, const std::string& Value)
{
    if (!Attributep)
        return OCI_ERROR;
    *static_cast<const OraText**>(Attributep) = reinterpret_cast<const OraText*>(Value.c_str());
    if (Sizep)
        *Sizep = static_cast<ub4>(Value.size());
    return OCI_SUCCESS;
}

// Takes exactly Size bytes and looks for no terminator. A null pointer or a size of 0 gives an
// empty text, which clears the attribute.
std::string AttrText(const dvoid* Attributep, ub4 Size)
{
    if (!Attributep)
        return std::string();
    return std::string(static_cast<const char*>(Attributep), Size);
}

// Setting the attribute flips the mode and ignores the value passed: two calls in a row end in the
// mode they started from. A caller that wants a certain mode has to read it with OCIAttrGet first.
sword ToggleNonBlocking(TServer* Srv, void* Errhp)
{
    if (!Srv || !Srv->Attached)
        return RaiseOra(Errhp, 3114);
    Srv->NonBlocking = !Srv->NonBlocking;
    // A countdown from before the switch has no meaning in the other mode, so a call that was
    // pending is forgotten.
    Srv->StillPending = 0;
    Srv->PendingCall.clear();
    return OCI_SUCCESS;
}

} // namespace

OCI_EXPORT sword OCIAttrSet(dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4 size,
                            ub4 attrtype, OCIError* errhp)
try {
    CALL_BEGIN("OCIAttrSet", Num(trghndltyp) + " " + Num(attrtype), errhp);
    // The handle is found by address and claimed type together, which is what makes the
    // static_casts in the branches below valid.
    THandle* h = Find(trgthndlp, trghndltyp);
    if (!h || !Err(errhp))
        return OCI_INVALID_HANDLE;
    switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
        auto* svc = static_cast<TSvc*>(h);
        switch (attrtype) {
        case OCI_ATTR_SERVER:
            // A null attribute is allowed and unties the server. A pointer that is not null must
            // be a live handle of the right type, as it is stored and followed by later calls.
            if (attributep && !As<TServer>(attributep, OCI_HTYPE_SERVER))
                return OCI_INVALID_HANDLE;
            svc->Server = static_cast<TServer*>(attributep);
            return OCI_SUCCESS;
        case OCI_ATTR_SESSION:
            if (attributep && !As<TSession>(attributep, OCI_HTYPE_SESSION))
                return OCI_INVALID_HANDLE;
            // Naming a session does not log it in. OCIPasswordChange depends on this: it expects
            // the session here while it may not have been started yet.
            svc->Session = static_cast<TSession*>(attributep);
            return OCI_SUCCESS;
        case OCI_ATTR_TRANS:
            if (attributep && !As<TTrans>(attributep, OCI_HTYPE_TRANS))
                return OCI_INVALID_HANDLE;
            svc->Trans = static_cast<TTrans*>(attributep);
            return OCI_SUCCESS;
        case OCI_ATTR_NONBLOCKING_MODE:
            // Non-blocking mode belongs to the server, so setting it through one service context
            // changes it for all contexts tied to the same server.
            return ToggleNonBlocking(svc->Server, errhp);
        }
        break;
    }
    case OCI_HTYPE_SERVER:
        if (attrtype == OCI_ATTR_NONBLOCKING_MODE)
            return ToggleNonBlocking(static_cast<TServer*>(h), errhp);
        break;
    case OCI_HTYPE_SESSION: {
        auto* session = static_cast<TSession*>(h);
        if (attrtype == OCI_ATTR_USERNAME) {
            // Name and password are kept on the session handle until OCISessionBegin reads them.
            // Nothing is checked here, and a change after the logon does not touch the running
            // session.
            session->UserAttr = AttrText(attributep, size);
            return OCI_SUCCESS;
        }
        if (attrtype == OCI_ATTR_PASSWORD) {
            session->PasswordAttr = AttrText(attributep, size);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_TRANS: {
        auto* trans = static_cast<TTrans*>(h);
        if (attrtype == OCI_ATTR_XID) {
            if (!attributep)
                return RaiseOra(errhp, 24328);
            // The whole structure is copied before its lengths are checked, so a refused XID has
            // already replaced the earlier one. That is why the failing path also clears HasXid.
            memcpy(&trans->Xid, attributep, sizeof(XID));
            const XID& x = trans->Xid;
            if (x.gtrid_length < 0 || x.gtrid_length > MAXGTRIDSIZE || x.bqual_length < 0 ||
                x.bqual_length > MAXBQUALSIZE) {
                trans->HasXid = false;
                return RaiseOra(errhp, 24328);
            }
            // A format of -1 is the null XID of the XA standard. Setting it removes the
            // identifier, and the next OCITransStart opens a local transaction instead of a
            // branch.
            trans->HasXid = x.formatID != -1;
            return OCI_SUCCESS;
        }
        if (attrtype == OCI_ATTR_TRANS_NAME) {
            trans->Name = AttrText(attributep, size);
            return OCI_SUCCESS;
        }
        break;
    }
    }
    // Reached by each known handle whose attribute is not handled above, and by handle types
    // without settable attributes.
    return RaiseOra(errhp, 24315);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIAttrGet(const dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep,
                            ub4* sizep, ub4 attrtype, OCIError* errhp)
try {
    CALL_BEGIN("OCIAttrGet", Num(trghndltyp) + " " + Num(attrtype), errhp);
    THandle* h = Find(trgthndlp, trghndltyp);
    if (!h || !Err(errhp))
        return OCI_INVALID_HANDLE;
    switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
        auto* svc = static_cast<TSvc*>(h);
        switch (attrtype) {
        // An untied server, session or transaction is reported as a null pointer with OCI_SUCCESS,
        // not as an error.
        case OCI_ATTR_SERVER: return PutValue<void*>(attributep, sizep, svc->Server);
        case OCI_ATTR_SESSION: return PutValue<void*>(attributep, sizep, svc->Session);
        case OCI_ATTR_TRANS: return PutValue<void*>(attributep, sizep, svc->Trans);
        case OCI_ATTR_NONBLOCKING_MODE:
            if (!svc->Server)
                return RaiseOra(errhp, 3114);
            return PutValue<ub1>(attributep, sizep, svc->Server->NonBlocking ? 1 : 0);
        }
        break;
    }
    case OCI_HTYPE_SERVER:
        if (attrtype == OCI_ATTR_NONBLOCKING_MODE)
            return PutValue<ub1>(attributep, sizep, static_cast<TServer*>(h)->NonBlocking ? 1 : 0);
        break;
    case OCI_HTYPE_SESSION:
        // The user name can be read back, but the password has no case here and ends in ORA-24315.
        if (attrtype == OCI_ATTR_USERNAME)
            return PutText(attributep, sizep, static_cast<TSession*>(h)->UserAttr);
        break;
    case OCI_HTYPE_TRANS: {
        auto* trans = static_cast<TTrans*>(h);
        // The caller receives the address of the handle's own XID, not a copy, and the size
        // reported is that of a pointer. It reads whatever was stored last, so HasXid is not
        // consulted.
        if (attrtype == OCI_ATTR_XID)
            return PutValue<XID*>(attributep, sizep, &trans->Xid);
        if (attrtype == OCI_ATTR_TRANS_NAME)
            return PutText(attributep, sizep, trans->Name);
        break;
    }
    case OCI_HTYPE_STMT: {
        auto* stmt = static_cast<TStmt*>(h);
        if (attrtype == OCI_ATTR_STMT_TYPE)
            return PutValue<ub2>(attributep, sizep, stmt->StmtType);
        if (attrtype == OCI_ATTR_ROW_COUNT)
            return PutValue<ub4>(attributep, sizep, stmt->RowCount);
        if (attrtype == OCI_ATTR_PARSE_ERROR_OFFSET)
            return PutValue<ub2>(attributep, sizep, stmt->ParseErrorOffset);
        // The count stays 0 until the statement has been described, so a caller that asks too
        // early sees a statement without columns and not an error.
        if (attrtype == OCI_ATTR_PARAM_COUNT)
            return PutValue<ub4>(attributep, sizep,
                                 stmt->Described && stmt->Sql ? static_cast<ub4>(stmt->Sql->Columns().size()) : 0);
        break;
    }
    case OCI_DTYPE_PARAM: {
        // Exactly the client's width for each attribute: the caller's buffer may be no larger.
        const TColumnDesc& c = static_cast<TParam*>(h)->Column;
        switch (attrtype) {
        case OCI_ATTR_DATA_TYPE: return PutValue<ub2>(attributep, sizep, c.Type);
        case OCI_ATTR_DATA_SIZE: return PutValue<ub2>(attributep, sizep, c.Size);
        case OCI_ATTR_DISP_SIZE: return PutValue<ub2>(attributep, sizep, DisplaySize(c));
        case OCI_ATTR_NAME: return PutText(attributep, sizep, c.Name);
        case OCI_ATTR_PRECISION: return PutValue<sb2>(attributep, sizep, c.Precision);
        case OCI_ATTR_SCALE: return PutValue<sb1>(attributep, sizep, c.Scale);
        case OCI_ATTR_IS_NULL: return PutValue<ub1>(attributep, sizep, c.Nullable ? 1 : 0);
        }
        break;
    }
    }
    return RaiseOra(errhp, 24315);
}
OCI_CATCH(errhp)

// --- Error records

OCI_EXPORT sword OCIErrorGet(dvoid* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep,
                             OraText* bufp, ub4 bufsiz, ub4 type)
try {
    // No error handle is passed on to CALL_BEGIN: starting a call drops the old records of its
    // handle, and here those are just what the caller wants to read.
    CALL_BEGIN("OCIErrorGet", Num(recordno), nullptr);
    std::vector<TErrorRecord>* records = RecordsOf(hndlp, type);
    if (!records)
        return OCI_INVALID_HANDLE;
    // Records count from 1. A caller reads 1, 2 and so on until OCI_NO_DATA; with two records,
    // number 3 ends the loop, and 0 is never valid.
    if (recordno == 0 || recordno > records->size())
        return OCI_NO_DATA;
    const TErrorRecord& r = (*records)[recordno - 1];
    if (errcodep)
        *errcodep = r.Code;
    // The code has been delivered by now, so a caller that passes no buffer still learns the error
    // number although the status is OCI_ERROR.
    if (!bufp || bufsiz == 0)
        return OCI_ERROR;
    CopyOut(r.Text, bufp, bufsiz);
    // The last argument is the length CopyOut left in the buffer, without the terminator: a text
    // of 30 in a buffer of 20 gives 19.
    ScribbleIfAsked("OCIErrorGet", bufp, bufsiz,
                    r.Text.size() < bufsiz ? r.Text.size() : bufsiz - 1);
    return OCI_SUCCESS;
}
OCI_CATCH(nullptr)

// --- Server

OCI_EXPORT sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink,
                                 sb4 dblink_len, ub4 mode)
try {
    // Built before the lock is taken, as it reads nothing but the caller's parameters, and it
    // serves both the log and the lookup.
    std::string identifier = Text(dblink, dblink_len);
    CALL_BEGIN("OCIServerAttach", identifier, errhp);
    auto* srv = As<TServer>(srvhp, OCI_HTYPE_SERVER);
    if (!srv || !Err(errhp))
        return OCI_INVALID_HANDLE;
    if (srv->Attached)
        return RaiseOra(errhp, 24309);
    // ResolveIdentifier reports failure through the code, not through its result. It must start at
    // 0, because 0 is taken as success.
    sb4 code = 0;
    std::string instance = ResolveIdentifier(identifier, code);
    if (code != 0)
        return RaiseOra(errhp, code);
    // The handle is changed only after the identifier is resolved, so a failed attach leaves it
    // detached and ready for another try. Blocking mode and no pending break are the starting
    // state of each connection.
    srv->Attached = true;
    srv->Instance = instance;
    srv->Identifier = identifier;
    srv->NonBlocking = false;
    srv->BreakPending = false;
    return FinishCall("OCIServerAttach", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode)
try {
    CALL_BEGIN("OCIServerDetach", "", errhp);
    auto* srv = As<TServer>(srvhp, OCI_HTYPE_SERVER);
    if (!srv || !Err(errhp))
        return OCI_INVALID_HANDLE;
    if (!srv->Attached)
        return RaiseOra(errhp, 3114);
    // Sessions still open on the server lose their connection; their work is rolled back.
    for (THandle* h : LiveOfType(OCI_HTYPE_SESSION))
        if (static_cast<TSession*>(h)->Server == srv)
            EndSessionWork(static_cast<TSession*>(h));
    // Comes after the loop, so the sessions are wound up while their server still counts as
    // attached. The session handles stay allocated and can be used for another logon.
    srv->Attached = false;
    srv->NonBlocking = false;
    return FinishCall("OCIServerDetach", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIServerVersion(dvoid* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz,
                                  ub1 hndltype)
try {
    {
        // This runs ahead of CALL_BEGIN, so it also happens when the call is then refused or made
        // to fail. The braces end the guard before the macro declares its own.
        TGuard guard(Lock());
        ScribbleIfAsked("OCIServerVersion", bufp, bufsz, 0);
    }
    CALL_BEGIN("OCIServerVersion", Num(hndltype), errhp);
    THandle* h = Find(hndlp, hndltype);
    // Find accepts any live handle of the stated type, so the type has to be limited to these two
    // before the casts below.
    if (!h || !Err(errhp) || (hndltype != OCI_HTYPE_SVCCTX && hndltype != OCI_HTYPE_SERVER))
        return OCI_INVALID_HANDLE;
    TServer* srv = hndltype == OCI_HTYPE_SERVER ? static_cast<TServer*>(h)
                                                : static_cast<TSvc*>(h)->Server;
    if (!srv || !srv->Attached)
        return RaiseOra(errhp, 3114);
    // The catalog may set its own banner for the instance; the fixed text is the fallback. A
    // banner longer than the buffer is cut by CopyOut and the call still succeeds.
    CopyOut(Property(srv->Instance, "SERVER_VERSION",
                     "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production"),
            bufp, bufsz);
    return FinishCall("OCIServerVersion", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

namespace {

// Break and reset accept either handle, and the type is found by trying. The result is null for
// other handles and for a service context without a server, which callers answer with ORA-03114.
TServer* ServerOf(dvoid* Hndlp)
{
    if (auto* svc = As<TSvc>(Hndlp, OCI_HTYPE_SVCCTX))
        return svc->Server;
    return As<TServer>(Hndlp, OCI_HTYPE_SERVER);
}

} // namespace

OCI_EXPORT sword OCIBreak(dvoid* hndlp, OCIError* errhp)
try {
    CALL_BEGIN("OCIBreak", "", errhp);
    // OCIBreak is told no handle type, so it first makes sure that the pointer is a live handle at
    // all before ServerOf tries the two types.
    if (!IsLive(hndlp) || !Err(errhp))
        return OCI_INVALID_HANDLE;
    TServer* srv = ServerOf(hndlp);
    if (!srv || !srv->Attached)
        return RaiseOra(errhp, 3114);
    // Only a call in progress can be broken; otherwise there is nothing to do.
    if (!srv->PendingCall.empty())
        srv->BreakPending = true;
    return FinishCall("OCIBreak", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

#if OCISTUB_VERSION >= 801000000
OCI_EXPORT sword OCIReset(dvoid* hndlp, OCIError* errhp)
try {
    CALL_BEGIN("OCIReset", "", errhp);
    if (!IsLive(hndlp) || !Err(errhp))
        return OCI_INVALID_HANDLE;
    TServer* srv = ServerOf(hndlp);
    if (!srv || !srv->Attached)
        return RaiseOra(errhp, 3114);
    // Brings the server back to a state with nothing pending: a break nobody has consumed is
    // dropped, so it cannot cancel the next call, and unfinished piecewise work is given up.
    srv->BreakPending = false;
    srv->StillPending = 0;
    srv->PendingCall.clear();
    AbandonPieces(srv);
    return FinishCall("OCIReset", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)
#endif

// --- Sessions

namespace {

// Checks the credentials and opens the session's connection: the user is looked up through
// the connection that the session then keeps, so a logon opens the database file once.
sword Logon(TSvc* Svc, TSession* S, OCIError* Errhp, const std::string& User,
            const std::string& Password, bool External, ub4 Mode)
{
    TServer* srv = Svc->Server;
    std::string user = User;
    // Owns the connection during the checks, so each early return below closes it. Ownership moves
    // on with release() once the user has been accepted.
    std::unique_ptr<sqlite3, void (*)(sqlite3*)> db(nullptr, CloseSessionDb);
    std::string error;
    // A file that cannot be opened has no users.
    auto lookUp = [&](const std::string& Name) {
        // The file is opened on the first lookup, so a logon refused for an empty name or password
        // does not touch it. If opening fails, the empty TUser makes the logon end as an unknown
        // user.
        if (!db)
            db.reset(OpenCatalog(srv->Instance, error));
        return db ? LookupUser(db.get(), Name) : TUser();
    };
    TUser entry;
    if (External) {
        char name[256];
        // On success the result is the length without the terminator; if the buffer is too small,
        // it is the size needed, which is at least 256 here. The test below therefore tells the
        // cases apart, and the name counts as empty when it did not fit.
        DWORD len = GetEnvironmentVariableA("USERNAME", name, sizeof name);
        // An external user is stored under the Windows user name with the prefix OPS$: for
        // USERNAME=SMITH the entry looked up is OPS$SMITH. The name in the session's attributes is
        // not used.
        user = "OPS$" + std::string(name, len < sizeof name ? len : 0);
        entry = lookUp(user);
        if (entry.Busy)
            return RaiseOra(Errhp, 54);
        if (!entry.Found || !entry.External)
            return RaiseOra(Errhp, 1017);
    } else {
        if (User.empty())
            return RaiseOra(Errhp, 1017);
        if (Password.empty())
            return RaiseOra(Errhp, 1005);
        entry = lookUp(User);
        // Busy is tested before Found: while the file is locked by someone else, the lookup cannot
        // tell whether the user exists, and ORA-01017 would be a wrong answer.
        if (entry.Busy)
            return RaiseOra(Errhp, 54);
        // An unknown name, an external user and a wrong password give the same error. An external
        // entry cannot be used with a password, just as a password user cannot log on externally.
        if (!entry.Found || entry.External || !SamePassword(entry.Password, Password))
            return RaiseOra(Errhp, 1017);
    }
    // The lock, the privilege and the right to open a session are checked after the credentials,
    // so these more specific errors are seen only by a caller who has proved who it is.
    if (entry.Locked)
        return RaiseOra(Errhp, 28000);
    if ((Mode & (OCI_SYSDBA | OCI_SYSOPER)) && !entry.SysDba)
        return RaiseOra(Errhp, 1031);
    if (!entry.MaySession)
        return RaiseOra(Errhp, 1045, NormalName(user));
    // The connection is given away whatever the result: after release() the unique_ptr is empty
    // and no longer closes it.
    sqlite3* started = StartSessionDb(db.release(), srv->Instance, user, error);
    // SQLite's message for a file held by another connection becomes ORA-00054, which a caller may
    // retry. Other failures are reported as a lost connection, ORA-03113.
    if (!started)
        return RaiseOra(Errhp, error.find("database is locked") != std::string::npos ? 54 : 3113);
    // The session is filled in as the last step, so a failed logon leaves it not started and the
    // same handle can try again. The service context is tied to it here as well, without a
    // separate OCIAttrSet.
    S->Db = started;
    S->User = user;
    S->Server = srv;
    S->Started = true;
    S->InTransaction = false;
    Svc->Session = S;
    return OCI_SUCCESS;
}

} // namespace

OCI_EXPORT sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp,
                                 ub4 credt, ub4 mode)
try {
    CALL_BEGIN("OCISessionBegin", Num(credt) + " " + Num(mode), errhp);
    auto* svc = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    auto* session = As<TSession>(usrhp, OCI_HTYPE_SESSION);
    if (!svc || !session || !Err(errhp))
        return OCI_INVALID_HANDLE;
    if (credt != OCI_CRED_RDBMS && credt != OCI_CRED_EXT)
        return RaiseOra(errhp, 24300);
    if (!svc->Server || !svc->Server->Attached)
        return RaiseOra(errhp, 24327);
    // A started session holds an open connection that a second logon would overwrite, so it must
    // be ended first.
    if (session->Started)
        return RaiseOra(errhp, 24313);
    bool proceed = false;
    // In non-blocking mode the caller repeats the same call until this wait is over. The
    // credentials are read after it, so the attributes that count are those of the last
    // repetition.
    sword st = Blocking(svc->Server, "OCISessionBegin", errhp, proceed);
    if (!proceed)
        return st;
    st = Logon(svc, session, errhp, session->UserAttr, session->PasswordAttr,
               credt == OCI_CRED_EXT, mode);
    return FinishCall("OCISessionBegin", errhp, st);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode)
try {
    CALL_BEGIN("OCISessionEnd", "", errhp);
    auto* svc = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc || !Err(errhp))
        return OCI_INVALID_HANDLE;
    // Without a session handle the one tied to the service context is ended. A handle that was
    // given but is not a live session is an error and does not fall back to that one.
    TSession* session = usrhp ? As<TSession>(usrhp, OCI_HTYPE_SESSION) : svc->Session;
    if (usrhp && !session)
        return OCI_INVALID_HANDLE;
    if (!session || !session->Started)
        return RaiseOra(errhp, 1012);
    EndSessionWork(session);
    return FinishCall("OCISessionEnd", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

#ifndef OCISTUB_MISSING_EXPORTS
OCI_EXPORT sword OCIPasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name,
                                   ub4 usernm_len, const OraText* opasswd, ub4 opasswd_len,
                                   const OraText* npasswd, ub4 npasswd_len, ub4 mode)
try {
    // The unsigned lengths are narrowed to signed for Text. A length of 2147483648 or more turns
    // negative and is therefore read as an empty text.
    std::string user = Text(user_name, static_cast<sb4>(usernm_len));
    CALL_BEGIN("OCIPasswordChange", user, errhp);
    auto* svc = As<TSvc>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc || !Err(errhp))
        return OCI_INVALID_HANDLE;
    if (!svc->Server || !svc->Server->Attached)
        return RaiseOra(errhp, 24327);
    TSession* session = svc->Session;
    // The session must be tied to the service context but need not be logged in, so the usual
    // ActiveSession test does not fit here.
    if (!session)
        return RaiseOra(errhp, 1012);
    std::string oldPassword = Text(opasswd, static_cast<sb4>(opasswd_len));
    std::string newPassword = Text(npasswd, static_cast<sb4>(npasswd_len));
    if (newPassword.empty())
        return RaiseOra(errhp, 988);
    // The user to change is the one named in the call, looked up afresh in the server's catalog
    // and not taken from the session. External users have no password to change and are treated as
    // unknown.
    TUser entry = LookupUser(svc->Server->Instance, user);
    if (!entry.Found || entry.External)
        return RaiseOra(errhp, 1017);
    if (!SamePassword(entry.Password, oldPassword))
        return RaiseOra(errhp, 28008);
    if (!ChangeUserPassword(svc->Server->Instance, user, newPassword))
        return RaiseOra(errhp, 3113);
    // A session that is not logged in yet is logged in with the new password, as when an
    // expired password is changed at logon.
    sword st = OCI_SUCCESS;
    // The new password is stored by this point. If the logon then fails, for example because the
    // account is locked, the call returns that error while the password stays changed.
    if (!session->Started)
        st = Logon(svc, session, errhp, user, newPassword, false, OCI_DEFAULT);
    return FinishCall("OCIPasswordChange", errhp, st);
}
OCI_CATCH(errhp)
#endif

// --- Transactions

namespace {

// The logged-in session of a call on a service context, or an error status.
sword SessionFor(OCISvcCtx* Svchp, OCIError* Errhp, TSvc*& Svc, TSession*& S)
{
    // Fills both results for the caller. Handles are checked before the login, so a bad pointer
    // gives OCI_INVALID_HANDLE, and ORA-01012 is recorded only once the error handle is known to
    // be good.
    Svc = As<TSvc>(Svchp, OCI_HTYPE_SVCCTX);
    if (!Svc || !Err(Errhp))
        return OCI_INVALID_HANDLE;
    S = ActiveSession(Svc);
    if (!S)
        return RaiseOra(Errhp, 1012);
    return OCI_SUCCESS;
}

} // namespace

namespace {

// The branch's work lives in the SQLite connection of the session that began it, so a
// session of the same user resuming it takes that connection over, and the former owner
// carries on with the resuming session's idle one.
sword TakeOverBranch(OCIError* Errhp, TBranch& Branch, TSession* S)
{
    TSession* owner = Branch.Owner;
    // Both the user and the instance must match: the connection taken over was opened for that
    // user on that database, and the resuming session goes on working as its own user.
    if (owner->User != S->User || owner->Server->Instance != S->Server->Instance)
        return RaiseOra(Errhp, 3001);
    // A session with open work of its own cannot take part: the swap would hand that work to the
    // former owner.
    if (S->InTransaction)
        return RaiseOra(Errhp, 24776);
    // Everything that belongs to the connection moves with it. If A began the branch and B resumes
    // it, B gets A's connection with the open transaction and the change count taken on it, and A
    // gets B's idle one. A field left out would describe the wrong connection.
    std::swap(owner->Db, S->Db);
    std::swap(owner->FunctionsDb, S->FunctionsDb);
    std::swap(owner->InTransaction, S->InTransaction);
    std::swap(owner->ReadOnly, S->ReadOnly);
    std::swap(owner->ChangesAtStart, S->ChangesAtStart);
    std::swap(owner->Branch, S->Branch);
    // The stored owner must follow the swap, because OCITransForget ends the branch through it.
    Branch.Owner = S;
    return OCI_SUCCESS;
}

} // namespace

// Opens an entry point that needs a login. It relies on parameters named svchp and errhp and
// leaves svc and session declared for the rest of the body, so it can stand once per function and
// those names are taken.
#define TRANS_BEGIN(name, detail)                                                              \
    CALL_BEGIN(name, detail, errhp);                                                           \
    TSvc* svc = nullptr;                                                                       \
    TSession* session = nullptr;                                                               \
    if (sword st0 = SessionFor(svchp, errhp, svc, session); st0 != OCI_SUCCESS)                \
        return st0;

OCI_EXPORT sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags)
try {
    TRANS_BEGIN("OCITransStart", Num(timeout) + " " + Num(flags));
    TTrans* trans = svc->Trans;
    // With an identifier the call starts or resumes a global branch; without one it starts a local
    // transaction, which is not entered in Branches().
    if (trans && trans->HasXid) {
        std::string key = BranchKey(session, trans->Xid);
        auto it = Branches().find(key);
        if (flags & OCI_TRANS_RESUME) {
            if (it == Branches().end())
                return RaiseOra(errhp, 24756);
            // A branch can be resumed only after OCITransDetach. One that is still active belongs
            // to its session, and a prepared one waits for commit, rollback or forget.
            if (it->second.State != bsDetached)
                return RaiseOra(errhp, 24776);
            // A session that resumes its own branch still holds the right connection, so a change
            // of state is enough.
            if (it->second.Owner != session) {
                if (sword st = TakeOverBranch(errhp, it->second, session); st != OCI_SUCCESS)
                    return st;
            }
            it->second.State = bsActive;
            return FinishCall("OCITransStart", errhp, OCI_SUCCESS);
        }
        // Starting an XID that already exists is ORA-24757 in whatever state the branch is;
        // joining it takes OCI_TRANS_RESUME.
        if (it != Branches().end())
            return RaiseOra(errhp, 24757);
        if (session->InTransaction)
            return RaiseOra(errhp, 24776);
        // A branch keeps its reads and savepoints: the schema file comes before it.
        if (sb4 code = UseSchema(*session))
            return RaiseOra(errhp, code);
        if (!BeginTransaction(session, flags))
            return RaiseOra(errhp, 3113);
        // The branch is entered after the transaction has really begun, so a failed start leaves
        // no entry that would block the same XID later. The session keeps the key, because detach
        // and prepare find the branch by it and not by the transaction handle.
        Branches()[key] = {bsActive, session};
        session->Branch = key;
        return FinishCall("OCITransStart", errhp, OCI_SUCCESS);
    }
    // A local transaction has no identifier by which it could be found again, so it cannot be
    // resumed.
    if (flags & OCI_TRANS_RESUME)
        return RaiseOra(errhp, 24756);
    if (session->InTransaction)
        return RaiseOra(errhp, 24776);
    if (!BeginTransaction(session, flags))
        return RaiseOra(errhp, 3113);
    return FinishCall("OCITransStart", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCITransDetach(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
try {
    TRANS_BEGIN("OCITransDetach", Num(flags));
    auto it = Branches().find(session->Branch);
    // The branch is found by the session's own key, so the transaction handle may meanwhile carry
    // another XID. A local transaction has no key and cannot be detached.
    if (session->Branch.empty() || it == Branches().end() || it->second.State != bsActive)
        return RaiseOra(errhp, 24756);
    // Nothing but the state changes: the connection and the open transaction stay with this
    // session until it resumes the branch or another session takes it over.
    it->second.State = bsDetached;
    return FinishCall("OCITransDetach", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

namespace {

// Commit or rollback of the session's work, as OCITransCommit and OCITransRollback share it.
sword FinishTransaction(OCISvcCtx* svchp, OCIError* errhp, ub4 flags, const char* Name, bool Commit)
{
    // The guard declared by the macro lives in this function, so the lock is held for the whole
    // commit or rollback. The two entry points take none themselves.
    TRANS_BEGIN(Name, Num(flags));
    bool proceed = false;
    sword st = Blocking(svc->Server, Name, errhp, proceed);
    if (!proceed)
        return st;
    // A failed end is reported as ORA-00054, the error for a busy resource.
    if (!EndTransaction(session, Commit))
        return RaiseOra(errhp, 54);
    return FinishCall(Name, errhp, OCI_SUCCESS);
}

} // namespace

OCI_EXPORT sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
try {
    return FinishTransaction(svchp, errhp, flags, "OCITransCommit", true);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
try {
    return FinishTransaction(svchp, errhp, flags, "OCITransRollback", false);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCITransPrepare(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
try {
    TRANS_BEGIN("OCITransPrepare", Num(flags));
    if (!session->InTransaction)
        return RaiseOra(errhp, 24756);
    // sqlite3_total_changes counts the rows changed since the connection was opened, so the value
    // saved at the start must be compared. With 40 at the start, 40 now means nothing was changed,
    // while 43 means three changes to prepare.
    if (sqlite3_total_changes(session->Db) == session->ChangesAtStart) {
        // A branch without changes has nothing to commit: it ends here, read-only.
        if (!EndTransaction(session, true))
            return RaiseOra(errhp, 54);
        // The caller learns from ORA-24767 together with OCI_SUCCESS_WITH_INFO that the branch is
        // already finished and needs no commit.
        AddRecord(errhp, 24767);
        return OCI_SUCCESS_WITH_INFO;
    }
    // The transaction stays open in SQLite; prepared is a state kept in memory, so it does not
    // outlive the process. A local transaction has no branch entry and the call succeeds without
    // recording anything.
    auto it = Branches().find(session->Branch);
    if (it != Branches().end())
        it->second.State = bsPrepared;
    return FinishCall("OCITransPrepare", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCITransForget(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
try {
    TRANS_BEGIN("OCITransForget", Num(flags));
    TTrans* trans = svc->Trans;
    if (!trans || !trans->HasXid)
        return RaiseOra(errhp, 24756);
    // The branch is named by the transaction handle's XID and not by the session's current branch,
    // so another session on the same instance can forget it.
    auto it = Branches().find(BranchKey(session, trans->Xid));
    if (it == Branches().end())
        return RaiseOra(errhp, 24756);
    // Work that a session is still doing must be detached or prepared first.
    if (it->second.State == bsActive)
        return RaiseOra(errhp, 24769);
    // The work is rolled back on the owner's connection, since that is where it lives; the calling
    // session's own transaction is not touched.
    if (!EndTransaction(it->second.Owner, false))
        return RaiseOra(errhp, 54);
    return FinishCall("OCITransForget", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

// --- Statements (the work is StandinStatement.cpp's)

namespace {

// The statement of a call and its error handle, or an error status.
sword StatementFor(const dvoid* Stmtp, OCIError* Errhp, TStmt*& Stmt)
{
    // Checks the statement and the error handle without asking for a login, because describing,
    // binding and defining work on the statement alone.
    Stmt = As<TStmt>(Stmtp, OCI_HTYPE_STMT);
    return Stmt && Err(Errhp) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

// Like TRANS_BEGIN, but declares stmt instead of svc and session. It expects a parameter named
// errhp, and detail is evaluated only while calls are watched.
#define STMT_BEGIN(name, detail, stmtp)                                                        \
    CALL_BEGIN(name, detail, errhp);                                                           \
    TStmt* stmt = nullptr;                                                                     \
    if (sword st0 = StatementFor(stmtp, errhp, stmt); st0 != OCI_SUCCESS)                      \
        return st0;

// A cursor column's cursor tells itself apart in the log: " cursor <number>".
std::string CursorWord(const void* Stmtp)
{
    // This runs before the entry point has checked its statement handle, so it must cope with a
    // bad pointer and gives an empty word then.
    auto* s = As<TStmt>(Stmtp, OCI_HTYPE_STMT);
    return s && s->CursorNumber ? " cursor " + std::to_string(s->CursorNumber) : std::string();
}

// The value size is signed and is written directly: passed through Num, -1 would appear in the log
// as 4294967295.
std::string BindDetail(const std::string& Target, ub2 Dty, sb4 ValueSz, ub4 MaxArr, ub4 Mode)
{
    return Target + " " + Num(Dty) + " " + std::to_string(ValueSz) + " " + Num(MaxArr) + " " +
           Num(Mode);
}

} // namespace

OCI_EXPORT sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt,
                                ub4 stmt_len, ub4 language, ub4 mode)
try {
    std::string text = Text(stmt, static_cast<sb4>(stmt_len));
    // The log keeps one line per call.
    std::string line = text;
    // Each line break character becomes one blank, so CR LF gives two. The change is made on the
    // copy; the statement is prepared from the text with its breaks intact.
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    CALL_BEGIN("OCIStmtPrepare", line, errhp);
    // STMT_BEGIN cannot be used here: it would declare stmt again, which is the name of this
    // function's text parameter.
    auto* s = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    if (!s || !Err(errhp))
        return OCI_INVALID_HANDLE;
    PrepareStatement(*s, text);
    return FinishCall("OCIStmtPrepare", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters,
                                ub4 rowoff, const OCISnapshot* snap_in, OCISnapshot* snap_out,
                                ub4 mode)
try {
    TRANS_BEGIN("OCIStmtExecute", Num(iters) + " " + Num(rowoff) + " " + Num(mode));
    auto* s = As<TStmt>(stmtp, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    // Checked before the wait, so that a caller in non-blocking mode is told at once and does not
    // poll for a call that cannot succeed.
    if (!s->Prepared)
        return RaiseOra(errhp, 24337);
    bool proceed = false;
    // While the call is pending the statement has not run at all. Nothing is executed twice,
    // however often the caller repeats the call.
    sword st = Blocking(svc->Server, "OCIStmtExecute", errhp, proceed);
    if (!proceed)
        return st;
    st = ExecuteStatement(*s, *session, errhp, iters, rowoff, mode);
    return FinishCall("OCIStmtExecute", errhp, st);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation,
                              ub4 mode)
try {
    STMT_BEGIN("OCIStmtFetch", Num(nrows) + " " + Num(orientation) + CursorWord(stmtp), stmtp);
    // Rows can be read forward only; OCI_DEFAULT and OCI_FETCH_NEXT both mean the next rows.
    if (orientation != OCI_DEFAULT && orientation != OCI_FETCH_NEXT)
        return RaiseOra(errhp, 3001);
    // The call has no service context, so the session is the one remembered by the statement. A
    // statement that was never executed has none, and FetchStatement deals with it.
    if (stmt->Executed) {
        auto* session = As<TSession>(stmt->CompiledFor, OCI_HTYPE_SESSION);
        // The session may have been freed, ended or given another connection since the execute;
        // TakeOverBranch swaps connections, for instance. The open cursor belongs to CompiledDb,
        // so fetching is refused unless the session still holds that one.
        if (!session || !session->Started || session->Db != stmt->CompiledDb)
            return RaiseOra(errhp, 1012);
        bool proceed = false;
        sword st = Blocking(session->Server, "OCIStmtFetch", errhp, proceed);
        if (!proceed)
            return st;
    }
    return FinishCall("OCIStmtFetch", errhp, FetchStatement(*stmt, errhp, nrows));
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIStmtGetPieceInfo(OCIStmt* stmtp, OCIError* errhp, dvoid** hndlpp,
                                     ub4* typep, ub1* in_outp, ub4* iterp, ub4* idxp,
                                     ub1* piecep)
try {
    STMT_BEGIN("OCIStmtGetPieceInfo", "", stmtp);
    sword st = GetPieceInfo(*stmt, errhp, hndlpp, typep, in_outp, iterp, idxp, piecep);
    return FinishCall("OCIStmtGetPieceInfo", errhp, st);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIStmtSetPieceInfo(dvoid* hndlp, ub4 type, OCIError* errhp, const dvoid* bufp,
                                     ub4* alenp, ub1 piece, const dvoid* indp, ub2* rcodep)
try {
    CALL_BEGIN("OCIStmtSetPieceInfo", Num(piece), errhp);
    THandle* h = Find(hndlp, type);
    // The handle is the bind or define that OCIStmtGetPieceInfo reported, not the statement. Other
    // live handles are refused, as SetPieceInfo receives no separate type.
    if (!h || (type != OCI_HTYPE_BIND && type != OCI_HTYPE_DEFINE) || !Err(errhp))
        return OCI_INVALID_HANDLE;
    // Collects the caller's addresses for the next piece. They are the caller's memory and must
    // stay valid until the statement call that uses the piece.
    TPieceGiven given;
    given.Buf = const_cast<dvoid*>(bufp); // a define's piece is written into it
    given.Alen = alenp;
    given.Ind = const_cast<dvoid*>(indp);
    given.Rcode = rcodep;
    given.Piece = piece;
    return FinishCall("OCIStmtSetPieceInfo", errhp, SetPieceInfo(*h, errhp, given));
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIParamGet(const dvoid* hndlp, ub4 htype, OCIError* errhp, dvoid** parmdpp,
                             ub4 pos)
try {
    if (parmdpp)
        *parmdpp = nullptr;
    CALL_BEGIN("OCIParamGet", Num(htype) + " " + Num(pos), errhp);
    // The error handle has to be checked separately here, since StatementFor has not run yet and
    // RaiseOra needs a valid one.
    if (htype != OCI_HTYPE_STMT) // describe handles come with OCIDescribeAny
        return Err(errhp) ? RaiseOra(errhp, 3001) : OCI_INVALID_HANDLE;
    TStmt* stmt = nullptr;
    if (sword st0 = StatementFor(hndlp, errhp, stmt); st0 != OCI_SUCCESS || !parmdpp)
        return OCI_INVALID_HANDLE;
    // Starts as null, and its value is handed to the caller whatever the status, so a position
    // without a column leaves no stale pointer behind.
    TParam* param = nullptr;
    sword st = ParamOf(*stmt, errhp, pos, param);
    *parmdpp = param;
    return FinishCall("OCIParamGet", errhp, st);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position,
                                dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* rlenp,
                                ub2* rcodep, ub4 mode)
try {
    STMT_BEGIN("OCIDefineByPos",
               Num(position) + " " + Num(dty) + " " + std::to_string(value_sz) + " " + Num(mode),
               stmtp);
    // The define handle goes back through this pointer, so it is required. It belongs to the
    // statement, and OCIHandleFree refuses to free it.
    if (!defnp)
        return OCI_INVALID_HANDLE;
    *defnp = reinterpret_cast<OCIDefine*>(DefineOf(*stmt, position, valuep, value_sz, dty,
                                                   static_cast<sb2*>(indp), rlenp, rcodep, mode));
    return FinishCall("OCIDefineByPos", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position,
                              dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp,
                              ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode)
try {
    STMT_BEGIN("OCIBindByPos", BindDetail(Num(position), dty, value_sz, maxarr_len, mode), stmtp);
    if (!bindp)
        return OCI_INVALID_HANDLE;
    // BindOf receives either a name or a position: binding by name passes 0 and binding by
    // position an empty name. A position of 0 would therefore name no placeholder.
    if (position == 0)
        return RaiseOra(errhp, 1036);
    *bindp = reinterpret_cast<OCIBind*>(BindOf(*stmt, std::string(), position, valuep, value_sz,
                                               dty, static_cast<sb2*>(indp), alenp, rcodep,
                                               maxarr_len, mode));
    return FinishCall("OCIBindByPos", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp,
                               const OraText* placeholder, sb4 placeh_len, dvoid* valuep,
                               sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp, ub2* rcodep,
                               ub4 maxarr_len, ub4* curelep, ub4 mode)
try {
    // A negative length means that the name is terminated by a zero byte. Text would read it as
    // empty, so this case is handled apart; a null pointer still gives the empty string.
    std::string given = placeh_len < 0 && placeholder
                            ? std::string(reinterpret_cast<const char*>(placeholder))
                            : Text(placeholder, placeh_len);
    STMT_BEGIN("OCIBindByName", BindDetail(given, dty, value_sz, maxarr_len, mode), stmtp);
    if (!bindp)
        return OCI_INVALID_HANDLE;
    // The log shows the placeholder as the caller wrote it, while the bind is kept under the name
    // that PlaceholderName makes of it. A placeholder that leaves no name is ORA-01036.
    std::string name = PlaceholderName(given);
    if (name.empty())
        return RaiseOra(errhp, 1036);
    *bindp = reinterpret_cast<OCIBind*>(BindOf(*stmt, name, 0, valuep, value_sz, dty,
                                               static_cast<sb2*>(indp), alenp, rcodep,
                                               maxarr_len, mode));
    return FinishCall("OCIBindByName", errhp, OCI_SUCCESS);
}
OCI_CATCH(errhp)

// --- LOB locators (the work is StandinLob.cpp's)

namespace {

// The locator of a call and its error handle, or an error status.
sword LocatorFor(const void* Locp, OCIError* Errhp, TLobLocator*& L)
{
    // The caller states no type, so LocatorAt has to recognise the locator from its address alone.
    L = LocatorAt(Locp);
    return L && Err(Errhp) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

} // namespace

// A call on a service context and a locator: the session must be logged in.
#define LOB_BEGIN(name, detail, locp)                                                          \
    TRANS_BEGIN(name, detail);                                                                 \
    TLobLocator* lob = nullptr;                                                                \
    if (sword st0 = LocatorFor(locp, errhp, lob); st0 != OCI_SUCCESS)                          \
        return st0;

// A call on an environment and a locator.
#define LOB_ENV_BEGIN(name, detail, locp)                                                      \
    CALL_BEGIN(name, detail, errhp);                                                           \
    TLobLocator* lob = nullptr;                                                                \
    if (!As<TEnv>(envhp, OCI_HTYPE_ENV))                                                       \
        return OCI_INVALID_HANDLE;                                                             \
    if (sword st0 = LocatorFor(locp, errhp, lob); st0 != OCI_SUCCESS)                          \
        return st0;

// The body of an entry point on a locator: Begin is LOB_BEGIN or LOB_ENV_BEGIN, Work the
// engine's call.
#define LOB_BODY(Begin, name, detail, locp, Work)                                              \
    try {                                                                                      \
        Begin(#name, detail, locp);                                                            \
        return FinishCall(#name, errhp, Work);                                                 \
    }                                                                                          \
    OCI_CATCH(errhp)

// Takes an environment instead of a service context, so a locator can be tested without a login.
// LOB_BODY evaluates the engine's call after the opening checks, which is why that expression can
// use lob and, with LOB_BEGIN, session.
OCI_EXPORT sword OCILobLocatorIsInit(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp,
                                     OCIBool* is_initialized)
LOB_BODY(LOB_ENV_BEGIN, OCILobLocatorIsInit, "", locp, LobIsInit(*lob, is_initialized))

OCI_EXPORT sword OCILobAssign(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* src_locp,
                              OCILobLocator** dst_locpp)
try {
    LOB_ENV_BEGIN("OCILobAssign", "", src_locp);
    // The target must be a locator that already exists; none is allocated here. A null address and
    // an address holding something else are both invalid handles.
    TLobLocator* target = dst_locpp ? LocatorAt(*dst_locpp) : nullptr;
    if (!target)
        return OCI_INVALID_HANDLE;
    return FinishCall("OCILobAssign", errhp, LobAssign(*lob, *target, errhp));
}
OCI_CATCH(errhp)

OCI_EXPORT sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                 ub4* lenp)
LOB_BODY(LOB_BEGIN, OCILobGetLength, "", locp, LobGetLength(*lob, errhp, lenp))

// Reads and writes through a callback are not offered.
OCI_EXPORT sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,
                            ub4 offset, dvoid* bufp, ub4 bufl, dvoid* ctxp,
                            OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm)
LOB_BODY(LOB_BEGIN, OCILobRead, Num(amtp ? *amtp : 0) + " " + Num(offset) + " " + Num(bufl), locp,
         cbfp ? RaiseOra(errhp, 3001) : LobRead(*lob, errhp, amtp, offset, bufp, bufl))

OCI_EXPORT sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,
                             ub4 offset, dvoid* bufp, ub4 buflen, ub1 piece, dvoid* ctxp,
                             OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm)
LOB_BODY(LOB_BEGIN, OCILobWrite,
         Num(amtp ? *amtp : 0) + " " + Num(offset) + " " + Num(buflen) + " " + Num(piece), locp,
         cbfp ? RaiseOra(errhp, 3001) : LobWrite(*lob, *session, errhp, amtp, offset, bufp, buflen, piece))

#ifndef OCISTUB_MISSING_EXPORTS
OCI_EXPORT sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen)
LOB_BODY(LOB_BEGIN, OCILobTrim, Num(newlen), locp, LobTrim(*lob, *session, errhp, newlen))
#endif

OCI_EXPORT sword OCILobFileOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep,
                                ub1 mode)
LOB_BODY(LOB_BEGIN, OCILobFileOpen, Num(mode), filep, LobFileCall(*lob, errhp))

OCI_EXPORT sword OCILobFileClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep)
LOB_BODY(LOB_BEGIN, OCILobFileClose, "", filep, LobFileCall(*lob, errhp))

OCI_EXPORT sword OCILobFileIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep,
                                  OCIBool* flag)
LOB_BODY(LOB_BEGIN, OCILobFileIsOpen, "", filep, LobFileCall(*lob, errhp))

#if OCISTUB_VERSION >= 801000000
OCI_EXPORT sword OCILobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode)
LOB_BODY(LOB_BEGIN, OCILobOpen, Num(mode), locp, LobOpen(*lob, *session, errhp, mode))

OCI_EXPORT sword OCILobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
LOB_BODY(LOB_BEGIN, OCILobClose, "", locp, LobClose(*lob, errhp))

OCI_EXPORT sword OCILobIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                              OCIBool* flag)
LOB_BODY(LOB_BEGIN, OCILobIsOpen, "", locp, LobIsOpen(*lob, errhp, flag))

OCI_EXPORT sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                       ub2 csid, ub1 csfrm, ub1 lobtype, OCIBool cache,
                                       OCIDuration duration)
LOB_BODY(LOB_BEGIN, OCILobCreateTemporary, Num(lobtype) + " " + Num(duration), locp,
         LobCreateTemporary(*lob, errhp, lobtype))

OCI_EXPORT sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
LOB_BODY(LOB_BEGIN, OCILobFreeTemporary, "", locp, LobFreeTemporary(*lob, errhp))

OCI_EXPORT sword OCILobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp,
                                   OCIBool* is_temporary)
LOB_BODY(LOB_ENV_BEGIN, OCILobIsTemporary, "", locp, LobIsTemporary(*lob, is_temporary))
#endif

// --- Everything else fails as not implemented (ORA-03001). A generic shell is made for each
// entry point that has no implementation above (the probe below tells them apart).

#define IMPLEMENTED_OCIInitialize ~, 1
#define IMPLEMENTED_OCIEnvInit ~, 1
#define IMPLEMENTED_OCIEnvCreate ~, 1
#define IMPLEMENTED_OCIHandleAlloc ~, 1
#define IMPLEMENTED_OCIHandleFree ~, 1
#define IMPLEMENTED_OCIDescriptorAlloc ~, 1
#define IMPLEMENTED_OCIDescriptorFree ~, 1
#define IMPLEMENTED_OCIAttrSet ~, 1
#define IMPLEMENTED_OCIAttrGet ~, 1
#define IMPLEMENTED_OCIErrorGet ~, 1
#define IMPLEMENTED_OCIServerAttach ~, 1
#define IMPLEMENTED_OCIServerDetach ~, 1
#define IMPLEMENTED_OCIServerVersion ~, 1
#define IMPLEMENTED_OCIBreak ~, 1
#define IMPLEMENTED_OCIReset ~, 1
#define IMPLEMENTED_OCISessionBegin ~, 1
#define IMPLEMENTED_OCISessionEnd ~, 1
#define IMPLEMENTED_OCIPasswordChange ~, 1
#define IMPLEMENTED_OCITransStart ~, 1
#define IMPLEMENTED_OCITransDetach ~, 1
#define IMPLEMENTED_OCITransCommit ~, 1
#define IMPLEMENTED_OCITransRollback ~, 1
#define IMPLEMENTED_OCITransPrepare ~, 1
#define IMPLEMENTED_OCITransForget ~, 1
#define IMPLEMENTED_OCIStmtPrepare ~, 1
#define IMPLEMENTED_OCIStmtExecute ~, 1
#define IMPLEMENTED_OCIStmtFetch ~, 1
#define IMPLEMENTED_OCIStmtGetPieceInfo ~, 1
#define IMPLEMENTED_OCIStmtSetPieceInfo ~, 1
#define IMPLEMENTED_OCIParamGet ~, 1
#define IMPLEMENTED_OCIDefineByPos ~, 1
#define IMPLEMENTED_OCIBindByPos ~, 1
#define IMPLEMENTED_OCIBindByName ~, 1
#define IMPLEMENTED_OCILobLocatorIsInit ~, 1
#define IMPLEMENTED_OCILobAssign ~, 1
#define IMPLEMENTED_OCILobGetLength ~, 1
#define IMPLEMENTED_OCILobRead ~, 1
#define IMPLEMENTED_OCILobWrite ~, 1
#define IMPLEMENTED_OCILobTrim ~, 1
#define IMPLEMENTED_OCILobFileOpen ~, 1
#define IMPLEMENTED_OCILobFileClose ~, 1
#define IMPLEMENTED_OCILobFileIsOpen ~, 1
#define IMPLEMENTED_OCILobOpen ~, 1
#define IMPLEMENTED_OCILobClose ~, 1
#define IMPLEMENTED_OCILobIsOpen ~, 1
#define IMPLEMENTED_OCILobCreateTemporary ~, 1
#define IMPLEMENTED_OCILobFreeTemporary ~, 1
#define IMPLEMENTED_OCILobIsTemporary ~, 1

#define STUB_CAT(a, b) STUB_CAT_I(a, b)
#define STUB_CAT_I(a, b) a##b
#define STUB_SECOND(a, b, ...) b
#define STUB_PROBE(...) STUB_SECOND(__VA_ARGS__, 0, ~)
#define STUB_IS_IMPLEMENTED(name) STUB_PROBE(STUB_CAT(IMPLEMENTED_, name))
#define STUB_IF_0(code) code
#define STUB_IF_1(code)
#define STUB_UNLESS(cond) STUB_CAT(STUB_IF_, cond)

// Each of these entry points takes an error handle named errhp: its old records go, and the
// caller reads why the call failed.
#define OCI_STUB(name, params)                                                                 \
    STUB_UNLESS(STUB_IS_IMPLEMENTED(name))(OCI_EXPORT sword name params try {                  \
        CALL_BEGIN(#name, "", errhp);                                                          \
        return RaiseOra(errhp, 3001);                                                          \
    } OCI_CATCH_AS(#name, errhp))

// Every client from 8.0 on.
OCI_ENTRIES_INIT80(OCI_STUB)
OCI_ENTRIES_HANDLES(OCI_STUB)
OCI_ENTRIES_CORE(OCI_STUB)
OCI_ENTRIES_LOBFILE80(OCI_STUB)
OCI_ENTRIES_DESCRIBE(OCI_STUB)

#if OCISTUB_VERSION >= 801000000
OCI_ENTRIES_INIT81(OCI_STUB)
OCI_ENTRIES_RESET(OCI_STUB)
OCI_ENTRIES_LOBOPEN81(OCI_STUB)
OCI_ENTRIES_DIRPATH(OCI_STUB)
OCI_ENTRIES_LOBTEMP(OCI_STUB)
#if OCISTUB_VERSION < 900010101
OCI_ENTRIES_DIRPATH_S2S(OCI_STUB)
#endif
#endif

// --- Test control (never called by the product): see StandinControl.h.

OCI_EXPORT int StandinControl(const char* Command, char* Reply, int ReplySize)
try {
    // Shares the lock of the OCI calls, so a command from a test thread takes effect between two
    // calls and not in the middle of one.
    TGuard guard(Lock());
    std::string reply;
    int rc = Control(Command ? Command : "", reply);
    // The reply is optional. One that does not fit is cut, and the return code is the same either
    // way.
    if (Reply && ReplySize > 0)
        CopyOut(reply, reinterpret_cast<OraText*>(Reply), static_cast<ub4>(ReplySize));
    return rc;
} catch (...) {
    // Fails like any other command, with the text of the record an entry point would add.
    if (Reply && ReplySize > 0) {
        // The buffer is terminated before the text is built: if building it throws as well, the
        // caller still reads an empty string and not old contents.
        Reply[0] = 0;
        try {
            TGuard guard(Lock());
            CopyOut(EscapedError("StandinControl").Text, reinterpret_cast<OraText*>(Reply),
                    static_cast<ub4>(ReplySize));
        } catch (...) {
        }
    }
    // The value 1 stands for failure, as the reply may be missing or empty and cannot be relied on
    // for that.
    return 1;
}

// A test that starts a program using this library cannot call StandinControl in it; it puts
// the commands into the program's environment instead: STANDIN_CONTROL, commands separated
// by ";", run once when the library is loaded.
namespace {

// The constructor does all the work. The one object of this type is a global, so the commands run
// while the library is being loaded, before the program can make its first call.
struct TEnvironmentControl
{
    TEnvironmentControl()
    {
        char buffer[4096];
        DWORD len = GetEnvironmentVariableA("STANDIN_CONTROL", buffer, sizeof buffer);
        // A length of 0 means the variable is absent or empty. A value that does not fit gives the
        // size needed, at least 4096, and is ignored as a whole, so no half command is run.
        if (len == 0 || len >= sizeof buffer)
            return;
        std::string commands(buffer, len);
        // The loop also runs with the position equal to the size, where substr still gives an
        // empty string. For "a;b" the position goes 0, 2, 4 and the loop ends; for "a;" the second
        // round finds an empty command.
        for (size_t at = 0; at <= commands.size();) {
            size_t end = commands.find(';', at);
            if (end == std::string::npos)
                end = commands.size();
            std::string command = commands.substr(at, end - at);
            // Empty commands and those made of blanks are skipped, so a trailing or doubled ";"
            // does no harm. Replies and return codes are dropped, as nobody could receive them
            // during loading.
            if (command.find_first_not_of(' ') != std::string::npos)
                StandinControl(command.c_str(), nullptr, 0);
            at = end + 1;
        }
    }
} EnvironmentControl;

} // namespace
