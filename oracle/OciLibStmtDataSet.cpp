// TOCIStatementDataSet: prepares and describes the statement, opens the cursor over its rows
// and executes statements without rows.
#include "oracle/OciLibDataSet.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibSQLMon.h"
#include "oracle/OciLibWrapper.h"

#include <algorithm>

namespace {

void Notify(const TNotifyEvent& Event, TObject* Sender)
{
    if (Event)
        Event(Sender);
}

bool IsLobType(TOCIVarDataType Type)
{
    // These types keep a locator in the row instead of the value itself.
    return Type == otCLOB || Type == otBLOB || Type == otCFile || Type == otBFile;
}

} // namespace

TOCIStatementDataSet::TOCIStatementDataSet(TComponent* AOwner) : TOCIDataSet(AOwner)
{
    SetObjectView(true);
}

TOCIStatementDataSet::~TOCIStatementDataSet()
{
    // Disconnect closes and unprepares, both of which can raise; the boundary call keeps that
    // inside the destructor.
    CallAtBoundary(this, [this] { Disconnect(); });
}

void TOCIStatementDataSet::Loaded()
{
    try {
        try {
            // ChangePrepared is called directly: csLoading is still set here, so SetPrepared would
            // only store the wish again.
            if (FStreamedPrepared && !FPrepared)
                ChangePrepared(true);
        } catch (...) {
            // Loading ends whatever the prepare did, or every later Prepared would only be
            // remembered.
            TOCIDataSet::Loaded();
            throw;
        }
        TOCIDataSet::Loaded();
    } catch (const EAbort&) {
    } catch (...) {
        // A running program gets the exception. In the designer it is shown instead, so that a
        // statement that cannot be prepared does not break off the loading. An EAbort stays silent
        // in both cases.
        if (!(ComponentState() & csDesigning))
            throw;
        ApplicationHandleCurrentException(this);
    }
}

void TOCIStatementDataSet::Disconnect()
{
    // Close comes first because ChangePrepared refuses to work on an active data set.
    Close();
    Unprepare();
}

void TOCIStatementDataSet::SetPrepared(bool Value)
{
    // While properties are being read, those the statement depends on may not be set yet, so the
    // value waits for Loaded.
    if (ComponentState() & csLoading) {
        FStreamedPrepared = Value;
        return;
    }
    ChangePrepared(Value);
}

void TOCIStatementDataSet::ChangePrepared(bool Value)
{
    CheckInactive();
    if (Value == FPrepared)
        return;
    if (Value) {
        Notify(FBeforePrepare, this);
        // The attachment made here lasts as long as the data set is prepared; the unprepare branch
        // below gives it back.
        AttachDatabase();
        try {
            Trace(smPrepare, "On " + GetSQLText());
            DescribeSelectList();
        } catch (...) {
            // The statement goes before the database may disconnect.
            Release();
            DetachDatabase();
            throw;
        }
        // Set only after the describe succeeded, so a failed prepare leaves the data set
        // unprepared with nothing attached.
        FPrepared = true;
        Notify(FAfterPrepare, this);
    } else {
        Notify(FBeforeUnprepare, this);
        // Traced before the detach, while the database and its monitor can still be reached.
        Trace(smPrepare, "Off " + GetSQLText());
        FPrepared = false;
        Release();
        DetachDatabase();
        Notify(FAfterUnprepare, this);
    }
}

void TOCIStatementDataSet::Trace(int Category, const std::string& Text)
{
    if (!Database())
        return;
    TOciLibSQLMonitorClient* monitor = Database()->SQLMonitor();
    if (monitor && monitor->Active())
        monitor->AddStatement(Category, Text);
}

