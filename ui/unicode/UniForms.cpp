/*
 * Carries wide titles, hints and typed characters past the framework's ANSI code. Messages enter
 * at two points: MainWindowHook sees those of the application's window, and UniMessageHook passes
 * those removed from the thread's queue to ProcessUnicodeChar, which also makes the idle control
 * once there is a main form. That control's action calls IdleUpdate to refresh the wide hint. The
 * message hook and the idle control reach the object through UniApplication, so StartUniForms sets
 * it before installing the hook and StopUniForms removes the hook before deleting it.
 */
#include "ui/unicode/UniForms.h"

#include "framework/ActnList.h"
#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniActnList.h"
#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniStdActns.h"

#include <memory>
#include <typeinfo>

TUniApplication* UniApplication = nullptr;
DWORD UniSettingChangeTime = 0;

namespace {

HHOOK MessageHook = nullptr;

void SetFrameworkTitle(TObject*, const std::string& Value)
{
    Application->SetTitle(Value);
}

void SetFrameworkHint(TObject*, const std::string& Value)
{
    Application->SetHint(Value);
}

} // namespace

// ---- TUniApplication -----------------------------------------------------------------------

TUniApplication::TUniApplication(TComponent* AOwner) : TComponent(AOwner)
{
    FHookCookie = Application->HookMainWindow([this](TMessage& Message) { return MainWindowHook(Message); });
    FSettingChangeTime = UniSettingChangeTime = GetTickCount();
}

TUniApplication::~TUniApplication()
{
    delete FIdleControl; // clears FIdleControl
    // The hooked lambda holds this object's address, so it must be gone before the object is.
    Application->UnhookMainWindow(FHookCookie);
}

