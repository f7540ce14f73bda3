// The two routines both programs share: the work-file name and the login string.
#pragma once

#include <string>

// The work file of Side: the user's temporary folder, "OraWork", the side, ".txt".
std::string WorkFileName(int Side);
// The work-file name of Side within TempPath (a delimiter is added when it has none).
std::string WorkFileNameIn(const std::string& TempPath, int Side);

// User + "/" + Password (+ "@" + Host when a host is given); empty when the user or the
// password is empty.
std::string MakeLoginStr(const std::string& UserName, const std::string& Password,
                         const std::string& HostString);
