// The login dialog as a real window: panels and height by LoginFields, the login and the
// profile it writes, choosing and deleting profiles, the new-password page, and both roads of
// the database's connect that ask it.
#include "OciDatabaseFixture.h"

#include "framework/Dialogs.h"
#include "oracle/OciLibLoginDlg.h"

#include "WindowHarness.h"

#include <deque>
#include <functional>

namespace {

// Relative to HKEY_CURRENT_USER. The helpers put a backslash before it so that the registry object
// opens it from the root key.
const char* const kProfiles = "Software\\Vantor\\VEDER\\OCIProfiles";

// Replaces the text of an edit (or of a combo box's edit) by typing.
void Retype(HWND Edit, const std::string& Text)
{
    // Selecting everything first makes the typed text replace the old. Empty text needs the Delete
    // key, since typing nothing would leave the selection in place.
    SendMessageA(Edit, EM_SETSEL, 0, -1);
    if (Text.empty())
        harness::PressKey(Edit, VK_DELETE);
    else
        harness::TypeBytes(Edit, Text);
}

// The next item of a combo box, as the Down key chooses it.
void ChooseNext(TComboBox* Combo)
{
    // A combo box that can be typed in takes its keys in the inner edit; one without an edit has
    // no EditHandle and takes them itself.
    harness::PressKey(Combo->EditHandle() ? Combo->EditHandle() : Combo->Handle(), VK_DOWN);
}

void ClickButton(TButton* Button)
{
    harness::Click(Button->Handle(), 5, 5);
    harness::Pump();
}

bool Shown(TWinControl* Control)
{
    // IsWindowVisible is also false when a parent is hidden, so a control on the page that is not
    // showing counts as not shown.
    return IsWindowVisible(Control->Handle()) != FALSE;
}

bool Enabled(TWinControl* Control)
{
    return IsWindowEnabled(Control->Handle()) != FALSE;
}

std::vector<std::string> Names(TStrings* List)
{
    std::vector<std::string> names;
    for (int i = 0; i < List->Count(); ++i)
        names.push_back(List->Strings(i));
    return names;
}

// The values of one profile, "" for a missing one, the mode as its decimal text.
std::map<std::string, std::string> Profile(const std::string& Name)
{
    std::map<std::string, std::string> values;
    TRegistry registry(KEY_READ);
    // A missing key gives an empty map, which the tests read as "no such profile". A value that
    // was not written has no entry, so comparing whole maps also notices one that should be gone.
    if (!registry.OpenKeyReadOnly(std::string("\\") + kProfiles + "\\" + Name))
        return values;
    for (const std::string& value : registry.ValueNames())
        values[value] = registry.GetDataType(value) == rdInteger ? std::to_string(registry.ReadInteger(value))
                                                                 : registry.ReadString(value);
    return values;
}

void WriteProfile(const std::string& Name, const std::string& User, const std::string& Password,
                  const std::string& Server, int Mode)
{
    TRegistry registry;
    // The key is created if it is missing. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(registry.OpenKey(std::string("\\") + kProfiles + "\\" + Name, true));
    registry.WriteString("UserName", User);
    registry.WriteString("Password", Password);
    registry.WriteString("ServerName", Server);
    registry.WriteInteger("AuthentMode", Mode);
}

void SaveShot(TForm* Form, const std::string& FileName)
{
    harness::Settle(Form->Handle());
    harness::Pump();
    EXPECT_FALSE(harness::SavePng(*harness::CaptureClient(Form->Handle()), FileName).empty());
}

} // namespace

