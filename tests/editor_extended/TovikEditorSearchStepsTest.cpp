// Searching hit by hit: the one-by-one replacements, the searches over several lines, the
// search area and syntax words, and the steps on a shown editor with each hit style.
#include "ExSearchFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exsearch;

namespace {

// The syntax-word pattern is set by nothing in the system; a test sets it.
class TSyntaxWordEditor : public TTovikEditorEx
{
public:
    using TTovikEditorEx::TTovikEditorEx;
    void SetSyntaxWord(const std::string& Pattern) { FSyntaxWordPattern = Pattern; }
};

std::string Lines(int Count, std::string* Joined)
{
    std::string text;
    for (int i = 0; i < Count; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the text to join";
        text += line + "\r\n";
        *Joined += line + ",";
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One by one

TEST(ExSearchOneByOne, BuiltInReplacements)
{
    struct
    {
        const char* Text;
        const char* Find;
        TTovikExSearchOptions Options;
        const char* Replacement;
        bool FromStart;
        int CaretOffset; // before
        int Count;
        const char* Expected;
        int SelStart; // after
    } cases[] = {
        {"cat dog cat\r\ncat", "cat", 0, "ox", true, 5, 3, "ox dog ox\r\nox", 13},
        {"cat dog cat\r\ncat", "cat", 0, "ox", false, 5, 2, "cat dog ox\r\nox", 14},
        {"a1b22c", "[0-9]+", Regexp, "\\t", true, 0, 2, "a\tb\tc", 4},
        {"Cat cat", "cat", MatchCase, "x", true, 0, 1, "Cat x", 5},
        {"abc", "x*", Regexp, "-", true, 0, 0, "abc", 0},
        // The escapes of CR LF: found through the whole text, case ignored when plain.
        {"a\r\nb\r\nc", "\\r\\n", Regexp, ",", true, 0, 2, "a,b,c", 4},
        {"a\r\nb\r\nc", "\\r\\n", 0, "+", false, 3, 1, "a\r\nb+c", 5},
        {"A\r\nb\r\na\r\n", "a\\r\\n", 0, "", true, 0, 2, "b\r\n", 3},
        // A bare "\n" beside them disables the plain searches.
        {"a\r\nb", "\\r\\n\\n", Regexp, ",", true, 0, 0, "a\r\nb", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.Find);
        THidden<TTovikEditorAWK> ed(c.Text);
        Search(ed, c.Find, c.Options);
        ed->SetSelStart(c.CaretOffset);
        EXPECT_EQ(ed->ReplaceOneByOne(c.Replacement, c.FromStart), c.Count);
        EXPECT_EQ(AllText(*ed), c.Expected);
        EXPECT_EQ(ed->SelStart(), c.SelStart);
        EXPECT_EQ(Selected(*ed).first, -1);
    }
}

TEST(ExSearchOneByOne, JoiningManyLinesIsLinear)
{
    // 100 000 lines: copying the rest of the text for every hit would not end in time.
    std::string joined;
    const std::string text = Lines(100000, &joined);
    THidden<TTovikEditorAWK> awk(text);
    Search(awk, "\\r\\n", Regexp);
    EXPECT_EQ(awk->ReplaceOneByOne(",", true), 100000);
    EXPECT_EQ(AllText(*awk), joined);
    THidden<> ex(text);
    Search(ex, "\\r\\n", Regexp);
    EXPECT_EQ(ex->ReplaceOneByOne(",", true), 100000);
    EXPECT_EQ(AllText(*ex), joined);
}

// ---------------------------------------------------------------------------------------------
// Oniguruma over several lines

TEST(OnigPresent, SearchesSpanningLinesWithinTheLineCount)
{
    // The match spans four logical lines: found with five lines joined, not with three.
    const std::string text = "x\r\ns\r\nm\r\nm\r\ne\r\nx";
    for (const int lineCount : {5, 4, 3}) {
        SCOPED_TRACE(lineCount);
        const bool within = lineCount >= 4;
        THidden<> ed(text);
        ASSERT_TRUE(ed->OnigLoaded());
        ed->SetFindLineFeedCount(lineCount);
        Search(ed, "s\\n(m\\n)+e", Regexp);
        EXPECT_FALSE(ed->UsesHitList(ed->FindString()));
        EXPECT_EQ(ed->FindNext(ed->FindString()), within);
        EXPECT_EQ(Selected(*ed), within ? std::make_pair(3, 10) : std::make_pair(-1, 0));
        ed->ClearSelection();
        ed->SetSelStart(static_cast<int>(text.size()));
        EXPECT_EQ(ed->FindPrev(ed->FindString()), within);
        EXPECT_EQ(Selected(*ed), within ? std::make_pair(3, 10) : std::make_pair(-1, 0));
    }
}

TEST(OnigPresent, BackwardOverSeveralLinesStepsFromMatchToMatch)
{
    // Each match of "o\nf" starts on the line before its break; from the end they come last
    // to first, and a match that starts on the caret's line before the caret counts.
    THidden<> ed("foo\r\nfoo\r\nfoo\r\nfoo");
    Search(ed, "o\\nf", Regexp);
    ed->SetSelStart(18);
    std::vector<int> starts;
    while (ed->FindPrev(ed->FindString()) && starts.size() < 5)
        starts.push_back(Selected(*ed).first);
    EXPECT_EQ(starts, (std::vector<int>{12, 7, 2}));
    ed->ClearSelection();
    ed->SetSelStart(2);  // on the first match's start: nothing before it
    EXPECT_FALSE(ed->FindPrev(ed->FindString()));
    ed->SetSelStart(5);  // at the next line's start: the match ending there
    ASSERT_TRUE(ed->FindPrev(ed->FindString()));
    EXPECT_EQ(Selected(*ed), std::make_pair(2, 4));
}

TEST(OnigPresent, ReplacingOverSeveralLines)
{
    // Hit by hit (the switch off, from the caret) and all at once, with the group reference.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        THidden<> ed("k1\r\nv1\r\nk2\r\nv2");
        Search(ed, "(k\\d)\\n", Regexp);
        const int count = whole ? ed->ReplaceAllText("\\1=", true) : ed->ReplaceOneByOne("\\1=", false);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(AllText(*ed), "k1=v1\r\nk2=v2");
    }
}

// ---------------------------------------------------------------------------------------------
// The search area and syntax words

TEST(OnigPresent, TheSearchAreaKeepsHitsThatStartOrEndInIt)
{
    // Offsets: foo at 0, 4, 9, 13, 18; the area is the selection "o foo\r\nf" (6 to 14).
    const std::string text = "foo foo\r\nfoo foo\r\nfoo";
    THidden<> ed(text);
    ASSERT_TRUE(ed->OnigLoaded());
    ed->SetSelStart(6);
    ed->SetSelLength(8);
    Search(ed, "foo", SelectArea);
    ASSERT_TRUE(ed->HasSearchArea());
    ed->ClearSelection();
    ed->SetSelStart(0);
    std::vector<int> starts;
    while (ed->FindNext("foo") && starts.size() < 6)
        starts.push_back(Selected(*ed).first);
    EXPECT_EQ(starts, (std::vector<int>{4, 9, 13}));
    EXPECT_EQ(ed->CollectFindHits(2), 0);
    // Dropping the option empties the area; set again without a selection, none is found.
    Search(ed, "foo", 0);
    EXPECT_FALSE(ed->HasSearchArea());
    ed->ClearSelection();
    Search(ed, "foo", SelectArea);
    EXPECT_EQ(ed->CollectFindHits(0), 0);
}

TEST(OnigPresent, AMatchOverSeveralLinesOutsideTheAreaIsDropped)
{
    // "o\r\nf" at 2, 7 and 12; the area is the last line: only the match ending in it counts,
    // and after it the selection stays where it was.
    THidden<> ed("foo\r\nfoo\r\nfoo\r\nfoo");
    ed->SetSelStart(15);
    ed->SetSelLength(3);
    Search(ed, "o\\nf", Regexp | SelectArea);
    ed->ClearSelection();
    ed->SetSelStart(0);
    ASSERT_TRUE(ed->FindNext(ed->FindString()));
    EXPECT_EQ(Selected(*ed), std::make_pair(12, 4));
    EXPECT_FALSE(ed->FindNext(ed->FindString()));
    EXPECT_EQ(Selected(*ed), std::make_pair(12, 4));
}

TEST(OnigPresent, SyntaxWordsAreWholeWordsCaseIgnored)
{
    THidden<TSyntaxWordEditor> ed("Cat catalog cat\r\nx(cat)");
    ASSERT_TRUE(ed->OnigLoaded());
    EXPECT_EQ(ed->CollectSyntaxWordHits(0), 0);  // no pattern
    ed->SetSyntaxWord("cat");
    ASSERT_EQ(ed->CollectSyntaxWordHits(0), 2);
    EXPECT_EQ(ed->SyntaxWordHits()[0].Start, 1);
    EXPECT_EQ(ed->SyntaxWordHits()[1].Start, 13);
    EXPECT_EQ(ed->CollectSyntaxWordHits(1), 1);
    ed->SetSyntaxWord("c.t");  // literal
    EXPECT_EQ(ed->CollectSyntaxWordHits(0), 0);
    ed->SetSyntaxWord("cat");
    ed->ExMarks()->FindMark()->SetVisible(true);
    EXPECT_TRUE(ed->IsSyntaxWordAt(0, 12));
    EXPECT_FALSE(ed->IsSyntaxWordAt(0, 4));
}

// ---------------------------------------------------------------------------------------------
// A shown editor, with each hit style

TEST(ExSearchShown, StepsFromHitToHitWithEachHitStyle)
{
    // Adjacent hits too: "foo" at 0, 3, 7 and 12.
    const std::string text = "foofoo foo\r\nfoo";
    for (const TEditorHitStyle style : {hsSelect, hsDraw, hsCaret}) {
        for (const bool builtIn : {false, true}) {
            SCOPED_TRACE(std::to_string(style) + (builtIn ? " built-in" : " extended"));
            THidden<TTovikEditorAWK> awk(text, false, true);
            THidden<> ex(text, false, true);
            TTovikEditorAWK* ed = builtIn ? awk.E.get() : ex.E.get();
            ed->SetHitStyle(style);
            ed->SetExSearchOptions(0);
            ed->SetFindString("foo");
            std::vector<int> forward;
            while (ed->FindNext("foo") && forward.size() < 6)
                forward.push_back(static_cast<int>(ed->TextOffsetOf(ed->Selection().StartRow, ed->Selection().StartByte)));
            EXPECT_EQ(forward, (std::vector<int>{0, 3, 7, 12}));
            EXPECT_EQ(ed->Selection().State, 2);
            ed->ClearSelection();
            ed->SetSelStart(static_cast<int>(text.size()));
            std::vector<int> backward;
            while (ed->FindPrev("foo") && backward.size() < 6)
                backward.push_back(static_cast<int>(ed->TextOffsetOf(ed->Selection().StartRow, ed->Selection().StartByte)));
            EXPECT_EQ(backward, (std::vector<int>{12, 7, 3, 0}));
        }
    }
}

TEST(ExSearchShown, ThePlainSearchesAndTheBuiltInReplacementTakeTheFocus)
{
    THidden<TTovikEditorAWK> ed("ab\r\ncd\r\nef", false, true);
    Search(ed, "\\r\\n", Regexp);
    SetFocus(nullptr);
    ASSERT_TRUE(ed->FindNext(ed->FindString()));
    EXPECT_EQ(GetFocus(), ed->Handle());
    EXPECT_EQ(Selected(*ed), std::make_pair(2, 2));
    ed->ClearSelection();
    ed->SetSelStart(10);
    SetFocus(nullptr);
    ASSERT_TRUE(ed->FindPrev(ed->FindString()));
    EXPECT_EQ(GetFocus(), ed->Handle());
    EXPECT_EQ(Selected(*ed), std::make_pair(6, 2));
    Search(ed, "c", 0);
    SetFocus(nullptr);
    EXPECT_EQ(ed->ReplaceOneByOne("C", true), 1);
    EXPECT_EQ(GetFocus(), ed->Handle());
    EXPECT_EQ(AllText(*ed), "ab\r\nCd\r\nef");
}

TEST(ExSearchShown, ReplacingOneByOneOnAShownEditor)
{
    for (const bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn);
        THidden<TTovikEditorAWK> awk("a-b-c\r\nd-e", false, true);
        THidden<> ex("a-b-c\r\nd-e", false, true);
        TTovikEditorAWK* ed = builtIn ? awk.E.get() : ex.E.get();
        ed->SetExSearchOptions(0);
        ed->SetFindString("-");
        EXPECT_EQ(ed->ReplaceOneByOne("+", true), 3);
        harness::Pump();
        EXPECT_EQ(ed->ScreenStrings().RowsToText(), "a+b+c\r\nd+e");
        EXPECT_EQ(ed->SelStart(), 9);
        EXPECT_LT(ed->Selection().State, 2);
    }
}
