#include "editor/FileEncoding.h"

#include "editor/ConvertUTF7.h"
#include "editor/EdCodeNames.h"
#include "editor/jconvert.h"
#include "framework/SysUtils.h"
#include "support/UniSysUtils.h"
#include "support/WideFileUtils.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

std::function<void(size_t Decoded)> DecodeStreamBlockHook;

namespace {

using uchar = unsigned char;

struct TMark
{
    int Code;
    const char* Bytes;
    int Length;
};
const TMark Marks[] = {{ecUTF8, "\xEF\xBB\xBF", 3}, {ecUTF16LE, "\xFF\xFE", 2}, {ecUTF16BE, "\xFE\xFF", 2}};

const TMark* MarkOf(int Code)
{
    for (const TMark& m : Marks)
        if (m.Code == Code)
            return &m;
    return nullptr;
}

std::string_view Contents(TMemoryStream* Stream)
{
    return std::string_view(static_cast<const char*>(Stream->Memory()), static_cast<size_t>(Stream->Size()));
}

bool StartsWith(std::string_view Text, const TMark& M)
{
    return Text.size() >= static_cast<size_t>(M.Length) && std::memcmp(Text.data(), M.Bytes, M.Length) == 0;
}

// ---- ScanEncoding's candidates

bool IsUtf7Base64(uchar B)
{
    return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') || B == '+' || B == '/';
}

// What UTF-7 writes directly outside a run.
bool IsUtf7Direct(uchar B)
{
    return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') ||
           std::strchr("\t\r\n '(),-./:?", B) != nullptr;
}

bool IsJisEscape(uchar B1, uchar B2)
{
    return (B1 == '$' && (B2 == '(' || B2 == '@' || B2 == 'B')) ||
           (B1 == '(' && (B2 == 'B' || B2 == 'I' || B2 == 'J'));
}

bool InRange(uchar B, uchar Low, uchar High)
{
    return B >= Low && B <= High;
}

// The four candidates, each at its own position. A character starts at its position when the
// scan reaches it and is read whole from Text (its following bytes may lie beyond the
// examined part, never beyond Text).
class TEncodingScan
{
public:
    TEncodingScan(std::string_view Text, bool AllowUtf7) : T(Text), Utf7(AllowUtf7) {}

    int Run()
    {
        const size_t end = std::min(T.size(), JCodeDetectLimit);
        for (size_t i = 0; i < end; ++i) {
            const uchar b = At(i);
            if (b >= 0x80)
                State = 99;
            if (State == 0) {
                if (b == 0x1B && i + 2 < T.size() && IsJisEscape(At(i + 1), At(i + 2)))
                    return 2;
                if (Utf7 && Utf7Byte(b))
                    return 11;
            }
            if (Utf8 && P8 == i)
                Utf8Char(i);
            if (SJis && PS == i)
                SJisChar(i);
            if (Euc && PE == i)
                EucChar(i);
            int r;
            if (State == 99 && EarlyDecision(r))
                return r;
        }
        return FinalDecision();
    }

private:
    uchar At(size_t i) const { return static_cast<uchar>(T[i]); }
    bool Has(size_t i) const { return i < T.size(); }

    // True when a second clean run decides for UTF-7.
    bool Utf7Byte(uchar B)
    {
        if (InRun) {
            if (IsUtf7Base64(B)) {
                ++RunLength;
                return false;
            }
            InRun = false;
            if (B == '-' && RunLength * 6 % 16 < 6) {
                if (CleanRuns++ > 0)
                    return true;
                C7 += RunLength;
            } else {
                Utf7 = false;
            }
            return false;
        }
        if (B == '+') {
            InRun = true;
            RunLength = 0;
        } else if (!IsUtf7Direct(B)) {
            Utf7 = false;
        }
        return false;
    }

    // A character of N bytes at I (0: none): a multi-byte one counts; none eliminates.
    static void Advance(size_t N, size_t I, bool& Alive, size_t& Position, int& Counter)
    {
        if (N == 0) {
            Alive = false;
            return;
        }
        if (N > 1)
            Counter += static_cast<int>(N);
        Position = I + N;
    }

