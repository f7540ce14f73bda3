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
// Each themed control registers with AddControlListener in its constructor and leaves with
// RemoveControlListener in its destructor; the nexus registers itself with the theme manager.
// When the manager broadcasts WM_THEMENOTIFY, the nexus passes the code on to every control
// as WM_CONTROLTHEMENOTIFY through Perform, so it reaches the control's WindowProc. A control
// removed during the relay is not reached by it afterwards.
#pragma once

#include "ui/theme/ThmThemes.h"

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
// The unit's start and exit, run by the layer's start-up only: "Default" registered and the
// nexus made with it (so the default theme is made then, with one reference); the nexus freed,
// which frees the theme.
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
