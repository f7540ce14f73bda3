/*
 * Checks the regular expression engine stage by stage: scanner, parser, rewriting by dictionaries,
 * automaton, pattern cache and matching. Most cases are table rows that go through RunMatchCases
 * to Search, which sets up a new TAWKStr, and on to Find, which runs one match. Other tests keep
 * one object over many patterns, to show that neither an error nor an earlier pattern affects the
 * next. Texts are double-byte strings such as 83 5C for ソ; positions and lengths count bytes,
 * positions start at 1, and 0 means no match.
 */
#include "editor/AwkRegExp.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<TRECode, TRECode>>;

struct MatchResult
{
    int Pos, Len;
};

// Match reports the position twice, as its result and through its argument, and the two must
// agree. Starting from -1 makes an argument that was never written visible, as neither a match nor
// a miss gives -1.
MatchResult Find(TAWKStr& Awk, const std::string& Text)
{
    MatchResult r{-1, -1};
    const int result = Awk.Match(Text.c_str(), r.Pos, r.Len);
    EXPECT_EQ(result, r.Pos);
    return r;
}

// Sets Pattern and searches Text; the separator is the one given.
MatchResult Search(const std::string& Pattern, const std::string& Text,
                   TMatchCORE_LineSeparator Separator = mcls_CRLF, bool Fuzzy = false)
{
    TAWKStr awk(nullptr);
    awk.SetLineSeparator(Separator);
    awk.SetUseFuzzyCharDic(Fuzzy);
    awk.SetRegExp(Pattern);
    return Find(awk, Text);
}

// Stops after parsing, so it shows the character ranges the tree ends up with before an automaton
// is built from them.
Ranges LeavesOf(const std::string& Pattern)
{
    TREParser parser(Pattern);
    parser.Run();
    return parser.ParseTree().LeafRanges();
}

int DFAStates(const std::string& Pattern)
{
    TAWKStr awk(nullptr);
    awk.SetRegExp(Pattern);
    return awk.CurrentDFA()->StateCount();
}

// Returns the place of Pattern in the cache, or -1 if it is not there. The comparison is exact.
int CacheIndex(const TRegularExpression& Awk, const std::string& Pattern)
{
    for (int i = 0; i < Awk.Cache().Count(); ++i)
        if (Awk.Cache().Strings(i) == Pattern)
            return i;
    return -1;
}

// Pos and Len are in bytes, and a case without a match expects 0 for both. Separator stands last
// with a default, so only rows that depend on LF name it.
struct MatchCase
{
    const char* Name;
    std::string Pattern, Text;
    int Pos, Len;
    TMatchCORE_LineSeparator Separator = mcls_CRLF;
};

void RunMatchCases(const std::vector<MatchCase>& Cases, bool Fuzzy = false)
{
    for (const MatchCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const MatchResult r = Search(c.Pattern, c.Text, c.Separator, Fuzzy);
        EXPECT_EQ(r.Pos, c.Pos);
        EXPECT_EQ(r.Len, c.Len);
    }
}

}  // namespace

// ソ 83 5C, 表 95 5C, ー 81 5B, ポ 83 7C: trail bytes equal to "\", "[" and "|".
TEST(AwkRegExpScanner, DoubleByteCharactersAndEscapes)
{
    // In "aソソb" the a is byte 1, so ソ+ starts at 2 and covers two characters of two bytes each.
    // \x00411 takes the four digits 0041 for "A" and leaves "1" as a character. Six octal 7s make
    // 262143, above FFFF, so \7777777 is expected to match a backslash and the one 7 that remains.
    RunMatchCases({
        {"plus repeats the whole character", "ソ+", "aソソb", 2, 4},
        {"class of two double-byte characters", "[ソー]+", "xーソ\\[y", 2, 4},
        {"backslash is not the trail byte of ソ", "\\\\", "ソ表", 0, 0},
        {"backslash after ソ", "\\\\", "ソ\\", 3, 1},
        {"trail byte | of ポ is no alternation", "ポ", "|ポ", 2, 2},
        {"ポ does not match |", "ポ", "|", 0, 0},
        {"表 stays one character before *", "表*示", "表表示", 1, 6},
        {"letter then backslash", "a\\", "xa\\", 2, 2},
        {"hex escape", "\\x41", "zA", 2, 1},
        {"octal escape", "\\101", "zA", 2, 1},
        {"hex escape stops after four digits", "\\x00411", "zA1", 2, 2},
        {"hex escape stops at a non-digit", "\\x41g", "Ag", 1, 2},
        {"hex without a digit is a backslash", "\\x", "a\\b", 2, 1},
        {"hex without a digit keeps what follows", "\\xg", "\\g", 1, 2},
        {"octal overflow is a backslash", "\\7777777", "\\7", 1, 2},
        {"double-byte hex", "\\x8140", "a　", 2, 2},
        {"double-byte escaped", "\\ソ", "ソ", 1, 2},
        {"b is backspace", "\\b", "a\bc", 2, 1},
        {"tab, lf, cr", "\\t\\n\\r", "x\t\n\r", 2, 3},
        {"escaped dot", "a\\.", "abca.", 4, 2},
        {"minus before the bracket", "[a-]+", "x-a-", 2, 3},
        {"escaped bracket in a class", "[\\]a]+", "x]a]", 2, 3},
        {"hex range in a class", "[\\x41-\\x43]+", "zABCD", 2, 3},
    });
}

