/*
 * Keeps a cursor's rows in equal memory blocks and tracks the changes made to them. A block holds
 * the row headers and then one value array per define; Open fills the first block and MoveBy
 * fetches more when a forward walk runs past the last one. Each row has a state, and SetRowState
 * allocates or frees handle elements as that state gains or loses ownership. Changes are
 * journalled when updates are cached, and otherwise applied and committed at once. Walks share the
 * position, the visible states and the no-fetch flag, so inner walks save and restore them.
 */
#include "oracle/OciLibBuff.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibMsg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void RaiseCode(int Code)
{
    RaiseLibraryError(OciMsg(Code));
}

// More than a set of states: with this value MoveBy does not fetch or reuse a block, and Accepted
// does not ask the row filter.
constexpr TOCIRowStates kOnlyEmpty = RowStates({rsEmpty});
constexpr TOCIRowStates kAllStates = 0xFFFF;
constexpr TOCIRowStates kChangedStates = RowStates({rsInserted, rsModified, rsDeleted});

// A wrapped size would give a block smaller than its layout, so an overflow raises before anything
// is allocated.
size_t CheckedAdd(size_t A, size_t B)
{
    size_t r;
    if (__builtin_add_overflow(A, B, &r))
        throw EOutOfResources("Record buffer block too large");
    return r;
}

size_t CheckedMul(size_t A, size_t B)
{
    size_t r;
    if (__builtin_mul_overflow(A, B, &r))
        throw EOutOfResources("Record buffer block too large");
    return r;
}

size_t AlignUp8(size_t N)
{
    // 13 becomes 20 and then 16 once the low three bits are cleared; 16 becomes 23 and stays 16.
    return CheckedAdd(N, 7) & ~static_cast<size_t>(7);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TOCICursor

TOCICursor::TOCICursor()
{
    std::memcpy(FMarker, "CRTD", 4);
}

TOCICursor::~TOCICursor()
{
    std::memcpy(FMarker, "DSTR", 4);
}

void TOCICursor::CheckClosed() const
{
    if (Active())
        RaiseCode(oaeCrsMustBeClosed);
}

void TOCICursor::AddDefine(TOCIVariable* Variable)
{
    CheckClosed();
    int position = Variable->Position();
    if (position < 1)
        RaiseCode(oaeCrsBadDefinePos);
    // Positions count from 1. Position 3 in an empty list makes three slots with the first two
    // null, which is why the loops over the defines test for null.
    if (static_cast<int>(FDefines.size()) < position)
        FDefines.resize(static_cast<size_t>(position), nullptr);
    FDefines[static_cast<size_t>(position - 1)] = Variable;
}

void TOCICursor::RemoveDefine(int Position)
{
    CheckClosed();
    // Called for its check alone: it raises for a position out of range or without a variable.
    Defines(Position);
    FDefines[static_cast<size_t>(Position - 1)] = nullptr;
    // Trailing gaps go too, so the last slot of a list that is not empty holds a variable.
    while (!FDefines.empty() && !FDefines.back())
        FDefines.pop_back();
}

TOCIVariable* TOCICursor::Defines(int Position) const
{
    if (Position < 1 || Position > DefineCount() || !FDefines[static_cast<size_t>(Position - 1)])
        RaiseCode(oaeCrsBadDefinePos);
    return FDefines[static_cast<size_t>(Position - 1)];
}

void TOCICursor::Close()
{
    // The journal uses the pointer only to compare entries, and entries are made by
    // TOCIDeadCursor.
    if (FJournal)
        FJournal->RemoveCursor(static_cast<TOCIDeadCursor*>(this));
}

void TOCICursor::FetchAll()
{
    Last(true);
}

// ---------------------------------------------------------------------------------------------
// TOCIDeadCursor

// Settings an operation changes for its own walk and puts back on every path.
struct TOCIDeadCursor::TSavedSettings
{
    // Position is false for an operation that chooses its own final position, as CancelUpdates
    // does; the other settings are restored in either case.
    TSavedSettings(TOCIDeadCursor* Cursor, bool Position)
        : C(Cursor), RestorePosition(Position), Block(Cursor->FBlock), Row(Cursor->FRow),
          AfterLast(Cursor->FBlock >= Cursor->BlockCount()), Eof(Cursor->FEof),
          Bof(Cursor->FBof), Visible(Cursor->FVisibleStates), NoFetch(Cursor->FNoFetch),
          Applying(Cursor->FApplying)
    {
    }
    ~TSavedSettings()
    {
        C->FVisibleStates = Visible;
        C->FNoFetch = NoFetch;
        C->FApplying = Applying;
        if (RestorePosition) {
            // A block added meanwhile does not move a position that was after the last one.
            C->FBlock = AfterLast ? C->BlockCount() : Block;
            C->FRow = AfterLast ? 0 : Row;
            C->FEof = Eof;
            C->FBof = Bof;
        }
    }
    TOCIDeadCursor* C;
    bool RestorePosition;
    int Block, Row;
    bool AfterLast, Eof, Bof;
    TOCIRowStates Visible;
    bool NoFetch, Applying;
};

TOCIDeadCursor::TOCIDeadCursor() = default;

TOCIDeadCursor::~TOCIDeadCursor()
{
    if (FActive) {
        try {
            Close();
        } catch (...) {
            // A destructor never raises; the cancel of the server cursor is all that can fail.
        }
    }
    // Close has normally emptied the list already; this frees the memory of blocks that are still
    // in it.
    for (char* block : FBlocks)
        std::free(block);
}

bool TOCIDeadCursor::OwnsHandles(int State)
{
    // A modified row is missing here on purpose: the handles it shows belong to its old-values
    // copy or to the buffer they came from. Buffers and rsReleasing rows own none either, so
    // freeing such rows leaves the handles alone.
    return InRowStates(RowStates({rsUnchanged, rsOldValues, rsInserted, rsDeleted, rsInsApplied,
                                  rsDelApplied}),
                       State);
}

bool TOCIDeadCursor::IsHandleType(TOCIVarDataType Type)
{
    return Type == otCursor || Type == otNestedDataSet || Type == otCLOB || Type == otBLOB ||
           Type == otCFile || Type == otBFile;
}

bool TOCIDeadCursor::HasRowObjects(TOCIVarDataType Type)
{
    return Type == otCursor || Type == otNestedDataSet;
}

// --- Layout and blocks

void TOCIDeadCursor::ComputeLayout()
{
    const size_t rows = static_cast<size_t>(FRowsetSize);
    // The headers come first and each array starts at a multiple of 8: when one ends at offset
    // 100, the next starts at 104. As the headers fill the start of the block, an ObjectOffset of
    // 0 can mean that the column has no object array.
    size_t offset = CheckedMul(rows, sizeof(TOCIRowHeader));
    FLayout.assign(FDefines.size(), TLayoutEntry());
    for (size_t i = 0; i < FDefines.size(); ++i) {
        TOCIVariable* v = FDefines[i];
        if (!v)
            continue;
        v->SetArrayLen(FRowsetSize);
        offset = AlignUp8(offset);
        FLayout[i].Offset = offset;
        offset = CheckedAdd(offset, v->BufferSize());
        if (HasRowObjects(v->DataType())) {
            offset = AlignUp8(offset);
            FLayout[i].ObjectOffset = offset;
            offset = CheckedAdd(offset, CheckedMul(rows, sizeof(TObject*)));
        }
    }
    FBlockSize = offset;
}

int TOCIDeadCursor::AllocBlock()
{
    // Room first, so that the push below cannot fail with the block in hand; doubled, since
    // growing by one block copies the whole list each time (quadratic over a large fetch).
    if (FBlocks.size() == FBlocks.capacity())
        FBlocks.reserve(std::max<size_t>(16, FBlocks.size() * 2));
    // Zeroed memory starts every row with null links and null object slots.
    char* block = static_cast<char*>(std::calloc(1, FBlockSize));
    if (!block)
        throw EOutOfResources("Out of memory for a record buffer block");
    FBlocks.push_back(block);
    const int b = BlockCount() - 1;
    // Each header carries its own block and row, so a header pointer can be turned back into a
    // bookmark.
    for (int r = 0; r < FRowsetSize; ++r) {
        TOCIRowHeader* h = Header(b, r);
        h->Block = b;
        h->Row = r;
    }
    // Columns of handle types are left out because their elements belong to single rows and are
    // allocated when a row's state starts to own them.
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        if (v && !IsHandleType(v->DataType()))
            Point(p, b)->AllocElementHandles(false);
    }
    return b;
}

