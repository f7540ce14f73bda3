// The connection base of data-access components (open and close with their events, the login
// prompt switch and the list of clients that use it), and the data-set layer: field
// definitions, fields, data sets over a window of record buffers, data sources and links.
#pragma once

#include "framework/Classes.h"
#include "framework/SysUtils.h"
#include "framework/Variants.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// (sender, user name, password): the handler may change both; the connection uses what it
// leaves in them.
using TLoginEvent =
    std::function<void(TObject* Sender, std::string& UserName, std::string& Password)>;

class TCustomConnection : public TComponent
{
public:
    explicit TCustomConnection(TComponent* AOwner);
    // A base destructor cannot reach the derived disconnect: a derived connection closes
    // itself in its own destructor.
    ~TCustomConnection() override;
    std::string ClassName() const override { return "TCustomConnection"; }

    bool Connected() { return GetConnected(); }
    // While the component is being loaded the value is kept and applied in Loaded.
    virtual void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }

    void RegisterClient(TObject* Client);
    void UnRegisterClient(TObject* Client);
    int ClientCount() const { return static_cast<int>(FClients.size()); }
    TObject* Clients(int Index) const;
    const std::vector<TObject*>& ClientList() const { return FClients; }

    void Loaded() override;

    const TLoginEvent& OnLogin() const { return FOnLogin; }
    void SetOnLogin(TLoginEvent Value) { FOnLogin = std::move(Value); }
    const TNotifyEvent& BeforeConnect() const { return FBeforeConnect; }
    void SetBeforeConnect(TNotifyEvent Value) { FBeforeConnect = std::move(Value); }
    const TNotifyEvent& AfterConnect() const { return FAfterConnect; }
    void SetAfterConnect(TNotifyEvent Value) { FAfterConnect = std::move(Value); }
    const TNotifyEvent& BeforeDisconnect() const { return FBeforeDisconnect; }
    void SetBeforeDisconnect(TNotifyEvent Value) { FBeforeDisconnect = std::move(Value); }
    const TNotifyEvent& AfterDisconnect() const { return FAfterDisconnect; }
    void SetAfterDisconnect(TNotifyEvent Value) { FAfterDisconnect = std::move(Value); }

protected:
    virtual bool GetConnected() { return false; }
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    // The connection's own events are not fired while it is being destroyed: their handlers
    // belong to an owner that may already be half gone.
    void FireEvent(const TNotifyEvent& Event);
    bool StreamedConnected() const { return FStreamedConnected; }

private:
    bool FLoginPrompt = true;
    bool FStreamedConnected = false;
    std::vector<TObject*> FClients;
    TLoginEvent FOnLogin;
    TNotifyEvent FBeforeConnect, FAfterConnect, FBeforeDisconnect, FAfterDisconnect;
};

// ---------------------------------------------------------------------------------------------
// Data sets

DECLARE_EXCEPTION(EDatabaseError, Exception);
// Raises EDatabaseError, the message prefixed "<name>: " when a named component is given.
[[noreturn]] void DatabaseError(const std::string& Message, TComponent* Component = nullptr);
// The layer's own errors, raised the same way by every data set.
[[noreturn]] void FieldNotFoundError(const std::string& Name, TComponent* Component);
[[noreturn]] void NotEditingError(TComponent* Component);
[[noreturn]] void FieldReadOnlyError(const std::string& DisplayName, TComponent* Component);

// One fixed order: a type is stored in a byte by its position.
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval
};

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// How a filter compares texts.
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TResyncMode : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncModes = unsigned;
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
// Which columns identify the row an update writes.
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
// Whether the server gives the column its value (an identity, a default) when none is written.
enum TAutoRefreshFlag { arNone, arAutoInc, arDefault };
enum TFieldAttribute : unsigned {
    faHiddenCol = 1, faReadonly = 2, faRequired = 4, faLink = 8, faUnNamed = 16, faFixed = 32
};
using TFieldAttributes = unsigned;

enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode,
    // Sent by a data set to each active nested data set after its own scroll and data-set-change
    // events, and before it closes.
    deParentScroll
};

using TRecordBuffer = char*;
// A bookmark's bytes; empty means none.
using TBookmark = std::string;

class TDataSet;
class TField;
class TDataSource;
class TDataLink;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
// A record test of a filtered data set: the handler clears Accept to hide the record.
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
// How Locate and Lookup compare the key values.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

class TFieldDef : public TObject
{
public:
    std::string ClassName() const override { return "TFieldDef"; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    // 1-based column number in the data set's record.
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    TFieldAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }

private:
    std::string FName;
    TFieldAttributes FAttributes = 0;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FPrecision = 0;
    bool FRequired = false;
    int FFieldNo = 0;
};

class TFieldDefs : public TObject
{
public:
    explicit TFieldDefs(TDataSet* DataSet) : FDataSet(DataSet) {}
    std::string ClassName() const override { return "TFieldDefs"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TFieldDef* Items(int Index) const;
    // The new definition gets the next field number.
    TFieldDef* AddFieldDef();
    void Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
    void Clear() { FItems.clear(); }
    // Names compare without regard to ASCII case; -1 / nullptr when absent.
    int IndexOf(const std::string& Name) const;
    TFieldDef* Find(const std::string& Name) const;
    // Brings the definitions up to date, opening the data set for definitions only when closed;
    // nothing to do while they are marked updated.
    void Update();
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool Value) { FUpdated = Value; }

private:
    TDataSet* FDataSet;
    bool FUpdated = false;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
};

