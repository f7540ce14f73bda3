// The client-side record buffer under the data sets: rows of an executed statement fetched a
// block at a time straight into the define variables' memory, navigation over them, and the
// rows changed in the buffer with their values from before the change (cached updates).
#pragma once

#include "framework/System.h"
#include "oracle/OciLibWrapper.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

class TOCIDeadCursor;
class TOCIUpdatesJournal;

enum TOCIRowState : uint8_t {
    rsEmpty, rsUnchanged, rsOldValues, rsInserted, rsModified, rsDeleted, rsInsApplied,
    rsModApplied, rsDelApplied, rsDataSetBuffer, rsReleasing
};
// A set of row states, one bit per state.
using TOCIRowStates = uint16_t;
constexpr TOCIRowStates RowStates(std::initializer_list<TOCIRowState> States)
{
    TOCIRowStates r = 0;
    for (TOCIRowState s : States)
        r = static_cast<TOCIRowStates>(r | (1u << s));
    return r;
}
constexpr bool InRowStates(TOCIRowStates Set, int State) { return (Set >> State) & 1u; }
constexpr TOCIRowStates kDefaultVisibleStates =
    RowStates({rsUnchanged, rsInserted, rsModified, rsInsApplied, rsModApplied}); // 218

enum TOCIUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied, uaReRaise };

// A row's place: block index and row index. Block -1 is before the first row, block = the
// block count after the last.
struct TOCIBookmark
{
    int32_t Block;
    int32_t Row;
};
static_assert(sizeof(TOCIBookmark) == 8);

// The header in front of a block's values for each of its rows.
struct TOCIRowHeader
{
    int32_t Block;
    int32_t Row;
    int32_t RecNo;
    uint8_t State;
    uint8_t Mark;         // the data set's
    uint8_t FormerState;  // what a modified row was before its first change
    TOCIRowHeader* Link;
    TOCIBookmark Position() const { return {Block, Row}; }
};

// What LinkBuffer tells of the row it linked to.
struct TOCIRowInfo
{
    TOCIRowState State;
    int RecNo;
};

using TOCIFilterRowEvent = std::function<void(TObject* Sender, bool& Accept)>;
using TOCIApplyRowEvent = std::function<void(TObject* Sender, TOCIUpdateAction& Action)>;
using TOCIApplyErrorEvent =
    std::function<void(TObject* Sender, const Exception& E, TOCIUpdateAction& Action)>;

// The define list, the navigation flags, the callbacks and the cached-updates switch. The
// define variables belong to the caller; the cursor points them at its memory.
class TOCICursor : public TObject
{
public:
    TOCICursor();
    ~TOCICursor() override;
    std::string ClassName() const override { return "TOCICursor"; }

    // "CRTD" while the object lives, "DSTR" after its destructor: for a debugger's eyes only.
    const char* Marker() const { return FMarker; }

    void AddDefine(TOCIVariable* Variable);    // OAE51 on an active cursor
    void RemoveDefine(int Position);           // OAE51 on an active cursor, OAE53
    TOCIVariable* Defines(int Position) const; // OAE53 outside 1..count and for a gap
    int DefineCount() const { return static_cast<int>(FDefines.size()); }

    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool AtEnd() const { return FAtEnd; }
    bool CachedUpdates() const { return FCachedUpdates; }
    virtual void SetCachedUpdates(bool Value) = 0;
    bool Applying() const { return FApplying; }
    bool Modified() const { return FModified; }
    TOCIRowStates VisibleStates() const { return FVisibleStates; }
    void SetVisibleStates(TOCIRowStates Value) { FVisibleStates = Value; }
    TOCIUpdatesJournal* Journal() const { return FJournal; }
    virtual void SetJournal(TOCIUpdatesJournal* Value) = 0;

    const TOCIFilterRowEvent& OnFilterRow() const { return FOnFilterRow; }
    void SetOnFilterRow(TOCIFilterRowEvent Value) { FOnFilterRow = std::move(Value); }
    const TOCIApplyRowEvent& OnApplyRow() const { return FOnApplyRow; }
    void SetOnApplyRow(TOCIApplyRowEvent Value) { FOnApplyRow = std::move(Value); }
    const TOCIApplyErrorEvent& OnApplyError() const { return FOnApplyError; }
    void SetOnApplyError(TOCIApplyErrorEvent Value) { FOnApplyError = std::move(Value); }

