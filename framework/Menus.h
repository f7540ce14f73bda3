// Menus: items with captions, shortcuts, check marks and click events, built into system
// menus on demand. A menu's shortcuts act through IsShortCut, which the form calls from its
// key handling; commands and popup notifications of the menu bar reach the items through
// DispatchMessage, which the form calls from its window procedure.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Graphics.h"
#include "framework/Messages.h"

#include <memory>
#include <string>
#include <vector>

// A key with its modifiers: the virtual key in the low byte, scShift, scCtrl, scAlt above.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut Value, WORD& Key, TShiftState& Shift);
// The modifiers' texts, in this order before the key's name.
constexpr const char* SmkcShift = "Shift+";
constexpr const char* SmkcCtrl = "Ctrl+";
constexpr const char* SmkcAlt = "Alt+";
// "Ctrl+S", "Ctrl+Alt+R", "F3", "Esc".
std::string ShortCutToText(TShortCut Value);

// The caption without its mnemonic marks ("&&" stays one "&").
std::string StripHotkey(const std::string& Caption);
// Equal apart from mnemonic marks and case.
bool AnsiSameCaption(const std::string& A, const std::string& B);

class TMenu;
class TImageList;
class TBasicAction;
class TMenuActionLink;
class TPopupMenu;

// Owner drawing of an item: Width and Height come in with the default measure.
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, const RECT& ARect, bool Selected)>;

class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    std::string ClassName() const override { return "TMenuItem"; }

    // "-" makes a separator.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    // The item's image in the image list of whatever paints the menu; -1 for none.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    // A glyph of the item's own; empty (no glyph) until given a size.
    TBitmap* Bitmap();
    bool HasBitmap() const { return FBitmap && FBitmap->Width() > 0 && FBitmap->Height() > 0; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    // The default item of its menu (drawn bold by the system, with a halo by painters).
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);

    // Child items; an item with children opens a submenu.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const;
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out of this one without freeing it.
    void Remove(TMenuItem* Item);
    // Frees every child item.
    void Clear();
    int IndexOf(TMenuItem* Item) const;

    // The command number of the item in system menus.
    UINT Command() const { return FCommand; }
    // The system submenu while the menu is built, else nullptr.
    HMENU Handle() const { return FHandle; }
    // The system menu that holds the item and its position there (nullptr and -1 while not
    // built or hidden).
    HMENU ParentHandle() const { return FParentHandle; }
    int SystemPosition() const { return FPosition; }
    TMenu* Menu() const;

    // Fires OnClick when the item is enabled.
    virtual void Click();
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Used only while the item's menu is owner-drawn.
    const TMenuMeasureItemEvent& OnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMenuMeasureItemEvent Value) { FOnMeasureItem = std::move(Value); }
    const TMenuDrawItemEvent& OnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TMenuDrawItemEvent Value) { FOnDrawItem = std::move(Value); }

    // Owner drawing of the item; State holds the ODS_ flags, TopLevel is set for an item of a
    // menu bar. By default the item's OnDrawItem, else the default look.
    virtual void AdvancedDrawItem(TCanvas* ACanvas, const RECT& ARect, UINT State, bool TopLevel);
    // The default measure, then the item's OnMeasureItem.
    virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);

    // The action the item shows, through a link that CreateActionLink makes; nullptr for none
    // (also once the action is freed). Click executes it when the item has no OnClick.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TMenuActionLink* ActionLink() const { return FActionLink; }
    // Lets the action update the item's state; the menu calls it for the items of a submenu
    // as it opens and for a popup menu's items as it pops up.
    virtual void InitiateAction();

    void Loaded() override;

protected:
    // Any change of the item; Rebuild when the items of its system menu must be made again.
    virtual void MenuChanged(bool Rebuild);
    // The item's system item was made again from its ANSI texts (the menu was built).
    virtual void SystemItemMade() {}
    virtual TMenuActionLink* CreateActionLink();
    // Takes the action's caption, state, hint, image, shortcut and visibility; with
    // CheckDefaults (an action still loading) only where the item still has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

private:
    friend class TMenu;
    friend class TMenuActionLink;
    // Items of Container were added, removed, shown or hidden.
    void StructureChanged(TMenuItem* Container);
    std::string MenuText() const;
    void UpdateSystemItem();

    std::string FCaption;
    TShortCut FShortCut = scNone;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    std::string FHint;
    int FImageIndex = -1;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // set on the root item only
    UINT FCommand;
    HMENU FHandle = nullptr;        // own submenu
    HMENU FParentHandle = nullptr;  // the system menu that holds the item
    int FPosition = -1;             // its position there
    TNotifyEvent FOnClick;
    std::unique_ptr<TBitmap> FBitmap;
    bool FRadioItem = false;
    bool FDefault = false;
    TMenuMeasureItemEvent FOnMeasureItem;
    TMenuDrawItemEvent FOnDrawItem;
    TMenuActionLink* FActionLink = nullptr;
};

