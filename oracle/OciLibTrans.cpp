/*
 * Drives a component's transactions on one database, from finding the host by name to ending the
 * work at disconnect. An operation such as Commit or Resume opens a TOperationScope, which creates
 * the transaction object if needed and holds the host's lock, then calls that object or executes
 * SQL text, sets FState and fires its After event. Nested starts are savepoints in FSavepoints, so
 * a plain commit or rollback ends the innermost level first. The global id in FXID decides between
 * local and global handling, and changing it adjusts the other settings to match.
 */
#include "oracle/OciLibTrans.h"

#include "oracle/OciLibMsg.h"

#include <utility>

namespace {

// The function-local static is constructed on first use, so a finder registered during static
// initialisation already has a place to go.
TOCITransactionHostFinder& HostFinder()
{
    static TOCITransactionHostFinder finder;
    return finder;
}

// Codes of a commit or rollback on a session that is already gone: there is nothing left to
// end, so the transaction counts as ended.
bool SessionGone(const EOCINativeError& E)
{
    // Only the first error decides: a leading 3114 gives true and the commit counts as done, while
    // a leading 942 gives false and DoCommit rethrows. An empty error list is never indexed.
    if (E.ErrorCount() == 0)
        return false;
    int code = E.Errors(0).ErrorCode();
    return code == 1012 || code == 1042 || code == 3114;
}

// If the discrete start fails with the named exception, the block falls back to a read-write
// transaction, so StartTransaction sees no error from it.
const char* const kDiscreteBlock =
    "begin    dbms_transaction.begin_discrete_transaction; exception when "
    "dbms_transaction.DISCRETE_TRANSACTION_FAILED then    dbms_transaction.read_write; end;";

} // namespace

// Replaces the previous finder. With an empty function FindHost resolves no name and raises its
// unknown-database error.
void SetTransactionHostFinder(TOCITransactionHostFinder Finder)
{
    HostFinder() = std::move(Finder);
}

const TOCITransactionHostFinder& TransactionHostFinder()
{
    return HostFinder();
}

// The common prologue of an operation: the transaction object, the database's lock for the
// rest of the operation, the Before event, the trace line and the service's transaction.
class TOCITransactionManager::TOperationScope
{
public:
    TOperationScope(TOCITransactionManager* Manager, const TNotifyEvent& Before,
                    const char* Name)
        : FManager(Manager)
    {
        // Comes before the lock because it finds the host to lock; if it throws, no lock is held
        // yet.
        Manager->AllocTransaction(nullptr);
        // The scope keeps its own host pointer: a Before handler that disconnects makes the
        // manager forget its host, yet the same host must still be unlocked.
        FHost = Manager->FHost;
        FHost->LockHost();
        try {
            Manager->Fire(Before);
            Manager->Trace(Name);
            // The event may have disconnected the database.
            if (!Manager->FTransaction)
                RaiseLibraryError(OciMsg(oaeDBMustBeActive), Manager);
            Manager->FTransaction->AttachToService();
        } catch (...) {
            // A constructor that throws never runs its destructor, so the lock has to be released
            // here.
            FHost->UnlockHost();
            throw;
        }
    }
    ~TOperationScope() { FHost->UnlockHost(); }
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;

private:
    TOCITransactionManager* FManager;
    TOCITransactionHost* FHost;
};

TOCITransactionManager::TOCITransactionManager(TComponent* AOwner)
    : TOCICustomComponent(AOwner), FXID(std::make_unique<TOCIXid>())
{
    // The first handler can veto a change by throwing; the second adapts the settings afterwards.
    // Both capture this, so the destructor clears them before it frees FXID.
    FXID->SetOnChanging([this](TObject* Sender) { XIDChanging(Sender); });
    FXID->SetOnChange([this](TObject* Sender) { XIDChanged(Sender); });
}

