/*
 * Keeps the named theme classes with their shared, reference-counted instances, and one set of
 * system facts (colour depth, flat menus, visual-style handles, menu colours) for painting code to
 * read. Both sit in function-local statics that the free functions and the manager share. A system
 * change reaches the manager's hidden window, which rebuilds those facts before it broadcasts, so
 * a listener reacting to the message reads the new values. StartThmThemes must run before classes
 * are registered, because it empties the registry, and StopThmThemes ends the manager before the
 * theme instances.
 */
#include "ui/theme/ThmThemes.h"

#include "framework/Forms.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"
#include "ui/theme/ThmUtils.h"
#include "ui/theme/ThmUxThemes.h"
#include "ui/toolbar/TbrCommon.h"

#include <memory>
#include <utility>

namespace {

// Registering a class can move the vector's storage, so a reference to an entry must not be kept
// across code that may register one.
std::vector<TThemeRegistration>& Registry()
{
    static std::vector<TThemeRegistration> registry;
    return registry;
}

TThemeEnvironment& Environment()
{
    static TThemeEnvironment environment;
    return environment;
}

// The visual-style colour properties of a class part: fill and text.
constexpr int kFillColorProp = 3802;
constexpr int kTextColorProp = 3803;

// The active flag is tested before the handle is used, since the handles mean nothing once the
// styles are closed. The mask keeps the three colour bytes, so the result is a plain RGB value and
// not a system colour index. A failed query also gives Default.
TColor ToolbarColorOr(TColor Default, int Property)
{
    const TThemeEnvironment& env = Environment();
    COLORREF color = 0;
    if (env.VisualStylesActive &&
        VisualStyles().GetThemeColor(env.Handles[vsToolbar], 0, 0, Property, &color) == S_OK)
        return static_cast<TColor>(color & 0xFFFFFF);
    return Default;
}

} // namespace

// The order must match TVisualStyleClass, because one index picks both the name to open and the
// slot for its handle: vsToolbar is 3, and entry 3 is TOOLBAR.
const wchar_t* const VisualStyleClassNames[vsClassCount] = {L"BUTTON", L"SCROLLBAR", L"REBAR",    L"TOOLBAR",
                                                            L"WINDOW", L"COMBOBOX",  L"EXPLORERBAR", L"STATUS",
                                                            L"SPIN",   L"TAB"};

// An enabled item with hover 1 or 2 is hot; a disabled one with hover 2 is not, only with hover 1.
bool IsItemHot(const TThemeItemInfo& Item)
{
    return (Item.Enabled && Item.Hover != hvNone) || (!Item.Enabled && Item.Hover == hvDisabledHot);
}

// ---- TThmTheme --------------------------------------------------------------------------

TThmTheme::TThmTheme(const std::string& Name) : FName(Name) {}

// The call is virtual, so a theme class that overrides ViewColorOf alone gets a matching answer
// here too.
TColor TThmTheme::GetToolbarViewColor()
{
    return ViewColorOf(vkToolbar);
}

