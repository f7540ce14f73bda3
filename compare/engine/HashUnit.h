// Line hashes: the comparison sees two lines as equal exactly when their hashes are equal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// CRC-32 of zip and Ethernet (reflected, polynomial 0xEDB88320). A count of 0 or less gives 0.
uint32_t Crc32(const void* Data, int Count);

// The one definition of a blank for the comparison's options: TAB and space, no other byte
// (a full-width blank is text).
inline bool IsIgnorableBlank(char C) { return C == '\t' || C == ' '; }

// The line as the comparison sees it: IgnoreBlanks drops every TAB and blank, then
// IgnoreCase folds the rest through the ANSI lower-case conversion of the user's locale.
std::string NormaliseLine(std::string_view Line, bool IgnoreCase, bool IgnoreBlanks);

// Hash of one line: Crc32 of NormaliseLine(Line, IgnoreCase, IgnoreBlanks).
uint32_t LineHash(std::string_view Line, bool IgnoreCase, bool IgnoreBlanks);
