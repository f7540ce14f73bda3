/*
 * Holds the common ground for database access: connections, data sets, typed fields, parameters,
 * and the data sources and links that pass changes on. Opening a data set runs from SetActive
 * through OpenCursor, which allocates record buffers and fills a window of records from the
 * underlying cursor. Typed field accessors convert values and go through TField::GetData and
 * SetData to the data set. Edit or Insert starts a change, Post or Cancel ends it, and Resync
 * reads the window again around the cursor. Notifications travel from TDataSet::DataEvent to the
 * data sources and from there to their links. FRecordCount, FActiveRecord and FCurrentRecord
 * describe the same buffer list, so code that reorders buffers must keep them in step.
 */
#include "framework/DB.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}

TCustomConnection::~TCustomConnection() = default;

// While the component is being read from its stream the value is only remembered, because other
// properties may still be missing; Loaded applies it later. Asking for the state the connection
// already has fires no events. If DoConnect raises, the after event is not fired.
void TCustomConnection::SetConnected(bool Value)
{
    if (ComponentState() & csReading) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == GetConnected())
        return;
    if (Value) {
        FireEvent(FBeforeConnect);
        DoConnect();
        FireEvent(FAfterConnect);
    } else {
        FireEvent(FBeforeDisconnect);
        DoDisconnect();
        FireEvent(FAfterDisconnect);
    }
}

// Handlers stay silent during destruction, when the objects they refer to may already be gone.
void TCustomConnection::FireEvent(const TNotifyEvent& Event)
{
    if (Event && !(ComponentState() & csDestroying))
        Event(this);
}

void TCustomConnection::RegisterClient(TObject* Client)
{
    FClients.push_back(Client);
}

// A client that is not registered is ignored, so unregistering twice does no harm. Only the first
// matching entry is removed.
void TCustomConnection::UnRegisterClient(TObject* Client)
{
    auto at = std::find(FClients.begin(), FClients.end(), Client);
    if (at != FClients.end())
        FClients.erase(at);
}

TObject* TCustomConnection::Clients(int Index) const
{
    if (Index < 0 || Index >= ClientCount())
        ListIndexError(Index);
    return FClients[static_cast<size_t>(Index)];
}

void TCustomConnection::Loaded()
{
    TComponent::Loaded();
    if (!FStreamedConnected)
        return;
    // Cleared before connecting, so a failed connect does not leave the request pending for
    // another Loaded.
    FStreamedConnected = false;
    if (ComponentState() & csDesigning) {
        // At design time a failing connect is shown, never raised into the loading.
        try {
            SetConnected(true);
        } catch (...) {
            ApplicationHandleCurrentException(this);
        }
        return;
    }
    SetConnected(true);
}

// ---------------------------------------------------------------------------------------------
// Data sets

void DatabaseError(const std::string& Message, TComponent* Component)
{
    // A named component puts its name in front of the text, so a component called Query1 gives
    // "Query1: message". Without a component, or with an unnamed one, the message stands alone.
    // Callers rely on this function not returning.
    if (Component && !Component->Name().empty())
        throw EDatabaseError(Component->Name() + ": " + Message);
    throw EDatabaseError(Message);
}

void FieldNotFoundError(const std::string& Name, TComponent* Component)
{
    // "項目 '%s' が見つかりません"
    DatabaseError("\x8D\x80\x96\xDA '" + Name +
                      "' \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
                  Component);
}

// The literals are split before letters such as f and b because a hex escape takes every hex digit
// that follows it: "\x83f" would be read as one escape and not as two bytes. Keep the splits when
// the text is edited.
void NotEditingError(TComponent* Component)
{
    // "データセットが編集または挿入モードではありません"
    DatabaseError("\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x95\xD2\x8FW\x82\xDC\x82\xBD\x82\xCD"
                  "\x91}\x93\xFC\x83\x82\x81[\x83h\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
                  Component);
}

void FieldReadOnlyError(const std::string& DisplayName, TComponent* Component)
{
    // "項目 '%s' は変更できません"
    DatabaseError("\x8D\x80\x96\xDA '" + DisplayName +
                      "' \x82\xCD\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
                  Component);
}

TFieldDef* TFieldDefs::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

// The number is taken after the new entry is in the list, so numbering starts at 1 and number 0
// stays free for fields without a column. Entries are held by pointer, so the returned definition
// stays valid when the list grows.
TFieldDef* TFieldDefs::AddFieldDef()
{
    FItems.push_back(std::make_unique<TFieldDef>());
    FItems.back()->SetFieldNo(Count());
    return FItems.back().get();
}

void TCheckConstraint::Assign(const TCheckConstraint& Source)
{
    FCustomConstraint = Source.FCustomConstraint;
    FImportedConstraint = Source.FImportedConstraint;
    FErrorMessage = Source.FErrorMessage;
    FFromDictionary = Source.FFromDictionary;
}

TCheckConstraint* TCheckConstraints::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

TCheckConstraint* TCheckConstraints::Add()
{
    FItems.push_back(std::make_unique<TCheckConstraint>());
    return FItems.back().get();
}

void TCheckConstraints::Delete(int Index)
{
    // Called only for its range check, since erase does not check the position itself.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

void TCheckConstraints::Assign(const TCheckConstraints& Source)
{
    if (&Source == this)
        return;
    // The copy is built completely before it replaces the old list, so an exception on the way
    // leaves the present constraints untouched.
    std::vector<std::unique_ptr<TCheckConstraint>> items;
    for (const auto& item : Source.FItems) {
        items.push_back(std::make_unique<TCheckConstraint>());
        items.back()->Assign(*item);
    }
    FItems = std::move(items);
}

void TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required)
{
    TFieldDef* Def = AddFieldDef();
    Def->SetName(Name);
    Def->SetDataType(DataType);
    Def->SetSize(Size);
    Def->SetRequired(Required);
}

// Names are compared without regard to case, and with duplicates the first one wins. The result is
// -1 when nothing matches.
int TFieldDefs::IndexOf(const std::string& Name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameText(FItems[i]->Name(), Name))
            return static_cast<int>(i);
    return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const
{
    int Index = IndexOf(Name);
    return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

// Reads the definitions once and then trusts the flag until SetActive resets it on open or close.
// The flag is set last, so a failed update is tried again on the next call.
void TFieldDefs::Update()
{
    if (FUpdated)
        return;
    FDataSet->UpdateFieldDefs();
    FUpdated = true;
}

// --- Fields

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// Leaves the data set's field list, so the data set keeps no pointer to a destroyed field.
// DestroyDefaultFields relies on this when it deletes fields.
TField::~TField()
{
    SetDataSet(nullptr);
}

// The old data set lets go before the new one takes the field, so a field is never listed in two
// data sets at once. Passing null only detaches.
void TField::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveField(this);
    FDataSet = Value;
    if (FDataSet)
        FDataSet->AddField(this);
}

const std::string& TField::DisplayName() const
{
    return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
}

