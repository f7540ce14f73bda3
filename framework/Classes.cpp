/*
 * Implements owned components, pointer lists, byte streams, string lists and item collections.
 * Components form an ownership tree: an owner frees its components, and one that is freed on its
 * own tells its owner and the peers tied to it by FreeNotification, so that they can drop their
 * pointers. A stream class supplies Read, Write and Seek, and the whole-buffer, size and copy
 * operations are built on those. TStrings likewise builds its text, name=value and comma forms on
 * a few accessors, for which TStringList adds storage, sorting and change events. Collections own
 * items that unlink themselves when freed. String lists and collections hold back their change
 * reports while an update count is above zero.
 */
#include "framework/Classes.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <numeric>

// The target is asked first, by overriding this method; a target that doesn't know the source's
// type ends up here, and the source gets its turn through AssignTo. When neither side knows the
// other, the default AssignTo raises the error, so an unsupported pair fails with an exception
// instead of copying nothing.
void TPersistent::Assign(TPersistent* Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    // The error is raised on the target, so that the message names this object as the source and
    // Dest as the class that can't take it.
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
    std::string source = Source ? Source->ClassName() : std::string("nil");
    // "%s を %s に代入することはできません"
    throw EConvertError(source + " \x82\xF0 " + ClassName() +
                        " \x82\xC9\x91\xE3\x93\xFC\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x82\xC5"
                        "\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
}

// The owner is told of the insertion while only the TComponent part of the new object exists. An
// owner's Notification override can therefore keep the pointer on opInsert, but can't yet rely on
// the derived class or its virtual methods.
TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

// The order matters: the whole subtree is marked as being destroyed, then the peers are told, then
// the owned components are freed, and only then does the component leave its owner. The derived
// destructors have already run, so whoever is notified from here may compare the pointer but not
// use it as its derived type.
TComponent::~TComponent()
{
    Destroying();
    // Tell everyone who asked; each removes its own link back to us.
    while (!FFreeNotifies.empty()) {
        TComponent* peer = FFreeNotifies.back();
        // The entry is taken out before the peer is called, so the loop ends even if the peer
        // changes this list in its Notification.
        FFreeNotifies.pop_back();
        // The peer forgets this component before it hears of the removal; otherwise its own
        // destructor would later call through a dangling pointer.
        peer->RemoveNotification(this);
        peer->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        ListIndexError(Index);
    return FComponents[Index];
}

// Searches the directly owned components only, without regard to case. An empty name finds
// nothing, so unnamed components are not matched by accident. The sizes are compared first because
// std::equal reads as many characters from the component's name as AName has. The casts to
// unsigned char are needed because tolower is undefined for negative values.
TComponent* TComponent::FindComponent(const std::string& AName) const
{
    if (AName.empty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (c->FName.size() == AName.size() &&
            std::equal(AName.begin(), AName.end(), c->FName.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b)); }))
            return c;
    return nullptr;
}

// Names are unique among the components of one owner, apart from the empty name, which any number
// may have.
void TComponent::SetName(const std::string& NewName)
{
    if (NewName == FName)
        return;
    if (FOwner && !NewName.empty()) {
        TComponent* other = FOwner->FindComponent(NewName);
        // A change of case alone finds the component itself: renaming "edit1" to "Edit1" must not
        // count as a clash.
        if (other && other != this)
            throw EComponentError("A component named " + NewName + " already exists");
    }
    FName = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Leaving the former owner first keeps the component in one list at a time; in two lists it
    // would be freed twice.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    // The notice goes out while the component is still in the list and its owner is still set;
    // Remove then cuts both links.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end())
        FComponents.erase(it);
    AComponent->FOwner = nullptr;
}

// Frees from the newest to the oldest. Each component is unlinked before it is deleted, so its
// destructor finds no owner and doesn't call RemoveComponent; components freed with their owner
// thus cause no opRemove through that owner.
void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        Remove(c);
        delete c;
    }
}

void TComponent::Loaded()
{
    FComponentState &= ~(csLoading | csReading);
}

void TComponent::Destroying()
{
    // A component is reached once through its owner and again from its own destructor; the flag
    // ends the second walk at once.
    if (FComponentState & csDestroying)
        return;
    FComponentState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

// The tie is recorded on both sides, so whichever of the two is freed first tells the other and
// removes itself from the other's list. Asking twice has no further effect, and null or the
// component itself is ignored.
void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (it != FFreeNotifies.end())
        FFreeNotifies.erase(it);
}