    // The operations the data sets call. A bookmark argument may be nullptr: the current row.
    virtual int GetRowNo() = 0;
    virtual void SetRowNo(int Value) = 0;
    virtual bool GetActive() = 0;
    virtual int GetRowCount() = 0;
    virtual TOCIRowState GetRowState() = 0;
    virtual bool IsPositioned() = 0;
    virtual TOCIRowHeader* CurrentRow() = 0;
    virtual void GotoBookmark(const TOCIBookmark* Bookmark) = 0;
    virtual int BookmarkSize() = 0;
    virtual void SetPosition(const TOCIBookmark& Bookmark, bool Refresh) = 0;
    virtual void CheckBidirectional() = 0;
    virtual bool ReadField(const TOCIBookmark* Bookmark, int Position, void* Dest, ub4& Length) = 0;
    virtual bool ReadFieldAddress(const TOCIBookmark* Bookmark, int Position, ub4& Length,
                                  void*& Address) = 0;
    virtual void WriteField(const TOCIBookmark* Bookmark, int Position, int64_t Length,
                            const void* Source) = 0;
    virtual void WriteFieldNull(const TOCIBookmark* Bookmark, int Position, bool Null) = 0;
    virtual TObject* GetRowObject(const TOCIBookmark* Bookmark, int Position) = 0;
    virtual void SetRowObject(const TOCIBookmark* Bookmark, int Position, TObject* Object) = 0;
    virtual TOCIBookmark AllocBuffer() = 0;
    virtual void FreeRow(const TOCIBookmark* Bookmark) = 0;
    virtual void ClearRowLink(const TOCIBookmark* Bookmark) = 0;
    virtual void LinkBuffer(const TOCIBookmark* Buffer, TOCIBookmark& Position,
                            TOCIRowInfo& Info) = 0;
    virtual void DeleteRow(const TOCIBookmark* Bookmark) = 0;
    virtual void ModifyRow(const TOCIBookmark* Bookmark, const TOCIBookmark& Buffer) = 0;
    virtual TOCIBookmark InsertRow(const TOCIBookmark& Buffer) = 0;
    virtual int CompareRowPositions(const TOCIBookmark& A, const TOCIBookmark& B) = 0;
    virtual bool RowExists(const TOCIBookmark* Bookmark) = 0;
    virtual void CopyRow(const TOCIBookmark& Source, const TOCIBookmark& Dest, bool Insert) = 0;
    virtual void ResetLobs(const TOCIBookmark* Bookmark) = 0;
    virtual uint8_t GetRowMark(const TOCIBookmark* Bookmark) = 0;
    virtual void SetRowMark(const TOCIBookmark* Bookmark, uint8_t Value) = 0;
    virtual void RequireBidirectional() = 0;
    virtual void Close();
    virtual void MoveBy(int Count) = 0;
    virtual void First(bool NoMove = false) = 0;
    virtual void Last(bool NoMove = false) = 0;
    virtual void FetchAll();
    virtual TOCIRowHeader* NewValuesRow(const TOCIBookmark* Bookmark) = 0;
    virtual TOCIRowHeader* OldValuesRow(const TOCIBookmark* Bookmark) = 0;
    virtual void ApplyUpdates(const TOCIBookmark* Bookmark) = 0;
    virtual void CancelUpdates(const TOCIBookmark* Bookmark) = 0;
    virtual void CommitUpdates(const TOCIBookmark* Bookmark) = 0;

protected:
    virtual bool Active() const = 0;
    // OAE51 while active.
    void CheckClosed() const;

    char FMarker[4];
    std::vector<TOCIVariable*> FDefines;
    bool FEof = false, FBof = false, FAtEnd = true;
    bool FCachedUpdates = false, FApplying = false, FModified = false;
    TOCIRowStates FVisibleStates = kDefaultVisibleStates;
    TOCIFilterRowEvent FOnFilterRow;
    TOCIApplyRowEvent FOnApplyRow;
    TOCIApplyErrorEvent FOnApplyError;
    TOCIUpdatesJournal* FJournal = nullptr;
};

class TOCIDeadCursor : public TOCICursor
{
public:
    TOCIDeadCursor();
    ~TOCIDeadCursor() override;
    std::string ClassName() const override { return "TOCIDeadCursor"; }

