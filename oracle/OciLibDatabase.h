// The database component: login, connection and error routing, the services it offers its
// data sets (cursor limit, wait cursor, break window, yield, immediate statements, server
// version, object lists) and the process-wide registry that data sets find it in.
#pragma once

#include "framework/Controls.h"
#include "framework/DB.h"
#include "oracle/OciLibBuff.h"
#include "oracle/OciLibDB.h"
#include "oracle/OciLibTrans.h"
#include "oracle/OciLibWrapper.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TOCICustomDatabase;
class TOCISequence;

// A sequence reader of the database's cache. The sequence unit sits above this one, so it
// hands over the way to free its readers with them.
using TOCISequencePtr = std::unique_ptr<TOCISequence, void (*)(TOCISequence*)>;

// (sender, exception): clearing the exception suppresses it.
using TOCIErrorEvent = TOCIErrorHandler;

enum TOCIConnectStringUsage : unsigned { suDesignOnly = 1, suStorePassword = 2 };
using TOCIConnectStringUsages = unsigned;
enum TOCILoginField : unsigned { lfService = 1, lfMode = 2, lfProfile = 4 };
using TOCILoginFields = unsigned;

// What the database asks of a data set registered with it. The data set registers the
// object it is (a component) through DataSetOpening; the database finds this interface on
// it by a cast.
class TOCIDataSetClient
{
public:
    virtual ~TOCIDataSetClient() = default;
    // Closes the server cursor behind the data set's back; a data set whose last attach goes
    // with it calls DataSetClosed.
    virtual void ReleaseCursor() = 0;
    // Whether the cursor may be released to stay under the database's cursor limit.
    virtual bool Disconnectable() const = 0;
    // Grows with every open and execution; busier data sets keep their cursors longer.
    virtual int OpenCounter() const = 0;
    virtual bool Active() const = 0;
    // The database's CachedUpdates changed: apply it again.
    virtual void ReapplyCachedUpdates() = 0;
    // The data set sees a server error or warning of its own statements before the database.
    virtual void DoError(TObject* Sender, std::unique_ptr<Exception>& E) = 0;
    virtual void DoWarning(TObject* Sender, std::unique_ptr<Exception>& E) = 0;
};

// Process-wide entry points that later units (dialogs, dictionary module, queries, sequence
// readers) install, and tests replace. An empty one stands for a unit that is not there.
struct TOCIDatabaseHooks
{
    // LoginMode true: asks for the login and sets it on the database; false: asks for a new
    // password and calls ChangePassword. False when the user cancelled.
    std::function<bool(TOCICustomDatabase* Database, bool LoginMode)> LoginDialog;
    // Installs the error dialog as the application's exception handler (once).
    std::function<void()> InstallErrorDialog;
    std::function<void(TOCICustomDatabase* Database)> ShowBreakWindow;
    std::function<void(TOCICustomDatabase* Database)> HideBreakWindow;
    // Dispatches only the messages the break window may see.
    std::function<void()> BreakMessagePump;
    // Kinds 2 to 5 of GetObjectsList.
    std::function<void(const std::string& DatabaseName, TStrings* List, bool IncludeSystem,
                       int Kind, const std::string& ObjectName)>
        DictionaryList;
    // The column names of a table or view, whose name is already checked.
    std::function<void(const std::string& DatabaseName, TStrings* List,
                       const std::string& ObjectName)>
        ColumnList;
    // A new sequence reader for the database, which keeps it.
    std::function<TOCISequencePtr(TOCICustomDatabase* Database, const std::string& Name)> NewSequence;
};
TOCIDatabaseHooks& OCIDatabaseHooks();

// Suffix appended to database names without "%": 0 none, 1 "_%T", 2 "_%O".
int OCIDatabaseNameSuffixMode();
void SetOCIDatabaseNameSuffixMode(int Value);

class TOCICustomDatabase : public TCustomConnection, public TOCISettingsOwner, public TOCITransactionHost
{
public:
    explicit TOCICustomDatabase(TComponent* AOwner);
    ~TOCICustomDatabase() override;
    std::string ClassName() const override { return "TOCICustomDatabase"; }

