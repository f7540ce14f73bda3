/*
 * Converts UTF-16 to and from UTF-7, decodes UTF-8, and splits command lines into parameters. The
 * two block routines share lookup tables and a bit buffer that regroups 16-bit units into 6-bit
 * base64 digits and back; they advance the caller's pointers and report by result code. The string
 * functions around them allocate for the worst case, convert in one call, turn a bad code into an
 * exception and trim the buffer. ParseWideParam returns the position after one parameter, and
 * WideParamOfCommandLine calls it repeatedly until the wanted index or the end of the line.
 */
#include "support/UniSystem.h"

#include "support/UniSysUtils.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

// A character's position here is its digit value; the encoder indexes this string and the decoder
// uses the inverse table built from it.
const char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char DirectChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'(),-./:?";
// "+", "\" and "~" are in none of the direct, optional or space sets, so they are shifted whatever
// Optional says.
const char OptionalDirectChars[] = "!\"#$%&*;<=>@[]^_`{|}";
const char SpaceChars[] = "\t\r\n ";

const char* const SInvalidUtf7 = "Invalid UTF7";
const char* const SBufferOverflow = "Buffer overflow";

struct TUtf7Tables
{
    bool MustShiftSafe[128];
    bool MustShiftOptional[128];
    int8_t Base64Value[128];

    TUtf7Tables()
    {
        for (int i = 0; i < 128; ++i) {
            MustShiftSafe[i] = true;
            MustShiftOptional[i] = true;
            Base64Value[i] = -1;
        }
        for (const char* p = DirectChars; *p; ++p)
            MustShiftSafe[int(*p)] = MustShiftOptional[int(*p)] = false;
        for (const char* p = SpaceChars; *p; ++p)
            MustShiftSafe[int(*p)] = MustShiftOptional[int(*p)] = false;
        for (const char* p = OptionalDirectChars; *p; ++p)
            MustShiftOptional[int(*p)] = false;
        for (int i = 0; i < 64; ++i)
            Base64Value[int(Base64Chars[i])] = static_cast<int8_t>(i);
    }
};

const TUtf7Tables& Tables()
{
    static const TUtf7Tables tables; // built on the first conversion
    return tables;
}

bool IsBase64Char(unsigned c)
{
    // The range test must come first, because c may be any 16-bit unit and the table has 128
    // entries.
    return c < 128 && Tables().Base64Value[c] >= 0;
}

// Bits go in below the ones held and come out oldest first.
class TBitBuffer
{
public:
    void Add(uint32_t value, int bits)
    {
        // The word never holds more than 20 bits here: the encoder adds 16 to at most 4 left over,
        // the decoder adds 6 to at most 14.
        FWord = (FWord << bits) | (value & ((1u << bits) - 1));
        FCount += bits;
    }
    uint32_t Take(int bits)
    {
        FCount -= bits;
        uint32_t value = (FWord >> FCount) & ((1u << bits) - 1);
        // Drops the bits just taken, so that LeftoverIsZero judges only those not yet read.
        FWord &= (1u << FCount) - 1;
        return value;
    }
    int Count() const { return FCount; }
    bool LeftoverIsZero() const { return FWord == 0; }
    void Clear() { FWord = 0; FCount = 0; }

private:
    uint32_t FWord = 0;
    int FCount = 0;
};

} // namespace

int EncodeUtf7Block(const wchar_t*& Source, const wchar_t* SourceEnd, char*& Target,
                    char* TargetEnd, bool Optional, bool Verbose)
{
    // Run state and pending bits last for one call only, so after utf7TargetFull a second call
    // from Source does not continue an open run.
    const TUtf7Tables& t = Tables();
    const bool* mustShift = Optional ? t.MustShiftOptional : t.MustShiftSafe;
    TBitBuffer bits;
    bool inRun = false;
    auto put = [&](char c) {
        if (Target >= TargetEnd)
            return false;
        *Target++ = c;
        return true;
    };

    for (;;) {
        const bool atEnd = Source >= SourceEnd;
        const unsigned c = atEnd ? 0 : static_cast<uint16_t>(*Source);
        const bool shift = !atEnd && (c > 127 || mustShift[c]);

        if (!inRun && shift) {
            if (!put('+'))
                return utf7TargetFull;
            // Outside a run a plus sign becomes "+-"; inside one it is encoded in base64 like any
            // other shifted unit.
            if (c == '+') {
                if (!put('-'))
                    return utf7TargetFull;
                ++Source;
                continue;
            }
            inRun = true;
            bits.Clear();
        }
        if (inRun) {
            // A direct character or the end closes the run, and zero bits fill the last digit.
            // U+00E9 alone has 16 bits, padded to 18, which make the digits 0, 14 and 36: "+AOk".
            if (shift)
                bits.Add(c, 16);
            else if (bits.Count() % 6 != 0)
                bits.Add(0, 6 - bits.Count() % 6);
            while (bits.Count() >= 6)
                if (!put(Base64Chars[bits.Take(6)]))
                    return utf7TargetFull;
            if (!shift) {
                // Without this "-" the decoder would take a following base64 character as part of
                // the run, or swallow a following "-" as the closing mark.
                if (Verbose || (!atEnd && (IsBase64Char(c) || c == '-')))
                    if (!put('-'))
                        return utf7TargetFull;
                inRun = false;
            }
        }
        // Tested only after the run is closed, so the last pending bits are written before
        // returning.
        if (atEnd)
            return utf7Ok;
        if (!shift && !put(static_cast<char>(c)))
            return utf7TargetFull;
        ++Source;
    }
}

