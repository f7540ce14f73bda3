#include "ui/toolbar/TbrDock.h"

#include "ui/toolbar/TbrCommon.h"

#include "framework/Handles.h"
#include "framework/SysUtils.h"
#include "framework/System.h"

#include <windowsx.h>

#include <algorithm>

namespace {

constexpr UINT DockedMoveFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT FrameChangedFlags = DockedMoveFlags | SWP_FRAMECHANGED;       // $37
constexpr UINT ShowFlags = DockedMoveFlags | SWP_SHOWWINDOW;                 // $57
constexpr UINT HideFlags = DockedMoveFlags | SWP_HIDEWINDOW;                 // $97
constexpr int HitDragHandle = 2000;
constexpr int HitCloseButton = 2001;

// Counts up for a scope.
struct TCountGuard
{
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

// The client rectangle of Wnd in its own window coordinates.
RECT ClientInWindow(HWND Wnd)
{
    RECT window, client;
    GetWindowRect(Wnd, &window);
    GetClientRect(Wnd, &client);
    MapWindowPoints(Wnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    return client;
}

// Where Wnd's window (Client false) or client area (Client true) starts in Parent's client area.
POINT OriginIn(HWND Wnd, HWND Parent, bool Client)
{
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
    Destroying();
    if (FBackground)
        FBackground->RemoveChangeListener(this);
    // Windows that still list the dock forget it (they are freed with their parent, or live on
    // elsewhere remembering no last dock).
    // Its children are freed after this class's members are gone, so they must not reach back.
    std::vector<TTbrCustomDockableWindow*> bars(FDockList);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TTbrCustomDockableWindow*>(Controls(i)))
            bars.push_back(bar);
    for (TTbrCustomDockableWindow* bar : bars) {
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
    DestroyHandle();
}

void TTbrDock::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTbrDock::SetParent(TWinControl* AParent)
{
    if (dynamic_cast<TTbrDock*>(AParent) || dynamic_cast<TTbrCustomDockableWindow*>(AParent))
        throw EInvalidOperation("A TTbrDock control cannot be placed inside a tool window or another TTbrDock");
    TCustomControl::SetParent(AParent);
}

void TTbrDock::SetPosition(TTbrDockPosition Value)
{
    if (Value != FPosition && ControlCount() > 0)
        throw EInvalidOperation("Cannot change Position of a TTbrDock if it already contains controls");
    FPosition = Value;
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[Value]);
}

void TTbrDock::SetAllowDrag(bool Value)
{
    if (Value == FAllowDrag)
        return;
    FAllowDrag = Value;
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
    FNonClientWidth = ((Value & blLeft) ? 1 : 0) + ((Value & blRight) ? 1 : 0);
    FNonClientHeight = ((Value & blTop) ? 1 : 0) + ((Value & blBottom) ? 1 : 0);
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
    ArrangeDockedWindows();
}

void TTbrDock::SetFixAlign(bool Value)
{
    FFixAlign = Value;
    ArrangeDockedWindows();
}

void TTbrDock::SetLimitToOneRow(bool Value)
{
    FLimitToOneRow = Value;
    ArrangeDockedWindows();
}

void TTbrDock::SetBackground(TTbrBasicBackground* Value)
{
    if (Value == FBackground)
        return;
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
    if (auto* bar = dynamic_cast<TTbrCustomDockableWindow*>(AComponent))
        RemoveBar(bar);
}

void TTbrDock::BeginArrangeUpdate()
{
    ++FDisableArrange;
}

void TTbrDock::EndArrangeUpdate()
{
    if (--FDisableArrange == 0 && FArrangeNeeded)
        ArrangeDockedWindows();
}

void TTbrDock::AlignControls()
{
    ArrangeDockedWindows();
}

void TTbrDock::Loaded()
{
    TCustomControl::Loaded();
    ArrangeDockedWindows();
}

void TTbrDock::AddToDockList(TTbrCustomDockableWindow* Bar)
{
    if (std::find(FDockList.begin(), FDockList.end(), Bar) == FDockList.end()) {
        FDockList.push_back(Bar);
        Bar->FreeNotification(this);
    }
    UpdateVisibleList(Bar, false);
}

void TTbrDock::RemoveFromDockList(TTbrCustomDockableWindow* Bar)
{
    FDockList.erase(std::remove(FDockList.begin(), FDockList.end(), Bar), FDockList.end());
}

void TTbrDock::RemoveBar(TTbrCustomDockableWindow* Bar)
{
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
    bool belongs = !ForceHide && Bar->Parent() == this && Bar->Visible() && !Bar->IsDestroying();
    auto it = std::find(FVisibleBarList.begin(), FVisibleBarList.end(), Bar);
    bool listed = it != FVisibleBarList.end();
    if (belongs == listed)
        return;
    if (belongs)
        FVisibleBarList.push_back(Bar);
    else
        FVisibleBarList.erase(it);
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
    int left = Left(), top = Top();
    switch (Align()) {
    case alBottom: top = top + Height() - H; break;
    case alRight: left = left + Width() - W; break;
    case alTop:
    case alLeft:
    case alNone: break;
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
    return FBackground && FBackground->HasBackground();
}

void TTbrDock::DrawDockBackground(HDC DC, const RECT& DrawRect)
{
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
    int Row;        // working row
    int Member;     // row while docked and visible here, else -1
    int Full = 0;   // base size plus the docked frame, along the row
    int Size = 0;   // current length along
    int Min = 0;    // shrink minimum, at most Full
    int Wanted = 0;
    int Gap = 0;
    int Overlap = 0;
    int Pos = 0;
};

int AlongOf(SIZE S, bool Vertical)
{
    return Vertical ? S.cy : S.cx;
}

int AcrossOf(SIZE S, bool Vertical)
{
    return Vertical ? S.cx : S.cy;
}

} // namespace

void TTbrDock::ArrangeDockedWindows()
{
    // 1. Disabled or loading: only remember.
    if (FDisableArrange > 0 || (ComponentState() & csLoading)) {
        FArrangeNeeded = true;
        return;
    }
    if (IsDestroying())
        return;
    ++FDisableArrange;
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
        int thickness = FFixAlign ? 1 : 0;
        if (vertical)
            SetDockSize(thickness, Height());
        else
            SetDockSize(Width(), thickness);
        return;
    }

