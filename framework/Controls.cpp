/*
 * Gives controls their behaviour on top of Win32 windows: parent and child links, bounds,
 * alignment and anchors, colour and font inheritance, mouse, keyboard and painting. A window
 * message enters through StdWndProc, which finds the object by a window property, and goes by way
 * of the replaceable FWindowProc to WndProc; what is not consumed there ends in DefaultHandler.
 * Perform takes the same path without needing a window, which is how controls notify each other.
 * Windows are made on demand, parents before children, and the position fields are then read back
 * from the real window. A change of a parent's size leads to AlignControls, which places aligned
 * children first and anchored ones last.
 */
#include "framework/Controls.h"

#include "framework/ActnList.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Reached through a function so that start-up code of any unit may fill it.
std::map<TCursor, HCURSOR>& CursorTable()
{
    static std::map<TCursor, HCURSOR> table;
    return table;
}

} // namespace

// Looks only among the registered cursors. An index that is not there gives the handle for
// crDefault, even if CursorHandle knows a system shape for it.
HCURSOR ScreenCursors(TCursor Index)
{
    auto& table = CursorTable();
    auto it = table.find(Index);
    return it != table.end() ? it->second : CursorHandle(crDefault);
}

// A null Handle takes the index out of the table, so CursorHandle falls back to its built-in
// shape. The handle that was replaced or removed is not destroyed here; it stays with whoever made
// it.
void SetScreenCursors(TCursor Index, HCURSOR Handle)
{
    if (Handle)
        CursorTable()[Index] = Handle;
    else
        CursorTable().erase(Index);
}

// Registered cursors are looked up first, so an entry in the table replaces even a built-in shape.
// An index unknown to both ends as the arrow.
HCURSOR CursorHandle(TCursor Cursor)
{
    auto& table = CursorTable();
    auto it = table.find(Cursor);
    if (it != table.end())
        return it->second;
    LPCSTR id;
    switch (Cursor) {
    // Null is a real answer here: passed to the system's SetCursor it hides the pointer.
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crSQLWait: id = IDC_APPSTARTING; break;
    case crNo: case crNoDrop: id = IDC_NO; break;
    case crHandPoint: id = IDC_HAND; break;
    default: id = IDC_ARROW; break;
    }
    // Loaded with a null instance these are shared system cursors, so the caller must not destroy
    // them.
    return LoadCursorA(nullptr, id);
}

// Answers crDefault while there is no Screen object, so callers need no check of their own.
TCursor ScreenCursor()
{
    return Screen ? Screen->Cursor() : crDefault;
}

void SetScreenCursor(TCursor Cursor)
{
    if (Screen)
        Screen->SetCursor(Cursor);
}

// The part before the first bar: "Open|Opens a file" gives "Open", "|Opens a file" gives an empty
// text, and a hint without a bar is returned whole. It steps by characters for the reason given in
// GetLongHint.
std::string GetShortHint(const std::string& Hint)
{
    for (size_t i = 0; i < Hint.size(); i += CharLengthAt(Hint, i))
        if (Hint[i] == '|')
            return Hint.substr(0, i);
    return Hint;
}

// Text and Rect are filled before the result is known: a hint with nothing before its bar sets
// both and still returns false. The rectangle is in the control's own client coordinates.
bool TControl::HintRequest(POINT, std::string& Text, RECT& Rect)
{
    if (!FShowHint || FHint.empty())
        return false;
    Text = GetShortHint(FHint);
    Rect = ClientRect();
    return !Text.empty();
}

// The part after the first bar: "Open|Opens a file" gives "Opens a file". Without a bar the whole
// text serves as both the short and the long hint.
std::string GetLongHint(const std::string& Hint)
{
    // By characters: "|" is also the trail byte of some double-byte characters (ポ is 83 7C).
    for (size_t i = 0; i < Hint.size(); i += CharLengthAt(Hint, i))
        if (Hint[i] == '|')
            return Hint.substr(i + 1);
    return Hint;
}

// GetKeyState is negative while a key is down. It reports the state as of the message being
// handled, not of this instant, so a slow handler still sees the keys as they were when the input
// was queued.
TShiftState KeyboardShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TShiftState MouseShiftState(WPARAM Keys)
{
    TShiftState shift = 0;
    if (Keys & MK_SHIFT)
        shift |= ssShift;
    if (Keys & MK_CONTROL)
        shift |= ssCtrl;
    if (Keys & MK_LBUTTON)
        shift |= ssLeft;
    if (Keys & MK_RBUTTON)
        shift |= ssRight;
    if (Keys & MK_MBUTTON)
        shift |= ssMiddle;
    // The flags of a mouse message have no bit for Alt, so that one is asked of the keyboard.
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

// ---- TControl --------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>())
{
    // From here on a change to the font object itself, not just a call on the control, reaches
    // FontChangedInternal. The destructor has to undo this.
    FFont->SetOnChange([this](TObject*) { FontChangedInternal(); });
    SetWindowProc(nullptr);
}

// A null Value puts back the default, which forwards to WndProc. A replacement receives what
// StdWndProc and Perform deliver in place of WndProc, so it must pass on whatever it does not
// handle.
void TControl::SetWindowProc(TWndMethod Value)
{
    if (Value)
        FWindowProc = std::move(Value);
    else
        FWindowProc = [this](TMessage& Message) { WndProc(Message); };
}

TControl::~TControl()
{
    // Marked first: WndProc, AdjustSize, Resize and the parent's alignment code test IsDestroying
    // and then leave the half-gone object alone.
    Destroying();
    // The callback captures this, so it is cut before the members go.
    FFont->SetOnChange(nullptr);
    delete FActionLink;
    FActionLink = nullptr;
    // At this stage dynamic_cast no longer sees a TWinControl, so RemoveControl only takes the
    // pointer out of the lists. The window has to be gone already, which ~TWinControl sees to.
    if (FParent)
        FParent->RemoveControl(this);
}

TBasicAction* TControl::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

// SetClientAction gets the link field, a way to make a link and a callback. The callback's Loading
// flag arrives in ActionChange as CheckDefaults.
void TControl::SetAction(TBasicAction* Value)
{
    SetClientAction(FActionLink, Value, [this] { return CreateActionLink(); },
                    [this](TBasicAction* Action, bool Loading) { ActionChange(Action, Loading); });
}

TControlActionLink* TControl::CreateActionLink()
{
    return new TControlActionLink(this);
}

// With CheckDefaults a property is taken from the action only while the control still holds its
// default: text empty or equal to the name, enabled, no hint, visible. A control named Button1
// with the text "Button1" takes the action's caption, one with the text "Save" keeps its own.
// Without the flag all four are overwritten. A sender that is no TCustomAction changes nothing.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || Text().empty() || Text() == Name())
        SetText(action->Caption());
    if (!CheckDefaults || Enabled())
        SetEnabled(action->Enabled());
    if (!CheckDefaults || FHint.empty())
        SetHint(action->Hint());
    if (!CheckDefaults || Visible())
        SetVisible(action->Visible());
}

