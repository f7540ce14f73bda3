/*
 * Keeps the rows in a vector and, beside them, two derived facts: how many rows are wrapped, and a
 * line index built lazily as lines are asked for. Code that changes a row's kind or place adjusts
 * the count and cuts the index back to the first row touched, so RowOfLine resumes scanning there.
 * Edits such as Insert and Delete check the index, raise Changing, alter the items and raise
 * Changed; the bulk methods raise no events. The attribute class packs parser state into the two
 * words with PutBits and relies on SetWord1 to keep the count right.
 */
#include "editor/EditorRows.h"

#include "framework/SysUtils.h"

#include <algorithm>

static_assert(sizeof(void*) > 4 || sizeof(TheStringItem) <= 24, "row items stay small");
static_assert(sizeof(void*) == 4 || sizeof(TheStringItem) <= 32, "row items stay small");

namespace {

const char kListIndexError[] = "リストのインデックスが範囲を超えています";

bool IsWrapped(const TheStringItem& Item)
{
    return (Item.Word1 & 3u) == rkWrapped;
}

// The field is four bits wide and holds the value plus 2, so just -2..13 fit. A 14 would become
// 16, be masked to 0 and read back as -2.
void CheckBracketIndex(int Value)
{
    if (Value < -2 || Value > 13)
        throw ERowAttributeError(Format("Bracket index %d is outside -2..13", Value));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TheStringList

TheStringList::~TheStringList()
{
    FOnChange = nullptr;
    FOnChanging = nullptr;
}

void TheStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw EStringListError(kListIndexError);
}

const TheStringItem& TheStringList::Item(int Index) const
{
    CheckIndex(Index);
    return FItems[Index];
}

TheStringItem& TheStringList::MutableItem(int Index)
{
    CheckIndex(Index);
    return FItems[Index];
}

void TheStringList::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

void TheStringList::Changing()
{
    if (FUpdateCount == 0 && FOnChanging)
        FOnChanging(this);
}

// Both events are silent unless the count is 0, so Changing is raised before the count goes up and
// Changed after it comes down. Nested updates thus give one pair of events.
void TheStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        Changing();
        ++FUpdateCount;
    } else {
        --FUpdateCount;
        Changed();
    }
}

// The reported capacity starts 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then a
// quarter.
void TheStringList::Grow()
{
    size_t cap = FCapacity;
    size_t delta = cap > 64 ? cap / 4 : cap > 8 ? 16 : 4;
    FCapacity = cap + delta;
    // The storage at least doubles: each move of a long list touches fresh memory, which
    // under Wine costs more than the rows themselves (a list filled line by line).
    if (FItems.capacity() < FCapacity)
        FItems.reserve(std::max(FCapacity, 2 * FItems.capacity()));
}

void TheStringList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < GetCount())
        throw EStringListError(kListIndexError);
    if (static_cast<size_t>(NewCapacity) > FCapacity) {
        FCapacity = NewCapacity;
        FItems.reserve(FCapacity);
    } else if (static_cast<size_t>(NewCapacity) < FCapacity) {
        // shrink_to_fit is a request the library may decline, so the capacity is read back from
        // the vector instead of taken from NewCapacity.
        FItems.shrink_to_fit();
        FCapacity = FItems.capacity();
    }
}

// Whether a line starts at row n depends on row n - 1, so a start equal to Row survives. With
// starts 0, 2, 3 and three rows scanned, a change at row 2 drops just the 3. The leading 0 stays
// even for an empty list.
void TheStringList::InvalidateLines(int Row) const
{
    if (Row >= FScannedRows)
        return;
    FScannedRows = std::max(Row, 0);
    while (FLineStarts.size() > 1 && FLineStarts.back() > FScannedRows)
        FLineStarts.pop_back();
}

void TheStringList::Recount()
{
    FWrappedRows = static_cast<int>(std::count_if(FItems.begin(), FItems.end(), IsWrapped));
    InvalidateLines(0);
}

// A wrapped last row has no successor to finish its line, so it is added back. Kinds wrapped, line
// end, wrapped give 3 - 2 + 1 = 2 lines.
int TheStringList::LineCount() const
{
    int rows = GetCount();
    if (rows == 0)
        return 0;
    return rows - FWrappedRows + (IsWrapped(FItems.back()) ? 1 : 0);
}