// Each showing of the dialog runs the next queued step inside its modal loop; a step ends the
// dialog with OK or Cancel.
class OciLoginDialog : public OciDatabase
{
protected:
    void SetUp() override
    {
        OciDatabase::SetUp();
        InstallOciLibLoginDialog();
        OciLibLoginFrm()->SetOnShow([this](TObject*) {
            if (Steps.empty())
                return;
            // OnShow comes before the modal loop runs, so the step is only set aside here and
            // posted; it runs once the loop handles messages. Each showing takes one step from the
            // front, so a test queues them in the order its dialogs will appear.
            FStep = std::move(Steps.front());
            Steps.pop_front();
            FLoop.Post();
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, while the form is reached through a function and not
        // owned here, so the handler is taken off before the fixture goes.
        OciLibLoginFrm()->SetOnShow(nullptr);
        // A step still queued means that a dialog the test expected was never shown, which its
        // checks inside the step could not report.
        EXPECT_TRUE(Steps.empty()) << Steps.size() << " dialogs did not come";
        OciDatabase::TearDown();
    }

    TOciLibLoginFrm* Dlg() { return OciLibLoginFrm(); }
    void Ok() { ClickButton(Dlg()->btnOk); }
    // Cancelling goes through the Escape key in an edit, not through the button, so it needs the
    // user name's edit to be able to take keys.
    void Cancel() { harness::PressKey(Dlg()->edtUserName->Handle(), VK_ESCAPE); }

    // Moves the user's own profiles out of the way, so each test starts with no profile key and
    // can compare the complete list of names.
    TSetAsideKey FSavedProfiles{HKEY_CURRENT_USER, kProfiles};
    std::deque<std::function<void()>> Steps;

private:
    std::function<void()> FStep;
    harness::LoopAction FLoop{[this] {
        // Moved to a local first, so FStep is free for the next showing while this step is still
        // running.
        auto step = std::move(FStep);
        step();
        // A step that forgot to end the dialog must not hang the test.
        if (Dlg()->Modal() && Dlg()->ModalResult() == mrNone) {
            ADD_FAILURE() << "the step left the dialog open";
            Dlg()->SetModalResult(mrCancel);
        }
    }};
};

struct TFieldsCase
{
    // The fields to ask for, then whether each of the three optional panels is expected, and the
    // client height that results.
    TOCILoginFields Fields;
    bool Service, Mode, Profile;
    int ClientHeight;
};

TEST_F(OciLoginDialog, LoginFieldsChooseThePanelsAndTheHeight)
{
    // The height is 92 for the user and password alone plus 28 for each optional panel: two give
    // 92 + 56 = 148 and three give 92 + 84 = 176.
    const TFieldsCase cases[] = {
        {0, false, false, false, 92},
        {lfService, true, false, false, 120},
        {lfMode, false, true, false, 120},
        {lfProfile, false, false, true, 120},
        {lfService | lfProfile, true, false, true, 148},
        {lfService | lfMode | lfProfile, true, true, true, 176},
    };
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("scott/tiger@ORCL");
    for (const TFieldsCase& c : cases) {
        SCOPED_TRACE(c.Fields);
        database->SetLoginFields(c.Fields);
        // The step captures by reference, which holds because LoginDialog below runs it before
        // this turn of the loop ends.
        Steps.push_back([&] {
            TOciLibLoginFrm* dlg = Dlg();
            EXPECT_EQ(dlg->Caption(), "Oracle8 Login");
            EXPECT_EQ(dlg->ClientWidth(), 290);
            EXPECT_EQ(dlg->ClientHeight(), c.ClientHeight);
            RECT frame;
            GetWindowRect(dlg->Handle(), &frame);
            // For a centred window left + right equals the screen's width; the 2 pixels of
            // tolerance allow for halves being rounded. The height is checked the same way.
            EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 2);
            EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 2);
            EXPECT_TRUE(Shown(dlg->tbshtLogin));
            EXPECT_FALSE(Shown(dlg->tbshtNewPassword));
            EXPECT_TRUE(Shown(dlg->pnlStd));
            EXPECT_EQ(Shown(dlg->pnlService), c.Service);
            EXPECT_EQ(Shown(dlg->pnlAuthMode), c.Mode);
            EXPECT_EQ(Shown(dlg->pnlProfile), c.Profile);
            // The shown panels follow each other from the top.
            int top = 0;
            // Hidden panels are skipped and must leave no gap: with service and profile only, the
            // profile panel starts where the service panel ends.
            for (TPanel* panel : {dlg->pnlStd, dlg->pnlService, dlg->pnlAuthMode, dlg->pnlProfile})
                if (Shown(panel)) {
                    EXPECT_EQ(panel->Top(), top);
                    top += panel->Height();
                }
            // The buttons stay at the bottom-right corner.
            for (TButton* button : {dlg->btnOk, dlg->btnCancel}) {
                RECT r;
                GetWindowRect(button->Handle(), &r);
                // A RECT is two points in a row, so a count of 2 turns both corners from screen
                // into client coordinates. At height 92 the bottom edge must then be at 87.
                MapWindowPoints(HWND_DESKTOP, dlg->Handle(), reinterpret_cast<POINT*>(&r), 2);
                EXPECT_EQ(c.ClientHeight - r.bottom, 5);
            }
            // The right edge lies 8 pixels inside the client width of 290.
            EXPECT_EQ(dlg->btnCancel->Left() + dlg->btnCancel->Width(), 282);
            EXPECT_EQ(dlg->edtUserName->Text(), "scott");
            EXPECT_EQ(dlg->edtPassword->Text(), "tiger");
            for (TEdit* edit : {dlg->edtPassword, dlg->edtNewPassword, dlg->edtVerify})
                EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
            if (c.Service) {
                EXPECT_EQ(Names(dlg->cmbbxService->Items()), (std::vector<std::string>{"ORCL", "NODB"}));
                EXPECT_EQ(dlg->cmbbxService->Text(), "ORCL");
            }
            if (c.Mode) {
                EXPECT_EQ(dlg->cmbbxAuthMode->Text(), "Default");
            }
            if (c.Profile) {  // no profile key yet
                EXPECT_EQ(dlg->cmbbxProfile->Items()->Count(), 0);
            }
            if (c.Fields == (lfService | lfMode | lfProfile))
                SaveShot(dlg, "LoginPage.png");
            // Cancel leaves the database as it was.
            Retype(dlg->edtUserName->Handle(), "adam");
            Cancel();
        });
        EXPECT_FALSE(LoginDialog(database, true));
        EXPECT_EQ(database->ConnectString(), "scott/tiger@ORCL");
    }
    // None of the cancelled dialogs may have written a profile, even where the profile panel was
    // shown.
    EXPECT_TRUE(Profile("ORCL - scott").empty());
}