// Passes removals down the ownership tree, so that a component deep inside also hears of one it
// may point to; insertions are not passed on. The component being removed is still in the list at
// this point and is skipped. An override must not add to or remove from this component's list,
// since the loop is walking it.
void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove)
        for (TComponent* c : FComponents)
            if (c != AComponent)
                c->Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// TList

namespace {

const char kListIndexError[] = "List index out of bounds (%d)";
const char kListCapacityError[] = "List capacity out of bounds (%d)";
const char kListCountError[] = "List count out of bounds (%d)";

} // namespace

void ListIndexError(int Index)
{
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TList::~TList()
{
    Clear();
}

void TList::Error(const char* Msg, int Data)
{
    throw EListError(Format(Msg, Data));
}

void TList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        Error(kListIndexError, Index);
}

// Growing fills the new places with null and sends no notices. Shrinking goes through Delete from
// the end, so each non-null item that drops out is reported as lnDeleted.
void TList::SetCount(int NewCount)
{
    if (NewCount < 0)
        Error(kListCountError, NewCount);
    if (NewCount > Count())
        FList.resize(NewCount, nullptr);
    else
        while (Count() > NewCount)
            Delete(Count() - 1);
}

void TList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < Count())
        Error(kListCapacityError, NewCapacity);
    if (NewCapacity > Capacity())
        FList.reserve(NewCapacity);
    else {
        // reserve can't give memory back, so a smaller capacity is reached by copying into a new
        // vector and swapping. The check above has made sure that the items fit.
        std::vector<void*> shrunk;
        shrunk.reserve(NewCapacity);
        shrunk.assign(FList.begin(), FList.end());
        FList.swap(shrunk);
    }
}

void* TList::Items(int Index) const
{
    CheckIndex(Index);
    return FList[Index];
}

void TList::SetItems(int Index, void* Item)
{
    CheckIndex(Index);
    void* old = FList[Index];
    // Storing the same pointer again must not send lnDeleted, since a Notify that frees deleted
    // items would then free the one just stored.
    if (old == Item)
        return;
    // The new item is in place before either notice, so a Notify that looks at the list no longer
    // finds the old pointer there.
    FList[Index] = Item;
    if (old)
        Notify(old, lnDeleted);
    if (Item)
        Notify(Item, lnAdded);
}

int TList::Add(void* Item)
{
    int index = Count();
    Insert(index, Item);
    return index;
}

void TList::Insert(int Index, void* Item)
{
    if (Index < 0 || Index > Count())
        Error(kListIndexError, Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item)
        Notify(Item, lnAdded);
}

// The item leaves the list before Notify runs, so the list never holds a pointer that Notify may
// have freed.
void TList::Delete(int Index)
{
    CheckIndex(Index);
    void* item = FList[Index];
    FList.erase(FList.begin() + Index);
    if (item)
        Notify(item, lnDeleted);
}

int TList::Remove(void* Item)
{
    int index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
    return index;
}

// Hands the item back to the caller. The notice is lnExtracted instead of lnDeleted, so that a
// Notify which frees deleted items can tell the two apart.
void* TList::Extract(void* Item)
{
    int index = IndexOf(Item);
    if (index < 0)
        return nullptr;
    FList.erase(FList.begin() + index);
    Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const
{
    auto it = std::find(FList.begin(), FList.end(), Item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[Index1], FList[Index2]);
}

// NewIndex is the item's place in the finished list. With {a, b, c, d}, Move(0, 2) first leaves
// {b, c, d} and then inserts a at 2, giving {b, c, a, d}. No notice is sent, as the item doesn't
// leave the list.
void TList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* item = FList[CurIndex];
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, item);
}

