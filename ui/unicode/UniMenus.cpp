/*
 * Keeps each item's wide text in step with the framework's ANSI text and puts it on screen. A
 * change goes to MenuChanged, where the framework acts first and a walk over the item's subtree
 * then ends in UpdateNativeString, which writes the system items. Owner drawing takes another
 * path: AdvancedDrawItem blanks caption and shortcut, lets the framework draw, restores both and
 * draws the wide text. FIgnoreMenuChanged keeps that swap away from the system menu. StartUniMenus
 * creates the popup list that turns menu selections into application hints, and StopUniMenus takes
 * it down.
 */
#include "ui/unicode/UniMenus.h"

#include "framework/SysUtils.h"
#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "support/UniWindows.h"
#include "ui/unicode/UniActnList.h"
#include "ui/unicode/UniControls.h"
#include "ui/unicode/UniForms.h"
#include "ui/unicode/UniGraphics.h"

#include <functional>

TUniPopupList* UniPopupList = nullptr;

namespace {

bool DoubleByteSystem()
{
    return GetSystemMetrics(SM_DBCSENABLED) != 0;
}

// "(&X)" at Index of Text.
bool IsHotKeyGroup(const std::wstring& Text, size_t Index)
{
    // The length test comes before the reads, so none goes past the end. In "Open(&O)" the group
    // starts at 4, and 4 + 3 = 7 is still below the size 8. The character at Index + 2 may be
    // anything.
    return DoubleByteSystem() && Index + 3 < Text.size() && Text[Index] == L'(' && Text[Index + 1] == L'&' &&
           Text[Index + 3] == L')';
}

bool CompareEqual(const std::wstring& A, const std::wstring& B, DWORD Flags)
{
    return CompareStringW(LOCALE_USER_DEFAULT, Flags, A.data(), static_cast<int>(A.size()), B.data(),
                          static_cast<int>(B.size())) == CSTR_EQUAL;
}

// The wide text as the ANSI side holds it, back in wide characters.
std::wstring AnsiRoundTrip(const std::wstring& Text)
{
    // Characters the ANSI code page lacks come back changed, so a wide text can be compared with
    // one that has already been through ANSI.
    return UniAnsiToWide(UniWideToAnsi(Text));
}

bool IsTopLevelOfMainMenu(TMenuItem* Item)
{
    TMenu* menu = Item->Menu();
    // An item outside a menu has a null menu; the cast then yields null and Items() is not
    // reached.
    return dynamic_cast<TMainMenu*>(menu) && Item->Parent() == menu->Items();
}

bool IsFrameworkNamedKey(WORD Key)
{
    switch (Key) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_SPACE: case VK_PRIOR: case VK_NEXT:
    case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_INSERT:
    case VK_DELETE:
        return true;
    default:
        return Key >= VK_F1 && Key <= VK_F24;
    }
}

