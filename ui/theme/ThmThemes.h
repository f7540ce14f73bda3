// Themes: the records controls describe an item with, the abstract theme every themed control
// paints through, the registry that shares one instance per theme name, and the theme manager
// that watches the system and tells its listeners.
//
// A theme is made from a name through its class object (ThemeClassOf<T>), the way a class
// reference makes an object; AcquireTheme makes it for its first holder and sends it
// WM_THEMENOTIFY with the application's Active flag; ReleaseThemeRef frees it with its last.
// A registry call that fails changes nothing.
//
// The manager's hidden window hears colour, display and visual-style changes: each recomputes
// the theme environment (UpdateThemeEnvironment), empties the GDI object cache and broadcasts
// WM_THEMENOTIFY codes 1, 2 and 3 to the listeners, in list order; activation of the
// application broadcasts code 4 or 5. Listeners are objects, not windows: they derive from
// TThemeListener and take the message in Dispatch. A listener removed while a broadcast runs
// is not called after its removal.
//
// The environment's visual styles are active only while the library is bound, usable and its
// handles are open: closing the handles always ends them, so no painting rule ever calls into
// an unloaded library.
#pragma once

#include "framework/Graphics.h"
#include "framework/Messages.h"
#include "framework/System.h"

#include <windows.h>
#include <uxtheme.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TImageList;

// ---- Notifications ------------------------------------------------------------------------

constexpr UINT WM_THEMENOTIFY = WM_USER + 312;        // to theme listeners
constexpr UINT WM_CONTROLTHEMENOTIFY = WM_USER + 314; // to themed controls
constexpr int tcBeforeChange = 1;                     // a system change is being applied
constexpr int tcThemeUpdate = 2;                      // themes recompute their cached colours
constexpr int tcAfterChange = 3;                      // controls refresh sizes, colours and paint
constexpr int tcAppActivated = 4;
constexpr int tcAppDeactivated = 5;

// ---- What a control asks the theme to paint ---------------------------------------------------

// View kinds: the kind of view an item sits in.
constexpr int32_t vkToolbar = 0x1000;
constexpr int32_t vkPopup = 0x2000;
constexpr int32_t vkDockPanel = 0x4000;
constexpr int32_t vkStatusBar = 0x10000;
// ...with vkToolbar:
constexpr int32_t vkMenuBar = 0x0002;
constexpr int32_t vkToolWindow = 0x0004;
constexpr int32_t vkButtonLook = 0x0200; // edges shown even when idle
constexpr int32_t vkResizable = 0x0400;
constexpr int32_t vkFloating = 0x0800;
// ...with vkPopup:
constexpr int32_t vkMenuPopup = 0x0001;
constexpr int32_t vkWindowColorPopup = 0x0002;
constexpr int32_t vkToolbarColorPopup = 0x0004;
constexpr int32_t vkMenuColorPopup = 0x0008;

// Item options.
constexpr int32_t ioToolbarStyle = 0x01; // as opposed to menu style
constexpr int32_t ioSubmenuArrow = 0x04;
constexpr int32_t ioSplitDropDown = 0x08; // a menu item with a separate drop-down part
constexpr int32_t ioShowFrame = 0x10;     // the button frame even when idle
constexpr int32_t ioWindowActive = 0x20;

// Hover values.
constexpr uint8_t hvNone = 0;
constexpr uint8_t hvDisabledHot = 1; // counts as hot also for a disabled item
constexpr uint8_t hvHot = 2;         // hot by mouse or focus

// Split parts.
constexpr uint8_t spPlain = 0;
constexpr uint8_t spWhole = 1;
constexpr uint8_t spMain = 2;
constexpr uint8_t spDropDown = 3;

// One item to paint; value-initialised (all zero) before use.
struct TThemeItemInfo
{
    int32_t ViewKind = 0;
    int32_t Options = 0;
    uint8_t Enabled = 0;
    uint8_t Pushed = 0;
    uint8_t Hover = 0;
    uint8_t Checked = 0;
    int32_t ImageInfo[3] = {}; // the second above 0: the item has an image
    uint8_t Vertical = 0;
    uint8_t SplitPart = 0;
    uint8_t DropDownOpen = 0;
    int32_t ImageStripWidth = 0;
    int32_t Reserved[2] = {};
};

