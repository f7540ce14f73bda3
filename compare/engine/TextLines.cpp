#include "compare/engine/TextLines.h"

#include "framework/Classes.h"
#include "framework/SysUtils.h"

#include <cstring>

void TTextLines::LoadFromFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.Size();
    // Lines are kept as 32-bit offsets.
    if (size >= static_cast<int64_t>(UINT32_MAX))
        throw EReadError("File too large: " + FileName);
    std::shared_ptr<char[]> text(new char[static_cast<size_t>(size) + 1]);
    if (size > 0)
        stream.ReadBuffer(text.get(), static_cast<size_t>(size));
    FLines.clear();
    FText = std::move(text);
    FSize = static_cast<size_t>(size);
    Split();
}

void TTextLines::SetText(const std::string& Text)
{
    std::shared_ptr<char[]> text(new char[Text.size() + 1]);
    std::memcpy(text.get(), Text.data(), Text.size());
    FLines.clear();
    FText = std::move(text);
    FSize = Text.size();
    Split();
}

void TTextLines::Clear()
{
    FLines.clear();
    FLines.shrink_to_fit();
    FText.reset();
    FSize = 0;
}

namespace {

// The first CR, LF or NUL in [P, End), or End; eight bytes at a time (the C library's
// byte search under Wine goes a byte at a time).
const char* FindBreak(const char* P, const char* End)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto hasByte = [](uint64_t w, uint64_t pattern) {
        const uint64_t x = w ^ pattern;
        return (x - ones) & ~x & highs;
    };
    while (End - P >= 8) {
        uint64_t w;
        std::memcpy(&w, P, 8);
        if (hasByte(w, ones * '\n') | hasByte(w, ones * '\r') | hasByte(w, 0))
            break;
        P += 8;
    }
    while (P < End && *P != '\n' && *P != '\r' && *P != '\0')
        ++P;
    return P;
}

} // namespace

void TTextLines::Split()
{
    const char* base = FText.get();
    const char* end = base + FSize;
    // About one line per 64 bytes to start with; untouched capacity costs nothing.
    FLines.reserve(FSize / 64 + 16);
    for (const char* start = base; start < end;) {
        const char* brk = FindBreak(start, end);
        if (brk < end && *brk == '\0') {
            // A NUL ends the text, inside a line or at its start.
            if (brk > start)
                FLines.push_back({static_cast<uint32_t>(start - base), static_cast<uint32_t>(brk - start)});
            break;
        }
        FLines.push_back({static_cast<uint32_t>(start - base), static_cast<uint32_t>(brk - start)});
        if (brk == end)
            break;
        start = brk + 1;
        if (*brk == '\r' && start < end && *start == '\n')
            ++start;
    }
}
