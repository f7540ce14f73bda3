// Named filters: one expression, options and event each, compiled against the data set's
// fields while active; the collection tests a record against all of them.
#include "oracle/OciLibFilters.h"

#include "oracle/OciLibDataSet.h"

// Looked up through AnsiSameText, so letter case does not matter. A filter bearing this name
// mirrors its state into the data set's framework properties.
const char* const SOCISysDefaultFilter = "OciSysDefault";
const char* const SOCISysLookupFilter = "OciSysLookup";

// --- TOCIFilter

TOCIFilter::TOCIFilter(TOCIFilters* Collection) : FCollection(Collection)
{
}

TOCIFilter::~TOCIFilter()
{
    // The data set's own settings go with their item, unless the data set itself is going.
    if (IsSysDefault() && FCollection && !FCollection->Destroying()) {
        TDataSet* dataSet = DataSet();
        if (dataSet && !(dataSet->ComponentState() & csDestroying)) {
            // The fields are cleared directly: the setters would call Changed() on the collection
            // while this item is being destroyed.
            FActive = false;
            FText.clear();
            FOptions = 0;
            // The framework's setters alone: the data set's own would look for this item.
            dataSet->TDataSet::SetFiltered(false);
            dataSet->TDataSet::SetFilter(std::string());
            dataSet->TDataSet::SetFilterOptions(0);
        }
    }
    Uncompile();
}

TDataSet* TOCIFilter::DataSet() const
{
    return FCollection ? FCollection->DataSet() : nullptr;
}

int TOCIFilter::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

std::string TOCIFilter::DisplayName() const
{
    return FName.empty() ? ClassName() : FName;
}

bool TOCIFilter::IsSysDefault() const
{
    return AnsiSameText(FName, SOCISysDefaultFilter);
}

bool TOCIFilter::Active() const
{
    if (!FActive)
        return false;
    TDataSet* dataSet = DataSet();
    if (!dataSet || (dataSet->ComponentState() & csDesigning))
        return true;
    // DataSet() returns null without a collection, so past the check above FCollection is known to
    // be set.
    TOCIDataSet* ociDataSet = FCollection->OCIDataSet();
    if (!ociDataSet)
        return false;
    // While the cursor is applying, a filter with FUseInApplyUpdates off counts as inactive
    // although FActive stays true; EvaluateAll() then passes over it.
    const bool applying = ociDataSet->Cursor() && ociDataSet->Cursor()->Applying();
    return FUseInApplyUpdates || !applying;
}

void TOCIFilter::SetActive(bool Value)
{
    // Switching on is ignored without a data set, while switching off still goes through.
    if (Value == FActive || (Value && !DataSet()))
        return;
    FActive = Value;
    // The framework's setters of the data set: its own ones would come back here.
    if (IsSysDefault() && DataSet())
        DataSet()->TDataSet::SetFiltered(Value);
    // True keeps a compiled expression if the data set is active, since switching on or off does
    // not alter what was compiled. The setters for text, options and event pass false to discard
    // it.
    Changed(true);
}

void TOCIFilter::SetText(const std::string& Value)
{
    if (Value == FText)
        return;
    FText = Value;
    if (IsSysDefault() && DataSet())
        DataSet()->TDataSet::SetFilter(Value);
    Changed(false);
}

void TOCIFilter::SetOptions(TFilterOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    if (IsSysDefault() && DataSet())
        DataSet()->TDataSet::SetFilterOptions(Value);
    Changed(false);
}

void TOCIFilter::SetOnFilterRecord(TFilterRecordEvent Value)
{
    // Events cannot be compared: every assignment is a change.
    FOnFilterRecord = std::move(Value);
    // The member is passed on, not Value, which has been moved from by now.
    if (IsSysDefault() && DataSet())
        DataSet()->TDataSet::SetOnFilterRecord(FOnFilterRecord);
    Changed(false);
}

void TOCIFilter::Changed(bool Refresh)
{
    TDataSet* dataSet = DataSet();
    if (!Refresh || !dataSet || !dataSet->Active())
        Uncompile();
    // A changed filter gets a new chance after a failure. The flag is cleared before the
    // collection is told, so an evaluation started from there is not refused at once.
    FFailed = false;
    if (FCollection)
        FCollection->Changed();
}

void TOCIFilter::Assign(const TOCIFilter& Source)
{
    if (&Source == this)
        return;
    if (FCollection)
        FCollection->BeginUpdate();
    try {
        // Switched off under the old name first: if this is the default filter, the data set's
        // Filtered flag is cleared with it. The new name then comes before text and options,
        // because their setters ask IsSysDefault() whether to mirror the value.
        SetActive(false);
        SetName(Source.Name());
        SetText(Source.Text());
        SetOptions(Source.Options());
        SetActive(Source.Active());
        SetUseInApplyUpdates(Source.UseInApplyUpdates());
        SetOnFilterRecord(Source.OnFilterRecord());
    } catch (...) {
        if (FCollection)
            FCollection->EndUpdate();
        throw;
    }
    if (FCollection)
        FCollection->EndUpdate();
}