void TControl::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

// Registers with the new menu for word of its destruction and signs off from the old one.
// Notification relies on this to clear the pointer, so FPopupMenu should not be assigned past this
// method.
void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

// The path for controls without a window; TWinControl has its own for those with one. Auto-sizing
// comes first so that the comparison sees the final size, and unchanged bounds return early, which
// also lets repeated alignment come to rest.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AutoSizeBounds(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // While the parent applies anchors the stored distances are the rule being followed, so they
    // must not be measured again from the result.
    if (!FAnchoring)
        UpdateAnchorRules();
    RequestAlign();
    if (resized)
        Resize();
}

void TControl::AutoSizeBounds(int& Width, int& Height)
{
    if (!FAutoSize)
        return;
    // CanAutoSize works on copies: when it refuses, whatever it wrote to them is dropped and the
    // requested size stands.
    int width = Width, height = Height;
    if (CanAutoSize(width, height)) {
        Width = width;
        Height = height;
    }
}

// Switching on fits the control at once; switching off leaves the size it has.
void TControl::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    if (Value)
        AdjustSize();
}

// Asks for the size the control already has, because AutoSizeBounds inside SetBounds replaces it
// with the fitting one.
void TControl::AdjustSize()
{
    if (FAutoSize && !IsDestroying())
        SetBounds(FLeft, FTop, FWidth, FHeight);
}

RECT TControl::ClientRect()
{
    return RECT{0, 0, FWidth, FHeight};
}

// Keeps the width of the frame: with a width of 200 and a client width of 190, asking for 300 sets
// the width to 310.
void TControl::SetClientWidth(int Value)
{
    SetWidth(FWidth - ClientWidth() + Value);
}

void TControl::SetClientHeight(int Value)
{
    SetHeight(FHeight - ClientHeight() + Value);
}

// The old parent must let go first, since InsertControl overwrites FParent and does not look for
// an earlier one. Passing null just detaches the control.
void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

void TControl::SetVisible(bool Value)
{
    if (Value != FVisible) {
        FVisible = Value;
        Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
        // After the flag has changed, because AlignControls skips hidden controls: hiding gives
        // the space to the siblings, showing takes it back.
        RequestAlign();
    }
}

// A true result means the handler dealt with the request, and WMContextMenu then shows no menu.
// The position is in client coordinates, or (-1, -1) when the request came from the keyboard.
bool TControl::DoContextPopup(POINT MousePos)
{
    bool handled = false;
    if (FOnContextPopup)
        FOnContextPopup(this, MousePos, handled);
    return handled;
}

void TControl::SetEnabled(bool Value)
{
    if (Value != FEnabled) {
        FEnabled = Value;
        Invalidate();
        Perform(CM_ENABLEDCHANGED, Value ? 1 : 0);
    }
}

void TControl::SetAlign(TAlign Value)
{
    if (Value != FAlign) {
        FAlign = Value;
        RequestAlign();
    }
}

// A colour set from outside ends the link to the parent's colour; one that arrives from the
// parent, marked by FFollowingParent, leaves it in place. Setting the colour already in use
// changes neither.
void TControl::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        if (!FFollowingParent)
            FParentColor = false;
        ColorChanged();
    }
}

// Switching on takes over the parent's colour at once. Switching off keeps the present colour and
// just stops following.
void TControl::SetParentColor(bool Value)
{
    if (Value != FParentColor) {
        FParentColor = Value;
        if (Value)
            ParentColorChanged();
    }
}

void TControl::ParentColorChanged()
{
    // Sent as a message, so a replaced window procedure can react too. A WParam of 0 tells the
    // handler to ask the parent for the colour.
    if (FParentColor && FParent)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// With a non-zero WParam the colour travels in LParam; otherwise it is read from the parent.
// Without either source the present colour stays.
void TControl::CMParentColorChanged(TMessage& Message)
{
    Message.Result = 0;
    if (!FParentColor)
        return;
    TColor colour;
    if (Message.WParam != 0)
        colour = static_cast<TColor>(Message.LParam);
    else if (FParent)
        colour = FParent->Color();
    else
        return;
    // Raised around the call so that SetColor does not take this for a colour of the control's own
    // and clear FParentColor.
    FFollowingParent = true;
    SetColor(colour);
    FFollowingParent = false;
}

void TControl::SetParentFont(bool Value)
{
    if (Value != FParentFont) {
        FParentFont = Value;
        if (Value)
            ParentFontChanged();
    }
}

void TControl::ParentFontChanged()
{
    if (!FParentFont || !FParent)
        return;
    // Assign fires the font's change event, which comes back through FontChangedInternal. Without
    // the flag that would clear FParentFont, and the control would follow its parent just once.
    FFollowingParent = true;
    FFont->Assign(FParent->Font());
    FFollowingParent = false;
}

// Runs for each change reported by the font. One that does not come from ParentFontChanged makes
// the font the control's own.
void TControl::FontChangedInternal()
{
    if (!FFollowingParent)
        FParentFont = false;
    FontChanged();
}

void TControl::FontChanged()
{
    Invalidate();
}

void TControl::ColorChanged()
{
    Invalidate();
}

// Takes effect at the next WM_SETCURSOR, where TWinControl::WMSetCursor reads the field.
void TControl::SetCursor(TCursor Value)
{
    FCursor = Value;
}

void TControl::SetText(const std::string& Value)
{
    FText = Value;
}

// Delivers a message straight to the control and returns its result. It is synchronous, bypasses
// the queue and works without a window; a message nobody answers gives 0.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage message{Msg, WParam, LParam, 0};
    // A copy: the procedure may replace itself while it runs.
    TWndMethod proc = FWindowProc;
    proc(message);
    return message.Result;
}

void TControl::SetAnchors(TAnchors Value)
{
    FAnchors = Value;
    UpdateAnchorRules();
}

