/*
 * Runs a TTovikEditorEx and its mark and guide-line objects through construction, setters,
 * streaming, scroll limits, change events and repainting. One property table drives three tests:
 * its constructed values are compared with a new editor, its changed values go through a stream
 * round trip, and its names are looked up in the written bytes. Setter and scroll cases sit in
 * local tables and get a new editor for each row, so no state passes from one row to the next. The
 * repaint tests need an editor on the host form with its pending paints drained first, because
 * they read the window's update region.
 */
#include "editor/extended/TovikEditorEx.h"

#include "framework/Forms.h"
#include "framework/Streaming.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An extended editor freed at the end of the scope, hidden unless put on the host form.
struct TExGuard
{
    // The editor is created with a null owner, so the guard has to delete it. With Shown set, the
    // parent comes first and HandleNeeded then creates the window at once, so tests can use Handle
    // without waiting for a first paint.
    explicit TExGuard(bool Shown = false) : Editor(CreateTextEditor<TTovikEditorEx>(nullptr))
    {
        if (Shown) {
            Editor->SetParent(harness::HostForm());
            Editor->HandleNeeded();
        }
    }
    ~TExGuard() { delete Editor; }
    TTovikEditorEx* operator->() const { return Editor; }
    TTovikEditorEx* Editor;
};

// One row per property. Booleans, colours, sets and integers are all widened to int64_t, so a
// single loop can compare them whatever their real type.
struct TPropertyCase
{
    const char* Name;
    std::function<int64_t(TTovikEditorEx&)> Value;
    int64_t Constructed;
    // A new row also needs a matching setter call in the streaming test, which expects the source
    // editor to hold this value for every row but Kakko.
    int64_t Changed; // a value other than the constructed one, for the streaming round
};

// Every published property of the chain that holds a plain value, as constructed.
const std::vector<TPropertyCase>& PropertyTable()
{
    using E = TTovikEditorEx;
    // Built once, on the first call, and shared by the tests. Name is more than a label for
    // failures: it is also searched for in the written stream, so it must be spelled exactly as
    // the published property.
    static const std::vector<TPropertyCase> table = {
        {"AlwaysCaretHide", [](E& e) { return e.AlwaysCaretHide(); }, 0, 1},
        {"AutoWrap", [](E& e) { return e.AutoWrap(); }, 0, 1},
        {"CobolColor", [](E& e) { return e.CobolColor(); }, clSilver, clNavy},
        {"CobolMode", [](E& e) { return e.CobolMode(); }, 0, 1},
        {"DrawHitColor", [](E& e) { return e.DrawHitColor(); }, 1, 0},
        {"DrawHitUnderLine", [](E& e) { return e.DrawHitUnderLine(); }, 1, 0},
        // A set that every search level stores as it is given.
        {"ExSearchOptions", [](E& e) { return e.ExSearchOptions(); }, 0,
         ExSearchOption(tvMatchCase) | ExSearchOption(tvWholeWord)},
        {"Kakko", [](E& e) { return e.Kakko(); }, 1, 0},
        {"KakkoBold", [](E& e) { return e.KakkoBold(); }, 0, 1},
        {"KakkoColor", [](E& e) { return e.KakkoColor(); }, clRed, clGreen},
        {"NulltoSpace", [](E& e) { return e.NulltoSpace(); }, 1, 0},
        {"ParenComment", [](E& e) { return e.ParenComment(); }, 1, 0},
        {"SeigyoBackColor", [](E& e) { return e.SeigyoBackColor(); }, clBlack, clMaroon},
        {"SmartIndent", [](E& e) { return e.SmartIndent(); }, 1, 0},
        {"UsePreview", [](E& e) { return e.UsePreview(); }, 0, 1},
        {"VerticalLineColor", [](E& e) { return e.VerticalLineColor(); }, clSilver, clBlue},
        {"WheelRollLineCount", [](E& e) { return e.WheelRollLineCount(); }, 0, -8},
        {"FindLineFeedCount", [](E& e) { return e.FindLineFeedCount(); }, 5, 9},
    };
    return table;
}