// Returns false for a null value, and a null Buffer asks just that question without copying
// anything. During a validation the answer comes from the value being checked and not from the
// record, so the handler's AsString or AsInteger sees what is about to be stored.
bool TField::GetData(void* Buffer, size_t Size)
{
    if (FValidating) {
        if (!FValidateBuffer)
            return false;
        if (Buffer) {
            size_t n = std::min(Size, DataSize());
            const auto* from = static_cast<const char*>(FValidateBuffer);
            // A text may end early at its zero byte: nothing after it is read.
            if (FDataType == ftString || FDataType == ftFixedChar) {
                size_t length = 0;
                while (length < n && from[length] != 0)
                    ++length;
                // The part behind the text is zeroed, so the caller finds a terminated value even
                // when the source ended early.
                std::memset(Buffer, 0, n);
                n = length;
            }
            std::memcpy(Buffer, from, n);
        }
        return true;
    }
    if (!FDataSet)
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    return FDataSet->GetFieldData(this, Buffer, Size);
}

void TField::SetData(const void* Buffer)
{
    if (!FDataSet)
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    FDataSet->SetFieldData(this, Buffer);
}

Variant TField::OldValue()
{
    if (!FDataSet)
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    return FDataSet->GetStateFieldValue(dsOldValue, this);
}

Variant TField::NewValue()
{
    if (!FDataSet)
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    return FDataSet->GetStateFieldValue(dsNewValue, this);
}

void TField::SetNewValue(const Variant& Value)
{
    if (!FDataSet)
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    FDataSet->SetStateFieldValue(dsNewValue, this, Value);
}

// Without a handler nothing is checked. An exception from the handler is the way to refuse a
// value: the validation state is put back and the exception goes on to the caller.
void TField::Validate(const void* Buffer)
{
    if (!FOnValidate)
        return;
    // A handler that checks the value must see the new one; nested validations restore theirs.
    const bool savedValidating = FValidating;
    const void* savedBuffer = FValidateBuffer;
    FValidating = true;
    FValidateBuffer = Buffer;
    try {
        FOnValidate(this);
    } catch (...) {
        FValidating = savedValidating;
        FValidateBuffer = savedBuffer;
        throw;
    }
    FValidating = savedValidating;
    FValidateBuffer = savedBuffer;
}

void TField::Change()
{
    if (FOnChange)
        FOnChange(this);
}

bool TField::IsNull()
{
    return !GetData(nullptr, 0);
}

// The buffer is sized and zeroed even when the value is null, so only the result tells null apart
// from a value of zero bytes.
bool TField::ReadBuffer(std::vector<char>& Buffer)
{
    Buffer.assign(DataSize(), 0);
    return GetData(Buffer.data(), Buffer.size());
}

void TField::AccessError(const char* TypeName) const
{
    DatabaseError("Field '" + DisplayName() + "' cannot be read or written as " + TypeName);
}

// The base accessors refuse every conversion, and a field type overrides the ones it can do. They
// have no return statement because AccessError ends in an exception.
std::string TField::AsString() { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int TField::AsInteger() { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
double TField::AsFloat() { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
TDateTime TField::AsDateTime() { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Variant TField::Value() { AccessError("Variant"); }

// Null and empty variants both clear the field. Other values go through text unless the field type
// overrides this method.
void TField::SetValue(const Variant& Value)
{
    if (Value.IsNull() || Value.IsEmpty())
        Clear();
    else
        SetAsString(Value.AsString());
}

// Numbers and dates are taken as they are, not through their text forms.
void TIntegerField::SetValue(const Variant& Value)
{
    if (Value.IsNull() || Value.IsEmpty())
        Clear();
    else
        SetAsInteger(Value.AsInteger());
}

void TFloatField::SetValue(const Variant& Value)
{
    if (Value.IsNull() || Value.IsEmpty())
        Clear();
    else
        SetAsFloat(Value.AsDouble());
}

void TDateTimeField::SetValue(const Variant& Value)
{
    // Text is parsed as a date here, while other variant types are converted to a date directly.
    if (Value.IsNull() || Value.IsEmpty())
        Clear();
    else if (Value.VarType() == varString)
        SetAsDateTime(StrToDateTime(Value.AsString()));
    else
        SetAsDateTime(Value.AsDate());
}

TStringField::TStringField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftString);
    SetSize(20);
}

// Returns false for null and leaves Value as it was, which lets AsString give an empty text and
// Value give a null variant. The text ends at the first zero byte or after Size() bytes, so a
// value that fills the field completely needs no terminator.
bool TStringField::ReadString(std::string& Value)
{
    // A filter reads a field of every record: short values go through the stack.
    char Small[256];
    std::vector<char> Large;
    const size_t Bytes = DataSize();
    char* Buffer = Small;
    // With a DataSize of 21 the stack buffer serves and only its first 21 bytes are cleared; a
    // DataSize of 300 goes to the heap.
    if (Bytes > sizeof Small) {
        Large.resize(Bytes);
        Buffer = Large.data();
    } else
        std::memset(Small, 0, Bytes);
    if (!GetData(Buffer, Bytes))
        return false;
    size_t Length = 0;
    while (Length < static_cast<size_t>(Size()) && Buffer[Length] != 0)
        ++Length;
    Value.assign(Buffer, Length);
    return true;
}

std::string TStringField::AsString()
{
    std::string Value;
    ReadString(Value);
    return Value;
}

void TStringField::SetAsString(const std::string& Value)
{
    std::vector<char> Buffer(DataSize(), 0);
    // Longer text is cut without an error: with a Size of 20, a value of 25 bytes keeps its first
    // 20. The buffer was zeroed before, so shorter text is followed by zero bytes and nothing of
    // an older value remains.
    std::copy_n(Value.begin(), std::min(Value.size(), static_cast<size_t>(Size())), Buffer.begin());
    SetData(Buffer.data());
}

int TStringField::AsInteger()
{
    // Null is tested first because AsString turns it into an empty text, which is no number.
    return IsNull() ? 0 : StrToInt(AsString());
}

double TStringField::AsFloat()
{
    return IsNull() ? 0 : StrToFloat(AsString());
}

Variant TStringField::Value()
{
    std::string Text;
    return ReadString(Text) ? Variant(Text) : Variant::Null();
}

TFixedCharField::TFixedCharField(TComponent* AOwner) : TStringField(AOwner)
{
    // The base constructor has already set ftString and the default size; this replaces the type
    // and keeps the size.
    SetDataType(ftFixedChar);
}

TIntegerField::TIntegerField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftInteger);
}

std::string TIntegerField::AsString()
{
    return IsNull() ? std::string() : IntToStr(AsInteger());
}

void TIntegerField::SetAsString(const std::string& Value)
{
    // Empty text means no value, so the field becomes null and not 0.
    if (Value.empty())
        Clear();
    else
        SetAsInteger(StrToInt(Value));
}

// Null reads as 0 here; callers that must tell them apart use IsNull or Value.
int TIntegerField::AsInteger()
{
    int32_t Value = 0;
    return GetData(&Value, sizeof Value) ? Value : 0;
}

void TIntegerField::SetAsInteger(int Value)
{
    int32_t Data = Value;
    SetData(&Data);
}

void TIntegerField::SetAsFloat(double Value)
{
    // lround rounds halves away from zero, so 2.5 is stored as 3 and -2.5 as -3.
    SetAsInteger(static_cast<int>(std::lround(Value)));
}

Variant TIntegerField::Value()
{
    return IsNull() ? Variant::Null() : Variant(AsInteger());
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner)
{
    SetDataType(ftSmallint);
}