TOCIRowHeader* TOCIDeadCursor::Header(int Block, int Row) const
{
    return reinterpret_cast<TOCIRowHeader*>(FBlocks[static_cast<size_t>(Block)]) + Row;
}

// Every row of the block becomes a fetched row, and the defines point at its memory.
void TOCIDeadCursor::PrepareBlock(int Block, bool Define)
{
    // Must come before the execute or fetch that fills the block, because the rows land in the
    // memory the defines point at.
    if (Define && FStatement) {
        for (int p = 1; p <= DefineCount(); ++p) {
            if (!FDefines[static_cast<size_t>(p - 1)])
                continue;
            TOCIVariable* v = Point(p, Block);
            if (v->Statement() == FStatement)
                v->Bind();
            else
                v->BindTo(FStatement);
        }
    }
    // The change of state also allocates each row's handle elements, so they exist before the
    // server's data arrives.
    for (int r = 0; r < FRowsetSize; ++r)
        SetRowState(Header(Block, r), rsUnchanged);
}

void TOCIDeadCursor::ClearBlock(int Block)
{
    for (int r = 0; r < FRowsetSize; ++r)
        SetRowState(Header(Block, r), rsEmpty);
    // Detached after the states are cleared, since freeing the elements goes through Point, which
    // attaches variables to this very block.
    char* memory = FBlocks[static_cast<size_t>(Block)];
    for (size_t i = 0; i < FDefines.size(); ++i)
        if (FAttached[i] == memory)
            Detach(i);
}

void TOCIDeadCursor::FreeLastBlock()
{
    // Only the last block can go: bookmarks and headers name blocks by index, and removing one
    // from the middle would shift the rest.
    const int b = BlockCount() - 1;
    ClearBlock(b);
    std::free(FBlocks.back());
    FBlocks.pop_back();
    if (FFreeBlock >= BlockCount())
        FFreeBlock = -1;
}

// Fetches the next rows into Block (a new block is freed again when the fetch fails).
void TOCIDeadCursor::FetchBlock(int Block)
{
    PrepareBlock(Block, true);
    if (FStatement) {
        try {
            FStatement->Fetch(FRowsetSize);
        } catch (...) {
            // A forward cursor keeps block 0 after a failed fetch because it reads all its rows
            // through that one block.
            if (Block > 0 || !FUnidirectional)
                FreeLastBlock();
            throw;
        }
    }
    AfterFetch(Block);
}

void TOCIDeadCursor::AfterFetch(int Block)
{
    const int n = FStatement ? FStatement->RowsProcessed() : 0;
    FAtEnd = FStatement ? FStatement->Eof() : true;
    // Callers find out that no row came by comparing the block count with the index of the block
    // they had just added.
    if (n == 0 && !FUnidirectional) {
        FreeLastBlock();
        return;
    }
    FFetchedCount += n;
    const int count = GetRowCount();
    for (int i = 0; i < FRowsetSize; ++i) {
        TOCIRowHeader* h = Header(Block, i);
        if (i < n) {
            // The count already includes this fetch: after 10 earlier rows a fetch of 5 gives 15,
            // and the first new row gets 15 - 5 + 0 + 1 = 11.
            h->RecNo = count - n + i + 1;
            h->Link = nullptr;
        } else {
            // Slots the fetch did not fill give back the elements that PrepareBlock allocated for
            // them.
            SetRowState(h, rsEmpty);
        }
    }
    if (n < FRowsetSize)
        NoteFreeRow(Block);
}

void TOCIDeadCursor::NoteFreeRow(int Block)
{
    // Only a block beyond the noted one replaces it: a slot freed behind the block being
    // filled is left alone, so that an insert never walks back over the full blocks.
    if (Block > FFreeBlock)
        FFreeBlock = Block;
}

// A variable looks at one block at a time, and value access goes through here to turn it to the
// right one. What it returns stays on that block only until the next call for the same position
// with another block, so code that works on two rows calls it again for each.
TOCIVariable* TOCIDeadCursor::Point(int Position, int Block)
{
    TOCIVariable* v = Defines(Position);
    const size_t i = static_cast<size_t>(Position - 1);
    char* memory = FBlocks[static_cast<size_t>(Block)];
    if (FAttached[i] != memory) {
        Detach(i);
        v->AttachBuffer(memory + FLayout[i].Offset);
        FAttached[i] = memory;
    }
    return v;
}

// The variable lets go of the block; its elements stay with the rows.
void TOCIDeadCursor::Detach(size_t Index)
{
    TOCIVariable* v = FDefines[Index];
    char* memory = FAttached[Index];
    FAttached[Index] = nullptr;
    if (v && memory)
        v->AttachBuffer(nullptr);
}

TObject** TOCIDeadCursor::RowObjectSlot(int Position, const TOCIRowHeader* Row) const
{
    // Null tells the caller that the column's type has no row objects. The slot is found through
    // the header's own block and row numbers.
    const TLayoutEntry& e = FLayout[static_cast<size_t>(Position - 1)];
    if (e.ObjectOffset == 0)
        return nullptr;
    return reinterpret_cast<TObject**>(FBlocks[static_cast<size_t>(Row->Block)] + e.ObjectOffset) +
           Row->Row;
}

// --- Row states and the handle elements they own

