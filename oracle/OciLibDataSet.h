// The Oracle data sets. TOCIDataSet adapts the framework's data sets to the client-side record
// buffer: the database binding, open and close, field definitions, record buffers over cursor
// rows, fetching, record counts, field values, bookmarks and blob streams. It never talks to the
// server itself: TOCIStatementDataSet prepares, describes, opens and executes the statement.
// A record buffer holds only a scratch row, a bookmark, the calculated fields and the record
// info (TOCIRecInfo); field values are read straight from the cursor's rows.
#pragma once

#include "framework/DB.h"
#include "oracle/OciLibBuff.h"
#include "oracle/OciLibDB.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TOCIDataSet;
class TOCIStatementDataSet;
class TOCIUpdateObject;
class TOciParam;
class TOCISequence;
class TOCIExpression;
class TOCIFilters;

enum TOCIRecordCountMode { cmFetched, cmExactOnOpen, cmExactAllways };

enum TOCISQLKind : uint8_t { skLock, skUnlock, skUpdate, skInsert, skDelete, skRefresh };
// A set of TOCISQLKind, one bit per kind.
using TOCISQLKinds = unsigned;
constexpr TOCISQLKinds kAllSQLKinds = 0x3F;
constexpr bool InSQLKinds(TOCISQLKinds Set, TOCISQLKind Kind) { return (Set >> Kind) & 1u; }
// "Lock", "Unlock", "Update", "Insert", "Delete", "Refresh".
std::string SQLKindName(TOCISQLKind Kind);

enum TOCIExecAction {
    eaFail, eaAbort, eaSkip, eaRetry, eaApplied, eaReRaise, eaExitSuccess, eaExitFailure
};

enum TOCICachedUpdatesArea { caDefault, caDataSet, caDatabase };

// Writes one update kind for the current record of DataSet: the data set itself, or a
// provider's delta; Action starts as uaFail.
using TOCIUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TOCISQLKind Kind, TOCIUpdateAction& Action)>;
// A database error while writing a kind: what to do next (starts as uaFail).
using TOCIUpdateErrorEvent = std::function<void(TOCIDataSet* DataSet, EDatabaseError& E,
                                                TOCIUpdateAction& Action, TOCISQLKind Kind)>;

// (data set, times, offset of the failing row, the error, what to do next).
using TOCIExecErrorEvent = std::function<void(TOCIStatementDataSet* Sender, int Times, int Offset,
                                              EOCINativeError& E, TOCIExecAction& Action)>;

// The framework's field type of a column's OCI type, and the OCI type of a field type (for
// fields without a column and for parameters).
TFieldType OCITypeToFieldType(TOCIVarDataType Type);
TOCIVarDataType FieldTypeToOCIType(TFieldType Type);

// One described select-list column.
class TOCIFieldDef : public TObject
{
public:
    std::string ClassName() const override { return "TOCIFieldDef"; }
    void Assign(const TOCIFieldDef& Source);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    bool Nullable() const { return FNullable; }
    void SetNullable(bool Value) { FNullable = Value; }
    TOCIVarDataType DataType() const { return FDataType; }
    void SetDataType(TOCIVarDataType Value) { FDataType = Value; }
    int DataSize() const { return FDataSize; }
    void SetDataSize(int Value) { FDataSize = Value; }
    int Scale() const { return FScale; }
    void SetScale(int Value) { FScale = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    // 1-based position in the select list.
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int Value) { FFieldNo = Value; }

private:
    std::string FName;
    bool FNullable = true;
    TOCIVarDataType FDataType = otUnknown;
    int FDataSize = 0;
    int FScale = 0;
    int FPrecision = 0;
    int FFieldNo = 0;
};