int TSmallintField::AsInteger()
{
    // The record holds two bytes for this type, so the value is read into a 16-bit variable and
    // widened afterwards. Reading into an int would leave half of it unset.
    int16_t Value = 0;
    return GetData(&Value, sizeof Value) ? Value : 0;
}

void TSmallintField::SetAsInteger(int Value)
{
    // The range is checked before the cast, which would otherwise change the value silently: 40000
    // would become -25536.
    if (Value < INT16_MIN || Value > INT16_MAX)
        DatabaseError(IntToStr(Value) + " is not a valid value for field '" + DisplayName() + "'");
    int16_t Data = static_cast<int16_t>(Value);
    SetData(&Data);
}

Variant TSmallintField::Value()
{
    // Keeps the variant's type small, where Variant(AsInteger()) would make it an ordinary
    // integer.
    return IsNull() ? Variant::Null() : Variant::FromSmallint(static_cast<int16_t>(AsInteger()));
}

TFloatField::TFloatField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftFloat);
}

std::string TFloatField::AsString()
{
    return IsNull() ? std::string() : FloatToStr(AsFloat());
}

void TFloatField::SetAsString(const std::string& Value)
{
    if (Value.empty())
        Clear();
    else
        SetAsFloat(StrToFloat(Value));
}

// Rounds to the nearest whole number with halves away from zero, so 1.5 gives 2. Null gives 0
// through AsFloat.
int TFloatField::AsInteger()
{
    return static_cast<int>(std::lround(AsFloat()));
}

double TFloatField::AsFloat()
{
    double Value = 0;
    return GetData(&Value, sizeof Value) ? Value : 0;
}

void TFloatField::SetAsFloat(double Value)
{
    SetData(&Value);
}

Variant TFloatField::Value()
{
    return IsNull() ? Variant::Null() : Variant(AsFloat());
}

TBCDField::TBCDField(TComponent* AOwner) : TFloatField(AOwner)
{
    SetDataType(ftBCD);
}

// The record holds the raw Value of a Currency and not a double, so the inherited read would
// misinterpret the bytes. SetAsFloat writes the same form.
double TBCDField::AsFloat()
{
    Currency Value;
    return GetData(&Value.Value, sizeof Value.Value) ? Value.ToDouble() : 0;
}

void TBCDField::SetAsFloat(double Value)
{
    Currency Data = Currency::FromDouble(Value);
    SetData(&Data.Value);
}

Variant TBCDField::Value()
{
    Currency Data;
    // Hands out the Currency itself, so the amount does not pass through a double on its way into
    // the variant.
    return GetData(&Data.Value, sizeof Data.Value) ? Variant(Data) : Variant::Null();
}

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftDateTime);
}

std::string TDateTimeField::AsString()
{
    return IsNull() ? std::string() : DateTimeToStr(AsDateTime());
}

// The record holds milliseconds as a double, while TDateTime counts days, so reading and writing
// both go through a time stamp. Null comes back as 0.
TDateTime TDateTimeField::AsDateTime()
{
    double MSecs = 0;
    return GetData(&MSecs, sizeof MSecs) ? TimeStampToDateTime(MSecsToTimeStamp(MSecs)) : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value)
{
    double MSecs = TimeStampToMSecs(DateTimeToTimeStamp(Value));
    SetData(&MSecs);
}

Variant TDateTimeField::Value()
{
    return IsNull() ? Variant::Null() : Variant::FromDate(AsDateTime());
}

// A value is stored as a two-byte length followed by the bytes: "abc" becomes the length 3, three
// bytes, and zeros up to the end of the buffer.
TVarBytesField::TVarBytesField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftVarBytes);
    SetSize(16);
}

std::string TVarBytesField::AsString()
{
    std::vector<char> Buffer;
    if (!ReadBuffer(Buffer))
        return {};
    uint16_t Length = 0;
    std::memcpy(&Length, Buffer.data(), sizeof Length);
    // A stored length above Size() is cut to it, so the read stays within the field's bytes.
    Length = static_cast<uint16_t>(std::min<size_t>(Length, static_cast<size_t>(Size())));
    return std::string(Buffer.data() + 2, Length);
}

void TVarBytesField::SetAsString(const std::string& Value)
{
    // Unlike TStringField, which cuts long text, this type refuses a value that does not fit.
    if (Value.size() > static_cast<size_t>(Size()))
        DatabaseError("Value is too long for field '" + DisplayName() + "'");
    std::vector<char> Buffer(DataSize(), 0);
    uint16_t Length = static_cast<uint16_t>(Value.size());
    std::memcpy(Buffer.data(), &Length, sizeof Length);
    std::copy(Value.begin(), Value.end(), Buffer.begin() + 2);
    SetData(Buffer.data());
}

Variant TVarBytesField::Value()
{
    return IsNull() ? Variant::Null() : Variant(AsString());
}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftBlob);
}

// Reads the blob in pieces until Read returns nothing more: 10000 bytes arrive as 4096, 4096 and
// 1808. A field without a data set, or one for which no stream is given, reads as empty.
std::string TBlobField::AsString()
{
    std::unique_ptr<TStream> Stream(DataSet() ? DataSet()->CreateBlobStream(this, bmRead) : nullptr);
    if (!Stream)
        return {};
    std::string Value;
    char Chunk[4096];
    for (int Got; (Got = Stream->Read(Chunk, sizeof Chunk)) > 0;)
        Value.append(Chunk, static_cast<size_t>(Got));
    return Value;
}

void TBlobField::SetAsString(const std::string& Value)
{
    TStringStream Source(Value);
    LoadFromStream(&Source);
}

// The data set supplies the stream that takes the bytes, and this method owns and frees it. The
// source stream stays with the caller.
void TBlobField::LoadFromStream(TStream* Stream)
{
    if (!DataSet())
        DatabaseError("Field '" + DisplayName() + "' has no data set", this);
    std::unique_ptr<TStream> Blob(DataSet()->CreateBlobStream(this, bmWrite));
    Blob->CopyFrom(Stream, 0);
    // Stored here rather than when the stream is freed, where a failure could not reach the
    // caller.
    if (auto* Pending = dynamic_cast<TBlobWriteBack*>(Blob.get()))
        Pending->WriteBack();
}

void TBlobField::SaveToStream(TStream* Stream)
{
    std::string Value = AsString();
    Stream->WriteBuffer(Value.data(), Value.size());
}

Variant TBlobField::Value()
{
    return IsNull() ? Variant::Null() : Variant(AsString());
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner)
{
    SetDataType(ftMemo);
}

// --- Nested data sets

TDataSetField::TDataSetField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftDataSet);
    // The rows are no value of the record: nothing to write or to find the record by.
    SetProviderFlags(0);
    SetReadOnly(true);
}

TDataSetField::~TDataSetField()
{
    // The nested data set clears the links on both sides, so it does not keep a pointer to this
    // field.
    if (FNestedDataSet)
        FNestedDataSet->UnlinkDataSetField();
}

void TDataSetField::Notification(TComponent* AComponent, TOperation Operation)
{
    TField::Notification(AComponent, Operation);
    // The nested data set is going away by itself, so only the pointer is dropped and nothing is
    // called on it.
    if (Operation == opRemove && AComponent == FNestedDataSet)
        FNestedDataSet = nullptr;
}

