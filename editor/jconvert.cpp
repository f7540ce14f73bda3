#include "editor/jconvert.h"

#include "framework/SysUtils.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

using uchar = unsigned char;

constexpr uchar ESC = 0x1B;
constexpr uchar CR = 0x0D;
constexpr uchar LF = 0x0A;
constexpr unsigned JisGeta = 0x222E;   // 〓, for characters JIS X 0208 lacks

inline uchar At(std::string_view T, size_t I) { return static_cast<uchar>(T[I]); }
inline bool In(unsigned B, unsigned Lo, unsigned Hi) { return B >= Lo && B <= Hi; }
inline bool IsSJisLead(uchar B) { return In(B, 0x81, 0x9F) || In(B, 0xE0, 0xFC); }
inline bool IsSJisTrail(uchar B) { return In(B, 0x40, 0x7E) || In(B, 0x80, 0xFC); }
inline bool IsEucByte(uchar B) { return In(B, 0xA1, 0xFE); }
inline bool IsKana(uchar B) { return In(B, 0xA1, 0xDF); }
inline bool IsJisByte(uchar B) { return In(B, 0x21, 0x7E); }

// Characters start only within the limit; their following bytes may lie beyond it.
inline size_t Examined(std::string_view T) { return std::min(T.size(), JCodeDetectLimit); }

// The output of a conversion: sized once for the usual growth, doubled when a text needs
// more. Room(N) comes before writing N bytes, so that each byte is a plain store.
class TOutput
{
public:
    explicit TOutput(size_t InputSize) : FBuf(InputSize + InputSize / 4 + 16, '\0') {}

    void Room(size_t N)
    {
        if (FBuf.size() - FLength < N)
            FBuf.resize(std::max(FBuf.size() * 2, FLength + N));
    }
    void Byte(uchar B) { FBuf[FLength++] = static_cast<char>(B); }
    void Pair(unsigned Code)
    {
        FBuf[FLength++] = static_cast<char>(Code >> 8);
        FBuf[FLength++] = static_cast<char>(Code & 0xFF);
    }
    void Escape(const char* Seq)   // three bytes
    {
        std::memcpy(&FBuf[FLength], Seq, 3);
        FLength += 3;
    }
    std::string Take()
    {
        FBuf.resize(FLength);
        return std::move(FBuf);
    }

private:
    std::string FBuf;
    size_t FLength = 0;
};

// Room enough for what a writer puts for one character: an escape and a pair at most.
constexpr size_t MaxStep = 8;

// --- Half-width katakana

// The JIS X 0208 forms of the half-width katakana $A1-$DF, in that order.
constexpr char KanaFullWidth[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof KanaFullWidth == 2 * 63 + 1);

// JIS code of a half-width kana; Merged tells whether the voicing mark after it was taken in.
unsigned KanaToJis(uchar Kana, uchar Mark, bool& Merged)
{
    size_t k = static_cast<size_t>(Kana - 0xA1) * 2;
    unsigned jis = SJisToJisChar(static_cast<uchar>(KanaFullWidth[k]) << 8
                                 | static_cast<uchar>(KanaFullWidth[k + 1]));
    Merged = true;
    if (Mark == 0xDE && Kana == 0xB3)
        return 0x2574;   // ヴ
    if (Mark == 0xDE && (In(Kana, 0xB6, 0xC4) || In(Kana, 0xCA, 0xCE)))
        return jis + 1;
    if (Mark == 0xDF && In(Kana, 0xCA, 0xCE))
        return jis + 2;
    Merged = false;
    return jis;
}

// --- Shift-JIS codes outside the JIS rows

constexpr unsigned IbmFirst = 0xFA40, IbmLast = 0xFC4B;

