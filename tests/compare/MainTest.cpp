// The result window: the aligned, coloured view built from a comparison, its status texts,
// navigation, block copy, find, options, and the guards around a running comparison.
#include "compare/Main.h"

#include "compare/engine/HashUnit.h"
#include "compare/engine/LineIdentities.h"
#include "compare/FindReplace.h"
#include "support/UniSysUtils.h"

#include "framework/Clipbrd.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"
#include "TestFiles.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The expected colours come from the form's own defaults, so they hold while the settings file in
// use gives no other colour. Tests that change a colour or read one back spell out its value.
constexpr TColor kAdd = TMainForm::DefaultAddColor;
constexpr TColor kMod = TMainForm::DefaultModColor;
constexpr TColor kDel = TMainForm::DefaultDelColor;
constexpr TColor kWin = clWindow;

struct Row
{
    std::string LeftText;
    TColor LeftColor;
    int LeftNumber;
    std::string RightText;
    TColor RightColor;
    int RightNumber;
    // The defaulted comparison covers text, colour and number on both sides, so a single EXPECT_EQ
    // on two row lists checks the whole view.
    bool operator==(const Row&) const = default;
};

// GoogleTest prints mismatching rows through this operator. std::hex stays in force on a stream
// until reset, hence the std::dec before each line number.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.LeftText << "," << std::hex << r.LeftColor << std::dec << "," << r.LeftNumber << " | "
              << r.RightText << "," << std::hex << r.RightColor << std::dec << "," << r.RightNumber << "}";
}

// Ends each line with CR LF, the last one included, so {"a", "b"} becomes the six bytes
// "a\r\nb\r\n" and an empty list gives an empty file. The stream closes on return, which lets a
// form open the file straight away.
void WriteLines(const std::string& File, const Lines& Text)
{
    std::string bytes;
    for (const std::string& line : Text)
        bytes += line + "\r\n";
    TFileStream f(File, fmCreate);
    f.WriteBuffer(bytes.data(), bytes.size());
}

// Reads the view back from the panes, pairing left and right by index.
std::vector<Row> Rows(TMainForm* Form)
{
    std::vector<Row> rows;
    TLines* l = Form->LeftPane()->Lines();
    TLines* r = Form->RightPane()->Lines();
    // Unequal counts are a failure but do not stop the function, so the loop runs to the smaller
    // count and stays inside both lists.
    EXPECT_EQ(l->Count(), r->Count());
    for (int i = 0; i < std::min(l->Count(), r->Count()); ++i)
        rows.push_back(Row{l->Strings(i), l->GetLineObj(i)->Color, l->GetLineObj(i)->Number, r->Strings(i),
                           r->GetLineObj(i)->Color, r->GetLineObj(i)->Number});
    return rows;
}

// A result window whose help requests are recorded instead of opening the help system.
class TProbedMainForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    // Commands in the order the form issued them, so a test can check the sequence as well as the
    // values.
    std::vector<UINT> HelpCommands;

protected:
    // Does not call the base method, so the help system is not started from here.
    void HelpCommand(UINT Command) override { HelpCommands.push_back(Command); }
};

// A key pressed as the keyboard would: posted to the window with the focus, with Ctrl held
// in the thread's key state when asked.
void PressKey(WORD Key, bool Ctrl = false)
{
    if (!Ctrl) {
        harness::PressKey(GetFocus(), Key);
        return;
    }
    // The held key lasts until the function returns, so Ctrl counts as down for the whole of the
    // press that follows.
    harness::HeldKeys held{VK_CONTROL};
    harness::PressKey(GetFocus(), Key);
}

// Fixture for tests that work on one result window at a time. The message box hook is global and
// usually captures locals of the test body, so the destructor removes it before they could be used
// after their end.
class ResultWindow : public testing::Test
{
protected:
    ResultWindow() : FDir("result") {}
    ~ResultWindow() override { SetMessageBoxHook(nullptr); }

    // A window (never shown) on two files with the given lines.
    TMainForm* Open(const Lines& Left, const Lines& Right, TResultSources Extra = {})
    {
        // Extra may bring work files, logins, failure flags and a settings path. Its LeftFile and
        // RightFile are overwritten below in every case.
        TResultSources sources = Extra;
        sources.LeftFile = FDir.File("left.txt");
        sources.RightFile = FDir.File("right.txt");
        // Without a path of its own a test gets a settings file in the scratch folder, which keeps
        // saved user options out of the expected results.
        if (sources.SettingsFile.empty())
            sources.SettingsFile = UniAnsiToWide(FDir.File("settings.ini"));
        // Both files must exist before the form is created, because its construction loads them
        // into the panes.
        WriteLines(sources.LeftFile, Left);
        WriteLines(sources.RightFile, Right);
        // The new form is built first and the one from an earlier call is destroyed after it.
        // Pointers to the old form or its panes dangle from here on, so a test that opens twice
        // must fetch them again.
        FForm.reset(CreateForm<TMainForm>(nullptr, sources));
        return FForm.get();
    }

    // Opens a window and runs the comparison through the menu handler, returning once it has
    // ended. The handler is called directly, so no message loop is needed.
    TMainForm* Compare(const Lines& Left, const Lines& Right)
    {
        TMainForm* form = Open(Left, Right);
        form->mnuCompareClick(nullptr);
        return form;
    }

    // Declared before FForm so that it is destroyed after it: the window is gone before its
    // scratch folder goes.
    TScratchDir FDir;
    std::unique_ptr<TMainForm> FForm;
};

// One input pair with the complete view and status expected from it.
struct ViewCase
{
    const char* Name;
    Lines Left, Right;
    // When set, the option is switched on before the comparison, so the first view built already
    // lacks the unchanged rows.
    bool DiffsOnly;
    std::vector<Row> Expected;
    const char* Status;
};

} // namespace

