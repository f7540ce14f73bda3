// Client-side expressions: filter texts, record and field constraints and default values.
// TOCIExpressionParser turns a text into a tree of nodes resolved against a data set's
// fields and the function table; TOCIExpression evaluates the tree against the data set's
// current record.
#pragma once

#include "framework/DB.h"
#include "framework/Variants.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TOCIExprNodeKind : uint8_t { enField = 1, enConst = 2, enOperator = 3, enFunction = 4 };

enum TOCIExprScope : uint8_t { esRecord = 1, esAggregate = 2, esConst = 3 };

enum TOCIExprOperator : uint8_t {
    eoAssign = 1, eoOr, eoAnd, eoNot, eoEQ, eoNE, eoGE, eoLE, eoGT, eoLT, eoLike, eoIsNull,
    eoIsNotNull, eoIn, eoConcat, eoPlus, eoMinus, eoMul, eoDiv, eoNotIn, eoAny, eoAll,
    eoNotLike, eoBetween, eoNotBetween
};

// Parse flags.
constexpr uint8_t pfArithmetic = 1;    // arithmetic operators and function calls
constexpr uint8_t pfAggregate = 2;     // the whole expression must be an aggregate
constexpr uint8_t pfAssign = 4;        // a value to assign to the target field
constexpr uint8_t pfTargetFirst = 8;   // field names resolve by the target name first
constexpr uint8_t pfDatePhrases = 16;  // date phrases and comparison words
constexpr uint8_t pfFilter = pfArithmetic;
constexpr uint8_t pfConstraint = pfArithmetic | pfDatePhrases;
constexpr uint8_t pfDefault = pfArithmetic | pfAssign | pfDatePhrases;

class TOCIExpression;

struct TOCIExprNode
{
    TOCIExprNodeKind Kind = enConst;
    // The operator code of an operator node, the function's index in the table of a
    // function node.
    int Operator = 0;
    TOCIExprNode* Left = nullptr;
    TOCIExprNode* Right = nullptr;
    // Function arguments, IN/ANY/ALL lists, BETWEEN bounds, the LIKE escape.
    std::vector<TOCIExprNode*> Args;
    TFieldType DataType = ftUnknown;
    TOCIExprScope Scope = esConst;
    Variant Value;     // constants
    std::string Name;  // fields and functions
    TField* Field = nullptr;
    // '=' asks for a prefix match (a Locate with a partial key).
    bool Partial = false;
};

// Arguments as a one-dimensional array (empty when there are none), the expression, the
// result.
using TOCIFuncImpl = void (*)(const Variant& Args, TOCIExpression& Expr, Variant& Result);

struct TOCIFuncDesc
{
    // 0: the scope of argument ScopeArg; else a TOCIExprScope.
    uint8_t ScopeKind;
    int ScopeArg;
    // ftUnknown: the type of argument TypeArg.
    TFieldType ResultType;
    int TypeArg;
    int MinArgs;
    int MaxArgs; // -1: no maximum
    TOCIFuncImpl Impl;
};

// Index of an upper-cased or mixed-case name in the function table, -1 when absent. The
// table is built on the first call, once for all threads, and only read afterwards.
int FindExprFunction(const std::string& Name);
const TOCIFuncDesc& ExprFunction(int Index);
const std::string& ExprFunctionName(int Index);
int ExprFunctionCount();

// The clock SYSDATE, GETDATE and TODAY read; nullptr restores the system's local time.
using TOCIExprClock = TDateTime (*)();
void SetExprClock(TOCIExprClock Clock);
TDateTime ExprNow();

