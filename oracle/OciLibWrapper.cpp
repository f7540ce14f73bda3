/*
 * Wraps Oracle's OCI handles in C++ objects that allocate or adopt a handle, call OCI through it
 * and free it only when they own it. Each object is linked to an owner, and walking that chain
 * upward finds the environment, its error object and its SQL monitor. Check traces a call and
 * hands a failing status to TOCIError::CheckStatus, which builds the exception, lets the installed
 * handler change or drop it and throws what is left. The environment comes first, then the
 * service, then a server attached to it, a session begun on it and transactions.
 */
#include "oracle/OciLibWrapper.h"

#include "oracle/OciLibUtil.h"
#include "oracle/OciLibWrapperCall.h"

#include <cstring>

using OciLibDetail::ErrOf;

namespace {

// Indexed by handle type minus 1, so the order must follow the OCI_HTYPE numbers 1 to 17.
const char* const kHandleTypeNames[] = {
    "OCI_HTYPE_ENV", "OCI_HTYPE_ERROR", "OCI_HTYPE_SVCCTX", "OCI_HTYPE_STMT", "OCI_HTYPE_BIND",
    "OCI_HTYPE_DEFINE", "OCI_HTYPE_DESCRIBE", "OCI_HTYPE_SERVER", "OCI_HTYPE_SESSION",
    "OCI_HTYPE_TRANS", "OCI_HTYPE_COMPLEXOBJECT", "OCI_HTYPE_SECURITY", "OCI_HTYPE_SUBSCRIPTION",
    "OCI_HTYPE_DIRPATH_CTX", "OCI_HTYPE_DIRPATH_COLUMN_ARRAY", "OCI_HTYPE_DIRPATH_STREAM",
    "OCI_HTYPE_PROC"};
// Indexed by descriptor type minus 50, the first OCI_DTYPE number: type 53 gives OCI_DTYPE_PARAM.
const char* const kDescriptorTypeNames[] = {
    "OCI_DTYPE_LOB", "OCI_DTYPE_SNAP", "OCI_DTYPE_RSET", "OCI_DTYPE_PARAM", "OCI_DTYPE_ROWID",
    "OCI_DTYPE_COMPLEXOBJECTCOMP", "OCI_DTYPE_FILE", "OCI_DTYPE_AQENQ_OPTIONS",
    "OCI_DTYPE_AQDEQ_OPTIONS", "OCI_DTYPE_AQMSG_PROPERTIES", "OCI_DTYPE_AQAGENT",
    "OCI_DTYPE_LOCATOR", "OCI_DTYPE_DATETIME", "OCI_DTYPE_INTERVAL", "OCI_DTYPE_AQNFY_DESCRIPTOR"};
// Indexed by the enum value itself, so a new TOCIVarDataType member needs its name at the same
// position here.
const char* const kDataTypeNames[] = {
    "otUnknown", "otSmallInt", "otInteger", "otFloat", "otBCD", "otNumber", "otString",
    "otChar", "otRaw", "otDateTime", "otLong", "otLongRaw", "otCursor", "otDataSet", "otCLOB",
    "otBLOB", "otCFile", "otBFile", "otROWID"};
const char* const kVarTypeNames[] = {"odUnknown", "odIn", "odOut", "odInOut", "odRet", "odDefine"};

std::string TypeText(ub4 Type)
{
    return std::string("(") + OCIHandleTypeName(Type) + ")";
}

const OraText* Ora(const std::string& S)
{
    return reinterpret_cast<const OraText*>(S.c_str());
}

} // namespace

const char* OCIHandleTypeName(ub4 Type)
{
    if (Type >= 1 && Type <= 17)
        return kHandleTypeNames[Type - 1];
    if (Type >= 50 && Type <= 64)
        return kDescriptorTypeNames[Type - 50];
    return "";
}

const char* OCIVarDataTypeName(TOCIVarDataType Type)
{
    return Type >= otUnknown && Type <= otROWID ? kDataTypeNames[Type] : "";
}

const char* OCIVarTypeName(TOCIVarType Type)
{
    return Type >= odUnknown && Type <= odDefine ? kVarTypeNames[Type] : "";
}

// --- Exceptions

TOCIErrorMessage::TOCIErrorMessage(const std::string& Text, int Code, int Level)
    : FErrorCode(Code), FMessage(Text), FLevel(Level)
{
    // The object name is whatever stands between the first parentheses of the first line:
    // "ORA-00001: unique constraint (APP.PK_EMP) violated" gives APP.PK_EMP. Without such a pair
    // FObjName stays empty.
    std::string first = Text.substr(0, Text.find_first_of("\r\n"));
    size_t open = first.find('(');
    size_t close = first.find(')');
    if (open != std::string::npos && close != std::string::npos && close > open)
        FObjName = first.substr(open + 1, close - open - 1);
}