class TField : public TComponent
{
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;
    std::string ClassName() const override { return "TField"; }

    TDataSet* DataSet() const { return FDataSet; }
    // Adds the field to the data set's fields (removing it from its previous one).
    void SetDataSet(TDataSet* Value);

    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    int FieldNo() const { return FFieldNo; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkLookup; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    // Bytes of the field's buffer form.
    virtual size_t DataSize() const { return 0; }
    // Where a calculated field's not-null byte lies in the calculated-fields area.
    size_t Offset() const { return FOffset; }

    const std::string& Origin() const { return FOrigin; }
    void SetOrigin(const std::string& Value) { FOrigin = Value; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags Value) { FProviderFlags = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    const std::string& DisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    TAutoRefreshFlag AutoGenerateValue() const { return FAutoGenerateValue; }
    void SetAutoGenerateValue(TAutoRefreshFlag Value) { FAutoGenerateValue = Value; }
    // The label, or the field name without one.
    const std::string& DisplayName() const;

    // Expression texts a data set may check or assign (its own dialect); empty for none.
    const std::string& CustomConstraint() const { return FCustomConstraint; }
    void SetCustomConstraint(const std::string& Value) { FCustomConstraint = Value; }
    const std::string& ImportedConstraint() const { return FImportedConstraint; }
    void SetImportedConstraint(const std::string& Value) { FImportedConstraint = Value; }
    const std::string& ConstraintErrorMessage() const { return FConstraintErrorMessage; }
    void SetConstraintErrorMessage(const std::string& Value) { FConstraintErrorMessage = Value; }
    const std::string& DefaultExpression() const { return FDefaultExpression; }
    void SetDefaultExpression(const std::string& Value) { FDefaultExpression = Value; }

    const TFieldNotifyEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(TFieldNotifyEvent Value) { FOnValidate = std::move(Value); }
    const TFieldNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TFieldNotifyEvent Value) { FOnChange = std::move(Value); }

    // The field's buffer from the data set; Size bytes at most. A nil buffer only asks
    // whether there is a value.
    bool GetData(void* Buffer, size_t Size);
    // A nil buffer makes the value null.
    void SetData(const void* Buffer);
    // Runs OnValidate for a value about to be written (a nil buffer: null); while it runs,
    // the field reads that value, not the one still in the data set.
    void Validate(const void* Buffer);
    // The data set calls this after a value changed.
    void Change();

    bool IsNull();
    virtual void Clear() { SetData(nullptr); }
    virtual std::string AsString();
    virtual void SetAsString(const std::string& Value);
    virtual int AsInteger();
    virtual void SetAsInteger(int Value);
    virtual double AsFloat();
    virtual void SetAsFloat(double Value);
    virtual TDateTime AsDateTime();
    virtual void SetAsDateTime(TDateTime Value);
    // Null when the field has no value.
    virtual Variant Value();
    virtual void SetValue(const Variant& Value);
    // The value before the record was changed and the value it is to be stored with, as the
    // data set answers them in dsOldValue and dsNewValue; null for a field without a column.
    Variant OldValue();
    Variant NewValue();
    void SetNewValue(const Variant& Value);

protected:
    void SetDataType(TFieldType Value) { FDataType = Value; }
    [[noreturn]] void AccessError(const char* TypeName) const;
    // GetData into a buffer of DataSize bytes; false for null.
    bool ReadBuffer(std::vector<char>& Buffer);

private:
    friend class TDataSet;
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    int FFieldNo = 0;
    TFieldKind FFieldKind = fkData;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    size_t FOffset = 0;
    std::string FOrigin;
    TProviderFlags FProviderFlags = pfInUpdate | pfInWhere;
    bool FReadOnly = false;
    bool FRequired = false;
    TAutoRefreshFlag FAutoGenerateValue = arNone;
    std::string FDisplayLabel;
    TFieldNotifyEvent FOnValidate, FOnChange;
    std::string FCustomConstraint, FImportedConstraint, FConstraintErrorMessage,
        FDefaultExpression;
    // Set while Validate runs: GetData answers from FValidateBuffer.
    bool FValidating = false;
    const void* FValidateBuffer = nullptr;
};

// Text: Size bytes and a zero byte.
class TStringField : public TField
{
public:
    explicit TStringField(TComponent* AOwner);
    std::string ClassName() const override { return "TStringField"; }
    size_t DataSize() const override { return static_cast<size_t>(Size()) + 1; }
    std::string AsString() override;
    void SetAsString(const std::string& Value) override;
    int AsInteger() override;
    void SetAsInteger(int Value) override { SetAsString(IntToStr(Value)); }
    double AsFloat() override;
    void SetAsFloat(double Value) override { SetAsString(FloatToStr(Value)); }
    Variant Value() override;

private:
    // One read of the value; false when it is null.
    bool ReadString(std::string& Value);
};

class TFixedCharField : public TStringField
{
public:
    explicit TFixedCharField(TComponent* AOwner);
    std::string ClassName() const override { return "TFixedCharField"; }
};

// Whole numbers; the buffer holds 16 bits (TSmallintField) or 32 bits (TIntegerField).
class TIntegerField : public TField
{
public:
    explicit TIntegerField(TComponent* AOwner);
    std::string ClassName() const override { return "TIntegerField"; }
    size_t DataSize() const override { return 4; }
    std::string AsString() override;
    void SetAsString(const std::string& Value) override;
    int AsInteger() override;
    void SetAsInteger(int Value) override;
    double AsFloat() override { return AsInteger(); }
    void SetAsFloat(double Value) override;
    Variant Value() override;
    void SetValue(const Variant& Value) override;
};

class TSmallintField : public TIntegerField
{
public:
    explicit TSmallintField(TComponent* AOwner);
    std::string ClassName() const override { return "TSmallintField"; }
    size_t DataSize() const override { return 2; }
    int AsInteger() override;
    void SetAsInteger(int Value) override;
    Variant Value() override;
};

// A double in the buffer.
class TFloatField : public TField
{
public:
    explicit TFloatField(TComponent* AOwner);
    std::string ClassName() const override { return "TFloatField"; }
    size_t DataSize() const override { return 8; }
    std::string AsString() override;
    void SetAsString(const std::string& Value) override;
    int AsInteger() override;
    void SetAsInteger(int Value) override { SetAsFloat(Value); }
    double AsFloat() override;
    void SetAsFloat(double Value) override;
    Variant Value() override;
    void SetValue(const Variant& Value) override;
};

// A currency value (the number × 10 000 in 64 bits) in the buffer.
class TBCDField : public TFloatField
{
public:
    explicit TBCDField(TComponent* AOwner);
    std::string ClassName() const override { return "TBCDField"; }
    double AsFloat() override;
    void SetAsFloat(double Value) override;
    Variant Value() override;
};

// The time stamp in milliseconds as a double in the buffer.
class TDateTimeField : public TField
{
public:
    explicit TDateTimeField(TComponent* AOwner);
    std::string ClassName() const override { return "TDateTimeField"; }
    size_t DataSize() const override { return 8; }
    std::string AsString() override;
    double AsFloat() override { return AsDateTime(); }
    void SetAsFloat(double Value) override { SetAsDateTime(Value); }
    TDateTime AsDateTime() override;
    void SetAsDateTime(TDateTime Value) override;
    Variant Value() override;
    void SetValue(const Variant& Value) override;
};

// A 16-bit length and up to Size bytes.
class TVarBytesField : public TField
{
public:
    explicit TVarBytesField(TComponent* AOwner);
    std::string ClassName() const override { return "TVarBytesField"; }
    size_t DataSize() const override { return static_cast<size_t>(Size()) + 2; }
    std::string AsString() override;
    void SetAsString(const std::string& Value) override;
    Variant Value() override;
};

// Values of any length, read and written only through the data set's blob streams.
class TBlobField : public TField
{
public:
    explicit TBlobField(TComponent* AOwner);
    std::string ClassName() const override { return "TBlobField"; }
    std::string AsString() override;
    // Writes go through a blob stream in bmWrite, stored by its write-back step when it has one.
    void SetAsString(const std::string& Value) override;
    // Empties the value through a blob stream.
    void Clear() override { SetAsString(std::string()); }
    Variant Value() override;
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // Set by a blob stream that wrote the field.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    // The type of a LOB column (ftOraBlob, ftOraClob) instead of the LONG one.
    void SetBlobType(TFieldType Value) { SetDataType(Value); }

private:
    bool FModified = false;
};

// A blob stream that holds what is written until an explicit step stores it. The writers of a
// blob field call WriteBack before freeing the stream, so a failure reaches their caller.
class TBlobWriteBack
{
public:
    virtual ~TBlobWriteBack() = default;
    virtual void WriteBack() = 0;
};

class TMemoField : public TBlobField
{
public:
    explicit TMemoField(TComponent* AOwner);
    std::string ClassName() const override { return "TMemoField"; }
};

// --- Nested data sets

// The field of a column of nested rows (ftDataSet): no value of its own. The data set that
// shows those rows names it as its DataSetField.
class TDataSetField : public TField
{
public:
    explicit TDataSetField(TComponent* AOwner);
    ~TDataSetField() override;
    std::string ClassName() const override { return "TDataSetField"; }
    // Always null: the rows are read through the nested data set.
    Variant Value() override { return Variant::Null(); }
    // nullptr when no data set shows this field's rows.
    TDataSet* NestedDataSet() const { return FNestedDataSet; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    TDataSet* FNestedDataSet = nullptr;
};

// The class for a field type; nullptr for a type without one (such a column has a
// definition and no field).
TField* CreateFieldOfType(TFieldType DataType, TComponent* AOwner);

class TFields : public TObject
{
public:
    std::string ClassName() const override { return "TFields"; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TField* Fields(int Index) const;
    TField* FindField(const std::string& Name) const;
    // nullptr when no field has that number.
    TField* FieldByNumber(int FieldNo) const;
    int IndexOf(TField* Field) const;
    void Add(TField* Field) { FItems.push_back(Field); }
    void Remove(TField* Field);

private:
    std::vector<TField*> FItems; // not owned: fields belong to their owner component
};

// ---------------------------------------------------------------------------------------------
// Provider support: the parameter list a provider hands to a data set, the kinds of a delta
// record and the error of a failed update. No provider exists here; the data sets answer the
// provider operations of TDataSet.

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TUpdateKind { ukModify, ukInsert, ukDelete };

// "パラメータ '%s' が見つかりません", raised with Component as the data set.
[[noreturn]] void ParamNotFoundError(const std::string& Name, TComponent* Component);

class TParam : public TObject
{
public:
    TParam() = default;
    TParam(TFieldType DataType, const std::string& Name, TParamType ParamType)
        : FName(Name), FDataType(DataType), FParamType(ParamType)
    {
    }
    std::string ClassName() const override { return "TParam"; }
    void Assign(const TParam& Source);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType Value) { FParamType = Value; }
    const Variant& Value() const { return FValue; }
    // Any value but an unassigned one binds the parameter.
    void SetValue(const Variant& Value);
    bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
    // A value was given: the parameter is to be bound.
    bool Bound() const { return FBound; }
    void SetBound(bool Value) { FBound = Value; }
    // The value becomes null; the bound flag stays.
    void Clear() { FValue = Variant::Null(); }

private:
    std::string FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType = ptUnknown;
    Variant FValue;
    bool FBound = false;
};

class TParams : public TObject
{
public:
    // Owner: the data set named by the missing-parameter error, or none.
    explicit TParams(TComponent* Owner = nullptr) : FOwner(Owner) {}
    std::string ClassName() const override { return "TParams"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TParam* Items(int Index) const;
    TParam* Add();
    TParam* CreateParam(TFieldType DataType, const std::string& Name, TParamType ParamType);
    void Clear() { FItems.clear(); }
    // Copies of Source's parameters replace these.
    void Assign(const TParams& Source);
    // Names compare without regard to case; nullptr when absent.
    TParam* FindParam(const std::string& Name) const;
    TParam* ParamByName(const std::string& Name) const;

private:
    TComponent* FOwner;
    std::vector<std::unique_ptr<TParam>> FItems;
};

// A delta record that could not be written: the native message, the context, the error's code,
// the code of the error before it, and a copy of the exception it was made from.
class EUpdateError : public EDatabaseError
{
public:
    EUpdateError(const std::string& NativeError, const std::string& Context, int ErrorCode,
                 int PreviousError, const Exception* Original);
    EUpdateError(const EUpdateError& Source);
    EUpdateError& operator=(const EUpdateError& Source);
    std::string ClassName() const override { return "EUpdateError"; }
    std::unique_ptr<Exception> Clone() const override
    {
        return std::make_unique<EUpdateError>(*this);
    }
    [[noreturn]] void Rethrow() const override { throw *this; }

