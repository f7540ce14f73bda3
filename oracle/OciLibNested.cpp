// TOCINestedDataSet: the rows of a parent's cursor parameter or cursor column.
#include "oracle/OciLibNested.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibParams.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibWrapper.h"

namespace {

// ORA-01002: the parent's statement was executed again under a cursor read from it.
bool IsFetchOutOfSequence(const EOCINativeError& E)
{
    return E.HasErrorCode(1002);
}

} // namespace

// --- The stored cursor

TOCINestedCursor::TOCINestedCursor(std::unique_ptr<TOCIDeadCursor> ACursor,
                                   std::vector<std::unique_ptr<TOCIVariable>> ADefines,
                                   std::unique_ptr<TOCIStatement> AStatement)
    : Cursor(std::move(ACursor)), Defines(std::move(ADefines)), Statement(std::move(AStatement))
{
}

// The explicit order is needed: members are destroyed in reverse order of declaration, which would
// take the statement and the variables away before the cursor that still uses them.
TOCINestedCursor::~TOCINestedCursor()
{
    Cursor.reset();
    Defines.clear();
    Statement.reset();
}

// --- Construction and links

TOCINestedDataSet::TOCINestedDataSet(TComponent* AOwner) : TOCIStatementDataSet(AOwner) {}

TOCINestedDataSet::~TOCINestedDataSet()
{
    // The statement goes while the parent can still take the cursor back into its row.
    CallAtBoundary(this, [this] { Disconnect(); });
    // The query's registry was given a pointer to this data set; left in place, the entry would
    // point to a destroyed object.
    CallAtBoundary(this, [this] { Register(false); });
}

// The parameter link wins over the field link. A field whose data set is not a
// TOCIStatementDataSet gives nullptr, so callers must test the result.
TOCIStatementDataSet* TOCINestedDataSet::Parent() const
{
    if (FParamDataSet)
        return FParamDataSet;
    if (TDataSetField* field = DataSetField())
        return dynamic_cast<TOCIStatementDataSet*>(field->DataSet());
    return nullptr;
}

// Worked out afresh at each call, since the parent's cursor can come and go. CloseRowset,
// UnbindParams and StatementOverColumn all ask it, and so agree on whether a cursor is stored in
// the row or closed.
bool TOCINestedDataSet::SharesParentCursor() const
{
    TOCIStatementDataSet* parent = DataSetField() ? Parent() : nullptr;
    return parent && parent->Cursor() && !parent->Unidirectional();
}

TOciParam* TOCINestedDataSet::ParentParam() const
{
    if (!FParamDataSet)
        return nullptr;
    TOciParams* params = FParamDataSet->Params();
    // Under pbByNumber the name is a zero-based index: "2" means the third parameter. Text that is
    // no number becomes -1 and, like an index past the end, yields nullptr.
    if (params->ParamBindMode() == pbByNumber) {
        const int index = StrToIntDef(FParamName, -1);
        return index >= 0 && index < params->Count() ? params->Items(index) : nullptr;
    }
    return params->FindParam(FParamName);
}

void TOCINestedDataSet::CheckValid()
{
    // A DataSetField passes here without a look at its data set, so StatementOverColumn tests for
    // a missing parent itself.
    if ((FParamDataSet && !ParentParam()) || (!FParamDataSet && !DataSetField()))
        RaiseLibraryError(OciMsg(oaeNDSParentInfo), this);
}

// The setters call this in pairs around a change of link: off while the old link still stands, on
// once the new one is in place. Each call works on the links as they are at that moment, so both
// the old and the new parent are disconnected if needed.
void TOCINestedDataSet::Register(bool On)
{
    // The registry is keyed by name, so a query without a parameter name is not registered yet;
    // SetParamName does it later.
    if (FParamDataSet && !FParamName.empty()) {
        if (On)
            FParamDataSet->RegisterNested(FParamName, this);
        else
            FParamDataSet->UnregisterNested(FParamName);
    }
    TOCIStatementDataSet* parent = Parent();
    if (!parent)
        return;
    // A query prepared before this data set took its cursor parameter reads that cursor as
    // its own rowset: it is prepared again without it.
    if (parent->Active() || (parent == FParamDataSet && parent->Prepared()))
        parent->Disconnect();
    if (On) {
        SetDatabaseName(parent->DatabaseName());
        SetTransactionManager(parent->TransactionManager());
    }
}

