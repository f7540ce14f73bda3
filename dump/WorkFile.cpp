#include "dump/WorkFile.h"

#include <windows.h>

#include <vector>

namespace {

bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Whether the last character of Path is "\". Characters are found from the start, since
// "\" ($5C) is also a trail byte (as in "表" = $95 $5C); a lead byte at the very end is one
// byte.
bool EndsWithPathDelimiter(const std::string& Path)
{
    size_t i = 0, last = std::string::npos;
    while (i < Path.size()) {
        last = i;
        const bool pair = IsLeadByte(static_cast<unsigned char>(Path[i])) && i + 1 < Path.size() &&
                          IsTrailByte(static_cast<unsigned char>(Path[i + 1]));
        i += pair ? 2 : 1;
    }
    return last != std::string::npos && last == Path.size() - 1 && Path[last] == '\\';
}

std::string TempPath()
{
    // The path may be longer than MAX_PATH: ask until the buffer holds it.
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD r = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (r == 0)
            return {};
        if (r < buffer.size())
            return std::string(buffer.data(), r);
        buffer.resize(r + 1);
    }
}

} // namespace

std::string WorkFileNameIn(const std::string& TempPath, int Side)
{
    std::string name = TempPath.substr(0, TempPath.find('\0'));
    if (!EndsWithPathDelimiter(name))
        name += '\\';
    return name + "OraWork" + std::to_string(Side) + ".txt";
}

std::string WorkFileName(int Side)
{
    return WorkFileNameIn(TempPath(), Side);
}

std::string MakeLoginStr(const std::string& UserName, const std::string& Password,
                         const std::string& HostString)
{
    if (UserName.empty() || Password.empty())
        return {};
    std::string s = UserName + "/" + Password;
    if (!HostString.empty())
        s += "@" + HostString;
    return s;
}