void TOCIFilter::Compile()
{
    TDataSet* dataSet = DataSet();
    if (FCompiled || !Active() || !dataSet)
        return;
    // With neither text nor event there is nothing to compile, and FCompiled stays false.
    if (FText.empty() && !FOnFilterRecord)
        return;
    if (!FText.empty()) {
        TOCIExpressionParser parser;
        FExpression = parser.ParseExpression(dataSet, FText, std::string(), pfFilter, FOptions);
    }
    // Set only after parsing, so a parse that throws leaves the filter uncompiled. A filter with
    // just an event is also marked compiled, with FExpression null.
    FCompiled = true;
}

void TOCIFilter::Uncompile()
{
    if (!FCompiled)
        return;
    FCompiled = false;
    FLocateKeys.clear();
    FLocateNodes.clear();
    FExpression.reset();
}

// Tests the current record: expression first, then the event, which runs only if the expression
// accepted and may still reject. Nothing is compiled here, so without a built expression the event
// alone decides, and with neither the record is accepted.
bool TOCIFilter::Evaluate()
{
    if (FFailed)
        return false;
    try {
        bool accept = true;
        if (FExpression)
            accept = ExprIsTrue(FExpression->Evaluate());
        if (accept && FOnFilterRecord)
            FOnFilterRecord(DataSet(), accept);
        return accept;
    } catch (...) {
        // One report, not one per record: the filter stays failed until it is changed.
        ApplicationHandleCurrentException(DataSet());
        FFailed = true;
        return false;
    }
}

// Builds the key comparison directly as a node tree instead of parsing text. Repeated calls with
// the same KeyFields string reuse the tree and replace only the values.
void TOCIFilter::BuildForLocate(const std::string& KeyFields, const Variant& KeyValues,
                                TLocateOptions Options)
{
    TDataSet* dataSet = DataSet();
    if (!dataSet)
        return;
    std::vector<TField*> fields;
    dataSet->GetFieldList(fields, KeyFields);
    const int count = static_cast<int>(fields.size());
    // A plain value counts as one, so two key fields with a single value give 1 against 2 and end
    // in the error below.
    const int values = KeyValues.IsArray() ? KeyValues.ArrayCount() : 1;
    // Several fields take an array of as many values; one field a value or a one-element array.
    if (count == 0 || values != count || (count > 1 && !KeyValues.IsArray()))
        DatabaseError(Format("Number of key values (%d) does not match number of key fields (%d)",
                             values, count),
                      dataSet);
    auto value = [&](int i) -> const Variant& {
        return KeyValues.IsArray() ? KeyValues.ArrayElement(i) : KeyValues;
    };

    // The partial flag is inverted: loPartialKey alone gives 0, while loCaseInsensitive alone
    // gives foCaseInsensitive together with foNoPartialCompare.
    const TFilterOptions options = ((Options & loCaseInsensitive) ? foCaseInsensitive : 0u) |
                                   ((Options & loPartialKey) ? 0u : foNoPartialCompare);
    const bool partial = (Options & loPartialKey) != 0;
    if (FCompiled && FExpression && KeyFields == FLocateKeys) {
        FExpression->SetOptions(options);
        for (int i = 0; i < count; ++i) {
            TOCIExprNode* compare = FLocateNodes[static_cast<size_t>(i)];
            compare->Right->Value = value(i);
            compare->Partial = partial;
        }
        return;
    }

    // Drops FLocateNodes along with the old expression, as they are raw pointers to that
    // expression's nodes.
    Uncompile();
    auto expression = std::make_unique<TOCIExpression>(dataSet, options, std::string(), pfFilter);
    std::vector<TOCIExprNode*> nodes;
    TOCIExprNode* root = nullptr;
    for (int i = 0; i < count; ++i) {
        TField* field = fields[static_cast<size_t>(i)];
        if (field->Calculated())
            if (auto* ociDataSet = dynamic_cast<TOCIDataSet*>(dataSet))
                ociDataSet->SetCalcFieldsInFilter(true);
        TOCIExprNode* fieldNode = expression->NewNode(enField);
        fieldNode->Name = field->FieldName();
        fieldNode->Field = field;
        fieldNode->DataType = field->DataType();
        fieldNode->Scope = esRecord;
        TOCIExprNode* constNode = expression->NewNode(enConst);
        constNode->Value = value(i);
        constNode->DataType = field->DataType();
        constNode->Scope = esConst;
        TOCIExprNode* compare = expression->NewNode(enOperator);
        compare->Operator = eoEQ;
        compare->Left = fieldNode;
        compare->Right = constNode;
        compare->DataType = ftBoolean;
        compare->Scope = esRecord;
        compare->Partial = partial;
        // Only the comparisons are kept, in key order, so that FLocateNodes[i] matches value(i) on
        // reuse; the joining nodes are left out.
        nodes.push_back(compare);
        // One key makes its comparison the root; keys A, B and C give (A and B) and C.
        if (!root) {
            root = compare;
        } else {
            // The tree so far on the left: the first key field is tested first.
            TOCIExprNode* both = expression->NewNode(enOperator);
            both->Operator = eoAnd;
            both->Left = root;
            both->Right = compare;
            both->DataType = ftBoolean;
            both->Scope = esRecord;
            root = both;
        }
    }
    expression->SetRoot(root);
    FExpression = std::move(expression);
    FLocateNodes = std::move(nodes);
    FLocateKeys = KeyFields;
    // Also makes Compile() return early, so it does not replace this tree with one parsed from
    // FText.
    FCompiled = true;
}

