// The item: child list, setters and their notifications, relays, options, actions and clicks.
//
// ClickItem: nothing for a disabled item. AutoCheck toggles Checked unless a linked action's
// AutoCheck does it. Then, when OnClick is empty, or there is no action, or OnClick is the
// action's OnExecute, the action runs (or OnClick without an action); a different OnClick runs
// instead of the action.
//
// The C++ destructor runs before the component's own, which tells free-notified peers: by
// then this object is a bare TComponent. So everything a peer's notification would call back
// into (link parents, the link target, the action and the image lists) is settled in the
// item's destructor first, and a peer told later finds nothing of this item left to drop.
#include "ui/toolbar/TbrItem.h"

#include "ui/toolbar/TbrCommon.h"

#include <algorithm>

namespace {

// Depth starts at 0 and is compared with <=, so items at depths 0 to 10 pass a change on. One
// reached at depth 11 still calls its own listeners but relays no further.
constexpr int MaxRelayDepth = 10;

} // namespace

// ---- Construction and destruction ----------------------------------------------------------

TTbrCustomItem::TTbrCustomItem(TComponent* AOwner) : TComponent(AOwner)
{
    // Paired with ReleaseDeferredClickUser, the last step of the destructor.
    AddDeferredClickUser();
}

TTbrCustomItem::~TTbrCustomItem()
{
    Destroying();
    CancelDeferredClicks(this);
    // Each child's destructor takes the child out of FItems through its FParent, and that is what
    // ends this loop. Working from the back means no erase has to shift the remaining children.
    while (!FItems.empty())
        delete FItems.back();
    if (FParent) {
        TTbrCustomItem* parent = FParent;
        // A listener's error cannot leave a destructor; the item leaves its parent regardless.
        CallAtBoundary(this, [&] { parent->Remove(this); });
        // Still found only when a ckDeleting listener threw before Delete reached DetachChild; the
        // item is then unhooked without another notice. After a normal Remove the index is -1.
        int index = parent->IndexOf(this);
        if (index >= 0)
            parent->DetachChild(index);
    }
    FActionLink.reset();
    if (FImages && FImagesLink && FImagesLink->Sender())
        FImages->UnRegisterChanges(FImagesLink.get());
    FImagesLink.reset();
    if (FSubMenuImages && FSubMenuImagesLink && FSubMenuImagesLink->Sender())
        FSubMenuImages->UnRegisterChanges(FSubMenuImagesLink.get());
    FSubMenuImagesLink.reset();
    // What the free notifications would do, done while this item still is one.
    if (FLinkSubitems)
        FLinkSubitems->RemoveLinkParent(this);
    // Cleared directly instead of through SetLinkSubitems, so a dying item sends no
    // ckSubitemsLinked.
    FLinkSubitems = nullptr;
    while (FLinkParents) {
        TTbrCustomItem* linker = LinkParents(LinkParentCount() - 1);
        CallAtBoundary(linker, [&] { linker->SetLinkSubitems(nullptr); });
        // SetLinkSubitems normally has removed the linker already, but it returns early when the
        // linker no longer points here. Removing it again guarantees that the list shrinks on each
        // pass and the loop ends.
        RemoveLinkParent(linker);
    }
    // Kept until now because the deletion of the children above still reports ckDeleting to these
    // listeners.
    FListeners.reset();
    ReleaseDeferredClickUser();
}

// ---- Child list ----------------------------------------------------------------------------

void TTbrCustomItem::IndexError() const
{
    // Callers use the index straight after this call without returning, so it must throw.
    throw ETBItemError("Toolbar item index out of range");
}

TTbrCustomItem* TTbrCustomItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        IndexError();
    return FItems[Index];
}