std::wstring KeyName(WORD Key)
{
    bool digit = Key >= '0' && Key <= '9';
    if (digit || (Key >= 'A' && Key <= 'Z') || (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)) {
        // Bit 31 marks a dead key.
        wchar_t c = static_cast<wchar_t>(MapVirtualKeyW(Key, MAPVK_VK_TO_CHAR) & 0x7FFFFFFF);
        // On a layout that needs Shift for digits, the unshifted character is something else: the
        // French 1 key gives "&". VkKeyScanW still finds "1" on that same key, so the digit is
        // used as the name.
        if (digit && c != Key && (VkKeyScanW(static_cast<wchar_t>(Key)) & 0xFF) == Key)
            c = static_cast<wchar_t>(Key);
        // Some systems map no character (Wine's numeric pad): a NUL would end the menu's text.
        if (c != 0)
            return std::wstring(1, c);
    }
    wchar_t name[256] = {};
    // GetKeyNameTextW expects the scan code in bits 16 to 23, as in a key message. When it fails
    // it returns 0 and the name comes out empty.
    LONG scan = static_cast<LONG>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC) << 16);
    int length = GetKeyNameTextW(scan, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// While set, the item's changes are not the menu's; put back however the scope ends.
class TIgnoreMenuChanges
{
public:
    // The old value is kept rather than assumed false, so nested scopes restore correctly.
    explicit TIgnoreMenuChanges(bool& Flag) : FFlag(Flag), FSaved(Flag) { Flag = true; }
    ~TIgnoreMenuChanges() { FFlag = FSaved; }
    TIgnoreMenuChanges(const TIgnoreMenuChanges&) = delete;
    TIgnoreMenuChanges& operator=(const TIgnoreMenuChanges&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

void SetAnsiCaption(TObject* Instance, const std::string& Value)
{
    // The qualified call goes to the ANSI setter; the wide SetCaption would lead back into the
    // store that calls this function.
    static_cast<TMenuItem*>(Instance)->TMenuItem::SetCaption(Value);
}

void SetAnsiHint(TObject* Instance, const std::string& Value)
{
    static_cast<TMenuItem*>(Instance)->TMenuItem::SetHint(Value);
}

} // namespace

std::wstring WideShortCutToText(TShortCut ShortCut)
{
    // The low byte is the virtual key, the bits above it are the modifiers.
    WORD key = ShortCut & 0xFF;
    if (!Win32PlatformIsUnicode || IsFrameworkNamedKey(key))
        return UniAnsiToWide(ShortCutToText(ShortCut));
    std::wstring name = KeyName(key);
    // Tested before the modifiers are added, so a nameless key gives an empty text and not a bare
    // modifier prefix.
    if (name.empty())
        return name;
    std::string prefix;
    if (ShortCut & scShift)
        prefix += SmkcShift;
    if (ShortCut & scCtrl)
        prefix += SmkcCtrl;
    if (ShortCut & scAlt)
        prefix += SmkcAlt;
    return UniAnsiToWide(prefix) + name;
}

std::wstring StripHotKeys(const std::wstring& Text)
{
    std::wstring result;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (IsHotKeyGroup(Text, i))
            i += 3;
        else if (Text[i] != L'&')
            result += Text[i];
    }
    return result;
}

bool SameCaption(const std::wstring& A, const std::wstring& B)
{
    return CompareEqual(StripHotKeys(A), StripHotKeys(B), 0);
}

bool SameCaptionText(const std::wstring& A, const std::wstring& B)
{
    return CompareEqual(StripHotKeys(A), StripHotKeys(B), NORM_IGNORECASE);
}

void SyncHotKeyPosition(const std::wstring& Source, std::wstring& Dest)
{
    const std::string sourceAnsi = UniWideToAnsi(Source);
    // Both sides are compared in their ANSI form, since Source may have lost characters there that
    // Dest still has. With Source "E&xit" and Dest "Exit" the loop below takes "E" from Dest, the
    // mark from Source, then "xit" from Dest.
    if (sourceAnsi != UniWideToAnsi(Dest) && SameCaption(AnsiRoundTrip(Source), AnsiRoundTrip(Dest))) {
        // Dest's own characters at the places of Source's, Source's hot keys between them.
        const std::wstring plain = StripHotKeys(Dest);
        std::wstring result;
        size_t next = 0;
        for (size_t i = 0; i < Source.size(); ++i) {
            if (IsHotKeyGroup(Source, i)) {
                // The group is copied whole because its letter is no part of the plain text, so
                // next must not move.
                result += Source.substr(i, 4);
                i += 3;
            } else if (Source[i] == L'&') {
                result += L'&';
            } else if (next < plain.size()) {
                result += plain[next++];
            }
        }
        // next never exceeds plain.size(), so this adds the rest of Dest or nothing.
        result += plain.substr(next);
        Dest = result;
    }
    const std::string destAnsi = UniWideToAnsi(Dest);
    // Dest is converted again because it may have been rebuilt. Texts that differ in more than hot
    // keys were left alone above and end here.
    if (sourceAnsi != destAnsi)
        throw EUniInternalError(Format("Internal Error: SyncHotKeyPosition Failed (\"%s\" <> \"%s\").",
                                       sourceAnsi.c_str(), destAnsi.c_str()));
}

// ---- TUniMenuItem ----------------------------------------------------------------------------

std::wstring TUniMenuItem::Caption()
{
    const std::string& ansi = TMenuItem::Caption();
    // The framework moved or added a hot key: the wide caption takes it where it is.
    if (UniWideToAnsi(FCaption) != ansi && SameCaption(UniAnsiToWide(ansi), AnsiRoundTrip(FCaption)))
        SyncHotKeyPosition(UniAnsiToWide(ansi), FCaption);
    // This must follow the hot key step: an ANSI text that still differs wins here, and the wide
    // characters would be lost over a mere "&".
    return SyncedWideValue(FCaption, ansi);
}

void TUniMenuItem::SetCaption(const std::wstring& Value)
{
    StoreSyncedWideValue(Value, FCaption, TMenuItem::Caption(), SetAnsiCaption, this);
}

std::wstring TUniMenuItem::Hint()
{
    return SyncedWideValue(FHint, TMenuItem::Hint());
}

void TUniMenuItem::SetHint(const std::wstring& Value)
{
    StoreSyncedWideValue(Value, FHint, TMenuItem::Hint(), SetAnsiHint, this);
}

void TUniMenuItem::Loaded()
{
    TMenuItem::Loaded();
    // Updates asked for while the item was being read returned early, so the text is written now.
    UpdateNativeString();
}

void TUniMenuItem::MenuChanged(bool Rebuild)
{
    if (FIgnoreMenuChanged)
        return;
    // The framework goes first because it may build system items from the ANSI texts, which the
    // walk below then overwrites.
    TMenuItem::MenuChanged(Rebuild);
    std::function<void(TMenuItem*)> update = [&](TMenuItem* Item) {
        // Returning here leaves out the item's whole subtree, not just the item.
        if (Item->ComponentState() & (csReading | csDestroying))
            return;
        for (int i = 0; i < Item->Count(); ++i)
            update(Item->Items(i));
        if (auto* item = dynamic_cast<TUniMenuItem*>(Item))
            item->UpdateNativeString();
    };
    update(this);
    if (TMenu* menu = Menu())
        RefreshMenuBar(menu);
}

void TUniMenuItem::SystemItemMade()
{
    UpdateNativeString();
}

void TUniMenuItem::InitiateAction()
{
    // The walk in MenuChanged records the present layout in each item it updates, so the next call
    // with the same layout skips it.
    if (GetKeyboardLayout(0) != FKeyboardLayout)
        MenuChanged(false);
    TMenuItem::InitiateAction();
}

void TUniMenuItem::UpdateNativeString()
{
    // Recorded before the early returns, so an item with no system item yet does not look outdated
    // each time it is initiated.
    FKeyboardLayout = GetKeyboardLayout(0);
    HMENU native = ParentHandle();
    if (!Win32PlatformIsUnicode || !Parent() || !Menu() || !native || !Visible() ||
        (ComponentState() & (csReading | csDestroying)))
        return;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    if (!GetMenuItemInfoW(native, SystemPosition(), TRUE, &info) ||
        (info.fType & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR)))
        return;
    bool topLevel = IsTopLevelOfMainMenu(this);
    std::wstring text = Caption();
    // Items with a submenu and items on the menu bar show no shortcut. Otherwise the key follows a
    // tab, which the system aligns as a second column.
    if (Count() == 0 && ShortCut() != scNone && !topLevel) {
        // No tab for a key without a name, as the framework's own text has none.
        std::wstring keys = WideShortCutToText(ShortCut());
        if (!keys.empty())
            text += L'\t' + keys;
    }
    // The first call only asks for the length; the buffer needs one more place for the terminator,
    // which the resize drops again.
    int length = GetMenuStringW(native, SystemPosition(), nullptr, 0, MF_BYPOSITION);
    std::wstring shown(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    shown.resize(static_cast<size_t>(
        std::max(GetMenuStringW(native, SystemPosition(), shown.data(), length + 1, MF_BYPOSITION), 0)));
    // Leaving when nothing differs saves the write and, for a top-level item, the redraw of the
    // bar.
    if (shown == text)
        return;
    // info still holds the type read above, so flags such as a radio mark survive the write.
    info.dwTypeData = text.data();
    if (!SetMenuItemInfoW(native, SystemPosition(), TRUE, &info))
        RaiseLastOSError();
    // Windows does not repaint a menu bar by itself when one of its items changes.
    if (topLevel)
        if (HWND window = static_cast<TMainMenu*>(Menu())->Window())
            DrawMenuBar(window);
}

void TUniMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const RECT& ARect, UINT State, bool TopLevel)
{
    TMenu* menu = Menu();
    // With a draw handler in effect, the handler decides the item's look, so no wide text is laid
    // over it.
    bool ownDrawing = OnDrawItem() && menu && (menu->OwnerDraw() || menu->Images());
    if (TMenuItem::Caption() == "-" || !Win32PlatformIsUnicode || ownDrawing) {
        TMenuItem::AdvancedDrawItem(ACanvas, ARect, State, TopLevel);
        return;
    }
    // The framework draws the item without text, the wide text goes over it. Caption and
    // shortcut come back however the framework's drawing ends: an item left without them
    // would lose its text and its key for good.
    const std::wstring caption = Caption();
    const TShortCut keys = ShortCut();
    auto swap = [&](const std::wstring& Text, TShortCut Keys) {
        // Without this, both swaps would go through MenuChanged and write the blanked text into
        // the system item.
        TIgnoreMenuChanges ignore(FIgnoreMenuChanged);
        SetCaption(Text);
        SetShortCut(Keys);
    };
    swap(std::wstring(), scNone);
    try {
        TMenuItem::AdvancedDrawItem(ACanvas, ARect, State, TopLevel);
    } catch (...) {
        swap(caption, keys);
        throw;
    }
    swap(caption, keys);
    // Comes after the restore because DrawWideCaption reads Caption and ShortCut from the item.
    DrawWideCaption(ACanvas, ARect, (State & ODS_SELECTED) != 0, TopLevel);
}

