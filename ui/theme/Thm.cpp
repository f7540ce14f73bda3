/*
 * Links themed controls to the active theme, and gives tool windows and their floating parents a
 * frame, background and edge snapping of their own. A theme notification enters the nexus through
 * Dispatch and leaves as a message to each listed control; a tool window then works out its
 * colour, has its frame recalculated and passes the colour to its children. Painting runs the
 * other way: a window fills a record about its frame and hands it to the theme, while children
 * learn their ground by asking the parent with messages. All of it hangs on one global nexus:
 * without it ActiveTheme is null and both window classes leave painting to their bases. StartThm
 * also starts the sound warm-up thread and creates the menu animation object.
 */
#include "ui/theme/Thm.h"

#include "framework/Controls.h"
#include "framework/Handles.h"
#include "ui/theme/ThmDefaultTheme.h"
#include "ui/theme/ThmUtils.h"
#include "ui/toolbar/TbrCommon.h"
#include "ui/toolbar/TbrDock.h"

#include <windowsx.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

TThmNexus* Nexus = nullptr;
TThmMenuAnimation* MenuAnimation = nullptr;

TThmNexus::TThmNexus(const std::string& Name)
{
    // The theme is acquired before listening starts, so FActiveTheme is already set when the first
    // notification is dispatched.
    FActiveTheme = AcquireTheme(Name);
    AddThemeListener(this);
}

TThmNexus::~TThmNexus()
{
    // Listening ends before the theme is released, so nothing that happens during the release can
    // be dispatched to a nexus that is going away. The single release balances the single
    // AcquireTheme of the constructor.
    RemoveThemeListener(this);
    if (FActiveTheme)
        ReleaseThemeRef(FActiveTheme);
}

void TThmNexus::AddControlListener(TControl* Control)
{
    // Without this test a control added twice would get every notification twice.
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
    // Only the code in WParam is relayed; LParam goes out as 0.
    FControls.ForEach([&](TControl* Control) { Control->Perform(WM_CONTROLTHEMENOTIFY, Message.WParam, 0); });
}