    // Statement may be nullptr: a buffer of inserted rows only. FetchExact > 0 fetches exactly
    // that many rows in one block, -1 fetches every row at once.
    void Open(TOCIStatement* Statement, TOCIService* Service, int RowsetSize, int FetchExact,
              bool Unidirectional, bool MoveToFirst);

    TOCIStatement* Statement() const { return FStatement; }
    int RowsetSize() const { return FRowsetSize; }
    int BlockCount() const { return static_cast<int>(FBlocks.size()); }
    // Bytes of one block.
    size_t BlockSize() const { return FBlockSize; }
    TOCIBookmark Position() const { return {FBlock, FRow}; }
    int InsertedCount() const { return FInsertedCount; }
    int DeletedCount() const { return FDeletedCount; }
    bool Unidirectional() const { return FUnidirectional; }
    bool BackwardUsed() const { return FBackwardUsed; }
    bool NoFetch() const { return FNoFetch; }
    void SetNoFetch(bool Value) { FNoFetch = Value; }

    void SetCachedUpdates(bool Value) override;
    void SetJournal(TOCIUpdatesJournal* Value) override;
    // A free row of the buffer, given the state; a new block when no block has room.
    TOCIRowHeader* AllocRow(TOCIRowState State);
    void RecordChanged(TOCIRowHeader* Row);

    int GetRowNo() override;
    void SetRowNo(int Value) override;
    bool GetActive() override { return FActive; }
    int GetRowCount() override;
    TOCIRowState GetRowState() override;
    bool IsPositioned() override;
    TOCIRowHeader* CurrentRow() override;
    void GotoBookmark(const TOCIBookmark* Bookmark) override;
    int BookmarkSize() override { return sizeof(TOCIBookmark); }
    void SetPosition(const TOCIBookmark& Bookmark, bool Refresh) override;
    void CheckBidirectional() override;
    bool ReadField(const TOCIBookmark* Bookmark, int Position, void* Dest, ub4& Length) override;
    bool ReadFieldAddress(const TOCIBookmark* Bookmark, int Position, ub4& Length,
                          void*& Address) override;
    void WriteField(const TOCIBookmark* Bookmark, int Position, int64_t Length,
                    const void* Source) override;
    void WriteFieldNull(const TOCIBookmark* Bookmark, int Position, bool Null) override;
    TObject* GetRowObject(const TOCIBookmark* Bookmark, int Position) override;
    void SetRowObject(const TOCIBookmark* Bookmark, int Position, TObject* Object) override;
    TOCIBookmark AllocBuffer() override;
    void FreeRow(const TOCIBookmark* Bookmark) override;
    void ClearRowLink(const TOCIBookmark* Bookmark) override;
    void LinkBuffer(const TOCIBookmark* Buffer, TOCIBookmark& Position, TOCIRowInfo& Info) override;
    void DeleteRow(const TOCIBookmark* Bookmark) override;
    void ModifyRow(const TOCIBookmark* Bookmark, const TOCIBookmark& Buffer) override;
    TOCIBookmark InsertRow(const TOCIBookmark& Buffer) override;
    int CompareRowPositions(const TOCIBookmark& A, const TOCIBookmark& B) override;
    bool RowExists(const TOCIBookmark* Bookmark) override;
    void CopyRow(const TOCIBookmark& Source, const TOCIBookmark& Dest, bool Insert) override;
    void ResetLobs(const TOCIBookmark* Bookmark) override;
    uint8_t GetRowMark(const TOCIBookmark* Bookmark) override;
    void SetRowMark(const TOCIBookmark* Bookmark, uint8_t Value) override;
    void RequireBidirectional() override { FBackwardUsed = true; }
    void Close() override;
    void MoveBy(int Count) override;
    void First(bool NoMove = false) override;
    void Last(bool NoMove = false) override;
    void FetchAll() override;
    TOCIRowHeader* NewValuesRow(const TOCIBookmark* Bookmark) override;
    TOCIRowHeader* OldValuesRow(const TOCIBookmark* Bookmark) override;
    void ApplyUpdates(const TOCIBookmark* Bookmark) override;
    void CancelUpdates(const TOCIBookmark* Bookmark) override;
    void CommitUpdates(const TOCIBookmark* Bookmark) override;

