// Field access, bookmarks and blob streams of TOCIDataSet: values live in the cursor's rows,
// calculated values in the record buffer behind the two bookmark-sized parts.
#include "oracle/OciLib.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibStreams.h"

#include <algorithm>
#include <cstring>

namespace {

// Leans on the order of TDataSetState: the range also takes in dsSetKey, dsCalcFields and
// dsFilter, while dsBrowse and dsOldValue fall outside. Callers that must refuse a state within
// the range test for it separately.
bool IsEditState(TDataSetState State)
{
    return State >= dsEdit && State <= dsNewValue;
}

bool IsTextType(TFieldType Type)
{
    return Type == ftString || Type == ftFixedChar || Type == ftMemo;
}

// Values of these fields are reached through their blob streams only.
bool IsBlobType(TFieldType Type)
{
    return Type == ftMemo || Type == ftBlob || Type == ftOraClob || Type == ftOraBlob;
}

// Copies no more than either side holds. Bytes that a short bookmark lacks keep their starting
// values, so an empty one yields {-1, 0}.
TOCIBookmark ToCursorBookmark(const TBookmark& Bookmark)
{
    TOCIBookmark Result{-1, 0};
    std::memcpy(&Result, Bookmark.data(), std::min(Bookmark.size(), sizeof Result));
    return Result;
}

// Puts a field's validation handler back however the validation ends.
class TValidateScope
{
public:
    // Takes a copy of the handler before it is replaced. The field is not owned and must outlive
    // the scope, since the destructor writes to it.
    explicit TValidateScope(TField* Field) : FField(Field), FSaved(Field->OnValidate()) {}
    ~TValidateScope() { FField->SetOnValidate(FSaved); }
    TValidateScope(const TValidateScope&) = delete;
    TValidateScope& operator=(const TValidateScope&) = delete;
    const TFieldNotifyEvent& Saved() const { return FSaved; }

private:
    TField* FField;
    TFieldNotifyEvent FSaved;
};

} // namespace

// Prefers the type in the cursor's field definition, which is more exact than the framework's.
// Fields without a positive number, or without a definition, are mapped from their framework type.
TOCIVarDataType TOCIDataSet::FieldOCIType(TField* Field)
{
    if (Field->FieldNo() > 0)
        if (TOCIFieldDef* Def = FOCIFieldDefs.FindByFieldNo(Field->FieldNo()))
            return Def->DataType();
    return FieldTypeToOCIType(Field->DataType());
}

// --- Bookmarks

void TOCIDataSet::GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data)
{
    Data.assign(reinterpret_cast<const char*>(BufferBookmark(Buffer)), FBookmarkSize);
}

void TOCIDataSet::SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data)
{
    // Data shorter than the bookmark part overwrites only its beginning; the remaining bytes keep
    // what the buffer held.
    std::memcpy(BufferBookmark(Buffer), Data.data(), std::min(Data.size(), FBookmarkSize));
}

TBookmarkFlag TOCIDataSet::GetBookmarkFlag(TRecordBuffer Buffer)
{
    return static_cast<TBookmarkFlag>(RecInfo(Buffer)->BookmarkFlag);
}

void TOCIDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value)
{
    RecInfo(Buffer)->BookmarkFlag = static_cast<uint8_t>(Value);
}

void TOCIDataSet::InternalGotoBookmark(const TBookmark& Bookmark)
{
    TOCIBookmark Position = ToCursorBookmark(Bookmark);
    FCursor->GotoBookmark(&Position);
}

void TOCIDataSet::InternalSetToRecord(TRecordBuffer Buffer)
{
    FCursor->GotoBookmark(BufferBookmark(Buffer));
}

int TOCIDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B)
{
    // Empty bookmarks are settled here without asking the cursor: two of them are equal, and a
    // single empty one sorts after any filled one, giving 1 when it is A and -1 when it is B.
    if (A.empty() || B.empty())
        return A.empty() == B.empty() ? 0 : A.empty() ? 1 : -1;
    return FCursor->CompareRowPositions(ToCursorBookmark(A), ToCursorBookmark(B));
}

bool TOCIDataSet::BookmarkValid(const TBookmark& Bookmark)
{
    if (!Active() || !FCursor)
        return false;
    // Marks the cursor as moved, so that the data set puts it back on the active record before it
    // next relies on the position.
    CursorPosChanged();
    // A bookmark of another size was never one of this cursor's.
    if (Bookmark.size() != sizeof(TOCIBookmark))
        return false;
    TOCIBookmark Position = ToCursorBookmark(Bookmark);
    return FCursor->RowExists(&Position);
}

