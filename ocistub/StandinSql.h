// The stand-in server's SQL: what the OCI statement calls hand to it and get back.
//
// A statement is compiled once for a session (translated from Oracle's dialect into SQLite
// SQL, or planned as DDL), then run any number of times with the values of its placeholders.
// Every failure is an EOra carrying the server's ORA code, the message's arguments and the
// byte offset of the offending token. Text is code-page-932 bytes throughout (the database
// character set is JA16SJIS): nothing here converts it.
//
// Who does what:
//   StandinSql.cpp        names, tokens, statement types, errors, the dispatch of Compile
//   StandinTranslate.cpp  queries and DML (CompileQueryOrDml)
//   StandinDdl.cpp        DDL and the dictionary it keeps (CompileDdl)
//   StandinFunctions.cpp  the Oracle functions and operators registered on each connection
#pragma once

#include "oracle/OciIntf.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Standin {

struct TSession;

// --- Errors

// An error as the server reports it. Offset is the byte offset in the statement text of the
// token the error is about (OCI_ATTR_PARSE_ERROR_OFFSET), 0 when it is about none.
class EOra : public std::exception
{
public:
    explicit EOra(sb4 ACode, std::vector<std::string> AArgs = {}, size_t AOffset = 0);
    const char* what() const noexcept override { return FWhat.c_str(); }
    sb4 Code;
    std::vector<std::string> Args;
    size_t Offset;

private:
    std::string FWhat;
};

// Errors raised inside SQLite (by a registered function through sqlite3_result_error, or by a
// trigger's RAISE) travel as SQLite error messages: "ORA-nnnnn" followed by each argument
// after a \x01. OraErrorText makes such a message; OraErrorFrom reads one back and tells
// whether the message was one.
std::string OraErrorText(sb4 Code, const std::vector<std::string>& Args = {});
bool OraErrorFrom(const char* Message, EOra& Error);
// The EOra for a failed SQLite call on Db: the carried ORA error when the message is one,
// else ORA-00600 with SQLite's message (the stand-in's own fault, never the statement's).
EOra SqliteError(sqlite3* Db, size_t Offset = 0);

// --- Names

// Whether B starts a double-byte character in Shift-JIS (the database character set, whatever
// the client's code page).
inline bool IsSjisLead(unsigned char B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }
// The length of the character at Index: 2 for a lead byte followed by a byte, else 1.
size_t SjisCharLength(const std::string& S, size_t Index);
// An unquoted name as the server keeps it: single-byte letters upper-cased; a trail byte is
// never taken for a letter (テスト stays テスト).
std::string UpperName(const std::string& Name);
// A name as given by a user: upper-cased unless in double quotes.
std::string NormalName(const std::string& Name);
// Passwords are compared without case for single-byte letters only.
bool SamePassword(const std::string& A, const std::string& B);
// The SQLite identifier, in double quotes, for an Oracle name. The mapping is one to one
// although SQLite folds ASCII case: EMP and "emp" never meet, and every byte reaches SQLite
// inside quotes (the trail byte 7C of ポ is no "|" there).
std::string SqliteName(const std::string& OracleName);
// A quoted SQLite name as SQLite itself keeps it.
std::string Unquoted(const std::string& Quoted);
// A SQL string literal for S, as SQLite reads it.
std::string SqliteLiteral(const std::string& S);

// --- Tokens

enum TTokenKind { tkEnd, tkName, tkQuotedName, tkString, tkNumber, tkPlaceholder, tkOperator };

struct TToken
{
    TTokenKind Kind = tkEnd;
    // tkName: the name upper-cased; tkQuotedName: the name as written, without its quotes;
    // tkString: the literal's value (quotes undoubled); tkNumber: as written; tkPlaceholder:
    // the name after ":" (upper-cased unless quoted, digits for :1); tkOperator: the operator
    // ("(", ")", ",", ".", "+", "-", "*", "/", "||", "=", "<>", "!=", "^=", "<", ">", "<=",
    // ">=", ";", "@", "(+)" is three tokens).
    std::string Text;
    size_t Offset = 0; // of the token's first byte in the statement text
    size_t Length = 0; // bytes in the statement text
    bool Quoted = false; // a quoted placeholder :"x"

    bool Is(const char* Word) const; // a name or operator token with exactly this text
};

// Splits a statement's text into tokens, skipping blanks, line breaks and comments; the last
// token is tkEnd at the text's end. Throws EOra: ORA-01756 for an unterminated literal,
// ORA-00911 for an invalid character, ORA-00972 for a name beyond 30 bytes, ORA-01741 for "".
std::vector<TToken> Tokenize(const std::string& Text);

// OCI_ATTR_STMT_TYPE from the first keyword after comments: 1 SELECT, 2 UPDATE, 3 DELETE,
// 4 INSERT, 5 CREATE, 6 DROP, 7 ALTER, 8 BEGIN, 9 DECLARE, 0 anything else.
ub2 StatementTypeOf(const std::string& Text);

// --- Values and descriptions

