// The result window's comparison report: the saved bytes against reports written by hand
// (tests/compare/report), the hidden report editor, and the commands through real messages.
#include "compare/Main.h"

#include "editor/extended/TovikEditorEx.h"

#include "support/UniSysUtils.h"

#include "framework/SysUtils.h"
#include "TestFiles.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Fixture(const std::string& Name) { return ReadFileBytes(TestExeDir() + "report\\" + Name); }

// Moves a file's modification time an hour on, so that activation sees it changed.
void Touch(const std::string& File)
{
    HANDLE h = CreateFileA(File.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t;
    GetFileTime(h, nullptr, nullptr, &t);
    ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
    v.QuadPart += 36000000000ULL;
    t.dwLowDateTime = v.LowPart;
    t.dwHighDateTime = v.HighPart;
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
}

class Report : public testing::Test
{
protected:
    ~Report() override { SetMessageBoxHook(nullptr); }

    // A window (never shown) on the fixture pair Name.
    TMainForm* Open(const std::string& Name)
    {
        TResultSources sources;
        sources.LeftFile = FDir.File("left.txt");
        sources.RightFile = FDir.File("right.txt");
        sources.SettingsFile = UniAnsiToWide(FDir.File("settings.ini"));
        WriteFileBytes(sources.LeftFile, Fixture(Name + ".left"));
        WriteFileBytes(sources.RightFile, Fixture(Name + ".right"));
        FForm.reset(CreateForm<TMainForm>(nullptr, sources));
        // The dialog answers with the report's name.
        FForm->SaveDialogExecute = [this](TSaveDialog* Dialog) {
            Dialog->SetFileName(ReportFile());
            return true;
        };
        return FForm.get();
    }

    // Runs the window's report command and answers the saved bytes.
    std::string SaveReport(TMainForm* Form)
    {
        DeleteFileA(ReportFile().c_str());
        Form->mnuSaveReportClick(nullptr);
        return ReadFileBytes(ReportFile());
    }

    std::string ReportFile() const { return FReportDir + "report.txt"; }

    TScratchDir FDir{"report"};
    std::string FReportDir = FDir.Path();
    std::unique_ptr<TMainForm> FForm;
};

TEST_F(Report, SavedBytesEqualTheReportsWrittenByHand)
{
    struct Case
    {
        const char* Name;
        bool Compare;
        std::function<void(TMainForm*)> Before; // options before the comparison
        std::function<void(TMainForm*)> After;  // after it
    };
    const auto none = [](TMainForm*) {};
    const Case cases[] = {
        {"changed", true, none, none},
        {"deleted", true, none, none},
        {"long", true, none, none},
        {"addstart", true, none, none},
        {"addend", true, none, none},
        {"moddel", true, none, none},
        {"modadd", true, none, none},
        {"japanese", true, none, none},
        {"emptylines", true, none, none},
        {"tab", true, none, none},
        {"ignorecase", true, [](TMainForm* f) { f->mnuIgnoreCaseClick(nullptr); }, none},
        {"ignoreblanks", true, [](TMainForm* f) { f->mnuIgnoreBlanksClick(nullptr); }, none},
        // All lines are reported whatever the view shows.
        {"deleted", true, none, [](TMainForm* f) {
             f->mnuShowDiffsOnlyClick(nullptr);
             EXPECT_EQ(f->LeftPane()->Lines()->Count(), 1);
         }},
        // Nothing compared: the lines paired by index over the longer side.
        {"nevercompared-leftlonger", false, none, none},
        {"nevercompared-rightlonger", false, none, none},
        {"nevercompared-leftempty", false, none, none},
        {"nevercompared-rightempty", false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainForm* form = Open(c.Name);
        c.Before(form);
        if (c.Compare) {
            form->mnuCompareClick(nullptr);
            ASSERT_TRUE(form->Compared());
        }
        c.After(form);
        EXPECT_EQ(SaveReport(form), Fixture(std::string(c.Name) + ".report"));
    }
}

TEST_F(Report, AReloadedFileIsReportedAsLoaded)
{
    // The engine still holds the chunks of the old lines; the report pairs the new ones.
    TMainForm* form = Open("changed");
    form->mnuCompareClick(nullptr);
    WriteFileBytes(FDir.File("right.txt"), Fixture("reloaded.right"));
    Touch(FDir.File("right.txt"));
    form->ReloadChangedFiles(nullptr);
    ASSERT_EQ(form->RightSource()->Count(), 4);
    ASSERT_FALSE(form->Compared());
    EXPECT_EQ(SaveReport(form), Fixture("reloaded.report"));
}

TEST_F(Report, ACancelledComparisonLeavesTheShownOneReported)
{
    TMainForm* form = Open("changed");
    form->mnuCompareClick(nullptr);
    form->Engine()->SetMessagePump([&] { form->mnuCancelClick(nullptr); });
    form->mnuCompareClick(nullptr);
    ASSERT_EQ(form->StatusText(), "Compare cancelled.");
    EXPECT_EQ(SaveReport(form), Fixture("changed.report"));
    // The view rebuilt after the cancel comes from the same comparison.
    form->mnuShowDiffsOnlyClick(nullptr);
    ASSERT_EQ(form->LeftPane()->Lines()->Count(), 1);
    EXPECT_EQ(form->LeftPane()->Lines()->Strings(0), "b");
}

TEST_F(Report, AReportDuringAComparisonIsTheShownOne)
{
    TMainForm* form = Open("changed");
    form->mnuCompareClick(nullptr);
    std::string during;
    form->Engine()->SetMessagePump([&] {
        if (during.empty())
            during = SaveReport(form);
    });
    form->mnuCompareClick(nullptr);
    EXPECT_EQ(during, Fixture("changed.report"));
}

TEST_F(Report, ACancelledDialogWritesNothing)
{
    TMainForm* form = Open("changed");
    form->mnuCompareClick(nullptr);
    form->SaveDialogExecute = [](TSaveDialog*) { return false; };
    EXPECT_EQ(SaveReport(form), "<missing>");
}

TEST_F(Report, AFileThatCannotBeWrittenRaisesTheFileError)
{
    TMainForm* form = Open("changed");
    form->mnuCompareClick(nullptr);
    EXPECT_THROW(form->SaveReport(FDir.File("no such folder\\report.txt")), EFCreateError);
}

TEST_F(Report, TheDialogAndTheReportEditor)
{
    TMainForm* form = Open("changed");
    TSaveDialog* d = form->SaveDialog1;
    EXPECT_EQ(d->DefaultExt(), "txt");
    EXPECT_EQ(d->Filter(), "*.txt|*.txt");
    EXPECT_TRUE(d->OverwritePrompt());
    EXPECT_TRUE(d->HideReadOnly());
    EXPECT_EQ(d->Owner(), form);

    TTovikEditorEx* e = form->TovikEditorEx1;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Owner(), form);
    EXPECT_EQ(e->Name(), "TovikEditorEx1");
    ASSERT_EQ(e->Lines()->Count(), 1);
    EXPECT_EQ(e->Lines()->Strings(0), "TovikEditorEx1");

    form->Show();
    form->mnuCompareClick(nullptr);
    SaveReport(form);
    harness::Pump();

    EXPECT_FALSE(e->HandleAllocated());
    EXPECT_EQ(e->Parent(), nullptr);
    EXPECT_FALSE(e->Visible());
    EXPECT_TRUE(e->WordWrap());
    EXPECT_EQ(e->WrapOption()->WrapByte(), 20);
    EXPECT_EQ(e->UndoListMax(), 64);
    EXPECT_EQ(e->Font()->Name(), "FixedSys");
    EXPECT_EQ(e->Font()->Height(), -12);
    EXPECT_EQ(e->Font()->Charset(), SHIFTJIS_CHARSET);
    EXPECT_EQ(e->HitStyle(), hsSelect);
    EXPECT_FALSE(e->Leftbar()->Visible());
    EXPECT_FALSE(e->Ruler()->Visible());
    EXPECT_EQ(e->RowMargin(), 3);
    EXPECT_EQ(e->ScrollbarSumOption(), tsAutoSize);
    TTovikEditorExMarks* m = e->ExMarks();
    for (TEditorMark* mark : {m->DBSpaceMark(), m->SpaceMark(), m->TabMark(), m->FindMark(), m->DoubleByte(),
                              m->HalfDoubleByte(), m->EvenLine(), m->SeigyoCode(), m->HalfAlpha(), m->HalfInteger(),
                              m->DeleteRowMark(), m->PlatformDependent(), m->ErrorLine()}) {
        EXPECT_FALSE(mark->Visible());
        EXPECT_EQ(mark->Color(), clGray);
    }
    EXPECT_EQ(m->CurrentLine()->Color(), clSkyBlue);
    EXPECT_EQ(m->Hit()->BkColor(), clYellow);
    EXPECT_EQ(m->ParenMark()->Color(), clRed);
    EXPECT_TRUE(m->ParenMark()->Visible());
    EXPECT_EQ(m->SyntaxWordMark()->Color(), clBlack);
    EXPECT_EQ(m->SyntaxWordMark()->BkColor(), clLime);
    EXPECT_TRUE(e->Kakko());
    EXPECT_EQ(e->KakkoColor(), clRed);
    EXPECT_FALSE(e->UsePreview());
    EXPECT_EQ(e->VerticalLineColor(), clSilver);
    EXPECT_EQ(e->WheelRollLineCount(), 0);
    EXPECT_EQ(e->FindLineFeedCount(), 5);
    // The report replaced the component's line; the word wrap split the long ones into rows
    // that the file never shows.
    EXPECT_EQ(e->Lines()->Count(), 2);
    EXPECT_GT(e->ScreenStrings().Count(), 2);
}

TEST_F(Report, CommandStates)
{
    TMainForm* form = Open("changed");
    EXPECT_FALSE(form->mnuSaveReport->Enabled());
    EXPECT_TRUE(form->ToolButton1->Enabled());
    form->mnuCompareClick(nullptr);
    EXPECT_TRUE(form->mnuSaveReport->Enabled());
    EXPECT_TRUE(form->ToolButton1->Enabled());
    form->LoadFile(FDir.File("right.txt"), false);
    EXPECT_FALSE(form->mnuSaveReport->Enabled());
    EXPECT_TRUE(form->ToolButton1->Enabled());
}

// Answers the process's dialogs from a thread of its own: the save dialog gets a file name
// and Save (or Cancel), a question gets the given button, a message is read and closed.
// It never waits on the test's thread: every message it sends to a dialog gives up after a
// second, so a dialog closing meanwhile cannot leave it blocked while the test joins it. A
// case that outlives its watchdog fails: its dialogs are cancelled, and a modal loop that will
// not end even so ends the process with a message instead of hanging the suite.
class TDialogAnswerer
{
public:
    static constexpr DWORD kWatchdogMs = 60000;
    static constexpr DWORD kLastChanceMs = 20000;

    TDialogAnswerer(std::string FileName, bool SaveIt, int Question)
        : FFileName(std::move(FileName)), FSave(SaveIt), FQuestion(Question), FOwner(GetCurrentThreadId()),
          FStart(GetTickCount()), FThread([this] { Run(); })
    {
    }
    ~TDialogAnswerer()
    {
        FStop = true;
        FThread.join();
        EXPECT_FALSE(FTimedOut) << "the dialogs were still open after " << kWatchdogMs << " ms and were cancelled";
    }
    // The texts of the message boxes answered, and the number of save dialogs seen.
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FMessages;
    }
    int SaveDialogs() const { return FSaveDialogs; }
    // The folder the first save dialog showed when it was answered.
    std::string SaveDialogFolder()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FFolder;
    }

