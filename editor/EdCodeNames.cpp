#include "editor/EdCodeNames.h"

#include <windows.h>

#include <climits>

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