// Oracle's internal type codes, as a describe reports them.
enum : ub2 {
    dtVarchar2 = 1, dtNumber = 2, dtLong = 8, dtRowid = 11, dtDate = 12, dtRaw = 23,
    dtLongRaw = 24, dtChar = 96, dtClob = 112, dtBlob = 113, dtCursor = 116
};

// A value between the client side and the engine. Dates are text "YYYY-MM-DD HH:MM:SS";
// NUMBER values are integers when whole and within 64 bits, else reals (up to 15 significant
// digits); RAW, LONG RAW and BLOB values are bytes.
struct TValue
{
    enum TKind : uint8_t { vkNull, vkInteger, vkReal, vkText, vkBlob };
    TKind Kind = vkNull;
    int64_t Int = 0;
    double Real = 0;
    std::string Bytes; // vkText (code page 932) and vkBlob
    // What a bound value is, from its external type: dtVarchar2 (SQLT_CHR and the like),
    // dtChar (SQLT_AFC: compares blank-padded), dtNumber, dtDate (SQLT_DAT), dtRaw, dtLong,
    // dtLongRaw; 0 for a value the engine made.
    ub2 Type = 0;

    static TValue OfNull() { return {}; }
    static TValue OfInteger(int64_t V, ub2 AType = 0) { TValue r; r.Kind = vkInteger; r.Int = V; r.Type = AType; return r; }
    static TValue OfReal(double V, ub2 AType = 0) { TValue r; r.Kind = vkReal; r.Real = V; r.Type = AType; return r; }
    static TValue OfText(std::string V, ub2 AType = 0) { TValue r; r.Kind = vkText; r.Bytes = std::move(V); r.Type = AType; return r; }
    static TValue OfBlob(std::string V, ub2 AType = 0) { TValue r; r.Kind = vkBlob; r.Bytes = std::move(V); r.Type = AType; return r; }
    bool IsNull() const { return Kind == vkNull; }
};

// A select-list item as a describe reports it.
struct TColumnDesc
{
    std::string Name;    // an alias as written (a quoted one keeps its case), a column's name,
                         // or an expression's text as the server names it (COUNT(*))
    ub2 Type = dtVarchar2;
    ub2 Size = 0;        // bytes: VARCHAR2(n) n, NUMBER 22, DATE 7, LONG 0; an expression never
                         // smaller than its longest value, at most 4000
    sb2 Precision = 0;   // NUMBER(p,s): p and s; a bare NUMBER or a numeric expression: 0, -127;
    sb1 Scale = 0;       // FLOAT(p): p binary digits, -127
    bool Nullable = true; // from the column's NOT NULL; true for expressions

    bool IsFloat() const { return Type == dtNumber && Precision > 0 && Scale == -127; }
};

// A placeholder of the statement, in textual order: a name used twice appears twice.
struct TPlaceholder
{
    std::string Name; // after ":" as TToken gives it
    bool Quoted = false;
    size_t Offset = 0;
    // The target of a block's assignment, SELECT INTO or the cursor it opens, or of DML's
    // RETURNING INTO: its bind receives a value and gives none.
    bool Output = false;
};

// --- Statements

// A query FOR UPDATE; over one table, where it takes its values from: the table as SQLite
// names it, and per select-list item the column it reads as SQLite names it ("" for an
// expression). Empty Table: over more than one table, a view or the dictionary.
// DML: the table it changes, whose rows it locks.
struct TLockedRows
{
    bool ForUpdate = false;
    bool NoWait = false;
    std::string Table;
    std::vector<std::string> Columns;
    // Set when the rows a DML statement changes come from SQLite's update hook (its schema
    // and table as SQLite names them) instead of a RETURNING clause, which costs SQLite a
    // temporary table on every run.
    std::string HookSchema, HookTable;
};

// The stored place of one value of a row: a column of a table's row.
struct TStoredAt
{
    std::string Table, Column;
    int64_t Row = 0;
};

class TSqlStatement;
// What a statement gives back into its output placeholders after a run: a block's assignment
// or opened cursor, a DML statement's RETURNING value.
struct TOutput
{
    size_t Slot = 0;  // the placeholder
    TValue Value;     // an assignment's value
    ub2 Type = 0;     // and the type of its expression
    std::unique_ptr<TSqlStatement> Cursor; // an opened query
    std::string CursorText;
    // A LOB's value read from a row: where it is stored, for a locator that writes to it.
    bool Stored = false;
    TStoredAt At;
};