TOCITransactionManager::~TOCITransactionManager()
{
    // No event reaches handlers whose owner is going, and nothing may escape a destructor.
    Destroying();
    try {
        Disconnect();
    } catch (...) {
    }
    FXID->SetOnChanging(nullptr);
    FXID->SetOnChange(nullptr);
    FXID.reset();
    FSavepoints.clear();
    FTransaction.reset();
    ForgetHost();
}

// --- Properties

void TOCITransactionManager::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName)
        return;
    // While properties are being loaded the check is skipped; otherwise the name may change only
    // when there is no transaction object.
    if (!(ComponentState() & csReading))
        CheckInactive();
    FDatabaseName = Value;
    if (!FInternal)
        ForgetHost();
}

// Reports false inside an active transaction whatever the setting, and the stored value again once
// it ends. At design time the stored value is shown throughout.
bool TOCITransactionManager::AutoCommit() const
{
    if (FState == tsActive && !(ComponentState() & csDesigning))
        return false;
    return FAutoCommit;
}

void TOCITransactionManager::SetAutoCommit(bool Value)
{
    // Switching on requires a local transaction and so drops the global id; switching off leaves
    // the id alone.
    if (Value)
        LocalSetup();
    FAutoCommit = Value;
    if (FTransaction)
        Trace(std::string("AutoCommit ") + (Value ? "On" : "Off"));
}

void TOCITransactionManager::SetTransIsolation(TOCITransactionMode Value)
{
    if (Value == tmDiscrete)
        LocalSetup();
    FTransIsolation = Value;
    // StartTransaction tests the rollback segment before the isolation mode, so a name left here
    // would override the mode just chosen.
    if (Value != tmReadWrite)
        FRollbackSegment.clear();
}

void TOCITransactionManager::SetRollbackSegment(const std::string& Value)
{
    // A segment implies a local read-write transaction. An empty name only clears the segment and
    // leaves mode and global id as they are.
    if (!Value.empty()) {
        LocalSetup();
        FTransIsolation = tmReadWrite;
    }
    FRollbackSegment = Value;
}

void TOCITransactionManager::SetXID(TOCIXid* Value)
{
    // Null means no global id. The FXID object itself is kept, and with it the handlers set in the
    // constructor.
    if (Value)
        FXID->Assign(Value);
    else
        FXID->Clear();
}

// A local setup has no global id, and its connect and disconnect actions make sense without
// one.
void TOCITransactionManager::LocalSetup()
{
    FXID->Clear();
    // Only the explicit global actions are replaced. tcSmart and tdSmart stay, because they test
    // IsGlobal when they run.
    if (FConnectAction == tcResume)
        FConnectAction = tcStartTransaction;
    if (FDisConnectAction == tdSuspend)
        FDisConnectAction = tdCommit;
}

void TOCITransactionManager::GlobalSetup()
{
    // AutoCommit, a rollback segment and discrete mode belong to local transactions, so a global
    // id switches them off.
    FAutoCommit = false;
    FRollbackSegment.clear();
    if (FTransIsolation == tmDiscrete)
        FTransIsolation = tmReadWrite;
    // A transaction object created later gets the id in AllocTransaction instead.
    if (FTransaction)
        FXID->ApplyTo(FTransaction.get());
}

void TOCITransactionManager::XIDChanging(TObject*)
{
    CheckInactive();
}

void TOCITransactionManager::XIDChanged(TObject*)
{
    if (IsGlobal())
        GlobalSetup();
    else
        LocalSetup();
}

void TOCITransactionManager::SetInternal(bool Value)
{
    FInternal = Value;
    if (Value) {
        // Connect then merely attaches the transaction to the service and starts nothing.
        FConnectAction = tcNone;
        FDisConnectAction = tdCommit;
    }
}

// --- The database

void TOCITransactionManager::SetHost(TOCITransactionHost* Value)
{
    if (Value == FHost)
        return;
    ForgetHost();
    FHost = Value;
    FHostComponent = Value ? Value->HostComponent() : nullptr;
    if (FHostComponent && !FInternal)
        FreeNotification(FHostComponent);
}

