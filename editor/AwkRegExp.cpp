// Scanner, preprocessor and compiler of the regular-expression engine.
#include "editor/AwkRegExp.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const SMultiByte = "不正な２バイト文字コードです。";
const char* const SNoCharAfterYen = "\"\\\"の次には文字が必要です。";
const char* const SBadHex = "不正な１６進数コード表記です。";
const char* const SBadOct = "不正な８進数コード表記です。";
const char* const SNoRBracket = "右ブラケット\"]\"が必要です";
const char* const SBadRange = "不正なキャラクタ範囲です";
const char* const SExtraChars = "正規表現に余分な文字があります";
const char* const SNoRParen = "右(閉じ)括弧が必要です";
const char* const SNeedPrimary = "普通の文字、または左括弧\"(\"が必要です";
const char* const SBadClass = "不正なキャラクタクラス指定です。";

// The ranges of "." : every code but NUL, LF and CR.
const std::pair<TRECode, TRECode> DotRanges[] = {{1, 9}, {11, 12}, {14, CONST_MAXCHAR}};

// Pattern codes from $FFFD on are the line markers' or above; no text holds them, so a
// range is cut below them and may vanish (Low > High).
std::pair<TRECode, TRECode> ClipToText(TRECode Low, TRECode High)
{
    // With CONST_BOL at $FFFD a lone code $FFFE becomes {$FFFE, $FFFC}, so callers must test for
    // Low > High before making a leaf of the result.
    return {Low, std::min<TRECode>(High, CONST_BOL - 1)};
}

}  // namespace

const char* const SRegExpTooComplex = "正規表現が複雑すぎます。";

// ---------------------------------------------------------------------------------------------
// TREScanner

TREScanner::TREScanner(const std::string& Pattern)
{
    SetRegExp(Pattern);
}

// Also serves as a rewind: MakeTokenList hands the scanner its own pattern. Positions count bytes
// from 1, and class mode is left, so scanning starts afresh.
void TREScanner::SetRegExp(const std::string& Value)
{
    FRegExp = Value;
    FP = 1;
    FInClass = false;
    FToken = retk_End;
    FSymbol = FLow = FHigh = 0;
    FTokenStart = 1;
}

void TREScanner::Error(const char* Msg, int P) const
{
    throw ERegExpParser(Msg, P);
}

// Returns 0 and leaves P alone when P is outside the pattern; otherwise moves P past one
// character. A double-byte character becomes lead * 256 + trail, so bytes $82 $A0 give the code
// $82A0 where $82 is a lead byte.
TRECode TREScanner::ReadChar(int& P) const
{
    const int n = static_cast<int>(FRegExp.size());
    if (P < 1 || P > n)
        return 0;
    const auto b = static_cast<unsigned char>(FRegExp[static_cast<size_t>(P) - 1]);
    if (!IsLeadByte(b)) {
        ++P;
        return b;
    }
    if (P == n)
        Error(SMultiByte, P);
    const auto t = static_cast<unsigned char>(FRegExp[static_cast<size_t>(P)]);
    P += 2;
    return b * 256u + t;
}

void TREScanner::UnreadChar(int& P) const
{
    if (P <= 1)
        return;
    // The byte before P ends a character; it is a trail byte when an odd run of lead bytes
    // stands right before it.
    int leads = 0;
    // Example with L a lead byte: in "L L" with P = 3 one lead stands before the last byte, so P
    // goes back 2; in "L L a" with P = 4 there are two, a complete pair, so "a" is a character of
    // its own and P goes back 1.
    for (int i = P - 2; i >= 1 && IsLeadByte(static_cast<unsigned char>(FRegExp[static_cast<size_t>(i) - 1])); --i)
        ++leads;
    P -= (leads % 2 == 1) ? 2 : 1;
}

// P stands just behind the backslash on entry and behind the whole escape on return. \x takes one
// to four hex digits greedily: \x41 gives 65, but \x41B is the single code $41B. A character with
// no special meaning stands for itself, which is how metacharacters are quoted.
TRECode TREScanner::ReadEscape(int& P) const
{
    const int n = static_cast<int>(FRegExp.size());
    if (P > n)
        Error(SNoCharAfterYen, P);
    const TRECode c = ReadChar(P);
    switch (c) {
    case 'b':
        return 8;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'x': {
        int end = P;
        while (end - P < 4 && end <= n && std::isxdigit(static_cast<unsigned char>(FRegExp[static_cast<size_t>(end) - 1])))
            ++end;
        if (end == P)
            Error(SBadHex, P);
        const auto value = static_cast<TRECode>(std::stoul(FRegExp.substr(static_cast<size_t>(P) - 1, static_cast<size_t>(end - P)), nullptr, 16));
        P = end;
        return value;
    }
    default:
        // The first digit is already in value, so at most five more are taken: \101 runs through
        // 1, 8 and 65. Six digits can reach 262143, hence the check against $FFFF afterwards.
        if (c >= '0' && c <= '7') {
            TRECode value = c - '0';
            for (int digits = 1; digits < 6 && P <= n; ++digits, ++P) {
                const auto d = static_cast<unsigned char>(FRegExp[static_cast<size_t>(P) - 1]);
                if (d < '0' || d > '7')
                    break;
                value = value * 8 + (d - '0');
            }
            if (value > 0xFFFF)
                Error(SBadOct, P);
            return value;
        }
        return c;
    }
}