class TOCIFieldDefs : public TObject
{
public:
    std::string ClassName() const override { return "TOCIFieldDefs"; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TOCIFieldDef* Items(int Index) const;
    // nullptr when no column has the number.
    TOCIFieldDef* FindByFieldNo(int FieldNo) const;
    TOCIFieldDef* Add();
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TOCIFieldDef>> FItems;
};

// The last 8 bytes of a record buffer.
struct TOCIRecInfo
{
    int32_t RecordNumber;
    uint8_t UpdateStatus;  // TUpdateStatus
    uint8_t BookmarkFlag;  // TBookmarkFlag
    // 0: the fields read the bookmarked row; 1: an edit copy is in the scratch row; 2: a new
    // record is in the scratch row.
    uint8_t BufferState;
    uint8_t Reserved;
};
static_assert(sizeof(TOCIRecInfo) == 8);

class TOCIDataSet : public TDataSet, public TOCIDataSetClient, public TOCISettingsOwner
{
public:
    explicit TOCIDataSet(TComponent* AOwner);
    ~TOCIDataSet() override;
    std::string ClassName() const override { return "TOCIDataSet"; }

    // --- Settings
    // Empty means the default database, "Default".
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    // The database the name resolves to (not owned; nullptr when none bears it).
    TOCICustomDatabase* Database() const { return FDatabase; }
    TOCITransactionManager* TransactionManager() const { return FTransactionManager; }
    void SetTransactionManager(TOCITransactionManager* Value);
    TOCIFetchParams* FetchParams() { return &FFetchParams; }
    void SetFetchParams(TOCIFetchParams* Value) { FFetchParams.Assign(Value); }
    TOCIDataFormat* DataFormat() { return &FDataFormat; }
    void SetDataFormat(TOCIDataFormat* Value) { FDataFormat.Assign(Value); }
    TOCIRecordCountMode RecordCountMode() const { return FRecordCountMode; }
    void SetRecordCountMode(TOCIRecordCountMode Value) { FRecordCountMode = Value; }
    TOCISQLKinds AllowedOperations() const { return FAllowedOperations; }
    void SetAllowedOperations(TOCISQLKinds Value) { FAllowedOperations = Value; }
    void SetDisconnectable(bool Value) { FDisconnectable = Value; }
    bool ReadOnly() const { return FReadOnly; }
    // Only while inactive.
    void SetReadOnly(bool Value);
    bool Unidirectional() const { return FUnidirectional; }
    virtual void SetUnidirectional(bool Value) { FUnidirectional = Value; }
    // The update object that writes this data set's changes (not owned).
    TOCIUpdateObject* UpdateObject() const { return FUpdateObject; }
    void SetUpdateObject(TOCIUpdateObject* Value);
    // Drops the update object without the guard (the object or this data set is going).
    void ForgetUpdateObject();
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool Value);
    TOCICachedUpdatesArea CachedUpdatesArea() const { return FCachedUpdatesArea; }
    void SetCachedUpdatesArea(TOCICachedUpdatesArea Value);
    const TOCIUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
    void SetOnUpdateRecord(TOCIUpdateRecordEvent Value);
    const TOCIUpdateErrorEvent& OnUpdateError() const { return FOnUpdateError; }
    void SetOnUpdateError(TOCIUpdateErrorEvent Value);
    // The update kind being written (the last one started).
    TOCISQLKind UpdateKind() const { return FUpdateKind; }

