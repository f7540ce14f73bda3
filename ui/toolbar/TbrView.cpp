// The view: the viewers of one item's children, kept in step with the tree, laid out, painted.
//
// Viewer list. One viewer per child of the subitem source; an inline group is followed by the
// viewers of its own source's children one level deeper, down to level 10. A group whose
// source an enclosing group is already expanding is not expanded again (its viewer stays,
// hidden): a group that links its own parent would otherwise repeat the parent's children
// inside itself ten levels deep, multiplying viewers by the group count at every level.
//
// Changes. The source's notifications (and those relayed through inline groups, with the group
// as Ancestor) insert and remove viewers in place; anything that changes sizes makes the
// positions stale, and they are laid out again at once unless an update is open or the tree
// is loading. A deleted item loses every viewer it has in the view, however many groups show
// it, before it is gone.
//
// Layout. Viewers are measured on a screen DC in the view's font, placed along lines that wrap
// at the wrap offset (a separator at a break becomes a 6-pixel line separator), the lines
// finished (stretching, centring, right alignment), and a popup taller than its max height
// scrolls with 19-pixel strips. A relayout that changed anything repaints the whole client
// through one bitmap, so the window never shows it half done.
#include "ui/toolbar/TbrItem.h"

#include "framework/Handles.h"
#include "ui/toolbar/TbrCommon.h"

#include <algorithm>

namespace {

// A group at level 9 still puts its children at level 10; a group at level 10 is not expanded.
constexpr int MaxGroupLevel = 10;
constexpr int ScrollStripHeight = 19;
constexpr int LineSeparatorThickness = 6;

// Null until CreateMenuFont succeeds and again after FreeMenuFont; ViewFont then falls back to the
// window's own font. The handle is owned here.
HFONT GMenuFont = nullptr;

LOGFONTA LogFontOf(HFONT Font)
{
    LOGFONTA font{};
    GetObjectA(Font, sizeof(font), &font);
    return font;
}

// The canvas's font made the font Font describes (a face already set stays).
void SetCanvasFont(TCanvas* Canvas, HFONT Font)
{
    TFont wanted;
    wanted.SetLogFont(LogFontOf(Font));
    // The canvas's colour goes into the new font first, so that replacing the font changes the
    // face and size but not the text colour.
    wanted.SetColor(Canvas->Font()->Color());
    Canvas->Font()->Assign(&wanted);
}

// A memory DC holder.
struct TMemoryDC
{
    explicit TMemoryDC(HDC Like) : DC(CreateCompatibleDC(Like)) {}
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    ~TMemoryDC()
    {
        if (DC)
            DeleteDC(DC);
    }
    HDC DC;
};

} // namespace

HFONT MenuFont()
{
    return GMenuFont;
}

void CreateMenuFont()
{
    // A second call keeps the font already made: replacing it would leak the old handle.
    if (GMenuFont)
        return;
    // The record as the oldest systems know it (340 bytes, without the padded border width).
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0))
        GMenuFont = CreateFontIndirectA(&metrics.lfMenuFont);
}

void FreeMenuFont()
{
    if (GMenuFont)
        DeleteObject(GMenuFont);
    GMenuFont = nullptr;
}

// ---- Construction --------------------------------------------------------------------------

TTbrView::TTbrView(TComponent* AOwner, TTbrView* AParentView, TTbrCustomItem* AParentItem, TWinControl* AWindow,
                   bool AIsToolbar, bool ACustomizing)
    : TComponent(AOwner), FCustomizing(ACustomizing), FIsPopup(!AIsToolbar), FIsToolbar(AIsToolbar),
      FParentView(AParentView), FParentItem(AParentItem), FWindow(AWindow)
{
    FBackgroundColor = clDefault;
    if (FParentItem) {
        FParentItem->RegisterChangeListener(&TTbrView::ParentItemChangeHandler, this);
        // Asks for Notification to be called when the parent item is freed, which is where the
        // view drops its pointers to it.
        FreeNotification(FParentItem);
    }
    RecalcSubitemSource();
    RebuildViewers();
    if (!(ComponentState() & csDesigning))
        for (TTbrItemViewer* viewer : FViewers)
            viewer->Item()->InitiateAction();
}

TTbrView::~TTbrView()
{
    // Popups close before anything else goes, since their views point back to this one through
    // FParentView. The listeners are unregistered further down before the viewers are freed, so
    // that no item change can reach a view whose list is being torn down.
    Destroying();
    HideChildPopups();
    StopAllTimers();
    // A client may hold the object longer: it answers E_FAIL from now on.
    if (TTbrBaseAccObject* object = FAccObject) {
        // The field is cleared first, so that code reached from ClearOwner or Release no longer
        // finds the object through this view.
        FAccObject = nullptr;
        object->ClearOwner();
        object->Release();
    }
    // Done only while this view is still the popup its parent has open. The opener is repainted
    // because DrawViewer draws it pushed for as long as it is the selected FOpenViewer.
    if (FParentView && FParentView->FOpenViewerView == this && FParentView->IsToolbar()) {
        FParentView->FState |= vsNoAnimation;
        if (FParentView->FOpenViewer)
            FParentView->InvalidateViewer(FParentView->FOpenViewer);
    }
    if (FParentItem)
        FParentItem->UnregisterChangeListener(&TTbrView::ParentItemChangeHandler, this);
    if (FSubitemSource)
        FSubitemSource->UnregisterChangeListener(&TTbrView::ItemChangeHandler, this);
    FSubitemSource = nullptr;
    FreeViewers();
    if (FParentView)
        FParentView->ReportFocusEvent();
}

