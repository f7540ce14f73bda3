#include "compare/Kessro.h"

#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <vector>

namespace {

const char kDumpProgram[] = "KessroC.exe";

// Dispatches what reached this thread's own message queue.
void ProcessThreadMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

std::string QuoteCommandLineArg(const std::string& Arg, const std::string& What)
{
    if (Arg.empty())
        throw EDumpArgument(What + " is empty: the dump program cannot receive an empty argument.");
    if (Arg.find_first_of(std::string("\"\0", 2)) != std::string::npos)
        throw EDumpArgument(What + " holds a double quote or NUL: the dump program cannot receive it.");
    // The command line reaches the program in UTF-16: bytes that do not convert there and back
    // would arrive changed.
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, Arg.data(), static_cast<int>(Arg.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, Arg.data(), static_cast<int>(Arg.size()), wide.data(), n);
    std::string back(wide.size() * 2, '\0');
    int m = n > 0 ? WideCharToMultiByte(CP_ACP, 0, wide.data(), n, back.data(), static_cast<int>(back.size()),
                                        nullptr, nullptr)
                  : 0;
    back.resize(static_cast<size_t>(m > 0 ? m : 0));
    if (back != Arg)
        throw EDumpArgument(What + " is not code-page-932 text: the dump program cannot receive it as it is.");
    return "\"" + Arg + "\"";
}

TKessro::TKessro(const std::string& UserName, const std::string& Password,
                 const std::string& HostString, int Side, int Mode)
    : FUserName(UserName), FPassword(Password), FHostString(HostString), FSide(Side),
      FMode(Mode), FProgramPath(ExtractFilePath(GetModuleName(nullptr)) + kDumpProgram)
{
    SetFreeOnTerminate(true);
}

std::string TKessro::CommandLine() const
{
    // Two runners report at once: the message says whose login it is.
    std::string side = FSide == 1 ? "source " : FSide == 2 ? "target " : "";
    std::string line = QuoteCommandLineArg(FProgramPath, "The dump program's path") + " " +
                       QuoteCommandLineArg(FUserName, "The " + side + "user name") + " " +
                       QuoteCommandLineArg(FPassword, "The " + side + "password") + " " +
                       QuoteCommandLineArg(FHostString, "The " + side + "host string") + " " + IntToStr(FSide) +
                       " " + IntToStr(FMode);
    // Every argument is code-page-932 text by now, so the wide length is exact.
    int length = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    if (length > kMaxCommandLine)
        throw EDumpArgument("The " + side + "login is too long: the dump program's command line would be " +
                            IntToStr(length) + " characters long, and it can hold at most " +
                            IntToStr(kMaxCommandLine) + ".");
    return line;
}

void TKessro::DoError(const std::string& Message)
{
    FErrorMessage = Message;
    if (!FOnError)
        return;
    Synchronize([this] { CallAtBoundary(this, [this] { FOnError(this); }); });
}

void TKessro::Execute()
{
    std::string commandLine;
    try {
        commandLine = CommandLine();
    } catch (const EDumpArgument& E) {
        DoError(E.Message()); // nothing is started: the program would get other arguments
        return;
    }
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    PROCESS_INFORMATION info{};
    // ERROR_INTERNAL_ERROR is the system's own passing trouble (Wine gives it on a loaded
    // machine), not a fault of the program or its arguments: try again before giving up.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
        if (attempt > 1)
            Sleep(200 * attempt);
        started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                                 nullptr, nullptr, &startup, &info);
        error = started ? 0 : GetLastError();
        if (error != ERROR_INTERNAL_ERROR)
            break;
    }
    if (!started) {
        DoError("Cannot start " + FProgramPath + ": " + SysErrorMessage(error));
        return;
    }
    TKernelHandle process(info.hProcess);
    TKernelHandle thread(info.hThread);
    // Sleep until the program ends, waking only for this thread's messages.
    HANDLE handles[] = {process.Get()};
    for (;;) {
        DWORD wait = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0 + 1) {
            ProcessThreadMessages();
        } else {
            if (wait == WAIT_FAILED) {
                DoError("Cannot wait for " + FProgramPath + ": " + SysErrorMessage(GetLastError())); // we cannot tell when the program ends: not a normal end
            } else if (GetExitCodeProcess(process.Get(), &FExitCode)) {
                FFailed = FExitCode != 0;
            }
            break;
        }
    }
}
