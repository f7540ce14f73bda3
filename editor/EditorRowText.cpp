/*
 * Keeps row bytes in counted heap blocks, header and data in one allocation, and describes each
 * row by an offset and a length. Copying or slicing a row only raises the count, and the last
 * holder to let go frees the block. The arena counts as a holder of the chunk it is filling, so
 * that chunk outlasts rows dropped in the meantime.
 */
#include "editor/EditorRowText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr uint32_t kFirstChunk = 1024;
constexpr uint32_t kLastChunk = 65536;

} // namespace

TRowText::TRowText(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
    // Keeps header plus bytes within 32 bits, so the cast of the size below loses nothing.
    // Subtracting from the constant cannot wrap.
    if (Bytes.size() > UINT32_MAX - sizeof(TBlock))
        throw std::length_error("row too long");
    auto* block = static_cast<TBlock*>(::operator new(sizeof(TBlock) + Bytes.size()));
    block->Refs = 1;
    block->Size = static_cast<uint32_t>(Bytes.size());
    std::memcpy(block->Data(), Bytes.data(), Bytes.size());
    FBlock = block;
    FLength = block->Size;
}

TRowText::TRowText(TBlock* Block, uint32_t Offset, uint32_t Length) noexcept
    : FBlock(Block), FOffset(Offset), FLength(Length)
{
    ++FBlock->Refs;
}

void TRowText::Release() noexcept
{
    if (FBlock && --FBlock->Refs == 0)
        ::operator delete(FBlock);
    FBlock = nullptr;
}

TRowText& TRowText::operator=(const TRowText& Other) noexcept
{
    // Takes its reference before the old block is let go, so assigning a row to itself or to a
    // slice of itself is harmless.
    TRowText copy(Other);
    Swap(copy);
    return *this;
}

TRowText& TRowText::operator=(TRowText&& Other) noexcept
{
    if (this != &Other) {
        Release();
        FBlock = Other.FBlock;
        FOffset = Other.FOffset;
        FLength = Other.FLength;
        Other.FBlock = nullptr;
        Other.FOffset = Other.FLength = 0;
    }
    return *this;
}

void TRowText::Swap(TRowText& Other) noexcept
{
    std::swap(FBlock, Other.FBlock);
    std::swap(FOffset, Other.FOffset);
    std::swap(FLength, Other.FLength);
}

TRowText TRowText::Slice(size_t Start, size_t Length) const
{
    if (Start > FLength)
        Start = FLength;
    // Start + Length could wrap, so the remainder is compared: on 10 bytes, Slice(8, 5) yields 2.
    if (Length > FLength - Start)
        Length = FLength - Start;
    // The private constructor raises the count without a null test, so an empty row must not reach
    // it.
    if (Length == 0)
        return TRowText();
    return TRowText(FBlock, FOffset + static_cast<uint32_t>(Start), static_cast<uint32_t>(Length));
}

// ---------------------------------------------------------------------------------------------
// TRowTextArena

TRowText TRowTextArena::Copy(std::string_view Bytes)
{
    if (Bytes.empty())
        return TRowText();
    const uint32_t size = FChunk ? FChunk->Size : 0;
    // Above 16384 bytes the text gets its own block and the current chunk stays in use.
    if (Bytes.size() > kLastChunk / 4)
        return TRowText(Bytes);
    if (!FChunk || Bytes.size() > size - FUsed) {
        // After a 1024-byte chunk, 5000 bytes take this from 2048 to 8192.
        uint32_t next = size == 0 ? kFirstChunk : std::min(size * 2, kLastChunk);
        while (next < Bytes.size())
            next *= 2;
        auto* chunk = static_cast<TRowText::TBlock*>(::operator new(sizeof(TRowText::TBlock) + next));
        chunk->Refs = 1;
        chunk->Size = next;
        // Comes after the allocation, so a failed one leaves the old chunk usable. Rows still
        // holding that chunk keep it alive.
        Reset();
        FChunk = chunk;
    }
    std::memcpy(FChunk->Data() + FUsed, Bytes.data(), Bytes.size());
    TRowText text(FChunk, FUsed, static_cast<uint32_t>(Bytes.size()));
    FUsed += static_cast<uint32_t>(Bytes.size());
    return text;
}

void TRowTextArena::Reset() noexcept
{
    if (FChunk && --FChunk->Refs == 0)
        ::operator delete(FChunk);
    FChunk = nullptr;
    FUsed = 0;
}
