// Selection, keys, mouse and timers of the views while the menu loop runs.
//
// Every view of a chain (the root and the popups opened from it) keeps a selection; popups
// open and close after the system's menu show delay (timers 0 and 1), long popups scroll while
// the cursor rests in a 19-pixel strip (timers 2 and 3). The timers are window timers of the
// popup window, so none outlives its window. Ending the loop is done by setting the root
// view's done action.
#include "ui/toolbar/TbrItem.h"

#include "ui/toolbar/TbrAcc.h"
#include "ui/toolbar/TbrCommon.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

// Turns cursor positions, keystrokes and timer ticks into changes of a view's selection and of the
// chain of open popups. UpdateSelection picks an item from the cursor and passes it to
// SetSelected, which then opens or closes submenus at once or through a timer, depending on the
// view and on whether mouse or keyboard chose. Opening goes through ShowChildPopup and closing
// through HideChildPopups, so the open viewer, its view and its window change together. Views
// reach each other through parent and child links, and a change in a popup can reselect or close
// things in its parent. While a viewer holds the capture, UpdateSelection leaves the selection
// where it is.
POINT MenuLoopLastPos{0, 0};

namespace {

constexpr int ScrollStrip = 19;
// Timer numbers 0 to 3 are added to this, so the window timer ids are 9000 to 9003.
constexpr UINT_PTR TimerBase = 9000;
constexpr UINT ScrollInterval = 100;

// Enabled is not tested, so disabled items can be selected with the keys; code that carries out an
// item checks Enabled itself.
bool Selectable(TTbrItemViewer* V)
{
    return V->IsAccessible() && V->Item()->Visible() && (V->Item()->ItemStyle() & isSelectable);
}

} // namespace

// ---- Timers --------------------------------------------------------------------------------

void TTbrView::StartTimer(int Timer, UINT Interval)
{
    // Only popup windows get timers. On any other window the call does nothing, and callers need
    // not test for that.
    auto* window = dynamic_cast<TTbrPopupWindow*>(FWindow);
    if (!window || !window->HandleAllocated())
        return;
    // The bit is set only when SetTimer succeeds, so a set bit means a timer was really started.
    // Timer 2, for example, is bit value 4.
    if (SetTimer(window->Handle(), TimerBase + Timer, Interval, nullptr))
        FActiveTimers |= 1u << Timer;
}

// Does nothing for a timer that is not marked active. The bit is cleared before the handle is
// checked, so it goes away even when the window no longer has one.
void TTbrView::StopTimer(int Timer)
{
    if (!(FActiveTimers & (1u << Timer)))
        return;
    FActiveTimers &= ~(1u << Timer);
    if (FWindow && FWindow->HandleAllocated())
        KillTimer(FWindow->Handle(), TimerBase + Timer);
}

void TTbrView::StopAllTimers()
{
    for (int timer = 0; timer < 4; ++timer)
        StopTimer(timer);
}

// Window timers repeat until killed. Timers 0 and 1 become one-shot because ShowChildPopup and
// HideChildPopups stop them; timers 2 and 3 keep ticking until their arrow disappears or the
// cursor leaves the strip.
void TTbrView::TimerExpired(int Timer)
{
    switch (Timer) {
    case 0:
        // Closing first matters when the open popup belongs to the selected item: ShowChildPopup
        // alone would leave that one as it is.
        HideChildPopups();
        ShowChildPopup(false);
        break;
    case 1:
        HideChildPopups();
        break;
    case 2:
    case 3:
        if (Timer == 2 ? FShowUpArrow : FShowDownArrow)
            ScrollPopup(Timer == 3);
        else
            StopTimer(Timer);
        break;
    default:
        break;
    }
}

// ---- Selection -----------------------------------------------------------------------------

