/*
 * Matches LIKE masks, parses client versions, normalizes names and compares variants. MatchMask
 * settles the simple cases, then turns text and mask into character codes and lets a recursive
 * matcher walk both from index 0. VersionToNumber splits at the dots and folds the parts into one
 * number through DecimalPart, which raises on malformed input. Nothing is kept between calls.
 */
#include "oracle/OciLibUtil.h"

#include "framework/SysUtils.h"

#include <cmath>
#include <vector>

namespace {

// The characters of a code-page-932 text: a single byte as itself, a double-byte character
// as lead * 256 + trail, so that a trail byte can never be taken for a wildcard. A filter's
// LIKE matches once a record, so short texts stay on the stack.
class TCharacters
{
public:
    explicit TCharacters(const std::string& S)
    {
        // A character takes at least one byte, so a buffer of S.size() entries holds any text; up
        // to 64 bytes need no allocation.
        unsigned* out = FSmall;
        if (S.size() > kSmall) {
            FLarge.resize(S.size());
            out = FLarge.data();
        }
        FData = out;
        for (size_t i = 0; i < S.size();) {
            unsigned char c = static_cast<unsigned char>(S[i]);
            // The bytes 0x83 0x5C become 33628, so the trail byte 0x5C is not seen as a backslash.
            int length = CharLengthAt(S, i);
            out[FSize++] = length == 2 ? c * 256u + static_cast<unsigned char>(S[i + 1]) : c;
            i += length;
        }
    }
    // FData may point into the object's own FSmall, so a copied object would read the other one's
    // buffer.
    TCharacters(const TCharacters&) = delete;
    TCharacters& operator=(const TCharacters&) = delete;
    size_t size() const { return FSize; }
    unsigned operator[](size_t Index) const { return FData[Index]; }

private:
    static constexpr size_t kSmall = 64;
    unsigned FSmall[kSmall];
    std::vector<unsigned> FLarge;
    const unsigned* FData = nullptr;
    size_t FSize = 0;
};

struct TMaskMatcher
{
    const TCharacters& Text;
    const TCharacters& Mask;
    unsigned AnyStr, AnyChar, Escape;

    bool Match(size_t ti, size_t mi) const
    {
        const size_t tn = Text.size(), mn = Mask.size();
        while (ti < tn && mi < mn) {
            unsigned mc = Mask[mi];
            // Escape is tested before the wildcards, so an escaped one is compared as a plain
            // character; an escape that ends the mask matches nothing.
            if (mc == Escape) {
                if (mi + 1 >= mn || Mask[mi + 1] != Text[ti])
                    return false;
                ++ti;
                mi += 2;
            } else if (mc == AnyChar || (mc == Text[ti] && mc != AnyStr)) {
                ++ti;
                ++mi;
            } else
                break;
        }
        // A run of wildcards is taken as one, each AnyChar in it using up one character: for "ab"
        // and "a%_b" the run consumes the b, nothing is left for the mask's own b, and the match
        // fails.
        if (mi < mn && Mask[mi] == AnyStr) {
            while (mi < mn && (Mask[mi] == AnyStr || Mask[mi] == AnyChar)) {
                if (Mask[mi] == AnyChar) {
                    if (ti >= tn)
                        return false;
                    ++ti;
                }
                ++mi;
            }
            if (mi >= mn)
                return true;
            unsigned next = Mask[mi];
            if (next == Escape) {
                if (mi + 1 >= mn)
                    return false;
                next = Mask[mi + 1];
            }
            // Tries only the places where the next literal occurs. With "abcbd" and "%bd" the b at
            // 1 fails on c and the b at 3 succeeds. mi still points at the escape, if any, so the
            // recursive call handles it.
            for (size_t p = ti; p < tn; ++p)
                if (Text[p] == next && Match(p, mi))
                    return true;
            return false;
        }
        return ti == tn && mi == mn;
    }
};

int64_t DecimalPart(const std::string& Part)
{
    std::string s = Trim(Part);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // At least one digit must follow the sign, and 18 digits stay below the 64-bit limit, so the
    // sum cannot overflow.
    if (i >= s.size() || s.size() - i > 18)
        throw EConvertError(Format("'%s' is not a valid integer value", s.c_str()));
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            throw EConvertError(Format("'%s' is not a valid integer value", s.c_str()));
        value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

bool MatchMask(const std::string& Text, const std::string& Mask, bool IgnoreCase, char AnyStr,
               char AnyChar, char Escape)
{
    // Comes before the test for empty texts, which would refuse an empty text that this mask
    // accepts.
    if (Mask.size() == 1 && Mask[0] == AnyStr)
        return true;
    if (Text.empty() || Mask.empty())
        return false;
    const TCharacters text(IgnoreCase ? AnsiUpperCase(Text) : Text);
    const TCharacters mask(IgnoreCase ? AnsiUpperCase(Mask) : Mask);
    TMaskMatcher matcher{text, mask, static_cast<unsigned char>(AnyStr),
                         static_cast<unsigned char>(AnyChar), static_cast<unsigned char>(Escape)};
    return matcher.Match(0, 0);
}

size_t StrRPos(const std::string& Text, const std::string& Pattern)
{
    if (Text.empty() || Pattern.empty())
        return std::string::npos;
    return Text.rfind(Pattern);
}

int64_t VersionToNumber(const std::string& Version)
{
    std::string rest = Trim(Version);
    size_t blank = rest.find(' ');
    if (blank != std::string::npos)
        rest.erase(blank);
    int64_t result = 0;
    // Runs five times whatever the text holds: 8.1.7 grows as 8, 801, 80107, 8010700, 801070000. A
    // sixth part is not read, and an empty part between two dots raises in DecimalPart.
    for (int step = 0; step < 5; ++step) {
        if (rest.empty()) {
            result *= 100;
            continue;
        }
        size_t dot = rest.find('.');
        std::string part = rest.substr(0, dot);
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        result = result * 100 + DecimalPart(part);
    }
    return result;
}

std::string NormalizeName(const std::string& Name)
{
    std::string result = Trim(Name);
    if (result.size() >= 2 && result.front() == '"' && result.back() == '"')
        return result.substr(1, result.size() - 2);
    return AnsiUpperCase(result);
}

bool VarEqualTolerant(const Variant& A, const Variant& B)
{
    // The array and by-reference flags sit above the type code.
    constexpr unsigned TypeMask = 0x0FFF;
    const unsigned type = A.VarType() & TypeMask;
    if (type != (B.VarType() & TypeMask))
        return false;
    switch (type) {
    case varEmpty:
    case varNull:
        return true;
    case varDate:
        return std::fabs(A.AsDouble() - B.AsDouble()) <= 1.0 / 86400;
    case varSingle:
    case varDouble:
        return std::fabs(A.AsDouble() - B.AsDouble()) <= 1e-10;
    default:
        return A.Equals(B);
    }
}
