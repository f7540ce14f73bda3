// The data set's answers to a provider: transactions of its database, statements in a query of
// their own, and delta records written through OnUpdateRecord or the update object's texts.
#include "oracle/OciLibDataSet.h"

#include "framework/SysUtils.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibParams.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibUpdateSQL.h"

#include <memory>

namespace {

// The delta's field a parameter of an update text stands for. Names follow the generator's rule,
// resolved against the data set that generated them (a shortened name's index counts its
// fields); a name the data set does not know may still be a field of the delta (user text).
TField* DeltaField(TDataSet* DataSet, TDataSet* Delta, const std::string& Name, bool& Old)
{
    if (TField* f = TOCIUpdateSQL::FieldOfParam(DataSet, Name, Old))
        if (TField* d = Delta->FindField(f->FieldName()))
            return d;
    if (TField* f = TOCIUpdateSQL::FieldOfParam(Delta, Name, Old))
        return f;
    Old = false;
    return Delta->FindField(Name);
}

} // namespace

bool TOCIDataSet::PSInTransaction()
{
    try {
        return TOCICustomDatabase::DatabaseByName(FDatabaseName, this)->InTransaction();
    } catch (const Exception&) {
        return false;
    }
}

void TOCIDataSet::PSStartTransaction()
{
    AttachDatabase();
    try {
        FDatabase->StartTransaction();
    } catch (...) {
        DetachDatabase();
        throw;
    }
}

void TOCIDataSet::PSEndTransaction(bool Commit)
{
    try {
        TOCICustomDatabase* database =
            FDatabase ? FDatabase : TOCICustomDatabase::DatabaseByName(FDatabaseName, this);
        if (Commit)
            database->Commit();
        else
            database->Rollback();
    } catch (...) {
        DetachDatabase();
        throw;
    }
    DetachDatabase();
}

int TOCIDataSet::PSExecuteStatement(const std::string& SQL, TParams* Params, TDataSet** ResultSet)
{
    if (ResultSet)
        *ResultSet = nullptr;
    AttachDatabase();
    try {
        auto query = std::make_unique<TOCIQuery>(nullptr);
        query->SetDisconnectable(true);
        query->SetDatabaseName(FDatabaseName);
        query->SetTransactionManager(FTransactionManager);
        query->SQL()->SetText(SQL);
        if (Params)
            query->Params()->AssignParams(*Params);
        int result = -1;
        if (ResultSet) {
            query->Open();
            *ResultSet = query.release();
        } else {
            query->ExecSQL();
            result = query->RowsAffected();
        }
        DetachDatabase();
        return result;
    } catch (...) {
        DetachDatabase();
        throw;
    }
}

void TOCIDataSet::PSReset()
{
    if (Active())
        ReopenQuietly();
}

void TOCIDataSet::ReopenQuietly()
{
    DisableControls();
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

bool TOCIDataSet::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta)
{
    static const TOCISQLKind kKinds[] = {skUpdate, skInsert, skDelete};
    const TOCISQLKind kind = kKinds[UpdateKind];
    if (FOnUpdateRecord) {
        TOCIUpdateAction action = uaFail;
        FOnUpdateRecord(Delta, kind, action);
        return action == uaApplied;
    }
    // Only an update object the application set: a query's own generator does not count.
    auto* updater = dynamic_cast<TOCIUpdateSQL*>(FUpdateObject);
    if (!updater)
        return false;
    // Built from the delta: the data set's own record has other values and other changes.
    const std::string text = updater->DeltaSQL(kind, Delta);
    if (Trim(text).empty())
        return false;
    TOciParams found;
    PreprocessSQL(text, &found, nullptr, nullptr, true, false, true,
                  FDataFormat.FixedMacroChar());
    TParams params(this);
    for (int i = 0; i < found.Count(); ++i) {
        const std::string name = found.Items(i)->Name();
        bool old = false;
        TField* field = DeltaField(this, Delta, name, old);
        TParam* param = params.CreateParam(field ? field->DataType() : ftUnknown, name, ptInput);
        if (!field)
            continue;
        Variant value = old ? field->OldValue() : field->NewValue();
        if (!old && value.IsEmpty())
            value = field->OldValue();
        param->SetValue(value);
    }
    if (PSExecuteStatement(text, &params) == 0)
        RaiseLibraryError(OciMsg(oaeUpsRecordDeleted), this);
    return true;
}

std::unique_ptr<EUpdateError> TOCIDataSet::PSGetUpdateException(const Exception& E,
                                                                 EUpdateError* Prev)
{
    auto* native = dynamic_cast<const EOCINativeError*>(&E);
    if (!native)
        return TDataSet::PSGetUpdateException(E, Prev);
    const int code = native->ErrorCount() > 0 ? native->Errors(0).ErrorCode() : 0;
    return std::make_unique<EUpdateError>(E.Message(), std::string(), code,
                                          Prev ? Prev->ErrorCode() : 0, &E);
}
