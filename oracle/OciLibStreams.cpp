// LONG values are copied into memory whole and written back in one step; LOB streams work on
// the server's value through the row's locator, 1-based on the server, 0-based here.
#include "oracle/OciLibStreams.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibDataSet.h"
#include "oracle/OciLibDatabase.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

TOCIDataSet* OCIDataSetOf(TField* Field)
{
    return Field ? dynamic_cast<TOCIDataSet*>(Field->DataSet()) : nullptr;
}

bool IsRecordField(TField* Field)
{
    return Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
}

bool IsLongType(TOCIVarDataType Type)
{
    switch (Type) {
    case otString: case otChar: case otRaw: case otLong: case otLongRaw: case otROWID:
        return true;
    default:
        return false;
    }
}

bool IsLobType(TOCIVarDataType Type)
{
    return Type == otCLOB || Type == otBLOB || Type == otCFile || Type == otBFile;
}

[[noreturn]] void RaiseFieldError(TOCIDataSet* DataSet, TOciMsgCode Code, TField* Field)
{
    RaiseLibraryErrorFmt(DataSet, OciMsg(Code), Field->DisplayName());
}

void CheckEditing(TOCIDataSet* DataSet)
{
    if (DataSet->State() != dsEdit && DataSet->State() != dsInsert)
        RaiseLibraryError(OciMsg(oaeDSNotEditing), DataSet);
}

// The framework's assignment error between two class names ("nil" for a missing source).
[[noreturn]] void StreamAssignError(TObject* Source, TObject* Dest)
{
    class TNamed : public TPersistent
    {
    public:
        explicit TNamed(std::string Name) : FName(std::move(Name)) {}
        std::string ClassName() const override { return FName; }
        [[noreturn]] void Refuse(TPersistent* Source) { AssignError(Source); }

    private:
        std::string FName;
    };
    TNamed Target(Dest->ClassName());
    if (!Source)
        Target.Refuse(nullptr);
    TNamed Named(Source->ClassName());
    Target.Refuse(&Named);
}

// Bytes a server read or write moves at most at once.
constexpr size_t kLobChunk = 32768;

// The bytes of the first Characters characters of Text.
size_t BytesOfCharacters(std::string_view Text, ub4 Characters)
{
    size_t At = 0;
    for (ub4 n = 0; n < Characters && At < Text.size(); ++n)
        At += static_cast<size_t>(CharLengthAt(Text, At));
    return std::min(At, Text.size());
}

size_t CharacterCount(std::string_view Text)
{
    size_t Count = 0;
    for (size_t At = 0; At < Text.size(); At += static_cast<size_t>(CharLengthAt(Text, At)))
        ++Count;
    return Count;
}

// The server counts from 1 in 32 bits; a farther position stays at the last offset.
ub4 ServerOffset(int64_t Position)
{
    return static_cast<ub4>(std::min<int64_t>(Position + 1, UINT_MAX));
}

} // namespace

// --- TOCILongStream

TOCILongStream::TOCILongStream(TField* Field, TBlobStreamMode Mode)
    : FField(Field), FMode(Mode), FDataSet(OCIDataSetOf(Field))
{
    if (!FDataSet)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeBlobLongStream),
                             Field ? Field->DisplayName() : std::string());
    if (Mode != bmRead) {
        if (Field->ReadOnly())
            RaiseFieldError(FDataSet, oaeBlobReadOnly, Field);
        CheckEditing(FDataSet);
    }
    if (TRecordBuffer Buffer = FDataSet->CurrentBuffer()) {
        if (!IsRecordField(Field) || !IsLongType(FDataSet->FieldOCIType(Field)))
            RaiseFieldError(FDataSet, oaeBlobLongStream, Field);
        if (Mode != bmWrite) {
            ub4 Length = 0;
            void* Address = nullptr;
            TOCICursor* Cursor = FDataSet->Cursor();
            if (Cursor->ReadFieldAddress(FDataSet->RowAddress(Buffer), Field->FieldNo(), Length,
                                         Address)) {
                // The value as the column's variable hands it out, trimmed by its settings.
                size_t n = Cursor->Defines(Field->FieldNo())
                               ->ValueLength(static_cast<const char*>(Address), Length);
                if (n > 0)
                    TMemoryStream::Write(Address, static_cast<int>(n));
            }
            TMemoryStream::Seek(0, soBeginning);
        }
    }
    FValid = true;
}

TOCILongStream::~TOCILongStream()
{
    // A writer that called WriteBack has seen any failure; what is left pending is shown.
    try {
        WriteBack();
    } catch (...) {
        ApplicationHandleCurrentException(FDataSet);
    }
}

int TOCILongStream::Write(const void* Buffer, int Count)
{
    if (FMode == bmRead)
        RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
    int Written = TMemoryStream::Write(Buffer, Count);
    FModified = true;
    return Written;
}