int TheStringList::RowOfLine(int Line) const
{
    int rows = GetCount();
    if (Line < 0)
        return 0;
    while (static_cast<int>(FLineStarts.size()) <= Line && FScannedRows < rows) {
        if (!IsWrapped(FItems[FScannedRows]))
            FLineStarts.push_back(FScannedRows + 1);
        ++FScannedRows;
    }
    return static_cast<int>(FLineStarts.size()) > Line ? FLineStarts[Line] : rows;
}

void TheStringList::SetWord1(int Index, uint32_t Value)
{
    TheStringItem& item = MutableItem(Index);
    if (((item.Word1 ^ Value) & 3u) != 0) {
        // The difference of two truth values is 1, 0 or -1. It needs the old kind, so it comes
        // before the word is stored.
        FWrappedRows += ((Value & 3u) == rkWrapped) - IsWrapped(item);
        InvalidateLines(Index);
    }
    item.Word1 = Value;
}

const std::string& TheStringList::StateString(int Index) const
{
    // Gives rows without an extra block something that outlives the call, as the result is a
    // reference.
    static const std::string empty;
    const TheStringItem& item = Item(Index);
    return item.Extra ? item.Extra->StateString : empty;
}

// An empty value never allocates; it even releases the extra block when the position is 0 too.
void TheStringList::SetStateString(int Index, const std::string& Value)
{
    TheStringItem& item = MutableItem(Index);
    if (Value.empty()) {
        item.ClearStateString();
        return;
    }
    if (!item.Extra)
        item.Extra = std::make_unique<TRowExtra>();
    item.Extra->StateString = Value;
}

int32_t TheStringList::Position(int Index) const
{
    const TheStringItem& item = Item(Index);
    return item.Extra ? item.Extra->Position : 0;
}

void TheStringList::SetPosition(int Index, int32_t Value)
{
    TheStringItem& item = MutableItem(Index);
    if (!item.Extra) {
        if (Value == 0)
            return;
        item.Extra = std::make_unique<TRowExtra>();
    }
    item.Extra->Position = Value;
}

int TheStringList::Add(const std::string& S)
{
    int index = GetCount();
    Insert(index, S);
    return index;
}

void TheStringList::Insert(int Index, const std::string& S)
{
    // Index may equal the count, which appends. A bad index raises before any event or change.
    if (Index != GetCount())
        CheckIndex(Index);
    Changing();
    if (FItems.size() >= FCapacity)
        Grow();
    // The new item's words are 0, which means rkLineEnd, so the wrapped count needs no change.
    TheStringItem item;
    item.Text = TRowText(S);
    FItems.insert(FItems.begin() + Index, std::move(item));
    InvalidateLines(Index);
    Changed();
}

void TheStringList::Put(int Index, const std::string& S)
{
    CheckIndex(Index);
    Changing();
    // Kind, state and marks stay with the row, so the line index remains valid.
    FItems[Index].Text = TRowText(S);
    Changed();
}

void TheStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    EraseItems(Index, 1);
    Changed();
}

void TheStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FItems[Index1], FItems[Index2]);
    InvalidateLines(std::min(Index1, Index2));
    Changed();
}

void TheStringList::Clear()
{
    if (FItems.empty())
        return;
    Changing();
    // Swapping with an empty vector gives the storage back; clear() would keep it.
    std::vector<TheStringItem>().swap(FItems);
    FArena.Reset();
    FCapacity = 0;
    Recount();
    Changed();
}

void TheStringList::InsertItems(int Index, int Count)
{
    if (Index != GetCount())
        CheckIndex(Index);
    if (Count <= 0)
        return;
    while (FCapacity < FItems.size() + Count)
        Grow();
    // Items move only: appended empty, then rotated into place.
    FItems.resize(FItems.size() + static_cast<size_t>(Count));
    // With rows A B C, Index 1 and Count 2, the two empty items go from the end to between A and
    // B.
    std::rotate(FItems.begin() + Index, FItems.end() - Count, FItems.end());
    InvalidateLines(Index);
}

void TheStringList::EraseItems(int Index, int Count)
{
    CheckIndex(Index);
    Count = std::min(Count, GetCount() - Index);
    if (Count <= 0)
        return;
    auto first = FItems.begin() + Index, last = first + Count;
    // Counted before the erase, while the kinds can still be read.
    FWrappedRows -= static_cast<int>(std::count_if(first, last, IsWrapped));
    FItems.erase(first, last);
    InvalidateLines(Index);
}

