// Popup windows: opening one for an item's children, placing it beside its parent inside the
// monitor's work area, its 3-pixel frame, the scroll strips, and showing it animated when the
// system asks for menu animation.
//
// Placement works on the position record and the parent view's viewers alone, so that it can
// be checked without a window. A submenu that does not fit on the right opens on the left and
// marks its view, so that deeper submenus keep opening leftwards while they fit. Drop-downs go
// below their item, or above when that covers fewer of the parent's items, and never over it.
//
// Whatever takes a popup's handle (its own destruction, DestroyWindow from outside, the end of
// its owner window) ends its animation, stops its view's timers and reports the popup's end.
#include "ui/toolbar/TbrItem.h"

#include "framework/Forms.h"
#include "framework/Handles.h"
#include "ui/toolbar/TbrAcc.h"
#include "ui/toolbar/TbrCommon.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Frame width on each side. WM_NCCALCSIZE takes it off the client area, AutoSize adds it back and
// PaintFrame fills it with three one-pixel rings, so these must change together.
constexpr int Border = 3;
// Paint centres each triangle in its strip: 19 / 2 gives 9, so one sits 9 pixels below the client
// top and the other 10 above the client bottom.
constexpr int ScrollStrip = 19;

BOOL WINAPI SystemPlaySound(LPCSTR Sound, HMODULE Module, DWORD Flags)
{
    // Looked up on the first call and kept, even when the lookup failed. The library is not
    // unloaded because the pointer stays in use.
    static const auto play = [] {
        HMODULE winmm = LoadLibraryA("winmm.dll");
        return winmm ? reinterpret_cast<TPlaySoundProc>(reinterpret_cast<void*>(GetProcAddress(winmm, "PlaySoundA")))
                     : nullptr;
    }();
    return play ? play(Sound, Module, Flags) : FALSE;
}

std::atomic<TPlaySoundProc> GPlaySound{&SystemPlaySound};
// Decides the order in OpenPopup: the first popup with a sound since the last reset is shown and
// painted before the sound starts, later ones after the sound call.
std::atomic<bool> GSoundPlayed{false};

// A query that fails counts as the setting being off.
bool SystemFlag(UINT Action)
{
    BOOL value = FALSE;
    return SystemParametersInfoA(Action, 0, &value, 0) && value;
}

// A triangle of 6, 4 and 2 pixels around (CX, CY), pointing up or down.
void DrawStripTriangle(HDC DC, int CX, int CY, bool Up)
{
    TGdiObject brush(CreateSolidBrush(ColorToColorRef(clMenuText)));
    for (int i = 0; i < 3; ++i) {
        // FillRect leaves out the right and bottom edges, so a row is 2 * half wide and one pixel
        // high. Pointing up, half runs 1, 2, 3 (2, 4, 6 pixels); pointing down it runs 3, 2, 1.
        int half = Up ? 1 + i : 3 - i;
        RECT row{CX - half, CY - 2 + i, CX + half, CY - 1 + i};
        FillRect(DC, &row, static_cast<HBRUSH>(brush.Get()));
    }
}

// The parent view's viewers that a popup at R would cover completely.
int CoveredViewers(TTbrView* ParentView, const RECT& R)
{
    // Without a handle there is no screen position to compare. Zero for both candidate places
    // makes a tie, so PlacePopup then decides by overlap alone.
    if (!ParentView || !ParentView->Window() || !ParentView->Window()->HandleAllocated())
        return 0;
    POINT origin{0, 0};
    ClientToScreen(ParentView->Window()->Handle(), &origin);
    int covered = 0;
    for (int i = 0; i < ParentView->ViewerCount(); ++i) {
        TTbrItemViewer* viewer = ParentView->Viewers(i);
        if (!viewer->Show())
            continue;
        RECT v = viewer->BoundsRect();
        OffsetRect(&v, origin.x, origin.y);
        if (v.left >= R.left && v.top >= R.top && v.right <= R.right && v.bottom <= R.bottom)
            ++covered;
    }
    return covered;
}

// Ranges are half-open, so ones that only touch do not overlap: 10 to 20 and 20 to 30 give false,
// which lets a popup sit flush against its item.
bool Overlaps(int A1, int A2, int B1, int B2)
{
    return A1 < B2 && B1 < A2;
}

} // namespace

