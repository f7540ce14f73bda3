// Editing a library data set: the framework's edit operations over the cursor's record buffer,
// each write to the server one update kind carried out by OnUpdateRecord or the update object,
// and the cached-updates settings.
#include "oracle/OciLibDataSet.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibUtil.h"

namespace {

// The options of a run (see TOCIUpdateObject::Options).
constexpr uint8_t kAtEdit = 1, kSaving = 2, kNewRow = 8;

// A server's "no data" (code 100).
bool IsNoData(const std::exception_ptr& Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const EOCINativeError& E) {
        return E.HasErrorCode(100);
    } catch (...) {
    }
    return false;
}

bool IsLongOrLob(TOCIVarDataType Type)
{
    switch (Type) {
    case otLong:
    case otLongRaw:
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile: return true;
    default: return false;
    }
}

Variant ValueAs(TField* Field, TDataSetState Kind)
{
    if (Kind == dsOldValue)
        return Field->OldValue();
    if (Kind == dsNewValue)
        return Field->NewValue();
    return Field->Value();
}

} // namespace

// The name of a kind in the messages: its entry of the list of commands.
std::string SQLKindName(TOCISQLKind Kind)
{
    const std::string list = SOCIUpdateCommands;
    size_t start = 0;
    for (int i = 0; i < Kind; ++i) {
        const size_t next = list.find(';', start);
        if (next == std::string::npos)
            return std::string();
        start = next + 1;
    }
    return list.substr(start, list.find(';', start) - start);
}

// --- Permission and guard

void TOCIDataSet::CheckOperation(TOCISQLKind Kind)
{
    if (!InSQLKinds(FAllowedOperations, Kind))
        RaiseLibraryErrorFmt(this, OciMsg(oaeDSDisabled), SQLKindName(Kind));
}

bool TOCIDataSet::UpdatesPending()
{
    return Active() && FCursor && FCursor->Modified();
}

void TOCIDataSet::CheckUpdatesPending()
{
    if (ComponentState() & (csLoading | csDestroying))
        return;
    const bool pending =
        FCachedUpdates ? UpdatesPending() : (State() == dsEdit || State() == dsInsert);
    if (pending)
        RaiseLibraryError(OciMsg(oaeUpdPending), this);
}

void TOCIDataSet::SetOnUpdateRecord(TOCIUpdateRecordEvent Value)
{
    CheckUpdatesPending();
    FOnUpdateRecord = std::move(Value);
}

void TOCIDataSet::SetOnUpdateError(TOCIUpdateErrorEvent Value)
{
    CheckUpdatesPending();
    FOnUpdateError = std::move(Value);
}

// --- Running an update kind

TOCIUpdateAction TOCIDataSet::RunUpdateKind(TOCISQLKind Kind, uint8_t Options)
{
    CheckOperation(Kind);
    FUpdateKind = Kind;
    TOCIUpdateAction action = uaFail;
    if (FOnUpdateRecord) {
        FOnUpdateRecord(this, Kind, action);
    } else if (TOCIUpdateObject* updater = GetUpdateObject()) {
        action = uaApplied;
        updater->Apply(Kind, Options);
    }
    return action;
}

TOCIUpdateAction TOCIDataSet::UpdateErrorAction(const Exception& E)
{
    auto* error = dynamic_cast<const EDatabaseError*>(&E);
    if (!error || !FOnUpdateError)
        return uaReRaise;
    // A handler that decides nothing must not turn the failure into success.
    TOCIUpdateAction action = uaFail;
    try {
        FOnUpdateError(this, const_cast<EDatabaseError&>(*error), action, FUpdateKind);
    } catch (...) {
        ApplicationHandleCurrentException(this);
        action = uaFail;
    }
    return action;
}

TOCIUpdateAction TOCIDataSet::ApplyKind(TOCISQLKind Kind, uint8_t Options)
{
    for (;;) {
        TOCIUpdateAction action;
        try {
            action = RunUpdateKind(Kind, Options);
        } catch (const Exception& E) {
            action = UpdateErrorAction(E);
            if (action == uaReRaise) {
                FErrorDecided = true;
                throw;
            }
        }
        if (action == uaReRaise)
            action = uaFail; // nothing to raise again
        if (action != uaRetry)
            return action;
    }
}

void TOCIDataSet::ApplyCachedUpdate(TOCISQLKind Kind, uint8_t Options)
{
    TOCIUpdateAction action;
    try {
        action = ApplyKind(Kind, Options);
    } catch (...) {
        FErrorDecided = false;
        throw;
    }
    if (action == uaAbort)
        Abort();
    if (action == uaFail)
        RaiseLibraryError(OciMsg(oaeBufApplyFailed), this);
}

void TOCIDataSet::ApplyRow(TOCIUpdateAction& Action)
{
    FErrorDecided = false;
    TOCISQLKind kind;
    uint8_t lockOptions = 0;
    switch (FCursor->GetRowState()) {
    case rsInserted:
        kind = skInsert;
        lockOptions = kNewRow;
        break;
    case rsModified: kind = skUpdate; break;
    case rsDeleted: kind = skDelete; break;
    default: Action = uaApplied; return;
    }
    // The cursor ends the walk by the answer: uaAbort silently, uaFail with OAE64.
    Action = ApplyKind(skLock, lockOptions);
    if (Action != uaApplied)
        return;
    try {
        Action = ApplyKind(kind, 0);
    } catch (...) {
        // A row another user removed already is gone as this delete wanted; answering
        // applied lets the cursor drop it too, where a refusal would bring it back.
        if (kind != skDelete || !IsNoData(std::current_exception()))
            throw;
        FErrorDecided = false;
        Action = uaApplied;
    }
}

