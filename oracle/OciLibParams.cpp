/*
 * Keeps the bind parameters of a query and moves their values between variants, framework
 * parameters, data set fields, streams and OCI variables. Each parameter wraps one variable that
 * holds its name, type, size and elements; the parameter itself adds an assigned flag and a link
 * back to its collection. Most writes go through SetValueAt, which settles the type before handing
 * data to the variable, while reads first ask ElementHasValue whether there is anything to fetch.
 * Copies run definition first and values second, because the value step relies on the type, size
 * and array length already set. The collection owns the parameters and attaches their variables to
 * a statement in Bind.
 */
#include "oracle/OciLibParams.h"

#include "framework/Graphics.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibMsg.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char kBadParamData[] = "バインドパラメータの読み込みができません";
// The most bytes one value of the "Data" property may hold.
constexpr int64_t kMaxDataValue = 2048;

bool IsLobType(TOCIVarDataType T)
{
    return T == otCLOB || T == otBLOB || T == otCFile || T == otBFile;
}

bool IsHandleType(TOCIVarDataType T)
{
    // These types hold a pointer to a server-side object instead of a value, so the code below
    // neither converts them to variants nor copies them as bytes.
    return T == otCursor || T == otNestedDataSet || IsLobType(T);
}

bool IsLongType(TOCIVarDataType T)
{
    return T == otLong || T == otLongRaw;
}

bool IsBlobType(TOCIVarDataType T)
{
    // LONG types count as blobs here because they can be paired with a blob field, although their
    // value is held as plain bytes and not behind a handle.
    return IsLongType(T) || IsLobType(T);
}

// The types whose value is text or bytes of a length.
bool IsTextType(TOCIVarDataType T)
{
    return T == otNumber || T == otString || T == otChar || T == otRaw || IsLongType(T) ||
           T == otROWID;
}

// The six types a LONG stream serves, and the ones whose definition takes a field's size.
bool IsSizedType(TOCIVarDataType T)
{
    return T == otString || T == otChar || T == otRaw || IsLongType(T) || T == otROWID;
}

// The variable's value form of a number: 16 or 32 bits, a double or 64-bit currency.
union TNumber
{
    int16_t Small;
    int32_t Int;
    double Float;
    // Currency is a whole number of ten-thousandths: 1.5 is held as 15000.
    int64_t Curr;
};

[[noreturn]] void CannotAssign()
{
    RaiseLibraryError(OciMsg(oaeParCannotAssign));
}

// The value in the variant kind an OCI type takes; OAE81 and OAE80 for types without one.
Variant ConvertTo(const Variant& Value, TOCIVarDataType Type)
{
    switch (Type) {
    case otSmallInt: {
        int v = Value.AsInteger();
        // The range is tested before the cast, which would otherwise wrap: 32767 passes, while
        // 40000 raises an error instead of turning into -25536.
        if (v < INT16_MIN || v > INT16_MAX)
            RaiseLibraryError(OciMsg(oaeVarDataTooLarge));
        return Variant::FromSmallint(static_cast<int16_t>(v));
    }
    case otInteger: return Variant(Value.AsInteger());
    case otFloat: return Variant(Value.AsDouble());
    case otBCD: return Variant(Value.AsCurrency());
    case otDateTime: return Variant::FromDate(Value.AsDate());
    case otNumber: case otString: case otChar: case otRaw: case otLong: case otLongRaw:
    case otROWID:
        // Text, raw and ROWID types, and otNumber too, travel as strings, so SetValueAt hands them
        // over with a length.
        return Variant(Value.AsString());
    case otCursor: case otCLOB: case otBLOB: case otCFile: case otBFile:
        RaiseLibraryError(OciMsg(oaeParComplexType));
    default: CannotAssign();
    }
}

// Exact reads of the "Data" property: a short stream is a bad property, found before
// anything is allocated for what it announces.
class TDataReader
{
public:
    explicit TDataReader(TStream* Stream) : FStream(Stream) {}