    const std::string& Context() const { return FContext; }
    int ErrorCode() const { return FErrorCode; }
    int PreviousError() const { return FPreviousError; }
    // nullptr when it was made from none.
    const Exception* OriginalException() const { return FOriginal.get(); }

private:
    std::string FContext;
    int FErrorCode;
    int FPreviousError;
    std::unique_ptr<Exception> FOriginal;
};

// A record constraint of a data set: an expression text in the data set's own dialect,
// written by the application (custom) or taken from the server (imported).
class TCheckConstraint : public TObject
{
public:
    std::string ClassName() const override { return "TCheckConstraint"; }
    void Assign(const TCheckConstraint& Source);

    const std::string& CustomConstraint() const { return FCustomConstraint; }
    void SetCustomConstraint(const std::string& Value) { FCustomConstraint = Value; }
    const std::string& ImportedConstraint() const { return FImportedConstraint; }
    void SetImportedConstraint(const std::string& Value) { FImportedConstraint = Value; }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const std::string& Value) { FErrorMessage = Value; }
    // The imported text came from the server's dictionary.
    bool FromDictionary() const { return FFromDictionary; }
    void SetFromDictionary(bool Value) { FFromDictionary = Value; }

private:
    std::string FCustomConstraint, FImportedConstraint, FErrorMessage;
    bool FFromDictionary = false;
};

class TCheckConstraints : public TObject
{
public:
    std::string ClassName() const override { return "TCheckConstraints"; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TCheckConstraint* Items(int Index) const;
    TCheckConstraint* Add();
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    void Assign(const TCheckConstraints& Source);

private:
    std::vector<std::unique_ptr<TCheckConstraint>> FItems;
};

class TDataSet : public TComponent
{
public:
    explicit TDataSet(TComponent* AOwner);
    // A derived data set closes itself in its own destructor: the base cannot reach its
    // virtual close steps.
    ~TDataSet() override;
    std::string ClassName() const override { return "TDataSet"; }

