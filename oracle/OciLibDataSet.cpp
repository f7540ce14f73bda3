// The Oracle data set core: settings, the database binding, open and close, field definitions,
// record buffers over cursor rows, fetching, record numbers and counts.
#include "oracle/OciLibDataSet.h"

#include "framework/SysUtils.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibFilter.h"
#include "oracle/OciLibFilters.h"
#include "oracle/OciLibSequence.h"
#include "oracle/OciLibTrans.h"
#include "oracle/OciLibUtil.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Runs the steps of a close one after another whatever fails; the first failure is raised at
// the end.
class TCloseSteps
{
public:
    // Steps such as those of CloseCursor can each throw. Catching every exception here lets the
    // next step still run, so one failure cannot leave the later resources held.
    template <typename F> void Run(F&& Fn)
    {
        try {
            Fn();
        } catch (...) {
            // A later failure is dropped, since it may only follow from the first one.
            if (!FFirst)
                FFirst = std::current_exception();
        }
    }
    void Finish()
    {
        if (FFirst)
            std::rethrow_exception(FFirst);
    }

private:
    std::exception_ptr FFirst;
};

// Points Slot at Value, moving Self's free notification from the old component to the new one.
template <typename T> void Refer(TComponent* Self, T*& Slot, T* Value)
{
    // Either side may be null: with a null Value the call only drops the old reference, and with
    // an empty slot it only takes the new one. The notification is what lets Self clear its
    // pointer when the component is destroyed first.
    if (Slot)
        Self->RemoveFreeNotification(Slot);
    Slot = Value;
    if (Slot)
        Self->FreeNotification(Slot);
}

// SetKeyFields uses this to keep object-like fields out of the key list, even when they are
// flagged as part of the key.
bool IsObjectFieldType(TFieldType Type)
{
    return Type == ftADT || Type == ftArray || Type == ftReference || Type == ftDataSet;
}

} // namespace

// --- Type tables

TFieldType OCITypeToFieldType(TOCIVarDataType Type)
{
    // The mapping loses detail and cannot be undone by FieldTypeToOCIType. For example, otNumber
    // and otROWID both become ftString, which maps back to otString, and otCFile becomes
    // ftOraClob, which maps back to otCLOB.
    switch (Type) {
    case otSmallInt: return ftSmallint;
    case otInteger: return ftInteger;
    case otFloat: return ftFloat;
    case otBCD: return ftBCD;
    case otNumber: return ftString;
    case otString: return ftString;
    case otChar: return ftFixedChar;
    case otRaw: return ftVarBytes;
    case otDateTime: return ftDateTime;
    case otLong: return ftMemo;
    case otLongRaw: return ftBlob;
    case otCursor: return ftCursor;
    case otNestedDataSet: return ftDataSet;
    case otCLOB: return ftOraClob;
    case otBLOB: return ftOraBlob;
    case otCFile: return ftOraClob;
    case otBFile: return ftOraBlob;
    case otROWID: return ftString;
    case otUnknown: break;
    }
    return ftUnknown;
}

// Several field types share one column type, and a type not listed gives otUnknown. ColumnInfo
// relies on this for fields that have no described column behind them.
TOCIVarDataType FieldTypeToOCIType(TFieldType Type)
{
    switch (Type) {
    case ftString: return otString;
    case ftSmallint: return otSmallInt;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return otInteger;
    case ftFloat: return otFloat;
    case ftCurrency:
    case ftBCD: return otBCD;
    case ftDate:
    case ftTime:
    case ftDateTime: return otDateTime;
    case ftBytes:
    case ftVarBytes: return otRaw;
    case ftBlob: return otLongRaw;
    case ftMemo:
    case ftWideMemo: return otLong;
    case ftCursor: return otCursor;
    case ftFixedChar: return otChar;
    case ftDataSet: return otNestedDataSet;
    case ftOraBlob: return otBLOB;
    case ftOraClob: return otCLOB;
    case ftFixedWideChar:
    case ftOraTimeStamp:
    case ftOraInterval: return otString;
    default: return otUnknown;
    }
}

// --- Described columns

void TOCIFieldDef::Assign(const TOCIFieldDef& Source)
{
    FName = Source.FName;
    FNullable = Source.FNullable;
    FDataType = Source.FDataType;
    FDataSize = Source.FDataSize;
    FScale = Source.FScale;
    FPrecision = Source.FPrecision;
    FFieldNo = Source.FFieldNo;
}

