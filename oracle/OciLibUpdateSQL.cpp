/*
 * Builds and runs the statements that lock, unlock, update, insert, delete and refresh the current
 * row of a data set. For each kind it keeps a text, its parameter definitions and a private query,
 * and a text that is missing is generated from the data set's fields on first need. Execute lets a
 * handler take over, starts a transaction for a pessimistic lock and hands over to RunStatement,
 * which gets the text, fills the parameters, runs the query and copies server values back into the
 * row. FGenerating tells the class's own edits of a text from the application's, and FValues
 * points the generators at a delta while one is being written. Values must be set before a user
 * text is prepared, and a generated WHERE clause can be reused only for a row with the same
 * pattern of nulls.
 */
#include "oracle/OciLibUpdateSQL.h"

#include "framework/SysUtils.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibBuff.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibParams.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibTrans.h"
#include "oracle/OciLibUtil.h"

#include <cctype>

namespace {

// Statement types as the server reports them.
constexpr int kStmtSelect = 1, kStmtUpdate = 2, kStmtDelete = 3, kStmtInsert = 4,
              kStmtBegin = 8, kStmtDeclare = 9;

// Both prefixes must be upper case, because StartsNoCase folds only the text it tests, and four
// characters long, because FieldOfParam cuts off exactly four.
const char kOldPrefix[] = "OLD_";
const char kNewPrefix[] = "NEW_";

// Uses the field's origin, not its name, since an aliased column is known to the table by its
// origin. The quotes keep its case and let it contain reserved words.
std::string Column(TField* F)
{
    return "\"" + F->Origin() + "\"";
}

std::string Join(const std::vector<std::string>& Items, const char* Sep)
{
    std::string s;
    for (const std::string& item : Items) {
        if (!s.empty())
            s += Sep;
        s += item;
    }
    return s;
}

// Prefix must be given in upper case: "old_ID" matches "OLD_", but nothing would match a prefix
// with lower-case letters.
bool StartsNoCase(const std::string& S, const char* Prefix)
{
    size_t n = std::char_traits<char>::length(Prefix);
    if (S.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(S[i])) != Prefix[i])
            return false;
    return true;
}

// An exception that is no EOCINativeError gives false, so callers can pass whatever they caught.
bool HasServerCode(const Exception& E, int Code)
{
    auto* native = dynamic_cast<const EOCINativeError*>(&E);
    return native && native->HasErrorCode(Code);
}

// Oracle's ORA-00054: resource busy.
bool IsResourceBusy(const Exception& E) { return HasServerCode(E, 54); }

// In these types the row buffer holds a handle or locator, not the value. Such fields are
// therefore kept out of comparisons, WHERE clauses and plain value copies.
bool IsHandleCode(TOCIVarDataType Type)
{
    return Type == otCursor || Type == otNestedDataSet || Type == otCLOB || Type == otBLOB ||
           Type == otCFile || Type == otBFile;
}

} // namespace

TOCIUpdateSQL::TOCIUpdateSQL(TComponent* AOwner) : TOCIUpdateObject(AOwner)
{
    for (int k = 0; k < kKinds; ++k) {
        FKinds[k].Params = std::make_unique<TOciParams>();
        const auto kind = static_cast<TOCISQLKind>(k);
        // The kind is captured by value, so an edit of one list marks and resets that kind alone.
        FKinds[k].SQL.SetOnChange([this, kind](TObject*) { SQLChanged(kind); });
    }
}

TOCIUpdateSQL::~TOCIUpdateSQL()
{
    for (auto& kind : FKinds) {
        // The handler captures this and must be gone before the lists are destroyed. The queries
        // are owned components, deleted here while FKinds still exists for Notification to search.
        kind.SQL.SetOnChange(nullptr);
        delete kind.Query;
        kind.Query = nullptr;
    }
}

void TOCIUpdateSQL::Notification(TComponent* AComponent, TOperation Operation)
{
    TOCIUpdateObject::Notification(AComponent, Operation);
    // A query freed from elsewhere is forgotten here; otherwise the next reset would delete it a
    // second time.
    if (Operation == opRemove)
        for (auto& kind : FKinds)
            if (kind.Query == AComponent)
                kind.Query = nullptr;
}

// --- Properties

void TOCIUpdateSQL::SQLChanged(TOCISQLKind Kind)
{
    // Edits made by the class itself are not the application's and must not set UserAssigned.
    if (FGenerating)
        return;
    // Clearing a list counts as an edit too, so UserAssigned can be true with an empty text. The
    // reset then keeps the user text and drops the query built from the previous one.
    FKinds[Kind].UserAssigned = true;
    ResetSQL(Kind);
}

void TOCIUpdateSQL::SetSQL(TOCISQLKind Kind, TStrings* Value)
{
    FKinds[Kind].SQL.Assign(Value);
}

void TOCIUpdateSQL::SetTableName(const std::string& Value)
{
    if (Value == FTableName)
        return;
    // Runs before the assignment, so if the check raises, the old name and its texts stay in force
    // together.
    CheckPropertyChange();
    FTableName = Value;
    ResetAll();
}

void TOCIUpdateSQL::SetUpdateMode(TUpdateMode Value)
{
    if (Value == FUpdateMode)
        return;
    CheckPropertyChange();
    FUpdateMode = Value;
    // The mode decides which columns WhereFields picks, so generated texts no longer fit.
    ResetAll();
}

