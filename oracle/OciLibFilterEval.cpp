// Evaluation of expression trees against the current record. Conditions follow SQL's rules
// for unknown values: a comparison with a null operand is Null, and AND, OR and NOT carry it.
#include "oracle/OciLibFilter.h"

#include "oracle/OciLibUtil.h"

#include <iterator>
#include <vector>

namespace {

// Three-valued truth: -1 unknown, 0 false, 1 true.
int Truth(const Variant& V)
{
    // The null test has to come first, so that AsBoolean runs only on a known value. Coding
    // unknown as -1 lets callers test l < 0 || r < 0 and flip known answers with 1 - t.
    if (VarIsNull(V))
        return -1;
    return V.AsBoolean() ? 1 : 0;
}

// The inverse of Truth: a negative code becomes Null, 1 becomes True and 0 False.
Variant FromTruth(int T)
{
    return T < 0 ? Variant::Null() : Variant(T == 1);
}

// The operators EvaluateChain may walk along a left spine. The list must match the cases in
// EvaluateNode and in EvaluateChain's switch: an operator accepted here but lacking a case there
// would leave the running value unchanged.
bool IsChainOp(const TOCIExprNode* Node)
{
    if (Node->Kind != enOperator)
        return false;
    switch (Node->Operator) {
    case eoOr: case eoAnd: case eoConcat: case eoPlus: case eoMinus: case eoMul: case eoDiv:
        return true;
    default:
        return false;
    }
}

const char* OperatorText(int Op)
{
    // Indexed directly by TOCIExprOperator, whose values begin at 1, hence the filler at 0; eoLike
    // is 11 and finds "LIKE". A new operator needs its text at the same position, and the bound
    // below must name the last enumerator.
    static const char* const kTexts[] = {
        "?", ":=", "OR", "AND", "NOT", "=", "<>", ">=", "<=", ">", "<", "LIKE", "IS NULL",
        "IS NOT NULL", "IN", "||", "+", "-", "*", "/", "NOT IN", "ANY", "ALL", "NOT LIKE",
        "BETWEEN", "NOT BETWEEN"};
    return Op >= 0 && Op <= eoNotBetween ? kTexts[Op] : "?";
}

void AppendText(std::string& Out, const TOCIExprNode* Node)
{
    // Fields and constants are written and return at once; functions and operators only write
    // their name here and share the parenthesised operand list below.
    switch (Node->Kind) {
    case enField:
        Out += Node->Name;
        return;
    case enConst:
        // Quotes mark text and # marks dates, so the text '1' and the number 1 stay
        // distinguishable in the output.
        if (VarIsNull(Node->Value))
            Out += "NULL";
        else if (Node->Value.VarType() == varString)
            Out += "'" + Node->Value.AsString() + "'";
        else if (Node->Value.VarType() == varDate)
            Out += "#" + Node->Value.AsString() + "#";
        else
            Out += Node->Value.AsString();
        return;
    case enFunction:
        Out += Node->Name;
        break;
    case enOperator:
        Out += OperatorText(Node->Operator);
        break;
    }
    Out += '(';
    bool first = true;
    // Missing children are skipped and commas go only between items really written, so a unary
    // operator prints as NOT(A) and a function without arguments as SYSDATE().
    auto item = [&](const TOCIExprNode* N) {
        if (!N)
            return;
        if (!first)
            Out += ", ";
        first = false;
        AppendText(Out, N);
    };
    item(Node->Left);
    item(Node->Right);
    for (const TOCIExprNode* a : Node->Args)
        item(a);
    Out += ')';
}

} // namespace

// Broader than VarIsNull, which Truth, Equal and Compare use: there an empty text is still a known
// value, so '' = '' compares two texts and is True.
bool ExprIsNull(const Variant& Value)
{
    return VarIsNull(Value) || (Value.VarType() == varString && Value.AsString().empty());
}

// Not the negation of ExprIsFalse: for Null both answer false, and the caller decides what an
// unknown condition means.
bool ExprIsTrue(const Variant& Value)
{
    return Truth(Value) == 1;
}

bool ExprIsFalse(const Variant& Value)
{
    return Truth(Value) == 0;
}

TOCIExpression::TOCIExpression(TDataSet* DataSet, TFilterOptions Options,
                               const std::string& TargetName, uint8_t ParseFlags)
    : FDataSet(DataSet), FOptions(Options), FTargetName(TargetName), FParseFlags(ParseFlags)
{
}