    bool Cont(size_t i) const { return Has(i) && InRange(At(i), 0x80, 0xBF); }

    void Utf8Char(size_t i)
    {
        const uchar b = At(i);
        size_t n = 0;
        if (b < 0x80)
            n = 1;
        else if (InRange(b, 0xC2, 0xDF))
            n = Cont(i + 1) ? 2 : 0;
        else if (b == 0xE0)
            n = Has(i + 1) && InRange(At(i + 1), 0xA0, 0xBF) && Cont(i + 2) ? 3 : 0;
        else if (InRange(b, 0xE1, 0xEF))
            n = Cont(i + 1) && Cont(i + 2) ? 3 : 0;
        else if (b == 0xF0)
            n = Has(i + 1) && InRange(At(i + 1), 0x90, 0xBF) && Cont(i + 2) && Cont(i + 3) ? 4 : 0;
        else if (InRange(b, 0xF1, 0xF3))
            n = Cont(i + 1) && Cont(i + 2) && Cont(i + 3) ? 4 : 0;
        else if (b == 0xF4)
            n = Has(i + 1) && InRange(At(i + 1), 0x80, 0x8F) && Cont(i + 2) && Cont(i + 3) ? 4 : 0;
        Advance(n, i, Utf8, P8, C8);
    }

    void SJisChar(size_t i)
    {
        const uchar b = At(i);
        if (b <= 0x80 || InRange(b, 0xA0, 0xDF)) {
            PS = i + 1;
        } else if ((InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xFC)) && Has(i + 1) &&
                   (InRange(At(i + 1), 0x40, 0x7E) || InRange(At(i + 1), 0x80, 0xFC))) {
            CS += 2;
            PS = i + 2;
        } else {
            SJis = false;
        }
    }

    bool EucByte(size_t i) const { return Has(i) && InRange(At(i), 0xA1, 0xFE); }

    void EucChar(size_t i)
    {
        const uchar b = At(i);
        size_t n = 0;
        if (b < 0x80)
            n = 1;
        else if (b == 0x8E)
            n = Has(i + 1) && InRange(At(i + 1), 0xA1, 0xDF) ? 2 : 0;
        else if (b == 0x8F)
            n = EucByte(i + 1) && EucByte(i + 2) ? 3 : 0;
        else if (b >= 0xA1)
            n = EucByte(i + 1) ? 2 : 0;
        Advance(n, i, Euc, PE, CE);
    }

    bool EarlyDecision(int& Result) const
    {
        const int alive = Utf8 + SJis + Euc;
        if (alive > 1)
            return false;
        if (alive == 1) {
            Result = Utf8 ? 10 : SJis ? 5 : 4;
            return true;
        }
        int r = C7 < C8 ? 10 : C7 == 0 ? 99 : 11;
        if (CS > C7 && CS > C8)
            r = 5;
        Result = C7 >= CE || C8 >= CE || CS >= CE ? r : 4;
        return true;
    }

    int FinalDecision() const
    {
        if (State == 0 && Utf7 && C7 > 0)
            return 11;
        int r = State;
        if (Utf8 && C8 > 0)
            r = 10;
        if (SJis && CS > C8)
            r = 5;
        if (Euc && CE > CS && CE > C8)
            r = 4;
        return r;
    }

    std::string_view T;
    int State = 0;
    bool Utf7, InRun = false;
    int RunLength = 0, CleanRuns = 0, C7 = 0;
    bool Utf8 = true, SJis = true, Euc = true;
    size_t P8 = 0, PS = 0, PE = 0;
    int C8 = 0, CS = 0, CE = 0;
};

// ---- Decoding in blocks

const size_t DecodeBlock = 0x100000;

class TDecodeFailed
{
};

// Appends the decoding of consecutive blocks; the hook runs between them.
class TWideOutput
{
public:
    std::wstring Text;

