// Queries and DML in Oracle's dialect: the parsed form, shared by the parser and the emitter.
#pragma once

#include "StandinSql.h"

#include <memory>
#include <string>
#include <vector>

namespace Standin {

struct TQuery;

// How deep expressions, conditions and queries may nest, counting each operator, call, CASE,
// parenthesis and query level: every walk over a statement is recursive, and SQLite takes an
// expression no deeper than 1000. Deeper statements are refused with ORA-03001.
constexpr int kMaxNesting = 255;

struct TNode
{
    enum TKind {
        nNumber, nString, nNull, nName, nPlaceholder, nCall, nUnary, nBinary, nCompare,
        nAnd, nOr, // Args: the two or more conditions of a chain
        nNot, nIsNull, nBetween, nInList, nInQuery, nExists, nLike, nSubquery,
        nCase, // Args: [operand,] (condition or value, result)..., [else]; Text "SIMPLE" with an operand
        nCursor // CURSOR(query): only an item of a top-level query's select list
    };
    TKind Kind = nNull;
    std::string Text;               // literal, operator or function name
    std::vector<std::string> Parts; // nName: one to three parts, as the server keeps them
    std::vector<std::unique_ptr<TNode>> Args;
    std::unique_ptr<TQuery> Query;
    bool Negated = false;  // NOT IN, NOT LIKE, IS NOT NULL, NOT BETWEEN; a CASE with ELSE
    bool Outer = false;    // a column marked (+)
    bool Distinct = false; // COUNT(DISTINCT x)
    bool Star = false;     // COUNT(*)
    int Placeholder = -1;  // the placeholder's position in textual order
    size_t Offset = 0;
    size_t FirstToken = 0, EndToken = 0; // the tokens written for it
    int Height = 1; // of the tree under it, queries included
};
using TNodePtr = std::unique_ptr<TNode>;

struct TSelectItem
{
    TNodePtr Expr;              // nullptr for * and t.*
    std::string StarQualifier;  // t of t.* (empty for *)
    std::string Alias;
    bool HasAlias = false;
    size_t Offset = 0;
    size_t FirstToken = 0, EndToken = 0;
};

struct TFromItem
{
    std::string Owner, Name;    // a table or view
    std::unique_ptr<TQuery> Query; // or an inline view
    std::string Alias;
    size_t Offset = 0;
};

struct TOrderItem
{
    TNodePtr Expr;
    bool Desc = false;
    size_t Offset = 0;
};

struct TBlock
{
    bool Distinct = false;
    std::vector<TSelectItem> Items;
    std::vector<TFromItem> From;
    TNodePtr Where;
    std::vector<TNodePtr> GroupBy;
    TNodePtr Having;
    size_t Offset = 0;
};

// A query block or a set operation of two queries, with the ORDER BY that ends it.
struct TQuery
{
    std::unique_ptr<TBlock> Block;
    std::string SetOp; // "UNION ALL", "UNION", "MINUS", "INTERSECT" when Block is empty
    std::unique_ptr<TQuery> Left, Right;
    size_t OpOffset = 0;
    std::vector<TOrderItem> OrderBy;
    int Height = 1;
};

struct TDml
{
    enum TKind { dmQuery, dmInsert, dmUpdate, dmDelete } Kind = dmQuery;
    std::unique_ptr<TQuery> Query;    // the query, or INSERT's source
    std::string Owner, Table, Alias;  // the target of DML
    size_t TableOffset = 0;
    std::vector<std::string> Columns; // INSERT's column list, UPDATE's SET columns
    std::vector<size_t> ColumnOffsets;
    std::vector<TNodePtr> Values;     // INSERT's VALUES, UPDATE's SET values
    bool HasValues = false;
    TNodePtr Where;
    // A query's FOR UPDATE [OF column, ...]: the offset of FOR, the columns named.
    bool ForUpdate = false;
    size_t ForUpdateOffset = 0;
    std::vector<TNodePtr> ForUpdateOf;
    bool NoWait = false;
    // DML's RETURNING col, ... INTO :p, ...: the columns (ROWID among them) as the server keeps
    // their names, and the placeholder (its position in textual order) each goes into.
    std::vector<std::string> Returning;
    std::vector<size_t> ReturningOffsets;
    std::vector<int> ReturningInto;
};

// Parses a statement of the subset; Tokens end with tkEnd. Throws EOra at the token's offset.
std::unique_ptr<TDml> ParseStatement(const std::string& Text, const std::vector<TToken>& Tokens);
// Parses a whole query (a view's text) or a single expression (a column's DEFAULT).
std::unique_ptr<TQuery> ParseQueryText(const std::string& Text, const std::vector<TToken>& Tokens);
TNodePtr ParseExpressionText(const std::string& Text, const std::vector<TToken>& Tokens);

// How an expression is named in a select list: its tokens without blanks, names upper-cased.
std::string ExpressionName(const std::string& Text, const std::vector<TToken>& Tokens,
                           size_t First, size_t End);

} // namespace Standin