    const TOCIErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TOCIErrorEvent Value) { FOnError = std::move(Value); }
    const TOCIErrorEvent& OnWarning() const { return FOnWarning; }
    void SetOnWarning(TOCIErrorEvent Value) { FOnWarning = std::move(Value); }
    const TDataSetNotifyEvent& BeforeRecordCount() const { return FBeforeRecordCount; }
    void SetBeforeRecordCount(TDataSetNotifyEvent Value) { FBeforeRecordCount = std::move(Value); }
    const TDataSetNotifyEvent& AfterRecordCount() const { return FAfterRecordCount; }
    void SetAfterRecordCount(TDataSetNotifyEvent Value) { FAfterRecordCount = std::move(Value); }

    // --- What was described and how the record is laid out
    TOCIFieldDefs* OCIFieldDefs() { return &FOCIFieldDefs; }
    TOCIDeadCursor* Cursor() const { return FCursor.get(); }
    bool HasLobs() const { return FHasLobs; }
    // Column number of the first ROWID column; -1 when none.
    int RowidFieldNo() const { return FRowidFieldNo; }
    // Key field names separated by ";".
    const std::string& KeyFields() const { return FKeyFields; }
    int AttachCount() const { return FAttachCount; }

    // --- Operations
    // Inactive only: opens with FetchParams()->FetchExact() = Count.
    void OpenExact(int Count);
    // Name, OCI type and data size of column FieldNo (>= 1), or of field number FieldNo of the
    // data set (< 0); "項目 'FieldNo=n' が見つかりません" for an unknown number or 0.
    void ColumnInfo(int FieldNo, std::string& Name, TOCIVarDataType& Type, int& Size);
    // Active only: frees and reallocates the current row's LOB locators (under dsOldValue).
    void ResetLobs();
    // A LOB stream after a change: the cursor's null flag of the field's column in the row the
    // current buffer addresses; the field is marked modified and the field-change event sent.
    void SetLobNull(TField* Field, bool Null);
    // The record buffer the current state works on (nullptr when there is none) and the cursor
    // row a field of that buffer is read from or written to.
    TRecordBuffer CurrentBuffer();
    const TOCIBookmark* RowAddress(TRecordBuffer Buffer);
    // A filter expression reads a calculated or lookup field: the calculated fields are
    // computed before a record is tested.
    bool CalcFieldsInFilter() const { return FCalcFieldsInFilter; }
    void SetCalcFieldsInFilter(bool Value) { FCalcFieldsInFilter = Value; }
    // The database's sequence Name for an expression (active only).
    TOCISequence* SequenceForExpression(const std::string& Name);
    // NEXTVAL of sequence Name for an expression (active only). With Keep the number is the
    // record's: every call gives it until the record is posted, and no other record or data
    // set gets it; without, a new number.
    double SequenceNextValue(const std::string& Name, bool Keep);

    // --- Constraints and default expressions, compiled at open
    // Without a field: the record constraints, then every field's; with one, that field's.
    // Nothing while the constraints are disabled.
    void CheckRecordConstraints(TField* Field);

    // --- The data-set client interface of the database
    void ReleaseCursor() override { Disconnect(); }
    bool Disconnectable() const override { return FDisconnectable; }
    int OpenCounter() const override { return FOpenCounter; }
    bool Active() const override { return TDataSet::Active(); }
    // Applies the cached-updates setting to the cursor again.
    void ReapplyCachedUpdates() override;
    void DoError(TObject* Sender, std::unique_ptr<Exception>& E) override;
    void DoWarning(TObject* Sender, std::unique_ptr<Exception>& E) override;

    // --- Settings owner of FetchParams and DataFormat
    TOCIFetchParams* InheritedFetchParams() override;
    TOCIDataFormat* InheritedDataFormat() override;
    void DataFormatChanged() override;
    void FetchAllSet() override { SetUnidirectional(false); }

    // --- Framework operations: bookmarks, field values, blob streams (public in the framework)
    int CompareBookmarks(const TBookmark& A, const TBookmark& B) override;
    bool BookmarkValid(const TBookmark& Bookmark) override;
    bool GetFieldData(TField* Field, void* Buffer, size_t Size) override;
    bool GetFieldData(int FieldNo, void* Buffer, size_t Size) override;
    void SetFieldData(TField* Field, const void* Buffer) override;
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    void CloseBlob(TField*) override {}
    void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) override;
    bool GetCurrentRecord(TRecordBuffer Buffer) override;
    void Resync(TResyncModes Mode) override;
    void SetRecNo(int Value) override;

    // --- Editing
    // OAE119 unless Kind is among AllowedOperations.
    void CheckOperation(TOCISQLKind Kind);
    // Active, and the cursor holds changes not yet applied.
    bool UpdatesPending();
    // Writes one kind for the current record through OnUpdateRecord or the update object,
    // with OnUpdateError deciding on failure: uaAbort aborts silently, uaFail raises OAE64.
    void ApplyCachedUpdate(TOCISQLKind Kind, uint8_t Options);
    TUpdateStatus UpdateStatus() override;
    // False at the first data field (not LONG or LOB) whose value differs from the same-named
    // field of Other; each side is read in its state (dsOldValue, dsNewValue or dsBrowse for
    // the current value).
    bool CompareRecord(TOCIDataSet* Other, TDataSetState Kind, TDataSetState OtherKind);

    // --- Field access
    // The OCI type of a field's column; for a field without a column, that of its type.
    TOCIVarDataType FieldOCIType(TField* Field);

    // --- New virtual operations, in this order
    virtual void OpenDescribe() = 0;
    virtual void ExecuteOpen() = 0;
    virtual void CloseRowset() = 0;
    // Forgets the cached exact count here; a query counts by a query of its own.
    virtual void CountRecords() { FCachedCount = -1; }
    virtual void BindTransactionManager();
    virtual void AfterExecute() {}
    virtual std::string GetTableName() { return std::string(); }
    // The update object in use: UpdateObject, or for a query its own generator.
    virtual TOCIUpdateObject* GetUpdateObject() { return FUpdateObject; }
    // The lock mark of the row being applied while updates are applied, else of the active
    // record's row.
    virtual bool GetRowLocked();
    virtual void SetRowLocked(bool Value);
    // Refuses a property change of the update side while updates are pending (OAE140).
    virtual void CheckUpdatesPending();
    // Refreshes the current record from the server.
    virtual void RefreshRecord() { ApplyCachedUpdate(skRefresh, 0); }
    // DoError and DoWarning (the client interface above) call OnError and OnWarning.
    virtual void Disconnect() { Close(); }

    // --- Filtering and searching (OciLibDataSetFilter.cpp)
    // The named filters; the framework's filter settings live in the "OciSysDefault" item.
    TOCIFilters* Filters() const { return FFilters.get(); }
    void SetFilters(TOCIFilters* Value);
    void SetFilter(const std::string& Value) override;
    void SetFiltered(bool Value) override;
    void SetFilterOptions(TFilterOptions Value) override;
    void SetOnFilterRecord(TFilterRecordEvent Value) override;
    // Compiles the active filters (On) or drops every compiled one (not On) and hooks the
    // cursor's row test; with Refresh an active data set goes back to its first record.
    void ActivateFilters(bool Refresh, bool On);
    // A search moves the cursor under the filters: FindRecord, Locate and Lookup.
    bool InLocate() const { return FInLocate; }
    bool FindRecord(bool Restart, bool GoForward) override;
    bool Locate(const std::string& KeyFields, const Variant& KeyValues,
                TLocateOptions Options) override;
    Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                   const std::string& ResultFields) override;

    // --- Provider operations (OciLibDataSetProvider.cpp)
    // The database of DatabaseName in a transaction; false when there is no such database.
    bool PSInTransaction() override;
    // Holds the database until PSEndTransaction.
    void PSStartTransaction() override;
    void PSEndTransaction(bool Commit) override;
    // Runs SQL in a new query on this data set's database and transaction manager, with a copy
    // of Params.
    int PSExecuteStatement(const std::string& SQL, TParams* Params,
                           TDataSet** ResultSet = nullptr) override;
    std::string PSGetQuoteChar() override { return "\""; }
    std::string PSGetTableName() override { return GetTableName(); }
    bool PSIsSQLBased() override { return true; }
    bool PSIsSQLSupported() override { return true; }
    // An active data set is opened again.
    void PSReset() override;
    // Close and Open with the controls disabled, so that they see only the reopened data.
    void ReopenQuietly();
    // OnUpdateRecord, else the text of an explicitly set TOCIUpdateSQL with the delta's values;
    // OAE171 when that touches no row.
    bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) override;
    // A server error keeps the Oracle code of its first message.
    std::unique_ptr<EUpdateError> PSGetUpdateException(const Exception& E,
                                                       EUpdateError* Prev) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Attach holds the database for an open, an execution or a transaction; the first attach
    // resolves it by name and registers with it, the last detach unregisters.
    void AttachDatabase();
    void DetachDatabase();
    // Set by the statement data set.
    std::unique_ptr<TOCIDeadCursor>& CursorSlot() { return FCursor; }
    // The cached exact record count; -1 when not counted since the last close.
    int CachedCount() const { return FCachedCount; }
    void SetCachedCount(int Value) { FCachedCount = Value; }
    void IncOpenCounter() { ++FOpenCounter; }
    // Definitions are read again at the next open; linked controls hear of the change.
    void PropertyChanged();
    void SetHasLobs(bool Value) { FHasLobs = Value; }
    // The walking count: first to last, the position put back on every path.
    int WalkCount();

    // --- Framework operations
    void OpenCursor(bool InfoQuery) override;
    void InternalOpen() override;
    void InternalInitFieldDefs() override;
    void CloseCursor() override;
    void InternalClose() override;
    bool IsCursorOpen() override;
    void InternalHandleException() override;
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& Buffer) override;
    void InternalInitRecord(TRecordBuffer Buffer) override;
    void InitRecord(TRecordBuffer Buffer) override;
    void ClearCalcFields(TRecordBuffer Buffer) override;
    // The pending sequences are posted, then AfterPost.
    void DoAfterPost() override;
    // The data fields' defaults, then OnNewRecord.
    void DoOnNewRecord() override;
    // The calculated fields' defaults, then OnCalcFields.
    void DoOnCalcFields() override;
    // BeforePost, then the record's constraints.
    void DoBeforePost() override;
    size_t GetRecordSize() override { return FRecordSize; }
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override;
    void InternalLast() override;
    int GetRecNo() override;
    int GetRecordCount() override;
    bool IsSequenced() override;
    bool GetCanModify() override;
    size_t BookmarkSize() override { return FBookmarkSize; }
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) override;
    void SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
    void InternalGotoBookmark(const TBookmark& Bookmark) override;
    void InternalSetToRecord(TRecordBuffer Buffer) override;
    // Close and open again, back on the record with the same key values (else the first).
    // Refused while cached updates are pending: they would go with the cursor.
    void InternalRefresh() override;
    void DoBeforeInsert() override;
    void InternalInsert() override;
    void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;

    // --- Record buffer parts
    TOCIBookmark* ScratchRow(TRecordBuffer Buffer) const
    {
        return reinterpret_cast<TOCIBookmark*>(Buffer);
    }
    TOCIBookmark* BufferBookmark(TRecordBuffer Buffer) const
    {
        return reinterpret_cast<TOCIBookmark*>(Buffer + FBookmarkSize);
    }
    TOCIRecInfo* RecInfo(TRecordBuffer Buffer) const
    {
        return reinterpret_cast<TOCIRecInfo*>(Buffer + FRecordInfoOffset);
    }
    size_t RecordSize() const { return FRecordSize; }
    size_t RecordBufferSize() const { return FRecordBufferSize; }