void AddControlListener(TControl* Control)
{
    // A control constructed while there is no nexus is not listed, and nothing here enrols it
    // later, so StartThm has to run before the controls that are to hear notifications are made.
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
    // The message is built by hand because two values come back: the colour in WParam and, in
    // Result, whether there was an answer at all. The colour alone could not tell: black is 0, so
    // a black tool window answers WParam 0 with Result 1.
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

void PaintParentBackground(TControl* Control, HDC DC, const RECT& Rect)
{
    TWinControl* parent = Control->Parent();
    if (!parent) {
        FillRectColor(DC, Rect, clBtnFace);
        return;
    }
    if (EraseParentBackground(Control, DC))
        return;
    if (auto* dock = dynamic_cast<TTbrDock*>(parent)) {
        const int saved = SaveDC(DC);
        // Shifts the origin so that the control's own position in the parent falls on the DC's
        // first pixel: with the control at (30, 4), a point drawn at (32, 5) lands on pixel (2,
        // 1). The DC belongs to the caller, hence the save and restore around it.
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
    // SWP_FRAMECHANGED makes Windows ask for the client area again although neither size nor
    // position changes; otherwise a new border would wait for the next resize. The other flags
    // keep place, size, order and activation as they are.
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
    // Flags 0x201, for instance, selects case 2, a status bar item, and leaves it disabled. Only
    // the toolbar case sets ioToolbarStyle, and the default theme colours the others like menu
    // items: a hot one gets clHighlightText.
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

// ---- Themed tool window ---------------------------------------------------------------------

namespace {

// The constant part of the view kind. WndProc adds vkFloating and vkResizable from the window's
// present state, so an answer kept from before docking or undocking is out of date.
constexpr int32_t kToolWindowView = vkToolbar | vkToolWindow;

// A canvas on a DC it does not own, let go before the DC is.
struct TDCCanvas
{
    explicit TDCCanvas(HDC DC) { Canvas.SetHandle(DC); }
    ~TDCCanvas() { Canvas.SetHandle(nullptr); }
    TCanvas Canvas;
};

} // namespace

TThmToolWindow::TThmToolWindow(TComponent* AOwner) : TTbrToolWindow(AOwner)
{
    AddControlListener(this);
    SetDblClickUndock(false);
    // The inherited colour is saved as a usable effective colour before Color becomes clNone, the
    // mark that the theme decides.
    FEffectiveColor = Color();
    SetColor(clNone);
}

TThmToolWindow::~TThmToolWindow()
{
    // A control left in the list after its destruction would be called by the next Dispatch.
    RemoveControlListener(this);
}

const TPropList& TThmToolWindow::PublishedProperties() const
{
    // Built once and shared by all instances. The last arguments repeat what a new window starts
    // with, clNone, false and 0, so a changed starting value has to be changed here too.
    static const TPropList List = InheritProperties(TTbrToolWindow::PublishedProperties(), {
        IntegerProp<TThmToolWindow>("Color", &TThmToolWindow::Color, &TThmToolWindow::SetColor, clNone),
        BoolProp<TThmToolWindow>("DblClickUndock", &TThmToolWindow::DblClickUndock,
                                 &TThmToolWindow::SetDblClickUndock, false),
        IntegerProp<TThmToolWindow>("SnapDistance", &TThmToolWindow::SnapDistance, &TThmToolWindow::SetSnapDistance,
                                    0),
    });
    return List;
}

void TThmToolWindow::SetSnapDistance(int Value)
{
    // A negative distance becomes 0, which switches snapping off in WMWindowPosChanging. While the
    // window is docked there is no floating parent to tell; SetParent hands the value over later.
    FSnapDistance = std::max(Value, 0);
    if (auto* form = dynamic_cast<TThmFloatingWindowParent*>(Parent()))
        form->SetSnapDistance(FSnapDistance);
}

void TThmToolWindow::SetParent(TWinControl* AParent)
{
    TTbrToolWindow::SetParent(AParent);
    // A parent fresh from NewFloatingWindowParent starts with distance 0, so the window's value is
    // passed on at each change of parent.
    if (auto* form = dynamic_cast<TThmFloatingWindowParent*>(AParent))
        form->SetSnapDistance(FSnapDistance);
}

// Without a started layer (no theme to ask) the toolbar library's own sizes and painting stand.
void TThmToolWindow::FloatingBorderSize(SIZE& Size)
{
    TThmTheme* theme = ActiveTheme();
    if (!theme) {
        TTbrToolWindow::FloatingBorderSize(Size);
        return;
    }
    POINT border{};
    // vkFloating is forced in because the size may be asked while the window is still docked;
    // without it the default theme would answer its docked border of 2 by 2.
    theme->ViewBorderOf(GetViewKindOf(this) | vkFloating, border);
    Size = {border.x, border.y};
}

TTbrFloatingWindowParent* TThmToolWindow::NewFloatingWindowParent()
{
    return new TThmFloatingWindowParent(nullptr);
}

void TThmToolWindow::GetToolWindowFrame(TThemeToolWindowFrame& Frame)
{
    // A window without a dock gets a null pointer here and reports neither vertical nor draggable.
    TTbrDock* dock = CurrentDock();
    Frame.WindowHandle = Handle();
    Frame.ViewKind = GetViewKindOf(this);
    Frame.Vertical = dock && dock->Vertical();
    Frame.AllowDrag = dock && dock->AllowDrag();
    Frame.BorderStyle = BorderStyle();
    if (TThmTheme* theme = ActiveTheme())
        theme->ViewBorderOf(Frame.ViewKind, Frame.BorderSize);
    Frame.ClientWidth = ClientWidth();
    Frame.ClientHeight = ClientHeight();
    Frame.DragHandleStyle = DragHandleStyle();
    // Bit 0 says shown, bit 1 hot, bit 2 pushed, and the last two are set only along with the
    // first. A shown button that is hot and held down gives 1 + 2 + 4 = 7.
    Frame.CloseButtonState =
        CloseButtonShownDocked() ? 1 | (CloseButtonHot() ? 2 : 0) | (CloseButtonPushed() ? 4 : 0) : 0;
    Frame.Caption.clear();
    Frame.EffectiveColor = FEffectiveColor;
}

void TThmToolWindow::PaintNonClientArea(bool DrawToDC, HDC DC, HRGN Clip)
{
    TThmTheme* theme = ActiveTheme();
    if (!theme) {
        TTbrToolWindow::PaintNonClientArea(DrawToDC, DC, Clip);
        return;
    }
    // Only the docked frame is painted here; that of a floating window belongs to its parent and
    // is painted in DrawFloatingNCArea.
    if (!Docked() || !HandleAllocated())
        return;
    TTbrDock* dock = CurrentDock();
    TThemeToolWindowFrame frame;
    GetToolWindowFrame(frame);
    RECT window;
    GetWindowRect(Handle(), &window);
    const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    const int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    // With DrawToDC neither clip is set, so the theme paints the whole window rectangle, client
    // part included.
    if (!DrawToDC) {
        ClipToNCUpdateRegion(Handle(), DC, Clip);
        // The client area as the window computed it: one made up from the border and the
        // handle would leave a strip of the client unprotected where the dock allows no drag.
        RECT client;
        GetClientRect(Handle(), &client);
        // The two corners go to screen coordinates and then to window ones, in which the frame is
        // painted: a client starting at screen x 102 in a window at 100 is excluded from x 2 on.
        MapWindowPoints(Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
        OffsetRect(&client, -window.left, -window.top);
        ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    }
    // Declared after the restore guard and therefore destroyed before it: the canvas lets go of
    // the DC while the saved state is still to be put back.
    TDCCanvas canvas(DC);
    TBrush* brush = canvas.Canvas.Brush();
    // The default theme begins its frame by filling the rectangle with this brush, so the style
    // chosen below decides whether a dock pattern drawn first stays visible (bsClear) or is
    // covered (bsSolid).
    brush->SetColor(FEffectiveColor);
    if (theme->GetBooleanMetric(6)) {
        brush->SetStyle(bsSolid);
    } else if (dock->BackgroundInUse()) {
        // Aligned as the dock aligns it (to its parent), so its pattern runs on under the frame.
        POINT origin{window.left, window.top};
        if (dock->Parent() && dock->Parent()->HandleAllocated())
            ScreenToClient(dock->Parent()->Handle(), &origin);
        RECT aligned = dock->ClientRect();
        // With the window at (40, 10) in the dock's parent, the dock's rectangle starts at (-40,
        // -10) in the frame's coordinates.
        OffsetRect(&aligned, -origin.x, -origin.y);
        dock->DrawDockBackground(DC, aligned);
        brush->SetStyle(Color() == clNone && dock->BackgroundOnToolbars() ? bsClear : bsSolid);
    } else {
        FillRectColor(DC, all, GetEffectiveColor(dock));
        brush->SetStyle(bsSolid);
    }
    theme->PaintToolWindowFrame(&canvas.Canvas, all, frame);
}

void TThmToolWindow::UpdateEffectiveColor()
{
    TThmTheme* theme = ActiveTheme();
    // Only stores the colour. Both callers, ColorChanged and WMControlThemeNotify, follow it with
    // BroadcastColor and Invalidate.
    if (Color() != clNone)
        FEffectiveColor = Color();
    else
        FEffectiveColor = theme ? theme->ViewColorOf(GetViewKindOf(this)) : clBtnFace;
}

void TThmToolWindow::BroadcastColor()
{
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Perform(CM_PARENTCOLORCHANGED, 1, static_cast<LPARAM>(FEffectiveColor));
}

void TThmToolWindow::ColorChanged()
{
    // The colour comes first because RDW_UPDATENOW paints before RedrawWindow returns, and the
    // paint routines read FEffectiveColor. RDW_FRAME is needed as well, since invalidating the
    // client area alone leaves the docked frame in the old colour.
    UpdateEffectiveColor();
    if (Docked() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    BroadcastColor();
    Invalidate();
}

void TThmToolWindow::WMEraseBkgnd(TMessage& Message)
{
    TThmTheme* theme = ActiveTheme();
    if (!theme) {
        // Goes straight to the base class; this class's own WndProc would lead back here.
        TTbrToolWindow::WndProc(Message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    TTbrDock* dock = Docked() ? CurrentDock() : nullptr;
    const RECT client = ClientRect();
    bool transparent = false;
    // The dock's pattern shows through only if the window has no colour of its own, the dock wants
    // its background on toolbars and the theme does not refuse by metric 7. Otherwise the theme
    // fills with FEffectiveColor.
    if (Color() == clNone && dock && dock->BackgroundInUse() && dock->BackgroundOnToolbars() &&
        !theme->GetBooleanMetric(7) && dock->Parent()) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
        POINT origin{0, 0};
        // Measured from the dock's parent as in PaintNonClientArea, so the pattern runs on without
        // a step from the frame into the client area.
        MapWindowPoints(Handle(), dock->Parent()->Handle(), &origin, 1);
        RECT aligned = client;
        OffsetRect(&aligned, -origin.x, -origin.y);
        dock->DrawDockBackground(dc, aligned);
        RestoreDC(dc, saved);
        transparent = true;
    }
    const RECT dockRect = dock ? BoundsRect() : RECT{};
    TDCCanvas canvas(dc);
    theme->PaintBackground(&canvas.Canvas, dockRect, client, client, FEffectiveColor, transparent,
                          GetViewKindOf(this));
    // A nonzero result tells Windows that the background is done, so the following paint does not
    // ask for it again.
    Message.Result = 1;
}

void TThmToolWindow::WMControlThemeNotify(TMessage& Message)
{
    Message.Result = 0;
    switch (Message.WParam) {
    // The pair spans two notifications: what BeginUpdate holds back here is let go by EndUpdate in
    // the next case, so a window has to receive both.
    case tcBeforeChange: BeginUpdate(); break;
    case tcAfterChange:
        EndUpdate();
        UpdateEffectiveColor();
        // A floating window's visible border belongs to its form, so the form's frame is
        // recalculated; a docked window has its own done. The colour is already updated by then,
        // in case this repaints.
        if (HandleAllocated() && !IsDestroying()) {
            if (Floating() && FloatingForm())
                RecalcFrame(FloatingForm());
            else
                RecalcFrame(this);
        }
        BroadcastColor();
        Invalidate();
        break;
    default: break;
    }
}

void TThmToolWindow::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TTbrToolWindow::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_GETVIEWKIND:
        Message.Result = kToolWindowView | (Floating() ? vkFloating : 0) | (Resizable() ? vkResizable : 0);
        return;
    case WM_GETEFFECTIVECOLOR:
        Message.WParam = static_cast<WPARAM>(FEffectiveColor);
        Message.Result = 1;
        return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_CONTROLTHEMENOTIFY: WMControlThemeNotify(Message); return;
    case CM_CONTROLCHANGE:
        TTbrToolWindow::WndProc(Message);
        // The base class has dealt with the change by now. A nonzero LParam means that the child
        // is being inserted, and only then is the pointer in WParam sent a colour.
        if (Message.LParam != 0 && Color() == clNone)
            reinterpret_cast<TControl*>(Message.WParam)
                ->Perform(CM_PARENTCOLORCHANGED, 1, static_cast<LPARAM>(FEffectiveColor));
        return;
    case CM_TEXTCHANGED:
        TTbrToolWindow::WndProc(Message);
        if (HandleAllocated()) {
            // The caption is part of the frame, which a text change does not repaint by itself. It
            // stands on this window when docked and on the parent when floating.
            if (Docked())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
            else if (Floating() && Parent() && Parent()->HandleAllocated())
                RedrawWindow(Parent()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        return;
    default: TTbrToolWindow::WndProc(Message); return;
    }
}

// ---- Floating parent --------------------------------------------------------------------------

namespace {

// The system's platform and version; all zero when it does not say.
OSVERSIONINFOA SystemVersion()
{
    OSVERSIONINFOA info{};
    // The size has to be filled in before the call, which fails without it. After a failure the
    // zeroed platform matches neither family tested below, so the animation style becomes 0 and no
    // thread is started.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        info = OSVERSIONINFOA{};
    return info;
}

// Windows 98, Me, 2000 and later report the non-client mouse leaving; 95 and NT 4.0 do not.
bool TracksNonClientLeave()
{
    const OSVERSIONINFOA info = SystemVersion();
    // Windows 98 answers 4.10 and passes, while 95 and NT 4.0 answer 4.0 and fail on the minor
    // number.
    return info.dwMajorVersion > 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion >= 10);
}

} // namespace

TThmFloatingWindowParent::TThmFloatingWindowParent(TComponent* AOwner) : TTbrFloatingWindowParent(AOwner) {}

void TThmFloatingWindowParent::DrawFloatingNCArea(bool DrawToDC, HDC DC, HRGN Clip, unsigned Parts)
{
    TThmTheme* theme = ActiveTheme();
    if (!theme) {
        TTbrFloatingWindowParent::DrawFloatingNCArea(DrawToDC, DC, Clip, Parts);
        return;
    }
    TTbrCustomDockableWindow* window = DockableWindow();
    if (!window || !HandleAllocated())
        return;
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    const RECT all{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    const int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    IntersectClipRect(DC, all.left, all.top, all.right, all.bottom);
    if (!DrawToDC)
        ClipToNCUpdateRegion(Handle(), DC, Clip);
    TThemeFloatingFrame frame;
    frame.WindowHandle = Handle();
    frame.DockedHandle = window->Handle();
    frame.ViewKind = GetViewKindOf(window);
    frame.ClientWidth = ClientWidth();
    frame.ClientHeight = ClientHeight();
    frame.ShowCaption = window->ShowCaption();
    SIZE border{};
    window->FloatingBorderSize(border);
    frame.BorderSize = {border.cx, border.cy};
    // Shown is 1, hot 3 and pushed 5; pushed hides hot here. A window without a caption has
    // nowhere to put the button and leaves the state as it was made.
    if (window->CloseButton() && window->ShowCaption())
        frame.CloseButtonState = CloseButtonPushed() ? 5 : FCloseHot ? 3 : 1;
    frame.RedrawParts = static_cast<int>(Parts);
    frame.Caption = Text();
    frame.EffectiveColor = GetEffectiveColor(window);
    frame.Active = !window->CaptionInactive();
    TDCCanvas canvas(DC);
    canvas.Canvas.Brush()->SetColor(frame.EffectiveColor);
    theme->PaintFloatingFrame(&canvas.Canvas, all, frame);
}

void TThmFloatingWindowParent::SetCloseHot(bool Value)
{
    // Mouse moves arrive in quick succession; without this test each would repaint the button.
    if (Value == FCloseHot)
        return;
    FCloseHot = Value;
    if (HandleAllocated() && IsWindowVisible(Handle()))
        RedrawNCArea(fpCloseButton);
}

void TThmFloatingWindowParent::WMNCMouseMove(TMessage& Message)
{
    TTbrFloatingWindowParent::WndProc(Message);
    // Windows forgets a leave request once it has reported the leave, so the request is made again
    // with every move. Where it is not available, CM_MOUSELEAVE or a move to another part of the
    // frame puts the highlight out.
    if (TracksNonClientLeave())
        TrackMouseLeave(Handle(), TME_NONCLIENT | TME_LEAVE);
    SetCloseHot(Message.WParam == HTCLOSEBUTTON);
}

POINT SnapToWorkArea(const RECT& Rect, const RECT& WorkArea, int SnapDistance)
{
    const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    POINT p{Rect.left, Rect.top};
    // The comparison is strict: with a distance of 10, an edge 9 pixels away snaps and one 10 away
    // does not.
    if (std::abs(p.x + w - WorkArea.right) < SnapDistance)
        p.x = WorkArea.right - w;
    if (std::abs(p.y + h - WorkArea.bottom) < SnapDistance)
        p.y = WorkArea.bottom - h;
    // Left and top are tested after right and bottom and so win when both are near. A window 995
    // wide at x 3 in a work area from 0 to 1000 first moves to 5, then to 0.
    if (std::abs(p.x - WorkArea.left) < SnapDistance)
        p.x = WorkArea.left;
    if (std::abs(p.y - WorkArea.top) < SnapDistance)
        p.y = WorkArea.top;
    return p;
}

void TThmFloatingWindowParent::WMWindowPosChanging(TMessage& Message)
{
    auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    if (FSnapDistance > 0 && !(pos->flags & SWP_NOMOVE)) {
        RECT now;
        GetWindowRect(Handle(), &now);
        const int w = now.right - now.left, h = now.bottom - now.top;
        // A drag may pass the unchanged size without SWP_NOSIZE, so equal sizes count as a plain
        // move too. The work area is looked up for the proposed rectangle, which lets a window
        // dragged to another monitor snap to the edges there.
        if ((pos->flags & SWP_NOSIZE) || (pos->cx == w && pos->cy == h)) {
            const RECT moved{pos->x, pos->y, pos->x + w, pos->y + h};
            const POINT p = SnapToWorkArea(moved, MonitorRectOfRect(moved, true), FSnapDistance);
            pos->x = p.x;
            pos->y = p.y;
        }
    }
    TTbrFloatingWindowParent::WndProc(Message);
}

void TThmFloatingWindowParent::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TTbrFloatingWindowParent::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_NCMOUSEMOVE: WMNCMouseMove(Message); return;
    case WM_NCMOUSELEAVE:
        // While some window of this thread holds the mouse capture, as during a press on the
        // button, the leave does not put out the highlight.
        if (GetCapture() == nullptr)
            SetCloseHot(false);
        TTbrFloatingWindowParent::WndProc(Message);
        return;
    case CM_MOUSELEAVE:
        SetCloseHot(false);
        TTbrFloatingWindowParent::WndProc(Message);
        return;
    // Claims the erasing as done without painting, so Windows does not fill the window first.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(Message); return;
    default: TTbrFloatingWindowParent::WndProc(Message); return;
    }
}

// ---- Menu animation ---------------------------------------------------------------------------

int MenuAnimationStyleFor(int Requested, DWORD Platform, DWORD Major, DWORD Minor)
{
    // Stays 0 for systems not recognised below, which turns each request into style 0. A request
    // for 9 gives 5 on NT 6.1, 4 on Windows 98 and 0 on NT 4.0.
    int highest = 0;
    if (Platform == VER_PLATFORM_WIN32_NT && Major >= 5)
        highest = 5;
    else if (Platform == VER_PLATFORM_WIN32_WINDOWS && (Major > 4 || (Major == 4 && Minor >= 10)))
        highest = 4;
    // The supported styles run from 0 up: stepping down lands on the highest one at most Requested.
    return std::clamp(Requested, 0, highest);
}

TThmMenuAnimation::TThmMenuAnimation(int Style)
{
    SetStyle(Style);
}

void TThmMenuAnimation::SetStyle(int Value)
{
    const OSVERSIONINFOA info = SystemVersion();
    FStyle = MenuAnimationStyleFor(Value, info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

// ---- Sound warm-up thread ---------------------------------------------------------------------

namespace {

constexpr DWORD kWarmUpExitCode = 0x4E494150;
std::atomic<bool> WarmUpStarted{false};
// Stored by the creating thread before the thread is resumed; read by the thread only then.
std::atomic<HANDLE> WarmUpHandle{nullptr};
// Set once the handle has been closed, so the value is good for comparing with WarmUpHandle and
// not for waiting on.
std::atomic<HANDLE> WarmUpClosed{nullptr};
void (*WarmUpCreatedHook)() = nullptr;

DWORD WINAPI SoundWarmUp(void*)
{
    Sleep(250);
    PlaySoundA(nullptr, nullptr, 0);
    // The handle is there because the thread was resumed only after the store. Closing it does not
    // end the thread, which runs on to its return.
    HANDLE self = WarmUpHandle.load();
    CloseHandle(self);
    WarmUpClosed.store(self);
    return kWarmUpExitCode;
}

void StartSoundWarmUp()
{
    const OSVERSIONINFOA info = SystemVersion();
    // Tested before the flag is set, so SoundWarmUpStarted keeps answering false on systems that
    // get no thread.
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion < 5)
        return;
    // Setting and testing in one step lets only one of several simultaneous callers through. The
    // flag also stays set when CreateThread fails, so there is no second try without
    // RearmSoundWarmUp.
    if (WarmUpStarted.exchange(true))
        return;
    WarmUpClosed.store(nullptr);
    WarmUpHandle.store(nullptr);
    HANDLE thread = CreateThread(nullptr, 4096, SoundWarmUp, nullptr, CREATE_SUSPENDED, nullptr);
    if (WarmUpCreatedHook)
        WarmUpCreatedHook();
    if (!thread)
        return;
    WarmUpHandle.store(thread);
    ResumeThread(thread);
}

} // namespace

bool SoundWarmUpStarted()
{
    return WarmUpStarted.load();
}

void RearmSoundWarmUp()
{
    WarmUpStarted.store(false);
}

void SetSoundWarmUpCreatedHook(void (*Hook)())
{
    WarmUpCreatedHook = Hook;
}

HANDLE SoundWarmUpCreatedHandle()
{
    return WarmUpHandle.load();
}

HANDLE SoundWarmUpClosedHandle()
{
    return WarmUpClosed.load();
}

void StartThm()
{
    StartSoundWarmUp();
    // The class has to be registered first, since the nexus acquires "Default" by name in its
    // constructor.
    RegisterThemeClass("Default", ThemeClassOf<TThmDefaultTheme>());
    Nexus = new TThmNexus("Default");
    MenuAnimation = new TThmMenuAnimation(1);
}

void StopThm()
{
    // The global is null before the destructor runs, so a call to ActiveTheme or
    // RemoveControlListener made meanwhile finds no nexus instead of one half destroyed.
    delete std::exchange(Nexus, nullptr);
    delete std::exchange(MenuAnimation, nullptr);
}
