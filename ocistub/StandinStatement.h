// The statement handle of the stand-in client: its text, its compiled statement, binds,
// defines, select-list descriptors and cursor, and the piecewise transfer between calls.
// OciStub.cpp's statement entry points check their handles and arguments and call in here;
// every function that answers a status leaves its error records on Errhp.
#pragma once

#include "StandinEngine.h"
#include "StandinSql.h"

#include <memory>
#include <string>
#include <vector>

namespace Standin {

struct TStmt;

struct TBind : THandle
{
    TBind(TStmt* Owner);
    std::string Name;  // as placeholders are kept (":x" -> "X", ':"x"' -> "x"); empty by position
    ub4 Position = 0;  // 1-based; 0 when bound by name
    void* Value = nullptr;
    sb4 ValueSize = 0;
    ub2 Type = 0;
    sb2* Ind = nullptr;
    ub2* Alen = nullptr;
    ub2* Rcode = nullptr;
    ub4 MaxArr = 0;    // a PL/SQL table's most elements; 0 for a plain bind
    ub4 Mode = OCI_DEFAULT;
};

struct TDefine : THandle
{
    TDefine(TStmt* Owner);
    ub4 Position = 0;
    void* Value = nullptr;
    sb4 ValueSize = 0;
    ub2 Type = 0;
    sb2* Ind = nullptr;
    ub2* Rlen = nullptr;
    ub2* Rcode = nullptr;
    ub4 Mode = OCI_DEFAULT;
    bool Dynamic() const { return (Mode & OCI_DYNAMIC_FETCH) != 0; }
};

// A select-list item, as OCIParamGet hands it out; it belongs to the statement.
struct TParam : THandle
{
    TParam(TStmt* Owner, const TColumnDesc& AColumn);
    TColumnDesc Column;
    ub4 Position = 0;
};

// What the caller gave with OCIStmtSetPieceInfo for the piece in progress.
struct TPieceGiven
{
    bool Given = false;
    void* Buf = nullptr;
    ub4* Alen = nullptr;
    void* Ind = nullptr;
    ub2* Rcode = nullptr;
    ub1 Piece = OCI_ONE_PIECE;
};

// An execute or fetch call interrupted by OCI_NEED_DATA, to go on at the caller's next call.
struct TPending
{
    enum TKind { pkNone, pkBinds, pkFetch } Kind = pkNone;
    bool FromExecute = false;
    ub4 Mode = OCI_DEFAULT;
    // Binds: the iteration run and the placeholder whose value comes in pieces.
    ub4 Iters = 0, RowOff = 0, Iteration = 0;
    size_t Slot = 0;
    std::vector<TValue> Values;
    std::string Collected;
    bool CollectedNull = false;
    bool Started = false; // a bind's or define's value is in progress
    ub4 Pieces = 0;       // pieces of it taken or given so far
    // Fetch: the row of the call, the define in progress, and the bytes of its value sent.
    ub4 NRows = 0, Row = 0;
    size_t Define = 0;
    std::string Bytes;
    const std::string* Held = nullptr; // the row's own text, sent instead of Bytes
    bool Null = false;
    size_t Sent = 0;
    bool HaveRow = false;
    bool Truncated = false;
    bool Exact = false;
    THandle* Handle = nullptr; // the bind or define asked for
    TPieceGiven PieceGiven;
};

struct TStmt : THandle
{
    using THandle::THandle;
    ~TStmt() override;
    void ForgetChild(THandle* Child) override;

    std::string Text;
    bool Prepared = false;
    ub2 StmtType = 0;
    ub4 RowCount = 0;
    ub2 ParseErrorOffset = 0;

    std::unique_ptr<TSqlStatement> Sql; // compiled at the first execute or describe
    TSession* CompiledFor = nullptr;
    sqlite3* CompiledDb = nullptr;
    bool Described = false;
    enum TCursor { csNone, csOpen, csEnded } Cursor = csNone;
    bool Executed = false;
    std::vector<TBind*> Binds;
    std::vector<TDefine*> Defines;
    std::vector<TParam*> Params;
    std::vector<TValue> Row; // the row being delivered
    TPending Pending;
    // A cursor column's cursor that a fetch of NestedOf gave this handle, numbered for the
    // call log; it ends when its parent's cursor ends. Nested: the cursors this one gave.
    TStmt* NestedOf = nullptr;
    uint64_t CursorNumber = 0;
    std::vector<TStmt*> Nested;
};

// Adds the record of E to Errhp and returns OCI_ERROR.
sword Fail(void* Errhp, const EOra& E);

// A new prepare: keeps the text, forgets the compiled statement, its cursor and descriptors.
void PrepareStatement(TStmt& Stmt, const std::string& Text);

// OCIStmtExecute on Session; also goes on with an execute interrupted by OCI_NEED_DATA.
sword ExecuteStatement(TStmt& Stmt, TSession& Session, void* Errhp, ub4 Iters, ub4 RowOff,
                       ub4 Mode);
// OCIStmtFetch (orientation already checked).
sword FetchStatement(TStmt& Stmt, void* Errhp, ub4 NRows);
// Whether a call on the statement goes on with an interrupted one of that kind.
bool Resumes(const TStmt& Stmt, bool Execute);

// Binds and defines as given: a new handle, or the earlier one of the same name, position or
// column, which the new values replace.
TBind* BindOf(TStmt& Stmt, const std::string& Name, ub4 Position, void* Value, sb4 Size,
              ub2 Type, sb2* Ind, ub2* Alen, ub2* Rcode, ub4 MaxArr, ub4 Mode);
TDefine* DefineOf(TStmt& Stmt, ub4 Position, void* Value, sb4 Size, ub2 Type, sb2* Ind,
                  ub2* Rlen, ub2* Rcode, ub4 Mode);
// The name a bind call gives (":x", ':"x"', "x") as placeholders keep it.
std::string PlaceholderName(const std::string& Given);

// OCIParamGet on the statement.
sword ParamOf(TStmt& Stmt, void* Errhp, ub4 Position, TParam*& Param);
// OCI_ATTR_DISP_SIZE: never shorter than the longest text of the column's values.
ub2 DisplaySize(const TColumnDesc& Column);

sword GetPieceInfo(TStmt& Stmt, void* Errhp, void** Handle, ub4* Type, ub1* InOut,
                   ub4* Iteration, ub4* Index, ub1* Piece);
sword SetPieceInfo(THandle& Handle, void* Errhp, const TPieceGiven& Given);

// Statements interrupted in the middle of a piecewise transfer on Server's sessions give up
// (OCIReset after a break).
void AbandonPieces(TServer* Server);

// Conversions between the engine's values and the client's external types.
// A bound value from its bytes (Len of them at P; Null for indicator -1). Throws EOra.
TValue ValueFromExternal(ub2 Type, const void* P, sb4 Len, bool Null);
// The bytes a value gives for a define of Type (Size bytes of room for the fixed-size types).
// Throws EOra: ORA-00932 for a pair a server refuses, ORA-01455, ORA-01722, date errors.
std::string ValueToExternal(const TValue& Value, ub2 ColumnType, ub2 Type, sb4 Size);

} // namespace Standin