private:
    void ResolveDatabase();
    void SetKeyFields();

    // --- Field access
    // The calculated-fields part of a field without a column in Buffer: not-null byte, data.
    char* CalcFieldData(TRecordBuffer Buffer, TField* Field) const
    {
        return Buffer + FRecordSize + Field->Offset();
    }
    // Runs the field's OnValidate behind the field-constraint check, putting it back after.
    void ValidateField(TField* Field, const void* Buffer);
    // --- Constraints and default expressions (OciLibDataSetConstraints.cpp)
    void CompileConstraints();
    void CompileExpression(const std::string& Key, const std::string& Text,
                           const std::string& Target, uint8_t Flags, uint8_t Kind,
                           int Message, bool IgnoreFailure);
    void FreeConstraints();
    // nullptr when the key was not compiled.
    TOCIExpression* FindExpression(const std::string& Key) const;
    void CheckFieldConstraints(TField* Field);
    void ApplyDefaults(bool Calculated);
    // Compiled constraints and defaults by key; bit 0 record constraints, bit 1 field
    // constraints, bit 2 defaults compiled.
    std::map<std::string, std::unique_ptr<TOCIExpression>> FExpressions;
    uint8_t FConstraintKinds = 0;
    // --- Editing
    // The cursor's cached-updates switch and journal for these settings.
    void TellCursor(bool Cached, TOCICachedUpdatesArea Area);
    // One run of the kind's writer; the action it ended with.
    TOCIUpdateAction RunUpdateKind(TOCISQLKind Kind, uint8_t Options);
    // The runs until an action other than uaRetry; uaReRaise rethrows.
    TOCIUpdateAction ApplyKind(TOCISQLKind Kind, uint8_t Options);
    // OnUpdateError's answer to an exception; uaReRaise when it is not the handler's.
    TOCIUpdateAction UpdateErrorAction(const Exception& E);
    // The cursor's callbacks: one changed row, and an error while applying.
    void ApplyRow(TOCIUpdateAction& Action);
    // The row whose lock mark the current record uses; nullptr when there is none.
    const TOCIBookmark* LockRow();
    // Holds a column value on its way to a field buffer of a known size.
    std::vector<char> FFieldScratch;

    std::string FDatabaseName;
    TOCICustomDatabase* FDatabase = nullptr;
    TOCITransactionManager* FTransactionManager = nullptr;
    int FAttachCount = 0;
    std::unique_ptr<TOCIDeadCursor> FCursor;
    // Sizes of the record buffer; a large calculated-fields area must not wrap them.
    size_t FBookmarkSize = 0, FRecordSize = 0, FRecordInfoOffset = 0, FRecordBufferSize = 0;
    TOCIFetchParams FFetchParams{this};
    TOCIDataFormat FDataFormat{this};
    TOCIRecordCountMode FRecordCountMode = cmFetched;
    int FCachedCount = -1;
    bool FHasLobs = false;
    int FRowidFieldNo = -1;
    std::string FKeyFields;
    TOCIFieldDefs FOCIFieldDefs;
    int FOpenCounter = 0;
    TOCISQLKinds FAllowedOperations = kAllSQLKinds;
    bool FDisconnectable = false;
    bool FReadOnly = false;
    bool FUnidirectional = false;
    TOCIUpdateObject* FUpdateObject = nullptr;
    bool FCachedUpdates = false;
    TOCICachedUpdatesArea FCachedUpdatesArea = caDefault;
    TOCIUpdateRecordEvent FOnUpdateRecord;
    TOCIUpdateErrorEvent FOnUpdateError;
    TOCISQLKind FUpdateKind = skLock;
    TOCIBookmark FLockRow{};
    // The exception leaving an apply had OnUpdateError's answer already.
    bool FErrorDecided = false;
    TOCIErrorEvent FOnError, FOnWarning;
    TDataSetNotifyEvent FBeforeRecordCount, FAfterRecordCount;

    // --- Data set core
    // Holds the database with a free notification, so that its destruction is heard.
    void SetDatabaseRef(TOCICustomDatabase* Value);
    // Whether this open holds an attach of its own (a failed attach holds none).
    bool FOpenAttached = false;
    bool FCalcFieldsInFilter = false;
    // The numbers NEXTVAL took for the record being edited, by sequence name.
    std::vector<std::pair<std::string, double>> FPendingSequences;
    // The cursor row CurrentBuffer names in dsFilter, dsNewValue and dsOldValue.
    TOCIBookmark FStateRow{};

    // --- Filtering and searching
    // The cursor's row test: the filters see the row under the cursor in dsFilter.
    void FilterRow(bool& Accept);
    // Puts the cursor on the first row with the key values, under the other active filters.
    bool LocateRecord(const std::string& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options);
    std::unique_ptr<TOCIFilters> FFilters;
    bool FInLocate = false;
};

