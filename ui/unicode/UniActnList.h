// Wide captions and hints for the framework's actions.
//
// An action that is an IWideAction owns one TCustomActionHelper, which keeps its wide caption
// and hint beside the action's ANSI ones (synced values: an ANSI text changed behind the wide
// one wins). The routines below read and write them for any action, falling back to the ANSI
// texts of a plain action.
//
// A write goes to the action's ANSI setter, whose links are told before the action stores the
// new ANSI text. While the write runs, a read answers the caption from before the write (what
// the clients still show, so a link can tell whether its client follows the action), and
// GetActionNewCaption answers the new wide caption, which a link gives its client in place of
// the ANSI text it was told. A wide text whose ANSI form equals the present one is written as
// an empty text first (the forced change), so the clients hear of it; they are then told the
// new text after an empty one.
#pragma once

#include "framework/ActnList.h"

#include <windows.h>

#include <string>

// Marks an action as wide; it has no operations.
class IWideAction
{
public:
    virtual ~IWideAction() = default;
};
// The identifier of the wide-action interface.
constexpr GUID IID_IWideAction = {0x59D0AE37, 0x8161, 0x4AD6, {0x91, 0x02, 0x14, 0xB2, 0x8E, 0x57, 0x61, 0xEB}};

// The wide texts of one wide action, owned by it.
class TCustomActionHelper : public TComponent
{
public:
    explicit TCustomActionHelper(TCustomAction* AAction);
    std::string ClassName() const override { return "TCustomActionHelper"; }

    TCustomAction* Action() const { return FAction; }

    // The wide caption: the one from before a write while the action's ANSI caption has not
    // reached the written one yet, else the stored one synced with the ANSI caption.
    std::wstring Caption() { return Read(FCaption, FAction->Caption()); }
    void SetCaption(const std::wstring& Value);
    std::wstring Hint() { return Read(FHint, FAction->Hint()); }
    void SetHint(const std::wstring& Value);

    const std::wstring& WideCaption() const { return FCaption.Wide; }
    bool SettingCaption() const { return FCaption.Setting; }
    const std::wstring& PreviousCaption() const { return FCaption.Previous; }
    const std::string& PendingAnsiCaption() const { return FCaption.PendingAnsi; }
    const std::wstring& WideHint() const { return FHint.Wide; }
    bool SettingHint() const { return FHint.Setting; }
    const std::wstring& PreviousHint() const { return FHint.Previous; }
    const std::string& PendingAnsiHint() const { return FHint.PendingAnsi; }

    // The text a client is to show while it is told of Ansi: the written wide text while a
    // write is under way and the action's ANSI text has not reached it, else Value.
    std::wstring NewCaption(const std::wstring& Value) const { return NewText(FCaption, FAction->Caption(), Value); }
    std::wstring NewHint(const std::wstring& Value) const { return NewText(FHint, FAction->Hint(), Value); }

private:
    struct TSide
    {
        std::wstring Wide;
        bool Setting = false;
        std::wstring Previous;
        std::string PendingAnsi;
    };
    using TAnsiSetter = void (TCustomAction::*)(const std::string&);

    static bool Writing(const TSide& Side, const std::string& Ansi) { return Side.Setting && Ansi != Side.PendingAnsi; }
    static std::wstring Read(TSide& Side, const std::string& Ansi);
    static std::wstring NewText(const TSide& Side, const std::string& Ansi, const std::wstring& Value);
    void Write(TSide& Side, const std::wstring& Value, const std::string& Ansi, TAnsiSetter Setter);

    TCustomAction* FAction;
    TSide FCaption, FHint;
};

// The helper of a wide action (made on first use), nullptr for a plain one. Action must not
// be nullptr (EAssertionFailed).
TCustomActionHelper* FindActionHelper(TCustomAction* Action);

std::wstring GetActionWideCaption(TCustomAction* Action);
std::wstring GetActionWideHint(TCustomAction* Action);
void SetActionWideCaption(TCustomAction* Action, const std::wstring& Value);
void SetActionWideHint(TCustomAction* Action, const std::wstring& Value);
// What a client told of the action's caption (Value, widened) is to show: see NewCaption.
std::wstring GetActionNewCaption(TCustomAction* Action, const std::wstring& Value);
std::wstring GetActionNewHint(TCustomAction* Action, const std::wstring& Value);
// The caption and hint of Source (an action, or a control's wide text and wide hint) become
// Action's, wide where Action is wide.
void AssignWideTexts(TCustomAction* Action, TPersistent* Source);

// An action with a wide caption and hint. Its ANSI texts stay reachable as TCustomAction's.
class TUniAction : public TCustomAction, public IWideAction
{
public:
    using TCustomAction::TCustomAction;
    std::string ClassName() const override { return "TUniAction"; }

    std::wstring Caption() { return GetActionWideCaption(this); }
    void SetCaption(const std::wstring& Value) { SetActionWideCaption(this, Value); }
    std::wstring Hint() { return GetActionWideHint(this); }
    void SetHint(const std::wstring& Value) { SetActionWideHint(this, Value); }

    void Assign(TPersistent* Source) override;
    const TPropList& PublishedProperties() const override;
    void DefineProperties(TFiler* Filer) override;
};
