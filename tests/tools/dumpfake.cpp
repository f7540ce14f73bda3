// A stand-in for the dump program "KessroC.exe" in end-to-end runs of the comparison program.
// Arguments as the real one takes them: user, password, host, side, kind of dump. It writes a
// canned dump for its side into that side's work file, CR LF ended, with the login in the
// first line; side 2 differs from side 1 in one line and has one line more.
// DUMPFAKE_GATE=<file>: waits (up to 60 s) until that file exists before it writes.
// DUMPFAKE_FAIL=<sides> ("1", "2", "12"): those sides fail as the real one does when it cannot log on: an error
// text in its work file and exit code 1.
#include "ToolSupport.h"
#include "dump/WorkFile.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> args = Arguments();
    if (args.size() < 5)
        return 2;
    const std::string &user = args[0], &password = args[1], &host = args[2], &mode = args[4];
    int side = atoi(args[3].c_str());

    std::string gate = Env("DUMPFAKE_GATE");
    for (int i = 0; !gate.empty() && i < 3000 && GetFileAttributesA(gate.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(20);

    if (Env("DUMPFAKE_FAIL").find(static_cast<char>('0' + side)) != std::string::npos)
        return WriteAll(WorkFileName(side), "Editor1\r\n\r\nORA-01017: invalid username/password; logon denied\r\n\r\n") ? 1 : 2;

    std::string text = "LOGIN " + user + "/" + password + "@" + host + " MODE " + mode + "\r\n";
    text += "TABLE EMP\r\n";
    text += "  EMPNO    NUMBER(4)\r\n";
    text += side == 1 ? "  ENAME    VARCHAR2(10)\r\n" : "  ENAME    VARCHAR2(20)\r\n";
    text += "  SAL      NUMBER(7,2)\r\n";
    if (side == 2)
        text += "  COMM     NUMBER(7,2)\r\n";
    return WriteAll(WorkFileName(side), text) ? 0 : 1;
}
