// Controls: bounds, parent and alignment, colour and font, mouse and keyboard, and windowed
// controls with their own ANSI window class.
#pragma once

#include "framework/Classes.h"
#include "framework/Graphics.h"
#include "framework/Messages.h"

#include <memory>
#include <string>
#include <vector>

// What a modal form returns from ShowModal: the ModalResult that ended it (also what a
// button gives its form when clicked).
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// The parent's edges a control keeps its distance to when the parent is resized; with both
// edges of a direction the control stretches.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
// Border of a form (all six) or of a control (bsNone, bsSingle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

// Messages between the framework's controls.
constexpr UINT CM_DIALOGKEY = CM_BASE + 50;  // WParam key, LParam key data; 1 = handled
constexpr UINT CM_DIALOGCHAR = CM_BASE + 51; // WParam character (Alt+letter); 1 = handled
// Notifications a control receives through its WindowProc where the framework knows the
// event; WParam and LParam are 0 unless noted.
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;        // the control got or lost the focus
// The control follows its parent's new colour (when ParentColor): WParam 1 gives the colour in
// LParam (a container that paints in another colour than its Color), 0 takes the parent's Color.
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;     // Visible changed; WParam the new value (1 visible)
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;     // WParam the new state (1 enabled)
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;       // the control's 3-D look changed
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;        // the text was set
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;         // the mouse came over the control
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;         // and left it
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 22;     // Showing changed (a windowed control)
constexpr UINT CM_ENTER = CM_BASE + 26;              // the focus arrived (before OnEnter)
constexpr UINT CM_EXIT = CM_BASE + 27;               // the focus left the control (before OnExit)
// To a windowed control whose children change: WParam the child, LParam 1 inserted (sent after
// the child took its place and its parent's colour and font), 0 being removed (sent before).
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 36;
// Sent to the application's window by ExecuteAction: LParam the action; 1 = executed.
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
// A parent's notifications reflected back to the child control that sent them.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
// WM_DRAWITEM of an owner-drawn child, reflected to the child; LParam the DRAWITEMSTRUCT.
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
// A key before it is dispatched: 1 when the form used it as a dialog key.
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

// Screen cursors; negative numbers are the framework's standard cursors.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
// Shown while a data-access call waits for the server: the arrow with the busy sign.
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;
// Whether a control starts dragging by itself when the left button goes down on it.
enum TDragMode { dmManual, dmAutomatic };
// Which window scroll bars a control shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// Where a line of text stands between its left and right edges.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The cursor that stands for a screen cursor number: the screen's table where a cursor was
// put there, else the system's cursor (the arrow for every number without one).
HCURSOR CursorHandle(TCursor Cursor);
// The screen's cursor table (also Screen->Cursors): a number that nothing was put in answers
// the default cursor; putting nullptr in gives a number back to the default.
HCURSOR ScreenCursors(TCursor Index);
void SetScreenCursors(TCursor Index, HCURSOR Handle);
// The screen's cursor, for units below the forms (nothing without a screen object).
TCursor ScreenCursor();
void SetScreenCursor(TCursor Cursor);

enum TControlStyleFlag : unsigned {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csClickEvents = 1u << 2,
    csDoubleClicks = 1u << 3,
    csOpaque = 1u << 4,
    // Takes menu keys and system commands passed on by a container (a dock's floating windows).
    csMenuEvents = 1u << 5,
};
using TControlStyle = unsigned;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, POINT MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, POINT MousePos, bool& Handled)>;
// Before a context menu shows; MousePos in client coordinates, (-1, -1) from the keyboard.
// Setting Handled shows no menu.
using TContextPopupEvent = std::function<void(TObject* Sender, POINT MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// The shift state of the keyboard now (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();
// The shift state that a mouse message's WParam describes, plus Alt from the keyboard.
TShiftState MouseShiftState(WPARAM Keys);

struct TCreateParams
{
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    WNDCLASSA WindowClass{};
    std::string WinClassName;
};

class TWinControl;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;

// The window property that ties a window to its control (TWinControl::FindControl).
constexpr char ControlPropName[] = "LumvarControl";

// The part of a hint after its first "|" (the long hint), or the whole hint without one.
std::string GetLongHint(const std::string& Hint);
// The part before the first "|" (the short hint, a tip's text), or the whole hint without one.
std::string GetShortHint(const std::string& Hint);

// Reading order of a control's text; only UseRightToLeftReading reads it.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// What the input method does while a control has the focus; stored only.
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
                imChinese, imSHanguel, imHanguel };