    bool Active() const { return FState != dsInactive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Returns how many records it moved.
    int MoveBy(int Distance);
    bool Eof() const { return FEOF; }
    bool Bof() const { return FBOF; }
    bool IsEmpty() const { return Active() && FRecordCount == 0; }
    // -1 when the data set cannot number its records.
    int RecNo() { return GetRecNo(); }
    virtual void SetRecNo(int) {}
    int RecordCount() { return GetRecordCount(); }

    TFieldDefs* FieldDefs() { return &FFieldDefs; }
    TFields* Fields() { return &FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FindField(const std::string& Name) const { return FFields.FindField(Name); }
    // EDatabaseError when there is no such field.
    TField* FieldByName(const std::string& Name) const;
    TField* FieldByNumber(int FieldNo) const { return FFields.FieldByNumber(FieldNo); }

    TBookmark Bookmark();
    void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
    void GotoBookmark(const TBookmark& Value);
    virtual bool BookmarkValid(const TBookmark&) { return false; }
    // < 0, 0, > 0.
    virtual int CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

    // Edit, Insert, Append and Delete refuse a data set that cannot be modified.
    void Edit();
    // The new record goes before the active one (Insert) or after the last one (Append).
    void Insert();
    void Append();
    // Stores the record being edited or inserted; it stays in its edit state when that fails.
    void Post();
    void Cancel();
    // Deletes the active record (cancels a record being inserted).
    void Delete();
    // A new record with Values for the fields in order (an empty value leaves the field as the
    // new record has it), stored at once; nothing of it stays when that fails.
    void InsertRecord(const std::vector<Variant>& Values) { AddRecord(Values, false); }
    void AppendRecord(const std::vector<Variant>& Values) { AddRecord(Values, true); }
    // A field was written since the record entered dsEdit or dsInsert.
    bool Modified() const { return FModified; }
    virtual TUpdateStatus UpdateStatus() { return usUnmodified; }
    // A field's value as the data set answers it in State (dsOldValue, dsNewValue, dsCurValue);
    // the state returns on every path. A delta data set answers the new value of a field it
    // did not change as unassigned.
    virtual Variant GetStateFieldValue(TDataSetState State, TField* Field);
    void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value);
    // Re-reads the window from the cursor's current record.
    virtual void Resync(TResyncModes Mode);
    // Reads the active record again into Buffer; false when there is none.
    virtual bool GetCurrentRecord(TRecordBuffer) { return false; }
    bool CanModify() { return GetCanModify(); }

    // Data events are held back while controls are disabled; re-enabling sends one change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- Constraints: a descendant checks them while they are not disabled.
    TCheckConstraints* Constraints() { return &FConstraints; }
    void SetConstraints(const TCheckConstraints* Value) { FConstraints.Assign(*Value); }
    void DisableConstraints() { ++FConstraintsDisabled; }
    void EnableConstraints()
    {
        if (FConstraintsDisabled > 0)
            --FConstraintsDisabled;
    }
    bool ConstraintsDisabled() const { return FConstraintsDisabled > 0; }

    // Field access of the descendant. GetFieldData copies at most Size bytes of the field's
    // buffer form; a nil buffer only answers whether there is a value.
    virtual bool GetFieldData(TField* Field, void* Buffer, size_t Size);
    // The same by column number.
    virtual bool GetFieldData(int FieldNo, void* Buffer, size_t Size);
    virtual void SetFieldData(TField* Field, const void* Buffer);
    // Between the stored form of a value and the field's buffer form.
    virtual void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative);
    // The caller owns the stream.
    virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
    virtual void CloseBlob(TField*) {}

