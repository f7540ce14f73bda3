/*
 * Shows Oracle server errors in a modal dialog that takes over the application's exception
 * handler. One process-wide form is created on installation and reused: an incoming native error
 * is copied into it, shown, and dropped when the dialog ends, while other exceptions go on to the
 * handler that was there before. The collapsible details part steps through the messages held by
 * the copied error. Installing and uninstalling must be paired, because the form keeps the handler
 * that is to be put back.
 */
#include "oracle/OciLibErrorDlg.h"

#include "framework/SysUtils.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibWrapper.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmDkPanels.h"
#include "ui/theme/ThmTovikLabel.h"
#include "ui/theme/TovikThmEdit.h"
#include "ui/theme/TovikThmMemo.h"

namespace {

constexpr int kClientWidth = 438;
// Height with the details open: 116 for the message area, 32 for the buttons and 106 for the
// details.
constexpr int kClientHeight = 254;
constexpr int kDetailsHeight = 106;
constexpr int kButtonsHeight = 32;

// Null while the dialog is not installed; the handler set by InstallErrorDialog reads it at each
// call.
TOciLibErrorFrm* ErrorFrm = nullptr;
std::function<void()> ShowHook;

TThmToolWindow* NewPanel(TWinControl* Parent, const char* Name, TAlign Align, int Width, int Height)
{
    auto* panel = new TThmToolWindow(Parent);
    panel->SetName(Name);
    panel->SetParent(Parent);
    panel->SetClientAreaSize(Width, Height);
    panel->SetAlign(Align);
    return panel;
}

// Parent is also passed as the owner, which frees the control, so callers keep plain pointers and
// never delete them.
template <class T>
T* Place(TWinControl* Parent, const char* Name, int X, int Y, int W, int H)
{
    auto* control = new T(Parent);
    control->SetName(Name);
    control->SetParent(Parent);
    control->SetBounds(X, Y, W, H);
    return control;
}

TThmTovikLabel* NewLabel(TWinControl* Parent, const char* Name, const char* Caption, int X, int Y)
{
    auto* label = Place<TThmTovikLabel>(Parent, Name, X, Y, 80, 13);
    label->SetCaption(Caption);
    return label;
}

TThmButton* NewButton(TWinControl* Parent, const char* Name, const char* Caption, int X, int Y)
{
    auto* button = Place<TThmButton>(Parent, Name, X, Y, 75, 24);
    button->SetAutoSize(false);
    button->SetBounds(X, Y, 75, 24);
    button->SetButtonStyle(bsFlat);
    button->SetCaption(Caption);
    return button;
}

TThmTovikEdit* NewField(TWinControl* Parent, const char* Name, int X, int Y, int W)
{
    auto* edit = Place<TThmTovikEdit>(Parent, Name, X, Y, W, 21);
    edit->SetReadOnly(true);
    return edit;
}

} // namespace