// Stores how far the right and bottom edges are from those of the parent's client area. With a
// client width of 300, a control at 200 that is 80 wide has a right distance of 20. Runs after
// moves that do not come from the anchors themselves, so that AnchorControls keeps the latest
// layout.
void TControl::UpdateAnchorRules()
{
    if (!FParent || !(FAnchors & (akRight | akBottom)))
        return;
    RECT client = FParent->ClientRect();
    FAnchorRight = client.right - (FLeft + FWidth);
    FAnchorBottom = client.bottom - (FTop + FHeight);
}

// An unaligned control takes no space from its siblings, so its changes need no new layout.
void TControl::RequestAlign()
{
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

void TControl::Resize()
{
    if (FOnResize && !IsDestroying())
        FOnResize(this);
}

void TControl::Click()
{
    if (FOnClick)
        FOnClick(this);
}

void TControl::DblClick()
{
    if (FOnDblClick)
        FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FOnMouseDown)
        FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FOnMouseMove)
        FOnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FOnMouseUp)
        FOnMouseUp(this, Button, Shift, X, Y);
}

// The general wheel event is asked first; the up or down event follows only if it left the notch
// unhandled.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos)
{
    bool handled = false;
    if (FOnMouseWheel)
        FOnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (!handled)
        handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, POINT MousePos)
{
    bool handled = false;
    if (FOnMouseWheelDown)
        FOnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, POINT MousePos)
{
    bool handled = false;
    if (FOnMouseWheelUp)
        FOnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::MouseCapture() const
{
    auto* self = dynamic_cast<const TWinControl*>(this);
    // HandleAllocated is tested first because Handle would create a window just to answer the
    // question.
    return self && self->HandleAllocated() && GetCapture() == const_cast<TWinControl*>(self)->Handle();
}

void TControl::SetMouseCapture(bool Value)
{
    auto* self = dynamic_cast<TWinControl*>(this);
    if (!self || !self->HandleAllocated())
        return;
    // A capture is released only if this control holds it, so another window's is left alone.
    if (Value)
        ::SetCapture(self->Handle());
    else if (GetCapture() == self->Handle())
        ReleaseCapture();
}

// Turns button messages into events. A click is a left press followed by a left release inside the
// client area: the press sets FClicked, the release clears it and decides.
void TControl::WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double)
{
    TShiftState shift = MouseShiftState(Message.WParam);
    int x = GET_X_LPARAM(Message.LParam);
    int y = GET_Y_LPARAM(Message.LParam);
    if (Down) {
        // With the mouse captured, the release arrives here even if the pointer has left the
        // window by then.
        if (Button == mbLeft && (FControlStyle & csCaptureMouse))
            SetMouseCapture(true);
        if (Button == mbLeft && (FControlStyle & csClickEvents))
            FClicked = true;
        if (Double) {
            shift |= ssDouble;
            // DblClick comes before MouseDown, which carries ssDouble for the same press. The
            // press also counts towards a click, so the second release can raise Click again.
            if (FControlStyle & csDoubleClicks)
                DblClick();
        }
        MouseDown(Button, shift, x, y);
    } else {
        // A system control (csCaptureMouse off) captures the mouse itself and needs the
        // capture until its own handler has seen the release.
        bool wasCaptured = MouseCapture();
        if (Button == mbLeft && wasCaptured && (FControlStyle & csCaptureMouse))
            SetMouseCapture(false);
        MouseUp(Button, shift, x, y);
        if (Button == mbLeft && FClicked) {
            // Cleared before Click, so that messages handled inside the click event do not find
            // the same click still pending.
            FClicked = false;
            RECT client = ClientRect();
            POINT pt{x, y};
            // The right and bottom edges do not belong to the rectangle: with a client width of
            // 80, a release at x = 79 clicks and one at x = 80 does not.
            if (PtInRect(&client, pt))
                Click();
        }
    }
}

void TControl::WMMouseMove(TMessage& Message)
{
    if (Application)
        Application->SetMouseControl(this);
    MouseMove(MouseShiftState(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
}

void TControl::WMMouseWheel(TMessage& Message)
{
    TShiftState shift = MouseShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
    POINT pos{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // Fine wheels send fractions of a notch, which are collected until they make a whole one.
    // Three deltas of 40 give nothing, nothing and one notch of 120; a single 300 gives two
    // notches and leaves 60 for later. The position passed on is in screen coordinates.
    FWheelAccumulator += GET_WHEEL_DELTA_WPARAM(Message.WParam);
    bool handled = false;
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        int notch = FWheelAccumulator < 0 ? -WHEEL_DELTA : WHEEL_DELTA;
        FWheelAccumulator -= notch;
        handled = DoMouseWheel(shift, notch, pos) || handled;
    }
    // A handled turn stops here. Otherwise the default procedure gets it, which for an ordinary
    // child window passes the wheel on to the parent.
    if (handled)
        Message.Result = 1;
    else
        DefaultHandler(Message);
}

// After their events the button and move messages still go on to DefaultHandler, because a system
// control needs them for its own work. The wheel and the parent colour have settled their results
// and return directly.
void TControl::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        DefaultHandler(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(Message, mbLeft, true, false); break;
    case WM_RBUTTONDOWN: WMMouseButton(Message, mbRight, true, false); break;
    case WM_MBUTTONDOWN: WMMouseButton(Message, mbMiddle, true, false); break;
    case WM_LBUTTONDBLCLK: WMMouseButton(Message, mbLeft, true, true); break;
    case WM_RBUTTONDBLCLK: WMMouseButton(Message, mbRight, true, true); break;
    case WM_MBUTTONDBLCLK: WMMouseButton(Message, mbMiddle, true, true); break;
    case WM_LBUTTONUP: WMMouseButton(Message, mbLeft, false, false); break;
    case WM_RBUTTONUP: WMMouseButton(Message, mbRight, false, false); break;
    case WM_MBUTTONUP: WMMouseButton(Message, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); return;
    default: DefaultHandler(Message); return;
    }
    DefaultHandler(Message);
}

// ---- TWinControl -----------------------------------------------------------------------

namespace {

// The control whose window is being created: messages that arrive before CreateWindowEx
// returns (even before WM_NCCREATE) are routed to it.
thread_local TWinControl* gCreatingControl = nullptr;

// The hidden window that holds the windows of the thread's controls between parents.
HWND ParkingWindow()
{
    // A window belongs to the thread that made it, hence one for each. It is made again if it has
    // been destroyed meanwhile, and as it is not shown, neither are the windows parked in it.
    thread_local HWND parking = nullptr;
    if (!parking || !IsWindow(parking))
        parking = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    return parking;
}

} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // The window goes first, while this is still a TWinControl and its lists are whole; the
    // children follow. The loop ends because ~TControl takes each child out of FControls.
    Destroying();
    DestroyHandle();
    // Children go with their parent; each removes itself from FControls.
    while (!FControls.empty())
        delete FControls.back();
}

