// Dragging and resizing of dockable windows: the modal loops on the capture.
//
// A drag collects its drop targets once at the start (floating, and every dock of the form
// that accepts the window, with the sizes the window would take there and the thicknesses of
// the dock's rows), then follows the mouse: the target under the cursor gives the outline;
// with SmoothDrag the window is put there at once, otherwise a halftone outline is drawn on the
// locked desktop and the drop happens at the release.
//
// The loops dispatch every message they do not own, and one of those may free the window (a
// posted release of its form, a timer, a COM call): each loop watches the window and, once it is
// gone, only gives back the capture, the cursor clip, the desktop lock and the DC.
#include "ui/toolbar/TbrDock.h"

#include "ui/toolbar/TbrCommon.h"

#include "framework/Handles.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

TDragOutlineObserver OutlineObserver = nullptr;

// The outline moves on the screen; tests watch it through the observer.
void MoveOutline(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize, SIZE OldSize)
{
    if (DC)
        XorHalftoneFrameRect(DC, NewRect, OldRect, NewSize, OldSize);
    if (OutlineObserver)
        OutlineObserver(NewRect, OldRect);
}

// The desktop locked and a DC on it, for the outline; both given back however the loop ends.
struct TDesktopOutline
{
    explicit TDesktopOutline(bool Needed)
    {
        if (!Needed)
            return;
        Locked = LockWindowUpdate(GetDesktopWindow()) != FALSE;
        DC = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    }
    ~TDesktopOutline()
    {
        if (DC)
            ReleaseDC(GetDesktopWindow(), DC);
        if (Locked)
            LockWindowUpdate(nullptr);
    }
    TDesktopOutline(const TDesktopOutline&) = delete;
    TDesktopOutline& operator=(const TDesktopOutline&) = delete;
    HDC DC = nullptr;
    bool Locked = false;
};

bool IsKeyMessage(UINT Msg)
{
    return Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST;
}

bool IsRightOrMiddleButton(UINT Msg)
{
    switch (Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return true;
    default: return false;
    }
}

// The next message of a capture loop; false when the loop must end (a failure, or WM_QUIT,
// which is posted again for the loop outside).
bool NextLoopMessage(MSG& Msg)
{
    BOOL got = GetMessageA(&Msg, nullptr, 0, 0);
    if (got == -1)
        return false;
    if (got == 0) {
        PostQuitMessage(static_cast<int>(Msg.wParam));
        return false;
    }
    return true;
}

// System cursors, loaded once: loading one searches the resources every time.
HCURSOR SystemCursor(LPCSTR Id)
{
    static const HCURSOR no = LoadCursorA(nullptr, IDC_NO), we = LoadCursorA(nullptr, IDC_SIZEWE),
                         ns = LoadCursorA(nullptr, IDC_SIZENS);
    return Id == IDC_NO ? no : Id == IDC_SIZEWE ? we : ns;
}

SIZE SizeOf(const RECT& R)
{
    return {R.right - R.left, R.bottom - R.top};
}

} // namespace

TDragOutlineObserver SetDragOutlineObserver(TDragOutlineObserver Observer)
{
    TDragOutlineObserver previous = OutlineObserver;
    OutlineObserver = Observer;
    return previous;
}

// --- Moving ---

struct TTbrCustomDockableWindow::TDragMove
{
    struct TTarget
    {
        TTbrDock* Dock = nullptr; // none: floating
        RECT Rect{};              // the dock's window, on the screen
        SIZE Size{};              // the window's frame there
        std::vector<int> Rows;    // row thicknesses; bit 16: the row holds a FullSize window
    };
    TTbrDock* StartDock = nullptr;
    int StartRow = 0, StartPos = 0;
    bool CanSplit = false, Vertical = false, Smooth = true, Ctrl = false, CannotFloat = false;
    POINT Grab{};
    SIZE StartSize{};
    std::vector<TTarget> Targets; // [0] floating
    int Target = -1;              // -1: nowhere
    RECT Outline{};
    POINT StartCursorPos{};
    POINT LastPos{};
    HCURSOR StartCursor = nullptr;
    HDC DC = nullptr;
    SIZE OutlineFrame{};

