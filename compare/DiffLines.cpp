#include "compare/DiffLines.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Blocks of line objects grow with the list, so that building line by line without
// Reserve still allocates rarely.
const int kMinBlock = 256;
// The arena's first chunk; later ones double up to the largest a handle can address.
const size_t kMinChunk = 64 * 1024;
// Longer lines get a chunk of their own rather than leave much of a shared one unused.
const size_t kOwnChunk = TLineArena::kMaxChunk / 4;
// Below this much garbage the arena is not worth storing afresh.
const size_t kMinGarbage = 64 * 1024;

// Room for one more item before anything changes, growing geometrically: reserving just one
// more each time would copy the whole vector on every insert.
template <class T>
void ReserveOneMore(std::vector<T>& V)
{
    if (V.size() == V.capacity())
        V.reserve(std::max<size_t>(16, V.capacity() * 2));
}

} // namespace

bool IsInsideDoubleByte(const std::string& Line, int X)
{
    if (X <= 0 || X >= static_cast<int>(Line.size()))
        return false;
    return ByteType(Line, X + 1) == mbTrailByte;
}

std::vector<char> ByteKinds(const std::string& Line)
{
    std::vector<char> kind(Line.size(), 0);
    for (size_t i = 0; i < Line.size(); i += CharLengthAt(Line, i))
        if (CharLengthAt(Line, i) == 2) {
            kind[i] = 1;
            kind[i + 1] = 2;
        }
    return kind;
}

// ---- TUndo ---------------------------------------------------------------------------------

void TUndo::Add(TEntry Entry)
{
    if (FCurrent < Count())
        FEntries.erase(FEntries.begin() + FCurrent, FEntries.end());
    if (Count() < Capacity) {
        FEntries.push_back(std::move(Entry));
    } else {
        // Full: the oldest entry moves to the end and is overwritten.
        std::rotate(FEntries.begin(), FEntries.begin() + 1, FEntries.end());
        FEntries.back() = std::move(Entry);
    }
    FCurrent = Count();
}

// ---- TLineArena ----------------------------------------------------------------------------

void TLineArena::RoomForChunk()
{
    if (FChunks.size() >= (size_t(1) << (32 - kPosBits)))
        throw EStringListError("TLines - out of room for line text");
    ReserveOneMore(FChunks);
    ReserveOneMore(FBase);
    ReserveOneMore(FKeep);
    ReserveOneMore(FShared);
}

uint32_t TLineArena::Store(std::string_view Text)
{
    size_t length = Text.size();
    if (length == 0)
        return 0;
    if (length > FCurrentSize - FCurrentUsed) {
        RoomForChunk();
        if (length > kOwnChunk) {
            FChunks.push_back(std::make_unique_for_overwrite<char[]>(length));
            FBase.push_back(FChunks.back().get());
            FKeep.emplace_back();
            FShared.push_back(0);
            std::memcpy(FChunks.back().get(), Text.data(), length);
            FUsed += length;
            return static_cast<uint32_t>(FChunks.size() - 1) << kPosBits;
        }
        size_t size = std::clamp(std::max(FCurrentSize * 2, length), kMinChunk, kMaxChunk);
        if (!FSpare.empty() && FSpare.back().Size >= length) {
            size = FSpare.back().Size;
            FChunks.push_back(std::move(FSpare.back().Bytes));
            FSpare.pop_back();
        } else {
            FChunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        }
        FBase.push_back(FChunks.back().get());
        FKeep.emplace_back();
        FShared.push_back(size);
        FCurrent = static_cast<int>(FChunks.size() - 1);
        FCurrentSize = size;
        FCurrentUsed = 0;
    }
    uint32_t handle = (static_cast<uint32_t>(FCurrent) << kPosBits) | static_cast<uint32_t>(FCurrentUsed);
    std::memcpy(FChunks[FCurrent].get() + FCurrentUsed, Text.data(), length);
    FCurrentUsed += length;
    FUsed += length;
    return handle;
}