TOCIFieldDef* TOCIFieldDefs::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

// Searches by the column's own number, not by its index in the list. The result is null when no
// column has that number, and callers must check for it.
TOCIFieldDef* TOCIFieldDefs::FindByFieldNo(int FieldNo) const
{
    for (const auto& item : FItems)
        if (item->FieldNo() == FieldNo)
            return item.get();
    return nullptr;
}

// The list owns the new definition. Each one is a separate heap object, so pointers handed out
// earlier stay valid when the vector grows.
TOCIFieldDef* TOCIFieldDefs::Add()
{
    FItems.push_back(std::make_unique<TOCIFieldDef>());
    return FItems.back().get();
}

// --- Construction and settings

TOCIDataSet::TOCIDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FFilters(std::make_unique<TOCIFilters>(this))
{
    // This only looks the database up and refers to it. Registering with the database happens in
    // AttachDatabase, which looks it up by name again.
    ResolveDatabase();
}

TOCIDataSet::~TOCIDataSet()
{
    // The rowset belongs to the descendant, which closes in its own destructor; only the
    // references are left to drop here.
    Refer<TOCICustomDatabase>(this, FDatabase, nullptr);
    Refer<TOCITransactionManager>(this, FTransactionManager, nullptr);
    ForgetUpdateObject();
}

void TOCIDataSet::SetDatabaseName(const std::string& Value)
{
    // While the component is being loaded only the name is stored, without checks or a lookup;
    // AttachDatabase resolves it at the latest.
    if (ComponentState() & csReading) {
        FDatabaseName = Value;
        return;
    }
    // The attach count is tested as well because the data set can be attached to its database
    // without being active. Changing the name then would leave the count belonging to another
    // database.
    if (Active() || FAttachCount > 0)
        RaiseLibraryError(OciMsg(oaeDBMustBeInactive), this);
    FDatabaseName = Value;
    PropertyChanged();
    ResolveDatabase();
}

void TOCIDataSet::ResolveDatabase()
{
    SetDatabaseRef(TOCICustomDatabase::FindDatabase(FDatabaseName, this));
}

void TOCIDataSet::SetDatabaseRef(TOCICustomDatabase* Value)
{
    if (Value != FDatabase)
        Refer(this, FDatabase, Value);
}

void TOCIDataSet::PropertyChanged()
{
    FieldDefs()->SetUpdated(false);
    DataEvent(deLayoutChange);
}

void TOCIDataSet::SetTransactionManager(TOCITransactionManager* Value)
{
    if (Value == FTransactionManager)
        return;
    // The data set is disconnected before the reference changes, so the old manager is still the
    // one in place while that happens.
    Disconnect();
    Refer(this, FTransactionManager, Value);
}

void TOCIDataSet::SetReadOnly(bool Value)
{
    CheckInactive();
    FReadOnly = Value;
}

void TOCIDataSet::SetUpdateObject(TOCIUpdateObject* Value)
{
    CheckUpdatesPending();
    if (Value == GetUpdateObject())
        return;
    // The outgoing object is reset while it is still linked, before ForgetUpdateObject cuts the
    // connection.
    if (TOCIUpdateObject* current = GetUpdateObject())
        current->ResetAll();
    // An object serves one data set at a time.
    if (Value && Value->DataSet() && Value->DataSet() != this)
        Value->DataSet()->SetUpdateObject(nullptr);
    ForgetUpdateObject();
    // A query's own generator is used without being stored.
    if (Value == GetUpdateObject())
        return;
    Refer(this, FUpdateObject, Value);
    // The back pointer is set only when this is a TOCIStatementDataSet. For another kind of data
    // set the cast gives null and the link runs one way, through FUpdateObject.
    if (Value)
        Value->SetDataSet(dynamic_cast<TOCIStatementDataSet*>(this));
}

void TOCIDataSet::ForgetUpdateObject()
{
    // The old pointer is saved because Refer clears the slot. The back pointer is then cleared
    // only if it still points here, so an object that has already moved to another data set keeps
    // its new link.
    TOCIUpdateObject* old = FUpdateObject;
    Refer<TOCIUpdateObject>(this, FUpdateObject, nullptr);
    if (old && old->DataSet() == this)
        old->SetDataSet(nullptr);
}

