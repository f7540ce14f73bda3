// The dump-runner thread: runs the dump program for one side of a comparison and waits for it.
#pragma once

#include "framework/Thread.h"

#include <string>

// Quotes one argument so that a command line split by the usual Windows rules gives it back
// whole: an argument that is empty or holds blanks or quotes is put in quotes, a quote inside
// is escaped, and backslashes before a quote are doubled. Code page 932 aware: the trail byte
// of a double-byte character is never taken for a backslash.
std::string QuoteCommandLineArg(const std::string& Arg);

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
    std::string CommandLine() const;

protected:
    void Execute() override;

private:
    void DoError();

    std::string FUserName;
    std::string FPassword;
    std::string FHostString;
    int FSide;
    int FMode;
    std::string FProgramPath;
    TNotifyEvent FOnError;
};
