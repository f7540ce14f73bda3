#include "editor/EdCodeNames.h"

#include <windows.h>

#include <climits>
#include <utility>

namespace {

// Long names 0 to 7, short names 8 to 15, line breaks 16 to 18.
const char* const CodeNames[] = {
    "JIS", "EUC", "Shift-JIS", "Unicode(UTF-16)", "Unicode(UTF-16 Big-Endian)",
    "Unicode(UTF-8 BOM有)", "Unicode(UTF-8 BOM無)", "Unicode(UTF-7)",
    "JIS", "EUC", "SJIS", "UNIC", "UNI(B)", "UTF8", "UTF8N", "UTF7",
    "CR + LF", "CR ONLY", "LF ONLY",
};
const char* const AutoDetectName = "自動判別";
const char* const UndecidedName = "判別不可";

constexpr int ShortNames = 8;

// The name index of an editor code, -1 for the two fixed names.
int NameIndex(int Code)
{
    switch (Code) {
    case 1: return 5;
    case 2: return 3;
    case 3: return 4;
    case 6:
    case 7: return 0;
    case 8: return 1;
    case 10: return 6;
    case 11: return 7;
    default: return 2;
    }
}

} // namespace

int DetectedToCode(int Result)
{
    switch (Result) {
    case 2: return 6;
    case 3: return 7;
    case 4: return 8;
    case 6: return 2;
    case 7: return 3;
    case 8: return 1;
    case 9: return 9;
    case 10: return 10;
    case 11: return 11;
    case 99: return 12;
    default: return 0;
    }
}

std::string CodeName(int Code, bool Long)
{
    int code = Code & 0x7F;
    if (code == 9)
        return AutoDetectName;
    if (code == 12)
        return UndecidedName;
    return CodeNames[NameIndex(code) + (Long ? 0 : ShortNames)];
}

std::wstring CodeNameW(int Code, bool Long)
{
    return AnsiToWide(CodeName(Code, Long));
}

std::wstring AnsiToWide(const std::string& S)
{
    if (S.empty() || S.size() > INT_MAX)
        return {};
    int n = MultiByteToWideChar(932, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring w(n, L'\0');
    n = MultiByteToWideChar(932, 0, S.data(), static_cast<int>(S.size()), &w[0], n);
    w.resize(n > 0 ? n : 0);
    return w;
}

std::string WideToAnsi(const std::wstring& W)
{
    if (W.empty() || W.size() > INT_MAX)
        return {};
    int n = WideCharToMultiByte(932, 0, W.data(), static_cast<int>(W.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string s(n, '\0');
    n = WideCharToMultiByte(932, 0, W.data(), static_cast<int>(W.size()), &s[0], n, nullptr, nullptr);
    s.resize(n > 0 ? n : 0);
    return s;
}

namespace {

// Another system's character and the one code page 932 has in its place.
constexpr std::pair<wchar_t, wchar_t> Cp932Variants[] = {
    {0x301C, 0xFF5E}, // wave dash: 81 60
    {0x2212, 0xFF0D}, // minus sign: 81 7C
    {0x2016, 0x2225}, // double vertical line: 81 61
    {0x2014, 0x2015}, // em dash: 81 5C
    {0x00A2, 0xFFE0}, // cent sign: 81 91
    {0x00A3, 0xFFE1}, // pound sign: 81 92
    {0x00AC, 0xFFE2}, // not sign: 81 CA
};

// Without best-fit look-alikes (the system turns é into "e" and ¥ into a backslash otherwise).
bool ConvertExact(const std::wstring& W, std::string& Text)
{
    BOOL used = FALSE;
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, W.data(), static_cast<int>(W.size()), nullptr, 0,
                                nullptr, &used);
    if (n <= 0 || used)
        return false;
    Text.assign(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, W.data(), static_cast<int>(W.size()), Text.data(), n,
                            nullptr, &used);
    if (n <= 0 || used) {
        Text.clear();
        return false;
    }
    Text.resize(static_cast<size_t>(n));
    return true;
}

} // namespace

bool WideToAnsiExact(const std::wstring& W, std::string& Text)
{
    Text.clear();
    if (W.empty())
        return true;
    if (W.size() > INT_MAX)
        return false;
    if (ConvertExact(W, Text))
        return true;
    // Only a text that failed pays for the copy.
    std::wstring mapped = W;
    bool changed = false;
    for (wchar_t& c : mapped)
        for (const auto& [from, to] : Cp932Variants)
            if (c == from) {
                c = to;
                changed = true;
            }
    return changed && ConvertExact(mapped, Text);
}