// Compares addresses only and never dereferences Item, so it may be asked about a pointer whose
// object a listener has freed meanwhile. Null or an unknown item gives -1.
int TTbrCustomItem::IndexOf(const TTbrCustomItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Brackets Body with ckBeginUpdate and ckEndUpdate so that listeners can treat its changes as one.
// When Body throws, the end notice still goes out and an error from it is dropped in favour of the
// first one. On the normal path the end notice stands outside the try block, so a listener that
// throws there does not get it twice.
template <class F> void TTbrCustomItem::InUpdate(F Body)
{
    NotifyChange(ckBeginUpdate, -1, nullptr);
    try {
        Body();
    } catch (...) {
        try {
            NotifyChange(ckEndUpdate, -1, nullptr);
        } catch (...) {
        }
        throw;
    }
    NotifyChange(ckEndUpdate, -1, nullptr);
}

// Index may equal Count(), which appends. All checks come before the first change, so a refused
// item leaves both lists as they were; a listener that throws later leaves the item inserted.
void TTbrCustomItem::InsertItem(int Index, TTbrCustomItem* Item)
{
    if (!Item)
        throw ETBItemError("No toolbar item to insert");
    if (Item->FParent)
        throw ETBItemError("Toolbar item already inserted");
    // A parent chain that came back to Item would never end: its options would be recomputed
    // round it for ever and freeing it would free it twice.
    for (const TTbrCustomItem* p = this; p; p = p->FParent)
        if (p == Item)
            throw ETBItemError("Toolbar item cannot be inserted into itself or its subitems");
    if (Index < 0 || Index > Count())
        IndexError();
    // The vector grows before FParent is set: if the allocation fails, the item still counts as
    // free and can be inserted elsewhere.
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    InUpdate([&] {
        NotifyChange(ckInserted, Index, Item);
        Item->RecalcEffectiveOptions();
    });
}

// Undoes only the two links, without a notice or a range check, and does not free the item. The
// item keeps the effective options it last computed until something recalculates them.
void TTbrCustomItem::DetachChild(int Index)
{
    FItems[Index]->FParent = nullptr;
    FItems.erase(FItems.begin() + Index);
}

// Takes the item out of the list but does not destroy it. The notice goes first, so listeners
// still find the item at Index with its parent set; if one throws, the item stays in place.
void TTbrCustomItem::Delete(int Index)
{
    TTbrCustomItem* item = Items(Index);
    NotifyChange(ckDeleting, Index, item);
    // A listener may have moved things meanwhile.
    int index = IndexOf(item);
    if (index >= 0)
        DetachChild(index);
}

// An item that is not a child is ignored, whereas Delete throws for a bad index.
void TTbrCustomItem::Remove(TTbrCustomItem* Item)
{
    int index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
}

// NewIndex is the position in the finished list. With A B C D, Move(0, 2) first leaves B C D and
// then inserts at 2, giving B C A D. InsertItem opens an update of its own inside this one, so
// listeners see nested begin and end notices and have to count them.
void TTbrCustomItem::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    TTbrCustomItem* item = Items(CurIndex);
    // Checked before the item is taken out: failing in InsertItem instead would leave the item
    // without a parent.
    if (NewIndex < 0 || NewIndex >= Count())
        IndexError();
    InUpdate([&] {
        Delete(CurIndex);
        InsertItem(NewIndex, item);
    });
}

void TTbrCustomItem::SetName(const std::string& NewName)
{
    if (NewName == Name())
        return;
    TComponent::SetName(NewName);
    // Sent after the base class has taken the name, so listeners read the new one, and an
    // exception from the base class means no notice.
    if (FParent)
        FParent->NotifyChange(ckNameChanged, -1, this);
}

// ---- Change listeners and relays -----------------------------------------------------------

void TTbrCustomItem::RegisterChangeListener(TTbrChangeListener Handler, void* Data)
{
    if (!FListeners)
        FListeners = std::make_unique<std::vector<TListener>>();
    // A pair registered twice is stored once with Count 2: it is called once per change and needs
    // two unregistrations to go.
    for (TListener& l : *FListeners)
        if (l.Handler == Handler && l.Data == Data) {
            ++l.Count;
            return;
        }
    FListeners->push_back({Handler, Data, 1});
}

