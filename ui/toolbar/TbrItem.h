// The model of everything a toolbar or menu shows: a tree of items, each with caption,
// state, images and child items. Items know nothing of the screen: views show the children of
// one item (its subitem source) and listen to its change notifications.
//
// Notifications. An item tells its listeners of changes to its children (inserted, deleting,
// resize, invalidate...) with (Ancestor, Relayed, Kind, Index, Item). An inline group's
// children are shown in its parent's place, so its changes are relayed to its parent, and so
// are the changes of an item that inline groups show through LinkSubitems, to each group's
// parent; Ancestor is the group the change came through. A relay never delivers to the same
// item with the same ancestor twice, so a group that links its own parent (a menu repeating
// its items inline) or any other cycle of links ends; the relay depth stays capped at 10.
//
// Actions. An item can take its caption, state and click handler from an action through its
// link; it follows a property only while it holds the action's value.
//
// Deferred clicks. A click is run later, from the thread's queue ($500 to a hidden window),
// so that menus are closed before the handler runs. Each queued click holds a slot; an item
// freed before its message arrives leaves a "gone" slot that is not clicked and not reused
// until its own message has come. The window and the slot list live while the thread has
// items (and viewers), and go with the last of them, even from inside their own handler.
#pragma once

#include "framework/ActnList.h"
#include "framework/Controls.h"
#include "framework/Classes.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"
#include "ui/toolbar/TbrAnim.h"

#include <windows.h>
#include <oleacc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTbrCustomItem;
class TTbrItemViewer;
class TTbrView;
class TTbrPopupWindow;
class TWinControl;
struct TTbrPopupPositionRec;

DECLARE_EXCEPTION(ETBItemError, Exception);

// --- Item style ---
using TTbrItemStyle = uint16_t;
constexpr TTbrItemStyle isHasSubmenu = 0x1;       // opens a popup of its children
constexpr TTbrItemStyle isSelectable = 0x2;       // can take the selection
constexpr TTbrItemStyle isSeparator = 0x4;        // never selected; collapsed at line ends
constexpr TTbrItemStyle isInlineGroup = 0x8;      // children shown in the parent's place
constexpr TTbrItemStyle isClickThrough = 0x10;    // a mouse-up does not execute it
constexpr TTbrItemStyle isSplitButton = 0x20;     // button and drop-down parts act apart
constexpr TTbrItemStyle isNoKeyboardOpen = 0x40;  // keyboard selection does not open it
constexpr TTbrItemStyle isNoForcedBreak = 0x100;
constexpr TTbrItemStyle isAlignRight = 0x200;     // it and the rest of its line go to the end
constexpr TTbrItemStyle isSkipWhenFirst = 0x400;
constexpr TTbrItemStyle isRepaintOnSelect = 0x800;
constexpr TTbrItemStyle isRepaintOnHover = 0x1000;
constexpr TTbrItemStyle isFillLine = 0x2000;
constexpr TTbrItemStyle DefaultItemStyle = isSelectable | isRepaintOnSelect | isRepaintOnHover; // $1802

// --- Options (Options, MaskOptions, EffectiveOptions) ---
using TTbrItemOptions = uint16_t;
constexpr TTbrItemOptions ioBold = 0x1;            // the default item; never inherited
constexpr TTbrItemOptions ioArrow = 0x2;
constexpr TTbrItemOptions ioImageAbove = 0x4;
constexpr TTbrItemOptions ioNoCaptionHint = 0x10;
constexpr TTbrItemOptions ioNoVertical = 0x20;
constexpr TTbrItemOptions ioEqualWidth = 0x40;
constexpr TTbrItemOptions ioHintInMenus = 0x80;
constexpr TTbrItemOptions ioToolbarLook = 0x100;
constexpr TTbrItemOptions ioToolbarMetrics = 0x200; // dropped without ioToolbarLook
// The options whose change alters an item's size.
constexpr TTbrItemOptions ResizingOptions = ioBold | ioArrow | ioImageAbove | ioNoVertical | ioEqualWidth |
                                            ioToolbarLook | ioToolbarMetrics; // $367

enum TTbrDisplayMode : uint8_t { idmAuto = 0, idmTextOnly = 1, idmImageInToolbarsOnly = 2, idmImageAndText = 3 };

enum TTbrChangeKind {
    ckBeginUpdate,    // a batch of changes starts (-1, none)
    ckEndUpdate,      // and ends (-1, none)
    ckInserted,       // (index, child)
    ckDeleting,       // (index, child), before it leaves
    ckResize,         // a child changed its size (-1, child)
    ckInvalidate,     // a child needs repainting (-1, child)
    ckNameChanged,    // a child was renamed (-1, child)
    ckSubMenuImages,  // the item's SubMenuImages changed (-1, item)
    ckSubitemsLinked, // the item's LinkSubitems changed (-1, item)
};

