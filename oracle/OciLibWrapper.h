// Thin objects over the handles and descriptors of the Oracle Call Interface. Every OCI call
// goes through a handle object's Check, which traces it and turns a failing status into an
// exception through the environment's error handle (TOCIError::CheckStatus): the one place
// where an OCI status becomes an exception.
#pragma once

#include "framework/SysUtils.h"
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
    // Whether any of the server's messages carries Code (ORA-nnnnn).
    bool HasErrorCode(int Code) const;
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
    // The same for a fixed name, which becomes a string only when traced or failing: the
    // fetch loop checks several calls a row.
    void Check(const char* Name, sword Status);
    // The same for a call on a position, named Name + "(" + Position + ")".
    void CheckAt(const char* Name, int Position, sword Status);
    // Frees an owned handle now (checked, errors swallowed: destructors never raise); the
    // object stays usable for checks.
    void FreeHandle();

protected:
    // What was looked up through the old owner may be gone with it (a disconnect frees the
    // environment): a new owner is asked again.
    void SetOwner(TOCIHandle* Value)
    {
        if (Value == FOwner)
            return;
        FOwner = Value;
        FErrorHandle = nullptr;
        FErrorLooked = false;
        FMonitor = nullptr;
        FMonitorLooked = false;
        FEnvironment = nullptr;
    }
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
    TOCIEnvironment* FEnvironment = nullptr;
    unsigned FMonitorChanges = 0;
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
    // Every handle of the environment looks the monitor up again after a change.
    void SetSQLMonitor(TOciLibSQLMonitorClient* Value);
    unsigned MonitorChanges() const { return FMonitorChanges; }

private:
    // Frees the error handle, then the environment, then the error object.
    void ReleaseHandles();
    void InstallError(TOCIError* Error, TOCIErrorHandler WarningHandler, TObject* WarningData,
                      TOCIErrorHandler ErrorHandler, TObject* ErrorData);

    std::unique_ptr<TOCIError> FError;
    TOciLibSQLMonitorClient* FSQLMonitor = nullptr;
    unsigned FMonitorChanges = 0;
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
    // The timeout goes to OCI whole: the default inactivity limit is the largest Integer.
    void StartGlobal(TOCITransactionMode Mode, ub4 Timeout, TOCICoupleMode Couple, bool New);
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

// --- Statements and their variables

class TOCIVariable;

// OCI's seven-byte DATE: century + 100, year of century + 100, month, day, hour + 1,
// minute + 1, second + 1. A zero century byte is the date-time 0.
TDateTime OCIDateToDateTime(const ub1* Date);
void DateTimeToOCIDate(TDateTime Value, ub1* Date);
// A string of N blanks ("" for N <= 0).
std::string Blanks(int N);

class TOCIStatement : public TOCIHandle
{
public:
    explicit TOCIStatement(TOCIEnvironment* Env);
    // Wraps a cursor handle the server returned through a cursor bind: borrowed, never freed,
    // and executing it fetches from it.
    TOCIStatement(TOCIEnvironment* Env, void* CursorHandle);
    ~TOCIStatement() override;
    std::string ClassName() const override { return "TOCIStatement"; }

    bool Eof() const { return FEof; }
    int RowsProcessed() const { return FRowsProcessed; }
    bool Finished() const { return FFinished; }
    bool IsRefCursor() const { return FIsRefCursor; }
    bool PieceBuffOwn() const { return FPieceBuffOwn; }
    void SetPieceBuffOwn(bool Value);
    int PieceBuffSize() const { return FPieceBuffSize; }
    void SetPieceBuffSize(int Value);
    // The service context of the last describe or execute.
    TOCIService* Service() const { return FService; }

    void AllocPieceBuffer();
    void FreePieceBuffer();

