// Thin objects over the handles and descriptors of the Oracle Call Interface. Every OCI call
// goes through a handle object's Check, which traces it and turns a failing status into an
// exception through the environment's error handle (TOCIError::CheckStatus): the one place
// where an OCI status becomes an exception.
#pragma once

#include "oracle/OciIntf.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibSQLMon.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// winbase.h still defines the 16-bit Yield() as an empty macro; the service's Yield is ours.
#ifdef Yield
#undef Yield
#endif

// --- Library data types and variable kinds (the variables use them; their names are traced)

enum TOCIVarDataType {
    otUnknown, otSmallInt, otInteger, otFloat, otBCD, otNumber, otString, otChar, otRaw,
    otDateTime, otLong, otLongRaw, otCursor, otNestedDataSet, otCLOB, otBLOB, otCFile, otBFile,
    otROWID
};
enum TOCIVarType { odUnknown, odIn, odOut, odInOut, odRet, odDefine };

// "OCI_HTYPE_ENV" ... for handle types 1 to 17, "OCI_DTYPE_LOB" ... for 50 to 64; "" else.
const char* OCIHandleTypeName(ub4 Type);
const char* OCIVarDataTypeName(TOCIVarDataType Type); // "otUnknown" ...; otNestedDataSet "otDataSet"
const char* OCIVarTypeName(TOCIVarType Type);         // "odUnknown" ...

// The environment's modes.
enum TOCIDatabaseModeFlag : unsigned {
    dmThreaded = 1, dmObject = 2, dmEvents = 4, dmShared = 8, dmDistributed = 16
};
using TOCIDatabaseModes = unsigned;
enum TOCIAuthentMode { amDefault, amSysDba, amSysOper };
enum TOCITransactionMode { tmDefault, tmReadWrite, tmSerializable, tmReadOnly, tmDiscrete };
enum TOCICoupleMode { omDefault, omTightly, omLoosely };

class TOCIHandle;
class TOCIEnvironment;
class TOCIError;
class EOCINativeError;

// --- Exceptions

// One message of the server, as the error handle returned it.
class TOCIErrorMessage
{
public:
    TOCIErrorMessage(const std::string& Text, int Code, int Level);
    int ErrorCode() const { return FErrorCode; }
    const std::string& Message() const { return FMessage; }
    int Level() const { return FLevel; }
    // The text between the first "(" and the first ")" of the first line, e.g. a constraint.
    const std::string& ObjName() const { return FObjName; }

private:
    int FErrorCode;
    std::string FMessage;
    int FLevel;
    std::string FObjName;
};

// OCI_ERROR (and the warning of OCI_SUCCESS_WITH_INFO) with the server's messages.
class EOCINativeError : public EOCIErrorBase
{
public:
    // Message is Text, then CR LF and the first server message read from ErrorHandle.
    EOCINativeError(const std::string& Text, TOCIError* ErrorHandle);
    explicit EOCINativeError(const std::string& Text) : EOCIErrorBase(Text) {}
    std::string ClassName() const override { return "EOCINativeError"; }
    std::unique_ptr<Exception> Clone() const override
    {
        return std::make_unique<EOCINativeError>(*this);
    }
    [[noreturn]] void Rethrow() const override { throw *this; }

    int ErrorCount() const { return static_cast<int>(FErrors.size()); }
    const TOCIErrorMessage& Errors(int Index) const { return *FErrors.at(static_cast<size_t>(Index)); }
    void AddError(const std::string& Text, int Code, int Level);
    int ParseErrorOffset() const { return FParseErrorOffset; }
    void SetParseErrorOffset(int Value) { FParseErrorOffset = Value; }

    // The most records one error is read with.
    static constexpr int kMaxRecords = 64;

private:
    std::vector<std::shared_ptr<const TOCIErrorMessage>> FErrors;
    int FParseErrorOffset = 0;
};

// Any other failing status; the message is the status's OCI name.
class EOCISystemError : public EOCIErrorBase
{
public:
    explicit EOCISystemError(sword Status);
    // A failure that no error handle can describe: "<call>: OCI_ERROR" and the like.
    EOCISystemError(sword Status, const std::string& Call);
    std::string ClassName() const override { return "EOCISystemError"; }
    std::unique_ptr<Exception> Clone() const override
    {
        return std::make_unique<EOCISystemError>(*this);
    }
    [[noreturn]] void Rethrow() const override { throw *this; }
    sword ErrorCode() const { return FErrorCode; }
    // "OCI_SUCCESS_WITH_INFO", "OCI_NEED_DATA", ...; "" for a code without a name.
    static std::string StatusName(sword Status);

private:
    sword FErrorCode;
};

