// The wide hint action: what the Unicode application object executes in place of the
// framework's hint action, so that whoever shows the application's hint gets it whole.
#pragma once

#include "ui/unicode/UniActnList.h"

class TUniHintAction : public THintAction, public IWideAction
{
public:
    using THintAction::THintAction;
    std::string ClassName() const override { return "TUniHintAction"; }

    std::wstring Hint() { return GetActionWideHint(this); }
    void SetHint(const std::wstring& Value) { SetActionWideHint(this, Value); }

    // The persistent assign (Source's AssignTo), then the wide texts.
    void Assign(TPersistent* Source) override;
    const TPropList& PublishedProperties() const override;
    void DefineProperties(TFiler* Filer) override;
};