    // A positive size browses in dsBlockRead.
    int BlockReadSize() const { return FBlockReadSize; }
    void SetBlockReadSize(int Value);
    bool ObjectView() const { return FObjectView; }
    // Only while closed: the fields depend on it.
    void SetObjectView(bool Value);

    size_t CalcFieldsSize() const { return FCalcFieldsSize; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }

    const TDataSetNotifyEvent& BeforeOpen() const { return FBeforeOpen; }
    void SetBeforeOpen(TDataSetNotifyEvent Value) { FBeforeOpen = std::move(Value); }
    const TDataSetNotifyEvent& AfterOpen() const { return FAfterOpen; }
    void SetAfterOpen(TDataSetNotifyEvent Value) { FAfterOpen = std::move(Value); }
    const TDataSetNotifyEvent& BeforeClose() const { return FBeforeClose; }
    void SetBeforeClose(TDataSetNotifyEvent Value) { FBeforeClose = std::move(Value); }
    const TDataSetNotifyEvent& AfterClose() const { return FAfterClose; }
    void SetAfterClose(TDataSetNotifyEvent Value) { FAfterClose = std::move(Value); }
    const TDataSetNotifyEvent& BeforeScroll() const { return FBeforeScroll; }
    void SetBeforeScroll(TDataSetNotifyEvent Value) { FBeforeScroll = std::move(Value); }
    const TDataSetNotifyEvent& AfterScroll() const { return FAfterScroll; }
    void SetAfterScroll(TDataSetNotifyEvent Value) { FAfterScroll = std::move(Value); }
    const TDataSetNotifyEvent& OnCalcFields() const { return FOnCalcFields; }
    void SetOnCalcFields(TDataSetNotifyEvent Value) { FOnCalcFields = std::move(Value); }
    const TDataSetNotifyEvent& BeforeEdit() const { return FBeforeEdit; }
    void SetBeforeEdit(TDataSetNotifyEvent Value) { FBeforeEdit = std::move(Value); }
    const TDataSetNotifyEvent& AfterEdit() const { return FAfterEdit; }
    void SetAfterEdit(TDataSetNotifyEvent Value) { FAfterEdit = std::move(Value); }
    const TDataSetNotifyEvent& BeforeInsert() const { return FBeforeInsert; }
    void SetBeforeInsert(TDataSetNotifyEvent Value) { FBeforeInsert = std::move(Value); }
    const TDataSetNotifyEvent& AfterInsert() const { return FAfterInsert; }
    void SetAfterInsert(TDataSetNotifyEvent Value) { FAfterInsert = std::move(Value); }
    const TDataSetNotifyEvent& BeforeCancel() const { return FBeforeCancel; }
    void SetBeforeCancel(TDataSetNotifyEvent Value) { FBeforeCancel = std::move(Value); }
    const TDataSetNotifyEvent& AfterCancel() const { return FAfterCancel; }
    void SetAfterCancel(TDataSetNotifyEvent Value) { FAfterCancel = std::move(Value); }
    const TDataSetNotifyEvent& OnNewRecord() const { return FOnNewRecord; }
    void SetOnNewRecord(TDataSetNotifyEvent Value) { FOnNewRecord = std::move(Value); }
    const TDataSetNotifyEvent& BeforePost() const { return FBeforePost; }
    void SetBeforePost(TDataSetNotifyEvent Value) { FBeforePost = std::move(Value); }
    const TDataSetNotifyEvent& AfterPost() const { return FAfterPost; }
    void SetAfterPost(TDataSetNotifyEvent Value) { FAfterPost = std::move(Value); }
    const TDataSetNotifyEvent& BeforeDelete() const { return FBeforeDelete; }
    void SetBeforeDelete(TDataSetNotifyEvent Value) { FBeforeDelete = std::move(Value); }
    const TDataSetNotifyEvent& AfterDelete() const { return FAfterDelete; }
    void SetAfterDelete(TDataSetNotifyEvent Value) { FAfterDelete = std::move(Value); }