// The free-notification link stays: it is shared with the database's own link to this
// manager, and a notification from a database no longer held is ignored.
void TOCITransactionManager::ForgetHost()
{
    FHost = nullptr;
    FHostComponent = nullptr;
}

void TOCITransactionManager::FindHost()
{
    // A missing finder and a name it does not know end in the same error.
    TOCITransactionHost* host = HostFinder() ? HostFinder()(FDatabaseName) : nullptr;
    if (!host)
        RaiseLibraryErrorFmt(this, OciMsg(oaeDBUnknown), FDatabaseName);
    SetHost(host);
}

bool TOCITransactionManager::HostDestroying() const
{
    return FHostComponent && (FHostComponent->ComponentState() & csDestroying);
}

void TOCITransactionManager::Notification(TComponent* AComponent, TOperation Operation)
{
    TOCICustomComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FHostComponent) {
        // The database disconnected before it went; its handles are gone with it.
        FSavepoints.clear();
        FTransaction.reset();
        FHost = nullptr;
        FHostComponent = nullptr;
    }
}

// --- Events, state and trace

bool TOCITransactionManager::EventsAllowed() const
{
    return !(ComponentState() & csDestroying) && !HostDestroying();
}

void TOCITransactionManager::Fire(const TNotifyEvent& Event)
{
    if (Event && EventsAllowed())
        Event(this);
}

void TOCITransactionManager::SetState(TOCITransactionState Value)
{
    if (FState == Value)
        return;
    // Stored before the event, so a handler reads the new state. Setting the same state again
    // fires nothing, as when a commit ends work that never left tsInactive.
    FState = Value;
    Fire(FOnStateChanged);
}

void TOCITransactionManager::Trace(const std::string& Text)
{
    if (FTransaction)
        FTransaction->Trace(smTransact, Text);
}

void TOCITransactionManager::CheckInactive()
{
    // Tests for the transaction object, not FState: a connected manager with no transaction
    // started is still refused.
    if (FTransaction)
        RaiseLibraryError(OciMsg(oaeTxMustBeInactive), this);
}

void TOCITransactionManager::CheckDatabaseName(const std::string& Name)
{
    // An empty name stands for "Default", so those two match, while an empty name against "Sales"
    // raises. The comparison is case-sensitive.
    auto normal = [](const std::string& S) { return S.empty() ? std::string("Default") : S; };
    if (normal(FDatabaseName) != normal(Name))
        RaiseLibraryErrorFmt(this, OciMsg(oaeTxDatabaseMismatch), FDatabaseName, Name);
}

// --- Transaction object

void TOCITransactionManager::AllocTransaction(void* ExternalHandle)
{
    if (!FHost)
        FindHost();
    // Checked even when a transaction object exists, so an operation on a disconnected database
    // raises here. Forgetting the host makes the next attempt look the name up again.
    TOCIService* service = FHost->HostService();
    if (!service) {
        if (!FInternal)
            ForgetHost();
        RaiseLibraryError(OciMsg(oaeDBMustBeActive), this);
    }
    // An existing object is kept, and ExternalHandle is then ignored.
    if (FTransaction)
        return;
    FTransaction = ExternalHandle ? std::make_unique<TOCITransaction>(service, ExternalHandle)
                                  : std::make_unique<TOCITransaction>(service);
    FTransaction->SetOwnerComponent(this);
    FXID->ApplyTo(FTransaction.get());
}

void TOCITransactionManager::ReleaseTransaction()
{
    // Freed before the state changes, so a state handler already finds the manager inactive and
    // may, for example, change the database name.
    FTransaction.reset();
    FSavepoints.clear();
    // Only a suspended or prepared global branch outlives the session on the server.
    if (FState == tsActive)
        SetState(tsInactive);
    if (!FInternal)
        ForgetHost();
}

// --- Connect and disconnect

void TOCITransactionManager::Connect()
{
    ConnectWith(nullptr);
}