TEST_F(ResultWindow, BuildsAlignedColouredRows)
{
    const ViewCase cases[] = {
        {"identical", {"a", "b", "c"}, {"a", "b", "c"}, false,
         {{"a", kWin, 1, "a", kWin, 1}, {"b", kWin, 2, "b", kWin, 2}, {"c", kWin, 3, "c", kWin, 3}},
         "  Changes: 0 "},
        {"modified", {"a", "b", "c"}, {"a", "x", "c"}, false,
         {{"a", kWin, 1, "a", kWin, 1}, {"b", kMod, 2, "x", kMod, 2}, {"c", kWin, 3, "c", kWin, 3}},
         "  Changes: 1 "},
        {"deleted", {"a", "b"}, {"a"}, false, {{"a", kWin, 1, "a", kWin, 1}, {"b", kDel, 2, "", kDel, 0}},
         "  Changes: 1 "},
        {"added", {"a", "c"}, {"a", "b", "c"}, false,
         {{"a", kWin, 1, "a", kWin, 1}, {"", kAdd, 0, "b", kAdd, 2}, {"c", kWin, 2, "c", kWin, 3}},
         "  Changes: 1 "},
        {"more deleted than added", {"a", "b", "c", "d"}, {"a", "x", "d"}, false,
         {{"a", kWin, 1, "a", kWin, 1}, {"b", kMod, 2, "x", kMod, 2}, {"c", kDel, 3, "", kDel, 0},
          {"d", kWin, 4, "d", kWin, 3}},
         "  Changes: 2 "},
        {"diffs only", {"a", "b", "c", "d", "e"}, {"a", "X", "c", "d", "e", "f"}, true,
         {{"b", kMod, 2, "X", kMod, 2}, {"", kAdd, 0, "f", kAdd, 6}}, "  Changes: 2 "},
        {"diffs only, lines shifted", {"a", "b", "c", "d"}, {"n", "a", "b", "c", "x"}, true,
         {{"", kAdd, 0, "n", kAdd, 1}, {"d", kMod, 4, "x", kMod, 5}}, "  Changes: 2 "},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMainForm* form = Open(c.Left, c.Right);
        if (c.DiffsOnly)
            form->mnuShowDiffsOnlyClick(nullptr);
        form->mnuCompareClick(nullptr);
        EXPECT_TRUE(form->Compared());
        EXPECT_EQ(Rows(form), c.Expected);
        EXPECT_EQ(form->StatusText(), c.Status);
        // Filling the panes must not count as editing them; otherwise the next comparison would
        // ask about losing changes.
        EXPECT_FALSE(form->LeftPane()->Lines()->Modified());
        // Holds for the identical pair too: the command depends on a finished comparison, not on
        // there being a difference to go to.
        EXPECT_TRUE(form->mnuNext->Enabled());
        EXPECT_FALSE(form->mnuCompare->Enabled() == false);
        EXPECT_FALSE(form->mnuCancel->Enabled());
    }
}

// A pane change handler that fails as the rebuild ends its update: the error reaches the
// caller, and the panes are still left unmodified.
TEST_F(ResultWindow, AFailingPaneChangeHandlerDuringTheRebuildReachesTheCaller)
{
    TMainForm* form = Compare({"a", "b"}, {"a", "x"});
    // Installed after the first comparison, so the handler throws only during the second one.
    form->LeftPane()->Lines()->SetOnChange([](TObject*) { throw Exception("change refused"); });
    EXPECT_THROW(form->mnuCompareClick(nullptr), Exception);
    // Both rows are in the pane although the handler threw, so the failure did not cut the rebuild
    // short.
    EXPECT_EQ(form->LeftPane()->Lines()->Count(), 2);
    EXPECT_FALSE(form->LeftPane()->Lines()->Modified());
}

TEST_F(ResultWindow, ShowDiffsOnlyRebuildsTheComparedView)
{
    TMainForm* form = Compare({"a", "b", "c"}, {"a", "x", "c"});
    // The view follows the option at once, without a further call of mnuCompareClick. The first
    // click leaves the one differing row, the second brings back all three.
    form->mnuShowDiffsOnlyClick(nullptr);
    EXPECT_EQ(Rows(form), (std::vector<Row>{{"b", kMod, 2, "x", kMod, 2}}));
    form->mnuShowDiffsOnlyClick(nullptr);
    EXPECT_EQ(Rows(form).size(), 3u);
}

TEST_F(ResultWindow, StatusNamesTheIgnoredDifferences)
{
    struct Case
    {
        bool IgnoreCase, IgnoreBlanks;
        const char* Status;
    } cases[] = {{false, false, "  Changes: 2 "},
                 {true, false, "  Changes: 1   (Case Ignored)"},
                 {false, true, "  Changes: 1   (Blanks Ignored)"},
                 {true, true, "  Changes: 0   (Case Ignored, Blanks Ignored)"}};
    // A new window for each case starts with both options off, so one click switches an option on.
    // The equal line "z" keeps the two differences apart, which makes them count as two. Ignoring
    // case settles "ABC" against "abc", ignoring blanks settles "a b" against "ab", and both
    // together leave none.
    for (const Case& c : cases) {
        TMainForm* form = Open({"ABC", "z", "a b"}, {"abc", "z", "ab"});
        if (c.IgnoreCase)
            form->mnuIgnoreCaseClick(nullptr);
        if (c.IgnoreBlanks)
            form->mnuIgnoreBlanksClick(nullptr);
        form->mnuCompareClick(nullptr);
        EXPECT_EQ(form->StatusText(), c.Status);
    }
}

TEST_F(ResultWindow, LinesWithTheSameCrcStillDiffer)
{
    // Two different names of 15 characters whose CRC-32 is equal. The assertions below confirm
    // that first, as the test would prove nothing if the checksums differed.
    const std::string a = "COLUMN_29685295", b = "COLUMN_32060020";
    ASSERT_EQ(Crc32(a.data(), 15), Crc32(b.data(), 15));
    ASSERT_NE(a, b);
    TMainForm* form = Compare({"x", a, "y"}, {"x", b, "y"});
    EXPECT_EQ(Rows(form)[1], (Row{a, kMod, 2, b, kMod, 2}));
    EXPECT_EQ(form->StatusText(), "  Changes: 1 ");

    TLineIdentities ids(false, false);
    EXPECT_NE(ids.Identify(a), ids.Identify(b));
    // A separate copy of the text gets the same identity, so it depends on the content and not on
    // the address of the string.
    EXPECT_EQ(ids.Identify(b), ids.Identify(std::string(b)));
    TLineIdentities folded(true, true);
    // With both flags set, upper case, the space and the trailing tab drop out, and "A b\t" counts
    // as the same line as "ab".
    EXPECT_EQ(folded.Identify("A b\t"), folded.Identify("ab"));
}