void TOCIDeadCursor::SetRowState(TOCIRowHeader* Row, TOCIRowState State)
{
    const int old = Row->State;
    if (old == State)
        return;
    // A move between two owning states, such as rsUnchanged to rsDeleted, keeps the elements.
    // Leaving ownership, as rsUnchanged to rsModified does, frees them, so handles that must
    // survive have to be moved out first. The new state is written last, and an allocation that
    // raises leaves the old one in place.
    const bool owned = OwnsHandles(old), owning = OwnsHandles(State);
    if (!owned && owning)
        AllocRowElements(Row);
    else if (owned && !owning)
        FreeRowElements(Row, true);
    else if (State == rsEmpty)
        FreeRowElements(Row, false);
    if (State == rsEmpty) {
        // LONG pieces belong to whatever row holds them.
        for (int p = 1; p <= DefineCount(); ++p) {
            TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
            if (v && v->IsPiecewise()) {
                Point(p, Row->Block)->FreeElementHandles(Row->Row, true);
            }
        }
    }
    Row->State = State;
}

void TOCIDeadCursor::AllocRowElements(TOCIRowHeader* Row)
{
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        if (!v || !IsHandleType(v->DataType()))
            continue;
        // Cleared without a delete, because until now the row did not own what the slot held.
        if (TObject** slot = RowObjectSlot(p, Row))
            *slot = nullptr;
        Point(p, Row->Block)->AllocElementHandles(Row->Row, true);
    }
}

// Owned: the handles are freed with their nested-cursor objects; else only let go.
void TOCIDeadCursor::FreeRowElements(TOCIRowHeader* Row, bool Owned)
{
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        if (!v || !IsHandleType(v->DataType()))
            continue;
        // The nested cursor object goes before the handle it works on.
        if (TObject** slot = RowObjectSlot(p, Row)) {
            if (Owned)
                delete *slot;
            *slot = nullptr;
        }
        Point(p, Row->Block)->FreeElementHandles(Row->Row, Owned);
    }
}

// --- Open and close

void TOCIDeadCursor::Open(TOCIStatement* Statement, TOCIService* Service, int RowsetSize,
                          int FetchExact, bool Unidirectional, bool MoveToFirst)
{
    CheckClosed();
    // An exact fetch of 5 rows makes blocks of 5 rows, whatever RowsetSize says. Without one, a
    // RowsetSize of 0 or less becomes 1, so a block has at least one row and the divisions by
    // FRowsetSize hold.
    FRowsetSize = FetchExact > 0 ? FetchExact : RowsetSize > 0 ? RowsetSize : 1;
    FBlock = -1;
    FRow = FRowsetSize - 1;
    FAtEnd = FEof = FBof = false;
    FInsertedCount = FDeletedCount = FFetchedCount = 0;
    FStatement = Statement;
    FUnidirectional = Unidirectional;
    FFreeBlock = -1;
    // Set before the work starts, so that Close in the handler below frees the blocks instead of
    // taking the cursor for a closed one.
    FActive = true;
    try {
        FAttached.assign(FDefines.size(), nullptr);
        ComputeLayout();
        const int b = AllocBlock();
        PrepareBlock(b, true);
        if (FStatement)
            FStatement->Execute(Service, FRowsetSize, 0, FetchExact > 0, false);
        AfterFetch(b);
        // An exact fetch has taken every row there is, and the server has closed its cursor.
        if (FetchExact > 0)
            FAtEnd = true;
    } catch (...) {
        // Marks the server cursor as finished, so Close does not cancel a statement whose opening
        // has just failed.
        FAtEnd = true;
        Close();
        throw;
    }
    // A negative FetchExact asks for all the rows at once; a forward cursor ignores that, having
    // room for one block only.
    if (!FUnidirectional && FetchExact < 0)
        FetchAll();
    if (MoveToFirst) {
        MoveBy(1);
        // With no visible row the cursor stands at both ends at once; otherwise at neither.
        FBof = FEof;
    }
}

void TOCIDeadCursor::Close()
{
    if (FActive) {
        // The layout and the attachments are still needed while the blocks go, so they are dropped
        // afterwards.
        for (int b = BlockCount() - 1; b >= 0; --b)
            FreeLastBlock();
        FLayout.clear();
        FBlockSize = 0;
        FBlock = -1;
        FRow = FRowsetSize - 1;
        FFreeBlock = -1;
        FActive = false;
        FBackwardUsed = false;
        // The cursor is fully closed before the cancel, the step that can raise, so a failure
        // there leaves no half-open state.
        TOCIStatement* statement = FStatement;
        FStatement = nullptr;
        TOCICursor::Close();
        // Once the last row has been fetched there is nothing left to cancel.
        if (!FAtEnd) {
            FAtEnd = true;
            if (statement)
                statement->Cancel();
        }
        return;
    }
    TOCICursor::Close();
}

// --- Positions and bookmarks

bool TOCIDeadCursor::ValidBookmark(const TOCIBookmark& B, bool Loose) const
{
    // Loose also admits block -1, before the first row, and the block count, after the last one.
    // The row must be in range even then.
    const int low = Loose ? -1 : 0, high = Loose ? BlockCount() : BlockCount() - 1;
    return B.Block >= low && B.Block <= high && B.Row >= 0 && B.Row < FRowsetSize;
}

TOCIRowHeader* TOCIDeadCursor::Row(const TOCIBookmark* Bookmark)
{
    // No bookmark means the current row, which does not exist at either end; an explicit bookmark
    // is accepted there too. The header stays valid until its block is freed, because growing the
    // block list moves only the pointers to the blocks.
    const TOCIBookmark b = Bookmark ? *Bookmark : Position();
    if (!FActive || !ValidBookmark(b, false) || (!Bookmark && (FEof || FBof)))
        RaiseCode(oaeBufBadBookmark);
    return Header(b.Block, b.Row);
}

int TOCIDeadCursor::GetRowCount()
{
    // Counts the rows fetched so far, not the whole result: 20 fetched, 2 inserted and 1 deleted
    // give 21, and the next fetch raises it.
    return FFetchedCount + FInsertedCount - FDeletedCount;
}

int TOCIDeadCursor::GetRowNo()
{
    // A forward cursor reports the number of rows fetched so far, not the number of the row it
    // stands on.
    if (FEof || FUnidirectional)
        return GetRowCount();
    if (FBof || !IsPositioned())
        return 0;
    return Header(FBlock, FRow)->RecNo;
}

void TOCIDeadCursor::SetRowNo(int Value)
{
    CheckBidirectional();
    if (Value < 1)
        RaiseCode(oaeBufBadRecordNo);
    // With 10 rows per block, number 25 is looked for in block 2 at row 4.
    const int block = (Value - 1) / FRowsetSize, row = (Value - 1) % FRowsetSize;
    if (FAtEnd && block >= BlockCount())
        RaiseCode(oaeBufBadRecordNo);
    if (block < BlockCount()) {
        FBlock = block;
        FRow = row;
    } else {
        // The block is not loaded yet: start from the last loaded row and let the walk below fetch
        // up to it.
        FBlock = BlockCount() - 1;
        FRow = FRowsetSize - 1;
    }
    FEof = FBof = false;
    // A slot may hold a lower record number than its place suggests, so the walk goes on until the
    // number is reached or the rows end. Running out of rows here gives the end position, not an
    // error.
    while (!FEof && GetRowNo() < Value)
        MoveBy(1);
}

TOCIRowState TOCIDeadCursor::GetRowState()
{
    if (!IsPositioned())
        return rsEmpty;
    return static_cast<TOCIRowState>(Header(FBlock, FRow)->State);
}

