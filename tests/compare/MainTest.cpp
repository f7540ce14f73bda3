// The result window: the aligned, coloured view built from a comparison, its status texts,
// navigation, block copy, find, options, and the guards around a running comparison.
#include "compare/Main.h"

#include "compare/engine/HashUnit.h"
#include "compare/engine/LineIdentities.h"

#include "framework/Clipbrd.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"
#include "TestFiles.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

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
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.LeftText << "," << std::hex << r.LeftColor << std::dec << "," << r.LeftNumber << " | "
              << r.RightText << "," << std::hex << r.RightColor << std::dec << "," << r.RightNumber << "}";
}

void WriteLines(const std::string& File, const Lines& Text)
{
    std::string bytes;
    for (const std::string& line : Text)
        bytes += line + "\r\n";
    TFileStream f(File, fmCreate);
    f.WriteBuffer(bytes.data(), bytes.size());
}

std::vector<Row> Rows(TMainForm* Form)
{
    std::vector<Row> rows;
    TLines* l = Form->LeftPane()->Lines();
    TLines* r = Form->RightPane()->Lines();
    EXPECT_EQ(l->Count(), r->Count());
    for (int i = 0; i < std::min(l->Count(), r->Count()); ++i)
        rows.push_back(Row{l->Strings(i), l->GetLineObj(i)->Color, l->GetLineObj(i)->Number, r->Strings(i),
                           r->GetLineObj(i)->Color, r->GetLineObj(i)->Number});
    return rows;
}

class ResultWindow : public testing::Test
{
protected:
    ResultWindow() : FDir("result") {}
    ~ResultWindow() override { SetMessageBoxHook(nullptr); }

    // A window (never shown) on two files with the given lines.
    TMainForm* Open(const Lines& Left, const Lines& Right, TResultSources Extra = {})
    {
        TResultSources sources = Extra;
        sources.LeftFile = FDir.File("left.txt");
        sources.RightFile = FDir.File("right.txt");
        if (sources.SettingsFile.empty())
            sources.SettingsFile = FDir.File("settings.ini");
        WriteLines(sources.LeftFile, Left);
        WriteLines(sources.RightFile, Right);
        FForm.reset(CreateForm<TMainForm>(nullptr, sources));
        return FForm.get();
    }

    TMainForm* Compare(const Lines& Left, const Lines& Right)
    {
        TMainForm* form = Open(Left, Right);
        form->mnuCompareClick(nullptr);
        return form;
    }

    TScratchDir FDir;
    std::unique_ptr<TMainForm> FForm;
};

struct ViewCase
{
    const char* Name;
    Lines Left, Right;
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
        EXPECT_FALSE(form->LeftPane()->Lines()->Modified());
        EXPECT_TRUE(form->mnuNext->Enabled());
        EXPECT_FALSE(form->mnuCompare->Enabled() == false);
        EXPECT_FALSE(form->mnuCancel->Enabled());
    }
}

TEST_F(ResultWindow, ShowDiffsOnlyRebuildsTheComparedView)
{
    TMainForm* form = Compare({"a", "b", "c"}, {"a", "x", "c"});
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
    const std::string a = "COLUMN_29685295", b = "COLUMN_32060020";
    ASSERT_EQ(Crc32(a.data(), 15), Crc32(b.data(), 15));
    ASSERT_NE(a, b);
    TMainForm* form = Compare({"x", a, "y"}, {"x", b, "y"});
    EXPECT_EQ(Rows(form)[1], (Row{a, kMod, 2, b, kMod, 2}));
    EXPECT_EQ(form->StatusText(), "  Changes: 1 ");

    TLineIdentities ids(false, false);
    EXPECT_NE(ids.Identify(a), ids.Identify(b));
    EXPECT_EQ(ids.Identify(b), ids.Identify(std::string(b)));
    TLineIdentities folded(true, true);
    EXPECT_EQ(folded.Identify("A b\t"), folded.Identify("ab"));
}

