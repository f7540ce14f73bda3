/*
 * Keeps user-interface clients in step with shared actions and routes execution and updates back
 * to those actions. An action holds a list of links and each link points back at its action;
 * registering, unregistering and both destructors keep the two sides matched. A property change
 * goes from a setter through SetProperty to the links, and a control or menu link passes it on
 * only if its client still shows the action's old value. The links must therefore hear of a change
 * before the action stores it.
 */
#include "framework/ActnList.h"

#include <algorithm>

// ---- TBasicAction --------------------------------------------------------------------------

TBasicAction::~TBasicAction()
{
    // Clearing the back pointers keeps a link that outlives the action from calling
    // UnRegisterChanges on a destroyed object.
    for (TActionLink* link : FClients)
        link->FAction = nullptr;
    FClients.clear();
}

bool TBasicAction::Execute()
{
    // The action's own handler wins and counts as handled; only without one does the call go on to
    // the application, whose answer is returned.
    if (FOnExecute) {
        FOnExecute(this);
        return true;
    }
    return ApplicationExecuteAction(this);
}

bool TBasicAction::Update()
{
    // Unlike Execute, this has no fallback to the application: without a handler the answer is
    // false.
    if (!FOnUpdate)
        return false;
    FOnUpdate(this);
    return true;
}

void TBasicAction::Change()
{
    // A link may unregister itself while it is told.
    for (TActionLink* link : Clients())
        if (link->Action() == this)
            link->Change();
}

void TBasicAction::SetOnExecute(TComparableNotifyEvent Value)
{
    if (Value == FOnExecute)
        return;
    // Told before it is stored, as the properties below: a link compares its client's handler
    // with the old one.
    for (TActionLink* link : Clients())
        if (link->Action() == this)
            link->SetOnExecute(Value);
    // Value is moved only after the loop, since the links still need it there.
    FOnExecute = std::move(Value);
}

void TBasicAction::RegisterChanges(TActionLink* Link)
{
    // A link belongs to one action at a time, so it first leaves the old one's list. This must
    // come before FAction is set, because UnRegisterChanges sets it to null.
    if (Link->FAction && Link->FAction != this)
        Link->FAction->UnRegisterChanges(Link);
    Link->FAction = this;
    // Registering the same link twice leaves one entry, so it is told once per change.
    if (std::find(FClients.begin(), FClients.end(), Link) == FClients.end())
        FClients.push_back(Link);
}

void TBasicAction::UnRegisterChanges(TActionLink* Link)
{
    FClients.erase(std::remove(FClients.begin(), FClients.end(), Link), FClients.end());
    // A link that already points at another action keeps that pointer.
    if (Link->FAction == this)
        Link->FAction = nullptr;
}

// ---- TCustomAction -------------------------------------------------------------------------

template <class V, class F>
void TCustomAction::SetProperty(V& Field, const V& Value, F Tell)
{
    // An equal value ends here, so setting a property to what it already holds tells no link.
    if (Field == Value)
        return;
    // Told before the value is stored: a link compares its client with the old value. A link
    // may unregister itself while it is told.
    for (TActionLink* link : Clients())
        if (link->Action() == this)
            Tell(link);
    Field = Value;
}

bool TCustomAction::Execute()
{
    // The toggle comes before the handler runs, so OnExecute already sees the new Checked state.
    // The links have been told by then too.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return TBasicAction::Execute();
}

void TCustomAction::SetAutoCheck(bool Value)
{
    SetProperty(FAutoCheck, Value, [&](TActionLink* l) { l->SetAutoCheck(Value); });
}

void TCustomAction::SetCaption(const std::string& Value)
{
    SetProperty(FCaption, Value, [&](TActionLink* l) { l->SetCaption(Value); });
}

void TCustomAction::SetChecked(bool Value)
{
    SetProperty(FChecked, Value, [&](TActionLink* l) { l->SetChecked(Value); });
}

void TCustomAction::SetEnabled(bool Value)
{
    SetProperty(FEnabled, Value, [&](TActionLink* l) { l->SetEnabled(Value); });
}

void TCustomAction::SetHelpContext(int Value)
{
    SetProperty(FHelpContext, Value, [&](TActionLink* l) { l->SetHelpContext(Value); });
}

void TCustomAction::SetHint(const std::string& Value)
{
    SetProperty(FHint, Value, [&](TActionLink* l) { l->SetHint(Value); });
}

void TCustomAction::SetImageIndex(int Value)
{
    SetProperty(FImageIndex, Value, [&](TActionLink* l) { l->SetImageIndex(Value); });
}

void TCustomAction::SetShortCut(TShortCut Value)
{
    SetProperty(FShortCut, Value, [&](TActionLink* l) { l->SetShortCut(Value); });
}

void TCustomAction::SetVisible(bool Value)
{
    SetProperty(FVisible, Value, [&](TActionLink* l) { l->SetVisible(Value); });
}