bool TOCIDeadCursor::IsPositioned()
{
    return FActive && !FEof && !FBof && ValidBookmark(Position(), false);
}

TOCIRowHeader* TOCIDeadCursor::CurrentRow()
{
    return IsPositioned() ? Header(FBlock, FRow) : nullptr;
}

void TOCIDeadCursor::GotoBookmark(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    // A buffer is no place in the result; the row it was linked to by LinkBuffer is.
    if (h->State == rsDataSetBuffer && h->Link)
        h = h->Link;
    SetPosition(h->Position(), true);
}

void TOCIDeadCursor::SetPosition(const TOCIBookmark& Bookmark, bool Refresh)
{
    if (!ValidBookmark(Bookmark, true))
        RaiseCode(oaeBufBadBookmark);
    FBlock = Bookmark.Block;
    FRow = Bookmark.Row;
    FBof = FBlock == -1;
    FEof = FBlock == BlockCount();
    if (Refresh)
        MoveBy(0);
}

void TOCIDeadCursor::CheckBidirectional()
{
    // Raises only after FetchAll has been asked of a forward cursor with rows still to come. The
    // mark then stays until Close.
    if (FUnidirectional && FBackwardUsed)
        RaiseCode(oaeBufNeedsBidirectional);
}

int TOCIDeadCursor::CompareRowPositions(const TOCIBookmark& A, const TOCIBookmark& B)
{
    if (A.Block != B.Block)
        return A.Block < B.Block ? -1 : 1;
    if (A.Row != B.Row)
        return A.Row < B.Row ? -1 : 1;
    return 0;
}

bool TOCIDeadCursor::RowExists(const TOCIBookmark* Bookmark)
{
    if (!Bookmark)
        return IsPositioned();
    // Checks only that the slot lies in a loaded block; the slot may still be an empty one.
    return FActive && ValidBookmark(*Bookmark, false);
}

// --- Fields of a row

bool TOCIDeadCursor::ReadField(const TOCIBookmark* Bookmark, int Position, void* Dest,
                               ub4& Length)
{
    TOCIRowHeader* h = Row(Bookmark);
    Length = 0;
    return Point(Position, h->Block)->GetData(h->Row, Dest, dkField, &Length);
}

bool TOCIDeadCursor::ReadFieldAddress(const TOCIBookmark* Bookmark, int Position, ub4& Length,
                                      void*& Address)
{
    TOCIRowHeader* h = Row(Bookmark);
    return Point(Position, h->Block)->GetDataAddress(h->Row, Address, Length);
}

void TOCIDeadCursor::WriteField(const TOCIBookmark* Bookmark, int Position, int64_t Length,
                                const void* Source)
{
    // Writes straight into the slot: the row's state and the journal do not change. Tracked
    // changes go through a buffer and ModifyRow.
    TOCIRowHeader* h = Row(Bookmark);
    Point(Position, h->Block)->SetData(h->Row, Source, dkField, Length);
}

void TOCIDeadCursor::WriteFieldNull(const TOCIBookmark* Bookmark, int Position, bool Null)
{
    TOCIRowHeader* h = Row(Bookmark);
    Point(Position, h->Block)->SetIsNull(h->Row, Null);
}

TObject* TOCIDeadCursor::GetRowObject(const TOCIBookmark* Bookmark, int Position)
{
    TOCIRowHeader* h = Row(Bookmark);
    Defines(Position);
    TObject** slot = RowObjectSlot(Position, h);
    return slot ? *slot : nullptr;
}

void TOCIDeadCursor::SetRowObject(const TOCIBookmark* Bookmark, int Position, TObject* Object)
{
    // The former object in the slot is not deleted here. The new one is deleted with the row's
    // elements if the row's state owns its handles at that time.
    TOCIRowHeader* h = Row(Bookmark);
    Defines(Position);
    TObject** slot = RowObjectSlot(Position, h);
    if (!slot)
        RaiseCode(oaeCrsBadDefinePos);
    *slot = Object;
}

uint8_t TOCIDeadCursor::GetRowMark(const TOCIBookmark* Bookmark)
{
    return Row(Bookmark)->Mark;
}

void TOCIDeadCursor::SetRowMark(const TOCIBookmark* Bookmark, uint8_t Value)
{
    Row(Bookmark)->Mark = Value;
}

void TOCIDeadCursor::ResetLobs(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        // Nested cursors are left out, so only the large-object and file columns are reset.
        if (v && IsHandleType(v->DataType()) && !HasRowObjects(v->DataType())) {
            Point(p, h->Block)->ResetElement(h->Row);
        }
    }
}

// --- Row slots

TOCIRowHeader* TOCIDeadCursor::AllocRow(TOCIRowState State)
{
    TOCIRowHeader* found = nullptr;
    {
        // A position after the last of 3 blocks is block 3. If the search adds a block, 3 becomes
        // a real one, and the position is put back as 4.
        TSavedSettings saved(this, true);
        FVisibleStates = kOnlyEmpty;
        FNoFetch = true;
        bool search = true;
        // Row -1 lets the first step land on row 0, so the whole noted block is searched. MoveBy
        // stops only at empty slots here and cannot fetch.
        if (FFreeBlock >= 0 && FFreeBlock < BlockCount()) {
            FBlock = FFreeBlock;
            FRow = -1;
        } else if (FAtEnd && BlockCount() > 0) {
            FBlock = BlockCount() - 1;
            FRow = 0;
        } else {
            // With rows still to be fetched and no free slot noted, the loaded blocks count as
            // full and a new one is added.
            search = false;
        }
        if (search) {
            FEof = FBof = false;
            MoveBy(1);
            if (!FEof)
                found = Header(FBlock, FRow);
        }
        if (!found)
            found = Header(AllocBlock(), 0);
    }
    // The next search starts in this block, so a run of inserts fills it before another is added.
    FFreeBlock = found->Block;
    SetRowState(found, State);
    // The number follows from the slot: block 2, row 4 with 10 rows per block gives 25.
    found->RecNo = found->Block * FRowsetSize + found->Row + 1;
    found->Link = nullptr;
    found->Mark = 0;
    found->FormerState = rsEmpty;
    return found;
}

TOCIBookmark TOCIDeadCursor::AllocBuffer()
{
    return AllocRow(rsDataSetBuffer)->Position();
}

void TOCIDeadCursor::FreeRow(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    // An inserted row takes its journal entries with it: the next insert may reuse the slot.
    if (h->State == rsInserted && FJournal)
        FJournal->RemoveRow(this, h->Position());
    // Old-values pairs point at each other and both ends must be cut. A buffer's link runs one
    // way, so the partner is touched only when it points back.
    if (h->Link && h->Link->Link == h)
        h->Link->Link = nullptr;
    h->Link = nullptr;
    SetRowState(h, rsEmpty);
    NoteFreeRow(h->Block);
}

void TOCIDeadCursor::Release(TOCIRowHeader* Row)
{
    const TOCIBookmark b = Row->Position();
    FreeRow(&b);
}