TEST(TovikEditorChain, IsEachClassOfTheChainWithTheConstructedValues)
{
    TExGuard e;
    TTextEditor* editor = e.Editor;
    EXPECT_NE(dynamic_cast<TTovikEditorBase*>(editor), nullptr);
    EXPECT_NE(dynamic_cast<TTovikEditorAWK*>(editor), nullptr);
    EXPECT_NE(dynamic_cast<TTovikEditorOnig*>(editor), nullptr);
    EXPECT_EQ(e->ClassName(), "TTovikEditorEx");
    for (const TPropertyCase& c : PropertyTable())
        EXPECT_EQ(c.Value(*e.Editor), c.Constructed) << c.Name;
    EXPECT_EQ(e->FindString(), "");
    // OnigLoaded follows whether "onig.dll" is in reach: the Oniguruma tests check it.
    EXPECT_FALSE(e->WordWrap());
    // A new editor already owns one guide line, hidden at column 80. Later tests count on it: a
    // line they add becomes Items(1), not Items(0).
    ASSERT_EQ(e->VerticalLines()->Count(), 1);
    EXPECT_EQ(e->VerticalLines()->Items(0)->Color(), clSilver);
    EXPECT_EQ(e->VerticalLines()->Items(0)->Position(), 80);
    EXPECT_FALSE(e->VerticalLines()->Items(0)->Visible());
    EXPECT_EQ(e->VerticalLines()->GetOwner(), e.Editor);
    EXPECT_FALSE(e->HasRulerLines());

    TTovikEditorExMarks* m = e->ExMarks();
    EXPECT_EQ(m->CurrentLine()->Color(), clSkyBlue);
    // Colours are laid out as 0x00BBGGRR, so F0 is the blue part, CA the green and A6 the red.
    // Checking the number as well as the name pins the constant itself.
    EXPECT_EQ(m->CurrentLine()->Color(), 0xF0CAA6);
    EXPECT_EQ(m->Hit()->BkColor(), clAqua);
    EXPECT_EQ(m->Hit()->BkColor(), 0xFFFF00);
    // The hit text colour is compared with the editor's font and not with a fixed colour, so the
    // test holds whatever font the editor starts with.
    EXPECT_EQ(m->Hit()->Color(), e->Font()->Color());
    EXPECT_EQ(m->ParenMark()->Color(), clRed);
    EXPECT_TRUE(m->ParenMark()->Visible());
    EXPECT_EQ(m->SyntaxWordMark()->Color(), clBlack);
    EXPECT_EQ(m->SyntaxWordMark()->BkColor(), clLime);
    EXPECT_EQ(m->SyntaxWordMark()->Style(), 0u);
    EXPECT_FALSE(m->FindMark()->Visible());
    // Adding or removing a published mark property changes this count, so it must be updated
    // together with the class.
    EXPECT_EQ(m->PublishedProperties().size(), 17u);
}