    // --- Filtering and searching. The base stores the filter settings; a descendant that
    // filters overrides the setters (calling these first) and the searches.
    const std::string& Filter() const { return FFilterText; }
    virtual void SetFilter(const std::string& Value) { FFilterText = Value; }
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool Value) { FFiltered = Value; }
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    virtual void SetFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
    virtual void SetOnFilterRecord(TFilterRecordEvent Value) { FOnFilterRecord = std::move(Value); }
    // The first, last, next or prior record the filters accept, whether or not Filtered is
    // on; Found tells whether the last search arrived.
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    virtual bool FindRecord(bool /*Restart*/, bool /*GoForward*/) { return false; }
    bool Found() const { return FFound; }
    // KeyFields are names separated by ";"; KeyValues one value, or an array of one value per
    // key field.
    virtual bool Locate(const std::string& /*KeyFields*/, const Variant& /*KeyValues*/,
                        TLocateOptions /*Options*/)
    {
        return false;
    }
    // The value of ResultFields (an array for several) in the first record with the key
    // values, Null when there is none; the active record does not change.
    virtual Variant Lookup(const std::string& /*KeyFields*/, const Variant& /*KeyValues*/,
                           const std::string& /*ResultFields*/)
    {
        return Variant::Null();
    }
    // The fields of a list of names separated by ";"; an unknown name raises.
    void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
    // Reads the data again, keeping the cursor's position where the descendant can.
    void Refresh();

    // Sends a data event to every data source (unless controls are disabled); after a scroll
    // or data-set change, deParentScroll to each active nested data set. Descendants act on
    // events here, then call this.
    virtual void DataEvent(TDataEvent Event, intptr_t Info = 0);

    // --- Nested data sets
    // The field whose rows this data set shows; the data set becomes a nested data set of the
    // field's data set. Either side's destruction unlinks them.
    TDataSetField* DataSetField() const { return FDataSetField; }
    virtual void SetDataSetField(TDataSetField* Value);
    const std::vector<TDataSet*>& NestedDataSets() const { return FNestedDataSets; }
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify();
    // Leaves dsEdit or dsInsert: a modified record is posted, an unmodified one cancelled.
    void CheckBrowseMode();

