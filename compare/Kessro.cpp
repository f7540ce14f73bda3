#include "compare/Kessro.h"

#include "framework/SysUtils.h"

#include <vector>

namespace {

const char kDumpProgram[] = "KessroC.exe";

// Closes a process or thread handle of the started program on every path.
class THandleHolder
{
public:
    explicit THandleHolder(HANDLE Handle) : FHandle(Handle) {}
    ~THandleHolder()
    {
        if (FHandle)
            CloseHandle(FHandle);
    }
    THandleHolder(const THandleHolder&) = delete;
    THandleHolder& operator=(const THandleHolder&) = delete;
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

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

std::string QuoteCommandLineArg(const std::string& Arg)
{
    if (!Arg.empty() && Arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return Arg;
    std::string result = "\"";
    size_t backslashes = 0;
    for (size_t i = 0; i < Arg.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(Arg[i]);
        if (CharLengthAt(Arg, i) == 2) {
            result += Arg[i];
            result += Arg[++i];
            backslashes = 0;
        } else if (c == '\\') {
            result += '\\';
            ++backslashes;
        } else if (c == '"') {
            result.append(backslashes + 1, '\\');
            result += '"';
            backslashes = 0;
        } else {
            result += Arg[i];
            backslashes = 0;
        }
    }
    // Backslashes before the closing quote are doubled so that they stay backslashes.
    result.append(backslashes, '\\');
    result += '"';
    return result;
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
    // The program name is always quoted: a folder with a blank must not split it.
    return "\"" + FProgramPath + "\" " + QuoteCommandLineArg(FUserName) + " " +
           QuoteCommandLineArg(FPassword) + " " + QuoteCommandLineArg(FHostString) + " " +
           IntToStr(FSide) + " " + IntToStr(FMode);
}

void TKessro::DoError()
{
    if (!FOnError)
        return;
    Synchronize([this] { CallAtBoundary(this, [this] { FOnError(this); }); });
}

void TKessro::Execute()
{
    std::string commandLine = CommandLine();
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                        nullptr, nullptr, &startup, &info)) {
        DoError();
        return;
    }
    THandleHolder process(info.hProcess);
    THandleHolder thread(info.hThread);
    // Sleep until the program ends, waking only for this thread's messages.
    HANDLE handles[] = {process.Get()};
    for (;;) {
        DWORD wait = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0 + 1) {
            ProcessThreadMessages();
        } else {
            if (wait == WAIT_FAILED)
                DoError(); // we cannot tell when the program ends: not a normal end
            break;
        }
    }
}