void TOCIStatementDataSet::DescribeSelectList()
{
    TOCICustomDatabase* database = Database();
    // StartWait is paired with one EndWait on either way out, the exception path included.
    database->StartWait();
    try {
        CreateStatement();
        // A cursor handed over from elsewhere brings its defines along, so nothing is described
        // again. It is usable only if it is open, has defines and the field definitions already
        // exist; otherwise the open fails here.
        if (FHandedCursor) {
            CursorSlot() = std::move(FHandedCursor);
            FDefines = std::move(FHandedDefines);
            TOCIDeadCursor* cursor = Cursor();
            if (!cursor->GetActive() || OCIFieldDefs()->Count() == 0 || cursor->DefineCount() == 0)
                RaiseLibraryError(OciMsg(oaeDSOpenNoRowset), this);
        } else {
            OCIFieldDefs()->Clear();
            FLobDefines = false;
            if (FRowsetHandle) {
                // A cursor is created only when there is a rowset handle. Other methods rely on
                // this: no Cursor() after Prepare means a statement without rows.
                CursorSlot() = std::make_unique<TOCIDeadCursor>();
                // Only the data set's own top-level statement is described here. For a nested data
                // set, or a handle other than FStatement, the column count is read straight away.
                if (FRowsetHandle == FStatement && !IsNested())
                    FStatement->Describe(database->Service());
                FetchParams()->ApplyToStatement(FRowsetHandle);
                const int count = static_cast<int>(FRowsetHandle->GetAttrUB4(OCI_ATTR_PARAM_COUNT));
                // Columns count from 1, and the same number serves as field number and as define
                // position. That shared number is how a field finds its variable in the cursor
                // later.
                for (int i = 1; i <= count; ++i) {
                    TOCISelectItem item(FRowsetHandle, i);
                    item.SetOwnerComponent(this);
                    item.Describe();
                    // The format is applied before the type is read, so that a type it changes
                    // reaches the field definition and the variable alike.
                    DataFormat()->ApplyToSelectItem(&item);
                    const TOCIVarDataType type = item.DataType();

                    TOCIFieldDef* def = OCIFieldDefs()->Add();
                    def->SetFieldNo(i);
                    def->SetName(item.GetAttrStr(OCI_ATTR_NAME));
                    def->SetDataType(type);
                    def->SetDataSize(static_cast<int>(item.DataSize()));
                    def->SetNullable(item.IsNullable());
                    def->SetScale(item.Scale());
                    def->SetPrecision(item.Precision());

                    auto variable = std::make_unique<TOCIVariable>(FRowsetHandle);
                    variable->SetOwnerComponent(this);
                    FetchParams()->ApplyToVariable(variable.get());
                    DataFormat()->ApplyToVariable(variable.get());
                    variable->SetPosition(i);
                    variable->SetName(def->Name());
                    variable->SetDataType(type);
                    // A size of 0 is not passed on; the variable then keeps the size it has by
                    // itself.
                    if (def->DataSize() > 0)
                        variable->SetDataSize(static_cast<ub4>(def->DataSize()));
                    variable->SetVarType(odDefine);
                    FLobDefines = FLobDefines || IsLobType(type);
                    // The cursor gets a bare pointer while FDefines owns the variable, so a
                    // variable has to leave the cursor before it is destroyed.
                    Cursor()->AddDefine(variable.get());
                    FDefines.push_back(std::move(variable));
                }
            }
        }
    } catch (...) {
        database->EndWait();
        throw;
    }
    database->EndWait();
}

void TOCIStatementDataSet::Release()
{
    if (FStatement) {
        // Each step runs in a boundary call of its own, so that a failure in one does not keep the
        // later ones from running.
        CallAtBoundary(this, [this] { SetNestedActive(false); });
        CallAtBoundary(this, [this] { UnbindParams(); });
        CallAtBoundary(this, [this] {
            // The variables go first, each leaving the cursor's define list; a cursor
            // still open is closed so that it lets them go.
            TOCIDeadCursor* cursor = Cursor();
            if (cursor && cursor->GetActive())
                cursor->Close();
            // Taken from the back: the cursor forgets the position first, then the variable is
            // destroyed.
            while (!FDefines.empty()) {
                if (cursor)
                    cursor->RemoveDefine(FDefines.back()->Position());
                FDefines.pop_back();
            }
        });
        // Whatever the steps above left, the variables and the cursor are gone now; each
        // cursor goes before the variables it points at.
        CursorSlot().reset();
        FDefines.clear();
        FHandedCursor.reset();
        FHandedDefines.clear();
        CallAtBoundary(this, [this] { FreeStatement(); });
    }
    FStatement = nullptr;
    FRowsetHandle = nullptr;
}

int TOCIStatementDataSet::StatementKind()
{
    // 0 stands for "not known": without a prepared statement there is no type to ask for.
    if (!FPrepared || !FStatement)
        return 0;
    return FStatement->StatementType();
}

void TOCIStatementDataSet::OpenDescribe()
{
    Prepare();
    // A statement without rows has nothing to describe as fields, so this is an error although the
    // prepare succeeded.
    if (!Cursor())
        RaiseLibraryError(OciMsg(oaeQDescribeNoRowset), this);
}

void TOCIStatementDataSet::ExecuteOpen()
{
    TOCICustomDatabase* database = Database();
    database->StartWait();
    try {
        Prepare();
        // Without a statement there is nothing to open; the abort ends the call without an error
        // message of its own.
        if (!FStatement)
            Abort();
        if (!Cursor())
            RaiseLibraryError(OciMsg(oaeDSOpenNoRowset), this);
        // -1 means that no count is known yet; AddRowsAffected relies on it.
        FRowsAffected = -1;
        BindTransactionManager();
        try {
            Trace(smExecute, GetSQLText());
            // Nested data sets are closed before the parameters are bound and opened again only
            // once the outer cursor is open.
            SetNestedActive(false);
            BindParams(true);
            TOCIDeadCursor* cursor = Cursor();
            // A cursor that was handed over is already open, as DescribeSelectList insists, and
            // must not be opened a second time.
            if (!cursor->GetActive())
                cursor->Open(FRowsetHandle, database->Service(), FetchParams()->RowsetSize(),
                             FetchParams()->FetchExact(), Unidirectional(), false);
            SetNestedActive(true);
        } catch (...) {
            // Only the failure path ends the execution here; after a successful open AfterExecute
            // is not called in this method.
            AfterExecute();
            throw;
        }
    } catch (...) {
        database->EndWait();
        throw;
    }
    database->EndWait();
}