TEST(AwkRegExpScanner, ClassOfTwoDoubleByteCharacters)
{
    // The ranges come out ordered by code, not as written: ー is 815B and goes before ソ, 835C.
    EXPECT_EQ(LeavesOf("[ソー]"), (Ranges{{0x815B, 0x815B}, {0x835C, 0x835C}}));
}

TEST(AwkRegExpScanner, TokensCarryTheirBytes)
{
    // Token positions count from 1, and the end is the position just after the token. The escape
    // \x41 is one token from 2 to 6, "[^" is one from 6 to 8, and b-c is a single class token from
    // 8 to 11. The end token is empty.
    TREScanner scanner("a\\x41[^b-c]");
    struct Token
    {
        TREToken Kind;
        int Start, End;
    };
    const Token expected[] = {{retk_Char, 1, 2}, {retk_Char, 2, 6},  {retk_LBraNeg, 6, 8},
                              {retk_CharClass, 8, 11}, {retk_RBra, 11, 12}, {retk_End, 12, 12}};
    for (const Token& t : expected) {
        EXPECT_EQ(scanner.NextToken(), t.Kind);
        EXPECT_EQ(scanner.TokenStart(), t.Start);
        EXPECT_EQ(scanner.TokenEnd(), t.End);
    }
}

TEST(AwkRegExpScanner, ReadAndUnreadChar)
{
    const TREScanner scanner("aソ表b");
    // The characters start at bytes 1, 2, 4 and 6. UnreadChar has to go back by whole characters:
    // from 6 it must reach 4, although byte 5 is 5C, the code of a backslash. Reading at the end
    // of the pattern gives 0.
    int p = 1;
    EXPECT_EQ(scanner.ReadChar(p), 'a');
    EXPECT_EQ(scanner.ReadChar(p), 0x835Cu);
    EXPECT_EQ(scanner.ReadChar(p), 0x955Cu);
    EXPECT_EQ(p, 6);
    scanner.UnreadChar(p);
    EXPECT_EQ(p, 4);
    scanner.UnreadChar(p);
    EXPECT_EQ(p, 2);
    scanner.UnreadChar(p);
    EXPECT_EQ(p, 1);
    p = 6;
    EXPECT_EQ(scanner.ReadChar(p), 'b');
    EXPECT_EQ(scanner.ReadChar(p), 0u);
}

TEST(AwkRegExpScanner, QuoteMeta)
{
    // The trail bytes 5C, 5B and 7C must stay unquoted; a backslash put before one of them would
    // split the character. The half-width ｶ and ﾞ are single bytes and are copied too.
    EXPECT_EQ(QuoteMeta("ソ表ーポ"), "ソ表ーポ");
    EXPECT_EQ(QuoteMeta("^(|)+*?.[]$\\a"), "\\^\\(\\|\\)\\+\\*\\?\\.\\[\\]\\$\\\\a");
    EXPECT_EQ(QuoteMeta("ｶﾞ.ア"), "ｶﾞ\\.ア");
}