int DecodeUtf7Block(const char*& Source, const char* SourceEnd, wchar_t*& Target,
                    wchar_t* TargetEnd)
{
    // Handles one byte per pass. utf7Invalid, once set, stays to the end while decoding continues;
    // a full target returns at once and overrides it.
    const TUtf7Tables& t = Tables();
    int result = utf7Ok;
    TBitBuffer bits;
    bool inRun = false, justBegun = false, wroteNothing = false;

    for (;;) {
        const bool atEnd = Source >= SourceEnd;
        const unsigned char b = atEnd ? 0 : static_cast<unsigned char>(*Source);
        if (inRun) {
            if (!atEnd && b < 128 && t.Base64Value[b] >= 0) {
                bits.Add(static_cast<uint32_t>(t.Base64Value[b]), 6);
                justBegun = false;
                // A unit is complete at 16 bits. For "+AOk-" the third digit brings 18, the top 16
                // give U+00E9 and two zero padding bits remain.
                if (bits.Count() >= 16) {
                    if (Target >= TargetEnd)
                        return utf7TargetFull;
                    *Target++ = static_cast<wchar_t>(bits.Take(16));
                    wroteNothing = false;
                }
                ++Source;
                continue;
            }
            // Anything else, or the end, closes the run.
            inRun = false;
            if (!atEnd && b == '-' && justBegun) { // "+-" stands for "+"
                if (Target >= TargetEnd)
                    return utf7TargetFull;
                *Target++ = L'+';
                ++Source;
                continue;
            }
            // A run is malformed if it produced no unit, as in "+A-" or a "+" ending the input, or
            // if its leftover padding bits are not all zero.
            if (wroteNothing || !bits.LeftoverIsZero())
                result = utf7Invalid;
            if (!atEnd && (b == '+' || b == '-')) {
                ++Source;
                continue;
            }
        }
        if (atEnd)
            return result;
        if (b == '+') {
            inRun = true;
            justBegun = true;
            wroteNothing = true;
            bits.Clear();
        } else {
            if (Target >= TargetEnd)
                return utf7TargetFull;
            *Target++ = static_cast<wchar_t>(b);
            // The byte is still written as a unit of the same value, but the result tells the
            // caller that the input was not 7-bit.
            if (b > 127)
                result = utf7Invalid;
        }
        ++Source;
    }
}

std::string WideToUtf7(const std::wstring& W)
{
    if (W.empty())
        return {};
    // A shifted unit on its own needs at most five bytes ("+", three digits, "-") and longer runs
    // need fewer per unit, so seven suffice.
    std::string buffer(W.size() * 7, '\0');
    const wchar_t* src = W.data();
    char* dst = buffer.data();
    if (EncodeUtf7Block(src, W.data() + W.size(), dst, buffer.data() + buffer.size(), true,
                        false) == utf7TargetFull)
        throw EUniInternalError(SBufferOverflow);
    buffer.resize(dst - buffer.data());
    return buffer;
}

std::wstring Utf7ToWide(const std::string& S)
{
    if (S.empty())
        return {};
    // Every unit written uses up at least one byte of input, so the input length is enough room.
    std::wstring buffer(S.size(), L'\0');
    const char* src = S.data();
    wchar_t* dst = buffer.data();
    int r = DecodeUtf7Block(src, S.data() + S.size(), dst, buffer.data() + buffer.size());
    if (r == utf7Invalid)
        throw EUniGeneralError(SInvalidUtf7);
    if (r == utf7TargetFull)
        throw EUniInternalError(SBufferOverflow);
    buffer.resize(dst - buffer.data());
    return buffer;
}

std::wstring WideUtf8Decode(const std::string& S)
{
    if (S.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
    std::wstring W(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, S.data(), static_cast<int>(S.size()), W.data(), n);
    return W;
}

const wchar_t* ParseWideParam(const wchar_t* P, std::wstring& Param)
{
    Param.clear();
    for (;;) {
        // The lower bound stops the skipping at the terminator, which P must have.
        if (*P >= 1 && *P <= L' ')
            ++P;
        else if (P[0] == L'"' && P[1] == L'"')
            P += 2;
        else
            break;
    }
    // Quotes may open and close within a parameter: a" b"c d gives "a bc" and stops at the blank
    // before d.
    while (*P > L' ') {
        if (*P == L'"') {
            ++P;
            while (*P && *P != L'"')
                Param += *P++;
            // An unclosed quote runs to the terminator, which must not be stepped over.
            if (*P)
                ++P;
        } else {
            Param += *P++;
        }
    }
    return P;
}

std::wstring WideParamOfCommandLine(const std::wstring& CommandLine, int Index)
{
    if (Index < 0)
        return {};
    const wchar_t* p = CommandLine.c_str();
    std::wstring param;
    for (;;) {
        p = ParseWideParam(p, param);
        // Empty quote pairs are skipped by the parser, so an empty parameter arises only at the
        // end of the line and can serve as the stop sign.
        if (Index == 0 || param.empty())
            return param;
        --Index;
    }
}

std::wstring WideParamStr(int Index)
{
    // Taken from the system, because the command line holds the program name only as the starting
    // process wrote it.
    if (Index == 0)
        return WideModuleFileName(nullptr);
    return WideParamOfCommandLine(GetCommandLineW(), Index);
}