// Returns the procedure that was in use, so a caller can put it back. Null restores the system
// one.
TPlaySoundProc SetPopupSoundProc(TPlaySoundProc Proc)
{
    return GPlaySound.exchange(Proc ? Proc : &SystemPlaySound);
}

void ResetPopupSoundPlayed()
{
    GSoundPlayed.store(false);
}

void PlayMenuSound(const char* Alias)
{
    if (SoundSchemeHasSound(Alias))
        GPlaySound.load()(Alias, nullptr, 0x10013);
}

// ---- The popup view ------------------------------------------------------------------------

void TTbrPopupView::AutoSize(int AWidth, int AHeight)
{
    // The arguments are the size of the contents; a layout of 100 by 200 makes a window of 106 by
    // 206. The position is kept, since OpenPopup places the window later.
    TWinControl* window = Window();
    window->SetBounds(window->Left(), window->Top(), AWidth + 2 * Border, AHeight + 2 * Border);
}

HFONT TTbrPopupView::ViewFont()
{
    return Window()->Font()->Handle();
}

// ---- The popup window ----------------------------------------------------------------------

TTbrPopupWindow* NewPopupWindow(TComponent* Owner, TTbrView* ParentView, TTbrCustomItem* ParentItem, bool Customizing)
{
    return new TTbrPopupWindow(Owner, ParentView, ParentItem, Customizing);
}

TTbrPopupWindow::TTbrPopupWindow(TComponent* AOwner, TTbrView* AParentView, TTbrCustomItem* AParentItem,
                                 bool ACustomizing)
    : TCustomControl(AOwner)
{
    TControl::SetVisible(false);
    SetBounds(0, 0, 240, 320);
    // The menu loop runs only while its own window holds the capture, so a popup that captured the
    // mouse on a press would end the loop.
    SetControlStyle(ControlStyle() & ~csCaptureMouse);
    SetShowHint(true);
    SetColor(clMenu);
    // The font is copied by description rather than by handle, so this window does not depend on
    // the lifetime of the parent's font. Deeper popups take theirs from here through ViewFont.
    if (HFONT font = AParentView ? AParentView->ViewFont() : MenuFont()) {
        LOGFONTA logFont{};
        GetObjectA(font, sizeof(logFont), &logFont);
        Font()->SetLogFont(logFont);
    }
    FView = new TTbrPopupView(this, AParentView, AParentItem, this, false, ACustomizing);
    // EnterModalLoop returns at once for a view with this state, so a popup's view cannot start a
    // second loop inside the root's.
    FView->SetState(FView->State() | vsModal);
    bool hide = !AParentView || (AParentView->Style() & vsHideAccelsUntilAsked);
    FView->SetStyle(hide ? FView->Style() | vsHideAccelsUntilAsked : FView->Style() & ~vsHideAccelsUntilAsked);
    if (AParentView && (AParentView->State() & vsShowAccels))
        FView->SetState(FView->State() | vsShowAccels);
}

TTbrPopupWindow::~TTbrPopupWindow()
{
    Destroying();
    // The order matters: child popups go first, then the handle while FView is still set, because
    // WM_DESTROY stops the view's timers through it. FView is cleared before the delete so that
    // code reached from it finds null, not a half-destroyed view.
    FView->HideChildPopups();
    DestroyHandle();
    TTbrView* view = FView;
    FView = nullptr;
    delete view;
}

void TTbrPopupWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style = (Params.Style & ~(WS_CHILD | 0x30000)) | WS_POPUP;
    Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    if (IsXPOrLater())
        Params.WindowClass.style |= CS_DROPSHADOW;
    // The application window becomes the owner, so the system keeps the popup above it and
    // destroys the popup along with it.
    Params.WndParent = Application ? Application->Handle() : nullptr;
}

void TTbrPopupWindow::CreateWnd()
{
    TCustomControl::CreateWnd();
    // Only a popup without a parent view asks the system whether to show accelerators; a submenu
    // took that state from its parent in the constructor. The flag keeps a recreated handle from
    // overwriting what was set since.
    if (FView && !FView->ParentView() && !FUIStateInitialized) {
        FUIStateInitialized = true;
        SendMessageA(Handle(), WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
        LRESULT state = SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0);
        FView->SetShowAccels(!(state & UISF_HIDEACCEL));
    }
}