void TTbrView::SetSelected(TTbrItemViewer* Viewer, bool ViaMouse)
{
    // Popups, capture and leave notices are settled first, then the hover flag is worked out, and
    // repaint, focus report and submenu opening come last, when FSelected already holds the new
    // viewer.
    TTbrItemViewer* old = FSelected;
    const bool modal = (FState & vsModal) != 0;
    if (Viewer != old) {
        // Moving into a submenu keeps its opener selected.
        if (Viewer && FParentView && FParentView->FOpenViewer && FParentView->FOpenViewer != FParentView->FSelected) {
            // Passing false keeps a popup parent from starting its own close timer, as a mouse
            // selection would. The submenu survives because the viewer being selected is the one
            // that opened it.
            FParentView->SetSelected(FParentView->FOpenViewer, false);
            FParentView->StopTimer(1);
            FParentView->StopTimer(0);
        }
        if (modal) {
            // Toolbars and keyboard moves close the old submenu at once. In a popup under the
            // mouse the close waits for timer 1, so the cursor can cross neighbouring items on its
            // way into the submenu. A running timer is not restarted, so the delay counts from the
            // first item crossed.
            if (FIsToolbar || !ViaMouse) {
                StopTimer(1);
                if (FOpenViewer && Viewer != FOpenViewer)
                    HideChildPopups();
            } else if (FOpenViewer && !(FActiveTimers & (1u << 1)))
                StartTimer(1, MenuShowDelayMs());
        }
        // Must come before FSelected changes, because DropViewerCapture sends CaptureLost to the
        // viewer in FSelected, which has to be the old one.
        if (FCapture)
            DropViewerCapture();
        if (old)
            old->Leaving();
        FSelected = Viewer;
        FSelectedViaMouse = ViaMouse;
    }

    // Whether the cursor (where the message being handled found it) is over the selection.
    bool over = false;
    if (Viewer && FWindow && FWindow->HandleAllocated()) {
        // The position is packed as two signed 16-bit values. The GET_X and GET_Y macros keep the
        // sign, which is needed on monitors left of or above the primary one.
        DWORD pos = GetMessagePos();
        POINT p{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
        if (WindowFromPoint(p) == FWindow->Handle()) {
            ScreenToClient(FWindow->Handle(), &p);
            over = ViewerAtPoint(p) == Viewer;
            // During a capture only the button part counts as hovering. With the viewer's left
            // edge at 40 and the cursor at 52, the x passed on is 12.
            if (over && FCapture &&
                !Viewer->PointInButtonPart(p.x - Viewer->BoundsRect().left, p.y - Viewer->BoundsRect().top))
                over = false;
        }
    }
    // Same selection: only the hover flag is refreshed. No viewer is notified and no submenu timer
    // is touched.
    if (Viewer == old) {
        if (over != FMouseOverSelected) {
            FMouseOverSelected = over;
            if (Viewer && FCapture && (Viewer->Item()->ItemStyle() & isRepaintOnHover))
                InvalidateViewer(Viewer);
        }
        return;
    }
    FMouseOverSelected = over;
    if (old && (old->Item()->ItemStyle() & isRepaintOnSelect))
        InvalidateViewer(old);
    if (Viewer) {
        if (Viewer->Item()->ItemStyle() & isRepaintOnSelect)
            InvalidateViewer(Viewer);
        Viewer->Entering(old);
    }
    ReportFocusEvent();
    if (!modal)
        return;
    // In a popup each change of selection restarts the open delay, and only the mouse starts it.
    // Selecting a submenu item with the keys does not open it.
    if (FIsPopup) {
        StopTimer(0);
        if (Viewer && ViaMouse && (Viewer->Item()->ItemStyle() & isHasSubmenu))
            StartTimer(0, MenuShowDelayMs());
    } else if (Viewer) {
        if (ViaMouse && FParentView)
            FState |= vsDropDownMenus;
        // Outside popups there is no delay: once vsDropDownMenus is set, selecting another item
        // opens its submenu right away, with its first item selected when the keyboard did it.
        if ((FState & vsDropDownMenus) && (ViaMouse || !(Viewer->Item()->ItemStyle() & isNoKeyboardOpen)))
            ShowChildPopup(!ViaMouse);
    }
}

// P is in screen coordinates and may be null, which counts as the cursor being outside the window.
void TTbrView::UpdateSelection(const POINT* P, bool AllowNewSelection)
{
    EnsurePositions();
    TTbrItemViewer* chosen = (FState & vsModal) ? FSelected : nullptr;
    const bool wasInside = (FState & vsMouseInWindow) != 0;
    HWND wnd = FWindow && FWindow->HandleAllocated() ? FWindow->Handle() : nullptr;
    if (P && wnd && WindowFromPoint(*P) == wnd) {
        FState |= vsMouseInWindow;
        // Over a popup the choice starts empty, so a spot with no viewer clears the selection. A
        // modal toolbar keeps its current one.
        if (FIsPopup)
            chosen = nullptr;
        if (AllowNewSelection || FSelected) {
            POINT client = *P;
            ScreenToClient(wnd, &client);
            if (TTbrItemViewer* under = ViewerAtPoint(client))
                chosen = under;
        }
    } else
        FState &= ~vsMouseInWindow;
    // Overrides whatever was found under the cursor, so dragging off a pressed button does not
    // select its neighbour.
    if (FCapture)
        chosen = FSelected;
    // Clears the selection only at the moment the cursor leaves, so one made later with the keys
    // stays. An item with a submenu is kept while a child popup is open.
    if (FIsPopup && wasInside && !(FState & vsMouseInWindow) && !FCapture &&
        !(chosen && (chosen->Item()->ItemStyle() & isHasSubmenu) && FOpenViewerWindow))
        chosen = nullptr;
    SetSelected(chosen, true);

    // Resting in a scroll strip scrolls.
    RECT client{};
    POINT c{};
    bool inClient = false;
    if (P && wnd) {
        c = *P;
        ScreenToClient(wnd, &c);
        GetClientRect(wnd, &client);
        inClient = PtInRect(&client, c) != 0;
    }
    // A running scroll timer is left alone, since restarting it on every mouse move would keep
    // putting off the tick. In a client area 300 high the lower strip starts at y = 281.
    if (inClient && FShowUpArrow && c.y < ScrollStrip) {
        StopTimer(3);
        if (!(FActiveTimers & (1u << 2)))
            StartTimer(2, ScrollInterval);
    } else if (inClient && FShowDownArrow && c.y >= client.bottom - ScrollStrip) {
        StopTimer(2);
        if (!(FActiveTimers & (1u << 3)))
            StartTimer(3, ScrollInterval);
    } else {
        StopTimer(2);
        StopTimer(3);
    }
}

// Wraps round at both ends. With five viewers and no From, forward starts at -1 and looks at 0
// first, while backward starts at 5 and looks at 4. From itself is tried last, so a lone
// selectable viewer is returned again; null means there is none.
TTbrItemViewer* TTbrView::NextSelectableViewer(TTbrItemViewer* From, bool Forward)
{
    EnsurePositions();
    const int n = ViewerCount();
    if (n == 0)
        return nullptr;
    int i = From ? IndexOf(From) : -1;
    if (i < 0)
        i = Forward ? -1 : n;
    for (int k = 0; k < n; ++k) {
        i = Forward ? (i + 1) % n : (i - 1 + n) % n;
        if (Selectable(FViewers[i]))
            return FViewers[i];
    }
    return nullptr;
}

// Passes over items marked isSkipWhenFirst. If every selectable item is marked, the search comes
// back to the first one and returns it, which also ends the loop.
TTbrItemViewer* TTbrView::FirstSelectableViewer()
{
    TTbrItemViewer* first = NextSelectableViewer(nullptr, true);
    TTbrItemViewer* viewer = first;
    while (viewer && (viewer->Item()->ItemStyle() & isSkipWhenFirst)) {
        viewer = NextSelectableViewer(viewer, true);
        if (viewer == first)
            break;
    }
    return viewer;
}

void TTbrView::SelectNext(bool Forward)
{
    SelectViewer(NextSelectableViewer(FSelected, Forward));
    BringSelectionIntoView();
}

// Pass 0 compares accelerator characters. Pass 1, skipped when RequirePrimary is set, compares the
// first letter of captions that have no accelerator. Within a pass enabled items win over disabled
// ones.
TTbrItemViewer* TTbrView::NextViewerByAccel(TTbrItemViewer* Start, char Key, bool RequirePrimary, bool& IsOnly)
{
    EnsurePositions();
    IsOnly = false;
    const int n = ViewerCount();
    auto same = [](char A, char B) { return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, &A, 1, &B, 1) == CSTR_EQUAL; };
    auto matches = [&](TTbrItemViewer* V, int Pass) {
        if (!Selectable(V) || !V->ShowsCaption())
            return false;
        std::string caption = V->CaptionText();
        char accel = AccelCharOf(caption);
        if (Pass == 0)
            return accel != '\0' && same(accel, Key);
        // A DBCS lead byte is only half a character, so it cannot be compared with Key.
        return accel == '\0' && !caption.empty() && caption[0] != ' ' && !IsDBCSLeadByte(static_cast<BYTE>(caption[0])) &&
               same(caption[0], Key);
    };
    auto search = [&](TTbrItemViewer* From, int Pass) -> TTbrItemViewer* {
        int start = From ? IndexOf(From) : -1;
        for (bool enabled : {true, false})
            for (int k = 1; k <= n; ++k) {
                // Start is visited last: from index 3 of five the order is 4, 0, 1, 2, 3. Repeated
                // presses of one key thus cycle through all enabled matches.
                TTbrItemViewer* v = FViewers[((start + k) % n + n) % n];
                if (v->Item()->Enabled() == enabled && matches(v, Pass))
                    return v;
            }
        return nullptr;
    };
    if (n == 0)
        return nullptr;
    for (int pass = 0; pass < (RequirePrimary ? 1 : 2); ++pass)
        if (TTbrItemViewer* found = search(Start, pass)) {
            // Searching again from the found viewer returns it only if no other enabled viewer
            // matches in this pass. A disabled match is always reported as the only one.
            IsOnly = !found->Item()->Enabled() || search(found, pass) == found;
            return found;
        }
    return nullptr;
}

