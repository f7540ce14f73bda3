// The start form: login strings and history, the start rule, host completion, the history
// menu, settings in the registry, and a comparison run against a stand-in dump program.
#include "compare/Unit1.h"

#include "dump/WorkFile.h"
#include "oracle/OciLib.h"

#include "framework/Dialogs.h"
#include "framework/Handles.h"
#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"
#include "TestIsolation.h"
#include "SystemColours.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- Pure routines -------------------------------------------------------------------------

struct SplitCase
{
    // Password and host are expected as plain text, and a part the login lacks is "" rather than
    // null, because the test compares each one with a std::string.
    const char* Login;
    const char* User;
    const char* Password;
    const char* Host;
};

// A failing case names its login string.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << "\"" << c.Login << "\"";
}

// Each SplitCase runs as a test of its own, so one login that splits wrongly does not hide the
// results of the others.
class SplitLogin : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitLogin, GivesUserPasswordAndHost)
{
    // The outputs start as "x", so a part that SplitLoginStr leaves unwritten fails the
    // comparison. For the empty login all three must be overwritten with "".
    std::string user = "x", password = "x", host = "x";
    SplitLoginStr(GetParam().Login, user, password, host);
    EXPECT_EQ(user, GetParam().User);
    EXPECT_EQ(password, GetParam().Password);
    EXPECT_EQ(host, GetParam().Host);
}

// The first "/" ends the user and the first "@" after it ends the password; later separators
// belong to the part they stand in. "scott/ti/ger@db@x" therefore gives the password "ti/ger" and
// the host "db@x". A login without "@" and one that ends in "@" both give an empty host.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLogin,
    testing::Values(SplitCase{"scott/tiger@orcl", "scott", "tiger", "orcl"},
                    SplitCase{"scott/tiger", "scott", "tiger", ""},
                    SplitCase{"scott/tiger@", "scott", "tiger", ""},
                    SplitCase{"scott/ti/ger@db@x", "scott", "ti/ger", "db@x"},
                    SplitCase{"", "", "", ""},
                    // A double-byte character whose trail byte is "@" (0x40) is not a separator.
                    SplitCase{"\x83\x40/p\x83\x40w@h", "\x83\x40", "p\x83\x40w", "h"}));

TEST(LoginStrings, MaskOnePerPasswordByte)
{
    // The mask keeps the length of the password in bytes: "tiger" gives five asterisks, and the
    // one double-byte character in the third login gives two. User and host pass through
    // unchanged.
    EXPECT_EQ(MaskedLoginStr("scott/tiger@orcl"), "scott/*****@orcl");
    EXPECT_EQ(MaskedLoginStr("scott/tiger"), "scott/*****");
    EXPECT_EQ(MaskedLoginStr("u/\x83\x70@h"), "u/**@h");
}

struct HistoryCase
{
    const char* Name;
    std::vector<std::string> Before;
    // The test reads entries 0 to 2 without a check, so every row must supply all three texts,
    // with "" for an empty one.
    std::vector<const char*> Login; // user, password, host
    std::vector<std::string> After;
};

// Copies the list in its own order, so that a whole list can be compared with == and a failure
// prints both sides.
std::vector<std::string> Items(TStrings* List)
{
    std::vector<std::string> items;
    for (int i = 0; i < List->Count(); ++i)
        items.push_back(List->Strings(i));
    return items;
}

// Both ends are included: Numbered(0, 9) gives the ten entries "u0/p@h" to "u9/p@h". If From is
// above To the result is empty.
std::vector<std::string> Numbered(int From, int To)
{
    std::vector<std::string> items;
    for (int i = From; i <= To; ++i)
        items.push_back(Format("u%d/p@h", i));
    return items;
}

TEST(LoginHistory, KeepsTenNewestFirstIgnoringCase)
{
    // Ten entries fill the history. Adding an eleventh pushes out the last, "u9/p@h", so the
    // expected list is the new login followed by u0 to u8.
    std::vector<std::string> ten = Numbered(0, 9);
    std::vector<std::string> dropped = Numbered(0, 8);
    dropped.insert(dropped.begin(), "new/p@h");
    std::vector<std::string> moved = ten;
    // The erase comes before the insert, while index 4 still means "u4/p@h". The expected list
    // holds ten entries again: the new spelling "U4/P@H" first, then u0 to u3 and u5 to u9.
    moved.erase(moved.begin() + 4);
    moved.insert(moved.begin(), "U4/P@H");
    // An empty host is accepted and stored without "@", but an empty password makes the login
    // incomplete and leaves the list as it was.
    std::vector<HistoryCase> cases = {
        {"first", {}, {"scott", "tiger", "orcl"}, {"scott/tiger@orcl"}},
        {"no host", {"a/b@c"}, {"scott", "tiger", ""}, {"scott/tiger", "a/b@c"}},
        {"oldest dropped", ten, {"new", "p", "h"}, dropped},
        {"moved to the top", ten, {"U4", "P", "H"}, moved},
        {"incomplete", {"a/b@c"}, {"scott", "", "orcl"}, {"a/b@c"}},
    };
    for (const HistoryCase& c : cases) {
        TStringList list;
        for (const std::string& s : c.Before)
            list.Add(s);
        AddLoginHistory(&list, c.Login[0], c.Login[1], c.Login[2]);
        EXPECT_EQ(Items(&list), c.After) << c.Name;
    }
}

