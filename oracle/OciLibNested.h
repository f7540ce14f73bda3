// The nested data set: the rows of a cursor that belongs to another data set, its parent. The
// cursor is a cursor parameter of a query running a PL/SQL block (ParamDataSet, ParamName) or
// a cursor column of the parent's current row (DataSetField). It follows the parent's scrolls;
// a column's cursor, once fetched, is stored in the parent's row and reused from there.
#pragma once

#include "framework/DB.h"
#include "oracle/OciLibDataSet.h"

#include <memory>
#include <string>
#include <vector>

class TOCICustomQuery;
class TOciParam;

// A column's cursor stored in the parent's row: the cursor with the define variables it reads
// into, the statement over the row's handle and the columns described for it. The row frees it
// whole; the nested data set takes it back whole.
class TOCINestedCursor : public TObject
{
public:
    TOCINestedCursor(std::unique_ptr<TOCIDeadCursor> Cursor,
                     std::vector<std::unique_ptr<TOCIVariable>> Defines,
                     std::unique_ptr<TOCIStatement> Statement);
    // The cursor goes first (its close reads the variables and cancels on the statement).
    ~TOCINestedCursor() override;
    std::string ClassName() const override { return "TOCINestedCursor"; }

    std::unique_ptr<TOCIDeadCursor> Cursor;
    std::vector<std::unique_ptr<TOCIVariable>> Defines;
    std::unique_ptr<TOCIStatement> Statement;
    TOCIFieldDefs Columns;
};

class TOCINestedDataSet : public TOCIStatementDataSet
{
public:
    explicit TOCINestedDataSet(TComponent* AOwner);
    ~TOCINestedDataSet() override;
    std::string ClassName() const override { return "TOCINestedDataSet"; }

    TOCICustomQuery* ParamDataSet() const { return FParamDataSet; }
    void SetParamDataSet(TOCICustomQuery* Value);
    // The parameter's name, or its index as decimal text under pbByNumber.
    const std::string& ParamName() const { return FParamName; }
    void SetParamName(const std::string& Value);
    void SetDataSetField(TDataSetField* Value) override;

    // ParamDataSet := the parameter's query, ParamName := its name (its index under
    // pbByNumber).
    void AssignParam(TOciParam* Param) override;
    // From a data-set field: DataSetField := it; otherwise the framework's assignment.
    void Assign(TPersistent* Source) override;

    // ParamDataSet, else the data set of DataSetField; nullptr when none.
    TOCIStatementDataSet* Parent() const;
    // DataSetField with a parent that has a cursor and is not unidirectional: the cursor of
    // each row is stored in the parent's row and reused.
    bool SharesParentCursor() const;
    // OAE141 without a parent, or when ParamDataSet has no parameter ParamName.
    void CheckValid();

    bool RememberedActive() const override { return FRememberedActive; }
    void DataEvent(TDataEvent Event, intptr_t Info = 0) override;
    void CountRecords() override;
    void CreateStatement() override;
    void FreeStatement() override;
    void UnbindParams() override;
    void CloseRowset() override;

    // --- Provider operations: they reach ParamDataSet.
    void PSExecute() override;
    // A new list at each call (kept by this data set until the next), with ParamDataSet's
    // parameters of plain directions and scalar types; nullptr without ParamDataSet.
    TParams* PSGetParams() override;
    // Each value to ParamDataSet's parameter of the same name.
    void PSSetParams(TParams* AParams) override;
    void PSSetCommandText(const std::string&) override {}

protected:
    bool IsNested() const override { return true; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // In or out of the query's registry; the parent is disconnected when active, and its
    // database and transaction manager are copied on registering.
    void Register(bool On);
    void DisconnectUnlessLoading();
    // The parameter of ParamDataSet that ParamName names; nullptr when none.
    TOciParam* ParentParam() const;
    // The parent is being executed for this data set, or is switching it: its switching
    // leaves this data set alone. The mark lives with the query.
    bool Busy() const;
    void SetBusy(bool Value);
    // Step 2 of the statement: the block runs and its cursor parameter is read.
    void StatementOverParam();
    // Step 3: the stored cursor of the parent's row, or a statement over the row's handle.
    void StatementOverColumn();
    void OnParentScroll();

    TOCICustomQuery* FParamDataSet = nullptr;
    std::unique_ptr<TParams> FPSParams;
    std::string FParamName;
    bool FRefreshing = false;
    bool FRememberedActive = false;
    bool FHasRowPos = false;
    TOCIBookmark FRowPos{};
    std::unique_ptr<TOCIStatement> FOwnStatement;
};