// A submenu is tried before the item's own action, except for split buttons, whose action goes
// first. With nothing selected, or a disabled item, the loop just ends.
void TTbrView::CarryOutSelection()
{
    if (FSelected && FSelected->Item()->Enabled()) {
        TTbrItemStyle style = FSelected->Item()->ItemStyle();
        if (!(style & isSplitButton) && ShowChildPopup(true))
            return;
        if (style & isSelectable) {
            FSelected->PostClickAction();
            return;
        }
    }
    EndModal();
}

// ---- Popups --------------------------------------------------------------------------------

bool TTbrView::ShowChildPopup(bool SelectFirstItem)
{
    // Any pending delayed open or close is overtaken by this call and must not fire afterwards.
    StopTimer(1);
    StopTimer(0);
    if (FOpenViewer && FOpenViewer != FSelected)
        HideChildPopups();
    if (!FOpenViewer && FSelected && FSelected->Item()->Enabled() &&
        (FSelected->Item()->ItemStyle() & isHasSubmenu))
        FSelected->Item()->OpenPopup(this, FSelected, tbpaLeft, POINT{0, 0}, SelectFirstItem, !FIsToolbar,
                                     FCustomizing);
    // Also true when the selected item's popup was already open, so callers learn whether one is
    // showing, not whether this call opened it.
    return FOpenViewer != nullptr;
}

