// The parser of the query and DML subset: tokens to the parsed form, errors as the server
// reports them, at the offending token.
#include "StandinTranslate.h"

#include <algorithm>
#include <cstring>

namespace Standin {
namespace {

// Words that never name a column, table or alias.
const char* const kReserved[] = {
    "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CHECK", "CONNECT", "CREATE",
    "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXISTS", "FOR", "FROM", "GRANT",
    "GROUP", "HAVING", "IN", "INSERT", "INTERSECT", "INTO", "IS", "LIKE", "MINUS", "NOT", "NULL",
    "OF", "ON", "OR", "ORDER", "PRIOR", "SELECT", "SET", "START", "THEN", "TO", "UNION",
    "UNIQUE", "UPDATE", "VALUES", "WHERE", "WITH"};

// Tests only unquoted names, so a quoted "ORDER" can still name a column. The comparison is exact
// and relies on the token's Text having the upper-case spelling of the list.
bool IsReserved(const TToken& T)
{
    if (T.Kind != tkName)
        return false;
    for (const char* w : kReserved)
        if (T.Text == w)
            return true;
    return false;
}

// Join words of a later syntax that this subset does not take.
bool IsJoinWord(const TToken& T)
{
    // None of these words is in kReserved, so without this test a join word would pass IsName and
    // be read as a table's alias: FROM a JOIN b would give a the alias JOIN.
    static const char* const kJoin[] = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL"};
    if (T.Kind != tkName)
        return false;
    for (const char* w : kJoin)
        if (T.Text == w)
            return true;
    return false;
}

// A recursive-descent parser over one token list, used for a single statement. Conditions go down
// Condition, AndCondition, NotCondition, Predicate and expressions Expr, Term, Factor, Primary,
// each level binding tighter than the one before. The methods share the position P: a method
// starts at its first token and leaves P just past its last, and NotCondition alone moves P back.
// Errors leave as EOra exceptions, so a caller gets either a whole tree or none.
class TParser
{
public:
    TParser(const std::string& AText, const std::vector<TToken>& ATokens) : FText(AText), T(ATokens)
    {
        int n = 0;
        // One entry per token, so a placeholder's number is found from its position alone and
        // stays the same when NotCondition reads the same tokens twice. For a = :x AND b = :y the
        // two placeholders get 0 and 1, and other tokens keep -1.
        FOrdinal.resize(T.size(), -1);
        for (size_t i = 0; i < T.size(); ++i)
            if (T[i].Kind == tkPlaceholder)
                FOrdinal[i] = n++;
    }

    std::unique_ptr<TDml> Statement()
    {
        auto dml = std::make_unique<TDml>();
        if (Peek().Is("INSERT"))
            Insert(*dml);
        else if (Peek().Is("UPDATE"))
            Update(*dml);
        else if (Peek().Is("DELETE"))
            Delete(*dml);
        // Insert, Update and Delete each change Kind, so dmQuery here means that none of the three
        // words was found and the statement has to be a query.
        if (dml->Kind != TDml::dmQuery)
            Returning(*dml);
        else {
            dml->Kind = TDml::dmQuery;
            // Must be set before Query runs: Query itself refuses a FOR that follows it unless
            // this flag is on.
            FForUpdateOk = true;
            dml->Query = Query(true);
            if (Peek().Is("FOR"))
                ForUpdate(*dml);
        }
        End();
        return dml;
    }

    std::unique_ptr<TQuery> WholeQuery()
    {
        // FForUpdateOk stays false on this path, so a FOR UPDATE at the end of the text is refused
        // with ORA-03001.
        auto q = Query(true);
        End();
        return q;
    }

    TNodePtr WholeExpression()
    {
        TNodePtr e = Expr();
        End();
        return e;
    }

private:
    // Looking ahead past the end gives the last token, tkEnd, so callers may test two or three
    // tokens ahead without checking the length. The list must hold at least that one token.
    const TToken& Peek(size_t Ahead = 0) const { return T[std::min(P + Ahead, T.size() - 1)]; }
    // Stays on the last token instead of running off the list. The reference points into T, not at
    // the current position, so it remains valid after further calls; Primary and Predicate depend
    // on that.
    const TToken& Take() { const TToken& t = T[P]; if (P + 1 < T.size()) ++P; return t; }
    bool Accept(const char* Word)
    {
        if (!Peek().Is(Word))
            return false;
        Take();
        return true;
    }
    // The caller picks the error that suits the place, such as 906 for a missing "(" and 907 for a
    // missing ")". Nothing is consumed on failure, so the offset is that of the token found
    // instead.
    void Expect(const char* Word, sb4 Code)
    {
        if (!Accept(Word))
            throw EOra(Code, {}, Peek().Offset);
    }
    void End()
    {
        // A client sends no terminator: the server takes a ";" for a stray character.
        if (Peek().Is(";"))
            throw EOra(911, {}, Peek().Offset);
        if (Peek().Kind != tkEnd)
            throw EOra(933, {}, Peek().Offset);
    }
    bool IsName(const TToken& t) const
    {
        return t.Kind == tkQuotedName || (t.Kind == tkName && !IsReserved(t));
    }
    // Code tells what kind of name was wanted: callers pass 903 for a table and 904 for a column.
    std::string Name(sb4 Code)
    {
        if (!IsName(Peek()))
            throw EOra(Code, {}, Peek().Offset);
        return Take().Text;
    }