// Each node is allocated on its own, so the returned pointer stays valid while FNodes grows. Left,
// Right and Args are plain links that own nothing; the nodes die with the expression.
TOCIExprNode* TOCIExpression::NewNode(TOCIExprNodeKind Kind)
{
    FNodes.push_back(std::make_unique<TOCIExprNode>());
    FNodes.back()->Kind = Kind;
    return FNodes.back().get();
}

std::string TOCIExpression::ToText() const
{
    std::string out;
    if (FRoot)
        AppendText(out, FRoot);
    return out;
}

// Constants, fields and functions are answered by the first switch; only operators reach the
// second. Operands are evaluated by recursion, except along the left spine that EvaluateChain
// walks in a loop.
Variant TOCIExpression::EvaluateNode(TOCIExprNode* Node)
{
    switch (Node->Kind) {
    case enConst:
        return Node->Value;
    case enField: {
        // The node's DataType may differ from the type of the field's value, so the conversion is
        // decided at every evaluation. Empty text is returned as it is instead of going to
        // StrToDateTime.
        Variant v = Node->Field->Value();
        // A text field read as a date where the expression compares it with one.
        if (Node->DataType == ftDateTime && v.VarType() == varString && !v.AsString().empty())
            return Variant::FromDate(StrToDateTime(v.AsString()));
        return v;
    }
    case enFunction: {
        Variant args;
        if (!Node->Args.empty()) {
            std::vector<Variant> values;
            values.reserve(Node->Args.size());
            // All arguments are evaluated before the call, so no function can skip one: NVL(A,
            // NEXTVAL('S')) evaluates NEXTVAL even when A has a value.
            for (TOCIExprNode* a : Node->Args)
                values.push_back(EvaluateNode(a));
            args = VarArrayOf(std::move(values));
        }
        Variant result;
        ExprFunction(Node->Operator).Impl(args, *this, result);
        return result;
    }
    case enOperator:
        break;
    }
    switch (Node->Operator) {
    case eoAssign: {
        // The left side must be a field node. The returned value is the one computed, not one read
        // back from the field.
        Variant v = EvaluateNode(Node->Right);
        FDataSet->FieldByName(Node->Left->Field->FieldName())->SetValue(v);
        return v;
    }
    case eoOr: case eoAnd: case eoConcat: case eoPlus: case eoMinus: case eoMul: case eoDiv:
        return EvaluateChain(Node);
    case eoNot: {
        int t = Truth(EvaluateNode(Node->Left));
        return t < 0 ? Variant::Null() : Variant(t == 0);
    }
    case eoEQ: case eoNE: case eoGE: case eoLE: case eoGT: case eoLT:
        return EvaluateComparison(Node);
    case eoLike:
    case eoNotLike:
        return EvaluateLike(Node);
    case eoIsNull:
    case eoIsNotNull: {
        // A field is asked directly; any other operand counts as null also when it yields empty
        // text. The answer is True or False, never Null.
        bool null = Node->Left->Kind == enField ? Node->Left->Field->IsNull()
                                                 : ExprIsNull(EvaluateNode(Node->Left));
        return Variant(Node->Operator == eoIsNull ? null : !null);
    }
    case eoIn:
    case eoNotIn: {
        // A null left operand makes the answer unknown without evaluating the list. Otherwise t
        // starts at false, so an empty list gives False for IN and True for NOT IN.
        Variant left = EvaluateNode(Node->Left);
        int t = 0;
        if (VarIsNull(left)) {
            t = -1;
        } else {
            for (TOCIExprNode* e : Node->Args) {
                // A match settles the answer even after an unknown element: 1 IN (NULL, 1) is
                // True, while 3 IN (1, NULL) stays Null.
                int c = Truth(Equal(left, EvaluateNode(e)));
                if (c == 1) {
                    t = 1;
                    break;
                }
                if (c < 0)
                    t = -1;
            }
        }
        // Only known answers are flipped. An unknown -1 would become 2, which FromTruth would
        // report as False.
        if (Node->Operator == eoNotIn && t >= 0)
            t = 1 - t;
        return FromTruth(t);
    }
    case eoBetween:
    case eoNotBetween: {
        Variant left = EvaluateNode(Node->Left);
        // Args[0] is the low bound and Args[1] the high one. A false low test skips the high
        // bound; after an unknown one the high bound can still decide: 5 BETWEEN NULL AND 3 is
        // False, 1 BETWEEN NULL AND 3 is Null.
        int t = Truth(Compare(eoGE, left, EvaluateNode(Node->Args[0]), false));
        if (t != 0) {
            int high = Truth(Compare(eoLE, left, EvaluateNode(Node->Args[1]), false));
            t = high == 0 ? 0 : (t < 0 || high < 0) ? -1 : 1;
        }
        if (Node->Operator == eoNotBetween && t >= 0)
            t = 1 - t;
        return FromTruth(t);
    }
    default:
        // ANY and ALL nodes also end here when evaluated by themselves; they have a meaning only
        // as the right operand of a comparison.
        throw EDatabaseError(Format("Unknown expression operator %d", Node->Operator));
    }
}