    // 3. The length available.
    int L = std::max(0, vertical ? Height() - FNonClientHeight : Width() - FNonClientWidth);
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
    for (TTbrCustomDockableWindow* bar : FDockList)
        work.Add(bar);
    TTbrCustomDockableWindow* dragged = nullptr;
    int draggedIndex = -1;
    for (int i = 0; i < work.Count(); ++i) {
        auto* bar = static_cast<TTbrCustomDockableWindow*>(work[i]);
        if (bar->FDragging && bar->Parent() == this) {
            dragged = bar;
            draggedIndex = i;
        }
    }
    QuickSortList(&work, byRowPos, &FDockList);
    if (dragged && dragged->FDragKeepOrder) {
        work.Remove(dragged);
        work.Insert(std::min(draggedIndex, work.Count()), dragged);
    }
    {
        TList visible;
        for (TTbrCustomDockableWindow* bar : FVisibleBarList)
            visible.Add(bar);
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
    auto shiftFrom = [&](size_t Except, int Row) {
        for (size_t j = 0; j < items.size(); ++j)
            if (j != Except && items[j].Row >= Row) {
                ++items[j].Row;
                if (items[j].Member >= 0)
                    ++items[j].Member;
            }
    };
    auto rowShared = [&](size_t Who) {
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
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Bar->FullSize() && rowShared(i))
            shiftFrom(i, items[i].Row);
    {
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
            SIZE minimum = base;
            it.Bar->MinimumShrinkSize(minimum);
            it.Min = std::min(AlongOf(minimum, vertical) + AlongOf(nc, vertical), it.Full);
            int counted = it.Bar->ShrinkModeOf() == smShrink ? it.Min : it.Full;
            if (!row.empty() && sum + counted > L && !FLimitToOneRow) {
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
            if (k == 0 && (it.Bar->FullSize() || it.Bar->Stretch()))
                wanted = 0;
            wanted = std::max(wanted, minBefore);
            it.Wanted = wanted;
            if (wanted > P) {
                if (E <= 0) {
                    it.Gap = wanted - P;
                    P = wanted;
                }
            } else if (k > 0 && wanted < previousEnd) {
                it.Overlap = previousEnd - wanted;
            }
            previousEnd = wanted + it.Size;
            P += it.Size;
            minBefore += it.Min;
        }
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
            int amount = positionOf(draggedAt) - items[row[draggedAt]].Wanted;
            int removed = 0;
            for (int j = draggedAt - 1; j >= 0 && amount > 0; --j) {
                int t = std::min(items[row[j]].Gap, amount);
                items[row[j]].Gap -= t;
                amount -= t;
                removed += t;
            }
            if (removed > 0 && draggedAt + 1 < static_cast<int>(row.size()))
                items[row[draggedAt + 1]].Gap += removed;
        }
        // Gaps taken back from the end until the row fits.
        {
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
                    if (it.Bar == dragged)
                        break;
                }
            }
            if (dragged && draggedAt >= 0 && row.size() > 1)
                dragged->FDragSplitting = true;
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
            if (it.Bar->FullSize() || it.Bar->Stretch()) {
                it.Size += it.Gap;
                it.Gap = 0;
            }
            pos += it.Gap;
            it.Pos = pos;
            if (it.Bar->FullSize())
                it.Size = std::max(it.Size, L);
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
        if (FCommitNewPositions) {
            it.Bar->FDockRow = it.Member;
            it.Bar->FDockPos = it.Pos;
        }
    }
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
            int newCurrent = it.Size != it.Full ? it.Size : 0;
            bool changed = newCurrent != bar->FCurrentSize;
            bar->FCurrentSize = newCurrent;
            TTbrShrinkMode mode = bar->ShrinkModeOf();
            SIZE content{};
            if (mode != smNone && changed) {
                bar->ComputeArrangement(false, vertical ? dkVertical : dkHorizontal, content, this, false);
            } else if (mode == smWrap && it.Size < it.Full && bar->HandleAllocated()) {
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
        if (T > 0)
            T += 4;
        for (auto& [it, content] : placed) {
            TTbrCustomDockableWindow* bar = it->Bar;
            bar->FRowThickness = T;
            TCountGuard lock(bar->FArrangeLock);
            if (vertical)
                bar->SetBounds(O, it->Pos, T, it->Size);
            else
                bar->SetBounds(it->Pos, O, it->Size, T);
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
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    FillWithColor(DC, all, Color());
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
    static_cast<TTbrDock*>(AppData)->DrawNCArea(DC);
}

void TTbrDock::WMNCCalcSize(TMessage& Message)
{
    DefaultHandler(Message);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    RECT& r = params->rgrc[0];
    if (FBoundLines & blTop)
        ++r.top;
    if (FBoundLines & blBottom)
        --r.bottom;
    if (FBoundLines & blLeft)
        ++r.left;
    if (FBoundLines & blRight)
        --r.right;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
}

void TTbrDock::WMNCPaint(TMessage& Message)
{
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    TScopeExit release([&] { ReleaseDC(Handle(), dc); });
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
    OffsetRect(&r, -offset.x, -offset.y);
    DrawDockBackground(reinterpret_cast<HDC>(Message.WParam), r);
    Message.Result = 1;
}

void TTbrDock::WMMove(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (BackgroundInUse())
        InvalidateWithBars();
}

void TTbrDock::PassToFloatingBars(TMessage& Message)
{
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

TTbrCustomDockableWindow::THookRegistration::THookRegistration(void* User) : FUser(User)
{
    RegisterHookCallback(User, HookProc,
                         HookKind(hkActivate) | HookKind(hkActivateApp) | HookKind(hkPosChanged) |
                             HookKind(hkDestroying));
}

TTbrCustomDockableWindow::THookRegistration::~THookRegistration()
{
    UnregisterHookCallback(FUser, HookProc);
}

void TTbrCustomDockableWindow::HookProc(THookKind, HWND, WPARAM, LPARAM)
{
    // Only floating windows act on their forms' activation, moves and destruction; docked
    // windows and plain children have nothing to do.
}

TTbrCustomDockableWindow::TTbrCustomDockableWindow(TComponent* AOwner)
    : TCustomControl(AOwner), FHookRegistration(this)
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
    FCurrentDock = nullptr;
    FLastDock = nullptr;
    for (TTbrDock* dock : docks)
        if (dock)
            dock->RemoveBar(this);
    DestroyHandle();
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
}

TBarPlacement TTbrCustomDockableWindow::Placement() const
{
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
    TCustomControl::SetName(NewName);
    if (follows)
        SetText(NewName);
}

void TTbrCustomDockableWindow::Loaded()
{
    TCustomControl::Loaded();
    AfterLoading();
    ArrangeContent();
}

// --- Properties ---

void TTbrCustomDockableWindow::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    if (FDocked && HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
}

void TTbrCustomDockableWindow::SetCloseButtonWhenDocked(bool Value)
{
    if (Value == FCloseButtonWhenDocked)
        return;
    FCloseButtonWhenDocked = Value;
    if (FDocked) {
        if (HandleAllocated())
            SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
        FCurrentDock->ArrangeDockedWindows();
    }
}

void TTbrCustomDockableWindow::SetDragHandleStyle(TTbrDragHandleStyle Value)
{
    if (Value == FDragHandleStyle)
        return;
    FDragHandleStyle = Value;
    if (FDocked) {
        if (HandleAllocated())
            SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
        FCurrentDock->ArrangeDockedWindows();
    }
}

void TTbrCustomDockableWindow::SetDefaultDock(TTbrDock* Value)
{
    if (Value == FDefaultDock)
        return;
    FDefaultDock = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TTbrCustomDockableWindow::SetCurrentDock(TTbrDock* Value)
{
    if (ComponentState() & csLoading)
        return;
    if (Value)
        SetParent(Value);
    else
        SetParent(ToolbarParentFormChecked(this));
}

void TTbrCustomDockableWindow::SetDockPos(int Value)
{
    FDockPos = Value;
    if (FDocked)
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::SetDockRow(int Value)
{
    FDockRow = Value;
    if (FDocked)
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::SetFullSize(bool Value)
{
    FFullSize = Value;
    if (FDocked)
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::SetStretch(bool Value)
{
    FStretch = Value;
    if (FDocked)
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::SetFloatingMode(TTbrFloatingMode Value)
{
    FFloatingMode = Value;
    RefreshVisibility();
}

void TTbrCustomDockableWindow::SetShowCaption(bool Value)
{
    FShowCaption = Value;
    ArrangeContent();
}

TTbrDock* TTbrCustomDockableWindow::LastDock() const
{
    return FUseLastDock && FDocked ? FCurrentDock : FLastDock;
}

void TTbrCustomDockableWindow::SetLastDock(TTbrDock* Value)
{
    if (FUseLastDock && FDocked)
        Value = FCurrentDock;
    if (Value == FLastDock)
        return;
    if (FLastDock && FLastDock != FCurrentDock)
        FLastDock->RemoveBar(this);
    FLastDock = Value;
    if (Value) {
        FUseLastDock = true;
        Value->FreeNotification(this);
        Value->AddToDockList(this);
    }
}

void TTbrCustomDockableWindow::SetUseLastDock(bool Value)
{
    FUseLastDock = Value;
    SetLastDock(Value ? FCurrentDock : nullptr);
}

// --- Sizes ---

int TTbrCustomDockableWindow::DragHandleSize() const
{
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
    return Dock && (FDockableTo & ::DockableTo(Dock->Position()));
}

void TTbrCustomDockableWindow::FloatingBorderSize(SIZE& Size)
{
    if (FResizable)
        Size = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    else
        Size = {GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME)};
}

void TTbrCustomDockableWindow::DockedCloseButtonRect(bool Vertical, RECT& Rect)
{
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
    if (--FUpdateCount == 0 && FArrangePending)
        ArrangeContent();
}

void TTbrCustomDockableWindow::ArrangeContent()
{
    if (FUpdateCount > 0 || (ComponentState() & csLoading) || !Parent()) {
        FArrangePending = true;
        return;
    }
    FArrangePending = false;
    SIZE size{};
    ComputeArrangement(true, Placement(), size, FCurrentDock, FFloating);
    if (!(FAutoResizeToContent || FDocked || FFloating))
        return;
    if (FDocked) {
        FCurrentDock->ArrangeDockedWindows();
        return;
    }
    RECT client = ClientRect();
    int w = size.cx + Width() - client.right;
    int h = size.cy + Height() - client.bottom;
    if (!FFloating) {
        if ((Anchors() & (akLeft | akRight)) == (akLeft | akRight))
            w = Width();
        if ((Anchors() & (akTop | akBottom)) == (akTop | akBottom))
            h = Height();
    }
    TCountGuard lock(FArrangeLock);
    SetBounds(Left(), Top(), w, h);
}

void TTbrCustomDockableWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    bool resized = AWidth != Width() || AHeight != Height();
    if (FArrangeLock == 0 && resized)
        SizeChangeRequested(AWidth, AHeight);
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A size the dock did not give: the dock lays its rows out again.
    if (FArrangeLock == 0 && resized && FDocked && !IsDestroying())
        FCurrentDock->ArrangeDockedWindows();
}

void TTbrCustomDockableWindow::CloseWindow()
{
    bool canClose = true;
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
    if ((ComponentState() & csLoading) || FSuppressMove > 0)
        return;
    if (FOnMove)
        FOnMove(this);
}

// --- Places ---

void TTbrCustomDockableWindow::RefreshPlaceFlags()
{
    FCurrentDock = dynamic_cast<TTbrDock*>(Parent());
    FDocked = FCurrentDock != nullptr;
    FFloating = false;
}

void TTbrCustomDockableWindow::DoDockChangingHidden(bool NewFloating, TTbrDock* DockingTo)
{
    if (!IsDestroying() && FOnDockChangingHidden)
        FOnDockChangingHidden(this, NewFloating, DockingTo);
}

void TTbrCustomDockableWindow::SetParent(TWinControl* AParent)
{
    if (AParent == Parent()) {
        RefreshPlaceFlags();
        return;
    }
    TTbrDock* oldDock = dynamic_cast<TTbrDock*>(Parent());
    TTbrDock* newDock = dynamic_cast<TTbrDock*>(AParent);
    const bool newFloating = false;
    const bool destroying = IsDestroying();
    if (!destroying && AParent) {
        if (FOnDockChanging)
            FOnDockChanging(this, newFloating, newDock);
        if (FOnRecreating)
            FOnRecreating(this);
    }
    try {
        TCountGuard hide(FHideLock);
        TCountGuard suppress(FSuppressMove);
        {
            RefreshVisibility();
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
                TScopeExit endUpdate([&] { --FUpdateCount; });
                FCurrentSize = 0;
                if (oldDock) {
                    if (!(oldDock == FLastDock && FUseLastDock))
                        oldDock->RemoveFromDockList(this);
                    oldDock->UpdateVisibleList(this, true);
                }
                // The window keeps its handle: the framework moves it to the new parent's window.
                TCustomControl::SetParent(AParent);
                FCurrentDock = newDock;
                FDocked = newDock != nullptr;
                FFloating = newFloating;
                if (HandleAllocated())
                    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, FrameChangedFlags);
                FEffectiveRow = -1;
                if (newDock) {
                    if (FUseLastDock && !FDragging) {
                        SetLastDock(newDock);
                        newDock->UpdateVisibleList(this, false);
                    } else {
                        newDock->AddToDockList(this);
                    }
                }
            }
            // The content is laid out for its new place (through the dock when docked).
            FArrangePending = true;
            if (FUpdateCount == 0)
                ArrangeContent();
        }
    } catch (...) {
        // The locks are free again; what the window is follows its real parent.
        RefreshPlaceFlags();
        RefreshVisibility();
        throw;
    }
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

bool TTbrCustomDockableWindow::ShouldBeVisible()
{
    return Showing() && FHideLock == 0;
}

void TTbrCustomDockableWindow::RefreshVisibility()
{
    if (!HandleAllocated())
        return;
    bool shown = (GetWindowLongA(Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != ShouldBeVisible())
        Perform(CM_SHOWINGCHANGED);
}

void TTbrCustomDockableWindow::ShowingChanged()
{
    if (!HandleAllocated())
        return;
    bool show = ShouldBeVisible();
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
    InflateRect(&r, -2, -2);
    if (FCurrentDock->AllowDrag()) {
        if (FCurrentDock->Vertical())
            r.top += DragHandleSize();
        else
            r.left += DragHandleSize();
    }
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    Message.Result = 0;
}

int TTbrCustomDockableWindow::HitTestAt(POINT Screen)
{
    RECT window;
    GetWindowRect(Handle(), &window);
    POINT p{Screen.x - window.left, Screen.y - window.top};
    RECT client = ClientInWindow(Handle());
    if (PtInRect(&client, p))
        return HTCLIENT;
    if (CloseButtonShownDocked()) {
        RECT close;
        DockedCloseButtonRect(FCurrentDock->Vertical(), close);
        if (PtInRect(&close, p))
            return HitCloseButton;
    }
    return HitDragHandle;
}

void TTbrCustomDockableWindow::WMNCHitTest(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FDocked)
        return;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    RECT window;
    GetWindowRect(Handle(), &window);
    if (!PtInRect(&window, p))
        return;
    Message.Result = HitTestAt(p);
}

void TTbrCustomDockableWindow::WMSetCursor(TMessage& Message)
{
    if (FDocked && FCurrentDock->AllowDrag() && LOWORD(Message.LParam) == HitDragHandle &&
        FDragHandleStyle != dhNone) {
        POINT p;
        GetCursorPos(&p);
        RECT window;
        GetWindowRect(Handle(), &window);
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
    if (Hot == FCloseButtonHot && Pushed == FCloseButtonPushed)
        return;
    FCloseButtonHot = Hot;
    FCloseButtonPushed = Pushed;
    RedrawNCArea();
}

void TTbrCustomDockableWindow::RedrawNCArea()
{
    if (HandleAllocated() && FDocked)
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
}

void TTbrCustomDockableWindow::WMNCMouseMove(TMessage& Message)
{
    TrackMouseLeave(Handle(), TME_LEAVE | TME_NONCLIENT);
    SetCloseButtonState(Message.WParam == HitCloseButton, FCloseButtonPushed);
    DefaultHandler(Message);
}

RECT TTbrCustomDockableWindow::CloseButtonScreenRect()
{
    RECT close{};
    DockedCloseButtonRect(FCurrentDock->Vertical(), close);
    RECT window;
    GetWindowRect(Handle(), &window);
    OffsetRect(&close, window.left, window.top);
    return close;
}

void TTbrCustomDockableWindow::WMNCLButtonDown(TMessage& Message)
{
    if (Message.WParam == HitDragHandle && CanBeDragged()) {
        POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ScreenToClient(Handle(), &p);
        StartDragMove(p.x, p.y);
        Message.Result = 0;
        return;
    }
    if (Message.WParam == HitCloseButton && CloseButtonShownDocked()) {
        bool released = TrackButtonPress(Handle(), CloseButtonScreenRect(),
                                         [this](bool Inside) { SetCloseButtonState(FCloseButtonHot, Inside); });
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
    if (found)
        return;
    if (Shift & ssDouble) {
        BarDoubleClick();
    } else {
        StartDragMove(X, Y);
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
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
    const bool vertical = FCurrentDock->Vertical();
    const bool background = FCurrentDock->BackgroundInUse() && FCurrentDock->BackgroundOnToolbars();

    // Border, and the ring inside it.
    if (background) {
        POINT origin = FCurrentDock->Parent() ? OriginIn(Handle(), FCurrentDock->Parent()->Handle(), false)
                                              : POINT{0, 0};
        RECT aligned = all;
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
            int offset = FDragHandleStyle == dhDouble ? (withClose ? 3 : 2) : (withClose ? 5 : 1);
            int bars = FDragHandleStyle == dhDouble ? 2 : 1;
            int shorter = FDragHandleStyle == dhSingle ? 1 : 0;
            for (int b = 0; b < bars; ++b) {
                int lead = 2 + offset + 3 * b;
                RECT bar;
                if (vertical) {
                    int left = 2 + shorter, right = all.right - 2 - shorter;
                    if (withClose)
                        right = close.left - 2;
                    bar = {left, lead, right, lead + 3};
                } else {
                    int top = 2 + shorter, bottom = all.bottom - 2 - shorter;
                    if (withClose)
                        top = close.bottom + 2;
                    bar = {lead, top, lead + 3, bottom};
                }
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
    if (!memory || !bitmap.Get()) {
        if (memory)
            DeleteDC(memory);
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    }
    TScopeExit deleteMemory([&] { DeleteDC(memory); });
    HGDIOBJ old = SelectObject(memory, bitmap.Get());
    TScopeExit unselect([&] { SelectObject(memory, old); });
    SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    BitBlt(screen, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ValidateRect(wnd, nullptr);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_NOFRAME);
    ValidateRect(wnd, nullptr);
}

void TTbrCustomDockableWindow::WMMove(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    FMoved = true;
    if (FDocked && FCurrentDock->BackgroundInUse() && FCurrentDock->BackgroundOnToolbars() && IsWindowVisible(Handle()))
        BackgroundRepaint();
    Moved();
}

void TTbrCustomDockableWindow::ColorChanged()
{
    TCustomControl::ColorChanged();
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
        if (GetCapture() != Handle())
            SetCloseButtonState(false, FCloseButtonPushed);
        DefaultHandler(Message);
        return;
    case CM_MOUSELEAVE:
        SetCloseButtonState(false, FCloseButtonPushed);
        TCustomControl::WndProc(Message);
        return;
    case WM_MOUSEMOVE:
        SetCloseButtonState(false, FCloseButtonPushed);
        TCustomControl::WndProc(Message);
        return;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(Message); return;
    case WM_NCLBUTTONDBLCLK:
        if (Message.WParam == HitDragHandle && CanBeDragged()) {
            BarDoubleClick();
            Message.Result = 0;
            return;
        }
        DefaultHandler(Message);
        return;
    case WM_NCRBUTTONUP:
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), Message.LParam);
        Message.Result = 0;
        return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PRINT: AnswerPrintMessage(Handle(), Message, PrintNCArea, this); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_MOVE: WMMove(Message); return;
    case CM_VISIBLECHANGED:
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
    default: TCustomControl::WndProc(Message); return;
    }
}

// ==== Free routines ==========================================================================

TCustomForm* ToolbarParentForm(TControl* Control)
{
    TCustomForm* form = nullptr;
    for (TControl* c = Control; c; c = c->Parent())
        if (auto* f = dynamic_cast<TCustomForm*>(c))
            form = f;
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

bool TrackButtonPress(HWND Wnd, const RECT& Rect, const std::function<void(bool Inside)>& State)
{
    auto inside = [&] {
        POINT p;
        GetCursorPos(&p);
        return PtInRect(&Rect, p) != FALSE;
    };
    // A mouse message's point is in the client coordinates of its window.
    auto insideAt = [&](const MSG& M) {
        POINT p{GET_X_LPARAM(M.lParam), GET_Y_LPARAM(M.lParam)};
        ClientToScreen(M.hwnd, &p);
        return PtInRect(&Rect, p) != FALSE;
    };
    State(inside());
    SetCapture(Wnd);
    bool result = false;
    TScopeExit end([&] {
        if (GetCapture() == Wnd)
            ReleaseCapture();
        State(false);
    });
    MSG msg;
    while (GetCapture() == Wnd) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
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
            continue;
        case WM_MOUSEMOVE:
            State(insideAt(msg));
            continue;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return false;
        case WM_LBUTTONUP:
            result = insideAt(msg);
            return result;
        default:
            DispatchMessageA(&msg);
        }
    }
    return result;
}