void TTbrPopupWindow::PaintFrame(HWND Wnd, HDC DC, void* AppData)
{
    auto* self = static_cast<TTbrPopupWindow*>(AppData);
    RECT r;
    GetWindowRect(Wnd, &r);
    // A window DC has its origin at the window's top left corner, not at the screen's, so the
    // rectangle is moved to 0, 0.
    OffsetRect(&r, -r.left, -r.top);
    if (FlatMenusActive()) {
        TGdiObject shadow(CreateSolidBrush(ColorToColorRef(clBtnShadow)));
        TGdiObject face(CreateSolidBrush(ColorToColorRef(self->Color())));
        FrameRect(DC, &r, static_cast<HBRUSH>(shadow.Get()));
        // Two rings of the menu colour inside the one-pixel shadow line make up the 3 pixels of
        // Border.
        for (int i = 0; i < 2; ++i) {
            InflateRect(&r, -1, -1);
            FrameRect(DC, &r, static_cast<HBRUSH>(face.Get()));
        }
    } else {
        // The raised edge takes two pixels and BF_ADJUST shrinks the rectangle by them, so the
        // ring drawn next is the third and last pixel of the frame.
        DrawEdge(DC, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        TGdiObject face(CreateSolidBrush(ColorToColorRef(clBtnFace)));
        FrameRect(DC, &r, static_cast<HBRUSH>(face.Get()));
    }
}

void TTbrPopupWindow::WMNCPaint(TMessage& Message)
{
    HWND wnd = Handle();
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    ClipToNCUpdateRegion(wnd, dc, reinterpret_cast<HRGN>(Message.WParam));
    PaintFrame(wnd, dc, this);
    ReleaseDC(wnd, dc);
    Message.Result = 0;
}

void TTbrPopupWindow::Paint()
{
    // FView is null once the destructor has let go of the view.
    if (!FView)
        return;
    FView->PaintViewers(Canvas());
    RECT client = ClientRect();
    HDC dc = Canvas()->Handle();
    const int cx = client.right / 2, cy = ScrollStrip / 2;
    if (FView->CanScrollUp())
        DrawStripTriangle(dc, cx, cy, true);
    if (FView->CanScrollDown())
        DrawStripTriangle(dc, cx, client.bottom - ScrollStrip + cy, false);
}

void TTbrPopupWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        // LParam points to a RECT or to NCCALCSIZE_PARAMS depending on WParam. The latter begins
        // with the proposed window rectangle, so one cast serves both.
        auto* rect = reinterpret_cast<RECT*>(Message.LParam);
        InflateRect(rect, -Border, -Border);
        Message.Result = 0;
        return;
    }
    case WM_NCPAINT:
        WMNCPaint(Message);
        return;
    case WM_PRINT:
        AnswerPrintMessage(Handle(), Message, &TTbrPopupWindow::PaintFrame, this);
        return;
    case WM_PRINTCLIENT:
        AnswerPrintClientMessage(this, Message);
        return;
    case WM_ERASEBKGND:
    case WM_PAINT:
        // Ordinary painting and the animation must not draw over each other, so the animation ends
        // first and the message then goes on to the base class.
        if (HandleAllocated())
            EndPopupAnimation(Handle());
        break;
    // Swallowed, because the default handling would destroy the window behind the back of the view
    // chain.
    case WM_CLOSE:
        Message.Result = 0;
        return;
    case WM_GETOBJECT:
        if (FView && FView->AnswerGetObject(Message))
            return;
        break;
    case WM_TBANIM_STEP:
        StepPopupAnimation(Message);
        return;
    case WM_TBANIM_ENDED:
        SendMessageA(Handle(), WM_TBPOPUP_SHOWING, 2, 0);
        return;
    // WParam tells the stage: 1 before an animation, 2 once it has ended, 3 when shown without
    // one. SetVisible animates only if stage 1 is answered with 0, so a nonzero answer from a
    // subclass shows the popup at once.
    case WM_TBPOPUP_SHOWING:
        Message.Result = 0;
        return;
    case WM_DESTROY: {
        // The handle is still valid here, and both the end of the animation and the accessibility
        // event need it.
        HWND wnd = Handle();
        EndPopupAnimation(wnd);
        if (FView)
            FView->StopAllTimers();
        AccNotifyWinEvent(EVENT_SYSTEM_MENUPOPUPEND, wnd, OBJID_CLIENT, CHILDID_SELF);
        break;
    }
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