// Builds the controls in code with the details open, records that full height and the plain button
// caption, then collapses. The last call therefore has to follow both records.
TOciLibErrorFrm::TOciLibErrorFrm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("OciLibErrorFrm");
    SetCaption("OracleErrorMessage");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);

    // Bottom panels are stacked from the bottom up in the order they are aligned.
    DetailsPanel = NewPanel(this, "DetailsPanel", alBottom, kClientWidth, kDetailsHeight);
    ButtonPanel = NewPanel(this, "ButtonPanel", alBottom, kClientWidth, kButtonsHeight);
    BasicPanel = NewPanel(this, "BasicPanel", alClient, kClientWidth, kClientHeight - kDetailsHeight - kButtonsHeight);
    IconPanel = NewPanel(BasicPanel, "IconPanel", alClient, kClientWidth, kClientHeight - kDetailsHeight - kButtonsHeight);

    IconImage = Place<TPaintBox>(IconPanel, "IconImage", 4, 8, 31, 31);
    IconImage->SetOnPaint([this](TObject* Sender) { IconImagePaint(Sender); });
    ErrorText = NewLabel(IconPanel, "ErrorText", "", 38, 8);
    ErrorText->SetWordWrap(true);
    // An ampersand in a server message is shown as it is instead of underlining the next letter.
    ErrorText->SetShowAccelChar(false);
    ErrorText->SetBounds(38, 8, 398, 13);

    DetailsBtn = NewButton(ButtonPanel, "DetailsBtn", "詳細", kClientWidth - 166, 4);
    DetailsBtn->SetAnchors(akTop | akRight);
    DetailsBtn->SetOnClick([this](TObject* Sender) { DetailsBtnClick(Sender); });
    OKBtn = NewButton(ButtonPanel, "OKBtn", "OK", kClientWidth - 83, 4);
    OKBtn->SetAnchors(akTop | akRight);
    // The modal result alone closes the dialog, so the button needs no click handler.
    OKBtn->SetModalResult(mrOk);

    NativeLabel = NewLabel(DetailsPanel, "NativeLabel", "Server Error:", 8, 8);
    NativeResult = NewField(DetailsPanel, "NativeResult", 84, 5, 56);
    NativeResult->SetText("00000");
    Label1 = NewLabel(DetailsPanel, "Label1", "Server Object:", 152, 8);
    ServerObject = NewField(DetailsPanel, "ServerObject", 238, 5, 192);
    DbMessageText = Place<TThmTovikMemo>(DetailsPanel, "DbMessageText", 8, 30, 422, 44);
    DbMessageText->SetReadOnly(true);
    BackBtn = NewButton(DetailsPanel, "BackBtn", "Back", 8, 78);
    BackBtn->SetOnClick([this](TObject* Sender) { BackBtnClick(Sender); });
    NextBtn = NewButton(DetailsPanel, "NextBtn", "Next", 87, 78);
    NextBtn->SetOnClick([this](TObject* Sender) { NextBtnClick(Sender); });

    FFullHeight = ClientHeight();
    // Kept without arrows, since ToggleDetails builds each new caption from it; reading the button
    // instead would pile the arrows up.
    FDetailsCaption = DetailsBtn->Caption();
    // Without a first width the first resize would move everything by the whole width.
    FLastWidth = kClientWidth;
    SetOnResize([this](TObject* Sender) { FormResize(Sender); });
    ToggleDetails();
}

TOciLibErrorFrm::~TOciLibErrorFrm() = default;

void TOciLibErrorFrm::IconImagePaint(TObject*)
{
    // The icon's transparent parts show the panel behind the image.
    PaintParentBackground(IconImage, IconImage->Canvas()->Handle(), RECT{0, 0, IconImage->Width(), IconImage->Height()});
    // A system icon loaded without a module handle is shared, so it must not be destroyed here.
    DrawIconEx(IconImage->Canvas()->Handle(), 0, 0, LoadIconA(nullptr, MAKEINTRESOURCEA(32513) /* IDI_ERROR */), 31, 31, 0,
               nullptr, DI_NORMAL);
}

// Flips the details between hidden and shown, taking the panel's present visibility as the state.
// Collapsing cuts the client height at the panel's top edge, 148 of 254 in the initial layout;
// expanding restores the full height and starts again at the first message.
void TOciLibErrorFrm::ToggleDetails()
{
    // Makes FormResize ignore the size changes made here; the guard below clears the flag even if
    // a call throws.
    FToggling = true;
    struct Done
    {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FToggling};
    const bool collapse = DetailsPanel->Visible();
    SetClientHeight(collapse ? DetailsPanel->Top() : FFullHeight);
    DetailsPanel->SetVisible(!collapse);
    DetailsBtn->SetCaption(collapse ? Format("%s >>", FDetailsCaption.c_str())
                                    : Format("<< %s", FDetailsCaption.c_str()));
    if (!collapse)
        ShowMessageAt(0);
}

// Index counts from 0. With three messages, index 0 enables only Next, 1 enables both buttons and
// 2 only Back.
void TOciLibErrorFrm::ShowMessageAt(int Index)
{
    FMessageIndex = Index;
    const int count = FError ? FError->ErrorCount() : 0;
    BackBtn->SetEnabled(Index > 0);
    NextBtn->SetEnabled(Index < count - 1);
    // Reached when the details are opened with no error held, or when the error has no messages:
    // the fields are blanked and, at index 0, both buttons are off.
    if (Index < 0 || Index >= count) {
        DbMessageText->SetText("");
        NativeResult->SetText("");
        ServerObject->SetText("");
        return;
    }
    const TOCIErrorMessage& message = FError->Errors(Index);
    DbMessageText->SetText(message.Message());
    std::string code = std::to_string(message.ErrorCode());
    // Pads to five digits, so 942 becomes "00942"; longer codes stay whole.
    if (code.size() < 5)
        code.insert(0, 5 - code.size(), '0');
    NativeResult->SetText(code);
    ServerObject->SetText(message.ObjName());
}