void TOCILongStream::SetSize(int64_t NewSize)
{
    if (FMode == bmRead)
        RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
    TMemoryStream::SetSize(NewSize);
    FModified = true;
}

void TOCILongStream::WriteBack()
{
    if (!FValid || !FModified)
        return;
    // One attempt: a failure reported here is not reported again by the destructor.
    FModified = false;
    FDataSet->CheckActive();
    TRecordBuffer Buffer = FDataSet->CurrentBuffer();
    if (!Buffer)
        NotEditingError(FDataSet);
    FDataSet->Cursor()->WriteField(FDataSet->RowAddress(Buffer), FField->FieldNo(), Size(),
                                   Memory());
    if (auto* Blob = dynamic_cast<TBlobField*>(FField))
        Blob->SetModified(true);
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
}

void TOCILongStream::Assign(TObject* Source)
{
    if (Source == this)
        return;
    auto* Stream = dynamic_cast<TStream*>(Source);
    if (!Stream)
        StreamAssignError(Source, this);
    SetSize(0);
    CopyFrom(Stream, 0);
}

// --- TOCILOBStream

TOCILOBStream::TOCILOBStream(TField* Field, TBlobStreamMode Mode, bool External)
    : FMode(Mode), FExternal(External), FField(Field), FDataSet(OCIDataSetOf(Field))
{
    if (!FDataSet)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeBlobLobStream),
                             Field ? Field->DisplayName() : std::string());
    FDataSet->CheckActive();
    TRecordBuffer Buffer = FDataSet->CurrentBuffer();
    // A record being inserted has no locator yet.
    if (!Buffer || FDataSet->State() == dsInsert)
        return;
    if (Mode != bmRead) {
        if (Field->ReadOnly())
            RaiseFieldError(FDataSet, oaeBlobReadOnly, Field);
        CheckEditing(FDataSet);
    }
    if (!IsRecordField(Field) || !IsLobType(FDataSet->FieldOCIType(Field)))
        RaiseFieldError(FDataSet, oaeBlobLobStream, Field);
    void* Handle = nullptr;
    ub4 Length = 0;
    FDataSet->Cursor()->ReadField(FDataSet->RowAddress(Buffer), Field->FieldNo(), &Handle, Length);
    TOCIService* Service = FDataSet->Database()->Service();
    const TOCIVarDataType Type = FDataSet->FieldOCIType(Field);
    FCharacters = Type == otCLOB || Type == otCFile;
    if (External)
        FLocator = std::make_unique<TOCIExtLocator>(Service, Handle);
    else
        FLocator = std::make_unique<TOCIIntLocator>(Service, Handle);
    FLocator->SetOwnerComponent(FDataSet);
}

TOCILOBStream::~TOCILOBStream()
{
    try {
        WriteBack();
    } catch (...) {
        ApplicationHandleCurrentException(FDataSet);
    }
    try {
        // A closed data set took its rows' locators with it.
        if (FLocator && FDataSet->Active() && !IsNull() && FLocator->IsOpen())
            FLocator->Close();
    } catch (...) {
        ApplicationHandleCurrentException(FDataSet);
    }
}

bool TOCILOBStream::IsNull()
{
    return !FLocator || !FLocator->IsInit();
}

void TOCILOBStream::OpenOnDemand()
{
    if (!IsNull() && !FLocator->IsOpen())
        FLocator->Open(FMode == bmRead);
}

void TOCILOBStream::DropReadAhead()
{
    // Characters read ahead are still ahead of the position the caller knows.
    FPosition -= static_cast<int64_t>(CharacterCount(FCarry));
    FCarry.clear();
    FCarrySkip = 0;
}

void TOCILOBStream::CheckWrite()
{
    if (IsNull() || FExternal || FMode == bmRead)
        RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
}

void TOCILOBStream::EmptyOnWrite()
{
    if (FMode == bmWrite && !IsNull())
        Truncate();
}

int TOCILOBStream::Read(void* Buffer, int Count)
{
    if (IsNull() || Count <= 0)
        return 0;
    OpenOnDemand();
    auto* Out = static_cast<char*>(Buffer);
    size_t Delivered = HandOutReadAhead(Out, static_cast<size_t>(Count));
    const int64_t Length = FLocator->Length();
    // The server answers a read from beyond the end with an error, the stream with nothing.
    while (Delivered < static_cast<size_t>(Count) && FPosition >= 0 && FPosition < Length) {
        const size_t Wanted = std::min<size_t>(static_cast<size_t>(Count) - Delivered, kLobChunk);
        ub4 Amount = static_cast<ub4>(Wanted);
        if (!FCharacters) {
            FLocator->Read(ServerOffset(FPosition), Amount, Out + Delivered, Amount);
            FPosition += Amount;
            Delivered += Amount;
            continue;
        }
        // As many characters as bytes are wanted: room for all of them double-byte.
        FCarry.assign(Wanted * 2, '\0');
        FCarrySkip = 0;
        FLocator->Read(ServerOffset(FPosition), Amount, FCarry.data(),
                       static_cast<ub4>(FCarry.size()));
        FPosition += Amount;
        FCarry.resize(BytesOfCharacters(FCarry, Amount));
        Delivered += HandOutReadAhead(Out + Delivered, static_cast<size_t>(Count) - Delivered);
    }
    return static_cast<int>(Delivered);
}