    // Room for at most Count characters, taken once: growing a 100 MB text costs copies.
    void Reserve(size_t Count) { Text.reserve(Count); }
    wchar_t* Room(size_t Count)
    {
        if (FUsed > 0 && DecodeStreamBlockHook)
            DecodeStreamBlockHook(FUsed);
        Text.resize(FUsed + Count);
        return Text.data() + FUsed;
    }
    void Wrote(size_t Count) { FUsed += Count; }
    void Assign(std::wstring&& Whole)
    {
        Text = std::move(Whole);
        FUsed = Text.size();
    }
    std::wstring Take()
    {
        Text.resize(FUsed);
        return std::move(Text);
    }

private:
    size_t FUsed = 0;
};

// The system's conversion into room for Bytes.size() characters; the count written.
size_t SystemWiden(std::string_view Bytes, UINT CodePage, DWORD Flags, wchar_t* Out)
{
    if (Bytes.size() > INT_MAX)
        throw TDecodeFailed();
    const int n = MultiByteToWideChar(CodePage, Flags, Bytes.data(), static_cast<int>(Bytes.size()), Out,
                                      static_cast<int>(Bytes.size()));
    if (n == 0)
        throw TDecodeFailed();
    return static_cast<size_t>(n);
}

void Widen(std::string_view Bytes, UINT CodePage, DWORD Flags, TWideOutput& Out)
{
    if (!Bytes.empty())
        Out.Wrote(SystemWiden(Bytes, CodePage, Flags, Out.Room(Bytes.size())));
}

// The ANSI code page's own answer for every single byte and every double-byte pair, asked
// once: the system's conversion call is several times slower than a table under Wine. A
// pair the code page does not define is 0 here; a block holding one goes to the system.
class TAnsiTable
{
public:
    TAnsiTable() : FPairs(256 * 256, 0)
    {
        for (int b = 0; b < 256; ++b) {
            const char single = static_cast<char>(b);
            wchar_t w = 0;
            FSingle[b] = !IsLeadByte(static_cast<uchar>(b)) && MultiByteToWideChar(CP_ACP, 0, &single, 1, &w, 1) == 1
                             ? w
                             : 0;
            if (!IsLeadByte(static_cast<uchar>(b)))
                continue;
            for (int t = 1; t < 256; ++t) {
                const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
                if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, &w, 1) == 1)
                    FPairs[b << 8 | t] = w;
            }
        }
    }

    // False when Bytes holds anything but whole defined characters (NUL included).
    bool Widen(std::string_view Bytes, wchar_t* Out, size_t& Count) const
    {
        const auto* p = reinterpret_cast<const uchar*>(Bytes.data());
        const auto* end = p + Bytes.size();
        wchar_t* o = Out;
        while (p < end) {
            wchar_t w = FSingle[*p];
            if (w) {
                ++p;
            } else {
                if (end - p < 2 || !(w = FPairs[p[0] << 8 | p[1]]))
                    return false;
                p += 2;
            }
            *o++ = w;
        }
        Count = static_cast<size_t>(o - Out);
        return true;
    }

private:
    wchar_t FSingle[256];
    std::vector<wchar_t> FPairs;
};

bool IsTrailByte(uchar B)
{
    return InRange(B, 0x40, 0x7E) || InRange(B, 0x80, 0xFC);
}

// The system pairs a lead byte with whatever follows it, a line break too. A lead byte whose
// next byte cannot end its character goes alone (it becomes the default character) and the
// next byte is read on its own.
size_t SystemWidenAnsi(std::string_view Bytes, wchar_t* Out)
{
    size_t written = 0, start = 0, i = 0;
    while (i < Bytes.size()) {
        if (!IsLeadByte(static_cast<uchar>(Bytes[i]))) {
            ++i;
        } else if (i + 1 < Bytes.size() && IsTrailByte(static_cast<uchar>(Bytes[i + 1]))) {
            i += 2;
        } else {
            written += SystemWiden(Bytes.substr(start, i + 1 - start), CP_ACP, 0, Out + written);
            start = ++i;
        }
    }
    if (start < Bytes.size())
        written += SystemWiden(Bytes.substr(start), CP_ACP, 0, Out + written);
    return written;
}

void WidenAnsi(std::string_view Bytes, TWideOutput& Out)
{
    static const TAnsiTable table;
    if (Bytes.empty())
        return;
    wchar_t* room = Out.Room(Bytes.size());
    size_t n = 0;
    if (!table.Widen(Bytes, room, n))
        n = SystemWidenAnsi(Bytes, room);
    Out.Wrote(n);
}