// A change listener: a plain function with its data; the pair is the registration.
using TTbrChangeListener = void (*)(void* Data, TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind,
                                    int Index, TTbrCustomItem* Item);

using TTbrPopupEvent = std::function<void(TTbrCustomItem* Sender, bool FromLink)>;
using TTbrSelectEvent = std::function<void(TTbrCustomItem* Sender, TTbrItemViewer* Viewer, bool Selecting)>;

// Makers of an item's viewer and popup window.
using TTbrItemViewerClass = TTbrItemViewer* (*)(TTbrView* View, TTbrCustomItem* Item, int GroupLevel);
using TTbrPopupWindowClass = TTbrPopupWindow* (*)(TComponent* Owner, TTbrView* ParentView,
                                                  TTbrCustomItem* ParentItem, bool Customizing);

enum TTbrPopupAlignment { tbpaLeft, tbpaRight, tbpaCenter };

// --- Deferred clicks ---

// What the deferred click queue holds: an item, or a viewer's accessible activation.
class TTbrDeferredClickTarget
{
public:
    // WParam as posted.
    virtual void DeferredClick(WPARAM WParam) = 0;

protected:
    ~TTbrDeferredClickTarget() = default;
};

// The message of a queued click.
constexpr UINT WM_TBR_DEFERREDCLICK = 0x500;

// Queues a click of Target on the calling thread.
void PostDeferredClick(TTbrDeferredClickTarget* Target, WPARAM WParam);
// Target's queued clicks will not run (called by a target that is freed).
void CancelDeferredClicks(TTbrDeferredClickTarget* Target);
// Items and viewers count themselves on their thread; the last one to go frees the queue.
void AddDeferredClickUser();
void ReleaseDeferredClickUser();
// Frees the calling thread's hidden window and slot list now (the library's stop).
void FreeDeferredClicks();
// The calling thread's hidden window (nullptr when none) and slot count. For tests.
HWND DeferredClickWindow();
int DeferredClickSlotCount();

// --- Links ---

// An image list's change link that remembers the list's last image size.
class TTbrImageChangeLink : public TChangeLink
{
public:
    std::string ClassName() const override { return "TTbrImageChangeLink"; }
    int LastWidth = 0;
    int LastHeight = 0;
};

// The item's link to its action: the item follows each property only while it holds the
// action's value.
class TTbrCustomItemActionLink : public TActionLink
{
public:
    explicit TTbrCustomItemActionLink(TTbrCustomItem* AClient) : FClient(AClient) {}
    std::string ClassName() const override { return "TTbrCustomItemActionLink"; }

    TTbrCustomItem* Client() const { return FClient; }

    bool IsAutoCheckLinked() const override;
    bool IsCaptionLinked() const override;
    bool IsCheckedLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHelpContextLinked() const override;
    bool IsHintLinked() const override;
    bool IsImageIndexLinked() const override;
    bool IsShortCutLinked() const override;
    bool IsVisibleLinked() const override;
    bool IsOnExecuteLinked() const override;

