/*
 * Compares lead and trail bytes separately, because some ranges begin or end partway through a
 * lead byte's row.
 */
#include "support/PlatformChars.h"

bool IsPlatformDependentChar(const std::string& S, int Index)
{
    if (Index < 1 || static_cast<size_t>(Index) >= S.size())
        return false;
    // Index counts from 1, so S[Index] is already the trail byte.
    const auto L = static_cast<unsigned char>(S[Index - 1]);
    const auto T = static_cast<unsigned char>(S[Index]);
    return (L == 0x85 && T > 0x3F) || L == 0x86 || L == 0x87 || (L == 0x88 && T < 0x9F) ||
           (L == 0xEB && T > 0x3F) || (L >= 0xEC && L <= 0xEE) || (L == 0xEF && T < 0xFD) ||
           (L == 0xF0 && T > 0x3F) || L > 0xF0;
}