class TOCIExpression
{
public:
    TOCIExpression(TDataSet* DataSet, TFilterOptions Options, const std::string& TargetName,
                   uint8_t ParseFlags);
    TOCIExpression(const TOCIExpression&) = delete;
    TOCIExpression& operator=(const TOCIExpression&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    TFilterOptions Options() const { return FOptions; }
    void SetOptions(TFilterOptions Value) { FOptions = Value; }
    const std::string& TargetName() const { return FTargetName; }
    uint8_t ParseFlags() const { return FParseFlags; }
    TOCIExprNode* Root() const { return FRoot; }
    void SetRoot(TOCIExprNode* Value) { FRoot = Value; }
    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    TOCIExprNode* Nodes(int Index) const { return FNodes[static_cast<size_t>(Index)].get(); }
    // A node owned by the expression.
    TOCIExprNode* NewNode(TOCIExprNodeKind Kind);

    // The root's value for the data set's current record.
    Variant Evaluate() { return EvaluateNode(FRoot); }
    Variant EvaluateNode(TOCIExprNode* Node);

    // The tree as text, for messages and tests: «AND(=(A, 1), LIKE(B, 'X%'))».
    std::string ToText() const;

private:
    Variant EvaluateChain(TOCIExprNode* Node);
    Variant EvaluateComparison(TOCIExprNode* Node);
    Variant Compare(int Op, const Variant& Left, const Variant& Right, bool Partial);
    Variant Equal(const Variant& Left, const Variant& Right);
    Variant EvaluateLike(TOCIExprNode* Node);

    TDataSet* FDataSet;
    TFilterOptions FOptions;
    std::string FTargetName;
    uint8_t FParseFlags;
    TOCIExprNode* FRoot = nullptr;
    std::vector<std::unique_ptr<TOCIExprNode>> FNodes;
};

// Evaluation results of conditions: a constraint fails only on False, a filter passes only
// on True.
bool ExprIsTrue(const Variant& Value);
bool ExprIsFalse(const Variant& Value);
// Null, unassigned or empty text: what the functions and IS NULL call null.
bool ExprIsNull(const Variant& Value);

class TOCIExpressionParser
{
public:
    // Errors are EDatabaseError with the parser's messages; nothing of a failed parse stays.
    std::unique_ptr<TOCIExpression> ParseExpression(TDataSet* DataSet, const std::string& Text,
                                                    const std::string& TargetName,
                                                    uint8_t ParseFlags, TFilterOptions Options);

private:
    enum TTokenKind {
        tkEnd, tkName, tkWord, tkString, tkNumber, tkLParen, tkRParen, tkComma, tkStar, tkSlash,
        tkEQ, tkNE, tkGE, tkLE, tkGT, tkLT, tkConcat, tkPlus, tkMinus, tkNodeRef,
        tkNot, tkNotIn, tkNotLike, tkNotBetween, tkLike, tkIn, tkAny, tkAll, tkBetween,
        tkIsNull, tkIsNotNull, tkNull, tkAnd, tkOr, tkWhich, tkUnit, tkOf
    };
    enum TWhich { wNone, wFirst, wLast, wNext, wPrior, wThis, wCount };
    enum TUnit { uNone, uDay, uMonth, uQuarter, uYear };
    struct TDatePart
    {
        TUnit Unit;
        TWhich Which;
        std::string Count; // the node reference of a count
    };

    void NextToken();
    void NextTokenRaw();
    void ReadWord();
    void ReadComparisonWord();
    void ReadNumber();
    void SkipBlanksAndComment();
    [[noreturn]] void IllegalChar(size_t At);
    std::string TokenName() const;
    [[noreturn]] void Error(const char* Message);
    [[noreturn]] void ErrorToken(const char* Message);
    bool AfterOperand() const;
    char Peek(size_t At) const { return At < FText.size() ? FText[At] : '\0'; }

    TOCIExprNode* ParseOr();
    TOCIExprNode* ParseAnd();
    TOCIExprNode* ParseNot();
    TOCIExprNode* ParsePredicate();
    TOCIExprNode* ParsePhrase(bool AllowList);
    TOCIExprNode* ParseSum(bool AllowList);
    TOCIExprNode* ParseTerm();
    TOCIExprNode* ParseFactor();
    TOCIExprNode* ParseFunction(int Index);
    void ParseList(TOCIExprNode* Node);
    TOCIExprNode* ParseDatePhrase(TOCIExprNode* Sum);
    std::string RewriteDatePhrase(const std::vector<TDatePart>& Parts);
    TOCIExprNode* ParseRewritten(const std::string& Text);

    TOCIExprNode* MakeOperator(int Op, TOCIExprNode* Left, TOCIExprNode* Right);
    TOCIExprNode* MakeField(const std::string& Name);
    TOCIExprNode* MakeConst(const Variant& Value, TFieldType Type);
    void ArithmeticType(TOCIExprNode* Node);
    void ComparisonType(TOCIExprNode* Node);
    void CombineScope(TOCIExprNode* Node, TOCIExprNode* Other);
    void Enter();
    void Leave() { --FDepth; }

    TOCIExpression* FExpr = nullptr;
    TDataSet* FDataSet = nullptr;
    std::string FText;
    size_t FPos = 0;
    size_t FTokenStart = 0;
    std::string FToken;       // as written (strings and names without their quotes)
    std::string FTokenUpper;
    TTokenKind FTokenKind = tkEnd;
    TTokenKind FPrevKind = tkEnd;
    double FNumber = 0;
    bool FUnary = false;     // a '+' or '-' that signs a factor
    TOCIExprNode* FNodeRef = nullptr;
    int FCompareOp = 0;      // the operator of a comparison token
    TWhich FWhich = wNone;   // of a which-word token
    TUnit FUnit = uNone;     // of a unit-word token
    uint8_t FFlags = 0;
    bool FInRewritten = false;
    int FDepth = 0;
};
