// Named filters of a data set. A record is visible only when every active filter accepts it.
// Two names are reserved: "OciSysDefault" mirrors the data set's own Filter, Filtered,
// FilterOptions and OnFilterRecord, and "OciSysLookup" is built by Locate and Lookup.
#pragma once

#include "framework/DB.h"
#include "oracle/OciLibFilter.h"

#include <memory>
#include <string>
#include <vector>

class TOCIFilters;
class TOCIDataSet;

extern const char* const SOCISysDefaultFilter; // "OciSysDefault"
extern const char* const SOCISysLookupFilter;  // "OciSysLookup"

class TOCIFilter : public TObject
{
public:
    explicit TOCIFilter(TOCIFilters* Collection);
    ~TOCIFilter() override;
    std::string ClassName() const override { return "TOCIFilter"; }

    TOCIFilters* Collection() const { return FCollection; }
    TDataSet* DataSet() const;
    int Index() const;
    // Name, or the class name when it has none.
    std::string DisplayName() const;

    // --- Published properties
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    TFilterOptions Options() const { return FOptions; }
    void SetOptions(TFilterOptions Value);
    // Reads False while the data set applies cached updates, unless UseInApplyUpdates.
    bool Active() const;
    void SetActive(bool Value);
    bool UseInApplyUpdates() const { return FUseInApplyUpdates; }
    void SetUseInApplyUpdates(bool Value) { FUseInApplyUpdates = Value; }
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent Value);

    // Copies another filter's settings (its Active as it reads now).
    void Assign(const TOCIFilter& Source);

    // --- Used by the data set
    bool Compiled() const { return FCompiled; }
    bool Failed() const { return FFailed; }
    TOCIExpression* Expression() const { return FExpression.get(); }
    void Compile();
    void Uncompile();
    // True when the data set's current record (in dsFilter) passes. A failure is shown, the
    // record rejected and the filter rejects every record until one of its setters runs.
    bool Evaluate();
    // Makes this the Locate filter of KeyFields = KeyValues. Raises, building nothing, when the
    // number of values differs from the number of key fields.
    void BuildForLocate(const std::string& KeyFields, const Variant& KeyValues,
                        TLocateOptions Options);

private:
    // The setters' common end: the expression is dropped when it must be built again, the
    // failure mark cleared and the collection told.
    void Changed(bool Refresh);
    bool IsSysDefault() const;

    TOCIFilters* FCollection;
    std::string FName, FText;
    TFilterOptions FOptions = 0;
    bool FActive = false;
    bool FUseInApplyUpdates = false;
    TFilterRecordEvent FOnFilterRecord;
    std::unique_ptr<TOCIExpression> FExpression;
    bool FCompiled = false;
    bool FFailed = false;
    // The key-field list the Locate expression was built for, and its comparisons in order.
    std::string FLocateKeys;
    std::vector<TOCIExprNode*> FLocateNodes;
};

class TOCIFilters : public TObject
{
public:
    // Owner: the data set whose filters these are (or none).
    explicit TOCIFilters(TComponent* Owner);
    ~TOCIFilters() override;
    std::string ClassName() const override { return "TOCIFilters"; }

    TComponent* Owner() const { return FOwner; }
    // The owner when it is a data set, and when it is a library data set.
    TDataSet* DataSet() const { return FDataSet; }
    TOCIDataSet* OCIDataSet() const { return FOCIDataSet; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TOCIFilter* Items(int Index) const;
    TOCIFilter* Add();
    void Delete(int Index);
    void Clear();
    int IndexOf(const TOCIFilter* Item) const;
    // Copies of Source's filters replace these.
    void Assign(const TOCIFilters& Source);
    // Changes inside an update block are reported once, at its end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // By name, ignoring case as the user's locale does; nullptr when absent.
    TOCIFilter* FindFilter(const std::string& Name) const;
    // The reserved items, added when missing.
    TOCIFilter* SysDefault();
    TOCIFilter* SysLookup();
    // Every active filter in order must accept; evaluation stops at the first rejection.
    bool EvaluateAll();
    bool AnyActive() const;
    // A filter changed: the data set activates its filters again.
    void Changed();
    bool Destroying() const { return FDestroying; }

private:
    TOCIFilter* FindOrAdd(const char* Name);

    TComponent* FOwner;
    // Found once: every record test asks for them.
    TDataSet* FDataSet;
    TOCIDataSet* FOCIDataSet;
    std::vector<std::unique_ptr<TOCIFilter>> FItems;
    int FUpdateCount = 0;
    bool FDestroying = false;
};