uint32_t TLineArena::Share(std::string_view Text)
{
    if (Text.empty())
        return 0;
    // Compared as addresses: the text may lie in no range at all.
    const auto at = reinterpret_cast<uintptr_t>(Text.data());
    const TRange* range = nullptr;
    for (const TRange& r : FRanges) {
        const auto base = reinterpret_cast<uintptr_t>(r.Keep.get());
        if (at >= base && at - base <= r.Size && Text.size() <= r.Size - (at - base)) {
            range = &r;
            break;
        }
    }
    if (!range)
        return Store(Text);
    // Lines mostly come in file order, so the last window usually holds the next one too; a
    // new window starts at the line, and a line never runs past its window's end unless it
    // alone is longer than a window.
    if (FWindow >= 0 && FKeep[FWindow] == range->Keep) {
        const auto base = reinterpret_cast<uintptr_t>(FBase[FWindow]);
        if (at >= base && at - base + Text.size() <= kMaxChunk)
            return (static_cast<uint32_t>(FWindow) << kPosBits) | static_cast<uint32_t>(at - base);
    }
    RoomForChunk();
    FChunks.emplace_back();
    FBase.push_back(Text.data());
    FKeep.push_back(range->Keep);
    FShared.push_back(0);
    FWindow = static_cast<int>(FChunks.size() - 1);
    return static_cast<uint32_t>(FWindow) << kPosBits;
}

void TLineArena::AddShared(std::shared_ptr<const char[]> Keep, size_t Size)
{
    if (!Keep || Size == 0)
        return;
    ReserveOneMore(FRanges);
    FRanges.push_back(TRange{std::move(Keep), Size});
}

int TLineArena::SharedChunkCount() const
{
    return static_cast<int>(std::count_if(FKeep.begin(), FKeep.end(), [](const auto& k) { return k != nullptr; }));
}

void TLineArena::Clear(bool Keep)
{
    if (Keep) {
        // Backwards, so that the chunk filled first is used first again.
        FSpare.reserve(FSpare.size() + FChunks.size());
        for (size_t i = FChunks.size(); i-- > 0;)
            if (FShared[i] != 0)
                FSpare.push_back(TSpare{std::move(FChunks[i]), FShared[i]});
    }
    std::vector<std::unique_ptr<char[]>>().swap(FChunks);
    std::vector<const char*>().swap(FBase);
    std::vector<std::shared_ptr<const char[]>>().swap(FKeep);
    std::vector<size_t>().swap(FShared);
    std::vector<TRange>().swap(FRanges);
    FCurrent = -1;
    FCurrentSize = 0;
    FCurrentUsed = 0;
    FWindow = -1;
    FUsed = 0;
    FGarbage = 0;
}

void TLineArena::Trim()
{
    std::vector<TSpare>().swap(FSpare);
}

void TLineArena::Swap(TLineArena& Other) noexcept
{
    FChunks.swap(Other.FChunks);
    FBase.swap(Other.FBase);
    FKeep.swap(Other.FKeep);
    FShared.swap(Other.FShared);
    FSpare.swap(Other.FSpare);
    FRanges.swap(Other.FRanges);
    std::swap(FCurrent, Other.FCurrent);
    std::swap(FCurrentSize, Other.FCurrentSize);
    std::swap(FCurrentUsed, Other.FCurrentUsed);
    std::swap(FWindow, Other.FWindow);
    std::swap(FUsed, Other.FUsed);
    std::swap(FGarbage, Other.FGarbage);
}

// ---- TLines --------------------------------------------------------------------------------

// Holds the change notification back while a line operation runs; Announce sends it once the
// offsets are right again. Left by an exception, the held-back change is dropped.
class TLines::TDeferChange
{
public:
    explicit TDeferChange(TLines* Lines) : FLines(Lines) { FLines->FDeferChanged = true; }
    TDeferChange(const TDeferChange&) = delete;
    TDeferChange& operator=(const TDeferChange&) = delete;
    ~TDeferChange()
    {
        FLines->FDeferChanged = false;
        FLines->FChangePending = false;
    }
    void Announce()
    {
        FLines->FDeferChanged = false;
        if (std::exchange(FLines->FChangePending, false))
            FLines->Changed();
    }

private:
    TLines* FLines;
};

