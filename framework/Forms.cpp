/*
 * Runs the program's message loop, tracks its forms and gives them their window behaviour.
 * HandleMessage takes one message at a time through ProcessMessage, which offers it to OnMessage,
 * to the target control as a key and to a system dialog before dispatching it; an empty queue
 * leads to Idle, which refreshes the hint and the actions. Forms enter the Screen list in their
 * constructor and leave it in their destructor. ShowModal nests a second loop over the same
 * HandleMessage and ends when FModalResult is set and CloseModal agrees. Exceptions that escape a
 * message are reported by the loop that caught them, which then carries on.
 */
#include "framework/Forms.h"

#include "framework/ActnList.h"
#include "framework/SysUtils.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

// Created before main and freed after it; windows are made only on demand.
struct ApplicationHolder
{
    ApplicationHolder()
    {
        Application = new TApplication(nullptr);
        Screen = new TScreen(nullptr);
    }
    // Screen goes first and is set to null, which is why forms that Application still owns test it
    // in their destructor. The Application pointer stays valid until its own destructor has
    // finished.
    ~ApplicationHolder()
    {
        delete Screen;
        Screen = nullptr;
        delete Application;
        Application = nullptr;
    }
};

} // namespace

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
// Defined after the two pointers and in the same file, so their null initialisation cannot
// overwrite what the holder's constructor stores.
static ApplicationHolder gApplicationHolder;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FTitle(ApplicationTitle())
{
    // Before the hooks: the title above is the program's name.
    SetApplicationHooks({[this] { ProcessMessages(); },
                         [this](TObject* Sender, const Exception& E) { HandleException(Sender, E); },
                         [this] { return FTitle; },
                         [this](TObject* Action) {
                             // Anything that is not a TBasicAction gives false without a message
                             // being sent.
                             auto* action = dynamic_cast<TBasicAction*>(Action);
                             return action && ExecuteAction(action);
                         }});
}

// The hooks capture this object, so they are removed first. Owned components are destroyed while
// the application window still exists, because forms use it as their owner window and the system
// destroys owned windows together with their owner.
TApplication::~TApplication()
{
    SetApplicationHooks({});
    Destroying();
    DestroyComponents();
    if (FHintWindow)
        DestroyWindow(FHintWindow);
    DeallocateHWnd(FHandle);
}

// Creates the window on first use, with the title set so far; later changes reach it through
// SetTitle.
HWND TApplication::Handle()
{
    if (!FHandle) {
        FHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
        SetWindowTextA(FHandle, FTitle.c_str());
    }
    return FHandle;
}

void TApplication::AddInitializationStep(std::function<void()> Step)
{
    FInitializationSteps.push_back(std::move(Step));
}

void TApplication::Initialize()
{
    // By index: a step may add further steps, which then run in this same call.
    while (FInitializationStepsRun < FInitializationSteps.size()) {
        // The step is copied because it may add others and make the vector reallocate while it
        // runs. The counter moves on before the call, so a step that throws is not run again by a
        // later Initialize.
        std::function<void()> step = FInitializationSteps[FInitializationStepsRun++];
        if (step)
            step();
    }
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
    if (FHandle)
        SetWindowTextA(FHandle, FTitle.c_str());
}

std::string TApplication::ExeName() const
{
    return GetModuleName(nullptr);
}

void TApplication::SetMainForm(TCustomForm* Value)
{
    // Free notification is one link per pair: kept while the form is also the mouse control.
    if (FMainForm && FMainForm != FMouseControl)
        FMainForm->RemoveFreeNotification(this);
    FMainForm = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
    // Tested separately from the main form, since one component can hold both roles and both
    // pointers must then be cleared.
    if (Operation == opRemove && AComponent == FMouseControl)
        FMouseControl = nullptr;
}

// Called with the control under the mouse or nullptr. The notification link to the old control is
// dropped unless it is also the main form, which still depends on it; Notification clears the
// pointer if the control is freed.
void TApplication::SetMouseControl(TControl* Value)
{
    if (Value == FMouseControl)
        return;
    if (FMouseControl && FMouseControl != FMainForm)
        FMouseControl->RemoveFreeNotification(this);
    FMouseControl = Value;
    if (Value)
        Value->FreeNotification(this);
}

