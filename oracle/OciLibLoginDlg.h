// The login dialog of the database: user, password, service, session mode and saved profiles,
// or a new password after ORA-28001. The programs never show it; InstallOciLibLoginDialog puts
// it into the database's hooks.
#pragma once

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include <string>

class TOCICustomDatabase;

// Profiles of the current user: one subkey per profile, named upper-case service + " - " + user.
// A name holding a backslash would be a path of keys: such a profile is not saved (the user is
// told; the login goes on).
extern const char* const OCIProfilesKey;

// An editable combo box that tells when the user chose an item (the edit's changes do not).
class TOciLibPickComboBox : public TComboBox
{
public:
    using TComboBox::TComboBox;
    std::string ClassName() const override { return "TOciLibPickComboBox"; }
    void WndProc(TMessage& Message) override;
};

class TOciLibLoginFrm : public TForm
{
public:
    explicit TOciLibLoginFrm(TComponent* AOwner);
    ~TOciLibLoginFrm() override;
    std::string ClassName() const override { return "TOciLibLoginFrm"; }

    // LoginMode true asks for the login and stores it in the database (and the profile);
    // false asks for a new password and changes it. True when OK was pressed.
    bool Execute(TOCICustomDatabase* Database, bool LoginMode);

    TPanel* tbshtLogin = nullptr;
    TPanel* tbshtNewPassword = nullptr;
    TPanel* pnlStd = nullptr;
    TPanel* pnlService = nullptr;
    TPanel* pnlAuthMode = nullptr;
    TPanel* pnlProfile = nullptr;
    TEdit* edtUserName = nullptr;
    TEdit* edtPassword = nullptr;
    TComboBox* cmbbxService = nullptr;
    TComboBox* cmbbxAuthMode = nullptr;
    TOciLibPickComboBox* cmbbxProfile = nullptr;
    TButton* spdbttnDelProfile = nullptr;
    TLabel* lblExpired1 = nullptr;
    TLabel* lblExpired2 = nullptr;
    TEdit* edtNewPassword = nullptr;
    TEdit* edtVerify = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    void cmbbxProfileClick(TObject* Sender);
    void spdbttnDelProfileClick(TObject* Sender);
    void edtNewPasswordChange(TObject* Sender);

private:
    void ShowFields(bool LoginMode);
    // Stacks the shown panels of the login page and sizes the form to the page of the mode.
    void Arrange(bool LoginMode);
    void ReadProfiles();
    void StoreLogin();
    void WriteProfile();

    TOCICustomDatabase* FDatabase = nullptr;
};

// The process-wide dialog, made on first use (owned by the application).
TOciLibLoginFrm* OciLibLoginFrm();

// The database's LoginDialog hook.
bool LoginDialog(TOCICustomDatabase* Database, bool LoginMode);
// Sets OCIDatabaseHooks().LoginDialog to LoginDialog.
void InstallOciLibLoginDialog();