void TTbrView::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FParentItem) {
        // The freed item's listeners went with it: nothing of it is called again.
        if (FSubitemSource == FParentItem)
            FSubitemSource = nullptr;
        // With FParentItem null, RecalcSubitemSource sets the source to null and RebuildViewers
        // leaves the list empty. If the source was another, linked item, it is still set at this
        // point and SetSubitemSource unregisters from it in the normal way.
        FParentItem = nullptr;
        RecalcSubitemSource();
        RebuildViewers();
        if (FParentView)
            FParentView->HideChildPopups();
    }
    if (FOpenViewerWindow && AComponent == static_cast<TComponent*>(FOpenViewerWindow)) {
        FOpenViewer = nullptr;
        FOpenViewerView = nullptr;
        FOpenViewerWindow = nullptr;
    }
}

// ---- Simple operations ---------------------------------------------------------------------

TTbrItemViewer* TTbrView::Viewers(int Index) const
{
    if (Index < 0 || Index >= ViewerCount())
        ListIndexError(Index);
    return FViewers[Index];
}

int TTbrView::IndexOf(const TTbrItemViewer* Viewer) const
{
    auto it = std::find(FViewers.begin(), FViewers.end(), Viewer);
    return it == FViewers.end() ? -1 : static_cast<int>(it - FViewers.begin());
}

TTbrItemViewer* TTbrView::Find(TTbrCustomItem* Item)
{
    // An item shown by several groups has several viewers; the first in list order is returned, or
    // null if there is none.
    for (TTbrItemViewer* viewer : FViewers)
        if (viewer->Item() == Item)
            return viewer;
    return nullptr;
}

void TTbrView::SetOrientation(TTbrViewOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    MarkPositionsStale();
}

void TTbrView::SetWrapOffset(int Value)
{
    if (Value == FWrapOffset)
        return;
    FWrapOffset = Value;
    MarkPositionsStale();
}

void TTbrView::StateChanged()
{
    if (FOnStateChange)
        FOnStateChange(this);
}

TTbrView* TTbrView::RootView()
{
    TTbrView* view = this;
    while (view->FParentView)
        view = view->FParentView;
    return view;
}

void TTbrView::SetDoneAction(const TTbrDoneActionData& Data)
{
    // The outcome is kept in the root view, whichever popup reports it, because ModalEndPending
    // looks only there.
    TTbrView* root = RootView();
    root->FDoneActionData = Data;
    root->StateChanged();
}

void TTbrView::EndModal()
{
    SetDoneAction({tbdaCancel, nullptr, nullptr, 0});
}

void TTbrView::EndModalForClick(TTbrItemViewer* Viewer)
{
    // The last field is 1 for a click on a viewer in a popup and 0 for one on a toolbar.
    SetDoneAction({tbdaClickItem, Viewer->Item(), nullptr, Viewer->View()->IsPopup() ? 1 : 0});
}

void TTbrView::EndModalForHelp(int HelpContext)
{
    SetDoneAction({tbdaHelpContext, nullptr, nullptr, HelpContext});
}

void TTbrView::EndModalForSystemMenu(HWND Wnd, WPARAM Key)
{
    SetDoneAction({tbdaOpenSystemMenu, nullptr, Wnd, static_cast<intptr_t>(Key)});
}

bool TTbrView::ModalEndPending()
{
    return RootView()->FDoneActionData.Kind != tbdaNone;
}

void TTbrView::ViewMarginsOf(TTbrViewOrientation Orientation, RECT& Margins)
{
    Margins = Orientation == tbvoFloating ? RECT{4, 2, 4, 1} : RECT{0, 0, 0, 0};
}

HFONT TTbrView::ViewFont()
{
    if (HFONT font = MenuFont())
        return font;
    return FWindow->Font()->Handle();
}

// ---- Viewer list ---------------------------------------------------------------------------

void TTbrView::RecalcSubitemSource()
{
    SetSubitemSource(FParentItem ? FParentItem->SubitemSource() : nullptr);
}

void TTbrView::SetSubitemSource(TTbrCustomItem* Value)
{
    // Returning here on an unchanged source keeps the listener from being registered twice.
    // Otherwise it moves with the source: the old one loses it before the new one gets it.
    if (Value == FSubitemSource)
        return;
    if (FSubitemSource)
        FSubitemSource->UnregisterChangeListener(&TTbrView::ItemChangeHandler, this);
    FSubitemSource = Value;
    if (Value)
        Value->RegisterChangeListener(&TTbrView::ItemChangeHandler, this);
}

void TTbrView::FreeViewers()
{
    FSelected = nullptr;
    std::vector<TTbrItemViewer*> viewers;
    // The list is emptied before the first viewer is deleted, so code reached from a viewer's
    // destructor cannot find a dangling pointer in FViewers.
    viewers.swap(FViewers);
    for (auto it = viewers.rbegin(); it != viewers.rend(); ++it)
        delete *it;
}

void TTbrView::InvalidatePositions()
{
    // Only marks the layout stale; unlike MarkPositionsStale it does not ask the window to
    // repaint.
    FValidated = false;
}

