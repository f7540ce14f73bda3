// Actions: a command with its caption, hint and state in one place, and the links through
// which the controls and toolbar items that show it follow its changes.
//
// A link registers with its action and is told of each property change before the action
// stores the new value, so a link can still compare its client's value with the action's old
// one to decide whether the client follows the action ("linked"). An action that is freed
// detaches its links; a link that is freed unregisters itself.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Menus.h"

#include <string>
#include <vector>

class TActionLink;

// Sees the hint an action is about to show: it may change the text, and false refuses it.
using THintEvent = std::function<void(std::string& HintStr, bool& CanShow)>;

class TBasicAction : public TComponent
{
public:
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;
    std::string ClassName() const override { return "TBasicAction"; }

    // OnExecute when assigned, else the application is offered the action
    // (ApplicationExecuteAction); true when someone executed it.
    virtual bool Execute();
    // OnUpdate when assigned; true then.
    virtual bool Update();
    // Tells every link's OnChange that the action changed as a whole.
    virtual void Change();

    // Comparable, so that a client can tell whether its handler still is the action's.
    const TComparableNotifyEvent& OnExecute() const { return FOnExecute; }
    // A different handler is told to the links first.
    void SetOnExecute(TComparableNotifyEvent Value);
    const TNotifyEvent& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TNotifyEvent Value) { FOnUpdate = std::move(Value); }

    // A link joins (leaving its former action) or leaves the action's clients.
    void RegisterChanges(TActionLink* Link);
    void UnRegisterChanges(TActionLink* Link);
    int ClientCount() const { return static_cast<int>(FClients.size()); }

protected:
    // The links as they stand now: a link may unregister itself while it is told.
    std::vector<TActionLink*> Clients() const { return FClients; }

private:
    std::vector<TActionLink*> FClients;
    TComparableNotifyEvent FOnExecute;
    TNotifyEvent FOnUpdate;
};

// An action with the state its clients show. Each setter tells the links of a real change
// (the link's setter of that property), then stores the value.
class TCustomAction : public TBasicAction
{
public:
    using TBasicAction::TBasicAction;
    std::string ClassName() const override { return "TCustomAction"; }

    // With AutoCheck, Checked toggles first.
    bool Execute() override;

    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    // "short|long", as a control's.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // The hint a client is about to show goes through OnHint; false refuses it.
    virtual bool DoHint(std::string& HintStr);
    const THintEvent& OnHint() const { return FOnHint; }
    void SetOnHint(THintEvent Value) { FOnHint = std::move(Value); }

protected:
    // Into another TCustomAction: every property above and the events.
    void AssignTo(TPersistent* Dest) override;

private:
    // Tells each link through Tell of a real change, then stores Value.
    template <class V, class F> void SetProperty(V& Field, const V& Value, F Tell);

    bool FAutoCheck = false;
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    int FHelpContext = 0;
    std::string FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FVisible = true;
    THintEvent FOnHint;
};

// The application's hint as an action: whoever executes the action shows its Hint (the text
// it carries). The application executes one whenever its Hint changes.
class THintAction : public TCustomAction
{
public:
    using TCustomAction::TCustomAction;
    std::string ClassName() const override { return "THintAction"; }
};

// The client side of an action. The checks say whether the client follows a property of the
// action (here: whenever the action is a TCustomAction; OnExecute always); the setters, which
// do nothing here, are where a client's link applies a change it follows.
class TActionLink : public TObject
{
public:
    TActionLink() = default;
    ~TActionLink() override;
    std::string ClassName() const override { return "TActionLink"; }

    TBasicAction* Action() const { return FAction; }
    // Unregisters from the old action and registers with the new one.
    void SetAction(TBasicAction* Value);
    // The action's Execute and Update; false without an action.
    virtual bool Execute();
    virtual bool Update();
    // The action's Change: OnChange (with the action) when assigned.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    virtual void Change();

    virtual bool IsAutoCheckLinked() const { return IsCustomAction(); }
    virtual bool IsCaptionLinked() const { return IsCustomAction(); }
    virtual bool IsCheckedLinked() const { return IsCustomAction(); }
    virtual bool IsEnabledLinked() const { return IsCustomAction(); }
    virtual bool IsHelpContextLinked() const { return IsCustomAction(); }
    virtual bool IsHintLinked() const { return IsCustomAction(); }
    virtual bool IsImageIndexLinked() const { return IsCustomAction(); }
    virtual bool IsShortCutLinked() const { return IsCustomAction(); }
    virtual bool IsVisibleLinked() const { return IsCustomAction(); }
    virtual bool IsOnExecuteLinked() const { return FAction != nullptr; }

    virtual void SetAutoCheck(bool Value) {}
    virtual void SetCaption(const std::string& Value) {}
    virtual void SetChecked(bool Value) {}
    virtual void SetEnabled(bool Value) {}
    virtual void SetHelpContext(int Value) {}
    virtual void SetHint(const std::string& Value) {}
    virtual void SetImageIndex(int Value) {}
    virtual void SetShortCut(TShortCut Value) {}
    virtual void SetVisible(bool Value) {}
    virtual void SetOnExecute(const TComparableNotifyEvent& Value) {}

protected:
    friend class TBasicAction;
    // The action as a TCustomAction, or nullptr.
    TCustomAction* CustomAction() const { return dynamic_cast<TCustomAction*>(FAction); }
    bool IsCustomAction() const { return CustomAction() != nullptr; }

private:
    TBasicAction* FAction = nullptr;
    TNotifyEvent FOnChange;
};

// A client's SetAction: nullptr frees the client's link; else the link is made when missing
// (Make), joins Value and the client takes the action's state (Change: the action, and
// whether it is still loading, when the client then keeps what it has).
template <class L, class M, class C> void SetClientAction(L*& Link, TBasicAction* Value, M Make, C Change)
{
    if (!Value) {
        delete Link;
        Link = nullptr;
        return;
    }
    if (!Link)
        Link = Make();
    Link->SetAction(Value);
    Change(Value, (Value->ComponentState() & csLoading) != 0);
}

// A control's link: the control's text, enabled state, hint and visibility follow the
// action's caption, enabled state, hint and visibility while they are equal to them.
class TControlActionLink : public TActionLink
{
public:
    explicit TControlActionLink(TControl* AClient) : FClient(AClient) {}
    std::string ClassName() const override { return "TControlActionLink"; }

    TControl* Client() const { return FClient; }

    bool IsCaptionLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHintLinked() const override;
    bool IsVisibleLinked() const override;
    void SetCaption(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetVisible(bool Value) override;

protected:
    TControl* FClient;
};

// A menu item's link: the item's caption, check mark, state, hint, image, shortcut and
// visibility follow the action's while they are equal to them (the caption apart from
// mnemonic marks and case).
class TMenuActionLink : public TActionLink
{
public:
    explicit TMenuActionLink(TMenuItem* AClient) : FClient(AClient) {}
    std::string ClassName() const override { return "TMenuActionLink"; }

    TMenuItem* Client() const { return FClient; }

    bool IsCaptionLinked() const override;
    bool IsCheckedLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHintLinked() const override;
    bool IsImageIndexLinked() const override;
    bool IsShortCutLinked() const override;
    bool IsVisibleLinked() const override;
    void SetCaption(const std::string& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetImageIndex(int Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;

protected:
    TMenuItem* FClient;
};