// Reads the property StdWndProc attached to the window. A window without it, such as one of
// another library, gives null.
TWinControl* TWinControl::FindControl(HWND Wnd)
{
    return Wnd ? static_cast<TWinControl*>(GetPropA(Wnd, ControlPropName)) : nullptr;
}

HWND TWinControl::Handle()
{
    if (!FHandle) {
        if (Parent())
            Parent()->HandleNeeded();
        // Tested again because the parent's CreateWnd makes the windows of its children, this one
        // among them; a second CreateWnd would leave that window orphaned.
        if (!FHandle)
            CreateWnd();
    }
    return FHandle;
}

// Describes the window from the properties set so far. Asking the parent for its Handle creates
// that window if needed. A class that wants a top-level window has to drop WS_CHILD, since
// CreateWnd refuses a child style without a parent window.
void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = Text();
    Params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (Visible())
        Params.Style |= WS_VISIBLE;
    if (!Enabled())
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    if (Parent())
        Params.WndParent = Parent()->Handle();
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW;
    if (ControlStyle() & csDoubleClicks)
        Params.WindowClass.style |= CS_DBLCLKS;
    Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
    Params.WinClassName = ClassName();
}

// Builds on a system class such as "EDIT". Its procedure is kept in FDefWndProc, where
// DefaultHandler sends what the control leaves over, while CreateWindowHandle registers StdWndProc
// in its place. The whole WindowClass is overwritten, so changes to it belong after this call.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ClassName)
{
    WNDCLASSA cls{};
    if (!GetClassInfoA(nullptr, ClassName, &cls))
        RaiseLastOSError();
    FDefWndProc = cls.lpfnWndProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    Params.WindowClass = cls;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    CreateWindowHandle(params);
    if (!FHandle)
        RaiseLastOSError();
    if (FDoubleBuffered || WantsPaint())
        InvalidateRect(FHandle, nullptr, FALSE);
    // The system may have given another size or place than was asked for, so the fields are read
    // back before anything is laid out by them.
    UpdateBounds();
    // System controls draw with the font they are given, not with the default GUI font.
    if (IsSubclassed())
        SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    // A child that kept its window while it had no parent window comes back into this one.
    for (TControl* child : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(child)) {
            if (win->FHandle)
                ::SetParent(win->FHandle, FHandle);
            else
                win->HandleNeeded();
        }
    // Without a window the client area was the whole size: the children stay where they are
    // and measure their distances against the real client area.
    for (TControl* child : FControls)
        child->UpdateAnchorRules();
    // Must follow the measuring above: it ends in AnchorControls, which would otherwise move the
    // children by distances taken from the old client area.
    AlignControls();
    UpdateShowing();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    // One ANSI window class per control class, registered on first use.
    static std::set<std::string> registered;
    // The class keeps the WindowClass of the first control that registers it. Controls with the
    // same class name share it, so what differs between instances has to go into the window style.
    if (!registered.count(Params.WinClassName)) {
        WNDCLASSA cls = Params.WindowClass;
        cls.lpfnWndProc = StdWndProc;
        cls.lpszClassName = Params.WinClassName.c_str();
        if (!RegisterClassA(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            RaiseLastOSError();
        registered.insert(Params.WinClassName);
    }
    // Saved and restored because creating one window can lead to creating another inside it.
    TWinControl* previous = gCreatingControl;
    gCreatingControl = this;
    HWND wnd = CreateWindowExA(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                               Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                               Params.WndParent, nullptr, GetModuleHandleA(nullptr), nullptr);
    gCreatingControl = previous;
    // A failed creation stores null here, which CreateWnd turns into an error.
    FHandle = wnd;
}

void TWinControl::DestroyHandle()
{
    if (!FHandle)
        return;
    // Children give up their windows through their own DestroyHandle while the parent's still
    // exists, instead of being swept away with it.
    for (TControl* child : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(child))
            win->DestroyHandle();
    DestroyWnd();
    // A control being freed just drops the flag; notifying it or its children would call into
    // objects that are being taken apart.
    if (IsDestroying())
        FShowing = false;
    else
        UpdateShowing();
}

// A control shows if it has a window, is visible and its parent shows. Without a parent its window
// must be top-level, so a child window parked between parents does not count. The flag is stored
// before the notification, and children are visited only on a change, so a nested call stops at
// once.
void TWinControl::UpdateShowing()
{
    bool showing = FHandle && Visible() &&
                   (Parent() ? Parent()->FShowing : !(GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD));
    if (showing == FShowing)
        return;
    FShowing = showing;
    Perform(CM_SHOWINGCHANGED);
    for (TControl* child : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(child))
            win->UpdateShowing();
}

void TWinControl::DestroyWnd()
{
    if (FHandle) {
        HWND wnd = FHandle;
        DestroyWindow(wnd);
        // WM_NCDESTROY has cleared it, unless the window was not ours.
        if (FHandle == wnd) {
            RemovePropA(wnd, ControlPropName);
            FHandle = nullptr;
        }
    }
}

// For properties that count only when a window is created. The children's windows go too and come
// back in CreateWnd. Without a window nothing is needed: the next creation reads the new values.
void TWinControl::RecreateWnd()
{
    if (FHandle) {
        DestroyHandle();
        HandleNeeded();
    }
}

LRESULT CALLBACK TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TWinControl* control = FindControl(Wnd);
    if (!control && gCreatingControl) {
        // The first message of a new window ties it to its control. The pointer is cleared at
        // once, so that messages of other windows made during the creation are not taken for this
        // control's.
        control = gCreatingControl;
        gCreatingControl = nullptr;
        control->FHandle = Wnd;
        SetPropA(Wnd, ControlPropName, control);
    }
    if (!control)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // The message lives in this frame, not in the control, which is why its result can still be
    // read at the end.
    TMessage message{Msg, WParam, LParam, 0};
    TWndMethod proc = control->FWindowProc; // a copy: the procedure may replace itself
    CallAtBoundary(control, [&] { proc(message); });
    // The control may be gone now (a form that freed itself): touch nothing of it here.
    return message.Result;
}

// End of the line for unhandled messages. FDefWndProc is the system control's procedure after
// CreateSubClass. Without a window there is nobody to ask, and the result is 0.
void TWinControl::DefaultHandler(TMessage& Message)
{
    if (FHandle)
        Message.Result = CallWindowProcA(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
    else
        Message.Result = 0;
}

void TWinControl::WndProc(TMessage& Message)
{
    // Handled even during destruction, since this is where the dying window is untied from the
    // object.
    if (Message.Msg == WM_NCDESTROY) {
        WMNCDestroy(Message);
        return;
    }
    if (IsDestroying()) {
        DefaultHandler(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT:
        WMPaint(Message);
        return;
    case WM_PRINTCLIENT:
        WMPrintClient(Message);
        return;
    case WM_ERASEBKGND:
        WMEraseBkgnd(Message);
        return;
    case WM_SIZE:
    case WM_MOVE:
        // The system's procedure goes first, so a system control has taken in its new size before
        // the children are laid out.
        DefaultHandler(Message);
        WMSize(Message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(Message);
        return;
    case WM_CONTEXTMENU:
        WMContextMenu(Message);
        return;
    case WM_SETFOCUS:
        // Order matters to listeners: the form learns of the new focused control before the
        // notifications and the OnEnter event run, so a handler can already ask it.
        DefaultHandler(Message);
        if (TCustomForm* form = GetParentForm(this))
            if (form != this)
                form->FocusChanged(this);
        Perform(CM_FOCUSCHANGED);
        Perform(CM_ENTER);
        DoEnter();
        return;
    case WM_KILLFOCUS:
        DefaultHandler(Message);
        Perform(CM_FOCUSCHANGED);
        Perform(CM_EXIT);
        DoExit();
        return;
    case WM_MOUSEMOVE:
        TrackMouseEnter();
        TControl::WndProc(Message);
        return;
    case WM_MOUSELEAVE:
        MouseLeft();
        DefaultHandler(Message);
        return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); return;
    case CM_FOCUSCHANGED:
    case CM_CONTROLCHANGE:
    case CM_ENABLEDCHANGED:
    case CM_CTL3DCHANGED:
    case CM_TEXTCHANGED:
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
    case CM_ENTER:
    case CM_EXIT:
    case CM_VISIBLECHANGED:
    case CM_SHOWINGCHANGED:
        Message.Result = 0; // notifications: not for the system's window procedure
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        // The key goes by reference: a handler sets it to 0 to swallow it or to another code to
        // replace it, and the default procedure gets whatever is left.
        DoKeyDown(key, KeyboardShiftState());
        if (key == 0 || key == VK_APPS)
            return;
        Message.WParam = key;
        DefaultHandler(Message);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(Message.WParam);
        DoKeyUp(key, KeyboardShiftState());
        if (key == 0)
            return;
        if (key == VK_APPS) {
            // The menu key asks for the context menu here: Wine's default procedure does not,
            // and the system's never sees the key, so it cannot ask twice.
            Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FHandle), static_cast<LPARAM>(0xFFFFFFFF));
            return;
        }
        Message.WParam = key;
        DefaultHandler(Message);
        return;
    }
    case WM_COMMAND:
        WMCommand(Message);
        return;
    case CN_KEYDOWN:
        CNKeyDown(Message);
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CN_COMMAND:
    case CN_DRAWITEM:
        Message.Result = 0; // not for the system's window procedure
        return;
    case WM_DRAWITEM:
        WMDrawItem(Message);
        return;
    case WM_CHAR: {
        char key = static_cast<char>(Message.WParam);
        DoKeyPress(key);
        if (key == 0)
            return;
        // By way of unsigned char, because a character above 127 can be negative: E9 would
        // otherwise reach WParam with its upper bits set.
        Message.WParam = static_cast<unsigned char>(key);
        DefaultHandler(Message);
        return;
    }
    default:
        break;
    }
    TControl::WndProc(Message);
}