void TTbrView::RebuildViewers()
{
    // Popups must close while the viewer that opened them still exists, so this comes before
    // FreeViewers.
    HideChildPopups();
    FSelected = nullptr;
    InvalidatePositions();
    FreeViewers();
    if (!FSubitemSource)
        return;
    std::vector<TTbrCustomItem*> expanding;
    for (int i = 0; i < FSubitemSource->Count(); ++i)
        InsertViewers(ViewerCount(), FSubitemSource->Items(i), 0, expanding);
}

int TTbrView::InsertViewers(int Index, TTbrCustomItem* Item, int Depth, std::vector<TTbrCustomItem*>& Expanding)
{
    // Returns how many viewers were added, nested ones included, so that the next child lands
    // after the whole subtree of the one before it. For a group at Index 3 whose first child is
    // itself a group of two, that child goes in at 4 and returns 3, and the second child goes in
    // at 3 + 4 = 7.
    TTbrItemViewerClass make = Item->ItemViewerClass(this);
    if (!make)
        make = NewItemViewer;
    TTbrItemViewer* viewer = make(this, Item, Depth);
    FViewers.insert(FViewers.begin() + Index, viewer);
    int count = 1;
    if ((Item->ItemStyle() & isInlineGroup) && !FCustomizing && Depth < MaxGroupLevel) {
        TTbrCustomItem* source = Item->SubitemSource();
        if (std::find(Expanding.begin(), Expanding.end(), source) == Expanding.end()) {
            // The source is listed only while its own children are being inserted. Two groups side
            // by side may therefore show the same source; just nesting one inside the other is
            // stopped.
            Expanding.push_back(source);
            for (int i = 0; i < source->Count(); ++i)
                count += InsertViewers(Index + count, source->Items(i), Depth + 1, Expanding);
            Expanding.pop_back();
        }
    }
    return count;
}

std::vector<TTbrCustomItem*> TTbrView::EnclosingSources(int Index) const
{
    std::vector<TTbrCustomItem*> sources;
    // Walks back from the viewer to the nearest one of each lower level, which is the group
    // enclosing it. For levels 0, 1, 1, 2 and Index 3 it meets the viewer at 2, then the one at 0.
    // Inserting at the front leaves the outermost source first, the order InsertViewers builds in
    // Expanding.
    for (int i = Index - 1, level = FViewers[Index]->GroupLevel() - 1; i >= 0 && level >= 0; --i)
        if (FViewers[i]->GroupLevel() == level) {
            sources.insert(sources.begin(), FViewers[i]->Item()->SubitemSource());
            --level;
        }
    return sources;
}

bool TTbrView::GroupExpanded(int Index) const
{
    TTbrItemViewer* viewer = FViewers[Index];
    // This is the same test InsertViewers makes, answered from the finished list. The two must
    // agree, or ItemChanged would insert children under a group that was left unexpanded.
    if (!(viewer->Item()->ItemStyle() & isInlineGroup) || FCustomizing || viewer->GroupLevel() >= MaxGroupLevel)
        return false;
    std::vector<TTbrCustomItem*> sources = EnclosingSources(Index);
    return std::find(sources.begin(), sources.end(), viewer->Item()->SubitemSource()) == sources.end();
}

void TTbrView::DeleteViewer(int Index)
{
    TTbrItemViewer* viewer = FViewers[Index];
    // Only the selection is cleared here. FOpenViewer is not touched, so a caller has to close the
    // popup of a viewer before deleting it, as ckDeleting does.
    if (FSelected == viewer)
        FSelected = nullptr;
    FViewers.erase(FViewers.begin() + Index);
    delete viewer;
}

// ---- Change handling -----------------------------------------------------------------------

void TTbrView::ItemChangeHandler(void* Data, TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind, int Index,
                                 TTbrCustomItem* Item)
{
    static_cast<TTbrView*>(Data)->ItemChanged(Ancestor, Relayed, Kind, Index, Item);
}

void TTbrView::ParentItemChangeHandler(void* Data, TTbrCustomItem*, bool Relayed, TTbrChangeKind Kind, int,
                                       TTbrCustomItem* Item)
{
    // Only changes of the parent item itself matter here; those of the items shown arrive through
    // ItemChangeHandler, which is registered with the source.
    if (!Relayed)
        static_cast<TTbrView*>(Data)->ParentItemChanged(Kind, Item);
}

void TTbrView::ParentItemChanged(TTbrChangeKind Kind, TTbrCustomItem* Item)
{
    if (Item != FParentItem)
        return;
    // A new link matters only if it leads to a different source. The images change below is passed
    // on just when the source is another item, because a parent that is its own source already
    // reports it to ItemChangeHandler.
    if (Kind == ckSubitemsLinked) {
        TTbrCustomItem* old = FSubitemSource;
        RecalcSubitemSource();
        if (FSubitemSource != old) {
            RebuildViewers();
            ValidatePositionsUnlessBusy();
        }
    } else if (Kind == ckSubMenuImages && FParentItem->SubitemSource() != FParentItem)
        ItemChanged(FSubitemSource, false, ckSubMenuImages, -1, FParentItem);
}