void TUniMenuItem::DrawWideCaption(TCanvas* ACanvas, const RECT& ARect, bool Selected, bool TopLevel)
{
    TMenu* menu = Menu();
    bool rightToLeft = menu && menu->RightToLeft();
    UINT alignment = DT_LEFT;
    if (auto* popup = dynamic_cast<TPopupMenu*>(menu)) {
        // Indexed by the popup's alignment value, so the order must match that enumeration.
        static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
        alignment = alignments[popup->Alignment()];
    }
    if (rightToLeft)
        alignment |= DT_RIGHT | DT_RTLREADING;
    if (Selected)
        ACanvas->Brush()->SetColor(clHighlight);
    LOGFONTA font{};
    TMenu::GetMenuFont(font);
    ACanvas->Font()->SetLogFont(font);
    ACanvas->Font()->SetColor(!Enabled() ? clGrayText : Selected ? clHighlightText : clMenuText);

    const RECT area = TMenu::DefaultTextRect(this, ARect);
    const std::wstring caption = Caption();
    const UINT flags = DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | alignment;
    // The first pass only measures, on a copy. In an area 22 high, text 16 high starts (22 - 16) /
    // 2 = 3 below the top.
    RECT measured = area;
    DrawItemText(ACanvas, caption, flags | DT_CALCRECT, Selected, measured);
    RECT text = area;
    text.top += ((area.bottom - area.top) - (measured.bottom - measured.top)) / 2;
    text.bottom = text.top + (measured.bottom - measured.top);
    DrawItemText(ACanvas, caption, flags, Selected, text);
    if (ShortCut() != scNone && !TopLevel) {
        // The shortcut shares the caption's vertical place but sits at the far edge of the item,
        // 10 units inside it.
        RECT keys = text;
        if (rightToLeft) {
            keys.left = ARect.left + 10;
            DrawItemText(ACanvas, WideShortCutToText(ShortCut()), DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | DT_LEFT,
                         Selected, keys);
        } else {
            keys.right = ARect.right - 10;
            DrawItemText(ACanvas, WideShortCutToText(ShortCut()), DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | DT_RIGHT,
                         Selected, keys);
        }
    }
}