// Finds the row whose mark records the lock, for both GetRowLocked and SetRowLocked. Null means
// there is no such row: no open cursor, no active buffer, or a buffer that does not stand on a
// real record.
const TOCIBookmark* TOCIDataSet::LockRow()
{
    if (!FCursor || !FCursor->GetActive())
        return nullptr;
    TRecordBuffer active = Active() ? ActiveBuffer() : nullptr;
    // A new record posted at once is applied under the lock its insert took.
    const bool posting = active && State() == dsInsert && RecInfo(active)->BufferState == 2;
    if (FCursor->Applying() && !posting) {
        // The position is copied into a member so that the returned pointer outlives this call. It
        // holds only until the next call made while updates are being applied.
        FLockRow = FCursor->Position();
        return &FLockRow;
    }
    if (!active)
        return nullptr;
    // A new record lives in its scratch row until posted: its lock is marked there, so that
    // post and cancel find it and no other row's mark changes.
    if (RecInfo(active)->BufferState == 2)
        return ScratchRow(active);
    if (GetBookmarkFlag(active) != bfCurrent)
        return nullptr;
    return BufferBookmark(active);
}

bool TOCIDataSet::GetRowLocked()
{
    const TOCIBookmark* row = LockRow();
    // A non-null row also proves that FCursor is set, because LockRow returns null without a
    // cursor.
    return row && FCursor->GetRowMark(row) != 0;
}

void TOCIDataSet::SetRowLocked(bool Value)
{
    if (const TOCIBookmark* row = LockRow())
        FCursor->SetRowMark(row, Value ? 1 : 0);
}

// --- Update objects

TOCIUpdateObject::~TOCIUpdateObject()
{
    // The data set drops its reference first, which normally clears FDataSet through SetDataSet.
    // The call that follows then does nothing, and it does the work only when the data set was not
    // holding this object.
    if (FDataSet && FDataSet->UpdateObject() == this)
        FDataSet->ForgetUpdateObject();
    SetDataSet(nullptr);
}

void TOCIUpdateObject::SetDataSet(TOCIStatementDataSet* Value)
{
    if (Value == FDataSet)
        return;
    // The object asks to be told when its data set is destroyed, so that Notification can clear
    // the pointer before it dangles.
    if (FDataSet)
        FDataSet->RemoveFreeNotification(this);
    FDataSet = Value;
    if (FDataSet)
        FDataSet->FreeNotification(this);
}

void TOCIUpdateObject::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet)
        FDataSet = nullptr;
}

void TOCIUpdateObject::CheckPropertyChange()
{
    if (FDataSet)
        FDataSet->CheckUpdatesPending();
}

// Lock and unlock are filtered by the row's mark, so the statement runs only when the state really
// changes. A second skLock on a marked row returns without executing, and so does skUnlock on an
// unmarked one. Without a data set skLock still executes, while skUnlock does not.
void TOCIUpdateObject::Apply(TOCISQLKind Kind, uint8_t Options)
{
    FOptions = Options;
    if (!NeedSQL(Kind))
        return;
    if (Kind == skLock && FDataSet && FDataSet->GetRowLocked())
        return;
    if (Kind == skUnlock && (!FDataSet || !FDataSet->GetRowLocked()))
        return;
    Execute(Kind);
    // The mark changes only after Execute has returned. If the statement raises, the row keeps the
    // mark that matches its previous state.
    if (FDataSet && Kind == skLock)
        FDataSet->SetRowLocked(true);
    else if (FDataSet && Kind == skUnlock)
        FDataSet->SetRowLocked(false);
}

void TOCIDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FTransactionManager)
        FTransactionManager = nullptr;
    if (AComponent == FUpdateObject)
        FUpdateObject = nullptr;
    if (AComponent == FDatabase)
        FDatabase = nullptr;
}

bool TOCIDataSet::GetCanModify()
{
    // An open, writable data set is still not modifiable unless something can carry out the
    // change: an OnUpdateRecord handler or an update object.
    return Active() && (FOnUpdateRecord || GetUpdateObject() != nullptr) && !FReadOnly;
}

TOCIFetchParams* TOCIDataSet::InheritedFetchParams()
{
    return FDatabase ? FDatabase->DefaultFetchParams() : nullptr;
}

TOCIDataFormat* TOCIDataSet::InheritedDataFormat()
{
    return FDatabase ? FDatabase->DefaultDataFormat() : nullptr;
}

void TOCIDataSet::DataFormatChanged()
{
    // The field types follow the switches at the next open.
    PropertyChanged();
}