void TTbrView::ItemChanged(TTbrCustomItem* Ancestor, bool Relayed, TTbrChangeKind Kind, int Index,
                           TTbrCustomItem* Item)
{
    switch (Kind) {
    case ckInserted: {
        InvalidatePositions();
        // The new viewer goes somewhere in from..at, among viewers of the given level. For a child
        // of the source itself that is the whole list at level 0, with the end as the default
        // place.
        int from = 0, at = ViewerCount(), level = 0;
        std::vector<TTbrCustomItem*> expanding;
        if (Ancestor != FSubitemSource) {
            // Inside the first expanded viewer of the group that relayed the change.
            int group = 0;
            while (group < ViewerCount() && (FViewers[group]->Item() != Ancestor || !GroupExpanded(group)))
                ++group;
            if (group == ViewerCount())
                break;
            expanding = EnclosingSources(group);
            expanding.push_back(Ancestor->SubitemSource());
            level = FViewers[group]->GroupLevel() + 1;
            from = at = group + 1;
            // Everything deeper than the group follows it without a gap: for levels 0, 1, 1, 2, 0
            // and the group at 0, the scan stops at 4, which is where a last child belongs.
            while (at < ViewerCount() && FViewers[at]->GroupLevel() >= level)
                ++at;
        }
        TTbrCustomItem* parent = Item->Parent();
        // The viewer is put before that of the sibling that now follows the item. The level is
        // compared too, because the same sibling may also be shown deeper down by a nested group.
        // If there is no next sibling, or it has no viewer in the range, the place at the end
        // stands.
        TTbrCustomItem* next = parent && Index + 1 < parent->Count() ? parent->Items(Index + 1) : nullptr;
        for (int i = from; next && i < at; ++i)
            if (FViewers[i]->Item() == next && FViewers[i]->GroupLevel() == level) {
                at = i;
                break;
            }
        InsertViewers(at, Item, level, expanding);
        break;
    }
    case ckDeleting:
        InvalidatePositions();
        for (int i = 0; i < ViewerCount();) {
            if (FViewers[i]->Item() != Item) {
                ++i;
                continue;
            }
            int level = FViewers[i]->GroupLevel();
            // A group's viewers go with it: end stops at the first viewer that is not deeper than
            // the deleted item's. After the removal i is not advanced, since the next viewer to
            // check has moved into its place.
            int end = i + 1;
            while (end < ViewerCount() && FViewers[end]->GroupLevel() > level)
                ++end;
            // A popup open for one of them closes first: its view would reach back to its
            // opener (repainting it, reselecting it) after the opener was freed.
            for (int k = i; k < end; ++k)
                if (FViewers[k] == FOpenViewer)
                    HideChildPopups();
            // Deleting from the back keeps the remaining indexes of the run valid.
            while (end > i)
                DeleteViewer(--end);
        }
        break;
    case ckSubitemsLinked:
        // A link set on the source itself is left alone here. A relayed one means that an inline
        // group now shows other children, which changes the viewer list at unknown depth, so the
        // list is rebuilt.
        if (!Relayed)
            return;
        RebuildViewers();
        break;
    case ckBeginUpdate:
        // While the count is above zero, changes only leave the positions stale; the ckEndUpdate
        // that brings it back to zero lays them out once for all of them.
        ++FUpdating;
        return;
    case ckEndUpdate:
        // Held at zero, so that an end whose begin did not reach this view cannot make the count
        // negative and cancel out a later begin.
        if (FUpdating > 0)
            --FUpdating;
        break;
    case ckInvalidate:
        for (TTbrItemViewer* viewer : FViewers)
            if (viewer->Item() == Item)
                InvalidateViewer(viewer);
        break;
    case ckResize:
        MarkPositionsStale();
        break;
    case ckSubMenuImages:
        // The popups open below this view are marked stale as well; each is laid out at its own
        // next EnsurePositions.
        for (TTbrView* view = this; view; view = view->FOpenViewerView)
            view->InvalidatePositions();
        break;
    default:
        return;
    }
    ValidatePositionsUnlessBusy();
}

void TTbrView::ValidatePositionsUnlessBusy()
{
    // A layout skipped here is not lost: FValidated stays false, so the next EnsurePositions, for
    // example from ViewerAtPoint, does it.
    if (FUpdating > 0)
        return;
    if (FParentItem && ((FParentItem->ComponentState() & csLoading) ||
                        (FParentItem->Owner() && (FParentItem->Owner()->ComponentState() & csLoading))))
        return;
    EnsurePositions();
}

// ---- Positions -----------------------------------------------------------------------------

void TTbrView::EnsurePositions()
{
    if (!FValidated)
        LayOutViewers();
}

void TTbrView::MarkPositionsStale()
{
    if (!FValidated)
        return;
    FValidated = false;
    // The layout itself waits for the next EnsurePositions; only the repaint is requested now.
    if (FWindow && FWindow->HandleAllocated())
        InvalidateRect(FWindow->Handle(), nullptr, TRUE);
}

TTbrItemViewer* TTbrView::ViewerAtPoint(POINT P)
{
    EnsurePositions();
    for (TTbrItemViewer* viewer : FViewers)
        if (viewer->FShow && PtInRect(&viewer->FBoundsRect, P))
            return viewer;
    return nullptr;
}