class TSqlStatement
{
public:
    virtual ~TSqlStatement() = default;
    // A query (its rows come from Next) rather than DML or DDL.
    virtual bool IsQuery() const = 0;
    // DDL commits the session's open work before and after it and is never array-executed.
    virtual bool IsDdl() const = 0;
    // SAVEPOINT and the like: they change no data, so a read-only transaction allows them.
    virtual bool ControlsTransaction() const { return false; }
    virtual const std::vector<TPlaceholder>& Placeholders() const = 0;
    // The select list of a query (empty for anything else).
    virtual const std::vector<TColumnDesc>& Columns() const = 0;
    // Runs the statement once with Values[i] for Placeholders()[i]. For DML it returns the rows
    // affected; for a query it opens the cursor (closing an open one) and returns 0. On an
    // error nothing of this run stays done. Throws EOra.
    virtual uint64_t Run(const std::vector<TValue>& Values) = 0;
    // The next row of the open query, false at its end (the cursor then closes). Row gets one
    // value per column. Throws EOra (ORA-01722 and the like, found while fetching).
    virtual bool Next(std::vector<TValue>& Row) = 0;
    virtual void Close() = 0;
    // Where the value of Column in the row Next gave last is stored, for the LOB locators of
    // a query over one table FOR UPDATE or compiled with KnowRows; false for any other query
    // or an expression.
    virtual bool StoredAt(size_t Column, TStoredAt& At) const { return false; }
    // A query FOR UPDATE, which a read-only transaction refuses.
    virtual bool LocksRows() const { return false; }
    // What the last run gave back into output placeholders; nullptr for a statement that has
    // none (a block's, or DML with RETURNING).
    virtual std::vector<TOutput>* GivenBack() { return nullptr; }
    // The cursor of a CURSOR(subquery) column (type dtCursor) in the row Next gave last: the
    // subquery run with that row's values and the statement's own bound values, and its text
    // in Text; nullptr for any other column. Throws EOra.
    virtual std::unique_ptr<TSqlStatement> NestedCursor(size_t Column, std::string& Text)
    {
        return nullptr;
    }
};

// An anonymous block of the forms the stand-in runs:
//   BEGIN :x := expression; ... END;   (each expression as in SELECT expression FROM DUAL)
//   BEGIN SELECT list INTO :x, ... FROM ...; END;   (exactly one row)
//   BEGIN OPEN :c FOR query; END;
// Its input placeholders take their values as any statement's do. After each Run, Outputs
// holds what the block gives back, in the order it ran: a value for an assignment's target,
// an opened query for a cursor (which the caller takes over).
class TBlockStatement : public TSqlStatement
{
public:
    virtual std::vector<TOutput>& Outputs() = 0;
    std::vector<TOutput>* GivenBack() override { return &Outputs(); }
};

// Compiles Text for the session (its user's schema, its connection). Throws EOra with the
// offset of the offending token. PL/SQL blocks other than those TBlockStatement runs and
// statements of no known kind: ORA-03001 or ORA-00900, as a server answers them.
std::unique_ptr<TSqlStatement> Compile(TSession& Session, const std::string& Text);

// The two halves behind Compile, each given the tokens of Text.
// KnowRows: a query over one table tells where its values are stored (StoredAt) without
// locking anything, for the LOB locators of a block's SELECT INTO.
std::unique_ptr<TSqlStatement> CompileQueryOrDml(TSession& Session, const std::string& Text,
                                                 const std::vector<TToken>& Tokens,
                                                 bool KnowRows = false);
std::unique_ptr<TSqlStatement> CompileDdl(TSession& Session, const std::string& Text,
                                          const std::vector<TToken>& Tokens);
// A block starting with BEGIN (StandinBlock.cpp).
std::unique_ptr<TSqlStatement> CompileBlock(TSession& Session, const std::string& Text,
                                            const std::vector<TToken>& Tokens);
// SAVEPOINT, ROLLBACK TO [SAVEPOINT] and SET TRANSACTION USE ROLLBACK SEGMENT.
std::unique_ptr<TSqlStatement> CompileTransactionControl(TSession& Session,
                                                         const std::vector<TToken>& Tokens);

// --- What the two halves share

// An object a statement can name, as the dictionary describes it: a table, a view, a
// dictionary view (USER_TABLES, ...) or DUAL. Sqlite is the SQLite object to read, ready to
// put into a statement ("schema"."name"); Columns come in COLUMN_ID order, as the SQLite
// object holds them.
struct TObjectDesc
{
    std::string Owner, Name;
    bool IsView = false;
    std::string Sqlite;
    std::vector<TColumnDesc> Columns;
};
// Finds Name (already as the server keeps it) in Owner's schema, or among the dictionary views
// and DUAL when Owner is empty and the user has no such object; a synonym stands for its
// object (the user's own before a public one). False when there is none; a synonym whose object
// is gone raises ORA-00980, a chain of synonyms that loops ORA-01775, at Offset.
bool DescribeObject(TSession& Session, const std::string& Owner, const std::string& Name,
                    TObjectDesc& Object, size_t Offset = 0);
// A view's query (the text after AS) translated for SQLite, and its select list; for CREATE
// VIEW. Throws EOra with offsets into QueryText.
std::string TranslateViewQuery(TSession& Session, const std::string& QueryText,
                               std::vector<TColumnDesc>& Columns);

// Registers the Oracle functions and operators on a session's connection (StandinFunctions).
void RegisterFunctions(sqlite3* Db);

} // namespace Standin