void TOCIStatementDataSet::CloseRowset()
{
    // The update object's statements were prepared for this rowset's columns.
    if (TOCIUpdateObject* updater = GetUpdateObject())
        updater->ResetAll();
    // The nested data sets close before the cursor that their rows come from.
    SetNestedActive(false);
    if (Cursor() && Cursor()->GetActive())
        Cursor()->Close();
}

void TOCIStatementDataSet::DataEvent(TDataEvent Event, intptr_t Info)
{
    TOCIDataSet::DataEvent(Event, Info);
    // Held events wait for EnableControls, which sends a change of its own.
    if ((Event != deDataSetChange && Event != deDataSetScroll) || ControlsDisabled() ||
        IsEmpty() || State() != dsBrowse)
        return;
    // Each nested statement data set is brought to its remembered state once the outer one stands
    // on a row in browse state. Comparing first avoids reopening those already in that state.
    std::vector<TDataSet*> nested = NestedDataSets();
    for (TDataSet* dataSet : nested) {
        auto* statementDataSet = dynamic_cast<TOCIStatementDataSet*>(dataSet);
        if (statementDataSet && statementDataSet->Active() != statementDataSet->RememberedActive())
            statementDataSet->SetActive(statementDataSet->RememberedActive());
    }
}

// A parameter cannot be assigned to a data set: each call throws, naming the actual class.
void TOCIStatementDataSet::AssignParam(TOciParam*)
{
    // "%s を %s に代入することはできません"
    throw EConvertError("TOciParam \x82\xF0 " + ClassName() +
                        " \x82\xC9\x91\xE3\x93\xFC\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5"
                        "\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
}

void TOCIStatementDataSet::AddRowsAffected(int Rows)
{
    // The first count replaces the -1, later ones add up: from -1, counts of 3 and then 2 give 3
    // and then 5.
    FRowsAffected = FRowsAffected < 0 ? Rows : FRowsAffected + Rows;
}

// Executes a statement without rows, if need be in several runs. After a failed run OnExecError
// picks the action, and the loop goes on from the new Offset. The result is true only when the
// last action is eaExitSuccess.
bool TOCIStatementDataSet::ExecSQL(int Times, int Offset)
{
    CheckInactive();
    // This attachment is separate from the one Prepare takes and covers just the call. It comes
    // before StartWait, which already needs the database.
    AttachDatabase();
    TOCICustomDatabase* database = Database();
    TOCIExecAction action = eaExitSuccess;
    database->StartWait();
    try {
        Prepare();
        // A cursor means the statement returns rows, which must be opened rather than executed.
        if (Cursor() || !FStatement)
            RaiseLibraryError(OciMsg(oaeQExecWithRowset), this);
        try {
            FRowsAffected = -1;
            BindTransactionManager();
            Trace(smExecute, GetSQLText());
            SetNestedActive(false);
            BindParams(false);
            // Times 0 still executes once: a retried or skipped row must be counted
            // against one row, or a failure would end the loop as a success.
            const int rows = std::max(Times, 1);
            do {
                action = eaExitSuccess;
                try {
                    FStatement->Execute(database->Service(), Times, Offset, false,
                                        database->AutoCommit());
                    AddRowsAffected(FStatement->RowsProcessed());
                } catch (EOCINativeError& E) {
                    // Work done before the failure still counts, so it is added before the handler
                    // is asked. With Times 10 and Offset 0, a run that fails after 4 processed
                    // rows moves Offset to 4. eaSkip makes it 5, and the next run starts there.
                    const int processed = FStatement->RowsProcessed();
                    AddRowsAffected(processed);
                    // Preset so that without a handler, or with one that leaves the action alone,
                    // the server's error goes on to the caller.
                    action = eaReRaise;
                    Offset += processed;
                    if (FOnExecError)
                        FOnExecError(this, Times, Offset, E, action);
                    switch (action) {
                    case eaFail:
                        RaiseLibraryError(OciMsg(oaeSDSExecFailed), this);
                    case eaAbort:
                        Abort();
                    case eaSkip:
                        ++Offset;
                        break;
                    // Offset stays on the failed row, so the next run tries that row again.
                    case eaRetry:
                        break;
                    // Like a skip, but the failed row is counted as done, the handler having dealt
                    // with it.
                    case eaApplied:
                        ++Offset;
                        AddRowsAffected(1);
                        break;
                    case eaReRaise:
                        throw;
                    case eaExitSuccess:
                    case eaExitFailure:
                        break;
                    }
                }
                // After a skip or an applied row at the end no row is left, and another run would
                // start beyond the last one.
                if (Offset >= rows)
                    action = eaExitSuccess;
            } while (action != eaExitSuccess && action != eaExitFailure);
            // Nested data sets, closed before the run, come back only after a success.
            if (action == eaExitSuccess)
                SetNestedActive(true);
        } catch (...) {
            AfterExecute();
            throw;
        }
        AfterExecute();
        IncOpenCounter();
    } catch (...) {
        database->EndWait();
        // The wait ends before the detach, since the detach may be the one that disconnects the
        // database.
        DetachDatabase();
        throw;
    }
    database->EndWait();
    DetachDatabase();
    return action == eaExitSuccess;
}