TEST_F(ResultWindow, NextAndPreviousDifferenceStopAtBothEnds)
{
    // Rows 0 and 4 differ. The caret starts on the first of them, so next goes to row 4 and a
    // second next has nowhere to go: it beeps and leaves the caret where it is. Previous behaves
    // the same way at row 0.
    TMainForm* form = Compare({"a", "b", "c", "d", "e"}, {"X", "b", "c", "d", "Y"});
    TDiffEdit* pane = form->LeftPane();
    ASSERT_EQ(form->ActiveControl(), pane);
    EXPECT_EQ(pane->CaretPt().y, 0);
    form->mnuNextClick(nullptr);
    EXPECT_EQ(pane->CaretPt().y, 4);
    form->mnuNextClick(nullptr);
    EXPECT_EQ(pane->CaretPt().y, 4);
    EXPECT_EQ(form->BeepCount(), 1);
    form->mnuPrevClick(nullptr);
    EXPECT_EQ(pane->CaretPt().y, 0);
    form->mnuPrevClick(nullptr);
    EXPECT_EQ(pane->CaretPt().y, 0);
    EXPECT_EQ(form->BeepCount(), 2);

    // Identical files: nothing to go to.
    form = Compare({"a", "b"}, {"a", "b"});
    form->mnuNextClick(nullptr);
    // The count belongs to the window, so the newly opened one starts again from zero.
    EXPECT_EQ(form->BeepCount(), 1);
    // A block of several rows: previous lands on its first row.
    form = Compare({"a", "b", "c", "d"}, {"a", "x", "y", "d"});
    // Row 3 lies below the block of rows 1 and 2, so a move by single rows would land on 2 instead
    // of 1.
    form->LeftPane()->GotoPos(POINT{0, 3});
    form->mnuPrevClick(nullptr);
    EXPECT_EQ(form->LeftPane()->CaretPt().y, 1);
    // The caret stands on the first row of the only block. Next looks for another block instead of
    // stepping to row 2, so it beeps.
    form->mnuNextClick(nullptr);
    EXPECT_EQ(form->BeepCount(), 1);
}

TEST_F(ResultWindow, AnEditedPaneAsksBeforeComparing)
{
    TMainForm* form = Open({"a"}, {"b"});
    // Changing a line through the pane marks it as modified, which is what brings up the question.
    form->LeftPane()->Lines()->SetStrings(0, "edited");
    std::string asked;
    // Captured by reference, so the test can change the reply between the two clicks without
    // setting a new hook.
    int answer = IDNO;
    SetMessageBoxHook([&](const std::string& text, const std::string&, UINT flags) {
        asked = text;
        // The second button, No, is the default, so pressing Enter by habit keeps the edits.
        EXPECT_EQ(flags, static_cast<UINT>(MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2));
        return answer;
    });
    form->mnuCompareClick(nullptr);
    EXPECT_EQ(asked, "Changes will be lost if you proceed with this compare.\nContinue? ...");
    EXPECT_FALSE(form->Compared());
    answer = IDYES;
    form->mnuCompareClick(nullptr);
    EXPECT_TRUE(form->Compared());
    // The comparison reads the loaded files, not the edited pane.
    EXPECT_EQ(Rows(form), (std::vector<Row>{{"a", kMod, 1, "b", kMod, 1}}));
}

TEST_F(ResultWindow, AMissingFileLeavesNothingToCompare)
{
    TMainForm* form = Open({"a"}, {"b"});
    // Makes sure the path does not exist, whatever was there before.
    DeleteFile(FDir.File("missing.txt"));
    form->LoadFile(FDir.File("missing.txt"), true);
    // A load that fails keeps what the pane already held, here the one line "a".
    EXPECT_EQ(form->LeftPane()->Lines()->Count(), 1);

    TResultSources sources;
    sources.LeftFile = FDir.File("left.txt");
    sources.RightFile = FDir.File("missing.txt");
    sources.SettingsFile = UniAnsiToWide(FDir.File("settings.ini"));
    // Here the right file is missing from the start. The command is disabled, and calling its
    // handler directly has no effect either, so the check does not rest on the menu state.
    std::unique_ptr<TMainForm> lone(CreateForm<TMainForm>(nullptr, sources));
    EXPECT_FALSE(lone->mnuCompare->Enabled());
    lone->mnuCompareClick(nullptr);
    EXPECT_FALSE(lone->Compared());
    EXPECT_EQ(lone->LeftPane()->Lines()->Count(), 1);
    EXPECT_TRUE(lone->LeftPane()->AutoLineNum());
}

TEST_F(ResultWindow, ShowingLoadsComparesAndDeletesTheWorkFiles)
{
    TResultSources sources;
    sources.WorkFile1 = FDir.File("OraWork1.txt");
    sources.WorkFile2 = FDir.File("OraWork2.txt");
    sources.LeftLogin = "SCOTT@ORCL";
    sources.RightLogin = "TIGER@TEST";
    WriteLines(sources.WorkFile1, {"T1", "C1"});
    WriteLines(sources.WorkFile2, {"T1", "C2"});
    // The form gets ordinary files as well as work files. The "unused" files are equal and would
    // give no changes, so the single change expected below shows that the work files were
    // compared.
    TMainForm* form = Open({"unused"}, {"unused"}, sources);
    // Calls the show handler itself, which runs the load, the comparison and the deletion without
    // putting a window on the screen.
    form->FormShow(form);
    EXPECT_EQ(form->StatusText(), "  Changes: 1 ");
    EXPECT_EQ(form->pnlCaptionLeft->Caption(), "SCOTT@ORCL");
    EXPECT_EQ(form->pnlCaptionRight->Caption(), "TIGER@TEST");
    EXPECT_FALSE(FileExists(sources.WorkFile1));
    EXPECT_FALSE(FileExists(sources.WorkFile2));
    EXPECT_TRUE(form->LeftPane()->ReadOnly());
    EXPECT_TRUE(form->RightPane()->ReadOnly());
    EXPECT_EQ(form->StatusBar1->Panels(2)->Text(), "\x96");
}

