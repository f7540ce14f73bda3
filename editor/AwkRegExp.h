// The built-in regular-expression engine for Shift-JIS text: a pattern is scanned into
// tokens, optionally rewritten through dictionaries (synonyms, fuzzy characters), parsed,
// compiled to a complete DFA and matched leftmost-longest over null-terminated text.
//
// Characters are 16-bit codes: a single byte is its own code, a lead byte and the byte after
// it make lead * 256 + trail. $FFFD and $FFFE are the begin-of-line and end-of-line markers
// and never come from text.
//
// Compilation is bounded (group nesting, parse-tree nodes, DFA states, state-set memory), so
// no pattern can exhaust the stack or the heap; the last 30 patterns stay compiled. A
// pattern's literal prefix is skipped to with Horspool's shift table, a hit counting only at
// a character's start (told by the parity of the lead bytes before it), and a pattern whose
// start takes no character is tried only at line starts.
#pragma once

#include "framework/Classes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using TRECode = unsigned;

constexpr TRECode CONST_BOL = 0xFFFD;  // begin-of-line marker
constexpr TRECode CONST_EOL = 0xFFFE;  // end-of-line marker
constexpr TRECode CONST_MAXCHAR = 0xFCFC;  // largest code of the dot

// Every syntax error. Position is the 1-based byte index in the pattern where the scanner
// stood; fuzzy rewriting makes long patterns, so it is a full int.
class ERegExpParser : public Exception
{
public:
    ERegExpParser(std::string Msg, int Position) : Exception(std::move(Msg)), FPosition(Position) {}
    int Position() const { return FPosition; }
    std::string ClassName() const override { return "ERegExpParser"; }
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<ERegExpParser>(*this); }
    [[noreturn]] void Rethrow() const override { throw *this; }

private:
    int FPosition;
};

// Raised when a pattern needs more automaton or nesting than the engine allows.
extern const char* const SRegExpTooComplex;

enum TREToken {
    retk_Char = 0,       // a character (Symbol)
    retk_CharClass = 1,  // a range inside brackets (Low..High)
    retk_Union = 2,      // |
    retk_LPar = 3,       // (
    retk_RPar = 4,       // )
    retk_Star = 5,       // *
    retk_Plus = 6,       // +
    retk_QMark = 7,      // ?
    retk_LBra = 8,       // [
    retk_LBraNeg = 9,    // [^
    retk_RBra = 10,      // ]
    retk_Dot = 11,       // .
    retk_LHead = 12,     // ^
    retk_LTail = 13,     // $
    retk_End = 14,       // end of the pattern
};

class TREScanner : public TObject
{
public:
    explicit TREScanner(const std::string& Pattern = std::string());
    std::string ClassName() const override { return "TREScanner"; }

    const std::string& RegExp() const { return FRegExp; }
    // Restarts scanning at the first byte.
    void SetRegExp(const std::string& Value);

    // Reads the next token in the mode the brackets call for.
    TREToken NextToken();
    TREToken Token() const { return FToken; }
    TRECode Symbol() const { return FSymbol; }  // code of retk_Char
    TRECode Low() const { return FLow; }        // range of retk_CharClass
    TRECode High() const { return FHigh; }
    // 1-based byte index of the token's first byte and of the byte after it.
    int TokenStart() const { return FTokenStart; }
    int TokenEnd() const { return FP; }
    int Position() const { return FP; }

    // One character at the 1-based index P, which it advances; 0 at or past the end.
    TRECode ReadChar(int& P) const;
    // Steps P back over the character before it.
    void UnreadChar(int& P) const;

protected:
    TRECode ReadEscape(int& P) const;
    TREToken GetToken();
    TREToken GetClassToken();
    [[noreturn]] void Error(const char* Msg, int P) const;

private:
    std::string FRegExp;
    int FP = 1;
    bool FInClass = false;
    TREToken FToken = retk_End;
    TRECode FSymbol = 0, FLow = 0, FHigh = 0;
    int FTokenStart = 1;
};

// Text with a backslash before each metacharacter ^ ( | ) + * ? . [ ] $ \.
std::string QuoteMeta(const std::string& Text);