    // --- Statements

    // [owner.]table as a DML target.
    void Target(TDml& D)
    {
        // Taken before the owner is known, so for owner.table the offset points at the owner.
        D.TableOffset = Peek().Offset;
        D.Table = Name(903);
        // The first name is taken for the table until a dot shows that it was the owner.
        if (Accept(".")) {
            D.Owner = D.Table;
            D.Table = Name(903);
        }
        if (Peek().Is("@"))
            throw EOra(3001, {}, Peek().Offset);
    }

    void Insert(TDml& D)
    {
        D.Kind = TDml::dmInsert;
        Take();
        Expect("INTO", 925);
        Target(D);
        if (IsName(Peek()) && !Peek().Is("VALUES"))
            D.Alias = Take().Text;
        // A parenthesis followed by SELECT or by another parenthesis opens the source query, not a
        // column list: INSERT INTO t (SELECT ...) must leave its "(" for the query parser.
        if (Peek().Is("(") && !Peek(1).Is("SELECT") && !Peek(1).Is("(")) {
            Take();
            do {
                D.ColumnOffsets.push_back(Peek().Offset);
                std::string c = Name(904);
                if (Peek().Is(".")) { // t.col in an INSERT's list names the table again
                    Take();
                    // The qualifier is dropped and not compared with the target; the offset moves
                    // on to the column itself, so a later error about the column can point at it.
                    D.ColumnOffsets.back() = Peek().Offset;
                    c = Name(904);
                }
                D.Columns.push_back(c);
            } while (Accept(","));
            Expect(")", 907);
        }
        // The number of values is not compared with the number of columns here. HasValues also
        // decides whether Returning accepts the statement.
        if (Accept("VALUES")) {
            D.HasValues = true;
            Expect("(", 906);
            do
                D.Values.push_back(Expr());
            while (Accept(","));
            Expect(")", 907);
        } else if (Peek().Is("SELECT") || Peek().Is("(")) {
            D.Query = Query(true);
        } else
            throw EOra(926, {}, Peek().Offset);
    }

    void Update(TDml& D)
    {
        D.Kind = TDml::dmUpdate;
        Take();
        Target(D);
        if (IsName(Peek()))
            D.Alias = Take().Text;
        Expect("SET", 971);
        // Each round appends one entry to ColumnOffsets, Columns and Values, so the same index in
        // all three describes one assignment. A parenthesised column list on the left is refused.
        do {
            if (Peek().Is("("))
                throw EOra(3001, {}, Peek().Offset);
            D.ColumnOffsets.push_back(Peek().Offset);
            std::string c = Name(904);
            if (Accept(".")) {
                D.ColumnOffsets.back() = Peek().Offset;
                c = Name(904);
            }
            D.Columns.push_back(c);
            Expect("=", 927);
            D.Values.push_back(Expr());
        } while (Accept(","));
        if (Accept("WHERE"))
            D.Where = Condition();
    }

    void Delete(TDml& D)
    {
        D.Kind = TDml::dmDelete;
        Take();
        Accept("FROM");
        Target(D);
        // RETURNING and RETURN are not in kReserved, so they are excluded by hand; otherwise
        // DELETE FROM t RETURNING a INTO :p would take RETURNING as the alias of t.
        if (IsName(Peek()) && !Peek().Is("RETURNING") && !Peek().Is("RETURN"))
            D.Alias = Take().Text;
        if (Accept("WHERE"))
            D.Where = Condition();
    }

    // --- Queries