// A failed dump leaves its error text as the side's work file: both are shown as they are,
// and the status names the failed side instead of counting changes against an error text.
TEST_F(ResultWindow, AFailedDumpIsNamedInsteadOfCompared)
{
    // The blank lines are part of the check: the pane must hold all four lines as they stand in
    // the file.
    const Lines error = {"Editor1", "", "ORA-01017: invalid username/password; logon denied", ""};
    const Lines dump = {"T1", "C1"};
    struct Case
    {
        bool Failed1, Failed2;
        const char* Status;
    };
    // The first flag belongs to the source side and the second to the target side; with both set,
    // one text names the two together.
    const Case cases[] = {
        {true, false, "比較元のダンプに失敗しました。"},
        {false, true, "比較先のダンプに失敗しました。"},
        {true, true, "比較元と比較先のダンプに失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        TResultSources sources;
        sources.WorkFile1 = FDir.File("OraWork1.txt");
        sources.WorkFile2 = FDir.File("OraWork2.txt");
        sources.LeftLogin = "SCOTT@ORCL";
        sources.RightLogin = "TIGER@TEST";
        sources.DumpFailed1 = c.Failed1;
        sources.DumpFailed2 = c.Failed2;
        const Lines& left = c.Failed1 ? error : dump;
        // When both dumps fail the two files hold the same error text. A comparison would then
        // report no changes and look like a success, which is why the flags must prevent it.
        const Lines& right = c.Failed2 ? error : dump;
        WriteLines(sources.WorkFile1, left);
        WriteLines(sources.WorkFile2, right);
        TMainForm* form = Open({"unused"}, {"unused"}, sources);
        form->FormShow(form);
        EXPECT_EQ(form->StatusText(), c.Status);
        EXPECT_FALSE(form->Compared());
        // Moving between differences and saving a report need a comparison result, so both
        // commands stay disabled.
        EXPECT_FALSE(form->mnuNext->Enabled());
        EXPECT_FALSE(form->mnuSaveReport->Enabled());
        // Each pane holds its file uncoloured: the error text on the failed side.
        for (TDiffEdit* pane : {form->LeftPane(), form->RightPane()}) {
            const Lines& expected = pane == form->LeftPane() ? left : right;
            TLines* lines = pane->Lines();
            // Fatal on a mismatch, because the loop below uses the pane's count to index the
            // expected lines.
            ASSERT_EQ(lines->Count(), static_cast<int>(expected.size()));
            for (int i = 0; i < lines->Count(); ++i) {
                EXPECT_EQ(lines->Strings(i), expected[i]);
                EXPECT_EQ(lines->GetLineObj(i)->Color, kWin) << i;
            }
        }
        EXPECT_EQ(form->pnlCaptionLeft->Caption(), "SCOTT@ORCL");
        EXPECT_EQ(form->pnlCaptionRight->Caption(), "TIGER@TEST");
        // The work files go after a failed dump too, so no error text stays behind for a later
        // run.
        EXPECT_FALSE(FileExists(sources.WorkFile1));
        EXPECT_FALSE(FileExists(sources.WorkFile2));
        EXPECT_TRUE(form->LeftPane()->ReadOnly());
    }
}

TEST_F(ResultWindow, CopyBlockPutsTheLeftBlockOnTheClipboard)
{
    TMainForm* form = Compare({"a", "b1", "b2", "c"}, {"a", "x1", "x2", "c"});
    TDiffEdit* left = form->LeftPane();
    // The caret goes to the second row of the block in rows 1 and 2. The copy still has to start
    // at row 1, so it takes the whole block and not the part from the caret on.
    left->GotoPos(POINT{0, 2});
    // The direction follows the pane in use: from a changed row on the left, copying to the right
    // is offered and copying to the left is not.
    EXPECT_TRUE(form->CopyBlockRight1->Enabled());
    EXPECT_FALSE(form->CopyBlockLeft1->Enabled());
    // A read-only target is not written to. The command still fills the clipboard and selects the
    // matching block on the right, but "x1" stays in place.
    form->RightPane()->SetReadOnly(true);
    form->CopyBlockRight1Click(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), "b1\r\nb2\r\n");
    EXPECT_EQ(form->RightPane()->SelStart(), form->RightPane()->Lines()->GetLineObj(1)->Offset);
    // The selection covers "x1\r\nx2\r\n": two lines of two characters, each with its
    // two-character line end, makes 8.
    EXPECT_EQ(form->RightPane()->SelLength(), 8);
    EXPECT_EQ(form->RightPane()->Lines()->Strings(1), "x1");
    left->GotoPos(POINT{0, 0});
    // On an unchanged row there is no block to copy.
    EXPECT_FALSE(form->CopyBlockRight1->Enabled());
}

TEST_F(ResultWindow, FindsForwardBackwardAndWholeWords)
{
    TMainForm* form = Compare({"abc", "xcx", "c c"}, {"abc", "xcx", "c c"});
    TDiffEdit* pane = form->LeftPane();
    // No find dialog runs here, so the test sets both places itself: the pattern and direction the
    // form keeps, and the pattern of the search object.
    form->FindInfo().Pattern = "c";
    form->FindInfo().Forward = true;
    form->Search()->SetPattern("c");
    std::vector<POINT> hits;
    for (int i = 0; i < 4; ++i) {
        form->FindNext1Click(nullptr);
        // POINT serves as a plain pair here: x is the start of the selection and y its length.
        hits.push_back(POINT{static_cast<LONG>(pane->SelStart()), pane->SelLength()});
    }
    // Positions count the line ends. "abc\r\n" fills 0 to 4, so row 1 starts at 5 and row 2 at 10.
    // The four hits are therefore 2, 6, 10 and 12.
    const LONG row2 = pane->Lines()->GetLineObj(2)->Offset;
    EXPECT_EQ(hits[0].x, 2);
    EXPECT_EQ(hits[1].x, 5 + 1);
    EXPECT_EQ(hits[2].x, row2);
    EXPECT_EQ(hits[3].x, row2 + 2);
    EXPECT_EQ(hits[3].y, 1);
    // No fifth hit exists. The search beeps without wrapping to the top, and the last hit stays
    // selected.
    form->FindNext1Click(nullptr);
    EXPECT_EQ(form->BeepCount(), 1);
    EXPECT_EQ(pane->SelStart(), row2 + 2);

    // Going backward from the hit at 12 must skip that hit itself: the next results are 10 and
    // then 6.
    form->FindInfo().Forward = false;
    form->FindNext1Click(nullptr);
    EXPECT_EQ(pane->SelStart(), row2);
    form->FindNext1Click(nullptr);
    EXPECT_EQ(pane->SelStart(), 6);
}

