/*
 * Docks toolbar-like windows in rows along a form's edge and lets them float in small popup forms
 * of their own. A dock keeps two lists, the windows that belong to it or remember it and those
 * shown in it now, and ArrangeDockedWindows turns their stored rows and positions into real
 * bounds. Every move between dock, plain parent and floating form goes through
 * TTbrCustomDockableWindow::SetParent, which hides the window, holds back both docks' layouts,
 * moves it, then lays it out and shows it again. FDocked, FCurrentDock, FFloating and
 * FFloatingForm are shared by nearly all the code and must change together. Floating windows also
 * sit in a per-thread list that the window hooks walk, so that they follow the visibility,
 * activation and destruction of the form they belong to.
 */
#include "ui/toolbar/TbrDock.h"

#include "ui/toolbar/TbrCommon.h"

#include "framework/Handles.h"
#include "framework/SysUtils.h"
#include "framework/System.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// The calls that use these flags pass zeros for place, size and z-order; the NOSIZE, NOMOVE and
// NOZORDER bits are what makes Windows ignore those zeros.
constexpr UINT DockedMoveFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although the size stays the same, which is how
// a changed frame takes effect.
constexpr UINT FrameChangedFlags = DockedMoveFlags | SWP_FRAMECHANGED;       // $37
constexpr UINT ShowFlags = DockedMoveFlags | SWP_SHOWWINDOW;                 // $57
constexpr UINT HideFlags = DockedMoveFlags | SWP_HIDEWINDOW;                 // $97

// Counts up for a scope.
struct TCountGuard
{
    // Holds a reference, so the counter must outlive the guard. Guards nest, and the count comes
    // down on an exception too. A copy would count down twice for one count up, hence the deleted
    // copy operations.
    explicit TCountGuard(int& Count) : FCount(Count) { ++FCount; }
    ~TCountGuard() { --FCount; }
    TCountGuard(const TCountGuard&) = delete;
    TCountGuard& operator=(const TCountGuard&) = delete;
    int& FCount;
};

void FillWithColor(HDC DC, const RECT& R, TColor Color)
{
    TGdiObject brush(CreateSolidBrush(ColorToColorRef(Color)));
    FillRect(DC, &R, static_cast<HBRUSH>(brush.Get()));
}

// A rectangle squeezed past empty stays empty, never inverted.
void KeepNotInverted(RECT& R)
{
    // With left 10 and right 8, right becomes 10: the width is 0 and not -2.
    R.right = std::max(R.right, R.left);
    R.bottom = std::max(R.bottom, R.top);
}

// The client rectangle of Wnd in its own window coordinates.
RECT ClientInWindow(HWND Wnd)
{
    // The result fits a DC from GetWindowDC, whose origin is the window's corner. A window at
    // (100, 50) whose client area starts on screen at (103, 60) gives left 3 and top 10.
    RECT window, client;
    GetWindowRect(Wnd, &window);
    GetClientRect(Wnd, &client);
    // Two points are mapped in one call, so the rectangle goes to screen coordinates as a whole
    // before the window's corner is subtracted.
    MapWindowPoints(Wnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    return client;
}

// Where Wnd's window (Client false) or client area (Client true) starts in Parent's client area.
POINT OriginIn(HWND Wnd, HWND Parent, bool Client)
{
    // The Client choice must match the DC that is painted: erasing works from the client origin,
    // frame painting from the window's corner.
    POINT p{0, 0};
    if (Client) {
        ClientToScreen(Wnd, &p);
    } else {
        RECT r;
        GetWindowRect(Wnd, &r);
        p = {r.left, r.top};
    }
    ScreenToClient(Parent, &p);
    return p;
}

} // namespace

// ==== TTbrDock ================================================================================

TTbrDock::TTbrDock(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(csAcceptsControls | csMenuEvents);
    SetColor(clBtnFace);
    SetAlign(alTop);
}

TTbrDock::~TTbrDock()
{
    // Comes first: from here on IsDestroying() holds, so WndProc passes messages straight to the
    // base class and no layout starts while the lists are taken apart.
    Destroying();
    // The listener set in SetBackground captures this, so a background that outlives the dock must
    // not keep it.
    if (FBackground)
        FBackground->RemoveChangeListener(this);
    // Windows that still list the dock forget it (they are freed with their parent, or live on
    // elsewhere remembering no last dock).
    // Its children are freed after this class's members are gone, so they must not reach back.
    std::vector<TTbrCustomDockableWindow*> bars(FDockList);
    // Children that are in no list are collected as well. A window may now appear twice, which
    // does no harm, since clearing its pointers a second time changes nothing.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TTbrCustomDockableWindow*>(Controls(i)))
            bars.push_back(bar);
    for (TTbrCustomDockableWindow* bar : bars) {
        // FDocked falls together with FCurrentDock, because the window's methods use FCurrentDock
        // without a test whenever FDocked is true.
        if (bar->FCurrentDock == this) {
            bar->FCurrentDock = nullptr;
            bar->FDocked = false;
        }
        if (bar->FLastDock == this)
            bar->FLastDock = nullptr;
        if (bar->FDefaultDock == this)
            bar->FDefaultDock = nullptr;
    }
    FDockList.clear();
    FVisibleBarList.clear();
    // The handle goes while the object is still a whole TTbrDock, so messages sent during the
    // destruction still find its WndProc.
    DestroyHandle();
}

void TTbrDock::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // Without these class styles a change of size does not invalidate the whole client area, only
    // what is newly uncovered.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTbrDock::SetParent(TWinControl* AParent)
{
    // Checked before the base call, so a refused parent leaves the dock where it was.
    if (dynamic_cast<TTbrDock*>(AParent) || dynamic_cast<TTbrCustomDockableWindow*>(AParent))
        throw EInvalidOperation("A TTbrDock control cannot be placed inside a tool window or another TTbrDock");
    TCustomControl::SetParent(AParent);
}

void TTbrDock::SetPosition(TTbrDockPosition Value)
{
    // The contained windows are laid out for one direction, so the position is fixed once there
    // are any. Setting the present value again is allowed and just applies the alignment anew.
    if (Value != FPosition && ControlCount() > 0)
        throw EInvalidOperation("Cannot change Position of a TTbrDock if it already contains controls");
    FPosition = Value;
    // Indexed by the position's value, so the order of the entries has to follow the order of the
    // TTbrDockPosition enumerators.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[Value]);
}

void TTbrDock::SetAllowDrag(bool Value)
{
    if (Value == FAllowDrag)
        return;
    FAllowDrag = Value;
    // The drag handle is part of each window's frame, so the frames are recalculated before the
    // rows are laid out with the new lengths. The list also holds windows that only remember this
    // dock and are now elsewhere; CurrentDock() filters them out.
    for (TTbrCustomDockableWindow* bar : FDockList)
        if (bar->CurrentDock() == this && bar->HandleAllocated())
            SetWindowPos(bar->Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
    ArrangeDockedWindows();
}

void TTbrDock::SetBoundLines(TTbrDockBoundLines Value)
{
    if (Value == FBoundLines)
        return;
    FBoundLines = Value;
    // Each bound line costs one pixel of the dock's window: top and bottom lines give a height of
    // 2 and a width of 0. WMNCCalcSize takes the same pixels off, and ArrangeDockedWindows adds
    // them to the rows' total, so the three have to agree.
    FNonClientWidth = ((Value & blLeft) ? 1 : 0) + ((Value & blRight) ? 1 : 0);
    FNonClientHeight = ((Value & blTop) ? 1 : 0) + ((Value & blBottom) ? 1 : 0);
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
    ArrangeDockedWindows();
}

void TTbrDock::SetFixAlign(bool Value)
{
    // Matters for an empty dock only: with it the dock stays one pixel thick instead of going down
    // to nothing.
    FFixAlign = Value;
    ArrangeDockedWindows();
}

void TTbrDock::SetLimitToOneRow(bool Value)
{
    // While this is on, the layout writes row 0 into every listed window, so the former rows do
    // not come back when it is turned off.
    FLimitToOneRow = Value;
    ArrangeDockedWindows();
}

void TTbrDock::SetBackground(TTbrBasicBackground* Value)
{
    if (Value == FBackground)
        return;
    // The old background loses both registrations before the new one gets them: the change
    // listener drives the repainting, the free notification lets Notification drop the pointer.
    if (FBackground) {
        FBackground->RemoveChangeListener(this);
        FBackground->RemoveFreeNotification(this);
    }
    FBackground = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->AddChangeListener(this, [this](TObject* Sender) { BackgroundChanged(Sender); });
    }
    InvalidateWithBars();
}

void TTbrDock::SetBackgroundOnToolbars(bool Value)
{
    if (Value == FBackgroundOnToolbars)
        return;
    FBackgroundOnToolbars = Value;
    InvalidateWithBars();
}

void TTbrDock::BackgroundChanged(TObject*)
{
    InvalidateWithBars();
}

void TTbrDock::InvalidateWithBars()
{
    if (!HandleAllocated())
        return;
    // The windows in the dock may show its background in their frame and client area, so they are
    // invalidated with it. RDW_FRAME is needed for the parts outside the client area.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    for (TTbrCustomDockableWindow* bar : FVisibleBarList)
        if (bar->HandleAllocated())
            RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TTbrDock::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FBackground)
        FBackground = nullptr;
    // The cast finds a window only while the derived part of the object still exists. The window's
    // own destructor calls RemoveBar for its docks as well, and a second removal finds nothing to
    // do.
    if (auto* bar = dynamic_cast<TTbrCustomDockableWindow*>(AComponent))
        RemoveBar(bar);
}

void TTbrDock::BeginArrangeUpdate()
{
    // Calls nest and must be paired with EndArrangeUpdate. Meanwhile ArrangeDockedWindows only
    // notes that it was asked.
    ++FDisableArrange;
}

void TTbrDock::EndArrangeUpdate()
{
    // Only the outermost call lays out, and only if a layout was asked for in between, so many
    // changes cost one arrangement.
    if (--FDisableArrange == 0 && FArrangeNeeded)
        ArrangeDockedWindows();
}

void TTbrDock::AlignControls()
{
    // The row layout takes the place of the base class's alignment of children.
    ArrangeDockedWindows();
}

void TTbrDock::Loaded()
{
    TCustomControl::Loaded();
    // Requests made during loading were only noted, so the first real layout takes place here.
    ArrangeDockedWindows();
}

void TTbrDock::AddToDockList(TTbrCustomDockableWindow* Bar)
{
    // Adding is repeatable: a window already listed keeps its place, which also decides between
    // windows with equal row and position in the layout.
    if (std::find(FDockList.begin(), FDockList.end(), Bar) == FDockList.end()) {
        FDockList.push_back(Bar);
        Bar->FreeNotification(this);
    }
    // Being listed does not mean being shown here. A window that merely remembers this dock stays
    // out of the visible list, because its parent is another one.
    UpdateVisibleList(Bar, false);
}

void TTbrDock::RemoveFromDockList(TTbrCustomDockableWindow* Bar)
{
    // Only the list of belonging windows is touched. SetParent takes the window off the visible
    // list with a separate call, RemoveBar does both.
    FDockList.erase(std::remove(FDockList.begin(), FDockList.end(), Bar), FDockList.end());
}

void TTbrDock::RemoveBar(TTbrCustomDockableWindow* Bar)
{
    // Bar is only compared here, not dereferenced, so this also works for a window in the middle
    // of its destruction. The rows are laid out only if the window was in one of the lists.
    bool listed = std::find(FDockList.begin(), FDockList.end(), Bar) != FDockList.end();
    RemoveFromDockList(Bar);
    auto it = std::find(FVisibleBarList.begin(), FVisibleBarList.end(), Bar);
    bool shown = it != FVisibleBarList.end();
    if (shown)
        FVisibleBarList.erase(it);
    if ((listed || shown) && !IsDestroying())
        ArrangeDockedWindows();
}

void TTbrDock::UpdateVisibleList(TTbrCustomDockableWindow* Bar, bool ForceHide)
{
    // ForceHide serves SetParent, which takes the window out while Parent() still names this dock
    // and the other conditions would keep it listed.
    bool belongs = !ForceHide && Bar->Parent() == this && Bar->Visible() && !Bar->IsDestroying();
    auto it = std::find(FVisibleBarList.begin(), FVisibleBarList.end(), Bar);
    bool listed = it != FVisibleBarList.end();
    // Nothing happens when the list is already right, so the event below reports real insertions
    // and removals only.
    if (belongs == listed)
        return;
    if (belongs)
        FVisibleBarList.push_back(Bar);
    else
        FVisibleBarList.erase(it);
    // Inside a BeginArrangeUpdate bracket this is only noted, and the event then runs before the
    // new layout.
    ArrangeDockedWindows();
    if (FOnInsertRemoveBar && !IsDestroying())
        FOnInsertRemoveBar(this, belongs, Bar);
}

int TTbrDock::RowThickness(int Row, bool* HasFullSize)
{
    if (HasFullSize)
        *HasFullSize = false;
    if (Row < 0)
        return 0;
    int thickness = 0;
    for (TTbrCustomDockableWindow* bar : FVisibleBarList) {
        // Uses the rows and the sizes of the last layout, not the stored DockRow. A row without
        // visible windows has thickness 0.
        if (bar->FEffectiveRow != Row)
            continue;
        thickness = std::max(thickness, Vertical() ? bar->Width() : bar->Height());
        if (HasFullSize && bar->FullSize())
            *HasFullSize = true;
    }
    return thickness;
}

int TTbrDock::RowAtOffset(int Offset)
{
    // With two rows of 26 pixels, offset 30 gives row 1, because 26 is not beyond it but 52 is.
    // Offset 60 lies past both and gives 2, a new row after the last. A negative offset gives row
    // 0.
    int highest = -1;
    for (TTbrCustomDockableWindow* bar : FVisibleBarList)
        highest = std::max(highest, bar->FEffectiveRow);
    int sum = 0;
    for (int row = 0; row <= highest + 1; ++row) {
        sum += RowThickness(row);
        if (sum > Offset)
            return row;
    }
    return highest + 1;
}