    // FOR UPDATE [OF column, ...] [NOWAIT | WAIT n] after a whole query.
    void ForUpdate(TDml& D)
    {
        D.ForUpdate = true;
        D.ForUpdateOffset = Take().Offset;
        Expect("UPDATE", 933);
        if (Accept("OF")) {
            do {
                auto n = std::make_unique<TNode>();
                n->Kind = TNode::nName;
                n->Offset = Peek().Offset;
                n->FirstToken = P;
                // Stops after three parts, the most an nName node holds; a further dot is left
                // unread and End reports it.
                do
                    n->Parts.push_back(Name(904));
                while (n->Parts.size() < 3 && Accept("."));
                D.ForUpdateOf.push_back(Finish(n));
            } while (Accept(","));
        }
        if (Accept("WAIT")) {
            // Whole seconds; nothing waits here: a row another session holds is refused.
            if (Peek().Kind != tkNumber || Peek().Text.find_first_not_of("0123456789") != std::string::npos)
                throw EOra(30005, {}, Peek().Offset);
            // The number is checked and then dropped: NoWait stays false, so WAIT 5 leaves the
            // same parsed form as no wait clause at all.
            Take();
        } else
            D.NoWait = Accept("NOWAIT");
    }

    // RETURNING col, ... INTO :p, ... after INSERT ... VALUES, UPDATE and DELETE. Only plain
    // columns and ROWID are taken: anything else is a form the stand-in does not run.
    void Returning(TDml& D)
    {
        // Called after every INSERT, UPDATE and DELETE; without the clause it takes nothing and
        // the three RETURNING lists stay empty.
        if (!Peek().Is("RETURNING") && !Peek().Is("RETURN"))
            return;
        const size_t at = Take().Offset;
        if (D.Kind == TDml::dmInsert && !D.HasValues)
            throw EOra(3001, {}, at);
        do {
            if (!IsName(Peek()) || Peek(1).Is(".") || Peek(1).Is("("))
                throw EOra(3001, {}, Peek().Offset);
            D.ReturningOffsets.push_back(Peek().Offset);
            D.Returning.push_back(Take().Text);
        } while (Accept(","));
        Expect("INTO", 3001);
        do {
            if (Peek().Kind != tkPlaceholder)
                throw EOra(3001, {}, Peek().Offset);
            // Read before Take, while P is still at the placeholder.
            D.ReturningInto.push_back(FOrdinal[P]);
            Take();
        } while (Accept(","));
        // Columns and placeholders pair up by index, so the counts must agree. RETURNING a, b INTO
        // :x has one target for two columns and gives 947; a spare target gives 913.
        if (D.ReturningInto.size() < D.Returning.size())
            throw EOra(947, {}, Peek().Offset);
        if (D.ReturningInto.size() > D.Returning.size())
            throw EOra(913, {}, Peek().Offset);
    }

    // WithOrder is false for the subqueries of EXISTS, IN and scalar expressions. There an ORDER
    // BY gives 907, since a ")" was due: x IN (SELECT y FROM t ORDER BY y) fails at ORDER.
    std::unique_ptr<TQuery> Query(bool WithOrder)
    {
        TNest nest(*this);
        // The outermost query runs at depth 1. In SELECT a FROM (SELECT b FROM t FOR UPDATE) the
        // inner query is at depth 2, so the FOR test further down refuses it.
        ++FDepth;
        std::unique_ptr<TQuery> q = QueryTerm();
        for (;;) {
            std::string op;
            size_t at = Peek().Offset;
            if (Accept("UNION"))
                op = Accept("ALL") ? "UNION ALL" : "UNION";
            else if (Accept("MINUS"))
                op = "MINUS";
            else if (Accept("INTERSECT"))
                op = "INTERSECT";
            else
                break;
            auto set = std::make_unique<TQuery>();
            set->SetOp = op;
            set->OpOffset = at;
            set->Left = std::move(q);
            // The right side is a single term and the result becomes the next left side, so all
            // set operators rank equally and group from the left: a UNION b MINUS c is (a UNION b)
            // MINUS c. Each operator therefore adds a level, and a long chain can reach
            // kMaxNesting.
            set->Right = QueryTerm();
            set->Height = 1 + std::max(set->Left->Height, set->Right->Height);
            CheckHeight(set->Height);
            q = std::move(set);
        }
        if (Peek().Is("ORDER")) {
            if (!WithOrder)
                throw EOra(907, {}, Peek().Offset);
            Take();
            Expect("BY", 924);
            do {
                TOrderItem item;
                item.Offset = Peek().Offset;
                item.Expr = Expr();
                if (Accept("DESC"))
                    item.Desc = true;
                else
                    Accept("ASC");
                if (Peek().Is("NULLS"))
                    throw EOra(3001, {}, Peek().Offset);
                // ORDER BY hangs on the finished query, whose height was already set by its block
                // or set operation, so it is raised here for a deep sort expression.
                q->Height = std::max(q->Height, 1 + item.Expr->Height);
                CheckHeight(q->Height);
                q->OrderBy.push_back(std::move(item));
            } while (Accept(","));
        }
        if (Peek().Is("FOR") && !(FForUpdateOk && FDepth == 1))
            throw EOra(3001, {}, Peek().Offset);
        --FDepth;
        return q;
    }