// The base of the objects that write a data set's changes to the server, one update kind at a
// time (TOCIUpdateSQL generates and runs the statements).
class TOCIUpdateObject : public TComponent
{
public:
    explicit TOCIUpdateObject(TComponent* AOwner) : TComponent(AOwner) {}
    ~TOCIUpdateObject() override;
    std::string ClassName() const override { return "TOCIUpdateObject"; }

    // The data set bound to this object (set by the data set's UpdateObject setter).
    TOCIStatementDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TOCIStatementDataSet* Value);
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    virtual void SetUpdateMode(TUpdateMode Value) { FUpdateMode = Value; }
    // Options of the current run: 1 at edit time, 2 saving (else rolled back), 4 the LOB
    // columns only, 8 a new row or no refresh afterwards.
    uint8_t Options() const { return FOptions; }

    // Runs one kind for the data set's current row, keeping the row's lock mark.
    void Apply(TOCISQLKind Kind, uint8_t Options);
    virtual bool NeedSQL(TOCISQLKind Kind) = 0;
    virtual void Execute(TOCISQLKind Kind) = 0;
    // Drops the prepared statements.
    virtual void ResetAll() = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Before a property changes: the bound data set's pending-updates guard.
    void CheckPropertyChange();
    TOCIStatementDataSet* FDataSet = nullptr;
    TUpdateMode FUpdateMode = upWhereKeyOnly;
    uint8_t FOptions = 0;
};

