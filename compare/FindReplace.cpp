/*
 * Builds one modal search dialog and carries its answers back to the caller. ShowFindDialog
 * creates the form on first use, stores it in the global FindForm and uses it again on later
 * calls, so control states last from one showing to the next. The constructor lays out the full
 * find-and-replace form, and SetFindOnlyLayout then has to run before the dialog is centred,
 * because it changes the height. The destructor resets the global, so a later call builds a new
 * form.
 */
#include "compare/FindReplace.h"

TFindForm* FindForm = nullptr;

namespace {

// Left and Top count from Parent, so controls placed in a group box use that box's coordinates,
// not the form's.
template <class C>
C* Place(TWinControl* Parent, int Left, int Top, int Width, int Height)
{
    auto* control = new C(Parent);
    control->SetBounds(Left, Top, Width, Height);
    control->SetParent(Parent);
    return control;
}

} // namespace

TFindForm::TFindForm(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetCaption("\x8C\x9F\x8D\xF5");  // 検索
    SetBounds(Left(), Top(), 304, 231);
    // The owner may be a component without a font, such as Application; the form then keeps its
    // own.
    if (auto* owner = dynamic_cast<TControl*>(AOwner))
        SetFont(owner->Font());

    FFindEdit = Place<TEdit>(this, 88, 14, 190, 21);
    FFindEdit->SetOnChange([this](TObject* Sender) { FindEditChange(Sender); });
    FFindLabel = new TLabel(this);
    FFindLabel->SetParent(this);
    FFindLabel->SetBounds(15, 17, FFindLabel->Width(), FFindLabel->Height());
    FFindLabel->SetCaption("\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1:");  // 検索文字列:
    FFindLabel->SetFocusControl(FFindEdit);

    FReplaceEdit = Place<TEdit>(this, 88, 41, 190, 21);
    FReplaceLabel = new TLabel(this);
    FReplaceLabel->SetParent(this);
    FReplaceLabel->SetBounds(15, 44, FReplaceLabel->Width(), FReplaceLabel->Height());
    FReplaceLabel->SetCaption("&Replace with:");
    FReplaceLabel->SetFocusControl(FReplaceEdit);

    FOptionsGroup = Place<TGroupBox>(this, 15, 72, 148, 84);
    FOptionsGroup->SetCaption("Options");
    FCaseSensitive = Place<TCheckBox>(FOptionsGroup, 12, 19, 120, 18);
    FCaseSensitive->SetCaption("&Case Sensitive");
    FWholeWord = Place<TCheckBox>(FOptionsGroup, 12, 39, 120, 18);
    FWholeWord->SetCaption("&Whole Words Only");
    FPrompt = Place<TCheckBox>(FOptionsGroup, 12, 59, 120, 18);
    FPrompt->SetCaption("&Prompt on Replace");
    FPrompt->SetChecked(true);

    FDirectionGroup = Place<TGroupBox>(this, 176, 72, 102, 84);
    FDirectionGroup->SetCaption("\x8C\x9F\x8D\xF5\x95\xFB\x8C\xFC");  // 検索方向
    FForward = Place<TRadioButton>(FDirectionGroup, 12, 26, 80, 18);
    FForward->SetCaption("\x8E\x9F\x8C\x9F\x8D\xF5");  // 次検索
    FForward->SetChecked(true);
    FBackward = Place<TRadioButton>(FDirectionGroup, 12, 47, 80, 18);
    FBackward->SetCaption("\x91\x4F\x8C\x9F\x8D\xF5");  // 前検索

    FFindButton = Place<TButton>(this, 15, 165, 75, 25);
    FFindButton->SetCaption("\x8C\x9F\x8D\xF5\x8A\x4A\x8E\x6E");  // 検索開始
    FFindButton->SetDefault(true);
    // Both action buttons start disabled because the edit starts empty; FindEditChange enables
    // them.
    FFindButton->SetEnabled(false);
    FFindButton->SetModalResult(mrOk);
    FReplaceAllButton = Place<TButton>(this, 111, 165, 75, 25);
    FReplaceAllButton->SetCaption("Replace &All");
    FReplaceAllButton->SetEnabled(false);
    // A result other than mrOk, so ShowFindDialog would treat this button as no search.
    FReplaceAllButton->SetModalResult(mrYes);
    FCancelButton = Place<TButton>(this, 204, 165, 75, 25);
    FCancelButton->SetCaption("\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B");  // キャンセル
    FCancelButton->SetCancel(true);
    FCancelButton->SetModalResult(mrCancel);
}

TFindForm::~TFindForm()
{
    if (FindForm == this)
        FindForm = nullptr;
}

void TFindForm::FindEditChange(TObject* Sender)
{
    // Only an empty text disables the buttons; a pattern of blanks counts as text.
    bool any = !FFindEdit->Text().empty();
    FFindButton->SetEnabled(any);
    FReplaceAllButton->SetEnabled(any);
}

// Uses fixed positions instead of offsets, so repeating it at every showing does no harm. Nothing
// here restores the full layout. The direction group moves into the row of the hidden replace edit
// and ends at 41 + 65 = 106, above the buttons at 119.
void TFindForm::SetFindOnlyLayout()
{
    FDirectionGroup->SetBounds(FFindEdit->Left(), 41, FDirectionGroup->Width(), 65);
    FForward->SetTop(19);
    FBackward->SetTop(39);
    FFindButton->SetBounds(63, 119, FFindButton->Width(), FFindButton->Height());
    FCancelButton->SetBounds(156, 119, FCancelButton->Width(), FCancelButton->Height());
    SetHeight(182);
    FReplaceAllButton->Hide();
    FReplaceLabel->Hide();
    FReplaceEdit->Hide();
    FOptionsGroup->Hide();
}

bool ShowFindDialog(TCustomForm* CallingForm, TFindInfo& Info)
{
    if (!FindForm) {
        TComponent* owner = Application->MainForm();
        if (!owner)
            owner = Application;
        FindForm = CreateForm<TFindForm>(owner);
    }
    FindForm->SetCallingForm(CallingForm);
    TEdit* edit = FindForm->FindEdit();
    // With an empty Pattern the text of the previous search stays in the edit.
    if (!Info.Pattern.empty()) {
        edit->SetText(Info.Pattern);
        edit->SelectAll();
    }
    FindForm->SetFindOnlyLayout();
    FindForm->SetActiveControl(edit);
    // Half the size difference is added to the caller's corner: a caller at Left 100 with Width
    // 804 puts the 304 wide dialog at 100 + 500 / 2 = 350. Without a caller the dialog stays where
    // it was.
    if (CallingForm)
        FindForm->SetBounds(CallingForm->Left() + (CallingForm->Width() - FindForm->Width()) / 2,
                            CallingForm->Top() + (CallingForm->Height() - FindForm->Height()) / 2,
                            FindForm->Width(), FindForm->Height());
    if (FindForm->ShowModal() != mrOk)
        return false;
    Info.Pattern = edit->Text();
    // The check box asks the opposite question, hence the negation. The options group is hidden in
    // this layout, but its boxes are still read.
    Info.IgnoreCase = !FindForm->CaseSensitiveCheck()->Checked();
    Info.WholeWord = FindForm->WholeWordCheck()->Checked();
    Info.Forward = FindForm->ForwardRadio()->Checked();
    return true;
}