void TTbrCustomItem::UnregisterChangeListener(TTbrChangeListener Handler, void* Data)
{
    if (!FListeners)
        return;
    auto& list = *FListeners;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Handler == Handler && list[i].Data == Data) {
            if (--list[i].Count == 0)
                list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    // The list can thus vanish while CallListeners is walking it, which is why that loop tests
    // FListeners again after each call.
    if (list.empty())
        FListeners.reset();
}

void TTbrCustomItem::NotifyChange(TTbrChangeKind Kind, int Index, TTbrCustomItem* Item)
{
    TRelayPath path;
    RelayChange(this, 0, path, Kind, Index, Item);
}

// Passes the change outwards first and calls this item's own listeners last, so the outermost
// listeners hear of it before the inner ones. Ancestor is the first inline group the change came
// through and stays the same further out: if group G sits in group P and P in Q, a change in G
// reaches the listeners of Q and P with G as Ancestor.
void TTbrCustomItem::RelayChange(TTbrCustomItem* Ancestor, int Depth, TRelayPath& Path, TTbrChangeKind Kind,
                                 int Index, TTbrCustomItem* Item)
{
    // Cycles of links would bring the change back here with the same ancestor.
    for (const auto& reached : Path)
        if (reached.first == this && reached.second == Ancestor)
            return;
    // Recorded before relaying, so that a cycle meets its own entry. The pair is the key, not the
    // item alone: an item reached through two different ancestors reports the change once for
    // each.
    Path.emplace_back(this, Ancestor);
    bool relaying = Ancestor != this;
    if (Depth <= MaxRelayDepth) {
        if ((FItemStyle & isInlineGroup) && FParent)
            FParent->RelayChange(relaying ? Ancestor : this, Depth + 1, Path, Kind, Index, Item);
        // FLinkParents and its count are read at each step because listeners called further out
        // may drop links, and with them the list.
        for (int i = 0; FLinkParents && i < FLinkParents->Count(); ++i) {
            TTbrCustomItem* linker = LinkParents(i);
            // Here the linker becomes the Ancestor, since it is the linker, not this item, that
            // sits in the parent being told. A linker that is also this item's parent is skipped.
            if (linker != FParent && (linker->FItemStyle & isInlineGroup) && linker->FParent)
                linker->FParent->RelayChange(relaying ? Ancestor : linker, Depth + 1, Path, Kind, Index, Item);
        }
    }
    CallListeners(Ancestor, Kind, Index, Item);
}

void TTbrCustomItem::CallListeners(TTbrCustomItem* Ancestor, TTbrChangeKind Kind, int Index, TTbrCustomItem* Item)
{
    // A listener may unregister itself (or others): the list is read afresh at every step,
    // and the index moves on only when the entry there still is the one just called.
    size_t i = 0;
    while (FListeners && i < FListeners->size()) {
        // A copy, because the handler may erase this entry or free the whole list while it runs.
        TListener called = (*FListeners)[i];
        called.Handler(called.Data, Ancestor, Ancestor != this, Kind, Index, Item);
        // With A, B, C, if B unregisters itself at i = 1, C moves to index 1; it differs from the
        // entry called, so i stays and C is called next.
        if (FListeners && i < FListeners->size() && (*FListeners)[i].Handler == called.Handler &&
            (*FListeners)[i].Data == called.Data)
            ++i;
    }
}

// Tells the parent's listeners, not the item's own, so an item without a parent changes silently.
// ckResize is for changes that can alter the item's size, ckInvalidate for those that only alter
// its look.
void TTbrCustomItem::ItemChanged(bool NeedResize)
{
    if (FParent)
        FParent->NotifyChange(NeedResize ? ckResize : ckInvalidate, -1, this);
}

// ---- Properties ----------------------------------------------------------------------------

void TTbrCustomItem::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    ItemChanged(true);
}

// Checking an item in a nonzero group unchecks its siblings of the same group. FChecked is set and
// reported first, so listeners may briefly see two checked items. The nested calls pass false and
// so go no deeper. Unchecking touches no sibling, so a group may end up with none checked.
void TTbrCustomItem::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    ItemChanged(false);
    if (Value && FGroupIndex != 0 && FParent)
        for (int i = 0; i < FParent->Count(); ++i) {
            TTbrCustomItem* sibling = FParent->FItems[i];
            if (sibling != this && sibling->FGroupIndex == FGroupIndex)
                sibling->SetChecked(false);
        }
}