    uint32_t Read(int Bytes)
    {
        Need(Bytes);
        // Starts at zero because fewer than four bytes may be read: on a little-endian machine the
        // bytes land in the low end and the rest stays 0, so a single byte 5 gives 5.
        uint32_t v = 0;
        FStream->ReadBuffer(&v, static_cast<size_t>(Bytes));
        return v;
    }
    std::string ReadBytes(uint32_t Count)
    {
        Need(Count);
        std::string s(Count, '\0');
        if (Count)
            FStream->ReadBuffer(s.data(), Count);
        return s;
    }
    [[noreturn]] static void Fail() { DatabaseError(kBadParamData); }

private:
    // The count is 64 bits wide so that a length near 4 GB taken from the stream is compared at
    // its true size and cannot turn negative.
    void Need(int64_t Count)
    {
        if (Count > FStream->Size() - FStream->Position())
            Fail();
    }
    TStream* FStream;
};

} // namespace

// --- TOciParam

TOciParam::TOciParam(TOciParams* Collection)
    : FCollection(Collection), FVariable(std::make_unique<TOCIVariable>())
{
    // A parameter without a collection, or in one whose owner is no data set, keeps the variable's
    // own defaults.
    if (TOCIDataSet* ds = OwnerDataSet()) {
        ds->FetchParams()->ApplyToVariable(FVariable.get());
        ds->DataFormat()->ApplyToVariable(FVariable.get());
    }
}

TOciParam::~TOciParam() = default;

TOCIDataSet* TOciParam::OwnerDataSet() const
{
    return FCollection ? FCollection->OwnerDataSet() : nullptr;
}

std::string TOciParam::Name() const
{
    const std::string& n = FVariable->Name();
    // The empty case is kept apart because substr(1) throws on an empty string. A stored ":ID"
    // reads back as "ID".
    return n.empty() ? n : n.substr(1);
}

void TOciParam::SetName(const std::string& Value)
{
    FVariable->SetName(":" + Value);
}

TFieldType TOciParam::DataType() const
{
    return OCITypeToFieldType(ODataType());
}

void TOciParam::SetDataType(TFieldType Value)
{
    SetODataType(FieldTypeToOCIType(Value));
}

TParamType TOciParam::ParamType() const
{
    switch (OParamType()) {
    case odIn: return ptInput;
    case odInOut: return ptInputOutput;
    case odOut:
    case odRet: {
        // A function's return value is bound as RESULT, or RESULT$ and a suffix.
        std::string n = Name();
        // "result" and "RESULT$1" count as return values, "RESULTS" does not. The name therefore
        // decides between ptResult and ptOutput, whichever of the two was set.
        if (n.size() >= 6 && AnsiUpperCase(n.substr(0, 6)) == "RESULT" &&
            (n.size() == 6 || n[6] == '$'))
            return ptResult;
        return ptOutput;
    }
    default: return ptUnknown;
    }
}

void TOciParam::SetParamType(TParamType Value)
{
    // Indexed by the TParamType value, so the entries must stay in that enum's order. Output and
    // result share odOut; ParamType tells them apart again by name.
    static const TOCIVarType kTypes[] = {odUnknown, odIn, odOut, odInOut, odOut};
    SetOParamType(kTypes[Value]);
}

std::string TOciParam::DisplayName() const
{
    std::string n = Name();
    return n.empty() ? ClassName() : n;
}

bool TOciParam::ElementHasValue(int Index)
{
    const TOCIVarDataType type = ODataType();
    // A handle exists only once the variable is bound: an unbound one holds none.
    if (type == otUnknown)
        return false;
    // The variable is not asked in this branch, so the index range is checked here, and a bad
    // index raises an error for an unbound handle too.
    if (IsHandleType(type) && !FVariable->Statement()) {
        if (Index < 0 || Index >= ArrayLen())
            RaiseLibraryError(OciMsg(oaeVarIndexOutOfRange));
        return false;
    }
    return FVariable->HasValue(Index);
}

