/*
 * Carries a hint action's wide text through assignment, its published property list and the form's
 * stored data.
 */
#include "ui/unicode/UniStdActns.h"

#include "support/UniClasses.h"

void TUniHintAction::Assign(TPersistent* Source)
{
    TPersistent::Assign(Source);
    // Comes after the base assign, so the wide texts are written last.
    AssignWideTexts(this, Source);
}

const TPropList& TUniHintAction::PublishedProperties() const
{
    static const TPropList List = InheritProperties(THintAction::PublishedProperties(), {
        WideStringProp<TUniHintAction>("Hint", &TUniHintAction::Hint, &TUniHintAction::SetHint, std::wstring()),
    });
    return List;
}

void TUniHintAction::DefineProperties(TFiler* Filer)
{
    THintAction::DefineProperties(Filer);
    AddWideFormProperties(Filer, this);
}
