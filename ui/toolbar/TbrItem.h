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
#include "framework/Classes.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTbrCustomItem;
class TTbrItemViewer;
class TTbrView;
class TTbrPopupWindow;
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
    // Opens the popup of the children; made by the popup windows.
    virtual TTbrPopupWindow* OpenPopup(TTbrView* ParentView, TTbrItemViewer* ParentViewer, TTbrPopupAlignment Alignment,
                                       POINT Point, bool SelectFirstItem, bool PositionAsSubmenu, bool Customizing);
    // OnPopup, then ClickItem unless the item is a split button.
    virtual void FirePopup(TTbrCustomItem* Sender, bool FromLink);
    virtual void EnabledStateChanged();
    // None.
    virtual TTbrView* ChevronParentView() const;
    virtual TTbrItemViewerClass ItemViewerClass(TTbrView* View) const;
    // Places a popup about to open; made by the popup windows.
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
