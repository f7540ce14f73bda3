/*
 * Keeps trees of menu items in step with system menus and routes the system's menu messages back
 * to the items. Each menu has a root item that holds its top level; the first call of Handle
 * builds the system menu from the tree, and every visible item then remembers the menu and
 * position it landed in. Setters change an existing entry in place where they can and otherwise
 * cause a rebuild, of one submenu if possible. Commands, shortcuts and opening submenus end in an
 * item's Click. Popup menus receive their messages through a window shared by their list.
 */
#include "framework/Menus.h"

#include "framework/ActnList.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"

#include <algorithm>

namespace {

// One counter serves the items of all menus, so a command number tells items apart even where
// several popup menus share a window.
UINT gNextCommand = 100;

} // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The key takes the low byte and the modifiers are added as flags: 'S' with ssCtrl gives 0x53
    // | scCtrl. Other bits of Shift, such as mouse buttons, are dropped.
    TShortCut result = Key & 0xFF;
    if (Shift & ssShift)
        result |= scShift;
    if (Shift & ssCtrl)
        result |= scCtrl;
    if (Shift & ssAlt)
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut Value, WORD& Key, TShiftState& Shift)
{
    Key = Value & 0xFF;
    Shift = 0;
    if (Value & scShift)
        Shift |= ssShift;
    if (Value & scCtrl)
        Shift |= ssCtrl;
    if (Value & scAlt)
        Shift |= ssAlt;
}

// Puts the modifiers in the fixed order Shift, Ctrl, Alt before the key name. Function keys are
// numbered from VK_F1, so VK_F5 gives 4 + 1 and "F5".
std::string ShortCutToText(TShortCut Value)
{
    WORD key = Value & 0xFF;
    std::string name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F24)
        name = std::to_string(key - VK_F1 + 1).insert(0, 1, 'F');
    else
        switch (key) {
        case VK_ESCAPE: name = "Esc"; break;
        case VK_RETURN: name = "Enter"; break;
        case VK_TAB: name = "Tab"; break;
        case VK_SPACE: name = "Space"; break;
        case VK_BACK: name = "BkSp"; break;
        case VK_DELETE: name = "Del"; break;
        case VK_INSERT: name = "Ins"; break;
        case VK_HOME: name = "Home"; break;
        case VK_END: name = "End"; break;
        case VK_PRIOR: name = "PgUp"; break;
        case VK_NEXT: name = "PgDn"; break;
        case VK_LEFT: name = "Left"; break;
        case VK_RIGHT: name = "Right"; break;
        case VK_UP: name = "Up"; break;
        case VK_DOWN: name = "Down"; break;
        // A key without a name gives empty text even when modifiers are set; MenuText and the
        // drawing code then show no shortcut.
        default: return std::string();
        }
    std::string text;
    if (Value & scShift)
        text += SmkcShift;
    if (Value & scCtrl)
        text += SmkcCtrl;
    if (Value & scAlt)
        text += SmkcAlt;
    return text + name;
}

std::string StripHotkey(const std::string& Caption)
{
    std::string text;
    for (size_t i = 0; i < Caption.size(); ++i) {
        // A double-byte character is copied whole, so its second byte is not examined as a
        // character of its own. The i++ here and the loop's own step together pass both bytes.
        if (IsDBCSLeadByte(static_cast<unsigned char>(Caption[i])) && i + 1 < Caption.size()) {
            text += Caption.substr(i++, 2);
            continue;
        }
        // The ampersand is dropped and the character after it is kept unexamined: "&File" gives
        // "File" and "A&&B" gives "A&B". A lone ampersand at the very end stays.
        if (Caption[i] == '&' && i + 1 < Caption.size())
            ++i;
        text += Caption[i];
    }
    return text;
}

bool AnsiSameCaption(const std::string& A, const std::string& B)
{
    return AnsiSameText(StripHotkey(A), StripHotkey(B));
}

// ---- TMenuItem ---------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(gNextCommand++) {}

