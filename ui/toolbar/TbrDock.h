// Docks and dockable windows.
//
// A TTbrDock is a strip along one edge of a form; the dockable windows it holds sit in rows
// along its length. ArrangeDockedWindows lays them out: windows that do not fit wrap to a new
// row (or, on a one-row dock, give up length down to their minimum when they can shrink),
// stored positions are kept while there is room, a window being dragged pushes its left
// neighbours, and the dock takes the thickness of its rows. A background painter shared by the
// dock and its windows is aligned to the dock's parent, so its pattern runs on across them.
//
// A TTbrCustomDockableWindow sits in a dock or is a plain child of a form. It keeps its window
// handle when it changes places (the framework parks a control's window between parents), draws
// its own frame while docked (border, drag handle, close button), sizes itself from its content
// (ComputeArrangement and BaseSizeOf of the concrete window) and fires events around every
// change of place. Every window registers for the thread's window hooks; the registration is a
// member, so it is taken back however construction or destruction ends.
//
// A floating window sits in a TTbrFloatingWindowParent, a small tool form that draws its own
// frame, caption and close button and is owned by the window's form (or by the application
// window). Floating windows are kept in a per-thread list; only while a window floats does it
// hold the thread's window hooks, through which it follows its form's activation, showing and
// destruction. Dragging (by the handle or the floating caption) and resizing (by the floating
// form's border) run modal loops of their own on the capture; they live in TbrDockDrag.cpp.
#pragma once

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "ui/toolbar/TbrHook.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTbrDock;
class TTbrCustomDockableWindow;
class TTbrFloatingWindowParent;

enum TTbrDockPosition { dpTop, dpBottom, dpLeft, dpRight };
// A set of TTbrDockPosition: bit (1 << position).
using TTbrDockableTo = unsigned;
constexpr TTbrDockableTo DockableTo(TTbrDockPosition Position) { return 1u << Position; }
constexpr TTbrDockableTo AllDockPositions = 0xF;

enum TTbrDockBoundLine : unsigned { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TTbrDockBoundLines = unsigned;

enum TTbrDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
enum TTbrDragHandleStyle { dhDouble, dhNone, dhSingle };
enum TTbrFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };
// How a window gives up length on a full row: not at all, by wrapping its content, or by
// shrinking down to its minimum.
enum TTbrShrinkMode { smNone, smWrap, smShrink };
enum TBarPlacement { dkNone, dkFloating, dkHorizontal, dkVertical };

using TTbrInsertRemoveEvent = std::function<void(TObject* Sender, bool Inserting, TTbrCustomDockableWindow* Bar)>;
using TTbrRequestDockEvent = std::function<void(TObject* Sender, TTbrCustomDockableWindow* Bar, bool& Accept)>;
using TTbrDockChangingEvent = std::function<void(TObject* Sender, bool Floating, TTbrDock* DockingTo)>;

// A painter shared by docks and their windows. PaintBackground fills what DC lets it paint
// (its clip box); DrawRect's top-left is where the pattern starts in DC's coordinates, so
// callers that align DrawRect to one parent get one continuous pattern.
class TTbrBasicBackground : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TTbrBasicBackground"; }

    virtual void PaintBackground(HDC DC, const RECT& DrawRect) = 0;
    virtual HPALETTE BackgroundPalette() = 0;
    // Listener is the key that RemoveChangeListener takes back; Handler runs on every change.
    virtual void AddChangeListener(TObject* Listener, TNotifyEvent Handler) = 0;
    virtual void SystemColorsChanged() = 0;
    virtual void RemoveChangeListener(TObject* Listener) = 0;
    virtual bool HasBackground() = 0;
};