TEST_F(ResultWindow, OptionsRoundTripThroughACreatedFolder)
{
    TResultSources sources;
    // Neither folder of this path is created by the test, so saving has to make both.
    sources.SettingsFile = UniAnsiToWide(FDir.File("new\\folder\\Lumvar.ini"));
    TMainForm* form = Open({"a"}, {"a"}, sources);
    form->SetAddColor(0x123456);
    form->mnuSplitHorizontallyClick(nullptr);
    EXPECT_EQ(form->CopyBlockRight1->Caption(), "Copy Block &Down");
    // Starts with a value other than caFree, so the check below proves that the handler set it.
    TCloseAction action = caHide;
    // Called directly, the handler saves the options and reports caFree but does not free the
    // form; FForm still owns it.
    form->FormClose(form, action);
    EXPECT_EQ(action, caFree);
    TIniFile ini(sources.SettingsFile);
    // Colours are stored as "$" and eight hexadecimal digits, so 0x123456 is padded to
    // "$00123456".
    EXPECT_EQ(ini.ReadString("Options", "AddColor", ""), "$00123456");
    EXPECT_EQ(ini.ReadString("Options", "ModColor", ""), "$006FFB8A");
    EXPECT_EQ(ini.ReadString("Options", "Font.Name", ""), "\x82l\x82r \x83S\x83V\x83\x62\x83N");
    EXPECT_TRUE(ini.ReadBool("Options", "Horizontal", false));

    // An unreadable colour must fall back to the default for that entry alone; the added colour
    // and the split are still taken from the same file.
    ini.WriteString("Options", "DelColor", "not a colour");
    TMainForm* again = Open({"a"}, {"a"}, sources);
    EXPECT_EQ(again->AddColor(), 0x123456);
    EXPECT_EQ(again->DelColor(), kDel);
    EXPECT_TRUE(again->mnuSplitHorizontally->Checked());
    EXPECT_EQ(again->pnlLeft->Align(), alTop);
}

TEST_F(ResultWindow, CommandsWaitWhileAComparisonRuns)
{
    TMainForm* form = Compare({"a", "b"}, {"a", "c"});
    ASSERT_TRUE(form->Compared());
    // The engine calls the pump in the middle of a comparison, so code in it acts as a user would
    // at that moment. The body runs on the first call and later calls are just counted, which also
    // shows that the comparison went on.
    int pumps = 0;
    form->Engine()->SetMessagePump([&] {
        if (pumps++ > 0)
            return;
        EXPECT_TRUE(form->Comparing());
        EXPECT_FALSE(form->mnuCompare->Enabled());
        EXPECT_TRUE(form->mnuCancel->Enabled());
        EXPECT_FALSE(form->Find1->Enabled());
        EXPECT_FALSE(form->mnuFont->Enabled());
        // These handlers are called directly, past the disabled menu items, so each must refuse by
        // itself. A toggle, a nested comparison or a reload carried out here would change the data
        // the engine is working on.
        form->mnuShowDiffsOnlyClick(nullptr);
        form->mnuIgnoreCaseClick(nullptr);
        form->mnuCompareClick(nullptr);
        WriteLines(FDir.File("other.txt"), {"z"});
        form->LoadFile(FDir.File("other.txt"), true);
        form->ReloadChangedFiles(nullptr);
    });
    form->mnuCompareClick(nullptr);
    EXPECT_GT(pumps, 0);
    EXPECT_FALSE(form->mnuShowDiffsOnly->Checked());
    EXPECT_FALSE(form->mnuIgnoreCase->Checked());
    // Had other.txt been loaded, the left source would hold the single line "z".
    EXPECT_EQ(form->LeftSource()->Strings(1), "b");
    EXPECT_EQ(Rows(form)[1], (Row{"b", kMod, 2, "c", kMod, 2}));
    EXPECT_TRUE(form->Find1->Enabled());

    // Cancel still acts, and leaves the view as it was.
    form->Engine()->SetMessagePump([&] { form->mnuCancelClick(nullptr); });
    form->mnuCompareClick(nullptr);
    EXPECT_EQ(form->StatusText(), "Compare cancelled.");
    // The two rows of the earlier comparison are still shown: a cancelled run does not clear or
    // rebuild the panes.
    EXPECT_EQ(Rows(form).size(), 2u);
    EXPECT_TRUE(form->mnuCompare->Enabled());
    EXPECT_FALSE(form->mnuCancel->Enabled());
}

TEST_F(ResultWindow, ProgressShowsWhileComparing)
{
    // The window's timer ticks the engine's report into the status bar while it compares.
    Lines left, right;
    // No line has a partner, so the engine has enough work for several reports, yet the result is
    // one modified block and counts as a single change.
    for (int i = 0; i < 400; ++i) {
        left.push_back("L" + std::to_string(i));
        right.push_back("R" + std::to_string(i));
    }
    TMainForm* form = Open(left, right);
    form->Engine()->SetProgressInterval(10);
    std::vector<std::string> shown;
    // A slow pump gives the timer time to fire between steps.
    form->Engine()->SetMessagePump([&] {
        Sleep(1);
        // The timer's messages arrive on this same thread, so they are handled only if the pump
        // lets them through while the engine is busy.
        Application->ProcessMessages();
        // Repeated texts are dropped, so the list holds one entry for each change of the status.
        if (shown.empty() || shown.back() != form->StatusText())
            shown.push_back(form->StatusText());
    });
    form->mnuCompareClick(nullptr);
    ASSERT_TRUE(form->Compared());
    ASSERT_FALSE(shown.empty());
    int reports = 0;
    // A text counts as a report when it begins with "Approx. " and contains "% complete"; the true
    // result adds 1 to the sum.
    for (const std::string& s : shown)
        reports += s.rfind("Approx. ", 0) == 0 && s.find("% complete") != std::string::npos;
    EXPECT_GT(reports, 0);
    EXPECT_EQ(form->StatusText(), "  Changes: 1 ");
}