TEST_F(ResultWindow, NextAndPreviousDifferenceStopAtBothEnds)
{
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
    EXPECT_EQ(form->BeepCount(), 1);
    // A block of several rows: previous lands on its first row.
    form = Compare({"a", "b", "c", "d"}, {"a", "x", "y", "d"});
    form->LeftPane()->GotoPos(POINT{0, 3});
    form->mnuPrevClick(nullptr);
    EXPECT_EQ(form->LeftPane()->CaretPt().y, 1);
    form->mnuNextClick(nullptr);
    EXPECT_EQ(form->BeepCount(), 1);
}

TEST_F(ResultWindow, AnEditedPaneAsksBeforeComparing)
{
    TMainForm* form = Open({"a"}, {"b"});
    form->LeftPane()->Lines()->SetStrings(0, "edited");
    std::string asked;
    int answer = IDNO;
    SetMessageBoxHook([&](const std::string& text, const std::string&, UINT flags) {
        asked = text;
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
    DeleteFile(FDir.File("missing.txt"));
    form->LoadFile(FDir.File("missing.txt"), true);
    EXPECT_EQ(form->LeftPane()->Lines()->Count(), 1);

    TResultSources sources;
    sources.LeftFile = FDir.File("left.txt");
    sources.RightFile = FDir.File("missing.txt");
    sources.SettingsFile = FDir.File("settings.ini");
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
    TMainForm* form = Open({"unused"}, {"unused"}, sources);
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

TEST_F(ResultWindow, CopyBlockPutsTheLeftBlockOnTheClipboard)
{
    TMainForm* form = Compare({"a", "b1", "b2", "c"}, {"a", "x1", "x2", "c"});
    TDiffEdit* left = form->LeftPane();
    left->GotoPos(POINT{0, 2});
    EXPECT_TRUE(form->CopyBlockRight1->Enabled());
    EXPECT_FALSE(form->CopyBlockLeft1->Enabled());
    form->RightPane()->SetReadOnly(true);
    form->CopyBlockRight1Click(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), "b1\r\nb2\r\n");
    EXPECT_EQ(form->RightPane()->SelStart(), form->RightPane()->Lines()->GetLineObj(1)->Offset);
    EXPECT_EQ(form->RightPane()->SelLength(), 8);
    EXPECT_EQ(form->RightPane()->Lines()->Strings(1), "x1");
    left->GotoPos(POINT{0, 0});
    EXPECT_FALSE(form->CopyBlockRight1->Enabled());
}

TEST_F(ResultWindow, FindsForwardBackwardAndWholeWords)
{
    TMainForm* form = Compare({"abc", "xcx", "c c"}, {"abc", "xcx", "c c"});
    TDiffEdit* pane = form->LeftPane();
    form->FindInfo().Pattern = "c";
    form->FindInfo().Forward = true;
    form->Search()->SetPattern("c");
    std::vector<POINT> hits;
    for (int i = 0; i < 4; ++i) {
        form->FindNext1Click(nullptr);
        hits.push_back(POINT{static_cast<LONG>(pane->SelStart()), pane->SelLength()});
    }
    const LONG row2 = pane->Lines()->GetLineObj(2)->Offset;
    EXPECT_EQ(hits[0].x, 2);
    EXPECT_EQ(hits[1].x, 5 + 1);
    EXPECT_EQ(hits[2].x, row2);
    EXPECT_EQ(hits[3].x, row2 + 2);
    EXPECT_EQ(hits[3].y, 1);
    form->FindNext1Click(nullptr);
    EXPECT_EQ(form->BeepCount(), 1);
    EXPECT_EQ(pane->SelStart(), row2 + 2);

    form->FindInfo().Forward = false;
    form->FindNext1Click(nullptr);
    EXPECT_EQ(pane->SelStart(), row2);
    form->FindNext1Click(nullptr);
    EXPECT_EQ(pane->SelStart(), 6);
}

TEST_F(ResultWindow, OptionsRoundTripThroughACreatedFolder)
{
    TResultSources sources;
    sources.SettingsFile = FDir.File("new\\folder\\Lumvar.ini");
    TMainForm* form = Open({"a"}, {"a"}, sources);
    form->SetAddColor(0x123456);
    form->mnuSplitHorizontallyClick(nullptr);
    EXPECT_EQ(form->CopyBlockRight1->Caption(), "Copy Block &Down");
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caFree);
    TIniFile ini(sources.SettingsFile);
    EXPECT_EQ(ini.ReadString("Options", "AddColor", ""), "$00123456");
    EXPECT_EQ(ini.ReadString("Options", "ModColor", ""), "$006FFB8A");
    EXPECT_EQ(ini.ReadString("Options", "Font.Name", ""), "\x82l\x82r \x83S\x83V\x83\x62\x83N");
    EXPECT_TRUE(ini.ReadBool("Options", "Horizontal", false));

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
    int pumps = 0;
    form->Engine()->SetMessagePump([&] {
        if (pumps++ > 0)
            return;
        EXPECT_TRUE(form->Comparing());
        EXPECT_FALSE(form->mnuCompare->Enabled());
        EXPECT_TRUE(form->mnuCancel->Enabled());
        EXPECT_FALSE(form->Find1->Enabled());
        EXPECT_FALSE(form->mnuFont->Enabled());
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
    EXPECT_EQ(form->LeftSource()->Strings(1), "b");
    EXPECT_EQ(Rows(form)[1], (Row{"b", kMod, 2, "c", kMod, 2}));
    EXPECT_TRUE(form->Find1->Enabled());

    // Cancel still acts, and leaves the view as it was.
    form->Engine()->SetMessagePump([&] { form->mnuCancelClick(nullptr); });
    form->mnuCompareClick(nullptr);
    EXPECT_EQ(form->StatusText(), "Compare cancelled.");
    EXPECT_EQ(Rows(form).size(), 2u);
    EXPECT_TRUE(form->mnuCompare->Enabled());
    EXPECT_FALSE(form->mnuCancel->Enabled());
}

TEST_F(ResultWindow, ProgressShowsWhileComparing)
{
    // The window's timer ticks the engine's report into the status bar while it compares.
    Lines left, right;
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
        Application->ProcessMessages();
        if (shown.empty() || shown.back() != form->StatusText())
            shown.push_back(form->StatusText());
    });
    form->mnuCompareClick(nullptr);
    ASSERT_TRUE(form->Compared());
    ASSERT_FALSE(shown.empty());
    int reports = 0;
    for (const std::string& s : shown)
        reports += s.rfind("Approx. ", 0) == 0 && s.find("% complete") != std::string::npos;
    EXPECT_GT(reports, 0);
    EXPECT_EQ(form->StatusText(), "  Changes: 1 ");
}

TEST_F(ResultWindow, ClosingDuringAComparisonFreesTheWindowAfterIt)
{
    TMainForm* form = Open({"a", "b"}, {"a", "c"});
    FForm.release();
    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    bool closedInside = false;
    form->Engine()->SetMessagePump([&] {
        if (!closedInside) {
            closedInside = true;
            form->Close();
            EXPECT_FALSE(destroyed);
        }
    });
    form->mnuCompareClick(nullptr);
    EXPECT_TRUE(closedInside);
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
    sources.SettingsFile = FDir.File("shot.ini");
    TMainForm* form = Open(left, right, sources);
    FForm.release();
    form->SetBounds(20, 20, 900, 560);
    form->Show();
    form->mnuCompareClick(nullptr);
    harness::Pump();
    EXPECT_EQ(form->StatusText(), "  Changes: 3 ");

    auto shot = harness::CaptureClient(form->Handle());
    EXPECT_FALSE(harness::SavePng(*shot, "ResultWindow.png").empty());
    // Probe the middle of each row 3 (modified), 6 (added) and 12 (deleted) in both panes.
    TDiffEdit* lp = form->LeftPane();
    TDiffEdit* rp = form->RightPane();
    auto probe = [&](TDiffEdit* pane, int row) {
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
    EXPECT_EQ(probe(lp, 1), harness::Rgb(kWin));
    // The colour keys of the status bar.
    RECT key = form->StatusBar1->PanelRect(1);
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

    bool destroyed = false;
    form->SetOnDestroy([&](TObject*) { destroyed = true; });
    form->Close();
    for (int i = 0; i < 5 && !destroyed; ++i)
        harness::Pump();
    EXPECT_TRUE(destroyed);
}