class TControl : public TComponent
{
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    virtual RECT ClientRect();
    int ClientWidth() { return ClientRect().right; }
    int ClientHeight() { return ClientRect().bottom; }
    virtual void SetClientWidth(int Value);
    virtual void SetClientHeight(int Value);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    // Left and top by default. The distances to the right and bottom edges are taken from the
    // parent's client area whenever the bounds or anchors are set; a control that is not
    // aligned keeps them when the parent is resized.
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);

    // Off by default. While on, every change of the bounds asks CanAutoSize for the size.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Left to right by default; controls that mirror their text ask UseRightToLeftReading.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    // DrawText flags for the reading order: DT_RTLREADING when reading right to left, and with
    // bdRightToLeft the horizontal alignment mirrored.
    UINT DrawTextBiDiModeFlags(UINT Flags) const;

    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor Cursor() const { return FCursor; }
    virtual void SetCursor(TCursor Value);
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    const std::string& Text() const { return FText; }
    virtual void SetText(const std::string& Value);
    // "short|long": the short part for a tip, the long part for the application's Hint.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    // Whether the application's hint window shows this control's hint (ActivateHint).
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    // The tip for the client point Pt: its text and the client rectangle it holds for. The
    // control's short hint over its whole client area when ShowHint; false for none.
    virtual bool HintRequest(POINT Pt, std::string& Text, RECT& Rect);
    // The action the control shows, through a link that CreateActionLink makes; nullptr for
    // none (also once the action is freed).
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TControlActionLink* ActionLink() const { return FActionLink; }
    // Lets the action update the control's state (its OnUpdate); the application's idle step
    // calls it for the visible controls of its forms.
    virtual void InitiateAction();
    // The control's context menu; cleared when the menu is freed.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // Where a context menu asked for from the keyboard (Shift+F10, the menu key) opens, in
    // client coordinates.
    virtual POINT KeyboardPopupPoint() const { return {0, 0}; }
    // Wheel movement not yet spent on whole notches.
    int WheelAccumulator() const { return FWheelAccumulator; }
    void SetWheelAccumulator(int Value) { FWheelAccumulator = Value; }

    virtual void Invalidate() {}
    virtual void Update() {}
    void Repaint()
    {
        Invalidate();
        Update();
    }
    void Refresh() { Repaint(); }
    // Sends a message straight to the control's WindowProc.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    virtual void WndProc(TMessage& Message);
    // The procedure every message of the control goes through (its window's and Perform's):
    // WndProc unless replaced. It belongs to the control, so it outlives a recreated window.
    // A replacement saves the one it replaces and passes messages on to it.
    const TWndMethod& WindowProc() const { return FWindowProc; }
    // nullptr puts back the default.
    void SetWindowProc(TWndMethod Value);
    virtual void DefaultHandler(TMessage& Message) { Message.Result = 0; }

    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    const TNotifyEvent& OnResize() const { return FOnResize; }
    void SetOnResize(TNotifyEvent Value) { FOnResize = std::move(Value); }
    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    const TMouseWheelEvent& OnMouseWheel() const { return FOnMouseWheel; }
    void SetOnMouseWheel(TMouseWheelEvent Value) { FOnMouseWheel = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelDown() const { return FOnMouseWheelDown; }
    void SetOnMouseWheelDown(TMouseWheelUpDownEvent Value) { FOnMouseWheelDown = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelUp() const { return FOnMouseWheelUp; }
    void SetOnMouseWheelUp(TMouseWheelUpDownEvent Value) { FOnMouseWheelUp = std::move(Value); }
    const TContextPopupEvent& OnContextPopup() const { return FOnContextPopup; }
    void SetOnContextPopup(TContextPopupEvent Value) { FOnContextPopup = std::move(Value); }

protected:
    // Fires OnContextPopup; true when it handled the request.
    virtual bool DoContextPopup(POINT MousePos);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // One notch of the wheel (WheelDelta is ±WHEEL_DELTA); true when someone handled it.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, POINT MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, POINT MousePos);
    virtual void Resize();
    // With AutoSize on: the size the control wants instead of NewWidth and NewHeight; false
    // keeps the asked size.
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight) { return false; }
    // Sets the bounds again, so that AutoSize takes the size the content now wants.
    void AdjustSize();
    // The clicked state: set by a left press (with csClickEvents), it lets the release click.
    // A control that handles the press itself cancels it.
    bool Clicked() const { return FClicked; }
    void CancelClick() { FClicked = false; }
    // The font or colour changed, or the parent's did while the control follows it.
    virtual void FontChanged();
    virtual void ColorChanged();
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);
    // Asks the parent to lay out its aligned children again.
    void RequestAlign();
    // Takes the distances to the parent's right and bottom edges again.
    void UpdateAnchorRules();
    bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The link a new action is reached through; a control with more to follow makes its own.
    virtual TControlActionLink* CreateActionLink();
    // Takes the action's caption, enabled state, hint and visibility; with CheckDefaults
    // (an action still loading) only where the control still has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