void TTbrView::LayOutViewers()
{
    // The new layout is worked out in these records and copied to the viewers at the end, so that
    // it can be compared with the old one and an unchanged layout costs no repaint.
    struct TRec
    {
        RECT R{};
        bool Show = false, LineSep = false, OffEdge = false;
    };
    const int n = ViewerCount();
    std::vector<TRec> recs(n);
    const bool vertical = FOrientation == tbvoVertical;
    {
        // 1. Measuring on the screen in the view's font.
        TWindowDC screen(nullptr);
        TCanvas canvas;
        canvas.SetHandle(screen.Get());
        SetCanvasFont(&canvas, ViewFont());
        const TFontStyles plain = canvas.Font()->Style();

        // 2. Visibility; separators collapse.
        bool afterSeparator = true;
        // Starting as if a separator had just been passed hides leading ones, and of several in a
        // row the first is kept. The backward loop then hides one left at the end. With S for a
        // separator, S A S S B S shows as A S B.
        for (int i = 0; i < n; ++i) {
            TTbrCustomItem* item = FViewers[i]->Item();
            bool show = item->Visible() && (!(item->ItemStyle() & isInlineGroup) || FCustomizing);
            if (show && (item->ItemStyle() & isSeparator)) {
                show = !afterSeparator;
                afterSeparator = true;
            } else if (show)
                afterSeparator = false;
            recs[i].Show = show;
        }
        for (int i = n - 1; i >= 0; --i) {
            if (!recs[i].Show)
                continue;
            if (!(FViewers[i]->Item()->ItemStyle() & isSeparator))
                break;
            recs[i].Show = false;
        }

        // 3. Measuring.
        int equalWidth = 0;
        for (int i = 0; i < n; ++i) {
            if (!recs[i].Show)
                continue;
            // The style is set afresh from plain for each item, so that a bold item does not make
            // the next one measure bold.
            canvas.Font()->SetStyle((FViewers[i]->Item()->EffectiveOptions() & ioBold) ? plain | fsBold : plain);
            int w = 0, h = 0;
            FViewers[i]->CalcSize(&canvas, w, h);
            recs[i].R = RECT{0, 0, w, h};
            if (FViewers[i]->UsesEqualWidth())
                equalWidth = std::max(equalWidth, w);
        }
        canvas.Font()->SetStyle(plain);
        // The canvas lets go of the DC before the block ends and the screen DC is released.
        canvas.SetHandle(nullptr);
        // The size of all shown viewers in a single line, without wrapping or margins. Two viewers
        // of 23 by 22 and 50 by 20 side by side give 73 by 22. Viewers of equal width count with
        // the widest among them, which is why this needs a second pass.
        FBaseSize = SIZE{0, 0};
        for (int i = 0; i < n; ++i) {
            if (!recs[i].Show)
                continue;
            if (FViewers[i]->UsesEqualWidth())
                recs[i].R.right = equalWidth;
            int w = recs[i].R.right, h = recs[i].R.bottom;
            if (vertical) {
                FBaseSize.cy += h;
                FBaseSize.cx = std::max<LONG>(FBaseSize.cx, w);
            } else {
                FBaseSize.cx += w;
                FBaseSize.cy = std::max<LONG>(FBaseSize.cy, h);
            }
        }
    }

    // 4-5. Placing along lines, and finishing each line.
    RECT margins{};
    ViewMarginsOf(FOrientation, margins);
    int wrap = FWrapOffset;
    // Kept at 1 or more, because a wrap of 0 means no wrapping at all. A floating view with a wrap
    // offset of 104 and a right margin of 4 wraps at 100.
    if (wrap > 0)
        wrap = std::max(1, wrap - static_cast<int>(margins.right));
    int x = margins.left, y = margins.top;
    SIZE newSize{0, 0};
    int wrapped = 0, lineStart = 0, lineThickness = 0, lineAcross = vertical ? x : y, lines = 1;
    bool lineStartedByWrap = false, previousToolbarLike = false;
    auto along = [&](const RECT& R) { return vertical ? R.bottom - R.top : R.right - R.left; };
    auto across = [&](const RECT& R) { return vertical ? R.right - R.left : R.bottom - R.top; };
    auto grow = [&](const RECT& R) {
        newSize.cx = std::max<LONG>(newSize.cx, R.right);
        newSize.cy = std::max<LONG>(newSize.cy, R.bottom);
    };
    auto finishLine = [&](int End) {
        // newLine calls this before it raises wrapped, so the first line is not extended to the
        // wrap offset by itself, while the lines after it are.
        if (wrapped > 0) {
            if (vertical)
                newSize.cy = std::max<LONG>(newSize.cy, wrap);
            else
                newSize.cx = std::max<LONG>(newSize.cx, wrap);
        }
        if (FIsToolbar)
            for (int i = lineStart; i < End; ++i) {
                if (!recs[i].Show || recs[i].LineSep)
                    continue;
                RECT& r = recs[i].R;
                TTbrCustomItem* item = FViewers[i]->Item();
                if ((item->ItemStyle() & (isSeparator | isFillLine))) {
                    if (vertical) {
                        r.left = lineAcross;
                        r.right = lineAcross + lineThickness;
                    } else {
                        r.top = lineAcross;
                        r.bottom = lineAcross + lineThickness;
                    }
                } else {
                    int shift = (lineThickness - across(r)) / 2;
                    OffsetRect(&r, vertical ? shift : 0, vertical ? 0 : shift);
                }
                grow(r);
            }
        if (wrap > 0) {
            int last = -1, alignFrom = -1;
            for (int i = lineStart; i < End; ++i)
                if (recs[i].Show && !recs[i].LineSep) {
                    last = i;
                    if (alignFrom < 0 && (FViewers[i]->Item()->ItemStyle() & isAlignRight))
                        alignFrom = i;
                }
            if (alignFrom >= 0) {
                // The first right-aligned viewer and everything after it on the line move
                // together, until the last one touches the edge. If the edge is at 200 and the
                // last viewer ends at 150, they move by 50. A line that already reaches the edge
                // stays as it is.
                int length = std::min<int>(wrap, vertical ? newSize.cy : newSize.cx);
                int shift = length - (vertical ? recs[last].R.bottom : recs[last].R.right);
                if (shift > 0)
                    for (int i = alignFrom; i < End; ++i)
                        if (recs[i].Show && !recs[i].LineSep)
                            OffsetRect(&recs[i].R, vertical ? 0 : shift, vertical ? shift : 0);
            }
        }
    };
    auto newLine = [&](int Index, int Thickness) {
        // The old line is finished first, because finishLine still needs its lineStart,
        // lineThickness and lineAcross, which are changed next.
        finishLine(Index);
        lineAcross += Thickness;
        if (vertical) {
            x = lineAcross;
            y = margins.top;
        } else {
            y = lineAcross;
            x = margins.left;
        }
        lineStart = Index;
        lineThickness = 0;
        ++wrapped;
        ++lines;
    };
    for (int i = 0; i < n; ++i) {
        if (!recs[i].Show)
            continue;
        TTbrCustomItem* item = FViewers[i]->Item();
        bool toolbarLike = FIsToolbar || (item->EffectiveOptions() & ioToolbarMetrics);
        // Toolbar-like items of a popup run left to right; the first ordinary item after them
        // closes that row and starts below everything placed so far.
        if (!toolbarLike && previousToolbarLike) {
            finishLine(i);
            lineStart = i;
            lineThickness = 0;
            x = margins.left;
            y = newSize.cy;
            lineAcross = vertical ? x : y;
        }
        previousToolbarLike = toolbarLike;
        int offset = vertical ? y : x;
        if (wrap > 0 && offset > 0) {
            if (item->ItemStyle() & isSeparator) {
                // On a line that itself began by wrapping, a separator breaks at once unless the
                // item forbids it. Otherwise it breaks only if the viewers up to the next
                // separator would not fit. With wrap 100, offset 60 and a separator of 6, two
                // viewers of 23 reach 112 and cause a break; a single one reaches 89 and stays.
                bool lineBreak = lineStartedByWrap && !(item->ItemStyle() & isNoForcedBreak);
                if (!lineBreak) {
                    int end = offset + along(recs[i].R);
                    for (int j = i + 1; j < n; ++j) {
                        if (!recs[j].Show)
                            continue;
                        if (FViewers[j]->Item()->ItemStyle() & isSeparator)
                            break;
                        end += along(recs[j].R);
                    }
                    lineBreak = end > wrap;
                }
                if (lineBreak) {
                    newLine(i, lineThickness);
                    recs[i].LineSep = true;
                    // Only the position across the lines is known yet. The length is filled in
                    // after the last line, when the full size of the view is known.
                    recs[i].R = vertical ? RECT{lineAcross, 0, lineAcross + LineSeparatorThickness, 0}
                                         : RECT{0, lineAcross, 0, lineAcross + LineSeparatorThickness};
                    grow(recs[i].R);
                    lineAcross += LineSeparatorThickness;
                    (vertical ? x : y) = lineAcross;
                    lineThickness = LineSeparatorThickness;
                    // The separator is a line of its own, so the next line starts with the viewer
                    // after it and finishLine does not stretch or centre it.
                    lineStart = i + 1;
                    lineStartedByWrap = false;
                    continue;
                }
            } else if (offset + along(recs[i].R) > wrap) {
                // A viewer that does not fit moves to a new line: at offset 90 with wrap 100, one
                // of 23 would end at 113. The flag lets the next separator break without
                // measuring.
                newLine(i, lineThickness);
                lineStartedByWrap = true;
            }
        }
        OffsetRect(&recs[i].R, x, y);
        grow(recs[i].R);
        if (toolbarLike && !vertical)
            x += recs[i].R.right - recs[i].R.left;
        else
            y += recs[i].R.bottom - recs[i].R.top;
        lineThickness = std::max(lineThickness, static_cast<int>(across(recs[i].R)));
    }
    finishLine(n);
    if (FIsPopup) {
        // Ordinary rows of a popup are widened to the widest viewer shown, so that a selected row
        // is highlighted across the same width as its neighbours. Items with toolbar metrics keep
        // their own width.
        int widest = 0;
        for (int i = 0; i < n; ++i)
            if (recs[i].Show)
                widest = std::max(widest, static_cast<int>(recs[i].R.right - recs[i].R.left));
        for (int i = 0; i < n; ++i)
            if (recs[i].Show && !(FIsToolbar || (FViewers[i]->Item()->EffectiveOptions() & ioToolbarMetrics))) {
                recs[i].R.right = recs[i].R.left + widest;
                grow(recs[i].R);
            }
    }
    if (FIsToolbar)
        for (TRec& rec : recs)
            if (rec.LineSep) {
                if (vertical) {
                    rec.R.top = 0;
                    rec.R.bottom = newSize.cy;
                } else {
                    rec.R.left = 0;
                    rec.R.right = newSize.cx;
                }
            }
    FWrappedLines = wrapped;

    // 6. The far margins, and the vertical mirror.
    newSize.cx += margins.right;
    newSize.cy += margins.bottom;
    // Lines of a vertical view are placed from left to right and then mirrored, so the first line
    // ends up on the right. In a view 50 wide, a viewer at 0..22 moves to 28..50.
    if (vertical)
        for (TRec& rec : recs) {
            LONG left = rec.R.left;
            rec.R.left = newSize.cx - rec.R.right;
            rec.R.right = newSize.cx - left;
        }

    // 7. A popup taller than its room scrolls.
    if (FMaxHeight > 0 && FMaxHeight < newSize.cy) {
        // For a popup 500 high with room for 300 the range is 200. At offset 0 only the down arrow
        // shows, at 200 only the up arrow, and in between both do. The clamp keeps an old offset
        // valid after the content has shrunk.
        int range = newSize.cy - FMaxHeight;
        FScrollOffset = std::clamp(FScrollOffset, 0, range);
        FShowUpArrow = FScrollOffset > 0;
        FShowDownArrow = FScrollOffset < range;
        for (TRec& rec : recs) {
            OffsetRect(&rec.R, 0, -FScrollOffset);
            // A viewer that would even partly lie under a visible strip is hidden. With room for
            // 300 and the down arrow showing, that is any viewer ending below 281.
            if (rec.Show && ((FShowUpArrow && rec.R.top < ScrollStripHeight) ||
                             (FShowDownArrow && rec.R.bottom > FMaxHeight - ScrollStripHeight))) {
                rec.Show = false;
                rec.OffEdge = true;
            }
        }
        newSize.cy = FMaxHeight;
    } else {
        FScrollOffset = 0;
        FShowUpArrow = FShowDownArrow = false;
    }

    // 8. Stored.
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        TTbrItemViewer* viewer = FViewers[i];
        bool lineSep = (viewer->FState & vsLineSeparator) != 0;
        if (!EqualRect(&viewer->FBoundsRect, &recs[i].R) || viewer->FShow != recs[i].Show || lineSep != recs[i].LineSep)
            changed = true;
        viewer->FBoundsRect = recs[i].R;
        viewer->FShow = recs[i].Show;
        viewer->FOffEdge = recs[i].OffEdge;
        viewer->FState = recs[i].LineSep ? viewer->FState | vsLineSeparator : viewer->FState & ~vsLineSeparator;
    }

    // 9. Nothing to show still takes room.
    if (FBaseSize.cx == 0 || FBaseSize.cy == 0)
        FBaseSize = SIZE{23, 22};
    newSize.cx = std::max<LONG>(newSize.cx, 23);
    newSize.cy = std::max<LONG>(newSize.cy, 22);
    FNewSize = newSize;

    // Set before AutoSize, so that an EnsurePositions reached from the resizing finds the layout
    // done instead of starting it again.
    FValidated = true;
    if (!changed) {
        AutoSize(newSize.cx, newSize.cy);
        return;
    }
    if (ComponentState() & csDesigning) {
        if (FWindow && FWindow->HandleAllocated())
            InvalidateRect(FWindow->Handle(), nullptr, TRUE);
        return;
    }
    // Pending paint is dropped before the resize, so that the window is not erased and painted in
    // between; PaintWindowFlickerFree then draws all of it at once.
    if (FWindow && FWindow->HandleAllocated())
        ValidateRect(FWindow->Handle(), nullptr);
    AutoSize(newSize.cx, newSize.cy);
    PaintWindowFlickerFree();
}