// --- Field values

bool TOCIDataSet::GetFieldData(TField* Field, void* Buffer, size_t Size)
{
    // Numbered fields are read from the cursor's row by the overload below; the rest of this
    // method serves calculated fields, whose values lie in the record buffer.
    if (Field->FieldNo() > 0)
        return GetFieldData(Field->FieldNo(), Buffer, Size);
    // While a row is being filtered its calculated values are in the temporary buffer, where
    // FilterRow had them computed.
    TRecordBuffer RecBuf = State() == dsFilter ? TempBuffer() : CurrentBuffer();
    if (!RecBuf)
        return false;
    switch (State()) {
    case dsBrowse: case dsEdit: case dsInsert: case dsCalcFields: case dsFilter:
    case dsBlockRead: {
        // The slot starts with a flag byte, zero for null, and the value follows from the second
        // byte. A null Buffer asks only whether there is a value.
        const char* Data = CalcFieldData(RecBuf, Field);
        bool HasValue = Data[0] != 0;
        if (HasValue && Buffer)
            std::memcpy(Buffer, Data + 1, std::min(Size, Field->DataSize()));
        return HasValue;
    }
    default:
        return true;
    }
}

bool TOCIDataSet::GetFieldData(int FieldNo, void* Buffer, size_t Size)
{
    TRecordBuffer RecBuf = CurrentBuffer();
    if (!RecBuf || !FCursor)
        return false;
    const TOCIBookmark* Row = RowAddress(RecBuf);
    TFieldType Type = ftUnknown;
    // The type decides how the value is copied out. A column with no field object falls back to
    // its definition.
    if (TField* Field = FieldByNumber(FieldNo))
        Type = Field->DataType();
    else if (TOCIFieldDef* Def = FOCIFieldDefs.FindByFieldNo(FieldNo))
        Type = OCITypeToFieldType(Def->DataType());
    try {
        ub4 Length = 0;
        void* Address = nullptr;
        // Asks for the length and address before anything is copied: a null value ends here, and a
        // blob is reported as present without being read.
        if (!FCursor->ReadFieldAddress(Row, FieldNo, Length, Address))
            return false;
        // A LONG value has no bound: blob values are only ever copied by their streams.
        if (IsBlobType(Type))
            return true;
        // The cursor writes its whole form (a CHAR padded, a RAW behind its length), which
        // may be longer than the caller's buffer: it goes through scratch space first.
        size_t Needed = std::max<size_t>(Length, FCursor->Defines(FieldNo)->DataSize()) + 16;
        // The scratch space only grows and is shared by all reads. A value of length 10 in a
        // column with a data size of 20 needs max(10, 20) + 16 = 36 bytes.
        if (FFieldScratch.size() < Needed)
            FFieldScratch.resize(Needed);
        ub4 Got = 0;
        if (!FCursor->ReadField(Row, FieldNo, FFieldScratch.data(), Got))
            return false;
        if (!Buffer)
            return true;
        auto* Dest = static_cast<char*>(Buffer);
        if (IsTextType(Type)) {
            // Without this test Size - 1 would wrap around to a huge count and the zero byte would
            // be written outside the buffer.
            if (Size == 0)
                return true;
            // One byte is kept back for the terminator: with Got 10 and Size 6, five characters
            // are copied and Dest[5] becomes zero.
            size_t n = std::min<size_t>(Got, Size - 1);
            std::memcpy(Dest, FFieldScratch.data(), n);
            Dest[n] = 0;
        } else {
            std::memcpy(Dest, FFieldScratch.data(), std::min<size_t>(Got, Size));
        }
        return true;
    } catch (...) {
        // In a block read a failed field counts as having no value, so one bad read does not end
        // the block.
        if (BlockReadSize() > 0)
            return false;
        throw;
    }
}

void TOCIDataSet::ValidateField(TField* Field, const void* Buffer)
{
    TValidateScope Scope(Field);
    // The field's constraints are checked first; the handler set before runs after them.
    TFieldNotifyEvent Previous = Scope.Saved();
    // The lambda holds its own copy of the previous handler, because the field's handler is now
    // the lambda itself. A failed constraint raises out of Validate, before the previous handler
    // runs and before SetFieldData writes to the row.
    Field->SetOnValidate([this, Previous](TField* Sender) {
        CheckRecordConstraints(Sender);
        if (Previous)
            Previous(Sender);
    });
    Field->Validate(Buffer);
}

