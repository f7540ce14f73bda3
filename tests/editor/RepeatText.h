// Long test texts made of one piece repeated.
#pragma once

#include <cstddef>
#include <string>

// Joins Times copies of Text into one string, reserving the whole size first so the loop appends
// without reallocating; zero Times gives an empty string.
template <class TString>
TString RepeatText(const TString& Text, size_t Times)
{
    TString out;
    out.reserve(Text.size() * Times);
    for (size_t i = 0; i < Times; ++i)
        out += Text;
    return out;
}
inline std::string Repeat(const std::string& Text, size_t Times) { return RepeatText(Text, Times); }
inline std::wstring Repeat(const std::wstring& Text, size_t Times) { return RepeatText(Text, Times); }
