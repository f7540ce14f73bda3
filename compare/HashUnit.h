// Line hashes: the comparison sees two lines as equal exactly when their hashes are equal.
#pragma once

#include <cstdint>
#include <string>

// CRC-32 of zip and Ethernet (reflected, polynomial 0xEDB88320). A count of 0 or less gives 0.
uint32_t Crc32(const void* Data, int Count);

// Hash of one line. IgnoreBlanks drops every TAB and blank (only those bytes), then
// IgnoreCase folds the rest through the ANSI lower-case conversion of the user's locale.
uint32_t LineHash(const std::string& Line, bool IgnoreCase, bool IgnoreBlanks);
