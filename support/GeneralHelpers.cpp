#include "support/GeneralHelpers.h"

#include "framework/SysUtils.h"

namespace {

// Length of S once its trailing blanks are gone. Characters are found from the start of
// the string with the framework's rule: a byte $81 or $40 alone says nothing about where a
// character begins. A lead byte at the very end counts as one byte.
size_t LengthWithoutTrailingBlanks(const std::string& S)
{
    size_t keep = 0;
    size_t i = 0;
    const size_t n = S.size();
    while (i < n) {
        const size_t len = CharLengthAt(S, i);
        const bool blank = len == 2 ? S.compare(i, 2, "\x81\x40") == 0 : S[i] == ' ' || S[i] == '\t';
        i += len;
        if (!blank)
            keep = i;
    }
    return keep;
}

} // namespace

std::string TrimRightBlanks(const std::string& S)
{
    return S.substr(0, LengthWithoutTrailingBlanks(S));
}

bool HasTrailingBlank(const std::string& S)
{
    return LengthWithoutTrailingBlanks(S) != S.size();
}