// The IBM extensions are the same characters as NEC's row 13, its rows 89-92 and a few of
// row 2, which stay inside the JIS rows: code page 932 decodes both codes of a pair alike.
const std::array<uint16_t, IbmLast - IbmFirst + 1>& IbmPartners()
{
    static const auto table = [] {
        auto decode = [](unsigned Code) -> wchar_t {
            const char mb[2] = {static_cast<char>(Code >> 8), static_cast<char>(Code & 0xFF)};
            wchar_t wide[2];
            return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, mb, 2, wide, 2) == 1 ? wide[0] : 0;
        };
        std::map<wchar_t, uint16_t> byChar;   // the first code wins: the standard row 2 first
        const unsigned ranges[][2] = {{0x8140, 0x81FC}, {0x8740, 0x879C}, {0xED40, 0xEEFC}};
        for (const auto& r : ranges)
            for (unsigned code = r[0]; code <= r[1]; ++code)
                if (IsSJisTrail(code & 0xFF))
                    if (wchar_t w = decode(code))
                        byChar.emplace(w, static_cast<uint16_t>(code));
        std::array<uint16_t, IbmLast - IbmFirst + 1> partners{};
        for (unsigned code = IbmFirst; code <= IbmLast; ++code) {
            if (!IsSJisTrail(code & 0xFF))
                continue;
            auto found = byChar.find(decode(code));
            if (found != byChar.end())
                partners[code - IbmFirst] = found->second;
        }
        return partners;
    }();
    return table;
}

// JIS code of a valid Shift-JIS pair; codes with no place in the JIS rows give the geta mark.
unsigned SJisPairToJis(unsigned Code)
{
    if (In(Code, IbmFirst, IbmLast))
        if (uint16_t partner = IbmPartners()[Code - IbmFirst])
            Code = partner;
    if ((Code >> 8) >= 0xF0)
        return JisGeta;
    return SJisToJisChar(Code);
}

// --- Readers and writers of the three encodings

// What a reader hands to a writer: a byte to copy, a JIS X 0208 or JIS X 0212 pair (both
// bytes $21-$7E), a half-width kana ($A1-$DF, with the byte after it in case it is a
// voicing mark), or a byte that forms no character of the encoding.
enum class TToken { Byte, X0208, X0212, Kana, Broken };

// Readers call Emit(kind, first, second) for each character; for a kana, Emit returns
// whether it took the voicing mark in as well. A pair is formed only of bytes valid for
// the encoding, so a stray byte costs one "?" and not the alignment of what follows.

// JIS: ESC always begins an escape; in a double-byte section CR, LF and other bytes that
// are not $21-$7E are copied without changing the mode.
template <class TEmit>
void ReadJis(std::string_view T, TEmit& Emit)
{
    TToken mode = TToken::Byte;
    const size_t n = T.size();
    size_t i = 0;
    while (i < n) {
        uchar b = At(T, i);
        if (b == ESC) {
            if (n - i < 3)
                break;   // an incomplete escape is dropped
            uchar c = At(T, i + 1), d = At(T, i + 2);
            if (c == '$' && d == '(') {
                if (n - i < 4)
                    break;
                mode = At(T, i + 3) == 'D' ? TToken::X0212 : TToken::X0208;
                i += 4;
                continue;
            }
            if (c == '$')
                mode = TToken::X0208;
            else if (c == '(')
                mode = d == 'I' ? TToken::Kana : TToken::Byte;
            i += 3;
            continue;
        }
        if (mode == TToken::Byte) {
            Emit(TToken::Byte, b, 0);
            ++i;
        } else if (mode == TToken::Kana) {
            if (In(b, 0x21, 0x5F))
                Emit(TToken::Kana, b | 0x80, 0);
            else
                Emit(TToken::Byte, b, 0);
            ++i;
        } else if (!IsJisByte(b)) {
            Emit(TToken::Byte, b, 0);
            ++i;
        } else if (i + 1 < n && IsJisByte(At(T, i + 1))) {
            Emit(mode, b, At(T, i + 1));
            i += 2;
        } else {
            Emit(TToken::Broken, b, 0);
            ++i;
        }
    }
}

