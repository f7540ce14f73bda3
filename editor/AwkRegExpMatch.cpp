// Matching of compiled patterns, TAWKStr and the fuzzy-character dictionary.
#include "editor/AwkRegExp.h"

#include "framework/SysUtils.h"

#include <cstring>

namespace {

// One code of the text at P and its length in bytes; the terminating NUL is code 0 of
// length 0, and a lead byte right before it is a character of its own.
inline TRECode TextCode(const char* P, int& Len)
{
    const auto b = static_cast<unsigned char>(*P);
    if (b == 0) {
        Len = 0;
        return 0;
    }
    if (IsLeadByte(b) && P[1] != 0) {
        Len = 2;
        return b * 256u + static_cast<unsigned char>(P[1]);
    }
    Len = 1;
    return b;
}

// Whether P, inside a text whose byte From is a character's first, is one too. A byte that is
// no lead byte ends a character (alone or as a trail byte), so the bytes between the last such
// byte before P and P are all lead bytes and pair up from there: P starts a character when
// their number is even.
inline bool StartsCharacter(const char* From, const char* P)
{
    size_t leads = 0;
    while (P > From && IsLeadByte(static_cast<unsigned char>(P[-1]))) {
        --P;
        ++leads;
    }
    return leads % 2 == 0;
}

// The first character at or after From (a character's first byte) where the DFA's literal
// prefix stands, or nullptr: Horspool's search over [From, End), each hit checked for a
// character's start.
const char* FindPrefix(const TRE_DFA& Dfa, const char* From, const char* End)
{
    const std::string& prefix = Dfa.LiteralPrefix();
    const size_t m = prefix.size();
    const auto& shift = Dfa.PrefixShift();
    const char* const needle = prefix.data();
    const unsigned char last = static_cast<unsigned char>(needle[m - 1]);
    for (const char* p = From; static_cast<size_t>(End - p) >= m;) {
        const unsigned char b = static_cast<unsigned char>(p[m - 1]);
        if (b == last && memcmp(p, needle, m - 1) == 0 && StartsCharacter(From, p))
            return p;
        p += shift[b];  // safe whether or not this place matched
    }
    return nullptr;
}

// For the anchored search: the first character at or after From (a character's first byte)
// where a match may start, by the literal prefix or after a line feed, or End.
const char* NextStart(const TRE_DFA& Dfa, const char* From, const char* End)
{
    const char* next = End;
    if (Dfa.LHeadFound())
        if (const void* lf = memchr(From, '\n', static_cast<size_t>(End - From)))
            next = static_cast<const char*>(lf);  // a line feed is never a trail byte
    if (!Dfa.LiteralPrefix().empty())
        if (const char* p = FindPrefix(Dfa, From, End); p && p < next)
            next = p;
    return next;
}

// Groups in comma text; each line is one group.
const char* const FuzzyCharGroups[] = {
    "Ａ,ａ,A,a", "Ｂ,ｂ,B,b", "Ｃ,ｃ,C,c", "Ｄ,ｄ,D,d", "Ｅ,ｅ,E,e", "Ｆ,ｆ,F,f", "Ｇ,ｇ,G,g",
    "Ｈ,ｈ,H,h", "Ｉ,ｉ,I,i", "Ｊ,ｊ,J,j", "Ｋ,ｋ,K,k", "Ｌ,ｌ,L,l", "Ｍ,ｍ,M,m", "Ｎ,ｎ,N,n",
    "Ｏ,ｏ,O,o", "Ｐ,ｐ,P,p", "Ｑ,ｑ,Q,q", "Ｒ,ｒ,R,r", "Ｓ,ｓ,S,s", "Ｔ,ｔ,T,t", "Ｕ,ｕ,U,u",
    "Ｖ,ｖ,V,v", "Ｗ,ｗ,W,w", "Ｘ,ｘ,X,x", "Ｙ,ｙ,Y,y", "Ｚ,ｚ,Z,z",
    "0,０,零", "1,１,一,①,Ⅰ,壱", "2,２,二,②,Ⅱ,弐", "3,３,三,③,Ⅲ,参", "4,４,四,④,Ⅳ",
    "5,５,五,⑤,Ⅴ,伍", "6,６,六,⑥,Ⅵ", "7,７,七,⑦,Ⅶ", "8,８,八,⑧,Ⅷ", "9,９,九,⑨,Ⅸ",
    "　,\" \"",
    "!,！", "\"\"\"\",”", "#,＃", "$,＄", "%,％", "&,＆", "',’", "(,（", "),）", "*,＊", "+,＋",
    "ー,～,ｰ,", "-,ー,－,～,ｰ",
    "･,・", "/,／", ":,：", ";,；", "<,＜", "=,＝", ">,＞", "?,？", "@,＠", "[,［,〔", "\\,￥",
    "],］,〕", "^,＾", "_,＿", "{,｛", "|,｜", "},｝", "~,￣",
    "\",\",､,、,，", "｡,.,。,．", "「,『,｢", "」,』,｣",
    "ん,ン,ﾝ",
    "が,ガ,ｶﾞ,か゛,カ゛", "ぎ,ギ,ｷﾞ,き゛,キ゛", "ぐ,グ,ｸﾞ,く゛,ク゛", "げ,ゲ,ｹﾞ,け゛,ケ゛",
    "ご,ゴ,ｺﾞ,こ゛,コ゛", "ざ,ザ,ｻﾞ,さ゛,サ゛",
    "じ,ジ,ｼﾞ,し゛,シ゛,ぢ,ヂ,ﾁﾞ,ち゛,チ゛",
    "ず,ズ,ｽﾞ,す゛,ス゛,づ,ヅ,ﾂﾞ,つ゛,ツ゛",
    "ぜ,ゼ,ｾﾞ,せ゛,セ゛", "ぞ,ゾ,ｿﾞ,そ゛,ソ゛", "だ,ダ,ﾀﾞ,た゛,タ゛", "で,デ,ﾃﾞ,て゛,テ゛",
    "ど,ド,ﾄﾞ,と゛,ト゛",
    "ば,バ,ﾊﾞ,は゛,ハ゛,ヴァ,う゛ぁ,ウ゛ァ,ｳﾞｧ", "び,ビ,ﾋﾞ,ひ゛,ヒ゛,ヴィ,う゛ぃ,ウ゛ィ,ｳﾞｨ",
    "ぶ,ブ,ﾌﾞ,ふ゛,フ゛,ヴ,ウ゛,う゛,ｳﾞ", "べ,ベ,ﾍﾞ,へ゛,ヘ゛,ヴェ,う゛ぇ,ウ゛ェ,ｳﾞｪ",
    "ぼ,ボ,ﾎﾞ,ほ゛,ホ゛,ヴォ,う゛ぉ,ウ゛ォ,ｳﾞｫ",
    "ぱ,パ,ﾊﾟ,は゜,ハ゜", "ぴ,ピ,ﾋﾟ,ひ゜,ヒ゜", "ぷ,プ,ﾌﾟ,ふ゜,フ゜", "ぺ,ペ,ﾍﾟ,へ゜,ヘ゜",
    "ぽ,ポ,ﾎﾟ,ほ゜,ホ゜",
    "あ,ア,ｱ,ぁ,ァ,ｧ", "い,イ,ｲ,ぃ,ィ,ｨ", "う,ウ,ｳ,ぅ,ゥ,ｩ", "え,エ,ｴ,ぇ,ェ,ｪ", "お,オ,ｵ,ぉ,ォ,ｫ",
    "か,カ,ｶ", "き,キ,ｷ", "く,ク,ｸ", "け,ケ,ｹ", "こ,コ,ｺ", "さ,サ,ｻ", "し,シ,ｼ", "す,ス,ｽ",
    "せ,セ,ｾ", "そ,ソ,ｿ", "た,タ,ﾀ", "ち,チ,ﾁ", "つ,ツ,ﾂ,っ,ッ,ｯ", "て,テ,ﾃ", "と,ト,ﾄ",
    "な,ナ,ﾅ", "に,ニ,ﾆ", "ぬ,ヌ,ﾇ", "ね,ネ,ﾈ", "の,ノ,ﾉ", "は,ハ,ﾊ", "ひ,ヒ,ﾋ", "ふ,フ,ﾌ",
    "へ,ヘ,ﾍ", "ほ,ホ,ﾎ", "ま,マ,ﾏ", "み,ミ,ﾐ", "む,ム,ﾑ", "め,メ,ﾒ", "も,モ,ﾓ",
    "や,ヤ,ﾔ,ゃ,ャ,ｬ", "ゆ,ユ,ﾕ,ゅ,ュ,ｭ", "よ,ヨ,ﾖ,ょ,ョ,ｮ",
    "ら,ラ,ﾗ", "り,リ,ﾘ", "る,ル,ﾙ", "れ,レ,ﾚ", "ろ,ロ,ﾛ",
    "わ,ワ,ﾜ,うぁ,ウァ,ｳｧ", "ヰ,ゐ,うぃ,ウィ,ｳｨ", "ヱ,ゑ,うぇ,ウェ,ｳｪ", "を,ヲ,ｦ,うぉ,ウォ,ｳｫ",
    "ﾞ,゛", "ﾟ,゜",
};

}  // namespace