    std::unique_ptr<TQuery> QueryTerm()
    {
        if (Accept("(")) {
            auto q = Query(true);
            Expect(")", 907);
            return q;
        }
        if (!Peek().Is("SELECT"))
            throw EOra(928, {}, Peek().Offset);
        auto q = std::make_unique<TQuery>();
        // Block writes the height straight into the query that will own it.
        q->Block = Block(q->Height);
        return q;
    }

    // Height: the block's, counting its expressions and inline views.
    std::unique_ptr<TBlock> Block(int& Height)
    {
        auto b = std::make_unique<TBlock>();
        b->Offset = Take().Offset;
        if (Accept("DISTINCT") || Accept("UNIQUE"))
            b->Distinct = true;
        else
            Accept("ALL");
        do
            b->Items.push_back(SelectItem());
        while (Accept(","));
        if (!Accept("FROM"))
            throw EOra(923, {}, Peek().Offset);
        do
            b->From.push_back(FromItem());
        while (Accept(","));
        // FromItem catches a join word right after the table name; this catches one that follows
        // an alias, as in FROM a x JOIN b.
        if (IsJoinWord(Peek()))
            throw EOra(3001, {}, Peek().Offset);
        if (Accept("WHERE"))
            b->Where = Condition();
        if (Peek().Is("CONNECT") || Peek().Is("START"))
            throw EOra(3001, {}, Peek().Offset);
        if (Accept("GROUP")) {
            Expect("BY", 924);
            do
                b->GroupBy.push_back(Expr());
            while (Accept(","));
        }
        if (Accept("HAVING"))
            b->Having = Condition();
        if (!b->Having && b->GroupBy.empty() && Peek().Is("GROUP"))
            throw EOra(933, {}, Peek().Offset);
        // The block stands one level above the tallest thing it holds. SELECT * FROM t has height
        // 1; in SELECT a + b FROM t the names have 1, the sum 2 and the block 3.
        int h = 0;
        for (const TSelectItem& item : b->Items)
            h = std::max(h, item.Expr ? item.Expr->Height : 0);
        for (const TFromItem& f : b->From)
            h = std::max(h, f.Query ? f.Query->Height : 0);
        for (const TNodePtr& g : b->GroupBy)
            h = std::max(h, g->Height);
        h = std::max({h, b->Where ? b->Where->Height : 0, b->Having ? b->Having->Height : 0});
        Height = 1 + h;
        CheckHeight(Height);
        return b;
    }

    TSelectItem SelectItem()
    {
        TSelectItem item;
        item.Offset = Peek().Offset;
        item.FirstToken = P;
        if (Accept("*")) {
            item.EndToken = P;
            return item;
        }
        // Three tokens are checked before any is taken, because t.col begins the same way and must
        // go to Expr whole.
        if (IsName(Peek()) && Peek(1).Is(".") && Peek(2).Is("*")) {
            item.StarQualifier = Take().Text;
            Take();
            Take();
            item.EndToken = P;
            return item;
        }
        item.Expr = Expr();
        // Set before the alias is read, so the token range covers the expression alone, which is
        // what ExpressionName needs to build a column's name.
        item.EndToken = P;
        if (Accept("AS")) {
            item.Alias = Name(923);
            item.HasAlias = true;
        } else if (IsName(Peek())) {
            item.Alias = Take().Text;
            item.HasAlias = true;
        }
        return item;
    }

    TFromItem FromItem()
    {
        TFromItem f;
        f.Offset = Peek().Offset;
        if (Accept("(")) {
            f.Query = Query(true);
            Expect(")", 907);
        } else {
            f.Name = Name(903);
            if (Accept(".")) {
                f.Owner = f.Name;
                f.Name = Name(903);
            }
            if (Peek().Is("@"))
                throw EOra(3001, {}, Peek().Offset);
        }
        // Has to come before the alias test, which would accept a join word as a name.
        if (IsJoinWord(Peek()))
            throw EOra(3001, {}, Peek().Offset);
        if (IsName(Peek()))
            f.Alias = Take().Text;
        return f;
    }

    // --- Conditions