// (Enabled and Hover not 0) or (not Enabled and Hover = 1).
bool IsItemHot(const TThemeItemInfo& Item);

struct TThemeMargins
{
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
};

constexpr int32_t ebDropDown = 1;
constexpr int32_t ebSpin = 2;
// Edit button states: disabled, hot, pushed (a spin button's upper half), lower half pushed.
constexpr int32_t ebsDisabled = 1, ebsHot = 2, ebsPushed = 4, ebsLowerPushed = 8;

struct TThemeEditButton
{
    int32_t Kind = 0;
    int32_t State = 0;
};

struct TThemeEditInfo
{
    int32_t LeftButtonWidth = 0;
    int32_t RightButtonWidth = 0;
    TThemeEditButton LeftButton;
    TThemeEditButton RightButton;
};

// The frames windows describe for the frame-painting operations.
struct TThemeToolWindowFrame
{
    HWND WindowHandle = nullptr;
    int32_t ViewKind = 0;
    bool Vertical = false;  // docked at a left or right dock
    bool AllowDrag = false; // the current dock allows dragging
    int BorderStyle = 0;
    POINT BorderSize{};
    int ClientWidth = 0, ClientHeight = 0;
    int DragHandleStyle = 0;
    int CloseButtonState = 0; // bit 0 shown, bit 1 hot, bit 2 pushed
    std::string Caption;
    TColor EffectiveColor = clNone;
};

struct TThemeFloatingFrame
{
    HWND WindowHandle = nullptr;
    HWND DockedHandle = nullptr;
    int32_t ViewKind = 0;
    int ClientWidth = 0, ClientHeight = 0;
    bool ShowCaption = false;
    POINT BorderSize{};
    int CloseButtonState = 0; // 1 shown, 3 hot, 5 pushed
    int RedrawParts = 0;      // bit 0 frame, bit 1 caption, bit 2 close button
    std::string Caption;
    TColor EffectiveColor = clNone;
    bool Active = false;
};

struct TThemeDockPanelFrame
{
    HWND WindowHandle = nullptr;
    int32_t ViewKind = 0;
    bool Vertical = false;
    int CloseButtonState = 0;
    std::string Caption;
    TColor EffectiveColor = clNone;
};

struct TThemePopupFrame
{
    HWND WindowHandle = nullptr;
    int32_t ViewKind = 0;
    TColor EffectiveColor = clNone;
};

// ---- Listeners and themes -----------------------------------------------------------------

// An ordered list of listeners that may change while it is walked, with TList's rules (adding
// twice keeps two entries, removing takes the first): an entry removed during a walk is not
// reached by it afterwards, one added is.
template <typename T>
class TListenerList
{
public:
    void Add(T* Item) { FItems.push_back(Item); }
    void Remove(T* Item)
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == Item) {
                FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
                for (std::ptrdiff_t* walk : FWalks)
                    if (static_cast<std::ptrdiff_t>(i) <= *walk)
                        --*walk;
                return;
            }
    }
    bool Contains(T* Item) const
    {
        for (T* i : FItems)
            if (i == Item)
                return true;
        return false;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    // Calls Fn for every entry, first to last.
    template <typename F>
    void ForEach(F&& Fn)
    {
        std::ptrdiff_t i = 0;
        FWalks.push_back(&i);
        struct TEnd
        {
            std::vector<std::ptrdiff_t*>& Walks;
            ~TEnd() { Walks.pop_back(); }
        } end{FWalks};
        for (; i < static_cast<std::ptrdiff_t>(FItems.size()); ++i)
            Fn(FItems[static_cast<size_t>(i)]);
    }

private:
    std::vector<T*> FItems;
    std::vector<std::ptrdiff_t*> FWalks; // positions of the walks running, innermost last
};

// Whatever the manager broadcasts to: themes, the nexus.
class TThemeListener : public TObject
{
public:
    virtual void Dispatch(TMessage& Message) = 0;
};

// The registry's and the layer's failures.
DECLARE_EXCEPTION(EThemeError, Exception);

