// The transaction manager: decides when transactions start and end on a database. Local
// transactions, nested levels emulated with savepoints, and global (XA) branches that can be
// suspended, resumed, prepared and forgotten. Every database owns an internal manager; an
// application may attach an external one.
#pragma once

#include "framework/Classes.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibWrapper.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOCITransactionManager;

// What a manager needs from the database it works on. The database implements it; the
// manager never includes the database's unit.
class TOCITransactionHost
{
public:
    virtual ~TOCITransactionHost() = default;
    // The database as a component: freed-component notification, csDestroying, error prefix.
    virtual TComponent* HostComponent() = 0;
    // The service context of the connected database; nullptr while it has none.
    virtual TOCIService* HostService() = 0;
    // The database's recursive lock, held for the whole of every transaction operation.
    virtual void LockHost() = 0;
    virtual void UnlockHost() = 0;
    // Runs one statement on the database without committing it (savepoints, the rollback
    // segment, the discrete-transaction block); its errors are reported as the database's.
    virtual void HostExecImmediate(const std::string& SQL) = 0;
};

// Finds the database registered under a name (an empty name means "Default"); nullptr when
// none has it. Installed by the database unit; the manager raises OAE103 on nullptr.
using TOCITransactionHostFinder = std::function<TOCITransactionHost*(const std::string& Name)>;
void SetTransactionHostFinder(TOCITransactionHostFinder Finder);
const TOCITransactionHostFinder& TransactionHostFinder();

enum TOCITMConnectAction { tcNone, tcResume, tcStartTransaction, tcSmart };
enum TOCITMDisConnectAction { tdNone, tdSuspend, tdCommit, tdRollback, tdSmart };

// Transaction states.
enum TOCITransactionState { tsInactive = 0, tsActive = 1, tsSuspended = 2, tsPrepared = 3 };

class TOCITransactionManager : public TOCICustomComponent
{
public:
    explicit TOCITransactionManager(TComponent* AOwner);
    ~TOCITransactionManager() override;
    std::string ClassName() const override { return "TOCITransactionManager"; }

    // --- Published properties
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    bool AutoCommit() const;
    void SetAutoCommit(bool Value);
    TOCITransactionMode TransIsolation() const { return FTransIsolation; }
    void SetTransIsolation(TOCITransactionMode Value);
    TOCIXid* XID() const { return FXID.get(); }
    void SetXID(TOCIXid* Value);
    int InactiveTimeOut() const { return FInactiveTimeOut; }
    void SetInactiveTimeOut(int Value) { FInactiveTimeOut = Value; }
    int ResumeTimeOut() const { return FResumeTimeOut; }
    void SetResumeTimeOut(int Value) { FResumeTimeOut = Value; }
    TOCICoupleMode CoupleMode() const { return FCoupleMode; }
    void SetCoupleMode(TOCICoupleMode Value) { FCoupleMode = Value; }
    TOCITMConnectAction ConnectAction() const { return FConnectAction; }
    void SetConnectAction(TOCITMConnectAction Value) { FConnectAction = Value; }
    TOCITMDisConnectAction DisConnectAction() const { return FDisConnectAction; }
    void SetDisConnectAction(TOCITMDisConnectAction Value) { FDisConnectAction = Value; }
    const std::string& RollbackSegment() const { return FRollbackSegment; }
    void SetRollbackSegment(const std::string& Value);

