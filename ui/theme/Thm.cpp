#include "ui/theme/Thm.h"

#include "framework/Controls.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmUtils.h"
#include "ui/toolbar/TbrDock.h"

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

TThmTheme* ActiveTheme()
{
    return Nexus ? Nexus->ActiveTheme() : nullptr;
}

// ---- Colour routines ----------------------------------------------------------------------

TColor GetEffectiveColor(TControl* Control)
{
    if (!Control)
        return clBtnFace;
    TMessage message{WM_GETEFFECTIVECOLOR, 0, 0, 0};
    TWndMethod proc = Control->WindowProc(); // a copy: the procedure may replace itself
    proc(message);
    if (message.Result != 0)
        return static_cast<TColor>(message.WParam);
    return Control->Color();
}

int32_t GetViewKindOf(TControl* Control)
{
    return Control ? static_cast<int32_t>(Control->Perform(WM_GETVIEWKIND, 0, 0)) : 0;
}

namespace {

// Where Control's client area starts in its parent's client area.
POINT ClientOriginInParent(TControl* Control)
{
    TWinControl* parent = Control->Parent();
    auto* win = dynamic_cast<TWinControl*>(Control);
    if (win && win->HandleAllocated() && parent->HandleAllocated()) {
        POINT p{0, 0};
        MapWindowPoints(win->Handle(), parent->Handle(), &p, 1);
        return p;
    }
    return POINT{Control->Left(), Control->Top()};
}

} // namespace

void PaintParentBackground(TControl* Control, HDC DC, const RECT& Rect)
{
    TWinControl* parent = Control->Parent();
    if (!parent) {
        FillRectColor(DC, Rect, clBtnFace);
        return;
    }
    const POINT origin = ClientOriginInParent(Control);
    int saved = SaveDC(DC);
    SetWindowOrgEx(DC, origin.x, origin.y, nullptr);
    const LRESULT erased =
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    RestoreDC(DC, saved);
    if (erased != 0)
        return;
    if (auto* dock = dynamic_cast<TTbrDock*>(parent)) {
        saved = SaveDC(DC);
        SetWindowOrgEx(DC, Control->Left(), Control->Top(), nullptr);
        dock->DrawDockBackground(DC, Rect);
        RestoreDC(DC, saved);
        return;
    }
    FillRectColor(DC, Rect, GetEffectiveColor(parent));
}

void RecalcFrame(TWinControl* Control)
{
    Control->SetClientWidth(Control->ClientWidth());
    Control->SetClientHeight(Control->ClientHeight());
    if (Control->HandleAllocated())
        SetWindowPos(Control->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Control->Invalidate();
}

TColor GetLabelTextColor(bool Enabled, bool Hot)
{
    return GetLabelTextColorOf((Enabled ? 0 : ltDisabled) | (Hot ? ltHot : 0));
}

TColor GetLabelTextColorOf(unsigned Flags)
{
    TThemeItemInfo item{};
    switch ((Flags >> 8) & 0xF) {
    case 0:
        item.ViewKind = vkToolbar;
        item.Options = ioToolbarStyle;
        break;
    case 1: item.ViewKind = vkDockPanel; break;
    case 2: item.ViewKind = vkStatusBar; break;
    default: item.ViewKind = 0; break;
    }
    item.Enabled = (Flags & ltDisabled) ? 0 : 1;
    item.Hover = (Flags & ltHot) ? hvHot : hvNone;
    item.Pushed = (Flags & ltPushed) ? 1 : 0;
    item.Checked = (Flags & ltChecked) ? 1 : 0;
    TThmTheme* theme = ActiveTheme();
    return theme ? theme->ItemTextColorOf(item) : (item.Enabled ? clBtnText : clGrayText);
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
