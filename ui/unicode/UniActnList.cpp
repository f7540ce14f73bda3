/*
 * Keeps an action's wide caption and hint in step with its ANSI texts, and answers both the old
 * and the new text while a change is being told. The free routines look up the helper and go
 * through it, or convert to and from ANSI for a plain action. Write records the old text and the
 * expected ANSI form in a TSide, then runs the ANSI setter; reads made from inside that setter
 * consult the same TSide to choose their answer. Copying between actions goes through the same
 * routines.
 */
#include "ui/unicode/UniActnList.h"

#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "ui/unicode/UniControls.h"

// ---- TCustomActionHelper -------------------------------------------------------------------

TCustomActionHelper::TCustomActionHelper(TCustomAction* AAction) : TComponent(AAction), FAction(AAction) {}

std::wstring TCustomActionHelper::Read(TSide& Side, const std::string& Ansi)
{
    // Holds from the start of a write until the action stores the new ANSI text. After that the
    // two ANSI texts agree and the synced value is answered, even though Setting is still on.
    if (Writing(Side, Ansi))
        return Side.Previous;
    return SyncedWideValue(Side.Wide, Ansi);
}

std::wstring TCustomActionHelper::NewText(const TSide& Side, const std::string& Ansi, const std::wstring& Value)
{
    // The stored wide text is already the written one when the ANSI setter tells the links of
    // the written ANSI text; while the forced empty change is told, the ANSI text still is the
    // written one and Value (empty) is what the clients are to show.
    return Writing(Side, Ansi) ? Side.Wide : Value;
}

void TCustomActionHelper::Write(TSide& Side, const std::wstring& Value, const std::string& Ansi, TAnsiSetter Setter)
{
    // Must come before PendingAnsi and Setting change, because Read's answer depends on both.
    Side.Previous = Read(Side, Ansi);
    Side.PendingAnsi = UniWideToAnsi(Value);
    Side.Setting = true;
    // Ends the write even when the setter or a link throws; otherwise later reads could go on
    // answering the old text.
    struct Reset
    {
        bool& Setting;
        ~Reset() { Setting = false; }
    } reset{Side.Setting};
    TCustomAction* action = FAction;
    StoreSyncedWideValue(Value, Side.Wide, Ansi,
                         [&Side, action, Setter](TObject*, const std::string& Text) {
                             // The forced change: the clients were shown an empty text, which
                             // is what they show from now on until the written one arrives.
                             if (Text.empty() && !Side.PendingAnsi.empty())
                                 Side.Previous.clear();
                             (action->*Setter)(Text);
                         },
                         FAction);
}

void TCustomActionHelper::SetCaption(const std::wstring& Value)
{
    // A copy, since the setter changes the action's caption while Write still uses the old one.
    std::string ansi = FAction->Caption();
    // Naming TCustomAction picks the ANSI setter; TUniAction's own SetCaption would lead back
    // here.
    Write(FCaption, Value, ansi, &TCustomAction::SetCaption);
}

void TCustomActionHelper::SetHint(const std::wstring& Value)
{
    std::string ansi = FAction->Hint();
    Write(FHint, Value, ansi, &TCustomAction::SetHint);
}

// ---- Routines ------------------------------------------------------------------------------

TCustomActionHelper* FindActionHelper(TCustomAction* Action)
{
    Assert(Action != nullptr, "FindActionHelper needs an action");
    if (!dynamic_cast<IWideAction*>(Action))
        return nullptr;
    for (int i = 0; i < Action->ComponentCount(); ++i)
        if (auto* helper = dynamic_cast<TCustomActionHelper*>(Action->Components(i)))
            return helper;
    // The action becomes the owner, so the loop above finds this helper on the next call and no
    // second one is made.
    return new TCustomActionHelper(Action);
}

std::wstring GetActionWideCaption(TCustomAction* Action)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        return helper->Caption();
    return UniAnsiToWide(Action->Caption());
}

std::wstring GetActionWideHint(TCustomAction* Action)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        return helper->Hint();
    return UniAnsiToWide(Action->Hint());
}

void SetActionWideCaption(TCustomAction* Action, const std::wstring& Value)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        helper->SetCaption(Value);
    else
        Action->SetCaption(UniWideToAnsi(Value));
}

void SetActionWideHint(TCustomAction* Action, const std::wstring& Value)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        helper->SetHint(Value);
    else
        Action->SetHint(UniWideToAnsi(Value));
}

std::wstring GetActionNewCaption(TCustomAction* Action, const std::wstring& Value)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        return helper->NewCaption(Value);
    return Value;
}

std::wstring GetActionNewHint(TCustomAction* Action, const std::wstring& Value)
{
    if (TCustomActionHelper* helper = FindActionHelper(Action))
        return helper->NewHint(Value);
    return Value;
}

void AssignWideTexts(TCustomAction* Action, TPersistent* Source)
{
    // Through the wide setters: a wide action keeps texts that have no ANSI form.
    if (auto* action = dynamic_cast<TCustomAction*>(Source)) {
        // A plain source gives its widened ANSI text. A Source that is null, or neither action nor
        // control, leaves both texts alone.
        SetActionWideCaption(Action, GetActionWideCaption(action));
        SetActionWideHint(Action, GetActionWideHint(action));
    } else if (auto* control = dynamic_cast<TControl*>(Source)) {
        SetActionWideCaption(Action, GetControlWideText(control));
        SetActionWideHint(Action, GetControlWideHint(control));
    }
}

// ---- TUniAction ----------------------------------------------------------------------------

void TUniAction::Assign(TPersistent* Source)
{
    TCustomAction::Assign(Source);
    // After the inherited copy, so that the wide texts have the last word.
    AssignWideTexts(this, Source);
}

const TPropList& TUniAction::PublishedProperties() const
{
    static const TPropList List = InheritProperties(TCustomAction::PublishedProperties(), {
        WideStringProp<TUniAction>("Caption", &TUniAction::Caption, &TUniAction::SetCaption, std::wstring()),
        WideStringProp<TUniAction>("Hint", &TUniAction::Hint, &TUniAction::SetHint, std::wstring()),
    });
    return List;
}

void TUniAction::DefineProperties(TFiler* Filer)
{
    TCustomAction::DefineProperties(Filer);
    AddWideFormProperties(Filer, this);
}
