// The menu loop: while menus are open, a modal handler holds the mouse capture and a private
// message loop routes keys and the mouse to the views of the open chain (the root view and the
// popups opened from it) until the root gets a done action, the capture goes to another
// window, the active window changes, or a press lands outside the chain. What ended it (a
// click, a system-menu key, help) is carried out after every menu has closed; a click through
// the deferred click queue, so that its handler runs once the loop has returned.
//
// A press outside the chain is only peeked: it stays queued and, once the capture is released,
// reaches the window under it, so a click elsewhere is never swallowed.
//
// Anything the loop dispatches may free views: an application timer that rebuilds a menu, a
// posted release of the form that holds the root, a call of an accessibility client. So the
// chain is walked anew from the root for every message (a popup that went has left its parent
// view's chain by then), and the root is watched: once it is gone, the loop ends touching
// nothing of it and EnterModalLoop returns none without carrying out anything; the handler is
// still freed, so capture, foreground lock and events are released.
//
// WM_QUIT ends the loop as a cancel and is posted again with its exit code, so an application
// asked to end while a menu is open still ends.
#include "ui/toolbar/TbrItem.h"

#include "framework/Forms.h"
#include "ui/toolbar/TbrAcc.h"
#include "ui/toolbar/TbrCommon.h"

#include <imm.h>
#include <windowsx.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// ---- Seams ---------------------------------------------------------------------------------

BOOL WINAPI SystemLockForeground(UINT LockCode)
{
    using TProc = BOOL(WINAPI*)(UINT);
    static const TProc lock = [] {
        HMODULE user = GetModuleHandleA("user32.dll");
        return user ? reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(user, "LockSetForegroundWindow")))
                    : nullptr;
    }();
    return lock ? lock(LockCode) : FALSE;
}

BOOL WINAPI SystemBeep(UINT Type)
{
    return MessageBeep(Type);
}

std::atomic<TLockForegroundProc> GLockForeground{&SystemLockForeground};
std::atomic<TMenuBeepProc> GBeep{&SystemBeep};

// ---- The chain -----------------------------------------------------------------------------

std::vector<TTbrView*> ChainOf(TTbrView* Root)
{
    std::vector<TTbrView*> chain;
    for (TTbrView* view = Root; view; view = view->OpenViewerView())
        chain.push_back(view);
    return chain;
}

TTbrView* DeepestView(TTbrView* Root)
{
    TTbrView* view = Root;
    while (view->OpenViewerView())
        view = view->OpenViewerView();
    return view;
}

HWND WindowOf(TTbrView* View)
{
    TWinControl* window = View->Window();
    return window && window->HandleAllocated() ? window->Handle() : nullptr;
}

struct TUnderMouse
{
    TTbrView* View = nullptr;
    TTbrItemViewer* Viewer = nullptr;
};

// From the root down: the view whose viewer holds the mouse, else the first whose selection
// the mouse is over, else the first with the mouse in its window (no viewer then).
TUnderMouse UnderMouse(TTbrView* Root)
{
    const std::vector<TTbrView*> chain = ChainOf(Root);
    for (TTbrView* view : chain)
        if (view->Capture())
            return {view, view->Selected()};
    for (TTbrView* view : chain)
        if (view->Selected() && view->MouseOverSelected())
            return {view, view->Selected()};
    for (TTbrView* view : chain)
        if (view->State() & vsMouseInWindow)
            return {view, nullptr};
    return {};
}

// A screen point relative to the viewer's top left.
POINT ViewerPoint(TTbrItemViewer* Viewer, POINT P)
{
    if (HWND wnd = WindowOf(Viewer->View()))
        ScreenToClient(wnd, &P);
    return POINT{P.x - Viewer->BoundsRect().left, P.y - Viewer->BoundsRect().top};
}