    // A chain of conditions joined by OR (or by AND) is one node holding them all: a flat
    // chain nests no deeper however long it is.
    TNodePtr Condition()
    {
        // Guards the recursion through parentheses, CASE and subqueries, which comes back here
        // before any node exists whose height could be checked.
        TNest nest(*this);
        TNodePtr first = AndCondition();
        if (!Peek().Is("OR"))
            return first;
        // Made while P is at the first OR, so the node's offset is that of the operator and not of
        // the first condition.
        TNodePtr n = NewNode(TNode::nOr);
        n->Args.push_back(std::move(first));
        while (Accept("OR"))
            n->Args.push_back(AndCondition());
        return Seal(n);
    }

    TNodePtr AndCondition()
    {
        TNodePtr first = NotCondition();
        if (!Peek().Is("AND"))
            return first;
        // AND binds tighter than OR because its chain is gathered one level down: a OR b AND c
        // becomes an nOr holding a and an nAnd of b and c.
        TNodePtr n = NewNode(TNode::nAnd);
        n->Args.push_back(std::move(first));
        while (Accept("AND"))
            n->Args.push_back(NotCondition());
        return Seal(n);
    }

    TNodePtr NotCondition()
    {
        if (Peek().Is("NOT")) {
            // NOT NOT a recurses straight into this method without passing through Condition, so
            // it needs its own count.
            TNest nest(*this);
            TNodePtr n = NewNode(TNode::nNot);
            Take();
            n->Args.push_back(NotCondition());
            return Seal(n);
        }
        if (Peek().Is("EXISTS")) {
            TNodePtr n = NewNode(TNode::nExists);
            Take();
            Expect("(", 906);
            n->Query = Query(false);
            Expect(")", 907);
            return Seal(n);
        }
        if (Peek().Is("(") && !Peek(1).Is("SELECT")) {
            // A condition in parentheses, unless the parentheses hold an operand.
            size_t start = P;
            // Only what follows tells (a = b) from (a + b) > c, so the condition is tried first.
            // In the second case Predicate finds no comparison before the ")" and throws 920; P
            // then goes back to the "(" and the text is read again as an operand. When both
            // readings fail, the caller sees the error of the second.
            try {
                Take();
                TNodePtr inner = Condition();
                // A comparison or an operator after the ")" means the parentheses were only an
                // operand, so the condition just read is thrown away. When it is kept, no node
                // records the parentheses: the tree's shape carries the grouping.
                if (Accept(")") && !IsPredicateStart(Peek()) && !IsOperator(Peek()))
                    return inner;
            } catch (const EOra&) {
                if (FTooDeep) // read as an operand it nests as deep
                    throw;
            }
            P = start;
        }
        return Predicate();
    }

    static bool IsOperator(const TToken& t)
    {
        return t.Is("+") || t.Is("-") || t.Is("*") || t.Is("/") || t.Is("||");
    }
    static bool IsComparison(const TToken& t)
    {
        return t.Is("=") || t.Is("<>") || t.Is("!=") || t.Is("^=") || t.Is("<") || t.Is(">") ||
               t.Is("<=") || t.Is(">=");
    }
    static bool IsPredicateStart(const TToken& t)
    {
        return IsComparison(t) || t.Is("IS") || t.Is("IN") || t.Is("NOT") || t.Is("LIKE") ||
               t.Is("BETWEEN");
    }

    TNodePtr Predicate()
    {
        size_t first = P;
        TNodePtr left = Expr();
        const TToken& op = Peek();
        if (IsComparison(op)) {
            TNodePtr n = NewNode(TNode::nCompare, first);
            // All spellings of "not equal" are stored as one, so users of the tree need to know
            // only "<>".
            n->Text = op.Text == "!=" || op.Text == "^=" ? "<>" : op.Text;
            // The offset moves to the operator while FirstToken stays at the left operand, so
            // errors point at the comparison and the token range still covers all of it.
            n->Offset = op.Offset;
            Take();
            if (Peek().Is("ANY") || Peek().Is("ALL") || Peek().Is("SOME"))
                throw EOra(3001, {}, Peek().Offset);
            n->Args.push_back(std::move(left));
            n->Args.push_back(Expr());
            return Finish(n);
        }
        if (op.Is("IS")) {
            TNodePtr n = NewNode(TNode::nIsNull, first);
            Take();
            n->Negated = Accept("NOT");
            Expect("NULL", 908);
            n->Args.push_back(std::move(left));
            return Finish(n);
        }
        bool negated = false;
        // NOT is taken only when one of its three partners follows; otherwise it stays in place
        // and the final error, 920, points at it.
        if (op.Is("NOT") && (Peek(1).Is("IN") || Peek(1).Is("LIKE") || Peek(1).Is("BETWEEN"))) {
            Take();
            negated = true;
        }
        if (Peek().Is("IN")) {
            TNodePtr n = NewNode(TNode::nInList, first);
            n->Offset = Peek().Offset;
            n->Negated = negated;
            Take();
            Expect("(", 906);
            // Args[0] is the tested value in both forms. A list adds its values after it, while a
            // subquery goes into Query and turns the node into nInQuery.
            n->Args.push_back(std::move(left));
            if (Peek().Is("SELECT")) {
                n->Kind = TNode::nInQuery;
                n->Query = Query(false);
            } else {
                do
                    n->Args.push_back(Expr());
                while (Accept(","));
            }
            Expect(")", 907);
            return Finish(n);
        }
        if (Peek().Is("LIKE")) {
            TNodePtr n = NewNode(TNode::nLike, first);
            n->Negated = negated;
            Take();
            n->Args.push_back(std::move(left));
            n->Args.push_back(Expr());
            if (Accept("ESCAPE"))
                n->Args.push_back(Expr());
            return Finish(n);
        }
        if (Peek().Is("BETWEEN")) {
            TNodePtr n = NewNode(TNode::nBetween, first);
            n->Negated = negated;
            Take();
            n->Args.push_back(std::move(left));
            n->Args.push_back(Expr());
            // The bounds are read with Expr, which stops at AND, so this AND belongs to BETWEEN.
            // In x BETWEEN 1 AND 5 AND y = 2 only the second AND is left for AndCondition.
            Expect("AND", 905);
            n->Args.push_back(Expr());
            return Finish(n);
        }
        throw EOra(920, {}, Peek().Offset);
    }