int TUniMenuItem::DrawItemText(TCanvas* ACanvas, const std::wstring& Text, UINT Flags, bool Selected, RECT& Rect)
{
    if (TMenuItem::Caption() == "-" || !Win32PlatformIsUnicode)
        return ACanvas->DrawTextEx(UniWideToAnsi(Text), Rect, Flags);
    std::wstring text = Text;
    // DrawText measures an empty line (and a lone hot-key mark) as nothing high.
    if ((Flags & DT_CALCRECT) && (text.empty() || text == L"&"))
        text += L' ';
    ACanvas->Brush()->SetStyle(bsClear);
    // Done for measuring as well as drawing, so the measured width fits the bold text.
    if (Default())
        ACanvas->Font()->SetStyle(ACanvas->Font()->Style() | fsBold);
    auto draw = [&](RECT& R) {
        return DrawTextWideOrAnsi(ACanvas->ToolHandle(), text.data(), static_cast<int>(text.size()), &R, Flags);
    };
    // A disabled item looks engraved: a light copy one unit right and down, then the shadow colour
    // over it. A selected item gets no light copy, and where highlight and shadow are the same
    // colour its text turns light, or it would vanish into the background.
    if (!Enabled() && !(Flags & DT_CALCRECT)) {
        if (!Selected) {
            RECT embossed = Rect;
            OffsetRect(&embossed, 1, 1);
            ACanvas->Font()->SetColor(clBtnHighlight);
            draw(embossed);
        }
        bool same = ColorToRGB(clHighlight) == ColorToRGB(clBtnShadow);
        ACanvas->Font()->SetColor(Selected && same ? clBtnHighlight : clBtnShadow);
    }
    return draw(Rect);
}

void TUniMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height)
{
    if (TMenuItem::Caption() == "-" || !Win32PlatformIsUnicode) {
        TMenuItem::MeasureItem(ACanvas, Width, Height);
        return;
    }
    const TMenuMeasureItemEvent handler = OnMeasureItem();
    // The handler is held back so that it runs once, at the end, with the corrected width.
    SetOnMeasureItem(nullptr);
    try {
        TMenuItem::MeasureItem(ACanvas, Width, Height);
    } catch (...) {
        SetOnMeasureItem(handler);
        throw;
    }
    SetOnMeasureItem(handler);
    auto width = [&](const std::wstring& Text) {
        RECT r{0, 0, 0, 0};
        DrawItemText(ACanvas, Text, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP, false, r);
        return static_cast<int>(r.right - r.left);
    };
    // The framework has counted the ANSI text, so only the difference is added: 52 wide against 40
    // ANSI adds 12. The shortcut below is handled the same way.
    Width += width(Caption()) - width(UniAnsiToWide(TMenuItem::Caption()));
    if (ShortCut() != scNone)
        Width += width(WideShortCutToText(ShortCut())) - width(UniAnsiToWide(ShortCutToText(ShortCut())));
    if (handler)
        handler(this, ACanvas, Width, Height);
}

TMenuActionLink* TUniMenuItem::CreateActionLink()
{
    return new TUniMenuActionLink(this);
}

void TUniMenuItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (action && dynamic_cast<IWideAction*>(action)) {
        // With CheckDefaults only empty texts are filled, so this step leaves a text the item
        // already has.
        if (!CheckDefaults || Caption().empty())
            SetCaption(GetActionWideCaption(action));
        if (!CheckDefaults || Hint().empty())
            SetHint(GetActionWideHint(action));
    }
    TMenuItem::ActionChange(Sender, CheckDefaults);
}

bool TUniMenuItem::IsCaptionStored() const
{
    return !ActionLink() || !ActionLink()->IsCaptionLinked();
}

bool TUniMenuItem::IsHintStored() const
{
    return !ActionLink() || !ActionLink()->IsHintLinked();
}