    // --- Events (sender only)
#define OCI_TM_EVENT(Name)                                                                   \
    const TNotifyEvent& Name() const { return F##Name; }                                     \
    void Set##Name(TNotifyEvent Value) { F##Name = std::move(Value); }
    OCI_TM_EVENT(BeforeStartTransaction)
    OCI_TM_EVENT(AfterStartTransaction)
    OCI_TM_EVENT(BeforeCommit)
    OCI_TM_EVENT(AfterCommit)
    OCI_TM_EVENT(BeforeRollback)
    OCI_TM_EVENT(AfterRollback)
    OCI_TM_EVENT(BeforeSuspendTransaction)
    OCI_TM_EVENT(AfterSuspendTransaction)
    OCI_TM_EVENT(BeforeResumeTransaction)
    OCI_TM_EVENT(AfterResumeTransaction)
    OCI_TM_EVENT(BeforePrepareTransaction)
    OCI_TM_EVENT(AfterPrepareTransaction)
    OCI_TM_EVENT(BeforeForget)
    OCI_TM_EVENT(AfterForget)
    OCI_TM_EVENT(OnStateChanged)
#undef OCI_TM_EVENT

    // --- Operations
    virtual void AllocTransaction(void* ExternalHandle);
    virtual void ReleaseTransaction();
    virtual void Connect();
    virtual void ConnectWith(void* ExternalHandle);
    virtual void Disconnect();
    virtual void StartTransaction();
    virtual void Suspend();
    virtual void Resume();
    virtual void Commit();
    virtual void CommitAll();
    virtual void Rollback();
    virtual void RollbackAll();
    virtual void CommitTwoPhase();
    virtual void Prepare();
    virtual void Forget();

    bool InTransaction() const { return FState == tsActive; }
    bool IsGlobal() const { return FXID && !FXID->IsNull(); }
    // Raises OAE136 while a transaction object exists.
    void CheckInactive();
    // Raises OAE137 unless the names match ("" and "Default" are the same).
    void CheckDatabaseName(const std::string& Name);

    // --- For the database and tests
    TOCITransactionState State() const { return FState; }
    int SavepointCount() const { return static_cast<int>(FSavepoints.size()); }
    TOCITransaction* Transaction() const { return FTransaction.get(); }
    TOCITransactionHost* Host() const { return FHost; }
    // The owning database sets itself and marks its internal manager (tcNone, tdCommit).
    void SetHost(TOCITransactionHost* Value);
    bool IsInternal() const { return FInternal; }
    void SetInternal(bool Value);
    // The owning database renames its internal manager without the inactive check.
    void SetInternalDatabaseName(const std::string& Value) { FDatabaseName = Value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DoCommit(bool TwoPhase, bool All);
    void DoRollback(bool All);

private:
    class TOperationScope;
    friend class TOperationScope;

    void FindHost();
    void ForgetHost();
    bool HostDestroying() const;
    bool EventsAllowed() const;
    void Fire(const TNotifyEvent& Event);
    void SetState(TOCITransactionState Value);
    void LocalSetup();
    void GlobalSetup();
    void XIDChanging(TObject* Sender);
    void XIDChanged(TObject* Sender);
    void Trace(const std::string& Text);
    void ClearSavepoints() { FSavepoints.clear(); }
    void RunDisconnectAction();

    std::string FDatabaseName;
    bool FAutoCommit = true;
    TOCITransactionMode FTransIsolation = tmReadWrite;
    std::unique_ptr<TOCIXid> FXID;
    int FInactiveTimeOut = 2147483647;
    int FResumeTimeOut = 10;
    TOCICoupleMode FCoupleMode = omDefault;
    TOCITMConnectAction FConnectAction = tcSmart;
    TOCITMDisConnectAction FDisConnectAction = tdSmart;
    std::string FRollbackSegment;

    TNotifyEvent FBeforeStartTransaction, FAfterStartTransaction, FBeforeCommit, FAfterCommit,
        FBeforeRollback, FAfterRollback, FBeforeSuspendTransaction, FAfterSuspendTransaction,
        FBeforeResumeTransaction, FAfterResumeTransaction, FBeforePrepareTransaction,
        FAfterPrepareTransaction, FBeforeForget, FAfterForget, FOnStateChanged;

    TOCITransactionHost* FHost = nullptr;
    // Kept apart from the host: a freed database's notification arrives after its host part
    // is gone.
    TComponent* FHostComponent = nullptr;
    bool FInternal = false;
    std::unique_ptr<TOCITransaction> FTransaction;
    std::vector<std::string> FSavepoints;
    TOCITransactionState FState = tsInactive;
};