TEST(StartButton, NeedsAllSixTextsAndNoRunningComparison)
{
    struct Case
    {
        std::vector<const char*> Texts;
        bool Running;
        bool Enabled;
    };
    // The first row is the one that may start. The second differs only in Running, and each later
    // row spoils a different one of the six texts. The rows with a space and a tab show that white
    // space alone counts as empty.
    std::vector<Case> cases = {
        {{"u", "p", "h", "u2", "p2", "h2"}, false, true},
        {{"u", "p", "h", "u2", "p2", "h2"}, true, false},
        {{" ", "p", "h", "u2", "p2", "h2"}, false, false},
        {{"u", "", "h", "u2", "p2", "h2"}, false, false},
        {{"u", "p", "", "u2", "p2", "h2"}, false, false},
        {{"u", "p", "h", "", "p2", "h2"}, false, false},
        {{"u", "p", "h", "u2", "\t", "h2"}, false, false},
        {{"u", "p", "h", "u2", "p2", ""}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanStartComparison(c.Texts[0], c.Texts[1], c.Texts[2], c.Texts[3], c.Texts[4], c.Texts[5],
                                     c.Running),
                  c.Enabled)
            << c.Texts[0] << "|" << c.Texts[1] << "|" << c.Texts[2] << "|" << c.Texts[3] << "|" << c.Texts[4]
            << "|" << c.Texts[5] << " running " << c.Running;
}

// ---- The form ------------------------------------------------------------------------------

// A start form whose result window and status line are recorded instead of shown.
class TTestForm1 : public TForm1
{
public:
    using TForm1::TForm1;
    // In the order they were shown, including the empty text that clears the line at the end of a
    // run.
    std::vector<std::string> Statuses;
    std::vector<TResultSources> Results;
    // Entry i belongs to Results[i] and tells whether both work files existed at the moment that
    // result window was due, which a check after the run could not prove.
    std::vector<bool> WorkFilesAtResult;

protected:
    void ShowStatus(const std::string& Text) override
    {
        Statuses.push_back(Text);
        // The base still runs, because the run test reads the text from Panel1 as well as from
        // Statuses.
        TForm1::ShowStatus(Text);
    }
    void ShowResultWindow() override
    {
        // The base is not called, so no result form opens. The sources are taken here, at the
        // moment a window would have used them.
        Results.push_back(ResultSources());
        WorkFilesAtResult.push_back(FileExists(WorkFileName(1)) && FileExists(WorkFileName(2)));
    }
};

// A stand-in Oracle home on PATH whose names file offers ORCL, DEMO.WORLD and TEST (one more
// alias sits inside a description and one in a comment), a registry key of the test's own,
// and the messages that reached the application's exception handler.
class StartForm : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time apart. A tree left by an
        // earlier process with the same id is removed before the new one is built.
        Home = GetTempDir() + "lumvar start " + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
        RemoveTestTree(Home);
        ForceDirectories(Home + "\\Bin");
        std::string stub = FullPathOf(TestExeDir() + "..\\ocistub\\23.5\\oci.dll");
        ASSERT_TRUE(CopyFileA(stub.c_str(), (Home + "\\Bin\\oci.dll").c_str(), FALSE)) << stub;
        // The aliases stand here in the order ORCL, TEST, DEMO.WORLD, which is not the
        // alphabetical order that the tests expect in the host lists.
        WriteFileBytes(Home + "\\Network\\Admin\\TNSNames.ora",
                  "# DEMO.OLD = (DESCRIPTION = (SID = OLD))\r\n"
                  "ORCL = (DESCRIPTION = (ADDRESS = (HOST = localhost)) (CONNECT_DATA = (SID = ORCL)))\r\n"
                  "TEST =\r\n  (DESCRIPTION =\r\n    (INNER = (A = B))\r\n  )\r\n"
                  "DEMO.WORLD = (DESCRIPTION = (SID = DEMO))\r\n");
        char buffer[32768];
        DWORD len = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
        // On success the call returns the length without the terminator; if the buffer is too
        // small it returns the size needed, which is not below sizeof buffer. In that case
        // SavedPath becomes empty instead of holding an unfilled buffer.
        SavedPath = len < sizeof buffer ? std::string(buffer, len) : std::string();
        // The test's Bin folder goes in front, so its oci.dll is found before that of a client
        // installed on the machine. The client state is reset after this change, so that the next
        // form looks along the new PATH.
        SetEnvironmentVariableA("PATH", (Home + "\\Bin;" + SavedPath).c_str());
        ResetOCIClient();
    }

    static void TearDownTestSuite()
    {
        // The client is reset before the folder is removed, since Windows does not delete a DLL
        // that is still loaded.
        ResetOCIClient();
        SetEnvironmentVariableA("PATH", SavedPath.c_str());
        RemoveTestTree(Home);
    }

    void SetUp() override
    {
        // Work files of this test's comparisons go to a temporary folder of its own.
        ForceDirectories(Home + "\\temp");
        Temp = std::make_unique<TPrivateTemp>(Home + "\\temp");
        // Set before any form opens, because Open hands it to the form and WriteHistory and
        // DeleteKey use it too. DeleteKey then clears what an aborted run with the same process id
        // may have left.
        Key = "\\Software\\Tovik\\LumvarTest" + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
        DeleteKey();
        // The handler captures this fixture, so TearDown has to take it off again before the
        // fixture is destroyed.
        Application->SetOnException([this](TObject*, const Exception& E) { Reported.push_back(E.Message()); });
    }

    void TearDown() override
    {
        // The form goes first because closing it writes history and place under Key; deleting the
        // key earlier would leave those values behind. The exception handler is still in place at
        // that moment and the temporary folder still exists.
        Form.reset();
        Application->SetOnException(nullptr);
        DeleteKey();
        Temp.reset();
        RemoveTestTree(Home + "\\temp");
    }

    void DeleteKey()
    {
        TRegistry reg;
        reg.DeleteKey(Key);
    }

    // Key and DumpProgram are read here, so a test sets them, and writes any history, before the
    // call. The form belongs to the fixture: the returned pointer is valid until Form is reset or
    // Open is called again.
    TTestForm1* Open(std::vector<std::string> Arguments = {})
    {
        TStartOptions options;
        options.Arguments = std::move(Arguments);
        options.RegistryKey = Key;
        options.VersionFile = FullPathOf(TestExeDir() + "..\\bin\\Lumvar.exe");
        options.DumpProgram = DumpProgram;
        // The new form is created before reset destroys the old one. A test that wants the new
        // form to read what the old one saves must call Form.reset() first.
        Form.reset(CreateForm<TTestForm1>(nullptr, options));
        // Creates the window without showing it, so that messages can be sent to a form that stays
        // hidden.
        Form->HandleNeeded();
        return Form.get();
    }

    // Element i becomes value "Login" + i, empty strings included. Values beyond the given ones
    // are not removed.
    void WriteHistory(const std::vector<std::string>& Logins)
    {
        TRegIniFile ini(Key);
        for (size_t i = 0; i < Logins.size(); ++i)
            ini.WriteString("LOGIN", "Login" + IntToStr(static_cast<int>(i)), Logins[i]);
    }

    // Opens the history menu as the menu bar does, then chooses entry Index.
    void ChooseHistory(int Index)
    {
        // The message makes the form fill the menu, so the item is looked up only afterwards.
        // Index must lie below the number of history entries.
        SendMessageA(Form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Form->O1->Handle()), 1);
        Form->O1->Items(Index)->Click();
    }

    static std::string Home, SavedPath;
    std::string Key;
    // Stays empty unless a test sets it, which has to happen before Open.
    std::string DumpProgram;
    std::vector<std::string> Reported;
    // Members are destroyed in reverse order, which would end Temp before Form; TearDown therefore
    // resets both itself, the form first.
    std::unique_ptr<TTestForm1> Form;
    std::unique_ptr<TPrivateTemp> Temp;
};

// StartFormRun inherits the suite set-up and runs it again for its own suite, so both suites use
// these two strings, one after the other.
std::string StartForm::Home, StartForm::SavedPath;