// EUC-JP: $8E before a kana (and before its voicing mark), $8F before a JIS X 0212 pair.
template <class TEmit>
void ReadEuc(std::string_view T, TEmit& Emit)
{
    const size_t n = T.size();
    size_t i = 0;
    while (i < n) {
        uchar b = At(T, i);
        if (b <= 0x80 || b == 0xFF) {
            Emit(TToken::Byte, b, 0);
            ++i;
        } else if (b == 0x8E && i + 1 < n && IsKana(At(T, i + 1))) {
            uchar mark = i + 3 < n && At(T, i + 2) == 0x8E ? At(T, i + 3) : 0;
            i += Emit(TToken::Kana, At(T, i + 1), mark) ? 4 : 2;
        } else if (b == 0x8F && i + 2 < n && IsEucByte(At(T, i + 1)) && IsEucByte(At(T, i + 2))) {
            Emit(TToken::X0212, At(T, i + 1) & 0x7F, At(T, i + 2) & 0x7F);
            i += 3;
        } else if (IsEucByte(b) && i + 1 < n && IsEucByte(At(T, i + 1))) {
            Emit(TToken::X0208, b & 0x7F, At(T, i + 1) & 0x7F);
            i += 2;
        } else {
            Emit(TToken::Broken, b, 0);
            ++i;
        }
    }
}

// Shift-JIS: codes outside the JIS rows are read as their JIS partner or the geta mark.
template <class TEmit>
void ReadSJis(std::string_view T, TEmit& Emit)
{
    const size_t n = T.size();
    size_t i = 0;
    while (i < n) {
        uchar b = At(T, i);
        if (b < 0x80) {
            Emit(TToken::Byte, b, 0);
            ++i;
        } else if (IsKana(b)) {
            i += Emit(TToken::Kana, b, i + 1 < n ? At(T, i + 1) : 0) ? 2 : 1;
        } else if (IsSJisLead(b) && i + 1 < n && IsSJisTrail(At(T, i + 1))) {
            unsigned jis = SJisPairToJis(b << 8 | At(T, i + 1));
            Emit(TToken::X0208, jis >> 8, jis & 0xFF);
            i += 2;
        } else {
            Emit(TToken::Broken, b, 0);
            ++i;
        }
    }
}

class TEucWriter
{
public:
    explicit TEucWriter(TOutput& Out) : FOut(Out) {}

    bool operator()(TToken Kind, uchar A, uchar B)
    {
        FOut.Room(MaxStep);
        switch (Kind) {
        case TToken::Byte: FOut.Byte(A); break;
        case TToken::X0208: FOut.Pair((A << 8 | B) | 0x8080); break;
        case TToken::X0212: FOut.Byte(0x8F); FOut.Pair((A << 8 | B) | 0x8080); break;
        case TToken::Kana: FOut.Byte(0x8E); FOut.Byte(A); break;
        case TToken::Broken: FOut.Byte('?'); break;
        }
        return false;
    }

private:
    TOutput& FOut;
};

class TSJisWriter
{
public:
    TSJisWriter(TOutput& Out, bool DropNul) : FOut(Out), FDropNul(DropNul) {}

    bool operator()(TToken Kind, uchar A, uchar B)
    {
        FOut.Room(MaxStep);
        switch (Kind) {
        case TToken::Byte:
            if (A != 0 || !FDropNul)
                FOut.Byte(A);
            break;
        case TToken::X0208: FOut.Pair(JisToSJisChar(A << 8 | B)); break;
        case TToken::X0212: FOut.Pair(JisToSJisChar(JisGeta)); break;
        case TToken::Kana: FOut.Byte(A); break;
        case TToken::Broken: FOut.Byte('?'); break;
        }
        return false;
    }

private:
    TOutput& FOut;
    bool FDropNul;
};

// JIS: double-byte sections open with ESC $ B and close before any single byte and at the
// end (Finish). Half-width kana become full-width, taking a voicing mark after them in.
// JIS is 7-bit text: a single byte of $80 or above is written as "?".
class TJisWriter
{
public:
    TJisWriter(TOutput& Out, bool Roman) : FOut(Out), FClose(Roman ? "\x1b(J" : "\x1b(B") {}

    bool operator()(TToken Kind, uchar A, uchar B)
    {
        FOut.Room(MaxStep);
        bool merged = false;
        switch (Kind) {
        case TToken::Byte: Single(A < 0x80 ? A : '?'); break;
        case TToken::X0208: Pair(A << 8 | B); break;
        case TToken::X0212: Pair(JisGeta); break;
        case TToken::Kana: Pair(KanaToJis(A, B, merged)); break;
        case TToken::Broken: Single('?'); break;
        }
        return merged;
    }
    void Finish()
    {
        FOut.Room(MaxStep);
        if (FOpen)
            FOut.Escape(FClose);
        FOpen = false;
    }

private:
    TOutput& FOut;
    const char* FClose;
    bool FOpen = false;