// --- Database binding and the client interface

void TOCIDataSet::AttachDatabase()
{
    // Attaches nest, and only the first one looks up and registers with the database. The count is
    // raised last, so if the lookup or the registration raises, it stays at 0 and no detach is
    // owed.
    if (FAttachCount == 0) {
        TOCICustomDatabase* database = TOCICustomDatabase::DatabaseByName(
            FDatabaseName.empty() ? std::string("Default") : FDatabaseName, this);
        SetDatabaseRef(database);
        database->DataSetOpening(this);
    }
    ++FAttachCount;
}

void TOCIDataSet::DetachDatabase()
{
    // A surplus detach is ignored, so the count never becomes negative.
    if (FAttachCount <= 0)
        return;
    // The count goes down first: a failing unregistration must not leave an attach behind.
    if (--FAttachCount == 0) {
        // The pointer is kept in a local because the reference is cleared before the database is
        // told. If DataSetClosed raises, the data set is already unbound.
        TOCICustomDatabase* database = FDatabase;
        SetDatabaseRef(nullptr);
        if (database)
            database->DataSetClosed(this);
    }
}

void TOCIDataSet::BindTransactionManager()
{
    if (!FTransactionManager)
        return;
    FTransactionManager->CheckDatabaseName(FDatabaseName);
    if (FDatabase)
        FDatabase->SetTransactionManager(FTransactionManager);
}

void TOCIDataSet::DoError(TObject* Sender, std::unique_ptr<Exception>& E)
{
    if (FOnError)
        FOnError(Sender, E);
}

void TOCIDataSet::DoWarning(TObject* Sender, std::unique_ptr<Exception>& E)
{
    if (FOnWarning)
        FOnWarning(Sender, E);
}

// --- Open and close

void TOCIDataSet::OpenCursor(bool InfoQuery)
{
    AttachDatabase();
    // Records that this open holds one attach, which CloseCursor gives back once. It is set after
    // AttachDatabase, so a failed attach is not followed by a detach.
    FOpenAttached = true;
    if (!Active()) {
        if (InfoQuery)
            OpenDescribe();
        else
            ExecuteOpen();
    }
    TDataSet::OpenCursor(InfoQuery);
    // The count is taken once the data set is open and is then kept in FCachedCount. A
    // describe-only open has no rows to count.
    if (!InfoQuery && FRecordCountMode == cmExactOnOpen)
        GetRecordCount();
}

void TOCIDataSet::InternalOpen()
{
    TellCursor(FCachedUpdates, FCachedUpdatesArea);
    // Clearing the flag makes Update rebuild the definitions from the columns described for this
    // open. This has to come before CreateFields, which makes the default fields from them.
    FieldDefs()->SetUpdated(false);
    FieldDefs()->Update();
    if (FieldCount() == 0)
        CreateFields();
    BindFields(true);
    SetKeyFields();
    // Fixes the layout of each record buffer: two bookmark-sized slots (the scratch row and the
    // record's bookmark), then the calculated fields, then TOCIRecInfo. With a bookmark size of 16
    // and 10 bytes of calculated fields, the record size is 32, the info starts at 42 and the
    // buffer ends after the info. The sizes must be set before any buffer is allocated.
    FBookmarkSize = static_cast<size_t>(FCursor->BookmarkSize());
    FRecordSize = 2 * FBookmarkSize;
    FRecordInfoOffset = FRecordSize + CalcFieldsSize();
    FRecordBufferSize = FRecordInfoOffset + sizeof(TOCIRecInfo);
    ActivateFilters(false, true);
    InternalFirst();
    FCursor->SetOnApplyRow([this](TObject*, TOCIUpdateAction& Action) { ApplyRow(Action); });
    FCursor->SetOnApplyError([this](TObject*, const Exception& E, TOCIUpdateAction& Action) {
        // An error that already had its answer goes on as it is.
        if (FErrorDecided) {
            // The flag answers for a single error. It is cleared here so that the next one goes to
            // UpdateErrorAction again.
            FErrorDecided = false;
            Action = uaReRaise;
            return;
        }
        Action = UpdateErrorAction(E);
    });
    CompileConstraints();
    ++FOpenCounter;
}