TMenuItem::~TMenuItem()
{
    // Comes before the children go: Remove tests csDestroying, so their leaving does not rebuild
    // the menu once per child.
    Destroying();
    delete FActionLink;
    FActionLink = nullptr;
    // Children go with their parent; each takes itself out of FItems.
    while (!FItems.empty())
        delete FItems.back();
    // A parent that is not being destroyed itself rebuilds its system menu without this item.
    if (FParent)
        FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[Index];
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

// Links Item into the tree and has the system menu follow. The checks come before any change, so a
// refused item leaves both trees as they were. Index may equal Count(), which appends; an item
// must leave its old parent before it can join another.
void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item || Item == this)
        throw EInvalidOperation("Invalid menu item");
    if (Item->FParent)
        throw EInvalidOperation("Menu item already has a parent");
    if (Index < 0 || Index > Count())
        ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    StructureChanged(this);
}

void TMenuItem::Remove(TMenuItem* Item)
{
    int index = IndexOf(Item);
    if (index < 0)
        return;
    FItems.erase(FItems.begin() + index);
    Item->FParent = nullptr;
    // The old menu and position must be forgotten, or a later setter on the loose item would
    // overwrite whichever entry now stands there.
    Item->FParentHandle = nullptr;
    Item->FPosition = -1;
    if (!(ComponentState() & csDestroying))
        StructureChanged(this);
}

void TMenuItem::Clear()
{
    while (!FItems.empty())
        delete FItems.back();
}

TMenu* TMenuItem::Menu() const
{
    // Only the root carries the menu pointer, so the search climbs to the top. An item that is in
    // no menu's tree gives null, which callers take as nothing to update.
    const TMenuItem* item = this;
    while (item->FParent)
        item = item->FParent;
    return item->FMenu;
}

void TMenuItem::SetCaption(const std::string& Value)
{
    if (Value != FCaption) {
        // A separator is another kind of entry, which UpdateSystemItem does not produce, so
        // turning into or out of "-" needs a rebuild.
        bool separator = FCaption == "-" || Value == "-";
        FCaption = Value;
        MenuChanged(separator);
    }
}

void TMenuItem::SetShortCut(TShortCut Value)
{
    if (Value != FShortCut) {
        FShortCut = Value;
        MenuChanged(false);
    }
}

void TMenuItem::SetEnabled(bool Value)
{
    if (Value != FEnabled) {
        FEnabled = Value;
        MenuChanged(false);
    }
}

void TMenuItem::SetChecked(bool Value)
{
    if (Value != FChecked) {
        FChecked = Value;
        MenuChanged(false);
    }
}

TBitmap* TMenuItem::Bitmap()
{
    // Made on first request and owned by the item, so the result is not null and must not be freed
    // by the caller.
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>();
    return FBitmap.get();
}

void TMenuItem::SetRadioItem(bool Value)
{
    if (Value != FRadioItem) {
        FRadioItem = Value;
        MenuChanged(false);
    }
}

void TMenuItem::SetDefault(bool Value)
{
    if (Value != FDefault) {
        FDefault = Value;
        MenuChanged(false);
    }
}

void TMenuItem::SetVisible(bool Value)
{
    if (Value != FVisible) {
        FVisible = Value;
        // Hidden items have no system entry, so showing or hiding one shifts the positions of
        // those after it and the container must be rebuilt.
        MenuChanged(true);
    }
}

std::string TMenuItem::MenuText() const
{
    std::string text = FCaption;
    if (FShortCut != scNone) {
        std::string keys = ShortCutToText(FShortCut);
        if (!keys.empty()) {
            // The system sets the text after a tab in a column of its own at the right.
            text += '\t';
            text += keys;
        }
    }
    return text;
}

// Rebuilds as little as possible after items were added, removed, shown or hidden. The root has no
// parent and goes the full way. So does an item that just got its first child, since it has no
// submenu handle yet, and one that lost its last child, since it should no longer open a submenu.
void TMenuItem::StructureChanged(TMenuItem* Container)
{
    if (ComponentState() & csDestroying)
        return;
    TMenu* menu = Menu();
    if (!menu || !menu->HandleAllocated())
        return;
    // A submenu that exists is filled again in place: its handle stays valid, so a menu may
    // change its items while it opens (WM_INITMENUPOPUP).
    if (Container && Container->FParent && Container->FHandle && Container->Count() > 0)
        menu->RebuildSubmenu(Container);
    else
        menu->MenuChanged(true);
}