void TOCIUpdateSQL::SetLockMode(TOCILockMode Value)
{
    if (Value == FLockMode)
        return;
    CheckPropertyChange();
    FLockMode = Value;
    // No other generator reads the lock mode, so the remaining texts and their prepared queries
    // are kept.
    ResetSQL(skLock);
    ResetSQL(skUnlock);
}

void TOCIUpdateSQL::SetLockPoint(TOCILockPoint Value)
{
    if (Value == FLockPoint)
        return;
    CheckPropertyChange();
    FLockPoint = Value;
    ResetSQL(skLock);
    ResetSQL(skUnlock);
}

void TOCIUpdateSQL::ResetSQL(TOCISQLKind Kind)
{
    bool def = true;
    // A handler that clears def keeps both the text and the query. RunStatement therefore checks
    // the null pattern again before it reuses a kept text.
    if (FOnDisconnect)
        FOnDisconnect(this, Kind, def);
    if (!def)
        return;
    TKind& k = FKinds[Kind];
    if (!k.UserAssigned) {
        // Raised around the clear so that SQLChanged does not take it for an edit by the
        // application and mark the kind as user text.
        ++FGenerating;
        k.SQL.Clear();
        --FGenerating;
    }
    // The query goes even when a user text stays, since it was built from settings that may have
    // changed. GetQuery creates a new one on demand.
    delete k.Query;
    k.Query = nullptr;
}

void TOCIUpdateSQL::ResetAll()
{
    if (ComponentState() & csDestroying)
        return;
    for (int k = 0; k < kKinds; ++k)
        ResetSQL(static_cast<TOCISQLKind>(k));
}

TOCIStatementDataSet* TOCIUpdateSQL::CheckDataSet()
{
    if (!FDataSet)
        RaiseLibraryErrorFmt(this, OciMsg(oaeUpsCannotGenerate), SQLKindName(FCurrentKind));
    return FDataSet;
}

std::string TOCIUpdateSQL::UpdateTable()
{
    // An explicit table name wins over the one the data set reports.
    return FTableName.empty() ? FDataSet->GetTableName() : FTableName;
}

// --- Field classes

TOCIVarDataType TOCIUpdateSQL::OCIType(TField* F)
{
    return FDataSet->FieldOCIType(F);
}

// Calculated fields and fields without an origin have no column to name. Every generator passes
// its fields through this test, directly or by way of IsUpdatable or IsWhereEligible.
bool TOCIUpdateSQL::IsUsable(TField* F)
{
    // A delta names only the fields it carries.
    return F->FieldKind() == fkData && !F->Origin().empty() &&
           (!FValues || FValues->FindField(F->FieldName()));
}

bool TOCIUpdateSQL::IsUpdatable(TField* F)
{
    return IsUsable(F) && (F->ProviderFlags() & pfInUpdate);
}

bool TOCIUpdateSQL::IsHandleTyped(TField* F)
{
    return IsHandleCode(OCIType(F));
}

// LOB, file, cursor and LONG columns cannot be compared with "=" in a WHERE clause, so they are
// left out whatever their provider flags say.
bool TOCIUpdateSQL::IsWhereEligible(TField* F)
{
    const TOCIVarDataType type = OCIType(F);
    return IsUsable(F) && !IsHandleTyped(F) && type != otLong && type != otLongRaw &&
           (F->ProviderFlags() & (pfInWhere | pfInKey));
}

// Gives the delta's field of the same name while a delta is being written. It is null if the delta
// lacks the field, and OldOf and NewOf dereference it, so the field must have passed IsUsable
// first.
TField* TOCIUpdateSQL::ValueField(TField* F)
{
    return FValues ? FValues->FindField(F->FieldName()) : F;
}

Variant TOCIUpdateSQL::OldOf(TField* F)
{
    return ValueField(F)->OldValue();
}

Variant TOCIUpdateSQL::NewOf(TField* F)
{
    TField* field = ValueField(F);
    Variant value = field->NewValue();
    // An empty value means the field was not assigned, so the old value still holds. A null is
    // different: it is a real new value and is returned as it is.
    return value.IsEmpty() ? field->OldValue() : value;
}

bool TOCIUpdateSQL::IsChanged(TField* F)
{
    return !VarEqualTolerant(OldOf(F), NewOf(F));
}

// RunReadBack tests the same version limit and refreshes with a select where this returns false
// because of an older server.
bool TOCIUpdateSQL::ReturningUsed()
{
    if (FRefreshMode != rmReturning)
        return false;
    TOCICustomDatabase* db = FDataSet->Database();
    return db && db->GetServerVersion() >= 800000000;
}

bool TOCIUpdateSQL::IsReturned(TField* F)
{
    // An autoincrement field is read back in any case, a default field only while it has no value
    // of its own. With a delta the null test must use the delta's value, as the data set stands on
    // another record.
    return (F->AutoGenerateValue() == arAutoInc ||
            (F->AutoGenerateValue() == arDefault &&
             (FValues ? VarIsNull(NewOf(F)) : F->IsNull()))) &&
           ReturningUsed();
}

// --- Parameter names