size_t TOCILOBStream::HandOutReadAhead(char* Out, size_t Count)
{
    const size_t n = std::min(FCarry.size() - FCarrySkip, Count);
    std::copy_n(FCarry.begin() + static_cast<ptrdiff_t>(FCarrySkip), n, Out);
    FCarrySkip += n;
    // Whole characters handed out leave; one cut by the caller's buffer stays ahead.
    size_t Done = 0;
    while (Done < FCarry.size()) {
        const size_t Next = Done + static_cast<size_t>(CharLengthAt(FCarry, Done));
        if (Next > FCarrySkip)
            break;
        Done = Next;
    }
    FCarry.erase(0, Done);
    FCarrySkip -= Done;
    return n;
}

int TOCILOBStream::Write(const void*, int)
{
    OpenOnDemand();
    CheckWrite();
    return 0;
}

int64_t TOCILOBStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    OpenOnDemand();
    if (Origin == soCurrent && Offset == 0)
        return FPosition - static_cast<int64_t>(CharacterCount(FCarry));
    DropReadAhead();
    switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = IsNull() ? 0 : Offset + FLocator->Length(); break;
    }
    return FPosition;
}

int64_t TOCILOBStream::Size()
{
    return IsNull() ? 0 : FLocator->Length();
}

void TOCILOBStream::SetSize(int64_t)
{
    OpenOnDemand();
    CheckWrite();
}

void TOCILOBStream::Truncate()
{
    OpenOnDemand();
    CheckWrite();
    SetSize(0);
}

void TOCILOBStream::WriteBack()
{
    if (!FModified)
        return;
    FModified = false;
    FDataSet->CheckActive();
    FDataSet->SetLobNull(FField, IsNull());
}

void TOCILOBStream::Assign(TObject* Source)
{
    if (Source == this)
        return;
    if (auto* Lob = dynamic_cast<TOCILOBStream*>(Source)) {
        if (FMode == bmRead || FExternal || !FLocator)
            RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
        FLocator->Assign(Lob->Locator() ? Lob->Locator()->Handle() : nullptr);
        FPosition = 0;
        FCarry.clear();
        FCarrySkip = 0;
        FModified = true;
        OpenOnDemand();
        return;
    }
    auto* Stream = dynamic_cast<TStream*>(Source);
    if (!Stream)
        StreamAssignError(Source, this);
    CopyFrom(Stream, 0);
}

// --- TOCIILOBStream

TOCIILOBStream::TOCIILOBStream(TField* Field, TBlobStreamMode Mode)
    : TOCILOBStream(Field, Mode, false)
{
    EmptyOnWrite();
}

int TOCIILOBStream::Write(const void* Buffer, int Count)
{
    OpenOnDemand();
    CheckWrite();
    if (Count <= 0)
        return 0;
    DropReadAhead();
    ub4 Amount = static_cast<ub4>(Count);
    FLocator->Write(ServerOffset(FPosition), Amount, Buffer, static_cast<ub4>(Count));
    FPosition += Amount;
    FModified = true;
    if (!FCharacters)
        return static_cast<int>(Amount);
    return static_cast<int>(
        BytesOfCharacters(std::string_view(static_cast<const char*>(Buffer), Count), Amount));
}

void TOCIILOBStream::SetSize(int64_t NewSize)
{
    OpenOnDemand();
    CheckWrite();
    NewSize = std::clamp<int64_t>(NewSize, 0, UINT_MAX);
    int64_t Length = FLocator->Length();
    if (NewSize < Length) {
        FLocator->Trim(static_cast<ub4>(NewSize));
    } else if (NewSize > Length) {
        // The server grows a LOB by a write: a blank at the new last byte.
        const char Blank = ' ';
        ub4 Amount = 1;
        FLocator->Write(static_cast<ub4>(NewSize), Amount, &Blank, 1);
    }
    FModified = true;
}

// --- TOCIFILEStream

TOCIFILEStream::TOCIFILEStream(TField* Field, TBlobStreamMode Mode)
    : TOCILOBStream(Field, Mode, true)
{
    EmptyOnWrite();
}