void TOCIDataSet::InternalInitFieldDefs()
{
    TFieldDefs* defs = FieldDefs();
    defs->Clear();
    // -1 means that no ROWID column was found, and SetKeyFields tests for it. Both values are
    // reset because the definitions are rebuilt at each open.
    FRowidFieldNo = -1;
    FHasLobs = false;
    for (int i = 0; i < FOCIFieldDefs.Count(); ++i) {
        const TOCIFieldDef* column = FOCIFieldDefs.Items(i);
        std::string name = column->Name();
        // Field names must be unique although a query may return the same column name several
        // times. Three columns named ID become ID, ID_1 and ID_2. The described column keeps its
        // real name, which SetKeyFields uses as the field's origin.
        for (int n = 1; defs->IndexOf(name) >= 0; ++n)
            name = column->Name() + "_" + std::to_string(n);
        int size = 0, precision = 0;
        switch (column->DataType()) {
        case otBCD:
        case otNumber:
            size = column->DataSize();
            precision = column->Precision();
            break;
        case otString:
        case otChar:
        case otRaw:
        case otLong:
        case otLongRaw:
            size = column->DataSize();
            break;
        case otCLOB:
        case otBLOB:
        case otCFile:
        case otBFile:
            size = column->DataSize();
            FHasLobs = true;
            break;
        case otROWID:
            // The text form of an Oracle extended ROWID has 18 characters. Only the first ROWID
            // column is remembered as the possible row key.
            size = 18;
            if (FRowidFieldNo < 0)
                FRowidFieldNo = column->FieldNo();
            break;
        default:
            break;
        }
        TFieldDef* def = defs->AddFieldDef();
        def->SetFieldNo(column->FieldNo());
        def->SetName(name);
        def->SetDataType(OCITypeToFieldType(column->DataType()));
        def->SetSize(size);
        def->SetPrecision(precision);
        def->SetRequired(!column->Nullable());
        if (column->DataType() == otChar)
            def->SetAttributes(def->Attributes() | faFixed);
    }
    defs->SetUpdated(true);
}

void TOCIDataSet::SetKeyFields()
{
    FKeyFields.clear();
    TFields* fields = Fields();
    // The first pass fills in missing origins and leaves those already set alone. A field renamed
    // to ID_1 gets the origin ID from its column, and a field without a described column gets its
    // own name.
    for (int i = 0; i < fields->Count(); ++i) {
        TField* field = fields->Fields(i);
        if (!field->Origin().empty() ||
            (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc))
            continue;
        const TOCIFieldDef* column =
            field->FieldNo() > 0 ? FOCIFieldDefs.FindByFieldNo(field->FieldNo()) : nullptr;
        field->SetOrigin(column ? column->Name() : field->FieldName());
    }
    // The second pass joins the fields flagged pfInKey with semicolons, for example "ID;LINE".
    for (int i = 0; i < fields->Count(); ++i) {
        TField* field = fields->Fields(i);
        if (IsObjectFieldType(field->DataType()) || !(field->ProviderFlags() & pfInKey))
            continue;
        if (!FKeyFields.empty())
            FKeyFields += ";";
        FKeyFields += field->FieldName();
    }
    // With no flagged field and no ROWID in the result, the key list simply stays empty.
    if (!FKeyFields.empty() || FRowidFieldNo < 0)
        return;
    // Without a key of its own the row is found again by its ROWID, which must not change.
    if (TField* rowid = FieldByNumber(FRowidFieldNo)) {
        rowid->SetProviderFlags((rowid->ProviderFlags() & ~(pfInUpdate | pfInWhere)) | pfInKey);
        rowid->SetReadOnly(true);
        FKeyFields = rowid->FieldName();
    }
}

void TOCIDataSet::CloseCursor()
{
    TCloseSteps steps;
    steps.Run([this] { TDataSet::CloseCursor(); });
    if (FOpenAttached) {
        // Cleared before the detach runs, so a detach that raises is not repeated by a second
        // close.
        FOpenAttached = false;
        steps.Run([this] { DetachDatabase(); });
    }
    steps.Run([this] { CloseRowset(); });
    steps.Finish();
}

void TOCIDataSet::InternalClose()
{
    FreeConstraints();
    ActivateFilters(false, false);
    // -1 marks the count as unknown, so the next open counts again instead of reporting the old
    // result set.
    FCachedCount = -1;
    FKeyFields.clear();
    BindFields(false);
    DestroyDefaultFields();
}

bool TOCIDataSet::IsCursorOpen()
{
    return FCursor && FCursor->GetActive();
}

void TOCIDataSet::InternalHandleException()
{
    ApplicationHandleCurrentException(this);
}