    // --- Provider operations. The defaults suit a data set that is no SQL data set: no
    // transaction, no statements, no parameters, no writing of delta records.
    virtual bool PSInTransaction() { return false; }
    virtual void PSStartTransaction() {}
    virtual void PSEndTransaction(bool /*Commit*/) {}
    // Rows affected, or -1 with the query in *ResultSet (the caller frees it) when one is asked
    // for. The default refuses: it runs no SQL.
    virtual int PSExecuteStatement(const std::string& SQL, TParams* Params,
                                   TDataSet** ResultSet = nullptr);
    virtual std::string PSGetQuoteChar() { return std::string(); }
    virtual std::string PSGetTableName() { return std::string(); }
    virtual bool PSIsSQLBased() { return false; }
    virtual bool PSIsSQLSupported() { return false; }
    virtual void PSReset() {}
    // True when the data set wrote the delta's current record itself.
    virtual bool PSUpdateRecord(TUpdateKind /*UpdateKind*/, TDataSet* /*Delta*/) { return false; }
    // The update error for E: its message, the previous error's code (0 without one).
    virtual std::unique_ptr<EUpdateError> PSGetUpdateException(const Exception& E,
                                                               EUpdateError* Prev);
    // A list the data set owns (the caller never frees it); nullptr without parameters.
    virtual TParams* PSGetParams() { return nullptr; }
    virtual void PSSetParams(TParams* /*AParams*/) {}
    // The default refuses: there is nothing to execute.
    virtual void PSExecute();
    virtual void PSSetCommandText(const std::string& /*CommandText*/) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The record buffer operations of a descendant.
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
    virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
    virtual size_t GetRecordSize() = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalGotoBookmark(const TBookmark& Bookmark) = 0;
    virtual void InternalSetToRecord(TRecordBuffer Buffer);
    virtual void InternalInitRecord(TRecordBuffer) {}
    // Prepares the buffer of a new record (calls InternalInitRecord).
    virtual void InitRecord(TRecordBuffer Buffer);
    virtual int GetRecNo() { return -1; }
    virtual int GetRecordCount() { return -1; }
    virtual bool IsSequenced() { return true; }
    virtual bool GetCanModify() { return true; }
    // InternalEdit and InternalInsert run while the state is still the browse state,
    // InternalCancel and InternalPost while it is still dsEdit or dsInsert.
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalPost() {}
    // The active record, the cursor on it.
    virtual void InternalDelete() {}
    // Stores the new record of InsertRecord or AppendRecord, whose values are in Buffer.
    virtual void InternalAddRecord(TRecordBuffer, bool /*Append*/) { InternalPost(); }
    virtual void InternalHandleException() { ApplicationHandleCurrentException(this); }
    virtual size_t BookmarkSize() { return 0; }
    virtual void GetBookmarkData(TRecordBuffer, TBookmark& Data) { Data.clear(); }
    virtual void SetBookmarkData(TRecordBuffer, const TBookmark&) {}
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer) { return bfCurrent; }
    virtual void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) {}
    virtual void ClearCalcFields(TRecordBuffer) {}

    // Open and close of the cursor; with InfoQuery only the definitions are read.
    virtual void OpenCursor(bool InfoQuery);
    virtual void CloseCursor();
    virtual void DoBeforeOpen() { Fire(FBeforeOpen); }
    virtual void DoAfterOpen() { Fire(FAfterOpen); }
    virtual void DoBeforeClose() { Fire(FBeforeClose); }
    virtual void DoAfterClose() { Fire(FAfterClose); }
    virtual void DoBeforeScroll() { Fire(FBeforeScroll); }
    virtual void DoAfterScroll() { Fire(FAfterScroll); }
    virtual void DoBeforeEdit() { Fire(FBeforeEdit); }
    virtual void DoAfterEdit() { Fire(FAfterEdit); }
    virtual void DoBeforeInsert() { Fire(FBeforeInsert); }
    virtual void DoAfterInsert() { Fire(FAfterInsert); }
    virtual void DoBeforeCancel() { Fire(FBeforeCancel); }
    virtual void DoAfterCancel() { Fire(FAfterCancel); }
    virtual void DoOnNewRecord() { Fire(FOnNewRecord); }
    // Calculates the fields of the calculation buffer (GetCalcFields).
    virtual void DoOnCalcFields() { Fire(FOnCalcFields); }
    virtual void DoBeforePost() { Fire(FBeforePost); }
    virtual void DoAfterPost() { Fire(FAfterPost); }
    virtual void DoBeforeDelete() { Fire(FBeforeDelete); }
    virtual void DoAfterDelete() { Fire(FAfterDelete); }
    void SetModified(bool Value) { FModified = Value; }

    // Helpers for InternalOpen: fields from the definitions, then field numbers and the
    // calculated-fields area.
    bool DefaultFields() const { return FDefaultFields; }
    void CreateFields();
    void BindFields(bool Binding);
    void DestroyDefaultFields();
    // A descendant's GetRecord calls this for each record it reads.
    void GetCalcFields(TRecordBuffer Buffer);