namespace {

// Paints the tip from the window's own caption, which ActivateHint sets, so no separate text has
// to be kept for it.
LRESULT CALLBACK HintWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Wnd, &ps);
        RECT client;
        GetClientRect(Wnd, &client);
        HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
        FillRect(dc, &client, back);
        DeleteObject(back);
        // Room for 1023 characters and the terminator; GetWindowTextA cuts off a longer caption.
        char text[1024];
        GetWindowTextA(Wnd, text, sizeof text);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        InflateRect(&client, -2, -2);
        DrawTextA(dc, text, -1, &client, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
        SelectObject(dc, old);
        EndPaint(Wnd, &ps);
        return 0;
    }
    // Lets mouse hits fall through to the window of this thread below, so the tip does not catch
    // the mouse itself.
    if (Msg == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

} // namespace

// Climbs from the window at P through its parents until one belongs to a control, then asks that
// control for the text and for the rectangle, in its client coordinates, that the tip applies to.
// No control, a refusal or an empty text hides the tip.
void TApplication::ActivateHint(POINT P)
{
    TWinControl* control = nullptr;
    for (HWND wnd = WindowFromPoint(P); wnd && !control; wnd = GetParent(wnd))
        if (wnd != FHintWindow)
            control = TWinControl::FindControl(wnd);
    std::string text;
    RECT rect{};
    POINT client = P;
    if (control)
        ScreenToClient(control->Handle(), &client);
    if (!control || !control->HintRequest(client, text, rect) || text.empty()) {
        CancelHint();
        return;
    }
    if (!FHintWindow) {
        // A static local registers the class once, however often the window is needed.
        static const ATOM hintClass = [] {
            WNDCLASSA cls{};
            cls.style = CS_SAVEBITS;
            cls.lpfnWndProc = HintWindowProc;
            cls.hInstance = GetModuleHandleA(nullptr);
            cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
            cls.lpszClassName = "LumvarHintWindow";
            return RegisterClassA(&cls);
        }();
        FHintWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MAKEINTATOM(hintClass), "", WS_POPUP | WS_BORDER,
                                      0, 0, 0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    SetWindowTextA(FHintWindow, text.c_str());
    HDC dc = GetDC(FHintWindow);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT size{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing. The font and the single-line flags match those used
    // for painting, so the measured size fits.
    DrawTextA(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(FHintWindow, dc);
    // Below the tip's rectangle when the point is in it, else below the point.
    POINT at{P.x, P.y + 20};
    if (PtInRect(&rect, client)) {
        POINT below{rect.left, rect.bottom};
        ClientToScreen(control->Handle(), &below);
        // With the mouse at (300, 200) and a rectangle whose lower left corner is at (280, 210) on
        // screen, the tip goes to (300, 212): under the rectangle, but not left of the mouse.
        at = {std::max(P.x, below.x), below.y + 2};
    }
    // Six extra pixels hold the painter's inset of two on each side and a one-pixel border on each
    // side, so a text of 80 by 13 gets a window of 86 by 19. SWP_NOACTIVATE leaves the activation
    // with the user's window.
    SetWindowPos(FHintWindow, HWND_TOPMOST, at.x, at.y, size.right + 6, size.bottom + 6, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(FHintWindow, nullptr, TRUE);
}

void TApplication::CancelHint()
{
    if (FHintWindow)
        ShowWindow(FHintWindow, SW_HIDE);
}

bool TApplication::HelpContext(int Context)
{
    return HelpCommand(HELP_CONTEXT, static_cast<ULONG_PTR>(Context));
}

// Without an OnHelp handler the result is false; otherwise it is whatever the handler returns.
bool TApplication::HelpCommand(WORD Command, ULONG_PTR Data)
{
    bool callHelp = true;
    return FOnHelp && FOnHelp(Command, Data, callHelp);
}

// An unchanged text stops here, so Idle can call this on each pass without repeating the event.
// OnHint takes the new text over completely; the hint action is executed only when there is no
// such handler.
void TApplication::SetHint(const std::string& Value)
{
    if (Value == FHint)
        return;
    FHint = Value;
    if (FOnHint) {
        FOnHint(this);
        return;
    }
    THintAction action(nullptr);
    action.SetHint(Value);
    action.Execute();
}

// Sent, not posted, so the action pointer need only live until the call returns. The message
// passes the main window hooks like any other, and only a result of exactly 1 counts as handled.
bool TApplication::ExecuteAction(TBasicAction* Action)
{
    return SendMessageA(Handle(), CM_ACTIONEXECUTE, 0, reinterpret_cast<LPARAM>(Action)) == 1;
}

void TApplication::Idle()
{
    std::string hint;
    // The nearest non-empty hint wins: a button without one shows the hint of its panel, then that
    // of the form.
    for (TControl* c = FMouseControl; c && hint.empty(); c = c->Parent())
        hint = c->Hint();
    SetHint(GetLongHint(hint));
    // By index, checked anew: an action's update may free a form or a control.
    struct Walk
    {
        static void Controls(TWinControl* Parent)
        {
            for (int i = 0; i < Parent->ControlCount(); ++i) {
                TControl* c = Parent->Controls(i);
                if (!c->Visible())
                    continue;
                c->InitiateAction();
                // Descends only if the same pointer is still in the same slot after the update,
                // which may have removed the control. When the list has shifted, the children are
                // left for the next idle pass.
                if (i < Parent->ControlCount() && Parent->Controls(i) == c)
                    if (auto* win = dynamic_cast<TWinControl*>(c))
                        Controls(win);
            }
        }
    };
    for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form->Visible())
            continue;
        form->InitiateAction();
        if (i < Screen->FormCount() && Screen->Forms(i) == form)
            Walk::Controls(form);
    }
}

// Returns a number to unhook with, because std::function objects cannot be compared with each
// other.
int TApplication::HookMainWindow(TWindowHook Hook)
{
    int cookie = FNextHook++;
    FHooks.emplace_back(cookie, std::move(Hook));
    return cookie;
}

void TApplication::UnhookMainWindow(int Cookie)
{
    FHooks.erase(std::remove_if(FHooks.begin(), FHooks.end(), [Cookie](const auto& h) { return h.first == Cookie; }),
                 FHooks.end());
}

// Hooks see each message first, in the order they were installed. One that returns true ends the
// processing, and Message.Result stays as the hook left it.
void TApplication::WndProc(TMessage& Message)
{
    if (!FHooks.empty()) {
        // A copy: a hook may unhook itself or another.
        std::vector<std::pair<int, TWindowHook>> hooks = FHooks;
        for (auto& hook : hooks) {
            // Looked up in the live list, so a hook removed by an earlier one in this round is not
            // called.
            bool installed = std::any_of(FHooks.begin(), FHooks.end(),
                                         [&](const auto& h) { return h.first == hook.first; });
            if (installed && hook.second(Message))
                return;
        }
    }
    if (Message.Msg == WM_ACTIVATEAPP) {
        // Set before the handler runs, so that the handler sees the new state.
        FActive = Message.WParam != 0;
        // A copy: the handler may replace itself.
        TNotifyEvent handler = FActive ? FOnActivate : FOnDeactivate;
        if (handler)
            handler(this);
    }
    Message.Result = DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// Returns false only when the queue is empty; WM_QUIT counts as a message and is recorded in
// FTerminated. The order matters: OnMessage can claim a message before the controls see it, and a
// key claimed by a control is not translated into a character.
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
    if (!handled)
        handled = IsKeyMsg(Msg);
    // IsDialogMessageA gives the window in FDialogHandle its keyboard handling, such as Tab
    // between its fields, and dispatches the messages it accepts, so they must not be dispatched
    // again.
    if (!handled && FDialogHandle)
        handled = IsDialogMessageA(FDialogHandle, &Msg) != 0;
    if (!handled) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    return true;
}

// Offers a key to the framework before Windows handles it; true means it was consumed. Key presses
// go to the control, as CN_KEYDOWN.
bool TApplication::IsKeyMsg(MSG& Msg)
{
    if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN && Msg.message != WM_SYSCHAR)
        return false;
    // The window may be an inner part of a control (a combo box's edit).
    TWinControl* control = nullptr;
    for (HWND wnd = Msg.hwnd; wnd && !control; wnd = GetParent(wnd))
        control = TWinControl::FindControl(wnd);
    if (!control)
        return false;
    // Alt with a letter goes to the whole form, because the control that answers to the letter is
    // usually not the one with the focus.
    if (Msg.message == WM_SYSCHAR) {
        TCustomForm* form = GetParentForm(control);
        return form && form->Perform(CM_DIALOGCHAR, Msg.wParam, Msg.lParam) != 0;
    }
    return control->Perform(CN_KEYDOWN, Msg.wParam, Msg.lParam) != 0;
}

// Drains the queue without waiting and without calling Idle, so long work can call it in between.
// A quit message met here stays noted in FTerminated, which ends the outer loop.
void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

// Idle runs once each time the queue has run empty, and WaitMessage then sleeps until something
// new arrives. False means that the application has been terminated.
bool TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg)) {
        Idle();
        WaitMessage();
    }
    return !FTerminated;
}

