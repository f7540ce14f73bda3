// The start form of the comparison program: two logins and the kind of comparison, one
// dump-runner per side in parallel, progress while they run, and the result window when
// both have ended. Keeps a login history and its window position in the registry.
#pragma once

#include "compare/Main.h"

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Gauges.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "support/MenuPainter.h"

#include <memory>
#include <string>
#include <vector>

// The registry key of the program's settings below the current user.
extern const char kLumvarRegistryKey[];
// How many logins the history keeps.
constexpr int kLoginHistoryMax = 10;

// A login string ("user/password@host", host optional) split at the first "/" and the first
// "@" after it. Double-byte characters are never split.
void SplitLoginStr(const std::string& Login, std::string& UserName, std::string& Password,
                   std::string& HostString);
// The login string for display: one "*" per byte of the password.
std::string MaskedLoginStr(const std::string& Login);
// Puts the login on top of History, dropping an entry equal to it ignoring case and the
// entries beyond the tenth. An incomplete login (no user or no password) adds nothing.
void AddLoginHistory(TStrings* History, const std::string& UserName, const std::string& Password,
                     const std::string& HostString);
// Whether a comparison can start: all six texts non-blank and no comparison running.
bool CanStartComparison(const std::string& SourceUser, const std::string& SourcePassword,
                        const std::string& SourceHost, const std::string& TargetUser,
                        const std::string& TargetPassword, const std::string& TargetHost, bool Running);

// The client selection used when the client is loaded (mode as for SetOCIClientMode).
void SetOciInitMode(int Mode, const std::string& Path);
// Loads the client unless it is loaded (with Mode and Path), then fills List with the
// aliases of its names file.
void ListTnsAliases(TStrings* List, int Mode, const std::string& Path);

// What the start form reads from outside; tests replace parts of it.
struct TStartOptions
{
    // The program's arguments after its name: user name, password, host string of the source.
    std::vector<std::string> Arguments;
    // Settings key below HKEY_CURRENT_USER.
    std::string RegistryKey = kLumvarRegistryKey;
    // The dump program; empty: "KessroC.exe" beside the running program.
    std::string DumpProgram;
    // The file whose version resource gives the version label; empty: the running program.
    std::string VersionFile;

    static TStartOptions FromCommandLine();
};

class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent* AOwner, TStartOptions Options = TStartOptions::FromCommandLine());
    ~TForm1() override;
    std::string ClassName() const override { return "TForm1"; }

    // Form events.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyPress(TObject* Sender, char& Key);
    void Button1Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Edit4Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void ComboBox2KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void O1Click(TObject* Sender);
    void N1Click(TObject* Sender);
    void SetLoginStr(TObject* Sender);

    // Runner events (main thread).
    void ThreadDone(TObject* Sender);
    void ShowThreadError(TObject* Sender);

    void UpdateStartButton();
    void AutoCompleteHost(TComboBox* Combo);
    void LoadLoginSettings();
    void SaveLoginSettings();
    void RefreshLoginMenu();
    void AddLoginHistory(const std::string& UserName, const std::string& Password,
                         const std::string& HostString);
    std::string GetVersionString(const std::string& ValueName);

    // What the result window shows: the work files, the two logins as "user@host" and which
    // side's dump failed.
    TResultSources ResultSources();

    TStrings* LoginHistory() const { return FHistory.get(); }
    bool Running() const { return FRunning; }
    int FinishedCount() const { return FFinished; }

    // Components.
    TGroupBox *GroupBox1, *GroupBox2;
    TLabel *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    TEdit *Edit4, *Edit3, *Edit6, *Edit5;
    TComboBox *ComboBox2, *ComboBox3;
    TRadioGroup* RadioGroup1;
    TButton* Button1;
    TLabel* Label1;
    TGauge* Gauge1;
    TPanel* Panel1;
    TTimer* Timer1;
    TMainMenu* MainMenu1;
    TMenuItem *F1, *N1, *O1;
    // Paints this form's menus and, as the program's one painter, every result window's.
    TMenuPainter* MenuPainter1;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // Opens the result window modally; returns when it has closed.
    virtual void ShowResultWindow();
    // The status line at the bottom.
    virtual void ShowStatus(const std::string& Text);

private:
    void CreateComponents();
    TLabel* NewLabel(TWinControl* Parent, const std::string& Caption, int Left, int Top);
    TEdit* NewEdit(TWinControl* Parent, int Left, int Top, bool Password);
    TComboBox* NewCombo(TWinControl* Parent, int Left, int Top);
    TStartOptions FOptions;
    std::unique_ptr<TStringList> FHistory;
    int FFinished = 0;
    int FDirection = 1;
    WORD FLastHostKey = 0;
    bool FRunning = false;
    bool FDumpFailed[2] = {false, false}; // source, target, of the running comparison
    bool FCompleting = false;
    // Set once the history has been read from the registry: only then is it written back.
    bool FHistoryLoaded = false;
};