    void AddVariable(TOCIVariable* Variable);
    void RemoveVariable(TOCIVariable* Variable);
    void AddPieceVariable(TOCIVariable* Variable);
    void RemovePieceVariable(TOCIVariable* Variable);
    bool HasPieceVariables() const { return !FPieceVariables.empty(); }
    const std::vector<TOCIVariable*>& Variables() const { return FVariables; }
    // The piecewise variable bound or defined with Handle: OAE13 when none, OAE14 when the
    // variable with that handle is not piecewise.
    TOCIVariable* FindPieceVariable(void* Handle);

    void Prepare(const std::string& SQL);
    void Describe(TOCIService* Service);
    void Execute(TOCIService* Service, int Rows, int Offset, bool Exact, bool Commit);
    void Fetch(int Rows);
    void Fetch(int Rows, ub2 Orientation);
    void Cancel();
    ub2 StatementType();

    static constexpr int kDefaultPieceBuffSize = 4000;

private:
    struct TPieceState;
    // Zeroes the piece state, with indicators and return codes for Rows rows.
    void InitPieceFetch(int Rows);
    void PieceStep(sword Status);
    // Runs Call until it neither asks for a piece nor is still executing.
    template <typename TCall> void RunLoop(const char* CheckName, bool Exact, TCall&& Call);
    // Gives the running call its piece buffer for the whole call, and takes it back.
    void PinPieceBuffer();
    void UnpinPieceBuffer();
    void TraceBinds(bool Input);
    void TraceDefines(int Rows);

    bool FEof = false;
    int FRowsProcessed = 0;
    bool FFinished = false;
    bool FIsRefCursor = false;
    bool FPieceBuffOwn = false;
    int FPieceBuffSize = kDefaultPieceBuffSize;
    TOCIService* FService = nullptr;
    std::vector<TOCIVariable*> FVariables;
    std::vector<TOCIVariable*> FPieceVariables;
    std::unique_ptr<TPieceState> FPiece;
    std::shared_ptr<std::vector<char>> FOwnPieceBuffer;
    bool FHasSharedPieceBuffer = false;
    // The buffer of the running execute or fetch: it cannot move or be shared until the call
    // ends, and no copy of its address outlives the call.
    std::shared_ptr<std::vector<char>> FCallBuffer;
    bool FCallHoldsShared = false;
};

// How GetData and SetData see the caller's side of a value.
enum TOCIDataKind {
    dkNative = 0,    // the variable's own form (OCI DATE bytes, double for otBCD)
    dkField = 1,     // a field buffer: currency for otBCD, milliseconds for dates, raw with length
    dkVariant = 2,   // currency for otBCD, TDateTime for dates
    dkReference = 3, // as dkNative; a piecewise value is kept by reference, not copied
};

class TOCIVariable : public TOCIHandle
{
public:
    explicit TOCIVariable(TOCIStatement* Statement = nullptr);
    ~TOCIVariable() override;
    std::string ClassName() const override { return "TOCIVariable"; }