Variant TOciParam::GetValue(int Index)
{
    const TOCIVarDataType type = ODataType();
    // This test comes before the switch, so an unbound LOB or cursor reads as null and the
    // complex-type error is raised just for one that holds a value.
    if (!ElementHasValue(Index))
        return Variant::Null();
    // One buffer serves every numeric type; the member passed to GetData must be the one that
    // matches the variable's type.
    TNumber n{};
    switch (type) {
    case otSmallInt:
        FVariable->GetData(Index, &n.Small, dkVariant);
        return Variant(static_cast<int>(n.Small));
    case otInteger:
        FVariable->GetData(Index, &n.Int, dkVariant);
        return Variant(static_cast<int>(n.Int));
    case otFloat:
        FVariable->GetData(Index, &n.Float, dkVariant);
        return Variant(n.Float);
    case otBCD:
        FVariable->GetData(Index, &n.Curr, dkVariant);
        return Variant(Currency{n.Curr});
    case otDateTime:
        FVariable->GetData(Index, &n.Float, dkVariant);
        return Variant::FromDate(n.Float);
    case otCursor: case otCLOB: case otBLOB: case otCFile: case otBFile:
        RaiseLibraryError(OciMsg(oaeParComplexType));
    case otNestedDataSet: return Variant();
    default: break;
    }
    void* address = nullptr;
    ub4 length = 0;
    // The stored length is asked for first because the buffer must exist before GetData fills it.
    FVariable->GetDataAddress(Index, address, length);
    // Room for the stored bytes and for an otChar's padding.
    std::string bytes(std::max<size_t>(length, FVariable->IsPiecewise() ? 0 : FVariable->DataSize()),
                      '\0');
    ub4 read = 0;
    if (!FVariable->GetData(Index, bytes.data(), dkVariant, &read))
        return Variant::Null();
    // Cuts the buffer to what was delivered: 3 stored bytes with a data size of 10 get a 10-byte
    // buffer, and a read count of 3 leaves 3.
    bytes.resize(read);
    return Variant(bytes);
}

void TOciParam::SetValueAt(const Variant& Value, int Index)
{
    TOCIVarDataType type = ODataType();
    if (Value.IsEmpty() || Value.IsNull()) {
        // An untyped parameter has no storage to mark as null yet, and a handle is left as it is.
        if (type != otUnknown && !IsHandleType(type))
            FVariable->SetData(Index, nullptr, dkVariant);
        // Null is a deliberate value and counts as assigned; an empty variant means no value was
        // given and clears the flag.
        FAssigned = !Value.IsEmpty();
        return;
    }
    Variant v = Value;
    if (type != otUnknown) {
        // A typed parameter converts a Boolean like any value (True into otInteger is -1).
        v = ConvertTo(v, type);
    } else if (v.VarType() == varBoolean) {
        // An untyped one takes the owner's database form of the flag.
        if (TOCIDataSet* ds = OwnerDataSet()) {
            // Without an owning data set the variant stays Boolean and ends in the default branch
            // of the switch below, which raises an error.
            v = ds->DataFormat()->BoolValue(v.AsBoolean());
            if (v.IsEmpty() || v.IsNull()) {
                // The format may map a flag to null. The second call ends in the null branch
                // above, so it goes no deeper.
                SetValueAt(v, Index);
                return;
            }
        }
    }

    TNumber n{};
    const void* source = &n;
    std::string text;
    TOCIVarDataType kind;
    switch (v.VarType()) {
    case varSmallint:
    case varByte:
        kind = otSmallInt;
        n.Small = static_cast<int16_t>(v.AsInteger());
        break;
    case varInteger:
        kind = otInteger;
        n.Int = v.AsInteger();
        break;
    case varSingle:    // held as currency: the value × 10 000, rounded
    case varCurrency:
        kind = otBCD;
        // Takes the scaled integer itself, so no precision is lost on a trip through a double.
        n.Curr = v.AsCurrency().Value;
        break;
    case varDouble:
        kind = otFloat;
        n.Float = v.AsDouble();
        break;
    case varDate:
        kind = otDateTime;
        n.Float = v.AsDate();
        break;
    case varString:
        kind = otString;
        text = v.AsString();
        // Points into text, which is declared outside the switch so that it outlives the SetData
        // call below.
        source = text.c_str();
        break;
    default:
        // A Boolean without an owner's data format (or one the format maps to a Boolean).
        CannotAssign();
    }
    if (type == otUnknown) {
        // The first value fixes the type of an untyped parameter; later values are converted to
        // it. The type must be in place before the size is compared and the data stored.
        SetODataType(kind);
        // Only widens: a text of 5000 bytes raises a smaller data size to 5000, and a short one
        // leaves the size alone. A parameter that already had a type is not resized here.
        if (kind == otString && text.size() > FVariable->DataSize())
            SetODataSize(static_cast<int>(text.size()));
    }
    FVariable->SetData(Index, source, dkVariant,
                       v.VarType() == varString ? static_cast<int64_t>(text.size()) : -1);
    FAssigned = true;
}

