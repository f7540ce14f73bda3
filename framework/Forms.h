// Forms and the application object (hidden application window, message loop and
// exception reporting).
// ShowModal disables the thread's other windows and runs a nested loop until ModalResult is
// set; a modal form whose close action is caFree is freed after its loop ends. Dialog keys the
// focused control does not want (Tab, Enter, Esc, Alt+letter) are the form's.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Messages.h"

#include <utility>
#include <vector>

class TCustomForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;
// Sees every queued message before it is dispatched; setting Handled skips the dispatch.
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
// Sees a message of the application's window before it does; true consumes it.
using TWindowHook = std::function<bool(TMessage& Message)>;
// A help request: Command is a WinHelp command (HELP_CONTEXT, HELP_CONTEXTPOPUP...), Data its
// argument (the context number). True when the handler took it.
using THelpEvent = std::function<bool(WORD Command, ULONG_PTR Data, bool& CallHelp)>;

class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    HWND Handle();
    // Whether the window exists (Handle makes it on demand).
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Hooks see every message of Handle() first, in the order installed; the number returned
    // unhooks.
    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Cookie);
    int HookCount() const { return static_cast<int>(FHooks.size()); }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    std::string ExeName() const;

    // Start-up steps that units add before the program initializes (CoInitialize and the
    // like). Initialize runs each step once, in the order added; a step added later runs at
    // the next Initialize.
    void AddInitializationStep(std::function<void()> Step);
    void Initialize();
    // The program's main window: owner of the dialogs made on demand. Not set by anyone
    // but the program.
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Value);
    // Dispatches every message waiting in the calling thread's queue, then returns.
    void ProcessMessages();
    // Dispatches one message; with the queue empty it runs the idle step (below) and waits
    // for one. Returns false after WM_QUIT.
    bool HandleMessage();
    // Runs the message loop until Terminate or WM_QUIT.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Reports an exception that no code handled: OnException when assigned, else a message box.
    void HandleException(TObject* Sender, const Exception& E);
    // Same for a C++ exception of any kind that reached a framework boundary.
    void HandleCurrentException(TObject* Sender);
    void ShowException(const Exception& E);

    // The long hint of what the mouse rests on: the idle step sets it to the long part of the
    // nearest hint of MouseControl (the control or the first parent with a hint). A change
    // fires OnHint, or without one executes a THintAction carrying the new hint, which reaches
    // the window's hooks as CM_ACTIONEXECUTE. The idle step then lets the visible controls of
    // the visible forms update their actions (InitiateAction).
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    const TNotifyEvent& OnHint() const { return FOnHint; }
    void SetOnHint(TNotifyEvent Value) { FOnHint = std::move(Value); }
    // Whether hints of menu and toolbar items carry their shortcut, "Hint (Ctrl+S)".
    bool HintShortCuts() const { return FHintShortCuts; }
    void SetHintShortCuts(bool Value) { FHintShortCuts = Value; }
    // Shows the tip of the control under the screen point P (its HintRequest) in a plain hint
    // window below the point, until CancelHint or the next ActivateHint; a control without a
    // tip hides a shown one.
    void ActivateHint(POINT P);
    // Hides a shown hint window.
    void CancelHint();
    // The hint window while it shows a tip (its text is the tip), else nullptr.
    HWND HintWindow() const { return FHintWindow && IsWindowVisible(FHintWindow) ? FHintWindow : nullptr; }
    // The control that last received a mouse move; nullptr once it is freed.
    TControl* MouseControl() const { return FMouseControl; }
    void SetMouseControl(TControl* Value);
    // Sends CM_ACTIONEXECUTE (LParam the action) to Handle(), so its hooks see the action
    // first; true when one answered 1 (executed).
    bool ExecuteAction(TBasicAction* Action);
    // A window that is not the framework's (a system dialog): the loop offers every queued
    // message to IsDialogMessage of it before dispatching. nullptr for none.
    HWND DialogHandle() const { return FDialogHandle; }
    void SetDialogHandle(HWND Value) { FDialogHandle = Value; }

    // A help request goes to OnHelp only: the system has no help file, so nothing else happens
    // when no handler takes it. The answer is whether a handler did.
    bool HelpContext(int Context);
    bool HelpCommand(WORD Command, ULONG_PTR Data);
    const THelpEvent& OnHelp() const { return FOnHelp; }
    void SetOnHelp(THelpEvent Value) { FOnHelp = std::move(Value); }

    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    const TMessageEvent& OnMessage() const { return FOnMessage; }
    void SetOnMessage(TMessageEvent Value) { FOnMessage = std::move(Value); }
    // Whether one of the program's windows is the active one; OnActivate and OnDeactivate
    // follow WM_ACTIVATEAPP.
    bool Active() const { return FActive; }
    const TNotifyEvent& OnActivate() const { return FOnActivate; }
    void SetOnActivate(TNotifyEvent Value) { FOnActivate = std::move(Value); }
    const TNotifyEvent& OnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent Value) { FOnDeactivate = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool ProcessMessage(MSG& Msg);
    // Dialog keys (Tab, Enter, Esc, Alt+letter) of the focused control's form; true when
    // one was handled and the message must not be dispatched.
    bool IsKeyMsg(MSG& Msg);
    void WndProc(TMessage& Message);
    void Idle();

    HWND FHandle = nullptr;
    TCustomForm* FMainForm = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    bool FHintShortCuts = true;
    TExceptionEvent FOnException;
    THelpEvent FOnHelp;
    TMessageEvent FOnMessage;
    bool FActive = false;
    TNotifyEvent FOnActivate, FOnDeactivate;
    std::vector<std::pair<int, TWindowHook>> FHooks;
    int FNextHook = 1;
    std::string FHint;
    TNotifyEvent FOnHint;
    TControl* FMouseControl = nullptr;
    HWND FDialogHandle = nullptr;
    HWND FHintWindow = nullptr;
    std::vector<std::function<void()>> FInitializationSteps;
    size_t FInitializationStepsRun = 0;
};