void TTbrCustomItem::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    EnabledStateChanged();
}

void TTbrCustomItem::EnabledStateChanged()
{
    ItemChanged(false);
}

void TTbrCustomItem::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    // Only gaining or losing an image alters the size: -1 to 3 resizes, 3 to 5 just repaints.
    bool resize = (FImageIndex == -1) != (Value == -1);
    FImageIndex = Value;
    ItemChanged(resize);
}

void TTbrCustomItem::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    ItemChanged(true);
}

// Shared by both image lists; Field and Link refer to the item's members and Changed is the
// handler for that list. SizeChanged tells the caller whether a relayout is due: replacing a 16 x
// 16 list by another 16 x 16 one gives false, by a 24 x 24 one true, and clearing the list true.
void TTbrCustomItem::SetImageList(TImageList*& Field, std::unique_ptr<TTbrImageChangeLink>& Link, TImageList* Value,
                                  void (TTbrCustomItem::*Changed)(), bool& SizeChanged)
{
    // No list counts as size 0 x 0: gaining or losing a list changes the size.
    int oldWidth = Link ? Link->LastWidth : 0, oldHeight = Link ? Link->LastHeight : 0;
    if (Field && Link && Link->Sender())
        Field->UnRegisterChanges(Link.get());
    if (!Value)
        Link.reset();
    Field = Value;
    SizeChanged = !Value;
    if (!Value)
        return;
    if (!Link)
        Link = std::make_unique<TTbrImageChangeLink>();
    // The size is remembered so that a later change in the list can be told apart as a resize or a
    // repaint.
    Link->LastWidth = Value->Width();
    Link->LastHeight = Value->Height();
    Link->SetOnChange([this, Changed](TObject*) { (this->*Changed)(); });
    Value->RegisterChanges(Link.get());
    // Makes the list's destruction arrive in Notification, which then clears the field.
    FreeNotification(Value);
    SizeChanged = oldWidth != Value->Width() || oldHeight != Value->Height();
}

void TTbrCustomItem::SetImages(TImageList* Value)
{
    if (Value == FImages)
        return;
    bool sizeChanged = false;
    SetImageList(FImages, FImagesLink, Value, &TTbrCustomItem::ImagesChanged, sizeChanged);
    ItemChanged(sizeChanged);
}

void TTbrCustomItem::ImagesChanged()
{
    // Compared before the remembered size is overwritten below; the other way round a resize would
    // never be noticed.
    bool resize = FImages->Width() != FImagesLink->LastWidth || FImages->Height() != FImagesLink->LastHeight;
    FImagesLink->LastWidth = FImages->Width();
    FImagesLink->LastHeight = FImages->Height();
    ItemChanged(resize);
}

void TTbrCustomItem::SetSubMenuImages(TImageList* Value)
{
    if (Value == FSubMenuImages)
        return;
    bool sizeChanged = false;
    SetImageList(FSubMenuImages, FSubMenuImagesLink, Value, &TTbrCustomItem::SubMenuImagesChanged, sizeChanged);
    // The size result is not used: this notice goes out on each change of list, and to the item's
    // own listeners rather than the parent's.
    NotifyChange(ckSubMenuImages, -1, this);
}

void TTbrCustomItem::SubMenuImagesChanged()
{
    FSubMenuImagesLink->LastWidth = FSubMenuImages->Width();
    FSubMenuImagesLink->LastHeight = FSubMenuImages->Height();
    NotifyChange(ckSubMenuImages, -1, this);
}

TTbrCustomItem* TTbrCustomItem::LinkParents(int Index) const
{
    if (Index < 0 || Index >= LinkParentCount())
        IndexError();
    return static_cast<TTbrCustomItem*>(static_cast<TComponent*>(FLinkParents->Items(Index)));
}

