/*
 * Runs the extended editor in a real window on the host form and compares its text, caret,
 * selection, scroll position and repainting with literal values. Each test builds its own editor,
 * and the table-driven ones build a fresh one per case, so no case inherits another's settings.
 * Text goes in first, then the caret or selection, then the call or window message under test. A
 * fountain has to outlive the editor it is set on, which is why it is created first. The clipboard
 * and the table of input method functions are shared by the whole process; the reconversion tests
 * swap that table for a scope and count the calls through gRecord.
 */
#include "editor/EditorFountain.h"
#include "editor/extended/TovikEditorEx.h"
#include "editor/extended/immReconv.h"

#include "framework/Forms.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// An extended editor on the host form, freed at the end of the scope.
struct TAidsEditor
{
    TAidsEditor() : Editor(CreateTextEditor<TTovikEditorEx>(nullptr))
    {
        Editor->SetParent(harness::HostForm());
        Editor->SetBounds(0, 0, 380, 280);
        // The window is created once parent and bounds are set, so the tests can send messages to
        // it straight away. Pump then lets the messages of its creation run before a test starts.
        Editor->HandleNeeded();
        harness::Pump();
    }
    // The editor was created with a null owner, so this struct is the one that deletes it.
    ~TAidsEditor() { delete Editor; }
    // A copy would hold the same pointer and delete the editor a second time.
    TAidsEditor(const TAidsEditor&) = delete;
    TAidsEditor& operator=(const TAidsEditor&) = delete;
    TTovikEditorEx* operator->() const { return Editor; }
    HWND Wnd() const { return Editor->Handle(); }
    // Copies the lines out, so the result can be resized and compared without touching the editor.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Editor->Lines()->Count(); ++i)
            lines.push_back(Editor->Lines()->Strings(i));
        return lines;
    }
    // The order matters: the first SetCaret places the end that stays fixed, StartSelection takes
    // it, and ExtendSelection stretches the selection to wherever the second SetCaret left the
    // caret. Rows and columns count from 0.
    void Select(int Row1, int Col1, int Row2, int Col2)
    {
        Editor->SetCaret(Row1, Col1);
        Editor->StartSelection();
        Editor->SetCaret(Row2, Col2);
        Editor->ExtendSelection();
    }
    TTovikEditorEx* Editor;
};

// A fountain freed at the end of the scope; the editor lets go of it then.
struct TFountainGuard
{
    // Tests declare the guard before their editor. Locals are destroyed in reverse order, so the
    // editor goes first and never outlives its fountain.
    TFountainGuard() : Fountain(CreateStoreComponent<TEditorFountain>(nullptr)) {}
    ~TFountainGuard() { delete Fountain; }
    TEditorFountain* operator->() const { return Fountain; }
    TEditorFountain* Fountain;
};

// Breaks go between lines and not after the last one. {"if", ""} therefore gives "if\r\n", while
// {"if"} gives "if" without a break.
std::string JoinLines(const std::vector<std::string>& Lines)
{
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i)
        text += (i ? "\r\n" : "") + Lines[i];
    return text;
}

// ---------------------------------------------------------------------------------------------
// Bracket matching

struct TMatchCase
{
    const char* Name;
    std::vector<std::string> Lines;
    // The caret before the match, counted from 0.
    int Row, Col;
    bool Shown;
    // Rows count from 0 but columns from 1: a caret at column 3 of "(a)(b)" stands before the
    // second "(", which is expected as column 4. These four are not compared when Shown is false.
    int OpenRow, OpenCol, CloseRow, CloseCol;
};

TEST(TovikEditorAids, BracketMatchingTakesTheRightBracketFirstAndCountsDepth)
{
    // In "((a)(b))" the two inner pairs raise and lower the depth again, so the first "(" closes
    // at the eighth byte. In "((a)" the only ")" belongs to the inner bracket and the outer one
    // stays without a partner.
    const std::vector<TMatchCase> cases = {
        {"right of the caret first", {"(a)(b)"}, 0, 3, true, 0, 4, 0, 6},
        {"left when nothing on the right", {"(a)x"}, 0, 3, true, 0, 1, 0, 3},
        {"nested", {"((a)(b))"}, 0, 0, true, 0, 1, 0, 8},
        {"closing bracket looks back over rows", {"{", "  x", "}"}, 2, 0, true, 0, 1, 2, 1},
        {"each bracket kind its own partner", {"[(<]>)"}, 0, 0, true, 0, 1, 0, 4},
        // The second byte of the long vowel mark is '[': a trail byte never counts.
        {"trail bytes skipped", {"[\x81\x5B]"}, 0, 0, true, 0, 1, 0, 4},
        {"no bracket at the caret", {"(ab)"}, 0, 2, false, 0, 0, 0, 0},
        {"no partner", {"((a)"}, 0, 0, false, 0, 0, 0, 0},
    };
    for (const TMatchCase& c : cases) {
        TAidsEditor e;
        e->SetText(JoinLines(c.Lines));
        e->SetCaret(c.Row, c.Col);
        e->UpdateBracketMatch();
        int openRow, openCol, closeRow, closeCol;
        ASSERT_EQ(e->MatchedBrackets(openRow, openCol, closeRow, closeCol), c.Shown) << c.Name;
        // Without a match there are no positions to compare, and the four variables may still be
        // unset.
        if (!c.Shown)
            continue;
        EXPECT_EQ(openRow, c.OpenRow) << c.Name;
        EXPECT_EQ(openCol, c.OpenCol) << c.Name;
        EXPECT_EQ(closeRow, c.CloseRow) << c.Name;
        EXPECT_EQ(closeCol, c.CloseCol) << c.Name;
    }
}

