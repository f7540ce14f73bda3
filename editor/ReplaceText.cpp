/*
 * Rewrites search and replacement texts in single passes from left to right. The three escape
 * conversions share CopyPlainCharacter, which moves whole characters to the result and stops at a
 * backslash that the caller has to interpret. ReplaceMatches leaves the search to a callback and
 * joins the stretches between matches with the replacement.
 */
#include "editor/ReplaceText.h"

#include "framework/SysUtils.h"

namespace {

// Copies the character at i whole and steps past it unless it is a backslash that starts an
// escape (a backslash that ends the text is no escape when Trailing is false).
bool CopyPlainCharacter(const std::string& Text, size_t& i, std::string& Result, bool Trailing = false)
{
    // In Shift-JIS a trail byte can be 0x5C, the code of the backslash, as in 0x95 0x5C. Stepping
    // over both bytes keeps i off it.
    const int n = CharLengthAt(Text, i);
    if (n != 2 && Text[i] == '\\' && (Trailing || i + 1 < Text.size()))
        return false;
    Result.append(Text, i, static_cast<size_t>(n));
    i += static_cast<size_t>(n);
    return true;
}

} // namespace

std::string ConvertBackslashEscapes(const std::string& Text)
{
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (CopyPlainCharacter(Text, i, result))
            continue;
        // The next byte exists: a final backslash was copied as plain.
        switch (Text[i + 1]) {
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case 'n': result += '\n'; break;
        case '\\': result += '\\'; break;
        default:
            // The backslash stays; what follows is copied in the next step, whole.
            result += '\\';
            ++i;
            continue;
        }
        i += 2;
    }
    return result;
}

std::string UnifyLineBreakEscapes(const std::string& Text)
{
    static const std::string CrLf = "\\r\\n";
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (CopyPlainCharacter(Text, i, result))
            continue;
        const char next = Text[i + 1];
        // Tested before the single escapes, or the pair would give two breaks.
        if (next == 'r' && Text.compare(i, 4, CrLf) == 0) {
            result += CrLf;
            i += 4;
        } else if (next == 'r' || next == 'n') {
            result += CrLf;
            i += 2;
        } else if (CharLengthAt(Text, i + 1) == 2) {
            result += '\\';
            ++i;
        } else {
            // Copied as a pair, so the second of two backslashes cannot start an escape with the
            // letter after it.
            result.append(Text, i, 2);
            i += 2;
        }
    }
    return result;
}

std::string ExpandGroupReferences(const std::string& Text, const std::vector<std::string>& Groups)
{
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (CopyPlainCharacter(Text, i, result, true))
            continue;
        // The longest run of digits that names a group; "0" names group 0 and no other
        // number starts with a zero.
        size_t best = 0, group = 0, number = 0;
        // With three groups, "\12" gives group 1 followed by a plain 2, because 12 names no group.
        // "\05" gives group 0 and a plain 5.
        for (size_t k = i + 1; k < Text.size() && Text[k] >= '0' && Text[k] <= '9'; ++k) {
            if (k > i + 1 && Text[i + 1] == '0')
                break;
            number = number * 10 + static_cast<size_t>(Text[k] - '0');
            if (number >= Groups.size())
                break;
            best = k - i;
            group = number;
        }
        // The digit count decides, since group 0 is a valid reference.
        if (best == 0) {
            result += '\\';
            ++i;
            continue;
        }
        result += Groups[group];
        i += 1 + best;
    }
    return result;
}

std::string ReplaceMatches(const std::string& Text, const std::string& Replacement, const TFindFrom& Find,
                           int& Count)
{
    Count = 0;
    std::string result;
    size_t copied = 0, from = 0;
    while (from <= Text.size()) {
        int length = 0;
        const int pos = Find(from, length);
        if (pos <= 0)
            break;
        const size_t at = static_cast<size_t>(pos - 1);
        if (length <= 0) {
            if (at >= Text.size())
                break;
            // Only the search position moves; the skipped character is copied with the next
            // stretch.
            from = at + static_cast<size_t>(CharLengthAt(Text, at));
            continue;
        }
        if (Count == 0)
            result.reserve(Text.size());
        result.append(Text, copied, at - copied);
        result += Replacement;
        ++Count;
        // Replacing "b" by "X" in "abcabc": the first match is at position 2, so "a" and "X" are
        // appended and both offsets become 2. The second, at 5, appends "ca" and "X", and the tail
        // "c" follows.
        copied = from = at + static_cast<size_t>(length);
    }
    if (Count == 0)
        return Text;
    result.append(Text, copied, std::string::npos);
    return result;
}