void TWinControl::WMCommand(TMessage& Message)
{
    // A child's notification goes back to the child (a control knows what its own
    // EN_CHANGE or BN_CLICKED means); menus and accelerators (LParam 0) stay here.
    auto* child = Message.LParam ? FindControl(reinterpret_cast<HWND>(Message.LParam)) : nullptr;
    if (child && child != this) {
        Message.Result = child->Perform(CN_COMMAND, Message.WParam, Message.LParam);
        return;
    }
    DefaultHandler(Message);
}

void TWinControl::WMDrawItem(TMessage& Message)
{
    // Owner-drawn controls draw themselves; owner-drawn menu items stay with the window.
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up.
    auto* child = item && item->CtlType != ODT_MENU ? FindControl(item->hwndItem) : nullptr;
    if (child && child != this) {
        Message.Result = child->Perform(CN_DRAWITEM, Message.WParam, Message.LParam);
        return;
    }
    DefaultHandler(Message);
}

// Decides whether a key belongs to the dialog or to this control; a result of 1 means the form
// took it. The control is asked through WM_GETDLGCODE what it wants for itself: one that answers
// DLGC_WANTTAB keeps Tab and the result is 0, otherwise the form gets CM_DIALOGKEY. Keys outside
// the list, and those pressed with Alt, are left alone.
void TWinControl::CNKeyDown(TMessage& Message)
{
    Message.Result = 0;
    WORD key = static_cast<WORD>(Message.WParam);
    LRESULT mask = 0;
    switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_EXECUTE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: return;
    }
    if (KeyboardShiftState() & ssAlt)
        return;
    LRESULT code = Perform(WM_GETDLGCODE, 0, 0);
    if (code & (mask | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return;
    if (TCustomForm* form = GetParentForm(this))
        Message.Result = form->Perform(CM_DIALOGKEY, key, Message.LParam) ? 1 : 0;
}

void TWinControl::WMNCDestroy(TMessage& Message)
{
    // DefaultHandler needs FHandle, so the field is cleared only after the call. The flags are
    // reset so that a later window starts without a remembered mouse or showing state.
    HWND wnd = FHandle;
    DefaultHandler(Message);
    if (wnd)
        RemovePropA(wnd, ControlPropName);
    FHandle = nullptr;
    FMouseInside = false;
    FShowing = false;
}

namespace {

// The bitmap double-buffered controls paint into, one per thread, kept between paints and grown
// to the largest client area painted: making a bitmap for every paint cost as much as the paint.
class TPaintBuffer
{
public:
    TPaintBuffer(const TPaintBuffer&) = delete;
    TPaintBuffer& operator=(const TPaintBuffer&) = delete;
    TPaintBuffer() = default;
    ~TPaintBuffer() { Release(); }
    // A DC whose bitmap holds at least Width x Height; nullptr when none could be made.
    HDC Get(HDC Screen, int Width, int Height)
    {
        // Reused when both sides fit: after a paint of 800 x 600, a request for 400 x 300 gets the
        // same DC. The bitmap still holds the earlier picture, so the caller must paint over it.
        if (FDC && Width <= FWidth && Height <= FHeight)
            return FDC;
        Release();
        FDC = CreateCompatibleDC(Screen);
        // Made to match the screen DC, not the new memory DC: that one starts with a monochrome
        // bitmap, and a match for it would have no colours.
        FBitmap = CreateCompatibleBitmap(Screen, Width, Height);
        if (!FDC || !FBitmap) {
            Release();
            return nullptr;
        }
        FOld = SelectObject(FDC, FBitmap);
        FWidth = Width;
        FHeight = Height;
        return FDC;
    }
    // Set and cleared by PaintBuffered. Get does not look at it, so the caller must check before
    // asking for the DC.
    bool InUse = false;

private:
    void Release()
    {
        // The bitmap has to leave the DC before it can be deleted. The tests allow for a Get that
        // failed halfway.
        if (FDC && FOld)
            SelectObject(FDC, FOld);
        if (FBitmap)
            DeleteObject(FBitmap);
        if (FDC)
            DeleteDC(FDC);
        FDC = nullptr;
        FBitmap = nullptr;
        FOld = nullptr;
        FWidth = FHeight = 0;
    }
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    int FWidth = 0, FHeight = 0;
};

thread_local TPaintBuffer gPaintBuffer;

} // namespace

void TWinControl::PaintBuffered(HDC DC, const RECT& Area)
{
    RECT client = ClientRect();
    // A client rectangle starts at 0, 0, so right and bottom are the size. A minimised window has
    // none and needs no painting.
    int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    // A paint inside another's (a control updated from a Paint) paints directly.
    HDC memory = gPaintBuffer.InUse ? nullptr : gPaintBuffer.Get(DC, width, height);
    if (!memory) {
        PaintWindow(DC);
        return;
    }
    // Each paint finds the DC as new: a clip or origin one control left goes with its paint.
    struct Using
    {
        HDC dc;
        int saved;
        ~Using()
        {
            RestoreDC(dc, saved);
            gPaintBuffer.InUse = false;
        }
    } use{memory, SaveDC(memory)};
    // Set after the guard exists, whose destructor clears it even when Paint throws; a flag left
    // standing would end buffering for the whole thread.
    gPaintBuffer.InUse = true;
    // The background goes into the bitmap too, so the screen is not seen blank between erasing and
    // painting.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
    PaintWindow(memory);
    // The whole client area was painted, but just the part that needs it is copied to the screen.
    BitBlt(DC, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, memory, Area.left,
           Area.top, SRCCOPY);
}

void TWinControl::WMPaint(TMessage& Message)
{
    // A system control that does not paint through the framework leaves its drawing to its own
    // procedure.
    if (!WantsPaint()) {
        DefaultHandler(Message);
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FHandle, &ps);
    // EndPaint must run even if painting throws: it closes what BeginPaint opened and gives back
    // the DC.
    struct EndPaintGuard
    {
        HWND wnd;
        PAINTSTRUCT* ps;
        ~EndPaintGuard() { EndPaint(wnd, ps); }
    } guard{FHandle, &ps};
    if (FDoubleBuffered)
        PaintBuffered(dc, ps.rcPaint);
    else
        PaintWindow(dc);
    Message.Result = 0;
}

void TWinControl::WMPrintClient(TMessage& Message)
{
    if (!WantsPaint()) {
        DefaultHandler(Message);
        return;
    }
    // The caller supplies the DC, so there is no BeginPaint and no buffer here.
    PaintWindow(reinterpret_cast<HDC>(Message.WParam));
    Message.Result = 0;
}

void TWinControl::WMEraseBkgnd(TMessage& Message)
{
    // An opaque control covers its whole area itself. Answering 1 without filling anything avoids
    // flicker.
    if (ControlStyle() & csOpaque) {
        Message.Result = 1;
        return;
    }
    RECT client;
    GetClientRect(FHandle, &client);
    HBRUSH brush = CreateSolidBrush(ColorToColorRef(Color()));
    ::FillRect(reinterpret_cast<HDC>(Message.WParam), &client, brush);
    DeleteObject(brush);
    Message.Result = 1;
}

// Copies the real position of the window into the fields. A child's is turned from screen into
// parent coordinates: left edge at 150 on the screen and a parent client area starting at 100 give
// FLeft 50. A top-level window keeps screen coordinates. Both corners are mapped in one call, the
// rectangle serving as two points.
void TWinControl::UpdateBounds()
{
    if (!FHandle)
        return;
    RECT r;
    GetWindowRect(FHandle, &r);
    if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(FHandle);
        if (parent)
            MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

void TWinControl::WMSize(TMessage& Message)
{
    int oldWidth = FWidth, oldHeight = FHeight;
    UpdateBounds();
    if (Message.Msg == WM_SIZE) {
        AlignControls();
        Resize();
    } else if (oldWidth != FWidth || oldHeight != FHeight) {
        Resize();
    }
}

void TWinControl::WMContextMenu(TMessage& Message)
{
    // The event gets client coordinates, the menu below screen coordinates, so the message is read
    // twice. The keyboard's (-1, -1) is passed on unconverted as a mark.
    POINT asked{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (asked.x != -1 || asked.y != -1)
        ScreenToClient(FHandle, &asked);
    if (DoContextPopup(asked)) {
        Message.Result = 1;
        return;
    }
    TPopupMenu* menu = PopupMenu();
    if (!menu || menu->Items()->Count() == 0 || !Enabled()) {
        DefaultHandler(Message); // the parent's menu, if any
        return;
    }
    POINT at{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (at.x == -1 && at.y == -1) { // from the keyboard
        at = KeyboardPopupPoint();
        ClientToScreen(FHandle, &at);
    }
    menu->Popup(at.x, at.y);
    Message.Result = 0;
}

void TWinControl::WMSetCursor(TMessage& Message)
{
    // A cursor set for the whole screen, such as an hourglass, wins over the control's own, even
    // on the window's border.
    if (Screen && Screen->Cursor() != crDefault) {
        ::SetCursor(CursorHandle(Screen->Cursor()));
        Message.Result = 1;
        return;
    }
    // The control's cursor counts only inside its client area and only when the pointer is over
    // this very window, so a child can still choose its own.
    if (LOWORD(Message.LParam) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle &&
        Cursor() != crDefault) {
        ::SetCursor(CursorHandle(Cursor()));
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}

TControl* TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        ListIndexError(Index);
    return FControls[Index];
}

// Expects a control without a parent; TControl::SetParent detaches it first. It is listed before
// its window is made or attached, and placed before its anchor distances are measured, so these
// describe the final position. The parent hears of it last, with LParam 1 for an arrival and 0 for
// a departure.
void TWinControl::InsertControl(TControl* AControl)
{
    AControl->FParent = this;
    FControls.push_back(AControl);
    if (auto* win = dynamic_cast<TWinControl*>(AControl))
        FTabList.push_back(win);
    if (FHandle)
        if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
            if (win->FHandle)
                ::SetParent(win->FHandle, FHandle);
            else
                win->HandleNeeded();
        }
    AControl->RequestAlign();
    if (auto* win = dynamic_cast<TWinControl*>(AControl))
        win->UpdateShowing();
    AControl->UpdateAnchorRules();
    AControl->ParentColorChanged();
    if (AControl->FParentFont)
        AControl->ParentFontChanged();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl)
{
    if (std::find(FControls.begin(), FControls.end(), AControl) == FControls.end())
        return;
    // Told before the child goes, so a listener still finds it among the children; a parent
    // being freed has no one left to tell.
    if (!IsDestroying())
        Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    // Searched again because a listener may have changed the list during the notification, leaving
    // an earlier iterator invalid.
    auto it = std::find(FControls.begin(), FControls.end(), AControl);
    if (it == FControls.end())
        return;
    auto* win = dynamic_cast<TWinControl*>(AControl);
    // A control that moves on keeps its window (and its children theirs) in a hidden window
    // of the thread until it has a parent window again; one being freed loses it.
    if (win && win->FHandle && !win->IsDestroying() && (GetWindowLongA(win->FHandle, GWL_STYLE) & WS_CHILD))
        ::SetParent(win->FHandle, ParkingWindow());
    else if (win)
        win->DestroyHandle();
    FControls.erase(it);
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
    AControl->FParent = nullptr;
    // Needs FParent to be null already: the parked window then counts as not showing, and the
    // children hear of it too.
    if (win && !win->IsDestroying())
        win->UpdateShowing();
    if (!IsDestroying())
        AlignControls();
}

// Hands out the client area edge by edge, each control taking its share of what is left. In 300 x
// 200, an alTop of height 30 and an alLeft of width 50 leave 250 x 170 at (50, 30) for alClient.
// Placing a child asks for alignment again; FAlignLevel turns that inner call away.
void TWinControl::AlignControls()
{
    if (FAlignLevel > 0 || IsDestroying())
        return;
    ++FAlignLevel;
    struct Guard
    {
        int& level;
        ~Guard() { --level; }
    } guard{FAlignLevel};
    RECT rest = ClientRect();
    // The order fixes who gets the corners: top and bottom span the full width, left and right the
    // height between them. Among equals the order of insertion decides.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->Align() != align || !c->Visible())
                continue;
            int w = c->Width(), h = c->Height();
            switch (align) {
            // The size taken is the one the control ends with: a control may change its own
            // thickness when placed (a dock arranging its rows for the new length).
            case alTop:
                c->SetBounds(rest.left, rest.top, rest.right - rest.left, h);
                rest.top += c->Height();
                break;
            case alBottom:
                c->SetBounds(rest.left, rest.bottom - h, rest.right - rest.left, h);
                rest.bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(rest.left, rest.top, w, rest.bottom - rest.top);
                rest.left += c->Width();
                break;
            case alRight:
                c->SetBounds(rest.right - w, rest.top, w, rest.bottom - rest.top);
                rest.right -= c->Width();
                break;
            default:
                // Cut off at 0 when the edges have used more than there is. The rest is not
                // reduced, so several alClient controls lie on top of each other.
                c->SetBounds(rest.left, rest.top, std::max(0L, rest.right - rest.left),
                             std::max(0L, rest.bottom - rest.top));
                break;
            }
        }
    }
    // Anchors measure from the whole client area, not from what alignment has left.
    AnchorControls(ClientRect());
}

// Applies the stored distances to the new client size. With a right distance of 20 and a client
// width of 400, the right edge goes to 380: a control at 10 anchored on both sides becomes 370
// wide, one 80 wide anchored only on the right moves to 300.
void TWinControl::AnchorControls(const RECT& Client)
{
    for (TControl* c : FControls) {
        TAnchors a = c->Anchors();
        if (c->Align() != alNone || !(a & (akRight | akBottom)))
            continue;
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        if (a & akRight) {
            int right = Client.right - c->FAnchorRight;
            if (a & akLeft)
                width = std::max(0, right - left);
            else
                left = right - width;
        }
        if (a & akBottom) {
            int bottom = Client.bottom - c->FAnchorBottom;
            if (a & akTop)
                height = std::max(0, bottom - top);
            else
                top = bottom - height;
        }
        // Keeps SetBounds from measuring anew. If the client area shrinks until the width is cut
        // to 0, the true distance is still known and the control grows back to its old size with
        // the parent.
        c->FAnchoring = true;
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{c->FAnchoring};
        c->SetBounds(left, top, width, height);
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AutoSizeBounds(AWidth, AHeight);
    if (!FHandle) {
        TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // Sends the size and move messages before it returns, so Resize and the children's layout have
    // run through WMSize and need no call here. The bounds read back afterwards are the ones the
    // system granted.
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateBounds();
    if (!FAnchoring)
        UpdateAnchorRules();
    RequestAlign();
}

RECT TWinControl::ClientRect()
{
    if (FHandle) {
        RECT r;
        GetClientRect(FHandle, &r);
        return r;
    }
    return TControl::ClientRect();
}

void TWinControl::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    // The flag, the notification and the new layout come first, so the window appears in its final
    // place.
    TControl::SetVisible(Value);
    if (FHandle)
        ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE);
    UpdateShowing();
}

void TWinControl::SetEnabled(bool Value)
{
    TControl::SetEnabled(Value);
    if (FHandle)
        EnableWindow(FHandle, Value);
}

void TWinControl::SetText(const std::string& Value)
{
    TControl::SetText(Value);
    if (FHandle)
        SetWindowTextA(FHandle, Value.c_str());
    // After both the field and the window hold the new text. It is sent even when the text is the
    // same as before.
    Perform(CM_TEXTCHANGED);
}

// Windows reports the mouse leaving only on request and once per request, so the first move inside
// asks for it and later moves return early. Wnd names another window to watch in place of the
// control's own.
void TWinControl::TrackMouseEnter(HWND Wnd)
{
    HWND target = Wnd ? Wnd : FHandle;
    if (FMouseInside || !target)
        return;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, target, 0};
    // Without a promised leave message the entry is not reported either, so enter and leave stay
    // paired.
    if (!TrackMouseEvent(&track))
        return;
    FMouseInside = true;
    Perform(CM_MOUSEENTER);
}