    void SetState(TDataSetState Value);
    // A temporary state without data events; the caller restores the returned state on every
    // path.
    TDataSetState SetTempState(TDataSetState Value);
    void RestoreState(TDataSetState Value) { FState = Value; }
    // The buffer a record test in dsFilter reads; none while no filter is testing.
    TRecordBuffer TempBuffer() const { return FTempBuffer; }
    TRecordBuffer ActiveBuffer() const;
    // The buffer calculated fields are being computed for (during dsCalcFields).
    TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
    int ActiveRecord() const { return FActiveRecord; }
    int BufferRecordCount() const { return FRecordCount; }
    TRecordBuffer Buffers(int Index) const { return FBuffers[static_cast<size_t>(Index)]; }
    void UpdateCursorPos();
    // The cursor no longer sits on any buffer of the window.
    void CursorPosChanged() { FCurrentRecord = -1; }
    // --- Filtering and searching
    virtual void InternalRefresh() {}
    void SetFound(bool Value) { FFound = Value; }
    // The buffer calculated fields are read from in dsCalcFields; returns the previous one.
    TRecordBuffer SwapCalcBuffer(TRecordBuffer Value)
    {
        TRecordBuffer Previous = FCalcBuffer;
        FCalcBuffer = Value;
        return Previous;
    }

private:
    friend class TField;
    friend class TFieldDefs;
    friend class TDataSource;
    friend class TDataSetField;
    void Fire(const TDataSetNotifyEvent& Event)
    {
        if (Event)
            Event(this);
    }
    void UpdateFieldDefs();
    void AllocateBuffers(size_t Count);
    void FreeBuffers();
    void ClearBuffers();
    void SetCurrentRecord(int Index);
    bool GetNextRecord();
    bool GetPriorRecord();
    void GetNextRecords();
    void GetPriorRecords();
    TDataSetState BrowseState() const { return FBlockReadSize > 0 ? dsBlockRead : dsBrowse; }
    void CancelRecord();
    void BeginInsertAppend(bool Append);
    void AddRecord(const std::vector<Variant>& Values, bool Append);
    // Back to browsing after a post or delete: the window is read again from the cursor.
    void EndEditing();
    void AddField(TField* Field) { FFields.Add(Field); }
    void RemoveField(TField* Field) { FFields.Remove(Field); }
    void AddDataSource(TDataSource* Source);
    void RemoveDataSource(TDataSource* Source);
    size_t WindowSize() const;
    // --- Nested data sets
    void NotifyNestedDataSets();
    // Leaves the field and its data set's list, dropping both free notifications.
    void UnlinkDataSetField();
    TDataSetField* FDataSetField = nullptr;
    TDataSet* FParentDataSet = nullptr; // the field's data set when linked
    std::vector<TDataSet*> FNestedDataSets;

    TDataSetState FState = dsInactive;
    TFieldDefs FFieldDefs{this};
    TFields FFields;
    std::vector<TRecordBuffer> FBuffers; // the window and one spare at the end
    int FRecordCount = 0;                // buffers holding a record
    int FActiveRecord = 0;
    int FCurrentRecord = -1;             // the buffer the cursor sits on
    bool FBOF = false, FEOF = false;
    bool FDefaultFields = false;
    bool FAutoCalcFields = true;
    size_t FCalcFieldsSize = 0;
    TRecordBuffer FCalcBuffer = nullptr;
    TRecordBuffer FTempBuffer = nullptr;
    int FBlockReadSize = 0;
    bool FObjectView = false;
    int FDisableCount = 0;
    bool FEventPending = false;
    bool FModified = false;
    std::vector<TDataSource*> FDataSources;
    TDataSetNotifyEvent FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose, FBeforeScroll,
        FAfterScroll, FOnCalcFields, FBeforeEdit, FAfterEdit, FBeforeInsert, FAfterInsert,
        FBeforeCancel, FAfterCancel, FOnNewRecord, FBeforePost, FAfterPost, FBeforeDelete,
        FAfterDelete;
    TCheckConstraints FConstraints;
    int FConstraintsDisabled = 0;
    // --- Filtering and searching
    std::string FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions = 0;
    TFilterRecordEvent FOnFilterRecord;
    bool FFound = false;
};

class TDataSource : public TComponent
{
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    std::string ClassName() const override { return "TDataSource"; }

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

    const TNotifyEvent& OnStateChange() const { return FOnStateChange; }
    void SetOnStateChange(TNotifyEvent Value) { FOnStateChange = std::move(Value); }
    using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;
    const TDataChangeEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TDataChangeEvent Value) { FOnDataChange = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, intptr_t Info);
    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FLinks;
    TNotifyEvent FOnStateChange;
    TDataChangeEvent FOnDataChange;
};

// Connects a control to a data source; the data events arrive in its virtual steps.
class TDataLink : public TObject
{
public:
    TDataLink() = default;
    ~TDataLink() override;
    std::string ClassName() const override { return "TDataLink"; }

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    bool Active() const { return FActive; }

protected:
    virtual void ActiveChanged() {}
    virtual void RecordChanged(TField*) {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void EditingChanged() {}
    // The data set is about to leave its record (a scroll, an insert, a close of an edit):
    // a link that holds edits of its own settles them here.
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void UpdateActive();
    TDataSource* FDataSource = nullptr;
    bool FActive = false;
};

// A link to one field of the data set, found by name whenever the layout changes.
class TFieldDataLink : public TDataLink
{
public:
    std::string ClassName() const override { return "TFieldDataLink"; }
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    TField* Field() const { return FField; }
    const TNotifyEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TNotifyEvent Value) { FOnDataChange = std::move(Value); }

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;

private:
    void UpdateField();
    std::string FFieldName;
    TField* FField = nullptr;
    TNotifyEvent FOnDataChange;
};