    TOCIStatement* Statement() const { return FStatement; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& DisplayName() const { return FDisplayName; }
    void SetDisplayName(const std::string& Value) { FDisplayName = Value; }
    int Position() const { return FPosition; }
    void SetPosition(int Value) { FPosition = Value; }
    TOCIVarDataType DataType() const { return FDataType; }
    void SetDataType(TOCIVarDataType Value);
    TOCIVarType VarType() const { return FVarType; }
    void SetVarType(TOCIVarType Value);
    ub2 ExtType() const { return FExtType; }
    ub4 DataSize() const { return FDataSize; }
    void SetDataSize(ub4 Value);
    int ArrayLen() const { return FArrayLen; }
    void SetArrayLen(int Value);
    ub4 ArrayCount() const { return FArrayCount; }
    int InrecDataSize() const { return FInrecDataSize; }
    void SetInrecDataSize(int Value);
    bool IsPiecewise() const { return FIsPiecewise; }
    bool IsPLSQLTable() const { return FIsPLSQLTable; }
    void SetIsPLSQLTable(bool Value) { FIsPLSQLTable = Value; }
    bool QuotedName() const { return FQuotedName; }
    void SetQuotedName(bool Value) { FQuotedName = Value; }
    bool StrsTrim() const { return FStrsTrim; }
    // How many of Length value bytes GetData hands out: trailing BEL, LF, CR and blanks go
    // for otChar and otNumber, and for otString and otLong under StrsTrim.
    size_t ValueLength(const char* Data, size_t Length) const;
    void SetStrsTrim(bool Value) { FStrsTrim = Value; }
    bool StrsEmpty2Null() const { return FStrsEmpty2Null; }
    void SetStrsEmpty2Null(bool Value) { FStrsEmpty2Null = Value; }
    bool EnableLongString() const { return FEnableLongString; }
    void SetEnableLongString(bool Value) { FEnableLongString = Value; }

    // An external block of BufferSize() bytes, 8-byte aligned (laid out at once when not
    // nullptr). Laying out writes only the header, so a block attached again keeps its rows;
    // a new block comes zeroed, and AllocElementHandles prepares its elements.
    void AttachBuffer(void* Block);
    void FreeBuffer();
    // OAE4 unless 0 <= Index < ArrayLen; allocates or prepares the block when needed.
    void EnsureElement(int Index);
    void AllocElementHandles(int Index, bool Owned);
    void AllocElementHandles(bool Owned); // every element
    void FreeElementHandles(int Index, bool Owned);
    void FreeElementHandles(bool Owned);
    void ResetElement(int Index);

    void Bind();
    void BindTo(TOCIStatement* Statement);
    // Releases the binding only: handles made for the statement's session go, a value held
    // in pieces stays until it is replaced or the block is freed.
    void Unbind();

    bool HasValue(int Index);
    void SetIsNull(int Index, bool Null);
    bool GetDataAddress(int Index, void*& Address, ub4& Length);
    // Length (when not nullptr) receives the bytes written. False for null.
    bool GetData(int Index, void* Dest, TOCIDataKind Kind, ub4* Length = nullptr);
    // Length -1: measured (a 16-bit prefix for otRaw with dkField, else up to the NUL).
    void SetData(int Index, const void* Source, TOCIDataKind Kind, int64_t Length = -1);
    void AppendPiece(int Index, const void* Data, size_t Length);
    void SetExternalValue(int Index, const void* Source, TOCIDataKind Kind, int64_t Length = -1);
    std::string ValueAsText(int Index);
    // Bytes of a value block of ArrayLen elements, as AttachBuffer expects it.
    size_t BufferSize() const;

    // Largest value size that fits a 16-bit actual length; a larger one goes in pieces.
    static constexpr ub4 kMaxInrecLength = 65535;

private:
    struct TBlockHeader;
    struct TPiece;
    // Where the last bind went: any change binds again.
    struct TBoundAs
    {
        void* Address = nullptr;
        ub2 ExtType = 0;
        ub4 Size = 0;
        int ArrayLen = 0;
        bool Piecewise = false;
        bool Valid = false;
    };

    void UpdatePiecewise();
    size_t SlotSize() const;
    size_t SlotsOffset() const;
    void LayOut(void* Block);
    void AllocateBlock();
    void CheckDefinition() const;
    void CheckIndex(int Index) const;
    void InitElement(int Index, bool Owned);
    void FreeElement(int Index, bool Owned);
    // Every element; a piece too unless KeepPieces.
    void FreeElements(bool Owned, bool KeepPieces);
    unsigned char* Slot(int Index) const;
    TPiece& PieceAt(int Index) const;
    bool IsHandleType() const;
    bool IsLobType() const;
    bool IsLongType() const;

    TOCIStatement* FStatement = nullptr;
    std::string FName, FDisplayName;
    int FPosition = 0;
    TOCIVarDataType FDataType = otUnknown;
    TOCIVarType FVarType = odUnknown;
    ub2 FExtType = 0;
    ub4 FDataSize = 0;
    int FArrayLen = 1;
    ub4 FArrayCount = 1;
    int FInrecDataSize = 4000;
    bool FIsPiecewise = false;
    bool FIsPLSQLTable = false;
    bool FQuotedName = false;
    bool FStrsTrim = false;
    bool FStrsEmpty2Null = false;
    bool FEnableLongString = false;
    void* FBlock = nullptr;
    TBlockHeader* FHeader = nullptr;
    int FBlockMode = 0; // 0 owned, 1 attached, 2 attached and prepared
    TBoundAs FBoundAs;
};

// --- Descriptors: select-list items and LOB locators

class TOCIDescriptor : public TOCIHandle
{
public:
    TOCIDescriptor() = default;
    // Frees a set handle with OCIDescriptorFree whatever OwnsHandle says; a subclass clears
    // the handle first when it must not be freed.
    ~TOCIDescriptor() override;
    std::string ClassName() const override { return "TOCIDescriptor"; }
    void AllocDescriptor(TOCIHandle* Owner, ub4 Type);
};

class TOCISelectItem : public TOCIDescriptor
{
public:
    TOCISelectItem(TOCIStatement* Statement, int Position);
    ~TOCISelectItem() override;
    std::string ClassName() const override { return "TOCISelectItem"; }