// Groups of strings that stand for each other; each group is a string list.
class TREDictionary : public TObject
{
public:
    std::string ClassName() const override { return "TREDictionary"; }
    int Count() const { return static_cast<int>(FGroups.size()); }
    TStringList* Groups(int Index) const { return FGroups.at(static_cast<size_t>(Index)).get(); }
    // A group from comma text: commas or blanks separate members, double quotes keep them.
    void AddGroup(const std::string& CommaText);

private:
    std::vector<std::unique_ptr<TStringList>> FGroups;
};
using TREDictionaryList = std::vector<const TREDictionary*>;

// The fuzzy-character dictionary: full and half width, hiragana and katakana, small and
// large kana, voiced forms. Built once and shared; nobody owns it but the unit.
const TREDictionary& FuzzyCharDic();

class TREPreProcessor : public TObject
{
public:
    explicit TREPreProcessor(const std::string& Pattern = std::string());
    std::string ClassName() const override { return "TREPreProcessor"; }

    const std::string& TargetRegExp() const { return FTargetRegExp; }
    void SetTargetRegExp(const std::string& Value) { FTargetRegExp = Value; }
    const std::string& ProcessedRegExp() const { return FProcessedRegExp; }
    // Dictionaries are referenced, never owned.
    TREDictionaryList& SynonymDic() { return FSynonymDic; }
    TREDictionaryList& FuzzyCharDic() { return FFuzzyCharDic; }
    bool UseSynonymDic() const { return FUseSynonymDic; }
    void SetUseSynonymDic(bool Value) { FUseSynonymDic = Value; }
    bool UseFuzzyCharDic() const { return FUseFuzzyCharDic; }
    void SetUseFuzzyCharDic(bool Value) { FUseFuzzyCharDic = Value; }

    // Synonyms first, then fuzzy characters.
    void Run();

private:
    struct TTokenInfo
    {
        TREToken Token;
        TRECode Symbol;
        int Start, End;  // 1-based, End exclusive
    };
    void MakeTokenList();
    std::string Process(const TREDictionaryList& Dics);
    // Members as codes, group by group, for one rewriting.
    struct TGroupCodes
    {
        const TStringList* Group;
        std::vector<std::vector<TRECode>> Members;
    };
    // Tokens covered by the first member that matches at token Index, or 0.
    int ReferToDic(const std::vector<TGroupCodes>& Groups, size_t Index, size_t RunEnd);

    std::string FTargetRegExp;
    TREScanner FScanner;
    std::vector<TTokenInfo> FTokenList;
    TREDictionaryList FSynonymDic, FFuzzyCharDic;
    bool FUseSynonymDic = false, FUseFuzzyCharDic = false;
    std::string FProcessedRegExp;
    std::string FReplaceText;
};

// ---------------------------------------------------------------------------------------------
// Compilation

enum TRENodeKind {
    nkChar = 0,       // range leaf
    nkLHead = 1,      // ^
    nkLTail = 2,      // $
    nkConcat = 3,
    nkUnion = 4,
    nkStar = 5,
    nkEmpty = 6,
    nkNothing = 7,    // matches no character: a negated class with nothing left
};

struct TRENode
{
    TRENodeKind Kind;
    TRENode* Left = nullptr;
    TRENode* Right = nullptr;
    TRECode Low = 0, High = 0;  // range leaves; the character of ^ and $
};

class TREParseTree : public TObject
{
public:
    std::string ClassName() const override { return "TREParseTree"; }
    TRENode* MakeInternalNode(TRENodeKind Kind, TRENode* Left, TRENode* Right);
    // The one leaf of a range.
    TRENode* MakeLeaf(TRECode Low, TRECode High);
    // Cuts overlapping leaves until every two leaf ranges are equal or apart.
    void ForceCharClassDisjoint();
    // Leaf ranges ordered by low code.
    std::vector<std::pair<TRECode, TRECode>> LeafRanges() const;

    TRENode* Root() const { return FRoot; }
    void SetRoot(TRENode* Value) { FRoot = Value; }