// Later names of the chain: the wrapped and custom data sets add nothing yet.
class TOCICustomDataSet : public TOCIDataSet
{
public:
    using TOCIDataSet::TOCIDataSet;
    std::string ClassName() const override { return "TOCICustomDataSet"; }
};

class TOCICustomWrappedDataSet : public TOCICustomDataSet
{
public:
    using TOCICustomDataSet::TOCICustomDataSet;
    std::string ClassName() const override { return "TOCICustomWrappedDataSet"; }
};

class TOCIStatementDataSet : public TOCIDataSet
{
public:
    explicit TOCIStatementDataSet(TComponent* AOwner);
    ~TOCIStatementDataSet() override;
    std::string ClassName() const override { return "TOCIStatementDataSet"; }

    bool Prepared() const { return FPrepared; }
    // Inactive only; while loading the value is kept for Loaded.
    void SetPrepared(bool Value);
    void Prepare() { SetPrepared(true); }
    void Unprepare() { SetPrepared(false); }
    // Rows processed by the last execution; -1 before the first count.
    int RowsAffected() const { return FRowsAffected; }
    // 0 when not prepared, else the statement's OCI type (1 SELECT ... 9 DECLARE).
    int StatementKind();
    // For statements without a rowset: Times rows from Offset (0 and 0: once). True when the
    // run ended in success.
    bool ExecSQL(int Times, int Offset);