// Links this data set to a field that holds its rows, or unlinks it when Value is null. The data
// set must be closed for a change, though assigning the same field again is accepted at any time.
// Both old links, the field's and this data set's, are undone before the new one is made.
void TDataSet::SetDataSetField(TDataSetField* Value)
{
    if (Value == FDataSetField)
        return;
    CheckInactive();
    // A field's rows are shown by one data set at a time.
    if (Value && Value->FNestedDataSet)
        Value->FNestedDataSet->UnlinkDataSetField();
    UnlinkDataSetField();
    if (!Value)
        return;
    FDataSetField = Value;
    Value->FNestedDataSet = this;
    // Registers for the other side's destruction; the two Notification methods then drop the
    // pointers that would be left over.
    FreeNotification(Value);
    FParentDataSet = Value->DataSet();
    if (FParentDataSet)
        FParentDataSet->FNestedDataSets.push_back(this);
}

// Undoes what SetDataSetField set up, on both sides and in the parent's list. It may be called
// when nothing is linked, which the destructor and the notifications rely on.
void TDataSet::UnlinkDataSetField()
{
    if (FParentDataSet) {
        auto& list = FParentDataSet->FNestedDataSets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParentDataSet = nullptr;
    }
    if (FDataSetField) {
        // The field may already belong to another data set, whose link must stay.
        if (FDataSetField->FNestedDataSet == this)
            FDataSetField->FNestedDataSet = nullptr;
        RemoveFreeNotification(FDataSetField);
        FDataSetField = nullptr;
    }
}

// Works on a copy because a handler may link or unlink data sets during the loop. Each one is
// looked up in the live list before it is touched, since a data set that has left it may no longer
// exist.
void TDataSet::NotifyNestedDataSets()
{
    std::vector<TDataSet*> nested = FNestedDataSets;
    for (TDataSet* DataSet : nested)
        if (std::find(FNestedDataSets.begin(), FNestedDataSets.end(), DataSet) !=
                FNestedDataSets.end() &&
            DataSet->Active())
            DataSet->DataEvent(deParentScroll, 0);
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSetField)
        UnlinkDataSetField();
}

// Gives null for a type without a field class, and CreateFields leaves such columns without a
// field. The new object belongs to AOwner.
TField* CreateFieldOfType(TFieldType DataType, TComponent* AOwner)
{
    switch (DataType) {
    case ftDataSet: return new TDataSetField(AOwner);
    case ftString: return new TStringField(AOwner);
    case ftFixedChar: return new TFixedCharField(AOwner);
    case ftSmallint: return new TSmallintField(AOwner);
    case ftInteger: return new TIntegerField(AOwner);
    case ftFloat: return new TFloatField(AOwner);
    case ftBCD: return new TBCDField(AOwner);
    case ftDateTime: return new TDateTimeField(AOwner);
    case ftVarBytes: return new TVarBytesField(AOwner);
    case ftMemo: return new TMemoField(AOwner);
    case ftBlob: return new TBlobField(AOwner);
    // The Oracle blob types share the memo and blob classes and differ only in the blob type set
    // here.
    case ftOraClob: {
        auto* Field = new TMemoField(AOwner);
        Field->SetBlobType(ftOraClob);
        return Field;
    }
    case ftOraBlob: {
        auto* Field = new TBlobField(AOwner);
        Field->SetBlobType(ftOraBlob);
        return Field;
    }
    default: return nullptr;
    }
}

TField* TFields::Fields(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)];
}

TField* TFields::FindField(const std::string& Name) const
{
    // Case is ignored, and with two fields of the same name the first in the list is returned.
    for (TField* Field : FItems)
        if (SameText(Field->FieldName(), Name))
            return Field;
    return nullptr;
}

int TFields::IndexOf(TField* Field) const
{
    auto at = std::find(FItems.begin(), FItems.end(), Field);
    return at == FItems.end() ? -1 : static_cast<int>(at - FItems.begin());
}

TField* TFields::FieldByNumber(int FieldNo) const
{
    // Fields without a column (calculated ones) have number 0.
    if (FieldNo <= 0)
        return nullptr;
    for (TField* Field : FItems)
        if (Field->FieldNo() == FieldNo)
            return Field;
    return nullptr;
}

void TFields::Remove(TField* Field)
{
    auto at = std::find(FItems.begin(), FItems.end(), Field);
    if (at != FItems.end())
        FItems.erase(at);
}

// --- Data set

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Each loop takes the last entry and ends because detaching removes that entry from the list. The
// parent and the nested data sets are unlinked first, then data sources, then fields.
TDataSet::~TDataSet()
{
    UnlinkDataSetField();
    while (!FNestedDataSets.empty())
        FNestedDataSets.back()->UnlinkDataSetField();
    while (!FDataSources.empty())
        FDataSources.back()->SetDataSet(nullptr);
    // Fields owned elsewhere outlive the data set: they must not point back to it.
    while (FFields.Count() > 0)
        FFields.Fields(FFields.Count() - 1)->SetDataSet(nullptr);
}