    void Single(uchar B)
    {
        if (FOpen) {
            FOut.Escape(FClose);
            FOpen = false;
        }
        FOut.Byte(B);
    }
    void Pair(unsigned Jis)
    {
        if (!FOpen) {
            FOut.Escape("\x1b$B");
            FOpen = true;
        }
        FOut.Pair(Jis);
    }
};

bool IsUtf7Direct(uchar B)
{
    if (In(B, 'A', 'Z') || In(B, 'a', 'z') || In(B, '0', '9'))
        return true;
    return B == ' ' || B == '\t' || B == CR || B == LF
        || (B != 0 && std::strchr("'(),-./:?!\"#$%&*;<=>@[]^_`{|}", B) != nullptr);
}

int Base64Value(uchar B)
{
    if (In(B, 'A', 'Z'))
        return B - 'A';
    if (In(B, 'a', 'z'))
        return B - 'a' + 26;
    if (In(B, '0', '9'))
        return B - '0' + 52;
    if (B == '+')
        return 62;
    if (B == '/')
        return 63;
    return -1;
}

bool IsJapaneseUnit(unsigned U)
{
    return In(U, 0x0020, 0x00FF) || In(U, 0x0390, 0x045F) || In(U, 0x2000, 0x266F)
        || In(U, 0x3000, 0x30FF) || In(U, 0x4E00, 0x9FA0) || In(U, 0xFF00, 0xFFEF);
}

} // namespace

// --- Detection