    const TNotifyEvent& BeforePrepare() const { return FBeforePrepare; }
    void SetBeforePrepare(TNotifyEvent Value) { FBeforePrepare = std::move(Value); }
    const TNotifyEvent& AfterPrepare() const { return FAfterPrepare; }
    void SetAfterPrepare(TNotifyEvent Value) { FAfterPrepare = std::move(Value); }
    const TNotifyEvent& BeforeUnprepare() const { return FBeforeUnprepare; }
    void SetBeforeUnprepare(TNotifyEvent Value) { FBeforeUnprepare = std::move(Value); }
    const TNotifyEvent& AfterUnprepare() const { return FAfterUnprepare; }
    void SetAfterUnprepare(TNotifyEvent Value) { FAfterUnprepare = std::move(Value); }
    const TOCIExecErrorEvent& OnExecError() const { return FOnExecError; }
    void SetOnExecError(TOCIExecErrorEvent Value) { FOnExecError = std::move(Value); }

    void Loaded() override;
    void Disconnect() override;
    void OpenDescribe() override;
    void ExecuteOpen() override;
    void CloseRowset() override;
    // After a data-set change or scroll in dsBrowse, each nested data set takes back the
    // activity it remembered.
    void DataEvent(TDataEvent Event, intptr_t Info = 0) override;
    // The activity a nested data set goes back to when its parent browses again.
    virtual bool RememberedActive() const { return Active(); }
    // Takes a cursor parameter (a TOciParam assigned from this data set); only a nested data
    // set can, others fail as the framework's assignment does.
    virtual void AssignParam(TOciParam* Param);