void TWinControl::MouseLeft()
{
    if (!FMouseInside)
        return;
    FMouseInside = false;
    Perform(CM_MOUSELEAVE);
}

void TWinControl::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    Ctl3DChanged();
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetTabStop(bool Value)
{
    if (Value == FTabStop)
        return;
    FTabStop = Value;
    // An existing window has its style changed in place; otherwise CreateParams picks the value up
    // later.
    if (FHandle) {
        LONG style = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, Value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
}

// The position among the parent's windowed children, counted from 0, or -1 without a parent.
// Controls without a window are not in that list.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    const auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value)
{
    if (!Parent())
        return;
    auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    // Taken out before the limit is applied, so Value is the final position: moving A to 2 in A B
    // C D gives B C A D. Values below 0 go to the front, too large ones to the end.
    list.erase(it);
    Value = std::max(0, std::min(Value, static_cast<int>(list.size())));
    list.insert(list.begin() + Value, this);
}

// Appends depth first: each child is followed at once by its own descendants. Hidden, disabled and
// non-tab-stop controls are included, so a caller looking for the next stop has to filter.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const
{
    for (TWinControl* child : FTabList) {
        List.push_back(child);
        child->GetTabOrderList(List);
    }
}

void TWinControl::Invalidate()
{
    // An opaque control asks for no erase, as it paints over its whole area anyway.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, !(ControlStyle() & csOpaque));
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

bool TWinControl::Focused() const
{
    return FHandle && GetFocus() == FHandle;
}

// One hidden or disabled ancestor is enough to rule the focus out, whatever the control's own
// state.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

// Handle creates the window if there is none yet, and those of the parents with it.
void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

// A form with KeyPreview sees the key before the control and may swallow it by setting it to 0 or
// pass on another. The test against this keeps a form that has the focus itself from getting the
// key twice.
void TWinControl::DoKeyDown(WORD& Key, TShiftState Shift)
{
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyDown(Key, Shift);
        if (Key == 0)
            return;
    }
    KeyDown(Key, Shift);
}

void TWinControl::DoKeyUp(WORD& Key, TShiftState Shift)
{
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyUp(Key, Shift);
        if (Key == 0)
            return;
    }
    KeyUp(Key, Shift);
}