void TOCIDeadCursor::ClearRowLink(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    // Leaves an unlinked buffer with null in every defined column.
    h->Link = nullptr;
    for (int p = 1; p <= DefineCount(); ++p)
        if (FDefines[static_cast<size_t>(p - 1)])
            Point(p, h->Block)->SetIsNull(h->Row, true);
}

void TOCIDeadCursor::LinkBuffer(const TOCIBookmark* Buffer, TOCIBookmark& Position,
                                TOCIRowInfo& Info)
{
    TOCIRowHeader* buffer = Row(Buffer);
    TOCIRowHeader* current = Row(nullptr);
    // One way only: the row does not know its buffer. GotoBookmark, NewValuesRow and OldValuesRow
    // follow this link from the buffer.
    buffer->Link = current;
    Position = current->Position();
    Info.State = static_cast<TOCIRowState>(current->State);
    Info.RecNo = FUnidirectional ? GetRowCount() : current->RecNo;
}

void TOCIDeadCursor::CopyRow(const TOCIBookmark& Source, const TOCIBookmark& Dest, bool Insert)
{
    TOCIRowHeader* s = Row(&Source);
    TOCIRowHeader* d = Row(&Dest);
    CopyValues(s, d, Insert);
}

void TOCIDeadCursor::CopyValues(TOCIRowHeader* Source, TOCIRowHeader* Dest, bool Insert,
                                bool Handles)
{
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        // Without Handles the handle columns are left to the caller, as ModifyRow does before it
        // moves them with MoveHandles.
        if (!v || (!Handles && IsHandleType(v->DataType())))
            continue;
        const bool handle = IsHandleType(v->DataType());
        void* address = nullptr;
        ub4 length = 0;
        const bool has = Point(p, Source->Block)->GetDataAddress(Source->Row, address, length);
        TObject** sourceObject = RowObjectSlot(p, Source);
        // On an insert with no handle in the buffer, the new row keeps the one it was just given
        // and the buffer shows the same handle, so its content can be reached through the buffer.
        if (Insert && handle && !*static_cast<void**>(address)) {
            // The new row's own fresh handle goes to the buffer instead.
            void* destAddress = nullptr;
            ub4 destLength = 0;
            Point(p, Dest->Block)->GetDataAddress(Dest->Row, destAddress, destLength);
            Point(p, Source->Block)->SetData(Source->Row, destAddress, dkNative);
            continue;
        }
        // Turns the variable to the destination block; the source address was taken before this. A
        // handle is copied even when the source has no data, because the handle is itself the
        // value.
        Point(p, Dest->Block);
        if (has || handle)
            v->SetData(Dest->Row, address, dkNative, length);
        else
            v->SetIsNull(Dest->Row, true);
        // Both rows now show the same object. Which of them deletes it depends on their states.
        if (sourceObject)
            *RowObjectSlot(p, Dest) = *sourceObject;
    }
}

TOCIRowHeader* TOCIDeadCursor::NewValuesRow(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    // A buffer is followed to its row and asked again. An old-values copy leads to its live row; a
    // deleted row gives just its link, which is null when it was deleted without an earlier
    // modification.
    switch (h->State) {
    case rsOldValues:
    case rsDeleted:
    case rsDelApplied:
        return h->Link;
    case rsDataSetBuffer:
        return h->Link ? NewValuesRow(&static_cast<const TOCIBookmark&>(h->Link->Position()))
                       : nullptr;
    case rsEmpty:
    case rsReleasing:
        return nullptr;
    default:
        return h;
    }
}

TOCIRowHeader* TOCIDeadCursor::OldValuesRow(const TOCIBookmark* Bookmark)
{
    TOCIRowHeader* h = Row(Bookmark);
    switch (h->State) {
    case rsModified:
    case rsModApplied:
        return h->Link;
    // A row modified before its deletion has its old values in the copy; one deleted unchanged
    // still holds them itself.
    case rsDeleted:
        return h->Link ? h->Link : h;
    case rsDataSetBuffer:
        return h->Link ? OldValuesRow(&static_cast<const TOCIBookmark&>(h->Link->Position()))
                       : nullptr;
    case rsEmpty:
    case rsReleasing:
        return nullptr;
    default:
        return h;
    }
}

// --- Navigation

bool TOCIDeadCursor::Accepted(const TOCIRowHeader* Row)
{
    if (!InRowStates(FVisibleStates, Row->State))
        return false;
    if (!FOnFilterRow || FVisibleStates == kOnlyEmpty)
        return true;
    bool accept = true;
    // The handler receives the cursor and not the row, so the position must already be on the row
    // under test, as MoveBy and ApplyRows see to.
    FOnFilterRow(this, accept);
    return accept;
}

void TOCIDeadCursor::MoveBy(int Count)
{
    // One step forward and one back settle the position on a visible row. From a visible row 5
    // that is 6 and back to 5; from a hidden row 5 it ends on 4. The forward step may fetch a
    // block.
    if (Count == 0) {
        MoveBy(1);
        MoveBy(-1);
        return;
    }
    // Kept for the handler below: a fetch or filter that raises leaves the position where it was.
    const int block0 = FBlock, row0 = FRow;
    const bool eof0 = FEof, bof0 = FBof;
    const int direction = Count < 0 ? -1 : 1;
    int steps = Count < 0 ? -Count : Count;
    // The end flags are worked out anew for the direction: stepping back leaves the end, and
    // stepping forward can go on after the end when more rows can be fetched.
    if (direction < 0) {
        FBof = FBlock == -1;
        FEof = false;
    } else {
        FBof = false;
        FEof = FBlock >= BlockCount() && FAtEnd;
    }
    // A slot search must not trigger the reuse of the single block, which would throw away the
    // rows in it.
    const bool reuse = FUnidirectional && FVisibleStates != kOnlyEmpty;
    try {
        while (steps > 0 && !FEof && !FBof) {
            if (direction > 0) {
                if (FBlock < 0) {
                    FBlock = 0;
                    FRow = 0;
                } else if (FBlock >= BlockCount()) {
                    FBlock = BlockCount();
                    FRow = 0;
                } else if (++FRow >= FRowsetSize) {
                    if (reuse) {
                        if (FAtEnd) {
                            FEof = true;
                            FBlock = BlockCount();
                            FRow = 0;
                            break;
                        }
                        // One block only: it takes the next rows in place of the ones read.
                        ClearBlock(0);
                        // Allowed only after ClearBlock has freed the elements and detached the
                        // variables. It wipes the headers too, so their block and row numbers are
                        // written again before the fetch.
                        std::memset(FBlocks[0], 0, FBlockSize);
                        for (int r = 0; r < FRowsetSize; ++r) {
                            Header(0, r)->Block = 0;
                            Header(0, r)->Row = r;
                        }
                        FBlock = 0;
                        FRow = 0;
                        const int before = FFetchedCount;
                        FetchBlock(0);
                        if (FAtEnd && FFetchedCount == before) {
                            FEof = true;
                            FBlock = BlockCount();
                            break;
                        }
                    } else {
                        ++FBlock;
                        FRow = 0;
                    }
                }
                if (FBlock == BlockCount()) {
                    // Slot searches and the walks of apply and commit stop at the loaded rows.
                    if (FAtEnd || FVisibleStates == kOnlyEmpty || FNoFetch || !FStatement) {
                        FEof = true;
                        break;
                    }
                    // The new block gets the index FBlock already has, so the position is on its
                    // first row without a further step.
                    const int b = AllocBlock();
                    FetchBlock(b);
                    if (BlockCount() == b) { // no row came: the block is gone again
                        FEof = true;
                        break;
                    }
                }
            } else {
                // From after the last row the first step back lands on the last slot. With no
                // blocks that gives block -1 and so the beginning.
                if (FBlock >= BlockCount()) {
                    FBlock = BlockCount() - 1;
                    FRow = FRowsetSize - 1;
                } else if (--FRow < 0) {
                    --FBlock;
                    FRow = FRowsetSize - 1;
                }
                if (FBlock < 0) {
                    FBlock = -1;
                    FRow = FRowsetSize - 1;
                    FBof = true;
                    break;
                }
            }
            // Only rows that pass count as steps: two steps from row 3 with row 4 hidden visit 4,
            // 5 and 6 and end on 6.
            if (Accepted(Header(FBlock, FRow)))
                --steps;
        }
    } catch (...) {
        FBlock = block0;
        FRow = row0;
        FEof = eof0;
        FBof = bof0;
        throw;
    }
}

