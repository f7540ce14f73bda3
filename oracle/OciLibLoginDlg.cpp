/*
 * Builds the modal login form in code and moves login data between its fields, a
 * TOCICustomDatabase and the profiles in the registry. LoginDialog runs Execute on one shared
 * form, which OciLibLoginFrm makes when first asked. Execute fills the fields, picks and sizes a
 * page, shows the form and, on OK, either stores the login or changes the password. FDatabase is
 * set for the length of Execute, and the profile and storing methods work on it, so they must run
 * inside that call.
 */
#include "oracle/OciLibLoginDlg.h"

#include "framework/Dialogs.h"
#include "framework/Registry.h"
#include "framework/SysUtils.h"
#include "oracle/OciLibDatabase.h"

#include <initializer_list>

const char* const OCIProfilesKey = "\\Software\\Vantor\\VEDER\\OCIProfiles";

namespace {

TOciLibLoginFrm* gLoginFrm = nullptr;

constexpr int kClientWidth = 290;
constexpr int kFieldLeft = 104;
// 290 - 104 - 8 = 178, which leaves a margin of 8 at the right edge.
constexpr int kFieldWidth = kClientWidth - kFieldLeft - 8;
constexpr int kRowHeight = 28;
// Two rows of 28 make 56. The three optional panels add a row each, 84 in all, so the full page is
// 140 high.
constexpr int kStdHeight = 2 * kRowHeight;
// The page holds every panel of the login page; the new-password page is as tall.
constexpr int kPageHeight = kStdHeight + 3 * kRowHeight;
constexpr int kButtonStrip = 36;

// Parent becomes the owner as well as the visual parent, so the control is freed with it and the
// caller must not delete the result.
template <class C>
C* Place(TWinControl* Parent, int Left, int Top, int Width, int Height)
{
    auto* control = new C(Parent);
    control->SetBounds(Left, Top, Width, Height);
    control->SetParent(Parent);
    return control;
}

TPanel* Page(TWinControl* Parent, int Height)
{
    auto* panel = Place<TPanel>(Parent, 0, 0, kClientWidth, Height);
    panel->SetBevelOuter(bvNone);
    return panel;
}

// A caption left of its field, whose mnemonic focuses the field.
void FieldCaption(TWinControl* Parent, TWinControl* Field, const std::string& Text)
{
    auto* label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetCaption(Text);
    // The caption is set before the width and height are read back, so the label keeps the size it
    // has with its text.
    label->SetBounds(8, Field->Top() + 3, label->Width(), label->Height());
    label->SetFocusControl(Field);
}

TEdit* Field(TWinControl* Parent, int Top, const std::string& Text, bool Masked)
{
    auto* edit = Place<TEdit>(Parent, kFieldLeft, Top, kFieldWidth, 21);
    if (Masked)
        edit->SetPasswordChar('*');
    FieldCaption(Parent, edit, Text);
    return edit;
}

// Server "orcl" and user "scott" give "ORCL - scott": the user's case is kept. ReadProfiles and
// WriteProfile both build names here, so a saved profile is found again; a change of format would
// orphan the existing keys.
std::string ProfileName(const std::string& Server, const std::string& User)
{
    return AnsiUpperCase(Server) + " - " + User;
}

} // namespace

void TOciLibPickComboBox::WndProc(TMessage& Message)
{
    // Windows sends CBN_SELCHANGE when the user picks from the list, not when a program sets the
    // selection, so the index set by ReadProfiles loads no profile over the database's values. The
    // message is tested before the inherited handling can alter it, and Click follows once that
    // handling is done.
    const bool picked = Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == CBN_SELCHANGE;
    TComboBox::WndProc(Message);
    if (picked && !IsDestroying())
        Click();
}

