#include "compare/engine/TextLines.h"

#include "framework/Classes.h"

#include <cstring>

void TTextLines::LoadFromFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    if (!text.empty())
        stream.ReadBuffer(text.data(), text.size());
    SetText(std::move(text));
}

void TTextLines::SetText(std::string Text)
{
    FLines.clear();
    FText = std::move(Text);
    Split();
}

void TTextLines::Clear()
{
    FLines.clear();
    FLines.shrink_to_fit();
    FText.clear();
    FText.shrink_to_fit();
}

void TTextLines::Split()
{
    const char* base = FText.data();
    const void* nul = std::memchr(base, '\0', FText.size());
    const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - base) : FText.size();
    // Line breaks per byte are rare: count them first so the spans are sized once.
    size_t breaks = 0;
    for (size_t i = 0; i < end; ++i)
        breaks += base[i] == '\n' || base[i] == '\r';
    FLines.reserve(breaks + 1);
    size_t start = 0;
    while (start < end) {
        size_t brk = start;
        while (brk < end && base[brk] != '\r' && base[brk] != '\n')
            ++brk;
        FLines.push_back({start, brk - start});
        if (brk < end && base[brk] == '\r') {
            ++brk;
            if (brk < end && base[brk] == '\n')
                ++brk;
        } else if (brk < end) {
            ++brk;
        }
        start = brk;
    }
}
