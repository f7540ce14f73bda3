// Search and replace of the extended editor on hidden editors (no window: the focus is refused
// and ignored). The suites run with "onig.dll" in reach and without it; what depends on the
// engine is told apart by OnigLoaded, or runs on the built-in level (TTovikEditorAWK) itself.
#include "ExSearchFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace exsearch;

// ---------------------------------------------------------------------------------------------
// The framework

TEST(ExSearchFramework, NextAndPreviousHitsAcrossLines)
{
    // Offsets in the whole text: "foo" at 4, 9, 29 and "Foo" at 24 (case ignored).
    const std::string text = "abc foo\r\nfoo barbaz\r\nxyz\r\nFoo foo";
    for (const bool wrap : {false, true}) {
        THidden<> ed(text, wrap);
        Search(ed, "foo", 0);
        std::vector<int> forward;
        while (ed->FindNext("foo") && forward.size() < 10)
            forward.push_back(Selected(*ed).first);
        EXPECT_EQ(forward, (std::vector<int>{4, 9, 26, 30})) << "wrap " << wrap;
        std::vector<int> backward;
        while (ed->FindPrev("foo") && backward.size() < 10)
            backward.push_back(Selected(*ed).first);
        // The caret stands behind the last hit, so it is found first; from then on the caret
        // stands at each hit's start.
        EXPECT_EQ(backward, (std::vector<int>{30, 26, 9, 4})) << "wrap " << wrap;
        EXPECT_EQ(Selected(*ed).second, 3);
    }
}

TEST(ExSearchFramework, FromACaretInsideALine)
{
    THidden<> ed("foo foo foo\r\nfoo");
    Search(ed, "foo", 0);
    ed->SetCaretByte(0, 5);  // inside the second foo
    ASSERT_TRUE(ed->FindNext("foo"));
    EXPECT_EQ(Selected(*ed), std::make_pair(8, 3));
    ed->ClearSelection();
    ed->SetCaretByte(0, 5);
    ASSERT_TRUE(ed->FindPrev("foo"));
    EXPECT_EQ(Selected(*ed), std::make_pair(4, 3));
}

TEST(ExSearchFramework, HitsBeyondByte32768OfALongLineWithoutWrap)
{
    std::string line(40000, 'x');
    line.replace(35000, 3, "foo");
    THidden<> ed("a\r\n" + line + "\r\nb");
    Search(ed, "foo", 0);
    EXPECT_FALSE(ed->FindNext("foo"));
    EXPECT_EQ(Selected(*ed).first, -1);
    ed->SetCaretByte(2, 1);  // on the last line
    EXPECT_FALSE(ed->FindPrev("foo"));
    // Within the limit the same line's hit is found both ways.
    line.replace(100, 3, "foo");
    THidden<> within("a\r\n" + line + "\r\nb");
    Search(within, "foo", 0);
    ASSERT_TRUE(within->FindNext("foo"));
    EXPECT_EQ(Selected(*within).first, 103);
    within->ClearSelection();
    within->SetCaretByte(2, 1);
    ASSERT_TRUE(within->FindPrev("foo"));
    EXPECT_EQ(Selected(*within).first, 103);
}

TEST(ExSearchFramework, AnEmptyMatchIsNoMatch)
{
    // Through the hit list with either engine, and through the plain forward search, where
    // the built-in engine reports the empty match at the caret.
    THidden<> ex("abc\r\ndef");
    Search(ex, "x*", Regexp);
    EXPECT_FALSE(ex->FindNext("x*"));
    EXPECT_EQ(Selected(*ex).first, -1);
    THidden<TTovikEditorAWK> awk("abc\r\ndef");
    Search(awk, "(\\r\\n)?", Regexp);
    ASSERT_FALSE(awk->UsesHitList(awk->FindString()));
    EXPECT_FALSE(awk->FindNext(awk->FindString()));
    EXPECT_EQ(Selected(*awk).first, -1);
}

TEST(ExSearchFramework, PlainSearchesWhenTheHitListIsNotUsed)
{
    // "\r\n" with the built-in engine is searched over the whole text, forwards and backwards.
    THidden<TTovikEditorAWK> ed("ab\r\ncd\r\nef");
    Search(ed, "b\\r\\nc", Regexp);
    ASSERT_FALSE(ed->UsesHitList(ed->FindString()));
    ASSERT_TRUE(ed->FindNext(ed->FindString()));
    EXPECT_EQ(Selected(*ed), std::make_pair(1, 4));
    Search(ed, "\\r\\n", Regexp);
    ed->ClearSelection();
    ed->SetCaretByte(2, 2);  // the end of the text
    ASSERT_TRUE(ed->FindPrev(ed->FindString()));
    EXPECT_EQ(Selected(*ed), std::make_pair(6, 2));
}

