// The text of a diff pane: lines with their offsets, colours, gutter numbers and modified
// flags, and the pane's undo ring. Plain storage: it knows nothing of painting or windows and
// tells whoever shows it about changes through TLinesObserver.
#pragma once

#include "framework/Classes.h"
#include "framework/Graphics.h"

#include <memory>
#include <string>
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
// come from blocks that the list owns, so adding a line costs no allocation of its own once
// Reserve has made room.
class TLines : public TStringList
{
public:
    explicit TLines(TLinesObserver* AObserver = nullptr);
    ~TLines() override;
    std::string ClassName() const override { return "TLines"; }

    int Add(const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    void AddStrings(TStrings* Strings) override;
    void Assign(TPersistent* Source) override;
    // Makes room for Count lines in all, so that a bulk build allocates once.
    void Reserve(int Count);
    void SetCapacity(int NewCapacity) override { Reserve(NewCapacity); }

    TDiffLineObj* GetLineObj(int Index) const;
    bool Modified() const { return FModified; }
    void SetAllModified(bool Flag);
    bool Updating() const { return FUpdating; }

protected:
    void InsertItem(int Index, const std::string& S, TObject* AObject) override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    void Changed() override;

private:
    class TDeferChange;

    TDiffLineObj* NewLineObj();
    void FreeLineObj(TDiffLineObj* Obj);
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
    // Line objects: blocks in use, the unused tail of the last block, and freed ones.
    std::vector<std::unique_ptr<TDiffLineObj[]>> FBlocks;
    int FBlockSize = 0;
    int FBlockUsed = 0;
    std::vector<TDiffLineObj*> FFree;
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