TEST_F(ResultWindow, ClosingDuringAComparisonFreesTheWindowAfterIt)
{
    TMainForm* form = Open({"a", "b"}, {"a", "c"});
    // A closed window frees itself, so the fixture must give up ownership or the form would be
    // deleted twice.
    FForm.release();
    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    bool closedInside = false;
    form->Engine()->SetMessagePump([&] {
        if (!closedInside) {
            closedInside = true;
            form->Close();
            // The engine and the menu handler are still on the call stack here. Freeing the form
            // inside Close would pull its members away from under them, so destruction has to
            // wait.
            EXPECT_FALSE(destroyed);
        }
    });
    form->mnuCompareClick(nullptr);
    EXPECT_TRUE(closedInside);
    // The destruction may need further messages to be handled, so the queue is pumped up to five
    // times.
    for (int i = 0; i < 5 && !destroyed; ++i)
        harness::Pump();
    EXPECT_TRUE(destroyed);
}

// A real comparison in a shown window, captured for review and probed for its colours.
TEST_F(ResultWindow, ScreenshotOfAComparison)
{
    Lines left, right;
    for (int i = 0; i < 120; ++i) {
        char line[80];
        snprintf(line, sizeof line, "COLUMN_%03d          NOT NULL  VARCHAR2(%d)", i, 10 + i % 7);
        left.push_back(line);
        right.push_back(line);
    }
    right[3] = "COLUMN_003          NOT NULL  NUMBER(10,0)";
    right.insert(right.begin() + 6, "NEW_COLUMN          \x93\xFA\x95\x74  DATE");
    right.erase(right.begin() + 13);
    TResultSources sources;
    sources.SettingsFile = UniAnsiToWide(FDir.File("shot.ini"));
    TMainForm* form = Open(left, right, sources);
    // The window is closed at the end of the test and then frees itself, so FForm must not hold
    // it.
    FForm.release();
    form->SetBounds(20, 20, 900, 560);
    form->Show();
    form->mnuCompareClick(nullptr);
    harness::Pump();
    EXPECT_EQ(form->StatusText(), "  Changes: 3 ");

    // One picture serves the probes that follow. It is taken after the pump, so pending paint
    // messages have been handled.
    auto shot = harness::CaptureClient(form->Handle());
    EXPECT_FALSE(harness::SavePng(*shot, "ResultWindow.png").empty());
    // Probe the middle of each row 3 (modified), 6 (added) and 12 (deleted) in both panes.
    TDiffEdit* lp = form->LeftPane();
    TDiffEdit* rp = form->RightPane();
    auto probe = [&](TDiffEdit* pane, int row) {
        // Aims at the vertical middle of the row, 200 pixels right of the gutter. This assumes
        // that row 0 is at the top of the pane. The point is then mapped to the form's client
        // area, because that is what the picture shows.
        POINT pt{pane->GutterWidth() + 200, TDiffEdit::TopMargin + row * pane->LineHeight() + pane->LineHeight() / 2};
        MapWindowPoints(pane->Handle(), form->Handle(), &pt, 1);
        return shot->Pixel(pt.x, pt.y);
    };
    EXPECT_EQ(probe(lp, 3), harness::Rgb(kMod));
    EXPECT_EQ(probe(rp, 3), harness::Rgb(kMod));
    EXPECT_EQ(probe(lp, 6), harness::Rgb(kAdd));
    EXPECT_EQ(probe(rp, 6), harness::Rgb(kAdd));
    EXPECT_EQ(probe(lp, 13), harness::Rgb(kDel));
    EXPECT_EQ(probe(rp, 13), harness::Rgb(kDel));
    // An unchanged row must keep the window colour, which rules out a pane painted in one colour
    // throughout.
    EXPECT_EQ(probe(lp, 1), harness::Rgb(kWin));
    // The colour keys of the status bar.
    RECT key = form->StatusBar1->PanelRect(1);
    // Three pixels in from the right edge of the panel, at half its height.
    POINT kp{key.right - 3, (key.top + key.bottom) / 2};
    MapWindowPoints(form->StatusBar1->Handle(), form->Handle(), &kp, 1);
    EXPECT_EQ(shot->Pixel(kp.x, kp.y), harness::Rgb(kMod));
    // The overview bar is shown after a comparison.
    EXPECT_TRUE(form->pnlDisplay->Visible());

    // Next difference from the top, then the split turned horizontal.
    form->mnuNextClick(nullptr);
    EXPECT_EQ(lp->CaretPt().y, 3);
    form->mnuSplitHorizontallyClick(nullptr);
    harness::Pump();
    EXPECT_EQ(form->pnlLeft->Align(), alTop);
    EXPECT_EQ(form->pnlLeft->Height(), form->pnlMain->ClientHeight() / 2);
    auto split = harness::CaptureClient(form->Handle());
    EXPECT_FALSE(harness::SavePng(*split, "ResultWindowHorizontal.png").empty());
    // The right pane now lies below the left one, its rows still coloured where they were.
    RECT leftRect, rightRect;
    GetWindowRect(lp->Handle(), &leftRect);
    GetWindowRect(rp->Handle(), &rightRect);
    EXPECT_GE(rightRect.top, leftRect.bottom);
    // The probe captures shot by reference, so after this it reads the picture of the horizontal
    // split.
    shot = std::move(split);
    // The probe counts rows from the top of the pane, so a scrolled pane would make it look at the
    // wrong row.
    ASSERT_EQ(lp->TopLine(), 0);
    ASSERT_EQ(rp->TopLine(), 0);
    EXPECT_EQ(probe(lp, 3), harness::Rgb(kMod));
    EXPECT_EQ(probe(rp, 3), harness::Rgb(kMod));
    EXPECT_EQ(probe(rp, 6), harness::Rgb(kAdd));

    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    form->Close();
    for (int i = 0; i < 5 && !destroyed; ++i)
        harness::Pump();
    EXPECT_TRUE(destroyed);
}

