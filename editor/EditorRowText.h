// The bytes of one display row. A row holds a slice of a shared, reference-counted block, so
// the rows of one wrapped line (or of lines added together) live in one heap block instead of
// one block each; an empty row holds no block. Rows are used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TRowText
{
public:
    TRowText() noexcept = default;
    // A block of its own holding a copy of Bytes.
    explicit TRowText(std::string_view Bytes);
    TRowText(const TRowText& Other) noexcept : FBlock(Other.FBlock), FOffset(Other.FOffset), FLength(Other.FLength)
    {
        if (FBlock)
            ++FBlock->Refs;
    }
    TRowText(TRowText&& Other) noexcept : FBlock(Other.FBlock), FOffset(Other.FOffset), FLength(Other.FLength)
    {
        Other.FBlock = nullptr;
        Other.FOffset = Other.FLength = 0;
    }
    TRowText& operator=(const TRowText& Other) noexcept;
    TRowText& operator=(TRowText&& Other) noexcept;
    ~TRowText() { Release(); }

    std::string_view View() const noexcept
    {
        return FBlock ? std::string_view(FBlock->Data() + FOffset, FLength) : std::string_view();
    }
    size_t size() const noexcept { return FLength; }
    bool empty() const noexcept { return FLength == 0; }
    // Bytes [Start, Start + Length) of this row's bytes, in the same block.
    TRowText Slice(size_t Start, size_t Length) const;
    void Swap(TRowText& Other) noexcept;

private:
    friend class TRowTextArena;
    struct TBlock
    {
        uint32_t Refs;
        uint32_t Size;
        char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
    };
    TRowText(TBlock* Block, uint32_t Offset, uint32_t Length) noexcept;
    void Release() noexcept;

    TBlock* FBlock = nullptr;
    uint32_t FOffset = 0;
    uint32_t FLength = 0;
};

// Packs the bytes of rows added one after another into shared chunks: one heap block for
// many short lines. A chunk lives while a row holds a part of it; the chunks grow from 1 KB
// to 64 KB, so a short list holds little, and a long row gets a block of its own.
class TRowTextArena
{
public:
    TRowTextArena() = default;
    TRowTextArena(const TRowTextArena&) = delete;
    TRowTextArena& operator=(const TRowTextArena&) = delete;
    ~TRowTextArena() { Reset(); }

    TRowText Copy(std::string_view Bytes);
    // Lets go of the chunk in use; the next copy starts a small one.
    void Reset() noexcept;

private:
    TRowText::TBlock* FChunk = nullptr;
    uint32_t FUsed = 0;
};
