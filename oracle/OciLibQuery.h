// The query: a statement data set whose statement comes from SQL text. The text runs through
// the preprocessor (parameters, macros, the updating table, the ORDER BY position) whenever it
// changes; the query binds its parameters, follows a master data set and counts its records.
#pragma once

#include "framework/Classes.h"
#include "framework/DB.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibMacros.h"
#include "oracle/OciLibParams.h"

#include <memory>
#include <string>
#include <vector>

class TOCICustomQuery;
class TOCIUpdateSQL;

// A string list that reports every change.
class TOCIStringList : public TStringList
{
public:
    std::string ClassName() const override { return "TOCIStringList"; }
    using TStringList::UpdateCount;
};

// What the preprocessor found in a text.
struct TOCIPreprocessed
{
    std::string Text;       // what the server gets
    std::string TableName;  // empty when none
    int OrderPos = -1;      // 1-based position of ORDER in Text; -1 when none
    int SourceOrderPos = -1; // the same in the text before macro expansion
};

// Scans Text: parameters are added to Params (when CreateParams; per name under ByName, per
// occurrence otherwise), macros looked up in Macros (created when CreateMacros; their values
// taken from ExistingMacros when that is another collection) and replaced by their
// substitution texts. MacroChar: the owning data set's FixedMacroChar, '&' without one.
// Params and Macros may be nullptr: then nothing is created or expanded.
TOCIPreprocessed PreprocessSQL(const std::string& Text, TOciParams* Params, TOCIMacros* Macros,
                               TOCIMacros* ExistingMacros, bool ByName, bool CreateMacros,
                               bool CreateParams, char MacroChar, bool Designing = false);

// The master link: the detail query follows its master's record.
class TOCIQueryDataLink : public TDataLink
{
public:
    explicit TOCIQueryDataLink(TOCICustomQuery* Query) : FQuery(Query) {}
    std::string ClassName() const override { return "TOCIQueryDataLink"; }
    TOCICustomQuery* Query() const { return FQuery; }

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* Field) override;
    // The master is leaving its record: the detail leaves its edit modes.
    void CheckBrowseMode() override;

private:
    TOCICustomQuery* FQuery;
};

class TOCICustomQuery : public TOCIStatementDataSet
{
public:
    explicit TOCICustomQuery(TComponent* AOwner);
    ~TOCICustomQuery() override;
    std::string ClassName() const override { return "TOCICustomQuery"; }

    TOCIStringList* SQL() { return &FSQL; }
    void SetSQL(TStrings* Value) { FSQL.Assign(Value); }
    const std::string& ProcessedText() const { return FText; }
    TOciParams* Params() { return &FParams; }
    void SetParams(TOciParams* Value) { FParams.Assign(Value); }
    TOCIParamBindMode ParamBindMode() const { return FParams.ParamBindMode(); }
    void SetParamBindMode(TOCIParamBindMode Value) { FParams.SetParamBindMode(Value); }
    TOCIMacros* Macros() { return &FMacros; }
    void SetMacros(TOCIMacros* Value) { FMacros.Assign(Value); }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    bool MacroCheck() const { return FMacroCheck; }
    void SetMacroCheck(bool Value) { FMacroCheck = Value; }
    // True also sets FetchParams()->FetchAll false.
    void SetUnidirectional(bool Value) override;
    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    // "データ間の循環参照は許されません" for a source whose data set is linked back to this query.
    void SetDataSource(TDataSource* Value);
    // 1-based ORDER position in the processed text; -1 when none.
    int OrderPos() const { return FOrderPos; }

    TOciParam* FindParam(const std::string& Name) const { return FParams.FindParam(Name); }
    TOciParam* ParamByName(const std::string& Name) const { return FParams.ParamByName(Name); }
    TOCIMacro* MacroByName(const std::string& Name) const { return FMacros.MacroByName(Name); }

    // A macro changed: close, unprepare and expand the text again without new parameters.
    void ExpandMacros();
    void ExecSQL() { TOCIStatementDataSet::ExecSQL(0, 0); }

    void Loaded() override;
    // UpdateObject, else the query's own generator.
    TOCIUpdateObject* GetUpdateObject() override;
    // The generator the query falls back to, made on first use.
    TOCIUpdateSQL* OwnUpdateSQL();
    // The update object's mode.
    TUpdateMode UpdateMode();
    void SetUpdateMode(TUpdateMode Value);
    void CountRecords() override;
    void CreateStatement() override;
    void FreeStatement() override;
    void BindParams(bool ForOpen) override;
    void UnbindParams() override;
    std::string GetSQLText() override;
    void SetNestedActive(bool Active) override;

    // --- Provider operations
    // A list owned by the query, filled from Params at each call.
    TParams* PSGetParams() override;
    // A non-empty list goes into Params by name; the query closes.
    void PSSetParams(TParams* AParams) override;
    void PSExecute() override { ExecSQL(); }
    // A non-empty text replaces SQL.
    void PSSetCommandText(const std::string& CommandText) override;

    // Nested data sets reading cursor parameters (registered by the nested data set, built
    // later): parameter name, or its index as text under pbByNumber.
    void RegisterNested(const std::string& Name, TDataSet* DataSet);
    void UnregisterNested(const std::string& Name);
    int NestedCount() const { return FNested.Count(); }
    TDataSet* FindNested(TOciParam* Param) const;

protected:
    // Runs on every change of SQL.
    void SQLChanged();
    const std::string& TableName() const { return FTableName; }
    // Closes and reopens inside disabled controls when the master moves.
    void MasterChanged();

private:
    friend class TOCIQueryDataLink;
    bool IsLinkedTo(TDataSource* Source) const;

    TOCIStringList FSQL;
    std::string FText;
    TOciParams FParams{this};
    TOCIMacros FMacros{this};
    bool FParamCheck = true, FMacroCheck = true;
    TOCIQueryDataLink FDataLink{this};
    TStringList FNested; // sorted; objects are the nested data sets
    std::string FTableName;
    int FOrderPos = -1, FSourceOrderPos = -1;
    bool FExpandOnly = false, FRunning = false;

    // --- Query: private helpers
    // The change handler without the loading and update-block tests.
    void ProcessSQL();
    // Runs the block once and makes the statement over its first unregistered cursor
    // parameter the rowset; no rowset without one.
    void OpenBlockCursor(TOciParam* CursorParam);
    TOciParam* RowsetCursorParam() const;
    void FreeCursorStatement();
    std::unique_ptr<TOCIStatement> FOwnStatement, FCursorStatement;
    std::unique_ptr<TOCIUpdateSQL> FOwnUpdateSQL;
    std::vector<TDataSet*> FSwitching; // nested data sets being switched on or off
    std::unique_ptr<TParams> FPSParams;
};

class TOCIQuery : public TOCICustomQuery
{
public:
    using TOCICustomQuery::TOCICustomQuery;
    std::string ClassName() const override { return "TOCIQuery"; }
    std::string GetTableName() override;
};

// The column-list hook of the database (GetObjectsList kind 6) answered by a query; installed
// when this unit is linked, and again by whoever resets the hooks.
void InstallOCIQueryHooks();