TEST_F(StartForm, FillsTheSourceFromTheArgumentsAndOffersTheNamesFileAliases)
{
    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(Reported.empty()) << Reported.front();
    EXPECT_EQ(form->Caption(), "Lumvar");
    EXPECT_EQ(form->ClientWidth(), 421);
    EXPECT_EQ(form->ClientHeight(), 301);
    // The window can be minimised but neither maximised nor resized by its border.
    LONG style = GetWindowLongA(form->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(form->Edit4->Text(), "scott");
    EXPECT_EQ(form->Edit3->Text(), "tiger");
    EXPECT_EQ(form->ComboBox2->Text(), "ORCL");
    EXPECT_EQ(form->Edit3->PasswordChar(), '*');
    // The expected order is alphabetical. DEMO.OLD, from the comment line, and INNER, from inside
    // a description, must not appear.
    std::vector<std::string> aliases = {"DEMO.WORLD", "ORCL", "TEST"};
    EXPECT_EQ(Items(form->ComboBox2->Items()), aliases);
    EXPECT_EQ(Items(form->ComboBox3->Items()), aliases);
    // Asks the native control as well, since the string list alone would not prove that the
    // entries reached the window.
    EXPECT_EQ(SendMessageA(form->ComboBox3->Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(form->Label1->Caption(), "Lumvar ver 1.0.0.0");
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(form->RadioGroup1->ButtonCount(), 4);
    // Only the source side is filled at this point, so the start rule does not hold yet.
    EXPECT_FALSE(form->Button1->Enabled());

    form->FormShow(form);
    // With the source user given by the arguments, the focus goes to the first box still to be
    // filled, the target user.
    EXPECT_EQ(form->ActiveControl(), form->Edit6);
    form->Edit6->SetText("system");
    form->Edit5->SetText("manager");
    EXPECT_FALSE(form->Button1->Enabled());
    form->ComboBox3->SetText("DEMO.WORLD");
    // The test calls the change handler itself, with ComboBox3 as the sender, so that the start
    // rule is applied to the new host. It is the last of the six texts, and the button becomes
    // enabled.
    form->ComboBox2Change(form->ComboBox3);
    EXPECT_TRUE(form->Button1->Enabled());
}

TEST_F(StartForm, WithoutArgumentsTheSourceUserHasTheFocus)
{
    TTestForm1* form = Open();
    form->FormShow(form);
    EXPECT_EQ(form->ActiveControl(), form->Edit4);
    EXPECT_EQ(form->Edit4->Text(), "");
}

TEST_F(StartForm, CompletesATypedHostButNotAfterBackspace)
{
    TTestForm1* form = Open();
    // A combo box takes its typing in an inner edit window, so the keys are sent there and not to
    // the combo box itself.
    HWND edit = form->ComboBox3->EditHandle();
    ASSERT_NE(edit, nullptr);
    harness::TypeBytes(edit, "or");
    // "or" matches ORCL, entry 1 of DEMO.WORLD, ORCL, TEST. The two typed letters keep their case
    // and the rest, "CL", is appended as a selection from position 2 with length 2, so that the
    // next key replaces it.
    EXPECT_EQ(form->ComboBox3->Text(), "orCL");
    EXPECT_EQ(form->ComboBox3->SelStart(), 2);
    EXPECT_EQ(form->ComboBox3->SelLength(), 2);
    EXPECT_EQ(form->ComboBox3->ItemIndex(), 1);

    // Backspace deletes the selected "CL". Completing again at this point would bring it straight
    // back, and the user could not shorten the text.
    harness::PressKey(edit, VK_BACK);
    EXPECT_EQ(form->ComboBox3->Text(), "or");

    // Nothing in the list begins with the text: it stays as typed.
    harness::TypeBytes(edit, "x");
    EXPECT_EQ(form->ComboBox3->Text(), "orx");
}

TEST_F(StartForm, EnterStartsOnlyWhenTheButtonIsEnabledAndEscIsSwallowed)
{
    // If a start slipped through, this path would launch nothing.
    DumpProgram = GetTempDir() + "no such folder\\KessroC.exe";
    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    // FormKeyPress takes the key by reference, and setting it to 0 keeps it from the focused
    // control.
    char esc = VK_ESCAPE;
    form->FormKeyPress(form, esc);
    EXPECT_EQ(esc, 0);
    char enter = VK_RETURN;
    // The target side is empty, so the button is disabled. Enter is swallowed all the same, but
    // nothing runs and no status appears.
    form->FormKeyPress(form, enter);
    EXPECT_EQ(enter, 0);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->Statuses.empty());
}

TEST_F(StartForm, HistoryComesBackInUpperCaseAndFillsTheFocusedSide)
{
    WriteHistory({"scott/tiger@orcl", "system/manager", "hr/hr@test"});
    TTestForm1* form = Open();
    EXPECT_EQ(Items(form->LoginHistory()),
              (std::vector<std::string>{"SCOTT/TIGER@ORCL", "SYSTEM/MANAGER", "HR/HR@TEST"}));
    form->FormShow(form);
    // All ten items exist whatever the length of the history. With three entries, the native menu
    // below holds only three of them.
    ASSERT_EQ(form->O1->Count(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(form->O1->Items(i)->Tag(), i);
        EXPECT_EQ(form->O1->Items(i)->ImageIndex(), 1) << i;
    }

    HMENU menu = form->O1->Handle();
    SendMessageA(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 1);
    // Filling the menu must keep its handle: Windows is about to open the popup it named in the
    // message, and a newly made menu would not be the one shown.
    EXPECT_EQ(form->O1->Handle(), menu);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    char text[64];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "SCOTT/*****@ORCL");
    GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "SYSTEM/*******");
    // The hint masks the password just as the caption does.
    EXPECT_EQ(form->O1->Items(2)->Hint(), "HR/**@TEST");

    // The focus in the target password: the target side.
    form->SetActiveControl(form->Edit5);
    ChooseHistory(0);
    EXPECT_EQ(form->Edit6->Text(), "SCOTT");
    EXPECT_EQ(form->Edit5->Text(), "TIGER");
    EXPECT_EQ(form->ComboBox3->Text(), "ORCL");
    // Only the side with the focus is filled; the source user is still empty.
    EXPECT_EQ(form->Edit4->Text(), "");

    // The focus in the source host: the source side.
    form->SetActiveControl(form->ComboBox2);
    ChooseHistory(2);
    EXPECT_EQ(form->Edit4->Text(), "HR");
    EXPECT_EQ(form->Edit3->Text(), "HR");
    EXPECT_EQ(form->ComboBox2->Text(), "TEST");
    // Both sides are complete now, the target from entry 0 and the source from entry 2, so the
    // button follows without a further call.
    EXPECT_TRUE(form->Button1->Enabled());

    // No login control focused and the source user filled: the target side.
    form->SetActiveControl(form->Button1);
    ChooseHistory(1);
    EXPECT_EQ(form->Edit6->Text(), "SYSTEM");
    EXPECT_EQ(form->Edit5->Text(), "MANAGER");
    // "SYSTEM/MANAGER" has no host, and choosing it clears the "ORCL" left by the earlier choice.
    // The target is then incomplete and the button is disabled again.
    EXPECT_EQ(form->ComboBox3->Text(), "");
    EXPECT_FALSE(form->Button1->Enabled());
}

TEST_F(StartForm, WritesHistoryAndPlaceToTheRegistry)
{
    WriteHistory({"a/b@c", "d/e", "f/g", "h/i"});
    TTestForm1* form = Open();
    form->SetBounds(33, 44, form->Width(), form->Height());
    int width = form->Width(), height = form->Height();
    // This matches the stored "D/E" without regard to case, so the entry moves to the top in its
    // new spelling. The next call puts "new/pw@orcl" above it, which gives five entries and not
    // six.
    form->AddLoginHistory("d", "E", "");
    form->AddLoginHistory("new", "pw", "orcl");
    // Closing the form writes the settings, so the registry is read only after this line.
    Form.reset();

    TRegIniFile ini(Key);
    EXPECT_EQ(ini.ReadString("LOGIN", "Login0", ""), "new/pw@orcl");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login1", ""), "d/E");
    // Entries read from the registry were put in upper case and are saved that way, while logins
    // added in the session keep their spelling until the next load.
    EXPECT_EQ(ini.ReadString("LOGIN", "Login2", ""), "A/B@C");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login3", ""), "F/G");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login4", ""), "H/I");
    EXPECT_EQ(ini.ReadInteger("BASYO", "State", -1), 0);
    EXPECT_EQ(ini.ReadInteger("BASYO", "Left", -1), 33);
    EXPECT_EQ(ini.ReadInteger("BASYO", "Top", -1), 44);
    EXPECT_EQ(ini.ReadInteger("BASYO", "Width", -1), width);
    EXPECT_EQ(ini.ReadInteger("BASYO", "Height", -1), height);

    TTestForm1* again = Open();
    EXPECT_EQ(again->Left(), 33);
    EXPECT_EQ(again->Top(), 44);
    EXPECT_EQ(again->LoginHistory()->Strings(0), "NEW/PW@ORCL");
}