// Brings the system menu up to date after a property change. Without a built menu there is nothing
// to do, because Build reads the properties afresh. Otherwise Rebuild chooses between making the
// container again and changing the one entry in place.
void TMenuItem::MenuChanged(bool Rebuild)
{
    if (ComponentState() & csDestroying)
        return;
    TMenu* menu = Menu();
    if (!menu || !menu->HandleAllocated())
        return;
    if (Rebuild)
        StructureChanged(FParent);
    else if (!FParentHandle) {
        // An item with no system item is hidden, or lies in a hidden menu: its state is read
        // when the menu is built. Rebuilding the menu bar of a shown window for it costs a
        // frame change and a layout of the whole window.
        bool shown = FVisible;
        // The walk stops short of the root, which has no parent and is no entry itself. One hidden
        // ancestor is enough to leave the system menu alone.
        for (TMenuItem* up = FParent; shown && up && up->FParent; up = up->FParent)
            shown = up->FVisible;
        if (shown)
            StructureChanged(FParent);
    } else {
        UpdateSystemItem();
        menu->MenuChanged(false);
    }
}

void TMenuItem::UpdateSystemItem()
{
    // Must stay alive until the call below, since info points into its buffer.
    std::string text = MenuText();
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
    info.fState = (FEnabled ? MFS_ENABLED : MFS_GRAYED) | (FChecked ? MFS_CHECKED : MFS_UNCHECKED) |
                  (FDefault ? MFS_DEFAULT : 0);
    // Setting the string alone would drop the owner-drawn type.
    TMenu* menu = Menu();
    info.fType = (menu && menu->OwnerDraw() ? MFT_OWNERDRAW : 0) | (FRadioItem ? MFT_RADIOCHECK : 0);
    info.dwTypeData = text.data();
    // TRUE makes the system take FPosition as a position instead of a command. This relies on
    // Build having counted visible items only.
    SetMenuItemInfoA(FParentHandle, FPosition, TRUE, &info);
}

// A handler takes precedence over the action; the action runs only when no OnClick is assigned.
// For an item with a submenu this is also called as the submenu opens, so its handler can prepare
// the children.
void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    if (FOnClick)
        FOnClick(this);
    else if (FActionLink)
        FActionLink->Execute();
}

TBasicAction* TMenuItem::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* Value)
{
    SetClientAction(FActionLink, Value, [this] { return CreateActionLink(); },
                    [this](TBasicAction* Action, bool Loading) { ActionChange(Action, Loading); });
}

TMenuActionLink* TMenuItem::CreateActionLink()
{
    return new TMenuActionLink(this);
}

// Copies the action's properties to the item. With CheckDefaults, only properties still at their
// default are taken: an item captioned "Open" keeps that caption, while an empty one takes the
// action's. In the same way an item already disabled, checked or hidden stays so.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || FCaption.empty())
        SetCaption(action->Caption());
    if (!CheckDefaults || !FChecked)
        SetChecked(action->Checked());
    if (!CheckDefaults || FEnabled)
        SetEnabled(action->Enabled());
    if (!CheckDefaults || FHint.empty())
        SetHint(action->Hint());
    if (!CheckDefaults || FImageIndex < 0)
        SetImageIndex(action->ImageIndex());
    if (!CheckDefaults || FShortCut == scNone)
        SetShortCut(action->ShortCut());
    if (!CheckDefaults || FVisible)
        SetVisible(action->Visible());
}

void TMenuItem::InitiateAction()
{
    // Runs just before the item is shown, so the action can bring its enabled or checked state up
    // to date.
    if (FActionLink)
        FActionLink->Update();
}

void TMenuItem::Loaded()
{
    TComponent::Loaded();
    // Passing true lets properties already set on the item win over those of the action.
    if (TBasicAction* action = Action())
        ActionChange(action, true);
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const RECT& ARect, UINT State, bool TopLevel)
{
    bool selected = (State & ODS_SELECTED) != 0;
    // A copy: the handler may replace itself.
    if (TMenuDrawItemEvent handler = FOnDrawItem)
        handler(this, ACanvas, ARect, selected);
    else
        TMenu::DefaultDrawItem(this, ACanvas, ARect, selected);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height)
{
    // The default size is worked out first, so a handler can adjust it. Drawing differs: there a
    // handler replaces the default entirely.
    TMenu::DefaultMeasureItem(this, ACanvas, Width, Height);
    if (TMenuMeasureItemEvent handler = FOnMeasureItem)
        handler(this, ACanvas, Width, Height);
}