bool TTbrPopupWindow::HintRequest(POINT, std::string& Text, RECT& Rect)
{
    TTbrItemViewer* selected = FView ? FView->Selected() : nullptr;
    if (!selected)
        return false;
    Rect = selected->BoundsRect();
    Text = selected->ViewerHint();
    return true;
}

void TTbrPopupWindow::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    if (Value)
        HandleNeeded();
    TControl::SetVisible(Value);
    if (HandleAllocated()) {
        HWND wnd = Handle();
        TTbrView* parent = FView ? FView->ParentView() : nullptr;
        bool fade = SystemFlag(SPI_GETMENUFADE);
        // A popup that already has a selection, as when opened with its first item selected,
        // appears at once. Without fading a slide direction is needed, so direction 0 also means
        // no animation.
        if (Value && !IsWindowVisible(wnd) && FView && !FView->Selected() && (!parent || !(parent->State() & vsNoAnimation)) &&
            SystemFlag(SPI_GETMENUANIMATION) && (fade || FAnimationDirection != 0)) {
            if (SendMessageA(wnd, WM_TBPOPUP_SHOWING, 1, 0) == 0) {
                StartPopupAnimation(wnd, fade, FAnimationDirection);
                UpdateShowing();
                return;
            }
        }
        if (!Value)
            EndPopupAnimation(wnd);
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, Value ? 0x57 : 0x97);
        if (Value)
            SendMessageA(wnd, WM_TBPOPUP_SHOWING, 3, 0);
    }
    UpdateShowing();
}

// ---- Opening -------------------------------------------------------------------------------

TTbrPopupWindowClass TTbrCustomItem::PopupWindowClass() const
{
    return NewPopupWindow;
}