TLines::TLines(TLinesObserver* AObserver) : FObserver(AObserver) {}

TLines::~TLines()
{
    // The line objects live in the blocks, which go with the list.
    SetOnChange(nullptr);
    SetOnChanging(nullptr);
}

void TLines::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error("List index out of bounds (%d)", Index);
}

void TLines::AddBlock(int Size)
{
    // Everything that can fail comes first, so that a failure leaves the pool as it was.
    auto block = std::make_unique<TDiffLineObj[]>(Size);
    ReserveOneMore(FBlocks);
    ReserveOneMore(FBlockSizes);
    FFree.reserve(FFree.size() + static_cast<size_t>(FBlockSize - FBlockUsed));
    // The unused tail of the current block stays usable.
    for (int i = FBlockUsed; i < FBlockSize; ++i)
        FFree.push_back(&FBlocks[FBlockIndex][i]);
    FBlocks.push_back(std::move(block));
    FBlockSizes.push_back(Size);
    FBlockIndex = static_cast<int>(FBlocks.size()) - 1;
    FBlockSize = Size;
    FBlockUsed = 0;
}

TDiffLineObj* TLines::NewLineObj()
{
    // Blocks kept by a clear come after the current one, and are used in turn.
    while (FBlockUsed == FBlockSize && FBlockIndex + 1 < static_cast<int>(FBlocks.size())) {
        FBlockSize = FBlockSizes[++FBlockIndex];
        FBlockUsed = 0;
    }
    if (FBlockUsed < FBlockSize)
        return &FBlocks[FBlockIndex][FBlockUsed++];
    if (!FFree.empty()) {
        TDiffLineObj* obj = FFree.back();
        FFree.pop_back();
        return obj;
    }
    AddBlock(std::max(kMinBlock, Count()));
    return &FBlocks[FBlockIndex][FBlockUsed++];
}

void TLines::FreeLineObj(TDiffLineObj* Obj)
{
    FFree.push_back(Obj);
}

void TLines::Reserve(int Count)
{
    int rows = std::max(Count, GetCount());
    FRows.reserve(static_cast<size_t>(rows));
    int needed = rows - GetCount();
    int tail = FBlockSize - FBlockUsed;
    int kept = 0;
    for (size_t b = static_cast<size_t>(FBlockIndex + 1); b < FBlockSizes.size(); ++b)
        kept += FBlockSizes[b];
    if (needed <= tail + kept)
        return;
    if (kept > 0 || (FBlockUsed == 0 && tail > 0)) {
        // Blocks kept by a clear are used in full; a new one follows them for the rest.
        auto block = std::make_unique<TDiffLineObj[]>(needed - tail - kept);
        ReserveOneMore(FBlocks);
        ReserveOneMore(FBlockSizes);
        FBlocks.push_back(std::move(block));
        FBlockSizes.push_back(needed - tail - kept);
        return;
    }
    // The new rows take one block of their own, in the order they come.
    AddBlock(needed);
}

TDiffLineObj* TLines::GetLineObj(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError("TLines.GeTDiffLineObj() - index out of bounds.");
    return FRows[static_cast<size_t>(Index)];
}

std::string_view TLines::Line(int Index) const
{
    CheckIndex(Index);
    const TDiffLineObj* obj = FRows[static_cast<size_t>(Index)];
    return FArena.Text(obj->FText, obj->Length);
}

std::string TLines::Get(int Index) const
{
    return std::string(Line(Index));
}

TObject* TLines::GetObject(int Index) const
{
    CheckIndex(Index);
    return FRows[static_cast<size_t>(Index)];
}

void TLines::ShiftOffsets(int From, int Delta)
{
    if (Delta == 0)
        return;
    for (size_t i = static_cast<size_t>(From); i < FRows.size(); ++i)
        FRows[i]->Offset += Delta;
}

