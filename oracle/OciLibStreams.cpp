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
    // Null for a missing field as well as for a field of another kind of data set; both
    // constructors turn that into their error.
    return Field ? dynamic_cast<TOCIDataSet*>(Field->DataSet()) : nullptr;
}

bool IsRecordField(TField* Field)
{
    // Lookup and calculated fields are left out: only these two kinds are read from the row
    // through the cursor.
    return Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
}

// Types whose bytes lie in the row and can be copied as a whole, which is more than the two LONG
// types.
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
    // Edit and insert are the only states in which the record may be changed.
    if (DataSet->State() != dsEdit && DataSet->State() != dsInsert)
        RaiseLibraryError(OciMsg(oaeDSNotEditing), DataSet);
}

// The framework's assignment error between two class names ("nil" for a missing source).
[[noreturn]] void StreamAssignError(TObject* Source, TObject* Dest)
{
    // AssignError belongs to TPersistent and takes one, while the streams come in as plain
    // TObject. TNamed carries just the class name into it, which is all the message needs.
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
    // CharLengthAt gives the width of the character at a byte position. For a single-byte
    // character followed by a double-byte one, Characters = 2 gives 3. The final minimum keeps the
    // result inside Text should a cut last character claim more than is there.
    size_t At = 0;
    for (ub4 n = 0; n < Characters && At < Text.size(); ++n)
        At += static_cast<size_t>(CharLengthAt(Text, At));
    return std::min(At, Text.size());
}

// The server counts from 1 in 32 bits; a farther position stays at the last offset.
ub4 ServerOffset(int64_t Position)
{
    // Position 0 becomes 1 and 32768 becomes 32769. The sum is made in 64 bits, so the cap works
    // before the value is narrowed.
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
    // Without a current record the stream simply stays empty; a write-back would then be refused
    // for lack of a buffer.
    if (TRecordBuffer Buffer = FDataSet->CurrentBuffer()) {
        if (!IsRecordField(Field) || !IsLongType(FDataSet->FieldOCIType(Field)))
            RaiseFieldError(FDataSet, oaeBlobLongStream, Field);
        // For bmWrite the old value is not loaded, since the new one replaces it entirely.
        if (Mode != bmWrite) {
            ub4 Length = 0;
            void* Address = nullptr;
            TOCICursor* Cursor = FDataSet->Cursor();
            if (Cursor->ReadFieldAddress(FDataSet->RowAddress(Buffer), Field->FieldNo(), Length,
                                         Address)) {
                // The value as the column's variable hands it out, trimmed by its settings.
                size_t n = Cursor->Defines(Field->FieldNo())
                               ->ValueLength(static_cast<const char*>(Address), Length);
                // The base class's Write is named explicitly: the override would refuse the call
                // in read mode and otherwise mark the stream as modified by its own loading.
                if (n > 0)
                    TMemoryStream::Write(Address, static_cast<int>(n));
            }
            // Loading left the position at the end; the user starts at the first byte.
            TMemoryStream::Seek(0, soBeginning);
        }
    }
    // WriteBack does nothing until this is set.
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
    // Writes change memory only; the record gets the value from WriteBack, at the latest in the
    // destructor.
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
    // The data set may have been closed or moved since the stream was made, so the state and the
    // buffer are looked up afresh.
    FDataSet->CheckActive();
    TRecordBuffer Buffer = FDataSet->CurrentBuffer();
    if (!Buffer)
        NotEditingError(FDataSet);
    // The whole memory replaces the field's value, however small the change was.
    FDataSet->Cursor()->WriteField(FDataSet->RowAddress(Buffer), FField->FieldNo(), Size(),
                                   Memory());
    if (auto* Blob = dynamic_cast<TBlobField*>(FField))
        Blob->SetModified(true);
    // Sent last, so that controls reading the field now get the new value.
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
}