class TTbrDock : public TCustomControl
{
public:
    explicit TTbrDock(TComponent* AOwner);
    ~TTbrDock() override;
    std::string ClassName() const override { return "TTbrDock"; }

    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value);
    TTbrBasicBackground* Background() const { return FBackground; }
    void SetBackground(TTbrBasicBackground* Value);
    bool BackgroundOnToolbars() const { return FBackgroundOnToolbars; }
    void SetBackgroundOnToolbars(bool Value);
    TTbrDockBoundLines BoundLines() const { return FBoundLines; }
    void SetBoundLines(TTbrDockBoundLines Value);
    bool FixAlign() const { return FFixAlign; }
    void SetFixAlign(bool Value);
    bool LimitToOneRow() const { return FLimitToOneRow; }
    void SetLimitToOneRow(bool Value);
    TTbrDockPosition Position() const { return FPosition; }
    void SetPosition(TTbrDockPosition Value);
    bool Vertical() const { return FPosition == dpLeft || FPosition == dpRight; }

    const TTbrInsertRemoveEvent& OnInsertRemoveBar() const { return FOnInsertRemoveBar; }
    void SetOnInsertRemoveBar(TTbrInsertRemoveEvent Value) { FOnInsertRemoveBar = std::move(Value); }
    const TTbrRequestDockEvent& OnRequestDock() const { return FOnRequestDock; }
    void SetOnRequestDock(TTbrRequestDockEvent Value) { FOnRequestDock = std::move(Value); }

    void SetParent(TWinControl* AParent) override;
    void AlignControls() override;
    void Loaded() override;

    void BeginArrangeUpdate();
    void EndArrangeUpdate();
    // The thickness of row Row (the widest or tallest shown window on it; 0 for a negative
    // row), and whether a FullSize window sits on it.
    int RowThickness(int Row, bool* HasFullSize = nullptr);
    // The row that Offset (across the dock, from its client edge) falls in.
    int RowAtOffset(int Offset);

    // Windows that dock here or remember this dock as their last one, and those of them shown
    // here, in row order after an arrangement.
    int DockCount() const { return static_cast<int>(FDockList.size()); }
    TTbrCustomDockableWindow* DockList(int Index) const { return FDockList[Index]; }
    int VisibleBarCount() const { return static_cast<int>(FVisibleBarList.size()); }
    TTbrCustomDockableWindow* VisibleBarList(int Index) const { return FVisibleBarList[Index]; }
    // Bound lines: left plus right, top plus bottom.
    int NonClientWidth() const { return FNonClientWidth; }
    int NonClientHeight() const { return FNonClientHeight; }
    // The next arrangement writes its rows and positions back into DockRow and DockPos.
    void SetCommitNewPositions(bool Value) { FCommitNewPositions = Value; }
    bool CommitNewPositions() const { return FCommitNewPositions; }
    // Sets the dock's size, keeping the edge that faces the form's middle where it is.
    void SetDockSize(int W, int H);

    virtual bool AcceptsBar(TTbrCustomDockableWindow* Bar);
    // Paints the background aligned so that DrawRect's top-left is the pattern's start.
    virtual void DrawDockBackground(HDC DC, const RECT& DrawRect);
    virtual bool BackgroundInUse();
    virtual void ArrangeDockedWindows();

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TTbrCustomDockableWindow;
    void AddToDockList(TTbrCustomDockableWindow* Bar);
    void RemoveFromDockList(TTbrCustomDockableWindow* Bar);
    // Puts Bar into the visible list or takes it out; a change arranges and tells
    // OnInsertRemoveBar.
    void UpdateVisibleList(TTbrCustomDockableWindow* Bar, bool ForceHide);
    void RemoveBar(TTbrCustomDockableWindow* Bar);
    void BackgroundChanged(TObject* Sender);
    void InvalidateWithBars();
    void DrawNCArea(HDC DC);
    static void PrintNCArea(HWND Wnd, HDC DC, void* AppData);
    void WMNCCalcSize(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMMove(TMessage& Message);
    void PassToFloatingBars(TMessage& Message);
    // The dock's client origin in its parent's client coordinates.
    POINT OffsetInParent();

    bool FAllowDrag = true;
    TTbrBasicBackground* FBackground = nullptr;
    bool FBackgroundOnToolbars = true;
    TTbrDockBoundLines FBoundLines = 0;
    bool FFixAlign = false;
    bool FLimitToOneRow = false;
    TTbrDockPosition FPosition = dpTop;
    bool FCommitNewPositions = false;
    int FDisableArrange = 0;
    bool FArrangeNeeded = false;
    int FNonClientWidth = 0, FNonClientHeight = 0;
    std::vector<TTbrCustomDockableWindow*> FDockList;
    std::vector<TTbrCustomDockableWindow*> FVisibleBarList;
    TTbrInsertRemoveEvent FOnInsertRemoveBar;
    TTbrRequestDockEvent FOnRequestDock;
};