TEST_F(StartForm, APlaceOnNoScreenGivesWayToTheDefaultPlace)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // SetUp left no saved place, so this form shows where a window goes by default. The rejected
    // places are compared with it.
    TTestForm1* plain = Open();
    const int defaultLeft = plain->Left(), defaultTop = plain->Top();
    Form.reset();
    struct Case
    {
        const char* Name;
        int Left, Top;
        bool Applied;
    };
    // A place is accepted if part of the window would be on a screen. The client area is 421 wide,
    // so a window that starts 100 left of the work area still shows more than 300 pixels.
    const Case cases[] = {
        {"a minimised window's place", -32000, -32000, false},
        {"far left and far below", -32000, 999999, false},
        {"right of the screen", work.right + 10, work.top + 20, false},
        {"below the screen", work.left + 20, work.bottom + 10, false},
        {"inside the screen", work.left + 30, work.top + 40, true},
        {"partly off the left edge", work.left - 100, work.top + 40, true},
    };
    for (const Case& c : cases) {
        // Closing the form in the previous round saved its place, so the key is cleared before the
        // next values are written.
        DeleteKey();
        TRegIniFile(Key).WriteInteger("BASYO", "Left", c.Left);
        TRegIniFile(Key).WriteInteger("BASYO", "Top", c.Top);
        TTestForm1* form = Open();
        int left = c.Applied ? c.Left : defaultLeft, top = c.Applied ? c.Top : defaultTop;
        EXPECT_EQ(form->Left(), left) << c.Name;
        EXPECT_EQ(form->Top(), top) << c.Name;
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        // With this flag MonitorFromRect returns null if the rectangle touches no monitor.
        EXPECT_NE(MonitorFromRect(&window, MONITOR_DEFAULTTONULL), nullptr) << c.Name << ": the window is on a screen";
        Form.reset();
        // The place saved is the one the form really took, so a rejected place does not come back
        // at the next start.
        EXPECT_EQ(TRegIniFile(Key).ReadInteger("BASYO", "Left", -1), left) << c.Name << ": the place saved at exit";
        EXPECT_EQ(TRegIniFile(Key).ReadInteger("BASYO", "Top", -1), top) << c.Name;
    }
}

// Closed while minimised, the form saves where it stood before, not the minimised window's
// place off every screen.
TEST_F(StartForm, AMinimisedFormSavesItsNormalPlace)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    DeleteKey();
    TRegIniFile(Key).WriteInteger("BASYO", "Left", work.left + 30);
    TRegIniFile(Key).WriteInteger("BASYO", "Top", work.top + 40);
    TTestForm1* form = Open();
    form->Show();
    harness::Pump();
    ShowWindow(form->Handle(), SW_MINIMIZE);
    // The minimised state may arrive only after messages have been handled, so the loop pumps
    // until it is there, at most 50 times. The assertion after it stops the test if it did not
    // come.
    for (int i = 0; i < 50 && !IsIconic(form->Handle()); ++i)
        harness::Pump();
    ASSERT_TRUE(IsIconic(form->Handle()));
    harness::Pump();
    Form.reset();
    EXPECT_EQ(TRegIniFile(Key).ReadInteger("BASYO", "Left", -1), work.left + 30);
    EXPECT_EQ(TRegIniFile(Key).ReadInteger("BASYO", "Top", -1), work.top + 40);
}

TEST_F(StartForm, TheSavedHistoryHoldsEachEntryOnce)
{
    // Gaps and a second spelling of one login, as other versions or hands may leave them.
    WriteHistory({"", "x/y@orcl", "", "X/Y@ORCL", "p/q"});
    TTestForm1* form = Open();
    // The empty values are skipped and the two spellings become one entry in upper case, at the
    // place of the first. Five values shrink to two entries.
    EXPECT_EQ(Items(form->LoginHistory()), (std::vector<std::string>{"X/Y@ORCL", "P/Q"}));
    Form.reset();
    TRegistry reg;
    // The second argument, false, opens the key without creating it, so the test fails here if the
    // form saved nothing.
    ASSERT_TRUE(reg.OpenKey(Key + "\\LOGIN", false));
    std::vector<std::string> names = reg.ValueNames();
    // The registry promises no order for value names, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Login0", "Login1"})) << "values past the count are gone";
    reg.CloseKey();
    // Loading the cleaned history once more gives the same list, so saving and loading do not
    // change it further.
    EXPECT_EQ(Items(Open()->LoginHistory()), (std::vector<std::string>{"X/Y@ORCL", "P/Q"}));
}