const TREDictionary& FuzzyCharDic()
{
    // Built at the first use and freed at exit; every TAWKStr only refers to it.
    struct TFuzzyCharDic : TREDictionary
    {
        TFuzzyCharDic()
        {
            for (const char* group : FuzzyCharGroups)
                AddGroup(group);
        }
    };
    static const TFuzzyCharDic dic;
    return dic;
}

// ---------------------------------------------------------------------------------------------
// TMatchCORE

TMatchCORE::TMatch TMatchCORE::LongestFrom(const char* Str, int State)
{
    if (State < 0)
        return {};
    const TRE_DFA& dfa = *CurrentDFA();
    const TRECode separator = FLineSeparator == mcls_CRLF ? '\r' : '\n';
    const char* last = nullptr;
    const char* p = Str;
    TRECode code = 0;
    for (int len;;) {
        if (dfa.States(State).Accepted)
            last = p;
        code = TextCode(p, len);
        if (len == 0)
            break;  // the end of the text stops every walk
        const int next = dfa.Step(State, code);
        if (next < 0)
            break;
        State = next;
        p += len;
    }
    if ((*p == 0 || code == separator) && dfa.Step(State, static_cast<uint16_t>(EndLineCode())) >= 0)
        return {Str, p};
    if (last)
        return {Str, last};
    return {};
}