// Every view of the chain, or only the one whose viewer holds the mouse. Each view's update
// may close the popups after it, so the next view is read only once it is done.
void UpdateAllSelections(TTbrView* Root, POINT P, bool AllowNewSelection)
{
    for (TTbrView* view : ChainOf(Root))
        if (view->Capture()) {
            view->UpdateSelection(&P, AllowNewSelection);
            return;
        }
    for (TTbrView* view = Root; view; view = view->OpenViewerView())
        view->UpdateSelection(&P, AllowNewSelection);
}

// The selection of the deepest view that has one.
TTbrItemViewer* DeepestSelected(TTbrView* Root)
{
    TTbrItemViewer* selected = nullptr;
    for (TTbrView* view = Root; view; view = view->OpenViewerView())
        if (view->Selected())
            selected = view->Selected();
    return selected;
}

bool AnyCapture(TTbrView* Root)
{
    for (TTbrView* view = Root; view; view = view->OpenViewerView())
        if (view->Capture())
            return true;
    return false;
}

bool AnyButtonDown(bool TrackRightButton)
{
    return GetKeyState(VK_LBUTTON) < 0 || (TrackRightButton && GetKeyState(VK_RBUTTON) < 0);
}

// The selections, the hint and the cursor for the mouse at P.
void MouseMoved(TTbrView* Root, POINT P)
{
    UpdateAllSelections(Root, P, true);
    TTbrView* deepest = DeepestView(Root);
    TTbrItemViewer* selected = deepest->Selected();
    if (Application) {
        if (selected && !AnyCapture(Root) &&
            ((deepest->Style() & vsShowHintsInMenus) || (selected->Item()->EffectiveOptions() & ioHintInMenus)))
            Application->ActivateHint(P);
        else
            Application->CancelHint();
    }
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    if (TTbrItemViewer* viewer = UnderMouse(Root).Viewer)
        viewer->HoverCursor(ViewerPoint(viewer, P), cursor);
    SetCursor(cursor);
}

// Whether a press ends the loop before it is handled: it lands on no popup of the chain, and
// the root is a popup or the press is not in the root window's client area. A left press on
// the root toolbar also ends it when it selects nothing there, or a click-through item.
bool PressEndsLoop(TTbrView* Root, const MSG& Msg)
{
    HWND target = WindowFromPoint(Msg.pt);
    for (TTbrView* view : ChainOf(Root))
        if (view->IsPopup() && target && WindowOf(view) == target)
            return false;
    HWND rootWnd = WindowOf(Root);
    if (Root->IsPopup() || !rootWnd || target != rootWnd)
        return true;
    POINT client = Msg.pt;
    ScreenToClient(rootWnd, &client);
    RECT r;
    GetClientRect(rootWnd, &r);
    if (!PtInRect(&r, client))
        return true;
    if (Msg.message == WM_LBUTTONDOWN && Root->IsToolbar()) {
        UpdateAllSelections(Root, Msg.pt, true);
        TTbrItemViewer* selected = Root->Selected();
        return !selected || !Root->MouseOverSelected() || (selected->Item()->ItemStyle() & isClickThrough);
    }
    return false;
}

} // namespace

TLockForegroundProc SetLockForegroundProc(TLockForegroundProc Proc)
{
    return GLockForeground.exchange(Proc ? Proc : &SystemLockForeground);
}

TMenuBeepProc SetMenuBeepProc(TMenuBeepProc Proc)
{
    return GBeep.exchange(Proc ? Proc : &SystemBeep);
}

// ---- The handler ---------------------------------------------------------------------------

TTbrModalHandler::TTbrModalHandler(HWND Wnd)
{
    DWORD pos = GetMessagePos();
    MenuLoopLastPos = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    if (Wnd)
        FWnd = Wnd;
    else {
        FWnd = AllocateHWnd([this](TMessage& M) { M.Result = DefWindowProcA(FWnd, M.Msg, M.WParam, M.LParam); });
        FOwnWindow = true;
    }
    GLockForeground.load()(LSFW_LOCK);
    SetCapture(FWnd);
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    AccNotifyWinEvent(EVENT_SYSTEM_MENUSTART, FWnd, OBJID_CLIENT, CHILDID_SELF);
    FMenuStarted = true;
}