// The value-returning bodies from here on have no return statement: they rely on AbstractError
// leaving by exception.
POINT TThmTheme::ImageOffsetOf(TCanvas*, const TThemeItemInfo&, TImageList*) { AbstractError(); }
TColor TThmTheme::ItemColorOf(const TThemeItemInfo&) { AbstractError(); }
TColor TThmTheme::ItemTextColorOf(const TThemeItemInfo&) { AbstractError(); }
TColor TThmTheme::ItemImageBackColor(const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::GetMarginsById(int, TThemeMargins&) { AbstractError(); }
int TThmTheme::GetReservedCode() { AbstractError(); }
void TThmTheme::ViewBorderOf(int32_t, POINT&) { AbstractError(); }
TColor TThmTheme::ViewColorOf(int32_t) { AbstractError(); }
void TThmTheme::ViewMarginsOf(int32_t, TThemeMargins&) { AbstractError(); }
void TThmTheme::PaintBackground(TCanvas*, const RECT&, const RECT&, const RECT&, TColor, bool, int32_t)
{
    AbstractError();
}
void TThmTheme::PaintButtonFace(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintItemCaption(TCanvas*, const RECT&, const TThemeItemInfo&, const std::string&, UINT, bool)
{
    AbstractError();
}
void TThmTheme::PaintCheckGlyph(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintChevronButton(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::DrawEditFrame(TCanvas*, const RECT&, const TThemeItemInfo&, const TThemeEditInfo&)
{
    AbstractError();
}
void TThmTheme::DrawEditButton(TCanvas*, const RECT&, const TThemeItemInfo&, const TThemeEditButton&)
{
    AbstractError();
}
void TThmTheme::PaintDockBackground(TCanvas*, const RECT&, const RECT&, int) { AbstractError(); }
void TThmTheme::PaintDockPanelFrame(TCanvas*, const RECT&, const TThemeDockPanelFrame&) { AbstractError(); }
void TThmTheme::PaintDropDownGlyph(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintFloatingFrame(TCanvas*, const RECT&, const TThemeFloatingFrame&) { AbstractError(); }
void TThmTheme::PaintEditBorder(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintItemImage(TCanvas*, const RECT&, const TThemeItemInfo&, TImageList*, int) { AbstractError(); }
void TThmTheme::DrawCaptionButton(TCanvas*, const RECT&, const TThemeItemInfo&, int) { AbstractError(); }
void TThmTheme::PaintMenuItemFace(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintMenuItemHighlight(TCanvas*, const RECT&, const TThemeItemInfo&) { AbstractError(); }
void TThmTheme::PaintScrollArrow(TCanvas*, const RECT&, int, bool) { AbstractError(); }
void TThmTheme::PaintPopupFrame(TCanvas*, const RECT&, const TThemePopupFrame&) { AbstractError(); }
void TThmTheme::PaintSeparatorLine(TCanvas*, const RECT&, const TThemeItemInfo&, bool, bool) { AbstractError(); }
void TThmTheme::PaintToolWindowFrame(TCanvas*, const RECT&, const TThemeToolWindowFrame&) { AbstractError(); }
void TThmTheme::PaintCheckOrRadio(TCanvas*, const RECT&, int, int, int) { AbstractError(); }
void TThmTheme::PaintStatusBarPart(TCanvas*, const RECT&, int) { AbstractError(); }

void TThmTheme::PaintTabBody(TCanvas* Canvas, const RECT& Rect, int PartId, int StateId)
{
    const TThemeEnvironment& env = Environment();
    if (env.VisualStylesActive)
        VisualStyles().DrawThemeBackground(env.Handles[vsTab], Canvas->Handle(), PartId, StateId, &Rect, nullptr);
    else
        FillRectColor(Canvas->Handle(), Rect, Canvas->Brush()->Color());
}

int TThmTheme::GetIntegerMetric(int) { AbstractError(); }
bool TThmTheme::GetBooleanMetric(int) { AbstractError(); }

// ---- Registry -------------------------------------------------------------------------

void RegisterThemeClass(const std::string& Name, const TThmThemeClass* ThemeClass)
{
    if (Name.empty() || !ThemeClass)
        throw EThemeError("Cannot register theme");
    // The check goes through CompareText, so a name differing only in case counts as a duplicate.
    // It comes before the append, which keeps a refused registration from changing the list.
    if (FindThemeIndex(Name) >= 0)
        throw EThemeError("Theme " + Name + " is already registered");
    Registry().push_back({Name, ThemeClass, nullptr, 0});
}

int FindThemeIndex(const std::string& Name)
{
    const std::vector<TThemeRegistration>& registry = Registry();
    for (size_t i = 0; i < registry.size(); ++i)
        if (CompareText(registry[i].Name, Name) == 0)
            return static_cast<int>(i);
    return -1;
}

TThmTheme* AcquireTheme(const std::string& Name)
{
    const int index = FindThemeIndex(Name);
    if (index < 0)
        throw EThemeError("Unknown theme " + Name);
    // The entry is indexed afresh at each use instead of held by reference, because Create or
    // Dispatch runs theme code that could register another class and move the vector.
    if (Registry()[index].RefCount == 0) {
        Assert(Registry()[index].Instance == nullptr, "A theme nobody holds has an instance");
        // Until it is stored the new theme is ours: a failing creation or first notification
        // frees it and leaves the registration as it was.
        std::unique_ptr<TThmTheme> theme(Registry()[index].ThemeClass->Create(Name));
        // Without an Application object the theme is told 0, the same as for an inactive one.
        TMessage message{WM_THEMENOTIFY, static_cast<WPARAM>(Application && Application->Active() ? 1 : 0), 0, 0};
        theme->Dispatch(message);
        Registry()[index].Instance = theme.release();
    }
    // The count rises only after creation and notification succeeded, so a count above 0 goes with
    // a stored instance.
    TThemeRegistration& r = Registry()[index];
    ++r.RefCount;
    return r.Instance;
}

// The entry is found by instance pointer, not by name. With two holders, the first release takes
// the count from 2 to 1 and leaves the caller's variable as it is; the second frees the theme and
// clears the variable. A null Theme ends in an exception.
void ReleaseThemeRef(TThmTheme*& Theme)
{
    std::vector<TThemeRegistration>& registry = Registry();
    for (TThemeRegistration& r : registry) {
        if (r.Instance != Theme)
            continue;
        if (r.RefCount < 1)
            throw EThemeError("Cannot release theme " + r.Name);
        if (--r.RefCount == 0) {
            // The registration and the caller's variable are both cleared before the theme's
            // destructor runs at the end of this block, so code called from it finds no half-dead
            // instance.
            std::unique_ptr<TThmTheme> freed(std::exchange(r.Instance, nullptr));
            Theme = nullptr;
        }
        return;
    }
    throw EThemeError("Cannot release theme");
}

int ThemeRegistrationCount()
{
    return static_cast<int>(Registry().size());
}

const TThemeRegistration& ThemeRegistration(int Index)
{
    // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
    return Registry().at(static_cast<size_t>(Index));
}

// ---- Environment ------------------------------------------------------------------------

const TThemeEnvironment& ThemeEnvironment()
{
    return Environment();
}

bool IsLowColor(int BitsPerPixel, int Planes)
{
    // One plane of 8 bits gives 8 and is low colour; one plane of 16 bits is not.
    return BitsPerPixel * Planes < 12;
}

// Style 1 matters only when the system's menus are flat, and style 2 only when they are not. Style
// 0 follows the system: flat menus on or off, with the standard menu colours either way.
TMenuColors MenuColorsFor(bool SystemFlat, int MenuStyle, TColor ToolbarFillColor, TColor ToolbarTextColor)
{
    if (SystemFlat)
        return MenuStyle == 1 ? TMenuColors{false, ToolbarFillColor, ToolbarTextColor}
                              : TMenuColors{true, clMenu, clMenuText};
    return MenuStyle == 2 ? TMenuColors{true, clWindow, clWindowText} : TMenuColors{false, clMenu, clMenuText};
}

// ---- Manager ----------------------------------------------------------------------------

TThmThemeManager* ThemeManager = nullptr;

TThmThemeManager::TThmThemeManager()
{
    // The window comes first because opening the visual-style handles needs its handle.
    FHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    try {
        UpdateThemeEnvironment();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handles and the window are
        // given back here.
        CloseVisualStyleHandles();
        DeallocateHWnd(FHandle);
        throw;
    }
}

TThmThemeManager::~TThmThemeManager()
{
    CloseVisualStyleHandles();
    DeallocateHWnd(std::exchange(FHandle, nullptr));
    FListeners = {};
    CloseVisualStyleHandles();
}

void TThmThemeManager::AddThemeListener(TThemeListener* Listener)
{
    FListeners.Add(Listener);
}

void TThmThemeManager::RemoveThemeListener(TThemeListener* Listener)
{
    FListeners.Remove(Listener);
}

LRESULT TThmThemeManager::BroadcastMessage(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage message{Msg, WParam, LParam, 0};
    if (FListeners.Count() == 0)
        return 0;
    // Listeners share the record, so each sees the Result left by those before it, and the last
    // value written is returned.
    FListeners.ForEach([&](TThemeListener* Listener) { Listener->Dispatch(message); });
    return message.Result;
}

void TThmThemeManager::BroadcastThemeChange()
{
    if (FListeners.Count() == 0)
        return;
    // These are three full passes: the whole list has handled one code before anyone gets the
    // next. Themes have therefore recomputed their colours before controls refresh from them.
    BroadcastMessage(WM_THEMENOTIFY, tcBeforeChange, 0);
    BroadcastMessage(WM_THEMENOTIFY, tcThemeUpdate, 0);
    BroadcastMessage(WM_THEMENOTIFY, tcAfterChange, 0);
}

// The order matters: the toolbar colours are read through the newly opened handles, and the menu
// colours are derived last from the toolbar colours and the flat-menu setting.
void TThmThemeManager::UpdateThemeEnvironment()
{
    TThemeEnvironment& env = Environment();
    RecreateWorkObjects();
    {
        // The inner scope gives the screen's device context back at once. If none could be had,
        // the display counts as not low colour.
        TWindowDC screen;
        env.LowColor = screen && IsLowColor(GetDeviceCaps(screen.Get(), BITSPIXEL), GetDeviceCaps(screen.Get(), PLANES));
    }
    env.BtnFaceIsWhite = GetSysColor(COLOR_BTNFACE) == 0xFFFFFF;
    // Opening overwrites the handle slots, so the old handles must be closed first or they would
    // leak.
    CloseVisualStyleHandles();
    OpenVisualStyleHandles();
    env.ToolbarFillColor = ToolbarColorOr(clBtnFace, kFillColorProp);
    env.ToolbarTextColor = ToolbarColorOr(clBtnText, kTextColorProp);
    // Flat menus as the system shows them: the setting's value, not whether it could be read.
    env.SystemFlat = IsXPOrLater() && FlatMenusActive();
    const TMenuColors menu = MenuColorsFor(env.SystemFlat, FMenuStyle, env.ToolbarFillColor, env.ToolbarTextColor);
    env.FlatMenus = menu.FlatMenus;
    env.MenuColor = menu.MenuColor;
    env.MenuTextColor = menu.MenuTextColor;
}

void TThmThemeManager::OpenVisualStyleHandles()
{
    TThemeEnvironment& env = Environment();
    env.VisualStylesActive = false;
    if (!IsXPOrLater() || !FVisualStylesSwitch)
        return;
    try {
        BindVisualStyles();
        // The flag is set before any handle is opened because closing skips CloseThemeData without
        // it; a failure halfway through the loop can then still close the handles already opened.
        env.VisualStylesActive = VisualStylesUsable();
        if (env.VisualStylesActive)
            for (int i = 0; i < vsClassCount; ++i)
                env.Handles[i] = VisualStyles().OpenThemeData(FHandle, VisualStyleClassNames[i]);
    } catch (...) {
        // The exception stops here: a failure to bind or open leaves the styles inactive, and
        // painting takes the classic path.
        CloseVisualStyleHandles();
    }
}

void TThmThemeManager::CloseVisualStyleHandles()
{
    TThemeEnvironment& env = Environment();
    for (HTHEME& handle : env.Handles) {
        if (env.VisualStylesActive && handle)
            VisualStyles().CloseThemeData(handle);
        handle = nullptr;
    }
    // Closing a handle calls into the library, so unbinding waits until the loop is done. The flag
    // is cleared last because the loop tests it.
    UnbindVisualStyles();
    env.VisualStylesActive = false;
}

void TThmThemeManager::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_THEMECHANGED:
        UpdateThemeEnvironment();
        ClearObjectCache();
        BroadcastThemeChange();
        break;
    case WM_ACTIVATEAPP:
        BroadcastMessage(WM_THEMENOTIFY, Message.WParam ? tcAppActivated : tcAppDeactivated, 0);
        break;
    }
    // Handled messages also go on to the default procedure, and its answer replaces any earlier
    // Result.
    Message.Result = DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void AddThemeListener(TThemeListener* Listener)
{
    if (ThemeManager)
        ThemeManager->AddThemeListener(Listener);
}

void RemoveThemeListener(TThemeListener* Listener)
{
    // A listener that outlives the manager can still take itself off without harm.
    if (ThemeManager)
        ThemeManager->RemoveThemeListener(Listener);
}

void StartThmThemes()
{
    Registry().clear();
    // If the constructor throws, the assignment never happens and ThemeManager stays null.
    ThemeManager = new TThmThemeManager;
}

void StopThmThemes()
{
    // The pointer is cleared before the manager is destroyed, so theme destructors below that
    // remove themselves as listeners do nothing. Instances are then deleted whatever their count,
    // so a holder must not use its theme after this.
    delete std::exchange(ThemeManager, nullptr);
    // Themes still held when the layer stops go with their registrations.
    for (TThemeRegistration& r : Registry())
        delete std::exchange(r.Instance, nullptr);
    Registry().clear();
}