EOCINativeError::EOCINativeError(const std::string& Text, TOCIError* ErrorHandle)
    : EOCIErrorBase(Text)
{
    // Without an error object, or with one that has no handle, the exception carries Text alone.
    if (!ErrorHandle)
        return;
    ErrorHandle->Trace(smError, Text);
    if (!ErrorHandle->Handle())
        return;
    // Records are read until the handle stops answering with success, never more than the
    // bound, each into a buffer that is always terminated.
    for (int i = 1; i <= kMaxRecords; ++i) {
        char buffer[512] = {};
        sb4 code = 0;
        sword status = OCI_CALL(OCIErrorGet, ErrorHandle->Handle(), static_cast<ub4>(i), nullptr,
                                &code, reinterpret_cast<OraText*>(buffer), sizeof buffer,
                                OCI_HTYPE_ERROR);
        if (status != OCI_SUCCESS)
            break;
        // A record that fills the buffer may come without its terminator.
        std::string text(buffer, strnlen(buffer, sizeof buffer));
        AddError(text, code, i);
        ErrorHandle->Trace(smError, text);
    }
    // Only the first record joins the message; the others are reached through FErrors, which
    // HasErrorCode searches in full.
    if (!FErrors.empty())
        SetMessage(Message() + "\r\n" + FErrors.front()->Message());
}

void EOCINativeError::AddError(const std::string& Text, int Code, int Level)
{
    FErrors.push_back(std::make_shared<const TOCIErrorMessage>(Text, Code, Level));
}

bool EOCINativeError::HasErrorCode(int Code) const
{
    for (const auto& error : FErrors)
        if (error->ErrorCode() == Code)
            return true;
    return false;
}

EOCISystemError::EOCISystemError(sword Status) : EOCIErrorBase(StatusName(Status)), FErrorCode(Status)
{
}

EOCISystemError::EOCISystemError(sword Status, const std::string& Call)
    : EOCIErrorBase(Call + ": " +
                    (Status == OCI_ERROR ? std::string("OCI_ERROR") : StatusName(Status))),
      FErrorCode(Status)
{
}

// Check takes the empty result as the sign of a status it does not know. OCI_ERROR has no name
// here either, which is why the constructor that takes a call name spells it out.
std::string EOCISystemError::StatusName(sword Status)
{
    switch (Status) {
    case OCI_SUCCESS_WITH_INFO: return "OCI_SUCCESS_WITH_INFO";
    case OCI_NEED_DATA: return "OCI_NEED_DATA";
    case OCI_NO_DATA: return "OCI_NO_DATA";
    case OCI_CONTINUE: return "OCI_CONTINUE";
    case OCI_STILL_EXECUTING: return "OCI_STILL_EXECUTING";
    case OCI_INVALID_HANDLE: return "OCI_INVALID_HANDLE";
    default: return std::string();
    }
}

// --- TOCIHandle

TOCIHandle::~TOCIHandle()
{
    FreeHandle();
}

void TOCIHandle::FreeHandle()
{
    if (!FHandle || !FOwnsHandle)
        return;
    // FHandle is cleared before the call, so a failed free is not tried again by a later
    // FreeHandle, such as the base destructor's.
    void* handle = FHandle;
    FHandle = nullptr;
    try {
        Check("OCIHandleFree" + TypeText(FHandleType), OCI_CALL(OCIHandleFree, handle, FHandleType));
    } catch (const Exception&) {
        // Freeing never raises; the error handler has seen the failure.
    }
}

// An adopted handle still belongs to the caller: FreeHandle skips it, and it has to stay valid as
// long as this object uses it.
void TOCIHandle::AdoptHandle(void* Value, ub4 Type)
{
    FHandle = Value;
    FHandleType = Type;
    FOwnsHandle = false;
}

TOCIEnvironment* TOCIHandle::Environment()
{
    for (TOCIHandle* h = this; h; h = h->FOwner)
        if (auto* env = dynamic_cast<TOCIEnvironment*>(h))
            return env;
    return nullptr;
}

TOCIError* TOCIHandle::ErrorHandle()
{
    if (!FErrorLooked) {
        TOCIEnvironment* env = Environment();
        FErrorHandle = env ? env->Error() : nullptr;
        // Only a found error object is kept: the environment makes its own after its handle.
        FErrorLooked = FErrorHandle != nullptr;
    }
    return FErrorHandle;
}

// The looked-up monitor is cached with the environment's change counter and read again when the
// counter differs. One that is inactive at lookup is cached as null, so turning it on shows here
// only once the counter moves.
TOciLibSQLMonitorClient* TOCIHandle::Monitor()
{
    if (!FEnvironment)
        FEnvironment = Environment();
    // The environment counts its monitor changes, so a freed monitor is never used again.
    if (!FMonitorLooked || (FEnvironment && FEnvironment->MonitorChanges() != FMonitorChanges)) {
        TOciLibSQLMonitorClient* monitor = FEnvironment ? FEnvironment->SQLMonitor() : nullptr;
        FMonitor = monitor && monitor->Active() ? monitor : nullptr;
        FMonitorLooked = FEnvironment != nullptr;
        FMonitorChanges = FEnvironment ? FEnvironment->MonitorChanges() : 0;
    }
    return FMonitor;
}

