// The two routines both programs share: the work-file name and the login string.
#pragma once

#include <string>

// The work file of Side: the user's temporary folder, "OraWork", the side, ".txt". Raises
// EOSError when there is no temporary folder, rather than naming a file in the drive's root.
std::string WorkFileName(int Side);
// The work-file name of Side within TempPath (a delimiter is added when it has none); an
// empty TempPath raises EOSError.
std::string WorkFileNameIn(const std::string& TempPath, int Side);

// User + "/" + Password (+ "@" + Host when a host is given); empty when the user or the
// password is empty.
std::string MakeLoginStr(const std::string& UserName, const std::string& Password,
                         const std::string& HostString);