// The caret stands before the first "(" of "f(a, // (". With ParenComment on, the "(" after "//"
// is passed over and the ")" on row 1, third byte, is the partner.
TEST(TovikEditorAids, BracketInACommentCountsOnlyWithParenCommentOff)
{
    TFountainGuard fountain;
    fountain->SetCommenter("//");
    for (bool parenComment : {true, false}) {
        TAidsEditor e;
        e->SetFountain(fountain.Fountain);
        e->SetParenComment(parenComment);
        e->SetText("f(a, // (\r\n b)");
        e->SetCaret(0, 1);
        e->UpdateBracketMatch();
        int openRow, openCol, closeRow, closeCol;
        const bool shown = e->MatchedBrackets(openRow, openCol, closeRow, closeCol);
        // Counted, the "(" in the comment takes the ")" and the first "(" stays alone.
        EXPECT_EQ(shown, parenComment) << parenComment;
        if (shown) {
            EXPECT_EQ(closeRow, 1);
            EXPECT_EQ(closeCol, 3);
        }
    }
}

// A fountain whose bracket items are comments.
class TCommentBracketFountain : public TEditorFountain
{
public:
    using TEditorFountain::TEditorFountain;
    // The answer is the same for every index, so it does not matter which bracket item the editor
    // asks about.
    int BracketRegionKind(int BracketIndex) const override { return 7; }
};

TEST(TovikEditorAids, BracketInABracketRegionTheFountainCallsACommentIsSkipped)
{
    for (bool commentRegion : {true, false}) {
        // The class differs by pass, and TFountainGuard can create just the plain one, so the
        // fountain is held by a bare pointer and deleted by hand below.
        TEditorFountain* fountain = commentRegion ? CreateStoreComponent<TCommentBracketFountain>(nullptr)
                                                  : CreateStoreComponent<TEditorFountain>(nullptr);
        auto* bracket = static_cast<TFountainBracketItem*>(fountain->EditorBrackets()->Add());
        bracket->SetLeftBracket("/*");
        bracket->SetRightBracket("*/");
        {
            // The inner block ends the editor's life before the fountain is deleted.
            TAidsEditor e;
            e->SetFountain(fountain);
            e->SetText("f( /* (\r\n */ )");
            e->SetCaret(0, 1);
            e->UpdateBracketMatch();
            int openRow, openCol, closeRow, closeCol;
            EXPECT_EQ(e->MatchedBrackets(openRow, openCol, closeRow, closeCol), commentRegion) << commentRegion;
            if (commentRegion) {
                EXPECT_EQ(closeRow, 1);
                EXPECT_EQ(closeCol, 5);
            }
        }
        delete fountain;
    }
}

// Pins the limit from both sides: a partner exactly 1000 rows away is found, one at 1001 is not.
// The search is tried downwards from "(" and upwards from ")", and each failed search must report
// once, which makes two reports.
TEST(TovikEditorAids, PartnerBeyondAThousandRowsIsNotFoundAndReported)
{
    for (int distance : {1000, 1001}) {
        TAidsEditor e;
        // One line more than the distance: 1001 lines have their first and last rows, 0 and 1000,
        // exactly 1000 apart.
        std::vector<std::string> lines(size_t(distance + 1), "x");
        lines.front() = "(";
        lines.back() = ")";
        e->SetText(JoinLines(lines));
        int reports = 0;
        e->OnParenInfoChange = [&](TObject*) { ++reports; };
        for (int row : {0, distance}) {
            e->SetCaret(row, 0);
            e->UpdateBracketMatch();
            int openRow, openCol, closeRow, closeCol;
            EXPECT_EQ(e->MatchedBrackets(openRow, openCol, closeRow, closeCol), distance == 1000) << distance;
        }
        EXPECT_EQ(reports, distance == 1000 ? 0 : 2) << distance;
    }
}

// UpdateBracketMatch is not called here: moving the caret in the focused editor has to run the
// match by itself once the messages are pumped. Moving on to column 3, between "a" and "b", must
// also take the old match away.
TEST(TovikEditorAids, CaretMovesRunTheBracketMatch)
{
    TAidsEditor e;
    e->SetText("x(abc)");
    e->SetFocus();
    harness::Pump();
    e->SetCaret(0, 1);
    harness::Pump();
    int openRow, openCol, closeRow, closeCol;
    ASSERT_TRUE(e->MatchedBrackets(openRow, openCol, closeRow, closeCol));
    EXPECT_EQ(closeCol, 6);
    e->SetCaret(0, 3);
    harness::Pump();
    EXPECT_FALSE(e->MatchedBrackets(openRow, openCol, closeRow, closeCol));
}

// ---------------------------------------------------------------------------------------------
// Brace indentation

struct TBraceCase
{
    const char* Name;
    std::vector<std::string> Lines;
    int Row, Col;
    const char* Typed;
    // Runs before the text is set. It gets the fountain as a pointer, so a case can leave it unset
    // and test the editor without one.
    std::function<void(TTovikEditorEx&, TEditorFountain*)> Setup;
    // The lines after typing; an empty last one ends the text with a line break.
    std::vector<std::string> Expected;
};