    // --- Expressions

    TNodePtr Expr()
    {
        TNest nest(*this);
        size_t first = P;
        TNodePtr left = Term();
        // Each round wraps what was read so far, so a - b - c becomes (a - b) - c. The loop does
        // not deepen the parser's recursion, but every operator adds one to Height, so it is
        // Finish that stops a chain too long: 254 operators between plain operands are the limit.
        while (Peek().Is("+") || Peek().Is("-") || Peek().Is("||")) {
            TNodePtr n = NewNode(TNode::nBinary, first);
            n->Text = Take().Text;
            n->Args.push_back(std::move(left));
            n->Args.push_back(Term());
            left = Finish(n);
        }
        return left;
    }

    TNodePtr Term()
    {
        size_t first = P;
        TNodePtr left = Factor();
        while (Peek().Is("*") || Peek().Is("/")) {
            TNodePtr n = NewNode(TNode::nBinary, first);
            n->Text = Take().Text;
            n->Args.push_back(std::move(left));
            n->Args.push_back(Factor());
            left = Finish(n);
        }
        return left;
    }

    TNodePtr Factor()
    {
        size_t first = P;
        if (Peek().Is("-") || Peek().Is("+")) {
            // A run of signs recurses here without passing through Expr, so each sign counts as a
            // level. The operand is a Factor, so -a * b is (-a) * b.
            TNest nest(*this);
            TNodePtr n = NewNode(TNode::nUnary, first);
            n->Text = Take().Text;
            n->Args.push_back(Factor());
            return Finish(n);
        }
        return Primary();
    }