void TTbrDock::SetDockSize(int W, int H)
{
    // Docks at the bottom or right keep their outer edge: one at top 500 with height 26 that grows
    // to 52 moves to top 474.
    int left = Left(), top = Top();
    switch (Align()) {
    case alBottom: top = top + Height() - H; break;
    case alRight: left = left + Width() - W; break;
    case alTop:
    case alLeft:
    case alNone: break;
    // With any other alignment the dock's size is not the layout's to decide.
    default: return;
    }
    SetBounds(left, top, W, H);
}

bool TTbrDock::AcceptsBar(TTbrCustomDockableWindow*)
{
    return FAllowDrag;
}

bool TTbrDock::BackgroundInUse()
{
    // A background object may be set and still have nothing to draw; the dock and its windows then
    // paint with their plain colours.
    return FBackground && FBackground->HasBackground();
}

void TTbrDock::DrawDockBackground(HDC DC, const RECT& DrawRect)
{
    // DrawRect's corner carries the alignment of the pattern. The callers place it at the parent's
    // client origin, seen from the DC, so that dock and windows show one continuous pattern.
    if (FBackground)
        FBackground->PaintBackground(DC, DrawRect);
}

POINT TTbrDock::OffsetInParent()
{
    if (!Parent() || !HandleAllocated())
        return {0, 0};
    return OriginIn(Handle(), Parent()->Handle(), true);
}

// --- The row layout ---

namespace {

// One window of the working list.
struct TArrangeItem
{
    TTbrCustomDockableWindow* Bar;
    // Hidden windows have a row too, and take part when rows are shifted and closed up, so they
    // keep their place relative to the others.
    int Row;        // working row
    // When it is not -1 it equals Row. Code that moves one has to move the other.
    int Member;     // row while docked and visible here, else -1
    int Full = 0;   // base size plus the docked frame, along the row
    int Size = 0;   // current length along
    // The limit to Full keeps Size - Min from being negative when the row is shrunk.
    int Min = 0;    // shrink minimum, at most Full
    // The start asked for by DockPos, after it has been limited by the minimum lengths of the
    // windows before it.
    int Wanted = 0;
    // Free space in front of the window. It is created only in rows that have room to spare.
    int Gap = 0;
    // How far the wanted start lies inside the previous window, taken at that window's wanted
    // place. It decides who shrinks first in an overfull row.
    int Overlap = 0;
    int Pos = 0;
};

int AlongOf(SIZE S, bool Vertical)
{
    // "Along" is the direction of the row and "across" its thickness, so one layout serves both
    // orientations. A size of 200 by 22 is 200 along in a horizontal dock and 22 along in a
    // vertical one.
    return Vertical ? S.cy : S.cx;
}

int AcrossOf(SIZE S, bool Vertical)
{
    return Vertical ? S.cx : S.cy;
}

} // namespace

// Turns the stored rows and positions into bounds: sort, separate the rows, fit each row into the
// dock's length, place the windows, then set the dock's own thickness. Call it after any change
// that affects the layout; it is repeatable, and calls made while it is held back are caught up by
// EndArrangeUpdate or Loaded.
void TTbrDock::ArrangeDockedWindows()
{
    // 1. Disabled or loading: only remember.
    if (FDisableArrange > 0 || (ComponentState() & csLoading)) {
        FArrangeNeeded = true;
        return;
    }
    if (IsDestroying())
        return;
    // Setting bounds below leads back here, through the windows' SetBounds and the dock's own. The
    // raised counter turns such calls into mere notes.
    ++FDisableArrange;
    // Not done with EndArrangeUpdate: it would find the notes made by the nested calls and lay out
    // again. They are dropped here instead. FCommitNewPositions holds for a single layout.
    TScopeExit done([this] {
        --FDisableArrange;
        FArrangeNeeded = false;
        FCommitNewPositions = false;
    });
    const bool vertical = Vertical();

    // Windows being destroyed leave both lists.
    auto dying = [](TTbrCustomDockableWindow* b) { return b->IsDestroying(); };
    FDockList.erase(std::remove_if(FDockList.begin(), FDockList.end(), dying), FDockList.end());
    FVisibleBarList.erase(std::remove_if(FVisibleBarList.begin(), FVisibleBarList.end(), dying),
                          FVisibleBarList.end());

    // 2. Nothing shown.
    if (FVisibleBarList.empty()) {
        // An empty dock gives its room back to the form. Only the thickness changes, the length is
        // left alone.
        int thickness = FFixAlign ? 1 : 0;
        if (vertical)
            SetDockSize(thickness, Height());
        else
            SetDockSize(Width(), thickness);
        return;
    }

    // 3. The length available.
    int L = std::max(0, vertical ? Height() - FNonClientHeight : Width() - FNonClientWidth);
    // The stored rows themselves are overwritten, for hidden windows too, so that one shown later
    // joins the same row.
    if (FLimitToOneRow)
        for (TTbrCustomDockableWindow* bar : FDockList)
            bar->FDockRow = 0;

    // 4. The sorted working copy. The sort is not stable: windows with the same row and
    // position keep their order in the dock's list, or they would change places at every
    // arrangement.
    auto byRowPos = [](void* a, void* b, void* Order) -> int {
        auto* x = static_cast<TTbrCustomDockableWindow*>(a);
        auto* y = static_cast<TTbrCustomDockableWindow*>(b);
        if (x->DockRow() != y->DockRow())
            return x->DockRow() < y->DockRow() ? -1 : 1;
        if (x->DockPos() != y->DockPos())
            return x->DockPos() < y->DockPos() ? -1 : 1;
        const auto& order = *static_cast<const std::vector<TTbrCustomDockableWindow*>*>(Order);
        auto ix = std::find(order.begin(), order.end(), x), iy = std::find(order.begin(), order.end(), y);
        return ix == iy ? 0 : (ix < iy ? -1 : 1);
    };
    TList work;
    // All listed windows are sorted, not just the visible ones, so that hidden windows keep their
    // rows while rows are inserted or closed up.
    for (TTbrCustomDockableWindow* bar : FDockList)
        work.Add(bar);
    TTbrCustomDockableWindow* dragged = nullptr;
    int draggedIndex = -1;
    for (int i = 0; i < work.Count(); ++i) {
        auto* bar = static_cast<TTbrCustomDockableWindow*>(work[i]);
        // A dragged window that only remembers this dock, and has another parent at the moment,
        // does not count as dragged here.
        if (bar->FDragging && bar->Parent() == this) {
            dragged = bar;
            draggedIndex = i;
        }
    }
    QuickSortList(&work, byRowPos, &FDockList);
    // The dragged window returns to the index it had in FDockList before sorting. After its
    // removal the list is one shorter, so the index is limited: with three windows, index 2 meets
    // a count of 2 and inserts at the end.
    if (dragged && dragged->FDragKeepOrder) {
        work.Remove(dragged);
        work.Insert(std::min(draggedIndex, work.Count()), dragged);
    }
    {
        TList visible;
        for (TTbrCustomDockableWindow* bar : FVisibleBarList)
            visible.Add(bar);
        // The visible list gets the same order, but without the exception for the dragged window.
        // The layout below takes only the membership from it; the order comes from the work list.
        QuickSortList(&visible, byRowPos, &FDockList);
        for (int i = 0; i < visible.Count(); ++i)
            FVisibleBarList[i] = static_cast<TTbrCustomDockableWindow*>(visible[i]);
    }

    std::vector<TArrangeItem> items;
    items.reserve(work.Count());
    for (int i = 0; i < work.Count(); ++i) {
        auto* bar = static_cast<TTbrCustomDockableWindow*>(work[i]);
        bool member = std::find(FVisibleBarList.begin(), FVisibleBarList.end(), bar) != FVisibleBarList.end();
        items.push_back({bar, bar->DockRow(), member ? bar->DockRow() : -1});
    }
    // Opens a row for one window by moving all others from Row onwards down by one. With A and B
    // in row 0 and C in row 1, shifting for A leaves A in 0, B in 1 and C in 2.
    auto shiftFrom = [&](size_t Except, int Row) {
        for (size_t j = 0; j < items.size(); ++j)
            if (j != Except && items[j].Row >= Row) {
                ++items[j].Row;
                if (items[j].Member >= 0)
                    ++items[j].Member;
            }
    };
    auto rowShared = [&](size_t Who) {
        // Hidden windows count as company, so a row is split before such a window is shown in it.
        for (size_t j = 0; j < items.size(); ++j)
            if (j != Who && items[j].Row == items[Who].Row)
                return true;
        return false;
    };

    // 5. Rows alone for own-row and FullSize windows; empty rows go.
    if (!FLimitToOneRow)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Bar->FOwnRow && rowShared(i))
                shiftFrom(i, items[i].Row);
    // Unlike the own-row rule above, this one also applies with FLimitToOneRow: a FullSize window
    // still gets its own row.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Bar->FullSize() && rowShared(i))
            shiftFrom(i, items[i].Row);
    {
        // Rows are renumbered without holes: rows 0, 3, 3 and 7 become 0, 1, 1 and 2. A row that
        // holds only hidden windows keeps its number and is skipped later.
        std::vector<int> rows;
        for (const auto& it : items)
            rows.push_back(it.Row);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (auto& it : items) {
            int compact = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), it.Row) - rows.begin());
            if (it.Member >= 0)
                it.Member = compact;
            it.Row = compact;
        }
    }

    // 6. Each row.
    auto maxRow = [&] {
        int m = -1;
        for (const auto& it : items)
            m = std::max(m, it.Member);
        return m;
    };
    // The highest row is asked for anew on each pass, because a row that overflows pushes windows
    // into later ones.
    for (int R = 0; R <= maxRow(); ++R) {
        std::vector<size_t> row;
        int sum = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].Member != R)
                continue;
            TArrangeItem& it = items[i];
            SIZE base{}, nc{};
            it.Bar->BaseSizeOf(base);
            it.Bar->GetDockedNCAreaSize(nc);
            it.Full = AlongOf(base, vertical) + AlongOf(nc, vertical);
            it.Size = it.Full;
            // The base size goes in as the starting value, so a window that leaves it unchanged
            // has a minimum equal to its full size.
            SIZE minimum = base;
            it.Bar->MinimumShrinkSize(minimum);
            it.Min = std::min(AlongOf(minimum, vertical) + AlongOf(nc, vertical), it.Full);
            // A window that can shrink claims only its minimum when the row is filled, the others
            // their full length. With 300 available, two fixed windows of 200 need two rows; if
            // the second can shrink to 80, the sum is 280 and it stays.
            int counted = it.Bar->ShrinkModeOf() == smShrink ? it.Min : it.Full;
            // The first window of a row is accepted at any length. Otherwise one longer than the
            // dock would be pushed down forever.
            if (!row.empty() && sum + counted > L && !FLimitToOneRow) {
                // The window that does not fit moves down together with all that follow, and the
                // later rows move as well, so the order of the windows is kept.
                for (size_t j = i; j < items.size(); ++j)
                    if (items[j].Row >= R) {
                        ++items[j].Row;
                        if (items[j].Member >= 0)
                            ++items[j].Member;
                    }
                break;
            }
            sum += counted;
            row.push_back(i);
        }
        if (row.empty())
            continue;
        // E is the excess: the sum of the full lengths less the available length. Windows of 120
        // and 100 in 300 give -80, so there is room for gaps; above 0 the row has to shrink.
        int E = -L;
        for (size_t i : row)
            E += items[i].Full;

        // The wanted positions, gaps and overlaps.
        int P = 0, minBefore = 0;
        int previousEnd = 0;
        int draggedAt = -1;
        for (size_t k = 0; k < row.size(); ++k) {
            TArrangeItem& it = items[row[k]];
            if (it.Bar == dragged)
                draggedAt = static_cast<int>(k);
            int wanted = it.Bar->DockPos();
            // A first window that fills or stretches starts at the row's beginning, whatever its
            // stored position.
            if (k == 0 && (it.Bar->FullSize() || it.Bar->Stretch()))
                wanted = 0;
            // A start before the sum of the earlier minimums cannot be reached even by shrinking
            // all of them, so it is raised to that sum.
            wanted = std::max(wanted, minBefore);
            it.Wanted = wanted;
            // P is the end of the row so far. With 300 available and two windows of 100 wanted at
            // 0 and 150, the second gets a gap of 50. In an overfull row no gaps are made.
            if (wanted > P) {
                if (E <= 0) {
                    it.Gap = wanted - P;
                    P = wanted;
                }
            } else if (k > 0 && wanted < previousEnd) {
                // If the previous window ends at 200 and this one wants to start at 120, the
                // overlap is 80.
                it.Overlap = previousEnd - wanted;
            }
            previousEnd = wanted + it.Size;
            P += it.Size;
            minBefore += it.Min;
        }
        // The place the window would get now: all gaps up to and including its own, plus the
        // lengths of those before it.
        auto positionOf = [&](size_t K) {
            int pos = 0;
            for (size_t j = 0; j <= K; ++j) {
                pos += items[row[j]].Gap;
                if (j < K)
                    pos += items[row[j]].Size;
            }
            return pos;
        };
        // The dragged window pushes its left neighbours; those to its right stay.
        if (E < 0 && draggedAt >= 0) {
            // The amount is how far the window was forced beyond its wanted start. With a left
            // neighbour of length 100 behind a gap of 30, and the dragged window wanted at 110, it
            // would land at 130: the neighbour's gap falls by 20 to 10. The nearest neighbours
            // give first.
            int amount = positionOf(draggedAt) - items[row[draggedAt]].Wanted;
            int removed = 0;
            for (int j = draggedAt - 1; j >= 0 && amount > 0; --j) {
                int t = std::min(items[row[j]].Gap, amount);
                items[row[j]].Gap -= t;
                amount -= t;
                removed += t;
            }
            // What was removed on the left is added after the dragged window, so the next window's
            // place does not change.
            if (removed > 0 && draggedAt + 1 < static_cast<int>(row.size()))
                items[row[draggedAt + 1]].Gap += removed;
        }
        // Gaps taken back from the end until the row fits.
        {
            // With 300 available and two windows of 100, the second wanted at 250, the total is
            // 350. Its gap of 150 is cut to 100, so it starts at 200 and ends flush with the row.
            int total = 0;
            for (size_t i : row)
                total += items[i].Size + items[i].Gap;
            int over = total - L;
            for (size_t k = row.size(); k-- > 0 && over > 0;) {
                int t = std::min(items[row[k]].Gap, over);
                items[row[k]].Gap -= t;
                over -= t;
            }
        }
        if (E > 0) {
            // First the windows that are overlapped give way to those that want their room. With
            // 300 available, let A shrink from 200 down to 50 and B be fixed at 200 but wanted at
            // 120. E is 100 and the overlap 80, so A goes to 120 and E to 20. What cannot be taken
            // from one window is carried on to those before it.
            int amount = 0;
            for (size_t k = 0; k < row.size() && E > 0; ++k) {
                amount = std::min(amount + items[row[k]].Overlap, E);
                for (size_t j = k; j-- > 0 && amount > 0;) {
                    TArrangeItem& it = items[row[j]];
                    if (it.Bar->ShrinkModeOf() == smShrink) {
                        int t = std::min(it.Size - it.Min, amount);
                        it.Size -= t;
                        amount -= t;
                        E -= t;
                    }
                    // The shrinking stops at the dragged window: those before it do not give room
                    // to windows that come after it.
                    if (it.Bar == dragged)
                        break;
                }
            }
            // Marked whenever the full lengths do not fit and the dragged window has company, even
            // if the pass above has already removed the whole excess.
            if (dragged && draggedAt >= 0 && row.size() > 1)
                dragged->FDragSplitting = true;
            // The remaining excess is taken from the end of the row. In the example above B cannot
            // shrink, so A gives the last 20 and ends at 100, and the row is exactly 300. A
            // wrapping window is shortened only when it is alone, since it was counted with its
            // full length.
            for (size_t k = row.size(); k-- > 0 && E > 0;) {
                TArrangeItem& it = items[row[k]];
                TTbrShrinkMode mode = it.Bar->ShrinkModeOf();
                if (mode == smShrink || (mode == smWrap && row.size() == 1)) {
                    int t = std::min(it.Size - it.Min, E);
                    it.Size -= t;
                    E -= t;
                }
            }
        }
        // Final placing.
        int pos = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            TArrangeItem& it = items[row[k]];
            // These windows swallow the gap in front of them, so no empty space shows before them.
            if (it.Bar->FullSize() || it.Bar->Stretch()) {
                it.Size += it.Gap;
                it.Gap = 0;
            }
            pos += it.Gap;
            it.Pos = pos;
            if (it.Bar->FullSize())
                it.Size = std::max(it.Size, L);
            // A stretching window also takes the gap after it: at length 100, followed by a gap of
            // 80, it becomes 180 and the next window starts right behind it. As the last of its
            // row it reaches to the end.
            if (it.Bar->Stretch()) {
                if (k + 1 < row.size()) {
                    it.Size += items[row[k + 1]].Gap;
                    items[row[k + 1]].Gap = 0;
                } else {
                    it.Size = std::max(it.Size, L - it.Pos);
                }
            }
            pos += it.Size;
        }
    }

    // 7. Effective rows and positions, and with the commit flag the stored ones and the order.
    for (auto& it : items) {
        if (it.Member < 0)
            continue;
        it.Bar->FEffectiveRow = it.Member;
        it.Bar->FEffectivePos = it.Pos;
        // Normally the stored row and position stay as they are, so a window displaced for lack of
        // room goes back once there is room again. Committing makes the present places the stored
        // ones.
        if (FCommitNewPositions) {
            it.Bar->FDockRow = it.Member;
            it.Bar->FDockPos = it.Pos;
        }
    }
    // The items came one for one from FDockList, so the sizes match and the list can be
    // overwritten index by index.
    if (FCommitNewPositions)
        for (size_t i = 0; i < items.size(); ++i)
            FDockList[i] = items[i].Bar;

    // 8. The windows placed row by row.
    int O = 0;
    int rows = maxRow();
    for (int R = 0; R <= rows; ++R) {
        int T = 0;
        std::vector<std::pair<TArrangeItem*, SIZE>> placed;
        for (auto& it : items) {
            if (it.Member != R)
                continue;
            TTbrCustomDockableWindow* bar = it.Bar;
            // FCurrentSize 0 stands for the full length; only a shortened or lengthened window
            // carries a number.
            int newCurrent = it.Size != it.Full ? it.Size : 0;
            bool changed = newCurrent != bar->FCurrentSize;
            bar->FCurrentSize = newCurrent;
            TTbrShrinkMode mode = bar->ShrinkModeOf();
            SIZE content{};
            // A changed length can change the thickness, for instance when content wraps, so the
            // window is asked for its new size before the row's thickness is known.
            if (mode != smNone && changed) {
                bar->ComputeArrangement(false, vertical ? dkVertical : dkHorizontal, content, this, false);
            } else if (mode == smWrap && it.Size < it.Full && bar->HandleAllocated()) {
                // Shortened as before, a wrapping window keeps its present client size. Its base
                // size would give the thickness of the unwrapped content.
                RECT c = bar->ClientRect();
                content = {c.right, c.bottom};
            } else {
                bar->BaseSizeOf(content);
            }
            T = std::max(T, AcrossOf(content, vertical));
            placed.push_back({&it, content});
        }
        if (placed.empty())
            continue;
        // The 4 pixels are the windows' frame, two on each side, as in GetDockedNCAreaSize and in
        // the window's WMNCCalcSize. Contents of 22 and 26 give a row of 30.
        if (T > 0)
            T += 4;
        for (auto& [it, content] : placed) {
            TTbrCustomDockableWindow* bar = it->Bar;
            bar->FRowThickness = T;
            // With the lock held, the window's SetBounds neither treats the size as a request from
            // outside nor calls back into the dock.
            TCountGuard lock(bar->FArrangeLock);
            if (vertical)
                bar->SetBounds(O, it->Pos, T, it->Size);
            else
                bar->SetBounds(it->Pos, O, it->Size, T);
            // Content that was waiting for a layout is arranged now that the window has its final
            // bounds. The flag falls first, so a new request made during the call is not lost.
            if (bar->FArrangePending) {
                bar->FArrangePending = false;
                SIZE ignored{};
                bar->ComputeArrangement(true, vertical ? dkVertical : dkHorizontal, ignored, this, false);
            }
        }
        O += T;
    }

    // 9. The dock's thickness.
    if (vertical)
        SetDockSize(FNonClientWidth + O, Height());
    else
        SetDockSize(Width(), FNonClientHeight + O);
}