// (sender, exception): the handler may replace the exception or clear it, which suppresses it.
using TOCIErrorHandler = std::function<void(TObject* Sender, std::unique_ptr<Exception>& E)>;

// --- Handles

class TOCIHandle : public TObject
{
public:
    TOCIHandle() = default;
    ~TOCIHandle() override;
    std::string ClassName() const override { return "TOCIHandle"; }

    void* Handle() const { return FHandle; }
    ub4 HandleType() const { return FHandleType; }
    TOCIHandle* Owner() const { return FOwner; }
    TComponent* OwnerComponent() const { return FOwnerComponent; }
    void SetOwnerComponent(TComponent* Value) { FOwnerComponent = Value; }
    bool OwnsHandle() const { return FOwnsHandle; }

    // The environment at the end of the owner chain, its error handle and active monitor.
    TOCIEnvironment* Environment();
    TOCIError* ErrorHandle();
    TOciLibSQLMonitorClient* Monitor();
    bool MonitorActive();

    void AllocHandle(TOCIEnvironment* Env, ub4 Type);

    void SetAttrStr(ub4 Attr, const std::string& Value);
    std::string GetAttrStr(ub4 Attr);
    void SetAttrHandle(ub4 Attr, void* Value);
    void* GetAttrHandle(ub4 Attr);
    ub2 GetAttrUB2(ub4 Attr);
    ub4 GetAttrUB4(ub4 Attr);

    // Sends "OCI8 - " + Text to the monitor under the category when one is active.
    void Trace(int Category, const std::string& Text);
    // Traces the call and maps a failing status to an exception.
    void Check(const std::string& Name, sword Status);
    // Frees an owned handle now (checked, errors swallowed: destructors never raise); the
    // object stays usable for checks.
    void FreeHandle();

protected:
    void SetOwner(TOCIHandle* Value) { FOwner = Value; }
    // Adopts a handle the application owns: it is never freed here.
    void AdoptHandle(void* Value, ub4 Type);

    void* FHandle = nullptr;
    ub4 FHandleType = 0;
    bool FOwnsHandle = false;

private:
    TOCIHandle* FOwner = nullptr;
    TComponent* FOwnerComponent = nullptr;
    TOCIError* FErrorHandle = nullptr;
    bool FErrorLooked = false;
    TOciLibSQLMonitorClient* FMonitor = nullptr;
    bool FMonitorLooked = false;
};

class TOCIError : public TOCIHandle
{
public:
    explicit TOCIError(TOCIEnvironment* Env);
    // Adopts an error handle of the application (nullptr: none yet).
    TOCIError(TOCIEnvironment* Env, void* ExternalHandle);
    ~TOCIError() override;
    std::string ClassName() const override { return "TOCIError"; }

    void CheckStatus(TObject* Sender, const std::string& Name, sword Status);
    void ClearWarning();
    // The last warning (OCI_SUCCESS_WITH_INFO); owned here until the next one.
    Exception* Warning() const { return FWarning.get(); }

    void SetErrorHandler(TOCIErrorHandler Handler, TObject* Data);
    void SetWarningHandler(TOCIErrorHandler Handler, TObject* Data);

private:
    void CallHandler(const TOCIErrorHandler& Handler, TObject* Data, TObject* Sender,
                     std::unique_ptr<Exception>& E);

    TOCIErrorHandler FErrorHandler, FWarningHandler;
    TObject* FErrorData = nullptr;
    TObject* FWarningData = nullptr;
    std::unique_ptr<Exception> FWarning;
};

class TOCIEnvironment : public TOCIHandle
{
public:
    TOCIEnvironment(TOCIDatabaseModes Modes, TOCIErrorHandler WarningHandler, TObject* WarningData,
                    TOCIErrorHandler ErrorHandler, TObject* ErrorData,
                    TOciLibSQLMonitorClient* Monitor);
    // Adopts an environment and an error handle that the application owns.
    TOCIEnvironment(void* EnvHandle, TOCIErrorHandler WarningHandler, TObject* WarningData,
                    TOCIErrorHandler ErrorHandler, TObject* ErrorData,
                    TOciLibSQLMonitorClient* Monitor, void* ErrHandle);
    ~TOCIEnvironment() override;
    std::string ClassName() const override { return "TOCIEnvironment"; }