bool TCustomAction::DoHint(std::string& HintStr)
{
    // Without a handler the hint may show, and HintStr stays as it came.
    bool canShow = true;
    if (FOnHint)
        FOnHint(HintStr, canShow);
    return canShow;
}

void TCustomAction::AssignTo(TPersistent* Dest)
{
    // The cast also gives null for a null Dest, which then goes to the base class like a foreign
    // type.
    auto* dest = dynamic_cast<TCustomAction*>(Dest);
    if (!dest) {
        TBasicAction::AssignTo(Dest);
        return;
    }
    // Going through the setters rather than the fields lets the links of dest follow the copied
    // values.
    dest->SetAutoCheck(FAutoCheck);
    dest->SetCaption(FCaption);
    dest->SetChecked(FChecked);
    dest->SetEnabled(FEnabled);
    dest->SetHelpContext(FHelpContext);
    dest->SetHint(FHint);
    dest->SetImageIndex(FImageIndex);
    dest->SetShortCut(FShortCut);
    dest->SetVisible(FVisible);
    dest->SetOnExecute(OnExecute());
    dest->SetOnUpdate(OnUpdate());
    dest->SetOnHint(FOnHint);
}

// ---- TActionLink ---------------------------------------------------------------------------

TActionLink::~TActionLink()
{
    if (FAction)
        FAction->UnRegisterChanges(this);
}

void TActionLink::SetAction(TBasicAction* Value)
{
    if (Value == FAction)
        return;
    // Unregistering leaves FAction null, so a null Value simply detaches the link.
    if (FAction)
        FAction->UnRegisterChanges(this);
    if (Value)
        Value->RegisterChanges(this);
}

bool TActionLink::Execute()
{
    return FAction && FAction->Execute();
}

bool TActionLink::Update()
{
    return FAction && FAction->Update();
}

void TActionLink::Change()
{
    if (FOnChange)
        FOnChange(FAction);
}

// ---- TControlActionLink --------------------------------------------------------------------

bool TControlActionLink::IsCaptionLinked() const
{
    return TActionLink::IsCaptionLinked() && FClient->Text() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() const
{
    return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}

bool TControlActionLink::IsHintLinked() const
{
    return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}

bool TControlActionLink::IsVisibleLinked() const
{
    return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}

void TControlActionLink::SetCaption(const std::string& Value)
{
    // With the action going from "Open" to "Save", a client showing "Open" follows, while one
    // showing "Load" keeps its own text.
    if (IsCaptionLinked())
        FClient->SetText(Value);
}

void TControlActionLink::SetEnabled(bool Value)
{
    // The link is judged by value at each change, not remembered. If the action is enabled and the
    // control is not, disabling the action passes the control by; enabling it again finds both
    // false and enables the control.
    if (IsEnabledLinked())
        FClient->SetEnabled(Value);
}

void TControlActionLink::SetHint(const std::string& Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(Value);
}

// ---- TMenuActionLink ---------------------------------------------------------------------

bool TMenuActionLink::IsCaptionLinked() const
{
    // Captions are matched with AnsiSameCaption, not by plain equality as in the control link.
    return TActionLink::IsCaptionLinked() && AnsiSameCaption(FClient->Caption(), CustomAction()->Caption());
}

bool TMenuActionLink::IsCheckedLinked() const
{
    return TActionLink::IsCheckedLinked() && FClient->Checked() == CustomAction()->Checked();
}

bool TMenuActionLink::IsEnabledLinked() const
{
    return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}

bool TMenuActionLink::IsHintLinked() const
{
    return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}

bool TMenuActionLink::IsImageIndexLinked() const
{
    return TActionLink::IsImageIndexLinked() && FClient->ImageIndex() == CustomAction()->ImageIndex();
}

bool TMenuActionLink::IsShortCutLinked() const
{
    return TActionLink::IsShortCutLinked() && FClient->ShortCut() == CustomAction()->ShortCut();
}

bool TMenuActionLink::IsVisibleLinked() const
{
    return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}

void TMenuActionLink::SetCaption(const std::string& Value)
{
    if (IsCaptionLinked())
        FClient->SetCaption(Value);
}

void TMenuActionLink::SetChecked(bool Value)
{
    // When AutoCheck flips the action from false to true, an item that is still unchecked matches
    // the old state and becomes checked.
    if (IsCheckedLinked())
        FClient->SetChecked(Value);
}

void TMenuActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked())
        FClient->SetEnabled(Value);
}

void TMenuActionLink::SetHint(const std::string& Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
}

void TMenuActionLink::SetImageIndex(int Value)
{
    if (IsImageIndexLinked())
        FClient->SetImageIndex(Value);
}

void TMenuActionLink::SetShortCut(TShortCut Value)
{
    // An item given a shortcut of its own differs from the action's old one and keeps it.
    if (IsShortCutLinked())
        FClient->SetShortCut(Value);
}

void TMenuActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(Value);
}
