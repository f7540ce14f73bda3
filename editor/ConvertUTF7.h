// UTF-7 (RFC 2152) decoding for the file loader.
#pragma once

#include <string>
#include <string_view>

// The UTF-16 text of a UTF-7 byte string. Illegal input does not stop the decoding and is
// not reported: bytes of $80 and above come through as characters of the same value.
std::wstring UTF7ToWide(std::string_view Text);