TOciLibLoginFrm::TOciLibLoginFrm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("OciLibLoginFrm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Oracle8 Login");
    SetClientWidth(kClientWidth);
    SetClientHeight(kPageHeight + kButtonStrip);

    // Both pages lie at the same place on the form; Arrange shows one of them and hides the other.
    tbshtLogin = Page(this, kPageHeight);
    tbshtLogin->SetName("tbshtLogin");
    pnlStd = Page(tbshtLogin, kStdHeight);
    pnlStd->SetName("pnlStd");
    edtUserName = Field(pnlStd, 4, "&User :", false);
    edtPassword = Field(pnlStd, 4 + kRowHeight, "&Password :", true);

    pnlService = Page(tbshtLogin, kRowHeight);
    pnlService->SetName("pnlService");
    cmbbxService = Place<TComboBox>(pnlService, kFieldLeft, 4, kFieldWidth, 21);
    FieldCaption(pnlService, cmbbxService, "&Service :");

    pnlAuthMode = Page(tbshtLogin, kRowHeight);
    pnlAuthMode->SetName("pnlAuthMode");
    cmbbxAuthMode = Place<TComboBox>(pnlAuthMode, kFieldLeft, 4, kFieldWidth, 21);
    cmbbxAuthMode->SetStyle(csDropDownList);
    // In TOCIAuthentMode order: the index is the mode.
    for (const char* mode : {"Default", "SysDBA", "SysOPER"})
        cmbbxAuthMode->Items()->Add(mode);
    FieldCaption(pnlAuthMode, cmbbxAuthMode, "&Mode :");

    pnlProfile = Page(tbshtLogin, kRowHeight);
    pnlProfile->SetName("pnlProfile");
    // The combo gives up 25 of its width to the delete button: it ends at 104 + 153 = 257, and the
    // button runs from 261 to 282, level with the right edge of the other fields.
    cmbbxProfile = Place<TOciLibPickComboBox>(pnlProfile, kFieldLeft, 4, kFieldWidth - 25, 21);
    cmbbxProfile->SetOnClick([this](TObject* Sender) { cmbbxProfileClick(Sender); });
    FieldCaption(pnlProfile, cmbbxProfile, "P&rofile :");
    spdbttnDelProfile = Place<TButton>(pnlProfile, kFieldLeft + kFieldWidth - 21, 4, 21, 21);
    spdbttnDelProfile->SetCaption("-");
    spdbttnDelProfile->SetOnClick([this](TObject* Sender) { spdbttnDelProfileClick(Sender); });

    tbshtNewPassword = Page(this, kPageHeight);
    tbshtNewPassword->SetName("tbshtNewPassword");
    tbshtNewPassword->SetVisible(false);
    lblExpired1 = new TLabel(tbshtNewPassword);
    lblExpired1->SetParent(tbshtNewPassword);
    lblExpired1->SetShowAccelChar(false);
    lblExpired1->SetCaption("Your password has expired, please enter new.");
    lblExpired1->SetBounds(8, 8, lblExpired1->Width(), lblExpired1->Height());
    lblExpired2 = new TLabel(tbshtNewPassword);
    lblExpired2->SetParent(tbshtNewPassword);
    lblExpired2->SetShowAccelChar(false);
    lblExpired2->SetCaption("After that, retype it for verification purpose.");
    lblExpired2->SetBounds(8, 26, lblExpired2->Width(), lblExpired2->Height());
    edtNewPassword = Field(tbshtNewPassword, 56, "&New password :", true);
    edtVerify = Field(tbshtNewPassword, 56 + kRowHeight, "&Verify it :", true);
    // Both edits share the handler, because a change in either one can make or break the match.
    edtNewPassword->SetOnChange([this](TObject* Sender) { edtNewPasswordChange(Sender); });
    edtVerify->SetOnChange([this](TObject* Sender) { edtNewPasswordChange(Sender); });

    // OK spans 124 to 199 and Cancel 207 to 282, in line with the fields' right edge. The modal
    // results are what end ShowModal.
    btnOk = Place<TButton>(this, kClientWidth - 166, kPageHeight + 6, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->SetModalResult(mrOk);
    btnCancel = Place<TButton>(this, kClientWidth - 83, kPageHeight + 6, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    // The form's height follows the page and the shown panels.
    btnOk->SetAnchors(akRight | akBottom);
    btnCancel->SetAnchors(akRight | akBottom);
}

TOciLibLoginFrm::~TOciLibLoginFrm()
{
    // Another instance of the form may be destroyed without touching the shared pointer. Once the
    // shared one is gone, OciLibLoginFrm makes a new form instead of returning a dangling pointer.
    if (gLoginFrm == this)
        gLoginFrm = nullptr;
}

bool TOciLibLoginFrm::Execute(TOCICustomDatabase* Database, bool LoginMode)
{
    // Holds a reference to the member FDatabase, so the pointer is cleared on every way out,
    // including an exception from the database or the registry. The form outlives the call and
    // must not keep a database that may be gone.
    struct TForget
    {
        TOCICustomDatabase*& Database;
        ~TForget() { Database = nullptr; }
    } forget{FDatabase};
    FDatabase = Database;
    // The database decides which optional panels appear. Arrange and StoreLogin later go by the
    // same visibility, so it is set before either runs.
    const TOCILoginFields fields = Database->LoginFields();
    pnlService->SetVisible((fields & lfService) != 0);
    pnlAuthMode->SetVisible((fields & lfMode) != 0);
    pnlProfile->SetVisible((fields & lfProfile) != 0);

    edtUserName->SetText(Database->UserName());
    edtPassword->SetText(Database->Password());
    if (pnlService->Visible()) {
        Database->GetObjectsList(Database->DatabaseName(), cmbbxService->Items(), false, 0, "");
        cmbbxService->SetText(Database->ServerName());
    }
    if (pnlAuthMode->Visible())
        cmbbxAuthMode->SetItemIndex(Database->AuthentMode());
    if (pnlProfile->Visible())
        ReadProfiles();

    // Comes after the fields are filled, since the first focus depends on whether the user name is
    // empty.
    ShowFields(LoginMode);
    Arrange(LoginMode);
    const bool ok = ShowModal() == mrOk;
    if (ok) {
        if (LoginMode)
            StoreLogin();
        else
            Database->ChangePassword(edtNewPassword->Text());
    }
    // Lets waiting messages, such as repaints of the windows behind the dialog, be handled before
    // the caller goes on. FDatabase is still set here.
    Application->ProcessMessages();
    return ok;
}

void TOciLibLoginFrm::ReadProfiles()
{
    // The form is reused, so names from an earlier showing are dropped even when the profiles key
    // does not exist.
    cmbbxProfile->Items()->Clear();
    TRegistry registry(KEY_READ);
    if (registry.OpenKeyReadOnly(OCIProfilesKey))
        registry.GetKeyNames(cmbbxProfile->Items());
    // IndexOf gives -1 when the current login has no saved profile; the edit part is then emptied
    // too.
    cmbbxProfile->SetItemIndex(
        cmbbxProfile->Items()->IndexOf(ProfileName(FDatabase->ServerName(), FDatabase->UserName())));
    if (cmbbxProfile->ItemIndex() < 0)
        cmbbxProfile->SetText("");
}

void TOciLibLoginFrm::ShowFields(bool LoginMode)
{
    for (TWinControl* control : std::initializer_list<TWinControl*>{
             edtUserName, edtPassword, cmbbxService, cmbbxAuthMode, cmbbxProfile, spdbttnDelProfile})
        control->SetEnabled(LoginMode);
    edtNewPassword->SetEnabled(!LoginMode);
    edtVerify->SetEnabled(!LoginMode);
    // Clearing can fire edtNewPasswordChange, which disables OK, so the login mode enables the
    // button after this.
    edtNewPassword->Clear();
    edtVerify->Clear();
    if (LoginMode) {
        btnOk->SetEnabled(true);
        SetActiveControl(edtUserName->Text().empty() ? edtUserName : edtPassword);
    } else {
        for (TWinControl* control :
             std::initializer_list<TWinControl*>{edtUserName, edtPassword, cmbbxService, cmbbxProfile})
            control->SetText("");
        // Called directly because clearing an edit that is already empty need not report a change.
        // With both edits empty, OK starts disabled.
        edtNewPasswordChange(nullptr);
        SetActiveControl(edtNewPassword);
    }
}

// With only the profile panel shown besides the standard one, the tops are 0 and 56, the page is
// 84 high and the client area 84 + 36 = 120. The new-password page keeps the full 140, giving 176.
void TOciLibLoginFrm::Arrange(bool LoginMode)
{
    int height = kPageHeight;
    if (LoginMode) {
        height = 0;
        for (TPanel* panel : {pnlStd, pnlService, pnlAuthMode, pnlProfile})
            if (panel->Visible()) {
                panel->SetTop(height);
                height += panel->Height();
            }
        tbshtLogin->SetHeight(height);
    }
    tbshtLogin->SetVisible(LoginMode);
    tbshtNewPassword->SetVisible(!LoginMode);
    SetClientHeight(height + kButtonStrip);
}

// A hidden panel leaves the database's own value alone, as does a mode list with nothing selected.
// WriteProfile goes last because it reads the login back from the database.
void TOciLibLoginFrm::StoreLogin()
{
    FDatabase->SetUserName(edtUserName->Text());
    FDatabase->SetPassword(edtPassword->Text());
    if (pnlService->Visible())
        FDatabase->SetServerName(cmbbxService->Text());
    if (pnlAuthMode->Visible() && cmbbxAuthMode->ItemIndex() >= 0)
        FDatabase->SetAuthentMode(static_cast<TOCIAuthentMode>(cmbbxAuthMode->ItemIndex()));
    if (pnlProfile->Visible())
        WriteProfile();
}

void TOciLibLoginFrm::WriteProfile()
{
    TRegistry registry;
    const std::string name = ProfileName(FDatabase->ServerName(), FDatabase->UserName());
    // A profile is one key, and a backslash would make its name a path of nested keys; the
    // login itself goes on.
    if (LastDelimiter("\\", name)) {
        ShowMessage("The login profile \"" + name + "\" is not saved: a profile's name cannot hold a backslash.");
        return;
    }
    // True creates the key when it is missing; an existing profile of the same name is overwritten
    // value by value.
    if (!registry.OpenKey(std::string(OCIProfilesKey) + "\\" + name, true))
        throw ERegistryException("The login profile \"" + name + "\" cannot be written");
    registry.WriteString("UserName", FDatabase->UserName());
    // When passwords are not to be stored, one left by an earlier save is deleted, not just
    // skipped.
    if (FDatabase->ConnectStringUsages() & suStorePassword)
        registry.WriteString("Password", FDatabase->Password());
    else
        registry.DeleteValue("Password");
    registry.WriteString("ServerName", FDatabase->ServerName());
    registry.WriteInteger("AuthentMode", FDatabase->AuthentMode());
}

// Loads the chosen profile into the fields alone; the database gets the values through StoreLogin
// if OK is pressed. If the key cannot be opened, the fields stay as they were.
void TOciLibLoginFrm::cmbbxProfileClick(TObject*)
{
    const int index = cmbbxProfile->ItemIndex();
    if (index < 0 || !FDatabase)
        return;
    TRegistry registry(KEY_READ);
    const std::string name = cmbbxProfile->Items()->Strings(index);
    if (!registry.OpenKeyReadOnly(std::string(OCIProfilesKey) + "\\" + name))
        return;
    // Without this option the password field is emptied, even if the profile still holds one.
    const bool storePassword = (FDatabase->ConnectStringUsages() & suStorePassword) != 0;
    edtUserName->SetText(registry.ReadString("UserName"));
    edtPassword->SetText(storePassword ? registry.ReadString("Password") : std::string());
    cmbbxService->SetText(registry.ReadString("ServerName"));
    // A value changed by hand to something that is no mode is left alone.
    if (pnlAuthMode->Visible() && registry.GetDataType("AuthentMode") == rdInteger) {
        const int mode = registry.ReadInteger("AuthentMode");
        // The list has three modes, so 0 to 2 are accepted.
        if (mode >= 0 && mode < cmbbxAuthMode->Items()->Count())
            cmbbxAuthMode->SetItemIndex(mode);
    }
}

void TOciLibLoginFrm::spdbttnDelProfileClick(TObject*)
{
    const int index = cmbbxProfile->ItemIndex();
    if (index < 0)
        return;
    // The name is taken from the list before the item is deleted below. False keeps OpenKey from
    // creating the profiles key just to delete from it.
    TRegistry registry;
    if (registry.OpenKey(OCIProfilesKey, false))
        registry.DeleteKey(cmbbxProfile->Items()->Strings(index));
    cmbbxProfile->Items()->Delete(index);
    cmbbxProfile->SetItemIndex(-1);
    cmbbxProfile->SetText("");
}

// The comparison is exact, case included: "Abc" against "abc" keeps OK disabled, and so do two
// empty edits.
void TOciLibLoginFrm::edtNewPasswordChange(TObject*)
{
    btnOk->SetEnabled(!edtNewPassword->Text().empty() && edtNewPassword->Text() == edtVerify->Text());
}

TOciLibLoginFrm* OciLibLoginFrm()
{
    if (!gLoginFrm)
        gLoginFrm = CreateForm<TOciLibLoginFrm>(Application);
    return gLoginFrm;
}

// Errors raised while storing the login or changing the password pass through to the database code
// that called the hook.
bool LoginDialog(TOCICustomDatabase* Database, bool LoginMode)
{
    return OciLibLoginFrm()->Execute(Database, LoginMode);
}

void InstallOciLibLoginDialog()
{
    OCIDatabaseHooks().LoginDialog = LoginDialog;
}