bool TOCIHandle::MonitorActive()
{
    TOciLibSQLMonitorClient* monitor = Monitor();
    return monitor && monitor->Active();
}

// Call SetOwner first, because Check finds the error object through the owner. If a handler
// suppresses the failure, the method returns normally and a new object is left with a null handle
// and nothing owned.
void TOCIHandle::AllocHandle(TOCIEnvironment* Env, ub4 Type)
{
    std::string name = "OCIHandleAlloc" + TypeText(Type);
    // Nothing can be allocated from an environment that was never made.
    if (!Env || !Env->Handle()) {
        Check(name, OCI_INVALID_HANDLE);
        return;
    }
    void* handle = nullptr;
    Check(name, OCI_CALL(OCIHandleAlloc, Env->Handle(), &handle, Type, 0, nullptr));
    FHandle = handle;
    FHandleType = Type;
    FOwnsHandle = FHandle != nullptr;
}

void TOCIHandle::SetAttrStr(ub4 Attr, const std::string& Value)
{
    TOCIError* err = ErrorHandle();
    Check("OCIAttrSet Str",
          OCI_CALL(OCIAttrSet, FHandle, FHandleType, const_cast<char*>(Value.c_str()),
                   static_cast<ub4>(Value.size()), Attr,
                   static_cast<OCIError*>(err ? err->Handle() : nullptr)));
}

std::string TOCIHandle::GetAttrStr(ub4 Attr)
{
    TOCIError* err = ErrorHandle();
    OraText* value = nullptr;
    ub4 size = 0;
    Check("OCIAttrGet Str", OCI_CALL(OCIAttrGet, FHandle, FHandleType, &value, &size, Attr,
                                     static_cast<OCIError*>(err ? err->Handle() : nullptr)));
    // OCI returns a pointer into its own memory with a length, so the text is copied by size and
    // not by terminator.
    return value ? std::string(reinterpret_cast<const char*>(value), size) : std::string();
}

void TOCIHandle::SetAttrHandle(ub4 Attr, void* Value)
{
    TOCIError* err = ErrorHandle();
    Check("OCIAttrSet Hndl", OCI_CALL(OCIAttrSet, FHandle, FHandleType, Value, 0, Attr,
                                      static_cast<OCIError*>(err ? err->Handle() : nullptr)));
}

void* TOCIHandle::GetAttrHandle(ub4 Attr)
{
    TOCIError* err = ErrorHandle();
    void* value = nullptr;
    Check("OCIAttrGet Hndl", OCI_CALL(OCIAttrGet, FHandle, FHandleType, &value, nullptr, Attr,
                                      static_cast<OCIError*>(err ? err->Handle() : nullptr)));
    return value;
}

ub2 TOCIHandle::GetAttrUB2(ub4 Attr)
{
    TOCIError* err = ErrorHandle();
    // OCI writes as many bytes as the attribute has, so this getter fits two-byte attributes only.
    // The start value 0 is what the caller gets when a handler suppresses the failure.
    ub2 value = 0;
    Check("OCIAttrGet ub2", OCI_CALL(OCIAttrGet, FHandle, FHandleType, &value, nullptr, Attr,
                                     static_cast<OCIError*>(err ? err->Handle() : nullptr)));
    return value;
}

ub4 TOCIHandle::GetAttrUB4(ub4 Attr)
{
    TOCIError* err = ErrorHandle();
    ub4 value = 0;
    Check("OCIAttrGet ub4", OCI_CALL(OCIAttrGet, FHandle, FHandleType, &value, nullptr, Attr,
                                     static_cast<OCIError*>(err ? err->Handle() : nullptr)));
    return value;
}

void TOCIHandle::Trace(int Category, const std::string& Text)
{
    if (MonitorActive())
        Monitor()->AddStatement(Category, "OCI8 - " + Text);
}

// Success only leaves a trace. Otherwise the error object decides, with FOwnerComponent as sender,
// and since its handler may drop the exception, a normal return is no proof that the call worked.
// With no error object the failure is thrown from here, while OCI_SUCCESS_WITH_INFO and statuses
// without a name pass.
void TOCIHandle::Check(const std::string& Name, sword Status)
{
    Trace(smVendor, Name);
    if (Status == OCI_SUCCESS)
        return;
    if (TOCIError* err = ErrorHandle())
        err->CheckStatus(FOwnerComponent, Name, Status);
    else if (Status == OCI_ERROR)
        // Nothing can read the records, but the failure must not pass for success.
        throw EOCISystemError(Status, Name);
    else if (!EOCISystemError::StatusName(Status).empty() && Status != OCI_SUCCESS_WITH_INFO)
        throw EOCISystemError(Status);
}