std::string TOCIUpdateSQL::ParamName(const std::string& Prefix, const std::string& FieldName,
                                     int Index)
{
    // Names are limited to 30 bytes. With "OLD_", a 28-byte field name and index 7, the full name
    // has 32 bytes; the suffix "_$7" leaves room for 27, and the result has exactly 30.
    // FieldOfParam finds the field again through the index.
    std::string name = Prefix + FieldName;
    if (name.size() <= 30)
        return name;
    std::string suffix = "_$";
    suffix += std::to_string(Index);
    const size_t room = 30 - suffix.size();
    // Oracle counts bytes; a double-byte character that does not fit whole is left out.
    size_t cut = 0;
    while (cut < name.size()) {
        const size_t step =
            IsLeadByte(static_cast<unsigned char>(name[cut])) && cut + 1 < name.size() ? 2 : 1;
        // With room for 27 bytes and 26 taken, a double-byte character would reach 28, so the cut
        // stays at 26 and the final name is one byte shorter than allowed.
        if (cut + step > room)
            break;
        cut += step;
    }
    return name.substr(0, cut) + suffix;
}

std::string TOCIUpdateSQL::AddParam(TOCISQLKind Kind, TField* F, bool Old, bool Quoted,
                                    TOCIVarType Dir)
{
    // Registers the parameter's definition for the kind and returns the placeholder to put in the
    // text, so text and definitions cannot drift apart.
    TOciParams* params = FKinds[Kind].Params.get();
    const std::string name =
        ParamName(Old ? kOldPrefix : kNewPrefix, F->FieldName(), FDataSet->Fields()->IndexOf(F));
    // One name can occur twice in a statement. An update that sets a field and also returns it
    // asks first for odIn, then for odRet, and the parameter becomes odInOut, which both
    // SetParamValues and ReadBack handle.
    if (TOciParam* p = params->FindParam(name)) {
        if (p->OParamType() != Dir)
            p->SetOParamType(odInOut);
    } else {
        TOCIVarDataType type = OCIType(F);
        int size = 0;
        // A field with a column number takes type and size from ColumnInfo; any other keeps its
        // field type and size 0.
        if (F->FieldNo() > 0) {
            std::string column;
            FDataSet->ColumnInfo(F->FieldNo(), column, type, size);
        }
        // A rowid is exchanged in its text form, which is 18 characters long.
        if (type == otROWID) {
            type = otString;
            size = 18;
        }
        params->AddParam(type, size, name, Quoted, false, Dir);
    }
    return Quoted ? ":\"" + name + "\"" : ":" + name;
}

// --- Generators

std::vector<TField*> TOCIUpdateSQL::WhereFields()
{
    std::vector<TField*> result;
    TFields* fields = FDataSet->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        if (!IsWhereEligible(f))
            continue;
        // Key fields pass in every mode. With a key ID, a changed NAME and an unchanged CITY,
        // upWhereKeyOnly gives ID, upWhereChanged gives ID and NAME, and the remaining mode gives
        // all three.
        const bool key = f->ProviderFlags() & pfInKey;
        if (FUpdateMode == upWhereKeyOnly && !key)
            continue;
        if (FUpdateMode == upWhereChanged && !key && !IsChanged(f))
            continue;
        result.push_back(f);
    }
    return result;
}

// A generated WHERE clause fits only rows whose old values are null where its row's were: a
// text kept from one row is written again for a row with other nulls.
std::string TOCIUpdateSQL::WhereShape()
{
    // Field 0 with a value and field 2 with a null give "0V2N". The letters also separate the
    // indexes, and a different choice of fields changes the string as well.
    std::string shape;
    for (TField* f : WhereFields()) {
        shape += std::to_string(FDataSet->Fields()->IndexOf(f));
        shape += OldOf(f).IsNull() ? 'N' : 'V';
    }
    return shape;
}

std::string TOCIUpdateSQL::WhereLine(TOCISQLKind Kind)
{
    std::vector<std::string> terms;
    for (TField* f : WhereFields()) {
        // In SQL "= null" matches no row, so a null needs its own test. It adds no parameter,
        // which is why the text depends on the row's nulls.
        if (OldOf(f).IsNull())
            terms.push_back(Column(f) + " is null");
        else
            terms.push_back(Column(f) + " = " + AddParam(Kind, f, true, Kind != skRefresh, odIn));
    }
    // Without a condition the statement would touch every row of the table, so it is refused.
    if (terms.empty())
        RaiseLibraryError(OciMsg(oaeQUniqueKeyUpdate), this);
    // RunStatement compares this with the current row's shape before it reuses the text.
    FKinds[Kind].WhereShape = WhereShape();
    return "where " + Join(terms, " and ");
}

void TOCIUpdateSQL::AddReturning(TOCISQLKind Kind, TStrings* Lines)
{
    if (!ReturningUsed())
        return;
    std::vector<std::string> columns, params;
    TFields* fields = FDataSet->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        if (!IsUsable(f))
            continue;
        // An insert also asks for the new row's rowid and for its LOB and other handle fields:
        // LOBs go in empty, and their contents can be written only through the locators the server
        // returns.
        if (IsReturned(f) ||
            (Kind == skInsert && (IsHandleTyped(f) || OCIType(f) == otROWID))) {
            columns.push_back(Column(f));
            params.push_back(AddParam(Kind, f, false, true, odRet));
        }
    }
    // A RETURNING naming no column is no statement a server takes.
    if (!columns.empty())
        Lines->Add("returning " + Join(columns, ", ") + " into " + Join(params, ", "));
}