void TDataSet::CheckActive() const
{
    // "データセットが開いていません"
    if (!Active())
        DatabaseError("\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x8AJ\x82\xA2\x82\xC4\x82\xA2\x82\xDC"
                      "\x82\xB9\x82\xF1",
                      const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const
{
    // "データセットが開いている間はこの操作はできません"
    if (Active())
        DatabaseError("\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x8AJ\x82\xA2\x82\xC4\x82\xA2\x82\xE9"
                      "\x8A\xD4\x82\xCD\x82\xB1\x82\xCC\x91\x80\x8D\xEC\x82\xCD\x82\xC5\x82\xAB\x82\xDC"
                      "\x82\xB9\x82\xF1",
                      const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify()
{
    // "読み取り専用データセットは変更できません"
    if (!CanModify())
        DatabaseError("\x93\xC7\x82\xDD\x8E\xE6\x82\xE8\x90\xEA\x97p\x83" "f\x81[\x83^\x83Z\x83" "b\x83g"
                      "\x82\xCD\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
                      this);
}

// Brings the data set back to browsing before it moves or changes something else. The event goes
// out first so that links can react, and FModified is tested only afterwards because their writes
// may set it. A changed record is posted; an untouched one, including a new record, is cancelled.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified)
            Post();
        else
            Cancel();
    }
}

TField* TDataSet::FieldByName(const std::string& Name) const
{
    TField* Field = FindField(Name);
    if (!Field)
        FieldNotFoundError(Name, const_cast<TDataSet*>(this));
    return Field;
}

// Changes the state without an event, for short reads in which listeners must notice nothing. The
// caller has to put the returned state back, also after an exception.
TDataSetState TDataSet::SetTempState(TDataSetState Value)
{
    TDataSetState Previous = FState;
    FState = Value;
    return Previous;
}

void TDataSet::SetState(TDataSetState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    DataEvent(deUpdateState);
}

// Opens or closes the data set with its events. During destruction the only way is to close, and
// the close events are left out. A failure while opening passes through CloseCursor, so the data
// set ends up inactive with its buffers freed.
void TDataSet::SetActive(bool Value)
{
    if (ComponentState() & csDestroying)
        Value = false;
    if (Value == Active())
        return;
    if (Value) {
        DoBeforeOpen();
        // The open reads the definitions afresh.
        FFieldDefs.SetUpdated(false);
        try {
            OpenCursor(false);
        } catch (...) {
            // Nothing of a failed open stays attached.
            CloseCursor();
            throw;
        }
        FState = BrowseState();
        DataEvent(deUpdateState);
        DoAfterOpen();
    } else {
        if (!(ComponentState() & csDestroying))
            DoBeforeClose();
        // The state is already inactive when the nested data sets are told, so they find their
        // parent closed. Their notification comes before CloseCursor because it frees the buffers.
        FState = dsInactive;
        // Nested rows belong to this data set's records: their data sets let go first.
        NotifyNestedDataSets();
        CloseCursor();
        FFieldDefs.SetUpdated(false);
        DataEvent(deUpdateState);
        if (!(ComponentState() & csDestroying))
            DoAfterClose();
    }
}

// With InfoQuery only the field definitions are read and no buffers are allocated. Otherwise the
// cursor is opened, put before the first record, and the window is filled from there.
void TDataSet::OpenCursor(bool InfoQuery)
{
    if (InfoQuery) {
        InternalInitFieldDefs();
        return;
    }
    FState = dsOpening;
    InternalOpen();
    AllocateBuffers(WindowSize());
    FBOF = true;
    FEOF = true;
    ClearBuffers();
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
    // FBOF stays true after opening, since the first record is active. FEOF is true as well only
    // when there is no record at all.
    FEOF = FRecordCount == 0;
}

// Also cleans up after an open that failed halfway: the buffers may be missing, and InternalClose
// runs only when the cursor was really opened.
void TDataSet::CloseCursor()
{
    FState = dsInactive;
    FreeBuffers();
    if (IsCursorOpen())
        InternalClose();
    FBOF = FEOF = false;
}

// An open data set reads the definitions in place. A closed one is opened just for this query and
// closed again, whether the query succeeds or fails.
void TDataSet::UpdateFieldDefs()
{
    if (Active()) {
        InternalInitFieldDefs();
        return;
    }
    try {
        OpenCursor(true);
    } catch (...) {
        CloseCursor();
        throw;
    }
    CloseCursor();
}

void TDataSet::CreateFields()
{
    FDefaultFields = true;
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        TFieldDef* Def = FFieldDefs.Items(i);
        TField* Field = CreateFieldOfType(Def->DataType(), this);
        if (!Field)
            continue;
        Field->SetFieldName(Def->Name());
        // A definition without a size leaves the class default in place, such as 20 for a string
        // field. Blob fields are set to 0 explicitly.
        if (Def->Size() > 0)
            Field->SetSize(Def->Size());
        else if (dynamic_cast<TBlobField*>(Field))
            Field->SetSize(0);
        Field->SetRequired(Def->Required());
        // Attached last, when name, size and the required flag are set.
        Field->SetDataSet(this);
    }
}

// Removes only what CreateFields made: data fields owned by this data set. It runs backwards
// because deleting a field takes it out of the list, which would shift the entries still to come.
void TDataSet::DestroyDefaultFields()
{
    if (!FDefaultFields)
        return;
    FDefaultFields = false;
    for (int i = FFields.Count() - 1; i >= 0; --i) {
        TField* Field = FFields.Fields(i);
        if (Field->FieldKind() == fkData && Field->Owner() == this)
            delete Field;
    }
}

// Connects each field with its place in the record. Data fields get the column number of the
// definition with the same name, and a missing definition is an error. Calculated fields get an
// offset in their own area: values of 4 and 2 bytes start at 0 and 5, and the area takes 8 bytes.
// With Binding false, numbers, offsets and the area size go back to 0.
void TDataSet::BindFields(bool Binding)
{
    FCalcFieldsSize = 0;
    for (int i = 0; i < FFields.Count(); ++i) {
        TField* Field = FFields.Fields(i);
        Field->FFieldNo = 0;
        Field->FOffset = 0;
        if (!Binding)
            continue;
        if (Field->Calculated()) {
            // One not-null byte, then the value.
            Field->FOffset = FCalcFieldsSize;
            FCalcFieldsSize += 1 + Field->DataSize();
        } else if (TFieldDef* Def = FFieldDefs.Find(Field->FieldName())) {
            Field->FFieldNo = Def->FieldNo();
        } else {
            FieldNotFoundError(Field->DisplayName(), this);
        }
    }
}

// Lets the handler compute the calculated fields of the record in Buffer. State and buffer are
// saved and put back on both ways out, so a call made while another record is being calculated
// does not disturb that one.
void TDataSet::GetCalcFields(TRecordBuffer Buffer)
{
    if (FCalcFieldsSize == 0 || !FAutoCalcFields)
        return;
    TDataSetState SavedState = SetTempState(dsCalcFields);
    TRecordBuffer SavedBuffer = FCalcBuffer;
    FCalcBuffer = Buffer;
    try {
        // Buffers are reused for other records, so old results are cleared in case the handler
        // leaves a field unset.
        ClearCalcFields(Buffer);
        DoOnCalcFields();
    } catch (...) {
        FCalcBuffer = SavedBuffer;
        RestoreState(SavedState);
        throw;
    }
    FCalcBuffer = SavedBuffer;
    RestoreState(SavedState);
}

size_t TDataSet::WindowSize() const
{
    return 1;
}

// A Count of 1 gives two buffers in FBuffers and one more in FTempBuffer. The code that reads
// records depends on the window never filling the last place of FBuffers.
void TDataSet::AllocateBuffers(size_t Count)
{
    FreeBuffers();
    // The window, then the spare a new record is read into before it enters the window.
    for (size_t i = 0; i <= Count; ++i)
        FBuffers.push_back(AllocRecordBuffer());
    // The record a filter or a lookup reads outside the window.
    FTempBuffer = AllocRecordBuffer();
}

void TDataSet::FreeBuffers()
{
    for (TRecordBuffer& Buffer : FBuffers)
        FreeRecordBuffer(Buffer);
    FBuffers.clear();
    if (FTempBuffer)
        FreeRecordBuffer(FTempBuffer);
    FTempBuffer = nullptr;
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
}

// Forgets the records but keeps the memory. An FCurrentRecord of -1 means that the cursor is not
// known to stand on a record of the window, so the next SetCurrentRecord has to position it.
void TDataSet::ClearBuffers()
{
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
}

TRecordBuffer TDataSet::ActiveBuffer() const
{
    // Null when the window is empty, so callers must check for that or know that a record is
    // there.
    return FRecordCount > 0 ? FBuffers[static_cast<size_t>(FActiveRecord)] : nullptr;
}

void TDataSet::InternalSetToRecord(TRecordBuffer Buffer)
{
    TBookmark Data;
    GetBookmarkData(Buffer, Data);
    InternalGotoBookmark(Data);
}

// Moves the underlying cursor to the record in the given buffer, using that record's bookmark.
// Nothing happens when the cursor is known to be there already.
void TDataSet::SetCurrentRecord(int Index)
{
    if (FCurrentRecord == Index)
        return;
    InternalSetToRecord(FBuffers[static_cast<size_t>(Index)]);
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos()
{
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

// Reads the record after the window's last one into the spare buffer. With an empty window it
// continues from wherever the cursor stands, which is how First and OpenCursor get their first
// record. On failure the window is unchanged, but the cursor position is no longer relied on.
bool TDataSet::GetNextRecord()
{
    if (FRecordCount > 0)
        SetCurrentRecord(FRecordCount - 1);
    auto Spare = static_cast<size_t>(FRecordCount);
    if (GetRecord(FBuffers[Spare], gmNext, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    // In a full window A B C with the new record D in the spare, the rotation gives B C D and A
    // becomes the spare; the count stays 3. A window with room just grows by one.
    if (Spare + 1 == FBuffers.size())
        std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.end()); // oldest out
    else
        ++FRecordCount;
    FCurrentRecord = FRecordCount - 1;
    return true;
}

bool TDataSet::GetPriorRecord()
{
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    auto Spare = static_cast<size_t>(FRecordCount);
    if (GetRecord(FBuffers[Spare], gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    // Brings the record just read to the front: A B and the new P become P A B. In a full window A
    // B C the result is P A B, and C ends up in the spare.
    std::rotate(FBuffers.begin(), FBuffers.begin() + static_cast<ptrdiff_t>(Spare),
                FBuffers.begin() + static_cast<ptrdiff_t>(Spare) + 1);
    if (Spare + 1 < FBuffers.size())
        ++FRecordCount;
    FCurrentRecord = 0;
    return true;
}

void TDataSet::GetNextRecords()
{
    // Stops when the window is full or no record is left. An empty window is left alone, so the
    // caller must have read one record first.
    while (FRecordCount > 0 && static_cast<size_t>(FRecordCount) + 1 < FBuffers.size() &&
           GetNextRecord()) {
    }
}

void TDataSet::GetPriorRecords()
{
    while (FRecordCount > 0 && static_cast<size_t>(FRecordCount) + 1 < FBuffers.size() &&
           GetPriorRecord()) {
    }
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
    FActiveRecord = 0;
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Mirrors First: the cursor goes behind the last record, the window is filled backwards, and its
// last entry becomes active.
void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
    FActiveRecord = FRecordCount > 0 ? FRecordCount - 1 : 0;
    FEOF = true;
    FBOF = FRecordCount == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Moves inside the window as long as it can and reads a further record only at its edge. With
// three records and the first one active, MoveBy(5) moves two steps, sets FEOF and returns 2. FEOF
// is set by a step that fails, so standing on the last record is not enough.
int TDataSet::MoveBy(int Distance)
{
    CheckBrowseMode();
    int Moved = 0;
    if ((Distance > 0 && FEOF) || (Distance < 0 && FBOF) || Distance == 0)
        return 0;
    FBOF = FEOF = false;
    DoBeforeScroll();
    UpdateCursorPos();
    while (Distance > 0) {
        if (FActiveRecord < FRecordCount - 1)
            ++FActiveRecord;
        else if (GetNextRecord())
            FActiveRecord = FRecordCount - 1;
        else {
            FEOF = true;
            break;
        }
        --Distance;
        ++Moved;
    }
    while (Distance < 0) {
        if (FActiveRecord > 0)
            --FActiveRecord;
        else if (GetPriorRecord())
            FActiveRecord = 0;
        else {
            FBOF = true;
            break;
        }
        ++Distance;
        ++Moved;
    }
    DataEvent(deDataSetScroll, Moved);
    DoAfterScroll();
    return Moved;
}

// Gives an empty bookmark when the data set is closed or has no records, and GotoBookmark ignores
// such a value.
TBookmark TDataSet::Bookmark()
{
    TBookmark Data;
    if (Active() && FRecordCount > 0)
        GetBookmarkData(ActiveBuffer(), Data);
    return Data;
}

void TDataSet::GotoBookmark(const TBookmark& Value)
{
    if (Value.empty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Value);
    // With rmExact a record that no longer exists raises an error and a neighbour is not accepted
    // quietly as the target.
    Resync(rmExact);
    DoAfterScroll();
}

void TDataSet::Resync(TResyncModes Mode)
{
    // The window holds one record, so centring it changes nothing.
    CheckActive();
    // The window is rebuilt from the cursor's position, so the caller must have placed the cursor
    // before. After the last record was deleted, for example, the current and the next read fail
    // and the prior record is shown.
    ClearBuffers();
    TRecordBuffer Buffer = FBuffers[0];
    bool Exact = (Mode & rmExact) != 0;
    bool Current = GetRecord(Buffer, gmCurrent, Exact) == grOK;
    // Without the record itself the window shows a neighbour rather than nothing.
    if (Current || GetRecord(Buffer, gmNext, false) == grOK ||
        GetRecord(Buffer, gmPrior, false) == grOK) {
        FRecordCount = 1;
        FCurrentRecord = 0;
        GetNextRecords();
    }
    FActiveRecord = 0;
    FBOF = FEOF = FRecordCount == 0;
    // Sent before the error below, so listeners already show the new window when the exception
    // leaves.
    DataEvent(deDataSetChange);
    // "レコードが見つかりません"
    if (Exact && !Current)
        DatabaseError("\x83\x8C\x83R\x81[\x83h\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
                      this);
}

// --- Filtering and searching

void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const
{
    // Splits the names at semicolons, trims them and skips empty parts, so "ID; ;Name" gives two
    // fields. An unknown name raises an error. The list only refers to the fields and does not own
    // them.
    List.clear();
    size_t start = 0;
    while (start <= FieldNames.size()) {
        size_t end = FieldNames.find(';', start);
        if (end == std::string::npos)
            end = FieldNames.size();
        std::string name = Trim(FieldNames.substr(start, end - start));
        if (!name.empty())
            List.push_back(FieldByName(name));
        start = end + 1;
    }
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // The cursor may stand on another record of the window; it must be on the active one so that
    // Resync comes back to it. Mode 0 accepts a neighbour if that record has disappeared.
    UpdateCursorPos();
    InternalRefresh();
    Resync(0);
}

// Does nothing when a change is already under way, and turns into an Insert when there is no
// record to edit. The cursor is moved to the active record before InternalEdit, and FModified
// starts as false so that an untouched edit can be cancelled later.
void TDataSet::Edit()
{
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckActive();
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    DoBeforeEdit();
    UpdateCursorPos();
    InternalEdit();
    FModified = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

// Makes room in the window for a new record, initialises it and enters dsInsert. CheckBrowseMode
// ends a pending change first. Failures before the state change are undone by Resync, later ones
// by CancelRecord.
void TDataSet::BeginInsertAppend(bool Append)
{
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    UpdateCursorPos();
    if (Append) {
        // The new record stands alone after the last one; the window is read again when it
        // is posted or cancelled.
        ClearBuffers();
        FRecordCount = 1;
    } else {
        // The new record takes the spare buffer, placed at the active position.
        auto Spare = static_cast<size_t>(FRecordCount);
        auto At = static_cast<size_t>(FRecordCount > 0 ? FActiveRecord : 0);
        // With the window A B, B active and the spare S, the result is A S B and S becomes the
        // active record. In a full window the last record moves into the spare place and the count
        // stays the same.
        std::rotate(FBuffers.begin() + static_cast<ptrdiff_t>(At),
                    FBuffers.begin() + static_cast<ptrdiff_t>(Spare),
                    FBuffers.begin() + static_cast<ptrdiff_t>(Spare) + 1);
        if (Spare + 1 < FBuffers.size())
            ++FRecordCount;
        FActiveRecord = static_cast<int>(At);
    }
    // The cursor stays on the record it was on, which is no longer at a known buffer.
    FCurrentRecord = -1;
    TRecordBuffer Buffer = ActiveBuffer();
    try {
        InitRecord(Buffer);
        SetBookmarkFlag(Buffer, Append ? bfEOF : bfInserted);
        InternalInsert();
    } catch (...) {
        // The window must not show a half-made record.
        Resync(0);
        throw;
    }
    FBOF = FEOF = false;
    FModified = false;
    SetState(dsInsert);
    // The state is dsInsert already, so the handler can write fields; if it raises, the new record
    // has to be cancelled and not only read over.
    try {
        DoOnNewRecord();
    } catch (...) {
        CancelRecord();
        throw;
    }
    DataEvent(deDataSetChange);
    DoAfterInsert();
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    DoBeforeCancel();
    CancelRecord();
    DoAfterCancel();
}

// Does the work of Cancel without its events, so the failure paths of BeginInsertAppend and
// AddRecord can use it too. The old state is noted first because SetState overwrites it, and only
// an insert changed the window and needs a Resync.
void TDataSet::CancelRecord()
{
    bool WasInsert = FState == dsInsert;
    InternalCancel();
    FModified = false;
    SetState(BrowseState());
    if (WasInsert)
        Resync(0);
    else {
        // The record shown is read again: a field write may have changed the buffer.
        FCurrentRecord = -1;
        DataEvent(deRecordChange);
    }
}

// The links are told before DoBeforePost, so the handler works with whatever they have written. If
// the handler or InternalPost raises, EndEditing is not reached and the record stays in editing
// with its changes.
void TDataSet::Post()
{
    if (FState != dsEdit && FState != dsInsert)
        NotEditingError(this);
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    InternalPost();
    EndEditing();
    DoAfterPost();
}

void TDataSet::EndEditing()
{
    FModified = false;
    SetState(BrowseState());
    Resync(0);
}

void TDataSet::Delete()
{
    CheckActive();
    CheckCanModify();
    // A new record has not been stored yet, so deleting it only cancels the insert.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    // "空のデータセットではこの操作はできません"
    if (FRecordCount == 0)
        DatabaseError("\x8B\xF3\x82\xCC\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xC5\x82\xCD\x82\xB1\x82\xCC"
                      "\x91\x80\x8D\xEC\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
                      this);
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    UpdateCursorPos();
    InternalDelete();
    // Leaves a possible edit state and reads the window again; as the deleted record is gone, a
    // neighbour becomes active.
    EndEditing();
    DoAfterDelete();
    DoAfterScroll();
}

// Values are matched to fields by position. An empty variant skips its field, which keeps what
// DoOnNewRecord gave it, while a null variant clears it. More values than fields raises an index
// error, and as with other failures the new record is cancelled.
void TDataSet::AddRecord(const std::vector<Variant>& Values, bool Append)
{
    BeginInsertAppend(Append);
    try {
        for (size_t i = 0; i < Values.size(); ++i)
            if (!Values[i].IsEmpty())
                FFields.Fields(static_cast<int>(i))->SetValue(Values[i]);
        DoBeforePost();
        InternalAddRecord(ActiveBuffer(), Append);
    } catch (...) {
        CancelRecord();
        throw;
    }
    EndEditing();
    DoAfterPost();
}

namespace {

// True for fields with a stored value; other kinds have no old or new version and do not mark the
// record as modified.
bool HasColumn(TField* Field)
{
    return Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
}

} // namespace

// Reads the field while the data set is in a temporary state such as dsOldValue, by which the
// lower-level read can choose the version of the value. The real state returns on both ways out,
// and no listener hears of the change.
Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field)
{
    if (!HasColumn(Field))
        return Variant::Null();
    TDataSetState Saved = SetTempState(State);
    try {
        Variant Result = Field->Value();
        RestoreState(Saved);
        return Result;
    } catch (...) {
        RestoreState(Saved);
        throw;
    }
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value)
{
    if (!HasColumn(Field))
        FieldReadOnlyError(Field->DisplayName(), this);
    TDataSetState Saved = SetTempState(State);
    try {
        Field->SetValue(Value);
    } catch (...) {
        RestoreState(Saved);
        throw;
    }
    RestoreState(Saved);
}

void TDataSet::DisableControls()
{
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // Calls are counted, so controls wake up only with the last matching call, and a surplus call
    // is ignored. Whatever was held back arrives as a single deDataSetChange.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FEventPending) {
        FEventPending = false;
        DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info)
{
    // Done before the disable check, so a change made while controls are disabled still counts and
    // CheckBrowseMode will post it.
    if (Event == deFieldChange && (FState == dsEdit || FState == dsInsert))
        if (auto* Field = reinterpret_cast<TField*>(Info); Field && HasColumn(Field))
            FModified = true;
    if (FDisableCount > 0) {
        // State changes always pass, since links derive their active flag from them.
        // deCheckBrowseMode is dropped and not remembered, because there is nothing to show later;
        // the others leave a mark for EnableControls.
        if (Event != deUpdateState && Event != deCheckBrowseMode)
            FEventPending = true;
        if (Event != deUpdateState)
            return;
    }
    if (Event == deFieldChange) {
        if (auto* Field = reinterpret_cast<TField*>(Info))
            Field->Change();
    }
    // Works on a copy, because a handler may attach or detach data sources while the loop runs.
    std::vector<TDataSource*> Sources = FDataSources;
    for (TDataSource* Source : Sources)
        Source->DataEvent(Event, Info);
    if (Event == deDataSetChange || Event == deDataSetScroll)
        NotifyNestedDataSets();
}

// The base data set stores nothing, so every field reads as null. SetFieldData and
// CreateBlobStream answer with an error for the same reason.
bool TDataSet::GetFieldData(TField*, void*, size_t)
{
    return false;
}

bool TDataSet::GetFieldData(int, void*, size_t)
{
    return false;
}

void TDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool)
{
    std::memcpy(Dest, Source, Field->DataSize());
}

void TDataSet::SetObjectView(bool Value)
{
    CheckInactive();
    FObjectView = Value;
}

// A positive size switches from dsBrowse to dsBlockRead and 0 or less switches back. In other
// states only the size is stored.
void TDataSet::SetBlockReadSize(int Value)
{
    FBlockReadSize = Value;
    if (Value > 0 && FState == dsBrowse)
        SetState(dsBlockRead);
    else if (Value <= 0 && FState == dsBlockRead)
        SetState(dsBrowse);
}

void TDataSet::InitRecord(TRecordBuffer Buffer)
{
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
}

void TDataSet::SetFieldData(TField* Field, const void*)
{
    FieldReadOnlyError(Field->DisplayName(), this);
}

TStream* TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode)
{
    DatabaseError("Field '" + Field->DisplayName() + "' has no blob stream", this);
}

void TDataSet::AddDataSource(TDataSource* Source)
{
    FDataSources.push_back(Source);
}

void TDataSet::RemoveDataSource(TDataSource* Source)
{
    auto at = std::find(FDataSources.begin(), FDataSources.end(), Source);
    if (at != FDataSources.end())
        FDataSources.erase(at);
}

// --- Data sources and links

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource()
{
    // Done first, so the links become inactive while the source still exists. After that each link
    // removes itself from FLinks, which ends the loop.
    SetDataSet(nullptr);
    while (!FLinks.empty())
        FLinks.back()->SetDataSource(nullptr);
}

// Leaves the old data set before joining the new one, including the request to be told of its
// destruction. The links then work out again whether they are active, on a copy of the list
// because a reaction may change it.
void TDataSource::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet)
        return;
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->AddDataSource(this);
        FDataSet->FreeNotification(this);
    }
    std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* Link : Links)
        Link->UpdateActive();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet)
        SetDataSet(nullptr);
}