// The process's application object, created when the framework starts.
extern TApplication* Application;

// Hears of a form that joins the screen (opInsert, from its constructor) or leaves it
// (opRemove, from its destructor).
using TFormListener = std::function<void(TCustomForm* Form, TOperation Operation)>;

// The screen: the cursor that every window of the program shows while it is set (crHourGlass
// during a long operation); crDefault gives each control its own cursor back. It also lists the
// program's forms, in creation order.
class TScreen : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TScreen"; }

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor table behind every cursor number (ScreenCursors): numbers above 0 are free for
    // a program's own cursors; a number nothing was put in shows the default cursor.
    HCURSOR Cursors(TCursor Index) const { return ScreenCursors(Index); }
    void SetCursors(TCursor Index, HCURSOR Handle) { SetScreenCursors(Index, Handle); }

    int FormCount() const { return static_cast<int>(FForms.size()); }
    // The form of the active window (the window itself or the form it belongs to), or nullptr
    // when the active window is none of the program's forms.
    TCustomForm* ActiveForm() const;
    TCustomForm* Forms(int Index) const;
    // The number returned removes the listener.
    int AddFormListener(TFormListener Listener);
    void RemoveFormListener(int Cookie);

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void NotifyForm(TCustomForm* Form, TOperation Operation);

    TCursor FCursor = crDefault;
    std::vector<TCustomForm*> FForms;
    std::vector<std::pair<int, TFormListener>> FListeners;
    int FNextListener = 1;
};

// The process's screen object, created with the application object.
extern TScreen* Screen;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
// Where a form is placed when it is shown: where its bounds say, or centred on the screen.
enum TPosition { poDesigned, poScreenCenter };
// A stay-on-top form is a topmost window.
enum TFormStyle { fsNormal, fsStayOnTop };
// The caption's buttons; without biSystemMenu the caption has neither system menu nor buttons.
// biHelp adds the caption's help button (WS_EX_CONTEXTHELP).
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window that hosts controls. Closing hides it unless OnClose says otherwise.
class TCustomForm : public TWinControl
{
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    std::string ClassName() const override { return "TCustomForm"; }

    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    void SetClientWidth(int Value) override;
    void SetClientHeight(int Value) override;
    void SetVisible(bool Value) override;
    // Shows the form and brings it to the front.
    void Show();
    // Shows the form with every other window of the thread disabled and runs the message
    // loop until ModalResult is set (and the form may close) or the form is hidden; returns
    // the ModalResult (mrCancel when the form was hidden or the application quit).
    TModalResult ShowModal();
    bool Modal() const { return FModal; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Asks OnCloseQuery and OnClose, then hides (or frees) the form; a modal form only
    // sets ModalResult to mrCancel, which ends its loop.
    void Close();
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    // poScreenCenter centres the form on the screen each time it is shown.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    // Moves the focus to the next (or previous) control in tab order after CurControl,
    // wrapping around; with CheckTabStop only controls with TabStop.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    // Focuses the first control in tab order.
    void SelectFirst();
    // Frees the form once the messages already queued for it have been handled.
    void Release();

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    // Told by a control of the form that it received the focus.
    void FocusChanged(TWinControl* Control);

    // Fires OnCreate; called by CreateForm once the form's constructors have run.
    virtual void AfterConstruction();

    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent Value) { FOnCreate = std::move(Value); }
    // Fired from the destructor: the handler must not rely on a derived form's members.
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = std::move(Value); }
    const TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    const TNotifyEvent& OnHide() const { return FOnHide; }
    void SetOnHide(TNotifyEvent Value) { FOnHide = std::move(Value); }
    const TCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual bool CloseQuery();
    virtual void DoClose(TCloseAction& Action);
    // Dialog keys that the focused control did not want: Tab and Shift+Tab move the focus,
    // Enter and Esc go to the buttons.
    virtual bool DialogKey(WORD Key, TShiftState Shift);
    // Alt+letter: the control whose mnemonic it is acts.
    virtual bool DialogChar(char Ch);

private:
    void CloseModal();
    void MoveToScreenCenter();

    TWinControl* FActiveControl = nullptr;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
    bool FModal = false;
    bool FReleaseAfterModal = false;
    TModalResult FModalResult = mrNone;
    bool FKeyPreview = false;
    TNotifyEvent FOnCreate, FOnDestroy, FOnShow, FOnHide;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
};

class TForm : public TCustomForm
{
public:
    using TCustomForm::TCustomForm;
    std::string ClassName() const override { return "TForm"; }
};

// The form that a control sits on, or nullptr.
TCustomForm* GetParentForm(TControl* Control);

// Creates a form and fires its OnCreate once it is fully constructed.
template <class F, class... Args>
F* CreateForm(TComponent* AOwner, Args&&... args)
{
    F* form = new F(AOwner, std::forward<Args>(args)...);
    try {
        form->AfterConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}