void TTbrView::PaintWindowFlickerFree()
{
    if (!FWindow || !FWindow->HandleAllocated())
        return;
    HWND wnd = FWindow->Handle();
    RECT client;
    GetClientRect(wnd, &client);
    if (!IsWindowVisible(wnd) || IsRectEmpty(&client))
        return;
    TWindowDC windowDC(wnd);
    TMemoryDC memory(windowDC.Get());
    TGdiObject bitmap(CreateCompatibleBitmap(windowDC.Get(), client.right, client.bottom));
    if (!memory.DC || !bitmap)
        return;
    {
        // The inner block ends the selection before the bitmap is freed, since GDI does not delete
        // a bitmap that is still selected into a DC.
        TSelectObject select(memory.DC, bitmap.Get());
        FWindow->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.DC), 0);
        FWindow->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.DC), PRF_CLIENT);
        BitBlt(windowDC.Get(), 0, 0, client.right, client.bottom, memory.DC, 0, 0, SRCCOPY);
    }
    ValidateRect(wnd, nullptr);
}

// ---- Painting ------------------------------------------------------------------------------

void TTbrView::InvalidateViewer(TTbrItemViewer* Viewer)
{
    // With stale positions the bounds cannot be trusted to be where the viewer will stand, so
    // nothing is requested for it.
    if (!FValidated || !FWindow || !FWindow->HandleAllocated() || !Viewer->FShow || IsRectEmpty(&Viewer->FBoundsRect))
        return;
    // The rectangle is invalidated without erasing, so the flag tells DrawViewer to paint the
    // background itself, together with the viewer in one bitmap.
    Viewer->FState |= vsRepaintPending;
    InvalidateRect(FWindow->Handle(), &Viewer->FBoundsRect, FALSE);
}