void TOCIUpdateSQL::GenLock(TStrings* Lines)
{
    std::vector<std::string> columns;
    TFields* fields = FDataSet->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        // The eligible columns are read so that RowMatches can compare them with the old values. A
        // pessimistic lock also reads the handle fields, from which TakeLockedLocators takes fresh
        // LOB locators.
        if (IsWhereEligible(f) || (FLockMode == lmPessimistic && IsUsable(f) && IsHandleTyped(f)))
            columns.push_back(Column(f));
    }
    Lines->Add("select " + (columns.empty() ? std::string("*") : Join(columns, ", ")) + " from " +
               UpdateTable());
    Lines->Add(WhereLine(skLock));
    // With nowait a row locked by another session fails at once with ORA-00054, which RunStatement
    // reports as a locked record, instead of blocking the caller.
    if (FLockMode == lmPessimistic)
        Lines->Add("for update nowait");
}

bool TOCIUpdateSQL::GenUpdate(TStrings* Lines)
{
    std::vector<std::string> sets;
    TFields* fields = FDataSet->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        if (!IsUpdatable(f) || IsHandleTyped(f))
            continue;
        // With this option, fields whose old and new values agree stay out of the SET list.
        if (FUpdateChangedFields && !IsChanged(f))
            continue;
        sets.push_back(Column(f) + " = " + AddParam(skUpdate, f, false, true, odIn));
    }
    // Leaves before any line is added. False tells Generate that the empty text is intended, and
    // RunStatement then sends nothing for the row.
    if (sets.empty())
        return false;
    Lines->Add("update " + UpdateTable());
    Lines->Add("set " + Join(sets, ", "));
    Lines->Add(WhereLine(skUpdate));
    AddReturning(skUpdate, Lines);
    return true;
}

void TOCIUpdateSQL::GenInsert(TStrings* Lines)
{
    std::vector<std::string> columns, values;
    TFields* fields = FDataSet->Fields();
    TField* firstOptional = nullptr;
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        if (!IsUpdatable(f))
            continue;
        if (!firstOptional && !f->Required())
            firstOptional = f;
        const bool handle = IsHandleTyped(f);
        // A null left out lets the column's server-side default apply, whereas an explicit NULL
        // would override it. Handle fields are listed even when null.
        if (!handle && FUpdateChangedFields && VarIsNull(NewOf(f)))
            continue;
        const TOCIVarDataType type = OCIType(f);
        columns.push_back(Column(f));
        // A file column takes no empty LOB: the server refuses one (ORA-00932).
        if (type == otCLOB)
            values.push_back("EMPTY_CLOB()");
        else if (type == otBLOB)
            values.push_back("EMPTY_BLOB()");
        else if (type == otCFile || type == otBFile)
            values.push_back("NULL");
        else
            values.push_back(AddParam(skInsert, f, false, true, odIn));
    }
    // An INSERT needs at least one column. For a row without values the first field that may be
    // null is named, as in: insert into T ("NOTE") values (NULL).
    if (columns.empty() && firstOptional) {
        columns.push_back(Column(firstOptional));
        values.push_back("NULL");
    }
    Lines->Add("insert into " + UpdateTable());
    std::string list = Join(columns, ", ");
    Lines->Add(std::string("(").append(list).append(")"));
    list = Join(values, ", ");
    Lines->Add(std::string("values (").append(list).append(")"));
    AddReturning(skInsert, Lines);
}

void TOCIUpdateSQL::GenDelete(TStrings* Lines)
{
    Lines->Add("delete from " + UpdateTable());
    Lines->Add(WhereLine(skDelete));
}

void TOCIUpdateSQL::GenRefresh(TStrings* Lines)
{
    std::vector<std::string> columns, params;
    TFields* fields = FDataSet->Fields();
    // Set when Execute renews the locators after an unlock: only handle fields are read, so the
    // row's other values are left alone.
    const bool lobsOnly = FOptions & kUpdLobsOnly;
    for (int i = 0; i < fields->Count(); ++i) {
        TField* f = fields->Fields(i);
        if (!IsUsable(f) || (lobsOnly && !IsHandleTyped(f)))
            continue;
        columns.push_back(Column(f));
        params.push_back(AddParam(skRefresh, f, false, false, odOut));
    }
    // With no column to fetch into parameters, a plain select still shows whether the row exists.
    // ReadBack accepts this form as well as the block.
    if (columns.empty()) {
        Lines->Add("select * from " + UpdateTable());
        Lines->Add(WhereLine(skRefresh));
        return;
    }
    // The row comes back through out parameters: begin, select "A" into :NEW_A, from T, where "ID"
    // = :OLD_ID, a semicolon, end. A missing row raises ORA-01403 here instead of giving an empty
    // result, and RunStatement translates that.
    Lines->Add("begin");
    Lines->Add("select " + Join(columns, ", ") + " into " + Join(params, ", "));
    Lines->Add("from " + UpdateTable());
    Lines->Add(WhereLine(skRefresh));
    Lines->Add(";");
    Lines->Add("end;");
}