private:
    friend class TWinControl;
    void WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double);
    void WMMouseMove(TMessage& Message);
    void WMMouseWheel(TMessage& Message);
    void FontChangedInternal();
    // Sends CM_PARENTCOLORCHANGED (0: take the parent's Color) to a control that follows it.
    void ParentColorChanged();
    void CMParentColorChanged(TMessage& Message);
    void ParentFontChanged();
    // The size AutoSize gives for the asked one.
    void AutoSizeBounds(int& Width, int& Height);

    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    int FAnchorRight = 0, FAnchorBottom = 0;
    // Set while the parent moves the control by its anchors, which keeps the distances.
    bool FAnchoring = false;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FShowHint = false;
    bool FFollowingParent = false;
    TCursor FCursor = crDefault;
    TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
    bool FAutoSize = false;
    bool FClicked = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    std::string FText;
    std::string FHint;
    TControlActionLink* FActionLink = nullptr;
    TPopupMenu* FPopupMenu = nullptr;
    int FWheelAccumulator = 0;
    TNotifyEvent FOnClick, FOnDblClick, FOnResize;
    TMouseEvent FOnMouseDown, FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TMouseWheelEvent FOnMouseWheel;
    TMouseWheelUpDownEvent FOnMouseWheelDown, FOnMouseWheelUp;
    TContextPopupEvent FOnContextPopup;
    TWndMethod FWindowProc;
};

// A control with a window of its own. The window is created on demand (Handle) with the
// parameters of CreateParams, from an ANSI window class named after the control's class, so
// WM_CHAR carries code-page-932 bytes. Child controls are freed with their parent.
class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    std::string ClassName() const override { return "TWinControl"; }

    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Visible, with a window, and so is every parent up to the top: what the screen can show.
    // Kept up to date; a change sends CM_SHOWINGCHANGED to the control and then to its
    // windowed children.
    bool Showing() const { return FShowing; }
    void HandleNeeded() { Handle(); }
    // Destroys the window (and its children's); the next Handle() creates it again.
    void DestroyHandle();
    void RecreateWnd();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Lays out the aligned children in the client area. A container that arranges its
    // children itself (a dock) overrides it.
    virtual void AlignControls();

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // Position among the parent's windowed children when Tab moves the focus; new
    // children come last.
    int TabOrder() const;
    void SetTabOrder(int Value);
    // This control's windowed descendants in tab order (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& List) const;
    // Paints into a bitmap that is then copied to the screen. The bitmap is erased first by
    // WM_ERASEBKGND with WParam = LParam = its DC, which tells that erase from the window's.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
    // The sunken 3-D look of a bordered control (the default) rather than a flat line. A
    // change calls Ctl3DChanged, then sends CM_CTL3DCHANGED.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value) { FImeMode = Value; }
    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    RECT ClientRect() override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetText(const std::string& Value) override;
    void Invalidate() override;
    void Update() override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // Key handling as a message would do it: the form's preview first, then KeyDown.
    // Key becomes 0 when the key was consumed.
    void DoKeyDown(WORD& Key, TShiftState Shift);
    void DoKeyUp(WORD& Key, TShiftState Shift);
    void DoKeyPress(char& Key);

    const TNotifyEvent& OnEnter() const { return FOnEnter; }
    void SetOnEnter(TNotifyEvent Value) { FOnEnter = std::move(Value); }
    const TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(TNotifyEvent Value) { FOnExit = std::move(Value); }
    const TKeyEvent& OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(TKeyEvent Value) { FOnKeyDown = std::move(Value); }
    const TKeyEvent& OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }
    const TKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent Value) { FOnKeyPress = std::move(Value); }

    // The control whose window this is, or nullptr.
    static TWinControl* FindControl(HWND Wnd);