// Every message with the place where it was found; afterwards the empty pattern is current
// and the next pattern works.
TEST(AwkRegExpSyntax, ErrorsLeaveTheEmptyPattern)
{
    struct Case
    {
        const char* Name;
        std::string Pattern, Message;
        int Position;
    };
    // For an unexpected token the position is the one just after it: in "a)b" the parenthesis is
    // byte 2 and the error is at 3. In "[ン-ア]" the second kana takes bytes 5 and 6, which gives 7.
    // A lone lead byte is reported where it stands. Too many states is found only while the
    // automaton is built, so that error has no place in the pattern and reports 0.
    const Case cases[] = {
        {"lone lead byte", "ab\x81", "不正な２バイト文字コードです。", 3},
        {"lone lead byte after backslash", "a\\\x81", "不正な２バイト文字コードです。", 3},
        {"lone lead byte in a class", "[\x81", "不正な２バイト文字コードです。", 2},
        {"backslash at the end of a class", "[a\\", "\"\\\"の次には文字が必要です。", 4},
        {"hex without digits in a class", "[\\xg]", "不正な１６進数コード表記です。", 4},
        {"octal above FFFF in a class", "[\\777777]", "不正な８進数コード表記です。", 9},
        {"bracket at the end", "a[", "右ブラケット\"]\"が必要です", 3},
        {"unclosed class", "[abc", "右ブラケット\"]\"が必要です", 5},
        {"escaped closing bracket", "[a\\]", "右ブラケット\"]\"が必要です", 5},
        {"range to the end", "[a-", "右ブラケット\"]\"が必要です", 4},
        {"reversed range", "[z-a]", "不正なキャラクタ範囲です", 5},
        {"reversed double-byte range", "[ン-ア]", "不正なキャラクタ範囲です", 7},
        {"extra parenthesis", "a)b", "正規表現に余分な文字があります", 3},
        {"closing bracket outside a class", "a]", "普通の文字、または左括弧\"(\"が必要です", 3},
        {"unclosed group", "(ab", "右(閉じ)括弧が必要です", 4},
        {"two postfix operators", "a**", "普通の文字、または左括弧\"(\"が必要です", 4},
        {"plus after question mark", "a?+", "普通の文字、または左括弧\"(\"が必要です", 4},
        {"leading star", "*a", "普通の文字、または左括弧\"(\"が必要です", 2},
        {"empty class", "[]", "不正なキャラクタクラス指定です。", 3},
        {"empty negated class", "a[^]", "不正なキャラクタクラス指定です。", 5},
        {"nesting too deep", std::string(1001, '(') + std::string(1001, ')'), "正規表現が複雑すぎます。", 1001},
        {"too many states", "[ab]*a[ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab][ab]",
         "正規表現が複雑すぎます。", 0},
    };
    TAWKStr awk(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A valid pattern is set first, so that the empty pattern found afterwards must come from
        // the failed call and is not just the starting state.
        awk.SetRegExp("x");
        try {
            awk.SetRegExp(c.Pattern);
            ADD_FAILURE() << "no error";
        } catch (const ERegExpParser& E) {
            EXPECT_EQ(E.Message(), c.Message);
            EXPECT_EQ(E.Position(), c.Position);
        }
        EXPECT_EQ(awk.RegExp(), "");
        EXPECT_EQ(awk.CurrentIndex(), 0);
        // A pattern that failed must not stay in the cache, or setting it again would find an
        // entry without a usable automaton.
        EXPECT_EQ(CacheIndex(awk, c.Pattern), -1);
        int pos, len;
        EXPECT_EQ(awk.Match("abc", pos, len), 1);
        EXPECT_EQ(len, 0);
        awk.SetRegExp("b+");
        EXPECT_EQ(awk.Match("abbc", pos, len), 2);
        EXPECT_EQ(len, 2);
    }
}

TEST(AwkRegExpSyntax, PositionIsNotCutTo16Bits)
{
    TAWKStr awk(nullptr);
    try {
        // The parenthesis is character 70001, so the error is at 70002. Kept in 16 bits it would
        // come out as 4466.
        awk.SetRegExp(std::string(70000, 'a') + ")");
        FAIL() << "no error";
    } catch (const ERegExpParser& E) {
        EXPECT_EQ(E.Position(), 70002);
    }
}

TEST(AwkRegExpSyntax, UnknownNodeKindCannotHappen)
{
    TREParser parser("a");
    parser.Run();
    // The parser is run first and the finished tree is then changed by hand, because the check in
    // the NFA builder is meant for a node kind that parsing does not produce.
    parser.ParseTree().Root()->Kind = static_cast<TRENodeKind>(42);
    TRE_NFA nfa(parser, CONST_BOL, CONST_EOL);
    try {
        nfa.Run();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "This cannot happen in TRE_NFA.GenerateStateList");
    }
}

TEST(AwkRegExpPreProcessor, FuzzyRewriting)
{
    struct Case
    {
        const char* Name;
        std::string Pattern, Rewritten;
    };
    // A character found in the dictionary becomes a group of all members, with special characters
    // quoted. Escapes are decoded before the lookup, so \x41 gives the group of A. An empty member
    // becomes an empty alternative, which lets ー match nothing. Brackets are copied as they are,
    // since a group inside a class would only add its signs as members.
    const Case cases[] = {
        {"vowel row", "ア", "(あ|ア|ｱ|ぁ|ァ|ｧ)"},
        {"unchanged inside brackets", "[ア]", "[ア]"},
        {"unchanged inside a negated class", "[^アa-c]", "[^アa-c]"},
        {"voiced half-width", "ｶﾞ", "(が|ガ|ｶﾞ|か゛|カ゛)"},
        {"long vowel with an empty member", "ー", "(ー|～|ｰ|)"},
        {"escaped dot", "\\.", "(｡|\\.|。|．)"},
        {"operators copied", "a*(b|\\x41)", "(Ａ|ａ|A|a)*((Ｂ|ｂ|B|b)|(Ａ|ａ|A|a))"},
        {"space", " ", "(　| )"},
        {"double quote", "\"", "(\"|”)"},
        {"backslash quoted", "\\\\", "(\\\\|￥)"},
        {"two characters of one member", "ヴァ", "(ば|バ|ﾊﾞ|は゛|ハ゛|ヴァ|う゛ぁ|ウ゛ァ|ｳﾞｧ)"},
        {"an earlier group wins", "うぃ", "(う|ウ|ｳ|ぅ|ゥ|ｩ)(い|イ|ｲ|ぃ|ィ|ｨ)"},
        {"unknown characters copied as written", "漢\\t", "漢\\t"},
        {"anchors and dot copied", "^.$", "^.$"},
    };
    TREPreProcessor pre;
    pre.FuzzyCharDic().push_back(&FuzzyCharDic());
    pre.SetUseFuzzyCharDic(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        pre.SetTargetRegExp(c.Pattern);
        pre.Run();
        EXPECT_EQ(pre.ProcessedRegExp(), c.Rewritten);
    }
    // With the dictionary switched off, the pattern must pass through unchanged even though the
    // dictionary is still in the list.
    pre.SetUseFuzzyCharDic(false);
    pre.SetTargetRegExp("ア");
    pre.Run();
    EXPECT_EQ(pre.ProcessedRegExp(), "ア");
}