// --- Messages and painting ---

void TTbrDock::DrawNCArea(HDC DC)
{
    RECT window;
    GetWindowRect(Handle(), &window);
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    RECT client = ClientInWindow(Handle());
    int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    // Works in window coordinates; the client area is cut out because it is painted by the erase
    // message.
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    FillWithColor(DC, all, Color());
    // An empty dock shows no lines. Their pixels stay outside the client area and get the dock's
    // colour from the fill above.
    if (FBoundLines && !FVisibleBarList.empty()) {
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
        HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        if (FBoundLines & blTop) {
            RECT r{0, 0, all.right, 1};
            FillRect(DC, &r, shadow);
        }
        if (FBoundLines & blLeft) {
            RECT r{0, 0, 1, all.bottom};
            FillRect(DC, &r, shadow);
        }
        if (FBoundLines & blBottom) {
            RECT r{0, all.bottom - 1, all.right, all.bottom};
            FillRect(DC, &r, light);
        }
        if (FBoundLines & blRight) {
            RECT r{all.right - 1, 0, all.right, all.bottom};
            FillRect(DC, &r, light);
        }
    }
}

void TTbrDock::PrintNCArea(HWND, HDC DC, void* AppData)
{
    // AppData is the dock itself, handed over where WndProc answers WM_PRINT.
    static_cast<TTbrDock*>(AppData)->DrawNCArea(DC);
}

void TTbrDock::WMNCCalcSize(TMessage& Message)
{
    DefaultHandler(Message);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    // The first rectangle is at the same address whether LParam points to NCCALCSIZE_PARAMS or to
    // a single RECT, so both forms of the message are served. The default handler has run before,
    // and the lines are taken from what it left.
    RECT& r = params->rgrc[0];
    if (FBoundLines & blTop)
        ++r.top;
    if (FBoundLines & blBottom)
        --r.bottom;
    if (FBoundLines & blLeft)
        ++r.left;
    if (FBoundLines & blRight)
        --r.right;
    KeepNotInverted(r);
}

void TTbrDock::WMNCPaint(TMessage& Message)
{
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TScopeExit release([&] { ReleaseDC(Handle(), dc); });
    // Painting is limited to the part Windows reports as damaged, which avoids flicker in the
    // rest.
    ClipToNCUpdateRegion(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
    DrawNCArea(dc);
    Message.Result = 0;
}

void TTbrDock::WMEraseBkgnd(TMessage& Message)
{
    if (!BackgroundInUse()) {
        TCustomControl::WndProc(Message);
        return;
    }
    RECT r = ClientRect();
    POINT offset = OffsetInParent();
    // The rectangle moves as a whole so that its corner marks the parent's client origin: for a
    // dock at (0, 40) the corner is at (0, -40).
    OffsetRect(&r, -offset.x, -offset.y);
    DrawDockBackground(reinterpret_cast<HDC>(Message.WParam), r);
    Message.Result = 1;
}

void TTbrDock::WMMove(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    // The pattern is tied to the parent, so after a move every pixel of the dock shows a different
    // part of it.
    if (BackgroundInUse())
        InvalidateWithBars();
}

void TTbrDock::PassToFloatingBars(TMessage& Message)
{
    // Floating windows are not children of the dock, so these messages would not reach them by
    // themselves. The first window that returns a nonzero result ends the search; with 0 left, the
    // callers go on to the base class. The loop runs over a copy, because a window may leave the
    // list while it handles the message.
    Message.Result = 0;
    for (TTbrCustomDockableWindow* bar : std::vector<TTbrCustomDockableWindow*>(FDockList))
        if ((bar->ControlStyle() & csMenuEvents) && bar->Floating() && bar->Showing() && bar->Enabled()) {
            Message.Result = bar->Perform(Message.Msg, Message.WParam, Message.LParam);
            if (Message.Result != 0)
                return;
        }
}

void TTbrDock::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TCustomControl::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PRINT: AnswerPrintMessage(Handle(), Message, PrintNCArea, this); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_MOVE: WMMove(Message); return;
    case WM_SYSCOLORCHANGE:
        // The background hears of new system colours before the base class passes the message on.
        if (FBackground)
            FBackground->SystemColorsChanged();
        TCustomControl::WndProc(Message);
        return;
    case WM_SYSCOMMAND:
        PassToFloatingBars(Message);
        if (Message.Result == 0)
            TCustomControl::WndProc(Message);
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        PassToFloatingBars(Message);
        if (Message.Result == 0)
            TCustomControl::WndProc(Message);
        return;
    default: TCustomControl::WndProc(Message); return;
    }
}

// ==== TTbrCustomDockableWindow ================================================================

TTbrCustomDockableWindow::TTbrCustomDockableWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(csAcceptsControls | csClickEvents | csDoubleClicks);
    SetParentColor(false);
    SetColor(clBtnFace);
}

TTbrCustomDockableWindow::~TTbrCustomDockableWindow()
{
    Destroying();
    // The base class's destructor no longer reaches this class's own parent change: the
    // docks are left here.
    TTbrDock* docks[] = {FCurrentDock, FLastDock};
    // The pointers fall before the docks are told, so a layout started by RemoveBar does not find
    // them set. If both name the same dock, the second removal does nothing.
    FCurrentDock = nullptr;
    FLastDock = nullptr;
    for (TTbrDock* dock : docks)
        if (dock)
            dock->RemoveBar(this);
    LeaveFloatingList();
    // The floating form goes with the window: it is left first, or it would free the window
    // among its children.
    TTbrFloatingWindowParent* form = FFloatingForm;
    FFloatingForm = nullptr;
    if (form) {
        // With the link cut, the form's destructor does not reach back into this window when it is
        // deleted below.
        form->FDockableWindow = nullptr;
        if (Parent() == form)
            form->RemoveControl(this);
    }
    // The window's own handle goes before the form's, which may have been its parent window.
    DestroyHandle();
    delete form;
}

void TTbrCustomDockableWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTbrCustomDockableWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDefaultDock)
        FDefaultDock = nullptr;
    if (AComponent == FLastDock)
        FLastDock = nullptr;
    if (AComponent == FCurrentDock)
        FCurrentDock = nullptr;
    // The form a floating window belongs to is going: the window leaves its floating form,
    // which goes too.
    if (FFloatingForm && AComponent == FFloatingForm->ParentForm()) {
        // The form is held in a local, since SetParent below may delete it and clear
        // FFloatingForm.
        TTbrFloatingWindowParent* form = FFloatingForm;
        form->FParentForm = nullptr;
        if (Parent() == form && !IsDestroying())
            SetParent(nullptr);
        // The comparison with FFloatingForm tells whether the form still exists; only the local
        // pointer is looked at until then. A form that SetParent left alone is deleted here.
        if (FFloatingForm == form && Parent() != form) {
            FFloatingForm = nullptr;
            form->FDockableWindow = nullptr;
            delete form;
        }
    }
    if (AComponent == FFloatingForm) {
        FFloatingForm = nullptr;
        // Without its form the window may no longer float, so the flags are taken from the real
        // parent again.
        if (FFloating)
            RefreshPlaceFlags();
    }
}

TBarPlacement TTbrCustomDockableWindow::Placement() const
{
    // Floating is asked first. A window inside an ordinary parent is neither docked nor floating
    // and gives dkNone.
    if (FFloating)
        return dkFloating;
    if (FDocked && FCurrentDock)
        return FCurrentDock->Vertical() ? dkVertical : dkHorizontal;
    return dkNone;
}