    TNodePtr Primary()
    {
        size_t first = P;
        const TToken& t = Peek();
        switch (t.Kind) {
        case tkNumber: {
            TNodePtr n = NewNode(TNode::nNumber);
            n->Text = Take().Text;
            return Finish(n);
        }
        case tkString: {
            // An empty string literal is NULL in Oracle, so it becomes the same kind of node as
            // the word NULL.
            TNodePtr n = NewNode(t.Text.empty() ? TNode::nNull : TNode::nString);
            n->Text = Take().Text;
            return Finish(n);
        }
        case tkPlaceholder: {
            TNodePtr n = NewNode(TNode::nPlaceholder);
            n->Placeholder = FOrdinal[P];
            Take();
            return Finish(n);
        }
        case tkOperator:
            if (t.Is("(")) {
                Take();
                TNodePtr n;
                if (Peek().Is("SELECT")) {
                    n = NewNode(TNode::nSubquery, first);
                    n->Query = Query(false);
                } else {
                    n = Expr();
                    if (Peek().Is(","))
                        throw EOra(3001, {}, Peek().Offset);
                }
                Expect(")", 907);
                // Widens the range to take in the "(", and the Finish after it takes in the ")".
                // For a plain expression this is its second Finish: the height comes out the same,
                // so parentheses add nothing to it and are limited by Expr's TNest instead.
                n->FirstToken = first;
                return Finish(n);
            }
            throw EOra(936, {}, t.Offset);
        case tkName:
            if (t.Is("NULL")) {
                TNodePtr n = NewNode(TNode::nNull);
                Take();
                return Finish(n);
            }
            if (t.Is("CASE"))
                return Case();
            if (t.Is("CURSOR") && Peek(1).Is("(")) {
                TNodePtr n = NewNode(TNode::nCursor);
                Take();
                Take();
                n->Query = Query(true);
                Expect(")", 907);
                return Finish(n);
            }
            // Only the unquoted words are refused; a quoted "LEVEL" goes on as an ordinary name.
            if (t.Is("PRIOR") || t.Is("ROWNUM") || t.Is("LEVEL"))
                throw EOra(3001, {}, t.Offset);
            // A keyword where a value should begin means that the value is missing: SELECT FROM t
            // gives 936 at FROM.
            if (IsReserved(t))
                throw EOra(936, {}, t.Offset);
            break;
        case tkQuotedName:
            break;
        default:
            throw EOra(936, {}, t.Offset);
        }
        // A name: a column, a function call or a sequence's value.
        TNodePtr n = NewNode(TNode::nName);
        n->Parts.push_back(Take().Text);
        // t still refers to the name just taken, not to the current token. A quoted name is not
        // treated as a function.
        if (t.Kind == tkName && Peek().Is("(")) {
            n->Kind = TNode::nCall;
            n->Text = n->Parts[0];
            n->Parts.clear();
            Take();
            if (n->Text == "TRIM")
                return Trim(n);
            if (Accept("*")) {
                n->Star = true;
            } else if (!Peek().Is(")")) {
                if (Accept("DISTINCT"))
                    n->Distinct = true;
                else
                    Accept("ALL");
                do
                    n->Args.push_back(Expr());
                while (Accept(","));
            }
            Expect(")", 907);
            return Finish(n);
        }
        // Later parts are tested by kind alone, so words that IsReserved rejects as a first part
        // are accepted after a dot. A sequence's value also ends up here, as a name of two or more
        // parts.
        while (Peek().Is(".") && n->Parts.size() < 3) {
            Take();
            if (Peek().Kind != tkName && Peek().Kind != tkQuotedName)
                throw EOra(936, {}, Peek().Offset);
            n->Parts.push_back(Take().Text);
        }
        if (Peek().Is("(") && Peek(1).Is("+") && Peek(2).Is(")")) {
            n->Outer = true;
            Take();
            Take();
            Take();
        }
        return Finish(n);
    }

    // CASE [operand] WHEN ... THEN ... [ELSE ...] END
    TNodePtr Case()
    {
        TNodePtr n = NewNode(TNode::nCase);
        Take();
        if (!Peek().Is("WHEN")) {
            // The two marks are needed to read Args, since its length is ambiguous. CASE x WHEN 1
            // THEN 'a' ELSE 'b' END gives x, 1, 'a', 'b', as many as a searched CASE with two
            // branches; "SIMPLE" marks the first as the operand and Negated the last as the ELSE
            // value.
            n->Text = "SIMPLE";
            n->Args.push_back(Expr());
        }
        if (!Peek().Is("WHEN"))
            throw EOra(905, {}, Peek().Offset);
        while (Accept("WHEN")) {
            n->Args.push_back(n->Text == "SIMPLE" ? Expr() : Condition());
            Expect("THEN", 905);
            n->Args.push_back(Expr());
        }
        if (Accept("ELSE")) {
            n->Args.push_back(Expr());
            n->Negated = true;
        }
        Expect("END", 905);
        return Finish(n);
    }

    // TRIM([LEADING | TRAILING | BOTH] [c] FROM s) or TRIM(s): the arguments s, 'L' 'T' or
    // 'B', and c.
    TNodePtr Trim(TNodePtr& N)
    {
        // Makes an argument that has no tokens of its own: the range is empty, and the height
        // keeps its default of 1.
        auto literal = [&](const char* Value) {
            TNodePtr s = NewNode(TNode::nString);
            s->Text = Value;
            s->EndToken = s->FirstToken;
            return s;
        };
        const char* where = "B";
        bool keyword = true;
        if (Accept("LEADING"))
            where = "L";
        else if (Accept("TRAILING"))
            where = "T";
        else if (!Accept("BOTH"))
            keyword = false;
        // Until FROM is seen, the first expression may be the character to trim or the string
        // itself. In TRIM(s) no FROM follows, so it moves to source and the result is s, 'B', ' '.
        // TRIM(LEADING '0' FROM s) gives s, 'L', '0'. With a keyword the FROM is required, else
        // 923.
        TNodePtr ch;
        if (!Peek().Is("FROM"))
            ch = Expr();
        TNodePtr source;
        if (Accept("FROM"))
            source = Expr();
        else if (keyword || !ch)
            throw EOra(keyword ? 923 : 936, {}, Peek().Offset);
        else {
            source = std::move(ch);
            ch.reset();
        }
        Expect(")", 907);
        N->Args.push_back(std::move(source));
        N->Args.push_back(literal(where));
        N->Args.push_back(ch ? std::move(ch) : literal(" "));
        return Finish(N);
    }