    // Cutting many overlapping classes multiplies nodes; beyond this the pattern is too
    // complex (ERegExpParser SRegExpTooComplex at position 0).
    static constexpr size_t MaxNodes = 1u << 20;

private:
    std::vector<std::unique_ptr<TRENode>> FNodeList;
    std::map<std::pair<TRECode, TRECode>, TRENode*> FLeafList;
    TRENode* FRoot = nullptr;
};

class TREParser : public TObject
{
public:
    explicit TREParser(const std::string& Pattern);
    std::string ClassName() const override { return "TREParser"; }
    void Run();
    TREParseTree& ParseTree() { return FParseTree; }

    static constexpr int MaxGroupNesting = 1000;

private:
    TRENode* Regex();
    TRENode* Term();
    TRENode* Factor();
    TRENode* Primary();
    TRENode* CharacterClass();
    TRENode* NegativeCharacterClass();
    TRENode* UnionOfRanges(const std::vector<std::pair<TRECode, TRECode>>& Ranges);
    void ReadClassMembers(std::vector<std::pair<TRECode, TRECode>>& Ranges);
    void GetToken() { FScanner.NextToken(); }

    TREScanner FScanner;
    TREParseTree FParseTree;
    int FNesting = 0;
};

class TRE_NFA : public TObject
{
public:
    struct TTransition
    {
        bool Epsilon;
        TRECode Low, High;
        int Target;
    };

    TRE_NFA(TREParser& Parser, TRECode LHeadCode, TRECode LTailCode);
    std::string ClassName() const override { return "TRE_NFA"; }
    void Run();

    int StateCount() const { return static_cast<int>(FStates.size()); }
    const std::vector<TTransition>& Transitions(int State) const { return FStates[static_cast<size_t>(State)]; }
    bool LHeadFound() const { return FLHeadFound; }
    bool LTailFound() const { return FLTailFound; }
    TRECode LTailCode() const { return FLTailCode; }
    static constexpr int StartState = 0;
    static constexpr int FinalState = 1;

private:
    int NewState();
    void AddTransition(int From, bool Epsilon, TRECode Low, TRECode High, int To);
    void GenerateStateList(TRENode* Root, int Entry, int Way);

    TREParser& FParser;
    TRECode FLHeadCode, FLTailCode;
    std::vector<std::vector<TTransition>> FStates;
    bool FLHeadFound = false, FLTailFound = false;
};

// A set of NFA states, kept as ascending state numbers.
using TRE_NFAStateSet = std::vector<int>;

class TRE_DFA : public TObject
{
public:
    struct TTransition
    {
        TRECode Low, High;
        int Target;
    };
    struct TState
    {
        TRE_NFAStateSet StateSet;
        bool Accepted = false;
        bool Visited = false;
        std::vector<TTransition> Next;  // ordered by range
    };

    explicit TRE_DFA(TRE_NFA& NFA);
    std::string ClassName() const override { return "TRE_DFA"; }
    // The subset construction; beyond the limits it raises ERegExpParser SRegExpTooComplex
    // at position 0 (the pattern as a whole).
    void Run();

    int StateCount() const { return static_cast<int>(FStates.size()); }
    const TState& States(int Index) const { return FStates[static_cast<size_t>(Index)]; }
    bool LHeadFound() const { return FLHeadFound; }
    bool LTailFound() const { return FLTailFound; }
    // The state after Code, or -1.
    int Step(int State, TRECode Code) const;
    // The bytes every match begins with: whole characters of a chain of states that each
    // leave by one character only and accept nothing on the way; "" when there is none.
    const std::string& LiteralPrefix() const { return FPrefix; }
    // Horspool's shift for each byte at the prefix's last position.
    const std::array<unsigned char, 256>& PrefixShift() const { return FPrefixShift; }
    // No character of a text leads out of the start and the start matches nothing by itself:
    // a match can begin only at a line's start.
    bool StartIsDead() const { return FStartIsDead; }

    // Beyond these the construction stops: exponential subset growth and sets that grow
    // with the square of the pattern both end here instead of in memory exhaustion.
    static constexpr int MaxStates = 100000;
    static constexpr size_t MaxSetBytes = 64u << 20;  // state sets and transitions

private:
    void EpsilonClosure(TRE_NFAStateSet& Set);
    int FindOrAddState(TRE_NFAStateSet&& Set);
    void FindPrefix(TRECode EndLine);