void TTbrCustomDockableWindow::SetName(const std::string& NewName)
{
    // The caption follows the name while it is the name.
    bool follows = Text() == Name();
    // The comparison had to be made before this call, which changes the name it compares with.
    TCustomControl::SetName(NewName);
    if (follows)
        SetText(NewName);
}

void TTbrCustomDockableWindow::Loaded()
{
    TCustomControl::Loaded();
    AfterLoading();
    // Arranging during loading was only marked as pending; it is caught up here.
    ArrangeContent();
}

// --- Properties ---

void TTbrCustomDockableWindow::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // Both border styles use the same two-pixel frame, so the frame is only recalculated and
    // repainted, and the dock's rows stay as they are.
    if (FDocked && HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
}

void TTbrCustomDockableWindow::RearrangeDocked(bool FrameChanged)
{
    // A window that is not docked needs nothing now: the new value is read when it next docks.
    // FrameChanged is for properties that alter the drag handle, whose room belongs to the frame.
    if (!FDocked)
        return;
    if (FrameChanged && HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
    FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::SetCloseButtonWhenDocked(bool Value)
{
    if (Value == FCloseButtonWhenDocked)
        return;
    FCloseButtonWhenDocked = Value;
    RearrangeDocked(true);
}

void TTbrCustomDockableWindow::SetDragHandleStyle(TTbrDragHandleStyle Value)
{
    if (Value == FDragHandleStyle)
        return;
    FDragHandleStyle = Value;
    RearrangeDocked(true);
}

void TTbrCustomDockableWindow::SetDefaultDock(TTbrDock* Value)
{
    if (Value == FDefaultDock)
        return;
    FDefaultDock = Value;
    // Lets Notification clear the pointer when the dock is freed before the window.
    if (Value)
        Value->FreeNotification(this);
}

void TTbrCustomDockableWindow::SetCurrentDock(TTbrDock* Value)
{
    // While loading, the parent is set by the loader itself.
    if (ComponentState() & csLoading)
        return;
    // Without a dock the window goes to its form as a plain child, which raises an error when
    // there is no such form.
    if (Value)
        SetParent(Value);
    else
        SetParent(ToolbarParentFormChecked(this));
}

void TTbrCustomDockableWindow::SetDockPos(int Value)
{
    FDockPos = Value;
    RearrangeDocked(false);
}

void TTbrCustomDockableWindow::SetDockRow(int Value)
{
    FDockRow = Value;
    RearrangeDocked(false);
}

void TTbrCustomDockableWindow::SetFullSize(bool Value)
{
    FFullSize = Value;
    RearrangeDocked(false);
}

void TTbrCustomDockableWindow::SetStretch(bool Value)
{
    FStretch = Value;
    RearrangeDocked(false);
}

void TTbrCustomDockableWindow::SetFloatingMode(TTbrFloatingMode Value)
{
    FFloatingMode = Value;
    // The owner and the topmost style follow the mode, whether the visibility changes or not.
    if (HandleAllocated())
        Perform(CM_SHOWINGCHANGED);
}

void TTbrCustomDockableWindow::SetShowCaption(bool Value)
{
    FShowCaption = Value;
    // The caption takes height from the form, so its frame is recalculated first. ArrangeContent
    // then gives the form the size that fits the same content.
    if (FFloating && FFloatingForm && FFloatingForm->HandleAllocated())
        SetWindowPos(FFloatingForm->Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
    ArrangeContent();
}

void TTbrCustomDockableWindow::SetCloseButton(bool Value)
{
    FCloseButton = Value;
    // The button lies within the caption, so no size changes and repainting is enough.
    if (FFloating && FFloatingForm)
        FFloatingForm->RedrawNCArea(TTbrFloatingWindowParent::fpCaption | TTbrFloatingWindowParent::fpCloseButton);
}

void TTbrCustomDockableWindow::SetResizable(bool Value)
{
    if (Value == FResizable)
        return;
    FResizable = Value;
    // The floating form's border follows: its style is changed in place, so that the window
    // it hosts keeps its handle.
    if (FFloatingForm && FFloatingForm->HandleAllocated()) {
        HWND form = FFloatingForm->Handle();
        // WS_THICKFRAME is also set in the form's CreateParams by the same rule, so a handle
        // created later agrees with one changed here.
        LONG style = GetWindowLongA(form, GWL_STYLE);
        SetWindowLongA(form, GWL_STYLE, Value ? style | WS_THICKFRAME : style & ~WS_THICKFRAME);
        SetWindowPos(form, nullptr, 0, 0, 0, 0, FrameChangedFlags);
        ArrangeContent();
    }
}

TTbrDock* TTbrCustomDockableWindow::LastDock() const
{
    // While a window that uses the last dock is docked, the current dock counts as the last one,
    // whatever FLastDock still says.
    return FUseLastDock && FDocked ? FCurrentDock : FLastDock;
}

void TTbrCustomDockableWindow::SetLastDock(TTbrDock* Value)
{
    // A docked window that follows the rule cannot name another dock: the current one replaces the
    // value.
    if (FUseLastDock && FDocked)
        Value = FCurrentDock;
    if (Value == FLastDock)
        return;
    // The former last dock forgets the window, unless the window is in it at this moment.
    if (FLastDock && FLastDock != FCurrentDock)
        FLastDock->RemoveBar(this);
    FLastDock = Value;
    if (Value) {
        // Naming a last dock turns its use on. The window is put on that dock's list even while it
        // is elsewhere, which keeps its row and place there.
        FUseLastDock = true;
        Value->FreeNotification(this);
        Value->AddToDockList(this);
    }
}

void TTbrCustomDockableWindow::SetUseLastDock(bool Value)
{
    FUseLastDock = Value;
    // The flag is set before this call. When it is off, SetLastDock takes the null as it stands
    // instead of replacing it with the current dock.
    SetLastDock(Value ? FCurrentDock : nullptr);
}

// --- Sizes ---

int TTbrCustomDockableWindow::DragHandleSize() const
{
    // The close button needs this room whatever the handle style is, dhNone included.
    if (FCloseButtonWhenDocked)
        return 14;
    switch (FDragHandleStyle) {
    case dhDouble: return 9;
    case dhNone: return 0;
    default: return 6;
    }
}

bool TTbrCustomDockableWindow::CloseButtonShownDocked() const
{
    return FDocked && FCloseButtonWhenDocked && FCurrentDock->AllowDrag();
}

void TTbrCustomDockableWindow::GetDockedNCAreaSize(SIZE& Size)
{
    if (!FDocked) {
        Size = {0, 0};
        return;
    }
    // Two pixels on each side, and the handle along the row if the dock allows dragging: a handle
    // of 6 in a horizontal dock gives 10 by 4. WMNCCalcSize cuts the same amounts from the window,
    // so the two must be changed together.
    Size = {4, 4};
    if (FCurrentDock->AllowDrag()) {
        if (FCurrentDock->Vertical())
            Size.cy = DragHandleSize() + 4;
        else
            Size.cx = DragHandleSize() + 4;
    }
}

bool TTbrCustomDockableWindow::MayDockTo(TTbrDock* Dock)
{
    // FDockableTo is a set of bits, one of which is looked up for the dock's position. A null dock
    // is refused.
    return Dock && (FDockableTo & ::DockableTo(Dock->Position()));
}

void TTbrCustomDockableWindow::FloatingBorderSize(SIZE& Size)
{
    // Sizing, hit testing, frame calculation and painting of the floating form all take the border
    // from here, so they agree.
    if (FResizable)
        Size = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    else
        Size = {GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)};
}

void TTbrCustomDockableWindow::DockedCloseButtonRect(bool Vertical, RECT& Rect)
{
    // In window coordinates, and meant for a shown close button, when the handle is 14 and the
    // side 11. Horizontally the button is (3, 2) to (14, 13). Vertically its right edge is two
    // pixels inside the window's, because ClientWidth() is 4 less than the whole width.
    int side = DragHandleSize() - 3;
    if (Vertical) {
        int x = ClientWidth() - side + 2;
        Rect = {x, 3, x + side, 3 + side};
    } else {
        Rect = {3, 2, 3 + side, 2 + side};
    }
}

void TTbrCustomDockableWindow::ControlAtPoint(POINT Pt, bool& Found)
{
    Found = false;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        RECT r = c->BoundsRect();
        // Lets MouseDown tell a press on a child from one on bare ground; hidden children do not
        // count.
        if (c->Visible() && PtInRect(&r, Pt)) {
            Found = true;
            return;
        }
    }
}

// --- Content and bounds ---

void TTbrCustomDockableWindow::BeginUpdate()
{
    ++FUpdateCount;
}

void TTbrCustomDockableWindow::EndUpdate()
{
    // The content is arranged once, when the outermost update ends, and only if it was asked for
    // meanwhile.
    if (--FUpdateCount == 0 && FArrangePending)
        ArrangeContent();
}

void TTbrCustomDockableWindow::ArrangeContent()
{
    // Without a parent there is no place to arrange for. The request stays pending and is caught
    // up by EndUpdate, Loaded or the dock's layout.
    if (FUpdateCount > 0 || (ComponentState() & csLoading) || !Parent()) {
        FArrangePending = true;
        return;
    }
    FArrangePending = false;
    SIZE size{};
    ComputeArrangement(true, Placement(), size, FCurrentDock, FFloating);
    // As a plain child the window keeps its size unless FAutoResizeToContent is set.
    if (!(FAutoResizeToContent || FDocked || FFloating))
        return;
    if (FDocked) {
        // When docked, the length and the thickness are the dock's decision, so the whole dock is
        // laid out.
        FCurrentDock->ArrangeDockedWindows();
        return;
    }
    RECT client = ClientRect();
    // The content size is a client size, so the frame is added: content 200 in a window of 110
    // with a client width of 100 gives 210.
    int w = size.cx + Width() - client.right;
    int h = size.cy + Height() - client.bottom;
    if (!FFloating) {
        // Anchored to both sides, the window's extent follows its parent and not its content.
        if ((Anchors() & (akLeft | akRight)) == (akLeft | akRight))
            w = Width();
        if ((Anchors() & (akTop | akBottom)) == (akTop | akBottom))
            h = Height();
    }
    // The size comes from the content, so SetBounds must not treat it as a request from outside.
    TCountGuard lock(FArrangeLock);
    SetBounds(Left(), Top(), w, h);
}

void TTbrCustomDockableWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Compared before the base class takes over the new size.
    bool resized = AWidth != Width() || AHeight != Height();
    // FArrangeLock at 0 means that neither the dock nor ArrangeContent set this size; the window
    // then gets the chance to adapt to it.
    if (FArrangeLock == 0 && resized)
        SizeChangeRequested(AWidth, AHeight);
    // Floating, the form takes the size around the window, which stays at its client origin.
    if (FFloating && Parent() == FFloatingForm && FFloatingForm && FFloatingForm->HandleAllocated()) {
        // The given left and top are not used while floating: the window fills its form's client
        // area, and the form is moved through SetFloatingPosition.
        SIZE outer = FloatingFormSize(AWidth, AHeight);
        FFloatingForm->SetBounds(FFloatingForm->Left(), FFloatingForm->Top(), outer.cx, outer.cy);
        TCustomControl::SetBounds(0, 0, AWidth, AHeight);
        return;
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A size the dock did not give: the dock lays its rows out again.
    if (FArrangeLock == 0 && resized && FDocked && !IsDestroying())
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::CloseWindow()
{
    bool canClose = true;
    // The handler may veto the closing. Closing only hides the window, so it can be shown again,
    // and FOnClose runs after it is hidden.
    if (FOnCloseQuery)
        FOnCloseQuery(this, canClose);
    if (!canClose)
        return;
    Hide();
    if (FOnClose)
        FOnClose(this);
}

void TTbrCustomDockableWindow::Moved()
{
    // FSuppressMove is raised while the parent changes, so that handlers hear of one finished
    // move, reported at the end of SetParent, and not of the steps in between.
    if ((ComponentState() & csLoading) || FSuppressMove > 0)
        return;
    if (FOnMove)
        FOnMove(this);
}

// --- Places ---

void TTbrCustomDockableWindow::RefreshPlaceFlags()
{
    // Rebuilds the place from the real parent. Afterwards FDocked is true exactly when
    // FCurrentDock is set, which other methods rely on.
    FCurrentDock = dynamic_cast<TTbrDock*>(Parent());
    FDocked = FCurrentDock != nullptr;
    FFloating = dynamic_cast<TTbrFloatingWindowParent*>(Parent()) != nullptr;
    RefreshFloatingList();
}

void TTbrCustomDockableWindow::DoDockChangingHidden(bool NewFloating, TTbrDock* DockingTo)
{
    if (!IsDestroying() && FOnDockChangingHidden)
        FOnDockChangingHidden(this, NewFloating, DockingTo);
}

void TTbrCustomDockableWindow::SetParent(TWinControl* AParent)
{
    // With the same parent there is nothing to move; the flags are confirmed and a floating form
    // is put back to its stored position.
    if (AParent == Parent()) {
        RefreshPlaceFlags();
        if (FFloating)
            SetFloatingPosition(FFloatingPosition);
        return;
    }
    TTbrDock* oldDock = dynamic_cast<TTbrDock*>(Parent());
    auto* oldForm = dynamic_cast<TTbrFloatingWindowParent*>(Parent());
    TTbrDock* newDock = dynamic_cast<TTbrDock*>(AParent);
    auto* newForm = dynamic_cast<TTbrFloatingWindowParent*>(AParent);
    const bool newFloating = newForm != nullptr;
    const bool destroying = IsDestroying();
    // The change events are meant for a real new place, so removal from any parent and destruction
    // stay silent.
    if (!destroying && AParent) {
        if (FOnDockChanging)
            FOnDockChanging(this, newFloating, newDock);
        if (FOnRecreating)
            FOnRecreating(this);
    }
    try {
        // FHideLock makes ShouldBeVisible() false, so RefreshVisibility below hides the window for
        // the move. It is shown again only after the lock is gone, at its new place.
        TCountGuard hide(FHideLock);
        TCountGuard suppress(FSuppressMove);
        {
            RefreshVisibility();
            // Both docks hold back their layouts until the window's fields are consistent; the
            // scope exits release them, even when an exception passes through.
            if (oldDock)
                oldDock->BeginArrangeUpdate();
            TScopeExit endOld([&] {
                if (oldDock)
                    oldDock->EndArrangeUpdate();
            });
            if (newDock)
                newDock->BeginArrangeUpdate();
            TScopeExit endNew([&] {
                if (newDock)
                    newDock->EndArrangeUpdate();
            });
            TCountGuard arrange(FArrangeLock);
            if (AParent)
                DoDockChangingHidden(newFloating, newDock);
            BeginUpdate();
            {
                // Counts down directly instead of calling EndUpdate, which would arrange the
                // content before the floating list is up to date. This is done explicitly further
                // down.
                TScopeExit endUpdate([&] { --FUpdateCount; });
                // A shortened length belonged to the old row; 0 means full length again.
                FCurrentSize = 0;
                if (oldDock) {
                    // A last dock keeps the window on its list, so the window can come back to its
                    // former place.
                    if (!(oldDock == FLastDock && FUseLastDock))
                        oldDock->RemoveFromDockList(this);
                    // Forced, because Parent() still names the old dock at this point.
                    oldDock->UpdateVisibleList(this, true);
                }
                // The window keeps its handle: the framework moves it to the new parent's window.
                TCustomControl::SetParent(AParent);
                FCurrentDock = newDock;
                FDocked = newDock != nullptr;
                FFloating = newFloating;
                // A docked window has its own frame and others have the default one, so the frame
                // is recalculated although the handle stays.
                if (HandleAllocated())
                    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
                FEffectiveRow = -1;
                // The flags are already those of the new place here, which SetFloatingPosition
                // needs in order to move the form.
                if (newForm)
                    SetFloatingPosition(FFloatingPosition);
                // A floating form left behind goes, unless a smooth drag will float again.
                if (oldForm && !(FDragInProgress && FSmoothDrag)) {
                    if (oldForm == FFloatingForm)
                        FFloatingForm = nullptr;
                    // The links between window and form are cut before the deletion, so that the
                    // form's destructor leaves the window alone.
                    oldForm->FDockableWindow = nullptr;
                    delete oldForm;
                } else if (oldForm) {
                    oldForm->SetShouldShow(false);
                }
                if (newDock) {
                    // During a drag the window is only listed, and the remembered last dock stays
                    // as it is.
                    if (FUseLastDock && !FDragInProgress) {
                        SetLastDock(newDock);
                        // SetLastDock returns early when the dock was already the last one, so the
                        // visible list has to be updated separately.
                        newDock->UpdateVisibleList(this, false);
                    } else {
                        newDock->AddToDockList(this);
                    }
                }
            }
            RefreshFloatingList();
            // The content is laid out for its new place (through the dock when docked).
            FArrangePending = true;
            // In a dock this leads to ArrangeDockedWindows, which is still held back and runs when
            // the scope ends. Inside an outer update the request stays pending.
            if (FUpdateCount == 0)
                ArrangeContent();
        }
    } catch (...) {
        // The locks are free again; what the window is follows its real parent.
        RefreshPlaceFlags();
        RefreshVisibility();
        throw;
    }
    // The hide lock is released now, so this shows the window where it belongs.
    RefreshVisibility();
    if (Parent()) {
        Moved();
        if (!destroying && AParent) {
            if (FOnRecreated)
                FOnRecreated(this);
            if (FOnDockChanged)
                FOnDockChanged(this);
        }
    }
}

// --- Visibility ---

namespace {

// A minimized window on Wnd's chain of parents (or owners of popups).
bool IconicOnChain(HWND Wnd)
{
    for (HWND w = Wnd; w; w = GetParent(w))
        if (IsIconic(w))
            return true;
    return false;
}

} // namespace

bool TTbrCustomDockableWindow::ShouldBeVisible()
{
    // Combines the control's own visibility, the lock used during a parent change and, for
    // floating windows, the state of the form they belong to.
    if (!Showing() || FHideLock > 0)
        return false;
    if (!FFloating)
        return true;
    // A window on top of all forms does not depend on its form; the others vanish when that form
    // is hidden or minimized, or lies in something minimized.
    if (FFloatingMode != fmOnTopOfAllForms) {
        TCustomForm* form = ToolbarParentForm(this);
        if (!form || !form->HandleAllocated() || !IsWindowVisible(form->Handle()) || IconicOnChain(form->Handle()))
            return false;
    }
    return !FHideWhenInactive || AppHasActiveWindow();
}

void TTbrCustomDockableWindow::RefreshVisibility()
{
    if (!HandleAllocated())
        return;
    // The style bit tells the window's own state. IsWindowVisible would also be false when only a
    // parent is hidden.
    bool shown = (GetWindowLongA(Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    // Without a change of visibility only the caption's active look is checked, so frequent calls
    // from the hooks are cheap.
    if (shown != ShouldBeVisible())
        Perform(CM_SHOWINGCHANGED);
    else if (shown && FFloating)
        RefreshCaptionState();
}

void TTbrCustomDockableWindow::ShowingChanged()
{
    if (!HandleAllocated())
        return;
    bool show = ShouldBeVisible();
    // The floating form gets its owner and is shown or hidden before the window inside it.
    if (FFloating)
        FloatingShowingChanged(show);
    // Asked before hiding, since a hidden window does not stay active.
    bool wasActive = GetActiveWindow() == Handle();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, show ? ShowFlags : HideFlags);
    if (!show && wasActive)
        ActivateAnotherWindow();
}

void TTbrCustomDockableWindow::ActivateAnotherWindow()
{
    struct TSearch
    {
        HWND Self, AppWnd, Found, FoundTopmost;
    } search{Handle(), Application ? Application->Handle() : nullptr, nullptr, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(Data);
            if (Wnd == s->Self || Wnd == s->AppWnd || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd))
                return TRUE;
            // An ordinary window is preferred and ends the search. The first topmost one is only
            // remembered, for the case that there is nothing else.
            if (GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) {
                if (!s->FoundTopmost)
                    s->FoundTopmost = Wnd;
                return TRUE;
            }
            s->Found = Wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    HWND target = search.Found ? search.Found : search.FoundTopmost;
    if (target)
        SetActiveWindow(target);
}

// --- Non-client area ---

bool TTbrCustomDockableWindow::CanBeDragged() const
{
    // A docked window can be dragged only where its dock allows it, a floating one in any case.
    return (FDocked && FCurrentDock->AllowDrag()) || FFloating;
}

void TTbrCustomDockableWindow::WMNCCalcSize(TMessage& Message)
{
    if (!FDocked) {
        DefaultHandler(Message);
        return;
    }
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    RECT& r = params->rgrc[0];
    // Docked, the frame is entirely our own and the default calculation is left out. A window of
    // 100 by 30 with a handle of 6 in a horizontal dock gets the client area from (8, 2) to (98,
    // 28).
    InflateRect(&r, -2, -2);
    if (FCurrentDock->AllowDrag()) {
        if (FCurrentDock->Vertical())
            r.top += DragHandleSize();
        else
            r.left += DragHandleSize();
    }
    KeepNotInverted(r);
    Message.Result = 0;
}

int TTbrCustomDockableWindow::HitTestAt(POINT Screen)
{
    RECT window;
    GetWindowRect(Handle(), &window);
    POINT p{Screen.x - window.left, Screen.y - window.top};
    RECT client = ClientInWindow(Handle());
    // What is neither client area nor close button counts as drag handle, the two-pixel frame
    // included, so the window can be grabbed by any edge.
    if (PtInRect(&client, p))
        return HTCLIENT;
    if (CloseButtonShownDocked()) {
        RECT close;
        DockedCloseButtonRect(FCurrentDock->Vertical(), close);
        if (PtInRect(&close, p))
            return HTCLOSEBUTTON;
    }
    return HTDRAGHANDLE;
}

void TTbrCustomDockableWindow::WMNCHitTest(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FDocked)
        return;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    RECT window;
    GetWindowRect(Handle(), &window);
    // Points outside the window keep the default answer.
    if (!PtInRect(&window, p))
        return;
    Message.Result = HitTestAt(p);
}

void TTbrCustomDockableWindow::WMSetCursor(TMessage& Message)
{
    if (FDocked && FCurrentDock->AllowDrag() && LOWORD(Message.LParam) == HTDRAGHANDLE &&
        FDragHandleStyle != dhNone) {
        POINT p;
        GetCursorPos(&p);
        RECT window;
        GetWindowRect(Handle(), &window);
        // The hit code covers the whole frame, but the move cursor should appear over the handle
        // only, so the distance from the leading edge is checked too. The 2 added is the frame in
        // front of the handle.
        int fromLeading = FCurrentDock->Vertical() ? p.y - window.top : p.x - window.left;
        if (fromLeading < DragHandleSize() + 2) {
            ::SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::WndProc(Message);
}

void TTbrCustomDockableWindow::SetCloseButtonState(bool Hot, bool Pushed)
{
    // The mouse messages call this constantly; repainting only on a change avoids flicker.
    if (Hot == FCloseButtonHot && Pushed == FCloseButtonPushed)
        return;
    FCloseButtonHot = Hot;
    FCloseButtonPushed = Pushed;
    RedrawNCArea();
}

void TTbrCustomDockableWindow::RedrawNCArea()
{
    // RDW_UPDATENOW paints at once, so the button follows the mouse during the press loop without
    // waiting for a paint message.
    if (HandleAllocated() && FDocked)
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
}

void TTbrCustomDockableWindow::WMNCMouseMove(TMessage& Message)
{
    // A leave request is good for one message only, so it is made again with each move. Without it
    // the button would stay hot after the mouse has left.
    TrackMouseLeave(Handle(), TME_LEAVE | TME_NONCLIENT);
    SetCloseButtonState(Message.WParam == HTCLOSEBUTTON, FCloseButtonPushed);
    DefaultHandler(Message);
}

RECT TTbrCustomDockableWindow::CloseButtonScreenRect()
{
    RECT close{};
    // In screen coordinates, as TrackButtonPress compares it with the cursor.
    DockedCloseButtonRect(FCurrentDock->Vertical(), close);
    RECT window;
    GetWindowRect(Handle(), &window);
    OffsetRect(&close, window.left, window.top);
    return close;
}

void TTbrCustomDockableWindow::WMNCLButtonDown(TMessage& Message)
{
    if (Message.WParam == HTDRAGHANDLE && CanBeDragged()) {
        POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // The handle lies left of or above the client area, so these coordinates are usually
        // negative.
        ScreenToClient(Handle(), &p);
        StartDragMove(p.x, p.y);
        Message.Result = 0;
        return;
    }
    if (Message.WParam == HTCLOSEBUTTON && CloseButtonShownDocked()) {
        // The press runs in a message loop of its own. If the window is freed meanwhile the result
        // stays false, and CloseWindow is not called on it.
        bool released = TrackButtonPress(
            Handle(), CloseButtonScreenRect(), [this](bool Inside) { SetCloseButtonState(FCloseButtonHot, Inside); },
            this);
        if (released)
            CloseWindow();
        Message.Result = 0;
        return;
    }
    DefaultHandler(Message);
}

void TTbrCustomDockableWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !CanBeDragged())
        return;
    bool found = false;
    ControlAtPoint({X, Y}, found);
    // A press on a child belongs to that child; only bare ground drags the window.
    if (found)
        return;
    if (Shift & ssDouble) {
        BarDoubleClick();
    } else {
        // The window may be freed during the drag. Only if it is still there does it get a
        // MouseUp, outside its area, as the counterpart to the MouseDown above.
        TFreeWatch alive(this);
        StartDragMove(X, Y);
        if (alive.Alive())
            MouseUp(mbLeft, 0, -1, -1);
    }
}

void TTbrCustomDockableWindow::PaintNonClientArea(bool DrawToDC, HDC DC, HRGN Clip)
{
    if (!FDocked || !HandleAllocated())
        return;
    RECT window;
    GetWindowRect(Handle(), &window);
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    RECT client = ClientInWindow(Handle());
    int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    // All drawing is in window coordinates and stays out of the client area, which has its own
    // painting.
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    const bool vertical = FCurrentDock->Vertical();
    // The dock's pattern replaces the plain colour in the frame only when it has one and lets its
    // windows show it.
    const bool background = FCurrentDock->BackgroundInUse() && FCurrentDock->BackgroundOnToolbars();

    // Border, and the ring inside it.
    if (background) {
        POINT origin = FCurrentDock->Parent() ? OriginIn(Handle(), FCurrentDock->Parent()->Handle(), false)
                                              : POINT{0, 0};
        RECT aligned = all;
        // Same alignment as in the dock's own erasing, but measured from the window's corner,
        // because the DC starts there.
        OffsetRect(&aligned, -origin.x, -origin.y);
        FCurrentDock->DrawDockBackground(DC, aligned);
    }
    if (FBorderStyle == bsSingle) {
        RECT r = all;
        DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
    } else {
        TGdiObject brush(CreateSolidBrush(ColorToColorRef(Color())));
        FrameRect(DC, &all, static_cast<HBRUSH>(brush.Get()));
    }
    // This second ring would cover the pattern, so it is drawn only without one.
    if (!background) {
        RECT inner = all;
        InflateRect(&inner, -1, -1);
        TGdiObject brush(CreateSolidBrush(ColorToColorRef(Color())));
        FrameRect(DC, &inner, static_cast<HBRUSH>(brush.Get()));
    }

    // The drag handle.
    if (FCurrentDock->AllowDrag()) {
        int handle = DragHandleSize();
        RECT strip = vertical ? RECT{2, 2, all.right - 2, 2 + handle} : RECT{2, 2, 2 + handle, all.bottom - 2};
        if (!background)
            FillWithColor(DC, strip, Color());
        bool withClose = CloseButtonShownDocked();
        RECT close{};
        if (withClose)
            DockedCloseButtonRect(vertical, close);
        if (FDragHandleStyle != dhNone) {
            // Centres the bars in the strip, which starts at 2. A single bar in a handle of 6 lies
            // at 3 to 6, two bars in a handle of 9 at 4 to 7 and 7 to 10. With the close button
            // the strip is 14, and the bars begin at 7 or 5.
            int offset = FDragHandleStyle == dhDouble ? (withClose ? 3 : 2) : (withClose ? 5 : 1);
            int bars = FDragHandleStyle == dhDouble ? 2 : 1;
            int shorter = FDragHandleStyle == dhSingle ? 1 : 0;
            for (int b = 0; b < bars; ++b) {
                int lead = 2 + offset + 3 * b;
                RECT bar;
                if (vertical) {
                    int left = 2 + shorter, right = all.right - 2 - shorter;
                    // The bars stop two pixels short of the close button, which sits at the right
                    // end in a vertical dock and at the top in a horizontal one.
                    if (withClose)
                        right = close.left - 2;
                    bar = {left, lead, right, lead + 3};
                } else {
                    int top = 2 + shorter, bottom = all.bottom - 2 - shorter;
                    if (withClose)
                        top = close.bottom + 2;
                    bar = {lead, top, lead + 3, bottom};
                }
                // A very small window leaves no room for a bar.
                if (bar.right <= bar.left || bar.bottom <= bar.top)
                    continue;
                RECT edge = bar;
                DrawEdge(DC, &edge, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
                RECT tip = vertical ? RECT{bar.right - 1, bar.top, bar.right, bar.top + 1}
                                    : RECT{bar.left, bar.bottom - 1, bar.left + 1, bar.bottom};
                FillRect(DC, &tip, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            }
        }
        if (withClose) {
            RECT r = close;
            if (FCloseButtonPushed)
                DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT);
            else if (FCloseButtonHot)
                DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
            static const unsigned char cross[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};
            // A pressed button shifts its mark by one pixel right and down.
            int x0 = close.left + 2 + (FCloseButtonPushed ? 1 : 0);
            int y0 = close.top + 2 + (FCloseButtonPushed ? 1 : 0);
            HBRUSH text = GetSysColorBrush(COLOR_BTNTEXT);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (cross[y] & (0x80 >> x)) {
                        RECT px{x0 + x, y0 + y, x0 + x + 1, y0 + y + 1};
                        FillRect(DC, &px, text);
                    }
        }
    }
    (void)DrawToDC;
    (void)Clip;
}

void TTbrCustomDockableWindow::PrintNCArea(HWND, HDC DC, void* AppData)
{
    static_cast<TTbrCustomDockableWindow*>(AppData)->PaintNonClientArea(true, DC, nullptr);
}

void TTbrCustomDockableWindow::WMNCPaint(TMessage& Message)
{
    // Outside a dock the system paints the frame, matching the default calculation in
    // WMNCCalcSize.
    if (!FDocked) {
        DefaultHandler(Message);
        return;
    }
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TScopeExit release([&] { ReleaseDC(Handle(), dc); });
    HRGN region = reinterpret_cast<HRGN>(Message.WParam);
    ClipToNCUpdateRegion(Handle(), dc, region);
    PaintNonClientArea(false, dc, region);
    Message.Result = 0;
}

void TTbrCustomDockableWindow::WMEraseBkgnd(TMessage& Message)
{
    if (!(FDocked && FCurrentDock->BackgroundInUse() && FCurrentDock->BackgroundOnToolbars() &&
          FCurrentDock->Parent())) {
        TCustomControl::WndProc(Message);
        return;
    }
    RECT r = ClientRect();
    // Measured from the client origin here, since the erase DC starts there. The frame uses the
    // window's corner, and both give the same pattern.
    POINT origin = OriginIn(Handle(), FCurrentDock->Parent()->Handle(), true);
    OffsetRect(&r, -origin.x, -origin.y);
    FCurrentDock->DrawDockBackground(reinterpret_cast<HDC>(Message.WParam), r);
    Message.Result = 1;
}

void TTbrCustomDockableWindow::BackgroundRepaint()
{
    // The pattern moved under the window: draw frame and client into a bitmap at once and copy
    // it, rather than erasing on the screen and painting later.
    HWND wnd = Handle();
    RECT update;
    RECT client;
    GetClientRect(wnd, &client);
    // If the whole client area waits for painting anyway, the normal route does the work and no
    // bitmap is needed.
    if (GetUpdateRect(wnd, &update, FALSE) && EqualRect(&update, &client)) {
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    }
    RECT window;
    GetWindowRect(wnd, &window);
    int w = window.right - window.left, h = window.bottom - window.top;
    if (w <= 0 || h <= 0)
        return;
    HDC screen = GetWindowDC(wnd);
    if (!screen)
        return;
    TScopeExit releaseScreen([&] { ReleaseDC(wnd, screen); });
    TGdiObject bitmap(CreateCompatibleBitmap(screen, w, h));
    HDC memory = CreateCompatibleDC(screen);
    // Without the bitmap or its DC the window falls back to ordinary repainting.
    if (!memory || !bitmap.Get()) {
        if (memory)
            DeleteDC(memory);
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    }
    TScopeExit deleteMemory([&] { DeleteDC(memory); });
    HGDIOBJ old = SelectObject(memory, bitmap.Get());
    // The scope exits run in reverse order: the bitmap is taken out of the DC, the DC is deleted,
    // and only then is the bitmap freed. A bitmap still selected in a DC cannot be deleted.
    TScopeExit unselect([&] { SelectObject(memory, old); });
    // WndProc answers this through the same routines that paint on the screen. Children are not
    // among the flags.
    SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    BitBlt(screen, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ValidateRect(wnd, nullptr);
    // The children are invalidated so that they paint over the copied picture; the second
    // ValidateRect takes the window's own area back out of the update.
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_NOFRAME);
    ValidateRect(wnd, nullptr);
}

void TTbrCustomDockableWindow::WMMove(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    FMoved = true;
    // A moved window shows another part of the parent's pattern, so its old pixels cannot be
    // reused.
    if (FDocked && FCurrentDock->BackgroundInUse() && FCurrentDock->BackgroundOnToolbars() && IsWindowVisible(Handle()))
        BackgroundRepaint();
    Moved();
}

void TTbrCustomDockableWindow::ColorChanged()
{
    TCustomControl::ColorChanged();
    // RDW_FRAME is included because the frame and the handle strip are filled with the same
    // colour.
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TTbrCustomDockableWindow::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TCustomControl::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCHITTEST: WMNCHitTest(Message); return;
    case WM_SETCURSOR: WMSetCursor(Message); return;
    case WM_NCMOUSEMOVE: WMNCMouseMove(Message); return;
    case WM_NCMOUSELEAVE:
        // While the button is being pressed the capture is held, and its hot look must not be
        // lost.
        if (GetCapture() != Handle())
            SetCloseButtonState(false, FCloseButtonPushed);
        DefaultHandler(Message);
        return;
    case CM_MOUSELEAVE:
        SetCloseButtonState(false, FCloseButtonPushed);
        TCustomControl::WndProc(Message);
        return;
    case WM_MOUSEMOVE:
        // A mouse in the client area is not over the close button, which lies in the frame.
        SetCloseButtonState(false, FCloseButtonPushed);
        TCustomControl::WndProc(Message);
        return;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(Message); return;
    case WM_NCLBUTTONDBLCLK:
        if (Message.WParam == HTDRAGHANDLE && CanBeDragged()) {
            BarDoubleClick();
            Message.Result = 0;
            return;
        }
        DefaultHandler(Message);
        return;
    case WM_NCRBUTTONUP:
        // A right click on the frame opens the same context menu as one inside. LParam already
        // holds screen coordinates, as that message expects.
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), Message.LParam);
        Message.Result = 0;
        return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PRINT: AnswerPrintMessage(Handle(), Message, PrintNCArea, this); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_MOVE: WMMove(Message); return;
    case CM_VISIBLECHANGED:
        // The dock learns of it first, so its rows are already adjusted when the handler runs.
        if (FDocked)
            FCurrentDock->UpdateVisibleList(this, false);
        if (FOnVisibleChanged)
            FOnVisibleChanged(this);
        Message.Result = 0;
        return;
    case CM_SHOWINGCHANGED:
        ShowingChanged();
        Message.Result = 0;
        return;
    case CM_TEXTCHANGED:
        TCustomControl::WndProc(Message);
        FloatingTextChanged();
        return;
    case WM_ENABLE:
        TCustomControl::WndProc(Message);
        // On top of all forms, the window is topmost only while it is enabled, so the state is
        // looked at again.
        if (FFloatingMode == fmOnTopOfAllForms)
            UpdateTopmost();
        return;
    default: TCustomControl::WndProc(Message); return;
    }
}