void TOCITransactionManager::ConnectWith(void* ExternalHandle)
{
    AllocTransaction(ExternalHandle);
    if (!FTransaction || HostDestroying() || FState == tsActive)
        return;
    Trace("Connect");
    switch (FConnectAction) {
    case tcNone:
        FTransaction->AttachToService();
        break;
    case tcResume:
        Resume();
        break;
    case tcStartTransaction:
        StartTransaction();
        break;
    // A local manager starts when inactive; a global one resumes a suspended branch or starts a
    // new one. In the prepared state neither happens.
    case tcSmart:
        if (!IsGlobal()) {
            if (FState == tsInactive)
                StartTransaction();
        } else if (FState == tsSuspended) {
            Resume();
        } else if (FState == tsInactive) {
            try {
                // A failed start throws before it sets the state and releases its lock on the way
                // out, so Resume can run as a fresh operation.
                StartTransaction();
            } catch (const EOCINativeError& E) {
                // The branch exists already (another session suspended it): take it over.
                if (E.ErrorCount() == 0 || E.Errors(0).ErrorCode() != 24757)
                    throw;
                Resume();
            }
        }
        break;
    }
}

void TOCITransactionManager::Disconnect()
{
    try {
        RunDisconnectAction();
    } catch (...) {
        // Whatever the commit left is undone rather than left to the session's end, and the
        // transaction object goes in any case.
        if (FTransaction && (FState == tsActive || FState == tsInactive)) {
            // A failure of this rollback is swallowed so that the original exception is the one
            // rethrown below. Suspended and prepared branches are not rolled back.
            try {
                RollbackAll();
            } catch (...) {
            }
        }
        ReleaseTransaction();
        // During destruction of the manager or its database the failure stops here instead of
        // reaching the caller.
        if (!(ComponentState() & csDestroying) && !HostDestroying())
            throw;
        return;
    }
    ReleaseTransaction();
}

void TOCITransactionManager::RunDisconnectAction()
{
    if (!FTransaction || !FHost || !FHost->HostService())
        return;
    // Work done without AutoCommit never started a transaction but is still open on the
    // server: a local disconnect action ends it as well.
    bool localOpen = FState == tsInactive && !FAutoCommit && !IsGlobal();
    // With AutoCommit off, no global id and state tsInactive, the action still runs; with
    // AutoCommit on in the same state there is nothing to end.
    if (FState != tsActive && !localOpen)
        return;
    Trace("Disconnect");
    TOCITMDisConnectAction action = FDisConnectAction;
    if (action == tdSmart)
        action = IsGlobal() ? tdSuspend : tdCommit;
    switch (action) {
    case tdSuspend:
        if (!localOpen)
            Suspend();
        break;
    case tdCommit:
        CommitAll();
        break;
    case tdRollback:
        RollbackAll();
        break;
    default:
        break;
    }
}

// --- Operations

void TOCITransactionManager::StartTransaction()
{
    TOperationScope scope(this, FBeforeStartTransaction, "StartTransaction");
    if (FState == tsActive) {
        // A nested level: a savepoint named by the depth it opens.
        std::string name = "OCISYS_" + std::to_string(FSavepoints.size());
        // The first nested start creates OCISYS_0, the next OCISYS_1. The name is recorded only
        // after the statement succeeds, which keeps the list in step with the server.
        FHost->HostExecImmediate("SAVEPOINT " + name);
        FSavepoints.push_back(name);
    } else {
        // The first match wins: global id, rollback segment, discrete mode, then a plain local
        // start. If it throws, the state stays as it was.
        if (IsGlobal())
            FTransaction->StartGlobal(FTransIsolation, static_cast<ub4>(FInactiveTimeOut),
                                      FCoupleMode, true);
        else if (!FRollbackSegment.empty())
            FHost->HostExecImmediate("set transaction use rollback segment " + FRollbackSegment);
        else if (FTransIsolation == tmDiscrete)
            FHost->HostExecImmediate(kDiscreteBlock);
        else
            FTransaction->StartLocal(FTransIsolation);
        SetState(tsActive);
    }
    Fire(FAfterStartTransaction);
}