void TOCIDataSet::SetFieldData(TField* Field, const void* Buffer)
{
    const TDataSetState Current = State();
    TRecordBuffer RecBuf = Current == dsFilter ? TempBuffer() : CurrentBuffer();
    if (Field->FieldNo() <= 0) {
        // In dsNewValue the current buffer names a cursor row: it has no calculated fields.
        if ((!IsEditState(Current) && Current != dsInternalCalc) || Current == dsNewValue ||
            !RecBuf)
            NotEditingError(this);
        char* Data = CalcFieldData(RecBuf, Field);
        // Sets the flag byte that GetFieldData reads. A null Buffer means null and clears the
        // value bytes too; any other must hold at least DataSize bytes, as that many are copied
        // whatever the value's length.
        Data[0] = Buffer ? 1 : 0;
        if (Buffer)
            std::memcpy(Data + 1, Buffer, Field->DataSize());
        else
            std::memset(Data + 1, 0, Field->DataSize());
    } else {
        // dsCalcFields lies within the edit range and has to be named: while calculated fields are
        // computed, the row's own columns may not be written. dsNewValue is allowed here, unlike
        // for calculated fields.
        if (Current == dsCalcFields || (!IsEditState(Current) && Current != dsInternalCalc))
            NotEditingError(this);
        // Search keys, filter values and new values given during an update are not user edits, so
        // a read-only field accepts them.
        if (Field->ReadOnly() && Current != dsSetKey && Current != dsFilter &&
            Current != dsNewValue)
            FieldReadOnlyError(Field->DisplayName(), this);
        if (!RecBuf || !FCursor)
            NotEditingError(this);
        // Validation comes before the write, so a refused value never reaches the row. The other
        // states write unchecked.
        if (Current == dsEdit || Current == dsInsert)
            ValidateField(Field, Buffer);
        if (Field->FieldKind() != fkInternalCalc) {
            int64_t Length = -1;
            // A string's length is where its zero byte is, never past the field's size.
            if (Buffer && (Field->DataType() == ftString || Field->DataType() == ftFixedChar)) {
                const auto* Text = static_cast<const char*>(Buffer);
                // With a Size of 10, "abc" gives 3, and ten characters without a zero byte give
                // 10. Other types and null values pass -1.
                Length = std::find(Text, Text + Field->Size(), '\0') - Text;
            }
            FCursor->WriteField(RowAddress(RecBuf), Field->FieldNo(), Length, Buffer);
        }
    }
    // Dependants are not told of a change in these three states, where the write belongs to a
    // calculation, a filter test or an update in progress.
    if (Current != dsCalcFields && Current != dsFilter && Current != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

void TOCIDataSet::SetLobNull(TField* Field, bool Null)
{
    TRecordBuffer RecBuf = CurrentBuffer();
    if (!RecBuf || !FCursor)
        NotEditingError(this);
    FCursor->WriteFieldNull(RowAddress(RecBuf), Field->FieldNo(), Null);
    // The null flag was written straight to the row, bypassing the blob field, so the field has to
    // be marked modified by hand.
    if (auto* Blob = dynamic_cast<TBlobField*>(Field))
        Blob->SetModified(true);
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

TStream* TOCIDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode)
{
    // The column's own type picks the stream: inline and LONG values, LOB locators and external
    // files are each reached differently. The caller owns the stream returned.
    switch (FieldOCIType(Field)) {
    case otString: case otChar: case otRaw: case otLong: case otLongRaw: case otROWID:
        return new TOCILongStream(Field, Mode);
    case otCLOB: case otBLOB:
        return new TOCIILOBStream(Field, Mode);
    case otCFile: case otBFile:
        return new TOCIFILEStream(Field, Mode);
    default:
        RaiseLibraryErrorFmt(this, OciMsg(oaeBlobReadOnly), Field->DisplayName());
    }
}

void TOCIDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative)
{
    // The cursor's BCD field form is the field's own 8-byte currency.
    if (Field->DataType() == ftBCD)
        std::memcpy(Dest, Source, 8);
    else
        TDataSet::DataConvert(Field, Source, Dest, ToNative);
}