TEST_F(OciLoginDialog, OkStoresTheLoginAndAProfileThatComesBack)
{
    TOCIDatabase* database = NewDatabase();
    Steps.push_back([&] {
        Retype(Dlg()->edtUserName->Handle(), "scott");
        Retype(Dlg()->edtPassword->Handle(), "tiger");
        Retype(Dlg()->cmbbxService->EditHandle(), "orcl");
        // The list starts at "Default", so one step down reaches "SysDBA", which the connect
        // string shows as AS SYSDBA and the profile stores as 1.
        ChooseNext(Dlg()->cmbbxAuthMode);
        EXPECT_EQ(Dlg()->cmbbxAuthMode->Text(), "SysDBA");
        Ok();
    });
    ASSERT_TRUE(LoginDialog(database, true));
    EXPECT_EQ(database->ConnectString(), "scott/tiger@orcl AS SYSDBA");
    const std::map<std::string, std::string> stored{
        {"UserName", "scott"}, {"Password", "tiger"}, {"ServerName", "orcl"}, {"AuthentMode", "1"}};
    // The profile's name has the service in upper case and the user as typed, while ServerName
    // keeps the typed "orcl".
    EXPECT_EQ(Profile("ORCL - scott"), stored);

    // Chosen in the list, the profile fills the fields; its password only while passwords are
    // kept in profiles.
    database->SetConnectString("adam/secret");
    for (bool storePassword : {true, false}) {
        SCOPED_TRACE(storePassword);
        database->SetConnectStringUsages(storePassword ? TOCIConnectStringUsages(suStorePassword) : 0u);
        std::vector<std::string> fields;
        Steps.push_back([&] {
            TOciLibLoginFrm* dlg = Dlg();
            EXPECT_EQ(Names(dlg->cmbbxProfile->Items()), std::vector<std::string>{"ORCL - scott"});
            EXPECT_EQ(dlg->cmbbxProfile->ItemIndex(), -1);
            ChooseNext(dlg->cmbbxProfile);
            // Copied out before the dialog ends, to be compared after it. Cancel saves nothing, so
            // the second pass still finds the stored password and shows that it is the setting
            // that keeps it out of the field.
            fields = {dlg->edtUserName->Text(), dlg->edtPassword->Text(), dlg->cmbbxService->Text(),
                      dlg->cmbbxAuthMode->Text()};
            Cancel();
        });
        EXPECT_FALSE(LoginDialog(database, true));
        const std::vector<std::string> expected{"scott", storePassword ? "tiger" : "", "orcl", "SysDBA"};
        EXPECT_EQ(fields, expected);
    }

    // Saved without suStorePassword, the profile loses its password.
    database->SetConnectString("scott/tiger@orcl");
    Steps.push_back([&] {
        EXPECT_EQ(Dlg()->cmbbxProfile->Text(), "ORCL - scott");
        Ok();
    });
    ASSERT_TRUE(LoginDialog(database, true));
    const std::map<std::string, std::string> withoutPassword{
        {"UserName", "scott"}, {"ServerName", "orcl"}, {"AuthentMode", "0"}};
    EXPECT_EQ(Profile("ORCL - scott"), withoutPassword);
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(Reported.empty()) << Reported.front();
}