int CountEUCChars(std::string_view Text)
{
    const size_t n = Text.size(), end = Examined(Text);
    int count = 0;
    size_t i = 0;
    while (i < end) {
        uchar b = At(Text, i);
        if (b == 0x8E) {
            count = i + 1 < n && IsKana(At(Text, i + 1)) ? count + 1 : 0;
            i += 2;
        } else if (b == 0x8F) {
            count = i + 2 < n && IsEucByte(At(Text, i + 1)) && IsEucByte(At(Text, i + 2)) ? count + 1 : 0;
            i += 3;
        } else if (IsEucByte(b)) {
            count = i + 1 < n && IsEucByte(At(Text, i + 1)) ? count + 1 : 0;
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

int CountSJISChars(std::string_view Text)
{
    const size_t n = Text.size(), end = Examined(Text);
    int count = 0;
    bool secondKana = false;
    size_t i = 0;
    while (i < end) {
        uchar b = At(Text, i);
        if (IsSJisLead(b)) {
            count = i + 1 < n && IsSJisTrail(At(Text, i + 1)) ? count + 1 : 0;
            i += 2;
            continue;
        }
        if (IsKana(b)) {
            if (secondKana)
                ++count;
            secondKana = !secondKana;
        } else if (b == 0x00 || b == 0x80 || b == 0xA0 || b >= 0xFD) {
            count = 0;
            secondKana = false;
        }
        ++i;
    }
    return count;
}

int CountJISChars(std::string_view Text, bool& Roman)
{
    const size_t n = Text.size(), end = Examined(Text);
    int count = 0, returnsJ = 0, returnsB = 0;
    bool section = false;
    size_t i = 0;
    auto is = [&](size_t At, const char* Seq) {
        size_t len = std::strlen(Seq);
        return n - At >= len && Text.compare(At, len, Seq) == 0;
    };
    while (i < end) {
        uchar b = At(Text, i);
        if (b == ESC) {
            section = false;
            if (is(i, "\x1b$@") || is(i, "\x1b$B")) {
                section = true;
                i += 3;
            } else if (is(i, "\x1b$(D")) {
                section = true;
                i += 4;
            } else if (is(i, "\x1b(B")) {
                ++returnsB;
                i += 3;
            } else if (is(i, "\x1b(J")) {
                ++returnsJ;
                i += 3;
            } else if (is(i, "\x1b(I")) {
                i += 3;
            } else {
                ++i;
            }
        } else if (b == 0x0E || b == 0x0F) {
            section = false;   // what follows up to the next ESC is passed over
            ++i;
        } else if (section) {
            if (IsJisByte(b) && i + 1 < n && IsJisByte(At(Text, i + 1))) {
                ++count;
                i += 2;
            } else {
                count = 0;
                section = false;
                ++i;
            }
        } else {
            ++i;
        }
    }
    Roman = returnsJ >= returnsB;
    return count;
}

int CountUTF7Chars(std::string_view Text)
{
    const size_t end = Examined(Text);
    int count = 0, run = 0;
    bool inRun = false;
    uint32_t bits = 0;
    int nbits = 0;
    for (size_t i = 0; i < end; ++i) {
        uchar b = At(Text, i);
        if (inRun) {
            int v = Base64Value(b);
            if (v >= 0) {
                bits = (bits << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
                nbits += 6;
                if (nbits >= 16) {
                    nbits -= 16;
                    if (!IsJapaneseUnit(bits >> nbits & 0xFFFF))
                        return 0;
                    ++run;
                }
                continue;
            }
            inRun = false;
            if (b == '-') {
                count += run;
                run = 0;
                continue;
            }
        }
        if (b == '+') {
            inRun = true;
            bits = 0;
            nbits = 0;
        } else if (!IsUtf7Direct(b)) {
            return 0;
        }
    }
    return count;
}

int TieBreakEUCSJIS(std::string_view Text, int S)
{
    const size_t n = Text.size(), end = Examined(Text);
    auto next = [&](size_t I) -> int { return I + 1 < n ? At(Text, I + 1) : -1; };
    int result = 0;
    size_t i = 0;
    while (i < end && (result == 0 || result == jcEUCOrSJIS)) {
        uchar b = At(Text, i);
        int c = next(i);
        if (b < 0x80) {
            ++i;
        } else if (In(b, 0x81, 0x8D) || In(b, 0x8F, 0x9F)) {
            result = jcSJIS;
        } else if (b == 0x8E) {
            if (In(c, 0x40, 0x7E) || In(c, 0x80, 0xA0) || In(c, 0xE0, 0xFC))
                result = jcSJIS;
            else if (In(c, 0xA1, 0xDF))
                result = jcEUCOrSJIS;
            i += 2;
        } else if (In(b, 0xF0, 0xFE)) {
            result = jcEUC;
        } else if (In(b, 0xE0, 0xEF)) {
            if (In(c, 0x40, 0x7E) || In(c, 0x80, 0xA0))
                result = jcSJIS;
            else if (c == 0xFD || c == 0xFE)
                result = jcEUC;
            else if (In(c, 0xA1, 0xFC))
                result = jcEUCOrSJIS;
            i += 2;
        } else if (IsKana(b)) {
            i += 2;
            if (In(c, 0xF0, 0xFE)) {
                result = jcEUC;
            } else if (In(c, 0x00, 0x9F)) {
                result = jcSJIS;
            } else if (In(c, 0xA1, 0xDF)) {
                result = jcEUCOrSJIS;
            } else if (In(c, 0xE0, 0xEF)) {
                result = jcEUCOrSJIS;
                for (; i < end && At(Text, i) >= 0x40 && result == jcEUCOrSJIS; ++i) {
                    uchar d = At(Text, i);
                    if (In(d, 0x81, 0x8D) || In(d, 0x8F, 0x9C))
                        result = jcSJIS;
                    else if (d == 0xFD || d == 0xFE)
                        result = jcEUC;
                }
            }
        } else {
            ++i;   // $80, $A0 and $FF decide nothing
        }
    }
    if (result != jcEUCOrSJIS)
        return result;

    int hiragana = 0;
    i = 0;
    while (i < end) {
        uchar b = At(Text, i);
        if (b == 0x8E) {
            i += 2;
        } else if (b == 0x8F) {
            i += 3;
        } else if (IsEucByte(b)) {
            if (b == 0xA4 && In(next(i), 0xA1, 0xF3))
                ++hiragana;
            i += 2;
        } else {
            ++i;
        }
    }
    return hiragana < S / 10 ? jcEUCOrSJIS : jcEUC;
}

int DetectJCode(std::string_view Text)
{
    if (std::memchr(Text.data(), 0, Examined(Text)))
        return jcBinary;
    const int e = CountEUCChars(Text), s = CountSJISChars(Text), u = CountUTF7Chars(Text);
    bool roman = false;
    const int j = CountJISChars(Text, roman);
    if (e > 0 && e > s && e > j && e > u)
        return jcEUC;
    if (u > 0 && u > s && u > j && u > e)
        return jcUTF7;
    if (j > 0 && j > s && j > e && j > u)
        return roman ? jcJISRoman : jcJIS;
    if (s == 0 && j == 0 && e == 0)
        return jcNone;
    if (e != s)
        return jcSJIS;
    return TieBreakEUCSJIS(Text, s);
}

// --- Character arithmetic

unsigned JisToSJisChar(unsigned Jis)
{
    unsigned j1 = Jis >> 8 & 0xFF, j2 = Jis & 0xFF;
    unsigned s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned s2 = j1 % 2 == 0 ? j2 + 0x7E : j2 < 0x60 ? j2 + 0x1F : j2 + 0x20;
    return (s1 & 0xFF) << 8 | (s2 & 0xFF);
}

unsigned SJisToJisChar(unsigned SJis)
{
    unsigned s1 = SJis >> 8 & 0xFF, s2 = SJis & 0xFF;
    unsigned j1 = s1 < 0xA0 ? 2 * s1 - 0xE0 : 2 * s1 - 0x160;
    if (s2 <= 0x9E)
        --j1;
    unsigned j2 = s2 > 0x9E ? s2 - 0x7E : s2 >= 0x80 ? s2 - 0x20 : s2 - 0x1F;
    return (j1 & 0xFF) << 8 | (j2 & 0xFF);
}

unsigned HalfKanaToSJis(unsigned char Kana, unsigned char Mark, bool& Merged)
{
    Merged = false;
    if (!IsKana(Kana))
        return Kana;
    return JisToSJisChar(KanaToJis(Kana, Mark, Merged));
}

// --- String converters

std::string JisToEuc(std::string_view Text)
{
    TOutput out(Text.size());
    TEucWriter euc(out);
    ReadJis(Text, euc);
    return out.Take();
}

// ReadJis's steps up to the first one the end of the text cuts; escapes after the last
// character are left out too (they change no text, and a text of escapes alone is none).
size_t JisWholeLength(std::string_view Text)
{
    bool doubleByte = false;
    const size_t n = Text.size();
    size_t i = 0, whole = 0;
    while (i < n) {
        const uchar b = At(Text, i);
        if (b == ESC) {
            if (n - i < 3)
                break;
            const uchar c = At(Text, i + 1), d = At(Text, i + 2);
            if (c == '$' && d == '(') {
                if (n - i < 4)
                    break;
                doubleByte = true;
                i += 4;
                continue;
            }
            if (c == '$')
                doubleByte = true;
            else if (c == '(')
                doubleByte = false;
            i += 3;
            continue;
        }
        if (doubleByte && IsJisByte(b)) {
            if (i + 1 == n)
                break;
            i += IsJisByte(At(Text, i + 1)) ? 2 : 1;
        } else {
            ++i;
        }
        whole = i;
    }
    return whole;
}

// ReadEuc's steps from the last single byte below $80 (never part of another character),
// stopping at the first one the end of the text cuts.
size_t EucWholeLength(std::string_view Text)
{
    const size_t n = Text.size();
    size_t i = n;
    while (i > 0 && At(Text, i - 1) >= 0x80)
        --i;
    while (i < n) {
        const uchar b = At(Text, i);
        size_t length = 1;
        if (b == 0x8E)
            length = i + 1 == n || IsKana(At(Text, i + 1)) ? 2 : 1;
        else if (b == 0x8F)
            length = i + 1 == n || (IsEucByte(At(Text, i + 1)) && (i + 2 == n || IsEucByte(At(Text, i + 2)))) ? 3 : 1;
        else if (IsEucByte(b))
            length = i + 1 == n || IsEucByte(At(Text, i + 1)) ? 2 : 1;
        if (i + length > n)
            return i;
        i += length;
    }
    return n;
}

std::string JisToSJis(std::string_view Text)
{
    TOutput out(Text.size());
    TSJisWriter sjis(out, true);
    ReadJis(Text, sjis);
    return out.Take();
}

std::string EucToSJis(std::string_view Text)
{
    TOutput out(Text.size());
    TSJisWriter sjis(out, false);
    ReadEuc(Text, sjis);
    return out.Take();
}

std::string SJisToEuc(std::string_view Text)
{
    TOutput out(Text.size());
    TEucWriter euc(out);
    ReadSJis(Text, euc);
    return out.Take();
}

std::string EucToJis(std::string_view Text, bool Roman)
{
    TOutput out(Text.size());
    TJisWriter jis(out, Roman);
    ReadEuc(Text, jis);
    jis.Finish();
    return out.Take();
}

std::string SJisToJis(std::string_view Text, bool Roman)
{
    TOutput out(Text.size());
    TJisWriter jis(out, Roman);
    ReadSJis(Text, jis);
    jis.Finish();
    return out.Take();
}

std::string ConvertJCode(std::string_view Text, int Target)
{
    const int code = DetectJCode(Text);
    if (code == jcNone || code == jcBinary || code == Target || code == jcEUCOrSJIS)
        return std::string(Text);
    const bool jis = code == jcJISRoman || code == jcJIS;
    switch (Target) {
    case jcJISRoman:
    case jcJIS:
        if (code == jcEUC)
            return EucToJis(Text, Target == jcJISRoman);
        if (code == jcSJIS)
            return SJisToJis(Text, Target == jcJISRoman);
        break;
    case jcEUC:
        if (jis)
            return JisToEuc(Text);
        if (code == jcSJIS)
            return SJisToEuc(Text);
        break;
    case jcSJIS:
        if (jis)
            return JisToSJis(Text);
        if (code == jcEUC)
            return EucToSJis(Text);
        break;
    }
    return std::string(Text);
}

int LineBreakKind(std::string_view Text)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\n')
            return 3;
        if (Text[i] == '\r')
            return i + 1 < Text.size() && Text[i + 1] == '\n' ? 1 : 2;
    }
    return 0;
}

// --- Character classes

char CharClassAt(std::string_view Text, int Pos)
{
    if (Pos < 1 || static_cast<size_t>(Pos) > Text.size())
        return '0';
    // Before a non-lead byte every character has ended, so the run of lead-byte values
    // before the position pairs off from its start: an odd run makes the position a trail byte.
    size_t p = static_cast<size_t>(Pos - 1), run = p;
    while (run > 0 && IsLeadByte(At(Text, run - 1)))
        --run;
    const size_t start = (p - run) % 2 == 1 ? p - 1 : p;
    const uchar b = At(Text, start);
    if (IsLeadByte(b) && start + 1 < Text.size()) {
        unsigned code = b << 8 | At(Text, start + 1);
        if (In(code, 0x824F, 0x829A))
            return '3';
        if (In(code, 0x8340, 0x8396))
            return '4';
        if (In(code, 0x829F, 0x82F1))
            return '5';
        return code >= 0x889F ? '6' : '0';
    }
    if (b >= 0x80)
        return IsKana(b) && b != 0xA1 && b != 0xA4 && b != 0xA5 ? '2' : '0';
    if (b == 0 || b == '\t' || b == LF || b == CR || b == ' '
        || std::strchr("!\"#$%&'()=~^\\{}[]@;+:*,<.>/?|`-", b) != nullptr)
        return '0';
    return '1';
}

bool IsWholeWord(std::string_view Text, int Start, int Length)
{
    if (Start < 1 || static_cast<size_t>(Start) > Text.size())
        return false;
    auto classAt = [Text](long long Pos) {
        return Pos > static_cast<long long>(Text.size()) ? '0' : CharClassAt(Text, static_cast<int>(Pos));
    };
    const long long start = Start, end = start + Length;
    const char a = classAt(start), b = classAt(start - 1), c = classAt(end - 1), d = classAt(end);
    return (a != b && c != d) || (b == '0' && d == '0');
}