// The source's own handlers run before the links. A field is passed on only for deFieldChange;
// null means that the whole record or more has changed.
void TDataSource::DataEvent(TDataEvent Event, intptr_t Info)
{
    if (Event == deUpdateState) {
        if (FOnStateChange)
            FOnStateChange(this);
    } else if (Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange ||
               Event == deDataSetScroll || Event == deLayoutChange) {
        if (FOnDataChange)
            FOnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
    }
    std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* Link : Links)
        Link->DataEvent(Event, Info);
}

// Only takes the link out of the list and does not call UpdateActive: the derived part is already
// destroyed, so an ActiveChanged could no longer reach it. The erase depends on a link being
// listed in its source for as long as FDataSource is set.
TDataLink::~TDataLink()
{
    if (FDataSource) {
        auto& Links = FDataSource->FLinks;
        Links.erase(std::find(Links.begin(), Links.end(), this));
    }
}

void TDataLink::SetDataSource(TDataSource* Value)
{
    if (Value == FDataSource)
        return;
    if (FDataSource) {
        auto& Links = FDataSource->FLinks;
        Links.erase(std::find(Links.begin(), Links.end(), this));
    }
    FDataSource = Value;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    UpdateActive();
}

// A link is active only with an enabled source and an open data set behind it. ActiveChanged runs
// on a real change, so repeated calls cost nothing.
void TDataLink::UpdateActive()
{
    bool Value = FDataSource && FDataSource->Enabled() && DataSet() && DataSet()->Active();
    if (Value == FActive)
        return;
    FActive = Value;
    ActiveChanged();
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info)
{
    // Handled even while the link is inactive, because this is the event that makes it active.
    if (Event == deUpdateState) {
        UpdateActive();
        EditingChanged();
        return;
    }
    if (!FActive)
        return;
    // Info depends on the event: a field pointer for deFieldChange and the number of records moved
    // for deDataSetScroll.
    switch (Event) {
    case deFieldChange: RecordChanged(reinterpret_cast<TField*>(Info)); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(Info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    default: break;
    }
}

void TFieldDataLink::SetFieldName(const std::string& Value)
{
    if (Value == FFieldName)
        return;
    FFieldName = Value;
    UpdateField();
}

// Looks the field up by name each time the link opens, closes or the layout changes, since default
// fields can be deleted and made again. An inactive link holds no field. The handler is called in
// either case, so the listener can also empty its display.
void TFieldDataLink::UpdateField()
{
    FField = Active() && !FFieldName.empty() ? DataSet()->FindField(FFieldName) : nullptr;
    if (FOnDataChange)
        FOnDataChange(this);
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
}

void TFieldDataLink::LayoutChanged()
{
    UpdateField();
}

void TFieldDataLink::RecordChanged(TField* Field)
{
    // A null Field stands for the whole record and so concerns this link too.
    if ((Field == nullptr || Field == FField) && FOnDataChange)
        FOnDataChange(this);
}

// ---------------------------------------------------------------------------------------------
// Provider support

void ParamNotFoundError(const std::string& Name, TComponent* Component)
{
    DatabaseError(Format("パラメータ '%s' が見つかりません", Name.c_str()), Component);
}

// Copies the bound flag as it is instead of deriving it again through SetValue.
void TParam::Assign(const TParam& Source)
{
    FName = Source.FName;
    FDataType = Source.FDataType;
    FParamType = Source.FParamType;
    FValue = Source.FValue;
    FBound = Source.FBound;
}

void TParam::SetValue(const Variant& Value)
{
    FValue = Value;
    // A null value counts as bound, an empty variant does not: null is a value to pass on, while
    // empty means that none was given.
    FBound = !Value.IsEmpty();
}

TParam* TParams::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[static_cast<size_t>(Index)].get();
}