TEST(AwkRegExpPreProcessor, SynonymsComeBeforeFuzzyCharacters)
{
    TREDictionary synonyms;
    synonyms.AddGroup("東京,Tokyo");
    TREPreProcessor pre;
    pre.SynonymDic().push_back(&synonyms);
    pre.FuzzyCharDic().push_back(&FuzzyCharDic());
    pre.SetUseSynonymDic(true);
    pre.SetTargetRegExp("東京都");
    pre.Run();
    EXPECT_EQ(pre.ProcessedRegExp(), "(東京|Tokyo)都");
    pre.SetUseFuzzyCharDic(true);
    // The second run has no new target, so it must start again from the pattern and not from the
    // last result. Fuzzy groups are then applied inside the synonym group: each letter of Tokyo is
    // expanded, while 東京 and 都 have no group and stay.
    pre.Run();
    EXPECT_EQ(pre.ProcessedRegExp(), "(東京|(Ｔ|ｔ|T|t)(Ｏ|ｏ|O|o)(Ｋ|ｋ|K|k)(Ｙ|ｙ|Y|y)(Ｏ|ｏ|O|o))都");
}

TEST(AwkRegExpPreProcessor, FuzzyDictionary)
{
    // The group numbers are fixed here because order decides which group is used when several fit,
    // as the rewriting of うぃ shows. With 145 groups the last index is 144.
    const TREDictionary& dic = FuzzyCharDic();
    ASSERT_EQ(dic.Count(), 145);
    EXPECT_EQ(dic.Groups(0)->CommaText(), "Ａ,ａ,A,a");
    EXPECT_EQ(dic.Groups(26)->CommaText(), "0,０,零");
    const TStringList& space = *dic.Groups(36);
    ASSERT_EQ(space.Count(), 2);
    EXPECT_EQ(space.Strings(0), "\x81\x40");
    EXPECT_EQ(space.Strings(1), " ");
    const TStringList& quote = *dic.Groups(38);
    ASSERT_EQ(quote.Count(), 2);
    EXPECT_EQ(quote.Strings(0), "\"");
    const TStringList& longVowel = *dic.Groups(48);
    ASSERT_EQ(longVowel.Count(), 4);
    EXPECT_EQ(longVowel.Strings(0), "\x81\x5B");
    EXPECT_EQ(longVowel.Strings(1), "\x81\x60");
    EXPECT_EQ(longVowel.Strings(3), "");
    EXPECT_EQ(dic.Groups(68)->Strings(0), ",");
    EXPECT_EQ(dic.Groups(68)->Count(), 4);
    EXPECT_EQ(dic.Groups(72)->CommaText(), "ん,ン,ﾝ");
    EXPECT_EQ(dic.Groups(139)->Strings(0), "わ");
    EXPECT_EQ(dic.Groups(144)->CommaText(), "ﾟ,゜");
    // The long vowel's fourth member is the only empty one.
    int empty = 0;
    for (int g = 0; g < dic.Count(); ++g)
        for (int m = 0; m < dic.Groups(g)->Count(); ++m)
            empty += dic.Groups(g)->Strings(m).empty();
    EXPECT_EQ(empty, 1);
}

TEST(AwkRegExpPreProcessor, DictionaryIsSharedNotOwned)
{
    auto first = std::make_unique<TAWKStr>(nullptr);
    TAWKStr second(nullptr);
    ASSERT_EQ(first->PreProcessor().FuzzyCharDic().size(), 1u);
    EXPECT_EQ(first->PreProcessor().FuzzyCharDic()[0], &FuzzyCharDic());
    EXPECT_EQ(second.PreProcessor().FuzzyCharDic()[0], &FuzzyCharDic());
    // Both objects hold a pointer to the same dictionary. If destroying the first one freed it,
    // the second would rewrite ｶﾞ from released memory.
    first.reset();
    second.SetUseFuzzyCharDic(true);
    second.SetRegExp("ｶﾞ");
    EXPECT_EQ(Find(second, "xが").Pos, 2);
    EXPECT_EQ(FuzzyCharDic().Count(), 145);
}

namespace {

// Counts real compilations: a pattern found in the cache must not reach Compile. While the base
// constructor runs, virtual calls don't reach this override, so the count covers only patterns set
// afterwards.
class TCountingAWK : public TAWKStr
{
public:
    using TAWKStr::TAWKStr;
    int Compiles = 0;

protected:
    void Compile(const std::string& Pattern) override
    {
        ++Compiles;
        TAWKStr::Compile(Pattern);
    }
};

}  // namespace

