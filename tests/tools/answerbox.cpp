// Answers the message boxes of the programs in this Wine session with OK, writing each one's
// caption and text to standard output (code page 932), until a stop file exists (for
// scripts/dump, so that a dump program's error never waits for a person):
//   answerbox STOPFILE
// Exit code 0, or 2 on a usage error.
#include "DumpProcess.h"

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: answerbox STOPFILE\n");
        return 2;
    }
    std::set<HWND> answered;
    for (;;) {
        bool stop = GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES;
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr); box;
             box = FindWindowExA(nullptr, box, "#32770", nullptr)) {
            if (!IsWindowVisible(box) || !answered.insert(box).second)
                continue;
            TMessageBoxSeen seen = AnswerMessageBox(box);
            printf("%s: %s\n", seen.Caption.c_str(), seen.Text.c_str());
            fflush(stdout);
        }
        if (stop)
            return 0;
        Sleep(100);
    }
}
