// The themed controls' side of the layer: the nexus holds the active theme and relays every
// theme notification to the themed controls.
//
// Each themed control registers with AddControlListener in its constructor and leaves with
// RemoveControlListener in its destructor; the nexus registers itself with the theme manager.
// When the manager broadcasts WM_THEMENOTIFY, the nexus passes the code on to every control
// as WM_CONTROLTHEMENOTIFY through Perform, so it reaches the control's WindowProc. A control
// removed during the relay is not reached by it afterwards.
#pragma once

#include "ui/theme/ThmThemes.h"

#include <string>

class TControl;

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