void TLines::DropText(TDiffLineObj* Obj)
{
    FArena.Release(Obj->FText, Obj->Length);
    Obj->FText = 0;
}

// Stores the live lines afresh once the bytes left behind by puts and deletes outweigh them,
// so that editing keeps the arena within about twice the text. Unedited lines stay where they
// are shared from.
void TLines::CompactIfWasteful()
{
    size_t garbage = FArena.Garbage();
    if (garbage < kMinGarbage || garbage <= FArena.Used() - garbage)
        return;
    TLineArena fresh;
    fresh.ShareAs(FArena);
    for (TDiffLineObj* obj : FRows)
        obj->FText = fresh.Share(FArena.Text(obj->FText, obj->Length));
    FArena.Swap(fresh);
}

void TLines::InsertLine(int Index, std::string_view Text, TColor Color, int Number)
{
    if (Text.size() > static_cast<size_t>(std::numeric_limits<int>::max() - 2))
        throw EStringListError("TLines - line too long");
    int length = static_cast<int>(Text.size());
    Changing();
    // Room first, so that a failure leaves the list as it was.
    ReserveOneMore(FRows);
    TDiffLineObj* obj = NewLineObj();
    try {
        obj->FText = FArena.Share(Text);
    } catch (...) {
        FreeLineObj(obj);
        throw;
    }
    obj->Offset = 0;
    if (Index > 0) {
        const TDiffLineObj* before = FRows[static_cast<size_t>(Index - 1)];
        obj->Offset = before->Offset + before->Length + 2;
    }
    obj->Length = length;
    obj->Modified = true;
    obj->Color = Color;
    obj->Number = Number;
    TDeferChange defer(this);
    FRows.insert(FRows.begin() + Index, obj);
    Changed();
    if (FObserver)
        FObserver->LineLengthSeen(length);
    FModified = true;
    ShiftOffsets(Index + 1, length + 2);
    defer.Announce();
}

void TLines::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    InsertLine(Index, S, FObserver ? FObserver->NewLineColor() : clWindow, 0);
}

int TLines::AddLine(std::string_view Text, TColor Color, int Number)
{
    int index = Count();
    InsertLine(index, Text, Color, Number);
    return index;
}

void TLines::ShareText(std::shared_ptr<const char[]> Keep, size_t Size)
{
    FArena.AddShared(std::move(Keep), Size);
}

void TLines::Put(int Index, const std::string& S)
{
    CheckIndex(Index);
    if (S.size() > static_cast<size_t>(std::numeric_limits<int>::max() - 2))
        throw EStringListError("TLines - line too long");
    TDiffLineObj* obj = FRows[static_cast<size_t>(Index)];
    int length = static_cast<int>(S.size());
    TDeferChange defer(this);
    Changing();
    uint32_t text = FArena.Store(S);
    FArena.Release(obj->FText, obj->Length);
    obj->FText = text;
    int delta = length - obj->Length;
    obj->Length = length;
    obj->Modified = true;
    FModified = true;
    Changed();
    if (FObserver)
        FObserver->LineLengthSeen(length);
    ShiftOffsets(Index + 1, delta);
    CompactIfWasteful();
    defer.Announce();
}

void TLines::PutObject(int Index, TObject* AObject)
{
    throw EStringListError("TLines.PutObject - invalid method");
}

void TLines::Delete(int Index)
{
    CheckIndex(Index);
    TDiffLineObj* obj = FRows[static_cast<size_t>(Index)];
    int length = obj->Length;
    TDeferChange defer(this);
    Changing();
    FRows.erase(FRows.begin() + Index);
    DropText(obj);
    FreeLineObj(obj);
    Changed();
    ShiftOffsets(Index, -(length + 2));
    FModified = true;
    CompactIfWasteful();
    defer.Announce();
}