void TOCIHandle::Check(const char* Name, sword Status)
{
    // Skips building the std::string when the call succeeded and no monitor is listening.
    if (Status != OCI_SUCCESS || MonitorActive())
        Check(std::string(Name), Status);
}

void TOCIHandle::CheckAt(const char* Name, int Position, sword Status)
{
    if (Status != OCI_SUCCESS || MonitorActive())
        Check(Name + ("(" + IntToStr(Position) + ")"), Status);
}

// --- TOCIError

TOCIError::TOCIError(TOCIEnvironment* Env)
{
    // The owner must be set before the allocation, which reports through it. While an environment
    // is creating its own error object there is none to find yet, so a failure is thrown straight
    // from Check.
    SetOwner(Env);
    AllocHandle(Env, OCI_HTYPE_ERROR);
}

TOCIError::TOCIError(TOCIEnvironment* Env, void* ExternalHandle)
{
    SetOwner(Env);
    AdoptHandle(ExternalHandle, OCI_HTYPE_ERROR);
}

TOCIError::~TOCIError()
{
    ClearWarning();
    // Freed here, while the handlers still exist, since a failing free may be reported through
    // this very object. The base destructor calls FreeHandle again and then has nothing to free.
    FreeHandle();
}

void TOCIError::ClearWarning()
{
    FWarning.reset();
}

void TOCIError::SetErrorHandler(TOCIErrorHandler Handler, TObject* Data)
{
    FErrorHandler = std::move(Handler);
    FErrorData = Data;
}

void TOCIError::SetWarningHandler(TOCIErrorHandler Handler, TObject* Data)
{
    FWarningHandler = std::move(Handler);
    FWarningData = Data;
}

// The handler gets the exception by reference and may change it, replace it or reset it to
// suppress the failure. Data stands in as sender when there is none.
void TOCIError::CallHandler(const TOCIErrorHandler& Handler, TObject* Data, TObject* Sender,
                            std::unique_ptr<Exception>& E)
{
    if (Handler)
        Handler(Sender ? Sender : Data, E);
}

void TOCIError::CheckStatus(TObject* Sender, const std::string& Name, sword Status)
{
    std::unique_ptr<Exception> e;
    switch (Status) {
    case OCI_SUCCESS:
        return;
    case OCI_SUCCESS_WITH_INFO: {
        ClearWarning();
        // The records are read at once, while the error handle still holds those of this call. A
        // warning is not thrown; whatever the handler leaves of it stays in FWarning until the
        // next one or ClearWarning.
        std::unique_ptr<Exception> warning =
            std::make_unique<EOCINativeError>("OCI_SUCCESS_WITH_INFO", this);
        CallHandler(FWarningHandler, FWarningData, Sender, warning);
        FWarning = std::move(warning);
        return;
    }
    case OCI_ERROR:
        // Without records the message stays empty; the trace names the call.
        e = std::make_unique<EOCINativeError>(std::string(), this);
        break;
    case OCI_NEED_DATA:
    case OCI_NO_DATA:
    case OCI_INVALID_HANDLE:
    case OCI_STILL_EXECUTING:
    case OCI_CONTINUE:
        e = std::make_unique<EOCISystemError>(Status);
        break;
    default:
        return;
    }
    CallHandler(FErrorHandler, FErrorData, Sender, e);
    if (e)
        e->Rethrow();
}

// --- TOCIEnvironment