// Blocks end on a character boundary; Cut moves a block end back onto one.
template <class TCut, class TWiden>
void InBlocks(std::string_view Bytes, size_t Block, TCut Cut, TWiden WidenBlock)
{
    size_t start = 0;
    while (start < Bytes.size()) {
        size_t end = Bytes.size();
        if (end - start > Block)
            end = Cut(Bytes, start, start + Block);
        WidenBlock(Bytes.substr(start, end - start));
        start = end;
    }
}

// A UTF-8 block does not end before a continuation byte (an invalid text may, and fails).
size_t Utf8Cut(std::string_view Bytes, size_t, size_t End)
{
    for (int back = 0; back < 3 && (static_cast<uchar>(Bytes[End]) & 0xC0) == 0x80; ++back)
        --End;
    return End;
}

// A Shift-JIS block does not end after a lead byte: a byte that is no lead byte always ends a
// character, so the run of lead-byte values before End is counted from there.
size_t SJisCut(std::string_view Bytes, size_t, size_t End)
{
    size_t leads = 0;
    while (leads < End && IsLeadByte(static_cast<uchar>(Bytes[End - 1 - leads])))
        ++leads;
    return leads % 2 ? End - 1 : End;
}

// EUC-JP has no shift states: a block may end after any byte below $80 (the last one before
// End, else the first after it).
size_t EucCut(std::string_view Bytes, size_t Start, size_t End)
{
    for (size_t i = End; i > Start + 1; --i)
        if (static_cast<uchar>(Bytes[i - 1]) < 0x80)
            return i;
    for (size_t i = End; i < Bytes.size(); ++i)
        if (static_cast<uchar>(Bytes[i]) < 0x80)
            return i + 1;
    return Bytes.size();
}

// An escape that sets the state whatever it was, and that no escape before it takes in (an
// escape is at most four bytes).
bool IsJisShift(std::string_view Bytes, size_t i)
{
    if (Bytes[i] != 0x1B || i + 2 >= Bytes.size() ||
        !IsJisEscape(static_cast<uchar>(Bytes[i + 1]), static_cast<uchar>(Bytes[i + 2])))
        return false;
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k)
        if (Bytes[k] == 0x1B)
            return false;
    return true;
}

// ISO-2022-JP: a block may begin at an escape that sets the state (the last one before End,
// else the first after it), as the text begins.
size_t JisCut(std::string_view Bytes, size_t Start, size_t End)
{
    for (size_t i = End; i > Start + 1; --i)
        if (IsJisShift(Bytes, i - 1))
            return i - 1;
    for (size_t i = End; i < Bytes.size(); ++i)
        if (IsJisShift(Bytes, i))
            return i;
    return Bytes.size();
}

// The conversions to Shift-JIS go in blocks small enough for the heap to reuse their memory:
// fresh pages cost more under Wine than the conversion itself.
const size_t ConvertBlock = 0x40000;

void DecodeUtf16(std::string_view Bytes, bool Swap, TWideOutput& Out)
{
    const size_t chars = Bytes.size() / 2; // an odd last byte is no character
    for (size_t start = 0; start < chars; start += DecodeBlock) {
        const size_t n = std::min(DecodeBlock, chars - start);
        wchar_t* out = Out.Room(n);
        const uchar* in = reinterpret_cast<const uchar*>(Bytes.data()) + 2 * start;
        for (size_t k = 0; k < n; ++k, in += 2)
            out[k] = static_cast<wchar_t>(Swap ? in[0] << 8 | in[1] : in[1] << 8 | in[0]);
        Out.Wrote(n);
    }
}

