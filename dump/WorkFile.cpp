/*
 * Builds the path of one side's work file and the login string for a database connection, as plain
 * strings.
 */
#include "dump/WorkFile.h"

#include "framework/SysUtils.h"

std::string WorkFileNameIn(const std::string& TempPath, int Side)
{
    // Cuts the path at the first NUL; without one, find returns npos and substr keeps the whole
    // string.
    std::string folder = TempPath.substr(0, TempPath.find('\0'));
    if (folder.empty())
        throw EOSError("No temporary folder for the work file");
    return IncludeTrailingPathDelimiter(folder) + "OraWork" + std::to_string(Side) + ".txt";
}

std::string WorkFileName(int Side)
{
    return WorkFileNameIn(GetTempDir(), Side);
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