TEST(AwkRegExpCompile, CacheCompilesOnceAndDropsTheOldest)
{
    TCountingAWK awk(nullptr);
    ASSERT_EQ(awk.Cache().Count(), 1);
    EXPECT_EQ(awk.Cache().Strings(0), "");
    awk.SetRegExp("abc");
    awk.SetRegExp("abc");
    EXPECT_EQ(awk.Compiles, 1);
    awk.SetRegExp("ABC");  // exact lookup: case counts
    EXPECT_EQ(awk.Compiles, 2);
    // p0 to p26 join the empty pattern, abc and ABC, which makes 30 entries and 2 + 27 = 29
    // compilations.
    for (int i = 0; i < 27; ++i)
        awk.SetRegExp(std::to_string(i).insert(0, 1, 'p'));
    EXPECT_EQ(awk.Cache().Count(), 30);
    EXPECT_EQ(awk.Compiles, 29);
    // A hit becomes current where it stands.
    awk.SetRegExp("p3");
    EXPECT_EQ(awk.Compiles, 29);
    // New patterns go in at index 1, behind the empty one, so p26 is at 1, p3 at 24, ABC at 28 and
    // abc at 29. Using p3 again must not move it.
    EXPECT_EQ(awk.CurrentIndex(), 24);
    EXPECT_EQ(awk.Cache().Strings(24), "p3");
    EXPECT_EQ(awk.Cache().Strings(29), "abc");
    // The 31st pattern pushes out the oldest.
    awk.SetRegExp("new");
    EXPECT_EQ(awk.Cache().Count(), 30);
    EXPECT_EQ(awk.Cache().Strings(1), "new");
    // The new entry shifts the others by one: abc leaves the end and ABC takes index 29. A hit on
    // p3 did not change this order, so entries leave by age and not by last use.
    EXPECT_EQ(awk.Cache().Strings(29), "ABC");
    EXPECT_EQ(CacheIndex(awk, "abc"), -1);
    awk.SetRegExp("abc");
    // "new" was compilation 30, and abc, no longer in the cache, has to be compiled again as
    // number 31.
    EXPECT_EQ(awk.Compiles, 31);
    EXPECT_EQ(Find(awk, "xabc").Pos, 2);
}

TEST(AwkRegExpCompile, VirtualLineCodes)
{
    TAWKStr awk(nullptr);
    struct TProbe : TAWKStr
    {
        using TAWKStr::TAWKStr;
        int Begin() { return BeginLineCode(); }
        int End() { return EndLineCode(); }
    } probe(nullptr);
    // Line start and line end are fed to the automaton as codes of their own. They are negative,
    // so no character code read from a text can equal them.
    EXPECT_EQ(probe.Begin(), -3);
    EXPECT_EQ(probe.End(), -2);
}

TEST(AwkRegExpCompile, RangesAreMadeDisjoint)
{
    // Overlapping ranges are cut at each other's borders: a-m and h-z share h-m, which leaves a-g,
    // h-m and n-z. Every character then belongs to one range only. Negated classes and the dot
    // also leave out 0, LF (10) and CR (13), which is why [^a] breaks off at 9 and at 12.
    EXPECT_EQ(LeavesOf("[a-mh-z]"), (Ranges{{'a', 'g'}, {'h', 'm'}, {'n', 'z'}}));
    EXPECT_EQ(LeavesOf("[^\\x0B\\x0C]"), (Ranges{{1, 9}, {14, 0xFCFC}}));
    EXPECT_EQ(LeavesOf("[^a]"), (Ranges{{1, 9}, {11, 12}, {14, 'a' - 1}, {'a' + 1, 0xFCFC}}));
    EXPECT_EQ(LeavesOf("."), (Ranges{{1, 9}, {11, 12}, {14, 0xFCFC}}));
    EXPECT_EQ(LeavesOf("[a-z]b|x"), (Ranges{{'a', 'a'}, {'b', 'b'}, {'c', 'w'}, {'x', 'x'}, {'y', 'z'}}));
    // The literal "^" and "$" are cut out of the ranges too.
    EXPECT_EQ(LeavesOf("[!-~]+^"), (Ranges{{'!', ']'}, {'^', '^'}, {'_', '~'}}));

    TAWKStr awk(nullptr);
    awk.SetRegExp("[a-mh-z]");
    // Each letter is doubled after a 0, so the match must start at 2 and take one byte, also for h
    // to m, which both ranges of the class contain.
    for (char c = 'a'; c <= 'z'; ++c) {
        const MatchResult r = Find(awk, std::string("0") + c + c);
        EXPECT_EQ(r.Pos, 2) << c;
        EXPECT_EQ(r.Len, 1) << c;
    }
}