namespace {

// The two ways a comparison can be running when the close arrives: the one started by showing the
// window, and a later one started by a key.
struct ModalCloseCase
{
    const char* Name;
    // Started by F9 from within the modal loop, after the comparison of showing has ended.
    bool ByKey;
};

// GoogleTest finds this function by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const ModalCloseCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Keeps no form of its own, because the window is expected to free itself after the modal loop.
class ModalResultWindow : public testing::TestWithParam<ModalCloseCase>
{
protected:
    ModalResultWindow() : FDir("modal") {}
    TScratchDir FDir;
};

// Shown modally, as the start form shows it: a close during the comparison stops the engine
// at once, runs FormClose (the options are written) and frees the window.
TEST_P(ModalResultWindow, ClosingDuringAComparisonCancelsSavesAndFrees)
{
    TResultSources sources;
    sources.WorkFile1 = FDir.File("OraWork1.txt");
    sources.WorkFile2 = FDir.File("OraWork2.txt");
    sources.SettingsFile = UniAnsiToWide(FDir.File("modal.ini"));
    Lines left, right;
    for (int i = 0; i < 200; ++i) {
        left.push_back("L" + IntToStr(i));
        right.push_back(i % 3 ? "L" + IntToStr(i) : "R" + IntToStr(i));
    }
    WriteLines(sources.WorkFile1, left);
    WriteLines(sources.WorkFile2, right);
    auto* form = CreateForm<TProbedMainForm>(nullptr, sources);
    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });

    // The pump closes the window as soon as armed is set. For the comparison of showing that is at
    // once; for F9 it must wait, or the first comparison would be cut off instead of the second.
    bool armed = !GetParam().ByKey, closed = false;
    int pumpsAfterClose = 0, closes = 0;
    int chunksAtClose = -1;
    form->Engine()->SetMessagePump([&] {
        // A call after the close means that the engine went on working, so the counter has to stay
        // at 0.
        if (closed)
            ++pumpsAfterClose;
        else if (armed) {
            closed = true;
            // Posted and then handled by ProcessMessages within the same pump call, so the close
            // reaches the form while the engine is waiting for the pump to return.
            PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
        }
        Application->ProcessMessages();
    });
    // The form's own handler is kept and called from the wrapper; without that the options would
    // not be saved and the action would not be set.
    TCloseEvent close = form->OnClose();
    form->SetOnClose([&](TObject* Sender, TCloseAction& Action) {
        ++closes;
        chunksAtClose = form->Engine()->ChunkCount(); // a cancelled comparison keeps none
        close(Sender, Action);
    });
    if (GetParam().ByKey) {
        // The original handler loads and compares first. Arming comes after it, and the posted F9
        // is then picked up by the modal loop.
        TNotifyEvent show = form->OnShow();
        form->SetOnShow([&](TObject* Sender) {
            show(Sender);
            armed = true;
            PostMessageA(form->LeftPane()->Handle(), WM_KEYDOWN, VK_F9, 1);
        });
    }
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(closed);
    EXPECT_EQ(pumpsAfterClose, 0) << "the comparison ran on after the close";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(chunksAtClose, 0);
    // The default added colour in the file shows that the form's close handler ran and wrote the
    // options.
    EXPECT_EQ(TIniFile(sources.SettingsFile).ReadString("Options", "AddColor", ""), "$00F0CCA8");
    for (int i = 0; i < 5 && !destroyed; ++i)
        harness::Pump();
    EXPECT_TRUE(destroyed);
    // Reached when the window failed to free itself; deleting it otherwise would be a second
    // delete.
    if (!destroyed)
        delete form;
}

// The case's name becomes part of the test's name, so it must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Paths, ModalResultWindow,
                         testing::Values(ModalCloseCase{"ComparisonOfShowing", false},
                                         ModalCloseCase{"ComparisonStartedByF9", true}),
                         [](const testing::TestParamInfo<ModalCloseCase>& info) { return std::string(info.param.Name); });

} // namespace

// The settings file lies where its wide name says, also under a folder whose name has no
// code-page-932 form; a save that fails is reported and the window closes all the same.
TEST_F(ResultWindow, OptionsAreSavedByTheWideNameAndAFailedSaveIsReported)
{
    // The folder is named but not created here; saving has to create it under exactly this name.
    const std::wstring folder = UniAnsiToWide(FDir.Path()) + L"Zo\u00EB";
    TResultSources sources;
    sources.SettingsFile = folder + L"\\Lumvar.ini";
    TMainForm* form = Open({"a"}, {"a"}, sources);
    form->SetModColor(0x00ABCDEF);
    std::vector<std::string> messages;
    SetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caFree);
    // The text after the check is evaluated only when the check fails, and then the list has a
    // first entry.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Asks by the wide name, so a file saved under a converted or substituted name would not be
    // found.
    DWORD attributes = GetFileAttributesW(sources.SettingsFile.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(TIniFile(sources.SettingsFile).ReadString("Options", "ModColor", ""), "$00ABCDEF");

    // A file where the settings folder should be: nothing can be written below it.
    WriteFileBytes(FDir.File("blocker"), "x");
    sources.SettingsFile = UniAnsiToWide(FDir.File("blocker\\Lumvar.ini"));
    form = Open({"a"}, {"a"}, sources);
    action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caFree);
    // Fatal unless exactly one message came, as the next check reads the first entry.
    ASSERT_EQ(messages.size(), 1u);
    // Checks just the beginning of the message, leaving the text after the first line open.
    EXPECT_EQ(messages[0].rfind("The settings could not be saved.\n", 0), 0u) << messages[0];
}