// The list holds the items as components, so that a freed component is found by its address.
void TTbrCustomItem::AddLinkParent(TTbrCustomItem* Item)
{
    ListAddUnique(FLinkParents, static_cast<TComponent*>(Item));
}

void TTbrCustomItem::RemoveLinkParent(TTbrCustomItem* Item)
{
    ListRemoveAndFree(FLinkParents, static_cast<TComponent*>(Item));
}

// A link to itself counts as no link. Longer cycles are accepted, and RelayChange stops them by
// its path. The old target forgets this item before the new one learns of it, so LinkParents on
// either side matches FLinkSubitems by the time listeners are told.
void TTbrCustomItem::SetLinkSubitems(TTbrCustomItem* Value)
{
    if (Value == this)
        Value = nullptr;
    if (Value == FLinkSubitems)
        return;
    if (FLinkSubitems)
        FLinkSubitems->RemoveLinkParent(this);
    FLinkSubitems = Value;
    if (Value) {
        FreeNotification(Value);
        Value->AddLinkParent(this);
    }
    NotifyChange(ckSubitemsLinked, -1, this);
}

void TTbrCustomItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Any component may arrive here, so it is looked up by address and not cast to an item.
    ListRemoveAndFree(FLinkParents, AComponent);
    // A freed action has already detached the link.
    if (FActionLink && (!FActionLink->Action() || FActionLink->Action() == AComponent))
        SetAction(nullptr);
    // The tests are independent, not alternatives, because one image list may serve as both
    // FImages and FSubMenuImages.
    if (AComponent == FImages)
        SetImages(nullptr);
    if (AComponent == FSubMenuImages)
        SetSubMenuImages(nullptr);
    if (AComponent == FLinkSubitems)
        SetLinkSubitems(nullptr);
}

// ---- Options -------------------------------------------------------------------------------

void TTbrCustomItem::SetOptions(TTbrItemOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    RecalcEffectiveOptions();
}

void TTbrCustomItem::SetMaskOptions(TTbrItemOptions Value)
{
    if (Value == FMaskOptions)
        return;
    FMaskOptions = Value;
    RecalcEffectiveOptions();
}

void TTbrCustomItem::SetInheritOptions(bool Value)
{
    if (Value == FInheritOptions)
        return;
    FInheritOptions = Value;
    RecalcEffectiveOptions();
}

// The parent's effective options, less ioBold and less FMaskOptions, joined with the item's own.
// If the parent has X and Y, the mask holds X and the item sets Z, the result is Y and Z. The mask
// filters only what is inherited, so an option set on the item itself survives it.
void TTbrCustomItem::RecalcEffectiveOptions()
{
    TTbrItemOptions inherited = FInheritOptions && FParent ? FParent->FEffectiveOptions & ~ioBold : 0;
    TTbrItemOptions result = (inherited & ~FMaskOptions) | FOptions;
    // Applied last, so ioToolbarMetrics falls away without ioToolbarLook even when the item sets
    // it itself.
    if (!(result & ioToolbarLook))
        result &= ~ioToolbarMetrics;
    // Children depend on this value alone from here, so an unchanged result ends the descent.
    if (result == FEffectiveOptions)
        return;
    TTbrItemOptions changed = result ^ FEffectiveOptions;
    // Must be stored before the loop below, in which the children read it through FParent.
    FEffectiveOptions = result;
    if (changed & ResizingOptions)
        ItemChanged(true);
    for (TTbrCustomItem* child : FItems)
        if (child->FInheritOptions)
            child->RecalcEffectiveOptions();
}

// ---- Actions -------------------------------------------------------------------------------

std::unique_ptr<TTbrCustomItemActionLink> TTbrCustomItem::CreateActionLink()
{
    return std::make_unique<TTbrCustomItemActionLink>(this);
}