TParam* TParams::Add()
{
    FItems.push_back(std::make_unique<TParam>());
    return FItems.back().get();
}

TParam* TParams::CreateParam(TFieldType DataType, const std::string& Name, TParamType ParamType)
{
    FItems.push_back(std::make_unique<TParam>(DataType, Name, ParamType));
    return FItems.back().get();
}

void TParams::Assign(const TParams& Source)
{
    if (&Source == this)
        return;
    std::vector<std::unique_ptr<TParam>> items;
    for (const auto& p : Source.FItems) {
        items.push_back(std::make_unique<TParam>());
        items.back()->Assign(*p);
    }
    FItems = std::move(items);
}

// Case is ignored, and with repeated names only the first parameter is found.
TParam* TParams::FindParam(const std::string& Name) const
{
    for (const auto& p : FItems)
        if (AnsiCompareText(p->Name(), Name) == 0)
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& Name) const
{
    TParam* p = FindParam(Name);
    // An owner that is not a data set gives null here, and the message then carries no component
    // name.
    if (!p)
        ParamNotFoundError(Name, dynamic_cast<TDataSet*>(FOwner));
    return p;
}

// Takes a copy of the original exception, so it can still be examined after the handler that
// caught it has ended.
EUpdateError::EUpdateError(const std::string& NativeError, const std::string& Context,
                           int ErrorCode, int PreviousError, const Exception* Original)
    : EDatabaseError(NativeError), FContext(Context), FErrorCode(ErrorCode),
      FPreviousError(PreviousError), FOriginal(Original ? Original->Clone() : nullptr)
{
}

