// KessroC.exe run as the comparison program runs it: from a folder of its own, with the
// stand-in client only on the child's PATH, a private TEMP and TMP (where the work file
// lands), LOCAL unset, and a time limit after which the process is ended and the run fails.
// Meanwhile the child's windows are watched: a message box is read and answered with OK, any
// other visible window with an area or a taskbar button is noted.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct TMessageBoxSeen
{
    std::string Caption;
    std::string Text;
    int Buttons = 0;
};

// What a message box of another process shows; its OK is pressed.
TMessageBoxSeen AnswerMessageBox(HWND Box);

struct TDumpRun
{
    bool Started = false;
    std::string StartError; // why it did not start
    bool Ended = false; // false: killed at the time limit
    DWORD ExitCode = 0;
    std::vector<TMessageBoxSeen> Boxes;
    // Windows that showed: class names of visible windows with an area or a taskbar button.
    std::vector<std::string> Shown;
    // The files left in the private temporary folder: name -> bytes ("<folder>" for one).
    std::map<std::string, std::string> TempFiles;
};

struct TDumpRunOptions
{
    std::string Program;     // KessroC.exe in its folder
    std::string CommandTail; // what follows the quoted program name on the command line
    std::string ClientBin;   // put before PATH; empty: no client on the path
    std::string Temp;        // private TEMP and TMP, made and emptied
    std::string Control;     // STANDIN_CONTROL for the stand-in, empty for none
    DWORD TimeLimitMs = 60000;
};

TDumpRun RunDumpProgram(const TDumpRunOptions& Options);