bool TOCIUpdateSQL::Generate(TOCISQLKind Kind)
{
    TKind& k = FKinds[Kind];
    bool due = true;
    // What fills the list now is no text of the application's (one it emptied included).
    k.UserAssigned = false;
    // Only WhereLine fills the shape again. If a handler supplies the text it stays empty, and
    // RunStatement then skips its null check.
    k.WhereShape.clear();
    ++FGenerating;
    try {
        k.SQL.Clear();
        k.Params->Clear();
        bool def = true;
        // A handler may fill the list itself and clear def; nothing below then touches its text,
        // nor is a data set required.
        if (FOnSQLGenerate)
            FOnSQLGenerate(this, Kind, def);
        if (def) {
            CheckDataSet();
            if (auto* query = dynamic_cast<TOCICustomQuery*>(FDataSet)) {
                // The statement kind is known only after a prepare, and only a select has a row
                // that can be written back.
                if (!query->Prepared())
                    query->Prepare();
                if (query->StatementKind() != kStmtSelect)
                    RaiseLibraryErrorFmt(this, OciMsg(oaeUpsCannotGenerate), SQLKindName(Kind));
            }
            // The update object ends with this block, while FGenerating is still raised, so a
            // change notice sent at its end is not taken for an application edit.
            TStringsUpdate update(&k.SQL);
            switch (Kind) {
            case skLock: GenLock(&k.SQL); break;
            // Unlocking has no SQL of its own; Execute ends the transaction instead.
            case skUnlock: due = false; break;
            case skUpdate: due = GenUpdate(&k.SQL); break;
            case skInsert: GenInsert(&k.SQL); break;
            case skDelete: GenDelete(&k.SQL); break;
            case skRefresh: GenRefresh(&k.SQL); break;
            }
        }
    } catch (...) {
        // The counter must come down on failure too, or SQLChanged would ignore later edits by the
        // application.
        --FGenerating;
        throw;
    }
    --FGenerating;
    // An empty text is an error unless the generator said nothing is due, as for an unlock or an
    // update without changes.
    if (k.SQL.Count() == 0 && due)
        RaiseLibraryErrorFmt(this, OciMsg(oaeUpsCannotGenerate), SQLKindName(Kind));
    return due;
}

TStrings* TOCIUpdateSQL::GetSQL(TOCISQLKind Kind)
{
    TKind& k = FKinds[Kind];
    // Generation waits for the first request and does not happen at design time or while loading.
    // The list comes back empty when the kind is not built automatically or no data set is
    // attached.
    if (!(ComponentState() & (csDesigning | csLoading)) && k.SQL.Count() == 0 &&
        InSQLKinds(FAutoBuildKinds, Kind) && FDataSet)
        Generate(Kind);
    return &k.SQL;
}

std::string TOCIUpdateSQL::DeltaSQL(TOCISQLKind Kind, TDataSet* Delta)
{
    TKind& k = FKinds[Kind];
    // A user text is used as it stands, but one the application emptied counts as missing and is
    // generated.
    const bool generates = (ComponentState() & (csDesigning | csLoading)) == 0 && FDataSet &&
                           InSQLKinds(FAutoBuildKinds, Kind) &&
                           (!k.UserAssigned || k.SQL.Count() == 0);
    if (!generates)
        return GetSQL(Kind)->Text();
    // The data set's own record has other values and other changes than the delta.
    std::string text;
    // From here on ValueField reads the delta in place of the data set's own fields, and IsUsable
    // drops the fields the delta lacks.
    FValues = Delta;
    try {
        Generate(Kind);
        text = k.SQL.Text();
    } catch (...) {
        // Must be reset on both paths, or later statements for the data set would read their
        // values from this delta.
        FValues = nullptr;
        DropGenerated(Kind);
        throw;
    }
    FValues = nullptr;
    // The text was built from the delta's values and nulls, so it must not be kept for the data
    // set's current row. The caller has its own copy.
    DropGenerated(Kind);
    return text;
}

// Unlike ResetSQL, this asks no handler and also clears the definitions and the shape. It does not
// look at UserAssigned, so the caller must know that the text was generated.
void TOCIUpdateSQL::DropGenerated(TOCISQLKind Kind)
{
    TKind& k = FKinds[Kind];
    ++FGenerating;
    k.SQL.Clear();
    --FGenerating;
    k.Params->Clear();
    k.WhereShape.clear();
    delete k.Query;
    k.Query = nullptr;
}

bool TOCIUpdateSQL::HasUserText(TOCISQLKind Kind)
{
    return FKinds[Kind].UserAssigned && FKinds[Kind].SQL.Count() > 0;
}

// --- Needing a statement

bool TOCIUpdateSQL::NeedSQL(TOCISQLKind Kind)
{
    if (!FDataSet)
        return false;
    const bool user = FKinds[Kind].UserAssigned;
    // Without a generating handler, a data set must be a select query or the application must have
    // written the text. With a handler any data set will do, provided the kind is built
    // automatically or has user text.
    if (!FOnSQLGenerate) {
        if (auto* query = dynamic_cast<TOCICustomQuery*>(FDataSet)) {
            if (!InSQLKinds(FAutoBuildKinds, Kind) && !user)
                return false;
            if (!query->Prepared())
                query->Prepare();
            if (query->StatementKind() != kStmtSelect)
                return false;
        } else if (!user)
            return false;
    } else if (!InSQLKinds(FAutoBuildKinds, Kind) && !user)
        return false;
    if (!FDataSet->Database())
        return false;
    const bool cached = FDataSet->CachedUpdates();
    switch (Kind) {
    case skUnlock:
        return FLockMode != lmNone && !cached;
    case skLock:
        // At the start of an edit an immediate lock is due in either lock mode. At any other time
        // only a pessimistic, deferred one is: an optimistic deferred setting gives false in both
        // cases.
        if (FOptions & kUpdAtEdit)
            return FLockMode != lmNone && FLockPoint == lpImmediate;
        return FLockMode == lmPessimistic && FLockPoint == lpDeferred;
    default:
        return true;
    }
}

// --- The private queries