TTbrModalHandler::~TTbrModalHandler()
{
    GLockForeground.load()(LSFW_UNLOCK);
    if (GetCapture() == FWnd)
        ReleaseCapture();
    if (FMenuStarted)
        AccNotifyWinEvent(EVENT_SYSTEM_MENUEND, FWnd, OBJID_CLIENT, CHILDID_SELF);
    if (FOwnWindow)
        DeallocateHWnd(FWnd);
}

namespace {

// One run of the loop: its state and its message handlers.
class TMenuLoop
{
public:
    TMenuLoop(HWND Wnd, TTbrView* Root, bool TrackRightButton)
        : FWnd(Wnd), FRoot(Root), FRootAlive(Root), FTrackRightButton(TrackRightButton)
    {
    }

    void Run(bool MouseDown, bool CarryOutSelection);
    // The steps of every exit.
    void Exit();

private:
    bool Done() { return !FRootAlive.Alive() || FRoot->ModalEndPending(); }
    bool KeepRunning() { return !Done() && GetCapture() == FWnd && GetActiveWindow() == FActive; }
    void Handle(MSG& Msg);
    void KeyDown(MSG& Msg);
    void Char(const MSG& Msg);
    void ButtonDown(const MSG& Msg);
    void ButtonUp(const MSG& Msg);

    HWND FWnd;
    TTbrView* FRoot;
    TFreeWatch FRootAlive;
    bool FTrackRightButton;
    bool FMouseDownOnMenu = false;
    HWND FActive = nullptr;
    bool FQuit = false;
    int FQuitCode = 0;
};

void TMenuLoop::Run(bool MouseDown, bool CarryOutSelection)
{
    FRoot->EnsurePositions();
    FRoot->SetCaptureWnd(FWnd);
    if (MouseDown) {
        if (TTbrItemViewer* selected = FRoot->Selected()) {
            DWORD pos = GetMessagePos();
            POINT p = ViewerPoint(selected, POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)});
            selected->ViewerMouseDown(0, p.x, p.y, FMouseDownOnMenu);
        }
        if (Done())
            return;
        // Releasing the opening press over the same title keeps the menu open.
        FMouseDownOnMenu = false;
    } else if (CarryOutSelection) {
        FRoot->CarryOutSelection();
        if (Done())
            return;
    }

    FActive = GetActiveWindow();
    while (KeepRunning()) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) && PressEndsLoop(FRoot, msg))
            break;
        if (!PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE))
            continue;
        Handle(msg);
        if (!KeepRunning())
            break;
        if (MenuLoopLastPos.x == MenuLoopNoPos) {
            GetCursorPos(&MenuLoopLastPos);
            MouseMoved(FRoot, MenuLoopLastPos);
        }
        if (Application) {
            TTbrItemViewer* selected = DeepestSelected(FRoot);
            Application->SetHint(selected ? GetLongHint(selected->Item()->Hint()) : std::string());
        }
    }
}

void TMenuLoop::Exit()
{
    if (FRootAlive.Alive()) {
        for (TTbrView* view : ChainOf(FRoot))
            if (view->Capture())
                view->DropViewerCapture();
        FRoot->SetCaptureWnd(nullptr);
    }
    if (Application) {
        Application->CancelHint();
        Application->SetHint("");
    }
    DiscardMessages(WM_CHAR, WM_DEADCHAR);
    DiscardMessages(WM_SYSCHAR, WM_SYSDEADCHAR);
    DiscardMessages(0x4D, 0x4D);
    if (FQuit)
        PostQuitMessage(FQuitCode);
}