TEST(TovikEditorChain, StreamingStoresEveryPropertyAndKeepsItsValue)
{
    // The source stays without a parent, as streaming needs no shown editor here.
    TExGuard source;
    // Every value away from the constructed one, so a property the form leaves out shows.
    source->SetAlwaysCaretHide(true);
    source->SetAutoWrap(true);
    source->SetCobolColor(clNavy);
    source->SetCobolMode(true);
    source->SetDrawHitColor(false);
    source->SetDrawHitUnderLine(false);
    source->SetExSearchOptions(ExSearchOption(tvMatchCase) | ExSearchOption(tvWholeWord));
    source->SetFindString("abc");
    source->SetKakkoBold(true);
    source->SetNulltoSpace(false);
    source->SetParenComment(false);
    source->SetSeigyoBackColor(clMaroon);
    source->SetSmartIndent(false);
    source->SetUsePreview(true); // also hides the bracket marks: Kakko False
    source->SetKakkoColor(clGreen);
    source->SetVerticalLineColor(clBlue);
    source->SetWheelRollLineCount(-8);
    source->SetFindLineFeedCount(9);
    source->ExMarks()->EvenLine()->SetVisible(true);
    // Added after SetVerticalLineColor, so the source now has two lines: the constructed one,
    // turned blue, and this one at 12.
    source->VerticalLines()->Add()->SetPosition(12);

    TMemoryStream stream;
    WriteComponent(&stream, source.Editor);
    TExGuard read;
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before reading.
    stream.SetPosition(0);
    ReadComponent(&stream, read.Editor);

    for (const TPropertyCase& c : PropertyTable()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Value(*read.Editor), c.Value(*source.Editor));
        // Kakko is never set directly above; it changes through UsePreview. It is therefore
        // compared between the two editors but not with the table's changed value.
        if (std::string(c.Name) != "Kakko") {
            EXPECT_EQ(c.Value(*source.Editor), c.Changed);
        }
    }
    EXPECT_EQ(read->FindString(), "abc");
    EXPECT_TRUE(read->ExMarks()->EvenLine()->Visible());
    // The reading editor started with a guide line of its own. A count of 2 and not 3 shows that
    // the streamed lines replace the existing ones instead of being appended.
    ASSERT_EQ(read->VerticalLines()->Count(), 2);
    EXPECT_EQ(read->VerticalLines()->Items(0)->Color(), clBlue);
    EXPECT_EQ(read->VerticalLines()->Items(1)->Position(), 12);
}