void Decode(TMemoryStream* Stream, int Code, TWideOutput& Out)
{
    const std::string_view all = Contents(Stream);
    const size_t position = std::min(static_cast<size_t>(std::max<int64_t>(Stream->Position(), 0)), all.size());
    const std::string_view rest = all.substr(position);
    switch (Code) {
    case ecUTF8:
    case ecUTF8N:
        Out.Reserve(rest.size());
        InBlocks(rest, DecodeBlock, Utf8Cut,
                 [&Out](std::string_view Block) { Widen(Block, CP_UTF8, MB_ERR_INVALID_CHARS, Out); });
        return;
    case ecUTF16LE:
    case ecUTF16BE:
        Out.Reserve(rest.size() / 2);
        DecodeUtf16(rest, Code == ecUTF16BE, Out);
        return;
    case ecUTF7:
        Out.Assign(UTF7ToWide(all));
        return;
    case ecSJIS:
        Out.Reserve(all.size());
        InBlocks(all, DecodeBlock, SJisCut, [&Out](std::string_view Block) { WidenAnsi(Block, Out); });
        return;
    }
    if (Code == ecJIS || Code == ecJISRoman || Code == ecEUC) {
        const bool jis = Code != ecEUC;
        Out.Reserve(all.size());
        InBlocks(all, ConvertBlock, jis ? JisCut : EucCut, [&Out, jis](std::string_view Block) {
            WidenAnsi(jis ? JisToSJis(Block) : EucToSJis(Block), Out);
        });
        return;
    }
    // The detection needs the whole text.
    const std::string sjis = ConvertJCode(all, jcSJIS);
    Out.Reserve(sjis.size());
    InBlocks(sjis, DecodeBlock, SJisCut, [&Out](std::string_view Block) { WidenAnsi(Block, Out); });
}

std::wstring Ansi(const char* Text)
{
    return AnsiToWide(Text);
}

const std::wstring CRLF = L"\r\n";

} // namespace

int DetectBOM(TMemoryStream* Stream)
{
    const std::string_view text = Contents(Stream);
    for (const TMark& m : Marks)
        if (StartsWith(text, m))
            return m.Code;
    return 0;
}

int SkipBOM(TMemoryStream* Stream, int Code)
{
    const TMark* mark = MarkOf(Code);
    if (!mark || Stream->Position() != 0 || !StartsWith(Contents(Stream), *mark))
        return 0;
    Stream->SetPosition(mark->Length);
    return mark->Length;
}

void WriteBOM(TMemoryStream* Stream, int Code, int Length)
{
    const TMark* mark = MarkOf(Code);
    if (Length <= 0 || !mark)
        return;
    Stream->SetPosition(0);
    Stream->WriteBuffer(mark->Bytes, mark->Length);
}

int ScanEncoding(const char* Bytes, size_t Length, bool AllowUtf7)
{
    return TEncodingScan(std::string_view(Bytes, Length), AllowUtf7).Run();
}

int DetectFileCode(TMemoryStream* Stream, bool AllowUtf7)
{
    if (const int code = DetectBOM(Stream)) {
        Stream->SetPosition(MarkOf(code)->Length);
        return code;
    }
    const std::string_view text = Contents(Stream);
    const int result = ScanEncoding(text.data(), text.size(), AllowUtf7);
    Stream->SetPosition(static_cast<int64_t>(std::min(text.size(), JCodeDetectLimit)));
    return DetectedToCode(result);
}

size_t WholeCharacterLength(std::string_view Bytes, int Code)
{
    const size_t n = Bytes.size();
    const TMark* mark = MarkOf(Code);
    if (mark && n < static_cast<size_t>(mark->Length) && std::memcmp(Bytes.data(), mark->Bytes, n) == 0)
        return 0;
    const size_t start = mark && StartsWith(Bytes, *mark) ? static_cast<size_t>(mark->Length) : 0;
    const auto at = [&Bytes](size_t i) { return static_cast<uchar>(Bytes[i]); };
    switch (Code) {
    case ecUTF8:
    case ecUTF8N: {
        // A lead byte with fewer continuation bytes than it announces.
        size_t lead = n, follow = 0;
        while (lead > start && follow < 3 && (at(lead - 1) & 0xC0) == 0x80) {
            --lead;
            ++follow;
        }
        if (lead == start)
            return n;
        const uchar b = at(lead - 1);
        const size_t length = InRange(b, 0xC2, 0xDF) ? 2 : InRange(b, 0xE0, 0xEF) ? 3 : InRange(b, 0xF0, 0xF4) ? 4 : 1;
        return follow + 1 < length ? lead - 1 : n;
    }
    case ecUTF16LE:
    case ecUTF16BE: {
        // Whole 16-bit units, and no high surrogate without its partner.
        size_t units = (n - start) / 2;
        if (units > 0) {
            const size_t last = start + 2 * (units - 1);
            const uchar high = Code == ecUTF16LE ? at(last + 1) : at(last);
            if (InRange(high, 0xD8, 0xDB))
                --units;
        }
        return start + 2 * units;
    }
    case ecSJIS: {
        // A byte that is no lead byte ends a character: the run of lead-byte values before
        // the end pairs up from its start.
        size_t leads = 0;
        while (leads < n && IsLeadByte(at(n - 1 - leads)))
            ++leads;
        return leads % 2 ? n - 1 : n;
    }
    case ecJIS:
    case ecJISRoman:
        return JisWholeLength(Bytes);
    case ecEUC:
        return EucWholeLength(Bytes);
    case ecUTF7:
        return Utf7WholeLength(Bytes);
    default:
        return n;
    }
}