// Works from the innermost popup outwards, so no window is deleted while its view still has a
// child open. StateChanged runs even when nothing was open.
void TTbrView::HideChildPopups()
{
    if (FOpenViewerView)
        FOpenViewerView->HideChildPopups();
    StopTimer(1);
    if (TTbrPopupWindow* window = FOpenViewerWindow) {
        // Remembered because the fields are cleared before the opener is invalidated; its repaint
        // then no longer finds it marked as open.
        TTbrItemViewer* opener = FOpenViewer;
        delete window;
        FOpenViewer = nullptr;
        FOpenViewerView = nullptr;
        FOpenViewerWindow = nullptr;
        if (opener)
            InvalidateViewer(opener);
    }
    StateChanged();
}

void TTbrView::AbortChildPopups()
{
    // Without this the next toolbar item selected would drop its menu again.
    if (FIsToolbar)
        FState &= ~vsDropDownMenus;
    HideChildPopups();
}

// Hides the windows from the innermost outwards but does not delete them. The timers are stopped
// first, so no late tick can open or scroll a popup that is already hidden.
void TTbrView::HideAllPopups()
{
    EndModal();
    std::vector<TTbrView*> chain;
    for (TTbrView* view = RootView(); view; view = view->FOpenViewerView)
        chain.push_back(view);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->StopAllTimers();
        if (auto* window = dynamic_cast<TTbrPopupWindow*>((*it)->FWindow))
            window->SetVisible(false);
    }
}

void TTbrView::CaptureViewer(TTbrItemViewer* Viewer)
{
    // Selecting comes before the flag is set, because SetSelected drops any capture in force when
    // the selection changes.
    if (Viewer && Viewer != FSelected)
        SetSelected(Viewer, true);
    FCapture = true;
}

// The selected viewer gets CaptureLost even if no capture was held, as ViewerMouseUp calls this on
// each release.
void TTbrView::DropViewerCapture()
{
    FCapture = false;
    MenuLoopLastPos = POINT{MenuLoopNoPos, MenuLoopNoPos};
    if (FSelected)
        FSelected->CaptureLost();
}