// A left-deep run of binary operators («ID = 1 OR ID = 2 OR ...», «A + B + C») walked along
// its left spine, so that its length costs no stack.
Variant TOCIExpression::EvaluateChain(TOCIExprNode* Node)
{
    // A filter evaluates its chain once a record: a short spine stays on the stack, deepest
    // operator first.
    TOCIExprNode* small[16];
    std::vector<TOCIExprNode*> large;
    size_t depth = 0;
    TOCIExprNode* n = Node;
    // Leaves n at the leftmost operand, the first node that is no chain operator. For A + B - C
    // the depth is 2 and n is A.
    for (; IsChainOp(n); n = n->Left)
        ++depth;
    TOCIExprNode** spine = small;
    if (depth > std::size(small)) {
        large.resize(depth);
        spine = large.data();
    }
    // Filled from the back, because the walk meets the outermost operator first: A + B - C gives
    // spine[0] = '+' and spine[1] = '-'.
    size_t at = depth;
    for (TOCIExprNode* m = Node; at > 0; m = m->Left)
        spine[--at] = m;
    Variant acc = EvaluateNode(n);
    for (size_t k = 0; k < depth; ++k) {
        TOCIExprNode* op = spine[k];
        switch (op->Operator) {
        case eoOr: {
            // A known true skips the right operand, but the break leaves only the switch: an outer
            // operator such as the AND in (A OR B) AND C must still run. The result is stored as a
            // Boolean whatever type the operand had.
            int l = Truth(acc);
            if (l == 1) {
                acc = Variant(true);
                break;
            }
            int r = Truth(EvaluateNode(op->Right));
            acc = FromTruth(r == 1 ? 1 : (l < 0 || r < 0) ? -1 : 0);
            break;
        }
        case eoAnd: {
            // The mirror of OR: a known false decides alone, so NULL AND False is False and NULL
            // AND True is Null.
            int l = Truth(acc);
            if (l == 0) {
                acc = Variant(false);
                break;
            }
            int r = Truth(EvaluateNode(op->Right));
            acc = FromTruth(r == 0 ? 0 : (l < 0 || r < 0) ? -1 : 1);
            break;
        }
        case eoConcat:
        // Both operators share Variant::Add, so || and + give the same result for the same
        // operands.
        case eoPlus:
            acc = Variant::Add(acc, EvaluateNode(op->Right));
            break;
        case eoMinus:
            acc = Variant::Subtract(acc, EvaluateNode(op->Right));
            break;
        case eoMul:
            acc = Variant::Multiply(acc, EvaluateNode(op->Right));
            break;
        case eoDiv:
            acc = Variant::Divide(acc, EvaluateNode(op->Right));
            break;
        }
    }
    return acc;
}

Variant TOCIExpression::EvaluateComparison(TOCIExprNode* Node)
{
    // Evaluated once, also when it is then compared with each element of an ANY or ALL list.
    Variant left = EvaluateNode(Node->Left);
    TOCIExprNode* right = Node->Right;
    if (right->Kind == enOperator && (right->Operator == eoAny || right->Operator == eoAll)) {
        // ANY is true at the first true comparison, ALL false at the first false one; an
        // unknown comparison on the way leaves the answer unknown otherwise.
        const bool any = right->Operator == eoAny;
        // The starting value is also the answer for an empty list: False for ANY, True for ALL. An
        // unknown element does not stop the loop: 5 > ALL (3, NULL) is Null, 5 > ALL (3, NULL, 7)
        // is False.
        int t = any ? 0 : 1;
        for (TOCIExprNode* e : right->Args) {
            int c = Truth(Compare(Node->Operator, left, EvaluateNode(e), Node->Partial));
            if (c == (any ? 1 : 0))
                return Variant(any);
            if (c < 0)
                t = -1;
        }
        return FromTruth(t);
    }
    return Compare(Node->Operator, left, EvaluateNode(right), Node->Partial);
}

