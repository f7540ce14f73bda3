// The update SQL generator: writes a data set's changes back to its table. Per kind of
// statement it uses the text the application assigned or generates one from the data set's
// fields, binds the field values, runs it through a private query, checks that one row was
// affected and reads back what the server computed. A generated WHERE clause names a null old
// value "is null": a kept text is generated again for a row whose nulls differ.
#pragma once

#include "framework/Classes.h"
#include "framework/DB.h"
#include "oracle/OciLibDataSet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOCIQuery;
class TOciParams;
class TOciParam;

enum TOCILockMode { lmPessimistic, lmOptimistic, lmNone };
enum TOCILockPoint { lpImmediate, lpDeferred };
enum TOCIRefreshMode { rmNone, rmReturning, rmSelect };

// (sender, kind, var default)
using TOCIUpdateSQLEvent = std::function<void(TObject* Sender, TOCISQLKind Kind, bool& Default)>;

// Apply options.
constexpr uint8_t kUpdAtEdit = 1, kUpdSave = 2, kUpdLobsOnly = 4, kUpdNewRow = 8;

class TOCIUpdateSQL : public TOCIUpdateObject
{
public:
    static constexpr int kKinds = 6;

    explicit TOCIUpdateSQL(TComponent* AOwner);
    ~TOCIUpdateSQL() override;
    std::string ClassName() const override { return "TOCIUpdateSQL"; }

    // --- Published properties
    // The kind's text, generated first when needed.
    TStrings* GetSQL(TOCISQLKind Kind);
    // The kind's text for a provider's delta record: the application's text as it is, or one
    // generated from the delta's own values and changes, which the kind does not keep.
    std::string DeltaSQL(TOCISQLKind Kind, TDataSet* Delta);
    // From outside: the text becomes user-assigned and the kind is reset.
    void SetSQL(TOCISQLKind Kind, TStrings* Value);
    TStrings* SQLLock() { return GetSQL(skLock); }
    TStrings* SQLUnLock() { return GetSQL(skUnlock); }
    TStrings* SQLUpdate() { return GetSQL(skUpdate); }
    TStrings* SQLInsert() { return GetSQL(skInsert); }
    TStrings* SQLDelete() { return GetSQL(skDelete); }
    TStrings* SQLRefresh() { return GetSQL(skRefresh); }
    bool UserAssigned(TOCISQLKind Kind) const { return FKinds[Kind].UserAssigned; }

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    void SetUpdateMode(TUpdateMode Value) override;
    bool UpdateChangedFields() const { return FUpdateChangedFields; }
    void SetUpdateChangedFields(bool Value) { FUpdateChangedFields = Value; }
    TOCISQLKinds AutoBuildKinds() const { return FAutoBuildKinds; }
    void SetAutoBuildKinds(TOCISQLKinds Value) { FAutoBuildKinds = Value; }
    TOCILockMode LockMode() const { return FLockMode; }
    void SetLockMode(TOCILockMode Value);
    TOCILockPoint LockPoint() const { return FLockPoint; }
    void SetLockPoint(TOCILockPoint Value);
    TOCIRefreshMode RefreshMode() const { return FRefreshMode; }
    void SetRefreshMode(TOCIRefreshMode Value) { FRefreshMode = Value; }

    const TOCIUpdateSQLEvent& OnSQLGenerate() const { return FOnSQLGenerate; }
    void SetOnSQLGenerate(TOCIUpdateSQLEvent Value) { FOnSQLGenerate = std::move(Value); }
    const TOCIUpdateSQLEvent& OnApply() const { return FOnApply; }
    void SetOnApply(TOCIUpdateSQLEvent Value) { FOnApply = std::move(Value); }
    const TOCIUpdateSQLEvent& OnDisconnect() const { return FOnDisconnect; }
    void SetOnDisconnect(TOCIUpdateSQLEvent Value) { FOnDisconnect = std::move(Value); }