// Named integers of a stored window position (a settings file, the registry).
class TTbrPositionReader
{
public:
    virtual ~TTbrPositionReader() = default;
    // The value stored under Name; Default when there is none or it is not an integer.
    virtual int ReadInteger(const std::string& Name, int Default) = 0;
};

class TTbrPositionWriter
{
public:
    virtual ~TTbrPositionWriter() = default;
    virtual void WriteInteger(const std::string& Name, int Value) = 0;
};

class TTbrCustomDockableWindow : public TCustomControl
{
public:
    explicit TTbrCustomDockableWindow(TComponent* AOwner);
    ~TTbrCustomDockableWindow() override;
    std::string ClassName() const override { return "TTbrCustomDockableWindow"; }

    bool ActivateParent() const { return FActivateParent; }
    void SetActivateParent(bool Value) { FActivateParent = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool CloseButton() const { return FCloseButton; }
    void SetCloseButton(bool Value);
    bool CloseButtonWhenDocked() const { return FCloseButtonWhenDocked; }
    void SetCloseButtonWhenDocked(bool Value);
    TTbrDock* CurrentDock() const { return FCurrentDock; }
    void SetCurrentDock(TTbrDock* Value);
    TTbrDock* DefaultDock() const { return FDefaultDock; }
    void SetDefaultDock(TTbrDock* Value);
    TTbrDockableTo DockableTo() const { return FDockableTo; }
    void SetDockableTo(TTbrDockableTo Value) { FDockableTo = Value; }
    TTbrDockMode DockMode() const { return FDockMode; }
    void SetDockMode(TTbrDockMode Value) { FDockMode = Value; }
    int DockPos() const { return FDockPos; }
    void SetDockPos(int Value);
    int DockRow() const { return FDockRow; }
    void SetDockRow(int Value);
    TTbrDragHandleStyle DragHandleStyle() const { return FDragHandleStyle; }
    void SetDragHandleStyle(TTbrDragHandleStyle Value);
    TTbrFloatingMode FloatingMode() const { return FFloatingMode; }
    void SetFloatingMode(TTbrFloatingMode Value);
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool Value);
    bool HideWhenInactive() const { return FHideWhenInactive; }
    void SetHideWhenInactive(bool Value) { FHideWhenInactive = Value; }
    TTbrDock* LastDock() const;
    void SetLastDock(TTbrDock* Value);
    bool Resizable() const { return FResizable; }
    void SetResizable(bool Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    bool SmoothDrag() const { return FSmoothDrag; }
    void SetSmoothDrag(bool Value) { FSmoothDrag = Value; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool UseLastDock() const { return FUseLastDock; }
    void SetUseLastDock(bool Value);
    bool DblClickUndock() const { return FDblClickUndock; }
    void SetDblClickUndock(bool Value) { FDblClickUndock = Value; }
    bool AutoResizeToContent() const { return FAutoResizeToContent; }
    void SetAutoResizeToContent(bool Value) { FAutoResizeToContent = Value; }

    bool Docked() const { return FDocked; }
    bool Floating() const { return FFloating; }
    // Row and position the dock's layout gave the window; row -1 outside a dock.
    int EffectiveRow() const { return FEffectiveRow; }
    int EffectivePos() const { return FEffectivePos; }
    // Length along the dock row while shrunk; 0 at full length.
    int CurrentSize() const { return FCurrentSize; }
    int RowThicknessGiven() const { return FRowThickness; }
    // The kept floating form (the one the window floats in, or the one kept for the next float).
    TTbrFloatingWindowParent* FloatingForm() const { return FFloatingForm; }
    // The floating form's screen position; moving it moves a floating window's form.
    POINT FloatingPosition() const;
    void SetFloatingPosition(POINT Value);
    // Whether the floating caption is drawn inactive.
    bool CaptionInactive() const { return FInactiveCaption; }
    // Floating resizing options: $1 sizing at the corners, $2 the cursor kept on the screen
    // while sizing on one monitor.
    unsigned ResizeOptions() const { return FResizeOptions; }
    void SetResizeOptions(unsigned Value) { FResizeOptions = Value; }

    const TNotifyEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TNotifyEvent Value) { FOnClose = std::move(Value); }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }
    const TNotifyEvent& OnDockChanged() const { return FOnDockChanged; }
    void SetOnDockChanged(TNotifyEvent Value) { FOnDockChanged = std::move(Value); }
    const TTbrDockChangingEvent& OnDockChanging() const { return FOnDockChanging; }
    void SetOnDockChanging(TTbrDockChangingEvent Value) { FOnDockChanging = std::move(Value); }
    const TTbrDockChangingEvent& OnDockChangingHidden() const { return FOnDockChangingHidden; }
    void SetOnDockChangingHidden(TTbrDockChangingEvent Value) { FOnDockChangingHidden = std::move(Value); }
    const TNotifyEvent& OnMove() const { return FOnMove; }
    void SetOnMove(TNotifyEvent Value) { FOnMove = std::move(Value); }
    const TNotifyEvent& OnRecreated() const { return FOnRecreated; }
    void SetOnRecreated(TNotifyEvent Value) { FOnRecreated = std::move(Value); }
    const TNotifyEvent& OnRecreating() const { return FOnRecreating; }
    void SetOnRecreating(TNotifyEvent Value) { FOnRecreating = std::move(Value); }
    const TNotifyEvent& OnVisibleChanged() const { return FOnVisibleChanged; }
    void SetOnVisibleChanged(TNotifyEvent Value) { FOnVisibleChanged = std::move(Value); }

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetName(const std::string& NewName) override;
    void Loaded() override;