void TList::Sort(const TListSortCompare& Compare)
{
    // The stable sort keeps items that compare equal in their former order. Compare returns a
    // negative number when its first argument goes first.
    std::stable_sort(FList.begin(), FList.end(),
                     [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList::Clear()
{
    // Items are taken out one at a time from the end, so a freed item that looks at the
    // list sees it consistent.
    while (!FList.empty()) {
        void* item = FList.back();
        FList.pop_back();
        if (item)
            Notify(item, lnDeleted);
    }
    // Swapping with an empty vector also gives the memory back, which clear alone would not do.
    std::vector<void*>().swap(FList);
}

// ---------------------------------------------------------------------------------------------
// Streams

namespace {

const char kReadError[] = "Stream read error";
const char kWriteError[] = "Stream write error";
const int kCopyBlock = 0xF000;

// Applies Offset/Origin to a stream of the given position and size; negative results clamp
// to 0 so that a later read or write cannot go before the start.
int64_t NewPosition(int64_t Position, int64_t Size, int64_t Offset, TSeekOrigin Origin)
{
    // A position past the end is let through: with size 10, an offset of 5 from the end gives 15,
    // and the next write fills the gap.
    int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : Size;
    int64_t result = base + Offset;
    return result < 0 ? 0 : result;
}

} // namespace

// Finds the size by seeking to the end and back, so a stream that can't seek has to override it.
int64_t TStream::Size()
{
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t NewSize)
{
    throw EStreamError(ClassName() + " cannot change its size");
}

// Delivers all Count bytes or raises EReadError; after a failure the buffer may be partly filled.
// Read takes an int, so larger counts go in pieces: 3221225472 bytes become one read of 2147483647
// and one of 1073741825.
void TStream::ReadBuffer(void* Buffer, size_t Count)
{
    auto* p = static_cast<char*>(Buffer);
    while (Count > 0) {
        int chunk = Count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(Count);
        int got = Read(p, chunk);
        if (got != chunk)
            throw EReadError(kReadError);
        p += got;
        Count -= got;
    }
}

// Unlike ReadBuffer, this goes on after a partial transfer and gives up only when Write takes
// nothing. The text of the error comes from the virtual WriteErrorText, so a file stream can name
// its file and the system's reason.
void TStream::WriteBuffer(const void* Buffer, size_t Count)
{
    auto* p = static_cast<const char*>(Buffer);
    while (Count > 0) {
        int chunk = Count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(Count);
        // A short write is taken as progress; the next one tells why it stopped.
        int put = Write(p, chunk);
        if (put <= 0)
            throw EWriteError(WriteErrorText());
        p += put;
        Count -= put;
    }
}

std::string TStream::WriteErrorText() const
{
    return kWriteError;
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    // A count of 0 means the whole source from its start, wherever it stands; any other count is
    // taken from the current position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    // The buffer is no larger than the copy needs. A copy of 100000 bytes runs as blocks of 61440
    // and 38560; a source that ends early raises EReadError in ReadBuffer, after the earlier
    // blocks have been written.
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(Count, kCopyBlock)));
    int64_t left = Count;
    while (left > 0) {
        int n = static_cast<int>(std::min<int64_t>(left, kCopyBlock));
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return Count;
}

int THandleStream::Read(void* Buffer, int Count)
{
    DWORD got = 0;
    // A failed read and the end of the file both give 0; ReadBuffer turns either into EReadError
    // when it still expected bytes.
    if (Count <= 0 || !ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &got, nullptr))
        return 0;
    return static_cast<int>(got);
}

int THandleStream::Write(const void* Buffer, int Count)
{
    DWORD put = 0;
    if (Count <= 0)
        return 0;
    if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &put, nullptr)) {
        FWriteError = GetLastError();
        return 0;
    }
    // A call that succeeds without writing anything leaves no system error to report, so one is
    // supplied for WriteErrorText.
    if (put == 0)
        FWriteError = ERROR_WRITE_FAULT;
    return static_cast<int>(put);
}

std::string THandleStream::WriteErrorText() const
{
    return std::string(kWriteError) + ". " + SysErrorMessage(FWriteError);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // Indexed by Origin, so the order must stay that of TSeekOrigin: beginning, current, end.
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, result;
    distance.QuadPart = Offset;
    if (!SetFilePointerEx(FHandle, distance, &result, methods[Origin]))
        return -1;
    return result.QuadPart;
}

void THandleStream::SetSize(int64_t NewSize)
{
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer has to move there
    // first; it stays at the new end.
    if (Seek(NewSize, soBeginning) != NewSize || !SetEndOfFile(FHandle))
        RaiseLastOSError();
}