// ==== Free routines ==========================================================================

TCustomForm* ToolbarParentForm(TControl* Control)
{
    TCustomForm* form = nullptr;
    // The search goes on to the top, so the outermost form wins. If that is a floating form, the
    // form it belongs to is returned, which may be null.
    for (TControl* c = Control; c; c = c->Parent())
        if (auto* f = dynamic_cast<TCustomForm*>(c))
            form = f;
    if (auto* floating = dynamic_cast<TTbrFloatingWindowParent*>(form))
        return floating->ParentForm();
    return form;
}

TCustomForm* ToolbarParentFormChecked(TControl* Control)
{
    TCustomForm* form = ToolbarParentForm(Control);
    if (!form)
        // "Control '%s' has no parent window", in the framework's own words.
        throw EInvalidOperation(Format("\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x8B '%s' "
                                       "\x82\xCD\x90\x65\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xF0"
                                       "\x8E\x9D\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1",
                                       Control->Name().c_str()));
    return form;
}

bool TrackButtonPress(HWND Wnd, const RECT& Rect, const std::function<void(bool Inside)>& State, TComponent* Owner)
{
    // Rect is in screen coordinates. The loop ends with true only when the left button is released
    // inside it. Dispatched messages may free Owner, and State is not called after that.
    TFreeWatch owner(Owner);
    auto gone = [&] { return Owner && !owner.Alive(); };
    auto tell = [&](bool Inside) {
        if (!gone())
            State(Inside);
    };
    auto inside = [&] {
        POINT p;
        GetCursorPos(&p);
        return PtInRect(&Rect, p) != FALSE;
    };
    // A mouse message's point is in the client coordinates of its window.
    auto insideAt = [&](const MSG& M) {
        // The position stored in the message is used, not the present cursor, which may have moved
        // on since.
        POINT p{GET_X_LPARAM(M.lParam), GET_Y_LPARAM(M.lParam)};
        ClientToScreen(M.hwnd, &p);
        return PtInRect(&Rect, p) != FALSE;
    };
    tell(inside());
    SetCapture(Wnd);
    bool result = false;
    // Runs on every way out: the capture is given back only if it is still ours, and the button is
    // shown released.
    TScopeExit end([&] {
        if (GetCapture() == Wnd)
            ReleaseCapture();
        tell(false);
    });
    MSG msg;
    // Losing the capture, for instance to a window that opens meanwhile, cancels the press.
    while (GetCapture() == Wnd && !gone()) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            // WM_QUIT is posted again so that the outer message loop sees it as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            // Keys and the other buttons are swallowed during the press.
            continue;
        case WM_MOUSEMOVE:
            tell(insideAt(msg));
            continue;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A second press means that the release was missed, so the first one is given up.
            return false;
        case WM_LBUTTONUP:
            result = insideAt(msg);
            return result;
        default:
            // Everything else runs on as usual, painting and timers included.
            DispatchMessageA(&msg);
        }
    }
    return result;
}