void TOCILongStream::Assign(TObject* Source)
{
    // Must come first: SetSize(0) below would empty the source before it is copied.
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
    // Decides the unit of the whole class. Character LOBs are measured by the server in characters
    // but by stream users in bytes; for the others both are bytes and no conversion is needed.
    FCharacters = Type == otCLOB || Type == otCFile;
    if (External)
        FLocator = std::make_unique<TOCIExtLocator>(Service, Handle);
    else
        FLocator = std::make_unique<TOCIIntLocator>(Service, Handle);
    // Errors of the locator are thereby tied to the data set.
    FLocator->SetOwnerComponent(FDataSet);
}

TOCILOBStream::~TOCILOBStream()
{
    // Two separate blocks, so that a failed write-back does not keep the locator from being
    // closed.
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
    // Null covers both a missing locator and one that refers to no value yet.
    return !FLocator || !FLocator->IsInit();
}

void TOCILOBStream::OpenOnDemand()
{
    // Opened at the first use, read-only for bmRead; the destructor closes it.
    if (!IsNull() && !FLocator->IsOpen())
        FLocator->Open(FMode == bmRead);
}

void TOCILOBStream::CheckWrite()
{
    // External LOBs are refused whatever the mode is.
    if (IsNull() || FExternal || FMode == bmRead)
        RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
}

void TOCILOBStream::EmptyOnWrite()
{
    // Called from the derived constructors, not from this class's own: Truncate ends in the
    // virtual SetSize, which during the base constructor would still be the version that only
    // checks.
    if (FMode == bmWrite && !IsNull())
        Truncate();
}

void TOCILOBStream::ForgetLayout()
{
    // FWindow holds the bytes last read. FWindowByte and FWindowChar say where it starts in bytes
    // and in characters, and FWindowUnits how many characters it has. A length of -1 means not
    // known.
    FWindow.clear();
    FWindowByte = FWindowChar = FWindowUnits = 0;
    FUnitLength = FByteLength = -1;
}

int64_t TOCILOBStream::UnitLength()
{
    if (IsNull())
        return 0;
    // Asked from the server once; WriteAt, SetSize and ForgetLayout keep the stored value in step.
    if (FUnitLength < 0)
        FUnitLength = FLocator->Length();
    return FUnitLength;
}

// Moves the window until it contains Byte, and returns false when the value ends before it.
// Character widths vary, so a byte position can only be found by counting from a known place.
bool TOCILOBStream::Locate(int64_t Byte)
{
    if (Byte < 0 || IsNull())
        return false;
    // There is no counting backwards: a position before the window starts over from the beginning
    // of the LOB.
    if (Byte < FWindowByte) {
        FWindow.clear();
        FWindowByte = FWindowChar = FWindowUnits = 0;
    }
    while (Byte >= FWindowByte + static_cast<int64_t>(FWindow.size())) {
        // Steps past the current window. After 32768 double-byte characters, the next window
        // starts at byte 65536 and character 32768.
        FWindowByte += static_cast<int64_t>(FWindow.size());
        FWindowChar += FWindowUnits;
        FWindow.clear();
        FWindowUnits = 0;
        const int64_t Units = UnitLength();
        // All characters are counted, so the window's start is the length in bytes.
        if (FWindowChar >= Units) {
            FByteLength = FWindowByte;
            return false;
        }
        OpenOnDemand();
        // As many characters as bytes at most: room for all of them double-byte.
        ub4 Amount = static_cast<ub4>(std::min<int64_t>(kLobChunk, Units - FWindowChar));
        FWindow.assign(static_cast<size_t>(Amount) * 2, '\0');
        FLocator->Read(ServerOffset(FWindowChar), Amount, FWindow.data(),
                       static_cast<ub4>(FWindow.size()));
        // Read leaves in Amount the number of characters it got; the unused rest of the buffer is
        // cut off here.
        FWindow.resize(BytesOfCharacters(FWindow, Amount));
        FWindowUnits = Amount;
        // The last window also settles the length in bytes. An empty answer ends the search, which
        // would otherwise never advance.
        if (Amount == 0 || FWindowChar + Amount >= Units) {
            FByteLength = FWindowByte + static_cast<int64_t>(FWindow.size());
            if (Amount == 0)
                return false;
        }
    }
    return true;
}