bool TOciParam::GetIsNull(int Index)
{
    return !ElementHasValue(Index);
}

void TOciParam::SetIsNull(bool Value)
{
    // The guard makes this a no-op for an untyped parameter, an unbound handle or an element that
    // is already null. The assigned flag is not touched.
    if (Value && ElementHasValue(0))
        FVariable->SetIsNull(0, true);
}

void TOciParam::SetAsBoolean(bool Value, int Index)
{
    if (TOCIDataSet* ds = OwnerDataSet())
        SetValueAt(ds->DataFormat()->BoolValue(Value), Index);
}

std::string TOciParam::GetText(int Index)
{
    Variant v = GetValue(Index);
    // Null comes back as an empty string, so a caller that must tell the two apart has to ask
    // GetIsNull.
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

void TOciParam::SetText(const std::string& Value, int Index)
{
    // An otChar parameter keeps its type; any other type, a number for example, is turned into
    // otString before the text is stored.
    if (ODataType() != otString && ODataType() != otChar)
        SetODataType(otString);
    FVariable->SetData(Index, Value.c_str(), dkVariant, static_cast<int64_t>(Value.size()));
    FAssigned = true;
}

void TOciParam::SetLongText(const std::string& Value, int Index)
{
    SetODataType(otLong);
    FVariable->SetData(Index, Value.c_str(), dkVariant, static_cast<int64_t>(Value.size()));
    FAssigned = true;
}

void TOciParam::GetStrings(TStrings* List)
{
    if (!IsPLSQLTable()) {
        List->SetText(GetText(0));
        return;
    }
    // Trailing nulls are dropped, inner ones become empty lines: the elements "a", null, "b",
    // null, null give three lines, the second one empty.
    int last = ArrayLen() - 1;
    while (last >= 0 && GetIsNull(last))
        --last;
    TStringsUpdate update(List);
    List->Clear();
    for (int i = 0; i <= last; ++i)
        List->Add(GetText(i));
}

void TOciParam::SetStrings(TStrings* List)
{
    if (!IsPLSQLTable()) {
        SetLongText(List->Text(), 0);
        return;
    }
    const int count = List->Count();
    if (ODataType() != otString && ODataType() != otChar)
        SetODataType(otString);
    // The array grows to fit the list but does not shrink. With 5 elements and 3 lines, the loop
    // below sets elements 3 and 4 to null, so no old values remain behind the new ones.
    if (ArrayLen() < count)
        SetArrayLen(count);
    for (int i = 0; i < ArrayLen(); ++i) {
        std::string line = i < count ? List->Strings(i) : std::string();
        // An empty line is stored as null, which GetStrings turns back into an empty line unless
        // it stands at the end.
        if (line.empty())
            FVariable->SetData(i, nullptr, dkVariant);
        else
            SetText(line, i);
    }
    FAssigned = true;
}

// --- Copies

void TOciParam::Assign(TOciParam* Source)
{
    // Must come first: AssignValues reads the type, data size and array length of this parameter,
    // not those of the source.
    AssignDefinition(Source);
    AssignValues(Source);
}

void TOciParam::Assign(TField* Field)
{
    ValueFromField(Field, -1);
    SetName(Field->FieldName());
}

void TOciParam::Assign(const TParam& Source)
{
    SetDataType(Source.DataType());
    SetName(Source.Name());
    // A direction that is already known is kept; the framework parameter only fills a gap.
    if (ParamType() == ptUnknown)
        SetParamType(Source.ParamType());
    if (Source.IsNull()) {
        SetValue(Variant::Null());
    } else {
        // A text longer than the type's default size widens the variable, as an untyped
        // parameter does.
        const TOCIVarDataType type = ODataType();
        if (type == otString || type == otChar || type == otRaw) {
            const size_t length = Source.Value().AsString().size();
            if (length > static_cast<size_t>(ODataSize()))
                SetODataSize(static_cast<int>(length));
        }
        SetValue(Source.Value());
    }
    // Set last, because SetValue has just changed the flag by itself.
    FAssigned = Source.Bound();
}

void TOciParam::Assign(TBitmap* Bitmap)
{
    TMemoryStream stream;
    Bitmap->SaveToStream(&stream);
    LoadFromStream(&stream, ftGraphic, 0);
}

void TOciParam::AssignTo(TParam* Dest)
{
    Dest->SetDataType(DataType());
    // The handle test stands first so that Value is not called for a bound LOB or cursor, where it
    // would raise an error.
    if (IsHandleType(ODataType()) || IsNull())
        Dest->Clear();
    else
        Dest->SetValue(Value());
    Dest->SetBound(FAssigned);
    Dest->SetName(Name());
    if (Dest->ParamType() == ptUnknown)
        Dest->SetParamType(ParamType());
}

void TOciParam::AssignDefinition(TOciParam* Source)
{
    SetODataType(Source->ODataType());
    if (OParamType() == odUnknown)
        SetOParamType(Source->OParamType());
    // Copies the stored name with its leading character. SetName would put a second colon in
    // front.
    SetOName(Source->OName());
    SetODataSize(Source->ODataSize());
    SetArrayLen(Source->ArrayLen());
    SetIsPLSQLTable(Source->IsPLSQLTable());
    SetIsCaseSensitive(Source->IsCaseSensitive());
    FAssigned = Source->FAssigned;
}

bool TOciParam::LobCopy() const
{
    return FCollection && FCollection->LobCopy();
}

void TOciParam::AssignValues(TOciParam* Source)
{
    const TOCIVarType kind = OParamType();
    const TOCIVarDataType type = ODataType();
    // Output and return parameters get their values from the server, so there is nothing to copy.
    // An unknown direction is treated as input.
    if (kind != odUnknown && kind != odIn && kind != odInOut)
        return;
    // Handles are owned by one variable each: a copy would free them twice.
    if (type == otUnknown || type == otCursor || type == otNestedDataSet)
        return;
    // LONG types are let through with a size of 0; for the others a size below 1 means there is no
    // room for a value.
    if ((ODataSize() < 1 && !IsLongType(type)) || ArrayLen() < 1)
        return;
    // A LONG value lives in the parameter, not on the server: a LONG pair copies it as text,
    // or a new SQL text would silently drop it.
    const bool longPair = IsLongType(type) && IsLongType(Source->ODataType());
    // A pair with a LOB on at least one side goes through streams, and only when LobCopy is on;
    // otherwise the definition alone is carried over.
    if (IsBlobType(type) && IsBlobType(Source->ODataType()) && !longPair) {
        if (LobCopy())
            for (int i = 0; i < ArrayLen(); ++i)
                CopyStreams(std::unique_ptr<TStream>(Source->CreateBlobStream(bmRead, i)), i);
        return;
    }
    for (int i = 0; i < ArrayLen(); ++i) {
        void* address = nullptr;
        ub4 length = 0;
        // Native bytes are passed on without conversion, which relies on both parameters having
        // the same type, as they do after AssignDefinition.
        if (Source->FVariable->GetDataAddress(i, address, length))
            FVariable->SetData(i, address, dkNative, length);
        else
            FVariable->SetData(i, nullptr, dkNative);
    }
}

void TOciParam::AssignToField(TField* Field)
{
    // With LobCopy off, a blob pair leaves the field unchanged and does not fall through to the
    // variant path, where a LOB value would raise an error.
    if (IsBlobPair(Field)) {
        if (LobCopy()) {
            std::unique_ptr<TStream> source(CreateBlobStream(bmRead, 0));
            std::unique_ptr<TStream> dest(Field->DataSet()->CreateBlobStream(Field, bmWrite));
            dest->CopyFrom(source.get(), 0);
        }
        return;
    }
    Field->SetValue(Value());
}

bool TOciParam::IsBlobPair(TField* Field) const
{
    return IsBlobType(ODataType()) && dynamic_cast<TBlobField*>(Field) &&
           dynamic_cast<TOCIDataSet*>(Field->DataSet());
}

void TOciParam::DefinitionFromField(TField* Field)
{
    auto* ds = dynamic_cast<TOCIDataSet*>(Field->DataSet());
    SetArrayLen(1);
    // The cases run from special to general. Fixed-width text is settled first so that it keeps
    // its type and the field's size.
    if (Field->DataType() == ftFixedChar) {
        SetDataType(ftFixedChar);
        SetODataSize(Field->Size());
    } else if (dynamic_cast<TMemoField*>(Field) && Field->Size() >= 256) {
        // A memo field with a size of 256 or more is bound as a string of that size. A smaller one
        // goes on to the tests below.
        SetDataType(ftString);
        SetODataSize(Field->Size());
    } else if (ds && ds->Cursor() && Field->FieldNo() > 0 &&
               ds->OCIFieldDefs()->FindByFieldNo(Field->FieldNo())) {
        std::string name;
        TOCIVarDataType type;
        int size;
        // For a real column of an open cursor, the Oracle type and size come from the cursor,
        // which is closer than a guess from the framework's field type.
        ds->ColumnInfo(Field->FieldNo(), name, type, size);
        SetODataType(type);
        SetODataSize(size);
    } else {
        SetDataType(Field->DataType());
        // Numbers, dates and handles keep the size that came with their type.
        if (IsSizedType(ODataType()))
            SetODataSize(Field->Size());
    }
    SetIsNull(true);
}

void TOciParam::ValueFromField(TField* Field, int Index)
{
    if (Index == -1) {
        DefinitionFromField(Field);
        Index = 0;
    }
    // Content is streamed here whether or not LobCopy is on, unlike in AssignValues and
    // AssignToField.
    if (IsBlobPair(Field)) {
        CopyStreams(std::unique_ptr<TStream>(Field->DataSet()->CreateBlobStream(Field, bmRead)),
                    Index);
    } else {
        SetValueAt(Field->Value(), Index);
    }
    FAssigned = true;
}

void TOciParam::CopyStreams(std::unique_ptr<TStream> Source, int Index)
{
    std::unique_ptr<TStream> dest(CreateBlobStream(bmWrite, Index));
    // A count of 0 asks for the whole source from its start, wherever its position stands.
    dest->CopyFrom(Source.get(), 0);
}

// --- Handles

void TOciParam::StoreHandle(void* Handle, TOCIVarDataType Type, int& Index)
{
    // With -1 the parameter is reshaped to one element of the handle's type. With a real index the
    // type has to match already, since a single element cannot change the type of the whole array.
    if (Index == -1) {
        SetArrayLen(1);
        SetODataType(Type);
        Index = 0;
    } else if (Type != ODataType()) {
        RaiseLibraryError(OciMsg(oaeParCannotAssignByRef));
    }
    // The native form of a handle is the pointer itself, so the address of the local pointer is
    // passed. CursorHandle reads it back in the same form.
    FVariable->SetExternalValue(Index, &Handle, dkNative);
    FAssigned = true;
}

void TOciParam::HandleFromField(TField* Field, int Index)
{
    auto* ds = dynamic_cast<TOCIDataSet*>(Field->DataSet());
    // Each step yields null when the one before failed: no Oracle data set, no cursor, no current
    // row or no column number all end in the one error below.
    TRecordBuffer buffer = ds && ds->Cursor() ? ds->CurrentBuffer() : nullptr;
    const TOCIFieldDef* column =
        buffer && Field->FieldNo() > 0 ? ds->OCIFieldDefs()->FindByFieldNo(Field->FieldNo())
                                       : nullptr;
    if (!column || (column->DataType() != otCursor && !IsLobType(column->DataType())))
        RaiseLibraryError(OciMsg(oaeParCannotAssignByRef));
    void* address = nullptr;
    ub4 length = 0;
    ds->Cursor()->ReadFieldAddress(ds->RowAddress(buffer), Field->FieldNo(), length, address);
    // The row buffer holds the handle pointer, so the address is followed once. A column without
    // an address stores a null handle and raises no error.
    void* handle = address ? *static_cast<void**>(address) : nullptr;
    StoreHandle(handle, column->DataType(), Index);
}

void TOciParam::HandleFromParam(TOciParam* Source, int Index)
{
    const TOCIVarDataType type = Source->ODataType();
    if (type != otCursor && !IsLobType(type))
        RaiseLibraryError(OciMsg(oaeParCannotAssignByRef));
    // One index serves both sides: 2 reads the source's element 2 and stores into element 2 here,
    // while -1 reads element 0. A nested data set was refused above, although CursorHandle would
    // accept it.
    void* handle = Source->CursorHandle(Index == -1 ? 0 : Index);
    StoreHandle(handle, type, Index);
}

void* TOciParam::CursorHandle(int Index)
{
    if (!IsHandleType(ODataType()))
        RaiseLibraryError(OciMsg(oaeParNotHandle));
    // Starts as null so that the result is defined even if GetData writes nothing.
    void* handle = nullptr;
    FVariable->GetData(Index, &handle, dkNative);
    return handle;
}

// --- TOciParams

TOciParams::TOciParams(TComponent* Owner) : FOwner(Owner) {}

TOciParams::~TOciParams() = default;

TOCIDataSet* TOciParams::OwnerDataSet() const
{
    return dynamic_cast<TOCIDataSet*>(FOwner);
}

TOciParam* TOciParams::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseLibraryError(OciMsg(oaeVarIndexOutOfRange));
    return FItems[static_cast<size_t>(Index)].get();
}