TEST_F(StartForm, AMalformedNamesFileIsShownAndTheHistoryLoadsAllTheSame)
{
    std::string names = Home + "\\Network\\Admin\\TNSNames.ora";
    std::string good = ReadFileBytes(names);
    // The later tests of the suite read the same names file, so it is put back on every way out,
    // including a failed assertion.
    TScopeExit restore([&] { WriteFileBytes(names, good); });
    // The first description has one closing brace too many, which is why the message names ORCL.
    WriteFileBytes(names, "ORCL = (DESCRIPTION = (SID = ORCL)))\r\nTEST = (DESCRIPTION = (SID = TEST))\r\n");
    WriteHistory({"a/b@c", "d/e"});
    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    // The file error is reported once and not once for each host box.
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find("Too many close braces in names file after alias [ORCL]"), std::string::npos)
        << Reported[0];
    EXPECT_EQ(Items(form->ComboBox3->Items()), Items(form->ComboBox2->Items())) << "both sides offer the same hosts";
    EXPECT_EQ(Items(form->LoginHistory()), (std::vector<std::string>{"A/B@C", "D/E"}));
    EXPECT_EQ(form->Label1->Caption(), "Lumvar ver 1.0.0.0");
    // The history was read in spite of the bad names file, so closing the form saves it with the
    // new login on top.
    form->AddLoginHistory("new", "pw", "ORCL");
    Form.reset();
    TRegIniFile ini(Key);
    EXPECT_EQ(ini.ReadString("LOGIN", "Login0", ""), "new/pw@ORCL");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login1", ""), "A/B@C");
    EXPECT_EQ(ini.ReadString("LOGIN", "Login2", ""), "D/E");
}

// Pumps until the form has no comparison running (at most about 30 s).
void WaitIdle(TForm1* Form)
{
    // The form's progress depends on messages handled on this thread, so sleeping alone would not
    // let a run end. After the time limit the function returns without failing, and the caller's
    // checks show that the run did not end.
    for (int i = 0; i < 3000 && Form->Running(); ++i) {
        Application->ProcessMessages();
        Sleep(10);
    }
}

TEST_F(StartForm, RunsBothDumpsThenTheResultWindowOneComparisonAtATime)
{
    // The folder name contains a space, so the path of the dump program must survive being put on
    // a command line.
    std::string dir = GetTempDir() + "lumvar run " + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
    RemoveTestTree(dir);
    ForceDirectories(dir);
    DumpProgram = dir + "\\KessroC.exe";
    std::string fake = TestExeDir() + "tools\\dumpfake.exe";
    ASSERT_TRUE(CopyFileA(fake.c_str(), DumpProgram.c_str(), FALSE)) << fake;
    std::string gate = dir + "\\go";
    // A child process inherits the environment at its creation, so the gate is named before the
    // start. It holds the dumps back until the file exists, which gives the test time to look at
    // the running state.
    SetEnvironmentVariableA("DUMPFAKE_GATE", gate.c_str());
    // Files of an earlier comparison must not be taken for this one's.
    WriteFileBytes(WorkFileName(1), "old\r\n");
    WriteFileBytes(WorkFileName(2), "old\r\n");

    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    form->Edit6->SetText("system");
    form->Edit5->SetText("manager");
    form->ComboBox3->SetText("TEST");
    // Item 2 appears in the dump below as MODE 3: the item index counts from 0 and the mode from
    // 1.
    form->RadioGroup1->SetItemIndex(2);
    form->UpdateStartButton();
    ASSERT_TRUE(form->Button1->Enabled());

    char enter = VK_RETURN;
    form->FormKeyPress(form, enter);
    EXPECT_TRUE(form->Running());
    // The gate is still closed, so no dump has written yet. The files are gone because the start
    // deleted the old ones.
    EXPECT_FALSE(FileExists(WorkFileName(1)));
    EXPECT_FALSE(FileExists(WorkFileName(2)));
    EXPECT_EQ(form->Panel1->Caption(), "データベースに接続しています。");
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_TRUE(form->Timer1->Enabled());
    // A second start while the dumps run is refused.
    EXPECT_FALSE(form->Button1->Enabled());
    // The first call set the key to 0, so it has to be set again before it can act as Enter.
    enter = VK_RETURN;
    form->FormKeyPress(form, enter);
    // Calling the handler directly passes by the disabled button, so the handler itself must
    // refuse to start while a comparison runs.
    form->Button1Click(form->Button1);
    // No messages have been handled since the start, so this call is the first tick and the gauge
    // stands at exactly 1.
    form->Timer1Timer(form->Timer1);
    EXPECT_EQ(form->Gauge1->Progress(), 1);

    WriteFileBytes(gate, "");
    WaitIdle(form);
    SetEnvironmentVariableA("DUMPFAKE_GATE", nullptr);
    // Each text appears once, which also proves that the refused starts left no trace. The empty
    // text at the end clears the line.
    EXPECT_EQ(form->Statuses, (std::vector<std::string>{"比較を開始します。", "データベースに接続しています。",
                                                         "比較中です。", ""}));
    ASSERT_EQ(form->Results.size(), 1u);
    // The result is given user and host without the password.
    EXPECT_EQ(form->Results[0].LeftLogin, "scott@ORCL");
    EXPECT_EQ(form->Results[0].RightLogin, "system@TEST");
    EXPECT_EQ(form->Results[0].WorkFile1, WorkFileName(1));
    EXPECT_FALSE(form->Results[0].DumpFailed1);
    EXPECT_FALSE(form->Results[0].DumpFailed2);
    EXPECT_TRUE(form->WorkFilesAtResult[0]);
    std::unique_ptr<TStringList> dump = std::make_unique<TStringList>();
    dump->LoadFromFile(WorkFileName(2));
    EXPECT_EQ(dump->Strings(0), "LOGIN system/manager@TEST MODE 3");
    // The source login is added first and the target after it, so the target stands on top.
    EXPECT_EQ(Items(form->LoginHistory()), (std::vector<std::string>{"system/manager@TEST", "scott/tiger@ORCL"}));
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Gauge1->Progress(), 0);
    EXPECT_TRUE(form->Button1->Enabled());
    DeleteFile(WorkFileName(1));
    DeleteFile(WorkFileName(2));
    RemoveTestTree(dir);
}

