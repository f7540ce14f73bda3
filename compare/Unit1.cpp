/*
 * Runs the start window: it collects two database logins, has one dump runner per login write a
 * work file, and opens the modal result window on the pair. Set-up fills the fields from the
 * arguments, then the host lists, the saved history and the window's place; the destructor saves
 * history and place again. Changes in the fields lead to one check that enables the start button,
 * and the running flag blocks it during a comparison. A start resets the shared counters before
 * the runners go, and the second runner to report ends the run, shows the result and then records
 * both logins.
 */
#include "compare/Unit1.h"

#include "compare/Kessro.h"
#include "dump/WorkFile.h"
#include "oracle/OciLib.h"
#include "support/UniSystem.h"
#include "support/UniSysUtils.h"

#include "framework/Dialogs.h"
#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <windows.h>

#include <cstring>

const char kLumvarRegistryKey[] = "\\Software\\Tovik\\Lumvar";

namespace {

const char kLoginSection[] = "LOGIN";
const char kPlaceSection[] = "BASYO";
// The block is fixed to one language and code page, so a version resource without a string table
// under exactly this key makes GetVersionString raise.
const char kVersionBlock[] = "\\StringFileInfo\\041103A4\\";

const char kStatusStarting[] = "比較を開始します。";
const char kStatusConnecting[] = "データベースに接続しています。";
const char kStatusComparing[] = "比較中です。";
const char kStatusError[] = "Error";

// Index 0 gives "Login0", the newest login, as the history is kept newest first and saved in its
// own order.
std::string LoginValueName(int Index)
{
    return "Login" + IntToStr(Index);
}

// Whether any part of Rect lies on the work area of a monitor.
bool OnSomeWorkArea(const RECT& Rect)
{
    // The callback is a lambda without captures, as the API wants a plain function pointer, so the
    // rectangle and the answer travel through the LPARAM.
    struct TSearch
    {
        RECT Rect;
        bool Found;
    } search{Rect, false};
    // The result is not looked at: the callback ends the enumeration by returning FALSE once a
    // monitor fits, and the call then returns FALSE too, just as on a failure.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR Monitor, HDC, LPRECT, LPARAM Data) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(Data);
            MONITORINFO info{};
            // GetMonitorInfoA fails unless the size is filled in beforehand.
            info.cbSize = sizeof info;
            RECT common;
            // A shared edge is no overlap: a window starting at 1920 does not lie on a work area
            // that ends at 1920. An empty rectangle lies on none.
            if (GetMonitorInfoA(Monitor, &info) && IntersectRect(&common, &info.rcWork, &s->Rect))
                s->Found = true;
            return !s->Found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace

// ---- Login strings -----------------------------------------------------------------------

void SplitLoginStr(const std::string& Login, std::string& UserName, std::string& Password,
                   std::string& HostString)
{
    // For "SCOTT/TIGER@ORCL" slash is 6, so rest is "TIGER@ORCL" and the user the first 5 bytes.
    // Without a "/" slash is 0: rest is the whole string and the user stays empty.
    int slash = AnsiPos("/", Login); // 1-based, 0 when absent
    std::string rest = Login.substr(static_cast<size_t>(slash));
    UserName = slash > 0 ? Login.substr(0, static_cast<size_t>(slash - 1)) : std::string();
    // The host begins after the first "@" behind the password's "/".
    int at = AnsiPos("@", rest);
    // In "TIGER@ORCL" the "@" is at 6, which leaves 5 bytes before it for the password and
    // everything from offset 6 on for the host.
    if (at == 0) {
        Password = rest;
        HostString.clear();
    } else {
        Password = rest.substr(0, static_cast<size_t>(at - 1));
        HostString = rest.substr(static_cast<size_t>(at));
    }
}

std::string MaskedLoginStr(const std::string& Login)
{
    std::string user, password, host;
    SplitLoginStr(Login, user, password, host);
    std::string result = user + "/" + std::string(password.size(), '*');
    if (!host.empty())
        result += "@" + host;
    return result;
}

void AddLoginHistory(TStrings* History, const std::string& UserName, const std::string& Password,
                     const std::string& HostString)
{
    std::string login = MakeLoginStr(UserName, Password, HostString);
    if (login.empty())
        return;
    // Walks backwards, since a deletion moves the later entries down and a forward walk would step
    // over one. Dropping entries that differ only in case lets a repeated login move to the top
    // instead of standing there twice.
    for (int i = History->Count() - 1; i >= 0; --i)
        if (AnsiCompareText(History->Strings(i), login) == 0)
            History->Delete(i);
    History->Insert(0, login);
    // The front holds the newest login, so cutting at the end drops the oldest. The limit is also
    // the number of menu items FormShow makes and of registry values that are read back.
    while (History->Count() > kLoginHistoryMax)
        History->Delete(History->Count() - 1);
}

bool CanStartComparison(const std::string& SourceUser, const std::string& SourcePassword,
                        const std::string& SourceHost, const std::string& TargetUser,
                        const std::string& TargetPassword, const std::string& TargetHost, bool Running)
{
    // Texts of blanks alone count as missing, and a missing one on either side is enough to
    // refuse.
    for (const std::string* text : {&SourceUser, &SourcePassword, &TargetPassword, &TargetUser, &SourceHost,
                                    &TargetHost})
        if (Trim(*text).empty())
            return false;
    return !Running;
}

// ---- Names file --------------------------------------------------------------------------

void SetOciInitMode(int Mode, const std::string& Path)
{
    SetOCIClientMode(Mode);
    SetOCIClientPath(Path);
}

void ListTnsAliases(TStrings* List, int Mode, const std::string& Path)
{
    // Mode and path matter only before the client library is loaded; once it is, both arguments
    // are ignored and just the names file is read again.
    if (!OCILoaded()) {
        SetOciInitMode(Mode, Path);
        EnsureOCILoaded();
    }
    ReadNamesFileAliases(List);
}

// ---- Options -----------------------------------------------------------------------------

TStartOptions TStartOptions::FromCommandLine()
{
    TStartOptions options;
    // Starts behind the program's own name at index 0 and stops at the first empty argument, so a
    // "" given on the command line ends the list and hides whatever follows it.
    for (int i = 1;; ++i) {
        std::wstring arg = WideParamStr(i);
        if (arg.empty())
            break;
        options.Arguments.push_back(UniWideToAnsi(arg));
    }
    return options;
}

// ---- Construction ------------------------------------------------------------------------

TForm1::TForm1(TComponent* AOwner, TStartOptions Options)
    : TForm(AOwner), FOptions(std::move(Options)), FHistory(std::make_unique<TStringList>())
{
    SetCaption("Lumvar");
    SetBorderStyle(bsSingle);
    // Lets the form see a key before the focused control does; FormKeyPress relies on it for Enter
    // and Escape.
    SetKeyPreview(true);
    // Comes before the handlers are set, as these work on the controls made here.
    CreateComponents();
    SetClientWidth(421);
    SetClientHeight(301);
    SetOnCreate([this](TObject* s) { FormCreate(s); });
    SetOnShow([this](TObject* s) { FormShow(s); });
    SetOnKeyPress([this](TObject* s, char& k) { FormKeyPress(s, k); });
    // Closing ends the program only when this is the application's main form; opened from another
    // form it just closes.
    SetOnClose([this](TObject*, TCloseAction&) {
        if (Application->MainForm() == this)
            Application->Terminate();
    });
}

TForm1::~TForm1()
{
    // Saving to the registry can raise, and an exception leaving a destructor would end the
    // program, so it is reported here.
    try {
        FormDestroy(this);
    } catch (...) {
        Application->HandleCurrentException(this);
    }
    // The window would destroy the menu bar it holds; the menu frees its own.
    MainMenu1->SetWindow(nullptr);
}

TLabel* TForm1::NewLabel(TWinControl* Parent, const std::string& Caption, int Left, int Top)
{
    auto* label = new TLabel(this);
    label->SetParent(Parent);
    label->SetCaption(Caption);
    label->SetLeft(Left);
    label->SetTop(Top);
    return label;
}

TEdit* TForm1::NewEdit(TWinControl* Parent, int Left, int Top, bool Password)
{
    auto* edit = new TEdit(this);
    edit->SetParent(Parent);
    edit->SetBounds(Left, Top, 105, 21);
    if (Password)
        edit->SetPasswordChar('*');
    // The edits of both sides share this handler: whichever text changes, the start button is
    // checked anew.
    edit->SetOnChange([this](TObject* s) { Edit4Change(s); });
    return edit;
}

TComboBox* TForm1::NewCombo(TWinControl* Parent, int Left, int Top)
{
    auto* combo = new TComboBox(this);
    combo->SetParent(Parent);
    combo->SetBounds(Left, Top, 105, 21);
    combo->SetStyle(csDropDown);
    combo->SetSorted(true);
    combo->SetOnChange([this](TObject* s) { ComboBox2Change(s); });
    // The key has to be remembered before the change it causes arrives, since the change handler
    // decides by it whether to complete the host name.
    combo->SetOnKeyDown([this](TObject* s, WORD& k, TShiftState sh) { ComboBox2KeyDown(s, k, sh); });
    return combo;
}

void TForm1::CreateComponents()
{
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetCaption("比較元オラクル");
    GroupBox1->SetBounds(8, 8, 200, 112);
    Label2 = NewLabel(GroupBox1, "ユーザー名", 10, 24);
    Edit4 = NewEdit(GroupBox1, 86, 20, false);
    Label3 = NewLabel(GroupBox1, "パスワード", 10, 52);
    Edit3 = NewEdit(GroupBox1, 86, 48, true);
    Label4 = NewLabel(GroupBox1, "ホスト文字列", 10, 80);
    ComboBox2 = NewCombo(GroupBox1, 86, 76);

    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetParent(this);
    GroupBox2->SetCaption("比較先オラクル");
    GroupBox2->SetBounds(213, 8, 200, 112);
    Label5 = NewLabel(GroupBox2, "ユーザー名", 10, 24);
    Edit6 = NewEdit(GroupBox2, 86, 20, false);
    Label6 = NewLabel(GroupBox2, "パスワード", 10, 52);
    Edit5 = NewEdit(GroupBox2, 86, 48, true);
    Label7 = NewLabel(GroupBox2, "ホスト文字列", 10, 80);
    ComboBox3 = NewCombo(GroupBox2, 86, 76);

    RadioGroup1 = new TRadioGroup(this);
    RadioGroup1->SetParent(this);
    RadioGroup1->SetCaption("処理区分");
    RadioGroup1->SetBounds(8, 126, 405, 64);
    RadioGroup1->SetColumns(2);
    // The order matters: Button1Click passes the item's index plus one to the runners as the mode,
    // so the first item is mode 1 and the last mode 4.
    for (const char* item : {"テーブルカラム", "インデックスカラム", "テーブル", "ソース(行)"})
        RadioGroup1->Items()->Add(item);
    RadioGroup1->SetItemIndex(0);

    Button1 = new TButton(this);
    Button1->SetParent(this);
    Button1->SetCaption("比較開始");
    Button1->SetBounds(165, 200, 91, 28);
    Button1->SetOnClick([this](TObject* s) { Button1Click(s); });

    Label1 = NewLabel(this, "", 8, 236);

    Gauge1 = new TGauge(this);
    Gauge1->SetParent(this);
    Gauge1->SetBounds(8, 256, 405, 16);
    Gauge1->SetForeColor(clLime);
    Gauge1->SetShowText(false);

    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetBounds(0, 279, 421, 22);
    Panel1->SetAlign(alBottom);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetAlignment(taLeftJustify);
    Panel1->SetCaption("");

    Timer1 = new TTimer(this);
    // Runs only during a comparison: Button1Click turns it on and ThreadDone off.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(500);
    Timer1->SetOnTimer([this](TObject* s) { Timer1Timer(s); });

    MainMenu1 = new TMainMenu(this);
    F1 = new TMenuItem(this);
    F1->SetCaption("ファイル(&F)");
    MainMenu1->Items()->Add(F1);
    N1 = new TMenuItem(this);
    N1->SetCaption("終了(&X)");
    N1->SetOnClick([this](TObject* s) { N1Click(s); });
    F1->Add(N1);
    O1 = new TMenuItem(this);
    O1->SetCaption("ログイン履歴(&L)");
    O1->SetOnClick([this](TObject* s) { O1Click(s); });
    MainMenu1->Items()->Add(O1);

    // After the menu it paints; only menus are painted (no control kind is selected).
    MenuPainter1 = new TMenuPainter(this);
    MenuPainter1->SetXPControls(XPSet(xcMainMenu) | XPSet(xcPopupMenu) | XPSet(xcToolbar));
    MenuPainter1->SetIconWidth(24);
    TFont font;
    font.SetName("MS UI Gothic");
    font.SetHeight(-12);
    font.SetColor(clMenuText);
    MenuPainter1->SetFont(&font);
    MenuPainter1->SetDimLevel(30);
    MenuPainter1->SetGrayLevel(20);
    MenuPainter1->SetColor(clBtnFace);
    MenuPainter1->SetIconBackColor(clBtnFace);
    MenuPainter1->SetMenuBarColor(clBtnFace);
    MenuPainter1->SetSeparatorColor(clBtnFace);
    MenuPainter1->SetSelectColor(clHighlight);
    MenuPainter1->SetSelectBorderColor(clHighlight);
    MenuPainter1->SetCheckedColor(clHighlight);
    MenuPainter1->SetSelectFontColor(clMenuText);
    MenuPainter1->SetDisabledColor(clInactiveCaption);
    MenuPainter1->SetDrawSelect(true);
    MenuPainter1->SetUseSystemColors(true);
    MenuPainter1->SetDrawMenuBar(false);
    MenuPainter1->SetUseDimColor(false);
    MenuPainter1->SetOverrideOwnerDraw(false);
    MenuPainter1->SetGradient(false);
    MenuPainter1->SetFlatMenu(false);
    MenuPainter1->SetAutoDetect(false);
    MenuPainter1->SetActive(true);
    MenuPainter1->Loaded();
}

void TForm1::CreateParams(TCreateParams& Params)
{
    // The base class fills in the style first; clearing the bit before that call would be undone
    // by it.
    TForm::CreateParams(Params);
    // A fixed dialog: it can be minimised, not maximised.
    Params.Style &= ~WS_MAXIMIZEBOX;
}

void TForm1::CreateWnd()
{
    TForm::CreateWnd();
    // The window handle exists only after the base call. Attaching the menu here also covers a
    // window that is created again.
    MainMenu1->SetWindow(FHandle);
}

void TForm1::WndProc(TMessage& Message)
{
    // The menu gets each message first, and one it handles does not reach the form. During
    // destruction it is left out.
    if (!IsDestroying() && MainMenu1 && MainMenu1->DispatchMessage(Message))
        return;
    TForm::WndProc(Message);
}

// ---- Form events -------------------------------------------------------------------------

void TForm1::FormCreate(TObject*)
{
    // Any step that fails ends the set-up here: the form opens with what it has.
    try {
        const std::vector<std::string>& args = FOptions.Arguments;
        if (!args.empty()) {
            // The arguments are user, password and host of the first side, in this order; those
            // not given clear their field.
            auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
            Edit4->SetText(arg(0));
            Edit3->SetText(arg(1));
            ComboBox2->SetText(arg(2));
        }
        // Has to precede LoadLoginSettings, whose IndexOf then finds a login whatever its case.
        FHistory->SetCaseSensitive(false);
        try {
            ListTnsAliases(ComboBox2->Items(), 0, "");
        } catch (...) {
            // Without a client nothing further can be set up; a bad names file costs only
            // the host lists, not the history.
            if (!OCILoaded())
                throw;
            Application->HandleCurrentException(this);
        }
        // The names file is read once and its aliases copied, so both sides offer the same hosts.
        ComboBox3->Items()->Assign(ComboBox2->Items());
        LoadLoginSettings();
        // Comes after the history because GetVersionString raises when the version cannot be read:
        // that costs the label its text, not the user the saved logins.
        Label1->SetCaption("Lumvar ver " + GetVersionString("FileVersion"));
        UpdateStartButton();
    } catch (...) {
        // The failed step may have skipped the update above, so the button is set here too, before
        // the error is reported.
        UpdateStartButton();
        Application->HandleCurrentException(this);
    }
}

void TForm1::FormShow(TObject*)
{
    try {
        // With arguments the first side is already filled in, so typing begins at the second
        // side's user.
        SetActiveControl(FOptions.Arguments.empty() ? Edit4 : Edit6);
    } catch (const Exception&) {
        // The form opens without a focused control.
    }
    // Cleared first, so showing the form again does not pile up a second set of items. A fixed set
    // is made once, and RefreshLoginMenu then only changes captions and visibility.
    O1->Clear();
    for (int i = 0; i < kLoginHistoryMax; ++i) {
        auto* item = new TMenuItem(this);
        item->SetCaption("AAA");
        // The tag is the item's index in the history; SetLoginStr looks the login up by it, as the
        // caption shows the password masked.
        item->SetTag(i);
        item->SetImageIndex(1);
        item->SetOnClick([this](TObject* s) { SetLoginStr(s); });
        O1->Add(item);
    }
}

void TForm1::FormDestroy(TObject*)
{
    SaveLoginSettings();
}

void TForm1::FormKeyPress(TObject*, char& Key)
{
    // VK_ESCAPE and VK_RETURN equal the character codes 27 and 13, so they can be compared with a
    // typed character. Setting Key to 0 keeps the key from the focused control.
    if (Key == VK_ESCAPE) {
        Key = 0;
    } else if (Key == VK_RETURN) {
        Key = 0;
        // A click handler called directly does not look at the button's state, so Enter would
        // otherwise start with fields missing.
        if (Button1->Enabled())
            Button1Click(Button1);
    }
}

// The button does not follow FRunning by itself: code that changes the flag has to call this
// afterwards.
void TForm1::UpdateStartButton()
{
    Button1->SetEnabled(CanStartComparison(Edit4->Text(), Edit3->Text(), ComboBox2->Text(), Edit6->Text(),
                                           Edit5->Text(), ComboBox3->Text(), FRunning));
}

void TForm1::Edit4Change(TObject*)
{
    UpdateStartButton();
}

void TForm1::ComboBox2Change(TObject* Sender)
{
    // Completion may change the text, so it runs before the button is checked.
    if (auto* combo = dynamic_cast<TComboBox*>(Sender))
        AutoCompleteHost(combo);
    UpdateStartButton();
}

void TForm1::ComboBox2KeyDown(TObject*, WORD& Key, TShiftState)
{
    FLastHostKey = Key;
}

void TForm1::AutoCompleteHost(TComboBox* Combo)
{
    // Setting the text below can raise the change event again; the flag stops that inner call from
    // completing its own completion.
    if (FCompleting)
        return;
    // After Backspace or Delete a completion would put back what was just removed, and the keys
    // that move the caret or pick another item type nothing to complete.
    switch (FLastHostKey) {
    case VK_BACK:
    case VK_DELETE:
    case VK_INSERT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return;
    default: break;
    }
    std::string typed = Combo->Text();
    // An emptied box stays empty: every item would begin with nothing.
    if (typed.empty())
        return;
    // Read before the item is selected, which replaces the text and with it the caret.
    int caret = Combo->SelStart();
    int index = Combo->FindString(typed);
    if (index < 0)
        return;
    std::string item = Combo->Items()->Strings(index);
    FCompleting = true;
    try {
        Combo->SetItemIndex(index);
        // Keeps what was typed as it was typed: "or" with the item "ORCL" gives "orCL". With the
        // caret at 2 the last 2 bytes become selected, so the next key overwrites the suggestion.
        // An item no longer than the typed text adds nothing.
        std::string text = typed + (item.size() > typed.size() ? item.substr(typed.size()) : std::string());
        Combo->SetText(text);
        Combo->SetSelStart(caret);
        Combo->SetSelLength(static_cast<int>(text.size()) - caret);
    } catch (...) {
        // A flag left set would switch completion off for as long as the form lives.
        FCompleting = false;
        throw;
    }
    FCompleting = false;
}

// ---- Comparison --------------------------------------------------------------------------

void TForm1::Button1Click(TObject*)
{
    // One comparison at a time: a second start would reset the count of finished runners
    // and compare files that the first pair is still writing.
    if (FRunning)
        return;
    // Without a selected item the index is -1 and the mode 0, which the next lines raise to 1.
    int mode = RadioGroup1->ItemIndex() + 1;
    if (mode < 1)
        mode = 1;
    // Not started yet, the runners do not free themselves; freed, they run nothing and report
    // nothing.
    struct TRunners
    {
        // Owns the runners until they are started: leaving early, by the return below or by an
        // exception while the second one is built, frees whichever exist.
        TKessro* Items[2] = {nullptr, nullptr};
        ~TRunners()
        {
            for (TKessro* runner : Items)
                if (runner) {
                    runner->SetOnTerminate(nullptr);
                    runner->SetOnError(nullptr);
                    runner->SetFreeOnTerminate(false);
                    delete runner;
                }
        }
    } runners;
    runners.Items[0] = new TKessro(Edit4->Text(), Edit3->Text(), ComboBox2->Text(), 1, mode);
    runners.Items[1] = new TKessro(Edit6->Text(), Edit5->Text(), ComboBox3->Text(), 2, mode);
    for (TKessro* runner : runners.Items) {
        if (!FOptions.DumpProgram.empty())
            runner->SetProgramPath(FOptions.DumpProgram);
        runner->SetOnTerminate([this](TObject* s) { ThreadDone(s); });
        runner->SetOnError([this](TObject* s) { ShowThreadError(s); });
    }
    // A login the dump program cannot receive is told now, and nothing runs: a dump of the
    // other side alone has nothing to be compared with.
    try {
        // Called only for its check: an unusable login raises EDumpArgument and the command line
        // itself is dropped. Returning at this point is harmless, as cursor, timer, work files and
        // FRunning are still untouched.
        for (TKessro* runner : runners.Items)
            runner->CommandLine();
    } catch (const EDumpArgument& E) {
        ShowMessageBox(E.Message(), Application->Title(), MB_OK | MB_ICONSTOP);
        return;
    }

    ShowStatus(kStatusStarting);
    Screen->SetCursor(crHourGlass);
    // Count, failure flags and FRunning are all set before a runner starts, since ThreadDone works
    // on them and a short dump may end soon.
    FFinished = 0;
    FDumpFailed[0] = FDumpFailed[1] = false;
    FDirection = 1;
    Timer1->SetEnabled(true);
    FRunning = true;
    UpdateStartButton();
    // A dump that fails to write its file must not leave an older one to be compared.
    for (int side : {1, 2}) {
        std::string file = WorkFileName(side);
        if (FileExists(file))
            DeleteFile(file);
    }
    // Taken out of the guard before the first start: a started runner may free itself at any
    // moment, and the guard would then delete it a second time.
    TKessro* started[2] = {runners.Items[0], runners.Items[1]};
    runners.Items[0] = runners.Items[1] = nullptr; // they free themselves once started
    for (TKessro* runner : started)
        runner->Start();
    ShowStatus(kStatusConnecting);
}

void TForm1::Timer1Timer(TObject*)
{
    // Turns round at either end, so the gauge swings to and fro one step per tick. It shows that
    // work goes on, not how much is done.
    if (Gauge1->Progress() >= Gauge1->MaxValue())
        FDirection = -1;
    else if (Gauge1->Progress() <= Gauge1->MinValue())
        FDirection = 1;
    Gauge1->SetProgress(Gauge1->Progress() + FDirection);
}

// Called once per runner, failed or not; the first call only notes its result and the second goes
// on to the comparison. It works on controls, so both calls have to come on the window's thread.
void TForm1::ThreadDone(TObject* Sender)
{
    // A side whose dump failed: its work file holds the error, not a dump to compare.
    if (auto* runner = dynamic_cast<TKessro*>(Sender))
        if (runner->Failed() && (runner->Side() == 1 || runner->Side() == 2))
            FDumpFailed[runner->Side() - 1] = true;
    if (++FFinished != 2)
        return;
    Timer1->SetEnabled(false);
    Gauge1->SetProgress(0);
    Screen->SetCursor(crDefault);
    ShowStatus(kStatusComparing);
    struct Idle
    {
        // Restores the idle state on every way out, also when the result window raises. As it runs
        // last, FRunning stays set and the start button disabled until the result window is closed
        // and the history updated.
        TForm1* form;
        ~Idle()
        {
            form->FRunning = false;
            form->ShowStatus("");
            form->UpdateStartButton();
        }
    } idle{this};
    ShowResultWindow();
    for (int side : {1, 2}) {
        try {
            // The second side is added last and so ends up on top of the history. Each side has
            // its own try, so a failure with one does not cost the other.
            if (side == 1)
                AddLoginHistory(Edit4->Text(), Edit3->Text(), ComboBox2->Text());
            else
                AddLoginHistory(Edit6->Text(), Edit5->Text(), ComboBox3->Text());
        } catch (...) {
            // The history is a convenience: a login that cannot be kept is left out.
        }
    }
}

void TForm1::ShowThreadError(TObject*)
{
    // Changes the status text and nothing else: ThreadDone does the counting and learns of the
    // failure from the runner itself.
    ShowStatus(kStatusError);
}

TResultSources TForm1::ResultSources()
{
    TResultSources sources;
    sources.WorkFile1 = WorkFileName(1);
    sources.WorkFile2 = WorkFileName(2);
    // Pane captions such as "SCOTT@ORCL"; the password is left out.
    sources.LeftLogin = Edit4->Text() + "@" + ComboBox2->Text();
    sources.RightLogin = Edit6->Text() + "@" + ComboBox3->Text();
    sources.DumpFailed1 = FDumpFailed[0];
    sources.DumpFailed2 = FDumpFailed[1];
    return sources;
}

void TForm1::ShowStatus(const std::string& Text)
{
    Panel1->SetCaption(Text);
}

void TForm1::ShowResultWindow()
{
    TMainForm* result = CreateForm<TMainForm>(this, ResultSources());
    // Returns only when the result window is closed, which is what holds back the rest of
    // ThreadDone.
    result->ShowModal();
}

// ---- Login history -----------------------------------------------------------------------

void TForm1::AddLoginHistory(const std::string& UserName, const std::string& Password,
                             const std::string& HostString)
{
    ::AddLoginHistory(FHistory.get(), UserName, Password, HostString);
}

void TForm1::O1Click(TObject*)
{
    // Rebuilt at each click on the menu, so logins added since the last time appear.
    RefreshLoginMenu();
}

void TForm1::N1Click(TObject*)
{
    Close();
}

void TForm1::RefreshLoginMenu()
{
    // Hides all items first, since the history may be shorter than the menu. Item i must then show
    // entry i, because its tag leads SetLoginStr to that entry.
    for (int i = 0; i < O1->Count(); ++i)
        O1->Items(i)->SetVisible(false);
    for (int i = 0; i < FHistory->Count() && i < O1->Count(); ++i) {
        TMenuItem* item = O1->Items(i);
        std::string masked = MaskedLoginStr(FHistory->Strings(i));
        item->SetCaption(masked);
        item->SetHint(masked);
        item->SetVisible(true);
    }
}

void TForm1::SetLoginStr(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    int index = static_cast<int>(item->Tag());
    // The tag is checked against the history as it is now, not as it was when the item was made.
    if (index < 0 || index >= FHistory->Count())
        return;
    std::string user, password, host;
    SplitLoginStr(FHistory->Strings(index), user, password, host);
    // The side that holds the focus; the form's active control when another window (the
    // menu) has it.
    TWinControl* focus = ActiveControl();
    for (TWinControl* c : {static_cast<TWinControl*>(Edit4), static_cast<TWinControl*>(Edit3),
                           static_cast<TWinControl*>(Edit6), static_cast<TWinControl*>(Edit5)})
        if (c->Focused())
            focus = c;
    for (TComboBox* c : {ComboBox2, ComboBox3})
        if (c->Focused())
            focus = c;
    bool target;
    // True stands for the second side. When the focus is on no login field, the first side is
    // filled while its user is empty, and the second one after that.
    if (focus == Edit6 || focus == Edit5 || focus == ComboBox3)
        target = true;
    else if (focus == Edit4 || focus == Edit3 || focus == ComboBox2)
        target = false;
    else
        target = !Edit4->Text().empty();
    if (target) {
        Edit6->SetText(user);
        Edit5->SetText(password);
        ComboBox3->SetText(host);
    } else {
        Edit4->SetText(user);
        Edit3->SetText(password);
        ComboBox2->SetText(host);
    }
    UpdateStartButton();
}

// ---- Registry ----------------------------------------------------------------------------

void TForm1::LoadLoginSettings()
{
    TRegIniFile ini(FOptions.RegistryKey);
    for (int i = 0; i < kLoginHistoryMax; ++i) {
        // Read back in upper case, so "scott/tiger@orcl" enters the history as "SCOTT/TIGER@ORCL".
        // Empty values are skipped and the order of the rest is kept, newest first.
        std::string login = AnsiUpperCase(ini.ReadString(kLoginSection, LoginValueName(i), ""));
        if (!login.empty() && FHistory->IndexOf(login) < 0)
            FHistory->Add(login);
    }
    // Set only once the whole list is read: an exception on the way leaves it false, and
    // SaveLoginSettings then keeps its hands off the stored logins.
    FHistoryLoaded = true;
    ini.ReadInteger(kPlaceSection, "State", 0);
    const int defaultLeft = 0, defaultTop = 0;
    int left = ini.ReadInteger(kPlaceSection, "Left", defaultLeft);
    int top = ini.ReadInteger(kPlaceSection, "Top", defaultTop);
    // A place on no screen (a monitor since removed, a minimised window's place) would open
    // the form where nobody can reach it, and be saved back so at exit.
    RECT saved{left, top, left + Width(), top + Height()};
    // With one screen 1920 wide, a saved left of 2000 overlaps nothing and the form opens at 0, 0.
    // A form that is partly visible keeps its place.
    if (!OnSomeWorkArea(saved)) {
        left = defaultLeft;
        top = defaultTop;
    }
    // Only the place is restored; the form keeps the size it was built with.
    SetBounds(left, top, Width(), Height());
}

void TForm1::SaveLoginSettings()
{
    TRegIniFile ini(FOptions.RegistryKey);
    // A history that was never read must not replace the saved one.
    if (FHistoryLoaded) {
        for (int i = 0; i < FHistory->Count(); ++i)
            ini.WriteString(kLoginSection, LoginValueName(i), FHistory->Strings(i));
        // Older entries beyond the count would come back as duplicates at the next start.
        TRegistry reg;
        // Opened without creating the key, as there is nothing to delete when it does not exist.
        // With 3 logins in the history, "Login3" and the names after it up to the limit are
        // removed.
        if (reg.OpenKey(FOptions.RegistryKey + "\\" + kLoginSection, false))
            for (int i = FHistory->Count(); i < kLoginHistoryMax; ++i)
                reg.DeleteValue(LoginValueName(i));
    }
    // HandleAllocated is asked first, as this also runs from the destructor, where the window may
    // be gone or never have been created.
    bool maximised = HandleAllocated() && IsZoomed(FHandle);
    ini.WriteInteger(kPlaceSection, "State", maximised ? 2 : 0);
    // A minimised form stands off every screen: its place is the one it will be restored to.
    int left = Left(), top = Top(), width = Width(), height = Height();
    WINDOWPLACEMENT placement{};
    // The length must be filled in before the call, or GetWindowPlacement fails and the form's
    // current place is saved instead.
    placement.length = sizeof placement;
    if (HandleAllocated() && IsIconic(FHandle) && GetWindowPlacement(FHandle, &placement)) {
        const RECT& normal = placement.rcNormalPosition;
        left = normal.left;
        top = normal.top;
        width = normal.right - normal.left;
        height = normal.bottom - normal.top;
    }
    ini.WriteInteger(kPlaceSection, "Left", left);
    ini.WriteInteger(kPlaceSection, "Top", top);
    ini.WriteInteger(kPlaceSection, "Width", width);
    ini.WriteInteger(kPlaceSection, "Height", height);
}

// ---- Version -----------------------------------------------------------------------------

std::string TForm1::GetVersionString(const std::string& ValueName)
{
    std::string file = FOptions.VersionFile.empty() ? Application->ExeName() : FOptions.VersionFile;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    // Holds at least one byte, so data() is a valid pointer even when the file has no version
    // information; that case raises on the next line.
    std::vector<char> data(size ? size : 1);
    if (!size || !GetFileVersionInfoA(file.c_str(), 0, size, data.data()))
        throw EAssertionFailed("アサートの? (Unit1)");
    void* value = nullptr;
    UINT length = 0;
    // For "FileVersion" the query is "\StringFileInfo\041103A4\FileVersion".
    std::string query = kVersionBlock + ValueName;
    if (!VerQueryValueA(data.data(), query.c_str(), &value, &length) || !value)
        throw EAssertionFailed("アサートの? (Unit1)");
    const char* text = static_cast<const char*>(value);
    // The text lies inside data, which ends with this call, so a copy is returned. The reported
    // length can include the closing zero; strnlen stops before it and does not read past the
    // length if there is none.
    return std::string(text, strnlen(text, length));
}