TOciParam* TOciParams::Add()
{
    // Parameters are held by pointer, so the address returned here stays valid while the vector
    // grows. It ends with Clear, Assign or ReadData, which destroy the old items.
    FItems.push_back(std::make_unique<TOciParam>(this));
    return FItems.back().get();
}

TOciParam* TOciParams::AddParam(TOCIVarDataType Type, int DataSize, const std::string& Name,
                                bool CaseSensitive, bool PLSQLTable, TOCIVarType ParamType)
{
    // The parameter joins the list only once it is complete, so a setter that throws leaves the
    // collection as it was.
    auto p = std::make_unique<TOciParam>(this);
    p->SetODataType(Type);
    p->SetODataSize(DataSize);
    p->SetName(Name);
    p->SetIsCaseSensitive(CaseSensitive);
    p->SetIsPLSQLTable(PLSQLTable);
    p->SetOParamType(ParamType);
    FItems.push_back(std::move(p));
    return FItems.back().get();
}

void TOciParams::Clear()
{
    FItems.clear();
}

void TOciParams::Assign(TOciParams* Source)
{
    // Copying onto itself would only rebuild the same items and make pointers to them invalid.
    if (Source == this)
        return;
    // The copies are built aside and swapped in at the end, so an error halfway keeps the old
    // parameters. They are created for this collection and so take its owner's settings.
    std::vector<std::unique_ptr<TOciParam>> items;
    for (int i = 0; i < Source->Count(); ++i) {
        items.push_back(std::make_unique<TOciParam>(this));
        items.back()->Assign(Source->Items(i));
    }
    FItems = std::move(items);
    FParamBindMode = Source->FParamBindMode;
}