    // --- Registry
    // An empty name means "Default". Names are expanded for Component (see ExpandDatabaseName).
    static TOCICustomDatabase* FindDatabase(const std::string& Name, TComponent* Component);
    // As FindDatabase, but OAE103 with the name as given when none is registered.
    static TOCICustomDatabase* DatabaseByName(const std::string& Name, TComponent* Component);
    // Appends the suffix of the suffix mode to a name without "%", then replaces "%T" by the
    // calling thread's id and "%O" by the component's owner address; names of a component
    // at design time stay as they are.
    static std::string ExpandDatabaseName(const std::string& Name, TComponent* Component);
    // The client library the loader chooses, for the whole process (see OCIClientMode).
    static void SetDatabaseClientMode(int Mode) { SetOCIClientMode(Mode); }
    static void SetDatabaseClientPath(const std::string& Path) { SetOCIClientPath(Path); }
    // Every registered database's name, under the registry's lock.
    static void GetDatabaseNames(TStrings* List);

    // --- Login and connection
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& ExpandedDatabaseName() const { return FExpandedName; }
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& Value);
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& Value);
    const std::string& ServerName() const { return FServerName; }
    void SetServerName(const std::string& Value);
    TOCIAuthentMode AuthentMode() const { return FAuthentMode; }
    void SetAuthentMode(TOCIAuthentMode Value);
    // user[/password][@server][ AS SYSDBA|SYSOPER]; a user name or password that holds "@",
    // "/", a blank or a double quote is written in double quotes.
    std::string ConnectString() const;
    void SetConnectString(const std::string& Value);
    TOCIConnectStringUsages ConnectStringUsages() const { return FConnectStringUsages; }
    void SetConnectStringUsages(TOCIConnectStringUsages Value) { FConnectStringUsages = Value; }
    TOCIDatabaseModes InitModes() const { return FInitModes; }
    void SetInitModes(TOCIDatabaseModes Value);
    bool NonBlockingMode() const { return FNonBlockingMode; }
    void SetNonBlockingMode(bool Value);
    int LoginRetries() const { return FLoginRetries; }
    void SetLoginRetries(int Value) { FLoginRetries = Value; }
    TOCILoginFields LoginFields() const { return FLoginFields; }
    void SetLoginFields(TOCILoginFields Value) { FLoginFields = Value; }
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool Value) { FKeepConnection = Value; }
    bool SilentMode() const { return FSilentMode; }
    void SetSilentMode(bool Value) { FSilentMode = Value; }
    TCursor WaitCursor() const { return FWaitCursor; }
    void SetWaitCursor(TCursor Value) { FWaitCursor = Value; }
    bool ShowWaitForm() const { return FShowWaitForm; }
    void SetShowWaitForm(bool Value) { FShowWaitForm = Value; }
    // Any negative value means no limit.
    int MaxCursors() const { return FMaxCursors; }
    void SetMaxCursors(int Value) { FMaxCursors = Value; }
    TOciLibSQLMonitorClient* SQLMonitor() const { return FSQLMonitor; }
    void SetSQLMonitor(TOciLibSQLMonitorClient* Value);
    TOCIFetchParams* DefaultFetchParams() const { return FDefaultFetchParams.get(); }
    void SetDefaultFetchParams(TOCIFetchParams* Value) { FDefaultFetchParams->Assign(Value); }
    TOCIDataFormat* DefaultDataFormat() const { return FDefaultDataFormat.get(); }
    void SetDefaultDataFormat(TOCIDataFormat* Value) { FDefaultDataFormat->Assign(Value); }
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool Value);

    void CheckActive();
    void CheckInactive();
    // Changes the password on the server and keeps it for the next login.
    void ChangePassword(const std::string& NewPassword);
    // True while any thread but the main one calls, or with SilentMode.
    bool IsSilent() const;
    int ConnectCount() const { return FConnectCount; }

    // Handle objects of the connection; nullptr while disconnected.
    TOCIEnvironment* Environment() const { return FEnvironment.get(); }
    TOCIService* Service() const { return FService.get(); }
    TOCIServer* Server() const { return FServer.get(); }
    TOCISession* Session() const { return FSession.get(); }

    // --- Transactions, forwarded to the current manager
    TOCITransactionManager* TransactionManager() const { return FTransactionManager; }
    void SetTransactionManager(TOCITransactionManager* Value);
    // The external manager when one is set, else the internal one.
    TOCITransactionManager* CurrentTransactionManager() const;
    TOCITransactionManager* InternalTransactionManager() const { return FInternalManager.get(); }
    bool TransactionManagersSerialize() const { return FTransactionManagersSerialize; }
    void SetTransactionManagersSerialize(bool Value) { FTransactionManagersSerialize = Value; }
    bool AutoCommit() const;
    void SetAutoCommit(bool Value);
    TOCITransactionMode TransIsolation() const;
    void SetTransIsolation(TOCITransactionMode Value);
    bool InTransaction() const;
    void StartTransaction();
    void Commit();
    void Rollback();

    // --- Services to data sets
    virtual void DataSetOpening(TObject* DataSet);
    virtual void DataSetClosed(TObject* DataSet);
    virtual void ReleaseCursors(TObject* Keep);
    void CloseDataSets();
    void StartWait();
    void EndWait();
    void ResetWait();
    int WaitCount() const { return FWaitCount; }
    void YieldCallback();
    void Break();
    void ExecImmediate(const std::string& SQL);
    std::string ServerVersionText();
    int64_t GetServerVersion();
    // Kind 0 aliases, 1 database names, 2 tables and views, 3 packages, 4 procedures, 5
    // sequences, 6 the columns of ObjectName.
    void GetObjectsList(const std::string& DatabaseName, TStrings* List, bool IncludeSystem,
                        int Kind, const std::string& ObjectName);
    void ReadNamesFileAliases(TStrings* List);
    // Names are compared without case: EMP_SEQ and emp_seq are one sequence to the server.
    TOCISequence* GetSequence(const std::string& Name);
    void ClearSequences();
    int SequenceCount() const { return static_cast<int>(FSequences.size()); }
    // The cached changes of the data sets that collect them at database level.
    TOCIUpdatesJournal* UpdatesJournal() const { return FUpdatesJournal.get(); }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    // --- Events
    const TNotifyEvent& OnChangePassword() const { return FOnChangePassword; }
    void SetOnChangePassword(TNotifyEvent Value) { FOnChangePassword = std::move(Value); }
    const TNotifyEvent& OnYield() const { return FOnYield; }
    void SetOnYield(TNotifyEvent Value) { FOnYield = std::move(Value); }
    const TNotifyEvent& BeforeTMConnect() const { return FBeforeTMConnect; }
    void SetBeforeTMConnect(TNotifyEvent Value) { FBeforeTMConnect = std::move(Value); }
    const TNotifyEvent& AfterTMConnect() const { return FAfterTMConnect; }
    void SetAfterTMConnect(TNotifyEvent Value) { FAfterTMConnect = std::move(Value); }
    const TOCIErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TOCIErrorEvent Value) { FOnError = std::move(Value); }
    const TOCIErrorEvent& OnWarning() const { return FOnWarning; }
    void SetOnWarning(TOCIErrorEvent Value) { FOnWarning = std::move(Value); }
