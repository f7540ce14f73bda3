// The text of a diff pane: lines with their offsets, colours, gutter numbers and modified
// flags, and the pane's undo ring. Plain storage: it knows nothing of painting or windows and
// tells whoever shows it about changes through TLinesObserver.
#pragma once

#include "framework/Classes.h"
#include "framework/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What every line of a pane carries.
class TDiffLineObj : public TObject
{
public:
    std::string ClassName() const override { return "TDiffLineObj"; }

    int Length = 0;      // bytes of the line
    int Offset = 0;      // character offset of its first byte; a line break counts 2
    bool Modified = false;
    TColor Color = clWindow;
    int Number = 0;      // number shown in the gutter by the owner; 0 shows nothing

private:
    friend class TLines;
    uint32_t FText = 0; // where the list keeps the line's bytes
};

// The bytes of a pane's lines, packed in chunks that never move. A line is found by a
// 32-bit handle (chunk and position) and its length. Bytes of replaced or deleted lines stay
// behind as garbage until the owner stores the live lines afresh in a new arena.
// A chunk may also be a window onto someone else's read-only bytes (a loaded file), kept alive
// by the arena, so that unedited lines cost no copy; nothing is ever written there.
class TLineArena
{
public:
    // Throws EStringListError when the handles run out (some 4 GB of bytes).
    uint32_t Store(std::string_view Text);
    // As Store, but a text lying inside shared bytes is referenced where it is.
    uint32_t Share(std::string_view Text);
    // Bytes that Share may reference; Keep holds them alive for as long as a line needs them.
    void AddShared(std::shared_ptr<const char[]> Keep, size_t Size);
    std::string_view Text(uint32_t Handle, int Length) const
    {
        if (Length == 0)
            return std::string_view();
        return std::string_view(FBase[Handle >> kPosBits] + (Handle & kPosMask), Length);
    }
    bool IsShared(uint32_t Handle, int Length) const
    {
        return Length != 0 && FKeep[Handle >> kPosBits] != nullptr;
    }
    void Release(uint32_t Handle, int Length)
    {
        if (!IsShared(Handle, Length))
            FGarbage += static_cast<size_t>(Length);
    }
    // Forgets every line and the shared bytes. Keep: the packing chunks wait to be used
    // again, until Trim.
    void Clear(bool Keep = false);
    void Trim();
    void Swap(TLineArena& Other) noexcept;
    // The shared bytes of Other become Share's here too.
    void ShareAs(const TLineArena& Other) { FRanges = Other.FRanges; }
    // Bytes taken by own copies of lines, live or not, and of those the ones no line uses.
    size_t Used() const { return FUsed; }
    size_t Garbage() const { return FGarbage; }
    int ChunkCount() const { return static_cast<int>(FChunks.size()); }
    int SharedChunkCount() const;

    static constexpr int kPosBits = 22;
    static constexpr uint32_t kPosMask = (1u << kPosBits) - 1;
    static constexpr size_t kMaxChunk = size_t(1) << kPosBits;

private:
    struct TSpare
    {
        std::unique_ptr<char[]> Bytes;
        size_t Size;
    };
    struct TRange
    {
        std::shared_ptr<const char[]> Keep;
        size_t Size;
    };
    void RoomForChunk();

    // Per chunk: owned bytes (none for a window), first byte, keep-alive of a window (none
    // for owned bytes), and size of a chunk that packs lines (0 for a line's own or a window).
    std::vector<std::unique_ptr<char[]>> FChunks;
    std::vector<const char*> FBase;
    std::vector<std::shared_ptr<const char[]>> FKeep;
    std::vector<size_t> FShared;
    std::vector<TSpare> FSpare;  // last to be used first
    std::vector<TRange> FRanges;
    int FCurrent = -1;    // the chunk that small lines are packed into
    size_t FCurrentSize = 0;
    size_t FCurrentUsed = 0;
    int FWindow = -1;     // the window that the last shared line went to
    size_t FUsed = 0;
    size_t FGarbage = 0;
};

// What the lines tell the pane that shows them.
class TLinesObserver
{
public:
    // Background colour of a line being inserted.
    virtual TColor NewLineColor() const = 0;
    // A line of this many bytes was stored.
    virtual void LineLengthSeen(int Length) = 0;
    // The lines are about to be cleared.
    virtual void LinesCleared() = 0;
    // The whole text is about to be replaced by Assign.
    virtual void LinesAssigning() = 0;
    // Lines changed outside an update, or an update ended.
    virtual void LinesChanged() = 0;
    // Modified flags changed without a change of text.
    virtual void LineFlagsChanged() = 0;

protected:
    ~TLinesObserver() = default;
};