TOciParam* TOciParams::FindParam(const std::string& Name) const
{
    // With duplicate names the first one in the list wins.
    for (const auto& p : FItems)
        if (AnsiCompareText(p->Name(), Name) == 0)
            return p.get();
    return nullptr;
}

TOciParam* TOciParams::ParamByName(const std::string& Name) const
{
    TOciParam* p = FindParam(Name);
    if (!p)
        ParamNotFoundError(Name, OwnerDataSet());
    return p;
}

void TOciParams::AssignValues(TOciParams* Source)
{
    // A match takes over the source's definition as well as its values; a source parameter without
    // a namesake here is skipped.
    for (int i = 0; i < Source->Count(); ++i)
        if (TOciParam* p = FindParam(Source->Items(i)->Name()))
            p->Assign(Source->Items(i));
}

void TOciParams::AssignParams(const TParams& Source)
{
    for (int i = 0; i < Source.Count(); ++i) {
        const TParam* from = Source.Items(i);
        // The search is repeated for each source item, so a name that occurs twice lands in one
        // parameter and the later value stands.
        TOciParam* to = FindParam(from->Name());
        if (!to)
            to = Add();
        to->Assign(*from);
    }
}

void TOciParams::Bind(TOCIStatement* Statement)
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        TOCIVariable* v = FItems[i]->Variable();
        // Positions count from 1 in list order, so the third parameter gets 3. When binding by
        // name the position is 0, which also clears a number left from an earlier bind.
        v->SetPosition(FParamBindMode == pbByNumber ? static_cast<int>(i) + 1 : 0);
        v->BindTo(Statement);
    }
}

