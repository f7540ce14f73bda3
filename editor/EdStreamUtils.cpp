#include "editor/EdStreamUtils.h"

#include "framework/IniFiles.h"
#include "framework/SysUtils.h"

#include <map>

namespace {

constexpr int HexDigitsPerLine = 64;

int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// The index of a data key N + "_d" + i, or -1 for any other key. The system finds a key by
// its name without regard to case, so the name is compared the same way; an index written
// with leading zeros is another key's name, never one we wrote.
int DataKeyIndex(const std::string& Key, const std::string& Prefix)
{
    if (Key.size() <= Prefix.size() || !SameText(Key.substr(0, Prefix.size()), Prefix))
        return -1;
    std::string digits = Key.substr(Prefix.size());
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    int index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

// The data keys of N present in Section, by index.
std::map<int, std::string> DataKeys(const TIniFile& Ini, const std::string& Section, const std::string& N)
{
    TStringList keys;
    Ini.ReadSection(Section, &keys);
    std::map<int, std::string> result;
    for (int i = 0; i < keys.Count(); ++i) {
        int index = DataKeyIndex(keys[i], N + "_d");
        if (index >= 0)
            result.emplace(index, keys[i]);
    }
    return result;
}

} // namespace

void StreamToHexLines(TStream* Stream, TStrings* Lines)
{
    static const char Digits[] = "0123456789ABCDEF";
    TStringsUpdate update(Lines);
    Lines->Clear();
    std::string line;
    unsigned char buffer[4096];
    for (;;) {
        int got = Stream->Read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i) {
            line += Digits[buffer[i] >> 4];
            line += Digits[buffer[i] & 15];
            if (line.size() == HexDigitsPerLine) {
                Lines->Add(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        Lines->Add(line);
}

void HexLinesToStream(TStrings* Lines, TStream* Stream)
{
    for (int i = 0; i < Lines->Count(); ++i) {
        std::string line = Lines->Strings(i);
        std::string bytes;
        bytes.reserve(line.size() / 2);
        for (size_t j = 0; j + 1 < line.size(); j += 2) {
            int high = HexValue(line[j]), low = HexValue(line[j + 1]);
            bytes += static_cast<char>(high < 0 || low < 0 ? 0 : high * 16 + low);
        }
        if (!bytes.empty())
            Stream->WriteBuffer(bytes.data(), bytes.size());
    }
}

void WriteStreamToIni(TStream* Stream, const std::string& FileName, const std::string& Section,
                      const std::string& N)
{
    TStringList lines;
    StreamToHexLines(Stream, &lines);
    TIniFile ini(FileName);
    // The surplus keys are those present, whatever count the file claims.
    auto present = DataKeys(ini, Section, N);
    for (auto it = present.rbegin(); it != present.rend() && it->first >= lines.Count(); ++it)
        ini.DeleteKey(Section, it->second);
    if (lines.Count() == 0) {
        ini.DeleteKey(Section, N + "_c");
    } else {
        ini.WriteString(Section, N + "_c", IntToStr(lines.Count()));
        for (int i = 0; i < lines.Count(); ++i)
            ini.WriteString(Section, N + "_d" + IntToStr(i), lines[i]);
    }
    ini.UpdateFile();
}

void ReadStreamFromIni(TStream* Stream, const std::string& FileName, const std::string& Section,
                       const std::string& N)
{
    TIniFile ini(FileName);
    int count = StrToIntDef(ini.ReadString(Section, N + "_c", "0"), 0);
    if (count <= 0)
        return;
    // A missing key below the count reads as empty, which adds no byte: only the keys
    // present are read, so a damaged count costs nothing.
    TStringList lines;
    for (const auto& [index, key] : DataKeys(ini, Section, N)) {
        if (index >= count)
            break;
        lines.Add(ini.ReadString(Section, key, ""));
    }
    HexLinesToStream(&lines, Stream);
}

TStreamReg::TStreamReg(const std::string& KeyPath)
{
    SetRootKey(HKEY_CURRENT_USER);
    OpenKey(KeyPath, true);
}

void ReadStreamFromRegistry(TStreamReg* Reg, TStream* Stream, const std::string& SubKey,
                            const std::string& ValueName)
{
    if (!Reg->CurrentKey())
        return;
    struct TRestore
    {
        TStreamReg* Reg;
        std::string Path;
        ~TRestore()
        {
            Reg->CloseKey();
            Reg->OpenKey("\\" + Path, false);
        }
    } restore{Reg, Reg->CurrentPath()};
    if (!Reg->OpenKey(SubKey, true) || !Reg->ValueExists(ValueName))
        return;
    std::string data = Reg->ReadBinaryData(ValueName);
    if (!data.empty())
        Stream->WriteBuffer(data.data(), data.size());
}

void ReadStreamFromRegistry(TStream* Stream, const std::string& KeyPath, const std::string& SubKey,
                            const std::string& ValueName)
{
    TStreamReg reg(KeyPath);
    ReadStreamFromRegistry(&reg, Stream, SubKey, ValueName);
}