// A profile's name is one key: double-byte characters (trail bytes 5C and 41 among them) are
// kept and listed as written; a backslash of its own would nest keys, so that profile is not
// saved and the user is told, while the login goes on.
TEST_F(OciLoginDialog, AProfileNameIsOneKey)
{
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const std::string& Text, const std::string&, UINT) {
        shown.push_back(Text);
        return IDOK;
    });
    // Declared after the list the hook writes to, so it is destroyed first: the hook is gone
    // before the list is, also when an ASSERT leaves the test early.
    struct TUnhook
    {
        ~TUnhook() { SetMessageBoxHook(nullptr); }
    } unhook;
    struct TLoginCase
    {
        const char* User;
        const char* Service;
        const char* Message; // nullptr: saved
    };
    // In Shift-JIS the first name holds the byte 5C twice, as the second half of 表 and of ソ, so a
    // search byte by byte would take it for a path. The second case has real backslashes, and its
    // service appears in upper case in the message.
    const TLoginCase cases[] = {
        {"表ソア", "orcl", nullptr},
        {"a\\b", "x\\y", "The login profile \"X\\Y - a\\b\" is not saved: a profile's name cannot hold a backslash."},
    };
    TOCIDatabase* database = NewDatabase();
    for (const TLoginCase& c : cases) {
        SCOPED_TRACE(c.User);
        shown.clear();
        Steps.push_back([&] {
            Retype(Dlg()->edtUserName->Handle(), c.User);
            Retype(Dlg()->edtPassword->Handle(), "pw");
            Retype(Dlg()->cmbbxService->EditHandle(), c.Service);
            Ok();
        });
        // True in both cases: a profile that cannot be saved does not undo the login.
        ASSERT_TRUE(LoginDialog(database, true));
        EXPECT_EQ(database->ConnectString(), std::string(c.User) + "/pw@" + c.Service);
        EXPECT_EQ(shown, c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    }
    std::vector<std::string> listed;
    Steps.push_back([&] {
        listed = Names(Dlg()->cmbbxProfile->Items());
        Cancel();
    });
    EXPECT_FALSE(LoginDialog(database, true));
    EXPECT_EQ(listed, std::vector<std::string>{"ORCL - 表ソア"});
    EXPECT_EQ(Profile("ORCL - 表ソア").at("UserName"), "表ソア");
    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKeyReadOnly(std::string("\\") + kProfiles));
    // The key list is read directly as well, since it would also show a key left by splitting a
    // name at a backslash, which the dialog might list in another way.
    EXPECT_EQ(registry.KeyNames(), std::vector<std::string>{"ORCL - 表ソア"});
}

TEST_F(OciLoginDialog, TheMinusButtonDeletesTheChosenProfileOnly)
{
    WriteProfile("ORCL - SCOTT", "SCOTT", "TIGER", "ORCL", 0);
    WriteProfile("NODB - ADAM", "ADAM", "X", "NODB", 2);
    TOCIDatabase* database = NewDatabase();
    // The lower-case service still finds "ORCL - SCOTT", and the missing password plays no part in
    // the match.
    database->SetConnectString("SCOTT@orcl");
    std::vector<std::string> before, afterDelete, afterNone;
    Steps.push_back([&] {
        TOciLibLoginFrm* dlg = Dlg();
        before = Names(dlg->cmbbxProfile->Items());
        EXPECT_EQ(dlg->cmbbxProfile->Text(), "ORCL - SCOTT");
        // The profile is deleted at once, from the list and from the registry; the Cancel at the
        // end of the step does not bring it back.
        ClickButton(dlg->spdbttnDelProfile);
        afterDelete = Names(dlg->cmbbxProfile->Items());
        EXPECT_EQ(dlg->cmbbxProfile->ItemIndex(), -1);
        EXPECT_EQ(dlg->cmbbxProfile->Text(), "");
        // With no profile chosen, "-" does nothing, even to a profile named as typed.
        Retype(dlg->cmbbxProfile->EditHandle(), "NODB - ADAM");
        ClickButton(dlg->spdbttnDelProfile);
        afterNone = Names(dlg->cmbbxProfile->Items());
        Cancel();
    });
    EXPECT_FALSE(LoginDialog(database, true));
    // The names come in alphabetical order, although ORCL was written first.
    EXPECT_EQ(before, (std::vector<std::string>{"NODB - ADAM", "ORCL - SCOTT"}));
    EXPECT_EQ(afterDelete, std::vector<std::string>{"NODB - ADAM"});
    EXPECT_EQ(afterNone, std::vector<std::string>{"NODB - ADAM"});
    EXPECT_TRUE(Profile("ORCL - SCOTT").empty());
    EXPECT_EQ(Profile("NODB - ADAM").at("AuthentMode"), "2");
    EXPECT_TRUE(Reported.empty()) << Reported.front();
}