void TOCIDeadCursor::First(bool NoMove)
{
    CheckBidirectional();
    FBlock = -1;
    FRow = FRowsetSize - 1;
    FEof = false;
    FBof = true;
    if (!NoMove)
        MoveBy(1);
    // The beginning is reported only when no row is visible. With NoMove both flags end up false,
    // although the position is still before the first row.
    FBof = FEof;
}

void TOCIDeadCursor::Last(bool NoMove)
{
    CheckBidirectional();
    FetchAll();
    FBlock = BlockCount();
    FRow = 0;
    FBof = false;
    FEof = true;
    if (!NoMove)
        MoveBy(-1);
    // The mirror image of First: the end flag stays only when the step back found no visible row.
    FEof = FBof;
}

void TOCIDeadCursor::FetchAll()
{
    CheckBidirectional();
    if (FUnidirectional && !FAtEnd) {
        // Fetching everything would need more than the one block a forward cursor keeps.
        FBackwardUsed = true;
        CheckBidirectional();
    }
    // Blocks are added behind the loaded ones and the current position is not moved.
    while (!FAtEnd && FStatement) {
        const int b = AllocBlock();
        FetchBlock(b);
        if (BlockCount() == b)
            break;
    }
}

// --- Changes

void TOCIDeadCursor::CheckChange() const
{
    // Blocks changes from inside an apply handler, which would disturb the walk in progress. The
    // handler for applying is required even when updates are cached, before any row is touched.
    if (FApplying)
        RaiseCode(oaeBufApplyRecursive);
    if (!FOnApplyRow)
        RaiseCode(oaeBufApplyNeedsCallback);
}

void TOCIDeadCursor::RecordChanged(TOCIRowHeader* Row)
{
    FModified = true;
    const TOCIBookmark b = Row->Position();
    if (FCachedUpdates) {
        // Moves the cursor to the changed row first; the immediate path below leaves the position
        // alone.
        SetPosition(b, true);
        if (FJournal)
            FJournal->Add(this, b);
        return;
    }
    // Applied and committed at once; a refusal is undone by the operation that made the change.
    ApplyRows(Row);
    CommitUpdates(&b);
}

TOCIBookmark TOCIDeadCursor::InsertRow(const TOCIBookmark& Buffer)
{
    CheckChange();
    TOCIRowHeader* buffer = Row(&Buffer);
    // Remembered so that a refused insert can also give back a block it had to add.
    const int blocks = BlockCount();
    TOCIRowHeader* r = AllocRow(rsInserted);
    bool counted = false;
    try {
        CopyValues(buffer, r, true);
        ++FInsertedCount;
        counted = true;
        RecordChanged(r);
    } catch (...) {
        // The count is taken back only if it was raised, as copying the values may fail first.
        if (counted)
            --FInsertedCount;
        Release(r);
        if (BlockCount() > blocks && r->Block == BlockCount() - 1)
            FreeLastBlock();
        throw;
    }
    return r->Position();
}

void TOCIDeadCursor::ModifyRow(const TOCIBookmark* Bookmark, const TOCIBookmark& Buffer)
{
    CheckChange();
    TOCIRowHeader* r = Row(Bookmark);
    TOCIRowHeader* buffer = Row(&Buffer);
    // A bookmark on an old-values copy stands for the live row it belongs to.
    if (r->State == rsOldValues && r->Link)
        r = r->Link;
    if (r->State == rsEmpty || r->State == rsDataSetBuffer || r->State == rsOldValues)
        RaiseCode(oaeBufCannotModify);
    const TOCIRowState state = static_cast<TOCIRowState>(r->State);
    TOCIRowHeader* const link = r->Link;
    const int blocks = BlockCount();
    TOCIRowHeader* copy = nullptr;      // the old-values copy made here
    TOCIRowHeader* before = nullptr;    // the values of an in-place change, for its undo
    TOCIRowHeader* linkBefore = nullptr; // and those of an applied row's copy
    auto snapshot = [this](TOCIRowHeader* Of) {
        // An rsReleasing row owns no handles, so it can hold a plain copy of them and be released
        // without freeing what the row still uses.
        TOCIRowHeader* s = AllocRow(rsReleasing);
        CopyValues(Of, s, false);
        return s;
    };
    try {
        switch (state) {
        // Already pending, so the change goes in place. The state and any old-values copy stay,
        // and the copy keeps the values from before the first change.
        case rsInserted:
        case rsModified:
            before = snapshot(r);
            break;
        case rsModApplied:
            // Applied but not committed: the values just applied become the old values of the next
            // change, so the existing copy is overwritten and the row is pending again.
            before = snapshot(r);
            if (link) {
                linkBefore = snapshot(link);
                CopyValues(r, link, false);
            }
            SetRowState(r, rsModified);
            break;
        default:
            copy = AllocRow(rsOldValues);
            copy->Link = r;
            copy->RecNo = r->RecNo;
            CopyValues(r, copy, false, false);
            // Has to come before the change to rsModified, which would otherwise free the handles
            // the copy is meant to keep.
            MoveHandles(r, copy);
            // CancelRow brings the row back to this state, for example to rsInsApplied for an
            // insert applied but not yet committed.
            r->FormerState = state;
            SetRowState(r, rsModified);
            r->Link = copy;
            break;
        }
        CopyValues(buffer, r, false);
        RecordChanged(r);
    } catch (...) {
        if (copy) {
            RestoreFromCopy(r, copy, state);
        } else {
            if (before)
                CopyValues(before, r, false);
            if (linkBefore)
                CopyValues(linkBefore, link, false);
            SetRowState(r, state);
        }
        // RestoreFromCopy cuts the link, so the former one is set again on both paths.
        r->Link = link;
        if (before)
            Release(before);
        if (linkBefore)
            Release(linkBefore);
        // Gives back the blocks this call added, from the end, as long as they are completely
        // empty. Blocks that existed before stay.
        while (BlockCount() > blocks && FFreeBlock >= blocks) {
            bool empty = true;
            for (int i = 0; i < FRowsetSize && empty; ++i)
                empty = Header(BlockCount() - 1, i)->State == rsEmpty;
            if (!empty)
                break;
            FreeLastBlock();
        }
        throw;
    }
    if (before)
        Release(before);
    if (linkBefore)
        Release(linkBefore);
}