    TRE_NFA* FNFA;
    std::vector<TState> FStates;
    std::unordered_map<size_t, std::vector<int>> FSetIndex;  // hash of a set -> states
    std::vector<unsigned> FMark;
    unsigned FEpoch = 0;
    size_t FSetBytes = 0;
    bool FLHeadFound = false, FLTailFound = false;
    std::string FPrefix;
    std::array<unsigned char, 256> FPrefixShift{};
    bool FStartIsDead = false;
};

class TRegularExpression : public TComponent
{
public:
    explicit TRegularExpression(TComponent* AOwner);
    ~TRegularExpression() override;
    std::string ClassName() const override { return "TRegularExpression"; }

    const std::string& RegExp() const { return FRegExp; }
    virtual void SetRegExp(const std::string& Value);

    static constexpr int CacheCapacity = 30;
    // The cache of compiled patterns (after preprocessing); item 0 is the empty pattern.
    const TStringList& Cache() const { return FCache; }
    int CurrentIndex() const { return FCurrentIndex; }
    TRE_DFA* CurrentDFA() const { return static_cast<TRE_DFA*>(FCache.Objects(FCurrentIndex)); }
    TREPreProcessor& PreProcessor() { return FPreProcessor; }
    const TREPreProcessor& PreProcessor() const { return FPreProcessor; }

protected:
    virtual void Compile(const std::string& Pattern);
    virtual int BeginLineCode() { return -3; }
    virtual int EndLineCode() { return -2; }

private:
    void DeleteCacheItem(int Index);

    TStringList FCache;
    int FCurrentIndex = 0;
    TREPreProcessor FPreProcessor;
    std::string FRegExp;
};

// ---------------------------------------------------------------------------------------------
// Matching

enum TMatchCORE_LineSeparator { mcls_CRLF = 0, mcls_LF = 1 };

class TMatchCORE : public TRegularExpression
{
public:
    explicit TMatchCORE(TComponent* AOwner) : TRegularExpression(AOwner) {}
    std::string ClassName() const override { return "TMatchCORE"; }

    TMatchCORE_LineSeparator LineSeparator() const { return FLineSeparator; }
    void SetLineSeparator(TMatchCORE_LineSeparator Value) { FLineSeparator = Value; }

    struct TMatch
    {
        const char* Start = nullptr;
        const char* End = nullptr;
        explicit operator bool() const { return Start != nullptr; }
    };

protected:
    // Leftmost, then longest, from no anchors. End, when given, is where Str's NUL stands: a
    // search that goes on through one long text then never measures its rest again.
    TMatch MatchEX(const char* Str, const char* End = nullptr);
    // The search for patterns with "^" or "$".
    TMatch MatchEX_Anchored(const char* Str, const char* End = nullptr);
    // The same without the begin-of-line position at Str itself: for a search that goes on
    // inside a line, where "^" may match only after a line feed.
    TMatch MatchEX_AnchoredNoBOL(const char* Str, const char* End = nullptr);
    TMatch LongestFrom(const char* Str, int State);
    TMatch MatchAtLineStart(const char* Str);
    int Step(int State, TRECode Code) const { return State < 0 ? -1 : CurrentDFA()->Step(State, Code); }

private:
    TMatchCORE_LineSeparator FLineSeparator = mcls_CRLF;
};

class TAWKStr : public TMatchCORE
{
public:
    explicit TAWKStr(TComponent* AOwner);
    std::string ClassName() const override { return "TAWKStr"; }

    void SetRegExp(const std::string& Value) override;
    bool UseFuzzyCharDic() const { return PreProcessor().UseFuzzyCharDic(); }
    void SetUseFuzzyCharDic(bool Value);
    bool UseSynonymDic() const { return PreProcessor().UseSynonymDic(); }
    void SetUseSynonymDic(bool Value);

    // 1-based byte position of the match (also the result) and its length; 0, 0 and 0
    // without one.
    int Match(const char* Text, int& Pos, int& Len);

protected:
    // The pattern has "^" or "$": Match runs the anchored search.
    bool Anchored() const { return FAnchored; }

private:
    bool FAnchored = false;
};