    TOCIError* Error() const { return FError.get(); }
    TOciLibSQLMonitorClient* SQLMonitor() const { return FSQLMonitor; }

private:
    // Frees the error handle, then the environment, then the error object.
    void ReleaseHandles();
    void InstallError(TOCIError* Error, TOCIErrorHandler WarningHandler, TObject* WarningData,
                      TOCIErrorHandler ErrorHandler, TObject* ErrorData);

    std::unique_ptr<TOCIError> FError;
    TOciLibSQLMonitorClient* FSQLMonitor = nullptr;
};

// --- Connection: service context, server, session

class TOCIService : public TOCIHandle
{
public:
    explicit TOCIService(TOCIEnvironment* Env);
    TOCIService(TOCIEnvironment* Env, void* ExternalHandle);
    ~TOCIService() override;
    std::string ClassName() const override { return "TOCIService"; }

    bool NonBlocking() const { return FNonBlocking; }
    void SetNonBlocking(bool Value);
    void ToggleNonBlocking();
    void ReapplyNonBlocking();
    void SetYieldHandler(TNotifyEvent Handler, TObject* Data);
    void Yield();
    void Break(bool Raise);
    void Reset(bool Raise);

private:
    // Blocking until switched: the client's own flag is the only record of the mode.
    bool FNonBlocking = false;
    TNotifyEvent FYieldHandler;
    TObject* FYieldData = nullptr;
};

class TOCIServer : public TOCIHandle
{
public:
    explicit TOCIServer(TOCIService* Service);
    TOCIServer(TOCIService* Service, void* ExternalHandle);
    ~TOCIServer() override;
    std::string ClassName() const override { return "TOCIServer"; }

    bool Attached() const { return FAttached; }
    void Attach(const std::string& ConnectIdentifier);
    void Detach();
    // The server's version text, at most 1023 bytes; "" when the server cannot tell.
    std::string ServerVersion();

    static constexpr ub4 kVersionBufferSize = 1024;

private:
    TOCIService* Service() const;
    bool FAttached = false;
};

class TOCISession : public TOCIHandle
{
public:
    explicit TOCISession(TOCIService* Service);
    TOCISession(TOCIService* Service, void* ExternalHandle);
    ~TOCISession() override;
    std::string ClassName() const override { return "TOCISession"; }

    bool Started() const { return FStarted; }
    // Empty user and password log in with external (operating system) credentials.
    void BeginSession(const std::string& User, const std::string& Password, TOCIAuthentMode Mode);
    void SetSessionOnService();
    void ChangePassword(const std::string& User, const std::string& OldPassword,
                        const std::string& NewPassword);
    void EndSession();

private:
    TOCIService* Service() const;
    bool FStarted = false;
};

// --- Transactions

class TOCITransaction : public TOCIHandle
{
public:
    explicit TOCITransaction(TOCIService* Service);
    TOCITransaction(TOCIService* Service, void* ExternalHandle);
    ~TOCITransaction() override;
    std::string ClassName() const override { return "TOCITransaction"; }

    void AttachToService();
    void StartLocal(TOCITransactionMode Mode);
    void StartGlobal(TOCITransactionMode Mode, ub2 Timeout, TOCICoupleMode Couple, bool New);
    void Detach();
    void Commit();
    void CommitTwoPhase();
    void Rollback();
    void Prepare();
    void Forget();
    void SetXID(const XID& Xid);

    static ub4 ModeFlags(TOCITransactionMode Mode);
    static ub4 CoupleFlags(TOCICoupleMode Mode);

private:
    TOCIService* Service() const;
};

// The identifier of a global transaction branch, in the XA layout handed to OCI.
class TOCIXid : public TPersistent
{
public:
    TOCIXid();
    std::string ClassName() const override { return "TOCIXid"; }
    void Assign(TPersistent* Source) override;

    void Clear();
    bool IsNull() const { return FXid.formatID == -1; }
    // Raises OAE18 / OAE19 for parts longer than 64 bytes.
    void SetIds(const std::string& Gtrid, const std::string& Bqual);
    std::string GTRID() const;
    void SetGTRID(const std::string& Value);
    std::string BQUAL() const;
    void SetBQUAL(const std::string& Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    void ApplyTo(TOCITransaction* Transaction);

    const XID& Record() const { return FXid; }

    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    static constexpr int kFormatID = 123456;
    static constexpr int kMaxNameLength = 64;

private:
    void Changing();
    void Changed();

    XID FXid{};
    std::string FName;
    TNotifyEvent FOnChanging, FOnChange;
};