    void SetAutoCheck(bool Value) override;
    void SetCaption(const std::string& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetHelpContext(int Value) override;
    void SetHint(const std::string& Value) override;
    void SetImageIndex(int Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;
    void SetOnExecute(const TComparableNotifyEvent& Value) override;

protected:
    TTbrCustomItem* FClient;
};

// --- The item ---

class TTbrCustomItem : public TComponent, public TTbrDeferredClickTarget
{
public:
    explicit TTbrCustomItem(TComponent* AOwner);
    // Frees the children (last first) and leaves the parent.
    ~TTbrCustomItem() override;
    std::string ClassName() const override { return "TTbrCustomItem"; }

    // Children.
    int Count() const { return static_cast<int>(FItems.size()); }
    TTbrCustomItem* Items(int Index) const;
    // ETBItemError for an item that has a parent, that is this item or one above it, and
    // for an index outside 0..Count.
    void InsertItem(int Index, TTbrCustomItem* Item);
    void Add(TTbrCustomItem* Item) { InsertItem(Count(), Item); }
    void Delete(int Index);
    int IndexOf(const TTbrCustomItem* Item) const;
    void Remove(TTbrCustomItem* Item);
    void Move(int CurIndex, int NewIndex);
    TTbrCustomItem* Parent() const { return FParent; }

    // Change listeners: a second registration of the same pair is counted.
    void RegisterChangeListener(TTbrChangeListener Handler, void* Data);
    void UnregisterChangeListener(TTbrChangeListener Handler, void* Data);
    void NotifyChange(TTbrChangeKind Kind, int Index, TTbrCustomItem* Item);

    // Properties.
    TBasicAction* Action() const { return FActionLink ? FActionLink->Action() : nullptr; }
    void SetAction(TBasicAction* Value);
    TTbrCustomItemActionLink* ActionLink() const { return FActionLink.get(); }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    TTbrDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TTbrDisplayMode Value) { FDisplayMode = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TTbrItemOptions EffectiveOptions() const { return FEffectiveOptions; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    TTbrItemStyle ItemStyle() const { return FItemStyle; }
    void SetItemStyle(TTbrItemStyle Value) { FItemStyle = Value; }
    TTbrItemOptions MaskOptions() const { return FMaskOptions; }
    void SetMaskOptions(TTbrItemOptions Value);
    TTbrItemOptions Options() const { return FOptions; }
    void SetOptions(TTbrItemOptions Value);
    bool InheritOptions() const { return FInheritOptions; }
    void SetInheritOptions(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value) { FRadioItem = Value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    TImageList* SubMenuImages() const { return FSubMenuImages; }
    void SetSubMenuImages(TImageList* Value);
    TTbrCustomItem* LinkSubitems() const { return FLinkSubitems; }
    // The item itself counts as none.
    void SetLinkSubitems(TTbrCustomItem* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // The items whose LinkSubitems is this one.
    int LinkParentCount() const { return FLinkParents ? FLinkParents->Count() : 0; }
    TTbrCustomItem* LinkParents(int Index) const;

    const TComparableNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TComparableNotifyEvent Value) { FOnClick = std::move(Value); }
    const TTbrPopupEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(TTbrPopupEvent Value) { FOnPopup = std::move(Value); }
    const TTbrSelectEvent& OnSelect() const { return FOnSelect; }
    void SetOnSelect(TTbrSelectEvent Value) { FOnSelect = std::move(Value); }

    // The caption after its first TAB, else the text of ShortCut, else "".
    std::string ShortCutText() const;
    // LinkSubitems, else the item itself: whose children views show.
    TTbrCustomItem* SubitemSource() { return FLinkSubitems ? FLinkSubitems : this; }

    void SetName(const std::string& NewName) override;
    void Loaded() override;

    // Virtual operations, in this order.
    virtual void ItemChanged(bool NeedResize);
    // Opens the popup of the children beside ParentViewer of ParentView, or at Point without
    // a parent view (a context menu); it is shown and returned.
    virtual TTbrPopupWindow* OpenPopup(TTbrView* ParentView, TTbrItemViewer* ParentViewer, TTbrPopupAlignment Alignment,
                                       POINT Point, bool SelectFirstItem, bool PositionAsSubmenu, bool Customizing);
    // OnPopup, then ClickItem unless the item is a split button.
    virtual void FirePopup(TTbrCustomItem* Sender, bool FromLink);
    virtual void EnabledStateChanged();
    // None.
    virtual TTbrView* ChevronParentView() const;
    virtual TTbrItemViewerClass ItemViewerClass(TTbrView* View) const;
    // Places a popup about to open inside its work area (see the popups' source).
    virtual void PlacePopup(TTbrView* ParentView, TTbrPopupWindow* Window, TTbrPopupPositionRec& Rec);
    virtual TTbrPopupWindowClass PopupWindowClass() const;
    // ETBItemError "Toolbar item index out of range".
    [[noreturn]] virtual void IndexError() const;
    // False.
    virtual bool NeedToRecreateViewer(TTbrItemViewer* Viewer) const;
    // What a click does: see the opening comment of the source.
    virtual void ClickItem();
    // The action link's Update.
    virtual void InitiateAction();

    // Applies the action's properties; with CheckDefaults only to those still at their default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual std::unique_ptr<TTbrCustomItemActionLink> CreateActionLink();

    void DeferredClick(WPARAM WParam) override { ClickItem(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The (item, ancestor) pairs one notification has reached.
    using TRelayPath = std::vector<std::pair<const TTbrCustomItem*, const TTbrCustomItem*>>;
    struct TListener
    {
        TTbrChangeListener Handler;
        void* Data;
        int Count;
    };

    void RelayChange(TTbrCustomItem* Ancestor, int Depth, TRelayPath& Path, TTbrChangeKind Kind, int Index,
                     TTbrCustomItem* Item);
    void CallListeners(TTbrCustomItem* Ancestor, TTbrChangeKind Kind, int Index, TTbrCustomItem* Item);
    void RecalcEffectiveOptions();
    // Takes the child at Index out without a notification.
    void DetachChild(int Index);
    // ckBeginUpdate, Body, and ckEndUpdate on every path.
    template <class F> void InUpdate(F Body);
    void SetImageList(TImageList*& Field, std::unique_ptr<TTbrImageChangeLink>& Link, TImageList* Value,
                      void (TTbrCustomItem::*Changed)(), bool& SizeChanged);
    void ImagesChanged();
    void SubMenuImagesChanged();
    void AddLinkParent(TTbrCustomItem* Item);
    void RemoveLinkParent(TTbrCustomItem* Item);

    std::unique_ptr<TTbrCustomItemActionLink> FActionLink;
    bool FAutoCheck = false;
    std::string FCaption;
    bool FChecked = false;
    TTbrDisplayMode FDisplayMode = idmAuto;
    bool FEnabled = true;
    TTbrItemOptions FEffectiveOptions = 0;
    int FGroupIndex = 0;
    int FHelpContext = 0;
    std::string FHint;
    int FImageIndex = -1;
    TImageList* FImages = nullptr;
    std::unique_ptr<TTbrImageChangeLink> FImagesLink;
    std::vector<TTbrCustomItem*> FItems;
    TTbrItemStyle FItemStyle = DefaultItemStyle;
    std::unique_ptr<TList> FLinkParents;
    TTbrItemOptions FMaskOptions = 0;
    TTbrItemOptions FOptions = 0;
    bool FInheritOptions = true;
    std::unique_ptr<std::vector<TListener>> FListeners;
    TComparableNotifyEvent FOnClick;
    TTbrPopupEvent FOnPopup;
    TTbrSelectEvent FOnSelect;
    TTbrCustomItem* FParent = nullptr;
    bool FRadioItem = false;
    TShortCut FShortCut = 0;
    TImageList* FSubMenuImages = nullptr;
    std::unique_ptr<TTbrImageChangeLink> FSubMenuImagesLink;
    TTbrCustomItem* FLinkSubitems = nullptr;
    bool FVisible = true;
};

// --- Accessibility ---

// What views and viewers hand to accessibility clients (the objects are those of TbrAcc): an
// IAccessible that offers no type information.
class TTbrBaseAccObject : public IAccessible
{
public:
    // The view or viewer is being destroyed: the object forgets it and from then on answers
    // E_FAIL to every call.
    virtual void ClearOwner() = 0;

    // No type information: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

protected:
    virtual ~TTbrBaseAccObject() = default;
};

// --- Viewers ---

// The viewer's state flags.
constexpr uint8_t vsRepaintPending = 0x1; // invalidated; drawn through a bitmap next time
constexpr uint8_t vsLineSeparator = 0x2;  // a separator turned into a line break

// One item shown in one view: bounds in the view window's client coordinates, measuring,
// painting in the default look, hit tests, hint and accessibility role. Toolbars draw
// buttons (the toolbar look), popups menu lines (the menu look) unless the item asks for the
// toolbar look.
class TTbrItemViewer : public TObject, public TTbrDeferredClickTarget
{
public:
    TTbrItemViewer(TTbrView* AView, TTbrCustomItem* AItem, int AGroupLevel);
    ~TTbrItemViewer() override;
    std::string ClassName() const override { return "TTbrItemViewer"; }

    const RECT& BoundsRect() const { return FBoundsRect; }
    bool OffEdge() const { return FOffEdge; }
    int GroupLevel() const { return FGroupLevel; }
    TTbrCustomItem* Item() const { return FItem; }
    bool Show() const { return FShow; }
    TTbrView* View() const { return FView; }
    TTbrBaseAccObject* AccObject() const { return FAccObject; }
    // The accessibility object, made on the first request; nullptr without oleacc. The viewer
    // keeps one reference until it is destroyed.
    TTbrBaseAccObject* GetAccObject();
    // Queues an activation through the deferred click queue (WParam 1 with Focus, else 0), so
    // that it runs after the accessibility client's call has returned: see TbrAcc.
    void PostAccessibleActivation(bool Focus);
    uint8_t State() const { return FState; }
    // Shown, or scrolled out of its popup: what accessibility and the keyboard count.
    bool IsAccessible() const { return FShow || FOffEdge; }

    // Virtual operations, in this order.
    virtual void CalcSize(TCanvas* Canvas, int& AWidth, int& AHeight);
    virtual bool PostClickAction();
    virtual void DrawItemCaption(TCanvas* Canvas, RECT ARect, UINT AFormat, bool UseDisabledShadow,
                                 const std::string& ACaption);
    virtual void Entering(TTbrItemViewer* OldSelected);
    virtual int AccessibleRole();
    // False: the default viewer has no value.
    virtual bool GetAccValue(std::string& Value);
    virtual std::string CaptionText();
    virtual void HoverCursor(POINT Pt, HCURSOR& ACursor) {}
    virtual bool UsesToolbarMetrics();
    virtual bool PointInButtonPart(int X, int Y);
    virtual void ViewerKeyDown(WORD& Key, TShiftState Shift) {}
    virtual void Leaving();
    virtual void CaptureLost();
    virtual void ViewerMouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu);
    virtual void ViewerMouseMove(int X, int Y) {}
    virtual void ViewerMouseUp(int X, int Y, bool MouseWasDownOnMenu);
    virtual void ViewerMouseWheel(int WheelDelta, int X, int Y) {}
    virtual void PaintViewer(TCanvas* Canvas, const RECT& ARect, bool UseDisabledShadow, bool IsPushed,
                             bool IsSelected);
    virtual bool UsesEqualWidth();
    virtual bool UsesToolbarLook();
    virtual bool ShowsCaption();

    bool ShowsImage();
    bool VerticalCaption();
    // The item's Images; else, from this view up the parent views, the SubMenuImages of the
    // view's subitem source, then of its parent item; nullptr when none.
    TImageList* ViewerImages();
    std::string ViewerHint();

    // The queued activation (PostAccessibleActivation).
    void DeferredClick(WPARAM WParam) override;

private:
    friend class TTbrView;
    // Menu look: the width of the image column for a line Height high.
    int MenuImageColumn(int Height);

    RECT FBoundsRect{};
    bool FOffEdge = false;
    int FGroupLevel;
    TTbrCustomItem* FItem;
    bool FShow = false;
    TTbrView* FView;
    TTbrBaseAccObject* FAccObject = nullptr;
    uint8_t FState = 0;
};

// The cursor position the menu loop saw last; DropViewerCapture sets it to MenuLoopNoPos, so
// that the loop refreshes the selection at its next pass.
constexpr LONG MenuLoopNoPos = static_cast<LONG>(0x80000000);
extern POINT MenuLoopLastPos;

// The maker of the default viewer.
TTbrItemViewer* NewItemViewer(TTbrView* View, TTbrCustomItem* Item, int GroupLevel);

// --- Views ---

// State flags of a view.
constexpr uint8_t vsModal = 0x1;
constexpr uint8_t vsMouseInWindow = 0x2;
constexpr uint8_t vsDrawInOrder = 0x4;
constexpr uint8_t vsOppositePopup = 0x8;
constexpr uint8_t vsIgnoreFirstMouseUp = 0x10;
constexpr uint8_t vsShowAccels = 0x20;
constexpr uint8_t vsDropDownMenus = 0x40;
constexpr uint8_t vsNoAnimation = 0x80;
// Style bits of a view.
constexpr uint8_t vsHideAccelsUntilAsked = 0x2;
constexpr uint8_t vsShowHintsInMenus = 0x4;

enum TTbrViewOrientation : uint8_t { tbvoHorizontal, tbvoVertical, tbvoFloating };

// What ends the modal loop, set on the root view.
enum TTbrDoneActionKind { tbdaNone, tbdaCancel, tbdaClickItem, tbdaOpenSystemMenu, tbdaHelpContext };
struct TTbrDoneActionData
{
    TTbrDoneActionKind Kind = tbdaNone;
    TTbrCustomItem* ClickItem = nullptr; // tbdaClickItem
    HWND Wnd = nullptr;                  // tbdaOpenSystemMenu
    // Whether the click came from a popup; the key of a system menu; the help context.
    intptr_t Value = 0;
};

using TTbrViewNotifyEvent = std::function<void(TTbrView* Sender)>;

// Options of EnterModalLoop: the opening press goes to the selected viewer; the selection is
// carried out first. Other bits are accepted and change nothing.
using TTbrModalLoopOptions = unsigned;
constexpr TTbrModalLoopOptions lmMouseDown = 0x1;
constexpr TTbrModalLoopOptions lmExecuteSelected = 0x2;

// The popup menus' process-wide font, made at the library's start from the system's menu
// font; nullptr when the system could not say.
HFONT MenuFont();
void CreateMenuFont();
void FreeMenuFont();

// Shows the children of one item (the parent item's subitem source) in one window: a viewer
// per child, kept in step with the tree through its notifications; measures, places and
// paints them, and holds the selection and modal state of the menu loop. Views chain: a
// popup's parent view is the view whose viewer opened it.
class TTbrView : public TComponent
{
public:
    TTbrView(TComponent* AOwner, TTbrView* AParentView, TTbrCustomItem* AParentItem, TWinControl* AWindow,
             bool AIsToolbar, bool ACustomizing);
    ~TTbrView() override;
    std::string ClassName() const override { return "TTbrView"; }

    // Virtual operations, in this order.
    virtual void StateChanged();
    virtual void AutoSize(int AWidth, int AHeight) {}
    virtual void LayOutViewers();
    virtual TTbrCustomItem* GetChevronItem() { return nullptr; }
    virtual void ViewMarginsOf(TTbrViewOrientation Orientation, RECT& Margins);
    virtual TTbrCustomItem* GetExtraLeadingItem() { return nullptr; }
    virtual TTbrCustomItem* GetExtraTrailingItem() { return nullptr; }
    virtual void ViewKeyDown(WORD& Key, TShiftState Shift);
    virtual HFONT ViewFont();
    virtual void MarkPositionsStale();

    // Fields.
    uint8_t ActiveTimers() const { return FActiveTimers; }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value) { FBackgroundColor = Value; }
    SIZE BaseSize() const { return FBaseSize; }
    HWND CaptureWnd() const { return FCaptureWnd; }
    void SetCaptureWnd(HWND Value) { FCaptureWnd = Value; }
    const TTbrDoneActionData& DoneActionData() const { return FDoneActionData; }
    bool Customizing() const { return FCustomizing; }
    bool IsPopup() const { return FIsPopup; }
    bool IsToolbar() const { return FIsToolbar; }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value) { FMaxHeight = Value; }
    const RECT& MonitorRect() const { return FMonitorRect; }
    void SetMonitorRect(const RECT& Value) { FMonitorRect = Value; }
    TTbrView* ParentView() const { return FParentView; }
    TTbrCustomItem* ParentItem() const { return FParentItem; }
    TTbrCustomItem* SubitemSource() const { return FSubitemSource; }
    TTbrItemViewer* OpenViewer() const { return FOpenViewer; }
    TTbrView* OpenViewerView() const { return FOpenViewerView; }
    TTbrPopupWindow* OpenViewerWindow() const { return FOpenViewerWindow; }
    TTbrItemViewer* Selected() const { return FSelected; }
    bool SelectedViaMouse() const { return FSelectedViaMouse; }
    bool MouseOverSelected() const { return FMouseOverSelected; }
    bool Capture() const { return FCapture; }
    uint8_t State() const { return FState; }
    void SetState(uint8_t Value) { FState = Value; }
    uint8_t Style() const { return FStyle; }
    void SetStyle(uint8_t Value) { FStyle = Value; }
    TTbrViewOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTbrViewOrientation Value);
    int WrapOffset() const { return FWrapOffset; }
    void SetWrapOffset(int Value);
    int UpdateCount() const { return FUpdating; }
    int ViewerCount() const { return static_cast<int>(FViewers.size()); }
    TTbrItemViewer* Viewers(int Index) const;
    int IndexOf(const TTbrItemViewer* Viewer) const;
    int ScrollOffset() const { return FScrollOffset; }
    void SetScrollOffset(int Value) { FScrollOffset = Value; }
    bool CanScrollUp() const { return FShowUpArrow; }
    bool CanScrollDown() const { return FShowDownArrow; }
    bool PositionsValid() const { return FValidated; }
    TWinControl* Window() const { return FWindow; }
    TTbrBaseAccObject* AccObject() const { return FAccObject; }
    // The accessibility object, made on the first request; nullptr without oleacc. The view
    // keeps one reference until it is destroyed.
    TTbrBaseAccObject* GetAccObject();
    // Answers WM_GETOBJECT for OBJID_CLIENT with the accessibility object; false (Message
    // untouched) for any other object or without one. The popup window calls it, and so must
    // any other window that shows a view.
    bool AnswerGetObject(TMessage& Message);
    // Whether the view is a menu bar, which its owner sets (false at creation): accessibility
    // clients see a menu bar's role and its Alt shortcut.
    bool MenuBar() const { return FMenuBar; }
    void SetMenuBar(bool Value) { FMenuBar = Value; }
    // Wrapped lines counted by the last layout.
    int WrappedLines() const { return FWrappedLines; }
    const TTbrViewNotifyEvent& OnStateChange() const { return FOnStateChange; }
    void SetOnStateChange(TTbrViewNotifyEvent Value) { FOnStateChange = std::move(Value); }

    // The end of the parent-view chain.
    TTbrView* RootView();

    // Done actions, set on the root view.
    void EndModal();
    void EndModalForClick(TTbrItemViewer* Viewer);
    void EndModalForHelp(int HelpContext);
    void EndModalForSystemMenu(HWND Wnd, WPARAM Key);
    bool ModalEndPending();

    // Selection and tracking in the menu loop.
    void SetSelected(TTbrItemViewer* Viewer, bool ViaMouse);
    void SelectViewer(TTbrItemViewer* Viewer) { SetSelected(Viewer, false); }
    // P: the cursor on the screen, or nullptr.
    void UpdateSelection(const POINT* P, bool AllowNewSelection);
    // Opens the selected viewer's popup (closing another's); whether one is open.
    bool ShowChildPopup(bool SelectFirstItem);
    void HideChildPopups();
    void AbortChildPopups();
    void HideAllPopups();
    void CaptureViewer(TTbrItemViewer* Viewer);
    void DropViewerCapture();
    TTbrItemViewer* NextSelectableViewer(TTbrItemViewer* From, bool Forward);
    TTbrItemViewer* FirstSelectableViewer();
    void SelectNext(bool Forward);
    TTbrItemViewer* NextViewerByAccel(TTbrItemViewer* Start, char Key, bool RequirePrimary, bool& IsOnly);
    void CarryOutSelection();
    void ScrollPopup(bool Down);
    void BringSelectionIntoView();
    // EVENT_OBJECT_FOCUS for the selection, while the loop runs.
    void ReportFocusEvent();

    // Runs the menu loop on this view (see the loop's source) and carries out what ended it
    // once every menu is closed; the clicked item, or nullptr. A view already in the loop, or
    // one freed while it ran, returns nullptr at once.
    TTbrCustomItem* EnterModalLoop(TTbrModalLoopOptions Options);

    // Timers 0 open, 1 close, 2 scroll up, 3 scroll down: window timers 9000 + n of the popup
    // window, run only while it has a handle.
    void StartTimer(int Timer, UINT Interval);
    void StopTimer(int Timer);
    void StopAllTimers();
    // What a timer's expiry does; the menu loop calls it for WM_TIMER 9000..9003.
    void TimerExpired(int Timer);

    void RebuildViewers();
    void EnsurePositions();
    TTbrItemViewer* ViewerAtPoint(POINT P);
    TTbrItemViewer* Find(TTbrCustomItem* Item);
    void InvalidateViewer(TTbrItemViewer* Viewer);
    void PaintViewers(TCanvas* Canvas);
    // Draws one viewer on Canvas (the window's); see the source.
    void DrawViewer(TCanvas* Canvas, TTbrItemViewer* Viewer);
    void SetShowAccels(bool Value);

protected:
    friend class TTbrCustomItem;
    friend class TTbrPopupWindow;
    friend class TTbrModalHandler;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The layout's result: the size the window needs.
    SIZE FNewSize{};

private:
    static void ItemChangeHandler(void* Data, TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind, int Index,
                                  TTbrCustomItem* Item);
    static void ParentItemChangeHandler(void* Data, TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind,
                                        int Index, TTbrCustomItem* Item);
    void ItemChanged(TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind, int Index, TTbrCustomItem* Item);
    void ParentItemChanged(TTbrChangeKind Kind, TTbrCustomItem* Item);
    void SetSubitemSource(TTbrCustomItem* Value);
    void RecalcSubitemSource();
    int InsertViewers(int Index, TTbrCustomItem* Item, int Depth, std::vector<TTbrCustomItem*>& Expanding);
    void DeleteViewer(int Index);
    // The subitem sources of the inline groups around the viewer at Index, outermost first.
    std::vector<TTbrCustomItem*> EnclosingSources(int Index) const;
    // Whether the viewer at Index is an inline group whose children follow it.
    bool GroupExpanded(int Index) const;
    void FreeViewers();
    void InvalidatePositions();
    void ValidatePositionsUnlessBusy();
    void SetDoneAction(const TTbrDoneActionData& Data);
    // Paints the whole client through a bitmap and validates it.
    void PaintWindowFlickerFree();

    uint8_t FActiveTimers = 0;
    TColor FBackgroundColor = clDefault;
    SIZE FBaseSize{};
    HWND FCaptureWnd = nullptr;
    TTbrDoneActionData FDoneActionData;
    bool FCustomizing;
    bool FIsPopup;
    bool FIsToolbar;
    int FMaxHeight = 0;
    RECT FMonitorRect{};
    TTbrView* FParentView;
    TTbrCustomItem* FParentItem;
    TTbrCustomItem* FSubitemSource = nullptr;
    TTbrItemViewer* FOpenViewer = nullptr;
    TTbrView* FOpenViewerView = nullptr;
    TTbrPopupWindow* FOpenViewerWindow = nullptr;
    TTbrItemViewer* FSelected = nullptr;
    bool FSelectedViaMouse = false;
    bool FMouseOverSelected = false;
    bool FCapture = false;
    uint8_t FState = 0;
    uint8_t FStyle = 0;
    TTbrViewOrientation FOrientation = tbvoHorizontal;
    int FWrapOffset = 0;
    int FUpdating = 0;
    std::vector<TTbrItemViewer*> FViewers;
    int FScrollOffset = 0;
    bool FShowUpArrow = false;
    bool FShowDownArrow = false;
    bool FValidated = false;
    TWinControl* FWindow;
    TTbrBaseAccObject* FAccObject = nullptr;
    bool FMenuBar = false;
    int FWrappedLines = 0;
    TTbrViewNotifyEvent FOnStateChange;
};

// --- The menu loop ---

// Carries out a loop's done action: a click plays "MenuCommand" when it came from a popup and,
// unless ReturnClickedItemOnly, queues the item's click; a system-menu key goes to its window
// as SC_KEYMENU; help goes to the application. The clicked item, or nullptr.
TTbrCustomItem* CarryOutDoneAction(const TTbrDoneActionData& Action, bool ReturnClickedItemOnly);

// LockSetForegroundWindow of user32 (bound once; nothing without it), reached through this seam
// so that tests can count locks and unlocks; a null Proc restores the system's.
using TLockForegroundProc = BOOL(WINAPI*)(UINT LockCode);
TLockForegroundProc SetLockForegroundProc(TLockForegroundProc Proc);
// MessageBeep, for a character no menu item takes; a null Proc restores the system's.
using TMenuBeepProc = BOOL(WINAPI*)(UINT Type);
TMenuBeepProc SetMenuBeepProc(TMenuBeepProc Proc);
// Plays a system event's sound through the popups' sound seam when the scheme defines it.
void PlayMenuSound(const char* Alias);

// Owns the mouse capture, the foreground lock and the menu start and end events for the time
// of one menu loop, on the window given or on a hidden window of its own.
class TTbrModalHandler
{
public:
    explicit TTbrModalHandler(HWND Wnd);
    ~TTbrModalHandler();
    TTbrModalHandler(const TTbrModalHandler&) = delete;
    TTbrModalHandler& operator=(const TTbrModalHandler&) = delete;

    HWND Wnd() const { return FWnd; }
    // The loop itself: see the source.
    void RunMenuLoop(TTbrView* RootView, bool MouseDown, bool TrackRightButton, bool CarryOutSelection);

private:
    HWND FWnd = nullptr;
    bool FOwnWindow = false;
    bool FMenuStarted = false;
};

// --- Popup windows ---

// The placement of a popup about to open: filled by OpenPopup, adjusted by PlacePopup.
struct TTbrPopupPositionRec
{
    bool PositionAsSubmenu = false;
    TTbrPopupAlignment Alignment = tbpaLeft;
    bool Opposite = false;     // opens on the left of its parent (and keeps doing so)
    RECT MonitorRect{};        // the work area
    RECT ParentItemRect{};     // on the screen
    SIZE NCSize{3, 3};         // the popup's border
    int X = 0, Y = 0, W = 0, H = 0;
    TAnimationDirection AnimDir = 0;
    bool PlaySound = true;
};

constexpr UINT WM_TBPOPUP_SHOWING = 0x62A; // WParam 1 about to animate, 2 animated, 3 shown

// The sound a popup plays: PlaySoundA, reached through this seam so that tests can listen.
using TPlaySoundProc = BOOL(WINAPI*)(LPCSTR Sound, HMODULE Module, DWORD Flags);
TPlaySoundProc SetPopupSoundProc(TPlaySoundProc Proc);
// The first popup of the process is shown and painted before its sound; later ones play first.
void ResetPopupSoundPlayed();

// The borderless top-level window of a popup menu; it owns its view and frees it.
class TTbrPopupWindow : public TCustomControl
{
public:
    TTbrPopupWindow(TComponent* AOwner, TTbrView* AParentView, TTbrCustomItem* AParentItem, bool ACustomizing);
    ~TTbrPopupWindow() override;
    std::string ClassName() const override { return "TTbrPopupWindow"; }

    TTbrView* View() const { return FView; }
    TAnimationDirection AnimationDirection() const { return FAnimationDirection; }
    void SetAnimationDirection(TAnimationDirection Value) { FAnimationDirection = Value; }
    // Showing may animate; hiding ends the animation.
    void SetVisible(bool Value) override;
    // The selected viewer's bounds and hint; none without a selection.
    bool HintRequest(POINT Pt, std::string& Text, RECT& Rect) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Paint() override;

private:
    static void PaintFrame(HWND Wnd, HDC DC, void* AppData);
    void WMNCPaint(TMessage& Message);

    TTbrView* FView = nullptr;
    bool FUIStateInitialized = false;
    TAnimationDirection FAnimationDirection = 0;
};

// The view inside a popup window: sizes the window to its items and uses its font.
class TTbrPopupView : public TTbrView
{
public:
    using TTbrView::TTbrView;
    std::string ClassName() const override { return "TTbrPopupView"; }
    void AutoSize(int AWidth, int AHeight) override;
    HFONT ViewFont() override;
};

// The maker of the default popup window.
TTbrPopupWindow* NewPopupWindow(TComponent* Owner, TTbrView* ParentView, TTbrCustomItem* ParentItem, bool Customizing);