TOCIQuery* TOCIUpdateSQL::GetQuery(TOCISQLKind Kind)
{
    TKind& k = FKinds[Kind];
    if (k.Query)
        return k.Query;
    CheckDataSet();
    auto* query = new TOCIQuery(this);
    k.Query = query;
    try {
        query->SetDisconnectable(true);
        query->SetDatabaseName(FDataSet->DatabaseName());
        // The statements must run under the data set's own manager so that they share the
        // transaction that holds the row lock.
        query->SetTransactionManager(FDataSet->TransactionManager());
        query->SetFetchParams(FDataSet->FetchParams());
        // The statement addresses one row. Both settings come after SetFetchParams so that they
        // have the last word over the data set's.
        query->FetchParams()->SetRowsetSize(1);
        query->FetchParams()->SetFetchAll(true);
        query->SetDataFormat(FDataSet->DataFormat());
        auto* source = dynamic_cast<TOCICustomQuery*>(FDataSet);
        if (source)
            query->SetMacros(source->Macros());
        // May generate the text and with it fill k.Params, so it has to come before the loop that
        // reads them.
        query->SetSQL(GetSQL(Kind));
        TOciParams* params = query->Params();
        for (int i = 0; i < k.Params->Count(); ++i) {
            TOciParam* from = k.Params->Items(i);
            TOciParam* to = params->FindParam(from->Name());
            if (!to) {
                to = params->Add();
            }
            to->SetOParamType(odUnknown);
            to->AssignDefinition(from);
        }
        // A parameter the data set itself has overrides the generated definition of the same name.
        if (source)
            for (int i = 0; i < source->Params()->Count(); ++i) {
                TOciParam* from = source->Params()->Items(i);
                if (TOciParam* to = params->FindParam(from->Name())) {
                    to->AssignDefinition(from);
                    // Also the values of parameters whose direction was never set.
                    to->SetValue(from->Value());
                }
            }
        // Generated parameters have their types already. Those of a user text get them in
        // SetParamValues, so RunStatement prepares that query later.
        if (!k.UserAssigned && !query->Prepared())
            query->Prepare();
    } catch (...) {
        // A half-built query must not stay in k.Query, where the next call would return it as
        // ready.
        delete query;
        k.Query = nullptr;
        throw;
    }
    return query;
}

// --- Parameter values

TField* TOCIUpdateSQL::ParamField(const std::string& Name, bool& Old)
{
    return FieldOfParam(FDataSet, Name, Old);
}

TField* TOCIUpdateSQL::FieldOfParam(TDataSet* DataSet, const std::string& Name, bool& Old)
{
    std::string name = Name;
    Old = false;
    // A name without either prefix is looked up as it is and stands for the new value.
    if (StartsNoCase(name, kOldPrefix)) {
        Old = true;
        name.erase(0, 4);
    } else if (StartsNoCase(name, kNewPrefix))
        name.erase(0, 4);
    // The full name is tried first, so a field whose own name contains "_$" is found before that
    // part is read as an index.
    if (TField* f = DataSet->FindField(name))
        return f;
    // A shortened name: "_$" + the field's index, the last one in the name.
    const size_t at = name.rfind("_$");
    if (at == std::string::npos || at + 2 >= name.size())
        return nullptr;
    int index = 0;
    for (size_t i = at + 2; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return nullptr;
        index = index * 10 + (name[i] - '0');
        // Checked after each digit, so a long run of digits stops as soon as it leaves the field
        // range and cannot overflow the index. "_$12" gives 1, then 12.
        if (index >= DataSet->Fields()->Count())
            return nullptr;
    }
    if (index >= DataSet->Fields()->Count())
        return nullptr;
    TField* f = DataSet->Fields()->Fields(index);
    // The index alone is not enough: the shortened part must also begin the field's name, or a
    // name that happens to end in "_$" and digits would pick an unrelated field.
    const std::string part = name.substr(0, at);
    // Upper-cased whole: a double-byte character's trail byte is no letter to fold.
    if (AnsiUpperCase(f->FieldName()).compare(0, part.size(), AnsiUpperCase(part)) == 0)
        return f;
    return nullptr;
}

void TOCIUpdateSQL::SetParamValues(TOCIQuery* Query)
{
    auto* source = dynamic_cast<TOCICustomQuery*>(FDataSet);
    TOciParams* params = Query->Params();
    for (int i = 0; i < params->Count(); ++i) {
        TOciParam* p = params->Items(i);
        TOCIVarType dir = p->OParamType();
        // A direction that was never set is treated as input, which is what a plain bind in a user
        // text needs.
        if (dir == odUnknown) {
            p->SetOParamType(odIn);
            dir = odIn;
        }
        if (dir != odIn && dir != odInOut && dir != odRet)
            continue;
        // Tells a user-written statement whether the row is being saved. It is tested before
        // parameters and fields, so neither can take over this name.
        if (AnsiUpperCase(p->Name()) == "OCISYS_SAVE") {
            p->SetAsBoolean((FOptions & kUpdSave) != 0);
            continue;
        }
        // The data set's own parameters win over fields of the same name.
        if (TOciParam* own = source ? source->FindParam(p->Name()) : nullptr) {
            p->SetValue(own->Value());
            continue;
        }
        bool old = false;
        TField* f = ParamField(p->Name(), old);
        if (!f)
            continue;
        // Handle fields pass their handle, not a value. This covers returned parameters too, since
        // an insert gets its new locators through them.
        if ((dir == odInOut || dir == odRet) && IsHandleTyped(f)) {
            p->HandleFromField(f);
            continue;
        }
        if (dir == odRet)
            continue;
        // A name the application wrote has no type yet: the field's.
        if (p->ODataType() == otUnknown)
            p->DefinitionFromField(f);
        Variant v;
        if (old)
            v = f->OldValue();
        else {
            v = f->NewValue();
            // Same rule as in NewOf: an unassigned new value means the old one is still current.
            if (v.IsEmpty())
                v = f->OldValue();
        }
        p->SetValue(v);
    }
}