void TMenuLoop::Handle(MSG& Msg)
{
    switch (Msg.message) {
    case 0x4D: // the help key's own message
    case WM_CONTEXTMENU:
    case 0x118: // the system's caret blink
        return;
    case WM_QUIT:
        FQuit = true;
        FQuitCode = static_cast<int>(Msg.wParam);
        FRoot->EndModal();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        KeyDown(Msg);
        return;
    case WM_CHAR:
    case WM_SYSCHAR:
        Char(Msg);
        return;
    case WM_TIMER:
        if (Msg.wParam >= 9000 && Msg.wParam <= 9003)
            if (auto* popup = dynamic_cast<TTbrPopupWindow*>(TWinControl::FindControl(Msg.hwnd)))
                if (popup->View()) {
                    popup->View()->TimerExpired(static_cast<int>(Msg.wParam - 9000));
                    return;
                }
        DispatchMessageA(&Msg);
        return;
    case WM_MOUSEMOVE: {
        if (Msg.pt.x != MenuLoopLastPos.x || Msg.pt.y != MenuLoopLastPos.y) {
            MenuLoopLastPos = Msg.pt;
            MouseMoved(FRoot, Msg.pt);
        }
        if (TTbrItemViewer* viewer = UnderMouse(FRoot).Viewer) {
            POINT p = ViewerPoint(viewer, Msg.pt);
            viewer->ViewerMouseMove(p.x, p.y);
        }
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonDown(Msg);
        return;
    case WM_RBUTTONDOWN:
        if (FTrackRightButton)
            ButtonDown(Msg);
        return;
    case WM_LBUTTONUP:
        ButtonUp(Msg);
        return;
    case WM_RBUTTONUP:
        if (FTrackRightButton)
            ButtonUp(Msg);
        return;
    case WM_MOUSEWHEEL:
        if (TTbrItemViewer* viewer = UnderMouse(FRoot).Viewer) {
            POINT p = ViewerPoint(viewer, Msg.pt);
            viewer->ViewerMouseWheel(GET_WHEEL_DELTA_WPARAM(Msg.wParam), p.x, p.y);
        }
        return;
    default:
        if ((Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
            (Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST))
            return;
        DispatchMessageA(&Msg);
        return;
    }
}

void TMenuLoop::KeyDown(MSG& Msg)
{
    if (Application)
        Application->CancelHint();
    WORD key = static_cast<WORD>(Msg.wParam);
    if (key == VK_PROCESSKEY)
        key = static_cast<WORD>(ImmGetVirtualKey(Msg.hwnd));
    if (AnyButtonDown(FTrackRightButton) && key != VK_F1)
        return;
    TTbrView* deepest = DeepestView(FRoot);
    TFreeWatch deepestAlive(deepest);
    const TShiftState shift = KeyboardShiftState();
    if (TTbrItemViewer* selected = deepest->Selected())
        selected->ViewerKeyDown(key, shift);
    if (key != 0 && deepestAlive.Alive())
        deepest->ViewKeyDown(key, shift);
    if (key != 0 && !Done())
        TranslateMessage(&Msg);
}

void TMenuLoop::Char(const MSG& Msg)
{
    if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0 || GetKeyState(VK_MBUTTON) < 0)
        return;
    const char c = static_cast<char>(Msg.wParam);
    TTbrView* deepest = DeepestView(FRoot);
    bool only = false;
    if (TTbrItemViewer* found = deepest->NextViewerByAccel(deepest->Selected(), c, false, only)) {
        TFreeWatch deepestAlive(deepest);
        deepest->SelectViewer(found);
        if (!deepestAlive.Alive())
            return;
        deepest->BringSelectionIntoView();
        if (only)
            deepest->CarryOutSelection();
        return;
    }
    HWND active = GetActiveWindow();
    if ((c == ' ' || c == '-') && FRoot->IsToolbar() && deepest == FRoot && active)
        FRoot->EndModalForSystemMenu(active, static_cast<WPARAM>(static_cast<unsigned char>(c)));
    else
        GBeep.load()(0);
}

void TMenuLoop::ButtonDown(const MSG& Msg)
{
    if (Application)
        Application->CancelHint();
    FMouseDownOnMenu = false;
    FRoot->SetState(FRoot->State() & ~vsIgnoreFirstMouseUp);
    UpdateAllSelections(FRoot, Msg.pt, true);
    if (TTbrItemViewer* viewer = UnderMouse(FRoot).Viewer) {
        POINT p = ViewerPoint(viewer, Msg.pt);
        viewer->ViewerMouseDown(Msg.message == WM_LBUTTONDBLCLK ? TShiftState(ssDouble) : TShiftState(0), p.x, p.y, FMouseDownOnMenu);
    }
    if (FRootAlive.Alive())
        MenuLoopLastPos = Msg.pt;
}

void TMenuLoop::ButtonUp(const MSG& Msg)
{
    UpdateAllSelections(FRoot, Msg.pt, false);
    TUnderMouse under = UnderMouse(FRoot);
    if (under.Viewer) {
        POINT p = ViewerPoint(under.Viewer, Msg.pt);
        under.Viewer->ViewerMouseUp(p.x, p.y, FMouseDownOnMenu);
    } else if (!under.View || (under.View == FRoot && FRoot->IsToolbar())) {
        if (FRoot->State() & vsIgnoreFirstMouseUp)
            FRoot->SetState(FRoot->State() & ~vsIgnoreFirstMouseUp);
        else
            FRoot->EndModal();
    }
}

} // namespace