// Null only drops the link; the caption, image and other values copied from the action stay. A
// second action reuses the existing link.
void TTbrCustomItem::SetAction(TBasicAction* Value)
{
    if (!Value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink)
        FActionLink = CreateActionLink();
    FActionLink->SetAction(Value);
    FActionLink->SetOnChange([this](TObject* Sender) {
        if (Sender && Sender == Action())
            ActionChange(Sender, false);
    });
    // While either side is loading, only properties still at their defaults are taken, so values
    // set on the item are not overwritten.
    ActionChange(Value, (Value->ComponentState() & csLoading) || (ComponentState() & csLoading));
    FreeNotification(Value);
}

// Copies the action's properties to the item. With CheckDefaults, an item with caption "Open" and
// image index -1 keeps its caption but takes the action's image. A sender that is not a
// TCustomAction is ignored.
void TTbrCustomItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || !FAutoCheck)
        SetAutoCheck(action->AutoCheck());
    if (!CheckDefaults || FCaption.empty())
        SetCaption(action->Caption());
    if (!CheckDefaults || !FChecked)
        SetChecked(action->Checked());
    // Enabled and Visible default to true, so these tests lack the negation: an item already
    // disabled or hidden stays so.
    if (!CheckDefaults || FEnabled)
        SetEnabled(action->Enabled());
    if (!CheckDefaults || FHelpContext == 0)
        SetHelpContext(action->HelpContext());
    if (!CheckDefaults || FHint.empty())
        SetHint(action->Hint());
    if (!CheckDefaults || FImageIndex == -1)
        SetImageIndex(action->ImageIndex());
    if (!CheckDefaults || FShortCut == 0)
        SetShortCut(action->ShortCut());
    if (!CheckDefaults || FVisible)
        SetVisible(action->Visible());
    if (!CheckDefaults || !FOnClick)
        SetOnClick(action->OnExecute());
}

// Runs the defaults-only copy once more after loading, as the action may have had its own values
// filled in since SetAction.
void TTbrCustomItem::Loaded()
{
    TComponent::Loaded();
    if (TBasicAction* action = Action())
        ActionChange(action, true);
}

void TTbrCustomItem::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

// Like the tests below, a property counts as linked while the item's value still equals the
// action's; an item given its own value is left alone from then on. The base test stands first so
// that CustomAction() is used only after it has passed.
bool TTbrCustomItemActionLink::IsAutoCheckLinked() const
{
    return TActionLink::IsAutoCheckLinked() && CustomAction()->AutoCheck() == FClient->AutoCheck();
}

bool TTbrCustomItemActionLink::IsCaptionLinked() const
{
    return TActionLink::IsCaptionLinked() && CustomAction()->Caption() == FClient->Caption();
}

bool TTbrCustomItemActionLink::IsCheckedLinked() const
{
    return TActionLink::IsCheckedLinked() && CustomAction()->Checked() == FClient->Checked();
}

bool TTbrCustomItemActionLink::IsEnabledLinked() const
{
    return TActionLink::IsEnabledLinked() && CustomAction()->Enabled() == FClient->Enabled();
}

bool TTbrCustomItemActionLink::IsHelpContextLinked() const
{
    return TActionLink::IsHelpContextLinked() && CustomAction()->HelpContext() == FClient->HelpContext();
}

bool TTbrCustomItemActionLink::IsHintLinked() const
{
    return TActionLink::IsHintLinked() && CustomAction()->Hint() == FClient->Hint();
}

bool TTbrCustomItemActionLink::IsImageIndexLinked() const
{
    return TActionLink::IsImageIndexLinked() && CustomAction()->ImageIndex() == FClient->ImageIndex();
}

bool TTbrCustomItemActionLink::IsShortCutLinked() const
{
    return TActionLink::IsShortCutLinked() && CustomAction()->ShortCut() == FClient->ShortCut();
}

bool TTbrCustomItemActionLink::IsVisibleLinked() const
{
    return TActionLink::IsVisibleLinked() && CustomAction()->Visible() == FClient->Visible();
}

// Equality is judged by SameMethod, the same test ClickItem uses to tell the action's handler from
// the item's own.
bool TTbrCustomItemActionLink::IsOnExecuteLinked() const
{
    return TActionLink::IsOnExecuteLinked() && SameMethod(Action()->OnExecute(), FClient->OnClick());
}