TEST_F(StartForm, AMissingDumpProgramShowsErrorAndStillOpensTheResult)
{
    DumpProgram = GetTempDir() + "no such folder\\KessroC.exe";
    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    form->Edit6->SetText("system");
    form->Edit5->SetText("manager");
    form->ComboBox3->SetText("TEST");
    form->UpdateStartButton();
    form->Button1Click(form->Button1);
    WaitIdle(form);
    // One "Error" comes from each side. The run does not stop there: the comparing text follows
    // and a result is still delivered.
    EXPECT_EQ(form->Statuses, (std::vector<std::string>{"比較を開始します。", "データベースに接続しています。", "Error",
                                                         "Error", "比較中です。", ""}));
    ASSERT_EQ(form->Results.size(), 1u);
    EXPECT_TRUE(form->Results[0].DumpFailed1);
    EXPECT_TRUE(form->Results[0].DumpFailed2);
    EXPECT_FALSE(FileExists(WorkFileName(1)));
}

// A dump program copied from the stand-in for the real one into a folder of the test's own.
class StartFormRun : public StartForm
{
protected:
    void SetUp() override
    {
        // The base comes first because it prepares the key and the private temporary folder.
        // DumpProgram only has to be set before a test calls Open.
        StartForm::SetUp();
        Dir = GetTempDir() + "lumvar run " + IntToStr(static_cast<unsigned>(GetCurrentProcessId()));
        RemoveTestTree(Dir);
        ForceDirectories(Dir);
        DumpProgram = Dir + "\\KessroC.exe";
        std::string fake = TestExeDir() + "tools\\dumpfake.exe";
        ASSERT_TRUE(CopyFileA(fake.c_str(), DumpProgram.c_str(), FALSE)) << fake;
    }
    void TearDown() override
    {
        // The variable and the hook belong to the whole process. They are cleared here too, so
        // that a test that stopped at an assertion does not pass them on to the next; the hook
        // also refers to that test's local variables.
        SetEnvironmentVariableA("DUMPFAKE_FAIL", nullptr);
        SetMessageBoxHook(nullptr);
        StartForm::TearDown();
        RemoveTestTree(Dir);
    }

    // The form with the source login from its arguments and the target login set.
    TTestForm1* OpenFilled()
    {
        TTestForm1* form = Open({"scott", "tiger", "ORCL"});
        form->Edit6->SetText("system");
        form->Edit5->SetText("manager");
        form->ComboBox3->SetText("TEST");
        // Applies the start rule to the texts just set, so the returned form is ready for a click
        // on Button1.
        form->UpdateStartButton();
        return form;
    }

    std::string Dir;
};

// The runners tell the form which side's dump program failed (exit code not 0); the result
// window learns it.
TEST_F(StartFormRun, TellsTheResultWhichSidesDumpFailed)
{
    struct Case
    {
        const char* Fail; // the sides whose dump fails
        bool Failed1, Failed2;
    };
    for (const Case& c : {Case{"", false, false}, Case{"1", true, false}, Case{"2", false, true},
                          Case{"12", true, true}}) {
        SCOPED_TRACE(c.Fail);
        SetEnvironmentVariableA("DUMPFAKE_FAIL", c.Fail);
        // Every round gets a new form, so Results starts empty and the flags cannot come from the
        // round before.
        TTestForm1* form = OpenFilled();
        form->Button1Click(form->Button1);
        WaitIdle(form);
        ASSERT_EQ(form->Results.size(), 1u);
        EXPECT_EQ(form->Results[0].DumpFailed1, c.Failed1);
        EXPECT_EQ(form->Results[0].DumpFailed2, c.Failed2);
        // A dump that ends with a failure still leaves its work file, so the result window can
        // open on both files.
        EXPECT_TRUE(form->WorkFilesAtResult[0]);
        // The next comparison starts afresh.
        SetEnvironmentVariableA("DUMPFAKE_FAIL", nullptr);
        // The second run uses the same form on purpose: failure flags kept from the first run
        // would show up in Results[1].
        form->Button1Click(form->Button1);
        WaitIdle(form);
        ASSERT_EQ(form->Results.size(), 2u);
        EXPECT_FALSE(form->Results[1].DumpFailed1);
        EXPECT_FALSE(form->Results[1].DumpFailed2);
    }
}