protected:
    virtual void CreateParams(TCreateParams& Params);
    // Creates the window and then the windows of the child controls.
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyWnd();
    // Builds on a system window class (e.g. "EDIT"): its procedure becomes the default handling.
    void CreateSubClass(TCreateParams& Params, const char* ClassName);
    // The window procedure that DefaultHandler calls.
    WNDPROC DefWndProc() const { return FDefWndProc; }
    // Computes Showing again, here and below.
    void UpdateShowing();

    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // Paints the client area into DC (WM_PAINT and WM_PRINTCLIENT); the default does nothing.
    virtual void PaintWindow(HDC DC) {}
    virtual bool WantsPaint() const { return false; }
    // Ctl3D changed: a control with a border shows the new look.
    virtual void Ctl3DChanged() {}
    void FontChanged() override;
    void ColorChanged() override;

    HWND FHandle = nullptr;

private:
    static LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    void WMPaint(TMessage& Message);
    void WMPrintClient(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    // Shows PopupMenu at the mouse, or at KeyboardPopupPoint when asked for from the keyboard.
    void WMContextMenu(TMessage& Message);
    void WMNCDestroy(TMessage& Message);
    void WMDrawItem(TMessage& Message);
    void UpdateBounds();
    // Moves the children that are not aligned to their anchors' distances.
    void AnchorControls(const RECT& Client);
    void PaintBuffered(HDC DC, const RECT& Area);

    void CNKeyDown(TMessage& Message);
    void WMCommand(TMessage& Message);
    bool IsSubclassed() const { return FDefWndProc != DefWindowProcA; }

protected:
    // Mouse enter and leave: the first WM_MOUSEMOVE (over the control's window, or over
    // Wnd, a window that is part of it) asks for WM_MOUSELEAVE and sends CM_MOUSEENTER;
    // WM_MOUSELEAVE calls MouseLeft, which sends CM_MOUSELEAVE.
    void TrackMouseEnter(HWND Wnd = nullptr);
    virtual void MouseLeft();
    bool MouseInside() const { return FMouseInside; }

private:
    WNDPROC FDefWndProc = DefWindowProcA;
    bool FMouseInside = false;
    bool FShowing = false;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    bool FDoubleBuffered = false;
    bool FCtl3D = true;
    TImeMode FImeMode = imDontCare;
    int FAlignLevel = 0;
    TNotifyEvent FOnEnter, FOnExit;
    TKeyEvent FOnKeyDown, FOnKeyUp;
    TKeyPressEvent FOnKeyPress;
};

// The framework control under a screen point: the one of the deepest window there, or of its
// nearest parent that is one; nullptr over no control. WindowFromPoint passes over disabled
// windows: with AllowDisabled the search walks down from there through every visible child.
TControl* FindDragTarget(POINT Pos, bool AllowDisabled);

// Asks Control's parent to erase into DC, whose origin is Control's client origin, what lies
// behind Control: WM_ERASEBKGND with WParam = LParam = DC (a child's request, which a parent
// painting a pattern answers by continuing it) and the window origin moved to Control's place
// in the parent. False when there is no parent or it did not erase.
bool EraseParentBackground(TControl* Control, HDC DC);

// A windowed control that paints itself on a canvas.
class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    std::string ClassName() const override { return "TCustomControl"; }
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    bool WantsPaint() const override { return true; }

private:
    std::unique_ptr<TCanvas> FCanvas;
};