// The keys reach the commands the way a user presses them: posted to the focused pane, through
// the form's key preview and its menu shortcuts.
TEST_F(ResultWindow, KeysActThroughTheWindowsKeyHandling)
{
    TResultSources sources;
    sources.LeftFile = FDir.File("left.txt");
    sources.RightFile = FDir.File("right.txt");
    sources.SettingsFile = UniAnsiToWide(FDir.File("keys.ini"));
    // Rows 0 and 4 differ for the navigation keys, while "bc" and "c" give the search one hit in
    // row 1 and one in row 2.
    WriteLines(sources.LeftFile, {"a", "bc", "c", "d", "e"});
    WriteLines(sources.RightFile, {"X", "bc", "c", "d", "Y"});
    auto* form = CreateForm<TProbedMainForm>(nullptr, sources);
    FForm.reset(form);
    form->SetBounds(20, 20, 700, 400);
    // The window has to be visible, since the keys go to the focused control and a hidden window
    // cannot take the focus.
    form->Show();
    form->mnuCompareClick(nullptr);
    harness::Pump();
    TDiffEdit* pane = form->LeftPane();
    // Everything below posts to the focused window, so the test stops here if the left pane does
    // not have the focus.
    ASSERT_EQ(GetFocus(), pane->Handle());

    PressKey(VK_F5);
    EXPECT_EQ(pane->CaretPt().y, 4);
    PressKey(VK_F6);
    EXPECT_EQ(pane->CaretPt().y, 0);

    form->mnuIgnoreCaseClick(nullptr);
    // F9 runs the comparison again and so brings the option into the status. The count stays at 2
    // because neither difference is one of case.
    PressKey(VK_F9);
    EXPECT_EQ(form->StatusText(), "  Changes: 2   (Case Ignored)");

    PressKey(VK_F1);
    EXPECT_EQ(form->HelpCommands, std::vector<UINT>{HELP_CONTENTS});
    EXPECT_EQ(form->HelpFile(), ChangeFileExt(Application->ExeName(), ".hlp"));

    // Ctrl+F opens the find dialog; the pattern typed there is found forward from the caret.
    harness::LoopAction find([&] {
        harness::TypeBytes(FindForm->FindEdit()->Handle(), "c");
        PostMessageA(FindForm->FindEdit()->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    });
    // The action is queued behind the key, so it runs inside the dialog's modal loop.
    {
        // Ctrl must still be down while the pump handles the posted F, as the shortcut is
        // recognised during handling and not when the key is posted.
        harness::HeldKeys ctrl{VK_CONTROL};
        PostMessageA(GetFocus(), WM_KEYDOWN, 'F', 1);
        find.Post();
        harness::Pump();
    }
    ASSERT_NE(FindForm, nullptr);
    EXPECT_EQ(form->FindInfo().Pattern, "c");
    // The caret stood in row 0, which has no "c", so the first hit is the one in "bc".
    EXPECT_EQ(pane->CaretPt().y, 1);
    EXPECT_EQ(pane->SelLength(), 1);
    PressKey(VK_F3);
    EXPECT_EQ(pane->CaretPt().y, 2);
    PressKey(VK_F3);
    // Beyond row 2 there is no further hit. A count of 1 also shows that none of the earlier keys
    // beeped.
    EXPECT_EQ(form->BeepCount(), 1);

    // Esc during a comparison cancels it.
    bool sent = false;
    form->Engine()->SetMessagePump([&] {
        // Sends Esc once; the comparison then has to stop by itself, without a second key.
        if (!sent) {
            sent = true;
            PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        }
        Application->ProcessMessages();
    });
    PressKey(VK_F9);
    EXPECT_TRUE(sent);
    EXPECT_EQ(form->StatusText(), "Compare cancelled.");
    EXPECT_FALSE(form->Comparing());

    // Closing asks the help system to quit.
    TCloseAction action = caHide;
    form->FormClose(form, action);
    // The full list is compared, so the quit command must come last and nothing else may have been
    // sent since F1.
    EXPECT_EQ(form->HelpCommands, (std::vector<UINT>{HELP_CONTENTS, HELP_QUIT}));
    // The dialog outlives its modal loop, so the test deletes it.
    delete FindForm;
}

// After a comparison the panes scroll together through the window's own scroll handler: by
// scroll bar, by column and by the mouse wheel over either pane; after loading a file they
// scroll alone.
TEST_F(ResultWindow, PanesScrollTogetherAfterAComparison)
{
    Lines text;
    // 150 lines of more than 200 characters exceed the pane both ways, so there is room to scroll
    // down and sideways.
    for (int i = 0; i < 150; ++i)
        text.push_back("LINE " + IntToStr(i) + std::string(200, 'x'));
    TMainForm* form = Open(text, text);
    form->SetBounds(20, 20, 700, 400);
    form->Show();
    form->mnuCompareClick(nullptr);
    harness::Pump();
    TDiffEdit* left = form->LeftPane();
    TDiffEdit* right = form->RightPane();
    ASSERT_EQ(right->TopLine(), 0);

    for (int i = 0; i < 3; ++i)
        SendMessageA(left->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(left->TopLine(), 3);
    EXPECT_EQ(right->TopLine(), 3);
    // Sent to the right pane this time, which shows that the link works from either side.
    SendMessageA(right->Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(right->LeftCol(), 1);
    EXPECT_EQ(left->LeftCol(), 1);
    // One notch down over the right pane moves the left one line, and the right follows.
    POINT centre{right->Width() / 2, right->Height() / 2};
    // A wheel message carries screen coordinates, so the centre of the pane is converted before it
    // is packed.
    ClientToScreen(right->Handle(), &centre);
    SendMessageA(right->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(centre.x, centre.y));
    harness::Pump();
    EXPECT_EQ(left->TopLine(), 4);
    EXPECT_EQ(right->TopLine(), 4);

    // Loads the same text that Open wrote, so the link is ended by the load itself and not by
    // different content.
    form->LoadFile(FDir.File("left.txt"), true);
    SendMessageA(left->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(right->TopLine(), 4);
}