void TOCIDataSet::OpenExact(int Count)
{
    CheckInactive();
    FFetchParams.SetFetchExact(Count);
    Open();
}

// --- Record buffers

TRecordBuffer TOCIDataSet::AllocRecordBuffer()
{
    // The smart pointer holds the memory until the cursor has supplied the scratch row, so a
    // failure there leaks nothing. After release the caller owns the buffer and returns it through
    // FreeRecordBuffer.
    auto buffer = std::make_unique<char[]>(FRecordBufferSize);
    std::memset(buffer.get(), 0, FRecordBufferSize);
    *ScratchRow(buffer.get()) = FCursor->AllocBuffer();
    return buffer.release();
}

void TOCIDataSet::FreeRecordBuffer(TRecordBuffer& Buffer)
{
    if (!Buffer)
        return;
    // Takes ownership back, so the memory is freed on every way out, but only after the scratch
    // row stored inside it has been given back to the cursor.
    std::unique_ptr<char[]> owned(Buffer);
    Buffer = nullptr;
    // A closed cursor has freed its rows with its blocks.
    if (FCursor && FCursor->GetActive())
        FCursor->FreeRow(ScratchRow(owned.get()));
}

void TOCIDataSet::InternalInitRecord(TRecordBuffer Buffer)
{
    // The scratch row is cleared through the cursor and its slot is not zeroed. Zeroing it would
    // lose the row that AllocRecordBuffer stored there and FreeRecordBuffer must return. The
    // second memset covers the calculated fields and the record info.
    FCursor->ClearRowLink(ScratchRow(Buffer));
    std::memset(BufferBookmark(Buffer), 0, FBookmarkSize);
    std::memset(Buffer + FRecordSize, 0, FRecordBufferSize - FRecordSize);
}

void TOCIDataSet::InitRecord(TRecordBuffer Buffer)
{
    TDataSet::InitRecord(Buffer);
    // The info is filled after the inherited call, which initialises the buffer and would wipe
    // these values.
    TOCIRecInfo* info = RecInfo(Buffer);
    info->RecordNumber = -1;
    info->UpdateStatus = usInserted;
    info->BookmarkFlag = bfInserted;
    // 2 marks a new record that exists only in its scratch row. LockRow tests for it, and
    // RowAddress reads the scratch row for every state other than 0.
    info->BufferState = 2;
    // The buffer and its row are reused, so a lock mark left by an earlier record must not pass to
    // the new one.
    FCursor->SetRowMark(ScratchRow(Buffer), 0);
}

void TOCIDataSet::ClearCalcFields(TRecordBuffer Buffer)
{
    std::memset(Buffer + FRecordSize, 0, CalcFieldsSize());
}

// In the filter, old-value and new-value states the result is no full record buffer but the
// address of FStateRow, which holds a row position only. It must be read through RowAddress, never
// through RecInfo, and the next such call overwrites it.
TRecordBuffer TOCIDataSet::CurrentBuffer()
{
    switch (State()) {
    case dsBrowse:
    case dsBlockRead:
    case dsEdit:
    case dsInsert:
        return ActiveBuffer();
    case dsCalcFields:
        return CalcBuffer();
    case dsFilter:
        // The row the cursor is testing stands at its position.
        FStateRow = FCursor->Position();
        return reinterpret_cast<TRecordBuffer>(&FStateRow);
    case dsNewValue:
    case dsOldValue: {
        TOCIBookmark record;
        // While updates are being applied, the row in question is the one the cursor stands on,
        // not the one shown in the active buffer.
        if (FCursor->Applying())
            record = FCursor->Position();
        else if (TRecordBuffer active = ActiveBuffer())
            record = *BufferBookmark(active);
        else
            return nullptr;
        TOCIRowHeader* row = State() == dsNewValue ? FCursor->NewValuesRow(&record)
                                                   : FCursor->OldValuesRow(&record);
        if (!row)
            return nullptr;
        FStateRow = row->Position();
        return reinterpret_cast<TRecordBuffer>(&FStateRow);
    }
    default:
        return nullptr;
    }
}

const TOCIBookmark* TOCIDataSet::RowAddress(TRecordBuffer Buffer)
{
    if (!Buffer)
        return nullptr;
    const TDataSetState state = State();
    // In these states the buffer is a cursor row's position alone (see CurrentBuffer).
    if (state == dsFilter || state == dsNewValue || state == dsOldValue)
        return ScratchRow(Buffer);
    return RecInfo(Buffer)->BufferState != 0 ? ScratchRow(Buffer) : BufferBookmark(Buffer);
}