// --- Running

bool TOCIUpdateSQL::RowMatches(TOCIQuery* Query)
{
    for (int i = 0; i < Query->Fields()->Count(); ++i) {
        TField* q = Query->Fields()->Fields(i);
        TField* f = FDataSet->FindField(q->FieldName());
        // Columns the data set does not know, handle fields and LONG columns have no value to
        // compare here, so a change in them goes unnoticed.
        if (!f || IsHandleTyped(f) || Query->FieldOCIType(q) == otLong ||
            Query->FieldOCIType(q) == otLongRaw || IsHandleCode(Query->FieldOCIType(q)))
            continue;
        if (!VarEqualTolerant(q->Value(), f->OldValue()))
            return false;
    }
    return true;
}

// The locators a pessimistic lock read belong to its transaction; the ones the row holds may
// come from an earlier one, which a server refuses to write through (ORA-22990).
void TOCIUpdateSQL::TakeLockedLocators(TOCIQuery* Query)
{
    TRecordBuffer buffer = FDataSet->CurrentBuffer();
    TRecordBuffer locked = Query->CurrentBuffer();
    // Without a current row on both sides there is nothing to copy between.
    if (!buffer || !locked)
        return;
    const TOCIBookmark* row = FDataSet->RowAddress(buffer);
    const TOCIBookmark* lockedRow = Query->RowAddress(locked);
    for (int i = 0; i < Query->Fields()->Count(); ++i) {
        TField* q = Query->Fields()->Fields(i);
        const TOCIVarDataType type = Query->FieldOCIType(q);
        TField* f = FDataSet->FindField(q->FieldName());
        // A locator can be copied only between LOBs of the same type; file and cursor columns are
        // not touched.
        if (!f || (type != otCLOB && type != otBLOB) || FDataSet->FieldOCIType(f) != type)
            continue;
        void* source = nullptr;
        void* dest = nullptr;
        ub4 length = 0;
        // ReadField hands back the place of each locator inside its row buffer, so the assignment
        // below changes the data set's row directly.
        Query->Cursor()->ReadField(lockedRow, q->FieldNo(), &source, length);
        FDataSet->Cursor()->ReadField(row, f->FieldNo(), &dest, length);
        if (source && dest)
            TOCILobLocator(FDataSet->Database()->Service(), OCI_DTYPE_LOB, dest).Assign(source);
    }
}

void TOCIUpdateSQL::ReadBack(TOCIQuery* Query)
{
    // SetNewValue writes in the data set's new-value state.
    const int type = Query->StatementKind();
    {
        if (type == kStmtSelect) {
            for (int i = 0; i < Query->Fields()->Count(); ++i) {
                TField* q = Query->Fields()->Fields(i);
                TField* f = FDataSet->FindField(q->FieldName());
                if (f && !IsHandleCode(Query->FieldOCIType(q)) && !IsHandleTyped(f))
                    f->SetNewValue(q->Value());
            }
        } else if (type == kStmtUpdate || type == kStmtDelete || type == kStmtInsert ||
                   type == kStmtBegin || type == kStmtDeclare) {
            TOciParams* params = Query->Params();
            for (int i = 0; i < params->Count(); ++i) {
                TOciParam* p = params->Items(i);
                const TOCIVarType dir = p->OParamType();
                if (dir != odOut && dir != odInOut && dir != odRet)
                    continue;
                // An OLD_ parameter stands for the value before the change; writing it back would
                // replace the new value with the old.
                if (IsHandleCode(p->ODataType()) || StartsNoCase(p->Name(), kOldPrefix))
                    continue;
                bool old = false;
                if (TField* f = ParamField(p->Name(), old))
                    if (!IsHandleTyped(f))
                        f->SetNewValue(p->Value());
            }
        } else
            RaiseLibraryError(OciMsg(oaeUpsBadRefreshSQL), this);
    }
}