void TOCINestedDataSet::DisconnectUnlessLoading()
{
    // While the component is being loaded, its properties arrive one by one and the links are
    // still incomplete, so nothing is disconnected then.
    if (!(ComponentState() & csLoading))
        Disconnect();
}

// The two kinds of link exclude each other: setting a query clears the field, and setting a field
// clears query and name. The equality test at the top of each setter ends these mutual calls.
void TOCINestedDataSet::SetParamDataSet(TOCICustomQuery* Value)
{
    if (Value == FParamDataSet)
        return;
    DisconnectUnlessLoading();
    SetDataSetField(nullptr);
    Register(false);
    if (FParamDataSet)
        RemoveFreeNotification(FParamDataSet);
    FParamDataSet = Value;
    // Asks the query to report its destruction, upon which Notification clears the pointer. The
    // request to the former query is withdrawn above.
    if (FParamDataSet)
        FreeNotification(FParamDataSet);
    Register(true);
}

void TOCINestedDataSet::SetParamName(const std::string& Value)
{
    if (Value == FParamName)
        return;
    DisconnectUnlessLoading();
    SetDataSetField(nullptr);
    // Must run before the name changes, or the entry under the old name would stay in the
    // registry.
    Register(false);
    FParamName = Value;
    Register(true);
}

void TOCINestedDataSet::SetDataSetField(TDataSetField* Value)
{
    if (Value == DataSetField())
        return;
    DisconnectUnlessLoading();
    if (Value) {
        SetParamDataSet(nullptr);
        SetParamName(std::string());
    }
    Register(false);
    TOCIStatementDataSet::SetDataSetField(Value);
    Register(true);
}

void TOCINestedDataSet::AssignParam(TOciParam* Param)
{
    // A parameter list owned by something other than a TOCICustomQuery gives nullptr here, which
    // leaves this data set without a parameter link to follow.
    auto* query = dynamic_cast<TOCICustomQuery*>(Param->Collection()->Owner());
    std::string name = Param->Name();
    // With binding by number the position stands in for the name: the third parameter is stored as
    // "2", the form ParentParam reads back.
    if (query && query->ParamBindMode() == pbByNumber)
        for (int i = 0; i < query->Params()->Count(); ++i)
            if (query->Params()->Items(i) == Param)
                name = std::to_string(i);
    SetParamDataSet(query);
    SetParamName(name);
}

void TOCINestedDataSet::Assign(TPersistent* Source)
{
    if (auto* field = dynamic_cast<TDataSetField*>(Source)) {
        SetDataSetField(field);
        return;
    }
    TOCIStatementDataSet::Assign(Source);
}

void TOCINestedDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
    TOCIStatementDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParamDataSet)
        FParamDataSet = nullptr;
}

// --- The busy mark

bool TOCINestedDataSet::Busy() const
{
    return FParamDataSet && FParamDataSet->NestedBusy(this);
}

void TOCINestedDataSet::SetBusy(bool Value)
{
    if (FParamDataSet)
        FParamDataSet->SetNestedBusy(this, Value);
}

// --- Statement operations

void TOCINestedDataSet::CountRecords()
{
    SetCachedCount(WalkCount());
}

// Drops the old statement, then lets one of the two sources fill FOwnStatement. The column source
// may leave it empty when the parent has no usable row; the data set then has no statement, and
// that is not an error here. The same object serves as statement and as rowset handle.
void TOCINestedDataSet::CreateStatement()
{
    CheckValid();
    FOwnStatement.reset();
    SetStatement(nullptr);
    SetRowsetHandle(nullptr);
    if (FParamDataSet)
        StatementOverParam();
    else if (DataSetField())
        StatementOverColumn();
    if (FOwnStatement) {
        // Also needed for a statement taken back from the parent's row, whose owner was switched
        // to the parent when it was stored.
        FOwnStatement->SetOwnerComponent(this);
        FetchParams()->ApplyToStatement(FOwnStatement.get());
        SetStatement(FOwnStatement.get());
        SetRowsetHandle(FOwnStatement.get());
    }
}

void TOCINestedDataSet::StatementOverParam()
{
    // When the mark is already set, the query is running or switching its nested data sets, so the
    // block is not executed a second time and its cursor is just read.
    if (!Busy()) {
        SetBusy(true);
        try {
            FParamDataSet->Close();
            // The qualified name bypasses virtual dispatch and runs the base class's ExecSQL, not
            // an override of the query.
            FParamDataSet->TOCIStatementDataSet::ExecSQL(0, 0);
        } catch (...) {
            // A mark left set after a failure would make later opens skip the execution of the
            // block.
            SetBusy(false);
            throw;
        }
        SetBusy(false);
    }
    TOciParam* param = ParentParam();
    FOwnStatement = std::make_unique<TOCIStatement>(Database()->Environment(), param->CursorHandle(0));
}