void TOCIDataSet::ResetLobs()
{
    CheckActive();
    // The temporary state makes CurrentBuffer return the old-values row. The previous state is
    // restored on both ways out, because staying in dsOldValue would make later field reads return
    // old values.
    const TDataSetState saved = SetTempState(dsOldValue);
    try {
        if (TRecordBuffer buffer = CurrentBuffer())
            FCursor->ResetLobs(RowAddress(buffer));
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
}

// --- Fetching

TGetResult TOCIDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck)
{
    TOCIWaitScope wait(FDatabase);
    try {
        // gmCurrent moves nothing and reads the row where the cursor already stands, so callers
        // must position it first, as GetCurrentRecord does.
        if (GetMode == gmNext)
            FCursor->MoveBy(1);
        else if (GetMode == gmPrior)
            FCursor->MoveBy(-1);
        if (FCursor->Eof())
            return grEOF;
        if (FCursor->Bof())
            return grBOF;
        TOCIRowInfo row{};
        FCursor->LinkBuffer(ScratchRow(Buffer), *BufferBookmark(Buffer), row);
        TOCIRecInfo* info = RecInfo(Buffer);
        info->RecordNumber = row.RecNo;
        switch (row.State) {
        case rsInserted: info->UpdateStatus = usInserted; break;
        case rsModified: info->UpdateStatus = usModified; break;
        case rsDeleted: info->UpdateStatus = usDeleted; break;
        default: info->UpdateStatus = usUnmodified; break;
        }
        info->BookmarkFlag = bfCurrent;
        // This must be set before GetCalcFields: RowAddress chooses by it, and 0 makes field reads
        // follow the bookmark to the cursor's row instead of the scratch row.
        info->BufferState = 0;
        GetCalcFields(Buffer);
        return grOK;
    } catch (...) {
        if (DoCheck)
            throw;
        return grError;
    }
}

bool TOCIDataSet::GetCurrentRecord(TRecordBuffer Buffer)
{
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent)
        return false;
    try {
        // The cursor may have moved away from the record shown, so it is brought back before
        // gmCurrent reads it.
        UpdateCursorPos();
        return GetRecord(Buffer, gmCurrent, false) == grOK;
    } catch (...) {
        return false;
    }
}

void TOCIDataSet::Resync(TResyncModes Mode)
{
    if (Active()) {
        TOCIWaitScope wait(FDatabase);
        FCursor->MoveBy(0);
    }
    TDataSet::Resync(Mode);
}

void TOCIDataSet::InternalFirst()
{
    TOCIWaitScope wait(FDatabase);
    FCursor->First(true);
}

void TOCIDataSet::InternalLast()
{
    TOCIWaitScope wait(FDatabase);
    FCursor->Last(true);
}

// --- Record numbers and counts

int TOCIDataSet::GetRecNo()
{
    CheckActive();
    switch (State()) {
    case dsFilter:
        // While filtering, the tested row is in no record buffer, so its number comes from the
        // cursor. In the other states it is the number GetRecord stored, or -1 for a new record.
        return FCursor->GetRowNo();
    case dsCalcFields:
        return RecInfo(CalcBuffer())->RecordNumber;
    default: {
        TRecordBuffer active = ActiveBuffer();
        return active ? RecInfo(active)->RecordNumber : 0;
    }
    }
}

void TOCIDataSet::SetRecNo(int Value)
{
    CheckBrowseMode();
    if (Value == GetRecNo())
        return;
    DoBeforeScroll();
    // Whatever happens on the way, the cursor goes back to the record shown unless it arrived.
    auto putBack = [this] {
        // Declaring the cursor position unknown forces UpdateCursorPos to really move the cursor.
        // Otherwise it could assume that the cursor still stands on the active record.
        CursorPosChanged();
        UpdateCursorPos();
    };
    try {
        TOCIWaitScope wait(FDatabase);
        FCursor->SetRowNo(Value);
    } catch (const EOCIDBError& E) {
        // Only a bad record number is swallowed, leaving the data set on its old record. Any other
        // error is raised again, and a failure of putBack is suppressed so that the original error
        // is the one reported.
        if (E.Message() != OciMsg(oaeBufBadRecordNo)) {
            try {
                putBack();
            } catch (...) {
            }
            throw;
        }
        putBack();
        return;
    } catch (...) {
        try {
            putBack();
        } catch (...) {
        }
        throw;
    }
    // Beyond the rows fetched so far, the cursor fetched to the end without arriving.
    if (!FCursor->IsPositioned() || FCursor->GetRowNo() != Value) {
        putBack();
        return;
    }
    Resync(rmCenter);
    DoAfterScroll();
}

