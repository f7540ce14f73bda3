// TOCICustomQuery: the statement data set whose statement comes from SQL text, with its
// parameters, macros, master link and record count; and the column-list hook it answers.
#include "oracle/OciLibQuery.h"

#include "framework/SysUtils.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibUpdateSQL.h"
#include "oracle/OciLibWrapper.h"

#include <algorithm>
#include <utility>

namespace {

const char kCircularDataLink[] = "データ間の循環参照は許されません";

// OCI statement types.
constexpr ub2 kStmtSelect = 1;
constexpr ub2 kStmtBegin = 8;
constexpr ub2 kStmtDeclare = 9;

// Blocks return no rows of their own; for them the rowset comes from a cursor parameter instead of
// the statement itself.
bool IsBlock(ub2 Type) { return Type == kStmtBegin || Type == kStmtDeclare; }

// Sets a flag for a scope and clears it on every path.
class TFlagScope
{
public:
    // The destructor writes false rather than the earlier value, so scopes on the same flag must
    // not nest; ProcessSQL and ExpandMacros test their flags before entering.
    explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    // A copy would clear the flag when it died, while the first scope was still running.
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

void QueryColumnList(const std::string& DatabaseName, TStrings* List, const std::string& ObjectName)
{
    TOCIQuery query(nullptr);
    query.SetDatabaseName(DatabaseName);
    // The name is plain text here, neither parameters nor macros.
    query.SetParamCheck(false);
    query.SetMacroCheck(false);
    query.FetchParams()->SetRowsetSize(1);
    // The false condition keeps rows away while the open query still describes its columns, which
    // is all the loop below reads.
    query.SQL()->Add("select * from " + ObjectName + " where 1 = 0");
    query.Open();
    for (int i = 0; i < query.FieldCount(); ++i)
        List->Add(query.Fields()->Fields(i)->FieldName());
}

// Initialising this constant runs the installation during static initialisation; the comma
// expression only supplies a value to store.
const bool kHooksInstalled = (InstallOCIQueryHooks(), true);

} // namespace

void InstallOCIQueryHooks()
{
    OCIDatabaseHooks().ColumnList = QueryColumnList;
}

// --- TOCIQueryDataLink

void TOCIQueryDataLink::ActiveChanged()
{
    FQuery->MasterChanged();
}

void TOCIQueryDataLink::RecordChanged(TField* Field)
{
    // A null Field means the record as a whole changed. An edit to a single master field does not
    // reopen the detail.
    if (!Field)
        FQuery->MasterChanged();
}

void TOCIQueryDataLink::CheckBrowseMode()
{
    if (FQuery->Active())
        FQuery->CheckBrowseMode();
}

// --- TOCICustomQuery

TOCICustomQuery::TOCICustomQuery(TComponent* AOwner) : TOCIStatementDataSet(AOwner)
{
    // Both handlers capture this, so the destructor has to detach them before the members go.
    FSQL.SetOnChange([this](TObject*) { SQLChanged(); });
    FMacros.SetOnChange([this] { ExpandMacros(); });
    // FNested is looked up with Find, which needs a sorted list.
    FNested.SetSorted(true);
}

// Disconnecting comes first, while virtual calls still reach this class and its members exist. The
// handlers are then cleared so that tearing down the lists cannot start ProcessSQL or ExpandMacros
// on a half-destroyed query.
TOCICustomQuery::~TOCICustomQuery()
{
    // The base destructor no longer reaches FreeStatement.
    CallAtBoundary(this, [this] { Disconnect(); });
    FSQL.SetOnChange(nullptr);
    FMacros.SetOnChange(nullptr);
    FOwnUpdateSQL.reset();
}

TOCIUpdateSQL* TOCICustomQuery::OwnUpdateSQL()
{
    if (!FOwnUpdateSQL) {
        FOwnUpdateSQL = std::make_unique<TOCIUpdateSQL>(nullptr);
        FOwnUpdateSQL->SetDataSet(this);
    }
    return FOwnUpdateSQL.get();
}

TOCIUpdateObject* TOCICustomQuery::GetUpdateObject()
{
    if (TOCIUpdateObject* object = UpdateObject())
        return object;
    return OwnUpdateSQL();
}

TUpdateMode TOCICustomQuery::UpdateMode()
{
    // The mode lives in the update object, not in the query, so assigning another UpdateObject can
    // change what is read here. GetUpdateObject creates the fallback when needed.
    return GetUpdateObject()->UpdateMode();
}

void TOCICustomQuery::SetUpdateMode(TUpdateMode Value)
{
    GetUpdateObject()->SetUpdateMode(Value);
}

void TOCICustomQuery::Loaded()
{
    // SQLChanged ignores edits during loading, so the text is processed here. This runs before the
    // inherited Loaded so that ProcessSQL can still see the loading state and skip its disconnect.
    // At design time an error is reported instead of thrown, and loading goes on.
    try {
        if (FSQL.Count() > 0 && FText.empty())
            ProcessSQL();
    } catch (...) {
        if (!(ComponentState() & csDesigning))
            throw;
        ApplicationHandleCurrentException(this);
    }
    TOCIStatementDataSet::Loaded();
}

void TOCICustomQuery::SetUnidirectional(bool Value)
{
    TOCIStatementDataSet::SetUnidirectional(Value);
    // Only turning the mode on touches FetchAll; turning it off does not restore the earlier
    // setting.
    if (Value)
        FetchParams()->SetFetchAll(false);
}

bool TOCICustomQuery::IsLinkedTo(TDataSource* Source) const
{
    // Follows the chain of masters upwards. If B already follows A, giving A a source over B
    // visits B, then B's source, and finds A: a circle. The walk ends at a missing source or data
    // set, or at a data set that is not a query.
    while (Source) {
        TDataSet* dataSet = Source->DataSet();
        if (!dataSet)
            return false;
        if (dataSet == this)
            return true;
        auto* query = dynamic_cast<TOCICustomQuery*>(dataSet);
        Source = query ? query->DataSource() : nullptr;
    }
    return false;
}

void TOCICustomQuery::SetDataSource(TDataSource* Value)
{
    if (Value && IsLinkedTo(Value))
        DatabaseError(kCircularDataLink, this);
    FDataLink.SetDataSource(Value);
}

void TOCICustomQuery::MasterChanged()
{
    if (!Active())
        return;
    TDataSet* master = FDataLink.DataSet();
    // A master in dsSetKey holds search values in its fields, not a record to follow.
    if (!master || !master->Active() || master->State() == dsSetKey)
        return;
    ReopenQuietly();
}

// --- SQL text

void TOCICustomQuery::SQLChanged()
{
    // Inside an update block the single change notices are ignored, so a text built from several
    // Add calls is not parsed half-finished.
    if ((ComponentState() & csLoading) || FSQL.UpdateCount() > 0)
        return;
    ProcessSQL();
}

void TOCICustomQuery::ProcessSQL()
{
    // Changing the collections below can fire the macro handler; these flags stop it and any
    // nested change of text from starting a second pass.
    if (FExpandOnly || FRunning)
        return;
    // While loading nothing is open or prepared yet, and a disconnect would drop the stored
    // Prepared.
    if (!(ComponentState() & csLoading))
        Disconnect();
    const std::string text = FSQL.Text();
    const bool designing = (ComponentState() & csDesigning) != 0;
    const char macroChar = DataFormat()->FixedMacroChar();
    // By name, ":A + :A" yields one parameter; by number it yields two.
    const bool byName = FParams.ParamBindMode() == pbByName;
    if (FParamCheck || FMacroCheck || designing) {
        TFlagScope running(FRunning);
        std::unique_ptr<TOciParams> params;
        std::unique_ptr<TOCIMacros> macros;
        if (FParamCheck) {
            params = std::make_unique<TOciParams>(this);
            params->SetParamBindMode(FParams.ParamBindMode());
        }
        if (FMacroCheck)
            macros = std::make_unique<TOCIMacros>(this);
        // New macros are collected in macros, but substitution texts come from FMacros, which
        // holds the values set so far. A macro seen for the first time therefore expands to
        // nothing. Without a macros collection the references stay as written.
        TOCIPreprocessed found = PreprocessSQL(text, params.get(), macros.get(), &FMacros, byName,
                                               FMacroCheck, FParamCheck, macroChar, designing);
        FText = found.Text;
        FTableName = found.TableName;
        FOrderPos = found.OrderPos;
        FSourceOrderPos = found.SourceOrderPos;
        if (params) {
            // Values are carried over from the old collection before it is cleared. Parameters
            // that left the text disappear, and those still present keep their values.
            params->AssignValues(&FParams);
            FParams.Clear();
            FParams.Assign(params.get());
        }
        if (macros) {
            macros->AssignValues(&FMacros);
            FMacros.Clear();
            FMacros.Assign(macros.get());
        }
    } else {
        FText.clear();
        for (char c : text)
            if (c != '\r')
                FText += c;
        // The table and the ORDER position belong to this text too: the same scan, creating
        // and expanding nothing.
        TOCIPreprocessed found =
            PreprocessSQL(text, nullptr, nullptr, nullptr, byName, false, false, macroChar);
        FTableName = found.TableName;
        FSourceOrderPos = found.SourceOrderPos;
        FOrderPos = FSourceOrderPos;
        // Dropping each '\r' shifts the position. In "select 1\r\norder by 1" ORDER is at 11 in
        // the source; one '\r' stands before it, so it is at 10 in FText.
        if (FSourceOrderPos > 0)
            FOrderPos -= static_cast<int>(
                std::count(text.begin(), text.begin() + (FSourceOrderPos - 1), '\r'));
    }
    PropertyChanged();
}

void TOCICustomQuery::ExpandMacros()
{
    if (FRunning || FExpandOnly || (ComponentState() & csLoading) || FSQL.UpdateCount() > 0)
        return;
    TFlagScope expanding(FExpandOnly);
    // The prepared statement was made from the old text and must go before FText is replaced.
    Disconnect();
    // Nothing is created in this pass: parameters keep their objects and values, and macros are
    // read straight from FMacros. A reference to an unknown macro is dropped from the text.
    TOCIPreprocessed found =
        PreprocessSQL(FSQL.Text(), &FParams, &FMacros, &FMacros, FParams.ParamBindMode() == pbByName,
                      false, false, DataFormat()->FixedMacroChar());
    FText = found.Text;
    FTableName = found.TableName;
    FOrderPos = found.OrderPos;
    FSourceOrderPos = found.SourceOrderPos;
}

std::string TOCICustomQuery::GetSQLText()
{
    return FSQL.Text();
}

std::string TOCIQuery::GetTableName()
{
    return TableName();
}

// --- Statements

void TOCICustomQuery::CreateStatement()
{
    if (FSQL.Count() > 0 && FText.empty())
        ProcessSQL();
    FOwnStatement = std::make_unique<TOCIStatement>(Database()->Environment());
    FOwnStatement->SetOwnerComponent(this);
    FetchParams()->ApplyToStatement(FOwnStatement.get());
    SetStatement(FOwnStatement.get());
    SetRowsetHandle(nullptr);
    Statement()->Prepare(FText);
    // Binding precedes the type check because OpenBlockCursor executes the block and needs its
    // parameters. Passing false keeps BindParams from running the block as well.
    BindParams(false);
    const ub2 type = Statement()->StatementType();
    // Other statement types, and blocks without a free cursor parameter, leave the rowset null.
    if (type == kStmtSelect) {
        SetRowsetHandle(Statement());
    } else if (IsBlock(type)) {
        if (TOciParam* cursor = RowsetCursorParam())
            OpenBlockCursor(cursor);
    }
}

TOciParam* TOCICustomQuery::RowsetCursorParam() const
{
    for (int i = 0; i < FParams.Count(); ++i) {
        TOciParam* p = FParams.Items(i);
        // A cursor with a registered nested data set is read by that data set, so it cannot serve
        // as this query's rows.
        if (p->ODataType() == otCursor && !FindNested(p))
            return p;
    }
    return nullptr;
}

void TOCICustomQuery::OpenBlockCursor(TOciParam* CursorParam)
{
    TOCICustomDatabase* database = Database();
    // The block must run first: its execution opens the cursor whose handle, element 0 of the
    // parameter, the second statement then wraps.
    Statement()->Execute(database->Service(), 0, 0, false, database->AutoCommit());
    FCursorStatement =
        std::make_unique<TOCIStatement>(database->Environment(), CursorParam->CursorHandle(0));
    FCursorStatement->SetOwnerComponent(this);
    FetchParams()->ApplyToStatement(FCursorStatement.get());
    SetRowsetHandle(FCursorStatement.get());
}

void TOCICustomQuery::FreeCursorStatement()
{
    if (!FCursorStatement)
        return;
    // Columns described but never fetched still name the statement without being listed in
    // it: they let go of it here, or the next bind would reach it after it is freed.
    if (TOCIDeadCursor* cursor = Cursor())
        for (int p = 1; p <= cursor->DefineCount(); ++p)
            if (cursor->Defines(p)->Statement() == FCursorStatement.get())
                cursor->Defines(p)->Unbind();
    // The rowset pointer is cleared before the statement is destroyed, so it never dangles.
    if (RowsetHandle() == FCursorStatement.get())
        SetRowsetHandle(nullptr);
    FCursorStatement.reset();
}

void TOCICustomQuery::FreeStatement()
{
    // The cursor statement goes first because its handle belongs to a parameter of the block; the
    // owned statement is destroyed only after the base class has let go of it.
    FreeCursorStatement();
    SetRowsetHandle(nullptr);
    SetStatement(nullptr);
    FOwnStatement.reset();
}

void TOCICustomQuery::BindParams(bool ForOpen)
{
    TDataSet* master = FDataLink.DataSet();
    if (master && master->Active()) {
        for (int i = 0; i < FParams.Count(); ++i) {
            TOciParam* p = FParams.Items(i);
            // A value set explicitly wins over the master's field of the same name.
            if (p->Assigned())
                continue;
            if (TField* field = master->FindField(p->Name())) {
                p->SetOParamType(odIn);
                p->ValueFromField(field);
                // Still the master's value: the next record gives it another.
                p->SetAssigned(false);
            }
        }
    }
    // Opening a block again means running it again for a new cursor; a select needs no such step
    // here.
    const bool reopen = ForOpen && IsBlock(Statement()->StatementType());
    // The cursor the rows came from goes before its handle is replaced.
    if (reopen)
        FreeCursorStatement();
    FParams.Bind(Statement());
    for (int i = 0; i < FParams.Count(); ++i) {
        TOciParam* p = FParams.Items(i);
        if (p->ODataType() == otCursor)
            for (int e = 0; e < p->ArrayLen(); ++e)
                p->Variable()->ResetElement(e);
    }
    if (reopen)
        if (TOciParam* cursor = RowsetCursorParam())
            OpenBlockCursor(cursor);
}

void TOCICustomQuery::UnbindParams()
{
    FParams.Unbind();
}

// --- Nested data sets

void TOCICustomQuery::SetNestedActive(bool Active)
{
    // Switching a nested data set may lead back into this method, so each one is marked busy and
    // skipped on re-entry. The mark is removed on failure too, or that data set would be ignored
    // from then on.
    for (int i = 0; i < FNested.Count(); ++i) {
        auto* dataSet = static_cast<TDataSet*>(FNested.Objects(i));
        if (NestedBusy(dataSet))
            continue;
        SetNestedBusy(dataSet, true);
        try {
            dataSet->SetActive(Active);
        } catch (...) {
            SetNestedBusy(dataSet, false);
            throw;
        }
        SetNestedBusy(dataSet, false);
    }
}

bool TOCICustomQuery::NestedBusy(const TDataSet* DataSet) const
{
    return std::find(FSwitching.begin(), FSwitching.end(), DataSet) != FSwitching.end();
}

void TOCICustomQuery::SetNestedBusy(TDataSet* DataSet, bool Value)
{
    auto at = std::find(FSwitching.begin(), FSwitching.end(), DataSet);
    if (Value && at == FSwitching.end())
        FSwitching.push_back(DataSet);
    else if (!Value && at != FSwitching.end())
        FSwitching.erase(at);
}

void TOCICustomQuery::RegisterNested(const std::string& Name, TDataSet* DataSet)
{
    // The first registration under a name stays; a later one with the same name is ignored.
    int index = 0;
    if (!FNested.Find(Name, index))
        FNested.AddObject(Name, DataSet);
}

void TOCICustomQuery::UnregisterNested(const std::string& Name)
{
    int index = 0;
    if (FNested.Find(Name, index))
        FNested.Delete(index);
}

TDataSet* TOCICustomQuery::FindNested(TOciParam* Param) const
{
    std::string key = Param->Name();
    // Under pbByNumber the key is the zero-based index, so the third parameter is looked up as
    // "2". A parameter outside FParams keeps its name as key.
    if (FParams.ParamBindMode() == pbByNumber) {
        for (int i = 0; i < FParams.Count(); ++i)
            if (FParams.Items(i) == Param)
                key = std::to_string(i);
    }
    int index = 0;
    if (!FNested.Find(key, index))
        return nullptr;
    return static_cast<TDataSet*>(FNested.Objects(index));
}

// --- Record count

void TOCICustomQuery::CountRecords()
{
    // Set first, so a failing count query leaves zero rather than an old count.
    SetCachedCount(0);
    TOCIQuery query(nullptr);
    query.SetDatabaseName(DatabaseName());
    query.SetUnidirectional(true);
    query.SetParamCheck(FParamCheck);
    query.SetMacroCheck(FMacroCheck);
    {
        // The update block holds back processing until parameters, macros and the whole text are
        // in place; the values are then there to be carried over.
        TStringsUpdate update(query.SQL());
        query.SetParams(&FParams);
        query.SetMacros(&FMacros);
        query.SQL()->Add("select count(*) from (");
        // The ORDER position of the text as written: macros may have moved it in the
        // processed text.
        if (FSourceOrderPos < 1)
            query.SQL()->AddStrings(&FSQL);
        else
            query.SQL()->Add(FSQL.Text().substr(0, static_cast<size_t>(FSourceOrderPos - 1)));
        // Added as its own line, so a line comment ending the inner text cannot swallow the
        // bracket. For "select * from T order by X" ORDER is at 17, and the first 16 characters go
        // inside the brackets.
        query.SQL()->Add(")");
    }
    query.OpenExact(1);
    SetCachedCount(query.Fields()->Fields(0)->AsInteger());
}

// --- Provider operations

TParams* TOCICustomQuery::PSGetParams()
{
    if (!FPSParams)
        FPSParams = std::make_unique<TParams>(this);
    // The same list is refilled on each call, so entries from an earlier call do not survive the
    // next.
    FPSParams->Clear();
    for (int i = 0; i < FParams.Count(); ++i)
        FParams.Items(i)->AssignTo(FPSParams->Add());
    return FPSParams.get();
}

void TOCICustomQuery::PSSetParams(TParams* AParams)
{
    // A null or empty list leaves the parameters as they are, but the query still closes.
    if (AParams && AParams->Count() > 0)
        FParams.AssignParams(*AParams);
    Close();
}

void TOCICustomQuery::PSSetCommandText(const std::string& CommandText)
{
    // Setting the text fires SQLChanged, which disconnects and processes the new text.
    if (!CommandText.empty())
        FSQL.SetText(CommandText);
}