TEST(TovikEditorChain, StreamingLeavesOnlyWheelRollLineCountAtItsDefaultOut)
{
    // Written twice: with WheelRollLineCount 3 (its stream default) and 0; only it differs.
    TExGuard a, b;
    // The stream default, 3, differs from the constructed value, 0. Editor a therefore leaves the
    // property out, while the untouched editor b has to write its 0, which makes b's stream the
    // longer one.
    a->SetWheelRollLineCount(3);
    TMemoryStream sa, sb;
    WriteComponent(&sa, a.Editor);
    WriteComponent(&sb, b.Editor);
    EXPECT_GT(sb.Size(), sa.Size());
    // Every property of the table is written although it holds its constructed value.
    std::string bytes(static_cast<const char*>(sb.Memory()), static_cast<size_t>(sb.Size()));
    for (const TPropertyCase& c : PropertyTable())
        EXPECT_NE(bytes.find(c.Name), std::string::npos) << c.Name;
    // These hold a string or an object, so the table of plain values has no row for them.
    for (const char* name : {"FindString", "ExMarks", "VerticalLines"})
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

TEST(TovikEditorChain, Setters)
{
    // Act changes a new editor and Check reads the result afterwards. Anything local to Act is
    // already destroyed when Check runs.
    struct Case
    {
        const char* Name;
        std::function<void(TTovikEditorEx&)> Act;
        std::function<void(TTovikEditorEx&)> Check;
    };
    const Case cases[] = {
        {"UsePreview on",
         [](auto& e) { e.SetWordWrap(true); e.SetUsePreview(true); },
         [](auto& e) {
             // Preview changes three other settings as well: it turns word wrap off, hides the
             // caret and hides the bracket mark.
             EXPECT_TRUE(e.UsePreview());
             EXPECT_FALSE(e.WordWrap());
             EXPECT_TRUE(e.AlwaysCaretHide());
             EXPECT_FALSE(e.ExMarks()->ParenMark()->Visible());
         }},
        {"UsePreview off",
         [](auto& e) { e.SetUsePreview(true); e.SetUsePreview(false); },
         [](auto& e) {
             EXPECT_FALSE(e.UsePreview());
             // A new editor has WordWrap False, and this case never turns it on itself. True here
             // means that leaving preview switches wrapping on and does not bring back the earlier
             // value.
             EXPECT_TRUE(e.WordWrap());
             EXPECT_FALSE(e.AlwaysCaretHide());
             EXPECT_TRUE(e.ExMarks()->ParenMark()->Visible());
         }},
        {"Kakko and KakkoColor write the bracket mark",
         [](auto& e) { e.SetKakko(false); e.SetKakkoColor(clGreen); },
         [](auto& e) {
             EXPECT_FALSE(e.ExMarks()->ParenMark()->Visible());
             EXPECT_EQ(e.ExMarks()->ParenMark()->Color(), clGreen);
         }},
        {"Kakko and KakkoColor read the bracket mark",
         [](auto& e) { e.ExMarks()->ParenMark()->SetVisible(false); e.ExMarks()->ParenMark()->SetColor(clBlue); },
         [](auto& e) {
             // Kakko and KakkoColor have no separate state to keep in step: a change made straight
             // on the mark shows through the editor's properties.
             EXPECT_FALSE(e.Kakko());
             EXPECT_EQ(e.KakkoColor(), clBlue);
         }},
        {"VerticalLineColor clNone is ignored",
         [](auto& e) { e.SetVerticalLineColor(clNone); },
         [](auto& e) {
             EXPECT_EQ(e.VerticalLineColor(), clSilver);
             EXPECT_EQ(e.VerticalLines()->Items(0)->Color(), clSilver);
         }},
        {"VerticalLineColor recolours the first line and the ruler-set lines",
         [](auto& e) {
             // Three kinds of line are set up: the constructed first line, a second user line in
             // green and two ruler lines. Red must reach the first and the ruler lines, while the
             // green one keeps its own colour.
             e.VerticalLines()->Add()->SetColor(clGreen);
             e.RulerLines()->Add()->SetColor(clBlack);
             e.RulerLines()->Add()->SetColor(clBlack);
             e.SetVerticalLineColor(clRed);
         },
         [](auto& e) {
             EXPECT_EQ(e.VerticalLineColor(), clRed);
             EXPECT_EQ(e.VerticalLines()->Items(0)->Color(), clRed);
             EXPECT_EQ(e.VerticalLines()->Items(1)->Color(), clGreen);
             EXPECT_EQ(e.RulerLines()->Items(0)->Color(), clRed);
             EXPECT_EQ(e.RulerLines()->Items(1)->Color(), clRed);
         }},
        {"VerticalLineColor without any guide line",
         [](auto& e) {
             // The empty collection is freed when Act returns, so the editor must take over its
             // contents and not the pointer. The colour is still remembered afterwards, with no
             // line left to hold it.
             std::unique_ptr<TVerticalLines> none(new TVerticalLines(&e));
             e.SetVerticalLines(none.get());
             e.SetVerticalLineColor(clRed);
         },
         [](auto& e) {
             EXPECT_EQ(e.VerticalLines()->Count(), 0);
             EXPECT_EQ(e.VerticalLineColor(), clRed);
         }},
        {"FindLineFeedCount 0 keeps 5", [](auto& e) { e.SetFindLineFeedCount(0); },
         [](auto& e) { EXPECT_EQ(e.FindLineFeedCount(), 5); }},
        {"FindLineFeedCount 1", [](auto& e) { e.SetFindLineFeedCount(1); },
         [](auto& e) { EXPECT_EQ(e.FindLineFeedCount(), 1); }},
        {"WheelRollLineCount beyond 8", [](auto& e) { e.SetWheelRollLineCount(20); },
         [](auto& e) { EXPECT_EQ(e.WheelRollLineCount(), 8); }},
        {"ExMarks copies", [](auto& e) {
             // A local object again: the editor's own marks must take the values, since this one
             // is gone before Check reads TabMark.
             TTovikEditorExMarks other;
             other.TabMark()->SetVisible(true);
             e.SetExMarks(&other);
         },
         [](auto& e) { EXPECT_TRUE(e.ExMarks()->TabMark()->Visible()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TExGuard e;
        c.Act(*e.Editor);
        c.Check(*e.Editor);
    }
}

TEST(TovikEditorChain, ExMarksAssignRestoresMissingColoursInOneNotification)
{
    TTovikEditorExMarks source;
    source.SyntaxWordMark()->SetColor(clNone);
    source.SyntaxWordMark()->SetBkColor(clRed);
    source.CurrentLine()->SetColor(clNone);
    source.SpaceMark()->SetVisible(true);
    source.Hit()->SetBkColor(clYellow);

    TTovikEditorExMarks marks;
    int notes = 0;
    // Counts notifications, so that an Assign touching several marks is seen to report once and
    // not once per mark.
    marks.SetOnChange([&](TObject*) { ++notes; });
    marks.Assign(&source);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(marks.SyntaxWordMark()->Color(), clBlack);
    // The source had a valid clRed here, but its text colour was clNone. With that one missing,
    // the mark falls back to both defaults, black on lime, and does not mix a default with a
    // copied colour.
    EXPECT_EQ(marks.SyntaxWordMark()->BkColor(), clLime);
    EXPECT_EQ(marks.CurrentLine()->Color(), clSkyBlue);
    EXPECT_TRUE(marks.SpaceMark()->Visible());
    EXPECT_EQ(marks.Hit()->BkColor(), clYellow);

    // A syntax-word mark with both colours set is copied as it is.
    source.SyntaxWordMark()->SetColor(clBlue);
    marks.Assign(&source);
    EXPECT_EQ(marks.SyntaxWordMark()->Color(), clBlue);
    EXPECT_EQ(marks.SyntaxWordMark()->BkColor(), clRed);
}

TEST(TovikEditorChain, ExMarksChangesReachTheEditor)
{
    // The marks report to the editor's OptionChanged, which repaints a shown editor: counted
    // as paints of the window.
    TExGuard e(true);
    // Drains the paints left from showing the window, so an update region found below comes from
    // the mark change. There must be no pump between the change and the check, or the paint would
    // clear the region.
    harness::Pump();
    e->ExMarks()->TabMark()->SetVisible(true);
    EXPECT_TRUE(GetUpdateRect(e->Handle(), nullptr, FALSE));
}

TEST(TovikEditorChain, VerticalLinePosition)
{
    TVerticalLines lines(nullptr);
    TVerticalLine* line = lines.Add();
    line->SetPosition(7);
    // A negative position is ignored and 7 stays, while 0 is accepted as the lowest position. A
    // line added this way starts black and visible, unlike the editor's constructed one, which is
    // silver and hidden.
    line->SetPosition(-1);
    EXPECT_EQ(line->Position(), 7);
    line->SetPosition(0);
    EXPECT_EQ(line->Position(), 0);
    EXPECT_EQ(line->Color(), clBlack);
    EXPECT_TRUE(line->Visible());
}

} // namespace

namespace {

// An editor whose view holds a given number of rows, without measuring a font.
class TSizedEditor : public TTovikEditorEx
{
public:
    using TTovikEditorEx::TTovikEditorEx;
    int VisibleRowCount() const override { return Rows; }
    int Rows = 10;
};

TEST(TovikEditorOverrides, TopRowLimitsInAndOutOfPreview)
{
    struct Case
    {
        const char* Name;
        int Lines;
        bool Preview;
        // The larger of the line count and the view's rows, in both modes: 4 lines give 10, and 30
        // lines give 30.
        int MaxTop;       // the scroll maximum
        // With 30 lines and 10 rows, preview stops at 30 - 10 = 20, with the last line at the
        // bottom. Editing allows one row more, 21. With 4 lines both results would be negative, so
        // the top row stays at 0.
        int ClampedHigh;  // ClampTopRow(1000)
        // Four lines fit in the view, so preview refuses to scroll down and gives 0, while editing
        // still passes the 3 through.
        int DownInView;   // AdjustScrollRows(3) with the top row at 0
    };
    // The view holds 10 rows.
    const Case cases[] = {
        {"shorter, editing", 4, false, 10, 0, 3},
        {"shorter, preview", 4, true, 10, 0, 0},
        {"longer, editing", 30, false, 30, 21, 3},
        {"longer, preview", 30, true, 30, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TSizedEditor> e(CreateTextEditor<TSizedEditor>(nullptr));
        for (int i = 0; i < c.Lines; ++i)
            e->Lines()->Add("line");
        e->SetUsePreview(c.Preview);
        EXPECT_EQ(e->MaxTopRow(), c.MaxTop);
        EXPECT_EQ(e->ClampTopRow(1000), c.ClampedHigh);
        EXPECT_EQ(e->ClampTopRow(-5), 0);
        EXPECT_EQ(e->AdjustScrollRows(3), c.DownInView);
        // An upward request is returned unchanged even with the top row at 0; ClampTopRow is what
        // turns a negative row into 0.
        EXPECT_EQ(e->AdjustScrollRows(-3), -3);
    }
}

TEST(TovikEditorOverrides, ChangedAfterOncePerChange)
{
    TExGuard e;
    int changes = 0;
    e->OnChangedAfter = [&](TObject* Sender) {
        EXPECT_EQ(Sender, e.Editor);
        ++changes;
    };
    e->Lines()->Add("a");
    e->Lines()->Add("b");
    EXPECT_EQ(changes, 2);
    changes = 0;
    // Between BeginUpdate and EndUpdate the five additions are held back and reported as a single
    // change.
    e->Lines()->BeginUpdate();
    for (int i = 0; i < 5; ++i)
        e->Lines()->Add("c");
    e->Lines()->EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST(TovikEditorOverrides, FindMarkVisibility)
{
    TExGuard e;
    int changes = 0;
    e->OnFindMarkChanged = [&](TObject*) { ++changes; };
    // Each step is the requested visibility and the running total of events. Repeating the current
    // state, as in the first and third steps, must not raise the event.
    const std::pair<bool, int> steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}};
    for (const auto& [visible, expected] : steps) {
        // Asked before the setter runs, since afterwards the mark already matches and no
        // difference would be left to see.
        EXPECT_EQ(e->FindMarkDiffers(visible), visible != e->ExMarks()->FindMark()->Visible());
        e->SetFindMarkVisible(visible);
        EXPECT_EQ(e->ExMarks()->FindMark()->Visible(), visible);
        EXPECT_EQ(changes, expected);
    }
}

TEST(TovikEditorOverrides, FindStringRepaintsAShownEditorWithFindMarks)
{
    struct Case
    {
        const char* Name;
        bool Shown;
        bool FindMark;
        bool Repainted;
    };
    const Case cases[] = {
        {"shown with find marks", true, true, true},
        {"shown without find marks", true, false, false},
        {"hidden with find marks", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Even the hidden case starts shown, so that a window handle exists to query; ShowWindow
        // hides it afterwards.
        TExGuard e(true);
        e->ExMarks()->FindMark()->SetVisible(c.FindMark);
        if (!c.Shown)
            ShowWindow(e->Handle(), SW_HIDE);
        harness::Pump();
        // Changing the mark can itself invalidate the window, so the region is emptied after that
        // setup and just before the search text is set.
        ValidateRect(e->Handle(), nullptr);
        e->SetFindString("abc");
        EXPECT_EQ(e->FindString(), "abc");
        EXPECT_EQ(GetUpdateRect(e->Handle(), nullptr, FALSE) != FALSE, c.Repainted);
        // The same text again changes nothing.
        ValidateRect(e->Handle(), nullptr);
        e->SetFindString("abc");
        EXPECT_FALSE(GetUpdateRect(e->Handle(), nullptr, FALSE));
    }
}

TEST(TovikEditorOverrides, AWindowGoesBeforeTheMembers)
{
    // Freed while shown: the window's last messages meet whole members.
    TTovikEditorEx* e = CreateTextEditor<TTovikEditorEx>(nullptr);
    e->SetParent(harness::HostForm());
    e->HandleNeeded();
    // The handle is copied first because the editor can't be asked for it once deleted. For the
    // same reason the test deletes the editor itself instead of using the guard, whose delete
    // would come after the check.
    HWND wnd = e->Handle();
    delete e;
    EXPECT_FALSE(IsWindow(wnd));
}

} // namespace