void TOCIDeadCursor::DeleteRow(const TOCIBookmark* Bookmark)
{
    CheckChange();
    TOCIRowHeader* r = Row(Bookmark);
    if (r->State == rsOldValues && r->Link)
        r = r->Link;
    switch (r->State) {
    case rsEmpty:
    case rsDataSetBuffer:
    case rsOldValues:
        RaiseCode(oaeBufCannotModify);
    // The pending insert and the delete cancel each other: the slot is freed, its journal entries
    // go with it, and no handler is asked.
    case rsInserted:
        Release(r);
        --FInsertedCount;
        return;
    case rsUnchanged:
    case rsModified:
    case rsInsApplied:
    case rsModApplied: {
        const TOCIRowState state = static_cast<TOCIRowState>(r->State);
        // The row stays in its slot as deleted until the commit frees it, so a cancel can still
        // bring it back.
        SetRowState(r, rsDeleted);
        ++FDeletedCount;
        try {
            RecordChanged(r);
        } catch (...) {
            SetRowState(r, state);
            --FDeletedCount;
            throw;
        }
        return;
    }
    // Deleting a row that is already deleted changes nothing.
    default:
        return;
    }
}

// The address of a handle column's slot in Row.
void** TOCIDeadCursor::HandleSlot(int Position, TOCIRowHeader* Row)
{
    void* address = nullptr;
    ub4 length = 0;
    Point(Position, Row->Block)->GetDataAddress(Row->Row, address, length);
    return static_cast<void**>(address);
}

// A handle is the value itself: the old-values copy takes the row's handles instead of its
// own new ones, and the row, about to hold the new values, owns none.
void TOCIDeadCursor::MoveHandles(TOCIRowHeader* Row, TOCIRowHeader* Copy)
{
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        if (!v || !IsHandleType(v->DataType()))
            continue;
        v = Point(p, Copy->Block);
        // The copy's own new handles must go before their slots are overwritten, or nothing would
        // free them.
        v->FreeElementHandles(Copy->Row, true);
        void** from = HandleSlot(p, Row);
        *HandleSlot(p, Copy) = *from;
        *from = nullptr;
        if (TObject** object = RowObjectSlot(p, Row)) {
            *RowObjectSlot(p, Copy) = *object;
            *object = nullptr;
        }
    }
}

// A committed modification becomes a plain row again: it takes over the copy's handles where
// it holds them still, and gets new ones only where it holds others it does not own.
void TOCIDeadCursor::TakeHandles(TOCIRowHeader* Row, TOCIRowHeader* Copy)
{
    // Set directly, because SetRowState would see a row starting to own handles and allocate new
    // ones over those it holds.
    Row->State = rsUnchanged;
    for (int p = 1; p <= DefineCount(); ++p) {
        TOCIVariable* v = FDefines[static_cast<size_t>(p - 1)];
        if (!v || !IsHandleType(v->DataType()))
            continue;
        void** own = HandleSlot(p, Copy);
        // Clearing the copy's slot hands over ownership: the release of the copy that follows
        // finds nothing to free here.
        if (*HandleSlot(p, Row) == *own && *own) {
            *own = nullptr;
            if (TObject** object = RowObjectSlot(p, Copy))
                *object = nullptr;
        } else {
            Point(p, Row->Block)->AllocElementHandles(Row->Row, true);
            if (TObject** object = RowObjectSlot(p, Row))
                *object = nullptr;
        }
    }
}

// The old values go back into the row's own slot, with the handles the copy owned, and the
// copy is let go.
void TOCIDeadCursor::RestoreFromCopy(TOCIRowHeader* Row, TOCIRowHeader* Copy, TOCIRowState State)
{
    CopyValues(Copy, Row, false);
    // When both states own handles, the two rows hold the same ones at this point. Writing the
    // states directly and letting the copy go as rsReleasing leaves them to the row alone.
    const bool transfer = OwnsHandles(Copy->State) && OwnsHandles(State);
    if (transfer) {
        Row->State = State;
        Copy->State = rsReleasing;
    } else {
        SetRowState(Row, State);
    }
    Copy->Link = nullptr;
    Row->Link = nullptr;
    Release(Copy);
}

TOCIUpdateAction TOCIDeadCursor::AskApplyRow()
{
    TOCIUpdateAction action;
    do {
        // Each call starts from failure: a handler that says nothing never repeats itself.
        action = uaFail;
        try {
            FOnApplyRow(this, action);
        } catch (const Exception& e) {
            // Without an error handler the exception goes on to the caller. With one, the
            // handler's action decides: rethrow, ask again, or hand the action to ApplyRows.
            if (!FOnApplyError)
                throw;
            FOnApplyError(this, e, action);
            if (action == uaReRaise)
                throw;
        }
    } while (action == uaRetry);
    return action;
}

void TOCIDeadCursor::ApplyUpdates(const TOCIBookmark* Bookmark)
{
    CheckChange();
    ApplyRows(Bookmark ? Row(Bookmark) : nullptr);
}

void TOCIDeadCursor::ApplyRows(TOCIRowHeader* Only)
{
    CheckChange();
    bool skipped = false;
    {
        // The position comes back even when a refused row raises, though the walk moves it to each
        // row it asks about.
        TSavedSettings saved(this, true);
        FVisibleStates = kChangedStates;
        FApplying = true;
        FNoFetch = true;
        auto apply = [&](TOCIRowHeader* h) {
            if (!InRowStates(kChangedStates, h->State))
                return;
            // The handler gets only the cursor and finds the row through the current position.
            FBlock = h->Block;
            FRow = h->Row;
            FEof = FBof = false;
            // A walk over all rows asks the row test, as navigation does: a filter may limit
            // the rows applied. What it passes over stays pending.
            if (!Only && !Accepted(h)) {
                skipped = true;
                return;
            }
            const TOCIUpdateAction action = AskApplyRow();
            switch (action) {
            case uaApplied:
                // Each applied state owns handles exactly when the pending state before it did, so
                // no element is allocated or freed here.
                SetRowState(h, h->State == rsInserted   ? rsInsApplied
                               : h->State == rsModified ? rsModApplied
                                                        : rsDelApplied);
                break;
            case uaSkip:
                skipped = true;
                break;
            default:
                // Every change not written stays pending, to be corrected and applied again;
                // the rows written before this one stay applied.
                if (action == uaAbort)
                    Abort();
                RaiseCode(oaeBufApplyFailed);
            }
        };
        if (Only)
            apply(Only);
        else
            ForEachRow(apply);
    }
    // Rows passed over are still pending. When a row is refused the raise skips this line and the
    // flag keeps its value.
    FModified = skipped;
}