TFileStream::TFileStream(const std::string& AFileName, unsigned Mode)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(AFileName)
{
    static const DWORD shareModes[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE};
    // The sharing mode sits in bits 4 to 7: a Mode of 0x20 gives 2, which lets others read but not
    // write. Values of 5 and above open the file for this stream alone.
    unsigned share = (Mode & 0xF0) >> 4;
    DWORD shareMode = share < 5 ? shareModes[share] : 0;
    // All bits of fmCreate must be set; a mode that has only some of them is an open mode.
    if ((Mode & fmCreate) == fmCreate) {
        FHandle = CreateFileA(AFileName.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", AFileName.c_str(),
                                       SysErrorMessage(GetLastError()).c_str()));
    } else {
        static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
        unsigned accessMode = Mode & 3;
        FHandle = CreateFileA(AFileName.c_str(), access[accessMode < 3 ? accessMode : 0],
                              shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", AFileName.c_str(),
                                     SysErrorMessage(GetLastError()).c_str()));
    }
}

// A failure to close is silent here, because a destructor must not throw. Code that needs to know
// whether its data got through calls Close first, after which there is nothing left to close here.
TFileStream::~TFileStream()
{
    if (FHandle != INVALID_HANDLE_VALUE)
        CloseHandle(FHandle);
}

namespace {

TFileWriteFault gWriteFault;

} // namespace

// Sets a function, shared by all file streams, that is asked before each write and makes it fail
// by returning a system error code; 0 lets the write go ahead. An empty function turns this off.
void SetFileWriteFault(TFileWriteFault Fault)
{
    gWriteFault = std::move(Fault);
}

int TFileStream::Write(const void* Buffer, int Count)
{
    if (gWriteFault && Count > 0)
        if (DWORD error = gWriteFault(FFileName, Count)) {
            // The error is recorded as a real one would be, so WriteBuffer raises the same
            // EWriteError with the same kind of text.
            FWriteError = error;
            return 0;
        }
    return THandleStream::Write(Buffer, Count);
}

void TFileStream::Close()
{
    HANDLE handle = FHandle;
    // The member is cleared before the handle is closed, so that the destructor doesn't close it a
    // second time when this method throws.
    FHandle = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
        FWriteError = GetLastError();
        throw EWriteError(WriteErrorText());
    }
}

std::string TFileStream::WriteErrorText() const
{
    return Format("Cannot write file \"%s\". %s", FFileName.c_str(), SysErrorMessage(FWriteError).c_str());
}

// Writes into a new file beside the target and renames it over the target at the end, so a save
// that fails halfway leaves the former file as it was. Write gets the stream of the temporary file
// and reports failure by throwing.
void SaveFileWhole(const std::string& FileName, const std::function<void(TStream& Stream)>& Write)
{
    auto fail = [&](DWORD Error) -> std::string {
        return Format("\"%s\". %s", FileName.c_str(), SysErrorMessage(Error).c_str());
    };
    // What the system would not replace (a read-only file, a folder) is refused before any
    // writing; a rename alone would replace a read-only file.
    DWORD attributes = GetFileAttributesA(FileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw EFCreateError("Cannot create file " + fail(ERROR_ACCESS_DENIED));
    std::string folder = ExtractFilePath(FileName);
    char temp[MAX_PATH];
    // The temporary file goes into the target's own folder because the rename below is not allowed
    // to copy, and so can't cross volumes. GetTempFileNameA also creates the file, which reserves
    // the name and shows early that the folder can't be written to.
    if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "~lv", 0, temp))
        throw EFCreateError("Cannot create file " + fail(GetLastError()));
    try {
        TFileStream stream(temp, fmCreate);
        try {
            Write(stream);
            // Closing here, not in the destructor, brings a late write error to light before the
            // old file is replaced; the file also has to be closed for the rename to work.
            stream.Close();
        } catch (const EWriteError&) {
            // The user knows the file by its own name, not the new one's.
            if (!stream.LastWriteError())
                throw;
            throw EWriteError("Cannot write file " + fail(stream.LastWriteError()));
        }
        if (!MoveFileExA(temp, FileName.c_str(), MOVEFILE_REPLACE_EXISTING))
            throw EFCreateError("Cannot create file " + fail(GetLastError()));
    } catch (...) {
        // The stream was a local of the try block, so its destructor has already closed the file
        // by now and the deletion isn't blocked by an open handle.
        DeleteFileA(temp);
        throw;
    }
}