#define OCI_DB_TM_EVENT(Name)                                                                \
    const TNotifyEvent& Name() const { return CurrentTransactionManager()->Name(); }         \
    void Set##Name(TNotifyEvent Value) { CurrentTransactionManager()->Set##Name(std::move(Value)); }
    OCI_DB_TM_EVENT(BeforeStartTransaction)
    OCI_DB_TM_EVENT(AfterStartTransaction)
    OCI_DB_TM_EVENT(BeforeCommit)
    OCI_DB_TM_EVENT(AfterCommit)
    OCI_DB_TM_EVENT(BeforeRollback)
    OCI_DB_TM_EVENT(AfterRollback)
#undef OCI_DB_TM_EVENT

    void SetConnected(bool Value) override;
    void Loaded() override;

    // TOCISettingsOwner
    TOCIFetchParams* InheritedFetchParams() override { return nullptr; }
    TOCIDataFormat* InheritedDataFormat() override { return nullptr; }
    void DataFormatChanged() override {}
    void FetchAllSet() override {}

    // TOCITransactionHost
    TComponent* HostComponent() override { return this; }
    TOCIService* HostService() override { return FService.get(); }
    void LockHost() override { Lock(); }
    void UnlockHost() override { Unlock(); }
    void HostExecImmediate(const std::string& SQL) override { Execute(SQL, false); }