void TWinControl::DoKeyPress(char& Key)
{
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyPress(Key);
        if (Key == 0)
            return;
    }
    KeyPress(Key);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (FOnKeyDown)
        FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift)
{
    if (FOnKeyUp)
        FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    if (FOnKeyPress)
        FOnKeyPress(this, Key);
}

void TWinControl::DoEnter()
{
    if (FOnEnter)
        FOnEnter(this);
}

void TWinControl::DoExit()
{
    if (FOnExit)
        FOnExit(this);
}

void TWinControl::FontChanged()
{
    // A system control draws with the font it was last sent, so it has to be told; repainting
    // alone would show the old one.
    if (FHandle && IsSubclassed())
        SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
    TControl::FontChanged();
    // Each child decides by its own FParentFont. One that follows changes its font and comes
    // through here in turn, so the change runs down the tree.
    for (TControl* c : FControls)
        c->ParentFontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* c : FControls)
        c->ParentColorChanged();
}

// Finds the control at a screen position. WindowFromPoint passes over disabled windows, so with
// AllowDisabled the search goes down again from the window found, skipping only invisible ones.
TControl* FindDragTarget(POINT Pos, bool AllowDisabled)
{
    HWND wnd = WindowFromPoint(Pos);
    if (wnd && AllowDisabled)
        for (;;) {
            POINT client = Pos;
            ScreenToClient(wnd, &client);
            HWND child = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE);
            // Either the point is outside the window or it hits no deeper child: the innermost
            // window is reached.
            if (!child || child == wnd)
                break;
            wnd = child;
        }
    // Climbs from windows that belong to no control to the nearest one that does. It stops at a
    // top-level window, where GetParent would give the owner, which does not contain the point.
    for (; wnd; wnd = (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr)
        if (TWinControl* control = TWinControl::FindControl(wnd))
            return control;
    return nullptr;
}