TEST(TovikEditorAids, BracesIndentAndUnindentWhereTheEditorMay)
{
    using E = TTovikEditorEx;
    using F = TEditorFountain;
    // The setups below capture this by reference. That holds because the cases run within this
    // same function.
    auto withFountain = [](E& e, F* f) { e.SetFountain(f); };
    // A "}" typed after blanks takes one indentation step off if an open "{" stands above: 8
    // spaces with a step of 4 leave 4, and two TABs at 8 columns each, caret at 16, leave one.
    // Enter after "{" adds one step, as a TAB or as spaces. Read-only cases expect no change at
    // all, while preview cases still expect the typed character or line break, but without the
    // brace indentation.
    const std::vector<TBraceCase> cases = {
        {"Enter after { with TabIndent", {"if {"}, 0, 4, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabIndent(true); }, {"if {", "\t"}},
        {"Enter after { with spaces", {"if {"}, 0, 4, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabIndent(false); e.Caret()->SetTabSpaceCount(4); },
         {"if {", "    "}},
        {"Enter after { and blanks, the caret after them", {"if {  "}, 0, 6, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabIndent(true); }, {"if {  ", "\t"}},
        {"Enter elsewhere indents as usual", {"if"}, 0, 2, "\r", withFountain, {"if", ""}},
        {"} on 8 spaces takes 4 off", {"{", "        "}, 1, 8, "}",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabSpaceCount(4); }, {"{", "    }"}},
        {"} on a TAB takes the TAB off", {"{", "\t\t"}, 1, 16, "}",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabSpaceCount(8); }, {"{", "\t}"}},
        {"} with the { closed above is typed as is", {"{}", "        "}, 1, 8, "}",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabSpaceCount(4); }, {"{}", "        }"}},
        {"} without { is typed as is", {"x", "        "}, 1, 8, "}",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabSpaceCount(4); }, {"x", "        }"}},
        {"} read-only", {"{", "        "}, 1, 8, "}",
         [&](E& e, F* f) { withFountain(e, f); e.SetReadOnly(true); }, {"{", "        "}},
        {"Enter read-only", {"if {"}, 0, 4, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.SetReadOnly(true); }, {"if {"}},
        {"} in preview", {"{", "        "}, 1, 8, "}",
         [&](E& e, F* f) { withFountain(e, f); e.Caret()->SetTabSpaceCount(4); e.SetUsePreview(true); },
         {"{", "        }"}},
        {"Enter in preview", {"if {"}, 0, 4, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.SetUsePreview(true); }, {"if {", ""}},
        {"} without a fountain", {"{", "        "}, 1, 8, "}",
         [](E& e, F*) { e.Caret()->SetTabSpaceCount(4); }, {"{", "        }"}},
        {"Enter without a fountain", {"if {"}, 0, 4, "\r", [](E&, F*) {}, {"if {", ""}},
        {"without SmartIndent", {"if {"}, 0, 4, "\r",
         [&](E& e, F* f) { withFountain(e, f); e.SetSmartIndent(false); }, {"if {", ""}},
    };
    for (const TBraceCase& c : cases) {
        TFountainGuard fountain;
        TAidsEditor e;
        c.Setup(*e.Editor, fountain.Fountain);
        // SetText works on a read-only editor too; the read-only cases rely on it, since their
        // expected text is the one given here.
        e->SetText(JoinLines(c.Lines));
        e->SetCaret(c.Row, c.Col);
        harness::TypeBytes(e.Wnd(), c.Typed);
        harness::Pump();
        EXPECT_EQ(e->Lines()->Text(), JoinLines(c.Expected)) << c.Name;
    }
}

// The brace moves from column 8 to 4 when the indentation shrinks. The "x" typed next shows where
// the caret went: left at its old column, it would not land directly behind the brace.
TEST(TovikEditorAids, ClosingBracePutsTheCaretBehindIt)
{
    TFountainGuard fountain;
    TAidsEditor e;
    e->SetFountain(fountain.Fountain);
    e->Caret()->SetTabSpaceCount(4);
    e->SetText("{\r\n        \r\nnext");
    e->SetCaret(1, 8);
    harness::TypeBytes(e.Wnd(), "}x");
    EXPECT_EQ(e->Lines()->Strings(1), "    }x");
}

// ---------------------------------------------------------------------------------------------
// Wrapping at the window's width

TEST(TovikEditorAids, AutoWrapFollowsTheWindowWidth)
{
    TAidsEditor e;
    e->SetScrollBars(ssBoth);
    e->SetAutoWrap(true);
    EXPECT_TRUE(e->WordWrap());
    // A lambda, so that it reads the current width at each call. For instance, with a width of
    // 380, text starting at 40, columns of 8 and a metric of 17, (380 - 40 - 4 - 17) / 8 gives 39.
    // Taking off 2 leaves 37, or 36 when a return mark or punctuation may follow the last column.
    auto expected = [&] {
        return (e->Width() - e->Operations().TextLeft() - e->ColWidth() / 2 - GetSystemMetrics(SM_CYVSCROLL)) /
                   e->ColWidth() -
               2 - (e->WrapOption()->FollowRetMark() || e->WrapOption()->FollowPunctuation() ? 1 : 0);
    };
    ASSERT_GT(e->ColWidth(), 0);
    EXPECT_EQ(e->WrapOption()->WrapByte(), expected());
    EXPECT_EQ(e->WrapOption()->WrapByte(), e->WindowColumnCount());
    const int before = e->WrapOption()->WrapByte();
    // Narrowing by ten whole columns lowers the wrap width by exactly 10, whatever remainder the
    // division had.
    e->SetBounds(0, 0, 380 - 10 * e->ColWidth(), 280);
    harness::Pump();
    EXPECT_EQ(e->WrapOption()->WrapByte(), before - 10);
    // The editor was set to both bars above. Text wrapped at the window's width needs no
    // horizontal one, so it is gone while AutoWrap is on.
    EXPECT_EQ(e->ScrollBars(), ssVertical);
    // Off again: the window is narrower than the wrap width, so both bars come back.
    e->WrapOption()->SetWrapByte(before + 20);
    e->SetAutoWrap(false);
    EXPECT_EQ(e->ScrollBars(), ssBoth);
}