// Each step feeds the next: the work area limits the layout height, the layout gives the size, the
// size gives the place and the place gives the slide direction. The caller takes over the returned
// window.
TTbrPopupWindow* TTbrCustomItem::OpenPopup(TTbrView* ParentView, TTbrItemViewer* ParentViewer,
                                           TTbrPopupAlignment Alignment, POINT Point, bool SelectFirstItem,
                                           bool PositionAsSubmenu, bool Customizing)
{
    // 1. The item (and the one it links) may fill itself now.
    if (FLinkSubitems)
        SubitemSource()->FirePopup(this, true);
    FirePopup(this, false);

    // 2. The window; on any failure below it goes, and the parent view keeps no trace of it.
    TTbrPopupWindowClass make = PopupWindowClass();
    // No component owner is passed, so the unique_ptr alone owns the window until release, and an
    // exception in a later step deletes it.
    std::unique_ptr<TTbrPopupWindow> window(make(nullptr, ParentView, this, Customizing));
    TTbrView* view = window->View();

    // 3. Where the parent item is, and the monitor's work area.
    RECT parentRect;
    HWND parentWnd = ParentView && ParentView->Window() ? ParentView->Window()->Handle() : nullptr;
    if (ParentView && ParentViewer) {
        ParentView->EnsurePositions();
        parentRect = ParentViewer->BoundsRect();
        MapWindowPoints(parentWnd, nullptr, reinterpret_cast<POINT*>(&parentRect), 2);
    } else
        parentRect = RECT{Point.x, Point.y, Point.x, Point.y};
    RECT monitor;
    // With a laid-out parent window the popup stays on the monitor holding that window's client
    // origin, even if the item itself reaches onto another one.
    if (ParentView && parentWnd && !IsRectEmpty(&ParentView->MonitorRect())) {
        POINT origin{0, 0};
        ClientToScreen(parentWnd, &origin);
        monitor = MonitorRectOfPoint(origin, true);
    } else
        monitor = MonitorRectOfRect(parentRect, true);
    view->SetMonitorRect(monitor);
    // Leaves room for the frame: a work area 1040 pixels high allows 1034 of contents.
    view->SetMaxHeight(monitor.bottom - monitor.top - 2 * Border);

    // 4. The selection and the layout, which sizes the window.
    if (SelectFirstItem)
        view->SelectViewer(view->FirstSelectableViewer());
    view->LayOutViewers();

    // 5. Where it starts.
    TTbrPopupPositionRec rec;
    rec.PositionAsSubmenu = PositionAsSubmenu;
    rec.Alignment = Alignment;
    rec.Opposite = ParentView && (ParentView->State() & vsOppositePopup);
    rec.MonitorRect = monitor;
    rec.ParentItemRect = parentRect;
    rec.NCSize = SIZE{Border, Border};
    rec.W = window->Width();
    rec.H = window->Height();
    if (!ParentView) {
        rec.Y = Point.y;
        // For a point at 500 and a width of 200, right alignment starts at 300, centre at 400 and
        // left at 500.
        rec.X = Alignment == tbpaRight ? Point.x - rec.W : Alignment == tbpaCenter ? Point.x - rec.W / 2 : Point.x;
    } else if (PositionAsSubmenu) {
        // Stepping back by the frame width lets the submenu overlap the item's edge by 3 pixels
        // and puts its first content row level with the item's top.
        rec.X = parentRect.right - Border;
        rec.Y = parentRect.top - Border;
    } else if (ParentView->Orientation() == tbvoVertical) {
        rec.X = parentRect.left - rec.W;
        rec.Y = parentRect.top;
    } else {
        // A nonzero metric means the system aligns menus to the right, so the right edges of popup
        // and item are lined up instead.
        rec.X = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? parentRect.right - rec.W : parentRect.left;
        rec.Y = parentRect.bottom;
    }

    // 6. The place.
    PlacePopup(ParentView, window.get(), rec);
    window->SetAnimationDirection(rec.AnimDir);
    window->SetBounds(rec.X, rec.Y, rec.W, rec.H);

    // 7. The parent view's open popup.
    if (ParentView) {
        // Linked before it is shown, since the menu loop finds popups by walking these links. The
        // free notification lets the parent view drop them if the window is deleted, also by an
        // exception further down.
        ParentView->FOpenViewer = ParentViewer;
        ParentView->FOpenViewerView = view;
        ParentView->FOpenViewerWindow = window.get();
        ParentView->FreeNotification(window.get());
        if (ParentView->IsToolbar()) {
            ParentView->FState |= vsDropDownMenus;
            if (ParentViewer)
                ParentView->InvalidateViewer(ParentViewer);
            // Repaints the toolbar item in its open state before the popup appears.
            if (parentWnd)
                UpdateWindow(parentWnd);
        }
    }

    // 8. Shown, with its sound.
    view->SetState(view->State() | vsDrawInOrder);
    if (rec.PlaySound && SoundSchemeHasSound("MenuPopup")) {
        if (!GSoundPlayed.exchange(true)) {
            window->SetVisible(true);
            UpdateWindow(window->Handle());
            GPlaySound.load()("MenuPopup", nullptr, 0x10013);
        } else {
            GPlaySound.load()("MenuPopup", nullptr, 0x10013);
            window->SetVisible(true);
        }
    } else
        window->SetVisible(true);

    // 9. Reported.
    AccNotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, window->Handle(), OBJID_CLIENT, CHILDID_SELF);
    if (view->Selected())
        view->ReportFocusEvent();
    return window.release();
}