const TPropList& TUniMenuItem::PublishedProperties() const
{
    // Built once at the first call and shared by all instances; the Stored callbacks get their
    // object as an argument and do not keep this.
    static const TPropList List = [this] {
        TPropInfo caption = WideStringProp<TUniMenuItem>("Caption", &TUniMenuItem::Caption, &TUniMenuItem::SetCaption,
                                                         std::wstring());
        caption.Stored = [](TPersistent* Obj) { return static_cast<TUniMenuItem*>(Obj)->IsCaptionStored(); };
        TPropInfo hint =
            WideStringProp<TUniMenuItem>("Hint", &TUniMenuItem::Hint, &TUniMenuItem::SetHint, std::wstring());
        hint.Stored = [](TPersistent* Obj) { return static_cast<TUniMenuItem*>(Obj)->IsHintStored(); };
        return InheritProperties(TMenuItem::PublishedProperties(), {caption, hint});
    }();
    return List;
}

void TUniMenuItem::DefineProperties(TFiler* Filer)
{
    TMenuItem::DefineProperties(Filer);
    AddWideFormProperties(Filer, this);
}

// ---- TUniMenuActionLink ----------------------------------------------------------------------

bool TUniMenuActionLink::IsCaptionLinked() const
{
    // Case and hot keys do not break the link: "&Open" and "open" still count as the same.
    return TMenuActionLink::IsCaptionLinked() &&
           SameCaptionText(Item()->Caption(), GetActionWideCaption(CustomAction()));
}

bool TUniMenuActionLink::IsHintLinked() const
{
    return TMenuActionLink::IsHintLinked() && Item()->Hint() == GetActionWideHint(CustomAction());
}

void TUniMenuActionLink::SetCaption(const std::string& Value)
{
    // A caption that differs from the action's is the item's own and is not overwritten.
    if (IsCaptionLinked())
        Item()->SetCaption(GetActionNewCaption(CustomAction(), UniAnsiToWide(Value)));
}

void TUniMenuActionLink::SetHint(const std::string& Value)
{
    if (IsHintLinked())
        Item()->SetHint(GetActionNewHint(CustomAction(), UniAnsiToWide(Value)));
}

// ---- The menu bar and the popup list ---------------------------------------------------------

void RefreshMenuBar(TMenu* Menu)
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    bool nt5 = GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
    // Only Windows NT from major version 5 on, or a system enabled for Middle East languages, goes
    // further.
    if (!nt5 && !GetSystemMetrics(SM_MIDEASTENABLED))
        return;
    TMenuItem* items = Menu->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Visible()) {
            if (auto* item = dynamic_cast<TUniMenuItem*>(items->Items(i)))
                item->UpdateNativeString();
            // The search ends at the first visible item even when it is not a TUniMenuItem.
            return;
        }
}

void TUniPopupList::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_MENUSELECT) {
        TMenuItem* item = nullptr;
        UINT flags = HIWORD(Message.WParam);
        auto* selected = reinterpret_cast<HMENU>(Message.LParam);
        for (int i = 0; i < Count() && !item; ++i) {
            // For an item that opens a submenu the low word is its position in the selected menu,
            // otherwise it is the command identifier.
            if (flags & MF_POPUP)
                item = Items(i)->FindItemByHandle(GetSubMenu(selected, LOWORD(Message.WParam)));
            else
                item = Items(i)->FindItem(LOWORD(Message.WParam));
        }
        std::wstring hint;
        if (auto* wide = dynamic_cast<TUniMenuItem*>(item))
            hint = wide->Hint();
        else if (item)
            hint = UniAnsiToWide(item->Hint());
        if (UniApplication)
            UniApplication->SetHint(GetLongHintPart(hint));
    } else if (Message.Msg == WM_ENTERMENULOOP) {
        PopupList = FSavedPopupList;
        for (int i = 0; i < Count(); ++i)
            RefreshMenuBar(Items(i));
    }
    TPopupList::WndProc(Message);
}

void StartUniMenus()
{
    UniPopupList = new TUniPopupList;
}

void StopUniMenus()
{
    if (!UniPopupList)
        return;
    // The global is given back before the delete, or it would be left pointing at a destroyed
    // list.
    if (PopupList == UniPopupList)
        PopupList = UniPopupList->SavedPopupList();
    delete UniPopupList;
    UniPopupList = nullptr;
}