void TApplication::Run()
{
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            // Caught inside the loop, so a failure in one message does not end the program.
            HandleCurrentException(this);
        }
    }
}

// The flag ends the loops here, and the quit message wakes a WaitMessage that would otherwise go
// on sleeping.
void TApplication::Terminate()
{
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender, const Exception& E)
{
    // EAbort ends an operation silently: neither OnException nor a message box hears of it.
    if (dynamic_cast<const EAbort*>(&E))
        return;
    if (!FOnException) {
        ShowException(E);
        return;
    }
    try {
        FOnException(Sender, E);
    } catch (...) {
        // A failing handler must not take its caller (a window procedure, a loop) down with
        // it: its own failure is shown instead.
        WithCurrentException([this](const Exception& Failure) { ShowException(Failure); });
    }
}

void TApplication::HandleCurrentException(TObject* Sender)
{
    WithCurrentException([this, Sender](const Exception& E) { HandleException(Sender, E); });
}

void TApplication::ShowException(const Exception& E)
{
    // A missing full stop is added, so "Disk full" is shown as "Disk full.". An empty message
    // stays empty.
    std::string text = E.Message();
    if (!text.empty() && text.back() != '.')
        text += '.';
    MessageBoxA(FHandle, text.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP);
}

// ---- TScreen -----------------------------------------------------------------------------