// ---- TMenu -------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr))
{
    // Items find their menu through this pointer on the root. The root has no owner, so the
    // destructor deletes it.
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    Destroying();
    // Goes before the items leave: with no handle allocated, each Remove below finds no system
    // menu to rebuild.
    DestroyMenuHandle();
    // The items belong to their owner (usually the form); they only leave the tree here.
    while (FItems->Count() > 0)
        FItems->Remove(FItems->Items(FItems->Count() - 1));
    delete FItems;
}

void TMenu::DestroyMenuHandle()
{
    if (FHandle) {
        DestroyMenu(FHandle); // submenus go with it
        FHandle = nullptr;
    }
    // The whole tree is cleared, hidden items too, because the submenus those handles named are
    // gone with the main one. Otherwise FindItemByHandle could match a dead handle.
    std::function<void(TMenuItem*)> clear = [&](TMenuItem* item) {
        item->FHandle = nullptr;
        item->FParentHandle = nullptr;
        item->FPosition = -1;
        for (TMenuItem* child : item->FItems)
            clear(child);
    };
    clear(FItems);
}

HMENU TMenu::Handle()
{
    if (!FHandle) {
        HMENU menu = CreateMenuHandle();
        if (!menu)
            RaiseLastOSError();
        // Stored before the build, so code reached from it that asks for Handle gets this menu
        // instead of starting a second one.
        FHandle = menu;
        FItems->FHandle = menu;
        Build(FItems, menu);
        // Waits for the complete build, so that SystemItemMade finds the handles and positions
        // settled.
        ItemsMade(FItems);
    }
    return FHandle;
}

void TMenu::Build(TMenuItem* Parent, HMENU Menu)
{
    // Counts visible items only, to match the system's own numbering: of three items with the
    // second hidden, the others get 0 and 1.
    int position = 0;
    for (TMenuItem* item : Parent->FItems) {
        if (!item->Visible())
            continue;
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        std::string text = item->MenuText();
        // An owner-drawn item keeps its caption as its string: the system then still knows
        // its mnemonic. The item is found by its command, never through item data.
        UINT ownerDraw = FOwnerDraw ? MFT_OWNERDRAW : 0;
        if (item->Caption() == "-") {
            info.fMask = MIIM_FTYPE | MIIM_ID;
            info.fType = MFT_SEPARATOR | ownerDraw;
        } else {
            info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
            info.fType = ownerDraw | (item->RadioItem() ? MFT_RADIOCHECK : 0);
            info.fState = (item->Enabled() ? MFS_ENABLED : MFS_GRAYED) | (item->Checked() ? MFS_CHECKED : MFS_UNCHECKED) |
                          (item->Default() ? MFS_DEFAULT : 0);
            info.dwTypeData = text.data();
        }
        // The command number is what WM_COMMAND, WM_MEASUREITEM and WM_DRAWITEM carry back, and
        // FindItem turns it into the item again.
        info.wID = item->Command();
        if (item->Count() > 0) {
            // The submenu is filled before it is attached. Once attached it belongs to the menu
            // above and is destroyed with it.
            item->FHandle = CreatePopupMenu();
            Build(item, item->FHandle);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = item->FHandle;
        }
        InsertMenuItemA(Menu, position, TRUE, &info);
        item->FParentHandle = Menu;
        item->FPosition = position++;
    }
}

// Refills the submenu of Item under its existing handle. Only the items below Item lose their
// handles and positions; its own entry in the menu above stays untouched.
void TMenu::RebuildSubmenu(TMenuItem* Item)
{
    HMENU menu = Item->FHandle;
    std::function<void(TMenuItem*)> clear = [&](TMenuItem* item) {
        item->FHandle = nullptr;
        item->FParentHandle = nullptr;
        item->FPosition = -1;
        for (TMenuItem* child : item->FItems)
            clear(child);
    };
    for (TMenuItem* child : Item->FItems)
        clear(child);
    // Entry 0 is deleted until none is left, the rest moving up each time. A failed deletion ends
    // the loop, which would otherwise run forever.
    while (GetMenuItemCount(menu) > 0)
        if (!DeleteMenu(menu, 0, MF_BYPOSITION)) // frees nested submenus too
            break;
    Build(Item, menu);
    ItemsMade(Item);
    MenuChanged(false);
}

