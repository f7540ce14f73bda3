// The dump-runner thread: runs the dump program for one side of a comparison and waits for it.
#pragma once

#include "framework/Thread.h"

#include <string>

// An argument that the dump program's command line cannot carry.
DECLARE_EXCEPTION(EDumpArgument, Exception);

// Quotes one argument for the dump program, which splits its command line with
// ParseWideParam: no escape characters, a quoted part runs to the next double quote, and an
// empty "" is skipped. So the argument goes whole between two quotes; one that is empty,
// holds a double quote or NUL, or is not code-page-932 text cannot arrive as it was, and
// raises EDumpArgument naming What ("The password").
std::string QuoteCommandLineArg(const std::string& Arg, const std::string& What);

// Created suspended and freeing itself when it ends: set OnTerminate and OnError, then Start.
// OnError (the dump program could not be started) and OnTerminate both run on the main thread.
class TKessro : public TThread
{
public:
    TKessro(const std::string& UserName, const std::string& Password,
            const std::string& HostString, int Side, int Mode);
    std::string ClassName() const override { return "TKessro"; }

    const TNotifyEvent& OnError() const { return FOnError; }
    void SetOnError(TNotifyEvent Value) { FOnError = std::move(Value); }

    // The dump program: "KessroC.exe" in the folder of the running program unless set.
    const std::string& ProgramPath() const { return FProgramPath; }
    void SetProgramPath(const std::string& Value) { FProgramPath = Value; }
    // The program and its five arguments: user name, password, host string, side, mode.
    // Raises EDumpArgument, naming the side's argument, when an argument cannot be carried
    // or the whole line is longer than a command line can be.
    std::string CommandLine() const;
    // Why the dump program was not started; set before OnError runs.
    const std::string& ErrorMessage() const { return FErrorMessage; }

    int Side() const { return FSide; }
    // Once the runner has ended (in OnTerminate): the dump program's exit code, and whether
    // the dump failed: not started, not waited for, or ended with an exit code other than 0
    // (the work file then holds the error text, not a dump).
    DWORD ExitCode() const { return FExitCode; }
    bool Failed() const { return FFailed; }

protected:
    void Execute() override;

private:
    void DoError(const std::string& Message);

    std::string FUserName;
    std::string FPassword;
    std::string FHostString;
    int FSide;
    int FMode;
    std::string FProgramPath;
    TNotifyEvent FOnError;
    std::string FErrorMessage;
    DWORD FExitCode = 0;
    bool FFailed = true; // until the program has ended with 0
};

// The longest command line a process can be started with, in UTF-16 units without the NUL.
constexpr int kMaxCommandLine = 32766;
