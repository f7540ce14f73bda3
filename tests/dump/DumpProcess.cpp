/*
 * Starts a program with a rebuilt environment, polls it until it exits or its time runs out, and
 * returns what was seen. RunDumpProgram fills one TDumpRun: each turn of its loop first looks over
 * the child's windows, then waits briefly for the process. Message boxes are answered inside that
 * loop, since an open box would otherwise hold the child until the time limit. The exit code and
 * the temporary folder are read after the loop, when the child no longer writes.
 */
#include "DumpProcess.h"

#include "TestFiles.h"
#include "WindowHarness.h"
#include "framework/Handles.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char above 0x7F can be.
std::string Upper(std::string S)
{
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return S;
}

// The parent's environment without what the child must not inherit, then the child's own.
std::string ChildEnvironment(const TDumpRunOptions& O)
{
    // Names are compared after Upper, so they must stand here in capitals. PATH, TEMP and TMP are
    // added again below with the child's values.
    static const std::set<std::string> dropped{"PATH", "TEMP", "TMP", "LOCAL", "TNS_ADMIN", "ORACLE_HOME",
                                               "STANDIN_CONTROL"};
    std::string block;
    std::string path;
    char* strings = GetEnvironmentStringsA();
    for (const char* p = strings; *p; p += strlen(p) + 1) {
        std::string entry = p;
        // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name
        // itself begins with an equals sign.
        size_t eq = entry.find('=', 1);
        std::string name = Upper(entry.substr(0, eq));
        // Saved before the entry is dropped: "Path=C:\Windows" with ClientBin "D:\Bin" becomes
        // "PATH=D:\Bin;C:\Windows".
        if (name == "PATH")
            path = entry.substr(eq + 1);
        if (eq == std::string::npos || dropped.count(name))
            continue;
        block += entry + '\0';
    }
    FreeEnvironmentStringsA(strings);
    block += "PATH=" + (O.ClientBin.empty() ? path : O.ClientBin + ";" + path) + '\0';
    block += "TEMP=" + O.Temp + '\0';
    block += "TMP=" + O.Temp + '\0';
    if (!O.Control.empty())
        block += "STANDIN_CONTROL=" + O.Control + '\0';
    // An environment block ends with an empty string, so a second null follows the last entry's
    // own.
    block += '\0';
    return block;
}

// One pass over the top-level windows. Answered must outlive the passes: a box may still be
// visible on the next one and would be recorded twice.
void WatchWindows(DWORD Process, TDumpRun& Run, std::set<HWND>& Answered)
{
    // The callback is a plain function pointer and cannot capture, so its state travels through
    // the LPARAM.
    struct TWatch
    {
        DWORD process;
        TDumpRun* run;
        std::set<HWND>* answered;
    } watch{Process, &Run, &Answered};
    EnumWindows(
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* w = reinterpret_cast<TWatch*>(Data);
            DWORD pid = 0;
            GetWindowThreadProcessId(Wnd, &pid);
            if (pid != w->process || !IsWindowVisible(Wnd))
                return TRUE;
            std::string cls = harness::ClassName(Wnd);
            if (cls == "#32770") {
                if (w->answered->insert(Wnd).second)
                    w->run->Boxes.push_back(AnswerMessageBox(Wnd));
                return TRUE;
            }
            RECT r{};
            GetWindowRect(Wnd, &r);
            LONG exStyle = GetWindowLongA(Wnd, GWL_EXSTYLE);
            bool area = r.right > r.left && r.bottom > r.top;
            // The shell's rule for a taskbar button: forced by WS_EX_APPWINDOW, otherwise given to
            // unowned windows that are not tool windows.
            bool taskbar = (exStyle & WS_EX_APPWINDOW) ||
                           (!GetWindow(Wnd, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW));
            // A window destroyed while it was read (the program ending) reads as unowned.
            if (!IsWindowVisible(Wnd))
                return TRUE;
            if (area || taskbar) {
                std::string what = cls + (area ? " with an area" : "") + (taskbar ? " with a taskbar button" : "");
                if (std::find(w->run->Shown.begin(), w->run->Shown.end(), what) == w->run->Shown.end())
                    w->run->Shown.push_back(what);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&watch));
}

std::map<std::string, std::string> FilesIn(const std::string& Folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((Folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        files[name] = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "<folder>"
                                                                       : ReadFileBytes(Folder + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
}

} // namespace

TMessageBoxSeen AnswerMessageBox(HWND Box)
{
    TMessageBoxSeen seen;
    seen.Caption = harness::WindowText(Box);
    for (HWND child = GetWindow(Box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string cls = harness::ClassName(child);
        if (lstrcmpiA(cls.c_str(), "Button") == 0)
            ++seen.Buttons;
        else if (lstrcmpiA(cls.c_str(), "Static") == 0 && !(GetWindowLongA(child, GWL_STYLE) & SS_ICON))
            seen.Text += harness::WindowText(child);
    }
    // Posted, not sent, so this process does not wait while the other one handles the click.
    PostMessageA(Box, WM_COMMAND, IDOK, 0);
    return seen;
}

TDumpRun RunDumpProgram(const TDumpRunOptions& O)
{
    TDumpRun run;
    std::string env = ChildEnvironment(O);
    std::string command = "\"" + O.Program + "\"" + (O.CommandTail.empty() ? "" : " " + O.CommandTail);
    std::string folder = ExtractFilePath(O.Program);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    run.Started = CreateProcessRetrying(O.Program.c_str(), command.data(), FALSE, 0, env.data(), folder.c_str(),
                                        &startup, &process);
    if (!run.Started) {
        DWORD error = GetLastError();
        run.StartError = SysErrorMessage(error) + " (" + std::to_string(error) + ")";
        return run;
    }
    TKernelHandle processHandle(process.hProcess), thread(process.hThread);
    std::set<HWND> answered;
    DWORD start = GetTickCount();
    for (;;) {
        WatchWindows(process.dwProcessId, run, answered);
        // The 10 ms wait also paces the window polling.
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
            run.Ended = true;
            break;
        }
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (GetTickCount() - start > O.TimeLimitMs) {
            TerminateProcess(process.hProcess, 99);
            // Termination is asynchronous; without this wait the exit code could still read
            // STILL_ACTIVE and files could still be open. Ended stays false on this path.
            WaitForSingleObject(process.hProcess, 10000);
            break;
        }
    }
    GetExitCodeProcess(process.hProcess, &run.ExitCode);
    run.TempFiles = FilesIn(O.Temp);
    return run;
}