// ---------------------------------------------------------------------------------------------
// Whole-text and selected-line operations

TEST(TovikEditorAids, CleanUpLinesExpandsLeadingTabsAndTrimsTrailingBlanks)
{
    // The double-byte space of Shift_JIS. It is two columns wide and counts as a blank, both in
    // front of a TAB and at the end of a line.
    const std::string ideographic = "\x81\x40";
    const std::vector<std::string> lines = {
        "\tabc", "  \tx", "a\tb", ideographic + "\ty", "trail \t" + ideographic, "  lead", "",
    };
    struct TCase
    {
        bool Expand, Trim;
        std::vector<std::string> Expected;
    };
    // A leading TAB fills up to the next multiple of 4, so after two spaces, or one ideographic
    // space, it becomes just two spaces. The TAB in "a\tb" follows a letter and stays.
    const std::vector<TCase> cases = {
        {true, false, {"    abc", "    x", "a\tb", ideographic + "  y", "trail \t" + ideographic, "  lead", ""}},
        {false, true, {"\tabc", "  \tx", "a\tb", ideographic + "\ty", "trail", "  lead", ""}},
        {true, true, {"    abc", "    x", "a\tb", ideographic + "  y", "trail", "  lead", ""}},
        {false, false, lines},
    };
    for (const TCase& c : cases) {
        TAidsEditor e;
        e->Caret()->SetTabSpaceCount(4);
        std::vector<std::string> all = lines;
        // The filler makes the text long enough to scroll, so that the kept top row and caret mean
        // something. Its trailing blanks show whether lines far below the caret are trimmed too.
        for (int i = 0; i < 60; ++i)
            all.push_back("filler " + std::to_string(i) + "  ");
        e->SetText(JoinLines(all));
        e->SetTopRow(20);
        e->SetCaret(25, 3);
        e->CleanUpLines(c.Expand, c.Trim);
        std::vector<std::string> got = e.Lines();
        // The filler is cut off; just the seven lines of the table are compared here.
        got.resize(lines.size());
        EXPECT_EQ(got, c.Expected) << c.Expand << c.Trim;
        EXPECT_EQ(e->Lines()->Strings(30), c.Trim ? "filler 23" : "filler 23  ");
        EXPECT_EQ(e->CaretRow(), 25);
        EXPECT_EQ(e->CaretColumn(), 3);
        EXPECT_EQ(e->TopRow(), 20);
    }
}

TEST(TovikEditorAids, SortSelectedLines)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::string> Lines;
        bool Ascending;
        int Row1, Col1, Row2, Col2;
        bool Box;
        std::vector<std::string> Expected;
    };
    // In the box case the selection covers the first column of three rows: "b", "c", "a" are
    // sorted among themselves and put back, while the digits stay in their rows. "b1", "c2", "a3"
    // become "a1", "b2", "c3".
    const std::vector<TCase> cases = {
        {"ascending, case ignored", {"pear", "Apple", "fig", "rest"}, true, 0, 0, 2, 3, false,
         {"Apple", "fig", "pear", "rest"}},
        {"descending", {"pear", "Apple", "fig", "rest"}, false, 0, 0, 2, 3, false, {"pear", "fig", "Apple", "rest"}},
        {"duplicates kept", {"b", "a", "b", "a"}, true, 0, 0, 3, 1, false, {"a", "a", "b", "b"}},
        // Selected to the start of the next line: the empty last item stays last.
        {"empty last line kept at the end", {"b", "c", "a", "rest"}, false, 0, 0, 3, 0, false,
         {"c", "b", "a", "rest"}},
        {"box", {"b1", "c2", "a3"}, true, 0, 0, 2, 1, true, {"a1", "b2", "c3"}},
    };
    for (const TCase& c : cases) {
        TAidsEditor e;
        e->SetText(JoinLines(c.Lines));
        // Box mode is set before the selection is made, so that the selection is taken as a box.
        e->SetBoxMode(c.Box);
        e.Select(c.Row1, c.Col1, c.Row2, c.Col2);
        e->SortSelectedLines(c.Ascending);
        EXPECT_EQ(e.Lines(), c.Expected) << c.Name;
    }
}

TEST(TovikEditorAids, SortSelectedLinesNeedsASelectionAndWriteAccess)
{
    // The first pass has write access but no selection, the second a selection but no write
    // access. The lines start out of order, so a sort in either pass would show.
    for (bool readOnly : {false, true}) {
        TAidsEditor e;
        e->SetText("b\r\na");
        if (!readOnly) {
            e->SortSelectedLines(true);
            EXPECT_EQ(e.Lines(), (std::vector<std::string>{"b", "a"}));
            continue;
        }
        e->SetReadOnly(true);
        e.Select(0, 0, 1, 1);
        e->SortSelectedLines(true);
        EXPECT_EQ(e.Lines(), (std::vector<std::string>{"b", "a"}));
    }
}