TOCIEnvironment::TOCIEnvironment(TOCIDatabaseModes Modes, TOCIErrorHandler WarningHandler,
                                 TObject* WarningData, TOCIErrorHandler ErrorHandler,
                                 TObject* ErrorData, TOciLibSQLMonitorClient* Monitor)
{
    // Set by hand, because AllocHandle needs an existing environment to allocate from.
    FHandleType = OCI_HTYPE_ENV;
    FOwnsHandle = true;
    EnsureOCILoaded();
    const bool before81 = OCIClientVersion() < ociVersion81;
    // A client before 8.1 gets only the low two bits of Modes, later ones three: a Modes of 7
    // gives 3 or 7 here, before OCI_SHARED is added.
    ub4 mode = before81 ? (Modes & 3u) : (Modes & 7u);
    if (!before81 && (Modes & dmShared))
        mode |= OCI_SHARED;

    sword initStatus = OCI_SUCCESS, envStatus = OCI_SUCCESS;
    OCIEnv* env = nullptr;
    if (before81) {
        // Both are called and then both checked, so a handler sees each failure.
        initStatus = OCI_CALL(OCIInitialize, mode, nullptr, nullptr, nullptr, nullptr);
        envStatus = OCI_CALL(OCIEnvInit, &env, OCI_DEFAULT, 0, nullptr);
    } else {
        envStatus = OCI_CALL(OCIEnvCreate, &env, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    }
    // The handle must be in place before the error object is made, because TOCIError allocates its
    // own from it.
    FHandle = env;
    FSQLMonitor = Monitor;
    try {
        // A failed environment gets an error object without a handle, so that its failure
        // still reaches the handlers; nothing is allocated from a missing environment.
        InstallError(env ? new TOCIError(this) : new TOCIError(this, nullptr), WarningHandler,
                     WarningData, ErrorHandler, ErrorData);
        if (before81) {
            Check("OCIInitialize", initStatus);
            Check("OCIEnvInit", envStatus);
        } else {
            Check("OCIEnvCreate", envStatus);
        }
        // A failure that a handler suppressed still leaves no environment to work with.
        if (!FHandle)
            throw EOCISystemError(OCI_INVALID_HANDLE);
    } catch (...) {
        // A constructor that throws gets no destructor call, and the base destructor would run
        // only after FError is gone, too late to report a failed free through it.
        ReleaseHandles();
        throw;
    }
}

TOCIEnvironment::TOCIEnvironment(void* EnvHandle, TOCIErrorHandler WarningHandler,
                                 TObject* WarningData, TOCIErrorHandler ErrorHandler,
                                 TObject* ErrorData, TOciLibSQLMonitorClient* Monitor,
                                 void* ErrHandle)
{
    EnsureOCILoaded();
    AdoptHandle(EnvHandle, OCI_HTYPE_ENV);
    FSQLMonitor = Monitor;
    // Both handles stay the caller's; destroying this object frees neither of them in OCI.
    InstallError(new TOCIError(this, ErrHandle), WarningHandler, WarningData, ErrorHandler,
                 ErrorData);
}

TOCIEnvironment::~TOCIEnvironment()
{
    ReleaseHandles();
}

void TOCIEnvironment::ReleaseHandles()
{
    // The error handle is the environment's child, so its OCI handle goes first; the object
    // itself goes last, because a failure to free the environment is checked through it.
    if (FError)
        FError->FreeHandle();
    FreeHandle();
    FError.reset();
}

void TOCIEnvironment::SetSQLMonitor(TOciLibSQLMonitorClient* Value)
{
    FSQLMonitor = Value;
    // Makes the handles below this environment drop their cached monitor at their next Monitor
    // call; without it they would go on using the old pointer.
    ++FMonitorChanges;
}

void TOCIEnvironment::InstallError(TOCIError* Error, TOCIErrorHandler WarningHandler,
                                   TObject* WarningData, TOCIErrorHandler ErrorHandler,
                                   TObject* ErrorData)
{
    FError.reset(Error);
    FError->SetWarningHandler(std::move(WarningHandler), WarningData);
    FError->SetErrorHandler(std::move(ErrorHandler), ErrorData);
}

// --- TOCIService

TOCIService::TOCIService(TOCIEnvironment* Env)
{
    SetOwner(Env);
    AllocHandle(Env, OCI_HTYPE_SVCCTX);
}

TOCIService::TOCIService(TOCIEnvironment* Env, void* ExternalHandle)
{
    SetOwner(Env);
    AdoptHandle(ExternalHandle, OCI_HTYPE_SVCCTX);
}

TOCIService::~TOCIService() = default;

void TOCIService::SetNonBlocking(bool Value)
{
    // OCI toggles this mode instead of setting it, so a repeated value must not reach
    // ToggleNonBlocking: a second true would switch it off.
    if (Value == FNonBlocking)
        return;
    FNonBlocking = Value;
    ToggleNonBlocking();
}

void TOCIService::ToggleNonBlocking()
{
    // Clients below 8.0.5 are left alone: 800050000 is 8.0.5.0.0 in VersionToNumber's form.
    // FNonBlocking still records the requested value.
    if (OCIClientVersion() < 800050000)
        return;
    Check("OCIAttrSet none", OCI_CALL(OCIAttrSet, FHandle, FHandleType, nullptr, 0,
                                      OCI_ATTR_NONBLOCKING_MODE, ErrOf(this)));
}

void TOCIService::ReapplyNonBlocking()
{
    if (!FNonBlocking)
        return;
    // Two toggles end in the mode that was set before, but make OCI apply it anew.
    ToggleNonBlocking();
    ToggleNonBlocking();
}

void TOCIService::SetYieldHandler(TNotifyEvent Handler, TObject* Data)
{
    FYieldHandler = std::move(Handler);
    FYieldData = Data;
}

void TOCIService::Yield()
{
    if (FYieldHandler)
        FYieldHandler(this);
}

void TOCIService::Break(bool Raise)
{
    // With Raise false a failing status is dropped and the call is only traced, which suits
    // callers that must not throw.
    sword status = OCI_CALL(OCIBreak, FHandle, ErrOf(this));
    if (Raise)
        Check("OCIBreak", status);
    else
        Trace(smVendor, "OCIBreak");
}

void TOCIService::Reset(bool Raise)
{
    // A client older than 8.1 gets no reset, and the caller is not told.
    if (OCIClientVersion() < ociVersion81)
        return;
    sword status = OCI_CALL(OCIReset, FHandle, ErrOf(this));
    if (Raise)
        Check("OCIReset", status);
    else
        Trace(smVendor, "OCIReset");
}

// --- TOCIServer

TOCIServer::TOCIServer(TOCIService* Service)
{
    // The service becomes the owner, which Service casts back to, but the handle is allocated from
    // the environment, its parent in OCI.
    SetOwner(Service);
    AllocHandle(Service->Environment(), OCI_HTYPE_SERVER);
}

TOCIServer::TOCIServer(TOCIService* Service, void* ExternalHandle)
{
    SetOwner(Service);
    AdoptHandle(ExternalHandle, OCI_HTYPE_SERVER);
}

TOCIServer::~TOCIServer()
{
    // Detaching needs the handle, so it comes first. A destructor may not throw, so a failed
    // detach is swallowed, and the handle is freed all the same.
    try {
        Detach();
    } catch (const Exception&) {
    }
    FreeHandle();
}

TOCIService* TOCIServer::Service() const
{
    return static_cast<TOCIService*>(Owner());
}

void TOCIServer::Attach(const std::string& ConnectIdentifier)
{
    // An empty identifier is passed as null with length 0, which makes OCI use its default server.
    Check("OCIServerAttach(" + ConnectIdentifier + ")",
          OCI_CALL(OCIServerAttach, static_cast<OCIServer*>(FHandle), ErrOf(this),
                   ConnectIdentifier.empty() ? nullptr : Ora(ConnectIdentifier),
                   static_cast<sb4>(ConnectIdentifier.size()), OCI_DEFAULT));
    // Set before the service is touched, so that the destructor still detaches if the next call
    // raises.
    FAttached = true;
    Service()->SetAttrHandle(OCI_ATTR_SERVER, FHandle);
}

void TOCIServer::Detach()
{
    if (!FHandle || !FAttached)
        return;
    // Cleared before the call, so a failed detach is not repeated by the destructor.
    FAttached = false;
    Check("OCIServerDetach",
          OCI_CALL(OCIServerDetach, static_cast<OCIServer*>(FHandle), ErrOf(this), OCI_DEFAULT));
}

std::string TOCIServer::ServerVersion()
{
    // The buffer starts empty, so a failing call gives an empty text.
    char buffer[kVersionBufferSize] = {};
    sword status = OCI_CALL(OCIServerVersion, FHandle, ErrOf(this),
                            reinterpret_cast<OraText*>(buffer), kVersionBufferSize,
                            static_cast<ub1>(OCI_HTYPE_SERVER));
    Trace(smVendor, "OCIServerVersion");
    // The status bypasses Check, so no handler runs and nothing is raised; success with
    // information still counts as an answer.
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        return std::string();
    buffer[kVersionBufferSize - 1] = '\0';
    return std::string(buffer, strnlen(buffer, kVersionBufferSize));
}

// --- TOCISession

TOCISession::TOCISession(TOCIService* Service)
{
    SetOwner(Service);
    AllocHandle(Service->Environment(), OCI_HTYPE_SESSION);
}

TOCISession::TOCISession(TOCIService* Service, void* ExternalHandle)
{
    SetOwner(Service);
    AdoptHandle(ExternalHandle, OCI_HTYPE_SESSION);
}

TOCISession::~TOCISession()
{
    // The session has to end while its server is still attached, so destroy it before the
    // TOCIServer.
    try {
        EndSession();
    } catch (const Exception&) {
    }
    FreeHandle();
}

TOCIService* TOCISession::Service() const
{
    return static_cast<TOCIService*>(Owner());
}

void TOCISession::BeginSession(const std::string& User, const std::string& Password,
                               TOCIAuthentMode Mode)
{
    // With user and password both empty the logon uses external credentials, such as the operating
    // system's; one of them is enough to choose database credentials.
    ub4 credentials = OCI_CRED_EXT;
    if (!User.empty() || !Password.empty()) {
        SetAttrStr(OCI_ATTR_USERNAME, User);
        SetAttrStr(OCI_ATTR_PASSWORD, Password);
        credentials = OCI_CRED_RDBMS;
    }
    ub4 mode = Mode == amSysDba ? OCI_SYSDBA : Mode == amSysOper ? OCI_SYSOPER : OCI_DEFAULT;
    Check("OCISessionBegin(" + User + ")",
          OCI_CALL(OCISessionBegin, static_cast<OCISvcCtx*>(Service()->Handle()), ErrOf(this),
                   static_cast<OCISession*>(FHandle), credentials, mode));
    FStarted = true;
    SetSessionOnService();
}

void TOCISession::SetSessionOnService()
{
    Service()->SetAttrHandle(OCI_ATTR_SESSION, FHandle);
}

void TOCISession::ChangePassword(const std::string& User, const std::string& OldPassword,
                                 const std::string& NewPassword)
{
    // Without a started session OCI_AUTH makes the call log on with the old password as well, and
    // the session stays open. FStarted is therefore true afterwards either way, and EndSession
    // closes it.
    Check("OCIPasswordChange",
          OCI_CALL(OCIPasswordChange, static_cast<OCISvcCtx*>(Service()->Handle()), ErrOf(this),
                   Ora(User), static_cast<ub4>(User.size()), Ora(OldPassword),
                   static_cast<ub4>(OldPassword.size()), Ora(NewPassword),
                   static_cast<ub4>(NewPassword.size()), FStarted ? OCI_DEFAULT : OCI_AUTH));
    FStarted = true;
}

void TOCISession::EndSession()
{
    if (!FHandle || !FStarted)
        return;
    FStarted = false;
    Check("OCISessionEnd",
          OCI_CALL(OCISessionEnd, static_cast<OCISvcCtx*>(Service()->Handle()), ErrOf(this),
                   static_cast<OCISession*>(FHandle), OCI_DEFAULT));
}

// --- TOCITransaction

TOCITransaction::TOCITransaction(TOCIService* Service)
{
    SetOwner(Service);
    AllocHandle(Service->Environment(), OCI_HTYPE_TRANS);
    // A transaction handle takes effect only once it is on the service; the constructor for an
    // external handle leaves the service as it is.
    AttachToService();
}

TOCITransaction::TOCITransaction(TOCIService* Service, void* ExternalHandle)
{
    SetOwner(Service);
    AdoptHandle(ExternalHandle, OCI_HTYPE_TRANS);
}

TOCITransaction::~TOCITransaction()
{
    // Frees the handle only: commit or roll back before, because nothing here does.
    FreeHandle();
}

TOCIService* TOCITransaction::Service() const
{
    return static_cast<TOCIService*>(Owner());
}

ub4 TOCITransaction::ModeFlags(TOCITransactionMode Mode)
{
    switch (Mode) {
    case tmReadWrite:
    case tmDiscrete: return OCI_TRANS_READWRITE;
    case tmSerializable: return OCI_TRANS_SERIALIZABLE;
    case tmReadOnly: return OCI_TRANS_READONLY;
    default: return 0;
    }
}

ub4 TOCITransaction::CoupleFlags(TOCICoupleMode Mode)
{
    return Mode == omTightly ? OCI_TRANS_TIGHT : Mode == omLoosely ? OCI_TRANS_LOOSE : 0;
}

void TOCITransaction::AttachToService()
{
    if (Service()->GetAttrHandle(OCI_ATTR_TRANS) != FHandle)
        Service()->SetAttrHandle(OCI_ATTR_TRANS, FHandle);
}

#define TRANS_CALL(fn, ...)                                                                    \
    OCI_CALL(fn, static_cast<OCISvcCtx*>(Service()->Handle()), ErrOf(this), __VA_ARGS__)

void TOCITransaction::StartLocal(TOCITransactionMode Mode)
{
    Check("OCITransStart", TRANS_CALL(OCITransStart, 0, ModeFlags(Mode)));
}

void TOCITransaction::StartGlobal(TOCITransactionMode Mode, ub4 Timeout, TOCICoupleMode Couple,
                                  bool New)
{
    // With New false the call resumes a detached branch. The XID has to be on the handle before,
    // through SetXID. New, tight and serializable combine to OCI_TRANS_NEW | OCI_TRANS_TIGHT |
    // OCI_TRANS_SERIALIZABLE.
    ub4 flags = (New ? OCI_TRANS_NEW : OCI_TRANS_RESUME) | CoupleFlags(Couple) | ModeFlags(Mode);
    Check("OCITransStart", TRANS_CALL(OCITransStart, Timeout, flags));
}

void TOCITransaction::Detach()
{
    // The branch lives on in the server and can be taken up again by StartGlobal with New false.
    Check("OCITransDetach", TRANS_CALL(OCITransDetach, OCI_DEFAULT));
}

void TOCITransaction::Commit()
{
    Check("OCITransCommit", TRANS_CALL(OCITransCommit, OCI_DEFAULT));
}

void TOCITransaction::CommitTwoPhase()
{
    // This is the second phase of a two-phase commit, so Prepare has to come first on this branch.
    Check("OCITransCommit", TRANS_CALL(OCITransCommit, OCI_TRANS_TWOPHASE));
}

void TOCITransaction::Rollback()
{
    Check("OCITransRollback", TRANS_CALL(OCITransRollback, OCI_DEFAULT));
}

void TOCITransaction::Prepare()
{
    // A read-only branch answers with information: it has nothing to commit.
    sword status = TRANS_CALL(OCITransPrepare, OCI_DEFAULT);
    // Because the status is replaced, Check calls no warning handler and FWarning keeps its old
    // content.
    Check("OCITransPrepare", status == OCI_SUCCESS_WITH_INFO ? OCI_SUCCESS : status);
}

void TOCITransaction::Forget()
{
    Check("OCITransForget", TRANS_CALL(OCITransForget, OCI_DEFAULT));
}

void TOCITransaction::SetXID(const XID& Xid)
{
    Check("OCIAttrSet XID", OCI_CALL(OCIAttrSet, FHandle, FHandleType, const_cast<XID*>(&Xid),
                                     static_cast<ub4>(sizeof(XID)), OCI_ATTR_XID, ErrOf(this)));
}

// --- TOCIXid

TOCIXid::TOCIXid()
{
    // Clear's early exit needs a set record to start from.
    FXid.formatID = 0;
    Clear();
}

// Changing and Changed bracket a change. Length checks run before Changing, so a refused value
// fires neither.
void TOCIXid::Changing()
{
    if (FOnChanging)
        FOnChanging(this);
}

void TOCIXid::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

void TOCIXid::Clear()
{
    // A format id of -1 is the XA standard's null XID, so clearing a null id again fires no
    // events.
    if (FXid.formatID == -1)
        return;
    Changing();
    FXid.formatID = -1;
    FXid.gtrid_length = 0;
    FXid.bqual_length = 0;
    memset(FXid.data, 0, sizeof FXid.data);
    FName.clear();
    Changed();
}

void TOCIXid::SetIds(const std::string& Gtrid, const std::string& Bqual)
{
    if (Gtrid.size() > MAXGTRIDSIZE)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeTxGtridTooLong), MAXGTRIDSIZE,
                             static_cast<int>(Gtrid.size()));
    if (Bqual.size() > MAXBQUALSIZE)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeTxBqualTooLong), MAXBQUALSIZE,
                             static_cast<int>(Bqual.size()));
    // Lengths are checked above, before anything changes: the two parts lie back to back in data,
    // and both copies below rely on the limits.
    Changing();
    FXid.gtrid_length = static_cast<sb4>(Gtrid.size());
    FXid.bqual_length = static_cast<sb4>(Bqual.size());
    // An id needs both parts. Set one at a time on a null id, the first leaves formatID at -1 and
    // the second makes it kFormatID.
    if (!Gtrid.empty() && !Bqual.empty())
        FXid.formatID = kFormatID;
    memset(FXid.data, 0, sizeof FXid.data);
    memcpy(FXid.data, Gtrid.data(), Gtrid.size());
    // For "AB" and "C", data starts with ABC and the lengths are 2 and 1; BQUAL later reads from
    // offset 2.
    memcpy(FXid.data + Gtrid.size(), Bqual.data(), Bqual.size());
    Changed();
}