void TMenu::ItemsMade(TMenuItem* Parent)
{
    // Items without a parent handle are hidden and are passed over with all below them. Children
    // are told before their parent.
    for (TMenuItem* item : Parent->FItems)
        if (item->FParentHandle) {
            ItemsMade(item);
            item->SystemItemMade();
        }
}

void TMenu::MenuChanged(bool Structure)
{
    // A menu not yet built stays unbuilt, since the next call of Handle reads the current tree
    // anyway.
    if (Structure && FHandle) {
        DestroyMenuHandle();
        Handle();
    }
}

TMenuItem* TMenu::FindItem(UINT Command) const
{
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        // The root draws a number from the same counter but is no entry of the menu, so it is not
        // a valid answer.
        if (item->Command() == Command && item != FItems)
            return item;
        for (TMenuItem* child : item->FItems)
            if (TMenuItem* found = find(child))
                return found;
        return nullptr;
    };
    return find(FItems);
}

TMenuItem* TMenu::FindItemByHandle(HMENU Menu) const
{
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        if (item->FHandle == Menu && item != FItems)
            return item;
        for (TMenuItem* child : item->FItems)
            if (TMenuItem* found = find(child))
                return found;
        return nullptr;
    };
    // Items without a submenu have a null handle, so searching for null would match the first of
    // them.
    return Menu ? find(FItems) : nullptr;
}

bool TMenu::IsShortCut(WORD Key, TShiftState Shift)
{
    TShortCut wanted = ::ShortCut(Key, Shift & (ssShift | ssCtrl | ssAlt));
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        for (TMenuItem* child : item->FItems) {
            // The first match in tree order wins, a parent before its children. Hidden and
            // disabled items match too.
            if (child->ShortCut() == wanted && child->Caption() != "-")
                return child;
            if (TMenuItem* found = find(child))
                return found;
        }
        return nullptr;
    };
    TMenuItem* item = find(FItems);
    if (!item)
        return false;
    // Parents first, so that a menu that updates its items when it opens does so now.
    std::vector<TMenuItem*> chain;
    // Climbing meets the innermost parent first, so each is put in front: for an item in File >
    // Recent the chain becomes File, Recent.
    for (TMenuItem* p = item->Parent(); p && p != FItems; p = p->Parent())
        chain.insert(chain.begin(), p);
    for (TMenuItem* p : chain) {
        // Under a disabled parent the key counts as used but nothing is clicked, just as a
        // disabled item swallows its own shortcut below.
        if (!p->Enabled())
            return true;
        p->Click();
    }
    item->Click();
    return true;
}

// Returns true when an item of this menu took the message and false to let the caller pass it on,
// which lets several menus be asked in turn.
bool TMenu::DispatchMessage(TMessage& Message)
{
    // A zero high word and a zero LParam mark a menu command; accelerators have 1 in the high word
    // and controls pass their window.
    if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == 0 && Message.LParam == 0) {
        if (TMenuItem* item = FindItem(LOWORD(Message.WParam))) {
            item->Click();
            Message.Result = 0;
            return true;
        }
        return false;
    }
    if (Message.Msg == WM_MEASUREITEM)
        return MeasureItem(Message);
    if (Message.Msg == WM_DRAWITEM)
        return DrawItem(Message);
    if (Message.Msg == WM_MENUCHAR)
        return MenuChar(Message);
    if (Message.Msg == WM_INITMENUPOPUP) {
        if (TMenuItem* item = FindItemByHandle(reinterpret_cast<HMENU>(Message.WParam))) {
            // Actions are updated first, then the parent's handler runs and has the last word
            // before the submenu appears. Count() is read afresh each turn, as an update may
            // change the items.
            for (int i = 0; i < item->Count(); ++i)
                item->Items(i)->InitiateAction();
            item->Click();
            Message.Result = 0;
            return true;
        }
    }
    return false;
}