TEST(TovikEditorAids, SelectedLinesJoinWrappedRows)
{
    TAidsEditor e;
    e->WrapOption()->SetWrapByte(20);
    e->SetWordWrap(true);
    const std::string longLine(50, 'a');
    e->SetText("zero\r\n" + longLine + "\r\nxyz\r\nlast");
    // Fifty bytes wrapped at 20 make rows of 20, 20 and 10. With "zero", "xyz" and "last" that is
    // six rows, and "xyz" is row 4.
    ASSERT_EQ(e->ScreenStrings().Count(), 6);
    TStringList list;
    EXPECT_EQ(e->SelectedLineCount(), 0);
    e->GetSelectedLines(&list);
    EXPECT_EQ(list.Count(), 0);
    // From byte 2 of "zero" to byte 2 of "xyz" (row 4).
    e.Select(0, 2, 4, 2);
    e->GetSelectedLines(&list);
    // The list holds logical lines, so the three wrapped rows come back as one string.
    // SelectedLineCount below counts screen rows instead and gives 5 for the same selection.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "ro");
    EXPECT_EQ(list.Strings(1), longLine);
    EXPECT_EQ(list.Strings(2), "xy");
    EXPECT_EQ(e->SelectedLineCount(), 5);
    // Ending at the start of a row does not count that row.
    e.Select(1, 0, 4, 0);
    EXPECT_EQ(e->SelectedLineCount(), 3);
}

TEST(TovikEditorAids, RowMarksClearedAndBookmarkRowsFound)
{
    TAidsEditor e;
    e->SetText("a\r\nb\r\nc\r\nd");
    // Mark 3 is put on two rows, and the lookup is expected to give the later one, row 3. A mark
    // found on no row gives -1.
    e->PutRowMark(1, 3);
    e->PutRowMark(3, 3);
    e->PutRowMark(2, 9);
    // The lookup is refreshed before it is read, here and again after the marks are cleared.
    e->UpdateBookmarkRows();
    EXPECT_EQ(e->BookmarkRow(3), 3);
    EXPECT_EQ(e->BookmarkRow(9), 2);
    EXPECT_EQ(e->BookmarkRow(0), -1);
    e->ClearRowMarks();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(e->ScreenStrings().RowMarks(r), 0) << r;
    e->UpdateBookmarkRows();
    EXPECT_EQ(e->BookmarkRow(3), -1);
}

// ---------------------------------------------------------------------------------------------
// Selection, mouse and caret

TEST(TovikEditorAids, SelectAllKeepsTheViewAndClearSelectionTheCaret)
{
    TAidsEditor e;
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i)
        lines.push_back("line " + std::to_string(i));
    e->SetText(JoinLines(lines));
    e->SetTopRow(30);
    e->SetCaret(35, 2);
    harness::Pump();
    e->SelectAll();
    harness::Pump();
    // The selection reaches the end of the text, 100 rows down, yet the view must not follow it
    // there.
    EXPECT_EQ(e->TopRow(), 30);
    EXPECT_EQ(e->SelText(), JoinLines(lines));
    // Redrawing is back on: a paint reaches the window again.
    InvalidateRect(e.Wnd(), nullptr, FALSE);
    harness::Pump();
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(e.Wnd(), &pending, FALSE));
    e->ClearSelection();
    EXPECT_EQ(e->SelLength(), 0);
    // The caret is back where it stood before SelectAll, not at the end of the text.
    EXPECT_EQ(e->CaretRow(), 35);
    EXPECT_EQ(e->CaretColumn(), 2);
    EXPECT_EQ(e->TopRow(), 30);
}

TEST(TovikEditorAids, SelectTokenAtCaretTellsWhetherItSelected)
{
    TAidsEditor e;
    e->SetText("alpha  beta");
    // An older selection, "al", is in place first. The token at the caret, which stands inside
    // "beta", has to replace it and not extend it.
    e.Select(0, 0, 0, 2);
    e->SetCaret(0, 8);
    e->SelectTokenAtCaret();
    EXPECT_TRUE(e->TokenSelected());
    EXPECT_EQ(e->SelText(), "beta");
}

TEST(TovikEditorAids, TripleClickWithinTheDoubleClickRectangle)
{
    TAidsEditor e;
    e->SetText("one two three\r\nsecond");
    int triples = 0;
    e->OnTripleClick = [&](TObject*) { ++triples; };
    const int y = e->Operations().TextTop() + 2;
    const int x = e->Operations().TextLeft() + 4 * e->ColWidth();
    // The fourth argument makes this a double click. The plain click one pixel beside it lies
    // within the system's double-click rectangle and completes the triple.
    harness::Click(e.Wnd(), x, y, true);
    harness::Click(e.Wnd(), x + 1, y);
    EXPECT_EQ(triples, 1);
    harness::Click(e.Wnd(), x, y, true);
    // The rectangle is SM_CXDOUBLECLK wide around the first click, so this distance is outside it
    // and the count stays at 1.
    harness::Click(e.Wnd(), x + GetSystemMetrics(SM_CXDOUBLECLK) + 2, y);
    EXPECT_EQ(triples, 1);
    // A single click is no double click before it.
    harness::Click(e.Wnd(), x, y);
    harness::Click(e.Wnd(), x, y);
    EXPECT_EQ(triples, 1);
}

