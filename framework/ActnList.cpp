#include "framework/ActnList.h"

#include <algorithm>

// ---- TBasicAction --------------------------------------------------------------------------

TBasicAction::~TBasicAction()
{
    // Before the component's free notifications: a client told of the action's end finds its
    // link already without an action instead of calling back into one half destroyed.
    for (TActionLink* link : FClients)
        link->FAction = nullptr;
    FClients.clear();
}

template <class F> void TBasicAction::TellClients(F Tell)
{
    std::vector<TActionLink*> links = FClients;
    for (TActionLink* link : links)
        if (std::find(FClients.begin(), FClients.end(), link) != FClients.end())
            Tell(link);
}

bool TBasicAction::Execute()
{
    if (!FOnExecute)
        return false;
    FOnExecute(this);
    return true;
}

bool TBasicAction::Update()
{
    if (!FOnUpdate)
        return false;
    FOnUpdate(this);
    return true;
}

void TBasicAction::Change()
{
    TellClients([](TActionLink* l) { l->Change(); });
}

void TBasicAction::SetOnExecute(TComparableNotifyEvent Value)
{
    if (Value == FOnExecute)
        return;
    TellClients([&](TActionLink* l) { l->SetOnExecute(Value); });
    FOnExecute = std::move(Value);
}

void TBasicAction::RegisterChanges(TActionLink* Link)
{
    if (!Link || Link->FAction == this)
        return;
    if (Link->FAction)
        Link->FAction->UnRegisterChanges(Link);
    Link->FAction = this;
    FClients.push_back(Link);
}

void TBasicAction::UnRegisterChanges(TActionLink* Link)
{
    std::erase(FClients, Link);
    if (Link && Link->FAction == this)
        Link->FAction = nullptr;
}

// ---- TCustomAction -------------------------------------------------------------------------

template <class V, class F> void TCustomAction::SetProperty(V& Field, const V& Value, F Tell)
{
    if (Field == Value)
        return;
    // Told before the value is stored: a link compares its client with the old value.
    TellClients(Tell);
    Field = Value;
}

bool TCustomAction::Execute()
{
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
    bool canShow = true;
    if (FOnHint)
        FOnHint(HintStr, canShow);
    return canShow;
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
