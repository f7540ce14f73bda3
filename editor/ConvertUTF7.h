// UTF-7 (RFC 2152) decoding for the file loader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The UTF-16 text of a UTF-7 byte string. Illegal input does not stop the decoding and is
// not reported: bytes of $80 and above come through as characters of the same value.
std::wstring UTF7ToWide(std::string_view Text);
// How many of Text's bytes end with a whole character as UTF7ToWide reads them: the bits of a
// character that the end of Text cuts, and a high surrogate without its partner, are left
// out; so is what follows the last character and adds nothing (a run's end, a lone "+").
size_t Utf7WholeLength(std::string_view Text);