TEST(TovikEditorAids, ShiftWheelMovesTheCaretARow)
{
    TAidsEditor e;
    std::vector<std::string> lines(50, "text");
    e->SetText(JoinLines(lines));
    e->SetCaret(10, 1);
    POINT screen{20, 20};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, which use client
    // ones.
    ClientToScreen(e.Wnd(), &screen);
    {
        // Holds Shift down until the end of the block, so that the last wheel message is sent
        // without it.
        harness::HeldKeys shift{VK_SHIFT};
        // The high word is a signed distance and negative means towards the user. One notch down
        // takes the caret from row 10 to 11, the two up from 11 to 9, and the view stays at the
        // top.
        SendMessageA(e.Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WORD(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(e->CaretRow(), 11);
        SendMessageA(e.Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        SendMessageA(e.Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(e->CaretRow(), 9);
        EXPECT_EQ(e->TopRow(), 0);
    }
    // Without Shift the wheel scrolls and the caret stays.
    SendMessageA(e.Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(e->CaretRow(), 9);
    EXPECT_GT(e->TopRow(), 0);
}

TEST(TovikEditorAids, CaretMoveRepaintsTheOldAndNewRowWithCurrentLineVisible)
{
    for (bool current : {true, false}) {
        TAidsEditor e;
        std::vector<std::string> lines(20, "text");
        e->SetText(JoinLines(lines));
        e->ExMarks()->CurrentLine()->SetVisible(current);
        e->SetFocus();
        e->SetCaret(2, 0);
        harness::Pump();
        // Empties the update region, so what is found later comes from the next caret move alone.
        ValidateRect(e.Wnd(), nullptr);
        // Messages must not be pumped between this move and GetUpdateRgn: a paint would empty the
        // region before it is examined.
        e->SetCaret(6, 0);
        const int top = e->Operations().TextTop(), h = e->RowHeight(), x = e->Operations().TextLeft() + 30;
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(e.Wnd(), region, FALSE);
        // Points halfway down a row are tested. Rows 2 and 6 are the old and the new caret row;
        // row 4 between them must stay out, which rules out a repaint of the whole area.
        EXPECT_EQ(PtInRegion(region, x, top + 2 * h + h / 2) != 0, current) << current;
        EXPECT_EQ(PtInRegion(region, x, top + 6 * h + h / 2) != 0, current) << current;
        EXPECT_FALSE(PtInRegion(region, x, top + 4 * h + h / 2)) << current;
        DeleteObject(region);
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

// The bytes held under a format, read straight from the clipboard.
std::string ClipboardData(UINT Format)
{
    std::string bytes;
    // An empty result stands for a clipboard that could not be opened as well as for a format that
    // is not there.
    if (!OpenClipboard(nullptr))
        return bytes;
    if (HANDLE data = GetClipboardData(Format)) {
        if (auto* p = static_cast<const char*>(GlobalLock(data))) {
            // GlobalSize may be larger than the size asked for, so bytes can follow the real data.
            // Callers cut at the terminating zero or compare a prefix. The block belongs to the
            // clipboard and is unlocked here, not freed.
            bytes.assign(p, GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return bytes;
}

// Up to the terminating zero.
std::wstring ClipboardWide(UINT Format)
{
    const std::string bytes = ClipboardData(Format);
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    // The search for the zero is bounded by the size of the block, in case the data has no
    // terminator.
    return text.substr(0, wcsnlen(text.c_str(), text.size()));
}

std::string ClipboardBytes(UINT Format)
{
    const std::string bytes = ClipboardData(Format);
    return bytes.substr(0, strnlen(bytes.data(), bytes.size()));
}

TEST(TovikEditorAids, UnicodeTextRoundTripsThroughTheClipboard)
{
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        std::wstring Wide;
    };
    // The bytes are Shift_JIS as Windows extends it. The second case holds characters of that
    // extension, which have to come back from Unicode as the very same bytes.
    const std::vector<TCase> cases = {
        {"Japanese", "\x93\xFA\x96\x7B\x8C\xEA abc", L"\u65E5\u672C\u8A9E abc"},
        {"platform-dependent characters", "\x87\x40\xFA\x40", L"\u2460\u2170"},
        {"two lines", "\x82\xA0\r\nb", L"\u3042\r\nb"},
    };
    for (const TCase& c : cases) {
        TAidsEditor e;
        // The extra line must not reach the clipboard; it shows that just the selection is copied.
        e->SetText(c.Bytes + "\r\ntail");
        e->SetSelStart(0);
        // The length counts bytes, and a line break counts as two: the last case is 2 + 2 + 1 = 5.
        e->SetSelLength(int(c.Bytes.size()));
        e->CopyToClipboard();
        EXPECT_EQ(ClipboardWide(CF_UNICODETEXT), c.Wide) << c.Name;
        EXPECT_EQ(ClipboardBytes(CF_TEXT), c.Bytes) << c.Name;
        EXPECT_FALSE(IsClipboardFormatAvailable(TTextEditor::BoxClipboardFormat())) << c.Name;
        // The editor is emptied, so whatever it holds after the paste came from the clipboard.
        e->SetText("");
        e->PasteFromClipboard();
        EXPECT_EQ(e->Lines()->Text(), c.Bytes) << c.Name;
    }
}

TEST(TovikEditorAids, PasteTakesPlainTextAlone)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char bytes[] = "plain \x82\xA0";
    // SetClipboardData wants a movable block. The size of the array includes the terminating zero,
    // which CF_TEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(bytes));
    std::memcpy(GlobalLock(block), bytes, sizeof(bytes));
    GlobalUnlock(block);
    // From here the block belongs to the system, so it is not freed.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    TAidsEditor e;
    e->SetText("ab");
    e->SetCaret(0, 1);
    e->PasteFromClipboard();
    // The final "b" is a literal of its own: written straight after \xA0 it would be read as
    // another hexadecimal digit.
    EXPECT_EQ(e->Lines()->Strings(0), std::string("aplain \x82\xA0") + "b");
}

// Each format of a box copy gets a block of its own: the clipboard frees every format's data
// when it is emptied, so one block under several formats would be freed several times.
TEST(TovikEditorAids, BoxCopyGivesEveryFormatItsOwnBlockAndPastesBackAsABox)
{
    TAidsEditor e;
    e->SetText("ab12\r\ncd34\r\nef56");
    e->SetBoxMode(true);
    e.Select(0, 1, 1, 3);
    e->CopyToClipboard();
    // The checks below go by position in this array: entry 1 holds single bytes, entries 0, 2 and
    // 3 hold wide characters.
    const UINT formats[] = {CF_UNICODETEXT, CF_TEXT, TTextEditor::BoxClipboardFormat(),
                            TTextEditor::MSDevColumnFormat()};
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<HANDLE> handles;
    std::vector<std::string> contents;
    for (UINT format : formats) {
        HANDLE data = GetClipboardData(format);
        handles.push_back(data);
        std::string bytes;
        if (data) {
            const char* p = static_cast<const char*>(GlobalLock(data));
            bytes.assign(p, GlobalSize(data));
            GlobalUnlock(data);
        }
        contents.push_back(bytes);
    }
    CloseClipboard();
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_NE(handles[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(handles[i], handles[j]) << i << " " << j;
    }
    const std::wstring wide = L"b1\r\nd3\r\n";
    // Eight characters and the terminating zero, 18 bytes. A prefix is compared because a block
    // may be larger than its data.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
    for (size_t i : {0u, 2u, 3u})
        EXPECT_EQ(contents[i].substr(0, wideBytes.size()), wideBytes) << i;
    // The length of 9 is given explicitly, or the string would end before the zero that is to be
    // checked.
    EXPECT_EQ(contents[1].substr(0, 9), std::string("b1\r\nd3\r\n\0", 9));
    // Pasted back as a box at the start of the last two rows.
    e->ClearSelection();
    // With box mode off, it is the clipboard's formats that make the paste a box: "b1" goes in
    // front of row 1 and "d3" in front of row 2.
    e->SetBoxMode(false);
    e->SetCaret(1, 0);
    e->PasteFromClipboard();
    EXPECT_EQ(e.Lines(), (std::vector<std::string>{"ab12", "b1cd34", "d3ef56"}));
}

// ---------------------------------------------------------------------------------------------
// Reconversion

struct TImmRecord
{
    int DefaultWindows = 0, Properties = 0, Contexts = 0, Releases = 0, Compositions = 0;
    DWORD Index = 0;
    std::string Block;
    // Stays at -1, -1 until a composition window position is set.
    POINT Point{-1, -1};
    bool Capable = false;
};
// The replacement functions are plain function pointers and take no extra argument, so they reach
// the record through this global. It is null outside a TImmStandIn, and they must not be called
// then.
TImmRecord* gRecord = nullptr;
// A made-up handle, compared but never passed to the system. It shows that the context obtained is
// the one used and released.
const HIMC kFakeContext = reinterpret_cast<HIMC>(0x4D2);

HWND WINAPI FakeDefaultIMEWnd(HWND Window)
{
    ++gRecord->DefaultWindows;
    return Window;
}
DWORD WINAPI FakeProperty(HKL, DWORD Index)
{
    ++gRecord->Properties;
    // The capability is reported for IGP_SETCOMPSTR alone, so asking about another property gets 0
    // even when Capable is set.
    return Index == IGP_SETCOMPSTR && gRecord->Capable ? SCS_CAP_SETRECONVERTSTRING | SCS_CAP_COMPSTR : 0;
}
HIMC WINAPI FakeContext(HWND)
{
    ++gRecord->Contexts;
    return kFakeContext;
}
BOOL WINAPI FakeGetWindow(HIMC, LPCOMPOSITIONFORM Form)
{
    Form->dwStyle = CFS_POINT;
    return TRUE;
}
BOOL WINAPI FakeSetWindow(HIMC Context, LPCOMPOSITIONFORM Form)
{
    if (Context == kFakeContext)
        gRecord->Point = Form->ptCurrentPos;
    return TRUE;
}
BOOL WINAPI FakeSetString(HIMC Context, DWORD Index, LPVOID Comp, DWORD Length, LPVOID Read, DWORD ReadLength)
{
    ++gRecord->Compositions;
    gRecord->Index = Index;
    // The call is counted in any case, but the block is copied just when it comes with the right
    // context and no reading string. Otherwise Block stays empty and the comparison in the test
    // fails.
    if (Context == kFakeContext && Comp && !Read && ReadLength == 0)
        gRecord->Block.assign(static_cast<const char*>(Comp), Length);
    return TRUE;
}
BOOL WINAPI FakeRelease(HWND, HIMC Context)
{
    gRecord->Releases += Context == kFakeContext;
    return TRUE;
}

// The system's entries, counted.
HWND WINAPI CountedDefaultIMEWnd(HWND Window)
{
    ++gRecord->DefaultWindows;
    // Forwards to the real function, so the counting leaves the behaviour as it is.
    return SystemImmFunctions().GetDefaultIMEWnd(Window);
}
DWORD WINAPI CountedProperty(HKL Layout, DWORD Index)
{
    ++gRecord->Properties;
    return SystemImmFunctions().GetProperty(Layout, Index);
}
BOOL WINAPI CountedSetString(HIMC Context, DWORD Index, LPVOID Comp, DWORD Length, LPVOID Read, DWORD ReadLength)
{
    ++gRecord->Compositions;
    return SystemImmFunctions().SetCompositionStringA(Context, Index, Comp, Length, Read, ReadLength);
}

// The table replaced for a scope and the recording reset.
struct TImmStandIn
{
    explicit TImmStandIn(bool Fake)
    {
        // The record is set before the table changes, so that no replacement ever runs with a null
        // gRecord; the destructor undoes the two in reverse for the same reason.
        gRecord = &Record;
        TImmFunctions& imm = ImmFunctions();
        imm = SystemImmFunctions();
        if (Fake) {
            // The functions are assigned by position, so their order must follow the members of
            // TImmFunctions.
            imm = {FakeDefaultIMEWnd, FakeProperty, FakeContext, FakeGetWindow, FakeSetWindow, FakeSetString,
                   FakeRelease};
        } else {
            imm.GetDefaultIMEWnd = CountedDefaultIMEWnd;
            imm.GetProperty = CountedProperty;
            imm.SetCompositionStringA = CountedSetString;
        }
    }
    ~TImmStandIn()
    {
        ImmFunctions() = SystemImmFunctions();
        gRecord = nullptr;
    }
    TImmRecord Record;
};

std::string Header(DWORD Length)
{
    // The eight fields of a RECONVERTSTRING: total size, version, then length and offset of the
    // string, the composition part and the target part. The text starts at 32, right behind the
    // header, and the whole of it is both composition and target. Four bytes of text give 36, 0,
    // 4, 32, 4, 0, 4, 0.
    const DWORD fields[8] = {32 + Length, 0, Length, 32, Length, 0, Length, 0};
    return std::string(reinterpret_cast<const char*>(fields), sizeof(fields));
}

TEST(TovikEditorAids, ReconversionRequestsReachTheInputMethodOnlyWhenItCanReconvert)
{
    ASSERT_NE(ReconvertMessage(), 0u);
    ASSERT_NE(AtokReconvertMessage(), 0u);
    EXPECT_NE(ReconvertRequestMessage(), 0u);
    TAidsEditor e;
    e->SetText("\x95\xCF\x8A\xB7 text");
    // Four bytes, the two double-byte characters in front of the space.
    e.Select(0, 0, 0, 4);
    TImmStandIn imm(false);
    for (UINT message : {ReconvertMessage(), AtokReconvertMessage()})
        SendMessageA(e.Wnd(), message, 0, 0);
    // The real input method lacks the capability: asked twice, given nothing.
    EXPECT_EQ(imm.Record.Properties, 2);
    EXPECT_EQ(imm.Record.Compositions, 0);
}

TEST(TovikEditorAids, ReconversionGivesTheSelectionAtItsPoint)
{
    TAidsEditor e;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("row" + std::to_string(i) + std::string(100, 'x') + "end");
    e->SetText(JoinLines(lines));
    // Scrolled both ways, so that the expected point shows whether the scroll position is taken
    // off.
    e->SetTopRow(10);
    e->SetTopCol(5);
    e.Select(12, 8, 13, 4);
    TImmStandIn imm(true);
    imm.Record.Capable = true;
    SendMessageA(e.Wnd(), ReconvertMessage(), 0, 0);
    // The rows are joined by a single "\n" in the block. Row 12 has 108 bytes, of which 100 are
    // taken; with the break and "row1" that makes 105, and a total size of 137 in the header.
    const std::string text = lines[12].substr(8) + "\n" + lines[13].substr(0, 4);
    EXPECT_EQ(imm.Record.Index, DWORD(SCS_SETRECONVERTSTRING));
    EXPECT_EQ(imm.Record.Block, Header(DWORD(text.size())) + text);
    // Column 8 is the third from the left edge of the view and row 12 the second below its top, so
    // the point lies at the start of the selection in client coordinates.
    EXPECT_EQ(imm.Record.Point.x, e->Operations().TextLeft() + (8 - 5) * e->ColWidth());
    EXPECT_EQ(imm.Record.Point.y, e->Operations().TextTop() + (12 - 10) * e->RowHeight());
    EXPECT_EQ(imm.Record.Contexts, 1);
    // The context obtained must be given back exactly once.
    EXPECT_EQ(imm.Record.Releases, 1);
    // Without the capability the block is never made.
    imm.Record = TImmRecord();
    SendMessageA(e.Wnd(), AtokReconvertMessage(), 0, 0);
    EXPECT_EQ(imm.Record.Properties, 1);
    EXPECT_EQ(imm.Record.Compositions, 0);
}

TEST(TovikEditorAids, ReconversionNeedsASelectionWriteAccessAndTheSwitch)
{
    // Each case takes away one condition from an editor that otherwise meets them all.
    const std::vector<std::pair<const char*, std::function<void(TAidsEditor&)>>> cases = {
        {"no selection", [](TAidsEditor& e) { e->ClearSelection(); }},
        {"read-only", [](TAidsEditor& e) { e->SetReadOnly(true); }},
        {"switch off", [](TAidsEditor& e) { e->SetReconversion(false); }},
    };
    for (const auto& c : cases) {
        TAidsEditor e;
        e->SetText("abc\r\ndef");
        e.Select(0, 1, 1, 1);
        c.second(e);
        TImmStandIn imm(true);
        // The input method could reconvert, so a refusal can come from the editor alone.
        imm.Record.Capable = true;
        SendMessageA(e.Wnd(), ReconvertMessage(), 0, 0);
        SendMessageA(e.Wnd(), AtokReconvertMessage(), 0, 0);
        // The editor has to refuse before it even looks for the input method's window.
        EXPECT_EQ(imm.Record.DefaultWindows, 0) << c.first;
        EXPECT_EQ(imm.Record.Compositions, 0) << c.first;
    }
}

} // namespace