// ==== Floating ================================================================================

namespace {

// The thread's floating windows. Trivially destructible, as the hooks' own storage is.
thread_local std::vector<TTbrCustomDockableWindow*>* FloatingList = nullptr;

bool IsFloatingListed(TTbrCustomDockableWindow* Window)
{
    return FloatingList && std::find(FloatingList->begin(), FloatingList->end(), Window) != FloatingList->end();
}

constexpr THookKinds FloatingHookKinds =
    HookKind(hkActivate) | HookKind(hkActivateApp) | HookKind(hkPosChanged) | HookKind(hkDestroying);

HWND ApplicationWindow()
{
    return Application ? Application->Handle() : nullptr;
}

int SmallCaptionHeight()
{
    return GetSystemMetrics(SM_CYSMCAPTION);
}

} // namespace

void TTbrCustomDockableWindow::RefreshFloatingList()
{
    bool listed = IsFloatingListed(this);
    // Can be called at any time: it compares the list with FFloating and acts on a difference
    // only. The hook registration goes together with the membership.
    if (FFloating && !IsDestroying()) {
        if (listed)
            return;
        if (!FloatingList)
            FloatingList = new std::vector<TTbrCustomDockableWindow*>;
        FloatingList->push_back(this);
        // The hooks serve floating windows only: registered while floating, they cost docked
        // and plain windows nothing.
        RegisterHookCallback(this, HookProc, FloatingHookKinds);
    } else if (listed) {
        LeaveFloatingList();
    }
}

void TTbrCustomDockableWindow::LeaveFloatingList()
{
    if (!IsFloatingListed(this))
        return;
    std::erase(*FloatingList, this);
    UnregisterHookCallback(this, HookProc);
    // The last window to leave frees the list, and a null pointer counts as an empty list
    // everywhere.
    if (FloatingList->empty()) {
        delete FloatingList;
        FloatingList = nullptr;
    }
}