std::string TOCIXid::GTRID() const
{
    return std::string(FXid.data, static_cast<size_t>(FXid.gtrid_length));
}

std::string TOCIXid::BQUAL() const
{
    return std::string(FXid.data + FXid.gtrid_length, static_cast<size_t>(FXid.bqual_length));
}

void TOCIXid::SetGTRID(const std::string& Value)
{
    // A new GTRID length moves the BQUAL, so SetIds writes both again; BQUAL() hands it a copy
    // taken before the move.
    if (Value != GTRID())
        SetIds(Value, BQUAL());
}

void TOCIXid::SetBQUAL(const std::string& Value)
{
    if (Value != BQUAL())
        SetIds(GTRID(), Value);
}

void TOCIXid::SetName(const std::string& Value)
{
    if (Value == FName)
        return;
    if (Value.size() > kMaxNameLength)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeTxNameTooLong), kMaxNameLength,
                             static_cast<int>(Value.size()));
    Changing();
    FName = Value;
    Changed();
}

void TOCIXid::ApplyTo(TOCITransaction* Transaction)
{
    // A null id leaves the transaction as it is, and a name without an id is not sent either.
    if (IsNull())
        return;
    Transaction->SetXID(FXid);
    if (!FName.empty())
        Transaction->SetAttrStr(OCI_ATTR_TRANS_NAME, FName);
}

void TOCIXid::Assign(TPersistent* Source)
{
    if (auto* other = dynamic_cast<TOCIXid*>(Source)) {
        // The setters fire events for each part that differs, so up to three pairs, and handlers
        // may see a half-copied id.
        SetGTRID(other->GTRID());
        SetBQUAL(other->BQUAL());
        SetName(other->Name());
        return;
    }
    TPersistent::Assign(Source);
}
