// Filtering a library data set: the cursor asks the data set about every row it steps onto,
// and the named filters answer. FindRecord, Locate, Lookup and Refresh move the cursor under
// the same test.
#include "oracle/OciLibDataSet.h"

#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibFilters.h"

// --- The framework's filter settings go to the "OciSysDefault" item

void TOCIDataSet::SetFilter(const std::string& Value)
{
    TDataSet::SetFilter(Value);
    FFilters->SysDefault()->SetText(Value);
}

void TOCIDataSet::SetFiltered(bool Value)
{
    TDataSet::SetFiltered(Value);
    FFilters->SysDefault()->SetActive(Value);
}

void TOCIDataSet::SetFilterOptions(TFilterOptions Value)
{
    TDataSet::SetFilterOptions(Value);
    FFilters->SysDefault()->SetOptions(Value);
}

void TOCIDataSet::SetOnFilterRecord(TFilterRecordEvent Value)
{
    TDataSet::SetOnFilterRecord(Value);
    FFilters->SysDefault()->SetOnFilterRecord(std::move(Value));
}

void TOCIDataSet::SetFilters(TOCIFilters* Value)
{
    if (Value && Value != FFilters.get())
        FFilters->Assign(*Value);
}

// --- The row test

void TOCIDataSet::ActivateFilters(bool Refresh, bool On)
{
    if (ComponentState() & (csLoading | csReading))
        return;
    bool anyActive = false;
    for (int i = 0; i < FFilters->Count(); ++i) {
        TOCIFilter* filter = FFilters->Items(i);
        if (!On) {
            filter->Uncompile();
        } else if (filter->Active()) {
            filter->Compile();
            anyActive = true;
        }
    }
    if (On && anyActive) {
        if (FCursor)
            FCursor->SetOnFilterRow([this](TObject*, bool& Accept) { FilterRow(Accept); });
    } else {
        FCalcFieldsInFilter = false;
        if (FCursor)
            FCursor->SetOnFilterRow(nullptr);
    }
    if (Refresh && !FInLocate && On && Active()) {
        // Another set of visible records: an exact count is taken again.
        FCachedCount = -1;
        First();
    }
}

void TOCIDataSet::FilterRow(bool& Accept)
{
    const TDataSetState saved = SetTempState(dsFilter);
    try {
        // The row under test has no buffer of the window: its calculated fields are computed
        // into the temporary one, which the fields read in dsFilter.
        if (FCalcFieldsInFilter && TempBuffer())
            GetRecord(TempBuffer(), gmCurrent, true);
        Accept = FFilters->EvaluateAll();
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
}

// --- Searching

bool TOCIDataSet::FindRecord(bool Restart, bool GoForward)
{
    CheckBrowseMode();
    TOCIWaitScope wait(FDatabase);
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    FInLocate = true;
    const bool wasFiltered = Filtered();
    auto restore = [&] {
        try {
            SetFiltered(wasFiltered);
        } catch (...) {
            FInLocate = false;
            throw;
        }
        FInLocate = false;
    };
    try {
        SetFiltered(true);
        if (Restart && GoForward)
            FCursor->First();
        else if (GoForward)
            FCursor->MoveBy(1);
        else if (Restart)
            FCursor->Last();
        else
            FCursor->MoveBy(-1);
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
    if (FCursor->Eof() || FCursor->Bof())
        return false;
    Resync(rmExact | rmCenter);
    SetFound(true);
    DoAfterScroll();
    return true;
}

bool TOCIDataSet::LocateRecord(const std::string& KeyFields, const Variant& KeyValues,
                               TLocateOptions Options)
{
    CheckBrowseMode();
    TOCIWaitScope wait(FDatabase);
    CursorPosChanged();
    FInLocate = true;
    TOCIFilter* lookup = nullptr;
    bool found = false;
    try {
        lookup = FFilters->SysLookup();
        lookup->BuildForLocate(KeyFields, KeyValues, Options);
        lookup->SetActive(true);
        FCursor->First();
        found = !FCursor->Eof() && !FCursor->Bof();
    } catch (...) {
        try {
            if (lookup)
                lookup->SetActive(false);
        } catch (...) {
        }
        FInLocate = false;
        throw;
    }
    try {
        lookup->SetActive(false);
    } catch (...) {
        FInLocate = false;
        throw;
    }
    FInLocate = false;
    return found;
}

bool TOCIDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues,
                         TLocateOptions Options)
{
    DoBeforeScroll();
    if (!LocateRecord(KeyFields, KeyValues, Options))
        return false;
    Resync(rmExact | rmCenter);
    DoAfterScroll();
    return true;
}

Variant TOCIDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                            const std::string& ResultFields)
{
    std::vector<TField*> fields;
    GetFieldList(fields, ResultFields);
    if (!LocateRecord(KeyFields, KeyValues, 0))
        return Variant::Null();
    // The found row is read beside the window: the active record stays, and the cursor, marked
    // moved, goes back to it before the next navigation.
    const TDataSetState saved = SetTempState(dsCalcFields);
    TRecordBuffer calcBuffer = SwapCalcBuffer(TempBuffer());
    Variant result;
    try {
        GetRecord(TempBuffer(), gmCurrent, true);
        if (fields.size() == 1) {
            result = fields[0]->Value();
        } else {
            std::vector<Variant> values;
            values.reserve(fields.size());
            for (TField* field : fields)
                values.push_back(field->Value());
            result = VarArrayOf(std::move(values));
        }
    } catch (...) {
        SwapCalcBuffer(calcBuffer);
        RestoreState(saved);
        throw;
    }
    SwapCalcBuffer(calcBuffer);
    RestoreState(saved);
    return result;
}

// --- Refresh

void TOCIDataSet::InternalRefresh()
{
    // A close frees the cursor and with it every change not yet applied.
    CheckUpdatesPending();
    TOCIWaitScope wait(FDatabase);
    const std::string keys = FKeyFields;
    Variant values;
    if (!keys.empty()) {
        std::vector<TField*> fields;
        GetFieldList(fields, keys);
        if (fields.size() == 1) {
            values = fields[0]->Value();
        } else {
            std::vector<Variant> list;
            for (TField* field : fields)
                list.push_back(field->Value());
            values = VarArrayOf(std::move(list));
        }
    }
    DisableControls();
    try {
        Close();
        Open();
        if (keys.empty() || !LocateRecord(keys, values, 0))
            FCursor->First();
    } catch (const EAbort&) {
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}