void TScreen::SetCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    FCursor = Value;
    if (Value != crDefault) {
        ::SetCursor(CursorHandle(Value));
        return;
    }
    // The window under the mouse picks its own cursor again.
    POINT at;
    // Only a window of the calling thread is asked, since sending to another thread would wait for
    // that thread to answer. The hit-test result is passed on because WM_SETCURSOR expects it in
    // the low word.
    if (GetCursorPos(&at))
        if (HWND wnd = WindowFromPoint(at))
            if (GetWindowThreadProcessId(wnd, nullptr) == GetCurrentThreadId())
                SendMessageA(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd),
                             MAKELPARAM(SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), WM_MOUSEMOVE));
}

TCustomForm* TScreen::ActiveForm() const
{
    HWND active = GetActiveWindow();
    // HandleAllocated is tested first because asking for Handle could create a window for a form
    // that has none.
    for (TCustomForm* form : FForms)
        if (form->HandleAllocated() && form->Handle() == active)
            return form;
    return nullptr;
}

TCustomForm* TScreen::Forms(int Index) const
{
    if (Index < 0 || Index >= FormCount())
        ListIndexError(Index);
    return FForms[Index];
}

int TScreen::AddFormListener(TFormListener Listener)
{
    int cookie = FNextListener++;
    FListeners.emplace_back(cookie, std::move(Listener));
    return cookie;
}

void TScreen::RemoveFormListener(int Cookie)
{
    FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(),
                                    [Cookie](const auto& l) { return l.first == Cookie; }),
                     FListeners.end());
}

// Called from the TCustomForm constructor, so listeners receive a form whose derived parts are not
// constructed yet.
void TScreen::AddForm(TCustomForm* Form)
{
    FForms.push_back(Form);
    NotifyForm(Form, opInsert);
}