    // The one way a row changes state: it keeps the handle elements of the row with the
    // states that own them (rsUnchanged, rsOldValues, rsInserted, rsDeleted, rsInsApplied,
    // rsDelApplied).
    void SetRowState(TOCIRowHeader* Row, TOCIRowState State);
    static bool OwnsHandles(int State);

protected:
    bool Active() const override { return FActive; }

private:
    struct TSavedSettings;
    struct TLayoutEntry
    {
        size_t Offset = 0;        // of the value block
        size_t ObjectOffset = 0;  // of the row objects; 0 for a column without
    };

    // The header of a bookmarked row: OAE63 unless it names a row slot of an existing block.
    TOCIRowHeader* Row(const TOCIBookmark* Bookmark);
    TOCIRowHeader* Header(int Block, int Row) const;
    bool ValidBookmark(const TOCIBookmark& B, bool Loose) const;
    // Points the define variable at Block's memory; OAE53 for a gap.
    TOCIVariable* Point(int Position, int Block);
    void Detach(size_t Index);
    TObject** RowObjectSlot(int Position, const TOCIRowHeader* Row) const;
    static bool IsHandleType(TOCIVarDataType Type);
    static bool HasRowObjects(TOCIVarDataType Type);

    void ComputeLayout();
    int AllocBlock();
    void PrepareBlock(int Block, bool Define);
    void ClearBlock(int Block);
    void FreeLastBlock();
    void FetchBlock(int Block);
    void AfterFetch(int Block);
    void FreeRowElements(TOCIRowHeader* Row, bool Owned);
    void AllocRowElements(TOCIRowHeader* Row);
    void Release(TOCIRowHeader* Row);
    void NoteFreeRow(int Block);
    bool Accepted(const TOCIRowHeader* Row);

    void CheckChange() const;
    void ApplyRows(TOCIRowHeader* Row);
    TOCIUpdateAction AskApplyRow();
    void CommitRow(TOCIRowHeader* Row);
    void CancelRow(TOCIRowHeader* Row);
    void RestoreFromCopy(TOCIRowHeader* Row, TOCIRowHeader* Copy, TOCIRowState State);
    void CopyValues(TOCIRowHeader* Source, TOCIRowHeader* Dest, bool Insert, bool Handles = true);
    void** HandleSlot(int Position, TOCIRowHeader* Row);
    void MoveHandles(TOCIRowHeader* Row, TOCIRowHeader* Copy);
    void TakeHandles(TOCIRowHeader* Row, TOCIRowHeader* Copy);
    template <typename F> void ForEachRow(F&& Fn);
    template <typename F> void ForEveryRowThenJournal(F&& Fn);

    TOCIStatement* FStatement = nullptr;
    int FRowsetSize = 1;
    int FFetchedCount = 0;
    std::vector<TLayoutEntry> FLayout;
    size_t FBlockSize = 0;
    std::vector<char*> FBlocks;
    std::vector<char*> FAttached; // per define: the block its variable points at now
    int FBlock = -1, FRow = 0;
    int FInsertedCount = 0, FDeletedCount = 0;
    int FFreeBlock = -1; // the last block known to have free rows, where inserts look first
    bool FUnidirectional = false, FBackwardUsed = false, FNoFetch = false, FActive = false;
};

// The cached changes of every cursor of one database, in the order they were made.
class TOCIUpdatesJournal : public TObject
{
public:
    struct TEntry
    {
        uint32_t Id;
        TOCIDeadCursor* Cursor;
        TOCIBookmark Row;
    };

    TOCIUpdatesJournal() = default;
    ~TOCIUpdatesJournal() override;
    std::string ClassName() const override { return "TOCIUpdatesJournal"; }

    void Clear();
    void Add(TOCIDeadCursor* Cursor, const TOCIBookmark& Row);
    void RemoveCursor(TOCIDeadCursor* Cursor);
    void RemoveRow(TOCIDeadCursor* Cursor, const TOCIBookmark& Row);
    // A copy of the entries, taken under the lock.
    std::vector<TEntry> Entries() const;
    int Count() const;

private:
    mutable std::mutex FLock;
    std::vector<TEntry> FEntries;
    uint32_t FNextId = 0;
};