class TMenu : public TComponent
{
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    std::string ClassName() const override { return "TMenu"; }

    // The root item; its children are the menu's top-level items.
    TMenuItem* Items() const { return FItems; }
    // The system menu, built on first use and rebuilt when items are added, removed,
    // shown or hidden.
    HMENU Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    TMenuItem* FindItem(UINT Command) const;
    TMenuItem* FindItemByHandle(HMENU Menu) const;
    // Clicks the item whose shortcut this is (hidden items included): the OnClick of each
    // parent item first, then the item's own when it and its parents are enabled. True
    // when an item has the shortcut.
    bool IsShortCut(WORD Key, TShiftState Shift);
    // WM_COMMAND of a menu item clicks it; WM_INITMENUPOPUP lets the items of the submenu that
    // opens update their actions and clicks its item; WM_MEASUREITEM and WM_DRAWITEM of an owner-drawn item go to its handlers (or the
    // default look); WM_MENUCHAR finds the item of a mnemonic. True when the message was the
    // menu's.
    bool DispatchMessage(TMessage& Message);

    // Every system item, separators included, is owner-drawn while this is set.
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    // Read only by whatever draws the items.
    bool RightToLeft() const { return FRightToLeft; }
    void SetRightToLeft(bool Value) { FRightToLeft = Value; }

    // The default look of an owner-drawn item, close to a system item's.
    static void DefaultMeasureItem(TMenuItem* Item, TCanvas* ACanvas, int& Width, int& Height);
    static void DefaultDrawItem(TMenuItem* Item, TCanvas* ACanvas, const RECT& ARect, bool Selected);
    // Where DefaultDrawItem puts the caption: after the check area in a popup.
    static RECT DefaultTextRect(TMenuItem* Item, const RECT& ARect);
    // The system's menu font.
    static void GetMenuFont(LOGFONTA& Font);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual HMENU CreateMenuHandle() = 0;
    virtual void MenuChanged(bool Structure);
    void DestroyMenuHandle();

private:
    friend class TMenuItem;
    void Build(TMenuItem* Parent, HMENU Menu);
    void ItemsMade(TMenuItem* Parent);
    void RebuildSubmenu(TMenuItem* Item);
    bool MeasureItem(TMessage& Message);
    bool DrawItem(TMessage& Message);
    bool MenuChar(TMessage& Message);

    TMenuItem* FItems;
    HMENU FHandle = nullptr;
    bool FOwnerDraw = false;
    bool FRightToLeft = false;
    TImageList* FImages = nullptr;
};

// The menu bar of a form: the form attaches it to its window.
class TMainMenu : public TMenu
{
public:
    using TMenu::TMenu;
    ~TMainMenu() override;
    std::string ClassName() const override { return "TMainMenu"; }

    HWND Window() const { return FWindow; }
    // Shows the menu bar in Window (nullptr detaches it).
    void SetWindow(HWND Window);

protected:
    HMENU CreateMenuHandle() override { return CreateMenu(); }
    void MenuChanged(bool Structure) override;

private:
    HWND FWindow = nullptr;
};

// Where a popup menu stands against the point it is shown at.
enum TPopupAlignment { paLeft, paRight, paCenter };

// The process's popup menus and the one hidden window through which they are tracked: their
// commands, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERMENULOOP and owner-drawing messages come
// to it, and its window procedure hands them to the menu they belong to.
class TPopupList : public TObject
{
public:
    TPopupList() = default;
    ~TPopupList() override;
    TPopupList(const TPopupList&) = delete;
    TPopupList& operator=(const TPopupList&) = delete;
    std::string ClassName() const override { return "TPopupList"; }

    // Made on first use.
    HWND Window();
    int Count() const { return static_cast<int>(FMenus.size()); }
    TPopupMenu* Items(int Index) const;
    void Add(TPopupMenu* Menu);
    void Remove(TPopupMenu* Menu);

protected:
    // Offers the message to each menu, else the default handling.
    virtual void WndProc(TMessage& Message);

private:
    HWND FWindow = nullptr;
    std::vector<TPopupMenu*> FMenus;
};

// The popup list new popup menus join and are tracked through. Tests may replace it.
extern TPopupList* PopupList;

// A context menu shown at a screen point; it joins the popup list at its making.
class TPopupMenu : public TMenu
{
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    std::string ClassName() const override { return "TPopupMenu"; }

    // Shows the menu at a screen point and returns when it closes.
    void Popup(int X, int Y);
    // The popup list's window, which receives the menu's commands.
    HWND Window() const;
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }

protected:
    HMENU CreateMenuHandle() override { return CreatePopupMenu(); }

private:
    friend class TPopupList;
    TPopupList* FList = nullptr;
    TPopupAlignment FAlignment = paLeft;
};
