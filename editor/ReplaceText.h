// Texts of the extended editor's search and replace that need no editor: the escape
// conversions of search and replacement texts, group references in a replacement, and the
// replacement of every match in a text.
#pragma once

#include <functional>
#include <string>
#include <vector>

// "\t", "\r", "\n" and "\\" become TAB, CR, LF and a backslash; a backslash before any other
// character stays with it; double-byte characters are copied whole; a final backslash stays.
std::string ConvertBackslashEscapes(const std::string& Text);

// The escapes of line breaks unified to "\r\n", the break that joins logical lines: "\r",
// "\n" and "\r\n" each become "\r\n". Every other character and escape is kept as it is.
std::string UnifyLineBreakEscapes(const std::string& Text);

// The replacement with its group references put in: a backslash takes the largest group
// number whose decimal begins the digits after it (Groups[0] is the whole match); a
// reference to no group stays as written. One pass over the replacement as written, so a
// group's text is never scanned again and a trail byte is never taken for a backslash.
std::string ExpandGroupReferences(const std::string& Text, const std::vector<std::string>& Groups);

// Finds the next match at or after byte From of the searched text: its 1-based position and
// its length, or 0.
using TFindFrom = std::function<int(size_t From, int& Length)>;

// Text with every match that Find reports replaced; Count is the number of replacements.
// The search goes on in the one text from the end of each match; a match of length 0
// replaces nothing and the search moves on by one character.
std::string ReplaceMatches(const std::string& Text, const std::string& Replacement, const TFindFrom& Find,
                           int& Count);