// A login that the dump program cannot receive is told in a box with the runner's text, and
// that comparison does not run: no dump, no status, no result window. The login arrives as a
// user gives it: typed into the password box, or chosen from the history.
TEST_F(StartFormRun, ARefusedLoginIsToldInABoxAndNothingRuns)
{
    // The complete login has 20000 + 1 + 20000 + 5 = 40006 characters, more than the 32767 that a
    // Windows command line can hold.
    const std::string longUser(20000, 'U'), longPassword(20000, 'P');
    WriteHistory({longUser + "/" + longPassword + "@TEST"});
    struct Case
    {
        const char* Name;
        std::function<void(TTestForm1*)> Fill;
        const char* Text; // the box's text begins with it
    };
    const Case cases[] = {
        {"a double quote typed in the target password",
         [](TTestForm1* form) {
             // OpenFilled has put "manager" in the box, so it is emptied before the typing.
             form->Edit5->SetText("");
             harness::TypeBytes(form->Edit5->Handle(), "pa\"ss");
         },
         "The target password holds a double quote or NUL: the dump program cannot receive it."},
        {"an over-long login from the history",
         [this](TTestForm1* form) {
             // The history fills the side that has the focus, so the target user is focused before
             // the entry is chosen.
             form->SetActiveControl(form->Edit6);
             ChooseHistory(0);
         },
         "The target login is too long: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestForm1* form = OpenFilled();
        form->FormShow(form);
        form->Show();
        c.Fill(form);
        ASSERT_TRUE(form->Button1->Enabled());
        std::vector<std::string> boxes;
        // The hook answers in place of the modal box, which would otherwise wait for a user, and
        // records the text.
        SetMessageBoxHook([&](const std::string& Text, const std::string& Caption, UINT Flags) {
            boxes.push_back(Text);
            EXPECT_EQ(Caption, Application->Title());
            EXPECT_EQ(Flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
            return IDOK;
        });
        // The click goes through the button's own window, so the box is raised on the path a user
        // takes.
        SendMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
        harness::Pump();
        // If a comparison had started after all, it would finish here and show in the checks
        // below.
        WaitIdle(form);
        // The hook holds a reference to boxes, which ends with this round, so it is taken off
        // first.
        SetMessageBoxHook(nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        // rfind with start 0 can match only at the beginning, so the result is 0 exactly when the
        // box's text starts with the expected words.
        EXPECT_EQ(boxes[0].rfind(c.Text, 0), 0u) << boxes[0];
        EXPECT_TRUE(form->Statuses.empty()) << form->Statuses.front();
        EXPECT_TRUE(form->Results.empty());
        EXPECT_FALSE(form->Running());
        EXPECT_TRUE(form->Button1->Enabled());
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_FALSE(form->Timer1->Enabled());
        EXPECT_FALSE(FileExists(WorkFileName(1)));
        EXPECT_FALSE(FileExists(WorkFileName(2)));
        // Closing saves the history, which keeps the long login as entry 0 for the second case.
        Form.reset();
    }
}

TEST_F(StartForm, WithoutAClientTheFormOpensWithoutHostsHistoryAndVersion)
{
    WriteHistory({"a/b@c"});
    // Oracle homes registered in the prefix (the demo's, another program's) would be found.
    TSetAsideKey homes(HKEY_LOCAL_MACHINE, "Software\\Oracle");
    // A client found by an earlier test would otherwise still count, and the search that must fail
    // here would not take place.
    ResetOCIClient();
    char buffer[32768];
    DWORD len = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
    std::string path(buffer, len < sizeof buffer ? len : 0);
    // SavedPath is the PATH without the test's Bin folder. It is needed only while the form opens;
    // the full PATH returns right after, before an assertion can leave the test.
    SetEnvironmentVariableA("PATH", SavedPath.c_str());
    TTestForm1* form = Open({"scott", "tiger", "ORCL"});
    SetEnvironmentVariableA("PATH", path.c_str());
    // The one failed search explains the empty host lists, history and version below. The login
    // from the arguments does not depend on it and is filled in.
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find("オラクル接続ソフト"), std::string::npos) << Reported[0];
    EXPECT_EQ(form->ComboBox2->Items()->Count(), 0);
    EXPECT_EQ(form->LoginHistory()->Count(), 0);
    EXPECT_EQ(form->Label1->Caption(), "");
    EXPECT_EQ(form->Edit4->Text(), "scott");
    EXPECT_FALSE(form->Button1->Enabled());
    form->AddLoginHistory("x", "y", "z");
    Form.reset();
    ResetOCIClient();
    // The history the form never read stays in the registry, whatever the session added.
    EXPECT_EQ(TRegIniFile(Key).ReadString("LOGIN", "Login0", ""), "a/b@c");
    EXPECT_EQ(TRegIniFile(Key).ReadString("LOGIN", "Login1", "none"), "none");
}

} // namespace

// ---- The menu painter ------------------------------------------------------------------------

namespace {

// target returns null if the handler is empty or holds another type, so an item without a handler,
// or with a foreign one, gives false. Both handlers must also name the same painter.
bool PaintedBy(TMenuItem* Item, TMenuPainter* Painter)
{
    auto* h = Item->OnDrawItem().target<TMenuPainterDrawHandler>();
    auto* m = Item->OnMeasureItem().target<TMenuPainterMeasureHandler>();
    return h && m && h->Painter == Painter && m->Painter == Painter;
}

// Visits each item before the items below it. Parent itself is not passed to Fn.
void ForEachItem(TMenuItem* Parent, const std::function<void(TMenuItem*)>& Fn)
{
    for (int i = 0; i < Parent->Count(); ++i) {
        Fn(Parent->Items(i));
        ForEachItem(Parent->Items(i), Fn);
    }
}

} // namespace

TEST_F(StartForm, PaintsItsMenusWithTheFormValues)
{
    WriteHistory({"SCOTT/TIGER@ORCL", "SYSTEM/MANAGER@DEMO.WORLD"});
    TTestForm1* form = Open();
    TMenuPainter* p = form->MenuPainter1;
    ASSERT_NE(p, nullptr);
    // Switches, numbers, sets and colours are all widened to long long, so that one table and one
    // loop can check them. A new property needs only a new row.
    const struct { const char* name; long long got, want; } values[] = {
        {"Active", p->Active(), true},
        {"XPControls", p->XPControls(), XPSet(xcMainMenu) | XPSet(xcPopupMenu) | XPSet(xcToolbar)},
        {"XPContainers", p->XPContainers(), 0x3FF},
        {"Font height", p->Font()->Height(), -12},
        {"Font colour", p->Font()->Color(), clMenuText},
        {"IconWidth", p->IconWidth(), 24},
        {"DimLevel", p->DimLevel(), 30},
        {"GrayLevel", p->GrayLevel(), 20},
        {"Color", p->Color(), clBtnFace},
        {"IconBackColor", p->IconBackColor(), clBtnFace},
        {"MenuBarColor", p->MenuBarColor(), clBtnFace},
        {"SeparatorColor", p->SeparatorColor(), clBtnFace},
        {"SelectColor", p->SelectColor(), clHighlight},
        {"SelectBorderColor", p->SelectBorderColor(), clHighlight},
        {"CheckedColor", p->CheckedColor(), clHighlight},
        {"SelectFontColor", p->SelectFontColor(), clMenuText},
        {"DisabledColor", p->DisabledColor(), clInactiveCaption},
        {"DrawSelect", p->DrawSelect(), true},
        {"UseSystemColors", p->UseSystemColors(), true},
        {"DrawMenuBar", p->DrawMenuBar(), false},
        {"UseDimColor", p->UseDimColor(), false},
        {"OverrideOwnerDraw", p->OverrideOwnerDraw(), false},
        {"Gradient", p->Gradient(), false},
        {"FlatMenu", p->FlatMenu(), false},
        {"AutoDetect", p->AutoDetect(), false},
        {"DisableSubclassing", p->DisableSubclassing(), false},
    };
    for (const auto& v : values)
        EXPECT_EQ(v.got, v.want) << v.name;
    EXPECT_EQ(p->Font()->Name(), "MS UI Gothic");
    EXPECT_EQ(MenuPainterManager->RoleHolder(), p);
    EXPECT_TRUE(form->MainMenu1->OwnerDraw());
    for (TMenuItem* item : {form->F1, form->N1, form->O1})
        EXPECT_TRUE(PaintedBy(item, p)) << item->Caption();
    // The history items come later (when the form shows) and have no handlers: the framework
    // draws them.
    form->Show();
    harness::Pump();
    int history = 0;
    ForEachItem(form->O1, [&](TMenuItem* item) {
        ++history;
        EXPECT_FALSE(item->OnDrawItem()) << item->Caption();
    });
    // The checks inside the visit would pass without testing anything if the menu had no items.
    EXPECT_GT(history, 0);
    // The painted bar: the bar colour around "ファイル(&F)".
    RECT bar{};
    // The item rectangle is in screen coordinates, while the picture starts at the window's
    // corner, so the window origin is subtracted at each probe.
    ASSERT_TRUE(GetMenuItemRect(form->Handle(), form->MainMenu1->Handle(), 0, &bar));
    RECT window;
    GetWindowRect(form->Handle(), &window);
    auto shot = harness::CaptureWindow(form->Handle());
    ASSERT_TRUE(shot);
    // One pixel inside the item's corner lies clear of the caption and shows the background alone.
    EXPECT_EQ(shot->Pixel(bar.left - window.left + 1, bar.top - window.top + 1), harness::Rgb(clBtnFace));
    // Beyond the last item the system draws the bar in its own colour.
    RECT last{};
    ASSERT_TRUE(GetMenuItemRect(form->Handle(), form->MainMenu1->Handle(), 1, &last));
    EXPECT_EQ(shot->Pixel(last.right - window.left + 30, last.top - window.top + 2), GetSysColor(COLOR_MENU) & 0xFFFFFF);
    bool text = false;
    // The caption's shape depends on the font, so one pixel in the text colour anywhere in the
    // item is enough. The last row is left out of the search.
    for (int y = bar.top; y < bar.bottom - 1; ++y)
        for (int x = bar.left; x < bar.right; ++x)
            text |= shot->Pixel(x - window.left, y - window.top) == harness::Rgb(clMenuText);
    EXPECT_TRUE(text);
}

// The popups of the start form as the keyboard opens them: "ファイル(&F)" is painted (its icon
// column is clBtnFace lightened by 16); the history items that came later have no handlers.
TEST_F(StartForm, AltOpensPaintedMenusAndTheHistoryIsDrawnByTheDefault)
{
    SystemColours colours; // button face $F0F0F0: the values below are worked out from it
    WriteHistory({"SCOTT/TIGER@ORCL", "SYSTEM/MANAGER@DEMO.WORLD", "A/B@C"});
    TTestForm1* form = Open();
    form->Show();
    harness::Settle(form->Handle());
    // The pixel 8 in from an item's left edge, in its top row (a selection leaves that row out).
    auto openAndProbe = [&](char key, int position) {
        std::unique_ptr<TBitmap> shot;
        RECT item{};
        // The open menu runs a modal loop, so the picture and the rectangle can be taken only in
        // the step that InMenuLoop runs inside it.
        EXPECT_TRUE(harness::InMenuLoop(form->Handle(), key, {[&] {
            shot = harness::CapturePopupMenu();
            RECT menu;
            HWND popup = harness::PopupMenuWindow();
            GetWindowRect(popup, &menu);
            // The shown menu's own handle: opening the history menu fills it anew.
            auto shown = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
            GetMenuItemRect(form->Handle(), shown, static_cast<UINT>(position), &item);
            // Moves the rectangle from screen coordinates to those of the popup picture.
            OffsetRect(&item, -menu.left, -menu.top);
        }}));
        EXPECT_TRUE(shot);
        // Without a picture the helper returns clNone, so the caller's comparison fails instead of
        // reading through a null pointer.
        if (!shot)
            return TColor(clNone);
        harness::SavePng(*shot, std::string("start-menu-") + key + ".png");
        return shot->Pixel(item.left + 8, item.top);
    };
    // 240 + round(15 x 0.16) = 242.
    EXPECT_EQ(openAndProbe('f', 0), 0xF2F2F2);
    ASSERT_GE(form->O1->Count(), 2);
    EXPECT_FALSE(form->O1->Items(1)->OnDrawItem());
}

TEST_F(StartForm, ResultWindowsGetAllTheirMenusPaintedThroughTheManager)
{
    // Forms an earlier test of the process left (the harness's host form) are painted as well.
    const size_t others = static_cast<size_t>(Screen->FormCount());
    TTestForm1* form = Open();
    TResultSources sources;
    // The start form owns the result window, but the test deletes it itself at the end to see what
    // the manager does then.
    auto* result = CreateForm<TMainForm>(form, sources);
    harness::Pump();
    int items = 0;
    // The visit goes through every level and takes in hidden items, so a submenu the painter
    // missed would fail here.
    ForEachItem(result->MainMenu1->Items(), [&](TMenuItem* item) {
        ++items;
        EXPECT_TRUE(PaintedBy(item, form->MenuPainter1)) << item->Caption();
    });
    EXPECT_GT(items, 10);
    EXPECT_TRUE(result->MainMenu1->OwnerDraw());
    // The hidden menus too.
    for (TMenuItem* hidden : {result->mnuOptions, result->mnuActions, result->mnuHelp}) {
        EXPECT_FALSE(hidden->Visible());
        EXPECT_TRUE(PaintedBy(hidden, form->MenuPainter1)) << hidden->Caption();
        EXPECT_TRUE(PaintedBy(hidden->Items(0), form->MenuPainter1)) << hidden->Caption();
    }
    // WM_MENUCHAR answers from the captions: the visible bar item with the mnemonic, an item
    // of a popup, nothing for a key without an item.
    int searchPosition = 0;
    // The native bar leaves out hidden items, so only the visible ones before mnuSearch count
    // towards its position. Visible() adds 1 or 0.
    for (int i = 0; i < result->MainMenu1->Items()->Count() && result->MainMenu1->Items()->Items(i) != result->mnuSearch; ++i)
        searchPosition += result->MainMenu1->Items()->Items(i)->Visible();
    // The low word of the answer is the item's position and the high word the action. Upper and
    // lower case give the same answer, and a key without an item is ignored.
    const struct { WPARAM key; HMENU menu; LRESULT want; } chars[] = {
        {'s', result->MainMenu1->Handle(), MAKELRESULT(searchPosition, MNC_EXECUTE)},
        {'S', result->MainMenu1->Handle(), MAKELRESULT(searchPosition, MNC_EXECUTE)},
        {'q', result->MainMenu1->Handle(), MAKELRESULT(0, MNC_IGNORE)},
        {'o', result->mnuEdit->Handle(), MAKELRESULT(0, MNC_EXECUTE)},
    };
    for (const auto& c : chars)
        EXPECT_EQ(SendMessageA(result->Handle(), WM_MENUCHAR, MAKEWPARAM(c.key, MF_POPUP), reinterpret_cast<LPARAM>(c.menu)),
                  c.want)
            << static_cast<char>(c.key);
    // The mnemonic still opens "検索(&S)".
    result->Show();
    harness::Settle(result->Handle());
    std::unique_ptr<TBitmap> shot;
    EXPECT_TRUE(harness::InMenuLoop(result->Handle(), 's', {[&] { shot = harness::CapturePopupMenu(); }}));
    ASSERT_TRUE(shot);
    harness::SavePng(*shot, "result-search-menu.png");
    // The deleted form must leave the manager's list at once. What remains is the start form and
    // the forms counted before the test opened its own.
    delete result;
    EXPECT_EQ(MenuPainterManager->PaintedForms().size(), others + 1u);
}
