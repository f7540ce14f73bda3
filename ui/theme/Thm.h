// The themed controls' side of the layer: the nexus holds the active theme and relays every
// theme notification to the themed controls; the routines with which a themed control finds
// the colour it stands on and paints what lies behind it.
//
// A themed container answers WM_GETVIEWKIND with its view kind and WM_GETEFFECTIVECOLOR with
// the colour it really paints (which differs from its Color when that is clNone): its children
// ask it through GetViewKindOf and GetEffectiveColor. PaintParentBackground asks the parent to
// erase into the child's DC first (WM_ERASEBKGND with WParam = LParam = DC marks the request as
// a child's), so a parent that paints a pattern continues it behind the child.
//
// TThmToolWindow is the toolbar library's tool window painted through the active theme: its
// docked frame, its background and, floating, the frame of its TThmFloatingWindowParent. With
// Color clNone it paints the theme's colour for its view kind and hands that colour to its
// children (CM_PARENTCOLORCHANGED with WParam 1), also to a child inserted later. Between the
// theme notifications 1 and 3 its arrangements wait; at 3 it takes the new colour and frame.
// A floating parent with SnapDistance above 0 snaps its edges to the monitor's work area when it
// is moved (never when it is resized).
//
// The layer's start also starts a thread, once per process on NT 5.0 or later, that plays no
// sound after 250 ms, so that the sound system is loaded before the first menu sound. It is
// made suspended and resumed only once its handle is stored: it closes that handle itself.
//
// Each themed control registers with AddControlListener in its constructor and leaves with
// RemoveControlListener in its destructor; the nexus registers itself with the theme manager.
// When the manager broadcasts WM_THEMENOTIFY, the nexus passes the code on to every control
// as WM_CONTROLTHEMENOTIFY through Perform, so it reaches the control's WindowProc. A control
// removed during the relay is not reached by it afterwards.
#pragma once

#include "ui/theme/ThmThemes.h"
#include "ui/toolbar/TbrToolWindow.h"

#include <windows.h>

#include <cstdint>
#include <string>

class TControl;
class TWinControl;

// Answered by themed containers; WParam and LParam 0 on entry.
constexpr UINT WM_GETVIEWKIND = WM_USER + 237;      // Result: the view kind, 0 when not answered
constexpr UINT WM_GETEFFECTIVECOLOR = WM_USER + 238; // WParam: the colour painted; Result 1 when answered

class TThmNexus : public TThemeListener
{
public:
    // Acquires the theme Name as the active theme and listens to the manager.
    explicit TThmNexus(const std::string& Name);
    ~TThmNexus() override;
    std::string ClassName() const override { return "TThmNexus"; }

    TThmTheme* ActiveTheme() const { return FActiveTheme; }
    // A control is listed once however often it is added.
    void AddControlListener(TControl* Control);
    void RemoveControlListener(TControl* Control);
    int ControlCount() const { return FControls.Count(); }
    void Dispatch(TMessage& Message) override;

private:
    TListenerList<TControl> FControls;
    TThmTheme* FActiveTheme = nullptr;
};

// The layer's nexus, made at start-up with the built-in theme; nullptr before.
extern TThmNexus* Nexus;
// The unit's start and exit, run by the layer's start-up only: the sound warm-up thread
// started, "Default" registered and the nexus made with it (so the default theme is made then,
// with one reference), the menu animation object made with style 1; the nexus freed, which
// frees the theme, and the animation object freed.
void StartThm();
void StopThm();
// Forward to Nexus; nothing without one.
void AddControlListener(TControl* Control);
void RemoveControlListener(TControl* Control);

// The nexus's theme; nullptr while the layer is not started.
TThmTheme* ActiveTheme();

// ---- Colour routines ----------------------------------------------------------------------

// nullptr: clBtnFace; a control that answers WM_GETEFFECTIVECOLOR: its answer; else its Color.
TColor GetEffectiveColor(TControl* Control);
// nullptr: 0; else the answer to WM_GETVIEWKIND.
int32_t GetViewKindOf(TControl* Control);
// Paints into DC (Control's client coordinates) what lies behind Control within Rect: what the
// parent erases there; else a dock's background; else the parent's effective colour (clBtnFace
// without a parent).
void PaintParentBackground(TControl* Control, HDC DC, const RECT& Rect);
// Has the frame computed again (client size kept) and the window repainted.
void RecalcFrame(TWinControl* Control);
// The theme's text colour of a toolbar item: enabled or not, hot or not.
TColor GetLabelTextColor(bool Enabled, bool Hot);
// The same by a flags word: bit 0 disabled, 1 hot, 2 pushed, 3 checked; bits 8-11 the view:
// 0 toolbar (toolbar-style item), 1 dock panel, 2 status bar, any other none.
constexpr unsigned ltDisabled = 0x1, ltHot = 0x2, ltPushed = 0x4, ltChecked = 0x8;
constexpr unsigned ltDockPanel = 0x100, ltStatusBar = 0x200;
TColor GetLabelTextColorOf(unsigned Flags);