TEST_F(OciLoginDialog, TheDatabaseAsksForItsLogin)
{
    TOCIDatabase* database = NewDatabase();
    Steps.push_back([&] {
        Retype(Dlg()->edtUserName->Handle(), "SCOTT");
        Retype(Dlg()->edtPassword->Handle(), "TIGER");
        Retype(Dlg()->cmbbxService->EditHandle(), "ORCL");
        // Return in an edit acts as OK, so this step needs no click to end the dialog.
        harness::PressKey(Dlg()->edtPassword->Handle(), VK_RETURN);
    });
    // With no connect string set, Open itself shows the dialog, and the queued step runs inside
    // this call.
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->ConnectString(), "SCOTT/TIGER@ORCL");
    // The password is in the profile because this database keeps its initial settings, under which
    // passwords are stored.
    EXPECT_EQ(Profile("ORCL - SCOTT").at("Password"), "TIGER");
    EXPECT_TRUE(Reported.empty());
}

TEST_F(OciLoginDialog, AnExpiredPasswordIsChangedOnTheNewPasswordPage)
{
    TOCIDatabase* database = NewDatabase();
    database->SetConnectString("SCOTT/TIGER@ORCL");
    database->SetLoginFields(0);
    // Open will show the dialog twice: this step confirms the login that is then refused, and the
    // next one answers the request for a new password.
    Steps.push_back([&] {
        EXPECT_EQ(Dlg()->ClientHeight(), 92);
        Ok();
    });
    Steps.push_back([&] {
        TOciLibLoginFrm* dlg = Dlg();
        EXPECT_EQ(dlg->ClientHeight(), 176);
        EXPECT_FALSE(Shown(dlg->tbshtLogin));
        EXPECT_TRUE(Shown(dlg->tbshtNewPassword));
        EXPECT_FALSE(Enabled(dlg->edtUserName));
        EXPECT_FALSE(Enabled(dlg->edtPassword));
        EXPECT_EQ(dlg->edtPassword->Text(), "");
        EXPECT_EQ(GetFocus(), dlg->edtNewPassword->Handle());
        // OK is enabled only once both edits agree and are filled: not with both empty, not with
        // LION against nothing, not with LION against LIOM, but after the last letter is corrected
        // to N.
        EXPECT_FALSE(Enabled(dlg->btnOk));
        Retype(dlg->edtNewPassword->Handle(), "LION");
        EXPECT_FALSE(Enabled(dlg->btnOk));
        Retype(dlg->edtVerify->Handle(), "LIOM");
        EXPECT_FALSE(Enabled(dlg->btnOk));
        harness::PressKey(dlg->edtVerify->Handle(), VK_BACK);
        harness::TypeBytes(dlg->edtVerify->Handle(), "N");
        EXPECT_TRUE(Enabled(dlg->btnOk));
        SaveShot(dlg, "NewPasswordPage.png");
        Ok();
    });
    // Set before Open, so that the session's start fails with the expired-password error and leads
    // to the second dialog.
    Standin("fault OCISessionBegin -1 28001");
    database->Open();
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->Password(), "LION");
    // The refusal is reported once, although Open ends connected.
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find("ORA-28001"), std::string::npos) << Reported[0];
    // A second database logging in with LION shows that the password was changed on the server and
    // not merely kept in the first database. No step is queued, so no dialog may come.
    TOCIDatabase* second = NewSilentDatabase("SCOTT/LION@ORCL", "OCIDatabase2");
    second->Open();
    EXPECT_TRUE(second->Connected());

    // Back in login mode the page of the login comes back at its own height, and OK is enabled.
    Steps.push_back([&] {
        EXPECT_EQ(Dlg()->ClientHeight(), 92);
        EXPECT_TRUE(Shown(Dlg()->tbshtLogin));
        EXPECT_FALSE(Shown(Dlg()->tbshtNewPassword));
        EXPECT_TRUE(Enabled(Dlg()->btnOk));
        EXPECT_TRUE(Enabled(Dlg()->edtUserName));
        EXPECT_FALSE(Enabled(Dlg()->edtNewPassword));
        Cancel();
    });
    // The first database is closed before it is asked again. Its LoginFields are still 0, hence
    // the height of 92 in the step above.
    database->Close();
    EXPECT_FALSE(LoginDialog(database, true));
}
