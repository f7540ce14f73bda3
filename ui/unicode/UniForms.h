// The Unicode side of the application object, and the message hook that delivers typed
// characters whole to Unicode windows.
//
// TUniApplication keeps a wide title and a wide hint beside the framework's ANSI ones, and its
// hook on the application's window replaces the framework's hint action by a TUniHintAction
// carrying the wide hint. The thread's WH_GETMESSAGE hook (UniMessageHook) takes every
// WM_CHAR from 128 up that is removed from the queue for a Unicode window and dispatches it
// with DispatchMessageW after OnMessage has seen it: the framework's ANSI loop would pass it
// through code page 932, which has no form for most such characters (and under Wine breaks
// some that have one), so they would arrive as "?" or a look-alike. The message then reaches
// the loop as WM_NULL. Characters below 128 and every other message take the loop's own road.
//
// The idle control, made on the first main form the hook sees, gives the application object
// an idle call (its action's update), which keeps the wide hint in step with the control
// under the mouse.
#pragma once

#include "framework/Controls.h"
#include "framework/Forms.h"

#include <windows.h>

#include <string>

class TUniAppIdleEventControl;

class TUniApplication : public TComponent
{
public:
    // Hooks the application's window (MainWindowHook) and takes the tick count.
    explicit TUniApplication(TComponent* AOwner);
    ~TUniApplication() override;
    std::string ClassName() const override { return "TUniApplication"; }

    // With the window and the wide functions: the window's own (wide) text. Else the pending
    // title, synced against the framework's Title.
    std::wstring Title();
    void SetTitle(const std::wstring& Value);
    // The title not yet given to a window; empty when the window holds it.
    const std::wstring& PendingTitle() const { return FTitle; }
    // The wide form of the framework's Hint: the long wide hint under the mouse while the
    // framework's Hint is its ANSI form.
    std::wstring Hint();
    void SetHint(const std::wstring& Value);
    DWORD SettingChangeTime() const { return FSettingChangeTime; }
    bool MainFormChecked() const { return FMainFormChecked; }
    TUniAppIdleEventControl* IdleControl() const { return FIdleControl; }

    // The idle call: takes the long wide hint under the mouse while the framework's Hint is
    // its ANSI form.
    void IdleUpdate();
    // The long part of the nearest wide hint of the framework's mouse control.
    std::wstring MouseHint();
    // Sees the application window's messages before the framework; true = handled.
    bool MainWindowHook(TMessage& Message);

private:
    friend class TUniAppIdleEventControl;
    friend bool ProcessUnicodeChar(MSG& Msg);

    std::wstring FTitle;
    std::wstring FHint;
    DWORD FSettingChangeTime = 0;
    bool FMainFormChecked = false;
    TUniAppIdleEventControl* FIdleControl = nullptr;
    int FHookCookie = 0;
};

// The application object while the library runs, else nullptr.
extern TUniApplication* UniApplication;
// The tick count of the last system setting change (and of the application object's making).
extern DWORD UniSettingChangeTime;

// A control without window on the main form whose action's execute and update call the
// application object's IdleUpdate. Freed by whichever of the form and the application object
// goes first.
class TUniAppIdleEventControl : public TControl
{
public:
    explicit TUniAppIdleEventControl(TComponent* AOwner);
    ~TUniAppIdleEventControl() override;
    std::string ClassName() const override { return "TUniAppIdleEventControl"; }
};

// The hook's work for one message being removed from the queue; true when it took the
// message (dispatched it, or a handler kept it), which the hook then turns into WM_NULL.
bool ProcessUnicodeChar(MSG& Msg);
LRESULT CALLBACK UniMessageHook(int Code, WPARAM WParam, LPARAM LParam);
// Installs the hook for the calling thread: only where the wide functions are used
// (EAssertionFailed elsewhere); a refusal raises EOSError with the system's text.
void InstallUniMessageHook();
void RemoveUniMessageHook();

// The unit's start-up (the application object, then the hook where the wide functions are
// used) and exit (the reverse); StartUnicodeLibrary runs them.
void StartUniForms();
void StopUniForms();