void TScreen::RemoveForm(TCustomForm* Form)
{
    auto it = std::find(FForms.begin(), FForms.end(), Form);
    if (it == FForms.end())
        return;
    // Erased before the listeners are told, so they no longer find the form in the list. A form
    // that is not listed is ignored without a notification.
    FForms.erase(it);
    NotifyForm(Form, opRemove);
}

void TScreen::NotifyForm(TCustomForm* Form, TOperation Operation)
{
    // A copy, since a listener may add or remove others. Each is looked up again before its call,
    // so one that has just been removed is skipped, and one just added waits for the next event.
    std::vector<std::pair<int, TFormListener>> listeners = FListeners;
    for (auto& listener : listeners)
        if (std::any_of(FListeners.begin(), FListeners.end(), [&](const auto& l) { return l.first == listener.first; }))
            CallAtBoundary(Form, [&] { listener.second(Form, Operation); });
}

// ---- TCustomForm ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    // The qualified call bypasses the form's own SetVisible, which deals with window creation and
    // centring.
    TControl::SetVisible(false);
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(100, 100, 320, 240);
    if (Screen)
        Screen->AddForm(this);
}

// OnDestroy runs before Destroying, while the form's components still exist. The window is
// destroyed here and not left to the base class, so that its last messages still reach this
// class's WndProc, which then sees IsDestroying and fires no more events.
TCustomForm::~TCustomForm()
{
    if (Screen)
        Screen->RemoveForm(this);
    if (FOnDestroy)
        CallAtBoundary(this, [this] { FOnDestroy(this); });
    Destroying();
    DestroyHandle();
}

// OnCreate waits until all constructors have finished, so the handler meets a complete object of
// the derived class.
void TCustomForm::AfterConstruction()
{
    if (FOnCreate)
        FOnCreate(this);
}

// The border style replaces the base class's style bits, and the icon flags then take bits away
// from it, so this order must stay. A bsSingle form without biMaximize, for example, keeps its
// caption and system menu but loses WS_MAXIMIZEBOX.
void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    switch (FBorderStyle) {
    case bsNone: Params.Style = WS_POPUP; break;
    case bsSingle: Params.Style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsDialog:
        Params.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        Params.Style = WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    default: Params.Style = WS_OVERLAPPEDWINDOW; break;
    }
    // The minimise and maximise boxes go too, because Windows shows them only together with the
    // system menu.
    if (!(FBorderIcons & biSystemMenu))
        Params.Style &= ~(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (!(FBorderIcons & biMinimize))
        Params.Style &= ~WS_MINIMIZEBOX;
    if (!(FBorderIcons & biMaximize))
        Params.Style &= ~WS_MAXIMIZEBOX;
    if ((FBorderIcons & biHelp) && (FBorderIcons & biSystemMenu))
        Params.ExStyle |= WS_EX_CONTEXTHELP;
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    Params.Style |= WS_CLIPCHILDREN;
    if (Visible())
        Params.Style |= WS_VISIBLE;
    // For a window that is not a child this is its owner, which keeps the form above the
    // application window.
    Params.WndParent = Application->Handle();
}

// The window is created first, so that the client size is set against a real frame.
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
    // Centred only on the change from hidden to visible, so showing a form again while it is
    // visible does not move it back.
    if (Value && !Visible() && FPosition == poScreenCenter)
        MoveToScreenCenter();
    TWinControl::SetVisible(Value);
}