TMatchCORE::TMatch TMatchCORE::MatchAtLineStart(const char* Str)
{
    if (!CurrentDFA()->LHeadFound())
        return LongestFrom(Str, 0);
    const TMatch m1 = LongestFrom(Str, Step(0, static_cast<uint16_t>(BeginLineCode())));
    const TMatch m2 = LongestFrom(Str, 0);
    if (!m1)
        return m2;
    if (!m2)
        return m1;
    return m2.End >= m1.End ? m2 : m1;
}

TMatchCORE::TMatch TMatchCORE::MatchEX(const char* Str, const char* End)
{
    const TRE_DFA& dfa = *CurrentDFA();
    // With a literal prefix no match starts where it does not stand: those starts are skipped.
    const bool skip = !dfa.LiteralPrefix().empty();
    const char* const end = skip ? (End ? End : Str + strlen(Str)) : nullptr;
    for (const char* start = Str;;) {
        if (skip && !(start = FindPrefix(dfa, start, end)))
            return {};
        const char* last = nullptr;
        int state = 0;
        int len = 0;
        for (const char* p = start;;) {
            if (dfa.States(state).Accepted)
                last = p;
            const TRECode code = TextCode(p, len);
            if (len == 0 || (state = dfa.Step(state, code)) < 0)
                break;
            p += len;
        }
        if (last)
            return {start, last};
        TextCode(start, len);
        if (len == 0)
            return {};
        start += len;
    }
}

TMatchCORE::TMatch TMatchCORE::MatchEX_Anchored(const char* Str, const char* End)
{
    if (const TMatch m = MatchAtLineStart(Str))
        return m;
    return MatchEX_AnchoredNoBOL(Str, End);
}

TMatchCORE::TMatch TMatchCORE::MatchEX_AnchoredNoBOL(const char* Str, const char* End)
{
    const TRE_DFA& dfa = *CurrentDFA();
    // Starts where neither the literal prefix stands nor a line begins match nothing from the
    // start state: they are skipped.
    const bool skip = !dfa.LiteralPrefix().empty() || dfa.StartIsDead();
    const char* const end = skip ? (End ? End : Str + strlen(Str)) : nullptr;
    const char* p = Str;
    for (int len;; p += len) {
        if (skip)
            p = NextStart(dfa, p, end);
        if (TextCode(p, len), len == 0)
            break;
        if (const TMatch m = LongestFrom(p, 0))
            return m;
        if (*p == '\n' && dfa.LHeadFound())
            if (const TMatch m = MatchAtLineStart(p + 1))
                return m;
    }
    if (dfa.LTailFound() && dfa.Step(0, static_cast<uint16_t>(EndLineCode())) >= 0)
        return {p, p};
    return {};
}

// ---------------------------------------------------------------------------------------------
// TAWKStr

TAWKStr::TAWKStr(TComponent* AOwner) : TMatchCORE(AOwner)
{
    PreProcessor().FuzzyCharDic().push_back(&::FuzzyCharDic());
}

void TAWKStr::SetRegExp(const std::string& Value)
{
    try {
        TMatchCORE::SetRegExp(Value);
    } catch (...) {
        FAnchored = false;
        throw;
    }
    FAnchored = CurrentDFA()->LHeadFound() || CurrentDFA()->LTailFound();
}

void TAWKStr::SetUseFuzzyCharDic(bool Value)
{
    PreProcessor().SetUseFuzzyCharDic(Value);
    const std::string pattern = RegExp();
    SetRegExp(pattern);
}

void TAWKStr::SetUseSynonymDic(bool Value)
{
    PreProcessor().SetUseSynonymDic(Value);
    const std::string pattern = RegExp();
    SetRegExp(pattern);
}

int TAWKStr::Match(const char* Text, int& Pos, int& Len)
{
    Pos = 0;
    Len = 0;
    if (!Text)
        return 0;
    const TMatch m = FAnchored ? MatchEX_Anchored(Text) : MatchEX(Text);
    if (!m)
        return 0;
    Pos = static_cast<int>(m.Start - Text) + 1;
    Len = static_cast<int>(m.End - m.Start);
    return Pos;
}
