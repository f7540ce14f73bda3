#include "support/GeneralHelpers.h"

namespace {

// Length of S once its trailing blanks are gone. Characters are found from the start of
// the string: a byte $81 or $40 alone says nothing about where a character begins. A lead
// byte without a valid trail byte (at the very end, say) counts as one byte.
size_t LengthWithoutTrailingBlanks(const std::string& S)
{
    size_t keep = 0;
    size_t i = 0;
    const size_t n = S.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(S[i]);
        if (IsLeadByte932(b) && i + 1 < n && IsTrailByte932(static_cast<unsigned char>(S[i + 1]))) {
            const bool blank = b == 0x81 && static_cast<unsigned char>(S[i + 1]) == 0x40;
            i += 2;
            if (!blank)
                keep = i;
        } else {
            ++i;
            if (b != ' ' && b != '\t')
                keep = i;
        }
    }
    return keep;
}

} // namespace

bool IsLeadByte932(unsigned char Byte)
{
    return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
}

bool IsTrailByte932(unsigned char Byte)
{
    return Byte >= 0x40 && Byte <= 0xFC && Byte != 0x7F;
}

std::string TrimRightBlanks(const std::string& S)
{
    return S.substr(0, LengthWithoutTrailingBlanks(S));
}

bool HasTrailingBlank(const std::string& S)
{
    return LengthWithoutTrailingBlanks(S) != S.size();
}