// ---- Scrolling -----------------------------------------------------------------------------

void TTbrView::ScrollPopup(bool Down)
{
    EnsurePositions();
    // Looks for the nearest item crossing the strip: the smallest bottom when going down, the
    // largest top when going up. The extreme start value doubles as "nothing found".
    int best = Down ? INT_MAX : INT_MIN;
    for (TTbrItemViewer* viewer : FViewers) {
        if (!viewer->OffEdge() || (viewer->Item()->ItemStyle() & isSeparator))
            continue;
        const RECT& r = viewer->BoundsRect();
        if (Down && r.bottom > FMaxHeight - ScrollStrip)
            best = std::min(best, static_cast<int>(r.bottom));
        else if (!Down && r.top < ScrollStrip)
            best = std::max(best, static_cast<int>(r.top));
    }
    if (best == INT_MAX || best == INT_MIN)
        return;
    // Moves just far enough to bring that item clear of the strip. With FMaxHeight 400 the limit
    // is 381, so a bottom of 395 adds 14; going up, a top of -12 subtracts 31.
    if (Down)
        FScrollOffset += best - (FMaxHeight - ScrollStrip);
    else
        FScrollOffset -= ScrollStrip - best;
    LayOutViewers();
}

void TTbrView::BringSelectionIntoView()
{
    if (!FSelected || !FSelected->OffEdge())
        return;
    const RECT& r = FSelected->BoundsRect();
    if (r.top < ScrollStrip)
        FScrollOffset -= ScrollStrip - r.top;
    else if (r.bottom > FMaxHeight - ScrollStrip)
        FScrollOffset += r.bottom + ScrollStrip - FMaxHeight;
    LayOutViewers();
}

// ---- Keys ----------------------------------------------------------------------------------

void TTbrView::ViewKeyDown(WORD& Key, TShiftState Shift)
{
    // Finds the nearest toolbar at or above this view. It stays null when the chain starts with a
    // popup.
    TTbrView* toolbar = this;
    while (toolbar && !toolbar->FIsToolbar)
        toolbar = toolbar->FParentView;
    const bool verticalToolbar = FIsToolbar && FOrientation == tbvoVertical;
    switch (Key) {
    case VK_TAB:
        SelectNext(!(Shift & ssShift));
        break;
    case VK_RETURN:
        CarryOutSelection();
        break;
    case VK_ESCAPE:
        // The parent closes the popup this view is shown in, so afterwards only Key, which belongs
        // to the caller, is touched.
        if (FParentView)
            FParentView->AbortChildPopups();
        else
            EndModal();
        break;
    case VK_MENU:
    case VK_F10:
        EndModal();
        break;
    case VK_HOME:
    case VK_END:
        // With no starting viewer, a forward search yields the first selectable item and a
        // backward one the last.
        SelectViewer(NextSelectableViewer(nullptr, Key == VK_HOME));
        BringSelectionIntoView();
        break;
    case VK_LEFT:
        // On a vertical toolbar this opens the submenu; below one it goes back a level. With a
        // horizontal toolbar, a popup opened directly from it moves the toolbar to the previous
        // item, while a deeper popup only closes itself.
        if (verticalToolbar)
            ShowChildPopup(true);
        else if (!toolbar || toolbar->FOrientation == tbvoVertical) {
            // A root popup (a menu opened at a point) has no level to go back to.
            if (!FParentView)
                return;
            FParentView->AbortChildPopups();
        } else if (toolbar == this)
            SelectNext(false);
        else if (toolbar == FParentView)
            toolbar->SelectNext(false);
        else
            FParentView->HideChildPopups();
        break;
    case VK_RIGHT:
        // A popup first tries to open the selected item's submenu. Only if none is showing after
        // that does a horizontal toolbar above it move to its next item.
        if (verticalToolbar)
            ShowChildPopup(true);
        else if ((toolbar == this || !ShowChildPopup(true)) && toolbar && toolbar->FOrientation != tbvoVertical)
            toolbar->SelectNext(true);
        break;
    case VK_UP:
    case VK_DOWN:
        if (FIsPopup || verticalToolbar)
            SelectNext(Key == VK_DOWN);
        else
            ShowChildPopup(true);
        break;
    case VK_F1:
        // Walks up the chain, so an item without a help context falls back to the one whose
        // submenu it is in.
        for (TTbrView* view = this; view; view = view->FParentView)
            if (view->FSelected && view->FSelected->Item()->HelpContext() != 0) {
                EndModalForHelp(view->FSelected->Item()->HelpContext());
                break;
            }
        break;
    default:
        return;
    }
    // Zero tells the caller the key was used. Unknown keys, and Left in a root popup, return
    // earlier and keep their value.
    Key = 0;
}