void TOCINestedDataSet::StatementOverColumn()
{
    SetHandedCursor(nullptr);
    FHasRowPos = false;
    TOCIStatementDataSet* parent = Parent();
    TOCIDeadCursor* cursor = parent ? parent->Cursor() : nullptr;
    if (!cursor)
        return;
    // Two cases. Normally the row is that of the parent's current buffer, and a parent that is
    // empty or in another state, such as inserting, gives none. If the parent is not active but
    // its cursor already is, there is no current buffer to ask, and the cursor's first row is
    // used.
    if (parent->Active() || !cursor->GetActive()) {
        const TDataSetState state = parent->State();
        if ((state == dsBrowse || state == dsBlockRead) && !parent->IsEmpty()) {
            // The row of the parent's active record.
            if (const TOCIBookmark* row = parent->RowAddress(parent->CurrentBuffer())) {
                FRowPos = *row;
                FHasRowPos = true;
            }
        }
    } else {
        cursor->First();
        if (!cursor->Eof()) {
            FRowPos = cursor->Position();
            FHasRowPos = true;
        }
    }
    if (!FHasRowPos)
        return;
    const int column = DataSetField()->FieldNo();
    if (SharesParentCursor() && parent->State() != dsInsert) {
        if (auto* stored = dynamic_cast<TOCINestedCursor*>(cursor->GetRowObject(&FRowPos, column))) {
            // Taken back whole: the row holds nothing until this data set stores it again.
            cursor->SetRowObject(&FRowPos, column, nullptr);
            // Owns the emptied shell, which is freed on leaving the block once its parts have
            // moved out.
            std::unique_ptr<TOCINestedCursor> owned(stored);
            for (auto& variable : owned->Defines)
                variable->SetOwnerComponent(this);
            FOwnStatement = std::move(owned->Statement);
            SetHandedCursor(std::move(owned->Cursor), std::move(owned->Defines));
            // An open that found no row (the parent inserting) cleared the descriptions.
            OCIFieldDefs()->Clear();
            for (int i = 0; i < owned->Columns.Count(); ++i)
                OCIFieldDefs()->Add()->Assign(*owned->Columns.Items(i));
            return;
        }
    }
    ub4 length = 0;
    void* address = nullptr;
    // The column's data is itself a handle, so the address read from the row is dereferenced once.
    // Without an address the statement is made over a null handle.
    cursor->ReadFieldAddress(&FRowPos, column, length, address);
    void* handle = address ? *static_cast<void**>(address) : nullptr;
    FOwnStatement = std::make_unique<TOCIStatement>(Database()->Environment(), handle);
}

// The counterpart of StatementOverColumn: it packs cursor, variables, statement and column
// descriptions into one object and stores it in the parent's row found at opening. A later visit
// to that row takes it back instead of starting from the raw handle.
void TOCINestedDataSet::UnbindParams()
{
    if (FParamDataSet || DataSetField())
        CheckValid();
    // A cursor whose open failed has nothing to give again: it goes with this data set.
    if (!SharesParentCursor() || !FHasRowPos || !Cursor() || !Cursor()->GetActive())
        return;
    TOCIStatementDataSet* parent = Parent();
    TOCIDeadCursor* parentCursor = parent->Cursor();
    const int column = DataSetField()->FieldNo();
    // A parent that let its rows go already took this cursor's handle with them.
    if (!parentCursor->GetActive() || !parentCursor->RowExists(&FRowPos))
        return;
    std::unique_ptr<TOCIDeadCursor> cursor = std::move(CursorSlot());
    // The stored cursor can outlive this data set, so it must not keep callbacks installed for it.
    cursor->SetOnApplyRow(nullptr);
    cursor->SetOnApplyError(nullptr);
    auto stored = std::make_unique<TOCINestedCursor>(std::move(cursor), TakeDefines(),
                                                     std::move(FOwnStatement));
    for (int i = 0; i < OCIFieldDefs()->Count(); ++i)
        stored->Columns.Add()->Assign(*OCIFieldDefs()->Items(i));
    // Errors of a stored cursor reach the parent, which outlives its rows.
    if (stored->Statement)
        stored->Statement->SetOwnerComponent(parent);
    for (auto& variable : stored->Defines)
        variable->SetOwnerComponent(parent);
    // Holds whatever the row stored before, so that it is freed at the end of this method, after
    // the row has received its replacement; release() passes the new object to the row.
    std::unique_ptr<TObject> previous(parentCursor->GetRowObject(&FRowPos, column));
    parentCursor->SetRowObject(&FRowPos, column, stored.release());
    SetStatement(nullptr);
    SetRowsetHandle(nullptr);
    SetHandedCursor(nullptr);
    // With no row position, a repeated call returns early and stores nothing twice.
    FHasRowPos = false;
}