void TOciLibErrorFrm::DetailsBtnClick(TObject*)
{
    ToggleDetails();
}

void TOciLibErrorFrm::BackBtnClick(TObject*)
{
    ShowMessageAt(FMessageIndex - 1);
}

void TOciLibErrorFrm::NextBtnClick(TObject*)
{
    ShowMessageAt(FMessageIndex + 1);
}

// Widens the two stretching fields by the change in client width: from 438 to 500, the object
// field grows from 192 to 254 and the message from 422 to 484. A change skipped while toggling is
// not recorded, so the next resize still includes it.
void TOciLibErrorFrm::FormResize(TObject*)
{
    if (FToggling || ClientWidth() == FLastWidth)
        return;
    const int delta = ClientWidth() - FLastWidth;
    ServerObject->SetWidth(ServerObject->Width() + delta);
    DbMessageText->SetWidth(DbMessageText->Width() + delta);
    FLastWidth = ClientWidth();
}

// Blocks until the dialog is closed. It works on its own copy, so browsing the messages does not
// depend on the caller's exception object.
void TOciLibErrorFrm::ShowError(const EOCINativeError& Error)
{
    FError = std::make_unique<EOCINativeError>(Error);
    // Forgotten however the showing ends: an error left behind would send every later one past
    // the dialog.
    struct Forget
    {
        std::unique_ptr<EOCINativeError>& Error;
        ~Forget() { Error.reset(); }
    } forget{FError};
    ErrorText->SetCaption(Error.Message());
    // The details may still be open from the previous error; when collapsed, they are filled on
    // opening.
    if (DetailsPanel->Visible())
        ShowMessageAt(0);
    // Runs once the form is filled but before the modal loop, which would otherwise hold it back
    // until closing.
    if (ShowHook)
        ShowHook();
    ShowModal();
}

void TOciLibErrorFrm::ApplicationException(TObject* Sender, const Exception& E)
{
    const auto* native = dynamic_cast<const EOCINativeError*>(&E);
    // A held error means the dialog is already up, so a second native error raised meanwhile takes
    // the ordinary route instead of nesting dialogs or replacing the copy being read.
    if (native && !FError && !Application->Terminated()) {
        ShowError(*native);
        return;
    }
    if (FPreviousHandler)
        FPreviousHandler(Sender, E);
    else
        Application->ShowException(E);
}

TOciLibErrorFrm* OciLibErrorFrm()
{
    return ErrorFrm;
}

void InstallErrorDialog()
{
    // A repeated call must stop here: it would save this dialog's own handler as the previous one,
    // and forwarding would then never end.
    if (ErrorFrm)
        return;
    // Created without an owner, so UninstallErrorDialog has to delete it.
    ErrorFrm = new TOciLibErrorFrm(nullptr);
    ErrorFrm->SetPreviousHandler(Application->OnException());
    Application->SetOnException([](TObject* Sender, const Exception& E) {
        ErrorFrm->ApplicationException(Sender, E);
    });
}

void UninstallErrorDialog()
{
    if (!ErrorFrm)
        return;
    // The handler goes back before the form is deleted, because the installed one dereferences
    // ErrorFrm.
    Application->SetOnException(ErrorFrm->PreviousHandler());
    delete ErrorFrm;
    ErrorFrm = nullptr;
}

// Only fills the database unit's hook; the form is created and the handler replaced when that hook
// is called.
void InstallOciLibErrorDialog()
{
    OCIDatabaseHooks().InstallErrorDialog = InstallErrorDialog;
}

void SetOciLibErrorShowHook(std::function<void()> Hook)
{
    ShowHook = std::move(Hook);
}