// An interchangeable painter. Every operation but GetToolbarViewColor and PaintTabBody is left
// to the theme classes: on a plain TThmTheme they raise EAbstractError.
class TThmTheme : public TThemeListener
{
public:
    explicit TThmTheme(const std::string& Name);
    std::string ClassName() const override { return "TThmTheme"; }
    const std::string& Name() const { return FName; }
    // No handler: a theme class that wants WM_THEMENOTIFY overrides this.
    void Dispatch(TMessage& Message) override {}

    virtual TColor GetToolbarViewColor(); // ViewColorOf(vkToolbar)
    virtual POINT ImageOffsetOf(TCanvas* Canvas, const TThemeItemInfo& Item, TImageList* ImageList);
    virtual TColor ItemColorOf(const TThemeItemInfo& Item);
    virtual TColor ItemTextColorOf(const TThemeItemInfo& Item);
    virtual TColor ItemImageBackColor(const TThemeItemInfo& Item);
    virtual void GetMarginsById(int Id, TThemeMargins& Margins);
    virtual int GetReservedCode();
    virtual void ViewBorderOf(int32_t ViewKind, POINT& Border);
    virtual TColor ViewColorOf(int32_t ViewKind);
    virtual void ViewMarginsOf(int32_t ViewKind, TThemeMargins& Margins);
    virtual void PaintBackground(TCanvas* Canvas, const RECT& DockRect, const RECT& Rect, const RECT& ClipRect,
                                 TColor Color, bool Transparent, int32_t ViewKind);
    virtual void PaintButtonFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void PaintItemCaption(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                  const std::string& Caption, UINT Format, bool Rotated);
    virtual void PaintCheckGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void PaintChevronButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void DrawEditFrame(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                               const TThemeEditInfo& EditInfo);
    virtual void DrawEditButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                const TThemeEditButton& Button);
    virtual void PaintDockBackground(TCanvas* Canvas, const RECT& ClientRect, const RECT& DockRect, int Position);
    virtual void PaintDockPanelFrame(TCanvas* Canvas, const RECT& Rect, const TThemeDockPanelFrame& Frame);
    virtual void PaintDropDownGlyph(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void PaintFloatingFrame(TCanvas* Canvas, const RECT& Rect, const TThemeFloatingFrame& Frame);
    virtual void PaintEditBorder(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void PaintItemImage(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item,
                                TImageList* ImageList, int ImageIndex);
    virtual void DrawCaptionButton(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, int Kind);
    virtual void PaintMenuItemFace(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    virtual void PaintMenuItemHighlight(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item);
    // Direction 1 up, 2 down, 3 left, 4 right.
    virtual void PaintScrollArrow(TCanvas* Canvas, const RECT& Rect, int Direction, bool Pressed);
    virtual void PaintPopupFrame(TCanvas* Canvas, const RECT& Rect, const TThemePopupFrame& Frame);
    virtual void PaintSeparatorLine(TCanvas* Canvas, const RECT& Rect, const TThemeItemInfo& Item, bool Horizontal,
                                    bool Inset);
    virtual void PaintToolWindowFrame(TCanvas* Canvas, const RECT& Rect, const TThemeToolWindowFrame& Frame);
    // Kind 1 check box, 2 radio button; State bit 0 checked, 1 mixed, 2 disabled, 3 hot, 4 pushed.
    virtual void PaintCheckOrRadio(TCanvas* Canvas, const RECT& Rect, int Kind, int State, int Reserved);
    // Part 0 background, 1 pane, 2 last pane, 3 size grip.
    virtual void PaintStatusBarPart(TCanvas* Canvas, const RECT& Rect, int Part);
    // With visual styles the "TAB" class's background; else a fill in the canvas's brush colour.
    virtual void PaintTabBody(TCanvas* Canvas, const RECT& Rect, int PartId, int StateId);
    virtual int GetIntegerMetric(int Index);
    virtual bool GetBooleanMetric(int Index);

private:
    std::string FName;
    int FReserved = 0; // kept for theme classes; nothing reads it
};

// A theme class: makes a theme of its kind from a name.
class TThmThemeClass
{
public:
    virtual TThmTheme* Create(const std::string& Name) const = 0;

protected:
    ~TThmThemeClass() = default;
};

template <typename T>
const TThmThemeClass* ThemeClassOf()
{
    struct TClass final : TThmThemeClass
    {
        TThmTheme* Create(const std::string& Name) const override { return new T(Name); }
    };
    static const TClass theClass;
    return &theClass;
}

// ---- Registry -------------------------------------------------------------------------

struct TThemeRegistration
{
    std::string Name; // kept whole
    const TThmThemeClass* ThemeClass = nullptr;
    TThmTheme* Instance = nullptr;
    int RefCount = 0;
};

// "Cannot register theme" for an empty name or no class; "Theme %s is already registered".
void RegisterThemeClass(const std::string& Name, const TThmThemeClass* ThemeClass);
// Names compare with CompareText; -1 when absent.
int FindThemeIndex(const std::string& Name);
// The shared instance; "Unknown theme " + Name.
TThmTheme* AcquireTheme(const std::string& Name);
// Gives one reference back; the last frees the instance and clears Theme.
void ReleaseThemeRef(TThmTheme*& Theme);
int ThemeRegistrationCount();
const TThemeRegistration& ThemeRegistration(int Index);

// ---- Environment ------------------------------------------------------------------------

enum TVisualStyleClass
{
    vsButton,
    vsScrollBar,
    vsRebar,
    vsToolbar,
    vsWindow,
    vsComboBox,
    vsExplorerBar,
    vsStatus,
    vsSpin,
    vsTab,
    vsClassCount
};
extern const wchar_t* const VisualStyleClassNames[vsClassCount];

struct TThemeEnvironment
{
    bool LowColor = false;
    bool BtnFaceIsWhite = false;
    bool VisualStylesActive = false;
    HTHEME Handles[vsClassCount] = {};
    TColor ToolbarFillColor = clBtnFace;
    TColor ToolbarTextColor = clBtnText;
    bool SystemFlat = false;
    bool FlatMenus = false;
    TColor MenuColor = clMenu;
    TColor MenuTextColor = clMenuText;
};
const TThemeEnvironment& ThemeEnvironment();

// Below 12 bits of colour.
bool IsLowColor(int BitsPerPixel, int Planes);

struct TMenuColors
{
    bool FlatMenus;
    TColor MenuColor;
    TColor MenuTextColor;
};
// The menu colours by the system's flat menus and the manager's menu style (0, 1 or 2).
TMenuColors MenuColorsFor(bool SystemFlat, int MenuStyle, TColor ToolbarFillColor, TColor ToolbarTextColor);

// ---- Manager ----------------------------------------------------------------------------

class TThmThemeManager : public TObject
{
public:
    TThmThemeManager();
    ~TThmThemeManager() override;
    std::string ClassName() const override { return "TThmThemeManager"; }

    HWND Handle() const { return FHandle; }
    bool VisualStylesSwitch() const { return FVisualStylesSwitch; }
    // For tests: the classic road where the system has visual styles. Takes effect at the next
    // environment update.
    void SetVisualStylesSwitch(bool Value) { FVisualStylesSwitch = Value; }
    int MenuStyle() const { return FMenuStyle; }

    // Adding twice keeps two entries; removing takes the first.
    void AddThemeListener(TThemeListener* Listener);
    void RemoveThemeListener(TThemeListener* Listener);
    int ListenerCount() const { return FListeners.Count(); }
    // One record for every listener, first to last; its Result (0 for an empty list).
    LRESULT BroadcastMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    // Codes 1, 2 and 3, when there is a listener.
    void BroadcastThemeChange();

    void UpdateThemeEnvironment();
    void OpenVisualStyleHandles();
    void CloseVisualStyleHandles();

private:
    void WndProc(TMessage& Message);

    bool FVisualStylesSwitch = true;
    int FMenuStyle = 0;
    TListenerList<TThemeListener> FListeners;
    HWND FHandle = nullptr;
};

// Made and freed by the layer's start-up.
extern TThmThemeManager* ThemeManager;
// Forward to ThemeManager; nothing without one.
void AddThemeListener(TThemeListener* Listener);
void RemoveThemeListener(TThemeListener* Listener);

// The unit's start and exit, run by the layer's start-up only: an empty registry and the
// manager; the reverse.
void StartThmThemes();
void StopThmThemes();