    // --- Operations
    bool NeedSQL(TOCISQLKind Kind) override;
    void Execute(TOCISQLKind Kind) override;
    void ResetAll() override;
    void ResetSQL(TOCISQLKind Kind);
    // The kind's private query, created once.
    TOCIQuery* GetQuery(TOCISQLKind Kind);
    TOciParams* Params(TOCISQLKind Kind) { return FKinds[Kind].Params.get(); }

    // Prefix + field name, shortened to 30 bytes with "_$" + Index when longer; never cut
    // inside a double-byte character.
    static std::string ParamName(const std::string& Prefix, const std::string& FieldName, int Index);
    // The field of DataSet a parameter name stands for, as the generator names them: a leading
    // "OLD_" (Old set) or "NEW_" removed in any case, then the field of that name or, for a
    // shortened name, the field at the index after "_$". nullptr when none.
    static TField* FieldOfParam(TDataSet* DataSet, const std::string& Name, bool& Old);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TKind
    {
        TStringList SQL;
        std::unique_ptr<TOciParams> Params;
        TOCIQuery* Query = nullptr;
        bool UserAssigned = false;
        // The WHERE fields a generated text was written for and whether each old value was
        // null (WhereShape).
        std::string WhereShape;
    };

    TOCIStatementDataSet* CheckDataSet();
    // The table to write: TableName, else the data set's own.
    std::string UpdateTable();
    // --- Field classes
    bool IsUsable(TField* F);
    bool IsUpdatable(TField* F);
    bool IsWhereEligible(TField* F);
    bool IsHandleTyped(TField* F);
    bool IsChanged(TField* F);
    // The values the generator reads: the data set's own record, or the delta of DeltaSQL.
    TField* ValueField(TField* F);
    Variant OldOf(TField* F);
    // The new value, or the old one where none was assigned.
    Variant NewOf(TField* F);
    bool IsReturned(TField* F);
    bool ReturningUsed();
    TOCIVarDataType OCIType(TField* F);
    // --- Generators
    std::string AddParam(TOCISQLKind Kind, TField* F, bool Old, bool Quoted, TOCIVarType Dir);
    std::vector<TField*> WhereFields();
    std::string WhereShape();
    std::string WhereLine(TOCISQLKind Kind);
    void AddReturning(TOCISQLKind Kind, TStrings* Lines);
    bool Generate(TOCISQLKind Kind);
    void GenLock(TStrings* Lines);
    bool GenUpdate(TStrings* Lines);
    void GenInsert(TStrings* Lines);
    void GenDelete(TStrings* Lines);
    void GenRefresh(TStrings* Lines);
    void SQLChanged(TOCISQLKind Kind);
    // Drops a generated text, its parameters and query, whatever OnDisconnect says.
    void DropGenerated(TOCISQLKind Kind);
    bool HasUserText(TOCISQLKind Kind);
    // --- Running
    void SetParamValues(TOCIQuery* Query);
    TField* ParamField(const std::string& Name, bool& Old);
    void RunStatement(TOCISQLKind Kind);
    void RunReadBack(TOCISQLKind Kind, TOCIQuery* Query);
    void ReadBack(TOCIQuery* Query);
    void TakeLockedLocators(TOCIQuery* Query);
    bool RowMatches(TOCIQuery* Query);

    TKind FKinds[kKinds];
    std::string FTableName;
    bool FUpdateChangedFields = true;
    TOCISQLKinds FAutoBuildKinds = kAllSQLKinds;
    TOCILockMode FLockMode = lmOptimistic;
    TOCILockPoint FLockPoint = lpDeferred;
    TOCIRefreshMode FRefreshMode = rmReturning;
    TOCIUpdateSQLEvent FOnSQLGenerate, FOnApply, FOnDisconnect;
    int FGenerating = 0;
    TOCISQLKind FCurrentKind = skLock;
    TDataSet* FValues = nullptr;
};