// --- TOCIFilters

TOCIFilters::TOCIFilters(TComponent* Owner)
    : FOwner(Owner), FDataSet(dynamic_cast<TDataSet*>(Owner)),
      FOCIDataSet(dynamic_cast<TOCIDataSet*>(Owner))
{
}

TOCIFilters::~TOCIFilters()
{
    // Set before the items go: their destructors then leave the data set's settings alone, and
    // Changed() does nothing.
    FDestroying = true;
    FItems.clear();
}

TOCIFilter* TOCIFilters::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

// The list owns the filter. The returned pointer survives growth of the list, because only the
// unique_ptr moves. The collection is not notified here.
TOCIFilter* TOCIFilters::Add()
{
    FItems.push_back(std::make_unique<TOCIFilter>(this));
    return FItems.back().get();
}

void TOCIFilters::Delete(int Index)
{
    // Called only for its range check, before the index is used on the list.
    Items(Index);
    // The item leaves the list before it goes, so that what its destructor reports no longer
    // counts it.
    std::unique_ptr<TOCIFilter> item = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    item.reset();
    Changed();
}

void TOCIFilters::Clear()
{
    BeginUpdate();
    try {
        // Deleting from the end shifts no remaining items, and the open update holds back the
        // notification of each Delete().
        while (!FItems.empty())
            Delete(Count() - 1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TOCIFilters::IndexOf(const TOCIFilter* Item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item)
            return static_cast<int>(i);
    return -1;
}

void TOCIFilters::Assign(const TOCIFilters& Source)
{
    // Without this check, Clear() would empty the source before it is copied.
    if (&Source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (const auto& item : Source.FItems)
            Add()->Assign(*item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Pairs may nest: with two open the count goes 2, 1, 0, and only the last call notifies. A surplus
// call at zero does nothing.
void TOCIFilters::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// If names are duplicated, the first in list order is found; null means there is none.
TOCIFilter* TOCIFilters::FindFilter(const std::string& Name) const
{
    for (const auto& item : FItems)
        if (AnsiSameText(item->Name(), Name))
            return item.get();
    return nullptr;
}

TOCIFilter* TOCIFilters::FindOrAdd(const char* Name)
{
    if (TOCIFilter* item = FindFilter(Name))
        return item;
    TOCIFilter* item = Add();
    item->SetName(Name);
    return item;
}

// Creates the filter on first request, so merely asking can lengthen the list. FindFilter() looks
// without adding.
TOCIFilter* TOCIFilters::SysDefault()
{
    return FindOrAdd(SOCISysDefaultFilter);
}

TOCIFilter* TOCIFilters::SysLookup()
{
    return FindOrAdd(SOCISysLookupFilter);
}

// All active filters must accept the record. The first refusal ends the loop, so events of later
// filters are not called; with no active filter the record passes.
bool TOCIFilters::EvaluateAll()
{
    for (const auto& item : FItems)
        if (item->Active() && !item->Evaluate())
            return false;
    return true;
}

bool TOCIFilters::AnyActive() const
{
    for (const auto& item : FItems)
        if (item->Active())
            return true;
    return false;
}

void TOCIFilters::Changed()
{
    // EndUpdate() makes up for calls held back by an open update; those made during destruction
    // are dropped.
    if (FUpdateCount > 0 || FDestroying)
        return;
    // An owner that is not a TOCIDataSet leaves this pointer null, and nobody is notified.
    if (FOCIDataSet)
        FOCIDataSet->ActivateFilters(true, FOCIDataSet->Active());
}