void TOCINestedDataSet::FreeStatement()
{
    // The base class's pointers are cleared before the object they refer to is destroyed. After
    // UnbindParams has stored the statement, FOwnStatement is already empty and the reset does
    // nothing.
    SetStatement(nullptr);
    SetRowsetHandle(nullptr);
    FOwnStatement.reset();
}

void TOCINestedDataSet::CloseRowset()
{
    if (SharesParentCursor()) {
        // The cursor stays open, to be stored in the parent's row and read again from there.
        if (TOCIUpdateObject* updater = GetUpdateObject())
            updater->ResetAll();
        SetNestedActive(false);
    } else {
        TOCIStatementDataSet::CloseRowset();
    }
    Unprepare();
}

// --- Data events

void TOCINestedDataSet::DataEvent(TDataEvent Event, intptr_t Info)
{
    // Keeps the open or closed state from before a scroll. Changes made by OnParentScroll itself
    // are left out through FRefreshing, so a close caused by an empty parent does not count as the
    // user's own.
    if (Event == deUpdateState && State() < dsEdit && !FRefreshing)
        FRememberedActive = Active();
    try {
        if (Event == deParentScroll)
            OnParentScroll();
        TOCIStatementDataSet::DataEvent(Event, Info);
    } catch (const EOCINativeError& E) {
        if (!IsFetchOutOfSequence(E))
            throw;
        // Closed as by its user: the parent's next scroll does not open it again.
        Close();
        FRememberedActive = false;
    }
}

void TOCINestedDataSet::OnParentScroll()
{
    // Must be lowered on both ways out, or DataEvent would stop recording FRememberedActive.
    FRefreshing = true;
    try {
        TOCIStatementDataSet* parent = Parent();
        if (!parent || parent->IsEmpty() || parent->State() != dsBrowse) {
            Close();
        } else {
            ReopenQuietly();
        }
    } catch (...) {
        FRefreshing = false;
        throw;
    }
    FRefreshing = false;
}

// --- Provider operations

void TOCINestedDataSet::PSExecute()
{
    if (FParamDataSet)
        FParamDataSet->ExecSQL();
}

TParams* TOCINestedDataSet::PSGetParams()
{
    if (!FParamDataSet)
        return nullptr;
    auto params = std::make_unique<TParams>(this);
    TOciParams* own = FParamDataSet->Params();
    for (int i = 0; i < own->Count(); ++i) {
        TOciParam* p = own->Items(i);
        // In both switches, continue belongs to the enclosing loop: a parameter of another
        // direction or type, such as a cursor, is skipped whole.
        switch (p->ParamType()) {
        case ptInput:
        case ptOutput:
        case ptInputOutput:
        case ptResult: break;
        default: continue;
        }
        switch (p->ODataType()) {
        case otSmallInt:
        case otInteger:
        case otFloat:
        case otBCD:
        case otNumber:
        case otString:
        case otChar:
        case otDateTime:
        case otLong:
        case otROWID: break;
        default: continue;
        }
        TParam* item = params->CreateParam(p->DataType(), p->Name(), p->ParamType());
        if (p->IsNull())
            item->Clear();
        else
            item->SetValue(p->Value());
    }
    // Frees the list of the previous call, so pointers obtained from it are no longer valid.
    FPSParams = std::move(params);
    return FPSParams.get();
}

void TOCINestedDataSet::PSSetParams(TParams* AParams)
{
    if (!FParamDataSet || !AParams)
        return;
    for (int i = 0; i < AParams->Count(); ++i) {
        TParam* p = AParams->Items(i);
        FParamDataSet->Params()->ParamByName(p->Name())->SetValue(p->IsNull() ? Variant::Null() : p->Value());
    }
}
