#include "framework/Forms.h"

#include <typeinfo>

namespace {

// Created before main and freed after it; windows are made only on demand.
struct ApplicationHolder
{
    ApplicationHolder() { Application = new TApplication(nullptr); }
    ~ApplicationHolder()
    {
        delete Application;
        Application = nullptr;
    }
};

} // namespace

TApplication* Application = nullptr;
static ApplicationHolder gApplicationHolder;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    FTitle = name;
}

TApplication::~TApplication()
{
    Destroying();
    DestroyComponents();
    DeallocateHWnd(FHandle);
}

HWND TApplication::Handle()
{
    if (!FHandle) {
        FHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
        SetWindowTextA(FHandle, FTitle.c_str());
    }
    return FHandle;
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
    if (FHandle)
        SetWindowTextA(FHandle, FTitle.c_str());
}

std::string TApplication::ExeName() const
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD len = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (len < path.size()) {
            path.resize(len);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void TApplication::WndProc(TMessage& Message)
{
    Message.Result = DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    bool handled = false;
    if (FOnMessage)
        FOnMessage(Msg, handled);
    if (!handled) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

bool TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg))
        WaitMessage();
    return !FTerminated;
}

void TApplication::Run()
{
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleCurrentException(this);
        }
    }
}

void TApplication::Terminate()
{
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender, const Exception& E)
{
    if (FOnException)
        FOnException(Sender, E);
    else
        ShowException(E);
}

void TApplication::HandleCurrentException(TObject* Sender)
{
    try {
        throw;
    } catch (const Exception& e) {
        HandleException(Sender, e);
    } catch (const std::bad_alloc&) {
        HandleException(Sender, Exception("Out of memory"));
    } catch (const std::exception& e) {
        HandleException(Sender, Exception(e.what()));
    } catch (...) {
        HandleException(Sender, Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const Exception& E)
{
    std::string text = E.Message();
    if (!text.empty() && text.back() != '.')
        text += '.';
    MessageBoxA(FHandle, text.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP);
}

// ---- TCustomForm ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    TControl::SetVisible(false);
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(100, 100, 320, 240);
}

TCustomForm::~TCustomForm()
{
    if (FOnDestroy) {
        try {
            FOnDestroy(this);
        } catch (...) {
            Application->HandleCurrentException(this);
        }
    }
    Destroying();
    DestroyHandle();
}

void TCustomForm::AfterConstruction()
{
    if (FOnCreate)
        FOnCreate(this);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    Params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (Visible())
        Params.Style |= WS_VISIBLE;
    Params.WndParent = Application->Handle();
}

void TCustomForm::SetClientWidth(int Value)
{
    HandleNeeded();
    TWinControl::SetClientWidth(Value);
}

void TCustomForm::SetClientHeight(int Value)
{
    HandleNeeded();
    TWinControl::SetClientHeight(Value);
}

void TCustomForm::SetVisible(bool Value)
{
    if (Value)
        HandleNeeded();
    TWinControl::SetVisible(Value);
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringWindowToTop(Handle());
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (FOnCloseQuery)
        FOnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (FOnClose)
        FOnClose(this, Action);
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    switch (action) {
    case caHide: Hide(); break;
    case caFree: Release(); break;
    case caMinimize:
        if (HandleAllocated())
            ShowWindow(Handle(), SW_MINIMIZE);
        break;
    default: break;
    }
}

void TCustomForm::Release()
{
    PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::DoShow()
{
    if (FOnShow)
        FOnShow(this);
}

void TCustomForm::DoHide()
{
    if (FOnHide)
        FOnHide(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (Control && GetParentForm(Control) != this)
        throw EInvalidOperation("Control is not on this form");
    FActiveControl = Control;
    if (Control) {
        Control->FreeNotification(this);
        if (HandleAllocated() && Visible() && GetActiveWindow() == Handle() && Control->CanFocus())
            Control->SetFocus();
    }
}

void TCustomForm::FocusChanged(TWinControl* Control)
{
    FActiveControl = Control;
    if (Control)
        Control->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActiveControl)
        FActiveControl = nullptr;
}

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_RELEASE:
        delete this; // StdWndProc touches nothing of the form after this
        return;
    case WM_CLOSE:
        if (!IsDestroying())
            Close();
        Message.Result = 0;
        return;
    case WM_SHOWWINDOW:
        TWinControl::WndProc(Message);
        if (!IsDestroying()) {
            if (Message.WParam)
                DoShow();
            else
                DoHide();
        }
        return;
    case WM_SETFOCUS:
        if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus() && !IsDestroying()) {
            FActiveControl->SetFocus();
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

TCustomForm* GetParentForm(TControl* Control)
{
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}