void TOCITransactionManager::DoCommit(bool TwoPhase, bool All)
{
    TOperationScope scope(this, FBeforeCommit, "Commit");
    // After three starts the list holds two savepoints: two plain commits pop them and the third
    // reaches the server. With All set, one call does it.
    if (All)
        FSavepoints.clear();
    if (FSavepoints.empty()) {
        try {
            if (TwoPhase)
                FTransaction->CommitTwoPhase();
            else
                FTransaction->Commit();
        } catch (const EOCINativeError& E) {
            if (!SessionGone(E))
                throw;
        }
        // Also reached when the session was gone, so the manager does not stay active for a
        // transaction that no longer exists.
        SetState(tsInactive);
    } else {
        // The nested level's work becomes part of the outer one.
        FSavepoints.pop_back();
    }
    Fire(FAfterCommit);
}

void TOCITransactionManager::DoRollback(bool All)
{
    TOperationScope scope(this, FBeforeRollback, "Rollback");
    if (All)
        FSavepoints.clear();
    if (FSavepoints.empty()) {
        try {
            FTransaction->Rollback();
        } catch (const EOCINativeError& E) {
            if (!SessionGone(E))
                throw;
        }
        SetState(tsInactive);
    } else {
        // Undoes the innermost level only; the transaction stays active. The name is popped after
        // the statement succeeds, so a failed one can be retried.
        FHost->HostExecImmediate("ROLLBACK TO SAVEPOINT " + FSavepoints.back());
        FSavepoints.pop_back();
    }
    Fire(FAfterRollback);
}

void TOCITransactionManager::Commit()
{
    DoCommit(false, false);
}

void TOCITransactionManager::CommitAll()
{
    DoCommit(false, true);
}

void TOCITransactionManager::CommitTwoPhase()
{
    // Passes All as true because a two-phase commit applies to the whole transaction, not to a
    // nested level.
    DoCommit(true, true);
}

void TOCITransactionManager::Rollback()
{
    DoRollback(false);
}

void TOCITransactionManager::RollbackAll()
{
    DoRollback(true);
}

void TOCITransactionManager::Suspend()
{
    TOperationScope scope(this, FBeforeSuspendTransaction, "Suspend");
    FSavepoints.clear();
    try {
        FTransaction->Detach();
    } catch (const EOCISystemError& E) {
        // Clients before 8.1 detach only a branch that was started explicitly.
        if (E.ErrorCode() == OCI_INVALID_HANDLE && OCIClientVersion() < 801000000)
            RaiseLibraryError(OciMsg(oaeTxSuspendNeedsStart), this);
        throw;
    }
    // This state survives ReleaseTransaction, which is how a later smart connect knows to resume
    // the branch.
    SetState(tsSuspended);
    Fire(FAfterSuspendTransaction);
}

void TOCITransactionManager::Resume()
{
    TOperationScope scope(this, FBeforeResumeTransaction, "Resume");
    FSavepoints.clear();
    // False asks for the existing branch where StartTransaction passes true for a new one; the
    // wait is governed by FResumeTimeOut rather than FInactiveTimeOut.
    FTransaction->StartGlobal(FTransIsolation, static_cast<ub4>(FResumeTimeOut), FCoupleMode,
                              false);
    SetState(tsActive);
    Fire(FAfterResumeTransaction);
}

void TOCITransactionManager::Prepare()
{
    TOperationScope scope(this, FBeforePrepareTransaction, "Prepare");
    FTransaction->Prepare();
    // A prepared branch is left alone by the disconnect action, and its state is kept when the
    // transaction object is released.
    SetState(tsPrepared);
    Fire(FAfterPrepareTransaction);
}

void TOCITransactionManager::Forget()
{
    TOperationScope scope(this, FBeforeForget, "Forget");
    FSavepoints.clear();
    FTransaction->Forget();
    // Reached only if the server call succeeded; a failure leaves the state unchanged and fires no
    // After event.
    SetState(tsInactive);
    Fire(FAfterForget);
}
