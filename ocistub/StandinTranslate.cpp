// Queries and DML in Oracle's dialect, translated to SQLite.
//
// A statement is parsed whole (StandinTranslateParse.cpp), then emitted as SQLite SQL over the
// objects DescribeObject finds. Every Oracle operator and function becomes a call of a function
// registered on the connection, because SQLite's own read text as UTF-8 and divide integers;
// comparisons of plain columns stay plain so that SQLite can use its indexes. Placeholders
// become ?N in textual order; what a bound value must become (a number, a date, a blank-padded
// CHAR, a stored column value, a row's id) is decided here and done in Run.
#include "StandinTranslate.h"

#include "StandinEngine.h"
#include "StandinFunctions.h"
#include "StandinTranslateRun.h"

#include "sqlite3.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace Standin {
namespace {

// Precision 0 with scale -127 marks a bare NUMBER, the same pair Stored tests for in a column.
// Literals, arithmetic, conditions and sums are given this type, as they carry no declared
// precision.
TColumnDesc NumberType()
{
    TColumnDesc d;
    d.Type = dtNumber;
    d.Size = 22;
    d.Precision = 0;
    d.Scale = -127;
    return d;
}

// The size is capped at 4000 before the cast to ub2, so sums of operand sizes can be passed in as
// they are: two VARCHAR2(4000) joined by || ask for 8000 and get 4000.
TColumnDesc TextType(size_t Size, ub2 Type = dtVarchar2)
{
    TColumnDesc d;
    d.Type = Type;
    d.Size = static_cast<ub2>(std::min<size_t>(Size, 4000));
    return d;
}

TColumnDesc DateType()
{
    TColumnDesc d;
    d.Type = dtDate;
    d.Size = 7;
    return d;
}

// LONG and CLOB count as text too, so they share one class with the character types in set
// operations and comparisons and get the same conversions.
bool IsText(const TColumnDesc& D)
{
    return D.Type == dtVarchar2 || D.Type == dtChar || D.Type == dtLong || D.Type == dtClob;
}

// The most bytes a value of the type takes as text.
size_t TextSize(const TColumnDesc& D)
{
    // Result sizes of ||, NVL, CASE and DECODE are built from these. A RAW counts two hex digits a
    // byte, so RAW(16) gives 32. LONG and LOB types count as 4000, the cap TextType applies
    // anyway.
    switch (D.Type) {
    case dtNumber: return 40;
    case dtDate: return 8;
    case dtRaw: return 2u * D.Size;
    case dtRowid: return 18;
    case dtLong: case dtLongRaw: case dtClob: case dtBlob: return 4000;
    default: return D.Size;
    }
}

// Builds the name shown in an error message: the parts A and B give "A"."B". The test for an empty
// result keeps the dot off the first part.
std::string QuotedParts(const std::vector<std::string>& Parts)
{
    std::string r;
    for (const std::string& p : Parts)
        r += (r.empty() ? "\"" : ".\"") + p + "\"";
    return r;
}

// An emitted expression and what is known of it.
struct TOut
{
    std::string Sql;
    TColumnDesc Type;
    bool Aggregate = false;   // holds an aggregate
    bool Untyped = false;     // NULL or a placeholder: takes the type of what it meets
    // Index into Binds, -1 for anything but a bare placeholder. While it is set, Comparable and
    // Stored can leave the conversion to the bind instead of wrapping the SQL, so an expression
    // built over a placeholder has to drop it.
    int Placeholder = -1;
    // With Literal, this keeps the text as it was before SQL quoting, so that Comparable can pad
    // it to a CHAR's length or decode it as a ROWID at translation time.
    bool StringLiteral = false;
    std::string Literal;
    // Comparable prefers this integer over the text form in Sql when the other side is a bind or a
    // literal. It is empty for anything but a ROWID, and Name empties it again when the value is
    // handed into a CURSOR subquery.
    std::string RowidSql;     // a ROWID: the SQLite rowid it stands for
    uint32_t RowidObject = 0;
    bool ColumnRef = false;   // a plain column (named by its column's name)
    std::string ColumnName;
    // Columns of the query block used outside aggregates, with their offsets.
    std::vector<std::pair<std::string, size_t>> Free;
};

// One item of a FROM list, or the target table of DML. An inline view fills in only its alias, its
// columns and its FROM text, so it has no ROWID and is not found under an owner.table qualifier.
struct TSource
{
    std::string Qualifier, Owner, Name;
    std::string From;  // the SQLite FROM item with its alias
    std::string Sqlite; // a table or view: the SQLite object
    std::string Alias; // t1, t2, ...
    std::vector<TColumnDesc> Columns;
    bool Table = false; // a user's table: has ROWIDs
    uint32_t Object = 0;
    // Outer join: the conditions of its ON clause and the table it is joined to.
    std::vector<std::string> On;
    // Index in Sources of the table this one is outer-joined to, -1 while no marked condition has
    // mentioned another table. A table may have one parent: Block raises 1417 when a second one
    // turns up.
    int Parent = -1;
    // Set by FromClause once the item stands in the FROM text, so that tables depending on it may
    // follow.
    bool Joined = false;
};

// Where a CURSOR's subquery reads a value of the outer query's row: the subquery takes it as
// a placeholder after the statement's own, and the outer query selects it as a hidden column.
struct TCursorLink
{
    size_t FirstSlot = 0; // the statement's own placeholders
    std::vector<std::string> Hidden; // the outer query's SQL for each value, in slot order
    // The outer block's columns among them, for its GROUP BY check.
    std::vector<std::pair<std::string, size_t>> Free;