// On return Items holds the former rows, because the two vectors are swapped.
void TheStringList::ReplaceAllItems(std::vector<TheStringItem>&& Items)
{
    FItems.swap(Items);
    FCapacity = FItems.capacity();
    Recount();
}

std::vector<TheStringItem> TheStringList::TakeItems()
{
    std::vector<TheStringItem> items;
    items.swap(FItems);
    FCapacity = FItems.capacity();
    Recount();
    return items;
}

void TheStringList::SetItem(int Index, TheStringItem&& Item)
{
    // Goes first: it checks Index for the unchecked access below and compares the old kind with
    // the new one.
    SetWord1(Index, Item.Word1);
    TheStringItem& item = FItems[Index];
    item.Text = std::move(Item.Text);
    item.Extra = std::move(Item.Extra);
    item.Word2 = Item.Word2;
}

void TheStringList::AppendItem(TheStringItem&& Item)
{
    if (FItems.size() >= FCapacity)
        Grow();
    FWrappedRows += IsWrapped(Item);
    FItems.push_back(std::move(Item));
    // The scan never passes the old row count, so an append leaves the index as it is.
    InvalidateLines(GetCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// TRowAttributeStringList

void TRowAttributeStringList::SetField1(int Index, unsigned Shift, unsigned Width, uint32_t Value)
{
    SetWord1(Index, PutBits(Word1(Index), Shift, Width, Value));
}

void TRowAttributeStringList::SetField2(int Index, unsigned Shift, unsigned Width, uint32_t Value)
{
    SetWord2(Index, PutBits(Word2(Index), Shift, Width, Value));
}

void TRowAttributeStringList::SetBracketIndex(int Index, int Value)
{
    CheckBracketIndex(Value);
    // Stored with an offset of 2, so a word of zeros reads as -2, not parsed.
    SetField1(Index, 4, 4, static_cast<uint32_t>(Value + 2));
}

// Bits 0 and 1 stay 0 for the caller to add the row kind. Wider values lose their high bits: a
// RemainLength of 300 is stored as 44.
uint32_t TRowAttributeStringList::PackState1(const TRowAttributeData& Data)
{
    CheckBracketIndex(Data.BracketIndex);
    uint32_t w = 0;
    w = PutBits(w, 2, 2, Data.PrevRowKind);
    w = PutBits(w, 4, 4, static_cast<uint32_t>(Data.BracketIndex + 2));
    w = PutBits(w, 8, 8, static_cast<uint32_t>(Data.ParserState1));
    w = PutBits(w, 16, 8, static_cast<uint32_t>(Data.RemainLength));
    w = PutBits(w, 24, 8, static_cast<uint32_t>(Data.ParserState2));
    return w;
}

uint32_t TRowAttributeStringList::PackState2(const TRowAttributeData& Data)
{
    return PutBits(PutBits(0, 0, 8, Data.ContinuedToken), 8, 8, Data.ParserState3);
}

TRowAttributeData TRowAttributeStringList::RowAttributeData(int Index) const
{
    TRowAttributeData d;
    d.RowKind = RowKind(Index);
    d.PrevRowKind = PrevRowKind(Index);
    d.BracketIndex = BracketIndex(Index);
    d.ParserState1 = ParserState1(Index);
    d.RemainLength = RemainLength(Index);
    d.ParserState2 = ParserState2(Index);
    d.ContinuedToken = ContinuedToken(Index);
    d.ParserState3 = ParserState3(Index);
    d.StateString = StateString(Index);
    return d;
}

void TRowAttributeStringList::SetRowAttributeData(int Index, const TRowAttributeData& Data)
{
    // Packed before anything is stored, so a refused bracket index leaves the row unchanged.
    // Data.RowKind is ignored.
    uint32_t w1 = PackState1(Data);
    SetWord1(Index, (Word1(Index) & 3u) | w1);
    SetWord2(Index, (Word2(Index) & 0xFFFF0000u) | PackState2(Data));
    SetStateString(Index, Data.StateString);
}

void TRowAttributeStringList::AppendRow(std::string_view Text, TRowKind Kind)
{
    AppendRow(TRowText(Text), Kind);
}

void TRowAttributeStringList::AppendRow(TRowText Text, TRowKind Kind)
{
    TheStringItem item;
    item.Text = std::move(Text);
    // The remaining bits are 0, so the row counts as not parsed.
    item.Word1 = Kind;
    AppendItem(std::move(item));
}