protected:
    // Handles of the application to adopt instead of logging in; false here.
    virtual bool GetExternalHandles(void*& Env, void*& Service, void*& Transaction, void*& Error,
                                    void*& Session, void*& Server);
    virtual void BeforeReleaseHandles() {}
    virtual void DoError(TObject* Sender, std::unique_ptr<Exception>& E);
    virtual void DoWarning(TObject* Sender, std::unique_ptr<Exception>& E);

    bool GetConnected() override { return FConnectCount > 0; }
    void DoConnect() override;
    void DoDisconnect() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Trace(int Category, const std::string& Text);
    // An error or warning to the data set that caused it, then to OnError or OnWarning.
    void Route(TObject* Sender, std::unique_ptr<Exception>& E, bool Warning);
    // One statement on a temporary statement handle, freed on every path.
    void Execute(const std::string& SQL, bool Commit);
    void CreateHandles();
    void AdoptHandles(void* Env, void* Service, void* Error, void* Session, void* Server);
    void Login();
    // Asks through OnLogin or the login dialog; false when the user cancelled.
    bool PromptLogin();
    void PromptNewPassword();
    // Frees every handle object in the order that OCI needs; never raises.
    void ReleaseHandles();
    void Register(const std::string& Expanded);
    void Unregister();
    void FireEvent(const TNotifyEvent& Event);
    bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
    void DisconnectForDestruction() noexcept;

    std::recursive_mutex FLock;
    std::string FDatabaseName, FExpandedName;
    std::string FUserName, FPassword, FServerName;
    TOCIAuthentMode FAuthentMode = amDefault;
    TOCIConnectStringUsages FConnectStringUsages = suStorePassword;
    TOCIDatabaseModes FInitModes = 0;
    bool FNonBlockingMode = false;
    int FLoginRetries = 3;
    TOCILoginFields FLoginFields = lfService | lfMode | lfProfile;
    bool FKeepConnection = true;
    bool FSilentMode = false;
    TCursor FWaitCursor = crSQLWait;
    bool FShowWaitForm = true;
    int FMaxCursors = -1;
    bool FCachedUpdates = false;
    bool FTransactionManagersSerialize = false;
    TOciLibSQLMonitorClient* FSQLMonitor = nullptr;
    std::unique_ptr<TOCIFetchParams> FDefaultFetchParams;
    std::unique_ptr<TOCIDataFormat> FDefaultDataFormat;
    std::unique_ptr<TOCITransactionManager> FInternalManager;
    TOCITransactionManager* FTransactionManager = nullptr;

    std::unique_ptr<TOCIEnvironment> FEnvironment;
    std::unique_ptr<TOCIService> FService;
    std::unique_ptr<TOCIServer> FServer;
    std::unique_ptr<TOCISession> FSession;
    int FConnectCount = 0;
    int64_t FServerVersion = -1;
    int FWaitCount = 0;
    bool FLoading = false;
    bool FDisconnecting = false;
    struct TSequenceNameLess
    {
        bool operator()(const std::string& A, const std::string& B) const;
    };
    std::map<std::string, TOCISequencePtr, TSequenceNameLess> FSequences;
    std::unique_ptr<TOCIUpdatesJournal> FUpdatesJournal;

    TNotifyEvent FOnChangePassword, FOnYield, FBeforeTMConnect, FAfterTMConnect;
    TOCIErrorEvent FOnError, FOnWarning;
};

// The database as placed on a form: every property of TOCICustomDatabase is published.
class TOCIDatabase : public TOCICustomDatabase
{
public:
    using TOCICustomDatabase::TOCICustomDatabase;
    std::string ClassName() const override { return "TOCIDatabase"; }
};

// The database's wait state for the length of a scope, ended on every path.
class TOCIWaitScope
{
public:
    explicit TOCIWaitScope(TOCICustomDatabase* Database) : FDatabase(Database)
    {
        if (FDatabase)
            FDatabase->StartWait();
    }
    ~TOCIWaitScope()
    {
        if (FDatabase)
            FDatabase->EndWait();
    }
    TOCIWaitScope(const TOCIWaitScope&) = delete;
    TOCIWaitScope& operator=(const TOCIWaitScope&) = delete;

private:
    TOCICustomDatabase* FDatabase;
};
