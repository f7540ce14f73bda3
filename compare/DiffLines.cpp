#include "compare/DiffLines.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

// Blocks of line objects grow with the list, so that building line by line without
// Reserve still allocates rarely.
const int kMinBlock = 256;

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

void TLines::AddBlock(int Size)
{
    // Everything that can fail comes first, so that a failure leaves the pool as it was.
    auto block = std::make_unique<TDiffLineObj[]>(Size);
    FBlocks.reserve(FBlocks.size() + 1);
    FFree.reserve(FFree.size() + static_cast<size_t>(FBlockSize - FBlockUsed));
    // The unused tail of the current block stays usable.
    for (int i = FBlockUsed; i < FBlockSize; ++i)
        FFree.push_back(&FBlocks.back()[i]);
    FBlocks.push_back(std::move(block));
    FBlockSize = Size;
    FBlockUsed = 0;
}

TDiffLineObj* TLines::NewLineObj()
{
    if (FBlockUsed < FBlockSize)
        return &FBlocks.back()[FBlockUsed++];
    if (!FFree.empty()) {
        TDiffLineObj* obj = FFree.back();
        FFree.pop_back();
        return obj;
    }
    AddBlock(std::max(kMinBlock, Count()));
    return &FBlocks.back()[FBlockUsed++];
}

void TLines::FreeLineObj(TDiffLineObj* Obj)
{
    FFree.push_back(Obj);
}

void TLines::Reserve(int Count)
{
    int rows = std::max(Count, GetCount());
    TStringList::SetCapacity(rows);
    // The new rows take one block of their own, in the order they come.
    int needed = rows - GetCount();
    if (needed > FBlockSize - FBlockUsed)
        AddBlock(needed);
}

TDiffLineObj* TLines::GetLineObj(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError("TLines.GeTDiffLineObj() - index out of bounds.");
    return static_cast<TDiffLineObj*>(GetObject(Index));
}

void TLines::ShiftOffsets(int From, int Delta)
{
    if (Delta == 0)
        return;
    for (int i = From; i < Count(); ++i)
        static_cast<TDiffLineObj*>(GetObject(i))->Offset += Delta;
}

void TLines::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    int length = static_cast<int>(S.size());
    TDiffLineObj* obj = NewLineObj();
    obj->Offset = 0;
    if (Index > 0) {
        const TDiffLineObj* before = GetLineObj(Index - 1);
        obj->Offset = before->Offset + before->Length + 2;
    }
    obj->Length = length;
    obj->Modified = true;
    obj->Color = FObserver ? FObserver->NewLineColor() : clWindow;
    obj->Number = 0;
    TDeferChange defer(this);
    try {
        TStringList::InsertItem(Index, S, obj);
    } catch (...) {
        FreeLineObj(obj);
        throw;
    }
    if (FObserver)
        FObserver->LineLengthSeen(length);
    FModified = true;
    ShiftOffsets(Index + 1, length + 2);
    defer.Announce();
}

void TLines::Put(int Index, const std::string& S)
{
    if (Index < 0 || Index >= Count()) {
        TStringList::Put(Index, S); // raises the list's index error
        return;
    }
    TDiffLineObj* obj = GetLineObj(Index);
    int length = static_cast<int>(S.size());
    TDeferChange defer(this);
    TStringList::Put(Index, S);
    int delta = length - obj->Length;
    obj->Length = length;
    obj->Modified = true;
    FModified = true;
    if (FObserver)
        FObserver->LineLengthSeen(length);
    ShiftOffsets(Index + 1, delta);
    defer.Announce();
}

void TLines::PutObject(int Index, TObject* AObject)
{
    throw EStringListError("TLines.PutObject - invalid method");
}

void TLines::Delete(int Index)
{
    auto* obj = static_cast<TDiffLineObj*>(GetObject(Index)); // raises the list's index error
    int length = obj->Length;
    TDeferChange defer(this);
    TStringList::Delete(Index);
    FreeLineObj(obj);
    ShiftOffsets(Index, -(length + 2));
    FModified = true;
    defer.Announce();
}

void TLines::Clear()
{
    if (FObserver)
        FObserver->LinesCleared();
    if (Count() == 0)
        return; // keeps room reserved for the lines to come
    TStringList::Clear();
    FFree.clear();
    FBlocks.clear();
    FBlockSize = 0;
    FBlockUsed = 0;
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
            AddStrings(lines);
            for (int i = 0; i < Count(); ++i) {
                TDiffLineObj* to = GetLineObj(i);
                const TDiffLineObj* from = lines->GetLineObj(i);
                to->Color = from->Color;
                to->Number = from->Number;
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