int TMemoryStream::Read(void* Buffer, int Count)
{
    int64_t size = Size();
    if (Count <= 0 || FPosition >= size)
        return 0;
    // Gives what is there: with 10 bytes, position 8 and a Count of 5, it reads 2 and returns 2.
    int n = static_cast<int>(std::min<int64_t>(Count, size - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

int TMemoryStream::Write(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    int64_t end = FPosition + Count;
    // Writing past the end grows the data, and a gap left by an earlier Seek becomes zeros: with
    // size 4 and position 6, writing 2 bytes gives size 8 with bytes 4 and 5 zero.
    if (end > Size())
        FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, Buffer, Count);
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    FPosition = NewPosition(FPosition, Size(), Offset, Origin);
    return FPosition;
}

// A negative size counts as 0, and a position beyond the new end is drawn back to it.
void TMemoryStream::SetSize(int64_t NewSize)
{
    FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    if (FPosition > NewSize)
        FPosition = Size();
}

void TMemoryStream::Clear()
{
    std::vector<unsigned char>().swap(FData);
    FPosition = 0;
}

// Takes the whole source from its start, whatever its position, and replaces the former contents.
// This stream is left at position 0, ready to be read.
void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    int64_t count = Stream->Size();
    SetSize(count);
    if (count != 0)
        Stream->ReadBuffer(FData.data(), static_cast<size_t>(count));
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// Writes all the data regardless of the current position and doesn't move it.
void TMemoryStream::SaveToStream(TStream* Stream)
{
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), FData.size());
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    SaveFileWhole(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}

int TStringStream::Read(void* Buffer, int Count)
{
    int64_t size = Size();
    if (Count <= 0 || FPosition >= size)
        return 0;
    int n = static_cast<int>(std::min<int64_t>(Count, size - FPosition));
    std::memcpy(Buffer, FDataString.data() + FPosition, n);
    FPosition += n;
    return n;
}

int TStringStream::Write(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    int64_t end = FPosition + Count;
    if (end > Size())
        FDataString.resize(static_cast<size_t>(end));
    std::memcpy(FDataString.data() + FPosition, Buffer, Count);
    FPosition = end;
    return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    FPosition = NewPosition(FPosition, Size(), Offset, Origin);
    return FPosition;
}

void TStringStream::SetSize(int64_t NewSize)
{
    FDataString.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    if (FPosition > NewSize)
        FPosition = Size();
}

// A negative Count reads all that is left. The position may lie past the end after a Seek, so the
// start is limited to the size; substr throws for a start beyond it.
std::string TStringStream::ReadString(int Count)
{
    int64_t left = std::max<int64_t>(Size() - FPosition, 0);
    int64_t n = Count < 0 ? left : std::min<int64_t>(Count, left);
    std::string result = FDataString.substr(static_cast<size_t>(std::min<int64_t>(FPosition, Size())),
                                            static_cast<size_t>(n));
    FPosition += n;
    return result;
}

void TStringStream::WriteString(const std::string& AString)
{
    WriteBuffer(AString.data(), AString.size());
}

// ---------------------------------------------------------------------------------------------
// TStrings

namespace {

const char kDuplicateString[] = "String list does not allow duplicates";
const char kSortedListError[] = "Operation not allowed on sorted list";

} // namespace

// Msg is a Format pattern with one %d, which takes Data.
void TStrings::Error(const char* Msg, int Data) const
{
    throw EStringListError(Format(Msg, Data));
}

int TStrings::Add(const std::string& S)
{
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    int index = Add(S);
    PutObject(index, AObject);
    return index;
}

// Each item goes through AddObject, so a sorted target places the items by its own order and
// applies its own rule for duplicates.
void TStrings::AddStrings(TStrings* Strings)
{
    TStringsUpdate update(this);
    if (Strings == this) {
        // Adding a list to itself: take the items as they are before the first add.
        int count = GetCount();
        for (int i = 0; i < count; ++i)
            AddObject(Get(i), GetObject(i));
        return;
    }
    for (int i = 0; i < Strings->Count(); ++i)
        AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

// General form for lists without a direct way to replace a string: the item is deleted and
// inserted again, so its object has to be saved first.
void TStrings::Put(int Index, const std::string& S)
{
    TObject* object = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, object);
}

void TStrings::Exchange(int Index1, int Index2)
{
    TStringsUpdate update(this);
    // The first item is saved because the next Put overwrites it before the second place is
    // filled.
    std::string s1 = Get(Index1);
    TObject* o1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    TStringsUpdate update(this);
    std::string s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
}

int TStrings::IndexOf(const std::string& S) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

// Only the first '=' separates, so "a=b=c" has the name "a". Items without '=' have no name and
// are passed over.
int TStrings::IndexOfName(const std::string& Name) const
{
    for (int i = 0; i < GetCount(); ++i) {
        std::string s = Get(i);
        size_t eq = s.find('=');
        if (eq != std::string::npos && CompareStrings(s.substr(0, eq), Name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

// Compares the strings exactly, even where IndexOf would ignore case, and leaves the objects out
// of account.
bool TStrings::Equals(TStrings* Strings) const
{
    if (GetCount() != Strings->GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != Strings->Get(i))
            return false;
    return true;
}

std::string TStrings::Names(int Index) const
{
    std::string s = Get(Index);
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

// A missing name and an empty value both give an empty string. The '=' is sure to be found below,
// since IndexOfName returns only items that have one.
std::string TStrings::Values(const std::string& Name) const
{
    int index = IndexOfName(Name);
    if (index < 0)
        return std::string();
    std::string s = Get(index);
    return s.substr(s.find('=') + 1);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value)
{
    int index = IndexOfName(Name);
    // An empty value removes the item instead of storing "Name=".
    if (!Value.empty()) {
        if (index < 0)
            Add(Name + "=" + Value);
        else
            Put(index, Name + "=" + Value);
    } else if (index >= 0) {
        Delete(index);
    }
}

// Ends each item with a line break, the last one too, so {"a", ""} gives "a\r\n\r\n" and
// SetTextStr reads the same two items back.
std::string TStrings::GetTextStr() const
{
    std::string result;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        result += "\r\n";
    }
    return result;
}

void TStrings::SetTextStr(const std::string& Value)
{
    TStringsUpdate update(this);
    Clear();
    // The text ends at the first zero byte, if there is one.
    size_t end = Value.find('\0');
    if (end == std::string::npos)
        end = Value.size();
    size_t start = 0;
    // CR, LF and CR LF each count as one break. "a\r\n\r\nb" gives "a", "" and "b", while a break
    // at the very end adds no empty item.
    while (start < end) {
        size_t brk = start;
        while (brk < end && Value[brk] != '\r' && Value[brk] != '\n')
            ++brk;
        Add(Value.substr(start, brk - start));
        if (brk < end && Value[brk] == '\r') {
            ++brk;
            if (brk < end && Value[brk] == '\n')
                ++brk;
        } else if (brk < end) {
            ++brk;
        }
        start = brk;
    }
}

std::string TStrings::CommaText() const
{
    std::string result;
    for (int i = 0; i < GetCount(); ++i) {
        if (i > 0)
            result += ',';
        std::string s = Get(i);
        // An empty item is written as "", which keeps a list holding one empty string apart from
        // an empty list.
        bool quote = s.empty();
        // The characters are taken as unsigned so that bytes from 0x80 up don't compare as less
        // than a space and force quotes.
        for (unsigned char c : s)
            if (c <= ' ' || c == ',' || c == '"')
                quote = true;
        if (!quote) {
            result += s;
            continue;
        }
        result += '"';
        for (char c : s) {
            if (c == '"')
                result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

// Blanks separate items as commas do, unless quoted: the text a b,"c d" gives a, b and c d. Inside
// quotes a doubled quote stands for one, and a missing closing quote lets the item run to the end
// of the text.
void TStrings::SetCommaText(const std::string& Value)
{
    TStringsUpdate update(this);
    Clear();
    size_t i = 0, n = Value.size();
    auto skipBlanks = [&] {
        while (i < n && static_cast<unsigned char>(Value[i]) <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (Value[i] == '"') {
            ++i;
            while (i < n) {
                if (Value[i] == '"') {
                    if (i + 1 < n && Value[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Value[i++];
            }
        } else {
            while (i < n && static_cast<unsigned char>(Value[i]) > ' ' && Value[i] != ',')
                item += Value[i++];
        }
        Add(item);
        skipBlanks();
        if (i < n && Value[i] == ',') {
            ++i;
            skipBlanks();
            // A comma at the very end announces one more, empty item, which the loop would no
            // longer reach: "a," gives "a" and "".
            if (i == n)
                Add(std::string());
        }
    }
}

void TStrings::Assign(TPersistent* Source)
{
    if (auto* strings = dynamic_cast<TStrings*>(Source)) {
        // Assigning a list to itself has to stop here, as Clear would empty the source as well.
        if (strings == this)
            return;
        TStringsUpdate update(this);
        Clear();
        AddStrings(strings);
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate()
{
    // Updates nest, and only the outermost pair reaches SetUpdateState. The state is set while the
    // count is still 0, before the first change inside the update.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    // The count is back at 0 before SetUpdateState(false) runs, so a change made by the handler
    // called from there is reported as one of its own.
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream)
{
    TStringsUpdate update(this);
    // Reads from the current position to the end, without rewinding the source first as
    // TMemoryStream does.
    int64_t left = Stream->Size() - Stream->Position();
    std::string bytes(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
    if (!bytes.empty())
        Stream->ReadBuffer(bytes.data(), bytes.size());
    SetTextStr(bytes);
}

void TStrings::SaveToFile(const std::string& FileName)
{
    SaveFileWhole(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}

void TStrings::SaveToStream(TStream* Stream)
{
    std::string text = GetTextStr();
    Stream->WriteBuffer(text.data(), text.size());
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const
{
    return AnsiCompareText(S1, S2);
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList()
{
    FOnChange = nullptr;
    FOnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(kListIndexError, Index);
}

// Must be called before the list is altered, so that the handler still sees the old contents.
// Inside an update only the first change is announced; the flag is set before the call, so a
// handler that changes the list isn't called again.
void TStringList::Changing()
{
    if (UpdateCount() == 0) {
        if (FOnChanging)
            FOnChanging(this);
    } else if (!FChangingSent) {
        FChangingSent = true;
        if (FOnChanging)
            FOnChanging(this);
    }
}

void TStringList::Changed()
{
    if (UpdateCount() == 0) {
        if (FOnChange)
            FOnChange(this);
    } else {
        // Only noted here; SetUpdateState(false) sends the one OnChange for the whole update, and
        // none when nothing changed.
        FChangedInUpdate = true;
    }
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        FChangingSent = false;
        FChangedInUpdate = false;
        return;
    }
    bool changed = FChangedInUpdate;
    FChangingSent = false;
    FChangedInUpdate = false;
    if (changed && FOnChange)
        FOnChange(this);
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const
{
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

std::string TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[Index].FString;
}

TObject* TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FList[Index].FObject;
}

void TStringList::Put(int Index, const std::string& S)
{
    // Replacing a string in place could break the order that Find relies on, so a sorted list
    // refuses it.
    if (FSorted)
        throw EStringListError(kSortedListError);
    CheckIndex(Index);
    Changing();
    FList[Index].FString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    Changing();
    FList[Index].FObject = AObject;
    Changed();
}

int TStringList::Add(const std::string& S)
{
    return AddObject(S, nullptr);
}

// Stores string and object in one step, with one pair of change events. A sorted list chooses the
// place itself, and with dupIgnore returns the index of the item already there, whose object stays
// as it was.
int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int index;
    if (!FSorted) {
        index = GetCount();
    } else if (Find(S, index)) {
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError(kDuplicateString);
        // dupAccept: after the equal items, so that equal items keep their order of adding.
        while (index < GetCount() && CompareStrings(FList[index].FString, S) == 0)
            ++index;
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Insert(int Index, const std::string& S)
{
    if (FSorted)
        throw EStringListError(kSortedListError);
    if (Index < 0 || Index > GetCount())
        Error(kListIndexError, Index);
    InsertItem(Index, S, nullptr);
}

// The common way in for new items. It checks neither Index nor the order; the callers have done
// so.
void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    Changing();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Clear()
{
    if (FList.empty())
        return;
    Changing();
    std::vector<TStringItem>().swap(FList);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[Index1], FList[Index2]);
    Changed();
}

void TStringList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < GetCount())
        Error(kListCapacityError, NewCapacity);
    FList.reserve(NewCapacity);
}

int TStringList::IndexOf(const std::string& S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int index;
    return Find(S, index) ? index : -1;
}

// A binary search that goes on to the left after a match, so Index is the first equal item or,
// when there is none, the place to insert at. In {a, b, b, d}, "b" gives 1 and true, and "c" gives
// 3 and false. The list must be in the order of CompareStrings.
bool TStringList::Find(const std::string& S, int& Index) const
{
    int lo = 0, hi = GetCount();
    bool found = false;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(FList[mid].FString, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            if (c == 0)
                found = true;
            hi = mid;
        }
    }
    Index = lo;
    return found;
}

void TStringList::Sort()
{
    CustomSort([](TStringList* List, int Index1, int Index2) {
        return List->CompareStrings(List->FList[Index1].FString, List->FList[Index2].FString);
    });
}

// Works on sorted lists too, since it rearranges the items directly. Fewer than two items need no
// sorting and cause no events.
void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    if (GetCount() < 2)
        return;
    // Sort a permutation, so that Compare sees the items at their unchanged indexes.
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Compare(this, a, b) < 0; });
    // Nothing has been altered until here, so a Compare that throws leaves the list as it was,
    // with no event sent.
    Changing();
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    // The permutation holds old indexes in their new order: {c, a, b} sorts to {1, 2, 0}. Each
    // index occurs once, so each item can be moved out.
    for (int i : order)
        sorted.push_back(std::move(FList[i]));
    FList.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // Sorting comes before the flag is set, since Find and Add trust the order as soon as FSorted
    // is true. Turning the flag off leaves the items where they are.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // The new comparison may order the items differently, and Find would miss items in a list
    // still in the old order.
    if (FSorted)
        Sort();
}

// ---------------------------------------------------------------------------------------------
// Published-property descriptions

const TPropList& TPersistent::PublishedProperties() const
{
    static const TPropList None;
    return None;
}

// The inherited properties come first, followed by the class's own in the order given.
TPropList InheritProperties(const TPropList& Base, std::initializer_list<TPropInfo> Own)
{
    TPropList list(Base);
    list.insert(list.end(), Own.begin(), Own.end());
    return list;
}

// The result points into the class's property list and isn't the caller's to free; nullptr means
// there is no such property. Case is ignored.
const TPropInfo* FindPropInfo(const TPersistent* Obj, const std::string& Name)
{
    for (const TPropInfo& p : Obj->PublishedProperties())
        if (SameText(p.Name, Name))
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Collections

TCollectionItem::~TCollectionItem()
{
    // The item takes itself out, so deleting an item directly is as good as TCollection::Delete
    // and leaves no dangling pointer behind.
    if (FCollection)
        FCollection->RemoveItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& items = FCollection->FItems;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

TPersistent* TCollectionItem::GetOwner() const
{
    return FCollection;
}

// Reports this item alone, or the whole collection as nullptr; during an update it does nothing,
// as EndUpdate reports the collection as a whole.
void TCollectionItem::Changed(bool AllItems)
{
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TCollection::~TCollection()
{
    // Keeps RemoveItem from calling Update for each item while the collection itself is going
    // away.
    FDestroying = true;
    // The loop ends because each item's destructor removes it from FItems.
    while (!FItems.empty())
        delete FItems.back();
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::Add()
{
    std::unique_ptr<TCollectionItem> item(FFactory());
    FItems.push_back(item.get());
    item->FCollection = this;
    // From here on the collection owns the item, so an Update that throws must not lead to its
    // being freed here.
    TCollectionItem* added = item.release();
    Changed();
    return added;
}

void TCollection::Delete(int Index)
{
    delete Items(Index);
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    // The item is fully unlinked before Changed runs, so Update sees a collection without it.
    Item->FCollection = nullptr;
    if (!FDestroying)
        Changed();
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    // The update count turns the many removals into one report at the end.
    BeginUpdate();
    try {
        while (!FItems.empty())
            delete FItems.back();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Reports at the end of the outermost update whether or not anything changed; no record of changes
// is kept, unlike in TStringList.
void TCollection::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TCollection*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    try {
        // Clear has an update of its own, but the count stays above 0 here, so Update runs once,
        // after the last item is copied. If copying an item fails, the items added so far stay and
        // the old ones are gone.
        Clear();
        for (TCollectionItem* item : source->FItems)
            Add()->Assign(item);
    } catch (...) {
        // The failure is the news; a handler failing on the way out would hide it.
        try {
            EndUpdate();
        } catch (...) {
        }
        throw;
    }
    EndUpdate();
}
