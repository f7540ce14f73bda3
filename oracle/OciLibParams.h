// Bind parameters of a query: named, typed bind variables with framework-style accessors, and
// their collection, which binds them to a statement and reads the "Data" form property.
#pragma once

#include "framework/Classes.h"
#include "framework/DB.h"
#include "framework/Variants.h"
#include "oracle/OciLibWrapper.h"

#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TOCIDataSet;
class TOciParams;

enum TOCIParamBindMode { pbByName, pbByNumber };

class TOciParam : public TObject
{
public:
    // The owner's fetch and data-format settings go to the variable when the collection
    // belongs to a data set.
    explicit TOciParam(TOciParams* Collection);
    ~TOciParam() override;
    std::string ClassName() const override { return "TOciParam"; }

    TOciParams* Collection() const { return FCollection; }
    TOCIVariable* Variable() const { return FVariable.get(); }
    // A value was given explicitly (setter, Assign, a field).
    bool Assigned() const { return FAssigned; }
    void SetAssigned(bool Value) { FAssigned = Value; }

    // Stored in the variable as ":" + Name; reading drops the first character.
    std::string Name() const;
    void SetName(const std::string& Value);
    std::string OName() const { return FVariable->Name(); }
    void SetOName(const std::string& Value) { FVariable->SetName(Value); }
    TFieldType DataType() const;
    void SetDataType(TFieldType Value);
    // The variable's own settings.
    TOCIVarDataType ODataType() const { return FVariable->DataType(); }
    void SetODataType(TOCIVarDataType Value) { FVariable->SetDataType(Value); }
    TOCIVarType OParamType() const { return FVariable->VarType(); }
    void SetOParamType(TOCIVarType Value) { FVariable->SetVarType(Value); }
    int ODataSize() const { return static_cast<int>(FVariable->DataSize()); }
    void SetODataSize(int Value) { FVariable->SetDataSize(static_cast<ub4>(Value)); }
    int ArrayLen() const { return FVariable->ArrayLen(); }
    void SetArrayLen(int Value) { FVariable->SetArrayLen(Value); }
    bool IsPLSQLTable() const { return FVariable->IsPLSQLTable(); }
    void SetIsPLSQLTable(bool Value) { FVariable->SetIsPLSQLTable(Value); }
    bool IsCaseSensitive() const { return FVariable->QuotedName(); }
    void SetIsCaseSensitive(bool Value) { FVariable->SetQuotedName(Value); }
    TParamType ParamType() const;
    void SetParamType(TParamType Value);
    // Name, or the item's default when empty.
    std::string DisplayName() const;

    Variant Value() { return GetValue(0); }
    void SetValue(const Variant& Value) { SetValueAt(Value, 0); }
    Variant GetValue(int Index);
    void SetValueAt(const Variant& Value, int Index);
    bool IsNull() { return GetIsNull(0); }
    bool GetIsNull(int Index);
    // True makes element 0 null; false does nothing.
    void SetIsNull(bool Value);
    // Through the owner's data format; nothing without an owning data set.
    void SetAsBoolean(bool Value, int Index = 0);
    std::string GetText(int Index = 0);
    void SetText(const std::string& Value, int Index = 0);
    void SetLongText(const std::string& Value, int Index = 0);
    void GetStrings(TStrings* List);
    void SetStrings(TStrings* List);

    // Definition, then values (only for input types with a size).
    void Assign(TOciParam* Source);
    // Definition and value from the field, then the field's name.
    void Assign(TField* Field);
    // DataType, Name, ParamType while this one's is ptUnknown, the value or null; assigned as
    // the framework parameter is bound.
    void Assign(const TParam& Source);
    // The bitmap's file form, loaded as ftGraphic.
    void Assign(TBitmap* Bitmap);
    // DataType, the value or a clear (a handle type's value is no framework value), the bound
    // flag, Name, and ParamType while the target's is ptUnknown.
    void AssignTo(TParam* Dest);
    void AssignDefinition(TOciParam* Source);
    void AssignValues(TOciParam* Source);
    void AssignToField(TField* Field);
    // Definition from a field (one element, all null).
    void DefinitionFromField(TField* Field);
    // Index -1: the definition from the field first, then element 0.
    void ValueFromField(TField* Field, int Index = -1);
    // Handles by reference: a cursor or LOB column of a data set's current row, another
    // parameter's element, or a LOB stream's locator. OAE83 otherwise.
    void HandleFromField(TField* Field, int Index = -1);
    void HandleFromParam(TOciParam* Source, int Index = -1);
    void HandleFromStream(TStream* Stream, int Index = 0);
    // OAE84 for a type without handles.
    void* CursorHandle(int Index = 0);
    void LoadFromStream(TStream* Stream, TFieldType Type, int Index = 0);
    // The caller owns the stream; OAE120 naming `Param "<OName>"` for a type without one.
    TStream* CreateBlobStream(TBlobStreamMode Mode, int Index = 0);

private:
    TOCIDataSet* OwnerDataSet() const;

    // --- Parameter helpers
    friend class TOciParams;
    // False for an otUnknown parameter and for a handle type that is not bound (it holds no
    // handle yet).
    bool ElementHasValue(int Index);
    bool LobCopy() const;
    // A blob-typed parameter and a blob field of an Oracle data set.
    bool IsBlobPair(TField* Field) const;
    // Source's content from its start into element Index's stream.
    void CopyStreams(std::unique_ptr<TStream> Source, int Index);
    // By reference into element Index (-1: the parameter takes Type first and uses element 0).
    void StoreHandle(void* Handle, TOCIVarDataType Type, int& Index);

    TOciParams* FCollection;
    std::unique_ptr<TOCIVariable> FVariable;
    bool FAssigned = false;
};

class TOciParams : public TObject
{
public:
    // Owner: the query, or none.
    explicit TOciParams(TComponent* Owner = nullptr);
    ~TOciParams() override;
    std::string ClassName() const override { return "TOciParams"; }

    TComponent* Owner() const { return FOwner; }
    // The owner when it is a data set.
    TOCIDataSet* OwnerDataSet() const;
    int Count() const { return static_cast<int>(FItems.size()); }
    TOciParam* Items(int Index) const;
    TOciParam* Add();
    TOciParam* AddParam(TOCIVarDataType Type, int DataSize, const std::string& Name,
                        bool CaseSensitive, bool PLSQLTable, TOCIVarType ParamType);
    void Clear();
    void Assign(TOciParams* Source);
    // ANSI case-insensitive; nullptr when absent.
    TOciParam* FindParam(const std::string& Name) const;
    // "パラメータ '%s' が見つかりません" with the owning data set as component.
    TOciParam* ParamByName(const std::string& Name) const;
    void AssignValues(TOciParams* Source);
    // Each framework parameter into the same-named parameter here, added when there is none:
    // what the preprocessor defined (case sensitivity, sizes) stays.
    void AssignParams(const TParams& Source);
    TOCIParamBindMode ParamBindMode() const { return FParamBindMode; }
    void SetParamBindMode(TOCIParamBindMode Value) { FParamBindMode = Value; }
    // Never turned on in this system: blob pairs copy no content while it is off.
    bool LobCopy() const { return FLobCopy; }
    void Bind(TOCIStatement* Statement);
    void Unbind();
    // The "Data" form property (versions 0 to 2); the collection is cleared first.
    void ReadData(TStream* Stream);

private:
    TComponent* FOwner;
    std::vector<std::unique_ptr<TOciParam>> FItems;
    TOCIParamBindMode FParamBindMode = pbByName;
    bool FLobCopy = false;
};