// The original is owned, so a copy needs a clone of its own; FOriginal may also be null.
EUpdateError::EUpdateError(const EUpdateError& Source)
    : EDatabaseError(Source), FContext(Source.FContext), FErrorCode(Source.FErrorCode),
      FPreviousError(Source.FPreviousError),
      FOriginal(Source.FOriginal ? Source.FOriginal->Clone() : nullptr)
{
}

EUpdateError& EUpdateError::operator=(const EUpdateError& Source)
{
    if (this != &Source) {
        EDatabaseError::operator=(Source);
        FContext = Source.FContext;
        FErrorCode = Source.FErrorCode;
        FPreviousError = Source.FPreviousError;
        FOriginal = Source.FOriginal ? Source.FOriginal->Clone() : nullptr;
    }
    return *this;
}

int TDataSet::PSExecuteStatement(const std::string&, TParams*, TDataSet** ResultSet)
{
    // Set before the error is raised, so a caller that catches it does not find an undefined
    // pointer.
    if (ResultSet)
        *ResultSet = nullptr;
    DatabaseError("This data set runs no SQL statements", this);
}

// Wraps the exception with error code 0 and an empty context, and takes over the code of the
// previous error, or 0 when there is none.
std::unique_ptr<EUpdateError> TDataSet::PSGetUpdateException(const Exception& E, EUpdateError* Prev)
{
    return std::make_unique<EUpdateError>(E.Message(), std::string(), 0,
                                          Prev ? Prev->ErrorCode() : 0, &E);
}

void TDataSet::PSExecute()
{
    DatabaseError("This data set has nothing to execute", this);
}
