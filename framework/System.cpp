/*
 * Turns Win32 error codes into exceptions and gives lower-level code one way to pump messages,
 * report exceptions and reach the application. The application calls go through a single shared
 * set of hooks, and each has a fallback for a hook that is empty. A report travels from a catch
 * block through WithCurrentException, which gives it a uniform type, to the hook or a plain
 * message box. Reporting ends in noexcept functions, so a failing report cannot start another
 * unwind.
 */
#include "framework/System.h"

#include "framework/Handles.h"

#include <windows.h>

#include <cstdio>
#include <new>

std::string SysErrorMessage(unsigned long code)
{
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own allocation in buffer, hence the cast of the
    // pointer's address. IGNORE_INSERTS keeps marks such as %1 as text, since no arguments are
    // passed. On failure buffer stays null and the result is empty.
    DWORD len = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                               nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    TScopeExit release([buffer] { LocalFree(buffer); });
    std::string text;
    if (buffer)
        text.assign(buffer, len);
    // Final full stops and blanks go too: "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '.'))
        text.pop_back();
    return text;
}

void RaiseOSError(unsigned long code)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "System Error.  Code: %lu.\r\n", code);
    throw EOSError(prefix + SysErrorMessage(code));
}

void RaiseLastOSError()
{
    RaiseOSError(GetLastError());
}

namespace {

TApplicationHooks& Hooks()
{
    // Function-local: the application object sets it from another unit's static constructor.
    static TApplicationHooks hooks;
    return hooks;
}

std::string ModuleBaseName()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    // The folder is cut before the dot is sought, so a dot in a folder name cannot shorten the
    // result: "C:\App.1\Tool.exe" gives "Tool".
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

void ShowPlainError(const Exception& E) noexcept
{
    try {
        std::string title = ApplicationTitle();
        MessageBoxA(nullptr, E.Message().c_str(), title.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    } catch (...) {
        // Nothing is left to report with.
    }
}

} // namespace

void SetApplicationHooks(TApplicationHooks Value)
{
    Hooks() = std::move(Value);
}

void ApplicationProcessMessages()
{
    if (Hooks().ProcessMessages) {
        Hooks().ProcessMessages();
        return;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the loop that owns the thread.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Continuing the loop would fetch the reposted quit message again and never end.
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void WithCurrentException(const std::function<void(const Exception& E)>& Fn)
{
    try {
        // Rethrows the active exception to sort it by type; with none active the program
        // terminates. Exception and bad_alloc must precede their base std::exception, or its
        // handler would take them.
        throw;
    } catch (const Exception& e) {
        Fn(e);
    } catch (const std::bad_alloc&) {
        Fn(Exception("Out of memory"));
    } catch (const std::exception& e) {
        Fn(Exception(e.what()));
    } catch (...) {
        Fn(Exception("Unknown exception"));
    }
}

void Assert(bool Condition, const std::string& Message, std::source_location Where)
{
    if (!Condition)
        throw EAssertionFailed(Message + " (" + Where.file_name() + ", line " +
                               std::to_string(Where.line()) + ")");
}

void Abort()
{
    throw EAbort("Operation aborted");
}

void AbstractError()
{
    throw EAbstractError("Abstract Error");
}

void ApplicationHandleException(TObject* Sender, const Exception& E) noexcept
{
    // Descendants of EAbort match as well.
    if (dynamic_cast<const EAbort*>(&E))
        return;
    try {
        if (Hooks().HandleException)
            Hooks().HandleException(Sender, E);
        else
            ShowPlainError(E);
    } catch (...) {
        // The report itself failed: show its failure plainly. Only converting it (out of
        // memory) can throw here.
        try {
            // Still inside the catch block, so the exception picked up is the report's failure,
            // not E.
            WithCurrentException([](const Exception& Failure) { ShowPlainError(Failure); });
        } catch (...) {
        }
    }
}

void ApplicationHandleCurrentException(TObject* Sender) noexcept
{
    try {
        WithCurrentException([Sender](const Exception& e) { ApplicationHandleException(Sender, e); });
    } catch (...) {
        // Only the conversion itself (out of memory) can get here.
    }
}

std::string ApplicationTitle()
{
    if (Hooks().Title)
        return Hooks().Title();
    return ModuleBaseName();
}

bool ApplicationExecuteAction(TObject* Action)
{
    return Hooks().ExecuteAction && Hooks().ExecuteAction(Action);
}