int64_t TOCILOBStream::ByteLength()
{
    if (!FCharacters || IsNull())
        return UnitLength();
    if (FByteLength >= 0)
        return FByteLength;
    // With nothing read yet the first window is loaded, which a following read from the start can
    // use. For a value of up to 32768 characters that already gives the length.
    if (FWindowByte == 0 && FWindow.empty() && !Locate(0))
        return FByteLength;
    if (FByteLength >= 0)
        return FByteLength;
    // The rest is counted without moving the window, which a reader may still be in.
    int64_t Bytes = FWindowByte + static_cast<int64_t>(FWindow.size());
    const int64_t Units = UnitLength();
    std::string Chunk;
    for (int64_t Unit = FWindowChar + FWindowUnits; Unit < Units;) {
        ub4 Amount = static_cast<ub4>(std::min<int64_t>(kLobChunk, Units - Unit));
        Chunk.assign(static_cast<size_t>(Amount) * 2, '\0');
        FLocator->Read(ServerOffset(Unit), Amount, Chunk.data(), static_cast<ub4>(Chunk.size()));
        // Without this a read that brings nothing would repeat for ever.
        if (Amount == 0)
            break;
        Bytes += static_cast<int64_t>(BytesOfCharacters(Chunk, Amount));
        Unit += Amount;
    }
    FByteLength = Bytes;
    return Bytes;
}

// Turns a byte position into the server's unit, 0-based. Before receives the bytes of the same
// character that lie ahead of Byte, when Byte falls inside one.
int64_t TOCILOBStream::UnitAt(int64_t Byte, std::string& Before)
{
    Before.clear();
    if (!FCharacters)
        return Byte;
    if (Locate(Byte)) {
        const size_t At = static_cast<size_t>(Byte - FWindowByte);
        size_t Start = 0;
        int64_t Units = 0;
        // Stops at the character containing At. For a single-byte, a double-byte and a single-byte
        // character, byte 2 lies inside the second: the result is unit 1, with one byte in Before.
        for (size_t Next; (Next = Start + static_cast<size_t>(CharLengthAt(FWindow, Start))) <= At;
             Start = Next)
            ++Units;
        Before = FWindow.substr(Start, At - Start);
        return FWindowChar + Units;
    }
    // Blanks, one byte each, fill the gap up to a write beyond the end.
    return UnitLength() + (Byte - ByteLength());
}

// Writes Data at byte Start and returns how many of its bytes were taken. A lead byte kept back in
// FPendingLead counts as taken, so the caller's position already includes it.
size_t TOCILOBStream::WriteAt(int64_t Start, const std::string& Data, bool KeepLead)
{
    if (Start < 0 || Data.empty())
        return 0;
    std::string Before;
    const int64_t Unit = UnitAt(Start, Before);
    // The server writes whole characters, so a write starting inside one repeats that character's
    // first bytes.
    const std::string All = Before + Data;
    size_t Whole = 0;
    ub4 Units = 0;
    while (Whole < All.size()) {
        // A lead byte at the very end waits for its second half, which the next write may bring.
        // For "A" and a lead byte, Whole and Units end at 1, one character is sent, and 2 is
        // returned.
        if (FCharacters && KeepLead && Whole + 1 == All.size() &&
            IsLeadByte(static_cast<unsigned char>(All[Whole])))
            break;
        Whole += FCharacters ? static_cast<size_t>(CharLengthAt(All, Whole)) : 1;
        ++Units;
    }
    FPendingLead = All.substr(Whole);
    // Only a lead byte came in: it is held, and the server is not called.
    if (Units == 0)
        return Data.size();
    ub4 Amount = Units;
    FLocator->Write(ServerOffset(Unit), Amount, All.data(), static_cast<ub4>(Whole));
    FModified = true;
    // The server may take fewer units than offered and says so in Amount; Put is the same amount
    // in bytes.
    const size_t Put = Amount < Units ? (FCharacters ? BytesOfCharacters(All, Amount) : Amount)
                                      : Whole;
    const int64_t From = Start - static_cast<int64_t>(Before.size());
    // What was written is known now; so are the lengths when the write reached the end.
    if (FCharacters) {
        FWindow = All.substr(0, Put);
        FWindowByte = From;
        FWindowChar = Unit;
        FWindowUnits = Amount;
    }
    if (FUnitLength >= 0 && Unit + Amount >= FUnitLength) {
        FUnitLength = Unit + Amount;
        FByteLength = From + static_cast<int64_t>(Put);
    } else {
        // Overwritten characters may have had other widths, so the old length in bytes no longer
        // holds.
        FByteLength = -1;
    }
    if (Amount == Units)
        return Data.size();
    // After a short write the held byte no longer follows directly on what was stored, so it is
    // dropped and not reported as taken. The bytes of Before were not the caller's and are left
    // out too.
    FPendingLead.clear();
    return Put > Before.size() ? Put - Before.size() : 0;
}