    int TargetOf(TTbrDock* Dock) const
    {
        for (size_t i = 1; i < Targets.size(); ++i)
            if (Targets[i].Dock == Dock)
                return static_cast<int>(i);
        return -1;
    }
    // Whether the cursor C lies in the catching zone of target I's dock for Outline.
    bool InDropZone(int I, POINT C, const RECT& OutlineThere) const
    {
        const TTarget& t = Targets[I];
        RECT d = t.Rect;
        InflateRect(&d, 3, 3);
        int a = MulDiv(25, Grab.x, std::max(1, static_cast<int>(StartSize.cx) - 1));
        if (C.x < d.left + a - 25 || C.x >= d.right + a)
            return false;
        if (t.Dock->Vertical()) {
            if (C.y < d.top || C.y >= d.bottom)
                return false;
        } else {
            int b = MulDiv(25, Grab.y, std::max(1, static_cast<int>(StartSize.cy) - 1));
            if (C.y < d.top + b - 25 || C.y >= d.bottom + b)
                return false;
        }
        RECT common;
        return IntersectRect(&common, &OutlineThere, &d) != FALSE;
    }
};

namespace {

// The docks of Control's tree: a control's docks in the order top, bottom, left, right before
// its other children, depth first; Skip and its children are left out.
void CollectDocks(TWinControl* Control, TControl* Skip, std::vector<TTbrDock*>& Docks)
{
    for (TTbrDockPosition position : {dpTop, dpBottom, dpLeft, dpRight})
        for (int i = 0; i < Control->ControlCount(); ++i)
            if (auto* dock = dynamic_cast<TTbrDock*>(Control->Controls(i)); dock && dock->Position() == position)
                Docks.push_back(dock);
    for (int i = 0; i < Control->ControlCount(); ++i) {
        TControl* child = Control->Controls(i);
        if (child == Skip || dynamic_cast<TTbrDock*>(child))
            continue;
        if (auto* win = dynamic_cast<TWinControl*>(child))
            CollectDocks(win, Skip, Docks);
    }
}

} // namespace