// Uses the full primary screen: a form of 320 by 240 on 1920 by 1080 goes to (800, 420).
void TCustomForm::MoveToScreenCenter()
{
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SetBounds(work.left + (work.right - work.left - Width()) / 2,
              work.top + (work.bottom - work.top - Height()) / 2, Width(), Height());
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

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value)
{
    if (Value == FBorderIcons)
        return;
    FBorderIcons = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (Value == FFormStyle)
        return;
    FFormStyle = Value;
    // The topmost state can be changed on a living window, so it need not be recreated as for a
    // new border.
    if (HandleAllocated())
        SetWindowPos(Handle(), Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// For a modal form this just sets the result; the loop in ShowModal then asks CloseQuery and
// OnClose through CloseModal. Otherwise both are asked here, with hiding as the default that
// OnClose may change.
void TCustomForm::Close()
{
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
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

namespace {

struct DisabledWindows
{
    HWND except;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableWindow(HWND Wnd, LPARAM Data)
{
    auto* list = reinterpret_cast<DisabledWindows*>(Data);
    // Windows that are already disabled are left out of the list, so ShowModal does not enable
    // them afterwards. This is what lets modal forms nest: the inner one restores only what it
    // disabled itself.
    if (Wnd == list->except || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd))
        return TRUE;
    // Listed before it is disabled, so that a failing list leaves no window disabled for good.
    return CallAtBoundary(nullptr, [&] {
        list->windows.push_back(Wnd);
        EnableWindow(Wnd, FALSE);
    });
}

} // namespace

// Disables the thread's other visible windows, shows the form and runs messages until a result
// stands. The Restore object undoes this on every way out, including an exception. The form must
// be hidden when this is called.
TModalResult TCustomForm::ShowModal()
{
    if (Visible() || FModal)
        throw EInvalidOperation("Cannot make a visible window modal");
    // Ends a drag or a pressed button elsewhere, which would otherwise keep receiving the mouse
    // while the modal form is up.
    if (HWND capture = GetCapture()) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    HWND self = Handle();
    HWND activeBefore = GetActiveWindow();
    DisabledWindows disabled{self, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled));
    // Remembered so that a form shown after termination, such as a last question, is not cancelled
    // at once.
    bool terminatedBefore = Application->Terminated();
    FModal = true;
    FModalResult = mrNone;
    FReleaseAfterModal = false;
    struct Restore
    {
        TCustomForm* form;
        DisabledWindows& disabled;
        HWND activeBefore;
        ~Restore()
        {
            // Enabled first, so that the window that was active can take the activation back.
            for (HWND wnd : disabled.windows)
                if (IsWindow(wnd))
                    EnableWindow(wnd, TRUE);
            form->FModal = false;
            if (form->Visible())
                form->Hide();
            if (activeBefore && IsWindow(activeBefore))
                SetActiveWindow(activeBefore);
            // Comes after FModal is cleared, so CM_RELEASE deletes the form instead of setting the
            // flag again.
            if (form->FReleaseAfterModal)
                form->Release();
        }
    } restore{this, disabled, activeBefore};

    // Without a chosen control, the first one in tab order that is enabled, visible and a tab stop
    // gets the focus. The free notification lets the form forget it if it is freed.
    if (!FActiveControl) {
        std::vector<TWinControl*> list;
        GetTabOrderList(list);
        for (TWinControl* c : list)
            if (c->TabStop() && c->Enabled() && c->Visible()) {
                FActiveControl = c;
                c->FreeNotification(this);
                break;
            }
    }
    Show();
    SetActiveWindow(self);
    if (FActiveControl && FActiveControl->CanFocus())
        FActiveControl->SetFocus();
    while (FModalResult == mrNone) {
        try {
            Application->HandleMessage();
        } catch (...) {
            Application->HandleCurrentException(this);
        }
        // Termination during the loop cancels without asking CloseQuery. A result set by a handler
        // is put to CloseModal, which may reset it to mrNone and so keep the loop running.
        if (!terminatedBefore && Application->Terminated())
            FModalResult = mrCancel;
        else if (FModalResult != mrNone)
            CloseModal();
        else if (!Visible())
            FModalResult = mrCancel; // hidden by someone: the loop has nothing left to wait for
    }
    return FModalResult;
}

// Lets the form refuse or change its closing. If a button sets mrOk and OnCloseQuery says no, the
// action stays caNone, the result returns to mrNone and the form stays open. With caFree the
// release waits until ShowModal leaves.
void TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        FModalResult = mrNone;
    else if (action == caFree)
        FReleaseAfterModal = true;
}

// Walks the tab order in a circle for at most one round and takes the first control that can have
// the focus. Meeting CurControl again means there is no other candidate, and nothing changes.
void TCustomForm::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    int count = static_cast<int>(list.size());
    if (count == 0)
        return;
    auto it = std::find(list.begin(), list.end(), CurControl);
    // A control not in the list starts just outside it: with three controls, going forward from -1
    // tries 0 first, and going back from 3 tries 2.
    int start = it == list.end() ? (GoForward ? -1 : count) : static_cast<int>(it - list.begin());
    int i = start;
    for (int step = 0; step < count; ++step) {
        i = GoForward ? i + 1 : i - 1;
        if (i >= count)
            i = 0;
        else if (i < 0)
            i = count - 1;
        TWinControl* c = list[i];
        if (c == CurControl)
            return;
        if ((!CheckTabStop || c->TabStop()) && c->CanFocus()) {
            // Before the form is on screen the choice is merely remembered, and ShowModal or
            // WM_SETFOCUS turns it into real focus later.
            if (HandleAllocated() && IsWindowVisible(Handle()))
                c->SetFocus();
            else
                SetActiveControl(c);
            return;
        }
    }
}