void TTbrCustomDockableWindow::HookProc(THookKind Kind, HWND Wnd, WPARAM, LPARAM LParam)
{
    if (!FloatingList)
        return;
    // A copy: the windows may change place (or be freed) while they are called; each is
    // checked against the live list before it is touched.
    const std::vector<TTbrCustomDockableWindow*> windows(*FloatingList);
    for (TTbrCustomDockableWindow* w : windows) {
        if (!IsFloatingListed(w))
            continue;
        switch (Kind) {
        case hkActivate:
        case hkActivateApp: w->RefreshVisibility(); break;
        case hkPosChanged: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
            // Only showing, hiding or a changed frame can affect the visibility here; plain moves
            // are ignored. Windows on top of all forms do not follow their form at all.
            if (!pos || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) ||
                w->FFloatingMode == fmOnTopOfAllForms)
                break;
            TCustomForm* form = ToolbarParentForm(w);
            // The message counts when it is for the form itself or for a window that contains the
            // form.
            if (form && form->HandleAllocated() && (form->Handle() == Wnd || IsChild(Wnd, form->Handle())))
                w->RefreshVisibility();
            break;
        }
        case hkDestroying: {
            // Windows would destroy the floating form with its owner; it lives on, owned by the
            // application window.
            TTbrFloatingWindowParent* form = w->FFloatingForm;
            if (form && form->HandleAllocated() && GetWindow(form->Handle(), GW_OWNER) == Wnd)
                SetWindowLongPtrA(form->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ApplicationWindow()));
            break;
        }
        default: break;
        }
    }
}