// ---- Themed tool window ---------------------------------------------------------------------

class TThmToolWindow : public TTbrToolWindow
{
public:
    explicit TThmToolWindow(TComponent* AOwner);
    ~TThmToolWindow() override;
    std::string ClassName() const override { return "TThmToolWindow"; }
    const TPropList& PublishedProperties() const override;

    // Color (default clNone) and DblClickUndock (default false) are the dockable window's.
    // Never negative; a floating parent of the themed kind gets the value too.
    int SnapDistance() const { return FSnapDistance; }
    void SetSnapDistance(int Value);
    // The colour painted: Color, or with clNone the theme's colour of the view kind.
    TColor EffectiveColor() const { return FEffectiveColor; }

    void SetParent(TWinControl* AParent) override;
    void FloatingBorderSize(SIZE& Size) override;
    TTbrFloatingWindowParent* NewFloatingWindowParent() override;
    void PaintNonClientArea(bool DrawToDC, HDC DC, HRGN Clip) override;
    // The record PaintToolWindowFrame paints the docked frame from.
    virtual void GetToolWindowFrame(TThemeToolWindowFrame& Frame);

protected:
    void WndProc(TMessage& Message) override;
    void ColorChanged() override;

private:
    void UpdateEffectiveColor();
    // CM_PARENTCOLORCHANGED (1, EffectiveColor) to every child.
    void BroadcastColor();
    void WMEraseBkgnd(TMessage& Message);
    void WMControlThemeNotify(TMessage& Message);

    TColor FEffectiveColor = clNone;
    int FSnapDistance = 0;
};

class TThmFloatingWindowParent : public TTbrFloatingWindowParent
{
public:
    explicit TThmFloatingWindowParent(TComponent* AOwner);
    std::string ClassName() const override { return "TThmFloatingWindowParent"; }

    // The mouse is over the close button.
    bool CloseHot() const { return FCloseHot; }
    int SnapDistance() const { return FSnapDistance; }
    void SetSnapDistance(int Value) { FSnapDistance = Value; }

    void DrawFloatingNCArea(bool DrawToDC, HDC DC, HRGN Clip, unsigned Parts) override;
    void WndProc(TMessage& Message) override;

private:
    void SetCloseHot(bool Value);
    void WMNCMouseMove(TMessage& Message);
    void WMWindowPosChanging(TMessage& Message);

    bool FCloseHot = false;
    int FSnapDistance = 0;
};

// The edges of a window at Rect (screen) moved onto those of WorkArea within SnapDistance:
// right, bottom, left, then top. Returns the new top-left.
POINT SnapToWorkArea(const RECT& Rect, const RECT& WorkArea, int SnapDistance);

// ---- Menu animation ---------------------------------------------------------------------------

// The style a system gives for the Requested one (0-255): stepped down into what it supports,
// 0-5 on NT 5.0 or later, 0-4 on Windows 98 or later of the 9x family, 0 otherwise (Platform
// and version as GetVersionEx answers them).
int MenuAnimationStyleFor(int Requested, DWORD Platform, DWORD Major, DWORD Minor);

class TThmMenuAnimation : public TObject
{
public:
    explicit TThmMenuAnimation(int Style);
    std::string ClassName() const override { return "TThmMenuAnimation"; }
    int Style() const { return FStyle; }
    // 0-255: stepped down to the highest style the system supports.
    void SetStyle(int Value);

private:
    int FStyle = 0;
};

// Made with style 1 by the layer's start; nullptr before and after.
extern TThmMenuAnimation* MenuAnimation;

// ---- Sound warm-up thread ---------------------------------------------------------------------

// Whether this process has started the thread.
bool SoundWarmUpStarted();
// For tests: the next start makes a thread again; Hook runs in the creating thread right after
// the thread is made (nullptr: none); the handle made and the one the thread closed (nullptr
// until it has).
void RearmSoundWarmUp();
void SetSoundWarmUpCreatedHook(void (*Hook)());
HANDLE SoundWarmUpCreatedHandle();
HANDLE SoundWarmUpClosedHandle();