void TOciParams::Unbind()
{
    for (const auto& p : FItems)
        p->Variable()->Unbind();
}

void TOciParams::ReadData(TStream* Stream)
{
    TDataReader in(Stream);
    const uint32_t version = in.Read(2);
    if (version > 2)
        TDataReader::Fail();
    // Version 2 uses 4 bytes for the count and for each length; older versions use 2 for the
    // count, 1 for a name length and 2 for a value size. In version 0, a parameter "ID" with a
    // 5-byte value takes 1+2+1+1+2+5+2 = 14 bytes; in version 2 it takes 19.
    const bool wide = version == 2;
    const uint32_t count = in.Read(wide ? 4 : 2);
    // Read into a collection of its own: a bad property leaves the parameters as they were.
    TOciParams read(FOwner);
    read.FParamBindMode = FParamBindMode;
    // The count needs no limit of its own: each round reads from the stream, so a count that is
    // too high runs out of bytes and fails.
    for (uint32_t i = 0; i < count; ++i) {
        TOciParam* p = read.Add();
        p->SetName(in.ReadBytes(in.Read(wide ? 4 : 1)));
        // Both codes are read as plain numbers and range-checked before the casts, because
        // SetParamType uses its value as an array index.
        const uint32_t paramType = in.Read(1);
        const uint32_t dataType = in.Read(1);
        if (paramType > ptResult || dataType > ftOraInterval)
            TDataReader::Fail();
        p->SetParamType(static_cast<TParamType>(paramType));
        p->SetDataType(static_cast<TFieldType>(dataType));
        const TOCIVarDataType type = p->ODataType();
        // A type without an OCI counterpart has no size or value in the stream; its two flags
        // follow at once. Reading a size here would shift everything after it.
        if (type != otUnknown) {
            const uint32_t size = in.Read(wide ? 4 : 2);
            if (size > kMaxDataValue)
                TDataReader::Fail();
            std::string value = in.ReadBytes(size);
            // Zero-filled beyond the value, so that a short number reads no stray bytes.
            value.resize(kMaxDataValue, '\0');
            // A handle has no meaning outside the session that made it.
            if (!IsHandleType(type)) {
                // The variable is widened before the value goes in: 300 bytes raise a data size of
                // 100 to 300. Numeric types and LONG keep their own size.
                if (IsTextType(type) && !IsLongType(type) && size > p->Variable()->DataSize())
                    p->SetODataSize(static_cast<int>(size));
                p->Variable()->SetData(0, value.data(), dkVariant, size);
            }
        }
        // Comes after the value because it can only clear: a set flag makes the stored value null
        // again, and a zero flag changes nothing.
        p->SetIsNull(in.Read(1) != 0);
        p->SetAssigned(in.Read(1) != 0);
    }
    FItems = std::move(read.FItems);
    // The items still point to the local collection, which is destroyed on return. Without this
    // loop a later call to OwnerDataSet or LobCopy would follow a dangling pointer.
    for (auto& p : FItems)
        p->FCollection = this;
}