    int Position() const { return FPosition; }
    void Describe();
    TOCIVarDataType DataType();
    ub4 DataSize();
    bool IsNullable();
    // Of a NUMBER column; 0 when the server gives none.
    int Precision();
    int Scale();

    bool EnableInteger = false, EnableBCD = false, EnableNumber = false,
         EnableLongString = false, EnableFixedString = false, EnableRequired = false;

private:
    int FPosition;
};

class TOCILobLocator : public TOCIDescriptor
{
public:
    // A new descriptor.
    TOCILobLocator(TOCIService* Owner, ub4 DescriptorType);
    // Around a locator that someone else owns: never freed here.
    TOCILobLocator(TOCIService* Owner, ub4 DescriptorType, void* Locator);
    ~TOCILobLocator() override;
    std::string ClassName() const override { return "TOCILobLocator"; }

    TOCIService* Service() const;
    void Assign(void* SourceLocator);
    void Open(bool ReadOnly);
    void Close();
    bool IsOpen();
    bool IsInit();
    ub4 Length();
    void Read(ub4 Offset, ub4& Amount, void* Buffer, ub4 BufferLength);
    void Write(ub4 Offset, ub4& Amount, const void* Buffer, ub4 BufferLength);
    void Trim(ub4 NewLength);
    // On a locator made with the first constructor.
    void CreateTemporary(bool Cache, ub2 LobType);
    bool IsTemporary();

protected:
    // A new descriptor holding a new temporary LOB; a failure frees the descriptor again.
    TOCILobLocator(TOCIService* Owner, ub4 DescriptorType, bool Cache, ub2 LobType);

private:
    OCISvcCtx* Svc() const;
    OCILobLocator* Locator() const { return static_cast<OCILobLocator*>(FHandle); }

    // Made here by CreateTemporary: released before the descriptor is freed.
    bool FTemporary = false;
};

class TOCIIntLocator : public TOCILobLocator
{
public:
    explicit TOCIIntLocator(TOCIService* Owner);
    TOCIIntLocator(TOCIService* Owner, void* Locator);
    // A temporary LOB of LobType (SQLT_CLOB or SQLT_BLOB).
    TOCIIntLocator(TOCIService* Owner, bool Cache, ub2 LobType);
    std::string ClassName() const override { return "TOCIIntLocator"; }
};

class TOCIExtLocator : public TOCILobLocator
{
public:
    explicit TOCIExtLocator(TOCIService* Owner);
    TOCIExtLocator(TOCIService* Owner, void* Locator);
    TOCIExtLocator(TOCIService* Owner, bool Cache, ub2 LobType);
    std::string ClassName() const override { return "TOCIExtLocator"; }
};