int TOCIDataSet::GetRecordCount()
{
    if (FBeforeRecordCount)
        FBeforeRecordCount(this);
    int result = -1;
    switch (FRecordCountMode) {
    case cmFetched:
        CheckActive();
        result = FCursor->GetRowCount();
        break;
    case cmExactOnOpen:
    case cmExactAllways:
        // cmExactOnOpen counts only while the cached value is -1, whereas cmExactAllways counts at
        // each call. Both routes leave their result in FCachedCount, which is returned below.
        if (FRecordCountMode == cmExactAllways || FCachedCount == -1) {
            if (IsSequenced())
                CountRecords();
            else
                FCachedCount = WalkCount();
        }
        result = FCachedCount;
        break;
    }
    if (FAfterRecordCount)
        FAfterRecordCount(this);
    return result;
}

// Counts by moving the cursor through every visible row, so it can fetch the rest of the result
// set. The saved position is restored on success and on failure. With no rows, Eof holds at once
// and the count is 0.
int TOCIDataSet::WalkCount()
{
    if (!Active() || !FCursor || !FCursor->GetActive())
        return 0;
    TOCIWaitScope wait(FDatabase);
    const TOCIBookmark saved = FCursor->Position();
    int count = 0;
    try {
        FCursor->First();
        while (!FCursor->Eof()) {
            ++count;
            FCursor->MoveBy(1);
        }
    } catch (...) {
        FCursor->SetPosition(saved, false);
        throw;
    }
    FCursor->SetPosition(saved, false);
    return count;
}

bool TOCIDataSet::IsSequenced()
{
    // Under an active filter only a walk knows how many records there are.
    return Active() && FCursor && FCursor->VisibleStates() == kDefaultVisibleStates &&
           !FFilters->AnyActive();
}

// --- Column information

void TOCIDataSet::ColumnInfo(int FieldNo, std::string& Name, TOCIVarDataType& Type, int& Size)
{
    // Positive numbers mean described columns and negative ones mean fields known only to the data
    // set. Zero, or a number not found, falls through to the error at the end.
    if (FieldNo > 0) {
        if (const TOCIFieldDef* column = FOCIFieldDefs.FindByFieldNo(FieldNo)) {
            Name = column->Name();
            Type = column->DataType();
            Size = column->DataSize();
            return;
        }
    } else if (FieldNo < 0) {
        if (TField* field = FieldByNumber(FieldNo)) {
            Name = field->FieldName();
            Type = FieldTypeToOCIType(field->DataType());
            Size = field->Size();
            return;
        }
    }
    FieldNotFoundError("FieldNo=" + std::to_string(FieldNo), this);
}

TOCISequence* TOCIDataSet::SequenceForExpression(const std::string& Name)
{
    // The check comes first because the database reference is dropped at the last detach and may
    // be null on a closed data set.
    CheckActive();
    return FDatabase->GetSequence(Name);
}

// The database's reader is shared by its data sets: a number it kept until this record's post
// would be handed to every other record asking meanwhile. The record keeps its own.
double TOCIDataSet::SequenceNextValue(const std::string& Name, bool Keep)
{
    TOCISequence* sequence = SequenceForExpression(Name);
    // Without Keep each call draws a new number. With Keep, repeated requests within one record
    // return the number drawn first: if the first call got 41, the second also gets 41, even if
    // the name is written in another case.
    if (!Keep)
        return sequence->TakeValue();
    // Names as the database tells its readers apart.
    for (const auto& pending : FPendingSequences)
        if (AnsiCompareText(pending.first, Name) == 0)
            return pending.second;
    const double value = sequence->TakeValue();
    FPendingSequences.emplace_back(Name, value);
    return value;
}

void TOCIDataSet::DoAfterPost()
{
    // The posted record used its numbers: the next record takes new ones.
    FPendingSequences.clear();
    // The inherited call runs the AfterPost event. The list is already empty by then, so a handler
    // that starts another record draws fresh numbers.
    TDataSet::DoAfterPost();
}