    // Outermost: Sql is a column of the outer block itself, not a value it reads in turn.
    std::string Correlate(const std::string& Sql, size_t Offset, bool Outermost)
    {
        // A value read twice shares one slot, found by its SQL text. With FirstSlot 2 the first
        // outer value becomes ?3 and the next different one ?4. The position in Hidden is
        // therefore the slot number and must not change once handed out.
        auto at = std::find(Hidden.begin(), Hidden.end(), Sql);
        if (at == Hidden.end()) {
            at = Hidden.insert(Hidden.end(), Sql);
            if (Outermost)
                Free.push_back({Sql, Offset});
        }
        return "?" + std::to_string(FirstSlot + static_cast<size_t>(at - Hidden.begin()) + 1);
    }
};

// One per query block, linked outwards so that a correlated subquery can find the columns of the
// queries around it. A null Outer ends the search, which is how an inline view sees nothing but
// its own FROM list.
struct TScope
{
    std::vector<TSource> Sources;
    TScope* Outer = nullptr;
    TCursorLink* Link = nullptr; // set on the empty scope between a CURSOR and its outer query
};

// Passed by value down the expression tree, so a flag set for one operand does not leak to its
// siblings or back to the caller. Refs and Marked are pointers for the opposite reason: what is
// found deep in a condition has to come back to Block.
struct TCtx
{
    TScope* Scope = nullptr;
    bool Aggregates = false; // group functions allowed
    // Columns met while this is set are not recorded in TOut::Free, which is why COUNT(A) does not
    // require A in the GROUP BY.
    bool InAggregate = false;
    // Set below OR and IN and never cleared further down, so a (+) at any depth there raises 1719.
    bool UnderOrIn = false;
    bool LongOk = false;
    bool SequenceOk = false;
    // Set together with Marked, for the conditions of a query block's WHERE alone. Name relies on
    // that pairing when it writes through Marked.
    bool OuterOk = false;
    std::set<int>* Refs = nullptr;   // sources of this block a WHERE condition uses
    std::set<int>* Marked = nullptr; // and those it marks with (+)
};

// Untyped runs parallel to Columns. A column flagged there holds NULL or a placeholder and adopts
// the type of what it meets in a set operation, an IN or an INSERT. Offset is where a wrong number
// of columns is reported.
struct TQueryOut
{
    std::string Sql;
    std::vector<TColumnDesc> Columns;
    std::vector<bool> Untyped;
    size_t Offset = 0;
};

// A hash of OWNER.NAME cut to 30 bits, so that an object has the same number in each statement
// without a stored catalogue. ROWIDs carry it: the places that write, decode and return a ROWID
// must derive it from the same two names.
uint32_t ObjectNumber(const std::string& Owner, const std::string& Name)
{
    uint32_t h = 2166136261u;
    for (char c : Owner + "." + Name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h & 0x3FFFFFFF;
}

class TTranslator
{
public:
    // One entry per placeholder token, in token order, so that a node's placeholder index picks
    // its own entry. Binds must not grow afterwards, as CursorItem takes its size for the first
    // free slot.
    TTranslator(TSession& ASession, const std::string& AText, const std::vector<TToken>& ATokens)
        : Session(ASession), Text(AText), Tokens(ATokens)
    {
        for (const TToken& t : Tokens)
            if (t.Kind == tkPlaceholder)
                Binds.emplace_back();
    }

    // Session, Text and Tokens are references: the caller has to keep all three alive for as long
    // as the translator is used.
    TSession& Session;
    const std::string& Text;
    const std::vector<TToken>& Tokens;
    std::vector<TBindUse> Binds;
    // Counts through the whole statement, nested blocks included, so t1, t2 and so on are unique
    // in it. A correlated column can then be written as alias.column at any depth, and equal SQL
    // text means the same column.
    int AliasCount = 0;
    // A SELECT statement ending with FOR UPDATE: its own query, and for a block over one
    // table, where that block's values are stored.
    TDml* Locking = nullptr;
    // Or a query block whose rows are only read, whose values tell where they are stored.
    TBlock* Reading = nullptr;
    // Filled by Lock for a query and by Translate for DML, then moved into the finished statement.
    TLockedRows Locked;
    // The blocks whose select list may hold CURSOR(subquery): a top-level query's and each
    // such subquery's own; and where the block being translated keeps its cursor columns.
    std::set<const TBlock*> CursorBlocks;
    // Null while a view is translated, which leaves CURSOR(subquery) to ExprOf and its error.
    // CursorItem points it at the new cursor's own list while that subquery is translated.
    std::vector<TNestedQuery>* Cursors = nullptr;

    // --- Queries

    TQueryOut Query(TQuery& Q, TScope* Outer, bool Positional, bool Top)
    {
        // Positional names the output columns "1", "2" and so on, so that a caller can read s."1"
        // without knowing the item's name. A single block takes the ORDER BY along; below, the
        // ORDER BY belongs to the combined result of both branches.
        if (Q.Block)
            return Block(*Q.Block, Q.OrderBy, Outer, Positional, Top);
        TQueryOut left = Branch(*Q.Left, Outer, Positional);
        TQueryOut right = Branch(*Q.Right, Outer, Positional);
        if (left.Columns.size() != right.Columns.size())
            throw EOra(1789, {}, right.Offset);
        // Settles one type for each column pair. CHAR(3) with CHAR(5) gives VARCHAR2(5), while two
        // CHAR(3) stay CHAR(3). A NULL or placeholder on either side takes the other side's type,
        // and text against a number is error 1790.
        for (size_t i = 0; i < left.Columns.size(); ++i) {
            TColumnDesc& l = left.Columns[i];
            const TColumnDesc& r = right.Columns[i];
            if (right.Untyped[i])
                continue;
            if (left.Untyped[i]) {
                // The result's columns are named by the left query, so its name is saved over the
                // copy: SELECT NULL A followed by UNION and SELECT 1 B gives a NUMBER column
                // called A.
                std::string name = l.Name;
                l = r;
                l.Name = name;
                left.Untyped[i] = false;
                continue;
            }
            if (Class(l) != Class(r))
                throw EOra(1790, {}, right.Offset);
            if (IsText(l) && (l.Type != r.Type || l.Size != r.Size)) {
                // CHARs of different lengths give a VARCHAR2 of the longer one.
                bool short_ = (l.Type == dtChar || l.Type == dtVarchar2) &&
                              (r.Type == dtChar || r.Type == dtVarchar2);
                l.Type = short_ ? static_cast<ub2>(dtVarchar2) : std::max(l.Type, r.Type);
                l.Size = std::max(l.Size, r.Size);
            }
            l.Nullable = l.Nullable || r.Nullable;
        }
        // SQLite spells MINUS as EXCEPT; the other set operators are passed on as written.
        std::string op = Q.SetOp == "MINUS" ? "EXCEPT" : Q.SetOp;
        TQueryOut out = left;
        out.Sql = left.Sql + " " + op + " " + right.Sql;
        if (!Q.OrderBy.empty()) {
            std::string order;
            for (TOrderItem& item : Q.OrderBy) {
                // The sort items of a set operation must name an output column, by number or by
                // name, and are emitted as its position. An expression gives position 0 and error
                // 1785. With no alias list passed, each column name counts.
                size_t pos = OrderPosition(item, out.Columns, nullptr);
                if (pos == 0)
                    throw EOra(1785, {}, item.Offset);
                order += (order.empty() ? " ORDER BY " : ", ") +
                         OrderTerm(std::to_string(pos), item.Desc, out.Columns[pos - 1]);
            }
            out.Sql += order;
        }
        // Used inside an expression, the whole chain is wrapped, so that it can stand where a
        // simple SELECT is expected. Branch asks for the bare form by passing Top as true and does
        // the wrapping itself.
        if (!Top)
            out.Sql = "SELECT * FROM (" + out.Sql + ")";
        return out;
    }

    // A member of a set operation: no ORDER BY of its own, and a nested set operation as a
    // subquery, since SQLite takes no parentheses there.
    TQueryOut Branch(TQuery& Q, TScope* Outer, bool Positional)
    {
        if (!Q.OrderBy.empty())
            throw EOra(907, {}, Q.OrderBy.front().Offset);
        TQueryOut out = Query(Q, Outer, Positional, true);
        if (!Q.Block)
            out.Sql = "SELECT * FROM (" + out.Sql + ")";
        return out;
    }

    // 1 text, 3 bytes, else the type itself.
    static int Class(const TColumnDesc& D)
    {
        if (IsText(D))
            return 1;
        if (D.Type == dtRaw || D.Type == dtLongRaw || D.Type == dtBlob)
            return 3;
        return D.Type;
    }

    // The select-list position an ORDER BY item names (1-based), 0 when it names none.
    size_t OrderPosition(const TOrderItem& Item, const std::vector<TColumnDesc>& Columns,
                         const std::vector<bool>* Aliased)
    {
        // A number must be a whole position within the list: for 1.5, strtol stops at the point,
        // leaving *end set, and error 1785 follows. A name counts only when it is a single part.
        // Aliased, when given, limits the match to items with an alias of their own.
        const TNode& e = *Item.Expr;
        if (e.Kind == TNode::nNumber) {
            char* end = nullptr;
            long n = strtol(e.Text.c_str(), &end, 10);
            if (*end || n < 1 || static_cast<size_t>(n) > Columns.size())
                throw EOra(1785, {}, Item.Offset);
            return static_cast<size_t>(n);
        }
        if (e.Kind == TNode::nName && e.Parts.size() == 1)
            for (size_t i = 0; i < Columns.size(); ++i)
                if (Columns[i].Name == e.Parts[0] && (!Aliased || (*Aliased)[i]))
                    return i + 1;
        return 0;
    }

    // NULLs come last ascending and first descending, as on the server.
    static std::string OrderTerm(const std::string& Sql, bool Desc, const TColumnDesc& Type)
    {
        // SQLite on its own treats NULL as the smallest value, the reverse of the server's order,
        // so the placement is written out in both directions. A column that cannot be NULL needs
        // no such clause.
        if (!Type.Nullable)
            return Sql + (Desc ? " DESC" : "");
        return Sql + (Desc ? " DESC NULLS FIRST" : " NULLS LAST");
    }

    // The steps depend on their order. WHERE comes first because its (+) marks decide the joins,
    // and the joins decide which columns may be NULL before the select list copies their types.
    // Grouping can be checked only once the items are known, and ORDER BY needs the finished
    // output columns.
    TQueryOut Block(TBlock& B, std::vector<TOrderItem>& OrderBy, TScope* Outer, bool Positional,
                    bool Top)
    {
        TScope scope;
        scope.Outer = Outer;
        for (TFromItem& f : B.From)
            scope.Sources.push_back(Source(f));

        // WHERE: each condition joined by AND goes to the ON clause of the table it marks (+).
        std::vector<std::string> where;
        if (B.Where) {
            std::vector<TNode*> conjuncts;
            Conjuncts(*B.Where, conjuncts);
            for (TNode* c : conjuncts) {
                // Fresh sets for each condition, so that a mark is charged to the condition
                // holding it. In A.ID = B.ID(+) AND B.X = 1 the first part goes to B's ON clause,
                // while the second stays in WHERE and filters the joined rows.
                std::set<int> refs, marked;
                TCtx ctx;
                ctx.Scope = &scope;
                ctx.Refs = &refs;
                ctx.Marked = &marked;
                ctx.OuterOk = true;
                TOut o = Condition(*c, ctx);
                if (marked.empty()) {
                    where.push_back(o.Sql);
                    continue;
                }
                size_t start = Tokens[c->FirstToken].Offset;
                if (marked.size() > 1)
                    throw EOra(1468, {}, start);
                int m = *marked.begin();
                TSource& src = scope.Sources[static_cast<size_t>(m)];
                // Each other table in a marked condition becomes the parent. A condition such as
                // B.X(+) = 1 mentions no other table and leaves Parent alone, so B still waits for
                // its real join condition.
                for (int r : refs) {
                    if (r == m)
                        continue;
                    if (src.Parent != -1 && src.Parent != r)
                        throw EOra(1417, {}, start);
                    src.Parent = r;
                }
                src.On.push_back(o.Sql);
            }
        }
        // Has to run after the whole WHERE is sorted into marked and unmarked conditions, and
        // before the WHERE text is built, since it may move conditions back into that list.
        std::string from = FromClause(scope, where, B.Offset);

        // The columns of an outer-joined table may be NULL whatever their constraints say.
        for (TSource& src : scope.Sources)
            if (!src.On.empty())
                for (TColumnDesc& c : src.Columns)
                    c.Nullable = true;

        TQueryOut out;
        out.Offset = B.Offset;
        std::vector<TOut> items;
        // Lets ORDER BY match explicit aliases only. An item without one is resolved as an
        // ordinary expression over the FROM list instead.
        std::vector<bool> aliased;
        std::vector<std::string> stored; // the column each item reads, "" for an expression
        // The cursor columns' hidden values: their entry in Cursors, their SQL.
        std::vector<std::pair<size_t, std::vector<std::string>>> hidden;
        bool withCursors = Cursors && CursorBlocks.count(&B);
        for (TSelectItem& item : B.Items) {
            if (!item.Expr) {
                // A bare * must be the only item, while a qualified one such as T.* may stand
                // among others.
                if (B.Items.size() > 1 && item.StarQualifier.empty())
                    throw EOra(923, {}, item.Offset);
                bool found = false;
                for (size_t s = 0; s < scope.Sources.size(); ++s) {
                    TSource& src = scope.Sources[s];
                    if (!item.StarQualifier.empty() && src.Qualifier != item.StarQualifier)
                        continue;
                    found = true;
                    for (const TColumnDesc& c : src.Columns) {
                        // An inline view's columns of one name cannot be told apart.
                        for (const TColumnDesc& other : src.Columns)
                            if (&other != &c && other.Name == c.Name && !src.Table)
                                throw EOra(918, {}, item.Offset);
                        TOut o;
                        // Written exactly as Name writes a column, because the grouping check and
                        // the ORDER BY check of DISTINCT compare expressions by their SQL text.
                        o.Sql = src.Alias + "." + SqliteName(c.Name);
                        o.Type = c;
                        o.Free.push_back({o.Sql, item.Offset});
                        if (B.Distinct && c.Type == dtLong)
                            throw EOra(997, {}, item.Offset);
                        items.push_back(o);
                        aliased.push_back(false);
                        stored.push_back(c.Name);
                    }
                }
                if (!found)
                    throw EOra(904, {QuotedParts({item.StarQualifier})}, item.Offset);
                continue;
            }
            TCtx ctx;
            ctx.Scope = &scope;
            ctx.Aggregates = true;
            ctx.LongOk = !B.Distinct;
            // Subqueries in conditions and in CURSOR come with an outer scope, so NEXTVAL and
            // CURRVAL inside them raise 2287.
            ctx.SequenceOk = Top && Outer == nullptr;
            TOut o;
            if (withCursors && item.Expr->Kind == TNode::nCursor) {
                // Rows told apart or locked by a cursor are not offered.
                bool locking = (Locking && Locking->Query->Block.get() == &B) || Reading == &B;
                if (B.Distinct || locking)
                    throw EOra(3001, {}, item.Offset);
                // The entry is added first and filled through the reference. Each one keeps its
                // cursor's index in Cursors, so the hidden columns can be placed later, once the
                // number of visible items is known.
                hidden.emplace_back();
                o = CursorItem(*item.Expr, scope, items.size(), hidden.back());
            } else
                o = Expr(*item.Expr, ctx);
            // The column's name is the alias, else the name of a plain column, else one made from
            // the item's own tokens. It is set before the item is stored, as it becomes both the
            // described name and the SQL alias.
            if (item.HasAlias)
                o.Type.Name = item.Alias;
            else if (o.ColumnRef)
                o.Type.Name = o.ColumnName;
            else
                o.Type.Name = ExpressionName(Text, Tokens, item.FirstToken, item.EndToken);
            items.push_back(o);
            aliased.push_back(item.HasAlias);
            stored.push_back(o.ColumnRef ? o.ColumnName : std::string());
        }


        // Grouping.
        std::set<std::string> groups;
        std::string groupSql;
        // An expression counts as grouped when its emitted SQL equals that of a GROUP BY item, so
        // UPPER(A) in both lists passes because both become the same ora_upper call. The context
        // leaves Aggregates off, so a group function here raises 934.
        for (TNodePtr& g : B.GroupBy) {
            TCtx ctx;
            ctx.Scope = &scope;
            TOut o = Expr(*g, ctx);
            groups.insert(o.Sql);
            groupSql += (groupSql.empty() ? " GROUP BY " : ", ") + o.Sql;
        }
        std::string having;
        // A copy, so that HAVING can go through the same grouping check without becoming a select
        // item.
        std::vector<TOut> checked = items;
        if (B.Having) {
            TCtx ctx;
            ctx.Scope = &scope;
            ctx.Aggregates = true;
            TOut o = Condition(*B.Having, ctx);
            having = " HAVING " + o.Sql;
            checked.push_back(o);
        }
        // HAVING or one aggregate in the select list is enough to make the block grouped. Without
        // GROUP BY the set of groups is empty, so SELECT A, COUNT(*) fails on A with 937.
        bool grouped = !B.GroupBy.empty() || B.Having;
        for (const TOut& o : items)
            grouped = grouped || o.Aggregate;
        if (grouped)
            for (const TOut& o : checked)
                CheckGrouped(o, groups, B.GroupBy.empty());

        // The select list.
        std::string select = B.Distinct ? "SELECT DISTINCT " : "SELECT ";
        for (size_t i = 0; i < items.size(); ++i) {
            std::string alias = Positional ? SqliteName(std::to_string(i + 1)) : SqliteName(items[i].Type.Name);
            select += (i ? ", " : "") + items[i].Sql + " AS " + alias;
            out.Columns.push_back(items[i].Type);
            out.Untyped.push_back(items[i].Untyped);
        }
        // The hidden rowid column comes after the visible ones, whose positions ORDER BY and the
        // callers use.
        if ((Locking && Locking->Query->Block.get() == &B) || Reading == &B)
            select += Lock(B, scope, grouped, stored);
        // HiddenAt is counted from the visible items alone. That holds because a block which
        // receives Lock's rowid column has already refused CURSOR items. With 3 items and two
        // cursors reading 2 and 1 outer values, the cursors start at 3 and 5.
        for (size_t i = 0, at = items.size(); i < hidden.size(); ++i) {
            (*Cursors)[hidden[i].first].HiddenAt = at;
            for (const std::string& sql : hidden[i].second)
                select += ", " + sql;
            at += hidden[i].second.size();
        }

        std::string order;
        for (TOrderItem& item : OrderBy) {
            // A position or an alias is emitted as an ordinal, which SQLite reads as the output
            // column. Anything else is translated over the FROM list and, in a grouped block, has
            // to pass the grouping check like a select item.
            size_t pos = OrderPosition(item, out.Columns, &aliased);
            std::string term;
            TColumnDesc type;
            if (pos) {
                term = std::to_string(pos);
                type = out.Columns[pos - 1];
                if (type.Type == dtLong)
                    throw EOra(997, {}, item.Offset);
                if (type.Type == dtCursor)
                    throw EOra(3001, {}, item.Offset);
            } else {
                TCtx ctx;
                ctx.Scope = &scope;
                ctx.Aggregates = grouped;
                TOut o = Expr(*item.Expr, ctx);
                if (grouped)
                    CheckGrouped(o, groups, B.GroupBy.empty());
                // After DISTINCT a row no longer stands for one source row, so a sort expression
                // must be among the selected ones. They are compared by SQL text.
                if (B.Distinct) {
                    bool listed = false;
                    for (const TOut& i : items)
                        listed = listed || i.Sql == o.Sql;
                    if (!listed)
                        throw EOra(1791, {}, item.Offset);
                }
                term = o.Sql;
                type = o.Type;
            }
            order += (order.empty() ? " ORDER BY " : ", ") + OrderTerm(term, item.Desc, type);
        }

        out.Sql = select + " FROM " + from;
        if (!where.empty())
            out.Sql += " WHERE " + Joined(where, " AND ");
        out.Sql += groupSql + having + order;
        return out;
    }

    // The checks of FOR UPDATE on the statement's block; over one table, the rows' ids as a
    // last, hidden column, for the LOB locators that write to the row.
    std::string Lock(TBlock& B, TScope& Scope, bool Grouped, const std::vector<std::string>& Stored)
    {
        // When the rows are only read, DISTINCT or grouping just means that no row ids are
        // available. With FOR UPDATE the same case is error 1786, as there is no single row to
        // lock.
        if (!Locking) {
            if (B.Distinct || Grouped)
                return std::string();
        } else {
            if (B.Distinct || Grouped)
                throw EOra(1786, {}, Locking->ForUpdateOffset);
            // The OF list is checked, not used further: each entry must resolve to a plain column
            // of the block.
            for (TNodePtr& column : Locking->ForUpdateOf) {
                TCtx ctx;
                ctx.Scope = &Scope;
                if (!Expr(*column, ctx).ColumnRef)
                    throw EOra(904, {QuotedParts(column->Parts)}, column->Offset);
            }
            Locked.ForUpdate = true;
            Locked.NoWait = Locking->NoWait;
        }
        // A join, a view or an inline view gives no rowid column and no table, though the FOR
        // UPDATE and NOWAIT flags above are already recorded.
        if (Scope.Sources.size() != 1 || !Scope.Sources.front().Table)
            return std::string();
        const TSource& src = Scope.Sources.front();
        Locked.Table = src.Sqlite;
        // Runs parallel to the select items, with an empty string where an item is an expression,
        // so the index of an output column also finds the stored column behind it.
        for (const std::string& name : Stored)
            Locked.Columns.push_back(name.empty() ? name : SqliteName(name));
        return ", " + src.Alias + ".rowid";
    }

    // A CURSOR(subquery) item: a NULL column here, the subquery compiled beside the query.
    // Hidden gets the entry in Cursors and the outer values the subquery reads.
    TOut CursorItem(TNode& N, TScope& Scope, size_t Column,
                    std::pair<size_t, std::vector<std::string>>& Hidden)
    {
        // The boundary scope holds no tables, only the link. A name searched outwards passes
        // through it, and that is how Name learns that the value has to be handed in as a
        // placeholder instead of read directly.
        TCursorLink link;
        link.FirstSlot = Binds.size();
        TScope boundary;
        boundary.Link = &link;
        boundary.Outer = &Scope;
        TNestedQuery q;
        q.Column = Column;
        // The second token after the start is the subquery's first, past CURSOR and its
        // parenthesis, and the last token is the closing one. CURSOR( SELECT 1 FROM DUAL )
        // therefore gives SELECT 1 FROM DUAL once the trailing blanks are cut.
        size_t from = Tokens[N.FirstToken + 2].Offset, to = Tokens[N.EndToken - 1].Offset;
        q.Text = Text.substr(from, to - from);
        while (!q.Text.empty() && strchr(" \t\r\n", q.Text.back()))
            q.Text.pop_back();
        // A subquery that is a single block may hold cursors in turn; the members of a set
        // operation are not registered and may not.
        if (N.Query->Block)
            CursorBlocks.insert(N.Query->Block.get());
        std::vector<TNestedQuery>* outer = Cursors;
        // Cursors found inside the subquery belong to its own list. The pointer is put back before
        // the index below is taken, otherwise this cursor would be filed under itself.
        Cursors = &q.Nested;
        TQueryOut sub = Query(*N.Query, &boundary, false, true);
        Cursors = outer;
        q.Sql = sub.Sql;
        q.Columns = sub.Columns;
        q.Hidden = link.Hidden.size();
        // The index is read before the push, when the list's size equals the position the new
        // entry will get.
        Hidden.first = Cursors->size();
        Hidden.second = link.Hidden;
        Cursors->push_back(std::move(q));
        TOut o;
        // The NULL keeps the column's place, so the positions of the items after it stay right.
        // Free passes on the outer columns the subquery reads, so a grouped outer block checks
        // them too.
        o.Sql = "NULL";
        o.Type.Type = dtCursor;
        o.Type.Size = 0;
        o.Free = link.Free;
        return o;
    }

    static void Conjuncts(TNode& N, std::vector<TNode*>& Out)
    {
        // Nested ANDs are flattened into one list. An OR is kept whole, so a (+) inside it is met
        // with UnderOrIn set and refused.
        if (N.Kind == TNode::nAnd) {
            for (TNodePtr& a : N.Args)
                Conjuncts(*a, Out);
        } else
            Out.push_back(&N);
    }

    // Parts[From, To) joined by Op in halves, so that SQLite's expression tree (no deeper than
    // 1000) grows with the logarithm of a long chain's length.
    static std::string Joined(const std::vector<std::string>& Parts, size_t From, size_t To, const char* Op)
    {
        // Four parts become ((a AND b) AND (c AND d)). The range must not be empty, since halving
        // it would never end; the overload below answers an empty list itself.
        if (To - From == 1)
            return Parts[From];
        size_t middle = From + (To - From) / 2;
        return "(" + Joined(Parts, From, middle, Op) + Op + Joined(Parts, middle, To, Op) + ")";
    }
    static std::string Joined(const std::vector<std::string>& Parts, const char* Op)
    {
        return Parts.empty() ? std::string() : Joined(Parts, 0, Parts.size(), Op);
    }

    // Tables joined by commas first, then each outer-joined table after the table it joins.
    static std::string FromClause(TScope& Scope, std::vector<std::string>& Where, size_t Offset)
    {
        std::vector<TSource>& s = Scope.Sources;
        std::string from;
        bool any = false;
        // Unmarked tables come first because an outer join's ON clause may only use tables already
        // to its left.
        for (TSource& src : s)
            if (src.On.empty()) {
                from += (any ? ", " : "") + src.From;
                any = src.Joined = true;
            }
        // When each table is marked there is nothing to join to, so the first one is taken as the
        // driving table and its conditions become plain WHERE conditions.
        if (!any) {
            // Only marked tables: the first one is the inner one, its marks mean nothing.
            TSource& first = s.front();
            from = first.From;
            first.Joined = true;
            Where.insert(Where.end(), first.On.begin(), first.On.end());
        }
        // Each pass adds the tables whose parent is already placed. With C joined to B and B to A,
        // listed in that order, the first pass skips C and adds B, and the second adds C. A pass
        // that adds nothing while tables remain means they wait for each other, which is error
        // 1417.
        for (size_t done = 0;;) {
            bool progress = false;
            done = 0;
            for (TSource& src : s) {
                if (src.Joined) {
                    ++done;
                    continue;
                }
                if (src.Parent != -1 && !s[static_cast<size_t>(src.Parent)].Joined)
                    continue;
                from += " LEFT JOIN " + src.From + " ON " + Joined(src.On, " AND ");
                src.Joined = progress = true;
                ++done;
            }
            if (done == s.size())
                break;
            if (!progress)
                throw EOra(1417, {}, Offset);
        }
        return from;
    }

    void CheckGrouped(const TOut& O, const std::set<std::string>& Groups, bool NoGroupBy)
    {
        // The whole expression may match a group, as A + 1 does under GROUP BY A + 1. Otherwise
        // each column it uses outside aggregates must be a group itself, so A + 1 also passes
        // under GROUP BY A. The error points at the offending column, not at the expression.
        if (Groups.count(O.Sql))
            return;
        for (const auto& f : O.Free)
            if (!Groups.count(f.first))
                throw EOra(NoGroupBy ? 937 : 979, {}, f.second);
    }

    TSource Source(TFromItem& F)
    {
        TSource src;
        src.Alias = "t" + std::to_string(++AliasCount);
        if (F.Query) {
            // The null outer scope keeps an inline view from seeing its neighbours in the FROM
            // list or the queries around it.
            TQueryOut sub = Query(*F.Query, nullptr, false, true);
            src.From = "(" + sub.Sql + ") AS " + src.Alias;
            src.Columns = sub.Columns;
            src.Qualifier = F.Alias;
            return src;
        }
        TObjectDesc object;
        if (!DescribeObject(Session, F.Owner, F.Name, object, F.Offset))
            throw EOra(942, {}, F.Offset);
        src.Owner = object.Owner;
        src.Name = object.Name;
        // Through a synonym the columns are qualified by the synonym's name.
        src.Qualifier = F.Alias.empty() ? F.Name : F.Alias;
        src.From = object.Sqlite + " AS " + src.Alias;
        src.Sqlite = object.Sqlite;
        src.Columns = object.Columns;
        // An empty owner marks an object of the dictionary. Neither that nor a view offers ROWIDs,
        // row ids for LOB locators or a target for DML.
        src.Table = !object.IsView && !object.Owner.empty();
        src.Object = ObjectNumber(object.Owner, object.Name);
        return src;
    }

    // --- Expressions

    // Some operands are written more than once (a DECODE's expression for each search, a
    // BETWEEN's twice), so nesting them would grow the SQLite text without bound.
    static constexpr size_t kMaxSqlSize = 4u << 20;
    // Called for each finished node and inside the loops that repeat an operand, so the text is
    // stopped near the limit instead of after the next doubling.
    static const std::string& Bounded(const std::string& Sql, size_t Offset)
    {
        if (Sql.size() > kMaxSqlSize)
            throw EOra(3001, {}, Offset);
        return Sql;
    }

    TOut Condition(TNode& N, TCtx Ctx)
    {
        TOut o = ConditionOf(N, Ctx);
        Bounded(o.Sql, N.Offset);
        return o;
    }

    TOut ConditionOf(TNode& N, TCtx Ctx)
    {
        switch (N.Kind) {
        case TNode::nAnd:
        case TNode::nOr: {
            // The flag goes into a copy, so it holds for the operands of this OR and not for
            // conditions beside it.
            TCtx c = Ctx;
            if (N.Kind == TNode::nOr)
                c.UnderOrIn = true;
            TOut r;
            r.Type = NumberType();
            std::vector<std::string> parts;
            for (TNodePtr& arg : N.Args) {
                TOut a = Condition(*arg, c);
                parts.push_back(std::move(a.Sql));
                r.Aggregate = r.Aggregate || a.Aggregate;
                r.Free.insert(r.Free.end(), a.Free.begin(), a.Free.end());
            }
            r.Sql = "(" + Joined(parts, N.Kind == TNode::nAnd ? " AND " : " OR ") + ")";
            return r;
        }
        case TNode::nNot: {
            TOut a = Condition(*N.Args[0], Ctx);
            a.Sql = "(NOT " + a.Sql + ")";
            return a;
        }
        case TNode::nCompare: {
            TOut a = Expr(*N.Args[0], Ctx), b = Expr(*N.Args[1], Ctx);
            // May rewrite the SQL of either operand, so the comparison text is put together only
            // afterwards.
            Comparable(a, b);
            return Merge("(" + a.Sql + " " + N.Text + " " + b.Sql + ")", a, b);
        }
        case TNode::nIsNull: {
            // A LONG can be tested for NULL even where it may not be used as a value.
            TCtx c = Ctx;
            c.LongOk = true;
            TOut a = Expr(*N.Args[0], c);
            a.Sql = "(" + a.Sql + (N.Negated ? " IS NOT NULL)" : " IS NULL)");
            return a;
        }
        case TNode::nBetween: {
            TOut a = Expr(*N.Args[0], Ctx), lo = Expr(*N.Args[1], Ctx), hi = Expr(*N.Args[2], Ctx);
            // The operand is compared with each bound on its own, as the two may ask for different
            // conversions. For a VARCHAR2 column C, C BETWEEN 1 AND '9' tests ora_num(C) >= 1 and
            // plain C <= '9'.
            TOut a2 = a;
            Comparable(a, lo);
            Comparable(a2, hi);
            TOut r = Merge("", a, lo);
            r = Merge("", r, hi);
            r.Sql = std::string(N.Negated ? "(NOT " : "(") + "(" + a.Sql + " >= " + lo.Sql + " AND " +
                    a2.Sql + " <= " + hi.Sql + "))";
            return r;
        }
        case TNode::nInList: {
            TCtx c = Ctx;
            c.UnderOrIn = true;
            TOut a = Expr(*N.Args[0], c);
            std::vector<TOut> list;
            for (size_t i = 1; i < N.Args.size(); ++i)
                list.push_back(Expr(*N.Args[i], c));
            // The whole list converts as its first mismatching member asks; a bind against
            // text decides at run time, so each member then compares on its own.
            TOut probe = a;
            bool each = false;
            for (TOut& e : list) {
                TOut left = a;
                Comparable(left, e);
                if (left.Sql != a.Sql)
                    probe = left;
                // NumberKept is set by the Comparable call just above, so the test cannot come
                // before it.
                each = each || (e.Placeholder >= 0 && Binds[static_cast<size_t>(e.Placeholder)].NumberKept);
            }
            // For a text column C, C IN (:A, :B) becomes two comparisons joined by OR, each with
            // its own CASE on typeof, because one bind may hold a number and the other text. The
            // operand is written out again for each member, hence the size check in the loop.
            if (each) {
                TOut r = a;
                std::string sql;
                for (TOut& e : list) {
                    TOut left = a;
                    Comparable(left, e);
                    sql += (sql.empty() ? "" : " OR ") + left.Sql + " = " + e.Sql;
                    Bounded(sql, N.Offset);
                    r = Merge("", r, e);
                }
                r.Sql = std::string(N.Negated ? "(NOT (" : "((") + sql + "))";
                return r;
            }
            TOut r = probe;
            std::string sql = "(" + probe.Sql + (N.Negated ? " NOT IN (" : " IN (");
            for (size_t i = 0; i < list.size(); ++i) {
                TOut left = probe;
                Comparable(left, list[i]);
                sql += (i ? ", " : "") + list[i].Sql;
                r = Merge("", r, list[i]);
            }
            r.Sql = sql + "))";
            return r;
        }
        case TNode::nInQuery: {
            TCtx c = Ctx;
            c.UnderOrIn = true;
            TOut a = Expr(*N.Args[0], c);
            TQueryOut sub = Query(*N.Query, Ctx.Scope, true, false);
            if (sub.Columns.size() != 1)
                throw EOra(913, {}, N.Offset);
            // The subquery's values convert as a comparison with each of them would.
            TOut value;
            // Stands for the subquery's column while Comparable decides on a conversion. If this
            // text comes back unchanged, the subquery is used as it is. For a number N against a
            // text column it comes back as ora_num(s."1"), and the subquery is wrapped to apply
            // that to each row.
            value.Sql = "s.\"1\"";
            value.Type = sub.Columns[0];
            value.Untyped = sub.Untyped[0];
            TOut left = a;
            Comparable(left, value);
            std::string list = value.Sql == "s.\"1\"" ? sub.Sql
                                                      : "SELECT " + value.Sql + " FROM (" + sub.Sql + ") AS s";
            a.Sql = "(" + left.Sql + (N.Negated ? " NOT IN (" : " IN (") + list + "))";
            return a;
        }
        case TNode::nExists: {
            TQueryOut sub = Query(*N.Query, Ctx.Scope, false, false);
            TOut r;
            r.Sql = "(EXISTS (" + sub.Sql + "))";
            return r;
        }
        case TNode::nLike: {
            // Both sides and the escape character go in as text, so a number or date operand is
            // matched by its default text form.
            TOut a = Expr(*N.Args[0], Ctx), p = Expr(*N.Args[1], Ctx);
            std::string sql = "ora_like(" + AsText(a) + ", " + AsText(p);
            TOut r = Merge("", a, p);
            if (N.Args.size() > 2) {
                TOut e = Expr(*N.Args[2], Ctx);
                sql += ", " + AsText(e);
                r = Merge("", r, e);
            }
            r.Sql = std::string(N.Negated ? "(NOT " : "(") + sql + "))";
            return r;
        }
        default:
            // A value stands where a condition is needed. The error points at the token after it,
            // where an operator was expected.
            throw EOra(920, {}, Tokens[N.EndToken].Offset);
        }
    }

    // Combines what two operands carry for the grouping checks. The result starts as a typed
    // number that is no column, literal or placeholder, so a compound expression is not bound or
    // named like a bare one. Callers that yield text or a date set the type afterwards.
    static TOut Merge(const std::string& Sql, const TOut& A, const TOut& B)
    {
        TOut r;
        r.Sql = Sql;
        r.Type = NumberType();
        r.Aggregate = A.Aggregate || B.Aggregate;
        r.Free = A.Free;
        r.Free.insert(r.Free.end(), B.Free.begin(), B.Free.end());
        return r;
    }

    // Overwrites any earlier use, so when one placeholder node meets several operands the last one
    // decides. NumberKept is cleared here, which is why Comparable sets it only after this call.
    void UseBind(const TOut& P, const TColumnDesc& Type, TBindUse::TMode Mode, uint32_t Object = 0)
    {
        TBindUse& use = Binds[static_cast<size_t>(P.Placeholder)];
        use.Mode = Mode;
        use.Type = Type;
        use.Object = Object;
        use.NumberKept = false;
    }

    // Makes two operands of a comparison comparable as the server compares them.
    void Comparable(TOut& A, TOut& B)
    {
        // With a bind or a literal on the other side, the comparison is done on SQLite's integer
        // rowid and not on the text form, so the row can be looked up directly. A literal that
        // decodes to null becomes NULL, which equals no row. Two ROWID expressions are compared as
        // text, which includes the object number.
        if (!A.RowidSql.empty() || !B.RowidSql.empty()) {
            TOut& r = A.RowidSql.empty() ? B : A;
            TOut& o = A.RowidSql.empty() ? A : B;
            if (o.Placeholder >= 0) {
                UseBind(o, r.Type, TBindUse::buRowid, r.RowidObject);
                r.Sql = r.RowidSql;
            } else if (o.StringLiteral) {
                TValue v = DecodeRowid(o.Literal, r.RowidObject);
                o.Sql = v.IsNull() ? "NULL" : std::to_string(v.Int);
                r.Sql = r.RowidSql;
            }
            return;
        }
        // A NULL literal needs no conversion, and two untyped operands give no type to convert to.
        // A placeholder against a typed operand takes that type when it is bound.
        if (A.Untyped || B.Untyped) {
            TOut& u = A.Untyped ? A : B;
            TOut& t = A.Untyped ? B : A;
            if (u.Placeholder >= 0 && !t.Untyped) {
                UseBind(u, t.Type, TBindUse::buCompare);
                // A number bound against text converts the text side, as a number literal
                // does; which one the bind holds is known only when it runs.
                if (IsText(t.Type)) {
                    Binds[static_cast<size_t>(u.Placeholder)].NumberKept = true;
                    t.Sql = "(CASE WHEN typeof(" + u.Sql + ") IN ('integer', 'real') THEN ora_num(" + t.Sql +
                            ") ELSE " + t.Sql + " END)";
                }
            }
            return;
        }
        // Text gives way to the other type: a VARCHAR2 column compared with 5 is wrapped in
        // ora_num, and one compared with a date in ora_to_date. Two operands of one class stay
        // plain, except that a literal is padded to a CHAR's length, so 'AB' against CHAR(5) gains
        // three blanks and equals the stored value.
        int ca = Class(A.Type), cb = Class(B.Type);
        if (ca == dtNumber && cb == 1)
            B.Sql = "ora_num(" + B.Sql + ")";
        else if (ca == 1 && cb == dtNumber)
            A.Sql = "ora_num(" + A.Sql + ")";
        else if (ca == dtDate && cb == 1)
            B.Sql = "ora_to_date(" + B.Sql + ")";
        else if (ca == 1 && cb == dtDate)
            A.Sql = "ora_to_date(" + A.Sql + ")";
        else if (ca == 3 && cb == 1)
            B.Sql = "ora_store_raw(" + B.Sql + ", 0)";
        else if (ca == 1 && cb == 3)
            A.Sql = "ora_store_raw(" + A.Sql + ", 0)";
        else if (A.Type.Type == dtChar && B.StringLiteral)
            B.Sql = SqliteLiteral(Padded(B.Literal, A.Type.Size));
        else if (B.Type.Type == dtChar && A.StringLiteral)
            A.Sql = SqliteLiteral(Padded(A.Literal, B.Type.Size));
    }

    // A longer string is returned whole. Cutting it would make it equal to a CHAR value it differs
    // from.
    static std::string Padded(const std::string& S, size_t Size)
    {
        return S.size() < Size ? S + std::string(Size - S.size(), ' ') : S;
    }

    static std::string AsText(const TOut& O)
    {
        // An untyped operand is passed on bare, because whether a bind holds text or a number is
        // known only when it runs. RAW and ROWID values also go through unchanged.
        if (O.Untyped || IsText(O.Type))
            return O.Sql;
        if (O.Type.Type == dtDate)
            return "ora_to_char_date(" + O.Sql + ")";
        if (O.Type.Type == dtNumber)
            return "ora_to_char_num(" + O.Sql + ")";
        return O.Sql;
    }
    static std::string AsNumber(const TOut& O)
    {
        // Converts text alone. The same goes for AsDate, so an operand of another type reaches the
        // called function as it is.
        return !O.Untyped && IsText(O.Type) ? "ora_num(" + O.Sql + ")" : O.Sql;
    }
    static std::string AsDate(const TOut& O)
    {
        return !O.Untyped && IsText(O.Type) ? "ora_to_date(" + O.Sql + ")" : O.Sql;
    }

    TOut Expr(TNode& N, TCtx Ctx)
    {
        TOut o = ExprOf(N, Ctx);
        Bounded(o.Sql, N.Offset);
        return o;
    }

    TOut ExprOf(TNode& N, TCtx Ctx)
    {
        TOut o;
        switch (N.Kind) {
        case TNode::nNumber:
            o.Sql = NumberLiteral(N);
            o.Type = NumberType();
            return o;
        case TNode::nString:
            o.Sql = SqliteLiteral(N.Text);
            // A string literal is a CHAR of its own length, which shows in set operations: 'A'
            // with 'B' stays CHAR(1), while 'A' with 'BCD' gives VARCHAR2(3).
            o.Type = TextType(N.Text.size(), dtChar);
            o.StringLiteral = true;
            o.Literal = N.Text;
            return o;
        case TNode::nNull:
            o.Sql = "NULL";
            // Size 0, so that a NULL does not widen the result of the CASE, DECODE or NVL it
            // appears in.
            o.Type = TextType(0);
            o.Untyped = true;
            return o;
        case TNode::nPlaceholder:
            o.Sql = "?" + std::to_string(N.Placeholder + 1);
            // The value's length is unknown at this point, so the widest text is assumed.
            o.Type = TextType(4000);
            o.Untyped = true;
            o.Placeholder = N.Placeholder;
            return o;
        case TNode::nName:
            return Name(N, Ctx);
        case TNode::nCall:
            return Call(N, Ctx);
        case TNode::nUnary: {
            TCtx c = Ctx;
            c.LongOk = false;
            TOut a = Expr(*N.Args[0], c);
            // A unary plus changes nothing, so the operand is returned with all that is known of
            // it, its column name included.
            if (N.Text == "+")
                return a;
            // A literal is negated in place and stays a constant for SQLite; anything else goes
            // through the registered function.
            if (N.Args[0]->Kind == TNode::nNumber)
                a.Sql = "(-" + a.Sql + ")";
            else
                a.Sql = "ora_neg(" + a.Sql + ")";
            if (a.Type.Type != dtNumber || a.Untyped)
                a.Type = NumberType();
            a.Untyped = false;
            // The result is no longer the column or the bind itself. Left set, the column would
            // lend its name to the output, and the placeholder would be bound as the other side's
            // type.
            a.ColumnRef = false;
            a.Placeholder = -1;
            return a;
        }
        case TNode::nBinary: {
            TCtx c = Ctx;
            c.LongOk = false;
            TOut a = Expr(*N.Args[0], c), b = Expr(*N.Args[1], c);
            TOut r = Merge("", a, b);
            if (N.Text == "||") {
                r.Sql = "ora_concat(" + ConcatOperand(a) + ", " + ConcatOperand(b) + ")";
                // The size is the sum of both text sizes: a NUMBER joined to a VARCHAR2(10) gives
                // 40 + 10, so VARCHAR2(50).
                r.Type = TextType(TextSize(a.Type) + TextSize(b.Type));
                return r;
            }
            // An untyped operand never counts as a date, whatever it is bound to later. A date
            // plus a number works in either order, a date minus a number adds the negated number,
            // and the difference of two dates is a NUMBER.
            bool da = !a.Untyped && a.Type.Type == dtDate, db = !b.Untyped && b.Type.Type == dtDate;
            r.Type = NumberType();
            if (N.Text == "+" && (da || db)) {
                r.Sql = "ora_date_add(" + (da ? a.Sql : b.Sql) + ", " + AsNumber(da ? b : a) + ")";
                r.Type = DateType();
            } else if (N.Text == "-" && da && db) {
                r.Sql = "ora_date_diff(" + a.Sql + ", " + b.Sql + ")";
            } else if (N.Text == "-" && da) {
                r.Sql = "ora_date_add(" + a.Sql + ", ora_neg(" + b.Sql + "))";
                r.Type = DateType();
            } else {
                const char* f = N.Text == "+" ? "ora_add" : N.Text == "-" ? "ora_sub" : N.Text == "*" ? "ora_mul" : "ora_div";
                r.Sql = std::string(f) + "(" + a.Sql + ", " + b.Sql + ")";
            }
            return r;
        }
        case TNode::nCase:
            return Case(N, Ctx);
        case TNode::nCursor:
            // Reached for a CURSOR anywhere but directly in the select list of a block registered
            // for it.
            throw EOra(22902, {}, N.Offset);
        case TNode::nSubquery: {
            // SQLite would take the first of several rows; the server refuses them (ORA-01427).
            TQueryOut sub = Query(*N.Query, Ctx.Scope, true, false);
            if (sub.Columns.size() != 1)
                throw EOra(913, {}, N.Offset);
            o.Sql = "(SELECT ora_single_row(s.\"1\") FROM (" + sub.Sql + ") AS s)";
            o.Type = sub.Columns[0];
            // A subquery that finds no row yields NULL, even over a NOT NULL column.
            o.Type.Nullable = true;
            return o;
        }
        default:
            // A condition where a value belongs.
            throw EOra(N.Kind == TNode::nCompare ? 923 : 936, {}, N.Offset);
        }
    }

    static std::string ConcatOperand(const TOut& O)
    {
        // Only dates need their text form made here; a number is handed to ora_concat as it is.
        return !O.Untyped && O.Type.Type == dtDate ? "ora_to_char_date(" + O.Sql + ")" : O.Sql;
    }

    // A number as written: an integer while within 64 bits, else a real of at most 15
    // significant digits; more digits the stand-in cannot hold exactly.
    static std::string NumberLiteral(const TNode& N)
    {
        // Zeros at both ends do not count as significant: 1200 has two such digits, and so has
        // 0.0012.
        const std::string& t = N.Text;
        bool plain = t.find_first_of(".eE") == std::string::npos;
        std::string mantissa = t.substr(0, t.find_first_of("eE"));
        std::string digits;
        for (char c : mantissa)
            if (c != '.')
                digits += c;
        size_t b = digits.find_first_not_of('0');
        size_t e = digits.find_last_not_of('0');
        size_t significant = b == std::string::npos ? 0 : e - b + 1;
        if (plain) {
            std::string v = b == std::string::npos ? "0" : digits.substr(b);
            // Eighteen digits fit a signed 64-bit integer whatever they are. A longer number with
            // few significant digits, such as 1 followed by 20 zeros, is written with .0 so that
            // SQLite reads it as a real.
            if (v.size() <= 18)
                return v;
            if (significant > 15)
                throw EOra(3001, {}, N.Offset);
            return v + ".0";
        }
        if (significant > 15)
            throw EOra(3001, {}, N.Offset);
        double d = strtod(t.c_str(), nullptr);
        // A value with a point or exponent that is whole becomes an integer again, so 1e3 gives
        // 1000 and 2.0 gives 2. The bound keeps this within the whole numbers a double holds
        // exactly.
        if (d == static_cast<double>(static_cast<long long>(d)) && d > -9e15 && d < 9e15)
            return std::to_string(static_cast<long long>(d));
        char buf[40];
        snprintf(buf, sizeof buf, "%.15g", d);
        std::string r = buf;
        if (r.find_first_of(".e") == std::string::npos)
            r += ".0";
        return r;
    }

    // A column, a pseudo-column or a sequence's value.
    TOut Name(TNode& N, TCtx Ctx)
    {
        const std::vector<std::string>& p = N.Parts;
        std::string last = p.back();
        std::vector<std::string> qualifier(p.begin(), p.end() - 1);
        int depth = 0;
        std::vector<TCursorLink*> crossed; // the CURSOR subqueries the name reads out of
        // Searches from the innermost block outwards and stops at the first one that has the name,
        // so an inner column hides an outer one and ambiguity is an error only within one block.
        // Pseudo-columns come after the loop, so a real column called USER wins over the session's
        // user.
        for (TScope* scope = Ctx.Scope; scope; scope = Outward(scope, crossed), ++depth) {
            int found = -1;
            size_t column = 0;
            for (size_t s = 0; s < scope->Sources.size(); ++s) {
                const TSource& src = scope->Sources[s];
                if (!Qualifies(src, qualifier))
                    continue;
                if (last == "ROWID" && !qualifier.empty()) {
                    found = static_cast<int>(s);
                    // SIZE_MAX marks a ROWID, which has no index in Columns.
                    column = SIZE_MAX;
                    break;
                }
                for (size_t c = 0; c < src.Columns.size(); ++c)
                    if (src.Columns[c].Name == last) {
                        if (found != -1)
                            throw EOra(918, {}, N.Offset);
                        found = static_cast<int>(s);
                        column = c;
                    }
            }
            // Without a qualifier, ROWID is accepted only where the block has a single source;
            // otherwise the search goes on outwards.
            if (found == -1 && last == "ROWID" && qualifier.empty() && scope->Sources.size() == 1) {
                found = 0;
                column = SIZE_MAX;
            }
            if (found == -1)
                continue;
            const TSource& src = scope->Sources[static_cast<size_t>(found)];
            // Only the block's own tables can become the parent of an outer join. A column of an
            // enclosing query is a constant as far as this join goes.
            if (depth == 0 && Ctx.Refs)
                Ctx.Refs->insert(found);
            if (N.Outer) {
                if (!Ctx.OuterOk || depth > 0)
                    throw EOra(936, {}, N.Offset);
                if (Ctx.UnderOrIn)
                    throw EOra(1719, {}, N.Offset);
                Ctx.Marked->insert(found);
            }
            TOut o;
            if (column == SIZE_MAX) {
                if (!src.Table)
                    throw EOra(3001, {}, N.Offset);
                // The rowid is kept beside the text form built from it: the select list shows the
                // ora_rowid text, while comparisons and the grouping check use the integer.
                o.RowidSql = src.Alias + ".rowid";
                o.RowidObject = src.Object;
                o.Sql = "ora_rowid(" + std::to_string(src.Object) + ", " + o.RowidSql + ")";
                o.Type = TextType(18);
                o.Type.Type = dtRowid;
                o.ColumnRef = true;
                o.ColumnName = "ROWID";
            } else {
                o.Sql = src.Alias + "." + SqliteName(last);
                o.Type = src.Columns[column];
                o.ColumnRef = true;
                o.ColumnName = last;
                if (o.Type.Type == dtLong && !Ctx.LongOk)
                    throw EOra(997, {}, N.Offset);
            }
            // Columns of an enclosing block are fixed while this block runs, so they need no place
            // in its GROUP BY.
            if (depth == 0 && !Ctx.InAggregate)
                o.Free.push_back({o.RowidSql.empty() ? o.Sql : o.RowidSql, N.Offset});
            // A value of an outer query's row, handed in through each cursor in between.
            for (size_t k = crossed.size(); k-- > 0;)
                o.Sql = crossed[k]->Correlate(o.Sql, N.Offset, k + 1 == crossed.size());
            // The alias behind RowidSql does not exist in the cursor's own statement. From here on
            // the value is a placeholder holding the ROWID's text, and comparing it as an integer
            // would name an unknown table.
            if (!crossed.empty())
                o.RowidSql.clear();
            return o;
        }
        if (N.Outer)
            throw EOra(904, {QuotedParts(p)}, N.Offset);
        if (p.size() == 1 && last == "SYSDATE") {
            TOut o;
            o.Sql = "ora_sysdate()";
            o.Type = DateType();
            return o;
        }
        if (p.size() == 1 && last == "USER") {
            TOut o;
            // Put in as a literal, so the statement keeps the user the session had when it was
            // translated.
            o.Sql = SqliteLiteral(Session.User);
            o.Type = TextType(30);
            return o;
        }
        if (p.size() >= 2 && (last == "NEXTVAL" || last == "CURRVAL"))
            return Sequence(N, Ctx);
        throw EOra(904, {QuotedParts(p)}, N.Offset);
    }

    static TScope* Outward(TScope* Scope, std::vector<TCursorLink*>& Crossed)
    {
        // A link is noted when the search leaves its boundary scope, so the list runs from the
        // innermost cursor to the outermost. Name hands the value in from the other end, because
        // each inner cursor reads the placeholder of the one around it.
        if (Scope->Link)
            Crossed.push_back(Scope->Link);
        return Scope->Outer;
    }

    static bool Qualifies(const TSource& Src, const std::vector<std::string>& Q)
    {
        if (Q.empty())
            return true;
        if (Q.size() == 1)
            return Src.Qualifier == Q[0];
        // The owner.table form works only while no alias has replaced the table's name: with FROM
        // A.T X, the name X.C is found and A.T.C is not.
        return Src.Owner == Q[0] && Src.Name == Q[1] && Src.Qualifier == Src.Name;
    }

    TOut Sequence(TNode& N, TCtx Ctx)
    {
        const std::vector<std::string>& p = N.Parts;
        std::string owner = p.size() == 3 ? p[0] : Session.User;
        std::string name = p[p.size() - 2];
        if (!SequenceExists(Session, owner, name))
            throw EOra(2289, {}, N.Offset);
        // Checked after the sequence's existence, so an unknown sequence is reported as 2289 even
        // where none would be allowed.
        if (!Ctx.SequenceOk)
            throw EOra(2287, {}, N.Offset);
        TOut o;
        o.Sql = std::string(p.back() == "NEXTVAL" ? "ora_nextval(" : "ora_currval(") +
                SqliteLiteral(owner) + ", " + SqliteLiteral(name) + ")";
        o.Type = NumberType();
        // The server names the column NEXTVAL or CURRVAL, as a column of the sequence.
        o.ColumnRef = true;
        o.ColumnName = p.back();
        return o;
    }

    // --- Functions

    struct TFunction
    {
        const char* Name;
        const char* Sql;
        int Min, Max;
        const char* Args; // per argument: s text, n number, d date, any other: as it is
        char Result;      // s text (as the first argument's size), n number, d date, p padded
                          // to the second argument, r replaced
    };

    TOut Call(TNode& N, TCtx Ctx)
    {
        // Args needs a letter for each argument up to Max, as it is indexed by position once Arity
        // has passed. Functions whose result depends on the type of an argument, such as NVL,
        // TO_CHAR and ROUND, are dealt with before this table is searched.
        static const TFunction kFunctions[] = {
            {"UPPER", "ora_upper", 1, 1, "s", 's'},
            {"LOWER", "ora_lower", 1, 1, "s", 's'},
            {"LENGTH", "ora_length", 1, 1, "s", 'n'},
            {"LENGTHB", "ora_lengthb", 1, 1, "s", 'n'},
            {"SUBSTR", "ora_substr", 2, 3, "snn", 's'},
            {"SUBSTRB", "ora_substrb", 2, 3, "snn", 's'},
            {"INSTR", "ora_instr", 2, 4, "ssnn", 'n'},
            {"LPAD", "ora_lpad", 2, 3, "sns", 'p'},
            {"RPAD", "ora_rpad", 2, 3, "sns", 'p'},
            {"LTRIM", "ora_ltrim", 1, 2, "ss", 's'},
            {"RTRIM", "ora_rtrim", 1, 2, "ss", 's'},
            {"TRIM", "ora_trim", 3, 3, "sss", 's'},
            {"REPLACE", "ora_replace", 2, 3, "sss", 'r'},
            {"MOD", "ora_mod", 2, 2, "nn", 'n'},
            {"ABS", "ora_abs", 1, 1, "n", 'n'},
            {"TO_NUMBER", "ora_to_number", 1, 2, "ss", 'n'},
            {"TO_DATE", "ora_to_date", 1, 2, "ss", 'd'},
        };
        const std::string& name = N.Text;
        TCtx c = Ctx;
        c.LongOk = false;
        // Branches off before the arguments are translated, since those of a group function need a
        // context of their own.
        if (name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX")
            return Aggregate(N, c);
        if (N.Star || N.Distinct)
            throw EOra(N.Star ? 936 : 3001, {}, N.Offset);
        std::vector<TOut> args;
        for (TNodePtr& a : N.Args)
            args.push_back(Expr(*a, c));
        TOut r;
        // Gathers the aggregate flag and the free columns of all arguments into the result, which
        // each branch below then completes with its SQL and type.
        for (const TOut& a : args)
            r = Merge("", r, a);
        r.Type = NumberType();
        if (name == "DECODE")
            return Decode(N, args, r);
        if (name == "NVL") {
            Arity(N, 2, 2);
            TOut a = args[0], b = args[1];
            // The first argument sets the type unless it is untyped, when the second does. NVL
            // over a NUMBER with '0' becomes coalesce with ora_num('0') and stays a NUMBER.
            bool text = a.Untyped ? IsText(b.Type) || b.Untyped : IsText(a.Type);
            if (a.Untyped && !b.Untyped)
                r.Type = b.Type;
            else
                r.Type = a.Type;
            if (text) {
                r.Type = TextType(std::max(TextSize(a.Type), TextSize(b.Type)));
                r.Sql = "coalesce(" + AsText(a) + ", " + AsText(b) + ")";
            } else if (!a.Untyped && a.Type.Type == dtNumber)
                r.Sql = "coalesce(" + a.Sql + ", " + AsNumber(b) + ")";
            else if (!a.Untyped && a.Type.Type == dtDate)
                r.Sql = "coalesce(" + a.Sql + ", " + AsDate(b) + ")";
            else
                r.Sql = "coalesce(" + a.Sql + ", " + b.Sql + ")";
            r.Type.Nullable = true;
            r.Type.Name.clear();
            return r;
        }
        if (name == "TO_CHAR") {
            Arity(N, 1, 2);
            const TOut& a = args[0];
            // Known only for a literal. A date result is given three times the format's length,
            // since an element can yield more than it is written with, as DAY gives WEDNESDAY;
            // 'YYYY-MM-DD' gives 30. A format that is not a literal gives 4000.
            size_t format = args.size() > 1 && args[1].StringLiteral ? args[1].Literal.size() : 0;
            std::string fmt = args.size() > 1 ? ", " + args[1].Sql : "";
            if (!a.Untyped && a.Type.Type == dtDate) {
                r.Sql = "ora_to_char_date(" + a.Sql + fmt + ")";
                r.Type = TextType(args.size() == 1 ? 8 : format ? 3 * format : 4000);
            } else if (a.Untyped && args.size() == 1) {
                // A bound value: its text, or a number's text form.
                r.Sql = "ora_concat(" + a.Sql + ", NULL)";
                r.Type = TextType(4000);
            } else if (a.Untyped || a.Type.Type == dtNumber || args.size() > 1) {
                r.Sql = "ora_to_char_num(" + AsNumber(a) + fmt + ")";
                r.Type = TextType(std::max<size_t>(40, format + 2));
            } else {
                r.Sql = a.Sql;
                r.Type = TextType(TextSize(a.Type));
            }
            return r;
        }
        if (name == "ROUND" || name == "TRUNC") {
            Arity(N, 1, 2);
            std::string f = name == "ROUND" ? "ora_round" : "ora_trunc";
            bool date = !args[0].Untyped && args[0].Type.Type == dtDate;
            // A date argument selects the _date variant, so TRUNC(SYSDATE) becomes
            // ora_trunc_date(ora_sysdate()). Its second argument is then a format and is passed as
            // text, where a number takes a count of digits.
            r.Sql = f + (date ? "_date(" + args[0].Sql : "(" + AsNumber(args[0]));
            if (args.size() > 1)
                r.Sql += ", " + (date ? AsText(args[1]) : AsNumber(args[1]));
            r.Sql += ")";
            r.Type = date ? DateType() : NumberType();
            return r;
        }
        for (const TFunction& f : kFunctions) {
            if (name != f.Name)
                continue;
            Arity(N, f.Min, f.Max);
            r.Sql = std::string(f.Sql) + "(";
            for (size_t i = 0; i < args.size(); ++i) {
                char kind = f.Args[i];
                r.Sql += (i ? ", " : "") +
                         (kind == 's' ? AsText(args[i]) : kind == 'n' ? AsNumber(args[i]) : args[i].Sql);
            }
            r.Sql += ")";
            size_t size = TextSize(args[0].Type);
            switch (f.Result) {
            case 'n': r.Type = NumberType(); break;
            case 'd': r.Type = DateType(); break;
            case 'p': {
                // The length can be told from a literal alone: LPAD(C, 10) is VARCHAR2(10), while
                // a computed length leaves 4000.
                size_t n = 4000;
                if (N.Args[1]->Kind == TNode::nNumber)
                    n = static_cast<size_t>(std::max(0.0, strtod(N.Args[1]->Text.c_str(), nullptr)));
                r.Type = TextType(n);
                break;
            }
            case 'r':
                // The result can outgrow its source only by a longer replacement. REPLACE(C, 'ab',
                // 'x') and the form with two arguments keep the source's size.
                if (args.size() > 2 && !(args[2].StringLiteral && args[1].StringLiteral &&
                                         args[2].Literal.size() <= args[1].Literal.size()) &&
                    !args[2].Untyped)
                    size = 4000;
                r.Type = TextType(size);
                break;
            default: r.Type = TextType(size);
            }
            return r;
        }
        // An empty LOB exists only as a value stored into a LOB column.
        if (name == "EMPTY_CLOB" || name == "EMPTY_BLOB")
            throw EOra(3001, {}, N.Offset);
        throw EOra(904, {QuotedParts({name})}, N.Offset);
    }

    static void Arity(const TNode& N, size_t Min, size_t Max)
    {
        if (N.Args.size() < Min || N.Args.size() > Max)
            throw EOra(909, {}, N.Offset);
    }

    TOut Aggregate(TNode& N, TCtx Ctx)
    {
        if (!Ctx.Aggregates)
            throw EOra(934, {}, N.Offset);
        const std::string& name = N.Text;
        TOut r;
        r.Aggregate = true;
        r.Type = NumberType();
        if (N.Star) {
            if (name != "COUNT")
                throw EOra(936, {}, N.Offset);
            r.Sql = "count(*)";
            return r;
        }
        Arity(N, 1, 1);
        TCtx c = Ctx;
        // Inside the argument, columns stay out of the grouping check and a second group function
        // is refused with 934.
        c.InAggregate = true;
        c.Aggregates = false;
        TOut a = Expr(*N.Args[0], c);
        std::string distinct = N.Distinct ? "DISTINCT " : "";
        if (name == "COUNT")
            r.Sql = "count(" + distinct + a.Sql + ")";
        else if (name == "SUM" || name == "AVG")
            r.Sql = (name == "SUM" ? "ora_sum(" : "ora_avg(") + distinct + AsNumber(a) + ")";
        else {
            r.Sql = (name == "MIN" ? "min(" : "max(") + distinct + a.Sql + ")";
            // MIN and MAX return one of the values, so they keep the argument's type. The result
            // may be NULL even for a NOT NULL column, as there may be no rows.
            r.Type = a.Type;
            r.Type.Nullable = true;
            r.Type.Name.clear();
        }
        return r;
    }

    // CASE: a simple CASE compares with "=", so a NULL never matches (unlike DECODE). The
    // result takes the type of the first result.
    TOut Case(TNode& N, TCtx Ctx)
    {
        TCtx c = Ctx;
        c.LongOk = false;
        bool simple = N.Text == "SIMPLE";
        size_t first = simple ? 1 : 0;
        // Negated marks a final ELSE. The arguments are the operand of a simple CASE, then pairs
        // of WHEN and THEN, then the ELSE: with an operand, two pairs and an ELSE there are 6, and
        // the pairs run from 1 up to 5.
        size_t end = N.Args.size() - (N.Negated ? 1 : 0);
        TOut operand, r;
        if (simple)
            r = operand = Expr(*N.Args[0], c);
        std::vector<std::string> conditions;
        std::vector<TOut> results;
        for (size_t i = first; i < end; i += 2) {
            TOut cond;
            if (simple) {
                // A fresh copy for each WHEN, because Comparable may wrap the operand to suit one
                // value and the next may need it plain.
                TOut left = operand;
                cond = Expr(*N.Args[i], c);
                Comparable(left, cond);
                cond.Sql = Bounded(left.Sql + " = " + cond.Sql, N.Offset);
            } else
                cond = Condition(*N.Args[i], c);
            r = Merge("", r, cond);
            conditions.push_back(cond.Sql);
            results.push_back(Expr(*N.Args[i + 1], c));
        }
        if (N.Negated)
            results.push_back(Expr(*N.Args.back(), c));
        // The first result decides and the others are converted to it. When it is NULL or a
        // placeholder, the results are treated as text.
        const TOut& head = results.front();
        bool number = !head.Untyped && head.Type.Type == dtNumber;
        bool date = !head.Untyped && head.Type.Type == dtDate;
        std::string sql = "CASE";
        size_t size = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            const TOut& v = results[i];
            r = Merge("", r, v);
            std::string value = number ? AsNumber(v) : date ? AsDate(v) : AsText(v);
            // There is one result more than there are conditions when an ELSE is present, and that
            // last one has no WHEN.
            sql += i < conditions.size() ? " WHEN " + conditions[i] + " THEN " + value : " ELSE " + value;
            Bounded(sql, N.Offset);
            size = std::max(size, TextSize(v.Type));
        }
        r.Sql = sql + " END";
        r.Type = number ? NumberType() : date ? DateType() : TextType(size);
        return r;
    }

    // DECODE: a NULL search value matches NULL, so each search compares with IS; the result
    // takes the type of the first result.
    TOut Decode(TNode& N, std::vector<TOut>& Args, TOut R)
    {
        if (Args.size() < 3)
            throw EOra(938, {}, N.Offset);
        TOut& x = Args[0];
        const TOut* first = nullptr;
        // Results sit at even positions from 2, after the expression and each search value. With
        // an even number of arguments the last is the default, as in DECODE(X, 1, 'a', 'b').
        for (size_t i = 2; i < Args.size(); i += 2)
            if (!Args[i].Untyped) {
                first = &Args[i];
                break;
            }
        if (!first && Args.size() % 2 == 0 && !Args.back().Untyped)
            first = &Args.back();
        // Number or date applies only when the very first result has that type: DECODE(X, 1, NULL,
        // 2, 5) returns text, because its first result is NULL.
        bool number = first && first->Type.Type == dtNumber && &Args[2] == first;
        bool date = first && first->Type.Type == dtDate && &Args[2] == first;
        auto result = [&](const TOut& v) {
            return number ? AsNumber(v) : date ? AsDate(v) : AsText(v);
        };
        std::string sql = "CASE";
        size_t size = 0;
        for (size_t i = 1; i + 1 < Args.size(); i += 2) {
            TOut left = x, search = Args[i];
            Comparable(left, search);
            sql += " WHEN " + left.Sql + " IS " + search.Sql + " THEN " + result(Args[i + 1]);
            Bounded(sql, N.Offset);
            size = std::max(size, TextSize(Args[i + 1].Type));
        }
        if (Args.size() % 2 == 0) {
            sql += " ELSE " + result(Args.back());
            size = std::max(size, TextSize(Args.back().Type));
        }
        R.Sql = sql + " END";
        R.Type = number ? NumberType() : date ? DateType() : TextType(size);
        return R;
    }
};

// Each cursor column's placeholders: the statement's, then one for each outer value.
void CompleteCursors(std::vector<TNestedQuery>& Cursors, const std::vector<TPlaceholder>& Placeholders,
                     const std::vector<TBindUse>& Binds)
{
    // The extra entries for outer values keep their default settings. Nested cursors start again
    // from the statement's own lists and not from this cursor's longer ones, matching the slot
    // numbers CursorItem gave them.
    for (TNestedQuery& q : Cursors) {
        q.Placeholders = Placeholders;
        q.Binds = Binds;
        q.Placeholders.resize(Placeholders.size() + q.Hidden);
        q.Binds.resize(Binds.size() + q.Hidden);
        CompleteCursors(q.Nested, Placeholders, Binds);
    }
}

std::vector<TPlaceholder> PlaceholdersOf(const std::vector<TToken>& Tokens)
{
    // Goes through the tokens in the same order and by the same test as the translator's
    // constructor, so one index serves both this list and Binds.
    std::vector<TPlaceholder> list;
    for (const TToken& t : Tokens)
        if (t.Kind == tkPlaceholder)
            list.push_back({t.Text, t.Quoted, t.Offset});
    return list;
}

// --- DML

// The value stored into a column: converted as the column's type asks.
std::string Stored(TTranslator& Tr, const TOut& V, const TColumnDesc& Column)
{
    // A bare placeholder is converted as it is bound, so the SQL holds only ?N. Any other value is
    // wrapped in the function that converts and checks it for the column.
    if (V.Placeholder >= 0) {
        Tr.UseBind(V, Column, TBindUse::buStore);
        return V.Sql;
    }
    std::string text = TTranslator::AsText(V);
    switch (Column.Type) {
    case dtNumber: {
        // INTEGER is NUMBER(38) with scale 0; a bare NUMBER has neither; FLOAT(p) has p and -127.
        bool bare = Column.Precision == 0 && Column.Scale == -127;
        // NUMBER(7,2) passes 7 and 2, INTEGER passes 38 and 0, and a bare NUMBER passes NULL for
        // both.
        std::string p = Column.Precision > 0 ? std::to_string(Column.Precision) : bare ? "NULL" : "38";
        std::string s = bare ? "NULL" : std::to_string(Column.Scale);
        return "ora_store_number(" + V.Sql + ", " + p + ", " + s + ")";
    }
    case dtVarchar2: return "ora_store_varchar(" + text + ", " + std::to_string(Column.Size) + ")";
    case dtChar: return "ora_store_char(" + text + ", " + std::to_string(Column.Size) + ")";
    case dtDate: return "ora_store_date(" + V.Sql + ")";
    case dtRaw: return "ora_store_raw(" + V.Sql + ", " + std::to_string(Column.Size) + ")";
    case dtLongRaw: case dtBlob: return "ora_store_raw(" + V.Sql + ", 0)";
    // LONG and CLOB columns have no declared length, so the largest 32-bit signed number stands in
    // as the limit.
    default: return "ora_store_varchar(" + text + ", 2147483647)";
    }
}

// EMPTY_CLOB() or EMPTY_BLOB() stored into Column: an empty LOB, which is not NULL. The
// stand-in keeps it as an empty text or blob, which no other value of a LOB column is.
bool EmptyLob(const TNode& N, const TColumnDesc& Column, std::string& Sql)
{
    // Must be asked before the value is translated as an expression, since Call refuses both
    // names. Sql is written only when the answer is true.
    if (N.Kind != TNode::nCall || (N.Text != "EMPTY_CLOB" && N.Text != "EMPTY_BLOB"))
        return false;
    if (N.Star || N.Distinct || !N.Args.empty())
        throw EOra(909, {}, N.Offset);
    bool clob = N.Text == "EMPTY_CLOB";
    const char* given = clob ? "CLOB" : "BLOB";
    // The kind of LOB has to match the column: EMPTY_BLOB() into a CLOB column is error 932, as is
    // either one into a NUMBER or DATE.
    switch (Column.Type) {
    case dtClob: case dtBlob:
        if ((Column.Type == dtClob) != clob)
            throw EOra(932, {Column.Type == dtClob ? "CLOB" : "BLOB", given}, N.Offset);
        break;
    case dtNumber: throw EOra(932, {"NUMBER", given}, N.Offset);
    case dtDate: throw EOra(932, {"DATE", given}, N.Offset);
    default: throw EOra(3001, {}, N.Offset);
    }
    Sql = clob ? "''" : "X''";
    return true;
}

// The target of DML: a table of the user's (views and the dictionary take none).
TObjectDesc Target(TTranslator& Tr, const TDml& D)
{
    TObjectDesc object;
    if (!DescribeObject(Tr.Session, D.Owner, D.Table, object, D.TableOffset))
        throw EOra(942, {}, D.TableOffset);
    // The object exists but cannot be changed, so the error differs from that of an unknown table.
    if (object.IsView || object.Owner.empty())
        throw EOra(1732, {}, D.TableOffset);
    return object;
}

size_t ColumnIndex(const TObjectDesc& Object, const std::string& Name, size_t Offset)
{
    for (size_t i = 0; i < Object.Columns.size(); ++i)
        if (Object.Columns[i].Name == Name)
            return i;
    throw EOra(904, {QuotedParts({Name})}, Offset);
}

// The columns an INSERT names (all of them when it names none), each once.
std::vector<size_t> InsertColumns(const TDml& D, const TObjectDesc& Object)
{
    std::vector<size_t> columns;
    if (D.Columns.empty()) {
        for (size_t i = 0; i < Object.Columns.size(); ++i)
            columns.push_back(i);
        return columns;
    }
    // The result keeps the order of the statement's list, because values are matched to columns by
    // position. For columns A, B, C, the list (C, A) gives 2, 0.
    for (size_t i = 0; i < D.Columns.size(); ++i) {
        size_t c = ColumnIndex(Object, D.Columns[i], D.ColumnOffsets[i]);
        if (std::find(columns.begin(), columns.end(), c) != columns.end())
            throw EOra(957, {}, D.ColumnOffsets[i]);
        columns.push_back(c);
    }
    return columns;
}

std::string TranslateBody(TTranslator& Tr, TDml& D, std::vector<TColumnDesc>& Columns)
{
    if (D.Kind == TDml::dmQuery) {
        if (D.ForUpdate && !D.Query->Block)
            throw EOra(1786, {}, D.ForUpdateOffset);
        // Set before the query is translated, as Block compares itself with it to decide whether
        // to add the rowid column.
        if (D.ForUpdate)
            Tr.Locking = &D;
        // Only a statement that is one block may select cursors; for a set operation nothing is
        // registered and a CURSOR item is refused.
        if (D.Query->Block)
            Tr.CursorBlocks.insert(D.Query->Block.get());
        TQueryOut q = Tr.Query(*D.Query, nullptr, false, true);
        Columns = q.Columns;
        return q.Sql;
    }
    TObjectDesc object = Target(Tr, D);
    TScope scope;
    TSource src;
    src.Alias = "t" + std::to_string(++Tr.AliasCount);
    src.Owner = object.Owner;
    src.Name = object.Name;
    src.Qualifier = D.Alias.empty() ? D.Table : D.Alias;
    src.Columns = object.Columns;
    src.Table = true;
    src.Object = ObjectNumber(object.Owner, object.Name);
    scope.Sources.push_back(src);
    TCtx ctx;
    ctx.Scope = &scope;
    ctx.SequenceOk = true;
    ctx.LongOk = true;

    if (D.Kind == TDml::dmInsert) {
        std::vector<size_t> columns = InsertColumns(D, object);
        std::string names, values;
        std::vector<std::string> stored;
        if (D.HasValues) {
            // Too few values are reported at the last one given, too many at the first without a
            // column.
            if (D.Values.size() < columns.size())
                throw EOra(947, {}, D.Values.back()->Offset);
            if (D.Values.size() > columns.size())
                throw EOra(913, {}, D.Values[columns.size()]->Offset);
            TCtx values_ctx;
            values_ctx.SequenceOk = true;
            values_ctx.LongOk = true;
            // With no tables in scope, a column name in VALUES is unknown and raises 904, while
            // SYSDATE, USER and sequences still work.
            TScope empty;
            values_ctx.Scope = &empty;
            for (size_t i = 0; i < columns.size(); ++i) {
                std::string empty;
                if (EmptyLob(*D.Values[i], object.Columns[columns[i]], empty))
                    stored.push_back(empty);
                else
                    stored.push_back(Stored(Tr, Tr.Expr(*D.Values[i], values_ctx), object.Columns[columns[i]]));
            }
        } else {
            // The select list is read through s."1", s."2" and so on, so each value can be wrapped
            // for its column: a query feeding a VARCHAR2(10) gives ora_store_varchar(s."1", 10). A
            // placeholder in that list is converted the same way, since the outer value is no
            // longer a bare placeholder.
            TQueryOut q = Tr.Query(*D.Query, nullptr, true, true);
            if (q.Columns.size() < columns.size())
                throw EOra(947, {}, q.Offset);
            if (q.Columns.size() > columns.size())
                throw EOra(913, {}, q.Offset);
            for (size_t i = 0; i < columns.size(); ++i) {
                TOut v;
                v.Sql = "s." + SqliteName(std::to_string(i + 1));
                v.Type = q.Columns[i];
                v.Untyped = q.Untyped[i];
                stored.push_back(Stored(Tr, v, object.Columns[columns[i]]));
            }
            values = q.Sql;
        }
        for (size_t i = 0; i < columns.size(); ++i)
            names += (i ? ", " : "") + SqliteName(object.Columns[columns[i]].Name);
        // Columns left out take their DEFAULT.
        for (const auto& d : ColumnDefaults(Tr.Session, object.Owner, object.Name)) {
            size_t c = ColumnIndex(object, d.first, 0);
            if (std::find(columns.begin(), columns.end(), c) != columns.end())
                continue;
            // A default the stand-in cannot take fails the INSERT at its table.
            try {
                std::vector<TToken> tokens = Tokenize(d.second);
                TNodePtr e = ParseExpressionText(d.second, tokens);
                // The default has its own text and tokens, so it needs a translator of its own;
                // offsets and placeholder indexes of the statement would not fit it.
                TTranslator inner(Tr.Session, d.second, tokens);
                TScope empty;
                TCtx dctx;
                dctx.Scope = &empty;
                stored.push_back(Stored(inner, inner.Expr(*e, dctx), object.Columns[c]));
            } catch (EOra& e) {
                // The offset found so far counts within the default's text, which the statement
                // does not contain.
                e.Offset = D.TableOffset;
                throw;
            }
            names += std::string(names.empty() ? "" : ", ") + SqliteName(d.first);
        }
        std::string list;
        for (size_t i = 0; i < stored.size(); ++i)
            list += (i ? ", " : "") + stored[i];
        if (stored.empty())
            return "INSERT INTO " + object.Sqlite + " DEFAULT VALUES";
        if (D.HasValues)
            return "INSERT INTO " + object.Sqlite + " (" + names + ") VALUES (" + list + ")";
        return "INSERT INTO " + object.Sqlite + " (" + names + ") SELECT " + list + " FROM (" +
               values + ") AS s";
    }

    std::string sql;
    if (D.Kind == TDml::dmUpdate) {
        sql = "UPDATE " + object.Sqlite + " AS " + src.Alias + " SET ";
        std::vector<size_t> seen;
        for (size_t i = 0; i < D.Columns.size(); ++i) {
            size_t c = ColumnIndex(object, D.Columns[i], D.ColumnOffsets[i]);
            if (std::find(seen.begin(), seen.end(), c) != seen.end())
                throw EOra(957, {}, D.ColumnOffsets[i]);
            seen.push_back(c);
            std::string empty;
            // The column being set is written without the table's alias, as SQLite's UPDATE
            // requires, while the value reads its columns through the alias. EmptyLob fills its
            // text first, and only when it declines is the value translated.
            sql += (i ? ", " : "") + SqliteName(D.Columns[i]) + " = " +
                   (EmptyLob(*D.Values[i], object.Columns[c], empty)
                        ? empty
                        : Stored(Tr, Tr.Expr(*D.Values[i], ctx), object.Columns[c]));
        }
    } else
        sql = "DELETE FROM " + object.Sqlite + " AS " + src.Alias;
    if (D.Where) {
        // A new context, so that the permission for sequences and LONG values in SET does not
        // extend to WHERE.
        TCtx w;
        w.Scope = &scope;
        sql += " WHERE " + Tr.Condition(*D.Where, w).Sql;
    }
    return sql;
}

// DML with SQLite's RETURNING clause: the id of each row changed, and the values the
// statement's own RETURNING asks for. Without a RETURNING of its own the ids come from the
// update hook where it sees every row.
std::string Translate(TTranslator& Tr, TDml& D, std::vector<TColumnDesc>& Columns,
                      std::vector<TReturned>& Returned)
{
    std::string sql = TranslateBody(Tr, D, Columns);
    if (D.Kind == TDml::dmQuery)
        return sql;
    // The rows changed, to be locked.
    TObjectDesc object = Target(Tr, D);
    Tr.Locked.Table = object.Sqlite;
    // A DELETE without WHERE may take SQLite's truncation, which the hook never sees.
    const bool hooked = D.Returning.empty() && !object.IsView && (D.Kind != TDml::dmDelete || D.Where) &&
                        object.Sqlite == SqliteName(object.Owner) + "." + SqliteName(object.Name);
    // The hook reports the changed row's schema, table and rowid, so it serves only when the
    // object is stored under its own owner and name; otherwise its reports could not be matched.
    // The names are kept unquoted, as the hook passes them bare.
    if (hooked) {
        Tr.Locked.HookSchema = Unquoted(SqliteName(object.Owner));
        Tr.Locked.HookTable = Unquoted(SqliteName(object.Name));
        return sql;
    }
    // The changed row's id is always the first column returned, so the values asked for start at
    // the second, in the order of Returned. ROWID, if asked for, is returned again as a column of
    // its own.
    sql += " RETURNING rowid";
    for (size_t i = 0; i < D.Returning.size(); ++i) {
        TReturned r;
        // The placeholder that receives the value. CompileQueryOrDml later marks that slot as an
        // output.
        r.Slot = static_cast<size_t>(D.ReturningInto[i]);
        r.Object = ObjectNumber(object.Owner, object.Name);
        r.Table = object.Sqlite;
        if (D.Returning[i] == "ROWID") {
            r.Rowid = true;
            r.Type = TextType(18);
            r.Type.Type = dtRowid;
            sql += ", rowid";
        } else {
            size_t c = ColumnIndex(object, D.Returning[i], D.ReturningOffsets[i]);
            r.Type = object.Columns[c];
            // Oracle returns no LONG; the generator never asks for one.
            if (r.Type.Type == dtLong || r.Type.Type == dtLongRaw)
                throw EOra(3001, {}, D.ReturningOffsets[i]);
            r.Column = SqliteName(object.Columns[c].Name);
            sql += ", " + r.Column;
        }
        Returned.push_back(std::move(r));
    }
    return sql;
}

} // namespace

std::unique_ptr<TSqlStatement> CompileQueryOrDml(TSession& Session, const std::string& Text,
                                                 const std::vector<TToken>& Tokens, bool KnowRows)
{
    std::unique_ptr<TDml> dml = ParseStatement(Text, Tokens);
    RegisterEngineFunctions(Session);
    TTranslator tr(Session, Text, Tokens);
    // FOR UPDATE is left out because Locking already asks the same block for its rows, and a set
    // operation has no single block to tell of.
    if (KnowRows && dml->Kind == TDml::dmQuery && !dml->ForUpdate && dml->Query->Block)
        tr.Reading = dml->Query->Block.get();
    std::vector<TColumnDesc> columns;
    std::vector<TReturned> returned;
    std::vector<TNestedQuery> cursors;
    // Has to be set before Translate, as a block offers cursor columns only while there is a list
    // to put them in.
    tr.Cursors = &cursors;
    std::string sql = Translate(tr, *dml, columns, returned);
    std::vector<TPlaceholder> placeholders = PlaceholdersOf(Tokens);
    // Done before the cursors copy the placeholders, so that their copies agree with the
    // statement's own list.
    for (const TReturned& r : returned)
        placeholders[r.Slot].Output = true;
    // Needs the finished Binds, whose modes were settled during translation, and must come before
    // they are moved into the statement.
    CompleteCursors(cursors, placeholders, tr.Binds);
    return MakeStatement(Session, sql, dml->Kind == TDml::dmQuery, std::move(placeholders),
                         std::move(tr.Binds), std::move(columns), std::move(tr.Locked),
                         std::move(returned), std::move(cursors));
}

std::string TranslateViewQuery(TSession& Session, const std::string& QueryText,
                               std::vector<TColumnDesc>& Columns)
{
    std::vector<TToken> tokens = Tokenize(QueryText);
    // A view's text is kept and run later by other statements, so there would be nothing to bind a
    // placeholder to.
    for (const TToken& t : tokens)
        if (t.Kind == tkPlaceholder)
            throw EOra(3001, {}, t.Offset);
    std::unique_ptr<TQuery> q = ParseQueryText(QueryText, tokens);
    RegisterEngineFunctions(Session);
    TTranslator tr(Session, QueryText, tokens);
    TQueryOut out = tr.Query(*q, nullptr, false, true);
    // A view's columns are addressed by name alone, so two of the same name are refused. Cursor
    // columns are refused earlier, because this translator has no list for them.
    for (size_t i = 0; i < out.Columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (out.Columns[i].Name == out.Columns[j].Name)
                throw EOra(957);
    Columns = out.Columns;
    return out.Sql;
}

} // namespace Standin