TEST(ExSearchFramework, FindHitAtOnlyWithTheFindMarkShown)
{
    THidden<> ed("abc foo");
    Search(ed, "foo", 0);
    ed->ExMarks()->FindMark()->SetVisible(false);
    EXPECT_FALSE(ed->IsFindHitAt(0, 4));
    ed->ExMarks()->FindMark()->SetVisible(true);
    const bool expected[] = {false, false, false, false, true, true, true};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(ed->IsFindHitAt(0, col), expected[col]) << col;
    ed->SetDrawHitColor(false);
    ed->SetDrawHitUnderLine(false);
    EXPECT_FALSE(ed->IsFindHitAt(0, 4));
}

TEST(ExSearchFramework, ReplacingInASelectionWithoutBreakAddsNone)
{
    THidden<> ed("a1 a2\r\na3 x\r\ntail");
    Search(ed, "a", 0);
    ed->SetCaretByte(0, 0);
    ed->SetSelLength(10);  // "a1 a2\r\na3 " ends inside the second line
    EXPECT_EQ(ed->ReplaceInSelection("b", true), 3);
    EXPECT_EQ(AllText(*ed), "b1 b2\r\nb3 x\r\ntail");
}

TEST(ExSearchFramework, TheWholeTextKeepsAMissingFinalBreak)
{
    for (const char* text : {"a\r\nab", "a\r\nab\r\n"}) {
        THidden<> ed(text);
        Search(ed, "a", 0);
        EXPECT_EQ(ed->ReplaceAllText("c", true), 2);
        std::string expected = std::string(text).replace(0, 1, "c").replace(3, 1, "c");
        EXPECT_EQ(AllText(*ed), expected) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// The built-in engine

TEST(ExSearchBuiltIn, EdgeCases)
{
    {   // ｶﾞ finds が fuzzily, and case is ignored.
        THidden<TTovikEditorAWK> ed("xがx ABC");
        Search(ed, "ｶﾞ", Regexp | Fuzzy);
        ASSERT_EQ(ed->CollectFindHits(0), 1);
        EXPECT_EQ(ed->FindHits()[0].Start, 2);
        EXPECT_EQ(ed->FindHits()[0].Length, 2);
        Search(ed, "abc", Regexp | Fuzzy);
        EXPECT_EQ(ed->CollectFindHits(0), 1);
    }
    {   // An empty-matching pattern gives only its non-empty hits, also after double-byte text.
        THidden<TTovikEditorAWK> ed("あいbbうb");
        Search(ed, "b*", Regexp);
        ASSERT_EQ(ed->CollectFindHits(0), 2);
        EXPECT_EQ(ed->FindHits()[0].Start, 5);
        EXPECT_EQ(ed->FindHits()[0].Length, 2);
        EXPECT_EQ(ed->FindHits()[1].Start, 9);
    }
    {   // A match of 251 bytes is not reported by FindFirstIn; one of 250 is.
        THidden<TTovikEditorAWK> ed("");
        Search(ed, "a+", Regexp);
        int length = -1;
        EXPECT_EQ(ed->FindFirstIn("b" + std::string(251, 'a'), length), 0);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(ed->FindFirstIn("b" + std::string(250, 'a'), length), 2);
        EXPECT_EQ(length, 250);
    }
    {   // A pattern ending in "\n" matches a line's break; "\r\n" goes past the hit list.
        THidden<TTovikEditorAWK> ed("ab\r\ncd");
        Search(ed, "\\n", Regexp);
        ASSERT_EQ(ed->CollectFindHits(0), 1);
        EXPECT_EQ(ed->FindHits()[0].Start, 4);
        EXPECT_EQ(ed->CollectFindHits(1), 0);
        EXPECT_FALSE(ed->UsesHitList("b\\r\\n"));
        EXPECT_TRUE(ed->UsesHitList("b"));
    }
    {   // Options with a regular expression keep only it (and fuzzy).
        THidden<TTovikEditorAWK> ed("");
        ed->SetExSearchOptions(Regexp | MatchCase | WholeWord);
        EXPECT_EQ(ed->ExSearchOptions(), Regexp);
        ed->SetExSearchOptions(MatchCase | WholeWord | EscSeq);
        EXPECT_EQ(ed->ExSearchOptions(), MatchCase | WholeWord);
    }
}

TEST(ExSearchBuiltIn, IgnoringCaseChangesNoTrailByte)
{
    // ア is $83 $41 and ヂ $83 $61: lowering the trail byte would make one the other.
    for (const TTovikExSearchOptions options : {TTovikExSearchOptions(0), Regexp | Fuzzy}) {
        THidden<TTovikEditorAWK> ed("ヂ ア");
        Search(ed, "ア", options);
        ASSERT_EQ(ed->CollectFindHits(0), 1) << options;
        EXPECT_EQ(ed->FindHits()[0].Start, 4) << options;
    }
}

TEST(ExSearchBuiltIn, Replacements)
{
    struct
    {
        const char* Text;
        const char* Find;
        TTovikExSearchOptions Options;
        const char* Replacement;
        int Count;
        const char* Expected;
    } cases[] = {
        {"cat dog cat\r\ncat", "cat", 0, "ox", 3, "ox dog ox\r\nox"},
        {"Cat cat", "cat", MatchCase, "x", 1, "Cat x"},
        {"cat catalog", "cat", WholeWord, "x", 1, "x catalog"},
        {"a1b22c", "[0-9]+", Regexp, "#", 2, "a#b#c"},
        {"a\r\nb\r\n", "a\\r\\n", Regexp, "", 1, "b\r\n"},
        {"a b", " ", Regexp, "\\t", 1, "a\tb"},
        {"表示", "示", 0, "現", 1, "表現"},
    };
    for (const auto& c : cases) {
        THidden<TTovikEditorAWK> ed(c.Text);
        Search(ed, c.Find, c.Options);
        EXPECT_EQ(ed->ReplaceAllText(c.Replacement, true), c.Count) << c.Text << " / " << c.Find;
        EXPECT_EQ(AllText(*ed), c.Expected) << c.Text << " / " << c.Find;
    }
}

TEST(ExSearchBuiltIn, ReplaceTheSelection)
{
    THidden<TTovikEditorAWK> ed("one two");
    Search(ed, "two", 0);
    ASSERT_TRUE(ed->FindNext("two"));
    EXPECT_TRUE(ed->ReplaceSelection("2"));
    EXPECT_EQ(AllText(*ed), "one 2");
    EXPECT_EQ(Selected(*ed).first, -1);
    EXPECT_FALSE(ed->ReplaceSelection("2"));
}

// ---------------------------------------------------------------------------------------------
// Mends: the replacement loop

TEST(ExSearchMends, EmptyMatchesAndLineStartsInReplacements)
{
    struct
    {
        const char* Text;
        const char* Find;
        const char* Replacement;
        const char* Expected;
        int Count;
    } cases[] = {
        {"abc", "x*", "-", "abc", 0},
        {"axxb", "x*", "-", "a-b", 1},
        {"abc", "^", "-", "abc", 0},
        {"##x", "^#", "", "#x", 1},
        {"    x", "^ ", "", "   x", 1},
        {"#a\r\n#b", "^#", "", "a\r\nb", 2},
        // After the empty match at 表 the search moves on by the character, not onto its
        // second byte, a backslash.
        {"表x", "\\\\*", "-", "表x", 0},
    };
    // A loop that does not move on never ends: bounded, it fails at once.
    Bounded("the replacements of empty matches", [&] {
        for (const auto& c : cases) {
            // The hit list with both engines, and the string replacement of the built-in one.
            THidden<TTovikEditorAWK> awk(c.Text);
            Search(awk, c.Find, Regexp);
            EXPECT_EQ(awk->ReplaceAllText(c.Replacement, true), c.Count) << c.Find << " on " << c.Text;
            EXPECT_EQ(AllText(*awk), c.Expected) << c.Find << " on " << c.Text;
            THidden<> ex(c.Text);
            Search(ex, c.Find, Regexp);
            EXPECT_EQ(ex->ReplaceAllText(c.Replacement, true), c.Count) << c.Find << " on " << c.Text;
            EXPECT_EQ(AllText(*ex), c.Expected) << c.Find << " on " << c.Text;
            int count = -1;
            EXPECT_EQ(awk->ReplaceInString(c.Replacement, c.Text, count), c.Expected) << c.Find << " on " << c.Text;
            EXPECT_EQ(count, c.Count) << c.Find << " on " << c.Text;
        }
    });
}

TEST(ExSearchMends, PlainTextHitsStartCharacters)
{
    // ア is $83 $41, ソ $83 $5C and 表 $95 $5C: their second bytes are "A" and a backslash,
    // never a hit of their own, on every road of plain text.
    struct
    {
        const char* Text;
        const char* Find;
        TTovikExSearchOptions Options;
        const char* Replacement;
        int Count;
        const char* Expected;
    } cases[] = {
        {"アA芦A", "A", MatchCase, "B", 2, "アB芦B"},
        {"C:\\表\\ソフト\\x", "\\", 0, "/", 3, "C:/表/ソフト/x"},
        {"表表", "\\表", MatchCase, "-", 0, "表表"},
        {"ソソ", "\\", WholeWord, "/", 0, "ソソ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Find) + " in " + c.Text);
        THidden<TTovikEditorAWK> hits(c.Text);
        Search(hits, c.Find, c.Options);
        EXPECT_EQ(hits->CollectFindHits(0), c.Count);
        EXPECT_EQ(hits->CollectFindHitsIn(0, 0, 0), c.Count);
        int length = 0;
        EXPECT_EQ(hits->FindLastIn(c.Text, length) > 0, c.Count > 0);
        struct TRoad
        {
            const char* Name;
            std::function<int(TTovikEditorBase&)> Replace;
        } roads[] = {
            {"replace all, changed lines", [&](TTovikEditorBase& E) { return E.ReplaceAllText(c.Replacement, true); }},
            {"replace all, whole text", [&](TTovikEditorBase& E) { return E.ReplaceAllText(c.Replacement, false); }},
            {"replace in the selection",
             [&](TTovikEditorBase& E) {
                 E.SelectAll();
                 return E.ReplaceInSelection(c.Replacement, true);
             }},
            {"find next", [&](TTovikEditorBase& E) {
                 int found = 0;
                 while (E.FindNext(c.Find) && found < 10)
                     ++found;
                 return found;
             }},
        };
        for (const TRoad& road : roads) {
            SCOPED_TRACE(road.Name);
            THidden<TTovikEditorAWK> awk(c.Text);
            THidden<> ex(c.Text);
            TTovikEditorBase* editors[] = {awk.E.get(), ex.E.get()};
            for (TTovikEditorBase* e : editors) {
                e->SetExSearchOptions(c.Options);
                e->SetFindString(c.Find);
                EXPECT_EQ(road.Replace(*e), c.Count) << e->ClassName();
                if (std::string(road.Name) != "find next")
                    EXPECT_EQ(AllText(*e), c.Expected) << e->ClassName();
            }
        }
    }
}

TEST(ExSearchMends, ReplaceAllFromTheCurrentHit)
{
    THidden<TTovikEditorAWK> ed("a1 a2\r\na3 a4");
    Search(ed, "a", 0);
    ed->SetCaretByte(0, 1);
    ASSERT_TRUE(ed->FindNext("a"));
    ASSERT_EQ(Selected(*ed).first, 3);
    EXPECT_EQ(ed->ReplaceAllText("b", false), 3);
    EXPECT_EQ(AllText(*ed), "a1 b2\r\nb3 b4");
    // A hit still shown as a hit is passed: the replacement starts behind it.
    THidden<TTovikEditorAWK> shown("a1 a2\r\na3 a4");
    Search(shown, "a", 0);
    shown->SetHitStyle(hsDraw);
    shown->SetCaretByte(0, 1);
    ASSERT_TRUE(shown->FindNextHit());
    ASSERT_EQ(shown->Selection().State, 3);
    EXPECT_EQ(shown->ReplaceAllText("b", false), 2);
    EXPECT_EQ(AllText(*shown), "a1 a2\r\nb3 b4");
}

TEST(ExSearchMends, ReplaceAllLeavesTheSameUndoWhateverTheRoad)
{
    // Without word wrap a replacement without breaks writes back only the changed lines (the
    // quick road); from the caret at the start the whole text is replaced and set again. Both
    // leave the same bytes, undo, redo, caret and selection.
    struct TAfter
    {
        int Count;
        std::string Text;
        bool CanUndo, CanRedo;
        int Row, Col, SelectionState;
        bool operator==(const TAfter&) const = default;
    };
    auto replace = [](const std::string& Find, bool FromStart) {
        THidden<TTovikEditorAWK> ed("ア表A x\r\nソA\r\nno hit\r\n");
        ed->SetCaretByte(0, 0);
        ed->SetSelText("y");
        ed->SetSelText("z");
        ed->Undo();
        ed->SetCaretByte(1, 2);
        ed->SetSelLength(1);
        Search(ed, Find, MatchCase);
        if (!FromStart) {
            // The plain road: replacing from the caret at the text's start.
            ed->ClearSelection();
            ed->SetCaretByte(0, 0);
        }
        const int count = ed->ReplaceAllText("\x83\x5C", FromStart);
        return TAfter{count, AllText(*ed), ed->CanUndo(), ed->CanRedo(), ed->Row(), ed->Col(), ed->Selection().State};
    };
    const TAfter quick = replace("A", true), plain = replace("A", false);
    EXPECT_EQ(quick.Count, 2);
    EXPECT_EQ(quick.Text, "yア表ソ x\r\nソソ\r\nno hit\r\n");
    EXPECT_FALSE(quick.CanUndo);
    EXPECT_TRUE(quick == plain) << quick.Text << " / " << plain.Text << ", undo " << quick.CanUndo << plain.CanUndo
                                << ", redo " << quick.CanRedo << plain.CanRedo << ", caret " << quick.Row << ","
                                << quick.Col << " / " << plain.Row << "," << plain.Col;
    // Nothing replaced: nothing changes, the undo steps stay.
    const TAfter none = replace("Q", true);
    EXPECT_EQ(none.Count, 0);
    EXPECT_TRUE(none.CanUndo);
}

TEST(ExSearchMends, JoiningManyLinesIsLinear)
{
    // 100 000 lines: copying the rest of the text for every hit would not end in time.
    std::string text, joined;
    for (int i = 0; i < 100000; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the text to join";
        text += line + "\r\n";
        joined += line + ",";
    }
    THidden<TTovikEditorAWK> ed(text);
    Search(ed, "\\r\\n", Regexp);
    EXPECT_EQ(ed->ReplaceAllText(",", true), 100000);
    EXPECT_EQ(AllText(*ed), joined);
}

// ---------------------------------------------------------------------------------------------
// Oniguruma

TEST(OnigPresent, Loaded)
{
    THidden<> ed("");
    ASSERT_TRUE(ed->OnigLoaded());
    std::string version = "none";
    ed->GetOnigVersion(version);
    EXPECT_EQ(version, "6.9.8");
    ed->SetExSearchOptions(Regexp);
    EXPECT_EQ(ed->ExSearchOptions(), Regexp | EscSeq);
    ed->SetExSearchOptions(Fuzzy | EscSeq | MatchCase | (1u << tvSelectAreaSearch));
    EXPECT_EQ(ed->ExSearchOptions(), MatchCase | (1u << tvSelectAreaSearch));
}

TEST(OnigPresent, Searches)
{
    struct
    {
        const char* Text;
        const char* Find;
        TTovikExSearchOptions Options;
        std::vector<int> Starts;
    } cases[] = {
        {"a.b axb", "a.b", 0, {1}},                // literal without tvRegexp
        {"a.b axb", "a.b", Regexp, {1, 5}},
        {"Abc abc", "abc", 0, {1, 5}},
        {"Abc abc", "abc", MatchCase, {5}},
        {"x(y", "(", Regexp, {}},                  // refused by the library: no hit, no message
        {"cat catalog cat", "cat", WholeWord, {1, 13}},
        {"ヂ ア", "ア", 0, {4}},
    };
    for (const auto& c : cases) {
        THidden<> ed(c.Text);
        ASSERT_TRUE(ed->OnigLoaded());
        Search(ed, c.Find, c.Options);
        ed->CollectFindHits(0);
        std::vector<int> starts;
        for (const FindHit& h : ed->FindHits())
            starts.push_back(h.Start);
        EXPECT_EQ(starts, c.Starts) << c.Text << " / " << c.Find;
    }
}

TEST(OnigPresent, CapturesAndGroupReferences)
{
    THidden<> ed("k=v k=");
    Search(ed, "(\\w)=(\\w)?", Regexp);
    ASSERT_EQ(ed->CollectFindHits(0), 2);
    EXPECT_EQ(ed->FindHits()[0].Captures, (std::vector<std::string>{"k=v", "k", "v"}));
    EXPECT_EQ(ed->FindHits()[1].Captures, (std::vector<std::string>{"k=", "k", ""}));
    EXPECT_EQ(ed->ReplaceAllText("[\\2:\\1|\\0]", true), 2);
    EXPECT_EQ(AllText(*ed), "[v:k|k=v] [:k|k=]");
}

TEST(OnigPresent, GroupReferencesKeepCharactersAndInsertedText)
{
    struct
    {
        const char* Text;
        const char* Find;
        const char* Replacement;
        const char* Expected;
    } cases[] = {
        {"ab", "(a)(b)", "表1", "表1"},
        {"ab", "(a)(b)", "ソ2", "ソ2"},
        {"x \\1000", "(x) (\\S+)", "\\2", "\\1000"},
        {"abcdefghij", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "\\10", "j"},
        {"ab", "(a)(b)", "\\10", "a0"},
    };
    for (const auto& c : cases) {
        THidden<> ed(c.Text);
        ASSERT_TRUE(ed->OnigLoaded());
        Search(ed, c.Find, Regexp);
        EXPECT_EQ(ed->ReplaceAllText(c.Replacement, true), 1) << c.Replacement;
        EXPECT_EQ(AllText(*ed), c.Expected) << c.Replacement;
    }
}

TEST(OnigPresent, HitsAtTheLongLineLimit)
{
    std::string line(40000, 'x');
    line.replace(32767, 3, "foo");  // starts at byte 32768: counts
    line.replace(32770, 3, "foo");  // starts at byte 32771: does not
    THidden<> ed(line);
    Search(ed, "foo", 0);
    EXPECT_TRUE(ed->FindHitAfter(0, 0));
    EXPECT_EQ(ed->CurrentHit().Start, 32768);
    EXPECT_FALSE(ed->FindHitAfter(0, 32768));
    EXPECT_TRUE(ed->FindHitBefore(0, 40000));
    EXPECT_EQ(ed->CurrentHit().Start, 32768);
}

TEST(OnigPresent, LibraryOutlivesTheFirstEditorAndLoadsAgain)
{
    auto first = std::make_unique<THidden<>>("abc");
    THidden<> second("xabcx");
    ASSERT_TRUE((*first)->OnigLoaded());
    first.reset();
    Search(second, "a.c", Regexp);
    EXPECT_EQ(second->CollectFindHits(0), 1);
    {
        THidden<> third("abc");
        EXPECT_TRUE(third->OnigLoaded());
    }
    EXPECT_EQ(second->CollectFindHits(0), 1);
}

TEST(OnigPresent, AnEditorMadeAfterAllWereFreedLoadsTheLibraryAgain)
{
    {
        THidden<> first("abc");
        ASSERT_TRUE(first->OnigLoaded());
    }
    THidden<> again("abc");
    ASSERT_TRUE(again->OnigLoaded());
    Search(again, "b", Regexp);
    EXPECT_EQ(again->CollectFindHits(0), 1);
}

TEST(OnigPresent, ReplaceAllKeepsAMissingFinalBreak)
{
    THidden<> ed("ab\r\nab");
    ASSERT_TRUE(ed->OnigLoaded());
    Search(ed, "b", Regexp);
    EXPECT_EQ(ed->ReplaceAllText("c", true), 2);
    EXPECT_EQ(AllText(*ed), "ac\r\nac");
}

TEST(OnigAbsent, TheBuiltInEngineSearches)
{
    THidden<> ed("axb");
    EXPECT_FALSE(ed->OnigLoaded());
    Search(ed, "a.b", Regexp);
    EXPECT_EQ(ed->CollectFindHits(0), 1);
    EXPECT_EQ(ed->ExSearchOptions(), Regexp);
    std::string version = "untouched";
    ed->GetOnigVersion(version);
    EXPECT_EQ(version, "untouched");
}

TEST(OnigPartial, EditorsSearchThroughTheBuiltInEngine)
{
    THidden<> ed("axb");
    EXPECT_FALSE(ed->OnigLoaded());
    EXPECT_EQ(GetModuleHandleA("onig.dll"), nullptr);
    Search(ed, "a.b", Regexp);
    EXPECT_EQ(ed->CollectFindHits(0), 1);
}