void TTbrCustomDockableWindow::FloatingShowingChanged(bool Show)
{
    TTbrFloatingWindowParent* form = FFloatingForm;
    // During a parent change the window may not be in its form, which then has nothing to show.
    if (!form || Parent() != form)
        return;
    HWND formWnd = form->Handle();
    if (Show) {
        TCustomForm* parentForm = ToolbarParentForm(this);
        // On top of all forms, the application window is the owner; otherwise it is the form,
        // above which Windows keeps its owned windows.
        HWND owner = FFloatingMode == fmOnTopOfAllForms || !parentForm ? ApplicationWindow() : parentForm->Handle();
        if (owner && GetWindow(formWnd, GW_OWNER) != owner) {
            SetWindowLongPtrA(formWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
            // In the z-order right above the windows the new owner already owns, or above the
            // owner itself.
            HWND below = owner;
            // The walk starts at the top of the z-order, so the first match is the uppermost
            // window the owner already owns.
            for (HWND w = GetWindow(owner, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
                if (w != formWnd && GetWindow(w, GW_OWNER) == owner) {
                    below = w;
                    break;
                }
            // SetWindowPos inserts behind a given window, so the one just above the target is
            // looked up. If that is the form itself the next one is taken, and with none at all
            // the form goes to the top.
            HWND above = GetWindow(below, GW_HWNDPREV);
            if (above == formWnd)
                above = GetWindow(formWnd, GW_HWNDPREV);
            SetWindowPos(formWnd, above ? above : HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
        RefreshCaptionState();
    }
    // Done before showing, so the form appears at once at its right level.
    UpdateTopmost();
    form->SetShouldShow(Show);
}

void TTbrCustomDockableWindow::RefreshCaptionState()
{
    TTbrFloatingWindowParent* form = FFloatingForm;
    if (!FFloating || !form || !form->HandleAllocated())
        return;
    HWND formWnd = form->Handle();
    HWND active = GetActiveWindow();
    // With no active window in this thread the caption is inactive. Otherwise it is active, except
    // in the mode checked below.
    bool inactive = !active;
    HWND owner = GetWindow(formWnd, GW_OWNER);
    if (active && FFloatingMode == fmOnTopOfParentForm && owner != ApplicationWindow()) {
        // A floating form that is active counts as its form.
        if (auto* other = dynamic_cast<TTbrFloatingWindowParent*>(TWinControl::FindControl(active)))
            if (other->ParentForm() && other->ParentForm()->HandleAllocated())
                active = other->ParentForm()->Handle();
        inactive = true;
        // In that mode the caption is active only if the active window is the form itself or one
        // of its direct or indirect owners.
        for (HWND w = formWnd; w; w = GetWindow(w, GW_OWNER))
            if (w == active) {
                inactive = false;
                break;
            }
    }
    // Painted only when the look changes, since the hooks lead here often.
    if (inactive == FInactiveCaption)
        return;
    FInactiveCaption = inactive;
    form->RedrawNCArea(TTbrFloatingWindowParent::fpCaption | TTbrFloatingWindowParent::fpCloseButton);
}

void TTbrCustomDockableWindow::UpdateTopmost()
{
    TTbrFloatingWindowParent* form = FFloatingForm;
    if (!FFloating || !form || !form->HandleAllocated())
        return;
    HWND formWnd = form->Handle();
    bool wanted;
    if (FFloatingMode == fmOnTopOfAllForms) {
        // In the other modes the form copies the topmost state of its owner, so that it stays
        // above an owner that is topmost.
        wanted = Enabled();
    } else {
        HWND owner = GetWindow(formWnd, GW_OWNER);
        wanted = owner && (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    auto topmost = [&] { return (GetWindowLongA(formWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    if (wanted == topmost())
        return;
    const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(formWnd, wanted ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    if (!wanted && topmost()) {
        // Wine keeps an owned popup that lies right above its owner where it is, topmost
        // included: without its owner for a moment, it goes.
        LONG_PTR owner = GetWindowLongPtrA(formWnd, GWLP_HWNDPARENT);
        SetWindowLongPtrA(formWnd, GWLP_HWNDPARENT, 0);
        SetWindowPos(formWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
        SetWindowLongPtrA(formWnd, GWLP_HWNDPARENT, owner);
    }
}

void TTbrCustomDockableWindow::FloatingTextChanged()
{
    if (FFloating && FFloatingForm && Parent() == FFloatingForm)
        FFloatingForm->SetCaption(Text());
}

SIZE TTbrCustomDockableWindow::FloatingFormSize(int ClientW, int ClientH)
{
    SIZE border{};
    FloatingBorderSize(border);
    // A client area of 200 by 22, borders of 4 and a caption of 17 give 208 by 47. The form's
    // WMNCCalcSize takes the same parts off again, so the two have to match.
    SIZE size{ClientW + 2 * border.cx, ClientH + 2 * border.cy};
    if (FShowCaption)
        size.cy += SmallCaptionHeight();
    return size;
}

TTbrFloatingWindowParent* TTbrCustomDockableWindow::NewFloatingWindowParent()
{
    // Without an owner component: the dockable window is responsible for deleting its form.
    return new TTbrFloatingWindowParent(nullptr);
}

POINT TTbrCustomDockableWindow::FloatingPosition() const
{
    // While floating, the form's real place counts; FFloatingPosition is the place for the next
    // time.
    if (FFloating && FFloatingForm)
        return {FFloatingForm->Left(), FFloatingForm->Top()};
    return FFloatingPosition;
}

void TTbrCustomDockableWindow::SetFloatingPosition(POINT Value)
{
    // Stored in any case, so it can be set before the window floats.
    FFloatingPosition = Value;
    if (FFloating && FFloatingForm && Parent() == FFloatingForm)
        FFloatingForm->SetBounds(Value.x, Value.y, FFloatingForm->Width(), FFloatingForm->Height());
}

void TTbrCustomDockableWindow::SetFloatingState(bool Value)
{
    if (Value == FFloating)
        return;
    TCustomForm* parentForm = ToolbarParentFormChecked(this);
    // Ending the floating state makes the window a plain child of its form; docking is a separate
    // step.
    if (!Value) {
        SetParent(parentForm);
        return;
    }
    // An existing form is used again if it belongs to the same parent form, as after a smooth drag
    // that only hid it.
    if (!FFloatingForm || FFloatingForm->ParentForm() != parentForm) {
        TTbrFloatingWindowParent* old = FFloatingForm;
        FFloatingForm = nullptr;
        if (old && Parent() != old) {
            old->FDockableWindow = nullptr;
            delete old;
        }
        // Held by a unique_ptr until it is ready, so an exception during the setup does not leak
        // it.
        std::unique_ptr<TTbrFloatingWindowParent> form(NewFloatingWindowParent());
        // Set first, because the form's CreateParams and frame calculation read the border and the
        // caption from this window.
        form->FDockableWindow = this;
        form->SetParentForm(parentForm);
        form->SetCaption(Text());
        form->SetBorderStyle(bsToolWindow);
        RECT client = ClientRect();
        SIZE outer = FloatingFormSize(client.right, client.bottom);
        form->SetBounds(FFloatingPosition.x, FFloatingPosition.y, outer.cx, outer.cy);
        // This does not put the form on the screen yet: SetShouldShow has to allow it too.
        form->SetVisible(true);
        FFloatingForm = form.release();
    }
    // Lets Notification end the floating state when the parent form is freed.
    parentForm->FreeNotification(this);
    SetParent(FFloatingForm);
    // The size is unchanged, but in the floating state this call also fits the form around the
    // window.
    SetBounds(0, 0, Width(), Height());
}

void TTbrCustomDockableWindow::KeepOnScreen(bool OnlyIfFullyOff)
{
    if (!FFloating || !FFloatingForm)
        return;
    RECT r = FFloatingForm->BoundsRect();
    RECT work = MonitorRectOfRect(r, true);
    RECT common;
    // With OnlyIfFullyOff a form that is still partly in view stays where it is.
    if (OnlyIfFullyOff && IntersectRect(&common, &r, &work))
        return;
    // Right and bottom first, then left and top: on a small screen the top left stays in view.
    if (r.right > work.right)
        OffsetRect(&r, work.right - r.right, 0);
    // A form from 1900 to 2100 on a work area that ends at 1920 is moved by the step above to 1720
    // to 1920; this does the same for the bottom.
    if (r.bottom > work.bottom)
        OffsetRect(&r, 0, work.bottom - r.bottom);
    if (r.left < work.left)
        OffsetRect(&r, work.left - r.left, 0);
    if (r.top < work.top)
        OffsetRect(&r, 0, work.top - r.top);
    SetFloatingPosition({r.left, r.top});
}

void TTbrCustomDockableWindow::BarDoubleClick()
{
    if (FDocked) {
        // A docked window floats at its stored position, which may lie on a screen that is no
        // longer there, hence the check afterwards.
        if (FDblClickUndock && FDockMode == dmCanFloat) {
            SetFloatingState(true);
            KeepOnScreen(true);
        }
        return;
    }
    if (!FFloating)
        return;
    // The last dock is preferred, and there the window uses its stored row and position again.
    if (TTbrDock* last = LastDock()) {
        SetParent(last);
    } else if (FDefaultDock) {
        // Before every other window of the first row.
        FDockRow = 0;
        // Sorts before positions from 0 upwards; the layout then raises the start to 0.
        FDockPos = -8;
        SetParent(FDefaultDock);
    }
}

// ==== TTbrFloatingWindowParent ===============================================================

namespace {

// Names must be unique in the process; a counter is, where a 64-bit address cut to 32 bits
// would not be.
std::atomic<uint32_t> FloatingFormCounter{0};

} // namespace

TTbrFloatingWindowParent::TTbrFloatingWindowParent(TComponent* AOwner) : TCustomForm(AOwner)
{
    SetName(Format("NBFloatingWindowParent_%.8x", static_cast<unsigned>(++FloatingFormCounter)));
}

TTbrFloatingWindowParent::~TTbrFloatingWindowParent()
{
    Destroying();
    // A window still inside is not freed with the form: it keeps living on its own.
    if (TTbrCustomDockableWindow* window = FDockableWindow) {
        FDockableWindow = nullptr;
        if (window->FFloatingForm == this)
            window->FFloatingForm = nullptr;
        if (window->Parent() == this)
            RemoveControl(window);
    }
    DestroyHandle();
}

void TTbrFloatingWindowParent::CreateParams(TCreateParams& Params)
{
    TCustomForm::CreateParams(Params);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    // The base class's style is replaced as a whole. The system provides no caption; the form
    // draws its own.
    Params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    if (FDockableWindow && FDockableWindow->Resizable())
        Params.Style |= WS_THICKFRAME;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    // The parent form's window becomes the owner, so the popup stays above it.
    if (FParentForm && FParentForm->HandleAllocated())
        Params.WndParent = FParentForm->Handle();
}

void TTbrFloatingWindowParent::SetParentForm(TCustomForm* Value)
{
    // The notification goes with the old form, so that its end no longer concerns this one.
    if (FParentForm)
        FParentForm->RemoveFreeNotification(this);
    FParentForm = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TTbrFloatingWindowParent::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParentForm)
        FParentForm = nullptr;
}

void TTbrFloatingWindowParent::SetVisible(bool Value)
{
    // Shown only through the showing rule below: never activated by showing.
    if (Value)
        HandleNeeded();
    // Calls TControl's version directly, past the form's own handling of showing.
    TControl::SetVisible(Value);
    UpdateShowing();
}

void TTbrFloatingWindowParent::SetShouldShow(bool Value)
{
    FShouldShow = Value;
    ShowingChanged();
}

void TTbrFloatingWindowParent::ShowingChanged()
{
    if (!HandleAllocated())
        return;
    // The form needs both its own visibility and the permission its dockable window gives through
    // SetShouldShow. The flags used below show it without activating it.
    bool show = Showing() && FShouldShow;
    bool shown = (GetWindowLongA(Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    if (show != shown)
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, show ? ShowFlags : HideFlags);
}

RECT TTbrFloatingWindowParent::CaptionRect()
{
    if (!FDockableWindow || !FDockableWindow->ShowCaption() || !HandleAllocated())
        return {};
    SIZE border{};
    FDockableWindow->FloatingBorderSize(border);
    RECT window;
    GetWindowRect(Handle(), &window);
    int width = window.right - window.left;
    // In window coordinates, one row less than the caption height: the last row is the separating
    // line drawn in the face colour. At width 208 with borders of 4 and a caption height of 17
    // this is (4, 4) to (204, 20), the line is row 20, and the client area starts at 21.
    return {border.cx, border.cy, width - border.cx, border.cy + SmallCaptionHeight() - 1};
}

RECT TTbrFloatingWindowParent::CloseButtonRect()
{
    RECT caption = CaptionRect();
    // A caption that is not empty implies that FDockableWindow is set, so it can be used without
    // another test.
    if (IsRectEmpty(&caption) || !FDockableWindow->CloseButton())
        return {};
    int side = SmallCaptionHeight() - 1;
    // A square at the right end of the caption, (188, 4) to (204, 20) in that example.
    return {caption.right - side, caption.top, caption.right, caption.bottom};
}

void TTbrFloatingWindowParent::DrawFloatingNCArea(bool DrawToDC, HDC DC, HRGN Clip, unsigned Parts)
{
    // Parts selects what is painted, so a change of the button alone does not redraw the whole
    // frame.
    if (!FDockableWindow || !HandleAllocated())
        return;
    TTbrCustomDockableWindow* window = FDockableWindow;
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    RECT all{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    IntersectClipRect(DC, all.left, all.top, all.right, all.bottom);
    // In WM_NCPAINT the value 1 stands for the whole frame and is not a region handle.
    if (Clip && !DrawToDC && reinterpret_cast<UINT_PTR>(Clip) > 1)
        ClipToNCUpdateRegion(Handle(), DC, Clip);
    SIZE border{};
    window->FloatingBorderSize(border);
    const bool gradient = [] {
        BOOL on = FALSE;
        SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &on, 0);
        return on != FALSE;
    }();
    const bool active = !window->CaptionInactive();

    if (Parts & fpBorder) {
        // The raised edge, and the ring between it and the border size in the face colour.
        RECT edge = all;
        DrawEdge(DC, &edge, EDGE_RAISED, BF_RECT);
        RECT outer = all;
        // The raised edge covers the two outer pixels, so the fill begins inside it. The region
        // difference leaves the caption and the client area untouched.
        InflateRect(&outer, -2, -2);
        RECT inner = all;
        InflateRect(&inner, -border.cx, -border.cy);
        TGdiObject ring(CreateRectRgnIndirect(&outer));
        TGdiObject hole(CreateRectRgnIndirect(&inner));
        CombineRgn(static_cast<HRGN>(ring.Get()), static_cast<HRGN>(ring.Get()), static_cast<HRGN>(hole.Get()),
                   RGN_DIFF);
        FillRgn(DC, static_cast<HRGN>(ring.Get()), GetSysColorBrush(COLOR_BTNFACE));
    }
    RECT caption = CaptionRect();
    RECT close = CloseButtonRect();
    const bool withClose = !IsRectEmpty(&close);
    if (!IsRectEmpty(&caption) && (Parts & fpCaption)) {
        int inner = SaveDC(DC);
        // The button's area is left out only if it is painted below; drawing both would make it
        // flicker.
        if (withClose && (Parts & fpCloseButton))
            ExcludeClipRect(DC, close.left, close.top, close.right, close.bottom);
        RECT text = caption;
        if (withClose)
            text.right = close.left;
        UINT flags = DC_SMALLCAP | DC_TEXT | (active ? DC_ACTIVE : 0) | (gradient ? DC_GRADIENT : 0);
        DrawCaption(Handle(), DC, &text, flags);
        RestoreDC(DC, inner);
        RECT line{caption.left, caption.bottom, caption.right, caption.bottom + 1};
        FillRect(DC, &line, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (withClose && (Parts & fpCloseButton)) {
        // Around the button, the caption's colour (its gradient end with gradient captions).
        int index = gradient ? (active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION)
                             : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        RECT button = close;
        // The button is smaller than its square: two pixels less above, below and on the right.
        // With (188, 4) to (204, 20) it is (188, 6) to (202, 18), and the rest gets the caption's
        // colour.
        InflateRect(&button, 0, -2);
        button.right -= 2;
        int inner = SaveDC(DC);
        ExcludeClipRect(DC, button.left, button.top, button.right, button.bottom);
        FillRect(DC, &close, GetSysColorBrush(index));
        RestoreDC(DC, inner);
        DrawFrameControl(DC, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FCloseButtonPushed ? DFCS_PUSHED : 0));
    }
}

void TTbrFloatingWindowParent::RedrawNCArea(unsigned Parts)
{
    // Paints at once and not through an invalid region, so a hidden form has nothing to do here.
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TScopeExit release([&] { ReleaseDC(Handle(), dc); });
    DrawFloatingNCArea(false, dc, nullptr, Parts);
}

void TTbrFloatingWindowParent::PrintNCArea(HWND, HDC DC, void* AppData)
{
    static_cast<TTbrFloatingWindowParent*>(AppData)->DrawFloatingNCArea(true, DC, nullptr, fpAll);
}

void TTbrFloatingWindowParent::WMNCPaint(TMessage& Message)
{
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TScopeExit release([&] { ReleaseDC(Handle(), dc); });
    DrawFloatingNCArea(false, dc, reinterpret_cast<HRGN>(Message.WParam), fpAll);
    Message.Result = 0;
}

void TTbrFloatingWindowParent::WMNCCalcSize(TMessage& Message)
{
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    RECT& r = params->rgrc[0];
    // Without a dockable window the whole form is client area.
    if (FDockableWindow) {
        SIZE border{};
        FDockableWindow->FloatingBorderSize(border);
        InflateRect(&r, -border.cx, -border.cy);
        if (FDockableWindow->ShowCaption())
            r.top += SmallCaptionHeight();
    }
    KeepNotInverted(r);
    Message.Result = 0;
}

int TTbrFloatingWindowParent::HitTestAt(POINT Screen)
{
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    POINT p{Screen.x - bounds.left, Screen.y - bounds.top};
    RECT caption = CaptionRect();
    // The caption is asked first, so that its points are not taken for a border.
    if (PtInRect(&caption, p)) {
        RECT close = CloseButtonRect();
        return PtInRect(&close, p) ? HTCLOSEBUTTON : HTFLOATINGCAPTION;
    }
    // A form of fixed size offers no edges to grab.
    if (!FDockableWindow || !FDockableWindow->Resizable())
        return HTNOWHERE;
    SIZE border{};
    FDockableWindow->FloatingBorderSize(border);
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    bool left = p.x < border.cx, right = p.x >= w - border.cx;
    bool top = p.y < border.cy, bottom = p.y >= h - border.cy;
    if (!(left || right || top || bottom))
        return HTNOWHERE;
    if (FDockableWindow->ResizeOptions() & 0x1) {
        // The first and last (caption + border - 1) pixels of each edge are its corners.
        int corner = SmallCaptionHeight() + std::max(border.cx, border.cy) - 1;
        // With a caption height of 17 and borders of 4, a corner reaches 20 pixels along each
        // edge: the point (2, 10) is top left. Without this option the same point is the left
        // edge.
        bool nearLeft = p.x < corner, nearRight = p.x >= w - corner;
        bool nearTop = p.y < corner, nearBottom = p.y >= h - corner;
        if ((top || left) && nearTop && nearLeft)
            return HTTOPLEFT;
        if ((top || right) && nearTop && nearRight)
            return HTTOPRIGHT;
        if ((bottom || left) && nearBottom && nearLeft)
            return HTBOTTOMLEFT;
        if ((bottom || right) && nearBottom && nearRight)
            return HTBOTTOMRIGHT;
    }
    // Left and right come first, so without the corner option a point in the very corner counts as
    // a side edge.
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    if (top)
        return HTTOP;
    return HTBOTTOM;
}

void TTbrFloatingWindowParent::WMNCHitTest(TMessage& Message)
{
    DefaultHandler(Message);
    // The client area keeps its answer; all else is decided by the form's own frame.
    if (Message.Result == HTCLIENT)
        return;
    Message.Result = HitTestAt({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
}

void TTbrFloatingWindowParent::WMNCLButtonDown(TMessage& Message)
{
    TTbrCustomDockableWindow* window = FDockableWindow;
    Message.Result = 0;
    // Each road may free this form (the window docks and leaves it): nothing of it is touched
    // after the window's operation returns.
    if (window && Message.WParam >= HTLEFT && Message.WParam <= HTBOTTOMRIGHT && window->Resizable()) {
        // The edge and corner codes follow one another from HTLEFT to HTBOTTOMRIGHT, so the
        // difference is a number from 0 to 7: HTTOP, being 12 against 10, gives 2.
        window->StartDragResize(static_cast<int>(Message.WParam) - HTLEFT);
        return;
    }
    if (window && Message.WParam == HTFLOATINGCAPTION) {
        POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // StartDragMove takes the point in the dockable window's client coordinates, not in the
        // form's.
        ScreenToClient(window->Handle(), &p);
        window->StartDragMove(p.x, p.y);
        return;
    }
    if (window && Message.WParam == HTCLOSEBUTTON) {
        RECT close = CloseButtonRect();
        RECT bounds;
        GetWindowRect(Handle(), &bounds);
        OffsetRect(&close, bounds.left, bounds.top);
        // The loop dispatches messages that may free the window, so it is checked before it is
        // closed. The form itself is watched by TrackButtonPress.
        TFreeWatch alive(window);
        bool released = TrackButtonPress(
            Handle(), close,
            [this](bool Inside) {
                if (Inside != FCloseButtonPushed) {
                    FCloseButtonPushed = Inside;
                    RedrawNCArea(fpCloseButton);
                }
            },
            this);
        if (released && alive.Alive())
            window->CloseWindow();
        return;
    }
    DefaultHandler(Message);
}

void TTbrFloatingWindowParent::WMActivate(TMessage& Message)
{
    DefaultHandler(Message);
    // Without a living parent form there is no caption to keep in step and no window to hand the
    // activation to.
    if (!FParentForm || !FParentForm->HandleAllocated())
        return;
    HWND parent = FParentForm->Handle();
    bool activated = LOWORD(Message.WParam) != WA_INACTIVE;
    // The form's caption stays as active as this one's.
    SendMessageA(parent, WM_NCACTIVATE, activated ? TRUE : FALSE, 0);
    if (!activated)
        return;
    if (!IsWindowVisible(Handle())) {
        // Activated while hidden: the activation goes to a window the user can see.
        struct TSearch
        {
            HWND Self, Found;
        } search{Handle(), nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND Wnd, LPARAM Data) -> BOOL {
                auto* s = reinterpret_cast<TSearch*>(Data);
                if (Wnd == s->Self || !IsWindowVisible(Wnd))
                    return TRUE;
                s->Found = Wnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            SetActiveWindow(search.Found);
    } else if (reinterpret_cast<HWND>(Message.LParam) != parent) {
        // The activation is passed on to the parent form, unless it came from there: LParam is the
        // window that is losing it.
        SetActiveWindow(parent);
    }
}

void TTbrFloatingWindowParent::WMMouseActivate(TMessage& Message)
{
    // A click does not activate the form, so the parent form keeps its active look. It is only
    // brought to the top.
    Message.Result = MA_NOACTIVATE;
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    TTbrCustomDockableWindow* window = FDockableWindow;
    // The parent form is activated in its place only if the window asks for that, and not when
    // this form is already active.
    if (!window || window->FloatingMode() == fmOnTopOfAllForms || !window->ActivateParent() || !FParentForm ||
        GetActiveWindow() == Handle())
        return;
    HWND parent = FParentForm->Handle();
    SetActiveWindow(parent);
    // If the parent form lies inside another form, the outer one is the real top-level window and
    // has to be raised.
    if (TCustomForm* outer = ToolbarParentForm(FParentForm); outer && outer != FParentForm && outer->HandleAllocated())
        SetWindowPos(outer->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TTbrFloatingWindowParent::WndProc(TMessage& Message)
{
    if (IsDestroying()) {
        TCustomForm::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        // Lets the form become smaller than the system's minimum for framed windows, which a small
        // toolbar needs.
        info->ptMinTrackSize = {1, 1};
        info->ptMaxTrackSize = {32767, 32767};
        Message.Result = 0;
        return;
    }
    case CM_SHOWINGCHANGED:
        ShowingChanged();
        Message.Result = 0;
        return;
    case CM_DIALOGKEY:
        // Escape without modifier keys gives the focus back to the parent form and counts as
        // handled.
        if (Message.WParam == VK_ESCAPE && KeyboardShiftState() == 0) {
            if (FParentForm && FParentForm->HandleAllocated())
                FParentForm->SetFocus();
            Message.Result = 1;
            return;
        }
        TCustomForm::WndProc(Message);
        return;
    case CM_TEXTCHANGED:
        TCustomForm::WndProc(Message);
        // The base class has taken over the new text by now; only the caption shows it.
        RedrawNCArea(fpCaption);
        return;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PRINT: AnswerPrintMessage(Handle(), Message, PrintNCArea, this); return;
    case WM_NCHITTEST: WMNCHitTest(Message); return;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(Message); return;
    case WM_NCLBUTTONDBLCLK:
        if (Message.WParam == HTFLOATINGCAPTION && FDockableWindow) {
            Message.Result = 0;
            FDockableWindow->BarDoubleClick(); // may free this form
            return;
        }
        DefaultHandler(Message);
        return;
    case WM_NCRBUTTONUP:
        if (FDockableWindow) {
            Message.Result = 0;
            // The menu belongs to the dockable window, so the form passes the click on to it.
            FDockableWindow->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FDockableWindow->Handle()),
                                     Message.LParam);
            return;
        }
        DefaultHandler(Message);
        return;
    case WM_NCACTIVATE:
        // The frame is ours: the system must not paint a caption over it.
        Message.Result = 1;
        return;
    case WM_CLOSE:
        // A close command to the form, as from the keyboard, is meant for the parent form. The
        // close button takes another route, through CloseWindow.
        Message.Result = 0;
        if (FParentForm && FParentForm->HandleAllocated())
            SendMessageA(FParentForm->Handle(), WM_CLOSE, 0, 0); // may free this form
        return;
    case WM_ACTIVATE: WMActivate(Message); return;
    case WM_MOUSEACTIVATE: WMMouseActivate(Message); return;
    case WM_MOVE:
        TCustomForm::WndProc(Message);
        // Each move of the form is remembered as the floating position, but only while the window
        // is inside, so that moves during setup do not overwrite it.
        if (FDockableWindow && FDockableWindow->Parent() == this) {
            FDockableWindow->FFloatingPosition = {Left(), Top()};
            FDockableWindow->Moved();
        }
        return;
    default: TCustomForm::WndProc(Message); return;
    }
}