// The lines of a pane. Offsets are kept up to date on every insert, put and delete, so
// that Offset(i) is always the sum of (Length + 2) over the lines before i. The line objects
// come from blocks that the list owns and the texts from an arena, so adding a line costs no
// allocation of its own once Reserve has made room; a row costs a pointer and its object
// beside its bytes. The string list's own item storage stays unused.
class TLines : public TStringList
{
public:
    explicit TLines(TLinesObserver* AObserver = nullptr);
    ~TLines() override;
    std::string ClassName() const override { return "TLines"; }

    int Add(const std::string& S) override;
    void Delete(int Index) override;
    // Inside an update the memory of the cleared lines is kept for the lines that follow;
    // what they leave unused goes when the update ends.
    void Clear() override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    void AddStrings(TStrings* Strings) override;
    void Assign(TPersistent* Source) override;
    // Makes room for Count lines in all, so that a bulk build allocates once.
    void Reserve(int Count);
    void SetCapacity(int NewCapacity) override { Reserve(NewCapacity); }
    void Exchange(int Index1, int Index2) override;
    // Pane lines keep the order they are given.
    bool Find(const std::string& S, int& Index) const override;
    void CustomSort(const TStringListSortCompare& Compare) override;
    // Appends a line from a view of someone else's bytes, with its colour and gutter number;
    // the bytes are referenced when they lie inside bytes given to ShareText, else copied once,
    // straight into the arena.
    int AddLine(std::string_view Text, TColor Color, int Number);
    // Lines added from views inside these Size bytes reference them until edited; the list
    // keeps them alive through Keep, however long their owner lives. Forgotten by Clear.
    void ShareText(std::shared_ptr<const char[]> Keep, size_t Size);
    // The bytes of a line, valid until the list next changes.
    std::string_view Line(int Index) const;

    TDiffLineObj* GetLineObj(int Index) const;
    bool Modified() const { return FModified; }
    void SetAllModified(bool Flag);
    bool Updating() const { return FUpdating; }
    TLinesObserver* Observer() const { return FObserver; }

    // Bytes the arena holds for lines no longer there, and its chunk count: for tests.
    size_t GarbageBytes() const { return FArena.Garbage(); }
    int ArenaChunks() const { return FArena.ChunkCount(); }
    int SharedChunks() const { return FArena.SharedChunkCount(); }

protected:
    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FRows.size()); }
    TObject* GetObject(int Index) const override;
    int GetCapacity() const override { return static_cast<int>(FRows.capacity()); }
    void InsertItem(int Index, const std::string& S, TObject* AObject) override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    void Changed() override;

private:
    class TDeferChange;

    void InsertLine(int Index, std::string_view Text, TColor Color, int Number);
    void CheckIndex(int Index) const;
    TDiffLineObj* NewLineObj();
    void FreeLineObj(TDiffLineObj* Obj);
    void DropText(TDiffLineObj* Obj);
    void CompactIfWasteful();
    void AddBlock(int Size);
    void ShiftOffsets(int From, int Delta);
    void ObserverChanged();

    TLinesObserver* FObserver;
    bool FModified = false;
    bool FUpdating = false;
    // Set while an operation is in progress, so that the change is announced once the
    // offsets are right again.
    bool FDeferChanged = false;
    bool FChangePending = false;
    // Line objects: blocks, the one being handed out (after a clear inside an update, those
    // after it wait unused), and freed ones.
    std::vector<std::unique_ptr<TDiffLineObj[]>> FBlocks;
    std::vector<int> FBlockSizes;
    int FBlockIndex = -1;
    int FBlockSize = 0;
    int FBlockUsed = 0;
    std::vector<TDiffLineObj*> FFree;
    std::vector<TDiffLineObj*> FRows;
    TLineArena FArena;
};

// The pane's undo ring: recorded by the editing operations, read back by none.
class TUndo : public TObject
{
public:
    struct TEntry
    {
        int Kind = 0; // 0 typed, 1 Delete/Backspace, 2 selection deleted, 3 text inserted
        std::string Text;
        int Bytes = 1;
        POINT Caret{0, 0};
        int CaretOffset = 0;
        int SelStart = 0;
        int SelLength = 0;
    };
    static constexpr int Capacity = 100;

    void Clear()
    {
        FEntries.clear();
        FCurrent = 0;
    }
    void Add(TEntry Entry);
    int Count() const { return static_cast<int>(FEntries.size()); }
    int Current() const { return FCurrent; }
    const TEntry& Entries(int Index) const { return FEntries.at(Index); }

private:
    std::vector<TEntry> FEntries;
    int FCurrent = 0;
};

// True when byte X of Line is the trail byte of a double-byte character, found by walking
// the line from its start.
bool IsInsideDoubleByte(const std::string& Line, int X);
// 0 single byte, 1 lead byte, 2 trail byte, for every byte of a line.
std::vector<char> ByteKinds(const std::string& Line);