int ReplaceNuls(TMemoryStream* Stream, int Code)
{
    const int bom = DetectBOM(Stream);
    const size_t start = bom ? static_cast<size_t>(MarkOf(bom)->Length) : 0;
    const size_t size = static_cast<size_t>(Stream->Size());
    auto* bytes = static_cast<uchar*>(Stream->Memory());
    int count = 0;
    if (Code == ecUTF16LE || Code == ecUTF16BE) {
        const uchar space[2] = {uchar(Code == ecUTF16LE ? 0x20 : 0), uchar(Code == ecUTF16LE ? 0 : 0x20)};
        for (size_t i = start; i + 1 < size; i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                bytes[i] = space[0];
                bytes[i + 1] = space[1];
                ++count;
            }
    } else {
        for (size_t i = start; i < size; ++i)
            if (bytes[i] == 0) {
                bytes[i] = 0x20;
                ++count;
            }
    }
    return count;
}

std::wstring DecodeStream(TMemoryStream* Stream, int Code)
{
    // A text that is not whole is no text: the loader must not take it for the file.
    TWideOutput out;
    try {
        Decode(Stream, Code, out);
    } catch (...) {
        return std::wstring();
    }
    return out.Take();
}

std::wstring ConversionFailedMessage(const std::wstring& FileName, int Code)
{
    return WideExtractFileName(FileName) + CRLF + CodeNameW(Code, true) + Ansi("で") +
           Ansi("文字コードの変換ができませんでした。") + CRLF + Ansi("指定文字コードを変更して、再度開いてください。");
}

std::wstring PreviewFailedMessage(bool Preview)
{
    return Ansi(Preview ? "文字コードの変換ができませんでした。プレビューできません。" : "文字コードの変換ができませんでした。");
}

std::wstring ReadFailedMessage(const std::wstring& FileName, int Limit)
{
    return FileName + CRLF + CRLF + Ansi("ファイルの読み込みに失敗しました。") + CRLF + Ansi("テキストファイルではないか、") +
           Ansi("1行に") + std::to_wstring(Limit) + Ansi("バイト以上の文字列を含むファイルです。") + CRLF + CRLF +
           Ansi("ファイルの読み込みを中止します。");
}

std::wstring WriteFailedMessage(const std::wstring& FileName)
{
    const DWORD error = GetLastError();
    std::wstring text = FileName + CRLF + CRLF;
    if (error != 0) {
        std::wstring reason = WideSystemErrorText(error);
        while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n'))
            reason.pop_back();
        return text + reason + CRLF;
    }
    return text + Ansi("ファイルの保存に失敗しました。") + CRLF +
           Ansi("ファイルやドライブが書き込み可能か、ドライブ容量が十分か等確認してください。") + CRLF;
}

std::string LineBreakName(int& Kind)
{
    switch (Kind) {
    case 2:
        return "CR";
    case 3:
        return "LF";
    default:
        Kind = 1;
        return "CRLF";
    }
}

int MarkPenWidth(int ColumnWidth)
{
    return ColumnWidth < 14 ? 1 : ColumnWidth < 27 ? 2 : 3;
}