    // Lays out the content and sizes the window to it (through the dock when docked).
    void ArrangeContent();
    void BeginUpdate();
    void EndUpdate();
    // OnCloseQuery, then hides and tells OnClose.
    void CloseWindow();
    // Whether the window should be on the screen now; RefreshVisibility makes it so.
    bool ShouldBeVisible();
    void RefreshVisibility();
    // The drag handle's length along the dock, by style and close button.
    int DragHandleSize() const;
    bool CloseButtonShownDocked() const;
    // The docked close button's state.
    bool CloseButtonHot() const { return FCloseButtonHot; }
    bool CloseButtonPushed() const { return FCloseButtonPushed; }

    // Floats the window in its floating form (True) or puts it back on its form (False).
    void SetFloatingState(bool Value);
    // Moves a floating form back onto the work area of its nearest monitor; with
    // OnlyIfFullyOff only when none of it is on that work area.
    void KeepOnScreen(bool OnlyIfFullyOff);
    // The caption's active state and the floating form's topmost style, from the active
    // window and the owner.
    void RefreshCaptionState();
    void UpdateTopmost();
    // Dragging by the handle or an empty spot of the client (X, Y in client coordinates), and
    // the double click on them; resizing a floating form by an edge (0 left, 1 right, 2 top,
    // 3 top-left, 4 top-right, 5 bottom, 6 bottom-left, 7 bottom-right).
    virtual void StartDragMove(int X, int Y);
    virtual void BarDoubleClick();
    virtual void StartDragResize(int Edge);

    // The stored position: the base reads and writes nothing.
    virtual void ReadPositionData(TTbrPositionReader& Reader) {}
    virtual void WritePositionData(TTbrPositionWriter& Writer) {}

    virtual void GetDockedNCAreaSize(SIZE& Size);
    virtual bool MayDockTo(TTbrDock* Dock);
    // The visible child control at a client point; Found false when there is none.
    virtual void ControlAtPoint(POINT Pt, bool& Found);
    // The content size for a place (a dock, floating, or neither); with CanMoveControls the
    // content is laid out too.
    virtual void ComputeArrangement(bool CanMoveControls, TBarPlacement PreviousPlacement, SIZE& Size,
                                    TTbrDock* NewDock, bool NewFloating) = 0;
    virtual void PaintNonClientArea(bool DrawToDC, HDC DC, HRGN Clip);
    virtual void BaseSizeOf(SIZE& Size) = 0;
    virtual void DockedCloseButtonRect(bool Vertical, RECT& Rect);
    virtual void MinimumShrinkSize(SIZE& Size) {}
    virtual void MinMaxSizeOf(int& MinW, int& MinH, int& MaxW, int& MaxH) {}
    virtual TTbrShrinkMode ShrinkModeOf() { return smNone; }
    virtual void SizeChangeRequested(int W, int H) {}
    virtual void FloatingBorderSize(SIZE& Size);
    // Makes the floating form; a derived window returns its own kind of form.
    virtual TTbrFloatingWindowParent* NewFloatingWindowParent();