    // Without First the node starts at the current token, so it must be made before that token is
    // taken. Nodes that begin with an operand already read pass the position saved before it.
    TNodePtr NewNode(TNode::TKind Kind, size_t First = SIZE_MAX)
    {
        auto n = std::make_unique<TNode>();
        n->Kind = Kind;
        n->FirstToken = First == SIZE_MAX ? P : First;
        n->Offset = T[n->FirstToken].Offset;
        return n;
    }
    TNodePtr Finish(TNodePtr& N)
    {
        // EndToken is one past the last token, so Finish may be called only when everything
        // belonging to the node has been taken. Nodes closed with Seal alone keep EndToken at 0.
        N->EndToken = P;
        return Seal(N);
    }
    // Sets the node's height from what it holds, which the parser built first.
    TNodePtr Seal(TNodePtr& N)
    {
        // The children must be in place by now, because their heights are not looked at again. In
        // a + b * c the names have 1, the product 2 and the sum 3. N is moved out, so the caller's
        // pointer is empty afterwards.
        int h = N->Query ? N->Query->Height : 0;
        for (const TNodePtr& a : N->Args)
            h = std::max(h, a->Height);
        N->Height = 1 + h;
        CheckHeight(N->Height);
        return std::move(N);
    }
    void CheckHeight(int Height)
    {
        if (Height > kMaxNesting)
            TooDeep();
    }
    [[noreturn]] void TooDeep()
    {
        // Set before the throw so that NotCondition passes this error on instead of trying its
        // second reading.
        FTooDeep = true;
        throw EOra(3001, {}, Peek().Offset);
    }

    // One level of the parser's own recursion, so that no input nests it without bound.
    struct TNest
    {
        TParser& Parser;
        explicit TNest(TParser& AParser) : Parser(AParser)
        {
            // Checked before counting: when a constructor throws, its destructor does not run, so
            // a level counted first would never be given back.
            if (Parser.FNest >= kMaxNesting)
                Parser.TooDeep();
            ++Parser.FNest;
        }
        // Runs during exception unwinding too, so after a failed attempt in NotCondition the count
        // is back to what it was before the second reading.
        ~TNest() { --Parser.FNest; }
        TNest(const TNest&) = delete;
        TNest& operator=(const TNest&) = delete;
    };

    const std::string& FText;
    // Held by reference, so the list must outlive the parser. The tree copies the texts it needs,
    // but its token positions mean something only together with this same list.
    const std::vector<TToken>& T;
    size_t P = 0;
    std::vector<int> FOrdinal;
    // FOR UPDATE ends only a SELECT statement's own query.
    bool FForUpdateOk = false;
    // Query levels open at the moment, used only to tell the statement's own query from nested
    // ones.
    int FDepth = 0;
    // Levels of the parser's recursion open now, as opposed to a node's Height, which measures the
    // finished tree. Each catches nesting that the other does not: parentheses add no height, and
    // operator chains add no recursion.
    int FNest = 0;
    bool FTooDeep = false;
};

} // namespace

std::unique_ptr<TDml> ParseStatement(const std::string& Text, const std::vector<TToken>& Tokens)
{
    return TParser(Text, Tokens).Statement();
}

std::unique_ptr<TQuery> ParseQueryText(const std::string& Text, const std::vector<TToken>& Tokens)
{
    return TParser(Text, Tokens).WholeQuery();
}

TNodePtr ParseExpressionText(const std::string& Text, const std::vector<TToken>& Tokens)
{
    // Takes an expression, not a condition: in a = 1 the parser stops after a, and End reports 933
    // at the "=".
    return TParser(Text, Tokens).WholeExpression();
}

std::string ExpressionName(const std::string& Text, const std::vector<TToken>& Tokens,
                           size_t First, size_t End)
{
    // First and End form a half-open range, as in TSelectItem. Unquoted names come from the
    // token's Text and everything else is copied from the source as written, so nvl( a, 'x' )
    // becomes NVL(A,'x'). Blanks vanish because they lie between tokens.
    std::string name;
    for (size_t i = First; i < End && i < Tokens.size(); ++i)
        name += Tokens[i].Kind == tkName ? Tokens[i].Text
                                         : Text.substr(Tokens[i].Offset, Tokens[i].Length);
    return name;
}

} // namespace Standin
