// The find dialog. It is laid out for find and replace but shown by the program in its
// find-only layout.
#pragma once

#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include <string>

// The result window's find settings.
struct TFindInfo
{
    std::string Pattern;
    bool Forward = false;
    bool IgnoreCase = false;
    bool WholeWord = false;
};

class TFindForm : public TForm
{
public:
    explicit TFindForm(TComponent* AOwner);
    ~TFindForm() override;
    std::string ClassName() const override { return "TFindForm"; }

    // Hides the replace controls and options and shrinks the dialog around the rest.
    void SetFindOnlyLayout();

    TEdit* FindEdit() const { return FFindEdit; }
    TEdit* ReplaceEdit() const { return FReplaceEdit; }
    TLabel* FindLabel() const { return FFindLabel; }
    TLabel* ReplaceLabel() const { return FReplaceLabel; }
    TGroupBox* OptionsGroup() const { return FOptionsGroup; }
    TCheckBox* CaseSensitiveCheck() const { return FCaseSensitive; }
    TCheckBox* WholeWordCheck() const { return FWholeWord; }
    TCheckBox* PromptCheck() const { return FPrompt; }
    TGroupBox* DirectionGroup() const { return FDirectionGroup; }
    TRadioButton* ForwardRadio() const { return FForward; }
    TRadioButton* BackwardRadio() const { return FBackward; }
    TButton* FindButton() const { return FFindButton; }
    TButton* ReplaceAllButton() const { return FReplaceAllButton; }
    TButton* CancelButton() const { return FCancelButton; }

    // The form that opened the dialog last.
    TCustomForm* CallingForm() const { return FCallingForm; }
    void SetCallingForm(TCustomForm* Value) { FCallingForm = Value; }

private:
    void FindEditChange(TObject* Sender);

    TEdit* FFindEdit;
    TEdit* FReplaceEdit;
    TLabel* FFindLabel;
    TLabel* FReplaceLabel;
    TGroupBox* FOptionsGroup;
    TCheckBox* FCaseSensitive;
    TCheckBox* FWholeWord;
    TCheckBox* FPrompt;
    TGroupBox* FDirectionGroup;
    TRadioButton* FForward;
    TRadioButton* FBackward;
    TButton* FFindButton;
    TButton* FReplaceAllButton;
    TButton* FCancelButton;
    TCustomForm* FCallingForm = nullptr;
};

// The program's one find dialog, or nullptr before the first ShowFindDialog.
extern TFindForm* FindForm;

// Shows the find dialog modally, centred on CallingForm, with Info's pattern. On OK fills
// Info from the dialog and returns true; anything else returns false and leaves Info.
bool ShowFindDialog(TCustomForm* CallingForm, TFindInfo& Info);