template <typename F> void TOCIDeadCursor::ForEachRow(F&& Fn)
{
    // The block count is read at every step, because Fn may change the number of blocks. Slots are
    // visited in memory order, empty ones included.
    for (int b = 0; b < BlockCount(); ++b)
        for (int r = 0; r < FRowsetSize && b < BlockCount(); ++r)
            Fn(Header(b, r));
}

// Fn on every row, then the cursor's journal entries go in one pass, not one pass per row.
template <typename F> void TOCIDeadCursor::ForEveryRowThenJournal(F&& Fn)
{
    // While the pointer is null, FreeRow does not search the journal for each inserted row. After
    // an exception the pointer returns and the entries stay.
    TOCIUpdatesJournal* journal = FJournal;
    FJournal = nullptr;
    try {
        ForEachRow(Fn);
    } catch (...) {
        FJournal = journal;
        throw;
    }
    FJournal = journal;
    if (FJournal)
        FJournal->RemoveCursor(this);
}

void TOCIDeadCursor::CommitRow(TOCIRowHeader* Row)
{
    switch (Row->State) {
    case rsInsApplied:
        SetRowState(Row, rsUnchanged);
        break;
    case rsModApplied: {
        TOCIRowHeader* copy = Row->Link;
        Row->Link = nullptr;
        // Before the copy is released, since the release frees every handle the copy still owns.
        if (copy)
            TakeHandles(Row, copy);
        else
            SetRowState(Row, rsUnchanged);
        if (copy) {
            copy->Link = nullptr;
            Release(copy);
        }
        break;
    }
    case rsDelApplied:
        if (Row->Link) {
            TOCIRowHeader* copy = Row->Link;
            Row->Link = nullptr;
            copy->Link = nullptr;
            Release(copy);
        }
        // FDeletedCount stays raised, because the fetched or inserted count still includes the
        // row: 10 fetched and 1 deleted remain 9.
        Release(Row);
        break;
    default:
        break;
    }
    if (FCachedUpdates)
        Row->Mark = 0;
}

void TOCIDeadCursor::CommitUpdates(const TOCIBookmark* Bookmark)
{
    {
        TSavedSettings saved(this, true);
        FVisibleStates = kAllStates;
        FNoFetch = true;
        if (Bookmark) {
            TOCIRowHeader* h = Row(Bookmark);
            CommitRow(h);
            if (FJournal)
                FJournal->RemoveRow(this, h->Position());
        } else {
            ForEveryRowThenJournal([this](TOCIRowHeader* h) { CommitRow(h); });
        }
    }
    FModified = false;
}

void TOCIDeadCursor::CancelRow(TOCIRowHeader* Row)
{
    switch (Row->State) {
    case rsInserted:
        Release(Row);
        --FInsertedCount;
        break;
    case rsDeleted:
    case rsModified:
        if (Row->State == rsDeleted)
            --FDeletedCount;
        // A row without a copy was deleted with its values intact, so a change of state is enough
        // to restore it.
        if (Row->Link)
            RestoreFromCopy(Row, Row->Link, static_cast<TOCIRowState>(Row->FormerState));
        else
            SetRowState(Row, rsUnchanged);
        break;
    default:
        break;
    }
    if (FCachedUpdates)
        Row->Mark = 0;
}

void TOCIDeadCursor::CancelUpdates(const TOCIBookmark* Bookmark)
{
    TOCIBookmark restored{0, 0};
    {
        // The position is not saved, because the row under it may be an insert that vanishes here.
        TSavedSettings saved(this, false);
        FVisibleStates = kAllStates;
        FNoFetch = true;
        if (Bookmark) {
            TOCIRowHeader* h = Row(Bookmark);
            if (h->State == rsOldValues && h->Link)
                h = h->Link;
            restored = h->Position();
            CancelRow(h);
            if (FJournal)
                FJournal->RemoveRow(this, restored);
        } else {
            ForEveryRowThenJournal([this](TOCIRowHeader* h) {
                // A copy is released through the live row that links to it.
                if (h->State != rsOldValues)
                    CancelRow(h);
            });
        }
    }
    FModified = false;
    // Done after the saved settings are back, so the walk sees the caller's visible rows. One
    // cancelled row keeps the cursor near its slot; cancelling all goes to the first row, without
    // the check that First makes.
    if (Bookmark) {
        SetPosition(restored, true);
    } else {
        FBlock = -1;
        FRow = FRowsetSize - 1;
        FEof = false;
        MoveBy(1);
        FBof = FEof;
    }
}

void TOCIDeadCursor::SetCachedUpdates(bool Value)
{
    if (Value == FCachedUpdates)
        return;
    if (Value) {
        CheckBidirectional();
        // Cached updates are refused when any column holds a handle.
        for (TOCIVariable* v : FDefines)
            if (v && IsHandleType(v->DataType()))
                RaiseCode(oaeCrsCachedWithBlob);
        FCachedUpdates = true;
        return;
    }
    if (FJournal)
        FJournal->RemoveCursor(this);
    // Turning caching off discards what is still pending; it does not apply it.
    if (FActive)
        CancelUpdates(nullptr);
    FCachedUpdates = false;
}

void TOCIDeadCursor::SetJournal(TOCIUpdatesJournal* Value)
{
    if (Value == FJournal)
        return;
    // Pending changes are cancelled while the old journal is still set, so their entries leave
    // that journal and none reach the new one.
    if (FActive)
        CancelUpdates(nullptr);
    if (FJournal)
        FJournal->RemoveCursor(this);
    FJournal = Value;
}

// ---------------------------------------------------------------------------------------------
// TOCIUpdatesJournal

TOCIUpdatesJournal::~TOCIUpdatesJournal()
{
    Clear();
}

void TOCIUpdatesJournal::Clear()
{
    std::lock_guard<std::mutex> guard(FLock);
    FEntries.clear();
    FNextId = 0;
}

void TOCIUpdatesJournal::Add(TOCIDeadCursor* Cursor, const TOCIBookmark& Row)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Nothing is merged: a row changed twice has two entries, in the order of the changes.
    FEntries.push_back({FNextId++, Cursor, Row});
}

void TOCIUpdatesJournal::RemoveCursor(TOCIDeadCursor* Cursor)
{
    std::lock_guard<std::mutex> guard(FLock);
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [Cursor](const TEntry& e) { return e.Cursor == Cursor; }),
                   FEntries.end());
}

void TOCIUpdatesJournal::RemoveRow(TOCIDeadCursor* Cursor, const TOCIBookmark& Row)
{
    std::lock_guard<std::mutex> guard(FLock);
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [Cursor, &Row](const TEntry& e) {
                                      // The cursor is compared first, as the same block and row
                                      // numbers occur in other cursors too. All entries of the row
                                      // go.
                                      return e.Cursor == Cursor &&
                                             Cursor->CompareRowPositions(e.Row, Row) == 0;
                                  }),
                   FEntries.end());
}

std::vector<TOCIUpdatesJournal::TEntry> TOCIUpdatesJournal::Entries() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // A copy made under the lock, so the caller can walk it while entries come and go; it does not
    // follow later changes.
    return FEntries;
}

int TOCIUpdatesJournal::Count() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FEntries.size());
}
