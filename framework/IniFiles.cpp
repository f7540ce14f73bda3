/*
 * Reads and writes ini settings through the system's wide profile functions, turning code-page
 * text into wide strings on the way in and back on the way out. The integer and flag methods go
 * through ReadString and WriteString, so they share one text form and one error path. The object
 * keeps nothing but the file name, so there is no load step and no order of calls to observe.
 */
#include "framework/IniFiles.h"

#include "framework/SysUtils.h"

#include <windows.h>

#include <vector>

namespace {

std::wstring Wide(const std::string& Text)
{
    // The first call measures and the second converts. The length is passed explicitly, so n
    // counts no terminating NUL; empty text gives n = 0 and an empty result.
    int n = MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), result.data(), n);
    return result;
}

std::string Narrow(const wchar_t* Text, size_t Length)
{
    int n = WideCharToMultiByte(CP_ACP, 0, Text, static_cast<int>(Length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, Text, static_cast<int>(Length), result.data(), n, nullptr, nullptr);
    return result;
}

} // namespace

TIniFile::TIniFile(const std::string& AFileName) : FFileName(Wide(AFileName)) {}

void TIniFile::WriteError() const
{
    throw EIniFileException("Unable to write to " + Narrow(FFileName.data(), FFileName.size()));
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const
{
    std::wstring section = Wide(Section), ident = Wide(Ident), def = Wide(Default);
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        DWORD n = GetPrivateProfileStringW(section.c_str(), ident.c_str(), def.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), FFileName.c_str());
        // A value that is cut returns the buffer size less one, so 2047 characters in 2048 count
        // as a possible cut and the read is repeated with 8192. Past the limit the text is
        // returned as it came.
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return Narrow(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (!WritePrivateProfileStringW(Wide(Section).c_str(), Wide(Ident).c_str(), Wide(Value).c_str(),
                                    FFileName.c_str()))
        WriteError();
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const
{
    std::string text = ReadString(Section, Ident, std::string());
    // "0x1F" becomes "$1F", the hexadecimal form StrToIntDef reads. A bare "0x" is too short and
    // stays as it is.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    return StrToIntDef(text, Default);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) const
{
    std::wstring section = Wide(Section);
    std::vector<wchar_t> buffer(4096);
    DWORD n;
    // The names come NUL-separated; a list that does not fit is cut two short of the buffer.
    for (;;) {
        n = GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), FFileName.c_str());
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 24))
            break;
        buffer.resize(buffer.size() * 4);
    }
    TStringsUpdate update(Strings);
    Strings->Clear();
    // Each turn takes one name: for a, NUL, b, c, NUL with n = 5 the starts are 0 and 2, then 5
    // ends the loop. Empty runs are skipped.
    for (DWORD start = 0; start < n;) {
        DWORD end = start;
        while (end < n && buffer[end] != L'\0')
            ++end;
        if (end > start)
            Strings->Add(Narrow(buffer.data() + start, end - start));
        start = end + 1;
    }
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    // Two different defaults tell an absent key from one whose value equals a default.
    return ReadString(Section, Ident, "\x01") != "\x01" || ReadString(Section, Ident, "\x02") != "\x02";
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    // A null value asks the system to remove the key.
    WritePrivateProfileStringW(Wide(Section).c_str(), Wide(Ident).c_str(), nullptr, FFileName.c_str());
}

void TIniFile::EraseSection(const std::string& Section)
{
    // A null key name removes the whole section, keys included.
    if (!WritePrivateProfileStringW(Wide(Section).c_str(), nullptr, nullptr, FFileName.c_str()))
        WriteError();
}

void TIniFile::UpdateFile()
{
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, FFileName.c_str());
}
