// Integer helpers and trailing-blank handling of code-page-932 strings.
#pragma once

#include <cstdint>
#include <string>

inline int32_t Max(int32_t A, int32_t B)
{
    return A < B ? B : A;
}

inline int32_t Min(int32_t A, int32_t B)
{
    return B < A ? B : A;
}

// S without its trailing spaces, TABs and ideographic spaces ($81 $40), in any mix. Only
// whole characters are removed; every other byte stays as it is.
std::string TrimRightBlanks(const std::string& S);
// Whether S ends with a space, a TAB or an ideographic space (a whole character).
bool HasTrailingBlank(const std::string& S);