// Equality of an IN list: no prefix forms, case ignored under the case-insensitive option,
// unknown with a null operand.
Variant TOCIExpression::Equal(const Variant& Left, const Variant& Right)
{
    // Stricter than Compare: here two nulls are unknown, there they are equal under '='.
    if (VarIsNull(Left) || VarIsNull(Right))
        return Variant::Null();
    if ((FOptions & foCaseInsensitive) && Left.VarType() == varString &&
        Right.VarType() == varString)
        return Variant(AnsiSameText(Left.AsString(), Right.AsString()));
    return Variant(Left.Equals(Right));
}

Variant TOCIExpression::Compare(int Op, const Variant& Left, const Variant& Right, bool Partial)
{
    const bool leftNull = VarIsNull(Left), rightNull = VarIsNull(Right);
    // '=' between two nulls is True, so a null field matches a null value. Each other operator
    // gives Null as soon as one side is null, also for two nulls.
    if (leftNull || rightNull)
        return Op == eoEQ && leftNull && rightNull ? Variant(true) : Variant::Null();
    const bool ci = (FOptions & foCaseInsensitive) != 0;
    const bool strings = Left.VarType() == varString && Right.VarType() == varString;
    if (Op == eoEQ) {
        if (strings) {
            std::string l = Left.AsString(), r = Right.AsString();
            bool prefix = Partial;
            // A trailing '*' on either text asks for a prefix match unless foNoPartialCompare is
            // set. Partial asks for one regardless of that option.
            if (!(FOptions & foNoPartialCompare)) {
                if (!l.empty() && l.back() == '*') {
                    l.pop_back();
                    prefix = true;
                }
                if (!r.empty() && r.back() == '*') {
                    r.pop_back();
                    prefix = true;
                }
            }
            if (prefix) {
                // The left text is cut to the length of the right one: 'ABC' = 'AB*' compares 'AB'
                // with 'AB' and is True, while 'A' = 'AB*' is too short and False.
                if (l.size() < r.size())
                    return Variant(false);
                l.resize(r.size());
            }
            return Variant(ci ? AnsiSameText(l, r) : l == r);
        }
        // At most one operand is text here. Without foNoPartialCompare it is upper-cased before
        // Equals, whatever the case option says.
        if (!(FOptions & foNoPartialCompare)) {
            Variant l = Left.VarType() == varString ? Variant(AnsiUpperCase(Left.AsString())) : Left;
            Variant r =
                Right.VarType() == varString ? Variant(AnsiUpperCase(Right.AsString())) : Right;
            return Variant(l.Equals(r));
        }
        return Variant(Left.Equals(Right));
    }
    int c = 0;
    if (strings && ci)
        c = AnsiCompareText(Left.AsString(), Right.AsString());
    else
        Variant::TryCompare(Left, Right, c);
    switch (Op) {
    case eoNE: return Variant(c != 0);
    case eoGE: return Variant(c >= 0);
    case eoLE: return Variant(c <= 0);
    case eoGT: return Variant(c > 0);
    case eoLT: return Variant(c < 0);
    default: return Variant(c == 0);
    }
}

Variant TOCIExpression::EvaluateLike(TOCIExprNode* Node)
{
    Variant text = EvaluateNode(Node->Left);
    Variant mask = EvaluateNode(Node->Right);
    // A tab serves as the escape when none is given or the given one is null or empty. Only the
    // first byte of the escape text counts.
    char escape = '\t';
    if (!Node->Args.empty()) {
        Variant e = EvaluateNode(Node->Args[0]);
        if (!ExprIsNull(e))
            escape = e.AsString()[0];
    }
    // LIKE never yields Null: a null or empty text or mask is simply no match, so LIKE gives False
    // and NOT LIKE True.
    bool match = false;
    if (!ExprIsNull(text) && !ExprIsNull(mask))
        match = MatchMask(text.AsString(), mask.AsString(), (FOptions & foCaseInsensitive) != 0,
                          '%', '_', escape);
    return Variant(Node->Operator == eoLike ? match : !match);
}