// --- Framework edit operations

void TOCIDataSet::DoBeforeInsert()
{
    TDataSet::DoBeforeInsert();
    CheckOperation(skInsert);
}

void TOCIDataSet::InternalInsert()
{
    // The new record's buffer is active now, so its lock is marked on the new record.
    TOCIWaitScope wait(FDatabase);
    ApplyCachedUpdate(skLock, kAtEdit | kNewRow);
}

void TOCIDataSet::InternalAddRecord(TRecordBuffer Buffer, bool)
{
    TOCIWaitScope wait(FDatabase);
    CheckOperation(skInsert);
    // The cursor stands on the new row afterwards, also when it was written at once: the
    // posted record is the one shown, and the one a following edit changes.
    const TOCIBookmark row = FCursor->InsertRow(*ScratchRow(Buffer));
    FCursor->GotoBookmark(&row);
    ApplyCachedUpdate(skUnlock, kAtEdit | kSaving);
}

void TOCIDataSet::InternalEdit()
{
    TOCIWaitScope wait(FDatabase);
    CheckOperation(skUpdate);
    TRecordBuffer active = ActiveBuffer();
    FCursor->CopyRow(*BufferBookmark(active), *ScratchRow(active), false);
    RecInfo(active)->BufferState = 1;
    try {
        ApplyCachedUpdate(skLock, kAtEdit);
    } catch (...) {
        RecInfo(active)->BufferState = 0;
        throw;
    }
}

void TOCIDataSet::InternalPost()
{
    TOCIWaitScope wait(FDatabase);
    TRecordBuffer active = ActiveBuffer();
    if (State() == dsEdit) {
        FCursor->ModifyRow(BufferBookmark(active), *ScratchRow(active));
        ApplyCachedUpdate(skUnlock, kAtEdit | kSaving);
    } else {
        InternalAddRecord(active, false);
    }
}

void TOCIDataSet::InternalCancel()
{
    // An abandoned edit or new record gives up its lock and rolls back what it began.
    TOCIWaitScope wait(FDatabase);
    TRecordBuffer active = ActiveBuffer();
    if (State() == dsEdit) {
        ApplyCachedUpdate(skUnlock, kAtEdit);
        RecInfo(active)->BufferState = 0;
    } else if (State() == dsInsert) {
        ApplyCachedUpdate(skUnlock, kAtEdit | kNewRow);
    }
}

void TOCIDataSet::InternalDelete()
{
    TOCIWaitScope wait(FDatabase);
    CheckOperation(skDelete);
    try {
        ApplyCachedUpdate(skLock, kAtEdit);
        FCursor->DeleteRow(BufferBookmark(ActiveBuffer()));
    } catch (...) {
        // A row another user removed already is gone as this delete wanted.
        if (!IsNoData(std::current_exception())) {
            // A refused delete gives up its lock and rolls back what it began, as Cancel
            // does; the refusal is what the caller hears of.
            try {
                ApplyCachedUpdate(skUnlock, kAtEdit);
            } catch (...) {
            }
            throw;
        }
    }
    ApplyCachedUpdate(skUnlock, kAtEdit | kSaving | kNewRow);
}

TUpdateStatus TOCIDataSet::UpdateStatus()
{
    if (!FCachedUpdates)
        return usUnmodified;
    TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (!buffer)
        return usUnmodified;
    return static_cast<TUpdateStatus>(RecInfo(buffer)->UpdateStatus);
}

// --- Cached updates

void TOCIDataSet::TellCursor(bool Cached, TOCICachedUpdatesArea Area)
{
    FCursor->SetCachedUpdates(Cached);
    const bool shared =
        (Area == caDefault || Area == caDatabase) && FDatabase && FDatabase->CachedUpdates();
    FCursor->SetJournal(Cached && shared ? FDatabase->UpdatesJournal() : nullptr);
}

void TOCIDataSet::SetCachedUpdates(bool Value)
{
    if (Value == FCachedUpdates)
        return;
    if (!Value)
        Cancel();
    if (Active())
        TellCursor(Value, FCachedUpdatesArea);
    FCachedUpdates = Value;
    if (!Value && Active())
        Resync(0);
}

void TOCIDataSet::SetCachedUpdatesArea(TOCICachedUpdatesArea Value)
{
    if (Value == FCachedUpdatesArea)
        return;
    if (Active())
        TellCursor(FCachedUpdates, Value);
    FCachedUpdatesArea = Value;
}

void TOCIDataSet::ReapplyCachedUpdates()
{
    if (Active() && FCursor)
        TellCursor(FCachedUpdates, FCachedUpdatesArea);
}

bool TOCIDataSet::CompareRecord(TOCIDataSet* Other, TDataSetState Kind, TDataSetState OtherKind)
{
    TFields* fields = Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField* field = fields->Fields(i);
        if (field->FieldKind() != fkData || IsLongOrLob(FieldOCIType(field)))
            continue;
        TField* other = Other->FindField(field->FieldName());
        if (!other)
            continue;
        if (!VarEqualTolerant(ValueAs(field, Kind), ValueAs(other, OtherKind)))
            return false;
    }
    return true;
}