private:
    void Run()
    {
        while (!FStop) {
            const DWORD age = GetTickCount() - FStart;
            FTimedOut = FTimedOut || age > kWatchdogMs;
            FDialogOpen = false;
            EnumThreadWindows(FOwner, Visit, reinterpret_cast<LPARAM>(this));
            if (FDialogOpen && age > kWatchdogMs + kLastChanceMs) {
                std::fprintf(stderr, "TDialogAnswerer: a modal loop did not end after its dialogs were cancelled\n");
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            Sleep(20);
        }
    }
    static BOOL CALLBACK Visit(HWND Wnd, LPARAM Self)
    {
        auto* self = reinterpret_cast<TDialogAnswerer*>(Self);
        char cls[16] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        if (std::strcmp(cls, "#32770") != 0)
            return TRUE;
        if (self->FTimedOut) {
            self->FDialogOpen = true;
            PostMessageA(Wnd, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        if (IsWindowVisible(Wnd))
            self->Answer(Wnd);
        return TRUE;
    }
    // Sends a message the dialog's thread may no longer take: false when it did not.
    static bool SendWithin(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, DWORD_PTR* Result = nullptr)
    {
        DWORD_PTR result = 0;
        const bool sent = SendMessageTimeoutA(Wnd, Msg, W, L, SMTO_ABORTIFHUNG, 1000, &result) != 0;
        if (Result)
            *Result = result;
        return sent;
    }
    void Answer(HWND Dialog)
    {
        // The file name box of the save dialog: the combo box cmb13, else the edit edt1.
        HWND name = GetDlgItem(Dialog, 0x47C);
        if (!name)
            name = GetDlgItem(Dialog, 0x480);
        const DWORD now = GetTickCount();
        if (name) {
            // A dialog still open 2 s after its answer (the answer came before it was ready)
            // is answered again; not while a prompt of its own is up over it (it is disabled
            // then), which would ask a second time.
            auto seen = FSavesAnswered.find(Dialog);
            if (seen != FSavesAnswered.end() && (now - seen->second < 2000 || !IsWindowEnabled(Dialog)))
                return;
            if (seen == FSavesAnswered.end() && ++FSaveDialogs == 1) {
                char folder[MAX_PATH * 4] = {};
                if (SendWithin(Dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder))) {
                    std::lock_guard<std::mutex> guard(FLock);
                    FFolder = folder;
                }
            }
            FSavesAnswered[Dialog] = now;
            if (!FSave) {
                PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            if (SendWithin(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FFileName.c_str())))
                PostMessageA(Dialog, WM_COMMAND, IDOK, 0);
            return;
        }
        if (FBoxesAnswered.count(Dialog))
            return;
        std::string text;
        EnumChildWindows(Dialog, CollectStatic, reinterpret_cast<LPARAM>(&text));
        // A box is answered once its text is there: a dialog without it is not ready yet.
        if (text.empty())
            return;
        FBoxesAnswered.insert(Dialog);
        {
            std::lock_guard<std::mutex> guard(FLock);
            FMessages.push_back(text);
        }
        const bool question = GetDlgItem(Dialog, IDYES) != nullptr;
        if (question && FQuestion == IDNO) {
            // The save dialog stays open after a No: it is cancelled next.
            FSave = false;
            FSavesAnswered.clear();
        }
        PostMessageA(Dialog, WM_COMMAND, question ? FQuestion : IDOK, 0);
    }
    static BOOL CALLBACK CollectStatic(HWND Wnd, LPARAM Text)
    {
        char cls[16] = {}, buffer[1024] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        // WM_GETTEXT, as GetWindowText would send it to a window of this process, but bounded.
        DWORD_PTR got = 0;
        if (lstrcmpiA(cls, "Static") == 0 &&
            SendWithin(Wnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), &got) && got > 0)
            *reinterpret_cast<std::string*>(Text) += buffer;
        return TRUE;
    }

    std::string FFileName;
    std::atomic<bool> FSave;
    int FQuestion;
    DWORD FOwner;
    DWORD FStart;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FTimedOut{false};
    bool FDialogOpen = false;
    std::atomic<int> FSaveDialogs{0};
    std::mutex FLock;
    std::vector<std::string> FMessages;
    std::string FFolder;
    std::map<HWND, DWORD> FSavesAnswered;
    std::set<HWND> FBoxesAnswered;
    std::thread FThread;
};