void TLines::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    if (Index1 == Index2)
        return;
    TDeferChange defer(this);
    Changing();
    std::swap(FRows[static_cast<size_t>(Index1)], FRows[static_cast<size_t>(Index2)]);
    // The lines between the two move by the difference of their lengths.
    int from = std::min(Index1, Index2);
    int to = std::max(Index1, Index2);
    int offset = from == 0 ? 0 : FRows[from - 1]->Offset + FRows[from - 1]->Length + 2;
    for (int i = from; i <= to; ++i) {
        FRows[static_cast<size_t>(i)]->Offset = offset;
        offset += FRows[static_cast<size_t>(i)]->Length + 2;
    }
    FModified = true;
    Changed();
    defer.Announce();
}

bool TLines::Find(const std::string& S, int& Index) const
{
    throw EStringListError("TLines.Find - invalid method");
}

void TLines::CustomSort(const TStringListSortCompare& Compare)
{
    throw EStringListError("TLines.CustomSort - invalid method");
}

void TLines::Clear()
{
    if (FObserver)
        FObserver->LinesCleared();
    if (Count() == 0)
        return; // keeps room reserved for the lines to come
    Changing();
    if (FUpdating) {
        // The lines that follow take the same objects and chunks again, in their order.
        FRows.clear();
        FFree.clear();
        FBlockIndex = FBlocks.empty() ? -1 : 0;
        FBlockSize = FBlocks.empty() ? 0 : FBlockSizes[0];
        FBlockUsed = 0;
        FArena.Clear(true);
    } else {
        std::vector<TDiffLineObj*>().swap(FRows);
        FFree.clear();
        FBlocks.clear();
        FBlockSizes.clear();
        FBlockIndex = -1;
        FBlockSize = 0;
        FBlockUsed = 0;
        FArena.Clear();
    }
    Changed();
}

int TLines::Add(const std::string& S)
{
    int index = Count();
    Insert(index, S);
    return index;
}

int TLines::AddObject(const std::string& S, TObject* AObject)
{
    throw EStringListError("TLines.AddObject - invalid method");
}

void TLines::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    throw EStringListError("TLines.InsertObject - invalid method");
}

void TLines::AddStrings(TStrings* Strings)
{
    TStringsUpdate update(this);
    // Taken first: the source may be this list.
    std::vector<std::string> items;
    items.reserve(Strings->Count());
    for (int i = 0; i < Strings->Count(); ++i)
        items.push_back(Strings->Strings(i));
    Reserve(Count() + static_cast<int>(items.size()));
    for (const std::string& s : items)
        Insert(Count(), s);
}

void TLines::Assign(TPersistent* Source)
{
    if (FObserver)
        FObserver->LinesAssigning();
    if (auto* lines = dynamic_cast<TLines*>(Source)) {
        if (lines != this) {
            TStringsUpdate update(this);
            Clear();
            Reserve(lines->Count());
            // Straight from the other list's bytes, one copy per line.
            for (int i = 0; i < lines->Count(); ++i) {
                const TDiffLineObj* from = lines->GetLineObj(i);
                AddLine(lines->Line(i), from->Color, from->Number);
            }
        }
    } else {
        TStringList::Assign(Source);
    }
    SetAllModified(false);
}

void TLines::SetAllModified(bool Flag)
{
    if (Flag == FModified)
        return;
    FModified = Flag;
    for (int i = 0; i < Count(); ++i)
        GetLineObj(i)->Modified = Flag;
    if (FObserver)
        FObserver->LineFlagsChanged();
}

void TLines::SetUpdateState(bool Updating)
{
    FUpdating = Updating;
    if (!Updating) {
        // What a clear kept and the lines since did not take goes now.
        FArena.Trim();
        while (static_cast<int>(FBlocks.size()) > FBlockIndex + 1) {
            FBlocks.pop_back();
            FBlockSizes.pop_back();
        }
    }
    if (!Updating)
        ObserverChanged();
    TStringList::SetUpdateState(Updating);
}

void TLines::Changed()
{
    if (FDeferChanged) {
        FChangePending = true;
        return;
    }
    if (!FUpdating)
        ObserverChanged();
    TStringList::Changed();
}

void TLines::ObserverChanged()
{
    if (FObserver)
        FObserver->LinesChanged();
}