void TTbrCustomItemActionLink::SetAutoCheck(bool Value)
{
    if (IsAutoCheckLinked())
        FClient->SetAutoCheck(Value);
}

// Works only while the action still holds its old caption during this call. If both say "Open",
// the test passes and the item takes the new text; an item renamed "Load" fails it and keeps its
// name.
void TTbrCustomItemActionLink::SetCaption(const std::string& Value)
{
    if (IsCaptionLinked())
        FClient->SetCaption(Value);
}

// Goes through the item's setter, so an action that becomes checked also unchecks the item's group
// siblings.
void TTbrCustomItemActionLink::SetChecked(bool Value)
{
    if (IsCheckedLinked())
        FClient->SetChecked(Value);
}

void TTbrCustomItemActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked())
        FClient->SetEnabled(Value);
}

void TTbrCustomItemActionLink::SetHelpContext(int Value)
{
    if (IsHelpContextLinked())
        FClient->SetHelpContext(Value);
}

void TTbrCustomItemActionLink::SetHint(const std::string& Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
}

void TTbrCustomItemActionLink::SetImageIndex(int Value)
{
    if (IsImageIndexLinked())
        FClient->SetImageIndex(Value);
}

void TTbrCustomItemActionLink::SetShortCut(TShortCut Value)
{
    if (IsShortCutLinked())
        FClient->SetShortCut(Value);
}

void TTbrCustomItemActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(Value);
}

// OnClick has to follow the action's handler: a stale one would look like the item's own in
// ClickItem and run instead of the action.
void TTbrCustomItemActionLink::SetOnExecute(const TComparableNotifyEvent& Value)
{
    if (IsOnExecuteLinked())
        FClient->SetOnClick(Value);
}

// ---- Clicks and events ---------------------------------------------------------------------

void TTbrCustomItem::ClickItem()
{
    if (!FEnabled)
        return;
    // Toggling here as well would make the item's Checked differ from the action's, and
    // IsCheckedLinked would then reject the action's own change.
    if (FAutoCheck && (!FActionLink || !FActionLink->IsAutoCheckLinked()))
        SetChecked(!FChecked);
    TBasicAction* action = Action();
    if (!FOnClick || !action || SameMethod(FOnClick, action->OnExecute())) {
        // In the designer the action is not executed; the branch below then calls OnClick if there
        // is one.
        if (FActionLink && action && !(ComponentState() & csDesigning))
            FActionLink->Execute();
        else if (FOnClick)
            FOnClick(this);
    } else
        FOnClick(this);
}

// OnPopup comes before the click. Opening a split button is not a click, while for other items it
// is. A disabled item still fires OnPopup, because only ClickItem tests FEnabled.
void TTbrCustomItem::FirePopup(TTbrCustomItem* Sender, bool FromLink)
{
    if (FOnPopup)
        FOnPopup(Sender, FromLink);
    if (!(FItemStyle & isSplitButton))
        ClickItem();
}

// Text after the first tab in the caption wins over FShortCut: "Save\tF2" has its tab at 4, so the
// result starts at 5 and is "F2". A caption ending in a tab therefore gives an empty text even
// when FShortCut is set.
std::string TTbrCustomItem::ShortCutText() const
{
    size_t tab = FCaption.find('\t');
    if (tab != std::string::npos)
        return FCaption.substr(tab + 1);
    if (FShortCut != 0)
        return ShortCutToText(FShortCut);
    return std::string();
}

// ---- Viewers and popups --------------------------------------------------------------------

TTbrView* TTbrCustomItem::ChevronParentView() const
{
    return nullptr;
}

bool TTbrCustomItem::NeedToRecreateViewer(TTbrItemViewer*) const
{
    return false;
}

TTbrItemViewerClass TTbrCustomItem::ItemViewerClass(TTbrView*) const
{
    // Hands back the maker itself; no viewer is created here, and the view has no influence on the
    // choice.
    return NewItemViewer;
}