void TMenu::SetOwnerDraw(bool Value)
{
    if (Value == FOwnerDraw)
        return;
    FOwnerDraw = Value;
    // The owner-drawn type is part of each entry, so existing entries have to be made again.
    if (HandleAllocated() && !(ComponentState() & csDestroying))
        MenuChanged(true);
}

void TMenu::SetImages(TImageList* Value)
{
    if (Value == FImages)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    // Asks to be told when the list is freed, upon which Notification clears the pointer. The
    // request to the previous list was withdrawn above.
    if (FImages)
        FImages->FreeNotification(this);
    // The system asks for the size of an owner-drawn item once and remembers it; new entries make
    // it ask again.
    if (FOwnerDraw && HandleAllocated())
        MenuChanged(true);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

void TMenu::GetMenuFont(LOGFONTA& Font)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        Font = metrics.lfMenuFont;
        return;
    }
    // Reached when the metrics cannot be read, so that Font is still filled in.
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof Font, &Font);
}

namespace {

bool IsBarItem(TMenuItem* Item)
{
    TMenu* menu = Item->Menu();
    // An item in no menu has a null menu, which the cast turns into false before Items() is
    // reached. Only direct children of the root lie on the bar, and only in a main menu.
    return dynamic_cast<TMainMenu*>(menu) && Item->Parent() == menu->Items();
}

// A canvas on a DC that the system lends for one message: whatever the handler selects into
// the DC is put back when it returns.
struct LentCanvas
{
    // The DC's state is saved before the canvas touches it.
    explicit LentCanvas(HDC Dc) : dc(Dc), saved(SaveDC(Dc)) { canvas.SetHandle(Dc); }
    ~LentCanvas()
    {
        // The canvas lets go of the DC before its state is restored, and before the canvas itself
        // is destroyed.
        canvas.SetHandle(nullptr);
        RestoreDC(dc, saved);
    }
    HDC dc;
    int saved;
    TCanvas canvas;
};

} // namespace

// Sizes an item with the font that DefaultDrawItem also starts from. Bar items need just their
// text, while items in a dropdown also get room for the check mark and the shortcut.
void TMenu::DefaultMeasureItem(TMenuItem* Item, TCanvas* ACanvas, int& Width, int& Height)
{
    bool bar = IsBarItem(Item);
    if (Item->Caption() == "-") {
        Width = 0;
        Height = bar ? GetSystemMetrics(SM_CYMENU) : 8;
        return;
    }
    LOGFONTA font{};
    GetMenuFont(font);
    TFont* canvasFont = ACanvas->Font();
    canvasFont->SetLogFont(font);
    std::string text = StripHotkey(Item->Caption());
    // An empty caption is measured as a space, so that the item still gets a line's height.
    SIZE size = ACanvas->TextExtent(text.empty() ? " " : text);
    if (bar) {
        Width = size.cx;
        Height = GetSystemMetrics(SM_CYMENU) - 1;
        return;
    }
    // Room for the check mark; the system adds its own margins and the submenu arrow.
    Width = size.cx + GetSystemMetrics(SM_CXMENUCHECK);
    std::string keys = Item->ShortCut() != scNone ? ShortCutToText(Item->ShortCut()) : std::string();
    // With a caption 50 wide, a check mark of 15 and a shortcut of 40, the width becomes 50 + 15 +
    // 40 + 8 = 113, the 8 keeping the two texts apart.
    if (!keys.empty())
        Width += ACanvas->TextWidth(keys) + 8;
    // The taller of text and check mark decides: text of 16 and a mark of 15 give max(20, 17) =
    // 20.
    Height = std::max<int>(size.cy + 4, GetSystemMetrics(SM_CYMENUCHECK) + 2);
}