    // Drag flags that the dock's layout reads (set by a drag).
    bool FDragging = false;   // this window is being dragged
    bool FDragKeepOrder = false; // it pushes its neighbours along the row
    bool FDragSplitting = false; // it shares an over-full row and may leave it by moving along
    bool FOwnRow = false;     // it was dropped between rows and wants a row alone
    bool FDragInProgress = false; // a drag runs: a left floating form is kept, LastDock waits

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ColorChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Runs in the hidden middle of a change of place; the default fires OnDockChangingHidden.
    virtual void DoDockChangingHidden(bool NewFloating, TTbrDock* DockingTo);
    virtual void BeforeResizing() {}
    virtual void DuringResizing(RECT& NewRect) {}
    virtual void AfterResizing() {}
    virtual void AfterLoading() {}
    virtual void Moved();

    bool ArrangeLocked() const { return FArrangeLock > 0; }
    TBarPlacement Placement() const;

private:
    friend class TTbrDock;
    friend class TTbrFloatingWindowParent;
    struct TDragMove;
    static void HookProc(THookKind Kind, HWND Wnd, WPARAM WParam, LPARAM LParam);
    // Joins or leaves the thread's floating list (and its hooks) as Floating says.
    void RefreshFloatingList();
    // After a setting that changes the docked size or frame: the frame recomputed when asked,
    // the dock's rows arranged again; nothing while floating.
    void RearrangeDocked(bool FrameChanged);
    void LeaveFloatingList();
    void FloatingShowingChanged(bool Show);
    void FloatingTextChanged();
    // The floating form's size for a client size of the window.
    SIZE FloatingFormSize(int ClientW, int ClientH);
    // Drag steps (TbrDockDrag.cpp).
    void DragUpdate(TDragMove& D, bool CanDock, POINT Cursor);
    void DragApply(TDragMove& D, bool Final);
    static void PrintNCArea(HWND Wnd, HDC DC, void* AppData);
    void RefreshPlaceFlags();
    void ShowingChanged();
    void ActivateAnotherWindow();
    void SetCloseButtonState(bool Hot, bool Pushed);
    void RedrawNCArea();
    bool CanBeDragged() const;
    int HitTestAt(POINT Screen);
    RECT CloseButtonScreenRect();
    void WMNCCalcSize(TMessage& Message);
    void WMNCHitTest(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMNCMouseMove(TMessage& Message);
    void WMNCLButtonDown(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMMove(TMessage& Message);
    void BackgroundRepaint();

    bool FActivateParent = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCloseButton = true;
    bool FCloseButtonWhenDocked = false;
    TTbrDock* FCurrentDock = nullptr;
    TTbrDock* FDefaultDock = nullptr;
    TTbrDock* FLastDock = nullptr;
    TTbrDockableTo FDockableTo = AllDockPositions;
    TTbrDockMode FDockMode = dmCanFloat;
    int FDockPos = -1;
    int FDockRow = 0;
    TTbrDragHandleStyle FDragHandleStyle = dhSingle;
    TTbrFloatingMode FFloatingMode = fmOnTopOfParentForm;
    bool FFullSize = false;
    bool FHideWhenInactive = true;
    bool FResizable = true;
    bool FShowCaption = true;
    bool FSmoothDrag = true;
    bool FStretch = false;
    bool FUseLastDock = true;
    bool FDblClickUndock = true;
    bool FAutoResizeToContent = true;

    bool FDocked = false;
    bool FFloating = false;
    int FEffectiveRow = -1;
    int FEffectivePos = 0;
    int FCurrentSize = 0;
    int FRowThickness = 0;
    int FArrangeLock = 0;
    int FUpdateCount = 0;
    bool FArrangePending = false;
    int FSuppressMove = 0;
    int FHideLock = 0;
    bool FMoved = false;
    bool FCloseButtonPushed = false;
    bool FCloseButtonHot = false;
    POINT FFloatingPosition{0, 0};
    // Floating resizing: $1 sizing at the corners, $2 the cursor kept on the screen.
    unsigned FResizeOptions = 0x3;
    bool FInactiveCaption = false;
    TTbrFloatingWindowParent* FFloatingForm = nullptr;

    TNotifyEvent FOnClose, FOnDockChanged, FOnMove, FOnRecreated, FOnRecreating, FOnVisibleChanged;
    TCloseQueryEvent FOnCloseQuery;
    TTbrDockChangingEvent FOnDockChanging, FOnDockChangingHidden;
};

// The small tool form a floating window sits in: a popup with a frame, a small caption and a
// close button of its own drawing. It is shown only while it shows and its window says it
// should (the window's form is visible, and so on); it never takes the activation from a click.
// Its name carries a number unique in the process.
class TTbrFloatingWindowParent : public TCustomForm
{
public:
    explicit TTbrFloatingWindowParent(TComponent* AOwner);
    ~TTbrFloatingWindowParent() override;
    std::string ClassName() const override { return "TTbrFloatingWindowParent"; }

    TTbrCustomDockableWindow* DockableWindow() const { return FDockableWindow; }
    // The form of the window, which this form belongs to (the MDI frame for an MDI child).
    TCustomForm* ParentForm() const { return FParentForm; }
    bool ShouldShow() const { return FShouldShow; }
    void SetShouldShow(bool Value);
    bool CloseButtonPushed() const { return FCloseButtonPushed; }

    void SetVisible(bool Value) override;
    void AlignControls() override {}
    void WndProc(TMessage& Message) override;

    // Parts of the frame, for DrawFloatingNCArea and RedrawNCArea.
    static constexpr unsigned fpBorder = 0x1, fpCaption = 0x2, fpCloseButton = 0x4, fpAll = 0x7;
    // Draws Parts of the frame into DC (a window DC, origin at the window's top left), clipped
    // to the window and to Clip (screen coordinates) when given. DrawToDC: DC is not the
    // screen's (WM_PRINT).
    virtual void DrawFloatingNCArea(bool DrawToDC, HDC DC, HRGN Clip, unsigned Parts);
    // Draws Parts on the screen now.
    void RedrawNCArea(unsigned Parts);
    // The caption and close button rectangles in window coordinates (empty without them).
    RECT CaptionRect();
    RECT CloseButtonRect();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TTbrCustomDockableWindow;
    void SetParentForm(TCustomForm* Value);
    void ShowingChanged();
    // Hit test codes 2001, 2002, HTLEFT.. HTBOTTOMRIGHT, HTNOWHERE at a screen point.
    int HitTestAt(POINT Screen);
    void WMNCCalcSize(TMessage& Message);
    void WMNCHitTest(TMessage& Message);
    void WMNCLButtonDown(TMessage& Message);
    void WMActivate(TMessage& Message);
    void WMMouseActivate(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    static void PrintNCArea(HWND Wnd, HDC DC, void* AppData);

    TTbrCustomDockableWindow* FDockableWindow = nullptr;
    TCustomForm* FParentForm = nullptr;
    bool FShouldShow = false;
    bool FCloseButtonPushed = false;
};

// Hit test codes of the dockable windows' own frames.
constexpr int HTDRAGHANDLE = 2000, HTCLOSEBUTTON = 2001, HTFLOATINGCAPTION = 2002;

// Watches the outline a drag or resize draws on the screen (for tests): called with the
// rectangle that comes (NewRect) and the one that goes (OldRect), either may be null. Returns
// the previous observer; null removes it.
using TDragOutlineObserver = void (*)(const RECT* NewRect, const RECT* OldRect);
TDragOutlineObserver SetDragOutlineObserver(TDragOutlineObserver Observer);

// The form at the top of Control's parent chain; nullptr when there is none.
TCustomForm* ToolbarParentForm(TControl* Control);
// The same; EInvalidOperation when there is none.
TCustomForm* ToolbarParentFormChecked(TControl* Control);

// Follows a press on a button drawn by Wnd itself, at Rect (screen coordinates), until the
// left button is released or the capture is lost: State is told whether the cursor is inside
// while the button is held, and "outside" at the end. True when released inside. Once Owner
// (the component State works on, if given) is freed by a message the loop dispatched, State is
// told nothing more and the answer is false.
bool TrackButtonPress(HWND Wnd, const RECT& Rect, const std::function<void(bool Inside)>& State,
                      TComponent* Owner = nullptr);