void TTbrModalHandler::RunMenuLoop(TTbrView* RootView, bool MouseDown, bool TrackRightButton, bool CarryOutSelection)
{
    RootView->FDoneActionData = TTbrDoneActionData{};
    TMenuLoop loop(FWnd, RootView, TrackRightButton);
    try {
        loop.Run(MouseDown, CarryOutSelection);
    } catch (...) {
        loop.Exit();
        throw;
    }
    loop.Exit();
}

// ---- Entering and leaving ------------------------------------------------------------------

namespace {

// What every exit of EnterModalLoop does while the view lives.
void LeaveModalLoop(TTbrView* View, TFreeWatch& Alive)
{
    if (!Alive.Alive())
        return;
    View->SetState(View->State() & ~vsModal);
    View->StopAllTimers();
    View->HideChildPopups();
    POINT cursor;
    GetCursorPos(&cursor);
    View->UpdateSelection(&cursor, true);
}

} // namespace

TTbrCustomItem* TTbrView::EnterModalLoop(TTbrModalLoopOptions Options)
{
    if (FState & vsModal)
        return nullptr;
    TFreeWatch alive(this);
    {
        TTbrModalHandler handler(WindowOf(this));
        FState = (FState & vsShowAccels) | vsModal;
        FDoneActionData = TTbrDoneActionData{};
        try {
            if (FSelected)
                ReportFocusEvent();
            handler.RunMenuLoop(this, (Options & lmMouseDown) != 0, false, (Options & lmExecuteSelected) != 0);
        } catch (...) {
            LeaveModalLoop(this, alive);
            throw;
        }
        LeaveModalLoop(this, alive);
    }
    if (!alive.Alive())
        return nullptr;
    SetShowAccels(false);
    SetSelected(nullptr, false);
    TTbrDoneActionData action = FDoneActionData;
    FDoneActionData = TTbrDoneActionData{};
    return CarryOutDoneAction(action, false);
}

TTbrCustomItem* CarryOutDoneAction(const TTbrDoneActionData& Action, bool ReturnClickedItemOnly)
{
    switch (Action.Kind) {
    case tbdaClickItem:
        if (Action.Value)
            PlayMenuSound("MenuCommand");
        if (!ReturnClickedItemOnly)
            PostDeferredClick(Action.ClickItem, 0);
        return Action.ClickItem;
    case tbdaOpenSystemMenu:
        SendMessageA(Action.Wnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(Action.Value));
        return nullptr;
    case tbdaHelpContext:
        if (Application) {
            TCustomForm* form = Screen ? Screen->ActiveForm() : nullptr;
            if (form && (form->BorderIcons() & biHelp))
                Application->HelpCommand(HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(Action.Value));
            else
                Application->HelpContext(static_cast<int>(Action.Value));
        }
        return nullptr;
    default:
        return nullptr;
    }
}