void TCustomForm::SelectFirst()
{
    SelectNext(nullptr, true, true);
}

bool TCustomForm::DialogKey(WORD Key, TShiftState Shift)
{
    switch (Key) {
    case VK_TAB:
        // Tab with Ctrl or Alt is left to others, and false tells the caller that it was not used.
        if (Shift & (ssCtrl | ssAlt))
            return false;
        SelectNext(FActiveControl, !(Shift & ssShift), true);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_EXECUTE:
    case VK_CANCEL: {
        std::vector<TWinControl*> list;
        GetTabOrderList(list);
        // Enter and Escape are offered in tab order until a control answers with nonzero, so the
        // first taker wins.
        for (TWinControl* c : list)
            if (c->Perform(CM_DIALOGKEY, Key, 0) != 0)
                return true;
        return false;
    }
    default:
        return false;
    }
}

// The first control in tab order that claims the character ends the search. The cast to unsigned
// char keeps a code such as 0xE9 at 233 instead of sign-extending it to a negative number.
bool TCustomForm::DialogChar(char Ch)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list)
        if (c->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(Ch), 0) != 0)
            return true;
    return false;
}

// Posted, so the form is deleted from the message loop and not beneath a handler of its own that
// is still running.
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

// Accepts nullptr to clear the choice and throws for a control of another form. The focus moves at
// once only if this form's window is the active one; otherwise WM_SETFOCUS passes it on later.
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

// Records a focus change that has already happened, so it sets no focus itself.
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
        if (FModal) {
            // Freed once ShowModal has returned; the modal loop still runs on this form.
            FReleaseAfterModal = true;
            // A result that is already set is kept, so releasing a form that was just accepted
            // still reports the acceptance.
            if (FModalResult == mrNone)
                FModalResult = mrCancel;
            return;
        }
        delete this; // StdWndProc touches nothing of the form after this
        return;
    case CM_DIALOGKEY:
        Message.Result = !IsDestroying() && DialogKey(static_cast<WORD>(Message.WParam), KeyboardShiftState()) ? 1 : 0;
        return;
    case CM_DIALOGCHAR:
        Message.Result = !IsDestroying() && DialogChar(static_cast<char>(Message.WParam)) ? 1 : 0;
        return;
    // Not passed on, because the default handling of WM_CLOSE would destroy the window whatever
    // Close decided.
    case WM_CLOSE:
        if (!IsDestroying())
            Close();
        Message.Result = 0;
        return;
    case WM_SHOWWINDOW:
        // The base class runs first, so OnShow and OnHide come after its own handling.
        // IsDestroying keeps both events quiet while the form is being torn down.
        TWinControl::WndProc(Message);
        if (!IsDestroying()) {
            if (Message.WParam)
                DoShow();
            else
                DoHide();
        }
        return;
    case WM_SETFOCUS:
        // Focus that lands on the form itself is handed to its active control. The comparison with
        // this prevents the form from passing it to itself without end; if the control cannot take
        // it, the form keeps it.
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

// Climbs to the outermost parent and returns it if it is a form. A null control, or one whose
// topmost parent is something else, gives nullptr.
TCustomForm* GetParentForm(TControl* Control)
{
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}