// A fresh folder of its own under the prefix's temporary folder (on C:), removed with what
// the test made in it when the guard goes.
class TTempSaveDir
{
public:
    TTempSaveDir()
    {
        const std::string base = GetTempDir() + "report-save-" + IntToStr(static_cast<unsigned long>(GetCurrentProcessId()));
        for (unsigned n = 0; FPath.empty(); ++n) {
            const std::string dir = base + "-" + IntToStr(n);
            if (CreateDirectoryA(dir.c_str(), nullptr))
                FPath = dir + "\\";
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot create " + dir);
        }
    }
    ~TTempSaveDir()
    {
        // The dialog makes the folder it saved in the current one, which could not be removed.
        SetCurrentDirectoryA(FStartFolder.c_str());
        RemoveTestTree(FPath);
    }
    TTempSaveDir(const TTempSaveDir&) = delete;
    TTempSaveDir& operator=(const TTempSaveDir&) = delete;

    const std::string& Path() const { return FPath; }

private:
    static std::string CurrentFolder()
    {
        std::string buffer(GetCurrentDirectoryA(0, nullptr), '\0');
        buffer.resize(GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()));
        return buffer;
    }

    std::string FStartFolder = CurrentFolder();
    std::string FPath;
};

class ReportWindow : public Report
{
protected:
    // The system's save dialog reads the folder it opens on, and a folder on Z: (a Linux path,
    // where the test output lies) can keep it busy for long: the report goes to C:.
    ReportWindow() { FReportDir = FSaveDir.Path(); }