// ---- TCustomControl --------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl()
{
    // The window goes here, while the canvas and this class's painting still exist. The same call
    // in ~TWinControl then finds nothing left to do.
    Destroying();
    DestroyHandle();
}

void TCustomControl::PaintWindow(HDC DC)
{
    FCanvas->SetHandle(DC);
    // The canvas only borrows the DC, which is invalid once the paint is over, so it is let go
    // even if Paint throws.
    struct Release
    {
        TCanvas* canvas;
        ~Release() { canvas->SetHandle(nullptr); }
    } release{FCanvas.get()};
    Paint();
}

// Flags pass unchanged unless reading runs right to left. For bdRightToLeft the alignment is
// mirrored as well: right becomes left, left becomes right and centred stays. DT_LEFT is 0, so
// left shows as the absence of the other two.
UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const
{
    if (!UseRightToLeftReading())
        return Flags;
    Flags |= DT_RTLREADING;
    if (FBiDiMode == bdRightToLeft) {
        if (Flags & DT_RIGHT)
            Flags &= ~static_cast<UINT>(DT_RIGHT);
        else if (!(Flags & DT_CENTER))
            Flags |= DT_RIGHT;
    }
    return Flags;
}

// Lets the parent paint its background into the control's DC, for controls that look transparent.
// The result is false without a parent or when the parent erased nothing.
bool EraseParentBackground(TControl* Control, HDC DC)
{
    TWinControl* parent = Control->Parent();
    if (!parent)
        return false;
    POINT origin{Control->Left(), Control->Top()};
    auto* win = dynamic_cast<TWinControl*>(Control);
    // With two windows the distance between the client areas is measured, because Left and Top
    // give the outer edge and miss the control's border.
    if (win && win->HandleAllocated() && parent->HandleAllocated()) {
        origin = POINT{0, 0};
        MapWindowPoints(win->Handle(), parent->Handle(), &origin, 1);
    }
    int saved = SaveDC(DC);
    // Shifts the DC so that the parent can draw in its own coordinates: for a control at (30, 40)
    // the parent's point (30, 40) lands on the control's (0, 0). RestoreDC below takes the shift
    // back.
    SetWindowOrgEx(DC, origin.x, origin.y, nullptr);
    const LRESULT erased =
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    RestoreDC(DC, saved);
    return erased != 0;
}