void TTbrView::PaintViewers(TCanvas* Canvas)
{
    // The selected viewer is normally painted last, so that it lies over its neighbours where they
    // overlap. vsDrawInOrder switches this off for one pass and is cleared at the end.
    for (TTbrItemViewer* viewer : FViewers)
        if (viewer != FSelected || (FState & vsDrawInOrder))
            DrawViewer(Canvas, viewer);
    if (FSelected && !(FState & vsDrawInOrder))
        DrawViewer(Canvas, FSelected);
    FState &= ~vsDrawInOrder;
}

void TTbrView::DrawViewer(TCanvas* Canvas, TTbrItemViewer* Viewer)
{
    const RECT bounds = Viewer->FBoundsRect;
    if (!Viewer->FShow || IsRectEmpty(&bounds))
        return;
    HDC dc = Canvas->Handle();
    RECT clip, common;
    if (GetClipBox(dc, &clip) != NULLREGION && !IntersectRect(&common, &clip, &bounds))
        return;
    const bool selected = Viewer == FSelected;
    // A viewer looks pushed while its popup is open, or while the mouse is captured and still over
    // it. Moving the mouse off during a press therefore releases the look.
    const bool pushed = selected && (FOpenViewer == Viewer || (FCapture && FMouseOverSelected));
    const bool look = Viewer->UsesToolbarLook();
    const bool enabled = Viewer->Item()->Enabled();
    TColor textColor;
    bool shadow = false;
    if (enabled)
        textColor = selected && !look ? clHighlightText : look ? clBtnText : clMenuText;
    else {
        // Grey text would vanish on a window of the same colour, so a shadow is asked for there.
        // It is also asked for with the toolbar look, and for an unselected viewer on a window in
        // the button face colour.
        textColor = clGrayText;
        TColor window = FWindow ? ColorToRGB(FWindow->Color()) : 0;
        TColor gray = ColorToRGB(clGrayText);
        shadow = look || (selected ? window == gray : window == ColorToRGB(clBtnFace) || window == gray);
    }
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;

    // The viewer is painted with its own top-left at the origin.
    auto paint = [&](TCanvas* C) {
        SetCanvasFont(C, ViewFont());
        C->Font()->SetColor(textColor);
        if (selected && !look) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(FlatMenusActive() ? clMenuHighlight : clHighlight);
        } else
            C->Brush()->SetStyle(bsClear);
        Viewer->PaintViewer(C, RECT{0, 0, width, height}, shadow, pushed, selected);
    };

    // The flag is cleared before painting, so a request made while the viewer paints itself is
    // kept for the next pass. If the memory DC or the bitmap cannot be made, the code falls
    // through to painting directly on the canvas.
    if (Viewer->FState & vsRepaintPending) {
        Viewer->FState &= ~vsRepaintPending;
        TMemoryDC memory(dc);
        TGdiObject bitmap(CreateCompatibleBitmap(dc, width, height));
        if (memory.DC && bitmap) {
            TSelectObject select(memory.DC, bitmap.Get());
            // The window's background where the viewer stands.
            POINT oldOrigin;
            // Shifts the bitmap so that the window erases it in its own client coordinates: the
            // point (left, top) of the viewer lands at (0, 0). The origin is put back before the
            // viewer paints.
            SetWindowOrgEx(memory.DC, bounds.left, bounds.top, &oldOrigin);
            if (FWindow)
                FWindow->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.DC), 0);
            SetWindowOrgEx(memory.DC, oldOrigin.x, oldOrigin.y, nullptr);
            // The pattern lines up with the one painted on the window directly (origin 1, 1).
            SetBrushOrgEx(memory.DC, ((1 - bounds.left) % 8 + 8) % 8, ((1 - bounds.top) % 8 + 8) % 8, nullptr);
            TCanvas canvas;
            canvas.SetHandle(memory.DC);
            paint(&canvas);
            canvas.SetHandle(nullptr);
            BitBlt(dc, bounds.left, bounds.top, width, height, memory.DC, 0, 0, SRCCOPY);
            return;
        }
    }
    POINT oldOrigin, oldBrushOrigin;
    // The origin moves to the viewer's corner, so the same paint code serves both paths.
    OffsetViewportOrgEx(dc, bounds.left, bounds.top, &oldOrigin);
    SetBrushOrgEx(dc, 1, 1, &oldBrushOrigin);
    // Puts both origins back on leaving the function, even if a viewer's painting throws;
    // otherwise the next viewer would be drawn at a shifted place.
    struct Restore
    {
        HDC dc;
        POINT origin, brush;
        ~Restore()
        {
            SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
            SetBrushOrgEx(dc, brush.x, brush.y, nullptr);
        }
    } restore{dc, oldOrigin, oldBrushOrigin};
    paint(Canvas);
}

void TTbrView::SetShowAccels(bool Value)
{
    if (!Value && (FStyle & vsHideAccelsUntilAsked))
        Value = KeyboardCuesShown();
    // Without a change there is nothing to repaint, so repeated calls cost nothing.
    if (Value == ((FState & vsShowAccels) != 0))
        return;
    FState = Value ? FState | vsShowAccels : FState & ~vsShowAccels;
    // The state is already stored, so a window that is hidden or has no handle yet uses it when it
    // is next painted.
    if (!FWindow || !FWindow->HandleAllocated() || !IsWindowVisible(FWindow->Handle()))
        return;
    // Only captions that have an accelerator look different, so the other viewers are not
    // repainted.
    for (TTbrItemViewer* viewer : FViewers)
        if (viewer->ShowsCaption() && AccelCharOf(viewer->CaptionText()) != '\0')
            InvalidateViewer(viewer);
}