void TMenu::DefaultDrawItem(TMenuItem* Item, TCanvas* ACanvas, const RECT& ARect, bool Selected)
{
    HDC dc = ACanvas->Handle();
    bool bar = IsBarItem(Item);
    TBrush* brush = ACanvas->Brush();
    // A disabled item keeps the plain background even under the selection.
    brush->SetColor(Selected && Item->Enabled() ? clHighlight : clMenu);
    ACanvas->FillRect(ARect);
    if (Item->Caption() == "-") {
        RECT line = ARect;
        // Puts the etched line near the middle: in a separator 8 high it starts 3 below the top.
        line.top += (ARect.bottom - ARect.top) / 2 - 1;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    LOGFONTA font{};
    GetMenuFont(font);
    if (Item->Default())
        font.lfWeight = FW_BOLD;
    ACanvas->Font()->SetLogFont(font);
    ACanvas->Font()->SetColor(!Item->Enabled() ? clGrayText : Selected ? clHighlightText : clMenuText);
    // Set after the background was filled, so the texts are drawn over it without a box of their
    // own.
    brush->SetStyle(bsClear);
    RECT text = DefaultTextRect(Item, ARect);
    if (!bar && Item->Checked()) {
        // Ends where DefaultTextRect lets the text begin: with ARect.left at 0 and a mark 15 wide,
        // the box spans 2 to 17 and the text starts at 17.
        RECT box{ARect.left + 2, ARect.top, ARect.left + 2 + GetSystemMetrics(SM_CXMENUCHECK), ARect.bottom};
        ACanvas->DrawTextEx(Item->RadioItem() ? "\x81\x9C" : "\x81\xE3", box,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE); // "●" or "√"
    }
    // The caption is drawn with its ampersand, which DrawText turns into the underlined mnemonic.
    // The shortcut follows as a separate text, right-aligned in the same rectangle.
    UINT flags = DT_SINGLELINE | DT_VCENTER | (bar ? DT_CENTER : DT_LEFT);
    ACanvas->DrawTextEx(Item->Caption(), text, flags);
    if (!bar && Item->ShortCut() != scNone)
        ACanvas->DrawTextEx(ShortCutToText(Item->ShortCut()), text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

RECT TMenu::DefaultTextRect(TMenuItem* Item, const RECT& ARect)
{
    RECT text = ARect;
    if (!IsBarItem(Item)) {
        text.left += GetSystemMetrics(SM_CXMENUCHECK) + 2;
        text.right -= 4;
    }
    return text;
}

bool TMenu::MeasureItem(TMessage& Message)
{
    auto* info = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    // Controls send this message as well, so anything but a menu is left to others.
    if (!info || info->CtlType != ODT_MENU || !FHandle)
        return false;
    TMenuItem* item = FindItem(info->itemID);
    if (!item)
        return false;
    // The message brings no DC, so the screen's is borrowed for measuring text.
    HDC dc = GetDC(nullptr);
    try {
        // Lives inside the try block, so the DC is restored before it is released, on the normal
        // path and on an exception alike.
        LentCanvas lent(dc);
        int width = 0, height = 0;
        item->MeasureItem(&lent.canvas, width, height);
        // A handler may leave a negative size, which as an unsigned number would become enormous.
        info->itemWidth = static_cast<UINT>(std::max(width, 0));
        info->itemHeight = static_cast<UINT>(std::max(height, 0));
    } catch (...) {
        ReleaseDC(nullptr, dc);
        throw;
    }
    ReleaseDC(nullptr, dc);
    Message.Result = 1;
    return true;
}

bool TMenu::DrawItem(TMessage& Message)
{
    auto* info = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (!info || info->CtlType != ODT_MENU || !FHandle)
        return false;
    TMenuItem* item = FindItem(info->itemID);
    if (!item)
        return false;
    // This DC belongs to the system, so it is restored but not released.
    LentCanvas lent(info->hDC);
    item->AdvancedDrawItem(&lent.canvas, info->rcItem, info->itemState, IsBarItem(item));
    Message.Result = 1;
    return true;
}

// Finds the item for a typed character when the system found none itself. The answer is a position
// within the open menu, and the first matching item is chosen.
bool TMenu::MenuChar(TMessage& Message)
{
    HMENU menu = reinterpret_cast<HMENU>(Message.LParam);
    // FindItemByHandle leaves out the root, so the top level is compared here.
    TMenuItem* parent = menu && menu == FHandle ? FItems : FindItemByHandle(menu);
    if (!parent)
        return false;
    char wanted = static_cast<char>(toupper(static_cast<unsigned char>(LOWORD(Message.WParam))));
    // Hidden items are not counted, as in Build; otherwise the position would name a later entry.
    int position = 0;
    for (TMenuItem* item : parent->FItems) {
        if (!item->Visible())
            continue;
        if (item->Caption() != "-" && wanted != 0 && toupper(static_cast<unsigned char>(CaptionAccelChar(item->Caption()))) == wanted) {
            Message.Result = MAKELRESULT(position, MNC_EXECUTE);
            return true;
        }
        ++position;
    }
    Message.Result = MAKELRESULT(0, MNC_IGNORE);
    return true;
}

// ---- TMainMenu ---------------------------------------------------------------------------

TMainMenu::~TMainMenu()
{
    // Detached first: a window destroys the menu bar it still holds.
    if (FWindow && IsWindow(FWindow) && HandleAllocated() && GetMenu(FWindow) == Handle())
        SetMenu(FWindow, nullptr);
}

void TMainMenu::SetWindow(HWND Window)
{
    // A window that loses this menu gives up the bar. IsWindow guards against one destroyed in the
    // meantime.
    if (FWindow && IsWindow(FWindow) && Window != FWindow)
        SetMenu(FWindow, nullptr);
    FWindow = Window;
    if (FWindow)
        SetMenu(FWindow, Handle());
}

void TMainMenu::MenuChanged(bool Structure)
{
    // The bar is taken off first, because the rebuild destroys the handle the window is still
    // showing.
    if (Structure && FWindow && IsWindow(FWindow))
        SetMenu(FWindow, nullptr);
    TMenu::MenuChanged(Structure);
    if (FWindow && IsWindow(FWindow)) {
        if (Structure)
            SetMenu(FWindow, Handle());
        // The system does not repaint the bar by itself when its entries change.
        DrawMenuBar(FWindow);
    }
}

// ---- TPopupList --------------------------------------------------------------------------

namespace {

TPopupList DefaultPopupList;

} // namespace

TPopupList* PopupList = &DefaultPopupList;

TPopupList::~TPopupList()
{
    // Menus may outlive the list; with the pointer cleared, their destructors do not call back
    // into it.
    for (TPopupMenu* menu : FMenus)
        menu->FList = nullptr;
    DeallocateHWnd(FWindow);
}

HWND TPopupList::Window()
{
    // Made on first use. The callback holds this list, so the window must go when the list does,
    // as the destructor sees to.
    if (!FWindow)
        FWindow = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    return FWindow;
}

TPopupMenu* TPopupList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FMenus[Index];
}

void TPopupList::Add(TPopupMenu* Menu)
{
    if (std::find(FMenus.begin(), FMenus.end(), Menu) == FMenus.end())
        FMenus.push_back(Menu);
}

void TPopupList::Remove(TPopupMenu* Menu)
{
    FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end());
}

void TPopupList::WndProc(TMessage& Message)
{
    // A copy: a handler may free a menu.
    std::vector<TPopupMenu*> menus = FMenus;
    // Each menu is looked up in the live list before it is used, so one freed by an earlier
    // handler is skipped. The first menu to take the message ends the search.
    for (TPopupMenu* menu : menus)
        if (std::find(FMenus.begin(), FMenus.end(), menu) != FMenus.end() && menu->DispatchMessage(Message))
            return;
    Message.Result = DefWindowProcA(Window(), Message.Msg, Message.WParam, Message.LParam);
}

// ---- TPopupMenu --------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), FList(PopupList)
{
    FList->Add(this);
}

TPopupMenu::~TPopupMenu()
{
    if (FList)
        FList->Remove(this);
}

HWND TPopupMenu::Window() const
{
    return PopupList->Window();
}

void TPopupMenu::Popup(int X, int Y)
{
    // The opening message for the top level matches no item, because the root is left out of that
    // search, so its actions are updated here. Doing so before Handle lets a first build include
    // the changes.
    for (int i = 0; i < Items()->Count(); ++i)
        Items()->Items(i)->InitiateAction();
    HMENU menu = Handle();
    HWND window = Window();
    static const UINT alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    // Without the foreground, the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // Returns once the menu has closed. The choice arrives as WM_COMMAND at the shared window,
    // whose list passes it to the menus.
    TrackPopupMenu(menu, alignments[FAlignment] | TPM_RIGHTBUTTON, X, Y, 0, window, nullptr);
    // An empty message makes the switch back from the menu complete, so that the next popup does
    // not vanish at once.
    PostMessageA(window, WM_NULL, 0, 0);
}