void TOCILOBStream::FlushPending()
{
    if (FPendingLead.empty())
        return;
    // A lead byte with nothing after it goes alone: the server takes it or refuses it.
    const std::string Lead = std::move(FPendingLead);
    FPendingLead.clear();
    // FPosition already counts the held byte, so the byte belongs just before it.
    WriteAt(FPosition - static_cast<int64_t>(Lead.size()), Lead, false);
}

int TOCILOBStream::Read(void* Buffer, int Count)
{
    if (IsNull() || Count <= 0)
        return 0;
    OpenOnDemand();
    // A held byte has to reach the server first, or the read would miss it.
    FlushPending();
    auto* Out = static_cast<char*>(Buffer);
    size_t Delivered = 0;
    if (FCharacters) {
        // Each round copies what the window still has from FPosition on, and Locate fetches the
        // next window when it is used up.
        while (Delivered < static_cast<size_t>(Count) && Locate(FPosition)) {
            const size_t At = static_cast<size_t>(FPosition - FWindowByte);
            const size_t n = std::min(FWindow.size() - At, static_cast<size_t>(Count) - Delivered);
            std::copy_n(FWindow.begin() + static_cast<ptrdiff_t>(At), n, Out + Delivered);
            FPosition += static_cast<int64_t>(n);
            Delivered += n;
        }
        return static_cast<int>(Delivered);
    }
    const int64_t Length = UnitLength();
    // The server answers a read from beyond the end with an error, the stream with nothing.
    while (Delivered < static_cast<size_t>(Count) && FPosition >= 0 && FPosition < Length) {
        // Binary data goes straight into the caller's buffer. A Count of 40000 takes one read of
        // 32768 bytes and one of 7232, if the value is long enough.
        const size_t Wanted = std::min<size_t>(static_cast<size_t>(Count) - Delivered, kLobChunk);
        ub4 Amount = static_cast<ub4>(Wanted);
        FLocator->Read(ServerOffset(FPosition), Amount, Out + Delivered, Amount);
        if (Amount == 0)
            break;
        FPosition += Amount;
        Delivered += Amount;
    }
    return static_cast<int>(Delivered);
}

// Only checks: a stream that may not be written raises here, and the internal LOB stream overrides
// this with the real write.
int TOCILOBStream::Write(const void*, int)
{
    OpenOnDemand();
    CheckWrite();
    return 0;
}

int64_t TOCILOBStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    OpenOnDemand();
    // Merely asking for the position must not flush, or a character split over two writes would be
    // torn apart.
    if (Origin == soCurrent && Offset == 0)
        return FPosition;
    FlushPending();
    switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    // The positions are not limited: Read returns nothing beyond the end or before the start, and
    // WriteAt takes nothing at a negative one.
    case soEnd: FPosition = IsNull() ? 0 : Offset + ByteLength(); break;
    }
    return FPosition;
}