    // --- New virtual operations, in this order
    // Makes the statement (SetStatement) and names the statement whose rows the cursor reads
    // (SetRowsetHandle; none for a statement without rows).
    virtual void CreateStatement() {}
    virtual void FreeStatement() {}
    virtual void BindParams(bool /*ForOpen*/) {}
    virtual void UnbindParams() {}
    virtual std::string GetSQLText() { return std::string(); }
    // Nested data sets (built later) follow the data set's activity.
    virtual void SetNestedActive(bool /*Active*/) {}

protected:
    TOCIStatement* Statement() const { return FStatement; }
    void SetStatement(TOCIStatement* Value) { FStatement = Value; }
    TOCIStatement* RowsetHandle() const { return FRowsetHandle; }
    void SetRowsetHandle(TOCIStatement* Value) { FRowsetHandle = Value; }
    // A cursor handed over before preparing becomes the data set's cursor at the describe, with
    // the define variables it reads into.
    void SetHandedCursor(std::unique_ptr<TOCIDeadCursor> Value,
                         std::vector<std::unique_ptr<TOCIVariable>> Defines = {})
    {
        FHandedCursor = std::move(Value);
        FHandedDefines = std::move(Defines);
    }
    bool HasHandedCursor() const { return FHandedCursor != nullptr; }
    // Gives away the cursor's define variables (the cursor goes through CursorSlot).
    std::vector<std::unique_ptr<TOCIVariable>> TakeDefines() { return std::move(FDefines); }
    bool LobDefines() const { return FLobDefines; }
    // A nested data set reuses its parent's description: its statement is not described again.
    virtual bool IsNested() const { return false; }

private:
    void DescribeSelectList();
    // Frees the define variables, the cursor and the statement; errors are shown, the release
    // goes on.
    void Release();

    bool FPrepared = false;
    bool FStreamedPrepared = false;
    TOCIStatement* FStatement = nullptr;     // made by CreateStatement, freed by FreeStatement
    TOCIStatement* FRowsetHandle = nullptr;  // not owned
    std::unique_ptr<TOCIDeadCursor> FHandedCursor;
    std::vector<std::unique_ptr<TOCIVariable>> FHandedDefines;
    std::vector<std::unique_ptr<TOCIVariable>> FDefines;
    bool FLobDefines = false;
    int FRowsAffected = -1;
    TNotifyEvent FBeforePrepare, FAfterPrepare, FBeforeUnprepare, FAfterUnprepare;
    TOCIExecErrorEvent FOnExecError;

    // --- Statement data set: private helpers
    // SetPrepared without the loading test (Loaded prepares while still loading).
    void ChangePrepared(bool Value);
    void Trace(int Category, const std::string& Text);
    void AddRowsAffected(int Rows);
};
