#include "ui/theme/Thm.h"

#include "framework/Controls.h"
#include "ui/theme/ThmDefaultTheme.h"

#include <utility>

TThmNexus* Nexus = nullptr;

TThmNexus::TThmNexus(const std::string& Name)
{
    FActiveTheme = AcquireTheme(Name);
    AddThemeListener(this);
}

TThmNexus::~TThmNexus()
{
    RemoveThemeListener(this);
    if (FActiveTheme)
        ReleaseThemeRef(FActiveTheme);
}

void TThmNexus::AddControlListener(TControl* Control)
{
    if (!FControls.Contains(Control))
        FControls.Add(Control);
}

void TThmNexus::RemoveControlListener(TControl* Control)
{
    FControls.Remove(Control);
}

void TThmNexus::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_THEMENOTIFY)
        return;
    FControls.ForEach([&](TControl* Control) { Control->Perform(WM_CONTROLTHEMENOTIFY, Message.WParam, 0); });
}

void AddControlListener(TControl* Control)
{
    if (Nexus)
        Nexus->AddControlListener(Control);
}

void RemoveControlListener(TControl* Control)
{
    if (Nexus)
        Nexus->RemoveControlListener(Control);
}

void StartThm()
{
    RegisterThemeClass("Default", ThemeClassOf<TThmDefaultTheme>());
    Nexus = new TThmNexus("Default");
}

void StopThm()
{
    delete std::exchange(Nexus, nullptr);
}