std::wstring TUniApplication::Title()
{
    if (Application->HandleAllocated() && Win32PlatformIsUnicode) {
        HWND wnd = Application->Handle();
        // Calls DefWindowProcW directly, so the window's own procedure has no part in the text. A
        // title of 2 characters needs a buffer of 3, and the returned count of 2 drops the null
        // again.
        auto length = static_cast<size_t>(DefWindowProcW(wnd, WM_GETTEXTLENGTH, 0, 0));
        std::wstring text(length + 1, L'\0');
        text.resize(static_cast<size_t>(
            DefWindowProcW(wnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
        return text;
    }
    return SyncedWideValue(FTitle, Application->Title());
}

void TUniApplication::SetTitle(const std::wstring& Value)
{
    if (Application->HandleAllocated() && Win32PlatformIsUnicode) {
        // An unchanged title is not set again, unless a pending one still has to be cleared.
        if (Title() != Value || !FTitle.empty()) {
            DefWindowProcW(Application->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
            FTitle.clear();
        }
        return;
    }
    StoreSyncedWideValue(Value, FTitle, Application->Title(), SetFrameworkTitle, this);
}

std::wstring TUniApplication::Hint()
{
    std::wstring mouse = MouseHint();
    // The framework's hint came from the control under the mouse if the ANSI forms agree, so its
    // wide form can be taken over. Just the wide copy changes here; IdleUpdate goes through
    // SetHint and the framework's setter. With no control under the mouse the wide hint is empty
    // and matches an empty framework hint.
    if (Application->Hint() == UniWideToAnsi(mouse))
        FHint = mouse;
    return SyncedWideValue(FHint, Application->Hint());
}

void TUniApplication::SetHint(const std::wstring& Value)
{
    StoreSyncedWideValue(Value, FHint, Application->Hint(), SetFrameworkHint, this);
}

void TUniApplication::IdleUpdate()
{
    std::wstring mouse = MouseHint();
    if (Application->Hint() == UniWideToAnsi(mouse))
        SetHint(mouse);
}

std::wstring TUniApplication::MouseHint()
{
    return GetLongHintPart(GetNearestWideHint(Application->MouseControl()));
}

bool TUniApplication::MainWindowHook(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_WININICHANGE:
        FSettingChangeTime = UniSettingChangeTime = GetTickCount();
        return false;
    case WM_CREATE:
        if (!FTitle.empty()) {
            // A copy, because SetTitle takes a reference and changes FTitle while using it.
            std::wstring title = FTitle;
            SetTitle(title);
            FTitle.clear();
        }
        return false;
    case CM_ACTIONEXECUTE: {
        auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
        // An exact type test: classes derived from THintAction stay with the framework, and a
        // TUniHintAction coming through here is not replaced again.
        if (!action || typeid(*action) != typeid(THintAction))
            return false;
        std::wstring hint = Hint();
        // An action with some other text is not the hint known here in wide form, so the framework
        // executes it.
        if (static_cast<THintAction*>(action)->Hint() != UniWideToAnsi(hint))
            return false;
        std::unique_ptr<TUniHintAction> wide(new TUniHintAction(this));
        wide->SetHint(hint);
        wide->Execute();
        Message.Result = 1;
        return true;
    }
    default:
        return false;
    }
}

// ---- TUniAppIdleEventControl ---------------------------------------------------------------

TUniAppIdleEventControl::TUniAppIdleEventControl(TComponent* AOwner) : TControl(AOwner)
{
    SetParentFont(false);
    SetParent(Application->MainForm());
    SetVisible(true);
    auto* action = new TUniAction(this);
    auto idle = [](TObject*) {
        if (UniApplication)
            UniApplication->IdleUpdate();
    };
    action->SetOnExecute(idle);
    action->SetOnUpdate(idle);
    SetAction(action);
    // Last, so that a constructor that throws earlier leaves no pointer to a control that was
    // never finished.
    UniApplication->FIdleControl = this;
}

TUniAppIdleEventControl::~TUniAppIdleEventControl()
{
    // When the form frees the control first, this keeps the application object's destructor from
    // deleting it again.
    if (UniApplication && UniApplication->FIdleControl == this)
        UniApplication->FIdleControl = nullptr;
}

// ---- The message hook ----------------------------------------------------------------------

bool ProcessUnicodeChar(MSG& Msg)
{
    if (!UniApplication)
        return false;
    if (!UniApplication->FMainFormChecked && Application->MainForm()) {
        // Checked first: a control that cannot be made is not tried again on every message.
        UniApplication->FMainFormChecked = true;
        new TUniAppIdleEventControl(Application->MainForm());
    }
    // From 128: most of 128 to 255 have no form in code page 932 either.
    if (Msg.message != WM_CHAR || Msg.wParam < 128 || !IsWindowUnicode(Msg.hwnd))
        return false;
    // Characters for an ANSI dialog are left to the loop.
    HWND dialog = Application->DialogHandle();
    if (dialog && !IsWindowUnicode(dialog))
        return false;
    // The character is taken whatever a handler does: a failing one is reported here, and the
    // character is not delivered a second time by the loop.
    CallAtBoundary(UniApplication, [&] {
        bool handled = false;
        if (TMessageEvent onMessage = Application->OnMessage())
            onMessage(Msg, handled);
        // Runs even when OnMessage has handled the character.
        Application->CancelHint();
        // The dialog gets the character before the window does; when it takes it, dispatching as
        // well would deliver it twice.
        if (handled || (dialog && IsDialogMessageW(dialog, &Msg)))
            return;
        DispatchMessageW(&Msg);
    });
    return true;
}

LRESULT CALLBACK UniMessageHook(int Code, WPARAM WParam, LPARAM LParam)
{
    // A message that is merely peeked at stays in the queue and comes by again, so taking it then
    // would deliver it twice. A negative code must be passed on untouched.
    if (Code >= 0 && WParam == PM_REMOVE) {
        MSG& msg = *reinterpret_cast<MSG*>(LParam);
        CallAtBoundary(UniApplication, [&] {
            if (ProcessUnicodeChar(msg))
                msg.message = WM_NULL;
        });
    }
    // The next hook is called in every case, and sees WM_NULL for a character taken above.
    return CallNextHookEx(MessageHook, Code, WParam, LParam);
}

void InstallUniMessageHook()
{
    Assert(Win32PlatformIsUnicode, "The Unicode message hook needs the wide functions");
    if (MessageHook)
        return;
    // No module is named because the hook covers just this thread and its procedure is in the
    // process's own code.
    MessageHook = SetWindowsHookExW(WH_GETMESSAGE, UniMessageHook, nullptr, GetCurrentThreadId());
    if (!MessageHook)
        RaiseLastOSError();
}

void RemoveUniMessageHook()
{
    if (MessageHook)
        UnhookWindowsHookEx(MessageHook);
    MessageHook = nullptr;
}

// ---- Start-up and exit ---------------------------------------------------------------------

void StartUniForms()
{
    UniApplication = new TUniApplication(nullptr);
    if (!Win32PlatformIsUnicode)
        return;
    try {
        InstallUniMessageHook();
    } catch (...) {
        // No hook is installed at this point, so this just frees the application object.
        StopUniForms();
        throw;
    }
}

void StopUniForms()
{
    RemoveUniMessageHook();
    // UniApplication stays set during the delete, because the idle control's destructor uses it to
    // clear FIdleControl.
    delete UniApplication;
    UniApplication = nullptr;
}