void TTbrCustomDockableWindow::StartDragMove(int X, int Y)
{
    TDragMove d;
    HWND wnd = Handle();
    TFreeWatch alive(this);

    // 1. The state, and the rows as they stand committed to the stored positions.
    d.Smooth = FSmoothDrag;
    d.CannotFloat = FDockMode != dmCanFloat;
    d.StartDock = FDocked ? FCurrentDock : nullptr;
    FDragging = true;
    FDragInProgress = true;
    FDragKeepOrder = false;
    TScopeExit clearFlags([&] {
        if (alive.Alive()) {
            FDragInProgress = false;
            FDragging = false;
            FDragKeepOrder = false;
            FDragSplitting = false;
        }
    });
    if (FDocked) {
        FDragSplitting = false;
        FCurrentDock->SetCommitNewPositions(true);
        FCurrentDock->ArrangeDockedWindows();
        d.Vertical = FCurrentDock->Vertical();
        d.CanSplit = FDragSplitting;
        d.StartRow = FDockRow;
        d.StartPos = FDockPos;
    }
    POINT cursor{X, Y};
    ClientToScreen(wnd, &cursor);
    RECT frame;
    GetWindowRect(FFloating && FFloatingForm ? FFloatingForm->Handle() : wnd, &frame);
    d.Grab = {cursor.x - frame.left, cursor.y - frame.top};
    d.StartSize = SizeOf(frame);

    // 2. The candidate docks.
    std::vector<TTbrDock*> candidates;
    auto take = [&](TTbrDock* Dock) {
        if (std::find(candidates.begin(), candidates.end(), Dock) == candidates.end() && Dock->Showing() &&
            Dock->AcceptsBar(this) && MayDockTo(Dock))
            candidates.push_back(Dock);
    };
    if (FDockMode != dmCannotFloatOrChangeDocks) {
        if (FDocked)
            take(FCurrentDock);
        std::vector<TTbrDock*> docks;
        if (TCustomForm* form = ToolbarParentForm(this))
            CollectDocks(form, this, docks);
        for (TTbrDock* dock : docks)
            take(dock);
    } else if (FDocked) {
        candidates.push_back(FCurrentDock);
    }
    for (TTbrDock* dock : candidates) {
        dock->SetCommitNewPositions(true);
        dock->ArrangeDockedWindows();
    }

    // 3. The targets: floating first, then each dock.
    {
        TDragMove::TTarget floating;
        SIZE size{};
        ComputeArrangement(false, Placement(), size, nullptr, true);
        floating.Size = FloatingFormSize(size.cx, size.cy);
        d.Targets.push_back(floating);
    }
    for (TTbrDock* dock : candidates) {
        TDragMove::TTarget t;
        t.Dock = dock;
        GetWindowRect(dock->Handle(), &t.Rect);
        if (dock == FCurrentDock && FDocked) {
            t.Size = {Width(), Height()};
        } else {
            SIZE size{};
            ComputeArrangement(false, Placement(), size, dock, false);
            int handle = dock->AllowDrag() ? DragHandleSize() : 0;
            if (dock->Vertical())
                t.Size = {size.cx + 4, size.cy + 4 + handle};
            else
                t.Size = {size.cx + 4 + handle, size.cy + 4};
        }
        int maxRow = -1;
        for (TTbrCustomDockableWindow* bar : dock->FVisibleBarList)
            maxRow = std::max(maxRow, bar->FEffectiveRow);
        for (int row = 0; row <= maxRow + 1; ++row) {
            bool full = false;
            int thickness = dock->RowThickness(row, &full);
            t.Rows.push_back(thickness | (full ? 0x10000 : 0));
        }
        d.Targets.push_back(t);
    }

    // 4. The loop's resources, given back on every road out.
    PumpPaintMessages();
    if (!alive.Alive())
        return;
    d.StartCursor = GetCursor();
    GetCursorPos(&d.StartCursorPos);
    d.LastPos = d.StartCursorPos;
    bool applyAtEnd = false;
    {
        TDesktopOutline desktop(!d.Smooth);
        d.DC = desktop.DC;
        SetCapture(wnd);
        TScopeExit endCapture([&] {
            if (GetCapture() == wnd)
                ReleaseCapture();
            if (!d.Smooth && !IsRectEmpty(&d.Outline))
                MoveOutline(d.DC, nullptr, &d.Outline, {}, d.OutlineFrame);
        });
        DragUpdate(d, d.StartDock != nullptr, d.StartCursorPos);

        // 5. The loop.
        MSG msg;
        while (alive.Alive() && GetCapture() == wnd && NextLoopMessage(msg)) {
            UINT m = msg.message;
            if ((m == WM_KEYDOWN || m == WM_KEYUP) && msg.wParam == VK_CONTROL) {
                bool ctrl = m == WM_KEYDOWN;
                if (ctrl != d.Ctrl) {
                    d.Ctrl = ctrl;
                    POINT pos;
                    GetCursorPos(&pos);
                    DragUpdate(d, true, pos);
                }
            } else if (m == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                break;
            } else if (IsKeyMessage(m) || IsRightOrMiddleButton(m)) {
                continue;
            } else if (m == WM_MOUSEMOVE) {
                // Where the cursor was when the move was queued: asking the system again would
                // cost a round trip to the display under Wine at every move.
                if (msg.pt.x != d.LastPos.x || msg.pt.y != d.LastPos.y)
                    DragUpdate(d, true, msg.pt);
            } else if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
                break;
            } else if (m == WM_LBUTTONUP) {
                applyAtEnd = true;
                break;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }

    // 6. The end: nothing of a window freed meanwhile is touched.
    if (!alive.Alive())
        return;
    FDragInProgress = false;
    if (applyAtEnd && !IsRectEmpty(&d.Outline))
        DragApply(d, true);
    if (!alive.Alive())
        return;
    if (FUseLastDock && FDocked)
        SetLastDock(FCurrentDock);
    if (FFloatingForm && Parent() != FFloatingForm) {
        TTbrFloatingWindowParent* form = FFloatingForm;
        FFloatingForm = nullptr;
        form->FDockableWindow = nullptr;
        delete form;
    }
}

void TTbrCustomDockableWindow::DragUpdate(TDragMove& D, bool CanDock, POINT Cursor)
{
    D.LastPos = Cursor;
    POINT cursor = Cursor;

    // 1. The target.
    int target = -1;
    if (FDragKeepOrder) {
        target = D.TargetOf(FCurrentDock);
    } else if (CanDock && !D.Ctrl) {
        for (int i = static_cast<int>(D.Targets.size()) - 1; i >= 1; --i) {
            const auto& t = D.Targets[i];
            RECT there{cursor.x - MulDiv(t.Size.cx - 1, D.Grab.x, std::max(1, static_cast<int>(D.StartSize.cx) - 1)),
                       cursor.y - MulDiv(t.Size.cy - 1, D.Grab.y, std::max(1, static_cast<int>(D.StartSize.cy) - 1)),
                       0, 0};
            there.right = there.left + t.Size.cx;
            there.bottom = there.top + t.Size.cy;
            if (!D.InDropZone(i, cursor, there))
                continue;
            bool accept = true;
            if (t.Dock->OnRequestDock())
                t.Dock->OnRequestDock()(t.Dock, this, accept);
            if (accept) {
                target = i;
                break;
            }
        }
    }
    RECT work{};
    if (target < 0) {
        work = MonitorRectOfPoint(cursor, true);
        cursor.x = std::clamp(cursor.x, work.left, std::max(work.left, work.right - 1));
        cursor.y = std::clamp(cursor.y, work.top, std::max(work.top, work.bottom - 1));
    }

    // 2. The outline keeps the grab point under the cursor.
    const SIZE size = D.Targets[target < 0 ? 0 : target].Size;
    RECT outline;
    outline.left = cursor.x - MulDiv(size.cx - 1, D.Grab.x, std::max(1, static_cast<int>(D.StartSize.cx) - 1));
    outline.top = cursor.y - MulDiv(size.cy - 1, D.Grab.y, std::max(1, static_cast<int>(D.StartSize.cy) - 1));
    outline.right = outline.left + size.cx;
    outline.bottom = outline.top + size.cy;
    SIZE border{};
    FloatingBorderSize(border);
    if (target < 0) {
        // Floating: never wholly off the work area, nor the caption above its top.
        RECT inner = work;
        InflateRect(&inner, -(border.cx + 4), -(border.cy + 4));
        if (outline.right < inner.left)
            OffsetRect(&outline, inner.left - outline.right, 0);
        if (outline.left > inner.right)
            OffsetRect(&outline, inner.right - outline.left, 0);
        if (outline.bottom < inner.top)
            OffsetRect(&outline, 0, inner.top - outline.bottom);
        if (outline.top > inner.bottom)
            OffsetRect(&outline, 0, inner.bottom - outline.top);
        int highest = work.top - ((FShowCaption ? GetSystemMetrics(SM_CYSMCAPTION) : 0) + border.cy) + 4;
        if (outline.top < highest)
            OffsetRect(&outline, 0, highest - outline.top);
    }

    // 3. The cursor.
    HCURSOR shape = D.StartCursor;
    if (D.CannotFloat && target < 0) {
        SetRectEmpty(&outline);
        shape = SystemCursor(IDC_NO);
    } else if (FDragKeepOrder) {
        shape = SystemCursor(D.Vertical ? IDC_SIZENS : IDC_SIZEWE);
    }
    D.Target = target;

    // 4. The outline on the screen, or the window itself.
    SIZE frame = target < 0 ? border : SIZE{1, 1};
    if (!D.Smooth) {
        MoveOutline(D.DC, IsRectEmpty(&outline) ? nullptr : &outline, IsRectEmpty(&D.Outline) ? nullptr : &D.Outline,
                    frame, D.OutlineFrame);
        D.Outline = outline;
        D.OutlineFrame = frame;
    } else {
        D.Outline = outline;
        D.OutlineFrame = frame;
        if (!IsRectEmpty(&outline))
            DragApply(D, false);
    }
    // Applying may have turned the pushing mode on.
    if (FDragKeepOrder && shape == D.StartCursor)
        shape = SystemCursor(D.Vertical ? IDC_SIZENS : IDC_SIZEWE);
    if (GetCursor() != shape)
        ::SetCursor(shape);
}

void TTbrCustomDockableWindow::DragApply(TDragMove& D, bool Final)
{
    const RECT& r = D.Outline;
    if (D.Target >= 1) {
        TDragMove::TTarget& t = D.Targets[D.Target];
        TTbrDock* dock = t.Dock;
        const bool vertical = dock->Vertical();
        // The outline in the dock's client coordinates.
        POINT origin{0, 0};
        ClientToScreen(dock->Handle(), &origin);
        RECT local = r;
        OffsetRect(&local, -origin.x, -origin.y);

        // 1. The row.
        int row = FDockRow;
        bool ownRow = false;
        if (!FDragKeepOrder) {
            int centre = vertical ? (local.left + local.right) / 2 : (local.top + local.bottom) / 2;
            int start = 0;
            row = static_cast<int>(t.Rows.size());
            ownRow = true;
            for (size_t i = 0; i < t.Rows.size(); ++i) {
                int thickness = t.Rows[i] & 0xFFFF;
                bool full = (t.Rows[i] & 0x10000) || FFullSize;
                int zone = full ? thickness / 2 : thickness / 4;
                if (centre < start + zone) {
                    row = static_cast<int>(i);
                    break;
                }
                if (!full && centre < start + thickness - zone) {
                    row = static_cast<int>(i);
                    ownRow = false;
                    break;
                }
                start += thickness;
            }
            if (ownRow)
                D.CanSplit = false;
        }

        // 2. Pushing along the row, once the cursor has gone far enough along it.
        if (D.CanSplit) {
            if (dock == D.StartDock && row == D.StartRow && !ownRow) {
                int travel = vertical ? D.LastPos.y - D.StartCursorPos.y : D.LastPos.x - D.StartCursorPos.x;
                if (std::abs(travel) > 9) {
                    FDragKeepOrder = true;
                    D.CanSplit = false;
                }
            } else {
                D.CanSplit = false;
            }
        }

        // 3. Into the dock.
        FDockRow = row;
        FDockPos = vertical ? local.top : local.left;
        TFreeWatch alive(this);
        if (Parent() != dock)
            SetParent(dock);
        if (!alive.Alive())
            return;
        if (Final)
            dock->SetCommitNewPositions(true);
        FOwnRow = ownRow;
        TScopeExit own([&] {
            if (alive.Alive())
                FOwnRow = false;
        });
        dock->ArrangeDockedWindows();
    } else {
        // 4. Floating.
        D.CanSplit = false;
        FFloatingPosition = {r.left, r.top};
        if (FFloating)
            SetFloatingPosition(FFloatingPosition);
        else
            SetFloatingState(true);
        KeepOnScreen(true);
    }
    // 5. Shown at once.
    if (HandleAllocated())
        UpdateWindow(Handle());
}

// --- Resizing ---

void TTbrCustomDockableWindow::StartDragResize(int Edge)
{
    if (!FFloating || !FFloatingForm)
        return;
    TTbrFloatingWindowParent* form = FFloatingForm;
    HWND formWnd = form->Handle();
    TFreeWatch alive(this);

    // 1. The limits, for the form.
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    MinMaxSizeOf(minW, minH, maxW, maxH);
    SIZE nc = FloatingFormSize(0, 0);
    minW += nc.cx;
    minH += nc.cy;
    if (maxW > 0)
        maxW += nc.cx;
    if (maxH > 0)
        maxH += nc.cy;
    BeforeResizing();
    TScopeExit after([&] {
        if (alive.Alive())
            AfterResizing();
    });

    const bool left = Edge == 0 || Edge == 3 || Edge == 6;
    const bool right = Edge == 1 || Edge == 4 || Edge == 7;
    const bool top = Edge == 2 || Edge == 3 || Edge == 4;
    const bool bottom = Edge == 5 || Edge == 6 || Edge == 7;
    const bool smooth = FSmoothDrag;
    SIZE frame{};
    FloatingBorderSize(frame);

    auto apply = [&](const RECT& R) {
        BeginUpdate();
        TScopeExit end([&] {
            if (alive.Alive())
                EndUpdate();
        });
        form->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        RECT client;
        GetClientRect(formWnd, &client);
        SizeChangeRequested(client.right, client.bottom);
        TCustomControl::SetBounds(0, 0, client.right, client.bottom);
    };

    // 2. and 3. The loop's resources and the start.
    PumpPaintMessages();
    if (!alive.Alive())
        return;
    RECT start;
    GetWindowRect(formWnd, &start);
    RECT current = start;
    bool applyAtEnd = false;
    {
        TDesktopOutline desktop(!smooth);
        SetCapture(formWnd);
        bool clipped = false;
        if ((FResizeOptions & 0x2) && GetSystemMetrics(SM_CMONITORS) <= 1) {
            RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            clipped = ClipCursor(&screen) != FALSE;
        }
        TScopeExit end([&] {
            if (GetCapture() == formWnd)
                ReleaseCapture();
            if (clipped)
                ClipCursor(nullptr);
            if (!smooth)
                MoveOutline(desktop.DC, nullptr, &current, {}, frame);
        });
        if (!smooth)
            MoveOutline(desktop.DC, &current, nullptr, frame, {});
        POINT origin;
        GetCursorPos(&origin);
        POINT last = origin;

        // 4. and 5. The loop.
        MSG msg;
        while (alive.Alive() && GetCapture() == formWnd && NextLoopMessage(msg)) {
            UINT m = msg.message;
            if (m == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                break;
            if (IsKeyMessage(m) || IsRightOrMiddleButton(m))
                continue;
            if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK)
                break;
            if (m == WM_LBUTTONUP) {
                applyAtEnd = !smooth;
                break;
            }
            if (m != WM_MOUSEMOVE) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
                continue;
            }
            POINT pos = msg.pt; // where the cursor was when the move was queued
            if (pos.x == last.x && pos.y == last.y)
                continue;
            last = pos;
            RECT r = start;
            int dx = pos.x - origin.x, dy = pos.y - origin.y;
            if (left)
                r.left += dx;
            if (right)
                r.right += dx;
            if (top)
                r.top += dy;
            if (bottom)
                r.bottom += dy;
            // The minimum, then the maxima, by moving the dragged edge back.
            auto limit = [](LONG& Moving, LONG Fixed, int Size, bool Before) {
                if (Before)
                    Moving = Fixed - Size;
                else
                    Moving = Fixed + Size;
            };
            if (r.right - r.left < minW)
                left ? limit(r.left, r.right, minW, true) : limit(r.right, r.left, minW, false);
            if (r.bottom - r.top < minH)
                top ? limit(r.top, r.bottom, minH, true) : limit(r.bottom, r.top, minH, false);
            if (maxW > 0 && r.right - r.left > maxW)
                left ? limit(r.left, r.right, maxW, true) : limit(r.right, r.left, maxW, false);
            if (maxH > 0 && r.bottom - r.top > maxH)
                top ? limit(r.top, r.bottom, maxH, true) : limit(r.bottom, r.top, maxH, false);
            DuringResizing(r);
            if (!alive.Alive())
                break;
            if (smooth) {
                current = r;
                apply(r);
                if (alive.Alive())
                    KeepOnScreen(true);
            } else {
                MoveOutline(desktop.DC, &r, &current, frame, frame);
                current = r;
            }
        }
    }
    // 6. Outline mode applies once, at a release.
    if (!alive.Alive())
        return;
    if (applyAtEnd) {
        apply(current);
        if (alive.Alive())
            KeepOnScreen(true);
    }
}