void TOCIUpdateSQL::RunStatement(TOCISQLKind Kind)
{
    // True where the text depends on the row: on which fields changed, or on the old values in a
    // WHERE clause wider than the key. An update by key that sets all fields keeps its text and
    // prepared query from row to row.
    const bool reset =
        (FUpdateChangedFields && (Kind == skUpdate || Kind == skInsert)) ||
        (FUpdateMode == upWhereChanged && Kind == skUpdate) ||
        (FUpdateMode != upWhereKeyOnly &&
         (Kind == skLock || Kind == skUpdate || Kind == skDelete || Kind == skRefresh));
    if (reset)
        ResetSQL(Kind);
    // Kept or not, a generated text must match this row's nulls (OnDisconnect may keep one).
    TKind& k = FKinds[Kind];
    if (!k.UserAssigned && k.SQL.Count() > 0 && !k.WhereShape.empty() &&
        k.WhereShape != WhereShape())
        DropGenerated(Kind);
    if (Kind == skRefresh && FDataSet->HasLobs())
        FDataSet->ResetLobs();
    TOCIQuery* query = nullptr;
    try {
        if (GetSQL(Kind)->Count() == 0) {
            // An update with nothing changed sends nothing; a text that is due and empty
            // would let the row count as written.
            if (Kind == skUpdate && !k.UserAssigned)
                return;
            RaiseLibraryErrorFmt(this, OciMsg(oaeUpsCannotGenerate), SQLKindName(Kind));
        }
        query = GetQuery(Kind);
        // Values first: a user text's parameters take their types from them before the
        // prepare binds them.
        SetParamValues(query);
        if (!query->Prepared())
            query->Prepare();
        const int type = query->StatementKind();
        if (type == kStmtSelect) {
            // The query may still be open from the previous row it served.
            query->Close();
            query->Open();
            // Going to the last row makes the count complete. No row means the record is gone, and
            // more than one means the condition does not identify it.
            query->Last();
            if (query->RecordCount() != 1)
                RaiseLibraryError(OciMsg(oaeUpsRecordDeleted), this);
            // The row was read but another session changed it. The unlock with options 0 is no
            // save, so it gives up the lock by rollback before the error is raised.
            if (Kind == skLock && !RowMatches(query)) {
                Apply(skUnlock, 0);
                RaiseLibraryError(OciMsg(oaeUpsRecordChanged), this);
            }
            if (Kind == skLock && FLockMode == lmPessimistic)
                TakeLockedLocators(query);
        } else {
            query->ExecSQL();
            // Anything but one affected row is an error, with 0 meaning the record is gone. Blocks
            // are exempt, since their row count says nothing about this record.
            if ((type == kStmtUpdate || type == kStmtDelete || type == kStmtInsert) &&
                query->RowsAffected() != 1)
                RaiseLibraryError(OciMsg(oaeUpsRecordDeleted), this);
        }
    } catch (const Exception& e) {
        if (IsResourceBusy(e))
            RaiseLibraryError(OciMsg(oaeUpsRecordLocked), this);
        // A block's SELECT INTO that finds the row no more (ORA-01403): gone, as a SELECT
        // that returns no row.
        if (HasServerCode(e, 1403))
            RaiseLibraryError(OciMsg(oaeUpsRecordDeleted), this);
        throw;
    }
    // Outside the try block, so errors from reading back are not translated into lock or deletion
    // messages.
    RunReadBack(Kind, query);
}

void TOCIUpdateSQL::RunReadBack(TOCISQLKind Kind, TOCIQuery* Query)
{
    TOCIQuery* query = Query;
    if (Kind == skUpdate || Kind == skInsert) {
        TOCICustomDatabase* db = FDataSet->Database();
        if (FRefreshMode == rmSelect ||
            (FRefreshMode == rmReturning && db && db->GetServerVersion() < 800000000)) {
            // The nested Apply works with options of its own, so those of the running operation
            // are put back afterwards.
            const uint8_t saved = FOptions;
            Apply(skRefresh, 0);
            FOptions = saved;
        } else
            ReadBack(query);
    } else if (Kind == skRefresh)
        ReadBack(query);
}

void TOCIUpdateSQL::Execute(TOCISQLKind Kind)
{
    CheckDataSet();
    FCurrentKind = Kind;
    bool def = true;
    if (FOnApply)
        FOnApply(this, Kind, def);
    if (!def)
        return;
    const bool cached = FDataSet->CachedUpdates();
    TOCICustomDatabase* db = FDataSet->Database();
    // A manager attached to the data set takes precedence over the database's current one.
    TOCITransactionManager* tm =
        FDataSet->TransactionManager() ? FDataSet->TransactionManager()
                                       : (db ? db->CurrentTransactionManager() : nullptr);
    bool started = false;
    // Without cached updates the lock opens its own level even inside a running transaction, and
    // the matching unlock ends it. With cached updates it starts one only if none is active, and
    // the unlock leaves it open.
    if (Kind == skLock && FLockMode == lmPessimistic && tm && (!cached || !tm->InTransaction())) {
        tm->StartTransaction();
        started = true;
    }
    const bool user = HasUserText(Kind);
    // An unlock without user text has no statement to run, and a new row has nothing in the table
    // to lock yet.
    const bool skip = (Kind == skUnlock && !user) || (Kind == skLock && (FOptions & kUpdNewRow) && !user);
    if (!skip) {
        try {
            RunStatement(Kind);
        } catch (...) {
            // A failed lock leaves no transaction of its own behind.
            if (started && tm->InTransaction()) {
                // An error from the rollback is swallowed so that the caller sees the one that
                // made the lock fail.
                try {
                    tm->Rollback();
                } catch (...) {
                }
            }
            throw;
        }
    }
    if (Kind == skUnlock && FLockMode == lmPessimistic && !cached && tm && tm->InTransaction()) {
        // Kept in a local because the refresh below runs with other options in FOptions.
        const uint8_t options = FOptions;
        if (options & kUpdSave)
            tm->Commit();
        else
            tm->Rollback();
        // The transaction the locators came from has just ended, so they are read again. A new row
        // is left out.
        if (FDataSet->HasLobs() && !(options & kUpdNewRow)) {
            Apply(skRefresh, static_cast<uint8_t>(options | kUpdLobsOnly));
            FOptions = options;
        }
    }
    // With LOBs in the row, text and query are dropped after each statement. A refresh text
    // limited to LOBs is thus not reused for a full refresh.
    if (FDataSet->HasLobs())
        ResetSQL(Kind);
}