TREToken TREScanner::GetToken()
{
    const int n = static_cast<int>(FRegExp.size());
    FTokenStart = FP;
    if (FP > n)
        return retk_End;
    const TRECode c = ReadChar(FP);
    switch (c) {
    case '$':
        return retk_LTail;
    case '(':
        return retk_LPar;
    case ')':
        return retk_RPar;
    case '*':
        return retk_Star;
    case '+':
        return retk_Plus;
    case '.':
        return retk_Dot;
    case '?':
        return retk_QMark;
    case ']':
        return retk_RBra;
    case '^':
        return retk_LHead;
    case '|':
        return retk_Union;
    case '[':
        if (FP > n)
            Error(SNoRBracket, FP);
        if (FRegExp[static_cast<size_t>(FP) - 1] == '^') {
            ++FP;
            return retk_LBraNeg;
        }
        return retk_LBra;
    case '\\': {
        // Outside brackets a broken escape is a literal backslash; what the escape reader
        // took is skipped. A broken double-byte character is still an error.
        int p = FP;
        try {
            FSymbol = ReadEscape(p);
        } catch (ERegExpParser& E) {
            if (E.Message() == SMultiByte)
                throw;
            FSymbol = '\\';
        }
        // Taken over after a failure too: in "\xg" the reader has consumed the x before it fails,
        // so the symbol is the backslash and the next token is g.
        FP = p;
        return retk_Char;
    }
    default:
        FSymbol = c;
        return retk_Char;
    }
}

// Reads one member inside brackets, or a whole range such as a-z as a single token with FLow and
// FHigh. Metacharacters other than "]" and the backslash are ordinary members here. Unlike in
// GetToken, a broken escape raises its error, and so does a pattern that ends before the closing
// bracket.
TREToken TREScanner::GetClassToken()
{
    const int n = static_cast<int>(FRegExp.size());
    FTokenStart = FP;
    if (FP > n)
        Error(SNoRBracket, FP);
    TRECode c = ReadChar(FP);
    if (c == ']')
        return retk_RBra;
    if (c == '\\')
        c = ReadEscape(FP);
    FSymbol = c;
    if (FP > n)
        Error(SNoRBracket, FP);
    if (FRegExp[static_cast<size_t>(FP) - 1] != '-')
        return retk_Char;
    if (FP + 1 > n)
        Error(SNoRBracket, FP + 1);
    if (FRegExp[static_cast<size_t>(FP)] == ']')
        return retk_Char;  // "-]": the minus is the next member
    FP += 1;
    TRECode high = ReadChar(FP);
    if (high == '\\')
        high = ReadEscape(FP);
    // Equal ends are accepted, so [a-a] is a range of one code; only a descending range such as
    // z-a fails.
    if (high < c)
        Error(SBadRange, FP);
    FLow = c;
    FHigh = high;
    return retk_CharClass;
}

// The mode must change together with the bracket token, because the very next character is read by
// other rules: "." is retk_Dot outside brackets and a plain member inside.
TREToken TREScanner::NextToken()
{
    if (FInClass) {
        FToken = GetClassToken();
        if (FToken == retk_RBra)
            FInClass = false;
    } else {
        FToken = GetToken();
        if (FToken == retk_LBra || FToken == retk_LBraNeg)
            FInClass = true;
    }
    return FToken;
}

