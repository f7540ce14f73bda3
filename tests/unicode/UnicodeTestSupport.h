// What the Unicode library's tests share: the library started for a test, a Unicode edit on
// the host form fed as the keyboard would feed it, and the loop's idle step.
#pragma once

#include "framework/Forms.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniLibrary.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The library runs for each test of the fixture.
class UnicodeLibrary : public testing::Test
{
protected:
    void SetUp() override { StartUnicodeLibrary(); }
    void TearDown() override { StopUnicodeLibrary(); }
};

// A raw EDIT made with the wide functions on the host form (the framework makes only ANSI
// windows). Characters are posted with PostMessageW and pumped through the framework's ANSI
// loop, as a keyboard delivers them.
class TUnicodeEdit
{
public:
    TUnicodeEdit()
        : FWnd(CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 24,
                               harness::HostForm()->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~TUnicodeEdit() { DestroyWindow(FWnd); }
    TUnicodeEdit(const TUnicodeEdit&) = delete;
    TUnicodeEdit& operator=(const TUnicodeEdit&) = delete;

    HWND Handle() const { return FWnd; }
    void Type(const std::wstring& Chars) const
    {
        for (wchar_t c : Chars)
            PostMessageW(FWnd, WM_CHAR, c, 1);
        harness::Pump();
    }
    std::wstring Text() const
    {
        int length = GetWindowTextLengthW(FWnd);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(GetWindowTextW(FWnd, text.data(), length + 1));
        return text;
    }
    void Clear() const { SetWindowTextW(FWnd, L""); }

private:
    HWND FWnd;
};

// Sets the application's OnMessage (or OnException) for one test and puts the old one back.
class TOnMessageGuard
{
public:
    explicit TOnMessageGuard(TMessageEvent Handler) : FSaved(Application->OnMessage())
    {
        Application->SetOnMessage(std::move(Handler));
    }
    ~TOnMessageGuard() { Application->SetOnMessage(FSaved); }

private:
    TMessageEvent FSaved;
};

class TExceptionRecorder
{
public:
    TExceptionRecorder() : FSaved(Application->OnException())
    {
        Application->SetOnException([this](TObject*, const Exception& E) { Messages.push_back(E.Message()); });
    }
    ~TExceptionRecorder() { Application->SetOnException(FSaved); }
    std::vector<std::string> Messages;

private:
    TExceptionEvent FSaved;
};

// Switches the wide functions off (or on) for a scope.
class TUnicodePlatform
{
public:
    explicit TUnicodePlatform(bool Value) : FSaved(Win32PlatformIsUnicode) { Win32PlatformIsUnicode = Value; }
    ~TUnicodePlatform() { Win32PlatformIsUnicode = FSaved; }
    TUnicodePlatform(const TUnicodePlatform&) = delete;
    TUnicodePlatform& operator=(const TUnicodePlatform&) = delete;

private:
    bool FSaved;
};

// The name of UniControls' second atom, as the framework's window-control class names its
// property: the module instance and the calling thread's id.
inline std::string ControlOfsAtomName()
{
    char name[64];
    std::snprintf(name, sizeof name, "ControlOfs%.8llX%.8lX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))),
                  static_cast<unsigned long>(GetCurrentThreadId()));
    return name;
}
