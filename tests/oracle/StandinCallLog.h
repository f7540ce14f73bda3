// What the stand-in's call log says about transactions.
#pragma once

#include <sstream>
#include <string>

// The lines of a call log that begin, end or detach transactions or prepare statements, each
// followed by a line break.
inline std::string TransactionCalls(const std::string& Log)
{
    std::istringstream lines(Log);
    std::string line, calls;
    while (std::getline(lines, line))
        if (line.rfind("OCITrans", 0) == 0 || line.rfind("OCIStmtPrepare", 0) == 0)
            calls += line + "\n";
    return calls;
}