TEST(AwkRegExpCompile, StateCounts)
{
    struct Case
    {
        const char* Pattern;
        int States;
    };
    // The start counts as a state, so abc has four. In ^a$ the two line codes are steps like any
    // character, which also gives four. a* has two although one would do, so the counts hold for
    // an automaton that is not reduced to its smallest form.
    const Case cases[] = {
        {"", 1}, {"a", 2}, {"abc", 4}, {"a*", 2}, {"(a*)*", 2}, {"(a|aa)*b", 3},
        {"[ab]*a[ab][ab]", 9}, {"a|b", 2}, {"^a$", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DFAStates(c.Pattern), c.States) << c.Pattern;
}

TEST(AwkRegExpCompile, TransitionsAreSortedByRange)
{
    TAWKStr awk(nullptr);
    awk.SetRegExp("z|[m-p]|a|ア|\\x01");
    const auto& next = awk.CurrentDFA()->States(0).Next;
    // The pattern lists its alternatives out of order. High below the next Low proves both that
    // the ranges are sorted and that none overlap.
    ASSERT_EQ(next.size(), 5u);
    for (size_t i = 1; i < next.size(); ++i)
        EXPECT_LT(next[i - 1].High, next[i].Low);
}

// Patterns whose automaton or nesting would exhaust time, memory or the stack end in the
// error or in a correct match; they never crash.
TEST(AwkRegExpCompile, BoundedConstruction)
{
    // Returns false when the pattern was refused as too complex, after checking that the same
    // object still works, and true when it compiled, with the match checked. Callers that accept
    // either outcome ignore the result.
    auto expectBoundedOrMatch = [](const std::string& Pattern, const std::string& Text, int Len) {
        TAWKStr awk(nullptr);
        try {
            awk.SetRegExp(Pattern);
        } catch (const ERegExpParser& E) {
            EXPECT_EQ(E.Message(), SRegExpTooComplex);
            EXPECT_EQ(awk.RegExp(), "");
            awk.SetRegExp("b");
            EXPECT_EQ(Find(awk, "ab").Pos, 2);
            return false;
        }
        const MatchResult r = Find(awk, Text);
        EXPECT_EQ(r.Pos, 1);
        EXPECT_EQ(r.Len, Len);
        return true;
    };
    // The automaton must remember which of the last 31 characters were an a, which takes about
    // 2^31 states, so only the limit can end this.
    std::string exponential = "[ab]*a";
    for (int i = 0; i < 30; ++i)
        exponential += "[ab]";
    EXPECT_FALSE(expectBoundedOrMatch(exponential, "", 0));

    // If each parenthesis is one more level of recursion, 100000 of them would use up the stack,
    // so the depth has to be limited while parsing.
    EXPECT_FALSE(expectBoundedOrMatch(std::string(100000, '(') + "a" + std::string(100000, ')'), "a", 1));

    const std::string literal(200000, 'a');
    expectBoundedOrMatch(literal, literal, 200000);
    // A long literal within the bounds still compiles and matches.
    const std::string shorter(20000, 'a');
    EXPECT_TRUE(expectBoundedOrMatch(shorter, shorter + "b", 20000));

    std::string optional;
    for (int i = 0; i < 100000; ++i)
        optional += "a?";
    expectBoundedOrMatch(optional, "aaa", 3);
    std::string fewOptional;
    for (int i = 0; i < 1000; ++i)
        fewOptional += "a?";
    EXPECT_TRUE(expectBoundedOrMatch(fewOptional, "aaa", 3));

    // Each negated class is cut at every other one's member.
    std::string classes;
    // The members run from 8800 to 93B7, always four hex digits, so the text fits the buffer.
    // Cutting each of 3000 classes at up to 3000 codes would give around nine million ranges.
    for (int i = 0; i < 3000; ++i) {
        char member[16];
        snprintf(member, sizeof member, "[^\\x%04X]", 0x8800 + i);
        classes += member;
    }
    EXPECT_FALSE(expectBoundedOrMatch(classes, "", 0));
    // The parse tree stops growing by itself, before any automaton is built.
    TREParser parser(classes);
    EXPECT_THROW(parser.Run(), ERegExpParser);

    // Backtracking engines blow up here; a DFA does not.
    EXPECT_TRUE(expectBoundedOrMatch("(a|aa)*b", std::string(5000, 'a') + "b", 5001));
}

TEST(AwkRegExpCompile, NegatedClassWithNothingLeft)
{
    // A class that excludes every code has no range left and can match nothing, but the rest of
    // the pattern must go on working: with a star it is taken zero times, so "ab" still matches.
    // The last row leaves out only 0A and 0D, which a negated class never contains anyway.
    RunMatchCases({
        {"alternative still matches", "a|[^\\x01-\\xFCFC]", "xa", 2, 1},
        {"matches nothing", "[^\\x01-\\xFCFC]", "abc\x81\x40", 0, 0},
        {"in a sequence", "a[^\\x01-\\xFCFC]*b", "xab", 2, 2},
        {"every piece removed", "[^\\x01-\\x09\\x0B\\x0C\\x0E-\\xFCFC]", "abc", 0, 0},
    });
}

TEST(AwkRegExpMatch, EdgeCases)
{
    // The line codes add nothing to the length, so c$ has length 1 and ^$ has 0. A caret or dollar
    // is an anchor only at the edge of the pattern or of an alternative; elsewhere it is a plain
    // character. In "[ -~]+^" the class could take both carets, yet the last one must be left for
    // the literal, which gives length 4. FFFD and FFFE are -3 and -2 cut to 16 bits, and must not
    // be mixed up with the line codes.
    RunMatchCases({
        {"leftmost then longest", "b+", "abbbc", 2, 3},
        {"union prefers longest", "a|ab|abc", "xabcd", 2, 3},
        {"dollar before CR LF", "c$", "abc\r\n", 3, 1},
        {"dollar at the end", "c$", "abc", 3, 1},
        {"dollar not before LF with CR LF", "c$", "abc\nd", 0, 0},
        {"dollar with LF ignores CR", "c$", "abc\r\n", 0, 0, mcls_LF},
        {"dollar with LF takes CR in the pattern", "c\\r$", "abc\r\n", 3, 2, mcls_LF},
        {"dollar before LF", "c$", "abc\nabc", 3, 1, mcls_LF},
        {"dollar alone", "$", "ab\r\n", 3, 0},
        {"dollar alone at the end", "$", "ab", 3, 0},
        {"caret at the start", "^a", "abc", 1, 1},
        {"caret after LF", "^b", "a\nb", 3, 1},
        {"caret not after CR", "^b", "a\rb", 0, 0},
        {"caret not in the middle", "^b", "ab", 0, 0},
        {"caret and dollar on an empty text", "^$", "", 1, 0},
        {"caret on an empty line", "^$", "a\n\nb", 3, 0, mcls_LF},
        {"anchored alternative", "^a|b", "cab", 3, 1},
        {"caret in a leading group", "(^a)", "ba", 0, 0},
        {"caret in the middle is a character", "a^b", "xa^b", 2, 3},
        {"dollar in the middle is a character", "a$b", "xa$b", 2, 3},
        {"caret after a star is a character", "[ -~]+^", "ab^^", 1, 4},
        {"empty text", "a*", "", 1, 0},
        {"empty text no match", "a", "", 0, 0},
        {"empty pattern", "", "abc", 1, 0},
        {"empty match when nothing longer", "x*", "abc", 1, 0},
        {"optional group", "ab?c", "acabc", 1, 2},
        {"dot skips CR and LF", "a.c", "a\nc a\rc abc", 9, 3},
        {"negated class skips CR", "a[^x]c", "a\rcadc", 4, 3},
        {"no case folding", "a", "A", 0, 0},
        {"double-byte range", "[ぁ-ん]+", "アいうエ", 3, 4},
        {"star of group", "(ab)*c", "ababc", 1, 5},
        {"line marker codes never come from text", "^b|\\xFFFDa|a\\xFFFE|c$", "a", 0, 0},
    });
}

TEST(AwkRegExpMatch, FuzzyCharacters)
{
    RunMatchCases(
        {
            {"hiragana", "ｶﾞ", "xが", 2, 2},
            {"katakana", "ｶﾞ", "xガ", 2, 2},
            {"katakana with mark", "ｶﾞ", "xカ゛", 2, 4},
            {"long vowel matches empty", "ー", "abc", 1, 0},
            {"long vowel matches tilde", "aー", "a～", 1, 3},
            {"letters across case and width", "abc", "xＡbC", 2, 4},
            {"Greek is not folded", "α", "Α", 0, 0},
            {"Cyrillic is not folded", "д", "Д", 0, 0},
            {"space of both widths", "a b", "a　b", 1, 4},
        },
        true);

    TAWKStr awk(nullptr);
    awk.SetRegExp("a");
    EXPECT_EQ(Find(awk, "Ａ").Pos, 0);
    // Switching the dictionary must take effect on the pattern already set, without another
    // SetRegExp, while RegExp still returns the pattern as the caller wrote it.
    awk.SetUseFuzzyCharDic(true);
    EXPECT_EQ(awk.RegExp(), "a");
    EXPECT_EQ(Find(awk, "Ａ").Pos, 1);
    awk.SetUseFuzzyCharDic(false);
    EXPECT_EQ(Find(awk, "Ａ").Pos, 0);
    awk.SetUseSynonymDic(true);
    EXPECT_TRUE(awk.UseSynonymDic());
    EXPECT_EQ(Find(awk, "xa").Pos, 2);
}

// A pattern's literal prefix is searched for, and only a hit at a character's start counts:
// its bytes standing across two characters, or inside a run of lead bytes of odd length
// before it, are no match. 亜 88 9F, ％ 81 93, 東 93 8C, ャ 83 61 (trail byte "a").
TEST(AwkRegExpMatch, LiteralPrefixStartsAtCharacters)
{
    // In 83 61 62 61 62 the first "ab" begins on a trail byte, so the match is at 4. Three 88
    // bytes pair up as 88 88 and 88 61, which leaves no "a" at all. The literals are split because
    // a hex escape in C++ takes every hex digit that follows, and a and b are hex digits.
    RunMatchCases({
        {"trail byte a is not the prefix", "ab", "\x83\x61" "bab", 4, 2},
        {"prefix after a lead-byte pair", "ab", "\x88\x88" "ab", 3, 2},
        {"prefix as the trail of an odd run", "ab", "\x88\x88\x88" "ab", 0, 0},
        {"prefix after two characters", "ab", "亜亜ab", 5, 2},
        {"prefix as a trail after a character", "ab", "亜\x88" "ab", 0, 0},
        {"double-byte prefix across two characters", "東", "％\x8C\x40東", 5, 2},
        {"double-byte prefix not found", "東", "％\x8C", 0, 0},
        {"overlapping hits", "aab", "aaaab", 3, 3},
        {"prefix then the rest fails, later hit", "東京都", "東京駅東京都", 7, 6},
        {"prefix then a class", "第[0-9]+条", "第x第12条", 4, 6},
        {"anchored prefix at the end", "東京$", "東京x東京", 6, 4},
        {"anchored prefix before CR LF", "ab$", "ab ab\r\n", 4, 2},
        {"caret after LF, prefix before it", "^b|xb", "xa\nb", 4, 1, mcls_LF},
        {"caret only after a line feed", "^第", "x第\n第", 5, 2, mcls_LF},
        {"caret pattern never mid-line", "^第", "x第y第", 0, 0},
        {"caret on a later line after a trail byte", "^a", "\x83\x61\na", 4, 1, mcls_LF},
        {"prefix with a line feed", "a\\nb", "xa\nb", 2, 3, mcls_LF},
    });
}

// The prefix is what every match must begin with; none where the start accepts or branches.
TEST(AwkRegExpCompile, LiteralPrefix)
{
    // StartIsDead is expected only where every match needs a line start: ^a|b can also begin with
    // b, so it is false there. ab|ac shares just the "a" before it branches, and the prefix of
    // b\0b ends before the NUL.
    const struct
    {
        std::string Pattern, Prefix;
        bool StartIsDead;
    } cases[] = {
        {"東京都", "東京都", false},
        {"ORACLE", "ORACLE", false},
        {"ab|ac", "a", false},
        {"第[0-9]+条", "第", false},
        {"a*b", "", false},
        {"(株|有)?会社", "", false},
        {"^第[0-9]+条", "", true},
        {"^a|b", "", false},
        {"$", "", false},
        {"b\\0b", "b", false},
    };
    TAWKStr awk(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        awk.SetRegExp(c.Pattern);
        EXPECT_EQ(awk.CurrentDFA()->LiteralPrefix(), c.Prefix);
        EXPECT_EQ(awk.CurrentDFA()->StartIsDead(), c.StartIsDead);
    }
}

// The end of the text ends every walk, also for patterns that take code 0 and for a lead
// byte right before the NUL.
TEST(AwkRegExpMatch, TextEndsAtItsNul)
{
    // More letters follow the first NUL, so a walk that went past it would show: b\0b would be
    // found at 2, and the class from 00 would return more than two bytes.
    const char buffer[] = "ab\0bbbb";
    struct Case
    {
        const char* Name;
        std::string Pattern;
        const char* Text;
        int Pos, Len;
    };
    const Case cases[] = {
        {"class from NUL", "a[\\x00-\\x7F]*", buffer, 1, 2},
        {"escaped NUL", "b\\0b", buffer, 0, 0},
        {"hex NUL", "b\\x0", buffer, 0, 0},
        {"anchored class from NUL", "a[\\x00-\\x7F]*$", buffer, 1, 2},
        {"lead byte before NUL is one character", "a.", "a\x81", 1, 2},
        {"lead byte before NUL and dollar", "a.$", "a\x81", 1, 2},
        {"lead byte before NUL with class", "[\\x81-\\xFCFC]+", "a\x81", 2, 1},
    };
    TAWKStr awk(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        awk.SetRegExp(c.Pattern);
        // Both start at -1 so that a Match which left them unset can't pass for a result.
        int pos = -1, len = -1;
        EXPECT_EQ(awk.Match(c.Text, pos, len), c.Pos);
        EXPECT_EQ(len, c.Len);
    }
}

TEST(AwkRegExpMatch, NulLastBeforeNoAccessPage)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    auto* block = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    DWORD old;
    // Any access to the second page now faults, so reading a single byte beyond the text stops the
    // test at once. VirtualProtect needs a place for the old protection and fails without one.
    ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
    struct Case
    {
        std::string Pattern, Text;
        int Pos, Len;
    };
    const Case cases[] = {
        {"a[\\x00-\\x7F]*", "xab", 2, 2},
        {"a[\\x00-\\x7F]*$", "xab", 2, 2},
        {"a.*", "xa\x81", 2, 2},
        {"a.*$", "xa\x81", 2, 2},
        {"\\0", "xa", 0, 0},
        {"[\\x00-\\xFCFC]*", "\x81", 1, 1},
    };
    TAWKStr awk(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        // The text is put so that its NUL is the last byte of the readable page: "xab" starts four
        // bytes before the border. In the rows ending with 81, a matcher that took the NUL as a
        // trail byte would read on into the closed page.
        char* text = block + page - c.Text.size() - 1;
        memcpy(text, c.Text.c_str(), c.Text.size() + 1);
        awk.SetRegExp(c.Pattern);
        int pos, len;
        EXPECT_EQ(awk.Match(text, pos, len), c.Pos);
        EXPECT_EQ(len, c.Len);
    }
    // MEM_RELEASE requires size 0 and frees the whole reservation, the closed page included.
    VirtualFree(block, 0, MEM_RELEASE);
}