int64_t TOCILOBStream::Size()
{
    // Flushed first so that a held byte is part of the size.
    FlushPending();
    return IsNull() ? 0 : ByteLength();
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
    // A virtual call: the derived class does the actual trimming.
    SetSize(0);
}

void TOCILOBStream::WriteBack()
{
    // Comes before the test, since flushing may itself set FModified.
    FlushPending();
    if (!FModified)
        return;
    // Cleared first, so a failure here is not met again in the destructor. The data is already on
    // the server; only the record's null state is left to update.
    FModified = false;
    FDataSet->CheckActive();
    FDataSet->SetLobNull(FField, IsNull());
}

void TOCILOBStream::Assign(TObject* Source)
{
    if (Source == this)
        return;
    if (auto* Lob = dynamic_cast<TOCILOBStream*>(Source)) {
        // Tests for a missing locator rather than for IsNull: a locator without a value may well
        // receive one.
        if (FMode == bmRead || FExternal || !FLocator)
            RaiseFieldError(FDataSet, oaeBlobReadOnly, FField);
        // The source's held byte must be in its LOB before the locator is copied.
        Lob->FlushPending();
        FLocator->Assign(Lob->Locator() ? Lob->Locator()->Handle() : nullptr);
        FPosition = 0;
        FPendingLead.clear();
        // The stored lengths and the window described the former value.
        ForgetLayout();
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
    // A lead byte held back from the last write goes with the bytes that complete it.
    const size_t Held = FPendingLead.size();
    // The held byte was already counted in FPosition, so the joined data starts that much earlier.
    // With a position of 12 and one byte held, the write starts at 11. One completing byte makes
    // Taken 2, the position 13 and the result 1.
    const int64_t Start = FPosition - static_cast<int64_t>(Held);
    std::string Data = std::move(FPendingLead);
    FPendingLead.clear();
    Data.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    const size_t Taken = WriteAt(Start, Data, true);
    FPosition = Start + static_cast<int64_t>(Taken);
    return static_cast<int>(Taken > Held ? Taken - Held : 0);
}

void TOCIILOBStream::SetSize(int64_t NewSize)
{
    OpenOnDemand();
    CheckWrite();
    // Flushed before the length is measured, so that a held byte is neither lost nor written after
    // the resize.
    FlushPending();
    NewSize = std::clamp<int64_t>(NewSize, 0, UINT_MAX);
    const int64_t Length = ByteLength();
    if (NewSize < Length) {
        // A LOB ends between characters: one cut by the new size goes whole.
        std::string Before;
        const int64_t Unit = UnitAt(NewSize, Before);
        // For three double-byte characters and a NewSize of 3, UnitAt gives unit 1 with one byte
        // in Before. One character stays, and the length becomes 2 bytes, not 3.
        FLocator->Trim(static_cast<ub4>(Unit));
        FWindow.clear();
        FWindowByte = FWindowChar = FWindowUnits = 0;
        FUnitLength = Unit;
        FByteLength = NewSize - static_cast<int64_t>(Before.size());
    } else if (NewSize > Length) {
        // The server grows a LOB by a write: a blank at the new last byte, blanks before it.
        const int64_t Unit = UnitLength() + (NewSize - Length);
        const char Blank = ' ';
        ub4 Amount = 1;
        // Unit is the new length, which is also the 1-based offset of the last unit, so nothing is
        // added. Growing 5 single-byte characters to 8 writes the blank at offset 8.
        FLocator->Write(static_cast<ub4>(std::min<int64_t>(Unit, UINT_MAX)), Amount, &Blank, 1);
        FUnitLength = Unit;
        FByteLength = NewSize;
    }
    FModified = true;
}

// --- TOCIFILEStream

TOCIFILEStream::TOCIFILEStream(TField* Field, TBlobStreamMode Mode)
    : TOCILOBStream(Field, Mode, true)
{
    // For bmWrite on a field with a value this ends in CheckWrite's error, external LOBs being
    // read-only; in the other modes it does nothing.
    EmptyOnWrite();
}