// Goes by whole characters, since the trail byte of a double-byte character can have the value of
// a metacharacter such as the backslash; an escape put before it would tear the character apart.
std::string QuoteMeta(const std::string& Text)
{
    static const std::string Meta = "^(|)+*?.[]$\\";
    std::string result;
    result.reserve(Text.size() * 2);
    for (size_t i = 0; i < Text.size();) {
        const int len = CharLengthAt(Text, i);
        if (len == 1 && Meta.find(Text[i]) != std::string::npos)
            result += '\\';
        result.append(Text, i, static_cast<size_t>(len));
        i += static_cast<size_t>(len);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Dictionaries and the preprocessor

void TREDictionary::AddGroup(const std::string& CommaText)
{
    auto group = std::make_unique<TStringList>();
    group->SetCommaText(CommaText);
    FGroups.push_back(std::move(group));
}

TREPreProcessor::TREPreProcessor(const std::string& Pattern) : FTargetRegExp(Pattern) {}

// The dictionaries are applied in sequence, not side by side: the fuzzy pass scans the output of
// the synonym pass, so it also works on the alternatives that pass has inserted.
void TREPreProcessor::Run()
{
    FProcessedRegExp = FTargetRegExp;
    if (FUseSynonymDic) {
        FScanner.SetRegExp(FProcessedRegExp);
        FProcessedRegExp = Process(FSynonymDic);
    }
    if (FUseFuzzyCharDic) {
        FScanner.SetRegExp(FProcessedRegExp);
        FProcessedRegExp = Process(FFuzzyCharDic);
    }
}

// Tokenizes the scanner's pattern from its start. The closing retk_End is stored as well; the byte
// positions kept with each token let Process copy the original spelling, escapes included.
void TREPreProcessor::MakeTokenList()
{
    FTokenList.clear();
    FScanner.SetRegExp(FScanner.RegExp());
    for (;;) {
        const TREToken t = FScanner.NextToken();
        FTokenList.push_back({t, FScanner.Symbol(), FScanner.TokenStart(), FScanner.TokenEnd()});
        if (t == retk_End)
            break;
    }
}

// Replaces dictionary words in the pattern by a group of all their alternatives. With the group
// cat,dog the pattern "cats" becomes "(cat|dog)s". The members are first decoded into character
// codes, so they can be compared with the token symbols; an escaped spelling such as \x63at
// therefore matches "cat" too.
std::string TREPreProcessor::Process(const TREDictionaryList& Dics)
{
    std::vector<TGroupCodes> groups;
    for (const TREDictionary* dic : Dics)
        for (int g = 0; g < dic->Count(); ++g) {
            TGroupCodes codes{dic->Groups(g), {}};
            for (int m = 0; m < codes.Group->Count(); ++m) {
                const std::string member = codes.Group->Strings(m);
                std::vector<TRECode> chars;
                for (size_t j = 0; j < member.size();) {
                    const int len = CharLengthAt(member, j);
                    TRECode code = static_cast<unsigned char>(member[j]);
                    if (len == 2)
                        code = code * 256u + static_cast<unsigned char>(member[j + 1]);
                    chars.push_back(code);
                    j += static_cast<size_t>(len);
                }
                codes.Members.push_back(std::move(chars));
            }
            groups.push_back(std::move(codes));
        }

    MakeTokenList();
    const std::string& pattern = FScanner.RegExp();
    std::string out;
    auto copy = [&](const TTokenInfo& T) {
        out.append(pattern, static_cast<size_t>(T.Start) - 1, static_cast<size_t>(T.End - T.Start));
    };
    bool inClass = false;
    for (size_t i = 0; i < FTokenList.size() && FTokenList[i].Token != retk_End;) {
        const TTokenInfo& t = FTokenList[i];
        // Only plain characters outside brackets are looked up. Within brackets an inserted
        // "(a|b)" would be read as five separate members, so class contents are copied as they
        // stand.
        if (inClass || t.Token != retk_Char) {
            if (t.Token == retk_LBra || t.Token == retk_LBraNeg)
                inClass = true;
            else if (t.Token == retk_RBra)
                inClass = false;
            copy(t);
            ++i;
            continue;
        }
        // The run of adjacent plain characters limits a dictionary word: it can't reach across an
        // operator, a bracket or the end token.
        size_t runEnd = i;
        while (runEnd < FTokenList.size() && FTokenList[runEnd].Token == retk_Char)
            ++runEnd;
        while (i < runEnd) {
            if (const int covered = ReferToDic(groups, i, runEnd)) {
                out += FReplaceText;
                i += static_cast<size_t>(covered);
            } else {
                copy(FTokenList[i]);
                ++i;
            }
        }
    }
    return out;
}

// Tries the members at token Index in dictionary order; the first that fits wins, even if a later
// one is longer. Returns the number of tokens it covers and leaves the replacement in
// FReplaceText. Since empty members are skipped, 0 can only mean that nothing matched.
int TREPreProcessor::ReferToDic(const std::vector<TGroupCodes>& Groups, size_t Index, size_t RunEnd)
{
    for (const TGroupCodes& group : Groups) {
        for (const std::vector<TRECode>& member : group.Members) {
            // An empty member never matches; it is only written as an empty alternative.
            if (member.empty() || member.size() > RunEnd - Index)
                continue;
            size_t j = 0;
            while (j < member.size() && member[j] == FTokenList[Index + j].Symbol)
                ++j;
            if (j < member.size())
                continue;
            // The parentheses keep the alternatives local: without them "cats" would turn into
            // "cat|dogs", which splits the whole pattern. QuoteMeta keeps metacharacters in a
            // dictionary word literal.
            std::string text(1, '(');
            for (int a = 0; a < group.Group->Count(); ++a) {
                if (a > 0)
                    text += '|';
                text += QuoteMeta(group.Group->Strings(a));
            }
            text += ')';
            FReplaceText = std::move(text);
            return static_cast<int>(member.size());
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Parse tree and parser

TRENode* TREParseTree::MakeInternalNode(TRENodeKind Kind, TRENode* Left, TRENode* Right)
{
    // Leaves are made through here as well, so the limit covers the whole tree. FNodeList owns the
    // nodes; the links between them are plain pointers, valid as long as the tree lives.
    if (FNodeList.size() >= MaxNodes)
        throw ERegExpParser(SRegExpTooComplex, 0);
    FNodeList.push_back(std::make_unique<TRENode>());
    TRENode* node = FNodeList.back().get();
    node->Kind = Kind;
    node->Left = Left;
    node->Right = Right;
    return node;
}

// Equal ranges share one leaf, so a leaf may have several parents and a change to it is seen by
// all of them. ForceCharClassDisjoint relies on this.
TRENode* TREParseTree::MakeLeaf(TRECode Low, TRECode High)
{
    TRENode*& leaf = FLeafList[{Low, High}];
    if (!leaf) {
        try {
            leaf = MakeInternalNode(nkChar, nullptr, nullptr);
        } catch (...) {
            // The lookup above has already inserted a null entry for the range; left behind, it
            // would be met as a null leaf by the loops over FLeafList.
            FLeafList.erase({Low, High});
            throw;
        }
        leaf->Low = Low;
        leaf->High = High;
    }
    return leaf;
}

void TREParseTree::ForceCharClassDisjoint()
{
    // Every range's ends cut every other range: the pieces are the coarsest split in which
    // two ranges are either equal or apart.
    std::vector<TRECode> cuts;
    // Example: a-z and m, that is 97-122 and 109, give the cuts 97, 109, 110 and 123. The range
    // a-z then falls into 97-108, 109 and 110-122, and its middle piece is the leaf m already has.
    for (const auto& [range, leaf] : FLeafList) {
        cuts.push_back(range.first);
        cuts.push_back(range.second + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<TRENode*> leaves;
    // The leaves are collected beforehand because the loop below erases from FLeafList and adds to
    // it. Pieces need no visit of their own: no cut lies inside them.
    for (const auto& [range, leaf] : FLeafList)
        leaves.push_back(leaf);
    for (TRENode* leaf : leaves) {
        auto cut = std::upper_bound(cuts.begin(), cuts.end(), leaf->Low);
        if (cut == cuts.end() || *cut > leaf->High)
            continue;
        // The range has to leave the index before its node turns into a union, or LeafRanges would
        // still report it next to its pieces.
        FLeafList.erase({leaf->Low, leaf->High});
        std::vector<TRENode*> pieces;
        TRECode low = leaf->Low;
        for (; cut != cuts.end() && *cut <= leaf->High; ++cut) {
            pieces.push_back(MakeLeaf(low, *cut - 1));
            low = *cut;
        }
        pieces.push_back(MakeLeaf(low, leaf->High));
        TRENode* left = pieces.front();
        for (size_t i = 1; i + 1 < pieces.size(); ++i)
            left = MakeInternalNode(nkUnion, left, pieces[i]);
        // The node is rewritten in place, so every parent that points to it, and the root if it is
        // this leaf, gets the split without being relinked. At least one cut was found, so there
        // are two or more pieces.
        leaf->Kind = nkUnion;
        leaf->Left = left;
        leaf->Right = pieces.back();
    }
}

std::vector<std::pair<TRECode, TRECode>> TREParseTree::LeafRanges() const
{
    std::vector<std::pair<TRECode, TRECode>> ranges;
    for (const auto& [range, leaf] : FLeafList)
        ranges.push_back(range);
    return ranges;
}

TREParser::TREParser(const std::string& Pattern) : FScanner(Pattern) {}

// The first GetToken supplies the one token of lookahead the parsing methods expect. Regex stops
// at an unmatched ")", which is reported here as an extra character. Splitting waits for the full
// tree, since a later range can cut an earlier one.
void TREParser::Run()
{
    GetToken();
    TRENode* root = Regex();
    if (FScanner.Token() != retk_End)
        throw ERegExpParser(SExtraChars, FScanner.Position());
    FParseTree.SetRoot(root);
    FParseTree.ForceCharClassDisjoint();
}

// Alternation binds loosest: Regex joins Terms, Term joins Factors, and Factor applies at most one
// repeat operator to a Primary. Each leaves the scanner on the first token it did not use.
TRENode* TREParser::Regex()
{
    TRENode* node = Term();
    while (FScanner.Token() == retk_Union) {
        GetToken();
        node = FParseTree.MakeInternalNode(nkUnion, node, Term());
    }
    return node;
}

TRENode* TREParser::Term()
{
    auto ends = [this] {
        const TREToken t = FScanner.Token();
        return t == retk_Union || t == retk_RPar || t == retk_End;
    };
    // An empty alternative is legal and matches the empty string, as in "a|", "()" or an empty
    // pattern.
    if (ends())
        return FParseTree.MakeInternalNode(nkEmpty, nullptr, nullptr);
    TRENode* node = Factor();
    while (!ends())
        node = FParseTree.MakeInternalNode(nkConcat, node, Factor());
    return node;
}

// Only one operator is taken. In "a**" the second star comes back to Term as the start of a new
// factor, and Primary rejects it.
TRENode* TREParser::Factor()
{
    TRENode* node = Primary();
    switch (FScanner.Token()) {
    case retk_Star:
        GetToken();
        return FParseTree.MakeInternalNode(nkStar, node, nullptr);
    case retk_Plus:
        GetToken();
        // a+ is built as a followed by a*, with the same subtree used in both places. Sharing is
        // harmless because the NFA makes new states at each visit to a node.
        return FParseTree.MakeInternalNode(nkConcat, node, FParseTree.MakeInternalNode(nkStar, node, nullptr));
    case retk_QMark:
        GetToken();
        return FParseTree.MakeInternalNode(nkUnion, node, FParseTree.MakeInternalNode(nkEmpty, nullptr, nullptr));
    default:
        return node;
    }
}

// Enters with the current token as the first of the primary and leaves with the one behind it. The
// cases therefore stop on their last token, such as the closing bracket, and the shared GetToken
// at the end steps past it.
TRENode* TREParser::Primary()
{
    TRENode* node = nullptr;
    switch (FScanner.Token()) {
    case retk_Char:
        node = UnionOfRanges({ClipToText(FScanner.Symbol(), FScanner.Symbol())});
        break;
    case retk_LPar:
        // Parsing recurses once per group: a bound keeps it inside the stack.
        if (++FNesting > MaxGroupNesting)
            throw ERegExpParser(SRegExpTooComplex, FScanner.TokenStart());
        GetToken();
        node = Regex();
        if (FScanner.Token() != retk_RPar)
            throw ERegExpParser(SNoRParen, FScanner.Position());
        --FNesting;
        break;
    case retk_LBra:
        GetToken();
        node = CharacterClass();
        break;
    case retk_LBraNeg:
        GetToken();
        node = NegativeCharacterClass();
        break;
    case retk_Dot:
        node = UnionOfRanges({std::begin(DotRanges), std::end(DotRanges)});
        break;
    case retk_LHead:
    case retk_LTail: {
        // The character it stands for where it anchors nothing is made a leaf now, so that
        // the ranges are made disjoint with it too.
        const bool head = FScanner.Token() == retk_LHead;
        const TRECode c = head ? '^' : '$';
        FParseTree.MakeLeaf(c, c);
        node = FParseTree.MakeInternalNode(head ? nkLHead : nkLTail, nullptr, nullptr);
        // The anchor node carries its own copy of the code for GenerateStateList. A single code
        // can't be split, so it stays equal to the leaf's range.
        node->Low = node->High = c;
        break;
    }
    default:
        throw ERegExpParser(SNeedPrimary, FScanner.Position());
    }
    GetToken();
    return node;
}

// Collects members up to the closing bracket, which stays the current token for Primary to step
// over. A class without members, "[]" or "[^]", is an error.
void TREParser::ReadClassMembers(std::vector<std::pair<TRECode, TRECode>>& Ranges)
{
    if (FScanner.Token() == retk_RBra)
        throw ERegExpParser(SBadClass, FScanner.Position());
    for (;; GetToken()) {
        switch (FScanner.Token()) {
        case retk_Char:
            Ranges.emplace_back(FScanner.Symbol(), FScanner.Symbol());
            break;
        case retk_CharClass:
            Ranges.emplace_back(FScanner.Low(), FScanner.High());
            break;
        case retk_RBra:
            return;
        default:
            throw ERegExpParser(SNoRBracket, FScanner.Position());
        }
    }
}

// Chains the ranges into unions from left to right after clipping them. Overlapping or repeated
// ranges are fine here: equal ones share a leaf, and overlaps are split once the tree is complete.
TRENode* TREParser::UnionOfRanges(const std::vector<std::pair<TRECode, TRECode>>& Ranges)
{
    TRENode* node = nullptr;
    for (auto [low, high] : Ranges) {
        std::tie(low, high) = ClipToText(low, high);
        if (low > high)
            continue;
        TRENode* leaf = FParseTree.MakeLeaf(low, high);
        node = node ? FParseTree.MakeInternalNode(nkUnion, node, leaf) : leaf;
    }
    // Nothing left to match: a node without transitions.
    return node ? node : FParseTree.MakeInternalNode(nkNothing, nullptr, nullptr);
}

TRENode* TREParser::CharacterClass()
{
    std::vector<std::pair<TRECode, TRECode>> members;
    ReadClassMembers(members);
    return UnionOfRanges(members);
}

// Subtracts the members from the ranges of ".", so a negated class never matches NUL, LF or CR
// either. [^a-c] leaves 1-9, 11-12, 14-96 and 100 up to CONST_MAXCHAR.
TRENode* TREParser::NegativeCharacterClass()
{
    std::vector<std::pair<TRECode, TRECode>> members;
    ReadClassMembers(members);
    std::sort(members.begin(), members.end());
    std::vector<std::pair<TRECode, TRECode>> rest;
    for (auto [low, high] : DotRanges) {
        for (const auto& m : members) {
            if (m.second < low || m.first > high)
                continue;
            if (m.first > low)
                rest.emplace_back(low, m.first - 1);
            // low is the first code not yet dealt with. As the members are sorted, one nested in
            // an earlier member ends below low and is skipped: after a-z low is 123, and c-d
            // changes nothing.
            low = m.second + 1;
            if (low > high)
                break;
        }
        if (low <= high)
            rest.emplace_back(low, high);
    }
    return UnionOfRanges(rest);
}

// ---------------------------------------------------------------------------------------------
// NFA

TRE_NFA::TRE_NFA(TREParser& Parser, TRECode LHeadCode, TRECode LTailCode)
    : FParser(Parser), FLHeadCode(LHeadCode), FLTailCode(LTailCode)
{
}

int TRE_NFA::NewState()
{
    FStates.emplace_back();
    return static_cast<int>(FStates.size()) - 1;
}

void TRE_NFA::AddTransition(int From, bool Epsilon, TRECode Low, TRECode High, int To)
{
    FStates[static_cast<size_t>(From)].push_back({Epsilon, Low, High, To});
}

void TRE_NFA::Run()
{
    FStates.clear();
    // These two must be the first states made, since the rest of the code reaches them through the
    // constants StartState and FinalState.
    NewState();  // start
    NewState();  // final
    GenerateStateList(FParser.ParseTree().Root(), StartState, FinalState);
}

// Lays down transitions so that each node leads from state Entry to state Way. For "ab",
// concatenation makes a middle state 2 between start 0 and final 1, then a goes from 0 to 2 and b
// from 2 to 1.
void TRE_NFA::GenerateStateList(TRENode* Root, int Entry, int Way)
{
    // Trees are as deep as a pattern has factors or alternatives: a work list, not recursion.
    struct TWork
    {
        TRENode* Node;
        int Entry, Way;
    };
    std::vector<TWork> work{{Root, Entry, Way}};
    while (!work.empty()) {
        // Copied, not referenced: the entry is popped at once, and the pushes below may move the
        // vector's storage.
        const TWork w = work.back();
        work.pop_back();
        TRENode* node = w.Node;
        switch (node->Kind) {
        case nkChar:
            AddTransition(w.Entry, false, node->Low, node->High, w.Way);
            break;
        case nkLHead:
        case nkLTail: {
            // An anchor only where it can begin (end) the whole pattern; elsewhere its character.
            const bool head = node->Kind == nkLHead;
            // Unions hand on Entry and Way unchanged, so both heads in "^a|^b" are anchors. In
            // "a^b" the entry is a middle state, and within a star it is the star's own state, so
            // there "^" is matched as a character.
            if (head ? w.Entry == StartState : w.Way == FinalState) {
                (head ? FLHeadFound : FLTailFound) = true;
                const TRECode marker = head ? FLHeadCode : FLTailCode;
                AddTransition(w.Entry, false, marker, marker, w.Way);
            } else {
                AddTransition(w.Entry, false, node->Low, node->High, w.Way);
            }
            break;
        }
        case nkConcat: {
            const int middle = NewState();
            work.push_back({node->Right, middle, w.Way});
            work.push_back({node->Left, w.Entry, middle});
            break;
        }
        case nkUnion:
            work.push_back({node->Right, w.Entry, w.Way});
            work.push_back({node->Left, w.Entry, w.Way});
            break;
        case nkStar: {
            // The loop runs between two states of its own. Were it to return to Entry, which other
            // alternatives may share, "a*|b" would also accept "ab". The epsilon move from s1 to
            // Way covers zero repeats as well as the end of the loop.
            const int s1 = NewState();
            const int s2 = NewState();
            AddTransition(w.Entry, true, 0, 0, s1);
            work.push_back({node->Left, s1, s2});
            AddTransition(s2, true, 0, 0, s1);
            AddTransition(s1, true, 0, 0, w.Way);
            break;
        }
        case nkEmpty:
            AddTransition(w.Entry, true, 0, 0, w.Way);
            break;
        case nkNothing:
            break;
        default:
            throw Exception("This cannot happen in TRE_NFA.GenerateStateList");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// DFA

TRE_DFA::TRE_DFA(TRE_NFA& NFA) : FNFA(&NFA) {}

// Adds all states reachable by epsilon moves alone. Set must come without duplicates; it leaves
// without duplicates and sorted, which FindOrAddState needs for comparing sets and for its binary
// search.
void TRE_DFA::EpsilonClosure(TRE_NFAStateSet& Set)
{
    if (FMark.size() != static_cast<size_t>(FNFA->StateCount()))
        FMark.assign(static_cast<size_t>(FNFA->StateCount()), 0);
    // A state counts as marked when its entry equals the current epoch, so the marks need no
    // clearing between calls. When the counter wraps to 0, old marks could look current, so they
    // are cleared and counting restarts at 1.
    if (++FEpoch == 0) {
        std::fill(FMark.begin(), FMark.end(), 0);
        FEpoch = 1;
    }
    std::vector<int> stack;
    for (int s : Set) {
        FMark[static_cast<size_t>(s)] = FEpoch;
        stack.push_back(s);
    }
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        for (const auto& t : FNFA->Transitions(s)) {
            if (!t.Epsilon || FMark[static_cast<size_t>(t.Target)] == FEpoch)
                continue;
            FMark[static_cast<size_t>(t.Target)] = FEpoch;
            stack.push_back(t.Target);
            Set.push_back(t.Target);
        }
    }
    std::sort(Set.begin(), Set.end());
}

// Returns the index of the DFA state for this NFA set, adding it when it is new. The hash only
// picks the bucket; the full comparison decides. Both the number of states and an estimate of
// their memory are bounded, because subset construction can grow exponentially with the pattern.
int TRE_DFA::FindOrAddState(TRE_NFAStateSet&& Set)
{
    size_t hash = Set.size();
    for (int s : Set)
        hash = hash * 1000003u ^ static_cast<size_t>(s);
    std::vector<int>& bucket = FSetIndex[hash];
    for (int index : bucket)
        if (FStates[static_cast<size_t>(index)].StateSet == Set)
            return index;
    FSetBytes += sizeof(TState) + Set.size() * sizeof(int);
    if (static_cast<int>(FStates.size()) >= MaxStates || FSetBytes > MaxSetBytes)
        throw ERegExpParser(SRegExpTooComplex, 0);
    TState state;
    state.Accepted = std::binary_search(Set.begin(), Set.end(), TRE_NFA::FinalState);
    state.StateSet = std::move(Set);
    FStates.push_back(std::move(state));
    const int index = static_cast<int>(FStates.size()) - 1;
    bucket.push_back(index);
    return index;
}

// Subset construction: each DFA state stands for a set of NFA states, and state 0 is the closure
// of the NFA's start. The loop ends when no step yields a set that is not already known.
void TRE_DFA::Run()
{
    FLHeadFound = FNFA->LHeadFound();
    FLTailFound = FNFA->LTailFound();
    TRE_NFAStateSet start{TRE_NFA::StartState};
    EpsilonClosure(start);
    FindOrAddState(std::move(start));

    struct TMove
    {
        TRECode Low, High;
        int Target;
        bool operator<(const TMove& B) const
        {
            return Low != B.Low ? Low < B.Low : High != B.High ? High < B.High : Target < B.Target;
        }
    };
    std::vector<TMove> moves;
    // States are processed in creation order; each new set is appended behind.
    for (size_t current = 0; current < FStates.size(); ++current) {
        FStates[current].Visited = true;
        moves.clear();
        for (int s : FStates[current].StateSet)
            for (const auto& t : FNFA->Transitions(s))
                if (!t.Epsilon)
                    moves.push_back({t.Low, t.High, t.Target});
        // Sorting brings moves on the same range together and their targets into order, so
        // duplicates are adjacent. Ranges are equal or apart by now, so each group becomes one
        // transition, and the resulting list is ascending as Step requires.
        std::sort(moves.begin(), moves.end());
        std::vector<TTransition> next;
        for (size_t i = 0; i < moves.size();) {
            TRE_NFAStateSet set;
            size_t j = i;
            for (; j < moves.size() && moves[j].Low == moves[i].Low && moves[j].High == moves[i].High; ++j)
                if (set.empty() || set.back() != moves[j].Target)
                    set.push_back(moves[j].Target);
            EpsilonClosure(set);
            next.push_back({moves[i].Low, moves[i].High, FindOrAddState(std::move(set))});
            i = j;
        }
        FSetBytes += next.size() * sizeof(TTransition);
        if (FSetBytes > MaxSetBytes)
            throw ERegExpParser(SRegExpTooComplex, 0);
        // Stored only now and by index: FindOrAddState may have grown FStates, which would
        // invalidate a reference taken before the inner loop.
        FStates[current].Next = std::move(next);
    }
    FindPrefix(FNFA->LTailCode());
}

void TRE_DFA::FindPrefix(TRECode EndLine)
{
    // A text's codes: one byte that is no lead byte, or a lead byte and a trail byte. The line
    // markers (from CONST_BOL on) and a lone lead byte (only before a text's end) are none.
    const auto textCode = [](TRECode C) {
        if (C == 0 || C >= CONST_BOL)
            return false;
        if (C < 256)
            return !IsLeadByte(static_cast<unsigned char>(C));
        return IsLeadByte(static_cast<unsigned char>(C >> 8)) && (C & 0xFF) != 0;
    };
    const TState& start = FStates[0];
    // Dead means that neither a text code nor the end-of-line marker can leave the start state and
    // the empty string is not accepted. "^a" is such a case, as its only move is on the begin-line
    // marker; in "^a|b" the b clears the flag.
    FStartIsDead = !start.Accepted;
    for (const TTransition& t : start.Next)
        if (t.Low < CONST_BOL || (t.Low <= EndLine && EndLine <= t.High))
            FStartIsDead = false;

    FPrefix.clear();
    // Follows the path as long as it is forced: one transition on one code, from a state that does
    // not accept. "ab|ac" gives the prefix "a", "abc+d" gives "abc". The step count bounds the
    // walk should the path run in a circle.
    for (int s = 0, steps = 0; steps < MaxStates; ++steps) {
        const TState& state = FStates[static_cast<size_t>(s)];
        if (state.Accepted || state.Next.size() != 1)
            break;
        const TTransition& t = state.Next[0];
        if (t.Low != t.High || !textCode(t.Low))
            break;
        const size_t bytes = t.Low < 256 ? 1 : 2;
        // The shifts below are stored in single bytes, so the prefix may not exceed 255; a
        // double-byte character that does not fit is left out whole.
        if (FPrefix.size() + bytes > 255)
            break;
        if (bytes == 2)
            FPrefix += static_cast<char>(t.Low >> 8);
        FPrefix += static_cast<char>(t.Low & 0xFF);
        s = t.Target;
    }
    const size_t m = FPrefix.size();
    // Horspool-style shift table: a byte's distance from its last occurrence to the prefix's end,
    // or the full length if it is absent. For "abcab" that is a = 1, b = 3, c = 2 and 5 for
    // others. The final byte is not entered, as its shift would be 0.
    FPrefixShift.fill(static_cast<unsigned char>(m));
    for (size_t i = 0; i + 1 < m; ++i)
        FPrefixShift[static_cast<unsigned char>(FPrefix[i])] = static_cast<unsigned char>(m - 1 - i);
}

// Returns the next state, or -1 when Code has no transition. The candidate is the last range
// starting at or below Code: with 97-108 and 110-122, code 109 finds the first one and fails on
// its High.
int TRE_DFA::Step(int State, TRECode Code) const
{
    const auto& next = FStates[static_cast<size_t>(State)].Next;
    auto it = std::upper_bound(next.begin(), next.end(), Code,
                               [](TRECode C, const TTransition& T) { return C < T.Low; });
    if (it == next.begin())
        return -1;
    --it;
    return Code <= it->High ? it->Target : -1;
}

// ---------------------------------------------------------------------------------------------
// TRegularExpression

TRegularExpression::TRegularExpression(TComponent* AOwner) : TComponent(AOwner)
{
    // Entry 0 holds the compiled empty pattern for the object's whole life. It is what
    // FCurrentIndex falls back to whenever a pattern fails.
    FCache.AddObject(std::string(), nullptr);
    FCurrentIndex = 0;
    Compile(std::string());
}

TRegularExpression::~TRegularExpression()
{
    for (int i = 0; i < FCache.Count(); ++i)
        delete FCache.Objects(i);
}

// Deletes the compiled DFA along with its pattern. FCurrentIndex is not adjusted, so the caller
// has to set it afterwards.
void TRegularExpression::DeleteCacheItem(int Index)
{
    delete FCache.Objects(Index);
    FCache.Delete(Index);
}

// Selects the DFA for a pattern, compiling it only if it is not cached. The key is the
// preprocessed text, so the same input under other dictionary settings gets its own entry. On an
// error the object is left with the empty pattern and the exception goes on to the caller.
void TRegularExpression::SetRegExp(const std::string& Value)
{
    try {
        FPreProcessor.SetTargetRegExp(Value);
        FPreProcessor.Run();
        const std::string& pattern = FPreProcessor.ProcessedRegExp();
        int found = -1;
        for (int i = 0; i < FCache.Count() && found < 0; ++i)
            if (FCache.Strings(i) == pattern)
                found = i;
        if (found >= 0) {
            FCurrentIndex = found;
        } else {
            if (FCache.Count() >= CacheCapacity)
                DeleteCacheItem(FCache.Count() - 1);
            // New entries go in right behind entry 0 and push the others back, so the one dropped
            // from the end is the oldest inserted; being found again does not move an entry
            // forward.
            FCache.InsertObject(1, pattern, nullptr);
            FCurrentIndex = 1;
            Compile(pattern);
        }
        FRegExp = Value;
    } catch (...) {
        FCurrentIndex = 0;
        FRegExp.clear();
        throw;
    }
}

// Runs parser, NFA and DFA in turn for the entry at FCurrentIndex, which must already exist. The
// parser and the NFA are locals, yet the DFA keeps a pointer to the NFA, so after its Run it may
// only use what it has copied.
void TRegularExpression::Compile(const std::string& Pattern)
{
    try {
        TREParser parser(Pattern);
        parser.Run();
        TRE_NFA nfa(parser, static_cast<uint16_t>(BeginLineCode()), static_cast<uint16_t>(EndLineCode()));
        nfa.Run();
        auto dfa = std::make_unique<TRE_DFA>(nfa);
        dfa->Run();
        // The old object goes only once the new DFA is complete; until then the unique_ptr owns
        // the new one and frees it if Run throws.
        delete FCache.Objects(FCurrentIndex);
        FCache.SetObjects(FCurrentIndex, dfa.release());
    } catch (...) {
        // Removes the entry SetRegExp has just inserted; otherwise a later lookup would find the
        // failed pattern with a null DFA. Entry 0 is kept.
        if (FCurrentIndex > 0)
            DeleteCacheItem(FCurrentIndex);
        FCurrentIndex = 0;
        throw;
    }
}