// ---- Focus events --------------------------------------------------------------------------

void TTbrView::ReportFocusEvent()
{
    // Nothing is reported once a done action is set, or while the window is hidden.
    TTbrView* root = RootView();
    if (!(FState & vsModal) || !(root->FState & vsModal) || root->FDoneActionData.Kind != tbdaNone || !FWindow ||
        !FWindow->HandleAllocated() || !IsWindowVisible(FWindow->Handle()))
        return;
    LONG child = 0;
    if (FSelected && FSelected->IsAccessible()) {
        // Child ids count from 1 and skip viewers that are not accessible: with the second of four
        // viewers inaccessible, the third gets id 2. With no accessible selection the parent
        // reports instead, and a view without a parent reports 0, meaning itself.
        child = 1;
        for (TTbrItemViewer* viewer : FViewers) {
            if (viewer == FSelected)
                break;
            if (viewer->IsAccessible())
                ++child;
        }
    } else if (FParentView) {
        FParentView->ReportFocusEvent();
        return;
    }
    AccNotifyWinEvent(EVENT_OBJECT_FOCUS, FWindow->Handle(), OBJID_CLIENT, child);
}

// ---- The viewer's mouse reactions ----------------------------------------------------------

void TTbrItemViewer::ViewerMouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu)
{
    TTbrView* view = FView;
    const bool rootToolbar = view->IsToolbar() && !view->ParentView();
    if (!FItem->Enabled()) {
        if (rootToolbar)
            view->EndModal();
        return;
    }
    if (!PointInButtonPart(X, Y)) {
        // Taken before ShowChildPopup so that a press on an already open menu can be told from one
        // that opens it. Only the former sets MouseDownOnMenu, which makes the release close the
        // menu.
        TTbrItemViewer* wasOpen = view->OpenViewer();
        view->ShowChildPopup(false);
        if (view->OpenViewer() && wasOpen == this && rootToolbar)
            MouseDownOnMenu = true;
        // A double click carries out the first accessible, visible, enabled and selectable item
        // shown in bold in the submenu.
        if ((Shift & ssDouble) && !(FItem->ItemStyle() & isSplitButton))
            if (TTbrView* popup = view->OpenViewerView())
                for (int i = 0; i < popup->ViewerCount(); ++i) {
                    TTbrItemViewer* v = popup->Viewers(i);
                    TTbrCustomItem* item = v->Item();
                    if (v->IsAccessible() && (item->ItemStyle() & isSelectable) && item->Enabled() && item->Visible() &&
                        (item->EffectiveOptions() & ioBold)) {
                        v->PostClickAction();
                        break;
                    }
                }
    } else if (UsesToolbarLook()) {
        // A press on the button part only arms it: the capture is taken here and the action waits
        // for the release. Items without the toolbar look take no capture.
        view->AbortChildPopups();
        view->CaptureViewer(this);
        view->InvalidateViewer(this);
    }
}

void TTbrItemViewer::ViewerMouseUp(int X, int Y, bool MouseWasDownOnMenu)
{
    TTbrView* view = FView;
    // Read first, because DropViewerCapture clears the flag on the next line.
    const bool held = view->Capture();
    view->DropViewerCapture();
    const bool rootToolbar = view->IsToolbar() && !view->ParentView();
    if (view->MouseOverSelected() && view->Selected() == this && FItem->Enabled() &&
        !(FItem->ItemStyle() & isClickThrough)) {
        // Releasing on the submenu part leaves the menu open, unless the press found it already
        // open on the root toolbar.
        if ((FItem->ItemStyle() & isHasSubmenu) && !PointInButtonPart(X, Y)) {
            if (rootToolbar && MouseWasDownOnMenu)
                view->EndModal();
        } else if (held || !UsesToolbarLook())
            PostClickAction();
    } else if (rootToolbar)
        view->EndModal();
}
