#include "editor/EditorRowText.h"

#include <cstring>
#include <new>
#include <stdexcept>

TRowText::TRowText(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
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
    if (Length > FLength - Start)
        Length = FLength - Start;
    if (Length == 0)
        return TRowText();
    return TRowText(FBlock, FOffset + static_cast<uint32_t>(Start), static_cast<uint32_t>(Length));
}