// R goes in with a starting X and Y and comes out with the final place, Opposite and AnimDir; W
// and H are only read. Window may be null, and then the side is not recorded in a view.
void TTbrCustomItem::PlacePopup(TTbrView* ParentView, TTbrPopupWindow* Window, TTbrPopupPositionRec& R)
{
    const RECT& m = R.MonitorRect;
    const RECT& p = R.ParentItemRect;
    const int border = R.NCSize.cx;
    const bool parentVertical = ParentView && ParentView->Orientation() == tbvoVertical;
    auto rectAt = [&](int X, int Y) { return RECT{X, Y, X + R.W, Y + R.H}; };
    auto overlapsParent = [&](int X, int Y) {
        return Overlaps(X, X + R.W, p.left, p.right) && Overlaps(Y, Y + R.H, p.top, p.bottom);
    };

    // 1. Vertically: above when there is no room below, then inside the work area.
    if (m.bottom < R.Y + R.H && !parentVertical) {
        // A submenu turned upwards lines its last content row up with the item's bottom. With the
        // work area ending at 1040, an item from 1000 to 1020 and H of 206, Y starts at 997 and
        // becomes 1020 + 3 - 206 = 817.
        int y = R.PositionAsSubmenu ? p.bottom + border - R.H : p.top - R.H;
        if (y >= m.top)
            R.Y = y;
    }
    // The top is checked after the bottom and so wins: a popup taller than the work area keeps its
    // top edge visible.
    if (R.Y + R.H > m.bottom)
        R.Y = m.bottom - R.H;
    if (R.Y < m.top)
        R.Y = m.top;

    if (R.PositionAsSubmenu) {
        // 2. A submenu: the opposite side when the right does not do.
        if (R.Opposite || R.X + R.W > m.right) {
            // The mirror image of the right side, with the same 3-pixel overlap: an item starting
            // at 400 and a width of 200 give 203.
            int x = (ParentView ? p.left + border : R.X) - R.W;
            // A first turn to the left is taken even if it does not fit, and the limit below then
            // moves it to the work area's left edge. An inherited left side is dropped when it
            // does not fit.
            if (!R.Opposite) {
                R.X = x;
                R.Opposite = true;
            } else if (x < m.left)
                R.Opposite = false; // the right side again
            else
                R.X = x;
        }
        R.X = std::max(R.X, static_cast<int>(m.left));
    } else {
        // 3. A drop-down or a popup at a point.
        if (!ParentView && R.Alignment == tbpaRight && R.X < m.left)
            R.X += R.W;
        // With the right edge at 1920, X at 1900 and W of 200, a left-aligned popup at a point
        // flips to the point's other side, 1700; the others are pushed back just enough, to 1720.
        if (R.X + R.W > m.right)
            R.X = ParentView || R.Alignment != tbpaLeft ? m.right - R.W : R.X - R.W;
        R.X = std::max(R.X, static_cast<int>(m.left));
        if (ParentView && !parentVertical) {
            if (p.top - R.H >= m.top) {
                int above = p.top - R.H;
                // On a tie the popup stays below, unless step 1 pushed it up over its item.
                if (CoveredViewers(ParentView, rectAt(R.X, above)) < CoveredViewers(ParentView, rectAt(R.X, R.Y)) ||
                    overlapsParent(R.X, R.Y))
                    R.Y = above;
            }
            // Reached when neither below nor above kept clear of the item: it goes beside it, on
            // the right if that fits, else on the left.
            if (overlapsParent(R.X, R.Y)) {
                R.X = p.right + R.W > m.right ? p.left - R.W : p.right;
                R.X = std::max(R.X, static_cast<int>(m.left));
            }
        } else if (ParentView) {
            // A vertical toolbar's popup starts on the left, so the right side has to cover fewer
            // viewers, or free the item, to be chosen.
            if (p.right + R.W <= m.right &&
                (CoveredViewers(ParentView, rectAt(p.right, R.Y)) < CoveredViewers(ParentView, rectAt(R.X, R.Y)) ||
                 overlapsParent(R.X, R.Y)))
                R.X = p.right;
            if (overlapsParent(R.X, R.Y)) {
                R.Y = p.bottom + R.H > m.bottom ? p.top - R.H : p.bottom;
                R.Y = std::max(R.Y, static_cast<int>(m.top));
            }
        }
    }
    if (Window && Window->View()) {
        TTbrView* view = Window->View();
        // OpenPopup reads this state from the parent view when it opens the next submenu, which is
        // how the side carries on down the chain.
        view->SetState(R.Opposite ? view->State() | vsOppositePopup : view->State() & ~vsOppositePopup);
    }

    // 4. The direction it slides in from.
    R.AnimDir = 0;
    // Compares centres because a submenu overlaps its item's edge. For an item from 400 to 600 and
    // W of 200, X of 597 has its centre at 697, right of 500; X of 203 has it at 303, left of it.
    if (R.PositionAsSubmenu)
        R.AnimDir = R.X + R.W / 2 < (p.left + p.right) / 2 ? adLeft : adRight;
    else {
        if (R.Y >= p.bottom)
            R.AnimDir |= adDown;
        else if (R.Y + R.H <= p.top)
            R.AnimDir |= adUp;
        // Both axes can combine: a left-aligned popup at a point has an empty parent rectangle
        // there and gets adDown with adRight. A drop-down lined up with its item's left edge gets
        // adDown alone.
        if (R.X >= p.right)
            R.AnimDir |= adRight;
        else if (R.X + R.W <= p.left)
            R.AnimDir |= adLeft;
    }
}