    // A shown window on "changed", compared, its dialog the system's, opening on the
    // report's folder.
    TMainForm* Shown()
    {
        TMainForm* form = Open("changed");
        form->SaveDialogExecute = nullptr;
        form->SaveDialog1->SetFileName(ReportFile());
        form->SetBounds(20, 20, 700, 400);
        form->Show();
        form->mnuCompareClick(nullptr);
        harness::Pump();
        return form;
    }

    TTempSaveDir FSaveDir;
};

TEST_F(ReportWindow, EachWayInSavesTheReport)
{
    struct Case
    {
        const char* Name;
        std::function<void(TMainForm*)> Run;
    };
    const Case cases[] = {
        {"Ctrl+S",
         [](TMainForm* f) {
             // The keys go to the focused pane: on a loaded desktop activation comes late.
             HWND pane = f->LeftPane()->Handle();
             EXPECT_TRUE(harness::WaitUntil([&] {
                 SetForegroundWindow(f->Handle());
                 SetFocus(pane);
                 harness::Pump();
                 return GetFocus() == pane;
             }, 10000));
             BYTE keys[256];
             GetKeyboardState(keys);
             keys[VK_CONTROL] = 0x80;
             SetKeyboardState(keys);
             harness::PressKey(pane, 'S');
             keys[VK_CONTROL] = 0;
             SetKeyboardState(keys);
         }},
        {"menu item", [](TMainForm* f) { PostMessageA(f->Handle(), WM_COMMAND, f->mnuSaveReport->Command(), 0); }},
        {"tool button",
         [](TMainForm* f) {
             TToolButton* b = f->ToolButton1;
             harness::Click(b->Handle(), b->Width() / 2, b->Height() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainForm* form = Shown();
        DeleteFileA(ReportFile().c_str());
        TDialogAnswerer answerer(ReportFile(), true, IDYES);
        c.Run(form);
        EXPECT_TRUE(harness::WaitUntil([&] {
            harness::Pump();
            return ReadFileBytes(ReportFile()) != "<missing>";
        }, 10000));
        harness::Pump();
        EXPECT_EQ(answerer.SaveDialogs(), 1);
        EXPECT_EQ(answerer.SaveDialogFolder() + "\\", FReportDir);
        EXPECT_EQ(ReadFileBytes(ReportFile()), Fixture("changed.report"));
        FForm.reset();
    }
}

TEST_F(ReportWindow, CancelAndTheOverwritePrompt)
{
    struct Case
    {
        const char* Name;
        bool Save;
        int Question;
        std::string Expected;
    };
    const Case cases[] = {
        {"cancelled, no file", false, IDYES, "<missing>"},
        {"existing file kept", true, IDNO, "old"},
        {"existing file replaced", true, IDYES, Fixture("changed.report")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainForm* form = Shown();
        DeleteFileA(ReportFile().c_str());
        if (c.Expected != "<missing>")
            WriteFileBytes(ReportFile(), "old");
        {
            TDialogAnswerer answerer(ReportFile(), c.Save, c.Question);
            PostMessageA(form->Handle(), WM_COMMAND, form->mnuSaveReport->Command(), 0);
            EXPECT_TRUE(harness::WaitUntil([&] {
                harness::Pump();
                return answerer.SaveDialogs() > 0 && !harness::ProcessWindow(GetCurrentProcessId(), "#32770");
            }, 10000));
            harness::Pump();
            if (c.Save) {
                EXPECT_EQ(answerer.Messages().size(), 1u) << "the overwrite prompt";
            }
        }
        EXPECT_EQ(ReadFileBytes(ReportFile()), c.Expected);
        FForm.reset();
    }
}

// What the user sees of the report's two commands: the menu item's state in the window's menu
// and the tool button's window, from the window's creation (showing it compares) through a
// reload on activation and a comparison from the menu.
TEST_F(ReportWindow, CommandStatesOnTheWindow)
{
    TMainForm* form = Open("changed");
    form->SetBounds(20, 20, 700, 400);
    const HWND wnd = form->Handle();
    auto compared = [&] {
        EXPECT_TRUE(harness::WaitUntil([&] {
            harness::Pump();
            return form->Compared();
        }, 10000));
    };
    struct Step
    {
        const char* Name;
        std::function<void()> Run;
        bool MenuEnabled;
    };
    const Step steps[] = {
        {"created", [] {}, false},
        {"shown, which compares",
         [&] {
             form->Show();
             compared();
         },
         true},
        {"a file reloaded on activation",
         [&] {
             WriteFileBytes(FDir.File("right.txt"), Fixture("reloaded.right"));
             Touch(FDir.File("right.txt"));
             SendMessageA(Application->Handle(), WM_ACTIVATEAPP, TRUE, 0);
             harness::Pump();
             EXPECT_EQ(form->RightSource()->Count(), 4);
         },
         false},
        {"compared from the menu",
         [&] {
             PostMessageA(wnd, WM_COMMAND, form->mnuCompare->Command(), 0);
             compared();
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Run();
        const UINT state = GetMenuState(GetMenu(wnd), form->mnuSaveReport->Command(), MF_BYCOMMAND);
        ASSERT_NE(state, UINT(-1)) << "the item is in the window's menu";
        EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) == 0, step.MenuEnabled);
        EXPECT_TRUE(IsWindowEnabled(form->ToolButton1->Handle()));
    }
}

TEST_F(ReportWindow, AFileErrorIsShownByTheApplication)
{
    TMainForm* form = Shown();
    const std::string name = FDir.File("no such folder\\report.txt");
    form->SaveDialogExecute = [&](TSaveDialog* d) {
        d->SetFileName(name);
        return true;
    };
    TDialogAnswerer answerer("", false, IDOK);
    PostMessageA(form->Handle(), WM_COMMAND, form->mnuSaveReport->Command(), 0);
    EXPECT_TRUE(harness::WaitUntil([&] {
        harness::Pump();
        return !answerer.Messages().empty();
    }, 10000));
    const std::vector<std::string> shown = answerer.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("report.txt"), std::string::npos) << shown[0];
    EXPECT_EQ(ReadFileBytes(name), "<missing>");
}

} // namespace
